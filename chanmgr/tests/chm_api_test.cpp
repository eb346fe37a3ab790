// The programming interface through the real library, on a bench whose QVX-8 in card 1
// runs RAM Zox with a V-39 in slot 1 (2.5 V on input 0) and another program at task 2,
// whose QVX-8 in card 3 runs ROM Zox with a V-39 in slot 1, and whose card 2 is the board
// selected when each call begins. The ChanAid1 stand-in builds the parameter sets.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "chm_api.h"
#include "chm_paths.h"
#include "chm_test_util.h"
#include "qvx_error_text.h"
#include "qvxw32.h"
#include "testing/boxes.h"
#include "testing/clock.h"
#include "testing/home.h"
#include "testing/wait.h"
#include "win32/module.h"
#include "win32/path.h"
#include "win32/registry.h"

namespace {

using krt::testing::BuildDir;
using krt::testing::WriteHostFile;

const char* kBench = R"({"boards": [
  {"board": 1, "kind": "QVX-8", "qvx": {"os": "ram", "tasks": [{"task": 2, "program": 1067}]},
   "modules": [{"slot": 1, "kind": "V-39", "signals": {"0": 2500000}}]},
  {"board": 2, "kind": "QVX-8"},
  {"board": 3, "kind": "QVX-8", "modules": [{"slot": 1, "kind": "V-39"}]}]})";

// A V-39 input, uncorrected, in the +-5 V range: 2048 counts per 5 V.
const char* kInput0 = "(0,2)DEVICE:201;(2,2)INDEXFIRST:0;(4,2)INDEXLAST:0;(6,2)FLAGS:4;(8,2)READMODE:1;(a,2)RANGE:65";

std::string Section(const std::string& kind, const std::vector<std::string>& lines) {
  std::string s = "[" + kind + " info start]\r\n";
  for (const std::string& line : lines) s += "      " + line + "\r\n";
  return s + "[" + kind + " info stop]\r\n";
}

std::string Board(const char* id, const char* type, const char* card) {
  return Section("board", {std::string("[id]=") + id, std::string("[type]=") + type, std::string("[number]=") + card,
                           "[mdd name]=qv8d0000.lib", "[mdd prog number]=400", "[mdd task number]=20"});
}

std::string Module(const char* id, const char* type, const char* slot, const char* board, const char* task) {
  return Section("module", {std::string("[id]=") + id, std::string("[type]=") + type,
                            std::string("[slot number]=") + slot, std::string("[board id]=") + board,
                            "[mdd name]=qv8d2700.lib", "[mdd prog number]=42c", std::string("[mdd task number]=") + task,
                            "[mdd irq number]=0", "[mdd data size]=0", "[mdd flags]=800"});
}

std::string Channel(const char* id, const char* name, const char* parent, const char* status,
                    const std::string& cps = kInput0) {
  return Section("channel", {std::string("[name]=") + name, std::string("[id]=") + id, "[type]=201",
                             std::string("[parent id]=") + parent, "[cps size]=c", "[cps]=" + cps,
                             std::string("[status]=") + status});
}

std::string Configuration() {
  return "Quorva Channel-Manager\r\n" + Board("10000001", "f0000008", "1") + Board("10000002", "f0000005", "4") +
         Board("10000003", "f0000008", "3") + Module("20000001", "27", "1", "10000001", "1") +
         Module("20000002", "27", "2", "10000001", "2") + Module("20000003", "2b", "3", "10000001", "3") +
         Module("20000004", "27", "1", "10000003", "1") + Channel("30000001", "in0", "20000001", "101") +
         Channel("30000002", "badset", "20000001", "101",
                 "(0,2)DEVICE:201;(2,2)INDEXFIRST:3;(4,2)INDEXLAST:1;(a,2)RANGE:65") +
         Channel("30000003", "busy", "20000002", "101") + Channel("30000004", "new", "20000003", "100") +
         Channel("30000005", "orphan", "20000099", "101") + Channel("30000006", "odd", "10000002", "101") +
         Channel("30000007", "later", "20000004", "101") + Channel("30000008", "led", "10000001", "101") +
         "Quorva Channel-Manager\r\n";
}

void SetRegText(const std::string& subKey, const char* name, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, ("SOFTWARE\\Quorva\\KRT32" + subKey).c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

void SetRegDword(const std::string& subKey, const char* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, ("SOFTWARE\\Quorva\\KRT32" + subKey).c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

std::string ErrorText(WORD error) {
  char text[kQvxErrorTextSize] = {};
  qvx_error_text(text, static_cast<BYTE>(error >> 8), static_cast<BYTE>(error));
  return text;
}

void Fail(const char* call, WORD code, int count = 1) {
  bench::Fault f;
  f.call = call;
  f.code = code;
  f.count = count;
  bench::Bench::Current()->Inject(f);
}

#define CHM(fn) reinterpret_cast<decltype(&fn)>(Proc(#fn))

class ChmApi : public krt::testing::VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    chmtest::UseStandIn();
    bench::UseBenchJson(kBench);
    // The folders as KRT32 saves them.
    const std::string base = w32::HostToWindows(BuildDir());
    SetRegText("", "path", base);
    SetRegText("\\SETTINGS", "mdd_path", base + "\\driver");
    SetRegText("\\QV8", "zox", base + "\\zox\\qv8-*.*");
    lib_ = LoadLibraryA(w32::HostToWindows(BuildDir() + "/bin/QVXCHM.so").c_str());
    ASSERT_NE(lib_, nullptr) << w32::LastLoadErrorText();
    ASSERT_EQ(qv8_start(2, 0, 0, 0, 0, nullptr, 50), 0);  // selects card 2
    WriteHostFile(home() + "/plant.chf", Configuration());
    ASSERT_EQ(CHM(chm_init_config)(w32::HostToWindows(home() + "/plant.chf").c_str()), CHM_OK);
  }
  void TearDown() override {
    qv8_exit();
    qv8_set_error_handling(nullptr);
    if (lib_) FreeLibrary(lib_);
    bench::Bench::Install(nullptr);
    unsetenv("KRT32_LIBRARY_PATH");
  }
  FARPROC Proc(const char* name) {
    FARPROC p = GetProcAddress(lib_, name);
    EXPECT_NE(p, nullptr) << name;
    return p;
  }
  std::string ErrorString(int code) {
    char text[CHM_TEXT_SIZE] = {};
    CHM(chm_get_error_string)(code, text);
    return text;
  }
  // The program at a task of a card, the selection left as it was.
  static WORD Installed(WORD card, WORD task) {
    const WORD selected = qv8_get_selected_card();
    qv8_select_card(card);
    const WORD program = qv8_get_pgm_installed(task);
    qv8_select_card(selected);
    return program;
  }
  static WORD OpenCount(WORD card, WORD task) {
    const WORD selected = qv8_get_selected_card();
    qv8_select_card(card);
    const WORD count = qv8_read_par_word(task, 2);
    qv8_select_card(selected);
    return count;
  }
  HMODULE lib_ = nullptr;
};

TEST_F(ChmApi, OpenChannelResults) {
  krt::testing::BoxResponder boxes;
  struct Case {
    const char* name;
    const char* fault;
    WORD faultCode;
    int result;
    std::string text;  // chm_get_error_string's text of a 9
  } const cases[] = {
      {"nowhere", nullptr, 0, CHM_NOT_DEFINED, ""},
      {nullptr, nullptr, 0, CHM_NOT_DEFINED, ""},
      {"new", nullptr, 0, CHM_NOT_DEFINED, ""},  // not configured yet
      {"orphan", nullptr, 0, CHM_CONFIG_ERROR, ""},
      {"busy", nullptr, 0, CHM_MDD_ERROR, ""},
      {"odd", nullptr, 0, CHM_NOT_REACTING, ""},  // a board of no known type
      {"in0", "qv8_transfer_and_install", QVX_ERR_NO_BOARD_MEMORY, CHM_BOARD_ERROR, ErrorText(QVX_ERR_NO_BOARD_MEMORY)},
      {"in0", "mdd8_open_channel", QVX_ERR_MDD_NOT_INSTALLED, CHM_BOARD_ERROR, ErrorText(QVX_ERR_MDD_NOT_INSTALLED)},
      {"badset", nullptr, 0, CHM_BOARD_ERROR, "MDD error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    if (c.fault) Fail(c.fault, c.faultCode);
    int handle = 77;
    EXPECT_EQ(CHM(chm_open_channel)(c.name, &handle), c.result);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(qv8_get_selected_card(), 2);
    if (c.result == CHM_BOARD_ERROR) {
      EXPECT_EQ(ErrorString(CHM_BOARD_ERROR), c.text);
      EXPECT_EQ(ErrorString(CHM_BOARD_ERROR), "No error");
    }
  }
  EXPECT_EQ(Installed(1, 3), 0);  // nothing for the channel not configured yet
  EXPECT_EQ(Installed(1, 2), 1067);
  EXPECT_EQ(OpenCount(1, 1), 0);
  EXPECT_EQ(boxes.Count(), 0u);

  // A board that was started and no longer reacts.
  int handle = 0;
  ASSERT_EQ(CHM(chm_open_channel)("later", &handle), CHM_OK);
  ASSERT_EQ(CHM(chm_close_channel)("later"), CHM_OK);
  bench::Bench::Current()->Change(3, [](bench::Board& b) -> bench::Code {
    b.reacting = false;
    return 0;
  });
  EXPECT_EQ(CHM(chm_open_channel)("later", &handle), CHM_NOT_REACTING);
  EXPECT_EQ(CHM(chm_install_mdd)("later"), CHM_NOT_REACTING);
  EXPECT_EQ(qv8_get_selected_card(), 2);
}

TEST_F(ChmApi, OpenInstallsTheDriverReadsAndClosesAndKeepsTheHandle) {
  int handle = 0;
  ASSERT_EQ(CHM(chm_open_channel)("in0", &handle), CHM_OK);
  ASSERT_NE(handle, 0);
  EXPECT_EQ(qv8_get_selected_card(), 2);
  EXPECT_EQ(Installed(1, 1), 1068);
  EXPECT_EQ(OpenCount(1, 1), 1);
  EXPECT_EQ(mdd8_read_channel_short(static_cast<DWORD>(handle)), 1024);

  // Open again: the stored handle, with no call to the board (which would fail now).
  Fail("*", QVX_ERR_NOT_SUPPORTED);
  int again = 0;
  EXPECT_EQ(CHM(chm_open_channel)("in0", &again), CHM_OK);
  EXPECT_EQ(again, handle);
  EXPECT_EQ(Installed(1, 1), 0);  // the fault was still armed
  CHM(chm_get_error_handler)(2, "");

  ASSERT_EQ(CHM(chm_close_channel)("in0"), CHM_OK);
  EXPECT_EQ(mdd8_check_handle_valid(static_cast<DWORD>(handle)), 0);
  EXPECT_EQ(OpenCount(1, 1), 0);

  // The program at the task is the driver's: it is not transferred again.
  Fail("qv8_transfer_and_install", QVX_ERR_NO_BOARD_MEMORY);
  EXPECT_EQ(CHM(chm_install_mdd)("in0"), CHM_OK);
  ASSERT_EQ(CHM(chm_open_channel)("in0", &handle), CHM_OK);
  EXPECT_NE(handle, 0);
  EXPECT_EQ(CHM(chm_close_channel)("in0"), CHM_OK);
  EXPECT_EQ(qv8_get_selected_card(), 2);
}

TEST_F(ChmApi, TheCallbacksValuesReachTheDriverAsCAB) {
  int handle = 0;
  ASSERT_EQ(CHM(chm_open_channel_callback)("in0", &handle, 11, 22, 33), CHM_OK);
  ASSERT_NE(handle, 0);
  const DWORD h = static_cast<DWORD>(handle);
  EXPECT_EQ(mdd8_get_channel_info(h, MDD_INFO_OPEN_VALUES), 33u);
  EXPECT_EQ(mdd8_get_channel_info(h, MDD_INFO_OPEN_VALUES + 1), 11u);
  EXPECT_EQ(mdd8_get_channel_info(h, MDD_INFO_OPEN_VALUES + 2), 22u);
  EXPECT_EQ(mdd8_read_channel_short(h), 1024);
}

// A failed start leaves nothing pending: the next open that the driver answers succeeds.
// A handle that comes with an error is closed.
TEST_F(ChmApi, AnOpenAfterAFailedStartSucceedsAndAnOpenWithAnErrorLeavesNoChannel) {
  Fail("qv8_start", QVX_ERR_BOARD_NOT_REACTING);
  int handle = 0;
  ASSERT_EQ(CHM(chm_open_channel)("in0", &handle), CHM_BOARD_ERROR);
  ASSERT_EQ(CHM(chm_open_channel)("in0", &handle), CHM_OK);
  EXPECT_NE(handle, 0);
  EXPECT_EQ(mdd8_check_handle_valid(static_cast<DWORD>(handle)), 1);
  EXPECT_EQ(OpenCount(1, 1), 1);
  EXPECT_EQ(ErrorString(CHM_BOARD_ERROR), ErrorText(QVX_ERR_BOARD_NOT_REACTING));
  ASSERT_EQ(CHM(chm_close_channel)("in0"), CHM_OK);

  // An error of the caller's own board call, left pending, is reported by the next open;
  // the handle the driver gave all the same is closed.
  EXPECT_EQ(qv8_read_par_byte(77, 0), 0);  // no such task
  EXPECT_EQ(CHM(chm_open_channel)("in0", &handle), CHM_BOARD_ERROR);
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(OpenCount(1, 1), 0);
  EXPECT_EQ(ErrorString(CHM_BOARD_ERROR), ErrorText(QVX_ERR_PARAM1));
}

TEST_F(ChmApi, InitBoardsStartsAndResetsWithKrt32sZoxSetting) {
  // Card 3 runs ROM Zox: its start asking for RAM Zox answers 262.
  EXPECT_EQ(CHM(chm_init_boards)(0), CHM_BOARD_ERROR);
  EXPECT_EQ(ErrorString(CHM_BOARD_ERROR), ErrorText(QVX_STATUS_ROM_OS));
  // A reset loads the image that KRT32's pattern names, on every board.
  EXPECT_EQ(CHM(chm_init_boards)(1), CHM_OK);
  for (WORD card : {1, 3}) {
    qv8_select_card(card);
    EXPECT_EQ(qv8_type_check(), 2) << card;
  }
  EXPECT_EQ(CHM(chm_init_boards)(0), CHM_OK);
  // A board that does not react.
  bench::Bench::Current()->Change(3, [](bench::Board& b) -> bench::Code {
    b.reacting = false;
    return 0;
  });
  EXPECT_EQ(CHM(chm_init_boards)(0), CHM_BOARD_ERROR);
  EXPECT_EQ(ErrorString(CHM_BOARD_ERROR), ErrorText(QVX_ERR_BOARD_NOT_REACTING));
  EXPECT_EQ(CHM(chm_get_error_handler)(2, ""), 0);  // nothing left pending
}

TEST_F(ChmApi, Queries) {
  char text[CHM_TEXT_SIZE] = "unwritten";
  int n = -1, card = -1, type = -1;
  EXPECT_EQ(CHM(chm_get_number_of_channels)(&n), CHM_OK);
  EXPECT_EQ(n, 8);
  EXPECT_EQ(CHM(chm_get_number_of_boards)(&n), CHM_OK);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(CHM(chm_get_channel_name)(7, text), CHM_OK);
  EXPECT_STREQ(text, "led");
  EXPECT_EQ(CHM(chm_get_channel_name)(8, text), CHM_UNKNOWN);
  EXPECT_EQ(CHM(chm_get_channel_name)(-1, text), CHM_UNKNOWN);
  EXPECT_EQ(CHM(chm_get_config_name)(text), CHM_OK);
  EXPECT_EQ(text, w32::HostToWindows(home() + "/plant.chf"));

  EXPECT_EQ(CHM(chm_get_channel_board)("later", &card, &type), CHM_OK);
  EXPECT_EQ(card, 3);
  EXPECT_EQ(static_cast<DWORD>(type), kChmBoardType8);
  EXPECT_EQ(CHM(chm_get_channel_device_type)("in0", &type), CHM_OK);
  EXPECT_EQ(type, 0x201);
  EXPECT_EQ(CHM(chm_get_channel_cps_size)("in0", &n), CHM_OK);
  EXPECT_EQ(n, 12);
  WORD set[6] = {};
  EXPECT_EQ(CHM(chm_get_channel_cps_data)("in0", set), CHM_OK);
  const WORD want[6] = {0x201, 0, 0, 4, 1, 0x65};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(set[i], want[i]) << i;

  // The driver task is the parent's, a board's as a module's.
  struct Task {
    const char* name;
    int result, task;
  } const tasks[] = {{"in0", CHM_OK, 1}, {"led", CHM_OK, 0x20}, {"orphan", CHM_CONFIG_ERROR, -1},
                     {"nowhere", CHM_CONFIG_ERROR, -1}, {nullptr, CHM_CONFIG_ERROR, -1}};
  for (const Task& t : tasks) {
    int task = -1;
    EXPECT_EQ(CHM(chm_get_channel_mdd_task)(t.name, &task), t.result) << (t.name ? t.name : "(null)");
    EXPECT_EQ(task, t.task) << (t.name ? t.name : "(null)");
  }
  EXPECT_EQ(CHM(chm_get_channel_parent_type)("led", text, &type), CHM_OK);
  EXPECT_STREQ(text, "QVX-8");
  EXPECT_EQ(static_cast<DWORD>(type), kChmBoardType8);
  EXPECT_EQ(CHM(chm_get_channel_parent_type)("new", text, &type), CHM_OK);
  EXPECT_STREQ(text, "V-43");
  EXPECT_EQ(type, 43);

  // Unknown names and missing parents; nothing is written then.
  std::strcpy(text, "unwritten");
  n = card = type = -1;
  EXPECT_EQ(CHM(chm_get_channel_board)("orphan", &card, &type), CHM_UNKNOWN);
  EXPECT_EQ(CHM(chm_get_channel_board)(nullptr, &card, &type), CHM_UNKNOWN);
  EXPECT_EQ(CHM(chm_get_channel_device_type)("nowhere", &n), CHM_NOT_DEFINED);
  EXPECT_EQ(CHM(chm_get_channel_cps_size)(nullptr, &n), CHM_NOT_DEFINED);
  EXPECT_EQ(CHM(chm_get_channel_cps_data)("nowhere", text), CHM_NOT_DEFINED);
  EXPECT_EQ(CHM(chm_get_channel_parent_type)("orphan", text, &type), CHM_NOT_DEFINED);
  EXPECT_EQ(CHM(chm_config_channel)("nowhere"), CHM_NOT_DEFINED);
  EXPECT_EQ(n + card + type, -3);
  EXPECT_STREQ(text, "unwritten");
  EXPECT_EQ(CHM(chm_get_channel_name)(0, nullptr), CHM_OK);  // a null buffer stays unwritten

  // Device names.
  EXPECT_EQ(CHM(chm_get_device_name)(0x301, text), CHM_OK);
  EXPECT_STREQ(text, "TRIGGER");
  EXPECT_EQ(CHM(chm_get_device_name)(0x999, text), CHM_DEVICE_UNKNOWN);
  EXPECT_STREQ(text, "Unknown device");

  // A host path enters in its Windows form, whatever drive is current.
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  EXPECT_EQ(CHM(chm_save_config)((home() + "/copy.chf").c_str()), CHM_OK);
  EXPECT_EQ(CHM(chm_init_config)((home() + "/copy.chf").c_str()), CHM_OK);
  EXPECT_EQ(CHM(chm_get_config_name)(text), CHM_OK);
  EXPECT_EQ(text, w32::HostToWindows(home() + "/copy.chf"));
}

// The paths are the program's folder, the registry's settings, or, when KRT32 has saved
// none, the installation's driver folder and Zox images (as KRT32 starts with) and the
// program's folder for the others.
TEST_F(ChmApi, PathsFromTheProgramsFolderAndTheSettings) {
  krt::testing::BoxResponder boxes;
  const std::string program = w32::HostToWindows(BuildDir() + "/tests") + "\\";
  const std::string base = w32::HostToWindows(BuildDir());
  SetRegText("\\QV2", "zox", "ROM");
  SetRegText("\\QV6", "zox", " ");
  struct Case {
    int kind, mode;
    std::string path;
  } const cases[] = {
      {kChmPathConfig, kChmPathProgram, program},
      {kChmPathMdd, kChmPathProgram, program},
      {kChmPathZox8, kChmPathProgram, program + "qv8-*.??r"},
      {kChmPathZox2, kChmPathProgram, program + "qv2-*.??r"},
      {kChmPathHelp, kChmPathProgram, program},
      {kChmPathConfig, kChmPathSettings, base + "\\"},
      {kChmPathMdd, kChmPathSettings, base + "\\driver\\"},
      {kChmPathZox8, kChmPathSettings, base + "\\zox\\qv8-*.*"},  // the setting as it stands
      {kChmPathZox2, kChmPathSettings, "ROM"},
      {kChmPathZox6, kChmPathSettings, " "},
      {kChmPathZox7, kChmPathSettings, base + "\\zox\\qv7-*.*"},  // no key
      {kChmPathHelp, kChmPathSettings, base + "\\help\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(std::string(ChmGetPath(c.kind, c.mode)), c.path) << c.kind << " " << c.mode;
  EXPECT_EQ(boxes.Count(), 0u);

  // A key without the value counts as no setting; so does a value that is no text, after
  // the box "Error STRING". Other kinds then give the program's folder alone.
  SetRegText("\\QV7", "other", "x");
  EXPECT_EQ(std::string(ChmGetPath(kChmPathZox7, kChmPathSettings)), base + "\\zox\\qv7-*.*");
  SetRegDword("\\SETTINGS", "mdd_path", 5);
  EXPECT_EQ(std::string(ChmGetPath(kChmPathMdd, kChmPathSettings)), base + "\\driver\\");

  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Error STRING");
  // Only the first 200 characters of a value are used.
  SetRegText("", "path", std::string(250, 'a'));
  EXPECT_EQ(std::string(ChmGetPath(kChmPathConfig, kChmPathSettings)), std::string(200, 'a') + "\\");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Quorva\\KRT32", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  RegDeleteValueA(key, "path");
  RegCloseKey(key);
  EXPECT_EQ(std::string(ChmGetPath(kChmPathConfig, kChmPathSettings)), program);
}

}  // namespace

// The INS file and the configuration sheets through the library's exports.
TEST_F(ChmApi, InsFileAndConfigurationSheetsThroughTheExports) {
  krt::testing::BoxResponder boxes;
  const std::string host = home() + "/plant.ins";
  // The board of type 5 ends the file after card 1's block.
  EXPECT_EQ(CHM(chm_create_insfile)(w32::HostToWindows(host).c_str(), 12), -1);
  const std::string text = krt::testing::ReadHostFile(host);
  EXPECT_EQ(text.rfind("' ****", 0), 0u);
  EXPECT_NE(text.find("\r\nM8DEVICE 310 TIMEOUT=30\r\n"), std::string::npos);  // card 1's identifier
  EXPECT_NE(text.find("' channel: in0\r\n"), std::string::npos);
  EXPECT_EQ(text.find("Board number: 4"), std::string::npos);
  EXPECT_EQ(CHM(chm_config_module)(1, 9), CHM_UNKNOWN);  // an empty slot
  EXPECT_EQ(CHM(chm_config_board)(9), CHM_UNKNOWN);      // no such card
  std::vector<std::string> texts;
  for (const auto& box : boxes.Boxes()) texts.push_back(box.text);
  EXPECT_EQ(texts, std::vector<std::string>(3, "Configuration Error"));
  EXPECT_EQ(qv8_get_selected_card(), 2);
}
