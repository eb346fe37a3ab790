// A_V20's templates, string table and module picture.
#include <afxwin.h>
#include <commctrl.h>

#include <deque>
#include <string>
#include <vector>

#include "qvx_module/bit_button.h"
#include "user/resource.h"
#include "v20_ids.h"
#include QVXMOD_PICTURE_HEADER

namespace {

using namespace user::dlg;
using namespace v20;
using qvxmod::BitButton;

// DS_SETFONT makes the dialog manager use the template's font; the other styles give a movable
// framed window with a close box.
constexpr DWORD kWindow = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT;
// The wizard's pages are child windows inside the property sheet, so they have no popup style.
// Their caption is not drawn as a title bar; the sheet takes its text from it.
constexpr DWORD kPage = WS_CHILD | WS_CAPTION | WS_DISABLED | DS_SETFONT;
// The user can only pick an entry, not type one. CBS_SORT is left out on purpose of order: entries
// keep the sequence in which they are added, so a position in the list can stand for a code.
constexpr DWORD kDropList = CBS_DROPDOWNLIST | WS_VSCROLL;
// Template coordinates are dialog units, which scale with this font. Changing the face or size
// resizes and shifts every control in all the dialogs.
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};

// A plain horizontal trackbar without tick marks. The range is not part of a template, so the
// dialog's code has to set it before the position means anything.
constexpr user::DialogItem Slider(int id, user::DialogRect r) {
  return Control(TRACKBAR_CLASS, "", id, r, kTabStop | TBS_HORZ | TBS_BOTH | TBS_NOTICKS);
}
// A value field one line high whose Enter gives the text-full notification.
constexpr user::DialogItem ValueField(int id, user::DialogRect r) {
  // ES_WANTRETURN keeps Enter in the field, where it would otherwise press the default button. As
  // ES_AUTOVSCROLL is missing and a second line does not fit, the edit control refuses the line
  // break and sends EN_MAXTEXT.
  return EditText(id, r, ES_MULTILINE | ES_WANTRETURN | ES_AUTOHSCROLL);
}

// Texts that must live as long as the templates.
const char* Keep(const std::string& s) {
  // A deque does not move its elements on push_back, so pointers returned earlier stay valid, even
  // for short strings stored inside the string object. A vector would move them when it grows.
  // Being a local static, it is constructed on the first call, in time for the item lists built
  // during start-up.
  static std::deque<std::string> texts;
  texts.push_back(s);
  return texts.back().c_str();
}

// ---------------------------------------------------------------- configuration

std::vector<user::DialogItem> ConfigItems() {
  using namespace qvxmod;
  // The order of the items is also the tab order. A kGroup flag starts a new group, which ends the
  // one before it: the label after each pair of radio buttons or the next pair carries it, so that
  // B1 and B3 are chosen independently. The second button of a pair has the id after the first. A
  // combo box's height includes its opened list.
  std::vector<user::DialogItem> items = {
      LText("Type:", -1, {7, 9, 30, 8}),
      LText("", IDC_CONFIG_TYPE, {40, 9, 30, 8}),
      LText("Revision:", -1, {80, 9, 35, 8}),
      LText("", IDC_CONFIG_REVISION, {118, 9, 20, 8}),
      CheckBox("Initialize module after hardware reset with EEPROM values", IDC_CONFIG_RESET_INIT, {7, 22, 220, 10}),
      CheckBox("Panel connected", IDC_CFG_PANEL_CONNECTED, {7, 34, 100, 10}),
      GroupBox("Jumper configuration", -1, {7, 48, 250, 92}),
      RadioButton("B1: 1-2 (8 bit databus QVX-M/Z80 and /Z280)", IDC_CFG_B1, {14, 60, 236, 10}, kGroup | kTabStop),
      RadioButton("B1: 2-3 (16 bit databus QVX-8)", IDC_CFG_B1 + 1, {14, 72, 236, 10}),
      LText("AOUT range (B2):", -1, {14, 88, 64, 8}, kGroup),
      ComboBox(IDC_CFG_AOUT_RANGE, {80, 86, 70, 60}, kDropList | kGroup),
      RadioButton("B3: 1-2 (Connect pin 2 from J1 with 5 V)", IDC_CFG_B3, {14, 104, 236, 10}, kGroup | kTabStop),
      RadioButton("B3: 2-3 (Connect pin 2 from J1 with ground)", IDC_CFG_B3 + 1, {14, 116, 236, 10}),
      GroupBox("Panel configuration", IDC_CFG_PANEL_GROUP, {264, 48, 170, 92}, kGroup),
      LText("Panel:", -1, {271, 62, 60, 8}),
      ComboBox(IDC_CFG_PANEL, {340, 60, 88, 60}, kDropList),
      LText("Type of panel:", -1, {271, 80, 60, 8}),
      ComboBox(IDC_CFG_PANEL_TYPE, {340, 78, 88, 60}, kDropList),
      LText("Adress:", -1, {271, 98, 60, 8}),
      ComboBox(IDC_CFG_ADDRESS, {340, 96, 88, 120}, kDropList),
      LText("Type of converter:", -1, {271, 116, 66, 8}),
      ComboBox(IDC_CFG_CONVERTER, {340, 114, 88, 60}, kDropList),
      GroupBox("AOUT-0 value after reset", -1, {7, 146, 427, 28}),
      ValueField(IDC_CFG_AOUT_VALUE, {14, 157, 50, 12}),
      ComboBox(IDC_CFG_AOUT_MODE, {68, 157, 36, 60}, kDropList),
      Slider(IDC_CFG_AOUT_SLIDER, {110, 156, 318, 14}),
      GroupBox("DOUT values after reset", -1, {7, 180, 427, 74}),
  };
  // The order matters, since the position k sets the place: 0 and 1 form the first row, 2 to 7 the
  // second and 8 to 13 the third.
  const BYTE douts[] = {0, 1, 10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 25};
  for (size_t k = 0; k < std::size(douts); ++k) {
    const BYTE n = douts[k];
    // DOUT-22 is at k = 10, so its column is (10 - 2) % 6 = 2 and x is 14 + 140 = 154, with y 228
    // in the third row.
    const short x = short(14 + 70 * (k < 2 ? k : (k - 2) % 6));
    const short y = short(k < 2 ? 192 : k < 8 ? 210 : 228);
    // Label and button ids are both built from the DOUT number, not from k: DOUT-22 has label 1172
    // and button 1122. The highest button id is 1145, below the first label id 1150. The label
    // sits 3 units lower to centre its text beside the button.
    items.push_back(LText(Keep("DOUT-" + std::to_string(n) + ":"), IDC_CFG_DOUT_LABEL + n, {x, short(y + 3), 34, 8}));
    items.push_back(BitButton(IDC_CFG_DOUT + n, {short(x + 36), y, 16, 14}));
  }
  items.push_back(DefPushButton("&OK", IDOK, {7, 262, 50, 14}));
  items.push_back(PushButton("&Cancel", IDCANCEL, {61, 262, 50, 14}));
  items.push_back(PushButton("&Load ...", IDC_CONFIG_LOAD, {115, 262, 50, 14}));
  items.push_back(PushButton("Sa&ve ...", IDC_CONFIG_SAVE, {169, 262, 50, 14}));
  // The button starts disabled and stays so until code enables it.
  items.push_back(PushButton("Calibration ...", IDC_CONFIG_CALIBRATION, {223, 262, 60, 14}, WS_DISABLED));
  return items;
}

// Entries are added in this order, and the first one of each list is position 0. The address list
// gets no entries here.
std::vector<user::DialogInitEntry> ConfigInit() {
  std::vector<user::DialogInitEntry> init;
  // Must agree with listPosition in kAoutRanges: position 0 is range code 1, position 1 is code 2
  // and position 2 is code 8. AoutRangeAt makes that translation, so reordering only one side
  // would select a wrong range.
  for (const char* t : {"-5 ... 5 V", "0 ... 5 V", "0 ... 10 V"}) init.push_back({WORD(IDC_CFG_AOUT_RANGE), t});
  for (const char* t : {"0", "1", "2", "3"}) init.push_back({WORD(IDC_CFG_PANEL), t});
  // Four entries, as many as the two bits that each panel has in word 15 can tell apart.
  for (const char* t : {"no", "5B panel type 1", "5B panel type 2", "5B panel type 3"})
    init.push_back({WORD(IDC_CFG_PANEL_TYPE), t});
  // Likewise four entries for the two bits that each address has in words 16 to 23.
  for (const char* t : {"Input -5 ... 5 V", "Input 0 ... 5 V", "Output -5 ... 5 V", "Output 0 ... 5 V"})
    init.push_back({WORD(IDC_CFG_CONVERTER), t});
  for (const char* t : {"Dec", "Hex", "V"}) init.push_back({WORD(IDC_CFG_AOUT_MODE), t});
  return init;
}

// ---------------------------------------------------------------- input/output

std::vector<user::DialogItem> InOutItems() {
  using namespace qvxmod;
  // Each of the four input rows is 16 units below the one before, from y 20 to 68, which leaves
  // room for the two mode buttons at 88.
  std::vector<user::DialogItem> items = {GroupBox("AIN", -1, {7, 7, 160, 100})};
  for (int n = 0; n < 4; ++n) {
    const short y = short(20 + 16 * n);
    items.push_back(LText(Keep("AIN-" + std::to_string(n) + ":"), IDC_IO_LABEL + n, {14, short(y + 2), 30, 8}));
    // Read-only, because the field shows a reading and takes no entry.
    items.push_back(EditText(IDC_IO_VALUE + n, {46, y, 60, 12}, ES_READONLY | ES_RIGHT));
    items.push_back(ComboBox(IDC_IO_MODE + n, {110, y, 40, 60}, kDropList));
  }
  items.push_back(RadioButton("Single ended", IDC_IO_SINGLE, {14, 88, 64, 10}, kGroup | kTabStop));
  items.push_back(RadioButton("Difference", IDC_IO_DIFFERENCE, {84, 88, 64, 10}));
  items.push_back(GroupBox("Read mode", -1, {7, 112, 160, 30}, kGroup));
  items.push_back(CheckBox("Read automatically", IDC_IO_AUTO, {14, 125, 80, 10}));
  items.push_back(PushButton("Read inputs", IDC_IO_READ, {100, 123, 60, 14}));
  items.push_back(GroupBox("DOUT", -1, {174, 7, 170, 100}));
  for (int k = 0; k < 12; ++k) {
    // Skips the numbers 16 to 19: k = 5 is DOUT-15 and k = 6 is DOUT-20. For k = 7 the result is
    // DOUT-21 in the right column, x 262 and y 34, with button id 1241.
    const int n = k < 6 ? 10 + k : 14 + k;
    const short x = short(k < 6 ? 181 : 262), y = short(20 + 14 * (k % 6));
    items.push_back(LText(Keep("DOUT-" + std::to_string(n) + ":"), -1, {x, short(y + 3), 36, 8}));
    items.push_back(BitButton(IDC_IO_DOUT + n, {short(x + 38), y, 16, 13}));
  }
  items.push_back(GroupBox("AOUT-0", -1, {174, 112, 170, 30}));
  items.push_back(ValueField(IDC_IO_AOUT_VALUE, {181, 125, 44, 12}));
  items.push_back(ComboBox(IDC_IO_AOUT_MODE, {228, 125, 34, 60}, kDropList));
  items.push_back(Slider(IDC_IO_AOUT_SLIDER, {265, 124, 74, 14}));
  // Exit has an id of its own instead of IDOK or IDCANCEL, so the framework's dialog code has to
  // handle it; MFC does not close the dialog for it by itself.
  items.push_back(DefPushButton("E&xit", IDC_IO_EXIT, {294, 150, 50, 14}));
  return items;
}

std::vector<user::DialogInitEntry> InOutInit() {
  std::vector<user::DialogInitEntry> init;
  // The AOUT-0 list and the four input lists offer the same modes in the same order as the
  // configuration dialog, so a position means the same display mode in each of them.
  for (int id : {IDC_IO_MODE, IDC_IO_MODE + 1, IDC_IO_MODE + 2, IDC_IO_MODE + 3, IDC_IO_AOUT_MODE})
    for (const char* t : {"Dec", "Hex", "V"}) init.push_back({WORD(id), t});
  return init;
}

// These four objects are filled at run time, in the order of their definition. They must stay
// above the templates that use them, which would otherwise be given vectors not yet constructed.
const std::vector<user::DialogItem> kConfigItems = ConfigItems();
const std::vector<user::DialogInitEntry> kConfigInit = ConfigInit();
const std::vector<user::DialogItem> kInOutItems = InOutItems();
const std::vector<user::DialogInitEntry> kInOutInit = InOutInit();

// The size leaves a margin of 7 units beyond the widest group box, which ends at x 434, and below
// the buttons, which end at y 276.
const user::DialogTemplate kConfig = {.style = kWindow,
                                      .rect = {0, 0, 441, 283},
                                      .caption = "V-20/U Configuration",
                                      .font = kFont,
                                      .items = kConfigItems,
                                      .init = kConfigInit};
// Unlike the configuration window, this one can be minimized.
const user::DialogTemplate kInOut = {.style = kWindow | WS_MINIMIZEBOX,
                                     .rect = {0, 0, 351, 171},
                                     .caption = "V-20/U Input / Output",
                                     .font = kFont,
                                     .items = kInOutItems,
                                     .init = kInOutInit};

// ---------------------------------------------------------------- calibration

const user::DialogItem kSelectItems[] = {
    PushButton("AIN", IDC_SEL_AIN, {7, 7, 50, 14}),
    PushButton("Cancel", IDCANCEL, {61, 7, 50, 14}),
};
// AIN is not IDOK, so only the dialog's own command handling can end it with a selection; Cancel
// is handled by MFC.
const user::DialogTemplate kSelect = {.style = kWindow,
                                      .rect = {0, 0, 118, 28},
                                      .caption = "V-20/U Calibration",
                                      .font = kFont,
                                      .items = kSelectItems};

// The text is empty here. CAinPage0 gives CInstructionPage this control's id together with the
// instruction string.
const user::DialogItem kStartItems[] = {LText("", IDC_CAL_TEXT, {7, 7, 246, 80})};
const user::DialogItem kInputItems[] = {
    LText("Please select the input, that should be calibrated.", -1, {7, 7, 246, 20}),
    LText("AIN:", -1, {7, 38, 40, 8}),
    ComboBox(IDC_CAL_INPUT, {50, 36, 110, 100}, kDropList),
};
// The first four entries are the single-ended inputs in channel order. The last two are both AIN-0
// in difference mode and differ only in range, which matters because CalibrationWord keeps
// separate correction words for them: 6 for 0 ... 5 V and 4 for -5 ... 5 V. New entries or another
// order need a matching change in CAinPage1.
const user::DialogInitEntry kInputInit[] = {
    {WORD(IDC_CAL_INPUT), "AIN-0"}, {WORD(IDC_CAL_INPUT), "AIN-1"},
    {WORD(IDC_CAL_INPUT), "AIN-2"}, {WORD(IDC_CAL_INPUT), "AIN-3"},
    {WORD(IDC_CAL_INPUT), "AIN-0 DIFF 0 ... 5 V"}, {WORD(IDC_CAL_INPUT), "AIN-0 DIFF -5 ... 5 V"},
};
// The two reference pages use the same control ids, which need to be unique only within one
// dialog. That lets CAinReferencePage serve both; the pages differ in template id, point number
// and label.
const user::DialogItem kReference1Items[] = {
    LText("", IDC_CAL_TEXT, {7, 7, 246, 20}),
    LText("Reference signal 1:", -1, {7, 40, 70, 8}),
    EditText(IDC_CAL_VALUE, {80, 38, 60, 12}, ES_AUTOHSCROLL),
    LText("", IDC_CAL_UNIT, {146, 40, 100, 8}),
};
const user::DialogItem kReference2Items[] = {
    LText("", IDC_CAL_TEXT, {7, 7, 246, 20}),
    LText("Reference signal 2:", -1, {7, 40, 70, 8}),
    EditText(IDC_CAL_VALUE, {80, 38, 60, 12}, ES_AUTOHSCROLL),
    LText("", IDC_CAL_UNIT, {146, 40, 100, 8}),
};
// Both texts are empty until the result is known: the upper one takes the success or error string,
// the lower one the gain and offset.
const user::DialogItem kResultItems[] = {
    LText("", IDC_CAL_TEXT, {7, 7, 246, 30}),
    LText("", IDC_CAL_FACTORS, {7, 45, 246, 20}),
};
// One size for all five pages. A property sheet is sized to its largest page, so a bigger page
// would enlarge the whole wizard.
constexpr user::DialogRect kPageRect = {0, 0, 260, 100};
const user::DialogTemplate kStart = {
    .style = kPage, .rect = kPageRect, .caption = "V-20/U Calibration - Step 1 of 5", .font = kFont, .items = kStartItems};
const user::DialogTemplate kInput = {.style = kPage,
                                     .rect = kPageRect,
                                     .caption = "V-20/U Calibration - Step 2 of 5",
                                     .font = kFont,
                                     .items = kInputItems,
                                     .init = kInputInit};
const user::DialogTemplate kReference1 = {.style = kPage,
                                          .rect = kPageRect,
                                          .caption = "V-20/u Calibration - Step 3 of 5",
                                          .font = kFont,
                                          .items = kReference1Items};
const user::DialogTemplate kReference2 = {.style = kPage,
                                          .rect = kPageRect,
                                          .caption = "V-20/U Calibration - Step 4 of 5",
                                          .font = kFont,
                                          .items = kReference2Items};
const user::DialogTemplate kResult = {
    .style = kPage, .rect = kPageRect, .caption = "V-20/U Calibration - Step 5 of 5", .font = kFont, .items = kResultItems};

// The ids here are those the dialog and page classes pass to their constructors, so a new dialog
// needs both a template above and an entry in this table.
const user::DialogEntry kDialogs[] = {
    {IDD_CONFIG, &kConfig},         {IDD_INOUT, &kInOut},           {IDD_CALIB_SELECT, &kSelect},
    {IDD_CAL_START, &kStart},       {IDD_CAL_INPUT, &kInput},       {IDD_CAL_REFERENCE1, &kReference1},
    {IDD_CAL_REFERENCE2, &kReference2}, {IDD_CAL_RESULT, &kResult},
};

// ---------------------------------------------------------------- strings

const user::StringEntry kStrings[] = {
    {IDS_ERROR_TITLE, "Error V-20/U"},
    {IDS_ASSISTANT, "V-20/U Assistant"},
    {IDS_SLOT_WORD, "Tile-Bay"},
    {IDS_FILE_NOT_OPENED, "File could not be opened!"},
    {IDS_FILE_ERROR, "File error!"},
    {IDS_NOT_CONFIG_FILE, "This file is not a correct configuration file!"},
    {IDS_INOUT_TITLE, "V-20/U Input / Output"},
    {IDS_TRANSFER, "Do you want to transfer this configuration into module EEPROM?"},
    {IDS_CONFIG_TITLE, "V-20/U Configuration from "},
    {IDS_DESCRIPTION,
     "- 4 analog inputs, 12 bits resolution\r\n- 1 analog output, 12 bits resolution\r\n- 14 digital outputs "
     "(TTL)\r\n- Suitable for controlling external multiplexers"},
    {IDS_CHANGE_JUMPERS, "You have to change the jumper configuration!"},
    {IDS_CALIB_TITLE, "V-20/U Calibration"},
    {IDS_CALIB_INSTRUCTION,
     "To calibrate the analog inputs from V-20/U you have to do:\r\n- Select an analog input\r\n- Apply a first "
     "reference signal on the selected input\r\n- Apply a second reference signal on the selected input"},
    {IDS_CALIB_FIRST, "Please apply the first reference signal to "},
    {IDS_CALIB_SECOND, "Please apply the second reference signal to "},
    {IDS_CALIB_SUCCESS,
     "The calibration was successful!\r\nPlease press the 'FINISH' button to write the values into module EEPROM!"},
    {IDS_CALIB_ERROR, "Error!\r\nThe calibration factors are out of range!"},
    {IDS_CLOSE_WINDOWS, "Please close windows before Reset MDD."},
    {IDS_OPEN_CHANNELS, "There are opened MDD channels!\r\nPlease close all opened channels."},
    {IDS_MODEL, "V-20/U"},
    {IDS_INOUT_BUTTON, "In&put / Output"},
};

// The picture's bytes and size come from the header that the build names in QVXMOD_PICTURE_HEADER.
const user::DataEntry kBitmaps[] = {{qvxmod::IDB_MODULE_PICTURE, {QVXMOD_PICTURE, QVXMOD_PICTURE_SIZE}}};
// Brings the three tables together, so it has to follow them.
const user::ResourceTable kResources = {.dialogs = kDialogs, .strings = kStrings, .bitmaps = kBitmaps};
KRT_RESOURCES(kResources);

}  // namespace
