// The templates of the output page and the wizard's channel and range pages, in the variant
// of the plug-in they are compiled into (TARBUS_AOUT_MODULE).
#include <windows.h>

#include "tarbus/aout.h"
#include "tarbus/aout_ids.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;
using tarbus::AoutModule;

// Fixed at compile time, so the choices of ids and item lists below are settled by the compiler
// and a build registers one output page and one pair of wizard pages. A value outside AoutModule's
// three tested cases would fall into the T-M01 branches.
constexpr AoutModule kModule = AoutModule(TARBUS_AOUT_MODULE);
// A property sheet takes a page's tab text from the template's caption by default, so the caption
// strings given further down are what the user reads. The font bit is needed for the template's
// font to be honoured.
constexpr DWORD kPageStyle = 0x40000000u | 0x08000000u | 0x00C00000u | 0x40u;  // child, disabled, caption, DS_SETFONT
constexpr DWORD kValueStyle = 0x0080u | 0x1000u;                                // ES_AUTOHSCROLL | ES_WANTRETURN
constexpr DWORD kDropList = 0x0003u | 0x00200000u;                             // CBS_DROPDOWNLIST | WS_VSCROLL
// ES_READONLY | ES_AUTOHSCROLL: the state fields can be read and selected but not typed into.
constexpr DWORD kReadOnly = 0x0800u | 0x0080u;
constexpr DWORD kWizardText = 0x0004u | 0x0800u | 0x0040u;  // multi-line, read-only, auto-vscroll
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
constexpr user::DialogRect kPageRect = {0, 0, 330, 200};
constexpr user::DialogRect kWizardRect = {0, 0, 280, 160};

// Outputs 0 to 3 land at y = 32, 52, 72 and 92. The last row ends near 105, which leaves the
// buttons at y = 125 free; a sixth row, at 132, would run into them.
constexpr short Row(int n) { return short(32 + 20 * n); }

// ---- T-M02 and T-M01: a row per output with label, value, range, state and reset.
constexpr int StateId(int n) { return kModule == AoutModule::kTM02 ? IDC_TM02_STATE0 + 2 * n : IDC_TM01_STATE0 + n; }
// The T-M02 ids advance by two per output and the T-M01 ids by one: output 3 is IDC_TM02_RESET0 +
// 6 or IDC_TM01_RESET0 + 3. The steps must agree with the id header. A T-O05 build also takes the
// T-M01 branch, but its page does not use these ids.
constexpr int ResetId(int n) { return kModule == AoutModule::kTM02 ? IDC_TM02_RESET0 + 2 * n : IDC_TM01_RESET0 + n; }
constexpr int ResetAllId() { return kModule == AoutModule::kTM02 ? IDC_TM02_RESET_ALL : IDC_TM01_RESET_ALL; }

// Expands to five items without a trailing comma, which the place of use supplies. The argument
// must be a plain digit because #n turns it into the label: 2 gives "AOUT-2:" with fields at y =
// 72 and the label at 74, lowered to line up with the text in the fields. A combo box's height
// includes its dropped list, hence 80 units in a 20-unit row.
#define KRT_AOUT_ROW(n)                                                                  \
  LText("AOUT-" #n ":", -1, {10, short(Row(n) + 2), 30, 8}),                             \
      EditText(IDC_AOUT_VALUE0 + n, {45, Row(n), 70, 12}, kValueStyle),                  \
      ComboBox(IDC_AOUT_RANGE0 + n, {125, Row(n), 80, 80}, kDropList),                   \
      EditText(StateId(n), {215, Row(n), 25, 12}, kReadOnly),                            \
      PushButton("Reset calibration data", ResetId(n), {245, Row(n), 78, 13})
// Items are created in this order, and the Tab key follows it: value, range, state and reset of
// one output before the next output.
const user::DialogItem kMixedItems[] = {
    LText("Output data:", -1, {45, 18, 70, 8}),
    LText("Output range:", -1, {125, 18, 70, 8}),
    LText("Calibration", -1, {215, 18, 60, 8}),
    KRT_AOUT_ROW(0),
    KRT_AOUT_ROW(1),
    KRT_AOUT_ROW(2),
    KRT_AOUT_ROW(3),
    PushButton("Calibration ...", IDC_AOUT_CALIBRATION, {45, 125, 80, 14}),
    PushButton("Reset all calibration data", ResetAllId(), {215, 125, 108, 14}),
};
#undef KRT_AOUT_ROW

// ---- T-O05: labels, values and ranges; the calibration button starts hidden.
#define KRT_TO05_ROW(n)                                                        \
  LText("AOUT-" #n, -1, {10, short(Row(n) + 2), 30, 8}),                       \
      EditText(IDC_TO05_VALUE0 + n, {45, Row(n), 80, 12}, kValueStyle),        \
      ComboBox(IDC_TO05_RANGE0 + n, {140, Row(n), 110, 90}, kDropList)
const user::DialogItem kTo05Items[] = {
    LText("Output Data:", -1, {45, 18, 70, 8}),
    LText("Range:", -1, {140, 18, 70, 8}),
    KRT_TO05_ROW(0),
    KRT_TO05_ROW(1),
    KRT_TO05_ROW(2),
    KRT_TO05_ROW(3),
    Control(user::kButtonAtom, "Calibration ...", IDC_TO05_CALIBRATION, {45, 125, 80, 14}, kTabStop),
};
#undef KRT_TO05_ROW

constexpr bool kTO05 = kModule == AoutModule::kTO05;

// The two arrays differ in length, 25 items against 15, and so in type; both arms are turned into
// spans to give the conditional one common type.
const user::DialogTemplate kAoutPage = {
    .style = kPageStyle, .rect = kPageRect, .caption = "AOUT", .font = kFont, .items = kTO05 ? std::span<const user::DialogItem>(kTo05Items) : std::span<const user::DialogItem>(kMixedItems)};

// ---- The wizard's channel and range pages.
const user::DialogItem kSelchaItems[] = {
    LText("Select the channel:", -1, {20, 20, 100, 8}),
    ComboBox(kTO05 ? IDC_TO05_SELCHA_LIST : IDC_AOUT_SELCHA_LIST, {20, 34, 100, 80}, kDropList),
};
const user::DialogTemplate kSelchaPage = {
    .style = kPageStyle, .rect = kWizardRect, .caption = "Channel", .font = kFont, .items = kSelchaItems};
const user::DialogItem kSelranItems[] = {
    LText("Select the range:", -1, {20, 10, 100, 8}),
    ComboBox(kTO05 ? IDC_TO05_SELRAN_LIST : IDC_AOUT_SELRAN_LIST, {20, 22, 100, 90}, kDropList),
    EditText(kTO05 ? IDC_TO05_SELRAN_TEXT : IDC_AOUT_SELRAN_TEXT, {20, 42, 240, 110}, kWizardText),
};
const user::DialogTemplate kSelranPage = {
    .style = kPageStyle, .rect = kWizardRect, .caption = "Range", .font = kFont, .items = kSelranItems};

// Each id must be the one its page class asks for. The entries hold the templates' addresses, so
// the templates have to stay objects of static lifetime.
const user::DialogEntry kDialogs[] = {
    {kTO05 ? IDD_TO05_AOUT : IDD_AOUT, &kAoutPage},
    {kTO05 ? IDD_TO05_SELCHA : IDD_AOUT_SELCHA, &kSelchaPage},
    {kTO05 ? IDD_TO05_SELRAN : IDD_AOUT_SELRAN, &kSelranPage},
};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

}  // namespace
