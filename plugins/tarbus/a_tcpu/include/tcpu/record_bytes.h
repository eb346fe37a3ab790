// Little-endian fields of the CPU module's EEPROM records, at their byte offsets: the
// module plug-ins' own helpers.
#pragma once

#include "tarbus/record_bytes.h"

namespace tcpu {
namespace record = tarbus::record;
}  // namespace tcpu
