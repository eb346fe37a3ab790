// The system-driver INS file: the writer's text for every kind, and the table read back
// from the module's flash after the flash installer wrote the file, on a bench CPU module;
// installed texts that are not of the file's syntax.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_test.h"
#include "cpu_module.h"
#include "flash_installer.h"
#include "orb_calls.h"
#include "testing/home.h"
#include "win32/path.h"

namespace {

namespace fs = std::filesystem;

constexpr char kSeparator[] = "' #-#-#-#-#-#-#-#-#-#-#-#-#-#-#\n";
constexpr char kTrailer[] = "' #-#-#-#-#-#-#-#-#-#-#-#-#-#-#\n' QUORVA SYSTEM DRIVER INSTALLATION FILE END\n";

std::string Today() {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  char s[40];
  std::snprintf(s, sizeof s, "%.4d-%.2d-%.2d", int(now.wYear), int(now.wMonth), int(now.wDay));
  return s;
}

std::string Header(const std::string& description = "", const std::string& user = "") {
  return "' QUORVA SYSTEM DRIVER INSTALLATION FILE\n' DO NOT EDIT MANUALLY\n' VERSION:1\n' DATE:" + Today() +
         "\n' DESCRIPTION:" + description + "\n' USERNAME:" + user + "\n\n";
}

SystemDriverEntry Entry(int kind, const char* description, WORD type = 0, WORD slot = 0, WORD layer = 0, WORD task = 0,
                        WORD taskType = 3, const char* commands = "") {
  SystemDriverEntry e;
  e.kind = kind;
  e.used = 1;
  e.description = description;
  e.moduleType = type;
  e.slot = slot;
  e.layer = layer;
  e.task = task;
  e.taskType = taskType;
  e.userCommands = commands;
  return e;
}

class SysdrvInsTest : public bench::BenchTest {
 protected:
  void SetUp() override {
    BenchTest::SetUp();
    UseBench(R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
      {"slot": 3, "kind": "ORB-P11", "cpu": {"os": "rom", "romZox": true,
        "flash": {"manufacturer": 137, "size": 1048576, "sectorSize": 65536}}},
      {"slot": 2, "layer": 1, "kind": "T-N02"},
      {"slot": 4, "kind": "ORB-P11", "cpu": {"os": "rom", "romZox": true}}]}]})");
    StartOrbw32();
    // The programs the file names, beside it as in the installation's driver folder.
    folder_ = home() + "/driver";
    fs::create_directories(folder_);
    for (const char* name : {"tloader.bin", "P1ETH.EXE", "P1WLAN.EXE", "P1host.EXE", "INTDISP.EXE", "MT_MSG.EXE",
                             "MDD800C.EXE", "MDD8051.EXE"})
      fs::copy_file(krt::testing::BuildDir() + "/driver/" + name, folder_ + "/" + name);
    module_ = std::make_unique<CCpuModule>();
    module_->slot = 3;
    ASSERT_EQ(module_->Connect(), 0);
  }
  void TearDown() override {
    module_.reset();
    BenchTest::TearDown();
  }
  void Set(std::vector<SystemDriverEntry> entries) {
    for (int i = 0; i < CCpuModule::kSystemDriverCount; ++i)
      module_->systemDrivers[i] = i < int(entries.size()) ? entries[i] : SystemDriverEntry{};
  }
  std::string Written() {
    CString text;
    EXPECT_EQ(module_->WriteSystemDriverIns(text), 0);
    return LPCTSTR(text);
  }
  // Writes the table into the flash as the page does: the file in text mode, then the
  // flash installer.
  std::string WriteFile() {
    const std::string path = w32::HostToWindows(folder_ + "/CoreDrivers.ins");
    CStdioFile file;
    EXPECT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText));
    CString text;
    module_->WriteSystemDriverIns(text);
    file.WriteString(text);
    file.Close();
    return path;
  }
  WORD Install() { return a_instoflash(WriteFile().c_str(), module_->cpuHandle, 0, 3, 0, 3, 2, nullptr); }
  // The used entries in table order.
  std::vector<SystemDriverEntry> Used() const {
    std::vector<SystemDriverEntry> out;
    for (const SystemDriverEntry& e : module_->systemDrivers)
      if (e.used) out.push_back(e);
    return out;
  }
  std::string Inf() {
    std::vector<char> buffer(100000);
    DWORD length = DWORD(buffer.size());
    a_get_system_ins(module_->cpuHandle, 0, 3, 0, 3, &length, buffer.data());
    return std::string(buffer.data(), length);
  }
  int Parse(const std::string& text) { return module_->ParseSystemDriverIns(text.data(), text.size()); }

  std::string folder_;
  std::unique_ptr<CCpuModule> module_;
};

TEST_F(SysdrvInsTest, WriterGivesEachKindsBlock) {
  struct Case {
    SystemDriverEntry entry;
    std::string block;
  } cases[] = {
      {Entry(1, "ETH", 12, 3, 0, 256),
       "' TYPE:1\n' MODULETYPE:000c MODULESLOT:0003 MODULELAYER:0000\n'\n'\n'\n'\n' DESCRIPTION:ETH\n"
       "ORBINST file=\"P1ETH.EXE\" NO=A00B TASK=0100 TASKTYPE=ORB_TI_TASK DATASIZE=0 AUTOINIT\n"
       "ORBPAR TASK=0100 START=4 PARA=3 0 0 0\nORBPROC TASK=0100 PROC=2\n\n"},
      {Entry(1, "ETH NI", 81, 0x10A, 15, 0x1AB, 0),
       "' TYPE:1\n' MODULETYPE:0051 MODULESLOT:010a MODULELAYER:000f\n'\n'\n'\n'\n' DESCRIPTION:ETH NI\n"
       "ORBINST file=\"P1ETH.EXE\" NO=A00B TASK=01AB TASKTYPE=ORB_NI_TASK DATASIZE=0 AUTOINIT\n"
       "ORBPAR TASK=01AB START=4 PARA=a 1 f 0\nORBPROC TASK=01AB PROC=2\n\n"},
      {Entry(6, "WLAN", 12, 11, 1, 258, 0),
       "' TYPE:1\n' MODULETYPE:000c MODULESLOT:000b MODULELAYER:0001\n'\n'\n'\n'\n' DESCRIPTION:WLAN\n"
       "ORBINST file=\"P1WLAN.EXE\" NO=A011 TASK=0102 TASKTYPE=ORB_NI_TASK DATASIZE=0 AUTOINIT\n"
       "ORBPAR TASK=0102 START=4 PARA=b 0 1 0\nORBPROC TASK=0102 PROC=2\n\n"},
      {Entry(5, "MDD", 81, 12, 1, 256),
       "' TYPE:5\n' MODULETYPE:0051 MODULESLOT:000c MODULELAYER:0001\n'\n'\n'\n'\n' DESCRIPTION:MDD\n"
       "ORBLOADMDD\t\tslot=C layer=1 progno=8051\n"
       "ORBINST file=\"P1host.EXE\" NO=A013 TASK=0100 TASKTYPE=ORB_NI_TASK AUTOINIT\n"
       "ORBFUNC TASK=0100 FUNC=2 PARA=04 00 0c 01\n\n"},
      {Entry(2, "INTERRUPT MANAGER", 0, 0, 0, 257),
       "' TYPE:2\n'\n'\n'\n'\n'\n' DESCRIPTION:INTERRUPT MANAGER\n"
       "ORBINST file=\"INTDISP.EXE\" NO=A00F TASK=0101 TASKTYPE=ORB_NI_TASK AUTOINIT\n\n"},
      {Entry(3, "MESSAGE MODULE-DEVICE-DRIVER"),
       "' TYPE:3\n'\n'\n'\n'\n'\n' DESCRIPTION:MESSAGE MODULE-DEVICE-DRIVER\nORBLOADMDD SLOT=0 LAYER=0 PROGNO=8FFF\n\n"},
      {Entry(4, "MINE", 0, 0, 0, 0, 3, "ORBPROC TASK=1 PROC=2\r\nORBPROC TASK=2 PROC=2"),
       "' TYPE:4\n'\n'\n'\n'\n'\n' DESCRIPTION:MINE\nORBPROC TASK=1 PROC=2\r\nORBPROC TASK=2 PROC=2\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(LPCTSTR(c.entry.description));
    Set({SystemDriverEntry{}, c.entry});  // a free entry before it is skipped
    EXPECT_EQ(Written(), Header() + kSeparator + c.block + kTrailer);
  }
  SystemDriverEntry odd = Entry(7, "SEVEN");
  Set({odd});
  module_->insDescription = "BENCH";
  module_->insUserName = "ME";
  EXPECT_EQ(Written(), Header("BENCH", "ME") + kTrailer);  // an empty table; kind 7 is skipped
  EXPECT_EQ(module_->insVersion, "VERSION:1");
  EXPECT_EQ(module_->insDate, Today().c_str());
}

TEST_F(SysdrvInsTest, TextModeFileEndsLinesWithCrLf) {
  Set({Entry(4, "MINE", 0, 0, 0, 0, 3, "ORBPROC TASK=1 PROC=2\r\nORBPROC TASK=2 PROC=2")});
  WriteFile();
  const std::string disk = krt::testing::ReadHostFile(folder_ + "/CoreDrivers.ins");
  EXPECT_NE(disk.find("' DESCRIPTION:MINE\r\nORBPROC TASK=1 PROC=2\r\r\nORBPROC TASK=2 PROC=2\r\n\r\n"), std::string::npos) << disk;
  EXPECT_EQ(disk.rfind("' QUORVA SYSTEM DRIVER INSTALLATION FILE\r\n' DO NOT EDIT MANUALLY\r\n", 0), 0u);
}

TEST_F(SysdrvInsTest, EveryKindReadsBackFromTheFlash) {
  const std::vector<SystemDriverEntry> entries = {
      Entry(1, "ETH TI", 12, 3, 0, 256, 3),
      Entry(1, "ETH NI", 81, 10, 15, 0x1AB, 0),
      Entry(6, "WLAN NI", 12, 11, 1, 258, 0),
      Entry(6, "WLAN TI", 81, 2, 1, 259, 3),
      Entry(5, "MDD HOST", 81, 2, 1, 0x0120),
      Entry(2, "INTERRUPT MANAGER", 0, 0, 0, 257),
      Entry(3, "MESSAGE MODULE-DEVICE-DRIVER"),
      Entry(4, "mine", 0, 0, 0, 0, 3, "orbproc task=1 proc=2"),
  };
  Set(entries);
  module_->insDescription = "Bench drivers";
  module_->insUserName = "tester";
  ASSERT_EQ(Install(), 0);
  for (SystemDriverEntry& e : module_->systemDrivers) e.taskType = 77;  // no value survives from memory
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(module_->ReadSystemDriverIns(), 0) << Inf();
    EXPECT_EQ(module_->insDescription, "BENCH DRIVERS");
    EXPECT_EQ(module_->insUserName, "TESTER");
    EXPECT_EQ(module_->insVersion, "VERSION:1");
    EXPECT_EQ(module_->insDate, Today().c_str());
    const std::vector<SystemDriverEntry> read = Used();
    ASSERT_EQ(read.size(), entries.size());
    for (size_t i = 0; i < read.size(); ++i) {
      const SystemDriverEntry& want = entries[i];
      const SystemDriverEntry& got = read[i];
      SCOPED_TRACE(LPCTSTR(want.description));
      EXPECT_EQ(got.kind, want.kind);
      CString upper = want.description;
      upper.MakeUpper();
      EXPECT_EQ(got.description, upper);
      EXPECT_EQ(got.moduleType, want.moduleType);
      EXPECT_EQ(got.slot, want.slot);
      EXPECT_EQ(got.layer, want.layer);
      EXPECT_EQ(got.task, want.task);
      if (want.kind == 1 || want.kind == 6) {
        EXPECT_EQ(got.taskType == 3, want.taskType == 3);
      }
    }
    EXPECT_EQ(read.back().userCommands, "ORBPROC TASK=1 PROC=2\n");  // one line in capitals with its line end
  }
  // What was read writes the same installation again.
  const std::string first = Written();
  ASSERT_EQ(Install(), 0);
  ASSERT_EQ(module_->ReadSystemDriverIns(), 0);
  EXPECT_EQ(Used().size(), entries.size());
  EXPECT_EQ(Written(), first);
}

TEST_F(SysdrvInsTest, NoInstallationReadsAsAnEmptyTable) {
  Set({Entry(2, "INTERRUPT MANAGER", 0, 0, 0, 257)});
  module_->insDescription = "OLD";
  EXPECT_EQ(module_->ReadSystemDriverIns(), 0);
  EXPECT_TRUE(Used().empty());
  EXPECT_EQ(module_->insDescription, "");
  // An empty table installs and reads back empty too.
  Set({});
  ASSERT_EQ(Install(), 0);
  EXPECT_EQ(module_->ReadSystemDriverIns(), 0);
  EXPECT_TRUE(Used().empty());
  EXPECT_EQ(module_->insVersion, "VERSION:1");
  // A module without a flash answers no installation either.
  CCpuModule noFlash;
  noFlash.slot = 4;
  ASSERT_EQ(noFlash.Connect(), 0);
  EXPECT_EQ(noFlash.ReadSystemDriverIns(), 0);
}

TEST_F(SysdrvInsTest, TextOverTheFirstBufferReads) {
  std::string commands;
  for (int i = 0; commands.size() < 20000; ++i) commands += "ORBPROC TASK=" + std::to_string(i % 1000 + 1) + " PROC=2\n";
  commands.resize(commands.size() - 1);  // line feeds, as a table read back holds them
  Set({Entry(4, "LONG", 0, 0, 0, 0, 3, commands.c_str()), Entry(2, "INTERRUPT MANAGER", 0, 0, 0, 257)});
  ASSERT_EQ(Install(), 0);
  ASSERT_EQ(module_->ReadSystemDriverIns(), 0);
  const std::vector<SystemDriverEntry> read = Used();
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(std::string(LPCTSTR(read[0].userCommands)), commands + "\n");
  EXPECT_EQ(read[1].task, 257);
}

TEST_F(SysdrvInsTest, ForeignInstallationIsUnknownSyntax) {
  krt::testing::WriteHostFile(folder_ + "/other.ins", "ORBPROC TASK=1 PROC=2\r\n");
  ASSERT_EQ(a_instoflash(w32::HostToWindows(folder_ + "/other.ins").c_str(), module_->cpuHandle, 0, 3, 0, 3, 2, nullptr),
            0);
  Set({Entry(2, "INTERRUPT MANAGER", 0, 0, 0, 257)});
  EXPECT_EQ(module_->ReadSystemDriverIns(), 1);
}

// Installed texts as the reader gets them, upper case with line feeds.
std::string Installed(const std::string& entries) {
  return "' QUORVA SYSTEM DRIVER INSTALLATION FILE\n' DO NOT EDIT MANUALLY\n' VERSION:1\n' DATE:2026-01-02\n"
         "' DESCRIPTION:D\n' USERNAME:U\n" +
         entries + "' #-#-#-#-#-#-#-#-#-#-#-#-#-#-#\n' QUORVA SYSTEM DRIVER INSTALLATION FILE END\n";
}
std::string HostBlock(const std::string& module, const std::string& task = "TASK=0100") {
  return std::string(kSeparator) + "' TYPE:1\n" + module + "\n'\n'\n'\n'\n' DESCRIPTION:H\nORBINST FILE=\"P1ETH.EXE\" NO=A00B " +
         task + " TASKTYPE=ORB_TI_TASK DATASIZE=0 AUTOINIT\n'FLASH 00000100 00000020\n";
}
constexpr char kModule[] = "' MODULETYPE:000C MODULESLOT:000A MODULELAYER:000F";

TEST_F(SysdrvInsTest, MalformedInstalledTextsAreUnknownSyntax) {
  ASSERT_EQ(Parse(Installed(HostBlock(kModule))), 0);
  ASSERT_EQ(Used().size(), 1u);
  EXPECT_EQ(Used()[0].slot, 10);
  EXPECT_EQ(Used()[0].layer, 15);
  EXPECT_EQ(module_->insDate, "2026-01-02");

  std::string hundred, hundredOne;
  for (int i = 0; i < 100; ++i) hundred += HostBlock(kModule);
  hundredOne = hundred + HostBlock(kModule);
  const std::string good = Installed(HostBlock(kModule));
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"five lines", "' QUORVA SYSTEM DRIVER INSTALLATION FILE\n' DO NOT EDIT MANUALLY\n' VERSION:1\n' DATE:\n"
                     "' DESCRIPTION:\n"},
      {"no title", good.substr(good.find('\n') + 1)},
      {"version 2", Installed("").replace(Installed("").find("VERSION:1"), 9, "VERSION:2")},
      {"no user name", Installed("").replace(Installed("").find("USERNAME"), 8, "USER")},
      {"no module type", Installed(HostBlock("' MODULESLOT:000A MODULELAYER:000F"))},
      {"slot not hexadecimal", Installed(HostBlock("' MODULETYPE:000C MODULESLOT:00G1 MODULELAYER:000F"))},
      {"layer short", Installed(HostBlock("' MODULETYPE:000C MODULESLOT:000A MODULELAYER:0F"))},
      {"no task", Installed(HostBlock(kModule, "T=0100"))},
      {"task not hexadecimal", Installed(HostBlock(kModule, "TASK=01 0"))},
      {"entry cut short", Installed("").substr(0, Installed("").rfind(kSeparator)) + kSeparator + "' TYPE:2\n'\n'\n"},
      {"101 entries", Installed(hundredOne)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Parse(c.text), 1);
  }
  EXPECT_EQ(Parse(Installed(hundred)), 0);
  EXPECT_EQ(Used().size(), 100u);
  // A separator before an unknown line is passed over; nothing beyond the length is read.
  EXPECT_EQ(Parse(Installed(std::string(kSeparator) + "' TYPE:9\n")), 0);
  EXPECT_TRUE(Used().empty());
  const std::string cut = Installed(HostBlock(kModule));
  EXPECT_EQ(module_->ParseSystemDriverIns(cut.data(), cut.find("ORBINST")), 1);
}

}  // namespace
