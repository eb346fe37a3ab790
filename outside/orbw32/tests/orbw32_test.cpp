// ORBW32 against benches built in the tests.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "bench/bench.h"
#include "orbw32.h"
#include "testing/home.h"

namespace {

namespace orb = bench::orb;
using bench::Code;

// The board positions tests rely on are fixed here. Board 3 is absent, board 1 is of another
// family, and board 2 exists but does not react. On board 0, slot 10 is left empty, and slot 6 has
// an entry at layer 1 without one at layer 0. Changing a module means checking the numbers in the
// tests that use it: areaSpace 3022, for instance, is what leaves 3000 free bytes in UserArea.
const char* kBench = R"({"boards": [
  {"board": 0, "kind": "ORB-238", "version": "B2", "serial": 238017, "resetMs": 2000,
   "chip": {"production": {"version": 3, "serial": 77, "date": "2021-03-09", "state": "Passed1Test"}},
   "modules": [
     {"slot": 1, "kind": "T-A06/R", "variant": 2, "version": "C2", "serial": 410233, "averaging": 32,
      "refusedValues": [-1], "production": {"version": 4, "date": "2021-02-11", "state": "Ok", "extra": 9},
      "eeprom": {"failingWords": [80], "createAreaError": "0xB0E0", "areaSpace": 3022}},
     {"slot": 2, "kind": "T-D02", "reacts": false},
     {"slot": 3, "kind": "ORB-P11", "cpu": {"loader": "2B", "flash": {"manufacturer": 44, "size": 131072, "sectorSize": 65536},
      "tasks": [{"task": 258, "program": 258, "params": "00000000000000000000000040524b0c0102"}]}},
     {"slot": 4, "kind": "T-X01", "version": "C1"},
     {"slot": 4, "layer": 1, "kind": "T-A01/F", "variant": 1, "production": "blank"},
     {"slot": 5, "kind": "T-A07", "identifyError": 34273},
     {"slot": 6, "layer": 1, "kind": "T-A07"},
     {"slot": 11, "kind": "T-D02", "variant": 1, "mddId": 40},
     {"slot": 7, "kind": "ORB-P14", "cpu": {"loader": ""}},
     {"slot": 8, "type": 3074}
   ]},
  {"board": 1, "kind": "QVX-8"},
  {"board": 2, "kind": "ORB-240", "reacting": false},
  {"board": 5, "kind": "ORB-1536", "chip": {"version": "A3", "serial": 153602}}
]})";

// Bench time in milliseconds. Tests add to it instead of sleeping, so a two-second reset costs no
// real time. It lives outside the fixture because the clock source is a lambda without captures.
uint64_t g_now = 1000;

// Fixture for the tests on kBench. Each test gets its own home, a bench freshly read from the JSON
// and a started library, but no CPU connection; tests that need one call Cpu with the slot.
class Orb : public krt::testing::HomeTest {
 protected:
  // The order matters. The home comes first, then the clock, then the bench, and the library
  // starts last so that it finds the bench already in place. The time is set back to 1000 because
  // a preceding test may have moved it.
  void SetUp() override {
    HomeTest::SetUp();
    g_now = 1000;
    bench::SetClockSource([] { return g_now; });
    bench::UseBenchJson(kBench);
    ASSERT_EQ(orb_init_lib(0), 0u);
  }
  // Undoes SetUp from the end: the library stops while its bench still exists, then the bench is
  // removed, and the empty source detaches the clock from g_now.
  void TearDown() override {
    orb_exit_lib();
    bench::Bench::Install(nullptr);
    bench::SetClockSource({});
  }
  // Looks the current bench up on every call, so it stays right when a test installs a second one.
  // It dereferences the pointer, so it may be used only while a bench is installed.
  bench::Bench& B() { return *bench::Bench::Current(); }
  // Connects to the CPU module in the given slot of board 0 and returns the handle. It uses EXPECT
  // because ASSERT cannot be used in a function that returns a value, so a failed connection is
  // reported and the test goes on.
  DWORD Cpu(WORD slot) {
    DWORD h = 0;
    EXPECT_EQ(orb_connect_cpu(0, slot, 0, nullptr, &h), 0u);
    return h;
  }
};

// Reads two bytes with the low one first, from any offset, even an odd one. The bytes 0x42 0x02
// give 0x0242.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Copies the bytes because the 32-bit fields of the records often start at offsets not divisible
// by four, such as 2, 6 and 10. The value comes out in the host's byte order, which must be low
// byte first to agree with U16.
uint32_t U32(const uint8_t* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }

// Checks the board record: type at byte 0, version at byte 4, serial number at bytes 6 to 9.
// Errors are compared in their low 16 bits only, while success must be 0 in the whole result.
TEST_F(Orb, BoardInfoAndReacting) {
  uint8_t rec[16];
  // The fill makes bytes the call leaves alone recognisable. Byte 10, just behind the serial
  // number, must still hold 0xEE afterwards.
  std::memset(rec, 0xEE, sizeof rec);
  ASSERT_EQ(orb_get_board_info(0, rec), 0u);
  EXPECT_EQ(U16(rec), 238);
  EXPECT_EQ(U16(rec + 4), 0x0242);  // letter low, number high
  EXPECT_EQ(U32(rec + 6), 238017u);
  EXPECT_EQ(rec[10], 0xEE);
  ASSERT_EQ(orb_get_board_info(5, rec), 0u);  // identity of the chip at slot 0
  EXPECT_EQ(U16(rec), 1536);
  EXPECT_EQ(U16(rec + 4), 0x0341);
  EXPECT_EQ(U32(rec + 6), 153602u);
  EXPECT_EQ(orb_get_board_info(3, rec) & 0xFFFF, orb::kBoardAbsent);
  EXPECT_EQ(orb_get_board_info(1, rec) & 0xFFFF, orb::kBoardAbsent);  // older family
  EXPECT_EQ(orb_get_board_info(2, rec) & 0xFFFF, orb::kBoardNotReacting);
  EXPECT_EQ(orb_board_reacting(0), 0u);
  EXPECT_NE(orb_board_reacting(2), 0u);
  EXPECT_EQ(orb_set_timeout(0, 500), 0u);
}

// Every position of every slot and layer: modules, the carrier's chip, gaps, unknowns.
TEST_F(Orb, ModuleInfoForEveryPosition) {
  // One position of board 0 and what the call must answer there. With a code other than 0 the last
  // three fields are not looked at, so they are simply 0 in those rows.
  struct Case {
    WORD slot, layer;
    Code code;
    uint16_t type, variant, version;
  } cases[] = {
      {1, 0, 0, 21, 2, 0x0243},
      {9, 0, 0, 238, 0, 0x0242},          // the carrier's own chip
      {4, 0, 0, 128, 0, 0x0143},          // T-X01 below the module
      {4, 1, 0, 36, 1, 0x0141},
      {8, 0, 0, 3074, 0, 0x0141},         // a type the bench has no name for
      {10, 0, orb::kNoModule, 0, 0, 0},   // empty
      {6, 1, orb::kNoModule, 0, 0, 0},    // layers of a slot end at the first empty one
      {1, 0xFFFF, orb::kNoModule, 0, 0, 0},
      {16, 0, orb::kNoModule, 0, 0, 0},
      {2, 0, orb::kModuleNotIdentified, 0, 0, 0},  // does not react
      {5, 0, orb::kModuleUnknown, 0, 0, 0},
  };
  for (const auto& c : cases) {
    uint8_t rec[12];
    // The fill also guards the high bytes: if byte 3 were not written, variant 2 of slot 1 would
    // read as 0xEE02 and the comparison would fail.
    std::memset(rec, 0xEE, sizeof rec);
    DWORD r = orb_get_module_info(0, c.slot, c.layer, rec);
    EXPECT_EQ(r & 0xFFFF, c.code) << c.slot << "/" << c.layer;
    if (c.code) continue;
    EXPECT_EQ(U16(rec), c.type);
    EXPECT_EQ(U16(rec + 2), c.variant);  // byte 3 is 0
    EXPECT_EQ(U16(rec + 6), c.version);
  }
  uint8_t rec[12];
  // Errors of the board win over those of the position: slot 1 of board 1 and slot 9 of board 2
  // both report the board's state.
  EXPECT_EQ(orb_get_module_info(1, 1, 0, rec) & 0xFFFF, orb::kBoardAbsent);
  EXPECT_EQ(orb_get_module_info(2, 9, 0, rec) & 0xFFFF, orb::kBoardNotReacting);
}

// Follows the pending error from a failing call through a successful one to the explicit clearing,
// then checks how message texts and their lengths are returned.
TEST_F(Orb, ErrorStateAndTexts) {
  uint8_t rec[12];
  EXPECT_EQ(B().Pending(bench::Family::Orb), 0);
  orb_get_module_info(0, 10, 0, rec);
  EXPECT_EQ(B().Pending(bench::Family::Orb), orb::kNoModule);
  EXPECT_EQ(orb_get_module_info(0, 1, 0, rec), 0u);
  EXPECT_EQ(B().Pending(bench::Family::Orb), orb::kNoModule);  // kept until cleared
  EXPECT_EQ(orb_clear_error(), 0u);
  EXPECT_EQ(B().Pending(bench::Family::Orb), 0);

  // The length is 16 bits wide, whatever the caller's variable.
  uint32_t len = 0xABCD0000u | 1000;
  char text[1000];
  ASSERT_EQ(orb_get_error_message(orb::kNoModule, &len, text), 0u);
  EXPECT_STREQ(text, "No module at this position.");
  // The text has 27 characters, so the low half becomes 0x001B and the whole variable 0xABCD001B.
  // The upper half must survive, since a caller may pass a pointer to a 16-bit variable with other
  // data behind it.
  EXPECT_EQ(len, 0xABCD0000u | std::strlen(text));
  for (WORD unknown : {258, 6112, 0x7777}) {
    uint16_t n = 1000;
    // The marker shows that an unknown code really writes an empty string and does not just leave
    // the buffer as it was.
    text[0] = 'x';
    orb_get_error_message(unknown, &n, text);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(text[0], 0);
  }
  // The length passed in counts the terminator, the length returned does not: room for 6 gives the
  // 5 characters of EEPRO and a zero.
  uint16_t small = 6;
  orb_get_error_message(orb::kAreaExists, &small, text);
  EXPECT_EQ(small, 5);
  EXPECT_STREQ(text, "EEPRO");
  for (WORD code : {orb::kBoardAbsent, orb::kBoardNotReacting, orb::kModuleNotIdentified, orb::kModuleUnknown,
                    orb::kTaskNotInstalled, orb::kAreaExists}) {
    // Set anew for each code because the call replaces the buffer size with the length of the
    // text.
    uint32_t n = 80;
    orb_get_error_message(code, &n, text);
    EXPECT_GT(n, 0u);
    EXPECT_LT(n, 80u);
  }
}

TEST_F(Orb, VersionsAndTexts) {
  DWORD v = 0, d = 0;
  ASSERT_EQ(orb_get_lib_version(&v, &d), 0u);
  // Twelve bytes hold the 11 characters allowed at most and the terminator.
  char vt[12], dt[12];
  orb_get_version_string(v, d, vt, dt);
  EXPECT_STREQ(vt, "2.10.17");
  EXPECT_STREQ(dt, "14.05.2024");
  // Version 0xFFFFFFFF has to fill exactly the 11 characters. Date 0 gives an empty string, which
  // must replace the date left in dt by the call before.
  orb_get_version_string(0xFFFFFFFF, 0, vt, dt);  // never more than 11 characters
  EXPECT_EQ(std::strlen(vt), 11u);
  EXPECT_STREQ(dt, "");
  EXPECT_EQ(orb_get_drv_version(&v, &d), 0u);
}

// EEPROM offsets count bytes while the bench file and the header count words, so word n starts at
// byte 2n: the type in word 6 is read at byte 12, the variant in word 7 at byte 14.
TEST_F(Orb, EepromWordsAndHeader) {
  uint8_t header[128];
  ASSERT_EQ(orb_read_eeprom(0, 1, 0, 0, 128, header), 0u);
  EXPECT_EQ(U16(header), 0x2001);
  EXPECT_EQ(U16(header + 2), 2);
  EXPECT_EQ(U16(header + 12), 21);
  EXPECT_EQ(U16(header + 14), 2);  // word 7: the variant, no driver identifier unless the bench file gives one
  uint16_t word7 = 0;
  ASSERT_EQ(orb_read_eeprom(0, 11, 0, 14, 2, &word7), 0u);
  // The low byte holds the variant and the high byte the mddId of the bench file: 1 and 40 give
  // 0x2801.
  EXPECT_EQ(word7, 1 | 40 << 8);  // the identifier the driver search compares whole
  uint8_t chunk[100];
  // Reads all 4096 bytes in pieces of 100; the last piece starts at 4000 and is cut to 96. Word 80
  // lies at bytes 160 and 161, so only the piece from 100 to 199 may fail.
  for (DWORD off = 0; off < 4096; off += 100)
    EXPECT_EQ(orb_read_eeprom(0, 1, 0, off, std::min<DWORD>(100, 4096 - off), chunk) & 0xFFFF,
              off == 100 ? orb::kEepromWordFailed : 0)  // word 80 fails, the others read
        << off;
  orb_clear_error();
  uint16_t w = 0x0BAD;
  // This is word 40 at byte 80, not the failing word 80, which the write at byte 160 below
  // addresses.
  EXPECT_EQ(orb_write_eeprom(0, 1, 0, 2 * 40, 2, &w), 0u);
  uint16_t back = 0;
  EXPECT_EQ(orb_read_eeprom(0, 1, 0, 80, 2, &back), 0u);
  EXPECT_EQ(back, 0x0BAD);
  EXPECT_EQ(orb_write_eeprom(0, 1, 0, 160, 2, &w) & 0xFFFF, orb::kEepromWordFailed);
  // The first byte is still inside, but 4095 + 2 is 4097, one past the end. The whole range has to
  // fit, not just its start.
  EXPECT_EQ(orb_read_eeprom(0, 1, 0, 4095, 2, &back) & 0xFFFF, orb::kEepromRange);
  EXPECT_EQ(orb_open_eeprom(0, 1, 0, 0), 0u);  // brackets are accepted, never required
  EXPECT_EQ(orb_close_eeprom(0, 1, 0, 0), 0u);
  EXPECT_EQ(orb_close_eeprom(0, 1, 0, 0), 0u);
}

// Writing the identity words of the EEPROM changes what the module reports.
TEST_F(Orb, ModuleInfoFollowsEepromIdentity) {
  uint16_t type = 40, variant = 1;
  ASSERT_EQ(orb_write_eeprom(0, 1, 0, 12, 2, &type), 0u);
  // Writes a single byte, the variant, and leaves byte 15 alone, which holds the driver
  // identifier. Sending the first byte of a 16-bit variable works because the host stores the low
  // byte first.
  ASSERT_EQ(orb_write_eeprom(0, 1, 0, 14, 1, &variant), 0u);
  uint8_t rec[12];
  ASSERT_EQ(orb_get_module_info(0, 1, 0, rec), 0u);
  EXPECT_EQ(U16(rec), 40);
  EXPECT_EQ(U16(rec + 2), 1);
}

// Area 27 holds a 22-byte record: version at 0, serial number at 2, day at 6, month at 7, year at
// 8, eleven characters of state from 10, and one extra byte at 21.
TEST_F(Orb, ProductionRecords) {
  uint8_t r[22];
  ASSERT_EQ(orb_read_eeprom_area(0, 1, 0, 27, 0, 22, r, 0), 0u);
  EXPECT_EQ(U16(r), 4);
  // The production entry of slot 1 has no serial number of its own, so the record shows the
  // module's. The chip's entry further down has one, 77, and shows that.
  EXPECT_EQ(U32(r + 2), 410233u);
  EXPECT_EQ(r[6], 11);
  EXPECT_EQ(r[7], 2);
  EXPECT_EQ(U16(r + 8), 2021);
  // The length 3 is given on both sides so that the zero after the two letters is compared too; a
  // plain C string would stop before it.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r + 10), 3), std::string("Ok\0", 3));
  EXPECT_EQ(r[21], 9);
  ASSERT_EQ(orb_read_eeprom_area(0, 9, 0, 27, 0, 22, r, 0), 0u);  // the chip's: 11 characters, no terminator
  EXPECT_EQ(U16(r), 3);
  EXPECT_EQ(U32(r + 2), 77u);
  // The text fills bytes 10 to 20 completely, so it must be read by length. As a C string it would
  // run on into the extra byte at 21.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r + 10), 11), "Passed1Test");
  ASSERT_EQ(orb_read_eeprom_area(0, 4, 1, 27, 0, 22, r, 0), 0u);
  for (uint8_t b : r) EXPECT_EQ(b, 0xFF);  // never written
}

// Takes a user area through its life: missing, created, refused a second time, written, read,
// deleted. The free space is followed along the way.
TEST_F(Orb, UserArea) {
  // The 99 shows that the size is set to 0 even when the call reports a missing area.
  DWORD size = 99, freeBytes = 0;
  EXPECT_EQ(orb_get_eeprom_area_size(0, 1, 0, 11, &size) & 0xFFFF, orb::kAreaMissing);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(orb_get_free_eeprom_block(0, 1, 0, &freeBytes), 0u);
  EXPECT_EQ(freeBytes, 3000u);  // the production record takes 22
  // The createAreaError of the bench file strikes when the last argument is 1; the same call with
  // 0 succeeds. The failed attempt leaves no area behind, or the next creation would report that
  // it exists.
  EXPECT_EQ(orb_create_eeprom_area(0, 1, 0, 11, 200, 1) & 0xFFFF, 0xB0E0);
  orb_clear_error();
  EXPECT_EQ(orb_create_eeprom_area(0, 1, 0, 11, 200, 0), 0u);
  EXPECT_EQ(orb_create_eeprom_area(0, 1, 0, 11, 200, 0) & 0xFFFF, orb::kAreaExists);
  // Of the 3000 free bytes 200 are now taken, which leaves 2800, so 2801 is the smallest size that
  // must be refused.
  EXPECT_EQ(orb_create_eeprom_area(0, 1, 0, 12, 2801, 0) & 0xFFFF, orb::kAreaNoSpace);
  EXPECT_EQ(orb_get_eeprom_area_size(0, 1, 0, 11, &size), 0u);
  EXPECT_EQ(size, 200u);
  uint16_t w = 0x5A5A;
  EXPECT_EQ(orb_write_eeprom_area(0, 1, 0, 11, 6, 2, &w, 0), 0u);
  uint8_t area[200];
  ASSERT_EQ(orb_read_eeprom_area(0, 1, 0, 11, 0, 200, area, 0), 0u);
  EXPECT_EQ(U16(area + 6), 0x5A5A);
  EXPECT_EQ(area[0], 0xFF);
  // 100 + 101 is 201, one byte more than the area has.
  EXPECT_EQ(orb_read_eeprom_area(0, 1, 0, 11, 100, 101, area, 0) & 0xFFFF, orb::kEepromRange);
  EXPECT_EQ(orb_delete_eeprom_area(0, 1, 0, 11, 0), 0u);
  EXPECT_EQ(orb_delete_eeprom_area(0, 1, 0, 11, 0) & 0xFFFF, orb::kAreaMissing);
}

// An EEPROM word written by one process is read by the next.
TEST_F(Orb, EepromPersistsAcrossProcesses) {
  // The child inherits the started library and the installed bench, so it can write at once
  // without a start of its own.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    uint16_t w = 0x4711;
    // The exit status carries both results to the parent, because a failed expectation in the
    // child would not be counted there. _exit skips the exit handlers inherited from the test
    // program.
    _exit(orb_write_eeprom(0, 4, 1, 2 * 20, 2, &w) == 0 && orb_create_eeprom_area(0, 4, 1, 11, 64, 0) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  uint16_t w = 0;
  ASSERT_EQ(orb_read_eeprom(0, 4, 1, 40, 2, &w), 0u);
  EXPECT_EQ(w, 0x4711);
  DWORD size = 0;
  EXPECT_EQ(orb_get_eeprom_area_size(0, 4, 1, 11, &size), 0u);
  EXPECT_EQ(size, 64u);
  // A new start on the same bench file sees it as well.
  bench::UseBenchJson(kBench);
  // Cleared so that the value read before the restart cannot satisfy the comparison.
  w = 0;
  ASSERT_EQ(orb_read_eeprom(0, 4, 1, 40, 2, &w), 0u);
  EXPECT_EQ(w, 0x4711);
}

// Each distinguished code can be reached by an injected fault, for n calls.
TEST_F(Orb, InjectedFaults) {
  // A fault names the function, the code, how many calls fail, and how many pass first. The last
  // two entries are slot and layer, left empty for calls that address a whole board. Once the
  // count is used up the function works again, which the second call of each pair checks.
  uint8_t rec[12];
  for (Code code : {orb::kBoardAbsent, orb::kBoardNotReacting}) {
    B().Inject({"orb_get_board_info", code, 1, 0, 0, {}, {}});
    EXPECT_EQ(orb_get_board_info(0, rec) & 0xFFFF, code);
    EXPECT_EQ(orb_get_board_info(0, rec), 0u);
  }
  for (Code code : {orb::kNoModule, orb::kModuleNotIdentified, orb::kModuleUnknown}) {
    B().Inject({"orb_get_module_info", code, 1, 0, 0, 1, 0});
    EXPECT_EQ(orb_get_module_info(0, 1, 0, rec) & 0xFFFF, code);
    EXPECT_EQ(orb_get_module_info(0, 1, 0, rec), 0u);
  }
  // The module has no area 40, so the code can come only from the fault.
  B().Inject({"orb_create_eeprom_area", orb::kAreaExists, 1, 0, 0, 1, 0});
  EXPECT_EQ(orb_create_eeprom_area(0, 1, 0, 40, 36, 0) & 0xFFFF, orb::kAreaExists);
  B().Inject({"orb_reset_board", 0x0123, 2, 1, 0, {}, {}});
  EXPECT_EQ(orb_reset_board(0, 30), 0u);  // passes once, then fails twice
  EXPECT_EQ(orb_reset_board(0, 30) & 0xFFFF, 0x0123);
  EXPECT_EQ(orb_reset_board(0, 30) & 0xFFFF, 0x0123);
  EXPECT_EQ(B().Pending(bench::Family::Orb), 0x0123);
  // The reset let through above started the board's 2000 ms. Without this step the board would
  // still be busy and the writes below would not get their own results.
  g_now += 2000;  // the reset that passed is over
  // A count of -1 never runs out. The fault is tied to slot 1, so the same write to slot 3 goes
  // through.
  B().Inject({"orb_write_eeprom", 0x0BEE, -1, 0, 0, 1, 0});
  uint16_t w = 1;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(orb_write_eeprom(0, 1, 0, 0, 2, &w) & 0xFFFF, 0x0BEE);
  EXPECT_EQ(orb_write_eeprom(0, 3, 0, 0, 2, &w), 0u);  // another module
}

// A reset takes resetMs of bench time; the board does not react until then.
TEST_F(Orb, ResetWithTimeout) {
  // The timeout counts tenths of a second: 10 is 1 s and too short for the 2000 ms of this board,
  // 30 is 3 s and enough. The call that is too short does not stand in the way of the next one,
  // which succeeds without any time passing.
  EXPECT_EQ(orb_reset_board(0, 10) & 0xFFFF, orb::kTimeout);  // 1 s is too short
  EXPECT_EQ(orb_reset_board(0, 30), 0u);
  // The accepted reset returned without moving the bench clock, so success means only that the
  // reset fits its timeout. A caller finds the board busy until the 2000 ms have passed.
  EXPECT_EQ(orb_board_reacting(0) & 0xFFFF, orb::kBoardBusy);
  g_now += 2000;
  EXPECT_EQ(orb_board_reacting(0), 0u);
  EXPECT_EQ(orb_reset_board(2, 30) & 0xFFFF, orb::kTimeout);  // a board that does not react
}

// Covers the life of CPU handles, the checked and unchecked macro calls and the loader's version,
// and which positions can be connected to.
TEST_F(Orb, CpuConnectionMacroAndLoader) {
  uint16_t os = 99;
  DWORD cpu = 0;
  ASSERT_EQ(orb_connect_cpu(0, 3, 0, &os, &cpu), 0u);
  // 1 is the state before any image is loaded from a file; ZoxFromRomOrFile sees 2 after that.
  EXPECT_EQ(os, 1);
  EXPECT_NE(cpu, 0u);
  DWORD second = Cpu(3);  // several connections at once
  EXPECT_NE(second, cpu);
  uint8_t cmd[4] = {0x27, 0x22, 0x06, 0x80}, answer[4] = {};
  uint16_t sendLen = 4, answerLen = 4, statusLen = 6;
  uint8_t status[6];
  ASSERT_EQ(orb_send_macro(cpu, &sendLen, &answerLen, cmd, answer, &statusLen, status), 0u);
  EXPECT_EQ(answer[0], 0x19);  // chip version 0x0319
  uint8_t bad[2] = {0x77, 0x01};
  // The lengths go in and out by pointer, so the send length is set again for the shorter command.
  // The checked call refuses these bytes, while the X form passes the same ones.
  sendLen = 2;
  EXPECT_EQ(orb_send_macro(cpu, &sendLen, &answerLen, bad, answer, &statusLen, status) & 0xFFFF, orb::kMacroRefused);
  EXPECT_EQ(orb_send_macroX(cpu, &sendLen, &answerLen, bad, answer, &statusLen, status), 0u);
  DWORD v = 0;
  // Task 0x20 is the loader. Its version 2B comes back in the upper half, the digit in bits 16 to
  // 23 and the letter above it, so the half reads 0x4232.
  ASSERT_EQ(orb_task_info(cpu, 0x20, 4, &v), 0u);
  EXPECT_EQ((v >> 16) & 0xFF, '2');
  EXPECT_EQ(v >> 24, 'B');
  DWORD p14 = Cpu(7);
  // The bench file gives slot 7 an empty loader, which means that the task is not there at all.
  EXPECT_EQ(orb_task_info(p14, 0x20, 4, &v) & 0xFFFF, orb::kTaskNotInstalled);
  uint8_t osRec[14];
  ASSERT_EQ(orb_get_os_version(cpu, osRec), 0u);
  EXPECT_EQ(U16(osRec), 1);
  DWORD none = 0;
  EXPECT_EQ(orb_connect_cpu(0, 1, 0, nullptr, &none) & 0xFFFF, orb::kNotCpu);
  DWORD pc = 0;
  EXPECT_EQ(orb_connect_cpu(0, 0, 0, nullptr, &pc), 0u);  // the PC itself
  EXPECT_EQ(orb_exit_cpu(&cpu), 0u);
  EXPECT_EQ(cpu, 0u);
  // Closing sets the caller's variable to 0, so a copy is kept to show that the old number itself
  // is refused afterwards.
  DWORD stale = second;
  EXPECT_EQ(orb_exit_cpu(&second), 0u);
  EXPECT_EQ(orb_exit_cpu(&stale) & 0xFFFF, orb::kInvalidHandle);
  EXPECT_EQ(orb_reacting(stale) & 0xFFFF, orb::kInvalidHandle);
}

TEST_F(Orb, ZoxFromRomOrFile) {
  DWORD cpu = Cpu(3);
  EXPECT_EQ(orb_load_zox(cpu, "ROM"), 0u);
  EXPECT_EQ(orb_load_zox(cpu, "Z:\\nowhere\\ORBP11-3.01r") & 0xFFFF, orb::kFileNotFound);
  // drive_c under the home is what the library sees as drive C. Both files hold the same bytes, so
  // only the name can decide which one fits the ORB-P11.
  krt::testing::WriteHostFile(home() + "/drive_c/zox/orbp11-3.01r", "image");
  krt::testing::WriteHostFile(home() + "/drive_c/zox/ORBP12-3.01r", "image");
  EXPECT_EQ(orb_load_zox(cpu, "C:\\zox\\ORBP12-3.01r") & 0xFFFF, orb::kZoxRefused);  // for another CPU
  // The name is in lower case here, so the match against the CPU kind must not depend on case.
  ASSERT_EQ(orb_load_zox(cpu, "C:\\zox\\orbp11-3.01r"), 0u);
  uint16_t os = 0;
  DWORD again = 0;
  ASSERT_EQ(orb_connect_cpu(0, 3, 0, &os, &again), 0u);
  EXPECT_EQ(os, 2);  // RAM Zox
  bool sawImage = B().View(0, [](const bench::Board* b) { return b->ModuleAt(3, 0)->cpu->zox == "C:\\zox\\orbp11-3.01r"; });
  EXPECT_TRUE(sawImage);
  // The ORB-P14 answers the load with an error and runs 5 s later.
  DWORD p14 = Cpu(7);
  EXPECT_NE(orb_load_zox(p14, "ROM"), 0u);
  EXPECT_NE(orb_reacting(p14), 0u);
  g_now += 5000;
  // The handle opened before the load still works; no new connection is needed once the 5000 ms
  // are over.
  EXPECT_EQ(orb_reacting(p14), 0u);
}

// Checks that flash behaves like flash: writing turns ones into zeros, and only an erase brings
// the ones back.
TEST_F(Orb, Flash) {
  DWORD cpu = Cpu(3);
  uint8_t info[24];
  ASSERT_EQ(orb_get_flash_info(cpu, 3, 0, 3, info), 0u);
  EXPECT_EQ(U16(info), 44);
  EXPECT_EQ(U32(info + 4), 131072u);
  EXPECT_EQ(U32(info + 8), 65536u);
  // The number of sectors: 131072 / 65536 is 2. Sector 1 starts at 0x10000, the address used
  // below.
  EXPECT_EQ(U32(info + 12), 2u);
  EXPECT_EQ(orb_get_flash_info(cpu, 3, 0, 2, info) & 0xFFFF, orb::kFlashUnit);
  uint8_t data[4] = {0x12, 0x34, 0x56, 0x78}, back[4];
  ASSERT_EQ(orb_write_flash(cpu, 3, 0, 3, 0x10000, 4, data), 0u);
  ASSERT_EQ(orb_read_flash(cpu, 3, 0, 3, 0x10000, 4, back), 0u);
  EXPECT_EQ(std::memcmp(data, back, 4), 0);
  // Each byte is combined with what is stored by AND: 0x34 with 0x00 gives 0x00, and 0x78 with
  // 0x0F gives 0x08. The 0xFF bytes change nothing.
  uint8_t over[4] = {0xFF, 0x00, 0xFF, 0x0F};
  orb_write_flash(cpu, 3, 0, 3, 0x10000, 4, over);  // programming only clears bits
  orb_read_flash(cpu, 3, 0, 3, 0x10000, 4, back);
  EXPECT_EQ(back[1], 0x00);
  EXPECT_EQ(back[3], 0x08);
  ASSERT_EQ(orb_erase_flash(cpu, 3, 0, 3, 0x10000, 0x1FFFE), 0u);
  orb_read_flash(cpu, 3, 0, 3, 0x10000, 4, back);
  EXPECT_EQ(U32(back), 0xFFFFFFFFu);
  uint8_t header[94];
  EXPECT_EQ(orb_read_flash(cpu, 3, 0, 3, 0xFFFFFFFF, 94, header) & 0xFFFF, orb::kFlashAddress);
  // The buffer was not initialised, so the 0xFF in its last byte shows that a refused read still
  // fills it, as erased flash would look.
  EXPECT_EQ(header[93], 0xFF);
  B().Inject({"orb_erase_flash", 0x0D07, 2, 0, 0, 3, 0});  // fails twice, then works
  EXPECT_NE(orb_erase_flash(cpu, 3, 0, 3, 0, 0xFFFE), 0u);
  EXPECT_NE(orb_erase_flash(cpu, 3, 0, 3, 0, 0xFFFE), 0u);
  EXPECT_EQ(orb_erase_flash(cpu, 3, 0, 3, 0, 0xFFFE), 0u);
}

// Installs a program as a task and uses it in every way a caller can: looked up by program number,
// called, and given parameters. Indexed I/O follows at the end.
TEST_F(Orb, ProgramsAndParameters) {
  DWORD cpu = Cpu(3);
  krt::testing::WriteHostFile(home() + "/drive_c/driver/zoxtxtkb.exe", "MZ");
  // 0xA002 is the program number that the lookup below searches for, and 0x3F0 the task number
  // asked for, which the installation hands back.
  OrbInstallRecord rec{"C:\\driver\\zoxtxtkb.exe", 0xA002, 0, 0x3F0, 1, 0, 0x79, 0x800, 0};
  WORD task = 0;
  ASSERT_EQ(orb_transfer_and_install(cpu, &rec, &task), 0u);
  EXPECT_EQ(task, 0x3F0);
  WORD found = 0;
  EXPECT_EQ(orb_get_task_number_prog(cpu, 0xA002, nullptr, &found), 0u);
  EXPECT_EQ(found, 0x3F0);
  EXPECT_EQ(orb_get_task_number_prog(cpu, 0xA003, nullptr, &found) & 0xFFFF, orb::kTaskNotInstalled);
  BYTE bits[128];
  ASSERT_EQ(orb_get_installed_tasks(cpu, bits), 0u);
  // Tasks are counted from the highest bit of each byte: 0x3F0 is 1008, which is byte 126,
  // remainder 0, so bit 0x80. Task 0x3F1 would be 0x40.
  EXPECT_EQ(bits[0x3F0 / 8], 0x80);
  EXPECT_EQ(orb_call_proc(cpu, 0x3F0, 2), 0u);
  EXPECT_EQ(orb_call_proc(cpu, 0x3F1, 2) & 0xFFFF, orb::kTaskNotInstalled);
  uint8_t par[4] = {1, 2, 3, 4}, got[4] = {};
  uint16_t n = 4;
  ASSERT_EQ(orb_write_par_block(cpu, 0x3F0, 8, &n, par), 0u);
  // The write used a 16-bit length variable and the read uses a 32-bit one; both kinds have to
  // work.
  uint32_t m = 4;
  ASSERT_EQ(orb_read_par_block(cpu, 0x3F0, 8, &m, got), 0u);
  EXPECT_EQ(std::memcmp(par, got, 4), 0);
  WORD maxPar = 0, maxAns = 0;
  ASSERT_EQ(orb_get_max_blocksize(cpu, &maxPar, &maxAns), 0u);
  // One byte over the limit the CPU has just reported, the smallest block that must be refused.
  uint16_t parCount = static_cast<uint16_t>(maxPar + 1), ansLen = 16;
  uint8_t ans[16];
  EXPECT_EQ(orb_call_func(cpu, 0x3F0, 1, &parCount, par, &ansLen, ans) & 0xFFFF, orb::kBlockTooLarge);
  rec.file = "C:\\driver\\missing.exe";
  EXPECT_EQ(orb_transfer_and_install(cpu, &rec, &task) & 0xFFFF, orb::kFileNotFound);
  // The third number is a mask of the bits to change. 0x35 under 0x0F sets only the low digit to
  // 5, then 0xA0 under 0xF0 sets the high one to A, which leaves 0xA5.
  EXPECT_EQ(orb_write_io_indexed(cpu, 0x22, 0x80, 0x0F, 0x35), 0u);
  EXPECT_EQ(orb_write_io_indexed(cpu, 0x22, 0x80, 0xF0, 0xA0), 0u);
  BYTE reg = 0;
  ASSERT_EQ(orb_read_io_indexed(cpu, 0x22, 0x80, &reg), 0u);
  EXPECT_EQ(reg, 0xA5);
}

// The display task starts with its settings in its parameters; the panel takes them only
// when the procedures apply them, and its text (up to 10,000 bytes, whatever the CPU's block
// limit) and origin from the functions.
TEST_F(Orb, TheDisplayTaskDrivesThePanel) {
  DWORD cpu = Cpu(3);
  // Returns a copy of the panel as it stands at the call, so it is called afresh after each step.
  auto panel = [&] { return B().View(0, [](const bench::Board* b) { return b->ModuleAt(3, 0)->cpu->panel; }); };
  krt::testing::WriteHostFile(home() + "/drive_c/driver/zoxtxtkb.exe", "MZ");
  OrbInstallRecord rec{"C:\\driver\\zoxtxtkb.exe", 0xA002, 0, 0x3F0, 1, 0, 0x79, 0x800, 0};
  WORD task = 0;
  ASSERT_EQ(orb_transfer_and_install(cpu, &rec, &task), 0u);
  WORD word = 0;
  // Offset and starting value of each setting: contrast at 8, brightness at 10, font size at 12,
  // panel type at 14.
  const std::pair<DWORD, WORD> start[] = {{8, 2048}, {10, 2048}, {12, 8}, {14, 1}};
  for (const auto& [offset, value] : start) {
    ASSERT_EQ(orb_read_par_ushort(cpu, task, offset, &word), 0u);
    EXPECT_EQ(word, value) << offset;
  }
  EXPECT_EQ(panel(), bench::DisplayPanel{});
  ASSERT_EQ(orb_write_par_ushort(cpu, task, 14, 2), 0u);
  ASSERT_EQ(orb_write_par_ushort(cpu, task, 8, 100), 0u);
  // Procedure 2 takes over only the type. Contrast, brightness and font size wait for procedure 4,
  // so a caller who changes them must call both.
  ASSERT_EQ(orb_call_proc(cpu, task, 2), 0u);
  EXPECT_EQ(panel().type, 2);
  EXPECT_EQ(panel().contrast, 0);  // not yet applied
  ASSERT_EQ(orb_call_proc(cpu, task, 4), 0u);
  EXPECT_EQ(panel().contrast, 100);
  EXPECT_EQ(panel().brightness, 2048);
  EXPECT_EQ(panel().fontSize, 8);

  const WORD origin[4] = {3, 4, 0xFFFF, 1};
  uint32_t count = sizeof origin, none = 0;
  // The length is in bytes, 8 for the four words. An answer length of 0 goes with the null answer
  // buffer.
  ASSERT_EQ(orb_call_func(cpu, task, 6, &count, origin, &none, nullptr), 0u);
  EXPECT_EQ(panel().originX, 3);
  EXPECT_EQ(panel().originY, 4);
  std::string text(10000, 'T');
  text[9999] = 0;
  text[20] = 0;  // the text ends at its first zero
  count = 10000;
  ASSERT_EQ(orb_call_func(cpu, task, 5, &count, text.data(), &none, nullptr), 0u);
  EXPECT_EQ(panel().text, std::string(20, 'T'));
  // One byte over the 10,000 allowed. The refusal must leave the old text on the panel.
  text.assign(10001, 'U');
  count = 10001;
  EXPECT_EQ(orb_call_func(cpu, task, 5, &count, text.data(), &none, nullptr) & 0xFFFF, orb::kBlockTooLarge);
  EXPECT_EQ(panel().text, std::string(20, 'T'));
}

// Runs a calibration the way a calibrator does: load the driver, open a channel, send two
// reference points, then read them and the stamp back.
TEST_F(Orb, DriversAndCalibrationChannels) {
  DWORD cpu = Cpu(3);
  DWORD drv = 0, adapter = 0;
  // A driver's number is 0x8000 plus the module's type: slot 1 is type 21, so 0x8015, and slot 4
  // is type 128, so 0x8080. Asking for 0x8014 on slot 1 fails because the type does not match.
  ASSERT_EQ(orb_load_mdd(cpu, 1, 0, 0, 0x8000 + 21, nullptr, &drv), 0u);
  EXPECT_EQ(orb_load_mdd(cpu, 4, 0, 0, 0x8080, nullptr, &adapter), 0u);
  DWORD wrong = 0;
  EXPECT_EQ(orb_load_mdd(cpu, 1, 0, 0, 0x8014, nullptr, &wrong) & 0xFFFF, orb::kNoMdd);
  DWORD version = 0, date = 0;
  EXPECT_EQ(orb_get_mdd_version(drv, &version, &date), 0u);
  // The driver runs as a task of its program on the CPU module and names itself.
  WORD mddTask = 0;
  ASSERT_EQ(orb_get_task_number_prog(cpu, 0x8000 + 21, nullptr, &mddTask), 0u);
  DWORD again = 0;
  // Loading the same driver again must not start a second task, or the count below would be 5.
  ASSERT_EQ(orb_load_mdd(cpu, 1, 0, 0, 0x8000 + 21, nullptr, &again), 0u);
  BYTE tasks[128];
  orb_get_installed_tasks(cpu, tasks);
  int count = 0;
  for (BYTE byte : tasks) count += __builtin_popcount(byte);
  EXPECT_EQ(count, 4);  // the loader, a program of the bench file, one task for each of the two drivers
  const uint8_t items[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (const auto& item : items) {
    char text[80] = {};
    // Both lengths are set in each round because the call overwrites the answer length, here with
    // the text's length including its terminator.
    uint32_t in = 2, out = 80;
    ASSERT_EQ(orb_call_func(cpu, mddTask, 9, &in, item, &out, text), 0u);
    EXPECT_GT(std::strlen(text), 0u);
    EXPECT_EQ(out, std::strlen(text) + 1);
  }
  char path[4999];
  ASSERT_EQ(orb_get_mdd_path(path), 0u);
  EXPECT_EQ(std::string(path).substr(0, 3), "Z:\\");
  EXPECT_EQ(std::string(path).substr(std::strlen(path) - 7), "\\driver");

  uint16_t desc[19] = {1, 0x0202, 3, 3, 1};
  DWORD ch = 0;
  ASSERT_EQ(orb_open_channel(drv, sizeof desc, desc, nullptr, nullptr, &ch), 0u);
  int32_t ref1 = 1000000, ref2 = 9000000, refused = -1;
  // The calibrator applies each reference before its point is sent.
  auto apply = [&](int32_t signal) {
    B().Change(0, [&](bench::Board& b) -> bench::Code {
      b.ModuleAt(1, 0)->signals[3] = signal;
      return 0;
    });
  };
  apply(ref1);
  // Command 101 stores the first point and 102 the second.
  EXPECT_EQ(orb_channel_control(ch, 101, 4, &ref1), 0u);
  apply(ref2);
  EXPECT_EQ(orb_channel_control(ch, 102, 4, &ref2), 0u);
  // -1 is listed in the refusedValues of slot 1. The refused call must not disturb the first
  // point, which is read back below as 1000000.
  EXPECT_EQ(orb_channel_control(ch, 101, 4, &refused) & 0xFFFF, orb::kChannelValue);
  EXPECT_EQ(orb_channel_control(ch, 999, 4, &ref1) & 0xFFFF, orb::kChannelCommand);
  orb_clear_error();
  uint32_t size = 4, averaged = 0;
  ASSERT_EQ(orb_channel_info(ch, 65, &size, &averaged), 0u);
  EXPECT_EQ(averaged, 32u);
  uint8_t values[18];
  uint32_t vsize = 18;
  ASSERT_EQ(orb_channel_info(ch, 135, &vsize, values), 0u);
  EXPECT_EQ(static_cast<int32_t>(U32(values + 2)), ref1);
  EXPECT_EQ(static_cast<int32_t>(U32(values + 10)), ref2);
  // The points are the module's: a later channel and another process see them.
  bool stored = B().View(0, [](const bench::Board* b) {
    const auto& cal = b->ModuleAt(1, 0)->calibration;
    // 3 means that both points are there.
    return cal.size() == 1 && cal.begin()->second.have == 3 && cal.begin()->second.ref2 == 9000000;
  });
  EXPECT_TRUE(stored);
  uint8_t stamp[28] = {1, 0, 'K', 'R', 'T', '3', '2'};
  ASSERT_EQ(orb_channel_control(ch, 148, 28, stamp), 0u);
  uint8_t stored28[28] = {};
  uint32_t ssize = 28;
  ASSERT_EQ(orb_channel_info(ch, 133, &ssize, stored28), 0u);
  // Only 24 of the 28 bytes come back as sent. The last four were sent as 0 and return as the
  // driver's version.
  EXPECT_EQ(std::memcmp(stored28, stamp, 24), 0);
  EXPECT_EQ(U32(stored28 + 24), version);  // the driver's version
  int32_t raw = 5;
  EXPECT_EQ(orb_read_channel_long(ch, &raw), 0u);
  EXPECT_EQ(orb_close_channel(&ch), 0u);
  EXPECT_EQ(ch, 0u);
  // The first close set the variable to 0, so this second one passes 0, which counts as an invalid
  // handle.
  EXPECT_EQ(orb_close_channel(&ch) & 0xFFFF, orb::kInvalidHandle);
  EXPECT_EQ(orb_channel_control(12345, 101, 4, &ref1) & 0xFFFF, orb::kInvalidHandle);
}

// Module ports (window enable and base written and read back), the chip's configuration
// register, and an area's checksum.
TEST_F(Orb, PortsConfigRegisterAndAreaChecksum) {
  uint16_t base = 0, enable = 1, window = 0x4200;
  ASSERT_EQ(orb_read_port(0, 1, 0, 66, 4, 2, &base), 0u);
  // The window base before anything is written: 17 * 256 is 4352, or 0x1100.
  EXPECT_EQ(base, ((1 * 16) | 1) * 256);
  ASSERT_EQ(orb_write_port(0, 1, 0, 0x40, 1, 2, &enable), 0u);
  ASSERT_EQ(orb_write_port(0, 1, 0, 0x42, 1, 2, &window), 0u);
  uint16_t back = 0;
  ASSERT_EQ(orb_read_port(0, 1, 0, 0x42, 1, 2, &back), 0u);
  EXPECT_EQ(back, 0x4200);
  ASSERT_EQ(orb_read_port(0, 1, 0, 66, 4, 2, &base), 0u);
  EXPECT_EQ(base, 0x4200);  // 66 is the window base port
  EXPECT_EQ(orb_write_port(0, 1, 0, 8, 1, 2, &enable) & 0xFFFF, orb::kPortAddress);  // read-only
  EXPECT_EQ(orb_write_port(0, 10, 0, 0x40, 1, 2, &enable) & 0xFFFF, orb::kNoModule);
  DWORD reg = 0;
  ASSERT_EQ(orb_read_config_reg(0, 9, 0, 8, &reg), 0u);
  EXPECT_NE(reg >> 8, 0u);  // a chip-design version

  // The area is created, filled and only then summed, because the checksum is taken from the
  // contents at the time of the call and kept apart from them.
  ASSERT_EQ(orb_create_eeprom_area(0, 1, 0, 40, 4, 0), 0u);
  uint8_t rec[4] = {0xEF, 1, 0x0C, 0x80};
  ASSERT_EQ(orb_write_eeprom_area(0, 1, 0, 40, 0, 4, rec, 0), 0u);
  ASSERT_EQ(orb_checksum_eeprom_area(0, 1, 0, 40), 0u);
  uint16_t sum = B().View(0, [](const bench::Board* b) { return b->ModuleAt(1, 0)->eeprom.checksums.at(40); });
  // The sum is 239 + 1 + 12 + 128 = 380, or 0x17C. It has to be kept in 16 bits; one byte would
  // hold only 0x7C.
  EXPECT_EQ(sum, 0xEF + 1 + 0x0C + 0x80);
  EXPECT_EQ(orb_checksum_eeprom_area(0, 1, 0, 41) & 0xFFFF, orb::kAreaMissing);
}

// Faults of one flash sector, and a sector whose cells do not take a program.
TEST_F(Orb, FlashSectorFaults) {
  DWORD cpu = Cpu(3);
  bench::Fault f{"orb_erase_flash", 0x0D07, 2, 0, 0, 3, 0};
  // With a sector set, the fault counts only calls that touch that sector. The erase of sector 0
  // passes and uses nothing up; the next two calls reach sector 1 and take both failures.
  f.sector = 1;
  B().Inject(f);
  EXPECT_EQ(orb_erase_flash(cpu, 3, 0, 3, 0, 0xFFFE), 0u);  // sector 0 is fine
  EXPECT_EQ(orb_erase_flash(cpu, 3, 0, 3, 0x10000, 0x1FFFE) & 0xFFFF, 0x0D07);
  EXPECT_EQ(orb_erase_flash(cpu, 3, 0, 3, 0, 0x1FFFE) & 0xFFFF, 0x0D07);  // a range holding it
  EXPECT_EQ(orb_erase_flash(cpu, 3, 0, 3, 0x10000, 0x1FFFE), 0u);  // the third try works
  bench::Fault w{"orb_write_flash", 0x0D08, 1, 0, 0, 3, 0};
  w.sector = 0;
  B().Inject(w);
  uint8_t data[2] = {0x55, 0xAA}, back[2];
  EXPECT_EQ(orb_write_flash(cpu, 3, 0, 3, 0x10, 2, data) & 0xFFFF, 0x0D08);
  EXPECT_EQ(orb_write_flash(cpu, 3, 0, 3, 0x10, 2, data), 0u);
  B().Change(0, [](bench::Board& b) -> bench::Code {
    // A bad sector raises no error: the write below returns 0 and the cells keep 0xFF. Only
    // reading back reveals it, so code that programs flash has to compare.
    b.ModuleAt(3, 0)->cpu->flash.badSectors.insert(1);
    return 0;
  });
  ASSERT_EQ(orb_write_flash(cpu, 3, 0, 3, 0x10010, 2, data), 0u);
  ASSERT_EQ(orb_read_flash(cpu, 3, 0, 3, 0x10010, 2, back), 0u);
  EXPECT_EQ(back[0], 0xFF);  // the read-back differs
}

// Task 0's parameter area, byte and word parameters, data areas, sleep and wake-ups.
TEST_F(Orb, TaskParametersDataAndWakeups) {
  DWORD cpu = Cpu(3);
  uint8_t mac[6] = {};
  uint32_t macLen = 6;
  // The bench file gives task 258 twelve zero bytes and then six more, 40 to 02, so the read
  // starts at offset 12.
  ASSERT_EQ(orb_read_par_block(cpu, 258, 12, &macLen, mac), 0u);  // a program it starts with
  EXPECT_EQ(mac[0], 0x40);
  EXPECT_EQ(mac[5], 0x02);
  // One byte more than is read; it stays 0 and ends the string.
  char suffix[9] = {};
  uint32_t len = 8;
  ASSERT_EQ(orb_read_par_block(cpu, 0, 30, &len, suffix), 0u);
  EXPECT_STREQ(suffix, "Rel.3.02");
  BYTE ti = 0;
  ASSERT_EQ(orb_read_par_uchar(cpu, 0, 0x139, &ti), 0u);
  EXPECT_EQ(ti, 0x1C);
  krt::testing::WriteHostFile(home() + "/drive_c/driver/t.exe", "MZ");
  // The last number is the size of the task's data area, 16 bytes here. The fifth differs between
  // the two tasks, 0 and 3, and goes with the kind of wake-up each accepts.
  OrbInstallRecord ni{"C:\\driver\\t.exe", 0xA010, 0, 0x300, 0, 0, 0, 0x0008, 16};
  OrbInstallRecord tiRec{"C:\\driver\\t.exe", 0xA011, 0, 0x301, 3, 0, 0, 0x0008, 0};
  WORD task = 0;
  ASSERT_EQ(orb_transfer_and_install(cpu, &ni, &task), 0u);
  ASSERT_EQ(orb_transfer_and_install(cpu, &tiRec, &task), 0u);
  ASSERT_EQ(orb_write_par_ushort(cpu, 0x300, 10, 4095), 0u);
  WORD w = 0;
  ASSERT_EQ(orb_read_par_ushort(cpu, 0x300, 10, &w), 0u);
  EXPECT_EQ(w, 4095);
  EXPECT_EQ(orb_write_par_uchar(cpu, 0, 0x139, 1) & 0xFFFF, orb::kBadParameter);  // the OS's own
  uint8_t bytes[4] = {9, 8, 7, 6}, got[20] = {};
  uint32_t n = 1;
  ASSERT_EQ(orb_set_data(cpu, 0x300, 3, &n, bytes), 0u);
  n = 20;
  ASSERT_EQ(orb_get_data(cpu, 0x300, 0, &n, got), 0u);
  // 20 bytes were asked for, and the length is cut to what the area holds. A write is not cut: 4
  // bytes at offset 14 would end at 18 and are refused.
  EXPECT_EQ(n, 16u);  // the data size
  EXPECT_EQ(got[3], 9);
  n = 4;
  EXPECT_EQ(orb_set_data(cpu, 0x300, 14, &n, bytes) & 0xFFFF, orb::kBadParameter);  // beyond the area

  ASSERT_EQ(orb_sleep_task(cpu, 0x300), 0u);
  // Reads a task's state and its number of wake-ups together. Sleeping gives state 1; a wake-up
  // returns it to 0 and adds to the count.
  auto state = [&](WORD t) {
    return B().View(0, [&](const bench::Board* b) {
      const bench::Task& k = b->ModuleAt(3, 0)->cpu->tasks.at(t);
      return std::make_pair(k.state, k.wakeups);
    });
  };
  EXPECT_EQ(state(0x300).first, 1);
  ASSERT_EQ(orb_wakeup_ni_task(cpu, 0x300, 1), 0u);
  EXPECT_EQ(state(0x300), std::make_pair(uint8_t{0}, 1u));
  EXPECT_EQ(orb_wakeup_ii_task(cpu, 0x300) & 0xFFFF, orb::kBadParameter);  // not an II task
  uint8_t wake[14] = {};
  wake[4] = 100;  // interval 100
  ASSERT_EQ(orb_wakeup_ti_task(cpu, 0x301, wake), 0u);
  // The interval must not be 0; this is the record just accepted with only that byte changed.
  wake[4] = 0;
  EXPECT_EQ(orb_wakeup_ti_task(cpu, 0x301, wake) & 0xFFFF, orb::kBadParameter);
  EXPECT_EQ(orb_sleep_task(cpu, 0x302) & 0xFFFF, orb::kTaskNotInstalled);
}

// RAM information, memory reads and writes, host blocks, I/O words and bytes, versions.
TEST_F(Orb, MemoryIoAndProgramVersions) {
  DWORD cpu = Cpu(3);
  DWORD info[4] = {};
  ASSERT_EQ(orb_get_ram_info(cpu, info), 0u);
  EXPECT_EQ(info[1], 0x100000u);
  EXPECT_LT(info[2], info[3]);
  uint32_t word = 0x0BADF00D, back = 0;
  uint16_t len = 4;
  // The address is taken from the range the CPU reported, 4096 bytes above its lower end, and not
  // written as a fixed number.
  ASSERT_EQ(orb_write_memory(cpu, info[2] + 4096, &len, &word), 0u);
  ASSERT_EQ(orb_read_memory(cpu, info[2] + 4096, &len, &back), 0u);
  EXPECT_EQ(back, word);
  EXPECT_EQ(orb_read_memory(cpu, 0x200000, &len, &back) & 0xFFFF, orb::kNoMemory);
  uint16_t spec[4] = {3, 12, 0, 0};
  uint32_t size = 4096;
  DWORD address = 0;
  ASSERT_EQ(orb_allocate_ram(cpu, spec, &size, &address), 0u);
  EXPECT_EQ(size, 4096u);
  EXPECT_EQ(orb_write_memory(cpu, address, &len, &word), 0u);  // the block is mapped
  ASSERT_EQ(orb_write_io_word(cpu, 0x40A, 0x1234), 0u);
  WORD io = 0;
  ASSERT_EQ(orb_read_io_word(cpu, 0x40A, &io), 0u);
  EXPECT_EQ(io, 0x1234);
  ASSERT_EQ(orb_write_io_byte(cpu, 888, 0x5A), 0u);
  BYTE iob = 0;
  ASSERT_EQ(orb_read_io_byte(cpu, 888, &iob), 0u);
  EXPECT_EQ(iob, 0x5A);
  B().Change(0, [](bench::Board& b) -> bench::Code {
    // The version sits in the upper half of the value, so 0x0243 is shifted up by 16 bits.
    b.ModuleAt(3, 0)->cpu->progVersions[0x100] = 0x0243u << 16;
    return 0;
  });
  DWORD v = 1;
  char text[16];
  ASSERT_EQ(orb_get_prog_version(cpu, 0x100, &v, text), 0u);
  EXPECT_EQ(v >> 16, 0x0243u);
  // An absent program is not an error: the call returns 0 and the version is 0, so a caller must
  // look at the value.
  ASSERT_EQ(orb_get_prog_version(cpu, 0x90, &v, text), 0u);
  EXPECT_EQ(v, 0u);  // absent
  krt::testing::WriteHostFile(home() + "/drive_c/fw.ins", "ORBINST\n");
  EXPECT_EQ(orb_write_ins_file_to_flash(cpu, 3, 0, 3, "C:\\fw.ins", 2), 0u);
  EXPECT_EQ(orb_write_ins_file_to_flash(cpu, 3, 0, 3, "C:\\none.ins", 2) & 0xFFFF, orb::kFileNotFound);
  DWORD mini = 0;
  B().Change(0, [](bench::Board& b) -> bench::Code {
    // State 0 stands for a CPU without a Zox. Connecting still works, but there is no RAM
    // information to be had.
    b.ModuleAt(7, 0)->cpu->os = 0;
    return 0;
  });
  ASSERT_EQ(orb_connect_cpu(0, 7, 0, nullptr, &mini), 0u);
  EXPECT_EQ(orb_get_ram_info(mini, info) & 0xFFFF, orb::kNoMemory);  // only a ROM or RAM Zox
}

// Macros of the CPU's operating system: LED and clock; the checked form refuses a command
// whose length does not fit its format.
TEST_F(Orb, CpuMacrosLedAndClock) {
  DWORD cpu = Cpu(3);
  // Sends one command with fresh lengths and returns the low 16 bits of the result with the
  // answer, cut to the length reported, or empty after an error.
  auto send = [&](std::vector<uint8_t> cmd, bool checked = true) {
    uint16_t n = static_cast<uint16_t>(cmd.size()), answerLen = 100, statusLen = 6;
    uint8_t status[6];
    std::vector<uint8_t> answer(100);
    DWORD r = (checked ? orb_send_macro : orb_send_macroX)(cpu, &n, &answerLen, cmd.data(), answer.data(), &statusLen, status);
    answer.resize(r ? 0 : answerLen);
    return std::make_pair(r & 0xFFFF, answer);
  };
  EXPECT_EQ(send({0x30, 0x00}).first, 0u);
  EXPECT_EQ(send({0x33, 0x10}).second, (std::vector<uint8_t>{1, 0}));
  send({0x31, 0x00});
  EXPECT_EQ(send({0x33, 0x10}).second, (std::vector<uint8_t>{0, 0}));
  // The eight values are century, year, month, day, weekday, hour, minute and second: 15 March
  // 2024, 12:30:00. The low digit of the second byte, 8, is the number of bytes that follow.
  EXPECT_EQ(send({0x37, 0x08, 20, 24, 3, 15, 5, 12, 30, 0}).first, 0u);
  // 61 seconds carry 12:30:00 to 12:31:01, so the minute has to change as well. The shorter query
  // that follows gets only the last three values.
  g_now += 61000;
  EXPECT_EQ(send({0x36, 0x80}).second, (std::vector<uint8_t>{20, 24, 3, 15, 5, 12, 31, 1}));  // a Friday
  EXPECT_EQ(send({0x36, 0x30}).second, (std::vector<uint8_t>{12, 31, 1}));
  EXPECT_EQ(send({0x37, 0x08, 20, 24, 13, 15, 5, 12, 30, 0}).first, orb::kRtcValue);
  EXPECT_EQ(send({0x30, 0x00, 0x01}).first, orb::kMacroRefused);  // one byte too many
  EXPECT_EQ(send({0x30, 0x00, 0x01}, false).first, 0u);
  EXPECT_EQ(send({0x1B, 0x02, 0x10, 0x10}).first, 0u);
}

// The clock runs on the bench clock from the time it was set, unless bit 7 of its mode
// halts it; out-of-range values are refused and change nothing; the last record set is kept
// as given.
TEST_F(Orb, RealTimeClock) {
  DWORD cpu = Cpu(3);
  WORD status = 0;
  ASSERT_EQ(orb_get_rtc_status(cpu, &status), 0u);
  EXPECT_EQ(status, 0x0004);
  // The order is second, minute, hour, day, month, year, weekday: two seconds before midnight on
  // 28 February 2024.
  const WORD set[7] = {58, 59, 23, 28, 2, 2024, 0};
  ASSERT_EQ(orb_set_date_and_time(cpu, set), 0u);
  WORD now[7] = {};
  // 0x84 is the mode 0x04 with bit 7 added. The five seconds that pass now are lost to the clock
  // and are not made up when it runs again.
  ASSERT_EQ(orb_set_rtc_mode(cpu, 0x0084), 0u);  // halted: the seconds stand
  g_now += 5000;
  ASSERT_EQ(orb_get_date_and_time(cpu, now), 0u);
  EXPECT_EQ(now[0], 58);
  ASSERT_EQ(orb_set_rtc_mode(cpu, 0x0004), 0u);
  // 23:59:58 plus 3 seconds is 00:00:01 on the 29th. The weekday is worked out from the date; the
  // 0 given when setting is not used for it.
  g_now += 3000;
  ASSERT_EQ(orb_get_date_and_time(cpu, now), 0u);
  const WORD expected[7] = {1, 0, 0, 29, 2, 2024, 4};  // a leap day, a Thursday
  EXPECT_EQ(std::memcmp(now, expected, sizeof now), 0) << now[0] << " " << now[3] << " " << now[6];
  const std::vector<uint16_t> written =
      bench::Bench::Current()->View(0, [](const bench::Board* b) { return b->ModuleAt(3, 0)->cpu->rtcWritten; });
  EXPECT_EQ(written, std::vector<uint16_t>(set, set + 7));  // the weekday as given, though 2024-02-28 is a Wednesday
  // One fault in each record: month 13, day 32, hour 24, year 2200, and 30 February, which not
  // even a leap year has.
  struct Bad {
    WORD rec[7];
  } bad[] = {{{0, 0, 0, 1, 13, 2024, 0}}, {{0, 0, 0, 32, 1, 2024, 0}}, {{0, 0, 24, 1, 1, 2024, 0}},
             {{0, 0, 0, 1, 1, 2200, 0}}, {{0, 0, 0, 30, 2, 2024, 0}}};
  for (const auto& b : bad) EXPECT_EQ(orb_set_date_and_time(cpu, b.rec) & 0xFFFF, orb::kRtcValue);
  orb_get_date_and_time(cpu, now);
  EXPECT_EQ(now[3], 29);  // unchanged
}

// Does without the fixture because it needs a start that fails: the bench file breaks off in the
// middle of a list, so the library must report it and stay unusable.
TEST(OrbWithoutBench, StartFailsWithTheMessage) {
  krt::testing::WriteHostFile(krt::testing::HomeDir() + "/bad.json", "{\"boards\": [");
  setenv("KRT32_BENCH", (krt::testing::HomeDir() + "/bad.json").c_str(), 1);
  // Removes any installed bench so that the start has to read the file named in the environment.
  // The capture begins before the start, since the message is printed during it.
  bench::Bench::Install(nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(orb_init_lib(0) & 0xFFFF, orb::kNotInitialised);
  std::string printed = testing::internal::GetCapturedStderr();
  // The message has to name the file and the line, so that the author of a bench file can find the
  // mistake.
  EXPECT_NE(printed.find("bad.json:1:"), std::string::npos) << printed;
  uint8_t rec[12];
  EXPECT_EQ(orb_get_board_info(0, rec) & 0xFFFF, orb::kNotInitialised);
  // The environment belongs to the whole test program, so the variable must go, or a later start
  // without a bench would read the broken file.
  unsetenv("KRT32_BENCH");
  bench::Bench::Install(nullptr);
}

}  // namespace
