// ChanAid1's resources: the templates of the channel sheet's pages.
#include "chanaid_resource.h"
#include "user/resource.h"
#include "windows.h"

namespace {

using namespace user::dlg;

// The caption is what the property sheet shows on the page's tab.
constexpr DWORD kPageStyle = 0x40000000u | 0x08000000u | 0x00C00000u | 0x40u;  // child, disabled, caption, DS_SETFONT
constexpr DWORD kVisible = 0x10000000u;
constexpr DWORD kDisabled = 0x08000000u;
constexpr DWORD kAutoScroll = 0x0080u;                           // ES_AUTOHSCROLL
constexpr DWORD kReadOnly = 0x0800u | kAutoScroll;               // ES_READONLY
// The edit control refuses typed characters other than digits, but pasted text can still contain
// them.
constexpr DWORD kDigits = 0x2000u | kAutoScroll;                 // ES_NUMBER
// Want-return makes Enter start a new line in the description instead of pressing the sheet's
// default button.
constexpr DWORD kNotes = 0x0004u | 0x0040u | 0x1000u | 0x00200000u;  // multi-line, auto-vscroll, want-return, WS_VSCROLL
// This style has no free text entry, so a selection is always one of the added items and carries
// its item data.
constexpr DWORD kDropDownList = 0x0003u | 0x00200000u;           // CBS_DROPDOWNLIST | WS_VSCROLL
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};

// An item the page shows only when the channel has its parameter: hidden and disabled.
constexpr user::DialogItem Off(user::DialogItem item) {
  item.style = (item.style & ~kVisible) | kDisabled;
  return item;
}
// For a drop-down list the height of 120 includes the opened list; the closed box is as high as
// the font needs. The rectangles therefore overlap on paper: one at y = 7 reaches to 127, although
// the next list starts at 25.
constexpr user::DialogItem List(int id, short x, short y, short cx = 110) {
  return ComboBox(id, {x, y, cx, 120}, kDropDownList);
}

// The captions share the id -1 because no code addresses them. Type and origin are read-only:
// CPage1 fills them at the start and does not read them back in OnOK, which takes the name and
// description only.
const user::DialogItem kGeneralItems[] = {
    LText("Name:", -1, {7, 9, 50, 8}),
    EditText(IDC_EDIT_NAME, {60, 7, 180, 12}, kAutoScroll),
    LText("Description:", -1, {7, 27, 50, 8}),
    EditText(IDC_EDIT_DESCRIPTION, {60, 25, 180, 48}, kNotes),
    LText("Type:", -1, {7, 83, 50, 8}),
    EditText(IDC_EDIT_TYPE, {60, 81, 180, 12}, kReadOnly),
    LText("From:", -1, {7, 101, 50, 8}),
    EditText(IDC_EDIT_FROM, {60, 99, 180, 12}, kReadOnly),
};

// Everything starts hidden. CPage2 shows a label and its list, or a check box, once the type
// descriptor reports values for that parameter, so an item added here stays invisible until a fill
// method shows it.
const user::DialogItem kAdvancedItems[] = {
    Off(LText("First device:", IDC_LABEL_FIRST, {7, 9, 55, 8})),
    Off(List(IDC_COMBO_FIRST, 65, 7)),
    Off(LText("Last device:", IDC_LABEL_LAST, {7, 27, 55, 8})),
    Off(List(IDC_COMBO_LAST, 65, 25)),
    Off(CheckBox("Exclusive", IDC_CHECK_EXCLUSIVE, {185, 7, 65, 10})),
    Off(CheckBox("Hardware format", IDC_CHECK_HARDWARE, {185, 21, 65, 10})),
    Off(CheckBox("Uncorrected", IDC_CHECK_UNCORRECTED, {185, 35, 65, 10})),
    Off(LText("Read mode:", IDC_LABEL_READMODE, {7, 45, 55, 8})),
    Off(List(IDC_COMBO_READMODE, 65, 43)),
    Off(LText("Write mode:", IDC_LABEL_WRITEMODE, {7, 63, 55, 8})),
    Off(List(IDC_COMBO_WRITEMODE, 65, 61)),
    Off(LText("Range:", IDC_LABEL_RANGE, {7, 81, 55, 8})),
    Off(List(IDC_COMBO_RANGE, 65, 79)),
    Off(LText("Oversampling:", IDC_LABEL_OVERSAMPLING, {7, 99, 55, 8})),
    Off(List(IDC_COMBO_OVERSAMPLING, 65, 97)),
};

// The read mode and exclusive controls have the same ids as on the general parameter page. Ids
// need to be unique within one template only, and the sheet never holds both pages at once.
const user::DialogItem kQv2CounterItems[] = {
    LText("Mode:", IDC_QV2_LABEL_MODE, {7, 9, 60, 8}),
    List(IDC_QV2_MODE, 70, 7),
    LText("Edge:", IDC_QV2_LABEL_EDGE, {7, 27, 60, 8}),
    List(IDC_QV2_EDGE, 70, 25),
    LText("Input:", IDC_QV2_LABEL_INPUT, {7, 45, 60, 8}),
    List(IDC_QV2_INPUT, 70, 43),
    LText("Reference Time:", IDC_QV2_LABEL_REFTIME, {7, 63, 60, 8}),
    List(IDC_QV2_REFTIME, 70, 61),
    LText("Reset:", IDC_QV2_LABEL_RESET, {7, 81, 60, 8}),
    List(IDC_QV2_RESET, 70, 79),
    LText("Latch:", IDC_QV2_LABEL_LATCH, {7, 99, 60, 8}),
    List(IDC_QV2_LATCH, 70, 97),
    CheckBox("Autostart", IDC_QV2_AUTOSTART, {190, 7, 60, 10}),
    CheckBox("32-Bit Mode", IDC_QV2_32BIT, {190, 21, 60, 10}),
    LText("Read mode:", IDC_LABEL_READMODE, {7, 117, 60, 8}),
    List(IDC_COMBO_READMODE, 70, 115),
    CheckBox("Exclusive", IDC_CHECK_EXCLUSIVE, {190, 35, 60, 10}),
};

// Both number fields use kDigits, while the three options are independent check boxes.
const user::DialogItem kV49CanItems[] = {
    LText("ID:", -1, {7, 9, 40, 8}),
    EditText(IDC_CAN_ID, {50, 7, 80, 12}, kDigits),
    LText("Timeout:", -1, {7, 27, 40, 8}),
    EditText(IDC_CAN_TIMEOUT, {50, 25, 80, 12}, kDigits),
    CheckBox("Exclusive Buffer", IDC_CAN_EXCLUSIVE_BUFFER, {150, 7, 80, 10}),
    CheckBox("Remote", IDC_CAN_REMOTE, {150, 21, 80, 10}),
    CheckBox("No interrupt", IDC_CAN_NO_INTERRUPT, {150, 35, 80, 10}),
};

// Left edge of the right column. The lists of the left column end at 90 + 100 = 190, which leaves
// a gap of 10 units.
constexpr short kCol2 = 200;
// All items are visible in the template; CPageV47Counter::HideAll hides those that depend on the
// mode before the page is filled. The number added to IDC_V47_INTERRUPT_FIRST is the bit number in
// the interrupt word: box + 8, the overflow of counter 2, stands for 1 << 8 = 0x100. Moving a box
// on the page is harmless, but changing its offset changes the bit that is stored. The page code
// walks ten such boxes, so another one needs a higher kInterruptBoxes as well.
const user::DialogItem kV47CounterItems[] = {
    LText("First device:", IDC_LABEL_FIRST, {7, 9, 80, 8}),
    List(IDC_COMBO_FIRST, 90, 7, 100),
    LText("Last device:", IDC_LABEL_LAST, {7, 25, 80, 8}),
    List(IDC_COMBO_LAST, 90, 23, 100),
    LText("Mode:", IDC_V47_LABEL_MODE, {7, 41, 80, 8}),
    List(IDC_V47_MODE, 90, 39, 100),
    LText("Edge:", IDC_V47_LABEL_EDGE, {7, 57, 80, 8}),
    List(IDC_V47_EDGE, 90, 55, 100),
    LText("Autoload / Autoreset:", IDC_V47_LABEL_AUTOLOAD, {7, 73, 80, 8}),
    List(IDC_V47_AUTOLOAD, 90, 71, 100),
    LText("Input:", IDC_V47_LABEL_INPUT, {7, 89, 80, 8}),
    List(IDC_V47_INPUT, 90, 87, 100),
    LText("Output:", IDC_V47_LABEL_OUTPUT, {7, 105, 80, 8}),
    List(IDC_V47_OUTPUT, 90, 103, 100),
    LText("Frequence/Time:", IDC_V47_LABEL_TIME, {7, 121, 80, 8}),
    List(IDC_V47_TIME, 90, 119, 100),
    LText("Counter start command:", IDC_V47_LABEL_START, {7, 137, 80, 8}),
    List(IDC_V47_START, 90, 135, 100),
    LText("Counter stop command:", IDC_V47_LABEL_STOP, {7, 153, 80, 8}),
    List(IDC_V47_STOP, 90, 151, 100),
    LText("Counter load command:", IDC_V47_LABEL_LOAD, {7, 169, 80, 8}),
    List(IDC_V47_LOAD, 90, 167, 100),
    LText("Counter freeze command:", IDC_V47_LABEL_FREEZE, {7, 185, 80, 8}),
    List(IDC_V47_FREEZE, 90, 183, 100),
    LText("Counter reset command:", IDC_V47_LABEL_RESET, {7, 201, 80, 8}),
    List(IDC_V47_RESET, 90, 199, 100),
    GroupBox("Submode", IDC_V47_GROUP_SUBMODE, {kCol2, 5, 110, 80}),
    CheckBox("Autostart", IDC_V47_AUTOSTART, {kCol2 + 6, 17, 95, 10}),
    CheckBox("Continue", IDC_V47_CONTINUE, {kCol2 + 6, 30, 95, 10}),
    CheckBox("Extern", IDC_V47_EXTERN, {kCol2 + 6, 43, 95, 10}),
    CheckBox("Autofreeze", IDC_V47_AUTOFREEZE, {kCol2 + 6, 56, 95, 10}),
    CheckBox("Override", IDC_V47_OVERRIDE, {kCol2 + 6, 69, 95, 10}),
    GroupBox("Interrupt at", IDC_V47_GROUP_INTERRUPT, {kCol2, 88, 110, 140}),
    CheckBox("Underflow counter 0", IDC_V47_INTERRUPT_FIRST + 0, {kCol2 + 6, 99, 95, 10}),
    CheckBox("Overflow counter 0", IDC_V47_INTERRUPT_FIRST + 1, {kCol2 + 6, 111, 95, 10}),
    CheckBox("End counter 0", IDC_V47_INTERRUPT_FIRST + 2, {kCol2 + 6, 123, 95, 10}),
    CheckBox("Invalid counter 0", IDC_V47_INTERRUPT_FIRST + 3, {kCol2 + 6, 135, 95, 10}),
    CheckBox("Underflow counter 1", IDC_V47_INTERRUPT_FIRST + 4, {kCol2 + 6, 147, 95, 10}),
    CheckBox("Overflow counter 1", IDC_V47_INTERRUPT_FIRST + 5, {kCol2 + 6, 159, 95, 10}),
    CheckBox("End counter 1", IDC_V47_INTERRUPT_FIRST + 6, {kCol2 + 6, 171, 95, 10}),
    CheckBox("Underflow counter 2", IDC_V47_INTERRUPT_FIRST + 7, {kCol2 + 6, 183, 95, 10}),
    CheckBox("Overflow counter 2", IDC_V47_INTERRUPT_FIRST + 8, {kCol2 + 6, 195, 95, 10}),
    CheckBox("End counter 2", IDC_V47_INTERRUPT_FIRST + 9, {kCol2 + 6, 207, 95, 10}),
    CheckBox("Exclusive", IDC_CHECK_EXCLUSIVE, {7, 217, 80, 10}),
};

// The span refers to the item array without copying it, so the array must live as long as the
// template. The arrays here are at namespace scope and meet that.
constexpr user::DialogTemplate Page(const char* caption, short cx, short cy, std::span<const user::DialogItem> items) {
  return {.style = kPageStyle, .rect = {0, 0, cx, cy}, .caption = caption, .font = kFont, .items = items};
}
const user::DialogTemplate kGeneral = Page("General", 250, 150, kGeneralItems);
// This and the three templates below share the tab text "Advanced". The user sees it once, because
// the sheet adds exactly one parameter page next to the general one.
const user::DialogTemplate kAdvanced = Page("Advanced", 250, 150, kAdvancedItems);
const user::DialogTemplate kQv2Counter = Page("Advanced", 260, 150, kQv2CounterItems);
const user::DialogTemplate kV49Can = Page("Advanced", 250, 150, kV49CanItems);
// Larger than the others to fit both columns: the right one ends at 200 + 110 = 310, and the
// interrupt group ends at 88 + 140 = 228.
const user::DialogTemplate kV47Counter = Page("Advanced", 320, 232, kV47CounterItems);

// Pairs the id that a page class hands to its base constructor, such as IDD_PAGE_ADVANCED in
// CPage2, with the template to build. A new page needs an entry here besides its item array and
// template.
const user::DialogEntry kDialogs[] = {
    {IDD_PAGE_GENERAL, &kGeneral},         {IDD_PAGE_ADVANCED, &kAdvanced}, {IDD_PAGE_QV2_COUNTER, &kQv2Counter},
    {IDD_PAGE_V47_COUNTER, &kV47Counter}, {IDD_PAGE_V49_CAN, &kV49Can},
};

const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

}  // namespace
