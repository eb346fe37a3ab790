// The templates of the TCP/IP Configuration, WLAN Configuration, Real Time Clock and
// Display pages, of the Set Key dialog and of the display task's progress dialog, and the
// Set Key dialog's messages.
#include <windows.h>

#include <commctrl.h>

#include "tcpu_resource.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;

// Describes dialogs and messages as constant tables instead of a resource script. Item arrays feed
// a template, the templates and strings are listed by ID, and one resource table hands both lists
// over at the end. A new dialog therefore needs its items, its template and an entry in the dialog
// list. Positions are in dialog units, which scale with the font, so changing the font resizes
// every dialog here.
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
// The styles of a property page: a child window whose caption the property sheet uses as the tab's
// label.
constexpr DWORD kPageStyle = WS_CHILD | WS_DISABLED | WS_CAPTION | DS_SETFONT;

// The IP address class exists only after the common controls have registered it
// (ICC_INTERNET_CLASSES); before that, creating a dialog with such an item fails.
constexpr user::DialogItem IpAddress(int id, user::DialogRect rect) {
  return Control(WC_IPADDRESSA, "", id, rect, kTabStop);
}

// ---- TCP/IP ----

const user::DialogItem kTcpipItems[] = {
    GroupBox("Use the following IP-address", -1, {7, 7, 108, 74}),
    LText("IP address:", -1, {14, 20, 90, 8}),
    IpAddress(IDC_TCPIP_IP, {14, 30, 94, 13}),
    LText("Subnetmask:", -1, {14, 48, 90, 8}),
    IpAddress(IDC_TCPIP_MASK, {14, 58, 94, 13}),
    PushButton("Apply", IDC_TCPIP_APPLY, {65, 88, 50, 14}),
};
// The width is the group box plus a margin of 7 on both sides: 7 + 108 + 7 = 122.
const user::DialogTemplate kTcpipPage = {
    .style = kPageStyle, .rect = {0, 0, 122, 111}, .caption = "TCP/IP Configuration", .font = kFont, .items = kTcpipItems};

// ---- Real Time Clock ----

const user::DialogItem kRtcItems[] = {
    Control(DATETIMEPICK_CLASSA, "", IDC_RTC_TIME, {60, 20, 90, 14}, DTS_TIMEFORMAT | DTS_RIGHTALIGN | kTabStop),
    Control(DATETIMEPICK_CLASSA, "", IDC_RTC_DATE, {60, 44, 90, 14},
            DTS_SHORTDATEFORMAT | DTS_UPDOWN | DTS_RIGHTALIGN | kTabStop),
    PushButton("Read", IDC_RTC_READ, {45, 80, 50, 14}),
    PushButton("Set", IDC_RTC_SET, {115, 80, 50, 14}),
};
// DTS_UPDOWN gives the date field arrows in place of the drop-down calendar; DTS_TIMEFORMAT
// already includes them. The buttons span 45 to 95 and 115 to 165, which leaves 45 units on either
// side of the 210.
const user::DialogTemplate kRtcPage = {
    .style = kPageStyle, .rect = {0, 0, 210, 154}, .caption = "Real Time Clock", .font = kFont, .items = kRtcItems};

// ---- WLAN ----

constexpr DWORD kDropList = CBS_DROPDOWNLIST | WS_VSCROLL;
// Read-only and masked: the user can neither type into a key field nor read it, while code can
// still set its text.
constexpr DWORD kKeyEdit = ES_PASSWORD | ES_READONLY | ES_AUTOHSCROLL;

// The order of the items is also the tab order. The group opened at Key 1 runs until Save Settings
// opens the next, so the four radio buttons belong together although edit fields and Set buttons
// lie between them. A kGroup on an item in between would split them. The key rows are 17 units
// apart: 128, 145, 162, 179.
const user::DialogItem kWlanItems[] = {
    LText("IP-Address:", -1, {7, 9, 60, 8}),
    IpAddress(IDC_WLAN_IP, {75, 7, 100, 13}),
    LText("Subnetmask:", -1, {7, 27, 60, 8}),
    IpAddress(IDC_WLAN_MASK, {75, 25, 100, 13}),
    LText("SSID:", -1, {7, 45, 60, 8}),
    EditText(IDC_WLAN_SSID, {75, 43, 118, 12}, ES_AUTOHSCROLL),
    LText("Mode:", -1, {7, 63, 60, 8}),
    ComboBox(IDC_WLAN_MODE, {75, 61, 118, 60}, kDropList),
    LText("Channel:", -1, {7, 79, 60, 8}),
    ComboBox(IDC_WLAN_CHANNEL, {75, 77, 118, 120}, kDropList),
    LText("Authentication:", -1, {7, 95, 60, 8}),
    ComboBox(IDC_WLAN_AUTH, {75, 93, 118, 50}, kDropList),
    LText("WEP Encryption:", -1, {7, 111, 60, 8}),
    ComboBox(IDC_WLAN_WEP, {75, 109, 118, 60}, kDropList),
    RadioButton("Key 1:", IDC_WLAN_KEY1_RADIO, {7, 128, 40, 10}, user::dlg::kGroup | kTabStop),
    EditText(IDC_WLAN_KEY1, {50, 127, 100, 12}, kKeyEdit),
    PushButton("Set", IDC_WLAN_SET1, {155, 126, 38, 14}),
    RadioButton("Key 2:", IDC_WLAN_KEY2_RADIO, {7, 145, 40, 10}),
    EditText(IDC_WLAN_KEY2, {50, 144, 100, 12}, kKeyEdit),
    PushButton("Set", IDC_WLAN_SET2, {155, 143, 38, 14}),
    RadioButton("Key 3:", IDC_WLAN_KEY3_RADIO, {7, 162, 40, 10}),
    EditText(IDC_WLAN_KEY3, {50, 161, 100, 12}, kKeyEdit),
    PushButton("Set", IDC_WLAN_SET3, {155, 160, 38, 14}),
    RadioButton("Key 4:", IDC_WLAN_KEY4_RADIO, {7, 179, 40, 10}),
    EditText(IDC_WLAN_KEY4, {50, 178, 100, 12}, kKeyEdit),
    PushButton("Set", IDC_WLAN_SET4, {155, 177, 38, 14}),
    PushButton("Save Settings", IDC_WLAN_SAVE, {7, 196, 70, 14}, user::dlg::kGroup),
    PushButton("Reset", IDC_WLAN_RESET, {123, 196, 70, 14}),
};
// The order matters where code works with list positions: channel "0" is entry 0 and "14" is entry
// 14. kDropList has no CBS_SORT for that reason to hold; sorted as text, "10" would come before
// "2".
const user::DialogInitEntry kWlanInit[] = {
    {IDC_WLAN_MODE, "Infrastructure network"}, {IDC_WLAN_MODE, "Ad hoc network"},
    {IDC_WLAN_MODE, "Pseudo ad hoc network"},
    {IDC_WLAN_CHANNEL, "0"},  {IDC_WLAN_CHANNEL, "1"},  {IDC_WLAN_CHANNEL, "2"},  {IDC_WLAN_CHANNEL, "3"},
    {IDC_WLAN_CHANNEL, "4"},  {IDC_WLAN_CHANNEL, "5"},  {IDC_WLAN_CHANNEL, "6"},  {IDC_WLAN_CHANNEL, "7"},
    {IDC_WLAN_CHANNEL, "8"},  {IDC_WLAN_CHANNEL, "9"},  {IDC_WLAN_CHANNEL, "10"}, {IDC_WLAN_CHANNEL, "11"},
    {IDC_WLAN_CHANNEL, "12"}, {IDC_WLAN_CHANNEL, "13"}, {IDC_WLAN_CHANNEL, "14"},
    {IDC_WLAN_AUTH, "Open System"}, {IDC_WLAN_AUTH, "Shared Key"},
    {IDC_WLAN_WEP, "Disabled"}, {IDC_WLAN_WEP, "64-Bit"}, {IDC_WLAN_WEP, "128-Bit"},
};
// The init list belongs to the template, so the combo boxes have their entries without code in the
// page.
const user::DialogTemplate kWlanPage = {.style = kPageStyle,
                                        .rect = {0, 0, 200, 215},
                                        .caption = "WLAN Configuration",
                                        .font = kFont,
                                        .items = kWlanItems,
                                        .init = kWlanInit};

// Both fields are masked, so the key is typed twice to catch a slip. Neither field limits length
// or characters here.
const user::DialogItem kSetKeyItems[] = {
    LText("Key:", -1, {7, 9, 50, 8}),
    EditText(IDC_SETKEY_KEY, {60, 7, 119, 12}, ES_PASSWORD | ES_AUTOHSCROLL),
    LText("Repetition:", -1, {7, 27, 50, 8}),
    EditText(IDC_SETKEY_REPEAT, {60, 25, 119, 12}, ES_PASSWORD | ES_AUTOHSCROLL),
    DefPushButton("OK", IDOK, {40, 69, 50, 14}),
    PushButton("Abbrechen", IDCANCEL, {96, 69, 50, 14}),
};
// IDOK and IDCANCEL also receive Enter and Esc, whatever text the buttons show.
const user::DialogTemplate kSetKeyDialog = {.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                                            .rect = {0, 0, 186, 90},
                                            .caption = "Set Key",
                                            .font = kFont,
                                            .items = kSetKeyItems};

// ---- Display ----

const user::DialogItem kDisplayItems[] = {
    LText("Display Type:", -1, {7, 7, 110, 8}),
    ComboBox(IDC_DISPLAY_TYPE, {7, 18, 110, 60}, kDropList),
    LText("Font-Size:", -1, {7, 38, 110, 8}),
    ComboBox(IDC_DISPLAY_FONT, {7, 49, 110, 90}, kDropList),
    LText("Contrast:", -1, {140, 7, 115, 8}),
    Control(TRACKBAR_CLASSA, "", IDC_DISPLAY_CONTRAST, {140, 18, 115, 15}, TBS_HORZ | TBS_NOTICKS | kTabStop),
    LText("Brightness:", -1, {140, 38, 115, 8}),
    Control(TRACKBAR_CLASSA, "", IDC_DISPLAY_BRIGHTNESS, {140, 49, 115, 15}, TBS_HORZ | TBS_NOTICKS | kTabStop),
    LText("Display Text:", -1, {7, 72, 110, 8}),
    EditText(IDC_DISPLAY_TEXT, {7, 83, 248, 132},
             ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL),
};
// With ES_WANTRETURN, Enter starts a new line in the text instead of pressing a default button,
// and with ES_AUTOHSCROLL long lines scroll rather than wrap. The combo boxes have no init list
// and start empty; the trackbars start with the control's default range of 0 to 100.
const user::DialogTemplate kDisplayPage = {
    .style = kPageStyle, .rect = {0, 0, 262, 222}, .caption = "Display", .font = kFont, .items = kDisplayItems};

// There is no button, so closing the dialog is up to the code that opened it.
const user::DialogItem kInstallingItems[] = {
    LText("Installing task for the display... \nThis can take up to 30 seconds.", -1, {7, 5, 107, 24}),
};
// WS_VISIBLE shows the window on creation, which a modeless dialog needs unless code calls
// ShowWindow.
const user::DialogTemplate kInstallingDialog = {.style = WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT,
                                                .rect = {0, 0, 121, 33},
                                                .caption = "Loading MDD...",
                                                .font = kFont,
                                                .items = kInstallingItems};

// The two lengths follow from WEP, which adds a 24-bit initialization vector to the key: 10 digits
// are 40 bits, making 64, and 26 digits are 104 bits, making 128.
const user::StringEntry kStrings[] = {
    {IDS_KEYS_DIFFER, "The two keys are different."},
    {IDS_KEY_10_DIGITS, "The key must have 10 hexadecimal numbers."},
    {IDS_KEY_26_DIGITS, "The key must have 26 hexadecimal numbers."},
    {IDS_KEY_HEX_ONLY, "The key must consist of hexadecimal numbers only."},
    {IDS_ADAPT_KEYS, "Please adapt the keys."},
};

// Pairs each ID with the address of its template, so the templates must be objects that outlive
// the table, as these constants do.
const user::DialogEntry kDialogs[] = {
    {IDD_PROPPAGE_TCPIP, &kTcpipPage},
    {IDD_PROPPAGE_RTC, &kRtcPage},
    {IDD_PROPPAGE_WLAN, &kWlanPage},
    {IDD_SET_KEY, &kSetKeyDialog},
    {IDD_PROPPAGE_DISPLAY, &kDisplayPage},
    {IDD_INSTALLING_DISPLAY, &kInstallingDialog},
};
// Members not named here, such as menus and icons, keep their defaults.
const user::ResourceTable kResources = {.dialogs = kDialogs, .strings = kStrings};
KRT_RESOURCES(kResources);

}  // namespace
