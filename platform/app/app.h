// A small application framework: one application object found at start, its
// start and exit hooks, run-time class records with dynamic creation, a
// single-document template, and profile settings kept in memory.
#ifndef KESTRELON_PLATFORM_APP_APP_H
#define KESTRELON_PLATFORM_APP_APP_H

#include <memory>
#include <string>
#include <vector>

using BOOL = int;
constexpr BOOL TRUE_VALUE = 1;

class CObject;

// What the framework knows of a class: its name, schema and base, and how to
// make an object of it.
struct CRuntimeClass {
  const char *m_lpszClassName;
  int m_nObjectSize;
  unsigned m_wSchema;
  CObject *(*m_pfnCreateObject)();
  const CRuntimeClass *m_pBaseClass;

  CObject *CreateObject() const;
  bool IsDerivedFrom(const CRuntimeClass *base) const;
};

// A message map with its entries and the map of the base class it chains to.
struct MessageMapEntry {
  unsigned message;
};
struct MessageMap {
  const MessageMap *baseMap;
  const MessageMapEntry *entries;  // ends with an entry of message 0
};

class CObject {
 public:
  virtual ~CObject() = default;
  virtual const CRuntimeClass *GetRuntimeClass() const;
  static const CRuntimeClass classCObject;
};

class CCmdTarget : public CObject {
 public:
  virtual const MessageMap *GetMessageMap() const;
  static const MessageMap messageMap;
};

class CArchive {
 public:
  explicit CArchive(bool storing) : storing_(storing) {}
  bool IsStoring() const { return storing_; }

 private:
  bool storing_;
};

struct CREATESTRUCT {
  int x = 0, y = 0, cx = 0, cy = 0;
  unsigned long style = 0;
};

class CDocument : public CCmdTarget {
 public:
  virtual void Serialize(CArchive &) {}
  virtual BOOL OnNewDocument() { return TRUE_VALUE; }
  static const CRuntimeClass classCDocument;
  const CRuntimeClass *GetRuntimeClass() const override;
};

class CWnd : public CCmdTarget {
 public:
  virtual BOOL PreCreateWindow(CREATESTRUCT &) { return TRUE_VALUE; }
};

class CFrameWnd : public CWnd {
 public:
  static const CRuntimeClass classCFrameWnd;
  const CRuntimeClass *GetRuntimeClass() const override;
};

class CView : public CWnd {
 public:
  virtual void OnDraw(void *deviceContext) = 0;
  static const CRuntimeClass classCView;
  const CRuntimeClass *GetRuntimeClass() const override;

 protected:
  CDocument *m_pDocument = nullptr;
};

class CDocTemplate : public CCmdTarget {
 public:
  CDocTemplate(unsigned resourceId, const CRuntimeClass *document, const CRuntimeClass *frame,
               const CRuntimeClass *view)
      : resourceId_(resourceId), document_(document), frame_(frame), view_(view) {}
  unsigned resourceId() const { return resourceId_; }
  const CRuntimeClass *documentClass() const { return document_; }
  const CRuntimeClass *frameClass() const { return frame_; }
  const CRuntimeClass *viewClass() const { return view_; }

 private:
  unsigned resourceId_;
  const CRuntimeClass *document_, *frame_, *view_;
};

class CSingleDocTemplate : public CDocTemplate {
 public:
  using CDocTemplate::CDocTemplate;
};

class CWinApp : public CCmdTarget {
 public:
  explicit CWinApp(const char *appName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance() { return TRUE_VALUE; }
  virtual int ExitInstance() { return 0; }
  // The message loop: it ends at once when there is no main window.
  virtual int Run();

  void SetRegistryKey(const char *key);
  void LoadStdProfileSettings(unsigned maxRecentFiles);
  void AddDocTemplate(CDocTemplate *docTemplate);

  const std::string &registryKey() const { return registryKey_; }
  const std::string &appName() const { return appName_; }
  size_t templateCount() const { return templates_.size(); }
  unsigned recentFileCount() const { return recentFiles_; }

  void *m_pMainWnd = nullptr;

 private:
  std::string appName_;
  std::string registryKey_;
  unsigned recentFiles_ = 0;
  std::vector<std::unique_ptr<CDocTemplate>> templates_;
};

// The application object of the program; null before it is built.
CWinApp *AfxGetApp();

// The framework's start: the application's start hook, its message loop and its
// exit hook, in that order. Returns the process's exit status.
int AfxWinMain();

// Run-time class records for classes that the framework creates by record.
#define DECLARE_DYNCREATE(name)                              \
 public:                                                     \
  static const CRuntimeClass class##name;                    \
  static CObject *CreateObject();                            \
  const CRuntimeClass *GetRuntimeClass() const override;

#define IMPLEMENT_DYNCREATE(name, base)                                                          \
  CObject *name::CreateObject() { return new name; }                                             \
  const CRuntimeClass name::class##name = {#name, sizeof(name), 0xFFFF, &name::CreateObject,    \
                                           &base::class##base};                                 \
  const CRuntimeClass *name::GetRuntimeClass() const { return &name::class##name; }

#define RUNTIME_CLASS(name) (&name::class##name)

// A message map without entries, chained to the base class's.
#define DECLARE_MESSAGE_MAP()        \
 public:                             \
  static const MessageMap messageMap; \
  const MessageMap *GetMessageMap() const override;

#define EMPTY_MESSAGE_MAP(name, base)                                      \
  namespace {                                                              \
  const MessageMapEntry name##MessageEntries[] = {{0}};                    \
  }                                                                        \
  const MessageMap name::messageMap = {&base::messageMap, name##MessageEntries}; \
  const MessageMap *name::GetMessageMap() const { return &name::messageMap; }

#endif
