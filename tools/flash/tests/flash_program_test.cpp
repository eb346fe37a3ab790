// The unattended installation on QVX-8 and QVX-6 benches: what it leaves in the flash, what
// the board installs from it after a reset, and how it fails.
#include <regex>

#include "flash_fixture.h"
#include "krt1.h"

namespace {

// Flashes of 4 KB sectors keep the bench's state small; board 4 has 64 KB for the user.
const char* kBench = R"({"boards": [
  {"board": 1, "kind": "QVX-8", "qvx": {"flash": {"sectorExp": 12}}},
  {"board": 3, "kind": "QVX-6", "qvx": {"flash": {"sectorExp": 12}}},
  {"board": 2, "kind": "QVX-2"},
  {"board": 4, "kind": "QVX-8", "qvx": {"flash": {"sizeExp": 17, "sectorExp": 12}}}]})";

class FlashProgram : public FlashTest {
 protected:
  void SetUp() override {
    FlashTest::SetUp();
    UseBench(kBench);
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  }
  // Installs the old installation's task 0x20 on the board through its flash, as a
  // previous run would have left it.
  WORD Run(WORD type, WORD board, const std::string& ins, const char* comment = "Serial tasks") {
    return lib.program(type, board, "ROM", ins.c_str(), comment);
  }
};

// The flash byte by byte after a run: header, loader, INF text, programs, the Zox untouched;
// the INS folder stays current with the loader copied into it.
TEST_F(FlashProgram, WritesTheInstallationByteByByte) {
  const std::string ins = Tasks("SUB");
  const std::string zox = FlashBytes(1, 0x70000, 0x10000);
  SYSTEMTIME before;
  GetLocalTime(&before);
  ASSERT_EQ(Run(8, 1, ins), 0);
  EXPECT_EQ(boxes.Count(), 0u);
  char current[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(sizeof current, current);
  EXPECT_STREQ(current, "C:\\INS\\SUB");
  EXPECT_EQ(Read("SUB/loader.lib"), Loader());

  const std::string loader = Loader(), inf = Read("SUB/TASKS.inf");
  const uint32_t infOffset = 0x100 + static_cast<uint32_t>(loader.size());
  const uint32_t p1 = infOffset + static_cast<uint32_t>(inf.size()), p2 = flash::NextPlacement(p1, 0x123);
  const uint32_t end = flash::NextPlacement(p2, 16);
  const std::string h = FlashBytes(1, 0, 256);
  EXPECT_EQ(U32(h, 0), 0x55AAAA55u);
  EXPECT_EQ(static_cast<uint8_t>(h[4]), 0xFF);
  EXPECT_EQ(h[5], 2);
  EXPECT_EQ(U16(h, 6), 234);
  EXPECT_EQ(U16(h, 8), loader.size());
  EXPECT_EQ(U32(h, 10), infOffset - 0x80000);
  EXPECT_EQ(U32(h, 14), infOffset - 0x80000 + inf.size());
  EXPECT_EQ(U32(h, 18), end - 0x7FFFF);
  EXPECT_EQ(U32(h, 22), 0xFFFEFFFFu);
  EXPECT_EQ(U32(h, 26), 0xFFFF0000u);
  std::smatch m;
  const std::string stamp = h.substr(30, 18);
  ASSERT_TRUE(std::regex_match(stamp, m, std::regex(R"((\d\d)\.(\d\d)\.(\d{4})(\d\d):(\d\d):(\d\d))"))) << stamp;
  SYSTEMTIME written = {static_cast<WORD>(std::stoi(m[3])), static_cast<WORD>(std::stoi(m[2])), 0,
                        static_cast<WORD>(std::stoi(m[1])), static_cast<WORD>(std::stoi(m[4])),
                        static_cast<WORD>(std::stoi(m[5])), static_cast<WORD>(std::stoi(m[6])), 0};
  SYSTEMTIME after;
  GetLocalTime(&after);
  before.wMilliseconds = 0;
  FILETIME b, w, a;
  ASSERT_TRUE(SystemTimeToFileTime(&before, &b) && SystemTimeToFileTime(&written, &w) && SystemTimeToFileTime(&after, &a));
  EXPECT_LE(CompareFileTime(&b, &w), 0);
  EXPECT_LE(CompareFileTime(&w, &a), 0);
  EXPECT_EQ(h.substr(48, 13), std::string("Serial tasks\0", 13));
  EXPECT_EQ(h.substr(61, 172), std::string(172, '\0'));
  EXPECT_EQ(h[233], ' ');
  const uint8_t record[22] = {0x16, 1, 0x24, 0, 0xFF, 0x03, 0x00, 0xFF, 0, 0, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0, 0};
  EXPECT_EQ(h.substr(234), std::string(reinterpret_cast<const char*>(record), 22));

  EXPECT_EQ(FlashBytes(1, 0x100, loader.size()), loader);
  EXPECT_EQ(FlashBytes(1, infOffset, inf.size()), inf);
  char line[64];
  std::snprintf(line, sizeof line, "'Flash %08X 00000123 ", p1 - 0x80000);
  EXPECT_NE(inf.find(line), std::string::npos) << inf;
  EXPECT_EQ(FlashBytes(1, p1, 0x123), Read("SUB/QV8D0600.LIB"));
  EXPECT_EQ(FlashBytes(1, p1 + 0x123, p2 - p1 - 0x123), std::string(p2 - p1 - 0x123, '\xFF'));
  EXPECT_EQ(FlashBytes(1, p2, 16), Read("SUB/A.LIB"));
  EXPECT_EQ(FlashBytes(1, p2 + 16, 0x70000 - p2 - 16), std::string(0x70000 - p2 - 16, '\xFF'));
  EXPECT_EQ(FlashBytes(1, 0x70000, 0x10000), zox);
  uint8_t state = 9;
  B().View(1, [&](const bench::Board* bd) { return state = bd->qvx.flash.softState, 0; });
  EXPECT_EQ(state, 0);  // programming ended
}

// The comment field: blanks, the text and zero bytes up to the 185th byte.
TEST_F(FlashProgram, CommentField) {
  const std::string ins = Tasks("C");
  const std::string l185(185, 'c'), l200 = std::string(185, 'd') + std::string(15, 'e');
  for (const auto& [comment, field] : {std::pair<std::string, std::string>{"", std::string(185, '\0') + " "},
                                       {l185, l185 + " "},
                                       {l200, std::string(185, 'd') + " "}}) {
    ASSERT_EQ(Run(8, 1, ins, comment.c_str()), 0);
    EXPECT_EQ(FlashBytes(1, 48, 186), field) << comment.size();
    flash::FlashHeader header;
    ASSERT_EQ(lib.header(0, 0x11, &header), 0);
    EXPECT_EQ(flash::FlashComment(header), field.substr(0, field.find('\0'))) << comment.size();
  }
}

// After a run, a reset installs the INS file's tasks and parameters from the flash, on a
// QVX-8 and on a QVX-6.
TEST_F(FlashProgram, ResetInstallsFromTheFlash) {
  const std::string ins = Tasks("R");
  for (auto [type, board] : {std::pair<WORD, WORD>{8, 1}, {6, 3}}) {
    SCOPED_TRACE(type);
    ASSERT_EQ(Run(type, board, ins), 0);
    auto reset = type == 8 ? &qv8_reset : &qv6_reset;
    ASSERT_EQ(reset(board, 0, 0, 0, 0, nullptr, "ROM", 100), 0);
    EXPECT_EQ(qv8_get_pgm_installed(0x3FF), 0xFF00);
    EXPECT_EQ(qv8_get_pgm_installed(0x10), 0x600);
    EXPECT_EQ(qv8_get_pgm_installed(0x11), 0x601);
    EXPECT_EQ(qv8_read_par_byte(0x10, 0x20), 0xAA);
    EXPECT_EQ(qv8_read_par_byte(0x10, 0x21), 0xBB);
  }
  EXPECT_EQ(boxes.Count(), 0u);
}

// A loader.lib beside the INS file stays and is the one programmed.
TEST_F(FlashProgram, ExistingLoaderIsKept) {
  const std::string ins = Tasks("K");
  Write("K/loader.lib", std::string("OWN!\x00\xFF" "9Z own loader", 19));
  ASSERT_EQ(Run(8, 1, ins), 0);
  EXPECT_EQ(Read("K/loader.lib"), std::string("OWN!\x00\xFF" "9Z own loader", 19));
  EXPECT_EQ(FlashBytes(1, 0x100, 19), Read("K/loader.lib"));
  EXPECT_EQ(U16(FlashBytes(1, 8, 2), 0), 19);
}

// The default bench's board 1.
TEST_F(FlashProgram, DefaultBenchBoardOne) {
  bench::Bench::Install(nullptr);
  ASSERT_NE(bench::Bench::Current(), nullptr);
  const std::string ins = Tasks("D");
  ASSERT_EQ(Run(8, 1, ins), 0);
  ASSERT_EQ(qv8_reset(1, 0, 0, 0, 0, nullptr, "ROM", 100), 0);
  EXPECT_EQ(qv8_get_pgm_installed(0x10), 0x600);
  EXPECT_EQ(qv8_get_pgm_installed(0x11), 0x601);
}

// Failures before the erase leave the old installation in the flash and the board as it was.
TEST_F(FlashProgram, RefusedBeforeTheFlashIsTouched) {
  const std::string good = Tasks("OLD");
  ASSERT_EQ(Run(8, 1, good), 0);
  const std::vector<uint8_t> old = Flash(1);
  Write("F/QV8D0600.LIB", "x");
  const struct {
    WORD type;
    std::string path, text;
    std::vector<std::string> boxes;
  } cases[] = {
      {8, "C:\\INS\\F\\LOADER.INS", "M8INST QV8D0600.LIB 600 3FF 0 0 1000\r\n",
       {"Error!\r\nTasknumber 0x3ff is used by flash loader.", "Error!\r\nConversion of the ins file failed."}},
      {8, "C:\\INS\\F\\WIDE.INS", "M8PAR 1 0 123\r\n",
       {"Parameter error!\r\nIn line: M8PAR 1 0 123\r\nAt parameter: 123",
        "Error!\r\nSyntax error at ins file.\r\nPlease check with ins file editor.",
        "Error!\r\nConversion of the ins file failed."}},
      {8, "C:\\INS\\F\\NOPROG.INS", "M8INST NONE.LIB 600 1 0 0 1000\r\n",
       {"Error!\r\nError at opening file: NONE.LIB\r\nPlease check if file is in selected ins file directory.",
        "Error!\r\nConversion of the ins file failed."}},
      {8, "C:\\INS\\F\\MISSING.INS", "",
       {"Error!\r\nError at opening ins file.", "Error!\r\nConversion of the ins file failed."}},
      {8, "C:\\INS\\F\\TASKS.TXT", "' not an ins file\r\n", {"Error .INS file.\r\nNo .INS file"}},
      {8, "TASKS.INS", "", {"Error .INS file.\r\nPlease check path of file."}},
      {2, good, "", {"Error!\r\nFlash installation is only possible on boards of type 6, 7 or 8."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    if (!c.text.empty()) {
      std::string name = c.path.substr(7);
      for (char& ch : name)
        if (ch == '\\') ch = '/';
      Write(name, c.text);
    }
    krt::testing::BoxResponder seen;
    ASSERT_EQ(qv8_reset(1, 0, 0, 0, 0, nullptr, "ROM", 100), 0);
    ASSERT_EQ(qv8_transfer_and_install("C:\\INS\\F\\QV8D0600.LIB", 0, 0x30, 0x777, 0, 0, 0), 0);
    EXPECT_EQ(Run(c.type, 1, c.path), 1);
    std::vector<std::string> texts;
    for (const auto& b : seen.Boxes()) {
      texts.push_back(b.text);
      EXPECT_EQ(b.type & MB_ICONMASK, MB_ICONSTOP);
    }
    EXPECT_EQ(texts, c.boxes);
    EXPECT_TRUE(Flash(1) == old);
    EXPECT_EQ(qv8_get_pgm_installed(0x30), 0x777);  // no reset
  }
}

// The installation must fit below the Zox (here a 128 KB flash with 64 KB for the user):
// the largest program that fits passes the check (and reaches the erase, which fails here),
// one 16 bytes larger is refused before the erase.
TEST_F(FlashProgram, MustFitBelowTheZox) {
  const std::string ins = Write("FIT/FIT.INS", "M8INST BIG.LIB 600 10 0 0 1000\r\n");
  Write("FIT/BIG.LIB", "");
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\INS\\FIT"));
  DWORD next = 0;
  WORD task = 0;
  ASSERT_EQ(lib.install(ins.c_str(), 0, 0, &next, &task), 0);
  const uint32_t room = 0x10000 - 0x100 - static_cast<uint32_t>(Loader().size() + Read("FIT/FIT.inf").size());
  const uint32_t largest = (room & ~0xFu) - 16;  // its placement ends at or below the Zox
  bench::Fault fault;
  fault.call = "qv8_erase_flash_sector";
  fault.code = QVX_ERR_FLASH_PROTECTED;
  fault.count = -1;
  B().Inject(fault);
  Burn(4, {{0, "old"}});
  for (auto [size, box] : {std::pair<uint32_t, const char*>{largest, "Flash could not be erased!"},
                           {largest + 16, "Error!\r\nNot enough flash memory for this installation file!"}}) {
    SCOPED_TRACE(size);
    Write("FIT/BIG.LIB", std::string(size, 'b'));
    krt::testing::BoxResponder seen;
    EXPECT_EQ(Run(8, 4, ins), 1);
    ASSERT_FALSE(seen.Boxes().empty());
    EXPECT_EQ(seen.Boxes().back().text, box);
    EXPECT_EQ(FlashBytes(4, 0, 3), "old");
  }
}

// A board that does not react is not reset: the driver's box, then the installation's.
TEST_F(FlashProgram, BoardThatCannotBeReset) {
  UseBench(R"({"boards": [{"board": 1, "kind": "QVX-8", "flash": true, "reacting": false}]})");
  EXPECT_EQ(Run(8, 1, Tasks("N")), 1);
  ASSERT_EQ(boxes.Count(), 2u);
  EXPECT_EQ(boxes.Boxes()[0].caption, "Flash Error Handler");
  EXPECT_EQ(boxes.Boxes()[1].text, "Error!\r\nBoard could not be reset.");
}

// Without a loader anywhere the run fails after the erase: the flash holds no installation.
TEST_F(FlashProgram, MissingLoaderFailsAfterTheErase) {
  const std::string ins = Tasks("L");
  ASSERT_EQ(Run(8, 1, ins), 0);
  std::remove((Host("L/loader.lib")).c_str());
  static const w32::LazyProc<decltype(SetKrt32Path)> setBase("krt1", "SetKrt32Path");
  static const w32::LazyProc<decltype(GetKrt32Path)> getBase("krt1", "GetKrt32Path");
  char base[MAX_PATH + 1] = {};
  getBase(base);
  ASSERT_EQ(setBase("C:\\EMPTY"), 0);
  EXPECT_EQ(Run(8, 1, ins), 1);
  setBase(base);
  ASSERT_EQ(boxes.Count(), 2u);
  EXPECT_EQ(boxes.Boxes()[0].text,
            "Error!\r\nError at opening file: loader.lib\r\nPlease check if file is in selected ins file directory.");
  EXPECT_EQ(boxes.Boxes()[1].text, "Error during installation (file not found)");
  EXPECT_EQ(boxes.Boxes()[1].type & MB_ICONMASK, MB_ICONINFORMATION);
  EXPECT_EQ(FlashBytes(1, 0, 256), std::string(256, '\xFF'));
}

// A driver error while the loader, a program, the INF text or the header is programmed
// ends the run with 1 after the driver's box alone, and the header does not validate the
// installation; the next run succeeds.
TEST_F(FlashProgram, DriverErrorWhileProgrammingFailsTheRun) {
  const std::string ins = Tasks("E");
  ASSERT_EQ(Run(8, 1, ins), 0);
  const uint32_t infSize = static_cast<uint32_t>(Read("E/TASKS.inf").size());
  const uint32_t infOffset = 0x100 + static_cast<uint32_t>(Loader().size()), programs = infOffset + infSize;
  const uint32_t infBlocks = (infSize + 127) / 128;
  auto erased = [&](uint32_t offset, uint32_t count) { return FlashBytes(1, offset, count) == std::string(count, '\xFF'); };
  // Calls of qv8_program_flash: loader 1, first program 3, second 1, the INF, the header.
  for (int skip : {0, 1, 4, 5, static_cast<int>(5 + infBlocks)}) {
    SCOPED_TRACE(skip);
    bench::Fault fault;
    fault.call = "qv8_program_flash";
    fault.code = QVX_ERR_FLASH_PROTECTED;
    fault.skip = skip;
    B().Inject(fault);
    krt::testing::BoxResponder seen;
    EXPECT_EQ(Run(8, 1, ins), 1);
    ASSERT_EQ(seen.Count(), 1u);
    EXPECT_EQ(seen.Boxes()[0].caption, "Flash Error Handler");
    EXPECT_NE(U32(FlashBytes(1, 0, 4), 0), 0x55AAAA55u);
    // Nothing after the failing step was programmed.
    EXPECT_EQ(erased(programs, 0x123), skip < 1);
    EXPECT_EQ(erased(infOffset, infSize), skip < 5);
    B().ClearFaults();
    EXPECT_EQ(Run(8, 1, ins), 0);
    EXPECT_EQ(U32(FlashBytes(1, 0, 4), 0), 0x55AAAA55u);
  }
}

// The INF file is the INS file's own even when a folder's name holds ".ins".
TEST_F(FlashProgram, InfBesideAnInsInAFolderNamedInstall) {
  const std::string ins = Tasks("TOOLS.INSTALL");
  Write("TOOLS.inf", "M8PROC 1 2\r\n");  // what a search for the first ".ins" would find
  ASSERT_EQ(Run(8, 1, ins), 0);
  const std::string inf = Read("TOOLS.INSTALL/TASKS.inf");
  EXPECT_EQ(FlashBytes(1, 0x100 + static_cast<uint32_t>(Loader().size()), inf.size()), inf);
  ASSERT_EQ(qv8_reset(1, 0, 0, 0, 0, nullptr, "ROM", 100), 0);
  EXPECT_EQ(qv8_get_pgm_installed(0x11), 0x601);
}

}  // namespace
