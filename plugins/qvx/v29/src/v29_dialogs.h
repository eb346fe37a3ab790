// The V-29's configuration dialog (jumpers and the outputs' counts after reset) and its
// output dialog (both outputs driven live).
#pragma once

#include "qvx_module/module_dialogs.h"
#include "qvx_module/output_dialog.h"
#include "v29_module.h"

class CV29Config : public CConfigDialog {
 public:
  CV29Config(BYTE slot, CV29Module* module);

 protected:
  void FillControls() override;
  void CollectControls() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnSlider(int id, UINT code) override;

 private:
  void ShowValue(int output);

  CV29Module* v29_;
};

class CV29Output : public CAnalogOutputDialog {
 public:
  CV29Output(BYTE slot, CV29Module* module);

 protected:
  const qvxmod::CodeScale* Scale(int) const override { return &v29::kScale; }
};
