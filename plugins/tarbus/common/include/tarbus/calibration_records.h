// The calibration records of the analog channels as the driver gives them: the stamp of a
// calibration (control 148, info 133) and a channel's calibration values (info 135).
#pragma once

#include <cstddef>

#include "win32/types.h"

namespace tarbus {

// The calibration stamp written to a calibration channel (control 148) and read back (133).
struct CalibrationStamp {
  static constexpr DWORD kSize = 28;
  WORD format = 1;
  char program[10] = {};
  DWORD date = 0;  // year << 16 | month << 8 | day
  DWORD time = 0;  // hour << 24 | minute << 16 | second << 8 | weekday
  DWORD reserved = 0;
  DWORD driverVersion = 0;  // filled in by the driver
  void ToBytes(BYTE* out) const;
  // From what the driver answered; bytes it did not give are 0, the name ends within its 10.
  static CalibrationStamp FromBytes(const BYTE* bytes, size_t size);
};

// A channel's calibration values for its range (info 135), millionths of the unit.
struct CalibrationValues {
  static constexpr DWORD kSize = 18;
  WORD head = 0;
  INT32 reference1 = 0, actual1 = 0, reference2 = 0, actual2 = 0;
  static CalibrationValues FromBytes(const BYTE* bytes, size_t size);
};

}  // namespace tarbus
