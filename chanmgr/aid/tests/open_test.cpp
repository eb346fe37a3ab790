// Channels that ChanAid1 configured, opened through QVXCHM's programming interface on a
// bench whose QVX-8 in card 1 runs RAM Zox with a V-39 in slot 1, a V-49 in slot 3 and a
// V-47 in slot 4, beside a QVX-2 in card 2: the driver receives the block ChanAid1 built,
// from a file and after the sheet.
#include <gtest/gtest.h>

#include <windows.h>

#include <afxdlgs.h>

#include <string>
#include <vector>

#include "bench/bench.h"
#include "chm_api.h"
#include "qvxw32.h"
#include "testing/boxes.h"
#include "testing/clock.h"
#include "testing/home.h"
#include "testing/opener.h"
#include "testing/ui_driver.h"
#include "win32/module.h"
#include "win32/path.h"

namespace {

using krt::testing::BuildDir;
using krt::testing::UiDriver;

// The slots and card numbers must agree with what Configuration() writes: V-39, V-49 and V-47 in
// slots 1, 3 and 4 of board 1, and the QVX-2 as board 2. The channels refer to their hardware
// through those sections, so change both together.
const char* kBench = R"({"boards": [
  {"board": 1, "kind": "QVX-8", "qvx": {"os": "ram"},
   "modules": [{"slot": 1, "kind": "V-39"}, {"slot": 3, "kind": "V-49"}, {"slot": 4, "kind": "V-47"}]},
  {"board": 2, "kind": "QVX-2"}]})";

// Wraps the lines between a start and a stop marker that carry the same kind. Each line ends in
// CRLF, and an empty list gives the two markers alone.
std::string Section(const std::string& kind, const std::vector<std::string>& lines) {
  std::string s = "[" + kind + " info start]\r\n";
  for (const std::string& line : lines) s += "      " + line + "\r\n";
  return s + "[" + kind + " info stop]\r\n";
}

// The ids and device types are hex digits without a prefix, because Configuration() copies them
// into the file as they stand.
struct FileChannel {
  const char* name;
  const char* parent;
  const char* device;
  const char* cps;
};
// Each cps entry reads (offset,size)NAME:value with all numbers in hex, so (a,2)RANGE:65 puts 0x65
// into the two bytes at offset 10. Offsets a text leaves out, such as 2 and 4 of "bus", reach the
// driver as 0.
const FileChannel kChannels[] = {
    {"in", "20000001", "201", "(0,2)DEVICE:201;(2,2)INDEXFIRST:0;(4,2)INDEXLAST:3;(6,2)FLAGS:4;(8,2)READMODE:1;(a,2)RANGE:65"},
    {"bus", "20000003", "d02", "(0,2)DEVICE:d02;(6,2)FLAGS:20;(8,4)CANID:7ff;(c,2)TIMEOUT:64"},
    {"led", "10000001", "402", "(0,2)DEVICE:402;(2,2)INDEXFIRST:1;(4,2)INDEXLAST:1;(8,2)READMODE:1;(a,2)WRITEMODE:1"},
    {"eeprom", "10000001", "a01", "(0,2)DEVICE:a01;(2,2)INDEXFIRST:1;(4,2)INDEXLAST:1;(8,2)READMODE:1;(a,2)WRITEMODE:1"},
    {"count", "10000002", "601", "(0,2)DEVICE:601;(8,2)READMODE:1;(e,2)MODE:8142"},
    {"cascade", "20000004", "601", "(0,2)DEVICE:601;(2,2)INDEXFIRST:0;(4,2)INDEXLAST:1;(8,2)READMODE:1;(a,2)WRITEMODE:1;(c,2)MODE:2021"},
};

// Boards come first, then modules, then channels, each naming its parent by id. The parent of a
// channel may be a module or, as for "led", "eeprom" and "count", a board. The same title line
// opens and closes the file.
std::string Configuration() {
  std::string s = "Quorva Channel-Manager\r\n";
  s += Section("board", {"[id]=10000001", "[type]=f0000008", "[number]=1", "[mdd name]=qv8d0000.lib",
                         "[mdd prog number]=4ff", "[mdd task number]=b", "[mdd irq number]=90", "[mdd flags]=802"});
  s += Section("board", {"[id]=10000002", "[type]=f0000002", "[version]=8", "[number]=2", "[mdd name]=qv2d0000.lib",
                         "[mdd prog number]=4ff", "[mdd task number]=b", "[mdd flags]=800"});
  // Types are in hex: 27, 31 and 2f are 39, 49 and 47, the numbers in the module names.
  const struct {
    const char *id, *type, *slot;
  } modules[] = {{"20000001", "27", "1"}, {"20000003", "31", "3"}, {"20000004", "2f", "4"}};
  for (const auto& m : modules)
    s += Section("module", {std::string("[id]=") + m.id, std::string("[type]=") + m.type,
                            std::string("[slot number]=") + m.slot, "[board id]=10000001"});
  // One digit is appended to seven, giving ids 30000001 to 30000006. A tenth channel would get
  // nine digits. The size is written as 0, so the block the tests read has to come from the text.
  int id = 1;
  for (const FileChannel& c : kChannels)
    s += Section("channel", {std::string("[name]=") + c.name, "[id]=3000000" + std::to_string(id++),
                             std::string("[type]=") + c.device, std::string("[parent id]=") + c.parent,
                             "[cps size]=0", std::string("[cps]=") + c.cps, "[status]=101"});
  return s + "Quorva Channel-Manager\r\n";
}

// Returns void because ASSERT_EQ can only leave a void function. A failure here ends this helper
// and not SetUp.
void SetRegText(const std::string& subKey, const char* name, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, ("SOFTWARE\\Quorva\\KRT32" + subKey).c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The length of a REG_SZ value includes its terminating zero, hence the + 1.
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

#define CHM(fn) reinterpret_cast<decltype(&fn)>(Proc(#fn))

class OpenConfigured : public krt::testing::HomeTest {
 protected:
  // The library path, the bench and the registry values are in place before the library loads, and
  // the configuration is read last, through the loaded library.
  void SetUp() override {
    HomeTest::SetUp();
    setenv("KRT32_LIBRARY_PATH", (BuildDir() + "/bin").c_str(), 1);
    bench::UseBenchJson(kBench);
    const std::string base = w32::HostToWindows(BuildDir());
    SetRegText("", "path", base);
    SetRegText("\\SETTINGS", "mdd_path", base + "\\driver");
    lib_ = LoadLibraryA(w32::HostToWindows(BuildDir() + "/bin/QVXCHM.so").c_str());
    ASSERT_NE(lib_, nullptr) << w32::LastLoadErrorText();
    // The file is written under its host path, while the library gets the Windows form of the same
    // path from Path().
    krt::testing::WriteHostFile(home() + "/plant.chf", Configuration());
    ASSERT_EQ(CHM(chm_init_config)(Path("plant.chf").c_str()), CHM_OK);
  }
  // Runs even when an ASSERT stopped SetUp, so lib_ may still be null. The driver is shut down
  // while the library and the bench are still there.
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
  std::string Path(const char* file) { return w32::HostToWindows(home() + "/" + file); }

  // Whether the channel counts as open (258): ChanAid1 then refuses its sheet with a box.
  bool RefusedAsOpen(const char* name) {
    // The return value alone does not prove a refusal, since a cancelled sheet also gives
    // CHM_UNKNOWN. The box and its exact text tell the two apart.
    krt::testing::BoxResponder boxes;
    const int result = CHM(chm_config_channel)(name);
    return result == CHM_UNKNOWN && boxes.Count() == 1 &&
           boxes.Boxes()[0].text == "This channel is opened.\r\nPlease close and try again.";
  }
  // Asks for the size first, then has the data copied into a buffer of that size. Words are low
  // byte first, so bytes 01 02 become 0x0201.
  std::vector<WORD> Block(const char* name) {
    int size = 0;
    CHM(chm_get_channel_cps_size)(name, &size);
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    CHM(chm_get_channel_cps_data)(name, bytes.data());
    std::vector<WORD> words;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) words.push_back(static_cast<WORD>(bytes[i] | bytes[i + 1] << 8));
    return words;
  }
  // Reads back the driver's own copy of the parameter set, one word per call, with the word's
  // index added to the information code.
  static std::vector<WORD> DriverWords(int handle, size_t count) {
    std::vector<WORD> words;
    for (size_t i = 0; i < count; ++i)
      words.push_back(static_cast<WORD>(mdd8_get_channel_info(static_cast<DWORD>(handle), static_cast<WORD>(MDD_INFO_SET_WORDS + i))));
    return words;
  }

  HMODULE lib_ = nullptr;
};

TEST_F(OpenConfigured, ChannelsFromAFileOpenWithTheBlockTheirTextDescribes) {
  krt::testing::VirtualClock clock;
  // The sizes belong to the device and not to the length of the text: "led" describes bytes up to
  // offset 11, which is 6 words, but its block has 9.
  const struct {
    const char* name;
    size_t words;
  } expected[] = {{"in", 6}, {"bus", 7}, {"led", 9}, {"eeprom", 9}, {"count", 8}, {"cascade", 14}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    const std::vector<WORD> block = Block(e.name);
    ASSERT_EQ(block.size(), e.words);
    int handle = 0;
    ASSERT_EQ(CHM(chm_open_channel)(e.name, &handle), CHM_OK);
    EXPECT_NE(handle, 0);
    EXPECT_EQ(DriverWords(handle, block.size()), block);
    // The channel is left open on purpose, since the refusal depends on it.
    EXPECT_TRUE(RefusedAsOpen(e.name));
  }
  // What the parameter sets say reaches the hardware: the V-39's EEPROM through the base
  // driver, the counters' cascade as 4 bytes.
  EXPECT_EQ(Block("cascade")[13], 4u);
  // Word 6 is byte offset 12, the (c,2)MODE entry. Word 13, checked above, is the data size:
  // counters 0 to 1 at 2 bytes each give 4.
  EXPECT_EQ(Block("cascade")[6], 0x2021u);
  // The loop left "eeprom" open, so this is a second open of the same channel, and it must succeed
  // too.
  int eeprom = 0;
  ASSERT_EQ(CHM(chm_open_channel)("eeprom", &eeprom), CHM_OK);
  BYTE words[64] = {};
  EXPECT_EQ(mdd8_read_channel_block(static_cast<DWORD>(eeprom), sizeof words, words), sizeof words);
  // 0x27 is 39, the number of the V-39 in slot 1.
  EXPECT_EQ(words[0], 0x27);  // the module type in EEPROM word 0
}

// An identifier of 29 bits typed into the CAN page survives the file and reaches the
// driver whole; the open channel then refuses the sheet.
TEST_F(OpenConfigured, ATypedCanIdentifierReachesTheDriverAfterSaveAndReload) {
  UiDriver ui;
  // Registered before the call below, because chm_config_channel returns only once the sheet has
  // closed.
  ui.WhenShown("Quorva Channel Configuration - [bus]", [&](HWND sheet) {
    ui.ClickTab(reinterpret_cast<HWND>(::SendMessage(sheet, PSM_GETTABCONTROL, 0, 0)), 1);
    UiDriver::RunUntilIdle();
    // 19088743 is 0x1234567, too large for an 11-bit identifier, whose highest value is 0x7FF.
    ui.TypeInto(UiDriver::Control(sheet, 1026), "19088743");
    UiDriver::RunUntilIdle();
    ui.ClickButton(sheet, IDOK);
  });
  ASSERT_EQ(CHM(chm_config_channel)("bus"), CHM_OK);
  ASSERT_EQ(CHM(chm_save_config)(Path("can.chf").c_str()), CHM_OK);
  // Loading the saved file again makes the open below depend on what was written and not on what
  // the sheet left in memory.
  ASSERT_EQ(CHM(chm_init_config)(Path("can.chf").c_str()), CHM_OK);

  krt::testing::VirtualClock clock;
  int handle = 0;
  ASSERT_EQ(CHM(chm_open_channel)("bus", &handle), CHM_OK);
  ASSERT_NE(handle, 0);
  // The identifier fills words 4 and 5, low word first: 0x4567, then 0x0123. FLAGS 0x20 and the
  // timeout, 0x64 or 100, are as the first file gave them.
  EXPECT_EQ(DriverWords(handle, 7), (std::vector<WORD>{0xD02, 0, 0, 0x20, 0x4567, 0x0123, 100}));

  EXPECT_TRUE(RefusedAsOpen("bus"));
}

// The Help button shows the topic of the page in view.
TEST_F(OpenConfigured, HelpShowsTheTopicOfEachPage) {
  krt::testing::DesktopOpener opener;
  const struct {
    const char* channel;
    const char* topic;
  } pages[] = {{"in", "channeldlg_advanced.htm"},
               {"bus", "channeldlg_v49can.htm"},
               {"count", "channeldlg_qv2counter.htm"},
               {"cascade", "channeldlg_v47counter.htm"}};
  std::vector<std::string> topics;
  UiDriver ui;
  // Each sheet asks for help twice, on the General page and then on its second tab, so the
  // expected list grows by two topics per channel, in the order of the clicks.
  for (const auto& p : pages) {
    SCOPED_TRACE(p.channel);
    ui.WhenShown(std::string("Quorva Channel Configuration - [") + p.channel + "]", [&](HWND sheet) {
      ui.ClickButton(sheet, IDHELP);
      UiDriver::RunUntilIdle();
      ui.ClickTab(reinterpret_cast<HWND>(::SendMessage(sheet, PSM_GETTABCONTROL, 0, 0)), 1);
      UiDriver::RunUntilIdle();
      ui.ClickButton(sheet, IDHELP);
      UiDriver::RunUntilIdle();
      ui.ClickButton(sheet, IDCANCEL);
    });
    // The sheet is left with Cancel, which the interface reports as CHM_UNKNOWN.
    EXPECT_EQ(CHM(chm_config_channel)(p.channel), CHM_UNKNOWN);
    topics.push_back("channeldlg_general.htm");
    topics.push_back(p.topic);
  }
  // Waits for all eight topics. A shortfall stops the test here, before the lists are compared.
  ASSERT_TRUE(opener.WaitForOpened(topics.size()));
  std::vector<std::string> opened;
  // Only the file name is compared, so the folder of the help files does not matter.
  for (const std::string& path : opener.Opened()) opened.push_back(path.substr(path.find_last_of('/') + 1));
  EXPECT_EQ(opened, topics);
}

}  // namespace
