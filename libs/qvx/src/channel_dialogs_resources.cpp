// The LED and timer windows' templates and titles.
#include <afxwin.h>

#include "channel_dialogs.h"
#include "user/cc_updown.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;

// Holds the dialog templates of the LED, timer and time/date windows as constant data, together
// with their title strings. The control ids come from the dialog classes or repeat the numbers
// that their code uses, so a template and its class must change together. The dialog table joins
// each template to its class's IDD, and the resource table at the end offers dialogs and strings
// for lookup. Macros build the repeated groups of timer controls and spin fields.
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
// DS_SETFONT makes the dialog use the font named in the template. WS_VISIBLE shows the window on
// creation, with no separate call to show it.
constexpr DWORD kItemWindow = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kToggle = BS_PUSHLIKE;

// A push-like toggle button (an automatic check box drawn as a button).
constexpr user::DialogItem Toggle(const char* text, int id, user::DialogRect r) {
  return CheckBox(text, id, r, kToggle);
}

// The external LED's label has an id of its own because CLedDialog hides it on board type 2.
// Labels that are never addressed use -1.
const user::DialogItem kLedItems[] = {
    GroupBox("LEDs", -1, {7, 7, 120, 50}),
    LText("Internal LED:", -1, {15, 22, 60, 8}),
    Toggle("0", CLedDialog::IDC_INTERNAL, {80, 19, 35, 14}),
    LText("External LED:", CLedDialog::IDC_EXTERNAL_LABEL, {15, 39, 60, 8}),
    Toggle("0", CLedDialog::IDC_EXTERNAL, {80, 36, 35, 14}),
    DefPushButton("E&xit", CItemDialog::kExitButton, {42, 64, 50, 14}),
};
// The caption is a first text: OpenModelessItem replaces it with the title for the board type.
const user::DialogTemplate kLed = {
    .style = kItemWindow,
    .rect = {0, 0, 134, 85},
    .caption = "LED",
    .font = kFont,
    .items = kLedItems,
};

// One timer's group: start/stop button, interval field and range field.
#define TIMER_GROUP(name, group, y, button, interval, range, l1, l2, l3, l4)              \
  GroupBox(name, group, {7, y, 200, 48}),                                                  \
      LText("Interval:", l1, {15, y + 14, 40, 8}),                                         \
      EditText(interval, {58, y + 12, 50, 12}, ES_AUTOHSCROLL | ES_NUMBER),                \
      LText("\xB5s", l2, {110, y + 14, 12, 8}),                                            \
      Toggle("Stopped", button, {140, y + 11, 55, 14}),                                    \
      LText("Maximum:", l3, {15, y + 31, 40, 8}),                                          \
      EditText(range, {58, y + 29, 50, 12}, ES_READONLY),                                  \
      LText("\xB5s", l4, {110, y + 31, 12, 8})

// The groups are 48 high and start 52 apart, at 42, 94 and 146, which leaves a gap of 4. The
// labels of timer C have real ids where A and B use -1, so that CTimerDialog can hide that group
// completely.
const user::DialogItem kTimerItems[] = {
    GroupBox("Timer informations", -1, {7, 7, 200, 30}),
    LText("Timer input clock:", -1, {15, 20, 65, 8}),
    EditText(CTimerDialog::IDC_CLOCK, {82, 18, 50, 12}, ES_READONLY),
    LText("kHz", -1, {135, 20, 20, 8}),
    TIMER_GROUP("Timer A", -1, 42, 1063, 1007, 1032, -1, -1, -1, -1),
    TIMER_GROUP("Timer B", -1, 94, 1064, 1008, 1033, -1, -1, -1, -1),
    TIMER_GROUP("Timer C", CTimerDialog::IDC_GROUP_C, 146, 1065, 1009, 1034, 1036, 1037, 1038, 1039),
    DefPushButton("E&xit", CItemDialog::kExitButton, {82, 200, 50, 14}),
};
#undef TIMER_GROUP
// The size follows from the contents and a margin of 7: 7 + 200 + 7 = 214 wide, and the Exit
// button ends at 200 + 14 = 214, which gives a height of 221.
const user::DialogTemplate kTimer = {
    .style = kItemWindow,
    .rect = {0, 0, 214, 221},
    .caption = "Timer",
    .font = kFont,
    .items = kTimerItems,
};

using D = CTimeDateDialog;
// UDS_AUTOBUDDY attaches the spin to the control just before it, so nothing may be put between an
// edit field and its spin. UDS_SETBUDDYINT then writes the spin's position into that field.
constexpr DWORD kSpin = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS;

// A field with its spin control attached (the spin follows its buddy in the template).
#define SPIN_FIELD(label, x, y, edit, spin, extra)                                  \
  LText(label, -1, {x, y + 2, 35, 8}), EditText(edit, {x + 38, y, 34, 12}, ES_NUMBER), \
      Control(UPDOWN_CLASSA, "", spin, {x + 72, y, 10, 12}, kSpin | extra)

// The spin ids are those that CTimeDateDialog::OnInitDialog gives ranges to, such as 1005 for the
// hour. The year needs UDS_NOTHOUSANDS, or the spin could write 2024 with a thousands separator.
// Ids need to be unique within one dialog only: 1008 is the day's spin here and an interval field
// in the timer window.
const user::DialogItem kTimeDateItems[] = {
    SPIN_FIELD("Hour:", 7, 7, D::IDC_HOUR, 1005, 0),
    SPIN_FIELD("Minute:", 7, 24, D::IDC_MINUTE, 1004, 0),
    SPIN_FIELD("Second:", 7, 41, D::IDC_SECOND, 1003, 0),
    SPIN_FIELD("Day:", 100, 7, D::IDC_DAY, 1008, 0),
    SPIN_FIELD("Month:", 100, 24, D::IDC_MONTH, 1010, 0),
    SPIN_FIELD("Year:", 100, 41, D::IDC_YEAR, 1012, UDS_NOTHOUSANDS),
    LText("Week-day:", -1, {7, 62, 40, 8}),
    ComboBox(D::IDC_WEEKDAY, {45, 60, 80, 90}, CBS_DROPDOWNLIST | WS_VSCROLL),
    DefPushButton("&OK", D::IDC_OK, {7, 82, 45, 14}),
    PushButton("&Cancel", D::IDC_CANCEL, {55, 82, 45, 14}),
    PushButton("Up&date", D::IDC_UPDATE, {103, 82, 45, 14}),
    PushButton("S&ystem Time", D::IDC_SYSTEM_TIME, {151, 82, 45, 14}),
};
#undef SPIN_FIELD
const user::DialogTemplate kTimeDate = {
    .style = kItemWindow,
    .rect = {0, 0, 203, 103},
    .caption = "Time / Date",
    .font = kFont,
    .items = kTimeDateItems,
};

// The entries are keyed by the classes' IDD constants, so a changed number needs no edit here.
const user::DialogEntry kDialogs[] = {
    {CLedDialog::IDD, &kLed},
    {CTimeDateDialog::IDD, &kTimeDate},
    {CTimerDialog::IDD, &kTimer},
};
// These texts repeat titles in the item specs of board_items.cpp; a changed title has to be
// changed in both places.
const user::StringEntry kStrings[] = {
    {17, "QVX-8 - LED"},   {18, "QVX-6 - LED"},   {19, "QVX-2 - LED"},
    {20, "QVX-8 - Time / Date"}, {21, "QVX-6 - Time / Date"}, {22, "QVX-2 - Time / Date"},
    {35, "QVX-8 - Timer"}, {36, "QVX-6 - Timer"}, {37, "QVX-2 - Timer"},
};
const user::ResourceTable kResources = {.dialogs = kDialogs, .strings = kStrings};
KRT_RESOURCES(kResources);

}  // namespace
