// The INS-to-flash installer through its exports, on a CPU module of a bench built here:
// where installations go, the header and layout byte for byte, the INF text with its MDD
// program search, failures with and without a status dialog, and the INF getters.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "flash_installer.h"
#include "krt1.h"
#include "orbw32.h"
#include "testing/boxes.h"
#include "tmodule_fixture.h"
#include "win32/module.h"
#include "win32/path.h"

namespace {

constexpr char kOrb[] = "orbw32.dll";
// Declares a callable named like the driver function with an underscore behind it, such as
// orb_read_flash_. The signature is taken from the header's declaration through decltype, so a
// changed prototype shows up when the tests are compiled.
#define ORB_PROC(name) const w32::LazyProc<decltype(::name)> name##_(kOrb, #name)
ORB_PROC(orb_connect_cpu);
ORB_PROC(orb_read_flash);
ORB_PROC(orb_write_flash);
ORB_PROC(orb_erase_flash);
ORB_PROC(orb_reset_board);
ORB_PROC(orb_task_info);
#undef ORB_PROC
const w32::LazyProc<decltype(::SetMddPath)> SetMddPath_("krt1.dll", "SetMddPath");

constexpr DWORD kKiB = 1024;

std::string Bench(DWORD size, DWORD sector) {
  // The CPU module under test sits at slot 3, and slot 1 holds the module that the ORBLOADMDD
  // lines name. Size and sector are in bytes; the tests treat the last 64 KiB of a 1024 KiB flash
  // as the Zox area.
  return R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
      {"slot": 1, "kind": "T-A06/R", "variant": 2},
      {"slot": 3, "kind": "ORB-P11", "cpu": {"os": "rom", "romZox": true,
         "flash": {"manufacturer": 137, "size": )" +
         std::to_string(size) + R"(, "sectorSize": )" + std::to_string(sector) + "}}}]}]}";
}

void Put16(std::string& s, size_t at, unsigned v) {
  // Low byte first, written over existing bytes: the string does not grow, so at + 1 must already
  // lie inside it.
  s[at] = char(v & 0xFF);
  s[at + 1] = char(v >> 8 & 0xFF);
}

// An MDD program file: a DOS header of two paragraphs, the signature at 36, the module
// record at 64, the version list at 96 (entries, then the end entry) and eight dependency
// words at 160.
std::string MddProgram(unsigned number, std::vector<unsigned> dependencies = {0x8FFF},
                       std::vector<std::pair<unsigned, unsigned>> versions = {}) {
  std::string s(180, '\0');
  s[0] = 'M';
  s[1] = 'Z';
  // Two paragraphs of 16 bytes make a header of 32 bytes, and the offsets stored below count from
  // its end. So 0x20 leads to 32 + 32 = 64, 0x40 to 96 and 0x80 to 160.
  Put16(s, 8, 2);
  const char magic[] = "\x21\x43\x65\x87";
  s.replace(36, 4, magic, 4);
  Put16(s, 40, 0x20);  // module record: image offset 0x20
  Put16(s, 44, 0x40);  // version list
  Put16(s, 48, 0x80);  // dependencies
  // The program number is what a PROGNO= value is matched against; the file's name plays no part,
  // as the program choice test shows with A2.EXE.
  Put16(s, 64 + 28, number);
  size_t at = 96;
  for (auto [id, version] : versions) {
    Put16(s, at, id);
    Put16(s, at + 2, version);
    at += 4;
  }
  // The end entry follows the last version directly, or stands at 96 when the list is empty. The
  // list must stay below the dependency words at 160.
  Put16(s, at, 0xFFFF);
  Put16(s, at + 2, 0xFFDF);
  // Words not given stay zero from the string's construction. Eight dependencies fill bytes 160 to
  // 175 of the 180.
  for (size_t i = 0; i < dependencies.size(); ++i) Put16(s, 160 + 2 * i, dependencies[i]);
  return s;
}

// Installs INS texts into the simulated flash of the CPU module at slot 3 and reads the result
// back, both as raw bytes and through the getters. SetUp builds the bench, connects and supplies
// the loader and the message program; a test then adds its own files and calls Install, which
// writes test.ins and runs the installer. Get and its two wrappers return the INF text, while Read
// and Header look at the flash directly. File works relative to folder_, so a test that changes
// folder_ has to write the loader again.
class FlashInstaller : public ModuleBenchTest {
 public:
  void SetUp() override {
    ModuleBenchTest::SetUp();
    UseFlash(1024 * kKiB, 64 * kKiB);
    folder_ = home() + "/ins";
    File("tloader.bin", "KRTLOADR2CX");  // odd: stored as 12 bytes
    File("MT_MSG.EXE", "MSGPROG");      // 7 bytes
  }
  void TearDown() override {
    // The MDD folder is kept by krt1.dll and not by the fixture, so the one a test has set is
    // replaced here before the next test runs.
    SetMddPath_("");
    ModuleBenchTest::TearDown();
  }

  void UseFlash(DWORD size, DWORD sector) {
    // A new bench needs a new connection, so both are done together and cpu_ is replaced. Tests
    // that want another flash geometry call this again after SetUp.
    UseBench(Bench(size, sector));
    ASSERT_EQ(orb_connect_cpu_(0, 3, 0, nullptr, &cpu_), 0u);
  }
  void File(const std::string& name, const std::string& bytes) { krt::testing::WriteHostFile(folder_ + "/" + name, bytes); }
  std::string Ins(const std::string& name = "test.ins") { return w32::HostToWindows(folder_ + "/" + name); }

  WORD Install(const std::string& text, DWORD flags, FlashProgress* progress = nullptr) {
    File("test.ins", text);
    // Flag 1 asks for the user installation, 2 and 3 for the system one. A null progress means no
    // status dialog, and then failures are reported by the result alone.
    return a_instoflash(Ins().c_str(), cpu_, 0, 3, 0, 3, flags, progress);
  }
  std::string Read(DWORD address, DWORD length) {
    std::string s(length, '\0');
    // A failed read is recorded but does not end the test; the caller then compares against the
    // zeros the string was made with.
    EXPECT_EQ(orb_read_flash_(cpu_, 3, 0, 3, address, length, s.data()), 0u);
    return s;
  }
  void Write(DWORD address, const std::string& bytes) {
    // This programs without erasing. Programming can only clear bits, so bytes come out as given
    // only where the flash is erased.
    ASSERT_EQ(orb_write_flash_(cpu_, 3, 0, 3, address, DWORD(bytes.size()), bytes.data()), 0u);
  }
  FlashHeader Header(DWORD address) {
    std::string raw = Read(address, FlashHeader::kSize);
    return FlashHeader::FromBytes(reinterpret_cast<const BYTE*>(raw.data()));
  }
  // A version-3 header of the given INS type and User start, present.
  void PutHeader(DWORD address, DWORD insType, DWORD userStart, BYTE version = 3) {
    FlashHeader h;
    h.identifier = FlashHeader::kIdentifier;
    h.flashVersion = version;
    // Start and end are equal, so the header describes an installation with an empty INF text.
    h.infStart = address + 94;
    h.infEnd = address + 94;
    h.userStart = userStart;
    h.insType = insType;
    BYTE raw[FlashHeader::kSize];
    h.ToBytes(raw);
    Write(address, std::string(reinterpret_cast<char*>(raw), sizeof raw));
  }
  // The INF text through a getter, with a buffer of the given room (-1: plenty).
  WORD Get(bool system, std::string* text, int room = -1) {
    // The filler 0x7E makes untouched bytes visible, which is how a test can prove that nothing
    // was copied.
    std::vector<char> buffer(65536, '\x7E');
    DWORD length = room < 0 ? DWORD(buffer.size()) : DWORD(room);
    WORD r = (system ? a_get_system_ins : a_get_user_ins)(cpu_, 0, 3, 0, 3, &length, buffer.data());
    *text = std::string(buffer.data(), std::min<size_t>(length, buffer.size()));
    // Holds the length the getter reported, which may be more than the room offered: with room for
    // 5 and a text of 6, it is 6.
    lastLength_ = length;
    return r;
  }
  std::string SystemText() {
    std::string t;
    EXPECT_EQ(Get(true, &t), 0);
    return t;
  }
  std::string UserText() {
    std::string t;
    EXPECT_EQ(Get(false, &t), 0);
    return t;
  }

  DWORD cpu_ = 0;
  DWORD lastLength_ = 0;
  std::string folder_;
};

// Its INF text has 54 bytes: 29 for the line itself, now ending in a single line feed, and 25 for
// the 'FLASH line behind it. The layout tests calculate with this number.
const char kPlainIns[] = "ORBFLASHFILE FILE=\"data.bin\"\r\n";

TEST_F(FlashInstaller, PlacementOfSystemAndUserInstallations) {
  File("data.bin", std::string(100, 'D'));
  const DWORD S = 64 * kKiB;
  struct Case {
    const char* name;
    // The function gets the fixture by its base type. That compiles only because the fixture's
    // members are public: a test class may not reach protected members through a reference to its
    // base.
    void (*prepare)(FlashInstaller&);
    DWORD flags;
    // A progress structure of kind 0 has to behave like none at all, so no box may appear with it.
    bool withKindZeroProgress;
    WORD result;
    DWORD base;       // where the new header lies
    DWORD insType;
  };
  const Case cases[] = {
      {"system on a blank flash", [](FlashInstaller&) {}, 2, false, 0, 0, 1},
      {"flags 3 ask for the system installation", [](FlashInstaller&) {}, 3, false, 0, 0, 1},
      {"user on a blank flash goes to sector 0", [](FlashInstaller&) {}, 1, true, 0, 0, 0},
      {"user behind a system header", [](FlashInstaller& t) { t.PutHeader(0, 1, 3 * 64 * kKiB); }, 1, false, 0,
       3 * S, 0},
      {"user over a Flash-Version 2 system header goes to sector 0",
       [](FlashInstaller& t) { t.PutHeader(0, 1, 3 * 64 * kKiB, 2); }, 1, false, 0, 0, 0},
      {"user over a user header goes to sector 0", [](FlashInstaller& t) { t.PutHeader(0, 0, 3 * 64 * kKiB); }, 1,
       false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a blank flash. A header left by the case before would decide where the
    // next installation goes, and PutHeader could not program cleanly over it.
    ASSERT_EQ(orb_erase_flash_(cpu_, 3, 0, 3, 0, 1024 * kKiB - 1), 0u);
    c.prepare(*this);
    FlashProgress none{0, nullptr};
    krt::testing::BoxResponder boxes;
    EXPECT_EQ(Install(kPlainIns, c.flags, c.withKindZeroProgress ? &none : nullptr), c.result);
    EXPECT_EQ(boxes.Count(), 0u);
    FlashHeader h = Header(c.base);
    EXPECT_TRUE(h.Present());
    EXPECT_EQ(h.insType, c.insType);
    // The INF text starts behind the header of 94 bytes, the loader padded from 11 to 12, and the
    // 100 bytes of data. For base 0 that is 206.
    EXPECT_EQ(h.infStart, c.base + 94 + 12 + 100);
  }
  // The last case's user installation at 0: the system getter finds none.
  std::string text;
  EXPECT_EQ(Get(true, &text), 0);
  // A missing installation is not an error for the getter: it returns 0 with length 0.
  EXPECT_EQ(lastLength_, 0u);
  EXPECT_NE(UserText().find("ORBFLASHFILE FILE=\"DATA.BIN\"\n'FLASH 0000006A 00000064\n"), std::string::npos);
}

TEST_F(FlashInstaller, UserStartInSectorZeroIsRefusedBeforeAFileOpens) {
  File("data.bin", "x");
  // 0x8000 is half a sector, so a user installation there would share sector 0 with the system
  // header, and erasing for it would take that header away.
  PutHeader(0, 1, 0x8000);  // below S
  EXPECT_EQ(Install(kPlainIns, 1), FLASH_REFUSED);
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/test.inf"));
  EXPECT_TRUE(Header(0).Present());
}

TEST_F(FlashInstaller, HeaderAndLayoutByteForByte) {
  std::string data(301, '\0');
  // The pattern changes from byte to byte, so data stored at a shifted address would not compare
  // equal.
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7 + 1);
  File("data.bin", data);
  const std::string ins = "ORBFLASHFILE FILE=\"data.bin\"\r\n";
  ASSERT_EQ(Install(ins, 2), 0);

  const std::string inf = "ORBFLASHFILE FILE=\"DATA.BIN\"\n'FLASH 0000006A 0000012D\n";
  // An INF text of odd length gets a zero byte appended. This one has 54 bytes, so flash, getter
  // and file can be compared with the same string.
  ASSERT_EQ(inf.size() % 2, 0u);
  // Parts are stored at even lengths: 11 bytes of loader take 12, and 301 bytes of data take 302.
  // The INF text therefore runs from 94 + 12 + 302 = 408 to 462.
  const DWORD L = 12, P = 302, I = DWORD(inf.size());
  std::string raw = Read(0, 94);
  const BYTE* b = reinterpret_cast<const BYTE*>(raw.data());
  // The bytes are widened to DWORD before the shift, since a high byte shifted by 24 as an int
  // would run into the sign bit.
  auto u32 = [&](int at) { return DWORD(b[at]) | DWORD(b[at + 1]) << 8 | DWORD(b[at + 2]) << 16 | DWORD(b[at + 3]) << 24; };
  auto u16 = [&](int at) { return DWORD(b[at] | b[at + 1] << 8); };
  EXPECT_EQ(raw.substr(0, 4), "\x55\xAA\xAA\x55");
  EXPECT_EQ(b[4], 0xFF);
  EXPECT_EQ(b[5], 3);
  EXPECT_EQ(u16(6), 68u);
  EXPECT_EQ(u16(8), L);
  EXPECT_EQ(u32(10), 94 + L + P);
  EXPECT_EQ(u32(14), 94 + L + P + I);
  // The installation ends at 462, inside sector 0, so a user installation may start at sector 1.
  EXPECT_EQ(u32(18), 64 * kKiB);
  EXPECT_EQ(u32(22), 1024 * kKiB - 65536);
  EXPECT_EQ(u32(26), 1024 * kKiB - 65536);
  // Only the separators of the date and time are compared, as the digits depend on when the test
  // runs.
  EXPECT_EQ(raw[34], '-');
  EXPECT_EQ(raw[37], '-');
  EXPECT_EQ(raw[42], ':');
  EXPECT_EQ(raw[45], ':');
  EXPECT_EQ(raw.substr(48, 20), "generated by KRT32  ");
  EXPECT_EQ(raw.substr(68, 22), std::string("\x16\x01\x24\x00\x20\x00\x00\xA0\x00\x00\x00\x18\x00\x00\x00\x00\x00\x00\x5E\x00\x00\x00", 22));
  EXPECT_EQ(u32(90), 1u);

  EXPECT_EQ(Read(94, 12), std::string("KRTLOADR2CX\xFF"));  // the odd loader's extra byte programs nothing
  EXPECT_EQ(Read(94 + L, 301), data);
  EXPECT_EQ(Read(94 + L + P, I), inf);
  // The bytes behind the INF text are still erased, so nothing was programmed past infEnd.
  EXPECT_EQ(Read(94 + L + P + I, 16), std::string(16, '\xFF'));
  EXPECT_EQ(SystemText(), inf);
  EXPECT_EQ(krt::testing::ReadHostFile(folder_ + "/test.inf"), inf);
}

TEST_F(FlashInstaller, AWholeNumberOfSectorsTakesOneMore) {
  UseFlash(128 * kKiB, 4 * kKiB);
  // The data fills the space so that the INF text ends at exactly 8192, two whole sectors of 4
  // KiB. The user start is still sector 3 and not sector 2, because the sector count is the end
  // divided by the sector size, plus one.
  const DWORD P = 8192 - 94 - 12 - (29 + 25);  // the ORBFLASHFILE line and its 'FLASH line
  File("data.bin", std::string(P, 'd'));
  Write(2 * 4 * kKiB + 100, "used");  // sector 2 is erased for the installation
  ASSERT_EQ(Install(kPlainIns, 2), 0);
  EXPECT_EQ(Header(0).infEnd, 8192u);
  EXPECT_EQ(Header(0).userStart, 3 * 4 * kKiB);
  EXPECT_EQ(Read(2 * 4 * kKiB + 100, 4), std::string(4, '\xFF'));
}

TEST_F(FlashInstaller, AnInstallationEndsBelowTheZoxArea) {
  // 16 sectors of 64 KiB: sector 15 holds the Zox, sectors up to 14 may be used.
  const DWORD S = 64 * kKiB;
  const DWORD inf = 29 + 25;  // the ORBFLASHFILE line and its 'FLASH line
  // Here the end is 15 * S - 2, which still lies in sector 14, so the user start becomes 15 * S.
  // Two bytes more put the end at exactly 15 * S; by the rule of one more sector that needs sector
  // 15, which belongs to the Zox.
  const DWORD fits = 15 * S - 94 - 12 - inf - 2;  // ends two bytes below 15 * S
  File("data.bin", std::string(fits, 'd'));
  ASSERT_EQ(Install(kPlainIns, 2), 0);
  EXPECT_EQ(Header(0).userStart, 15 * S);

  File("data.bin", std::string(fits + 2, 'd'));  // needs sector 15
  {
    krt::testing::BoxResponder boxes;
    EXPECT_EQ(Install(kPlainIns, 2), FLASH_REFUSED);
    EXPECT_EQ(boxes.Count(), 0u);
  }
  krt::testing::BoxResponder boxes;
  // With a dialog of kind 1 the same refusal is told to the user in a box, and the result changes
  // from FLASH_REFUSED to FLASH_BOX_SHOWN so that the caller knows.
  FlashProgress shown{1, nullptr};
  EXPECT_EQ(Install(kPlainIns, 2, &shown), FLASH_BOX_SHOWN);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Error!\r\nINF file data are to large for flash!");
  EXPECT_TRUE(Header(0).Present());  // refused before anything was touched
}

TEST_F(FlashInstaller, InfTextWithMddProgramsAndTheirDependencies) {
  File("A001.EXE", MddProgram(0xA001));          // 180 bytes, needs the message program
  File("odd.bin", "12345");
  File("big.bin", "");
  const std::string ins =
      "   ' a comment, upper-cased   \r\n"
      "\r\n"
      "orbloadmdd slot=1 layer=0 progno=a001\r\n"
      "ORBFLASHFILE FILE=\"odd.bin\"\r\n"
      "ORBPROC TASK=200 PROC=1\r\n";
  // The blank flash has no system installation, so the user one goes to sector 0 and its first
  // file lies at 94 + 12 = 0x6A.
  ASSERT_EQ(Install(ins, 1), 0);
  const std::string text =
      "' A COMMENT, UPPER-CASED\n"
      "\n"
      "ORBLOADMDD SLOT=1 LAYER=0 PROGNO=8fff\n"
      "'FLASH FILE=\"MT_MSG.EXE\"\n"
      "'FLASH 0000006A 00000007\n"
      "ORBLOADMDD SLOT=1 LAYER=0 PROGNO=a001\n"
      "'FLASH FILE=\"A001.EXE\"\n"
      "'FLASH 00000072 000000B4\n"
      "ORBFLASHFILE FILE=\"ODD.BIN\"\n"
      "'FLASH 00000126 00000005\n"
      "ORBPROC TASK=200 PROC=1\n";
  // The odd length is wanted here: the getter must then return the text with one zero byte behind
  // it.
  ASSERT_EQ(text.size() % 2, 1u);
  EXPECT_EQ(UserText(), text + std::string(1, '\0'));
  // Each file starts at the next even address: 7 bytes from 0x6A take 8 and lead to 0x72, 0xB4
  // bytes more lead to 0x126, and the 5 bytes there take 6. The message program comes first
  // because A001 depends on 8FFF.
  EXPECT_EQ(Read(0x6A, 7), "MSGPROG");
  EXPECT_EQ(Read(0x72, 180), MddProgram(0xA001));
  EXPECT_EQ(Read(0x126, 5), "12345");
  EXPECT_EQ(Header(0).infStart, 0x126u + 6);
}

TEST_F(FlashInstaller, MddProgramChoice) {
  // The T-A06/R at slot 1 has version byte 0x43 and the bench's EEPROM word 14.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    // Null means that no program fits, and Install must return FLASH_FILE_ERROR.
    const char* chosen;  // the program file the INF names, or null: 519
  };
  const Case cases[] = {
      {"a program of another number is passed by",
       {{"A1.EXE", MddProgram(0xA002)}, {"A2.EXE", MddProgram(0xA001)}}, "A2.EXE"},
      {"a version list without the module's version and no dependency",
       {{"A1.EXE", MddProgram(0xA001, {}, {{0x1234, 0x99}})}}, nullptr},
      {"a version list without it, but a dependency", {{"A1.EXE", MddProgram(0xA001, {0x8FFF}, {{0x1234, 0x99}})}},
       "A1.EXE"},
      {"an empty version list and no dependency", {{"A1.EXE", MddProgram(0xA001, {})}}, "A1.EXE"},
      {"a short file and a file without the magic are skipped",
       {{"A0.EXE", MddProgram(0xA001).substr(0, 60)},
        {"A1.EXE", "MZ" + std::string(200, '\0')},
        {"A2.EXE", MddProgram(0xA001, {})}},
       "A2.EXE"},
      {"a dependency cycle ends the folder's attempt", {{"A1.EXE", MddProgram(0xA001, {0xA003})},
                                                        {"A3.EXE", MddProgram(0xA003, {0xA001})}}, nullptr},
      {"a missing dependency", {{"A1.EXE", MddProgram(0xA001, {0xA009})}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string sub = "case" + std::to_string(&c - cases);
    // A folder for each case keeps the programs of earlier cases out of the search. The index
    // comes from the distance to the array's start, which works because c is a reference into it.
    folder_ = home() + "/" + sub;
    File("tloader.bin", "KRTLOADR2C");
    File("MT_MSG.EXE", "MSGPROG");
    for (const auto& [name, bytes] : c.files) File(name, bytes);
    krt::testing::BoxResponder boxes;
    WORD r = Install("ORBLOADMDD SLOT=1 LAYER=0 PROGNO=A001\r\n", 2);
    if (!c.chosen) {
      EXPECT_EQ(r, FLASH_FILE_ERROR);
      continue;
    }
    ASSERT_EQ(r, 0);
    EXPECT_NE(SystemText().find(std::string("PROGNO=a001\n'FLASH FILE=\"") + c.chosen + "\""), std::string::npos);
  }
}

TEST_F(FlashInstaller, AFolderThatCannotSupplyTheChainLeavesNothing) {
  // KRT1's folder has A001 but not its dependency A005; the INS folder has both.
  const std::string other = home() + "/mdd";
  // Both folders hold files of the same names, so the INF text alone could not tell them apart.
  // The message programs differ in content for that reason.
  krt::testing::WriteHostFile(other + "/A001.EXE", MddProgram(0xA001, {0x8FFF, 0xA005}));
  krt::testing::WriteHostFile(other + "/MT_MSG.EXE", "OTHERMSG");
  ASSERT_EQ(SetMddPath_(w32::HostToWindows(other).c_str()), 0);
  File("A001.EXE", MddProgram(0xA001, {0x8FFF, 0xA005}));
  File("A005.EXE", MddProgram(0xA005, {}));
  // A chain is taken from one folder or not at all. What was found before A005 turned out to be
  // missing must leave no lines, files or addresses behind when the next folder is tried.
  ASSERT_EQ(Install("ORBLOADMDD SLOT=1 LAYER=0 PROGNO=A001\r\n", 2), 0);
  const std::string text = SystemText();
  EXPECT_EQ(text.find("OTHERMSG"), std::string::npos);
  // Finding the text at position 0 means the INF begins with it, so no line of the failed attempt
  // stands before it. Dependencies come before the program that needs them: 8FFF, A005, then A001.
  EXPECT_EQ(text.rfind("ORBLOADMDD SLOT=1 LAYER=0 PROGNO=8fff\n'FLASH FILE=\"MT_MSG.EXE\"\n'FLASH 0000006A 00000007\n"
                       "ORBLOADMDD SLOT=1 LAYER=0 PROGNO=a005\n'FLASH FILE=\"A005.EXE\"\n'FLASH 00000072 000000B4\n"
                       "ORBLOADMDD SLOT=1 LAYER=0 PROGNO=a001\n'FLASH FILE=\"A001.EXE\"\n'FLASH 00000126 000000B4\n",
                       0),
            0u);
  // The bytes settle which folder was used: the other one would have supplied OTHERMSG here.
  EXPECT_EQ(Read(0x6A, 7), "MSGPROG");
}

TEST_F(FlashInstaller, FailuresWithAndWithoutADialog) {
  File("data.bin", "d");
  struct Case {
    const char* name;
    std::string ins;
    std::vector<const char*> remove;
    WORD result;
    // Errors of the syntax check show no box even with a dialog, so for them this is null and the
    // result is the only report.
    const char* box;  // with a dialog attached (null: none)
  };
  const Case cases[] = {
      {"syntax check", "ORBNONSENSE 1\r\n", {}, FLASH_INS_ERROR, nullptr},
      {"a blank after PROGNO=", "ORBLOADMDD SLOT=1 LAYER=0 PROGNO= A001\r\n", {}, FLASH_INS_ERROR, nullptr},
      {"no loader", kPlainIns, {"tloader.bin"}, FLASH_FILE_ERROR,
       "Error!\r\nUnable to open flash loader 'tloader.bin'.\r\nPlease copy loader into INS file directory and try "
       "again."},
      {"no fitting MDD", "ORBLOADMDD SLOT=1 LAYER=0 PROGNO=A00F\r\n", {}, FLASH_FILE_ERROR,
       "Error!\r\nWrong INS file command: ORBLOADMDD SLOT=1 LAYER=0 PROGNO=A00F\r\nUnable to find fitting MDD for "
       "this module."},
      {"a flash file that does not open fails the syntax check", "ORBFLASHFILE FILE=\"none.bin\"\r\n", {},
       FLASH_INS_ERROR, nullptr},
  };
  for (int dialog = 0; dialog < 2; ++dialog)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (dialog ? " with a dialog" : ""));
      // Written again for every case, since the case without a loader deletes it and the next one
      // needs it.
      File("tloader.bin", "KRTLOADR2CX");
      for (const char* r : c.remove) std::remove((folder_ + "/" + r).c_str());
      krt::testing::BoxResponder boxes;
      FlashProgress shown{1, nullptr};
      EXPECT_EQ(Install(c.ins, 2, dialog ? &shown : nullptr), c.result);
      std::vector<krt::testing::Box> seen = boxes.Boxes();
      if (!dialog || !c.box) {
        EXPECT_EQ(seen.size(), 0u);
      } else {
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, c.box);
      }
    }
}

TEST_F(FlashInstaller, DriverFailuresLeaveNoPresentHeader) {
  File("data.bin", std::string(64, 'd'));
  ASSERT_EQ(Install(kPlainIns, 2), 0);
  ASSERT_TRUE(Header(0).Present());
  struct Case {
    const char* call;
    // Counts the calls that pass before the fault strikes. With 4, four writes succeed and the
    // fifth, the header's, fails.
    int skip;
    const char* extra;
    // A failed erase or header write returns the driver's own code, while a failure in the middle
    // of converting the INS lines comes back as FLASH_INS_ERROR.
    WORD result;
  };
  const Case cases[] = {
      {"orb_erase_flash", 0, "Erasing Flash:\r\n", 0x0D03},
      // The word at B passes; the data file fails: the conversion's failure.
      {"orb_write_flash", 1, "Writing file:\r\n", FLASH_INS_ERROR},
      {"orb_write_flash", 4, "Writing Flash header:\r\n", 0x0D03},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + c.extra);
    // A complete installation first, so that a present header exists and its absence afterwards is
    // the work of the failed attempt.
    ASSERT_EQ(Install(kPlainIns, 2), 0);
    bench::Fault f;
    f.call = c.call;
    f.code = 0x0D03;
    f.skip = c.skip;
    f.sector = 0;
    B().Inject(f);
    krt::testing::BoxResponder boxes;
    FlashProgress shown{1, nullptr};
    EXPECT_EQ(Install(kPlainIns, 2, &shown), c.result);
    // The fault must be gone before the flash is read back and before the next case installs its
    // starting state.
    B().ClearFaults();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find(c.extra), std::string::npos) << boxes.Boxes()[0].text;
    EXPECT_FALSE(Header(0).Present());
    std::string text;
    EXPECT_EQ(Get(true, &text), 0);
    EXPECT_EQ(lastLength_, 0u);
  }
}

TEST_F(FlashInstaller, ASystemInstallationSpoilsTheUserHeaderBehindIt) {
  File("data.bin", "d");
  ASSERT_EQ(Install(kPlainIns, 2), 0);
  ASSERT_EQ(Install("' user\r\n", 1), 0);
  // Where the user installation lies is taken from the system header before that header is written
  // anew.
  const DWORD userStart = Header(0).userStart;
  EXPECT_TRUE(Header(userStart).Present());
  EXPECT_EQ(UserText(), std::string("' USER\n\0", 8));
  ASSERT_EQ(Install(kPlainIns, 2), 0);
  // Clearing the first two bytes of the identifier is enough for the header to count as absent,
  // and programming zeros needs no erase of the user's sector.
  EXPECT_EQ(Read(userStart, 2), std::string(2, '\0'));
  EXPECT_FALSE(Header(userStart).Present());
  EXPECT_EQ(UserText(), "");
  EXPECT_NE(SystemText(), "");
}

TEST_F(FlashInstaller, GettersCopyExactlyTheText) {
  ASSERT_EQ(Install("' AB\r\n", 2), 0);  // "' AB\n" is odd: five bytes and a zero
  std::string text;
  EXPECT_EQ(Get(true, &text, 6), 0);
  EXPECT_EQ(lastLength_, 6u);
  EXPECT_EQ(text, std::string("' AB\n\0", 6));
  // Five bytes of room are one too few for the text and its zero byte. The getter returns 1 and
  // reports the 6 it needs, so a caller can try again with a larger buffer.
  EXPECT_EQ(Get(true, &text, 5), 1);
  EXPECT_EQ(lastLength_, 6u);
  EXPECT_EQ(text.substr(0, 5), std::string(5, '\x7E'));  // nothing copied
}

TEST_F(FlashInstaller, ImplausibleHeadersGiveEmptyTexts) {
  struct Case {
    const char* name;
    DWORD infStart, infEnd;
  };
  const Case cases[] = {
      {"reversed range", 0x2000, 0x1000},
      {"range into the Zox area", 0x1000, 1024 * kKiB - 65536 + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only sector 0 is erased, as the header is the only thing these cases write.
    ASSERT_EQ(orb_erase_flash_(cpu_, 3, 0, 3, 0, 64 * kKiB - 1), 0u);
    FlashHeader h;
    h.identifier = FlashHeader::kIdentifier;
    h.flashVersion = 3;
    h.infStart = c.infStart;
    h.infEnd = c.infEnd;
    h.userStart = 0xFFFFFFFF;
    h.insType = 1;
    BYTE raw[FlashHeader::kSize];
    h.ToBytes(raw);
    Write(0, std::string(reinterpret_cast<char*>(raw), sizeof raw));
    std::string text;
    EXPECT_EQ(Get(true, &text), 0);
    EXPECT_EQ(lastLength_, 0u);
  }
}

TEST_F(FlashInstaller, LongFoldersAndPathsWithoutAFolder) {
  // Three names of 120 characters make the path longer than 360, well above the 260 of MAX_PATH.
  folder_ = home() + "/" + std::string(120, 'a') + "/" + std::string(120, 'b') + "/" + std::string(120, 'c');
  File("tloader.bin", "KRTLOADR2C");
  File("data.bin", "xy");
  ASSERT_EQ(Install(kPlainIns, 2), 0);
  // The loader has 10 bytes here and needs no padding, so the data lies at 94 + 10 = 0x68.
  EXPECT_NE(SystemText().find("'FLASH 00000068 00000002"), std::string::npos);

  // Without a '\' the current directory stays, and the loader is sought there.
  char before[4096];
  GetCurrentDirectoryA(sizeof before, before);
  ASSERT_TRUE(SetCurrentDirectoryA(w32::HostToWindows(folder_).c_str()));
  // Uses the test.ins that Install wrote into this folder. The check does not end the test on
  // failure, so the old directory is set again below in either case.
  EXPECT_EQ(a_instoflash("test.ins", cpu_, 0, 3, 0, 3, 2, nullptr), 0);
  char after[4096];
  GetCurrentDirectoryA(sizeof after, after);
  EXPECT_STREQ(after, w32::HostToWindows(folder_).c_str());
  SetCurrentDirectoryA(before);
}

TEST_F(FlashInstaller, TheInfFileTakesTheLastDotOfTheFileNameOnly) {
  // An INS file without extension in a dotted folder: the INF goes beside it, and the file
  // that the folder's dot would name stays.
  File("v1.inf", "keep");
  // Taking the last dot of the whole path would cut ins/v1.2/setup down to ins/v1 and overwrite
  // the v1.inf written above.
  folder_ += "/v1.2";
  File("tloader.bin", "KRTLOADR2C");
  File("data.bin", "xy");
  File("setup", kPlainIns);
  ASSERT_EQ(a_instoflash(Ins("setup").c_str(), cpu_, 0, 3, 0, 3, 2, nullptr), 0);
  EXPECT_EQ(krt::testing::ReadHostFile(home() + "/ins/v1.inf"), "keep");
  EXPECT_NE(krt::testing::ReadHostFile(folder_ + "/setup.inf").find("ORBFLASHFILE FILE=\"DATA.BIN\"\n"),
            std::string::npos);
}

TEST_F(FlashInstaller, ALoaderThatReadsShortFailsTheInstallation) {
  // A file that gives fewer bytes than its length says: the kernel's list of CPUs online.
  const std::string shortFile = "/sys/devices/system/cpu/online";
  ASSERT_TRUE(std::filesystem::exists(shortFile));
  // Checks that the kernel's file really has the property the test needs: its reported size is
  // larger than what reading it yields.
  ASSERT_GT(std::filesystem::file_size(shortFile), krt::testing::ReadHostFile(shortFile).size());
  File("data.bin", "d");
  // The loader written by SetUp has to go first, because a link cannot be created where a file
  // already exists.
  std::filesystem::remove(folder_ + "/tloader.bin");
  std::filesystem::create_symlink(shortFile, folder_ + "/tloader.bin");
  for (int dialog = 0; dialog < 2; ++dialog) {
    SCOPED_TRACE(dialog ? "with a dialog" : "without");
    krt::testing::BoxResponder boxes;
    FlashProgress shown{1, nullptr};
    EXPECT_EQ(Install(kPlainIns, 2, dialog ? &shown : nullptr), FLASH_FILE_ERROR);
    EXPECT_FALSE(Header(0).Present());
    ASSERT_EQ(boxes.Count(), size_t(dialog));
    if (dialog) {
      const std::string text = boxes.Boxes()[0].text;
      EXPECT_EQ(text.rfind("Error!\r\nUnable to read file '", 0), 0u) << text;
      EXPECT_NE(text.find("tloader.bin'"), std::string::npos) << text;
    }
  }
}

TEST_F(FlashInstaller, AFlashWithoutSectorSizeIsRefused) {
  File("data.bin", "d");
  PutHeader(0, 1, 3 * 64 * kKiB);  // a user installation would go behind it
  // Changes the flash's geometry on the bench itself, behind the existing connection, so the
  // installer meets the new sector size without connecting again.
  auto sectorSize = [&](uint32_t size) {
    B().Change(0, [size](bench::Board& b) -> bench::Code {
      b.ModuleAt(3, 0)->cpu->flash.sectorSize = size;
      return 0;
    });
  };
  sectorSize(0);
  // Both kinds are tried, because the user installation takes its place from the header at 0 while
  // the system one starts there.
  for (DWORD flags : {1u, 2u}) {
    for (int dialog = 0; dialog < 2; ++dialog) {
      SCOPED_TRACE(std::to_string(flags) + (dialog ? " with a dialog" : ""));
      krt::testing::BoxResponder boxes;
      FlashProgress shown{1, nullptr};
      EXPECT_EQ(Install(kPlainIns, flags, dialog ? &shown : nullptr), dialog ? FLASH_BOX_SHOWN : FLASH_REFUSED);
      ASSERT_EQ(boxes.Count(), size_t(dialog));
      if (dialog) {
        EXPECT_EQ(boxes.Boxes()[0].text, "Error!\r\nINF file data are to large for flash!");
      }
    }
  }
  sectorSize(64 * kKiB);  // the flash can be read again: nothing was touched
  EXPECT_TRUE(Header(0).Present());
  EXPECT_EQ(Header(0).userStart, 3 * 64 * kKiB);
}

TEST_F(FlashInstaller, AFailedReadOfTheInfRangeIsTheDriversCode) {
  File("data.bin", "d");
  ASSERT_EQ(Install(kPlainIns, 2), 0);
  ASSERT_EQ(Install("' user\r\n", 1), 0);
  for (bool system : {true, false}) {
    SCOPED_TRACE(system ? "system" : "user");
    // The installation's header is read; its INF range, in the same sector, fails.
    bench::Fault f;
    f.call = "orb_read_flash";
    f.code = 0x0D03;
    f.skip = 1;
    // The system installation is short and ends in sector 0, so the user one lies in sector 1.
    // Tying the fault to one sector keeps reads elsewhere from using up the skip.
    f.sector = system ? 0 : 1;
    B().Inject(f);
    std::string text;
    EXPECT_EQ(Get(system, &text), 0x0D03);
    EXPECT_EQ(lastLength_, 0u);
    B().ClearFaults();
    // The same call succeeds once the fault is gone, so the failed read left nothing behind that
    // spoils the next one.
    EXPECT_EQ(Get(system, &text), 0);
    EXPECT_GT(lastLength_, 0u);
  }
}

// The shipped sample installation on the default bench's ORB-P11 (board 0, slot 3), with
// the shipped loader and module drivers; the loader checks it when the ROM Zox starts.
class SampleInstallation : public ModuleBenchTest {
 protected:
  void SetUp() override {
    ModuleBenchTest::SetUp();
    // The text is kept in a member because the child process of the first test builds its own
    // bench from it.
    json_ = krt::testing::ReadHostFile(krt::testing::SourceDir() + "/data/bench/default.json");
    UseBench(json_);
    ASSERT_EQ(orb_connect_cpu_(0, 3, 0, nullptr, &cpu_), 0u);
    folder_ = home() + "/ins";
    // The files are copied to the test's folder because the installer writes its INF file beside
    // the INS file, which would otherwise land in the source tree.
    for (const char* f : {"orbp11.ins", "tloader.bin", "p11data.fls"})
      krt::testing::WriteHostFile(folder_ + "/" + f,
                                  krt::testing::ReadHostFile(krt::testing::SourceDir() + "/data/ins/" + f));
  }
  std::string SystemText() {
    std::vector<char> buffer(8192);
    DWORD length = DWORD(buffer.size());
    EXPECT_EQ(a_get_system_ins(cpu_, 0, 3, 0, 3, &length, buffer.data()), 0);
    return std::string(buffer.data(), length);
  }
  // Resets the carrier and reads what the loader made of the flash.
  std::pair<std::string, std::string> ResetAndCheck() {
    EXPECT_EQ(orb_reset_board_(0, 100), 0u);
    std::pair<std::string, std::string> seen;
    // The results are copied out inside the callback, so nothing of the bench's board is held
    // after View returns.
    B().View(0, [&](const bench::Board* b) {
      const bench::Cpu& c = *b->ModuleAt(3, 0)->cpu;
      seen = {c.installCheck, c.loader};
      return 0;
    });
    return seen;
  }

  std::string json_;
  std::string folder_;
  DWORD cpu_ = 0;
};

TEST_F(SampleInstallation, InstallsReadsBackInAnotherProcessAndPassesTheLoader) {
  ASSERT_EQ(a_instoflash(w32::HostToWindows(folder_ + "/orbp11.ins").c_str(), cpu_, 0, 3, 0, 3, 2, nullptr), 0);
  const std::string text = SystemText();
  EXPECT_EQ(text.rfind("' AUTOMATIC INSTALLATION OF THE ORB-P11 ON BOARD 0, SLOT 3\n", 0), 0u);
  for (const char* expected :
       {"ORBLOADMDD SLOT=1 LAYER=0 PROGNO=8fff\n'FLASH FILE=\"MT_MSG.EXE\"\n",
        "ORBLOADMDD SLOT=1 LAYER=0 PROGNO=8015\n'FLASH FILE=\"MDD8015.EXE\"\n",
        "ORBLOADMDD SLOT=2 LAYER=0 PROGNO=8028\n", "ORBLOADMDD SLOT=5 LAYER=0 PROGNO=8014\n",
        "ORBFLASHFILE FILE=\"P11DATA.FLS\"\n'FLASH "})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;

  // Another process on the same machine reads the same text from the flash.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child inherits the parent's bench object through fork. It is dropped and a new one
    // opened from the same JSON, so the text has to come from the stored flash and not from copied
    // memory.
    bench::Bench::Install(nullptr);
    bench::UseBenchJson(json_);
    DWORD cpu = 0;
    std::vector<char> buffer(8192);
    DWORD length = DWORD(buffer.size());
    bool same = orb_connect_cpu_(0, 3, 0, nullptr, &cpu) == 0 &&
                a_get_system_ins(cpu, 0, 3, 0, 3, &length, buffer.data()) == 0 &&
                std::string(buffer.data(), length) == text;
    // Leaves without the exit handlers and test reporting inherited from the parent. The exit
    // status is the only result that reaches the parent, which is why no test macros are used in
    // the child.
    _exit(same ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Both conditions are needed: a child killed by a signal has no exit status to judge.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_EQ(ResetAndCheck(), std::make_pair(std::string("accepted"), std::string("2C")));
  DWORD cpu = 0, value = 0;
  ASSERT_EQ(orb_connect_cpu_(0, 3, 0, nullptr, &cpu), 0u);
  ASSERT_EQ(orb_task_info_(cpu, 0x20, 4, &value), 0u);
  // The two upper bytes of the value carry the loader's characters, '2' in bits 16 to 23 and 'C'
  // in bits 24 to 31, matching the "2C" seen on the bench.
  EXPECT_EQ(char(value >> 16), '2');
  EXPECT_EQ(char(value >> 24), 'C');
}

TEST_F(SampleInstallation, TheLoaderRefusesChangedDriverBytes) {
  ASSERT_EQ(a_instoflash(w32::HostToWindows(folder_ + "/orbp11.ins").c_str(), cpu_, 0, 3, 0, 3, 2, nullptr), 0);
  const std::string text = SystemText();
  // The search starts behind the program's own line, and the 0 in the pattern passes over the
  // 'FLASH FILE= line to reach the one with address and length. If the program is not found, the
  // outer search fails as well and the assertion below reports it.
  const size_t range = text.find("'FLASH 0", text.find("PROGNO=8028\n"));  // the line behind its file name
  ASSERT_NE(range, std::string::npos);
  unsigned address = 0, length = 0;
  ASSERT_EQ(std::sscanf(text.c_str() + range, "'FLASH %8x %8x", &address, &length), 2);
  std::string zeros(64, '\0');  // programming clears the signature's bits
  ASSERT_EQ(orb_write_flash_(cpu_, 3, 0, 3, address, DWORD(zeros.size()), zeros.data()), 0u);
  // The installation itself is complete, so it is the loader's check at the reset that finds the
  // damage. It names the program whose bytes changed, and the loader reads "2B" instead of "2C".
  EXPECT_EQ(ResetAndCheck(), std::make_pair(std::string("signature of program 8028"), std::string("2B")));
}

}  // namespace
