// The output dialog of an analog output module: per output a value field, its format list
// ("Dec", "Hex", the unit) and a slider holding the output's signed code. The sliders start
// from the codes the outputs hold; a slider moved, or a field left (or Enter in it), writes
// every output. A module part gives its controls, each output's scale and unit entry, and
// whether the opening writes the outputs once.
#pragma once

#include <vector>

#include "qvx_module/module_dialogs.h"
#include "qvx_module/value_text.h"

namespace qvxmod {

// The controls of one value field: its edit, its format list and its slider.
struct ValueField {
  int edit, format, slider;
};

// The text of the field's slider code in the mode its format list shows.
CString SliderText(CWnd* dialog, const ValueField& field, const CodeScale* scale, bool offsetBinary);
// The field's text as a code in the mode its format list shows.
short FieldCode(CWnd* dialog, const ValueField& field, const CodeScale* scale, bool offsetBinary);
// The index of `id` among the fields' controls of one kind, or -1.
int FieldOf(const std::vector<ValueField>& fields, int ValueField::*kind, int id);

}  // namespace qvxmod

class CAnalogOutputDialog : public CInOutDialog {
 public:
  // outputs: the fields of AOUT-0, AOUT-1 ... (handle n of the module is AOUT-n); setButton:
  // the hidden "Set AOUT", which writes the outputs.
  CAnalogOutputDialog(UINT idd, BYTE slot, CSlotModule* module, std::vector<qvxmod::ValueField> outputs, int setButton,
                      bool writeAtStart);

 protected:
  // The scale of output n; null for a range the module does not know (the span 0 to 0).
  virtual const qvxmod::CodeScale* Scale(int n) const = 0;
  // The format list's third entry for output n; null keeps the template's.
  virtual const char* UnitEntry(int n) const { return nullptr; }

  void SetUpChannels() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnSlider(int id, UINT code) override;

  // The value field of output n from its slider.
  void ShowValue(int n);
  // The sliders' codes onto the outputs; a driver error closes the dialog.
  void WriteAllOutputs();

  std::vector<qvxmod::ValueField> outputs_;

 private:
  int setButton_;
  bool writeAtStart_;
};
