// The T-S03 plug-in's resources: its icon, the channel page, the "Selftest" page and the
// "Channel Settings" dialog.
#include <windows.h>

#include "a_ts03_icon.h"
#include "ts03.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;

// Describes the dialogs and the icon as constant tables. Item arrays feed the templates, the
// templates and the icon bytes are listed under their IDs, and one resource table is registered
// through KRT_RESOURCES. The page and dialog classes reach their controls only through these IDs,
// so an ID changed here must agree with the message maps and data exchange.
constexpr DWORD kPageStyle = 0x40000000u | 0x08000000u | 0x00C00000u | 0x40u;  // child, disabled, caption, DS_SETFONT
// The user can pick from the list but not type, so a selection is one of the filled items and
// carries that item's code.
constexpr DWORD kDropList = 0x0003u | 0x00200000u | kTabStop;                 // CBS_DROPDOWNLIST | WS_VSCROLL
constexpr DWORD kLine = 0x0080u;                                               // ES_AUTOHSCROLL
// Read-only stops typing but not SetDlgItemText or EM_REPLACESEL, which is how the pages fill
// these boxes. Multiline is needed because the texts contain line breaks.
constexpr DWORD kShown = 0x0004u | 0x0040u | 0x0800u | 0x00200000u;            // multiline, auto-scrolled, read-only, WS_VSCROLL
// Only digits can be typed, but no range is enforced; the baud rate's range is checked in data
// exchange and the repetition rate's minimum when Enter is pressed.
constexpr DWORD kNumber = 0x2000u | kLine;                                     // ES_NUMBER
constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// Item rectangles are in dialog units, which scale with the font, so another face or size resizes
// every layout here.
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};

// Labels and frames use -1 because no code looks them up. Rectangles are x, y, width, height: the
// settings frame starts at 138 and is 80 high, so it ends at 218 inside the page's 225.
const user::DialogItem kComItems[] = {
    LText("Transmit Data:", -1, {7, 8, 60, 8}),
    EditText(IDC_COM_TRANSMIT_TEXT, {7, 19, 150, 12}, kLine),
    PushButton("Transmit", IDC_COM_TRANSMIT, {165, 18, 50, 14}),
    LText("Receive Data:", -1, {7, 40, 60, 8}),
    EditText(IDC_COM_RECEIVE_TEXT, {7, 51, 150, 80}, kShown),
    PushButton("Receive", IDC_COM_RECEIVE, {165, 51, 50, 14}),
    PushButton("Clear", IDC_COM_CLEAR, {165, 68, 50, 14}),
    GroupBox("Settings", -1, {7, 138, 215, 80}),
    EditText(IDC_COM_SETTINGS, {13, 150, 145, 62}, kShown),
    PushButton("Change ...", IDC_COM_CHANGE, {165, 150, 50, 14}),
};
// One template serves both channel pages; CProppageCom is created twice with different channel
// numbers.
const user::DialogTemplate kComPage = {
    .style = kPageStyle, .rect = {0, 0, 300, 225}, .caption = "Com", .font = kFont, .items = kComItems};

// Channel B's controls are channel A's moved 145 units to the right, for example 13 to 158 and 98
// to 243. A change to one column needs the same change in the other to keep them aligned.
const user::DialogItem kTestItems[] = {
    GroupBox("Settings", -1, {7, 4, 286, 62}),
    EditText(IDC_TEST_SETTINGS, {13, 14, 215, 48}, kShown),
    PushButton("Change", IDC_TEST_CHANGE, {235, 14, 50, 14}),
    GroupBox("Channel A", -1, {7, 68, 141, 130}),
    EditText(IDC_A_TRANSMIT_TEXT, {13, 79, 80, 12}, kLine),
    PushButton("Transmit", IDC_A_TRANSMIT, {98, 78, 45, 14}),
    EditText(IDC_A_RECEIVE_TEXT, {13, 96, 80, 60}, kShown),
    PushButton("Receive", IDC_A_RECEIVE, {98, 96, 45, 14}),
    PushButton("Clear", IDC_A_CLEAR, {98, 113, 45, 14}),
    CheckBox("Transmit permanently", IDC_A_TRANSMIT_PERMANENTLY, {13, 160, 100, 10}),
    CheckBox("Receive permanently", IDC_A_RECEIVE_PERMANENTLY, {13, 172, 100, 10}),
    CheckBox("     Loopback", IDC_A_LOOPBACK, {13, 184, 100, 10}),
    GroupBox("Channel B", -1, {152, 68, 141, 130}),
    EditText(IDC_B_TRANSMIT_TEXT, {158, 79, 80, 12}, kLine),
    PushButton("Transmit", IDC_B_TRANSMIT, {243, 78, 45, 14}),
    EditText(IDC_B_RECEIVE_TEXT, {158, 96, 80, 60}, kShown),
    PushButton("Receive", IDC_B_RECEIVE, {243, 96, 45, 14}),
    PushButton("Clear", IDC_B_CLEAR, {243, 113, 45, 14}),
    CheckBox("Transmit permanently", IDC_B_TRANSMIT_PERMANENTLY, {158, 160, 100, 10}),
    CheckBox("Receive permanently", IDC_B_RECEIVE_PERMANENTLY, {158, 172, 100, 10}),
    CheckBox("     Loopback", IDC_B_LOOPBACK, {158, 184, 100, 10}),
    LText("Repetition rate", -1, {7, 204, 50, 8}),
    EditText(IDC_REPETITION_RATE, {60, 202, 35, 12}, kNumber),
    LText("ms", -1, {98, 204, 12, 8}),
    Control("msctls_progress32", "", IDC_PROGRESS, {120, 203, 173, 10}, kBorder),
    LText("For point-to-point tests, connect the two channels of the T-S03. Depending on the mode used the "
          "following connections are required (RCV->TMT, RTS->CTS etc.).",
          -1, {7, 220, 286, 18}),
    LText(" For loopback tests select the checkbox 'Loopback' and connect the pins RCV->TMT, RTS->CTS of the same "
          "channel.",
          -1, {7, 240, 286, 18}),
};
const user::DialogTemplate kTestPage = {
    .style = kPageStyle, .rect = {0, 0, 300, 262}, .caption = "Selftest", .font = kFont, .items = kTestItems};

// A combo box's height includes its dropped list, hence 60 or 70 units in rows only 18 apart. The
// lists are empty here and are filled when the dialog is initialised.
const user::DialogItem kSettingsItems[] = {
    LText("Type:", -1, {10, 12, 80, 8}),
    ComboBox(IDC_LINE_TYPE, {95, 10, 60, 60}, kDropList),
    LText("Flow Control:", -1, {10, 30, 80, 8}),
    ComboBox(IDC_FLOW_CONTROL, {95, 28, 60, 60}, kDropList),
    LText("Baud Rate:", -1, {10, 48, 80, 8}),
    EditText(IDC_BAUD_RATE, {95, 46, 60, 12}, kNumber),
    LText("Number of bits per byte:", -1, {10, 66, 80, 8}),
    ComboBox(IDC_CHAR_SIZE, {95, 64, 60, 70}, kDropList),
    LText("Parity:", -1, {10, 84, 80, 8}),
    ComboBox(IDC_PARITY, {95, 82, 60, 60}, kDropList),
    LText("Stop Bits:", -1, {10, 102, 80, 8}),
    ComboBox(IDC_STOP_BITS, {95, 100, 60, 60}, kDropList),
    DefPushButton("OK", IDOK, {170, 10, 50, 14}),
    PushButton("Cancel", IDCANCEL, {170, 28, 50, 14}),
};
const user::DialogTemplate kSettings = {
    .style = kModal, .rect = {0, 0, 230, 122}, .caption = "Channel Settings", .font = kFont, .items = kSettingsItems};

// Each ID must be the one its class passes to the CPropertyPage or CDialog constructor, or the
// dialog cannot be created.
const user::DialogEntry kDialogs[] = {
    {IDD_PROPPAGE_COM, &kComPage}, {IDD_PROPPAGE_TEST, &kTestPage}, {IDD_SERIAL_SETTINGS, &kSettings}};
// The same icon ID is handed to TARBUS_MODULE_PLUGIN.
const user::DataEntry kIcons[] = {{IDI_TS03, {TARBUS_ICON, TARBUS_ICON_SIZE}}};
const user::ResourceTable kResources = {.dialogs = kDialogs, .icons = kIcons};
KRT_RESOURCES(kResources);

}  // namespace
