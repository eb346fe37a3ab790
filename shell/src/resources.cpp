// KRT32's resources: dialogs, the main menu and accelerators, strings, bitmaps and icons.
#include "shell_res.h"
#include "shell_resource.h"
#include <afxwin.h>
#include <windows.h>

#include "user/resource.h"

namespace {

using namespace user::dlg;

// The four bits do not overlap and add up to 0x80C80040. DS_SETFONT says that a point size and
// face name belong to the template, so every dialog style here carries it, because every template
// sets kFont.
constexpr DWORD kPopup = 0x80000000u | 0x00C00000u | 0x00080000u | 0x40u;  // popup, caption, system menu, DS_SETFONT
constexpr DWORD kModalFrame = 0x80u;                                        // DS_MODALFRAME
// Windows places a dialog with this bit in the middle of the work area, so the 0, 0 origin of such
// a template is not where it appears.
constexpr DWORD kCentre = 0x0800u;                                          // DS_CENTER
// A static control with this type shows a bitmap resource instead of text, which is why the splash
// picture gives IDB_SPLASH where other statics give a string.
constexpr DWORD kBitmapStatic = 0x000Eu;                                    // SS_BITMAP
// The user can only pick from the list, not type into it; the scroll bar serves lists longer than
// the dropped height.
constexpr DWORD kDropDownList = 0x0003u | 0x00200000u;                      // CBS_DROPDOWNLIST | WS_VSCROLL
// ES_NUMBER is left out, so the box accepts any character, a minus sign included.
constexpr DWORD kSignedNumber = 0x0080u;                                    // ES_AUTOHSCROLL
// Dialog rectangles are measured in units derived from the font, so another face or size rescales
// every dialog below along with its controls.
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};

// The about box.
const user::DialogItem kAboutItems[] = {
    Icon(IDR_MAINFRAME, -1, {11, 17, 20, 20}),
    LText("", IDC_ABOUT_MAKER, {40, 10, 180, 8}),
    LText("KRT32 Version", -1, {40, 25, 60, 8}),
    LText("", IDC_ABOUT_VERSION, {100, 25, 120, 8}),
    LText("", IDC_ABOUT_NOTICE, {40, 40, 180, 20}),
    DefPushButton("OK", IDOK, {176, 64, 50, 14}, kGroup),
};
// The three empty texts have ids of their own so that they can be filled at run time; the items
// with id -1 are fixed. The button ends at 176 + 50 = 226 across and 64 + 14 = 78 down, inside the
// 235 by 85 frame.
const user::DialogTemplate kAbout = {
    .style = kPopup | kModalFrame,
    .rect = {0, 0, 235, 85},
    .caption = "About KRT32",
    .font = kFont,
    .items = kAboutItems,
};

// The board bar: the board list and the Reset, Start and help buttons.
const user::DialogItem kBoardBarItems[] = {
    ComboBox(IDC_BOARD_LIST, {5, 4, 170, 120}, kDropDownList),
    PushButton("Reset", IDC_RESET, {182, 3, 40, 14}),
    PushButton("Start", IDC_START, {226, 3, 40, 14}),
    PushButton("?", IDC_HELP_BUTTON, {270, 3, 14, 14}),
};
// A child window without a caption, only 20 units high. The board list's height of 120 is that of
// the opened list, so it may exceed the bar; the closed box takes its height from the font.
const user::DialogTemplate kBoardBar = {
    .style = WS_CHILD | 0x40u,
    .rect = {0, 0, 290, 20},
    .font = kFont,
    .items = kBoardBarItems,
};

// The splash notice: the picture and the version line.
const user::DialogItem kSplashItems[] = {
    Control(user::kStaticAtom, IDB_SPLASH, -1, {5, 5, 160, 46}, kBitmapStatic),
    CText("", IDC_NOTICE_TEXT, {5, 56, 160, 10}),
};
// There is neither a system menu bit nor a button, so the user has no close box and the program
// must take the window down itself. The picture is 160 wide with a margin of 5 on both sides,
// which gives the width of 170.
const user::DialogTemplate kSplash = {
    .style = 0x80000000u | 0x00C00000u | 0x40u | kModalFrame | kCentre,  // popup, caption, DS_SETFONT
    .rect = {0, 0, 170, 72},
    .caption = "Quorva - KRT32",
    .font = kFont,
    .items = kSplashItems,
};

// The change of an older-family board's type.
const user::DialogItem kBoardTypeItems[] = {
    LText("Type of board:", -1, {10, 12, 60, 8}),
    EditText(IDC_BOARD_TYPE, {75, 10, 40, 12}, kSignedNumber),
    DefPushButton("OK", IDOK, {130, 7, 50, 14}),
    PushButton("Cancel", IDCANCEL, {130, 24, 50, 14}),
};
// IDOK and IDCANCEL are the ids that the standard dialog handling knows: Enter presses the default
// OK button and Escape acts as Cancel.
const user::DialogTemplate kBoardType = {
    .style = kPopup | kModalFrame,
    .rect = {0, 0, 190, 45},
    .caption = "Change Board Type",
    .font = kFont,
    .items = kBoardTypeItems,
};

// The notice while the boards are asked for their status.
const user::DialogItem kBoardStatusItems[] = {
    LText("RECEIVING STATUS OF ALL INSTALLED BOARDS...\n\nPlease ensure that all installed carrier boards (see "
          "'Quorva boards' in the Control Panel) are connected correctly and  switched on. Otherwise this can take "
          "up to a few minutes...",
          IDC_NOTICE_TEXT, {10, 10, 220, 50}),
};
// As with the splash, nothing in this window lets the user close it. Both use IDC_NOTICE_TEXT,
// which is allowed because a control id has to be unique only within its own dialog.
const user::DialogTemplate kBoardStatus = {
    .style = 0x80000000u | 0x00C00000u | 0x40u | kModalFrame | kCentre,
    .rect = {0, 0, 240, 68},
    .caption = "Receiving Board Status...",
    .font = kFont,
    .items = kBoardStatusItems,
};

// The settings sheet's pages.
constexpr DWORD kPage = 0x40000000u | 0x08000000u | 0x00C00000u | 0x40u;  // child, disabled, caption, DS_SETFONT
// Letters can still be typed; DDX_Text refuses them when the page is read, and ExchangeWord then
// holds the number to 0 to 65535.
constexpr DWORD kUnsignedNumber = 0x0080u;  // ES_AUTOHSCROLL: the data exchange checks the number
// The order of the radio buttons is part of the settings logic: DDX_Radio numbers them from the
// one with kGroup, giving 0, 1 and 2 for kNoAutoload, kRom and kRam. The kGroup on the file box
// ends the group after "RAM:". Moving a button or dropping either flag would change which choice
// is stored.
const user::DialogItem kZoxItems[] = {
    GroupBox("Autoload the following Zox after RESET", -1, {7, 7, 236, 80}),
    RadioButton("Do not autoload", IDC_ZOX_NO_AUTOLOAD, {17, 22, 100, 10}, kGroup | kTabStop),
    RadioButton("ROM", IDC_ZOX_ROM, {17, 37, 100, 10}),
    RadioButton("RAM:", IDC_ZOX_RAM, {17, 52, 40, 10}),
    EditText(IDC_ZOX_FILE, {60, 51, 175, 12}, 0x0080u | kGroup),
    PushButton("Browse ...", IDC_ZOX_BROWSE, {175, 67, 60, 14}),
};
// The caption is only a default, since SetCaption puts its own title on the tab. That lets one
// template serve both the ORB-P11 and the ORB-P12 page in the same sheet.
const user::DialogTemplate kZoxPage = {
    .style = kPage, .rect = {0, 0, 250, 95}, .caption = "Zox-Autoload", .font = kFont, .items = kZoxItems};
// The number counts tenths of a second: 50 means 5 s, and the largest accepted value, 65535, means
// 6553.5 s.
const user::DialogItem kTimeoutItems[] = {
    GroupBox("Timeout", -1, {7, 7, 236, 40}),
    EditText(IDC_TIMEOUT_VALUE, {17, 23, 60, 12}, kUnsignedNumber),
    LText("* 0.1 s", -1, {82, 25, 40, 8}),
};
const user::DialogTemplate kTimeoutPage = {
    .style = kPage, .rect = {0, 0, 250, 95}, .caption = "Reset Timeout", .font = kFont, .items = kTimeoutItems};
// IDC_MDD_TASK has the same number, 1049, as IDC_ZOX_NO_AUTOLOAD. The two do not clash because
// each page looks up controls among its own children; they must never be put on one page.
const user::DialogItem kMddItems[] = {
    GroupBox("MDD for Base Board", -1, {7, 7, 236, 60}),
    CheckBox("Use MDD for Base Board", IDC_MDD_USE, {17, 22, 120, 10}),
    LText("Task Number:", -1, {17, 42, 50, 8}),
    EditText(IDC_MDD_TASK, {70, 40, 50, 12}, kUnsignedNumber),
};
// OnSettings adds this page only for board types that have an index from QvxTypeIndex.
const user::DialogTemplate kMddPage = {
    .style = kPage, .rect = {0, 0, 250, 95}, .caption = "MDD", .font = kFont, .items = kMddItems};

// The settings page classes find their templates through this table: their IDD values 106, 246 and
// 247 in settings.h must stay equal to the three IDD_SETTINGS ids. The entries hold pointers, so
// the templates have to be objects that live as long as the program.
const user::DialogEntry kDialogs[] = {
    {IDD_SETTINGS_ZOX, &kZoxPage},     {IDD_SETTINGS_TIMEOUT, &kTimeoutPage}, {IDD_SETTINGS_MDD, &kMddPage},
    {IDD_ABOUTBOX, &kAbout},           {IDD_BOARD_BAR, &kBoardBar},       {IDD_SPLASH, &kSplash},
    {IDD_CHANGE_BOARD_TYPE, &kBoardType}, {IDD_BOARD_STATUS, &kBoardStatus},
};

// The main menu.
const user::MenuItem kFileItems[] = {{ID_APP_EXIT, "E&xit"}};
const user::MenuItem kOptionsItems[] = {{ID_SETTINGS, "Settings"}};
const user::MenuItem kWindowItems[] = {{ID_WINDOW_CLOSE_ALL, "Close Al&l"}};
// The text after the tab is only a label, with Strg being the German name of the Ctrl key. The
// keys themselves work through kAccels, so a changed shortcut has to be changed in both places.
const user::MenuItem kToolsItems[] = {
    {ID_INS_EDITOR, "INS-File &Editor\tStrg+E"},
    {ID_INS_EXECUTE, "Execute &INS-File\tStrg+I"},
    user::MenuSeparator(),
    {ID_CHANNEL_MANAGER, "Channel &Manager"},
    user::MenuSeparator(),
    {ID_HELPDESK_FILE, "&Helpdesk File"},
    user::MenuSeparator(),
    {ID_VERSIONS, "Driver/Library &Version"},
    user::MenuSeparator(),
    {ID_ORB_SWITCH, "Orb Switch"},
    {ID_UPDATE_WINCE, "Update Windows CE"},
    {ID_CLEAN_BOOT, "Clean Boot ORB-16"},
    {ID_TARBUS_ERROR_CODES, "Tarbus Error codes"},
};
// F1 is not tied to an entry of this menu: it sends ID_HELP, while the first item sends
// ID_HELP_KRT32.
const user::MenuItem kHelpItems[] = {
    {ID_HELP_KRT32, "&KRT32"},
    {ID_HELP_CHANNEL_MANAGER, "Channel-&Manager"},
    user::MenuSeparator(),
    {ID_APP_ABOUT, "&About KRT32 ..."},
};
// The top entries have id 0 because they open a submenu and send no command. Their order here is
// the order on the bar.
const user::MenuItem kBarItems[] = {
    {0, "&File", 0, kFileItems},   {0, "&Options", 0, kOptionsItems}, {0, "&Window", 0, kWindowItems},
    {0, "&Tools", 0, kToolsItems}, {0, "&Help", 0, kHelpItems},
};
const user::MenuTemplate kMenu = {kBarItems};
// Menu, accelerators, title string and icon all use IDR_MAINFRAME, the pattern of MFC's LoadFrame,
// which fetches them through a single id.
const user::MenuEntry kMenus[] = {{IDR_MAINFRAME, &kMenu}};

// With FVIRTKEY the letters are virtual key codes, which equal the capital letters, so lower-case
// letters must not be used here. The modifiers have to match exactly: Alt+S sends IDC_START,
// whereas Ctrl+Shift+Alt+S sends ID_SUPERVISOR_MODE. Alt+R and Alt+S use the ids of the board
// bar's buttons, so key and button share one command.
const ACCEL kAccels[] = {
    {FALT | FVIRTKEY, 'B', ID_BOARD_LIST_KEY},
    {FALT | FVIRTKEY, 'R', IDC_RESET},
    {FALT | FVIRTKEY, 'S', IDC_START},
    {FCONTROL | FVIRTKEY, 'E', ID_INS_EDITOR},
    {FCONTROL | FVIRTKEY, 'I', ID_INS_EXECUTE},
    {FCONTROL | FALT | FVIRTKEY, 'T', ID_CHANGE_BOARD_TYPE},
    {FCONTROL | FSHIFT | FALT | FVIRTKEY, 'U', ID_USER_MODE},
    {FCONTROL | FSHIFT | FALT | FVIRTKEY, 'S', ID_SUPERVISOR_MODE},
    {FCONTROL | FSHIFT | FALT | FVIRTKEY, 'D', ID_SUPER_SUPERVISOR_MODE},
    {FVIRTKEY, VK_F1, ID_HELP},
};
const user::AcceleratorEntry kAccelerators[] = {{IDR_MAINFRAME, kAccels}};

// Strings are found by number alone, so control, command and message ids must not collide in this
// table. MFC takes the prompt of a menu command from the string with the command's own id. The
// blanks at the end of "Slot " and "Channel " matter, since the tree appends the number or letter
// directly, as in "Slot 3: ".
const user::StringEntry kStrings[] = {
    {IDR_MAINFRAME, "KRT32"},
    // Board bar tool tips.
    {IDC_RESET, "Reset selected Quorva board"},
    {IDC_BOARD_LIST, "Select new Quorva board"},
    {IDC_START, "Start selected Quorva board"},
    {IDC_HELP_BUTTON, "Show help"},
    // Status-bar prompts of the menu.
    {ID_WINDOW_CLOSE_ALL, "Close all windows"},
    {ID_HELP_KRT32, "Show KRT32 help"},
    {ID_HELPDESK_FILE, "Generate Quorva helpdesk file"},
    {ID_VERSIONS, "Get version information about libraries and drivers"},
    {ID_INS_EDITOR, "Show INS-File Editor to create and execute INS-Files"},
    {ID_INS_EXECUTE, "Execute INS-File"},
    {ID_TARBUS_ERROR_CODES, "Get error code information"},
    {ID_SETTINGS, "Settings"},
    {ID_UPDATE_WINCE, "Update Windows CE Image"},
    {ID_CLEAN_BOOT, "Skip execution of INS files from flash"},
    // Messages.
    {IDS_MODULE_FILE_ERROR, "Module-File Error!"},
    {IDS_NO_BOARD_INSTALLED, "No Quorva board installed!\r\nPlease install board."},
    {IDS_DLL_NOT_LOADED, "Error! DLL could not be loaded!"},
    {IDS_FUNCTION_NOT_LOADED, "Error! Function could not be loaded!"},
    {IDS_ZOX_NO_MDD, "The installed Zox is not supporting Module Device Driver!\r\nPlease install other Zox."},
    {IDS_SLOT, "Slot "},
    {IDS_SLOT_EMPTY, " "},
    {IDS_JPORT_FILE_ERROR, "J-Port-File Error!"},
    {IDS_CHANNEL, "Channel "},
    {IDS_CHANNEL_EMPTY, " "},
    {IDS_TITLE_SUPERVISOR, "KRT32 - Supervisor mode"},
    {IDS_MINI_ZOX_RESET, "Mini-Zox active.\r\nDo you want to RESET your board now?"},
    {IDS_TITLE_SUPER_SUPERVISOR, "KRT32 - SuperSupervisor mode"},
    {IDS_NOT_SUPPORTED, "Sorry, this module is not supported by KRT32."},
};

// A tree image's id is IDI_TREE_BASE plus the image index given to AddTreeItem: the "CPU" item
// uses index 4 and so icon 304. Indexes 24 to 27 have no entry, and the later ones must not be
// moved down to fill the gap, or existing tree items would show other pictures.
const user::DataEntry kIcons[] = {
    {IDR_MAINFRAME, {shell_res_krt32_ico, shell_res_krt32_ico_size}},
    {IDI_TREE_DEFAULT, {shell_res_tree_default_ico, shell_res_tree_default_ico_size}},
    {IDI_TREE_BASE + 0, {shell_res_tree_00_ico, shell_res_tree_00_ico_size}},
    {IDI_TREE_BASE + 1, {shell_res_tree_01_ico, shell_res_tree_01_ico_size}},
    {IDI_TREE_BASE + 2, {shell_res_tree_02_ico, shell_res_tree_02_ico_size}},
    {IDI_TREE_BASE + 3, {shell_res_tree_03_ico, shell_res_tree_03_ico_size}},
    {IDI_TREE_BASE + 4, {shell_res_tree_04_ico, shell_res_tree_04_ico_size}},
    {IDI_TREE_BASE + 5, {shell_res_tree_05_ico, shell_res_tree_05_ico_size}},
    {IDI_TREE_BASE + 6, {shell_res_tree_06_ico, shell_res_tree_06_ico_size}},
    {IDI_TREE_BASE + 7, {shell_res_tree_07_ico, shell_res_tree_07_ico_size}},
    {IDI_TREE_BASE + 8, {shell_res_tree_08_ico, shell_res_tree_08_ico_size}},
    {IDI_TREE_BASE + 9, {shell_res_tree_09_ico, shell_res_tree_09_ico_size}},
    {IDI_TREE_BASE + 10, {shell_res_tree_10_ico, shell_res_tree_10_ico_size}},
    {IDI_TREE_BASE + 11, {shell_res_tree_11_ico, shell_res_tree_11_ico_size}},
    {IDI_TREE_BASE + 12, {shell_res_tree_12_ico, shell_res_tree_12_ico_size}},
    {IDI_TREE_BASE + 13, {shell_res_tree_13_ico, shell_res_tree_13_ico_size}},
    {IDI_TREE_BASE + 14, {shell_res_tree_14_ico, shell_res_tree_14_ico_size}},
    {IDI_TREE_BASE + 15, {shell_res_tree_15_ico, shell_res_tree_15_ico_size}},
    {IDI_TREE_BASE + 16, {shell_res_tree_16_ico, shell_res_tree_16_ico_size}},
    {IDI_TREE_BASE + 17, {shell_res_tree_17_ico, shell_res_tree_17_ico_size}},
    {IDI_TREE_BASE + 18, {shell_res_tree_18_ico, shell_res_tree_18_ico_size}},
    {IDI_TREE_BASE + 19, {shell_res_tree_19_ico, shell_res_tree_19_ico_size}},
    {IDI_TREE_BASE + 20, {shell_res_tree_20_ico, shell_res_tree_20_ico_size}},
    {IDI_TREE_BASE + 21, {shell_res_tree_21_ico, shell_res_tree_21_ico_size}},
    {IDI_TREE_BASE + 22, {shell_res_tree_22_ico, shell_res_tree_22_ico_size}},
    {IDI_TREE_BASE + 23, {shell_res_tree_23_ico, shell_res_tree_23_ico_size}},
    {IDI_TREE_BASE + 28, {shell_res_tree_28_ico, shell_res_tree_28_ico_size}},
    {IDI_TREE_BASE + 29, {shell_res_tree_29_ico, shell_res_tree_29_ico_size}},
    {IDI_TREE_BASE + 30, {shell_res_tree_30_ico, shell_res_tree_30_ico_size}},
    {IDI_TREE_BASE + 31, {shell_res_tree_31_ico, shell_res_tree_31_ico_size}},
    {IDI_TREE_BASE + 32, {shell_res_tree_32_ico, shell_res_tree_32_ico_size}},
    {IDI_TREE_BASE + 33, {shell_res_tree_33_ico, shell_res_tree_33_ico_size}},
    {IDI_TREE_BASE + 34, {shell_res_tree_34_ico, shell_res_tree_34_ico_size}},
    {IDI_TREE_BASE + 35, {shell_res_tree_35_ico, shell_res_tree_35_ico_size}},
    {IDI_TREE_BASE + 36, {shell_res_tree_36_ico, shell_res_tree_36_ico_size}},
    {IDI_TREE_BASE + 37, {shell_res_tree_37_ico, shell_res_tree_37_ico_size}},
    {IDI_TREE_BASE + 38, {shell_res_tree_38_ico, shell_res_tree_38_ico_size}},
    {IDI_TREE_BASE + 39, {shell_res_tree_39_ico, shell_res_tree_39_ico_size}},
    {IDI_TREE_BASE + 40, {shell_res_tree_40_ico, shell_res_tree_40_ico_size}},
    {IDI_TREE_BASE + 41, {shell_res_tree_41_ico, shell_res_tree_41_ico_size}},
};
// The picture control of the splash dialog refers to this entry by its id, so both must keep the
// same number.
const user::DataEntry kBitmaps[] = {{IDB_SPLASH, {shell_res_splash_bmp, shell_res_splash_bmp_size}}};

// Designated initializers have to follow the order in which the struct declares its members, so a
// new table goes in at its declared place.
const user::ResourceTable kResources = {
    .dialogs = kDialogs,
    .strings = kStrings,
    .menus = kMenus,
    .accelerators = kAccelerators,
    .bitmaps = kBitmaps,
    .icons = kIcons,
};
// The tables have internal linkage, so they leave this source only through this macro; a table
// left out of kResources is not passed on.
KRT_RESOURCES(kResources);

}  // namespace
