// a_tmodule's resources: the dialog templates of its pages.
#include "tmodule_resource.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;

constexpr DWORD kPageStyle = 0x40000000u | 0x08000000u | 0x00C00000u | 0x40u;  // child, disabled, caption, DS_SETFONT
constexpr DWORD kReadOnly = 0x0800u | 0x0080u;                                  // ES_READONLY | ES_AUTOHSCROLL
constexpr DWORD kMultiLineReadOnly = 0x0004u | 0x0040u | 0x0800u | 0x00200000u;  // multi-line, auto-vscroll, read-only, WS_VSCROLL
constexpr DWORD kCentredReadOnly = 0x0001u | 0x0800u;                           // ES_CENTER | ES_READONLY
constexpr DWORD kRealSizeBitmap = 0x000Eu | 0x0800u;                            // SS_BITMAP | SS_REALSIZEIMAGE
constexpr short kLabelX = 15, kEditX = 80, kEditW = 170, kRow = 16, kTop = 20;

constexpr short RowY(int row) { return short(kTop + row * kRow); }

const user::DialogItem kGeneralItems[] = {
    GroupBox("MODULE INFORMATION", -1, {7, 7, 250, 256}),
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
    Control(user::kStaticAtom, "", IDC_PICTURE, {265, 12, 108, 150}, kRealSizeBitmap | kBorder),
    GroupBox("Power Consumption", IDC_GROUP_POWER, {265, 170, 108, 93}),
    LText("at +3.3V:", IDC_LABEL_POWER_3V3, {271, 188, 40, 8}),
    EditText(IDC_EDIT_POWER_3V3, {313, 186, 35, 12}, kCentredReadOnly),
    LText("mA", IDC_UNIT_POWER_3V3, {352, 188, 15, 8}),
    LText("at +12V:", IDC_LABEL_POWER_12V, {271, 208, 40, 8}),
    EditText(IDC_EDIT_POWER_12V, {313, 206, 35, 12}, kCentredReadOnly),
    LText("mA", IDC_UNIT_POWER_12V, {352, 208, 15, 8}),
    LText("at -12V:", IDC_LABEL_POWER_M12V, {271, 228, 40, 8}),
    EditText(IDC_EDIT_POWER_M12V, {313, 226, 35, 12}, kCentredReadOnly),
    LText("mA", IDC_UNIT_POWER_M12V, {352, 228, 15, 8}),
};
const user::DialogTemplate kGeneralPage = {
    .style = kPageStyle,
    .rect = {0, 0, 380, 270},
    .caption = "Info",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kGeneralItems,
};

const user::DialogEntry kDialogs[] = {{IDD_PROPPAGE_GENERAL, &kGeneralPage}};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

}  // namespace
