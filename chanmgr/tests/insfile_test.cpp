// The INS file writer: whole texts for a table of configurations, the written file and its
// failures, the default file name, and a file run by A_QVX's interpreter on a bench QVX-8.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "chm_insfile.h"
#include "chm_test_util.h"
#include "qvxw32.h"
#include "testing/boxes.h"
#include "testing/clock.h"
#include "testing/home.h"
#include "win32/module.h"
#include "win32/path.h"

using namespace chmtest;

namespace {

// Checks the text generated from a configuration, the file written from it, and what an
// interpreter then installs on a simulated board. The expected texts are put together from the
// constants here, so a change to one of them affects many cases at once. Formatting is tested in
// memory with a fixed identifier function and needs no board. The last tests start a bench, write
// a file, run it and compare the resulting tasks and data bytes with the same model.
const std::string kStars = "' " + std::string(64, '*') + "\r\n";
const std::string kTitle = "' *                    Quorva Channel Manager                     \r\n";
const std::string kHeader = kStars + kTitle + "' *\r\n" +
                            "' * This file was created from Quorva-Channel-Manager (CHM).\r\n"
                            "' * Use this file to install the Channel-Manager task and to\r\n"
                            "' * transfer your channel configuration.\r\n"
                            "' *\r\n" +
                            kStars + "\r\n\r\n";

// Opens a board's block. In the expected texts it is followed either directly by the closing line
// or by the commands for that board's channels.
std::string Title(int card) {
  return kStars + kTitle + "' *                    Board number: " + std::to_string(card) + "\r\n" + kStars;
}
// Ends a board's block. A board without channels consists of its title and this line, with no
// DEVICE or INST lines between.
const std::string kClose = kStars + "\r\n";

// "channelname:" as the record writes it.
const std::string kWord = "63 68 61 6e 6e 65 6c 6e 61 6d 65 3a ";

// The identifier the bench gives card n.
DWORD Identifier(DWORD card) { return 0x300 + 0x10 * card; }

// Sets the fields that appear in a driver line. Task 11 with program 0x4FF, interrupt 0x90 and
// flags 0x802 comes out as 04ff 000b 90 000000 00000802.
CHM_BOARD_INFO MakeBoard(DWORD id, DWORD type, DWORD card, const char* mdd, DWORD program, DWORD task, DWORD irq,
                         DWORD flags) {
  CHM_BOARD_INFO b = Board(id, card);
  b.type = type;
  ChmCopyText(b.mddName, mdd);
  b.mddProgNumber = program;
  b.mddTaskNumber = task;
  b.mddIrqNumber = irq;
  b.mddFlags = flags;
  return b;
}

// Program and flags are the same for all modules made here, and the interrupt is left as the
// helper gives it, which prints as 00. A test that needs other values overwrites them afterwards.
CHM_MODULE_INFO MakeModule(DWORD id, DWORD boardId, DWORD slot, const char* mdd, DWORD task) {
  CHM_MODULE_INFO m = Module(id, boardId, slot);
  ChmCopyText(m.mddName, mdd);
  m.mddProgNumber = 0x42C;
  m.mddTaskNumber = task;
  m.mddFlags = 0x800;
  return m;
}

// The size is passed to the model's AddChannel first and the bytes are copied into the stored
// channel afterwards, so the caller's vector need not outlive the call.
void AddChannel(CChmModel& m, DWORD id, DWORD parent, const char* name, const std::vector<BYTE>& cps) {
  CHM_CHANNEL_INFO c = Channel(id, parent, name);
  const INT_PTR at = m.AddChannel(c, static_cast<DWORD>(cps.size()));
  CHM_CHANNEL_INFO& added = m.m_channels.ElementAt(at);
  added.cpsSize = static_cast<DWORD>(cps.size());
  // An empty vector may have a null data pointer, so the copy is skipped and the channel keeps a
  // size of 0.
  if (!cps.empty()) std::memcpy(added.cps, cps.data(), cps.size());
}

struct Case {
  const char* what;
  std::function<void(CChmModel&)> fill;
  int result;
  std::string text;
};

class InsFile : public krt::testing::HomeTest {
 protected:
  // The environment belongs to the process, so the variable is removed to keep it from affecting
  // later tests.
  void TearDown() override { unsetenv("KRT32_LIBRARY_PATH"); }
};

TEST_F(InsFile, TextsOfConfigurations) {
  const Case cases[] = {
      {"no boards", [](CChmModel&) {}, 0, kHeader},
      {"a board without channels",
       [](CChmModel& m) {
         // The driver is fully described and still does not appear in the text, because no channel
         // uses the board.
         m.m_boards.Add(MakeBoard(0x10000001, kChmBoardType8, 3, "qv8d0000.lib", 0x4FF, 11, 0x90, 0x802));
       },
       0, kHeader + Title(3) + kClose},
      {"a QVX-8 with a module in slot 1 and two channels on it",
       [](CChmModel& m) {
         m.m_configName = "C:\\cfg.d\\plant.chf";
         m.m_boards.Add(MakeBoard(0x10000001, kChmBoardType8, 1, "qv8d0000.lib", 0x4FF, 11, 0x90, 0x802));
         // This module carries two channels, and the expected text contains its driver line twice.
         m.m_modules.Add(MakeModule(0x20000001, 0x10000001, 1, "qv8d2700.lib", 1));
         // The record takes 2 + 12 + 17 = 31 bytes. Its command counts the leading task word too,
         // which gives 33, written as 21 00. The two records together need 62 bytes, the 00003e in
         // the INST line.
         AddChannel(m, 0x30000001, 0x20000001, "AB", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
         // The hex escape ends at the x, which is not a hex digit, so the name has two characters.
         // Together with 0x80 and 0xFF it checks that bytes above 0x7F print as two digits and are
         // not sign-extended.
         AddChannel(m, 0x30000002, 0x20000001, "\xe4x", {0x80, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7F});
       },
       0,
       kHeader + Title(1) +
           "' select board\r\n"
           "M8DEVICE 310 TIMEOUT=30\r\n"
           "' install mdd\r\n"
           "M8INST qv8d0000.lib 04ff 000b 90 000000 00000802\r\n"
           "M8INST qv8d2700.lib 042c 0001 00 000000 00000800\r\n"
           "M8INST qv8d2700.lib 042c 0001 00 000000 00000800\r\n"
           "' install chm task\r\n"
           "M8INST CHMRTQV8.LIB 0590 000c 00 00003e 00000000\r\n"  // 2 x (2 + 12 + 17)
           "' reset data write pointer\r\n"
           "M8CMD 48 02 0c 00 \r\n"
           "' write channel data into data area of chm task ...\r\n"
           "' channel: AB\r\n"
           "M8CMD 4b 0f 21 00 0c 00 " + kWord + "41 42 00 01 00 0c 00 01 02 03 04 05 06 07 08 09 0a 0b 0c \r\n"
           "' channel: \xe4x\r\n"
           "M8CMD 4b 0f 21 00 0c 00 " + kWord + "e4 78 00 01 00 0c 00 80 ff 00 00 00 00 00 00 00 00 00 7f \r\n"
           "' set name of configuration\r\n"
           "M8PAR 000c 00 70 6c 61 6e 74 2e 63 68 66 00\r\n" + kClose},
      {"a QVX-2: its own prefix and task program, M8 for the driver line",
       [](CChmModel& m) {
         m.m_configName = "lab";
         // Card 0 is a valid card and gives identifier 300.
         m.m_boards.Add(MakeBoard(0x10000001, kChmBoardType2, 0, "qv2d0000.lib", 0x4FF, 11, 0, 0x800));
         // The channel sits on the board itself, so its record names the board driver's task, 0b
         // 00. The size is 1 + 2 + 17 = 20, hex 14, and the command counts 22, hex 16.
         AddChannel(m, 0x30000001, 0x10000001, "T", {0x05, 0x00});
       },
       0,
       kHeader + Title(0) +
           "' select board\r\n"
           "M2DEVICE 300 TIMEOUT=30\r\n"
           "' install mdd\r\n"
           "M8INST qv2d0000.lib 04ff 000b 00 000000 00000800\r\n"
           "' install chm task\r\n"
           "M2INST CHMRTQV2.LIB 0590 000c 00 000014 00000000\r\n"
           "' reset data write pointer\r\n"
           "M2CMD 48 02 0c 00 \r\n"
           "' write channel data into data area of chm task ...\r\n"
           "' channel: T\r\n"
           "M2CMD 4b 0f 16 00 0c 00 " + kWord + "54 00 0b 00 02 00 05 00 \r\n"
           "' set name of configuration\r\n"
           "M2PAR 000c 00 6c 61 62 00\r\n" + kClose},
      {"a QVX-7 without a driver of its own: no empty driver line",
       [](CChmModel& m) {
         // The empty driver name must suppress the board's INST line altogether, while the
         // module's line is still written. No configuration name is set, so the PAR line ends in a
         // single zero byte.
         m.m_boards.Add(MakeBoard(0x10000001, kChmBoardType7, 2, "", 0, 0, 0, 0));
         m.m_modules.Add(MakeModule(0x20000001, 0x10000001, 2, "qv8d2700.lib", 2));
         AddChannel(m, 0x30000001, 0x20000001, "c", {0x05, 0x06});
       },
       0,
       kHeader + Title(2) +
           "' select board\r\n"
           "M7DEVICE 320 TIMEOUT=30\r\n"
           "' install mdd\r\n"
           "M8INST qv8d2700.lib 042c 0002 00 000000 00000800\r\n"
           "' install chm task\r\n"
           "M7INST CHMRTQV8.LIB 0590 000c 00 000014 00000000\r\n"
           "' reset data write pointer\r\n"
           "M7CMD 48 02 0c 00 \r\n"
           "' write channel data into data area of chm task ...\r\n"
           "' channel: c\r\n"
           "M7CMD 4b 0f 16 00 0c 00 " + kWord + "63 00 02 00 02 00 05 06 \r\n"
           "' set name of configuration\r\n"
           "M7PAR 000c 00 00\r\n" + kClose},
      {"a name with a line break and Ctrl-Z stays in its comment line",
       [](CChmModel& m) {
         m.m_boards.Add(MakeBoard(0x10000001, kChmBoardType8, 1, "", 0, 0, 0, 0));
         // In the comment line the line break and Ctrl-Z become question marks; a raw break would
         // start a new line that reads as a command. The record keeps the original bytes, 0d 0a
         // and 1a. With 14 name characters and no parameters it is 31 bytes, hex 1f.
         AddChannel(m, 0x30000001, 0x10000001, "a\r\nM8PROC 1 2\x1a", {});
       },
       0,
       kHeader + Title(1) +
           "' select board\r\n"
           "M8DEVICE 310 TIMEOUT=30\r\n"
           "' install mdd\r\n"
           "' install chm task\r\n"
           "M8INST CHMRTQV8.LIB 0590 000c 00 00001f 00000000\r\n"
           "' reset data write pointer\r\n"
           "M8CMD 48 02 0c 00 \r\n"
           "' write channel data into data area of chm task ...\r\n"
           "' channel: a??M8PROC 1 2?\r\n"
           "M8CMD 4b 0f 21 00 0c 00 " + kWord + "61 0d 0a 4d 38 50 52 4f 43 20 31 20 32 1a 00 00 00 00 00 \r\n"
           "' set name of configuration\r\n"
           "M8PAR 000c 00 00\r\n" + kClose},
      {"a board of unknown type ends the file after the blocks before it",
       [](CChmModel& m) {
         m.m_boards.Add(MakeBoard(0x10000001, kChmBoardType8, 3, "qv8d0000.lib", 0x4FF, 11, 0x90, 0x802));
         // Formatting stops at this board with -1. The board after it is valid, and its absence
         // from the expected text shows that the rest is not written.
         m.m_boards.Add(MakeBoard(0x10000002, 0xF0000005, 4, "x.lib", 1, 1, 0, 0));
         m.m_boards.Add(MakeBoard(0x10000003, kChmBoardType8, 5, "qv8d0000.lib", 0x4FF, 11, 0x90, 0x802));
       },
       -1, kHeader + Title(3) + kClose},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CChmModel m;
    c.fill(m);
    std::string text;
    // Passing the identifier function in keeps this independent of a board library. Task 12 is the
    // 000c in the expected lines.
    EXPECT_EQ(ChmFormatInsFile(m, 12, &Identifier, text), c.result);
    EXPECT_EQ(text, c.text);
  }
}

// The configuration's name on the board is its file-name part, whichever separator its
// path uses, cut to 99 characters.
TEST_F(InsFile, TheShortNameIsTheFileNameCutTo99Characters) {
  // The letter n is byte 6e, so this is the hex form of 99 of them; the configuration below has
  // 120.
  std::string long99;
  for (int i = 0; i < 99; ++i) long99 += "6e ";
  const struct {
    std::string configName, bytes;
  } cases[] = {
      {"C:\\x\\" + std::string(120, 'n'), long99},
      {"/home/user/plant.chf", "70 6c 61 6e 74 2e 63 68 66 "},
      {"Z:\\home/user\\plants/ab", "61 62 "},
      {"ab", "61 62 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.configName);
    CChmModel m;
    m.m_configName = c.configName.c_str();
    m.m_boards.Add(MakeBoard(0x10000001, kChmBoardType8, 1, "", 0, 0, 0, 0));
    // Needed even though it is not checked: a board without channels gets no PAR line, and the
    // search below would find nothing.
    AddChannel(m, 0x30000001, 0x10000001, "a", {});
    std::string text;
    ASSERT_EQ(ChmFormatInsFile(m, 12, &Identifier, text), 0);
    // The line's start and its closing zero are both part of the search, so a leftover folder or a
    // hundredth character would make it fail.
    EXPECT_NE(text.find("M8PAR 000c 00 " + c.bytes + "00\r\n"), std::string::npos) << text;
  }
}

TEST_F(InsFile, TheFileAndItsFailures) {
  const std::string host = home() + "/plant.ins";
  const std::string path = w32::HostToWindows(host);
  CChmModel m;
  m.m_boards.Add(MakeBoard(0x10000001, kChmBoardType8, 3, "qv8d0000.lib", 0x4FF, 11, 0x90, 0x802));
  {
    krt::testing::BoxResponder boxes;
    // The old content is longer than the new text, so a file that was overwritten without being
    // cut would still show the dots at its end.
    krt::testing::WriteHostFile(host, "old and longer than the new file will be" + std::string(5000, '.'));
    EXPECT_EQ(ChmCreateInsFile(m, path.c_str(), 12), 0);
    EXPECT_EQ(krt::testing::ReadHostFile(host), kHeader + Title(3) + kClose);
    EXPECT_EQ(boxes.Count(), 0u);
  }
  {
    krt::testing::BoxResponder boxes;
    // The model keeps this unknown board for the rest of the test.
    m.m_boards.Add(MakeBoard(0x10000002, 0xF0000005, 4, "x.lib", 1, 1, 0, 0));
    EXPECT_EQ(ChmCreateInsFile(m, path.c_str(), 12), -1);
    // The error does not leave the file empty: the blocks before the unknown board are in it.
    EXPECT_EQ(krt::testing::ReadHostFile(host), kHeader + Title(3) + kClose);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Configuration Error");
    EXPECT_EQ(boxes.Boxes()[0].type, static_cast<UINT>(MB_ICONSTOP));
  }
  {
    // A task number beyond 16 bits is refused before anything is written.
    krt::testing::BoxResponder boxes;
    krt::testing::WriteHostFile(host, "kept");
    // 0x1000C has 12 in its low 16 bits and would look valid if it were cut to a WORD before the
    // check.
    for (DWORD task : {DWORD(0x10000), DWORD(0x1000C), DWORD(0xFFFFFFFF)}) {
      SCOPED_TRACE(task);
      EXPECT_EQ(ChmCreateInsFile(m, path.c_str(), task), -1);
      // This is the check that proves the early refusal. The unknown board in the model would also
      // give -1 and the same box, but only after the file had been replaced.
      EXPECT_EQ(krt::testing::ReadHostFile(host), "kept");
      EXPECT_EQ(boxes.Boxes().back().text, "Configuration Error");
    }
    EXPECT_EQ(boxes.Count(), 3u);
  }
  {
    krt::testing::BoxResponder boxes;
    const std::string noFolder = w32::HostToWindows(home() + "/no/such/plant.ins");
    // The folder does not exist. Although the model also holds the unknown board, the result is 7
    // and not -1, so failing to create the file is what gets reported.
    EXPECT_EQ(ChmCreateInsFile(m, noFolder.c_str(), 12), 7);
    ASSERT_EQ(boxes.Count(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix;
    // the next line requires some further text after it.
    EXPECT_EQ(boxes.Boxes()[0].text.rfind("Couldn't create file: ", 0), 0u);
    EXPECT_GT(boxes.Boxes()[0].text.size(), std::strlen("Couldn't create file: "));
    EXPECT_EQ(boxes.Boxes()[0].type, static_cast<UINT>(MB_OK));
  }
}

TEST_F(InsFile, DefaultName) {
  // The last extension is replaced, so plant.old.chf keeps its .old. A name without an extension
  // gives an empty result.
  const struct {
    const char* config;
    const char* ins;
  } cases[] = {
      {"C:\\cfg\\plant.chf", "C:\\cfg\\plant.ins"},
      {"C:\\cfg\\plant.old.chf", "C:\\cfg\\plant.old.ins"},
      {"C:\\cfg.d\\plant", ""},  // a dotted folder keeps its dot
      {"plant.chf", "plant.ins"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ChmDefaultInsName(c.config), CString(c.ins)) << c.config;
}

// The file of a QVX-8 with V-39 and V-49 channels, written where the program files it
// names lie, run by A_QVX on the bench: the drivers at their tasks, the channel manager's
// task with its data area and the configuration's name.
class InsFileRun : public krt::testing::VirtualClockTest {
 protected:
  // The library is shut down before the bench it works on is removed.
  void TearDown() override {
    qv8_exit();
    qv8_set_error_handling(nullptr);
    bench::Bench::Install(nullptr);
  }
};

// The DEVICE line names a board by the identifier the board library keeps, or by its card
// number when the library knows no such board.
TEST_F(InsFileRun, BoardIdentifiers) {
  bench::UseBenchJson(R"({"boards": [{"board": 1, "kind": "QVX-8"}, {"board": 3, "kind": "QVX-8"}]})");
  // Cards 1 and 3 exist on the bench and give 0x310 and 0x330, the same rule the fixed function
  // above uses. Card 7 does not exist, so its own number comes back.
  EXPECT_EQ(ChmBoardIdentifier(1), 0x310u);
  EXPECT_EQ(ChmBoardIdentifier(3), 0x330u);
  EXPECT_EQ(ChmBoardIdentifier(7), 7u);
}

TEST_F(InsFileRun, TheInterpreterInstallsWhatTheFileSays) {
  namespace fs = std::filesystem;
  const std::string folder = home() + "/drivers";
  fs::create_directories(folder);
  // The copies have upper-case names while the model names two of them in lower case, so the run
  // also depends on file names being matched without regard to case.
  for (const char* file : {"QV8D0000.LIB", "QV8D2700.LIB", "CHMRTQV8.LIB"})
    fs::copy_file(krt::testing::BuildDir() + "/driver/" + file, folder + "/" + file);
  // This driver may be missing from the build. A small text file then takes its place, enough for
  // the interpreter to find a file under that name.
  if (!fs::exists(krt::testing::BuildDir() + "/driver/QV8D3100.EXE"))
    krt::testing::WriteHostFile(folder + "/qv8d3100.exe", "The V-49 module driver of the bench.\r\n");
  else
    fs::copy_file(krt::testing::BuildDir() + "/driver/QV8D3100.EXE", folder + "/QV8D3100.EXE");

  CChmModel m;
  m.m_configName = "C:\\plants\\north.chf";
  CHM_BOARD_INFO board = MakeBoard(0x10000001, kChmBoardType8, 1, "qv8d0000.lib", 0x4FF, 11, 0x90, 0x802);
  m.m_boards.Add(board);
  m.m_modules.Add(MakeModule(0x20000001, 0x10000001, 1, "qv8d2700.lib", 1));
  // Replaces the helper's usual values, so that the task found at number 2 can be told from the
  // V-39's by its program and interrupt.
  CHM_MODULE_INFO can = MakeModule(0x20000002, 0x10000001, 2, "qv8d3100.exe", 2);
  can.type = 49;
  can.mddProgNumber = 0x439;
  can.mddIrqNumber = 0x79;
  can.mddFlags = 0x989;
  m.m_modules.Add(can);
  const std::vector<BYTE> in0 = {0x01, 0x02, 0, 0, 0, 0, 0, 0, 4, 0, 1, 0, 0x41, 0};
  const std::vector<BYTE> bus = {0x01, 0x0D, 0, 0, 0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 0, 0};
  AddChannel(m, 0x30000001, 0x20000001, "in0", in0);
  AddChannel(m, 0x30000002, 0x20000002, "can out", bus);
  // Attached to the board and not to a module, so its record must carry the board driver's task
  // 11.
  AddChannel(m, 0x30000003, 0x10000001, "led", {0x02, 0x04, 0, 0});

  const std::string insPath = w32::HostToWindows(folder + "/north.ins");
  // Differs from the driver tasks 11, 1 and 2, and from the 12 used in the other tests, so a fixed
  // number in the writer would show up.
  const WORD task = 0x30;
  for (bool ram : {true, false}) {
    SCOPED_TRACE(ram ? "RAM Zox" : "ROM Zox");
    // Without the qvx entry the bench board comes up with ROM Zox. The bench is rebuilt in each
    // pass, so no task from the first pass is left for the second.
    bench::UseBenchJson(std::string(R"({"boards": [{"board": 1, "kind": "QVX-8", )") +
                        (ram ? R"("qvx": {"os": "ram"}, )" : "") +
                        R"("modules": [{"slot": 1, "kind": "V-39"}, {"slot": 2, "kind": "V-49"}]}]})");
    krt::testing::BoxResponder boxes;
    ASSERT_EQ(ChmCreateInsFile(m, insPath.c_str(), task), 0);
    HMODULE qvx = LoadLibraryA(w32::HostToWindows(krt::testing::BuildDir() + "/bin/A_QVX.so").c_str());
    ASSERT_NE(qvx, nullptr) << w32::LastLoadErrorText();
    auto install = reinterpret_cast<DWORD(WINAPI*)(LPCSTR, DWORD)>(GetProcAddress(qvx, "a_qvx_install"));
    ASSERT_NE(install, nullptr);
    const DWORD result = install(insPath.c_str(), 0x04);
    if (!ram) {
      // The start answers 262 (class 1, code 6) on ROM Zox; the run reports it as
      // code * 256 + class, and nothing is installed.
      EXPECT_EQ(result, 0x0601u);
      // The task must be absent and not just unused, since the failed start should leave nothing
      // behind.
      bench::Bench::Current()->View(1, [&](const bench::Board* b) { EXPECT_EQ(b->qvx.tasks.count(task), 0u); });
      continue;
    }
    ASSERT_EQ(result, 0u);
    EXPECT_EQ(boxes.Count(), 0u);
    // Name length, parameter bytes and 17 fixed bytes for each channel: 34 + 38 + 24 = 96.
    const uint32_t dataSize = (3 + 14 + 17) + (7 + 14 + 17) + (3 + 4 + 17);
    bench::Bench::Current()->View(1, [&](const bench::Board* b) {
      ASSERT_NE(b, nullptr);
      const auto& tasks = b->qvx.tasks;
      // Checked with ASSERT before the at() calls, which would throw for a missing task. The
      // ASSERT leaves just this lambda, not the whole test.
      ASSERT_TRUE(tasks.count(11) && tasks.count(1) && tasks.count(2) && tasks.count(task));
      EXPECT_EQ(tasks.at(11).program, 0x4FF);
      EXPECT_EQ(tasks.at(1).program, 0x42C);
      EXPECT_EQ(tasks.at(2).program, 0x439);
      EXPECT_EQ(tasks.at(2).irq, 0x79);
      const bench::Task& chm = tasks.at(task);
      EXPECT_EQ(chm.program, 0x590);
      EXPECT_EQ(chm.dataSize, dataSize);
      // Each record after its length and task word, in channel order.
      std::vector<BYTE> expected;
      // Rebuilds a record independently of the writer. The high bytes of the task and the size are
      // written as 0, so it holds for values below 256, as all of them are here.
      auto record = [&](const std::string& name, WORD mddTask, const std::vector<BYTE>& cps) {
        for (char ch : std::string("channelname:") + name) expected.push_back(static_cast<BYTE>(ch));
        expected.push_back(0);
        expected.push_back(static_cast<BYTE>(mddTask));
        expected.push_back(0);
        expected.push_back(static_cast<BYTE>(cps.size()));
        expected.push_back(0);
        expected.insert(expected.end(), cps.begin(), cps.end());
      };
      record("in0", 1, in0);
      record("can out", 2, bus);
      record("led", 11, {0x02, 0x04, 0, 0});
      EXPECT_EQ(chm.data, expected);
      const std::string name = "north.chf";
      // The size check comes first because the next line forms an iterator that far into the
      // parameters.
      ASSERT_GE(chm.params.size(), name.size() + 1);
      EXPECT_EQ(std::string(chm.params.begin(), chm.params.begin() + static_cast<std::ptrdiff_t>(name.size())), name);
      // The name has to end in a zero byte on the board; the length check above allows more bytes
      // after it.
      EXPECT_EQ(chm.params[name.size()], 0);
    });
  }
}

}  // namespace
