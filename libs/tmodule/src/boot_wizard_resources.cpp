// The dialog templates of the clean-boot and Windows CE update wizards' pages.
#include "boot_wizard_resource.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;

// Lays out the five pages of the two boot wizards as static tables and registers them as dialog
// resources. Each page's control array feeds a template that adds the shared style, rectangle and
// font; kDialogs ties each template to its IDD number, and KRT_RESOURCES publishes the table. The
// page classes bind their controls through the IDC ids used here, so an id dropped from an array
// leaves its DDX_Control without a window to bind.
constexpr DWORD kPageStyle = 0x40000000u | 0x08000000u | 0x00C00000u | 0x40u;  // child, disabled, caption, DS_SETFONT
// A pure drop-down list takes no typed text, so a port can only come from the strings that the
// page adds; the sort style orders them whatever the order of adding.
constexpr DWORD kDropList = 0x0003u | 0x0100u | 0x00200000u;                   // CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL
constexpr const char kProgressClass[] = "msctls_progress32";
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};

// Labels with an empty text are filled by the page at run time; labels with id -1 hold fixed text
// that no code addresses.
const user::DialogItem kCleanStartItems[] = {
    LText("", IDC_CLEANBOOT_INTRO, {14, 12, 250, 40}),
    LText("PC COM port:", -1, {14, 66, 60, 8}),
    ComboBox(IDC_CLEANBOOT_PORT, {80, 64, 70, 80}, kDropList),
};
const user::DialogItem kCleanResetItems[] = {
    LText("Perform hardware reset.", IDC_CLEANBOOT_STATUS, {14, 12, 250, 24}),
    Control(kProgressClass, "", IDC_CLEANBOOT_PROGRESS, {14, 44, 250, 10}, kBorder),
    PushButton("Start", IDC_CLEANBOOT_START, {110, 66, 60, 14}),
};
const user::DialogItem kWinceStartItems[] = {
    LText("", IDC_WINCE_INTRO, {14, 8, 270, 40}),
    LText("PC COM port:", -1, {14, 56, 70, 8}),
    ComboBox(IDC_WINCE_PORT, {90, 54, 70, 80}, kDropList),
    LText("Windows CE image:", -1, {14, 76, 70, 8}),
    EditText(IDC_WINCE_IMAGE, {90, 74, 150, 12}, 0x0080u),
    PushButton("Browse", IDC_WINCE_BROWSE, {244, 73, 40, 14}),
    CheckBox("erase Flash file system", IDC_WINCE_ERASE_FS, {14, 96, 150, 10}),
};
const user::DialogItem kWinceResetItems[] = {
    LText("Perform hardware reset.", IDC_WINCE_RESET_STATUS, {14, 12, 270, 32}),
    Control(kProgressClass, "", IDC_WINCE_RESET_PROGRESS, {14, 50, 270, 10}, kBorder),
    PushButton("Start", IDC_WINCE_RESET_START, {120, 70, 60, 14}),
};
const user::DialogItem kWinceUpdateItems[] = {
    LText("", IDC_WINCE_UPDATE_STATUS, {14, 10, 270, 16}),
    Control(kProgressClass, "", IDC_WINCE_UPDATE_PROGRESS, {14, 30, 270, 10}, kBorder),
    LText("", IDC_WINCE_UPDATE_TIME, {14, 48, 270, 18}),
    PushButton("Start", IDC_WINCE_UPDATE_START, {120, 74, 60, 14}),
};

// In dialog units, shared by both wizards. Controls must stay inside it: the lowest, the erase
// check box, ends at 96 + 10 = 106 of 110, and the widest rows end at 14 + 270 = 284 of 300.
constexpr user::DialogRect kRect = {0, 0, 300, 110};
// The step number is plain caption text, so it has to be changed together with the order of the
// AddPage calls in the wizard's export.
const user::DialogTemplate kCleanStart = {
    .style = kPageStyle, .rect = kRect, .caption = "ORB-16 Clean Boot (Step 1 of 2)", .font = kFont, .items = kCleanStartItems};
const user::DialogTemplate kCleanReset = {
    .style = kPageStyle, .rect = kRect, .caption = "ORB-16 Clean Boot (Step 2 of 2)", .font = kFont, .items = kCleanResetItems};
const user::DialogTemplate kWinceStart = {.style = kPageStyle,
                                          .rect = kRect,
                                          .caption = "Updating Windows CE (Step 1 of 3)",
                                          .font = kFont,
                                          .items = kWinceStartItems};
const user::DialogTemplate kWinceReset = {.style = kPageStyle,
                                          .rect = kRect,
                                          .caption = "Updating Windows CE (Step 2 of 3)",
                                          .font = kFont,
                                          .items = kWinceResetItems};
const user::DialogTemplate kWinceUpdate = {.style = kPageStyle,
                                           .rect = kRect,
                                           .caption = "Updating Windows CE (Step 3 of 3)",
                                           .font = kFont,
                                           .items = kWinceUpdateItems};

const user::DialogEntry kDialogs[] = {
    {IDD_CLEANBOOT_START, &kCleanStart}, {IDD_CLEANBOOT_RESET, &kCleanReset}, {IDD_WINCE_START, &kWinceStart},
    {IDD_WINCE_RESET, &kWinceReset},     {IDD_WINCE_UPDATE, &kWinceUpdate},
};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

}  // namespace
