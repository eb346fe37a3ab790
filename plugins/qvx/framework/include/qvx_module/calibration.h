// The calibration wizards of the module plug-ins: a modal wizard over the slot's module
// object, its pages' button rule, the measurement of a reference at an input and the
// arithmetic of the output calibrations. A module part brings its pages and its
// conversions; the sequence, the sheet and the points of contact with the driver are here.
#pragma once

#include <afxwin.h>

#include <initializer_list>

#include "mfc/propsheet.h"
#include "qvx_module/slot_module.h"

namespace qvxmod {

// Reads of one measurement after the discarded first one, and the wait before them.
constexpr int kMeasureReads = 50;
constexpr DWORD kMeasureSettleMs = 500;

// One reference at the calibration channel: one read discarded, the settle wait on the
// one clock, then the mean of the reads with the quotient truncated toward zero.
short MeasureMean(DWORD handle);

// The result of an output calibration: gain and offset as signed bytes when valid.
struct OutputCalibration {
  bool valid = false;
  signed char gain = 0;
  signed char offset = 0;
};

// s1, s2: the raw values written to the output; m1, m2: the raw values measured for them.
// Single precision on the raw values, each factor rounded half away from zero; invalid
// when either pair is equal or a rounded factor does not fit a signed byte.
OutputCalibration ComputeOutputCalibration(short s1, short s2, short m1, short m2);

// Runs the wizard over `pages` (in step order) modally above `owner`, then closes the
// module's calibration channel and ends the access, however the wizard ended. The
// result is the sheet's (ID_WIZFINISH when finished).
INT_PTR RunCalibrationWizard(CWnd* owner, CSlotModule* module, std::initializer_list<CPropertyPage*> pages);

}  // namespace qvxmod

// A page of a calibration wizard. The wizard's caption is the active page's title (its
// template's caption); its buttons are set by a message posted to the sheet.
class CCalibrationPage : public CPropertyPage {
 public:
  CCalibrationPage(UINT idd, CSlotModule* module) : CPropertyPage(idd), module_(module) {}

 protected:
  BOOL OnSetActive() override;
  // PSWIZB_ flags, posted to the sheet.
  void SetButtons(DWORD flags);

  CSlotModule* module_;
};
