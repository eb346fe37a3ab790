// The dialog templates of the calibration wizards' pages.
#include "tmodule_resource.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;

// Lays out the pages of the input and output calibration wizards as static tables and registers
// them as dialog resources. Control arrays, partly built by two local macros, go through Page(),
// which adds the look that all pages share; kDialogs then pairs each template with its IDD number,
// and KRT_RESOURCES publishes the table. The labels with an id start out empty, so their text has
// to be set at run time.
constexpr DWORD kPageStyle = 0x40000000u | 0x08000000u | 0x00C00000u | 0x40u;  // child, disabled, caption, DS_SETFONT
// The user can scroll and copy the text in such a field but not change it.
constexpr DWORD kInstruction = 0x0004u | 0x0040u | 0x0800u | 0x00200000u;      // multi-line, auto-vscroll, read-only, WS_VSCROLL
constexpr DWORD kReadOnly = 0x0800u | 0x0080u;                                 // ES_READONLY | ES_AUTOHSCROLL
// Without this style an edit field accepts only as much text as fits its width.
constexpr DWORD kAutoScroll = 0x0080u;                                         // ES_AUTOHSCROLL
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
constexpr char kCaption[] = "Eigenschaftenseite";
// In dialog units. The instruction field, the largest control, ends at 7 + 266 = 273 across and 7
// + 126 = 133 down, which leaves a margin of 7 on each side.
constexpr user::DialogRect kPageRect = {0, 0, 280, 140};

// Keeps style, size, caption and font the same on every page, so a change here reaches all of
// them. The span only refers to the items and does not copy them, so pass arrays that live as long
// as the program, as the ones at namespace scope do.
constexpr user::DialogTemplate Page(std::span<const user::DialogItem> items) {
  return {.style = kPageStyle, .rect = kPageRect, .caption = kCaption, .font = kFont, .items = items};
}

// The start pages: the instruction that the plug-in gives.
const user::DialogItem kAinStartItems[] = {
    EditText(IDC_AINCALIB_INSTRUCTION, {7, 7, 266, 126}, kInstruction),
};
const user::DialogItem kAoutStartItems[] = {
    EditText(IDC_AOUTCALIB_INSTRUCTION, {7, 7, 266, 126}, kInstruction),
};

// The input reference pages: caption and range, the entry, the channel's averaging count.
#define AIN_REFERENCE_ITEMS(signal, range, value, average, count, values)     \
  {                                                                            \
    LText("", signal, {7, 10, 110, 8}), LText("", range, {120, 10, 150, 8}),   \
        EditText(value, {7, 24, 90, 12}, kAutoScroll),                         \
        LText("", average, {7, 50, 50, 8}), EditText(count, {60, 48, 30, 12}, kReadOnly), \
        LText("", values, {95, 50, 40, 8}),                                    \
  }
// The macro places its arguments by position, so the ids must follow the order signal, range,
// value, average, count, values; two swapped ids still compile but put the wrong text in a place.
// Only the value field can be edited, as the count uses kReadOnly.
const user::DialogItem kAinRef1Items[] = AIN_REFERENCE_ITEMS(IDC_AINCALIB_SIGNAL1, IDC_AINCALIB_RANGE1, IDC_AINCALIB_VALUE1,
                                                             IDC_AINCALIB_AVERAGE1, IDC_AINCALIB_COUNT1, IDC_AINCALIB_VALUES1);
const user::DialogItem kAinRef2Items[] = AIN_REFERENCE_ITEMS(IDC_AINCALIB_SIGNAL2, IDC_AINCALIB_RANGE2, IDC_AINCALIB_VALUE2,
                                                             IDC_AINCALIB_AVERAGE2, IDC_AINCALIB_COUNT2, IDC_AINCALIB_VALUES2);
#undef AIN_REFERENCE_ITEMS

// The output value pages: caption and range, the entry.
#define AOUT_VALUE_ITEMS(signal, range, value)                                \
  {                                                                           \
    LText("", signal, {7, 10, 110, 8}), LText("", range, {120, 10, 150, 8}),  \
        EditText(value, {7, 24, 90, 12}, kAutoScroll),                        \
  }
// The four output pages differ only in their ids: a reference and an actual value for each of two
// points. Each page needs ids of its own so that its controls can be told apart from those of the
// others.
const user::DialogItem kAoutRef1Items[] =
    AOUT_VALUE_ITEMS(IDC_AOUTCALIB_REF1_SIGNAL, IDC_AOUTCALIB_REF1_RANGE, IDC_AOUTCALIB_REF1_VALUE);
const user::DialogItem kAoutAct1Items[] =
    AOUT_VALUE_ITEMS(IDC_AOUTCALIB_ACT1_SIGNAL, IDC_AOUTCALIB_ACT1_RANGE, IDC_AOUTCALIB_ACT1_VALUE);
const user::DialogItem kAoutRef2Items[] =
    AOUT_VALUE_ITEMS(IDC_AOUTCALIB_REF2_SIGNAL, IDC_AOUTCALIB_REF2_RANGE, IDC_AOUTCALIB_REF2_VALUE);
const user::DialogItem kAoutAct2Items[] =
    AOUT_VALUE_ITEMS(IDC_AOUTCALIB_ACT2_SIGNAL, IDC_AOUTCALIB_ACT2_RANGE, IDC_AOUTCALIB_ACT2_VALUE);
#undef AOUT_VALUE_ITEMS

// Both wizards end on the same words.
const user::DialogItem kFinishedItems[] = {
    LText("Calibration was fininished successfully. Calibration data were saved at EEPROM.", -1, {7, 10, 266, 20}),
};

const user::DialogTemplate kAinStart = Page(kAinStartItems);
const user::DialogTemplate kAinRef1 = Page(kAinRef1Items);
const user::DialogTemplate kAinRef2 = Page(kAinRef2Items);
// Shares its items with kAoutFinished. That works because the only control is a fixed label with
// id -1, which no code has to find.
const user::DialogTemplate kAinFinished = Page(kFinishedItems);
const user::DialogTemplate kAoutStart = Page(kAoutStartItems);
const user::DialogTemplate kAoutRef1 = Page(kAoutRef1Items);
const user::DialogTemplate kAoutAct1 = Page(kAoutAct1Items);
const user::DialogTemplate kAoutRef2 = Page(kAoutRef2Items);
const user::DialogTemplate kAoutAct2 = Page(kAoutAct2Items);
const user::DialogTemplate kAoutFinished = Page(kFinishedItems);

// A template can be found only through its entry here, so a new page needs a line in this table as
// well as its items and its template. The entries hold addresses, which is why the templates are
// objects at namespace scope.
const user::DialogEntry kDialogs[] = {
    {IDD_AINCALIB_START, &kAinStart},       {IDD_AINCALIB_REFVAL1, &kAinRef1},   {IDD_AINCALIB_REFVAL2, &kAinRef2},
    {IDD_AINCALIB_FINISHED, &kAinFinished}, {IDD_AOUTCALIB_START, &kAoutStart},  {IDD_AOUTCALIB_REFVAL1, &kAoutRef1},
    {IDD_AOUTCALIB_ACTVAL1, &kAoutAct1},    {IDD_AOUTCALIB_REFVAL2, &kAoutRef2}, {IDD_AOUTCALIB_ACTVAL2, &kAoutAct2},
    {IDD_AOUTCALIB_FINISHED, &kAoutFinished},
};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

}  // namespace
