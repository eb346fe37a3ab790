// Feeds arbitrary bytes to the readers of the driver's calibration answers (info 133 and
// 135) as answers of any length; what is read back writes and reads back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tarbus/calibration_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tarbus::CalibrationStamp;
  using tarbus::CalibrationValues;
  const CalibrationStamp stamp = CalibrationStamp::FromBytes(data, size);
  if (std::memchr(stamp.program, 0, sizeof stamp.program) == nullptr) std::abort();  // the name ends within its bytes
  BYTE bytes[CalibrationStamp::kSize];
  stamp.ToBytes(bytes);
  const CalibrationStamp again = CalibrationStamp::FromBytes(bytes, sizeof bytes);
  if (again.date != stamp.date || again.time != stamp.time || again.driverVersion != stamp.driverVersion ||
      std::strcmp(again.program, stamp.program) != 0)
    std::abort();
  const CalibrationValues values = CalibrationValues::FromBytes(data, size);
  if (size <= 14 && values.actual2 != 0) std::abort();  // a short answer leaves the rest 0
  return 0;
}
