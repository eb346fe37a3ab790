// The analog output dialog and the value fields' slider and text.
#include "qvx_module/output_dialog.h"

#include <commctrl.h>

#include "mfc/string.h"

namespace qvxmod {

// Keeps each output's slider, edit field and format box in step and sends the slider positions to
// the module. The slider holds the code: typed text becomes a code that moves the slider, and the
// text is rebuilt from the slider, so a value beyond the scale comes back limited. Slider ranges
// have to be set before positions, and positions before texts. A write reads every slider, so
// changing one output writes all of them again.
CString SliderText(CWnd* dialog, const ValueField& f, const CodeScale* scale, bool offsetBinary) {
  const int mode = int(dialog->SendDlgItemMessage(f.format, CB_GETCURSEL, 0, 0));
  const short code = short(dialog->SendDlgItemMessage(f.slider, TBM_GETPOS, 0, 0));
  return TextFromCode(scale, mode, code, offsetBinary);
}

short FieldCode(CWnd* dialog, const ValueField& f, const CodeScale* scale, bool offsetBinary) {
  CString text;
  dialog->GetDlgItemText(f.edit, text);
  const int mode = int(dialog->SendDlgItemMessage(f.format, CB_GETCURSEL, 0, 0));
  return CodeFromText(scale, mode, text, offsetBinary);
}

// The member pointer selects which control id of a field is compared, so one search serves
// sliders, edit fields and format boxes. -1 means that the id belongs to no field.
int FieldOf(const std::vector<ValueField>& fields, int ValueField::*kind, int id) {
  for (size_t n = 0; n < fields.size(); ++n)
    if (fields[n].*kind == id) return int(n);
  return -1;
}

}  // namespace qvxmod

using namespace qvxmod;

CAnalogOutputDialog::CAnalogOutputDialog(UINT idd, BYTE slot, CSlotModule* module, std::vector<ValueField> outputs,
                                         int setButton, bool writeAtStart)
    : CInOutDialog(idd, slot, module), outputs_(std::move(outputs)), setButton_(setButton), writeAtStart_(writeAtStart) {}

void CAnalogOutputDialog::SetUpChannels() {
  for (size_t n = 0; n < outputs_.size(); ++n) {
    const ValueField& f = outputs_[n];
    const CodeScale* scale = Scale(int(n));
    SendDlgItemMessage(f.slider, TBM_SETRANGEMIN, FALSE, scale ? scale->min : 0);
    // Only this second message asks for a redraw, when both ends are set. Without a scale both
    // ends are 0.
    SendDlgItemMessage(f.slider, TBM_SETRANGEMAX, TRUE, scale ? scale->max : 0);
    if (const char* unit = UnitEntry(int(n))) {
      // The unit takes the place of the entry at kPhysical. Deleting first and inserting at the
      // same index leaves the other formats at their positions, which are used directly as mode
      // numbers.
      SendDlgItemMessage(f.format, CB_DELETESTRING, kPhysical, 0);
      SendDlgItemMessage(f.format, CB_INSERTSTRING, kPhysical, LPARAM(unit));
    }
    SendDlgItemMessage(f.format, CB_SETCURSEL, kPhysical, 0);
  }
  // The outputs start from the codes they hold.
  for (size_t n = 0; n < outputs_.size(); ++n)
    SendDlgItemMessage(outputs_[n].slider, TBM_SETPOS, TRUE, module_->ReadChannelShort(BYTE(n)));
  for (size_t n = 0; n < outputs_.size(); ++n) ShowValue(int(n));
  if (writeAtStart_) WriteAllOutputs();
}

void CAnalogOutputDialog::ShowValue(int n) {
  SetFieldText(outputs_[size_t(n)].edit, SliderText(this, outputs_[size_t(n)], Scale(n), false));
}

void CAnalogOutputDialog::WriteAllOutputs() {
  for (size_t n = 0; n < outputs_.size(); ++n)
    module_->WriteChannelShort(BYTE(n), short(SendDlgItemMessage(outputs_[n].slider, TBM_GETPOS, 0, 0)));
  // The close is posted, not sent, so the handler that called this can finish before the dialog
  // goes.
  if (module_->EndAccess() == 1) PostMessage(WM_CLOSE);
}

BOOL CAnalogOutputDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == CBN_SELCHANGE)
    if (const int n = FieldOf(outputs_, &ValueField::format, id); n >= 0) return ShowValue(n), TRUE;
  if (const int n = FieldOf(outputs_, &ValueField::edit, id); n >= 0) {
    // While the user types only the slider follows. Rewriting the text or the outputs here would
    // act on half-typed numbers.
    if (code == EN_CHANGE && UserEdit()) {
      const ValueField& f = outputs_[size_t(n)];
      SendDlgItemMessage(f.slider, TBM_SETPOS, TRUE, FieldCode(this, f, Scale(n), false));
    } else if ((code == EN_KILLFOCUS && IsWindowVisible()) || code == EN_MAXTEXT) {
      // Leaving the field (not as the dialog goes) or Enter in it.
      ShowValue(n);
      WriteAllOutputs();
    }
    return TRUE;
  }
  if (code == BN_CLICKED && id == setButton_) return WriteAllOutputs(), TRUE;
  return CInOutDialog::OnCommand(wParam, lParam);
}

void CAnalogOutputDialog::OnSlider(int id, UINT code) {
  const int n = FieldOf(outputs_, &ValueField::slider, id);
  // TB_ENDTRACK only ends a movement whose positions were already reported, so handling it would
  // write the outputs once more.
  if (n < 0 || code == TB_ENDTRACK) return;
  ShowValue(n);
  WriteAllOutputs();
}
