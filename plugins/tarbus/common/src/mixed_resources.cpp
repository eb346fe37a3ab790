// The templates of the mixed modules' DIO and AIN pages, the input settings dialog and the
// input wizard's channel and range pages, in the variant of the plug-in they are compiled
// into (TARBUS_AOUT_MODULE).
#include <windows.h>

#include <array>

#include "tarbus/aout.h"
#include "tarbus/mixed_ids.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;
using tarbus::AoutModule;

// Describes five dialogs as constant data: tables of items feed the DialogTemplate objects, and
// kDialogs ties each template to its id. kTM02 is settled at compile time from TARBUS_AOUT_MODULE;
// it picks one of two item tables for the DIO page and the settings dialog, and single texts and
// ids on the AIN page, while the wizard pages are the same in both variants. The two DIO tables
// come from constexpr functions whose loops must fill exactly the number of items counted beside
// them.
constexpr bool kTM02 = AoutModule(TARBUS_AOUT_MODULE) == AoutModule::kTM02;
// DS_SETFONT announces that a point size and face name follow in the template. It has to stay in
// step with kFont, or the dialog manager would not expect the font data.
constexpr DWORD kPageStyle = 0x40000000u | 0x08000000u | 0x00C00000u | 0x40u;  // child, disabled, caption, DS_SETFONT
constexpr DWORD kDialogStyle = 0x80000000u | 0x00C00000u | 0x00080000u | 0x80u | 0x40u;  // popup, caption, sysmenu, modal frame
constexpr DWORD kDropList = 0x0003u | 0x00200000u;                                    // CBS_DROPDOWNLIST | WS_VSCROLL
// CBS_SORT places added strings alphabetically, so a list position need not match the order of
// insertion. Code that fills or reads such a list must not take the index for a range number.
constexpr DWORD kSortedDropList = kDropList | 0x0100u;                               // CBS_SORT
constexpr DWORD kReport = 0x0001u | 0x0004u | 0x0008u;                               // LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS
constexpr DWORD kFrame = 0x0007u;                                                    // SS_BLACKFRAME
constexpr DWORD kWizardText = 0x0004u | 0x0800u | 0x0040u;                          // multi-line, read-only, auto-vscroll
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
constexpr user::DialogRect kPageRect = {0, 0, 330, 200};
constexpr user::DialogRect kWizardRect = {0, 0, 280, 160};

// ---- DIO, T-M02: six group boxes, each with its DIN/DOUT pair and its channels in two
// columns of labels and boxes.
struct GroupPlace {
  const char* caption;
  // Both ends are inclusive; a group of one channel has first equal to last.
  int first, last;
  short x, y;
};
// Together the ranges must cover channels 0 to 17 exactly once (4 + 4 + 1 + 4 + 4 + 1 = 18),
// because kTM02DioCount reserves a label and a box for 18 channels.
constexpr GroupPlace kTM02Groups[6] = {
    {"DIO-0 ... 3", 0, 3, 7, 4},      {"DIO-4 ... 7", 4, 7, 167, 4},     {"DIO-8", 8, 8, 7, 62},
    {"DIO-9 ... 12", 9, 12, 167, 62}, {"DIO-13 ... 16", 13, 16, 7, 120}, {"DIO-17", 17, 17, 167, 120},
};
// Three items per group, two per channel and the two controls at the bottom: 18 + 36 + 2 = 56.
constexpr int kTM02DioCount = 6 * 3 + 18 * 2 + 2;

// Evaluated at compile time for kTM02Dio, so writing past the counted size stops the build. A
// count that is too large goes unnoticed and leaves zeroed items at the end.
constexpr std::array<user::DialogItem, kTM02DioCount> TM02DioItems() {
  std::array<user::DialogItem, kTM02DioCount> items{};
  int i = 0;
  for (int g = 0; g < 6; ++g) {
    const GroupPlace& p = kTM02Groups[g];
    items[i++] = GroupBox(p.caption, -1, {p.x, p.y, 155, 54});
    // The radio ids advance per group here, while the T-M01 page advances the same IDC_DIO_DIN0
    // base per channel, so a handler must know the variant to read the offset. kGroup starts a new
    // radio group at each DIN, which keeps one pair apart from the next.
    items[i++] = RadioButton("DIN", IDC_DIO_DIN0 + g, {short(p.x + 6), short(p.y + 12), 35, 10}, kGroup | kTabStop);
    items[i++] = RadioButton("DOUT", IDC_TM02_DIO_DOUT0 + g, {short(p.x + 6), short(p.y + 26), 35, 10});
    for (int n = p.first; n <= p.last; ++n) {
      const int k = n - p.first;
      // Channels run down first, then across, two to a column. Channel 6 in the group at (167, 4)
      // has k = 2, so x = 167 + 45 + 55 = 267 and y = 4 + 12 + 0 = 16.
      const short x = short(p.x + 45 + (k / 2) * 55), y = short(p.y + 12 + (k % 2) * 16);
      // Label and box ids are offset by the channel number n, not by the place k within the group,
      // so they run on across the groups.
      items[i++] = LText("", IDC_TM02_DIO_LABEL0 + n, {x, short(y + 1), 40, 8});
      items[i++] = CheckBox("", IDC_TM02_DIO_BOX0 + n, {short(x + 40), y, 12, 10});
    }
  }
  items[i++] = PushButton("Read DINs", IDC_DIO_READ, {7, 180, 60, 14});
  items[i++] = CheckBox("Auto Read DINs", IDC_DIO_AUTO_READ, {75, 182, 70, 10});
  return items;
}

// ---- DIO, T-M01: one group box with a row per channel (two columns of nine).
constexpr int kTM01DioCount = 1 + 18 * 4 + 2;

// Fills one group box, four controls for each of 18 channels and two closing controls, 1 + 72 + 2
// = 75 items, in the order that also sets the tab order.
constexpr std::array<user::DialogItem, kTM01DioCount> TM01DioItems() {
  std::array<user::DialogItem, kTM01DioCount> items{};
  int i = 0;
  items[i++] = GroupBox("CHANNELS  0 ... 17", -1, {7, 4, 316, 168});
  for (int n = 0; n < 18; ++n) {
    // Nine rows to a column: channel 10 lands in the second column, second row, at x = 15 + 155 =
    // 170 and y = 16 + 17 = 33.
    const short x = short(15 + (n / 9) * 155), y = short(16 + (n % 9) * 17);
    items[i++] = LText("", IDC_TM01_DIO_LABEL0 + n, {x, short(y + 1), 45, 8});
    items[i++] = RadioButton("DIN", IDC_DIO_DIN0 + n, {short(x + 48), y, 30, 10}, kGroup | kTabStop);
    items[i++] = RadioButton("DOUT", IDC_TM01_DIO_DOUT0 + n, {short(x + 80), y, 35, 10});
    // kGroup on the box ends the radio group that DIN opened, so the group holds just this
    // channel's pair.
    items[i++] = CheckBox("", IDC_TM01_DIO_BOX0 + n, {short(x + 120), y, 12, 10}, kGroup);
  }
  items[i++] = PushButton("Read DINs", IDC_DIO_READ, {7, 180, 60, 14});
  items[i++] = CheckBox("Auto Read DINs", IDC_DIO_AUTO_READ, {75, 182, 70, 10});
  return items;
}

constexpr auto kTM02Dio = TM02DioItems();
constexpr auto kTM01Dio = TM01DioItems();
// The two tables are arrays of different sizes and hence different types; converting both to a
// span gives the conditional one common type.
const user::DialogTemplate kDioPage = {
    .style = kPageStyle,
    .rect = kPageRect,
    .caption = "DIO",
    .font = kFont,
    .items = kTM02 ? std::span<const user::DialogItem>(kTM02Dio) : std::span<const user::DialogItem>(kTM01Dio)};

// ---- AIN
const user::DialogItem kAinItems[] = {
    LText(kTM02 ? "Double-click on 'AIN-x'  to change the properties !"
                : "Double-click on 'AIN-x' in the list below to change the channel properties !",
          -1, {7, 4, 300, 8}),
    Control("SysListView32", "", IDC_MIXED_AIN_LIST, {7, 14, 366, 110}, kReport | kBorder | kTabStop),
    LText("", IDC_MIXED_AIN_GRAPH, {7, 130, 250, 122}, kFrame),
    LText("Graphical display:", -1, {265, 130, 80, 8}),
    ComboBox(IDC_MIXED_AIN_GRAPH_CHANNEL, {265, 140, 108, 80}, kDropList),
    PushButton("Single read", IDC_MIXED_AIN_SINGLE_READ, {265, 160, 50, 14}),
    CheckBox("Continuous read", IDC_MIXED_AIN_CONTINUOUS_READ, {318, 162, 62, 10}),
    LText("Repetition rate", -1, {265, 182, 50, 8}),
    EditText(IDC_MIXED_AIN_REPETITION, {317, 180, 30, 12}),
    LText("[ms]", -1, {350, 182, 20, 8}),
    PushButton("Calibration ...", IDC_MIXED_AIN_CALIBRATION, {265, 200, 108, 14}),
    PushButton("Reset all calibration data", kTM02 ? IDC_TM02_AIN_RESET_ALL : IDC_TM01_AIN_RESET_ALL, {265, 218, 108, 14}),
};
// Larger than kPageRect because the list reaches x = 7 + 366 = 373 and the graph frame y = 130 +
// 122 = 252.
const user::DialogTemplate kAinPage = {
    .style = kPageStyle, .rect = {0, 0, 380, 260}, .caption = "AIN", .font = kFont, .items = kAinItems};

// ---- The settings dialog
const user::DialogItem kTM02SettingsItems[] = {
    LText("Range:", -1, {10, 12, 40, 8}),
    ComboBox(IDC_TM02_SETTINGS_RANGE, {55, 10, 90, 80}, kDropList),
    PushButton("Reset calibration data", IDC_TM02_SETTINGS_RESET, {55, 32, 90, 14}),
    DefPushButton("OK", IDOK, {20, 58, 50, 14}),
    PushButton("Abbrechen", IDCANCEL, {90, 58, 50, 14}),
};
const user::DialogItem kTM01SettingsItems[] = {
    LText("Select range:", -1, {10, 12, 45, 8}),
    ComboBox(IDC_TM01_SETTINGS_RANGE, {58, 10, 90, 80}, kSortedDropList),
    PushButton("Reset calibration data", IDC_TM01_SETTINGS_RESET, {58, 32, 90, 14}),
    DefPushButton("OK", IDOK, {20, 58, 50, 14}),
    PushButton("Abbrechen", IDCANCEL, {90, 58, 50, 14}),
};
const user::DialogTemplate kSettings = {
    .style = kDialogStyle,
    .rect = {0, 0, 160, 80},
    .caption = "Settings",
    .font = kFont,
    .items = kTM02 ? std::span<const user::DialogItem>(kTM02SettingsItems) : std::span<const user::DialogItem>(kTM01SettingsItems)};

// ---- The input wizard's channel and range pages
const user::DialogItem kSelchaItems[] = {
    LText("Select the channel:", -1, {20, 20, 100, 8}),
    ComboBox(IDC_AIN_SELCHA_LIST, {20, 34, 100, 80}, kDropList),
};
const user::DialogTemplate kSelchaPage = {
    .style = kPageStyle, .rect = kWizardRect, .caption = "Channel", .font = kFont, .items = kSelchaItems};
// A drop-down list's height includes its opened part, so the combo box overlaps the text field
// below it only while it is open.
const user::DialogItem kSelranItems[] = {
    LText("Select the range:", -1, {20, 10, 100, 8}),
    ComboBox(IDC_AIN_SELRAN_LIST, {20, 22, 100, 90}, kDropList),
    EditText(IDC_AIN_SELRAN_TEXT, {20, 42, 240, 110}, kWizardText),
};
const user::DialogTemplate kSelranPage = {
    .style = kPageStyle, .rect = kWizardRect, .caption = "Range", .font = kFont, .items = kSelranItems};

// The ids are the same in both variants; only the templates' contents differ.
const user::DialogEntry kDialogs[] = {
    {IDD_DIO, &kDioPage},
    {IDD_MIXED_AIN, &kAinPage},
    {IDD_MIXED_AIN_SETTINGS, &kSettings},
    {IDD_AIN_SELCHA, &kSelchaPage},
    {IDD_AIN_SELRAN, &kSelranPage},
};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

}  // namespace
