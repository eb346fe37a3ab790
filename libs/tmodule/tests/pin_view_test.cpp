// The pin view: the carriers' layouts, labels and pin maps, the modules' channel lists and
// displays, pin clicks with the info box, and the drawing, through a sheet that a test
// plug-in builds as a plug-in would.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "gdi/surface.h"
#include "mfc/propsheet.h"
#include "pin_view_resource.h"
#include "testing/boxes.h"
#include "testing/home.h"
#include "testing/ui_driver.h"
#include "testing/wait.h"
#include "tmodule_fixture.h"
#include "user/driver.h"

namespace {

using krt::testing::UiDriver;

// Rounds to the nearest integer with halves going up: 20.5 gives 21, and -2.5 gives -2 because of
// the floor. The expected rectangles below depend on this exact rounding, since one pixel in a
// button's width shifts the columns after it.
int Near(double x) { return int(std::floor(x + 0.5)); }

// Works on its own copy and turns each line break into '/', so "GND\nGND" can be written as
// "GND/GND" in the expectation tables.
std::string Slashed(std::string text) {
  for (char& c : text)
    if (c == '\n') c = '/';
  return text;
}

// The group box's rectangle and the grid the common arithmetic gives it.
struct Grid {
  // L, T, W and H are the group box's left, top, width and height. w and h are one button's width
  // and height, and g is the vertical gap before a row.
  int L, T, W, H, w, g, h;
};
// widthLess is what the carrier keeps free of buttons across the group, and step is the share of
// the height given to one row. With W 690, H 220, widthLess 30, 32 columns and step 3/22, w is 660
// / 32 = 20.6, rounded to 21, h0 is 30, g is 20 and h is 34.
Grid GridOf(const RECT& group, int widthLess, int columns, double step) {
  Grid m{group.left, group.top, group.right - group.left, group.bottom - group.top, 0, 0, 0};
  m.w = Near((m.W - widthLess) * (1.0 / columns));
  const int h0 = Near(m.H * step);
  m.g = Near(h0 * (2.0 / 3));
  // The extra 4 is added after the gap was taken from h0, so g must not be computed from h.
  m.h = h0 + 4;
  return m;
}

// The button of standard pin p on an ORB-240 in position 1, where its label is p.
int Orb240Button(int p) { return IDC_PIN_FIRST + 32 * (3 - (p - 1) % 4) + (p - 1) / 4; }

// Base of the page tests. It gets the plug-in's entry points, holds at most one sheet at a time,
// and reads the page through its control ids. The open helpers close the previous sheet first, so
// one test can open several in turn.
class PinView : public ModuleBenchTest {
 protected:
  void SetUp() override {
    ModuleBenchTest::SetUp();
    const std::string bin = krt::testing::BuildDir() + "/bin";
    // Set before the load below, which gives only a bare module name. The fixtures directory comes
    // first in the path, and the last argument overwrites a value already in the environment.
    setenv("KRT32_LIBRARY_PATH", (krt::testing::BuildDir() + "/tests/tmodule_fixtures:" + bin).c_str(), 1);
    HMODULE plugin = LoadLibraryA("pin_view_fixture");
    ASSERT_NE(plugin, nullptr) << w32::LastLoadErrorText();
    open_ = reinterpret_cast<OpenFn>(GetProcAddress(plugin, "pin_view_open"));
    openCreated_ = reinterpret_cast<HWND (*)()>(GetProcAddress(plugin, "pin_view_open_created"));
    openModule_ = reinterpret_cast<HWND (*)(DWORD, DWORD)>(GetProcAddress(plugin, "pin_view_open_module"));
    // The three addresses come from casts of GetProcAddress, which yields null for a missing
    // export, so they are checked here before a test calls through them.
    ASSERT_TRUE(open_ && openCreated_ && openModule_);
  }
  void TearDown() override {
    // The sheet goes before the base fixture is torn down, so no window outlives the bench it was
    // opened on.
    Close();
    ModuleBenchTest::TearDown();
  }

  void Close() {
    // The sheet may already be gone by itself, so the handle is tested before it is destroyed.
    // Closing twice or without a sheet does nothing but drain the messages.
    if (sheet_ && ::IsWindow(sheet_)) ::DestroyWindow(sheet_);
    sheet_ = nullptr;
    UiDriver::RunUntilIdle();
  }
  // Shows the sheet and waits until the page and its controls are there.
  HWND Shown(HWND sheet) {
    // Stored before the wait, because Page() and Item() in the condition read sheet_.
    sheet_ = sheet;
    if (!sheet_) return nullptr;
    UiDriver::Foreground(sheet_);
    UiDriver::RunUntilIdle();
    // The condition pumps messages itself, as the page is built and shown by them. A timeout is
    // recorded as a failure but the handle is still returned, so an ASSERT_NE on the result
    // catches only a sheet that was not created.
    EXPECT_TRUE(krt::testing::WaitUntil([&] {
      UiDriver::RunUntilIdle();
      return Page() && UiDriver::Visible(Page()) && Item(IDC_PINS_GROUP);
    }));
    return sheet_;
  }
  // The order is sub type, carrier, module type, position: Open(7, 240, 36, 1) is sub type 7 of
  // type 36 on an ORB-240 in position 1. The null stands in the place of the connection array.
  HWND Open(int subType, int boardType, int moduleType, int slot) {
    Close();
    return Shown(open_(subType, boardType, moduleType, slot, nullptr));
  }
  // As Open, with one connection code per serial channel. The lists in the tests show 1 as RS232,
  // 2 as RS422, 4 as RS485, and 0 or 7 as none.
  HWND OpenSerial(int subType, int boardType, int moduleType, int slot, std::vector<int> connections) {
    Close();
    // Brings the array to exactly eight entries, filling up with 0: {1, 2, 4} becomes {1, 2, 4, 0,
    // 0, 0, 0, 0}. The vector is a by-value copy that lives until this method returns, so the
    // pointer holds for the whole opening and wait.
    connections.resize(8);
    return Shown(open_(subType, boardType, moduleType, slot, connections.data()));
  }
  HWND OpenCreated() {
    Close();
    return Shown(openCreated_());
  }
  // Names a module by board and position and passes no types, so the bench has to be in place
  // before the call.
  HWND OpenModule(DWORD board, DWORD slot) {
    Close();
    return Shown(openModule_(board, slot));
  }

  // Asked from the sheet on every call rather than kept, so it cannot go stale when another sheet
  // is opened. It is null without a sheet.
  HWND Page() const { return sheet_ ? HWND(::SendMessageA(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr; }
  HWND Item(int id) const { return ::GetDlgItem(Page(), id); }
  std::string Text(int id) const { return UiDriver::Text(Item(id)); }
  bool Visible(int id) const { return UiDriver::Visible(Item(id)); }
  // A control's rectangle in the page's client coordinates.
  RECT Rect(int id) const {
    // GetWindowRect gives screen coordinates. The null source window below means the screen, and
    // the count of 2 maps the rectangle as its two corner points.
    RECT r{};
    ::GetWindowRect(Item(id), &r);
    ::MapWindowPoints(nullptr, Page(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  std::vector<std::string> List() const { return UiDriver::Items(Item(IDC_CMB_CHANNEL)); }
  // An ASSERT in a void helper leaves only the helper. The calling test goes on, and its later
  // checks then run against the old selection.
  void Choose(const std::string& entry) {
    ASSERT_TRUE(ui.ChooseInCombo(Item(IDC_CMB_CHANNEL), entry)) << entry;
    UiDriver::RunUntilIdle();
  }
  void Click(int id) {
    // A hidden control is reported here, with its id, instead of as a puzzling result of a click
    // that hit something else.
    ASSERT_TRUE(Visible(id)) << id;
    ui.Click(Item(id));
    UiDriver::RunUntilIdle();
  }
  // The info box's text, or "-" while it is hidden.
  std::string Info() const { return Visible(IDC_PIN_INFO) ? Text(IDC_PIN_INFO) : "-"; }

  // Whether the page answers a control's WM_CTLCOLORSTATIC with its red brush.
  bool Marked(int id) const {
    HWND control = Item(id);
    HDC dc = ::GetDC(control);
    auto brush = HBRUSH(::SendMessageA(Page(), WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(control)));
    ::ReleaseDC(control, dc);
    LOGBRUSH lb{};
    // Only a solid brush of exactly RGB(255, 0, 0) counts. No brush, or one of another colour,
    // means the control is not marked.
    return brush && ::GetObjectA(brush, sizeof lb, &lb) && lb.lbStyle == BS_SOLID && lb.lbColor == RGB(255, 0, 0);
  }
  // On an ORB-240 in position 1: "*" when standard pin p is marked, then the lines its
  // label has gained, '/' between them.
  std::string Pin(int p) const {
    const std::string text = Text(Orb240Button(p));
    // Without a line break cut is npos, so the substr below takes the whole text as the pin
    // number.
    const size_t cut = text.find('\n');
    EXPECT_EQ(text.substr(0, cut), std::to_string(p));
    return (Marked(Orb240Button(p)) ? "*" : "") + (cut == std::string::npos ? "" : Slashed(text.substr(cut + 1)));
  }
  // Covers the forty buttons of position 1 on an ORB-240 only. Marks on the buttons of the two
  // other positions are not counted.
  int MarkedPins() const {
    int n = 0;
    for (int p = 1; p <= 40; ++p) n += Marked(Orb240Button(p));
    return n;
  }
  // The buttons shown.
  std::set<int> VisibleButtons() const {
    std::set<int> ids;
    // The range includes both ends: 8100 to 8227, 128 ids. Buttons a carrier does not use are
    // hidden and so drop out of the set.
    for (int id = IDC_PIN_FIRST; id <= IDC_PIN_LAST; ++id)
      if (Visible(id)) ids.insert(id);
    return ids;
  }

  // Gives the tests the message boxes raised so far. The record grows over a test, so a second box
  // is at index 1 even after another sheet was opened.
  krt::testing::BoxResponder boxes;
  UiDriver ui;

 private:
  using OpenFn = HWND (*)(int, int, int, int, int*);
  OpenFn open_ = nullptr;
  HWND (*openCreated_)() = nullptr;
  HWND (*openModule_)(DWORD, DWORD) = nullptr;
  HWND sheet_ = nullptr;
};

// A button and the rectangle expected for it, in the page's client coordinates as Rect returns
// them.
struct Placed {
  int id;
  int x, y, w, h;
};
// A hidden caption is written as {id, nullptr}. Its other members are then zero and are not
// compared.
struct Caption {
  int id;
  const char* text;  // null: hidden
  int x, y, w, h;
};

// One row per carrier form: the buttons shown, a few buttons' rectangles by the formulas,
// the captions, and the picture.
TEST_F(PinView, LaysOutEachCarrierFromTheGroupBox) {
  // The last two members are plain function pointers, so the lambdas put there may capture
  // nothing. That is why the helpers they share are copied into static variables, which a lambda
  // can use without a capture.
  struct Case {
    int board, slot;
    size_t buttons;
    std::vector<int> hidden;
    int picture, pictureW, pictureH;
    std::vector<Placed> (*places)(const RECT& group);
    std::vector<Caption> (*captions)(const RECT& group);
  };
  auto orb238 = +[](const RECT& r) {
    // Button ids run 32 to a row, so 8115 is row 0, column 15 and 8227 is row 3, column 31. Row r
    // stands at T + (r + 1) * g + r * h. The right half, from column 16, is moved 25 pixels
    // further.
    const Grid m = GridOf(r, 30, 32, 3.0 / 22);
    return std::vector<Placed>{{8100, m.L + 2, m.T + m.g, m.w, m.h},
                               {8115, m.L + 2 + 15 * m.w, m.T + m.g, m.w, m.h},
                               {8116, m.L + 2 + 16 * m.w + 25, m.T + m.g, m.w, m.h},
                               {8227, m.L + 2 + 31 * m.w + 25, m.T + 4 * m.g + 3 * m.h, m.w, m.h}};
  };
  auto orb238Captions = +[](const RECT& r) {
    const Grid m = GridOf(r, 30, 32, 3.0 / 22);
    // Captions stand at a fixed 70 from the top of the page and not from the group. Module 3 is
    // named twice because its pins lie on both sides of the middle gap, and the 27 is the margin 2
    // plus that gap of 25.
    return std::vector<Caption>{{IDC_CAPTION_1, "module 2", m.L + 2, 70, 10 * m.w, 20},
                                {IDC_CAPTION_2, "module 3", m.L + 10 * m.w + 2, 70, 5 * m.w, 20},
                                {IDC_CAPTION_3, "module 4", m.L + 16 * m.w + 27, 70, 10 * m.w, 20},
                                {IDC_CAPTION_4, "module 3", m.L + 26 * m.w + 27, 70, 5 * m.w, 20},
                                {IDC_CAPTION_5, nullptr},
                                {IDC_CAPTION_6, nullptr}};
  };
  auto orb240 = +[](const RECT& r) {
    // Three blocks of ten columns with 15 pixels between them. The ids still step by 32 a row, so
    // columns 30 and 31 stay hidden in each row and 120 of 128 buttons are left.
    const Grid m = GridOf(r, 34, 30, 3.0 / 22);
    return std::vector<Placed>{{8100, m.L + 2, m.T + m.g, m.w, m.h},
                               {8110, m.L + 2 + 10 * m.w + 15, m.T + m.g, m.w, m.h},
                               {8225, m.L + 2 + 29 * m.w + 30, m.T + 4 * m.g + 3 * m.h, m.w, m.h}};
  };
  // The grid is the same for the lower and the upper three positions and only the texts differ, so
  // the texts are parameters. With them this lambda does not fit the table's pointer type, and the
  // rows wrap it.
  auto orb240Captions = [](const RECT& r, const char* a, const char* b, const char* c) {
    const Grid m = GridOf(r, 34, 30, 3.0 / 22);
    return std::vector<Caption>{{IDC_CAPTION_1, a, m.L + 2, 70, 10 * m.w, 20},
                                {IDC_CAPTION_2, b, m.L + 10 * m.w + 17, 70, 10 * m.w, 20},
                                {IDC_CAPTION_3, c, m.L + 20 * m.w + 32, 70, 10 * m.w, 20},
                                {IDC_CAPTION_4, nullptr},
                                {IDC_CAPTION_5, nullptr},
                                {IDC_CAPTION_6, nullptr}};
  };
  auto orb243 = +[](const RECT& r) {
    // Here the ids run on without the step of 32. Rows start at 8100, 8115 and 8130 with 15, 15
    // and 14 buttons, 44 in all, so 8143 is the last one and 8144 is hidden. Each row has its own
    // left offset: 8, 20 and 30.
    const Grid m = GridOf(r, 30, 15, 3.0 / 17);
    return std::vector<Placed>{{8100, m.L + 8, m.T + m.g, m.w, m.h},
                               {8115, m.L + 20, m.T + 2 * m.g + m.h, m.w, m.h},
                               {8143, m.L + 30 + 13 * m.w, m.T + 3 * m.g + 2 * m.h, m.w, m.h}};
  };
  auto noCaptions = +[](const RECT&) {
    std::vector<Caption> all;
    for (int id : {IDC_CAPTION_1, IDC_CAPTION_2, IDC_CAPTION_3, IDC_CAPTION_4, IDC_CAPTION_5, IDC_CAPTION_6})
      all.push_back({id, nullptr});
    return all;
  };
  // ORB-1536 positions 1 to 3: the width less one when 30 of them do not fit.
  auto lower = [](const RECT& r, int& margin) {
    Grid m = GridOf(r, 2, 30, 1.0 / 9);
    // With W 620, w is 618 / 30 = 20.6, rounded to 21. Then 30 * 21 + 2 = 632 does not fit, so w
    // becomes 20 and the margin (620 - 600) / 2 = 10 on each side.
    if (30 * m.w + 2 > m.W) m.w -= 1;
    margin = (m.W - 30 * m.w) / 2;
    return m;
  };
  // A static copy, because the two lambdas below must stay free of captures to become function
  // pointers.
  static decltype(lower) lowerGrid = lower;
  auto orb1536Lower = +[](const RECT& r) {
    int mg = 0;
    const Grid m = lowerGrid(r, mg);
    // The upper connector has two rows with ids 32 apart. The lower one has three rows numbered on
    // without gaps: 21 buttons from 8164, 21 from 8185 and 20 from 8206. So 8205 is column 20 of
    // its row and 8225 is column 19. Together that is 60 + 62 = 122 buttons.
    return std::vector<Placed>{{8100, m.L + mg, m.T + m.g, m.w, m.h},
                               {8161, m.L + mg + 29 * m.w, m.T + 2 * m.g + m.h - 4, m.w, m.h},
                               {8164, m.L + 80, m.T + 3 * m.g + 2 * m.h + 15, m.w, m.h},
                               {8205, m.L + 95 + 20 * m.w, m.T + 4 * m.g + 3 * m.h + 8, m.w, m.h},
                               {8225, m.L + 110 + 19 * m.w, m.T + 5 * m.g + 4 * m.h + 4, m.w, m.h}};
  };
  auto orb1536LowerCaptions = +[](const RECT& r) {
    int mg = 0;
    const Grid m = lowerGrid(r, mg);
    // The connector captions start half a button left of the group's middle, then are moved by the
    // margin. The lower grid shares this x between both connectors, though the lower connector's
    // rows are indented.
    const int x = m.W / 2 - m.w / 2 + m.L + mg;
    return std::vector<Caption>{{IDC_CAPTION_1, "connector 2", x, m.T + 8, 80, 20},
                                {IDC_CAPTION_2, "connector 1", x, m.T + 2 * m.g + 2 * m.h + 24, 80, 20},
                                {IDC_CAPTION_3, nullptr},
                                {IDC_CAPTION_4, "module 1", m.L + mg, 70, 10 * m.w, 20},
                                {IDC_CAPTION_5, "module 2", m.L + mg + 10 * m.w, 70, 10 * m.w, 20},
                                {IDC_CAPTION_6, "module 3", m.L + mg + 20 * m.w, 70, 10 * m.w, 20}};
  };
  auto orb1536Upper = +[](const RECT& r) {
    const Grid m = GridOf(r, 2, 30, 3.0 / 22);
    // All four rows have 30 buttons with ids 32 apart. The first two rows are raised by 5 and the
    // last two lowered by 15, which leaves 20 extra pixels between the connectors for the second
    // caption.
    return std::vector<Placed>{{8100, m.L + 1, m.T + m.g - 5, m.w, m.h},
                               {8132, m.L + 1, m.T + 2 * m.g + m.h - 5, m.w, m.h},
                               {8164, m.L + 1, m.T + 3 * m.g + 2 * m.h + 15, m.w, m.h},
                               {8225, m.L + 1 + 29 * m.w, m.T + 4 * m.g + 3 * m.h + 15, m.w, m.h}};
  };
  auto orb1536UpperCaptions = +[](const RECT& r) {
    const Grid m = GridOf(r, 2, 30, 3.0 / 22);
    const int x = m.W / 2 - m.w / 2 + m.L + 1;
    // The modules run from right to left on this side, so the leftmost ten columns are position 6
    // and the rightmost are position 4.
    return std::vector<Caption>{{IDC_CAPTION_1, "connector 3", x, m.T + 8, 80, 20},
                                {IDC_CAPTION_2, "connector 4", x, m.T + 2 * (m.g + m.h) + 28, 80, 20},
                                {IDC_CAPTION_3, nullptr},
                                {IDC_CAPTION_4, "module 6", m.L + 2, 70, 10 * m.w, 20},
                                {IDC_CAPTION_5, "module 5", m.L + 10 * m.w + 2, 70, 10 * m.w, 20},
                                {IDC_CAPTION_6, "module 4", m.L + 20 * m.w + 2, 70, 10 * m.w, 20}};
  };
  static decltype(orb240Captions) captions240 = orb240Captions;
  // The 1280 repeats the 238's row on purpose: both must give the same layout, captions and
  // picture.
  const Case cases[] = {
      {238, 2, 128, {}, IDB_CARRIER_ORB238, 661, 271, orb238, orb238Captions},
      {1280, 3, 128, {}, IDB_CARRIER_ORB238, 661, 271, orb238, orb238Captions},
      {240, 1, 120, {8130, 8131, 8226, 8227}, IDB_CARRIER_ORB240, 661, 285, orb240,
       +[](const RECT& r) { return captions240(r, "module 1", "module 2", "module 3"); }},
      {240, 4, 120, {8130, 8131, 8226, 8227}, IDB_CARRIER_ORB240, 661, 285, orb240,
       +[](const RECT& r) { return captions240(r, "module 4", "module 5", "module 6"); }},
      {243, 1, 44, {8114 + 30, 8227}, IDB_CARRIER_ORB243, 484, 296, orb243, noCaptions},
      {1536, 2, 122, {8130, 8131, 8162, 8163, 8226, 8227}, IDB_CARRIER_ORB1536_1TO3, 399, 344, orb1536Lower,
       orb1536LowerCaptions},
      {1536, 5, 120, {8130, 8131, 8162, 8163, 8226, 8227}, IDB_CARRIER_ORB1536_4TO6, 270, 229, orb1536Upper,
       orb1536UpperCaptions},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.board) + " slot " + std::to_string(c.slot));
    ASSERT_NE(Open(0, c.board, 40, c.slot), nullptr);
    // Measured after each opening, because the formulas start from the size the group really has.
    // The expectations therefore hold for whatever font the dialog was scaled with.
    const RECT group = Rect(IDC_PINS_GROUP);
    // The count catches a stray visible button anywhere, while the hidden list names some ids that
    // must be among the missing ones.
    EXPECT_EQ(VisibleButtons().size(), c.buttons);
    for (int id : c.hidden) EXPECT_FALSE(Visible(id)) << id;
    for (const Placed& p : c.places(group)) {
      const RECT r = Rect(p.id);
      EXPECT_TRUE(Visible(p.id)) << p.id;
      EXPECT_EQ(std::vector<LONG>({r.left, r.top, r.right - r.left, r.bottom - r.top}),
                std::vector<LONG>({p.x, p.y, p.w, p.h}))
          << p.id;
    }
    // The captions: text, place and the dialog font at height 16.
    LOGFONT pageFont{};
    ::GetObjectA(HFONT(::SendMessageA(Page(), WM_GETFONT, 0, 0)), sizeof pageFont, &pageFont);
    // The entries cover all six caption controls for every carrier, so a caption left over from
    // the template shows up as well.
    for (const Caption& k : c.captions(group)) {
      EXPECT_EQ(Visible(k.id), k.text != nullptr) << k.id;
      if (!k.text) continue;
      EXPECT_EQ(Text(k.id), k.text);
      const RECT r = Rect(k.id);
      EXPECT_EQ(std::vector<LONG>({r.left, r.top, r.right - r.left, r.bottom - r.top}),
                std::vector<LONG>({k.x, k.y, k.w, k.h}))
          << k.id;
      LOGFONT font{};
      ASSERT_TRUE(::GetObjectA(HFONT(::SendMessageA(Item(k.id), WM_GETFONT, 0, 0)), sizeof font, &font)) << k.id;
      // A positive height is the height of the character cell, not of the characters alone. The
      // face must still be the page's own, so only the size was changed.
      EXPECT_EQ(font.lfHeight, 16);
      EXPECT_STREQ(font.lfFaceName, pageFont.lfFaceName);
    }
    BITMAP bm{};
    // This returns the handle the control itself uses, so it must not be deleted here. The bitmap
    // loaded from the library below is a separate one and is deleted.
    auto shown = HBITMAP(::SendMessageA(Item(IDC_CARRIER_PICTURE), STM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_TRUE(shown && ::GetObjectA(shown, sizeof bm, &bm));
    EXPECT_EQ(std::vector<LONG>({bm.bmWidth, bm.bmHeight}), std::vector<LONG>({c.pictureW, c.pictureH}));
    // GetModuleHandleA only finds a module that is already loaded, which it is while the page is
    // open.
    HBITMAP library = ::LoadBitmapA(GetModuleHandleA("a_tmodule"), MAKEINTRESOURCE(c.picture));
    BITMAP lb{};
    ASSERT_TRUE(library && ::GetObjectA(library, sizeof lb, &lb));
    EXPECT_EQ(lb.bmWidth, bm.bmWidth);
    ::DeleteObject(library);
    // The picture stands below the group box.
    EXPECT_GE(Rect(IDC_CARRIER_PICTURE).top, group.bottom);
    EXPECT_TRUE(Visible(IDC_CMB_CHANNEL));
  }
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(PinView, TheOrb238AtPositionFiveHasNoChannelList) {
  for (int board : {238, 1280}) {
    ASSERT_NE(Open(0, board, 11, 5), nullptr);
    EXPECT_FALSE(Visible(IDC_CMB_CHANNEL));
    EXPECT_FALSE(Visible(IDC_CHANNEL_CAPTION));
    EXPECT_EQ(VisibleButtons().size(), 128u);
    // The second line of a label is the button's running number, its id less 8099: 8100 shows 1,
    // and 8196 shows 97 in other tests. This checks that the labels are filled in although the
    // list is hidden.
    EXPECT_EQ(Text(8100), "2A4\n1");
  }
}

TEST_F(PinView, AnUnknownCarrierLeavesTheTemplate) {
  // 16 is not a carrier, so the labels keep the bare numbers 1 to 128 of the dialog template and
  // the list is not filled.
  ASSERT_NE(Open(0, 16, 40, 2), nullptr);
  ASSERT_TRUE(boxes.WaitForBoxes(1));
  EXPECT_EQ(boxes.Boxes()[0].text, "Unknown Boardtype");
  EXPECT_EQ(Text(8100), "1");
  EXPECT_EQ(Text(8227), "128");
  EXPECT_TRUE(List().empty());
  // The dynamic-creation form knows no carrier either.
  ASSERT_NE(OpenCreated(), nullptr);
  ASSERT_TRUE(boxes.WaitForBoxes(2));
  EXPECT_EQ(boxes.Boxes()[1].text, "Unknown Boardtype");
  EXPECT_EQ(UiDriver::Text(Page()), "Pin View");
}

// (carrier, position, standard pin) to the label of the button the pin map gives it, read
// through the T-D10's channel display, which adds a distinct signal to each of its pins.
struct LabelCase {
  int board, slot, pin;
  const char* label;  // "" when the pin is not brought out
  int button = 0;     // where labels repeat: the button
};

class PinViewLabels : public PinView {
 protected:
  // For each row it selects the channel that holds the pin, then looks through all buttons for the
  // pin's signal as the last line of the label.
  void Check(std::initializer_list<LabelCase> cases) {
    static const char* const kSignals[5] = {"A_NC", "A_NO", "A_C", "B_C", "B_NC"};
    for (const LabelCase& c : cases) {
      SCOPED_TRACE(std::to_string(c.board) + "/" + std::to_string(c.slot) + " pin " + std::to_string(c.pin));
      ASSERT_NE(Open(0, c.board, 16, c.slot), nullptr);
      // Each channel has five pins in a row. Pin 21 gives 20 / 5 = channel 4 and 20 % 5 = signal
      // 0, "A_NC". Pin 40 gives channel 7 and "B_NC".
      Choose("Channel " + std::to_string((c.pin - 1) / 5));
      const std::string signal = kSignals[(c.pin - 1) % 5];
      std::vector<std::string> found;
      int button = 0;
      for (int id = IDC_PIN_FIRST; id <= IDC_PIN_LAST; ++id) {
        const std::string text = Text(id);
        // Searched from the end, since a label may already have two lines: "2A1\n97\nA_NC" must be
        // cut to "2A1\n97".
        const size_t cut = text.rfind('\n');
        if (Visible(id) && cut != std::string::npos && text.substr(cut + 1) == signal) {
          found.push_back(text.substr(0, cut));
          button = id;
        }
      }
      // Comparing the whole list also fails when a signal appears on two buttons. An empty label
      // expects no button at all.
      EXPECT_EQ(found, *c.label ? std::vector<std::string>{c.label} : std::vector<std::string>{});
      if (c.button) {
        EXPECT_EQ(button, c.button);
      }
    }
  }
};

TEST_F(PinViewLabels, OnTheOrb238Orb240AndOrb243) {
  // On the ORB-240 the positions 1 to 3 and 4 to 6 use the same three blocks and the labels
  // repeat, so the button id is checked too. Pin 40 is at 8109 in position 1 and ten columns on,
  // at 8119, in position 5.
  Check({
      {238, 2, 1, "2A1\n97"},
      {238, 2, 40, "2A40\n10"},
      {238, 3, 1, "3A1\n107"},
      {238, 3, 21, "3A21\n123"},
      {238, 4, 40, "4A40\n26"},
      {1280, 4, 1, "4A1\n113"},
      {238, 1, 1, ""},
      {240, 1, 1, "1", 8196},
      {240, 1, 40, "40", 8109},
      {240, 5, 40, "40", 8119},
      {240, 6, 1, "1", 8216},
      {240, 4, 4, "4", 8100},
      {240, 7, 1, ""},
      {243, 9, 1, "A15\n1"},
      {243, 1, 40, "A2\n40"},
      {243, 1, 39, "A32\n39"},
  });
}

TEST_F(PinViewLabels, OnTheOrb1536) {
  Check({
      {1536, 1, 1, "A20\n1"},
      {1536, 2, 20, "A7\n20"},
      {1536, 3, 20, "A43\n20"},
      {1536, 1, 21, "A1\n21"},
      {1536, 2, 22, "A22\n22"},
      {1536, 3, 40, "A60\n40"},
      {1536, 6, 20, "60\n20"},
      {1536, 5, 20, "A40\n20"},
      {1536, 4, 39, "A19\n39"},
      {1536, 4, 1, "A1\n1"},
      {1536, 7, 1, ""},
  });
  // Connector 1's pins 21 and 42 belong to no position on the ORB-1536.
  ASSERT_NE(Open(0, 1536, 16, 1), nullptr);
  // The full text is compared, so the label must be the bare number with no standard pin on a
  // second line.
  EXPECT_EQ(Text(8164), "21");
  EXPECT_EQ(Text(8185), "42");
}

// (type, sub type, choice, entry) to the list, the marks and the lines added, on an
// ORB-240 in position 1, where every label is its standard pin.
struct DisplayCase {
  const char* why;
  // choice 1 clicks the second radio button before the list is read, and 0 leaves the page as it
  // opened.
  int type, subType, choice;
  std::vector<int> connections;
  std::vector<std::string> list;  // empty: not checked
  const char* entry;
  int marked;
  // Pairs of a standard pin and the text Pin() must give for it. An empty text says the pin must
  // stay unmarked, which guards against a display that marks too much.
  std::vector<std::pair<int, std::string>> pins;
};

class PinViewDisplays : public PinView {
 protected:
  // Each row opens a new sheet, chooses one entry and checks the marks, then goes back to the
  // first entry to see that nothing remains.
  void Check(std::initializer_list<DisplayCase> cases) {
    for (const DisplayCase& c : cases) {
      SCOPED_TRACE(c.why);
      ASSERT_NE(OpenSerial(c.subType, 240, c.type, 1, c.connections), nullptr);
      // Done before the list is compared, because the radio buttons refill it. Type 58 uses the
      // same control for its D-sub form, which is why its rows set choice to 1 as well.
      if (c.choice == 1) {
        ui.Click(Item(IDC_RADIO_DIFFERENTIAL));
        UiDriver::RunUntilIdle();
      }
      if (!c.list.empty()) {
        EXPECT_EQ(List(), c.list);
      }
      EXPECT_EQ(UiDriver::CurrentItem(Item(IDC_CMB_CHANNEL)), 0);
      Choose(c.entry);
      // The total together with the listed pins keeps the rows short: a mark on a pin not listed
      // still changes the count.
      EXPECT_EQ(MarkedPins(), c.marked);
      for (const auto& [pin, shown] : c.pins) EXPECT_EQ(Pin(pin), shown) << pin;
      // The first entry cuts every label back.
      Choose(List()[0]);
      EXPECT_EQ(MarkedPins(), 0);
      // An empty result means both no mark and no added line, so this also finds text left behind
      // on a pin that is no longer red.
      for (int p = 1; p <= 40; ++p) EXPECT_EQ(Pin(p), "") << p;
    }
    EXPECT_TRUE(boxes.Boxes().empty());
  }
};

TEST_F(PinViewDisplays, AnalogModules) {
  // A '/' has two sources: a line break inside one name, as in "BIP/OUT", or one line per channel
  // on a shared pin, as in "GND/GND/GND/GND". On the T-M01 pin 20 carries DIO 9, so pin 39 is DIO
  // 18 there but 17 on the T-M02, where pin 20 is ground.
  Check({
      {"type 50: the shared pins gain a line per channel", 50, 0, 0, {},
       {"No channels", "All channels", "Channel 0", "Channel 1", "Channel 2", "Channel 3"}, "All channels", 34,
       {{7, "*GND/GND/GND/GND"}, {8, "*TRIG/TRIG/TRIG/TRIG"}, {2, "*IOUT"}, {4, "*BIP/OUT"}, {17, ""}, {40, "*GND"}}},
      {"type 50 voltage output, one channel", 50, 1, 0, {}, {}, "Channel 1", 9,
       {{7, "*GND"}, {8, "*TRIG"}, {12, ""}, {14, "*BIP/OUT"}, {19, "*REF/EXT"}}},
      {"type 21 sub type 3", 21, 3, 0, {}, {}, "Channel 0", 4, {{3, "*IN+"}, {4, "*IN-"}, {6, "*GND"}, {10, "*GND"}}},
      {"type 21 sub type 9 has no parts", 21, 9, 0, {}, {}, "All channels", 0, {}},
      {"type 36 single-ended channel 12", 36, 0, 0, {}, {}, "Channel 12", 2, {{11, "*input"}, {12, "*GND"}}},
      {"type 36 sub type 5: all covers pins 1 to 32", 36, 5, 0, {}, {}, "All channels", 32, {{32, "*GND"}, {33, ""}}},
      {"T-M02 outputs", 44, 0, 0, {},
       {"No channels", "All IN-channels", "AIN_0", "AIN_1", "AIN_2", "AIN_3", "ALL_OUT_channels", "AOUT_0", "AOUT_1",
        "AOUT_2", "AOUT_3", "DIO's"},
       "ALL_OUT_channels", 10, {{20, "*GND"}, {40, "*GND"}, {7, "*-"}, {8, "*GND"}, {27, "*-"}, {1, ""}}},
      {"T-M02 DIO", 45, 0, 0, {}, {}, "DIO's", 20, {{11, "*DIO-/0"}, {39, "*DIO-/17"}, {20, "*GND"}}},
      {"T-M01 DIO", 112, 0, 0, {}, {}, "DIO's", 20, {{20, "*DIO-/9"}, {39, "*DIO-/18"}, {40, "*GND"}}},
      {"T-M01 output", 112, 0, 0, {}, {}, "AOUT_2", 2, {{27, "*Aout/2"}, {28, "*GND"}, {20, ""}}},
      {"T-A07 sub type 5", 20, 5, 0, {}, {}, "Channel 2", 3, {{25, "*IN -"}, {26, "*IN +"}, {29, "*GND"}}},
      {"T-A05", 32, 0, 0, {}, {}, "Channel 3", 9, {{31, "*GND"}, {34, "*+"}, {36, "*-"}, {38, ""}}},
  });
}

TEST_F(PinViewDisplays, DigitalModules) {
  // The T-D02's numbers are the pin less one and are not closed up over the ground on pin 20, so
  // pin 39 is 38. The opto modules use two pins per channel: channel 9 has pins 19 and 20.
  Check({
      {"T-D02: DIO numbers and ground", 40, 1, 0, {}, {"No channels", "DIO's"}, "DIO's", 40,
       {{1, "*0"}, {19, "*18"}, {20, "*GND"}, {39, "*38"}, {40, "*GND"}}},
      {"T-D03 leaves six pins out", 40, 2, 0, {}, {}, "DIO's", 34, {{16, "*15"}, {17, ""}, {39, ""}, {40, "*GND"}}},
      {"T-C01 output 5", 54, 0, 0, {}, {}, "DOUT-5", 2, {{35, "*coll-/ector"}, {36, "*emit-/ter"}}},
      {"T-C01 input 7", 54, 0, 0, {}, {}, "DIN-7", 2, {{23, "*ano-/de"}, {24, "*cath-/ode"}}},
      {"opto inputs", 24, 0, 0, {}, {}, "Channel 9", 2, {{19, "*AN/IN"}, {20, "*KAT/IN"}}},
      {"opto outputs", 29, 0, 0, {}, {}, "Channel 0", 2, {{1, "*AN/OUT"}, {2, "*KAT/OUT"}}},
      {"T-D01", 43, 0, 0, {}, {"No channels", "CPLD's"}, "CPLD's", 40, {{1, "*D0"}, {20, "*GND"}}},
      {"T-D10", 16, 0, 0, {}, {}, "Channel 7", 5, {{36, "*A_NC"}, {40, "*B_NC"}}},
  });
}

TEST_F(PinViewDisplays, SerialAndFieldbusModules) {
  // The connection codes decide both the entry's text and its pins. A channel with no usable
  // connection still has an entry, but choosing it marks nothing. Type 88 has five pins per
  // channel, so channel 7 is pins 36 to 40.
  Check({
      {"type 82 channel 2 as RS422 shows nothing", 82, 0, 0, {1, 1, 2, 1},
       {"No channels", "All channels", "Channel 0 - Connection: RS232", "Channel 1 - Connection: RS232",
        "Channel 2 - Connection: RS422", "Channel 3 - Connection: RS232"},
       "Channel 2 - Connection: RS422", 0, {{21, ""}}},
      {"type 82 RS485", 82, 0, 0, {4, 0, 0, 0}, {}, "Channel 0 - Connection: RS485", 4,
       {{10, "*GND"}, {12, "*DA/TA+"}, {13, "*DA/TA-"}, {15, "*GND"}, {11, ""}}},
      {"type 82 RS232 channel 2", 82, 0, 0, {0, 0, 1, 0}, {}, "Channel 2 - Connection: RS232", 10,
       {{10, "*GND"}, {21, "*DCD"}, {28, "*Ri"}, {29, "*GND"}, {30, ""}}},
      {"type 82 without connection", 82, 0, 0, {7, 0, 0, 0}, {}, "Channel 0 - Connection: none", 0, {}},
      {"type 58 D-sub", 58, 0, 1, {}, {"No CAN bus", "All CAN busses", "CAN-Bus 1", "CAN-Bus 2"}, "CAN-Bus 2", 8,
       {{2, "*CAN/-L"}, {4, "*7-24V/in"}, {8, "*12V out"}, {9, "*1.5V out"}, {12, ""}}},
      {"type 58 D-sub, all", 58, 0, 1, {}, {}, "All CAN busses", 8, {{5, "*shield"}, {7, "*CAN/-H"}}},
      {"type 58 module connector, bus 2", 58, 0, 0, {}, {}, "CAN-Bus 2", 16,
       {{11, "*GND"}, {12, "*CAN/-L"}, {18, "*shield"}, {36, "*7-24V/in"}, {2, ""}}},
      {"type 68 sub type 0: no entries", 68, 0, 0, {}, {"No channels", "All channels", "Channel 0", "Channel 1"},
       "All channels", 11, {{1, "*CLK+"}, {3, "*DA/TA+"}, {5, "*GND"}, {10, "*GND"}, {20, "*GND"}, {11, ""}}},
      {"type 68 sub type 4: entries", 68, 4, 0, {},
       {"No channels", "All channels", "Channel 0", "Channel 1", "Entry 0", "Entry 1", "Entry 2", "Entry 3"}, "Entry 2",
       6, {{16, "*in+"}, {17, "*in-"}, {5, "*GND"}, {15, "*GND"}}},
      {"type 88 all RS232: channel 7", 88, 0, 0, {1, 1, 1, 1, 1, 1, 1, 1}, {}, "Channel 7 - Connection: RS232", 5,
       {{36, "*RCV"}, {37, "*RTS"}, {38, "*TMT"}, {39, "*CTS"}, {40, "*GND"}}},
      {"type 88 RS485", 88, 0, 0, {0, 4}, {}, "Channel 1 - Connection: RS485", 2, {{7, "*Rcv+/Tmt+"}, {8, "*Rcv-/Tmt-"}}},
      {"PROFIBUS B", 91, 0, 0, {}, {"No channels", "All channels", "Channel A", "Channel B"}, "Channel B", 6,
       {{17, "*DP/RTS"}, {19, "*DP/GND"}, {7, ""}}},
  });
}

TEST_F(PinView, TheRadioButtonsRefillTheAnalogInputList) {
  ASSERT_NE(Open(0, 240, 36, 1), nullptr);
  ASSERT_TRUE(Visible(IDC_CONNECTION_GROUP) && Visible(IDC_RADIO_SE) && Visible(IDC_RADIO_DIFFERENTIAL));
  // Two general entries and 20 single-ended channels. Differential pairs them, which leaves 10
  // channels and 12 entries.
  EXPECT_EQ(List().size(), 22u);
  ui.Click(Item(IDC_RADIO_DIFFERENTIAL));
  UiDriver::RunUntilIdle();
  std::vector<std::string> differential = {"No channel", "All channels"};
  for (int c = 0; c < 10; ++c) differential.push_back("Channel " + std::to_string(c));
  EXPECT_EQ(List(), differential);
  EXPECT_EQ(UiDriver::CurrentItem(Item(IDC_CMB_CHANNEL)), 0);
  // Differential channel 2 takes the inputs of single-ended channels 2 and 12, pins 9 and 11. The
  // same pin 11 is plain "input" for channel 12 in the display table.
  Choose("Channel 2");
  EXPECT_EQ(MarkedPins(), 4);
  EXPECT_EQ(Pin(9), "*input+");
  EXPECT_EQ(Pin(11), "*input-");
  EXPECT_EQ(Pin(12), "*GND");
  // Back to single-ended: the display is cleared with the refill.
  ui.Click(Item(IDC_RADIO_SE));
  UiDriver::RunUntilIdle();
  EXPECT_EQ(List().size(), 22u);
  EXPECT_EQ(MarkedPins(), 0);
  // The 16-channel sub types.
  ASSERT_NE(Open(7, 240, 36, 1), nullptr);
  std::vector<std::string> sixteen = {"No channel", "All channels"};
  // The names skip 8 and 9: the second eight channels are called 10 to 17, so that channel n and
  // channel n + 10 form a pair as on the 20-channel sub types.
  for (int c : {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17}) sixteen.push_back("Channel " + std::to_string(c));
  EXPECT_EQ(List(), sixteen);
  ui.Click(Item(IDC_RADIO_DIFFERENTIAL));
  UiDriver::RunUntilIdle();
  // Two general entries and eight pairs.
  EXPECT_EQ(List().size(), 10u);
}

TEST_F(PinView, TheSerialListIsSeventyPixelsWider) {
  // A type without connections in its entries gives the plain width to compare with.
  ASSERT_NE(Open(0, 240, 16, 1), nullptr);
  const RECT plain = Rect(IDC_CMB_CHANNEL);
  ASSERT_NE(OpenSerial(0, 240, 88, 1, {1, 2, 4}), nullptr);
  const RECT wide = Rect(IDC_CMB_CHANNEL);
  EXPECT_EQ(std::vector<LONG>({wide.left, wide.top, wide.right - wide.left, wide.bottom - wide.top}),
            std::vector<LONG>({plain.left, plain.top, plain.right - plain.left + 70, plain.bottom - plain.top}));
  const std::vector<std::string> list = List();
  ASSERT_EQ(list.size(), 10u);
  // Index 2 is channel 0, after the two general entries. Only three codes were given, so channel 7
  // gets the 0 that OpenSerial filled in and reads "none".
  EXPECT_EQ(list[2], "Channel 0 - Connection: RS232");
  EXPECT_EQ(list[3], "Channel 1 - Connection: RS422");
  EXPECT_EQ(list[4], "Channel 2 - Connection: RS485");
  EXPECT_EQ(list[9], "Channel 7 - Connection: none");
}

TEST_F(PinView, ModulesWithoutTablesOrList) {
  // The Ethernet and interface modules have no list.
  for (int type : {42, 81, 100}) {
    ASSERT_NE(Open(0, 240, type, 1), nullptr);
    EXPECT_FALSE(Visible(IDC_CMB_CHANNEL)) << type;
    EXPECT_FALSE(Visible(IDC_CHANNEL_CAPTION)) << type;
  }
  // A type without tables: an empty list, and an entry put there finds no display.
  ASSERT_NE(Open(0, 240, 74, 1), nullptr);
  EXPECT_TRUE(List().empty());
  HWND combo = Item(IDC_CMB_CHANNEL);
  // The returned index is used for the item data, so the value lands on this entry wherever the
  // combo box put it.
  const auto index = ::SendMessageA(combo, CB_ADDSTRING, 0, LPARAM("Channel 0"));
  ::SendMessageA(combo, CB_SETITEMDATA, WPARAM(index), 2);
  Choose("Channel 0");
  ASSERT_TRUE(boxes.WaitForBoxes(1));
  EXPECT_EQ(boxes.Boxes()[0].text, "Wrong module type");
  EXPECT_EQ(boxes.Boxes()[0].caption, "KRT32");
  Click(Orb240Button(5));
  // With a pin map the message names the pin even though the type has no tables. Without a map, in
  // position 7 below, there is no number to name.
  EXPECT_EQ(Info(), "Pin 5 has no function");
  // A position without a map marks nothing.
  ASSERT_NE(Open(1, 240, 40, 7), nullptr);
  Choose("DIO's");
  // Runs over all buttons, since without a map a display must not add a line to another position's
  // pins either.
  for (int id = IDC_PIN_FIRST; id <= IDC_PIN_LAST; ++id) EXPECT_EQ(Text(id).find('\n'), std::string::npos) << id;
  Click(Orb240Button(1));
  EXPECT_EQ(Info(), "Pin has no function");
}

// The info box's text, size and place for pin clicks.
struct ClickCase {
  const char* why;
  int board, slot, type, subType, choice;
  int button;
  const char* info;
  // Expected size of the box. In these rows the width follows the function's name: 80 for up to 3
  // characters, 90 for 4 or 5, 110 for 6 to 8, and 120 for 9. "DIO-0" gives 90 and "collector"
  // 120.
  int width, height;
};

class PinViewClicks : public PinView {
 protected:
  void Check(std::initializer_list<ClickCase> cases) {
    for (const ClickCase& c : cases) {
      SCOPED_TRACE(c.why);
      // The same connections serve all rows: channel 1 is RS485, channels 0, 2 and 3 are RS232 and
      // the rest have none. So type 88's pin 7 reads as RS485 and type 82's pin 23 as RS232.
      ASSERT_NE(OpenSerial(c.subType, c.board, c.type, c.slot, {1, 4, 1, 1, 0, 0, 0, 0}), nullptr);
      if (c.choice == 1) {
        ui.Click(Item(IDC_RADIO_DIFFERENTIAL));
        UiDriver::RunUntilIdle();
      }
      Click(c.button);
      EXPECT_EQ(Info(), c.info);
      // Both the clicked button and the box turn red when a function was found. The plain messages
      // tested further down leave the box unmarked.
      EXPECT_TRUE(Marked(c.button));
      EXPECT_TRUE(Marked(IDC_PIN_INFO));
      // Below the pin, half a pin to its left; kept inside the group; above the pin near the
      // picture.
      const RECT pin = Rect(c.button), box = Rect(IDC_PIN_INFO), group = Rect(IDC_PINS_GROUP);
      // A pin from 600 to 621 gives x = 600 - 10 = 590. With the group's right edge at 680, a box
      // of 90 just fits and stays there, while one of 110 would reach 700 and is put at 680 - 110
      // - 10 = 560.
      int x = pin.left - (pin.right - pin.left) / 2;
      if (x + c.width > group.right) x = group.right - c.width - 10;
      int y = pin.bottom + 2;
      // Tested against the picture's top and not the group's bottom, so a box may hang over the
      // group's lower edge as long as it leaves the picture free.
      if (y + c.height > Rect(IDC_CARRIER_PICTURE).top) y = pin.top - c.height - 2;
      EXPECT_EQ(std::vector<LONG>({box.left, box.top, box.right - box.left, box.bottom - box.top}),
                std::vector<LONG>({x, y, c.width, c.height}));
    }
  }
};

TEST_F(PinViewClicks, AnalogAndDigitalModules) {
  // A click names the function in full, "collector", where the display breaks it as "coll-" and
  // "ector". A row without a "Channel" line is a signal that belongs to no channel.
  Check({
      {"T-D02 on the ORB-238", 238, 2, 40, 1, 0, 8196, "Pinnr: 2A1\n97\nFunction: DIO-0", 90, 45},
      {"single-ended", 240, 1, 36, 0, 0, Orb240Button(3), "Pinnr: 3\nChannel: 10\nFunction: input", 90, 45},
      {"differential", 240, 1, 36, 0, 1, Orb240Button(7), "Pinnr: 7\nChannel: 1\nFunction: input-", 110, 45},
      {"T-C01", 240, 1, 54, 0, 0, Orb240Button(33), "Pinnr: 33\nChannel: 4\nFunction: collector", 120, 45},
      {"T-C01 input", 240, 1, 54, 0, 0, Orb240Button(24), "Pinnr: 24\nChannel: 7\nFunction: cathode", 110, 45},
      {"T-M02", 240, 1, 44, 0, 0, Orb240Button(25), "Pinnr: 25\nChannel: 3\nFunction: -", 80, 45},
      {"T-M01 pin 20", 240, 1, 112, 0, 0, Orb240Button(20), "Pinnr: 20\nFunction: DIO", 80, 45},
      {"T-D10", 240, 1, 16, 0, 0, Orb240Button(12), "Pinnr: 12\nChannel: 2\nFunction: A_NO", 90, 45},
      {"analog output", 240, 1, 50, 0, 0, Orb240Button(32), "Pinnr: 32\nChannel: 3\nFunction: IOUT", 90, 45},
      {"T-A07", 240, 1, 20, 0, 0, Orb240Button(24), "Pinnr: 24\nChannel: 2\nFunction: Ref+", 90, 45},
      {"T-A06", 240, 1, 21, 0, 0, Orb240Button(12), "Pinnr: 12\nChannel: 1\nFunction: FS", 80, 45},
      {"opto", 240, 1, 26, 0, 0, Orb240Button(8), "Pinnr: 8\nChannel: 3\nFunction: cathode", 110, 45},
  });
}

TEST_F(PinViewClicks, SerialFieldbusNetworkAndInterfaceModules) {
  // A label with two lines plus a channel makes four lines and needs the height 60. Two and three
  // lines both use 45.
  Check({
      {"PROFIBUS A", 240, 1, 91, 0, 0, Orb240Button(6), "Pinnr: 6\nChannel: A\nFunction: DPA", 80, 45},
      {"PROFIBUS B", 240, 1, 91, 0, 0, Orb240Button(17), "Pinnr: 17\nChannel: B\nFunction: DPRTS", 90, 45},
      {"PROFIBUS B from pin 11", 240, 1, 91, 0, 0, Orb240Button(11), "Pinnr: 11\nChannel: B\nFunction: DPPE", 90, 45},
      {"four lines", 238, 2, 91, 0, 0, 8165, "Pinnr: 2A6\n66\nChannel: A\nFunction: DPA", 80, 60},
      {"SSI channel", 243, 1, 69, 0, 0, 8102, "Pinnr: A13\n7\nChannel: 1\nFunction: CLK-", 90, 60},
      {"T-S04 RS232", 240, 1, 82, 0, 0, Orb240Button(23), "Pinnr: 23\nChannel: 2\nFunction: RCV", 80, 45},
      {"T-S04 pin 10", 240, 1, 82, 0, 0, Orb240Button(10), "Pinnr: 10\nFunction: GND", 80, 45},
      {"T-S02 RS485", 240, 1, 88, 0, 0, Orb240Button(7), "Pinnr: 7\nChannel: 1\nFunction: RCV+/TMT+", 120, 45},
      {"T-X04", 240, 1, 42, 0, 0, Orb240Button(32), "Pinnr: 32\nFunction: CHECKOUT", 110, 45},
      {"Ethernet", 240, 1, 81, 0, 0, Orb240Button(29), "Pinnr: 29\nFunction: GND", 80, 45},
      {"CAN D-sub", 240, 1, 58, 0, 1, Orb240Button(4), "Pinnr: 4\nFunction: 7-24V in", 110, 45},
      {"CAN module connector", 240, 1, 58, 0, 0, Orb240Button(37), "Pinnr: 37\nFunction: 5V out", 110, 45},
  });
}

TEST_F(PinView, TheInfoBoxStaysInsideTheGroupAndOpensAboveNearThePicture) {
  // Row 3, column 30: position 3's pin 37, at the right edge and nearest the picture.
  ASSERT_NE(Open(1, 238, 40, 3), nullptr);
  // Id 8226, so the running number in the info text is 127.
  Click(8100 + 96 + 30);
  EXPECT_EQ(Info(), "Pinnr: 3A37\n127\nFunction: DIO-36");
  const RECT pin = Rect(8100 + 96 + 30), box = Rect(IDC_PIN_INFO), group = Rect(IDC_PINS_GROUP);
  EXPECT_LE(box.right, group.right);
  EXPECT_EQ(box.bottom, pin.top - 2);
  // The right limit is stricter than the group's edge: a box that had to be moved keeps 10 pixels
  // free.
  EXPECT_EQ(box.right, group.right - 10);
}

TEST_F(PinView, MessagesInTheInfoBox) {
  // A pin of another position; the box beside the list.
  ASSERT_NE(Open(1, 238, 40, 2), nullptr);
  Click(8100 + 10);  // 3A4
  EXPECT_EQ(Info(), "Pin has no function");
  RECT box = Rect(IDC_PIN_INFO);
  // A message without a function has a fixed place and size and does not follow the pin. That
  // tells it apart from the box with "Pinnr".
  EXPECT_EQ(std::vector<LONG>({box.left, box.top, box.right - box.left, box.bottom - box.top}),
            std::vector<LONG>({120, 23, 120, 25}));
  EXPECT_FALSE(Marked(IDC_PIN_INFO));
  // Beside the radio buttons when they are shown; "Pin %d" for a pin without function.
  ASSERT_NE(Open(5, 240, 36, 1), nullptr);
  Click(Orb240Button(35));
  EXPECT_EQ(Info(), "Pin 35 has no function");
  box = Rect(IDC_PIN_INFO);
  // Only the left edge differs from the place beside the list, since the radio buttons take up the
  // room there.
  EXPECT_EQ(std::vector<LONG>({box.left, box.top}), std::vector<LONG>({240, 23}));
  // A type 82 pin whose channel is RS422 there.
  ASSERT_NE(OpenSerial(0, 240, 82, 1, {1, 1, 2, 1}), nullptr);
  Click(Orb240Button(21));
  EXPECT_EQ(Info(), "Pin 21 has no function");
  // T-A06 sub type 3: the display names the pins, a click does not.
  ASSERT_NE(Open(3, 240, 21, 1), nullptr);
  Click(Orb240Button(3));
  EXPECT_EQ(Info(), "Pin 3 has no function");
  // T-D03's left-out pins.
  ASSERT_NE(Open(2, 240, 40, 1), nullptr);
  Click(Orb240Button(18));
  EXPECT_EQ(Info(), "Pin 18 has no function");
}

TEST_F(PinView, AClickClearsTheDisplayAndTheDropDownHidesTheBox) {
  ASSERT_NE(Open(1, 240, 40, 1), nullptr);
  Choose("DIO's");
  // Must hold before the click, as otherwise the single mark counted afterwards would not show
  // that the display was cleared.
  ASSERT_EQ(MarkedPins(), 40);
  Click(Orb240Button(5));
  EXPECT_EQ(Info(), "Pinnr: 5\nFunction: DIO-4");
  EXPECT_EQ(UiDriver::CurrentItem(Item(IDC_CMB_CHANNEL)), 0);
  EXPECT_EQ(MarkedPins(), 1);
  // Red with no added line: the display's text "4" was cut off again, and the click itself adds
  // none.
  EXPECT_EQ(Pin(5), "*");
  // The next click unmarks the last pin.
  Click(Orb240Button(6));
  EXPECT_EQ(MarkedPins(), 1);
  EXPECT_EQ(Pin(6), "*");
  ui.Click(Item(IDC_CMB_CHANNEL));
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Info(), "-");
  // Closes the dropped list again before the fixture destroys the sheet.
  ui.Press(VK_ESCAPE);
  UiDriver::RunUntilIdle();
}

TEST_F(PinView, TheCpuModuleOnConnectorFive) {
  struct Case {
    int type;
    int button;
    const char* info;  // "-": nothing shown
  };
  // Types 11 and 12 give the same pin different functions: 8131 is pin 5A9, ground on one and CTS
  // on the other. The message's "Pin 4" is the pin number in the button's label, so 8100 and 8110
  // both report 4. Other types react to no click here.
  const Case cases[] = {
      {11, 8115, "Pinnr: 5A4\n16\nFunction: RTS"},     {11, 8131, "Pinnr: 5A9\n32\nFunction: GND"},
      {11, 8100 + 64 + 31, "Pinnr: 5A6\n96\nFunction: CTS"},
      {12, 8131, "Pinnr: 5A9\n32\nFunction: CTS"},     {12, 8100 + 96 + 15, "Pinnr: 5A1\n112\nFunction: TD+"},
      {11, 8100, "Pin 4 has no function"},             {12, 8110, "Pin 4 has no function"},
      {16, 8115, "-"},                                 {40, 8100, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.button));
    ASSERT_NE(Open(0, 238, c.type, 5), nullptr);
    Click(c.button);
    EXPECT_EQ(Info(), c.info);
    // Looking for "Pinnr" from position 0 only tests whether the text starts with it. A pin must
    // be red exactly when a function was shown.
    EXPECT_EQ(Marked(c.button), std::string(c.info).rfind("Pinnr", 0) == 0);
  }
  // The next click redraws the last pin plain.
  ASSERT_NE(Open(0, 1280, 12, 5), nullptr);
  Click(8115);
  EXPECT_TRUE(Marked(8115));
  Click(8131);
  EXPECT_FALSE(Marked(8115));
  EXPECT_TRUE(Marked(8131));
}

// Marked pins and the info box are painted red through OnCtlColor, the others in the
// dialog's colour; the ORB-1536's lower positions get three separators.
TEST_F(PinView, Drawing) {
  // Puts the earlier display driver back in its destructor, so it also happens when an ASSERT
  // leaves the test early.
  struct Restore {
    std::shared_ptr<user::DisplayDriver> previous;
    ~Restore() { user::SetDisplayDriver(previous); }
  } restore{user::SetDisplayDriver(std::make_shared<user::TestDriver>())};
  ASSERT_NE(Open(1, 240, 40, 1), nullptr);
  Choose("DIO's");
  Click(Orb240Button(3));
  HWND top = ::GetAncestor(Page(), GA_ROOT);
  auto surface = user::WindowSurface(top);
  ASSERT_TRUE(surface);
  auto pixel = [&](int id) {
    RECT r{}, outer{};
    ::GetWindowRect(Item(id), &r);
    ::GetWindowRect(top, &outer);
    // Inside the border, clear of the centred text.
    return surface->PixelColor(r.left - outer.left + 3, r.top - outer.top + 3);
  };
  const std::vector<COLORREF> expected = {RGB(255, 0, 0), RGB(255, 0, 0), ::GetSysColor(COLOR_3DFACE)};
  std::vector<COLORREF> painted;
  // Repainting may take several rounds of messages. The result of the wait is ignored, because the
  // comparison after it fails with the last colours read and so tells more.
  krt::testing::WaitUntil([&] {
    UiDriver::RunUntilIdle();
    painted = {pixel(Orb240Button(3)), pixel(IDC_PIN_INFO), pixel(Orb240Button(4))};
    return painted == expected;
  });
  EXPECT_EQ(painted, expected) << "marked pin, info box, plain pin";

  auto polylines = [&](HWND page) {
    ::InvalidateRect(page, nullptr, TRUE);
    // Fetched anew each time, because the second and third calls come after another sheet was
    // opened. The variable is shared with the pixel lambda.
    surface = user::WindowSurface(::GetAncestor(page, GA_ROOT));
    // Cleared after the invalidation and just before UpdateWindow forces the paint, so the list
    // holds the records of this one paint.
    surface->ClearDisplayList();
    ::UpdateWindow(page);
    std::vector<std::vector<LONG>> lines;
    for (const gdi::DrawRecord& r : surface->DisplayList())
      if (r.op == "Polyline") lines.push_back(r.args);
    return lines;
  };
  EXPECT_TRUE(polylines(Page()).empty());
  ASSERT_NE(Open(0, 1536, 40, 2), nullptr);
  const RECT group = Rect(IDC_PINS_GROUP);
  // The same width and margin rule as in the layout test. The first two separators start one pixel
  // right of the edges after columns 10 and 20, where the positions' blocks meet.
  Grid m = GridOf(group, 2, 30, 1.0 / 9);
  if (30 * m.w + 2 > m.W) m.w -= 1;
  const int margin = (m.W - 30 * m.w) / 2;
  const int xa = m.L + margin + 10 * m.w + 1, xb = m.L + margin + 20 * m.w + 1;
  const auto lines = polylines(Page());
  ASSERT_EQ(lines.size(), 3u);
  // The arguments are a flat row of x, y pairs. Four values from the front are the first two
  // points, here a vertical stroke of 160 pixels, and the last two values are the end point.
  EXPECT_EQ(std::vector<LONG>(lines[0].begin(), lines[0].begin() + 4), std::vector<LONG>({xa, m.T + 7, xa, m.T + 167}));
  EXPECT_EQ(std::vector<LONG>(lines[1].end() - 2, lines[1].end()), std::vector<LONG>({xb - 130, m.T + 382}));
  // The third line is checked in full: five points, stepping 15 to the right at T + 248 and ending
  // to the left at L + 15.
  EXPECT_EQ(lines[2], std::vector<LONG>({m.L + 115, m.T + 147, m.L + 115, m.T + 248, m.L + 130, m.T + 248, m.L + 130,
                                         m.T + 323, m.L + 15, m.T + 323}));
  ASSERT_NE(Open(0, 1536, 40, 4), nullptr);
  EXPECT_TRUE(polylines(Page()).empty());
  // Closed here because the driver is put back when the body ends, which is before TearDown would
  // close the sheet.
  Close();
}

// The default bench: the T-D02/i in position 2 and the T-A06/R in position 1 of board 0.
TEST_F(PinView, OnTheDefaultBench) {
  // Must come before OpenModule, which passes only a board and a position and leaves the types to
  // the bench.
  UseBench(krt::testing::ReadHostFile(krt::testing::BuildDir() + "/bench/default.json"));
  ASSERT_NE(OpenModule(0, 2), nullptr);
  EXPECT_EQ(List(), (std::vector<std::string>{"No channels", "DIO's"}));
  Choose("DIO's");
  // Connector 2's pins are marked and numbered; the others stay.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 32; ++c) {
      const int id = 8100 + 32 * r + c;
      const std::string text = Text(id);
      // Columns 0 to 9 in all four rows, the 40 pins of position 2. Their labels gain a third
      // line, hence two line breaks. The others keep their two lines.
      const bool connector2 = c <= 9;
      EXPECT_EQ(Marked(id), connector2) << id;
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), connector2 ? 2 : 1) << id;
    }
  EXPECT_EQ(Text(8196), "2A1\n97\n0");
  EXPECT_EQ(Text(8100 + 9), "2A40\n10\nGND");
  Click(8196);
  EXPECT_EQ(Info(), "Pinnr: 2A1\n97\nFunction: DIO-0");

  ASSERT_NE(OpenModule(0, 1), nullptr);
  EXPECT_EQ(List().size(), 6u);
  // Samples from the left edge, the middle and the right edge. Position 1 is not brought out on
  // this carrier, so the module has its list of channels but no button belongs to it.
  for (int id : {8100, 8196, 8110, 8120, 8131, 8227}) {
    Click(id);
    EXPECT_EQ(Info(), "Pin has no function") << id;
  }
}

}  // namespace
