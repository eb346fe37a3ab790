// The output calibration: seven pages (six without the choice of the output) over an
// output module, the button rule, the references driven on the uncorrected channel and the
// correction judged on the last page.
#include "qvx_module/calibration.h"
#include "qvx_module/qvx_driver.h"

using namespace qvxmod;

// ---------------------------------------------------------------- the module's part

BYTE COutputModule::ComputeOutputCalibration() {
  const OutputCalibration r = qvxmod::ComputeOutputCalibration(reference1, reference2, true1, true2);
  if (!r.valid) return 0;
  gain = r.gain;
  offset = r.offset;
  return 1;
}

void COutputModule::OpenCalibChannel() {
  const WORD set[6] = {515, calibChannel, calibChannel, 4, 4, 1};
  calibHandle = qvxw::mdd8_open_channel(slot, sizeof set, set);
}

void COutputModule::WriteCalibrationPoint(BYTE point) {
  qvxw::mdd8_write_channel_short(calibHandle, point == 1 ? reference1 : reference2);
}

short& COutputModule::PointCode(BYTE point) {
  switch (point) {
    case kReference1: return reference1;
    case kReference2: return reference2;
    case kTrue1: return true1;
    default: return true2;
  }
}

namespace {

CString Text(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}

// A page of the output sequence: the module and the wizard's description.
class COutputPage : public CCalibrationPage {
 public:
  COutputPage(UINT idd, COutputModule* module, const OutputWizard& wizard)
      : CCalibrationPage(idd, module), output_(module), wizard_(wizard) {}

 protected:
  // The output chosen: its range text, its channel opened, the driver's answer shown.
  void OpenChosenOutput(BYTE output) {
    output_->calibChannel = output;
    output_->SetRangeText();
    output_->OpenCalibChannel();
    output_->EndAccess();
  }

  COutputModule* output_;
  const OutputWizard& wizard_;
};

// Step 1: the instruction. Without a choice of the output, its Next opens AOUT-0.
class CStartPage : public COutputPage {
 public:
  using COutputPage::COutputPage;

 protected:
  BOOL OnSetActive() override {
    SetButtons(PSWIZB_NEXT);
    SetDlgItemText(wizard_.instruction, Text(wizard_.instructionString));
    if (!wizard_.select) output_->CloseCalibChannel();  // going back here starts anew
    return COutputPage::OnSetActive();
  }
  LRESULT OnWizardNext() override {
    if (!wizard_.select) OpenChosenOutput(0);
    return 0;
  }
};

// Step 2: the output. Entering it closes the channel, so that a new choice opens anew.
class CSelectPage : public COutputPage {
 public:
  using COutputPage::COutputPage;

 protected:
  BOOL OnSetActive() override {
    SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
    output_->CloseCalibChannel();
    return COutputPage::OnSetActive();
  }
  LRESULT OnWizardNext() override {
    const int chosen = int(SendDlgItemMessage(wizard_.outputList, CB_GETCURSEL, 0, 0));
    if (chosen < 0) return -1;  // nothing chosen: the page stays
    OpenChosenOutput(BYTE(chosen));
    return 0;
  }
};

// Steps 3 to 6: a reference driven (3, 5) or a value measured for it (4, 6). Each Next
// takes the field again, so going back and on again measures anew.
class CValuePage : public COutputPage {
 public:
  CValuePage(UINT idd, int step, COutputModule* module, const OutputWizard& wizard)
      : COutputPage(idd, module, wizard), step_(step) {}

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    COutputPage::DoDataExchange(pDX);
    DDX_Text(pDX, wizard_.value[step_], value_);
  }
  BOOL OnSetActive() override {
    SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
    CString prompt = Text(wizard_.promptStrings[step_]);
    if (!wizard_.wholePrompts) prompt.AppendFormat("AOUT-%d.", int(output_->calibChannel));
    SetDlgItemText(wizard_.prompt, prompt);
    SetDlgItemText(wizard_.rangeText, output_->CalibRangeText());
    return COutputPage::OnSetActive();
  }
  LRESULT OnWizardNext() override {
    if (!UpdateData(TRUE)) return -1;  // no number: the prompt was shown, the page stays
    static constexpr BYTE kPoints[4] = {COutputModule::kReference1, COutputModule::kTrue1, COutputModule::kReference2,
                                        COutputModule::kTrue2};
    output_->CalValueToCode(kPoints[step_], value_);
    if (step_ == 0 || step_ == 2) {  // the output now drives the reference
      output_->WriteCalibrationPoint(step_ == 0 ? 1 : 2);
      output_->EndAccess();
    }
    return 0;
  }

 private:
  int step_;  // 0 to 3 for steps 3 to 6
  float value_ = 0;
};

// Step 7: the correction, computed each time the page is entered; Finish writes it.
class CResultPage : public COutputPage {
 public:
  using COutputPage::COutputPage;

 protected:
  BOOL OnSetActive() override {
    const bool valid = output_->ComputeOutputCalibration() == 1;
    SetButtons(valid ? PSWIZB_BACK | PSWIZB_FINISH : PSWIZB_BACK);
    SetDlgItemText(wizard_.resultText, Text(valid ? wizard_.successString : wizard_.failureString));
    if (valid) {
      CString factors;
      factors.Format(wizard_.factorsFormat, output_->gain, output_->offset);
      SetDlgItemText(wizard_.factors, factors);
    } else if (wizard_.emptyFactorsOnFailure) {
      SetDlgItemText(wizard_.factors, "");
    }
    return COutputPage::OnSetActive();
  }
  BOOL OnWizardFinish() override {
    output_->WriteCalibrationWord();
    output_->EndAccess();
    return TRUE;
  }
};

}  // namespace

INT_PTR qvxmod::RunOutputCalibration(CWnd* owner, COutputModule* module, const OutputWizard& w) {
  CStartPage start(w.start, module, w);
  CValuePage reference1(w.reference1, 0, module, w), true1(w.true1, 1, module, w);
  CValuePage reference2(w.reference2, 2, module, w), true2(w.true2, 3, module, w);
  CResultPage result(w.result, module, w);
  if (!w.select) return RunCalibrationWizard(owner, module, {&start, &reference1, &true1, &reference2, &true2, &result});
  CSelectPage select(w.select, module, w);
  return RunCalibrationWizard(owner, module, {&start, &select, &reference1, &true1, &reference2, &true2, &result});
}
