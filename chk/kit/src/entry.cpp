// The entry frame shared by every test plug-in (see chk/entry.h).
#include "chk/entry.h"

#include <cstring>
#include <string>

#include <afx.h>

#include "chk/procedure.h"
#include "chk/report.h"
#include "orbw32.h"

namespace chk {
namespace {

constexpr char kMddBanner[] = "==========================MDD-TEST==========================\n";

constexpr WORD kTypeTd01 = 43;
constexpr WORD kTypeCpuP14 = 14;
constexpr WORD kTypeUnidentified = 0xFFFF;

WORD Get16(const BYTE* b, size_t at) { return static_cast<WORD>(b[at] | (b[at + 1] << 8)); }
DWORD Get32(const BYTE* b, size_t at) {
  return static_cast<DWORD>(b[at]) | static_cast<DWORD>(b[at + 1]) << 8 | static_cast<DWORD>(b[at + 2]) << 16 |
         static_cast<DWORD>(b[at + 3]) << 24;
}
bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

// A version word whose letter byte holds a plain revision number shows it as a letter.
WORD LetterRule(WORD version) { return (version & 0xFF) < 65 ? static_cast<WORD>(version + 65) : version; }
int Letter(WORD version) { return version & 0xFF; }
int Number(WORD version) { return version >> 8; }

// Host texts are NUL-terminated by contract; a block that is not stays inside its field.
std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Makes the plug-in's own module state current for the call and restores the caller's.
class ModuleStateScope {
 public:
  ModuleStateScope() : previous_(AfxSetModuleState(AfxGetStaticModuleState())) {}
  ~ModuleStateScope() { AfxSetModuleState(previous_); }
  ModuleStateScope(const ModuleStateScope&) = delete;
  ModuleStateScope& operator=(const ModuleStateScope&) = delete;

 private:
  AFX_MODULE_STATE* previous_;
};

void CallDone(TestParams* p) {
  if (p->done) p->done(p->userData);
}

// A run that ends before any procedure: no verdict, no finish line.
int EndEarly(TestParams* p, DWORD result) {
  p->result = result;
  WriteTestStatus(p, kStatusFailed);
  CallDone(p);
  return 1;
}

void PrintBanner(const EntrySpec& spec, TestParams* p) {
  bool mdd = (p->flags & kFlagMddTest) && !(spec.traits & kNoMddBanner);
  Print(p, "%s", mdd ? kMddBanner : kSeparator);
}

SHORT OptoRevisionClass(WORD version, WORD variant, WORD type) {
  int letter = Letter(version), number = Number(version);
  SHORT high = (variant == 2 && type != 29) ? 2 : 4;
  if (letter >= 65 && (number == 3 || number == 4)) return 2;
  if (letter >= 65 && number >= 5) return high;
  if (number < 3 && letter >= 66) return high;
  return 0;
}

SHORT CanProductionClass(const TestParams* p, WORD variant) {
  std::string state = FieldText(p->productionState, sizeof p->productionState);
  bool marked = state.size() >= 4 && (state[3] == 'X' || state[3] == 'x');
  return (marked && variant >= 1 && variant <= 3) ? 1 : 0;
}

struct Lookup {
  const DispatchEntry* entry = nullptr;
  bool typeListed = false;
};

Lookup Find(const EntrySpec& spec, WORD type, WORD variant) {
  Lookup found;
  for (size_t i = 0; i < spec.tableSize; ++i) {
    const DispatchEntry& e = spec.table[i];
    if (e.type != type) continue;
    found.typeListed = true;
    bool inRange = variant >= e.firstVariant && (e.lastVariant == kAnyVariant || variant <= e.lastVariant);
    if (inRange) {
      found.entry = &e;
      return found;
    }
  }
  return found;
}

const char* Rejection(const EntrySpec& spec, WORD type, bool typeListed) {
  if (!typeListed) return spec.unknownType;
  for (size_t i = 0; i < spec.variantRejectionCount; ++i)
    if (spec.variantRejections[i].type == type) return spec.variantRejections[i].text;
  return spec.unknownVariant;
}

void PrintHeading(TestParams* p, const DispatchEntry& e, WORD variant) {
  size_t index = static_cast<size_t>(variant - e.firstVariant);
  // A variant beyond the suffix list is accepted; its heading shows "?".
  const char* suffix = index < e.suffixCount ? e.suffixes[index] : "?";
  if (std::strstr(e.heading, "%c"))
    Print(p, e.heading, static_cast<int>(suffix[0]));
  else if (std::strstr(e.heading, "%s"))
    Print(p, e.heading, suffix);
  else
    Print(p, "%s", e.heading);
}

// T-D01: the module identifies as T-D01 again after its test (type word at byte 12,
// variant word at byte 14). Each failing write is reported; the result becomes 15.
void RewriteTd01Identity(TestParams* p, WORD slot, WORD layer, DWORD* result) {
  PrintSeparator(p);
  Print(p, "rewriting EEPROM to T-D01...");
  bool ok = true;
  const WORD words[2][2] = {{12, kTypeTd01}, {14, p->variant}};
  for (const auto& w : words) {
    BYTE bytes[2] = {static_cast<BYTE>(w[1] & 0xFF), static_cast<BYTE>(w[1] >> 8)};
    DWORD code = orb_write_eeprom(p->board, slot, layer, w[0], 2, bytes);
    if (Failed(code)) {
      Print(p, "FAILED\n");
      ReportDriverFailure(p, "orb_write_eeprom(...): %s\n", code);
      *result = kResultEeprom;
      ok = false;
    }
  }
  if (ok) Print(p, "OK\n");
}

// A T-D01 run that ended before its tests gives the module back the identity words it
// had before the run, where its procedure changed them. Only failures are reported.
void RestoreIdentity(TestParams* p, WORD slot, WORD layer, const BYTE (&words)[4]) {
  for (DWORD at : {12u, 14u}) {
    DWORD code = orb_write_eeprom(p->board, slot, layer, at, 2, &words[at - 12]);
    if (Failed(code)) ReportDriverFailure(p, "orb_write_eeprom(...): %s\n", code);
  }
}

void PrintAoutWarning(TestParams* p) {
  Print(p, "WARNING!\n");
  Print(p, "wrong type number (60 instead of 50) for this module\n");
  Print(p, "chip design may be outdated\n");
  Print(p, "trying to test nevertheless\n");
  PrintSeparator(p);
}

}  // namespace

int RunEntry(const EntrySpec& spec, TestParams* p) {
  ModuleStateScope moduleState;
  const unsigned traits = spec.traits;

  if (traits & kOptoRevisionClass) p->auxiliary = 0;
  WriteTestStatus(p, kStatusRunning);
  if (traits & kClearArpEntries) {
    // The box units answer at fixed addresses; stale address-resolution entries of
    // earlier boxes are dropped first.
    RecordHostCommand("arp -d 192.168.0.240");
    RecordHostCommand("arp -d 192.168.0.250");
  }
  if (!(traits & kLateBanner)) PrintBanner(spec, p);

  // Board information: u16 type @0, u16 version @4, u32 serial @6.
  WORD boardType = 0, boardVersion = 0;
  DWORD boardSerial = 0;
  if (!(traits & kNoBoardInfo)) {
    BYTE info[32] = {};
    DWORD code = orb_get_board_info(p->board, info);
    if (Failed(code)) {
      ReportDriverFailure(p, "orb_get_board_info: %s\n", code);
      return EndEarly(p, kResultNotSupported);
    }
    boardType = Get16(info, 0);
    boardVersion = Get16(info, 4);
    boardSerial = Get32(info, 6);
  }

  // Operating system of the CPU module: u32 version @2, u32 build date @10.
  BYTE os[32] = {};
  DWORD code = orb_get_os_version(p->cpuHandle, os);
  if (Failed(code)) {
    ReportDriverFailure(p, "orb_get_os_version: %s\n", code);
    return EndEarly(p, kResultNotSupported);
  }
  char osVersion[32] = {}, osDate[32] = {};
  orb_get_version_string(Get32(os, 2), Get32(os, 10), osVersion, osDate);
  osVersion[sizeof osVersion - 1] = osDate[sizeof osDate - 1] = 0;

  std::string tester = FieldText(p->testerName, kTesterNameRoom);
  std::string started = TimeText();

  WORD slot = p->adapterSlot, layer = static_cast<WORD>(p->adapterLayer + 1);
  if (spec.place == ItemPlace::CarrierChip) slot = 9, layer = 0;
  if (spec.place == ItemPlace::BoxChip) slot = 12, layer = 0;

  // Module information (12 bytes): u16 type @0, u16 variant @2, u16 version @6.
  BYTE mi[12] = {};
  code = orb_get_module_info(p->board, slot, layer, mi);
  if (Failed(code)) {
    std::string text = DriverErrorText(code);
    Print(p, "orb_get_module_info(%d,%d,%d ...): %s\n", static_cast<int>(p->board), static_cast<int>(slot),
          static_cast<int>(layer), text.c_str());
    orb_clear_error();
    Print(p, "Test aborted!\n");
    return EndEarly(p, kResultNotSupported);
  }
  WORD type = Get16(mi, 0), variant = Get16(mi, 2), version = Get16(mi, 6);
  const WORD presetType = p->moduleType;

  // The variant word at byte 14 of the EEPROM, read over the module information; when the
  // read fails, what the module information said stands.
  auto readEepromWord = [&](DWORD offset, WORD fallback) {
    BYTE bytes[2] = {static_cast<BYTE>(fallback & 0xFF), static_cast<BYTE>(fallback >> 8)};
    if (Failed(orb_read_eeprom(p->board, slot, layer, offset, 2, bytes))) {
      orb_clear_error();
      return fallback;
    }
    return Get16(bytes, 0);
  };
  if (spec.variantSource != VariantSource::ModuleInfo) variant = readEepromWord(14, variant);
  if (spec.variantSource == VariantSource::EepromLowByte) variant &= 0xFF;
  if ((traits & kCpuIdentity) && type == kTypeUnidentified) {
    type = readEepromWord(12, type);
    variant = readEepromWord(14, variant);
  }

  if (traits & kBoardLineFromItem) {
    boardType = type;
    boardVersion = version;
  }
  boardVersion = LetterRule(boardVersion);
  WORD shownVersion = (traits & kRuledItemVersion) ? LetterRule(version) : version;

  if (traits & kLateBanner) PrintBanner(spec, p);
  Print(p, "Test version: %s, author: %s\n", spec.testVersion, spec.author);
  if (!(traits & kNoBoardInfo))
    Print(p, "Board: Type %xh, Version %c/%d, Ser.no.: %d\n", static_cast<unsigned>(boardType),
          Letter(boardVersion), Number(boardVersion), static_cast<int>(boardSerial));
  if (!((traits & kCpuIdentity) && presetType == kTypeCpuP14))
    Print(p, "CPU: Zox version %s; built %s\n", osVersion, osDate);
  Print(p, "Test started on %s by %s\n", started.c_str(), tester.c_str());
  PrintSeparator(p);

  if ((traits & kKeepPresetTd01) && presetType == kTypeTd01) type = kTypeTd01;
  if (spec.writes & kWriteVariant) p->variant = variant;
  if (spec.writes & kWriteType) p->moduleType = type;
  if (spec.writes & kWriteVersion) p->version = version;
  if (traits & kOptoRevisionClass) p->auxiliary = OptoRevisionClass(version, variant, type);
  if (traits & kCanProductionClass) p->auxiliary = CanProductionClass(p, variant);

  if ((traits & kCpuIdentity) && type != kTypeCpuP14) {
    // Carrier I/O set-up that every CPU module but ORB-P14 is tested with.
    code = orb_write_io_indexed(p->cpuHandle, 34, 128, 254, 0);
    if (Failed(code)) {
      ReportDriverFailure(p, "orb_write_io_indexed: %s\n", code);
      return EndEarly(p, kResultNotSupported);
    }
  }

  WORD dispatchType = type;
  if ((traits & kAoutType60) && type == 60) {
    PrintAoutWarning(p);
    dispatchType = 50;
  }

  DWORD result;
  std::string finished;
  Lookup found = Find(spec, dispatchType, variant);
  if (found.entry && found.entry->procedure) {
    PrintHeading(p, *found.entry, variant);
    std::string serial = FieldText(p->serialNumber, sizeof p->serialNumber);
    std::string state = FieldText(p->productionState, sizeof p->productionState);
    if (traits & kSerialLineOnly)
      Print(p, "S/N %s; Production state %s\n", serial.c_str(), state.c_str());
    else
      Print(p, "Version %c/%d; S/N %s; Production state %s\n", Letter(shownVersion), Number(shownVersion),
            serial.c_str(), state.c_str());
    // The identity words as they were, for a T-D01 run that ends before its tests.
    BYTE identity[4] = {};
    bool haveIdentity = false;
    if ((traits & kKeepPresetTd01) && type == kTypeTd01) {
      haveIdentity = !Failed(orb_read_eeprom(p->board, slot, layer, 12, 4, identity));
      if (!haveIdentity) orb_clear_error();
    }
    ResetIdentityProgress();
    result = found.entry->procedure(p);
    if ((traits & kKeepPresetTd01) && type == kTypeTd01) {
      finished = TimeText();
      // The module is made a T-D01 only by a T-D01 test that reached its tests and passed;
      // a run that ended before them or failed gets back the words it changed.
      IdentityProgress progress = GetIdentityProgress();
      if (progress == IdentityProgress::Tested && result == kResultPassed)
        RewriteTd01Identity(p, slot, layer, &result);
      else if (progress != IdentityProgress::Untouched && haveIdentity)
        RestoreIdentity(p, slot, layer, identity);
    }
  } else {
    // Not in the table, or a listed item whose test this build does not hold: the
    // plug-in's answer for what it does not test.
    Print(p, "%s", found.entry ? spec.unknownType : Rejection(spec, dispatchType, found.typeListed));
    result = kResultNotSupported;
  }

  if (finished.empty()) finished = TimeText();

  if (ReadTestStatus(p) == kStatusAborted) result = kResultAborted;
  Print(p, result ? "##wcr" : "##wcg");
  PrintSeparator(p);
  Print(p, "test finished on %s\n", finished.c_str());
  p->result = result;
  if (result != kResultPassed) {
    WriteTestStatus(p, kStatusFailed);
    CallDone(p);
    return 1;
  }
  if (ReadTestStatus(p) != kStatusAborted) WriteTestStatus(p, kStatusPassed);
  CallDone(p);
  return 0;
}

}  // namespace chk
