// The calibration wizards' sheet, page rule, measurement and output arithmetic.
#include "qvx_module/calibration.h"

#include <cmath>

#include "qvx_module/plugin_app.h"
#include "qvx_module/qvx_driver.h"

namespace qvxmod {

// Averages raw channel readings, turns two pairs of set and measured output values into gain and
// offset, and runs the wizard whose pages gather such values. The pages share the module object,
// which carries results and the calibration channel between them. An input page advances only when
// its field validates, and the result page offers Finish only when its computation succeeded.
short MeasureMean(DWORD handle) {
  qvxw::mdd8_read_channel_short(handle);  // the first conversion may be stale
  ::Sleep(kMeasureSettleMs);
  int sum = 0;
  for (int i = 0; i < kMeasureReads; ++i) sum += qvxw::mdd8_read_channel_short(handle);
  return short(sum / kMeasureReads);  // truncates toward zero
}

OutputCalibration ComputeOutputCalibration(short s1, short s2, short m1, short m2) {
  OutputCalibration r;
  // Both differences serve as divisors below, so two equal points cannot define a line.
  if (s1 == s2 || m1 == m2) return r;
  const float ds = float(s2) - float(s1), dm = float(m2) - float(m1);
  // Gain is the slope error in 1/4096 steps. Set -1000 and 1000, measured -990 and 990: 4096 *
  // 2000 / 1980 - 4096 = 41.4, so gain 41, and offset -1000 * 1980 / 2000 + 990 = 0.
  const float gain = 4096.0f * ds / dm - 4096.0f;
  const float offset = float(s1) * dm / ds - float(m1);
  // Half away from zero, then judged as the signed byte it becomes: 127.4 is 127, while
  // -128.6 (-129) and 127.5 (128) do not fit.
  auto round = [](float v) { return std::trunc(v >= 0 ? v + 0.5f : v - 0.5f); };
  const float g = round(gain), o = round(offset);
  // The range is tested while still in floating point, because a cast first could wrap an unfit
  // result into a plausible byte.
  if (!(g >= -128.0f && g <= 127.0f && o >= -128.0f && o <= 127.0f)) return r;
  r.gain = static_cast<signed char>(g);
  r.offset = static_cast<signed char>(o);
  r.valid = true;
  return r;
}

INT_PTR RunCalibrationWizard(CWnd* owner, CSlotModule* module, std::initializer_list<CPropertyPage*> pages) {
  auto* sheet = new CPropertySheet("", owner);
  for (CPropertyPage* page : pages) sheet->AddPage(page);
  sheet->m_psh.dwFlags |= PSH_WIZARD;
  const INT_PTR result = sheet->DoModal();
  delete sheet;
  // Reached however the wizard ended, so a cancelled run releases its channel too; EndAccess comes
  // after it to report an error from the close as well.
  module->CloseCalibChannel();
  module->EndAccess();
  return result;
}

}  // namespace qvxmod

BOOL CCalibrationPage::OnSetActive() {
  if (CWnd* sheet = GetParent()) sheet->SetWindowText(GetTitle());
  return CPropertyPage::OnSetActive();
}

void CCalibrationPage::SetButtons(DWORD flags) {
  // Posted, not sent, so that the sheet handles it after the page activation now in progress,
  // which would otherwise override the buttons.
  if (CWnd* sheet = GetParent()) sheet->PostMessage(PSM_SETWIZBUTTONS, 0, LPARAM(flags));
}

BOOL CInstructionPage::OnSetActive() {
  SetButtons(buttons_);
  CString text;
  text.LoadString(text_);
  SetDlgItemText(control_, text);
  return CCalibrationPage::OnSetActive();
}

void CInputReferencePage::DoDataExchange(CDataExchange* pDX) {
  CCalibrationPage::DoDataExchange(pDX);
  DDX_Text(pDX, controls_.value, value_);
  if (limited_) DDV_MinMaxFloat(pDX, value_, lo_, hi_);
}

BOOL CInputReferencePage::OnSetActive() {
  SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
  SetDlgItemText(controls_.prompt, Prompt());
  SetDlgItemText(controls_.unit, Unit());
  return CCalibrationPage::OnSetActive();
}

LRESULT CInputReferencePage::OnWizardNext() {
  if (!UpdateData(TRUE)) return -1;  // the prompt was shown; the page stays
  TakeReference(value_);
  module_->EndAccess();
  return 0;
}

BOOL CInputResultPage::OnSetActive() {
  // Recomputed at each activation, so going Back and changing a reference gives a fresh result.
  const bool valid = Compute();
  SetButtons(valid ? PSWIZB_BACK | PSWIZB_FINISH : PSWIZB_BACK);
  CString text;
  text.LoadString(valid ? strings_.success : strings_.error);
  SetDlgItemText(controls_.text, text);
  if (valid) {
    CString factors;
    factors.Format("Gain: %d\nOffset: %d", module_->gain, module_->offset);
    SetDlgItemText(controls_.factors, factors);
  } else if (emptyFactorsOnFailure_) {
    SetDlgItemText(controls_.factors, "");
  }
  return CCalibrationPage::OnSetActive();
}

BOOL CInputResultPage::OnWizardFinish() {
  // The correction is written only here; leaving the wizard by Cancel skips it.
  WriteCorrection();
  module_->EndAccess();
  return CCalibrationPage::OnWizardFinish();
}

BOOL CCalibrationChoice::OnInitDialog() {
  CDialog::OnInitDialog();
  CString title;
  title.LoadString(title_);
  SetWindowText(CPluginApp::Get().SlotCaption(slot_, title));
  return TRUE;
}

BOOL CCalibrationChoice::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED)
    for (const Choice& c : choices_)
      if (c.button == LOWORD(wParam)) {
        EndDialog(c.result);
        return TRUE;
      }
  return CDialog::OnCommand(wParam, lParam);
}
