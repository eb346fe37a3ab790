// The board objects and A_QVX's board exports against a bench with a board of every type.
#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "board.h"
#include "ins_driver_fixture.h"
#include "qvxw32.h"
#include "win32/module.h"

namespace {

// QVXW32's calls of the tests, bound by name as A_QVX binds them, so that both reach the
// one library of the build's bin folder.
#define QVX_PROC(name) const w32::LazyProc<decltype(::name)> name##_("qvxw32.dll", #name)
QVX_PROC(qv8_exit);
QVX_PROC(qv8_select_card);
QVX_PROC(qv8_write_eeprom_direct);
QVX_PROC(qv8_get_pgm_installed);
QVX_PROC(qv8_transfer_and_install);
QVX_PROC(qv8_set_ram_pointer);
QVX_PROC(qv8_write_ram);
QVX_PROC(qv8_in8_port);
QVX_PROC(qv8_clear_error);
#undef QVX_PROC

// FPGA version ports of the ICs starting at base: bit i of the version in bit 0 of port
// base + i.
std::string FpgaBits(int base, int version) {
  std::string ports;
  for (int i = 0; i < 8; ++i)
    ports += ", \"" + std::to_string(base + i) + "\": " + std::to_string((version >> i) & 1);
  return ports;
}

std::string BenchJson() {
  const std::string qv6Fpga = "\"0\": 0" + FpgaBits(0xB0, 0x5A) + FpgaBits(0xC0, 3) + FpgaBits(0xD0, 0x81);
  const std::string qv7Fpga = "\"0\": 0" + FpgaBits(0xB0, 7) + FpgaBits(0xC0, 0x10);
  return R"({"boards": [
    {"board": 0, "kind": "QVX-2", "qvx": {"os": "ram", "cardRevision": 1, "cpuType": 1, "cpuRevision": 3,
      "manufacturer": 2, "coprocessor": 0, "fpga": {"66": 245, "139": 7, "3": 201}}},
    {"board": 1, "kind": "QVX-6", "quorinfo": {"interrupt": 10}, "qvx": {"cpuType": 4, "manufacturer": 5, "coprocessor": 4, "clockMHz": 40,
      "fpga": {)" + qv6Fpga + R"(}}},
    {"board": 2, "kind": "QVX-7", "qvx": {"cpuType": 5, "cpuRevision": 2, "manufacturer": 9, "coprocessor": 5,
      "timerKHz": 7000, "fpga": {)" + qv7Fpga + R"(}}},
    {"board": 3, "kind": "QVX-8", "quorinfo": {"interrupt": 11}, "qvx": {"cpuType": 2, "manufacturer": 8, "coprocessor": 3, "clockMHz": 66,
      "timerKHz": 0, "srqBroken": true}},
    {"board": 4, "kind": "QVX-8", "reacting": false},
    {"board": 5, "kind": "ORB-238", "modules": [{"slot": 3, "kind": "ORB-P11"}]},
    {"board": 6, "kind": "ORB-238", "reacting": false},
    {"board": 7, "kind": "QVX-8", "qvx": {"os": "mini"}},
    {"board": 8, "kind": "QVX-2", "qvx": {"cardRevision": 2}}
  ]})";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Text(const CString& s) { return std::string(s.GetString(), size_t(s.GetLength())); }

class BoardTest : public InsDriverTest {
 protected:
  void SetUp() override {
    InsDriverTest::SetUp();
    UseBench(BenchJson());
  }
  void TearDown() override {
    qv8_exit_();
    InsDriverTest::TearDown();
  }
  // The object for the type, started on the board.
  static CBoard& Started(WORD type, WORD number) {
    CBoard* board = ChooseBoard(type);
    EXPECT_NE(board, nullptr);
    board->boardNumber = number;
    EXPECT_EQ(board->StartOrReset(), 0);
    return *board;
  }
  // The board information text through A_QVX's export, asked for as the suite asks: the
  // size first, then the text.
  static std::string BoardInfo(WORD number, WORD type) {
    static const w32::LazyProc<DWORD(WORD, WORD, DWORD*, char*)> info("A_QVX", "a_qvx_get_board_info_string");
    DWORD size = 0;
    EXPECT_EQ(info(number, type, &size, nullptr), 1u);
    std::vector<char> buffer(size);
    DWORD given = size;
    EXPECT_EQ(info(number, type, &given, buffer.data()), 0u);
    EXPECT_EQ(given, size);
    EXPECT_EQ(buffer.back(), '\0');
    return std::string(buffer.data());
  }
};

TEST_F(BoardTest, ChoiceOfTheObject) {
  CBoard* seven = ChooseBoard(7);
  EXPECT_EQ(ChooseBoard(8), seven);
  EXPECT_EQ(CurrentBoard->boardType, 8);
  EXPECT_NE(ChooseBoard(2), ChooseBoard(6));
  EXPECT_EQ(ChooseBoard(16), nullptr);  // carriers only for the board text
  EXPECT_EQ(CurrentBoard, ChooseBoard(6));
  ASSERT_NE(ChooseBoard(1536, true), nullptr);
  EXPECT_EQ(CurrentBoard->boardType, 1536);
  EXPECT_EQ(ChooseBoard(3, true), nullptr);
}

TEST_F(BoardTest, CpuAndFpgaOfEachType) {
  struct Case {
    WORD type, number;
    const char *cpu, *revision, *maker, *coprocessor, *clock, *fpga;
  } cases[] = {
      {2, 0, "V20", "3", "NEC", "No", "", "IC14: Version 5\r\nIC16: Version 7\r\nIC21: Version 9"},
      {6, 1, "486", "1", "Cyrix", "487", "40", "IC3: Version 90\r\nIC4: Version 3\r\nIC5: Version 129"},
      {7, 2, "Pentium", "2", "", "Pentium", "33", "IC3: Version 7\r\nIC4: Version 16"},
      {8, 3, "", "1", "NexGen", "", "66", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    CBoard& board = Started(c.type, c.number);
    board.CpuInfo();
    board.FpgaInfo();
    EXPECT_EQ(Text(board.cpuType), c.cpu);
    EXPECT_EQ(Text(board.cpuRevision), c.revision);
    EXPECT_EQ(Text(board.cpuManufacturer), c.maker);
    EXPECT_EQ(Text(board.cpuCoprocessor), c.coprocessor);
    EXPECT_EQ(Text(board.cpuClock), c.clock);
    EXPECT_EQ(Text(board.fpgaText), c.fpga);
  }
}

TEST_F(BoardTest, TimerRangeWithAndWithoutATimerClock) {
  CBoard& qv6 = Started(6, 1);
  qv6.TimerRange();
  EXPECT_EQ(qv6.timerClock, 1190);
  EXPECT_TRUE(qv6.timerMaxKnown);
  EXPECT_EQ(qv6.timerMax[0], 65535u * 1000 / 1190);
  EXPECT_EQ(qv6.timerMax[2], qv6.timerMax[0]);
  // A board that reports no timer clock: the maxima are unknown, nothing is divided by 0.
  CBoard& qv8 = Started(8, 3);
  qv8.TimerRange();
  EXPECT_EQ(qv8.timerClock, 0);
  EXPECT_FALSE(qv8.timerMaxKnown);
  EXPECT_EQ(qv8.timerMax[1], 0u);
  // A clock of 70000 kHz, beyond the field's 16 bits: the maxima still follow the clock.
  CBoard& qv7 = Started(7, 2);
  qv7.TimerRange();
  EXPECT_EQ(qv7.timerMax[0], 65535u * 1000 / 70000);
  CBoard& qv2 = Started(2, 0);
  qv2.TimerRange();
  EXPECT_EQ(qv2.timerMax[0], 8191u);
  EXPECT_EQ(qv2.timerMax[1], 131071u);
  EXPECT_EQ(qv2.timerMax[2], 0u);
}

TEST_F(BoardTest, StartThatFailsAsksForAReset) {
  krt::testing::BoxResponder boxes;
  boxes.Answer(IDNO);
  CBoard* board = ChooseBoard(8);
  board->boardNumber = 4;
  EXPECT_EQ(board->StartOrReset(), 0);  // declined: nothing more
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Can't start board no. 4.\nDo you want to reset board?");
  EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, UINT(MB_ICONQUESTION));
  boxes.Answer(IDYES);
  EXPECT_EQ(board->StartOrReset(), 1);
  ASSERT_EQ(boxes.Count(), 3u);
  EXPECT_EQ(boxes.Boxes()[2].text, "Can't reset board no. 4.\nCan't get board information.");
  EXPECT_EQ(boxes.Boxes()[2].type & MB_ICONMASK, UINT(MB_ICONSTOP));
}

TEST_F(BoardTest, BoardInformationTextLineByLine) {
  qv8_select_card_(0xFFFF);
  {
    CBoard& qv2 = Started(2, 0);
    ASSERT_EQ(qv8_write_eeprom_direct_(0, 5, 0xBEEF), 0);
    (void)qv2;
  }
  const std::vector<std::string> qv2 = Lines(BoardInfo(0, 2));
  // Heading, words, two blank lines (the last word's line break and the separator), FPGA.
  ASSERT_EQ(qv2.size(), 1u + 62 + 2 + 3);
  EXPECT_EQ(qv2[0], "Base Board");
  EXPECT_EQ(qv2[6], "EEPROM Word 05: beef hex");
  EXPECT_EQ(qv2[62].substr(0, 15), "EEPROM Word 61:");
  EXPECT_EQ(qv2[63] + qv2[64], "");
  EXPECT_EQ(qv2[65], "IC14: Version 5\r");
  EXPECT_EQ(qv2[67], "IC21: Version 9");

  const std::vector<std::string> qv6 = Lines(BoardInfo(1, 6));
  ASSERT_EQ(qv6.size(), 4u * 33 + 2 + 3);
  EXPECT_EQ(qv6[0], "Module Number: 0");
  EXPECT_EQ(qv6[33], "Module Number: 1");
  EXPECT_EQ(qv6[99 + 32].substr(0, 15), "EEPROM Word 31:");
  EXPECT_EQ(qv6[134], "IC3: Version 90\r");

  // Type 8 has no FPGA text, so nothing follows the eleven modules.
  const std::string qv8 = BoardInfo(3, 8);
  EXPECT_EQ(Lines(qv8).size(), 11u * 33);
  EXPECT_EQ(Lines(qv8)[10 * 33], "Module Number: 10");
  EXPECT_EQ(qv8.back(), '\n');
  EXPECT_EQ(BoardInfo(3, 8), qv8);  // built afresh, the same each time
}

TEST_F(BoardTest, CarrierTextDescribesEachModule) {
  const std::vector<std::string> all = Lines(BoardInfo(5, 16));
  // One block of 74 lines per module, the carrier's own chips first.
  constexpr size_t kBlock = 9 + 64 + 1;
  ASSERT_EQ(all.size() % kBlock, 0u);
  size_t at = 0;
  while (at < all.size() && all[at + 2] != "Slot / Layer:     3 / 0") at += kBlock;
  ASSERT_LT(at, all.size());
  const std::vector<std::string> lines(all.begin() + std::ptrdiff_t(at), all.begin() + std::ptrdiff_t(at + kBlock));
  EXPECT_EQ(lines[0].substr(0, 18), "Module Name:      ");
  EXPECT_EQ(lines[2], "Slot / Layer:     3 / 0");
  EXPECT_EQ(lines[7].substr(0, 18), "Chip-Design:      ");
  EXPECT_EQ(lines[8].substr(0, 18), "Description:      ");
  EXPECT_EQ(lines[9], "EEPROM Word 00:   2001 hex");  // the header's first word
  EXPECT_EQ(lines[72].substr(0, 18), "EEPROM Word 63:   ");
  EXPECT_EQ(lines[73], "");
}

TEST_F(BoardTest, BoardInformationErrors) {
  static const w32::LazyProc<DWORD(WORD, WORD, DWORD*, char*)> info("A_QVX", "a_qvx_get_board_info_string");
  DWORD size = 0;
  EXPECT_EQ(info(0, 3, &size, nullptr), 1u);
  EXPECT_EQ(size, 0u);  // another type: nothing asked, nothing written
  krt::testing::BoxResponder boxes;
  boxes.Answer(IDNO);
  // A board that does not start and whose reset is declined is still described as it is.
  EXPECT_EQ(info(4, 8, &size, nullptr), 1u);
  EXPECT_EQ(boxes.Count(), 1u);
  EXPECT_GT(size, 0u);
  // A carrier that does not react, whose reset fails.
  boxes.Answer(IDYES);
  size = 0;
  EXPECT_EQ(info(6, 1536, &size, nullptr), 1u);
  EXPECT_EQ(size, 0u);
  ASSERT_EQ(boxes.Count(), 3u);
  EXPECT_EQ(boxes.Boxes()[1].text, "Can't start board no. 6.\nDo you want to reset board?");
  EXPECT_EQ(boxes.Boxes()[2].text, "Can't reset board no. 6.\nCan't get board information.");
}

TEST_F(BoardTest, ModuleDriverInstallation) {
  static const w32::LazyProc<DWORD(WORD, WORD, const char*)> installMdd("A_QVX", "a_qvx_install_mdd");
  krt::testing::BoxResponder boxes;
  // A folder longer than the classic 87 characters still names the library whole.
  const std::string longFolder = "mdd/" + std::string(120, 'd') + "/";
  krt::testing::WriteHostFile(home() + "/drive_c/" + longFolder + "QV8D0000.LIB", std::string(300, 'x'));
  std::string folder = "C:\\MDD\\" + std::string(120, 'd') + "\\";
  Started(8, 3);
  EXPECT_EQ(installMdd(8, 20, folder.c_str()), 0u);
  EXPECT_EQ(qv8_get_pgm_installed_(20), CBoard::kMddProgram);
  // Already there: nothing is transferred, so the missing file does not matter.
  EXPECT_EQ(installMdd(8, 20, "C:\\NOWHERE\\"), 0u);
  EXPECT_EQ(boxes.Count(), 0u);

  // Another program under the task.
  krt::testing::WriteHostFile(home() + "/drive_c/mdd/other.bin", std::string(100, 'o'));
  EXPECT_EQ(qv8_transfer_and_install_("C:\\MDD\\OTHER.BIN", 0, 21, 0x123, 0, 0x800, 0), 0);
  EXPECT_EQ(installMdd(7, 21, folder.c_str()), 1u);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text,
            "Module Device Driver could not be installed!\r\nThere is already a programm installed under the "
            "default tasknumber of the MDD.");
  // The library runs under another task already.
  EXPECT_EQ(installMdd(8, 22, folder.c_str()), 1u);
  ASSERT_EQ(boxes.Count(), 2u);
  EXPECT_EQ(boxes.Boxes()[1].text, "Module Device Driver could not be installed!");

  // A missing library on the lab board.
  Started(2, 0);
  EXPECT_EQ(installMdd(2, 20, "C:\\NOWHERE\\"), 1u);
  ASSERT_EQ(boxes.Count(), 3u);
  EXPECT_EQ(boxes.Boxes()[2].text, "Module Device Driver could not be installed!\r\nPlease check your path settings.");
  EXPECT_EQ(boxes.Boxes()[2].type & (MB_ICONMASK | MB_TASKMODAL), UINT(MB_ICONSTOP | MB_TASKMODAL));
  EXPECT_EQ(installMdd(16, 20, "C:\\MDD\\"), 1u);
  EXPECT_EQ(boxes.Count(), 3u);
}

TEST_F(BoardTest, MemoryAndRam) {
  CBoard& board = Started(8, 3);
  EXPECT_EQ(board.MemorySizes(), 0);
  EXPECT_EQ(board.lowestAddress, 0x10000u);  // user mode 0
  EXPECT_EQ(board.highestAddress, 0x9FFFFu);
  EXPECT_EQ(board.memorySize, 0x9FFFFu - 0x10000u);
  EXPECT_EQ(board.freeStart, 0x30000u);
  EXPECT_GE(board.freeEnd, board.freeStart);
  const BYTE bytes[4] = {1, 2, 3, 4};
  ASSERT_EQ(qv8_set_ram_pointer_(0x20000), 0);
  ASSERT_EQ(qv8_write_ram_(4, bytes), 0);
  BYTE read[4] = {};
  board.ReadRamAt(0x20000, 0x20003, read);
  EXPECT_EQ(std::vector<BYTE>(read, read + 4), std::vector<BYTE>(bytes, bytes + 4));
  board.ReadRamAt(0x20003, 0x20002, read);  // an empty range reads nothing
  board.ramAddress = 0x20001;
  board.ReadRamNext();
  EXPECT_EQ(board.ramBuffer[0], 2);
  // 64 KiB take two pieces; the range's last byte is read too.
  const BYTE last = 0x5A;
  ASSERT_EQ(qv8_set_ram_pointer_(0x2FFFF), 0);
  ASSERT_EQ(qv8_write_ram_(1, &last), 0);
  std::vector<BYTE> big(0x10000, 0xEE);
  board.ReadRamAt(0x20000, 0x2FFFF, big.data());
  EXPECT_EQ(big[0], 1);
  EXPECT_EQ(big[0xFFFE], 0);
  EXPECT_EQ(big.back(), last);

  // A Mini-Zox keeps no memory figures.
  CBoard& mini = Started(8, 7);
  EXPECT_EQ(mini.MemorySizes(), -1);
  EXPECT_EQ((std::vector<DWORD>{mini.lowestAddress, mini.highestAddress, mini.memorySize, mini.freeStart, mini.freeEnd}),
            (std::vector<DWORD>{0, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFFFFFF}));
}

TEST_F(BoardTest, InterruptChannelTestOfEachFamily) {
  static const w32::LazyProc<WORD(WORD, DWORD)> srqTest("A_QVX", "a_qvx_srq_test");
  // The interrupt shown is the one the driver's parameters hold for the board (the bench
  // file's, 5 where it gives none).
  struct Case {
    WORD type, number, result;
    const char* text;
    UINT icon;
  } cases[] = {
      {2, 0, 0, "IRQ 5\r\nInterrupt-channel test was successful!\r\nYour interrupt settings are correct!",
       MB_ICONINFORMATION},
      {6, 1, 0, "IRQ 10\r\nInterrupt-channel test was successful!\r\nYour interrupt settings are correct!",
       MB_ICONINFORMATION},
      {8, 3, 1, "IRQ 11\r\nInterrupt-channel test has failed!\r\nPlease check your interrupt-channel settings!",
       MB_ICONSTOP},
  };
  {
    krt::testing::BoxResponder boxes;
    EXPECT_EQ(srqTest(16, 0), 1);  // no test for another type
    EXPECT_EQ(boxes.Count(), 0u);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    krt::testing::BoxResponder boxes;
    Started(c.type, c.number);
    EXPECT_EQ(srqTest(c.type, 0), c.result);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, c.text);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Interrupt-channel test");
    EXPECT_EQ(boxes.Boxes()[0].type & (MB_ICONMASK | MB_TASKMODAL), c.icon | MB_TASKMODAL);
  }
}

TEST_F(BoardTest, LabBoardSerialInterfaceByPorts) {
  struct Case {
    WORD number, dataPort, receivePort, statusPort;
  } cases[] = {{0, 15, 6, 7}, {8, 78, 68, 69}};  // card revisions 1 and 2
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    auto& board = static_cast<CBoardQV2&>(Started(2, c.number));
    board.serialSettings[0][1] = 0x14E;
    board.OpenSerial(1);
    EXPECT_EQ((std::vector<DWORD>{board.controlPort, board.dataPort, board.receivePort, board.statusPort}),
              (std::vector<DWORD>{14, c.dataPort, c.receivePort, c.statusPort}));
    EXPECT_EQ(qv8_in8_port_(14), 0x4E);  // the low byte of the first settings code
    EXPECT_EQ(board.TransmitStatus(1), 1);
    EXPECT_EQ(board.ReceiveStatus(1), 0);
    board.WriteSerialByte(1, 0x41);  // the data port echoes into the receive port
    EXPECT_EQ(board.ReceiveStatus(1), 1);
    EXPECT_EQ(board.ReadSerialByte(2), 0);  // channel B has no receive port
    EXPECT_EQ(board.ReadSerialByte(1), 0x41);
    EXPECT_EQ(board.ReceiveStatus(1), 0);
  }
}

// The debugger's programs installed from the debugger folder, their parameters read and
// written, and the boxes of a failed install.
TEST_F(BoardTest, DebuggerKernelAndInterface) {
  struct Case {
    WORD type, number;
    const char *kernel, *interface;
    DWORD baud;  // as the installed programs start
  } cases[] = {{2, 0, "QV2REMOT.EXE", "", 9600}, {6, 1, "QV6REMOT.EXE", "QV6REMCO.EXE", 115200}};
  krt::testing::BoxResponder boxes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    CBoard& board = Started(c.type, c.number);
    board.debuggerFolder = "C:\\DBG\\";
    board.kernelProgramName = c.kernel;
    board.interfaceProgramName = c.interface;
    const size_t before = boxes.Count();
    EXPECT_EQ(board.InstallDebuggerKernel(), 1);  // no programs in the folder yet
    ASSERT_EQ(boxes.Count(), before + 1);
    const std::string text = boxes.Boxes()[before].text;
    EXPECT_EQ(text.rfind("Kernel error: ", 0), 0u);
    const std::string numbers = "\r\nError Class: 1 hex\r\nError Code: 11 hex";
    EXPECT_EQ(text.substr(text.size() - numbers.size()), numbers);
    EXPECT_GT(text.size(), 14 + numbers.size());  // the driver's text between
    EXPECT_EQ(boxes.Boxes()[before].type & MB_ICONMASK, UINT(MB_ICONSTOP));
    EXPECT_EQ(board.kernelErrorClass, 1);
    EXPECT_EQ(board.kernelErrorCode, 0x11);
    qv8_clear_error_();

    krt::testing::WriteHostFile(home() + "/drive_c/dbg/" + c.kernel, std::string(200, 'k'));
    if (*c.interface) {
      EXPECT_EQ(board.InstallDebuggerKernel(), 1);
      ASSERT_EQ(boxes.Count(), before + 2);
      EXPECT_EQ(boxes.Boxes()[before + 1].text.rfind("Interface error: ", 0), 0u);
      qv8_clear_error_();
      krt::testing::WriteHostFile(home() + "/drive_c/dbg/" + c.interface, std::string(200, 'i'));
    }
    const size_t shown = boxes.Count();
    EXPECT_EQ(board.InstallDebuggerKernel(), 0);
    EXPECT_EQ(boxes.Count(), shown);

    board.DebuggerState();
    EXPECT_EQ(board.kernelFound, 1u);
    EXPECT_EQ(board.interfaceFound, 1u);
    EXPECT_EQ(board.kernelTask, 255);
    EXPECT_EQ(board.debuggerVersion, '1');
    EXPECT_EQ(board.baudRate, c.baud);
    if (*c.interface) {
      EXPECT_EQ(board.interfaceTask, 254);
      EXPECT_EQ(board.interfaceChannel, 1);
      EXPECT_EQ(board.quartzClock, 18);
    }
    board.baudRate = 19200;
    board.stack = 0x800;
    board.WriteDebuggerParams();
    board.baudRate = board.stack = 0;
    board.StartDebugger();
    board.DebuggerState();
    EXPECT_EQ(board.baudRate, 19200u);
    EXPECT_EQ(board.stack, 0x800);
    EXPECT_EQ(board.kernelState, 2);
    if (*c.interface) {
      EXPECT_EQ(board.interfaceState, 2);
    }
    board.StopDebugger();
    board.DebuggerState();
    EXPECT_EQ(board.kernelState, 0);
    EXPECT_EQ(board.ShowBoardErrors(), 0);
  }
}

}  // namespace

namespace {

const char* kTaskBench = R"({"boards": [
  {"board": 0, "kind": "QVX-2", "qvx": {"os": "ram", "tasks": [
    {"task": 5, "program": 288, "dataSize": 3002, "version": 2, "revision": "c"},
    {"task": 6, "program": 289, "dataSize": 11}]}},
  {"board": 1, "kind": "QVX-6", "qvx": {"tasks": [{"task": 5, "program": 288, "dataSize": 3002},
    {"task": 7, "program": 290, "paramSize": 10001}]}}
]})";

class BoardTaskTest : public BoardTest {
 protected:
  void SetUp() override {
    InsDriverTest::SetUp();
    UseBench(kTaskBench);
  }
  static std::vector<std::string> Rows(const CBoard& board) {
    std::vector<std::string> rows;
    for (INT_PTR i = 0; i < board.details.GetSize(); ++i) rows.push_back(Text(board.details[i].text));
    return rows;
  }
  static size_t ByteRows(const CBoard& board, int kind) {
    size_t n = 0;
    for (INT_PTR i = 0; i < board.details.GetSize(); ++i)
      if (board.details[i].kind == kind && board.details[i].index >= 0) ++n;
    return n;
  }
};

TEST_F(BoardTaskTest, TaskTableAndDescriptorRows) {
  CBoard& board = Started(2, 0);
  board.tasks[0].program = 0x7777;
  board.FillTaskTable();
  EXPECT_EQ(board.tasks[0].program, 0x7777);  // user mode 0 never touches task 0
  EXPECT_EQ(board.taskCount, 2);
  EXPECT_EQ(board.tasks[5].program, 288);
  EXPECT_EQ(board.tasks[7].program, 0);

  board.TaskSummaryRows(5);
  EXPECT_EQ(Rows(board), (std::vector<std::string>{"Number of task: \t5", "Type of task: \t" + Text(board.tasks[5].type),
                                                    "Number of program: \t120 hex"}));
  board.PdtRows(5);
  std::vector<std::string> pdt = Rows(board);
  ASSERT_EQ(pdt.size(), 20u + 2);  // four procedures: main, auto init and two of the user's
  EXPECT_EQ(pdt[0], "PDT");
  EXPECT_EQ(pdt[2], "Size of PDT head: \t40 bytes");
  EXPECT_EQ(pdt[3], "Number of procedures: \t4");
  EXPECT_EQ(pdt[4], "Number of program: \t120 hex");
  EXPECT_EQ(pdt[5], "Version of program: \t2");
  EXPECT_EQ(pdt[6], "Revision of program: \tc");
  EXPECT_EQ(pdt[7], "Type of processor: \t80486 DX");
  EXPECT_EQ(pdt[8], "Type of co. processor: \t80487 DX");
  EXPECT_EQ(pdt[9], "Programming language: \tAssembler");
  EXPECT_EQ(pdt[21].rfind("Address of procedure 3 (user): \t", 0), 0u);
  board.TdtRows(5);
  std::vector<std::string> tdt = Rows(board);
  ASSERT_EQ(tdt.size(), 14u);
  EXPECT_EQ(tdt[0], "TDT");
  EXPECT_EQ(tdt[2], "Length of TDT: \t40 bytes");
  EXPECT_EQ(tdt[3], "Number of task: \t5");
  EXPECT_EQ(tdt[6], "Number of parameter: \t256 bytes");
}

TEST_F(BoardTaskTest, ParameterAndDataRows) {
  CBoard& qv2 = Started(2, 0);
  qv2.ParameterText(6);
  EXPECT_EQ(Rows(qv2)[1], "Start address of parameter area: \t36800 hex");  // behind the data area
  EXPECT_EQ(Rows(qv2)[2], "Number of parameter: \t256 bytes");
  EXPECT_EQ(Rows(qv2)[3], "Parameter:\tValue (hex):");
  EXPECT_EQ(ByteRows(qv2, DetailRow::kParameter), 256u);
  qv2.WriteParameterByte(6, 3, 0xAB);
  qv2.ParameterText(6);
  EXPECT_EQ(Rows(qv2)[4 + 3], "3\tab");

  qv2.DataText(6);
  EXPECT_EQ(Rows(qv2)[3], "Number of data: \t10 bytes");
  EXPECT_EQ(ByteRows(qv2, DetailRow::kData), 10u);
  // 3001 bytes are over the lab board's limit.
  qv2.DataText(5);
  EXPECT_EQ(Rows(qv2)[3], "Number of data: \t3001 bytes");
  EXPECT_EQ(Rows(qv2).back(), "Too many parameters");
  EXPECT_EQ(ByteRows(qv2, DetailRow::kData), 0u);
  // The other boards take up to 10000.
  CBoard& qv6 = Started(6, 1);
  qv6.DataText(5);
  EXPECT_EQ(ByteRows(qv6, DetailRow::kData), 3001u);
  // 10001 parameter bytes are more than any board's limit.
  qv6.ParameterText(7);
  EXPECT_EQ(Rows(qv6)[2], "Number of parameter: \t10001 bytes");
  EXPECT_EQ(Rows(qv6).back(), "Too many parameters");
  EXPECT_EQ(ByteRows(qv6, DetailRow::kParameter), 0u);
}

}  // namespace

namespace {

// The device channels through the base module driver, installed as KRT32 installs it.
TEST_F(BoardTest, DeviceChannelsOfTheModuleDriver) {
  static const w32::LazyProc<DWORD(WORD, WORD, const char*)> installMdd("A_QVX", "a_qvx_install_mdd");
  krt::testing::WriteHostFile(home() + "/drive_c/mdd/QV8D0000.LIB", std::string(300, 'x'));
  krt::testing::BoxResponder boxes;
  CBoard& board = Started(8, 3);
  ASSERT_EQ(installMdd(8, 20, "C:\\MDD\\"), 0u);
  board.mddTask = 20;

  board.OpenClock();
  board.WriteTime(12, 34, 56);
  board.WriteDate(17, 12, 126, 4);
  int h = 0, m = 0, s = 0, day = 0, month = 0, year = 0, weekday = 0;
  board.ReadTime(&h, &m, &s);
  board.ReadDate(&day, &month, &year, &weekday);
  EXPECT_EQ((std::vector<int>{h, m, s, day, month, year, weekday}), (std::vector<int>{12, 34, 56, 17, 12, 126, 4}));
  board.CloseClock();
  EXPECT_EQ(board.timeChannel, 0u);

  board.OpenLed();
  board.WriteLed(1, 0x55);
  board.CloseLed();
  board.OpenTimer();
  board.StartTimer(2, 1000);
  board.StopTimer(2);
  board.CloseTimer();

  board.OpenSerial(2);
  const DWORD first = board.serialChannels[2];
  board.OpenSerial(2);  // opened again: the old channel is closed first
  EXPECT_NE(board.serialChannels[2], first);
  board.WriteSerialByte(2, 0x41);
  EXPECT_EQ(board.ReadSerialByte(2), 0x41);  // the bench loops the line back
  board.CloseSerial(2);
  EXPECT_EQ(board.ShowBoardErrors(), 0);
  EXPECT_EQ(boxes.Count(), 0u);
}

}  // namespace
