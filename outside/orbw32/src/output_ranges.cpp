// The analog-output modules' ranges.
#include "output_ranges.h"

namespace orbw32 {

namespace {

// Takes the range code out of an analog channel's descriptor and turns it, with the module's type,
// variant and version, into the limits and scale of an output. Descriptor forms are told apart by
// their length and leading words, and an unknown form gives code 0. No module offers 0, so such a
// descriptor ends as nullopt in ModuleOutputRange.
constexpr uint16_t kUserRange = 165;
constexpr uint16_t kReferenceMode = 3, kFirstReference = 145;  // 145 + output
constexpr double kUserFullScale = 10e6;  // the user range's full word drives 10 V

bool Has(std::initializer_list<uint16_t> codes, uint16_t code) {
  for (uint16_t c : codes)
    if (c == code) return true;
  return false;
}

}  // namespace

// Lengths count 16-bit words, so 15 is the 30-byte form and word 7 its byte 14. The first word
// differs between the three forms, so at most one test matches.
uint16_t OutputRangeCode(const std::vector<uint16_t>& words) {
  if (words.size() >= 15 && words[0] == 1 && words[1] == 0x0203) return words[7];
  if (words.size() >= 17 && words[0] == 0 && words[1] == 0x0203) return words[7];
  if (words.size() >= 7 && words[0] == 0x0203) return words[6];
  return 0;
}

uint16_t OutputRangeMode(const std::vector<uint16_t>& words) {
  return words.size() >= 7 && words[0] == 0x0203 ? words[3] : 0;
}

uint16_t InputRangeCode(const std::vector<uint16_t>& words) {
  if (words.size() >= 15 && words[0] == 1 && words[1] == 0x0202) return words[7];
  if (words.size() >= 7 && words[0] == 0x0202) return words[6];
  return 0;
}

// These types match the cases of ModuleOutputRange; a new one has to go into both.
bool HasOutputRanges(const bench::Module& m) {
  return !m.adapter && (m.type == 44 || m.type == 45 || m.type == 50 || m.type == 60 || m.type == 112);
}

std::optional<OutputRange> ModuleOutputRange(const bench::Module& m, uint16_t code, uint16_t mode) {
  bool offered = false;
  const uint16_t variant = m.variant & 0xFF;
  switch (m.type) {
    case 44: offered = Has({38, 102, 37, 101}, code); break;  // T-M02/U: voltages
    case 45: offered = code == 129; break;                     // T-M02/I: current only
    case 112: offered = code == 102; break;                    // T-M01
    case 50:                                                   // T-O05
    case 60:                                                   // ... under its outdated type number
      // Settled before the ordinary ranges: in this mode only 145 to 148 and 165 are taken, with
      // no look at variant or version.
      if (mode == kReferenceMode) {
        // The output follows its reference inputs; the word written is its share of them.
        if (code == kUserRange || (code >= kFirstReference && code < kFirstReference + 4))
          return OutputRange{0, 65535, kUserFullScale / 65535.0};
        return std::nullopt;
      }
      // Current needs variant 0 or 2, and the user range a version whose high byte is at least 3,
      // such as 0x0300.
      offered = Has({100, 101, 102, 36, 37, 38}, code) || (code == 129 && (variant == 0 || variant == 2)) ||
                (code == kUserRange && (m.version >> 8) >= 3);
      break;
    default: break;
  }
  if (!offered) return std::nullopt;
  // Limits are in millionths: 102 is ±10 V in µV, 129 is 0 to 20 mA in nA. Only the user range
  // needs a scale, about 152.59 µV per step, so word 32768 drives about 5 V.
  switch (code) {
    case 100: return OutputRange{-2500000, 2500000};
    case 101: return OutputRange{-5000000, 5000000};
    case 102: return OutputRange{-10000000, 10000000};
    case 36: return OutputRange{0, 2500000};
    case 37: return OutputRange{0, 5000000};
    case 38: return OutputRange{0, 10000000};
    case 129: return OutputRange{0, 20000000};
    case kUserRange: return OutputRange{0, 65535, kUserFullScale / 65535.0};
    default: return std::nullopt;
  }
}

}  // namespace orbw32
