// QVXW32 against benches built in the tests.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/bench.h"
#include "qvxw32.h"
#include "testing/clock.h"
#include "testing/home.h"

namespace {

const char* kBench = R"({"boards": [
  {"board": 1, "kind": "QVX-8", "flash": true, "resetMs": 1500, "version": "B1",
   "qvx": {"cpuType": 5, "clockMHz": 66, "timerKHz": 119, "flash": {"protected": [7], "eraseMs": 20}},
   "modules": [{"slot": 1, "kind": "V-39", "eeprom": {"size": 48}}, {"slot": 2, "kind": "V-09"}]},
  {"board": 2, "kind": "QVX-2", "qvx": {"os": "ram", "cardKind": 2, "cardRevision": 2}},
  {"board": 3, "kind": "QVX-6", "qvx": {"os": "mini", "srqBroken": true}},
  {"board": 4, "kind": "QVX-7", "connection": "serial"},
  {"board": 5, "kind": "QVX-8", "reacting": false},
  {"board": 6, "kind": "ORB-238"}
]})";

int g_errors = 0;
WORD g_seenInCallback = 0;
std::vector<DWORD> g_requests;

void CALLBACK OnError() {
  ++g_errors;
  BYTE c = 0, k = 0;
  qv8_get_error_class_and_code(&c, &k);  // calls back into the library
  g_seenInCallback = static_cast<WORD>(c << 8 | k);
}
void CALLBACK OnRequest(DWORD request) { g_requests.push_back(request); }

class Qvx : public krt::testing::VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    g_errors = 0;
    g_seenInCallback = 0;
    g_requests.clear();
    bench::UseBenchJson(kBench);
    qv8_set_error_handling(OnError);
    qv8_clear_error();
  }
  void TearDown() override {
    qv8_exit();
    qv8_set_error_handling(nullptr);
    qv8_set_service(nullptr);
    bench::Bench::Install(nullptr);
  }
  WORD Pending() {
    BYTE c = 0, k = 0;
    qv8_get_error_class_and_code(&c, &k);
    return static_cast<WORD>(c << 8 | k);
  }
  std::string HostFile(const std::string& rel, const std::string& bytes) {
    std::string p = home() + "/drive_c/" + rel;
    krt::testing::WriteHostFile(p, bytes);
    return p;
  }
  void InstallV39() {
    HostFile("mdd/QV8D2700.LIB", std::string(300, 'x'));
    ASSERT_EQ(qv8_transfer_and_install("C:\\MDD\\qv8d2700.lib", 0, 1, 1068, 0, 0x800, 0), 0);
  }
};

TEST_F(Qvx, StartOfEveryBoardType) {
  struct Case {
    WORD (*start)(WORD, WORD, WORD, WORD, WORD, QvxErrorCallback, WORD);
    WORD card, flag, result;
  } cases[] = {
      {qv8_start, 1, 1, QVX_STATUS_ROM_OS}, {qv8_start, 1, 0, 0},      // ROM-Zox: 262 only with flag 1
      {qv2_start, 2, 1, 0},                                             // RAM operating system
      {qv6_start, 3, 1, QVX_STATUS_ROM_OS}, {qv7_start, 4, 1, QVX_STATUS_ROM_OS},
      {qv6_start, 1, 1, QVX_ERR_NOT_SUPPORTED}, {qv2_start, 1, 1, QVX_ERR_QV2_CALL_ON_QVXM},
      {qv8_start, 2, 1, QVX_ERR_QVXM_CALL_ON_QV2}, {qv8_start, 5, 1, QVX_ERR_BOARD_NOT_REACTING},
      {qv8_start, 6, 1, QVX_ERR_CARD_INVALID}, {qv8_start, 9, 1, QVX_ERR_CARD_INVALID},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "card " << c.card << " flag " << c.flag);
    qv8_clear_error();
    EXPECT_EQ(c.start(c.card, 0, c.flag, 0, 0, nullptr, 50), c.result);
    WORD expectPending = c.result == QVX_STATUS_ROM_OS ? 0 : c.result;  // 262 is a status
    EXPECT_EQ(Pending(), expectPending);
  }
  struct Board {
    WORD card, type, os;
    const char* version;
  } boards[] = {{1, 8, 1, " 3B.01R"}, {2, 2, 2, " 3B.01"}, {3, 6, 0, " 1E.00"}, {4, 7, 1, " 3B.01R"}};
  for (const auto& b : boards) {
    SCOPED_TRACE(b.card);
    ASSERT_EQ(qv8_select_card(b.card), 0);
    EXPECT_EQ(qv8_get_selected_card(), b.card);
    EXPECT_EQ(qv8_reacting(), 1);
    EXPECT_EQ(qv8_type_check(), b.os);
    char text[100] = {};
    EXPECT_EQ(qv8_get_os_version(text), 0);
    EXPECT_STREQ(text, b.version);
    uint8_t info[16] = {};
    EXPECT_EQ(qv8_get_card_info(info), 0);
    EXPECT_EQ(info[14], b.type);
    uint8_t config[80] = {80};
    ASSERT_NE(qv8_get_config(b.card, config, 80), 0);
    uint32_t at8, id;
    std::memcpy(&at8, config + 8, 4);
    std::memcpy(&id, config + 16, 4);
    EXPECT_EQ(at8, 0u);
    EXPECT_EQ(id, 0x300u + 0x10u * b.card);
  }
  uint8_t config[80] = {80};
  EXPECT_EQ(qv8_get_config(6, config, 80), 0);  // newer family: not configured here
  EXPECT_EQ(qv8_select_card(6), QVX_ERR_CARD_INVALID);

  BYTE present = 0, kind = 9, rev = 9;
  ASSERT_EQ(qv8_select_card(2), 0);
  EXPECT_EQ(qv2_card_check(&present, &kind, &rev), 0);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(rev, 2);
  ASSERT_EQ(qv8_select_card(1), 0);
  EXPECT_EQ(qv2_card_check(&present, &kind, &rev), QVX_ERR_QV2_CALL_ON_QVXM);
}

TEST_F(Qvx, ResetWithZoxImageAndTimeout) {
  HostFile("krt/zox/qv8-0301.12r", "zox");
  HostFile("krt/zox/qv8-0299.12r", "older");
  EXPECT_EQ(qv8_reset(1, 0, 1, 0, 0, nullptr, "C:\\krt\\zox\\qv8-*.??r", 10), QVX_ERR_RESET_TIMEOUT);  // takes 1.5 s
  EXPECT_EQ(qv8_type_check(), 1);
  int64_t before = clock_.Now();
  EXPECT_EQ(qv8_reset(1, 0, 1, 0, 0, nullptr, "C:\\krt\\zox\\qv8-*.??r", 30), 0);
  EXPECT_EQ(clock_.Now() - before, 1500);  // the reset took its time on the platform clock
  EXPECT_EQ(qv8_type_check(), 2);
  EXPECT_EQ(qv8_start(1, 0, 1, 0, 0, nullptr, 30), 0);  // RAM operating system: no 262
  EXPECT_EQ(qv8_reset(1, 0, 1, 0, 0, nullptr, "C:\\krt\\zox\\qv9-*.*", 30), QVX_ERR_RAM_OS_NOT_FOUND);
  EXPECT_EQ(Pending(), QVX_ERR_RAM_OS_NOT_FOUND);
  EXPECT_EQ(qv8_reset(1, 0, 1, 0, 0, nullptr, "ROM", 30), 0);
  EXPECT_EQ(qv8_type_check(), 1);
}

// The system a reset loads reports the version its image carries, also to another process
// on the same bench; an image that names none runs as the board's own RAM system.
TEST_F(Qvx, AResetsSystemReportsTheVersionOfItsImage) {
  HostFile("krt/zox/qv8-ram.zox", "QVX-8 RAM Zox image\r\nZox version: 3B.02\r\n");
  HostFile("krt/zox/qv8-plain.zox", "zox");
  char text[100] = {};
  ASSERT_EQ(qv8_reset(1, 0, 1, 0, 0, nullptr, "C:\\krt\\zox\\qv8-ram.zox", 30), 0);
  ASSERT_EQ(qv8_get_os_version(text), 0);
  EXPECT_STREQ(text, " 3B.02");
  bench::Bench::Install(nullptr);
  bench::UseBenchJson(kBench);
  ASSERT_EQ(qv8_start(1, 0, 1, 0, 0, nullptr, 30), 0);
  ASSERT_EQ(qv8_get_os_version(text), 0);
  EXPECT_STREQ(text, " 3B.02");
  ASSERT_EQ(qv8_reset(1, 0, 1, 0, 0, nullptr, "C:\\krt\\zox\\qv8-plain.zox", 30), 0);
  ASSERT_EQ(qv8_get_os_version(text), 0);
  EXPECT_STREQ(text, " 3B.01");
  ASSERT_EQ(qv8_reset(1, 0, 1, 0, 0, nullptr, "ROM", 30), 0);
  ASSERT_EQ(qv8_get_os_version(text), 0);
  EXPECT_STREQ(text, " 3B.01R");
}

TEST(ZoxImage, TheVersionLine) {
  struct Case {
    const char* image;
    std::optional<std::string> version;
  } const cases[] = {
      {"QVX-8 RAM Zox image\r\nZox version: 3B.02\r\n", " 3B.02"},
      {"Zox version: 1E.00", " 1E.00"},
      {"Zox version: 3B.02  \n", " 3B.02"},
      {"zox", std::nullopt},
      {"Zox version: \r\n", std::nullopt},
      {"Zox version: 12345678901234567\n", std::nullopt},
      {"x Zox version: 3B.02\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(bench::ZoxImageVersion(c.image), c.version) << c.image;
  EXPECT_EQ(bench::ZoxImageVersion(std::string(5000, 'x') + "\nZox version: 3B.02\n"), std::nullopt);
}

TEST_F(Qvx, PendingErrorAndCallback) {
  ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
  EXPECT_EQ(g_errors, 0);
  EXPECT_EQ(qv8_read_par_byte(77, 0), 0);  // no such task
  EXPECT_EQ(g_errors, 1);
  EXPECT_EQ(g_seenInCallback, QVX_ERR_PARAM1);
  uint8_t rec[16] = {};
  ASSERT_EQ(qv8_get_error_info(rec), 0);
  EXPECT_EQ(rec[8] | rec[9] << 8, QVX_ERR_PARAM1);
  qv8_clear_error();
  EXPECT_EQ(Pending(), 0);

  bench::Fault f;  // a request of the board's operating system, with its message
  f.call = "qv8_read_eeprom_copy";
  f.code = 0x0501;
  f.detail = 0x80CF;
  bench::Bench::Current()->Inject(f);
  EXPECT_EQ(qv8_read_eeprom_copy(0, 0), 0);
  EXPECT_EQ(Pending(), 0x0501);
  EXPECT_EQ(qv8_get_message(), 0x80CF);
  EXPECT_EQ(g_errors, 2);
  qv8_clear();
  EXPECT_EQ(Pending(), 0);
  EXPECT_EQ(qv8_read_eeprom_copy(0, 0), 8 | 2 << 8);  // the fault fired once (revision B)
}

// Parameter byte 5 holds the board's revision (1 for "A") as the bench file gives its
// version: a number, or a text with the revision letter.
TEST_F(Qvx, TaskZeroRevisionFollowsTheBoardsVersion) {
  struct Case {
    const char* version;
    BYTE revision;
  } cases[] = {{"3", 3}, {"1", 1}, {"\"A1\"", 1}, {"\"C2\"", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    bench::UseBenchJson(std::string(R"({"boards": [{"board": 1, "kind": "QVX-8", "version": )") + c.version + "}]}");
    ASSERT_EQ(qv8_start(1, 0, 1, 0, 0, nullptr, 50), QVX_STATUS_ROM_OS);
    EXPECT_EQ(qv8_read_par_byte(0, 5), c.revision);
    EXPECT_EQ(qv8_read_eeprom_copy(0, 0) >> 8 & 0x0F, c.revision);  // as the board's EEPROM word says
    qv8_exit();
  }
}

TEST_F(Qvx, TaskZeroParameterArea) {
  ASSERT_EQ(qv8_start(1, 0, 1, 0, 0, nullptr, 50), QVX_STATUS_ROM_OS);
  EXPECT_EQ(qv8_read_par_byte(0, 5), 'B' - 64);
  EXPECT_EQ(qv8_read_par_byte(0, 38), 5);
  EXPECT_EQ(qv8_read_par_byte(0, 148), 66);
  EXPECT_EQ(qv8_read_par_word(0, 150), 119);
  EXPECT_EQ(qv8_read_par_word(0, 100), 64);      // the board's EEPROM words
  EXPECT_EQ(qv8_read_par_word(0, 104), 24);      // slot 1: 48 bytes
  EXPECT_EQ(qv8_read_par_word(0, 108), 32);      // slot 2
  EXPECT_EQ(qv8_read_par_word(0, 112), 0);       // slot 3: empty
  DWORD memB = 0;
  EXPECT_EQ(qv8_read_par_dword(0, 68, &memB), 0);
  EXPECT_EQ(memB, 0x9FFFFu);
  EXPECT_EQ(qv8_read_eeprom_copy(0, 27), 0x410);  // the board has a flash
  EXPECT_EQ(qv8_read_eeprom_copy(1, 0) & 0xFF, 0x27);
  EXPECT_EQ(qv8_read_par_byte(0, 300), 0);
  EXPECT_EQ(Pending(), QVX_ERR_PAR_READ);
}

TEST_F(Qvx, InstallAndReinstallOnOccupiedTask) {
  ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
  EXPECT_EQ(qv8_transfer_and_install("C:\\MDD\\QV8D2700.LIB", 0, 1, 1068, 0, 0x800, 0), QVX_ERR_PROGRAM_NOT_FOUND);
  InstallV39();
  EXPECT_EQ(qv8_get_pgm_installed(1), 1068);
  WORD found = 0;
  EXPECT_EQ(qv8_get_task_number(1068, &found), 1);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(qv8_transfer_and_install("C:\\mdd\\QV8D2700.LIB", 0, 1, 1068, 0, 0x800, 0), 0);  // same program
  EXPECT_EQ(qv8_transfer_and_install("C:\\mdd\\QV8D2700.LIB", 0, 1, 1067, 0, 0x800, 0), QVX_ERR_PARAM3);
  EXPECT_EQ(qv8_get_pgm_installed(1), 1068);
  HostFile("krt/kernel.lib", "k");
  ASSERT_EQ(qv8_transfer_and_install("C:\\krt\\kernel.lib", 0, 255, 0xFF00, 1, 0x980, 0), 0);
  WORD owner = 0;
  EXPECT_EQ(qv8_get_int_task(1, &owner, nullptr), 0);
  EXPECT_EQ(owner, 255);
  EXPECT_EQ(qv8_get_int_task(0x4FF, &owner, nullptr), 0);
  EXPECT_EQ(owner, 0xFFFF);
  EXPECT_EQ(qv8_call_proc(255, 2), 0);
  EXPECT_EQ(qv8_read_par_byte(255, 0), 2);  // the kernel runs, waiting for the PC's debugger
  DWORD item4 = 0;
  EXPECT_EQ(qv8_get_task_info(1, 4, &item4), 0);
  EXPECT_EQ(item4 & 0xFFFF, 1068u);
  BYTE status = 9;
  WORD len = 0;
  uint8_t ans[256];
  EXPECT_EQ(qv8_call_func(300, 1, 0, nullptr, 256, &len, ans, &status), 0);
  EXPECT_EQ(status, 24);
  EXPECT_EQ(qv8_reset(1, 0, 1, 0, 0, nullptr, "ROM", 30), 0);  // a reset ends every task
  EXPECT_EQ(qv8_get_pgm_installed(1), 0);
}

// A transferred program's version and revision come from bytes 6 and 7 of its file when
// bytes 4 and 5 hold its program number; other files keep '1' and 'A'.
TEST_F(Qvx, TransferredProgramsVersionFromItsFile) {
  ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
  const std::string stamped("QVX\x1A\x00\x06" "2E" "rest of the program", 27);
  struct Case {
    const char* file;
    std::string bytes;
    WORD program;
    char version, revision;
  } cases[] = {
      {"stamped.exe", stamped, 0x600, '2', 'E'},
      {"other.exe", stamped, 0x601, '1', 'A'},  // another program number
      {"short.exe", stamped.substr(0, 7), 0x600, '1', 'A'},
      {"plain.lib", std::string(300, 'x'), 0x600, '1', 'A'},
  };
  WORD task = 20;
  for (const auto& c : cases) {
    HostFile(std::string("drv/") + c.file, c.bytes);
    ASSERT_EQ(qv8_transfer_and_install((std::string("C:\\drv\\") + c.file).c_str(), 0, task, c.program, 0, 0x800, 0),
              0)
        << c.file;
    DWORD item4 = 0;
    EXPECT_EQ(qv8_get_task_info(task, 4, &item4), 0);
    EXPECT_EQ(item4, c.program | static_cast<DWORD>(c.version) << 16 | static_cast<DWORD>(c.revision) << 24) << c.file;
    ++task;
  }
}

TEST_F(Qvx, ChannelsCountHandlesAndSurviveStart) {
  ASSERT_EQ(qv8_start(1, 0, 1, 0, 0, nullptr, 50), QVX_STATUS_ROM_OS);
  WORD set[6] = {0x201, 3, 3, 0, 1, 101};
  EXPECT_EQ(mdd8_open_channel(1, 12, set), 0u);  // no driver installed yet
  EXPECT_EQ(Pending(), QVX_ERR_MDD_NOT_INSTALLED);
  InstallV39();
  EXPECT_EQ(qv8_read_par_word(1, 2), 0);
  DWORD a = mdd8_open_channel(1, 12, set);
  DWORD b = mdd8_open_channel(1, 12, set);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(qv8_read_par_word(1, 2), 2);
  EXPECT_EQ(qv8_start(1, 0, 1, 0, 0, nullptr, 50), QVX_STATUS_ROM_OS);  // running: nothing closes
  EXPECT_EQ(mdd8_check_handle_valid(a), 1);
  EXPECT_EQ(qv8_read_par_word(1, 2), 2);
  DWORD closed = a;
  EXPECT_EQ(mdd8_close_channel(&closed), 0);
  EXPECT_EQ(closed, 0u);
  EXPECT_EQ(qv8_read_par_word(1, 2), 1);
  closed = a;
  EXPECT_EQ(mdd8_close_channel(&closed), QVX_ERR_HANDLE);  // stale
  DWORD c = mdd8_open_channel(1, 12, set);
  EXPECT_GT(c, b);  // never reused
  EXPECT_EQ(mdd8_reset_driver(1), 0);
  EXPECT_EQ(qv8_read_par_word(1, 2), 0);
  EXPECT_EQ(mdd8_check_handle_valid(c), 0);

  WORD bad[6] = {0x201, 5, 3, 0, 1, 101};
  EXPECT_EQ(mdd8_open_channel(1, 12, bad), 0u);
  EXPECT_EQ(Pending(), QVX_ERR_MDD_SERVICE);
  EXPECT_EQ(mdd8_get_diagnosis(), 0x0104);
  EXPECT_EQ(mdd8_open_channel(1, 13, set), 0u);
  EXPECT_EQ(mdd8_get_diagnosis(), 0xFFFF);
  // The V-39 driver on the V-09's slot refuses.
  HostFile("mdd/QV8D0900.LIB", "x");
  ASSERT_EQ(qv8_transfer_and_install("C:\\mdd\\QV8D0900.LIB", 0, 2, 1068, 0, 0x800, 0), 0);
  EXPECT_EQ(mdd8_open_channel(2, 12, set), 0u);
}

TEST_F(Qvx, ChannelKindsAndValues) {
  ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
  HostFile("mdd/QVxD0000.LIB", "x");
  ASSERT_EQ(qv8_transfer_and_install("C:\\mdd\\QVxD0000.LIB", 0, 11, 0x4FF, 0x90, 0x802, 0), 0);
  struct Case {
    WORD device, first, last;
    DWORD kind, access, length;
  } cases[] = {
      {0x101, 0, 15, MDD_KIND_WORD, 1, 0},  {0x102, 1, 1, MDD_KIND_BYTE, 3, 0},  {0x201, 0, 0, MDD_KIND_SHORT, 1, 0},
      {0x201, 0, 7, MDD_KIND_BLOCK, 1, 16}, {0x203, 1, 1, MDD_KIND_SHORT, 3, 0}, {0x301, 0, 0, MDD_KIND_TRIGGER, 2, 0},
      {0x402, 1, 1, MDD_KIND_BYTE, 3, 0},   {0x501, 0, 0, MDD_KIND_DWORD, 3, 0}, {0x701, 0, 0, MDD_KIND_DWORD, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    WORD set[9] = {c.device, c.first, c.last, 0, 1, 1, 0, 0, 0};
    DWORD h = mdd8_open_channel(11, 18, set);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(mdd8_get_channel_info(h, MDD_INFO_KIND), c.kind);
    EXPECT_EQ(mdd8_get_channel_info(h, MDD_INFO_ACCESS), c.access);
    EXPECT_EQ(mdd8_get_channel_info(h, 69), c.length);
    mdd8_close_channel(&h);
  }
  WORD aout[6] = {0x203, 0, 0, 0, 4, 1};
  DWORD h = mdd8_open_channel(11, 12, aout);
  EXPECT_EQ(mdd8_write_channel_short(h, -1234), 0);
  EXPECT_EQ(mdd8_read_channel_short(h), -1234);  // outputs read back what was written
  WORD serial[9] = {0x801, 0, 0, 0, 1, 1, 0, 0, 96};
  DWORD s = mdd8_open_channel(11, 18, serial);
  EXPECT_EQ(mdd8_get_channel_info(s, MDD_INFO_SERIAL_STATE), 2u);
  mdd8_write_channel_byte(s, 0x5A);
  EXPECT_EQ(mdd8_get_channel_info(s, MDD_INFO_SERIAL_STATE), 3u);
  EXPECT_EQ(mdd8_read_channel_byte(s), 0x5A);
  WORD din[6] = {0x101, 0, 15, 0, 1, 0};
  DWORD d = mdd8_open_channel(11, 12, din);
  EXPECT_EQ(mdd8_write_channel_word(d, 1), QVX_ERR_CHANNEL_SERVICE);
}

TEST_F(Qvx, DirectEepromWriteSeenThroughCopyAndKeptOnDisk) {
  ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
  EXPECT_EQ(qv8_write_eeprom_direct(1, 10, 0x1F05), 0);
  EXPECT_EQ(qv8_read_eeprom_copy(1, 10), 0x1F05);
  EXPECT_EQ(qv8_write_eeprom_copy(1, 11, 0x7777), 0);
  EXPECT_EQ(qv8_read_eeprom_direct(1, 11), 0);  // the copy alone changed
  EXPECT_EQ(qv8_read_eeprom_direct(1, 24), 0);
  EXPECT_EQ(Pending(), QVX_ERR_EEPROM_PARAMETER);  // slot 1 holds 24 words
  // Another process on the same bench file sees what was written.
  bench::Bench::Install(nullptr);
  bench::UseBenchJson(kBench);
  ASSERT_EQ(qv8_select_card(1), 0);
  EXPECT_EQ(qv8_read_eeprom_direct(1, 10), 0x1F05);
  EXPECT_EQ(qv8_read_eeprom_copy(1, 11), 0x7777);
  ASSERT_EQ(qv6_start(3, 0, 0, 0, 0, nullptr, 50), 0);
  struct Area { WORD area; int words; } areas[] = {{0, 32}, {1, 16}, {3, 16}, {32, 64}, {36, 64}, {37, 0}};
  for (const auto& a : areas) {
    SCOPED_TRACE(a.area);
    qv8_clear_error();
    if (a.words) qv8_read_eeprom_direct(a.area, static_cast<WORD>(a.words - 1));
    EXPECT_EQ(Pending(), 0);
    qv8_read_eeprom_direct(a.area, static_cast<WORD>(a.words));
    EXPECT_EQ(Pending(), QVX_ERR_EEPROM_PARAMETER);
  }
}

TEST_F(Qvx, PortsServiceRequestsAndCounter) {
  qv8_set_service(OnRequest);
  ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
  ASSERT_EQ(qv8_allow_requests(), 0);
  uint8_t set6[28];
  ASSERT_EQ(qv8_parameter_control(6, 1, set6), 0);
  uint32_t before;
  std::memcpy(&before, set6 + 12, 4);
  for (int i = 0; i < 5; ++i) {
    qv8_out8_port(0x55, 0);
    qv8_out8_port(0x54, 0);
  }
  ASSERT_EQ(qv8_parameter_control(6, 1, set6), 0);
  uint32_t after;
  std::memcpy(&after, set6 + 12, 4);
  EXPECT_EQ(after - before, 5u);
  EXPECT_EQ(g_requests.size(), 5u);
  qv8_out8_port(0, 0x0A);
  EXPECT_EQ(qv8_in8_port(0), 0);     // no request pending
  EXPECT_EQ(qv8_in8_port(1), 0xB8);  // master mask
  qv8_out8_port(9, 0x7F);
  EXPECT_EQ(qv8_in8_port(9), 0x7F);

  ASSERT_EQ(qv6_start(3, 0, 0, 0, 0, nullptr, 50), 0);  // its interrupt line is broken
  for (int i = 0; i < 5; ++i) {
    qv8_out8_port(0x55, 0);
    qv8_out8_port(0x54, 0);
  }
  ASSERT_EQ(qv8_parameter_control(6, 1, set6), 0);
  std::memcpy(&after, set6 + 12, 4);
  EXPECT_EQ(after, 0u);
  EXPECT_EQ(qv8_in8_port(0xB0), 1);  // FPGA version bits
  EXPECT_EQ(qv8_in8_port(0xB1), 0);

  ASSERT_EQ(qv2_start(2, 0, 0, 0, 0, nullptr, 50), 0);
  EXPECT_EQ(qv8_in8_port(7) & 0x0C, 0x0C);  // ready to send, nothing waiting
  qv8_out8_port(15, 'A');
  EXPECT_EQ(qv8_in8_port(7) & 0x04, 0);
  EXPECT_EQ(qv8_in8_port(6), 'A');
}

TEST_F(Qvx, RamAndFlash) {
  ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
  ASSERT_EQ(qv8_set_ram_pointer(0x20000), 0);
  const uint8_t bytes[3] = {1, 2, 3};
  EXPECT_EQ(qv8_write_ram(3, bytes), 0);
  EXPECT_EQ(qv8_write_ram(1, bytes), 0);  // the pointer advanced
  uint8_t back[4] = {};
  ASSERT_EQ(qv8_set_ram_pointer(0x20000), 0);
  EXPECT_EQ(qv8_read_ram(4, back), 0);
  EXPECT_EQ(back[3], 1);
  EXPECT_EQ(qv8_set_ram_pointer(0x5000000), QVX_ERR_PARAM1);

  EXPECT_EQ(qv8_get_flash_info(0, 0x11, 2, 0), 19 | 16 << 8);
  EXPECT_EQ(qv8_erase_flash_sector(0, 0x11, 0, 0), QVX_ERR_FLASH_SOFT_STATE);
  ASSERT_EQ(qv8_set_flash_mode(0, 0x11, 11, 0), 0);
  EXPECT_EQ(qv8_erase_flash_sector(0, 0x11, 0x60000, 0x70000), QVX_ERR_FLASH_PROTECTED);
  WORD job = qv8_erase_flash_sector(0, 0x11, 0, 0x1FFFF);
  ASSERT_EQ(job, 1);
  EXPECT_NE(qv8_get_flash_info(0, 0x11, 5, job), 0);  // done 20 ms after its start
  clock_.Advance(19);
  EXPECT_NE(qv8_get_flash_info(0, 0x11, 5, job), 0);
  clock_.Advance(1);
  EXPECT_EQ(qv8_get_flash_info(0, 0x11, 5, job), 0);
  ASSERT_EQ(qv8_set_flash_mode(0, 0x11, 12, 0), 0);
  ASSERT_EQ(qv8_set_flash_mode(0, 0x11, 13, 0), 0);
  EXPECT_EQ(qv8_get_flash_info(0, 0x11, 10, 0), 3);
  const uint8_t data[2] = {0x55, 0xAA};
  EXPECT_EQ(qv8_program_flash(0, 0x11, 0x100, 2, data), 0);
  const uint8_t more[1] = {0xFF};
  EXPECT_EQ(qv8_program_flash(0, 0x11, 0x100, 1, more), QVX_ERR_FLASH_NOT_ERASED);
  ASSERT_EQ(qv8_set_flash_mode(0, 0x11, 14, 0), 0);
  uint8_t read[2] = {};
  EXPECT_EQ(qv8_read_flash(0, 0x11, 0x100, 2, read), 0);
  EXPECT_EQ(read[1], 0xAA);
  ASSERT_EQ(qv8_set_ram_pointer(0xFFF80100), 0);  // the flash as board memory
  EXPECT_EQ(qv8_read_ram(2, read), 0);
  EXPECT_EQ(read[0], 0x55);
  ASSERT_EQ(qv8_select_card(4), 0);
  EXPECT_EQ(qv8_get_flash_info(0, 6, 0, 0), 0);
  EXPECT_EQ(Pending(), QVX_ERR_FLASH_NONE);
}

// The device answers to selector 0 and its board type's id only.
TEST_F(Qvx, FlashAnswersToItsBoardTypesId) {
  bench::UseBenchJson(R"({"boards": [{"board": 1, "kind": "QVX-8", "flash": true},
    {"board": 2, "kind": "QVX-7", "flash": true}, {"board": 3, "kind": "QVX-6", "flash": true}]})");
  const struct {
    WORD card, sel, id, error;
  } cases[] = {
      {1, 0, 0x11, 0}, {1, 0, 6, QVX_ERR_FLASH_IC}, {1, 0, 0, QVX_ERR_FLASH_IC}, {1, 1, 0x11, QVX_ERR_FLASH_IC},
      {2, 0, 6, 0},    {2, 0, 0x11, QVX_ERR_FLASH_IC}, {3, 0, 6, 0},            {3, 0, 7, QVX_ERR_FLASH_IC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.card << " " << c.sel << " " << c.id);
    ASSERT_EQ(qv8_select_card(c.card), 0);
    qv8_clear_error();
    EXPECT_EQ(qv8_get_flash_info(c.sel, c.id, 1, 0), c.error ? 0 : 0xA4);
    EXPECT_EQ(Pending(), c.error);
    uint8_t b = 0;
    EXPECT_EQ(qv8_read_flash(c.sel, c.id, 0, 1, &b), c.error);
  }
}

// An erase takes flash offsets and erases whole sectors; the Zox in the top 64 KiB is no
// erased flash: an erase below it leaves it, programming over it fails. Mode 12 outside
// the erase state changes nothing.
TEST_F(Qvx, EraseBySectorsTouchedKeepsTheZox) {
  ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
  auto byteAt = [](DWORD offset) {
    uint8_t b = 0;
    EXPECT_EQ(qv8_read_flash(0, 0x11, offset, 1, &b), 0);
    return b;
  };
  const uint8_t zero = 0;
  ASSERT_EQ(qv8_set_flash_mode(0, 0x11, 13, 0), 0);
  for (DWORD o : {0x0u, 0x1FFFFu, 0x20000u}) ASSERT_EQ(qv8_program_flash(0, 0x11, o, 1, &zero), 0);
  ASSERT_EQ(qv8_set_flash_mode(0, 0x11, 14, 0), 0);
  const uint8_t zox = byteAt(0x70000);
  EXPECT_NE(zox, 0xFF);
  ASSERT_EQ(qv8_set_flash_mode(0, 0x11, 12, 0), 0);  // nothing to end
  EXPECT_EQ(qv8_get_flash_info(0, 0x11, 10, 0), 0);
  ASSERT_EQ(qv8_set_flash_mode(0, 0x11, 11, 0), 0);
  EXPECT_EQ(qv8_erase_flash_sector(0, 0x11, 0x10000, 0x10001), 1);  // the sector at 0x10000
  EXPECT_EQ(qv8_erase_flash_sector(0, 0x11, 0x10, 0x80000), QVX_ERR_FLASH_ADDRESS);
  EXPECT_EQ(qv8_erase_flash_sector(0, 0x11, 0x10, 0xF), QVX_ERR_FLASH_ADDRESS);
  ASSERT_EQ(qv8_set_flash_mode(0, 0x11, 12, 0), 0);
  EXPECT_EQ(byteAt(0x0), 0);
  EXPECT_EQ(byteAt(0x1FFFF), 0xFF);
  EXPECT_EQ(byteAt(0x20000), 0);
  EXPECT_EQ(byteAt(0x70000), zox);
  ASSERT_EQ(qv8_set_flash_mode(0, 0x11, 13, 0), 0);
  const uint8_t ff = 0xFF;
  EXPECT_EQ(qv8_program_flash(0, 0x11, 0x7FFFF, 1, &ff), QVX_ERR_FLASH_NOT_ERASED);
  ASSERT_EQ(qv8_reset(1, 0, 1, 0, 0, nullptr, "ROM", 30), 0);  // a reset ends the program state
  EXPECT_EQ(qv8_get_flash_info(0, 0x11, 10, 0), 0);
}

TEST_F(Qvx, VersionsAndMacros) {
  DWORD v = 0, d = 0;
  qv8_get_lib_version(&v, &d);
  EXPECT_GE(v, 0x07430300u);
  char text[32];
  qv8_create_version_string(text, 0x07430300);
  EXPECT_STREQ(text, "7.C.003");
  qv8_create_date_string(text, (2021u << 16) | (6u << 8) | 15u);
  EXPECT_STREQ(text, "15.06.2021");
  bench::Bench::Install(nullptr);
  bench::UseBenchJson(R"({"qvxDriverVersion": 0, "qvxLibVersion": "0x0742FFFF", "boards": [{"board": 1, "kind": "QVX-8"}]})");
  qv8_get_qvxdrv_version(&v, &d);
  EXPECT_EQ(v, 0u);
  qv8_get_lib_version(&v, &d);
  EXPECT_EQ(v, 0x0742FFFFu);

  ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
  struct Case { WORD format, length, answerWord; int answer; } cases[] = {
      {0x00, 0, 0, 0}, {0x0D, 2, 0, 4}, {0x13, 0, 0, 2}, {0x35, 0, 0, 3}, {0xD1, 0, 10, 14}, {0xF1, 0, 10, 11}, {0xDD, 2, 10, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    uint8_t params[16] = {}, answer[32];
    std::memset(answer, 0xEE, sizeof answer);
    EXPECT_EQ(qv8_send_macro(0x22, c.format, c.length, c.answerWord, params, answer), 0);
    int n = 0;
    while (n < 32 && answer[n] != 0xEE) ++n;
    EXPECT_EQ(n, c.answer);
  }
  EXPECT_EQ(qv8_send_macro(0x9F, 0, 0, 0, nullptr, nullptr), QVX_ERR_UNKNOWN_MACRO);
}

// The V-39's inputs convert the applied signals by range and link, with the converter's
// error when uncorrected, and through the range's calibration word when corrected.
// The channels only a driver of its own serves: the QVX-8 base driver's square wave and
// EEPROM channels (18-byte sets), the V-49 driver's bus and alarm channels (14-byte sets
// with a 29-bit identifier at offset 8). Other drivers and other sets refuse them.
TEST_F(Qvx, BaseAndCanDriverChannels) {
  bench::Bench::Install(nullptr);
  bench::UseBenchJson(R"({"boards": [{"board": 1, "kind": "QVX-8", "qvx": {"os": "ram"},
      "modules": [{"slot": 1, "kind": "V-39", "eeprom": {"size": 48}}, {"slot": 3, "kind": "V-49"}]}]})");
  ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
  HostFile("mdd/base.lib", "x");
  HostFile("mdd/can.exe", "x");
  ASSERT_EQ(qv8_transfer_and_install("C:\\mdd\\base.lib", 0, 11, 1279, 0x90, 0x802, 0), 0);
  ASSERT_EQ(qv8_transfer_and_install("C:\\mdd\\can.exe", 0, 3, 1081, 0x79, 0x989, 0), 0);
  struct Case {
    WORD task, size;
    std::vector<WORD> set;
    DWORD kind, access, length;  // kind 0: refused with the diagnosis in `length`
  } cases[] = {
      {11, 18, {0x901, 0, 0, 0, 0, 1, 0, 0, 0}, MDD_KIND_DWORD, 2, 0},
      {11, 18, {0xA01, 1, 1, 0, 1, 1, 0, 0, 0}, MDD_KIND_BLOCK, 3, 48},
      {11, 18, {0xA01, 2, 2, 0, 1, 1, 0, 0, 0}, 0, 0, 0x0102},  // no module in slot 2
      {11, 12, {0x901, 0, 0, 0, 0, 1}, 0, 0, 0x0100},           // not the base driver's set
      {3, 14, {0xD01, 0, 0, 0, 0x4567, 0x0123, 0}, MDD_KIND_BLOCK, 1, 8},
      {3, 14, {0xD02, 0, 0, 0, 0x07FF, 0, 0}, MDD_KIND_BLOCK, 2, 8},
      {3, 14, {0xF01, 0, 0, 0, 0, 0, 0}, MDD_KIND_BYTE, 1, 0},
      {3, 14, {0xD02, 0, 0, 0, 0, 0x2000, 0}, 0, 0, 0x0108},    // more than 29 bits
      {11, 18, {0xD01, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0x0100},  // not the CAN driver
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.set[0]) + " at " + std::to_string(c.task));
    DWORD h = mdd8_open_channel(c.task, c.size, c.set.data());
    if (c.kind == 0) {
      EXPECT_EQ(h, 0u);
      EXPECT_EQ(mdd8_get_diagnosis(), c.length);
      qv8_clear_error();
      continue;
    }
    ASSERT_NE(h, 0u);
    EXPECT_EQ(mdd8_get_channel_info(h, MDD_INFO_KIND), c.kind);
    EXPECT_EQ(mdd8_get_channel_info(h, MDD_INFO_ACCESS), c.access);
    EXPECT_EQ(mdd8_get_channel_info(h, MDD_INFO_BLOCK_LENGTH), c.length);
    for (size_t i = 0; i < c.set.size(); ++i)
      EXPECT_EQ(mdd8_get_channel_info(h, static_cast<WORD>(MDD_INFO_SET_WORDS + i)), c.set[i]) << i;
    mdd8_close_channel(&h);
  }

  // An EEPROM channel reads and writes the EEPROM its index names.
  WORD set[9] = {0xA01, 1, 1, 0, 1, 1, 0, 0, 0};
  DWORD h = mdd8_open_channel(11, 18, set);
  const BYTE words[4] = {0x34, 0x12, 0x78, 0x56};
  EXPECT_EQ(mdd8_write_channel_block(h, sizeof words, words), 0);
  bench::Bench::Current()->View(1, [&](const bench::Board* bd) {
    const std::vector<uint8_t>& image = bd->ModuleAt(1, 0)->eeprom.image;
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 4), std::vector<uint8_t>(words, words + 4));
    return 0;
  });
  BYTE back[48] = {};
  EXPECT_EQ(mdd8_read_channel_block(h, sizeof back, back), sizeof back);
  EXPECT_EQ(std::vector<BYTE>(back, back + 4), std::vector<BYTE>(words, words + 4));
}

TEST_F(Qvx, V39InputsConvertAndCorrect) {
  bench::Bench::Install(nullptr);
  bench::UseBenchJson(R"({"boards": [{"board": 1, "kind": "QVX-8", "modules": [{"slot": 1, "kind": "V-39",
      "signals": {"0": 2500000, "8": 500000, "4": 10000000}, "analogError": {"gain": -0.01, "offset": 3},
      "eeprom": {"words": {"5": "0xE000"}}}]}]})");
  ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
  InstallV39();
  auto open = [](WORD device, WORD input, WORD flags, WORD range) {
    WORD set[6] = {device, input, input, flags, 1, range};
    return mdd8_open_channel(1, 12, set);
  };
  DWORD raw = open(0x201, 0, 4, 102);
  EXPECT_EQ(mdd8_read_channel_short(raw), 510);                 // 2.5 V of 10 V: 512 counts, 0.99 x + 3
  EXPECT_NEAR(mdd8_read_channel_short(open(0x202, 0, 4, 102)), 409, 1);  // 2.5 V - 0.5 V at its partner
  EXPECT_EQ(mdd8_read_channel_short(open(0x201, 4, 4, 102)), 1017);      // group B's 8x20 V link: / 2
  EXPECT_EQ(mdd8_read_channel_short(open(0x201, 0, 4, 97)), 2047);       // clamped to the span
  EXPECT_EQ(mdd8_read_channel_short(open(0x201, 0, 4, 36)), 4058);       // 0 ... 2.5 V: 4096 per full scale

  // Calibrate range 102 as the wizard does: two references, the raw means, gain and offset.
  auto measure = [&](int32_t microvolts) {
    bench::Bench::Current()->Change(1, [&](bench::Board& b) -> bench::Code {
      b.ModuleAt(1, 0)->signals[0] = microvolts;
      return 0;
    });
    return static_cast<double>(mdd8_read_channel_short(raw));
  };
  double a = 205, b = 1843, m1 = measure(1000000), m2 = measure(9000000);
  int g = static_cast<int>(2048 * ((b - a) - (m2 - m1)) / (m2 - m1));
  int o = static_cast<int>((a - m1) - g * (m1 + 2048) / 2048);
  ASSERT_TRUE(g >= 0 && g <= 31 && o >= -32 && o <= 31) << g << " " << o;
  ASSERT_EQ(qv8_write_eeprom_direct(1, 6, static_cast<WORD>((g & 0xFF) | (o & 0xFF) << 8)), 0);
  measure(2500000);
  DWORD corrected = open(0x201, 0, 0, 102);
  EXPECT_NEAR(mdd8_read_channel_short(corrected), 512, 1);
  DWORD block = 0;
  WORD set[6] = {0x201, 0, 1, 4, 1, 102};
  block = mdd8_open_channel(1, 12, set);
  SHORT two[2] = {};
  EXPECT_EQ(mdd8_read_channel_block(block, 4, two), 4);
  EXPECT_EQ(two[0], 510);
  EXPECT_EQ(two[1], 3);  // nothing applied: the converter's offset
}

// A V-43 converts with 32768 counts per full scale of its one range, corrects by the
// input's pair, and its latch channel answers the previous latch.
TEST_F(Qvx, V43InputsAndLatch) {
  bench::Bench::Install(nullptr);
  bench::UseBenchJson(R"({"boards": [{"board": 1, "kind": "QVX-8", "modules": [{"slot": 5, "kind": "V-43",
      "signals": {"1": 2500000}, "eeprom": {"words": {"3": 228, "6": 10, "7": 328}}}]}]})");
  ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
  HostFile("mdd/QV8D2B00.LIB", "x");
  ASSERT_EQ(qv8_transfer_and_install("C:\\MDD\\QV8D2B00.LIB", 0, 5, 1069, 0, 0x800, 0), 0);
  WORD raw[6] = {0x202, 1, 1, 4, 1, 1}, direct[6] = {0x202, 1, 1, 0, 1, 16}, latch[6] = {0x202, 1, 1, 0, 2, 128};
  DWORD r = mdd8_open_channel(5, 12, raw), d = mdd8_open_channel(5, 12, direct), l = mdd8_open_channel(5, 12, latch);
  EXPECT_EQ(mdd8_read_channel_short(r), 8192);  // 2.5 V of 10 V
  SHORT at25 = mdd8_read_channel_short(d);
  EXPECT_EQ(at25, static_cast<SHORT>(std::llround(8192 + 10 + (8192 + 32768.0) * 328 / 32768)));
  EXPECT_EQ(mdd8_read_channel_short(l), 0);  // nothing latched yet
  bench::Bench::Current()->Change(1, [](bench::Board& b) -> bench::Code {
    b.ModuleAt(5, 0)->signals[1] = -5000000;
    return 0;
  });
  EXPECT_EQ(mdd8_read_channel_short(l), at25);  // the first read's latch: read twice, take the second
  EXPECT_EQ(mdd8_read_channel_short(l), mdd8_read_channel_short(d));
}

// A V-20/U converts single-ended and differential inputs by the set's range and corrects by
// the input's pair.
TEST_F(Qvx, V20InputsSingleEndedAndDifferential) {
  bench::Bench::Install(nullptr);
  bench::UseBenchJson(R"({"boards": [{"board": 1, "kind": "QVX-8", "modules": [{"slot": 7, "kind": "V-20/U",
      "signals": {"0": 3000000, "1": 1000000}, "eeprom": {"words": {"8": "0x0A06", "6": "0xFB00"}}}]}]})");
  ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
  HostFile("mdd/QV8D1400.LIB", "x");
  ASSERT_EQ(qv8_transfer_and_install("C:\\MDD\\QV8D1400.LIB", 0, 7, 1063, 0, 0x800, 0), 0);
  auto read = [](WORD device, WORD input, WORD flags, WORD range) {
    WORD set[8] = {device, input, input, flags, 1, 0, 50, range};
    DWORD h = mdd8_open_channel(7, 16, set);
    return mdd8_read_channel_short(h);
  };
  EXPECT_EQ(read(0x201, 0, 4, 101), 1229);  // 3 V: 1228.8 counts of 2048 per 5 V
  EXPECT_EQ(read(0x201, 0, 0, 101), static_cast<SHORT>(std::llround((1229 + 6) * (4096.0 + 10) / 4096)));
  EXPECT_EQ(read(0x202, 0, 4, 37), 1638);   // 2 V between AIN-0 and AIN-1, 4096 per 5 V
  EXPECT_EQ(read(0x202, 0, 0, 37), static_cast<SHORT>(std::llround(1638 * (4096.0 - 5) / 4096)));
}

// A V-24 samples its eight inputs together on the sample trigger; reads give that sample.
TEST_F(Qvx, V24SamplesOnTheTrigger) {
  bench::Bench::Install(nullptr);
  bench::UseBenchJson(R"({"boards": [{"board": 1, "kind": "QVX-8", "modules": [{"slot": 6, "kind": "V-24",
      "signals": {"0": 1000000, "7": -5000000}, "eeprom": {"words": {"7": "0xF005"}}}]}]})");
  ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
  HostFile("mdd/QV8D1800.LIB", "x");
  ASSERT_EQ(qv8_transfer_and_install("C:\\MDD\\QV8D1800.LIB", 0, 6, 1070, 0, 0x800, 0), 0);
  WORD rawSet[6] = {0x201, 0, 7, 4, 1, 0}, corrSet[6] = {0x201, 0, 7, 0, 1, 0}, trigSet[6] = {0x301, 0, 0, 0, 0, 0};
  DWORD raw = mdd8_open_channel(6, 12, rawSet), corrected = mdd8_open_channel(6, 12, corrSet);
  DWORD trigger = mdd8_open_channel(6, 12, trigSet);
  SHORT v[8] = {};
  ASSERT_EQ(mdd8_read_channel_block(raw, 16, v), 16);
  EXPECT_EQ(v[0], 0);  // nothing sampled yet
  ASSERT_EQ(mdd8_trigger_channel(trigger), 0);
  bench::Bench::Current()->Change(1, [](bench::Board& b) -> bench::Code {
    b.ModuleAt(6, 0)->signals[0] = 3000000;  // after the sample
    return 0;
  });
  ASSERT_EQ(mdd8_read_channel_block(raw, 16, v), 16);
  EXPECT_EQ(v[0], 410);    // 1 V: 409.6 counts
  EXPECT_EQ(v[7], -2048);  // -5 V
  ASSERT_EQ(mdd8_read_channel_block(corrected, 16, v), 16);
  EXPECT_EQ(v[0], static_cast<SHORT>(std::llround((410 + 5) * (4224.0 - 16) / 4096)));
}

// A V-09's output drives its code through the converter's error, corrected by its
// calibration word on corrected channels: what an instrument would measure.
TEST_F(Qvx, V09OutputsDriveWhatAnInstrumentMeasures) {
  bench::Bench::Install(nullptr);
  bench::UseBenchJson(R"({"boards": [{"board": 1, "kind": "QVX-8", "modules": [{"slot": 2, "kind": "V-09",
      "analogError": {"gain": 0.01, "offset": -4}, "eeprom": {"words": {"6": "0x6248", "7": "0x6014", "14": "0xD804"}}}]}]})");
  ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
  HostFile("mdd/QV8D0900.LIB", "x");
  ASSERT_EQ(qv8_transfer_and_install("C:\\MDD\\QV8D0900.LIB", 0, 2, 1067, 0, 0x800, 0), 0);
  auto drives = [](uint16_t n) {
    return bench::Bench::Current()->View(1, [&](const bench::Board* b) { return b->ModuleAt(2, 0)->outputs.at(n); });
  };
  WORD raw[6] = {0x203, 0, 0, 4, 4, 1}, corrected[6] = {0x203, 0, 0, 0, 4, 1}, second[6] = {0x203, 1, 1, 4, 4, 1};
  DWORD r = mdd8_open_channel(2, 12, raw), c = mdd8_open_channel(2, 12, corrected), s = mdd8_open_channel(2, 12, second);
  ASSERT_EQ(mdd8_write_channel_short(r, 1024), 0);
  EXPECT_EQ(drives(0), 5030469);  // (1024 x 1.01 - 4) x 10 V / 2048
  ASSERT_EQ(mdd8_write_channel_short(c, 1024), 0);  // offset 4, gain -40
  EXPECT_NEAR(drives(0), (1028 * 4056.0 / 4096 * 1.01 - 4) * 10 / 2048 * 1e6, 1);
  ASSERT_EQ(mdd8_write_channel_short(s, 4095), 0);
  EXPECT_EQ(drives(1), static_cast<int32_t>(std::llround((4095 * 1.01 - 4) * 10 / 4096 * 1e6)));
  EXPECT_EQ(mdd8_read_channel_short(c), 1024);  // read back what was written
}

// A V-09's output holds its code: a read of any of its channels answers the code last
// written through any channel, in this process or another (0 before the first write).
// AOUT-2 and AOUT-3 open only where word 4 gives their component group a DA converter.
TEST_F(Qvx, V09OutputsReadBackTheHeldCodeAndMissingOutputsAreRefused) {
  bench::Bench::Install(nullptr);
  bench::UseBenchJson(R"({"boards": [{"board": 1, "kind": "QVX-8", "modules": [{"slot": 2, "kind": "V-09",
      "eeprom": {"words": {"4": "0x0100", "6": "0x6248", "7": "0x6014", "9": "0x6014"}}}]}]})");
  ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
  HostFile("mdd/QV8D0900.LIB", "x");
  ASSERT_EQ(qv8_transfer_and_install("C:\\MDD\\QV8D0900.LIB", 0, 2, 1067, 0, 0x800, 0), 0);
  auto open = [](WORD n, WORD flags) {
    const WORD set[6] = {0x203, n, n, flags, 4, 1};
    return mdd8_open_channel(2, 12, set);
  };
  DWORD a = open(0, 0), b = open(0, 0), uncorrected = open(0, 4), second = open(1, 0);
  EXPECT_EQ(mdd8_read_channel_short(a), 0);  // nothing written yet
  ASSERT_EQ(mdd8_write_channel_short(a, -700), 0);
  EXPECT_EQ(mdd8_read_channel_short(b), -700);
  EXPECT_EQ(mdd8_read_channel_short(uncorrected), -700);
  EXPECT_EQ(mdd8_read_channel_short(second), 0);  // its own output
  pid_t child = fork();
  if (child == 0) {
    qv8_set_error_handling(nullptr);
    const WORD set[6] = {0x203, 1, 1, 0, 4, 1};
    DWORD h = mdd8_open_channel(2, 12, set);
    _exit(h && mdd8_write_channel_short(h, 3000) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(mdd8_read_channel_short(second), 3000);

  EXPECT_EQ(open(2, 0), 0u);  // word 4 bit 0 clear: no converter
  EXPECT_EQ(Pending(), QVX_ERR_MDD_SERVICE);
  EXPECT_EQ(mdd8_get_diagnosis(), 0x0102);
  qv8_clear_error();
  EXPECT_EQ(open(2, 4), 0u);  // the uncorrected channel alike
  qv8_clear_error();
  EXPECT_NE(open(3, 0), 0u);  // bit 8 set
  EXPECT_EQ(Pending(), 0);
}

// Digital channels act on the module's lines: what one writes another reads, a V-03's line
// groups drive only where enabled, and latched reads give the levels of the last trigger.
TEST_F(Qvx, DigitalLinesOfTheModule) {
  bench::Bench::Install(nullptr);
  bench::UseBenchJson(R"({"boards": [{"board": 1, "kind": "QVX-8", "modules": [
      {"slot": 3, "kind": "V-03", "digitalIn": "0xFF00"}, {"slot": 4, "kind": "V-07"}]}]})");
  ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
  HostFile("mdd/QV8D0300.LIB", "x");
  HostFile("mdd/QV8D0700.LIB", "x");
  ASSERT_EQ(qv8_transfer_and_install("C:\\MDD\\QV8D0300.LIB", 0, 3, 1056, 0, 0x800, 0), 0);
  ASSERT_EQ(qv8_transfer_and_install("C:\\MDD\\QV8D0700.LIB", 0, 4, 1059, 0, 0x800, 0), 0);
  auto open = [](WORD task, std::initializer_list<WORD> words) {
    WORD set[6] = {};
    std::copy(words.begin(), words.end(), set);
    return mdd8_open_channel(task, 12, set);
  };
  DWORD control = open(3, {0x401, 0, 0, 0, 0, 0});
  DWORD low = open(3, {0x103, 0, 7, 0, 1, 1}), high = open(3, {0x103, 8, 15, 0, 1, 1});
  DWORD latched = open(3, {0x103, 8, 15, 0, 2, 1}), trigger = open(3, {0x301, 0, 0, 0, 0, 0});
  ASSERT_EQ(mdd8_write_channel_byte(control, 0x01), 0);  // group 0 drives
  ASSERT_EQ(mdd8_write_channel_byte(low, 0xA5), 0);
  ASSERT_EQ(mdd8_write_channel_byte(high, 0x3C), 0);
  EXPECT_EQ(mdd8_read_channel_byte(low), 0xA5);
  EXPECT_EQ(mdd8_read_channel_byte(high), 0xFF);  // not enabled: the applied levels
  EXPECT_EQ(mdd8_read_channel_byte(latched), 0);
  ASSERT_EQ(mdd8_trigger_channel(trigger), 0);
  bench::Bench::Current()->Change(1, [](bench::Board& b) -> bench::Code {
    b.ModuleAt(3, 0)->digitalIn = 0x0F00;
    return 0;
  });
  EXPECT_EQ(mdd8_read_channel_byte(latched), 0xFF);  // as at the trigger
  EXPECT_EQ(mdd8_read_channel_byte(high), 0x0F);
  EXPECT_EQ(mdd8_read_channel_byte(control), 0x01);
  DWORD out = open(4, {0x102, 3, 3, 0, 4, 1}), again = open(4, {0x102, 3, 3, 0, 4, 1});
  ASSERT_EQ(mdd8_write_channel_byte(out, 1), 0);
  EXPECT_EQ(mdd8_read_channel_byte(again), 1);  // the output's present level
}

// A V-34's LED channel over LED-0 to LED-7 is one byte, bit i for LED i; a single LED's
// channel sees its own LED of that byte.
TEST_F(Qvx, AnLedChannelOverSeveralIndexesIsOneByte) {
  bench::Bench::Install(nullptr);
  bench::UseBenchJson(R"({"boards": [{"board": 1, "kind": "QVX-8", "modules": [{"slot": 8, "kind": "V-34"}]}]})");
  ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
  HostFile("mdd/QV8D2200.LIB", "x");
  ASSERT_EQ(qv8_transfer_and_install("C:\\MDD\\QV8D2200.LIB", 0, 8, 1061, 0, 0x800, 0), 0);
  const WORD all[6] = {0x402, 0, 7, 0, 4, 1}, upper[6] = {0x402, 4, 7, 0, 4, 1}, led2[6] = {0x402, 2, 2, 0, 4, 1};
  DWORD leds = mdd8_open_channel(8, 12, all), high = mdd8_open_channel(8, 12, upper), two = mdd8_open_channel(8, 12, led2);
  ASSERT_EQ(mdd8_write_channel_byte(leds, 0xA5), 0);
  EXPECT_EQ(mdd8_read_channel_byte(leds), 0xA5);
  EXPECT_EQ(mdd8_read_channel_byte(high), 0x0A);  // LED-4 to LED-7
  EXPECT_EQ(mdd8_read_channel_byte(two), 1);
  std::vector<uint8_t> seen = bench::Bench::Current()->View(1, [](const bench::Board* b) { return b->ModuleAt(8, 0)->leds; });
  EXPECT_EQ(std::vector<uint8_t>(seen.begin(), seen.begin() + 8), (std::vector<uint8_t>{1, 0, 1, 0, 0, 1, 0, 1}));
  ASSERT_EQ(mdd8_write_channel_byte(two, 0), 0);
  ASSERT_EQ(mdd8_write_channel_byte(high, 0x01), 0);  // LED-4 alone of the upper four
  EXPECT_EQ(mdd8_read_channel_byte(leds), 0x11);
}

// After a reset the flash loader runs the auto installation the flash holds: its programs
// from the flash, its parameter lines; a disabled installation does nothing.
TEST_F(Qvx, ResetRunsTheFlashAutoInstallation) {
  const std::string inf =
      "M8INST QV8D0300.LIB0420 0003 00 000000 00000800\r\n'Flash FFF80200 00000020 01.01.2024 10:00:00\r\n"
      "M8PAR 0003 0010 AA BB\r\n\r\n' Creation: Mon Jan  1 10:00:00 2024\r\n";
  auto burn = [&](uint8_t status) {
    bench::Bench::Current()->Change(1, [&](bench::Board& b) -> bench::Code {
      std::vector<uint8_t> s(65536, 0xFF);
      auto put32 = [&](size_t o, uint32_t v) { for (int i = 0; i < 4; ++i) s[o + i] = static_cast<uint8_t>(v >> (8 * i)); };
      put32(0, 0x55AAAA55);
      s[4] = status;
      s[5] = 2;
      s[8] = 16;  // loader of 16 bytes at 0x100
      s[9] = 0;
      put32(10, 0x110 - 0x80000);
      put32(14, static_cast<uint32_t>(0x110 + inf.size() - 0x80000));
      std::copy(inf.begin(), inf.end(), s.begin() + 0x110);
      for (int i = 0; i < 0x20; ++i) s[0x200 + i] = static_cast<uint8_t>(i);  // the program file
      b.qvx.flash.sectors[0] = s;
      return 0;
    });
  };
  burn(0xFF);
  ASSERT_EQ(qv8_reset(1, 0, 1, 0, 0, nullptr, "ROM", 30), 0);
  EXPECT_EQ(qv8_get_pgm_installed(0x3FF), 0xFF00);  // the loader
  EXPECT_EQ(qv8_get_pgm_installed(3), 1056);
  EXPECT_EQ(qv8_read_par_byte(3, 0x10), 0xAA);
  EXPECT_EQ(qv8_read_par_byte(3, 0x11), 0xBB);
  burn(0);  // disabled
  ASSERT_EQ(qv8_reset(1, 0, 1, 0, 0, nullptr, "ROM", 30), 0);
  EXPECT_EQ(qv8_get_pgm_installed(3), 0);
}

// A board with a flash starts its ROM Zox from the flash's top 64 KB: as delivered an image
// carrying the board's ROM version, then whatever image was programmed there; without an
// image there the board does not come up.
TEST_F(Qvx, RomResetStartsTheZoxInTheFlash) {
  bench::Bench::Install(nullptr);
  bench::UseBenchJson(R"({"boards": [{"board": 1, "kind": "QVX-8", "qvx": {"romVersion": " 2A.07R", "flash": {}}}]})");
  auto top = [](const std::string& image) {
    bench::Bench::Current()->Change(1, [&](bench::Board& b) -> bench::Code {
      std::vector<uint8_t> s(65536, 0xFF);
      std::copy(image.begin(), image.end(), s.begin());
      b.qvx.flash.sectors[7] = s;
      return 0;
    });
  };
  char text[100] = {};
  uint8_t head[56] = {};
  ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 30), 0);
  ASSERT_EQ(qv8_read_flash(0, 0x11, 0x70000, sizeof head, head), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head), 54), "QVX ROM Zox image for the bench\r\nZox version: 2A.07R\r\n");
  const struct {
    const char* image;
    WORD reset;
    const char* version;
  } cases[] = {
      {nullptr, 0, " 2A.07R"},
      {"QVX-8 ROM Zox image\r\nZox version: 1C.04R\r\n", 0, " 1C.04R"},
      {"", QVX_ERR_BOARD_NOT_REACTING, " 1C.04R"},  // erased: the board keeps what it ran
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    if (c.image) top(c.image);
    EXPECT_EQ(qv8_reset(1, 0, 1, 0, 0, nullptr, "ROM", 30), c.reset);
    qv8_clear_error();
    ASSERT_EQ(qv8_get_os_version(text), 0);
    EXPECT_STREQ(text, c.version);
  }
}

// Macro commands of the boards' list answer from the board; others are unknown.
TEST_F(Qvx, MacroCommandsAnswerFromTheBoard) {
  ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
  InstallV39();
  uint8_t answer[8] = {};
  ASSERT_EQ(qv8_send_macro(0x01, 0x20, 0, 0, nullptr, answer), 0);
  EXPECT_EQ(answer[0], 8);  // QVX-8
  EXPECT_EQ(answer[1], 1);  // ROM-Zox
  uint8_t write[5] = {1, 0, 40, 0, 0x5A};  // task 1, offset 40, byte 0x5A
  ASSERT_EQ(qv8_send_macro(0x5C, 0x05, 0, 0, write, nullptr), 0);
  ASSERT_EQ(qv8_send_macro(0x58, 0x24, 0, 0, write, answer), 0);
  EXPECT_EQ(answer[0], 0x5A);
  EXPECT_EQ(qv8_read_par_byte(1, 40), 0x5A);
  uint8_t program[4] = {0x2C, 0x04};  // 1068
  ASSERT_EQ(qv8_send_macro(0x4E, 0x64, 0, 0, program, answer), 0);
  EXPECT_EQ(answer[0] | answer[1] << 8, 1);
  uint8_t task[2] = {2, 0};
  ASSERT_EQ(qv8_send_macro(0x43, 0x22, 0, 0, task, answer), 0);
  EXPECT_EQ(answer[0], 0);  // nothing installed at task 2
  for (WORD unknown : {0x70, 0x13, 0x90}) EXPECT_EQ(qv8_send_macro(unknown, 0, 0, 0, nullptr, nullptr), QVX_ERR_UNKNOWN_MACRO);
}

// The exclusive lock keeps another process out of the board until it is released.
TEST_F(Qvx, ExclusiveLockAcrossProcesses) {
  ASSERT_EQ(qv8_select_card(1), 0);
  auto other = [] {
    pid_t child = fork();
    if (child == 0) {
      qv8_set_error_handling(nullptr);
      WORD r = qv8_select_card(1) ? 0xFFFF : qv8_exclusive_lock(2);
      _exit(r == 0 ? 0 : r == QVX_ERR_EXCLUSIVE ? 1 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  ASSERT_EQ(qv8_exclusive_lock(2), 0);
  EXPECT_EQ(qv8_exclusive_lock(2), 0);  // held already by this process
  EXPECT_EQ(other(), 1);                // refused elsewhere
  ASSERT_EQ(qv8_exclusive_lock(0), 0);
  EXPECT_EQ(other(), 0);                // free again (and freed when the child ended)
  EXPECT_EQ(qv8_exclusive_lock(2), 0);
  EXPECT_EQ(qv8_exclusive_lock(1), QVX_ERR_PARAM1);
}

}  // namespace
