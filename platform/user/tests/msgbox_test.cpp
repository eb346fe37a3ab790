// Message boxes as dialogs: the buttons of each type with their captions and ids, the
// default button, icons, keys, modality, the beep, text wrapping, and the fall-back to
// standard error without a display.
#include <string>
#include <vector>

#include "fixture.h"
#include "testing/boxes.h"
#include "testing/ui_driver.h"

namespace usertest {
namespace {

// What one look at an open box yields, copied out so that it can be checked after MessageBoxA
// returns and the window is gone. ids and captions run in parallel, in child order.
struct Shown {
  std::vector<int> ids;
  std::vector<std::string> captions;
  int defaultId = 0;
  bool icon = false;
  std::string text;
  RECT textRect{};
};

// Walks the box's direct children and sorts them by control id: 20 is the icon, 0xFFFF the text,
// and whatever is left counts as a button. It needs a live box, so the tests call it from a
// WhenMessageBox callback, before the click that ends the box.
Shown Read(HWND box) {
  Shown s;
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(c);
    // Asks for the image itself, so an icon control that holds no image still reads as false.
    if (id == 20) s.icon = SendMessageA(c, STM_GETICON, 0, 0) != 0;
    if (id == 0xFFFF) {
      GetWindowRect(c, &s.textRect);
      continue;
    }
    if (id == 20) continue;
    s.ids.push_back(id);
    s.captions.push_back(UiDriver::Text(c));
    // Button types are values, not single flags: BS_AUTOCHECKBOX (3) also has the bit of
    // BS_DEFPUSHBUTTON (1), hence the mask before the comparison. Without a default button
    // defaultId stays 0.
    if ((GetWindowLongPtrA(c, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) s.defaultId = id;
  }
  s.text = UiDriver::MessageBoxText(box);
  return s;
}

class MessageBoxTest : public UserTest {
 protected:
  UiDriver ui_;
};

TEST_F(MessageBoxTest, ButtonSetsCaptionsDefaultsAndIcons) {
  struct Case {
    UINT type;
    std::vector<int> ids;
    std::vector<std::string> captions;
    int defaultId;
    bool icon;
    int click;
  };
  // A default index that names no eligible button falls back to the first: MB_DEFBUTTON4 on two
  // buttons gives Retry, and MB_DEFBUTTON2 on OK with Help gives OK. Five of the eight rows click
  // something other than the default, which tells a real click from a default answer.
  const Case cases[] = {
      {MB_OK, {IDOK}, {"OK"}, IDOK, false, IDOK},
      {MB_OKCANCEL | MB_ICONQUESTION, {IDOK, IDCANCEL}, {"OK", "Cancel"}, IDOK, true, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_ICONHAND | MB_DEFBUTTON3,
       {IDABORT, IDRETRY, IDIGNORE},
       {"&Abort", "&Retry", "&Ignore"},
       IDIGNORE,
       true,
       IDRETRY},
      {MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2, {IDYES, IDNO, IDCANCEL}, {"&Yes", "&No", "Cancel"}, IDNO,
       true, IDYES},
      {MB_YESNO | MB_ICONASTERISK, {IDYES, IDNO}, {"&Yes", "&No"}, IDYES, true, IDNO},
      {MB_RETRYCANCEL | MB_DEFBUTTON4, {IDRETRY, IDCANCEL}, {"&Retry", "Cancel"}, IDRETRY, false, IDRETRY},
      {MB_CANCELTRYCONTINUE, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, {"Cancel", "&Try Again", "&Continue"}, IDCANCEL,
       false, IDCONTINUE},
      {MB_OK | MB_HELP | MB_DEFBUTTON2, {IDOK, IDHELP}, {"OK", "Help"}, IDOK, false, IDOK},
  };
  for (const Case& c : cases) {
    Shown shown;
    // Registered before the call because MessageBoxA blocks until a button answers. The click
    // comes last in the callback, since it ends the box that Read looks at.
    ui_.WhenMessageBox([&](HWND box) {
      shown = Read(box);
      ui_.ClickButton(box, c.click);
    });
    EXPECT_EQ(MessageBoxA(nullptr, "Proceed?", "Question", c.type), c.click) << std::hex << c.type;
    EXPECT_EQ(shown.ids, c.ids) << std::hex << c.type;
    EXPECT_EQ(shown.captions, c.captions) << std::hex << c.type;
    EXPECT_EQ(shown.defaultId, c.defaultId) << std::hex << c.type;
    EXPECT_EQ(shown.icon, c.icon) << std::hex << c.type;
    EXPECT_EQ(shown.text, "Proceed?");
    EXPECT_EQ(ui_.FindMessageBox(), nullptr);
  }
}

TEST_F(MessageBoxTest, KeysAnswerAsWindowsDoes) {
  struct Case {
    UINT type;
    std::vector<UINT> keys;  // pressed in order; keys that do nothing come first
    int answer;
  };
  const Case cases[] = {
      {MB_OK, {VK_ESCAPE}, IDOK},                        // OK alone answers Escape
      {MB_YESNO, {VK_ESCAPE, 'N'}, IDNO},                // no Cancel: Escape does nothing; a mnemonic answers
      {MB_YESNOCANCEL, {VK_ESCAPE}, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON2, {VK_RETURN}, IDCANCEL},  // Enter presses the default button
      {MB_ABORTRETRYIGNORE, {VK_TAB, VK_SPACE}, IDRETRY},    // Tab moves the focus on
  };
  // In the last row the focus starts on Abort, Tab moves it to Retry and Space presses that, so
  // the answer is IDRETRY.
  for (const Case& c : cases) {
    ui_.WhenMessageBox([&](HWND box) {
      UiDriver::Foreground(box);
      // One key a step: keys go to the focus of the moment they are pressed.
      for (UINT k : c.keys) ui_.Later([this, k] { ui_.Press(k); });
    });
    EXPECT_EQ(MessageBoxA(nullptr, "Keys", "Keys", c.type), c.answer) << std::hex << c.type;
  }
}

TEST_F(MessageBoxTest, ModalityDisablesOwnersAndTheBoxBeeps) {
  HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND other = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  struct Case {
    HWND owner;
    UINT type;
    bool ownerDisabled, otherDisabled, topmost;
  };
  // Only a task-modal box without an owner disables both windows; an application-modal one
  // disables just the owner it is given, and nothing when given none.
  const Case cases[] = {
      {owner, MB_APPLMODAL | MB_ICONHAND, true, false, false},
      {nullptr, MB_TASKMODAL | MB_ICONQUESTION, true, true, false},
      {owner, MB_SYSTEMMODAL | MB_ICONEXCLAMATION, true, false, true},
      {nullptr, MB_APPLMODAL | MB_ICONASTERISK, false, false, false},
  };
  for (const Case& c : cases) {
    // Sampled while the box is up: the windows are enabled again once MessageBoxA returns, as the
    // end of the loop checks. A window left disabled would also spoil the next row.
    bool ownerDisabled = false, otherDisabled = false, topmost = false;
    ui_.WhenMessageBox([&](HWND box) {
      ownerDisabled = !IsWindowEnabled(owner);
      otherDisabled = !IsWindowEnabled(other);
      topmost = (GetWindowLongPtrA(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
      ui_.ClickButton(box, IDOK);
    });
    EXPECT_EQ(MessageBoxA(c.owner, "Modal", "Modal", c.type), IDOK);
    EXPECT_EQ(ownerDisabled, c.ownerDisabled) << std::hex << c.type;
    EXPECT_EQ(otherDisabled, c.otherDisabled) << std::hex << c.type;
    EXPECT_EQ(topmost, c.topmost) << std::hex << c.type;
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_TRUE(IsWindowEnabled(other));
  }
  // The list has gathered over all four rows, so it proves one beep per box, in order, each
  // carrying the icon bits of its type.
  EXPECT_EQ(ui_.Display().Beeps(),
            (std::vector<UINT>{MB_ICONHAND, MB_ICONQUESTION, MB_ICONEXCLAMATION, MB_ICONASTERISK}));
}

TEST_F(MessageBoxTest, LongTextWrapsAndLinesBreak) {
  std::string longText;
  // 40 times 35 characters make 1400 without a newline, so any line break in this row comes from
  // wrapping.
  for (int i = 0; i < 40; ++i) longText += "The module did not answer in time. ";
  struct Case {
    std::string text;
    int minLines;
  };
  const Case cases[] = {{"One line", 1}, {"First\nSecond\nThird", 3}, {longText, 4}};
  // Taken from the first row, whose text is a single line; that row must stay first, because the
  // other heights are measured in multiples of it.
  int lineHeight = 0;
  for (const Case& c : cases) {
    Shown shown;
    RECT boxRect{};
    ui_.WhenMessageBox([&](HWND box) {
      shown = Read(box);
      GetWindowRect(box, &boxRect);
      ui_.ClickButton(box, IDOK);
    });
    EXPECT_EQ(MessageBoxA(nullptr, c.text.c_str(), "Wrap", MB_OK | MB_ICONHAND), IDOK);
    EXPECT_EQ(shown.text, c.text);
    const int height = shown.textRect.bottom - shown.textRect.top;
    if (!lineHeight) lineHeight = height;
    EXPECT_GE(height, c.minLines * lineHeight) << c.text;
    // The limit is for the whole window: on a screen 1024 wide, 1024 * 5 / 8 + 16 = 656 pixels.
    EXPECT_LE(boxRect.right - boxRect.left, GetSystemMetrics(SM_CXSCREEN) * 5 / 8 + 16) << c.text;
    // The box is centred on the screen and its text lies inside it.
    EXPECT_NEAR((boxRect.left + boxRect.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
    EXPECT_GE(shown.textRect.left, boxRect.left);
    EXPECT_LE(shown.textRect.right, boxRect.right);
  }
}

TEST_F(MessageBoxTest, HelpButtonAsksTheOwnerAndStaysUp) {
  HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ui_.WhenMessageBox([&](HWND box) {
    ui_.ClickButton(box, IDHELP);
    // Help gives no answer, so a second callback has to find the box still up and cancel it. Had
    // Help closed the box, MessageBoxA would not return IDCANCEL.
    ui_.WhenMessageBox([&](HWND stillUp) { ui_.ClickButton(stillUp, IDCANCEL); });
  });
  Log().Clear();
  EXPECT_EQ(MessageBoxA(owner, "Help?", "Help", MB_OKCANCEL | MB_HELP), IDCANCEL);
  int helps = 0;
  for (const Recorded& r : Log().Entries())
    if (r.hwnd == owner && r.message == WM_HELP) ++helps;
  EXPECT_EQ(helps, 1);
}

// A plain TEST without the fixture, since the second half needs a process with no display. The
// inner scope ends the responder first and then the driver, before that half starts.
TEST(MessageBoxWithoutDisplay, ResponderFirstThenStandardErrorAndTheDefault) {
  {
    // With a display, a responder still answers first: no dialog comes.
    UiDriver ui;
    BoxResponder responder;
    responder.Answer(IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Answered", "Responder", MB_YESNO), IDNO);
    EXPECT_EQ(ui.FindMessageBox(), nullptr);
    EXPECT_EQ(responder.Count(), 1u);
  }
  // Fatal on purpose: with a driver still installed the next call would open a dialog that nobody
  // answers.
  ASSERT_EQ(user::GetDisplayDriver(), nullptr);
  ::testing::internal::CaptureStderr();
  // MB_DEFBUTTON3 picks the third of Yes, No and Cancel, hence IDCANCEL.
  EXPECT_EQ(MessageBoxA(nullptr, "Nobody sees this", "Headless", MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[Headless] Nobody sees this\n");
}

}  // namespace
}  // namespace usertest
