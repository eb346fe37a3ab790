// The LED and timer windows' templates and titles.
#include <afxwin.h>

#include "channel_dialogs.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;

constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
constexpr DWORD kItemWindow = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kToggle = BS_PUSHLIKE;

// A push-like toggle button (an automatic check box drawn as a button).
constexpr user::DialogItem Toggle(const char* text, int id, user::DialogRect r) {
  return CheckBox(text, id, r, kToggle);
}

const user::DialogItem kLedItems[] = {
    GroupBox("LEDs", -1, {7, 7, 120, 50}),
    LText("Internal LED:", -1, {15, 22, 60, 8}),
    Toggle("0", CLedDialog::IDC_INTERNAL, {80, 19, 35, 14}),
    LText("External LED:", CLedDialog::IDC_EXTERNAL_LABEL, {15, 39, 60, 8}),
    Toggle("0", CLedDialog::IDC_EXTERNAL, {80, 36, 35, 14}),
    DefPushButton("E&xit", CItemDialog::kExitButton, {42, 64, 50, 14}),
};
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
const user::DialogTemplate kTimer = {
    .style = kItemWindow,
    .rect = {0, 0, 214, 221},
    .caption = "Timer",
    .font = kFont,
    .items = kTimerItems,
};

const user::DialogEntry kDialogs[] = {
    {CLedDialog::IDD, &kLed},
    {CTimerDialog::IDD, &kTimer},
};
const user::StringEntry kStrings[] = {
    {17, "QVX-8 - LED"},   {18, "QVX-6 - LED"},   {19, "QVX-2 - LED"},
    {35, "QVX-8 - Timer"}, {36, "QVX-6 - Timer"}, {37, "QVX-2 - Timer"},
};
const user::ResourceTable kResources = {.dialogs = kDialogs, .strings = kStrings};
KRT_RESOURCES(kResources);

}  // namespace
