// What the assistant derives without a window: the interface detected from configuration
// words, the General page's texts and COM list, the choices it saves, and the reading of the
// driver's device descriptions.
#include "interface_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "device_description.h"

namespace {

using portcfg::PortInterface;

using Words = std::map<std::pair<uint16_t, uint16_t>, uint16_t>;  // (slot, word) -> value

// Rows with found = false carry a null name and zeros that are never compared.
struct DetectCase {
  const char* what;
  uint32_t slot, index;
  Words words;
  bool found;
  const char* name;
  uint32_t kind, scc, clock, revision;
};

// Each row feeds a few configuration words to DetectInterface and compares the fields it fills in.
// The rows that expect false cover module types outside the known ones and indexes the module does
// not have.
TEST(InterfaceDetection, FromTheBoardsAndModulesWords) {
  // In the first row word 24 comes back unchanged as the clock, 0x0737. J-Port rows supply words 8
  // and 9 for index 0 but 12 and 13 for index 1. With word 9 at 0x0102 the expected name is "----"
  // and the revision 0, although its low byte alone would be 2.
  const DetectCase cases[] = {
      {"board's own", 0, 0, {{{0, 0}, 0x0306}, {{0, 23}, 0x12}, {{0, 24}, 0x0737}}, true, "RS232", 1, 2, 0x737, 3},
      {"V-32 J-Port", 2, 0, {{{2, 0}, 0x0720}, {{2, 2}, 1}, {{2, 3}, 0x1843}, {{2, 9}, 1}, {{2, 8}, 1}},
       true, "J-S11", 1, 2, 0x1843, 1},
      {"J-Port index 1", 2, 1, {{{2, 0}, 0x0720}, {{2, 13}, 2}, {{2, 12}, 3}}, true, "J-S10/i", 7, 1, 0, 2},
      {"J-Port word with a high byte", 2, 0, {{{2, 0}, 0x0720}, {{2, 9}, 0x0102}, {{2, 8}, 1}}, true, "----", 1, 1, 0, 0},
      {"J-Port type 5", 2, 0, {{{2, 0}, 0x0720}, {{2, 9}, 1}, {{2, 8}, 5}}, true, "unknown", 0, 1, 0, 1},
      {"V-32 K-line", 1, 1, {{{1, 0}, 0x0120}, {{1, 7}, 9}}, true, "K-S02", 6, 1, 0, 0},
      {"V-33 K-line", 1, 0, {{{1, 0}, 0x0021}, {{1, 6}, 13}, {{1, 2}, 2}}, true, "K-S01/o", 8, 3, 0, 0},
      {"K-line type 14", 1, 0, {{{1, 0}, 0x0021}, {{1, 6}, 14}}, true, "unknown", 0, 1, 0, 0},
      {"V-32 index 2", 1, 2, {{{1, 0}, 0x0720}}, false, nullptr, 0, 0, 0, 0},
      {"V-48 index 2", 3, 2, {{{3, 0}, 0x0230}, {{3, 2}, 0x0301}, {{3, 4}, 0x2000}}, true, "RS232", 0, 3, 0x2000, 2},
      {"V-48 index 3", 3, 3, {{{3, 0}, 0x0230}, {{3, 2}, 0x0301}}, true, "RS232", 0, 3, 0, 2},
      {"V-48 index 4", 3, 4, {{{3, 0}, 0x0230}, {{3, 3}, 0x0201}}, true, "RS232", 0, 1, 0, 2},
      {"V-48 index 5", 3, 5, {{{3, 0}, 0x0230}, {{3, 3}, 0x0201}}, true, "RS232", 0, 1, 0, 2},
      {"V-48 index 8", 3, 8, {{{3, 0}, 0x0230}}, false, nullptr, 0, 0, 0, 0},
      {"type 0x22", 1, 0, {{{1, 0}, 0x0022}}, false, nullptr, 0, 0, 0, 0},
      {"type 0x1F", 1, 0, {{{1, 0}, 0x001F}}, false, nullptr, 0, 0, 0, 0},
      {"type 0x31", 1, 0, {{{1, 0}, 0x0031}}, false, nullptr, 0, 0, 0, 0},
  };
  for (const DetectCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Slot and index are the inputs and must be set before detection; all else starts at zero, so
    // a field left untouched is compared as 0.
    PortInterface ifc{};
    ifc.slot = c.slot;
    ifc.interfaceIndex = c.index;
    const Words& words = c.words;
    // Stands in for reading the board. A word the row does not list reads as 0, which is why rows
    // name only the words that matter to them.
    const bool found = portcfg::DetectInterface(ifc, [&](uint16_t slot, uint16_t word) -> uint16_t {
      auto it = words.find({slot, word});
      return it == words.end() ? 0 : it->second;
    });
    // A wrong result here ends the whole test, so the rows after it are not run.
    ASSERT_EQ(found, c.found);
    // Leaves before the null name of such a row would be compared as a string.
    if (!found) continue;
    EXPECT_STREQ(ifc.physicalName, c.name);
    EXPECT_EQ(ifc.physicalKind, c.kind);
    EXPECT_EQ(ifc.sccType, c.scc);
    EXPECT_EQ(ifc.clockWord, c.clock);
    EXPECT_EQ(ifc.revision, c.revision);
  }
}

TEST(GeneralTexts, ClockModuleSccAndRevision) {
  // Most words read as the frequency's decimal digits when written in hex (0x0737 is 7.37 MHz);
  // 0x0491 and 0x0492 both stand for the exact 4.9152 MHz.
  const std::pair<uint32_t, const char*> clocks[] = {
      {0x0737, "7.37 MHz"}, {0x0491, "4.9152 MHz"}, {0x0492, "4.9152 MHz"}, {0x2000, "20.00 MHz"}, {0x1843, "18.43 MHz"}};
  // A failure prints the word in decimal, so 0x0737 shows up as 1847.
  for (const auto& [word, text] : clocks) EXPECT_EQ(portcfg::ClockText(word), text) << word;

  struct ModuleCase {
    uint32_t moduleId, boardType;
    const char* text;
  };
  // Module 0 and 0x0720 take the text from the board type, while 0x0120, with the same low byte as
  // 0x0720, is a V-32. Types 7 and 8 share one text.
  const ModuleCase modules[] = {{0, 6, "[QVX-6]"},         {0, 7, "[QVX-8]"},   {0, 8, "[QVX-8]"},
                                {0x0720, 6, "[QVX-6]"},    {0x0120, 8, "V-32"}, {0x0021, 8, "V-33/P, /G"},
                                {0x0330, 8, "V-48"}};
  for (const ModuleCase& m : modules) {
    PortInterface ifc{};
    ifc.moduleId = m.moduleId;
    ifc.boardType = m.boardType;
    EXPECT_EQ(portcfg::ModuleTypeText(ifc), m.text) << m.moduleId;
  }
  // The values 0 and 4 mark the edges: 0 has a text of its own, while 4 lies past the known types
  // and gives an empty one.
  EXPECT_EQ(portcfg::SccTypeText(0), "unknown");
  EXPECT_EQ(portcfg::SccTypeText(2), "ESCC (85130)");
  EXPECT_EQ(portcfg::SccTypeText(3), "ESCC (85230)");
  EXPECT_EQ(portcfg::SccTypeText(4), "");
  EXPECT_EQ(portcfg::RevisionText(1), "A");
  EXPECT_EQ(portcfg::RevisionText(0), "");
}

TEST(GeneralTexts, TaskAndDriverStatus) {
  using namespace portcfg;
  // Running programs outrank a parameter error when both bits are set.
  EXPECT_EQ(TaskStatusText(kProgramsRunning | kParameterError), "installed");
  EXPECT_EQ(TaskStatusText(kParameterError), "param. error");
  EXPECT_EQ(TaskStatusText(0), "not installed");
  // The bits are added in the order an installation reaches them: service present, driver running,
  // device known. Each text names the first step still lacking.
  EXPECT_EQ(DriverStatusText(0), "not installed");
  EXPECT_EQ(DriverStatusText(kDriverServiceExists), "incorrectly installed");
  EXPECT_EQ(DriverStatusText(kDriverServiceExists | kDriverRuns), "device not installed yet");
  EXPECT_EQ(DriverStatusText(kDriverServiceExists | kDriverRuns | kDriverKnowsDevice), "OK");
  PortInterface ifc{};
  // The version is filled in from the start, yet shows as "----" until the service bit is set, so
  // the state decides and not the text.
  std::strcpy(ifc.driverVersion, "1.2");
  EXPECT_EQ(DriverVersionText(ifc), "----");
  ifc.state = kDriverServiceExists;
  EXPECT_EQ(DriverVersionText(ifc), "1.2");
}

TEST(GeneralComList, OffersTheFreeNumbersUpToEightPastTheHighest) {
  // With no COM name of its own the interface is expected to select the first free number;
  // otherwise it selects its own.
  struct ComCase {
    const char* what;
    std::vector<int> known;
    const char* own;  // the interface's COM name, null: none
    int first, last, count;
    int selectedNumber;
  };
  // The list ends 7 past the highest number: 2 gives 9 and 4 gives 11. In the last row the
  // interface's own COM12 is the highest, giving 19. For COM125 the end is held at 127, leaving
  // 127 - 1 = 126 numbers.
  const ComCase cases[] = {
      {"COM1, COM2 known, none configured", {1, 2}, nullptr, 3, 9, 7, 3},
      {"COM1 to COM4 known, configured COM4", {1, 2, 3, 4}, "COM4", 4, 11, 8, 4},
      {"COM125 known", {125}, nullptr, 1, 127, 126, 1},
      {"configured above the known ones", {1}, "COM12", 2, 19, 18, 12},
  };
  for (const ComCase& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t used[4] = {};
    uint32_t highest = 0;
    for (int n : c.known) {
      // One bit per COM number, 32 to a word, so the four words hold 0 to 127. COM125 is bit 29 of
      // word 3.
      used[n / 32] |= 1u << (n % 32);
      highest = std::max(highest, uint32_t(n));
    }
    PortInterface ifc{};
    if (c.own) {
      // The name and its state bit are set together, as a record with a configured COM name has
      // them.
      std::strcpy(ifc.comName, c.own);
      ifc.state = portcfg::kComNamePresent;
    }
    const portcfg::ComChoices list = portcfg::ComList(ifc, used, highest);
    // Stops the test on a wrong count, so front() and back() below are not reached with an empty
    // list.
    ASSERT_EQ(int(list.numbers.size()), c.count);
    EXPECT_EQ(list.numbers.front(), c.first);
    EXPECT_EQ(list.numbers.back(), c.last);
    // `selected` is an index into the list, not a COM number. at() throws on a bad index,
    // including a negative one, and so fails the test instead of reading out of range.
    EXPECT_EQ(list.numbers.at(size_t(list.selected)), c.selectedNumber);
    for (int n : c.known) {
      // The interface's own number is known too but must stay on offer, as COM4 does in the second
      // row.
      if (!c.own || n != portcfg::ComNumber(c.own)) {
        EXPECT_EQ(std::count(list.numbers.begin(), list.numbers.end(), n), 0) << n;
      }
    }
  }
}

// Starts from one configured record and alters a single choice at a time, so a set kChanged bit
// can be traced to that choice.
TEST(GeneralChoices, EachDifferenceMarksTheInterfaceChanged) {
  using namespace portcfg;
  // Builds a new record on each call, because ApplyGeneralChoices writes into the one it is given.
  auto configured = [] {
    PortInterface ifc{};
    std::strcpy(ifc.comName, "COM5");
    std::strcpy(ifc.configuration, "Quorva");
    ifc.commTask = 0x20;
    ifc.state = kConfigPresent | kComNamePresent;
    return ifc;
  };
  PortInterface same = configured();
  // The control case: equal choices on a configured record must leave the bit clear, or the checks
  // below would prove nothing.
  ApplyGeneralChoices(same, 5, "Quorva", 0x20);
  EXPECT_EQ(same.state & kChanged, 0u);

  PortInterface com = configured();
  ApplyGeneralChoices(com, 6, "Quorva", 0x20);
  EXPECT_STREQ(com.comName, "COM6");
  EXPECT_NE(com.state & kChanged, 0u);

  PortInterface task = configured();
  ApplyGeneralChoices(task, 5, "Quorva", 0x21);
  EXPECT_EQ(task.commTask, 0x21u);
  EXPECT_NE(task.state & kChanged, 0u);

  // A new interface (no "Config" read) is changed even when every choice equals the record.
  PortInterface fresh{};
  std::strcpy(fresh.comName, "COM3");
  std::strcpy(fresh.configuration, "Quorva");
  fresh.commTask = 0x20;
  ApplyGeneralChoices(fresh, 3, "Quorva", 0x20);
  EXPECT_NE(fresh.state & kChanged, 0u);
  EXPECT_STREQ(fresh.configuration, "Quorva");
}

// A description of board `board` whose key path lies at `at`.
std::vector<uint8_t> Description(uint16_t board, const std::u16string& path, uint32_t at = 64) {
  std::vector<uint8_t> d(portcfg::kDeviceDescriptionBytes, 0);
  d[4] = uint8_t(board);
  d[5] = uint8_t(board >> 8);
  // The path's offset is a four-byte number at byte 30, low byte first.
  for (int i = 0; i < 4; ++i) d[30 + i] = uint8_t(at >> (8 * i));
  // Characters that would fall outside the buffer are dropped, so a case may ask for an offset or
  // length that does not fit. The zero fill ends any path that stops earlier.
  for (size_t i = 0; i < path.size() && at + 2 * i + 1 < d.size(); ++i) {
    d[at + 2 * i] = uint8_t(path[i]);
    d[at + 2 * i + 1] = uint8_t(path[i] >> 8);
  }
  return d;
}

TEST(DeviceDescription, NamesTheDeviceOnlyWithItsSubkeyAndBoard) {
  const std::u16string key = u"\\REGISTRY\\MACHINE\\System\\CurrentControlSet\\Services\\QvxCom\\";
  struct DescriptionCase {
    const char* what;
    std::vector<uint8_t> description;
    bool names;
  };
  // The row without a backslash expects a match although its board, 9, and its name both differ
  // from those asked for, so neither is held against such a path. The last two rows check that an
  // offset or a missing terminator does not lead the reading past the end.
  const DescriptionCase cases[] = {
      {"its subkey and board", Description(3, key + u"Device0"), true},
      {"any letter case", Description(3, key + u"DEVICE0"), true},
      {"another subkey", Description(3, key + u"Device1"), false},
      {"another board", Description(2, key + u"Device0"), false},
      {"a path without a backslash", Description(9, u"Other"), true},
      {"a path offset past the end", Description(3, u"", 600), false},
      {"a path running past the end", Description(3, std::u16string(300, u'x'), 300), false},
  };
  for (const DescriptionCase& c : cases)
    EXPECT_EQ(portcfg::DescriptionNamesDevice(c.description.data(), c.description.size(), "Device0", 3), c.names)
        << c.what;
  // A path that reaches the last byte pair without its terminator is no match either.
  std::vector<uint8_t> full = Description(3, std::u16string(224, u'x'), 64);
  // 224 two-byte characters from offset 64 end at byte 64 + 448 = 512, which leaves no room for a
  // zero.
  EXPECT_FALSE(portcfg::DescriptionNamesDevice(full.data(), full.size(), "Device0", 3));
}

}  // namespace
