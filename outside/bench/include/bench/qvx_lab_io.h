// The lab board QVX-2's own I/O behind its base driver's channels: sixteen digital inputs,
// eight digital outputs with their enable (CONTROL 0), sixteen analog inputs (eight
// differential pairs k against k + 8) and two analog outputs.
#pragma once

#include <cstdint>
#include <map>

namespace bench {

struct QvxLabIo {
  // What the bench file fixes (the board's `qvx` block) or a test applies.
  uint16_t digitalIn = 0;               // levels at DIN-0 to DIN-15 (`digitalIn`, bit n = DIN-n)
  std::map<uint16_t, int32_t> signals;  // AIN-n in millionths of a volt (`signals`)
  double gainError = 0;                 // converter error of uncorrected channels (`analogError`)
  int32_t offsetError = 0;              // in counts
  // What changes.
  uint8_t control = 0;                  // CONTROL 0: 1 enables the digital outputs
  uint8_t doutWritten = 0;              // the bits last written to DOUT-0 to DOUT-7
  std::map<uint16_t, int32_t> held;     // AOUT-n: the code it holds
  std::map<uint16_t, int32_t> outputs;  // AOUT-n: what it drives, millionths of a V (or mA at 129)

  // What the output lines drive: the bits written while enabled, 0 while disabled.
  uint8_t DrivenLines() const { return control ? doutWritten : 0; }
};

}  // namespace bench
