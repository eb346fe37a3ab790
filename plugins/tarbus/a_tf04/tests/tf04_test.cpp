// The T-F04 plug-in through KRT32's plug-in host, on benches built in the tests and on the
// installation's default bench, frames on the bench's CAN buses timed on the virtual
// clock: the sheet, the interface configuration, the message objects and their menu,
// frames and remote frames between the two channels and a test's port, the bus status,
// the .ccf files, the diagnosis page, the T-X01's supply currents and the sheet's end while
// frames arrive.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/can_controller.h"
#include "bench/wires.h"
#include "module_plugin_test.h"
#include "testing/home.h"

namespace {

constexpr int kCan0 = 3, kCan1 = 4, kDiagnosisTab = 5;
constexpr int kObjects = 1001, kLog = 1020, kInterfaceText = 1004, kChange = 1005, kReceiveAll = 1036;
constexpr int kNew = 1002, kSend = 1003, kSetData = 1026, kDelete = 1019, kDeleteAll = 1018;
constexpr int kSave = 1029, kLoad = 1030, kPowerGroup = 1040, kPower3v3 = 1016, kPowerM12 = 1023;
constexpr int kRate = 1006, kIdSize = 1007, kResistor = 1008;
constexpr int kType = 1001, kId = 1003, kName = 1009, kRemote = 1007;
constexpr int kCount = 1010, kBytes = 1011;

// A carrier without a CPU module (the drivers run on the PC): a T-F04/H at slot 2 with both
// channels on bus "a", one at slot 3 whose channels are each alone on a bus.
const char kBench[] = R"({"boards": [{"board": 0, "kind": "ORB-240", "modules": [
    {"slot": 2, "kind": "T-F04", "variant": 1, "can": {"CAN0": "a", "CAN1": "a"}},
    {"slot": 3, "kind": "T-F04", "variant": 1}]}]})";
// A T-F04 on a T-X01 of revision 323 (its drivers on the CPU module).
const char kAdapterBench[] = R"({"boards": [{"board": 0, "kind": "ORB-240", "modules": [
    {"slot": 1, "kind": "ORB-P11", "cpu": {"os": "rom"}},
    {"slot": 4, "kind": "T-X01", "version": "C1", "adapter": {"supplyMilliamps": [5000, 42, -21]}},
    {"slot": 4, "layer": 1, "kind": "T-F04", "variant": 1}]}]})";

using Rows = std::vector<std::vector<std::string>>;

class Tf04Test : public ModulePluginTest {
 protected:
  Tf04Test() : ModulePluginTest("a_tf04") {}
  void StartKrt32(const char* bench = kBench, const char* commandLine = "") {
    ModulePluginTest::StartKrt32(bench, commandLine);
  }
  // A CAN page made current: its interface dialog comes at once, answered with the rate.
  HWND CanPage(HWND sheet, int tab, const char* rate = "125", bool* shown = nullptr) {
    bool seen = false;
    ui.WhenShown("Interface Configuration", [this, rate, &seen](HWND d) {
      seen = true;
      if (rate) {
        EXPECT_TRUE(ui.ChooseInCombo(Item(d, kRate), rate)) << rate;
      }
      ui.ClickButton(d, IDOK);
    });
    HWND page = Page(sheet, tab);
    if (shown) *shown = seen;
    return page;
  }
  // Runs `step` on the dialog of this caption that `act` brings up.
  bool OnDialog(const char* caption, const std::function<void()>& act, const std::function<void(HWND)>& step) {
    bool shown = false;
    ui.WhenShown(caption, [&shown, step](HWND d) {
      shown = true;
      step(d);
    });
    act();
    Pump();
    return shown;
  }
  // Types into a mask edit from its first position, as a user does.
  void TypeMasked(HWND dialog, int id, const std::string& text) {
    HWND edit = Item(dialog, id);
    ui.Click(edit);
    UiDriver::RunUntilIdle();
    ::SendMessageA(edit, EM_SETSEL, 0, 0);
    ui.Type(text);
  }
  // OK once what was typed has been taken.
  void OkLater(HWND dialog) {
    ui.Later([this, dialog] { ui.ClickButton(dialog, IDOK); });
  }
  // New object through the settings dialog.
  void NewObject(HWND page, const char* type, const char* id, const char* name, bool remote = false) {
    ASSERT_TRUE(OnDialog("Message Objekt Settings", [&] { Click(page, kNew); }, [&](HWND d) {
      EXPECT_TRUE(ui.ChooseInCombo(Item(d, kType), type));
      ::SetWindowTextA(Item(d, kName), name);
      if (remote) ::SendMessageA(Item(d, kRemote), BM_SETCHECK, BST_CHECKED, 0);
      TypeMasked(d, kId, id);
      OkLater(d);
    }));
  }
  void Select(HWND page, int row) {
    ASSERT_TRUE(ui.ClickListItem(Item(page, kObjects), row));
    Pump();
  }
  void SetData(HWND page, int row, const char* count, const char* bytes) {
    Select(page, row);
    ASSERT_TRUE(OnDialog("Message Object Data", [&] { Click(page, kSetData); }, [&](HWND d) {
      EXPECT_TRUE(ui.ChooseInCombo(Item(d, kCount), count));
      TypeMasked(d, kBytes, bytes);
      OkLater(d);
    }));
  }
  void Send(HWND page, int row) {
    Select(page, row);
    Click(page, kSend);
  }
  static Rows ListRows(HWND page, int id) {
    Rows out;
    for (const auto& item : UiDriver::ListItems(Item(page, id))) out.push_back(item.texts);
    return out;
  }
  // The log's rows without their time stamps, newest first.
  static Rows Log(HWND page) {
    Rows rows = ListRows(page, kLog);
    for (auto& r : rows) r.resize(4);
    return rows;
  }
  // The object list's menu on a row (-1: below the rows), choosing `text` when given.
  std::vector<std::string> Menu(HWND page, int row, const std::string& text = "") {
    HWND list = Item(page, kObjects);
    return ModulePluginTest::Menu(
        [&] {
          if (row >= 0) {
            ui.RightClickListItem(list, row);
          } else {
            RECT r;
            ::GetClientRect(list, &r);
            ui.RightClick(list, POINT{5, r.bottom - 3});
          }
        },
        text);
  }
  // The message-object records open on the module at `slot`, in the order they were opened.
  static std::vector<std::vector<uint8_t>> ObjectRecords(WORD slot = 2, WORD board = 0) {
    std::vector<std::vector<uint8_t>> out;
    for (auto& d : bench::Bench::Current()->OpenChannels(board, slot, 0))
      if (d.size() == 16 && (U16(d, 0) == 0x0D01 || U16(d, 0) == 0x0D02)) out.push_back(d);
    return out;
  }
  std::string Drive(const std::string& name) const { return home() + "/drive_c/" + name; }
  static std::string Read(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void WriteFile(const std::string& host, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
  }
  // A .ccf record.
  static std::string Record(WORD kind, WORD channel, DWORD id, WORD length, std::vector<uint8_t> data, std::string name,
                            DWORD handle = 0, WORD flags = 0) {
    std::string r(132, '\0');
    auto put = [&](size_t at, DWORD v, int n) {
      for (int i = 0; i < n; ++i) r[at + size_t(i)] = char(v >> (8 * i));
    };
    put(0, kind, 2);
    put(6, channel, 2);
    put(8, id, 4);
    put(12, flags, 2);
    put(14, 0xFFFF, 2);
    put(16, handle, 4);
    put(20, length, 2);
    for (size_t i = 0; i < data.size() && i < 8; ++i) r[24 + i] = char(data[i]);
    for (size_t i = 0; i < name.size() && i < 100; ++i) r[32 + i] = name[i];
    return r;
  }
  void SaveAs(HWND page, const std::string& windowsPath) {
    files.Answer(windowsPath);
    Click(page, kSave);
  }
  void LoadFrom(HWND page, const std::string& windowsPath) {
    files.Answer(windowsPath);
    Click(page, kLoad);
  }
  static std::optional<bench::CanTiming> Timing(WORD slot, int channel) {
    return Module(slot, [&](const bench::Module& m) { return bench::CanControllerTiming(m, channel); });
  }

  krt::testing::FileDialogResponder files;
};

TEST_F(Tf04Test, TheSheetHoldsTwoCanPagesAndTheDiagnosisForSupervisors) {
  for (const char* line : {"", "/svmode"}) {
    SCOPED_TRACE(line);
    StartKrt32(kBench, line);
    HWND sheet = Open(2);
    ASSERT_TRUE(::IsWindow(sheet));
    EXPECT_EQ(UiDriver::Text(sheet), "T-F03/H (Board: 0 Slot: 2 Layer: 0)");
    std::vector<std::string> tabs = {"Info", "EEPROM", "EEPROM (User)", "CAN Channel-0", "CAN Channel-1"};
    if (*line) tabs.push_back("Internal Diagnosis");
    EXPECT_EQ(UiDriver::TabItems(::GetDlgItem(sheet, AFX_IDC_TAB_CONTROL)), tabs);
    Frame().CloseAllPluginWindows();
    Pump();
  }
}

// A new page shows the interface dialog at once; each rate's timing reaches the controller
// and the text reads it back; the identifier size can be chosen until the first
// configuration only; the resistor switches the node's terminator.
TEST_F(Tf04Test, TheInterfaceDialogConfiguresTheController) {
  StartKrt32();
  bool shown = false;
  HWND page = CanPage(Open(2), kCan0, "125", &shown);
  EXPECT_TRUE(shown) << "the dialog comes with the page";
  EXPECT_EQ(Text(page, kInterfaceText), "Baud Rate 125.00 kBit/s\r\nIndentifier size 11\r\nBus resistor on\r\n");
  EXPECT_TRUE(Module(2, [](const bench::Module& m) { return m.terminators.count("CAN0") == 1; }));
  struct Case {
    const char* rate;
    bench::CanTiming timing;
    const char* text;
  } cases[] = {
      {"10", {5000, 16, 3, 2, 1, 1, 11}, "Baud Rate 10.00 kBit/s"},
      {"20", {2500, 16, 3, 2, 1, 1, 11}, "Baud Rate 20.00 kBit/s"},
      {"50", {1000, 16, 3, 2, 1, 1, 11}, "Baud Rate 50.00 kBit/s"},
      {"100", {500, 16, 3, 2, 1, 1, 11}, "Baud Rate 100.00 kBit/s"},
      {"250", {250, 13, 2, 1, 1, 1, 11}, "Baud Rate 250.00 kBit/s"},
      {"500", {125, 13, 2, 1, 1, 1, 11}, "Baud Rate 500.00 kBit/s"},
      {"800", {125, 7, 2, 1, 1, 1, 11}, "Baud Rate 800.00 kBit/s"},
      {"1000", {125, 5, 2, 1, 1, 1, 11}, "Baud Rate 1000.00 kBit/s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    ASSERT_TRUE(OnDialog("Interface Configuration", [&] { Click(page, kChange); }, [&](HWND d) {
      EXPECT_FALSE(UiDriver::Enabled(Item(d, kIdSize))) << "configured once already";
      EXPECT_TRUE(ui.ChooseInCombo(Item(d, kRate), c.rate));
      ui.ClickButton(d, IDOK);
    }));
    EXPECT_EQ(Text(page, kInterfaceText).substr(0, std::string(c.text).size()), c.text);
    EXPECT_EQ(Timing(2, 0), c.timing);
    EXPECT_EQ(bench::GetCanStatus("0/2:0/CAN0").bitRate, bench::CanTimingBitRate(c.timing));
  }
  // The dialog opens on the rate configured; "off" switches the terminator off.
  ASSERT_TRUE(OnDialog("Interface Configuration", [&] { Click(page, kChange); }, [&](HWND d) {
    EXPECT_EQ(UiDriver::Items(Item(d, kRate)),
              (std::vector<std::string>{"10", "20", "50", "100", "125", "250", "500", "800", "1000"}));
    EXPECT_EQ(UiDriver::CurrentItem(Item(d, kRate)), 8);
    EXPECT_TRUE(ui.ChooseInCombo(Item(d, kResistor), "off"));
    ui.ClickButton(d, IDOK);
  }));
  EXPECT_EQ(Text(page, kInterfaceText), "Baud Rate 1000.00 kBit/s\r\nIndentifier size 11\r\nBus resistor off\r\n");
  EXPECT_FALSE(Module(2, [](const bench::Module& m) { return m.terminators.count("CAN0") == 1; }));
  // Cancel changes nothing.
  ASSERT_TRUE(OnDialog("Interface Configuration", [&] { Click(page, kChange); }, [&](HWND d) {
    EXPECT_TRUE(ui.ChooseInCombo(Item(d, kRate), "10"));
    ui.ClickButton(d, IDCANCEL);
  }));
  EXPECT_EQ(Timing(2, 0)->quantumNs, 125);
}

TEST_F(Tf04Test, TheIdentifierSizeIsChosenBeforeTheFirstConfiguration) {
  StartKrt32();
  bool enabled = false;
  ui.WhenShown("Interface Configuration", [&](HWND d) {
    enabled = UiDriver::Enabled(Item(d, kIdSize));
    EXPECT_TRUE(ui.ChooseInCombo(Item(d, kIdSize), "29"));
    ui.ClickButton(d, IDOK);
  });
  HWND page = Page(Open(2), kCan0);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(Text(page, kInterfaceText), "Baud Rate 125.00 kBit/s\r\nIndentifier size 29\r\nBus resistor on\r\n");
  EXPECT_EQ(Timing(2, 0)->idBits, 29);
  // A configuration the driver refuses shows its box and leaves the size to be chosen.
  Frame().CloseAllPluginWindows();
  Pump();
  HWND sheet = Open(2);
  Inject("orb_write_channel_block", 1, 2);
  NewBoxes();
  page = CanPage(sheet, kCan1);
  ASSERT_EQ(NewBoxes().size(), 1u);
  ASSERT_TRUE(OnDialog("Interface Configuration", [&] { Click(page, kChange); }, [&](HWND d) {
    EXPECT_TRUE(UiDriver::Enabled(Item(d, kIdSize)));
    ui.ClickButton(d, IDOK);
  }));
  EXPECT_TRUE(Timing(2, 1)) << "taken at the second attempt";
}

// Objects against the bench: New, Set data, Send from channel 0, received on channel 1 (rows
// newest on top), the menu by row kind, Configuration, Delete and Delete all.
TEST_F(Tf04Test, ObjectsSendAndReceiveBetweenTheChannels) {
  StartKrt32();
  HWND sheet = Open(2);
  HWND p0 = CanPage(sheet, kCan0);
  NewObject(p0, "Send", "00000123", "out");
  HWND p1 = CanPage(sheet, kCan1);
  NewObject(p1, "Receive", "00000123", "in");
  ASSERT_EQ(ObjectRecords().size(), 2u);
  EXPECT_EQ(ObjectRecords()[0], (std::vector<uint8_t>{0x02, 0x0D, 0, 0, 0, 0, 0, 0, 0x23, 0x01, 0, 0, 0, 0, 0xFF, 0xFF}));
  EXPECT_EQ(ObjectRecords()[1], (std::vector<uint8_t>{0x01, 0x0D, 0, 0, 0, 0, 1, 0, 0x23, 0x01, 0, 0, 0, 0, 0xFF, 0xFF}));
  Page(sheet, kCan0);
  SetData(p0, 0, "3", "112233");
  EXPECT_EQ(ListRows(p0, kObjects), (Rows{{"out", "123", "", "Send active", "3", "11 22 33 "}}));
  Send(p0, 0);
  Run(20);
  SetData(p0, 0, "1", "44");
  Send(p0, 0);
  Run(20);
  EXPECT_EQ(Log(p0), (Rows{{"Sent data", "123", "1", "44 "}, {"Sent data", "123", "3", "11 22 33 "}}));
  EXPECT_EQ(Log(p1), (Rows{{"Received data", "123", "1", "44 "}, {"Received data", "123", "3", "11 22 33 "}}));
  // The menu by the row's kind.
  EXPECT_EQ(Menu(p0, -1), (std::vector<std::string>{"New"}));
  EXPECT_EQ(Menu(p0, 0), (std::vector<std::string>{"Send data", "Set data", "Delete message object", "Configuration"}));
  Page(sheet, kCan1);
  EXPECT_EQ(Menu(p1, 0), (std::vector<std::string>{"Send remote frame", "Delete message object", "Configuration"}));
  // Configuration reopens the object with its changed record.
  ASSERT_TRUE(OnDialog("Message Objekt Settings", [&] { Menu(p1, 0, "Configuration"); }, [&](HWND d) {
    EXPECT_EQ(UiDriver::Text(Item(d, kId)), "00000123");
    EXPECT_FALSE(UiDriver::Visible(Item(d, kRemote))) << "a receive object answers nothing";
    TypeMasked(d, kId, "00000456");
    OkLater(d);
  }));
  EXPECT_EQ(ListRows(p1, kObjects), (Rows{{"in", "456", "", "Receive", "0", ""}}));
  ASSERT_EQ(ObjectRecords().size(), 2u);
  EXPECT_EQ(U16(ObjectRecords()[1], 8), 0x456);
  // Delete by the menu, Delete all by the button.
  Menu(p1, 0, "Delete message object");
  EXPECT_TRUE(ListRows(p1, kObjects).empty());
  Page(sheet, kCan0);
  NewObject(p0, "Receive", "00000007", "second");
  ASSERT_EQ(ObjectRecords().size(), 2u);
  Click(p0, kDeleteAll);
  EXPECT_TRUE(ListRows(p0, kObjects).empty());
  EXPECT_TRUE(ObjectRecords().empty());
}

// A receive object's remote frame is answered by the other channel's answering transmit
// object; receive-all rows show every frame of the bus.
TEST_F(Tf04Test, RemoteFramesAreAnsweredAndReceiveAllLogsEveryFrame) {
  StartKrt32();
  HWND sheet = Open(2);
  HWND p0 = CanPage(sheet, kCan0);
  NewObject(p0, "Send", "00000055", "answer", true);
  SetData(p0, 0, "2", "ABCD");
  EXPECT_EQ(ListRows(p0, kObjects)[0][3], "Send active/on request");
  HWND p1 = CanPage(sheet, kCan1);
  NewObject(p1, "Receive", "00000055", "ask");
  ::SendMessageA(Item(p1, kReceiveAll), BM_CLICK, 0, 0);
  Pump();
  ASSERT_TRUE(Checked(p1, kReceiveAll));
  Menu(p1, 0, "Send remote frame");
  Run(20);
  // The answer, by the receive object and the receive-all channel (a node does not receive
  // its own remote frame).
  EXPECT_EQ(Log(p1), (Rows{{"Received data", "55", "2", "AB CD "}, {"Received data", "55", "2", "AB CD "}}));
  EXPECT_EQ(Log(p0), (Rows{{"Sent data", "55", "2", "AB CD "}}));
  // Unchecked, the receive-all channel closes.
  ::SendMessageA(Item(p1, kReceiveAll), BM_CLICK, 0, 0);
  Pump();
  Page(sheet, kCan0);
  Select(p0, 0);
  Click(p0, kSend);  // control 166 on the answering object sends its data
  Run(20);
  EXPECT_EQ(Log(p1).size(), 3u);
  EXPECT_EQ(Log(p1)[0], (std::vector<std::string>{"Received data", "55", "2", "AB CD "}));
}

// Without an acknowledging node the controller reports acknowledgement errors, the warning
// level and bus off; a node at another rate sees a stuff error.
TEST_F(Tf04Test, LineErrorsAndBusStatusAreLogged) {
  StartKrt32();
  HWND lone = CanPage(Open(3), kCan0);
  NewObject(lone, "Send", "00000001", "lonely");
  SetData(lone, 0, "1", "01");
  Select(lone, 0);
  for (int i = 0; i < 32; ++i) {
    Click(lone, kSend);
    Run(10);
  }
  Rows log = Log(lone);
  ASSERT_EQ(log.size(), 34u);
  EXPECT_EQ(log[0], (std::vector<std::string>{"Bus off", "", "", ""}));
  EXPECT_EQ(log[1], (std::vector<std::string>{"Line error", "Ack error", "", ""}));
  EXPECT_EQ(log[33 - 12], (std::vector<std::string>{"Bus heavy", "", "", ""}));
  Click(lone, kSend);  // bus off: the driver refuses
  EXPECT_EQ(NewBoxes().back().substr(0, 12), "ERROR (0xa5e");
  Frame().CloseAllPluginWindows();
  Pump();
  // Channel 0 at 125 kBit/s, channel 1 at 250.
  HWND sheet = Open(2);
  HWND p0 = CanPage(sheet, kCan0, "125");
  NewObject(p0, "Send", "00000002", "x");
  HWND p1 = CanPage(sheet, kCan1, "250");
  Page(sheet, kCan0);
  Send(p0, 0);
  Run(20);
  EXPECT_EQ(Log(p0), (Rows{{"Line error", "Ack error", "", ""}}));
  EXPECT_EQ(Log(p1), (Rows{{"Line error", "Stuff error", "", ""}}));
  Click(p0, 1021);  // Delete messages
  EXPECT_TRUE(Log(p0).empty());
}

// A test joined to the bus sends to the page's objects and reads what they send.
TEST_F(Tf04Test, ATestPortOnTheBusSendsAndReceives) {
  StartKrt32();
  ASSERT_EQ(bench::JoinTestPort("probe", bench::PortKind::Can, "a"), bench::WireResult::kOk);
  const std::string port = bench::TestPort("probe");
  ASSERT_EQ(bench::CanInit(port, 125000), bench::WireResult::kOk);
  HWND sheet = Open(2);
  HWND p1 = CanPage(sheet, kCan1);
  ::SendMessageA(Item(p1, kReceiveAll), BM_CLICK, 0, 0);
  Pump();
  bench::CanFrame f;
  f.id = 0x7FF;
  f.length = 8;
  f.data = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(bench::CanSend(port, f), bench::WireResult::kOk);
  Run(20);
  EXPECT_EQ(Log(p1), (Rows{{"Received data", "7FF", "8", "01 02 03 04 05 06 07 08 "}}));
  NewObject(p1, "Send", "00000100", "to test");
  SetData(p1, 0, "2", "0A0B");
  Send(p1, 0);
  Run(20);
  std::optional<bench::CanFrame> got = bench::CanReceive(port);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->id, 0x100u);
  EXPECT_EQ(got->length, 2);
  EXPECT_EQ(got->data[1], 0x0B);
  bench::LeaveTestPort("probe");
}

// Save writes 132 bytes an object under the name rules; a failed write keeps what was there.
TEST_F(Tf04Test, SaveWritesTheObjectsUnderTheCutName) {
  StartKrt32();
  HWND p0 = CanPage(Open(2), kCan0);
  NewObject(p0, "Send", "00000123", "one");
  NewObject(p0, "Receive", "00000124", "two");
  std::filesystem::create_directories(Drive("my.cfg"));
  struct Case {
    const char* chosen;
    const char* written;
  } cases[] = {{"C:\\plain", "plain.ccf"},
               {"C:\\x.old.txt", "x.ccf"},
               {"C:\\my.cfg\\y.ccf", "my.cfg/y.ccf"},
               {"C:\\.hidden", ".hidden.ccf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    SaveAs(p0, c.chosen);
    const std::string bytes = Read(Drive(c.written));
    ASSERT_EQ(bytes.size(), 264u);
    EXPECT_EQ(bytes.substr(0, 132).substr(32, 3), "one");
    EXPECT_EQ(uint8_t(bytes[132]), 0x01);
  }
  EXPECT_FALSE(std::filesystem::exists(Drive("my.ccf"))) << "the folder's dot cuts nothing";
  EXPECT_EQ(files.Questions().back().request.initialName, "*.ccf");
  EXPECT_TRUE(files.Questions().back().request.save);
  // A folder in the file's place cannot be written: "File error!", nothing else changes.
  std::filesystem::create_directories(Drive("dir.ccf"));
  NewBoxes();
  SaveAs(p0, "C:\\dir");
  EXPECT_EQ(NewBoxes(), (std::vector<std::string>{"File error!"}));
  EXPECT_TRUE(std::filesystem::is_directory(Drive("dir.ccf")));
}

// Load takes the whole records (a short tail ignored) onto the page's channel and opens
// them; a file that is refused changes nothing; a failing reopen stops with its box, and no
// handle of the file is ever used.
TEST_F(Tf04Test, LoadReadsCheckedFilesOntoThePagesChannel) {
  StartKrt32();
  HWND sheet = Open(2);
  HWND p0 = CanPage(sheet, kCan0);
  NewObject(p0, "Send", "00000001", "kept");
  HWND p1 = CanPage(sheet, kCan1);
  const std::string name120(120, 'n');
  WriteFile(Drive("two.ccf"), Record(0x0D02, 0, 0x10, 2, {1, 2}, "first") + Record(0x0D01, 0, 0x11, 0, {}, name120) +
                                  std::string(5, '\x7F'));
  LoadFrom(p1, "C:\\two.ccf");
  EXPECT_EQ(ListRows(p1, kObjects), (Rows{{"first", "10", "", "Send active", "2", "01 02 "},
                                          {std::string(99, 'n'), "11", "", "Receive", "0", ""}}));
  auto records = ObjectRecords();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(U16(records[1], 6), 1) << "the channel is the page's";
  EXPECT_EQ(U16(records[2], 6), 1);
  // Refused files: a length above 8, or one that cannot be opened; the list stays.
  struct Bad {
    const char* path;
    std::string contents;
    const char* box;
  } bad[] = {{"C:\\long.ccf", Record(0x0D02, 0, 1, 9, {}, "x"), "No correct configuration file!"},
             {"C:\\huge.ccf", Record(0x0D02, 0, 1, 0, {}, "ok") + Record(0x0D02, 0, 2, 0xFFFF, {}, "y"),
              "No correct configuration file!"},
             {"C:\\missing.ccf", "", "File error!"}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.path);
    if (!b.contents.empty()) WriteFile(Drive(std::string(b.path).substr(3)), b.contents);
    NewBoxes();
    LoadFrom(p1, b.path);
    EXPECT_EQ(NewBoxes(), (std::vector<std::string>{b.box}));
    EXPECT_EQ(ListRows(p1, kObjects).size(), 2u);
    EXPECT_EQ(ObjectRecords().size(), 3u) << "the objects stay open";
  }
  // A file saved on channel 0 holds channel 0's live handle; loaded on channel 1 with its
  // first reopen failing, it stops with the box and keeps no handle of the file: deleting
  // the loaded objects closes nothing of channel 0.
  Page(sheet, kCan0);
  SaveAs(p0, "C:\\live.ccf");
  Page(sheet, kCan1);
  Inject("orb_open_channel", 1, 2);
  NewBoxes();
  LoadFrom(p1, "C:\\live.ccf");
  ASSERT_EQ(NewBoxes().size(), 1u);
  EXPECT_EQ(ListRows(p1, kObjects), (Rows{{"kept", "1", "", "Send active", "0", ""}}));
  EXPECT_EQ(ObjectRecords().size(), 1u) << "channel 0's object only";
  Click(p1, kDeleteAll);
  EXPECT_TRUE(ListRows(p1, kObjects).empty());
  EXPECT_EQ(ObjectRecords().size(), 1u) << "channel 0's object is still open";
}

// The diagnosis page reads either controller's registers as 16 rows.
TEST_F(Tf04Test, TheDiagnosisPageShowsTheRegisters) {
  StartKrt32(kBench, "/svmode");
  HWND sheet = Open(2);
  CanPage(sheet, kCan0, "500");
  HWND page = Page(sheet, kDiagnosisTab);
  Click(page, 1009);
  Rows rows = ListRows(page, 1008);
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"00 ... 0F", "7D 00 0D 00 02 00 01 00 01 00 01 00 0B 00 00 00 "}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"10 ... 1F", "00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 "}));
  EXPECT_EQ(rows[15][0], "F0 ... FF");
  ASSERT_TRUE(ui.ChooseInCombo(Item(page, 1010), "1"));
  Pump();
  Click(page, 1009);
  rows = ListRows(page, 1008);
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows[0][1], "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ") << "channel 1 never configured";
}

// On a T-X01 of revision 323 the page shows the supply currents; without one the group is
// hidden.
TEST_F(Tf04Test, SupplyCurrentsOnAT_X01) {
  StartKrt32(kAdapterBench);
  HWND page = CanPage(Open(4, 1), kCan0);
  Run(600);
  EXPECT_TRUE(UiDriver::Visible(Item(page, kPowerGroup)));
  EXPECT_FALSE(Text(page, kPower3v3).empty());
  EXPECT_EQ(Text(page, kPower3v3).substr(0, 1), "\x3e") << "5000 mA reads at the converter's end";
  EXPECT_NE(Text(page, kPowerM12), "");
  Frame().CloseAllPluginWindows();
  Pump();
  // Another revision is warned of once, at the first reading; its fields stay empty.
  std::string other = kAdapterBench;
  other.replace(other.find("\"C1\""), 4, "\"B1\"");
  StartKrt32(other.c_str());
  NewBoxes();
  HWND warned = CanPage(Open(4, 1), kCan0);
  Run(1600);
  EXPECT_EQ(NewBoxes(), (std::vector<std::string>{"Unbekante Revision f\xFCr T-X01-Madul."}));
  EXPECT_EQ(Text(warned, kPower3v3), "");
  Frame().CloseAllPluginWindows();
  Pump();
  StartKrt32();
  HWND plain = CanPage(Open(2), kCan0);
  EXPECT_FALSE(UiDriver::Visible(Item(plain, kPowerGroup)));
}

// Closing the sheet, or KRT32's Close All, while frames are on their way: nothing reaches a
// page after its end.
TEST_F(Tf04Test, ClosingWhileFramesArriveLeavesNothingBehind) {
  StartKrt32();
  ASSERT_EQ(bench::JoinTestPort("flood", bench::PortKind::Can, "a"), bench::WireResult::kOk);
  const std::string port = bench::TestPort("flood");
  ASSERT_EQ(bench::CanInit(port, 125000), bench::WireResult::kOk);
  for (bool closeAll : {false, true}) {
    SCOPED_TRACE(closeAll);
    HWND sheet = Open(2);
    HWND p1 = CanPage(sheet, kCan1);
    ::SendMessageA(Item(p1, kReceiveAll), BM_CLICK, 0, 0);
    NewObject(p1, "Receive", "00000010", "in");
    Pump();
    bench::CanFrame f;
    f.id = 0x10;
    f.length = 1;
    for (int i = 0; i < 40; ++i) ASSERT_EQ(bench::CanSend(port, f), bench::WireResult::kOk);
    Run(10);  // some have arrived, most are on their way
    if (closeAll) Frame().CloseAllPluginWindows();
    else ::SendMessageA(sheet, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_FALSE(::IsWindow(sheet));
    Run(100);
    EXPECT_TRUE(ObjectRecords().empty());
  }
  bench::LeaveTestPort("flood");
}

// On the default bench, board 7's T-F04 opens its two pages; a frame sent on channel 0 is
// logged as received on channel 1.
TEST_F(Tf04Test, TheDefaultBenchsCanModuleTalksToItself) {
  StartKrt32(nullptr);
  HWND sheet = Open(1, 0, 7);
  ASSERT_TRUE(::IsWindow(sheet));
  EXPECT_EQ(UiDriver::Text(sheet), "T-F03/H (Board: 7 Slot: 1 Layer: 0)");
  HWND p0 = CanPage(sheet, kCan0);
  NewObject(p0, "Send", "00000321", "hello");
  SetData(p0, 0, "2", "CAFE");
  HWND p1 = CanPage(sheet, kCan1);
  ::SendMessageA(Item(p1, kReceiveAll), BM_CLICK, 0, 0);
  Pump();
  Page(sheet, kCan0);
  Send(p0, 0);
  Run(20);
  EXPECT_EQ(Log(p1), (Rows{{"Received data", "321", "2", "CA FE "}}));
}

}  // namespace
