// The Button control: which messages and notifications it sends, in what order, for
// programmatic changes and for mouse and keyboard input; radio groups; its classic look.
#include <memory>

#include "fixture.h"
#include "gdi/surface.h"
#include "user/controls.h"
#include "user/spy.h"
#include "user/test_driver.h"
#include "user/window.h"

namespace usertest {
namespace {

// Drives real Button windows with sent messages and checks the traffic they cause. The fixture's
// Button helper creates the control under parent_. Record then routes its messages through
// RecordingButton, which logs each one and forwards it to the class procedure held in
// g_buttonProc. Tests compare the log with tables that end in {0}, or count entries where only the
// notifications matter. Most tests carry the control's state from one step to the next, so the
// order of their calls is part of the expectation.
constexpr int kId = 100;

// The system class's own window procedure, handed to SetUpControl by SetUp. It sits at namespace
// scope because a window procedure is a plain function and has no fixture to read it from.
WNDPROC g_buttonProc = nullptr;

// Records what the button itself receives, then lets the real control handle it.
LRESULT CALLBACK RecordingButton(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Logging comes before forwarding, so a message stands in the log ahead of the ones its handling
  // sends. That is why WM_LBUTTONDOWN precedes BM_SETSTATE in the tables.
  RecordMessage(hwnd, msg, wParam, lParam);
  // The expected tables carry defwinproc on messages that the control causes while this call is
  // running, which tells them apart from those the test sends itself.
  return CallDefRecorded(g_buttonProc, hwnd, msg, wParam, lParam);
}

class ButtonTest : public ControlTest {
 protected:
  void SetUp() override {
    // The expected tables name none of the messages in this list, which concern painting, fonts
    // and text rather than how a button reacts.
    SetUpControl("Button", g_buttonProc, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                 {WM_PAINT, WM_ERASEBKGND, WM_NCPAINT, WM_GETFONT, WM_CTLCOLORBTN, WM_CTLCOLORSTATIC, WM_GETTEXT});
  }

  // The button covers 80x24 pixels at (10,10) of its parent, and the tests rely on that: a client
  // point such as (5,5) is inside, (200,5) is outside, and ClassicLook computes its pixels from
  // it.
  HWND Button(DWORD style, int id = kId, const char* text = "Test", HWND parent = nullptr) {
    // For a child window the menu argument carries the control id. Going through intptr_t widens
    // the int to pointer size before the cast.
    HWND h = CreateWindowExA(0, "Button", text, WS_CHILD | WS_VISIBLE | style, 10, 10, 80, 24,
                             parent ? parent : parent_, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
                             nullptr);
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
    // used in a function that returns a handle.
    EXPECT_NE(h, nullptr);
    return h;
  }
  // Starts recording the button (and the parent, flagged `parent`) from a quiet state.
  void Record(HWND button) { RecordThrough(button, RecordingButton); }

  // A control's WM_COMMAND has the id in the low word and the notification code in the high word.
  // BN_SETFOCUS is 6, so it gives 0x60064. Buttons created with another id do not match this
  // value.
  static constexpr WPARAM Cmd(WORD code) { return MAKEWPARAM(kId, code); }

};

TEST_F(ButtonTest, SystemClassIsRegisteredAndOverridable) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  // The made-up instance and the lower-case name are deliberate: a system class is found from a
  // module that did not register it, and class names ignore case.
  ASSERT_TRUE(GetClassInfoExA(reinterpret_cast<HINSTANCE>(0x1234), "button", &wc));
  EXPECT_TRUE(wc.style & CS_DBLCLKS);
  EXPECT_FALSE(UnregisterClassA("Button", nullptr));
  // A module's own "Button" wins for that module, the system class stays for the rest.
  WNDCLASSA own{};
  // RecordingProc serves as a marker here. The two lookups below tell the module's class from the
  // system one by comparing procedures.
  own.lpfnWndProc = RecordingProc;
  own.lpszClassName = "Button";
  own.hInstance = reinterpret_cast<HINSTANCE>(0x5678);
  ASSERT_TRUE(RegisterClassA(&own));
  WNDCLASSA got{};
  ASSERT_TRUE(GetClassInfoA(own.hInstance, "Button", &got));
  EXPECT_EQ(got.lpfnWndProc, RecordingProc);
  ASSERT_TRUE(GetClassInfoA(nullptr, "Button", &got));
  EXPECT_EQ(got.lpfnWndProc, g_buttonProc);
  EXPECT_TRUE(UnregisterClassA("Button", own.hInstance));
}

// BST_INDETERMINATE is the value to set because it separates three behaviours. Three-state types
// keep it, two-state types reduce it to BST_CHECKED, and push buttons, group boxes and owner-drawn
// buttons ignore it.
TEST_F(ButtonTest, DialogCodesAndCheckStatesByType) {
  struct Case {
    DWORD style;
    LRESULT code;
    UINT afterCheck;  // BM_GETCHECK after BM_SETCHECK(BST_INDETERMINATE)
  } cases[] = {
      {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON, BST_UNCHECKED},
      {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON, BST_UNCHECKED},
      {BS_CHECKBOX, DLGC_BUTTON, BST_CHECKED},
      {BS_AUTOCHECKBOX, DLGC_BUTTON, BST_CHECKED},
      {BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON, BST_CHECKED},
      {BS_3STATE, DLGC_BUTTON, BST_INDETERMINATE},
      {BS_AUTO3STATE, DLGC_BUTTON, BST_INDETERMINATE},
      {BS_GROUPBOX, DLGC_STATIC, BST_UNCHECKED},
      {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON, BST_CHECKED},
      {BS_OWNERDRAW, DLGC_BUTTON, BST_UNCHECKED},
      {BS_AUTOCHECKBOX | BS_PUSHLIKE, DLGC_BUTTON, BST_CHECKED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    HWND b = Button(c.style);
    EXPECT_EQ(SendMessageA(b, WM_GETDLGCODE, 0, 0), c.code);
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    SendMessageA(b, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(c.afterCheck));
    SendMessageA(b, BM_SETSTATE, TRUE, 0);
    // The pushed flag is a separate bit beside the check state. A three-state button gives 2 | 4 =
    // 6, a push button 0 | 4 = 4.
    EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0), static_cast<LRESULT>(c.afterCheck | BST_PUSHED));
    SendMessageA(b, BM_SETSTATE, FALSE, 0);
    EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0), static_cast<LRESULT>(c.afterCheck));
    DestroyWindow(b);
  }
}

// Programmatic changes notify nobody; a radio button's check moves its tab stop.
TEST_F(ButtonTest, ProgrammaticChangesSendNoNotification) {
  // BS_NOTIFY asks for the extra notifications, so their absence below is due to the change being
  // programmatic and not to the style.
  HWND check = Button(BS_AUTOCHECKBOX | BS_NOTIFY);
  Record(check);
  static const Msg kSetCheck[] = {{BM_SETCHECK, sent | wparam, BST_CHECKED}, {0}};
  SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_TRUE(Log().Matches(kSetCheck, "BM_SETCHECK on a check box"));
  // The table leaves out the BM_SETCHECK sent earlier, so it relies on the previous Matches call
  // having emptied the log.
  static const Msg kSetState[] = {{BM_SETSTATE, sent | wparam, TRUE}, {0}};
  SendMessageA(check, BM_SETSTATE, TRUE, 0);
  EXPECT_TRUE(Log().Matches(kSetState, "BM_SETSTATE"));

  HWND radio = Button(BS_AUTORADIOBUTTON, kId + 1);
  Record(radio);
  // Changing the tab stop is a change of window style, so it shows up as the WM_STYLECHANGING and
  // WM_STYLECHANGED pair for GWL_STYLE. The check box above produced no such pair.
  static const Msg kRadio[] = {{BM_SETCHECK, sent | wparam, BST_CHECKED},
                               {WM_STYLECHANGING, sent | wparam | defwinproc, static_cast<WPARAM>(GWL_STYLE)},
                               {WM_STYLECHANGED, sent | wparam | defwinproc, static_cast<WPARAM>(GWL_STYLE)},
                               {0}};
  SendMessageA(radio, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_TRUE(Log().Matches(kRadio, "BM_SETCHECK on a radio button"));
  EXPECT_TRUE(GetWindowLongA(radio, GWL_STYLE) & WS_TABSTOP);
  SendMessageA(radio, BM_SETCHECK, BST_UNCHECKED, 0);
  EXPECT_FALSE(GetWindowLongA(radio, GWL_STYLE) & WS_TABSTOP);

  // BM_SETSTYLE changes only the type.
  Log().Clear();
  SendMessageA(check, BM_SETSTYLE, BS_RADIOBUTTON | BS_BOTTOM, TRUE);
  // BS_BOTTOM lies outside BS_TYPEMASK, so the mask adds it back in. Had the message let that bit
  // through, the comparison would fail.
  EXPECT_EQ(GetWindowLongA(check, GWL_STYLE) & (BS_TYPEMASK | BS_BOTTOM), BS_RADIOBUTTON);
}

TEST_F(ButtonTest, ClickByMessageMouseAndSpace) {
  // Without BS_NOTIFY the focus change during the click brings no BN_SETFOCUS, which keeps
  // BN_CLICKED the one WM_COMMAND in the table.
  HWND b = Button(BS_AUTOCHECKBOX);
  Record(b);
  // BM_CLICK acts like a press and release of the mouse button.
  static const Msg kClick[] = {{BM_CLICK, sent},
                               {WM_LBUTTONDOWN, sent | defwinproc},
                               {WM_KILLFOCUS, sent | parent | defwinproc | optional},
                               {WM_SETFOCUS, sent | defwinproc},
                               {BM_SETSTATE, sent | wparam | defwinproc, TRUE},
                               {WM_LBUTTONUP, sent | defwinproc},
                               {BM_SETSTATE, sent | wparam | defwinproc, FALSE},
                               {WM_CAPTURECHANGED, sent | defwinproc},
                               {BM_SETCHECK, sent | wparam | defwinproc, BST_CHECKED},
                               {WM_COMMAND, sent | parent | wparam | defwinproc, Cmd(BN_CLICKED)},
                               {0}};
  SendMessageA(b, BM_CLICK, 0, 0);
  // The order matters to a parent: the button is released, capture is dropped and the check is
  // flipped before BN_CLICKED goes out, so a handler reads the new state. WM_KILLFOCUS is optional
  // because the parent may not have held the focus.
  EXPECT_TRUE(Log().Matches(kClick, "BM_CLICK"));
  EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(GetFocus(), b);

  // The mouse: capture while pressed, the click only on a release inside.
  Log().Clear();
  // No WM_SETFOCUS is expected, because the BM_CLICK above already left the focus on this button.
  static const Msg kDown[] = {{WM_LBUTTONDOWN, sent}, {BM_SETSTATE, sent | wparam | defwinproc, TRUE}, {0}};
  SendMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_TRUE(Log().Matches(kDown, "button down"));
  EXPECT_EQ(GetCapture(), b);
  // Capture brings the move to the button although x = 200 is past its width of 80. Leaving the
  // button lifts the pressed look while capture stays.
  static const Msg kOutside[] = {{WM_MOUSEMOVE, sent}, {BM_SETSTATE, sent | wparam | defwinproc, FALSE}, {0}};
  SendMessageA(b, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 5));
  EXPECT_TRUE(Log().Matches(kOutside, "moved out"));
  // The release clears the state again even though moving out already did. What is missing is the
  // point: no BM_SETCHECK and no WM_COMMAND.
  static const Msg kUpOutside[] = {{WM_LBUTTONUP, sent},
                                   {BM_SETSTATE, sent | wparam | defwinproc, FALSE},
                                   {WM_CAPTURECHANGED, sent | defwinproc},
                                   {0}};
  SendMessageA(b, WM_LBUTTONUP, 0, MAKELPARAM(200, 5));
  EXPECT_TRUE(Log().Matches(kUpOutside, "released outside"));
  EXPECT_EQ(GetCapture(), nullptr);
  // Still checked from the BM_CLICK, so the press that was released outside toggled nothing.
  EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_CHECKED);

  // The space bar: press on key down, click on key up.
  Log().Clear();
  static const Msg kSpace[] = {{WM_KEYDOWN, sent | wparam, VK_SPACE},
                               {BM_SETSTATE, sent | wparam | defwinproc, TRUE},
                               {WM_KEYUP, sent | wparam, VK_SPACE},
                               {BM_SETSTATE, sent | wparam | defwinproc, FALSE},
                               {WM_CAPTURECHANGED, sent | defwinproc},
                               {BM_SETCHECK, sent | wparam | defwinproc, BST_UNCHECKED},
                               {WM_COMMAND, sent | parent | wparam | defwinproc, Cmd(BN_CLICKED)},
                               {0}};
  SendMessageA(b, WM_KEYDOWN, VK_SPACE, 0);
  // A press by keyboard takes the capture too, which is why the table has WM_CAPTURECHANGED on key
  // up.
  EXPECT_EQ(GetCapture(), b);
  SendMessageA(b, WM_KEYUP, VK_SPACE, 0xC0000001);
  EXPECT_TRUE(Log().Matches(kSpace, "space bar"));
  EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(ButtonTest, AutoThreeStateCycles) {
  HWND b = Button(BS_AUTO3STATE);
  // A new button is unchecked, so the first click gives BST_CHECKED. The fourth entry shows the
  // cycle wrapping round and starting again.
  const LRESULT expected[] = {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED, BST_CHECKED};
  for (LRESULT e : expected) {
    SendMessageA(b, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), e);
  }
  // A plain 3-state button (not auto) notifies and keeps its state.
  HWND manual = Button(BS_3STATE, kId);
  Record(manual);
  SendMessageA(manual, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(manual, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  bool clicked = false;
  // The log also holds the click's other messages and the BM_GETCHECK, so the test looks for the
  // notification instead of matching a full table.
  for (const Recorded& r : Log().Entries())
    if (r.message == WM_COMMAND && r.wParam == Cmd(BN_CLICKED)) clicked = true;
  EXPECT_TRUE(clicked);
}

TEST_F(ButtonTest, FocusAndDoubleClickNotifyOnlyWhereWindowsDoes) {
  struct Case {
    DWORD style;
    // Focus notifications follow BS_NOTIFY alone. Double-click notifications also come from plain
    // BS_RADIOBUTTON and BS_OWNERDRAW, but not from BS_AUTORADIOBUTTON without BS_NOTIFY.
    bool focusNotes;
    bool dblclk;  // BN_DOUBLECLICKED rather than a second click
  } cases[] = {
      {BS_PUSHBUTTON, false, false},       {BS_PUSHBUTTON | BS_NOTIFY, true, true},
      {BS_RADIOBUTTON, false, true},       {BS_AUTORADIOBUTTON, false, false},
      {BS_OWNERDRAW, false, true},         {BS_AUTOCHECKBOX | BS_NOTIFY, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    HWND b = Button(c.style);
    // The focus starts on the parent, so that the SetFocus(b) below is a real change. Doing this
    // before Record keeps it out of the counts.
    SetFocus(parent_);
    Record(b);
    SetFocus(b);
    SetFocus(parent_);
    int setFocus = 0, killFocus = 0;
    for (const Recorded& r : Log().Entries()) {
      if (r.message == WM_COMMAND && r.wParam == Cmd(BN_SETFOCUS)) ++setFocus;
      if (r.message == WM_COMMAND && r.wParam == Cmd(BN_KILLFOCUS)) ++killFocus;
    }
    EXPECT_EQ(setFocus, c.focusNotes ? 1 : 0);
    EXPECT_EQ(killFocus, c.focusNotes ? 1 : 0);
    Log().Clear();
    // Where no double-click is reported, this acts as an ordinary press and the release gives one
    // BN_CLICKED. Otherwise BN_DOUBLECLICKED is sent and the release adds no click.
    SendMessageA(b, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageA(b, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    int dbl = 0, clicks = 0;
    for (const Recorded& r : Log().Entries()) {
      if (r.message == WM_COMMAND && r.wParam == Cmd(BN_DOUBLECLICKED)) ++dbl;
      if (r.message == WM_COMMAND && r.wParam == Cmd(BN_CLICKED)) ++clicks;
    }
    EXPECT_EQ(dbl, c.dblclk ? 1 : 0);
    EXPECT_EQ(clicks, c.dblclk ? 0 : 1);
    DestroyWindow(b);
  }
}

TEST_F(ButtonTest, AutoRadioUnchecksItsGroupOnly) {
  HWND a = Button(BS_AUTORADIOBUTTON | WS_GROUP, 1);
  HWND b = Button(BS_AUTORADIOBUTTON, 2);
  // The manual radio stands between b and c, so the clicks below also show that the search for
  // group members passes over it instead of stopping there.
  HWND manual = Button(BS_RADIOBUTTON, 3);
  HWND c = Button(BS_AUTORADIOBUTTON, 4);
  HWND other = Button(BS_AUTORADIOBUTTON | WS_GROUP, 5);  // the next group
  SendMessageA(manual, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(other, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(a, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(a, BM_GETCHECK, 0, 0), BST_CHECKED);
  // This one click tests three things: a, in the same group, loses its check, while the manual
  // radio and the button in the next group keep theirs.
  SendMessageA(c, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(c, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(manual, BM_GETCHECK, 0, 0), BST_CHECKED);  // not an auto radio
  EXPECT_EQ(SendMessageA(other, BM_GETCHECK, 0, 0), BST_CHECKED);   // another group
  // Clicking from the middle of the group reaches back to its start.
  SendMessageA(b, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(c, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_CHECKED);
  // The clicked radio notifies; the ones it unchecks do not.
  Log().SetParentWindow(parent_);
  Log().Clear();
  SendMessageA(a, BM_CLICK, 0, 0);
  int notes = 0;
  for (const Recorded& r : Log().Entries())
    if (r.message == WM_COMMAND) {
      ++notes;
      // Cmd does not fit here because it is built on kId, and this button has id 1.
      EXPECT_EQ(r.wParam, MAKEWPARAM(1, BN_CLICKED));
    }
  // At this point b was checked and gets unchecked. A count of one proves that it stayed silent
  // and that the loop saw a notification at all.
  EXPECT_EQ(notes, 1);
}

// Stands in as the parent's procedure and logs the action and state from the DRAWITEMSTRUCT in
// place of wParam and lParam. The structure is read during the call because its pointer is of no
// use afterwards.
LRESULT CALLBACK DrawItemParent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DRAWITEM) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    RecordMessage(hwnd, msg, dis->itemAction, static_cast<LPARAM>(dis->itemState));
    return TRUE;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST_F(ButtonTest, OwnerDrawAsksTheParent) {
  HWND b = Button(BS_OWNERDRAW);
  SetWindowLongPtrA(parent_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DrawItemParent));
  // Pending messages, the first paint among them, are worked off before the log is cleared, so the
  // initial drawing does not mix with the pressed one.
  Pump();
  Log().Clear();
  SendMessageA(b, BM_SETSTATE, TRUE, 0);
  UpdateWindow(b);
  static const Msg kSelect[] = {{WM_DRAWITEM, sent | wparam | lparam, ODA_SELECT, ODS_SELECTED}, {0}};
  EXPECT_TRUE(Log().Matches(kSelect, "pressed owner-drawn button"));
  // Invalidating the whole button asks for a full drawing instead of a change of selection. The
  // state is still ODS_SELECTED because the button was left pressed.
  InvalidateRect(b, nullptr, TRUE);
  UpdateWindow(b);
  static const Msg kEntire[] = {{WM_DRAWITEM, sent | wparam | lparam, ODA_DRAWENTIRE, ODS_SELECTED}, {0}};
  EXPECT_TRUE(Log().Matches(kEntire, "repainted owner-drawn button"));
}

TEST_F(ButtonTest, ImagesFollowTheStyle) {
  HWND bmp = Button(BS_BITMAP);
  HBITMAP image = CreateBitmap(8, 8, 1, 32, nullptr);
  EXPECT_EQ(SendMessageA(bmp, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(image)), 0);
  // Zero here means there was no earlier image, while the zero above is a refusal of the wrong
  // type. BM_GETIMAGE below tells the two apart.
  EXPECT_EQ(SendMessageA(bmp, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image)), 0);
  EXPECT_EQ(SendMessageA(bmp, BM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(image));
  // Setting a null image returns the old one. This detaches the bitmap before the test, which
  // still owns it, deletes it.
  EXPECT_EQ(SendMessageA(bmp, BM_SETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(image));
  DeleteObject(image);
}

TEST_F(ButtonTest, SpyShowsCheckState) {
  HWND b = Button(BS_AUTOCHECKBOX, kId, "Spied");
  SendMessageA(b, BM_SETCHECK, BST_CHECKED, 0);
  std::string dump = user::SpyDump();
  // The caption occurs to mark this button's entry. Searching for the check state from there on
  // keeps earlier windows in the dump from satisfying the test.
  auto line = dump.find("\"Spied\"");
  ASSERT_NE(line, std::string::npos) << dump;
  EXPECT_NE(dump.find("check=1", line), std::string::npos) << dump;
}

// The classic look, pixel by pixel where it is fixed: a default push button's black frame,
// the raised 3-D edge inside it, the face, and a check box's sunken white square.
TEST_F(ButtonTest, ClassicLook) {
  auto driver = std::make_shared<user::TestDriver>();
  // The display driver is shared by the whole process, so the one it replaces is kept and put back
  // at the end.
  auto previous = user::SetDisplayDriver(driver);
  HWND top = CreateWindowExA(0, kRecClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                             nullptr);
  created_.push_back(top);
  // The empty caption leaves the face blank, so the sample at its centre, (10 + 40, 10 + 12) =
  // (50,22), cannot land on a letter.
  HWND push = Button(BS_DEFPUSHBUTTON, 1, "", top);
  HWND check = CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE | BS_CHECKBOX, 100, 10, 80, 24, top,
                               reinterpret_cast<HMENU>(2), nullptr, nullptr);
  UpdateWindow(top);
  auto surface = user::WindowSurface(top);
  ASSERT_TRUE(surface);
  // Push button at (10,10)-(90,34).
  EXPECT_EQ(surface->PixelColor(10, 10), RGB(0, 0, 0));
  // Right and bottom edges are exclusive, so the last pixel of the button is (89,33) and not
  // (90,34).
  EXPECT_EQ(surface->PixelColor(89, 33), RGB(0, 0, 0));
  EXPECT_EQ(surface->PixelColor(88, 32), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(surface->PixelColor(50, 22), GetSysColor(COLOR_BTNFACE));
  // Inside the frame, a raised push-button frame control (client coordinates).
  bool frame = false;
  // The 80x24 client area less the one-pixel black frame gives (1,1)-(79,23). The size test comes
  // first so that the six arguments can be indexed.
  for (const gdi::DrawRecord& r : surface->DisplayList())
    if (r.op == "DrawFrameControl" && r.args.size() >= 6 && r.args[0] == 1 && r.args[1] == 1 && r.args[2] == 79 &&
        r.args[3] == 23 && r.args[4] == DFC_BUTTON && r.args[5] == DFCS_BUTTONPUSH)
      frame = true;
  EXPECT_TRUE(frame);
  // Check box square: 13x13 at the left, vertically centred: (100, 15)-(113, 28).
  EXPECT_EQ(surface->PixelColor(100, 15), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(surface->PixelColor(106, 21), GetSysColor(COLOR_WINDOW));
  // A light lower right corner opposite a dark upper left one is what makes the square look
  // sunken. The last pixel is 100 + 12, 15 + 12.
  EXPECT_EQ(surface->PixelColor(112, 27), GetSysColor(COLOR_BTNHIGHLIGHT));
  // Checked: the check mark appears in the square.
  SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
  UpdateWindow(top);
  bool mark = false;
  // The scan covers the square less two pixels of edge on each side, x 102 to 110 and y 17 to 25.
  // One pixel in the text colour is enough, so the exact shape of the mark is left open.
  for (int y = 17; y < 26; ++y)
    for (int x = 102; x < 111; ++x)
      if (surface->PixelColor(x, y) == GetSysColor(COLOR_WINDOWTEXT)) mark = true;
  EXPECT_TRUE(mark);
  DestroyWindow(push);
  user::SetDisplayDriver(previous);
}

}  // namespace
}  // namespace usertest
