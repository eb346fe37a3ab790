// A_V43's templates, string table and module picture.
#include <afxwin.h>

#include <deque>
#include <string>
#include <vector>

#include "user/resource.h"
#include "v43_ids.h"
#include QVXMOD_PICTURE_HEADER

namespace {

using namespace user::dlg;
using namespace v43;

// Builds the dialogs, texts and picture as constant tables and hands them to KRT_RESOURCES in one
// table. The configuration and input dialogs have rows that repeat per range or input, so
// functions assemble their items at start-up; the five wizard pages are plain arrays. Rows are
// told apart by a base id plus the row number, and list entries by their order, so both have to
// stay in step with the code that reads the controls.
constexpr DWORD kWindow = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT;
// The style of a property page: a disabled child that the sheet enables when it shows it. The
// caption is not drawn on the page; the wizard takes its title from it.
constexpr DWORD kPage = WS_CHILD | WS_CAPTION | WS_DISABLED | DS_SETFONT;
constexpr DWORD kDropList = CBS_DROPDOWNLIST | WS_VSCROLL;
constexpr DWORD kVisible = 0x10000000u;  // WS_VISIBLE, taken off the hidden items' defaults
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};

// Works on its own copy of the item and clears one bit, so the other styles the item helper set
// stay as they are.
constexpr user::DialogItem Hidden(user::DialogItem item) {
  item.style &= ~kVisible;
  return item;
}

// Texts that must live as long as the templates.
const char* Keep(const std::string& s) {
  // A deque leaves its elements where they are when it grows at the end, so pointers handed out
  // earlier stay valid; a vector would move short strings and their characters with them. Being
  // local to the function, it is built on the first call, even when that comes from another
  // object's initialization.
  static std::deque<std::string> texts;
  texts.push_back(s);
  return texts.back().c_str();
}

// ---------------------------------------------------------------- configuration

const char* const kRangeLabels[] = {"0 ... 5 V:", "0 ... 10 V:", "-5 ... 5 V:", "-10 ... 10 V:"};

std::vector<user::DialogItem> ConfigItems() {
  using namespace qvxmod;
  std::vector<user::DialogItem> items = {
      LText("Type:", -1, {7, 9, 30, 8}),
      LText("", IDC_CONFIG_TYPE, {40, 9, 30, 8}),
      LText("Revision:", -1, {80, 9, 35, 8}),
      LText("", IDC_CONFIG_REVISION, {118, 9, 20, 8}),
      CheckBox("Initialize module after hardware reset with eeprom values", IDC_CONFIG_RESET_INIT, {7, 22, 220, 10}),
      LText("Input range:", -1, {7, 40, 50, 8}),
      ComboBox(IDC_CFG_RANGE, {60, 38, 80, 60}, kDropList),
      GroupBox("Settle time (0 ... 65535)", -1, {7, 56, 220, 84}),
  };
  // Rows are 16 units apart. The last one, r = 3, starts at 70 + 48 = 118 and its field ends at
  // 130, inside the group box, which ends at 56 + 84 = 140.
  for (int r = 0; r < 4; ++r) {
    const short y = short(70 + 16 * r);
    items.push_back(LText(kRangeLabels[r], -1, {14, short(y + 2), 60, 8}));
    // The four settle ids have to be consecutive. ES_NUMBER keeps letters out but sets no upper
    // limit: 70000 can be typed, so the check against 65535 has to happen where the field is read.
    items.push_back(EditText(IDC_CFG_SETTLE + r, {80, y, 50, 12}, ES_NUMBER | ES_AUTOHSCROLL));
  }
  items.push_back(DefPushButton("&OK", IDOK, {7, 148, 50, 14}));
  items.push_back(PushButton("&Cancel", IDCANCEL, {61, 148, 50, 14}));
  items.push_back(PushButton("&Load ...", IDC_CONFIG_LOAD, {115, 148, 50, 14}));
  items.push_back(PushButton("Sa&ve ...", IDC_CONFIG_SAVE, {169, 148, 50, 14}));
  items.push_back(PushButton("Cali&bration ...", IDC_CONFIG_CALIBRATION, {223, 148, 60, 14}));
  return items;
}
std::vector<user::DialogInitEntry> ConfigInit() {
  std::vector<user::DialogInitEntry> init;
  // The order is the list position that v43::InputRangeAt turns into a range code. The list style
  // has no CBS_SORT, which would reorder the texts and break that link.
  for (const char* t : {"0 ... 5 V", "0 ... 10 V", "-5 ... 5 V", "-10 ... 10 V"}) init.push_back({WORD(IDC_CFG_RANGE), t});
  return init;
}

// ---------------------------------------------------------------- input

std::vector<user::DialogItem> InputItems() {
  using namespace qvxmod;
  std::vector<user::DialogItem> items = {GroupBox("AIN-0 ... 3", -1, {7, 7, 260, 86})};
  for (int n = 0; n < 4; ++n) {
    const short y = short(20 + 16 * n);
    // The label is put together in a temporary string that is gone after this statement, hence
    // Keep; the other labels are literals and need none.
    items.push_back(LText(Keep("AIN-" + std::to_string(n) + ":"), -1, {14, short(y + 2), 30, 8}));
    items.push_back(EditText(IDC_IN_VALUE + n, {46, y, 56, 12}, ES_READONLY | ES_RIGHT));
    items.push_back(ComboBox(IDC_IN_MODE + n, {106, y, 36, 60}, kDropList));
    // Minimum and maximum start hidden, as does their reset button; they are for the higher user
    // levels, and at level 0 they stay out of sight.
    items.push_back(Hidden(RText("", IDC_IN_MIN + n, {146, short(y + 2), 54, 8})));
    items.push_back(Hidden(RText("", IDC_IN_MAX + n, {204, short(y + 2), 54, 8})));
  }
  items.push_back(Hidden(PushButton("Reset Min/Max", IDC_IN_RESET_MINMAX, {196, 74, 64, 14})));
  items.push_back(GroupBox("Read mode", -1, {7, 98, 260, 46}));
  // The height of a combo box in a template includes its opened list: 120 units make room for the
  // nine modes, while the closed field takes one line.
  items.push_back(ComboBox(IDC_IN_READ_MODE, {14, 110, 120, 120}, kDropList));
  items.push_back(CheckBox("Read automatically", IDC_IO_AUTO, {14, 128, 90, 10}));
  items.push_back(PushButton("Read inputs", IDC_IO_READ, {140, 126, 60, 14}));
  items.push_back(DefPushButton("E&xit", IDC_IO_EXIT, {217, 150, 50, 14}));
  return items;
}
std::vector<user::DialogInitEntry> InputInit() {
  std::vector<user::DialogInitEntry> init;
  for (int n = 0; n < 4; ++n)
    for (const char* t : {"Dec", "Hex", "V"}) init.push_back({WORD(IDC_IN_MODE + n), t});
  // The order matches the modes of CV43Module::ReadInput: position k up to 7 stands for
  // oversampling 2^k, for example position 4 for 16, and position 8 is kLatchMode. A text moved or
  // inserted here would name the wrong channel.
  for (const char* t : {"Direct", "Direct oversampling 2", "Direct oversampling 4", "Direct oversampling 8",
                        "Direct oversampling 16", "Direct oversampling 32", "Direct oversampling 64",
                        "Direct oversampling 128", "Latch"})
    init.push_back({WORD(IDC_IN_READ_MODE), t});
  return init;
}

// These have to stand above the templates that use them: objects of one source file are
// initialized in the order of their definitions, and a template set up earlier would see vectors
// not yet built.
const std::vector<user::DialogItem> kConfigItems = ConfigItems();
const std::vector<user::DialogInitEntry> kConfigInit = ConfigInit();
const std::vector<user::DialogItem> kInputItems = InputItems();
const std::vector<user::DialogInitEntry> kInputInit = InputInit();

// The size follows from the last button: 223 + 60 = 283 and 148 + 14 = 162, each with the margin
// of 7 that the left side has.
const user::DialogTemplate kConfig = {.style = kWindow,
                                      .rect = {0, 0, 290, 169},
                                      .caption = "V-43 Configuration",
                                      .font = kFont,
                                      .items = kConfigItems,
                                      .init = kConfigInit};
// The minimize box needs WS_SYSMENU, which kWindow brings. The size again leaves 7 units: the Exit
// button ends at 267 and 164.
const user::DialogTemplate kInput = {.style = kWindow | WS_MINIMIZEBOX,
                                     .rect = {0, 0, 274, 171},
                                     .caption = "V-43 Input",
                                     .font = kFont,
                                     .items = kInputItems,
                                     .init = kInputInit};

// ---------------------------------------------------------------- calibration

const user::DialogItem kStartItems[] = {LText("", IDC_CAL_TEXT, {7, 7, 246, 80})};
const user::DialogItem kSelectItems[] = {
    LText("Please select the analog input that should be calibrated.", -1, {7, 7, 246, 20}),
    LText("AIN:", -1, {7, 38, 40, 8}),
    ComboBox(IDC_CAL_INPUT, {50, 36, 80, 80}, kDropList),
};
const user::DialogInitEntry kSelectInit[] = {
    {WORD(IDC_CAL_INPUT), "AIN-0"}, {WORD(IDC_CAL_INPUT), "AIN-1"},
    {WORD(IDC_CAL_INPUT), "AIN-2"}, {WORD(IDC_CAL_INPUT), "AIN-3"},
};
// Both reference pages use the same control ids. Each page is a dialog of its own, so the ids do
// not collide, and one piece of code can serve either page.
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
// The factors come as two lines, gain and offset, so their field is 20 units high where a single
// line takes 8.
const user::DialogItem kResultItems[] = {
    LText("", IDC_CAL_TEXT, {7, 7, 246, 30}),
    LText("", IDC_CAL_FACTORS, {7, 45, 246, 20}),
};
// One size for all five pages, so that the sheet keeps its size from step to step. Texts 246 wide
// starting at 7 leave the same margin on the right.
constexpr user::DialogRect kPageRect = {0, 0, 260, 100};
const user::DialogTemplate kStart = {
    .style = kPage, .rect = kPageRect, .caption = "V-43 Calibration - Step 1 of 5", .font = kFont, .items = kStartItems};
const user::DialogTemplate kSelect = {.style = kPage,
                                      .rect = kPageRect,
                                      .caption = "V-43 Calibration - Step 2 of 5",
                                      .font = kFont,
                                      .items = kSelectItems,
                                      .init = kSelectInit};
const user::DialogTemplate kReference1 = {.style = kPage,
                                          .rect = kPageRect,
                                          .caption = "V-43 Calibration - Step 3 of 5",
                                          .font = kFont,
                                          .items = kReference1Items};
const user::DialogTemplate kReference2 = {.style = kPage,
                                          .rect = kPageRect,
                                          .caption = "V-43 Calibration - Step 4 of 5",
                                          .font = kFont,
                                          .items = kReference2Items};
const user::DialogTemplate kResult = {
    .style = kPage, .rect = kPageRect, .caption = "V-43 Calibration - Step 5 of 5", .font = kFont, .items = kResultItems};

const user::DialogEntry kDialogs[] = {
    {IDD_CONFIG, &kConfig},     {IDD_INPUT, &kInput},           {IDD_CAL_START, &kStart},
    {IDD_CAL_INPUT, &kSelect},  {IDD_CAL_REFERENCE1, &kReference1}, {IDD_CAL_REFERENCE2, &kReference2},
    {IDD_CAL_RESULT, &kResult},
};

// ---------------------------------------------------------------- strings

const user::StringEntry kStrings[] = {
    {IDS_ERROR_TITLE, "Error V-43"},
    {IDS_SLOT_WORD, "Tile-Bay"},
    {IDS_ASSISTANT, "V-43 Assistant"},
    {IDS_TRANSFER, "Do you want to transfer this configuration module EEPROM?"},
    {IDS_CONFIG_TITLE, "V-43 Configuration from "},
    {IDS_INPUT_TITLE, "V-43 Input"},
    {IDS_FILE_NOT_OPENED, "File could not be opened!"},
    {IDS_FILE_ERROR, "File error!"},
    {IDS_NOT_CONFIG_FILE, "This file is not a correct configuration file!"},
    {IDS_DESCRIPTION,
     "- 4 analog differential inputs\r\n- Galvanically isolated from the base board\r\n- 16 bits resolution\r\n- 5 "
     "\xB5s conversion time\r\n- 4 input ranges"},
    {IDS_CHANGE_JUMPER, "You have to change jumper J1!"},
    {IDS_CALIB_FIRST, "Please apply the first reference signal to "},
    {IDS_CALIB_SECOND, "Please apply the second reference signal to "},
    {IDS_CALIB_SUCCESS,
     "The calibration was successful!\r\nPlease press the 'FINISH' button to write the values into module EEPROM!"},
    {IDS_CALIB_ERROR, "Error!\r\nThe calibration factors are out of range!"},
    {IDS_CALIB_INSTRUCTION,
     "To calibrate the V-43 you have to do:\r\n- Select the analog input you want to calibrate\r\n- Apply a first "
     "reference signal on the selected input\r\n- Apply a second reference signal on the selected input"},
    {IDS_CLOSE_WINDOWS, "Please close windows before Reset MDD."},
    {IDS_OPEN_CHANNELS, "There are opened MDD channels!\r\nPlease close all opened channels."},
    {IDS_MODEL, "V-43"},
};

// The picture's bytes and size come through macros, so this entry stays the same whichever header
// QVXMOD_PICTURE_HEADER names.
const user::DataEntry kBitmaps[] = {{qvxmod::IDB_MODULE_PICTURE, {QVXMOD_PICTURE, QVXMOD_PICTURE_SIZE}}};
const user::ResourceTable kResources = {.dialogs = kDialogs, .strings = kStrings, .bitmaps = kBitmaps};
KRT_RESOURCES(kResources);

}  // namespace
