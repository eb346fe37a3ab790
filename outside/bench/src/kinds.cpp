// The kinds of modules the bench simulates, by the names the bench file uses.
#include <cstring>

#include "internal.h"

namespace bench {

namespace {
const ModuleKind kKinds[] = {
    // newer family: CPU modules
    {"ORB-P11", Family::Orb, 11, true},
    {"ORB-P12", Family::Orb, 12, true},
    {"ORB-P14", Family::Orb, 14, true},
    // newer family: Tarbus modules
    {"T-A01", Family::Orb, 36, false},
    {"T-A05", Family::Orb, 32, false},
    {"T-A06", Family::Orb, 21, false},
    {"T-A07", Family::Orb, 20, false},
    {"T-C01", Family::Orb, 54, false},
    {"T-D01", Family::Orb, 43, false},
    {"T-D02", Family::Orb, 40, false},
    {"T-D03", Family::Orb, 40, false},  // variant 2 of type 40
    {"T-D10", Family::Orb, 16, false},
    {"T-D04", Family::Orb, 29, false},  // the opto I/O modules
    {"T-D05", Family::Orb, 28, false},
    {"T-D06", Family::Orb, 27, false},
    {"T-D07", Family::Orb, 26, false},
    {"T-D08", Family::Orb, 25, false},
    {"T-D09", Family::Orb, 24, false},
    {"T-F04", Family::Orb, 58, false},
    {"T-F05", Family::Orb, 91, false},
    {"T-M01", Family::Orb, 112, false},
    {"T-M02", Family::Orb, 44, false},
    {"T-N02", Family::Orb, 81, false},
    {"T-N03", Family::Orb, 80, false},
    {"T-O05", Family::Orb, 50, false},
    {"T-S01", Family::Orb, 253, false},
    {"T-S03", Family::Orb, 84, false},
    {"T-S04", Family::Orb, 82, false},
    {"T-S07", Family::Orb, 68, false},
    {"T-S10", Family::Orb, 88, false},
    {"T-X01", Family::Orb, 128, false},
    {"T-X03", Family::Orb, 46, false},
    {"T-X05", Family::Orb, 130, false},  // the digital test module of the carriers' slots
    // older family: modules of the QVX boards
    {"V-03", Family::Qvx, 0x03, false},
    {"V-06", Family::Qvx, 0x06, false},
    {"V-07", Family::Qvx, 0x07, false},
    {"V-08", Family::Qvx, 0x08, false},
    {"V-09", Family::Qvx, 0x09, false},
    {"V-13", Family::Qvx, 0x0D, false},
    {"V-20", Family::Qvx, 0x14, false},
    {"V-24", Family::Qvx, 0x18, false},
    {"V-29", Family::Qvx, 0x1D, false},
    {"V-32", Family::Qvx, 0x20, false},
    {"V-33", Family::Qvx, 0x21, false},
    {"V-34", Family::Qvx, 0x22, false},
    {"V-39", Family::Qvx, 0x27, false},
    {"V-43", Family::Qvx, 0x2B, false},
    {"V-44", Family::Qvx, 0x2C, false},
    {"V-47", Family::Qvx, 0x2F, false},
    {"V-48", Family::Qvx, 0x30, false},
    {"V-49", Family::Qvx, 0x31, false},
    {"V-51", Family::Qvx, 0x33, false},
};
}  // namespace

// A name may carry a suffix after '/' ("T-A06/R", "V-20/U"): the kind is its stem.
const ModuleKind* FindModuleKind(const std::string& name) {
  std::string stem = name.substr(0, name.find('/'));
  for (const auto& k : kKinds)
    if (stem == k.name) return &k;
  return nullptr;
}

uint8_t DefaultConverterBits(uint16_t type, uint16_t variant) {
  switch (type) {
    case 20: return 24;                                   // T-A07
    case 21: return 20;                                   // T-A06
    case 32: return 16;                                   // T-A05
    case 36: return variant == 7 || variant == 8 ? 12 : 14;  // T-A01 family; T-A02/L, /5
    case 50: return variant == 2 || variant == 3 ? 14 : 16;  // T-O05
    default: return 16;                                   // T-M01, T-M02 and the rest
  }
}

}  // namespace bench
