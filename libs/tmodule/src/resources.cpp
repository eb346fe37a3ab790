// a_tmodule's resources: the dialog templates of its pages and the value editor, the
// module pictures and the module sheet's icon.
#include "tmodule_res.h"
#include "tmodule_resource.h"
#include "user/resource.h"
#include "windows.h"

namespace {

using namespace user::dlg;

// DS_SETFONT declares that a template carries a point size and face, so it belongs together with
// the font that each page names.
constexpr DWORD kPageStyle = 0x40000000u | 0x08000000u | 0x00C00000u | 0x40u;  // child, disabled, caption, DS_SETFONT
constexpr DWORD kReadOnly = 0x0800u | 0x0080u;                                  // ES_READONLY | ES_AUTOHSCROLL
// Lines wrap at the field's width, as there is no horizontal scrolling among these bits; a long
// text is reached with the vertical bar.
constexpr DWORD kMultiLineReadOnly = 0x0004u | 0x0040u | 0x0800u | 0x00200000u;  // multi-line, auto-vscroll, read-only, WS_VSCROLL
constexpr DWORD kCentredReadOnly = 0x0001u | 0x0800u;                           // ES_CENTER | ES_READONLY
// SS_REALSIZEIMAGE keeps the control at the size the template gives it. Without it an SS_BITMAP
// control would resize itself to the picture and could run into the items around it.
constexpr DWORD kRealSizeBitmap = 0x000Eu | 0x0800u;                            // SS_BITMAP | SS_REALSIZEIMAGE
// Dialog units, not pixels. Fields start at 80 and are 170 wide, so they end at 250, inside the
// information box that ends at 7 + 250 = 257.
constexpr short kLabelX = 15, kEditX = 80, kEditW = 170, kRow = 16, kTop = 20;

// Top edge of a field, counted from row 0: RowY(3) = 20 + 3 * 16 = 68. Labels add 2 to it, which
// centres their 8 units of height on a field 12 high. The cast is needed because the sum is an int
// and would otherwise narrow inside the braces of a rectangle.
constexpr short RowY(int row) { return short(kTop + row * kRow); }

constexpr DWORD kVisible = 0x10000000u;                      // WS_VISIBLE
constexpr DWORD kDisabled = 0x08000000u;                     // WS_DISABLED
constexpr DWORD kReport = 0x0001u | 0x0004u | 0x0008u;        // LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS
constexpr DWORD kDropDownList = 0x0003u | 0x00200000u;       // CBS_DROPDOWNLIST | WS_VSCROLL
// ES_NUMBER refuses other characters as they are typed, a minus sign included, but sets no upper
// limit on the number.
constexpr DWORD kDigits = 0x2000u | 0x0080u;                 // ES_NUMBER | ES_AUTOHSCROLL
// With a horizontal scroll bar a multi-line edit control does not wrap, so long report lines stay
// whole and columns stay aligned.
constexpr DWORD kReportBox = 0x0004u | 0x0800u | 0x00200000u | 0x00100000u;  // multi-line, read-only, both scroll bars
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};

// An item that the template leaves hidden (and, with `disabled`, disabled).
constexpr user::DialogItem Hidden(user::DialogItem item, bool disabled = false) {
  // The item is a copy, so its other style bits pass through unchanged.
  item.style &= ~kVisible;
  // Hiding and disabling are separate bits: code that brings such an item into use has to show it
  // and enable it, as either step alone leaves it unusable.
  if (disabled) item.style |= kDisabled;
  return item;
}

// Items with id -1 are fixed texts that code does not address. The power labels and units have ids
// of their own, so they can be reached along with their fields. The description takes row 8, y =
// 20 + 128 = 148, and with a height of 108 ends at 256, just inside the box that ends at 263.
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
// The four pages share the size 380 x 270. A property sheet fits itself to its largest page, so
// enlarging one of them enlarges the sheet for all. The picture column ends at 265 + 108 = 373,
// which leaves the same margin of 7 as on the left.
const user::DialogTemplate kGeneralPage = {
    .style = kPageStyle,
    .rect = {0, 0, 380, 270},
    .caption = "Info",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kGeneralItems,
};

// The EEPROM page: the header and word list, the file buttons and the progress bar.
const user::DialogItem kEepromItems[] = {
    Control("SysListView32", "", IDC_LIST_EEPROM, {7, 7, 366, 222}, kReport | kBorder | kTabStop),
    PushButton("Save to file", IDC_BUTTON_SAVE_EEPROM, {7, 236, 70, 14}),
    PushButton("Restore from file", IDC_BUTTON_RESTORE_EEPROM, {83, 236, 70, 14}),
    Control("msctls_progress32", "", IDC_PROGRESS_EEPROM, {163, 238, 210, 10}, kBorder),
};
// The list and the progress bar are common controls: their window classes must be registered
// before the page is created, or its creation fails.
const user::DialogTemplate kEepromPage = {
    .style = kPageStyle,
    .rect = {0, 0, 380, 270},
    .caption = "EEPROM",
    .font = kFont,
    .items = kEepromItems,
};

// The editor of one EEPROM value: a hexadecimal or decimal entry or a list of choices, of
// which the editor shows and enables one.
const user::DialogItem kEepromValueItems[] = {
    LText("Insert new value (HEX):", -1, {10, 10, 90, 8}),
    LText("0x", -1, {10, 27, 10, 8}),
    Hidden(EditText(IDC_EDIT_EEPROM_VALUE, {22, 25, 60, 12}, 0x0080u), true),
    LText("h", -1, {85, 27, 8, 8}),
    Hidden(ComboBox(IDC_COMBO_EEPROM_VALUE, {22, 42, 80, 60}, kDropDownList), true),
    DefPushButton("OK", IDOK, {115, 8, 50, 14}),
    PushButton("Cancel", IDCANCEL, {115, 26, 50, 14}),
};
// A popup with its own frame, unlike the pages, which are children of the sheet. The combo box
// starts at 42 and is 60 high, past the dialog's 64, because a drop-down's height includes its
// opened list, which may hang out of the window. OK is the default button, so Enter accepts the
// value.
const user::DialogTemplate kEepromValue = {
    .style = 0x80000000u | 0x00C00000u | 0x00080000u | 0x40u | 0x80u,  // popup, caption, system menu, DS_SETFONT, DS_MODALFRAME
    .rect = {0, 0, 175, 64},
    .caption = "EEPROM editor",
    .font = kFont,
    .items = kEepromValueItems,
};

// The EEPROM-user page: the area's state, creating and deleting it, its words and files.
const user::DialogItem kEepromUserItems[] = {
    LText("", IDC_TEXT_AREA_INFO, {7, 9, 220, 8}),
    Hidden(LText("Desired size [WORDS] :", IDC_LABEL_AREA_SIZE, {7, 27, 80, 8})),
    Hidden(EditText(IDC_EDIT_AREA_SIZE, {90, 25, 40, 12}, kDigits)),
    Hidden(LText("", IDC_TEXT_AREA_MAX, {136, 27, 120, 8})),
    PushButton("Create User Area", IDC_BUTTON_CREATE_AREA, {290, 7, 83, 14}),
    PushButton("Delete User Area", IDC_BUTTON_DELETE_AREA, {290, 25, 83, 14}),
    LText("DOUBLE CLICK in the list below to change the value of the selected word.", -1, {7, 46, 300, 8}),
    Control("SysListView32", "", IDC_LIST_EEPROM, {7, 57, 366, 174}, kReport | kBorder | kTabStop),
    PushButton("Save to file", IDC_BUTTON_SAVE_AREA, {7, 238, 70, 14}),
    PushButton("Restore from file", IDC_BUTTON_RESTORE_AREA, {83, 238, 70, 14}),
};
// The list has the same id as the one on the EEPROM page. That works because a control id has to
// be unique within its own dialog only. The size label, field and limit text start hidden and
// belong together, so show or hide all three.
const user::DialogTemplate kEepromUserPage = {
    .style = kPageStyle,
    .rect = {0, 0, 380, 270},
    .caption = "EEPROM (User)",
    .font = kFont,
    .items = kEepromUserItems,
};

// The Performance page: the settings, the start button and the report.
const user::DialogItem kPerformanceItems[] = {
    GroupBox("Settings", -1, {7, 7, 366, 62}),
    LText("CPU Speed:", -1, {15, 22, 45, 8}),
    ComboBox(IDC_COMBO_SPEED, {62, 20, 80, 100}, kDropDownList),
    LText("Cache Mode:", -1, {155, 22, 45, 8}),
    ComboBox(IDC_COMBO_CACHE, {202, 20, 90, 100}, kDropDownList),
    LText("Error Check Level:", -1, {15, 42, 62, 8}),
    ComboBox(IDC_COMBO_LEVEL, {80, 40, 110, 60}, kDropDownList),
    CheckBox("Assembler", IDC_CHECK_ASSEMBLER, {202, 42, 60, 10}),
    PushButton("Start Performance Test", IDC_BUTTON_START_TEST, {288, 48, 80, 14}),
    LText("Data:", -1, {7, 76, 30, 8}),
    EditText(IDC_EDIT_REPORT, {7, 86, 366, 177}, kReportBox),
};
// The combo box heights of 100 and 60 are again those of the opened lists; closed, the boxes take
// one line, which is why the next row can start 20 units lower. The report ends at 86 + 177 = 263,
// 7 above the page's edge.
const user::DialogTemplate kPerformancePage = {
    .style = kPageStyle,
    .rect = {0, 0, 380, 270},
    .caption = "Performance",
    .font = kFont,
    .items = kPerformanceItems,
};

// The entries hold pointers, so the templates and their item arrays need static storage, as they
// have here. A new dialog needs its template above and its id paired with it in this table.
const user::DialogEntry kDialogs[] = {
    {IDD_PROPPAGE_GENERAL, &kGeneralPage},
    {IDD_PROPPAGE_EEPROM, &kEepromPage},
    {IDD_DIALOG_EEPROM_VALUE, &kEepromValue},
    {IDD_PROPPAGE_EEPROM_USER, &kEepromUserPage},
    {IDD_PROPPAGE_PERFORMANCE, &kPerformancePage},
};

// Drawings of the module families, about 210 x 155 pixels; 7956 is the small picture of
// modules without one of their own.
#define PICTURE(id, family) {id, {tmodule_res_module_##family##_bmp, tmodule_res_module_##family##_bmp_size}}
// PICTURE pastes the family into the names of the picture's bytes and of its size, so the two
// cannot get mixed up: cpu gives tmodule_res_module_cpu_bmp and tmodule_res_module_cpu_bmp_size.
// Several ids may point to the same bytes, as the first three do; a further module of a known
// family needs just another line.
const user::DataEntry kBitmaps[] = {
    PICTURE(IDB_MODULE_P11, cpu),
    PICTURE(IDB_MODULE_P12, cpu),
    PICTURE(IDB_MODULE_P14, cpu),
    PICTURE(IDB_MODULE_T_D10, relay),
    PICTURE(IDB_MODULE_T_A07, analog_input),
    PICTURE(IDB_MODULE_T_A06, analog_input),
    PICTURE(IDB_MODULE_T_A05, analog_input),
    PICTURE(IDB_MODULE_T_A01, analog_input),
    PICTURE(IDB_MODULE_T_A03, analog_input),
    PICTURE(IDB_MODULE_T_O02, analog_output),
    PICTURE(IDB_MODULE_T_O01, analog_output),
    PICTURE(IDB_MODULE_T_M02, mixed),
    PICTURE(IDB_MODULE_T_M01, mixed),
    PICTURE(IDB_MODULE_T_D04_09, digital_io),
    PICTURE(IDB_MODULE_T_D02, digital_io),
    PICTURE(IDB_MODULE_T_D01, digital_io),
    PICTURE(IDB_MODULE_T_C01, counter),
    PICTURE(IDB_MODULE_T_F03, fieldbus),
    PICTURE(IDB_MODULE_T_F01, fieldbus),
    PICTURE(IDB_MODULE_SSI, serial),
    PICTURE(IDB_MODULE_T_S04, serial),
    PICTURE(IDB_MODULE_T_S03, serial),
    PICTURE(IDB_MODULE_T_S02, serial),
    PICTURE(IDB_MODULE_T_N02, network),
    PICTURE(IDB_MODULE_T_X04, interface_panel),
    PICTURE(IDB_MODULE_T_X03, interface_panel),
    PICTURE(IDB_MODULE_T_X01, test_adapter),
    PICTURE(IDB_MODULE_TYPE74, other),
    PICTURE(IDB_MODULE_TYPE98, other),
    PICTURE(IDB_MODULE_T_S01, other),
    PICTURE(IDB_MODULE_NONE, none),
};
#undef PICTURE
const user::DataEntry kIcons[] = {{IDI_MODULE_SHEET, {tmodule_res_module_sheet_ico, tmodule_res_module_sheet_ico_size}}};

// The table refers to the arrays above, so they have to be defined before it and live as long as
// it does.
const user::ResourceTable kResources = {.dialogs = kDialogs, .bitmaps = kBitmaps, .icons = kIcons};
KRT_RESOURCES(kResources);

}  // namespace
