// The V-39's module object: 16 inputs in 16 ranges, two groups of eight inputs behind a
// multiplexer or Y-Port each, the EEPROM words of its configuration, calibration and
// settle times, and the MDD channels of its input dialog and of its calibration.
#pragma once

#include <afxwin.h>

#include "qvx_module/slot_module.h"
#include "v39_ids.h"

namespace v39 {

struct Range {
  WORD code;          // what the module driver is given
  const char* text;   // the configuration dialog's label
  float fullScale;    // volts
  int counts;         // counts per full scale
  BYTE calibrationWord;
  BYTE settleWord, settleFirstBit;
};
extern const Range kRangeTable[kRanges];

// The link entries of the configuration dialog, in order.
struct Link {
  const char* text;
  BYTE code;
};
constexpr int kLinkEntries = 10;
extern const Link kLinkTable[kLinkEntries];

// The factor from converter volts to the input's value (mA behind the 20 mA Y-Ports).
float LinkFactor(int linkCode);
// The range boxes' column of a link code (0 to 3; codes outside the voltage columns: 0).
int RangeColumn(int linkCode);
bool IsCurrentLink(int linkCode);  // the 20 mA Y-Ports, codes 8 and 9
// The input dialog's range text of `range` for a link code's column.
const char* InputRangeText(int column, int range);
// The calibration's unit text beside the reference field.
CString UnitText(int linkCode, int range);
constexpr char kCurrentRange[] = "0 ... 20 mA";

enum : BYTE { kGroupA = 0, kGroupB = 1 };
int GroupOf(int input);  // A: 0 to 3 and 8 to 11, B: the others

}  // namespace v39

class CV39Module : public CSlotModule {
 public:
  CV39Module();
  ~CV39Module() override = default;

  // Decoded fields.
  BYTE amplification = 0;
  BYTE settle[v39::kRanges] = {};
  BYTE converter = 0, ad526 = 0;
  BYTE linkA = 0, linkB = 0;

  // The input dialog's state per input.
  BYTE rangeIndex[v39::kInputs] = {};
  BYTE differential[v39::kInputs] = {};
  BYTE displayMode[v39::kInputs] = {};

  // Channel handles by input and range index, single-ended and differential; 0: not open.
  DWORD singleHandles[v39::kInputs][17] = {};
  DWORD diffHandles[v39::kInputs][17] = {};

  void DecodeEeprom() override;
  void EncodeEeprom() override;

  BYTE GetLinkCode(BYTE input) const;
  void OpenChannel(BYTE input, BYTE range, BYTE mode);
  void CloseAllChannels();
  short ReadInput(BYTE input, BYTE range, BYTE mode);
  CString FormatValue(BYTE input, short raw) const;

  // Calibration.
  void OpenCalibChannel();
  void MeasureReference(int which);
  void ReferenceToRaw(BYTE which, float value);
  void ComputeInputCalibration();
  bool CalibrationValid() const;
  void WriteInputCalibration();

  CConfigDialog* NewConfigDialog() override;
  CInOutDialog* NewInOutDialog() override;
};
