// The program's classes for the application framework: the application, whose
// start hook runs the request, and the document, frame and view classes that
// its document template names. No document, frame or view is ever made.
#ifndef KESTRELON_HOST_WEBAPP_H
#define KESTRELON_HOST_WEBAPP_H

#include "platform/app/app.h"

class CWebApp : public CWinApp {
 public:
  CWebApp() = default;
  ~CWebApp() override = default;
  BOOL InitInstance() override;
  int ExitInstance() override;
  DECLARE_MESSAGE_MAP()
};

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)
 public:
  ~CMainFrame() override = default;
  BOOL PreCreateWindow(CREATESTRUCT &cs) override;
  DECLARE_MESSAGE_MAP()
};

class CWebDoc : public CDocument {
  DECLARE_DYNCREATE(CWebDoc)
 public:
  ~CWebDoc() override = default;
  void Serialize(CArchive &archive) override;
  BOOL OnNewDocument() override;
  DECLARE_MESSAGE_MAP()
};

class CWebView : public CView {
  DECLARE_DYNCREATE(CWebView)
 public:
  ~CWebView() override = default;
  CWebDoc *GetDocument() const;
  BOOL PreCreateWindow(CREATESTRUCT &cs) override;
  void OnDraw(void *deviceContext) override;
  DECLARE_MESSAGE_MAP()
};

extern CWebApp theApp;

#endif
