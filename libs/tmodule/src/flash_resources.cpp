// The dialog templates of the Flash page and its dialogs.
#include "flash_resource.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;

// Neither this style nor kModalStyle sets the visible bit, 0x10000000, so showing the window is
// left to whoever creates it.
constexpr DWORD kPageStyle = 0x40000000u | 0x08000000u | 0x00C00000u | 0x40u;  // child, disabled, caption, DS_SETFONT
constexpr DWORD kModalStyle = 0x80000000u | 0x00C00000u | 0x00080000u | 0x80u | 0x40u;  // popup, caption, sysmenu, DS_MODALFRAME, DS_SETFONT
// Read-only stops typing but not WM_SETTEXT, so code can still fill these fields; the scroll bit
// lets a long value be read by moving the caret.
constexpr DWORD kReadOnly = 0x0800u | 0x0080u;  // ES_READONLY | ES_AUTOHSCROLL
constexpr DWORD kMultiLine = 0x2000u;           // BS_MULTILINE
constexpr DWORD kTabStops = 0x0080u;            // LBS_USETABSTOPS
constexpr DWORD kScrolled = 0x00200000u;        // WS_VSCROLL
// This class belongs to the common controls library and must be registered before a dialog that
// uses it is created, or creating the dialog fails.
constexpr const char kProgressClass[] = "msctls_progress32";

// A control that the template leaves hidden.
constexpr user::DialogItem Hidden(user::DialogItem item) {
  // The item arrives by value, so the caller's copy is untouched. Clearing the visible bit turns a
  // style such as 0x50002000 into 0x40002000; the control still exists and ShowWindow can reveal
  // it.
  item.style &= ~0x10000000u;
  return item;
}

// Template rectangles are in dialog units, which scale with this font, so a change here resizes
// the five dialogs and their controls together.
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};

// Array order is also the tab order. Rectangles are left, top, width, height: rows lie 16 units
// apart, and a field starts 2 units above its label (20 against 22). The hidden list spans 132 to
// 262 vertically, so it overlaps the hidden text and progress bar at 250.
const user::DialogItem kPageItems[] = {
    GroupBox("Flash information", -1, {7, 7, 250, 118}),
    LText("Manufacturer ID:", -1, {15, 22, 70, 8}),
    EditText(IDC_FLASH_MANUFACTURER, {90, 20, 160, 12}, kReadOnly),
    LText("Size:", -1, {15, 38, 70, 8}),
    EditText(IDC_FLASH_SIZE, {90, 36, 160, 12}, kReadOnly),
    LText("Sector size:", -1, {15, 54, 70, 8}),
    EditText(IDC_FLASH_SECTOR_SIZE, {90, 52, 160, 12}, kReadOnly),
    LText("Number of sectors:", -1, {15, 70, 70, 8}),
    EditText(IDC_FLASH_SECTORS, {90, 68, 160, 12}, kReadOnly),
    LText("Header:", -1, {15, 86, 70, 8}),
    EditText(IDC_FLASH_HEADER, {90, 84, 160, 12}, kReadOnly),
    LText("Loader version:", -1, {15, 102, 70, 8}),
    EditText(IDC_FLASH_LOADER, {90, 100, 160, 12}, kReadOnly),
    PushButton("Erase Flash ...", IDC_FLASH_ERASE, {265, 12, 108, 24}, kMultiLine),
    Hidden(PushButton("Write INS file to Flash\r\n(Auto Installation) ...", IDC_FLASH_WRITE_INS, {265, 42, 108, 24},
                      kMultiLine)),
    PushButton("Write New ROM\r\nZox to Flash", IDC_FLASH_NEW_ZOX, {265, 72, 108, 24}, kMultiLine),
    Hidden(PushButton("Show INS files", IDC_FLASH_SHOW_INS, {265, 102, 108, 24}, kMultiLine)),
    Hidden(ListBox(IDC_FLASH_HEADER_LIST, {7, 132, 366, 130}, kTabStops | kScrolled)),
    Hidden(Control(user::kStaticAtom, "", IDC_FLASH_TEXT, {7, 250, 200, 8}, 0)),
    Hidden(Control(kProgressClass, "", IDC_FLASH_PROGRESS, {210, 250, 160, 10}, 0)),
};
const user::DialogTemplate kPage = {
    .style = kPageStyle, .rect = {0, 0, 380, 270}, .caption = "Flash", .font = kFont, .items = kPageItems};

// Stop has id 1, which is IDOK, so a click on it reaches the IDOK entry in the message map of
// CDialogFlashStatus.
const user::DialogItem kStatusItems[] = {
    LText("Status:", -1, {7, 7, 60, 8}),
    EditText(IDC_FLASH_STATUS_TEXT, {7, 18, 226, 12}, kReadOnly),
    Control(kProgressClass, "", IDC_FLASH_STATUS_PROGRESS, {7, 36, 226, 10}, kBorder),
    DefPushButton("Stop", 1, {95, 54, 50, 14}),
};
const user::DialogTemplate kStatus = {
    .style = kModalStyle, .rect = {0, 0, 240, 75}, .caption = "Status", .font = kFont, .items = kStatusItems};

// The first radio button opens the group with kGroup, and the second is given no kGroup and so
// joins it. The file field is not read-only, so a path can be typed as well as browsed for.
const user::DialogItem kWriteInsItems[] = {
    RadioButton("User INS", IDC_FLASH_INS_USER, {14, 12, 150, 10}, kGroup | kTabStop),
    RadioButton("System INS\r\nUser INS will be erased!", IDC_FLASH_INS_SYSTEM, {14, 26, 150, 20}, kMultiLine),
    LText("INS File:", -1, {14, 52, 60, 8}),
    EditText(IDC_FLASH_INS_FILE, {14, 63, 190, 12}, 0x0080u),
    PushButton("...", IDC_FLASH_INS_BROWSE, {208, 62, 18, 14}),
    DefPushButton("OK", 1, {60, 86, 50, 14}),
    PushButton("Cancel", 2, {124, 86, 50, 14}),
};
const user::DialogTemplate kWriteIns = {.style = kModalStyle,
                                        .rect = {0, 0, 236, 107},
                                        .caption = "Select INS Type",
                                        .font = kFont,
                                        .items = kWriteInsItems};

const user::DialogItem kEraseItems[] = {
    RadioButton("Complete Flash (exlusive Zox)", IDC_FLASH_ERASE_COMPLETE, {14, 12, 160, 10}, kGroup | kTabStop),
    RadioButton("System INS and User INS", IDC_FLASH_ERASE_ALL_INS, {14, 26, 160, 10}),
    RadioButton("User INS", IDC_FLASH_ERASE_USER_INS, {14, 40, 160, 10}),
    DefPushButton("OK", 1, {40, 60, 50, 14}),
    PushButton("Cancel", 2, {104, 60, 50, 14}),
};
const user::DialogTemplate kErase = {
    .style = kModalStyle, .rect = {0, 0, 194, 81}, .caption = "Erase Falsh", .font = kFont, .items = kEraseItems};

// These bits make the text multi-line, vertically scrolling and read-only. With no horizontal
// scroll bit, long lines wrap at the box edge.
const user::DialogItem kShowInsItems[] = {
    EditText(IDC_FLASH_INS_TEXT, {7, 7, 306, 180}, 0x0004u | 0x0040u | 0x0800u | kScrolled),
    DefPushButton("OK", 1, {135, 194, 50, 14}),
};
const user::DialogTemplate kShowIns = {.style = kModalStyle,
                                       .rect = {0, 0, 320, 215},
                                       .caption = "Flash INS-files",
                                       .font = kFont,
                                       .items = kShowInsItems};

// Dialogs are created by id, as CDialogFlashStatus does with IDD_FLASH_STATUS, so a new template
// also needs a row here.
const user::DialogEntry kDialogs[] = {
    {IDD_PROPPAGE_FLASH, &kPage}, {IDD_FLASH_STATUS, &kStatus},   {IDD_FLASH_WRITE_INS, &kWriteIns},
    {IDD_FLASH_ERASE, &kErase},   {IDD_FLASH_SHOW_INS, &kShowIns},
};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

}  // namespace
