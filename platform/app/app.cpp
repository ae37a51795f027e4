// The application framework's own part: the run-time class records of the base
// classes, the one application object and how the framework finds it, the
// profile and document templates it keeps in memory (nothing is written
// anywhere), and the start that calls the application's start hook and then its
// message loop, which without a window ends at once through the exit hook.
#include "platform/app/app.h"

#include <cstdlib>

namespace {
CWinApp *theApplication = nullptr;
const MessageMapEntry noMessages[] = {{0}};
}  // namespace

CObject *CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass *base) const {
  for (const CRuntimeClass *walk = this; walk; walk = walk->m_pBaseClass)
    if (walk == base) return true;
  return false;
}

const CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, nullptr, nullptr};
const CRuntimeClass *CObject::GetRuntimeClass() const { return &classCObject; }

const MessageMap CCmdTarget::messageMap = {nullptr, noMessages};
const MessageMap *CCmdTarget::GetMessageMap() const { return &messageMap; }

const CRuntimeClass CDocument::classCDocument = {"CDocument", sizeof(CDocument), 0xFFFF, nullptr,
                                                 &CObject::classCObject};
const CRuntimeClass *CDocument::GetRuntimeClass() const { return &classCDocument; }

const CRuntimeClass CFrameWnd::classCFrameWnd = {"CFrameWnd", sizeof(CFrameWnd), 0xFFFF, nullptr,
                                                 &CObject::classCObject};
const CRuntimeClass *CFrameWnd::GetRuntimeClass() const { return &classCFrameWnd; }

const CRuntimeClass CView::classCView = {"CView", sizeof(CView), 0xFFFF, nullptr, &CObject::classCObject};
const CRuntimeClass *CView::GetRuntimeClass() const { return &classCView; }

// Without a name the framework names the application after the program.
CWinApp::CWinApp(const char *appName) : appName_(appName ? appName : "kestrelon") { theApplication = this; }

CWinApp::~CWinApp() {
  if (theApplication == this) theApplication = nullptr;
}

int CWinApp::Run() {
  // No window, so no messages: the loop ends at once.
  return ExitInstance();
}

// The profile lives in memory for the process; nothing is written anywhere.
void CWinApp::SetRegistryKey(const char *key) { registryKey_ = key ? key : ""; }

void CWinApp::LoadStdProfileSettings(unsigned maxRecentFiles) { recentFiles_ = maxRecentFiles; }

void CWinApp::AddDocTemplate(CDocTemplate *docTemplate) { templates_.emplace_back(docTemplate); }

CWinApp *AfxGetApp() { return theApplication; }

int AfxWinMain() {
  CWinApp *app = AfxGetApp();
  if (!app) return EXIT_FAILURE;
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}
