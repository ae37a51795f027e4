// The application object and the classes that its document template names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "host/webapp.h"
#include "tests/unit/scratch.h"

namespace {

TEST(Framework, TheApplicationIsFound) {
  EXPECT_EQ(AfxGetApp(), &theApp);
  EXPECT_EQ(theApp.appName(), "kestrelon");  // no name given: the framework names it
  EXPECT_EQ(theApp.m_pMainWnd, nullptr);
}

TEST(Framework, RunTimeClassRecords) {
  struct Expected {
    const CRuntimeClass *record;
    const char *name;
    const CRuntimeClass *base;
  };
  const Expected records[] = {
      {RUNTIME_CLASS(CMainFrame), "CMainFrame", RUNTIME_CLASS(CFrameWnd)},
      {RUNTIME_CLASS(CWebDoc), "CWebDoc", RUNTIME_CLASS(CDocument)},
      {RUNTIME_CLASS(CWebView), "CWebView", RUNTIME_CLASS(CView)},
  };
  for (const Expected &e : records) {
    EXPECT_STREQ(e.record->m_lpszClassName, e.name);
    EXPECT_EQ(e.record->m_wSchema, 0xFFFFu) << e.name;
    EXPECT_EQ(e.record->m_pBaseClass, e.base) << e.name;
    std::unique_ptr<CObject> made(e.record->CreateObject());
    ASSERT_NE(made, nullptr) << e.name;
    EXPECT_EQ(made->GetRuntimeClass(), e.record) << e.name;
    EXPECT_TRUE(made->GetRuntimeClass()->IsDerivedFrom(e.base));
  }
}

TEST(Framework, MessageMapsAreEmptyAndChained) {
  CWebDoc document;
  CWebView view;
  CMainFrame frame;
  const MessageMap *maps[] = {theApp.GetMessageMap(), document.GetMessageMap(), view.GetMessageMap(),
                              frame.GetMessageMap()};
  const MessageMap *bases[] = {&CWinApp::messageMap, &CDocument::messageMap, &CView::messageMap,
                               &CFrameWnd::messageMap};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(maps[i]->entries[0].message, 0u);
    EXPECT_EQ(maps[i]->baseMap, bases[i]);
  }
}

TEST(Framework, FixedAnswers) {
  CWebDoc document;
  CWebView view;
  CMainFrame frame;
  CREATESTRUCT cs;
  EXPECT_TRUE(document.OnNewDocument());
  EXPECT_TRUE(view.PreCreateWindow(cs));
  EXPECT_TRUE(frame.PreCreateWindow(cs));
  EXPECT_EQ(view.GetDocument(), nullptr);
}

// Storing or loading the document, and drawing the view, do nothing: no byte
// reaches the page or the error stream, the archive keeps its direction and the
// view its (absent) document.
TEST(Framework, SerializeAndOnDrawDoNothing) {
  CWebDoc document;
  CWebView view;
  CArchive storing(true), loading(false);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  document.Serialize(storing);
  document.Serialize(loading);
  view.OnDraw(nullptr);
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
  EXPECT_TRUE(storing.IsStoring());
  EXPECT_FALSE(loading.IsStoring());
  EXPECT_EQ(view.GetDocument(), nullptr);
}

// The start hook runs a whole request, so it is run in a child process, in the
// scratch folder, which holds its rule file (named relative to it, as a
// request names it) and its log lines.
using FrameworkDeathTest = ScratchTest;
TEST_F(FrameworkDeathTest, StartHookKeepsTheProfileKeyAndRegistersOneTemplate) {
  EXPECT_EXIT(
      {
        enter();
        std::FILE *file = std::fopen("r.clp", "w");
        std::fputs("(defrule r => (printout wclips \"x\"))\n", file);
        std::fclose(file);
        setenv("REQUEST_METHOD", "GET", 1);
        setenv("QUERY_STRING", "prog_name=r.clp", 1);
        if (!std::freopen("/dev/null", "w", stdout)) std::exit(3);
        bool started = theApp.InitInstance();
        std::remove("r.clp");
        bool ok = started && theApp.registryKey() == "Local AppWizard-Generated Applications" &&
                  theApp.recentFileCount() == 0 && theApp.templateCount() == 1 && theApp.Run() == 0;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
