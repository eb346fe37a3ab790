// A_V39's configuration dialog: settle times, converter, AD526, the two groups' links and
// the amplification, and the calibration wizard.
#include "qvx_module/plugin_app.h"
#include "v39_dialogs.h"

using namespace v39;

namespace {

// The amplification box's entries and their codes.
constexpr BYTE kAmplificationCodes[] = {0, 1, 2, 4, 8};
// Moves the module's settings between its fields and the dialog's controls, and starts the
// calibration wizard. Filling and collecting mirror each other: boxes work with positions, the
// module with codes, and each direction translates. Edits are held to what fits while the user
// types and again when they are collected. The limit is 255 because a settle time occupies one
// byte.
constexpr BYTE kMaxSettle = 255;

// Turns a link code into its box position, for example code 10 into entry 7. An unknown code gives
// -1, which clears the selection, and CollectControls then leaves the stored code alone.
int LinkEntry(BYTE code) {
  for (int e = 0; e < kLinkEntries; ++e)
    if (kLinkTable[e].code == code) return e;
  return -1;
}

}  // namespace

void CV39Config::FillControls() {
  for (int r = 0; r < kRanges; ++r) SetDlgItemInt(IDC_CFG_SETTLE + r, v39_->settle[r], FALSE);
  SendDlgItemMessage(IDC_CFG_ADC, CB_SETCURSEL, WPARAM(int(v39_->converter) - 1));
  SendDlgItemMessage(IDC_CFG_AD526, CB_SETCURSEL, WPARAM(int(v39_->ad526) - 1));
  SendDlgItemMessage(IDC_CFG_LINK_A, CB_SETCURSEL, WPARAM(LinkEntry(v39_->linkA)));
  SendDlgItemMessage(IDC_CFG_LINK_B, CB_SETCURSEL, WPARAM(LinkEntry(v39_->linkB)));
  for (int e = 0; e < int(std::size(kAmplificationCodes)); ++e)
    if (kAmplificationCodes[e] == v39_->amplification) SendDlgItemMessage(IDC_CFG_AMPLIFICATION, CB_SETCURSEL, WPARAM(e));
}

void CV39Config::CollectControls() {
  for (int r = 0; r < kRanges; ++r) {
    BOOL number = FALSE;
    const UINT value = GetDlgItemInt(IDC_CFG_SETTLE + r, &number, FALSE);
    if (number) v39_->settle[r] = BYTE(value > kMaxSettle ? kMaxSettle : value);  // else: as it was
  }
  auto selected = [&](int id) { return int(SendDlgItemMessage(id, CB_GETCURSEL)); };
  // The box counts from 0 and the field from 1. No selection is -1 and so becomes 0, which
  // FillControls shows as no selection again.
  v39_->converter = BYTE(selected(IDC_CFG_ADC) + 1);
  v39_->ad526 = BYTE(selected(IDC_CFG_AD526) + 1);
  if (int e = selected(IDC_CFG_LINK_A); e >= 0 && e < kLinkEntries) v39_->linkA = kLinkTable[e].code;
  if (int e = selected(IDC_CFG_LINK_B); e >= 0 && e < kLinkEntries) v39_->linkB = kLinkTable[e].code;
  if (int e = selected(IDC_CFG_AMPLIFICATION); e >= 0 && e < int(std::size(kAmplificationCodes)))
    v39_->amplification = kAmplificationCodes[e];
}

BOOL CV39Config::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == EN_CHANGE && id >= IDC_CFG_SETTLE && id < IDC_CFG_SETTLE + kRanges) {
    BOOL number = FALSE;
    // Setting the text raises EN_CHANGE again, but 255 is no longer above the limit, so it ends
    // there.
    if (GetDlgItemInt(id, &number, FALSE) > kMaxSettle && number) SetDlgItemInt(id, kMaxSettle, FALSE);
    return TRUE;
  }
  if (code == CBN_SELCHANGE && id >= IDC_CFG_ADC && id <= IDC_CFG_AMPLIFICATION) {
    // The hardware has to match what is chosen here.
    static const UINT kMessages[] = {IDS_CHANGE_CONVERTER, IDS_CHANGE_AD526, IDS_CHANGE_YPORT_A, IDS_CHANGE_YPORT_B,
                                     IDS_CHANGE_LB};
    CString text;
    // The five boxes have consecutive ids in the order of kMessages: IDC_CFG_LINK_A is 1222, 1222
    // - 1220 = 2, the Y-Port A text.
    text.LoadString(kMessages[id - IDC_CFG_ADC]);
    MessageBox(text, "", MB_OK | MB_ICONINFORMATION);
    return TRUE;
  }
  return CConfigDialog::OnCommand(wParam, lParam);
}

void CV39Config::OnCalibration() {
  CPage0 p0(v39_);
  CPage1 p1(v39_);
  CPage2 p2(v39_);
  CPage3 p3(v39_);
  CPage4 p4(v39_);
  // The pages live on this stack frame, so nothing may use them after this function returns. Their
  // order in the list is the order of the steps.
  qvxmod::RunCalibrationWizard(this, v39_, {&p0, &p1, &p2, &p3, &p4});
}
