// Detection of an interface and the General page's texts and choices.
#include "interface_logic.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace portcfg {

namespace {

// Turns configuration words, fetched through the caller's reader, into the hardware fields of an
// interface record, and derives the page's texts and choices from that record. DetectInterface
// fills the fields that the module, clock, SCC and revision texts are made from, so it has to run
// before them. The status texts depend on the state bits instead. ApplyGeneralChoices carries the
// user's choices back into the record and marks real differences as changed.
struct TypeRow {
  uint16_t code;
  InterfaceType type;
};

constexpr TypeRow kJPortTypes[] = {
    {0, {"----", 1}},     {1, {"J-S11", 1}},    {2, {"J-S10", 1}},    {3, {"J-S10/i", 7}},  {4, {"J-S10/o", 8}},
    {8, {"J-S09", 3}},    {9, {"J-S08", 4}},    {10, {"J-S07", 4}},   {16, {"J-S06", 1}},   {24, {"J-S05", 3}},
    {32, {"J-S04", 4}},   {40, {"J-S03", 2}},   {48, {"J-S02/P", 6}}, {49, {"J-S02/G", 6}}, {56, {"J-S01", 0}},
    {64, {"J-F03", 0}},   {72, {"J-F02", 0}},   {80, {"J-F01", 0}},
};

constexpr TypeRow kKLineTypes[] = {
    {0, {"----", 1}},   {1, {"K-S09", 1}},  {2, {"K-S08", 1}},  {3, {"K-S01", 1}},    {4, {"K-S07", 1}},
    {5, {"K-S06", 2}},  {6, {"K-S05", 3}},  {7, {"K-S04", 3}},  {8, {"K-S03", 6}},    {10, {"K-S03", 6}},
    {9, {"K-S02", 6}},  {11, {"K-S02", 6}}, {12, {"K-S01/i", 7}}, {13, {"K-S01/o", 8}},
};

constexpr InterfaceType kUnknown = {"unknown", 0};

template <size_t N>
InterfaceType Lookup(const TypeRow (&rows)[N], uint16_t code) {
  for (const TypeRow& row : rows)
    if (row.code == code) return row.type;
  // Kind 0 alone does not mean an unknown code, since J-S01 and the J-F rows have it too.
  return kUnknown;
}

constexpr uint32_t kJPortVariant = 7;

}  // namespace

InterfaceType JPortType(uint16_t code) { return Lookup(kJPortTypes, code); }
InterfaceType KLineType(uint16_t code) { return Lookup(kKLineTypes, code); }

// Each false return comes before the first write, so a failed detection leaves the record as it
// was.
bool DetectInterface(PortInterface& ifc, const WordReader& read) {
  const uint16_t slot = static_cast<uint16_t>(ifc.slot);
  const uint32_t index = ifc.interfaceIndex;
  if (slot == 0) {
    ifc.sccType = read(0, 23) & 0xF;
    ifc.clockWord = read(0, 24);
    ifc.moduleId = 0;
    ifc.physicalName = "RS232";
    ifc.physicalKind = 1;
    ifc.revision = (read(0, 0) >> 8) & 0xF;
    return true;
  }
  const uint16_t id = read(slot, 0);
  const uint32_t type = id & 0xFF;
  if (type == 0x20 || type == 0x21) {
    if (index > 1) return false;
    ifc.moduleId = id;
    // Modules count the chip types from 0 and the record from 1: a stored 2 becomes 3, ESCC 85230.
    // The board's own word above is taken without this shift.
    ifc.sccType = (read(slot, 2) & 0xF) + 1u;
    ifc.clockWord = read(slot, 3);
    InterfaceType found;
    if (((id >> 8) & 0xF) == kJPortVariant) {
      // Words 9 and 13 hold the revision for index 0 and 1; the type codes sit one word before, at
      // 8 and 12.
      const uint16_t w = read(slot, static_cast<uint16_t>(index * 4 + 9));
      uint16_t code = 0;
      // With anything in the high byte the word is not taken as a revision, and code stays 0,
      // which the table names "----".
      if (w >> 8) {
        ifc.revision = 0;
      } else {
        ifc.revision = w & 0xFF;
        code = read(slot, static_cast<uint16_t>((index + 2) * 4));
      }
      found = JPortType(code);
    } else {
      ifc.revision = 0;
      found = KLineType(read(slot, static_cast<uint16_t>(index + 6)));
    }
    ifc.physicalName = found.name;
    ifc.physicalKind = found.kind;
    return true;
  }
  if (type == 0x30) {
    if (index > 7) return false;
    ifc.moduleId = id;
    uint16_t w = read(slot, static_cast<uint16_t>((index >> 2) + 2));
    // Each word serves four interfaces, one byte per pair. Index 6 reads word 3 and takes its high
    // byte, as index 7 does.
    if (index & 2) w >>= 8;
    ifc.sccType = w & 0xF;
    ifc.clockWord = read(slot, 4);
    ifc.physicalName = "RS232";
    ifc.revision = (id >> 8) & 0xF;
    return true;
  }
  return false;  // no serial module
}

std::string ClockText(uint32_t w) {
  // Two decimal digits cannot express 4.9152, so both roundings get the exact text.
  if (w == 0x491 || w == 0x492) return "4.9152 MHz";
  if (w == 0x737) return "7.37 MHz";
  // Each nibble is one decimal digit, tens first: 0x1475 gives 10 + 4 + 0.7 + 0.05, shown as 14.75
  // MHz.
  const double mhz = ((w >> 12) & 0xF) * 10.0 + ((w >> 8) & 0xF) + ((w >> 4) & 0xF) * 0.1 + (w & 0xF) * 0.01;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f MHz", mhz);
  return text;
}

std::string ModuleTypeText(const PortInterface& ifc) {
  switch (ifc.moduleId & 0xFF) {
    case 0: return ifc.boardType == 6 ? "[QVX-6]" : "[QVX-8]";
    case 0x20: return ((ifc.moduleId >> 8) & 0xF) == kJPortVariant ? "[QVX-6]" : "V-32";
    case 0x21: return "V-33/P, /G";
    case 0x30: return "V-48";
    default: return "";
  }
}

std::string SccTypeText(uint32_t sccType) {
  switch (sccType) {
    case 0: return "unknown";
    case 1: return "SCC (8530)";
    case 2: return "ESCC (85130)";
    case 3: return "ESCC (85230)";
    default: return "";
  }
}

std::string RevisionText(uint32_t revision) {
  if (!revision) return "";
  // Revision 1 is A, 2 is B.
  return std::string(1, static_cast<char>(revision + 64));
}

std::string TaskStatusText(uint32_t state) {
  if (state & kProgramsRunning) return "installed";
  if (state & kParameterError) return "param. error";
  return "not installed";
}

std::string DriverVersionText(const PortInterface& ifc) {
  if (!(ifc.state & kDriverServiceExists)) return "----";
  // The length is bounded because a full field may have no terminator.
  return std::string(ifc.driverVersion, strnlen(ifc.driverVersion, sizeof ifc.driverVersion));
}

std::string DriverStatusText(uint32_t state) {
  // The order matters: the first condition that fails names the status.
  if (!(state & kDriverServiceExists)) return "not installed";
  if (!(state & kDriverRuns)) return "incorrectly installed";
  if (!(state & kDriverKnowsDevice)) return "device not installed yet";
  return "OK";
}

int ComNumber(const char* comName) {
  // Bounded by the size of the record's comName. "com12" gives 12, while "COM" alone is too short
  // and gives 0.
  const size_t length = strnlen(comName, 8);
  if (length < 4 || _strnicmp(comName, "COM", 3) != 0) return 0;
  return std::atoi(std::string(comName + 3, length - 3).c_str());
}

ComChoices ComList(const PortInterface& ifc, const uint32_t used[4], uint32_t highest) {
  uint32_t set[4] = {used[0], used[1], used[2], used[3]};
  int own = 0;
  if (ifc.state & kComNamePresent) {
    own = ComNumber(ifc.comName);
    if (own > 0 && own < 128) {
      // The interface's own number may be marked as used; without clearing it, the current choice
      // would be missing from the list. COM35 is bit 3 of word 1.
      set[own / 32] &= ~(1u << (own % 32));
      if (static_cast<uint32_t>(own) > highest) highest = static_cast<uint32_t>(own);
    }
  }
  // The bound is exclusive: a highest number of 4 offers up to COM11. The cap of 128 keeps the
  // index inside the four words.
  const uint32_t count = highest + 8 > 128 ? 128 : highest + 8;
  ComChoices out;
  for (uint32_t n = 1; n < count; ++n) {
    if (set[n / 32] & (1u << (n % 32))) continue;
    // Taken before the push, so the size is the index this number is about to get.
    if (static_cast<int>(n) == own) out.selected = static_cast<int>(out.numbers.size());
    out.numbers.push_back(static_cast<int>(n));
  }
  return out;
}

void ApplyGeneralChoices(PortInterface& ifc, int comNumber, const std::string& configuration, uint32_t task) {
  if (comNumber >= 0) {
    const bool hasName = ifc.comName[0] != 0;
    // An empty name also parses as 0, so the first test is what tells it from a chosen 0.
    if (!hasName || comNumber != ComNumber(ifc.comName)) {
      const std::string name = "COM" + std::to_string(comNumber);
      std::memset(ifc.comName, 0, sizeof ifc.comName);
      std::strncpy(ifc.comName, name.c_str(), sizeof ifc.comName - 1);
      ifc.state |= kChanged;
    }
  }
  const std::string current(ifc.configuration, strnlen(ifc.configuration, sizeof ifc.configuration));
  // Without a stored value even an equal text counts as a change.
  if (!(ifc.state & kConfigPresent) || configuration != current) {
    std::memset(ifc.configuration, 0, sizeof ifc.configuration);
    std::strncpy(ifc.configuration, configuration.c_str(), sizeof ifc.configuration - 1);
    ifc.state |= kChanged;
  }
  if (task != ifc.commTask) {
    ifc.commTask = task;
    ifc.state |= kChanged;
  }
}

}  // namespace portcfg
