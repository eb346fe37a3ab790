// The V-03's own words of its 32-word EEPROM image (words 2 to 5): output groups, trigger,
// interrupt connections and the levels of the 40 lines after a hardware reset. Type id,
// revision and the reset flag (words 0 and 1) are the framework's common fields.
#pragma once

#include "win32/types.h"

namespace v03 {

constexpr int kLines = 40;
constexpr int kGroups = 5;
constexpr int kInterrupts = 4;

struct Settings {
  DWORD outputEnable[kGroups] = {};  // group g (DIO-8g to DIO-8g+7) drives its lines
  DWORD externalTrigger = 0;         // 0 internal, 1 external trigger
  DWORD intOff[kInterrupts] = {};    // INT-3, INT-2, INT-1, INT-0: 1 = not connected
  DWORD positiveEdge = 0;            // the external trigger's edge: 1 positive, 0 negative
  DWORD resetLevel[kLines] = {};     // level of DIO-n after a hardware reset

  // The "not connected" flag of INT-k (k = 0 to 3).
  DWORD& IntOff(int k) { return intOff[3 - k]; }
  DWORD IntOff(int k) const { return intOff[3 - k]; }
  // Member by member (a byte compare would read the padding).
  bool operator==(const Settings&) const = default;
};

// Words 2 to 5 of `image` (32 words) into `s`; any other bits are not looked at.
void Decode(const WORD* image, Settings& s);
// `s` into words 2 to 5 of `image`, those words rebuilt whole: word 2 bits 13-15 hold 2,
// unused bits 0.
void Encode(const Settings& s, WORD* image);

}  // namespace v03
