// The entry frame of every test plug-in: identification of the board and the item under
// test, the run's header, dispatch by type and variant, the verdict, result, status and
// done callback. Each plug-in describes itself with one EntrySpec and exports
//   extern "C" int TestFunction(TestParams* p) { return chk::RunEntry(kSpec, p); }
#pragma once

#include <cstddef>

#include "chk/contract.h"

namespace chk {

// A test procedure: takes the host's block, returns a TestResultCode.
using Procedure = DWORD (*)(TestParams*);

constexpr WORD kAnyVariant = 0xFFFF;  // as last variant: open range

// One line of a plug-in's dispatch table: a type and a range of variants, the heading
// printed before the test and the procedure (nullptr while it is not built: the item is
// then answered as one the plug-in does not test).
struct DispatchEntry {
  WORD type;
  WORD firstVariant;
  WORD lastVariant;                    // kAnyVariant: every variant from firstVariant on
  const char* heading;                 // format; "%s" or "%c" takes the variant's suffix
  const char* const* suffixes = nullptr;  // from firstVariant on; "%c" uses the first character
  size_t suffixCount = 0;
  Procedure procedure = nullptr;
};

// Where the item under test sits.
enum class ItemPlace { AboveAdapter, CarrierChip, BoxChip };  // (slot, layer + 1), (9, 0), (12, 0)

// Where the variant comes from.
enum class VariantSource {
  ModuleInfo,        // module information
  EepromWord,        // the EEPROM word at byte 14, read over the module information
  EepromLowByte,     // the same, low byte kept
};

// What the entry writes into the block after the header.
enum EntryWrites : unsigned {
  kWriteVariant = 1,
  kWriteType = 2,
  kWriteVersion = 4,
};

// A member's departures from the common outline.
enum EntryTraits : unsigned {
  kLateBanner = 1u << 0,           // banner right before the "Test version" line
  kNoMddBanner = 1u << 1,          // always the separator as banner
  kNoBoardInfo = 1u << 2,          // no board information, no board line
  kBoardLineFromItem = 1u << 3,    // board line shows the item's type and ruled version
  kRuledItemVersion = 1u << 4,     // the version line shows the item version after the letter rule
  kSerialLineOnly = 1u << 5,       // "S/N %s; Production state %s\n" instead of the version line
  kKeepPresetTd01 = 1u << 6,       // a host-preset type 43 stands; EEPROM identity rewritten after a pass
  kCpuIdentity = 1u << 7,          // type 0xFFFF: identity from EEPROM 12/14; OS line and carrier I/O write
  kOptoRevisionClass = 1u << 8,    // auxiliary word := revision class
  kCanProductionClass = 1u << 9,   // auxiliary word from the production state
  kClearArpEntries = 1u << 10,     // the two address-resolution commands before the banner
  kAoutType60 = 1u << 11,          // type 60 tested as 50 after a warning
};

// A text for a listed type whose variant is not in the table (overrides EntrySpec's
// unknownVariant for that type).
struct VariantRejection {
  WORD type;
  const char* text;
};

struct EntrySpec {
  const char* testVersion;   // printed in the "Test version" line
  const char* author;
  ItemPlace place;
  VariantSource variantSource;
  unsigned writes;           // EntryWrites
  unsigned traits;           // EntryTraits
  const DispatchEntry* table;
  size_t tableSize;
  const char* unknownType;     // an unlisted type (and a listed one not tested yet)
  const char* unknownVariant;  // a listed type with an unlisted variant
  const VariantRejection* variantRejections = nullptr;
  size_t variantRejectionCount = 0;
};

template <size_t N>
constexpr size_t CountOf(const DispatchEntry (&)[N]) {
  return N;
}

// Runs one test: the whole of a TestFunction call. Returns 0 passed, 1 otherwise.
int RunEntry(const EntrySpec& spec, TestParams* p);

}  // namespace chk

// Each plug-in's one export.
#define CHK_TEST_FUNCTION(spec)                                                       \
  extern "C" __attribute__((visibility("default"))) int WINAPI TestFunction(TestParams* p) { \
    return chk::RunEntry(spec, p);                                                    \
  }                                                                                   \
  static_assert(true, "")
