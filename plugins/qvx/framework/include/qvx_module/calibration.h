// The calibration wizards of the module plug-ins: a modal wizard over the slot's module
// object, its pages' button rule, the measurement of a reference at an input and the
// arithmetic of the output calibrations. A module part brings its pages and its
// conversions; the sequence, the sheet and the points of contact with the driver are here.
#pragma once

#include <afxwin.h>

#include <initializer_list>
#include <vector>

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

// Step 1 of an input calibration: the instruction (string `text`) in its static, with the
// buttons the module's wizard gives its first page.
class CInstructionPage : public CCalibrationPage {
 public:
  CInstructionPage(UINT idd, CSlotModule* module, int control, UINT text, DWORD buttons)
      : CCalibrationPage(idd, module), control_(control), text_(text), buttons_(buttons) {}

 protected:
  BOOL OnSetActive() override;

 private:
  int control_;
  UINT text_;
  DWORD buttons_;
};

// Step 5 of an input calibration: the module part's computation judged, its success or
// error text, on success the gain and offset; Finish writes the correction and ends the
// access.
class CInputResultPage : public CCalibrationPage {
 public:
  struct Controls {
    int text, factors;
  };
  struct Strings {
    UINT success, error;
  };
  // emptyFactorsOnFailure: the error empties the gain and offset text, else it keeps what
  // it showed.
  CInputResultPage(UINT idd, CSlotModule* module, Controls controls, Strings strings,
                   bool emptyFactorsOnFailure = false)
      : CCalibrationPage(idd, module),
        controls_(controls),
        strings_(strings),
        emptyFactorsOnFailure_(emptyFactorsOnFailure) {}

 protected:
  // True when the computed gain and offset are valid.
  virtual bool Compute() = 0;
  virtual void WriteCorrection() = 0;

  BOOL OnSetActive() override;
  BOOL OnWizardFinish() override;

 private:
  Controls controls_;
  Strings strings_;
  bool emptyFactorsOnFailure_;
};

// Steps 3 and 4 of an input calibration: the request for reference `point` (1 or 2) at the
// chosen input, the reference typed in the module's unit, and on Next the module part's
// taking of it (its conversion and its read of the input), then EndAccess. A text that is
// no number gets the standard prompt, and the page stays.
class CInputReferencePage : public CCalibrationPage {
 public:
  struct Controls {
    int prompt, value, unit;
  };
  CInputReferencePage(UINT idd, CSlotModule* module, int point, Controls controls)
      : CCalibrationPage(idd, module), point_(point), controls_(controls) {}

  // The reference must lie within lo to hi (the standard prompt, and the page stays).
  void Limit(float lo, float hi) {
    limited_ = true;
    lo_ = lo;
    hi_ = hi;
  }

 protected:
  // The request and the text beside the field.
  virtual CString Prompt() const = 0;
  virtual CString Unit() const { return CString(); }
  // The entered value of the reference taken and the input read for it.
  virtual void TakeReference(float value) = 0;

  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  void DoDataExchange(CDataExchange* pDX) override;

  int point_;

 private:
  Controls controls_;
  float value_ = 0;
  bool limited_ = false;
  float lo_ = 0, hi_ = 0;
};

// The module object of an output module with an output calibration. While the wizard runs,
// the framework's calibration state holds the output (calibChannel), its uncorrected
// channel (calibHandle), the codes written (reference1, reference2), the codes measured
// for them (true1, true2) and the result (gain, offset); the module part brings its range
// text, its value-to-code conversion, its variant of the arithmetic and its word.
class COutputModule : public CSlotModule {
 public:
  using CSlotModule::CSlotModule;

  // The calibration points, as the wizard's steps take them.
  enum Point : BYTE { kReference1 = 0, kReference2 = 1, kTrue1 = 2, kTrue2 = 3 };

  // The range text of calibChannel's range.
  virtual void SetRangeText() = 0;
  virtual CString CalibRangeText() const = 0;
  // `value` (in the output's unit) as a code of calibChannel's range, stored in `point`.
  virtual void CalValueToCode(BYTE point, float value) = 0;
  // 1 with gain and offset set, 0 when the points give no valid correction; by default
  // the framework's output arithmetic.
  virtual BYTE ComputeOutputCalibration();
  // Finish: the result into the module's EEPROM word (and wherever the module keeps it).
  virtual void WriteCalibrationWord() = 0;

  // The output's uncorrected channel: DEVICE 515, INDEXFIRST = INDEXLAST = calibChannel,
  // FLAGS 4, READMODE 4, WRITEMODE 1, into calibHandle.
  void OpenCalibChannel();
  // Drives reference1 (point 1) or reference2 (any other) on the calibration channel.
  void WriteCalibrationPoint(BYTE point);
  // The stored code of a point.
  short& PointCode(BYTE point);
};

// The modal choice of what to calibrate, above no window: its caption the slot's with the
// library's string `title`; each of its buttons ends it with its result (Cancel with
// IDCANCEL).
class CCalibrationChoice : public CDialog {
 public:
  struct Choice {
    int button;
    INT_PTR result;
  };
  CCalibrationChoice(UINT idd, BYTE slot, UINT title, std::initializer_list<Choice> choices)
      : CDialog(idd), slot_(slot), title_(title), choices_(choices) {}

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  BYTE slot_;
  UINT title_;
  std::vector<Choice> choices_;
};

namespace qvxmod {

// The pages of an output calibration as a plug-in describes them: its templates, controls
// and strings. Steps: 1 the instruction, 2 the output's choice (where the module has
// several outputs), 3 and 5 the references driven, 4 and 6 the values measured for them,
// 7 the result.
struct OutputWizard {
  // Templates in step order; select 0: no choice (AOUT-0, opened on the first page's Next).
  UINT start, select, reference1, true1, reference2, true2, result;
  int instruction;        // step 1: the instruction's static
  int outputList;         // step 2: the drop list of the outputs
  int prompt, rangeText;  // steps 3 to 6
  int value[4];           // steps 3 to 6: the number fields
  int resultText, factors;  // step 7
  UINT instructionString;
  UINT promptStrings[4];  // steps 3 to 6, each followed by "AOUT-%d."
  UINT successString, failureString;
  const char* factorsFormat = "Gain: %d\nOffset: %d";
  bool emptyFactorsOnFailure = false;  // else they keep what they showed
  bool wholePrompts = false;  // the prompt strings name the output themselves
};

// Runs the output calibration modally above `owner`; then the calibration channel is
// closed and the access ended, however the wizard ended.
INT_PTR RunOutputCalibration(CWnd* owner, COutputModule* module, const OutputWizard& wizard);

}  // namespace qvxmod
