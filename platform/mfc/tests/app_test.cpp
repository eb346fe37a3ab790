// The program's application object: profile settings, boxes, the thread's message filter
// walk and the wait cursor.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/boxes.h"
#include "user/dialog_menus.h"
#include "user/resource.h"

namespace {

constexpr UINT IDS_QUESTION = 600;
const user::StringEntry kStrings[] = {{IDS_QUESTION, "Save the changes?"}};
const user::ResourceTable kResources = {.strings = kStrings};
KRT_RESOURCES(kResources);

class Application : public ::testing::Test {
 protected:
  CWinApp app_{"KRT32"};
  krt::testing::BoxResponder boxes_;
};

TEST_F(Application, ProfileSettingsUnderTheRegistryKey) {
  EXPECT_EQ(AfxGetApp(), &app_);
  app_.SetRegistryKey("Quorva");
  EXPECT_STREQ(app_.m_pszProfileName, "KRT32");
  EXPECT_EQ(int(app_.GetProfileInt("Frame", "Top", -1)), -1);
  EXPECT_TRUE(app_.WriteProfileInt("Frame", "Top", 120));
  EXPECT_TRUE(app_.WriteProfileString("Frame", "Name", "main"));
  EXPECT_EQ(app_.GetProfileInt("Frame", "Top", -1), 120u);
  EXPECT_STREQ(app_.GetProfileString("Frame", "Name"), "main");
  EXPECT_STREQ(app_.GetProfileString("Frame", "Missing", "dflt"), "dflt");

  // Where the settings live, as other programs read them.
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quorva\\KRT32\\Frame", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD value = 0, type = 0, size = sizeof value;
  EXPECT_EQ(RegQueryValueExA(key, "Top", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(value, 120u);
  RegCloseKey(key);

  EXPECT_TRUE(app_.WriteProfileString("Frame", "Name", nullptr));  // removes the entry
  EXPECT_STREQ(app_.GetProfileString("Frame", "Name", "gone"), "gone");
}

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
  boxes_.Answer(IDNO);
  EXPECT_EQ(AfxMessageBox(IDS_QUESTION, MB_YESNO), IDNO);
  EXPECT_EQ(boxes_.Boxes().back().text, "Save the changes?");
}

// Records the messages it is offered before they are dispatched.
class CFilterWnd : public CWnd {
 public:
  std::vector<std::string>* log = nullptr;
  std::string name;
  bool consume = false;
  BOOL PreTranslateMessage(MSG* pMsg) override {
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
  std::vector<std::string> expected = {"child 256", "frame 256", "other 256", "frame 256"};
  EXPECT_EQ(log, expected);

  child.consume = true;
  log.clear();
  msg.hwnd = child.m_hWnd;
  EXPECT_TRUE(app_.PreTranslateMessage(&msg));
  EXPECT_EQ(log, std::vector<std::string>{"child 256"});

  // The main window going away takes it out of the application and ends the loop.
  frame.DestroyWindow();
  EXPECT_EQ(app_.m_pMainWnd, nullptr);
  MSG quit;
  EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  other.DestroyWindow();
}

TEST_F(Application, WaitCursorIsCounted) {
  EXPECT_FALSE(user::IsWaitCursorShown());
  {
    CWaitCursor outer;
    EXPECT_TRUE(user::IsWaitCursorShown());
    app_.BeginWaitCursor();
    app_.EndWaitCursor();
    EXPECT_TRUE(user::IsWaitCursorShown());
  }
  EXPECT_FALSE(user::IsWaitCursorShown());
}

}  // namespace
