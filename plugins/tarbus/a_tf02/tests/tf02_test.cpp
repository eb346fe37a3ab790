// The T-F02 plug-in through KRT32's plug-in host, on benches built in the tests and on the
// installation's default bench, the slaves on the bench's DP lines with its master stations
// on the virtual clock: the sheet, the configuration dialog with its ID dialog and .pcf
// files, the start, data exchange with the master, the events, the status, the polling's
// end after an error and the sheet's end during data exchange.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/dp_slave.h"
#include "module_plugin_test.h"
#include "testing/home.h"

namespace {

constexpr int kSlave0 = 3, kSlave1 = 4;
constexpr int kStatus = 2002, kSlotData = 2006, kConfigure = 2007, kEvents = 2010, kSummary = 2016;
constexpr int kSlotList = 2000, kAddress = 2014, kSave = 2017, kLoad = 2018;
constexpr int kType = 2008, kDataType = 2009, kDataSize = 2010, kData = 2015;

// A carrier without a CPU module (the drivers run on the PC): a T-F05 at slot 2 with the
// bench file's master on its DP line, one at slot 3 without a master.
const char kBench[] = R"({"boards": [{"board": 0, "kind": "ORB-240", "modules": [
    {"slot": 2, "kind": "T-F05", "variant": 1,
     "dpMaster": {"address": 3, "baud": 4, "config": "10 20", "watchdogMs": 200, "cycleMs": 10, "outputs": "5A"}},
    {"slot": 3, "kind": "T-F05", "variant": 1}]}]})";

using Rows = std::vector<std::vector<std::string>>;
using Bytes = std::vector<uint8_t>;

const char kExchange[] = "Data exchange state entered/left: data exchange";
const char kInput1[] = "1 Byte Input (Send data to Master) ";
const char kOutput1[] = "1 Byte Output (Receive data from Master) ";

class Tf02Test : public ModulePluginTest {
 protected:
  Tf02Test() : ModulePluginTest("a_tf02") {}
  void TearDown() override {
    ModulePluginTest::TearDown();
    bench::ResetDpStations();
  }
  void StartKrt32(const char* bench = kBench, const char* commandLine = "") {
    ModulePluginTest::StartKrt32(bench, commandLine);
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
  // Whether `act` brings up a dialog of this caption (cancelled at once). Nothing of the
  // check is left to catch a later dialog.
  bool Comes(const char* caption, const std::function<void()>& act) {
    auto shown = std::make_shared<bool>(false), done = std::make_shared<bool>(false);
    const std::string name = caption;
    ui.When([this, done, name] { return *done || UiDriver::Visible(ui.FindByCaption(name)); },
            [this, shown, done, name] {
              HWND d = ui.FindByCaption(name);
              if (*done || !UiDriver::Visible(d)) return;
              *shown = true;
              ui.ClickButton(d, IDCANCEL);
            });
    act();
    Pump();
    *done = true;
    return *shown;
  }
  // The configuration dialog of the page, `step` run on it; the page's start on OK.
  bool Configuration(HWND page, const std::function<void(HWND)>& step) {
    return OnDialog("Configuration", [&] { Click(page, kConfigure); }, step);
  }
  // A .pcf file's bytes.
  static std::string Pcf(DWORD address, const Bytes& ids, std::vector<DWORD> properties = {}) {
    if (properties.empty()) properties.assign(ids.size(), 1);
    std::string out(1228, '\0');
    auto put = [&](size_t at, DWORD v) {
      for (int i = 0; i < 4; ++i) out[at + size_t(i)] = char(v >> (8 * i));
    };
    put(0, 0x12AA8754);
    put(4, address);
    for (size_t i = 0; i < ids.size(); ++i) out[8 + i] = char(ids[i]);
    for (size_t i = 0; i < properties.size(); ++i) put(252 + 4 * i, properties[i]);
    return out;
  }
  // Starts the page's slave with these identifier bytes at this address (loaded from a file).
  void StartSlave(HWND page, DWORD address, const Bytes& ids) {
    WriteFile(Drive("start.pcf"), Pcf(address, ids));
    ASSERT_TRUE(Configuration(page, [&](HWND d) {
      files.Answer("C:\\start.pcf");
      Click(d, kLoad);
      ui.ClickButton(d, IDOK);
    }));
  }
  // Lets time pass until the page's event log holds `text` (or the limit has passed).
  bool RunUntilEvent(HWND page, const std::string& text, int64_t limitMs = 3000) {
    for (int64_t t = 0; t <= limitMs; t += 10) {
      for (const std::string& e : EventTexts(page))
        if (e == text) return true;
      Run(10);
    }
    return false;
  }
  static Rows ListRows(HWND page, int id) {
    Rows out;
    for (const auto& item : UiDriver::ListItems(Item(page, id))) out.push_back(item.texts);
    return out;
  }
  // The event texts, newest first.
  static std::vector<std::string> EventTexts(HWND page) {
    std::vector<std::string> out;
    for (const auto& row : ListRows(page, kEvents)) out.push_back(row.size() > 1 ? row[1] : "");
    return out;
  }
  // The records open on the module at `slot` of board 0, in the order they were opened.
  static std::vector<Bytes> Records(WORD slot) { return bench::Bench::Current()->OpenChannels(0, slot, 0); }
  std::string Drive(const std::string& name) const { return home() + "/drive_c/" + name; }
  static std::string Read(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void WriteFile(const std::string& host, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
  }
  // Edits a slot of the open configuration dialog through the ID dialog.
  bool EditSlot(HWND d, int row, const char* type, const char* dataType, const char* size) {
    return OnDialog("ID Configuration", [&] { ui.DoubleClickListItem(Item(d, kSlotList), row); }, [&](HWND id) {
      EXPECT_TRUE(ui.ChooseInCombo(Item(id, kType), type));
      EXPECT_TRUE(ui.ChooseInCombo(Item(id, kDataType), dataType));
      EXPECT_TRUE(ui.ChooseInCombo(Item(id, kDataSize), size));
      ui.ClickButton(id, IDOK);
    });
  }
  // The right-click menu of a list's row: its items, choosing `text` when given.
  std::vector<std::string> MenuItems(HWND list, int row, const std::string& text = "") {
    return Menu([&] { ui.RightClickListItem(list, row); }, text);
  }
  // Types into a mask edit from its first position, as a user does.
  void TypeMasked(HWND dialog, int id, const std::string& text) {
    HWND edit = Item(dialog, id);
    ui.Click(edit);
    UiDriver::RunUntilIdle();
    ::SendMessageA(edit, EM_SETSEL, 0, 0);
    ui.Type(text);
  }
  static std::vector<std::string> Row(HWND d, int row) { return UiDriver::ListItems(Item(d, kSlotList))[size_t(row)].texts; }

  krt::testing::FileDialogResponder files;
  const std::string master_ = bench::BenchDpMasterName("0/2:0/DP");
};

// Every user level and every variant of the type: the same pages, the variant's name.
TEST_F(Tf02Test, TheSheetHoldsTwoSlavePagesAtEveryLevel) {
  const char kVariant2[] = R"({"boards": [{"board": 0, "kind": "ORB-240", "modules": [
      {"slot": 2, "kind": "T-F05", "variant": 2}]}]})";
  const struct {
    const char* bench;
    const char* line;
    const char* title;
  } cases[] = {{kBench, "", "T-F01 (Board: 0 Slot: 2 Layer: 0)"},
               {kBench, "/svmode", "T-F01 (Board: 0 Slot: 2 Layer: 0)"},
               {kVariant2, "", "T-F02 (Board: 0 Slot: 2 Layer: 0)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title + std::string(c.line));
    StartKrt32(c.bench, c.line);
    HWND sheet = Open(2);
    ASSERT_TRUE(::IsWindow(sheet));
    EXPECT_EQ(UiDriver::Text(sheet), c.title);
    EXPECT_EQ(UiDriver::TabItems(::GetDlgItem(sheet, AFX_IDC_TAB_CONTROL)),
              (std::vector<std::string>{"Info", "EEPROM", "EEPROM (User)", "PROFIBUS Slave-0", "PROFIBUS Slave-1"}));
    HWND page = Page(sheet, kSlave0);
    EXPECT_EQ(UiDriver::ListItems(Item(page, kSlotData)).size(), 0u);
    EXPECT_TRUE(UiDriver::Enabled(Item(page, kConfigure)));
    Frame().CloseAllPluginWindows();
    Pump();
  }
}

// The list's 244 rows; editing only after used slots; the ID dialog composes the byte and
// opens on the one stored; the address's range message.
TEST_F(Tf02Test, TheConfigurationDialogEditsSlotsInOrder) {
  StartKrt32();
  HWND page = Page(Open(3), kSlave0);
  WriteFile(Drive("odd.pcf"), Pcf(3, {0x30}));
  ASSERT_TRUE(Configuration(page, [&](HWND d) {
    const auto rows = UiDriver::ListItems(Item(d, kSlotList));
    ASSERT_EQ(rows.size(), 244u);
    EXPECT_EQ(rows[243].texts, (std::vector<std::string>{"243", "", ""}));
    EXPECT_EQ(Text(d, kAddress), "3");
    HWND list = Item(d, kSlotList);
    EXPECT_FALSE(Comes("ID Configuration", [&] { ui.DoubleClickListItem(list, 5); })) << "slot 5 while slot 4 is unused";
    EXPECT_FALSE(Comes("ID Configuration", [&] { ui.DoubleClickListItem(list, 1); }));
    const struct {
      const char* type;
      const char* dataType;
      const char* size;
      const char* id;
      const char* properties;
    } cases[] = {{"Input (Send data to Master)", "Byte", "8", "23", "8 Byte Input (Send data to Master) "},
                 {"Output (Receive data from Master)", "Word", "16", "111", "16 Word Output (Receive data from Master) "}};
    for (const auto& c : cases) {
      ASSERT_TRUE(EditSlot(d, 0, c.type, c.dataType, c.size));
      EXPECT_EQ(Row(d, 0), (std::vector<std::string>{"0", c.id, c.properties}));
    }
    // The dialog opens on the stored byte.
    ASSERT_TRUE(OnDialog("ID Configuration", [&] { ui.DoubleClickListItem(Item(d, kSlotList), 0); }, [&](HWND id) {
      EXPECT_EQ(UiDriver::CurrentItem(Item(id, kType)), 1);
      EXPECT_EQ(UiDriver::CurrentItem(Item(id, kDataType)), 1);
      EXPECT_EQ(UiDriver::CurrentItem(Item(id, kDataSize)), 15);
      EXPECT_EQ(UiDriver::Items(Item(id, kDataSize)).size(), 16u);
      ui.ClickButton(id, IDCANCEL);
    }));
    EXPECT_TRUE(EditSlot(d, 1, "Input (Send data to Master)", "Byte", "1")) << "slot 1 once slot 0 is used";
    EXPECT_EQ(Row(d, 1), (std::vector<std::string>{"1", "16", kInput1}));
    // 0x30 counts as an output of one byte; its ID dialog opens on the first entries.
    files.Answer("C:\\odd.pcf");
    Click(d, kLoad);
    EXPECT_EQ(Row(d, 0), (std::vector<std::string>{"0", "48", kOutput1}));
    EXPECT_EQ(Row(d, 1), (std::vector<std::string>{"1", "", ""}));
    ASSERT_TRUE(OnDialog("ID Configuration", [&] { ui.DoubleClickListItem(Item(d, kSlotList), 0); }, [&](HWND id) {
      EXPECT_EQ(UiDriver::CurrentItem(Item(id, kType)), 0);
      EXPECT_EQ(UiDriver::CurrentItem(Item(id, kDataSize)), 0);
      ui.ClickButton(id, IDCANCEL);
    }));
    // An address out of range: the range message, nothing saved.
    NewBoxes();
    ::SetWindowTextA(Item(d, kAddress), "124");
    Click(d, kSave);
    EXPECT_EQ(NewBoxes(), (std::vector<std::string>{"Please enter an integer between 3 and 123."}));
    EXPECT_EQ(files.Count(), 1u) << "no save dialog";
    ui.ClickButton(d, IDCANCEL);
  }));
  EXPECT_TRUE(UiDriver::Enabled(Item(page, kConfigure))) << "Cancel starts nothing";
  EXPECT_TRUE(Records(3).empty());
}

// Save writes the 1,228 bytes under the cut file name; Load takes a whole file with the
// right tag, and a wrong tag or a short file changes nothing but the address shown.
TEST_F(Tf02Test, PcfFilesAreSavedAndLoadedWhole) {
  StartKrt32();
  HWND page = Page(Open(3), kSlave0);
  std::filesystem::create_directories(Drive("my.cfg"));
  std::filesystem::create_directories(Drive("dir.pcf"));
  WriteFile(Drive("good.pcf"), Pcf(17, {0x17, 0x6F, 0x30}));
  WriteFile(Drive("tag.pcf"), std::string(1228, '\0'));
  WriteFile(Drive("short.pcf"), Pcf(99, {0x10}).substr(0, 1000));
  ASSERT_TRUE(Configuration(page, [&](HWND d) {
    ASSERT_TRUE(EditSlot(d, 0, "Input (Send data to Master)", "Byte", "2"));
    ::SetWindowTextA(Item(d, kAddress), "42");
    const struct {
      const char* chosen;
      const char* written;
    } saves[] = {{"C:\\plain", "plain.pcf"}, {"C:\\x.old.txt", "x.pcf"}, {"C:\\my.cfg\\y.z", "my.cfg/y.pcf"}};
    for (const auto& s : saves) {
      SCOPED_TRACE(s.chosen);
      files.Answer(s.chosen);
      Click(d, kSave);
      EXPECT_EQ(Read(Drive(s.written)), Pcf(42, {0x11}));
    }
    EXPECT_EQ(Read(Drive("plain.pcf")).substr(0, 4), "\x54\x87\xAA\x12");
    EXPECT_FALSE(std::filesystem::exists(Drive("my.pcf"))) << "the folder's dot cuts nothing";
    EXPECT_EQ(files.Questions().back().request.initialName, "*.pcf");
    EXPECT_TRUE(files.Questions().back().request.save);
    NewBoxes();
    files.Answer("C:\\dir");
    Click(d, kSave);
    EXPECT_EQ(NewBoxes(), (std::vector<std::string>{"File error!"}));
    EXPECT_EQ(boxes.Boxes().back().type & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
    // Loading.
    files.Answer("C:\\good.pcf");
    Click(d, kLoad);
    EXPECT_EQ(Text(d, kAddress), "17");
    EXPECT_EQ(Row(d, 0), (std::vector<std::string>{"0", "23", "8 Byte Input (Send data to Master) "}));
    EXPECT_EQ(Row(d, 1), (std::vector<std::string>{"1", "111", "16 Word Output (Receive data from Master) "}));
    EXPECT_EQ(Row(d, 2), (std::vector<std::string>{"2", "48", kOutput1}));
    const struct {
      const char* path;
      const char* box;
      UINT icon;
      const char* address;
    } bad[] = {{"C:\\tag.pcf", "No correct configuration file!", MB_ICONSTOP, "17"},
               {"C:\\short.pcf", "No correct configuration file!", MB_ICONSTOP, "99"},
               {"C:\\missing.pcf", "File error!", MB_ICONEXCLAMATION, "99"}};
    for (const auto& b : bad) {
      SCOPED_TRACE(b.path);
      NewBoxes();
      files.Answer(b.path);
      Click(d, kLoad);
      EXPECT_EQ(NewBoxes(), (std::vector<std::string>{b.box}));
      EXPECT_EQ(boxes.Boxes().back().type & MB_ICONMASK, b.icon);
      EXPECT_EQ(Text(d, kAddress), b.address);
      EXPECT_EQ(Row(d, 0)[1], "23") << "the list stays";
    }
    ui.ClickButton(d, IDCANCEL);
  }));
}

// The start opens the slave channel, writes the used slots' bytes, starts them, opens and
// triggers the watchdog and opens each slot; the summary and rows; the button stays off.
TEST_F(Tf02Test, StartOpensTheSlaveAndItsSlots) {
  StartKrt32();
  HWND sheet = Open(3);
  HWND page = Page(sheet, kSlave0);
  StartSlave(page, 5, {0x10, 0x20});
  EXPECT_EQ(Records(3), (std::vector<Bytes>{{1, 4, 0, 0, 0, 0, 0, 0, 5, 0, 1, 0, 0, 0, 0, 0},
                                            {3, 5, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF},
                                            {1, 0x0D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
                                            {2, 0x0D, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}}));
  EXPECT_EQ(bench::DpSlaveConfiguration("0/3:0/DP", 0), (Bytes{0x10, 0x20}));
  EXPECT_EQ(Text(page, kSummary), "Slave address: 5; ID: 16 32 ");
  EXPECT_EQ(ListRows(page, kSlotData), (Rows{{"0", "16", kInput1, "0"}, {"1", "32", kOutput1, "0"}}));
  EXPECT_FALSE(UiDriver::Enabled(Item(page, kConfigure)));
  Run(200);
  EXPECT_EQ(Text(page, kStatus),
            "Passive idle state\r\nDP state: wait for parametrization\r\nWatchdog: baud search\r\nBaudrate: 12 M\r\n"
            "Version of SPC3 controller: 3")
      << "the search tries 12 M first";
  EXPECT_EQ(ListRows(page, kSlotData)[1][3], "00 ") << "nothing from a master";
  // A slave without used slots writes no bytes and opens no slot.
  HWND page1 = Page(sheet, kSlave1);
  StartSlave(page1, 7, {});
  EXPECT_TRUE(bench::DpSlaveOpen("0/3:0/DP", 1));
  EXPECT_TRUE(bench::DpSlaveConfiguration("0/3:0/DP", 1).empty());
  EXPECT_EQ(Records(3).size(), 6u) << "its slave and watchdog channels only";
  EXPECT_EQ(Text(page1, kSummary), "Slave address: 7; ID: ");
}

// A failing step shows its box and ends the start: what was opened stays open, nothing
// polls, the button stays off.
TEST_F(Tf02Test, AFailingStartStepKeepsWhatItOpened) {
  StartKrt32();
  HWND page = Page(Open(3), kSlave0);
  Inject("orb_channel_control", 1, 3);
  NewBoxes();
  StartSlave(page, 5, {0x10, 0x20});
  EXPECT_EQ(NewBoxes().size(), 1u);
  EXPECT_EQ(Records(3).size(), 1u) << "the slave channel stays open";
  EXPECT_FALSE(UiDriver::Enabled(Item(page, kConfigure)));
  EXPECT_EQ(Text(page, kSummary), "");
  Run(300);
  EXPECT_EQ(Text(page, kStatus), "") << "not started: no polling";
  EXPECT_TRUE(NewBoxes().empty());
}

// With the bench file's master: the rate, wait for configuration and data exchange; the
// master's byte in the output row; Set data reaching the master; control commands and a new
// address in the log; the status lines.
TEST_F(Tf02Test, TheSlaveExchangesDataWithTheMaster) {
  StartKrt32();
  HWND page = Page(Open(2), kSlave0);
  StartSlave(page, 3, {0x10, 0x20});
  ASSERT_TRUE(RunUntilEvent(page, kExchange));
  EXPECT_EQ(EventTexts(page), (std::vector<std::string>{kExchange, "Data exchange state entered/left: wait for configuration",
                                                        "Baudrate detect: 500 k"}));
  Run(200);
  EXPECT_EQ(ListRows(page, kSlotData)[1][3], "5a ");
  EXPECT_EQ(Text(page, kStatus),
            "Passive idle state\r\nDP state: normal\r\nWatchdog: DP control\r\nBaudrate: 500 k\r\n"
            "Version of SPC3 controller: 3");
  // Set data on the input slot (slot 0): the row, then the master at the next ticks.
  ASSERT_TRUE(OnDialog("Set Data", [&] { ui.DoubleClickListItem(Item(page, kSlotData), 0); }, [&](HWND d) {
    EXPECT_EQ(Text(d, kData), "00");
    TypeMasked(d, kData, "c3");
    ui.Later([this, d] { ui.ClickButton(d, IDOK); });
  }));
  EXPECT_EQ(ListRows(page, kSlotData)[0][3], "c3 ");
  EXPECT_FALSE(Comes("Set Data", [&] { ui.DoubleClickListItem(Item(page, kSlotData), 1); })) << "not on an output slot";
  Run(150);
  EXPECT_EQ(bench::DpMasterInputs(master_), (Bytes{0xC3}));
  ASSERT_TRUE(bench::DpMasterControl(master_, 0x0C));
  EXPECT_TRUE(RunUntilEvent(page, "New control command received: freeze command"));
  ASSERT_TRUE(bench::DpMasterSetSlaveAddress(master_, 9));
  EXPECT_TRUE(RunUntilEvent(page, "New Slave address: 9"));
  const size_t events = EventTexts(page).size();
  Run(300);
  EXPECT_EQ(EventTexts(page).size(), events) << "the exchange goes on at the new address";
}

// The master's check against what the slave wrote.
TEST_F(Tf02Test, AConfigurationTheMasterDoesNotExpectIsLogged) {
  const struct {
    Bytes ids;
    const char* event;
  } cases[] = {{{0x10, 0x21}, "Configuration error: offset of first wrong configuration byte: 1"},
               {{0x10}, "Configuration error: wrong size of configuration"}};
  StartKrt32();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    HWND page = Page(Open(2), kSlave0);
    StartSlave(page, 3, c.ids);
    EXPECT_TRUE(RunUntilEvent(page, c.event));
    for (const std::string& e : EventTexts(page)) EXPECT_NE(e, kExchange);
    Frame().CloseAllPluginWindows();
    Pump();
  }
}

// An injected read error stops the polling (shown once); without triggers the watchdog ends
// data exchange.
TEST_F(Tf02Test, AWatchdogTimeoutFollowsThePollingsEnd) {
  StartKrt32();
  HWND page = Page(Open(2), kSlave0);
  StartSlave(page, 3, {0x10, 0x20});
  ASSERT_TRUE(RunUntilEvent(page, kExchange));
  NewBoxes();
  Inject("orb_read_channel_block", 1, 2);
  ASSERT_TRUE(RunUntilEvent(page, "Watchdog timeout", 1000));
  EXPECT_EQ(EventTexts(page)[0], "Data exchange state entered/left: wait for parametrization");
  EXPECT_EQ(EventTexts(page)[1], "Watchdog timeout");
  Run(300);
  EXPECT_EQ(NewBoxes().size(), 1u) << "shown once";
}

// A file's property other than 0 makes its slot used; identifier bytes with every bit set
// give slots of 32 bytes, read and written whole, none beyond.
TEST_F(Tf02Test, AnyPropertyAndIdentifierByteStayWithinTheSlots) {
  StartKrt32();
  HWND page = Page(Open(3), kSlave0);
  WriteFile(Drive("odd.pcf"), Pcf(3, {0xFF, 0xDF, 0x10}, {2, 0xFFFFFFFF, 0}));
  ASSERT_TRUE(Configuration(page, [&](HWND d) {
    files.Answer("C:\\odd.pcf");
    Click(d, kLoad);
    ui.ClickButton(d, IDOK);
  }));
  EXPECT_EQ(Text(page, kSummary), "Slave address: 3; ID: 255 223 ");
  const auto records = Records(3);
  ASSERT_EQ(records.size(), 4u) << "slot 2's property 0 ends the used slots";
  EXPECT_EQ(records[2][0], 2) << "0xFF an output";
  EXPECT_EQ(records[3][0], 1) << "0xDF an input";
  bench::DpMasterSpec spec;
  spec.config = {0xFF, 0xDF};
  for (uint8_t i = 0; i < 33; ++i) spec.outputs.push_back(i);
  ASSERT_EQ(bench::JoinDpMaster("probe", "0/3:0/DP", spec), bench::WireResult::kOk);
  ASSERT_TRUE(RunUntilEvent(page, kExchange));
  ASSERT_TRUE(OnDialog("Set Data", [&] { ui.DoubleClickListItem(Item(page, kSlotData), 1); }, [&](HWND d) {
    EXPECT_EQ(Text(d, kData).size(), 16u * 5 - 1);
    TypeMasked(d, kData, "abcd");
    ui.Later([this, d] { ui.ClickButton(d, IDOK); });
  }));
  EXPECT_EQ(ListRows(page, kSlotData)[1][3].substr(0, 10), "abcd 0000 ");
  Run(200);
  std::string words;
  for (int i = 0; i < 32; i += 2) {
    char word[8];
    std::snprintf(word, sizeof word, "%02x%02x ", i + 1, i);
    words += word;
  }
  EXPECT_EQ(ListRows(page, kSlotData)[0][3], words) << "32 bytes of the 33 sent";
  Bytes inputs(32, 0);
  inputs[0] = 0xCD;
  inputs[1] = 0xAB;
  EXPECT_EQ(bench::DpMasterInputs("probe"), inputs);
}

// A master a test joins: wrong parameters, then it goes away: offline.
TEST_F(Tf02Test, WrongParametersAndAMasterThatGoesAway) {
  StartKrt32();
  HWND page = Page(Open(3), kSlave1);
  StartSlave(page, 4, {0x20});
  bench::DpMasterSpec spec;
  spec.address = 4;
  spec.baudCode = 2;
  spec.config = {0x20};
  spec.outputs = {0x01};
  ASSERT_TRUE(bench::DpMasterMarkParametersWrong("probe", true) == false);
  ASSERT_EQ(bench::JoinDpMaster("probe", "0/3:0/DP", spec), bench::WireResult::kOk);
  ASSERT_TRUE(bench::DpMasterMarkParametersWrong("probe", true));
  ASSERT_TRUE(RunUntilEvent(page, "Error at parametrization"));
  EXPECT_EQ(EventTexts(page).back(), "Baudrate detect: 3 M");
  ASSERT_TRUE(bench::DpMasterMarkParametersWrong("probe", false));
  ASSERT_TRUE(RunUntilEvent(page, kExchange));
  bench::LeaveDpMaster("probe");
  ASSERT_TRUE(RunUntilEvent(page, "Offline state"));
  Run(200);
  EXPECT_EQ(Text(page, kStatus).substr(0, 15), "Offline state\r\n");
}

// Closing the sheet (and KRT32's Close All) during data exchange: the channels closed, no
// event after it.
TEST_F(Tf02Test, ClosingDuringDataExchangeLeavesNothingBehind) {
  StartKrt32();
  for (bool closeAll : {false, true}) {
    SCOPED_TRACE(closeAll);
    HWND sheet = Open(2);
    HWND page = Page(sheet, kSlave0);
    StartSlave(page, 3, {0x10, 0x20});
    ASSERT_TRUE(RunUntilEvent(page, kExchange));
    ASSERT_TRUE(bench::DpMasterControl(master_, 0x01));  // an event on its way
    Run(10);
    if (closeAll) Frame().CloseAllPluginWindows();
    else ::SendMessageA(sheet, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_FALSE(::IsWindow(sheet));
    Run(300);
    EXPECT_TRUE(Records(2).empty());
    EXPECT_FALSE(bench::DpSlaveOpen("0/2:0/DP", 0));
  }
}

// On the default bench, board 7's slave 0, configured in the dialog with an input and an
// output of one byte at address 3, reaches data exchange with the bench's master.
TEST_F(Tf02Test, TheDefaultBenchsSlaveReachesDataExchange) {
  StartKrt32(nullptr);
  HWND sheet = Open(2, 0, 7);
  ASSERT_TRUE(::IsWindow(sheet));
  EXPECT_EQ(UiDriver::Text(sheet), "T-F01 (Board: 7 Slot: 2 Layer: 0)");
  HWND page = Page(sheet, kSlave0);
  ASSERT_TRUE(Configuration(page, [&](HWND d) {
    ASSERT_TRUE(EditSlot(d, 0, "Input (Send data to Master)", "Byte", "1"));
    ASSERT_TRUE(EditSlot(d, 1, "Output (Receive data from Master)", "Byte", "1"));
    ui.ClickButton(d, IDOK);
  }));
  ASSERT_TRUE(RunUntilEvent(page, kExchange));
  Run(200);
  EXPECT_EQ(ListRows(page, kSlotData)[1][3], "5a ");
}

// The right-click menus: "Configuration" on a slot that can be edited, none on one that
// cannot; "Set data" on an input slot of the started page only.
TEST_F(Tf02Test, TheMenusAppearWhereTheyAct) {
  StartKrt32();
  HWND page = Page(Open(3), kSlave0);
  ASSERT_TRUE(Configuration(page, [&](HWND d) {
    HWND list = Item(d, kSlotList);
    EXPECT_TRUE(MenuItems(list, 1).empty()) << "slot 1 while slot 0 is unused";
    ASSERT_TRUE(ui.ClickListItem(list, 0));
    Pump();
    EXPECT_EQ(MenuItems(list, 0), (std::vector<std::string>{"Configuration"}));
    ASSERT_TRUE(OnDialog("ID Configuration", [&] { MenuItems(list, 0, "Configuration"); }, [&](HWND id) {
      EXPECT_TRUE(ui.ChooseInCombo(Item(id, kType), "Output (Receive data from Master)"));
      ui.ClickButton(id, IDOK);
    }));
    EXPECT_EQ(Row(d, 0), (std::vector<std::string>{"0", "32", kOutput1}));
    EXPECT_TRUE(EditSlot(d, 1, "Input (Send data to Master)", "Word", "2"));
    ui.ClickButton(d, IDOK);
  }));
  HWND slots = Item(page, kSlotData);
  EXPECT_TRUE(MenuItems(slots, 0).empty()) << "an output slot";
  EXPECT_EQ(MenuItems(slots, 1), (std::vector<std::string>{"Set data"}));
  ASSERT_TRUE(OnDialog("Set Data", [&] { MenuItems(slots, 1, "Set data"); }, [&](HWND d) {
    EXPECT_EQ(Text(d, kData), "0000 0000");
    TypeMasked(d, kData, "12ab");
    ui.Later([this, d] { ui.ClickButton(d, IDOK); });
  }));
  EXPECT_EQ(ListRows(page, kSlotData)[1][3], "12ab 0000 ");
}

// A test's master: words shown as words, the control commands by their lowest bit.
TEST_F(Tf02Test, WordsAndControlCommandsFromATestMaster) {
  StartKrt32();
  HWND page = Page(Open(3), kSlave0);
  StartSlave(page, 8, {0x61, 0x12});
  bench::DpMasterSpec spec;
  spec.address = 8;
  spec.baudCode = 6;
  spec.config = {0x61, 0x12};
  spec.outputs = {0x12, 0x34, 0x56, 0x78};
  ASSERT_EQ(bench::JoinDpMaster("probe", "0/3:0/DP", spec), bench::WireResult::kOk);
  ASSERT_TRUE(RunUntilEvent(page, kExchange, 20000));
  EXPECT_EQ(EventTexts(page).back(), "Baudrate detect: 93,75 k");
  Run(200);
  EXPECT_EQ(ListRows(page, kSlotData)[0][3], "3412 7856 ");
  EXPECT_EQ(ListRows(page, kSlotData)[1][3], "0") << "an input's row shows what Set data gave";
  EXPECT_EQ(bench::DpMasterInputs("probe"), (Bytes{0, 0, 0}));
  const struct {
    uint8_t bits;
    const char* text;
  } commands[] = {{0x01, "clear"}, {0x02, "unfreeze"}, {0x04, "freeze"}, {0x08, "unsync"}, {0x10, "sync"}, {0x18, "unsync"}};
  for (const auto& c : commands) {
    SCOPED_TRACE(c.text);
    const size_t before = EventTexts(page).size();
    ASSERT_TRUE(bench::DpMasterControl("probe", c.bits));
    for (int i = 0; i < 100 && EventTexts(page).size() == before; ++i) Run(10);
    EXPECT_EQ(EventTexts(page)[0], std::string("New control command received: ") + c.text + " command");
  }
}

// The largest configuration: 244 slots, the master's last byte differing, or one byte
// fewer.
TEST_F(Tf02Test, TheLastOffsetAndAWrongSizeOf244Slots) {
  StartKrt32();
  const struct {
    size_t expected;
    const char* event;
  } cases[] = {{244, "Configuration error: offset of first wrong configuration byte: 243"},
               {243, "Configuration error: wrong size of configuration"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    HWND page = Page(Open(3), kSlave0);
    StartSlave(page, 3, Bytes(244, 0x20));
    ASSERT_EQ(ListRows(page, kSlotData).size(), 244u);
    bench::DpMasterSpec spec;
    spec.config.assign(c.expected, 0x20);
    if (c.expected == 244) spec.config[243] = 0x21;
    ASSERT_EQ(bench::JoinDpMaster("probe", "0/3:0/DP", spec), bench::WireResult::kOk);
    EXPECT_TRUE(RunUntilEvent(page, c.event));
    Run(200);
    EXPECT_EQ(Text(page, kStatus),
              "Passive idle state\r\nDP state: wait for configuration\r\nWatchdog: baud control\r\nBaudrate: 500 k\r\n"
              "Version of SPC3 controller: 3");
    bench::LeaveDpMaster("probe");
    Frame().CloseAllPluginWindows();
    Pump();
  }
}

// The bench file's master at the far end of a cable: unplugged, the slave hears nothing;
// plugged, it reaches data exchange; unplugged again, it goes offline.
TEST_F(Tf02Test, TheMasterOnACableThatIsUnplugged) {
  StartKrt32(R"({"boards": [{"board": 0, "kind": "ORB-240", "modules": [
      {"slot": 2, "kind": "T-F05", "variant": 1,
       "dpMaster": {"address": 3, "baud": 4, "config": "10 20", "watchdogMs": 200, "cycleMs": 10, "outputs": "5A"}},
      {"slot": 3, "kind": "T-F05", "variant": 1}]}],
    "cables": [{"name": "dp", "a": "0/2:0/DP", "b": "0/3:0/DP", "plugged": false}]})");
  HWND page = Page(Open(2), kSlave0);
  StartSlave(page, 3, {0x10, 0x20});
  Run(1000);
  EXPECT_TRUE(EventTexts(page).empty()) << "no baud detect";
  EXPECT_EQ(Text(page, kStatus).substr(0, 20), "Passive idle state\r\n");
  ASSERT_TRUE(bench::SetCablePlugged("dp", true, nullptr));
  ASSERT_TRUE(RunUntilEvent(page, kExchange));
  ASSERT_TRUE(bench::SetCablePlugged("dp", false, nullptr));
  ASSERT_TRUE(RunUntilEvent(page, "Offline state"));
  Run(200);
  EXPECT_EQ(Text(page, kStatus).substr(0, 15), "Offline state\r\n");
}

}  // namespace
