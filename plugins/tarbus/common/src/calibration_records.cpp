// The calibration records read from and written to the driver, field by field.
#include "tarbus/calibration_records.h"

#include <cstring>

namespace tarbus {

// Writes kSize bytes to out, which the caller must provide. Clearing first gives bytes that no
// field covers a fixed value, and copying by offset keeps the struct's padding out of the record.
void CalibrationStamp::ToBytes(BYTE* out) const {
  std::memset(out, 0, kSize);
  std::memcpy(out, &format, 2);
  std::memcpy(out + 2, program, sizeof program);
  std::memcpy(out + 12, &date, 4);
  std::memcpy(out + 16, &time, 4);
  std::memcpy(out + 20, &reserved, 4);
  std::memcpy(out + 24, &driverVersion, 4);
}

// Null or short input reads as if padded with zeros, and bytes beyond kSize are ignored, so the
// caller has to check the size if it matters.
CalibrationStamp CalibrationStamp::FromBytes(const BYTE* bytes, size_t size) {
  BYTE b[kSize] = {};
  if (bytes && size) std::memcpy(b, bytes, size < kSize ? size : kSize);
  CalibrationStamp s;
  std::memcpy(&s.format, b, 2);
  std::memcpy(s.program, b + 2, sizeof s.program);
  // The stored name may fill its field without a terminator.
  s.program[sizeof s.program - 1] = 0;
  std::memcpy(&s.date, b + 12, 4);
  std::memcpy(&s.time, b + 16, 4);
  std::memcpy(&s.reserved, b + 20, 4);
  std::memcpy(&s.driverVersion, b + 24, 4);
  return s;
}

// The values start at offset 2, off any four-byte boundary, so they are copied out instead of read
// through a struct pointer.
CalibrationValues CalibrationValues::FromBytes(const BYTE* bytes, size_t size) {
  BYTE b[kSize] = {};
  if (bytes && size) std::memcpy(b, bytes, size < kSize ? size : kSize);
  CalibrationValues v;
  std::memcpy(&v.head, b, 2);
  std::memcpy(&v.reference1, b + 2, 4);
  std::memcpy(&v.actual1, b + 6, 4);
  std::memcpy(&v.reference2, b + 10, 4);
  std::memcpy(&v.actual2, b + 14, 4);
  return v;
}

}  // namespace tarbus
