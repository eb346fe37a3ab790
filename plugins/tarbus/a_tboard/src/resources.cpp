// a_tboard's resources: its page templates, the board pictures, the block diagram and the
// sheet's icon.
#include <windows.h>

#include "tboard_res.h"
#include "tboard_resource.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;

// Holds the page templates, board pictures and icon as constant tables, with the layout computed
// at compile time from a few measures. Item arrays feed templates, kDialogs and the data tables
// map ids to them, and kResources passes the whole set to KRT_RESOURCES. The page classes find
// their template and pictures by these ids, so an id must match on both sides.
constexpr DWORD kPageStyle = 0x40000000u | 0x08000000u | 0x00C00000u | 0x40u;  // child, disabled, caption, DS_SETFONT
constexpr DWORD kReadOnly = 0x0800u | 0x0080u;                                  // ES_READONLY | ES_AUTOHSCROLL
constexpr DWORD kMultiLineReadOnly = 0x0004u | 0x0040u | 0x0800u | 0x00200000u;  // multi-line, auto-vscroll, read-only, WS_VSCROLL
// SS_REALSIZEIMAGE keeps the control at its template size instead of letting it take on the
// bitmap's.
constexpr DWORD kRealSizeBitmap = 0x000Eu | 0x0800u;                            // SS_BITMAP | SS_REALSIZEIMAGE
// The check box looks like a push button that stays down while checked, and its text shows the
// state; the pages change it between "on" and "off".
constexpr DWORD kPushLike = 0x1000u;                                            // BS_PUSHLIKE
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
constexpr user::DialogRect kPageRect = {0, 0, 415, 270};
// Fields end at 80 + 170 = 250, inside the group box, whose right edge is at 257.
constexpr short kLabelX = 15, kEditX = 80, kEditW = 170, kRow = 16, kTop = 20;

// Top of a row in dialog units: row 3 is at 20 + 3 * 16 = 68. Labels add 2 so that their text
// lines up with that of the taller edit field.
constexpr short RowY(int row) { return short(kTop + row * kRow); }

// ---- General
const user::DialogItem kGeneralItems[] = {
    GroupBox("BOARD INFORMATION", -1, {7, 7, 250, 256}),
    LText("Type:", -1, {kLabelX, short(RowY(0) + 2), 62, 8}),
    EditText(IDC_EDIT_TYPE, {kEditX, RowY(0), kEditW, 12}, kReadOnly),
    LText("Board ID:", -1, {kLabelX, short(RowY(1) + 2), 62, 8}),
    EditText(IDC_EDIT_BOARD_ID, {kEditX, RowY(1), kEditW, 12}, kReadOnly),
    LText("Slot / Layer:", -1, {kLabelX, short(RowY(2) + 2), 62, 8}),
    EditText(IDC_EDIT_SLOT_LAYER, {kEditX, RowY(2), kEditW, 12}, kReadOnly),
    LText("Serial Number:", -1, {kLabelX, short(RowY(3) + 2), 62, 8}),
    EditText(IDC_EDIT_SERIAL, {kEditX, RowY(3), kEditW, 12}, kReadOnly),
    LText("Version:", -1, {kLabelX, short(RowY(4) + 2), 62, 8}),
    EditText(IDC_EDIT_VERSION, {kEditX, RowY(4), kEditW, 12}, kReadOnly),
    LText("Production-State:", -1, {kLabelX, short(RowY(5) + 2), 62, 8}),
    EditText(IDC_EDIT_STATE, {kEditX, RowY(5), kEditW, 12}, kReadOnly),
    LText("Production-Date:", -1, {kLabelX, short(RowY(6) + 2), 62, 8}),
    EditText(IDC_EDIT_DATE, {kEditX, RowY(6), kEditW, 12}, kReadOnly),
    LText("Chip Design:", -1, {kLabelX, short(RowY(7) + 2), 62, 8}),
    EditText(IDC_EDIT_CHIP_DESIGN, {kEditX, RowY(7), kEditW, 12}, kReadOnly),
    LText("Description:", -1, {kLabelX, short(RowY(8) + 2), 62, 8}),
    EditText(IDC_EDIT_DESCRIPTION, {kEditX, RowY(8), kEditW, 108}, kMultiLineReadOnly),
    Control(user::kStaticAtom, "", IDC_PICTURE, {264, 12, 142, 98}, kRealSizeBitmap | kBorder),
};
// The description starts at row 8, 148, and is 108 high. It ends at 256, just inside the group
// box's lower edge at 263, so another row would need a new layout.
const user::DialogTemplate kGeneralPage = {
    .style = kPageStyle, .rect = kPageRect, .caption = "General", .font = kFont, .items = kGeneralItems};

// ---- ORB-242 (and ORB-1536): one LED
const user::DialogItem kOneLedItems[] = {
    GroupBox("LED status", -1, {7, 7, 200, 50}),
    LText("LED", -1, {20, 29, 60, 8}),
    CheckBox("off", IDC_BUTTON_LED, {90, 25, 50, 16}, kPushLike),
    LText("Use button to turn LED on carrier board on or off.", -1, {7, 68, 300, 8}),
};
// The button starts as "off", which agrees with the pages using this template: they switch the LED
// off when they open.
const user::DialogTemplate kOneLedPage = {
    .style = kPageStyle, .rect = kPageRect, .caption = "LED", .font = kFont, .items = kOneLedItems};

// ---- ORB-243 and ORB-244: two LEDs
const user::DialogItem kOrb243Items[] = {
    GroupBox("LED status", -1, {7, 7, 200, 70}),
    LText("Link LED", -1, {20, 29, 60, 8}),
    CheckBox("off", IDC_BUTTON_LINK_LED, {90, 25, 50, 16}, kPushLike),
    LText("Power LED", -1, {20, 51, 60, 8}),
    CheckBox("off", IDC_BUTTON_POWER_LED, {90, 47, 50, 16}, kPushLike),
    LText("Use button to turn the Link LED or Power LED on the ORB-243 on or off.", -1, {7, 88, 300, 8}),
};
// The "off" texts are only a start; the page replaces them with the states it reads once the
// channels are open.
const user::DialogTemplate kOrb243Page = {
    .style = kPageStyle, .rect = kPageRect, .caption = "LED", .font = kFont, .items = kOrb243Items};

// The first LED is labelled LAN here but keeps IDC_BUTTON_LINK_LED, because the page class shared
// with the ORB-243 looks for that id.
const user::DialogItem kOrb244Items[] = {
    GroupBox("LED status", -1, {7, 7, 200, 70}),
    LText("LAN LED", -1, {20, 29, 60, 8}),
    CheckBox("off", IDC_BUTTON_LINK_LED, {90, 25, 50, 16}, kPushLike),
    LText("Power LED", -1, {20, 51, 60, 8}),
    CheckBox("off", IDC_BUTTON_POWER_LED, {90, 47, 50, 16}, kPushLike),
    LText("Use button to turn the LAN LED or power LED on the ORB-244 on or off.", -1, {7, 88, 300, 8}),
};
const user::DialogTemplate kOrb244Page = {
    .style = kPageStyle, .rect = kPageRect, .caption = "LED", .font = kFont, .items = kOrb244Items};

// ---- ORB-238: sixteen LEDs, four in each of the first four slots' columns
constexpr short kSlotX = 7, kSlotW = 76, kSlotGap = 5, kSlotY = 7, kSlotH = 86;
// Left edge of a slot's column, each 76 wide plus a gap of 5. Slot index 4 starts at 7 + 4 * 81 =
// 331 and ends at 407, within the page's 415.
constexpr short SlotX(int slot) { return short(kSlotX + slot * (kSlotW + kSlotGap)); }
// Places a LED by its index from 0: led / 4 is the column and led % 4 the row. Index 6 lands at x
// = 88 + 10 = 98, y = 7 + 16 + 32 = 55. The ids run on without gaps, since the page gets the index
// back by subtracting IDC_CHECK_LED_FIRST.
constexpr user::DialogItem LedBox(const char* caption, int led) {
  return CheckBox(caption, IDC_CHECK_LED_FIRST + led, {short(SlotX(led / 4) + 10), short(kSlotY + 16 + (led % 4) * 16), 50, 10});
}
// Captions count from 1 and indices from 0, so "LED 16" has index 15. The fifth slot gets a frame
// but no boxes.
const user::DialogItem kOrb238Items[] = {
    GroupBox("Slot 1", -1, {SlotX(0), kSlotY, kSlotW, kSlotH}),
    LedBox("LED  1", 0), LedBox("LED  2", 1), LedBox("LED  3", 2), LedBox("LED  4", 3),
    GroupBox("Slot 2", -1, {SlotX(1), kSlotY, kSlotW, kSlotH}),
    LedBox("LED  5", 4), LedBox("LED  6", 5), LedBox("LED  7", 6), LedBox("LED  8", 7),
    GroupBox("Slot 3", -1, {SlotX(2), kSlotY, kSlotW, kSlotH}),
    LedBox("LED  9", 8), LedBox("LED 10", 9), LedBox("LED 11", 10), LedBox("LED 12", 11),
    GroupBox("Slot 4", -1, {SlotX(3), kSlotY, kSlotW, kSlotH}),
    LedBox("LED 13", 12), LedBox("LED 14", 13), LedBox("LED 15", 14), LedBox("LED 16", 15),
    GroupBox("Slot 5", -1, {SlotX(4), kSlotY, kSlotW, kSlotH}),
    LText("Click the checkboxes to switch the LEDs of your ORB-238 carrier board on or off.", -1, {7, 104, 360, 8}),
};
const user::DialogTemplate kOrb238Page = {
    .style = kPageStyle, .rect = kPageRect, .caption = "LED", .font = kFont, .items = kOrb238Items};

// ---- Block diagram: 650 x 462 pixels
const user::DialogItem kBlockItems[] = {
    Control(user::kStaticAtom, "", IDC_BLOCK_PICTURE, {5, 5, 434, 285}, kRealSizeBitmap),
};
// Has a rectangle of its own, as the picture is larger than kPageRect allows. With base units of 6
// x 13 pixels, 434 x 285 units come to about 651 x 463 pixels, enough for the bitmap.
const user::DialogTemplate kBlockPage = {
    .style = kPageStyle, .rect = {0, 0, 445, 292}, .caption = "Block", .font = kFont, .items = kBlockItems};

// The one-LED template serves two page classes, so a change to it shows on both the ORB-242 and
// the ORB-1536.
const user::DialogEntry kDialogs[] = {
    {IDD_PROPPAGE_GENERAL_BOARD, &kGeneralPage}, {IDD_PROPPAGE_ORB2426_LED, &kOneLedPage},
    {IDD_PROPPAGE_ORB243_LED, &kOrb243Page},     {IDD_PROPPAGE_ORB244_LED, &kOrb244Page},
    {IDD_PROPPAGE_ORB238_LED, &kOrb238Page},     {IDD_PROPPAGE_ORB238_BLOCK, &kBlockPage},
};

// Builds both symbol names from the file part: orb_kit becomes tboard_res_orb_kit_bmp and
// tboard_res_orb_kit_bmp_size.
#define PICTURE(id, file) {id, {tboard_res_##file##_bmp, tboard_res_##file##_bmp_size}}
// Each picture id that BoardPicture can return needs an entry here; without one, LoadBitmap fails
// and the page shows no picture.
const user::DataEntry kBitmaps[] = {
    PICTURE(IDB_ORB238_BLOCK, orb238_block), PICTURE(IDB_BOARD_ORB238, orb238),
    PICTURE(IDB_BOARD_ORB240, orb240),       PICTURE(IDB_BOARD_ORB241, orb241),
    PICTURE(IDB_BOARD_ORB242_3, orb242_3),   PICTURE(IDB_BOARD_ORB242_4, orb242_4),
    PICTURE(IDB_BOARD_ORB242_6, orb242_6),   PICTURE(IDB_BOARD_ORB243, orb243),
    PICTURE(IDB_BOARD_ORB244, orb244),       PICTURE(IDB_BOARD_KIT, orb_kit),
    PICTURE(IDB_BOARD_ORB1536, orb1536),
};
#undef PICTURE
const user::DataEntry kIcons[] = {{IDI_TBOARD, {tboard_res_tboard_ico, tboard_res_tboard_ico_size}}};

// Designated initialisers must follow the order in which the struct declares its members.
const user::ResourceTable kResources = {.dialogs = kDialogs, .bitmaps = kBitmaps, .icons = kIcons};
KRT_RESOURCES(kResources);

}  // namespace
