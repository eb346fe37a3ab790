// CCpuModule against a bench built for the test: the OS table, RAM information by OS,
// memory reads in pieces and byte-wise writes, the task scan, and the lines of every task
// view.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_test.h"
#include "cpu_module.h"
#include "orb_calls.h"

namespace {

// The bytes count up from first and wrap after ff: HexBytes(3) is "000102", and byte 9999 is 0f,
// as 9999 mod 256 is 15.
std::string HexBytes(size_t n, int first = 0) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    const int b = int((first + i) & 0xFF);
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}

const std::string kLongText(80, 'M');  // an MDD answer of 80 bytes, without its zero

// Board 0: ORB-P11 modules under each OS code 0 to 6 in slots 1 to 7; slot 2's ROM Zox
// runs the tasks of the views, slot 3's RAM Zox a task whose information fails with
// another code than 0x8E0.
std::string BenchJson() {
  // The raw string is closed and reopened wherever a computed text goes in. Tasks 13 and 14 have
  // 10000 and 10001 parameter bytes, the two sides of the limit up to which a view lists bytes.
  return R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
    {"slot": 1, "kind": "ORB-P11", "cpu": {"os": "mini"}},
    {"slot": 2, "kind": "ORB-P11", "cpu": {"os": "rom", "tiInterrupt": 144, "tasks": [
      {"task": 1, "program": "0x1111", "type": 0},
      {"task": 2, "program": "0x2222", "type": 1, "irq": "0x7B"},
      {"task": 3, "program": "0x3333", "type": 2, "irq": "0x91"},
      {"task": 4, "program": "0x4444", "type": 3},
      {"task": 5, "program": "0x4445", "type": 3, "irq": 5},
      {"task": 6, "program": "0x6666", "infoError": "0x8E0"},
      {"task": 7, "program": "0x8015", "driverTexts": [")" + kLongText + R"(", "2.01", "Quorva", "Lab"]},
      {"task": 8, "program": "0xA004"}, {"task": 9, "program": "0xA005"}, {"task": 10, "program": "0xA014"},
      {"task": 11, "program": "0x0B0B", "processor": 6, "procedures": ["0x80001000"]},
      {"task": 12, "program": "0x5678", "dataSize": 16, "processor": 2, "coprocessor": 1, "language": 10,
       "programType": 1, "pdtAddress": "0x5000", "hypertextAddress": "0x6000",
       "procedures": ["1000:0010", "2000:0020", "3000:0030", "4000:0040"]},
      {"task": 13, "program": "0x1313", "params": ")" + HexBytes(10000) + R"("},
      {"task": 14, "program": "0x1414", "params": ")" + HexBytes(10001) + R"("},
      {"task": 15, "program": "0x1515", "dataStart": "0x2000", "dataEnd": "0x1000"},
      {"task": 16, "program": "0x1616", "dataSize": 3, "parameterBase": "0x3000", "params": "14151f7d7e"},
      {"task": 1023, "program": "0x4321"}]}},
    {"slot": 3, "kind": "ORB-P11", "cpu": {"os": "ram", "tasks": [
      {"task": 1, "program": "0x0101"}, {"task": 2, "program": "0x0202", "infoError": "0x0109"},
      {"task": 3, "program": "0x0303"}]}},
    {"slot": 4, "kind": "ORB-P11", "cpu": {"os": 3}},
    {"slot": 5, "kind": "ORB-P11", "cpu": {"os": 4}},
    {"slot": 6, "kind": "ORB-P11", "cpu": {"os": "ce"}},
    {"slot": 7, "kind": "ORB-P11", "cpu": {"os": "cezox", "osSuffix": "Cezox-7Z"}},
    {"slot": 8, "kind": "ORB-P11", "reacts": false}]}]})";
}

// Every test runs against a bench loaded anew from BenchJson, and picks the OS it needs by the
// slot it connects to.
class CpuModuleTest : public bench::BenchTest {
 protected:
  void SetUp() override {
    BenchTest::SetUp();
    UseBench(BenchJson());
    StartOrbw32();
  }
  // A connected object for the CPU module in the slot of board 0.
  std::unique_ptr<CCpuModule> Connected(DWORD slot) {
    // EXPECT, not ASSERT, because ASSERT needs a void function. A failed connection is reported
    // with its slot, and the test still gets an object.
    auto m = std::make_unique<CCpuModule>();
    m->slot = slot;
    EXPECT_EQ(m->Connect(), 0) << "slot " << slot;
    return m;
  }
  // Only the texts; tests that care for kind, offset or value read taskLines themselves.
  static std::vector<std::string> Lines(const CCpuModule& m) {
    std::vector<std::string> out;
    for (const TaskInfoLine& l : m.taskLines) out.emplace_back(LPCTSTR(l.text));
    return out;
  }
};

TEST_F(CpuModuleTest, ConnectionLivesAsLongAsTheObject) {
  auto m = Connected(2);
  // Kept because the object is gone when the handle is tried again below.
  const DWORD handle = m->cpuHandle;
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(m->interruptNames[0x7B], "COM2 (Interrupt 7bh)");
  EXPECT_EQ(m->interruptNames[0x97], "PC-Card (Interrupt 97h)");
  EXPECT_EQ(m->interruptNames[0x03], "");
  m.reset();
  // The low word holds the error code. An invalid handle here shows that the destructor ended the
  // connection.
  EXPECT_EQ(orbcall::orb_reacting(handle) & 0xFFFF, bench::orb::kInvalidHandle);
  orbcall::orb_clear_error();

  // Built without Connected, which expects success; slot 8 holds a module that doesn't react.
  CCpuModule silent;
  silent.slot = 8;
  EXPECT_EQ(silent.Connect(), bench::orb::kModuleNotIdentified);
}

TEST_F(CpuModuleTest, OsTableGivesTextsAndTheDateSuffixOnlyForRomRamAndCezox) {
  struct Case {
    DWORD slot, type;
    const char *typeText, *version, *date, *suffix;
  } cases[] = {
      {1, 0, "Mini-Zox", "3.02.1", "15.06.2021", ""},
      {2, 1, "ROM-Zox", "3.02.1", "15.06.2021", "Rel.3.02"},
      {3, 2, "RAM-Zox", "3.02.1", "15.06.2021", "Rel.3.02"},
      {4, 3, "Unknown OS", "", "", ""},
      {5, 4, "Unknown OS", "", "", ""},
      {6, 5, "Windows CE", "3.02.1", "15.06.2021", ""},
      {7, 6, "Cezox", "3.02.1", "15.06.2021", "Cezox-7Z"},
  };
  // Slot and OS type go in step, the slot being the type plus one. Types 3 and 4 are unknown, yet
  // reading them is no failure: the result is 0 and the texts are empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    auto m = Connected(c.slot);
    ASSERT_EQ(m->ReadOsInfo(), 0);
    EXPECT_EQ(m->osType, c.type);
    EXPECT_EQ(m->GetOsTypeText(), c.typeText);
    EXPECT_EQ(m->GetOsVersionText(), c.version);
    EXPECT_EQ(m->GetOsDateText(), c.date);
    EXPECT_EQ(m->GetOsDateSuffix(), c.suffix);
    if (c.type == 3 || c.type == 4) {
      // The OR is zero only if all three values are, so one check covers them.
      EXPECT_EQ(m->osVersionCode | m->osInfo2 | m->osInfo3, 0u);
    }
  }
}

TEST_F(CpuModuleTest, RamInformationOnlyUnderRomAndRamZox) {
  auto rom = Connected(2);
  rom->ReadOsInfo();
  ASSERT_EQ(rom->ReadRamInfo(), 0);
  // The size is 1 MB, and freeEnd is the last free byte, not the one after it.
  EXPECT_EQ(rom->memorySize, 0x100000u);
  EXPECT_EQ(rom->freeStart, 0x40000u);
  EXPECT_EQ(rom->freeEnd, 0xFFFFFu);
  // Under Mini-Zox and Windows CE the driver is not asked: its failure would show.
  for (DWORD slot : {1u, 6u}) {
    auto m = Connected(slot);
    m->ReadOsInfo();
    // With this fault in place a call would give 0x0109, so a result of 0 shows that none was
    // made. The values expected below are the whole 32-bit address range.
    B().Inject(bench::Fault{.call = "orb_get_ram_info", .code = 0x0109, .count = -1});
    EXPECT_EQ(m->ReadRamInfo(), 0);
    EXPECT_EQ(m->memorySize, 0xFFFFFFFFu);
    EXPECT_EQ(m->freeStart, 0u);
    EXPECT_EQ(m->freeEnd, 0xFFFFFFFFu);
    EXPECT_EQ(m->rangeEnd, 0xFFFFFFFFu);
    B().ClearFaults();
  }
}

TEST_F(CpuModuleTest, MemoryIsReadInPiecesOf65535AndWrittenBytewise) {
  auto m = Connected(2);
  // Twice 65535 plus 1, so the read needs three pieces and the last is a single byte.
  const DWORD n = 131071;
  std::vector<BYTE> pattern(n);
  // Neighbouring pieces start at different points of this 256-byte cycle, so a piece stored at the
  // wrong place wouldn't match.
  for (DWORD i = 0; i < n; ++i) pattern[i] = BYTE(i * 7 + 3);
  for (DWORD at = 0; at < n; at += 60000) {
    // Passed by address, so it is set anew for each block: 60000, 60000 and 11071 bytes.
    DWORD length = std::min<DWORD>(60000, n - at);
    ASSERT_EQ(orbcall::orb_write_memory(m->cpuHandle, 0x1000 + at, &length, pattern.data() + at) & 0xFFFF, 0u);
  }
  std::vector<BYTE> read(n, 0xEE);
  // The end address is included, hence the - 1.
  ASSERT_EQ(m->ReadMemoryRange(0x1000, 0x1000 + n - 1, read.data()), 0);
  EXPECT_EQ(read, pattern);
  // Three reads, the last byte alone in the third: a failing one does not stop the rest,
  // and a later success does not hide its code.
  for (int failing : {1, 2}) {
    SCOPED_TRACE(failing);
    // 0xEE marks bytes that no read has filled. The pattern has other values at the places checked
    // below: 0xFC at 65535 and 0xF5 at 131070.
    std::fill(read.begin(), read.end(), 0xEE);
    // Lets `failing` reads pass and then fails one: the second piece at 1, the third at 2.
    B().Inject(bench::Fault{.call = "orb_read_memory", .code = 0x0109, .count = 1, .skip = failing});
    EXPECT_EQ(m->ReadMemoryRange(0x1000, 0x1000 + n - 1, read.data()), 0x0109);
    orbcall::orb_clear_error();
    const auto piece = read.begin() + 65535 * failing;
    EXPECT_TRUE(std::equal(read.begin(), piece, pattern.begin()));
    EXPECT_EQ(*piece, 0xEE);
    // If the second piece fails, the third is still read and fills the last byte; if the third
    // fails, that byte keeps its mark.
    EXPECT_EQ(read.back() == 0xEE, failing == 2);
  }

  // A range up to the top address ends (the read of a range outside the RAM fails).
  BYTE top = 0;
  // The address after this one wraps to 0, so a loop that only compares addresses would never end.
  EXPECT_NE(m->ReadMemoryRange(0xFFFFFFFFu, 0xFFFFFFFFu, &top), 0);
  orbcall::orb_clear_error();

  // One call per byte: the second fails, the third is still written and decides the result.
  const BYTE bytes[3] = {0xA1, 0xA2, 0xA3};
  B().Inject(bench::Fault{.call = "orb_write_memory", .code = 0x0109, .count = 1, .skip = 1});
  // The result is 0 although one byte failed: unlike the read above, the write reports its last
  // call only.
  EXPECT_EQ(m->WriteMemory(0x2000, 3, bytes), 0);
  orbcall::orb_clear_error();
  // The window is read from this address on, so window[1] is the byte whose write failed. It lies
  // 0x1001 into the pattern, which gives 0x0A there.
  m->currentAddress = 0x2000;
  ASSERT_EQ(m->ReadMemoryWindow(), 0);
  EXPECT_EQ(m->window[0], 0xA1);
  EXPECT_EQ(m->window[1], BYTE(0x1001 * 7 + 3));  // as the pattern left it
  EXPECT_EQ(m->window[2], 0xA3);
  // No bytes means no call, and that counts as success.
  EXPECT_EQ(m->WriteMemory(0x2000, 0, bytes), 0);
}

TEST_F(CpuModuleTest, TaskScanSkips0x8E0AndStopsAtAnyOtherCode) {
  auto m = Connected(2);
  ASSERT_EQ(m->ReadInstalledTasks(), 0);
  // 16 tasks of the bench file less task 6, the loader task 0x20 and task 1023.
  EXPECT_EQ(m->installedTaskCount, 17);
  // The table is indexed by task number, so a skipped task leaves a gap with program 0 and the
  // later ones keep their places.
  EXPECT_EQ(m->tasks[6].program, 0);
  EXPECT_EQ(m->tasks[1023].program, 0x4321);
  // The loader task isn't in the bench description, yet the scan finds it.
  EXPECT_EQ(m->tasks[0x20].program, 0xFF00);
  struct Row {
    int task;
    WORD type, interrupt;
    const char* text;
  } rows[] = {{1, 0, 0, "NI"}, {2, 1, 0x7B, "II"}, {3, 2, 0x91, "DI"}, {4, 3, 144, "TI"}, {5, 3, 144, "TI"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.task);
    EXPECT_EQ(m->tasks[r.task].type, r.type);
    // Task 5 has irq 5 in the bench, but the scan gives TI tasks the module's tiInterrupt, 144.
    // The TDT view further down does show the 5.
    EXPECT_EQ(m->tasks[r.task].interrupt, r.interrupt);
    EXPECT_EQ(m->tasks[r.task].typeText, r.text);
  }
  EXPECT_EQ(B().Pending(bench::Family::Orb), 0);  // the 0x8E0 was cleared

  auto other = Connected(3);
  // Task 2 fails with this code, so the scan keeps task 1, returns the code and never reaches task
  // 3.
  EXPECT_EQ(other->ReadInstalledTasks(), 0x0109);
  EXPECT_EQ(other->installedTaskCount, 1);
  EXPECT_EQ(other->tasks[1].program, 0x0101);
  EXPECT_EQ(other->tasks[3].program, 0);
}

// The first three lines are common to all tasks. Program 8015h adds the four driver texts, a004h
// and a005h add a description, and a014h shows that not every program of that range has one.
TEST_F(CpuModuleTest, GeneralViewOfEachTaskKind) {
  auto m = Connected(2);
  struct Case {
    WORD task;
    std::vector<std::string> lines;
  } cases[] = {
      {1, {"Number of task:    1", "Type of task:      NI", "Number of program: 1111h"}},
      {2, {"Number of task:    2", "Type of task:      II", "Number of program: 2222h"}},
      {3, {"Number of task:    3", "Type of task:      DI", "Number of program: 3333h"}},
      {4, {"Number of task:    4", "Type of task:      TI", "Number of program: 4444h"}},
      {7, {"Number of task:    7", "Type of task:      NI", "Number of program: 8015h",
           "MDD Module:        " + kLongText, "MDD Revision:      2.01", "MDD Company:       Quorva",
           "MDD Author:        Lab"}},
      {8, {"Number of task:    8", "Type of task:      NI", "Number of program: a004h",
           "Description:       Driver ORB-R7"}},
      {9, {"Number of task:    9", "Type of task:      NI", "Number of program: a005h",
           "Description:       Driver ORB-R7"}},
      {10, {"Number of task:    10", "Type of task:      NI", "Number of program: a014h"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task);
    EXPECT_EQ(m->ReadTaskInfo(c.task), 0);
    EXPECT_EQ(Lines(*m), c.lines);
    for (const TaskInfoLine& l : m->taskLines) {
      EXPECT_EQ(l.kind, 2u);
      // No line of this view stands for a byte in memory, so none has an offset.
      EXPECT_EQ(l.offset, TaskInfoLine::kNoByte);
    }
  }
  // The same 0x8E0 that the task scan passes over is a failure when this one task is asked for.
  EXPECT_EQ(m->ReadTaskInfo(6), 0x08E0);  // the program's code is the result
  orbcall::orb_clear_error();
}

TEST_F(CpuModuleTest, PdtViewListsProceduresAsLinearAddresses) {
  auto m = Connected(2);
  // Program 12 runs on a real-mode processor, so segment and offset are combined: 1000:0010 is
  // 0x1000 * 16 + 0x10 = 0x10010.
  ASSERT_EQ(m->ReadPdtInfo(12), 0);
  const std::vector<std::string> realMode = {
      "PDT", "Type of PDT: \t1", "Size of PDT head: \t32 bytes", "Number of procedures: \t4",
      "Number of program: \t5678h", "Version of program: \t1", "Revision of program: \tA",
      "Type of processor: \t80286", "Type of co. processor: \t8087", "Programming language: \tC",
      "Type of program: \tUser", "Flags: \t0h", "Interrupt: \t0h", "Start address of data area: \t10000h",
      "End address of data area: \t10010h", "Size of parameter area: \t0 bytes",
      "Start address of hypertext area: \t6000h", "Address of procedure 0 (main): \t10010h",
      "Address of procedure 1 (auto init): \t20020h", "Address of procedure 2 (user): \t30030h",
      "Address of procedure 3 (user): \t40040h"};
  EXPECT_EQ(Lines(*m), realMode);

  // An ARM program's addresses are taken as they are; the first two are always listed.
  ASSERT_EQ(m->ReadPdtInfo(11), 0);
  std::vector<std::string> arm = Lines(*m);
  // 17 lines of head data plus two procedures, although the bench gives this program only one.
  ASSERT_EQ(arm.size(), 19u);
  EXPECT_EQ(arm[7], "Type of processor: \tARMV4I");
  EXPECT_EQ(arm[10], "Type of program: \tSystem");
  EXPECT_EQ(arm[17], "Address of procedure 0 (main): \t80001000h");
  // The missing second procedure is listed with address 0.
  EXPECT_EQ(arm[18], "Address of procedure 1 (auto init): \t0h");

  // A failing user procedure ends the view with its code, the error cleared.
  B().Inject(bench::Fault{.call = "orb_task_info", .code = 0x0109, .count = 1, .skip = 10});
  // Ten calls pass and the eleventh, for procedure 2, fails. The lines of procedures 2 and 3 are
  // therefore missing, and those gathered before stay.
  EXPECT_EQ(m->ReadPdtInfo(12), 0x0109);
  EXPECT_EQ(Lines(*m).size(), realMode.size() - 2);
  EXPECT_EQ(B().Pending(bench::Family::Orb), 0);
}

// The sixth line depends on the type: an NI task shows its activations, the others their interrupt
// number.
TEST_F(CpuModuleTest, TdtViewByTaskType) {
  auto m = Connected(2);
  struct Case {
    WORD task;
    const char *flags, *count;
  } cases[] = {
      {1, "Flags: \t0h", "Number of activations: \t0"},
      {2, "Flags: \t1h", "Number of interrupt: \t7bh"},
      {3, "Flags: \t2h", "Number of interrupt: \t91h"},
      {5, "Flags: \t3h", "Number of interrupt: \t5h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task);
    ASSERT_EQ(m->ReadTdtInfo(c.task), 0);
    // These tasks have no data size, so the data area starts and ends at the same address.
    const std::vector<std::string> expected = {
        "TDT", "Type of TDT: \t1", "Length of TDT: \t32 bytes", "Number of task: \t" + std::to_string(c.task),
        c.flags, c.count, "Number of parameter: \t0 bytes", "Number of procedures: \t0", "Address of PDT: \t0h",
        "Address of hypertext: \t0h", "Start address of data area: \t10000h", "End address of data area: \t10000h"};
    EXPECT_EQ(Lines(*m), expected);
  }
  // Task 12 is the one with both addresses set in the bench, which shows that the zeros above
  // aren't fixed text.
  ASSERT_EQ(m->ReadTdtInfo(12), 0);
  EXPECT_EQ(Lines(*m)[9], "Address of hypertext: \t6000h");
  EXPECT_EQ(Lines(*m)[8], "Address of PDT: \t5000h");
}

TEST_F(CpuModuleTest, ParameterAndDataViewsListBytesUpTo10000) {
  auto m = Connected(2);
  // The five bytes lie around the limits of what is shown as a character: 15h to 7dh appear as
  // they are, 14h and 7eh as a blank. The start address is 20h above the bench's parameterBase.
  ASSERT_EQ(m->ReadParameterArea(16), 0);
  const std::vector<std::string> expected = {
      "Parameter", "Start address of parameter area: \t3020h", "Number of parameter: \t5 bytes",
      "Parameter:\tValue:", "dec  hex\tdec hex ASCII",
      "0000 0000h\t020 14h ' '", "0001 0001h\t021 15h '\x15'", "0002 0002h\t031 1fh '\x1f'",
      "0003 0003h\t125 7dh '}'", "0004 0004h\t126 7eh ' '"};
  EXPECT_EQ(Lines(*m), expected);
  for (size_t i = 0; i < m->taskLines.size(); ++i) {
    const TaskInfoLine& l = m->taskLines[i];
    EXPECT_EQ(l.kind, 4u);
    // Five heading lines come first, so the line at index 5 stands for byte 0. The offset ties a
    // line to the byte it shows.
    EXPECT_EQ(l.offset, i < 5 ? TaskInfoLine::kNoByte : DWORD(i - 5));
  }
  EXPECT_EQ(m->taskLines[8].value, 0x7Du);

  ASSERT_EQ(m->ReadParameterArea(13), 0);
  // Exactly 10000 bytes are still listed in full.
  EXPECT_EQ(m->taskLines.size(), 5u + 10000u);
  EXPECT_EQ(Lines(*m).back(), "9999 270fh\t015 0fh ' '");
  ASSERT_EQ(m->ReadParameterArea(14), 0);
  // One byte more and the list is replaced by a single note after the five headings, six lines in
  // all.
  EXPECT_EQ(Lines(*m).back(), "See Memory Page");
  EXPECT_EQ(m->taskLines.size(), 6u);

  // The data area: one byte written, then listed; an end below the start is not listed.
  ASSERT_EQ(m->WriteTaskData(16, 1, 0x41), 0);
  ASSERT_EQ(m->ReadDataArea(16), 0);
  EXPECT_EQ(Lines(*m), (std::vector<std::string>{
                           "Data", "Start address of data area: \t10000h", "End address of data area: \t10003h",
                           "Number of data: \t3 bytes", "Data:\tValue:", "dec  hex\tdec hex ASCII",
                           "0000 0000h\t000 00h ' '", "0001 0001h\t065 41h 'A'", "0002 0002h\t000 00h ' '"}));
  // Kind 8 marks the data view, as 4 does the parameter view. There are six headings here because
  // the end address has its own line, so index 7 is byte 1.
  EXPECT_EQ(m->taskLines[7].kind, 8u);
  EXPECT_EQ(m->taskLines[7].offset, 1u);
  ASSERT_EQ(m->ReadDataArea(15), 0);
  // The size is computed without a sign: 0x1000 - 0x2000 gives 0xFFFFF000, or 4294963200. That is
  // above the limit, so the note appears instead of a list.
  EXPECT_EQ(Lines(*m)[3], "Number of data: \t4294963200 bytes");
  EXPECT_EQ(Lines(*m).back(), "See Memory Page");

  ASSERT_EQ(m->WriteTaskParameter(16, 2, 0x42), 0);
  ASSERT_EQ(m->ReadParameterArea(16), 0);
  EXPECT_EQ(Lines(*m)[7], "0002 0002h\t066 42h 'B'");
}

}  // namespace
