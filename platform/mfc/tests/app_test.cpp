// The program's application object: profile settings, boxes, the thread's message filter
// walk and the wait cursor.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "fixtures/resource_ids.h"
#include "testing/boxes.h"
#include "testing/home.h"
#include "user/dialog_menus.h"
#include "user/resource.h"

namespace {

// Runs application and thread objects against real windows, queues, registry keys and libraries,
// and checks what can be seen from outside. The fixture gives its tests a new CWinApp and a
// responder that stands in for the user at message boxes. The later tests create their own
// application or thread object, whose overrides end the loop or dialog under test and record what
// happened. Messages pass through the calling thread's queue, so a test must take out any WM_QUIT
// it doesn't give to a loop.
constexpr UINT IDS_QUESTION = 600;
const user::StringEntry kStrings[] = {{IDS_QUESTION, "Save the changes?"}};
const user::ResourceTable kResources = {.strings = kStrings};
KRT_RESOURCES(kResources);

class Application : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so this application is gone before a plain TEST
  // below creates its own.
  CWinApp app_{"KRT32"};
  krt::testing::BoxResponder boxes_;
};

TEST_F(Application, ProfileSettingsUnderTheRegistryKey) {
  EXPECT_EQ(AfxGetApp(), &app_);
  app_.SetRegistryKey("Quorva");
  EXPECT_STREQ(app_.m_pszProfileName, "KRT32");
  // The result is unsigned, so the default -1 needs the cast back to int before it can be
  // compared.
  EXPECT_EQ(int(app_.GetProfileInt("Frame", "Top", -1)), -1);
  EXPECT_TRUE(app_.WriteProfileInt("Frame", "Top", 120));
  EXPECT_TRUE(app_.WriteProfileString("Frame", "Name", "main"));
  EXPECT_EQ(app_.GetProfileInt("Frame", "Top", -1), 120u);
  EXPECT_STREQ(app_.GetProfileString("Frame", "Name"), "main");
  EXPECT_STREQ(app_.GetProfileString("Frame", "Missing", "dflt"), "dflt");

  // Where the settings live, as other programs read them.
  HKEY key;
  // An ASSERT, because the calls below would otherwise use an uninitialised key.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quorva\\KRT32\\Frame", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD value = 0, type = 0, size = sizeof value;
  EXPECT_EQ(RegQueryValueExA(key, "Top", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(value, 120u);
  RegCloseKey(key);

  EXPECT_TRUE(app_.WriteProfileString("Frame", "Name", nullptr));  // removes the entry
  EXPECT_STREQ(app_.GetProfileString("Frame", "Name", "gone"), "gone");
}

// An icon is added only where the type names none: MB_YESNO (4) is shown as 0x24, with
// MB_ICONQUESTION (0x20) added. An icon given by the caller is kept, and MB_RETRYCANCEL gets none.
TEST_F(Application, BoxesCarryTheApplicationsNameAndADefaultIcon) {
  struct Case {
    UINT type;
    UINT shown;
  } cases[] = {
      {MB_OK, MB_OK | MB_ICONEXCLAMATION},
      {MB_YESNO, MB_YESNO | MB_ICONQUESTION},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION},
      {MB_OK | MB_ICONSTOP, MB_OK | MB_ICONSTOP},
      {MB_RETRYCANCEL, MB_RETRYCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    AfxMessageBox("Text", c.type);
    krt::testing::Box box = boxes_.Boxes().back();
    EXPECT_EQ(box.caption, "KRT32");
    EXPECT_EQ(box.type, c.shown);
  }
  // Set before the call, since AfxMessageBox returns only once the box has been answered.
  boxes_.Answer(IDNO);
  EXPECT_EQ(AfxMessageBox(IDS_QUESTION, MB_YESNO), IDNO);
  EXPECT_EQ(boxes_.Boxes().back().text, "Save the changes?");
}

// Records the messages it is offered before they are dispatched.
class CFilterWnd : public CWnd {
 public:
  // Must point to a log before the window is offered a message, as PreTranslateMessage uses it
  // unchecked. Several windows share one log so that it shows the order of the walk.
  std::vector<std::string>* log = nullptr;
  std::string name;
  bool consume = false;
  BOOL PreTranslateMessage(MSG* pMsg) override {
    // WM_KEYDOWN is 256, so the child logs "child 256".
    log->push_back(name + " " + std::to_string(pMsg->message));
    return consume;
  }
};

TEST_F(Application, PreTranslationWalksFromTheWindowUpToTheMainWindow) {
  std::vector<std::string> log;
  CFilterWnd frame, child, other;
  frame.log = child.log = other.log = &log;
  frame.name = "frame";
  child.name = "child";
  other.name = "other";
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), "Frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0));
  ASSERT_TRUE(child.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &frame, 1));
  ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), "Other", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  app_.m_pMainWnd = &frame;
  EXPECT_EQ(AfxGetMainWnd(), &frame);

  MSG msg{child.m_hWnd, WM_KEYDOWN, VK_F2, 0, 0, {}};
  EXPECT_FALSE(app_.PreTranslateMessage(&msg));
  // A window outside the main window gets its own chance, then the main window's.
  msg.hwnd = other.m_hWnd;
  EXPECT_FALSE(app_.PreTranslateMessage(&msg));
  // A thread message (no window) is the main window's to pre-translate too.
  msg.hwnd = nullptr;
  msg.message = WM_APP + 7;
  EXPECT_FALSE(app_.PreTranslateMessage(&msg));
  // Put back for the last part, which sends the same MSG to the child and expects 256 again.
  msg.message = WM_KEYDOWN;
  std::vector<std::string> expected = {"child 256", "frame 256", "other 256", "frame 256",
                                       "frame " + std::to_string(WM_APP + 7)};
  EXPECT_EQ(log, expected);

  // A TRUE from the child ends the walk, so the frame logs nothing this time.
  child.consume = true;
  log.clear();
  msg.hwnd = child.m_hWnd;
  EXPECT_TRUE(app_.PreTranslateMessage(&msg));
  EXPECT_EQ(log, std::vector<std::string>{"child 256"});

  // The main window going away takes it out of the application and ends the loop.
  frame.DestroyWindow();
  EXPECT_EQ(app_.m_pMainWnd, nullptr);
  MSG quit;
  // Removing WM_QUIT also keeps it from ending the loop of a later test on this thread.
  EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  other.DestroyWindow();
}

TEST_F(Application, WaitCursorIsCounted) {
  EXPECT_FALSE(user::IsWaitCursorShown());
  {
    CWaitCursor outer;
    EXPECT_TRUE(user::IsWaitCursorShown());
    // The count goes from 1 to 2 and back to 1, so the cursor stays until outer is destroyed.
    app_.BeginWaitCursor();
    app_.EndWaitCursor();
    EXPECT_TRUE(user::IsWaitCursorShown());
  }
  EXPECT_FALSE(user::IsWaitCursorShown());
}

}  // namespace

namespace {

// A program's application: InitInstance, the message loop with its idle calls, and the
// exit code of WM_QUIT through ExitInstance.
class CQuitApp : public CWinApp {
 public:
  CQuitApp() : CWinApp("Quitting") {}
  int idleCalls = 0;
  std::string commandLine;
  BOOL InitInstance() override {
    commandLine = m_lpCmdLine;
    PostMessageA(nullptr, WM_NULL, 0, 0);
    return TRUE;
  }
  BOOL OnIdle(LONG lCount) override {
    ++idleCalls;
    // The count starts at 0 and reaches 1 only if the base class asked for more idle time on the
    // first call. That is why the test expects at least two idle calls.
    if (lCount == 1) PostQuitMessage(3);
    return CWinApp::OnIdle(lCount);
  }
};

TEST(ProgramApplication, WinMainRunsTheLoopToTheQuitCode) {
  CQuitApp app;
  char cmd[] = "/i:test.ins";
  EXPECT_EQ(AfxWinMain(GetModuleHandleA(nullptr), nullptr, cmd, SW_SHOWNORMAL), 3);
  EXPECT_EQ(app.commandLine, "/i:test.ins");
  EXPECT_EQ(app.m_hInstance, GetModuleHandleA(nullptr));
  EXPECT_GE(app.idleCalls, 2);
  EXPECT_STREQ(app.m_pszAppName, "Quitting");
}

}  // namespace

namespace {

// What an extension library's init function does for its caller: one CDynLinkLibrary
// links the library's resources into the caller's module state until it is deleted.
TEST(DynLinkLibrary, LinksResourcesIntoTheCallersState) {
  setenv("KRT32_LIBRARY_PATH", (krt::testing::BuildDir() + "/tests/mfc_fixtures").c_str(), 1);
  AFX_MODULE_STATE caller{};
  // Makes the local state current until the test returns, so the lookups below go through it.
  AFX_MANAGE_STATE(&caller);
  HMODULE b = LoadLibraryA("resource_fixture_b");
  ASSERT_NE(b, nullptr) << w32::LastLoadErrorText();
  // Loading the library isn't enough for its strings to be found; the link object does that.
  EXPECT_FALSE(CString().LoadString(IDS_ONLY_B));
  auto* link = new CDynLinkLibrary(b, b);
  CString s;
  EXPECT_TRUE(s.LoadString(IDS_ONLY_B));
  EXPECT_STREQ(s, "Only in B");
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(IDD_SHARED), RT_DIALOG), b);
  // The link goes before FreeLibrary, so the state never refers to resources of an unloaded
  // module.
  delete link;
  EXPECT_FALSE(CString().LoadString(IDS_ONLY_B));
  FreeLibrary(b);
  unsetenv("KRT32_LIBRARY_PATH");
}

}  // namespace

namespace {

// A user-interface thread: its own object as AfxGetThread, its loop, its exit code.
class CUiThread : public CWinThread {
  DECLARE_DYNCREATE(CUiThread)
 public:
  // Atomic because the new thread writes it and the test's thread reads it.
  static std::atomic<bool> sawItself;
  static std::atomic<int> idle;
  BOOL InitInstance() override {
    sawItself = AfxGetThread() == this;
    PostQuitMessage(5);
    return TRUE;
  }
  BOOL OnIdle(LONG lCount) override {
    ++idle;
    return CWinThread::OnIdle(lCount);
  }
};
IMPLEMENT_DYNCREATE(CUiThread, CWinThread)
std::atomic<bool> CUiThread::sawItself{false};
std::atomic<int> CUiThread::idle{0};

TEST(UiThreads, RunTheirOwnLoopAndEndWithTheQuitCode) {
  // Started suspended so that m_bAutoDelete can be cleared before the thread runs. Otherwise the
  // object could delete itself at the thread's end, while the test still needs m_hThread.
  CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CUiThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  thread->m_bAutoDelete = FALSE;
  thread->ResumeThread();
  ASSERT_EQ(WaitForSingleObject(thread->m_hThread, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread->m_hThread, &code);
  EXPECT_EQ(code, 5u);
  EXPECT_TRUE(CUiThread::sawItself);
  // With automatic deletion off, the test owns the object.
  delete thread;
}

// Messages of the dialog manager's own modal loops reach the thread object's filter.
class CFilteringApp : public CWinApp {
 public:
  CFilteringApp() : CWinApp("Filtering") {}
  std::vector<UINT> filtered;
  BOOL ProcessMessageFilter(int code, LPMSG lpMsg) override {
    // The filter ends the dialog itself with result 12, and TRUE keeps the message from being
    // dispatched.
    if (code == MSGF_DIALOGBOX && lpMsg->message == WM_USER + 7) {
      filtered.push_back(lpMsg->message);
      EndDialog(lpMsg->hwnd, 12);
      return TRUE;
    }
    return CWinApp::ProcessMessageFilter(code, lpMsg);
  }
};

INT_PTR CALLBACK PostOnInit(HWND h, UINT msg, WPARAM, LPARAM) {
  if (msg != WM_INITDIALOG) return FALSE;
  // Posted, not sent: a sent message would go straight to the dialog procedure and bypass the
  // modal loop's filter.
  PostMessageA(h, WM_USER + 7, 0, 0);
  return TRUE;
}

TEST(ProgramApplication, MessageFilterOfModalLoopsReachesTheThreadObject) {
  CFilteringApp app;
  char cmd[] = "";
  // Called directly because this test doesn't go through AfxWinMain, and the filter needs the
  // framework set up on this thread.
  ASSERT_TRUE(AfxWinInit(GetModuleHandleA(nullptr), nullptr, cmd, SW_SHOWNORMAL));
  user::DialogTemplate t{};
  t.style = WS_POPUP | WS_CAPTION;
  t.rect = {0, 0, 50, 20};
  t.caption = "Filtered";
  // PostOnInit never ends the dialog, so the call returns 12 only if the message reached the
  // application's filter.
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &t, nullptr, &PostOnInit, 0), 12);
  EXPECT_EQ(app.filtered, std::vector<UINT>{WM_USER + 7});
}

}  // namespace
