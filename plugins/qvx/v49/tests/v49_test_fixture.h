// What A_V49's tests share: a QVX-8 with a V-49 in slot 4 and a QVX-6 with a J-F03 on link
// A, built for each test, the driver files the entry installs, the unit's dialogs opened
// from its main dialog, and the bench's view of the module, the link and their bus.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/can_units.h"
#include "bench/wires.h"
#include "qvx_module_test.h"
#include "testing/home.h"
#include "testing/ui_driver.h"
#include "v49_ids.h"
#include "win32/module.h"
#include "win32/path.h"

// QVXW32 after windows.h, whose definitions it shares.
#include "qvxw32.h"

namespace v49test {

using krt::testing::UiDriver;
using Words = std::map<int, int>;
typedef HWND(WINAPI* StartProc)(WORD, DWORD, const char*, DWORD, DWORD);

constexpr int kSlot = 4;
const std::string kModuleNode = "V-49";
const std::string kAssistant = "Tile-Bay 4: V-49 Assistant";
const std::string kTestCaption = "Tile-Bay 4: V-49 Test";
const std::string kConfigCaption = "Tile-Bay 4: V-49 Configuration from EEPROM";
const std::string kLinkAssistant = "Tile-Bay A: J-F04 Assistant";
const std::string kLinkTest = "Tile-Bay A: J-F03 Test";
const std::string kLinkConfig = "Tile-Bay A: J-F03 Configuration from EEPROM";
const std::string kAppTitle = "Quorva KRT32 (A_V49.DLL)";
const std::string kObjectCaption = "Configurate message object";
const std::string kNotInstalled = "Module-Driver-Task could not be installed!";
const std::string kAnotherProgram =
    "Module-Driver-Task could not be installed!\r\nAnother programm is already installed at this tasknumber!";
const std::string kDescription =
    "- 1 MBits/s CAN module with full CAN functionality\r\n- Supports CAN specification 2.0 A and 2.0 B (11-bit and "
    "29-bit identifiers)\r\n- Electrically isolated physical interface to the CAN bus\r\n- BUS terminating resistor can "
    "be switched into circuit using the software";

// The V-49's EEPROM for 500 kBit/s at 8 MHz (tQ 125, tSEG1 13, tSEG2 2, tSJW 1, one sample,
// terminated) with interrupt 125; `changes` over it.
inline Words ModuleWords500(const Words& changes = {}) {
  Words w = {{2, 125}, {3, 13}, {4, 2}, {5, 1}, {6, 1}, {7, 1}, {10, 125}};
  for (const auto& [k, v] : changes) w[k] = v;
  return w;
}
// The J-F03's EEPROM for 500 kBit/s at 20 MHz (tQ 100, 16, 3, 1, one sample, terminated).
inline Words LinkWords500(const Words& changes = {}) {
  Words w = {{12, 0x0020}, {13, 0x0008}, {15, 100}, {16, 16}, {17, 3}, {18, 1}, {19, 1}};
  for (const auto& [k, v] : changes) w[k] = v;
  return w;
}
inline std::string WordsJson(const Words& words) {
  std::string s;
  for (const auto& [k, v] : words) s += (s.empty() ? "\"" : ", \"") + std::to_string(k) + "\": " + std::to_string(v);
  return "{" + s + "}";
}

// Board 0: a QVX-8 with the V-49 in slot 4 on bus "plant" (`tasks` run on it before).
inline std::string Bench(const Words& words = ModuleWords500(), const std::string& tasks = "") {
  return R"({"boards": [{"board": 0, "kind": "QVX-8", "qvx": {"tasks": [)" + tasks + R"(]}, "modules": [
    {"slot": 4, "kind": "V-49", "version": 2, "can": {"CAN0": "plant"}, "eeprom": {"words": )" +
         WordsJson(words) + "}}]}]}";
}
// Board 0: a QVX-6 with a J-F03 (revision B) on link `letter` on bus "plant".
inline std::string LinkBench(const Words& words = LinkWords500(), const std::string& tasks = "", char letter = 'A') {
  return R"({"boards": [{"board": 0, "kind": "QVX-6", "qvx": {"tasks": [)" + tasks + R"(]}, "links": {")" +
         std::string(1, letter) + R"(": {"kind": "J-F03", "revision": 2, "can": {"CAN0": "plant"}, "eeprom": {"words": )" +
         WordsJson(words) + "}}}}]}";
}

// A driver file as the installation's: bytes 4-5 its program number, 6 and 7 its version
// and revision characters.
inline std::string DriverFile(int program, char version, char revision) {
  std::string bytes(64, '\0');
  bytes[4] = char(program & 0xFF);
  bytes[5] = char(program >> 8);
  bytes[6] = version;
  bytes[7] = revision;
  return bytes;
}

using V49TestBase = QvxModuleTest;

class V49Test : public QvxModuleTest {
 protected:
  // KRT32 on `json` with board 0 started and the driver folder holding v049task.exe (version
  // '2', revision 'E'), jp64task.exe ('1', 'B') and qv6p0500.lib.
  void StartOn(const std::string& json, char version = '2', char revision = 'E') {
    StartBoard0(json);
    WriteDrivers(home() + "/drivers", version, revision);
    Frame().driverFolder = w32::HostToWindows(home() + "/drivers").c_str();
  }
  void WriteDrivers(const std::string& host, char version = '2', char revision = 'E', char linkVersion = '1',
                    char linkRevision = 'B') {
    krt::testing::WriteHostFile(host + "/v049task.exe", DriverFile(1040, version, revision));
    krt::testing::WriteHostFile(host + "/jp64task.exe", DriverFile(1040, linkVersion, linkRevision));
    krt::testing::WriteHostFile(host + "/qv6p0500.lib", DriverFile(1280, '1', 'A'));
  }
  // The V-49's main dialog, opened from KRT32's tree; null when none opened.
  HWND OpenModule() { return OpenSlot(kSlot, kModuleNode); }
  static StartProc Entry() {
    return reinterpret_cast<StartProc>(::GetProcAddress(::GetModuleHandleA("A_V49"), "a_v49_start"));
  }
  // The driver folder KRT32 passes, with its "\".
  std::string DriverArgument() { return std::string(Frame().driverFolder) + "\\"; }

  // A child of the main dialog opened by its button, or null.
  HWND OpenTest(HWND main, const std::string& caption = kTestCaption) { return OpenChild(main, v49::IDC_TEST, caption); }
  HWND OpenConfig(HWND main, const std::string& caption = kConfigCaption) {
    return OpenChild(main, v49::IDC_CONFIGURATION, caption);
  }

  // Types into an edit and leaves it with Tab.
  void EnterAndLeave(HWND dialog, int id, const std::string& text) {
    Enter(dialog, id, text);
    ui.Press(VK_TAB);
    UiDriver::RunUntilIdle();
  }

  // The rows of a list view: the texts of each row joined with '|'.
  static std::vector<std::string> Rows(HWND dialog, int id) {
    std::vector<std::string> rows;
    for (const auto& item : UiDriver::ListItems(UiDriver::Control(dialog, id))) {
      std::string row;
      for (size_t i = 0; i < item.texts.size(); ++i) row += (i ? "|" : "") + item.texts[i];
      rows.push_back(row);
    }
    return rows;
  }

  // ---- the test dialog
  // What the message-object dialog is given: the fields typed and chosen; empty ones stay.
  struct Fields {
    std::string name, id;
    std::string direction;  // "Send", "Receive"
    std::string activity;   // "Active", "Passive", "Active && Passive"
    std::string count, data;  // data as typed: "123400"
    bool toggleExclusive = false;
  };
  // The message-object dialog run by `button` of `dialog` (New, Set data): filled and OK'd;
  // when it stays open (the unit refused the object) it is cancelled. Whether it closed
  // with OK.
  bool RunObjectDialog(HWND dialog, int button, const Fields& f) {
    bool closed = false, ran = false;
    ui.WhenShown(kObjectCaption, [&](HWND d) {
      ran = true;
      if (!f.name.empty()) Enter(d, v49::IDC_NAME, f.name);
      if (!f.id.empty()) Enter(d, v49::IDC_OBJECT_ID, f.id);
      if (f.direction == "Send") Click(d, v49::IDC_SEND_RADIO);
      if (f.direction == "Receive") Click(d, v49::IDC_RECEIVE_RADIO);
      if (f.activity == "Active") Click(d, v49::IDC_ACTIVE);
      if (f.activity == "Passive") Click(d, v49::IDC_PASSIVE);
      if (f.activity == "Active && Passive") Click(d, v49::IDC_ACTIVE_PASSIVE);
      if (f.toggleExclusive) Click(d, v49::IDC_EXCLUSIVE);
      if (!f.count.empty()) Choose(d, v49::IDC_DATA_COUNT, f.count);
      if (!f.data.empty()) Enter(d, v49::IDC_DATA, f.data);
      Click(d, IDOK);
      closed = !::IsWindow(d) || !::IsWindowVisible(d);
      if (!closed) Click(d, IDCANCEL);
    });
    Click(dialog, button);
    EXPECT_TRUE(ran);
    return closed;
  }
  bool NewObject(HWND test, const Fields& f) { return RunObjectDialog(test, v49::IDC_NEW, f); }
  void Select(HWND test, int row) {
    ASSERT_TRUE(ui.ClickListItem(UiDriver::Control(test, v49::IDC_OBJECTS), row));
    UiDriver::RunUntilIdle();
  }
  // The log's rows without their time stamps ("OK|155|2|07 08 ").
  static std::vector<std::string> LogRows(HWND test) {
    std::vector<std::string> rows = Rows(test, v49::IDC_LOG);
    for (std::string& r : rows) r = r.substr(0, r.rfind('|'));
    return rows;
  }
  // Waits on the bench clock until the log has `n` rows.
  bool LogReaches(HWND test, size_t n, int64_t limitMs = 200) {
    return clock.AdvanceUntil(
        [&] {
          UiDriver::RunUntilIdle();
          return Rows(test, v49::IDC_LOG).size() >= n;
        },
        limitMs, 1);
  }
  // A test node on bus "plant" at `rate`.
  std::string Peer(uint32_t rate = 500000) {
    EXPECT_EQ(bench::JoinTestPort("peer", bench::PortKind::Can, "plant"), bench::WireResult::kOk);
    const std::string port = bench::TestPort("peer");
    EXPECT_EQ(bench::CanInit(port, rate), bench::WireResult::kOk);
    return port;
  }
  static bench::CanFrame CanFrameOf(uint32_t id, std::vector<uint8_t> data, bool remote = false) {
    bench::CanFrame f;
    f.id = id;
    f.remote = remote;
    f.length = static_cast<uint8_t>(data.size());
    std::copy(data.begin(), data.end(), f.data.begin());
    return f;
  }
  // What the test node has received within a few ms of bench time.
  std::optional<bench::CanFrame> PeerReceives(const std::string& port) {
    std::optional<bench::CanFrame> f;
    clock.AdvanceUntil([&] { return (f = bench::CanReceive(port)).has_value(); }, 20, 1);
    return f;
  }
  void TearDown() override {
    bench::LeaveTestPort("peer");
    V49TestBase::TearDown();
  }

  // The words of the module's EEPROM on board 0.
  std::vector<WORD> Eeprom() { return ModuleWords(kSlot, 0); }

  std::string TaskFile(int task, int board = 0) {
    return B().View(uint16_t(board), [&](const bench::Board* b) -> std::string {
      auto it = b->qvx.tasks.find(uint16_t(task));
      return it == b->qvx.tasks.end() ? "" : it->second.file;
    });
  }
  WORD TaskIrq(int task, int board = 0) {
    return B().View(uint16_t(board), [&](const bench::Board* b) -> WORD {
      auto it = b->qvx.tasks.find(uint16_t(task));
      return it == b->qvx.tasks.end() ? 0 : it->second.irq;
    });
  }
};

}  // namespace v49test
