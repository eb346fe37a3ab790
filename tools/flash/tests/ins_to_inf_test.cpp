// INS to INF: the line normaliser, the INF text, the placement of program files and their
// 'Flash lines.
#include <cstdlib>
#include <regex>

#include "flash_fixture.h"
#include "ins_to_inf.h"

namespace {

const char* kParameterBox = "Parameter error!\r\nIn line: M8PAR 1 0 123\r\nAt parameter: 123";
const char* kSyntaxBox = "Error!\r\nSyntax error at ins file.\r\nPlease check with ins file editor.";

// Lines as they are written and as the normaliser leaves them ("" refused; a box it shows).
TEST(NormalizeInsLine, CommandsArePaddedOthersRefused) {
  const struct {
    const char* in;
    const char* out;  // nullptr: refused
    const char* box;
  } cases[] = {
      {"m8inst qv8d0600.lib 600 1 0 0 1000", "M8INST QV8D0600.LIB 0600 0001 00 000000 00001000", nullptr},
      {"  M6INST SERLOOP.EXE 0600 0010 00 000000 00001000  ", "M6INST SERLOOP.EXE 0600 0010 00 000000 00001000", nullptr},
      {"M7INST   A.LIB 600  1 0 0 1000", "M7INST A.LIB 0600 0001 00 000000 00001000", nullptr},
      {"M8DEVICE 5 x y", "M8DEVICE 0005 X Y", nullptr},
      {"m7par 1 0 12 3", "M7PAR 0001 0000 12 03", nullptr},
      {"M6PROC 1234 abcd", "M6PROC 1234 ABCD", nullptr},
      {"M8FUNC 1 2 3 4", "M8FUNC 0001 0002 03 04", nullptr},
      {"M8CMD 1 2 3", "M8CMD 01 02 03", nullptr},
      {"  ' a comment ", "' A COMMENT", nullptr},
      {"; note", "; NOTE", nullptr},
      {"   ", "", nullptr},
      {"M8INST A.LIB 600 1 0 0", nullptr, nullptr},       // six fields
      {"M8PROC 1 2 3", nullptr, nullptr},                 // four fields
      {"M8CMD 1 2", nullptr, nullptr},
      {"M8PAR 1 0 123", nullptr, kParameterBox},
      {"M8PROC 12345 1", nullptr, "Parameter error!\r\nIn line: M8PROC 12345 1\r\nAt parameter: 12345"},
      {"M8PAR\t1 0 12", nullptr, nullptr},                // a tab separates nothing
      {"M2INST A.LIB 600 1 0 0 1000", nullptr, nullptr},
      {"ORBRESET BOARD=0", nullptr, nullptr},
      {"M9PAR 1 0 12", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    krt::testing::BoxResponder boxes;
    CString line = c.in;
    EXPECT_EQ(flash::NormalizeInsLine(line), c.out ? 0 : 1);
    if (c.out) {
      EXPECT_STREQ(line, c.out);
    }
    ASSERT_EQ(boxes.Count(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(boxes.Boxes()[0].text, c.box);
      EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONSTOP);
    }
  }
}

class Conversion : public FlashTest {
 protected:
  void SetUp() override {
    FlashTest::SetUp();
    UseBench(R"({"boards": [{"board": 1, "kind": "QVX-8", "flash": true}]})");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  }
  // Writes a program file under C:\INS with a last-write time (UTC).
  void Program(const std::string& name, size_t size, const SYSTEMTIME& utc) {
    std::string bytes(size, 0);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 1);
    Write(name, bytes);
    HANDLE h = CreateFileA(("C:\\INS\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
    CloseHandle(h);
  }
};

// A zone three hours east of UTC for the test's life.
class EastZone {
 public:
  EastZone() {
    if (const char* tz = std::getenv("TZ")) saved_ = tz, had_ = true;
    setenv("TZ", "<+03>-3", 1);
    tzset();
  }
  ~EastZone() {
    if (had_) setenv("TZ", saved_.c_str(), 1); else unsetenv("TZ");
    tzset();
  }

 private:
  std::string saved_;
  bool had_ = false;
};

// The INF text of a file with every kind of line: normalised lines, the MxINST line in its
// columns with its 'Flash line (address, size, local last-write time), the blank lines and
// comment, then the creation line.
TEST_F(Conversion, InfTextOfAnInsFile) {
  EastZone zone;
  Program("QV8D0600.LIB", 0x1234, {2010, 8, 0, 23, 10, 32, 53, 0});
  Program("A.LIB", 15, {2024, 1, 0, 2, 21, 0, 0, 0});
  const std::string ins = Write("TASKS.INS",
                                "' tasks\r\n"
                                "m8inst qv8d0600.lib 600 1 0 0 1000\r\n"
                                "\r\n"
                                "M8INST A.LIB 601 2 3 4 5\r\n"
                                "  m8par 1 0 12 34  \r\n");
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\INS"));  // where the programs are looked for
  SYSTEMTIME before;
  GetLocalTime(&before);
  DWORD next = 0;
  WORD task = 0;
  ASSERT_EQ(lib.install(ins.c_str(), 0, 0x2000, &next, &task), 0);
  EXPECT_EQ(task, 0x3FF);
  EXPECT_EQ(next, 0x3240u + 16);  // 0x1234 bytes at 0x2000, then 15 bytes at 0x3240
  const std::string inf = Read("TASKS.inf");
  const std::string body =
      "' TASKS\r\n"
      "M8INST QV8D0600.LIB0600 0001 00 000000 00001000\r\n"
      "'Flash 00002000 00001234 23.08.2010 13:32:52\r\n"
      "\r\n"
      "M8INST A.LIB       0601 0002 03 000004 00000005\r\n"
      "'Flash 00003240 0000000F 03.01.2024 00:00:00\r\n"
      "M8PAR 0001 0000 12 34\r\n"
      "\r\n"  // the empty read at the end of the file
      "\r\n' Creation: ";
  ASSERT_EQ(inf.substr(0, body.size()), body);
  std::smatch m;
  const std::string creation = inf.substr(body.size());
  ASSERT_TRUE(std::regex_match(creation, m, std::regex(R"((\w{3}) (\w{3}) ([ \d]\d) (\d\d):\d\d:\d\d (\d{4})\r\n)")))
      << creation;
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  EXPECT_EQ(m[1], kDays[before.wDayOfWeek]);
  EXPECT_EQ(m[2], kMonths[before.wMonth - 1]);
  EXPECT_EQ(std::stoi(m[3]), before.wDay);
  EXPECT_EQ(std::stoi(m[5]), before.wYear);
  // A file without a newline at its end gets one blank line before the creation line.
  const std::string bare = Write("BARE.INS", "M8PROC 1 2");
  ASSERT_EQ(lib.install(bare.c_str(), 0, 0, &next, &task), 0);
  EXPECT_EQ(Read("BARE.inf").substr(0, 32), "M8PROC 0001 0002\r\n\r\n' Creation: ");
}

// What the conversion refuses: its result and the boxes, in order.
TEST_F(Conversion, RefusedFiles) {
  Program("PROG.LIB", 10, {2020, 1, 0, 1, 0, 0, 0, 0});
  krt::testing::WriteHostFile(Host("DIR.inf/x"), "");  // DIR.inf is a folder: it cannot be created
  const struct {
    const char* name;  // under C:\INS; nullptr: the path itself is `path`
    const char* path;
    const char* text;
    WORD result;
    std::vector<std::string> boxes;
  } cases[] = {
      {"T1.INS", nullptr, "M8INST PROG.LIB 600 3FF 0 0 1000\r\n", 300,
       {"Error!\r\nTasknumber 0x3ff is used by flash loader."}},
      {"T2.INS", nullptr, "M8INST LONGPROGRAM.LIB 600 03ff 0 0 1000\r\n", 300,
       {"Error!\r\nTasknumber 0x3ff is used by flash loader."}},
      {"T3.INS", nullptr, "M8INST PROG.LIB 600 1 0 0\r\n", 100, {kSyntaxBox}},
      {"T4.INS", nullptr, "M8PROC 1 2 3\r\n", 100, {kSyntaxBox}},
      {"T5.INS", nullptr, "M8PAR 1 0 123\r\n", 100, {kParameterBox, kSyntaxBox}},
      {"T6.INS", nullptr, "M8INST PROGRAM 600 1 0 0 1000\r\n", 300, {"Error!\r\nWrong file name at MxINST command."}},
      {"T7.INS", nullptr, "M8INST MISSING.LIB 600 1 0 0 1000\r\n", 1,
       {"Error!\r\nError at opening file: MISSING.LIB\r\nPlease check if file is in selected ins file directory."}},
      {"DIR.INS", nullptr, "M8PROC 1 2\r\n", 100, {"Error!\r\nError at opening inf file."}},
      {nullptr, "C:\\INS\\ABSENT.INS", nullptr, 100, {"Error!\r\nError at opening ins file."}},
      {nullptr, "C:\\INS.D\\TASKS", nullptr, 200, {"Error!\r\nNo ins file selected."}},
  };
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\INS"));
  for (const auto& c : cases) {
    const std::string path = c.name ? Write(c.name, c.text) : c.path;
    SCOPED_TRACE(path);
    krt::testing::BoxResponder seen;
    DWORD next = 7;
    WORD task = 0;
    EXPECT_EQ(lib.install(path.c_str(), 0, 0x100, &next, &task), c.result);
    std::vector<std::string> texts;
    for (const auto& b : seen.Boxes()) texts.push_back(b.text);
    EXPECT_EQ(texts, c.boxes);
    EXPECT_EQ(next, 0x100u);
  }
}

// The 'Flash line: stored address in the flash, the address itself elsewhere; the next
// file starts 16-byte aligned with at least one byte between.
TEST_F(Conversion, FlashLineAndPlacement) {
  char line[32] = {};
  DWORD address = 0x2000;
  lib.flashLine(line, 0x1234, &address, 2);
  EXPECT_STREQ(line, "'Flash FFF82000 00001234");
  EXPECT_EQ(address, 0x3240u);
  address = 0x2000;
  lib.flashLine(line, 0x1234, &address, 0);
  EXPECT_STREQ(line, "'Flash 00002000 00001234");
  for (auto [size, step] : {std::pair<DWORD, DWORD>{0, 16}, {15, 16}, {16, 32}, {17, 32}}) {
    address = 0x100;
    lib.flashLine(line, size, &address, 1);
    EXPECT_EQ(address, 0x100 + step) << size;
  }
}

// The last-write time in local time, in two-second steps; a missing file gives 1.
TEST_F(Conversion, FileDateInLocalTime) {
  EastZone zone;
  Program("PROG.LIB", 1, {2026, 12, 0, 31, 22, 16, 43, 0});
  char text[32] = {};
  ASSERT_EQ(lib.fileDate("C:\\INS\\PROG.LIB", text), 0);
  EXPECT_STREQ(text, " 01.01.2027 01:16:42\n");
  EXPECT_EQ(lib.fileDate("C:\\INS\\NONE.LIB", text), 1);
}

// Measuring and RAM modes write the same INF; mode 1 copies the programs into board RAM
// at their places, mode 0 leaves the board alone.
TEST_F(Conversion, ModesWriteOneInfSize) {
  Program("P1.LIB", 300, {2020, 1, 0, 1, 0, 0, 0, 0});
  Program("P2.LIB", 20, {2020, 1, 0, 1, 0, 0, 0, 0});
  const std::string ins = Write("M.INS", "M8INST P1.LIB 600 1 0 0 1000\r\nM8INST P2.LIB 601 2 0 0 1000\r\n");
  ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\INS"));
  auto ram = [](DWORD address, WORD count) {
    std::string bytes(count, '\0');
    EXPECT_EQ(qv8_set_ram_pointer(address), 0);
    EXPECT_EQ(qv8_read_ram(count, bytes.data()), 0);
    return bytes;
  };
  size_t sizes[2] = {};
  for (BYTE mode : {0, 1}) {
    DWORD next = 0;
    WORD task = 0;
    ASSERT_EQ(lib.install(ins.c_str(), mode, 0x20000, &next, &task), 0);
    EXPECT_EQ(next, 0x20000u + 0x130 + 0x20);
    sizes[mode] = Read("M.inf").size();
    EXPECT_EQ(ram(0x20000 + 0x130, 20) == Read("P2.LIB"), mode == 1) << int(mode);
  }
  EXPECT_EQ(ram(0x20000, 300), Read("P1.LIB"));
  EXPECT_EQ(sizes[0], sizes[1]);
}

// The decorated names of Windows reach the exports; the six line converters are there and
// return at once; upper case is for a to z only.
TEST_F(Conversion, DecoratedNamesAndLineHelpers) {
  HMODULE flash = LoadLibraryA("flash");
  ASSERT_NE(flash, nullptr);
  for (const char* name : {"_qv_convert_line_M8DEVICE@4", "_qv_convert_line_M8INST@4", "_qv_convert_line_M8PAR@4",
                           "_qv_convert_line_M8PROC@4", "_qv_convert_line_M8CMD@4", "_qv_convert_line_M8FUNC@4"}) {
    auto convert = reinterpret_cast<void(WINAPI*)(DWORD)>(GetProcAddress(flash, name));
    ASSERT_NE(convert, nullptr) << name;
    convert(0x12345678);
  }
  auto upcase = reinterpret_cast<DWORD(WINAPI*)(char*)>(GetProcAddress(flash, "_qv_upcase_line@4"));
  ASSERT_NE(upcase, nullptr);
  char line[] = "m8par a\xe4z 1";
  EXPECT_EQ(upcase(line), 11u);
  EXPECT_STREQ(line, "M8PAR A\xe4Z 1");
}

}  // namespace
