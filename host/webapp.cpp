// The program's framework classes: the application object, whose start hook
// registers the one single-document template and runs the request, and the
// frame, document and view classes that the template names. Only the start and
// exit hooks do work; the other overrides give the framework's fixed answers,
// and no frame, document or view is ever made.
#include "host/webapp.h"

#include "data/data.h"
#include "host/driver.h"
#include "host/request.h"

CWebApp theApp;

EMPTY_MESSAGE_MAP(CWebApp, CWinApp)
EMPTY_MESSAGE_MAP(CMainFrame, CFrameWnd)
EMPTY_MESSAGE_MAP(CWebDoc, CDocument)
EMPTY_MESSAGE_MAP(CWebView, CView)

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)
IMPLEMENT_DYNCREATE(CWebDoc, CDocument)
IMPLEMENT_DYNCREATE(CWebView, CView)

// The request runs inside the start hook; whatever happened in it, the hook
// succeeds, and with no main window the framework then ends the process.
BOOL CWebApp::InitInstance() {
  SetRegistryKey("Local AppWizard-Generated Applications");
  LoadStdProfileSettings(0);
  AddDocTemplate(new CSingleDocTemplate(128, RUNTIME_CLASS(CWebDoc), RUNTIME_CLASS(CMainFrame),
                                        RUNTIME_CLASS(CWebView)));
  StartCLIPS();
  return TRUE_VALUE;
}

// The DAO shut-down: what DAO still holds is closed before the process ends,
// and so is every other database and table the rules left open, and the rules'
// own log with a line they left without its end, since the process ends
// without running the destructors and exit handlers that would close them.
int CWebApp::ExitInstance() {
  DAOShutdown();
  closeDataHandles();
  closeStartLog();
  return CWinApp::ExitInstance();
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT &cs) { return CFrameWnd::PreCreateWindow(cs); }

// The document holds nothing, so there is nothing to store or load either way.
void CWebDoc::Serialize(CArchive &archive) { static_cast<void>(archive.IsStoring()); }

BOOL CWebDoc::OnNewDocument() { return TRUE_VALUE; }

CWebDoc *CWebView::GetDocument() const { return static_cast<CWebDoc *>(m_pDocument); }

BOOL CWebView::PreCreateWindow(CREATESTRUCT &) { return TRUE_VALUE; }

void CWebView::OnDraw(void *) { GetDocument(); }
