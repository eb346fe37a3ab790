// The assistant's registry operations on registries written for each test: what they read,
// what they write (read back equal), the messages and state bits of wrong values.
#include "port_registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testing/boxes.h"
#include "testing/home.h"
#include "testing/plain_user.h"
#include "win32/atomic_file.h"

namespace {

using portcfg::PortInterface;
using portcfg::ProgramRecord;

// This text has no closing bracket on purpose: a caller appends "]" for the service key itself or
// "\\name]" for a subkey. kComConf is a finished header line, so only values may follow it.
const std::string kServices = "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\QvxCom";
const std::string kComConf = "[HKEY_LOCAL_MACHINE\\Software\\Quorva\\KRT32\\COMCONF]\n";

// A complete device subkey of interface key 0x10000 (board 1, slot 0, interface 0) with its
// communication program key.
std::string Device(const std::string& name, const std::string& values = "", uint32_t ifcKey = 0x10000,
                   uint32_t board = 1, uint32_t task = 0x20) {
  // The task number goes both into the device's QvxSerLoop here and into the program's TaskNr
  // below. The two must agree, otherwise ReadDeviceConfig reports a wrong parameter.
  char head[256];
  std::snprintf(head, sizeof head,
                "\"QvxCardNumber\"=dword:%08x\n\"QvxComLd\"=dword:00000001\n\"QvxSerLoop\"=dword:%08x\n"
                "\"Config\"=\"Quorva\"\n\"ConfigVersion\"=dword:00000001\n\"DosDevices\"=\"COM5\"\n"
                "\"IfcKey\"=dword:%08x\n",
                board, task, ifcKey);
  char prog[256];
  std::snprintf(prog, sizeof prog,
                "\"ProgName\"=\"SERLOOP.EXE\"\n\"ProgNr\"=dword:00000600\n\"TaskNr\"=dword:%08x\n", task);
  // A value line belongs to the last header before it. The extra values are therefore placed ahead
  // of the QvxProg0 header, and text that a test appends to the result needs a header of its own
  // or it lands in the program key.
  return kServices + "\\" + name + "]\n" + head + values + kServices + "\\" + name + "\\QvxProg0]\n" + prog;
}

// Fixture around one PortInterface that the operations fill step by step: ReadDeviceConfig leaves
// open keys and state bits in it, and the write, delete and search calls work from those. The box
// responder lives as long as the fixture, so its list grows over all the cases of a looping test.
class PortRegistry : public krt::testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    // Board 1 and key 0x10000 are also the defaults of Device(), so a device written without
    // further arguments belongs to this interface.
    ifc.board = 1;
    ifc.interfaceKey = 0x10000;
  }
  void TearDown() override {
    // The handles stay null where no service or device was found. Only those held by ifc at the
    // end are closed here; a test that resets ifc or reads into another PortInterface closes its
    // own.
    if (ifc.deviceKey) RegCloseKey(ifc.deviceKey);
    if (ifc.serviceKey) RegCloseKey(ifc.serviceKey);
    HomeTest::TearDown();
  }
  // The machine's registry as a hive text (written as the registry writes, so that a
  // second text in the same test is seen as a change).
  static void Hive(const std::string& body) {
    // The assertion leaves only this helper, not the test that called it. The body must not bring
    // the REGEDIT4 line, which is put in front of it here.
    ASSERT_TRUE(w32::AtomicWrite(krt::testing::HomeDir() + "/system.reg", "REGEDIT4\n\n" + body));
  }
  // Returns the texts of all boxes shown so far, not only the new ones. It also checks each
  // caption and that the box has just an OK button, so a question would fail here even if its text
  // were the expected one.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& b : boxes.Boxes()) {
      EXPECT_EQ(b.caption, "Quorva Communication");
      EXPECT_EQ(b.type & MB_TYPEMASK, MB_OK);
      out.push_back(b.text);
    }
    return out;
  }
  // A record with the given blocks (start, bytes).
  static ProgramRecord* Record(const std::vector<std::pair<uint32_t, std::string>>& blocks) {
    // The record is one allocation holding the block table and the bytes of all blocks, so the
    // total must be known before allocating. The caller releases it with a single std::free.
    uint32_t bytes = 0;
    for (const auto& b : blocks) bytes += static_cast<uint32_t>(b.second.size());
    ProgramRecord* r = portcfg::AllocProgramRecord(static_cast<uint32_t>(blocks.size()), bytes);
    uint8_t* data = portcfg::ProgramRecordData(*r);
    for (size_t i = 0; i < blocks.size(); ++i) {
      portcfg::ProgramBlock& b = r->Blocks()[i];
      b.start = blocks[i].first;
      b.length = static_cast<uint32_t>(blocks[i].second.size());
      // Each block points into the record's own data area, directly behind the bytes of the block
      // before it. Blocks of 8 and 6 bytes thus start at offsets 0 and 8.
      b.data = data;
      std::memcpy(data, blocks[i].second.data(), b.length);
      data += b.length;
    }
    return r;
  }
  // Copies the blocks out in record order, so that two records compare by content and not by
  // pointer. The order of the blocks counts in such a comparison.
  static std::vector<std::pair<uint32_t, std::string>> BlocksOf(const ProgramRecord& r) {
    std::vector<std::pair<uint32_t, std::string>> out;
    for (uint32_t i = 0; i < r.blockCount; ++i)
      out.push_back({r.Blocks()[i].start, std::string(reinterpret_cast<const char*>(r.Blocks()[i].data),
                                                      r.Blocks()[i].length)});
    return out;
  }

  PortInterface ifc{};
  krt::testing::BoxResponder boxes;
};

// The configuration list: created key, default entry, the value as written.
TEST_F(PortRegistry, ConfigurationListDefaultsAndRoundTrip) {
  // A missing key gives an empty list, while an existing key without a usable value gives the one
  // default name. The value stored as plain text counts as unusable too; hex(7) is the
  // multi-string type that is expected.
  struct Case {
    const char* hive;
    std::string list;  // the 256-byte list up to its terminating empty name
  } cases[] = {
      {"", std::string()},
      {"[HKEY_LOCAL_MACHINE\\Software\\Quorva\\KRT32\\COMCONF]\n\"X\"=\"1\"\n", std::string("Quorva\0", 7)},
      {"[HKEY_LOCAL_MACHINE\\Software\\Quorva\\KRT32\\COMCONF]\n\"Configurations\"=\"Lab\"\n",
       std::string("Quorva\0", 7)},
      {"[HKEY_LOCAL_MACHINE\\Software\\Quorva\\KRT32\\COMCONF]\n\"Configurations\"=hex(7):4c,61,62,00,42,00,00\n",
       std::string("Lab\0B\0", 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hive);
    krt::testing::FreshHome();
    Hive(c.hive);
    // Filled with a visible byte, so that the zeros checked below can only have been written by
    // ReadConfigurationList.
    std::memset(ifc.configurationList, 'x', sizeof ifc.configurationList);
    portcfg::ReadConfigurationList(ifc);
    // Compared with an explicit length because the list holds zero bytes. For "Quorva" that is 7
    // bytes of list and one more zero, and the next line looks at index 8.
    EXPECT_EQ(std::string(ifc.configurationList, c.list.size() + 1), c.list + '\0');
    EXPECT_EQ(ifc.configurationList[c.list.size() + 1], 0);
    HKEY key = nullptr;
    // Opening without creating shows that the read itself made the key when the hive had none.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, portcfg::kComConfKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // Written back and read again: the same names.
  std::memset(ifc.configurationList, 0, sizeof ifc.configurationList);
  // The 13 bytes are two names with their terminators, 7 and 6. The empty name that ends the list
  // comes from the memset before.
  std::memcpy(ifc.configurationList, "Quorva\0Lab 2\0", 13);
  portcfg::WriteConfigurationList(ifc);
  PortInterface again{};
  portcfg::ReadConfigurationList(again);
  // The whole buffer is compared, so the bytes behind the list have to be zero as well.
  EXPECT_EQ(std::memcmp(again.configurationList, ifc.configurationList, sizeof ifc.configurationList), 0);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, portcfg::kComConfKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  // With no data buffer the query returns just type and size. The size is 7 + 6 bytes for the
  // names and 1 for the closing empty name, 14 in all, not the 256 of the buffer.
  DWORD type = 0, cb = 0;
  RegQueryValueExA(key, "Configurations", nullptr, &type, nullptr, &cb);
  RegCloseKey(key);
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
  EXPECT_EQ(cb, 14u);

  // A stored list that fills the buffer without its terminator still ends in an empty name.
  std::string full = kComConf + "\"Configurations\"=hex(7):";
  // 300 bytes of 'A' without any zero, more than the 256-byte buffer takes. Index 254 must then
  // end the cut name and index 255 be the empty name that ends the list.
  for (int i = 0; i < 300; ++i) full += i ? ",41" : "41";
  Hive(full + "\n");
  portcfg::ReadConfigurationList(ifc);
  EXPECT_EQ(ifc.configurationList[254], 0);
  EXPECT_EQ(ifc.configurationList[255], 0);
}

TEST_F(PortRegistry, ReadsTheInterfacesDevice) {
  // Three subkeys compete: Device3 has the wanted key, Device1 has another one, and "Other" has
  // the wanted key but not a device name. "Other" must neither be chosen nor be reported as a
  // duplicate, hence the empty list of texts.
  Hive(Device("Device3") + Device("Device1", "", 0x10001) + kServices + "\\Other]\n\"IfcKey\"=dword:00010000\n");
  ASSERT_TRUE(portcfg::ReadDeviceConfig(ifc));
  EXPECT_EQ(Texts(), std::vector<std::string>{});
  // The state is compared as a whole, so a parameter error or any other additional bit would fail
  // too.
  EXPECT_EQ(ifc.state, portcfg::kRegistryWritable | portcfg::kDeviceKnown | portcfg::kConfigPresent |
                           portcfg::kComNamePresent);
  EXPECT_STREQ(ifc.deviceName, "Device3");
  EXPECT_STREQ(ifc.comName, "COM5");
  EXPECT_STREQ(ifc.configuration, "Quorva");
  EXPECT_STREQ(ifc.commProgramName, "SERLOOP.EXE");
  EXPECT_EQ(ifc.commTask, 0x20u);
  EXPECT_EQ(ifc.commProgram, 0x600u);
  EXPECT_EQ(ifc.autoload, 1u);
  EXPECT_EQ(ifc.configVersion, 1u);
  EXPECT_NE(ifc.deviceKey, nullptr);
}

TEST_F(PortRegistry, NoDriverYetIsNoError) {
  // An empty hive has no service key at all. The read still succeeds, and callers tell this case
  // by the null serviceKey and the empty state, not by the return value.
  Hive("");
  EXPECT_TRUE(portcfg::ReadDeviceConfig(ifc));
  EXPECT_EQ(ifc.state, 0u);
  EXPECT_EQ(ifc.serviceKey, nullptr);
  EXPECT_EQ(boxes.Count(), 0u);
}

// Every wrong or missing value sets the parameter bit and is reported once with the device;
// the optional ones fall back to 0 silently.
TEST_F(PortRegistry, WrongDeviceValuesAreGathered) {
  // An empty "with" removes the line. Each case changes a single line of a complete device, so the
  // result can be put down to that value alone.
  struct Case {
    const char* name;
    std::string replace, with;  // a line of the complete device and what stands for it
    bool error;
  } cases[] = {
      {"other board", "\"QvxCardNumber\"=dword:00000001", "\"QvxCardNumber\"=dword:00000002", true},
      {"card as text", "\"QvxCardNumber\"=dword:00000001", "\"QvxCardNumber\"=\"1\"", true},
      {"no SERLOOP task", "\"QvxSerLoop\"=dword:00000020", "", true},
      {"no Config", "\"Config\"=\"Quorva\"", "", true},
      {"Config too long", "\"Config\"=\"Quorva\"", "\"Config\"=\"A configuration name\"", true},
      {"no DosDevices", "\"DosDevices\"=\"COM5\"", "", true},
      {"DosDevices as dword", "\"DosDevices\"=\"COM5\"", "\"DosDevices\"=dword:00000005", true},
      {"program on another task", "\"TaskNr\"=dword:00000020", "\"TaskNr\"=dword:00000021", true},
      {"no program number", "\"ProgNr\"=dword:00000600", "", true},
      {"program name as dword", "\"ProgName\"=\"SERLOOP.EXE\"", "\"ProgName\"=dword:00000001", true},
      {"no autoload flag", "\"QvxComLd\"=dword:00000001", "", false},
      {"no layout version", "\"ConfigVersion\"=dword:00000001", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    krt::testing::FreshHome();
    std::string hive = Device("Device0");
    // The search includes the line end so that only a whole line matches. The replacement takes
    // the line end out with it, which leaves no blank line when the value is removed.
    size_t at = hive.find(c.replace + "\n");
    ASSERT_NE(at, std::string::npos);
    hive.replace(at, c.replace.size() + 1, c.with.empty() ? "" : c.with + "\n");
    Hive(hive);
    // Boxes of earlier cases are still in the responder's list. This count marks where the texts
    // of the present case begin.
    const size_t before = boxes.Count();
    // ifc is shared by the cases, so the bits are cleared to make those seen afterwards come from
    // this read.
    ifc.state = 0;
    ASSERT_TRUE(portcfg::ReadDeviceConfig(ifc));
    EXPECT_EQ((ifc.state & portcfg::kParameterError) != 0, c.error);
    // Wrong values do not make the device unknown: it was found by its interface key, and the
    // error is only an additional bit.
    EXPECT_TRUE(ifc.state & portcfg::kDeviceKnown);
    std::vector<std::string> texts = Texts();
    texts.erase(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(texts, c.error ? std::vector<std::string>{"Some parameters of\n'Device0' are wrong or missing!\n"}
                             : std::vector<std::string>{});
  }
  EXPECT_EQ(ifc.autoload, 1u);  // the last case kept it
}

TEST_F(PortRegistry, MissingAndDuplicateInterfaceKeys) {
  // Subkey names in any case count; the first device with the key stays the interface's.
  std::string dup = Device("device1");
  // Device0 and device1 both carry 0x10000, and DEVICE2 has no IfcKey. This gives one box for each
  // of the two later subkeys, in that order, with the name spelled as in the registry.
  Hive(Device("Device0") + dup + kServices + "\\DEVICE2]\n\"QvxCardNumber\"=dword:00000001\n");
  ASSERT_TRUE(portcfg::ReadDeviceConfig(ifc));
  EXPECT_STREQ(ifc.deviceName, "Device0");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"The 'IfcKey' value in\nsubkey 'device1' is not unique!",
                                               "The 'IfcKey' value in\nsubkey 'DEVICE2' is missing!"}));
  // Both complaints concern other subkeys, so the chosen device does not count as wrong.
  EXPECT_FALSE(ifc.state & portcfg::kParameterError);
}

// A new device takes the first free name; its seven values read back as written.
TEST_F(PortRegistry, WriteDeviceKeyTakesTheFirstFreeName) {
  // Both existing devices have other interface keys, which leaves this interface without a device
  // and a gap at Device1. The read is still needed, since it opens the service key that
  // WriteDeviceKey writes below.
  Hive(Device("Device0", "", 0x10100) + Device("Device2", "", 0x10200));
  ASSERT_TRUE(portcfg::ReadDeviceConfig(ifc));
  ASSERT_FALSE(ifc.state & portcfg::kDeviceKnown);
  ifc.commTask = 0x22;
  ifc.autoload = 1;
  ifc.configVersion = 1;
  std::strcpy(ifc.configuration, "Quorva");
  std::strcpy(ifc.comName, "COM127");
  // The values come from the fields set above together with board and interfaceKey. On success the
  // call also fills in deviceName and the state bits, as a read would.
  ASSERT_TRUE(portcfg::WriteDeviceKey(ifc));
  EXPECT_STREQ(ifc.deviceName, "Device1");
  EXPECT_EQ(ifc.state & (portcfg::kDeviceKnown | portcfg::kConfigPresent | portcfg::kComNamePresent),
            portcfg::kDeviceKnown | portcfg::kConfigPresent | portcfg::kComNamePresent);

  // QvxProg0 is what makes the device complete for the reader.
  ProgramRecord* serloop = Record({{2, std::string("\x18\x03", 2)}});
  std::strcpy(serloop->progName, "SERLOOP.EXE");
  serloop->progNr = 0x600;
  // Must equal commTask. A program on another task would make the read below report a wrong
  // parameter, and the box count would no longer be 0.
  serloop->taskNr = 0x22;
  ASSERT_TRUE(portcfg::WriteProgramKey(ifc, "QvxProg0", *serloop));
  std::free(serloop);

  // A fresh structure shows what the registry holds and not what ifc remembers. TearDown does not
  // know it, so its two handles are closed by hand.
  PortInterface back{};
  back.board = 1;
  back.interfaceKey = 0x10000;
  ASSERT_TRUE(portcfg::ReadDeviceConfig(back));
  EXPECT_EQ(boxes.Count(), 0u);
  EXPECT_STREQ(back.deviceName, "Device1");
  EXPECT_EQ(back.commTask, 0x22u);
  EXPECT_EQ(back.autoload, 1u);
  EXPECT_EQ(back.configVersion, 1u);
  EXPECT_STREQ(back.configuration, "Quorva");
  EXPECT_STREQ(back.comName, "COM127");
  EXPECT_EQ(back.commProgram, 0x600u);
  DWORD v = 0, cb = sizeof v;
  EXPECT_EQ(RegQueryValueExA(back.deviceKey, "IfcKey", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb),
            ERROR_SUCCESS);
  EXPECT_EQ(v, 0x10000u);
  RegCloseKey(back.deviceKey);
  RegCloseKey(back.serviceKey);

  // Without a writable service key nothing is written.
  PortInterface readOnly{};
  // A zeroed structure has neither a service key nor the writable bit.
  EXPECT_FALSE(portcfg::WriteDeviceKey(readOnly));
}

TEST_F(PortRegistry, AllDeviceNamesTaken) {
  std::string hive;
  // Device0 to Device255 exist, all with a key that is not this interface's. WriteDeviceKey must
  // give up instead of going on to Device256, and it must leave deviceName empty.
  for (int n = 0; n < 256; ++n) hive += kServices + "\\Device" + std::to_string(n) + "]\n\"IfcKey\"=dword:00000001\n";
  Hive(hive);
  ASSERT_TRUE(portcfg::ReadDeviceConfig(ifc));
  EXPECT_FALSE(portcfg::WriteDeviceKey(ifc));
  EXPECT_STREQ(ifc.deviceName, "");
}

// A program key written and read back: every value and block equal; the record is one
// allocation of the size it states.
TEST_F(PortRegistry, ProgramKeyRoundTrip) {
  Hive(Device("Device0"));
  // Program keys are written and read below the device's key, so the device has to be found first.
  ASSERT_TRUE(portcfg::ReadDeviceConfig(ifc));
  // In the registry each block is preceded by its start in two bytes, so 0xFFFF is the largest
  // start. The last block with 254 bytes makes a value of 256 bytes, the longest that is accepted.
  // The strings have explicit lengths because the data contain zeros.
  const std::vector<std::pair<uint32_t, std::string>> blocks = {
      {0x0004, std::string("\x00\x05\x00\x03\x00\x00\x01\x02", 8)},
      {0x0010, std::string("\x01\x01\x01\x01\x10\x00", 6)},
      {0x0034, std::string("\xFF\x00\x00\x00\x00\x00\x00\x00", 8)},
      {0xFFFF, std::string(254, '\x5A')}};
  ProgramRecord* w = Record(blocks);
  std::strcpy(w->progName, "QV6P0520.LIB");
  w->progNr = 0x520;
  w->taskNr = 0x310;
  w->dataSize = 7;
  w->flags = 0x808;
  w->intNr = 0x7E;
  w->shareTask = 1;
  w->setParIfLoaded = 1;
  ASSERT_TRUE(portcfg::WriteProgramKey(ifc, "QvxProg2", *w));

  ProgramRecord* r = nullptr;
  ASSERT_TRUE(portcfg::ReadProgramKey(ifc, "QvxProg2", &r));
  ASSERT_NE(r, nullptr);
  // 56 bytes of header, 4 table entries of 16 bytes and 276 bytes of data make 396.
  EXPECT_EQ(r->size, 56u + 4 * 16 + 8 + 6 + 8 + 254);
  EXPECT_STREQ(r->progName, "QV6P0520.LIB");
  EXPECT_EQ(std::vector<uint32_t>({r->progNr, r->taskNr, r->dataSize, r->flags, r->intNr, r->shareTask,
                                   r->setParIfLoaded}),
            std::vector<uint32_t>({0x520, 0x310, 7, 0x808, 0x7E, 1, 1}));
  EXPECT_EQ(BlocksOf(*r), blocks);
  // The data of the first block begin exactly where the data area does, with no gap after the
  // table.
  EXPECT_EQ(r->Blocks()[0].data, portcfg::ProgramRecordData(*r));
  std::free(r);

  // A block over the value limit is refused; everything else is still written.
  ProgramRecord* big = Record({{0, std::string(255, 'x')}, {2, "ok"}});
  std::strcpy(big->progName, "BIG.EXE");
  // 255 bytes and the two of the start make 257, one over the limit. A false result therefore does
  // not mean that nothing was written: the key exists with its name and the second block, as the
  // read below shows.
  EXPECT_FALSE(portcfg::WriteProgramKey(ifc, "QvxProg3", *big));
  std::free(big);
  ASSERT_TRUE(portcfg::ReadProgramKey(ifc, "QvxProg3", &r));
  EXPECT_STREQ(r->progName, "BIG.EXE");
  EXPECT_EQ(BlocksOf(*r), (std::vector<std::pair<uint32_t, std::string>>{{2, "ok"}}));
  std::free(r);
  std::free(w);
}

TEST_F(PortRegistry, ProgramKeyEdgeCases) {
  // ShareTask and SetParIfLoaded are left out: they are optional and read as 0. The cases below
  // take away or spoil some of the others, which makes the read fail.
  const std::string prog =
      "\"ProgName\"=\"SVCREQ.EXE\"\n\"ProgNr\"=dword:00000601\n\"TaskNr\"=dword:00000030\n"
      "\"DataSize\"=dword:00000000\n\"Flags\"=dword:00000900\n\"IntNr\"=dword:00000000\n";
  // Removes one value together with its line end. The quotes around the name keep it from matching
  // part of another name.
  auto without = [&](const std::string& name) {
    std::string v = prog;
    size_t at = v.find("\"" + name + "\"");
    v.erase(at, v.find('\n', at) + 1 - at);
    return v;
  };
  std::string longBlock = "00";
  // 257 bytes in all, that is a start of two bytes and 255 of data, one more than a block may
  // have.
  for (int i = 1; i < 257; ++i) longBlock += ",00";
  // The start is stored low byte first: hex:02,01,41,42 is "AB" at 0x0102. A value of one or two
  // bytes has no data behind the start and is skipped without an error. The prefix alone makes a
  // value a block, so "ParBlocky" counts and "Remark" does not.
  struct Case {
    const char* name;
    std::string values;
    bool ok;
    std::vector<std::pair<uint32_t, std::string>> blocks;
    uint32_t setPar = 0;
  } cases[] = {
      {"no blocks, defaults", prog, true, {}},
      {"blocks of 1 and 2 bytes are skipped",
       prog + "\"ParBlock0\"=hex:10\n\"ParBlock1\"=hex:10,00\n\"ParBlock2\"=hex:10,00,41\n", true, {{0x10, "A"}}},
      {"names in any case, other values ignored",
       prog + "\"parblock9\"=hex:02,01,41,42\n\"ParBlocky\"=hex:00,00,43\n\"Remark\"=hex:01,02,03\n"
              "\"SetParIfLoaded\"=dword:00000001\n",
       true, {{0x102, "AB"}, {0, "C"}}, 1},
      {"no program name", without("ProgName"), false, {}},
      {"flags as text", without("Flags") + "\"Flags\"=\"0x900\"\n", false, {}},
      {"no interrupt", without("IntNr"), false, {}},
      {"a block too long to read", prog + "\"ParBlock0\"=hex:" + longBlock + "\n", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    krt::testing::FreshHome();
    Hive(Device("Device0") + kServices + "\\Device0\\QvxProg4]\n" + c.values);
    // Resetting ifc would lose its handles, and TearDown sees only those of the last case, so they
    // are closed here.
    if (ifc.deviceKey) RegCloseKey(ifc.deviceKey);
    if (ifc.serviceKey) RegCloseKey(ifc.serviceKey);
    ifc = PortInterface{};
    ifc.board = 1;
    ifc.interfaceKey = 0x10000;
    ASSERT_TRUE(portcfg::ReadDeviceConfig(ifc));
    // Starts as a non-null value that is never followed, so the null expected after a failure must
    // have been stored by ReadProgramKey.
    ProgramRecord* r = reinterpret_cast<ProgramRecord*>(1);
    EXPECT_EQ(portcfg::ReadProgramKey(ifc, "QvxProg4", &r), c.ok);
    if (!c.ok) {
      EXPECT_EQ(r, nullptr);
      continue;
    }
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(BlocksOf(*r), c.blocks);
    EXPECT_EQ(r->setParIfLoaded, c.setPar);
    EXPECT_EQ(r->shareTask, 0u);
    std::free(r);
  }
  // Without a known device there is nothing to read.
  PortInterface none{};
  ProgramRecord* r = nullptr;
  EXPECT_FALSE(portcfg::ReadProgramKey(none, "QvxProg0", &r));
}

// A block that appears between the counting and the copying stays out of the record; what
// was counted is copied whole.
TEST_F(PortRegistry, BlockAddedBetweenThePasses) {
  // Device() has already written a QvxProg0 section, and this second one adds to it. The name,
  // number and task that the read needs come from the first.
  Hive(Device("Device0") + kServices +
       "\\Device0\\QvxProg0]\n\"DataSize\"=dword:00000000\n\"Flags\"=dword:00000908\n\"IntNr\"=dword:00000000\n"
       "\"ParBlock0\"=hex:02,00,41,42\n");
  ASSERT_TRUE(portcfg::ReadDeviceConfig(ifc));
  // ReadProgramKey calls the hook after it has counted the blocks and before it copies them. The
  // assertion inside leaves only the hook, not the test.
  portcfg::SetProgramKeyHookForTesting([](HKEY) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(portcfg::kServiceKey) + "\\Device0\\QvxProg0").c_str(),
                            0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    // Before the counted one in enumeration order and longer than all that was counted.
    RegDeleteValueA(key, "ParBlock0");
    const std::string bigger(200, 'Z');
    RegSetValueExA(key, "ParBlock1", 0, REG_BINARY, reinterpret_cast<const BYTE*>(bigger.data()), 200);
    // The literal is split because "\x00CD" would be read as one long hex escape. The block keeps
    // its name and its length of 4 but holds other bytes, so "CD" in the result shows that the
    // data come from the second pass.
    RegSetValueExA(key, "ParBlock0", 0, REG_BINARY, reinterpret_cast<const BYTE*>("\x02\x00" "CD"), 4);
    RegCloseKey(key);
  });
  ProgramRecord* r = nullptr;
  // The result is kept and asserted only after the hook is removed. An assertion placed here could
  // end the test with the hook still set for the tests that follow.
  const bool ok = portcfg::ReadProgramKey(ifc, "QvxProg0", &r);
  portcfg::SetProgramKeyHookForTesting(nullptr);
  ASSERT_TRUE(ok);
  // Room for one block of two bytes, as counted in the first pass: 56 + 16 + 2 = 74. The 200-byte
  // value did not enlarge the record.
  EXPECT_EQ(r->size, 56u + 16 + 2);
  EXPECT_EQ(BlocksOf(*r), (std::vector<std::pair<uint32_t, std::string>>{{2, "CD"}}));
  std::free(r);
}

TEST_F(PortRegistry, DeleteDeviceKeyKeepsTheName) {
  // The device has two program subkeys, so the deletion has to remove a whole tree and not just a
  // key without children.
  Hive(Device("Device4") + kServices + "\\Device4\\QvxProg1]\n\"ProgNr\"=dword:00000500\n");
  ASSERT_TRUE(portcfg::ReadDeviceConfig(ifc));
  ASSERT_TRUE(portcfg::DeleteDeviceKey(ifc));
  EXPECT_FALSE(ifc.state & portcfg::kDeviceKnown);
  EXPECT_EQ(ifc.deviceKey, nullptr);
  EXPECT_STREQ(ifc.deviceName, "Device4");
  HKEY key = nullptr;
  // Opened through serviceKey, which must outlast the deletion because the WriteDeviceKey below
  // uses it again.
  EXPECT_EQ(RegOpenKeyExA(ifc.serviceKey, "Device4", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(portcfg::DeleteDeviceKey(ifc));
  ASSERT_TRUE(portcfg::WriteDeviceKey(ifc));
  // The kept name is taken again. A search for the first free name would have given Device0.
  EXPECT_STREQ(ifc.deviceName, "Device4");
}

// Task numbers of the other interfaces of the same board block; the interface's own and
// other boards' do not.
TEST_F(PortRegistry, FindFreeTaskNumber) {
  // Writes one program key for each number, counted from QvxProg0. The device section itself comes
  // from the caller, so a case can leave out its card number or interface key.
  auto tasks = [](const std::string& device, std::vector<int> numbers) {
    std::string out;
    for (size_t i = 0; i < numbers.size(); ++i) {
      char line[128];
      std::snprintf(line, sizeof line, "%s\\%s\\QvxProg%d]\n\"TaskNr\"=dword:%08x\n", kServices.c_str(),
                    device.c_str(), static_cast<int>(i), numbers[i]);
      out += line;
    }
    return out;
  };
  std::vector<int> all;
  for (int t = 0x20; t <= 0x3F; ++t) all.push_back(t);
  // With 0x20, 0x21, 0x30 and 0x31 in use the lowest free number is 0x22. A range may span 32
  // numbers: 0x20 to 0x3F is accepted, while 0x20 to 0x40 has 33 and is refused even though
  // numbers are free.
  struct Case {
    const char* name;
    std::string hive;
    uint16_t low, high;
    bool ok;
    uint16_t task;
  } cases[] = {
      {"first interface of the board", Device("Device0"), 0x20, 0x3F, true, 0x20},
      {"another interface of the board",
       Device("Device0") + Device("Device1", "", 0x10001) + tasks("Device1", {0x20, 0x21, 0x30, 0x31}), 0x20, 0x3F,
       true, 0x22},
      {"another board", Device("Device1", "", 0x20000, 2) + tasks("Device1", {0x20, 0x21}), 0x20, 0x3F, true, 0x20},
      {"no card number counts as the board",
       kServices + "\\Device1]\n\"IfcKey\"=dword:00010001\n" + tasks("Device1", {0x20}), 0x20, 0x3F, true, 0x21},
      {"a device without interface key", kServices + "\\Device1]\n" + tasks("Device1", {0x20}), 0x20, 0x3F, true,
       0x20},
      {"every number used", Device("Device0") + Device("Device1", "", 0x10001) + tasks("Device1", all), 0x20, 0x3F,
       false, 0},
      {"a smaller range used up", Device("Device1", "", 0x10001) + tasks("Device1", {0x20, 0x21}), 0x20, 0x21, false,
       0},
      {"too wide a range", Device("Device0"), 0x20, 0x40, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    krt::testing::FreshHome();
    Hive(c.hive);
    if (ifc.deviceKey) RegCloseKey(ifc.deviceKey);
    if (ifc.serviceKey) RegCloseKey(ifc.serviceKey);
    ifc = PortInterface{};
    ifc.board = 1;
    ifc.interfaceKey = 0x10000;
    ASSERT_TRUE(portcfg::ReadDeviceConfig(ifc));
    uint16_t task = 0;
    EXPECT_EQ(portcfg::FindFreeTaskNumber(ifc, c.low, c.high, &task), c.ok);
    // The number is compared only on success; nothing is expected of it after a refusal.
    if (c.ok) {
      EXPECT_EQ(task, c.task);
    }
  }
  PortInterface readOnly{};
  uint16_t task = 0;
  EXPECT_FALSE(portcfg::FindFreeTaskNumber(readOnly, 0x20, 0x3F, &task));
}

TEST_F(PortRegistry, ScanSerialPorts) {
  // Not zero on entry, so the zeros expected in the middle words below must have been written by
  // the scan.
  uint32_t used[4] = {1, 1, 1, 1};
  Hive("");
  EXPECT_EQ(portcfg::ScanSerialPorts(used), 0u);
  Hive(
      "[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\n"
      "\"\\\\Device\\\\Serial0\"=\"COM1\"\n\"\\\\Device\\\\Serial1\"=\"com12\"\n\"A\"=\"COM3\"\n"
      "\"B\"=hex:43,4f,4d,35,00\n\"C\"=\"COM200\"\n\"D\"=\"LPT1\"\n\"E\"=\"COM127\"\n");
  // The result is the highest port number found, or 0 without any. The binary value, COM200 and
  // LPT1 are passed over, while the lower-case com12 counts.
  EXPECT_EQ(portcfg::ScanSerialPorts(used), 127u);
  // Port n is bit n % 32 of word n / 32. COM127 is thus bit 31 of word 3, the last bit of the map.
  EXPECT_EQ(used[0], (1u << 1) | (1u << 3) | (1u << 12));
  EXPECT_EQ(used[1], 0u);
  EXPECT_EQ(used[2], 0u);
  EXPECT_EQ(used[3], 1u << 31);
}

}  // namespace

namespace {

// A plain user reads the configuration but may change nothing of it.
TEST_F(PortRegistry, PlainUserReadsOnly) {
  Hive(Device("Device0"));
  // The hive is written before this, while the test still has full rights. The restriction then
  // holds until the end of the test.
  krt::testing::PlainUser plain;
  ASSERT_TRUE(portcfg::ReadDeviceConfig(ifc));
  EXPECT_EQ(boxes.Count(), 0u);
  // The missing bit tells callers that they may only read; the device itself is found as usual.
  EXPECT_FALSE(ifc.state & portcfg::kRegistryWritable);
  EXPECT_TRUE(ifc.state & portcfg::kDeviceKnown);
  EXPECT_STREQ(ifc.comName, "COM5");
  EXPECT_FALSE(portcfg::WriteDeviceKey(ifc));
  uint16_t task = 0;
  // Refused as well, although it only looks for a number: it depends on write access just as the
  // two changing calls do.
  EXPECT_FALSE(portcfg::FindFreeTaskNumber(ifc, 0x20, 0x3F, &task));
  EXPECT_FALSE(portcfg::DeleteDeviceKey(ifc));
  // Read into a new structure, since ifc could still describe a device that the refused deletion
  // had removed.
  PortInterface fresh{};
  fresh.board = 1;
  fresh.interfaceKey = 0x10000;
  ASSERT_TRUE(portcfg::ReadDeviceConfig(fresh));
  EXPECT_STREQ(fresh.deviceName, "Device0");  // still there
  RegCloseKey(fresh.deviceKey);
  RegCloseKey(fresh.serviceKey);
}

}  // namespace
