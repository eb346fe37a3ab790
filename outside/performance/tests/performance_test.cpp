// performance.so on a bench: its report for a module, equal for equal settings, its checks of
// the arguments, and its failures for an empty position, a faulty scratch register and an
// injected driver fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/bench_test.h"

namespace {

using TestModuleFn = WORD(WINAPI*)(WORD, WORD, WORD, DWORD, DWORD, DWORD, DWORD, DWORD, char*);

// Slot 2 holds a module without faults. In slot 5, key 124 is port 0x7C, the scratch register,
// whose bit 0x0100 reads back as 0. Slot 7 stays empty for the test of a missing module.
const char kBench[] = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
  {"slot": 2, "kind": "T-A07", "variant": 3, "version": "B2"},
  {"slot": 5, "kind": "T-A07", "stuckBits": {"124": "0x0100"}}
]}]})";

class Performance : public bench::BenchTest {
 protected:
  void SetUp() override {
    BenchTest::SetUp();
    UseBench(kBench);
    StartOrbw32();
    test_ = reinterpret_cast<TestModuleFn>(GetProcAddress(LoadLibraryA("performance.dll"), "TestModule"));
    ASSERT_NE(test_, nullptr) << w32::LastLoadErrorText();
    // The installation's driver folder, as the Performance page passes it.
    folder_ = "Z:" + krt::testing::BuildDir() + "/driver/";
    // The report repeats the folder exactly as it was passed, so folder_ must already have its
    // final form when the expected text is built from it.
    for (char& c : folder_)
      if (c == '/') c = '\\';
  }
  struct Run {
    WORD result;
    std::string text;
  };
  // The buffer carries the folder in and the report out, as TestModule expects. An empty folder
  // argument stands for folder_; size must be at least 1, because size - 1 is computed unsigned.
  Run Test(WORD slot, DWORD speed = 100, DWORD cache = 3, DWORD level = 0, DWORD assembler = 0, DWORD size = 10300,
           std::string folder = {}) {
    // The filler has no zero byte, so a terminator found after the call was written by this
    // function or by TestModule, not left over from the allocation.
    std::vector<char> buffer(size, '#');
    std::string in = folder.empty() ? folder_ : folder;
    in.copy(buffer.data(), std::min(in.size(), size_t(size - 1)));
    buffer[std::min(in.size(), size_t(size - 1))] = 0;
    WORD result = test_(0, slot, 0, speed, cache, level, assembler, size, buffer.data());
    EXPECT_NE(std::find(buffer.begin(), buffer.end(), '\0'), buffer.end()) << "the text ends inside the buffer";
    return {result, buffer.data()};
  }
  TestModuleFn test_ = nullptr;
  std::string folder_;
};

TEST_F(Performance, ReportsEachAccessKindFromTheTimingModel) {
  const Run run = Test(2);
  ASSERT_EQ(run.result, 0) << run.text;
  // At 100 MHz with write back, 24 instructions of 1.2 cycles take 288 ns. A byte or word adds 500
  // ns of bus time, a double word 1000 ns, giving 788 and 1288 ns. The counts are the 64-byte
  // window divided by the width; word writes have count 0 at level 0 and get no row.
  EXPECT_EQ(run.text,
            "Performance test of the Tarbus module at board 0, slot 2, layer 0\r\n"
            "Module type 20, variant 3, version B.2\r\n"
            "Register window at 0x2200, enable word 0x0000\r\n"
            "CPU 100 MHz, cache write back (3), error-check level 0, C access loop\r\n"
            "Driver folder: " + folder_ + "\r\n"
            "Error check: none\r\n"
            "\r\n"
            "Access        Count  Time/access    Accesses/s       Bytes/s\r\n"
            "byte read        64     788.0 ns       1269036       1269036\r\n"
            "word read        32     788.0 ns       1269036       2538071\r\n"
            "dword read       16    1288.0 ns        776398       3105590\r\n");
  // Equal settings, equal report; other settings, other times.
  EXPECT_EQ(Test(2).text, run.text);
  const Run strict = Test(2, 33, 1, 10, 1);
  ASSERT_EQ(strict.result, 0) << strict.text;
  EXPECT_NE(strict.text.find("CPU 33 MHz, cache off (1), error-check level 10, assembler access loop\r\n"),
            std::string::npos);
  EXPECT_NE(strict.text.find("Error check: 6 patterns written to the scratch register and read back unchanged\r\n"),
            std::string::npos);
  // The assembler loop with checking has 6 + 3 instructions of 4 cycles: 36 cycles at 33 MHz are
  // 1090.9 ns, plus 500 ns for the bus.
  EXPECT_NE(strict.text.find("word write        6    1590.9 ns"), std::string::npos) << strict.text;
  // The scratch register holds what it held before.
  WORD scratch = 0xBEEF;
  auto read = reinterpret_cast<DWORD(WINAPI*)(WORD, WORD, WORD, DWORD, DWORD, DWORD, void*)>(
      GetProcAddress(LoadLibraryA("orbw32.dll"), "orb_read_port"));
  ASSERT_EQ(read(0, 2, 0, 0x7C, 1, 2, &scratch), 0u);
  // The last pattern written is 0xFF00, so a missing restore would show here, and the preset
  // 0xBEEF would show a read that stored nothing.
  EXPECT_EQ(scratch, 0);
}

TEST_F(Performance, RefusesWhatThePageNeverPasses) {
  struct Case {
    DWORD speed, cache, level, assembler;
    std::string folder;
    const char* text;
  };
  // Each case spoils one argument and keeps the others valid, so the expected text can come from
  // one check only. Cache modes 0 and 4 lie just outside the accepted 1 to 3.
  const Case cases[] = {
      {50, 3, 0, 0, "", "Performance test failed: unknown CPU speed 50 MHz\r\n"},
      {100, 4, 0, 0, "", "Performance test failed: unknown cache mode 4\r\n"},
      {100, 0, 0, 0, "", "Performance test failed: unknown cache mode 0\r\n"},
      {100, 3, 5, 0, "", "Performance test failed: unknown error-check level 5\r\n"},
      {100, 3, 0, 2, "", "Performance test failed: the assembler switch must be 0 or 1\r\n"},
      {100, 3, 0, 0, "Z:\\no\\such\\driver\\",
       "Performance test failed: the driver folder \"Z:\\no\\such\\driver\\\" does not exist\r\n"},
  };
  for (const Case& c : cases) {
    const Run run = Test(2, c.speed, c.cache, c.level, c.assembler, 10300, c.folder);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.text, c.text);
  }
}

TEST_F(Performance, FailsForAnEmptyPositionAFaultyRegisterAndADriverFault) {
  Run run = Test(7);
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.text, "Performance test failed: no module identified at board 0, slot 7, layer 0 (ORBW32 error 0x0502: "
                      "No module at this position.)\r\n");
  run = Test(5, 100, 3, 10);
  EXPECT_EQ(run.result, 1);
  // Pattern 0x0000 passes despite the stuck bit, so 0xFFFF gives the first mismatch. 0x5555 and
  // 0xFF00 differ later, but only the first mismatch is reported.
  EXPECT_EQ(run.text, "Performance test failed: error check: wrote 0xFFFF to the scratch register 0x7C and read back "
                      "0xFEFF\r\n");
  EXPECT_EQ(Test(5, 100, 3, 0).result, 0);  // level 0 does not look
  // Two reads fetch the window's base and enable word, and eight more cover byte ports 0 to 7.
  // Skipping these ten makes the read of port 8 fail.
  B().Inject({.call = "orb_read_port", .code = 0x0A40, .count = 1, .skip = 10});
  run = Test(2);
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.text.rfind("Performance test failed: byte read of port 8 failed (ORBW32 error 0x0A40: ", 0), 0u);
}

TEST_F(Performance, EveryTextFitsTheBufferWithItsTerminator) {
  // The buffer brings the driver folder, so it holds at least that.
  for (DWORD size : {DWORD(folder_.size() + 1), DWORD(folder_.size() + 40)}) {
    const Run run = Test(2, 100, 3, 0, 0, size);
    EXPECT_EQ(run.result, 0);
    // The full report is longer than either buffer, so the cut text must fill all but the last
    // byte.
    EXPECT_EQ(run.text.size(), size - 1);
  }
  const Run run = Test(7, 100, 3, 0, 0, 10);
  EXPECT_EQ(run.result, 1);
  // Nine characters and the terminator fill the ten bytes. The folder is cut on the way in too,
  // but every failure text starts the same way.
  EXPECT_EQ(run.text, "Performan");
}

}  // namespace
