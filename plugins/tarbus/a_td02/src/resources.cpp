// The T-D02 plug-in's resources: its icon, the "DIO/LED" and "Timer" pages and the timer
// settings dialog.
#include <windows.h>

#include <array>

#include "a_td02_icon.h"
#include "td02.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;

// Describes the plug-in's two pages, its settings dialog and its icon as constant tables, gathered
// in kResources and handed to KRT_RESOURCES. The DIO/LED items are computed at compile time from
// td02::kGroupLines, so the layout follows the same table that the page code uses to find its
// lines. The other two dialogs are written out by hand. Controls that the page code addresses by
// index have IDs counted up from a FIRST constant, and that numbering must stay in step with the
// code.
constexpr DWORD kPageStyle = 0x40000000u | 0x08000000u | 0x00C00000u | 0x40u;  // child, disabled, caption, DS_SETFONT
constexpr DWORD kDropList = 0x0003u | 0x00200000u | kTabStop;                 // CBS_DROPDOWNLIST | WS_VSCROLL
// Gives horizontal scrolling and a tab stop only; this style does not limit typing to digits.
constexpr DWORD kNumber = 0x0080u | kTabStop;                                  // ES_AUTOHSCROLL
constexpr DWORD kReadOnly = 0x0001u | 0x0800u;                                 // ES_CENTER | ES_READONLY
constexpr DWORD kMultiReadOnly = 0x0004u | 0x0800u | 0x0040u;                  // multi-line, read-only, auto-vscroll
// Makes a check box look like a button that stays pressed, so a line's level is simply its check
// state.
constexpr DWORD kPushLike = 0x1000u;                                           // BS_PUSHLIKE
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};

// One row per line group (line 19, which belongs to none, after group 6): "DIN" and "DOUT",
// then each line's label and button; a frame around each single line.
constexpr int kRows = td02::kGroups + 1;
// Rows are 13 units apart: row 0 is at 6, row 7 at 6 + 91 = 97.
constexpr short RowY(int row) { return short(6 + 13 * row); }
// Two radios per group, label and button for 39 lines, six single-line frames, three controls
// below the rows and ten in the supply block. It must match what DioItems() adds: one item too
// many fails to compile, one too few leaves an empty entry.
constexpr int kDioCount = 2 * td02::kGroups + 2 * 39 + 6 + 3 + 10;

constexpr std::array<user::DialogItem, kDioCount> DioItems() {
  std::array<user::DialogItem, kDioCount> items{};
  size_t n = 0;
  auto line = [&](int l, int k, short y) {
    // The fourth line (k = 3) starts at 258 and its button ends at 258 + 46 + 12 = 316, just
    // inside the 320 units of the page; a fifth would fall outside.
    const short x = short(72 + 62 * k);
    items[n++] = LText("", IDC_LABEL_FIRST + l, {x, short(y + 2), 44, 8});
    // The first button opens a new control group, which ends the DIN/DOUT radio pair before it.
    items[n++] = CheckBox("", IDC_LINE_FIRST + l, {short(x + 46), y, 12, 11}, kPushLike | (k == 0 ? kGroup : 0));
  };
  int single = 0;
  for (int row = 0; row < kRows; ++row) {
    const short y = RowY(row);
    if (row == 7) {  // line 19
      line(19, 0, y);
      continue;
    }
    const int g = row < 7 ? row : row - 1;
    const td02::Group lines = td02::kGroupLines[g];
    // Frames are numbered in the order the single lines appear; the page hides them by that index.
    if (lines.first == lines.last) items[n++] = GroupBox("", IDC_SINGLE_BOX_FIRST + single++, {2, short(y - 2), 130, 14});
    items[n++] = RadioButton("DIN", IDC_DIN_FIRST + g, {6, short(y + 1), 28, 10}, kGroup | kTabStop);
    items[n++] = RadioButton("DOUT", IDC_DOUT_FIRST + g, {36, short(y + 1), 32, 10});
    for (int l = lines.first; l <= lines.last; ++l) line(l, l - lines.first, y);
  }
  const short y = RowY(kRows) + 4;
  items[n++] = PushButton("Read DINs", IDC_READ_DINS, {6, y, 60, 14});
  items[n++] = CheckBox("Auto Read DINs", IDC_AUTO_READ_DINS, {72, short(y + 2), 70, 10});
  items[n++] = CheckBox("LED", IDC_LED, {150, short(y + 2), 40, 10});
  const short p = short(y + 20);
  // The page hides this block by running through the IDs from IDC_POWER_GROUP to
  // IDC_POWER_LAST_LABEL, so a control added here needs an ID in that range.
  items[n++] = GroupBox("Power consumption", IDC_POWER_GROUP, {2, p, 316, 28});
  items[n++] = LText("at +3.3 V:", 19133, {8, short(p + 13), 34, 8});
  items[n++] = EditText(IDC_POWER_3V3, {44, short(p + 11), 45, 12}, kReadOnly);
  items[n++] = LText("mA", 19134, {92, short(p + 13), 12, 8});
  items[n++] = LText("at +12V:", 19135, {110, short(p + 13), 30, 8});
  items[n++] = EditText(IDC_POWER_12V, {142, short(p + 11), 45, 12}, kReadOnly);
  items[n++] = LText("mA", 19136, {190, short(p + 13), 12, 8});
  items[n++] = LText("at -12V:", 19137, {208, short(p + 13), 30, 8});
  items[n++] = EditText(IDC_POWER_M12V, {240, short(p + 11), 45, 12}, kReadOnly);
  items[n++] = LText("mA", IDC_POWER_LAST_LABEL, {288, short(p + 13), 12, 8});
  return items;
}
constexpr std::array<user::DialogItem, kDioCount> kDioItems = DioItems();
// The supply frame ends at RowY(kRows) + 4 + 20 + 28, so a height of + 56 leaves 4 units below it.
const user::DialogTemplate kDioPage = {
    .style = kPageStyle, .rect = {0, 0, 320, short(RowY(kRows) + 56)}, .caption = "DIO/LED", .font = kFont, .items = kDioItems};

// Labels with ID -1 are fixed text that no code can look up individually, unlike the line labels
// of the DIO/LED page.
const user::DialogItem kTimerItems[] = {
    PushButton("Settings ...", IDC_TIMER_SETTINGS, {8, 8, 60, 14}),
    EditText(IDC_SETTINGS_TEXT, {8, 26, 220, 52}, kMultiReadOnly),
    LText("Initial count (0 ... 65535):", -1, {8, 88, 100, 8}),
    EditText(IDC_INITIAL_COUNT, {110, 86, 60, 12}, kNumber),
    PushButton("Set Timer", IDC_SET_TIMER, {176, 85, 52, 14}),
    LText("Actual count:", -1, {8, 108, 100, 8}),
    EditText(IDC_ACTUAL_COUNT, {110, 106, 60, 12}, kReadOnly),
    PushButton("Read Timer", IDC_READ_TIMER, {176, 105, 52, 14}),
    CheckBox("Auto read", IDC_AUTO_READ, {110, 124, 60, 10}),
    CheckBox("GATE (software)", IDC_SOFTWARE_GATE, {8, 142, 80, 10}),
};
const user::DialogTemplate kTimerPage = {
    .style = kPageStyle, .rect = {0, 0, 240, 160}, .caption = "Timer", .font = kFont, .items = kTimerItems};

// A drop-down list's height includes its opened list, so these combo boxes may overlap on paper
// although their rows are only 18 units apart.
const user::DialogItem kSettingsItems[] = {
    LText("Mode:", -1, {8, 10, 56, 8}),
    ComboBox(IDC_TS_MODE, {66, 8, 150, 100}, kDropList),
    LText("Counting mode:", -1, {8, 28, 56, 8}),
    ComboBox(IDC_TS_COUNTING, {66, 26, 150, 60}, kDropList),
    LText("CLOCK:", -1, {8, 46, 56, 8}),
    ComboBox(IDC_TS_CLOCK, {66, 44, 150, 60}, kDropList),
    LText("GATE:", -1, {8, 64, 56, 8}),
    ComboBox(IDC_TS_GATE, {66, 62, 150, 60}, kDropList),
    LText("OUT:", -1, {8, 82, 56, 8}),
    ComboBox(IDC_TS_OUT, {66, 80, 150, 60}, kDropList),
    DefPushButton("OK", IDOK, {224, 8, 50, 14}),
    PushButton("Cancel", IDCANCEL, {224, 26, 50, 14}),
};
const user::DialogTemplate kSettings = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    .rect = {0, 0, 282, 100},
    .caption = "Timer Settings",
    .font = kFont,
    .items = kSettingsItems,
};

const user::DialogEntry kDialogs[] = {
    {IDD_PROPPAGE_DIO, &kDioPage}, {IDD_PROPPAGE_TIMER, &kTimerPage}, {IDD_TIMER_SETTINGS, &kSettings}};
const user::DataEntry kIcons[] = {{IDI_TD02, {TARBUS_ICON, TARBUS_ICON_SIZE}}};
const user::ResourceTable kResources = {.dialogs = kDialogs, .icons = kIcons};
KRT_RESOURCES(kResources);

}  // namespace
