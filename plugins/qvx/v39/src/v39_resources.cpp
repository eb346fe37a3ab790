// A_V39's templates and string table.
#include <windows.h>

#include <string>
#include <vector>

#include "user/controls.h"
#include "user/resource.h"
#include "v39_ids.h"
#include "v39_module.h"
#include QVXMOD_PICTURE_HEADER

namespace {

using namespace user::dlg;
using namespace v39;
using qvxmod::IDB_MODULE_PICTURE;

// Builds the dialog templates, strings and picture of the plug-in as constant data and gathers
// them in one resource table. The two large dialogs come from functions that compute control
// positions in loops, while the five wizard pages are plain arrays. Namespace-scope objects are
// initialized from top to bottom, so the item vectors must stand above the templates that take
// them, and the templates above the dialog table.
constexpr DWORD kWindow = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT;
// A wizard page is a child window inside the property sheet. It is created disabled and shown by
// the sheet, and its caption becomes the sheet's title, which is how the tests recognise a step.
constexpr DWORD kPage = WS_CHILD | WS_CAPTION | WS_DISABLED | DS_SETFONT;
// The drop-down list style allows no typed text, so a box holds one of its entries or no
// selection.
constexpr DWORD kDropList = CBS_DROPDOWNLIST | WS_VSCROLL;
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};

// Texts that must live as long as the templates.
std::vector<std::string>& Texts() {
  // A function-local static is constructed on first use. It therefore exists when InputItems runs
  // during static initialization, and is destroyed only after kInputItems, whose labels point into
  // it.
  static std::vector<std::string> texts;
  return texts;
}
const char* Keep(const std::string& s) {
  // The returned pointers must stay valid, so the vector must not reallocate: moving a short
  // string moves its characters too. The 16 input labels fit in the 64 places; more than 64 kept
  // texts would need a larger reserve.
  Texts().reserve(64);
  Texts().push_back(s);
  return Texts().back().c_str();
}

// ---------------------------------------------------------------- input dialog (130)

std::vector<user::DialogItem> InputItems() {
  std::vector<user::DialogItem> items;
  for (int n = 0; n < kInputs; ++n) {
    // Two columns of eight rows. Input 10 gets x = 287 and y = 7 + 16 * 2 = 39, the same row as
    // input 2, its differential partner.
    const short x = n < 8 ? 7 : 287, y = short(7 + 16 * (n % 8));
    items.push_back(LText(Keep("AIN-" + std::to_string(n) + ":"), IDC_IN_LABEL + n, {x, short(y + 2), 30, 8}));
    items.push_back(EditText(IDC_IN_VALUE + n, {short(x + 32), y, 48, 12}, ES_READONLY | ES_RIGHT));
    // A combo box's height includes its dropped-down list, hence 60 here beside the 12 of the edit
    // field.
    items.push_back(ComboBox(IDC_IN_MODE + n, {short(x + 84), y, 36, 60}, kDropList));
    items.push_back(ComboBox(IDC_IN_RANGE + n, {short(x + 124), y, 84, 120}, kDropList));
    // A pair is inputs n and n + 8 and is switched at the lower one, so the upper eight get no
    // box.
    if (n < 8) items.push_back(CheckBox("Differential", IDC_IN_DIFFERENTIAL + n, {short(x + 212), short(y + 1), 56, 10}));
  }
  items.push_back(GroupBox("Read mode", -1, {7, 138, 200, 30}));
  items.push_back(CheckBox("Read automatically", qvxmod::IDC_IO_AUTO, {14, 151, 90, 10}));
  items.push_back(PushButton("Read inputs", qvxmod::IDC_IO_READ, {120, 149, 70, 14}));
  items.push_back(DefPushButton("E&xit", qvxmod::IDC_IO_EXIT, {515, 152, 50, 14}));
  return items;
}
std::vector<user::DialogInitEntry> InputInit() {
  std::vector<user::DialogInitEntry> init;
  // Only Dec and Hex suit every link type. The third mode, V or mA, and the range texts depend on
  // the group's link code, so they cannot be part of the template.
  for (int n = 0; n < kInputs; ++n)
    for (const char* mode : {"Dec", "Hex"}) init.push_back({WORD(IDC_IN_MODE + n), mode});
  return init;
}

// ---------------------------------------------------------------- configuration dialog (132)

std::vector<user::DialogItem> ConfigItems() {
  using namespace qvxmod;
  std::vector<user::DialogItem> items = {
      LText("Type:", -1, {7, 9, 30, 8}),
      LText("", IDC_CONFIG_TYPE, {40, 9, 30, 8}),
      LText("Revision:", -1, {80, 9, 35, 8}),
      LText("", IDC_CONFIG_REVISION, {118, 9, 20, 8}),
      CheckBox("Initialize module after hardware reset with eeprom values", IDC_CONFIG_RESET_INIT, {7, 24, 220, 10}),
      GroupBox("Settle time (0 ... 255)", -1, {7, 40, 236, 148}),
  };
  for (int r = 0; r < kRanges; ++r) {
    const short x = r < 8 ? 14 : 128, y = short(53 + 16 * (r % 8));
    items.push_back(LText(kRangeTable[r].text, -1, {x, short(y + 2), 70, 8}));
    // The range index is the offset in the control ID. ES_NUMBER keeps out anything but digits yet
    // does not limit the value: 300 can still be typed and has to be cut to 255 by the dialog's
    // code.
    items.push_back(EditText(IDC_CFG_SETTLE + r, {short(x + 72), y, 30, 12}, ES_NUMBER | ES_AUTOHSCROLL));
  }
  // The two link labels take two lines, which sets the label height of 18 and the row step of 26.
  // The fifth row ends at 53 + 26 * 4 + 18 = 175, inside the group box that ends at 188.
  const struct {
    const char* label;
    int id;
  } boxes[] = {
      {"A/D converter:", IDC_CFG_ADC},
      {"AD526:", IDC_CFG_AD526},
      {"AIN-0, 1, 2, 3, 8, 9, 10, 11\r\nMultiplexer and Y-Port:", IDC_CFG_LINK_A},
      {"AIN-4, 5, 6, 7, 12, 13, 14, 15\r\nMultiplexer and Y-Port:", IDC_CFG_LINK_B},
      {"Amplification:", IDC_CFG_AMPLIFICATION},
  };
  items.push_back(GroupBox("Hardware configuration", -1, {250, 40, 210, 148}));
  for (int k = 0; k < 5; ++k) {
    const short y = short(53 + 26 * k);
    items.push_back(LText(boxes[k].label, -1, {257, y, 110, 18}));
    items.push_back(ComboBox(boxes[k].id, {370, y, 84, 120}, kDropList));
  }
  // The first entry names the tuple type because the braced ones after it cannot be deduced by
  // themselves. OK becomes the default button, so Enter presses it.
  for (auto [text, id, x] : {std::tuple<const char*, int, short>{"&OK", IDOK, 7}, {"&Cancel", IDCANCEL, 61}, {"&Load ...", IDC_CONFIG_LOAD, 115},
                             {"Sa&ve ...", IDC_CONFIG_SAVE, 169}, {"Cali&bration ...", IDC_CONFIG_CALIBRATION, 223}})
    items.push_back(id == IDOK ? DefPushButton(text, id, {x, 196, 50, 14}) : PushButton(text, id, {x, 196, 50, 14}));
  return items;
}
std::vector<user::DialogInitEntry> ConfigInit() {
  std::vector<user::DialogInitEntry> init;
  // Entry order matches the codes 1 to 4 that the tests use in word 5: the lowest four bits for
  // the converter, the next four for the AD526.
  for (const char* t : {"MAX122A", "MAX122B", "MAX120A", "MAX120B"}) init.push_back({WORD(IDC_CFG_ADC), t});
  for (const char* t : {"AD526A", "AD526B", "AD526C", "AD526J"}) init.push_back({WORD(IDC_CFG_AD526), t});
  for (int id : {IDC_CFG_LINK_A, IDC_CFG_LINK_B})
    for (const Link& l : kLinkTable) init.push_back({WORD(id), l.text});
  // Position and stored code differ here: the tests pair these five texts, in order, with 0, 1, 2,
  // 4 and 8 in bits 8 to 11 of word 1.
  for (const char* t : {"1", "10", "100", "200", "500"}) init.push_back({WORD(IDC_CFG_AMPLIFICATION), t});
  return init;
}

// ConfigItems and ConfigInit read the extern tables kRangeTable and kLinkTable during static
// initialization. Those tables must be constant-initialized, since the order between source files
// is not defined.
const std::vector<user::DialogItem> kInputItems = InputItems();
const std::vector<user::DialogInitEntry> kInputInit = InputInit();
const std::vector<user::DialogItem> kConfigItems = ConfigItems();
const std::vector<user::DialogInitEntry> kConfigInit = ConfigInit();

// There is no caption because the title carries the slot number, known only when the dialog opens.
const user::DialogTemplate kInput = {
    .style = kWindow | WS_MINIMIZEBOX, .rect = {0, 0, 572, 173}, .font = kFont, .items = kInputItems, .init = kInputInit};
const user::DialogTemplate kConfig = {.style = kWindow,
                                      .rect = {0, 0, 467, 217},
                                      .caption = "V-39 Configuration",
                                      .font = kFont,
                                      .items = kConfigItems,
                                      .init = kConfigInit};

// ---------------------------------------------------------------- calibration pages

const user::DialogItem kStartItems[] = {LText("", IDC_CAL_TEXT, {7, 7, 246, 80})};
const user::DialogItem kSelectItems[] = {
    LText("Please choose the range that should be calibrated and select an AIN for the reference signal.", -1,
          {7, 7, 246, 20}),
    LText("Range:", -1, {7, 38, 60, 8}),
    ComboBox(IDC_CAL_RANGE, {70, 36, 100, 150}, kDropList),
    LText("Type of AIN:", -1, {7, 58, 60, 8}),
    ComboBox(IDC_CAL_INPUT, {70, 56, 100, 150}, kDropList),
};
// Both reference pages use the same control IDs. That works because an ID must be unique only
// within its own dialog, and it lets the same code serve either page.
const user::DialogItem kReference1Items[] = {
    LText("", IDC_CAL_TEXT, {7, 7, 246, 20}),
    LText("Reference signal 1:", -1, {7, 40, 70, 8}),
    EditText(IDC_CAL_VALUE, {80, 38, 60, 12}, ES_AUTOHSCROLL),
    LText("", IDC_CAL_UNIT, {146, 40, 110, 8}),
};
const user::DialogItem kReference2Items[] = {
    LText("", IDC_CAL_TEXT, {7, 7, 246, 20}),
    LText("Reference signal 2:", -1, {7, 40, 70, 8}),
    EditText(IDC_CAL_VALUE, {80, 38, 60, 12}, ES_AUTOHSCROLL),
    LText("", IDC_CAL_UNIT, {146, 40, 110, 8}),
};
// The first text is a placeholder: the tests expect the success or the out-of-range message in its
// place.
const user::DialogItem kResultItems[] = {
    LText("Calibration OK!", IDC_CAL_TEXT, {7, 7, 246, 30}),
    LText("", IDC_CAL_FACTORS, {7, 45, 246, 20}),
};
constexpr user::DialogRect kPageRect = {0, 0, 260, 100};
const user::DialogTemplate kStart = {
    .style = kPage, .rect = kPageRect, .caption = "V-39 Calibration - Step 1 of 5", .font = kFont, .items = kStartItems};
const user::DialogTemplate kSelect = {
    .style = kPage, .rect = kPageRect, .caption = "V-39 Calibration - Step 2 of 5", .font = kFont, .items = kSelectItems};
const user::DialogTemplate kReference1 = {.style = kPage,
                                          .rect = kPageRect,
                                          .caption = "V-39 Calibration - Step 3 of 5",
                                          .font = kFont,
                                          .items = kReference1Items};
const user::DialogTemplate kReference2 = {.style = kPage,
                                          .rect = kPageRect,
                                          .caption = "V-39 Calibration - Step 4 of 5",
                                          .font = kFont,
                                          .items = kReference2Items};
const user::DialogTemplate kResult = {
    .style = kPage, .rect = kPageRect, .caption = "V-39 Calibration - Step 5 of 5", .font = kFont, .items = kResultItems};

// The table holds pointers, so the templates need static storage.
const user::DialogEntry kDialogs[] = {
    {IDD_INPUT, &kInput},           {IDD_CONFIG, &kConfig},           {IDD_CALIB_SELECT, &kSelect},
    {IDD_CALIB_REFERENCE1, &kReference1}, {IDD_CALIB_REFERENCE2, &kReference2}, {IDD_CALIB_RESULT, &kResult},
    {IDD_CALIB_START, &kStart},
};

// ---------------------------------------------------------------- strings

const user::StringEntry kStrings[] = {
    {IDS_TRANSFER, "Do you want to transfer this configuration into module EEPROM?"},
    {IDS_NOT_INSTALLED, "MDD could not be installed!"},
    {IDS_FILE_NOT_OPENED, "File could not be opened!"},
    {IDS_FILE_ERROR, "File error!"},
    {IDS_NOT_CONFIG_FILE, "This file is not a correct configuration file!"},
    {IDS_SLOT_WORD, "Slot"},
    {IDS_ASSISTANT, "V-39 Assistant"},
    {IDS_CONFIG_TITLE, "V-39 Configuration from "},
    {IDS_INPUT_TITLE, "V-39 Input"},
    {IDS_ERROR_TITLE, "Error V-39"},
    {IDS_DESCRIPTION,
     "16 single-ended or 8 differential inputs\r\n12-bit resolution\r\n2 \xB5s conversion time (V-39/2)\r\n"
     "16 programmable ranges per channel\r\nRanges to order"},
    {IDS_CHANGE_CONVERTER, "You have to change the analog converter!"},
    {IDS_CHANGE_AD526, "You have to change the AD526!"},
    {IDS_CHANGE_YPORT_A, "You have to change the Y-Port!"},
    {IDS_CHANGE_YPORT_B, "You have to change the Y-Port!"},
    {IDS_CHANGE_LB, "You have to change the configuration of LB!"},
    {IDS_CALIB_ERROR, "Error!\r\nThe calibration factors are out of range!"},
    {IDS_CALIB_SUCCESS,
     "The calibration was successful!\r\nPlease press the 'FINISH' button to write the values into module EEPROM!"},
    {IDS_CALIB_FIRST, "Please apply the first reference signal to "},
    {IDS_CALIB_SECOND, "Please apply the second reference signal to "},
    {IDS_CALIB_INSTRUCTION,
     "To calibrate the V-39 you have to do:\r\n- Select the range you want to calibrate\r\n- Select an analog "
     "input\r\n- Apply a first reference signal on the selected input\r\n- Apply a second reference signal on the "
     "selected input"},
    {IDS_ANOTHER_PROGRAM,
     "QVX-M Device Driver could not be installed!\r\nAnother programm is already installed at this tasknumber!"},
    {IDS_CLOSE_WINDOWS, "Please close windows before Reset MDD."},
    {IDS_OPEN_CHANNELS, "There are opened MDD channels!\r\nPlease close all opened channels."},
    {IDS_MODEL, "V-39"},
};

const user::DataEntry kBitmaps[] = {{IDB_MODULE_PICTURE, {QVXMOD_PICTURE, QVXMOD_PICTURE_SIZE}}};
const user::ResourceTable kResources = {.dialogs = kDialogs, .strings = kStrings, .bitmaps = kBitmaps};
KRT_RESOURCES(kResources);

}  // namespace
