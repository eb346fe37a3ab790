// The Flash Assistant's dialog, menu and icon, and the templates of the dialogs it opens.
#include <afxwin.h>

#include "flash_icon.h"
#include "flash_ids.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;

// Describes the assistant's window, its menu and four further dialogs as constant data instead of
// a resource script. Item arrays feed the templates, the templates are listed under their ids, and
// one resource table at the end hands all of it to the registration macro. The dialog classes find
// their controls by the ids used here, so an id, its control and the class's data exchange have to
// change together. The style constants are shared, so a change to one shows in several dialogs.
constexpr DWORD kModalStyle = 0x80000000u | 0x00C00000u | 0x00080000u | 0x80u | 0x40u;  // popup, caption, sysmenu, DS_MODALFRAME, DS_SETFONT
// Read-only rather than disabled, so the text can still be selected and copied; a long line
// scrolls sideways.
constexpr DWORD kReadOnly = 0x0800u | 0x0080u;                                            // ES_READONLY | ES_AUTOHSCROLL
constexpr DWORD kMultiLineText = 0x0004u | 0x0040u | 0x0800u | 0x00200000u | 0x00100000u;  // multiline, auto-v, read-only, scroll bars
// The progress bar class of the common controls. Windows refuses to create a dialog that names an
// unregistered class, so the common controls must be initialised first.
constexpr const char kProgressClass[] = "msctls_progress32";
// The rectangles below are in dialog units, which Windows scales by this font; another face or
// size resizes the dialogs as a whole.
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};

// Labels that the program does not address have the id -1. The status line and the progress bar
// end at 7 + 240 = 247, which leaves the lower right corner to the Exit button at 303.
const user::DialogItem kAssistantItems[] = {
    LText("Installation file:", -1, {7, 7, 80, 8}),
    EditText(IDC_FLASH_TEXT, {7, 18, 346, 170}, kMultiLineText),
    EditText(IDC_FLASH_STATUS_LINE, {7, 194, 240, 12}, kReadOnly),
    Control(kProgressClass, "", IDC_FLASH_PROGRESS, {7, 212, 240, 10}, kBorder),
    DefPushButton("Exit", IDOK, {303, 204, 50, 14}),
};
// The minimize box needs the system menu style that kModalStyle brings along. The menu is named by
// id and defined further down.
const user::DialogTemplate kAssistant = {.style = kModalStyle | 0x20000u,  // WS_MINIMIZEBOX
                                         .rect = {0, 0, 360, 228},
                                         .caption = "Flash - Assistant",
                                         .font = kFont,
                                         .menu = IDR_FLASH_MENU,
                                         .items = kAssistantItems};

// The one edit field here that the user can change. Its want-return style makes Enter start a new
// line instead of pressing the default OK button.
const user::DialogItem kCommentItems[] = {
    LText("Insert the comment text:", -1, {7, 7, 200, 8}),
    EditText(IDC_FLASH_COMMENT, {7, 18, 286, 60}, 0x0004u | 0x0040u | 0x1000u),  // multiline, auto-v, want return
    DefPushButton("OK", IDOK, {125, 84, 50, 14}),
};
// There is no Cancel button, but the system menu can still close the dialog, which arrives as
// IDCANCEL.
const user::DialogTemplate kComment = {
    .style = kModalStyle, .rect = {0, 0, 300, 105}, .caption = "FLASH Header Comment", .font = kFont, .items = kCommentItems};

// The status dialog: device, header and the flash map, whose address labels get the
// device's addresses.
const user::DialogItem kStatusItems[] = {
    GroupBox("FLASH Device", -1, {7, 7, 170, 122}),
    LText("Customer ID", -1, {14, 20, 60, 8}),
    LText("", IDC_STATUS_MAKER, {80, 20, 90, 8}),
    LText("Device ID", -1, {14, 33, 60, 8}),
    LText("", IDC_STATUS_DEVICE, {80, 33, 90, 8}),
    LText("Size", -1, {14, 46, 60, 8}),
    LText("", IDC_STATUS_SIZE, {80, 46, 90, 8}),
    LText("Sector Size", -1, {14, 59, 60, 8}),
    LText("", IDC_STATUS_SECTOR_SIZE, {80, 59, 90, 8}),
    LText("Sectors", -1, {14, 72, 60, 8}),
    LText("", IDC_STATUS_SECTORS, {80, 72, 90, 8}),
    LText("Organization", -1, {14, 85, 60, 8}),
    LText("", IDC_STATUS_ORGANISATION, {80, 85, 90, 8}),
    LText("Flash Status", -1, {14, 98, 60, 8}),
    LText("", IDC_STATUS_SOFT_STATE, {80, 98, 90, 8}),
    LText("Identifier", -1, {14, 111, 60, 8}),
    LText("", IDC_STATUS_IDENTIFIER, {80, 111, 90, 8}),
    GroupBox("Installation Status", -1, {7, 134, 170, 26}),
    LText("", IDC_STATUS_INSTALLATION, {14, 146, 156, 8}),
    GroupBox("FLASH Memory", -1, {184, 7, 180, 153}),
    LText("0x00000", IDC_STATUS_HEADER_ADDRESS, {190, 20, 60, 8}),
    PushButton("Header", IDC_STATUS_HEADER, {256, 18, 100, 13}),
    LText("0x00100", IDC_STATUS_LOADER_ADDRESS, {190, 36, 60, 8}),
    PushButton("Loader", IDC_STATUS_LOADER, {256, 34, 100, 13}),
    LText("0x04000", IDC_STATUS_AUTO_START, {190, 52, 60, 8}),
    PushButton("Auto Install", IDC_STATUS_AUTO_INSTALL, {256, 50, 100, 13}),
    LText("0x10000", IDC_STATUS_AUTO_END, {190, 68, 60, 8}),
    PushButton("Auto InstallFiles", IDC_STATUS_AUTO_FILES, {256, 66, 100, 13}),
    LText("0x10000", IDC_STATUS_USER_START, {190, 84, 60, 8}),
    PushButton("User Area", IDC_STATUS_USER_AREA, {256, 82, 100, 13}),
    LText("0x70000", IDC_STATUS_OS_START, {190, 100, 60, 8}),
    PushButton("Zox", IDC_STATUS_ZOX, {256, 98, 100, 13}),
    LText("0x80000", IDC_STATUS_DEVICE_END, {190, 116, 60, 8}),
    DefPushButton("OK", IDOK, {157, 168, 56, 14}),
};
// The address texts in the items above are repeated in the constructor of CFlashStatusDialog. The
// first data exchange writes the members over the labels, so the constructor's texts are the ones
// seen; change both together.
const user::DialogTemplate kStatus = {.style = kModalStyle,
                                      .rect = {0, 0, 371, 189},
                                      .caption = "FLASH Status Information",
                                      .font = kFont,
                                      .items = kStatusItems};

// Rows are 12 units apart, with captions at 7 and values at 140. The values start empty and are
// filled by the data exchange of CFlashHeaderDialog, which needs a line for each id. The comment
// is an edit field because it can run over several lines; without a horizontal scroll bar its long
// lines wrap.
const user::DialogItem kHeaderItems[] = {
    LText("Identifier", -1, {7, 8, 130, 8}),
    LText("", IDC_HEADER_IDENTIFIER, {140, 8, 120, 8}),
    LText("Version", -1, {7, 20, 130, 8}),
    LText("", IDC_HEADER_VERSION, {140, 20, 120, 8}),
    LText("Offset to install record", -1, {7, 32, 130, 8}),
    LText("", IDC_HEADER_RECORD_OFFSET, {140, 32, 120, 8}),
    LText("Length of boot loader", -1, {7, 44, 130, 8}),
    LText("", IDC_HEADER_LOADER_LENGTH, {140, 44, 120, 8}),
    LText("Auto Installation (startaddress)", -1, {7, 56, 130, 8}),
    LText("", IDC_HEADER_AUTO_START, {140, 56, 120, 8}),
    LText("Auto Installation (endaddress)", -1, {7, 68, 130, 8}),
    LText("", IDC_HEADER_AUTO_END, {140, 68, 120, 8}),
    LText("User Area (startaddress)", -1, {7, 80, 130, 8}),
    LText("", IDC_HEADER_USER_START, {140, 80, 120, 8}),
    LText("User Area (endaddress)", -1, {7, 92, 130, 8}),
    LText("", IDC_HEADER_USER_END, {140, 92, 120, 8}),
    LText("Operating System (startaddress)", -1, {7, 104, 130, 8}),
    LText("", IDC_HEADER_OS_START, {140, 104, 120, 8}),
    LText("Auto Installation (date, time)", -1, {7, 116, 130, 8}),
    LText("", IDC_HEADER_DATE, {140, 116, 120, 8}),
    LText("Installation Status", -1, {7, 128, 130, 8}),
    LText("", IDC_HEADER_STATUS, {140, 128, 120, 8}),
    LText("Comment", -1, {7, 140, 130, 8}),
    EditText(IDC_HEADER_COMMENT, {7, 151, 253, 40}, 0x0004u | 0x0040u | 0x0800u | 0x00200000u),
    DefPushButton("OK", IDOK, {108, 198, 50, 14}),
};
// The height follows from the last row: the button ends at 198 + 14 = 212, and a margin of 7 makes
// 219. An added row moves both.
const user::DialogTemplate kHeader = {.style = kModalStyle,
                                      .rect = {0, 0, 267, 219},
                                      .caption = "FLASH Header Information",
                                      .font = kFont,
                                      .items = kHeaderItems};

// Shows the INF text that CFlashAutoInstallDialog reads from the flash; read-only, as nothing is
// written back.
const user::DialogItem kAutoInstallItems[] = {
    EditText(IDC_AUTO_INSTALL_TEXT, {7, 7, 306, 180}, kMultiLineText),
    DefPushButton("OK", IDOK, {135, 194, 50, 14}),
};
const user::DialogTemplate kAutoInstall = {.style = kModalStyle,
                                           .rect = {0, 0, 320, 215},
                                           .caption = "FLASH Auto Installation",
                                           .font = kFont,
                                           .items = kAutoInstallItems};

// The letter behind each '&' is the access key. The eight commands use eight different letters (i,
// O, T, W, v, D, E, N), so one key press chooses a command; a new item needs an unused letter.
const user::MenuItem kTools[] = {
    {ID_FLASH_INFORMATIONS, "Flash &informations"},
    user::MenuSeparator(),
    {ID_FLASH_OPEN_INS, "&Open INS file"},
    {ID_FLASH_TEST_RAM, "&Test (RAM)"},
    {ID_FLASH_WRITE, "&Write flash"},
    user::MenuSeparator(),
    {ID_FLASH_SAVE, "Sa&ve flash to file"},
    user::MenuSeparator(),
    {ID_FLASH_DISABLE, "&Disable installation"},
    {ID_FLASH_ERASE, "&Erase flash"},
    user::MenuSeparator(),
    {ID_FLASH_NEW_ZOX, "&New Zox"},
};
// The popup has the id 0 because it opens kTools and sends no command itself.
const user::MenuItem kBar[] = {{0, "&Tools", MF_POPUP, kTools}};
const user::MenuTemplate kMenu = {.items = kBar};

// The dialog classes pass these ids to CDialog, so a new dialog needs an entry here besides its
// template.
const user::DialogEntry kDialogs[] = {
    {IDD_FLASH_ASSISTANT, &kAssistant}, {IDD_FLASH_COMMENT, &kComment},           {IDD_FLASH_STATUS, &kStatus},
    {IDD_FLASH_HEADER, &kHeader},       {IDD_FLASH_AUTO_INSTALL, &kAutoInstall},
};
const user::MenuEntry kMenus[] = {{IDR_FLASH_MENU, &kMenu}};
const user::DataEntry kIcons[] = {{IDI_FLASH, {flash_icon_flash_ico, flash_icon_flash_ico_size}}};
// MFC takes the application name from this string id, and that name is the default caption of its
// message boxes.
const user::StringEntry kStrings[] = {{AFX_IDS_APP_TITLE, "Quorva KRT32 (FLASH.DLL)"}};
// Designated initialisers must follow the order in which the struct declares its members, so a
// further list cannot be put just anywhere.
const user::ResourceTable kResources = {
    .dialogs = kDialogs, .strings = kStrings, .menus = kMenus, .icons = kIcons};
KRT_RESOURCES(kResources);

}  // namespace
