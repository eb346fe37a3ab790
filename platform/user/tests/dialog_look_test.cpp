// A dialog holding one of every basic control class, drawn in the classic look: its
// screenshot agrees with the display list of what was drawn.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixture.h"
#include "gdi/surface.h"
#include "user/test_driver.h"
#include "windows.h"

namespace usertest {
namespace {

// Builds one dialog with nine controls of the basic classes, lets them paint through a test
// display driver, and compares two accounts of the result: the list of drawing calls and the
// pixels. The controls are filled and set before painting, since both accounts are read afterwards
// from the same surface. The list must show a drawing inside each control's rectangle and the
// expected texts. The pixels must still have the face colour wherever no recorded call could have
// painted, and must differ from it somewhere inside each control.
class DialogLookTest : public UserTest {};

// The rectangle is in the dialog's client coordinates. It places the control and later selects the
// pixels that are searched for its drawing.
struct ControlSpec {
  const char* cls;
  const char* text;
  DWORD style;
  RECT rect;
};

TEST_F(DialogLookTest, ScreenshotMatchesTheDisplayList) {
  auto driver = std::make_shared<user::TestDriver>();
  auto previous = user::SetDisplayDriver(driver);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "DialogLookFace";
  // A class background given as a system colour is its index plus one, so that index 0 is not
  // mistaken for no brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_3DFACE + 1));
  RegisterClassA(&wc);
  HWND dialog = CreateWindowExA(0, "DialogLookFace", "Every control", WS_POPUP | WS_VISIBLE, 0, 0, 420, 260, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  created_.push_back(dialog);
  // The order matters: the code below reaches the check box, list box and combo box by their
  // positions 1, 6 and 7.
  const ControlSpec specs[] = {
      {"Button", "Push", BS_PUSHBUTTON, {10, 10, 90, 34}},
      {"Button", "Check", BS_AUTOCHECKBOX, {100, 10, 190, 34}},
      {"Button", "Radio", BS_AUTORADIOBUTTON, {200, 10, 290, 34}},
      {"Button", "Group", BS_GROUPBOX, {300, 4, 410, 80}},
      {"Static", "Label", SS_LEFT, {10, 44, 90, 60}},
      {"Edit", "Typed", WS_BORDER | ES_AUTOHSCROLL, {100, 44, 290, 66}},
      {"ListBox", "", WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, {10, 80, 150, 180}},
      {"ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL, {160, 80, 290, 200}},
      {"ScrollBar", "", SBS_HORZ, {10, 200, 290, 217}},
  };
  std::vector<HWND> controls;
  for (const ControlSpec& s : specs) {
    const RECT& r = s.rect;
    // The id is 100 plus the number of controls made so far, so the push button gets 100 and the
    // scroll bar 108.
    HWND h = CreateWindowExA(0, s.cls, s.text, WS_CHILD | WS_VISIBLE | s.style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, dialog, reinterpret_cast<HMENU>(static_cast<intptr_t>(100 + controls.size())),
                             nullptr, nullptr);
    ASSERT_NE(h, nullptr) << s.cls;
    controls.push_back(h);
  }
  for (const char* item : {"First", "Second", "Third"}) {
    SendMessageA(controls[6], LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageA(controls[7], CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }
  // Index 1 is the second string, so the closed combo box has "Second" to show.
  SendMessageA(controls[7], CB_SETCURSEL, 1, 0);
  SendMessageA(controls[1], BM_SETCHECK, BST_CHECKED, 0);
  UpdateWindow(dialog);
  Pump();

  auto surface = user::WindowSurface(dialog);
  ASSERT_TRUE(surface);
  const auto& list = surface->DisplayList();

  // Every control drew inside its own rectangle, and every text shows up as drawn text.
  for (size_t i = 0; i < controls.size(); ++i) {
    RECT r;
    GetWindowRect(controls[i], &r);
    // GetWindowRect answers in screen coordinates while the records are compared in the dialog's.
    // A RECT is converted as two points.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    bool inside = false;
    for (const gdi::DrawRecord& d : list) {
      RECT both;
      // The intersection equals the record's bounds just when those bounds lie wholly within the
      // control. An empty intersection does not count.
      if (IntersectRect(&both, &d.bounds, &r) && EqualRect(&both, &d.bounds)) inside = true;
    }
    EXPECT_TRUE(inside) << specs[i].cls << " " << specs[i].text;
  }
  for (const std::string text : {"Push", "Check", "Radio", "Group", "Label", "Typed", "First", "Third", "Second"}) {
    bool drawn = false;
    for (const gdi::DrawRecord& d : list)
      if (d.text.find(text) != std::string::npos) drawn = true;
    EXPECT_TRUE(drawn) << text;
  }

  // The screenshot: every pixel that no drawing call could have touched is still the
  // dialog's face, and every control changed some of the pixels in its rectangle.
  const uint32_t face = surface->Pixel(415, 255);
  // One flag for each pixel, stored row by row, so (x, y) is at y * width + x.
  std::vector<bool> touched(static_cast<size_t>(surface->Width()) * surface->Height(), false);
  for (const gdi::DrawRecord& d : list) {
    if (d.op == "FillRect" || d.op == "PatBlt") {
      // Background fills may cover the whole dialog; they count as touching only when they
      // painted something other than the face.
      if (d.color == GetSysColor(COLOR_3DFACE)) continue;
    }
    // Bounds may reach past the surface, so they are clipped to it before they index the flags.
    // The explicit LONG is needed because min and max want both arguments of one type.
    for (int y = std::max<LONG>(d.bounds.top, 0); y < std::min<LONG>(d.bounds.bottom, surface->Height()); ++y)
      for (int x = std::max<LONG>(d.bounds.left, 0); x < std::min<LONG>(d.bounds.right, surface->Width()); ++x)
        touched[static_cast<size_t>(y) * surface->Width() + x] = true;
  }
  // Strays are counted and checked once, instead of one expectation for each of the 420 by 260
  // pixels.
  int strays = 0;
  for (int y = 0; y < surface->Height(); ++y)
    for (int x = 0; x < surface->Width(); ++x)
      if (!touched[static_cast<size_t>(y) * surface->Width() + x] && surface->Pixel(x, y) != face) ++strays;
  EXPECT_EQ(strays, 0);
  for (size_t i = 0; i < controls.size(); ++i) {
    // The dialog is a popup without caption or border, so client coordinates serve directly as
    // surface coordinates.
    const RECT& r = specs[i].rect;
    int differing = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (surface->Pixel(x, y) != face) ++differing;
    EXPECT_GT(differing, 0) << specs[i].cls << " " << specs[i].text;
  }
  const std::string png = home() + "/every_control.png";
  EXPECT_TRUE(surface->WritePng(png));

  for (HWND h : controls) DestroyWindow(h);
  user::SetDisplayDriver(previous);
}

}  // namespace
}  // namespace usertest
