// The T-C01 plug-in's resources: its icon, the "Counter" and "LED\DIN\DOUT" pages and the
// counter settings dialog.
#include <windows.h>

#include "a_tc01_icon.h"
#include "tc01.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;

// A property page has to be a child window, and its caption becomes the text on its tab.
// DS_SETFONT is what makes the template's font count.
constexpr DWORD kPageStyle = 0x40000000u | 0x08000000u | 0x00C00000u | 0x40u;  // child, disabled, caption, DS_SETFONT
constexpr DWORD kDropList = 0x0003u | 0x00200000u | kTabStop;                 // CBS_DROPDOWNLIST | WS_VSCROLL
constexpr DWORD kNumber = 0x0080u | 0x2000u | kTabStop;                        // ES_AUTOHSCROLL | ES_NUMBER
constexpr DWORD kReadOnly = 0x0001u | 0x0800u;                                 // ES_CENTER | ES_READONLY
constexpr DWORD kDisabled = 0x08000000u;
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};

// The top edge of counter i's group: 6, 52 and 98. The groups are 40 high, which leaves a gap of 6
// between them, and the last ends at 138, above the power group at 146.
constexpr short Top(int i) { return short(6 + 46 * i); }

// Expands to eight items separated by commas, for use inside an array initializer. The id
// arguments run mode, settings, data, start, stop, which is not the order of the fields in
// CounterIds. Group boxes and labels that code never looks up get the id -1.
#define KRT_COUNTER_GROUP(i, caption, mode, settings, data, start, stop)                   \
  GroupBox(caption, -1, {7, Top(i), 300, 40}),                                             \
      LText("Mode:", -1, {15, short(Top(i) + 14), 22, 8}),                                 \
      ComboBox(mode, {40, short(Top(i) + 12), 90, 120}, kDropList),                        \
      PushButton("Settings ...", settings, {136, short(Top(i) + 11), 50, 14}),             \
      LText("Data:", -1, {15, short(Top(i) + 28), 22, 8}),                                 \
      EditText(data, {40, short(Top(i) + 26), 90, 12}, kNumber),                           \
      PushButton("Start", start, {196, short(Top(i) + 11), 50, 14}),                       \
      PushButton("Stop", stop, {250, short(Top(i) + 11), 50, 14})

// The ids must match kCounterIds and the page's message map. Counter-2 starts at 26015 and not
// 26010, so ids cannot be computed from the counter number. The power labels have real ids, unlike
// the other labels, because the page hides them one by one when there is no adapter.
const user::DialogItem kCounterItems[] = {
    KRT_COUNTER_GROUP(0, "Counter-0", 26000, 26004, 26001, 26002, 26003),
    KRT_COUNTER_GROUP(1, "Counter-1", 26005, 26009, 26006, 26007, 26008),
    KRT_COUNTER_GROUP(2, "Counter-2", 26015, 26019, 26016, 26017, 26018),
    GroupBox("Power consumption", IDC_POWER_GROUP, {7, 146, 300, 28}),
    LText("at +3.3V", 26024, {13, 159, 30, 8}),
    EditText(IDC_POWER_3V3, {45, 157, 45, 12}, kReadOnly),
    LText("mA", 26025, {93, 159, 12, 8}),
    LText("at +12V", 26026, {110, 159, 30, 8}),
    EditText(IDC_POWER_12V, {142, 157, 45, 12}, kReadOnly),
    LText("mA", 26027, {190, 159, 12, 8}),
    LText("at -12V", 26028, {207, 159, 30, 8}),
    EditText(IDC_POWER_M12V, {239, 157, 45, 12}, kReadOnly),
    LText("mA", 26029, {287, 159, 12, 8}),
};
#undef KRT_COUNTER_GROUP
const user::DialogTemplate kCounterPage = {
    .style = kPageStyle, .rect = {0, 0, 315, 182}, .caption = "Counter", .font = kFont, .items = kCounterItems};

// The lists' ids 26004, 26006 and 26008 also occur on the "Counter" page. They do not clash, since
// a control is looked up within its own dialog window.
const user::DialogItem kSettingsItems[] = {
    LText("Mode:", -1, {10, 12, 60, 8}),
    ComboBox(IDC_SETTINGS_MODE, {75, 10, 100, 80}, kDropList),
    LText("Counter Input:", -1, {10, 32, 60, 8}),
    ComboBox(IDC_COUNTER_INPUT, {75, 30, 100, 80}, kDropList),
    LText("Reference Time:", -1, {10, 52, 60, 8}),
    ComboBox(IDC_REFERENCE_TIME, {75, 50, 100, 120}, kDropList),
    DefPushButton("OK", IDOK, {190, 10, 50, 14}, kTabStop),
    PushButton("Cancel", IDCANCEL, {190, 28, 50, 14}, kTabStop),
};
// A popup with a frame of its own, unlike the two pages, because it is run as a modal dialog.
const user::DialogTemplate kSettings = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    .rect = {0, 0, 250, 74},
    .caption = "Counter Settings",
    .font = kFont,
    .items = kSettingsItems,
};

// Six boxes to a row: DIN-7 has column 1 and row 1, so it sits at x = 15 + 40 = 55 and y = 18 + 14
// = 32. The number must be written as a literal, since it is also pasted into the caption. The
// boxes are disabled because they only display inputs; code can still check them.
#define KRT_DIN(n) CheckBox("DIN-" #n, IDC_DIN_FIRST + n, {short(15 + 40 * (n % 6)), short(18 + 14 * (n / 6)), 36, 10}, kDisabled)
// Four boxes to a row: DOUT-6 has column 2 and row 1, which gives x = 95 and y = 94.
#define KRT_DOUT(n) CheckBox("DOUT-" #n, IDC_DOUT_FIRST + n, {short(15 + 40 * (n % 4)), short(80 + 14 * (n / 4)), 38, 10}, kTabStop)
const user::DialogItem kLedItems[] = {
    GroupBox("DIN", -1, {7, 6, 250, 46}),
    KRT_DIN(0), KRT_DIN(1), KRT_DIN(2), KRT_DIN(3), KRT_DIN(4), KRT_DIN(5),
    KRT_DIN(6), KRT_DIN(7), KRT_DIN(8), KRT_DIN(9), KRT_DIN(10), KRT_DIN(11),
    GroupBox("DOUT", -1, {7, 68, 170, 46}),
    KRT_DOUT(0), KRT_DOUT(1), KRT_DOUT(2), KRT_DOUT(3), KRT_DOUT(4), KRT_DOUT(5), KRT_DOUT(6), KRT_DOUT(7),
    GroupBox("LED", -1, {187, 68, 70, 46}),
    CheckBox("LED", IDC_LED, {197, 86, 40, 10}, kTabStop),
};
#undef KRT_DIN
#undef KRT_DOUT
const user::DialogTemplate kLedPage = {
    .style = kPageStyle, .rect = {0, 0, 265, 124}, .caption = "LED\\DIN\\DOUT", .font = kFont, .items = kLedItems};

// Ties each template to the id that its page or dialog passes to the base class constructor. A new
// dialog needs an entry here as well as its template.
const user::DialogEntry kDialogs[] = {
    {IDD_PROPPAGE_COUNTER, &kCounterPage}, {IDD_COUNTER_SETTINGS, &kSettings}, {IDD_PROPPAGE_LED_DIN_DOUT, &kLedPage}};
const user::DataEntry kIcons[] = {{IDI_TC01, {TARBUS_ICON, TARBUS_ICON_SIZE}}};
const user::ResourceTable kResources = {.dialogs = kDialogs, .icons = kIcons};
KRT_RESOURCES(kResources);

}  // namespace
