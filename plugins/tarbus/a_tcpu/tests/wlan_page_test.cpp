// The WLAN Configuration page and the Set Key dialog through KRT32 on an ORB-P14: the
// default record where area 41 is missing, the WEP switch, keys at their bytes, the Set Key
// checks in their order, Reset, a failed read that keeps the area (and a short area that is
// recreated), stored words outside their lists, an SSID without its zero byte, and the
// spy's file while a key is typed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "cpu_sheet_fixture.h"
#include "user/spy.h"
#include "win32/atomic_file.h"

namespace {

using krt::testing::UiDriver;
using Bytes = std::vector<uint8_t>;
using Texts = std::vector<std::string>;

constexpr int kIp = 7003, kMask = 7004, kMode = 7012, kChannel = 7013, kSsid = 7014, kAuth = 7015, kWep = 7016,
              kSave = 7030, kReset = 7031;
constexpr int kKeyRadios[4] = {7018, 7022, 7020, 7024};
constexpr int kKeyEdits[4] = {7019, 7023, 7021, 7025};
constexpr int kSetButtons[4] = {7026, 7027, 7028, 7029};
constexpr int kSetKey = 7030, kRepetition = 7031;  // in the Set Key dialog

const char kDefaultWritten[] =
    "The the default parameters were successfully written into the Flash-ROM!\nPlease reset the carrier board to "
    "make the changes take effect.";
const char kSaved[] =
    "The updates have been saved successfully!\nPlease reset the carrier board to make the changes take effect.";

const char kBench[] = R"({"boards": [{"board": 0, "kind": "ORB-240", "modules": [
    {"slot": 1, "kind": "ORB-P14", "cpu": {"os": "ce"}}]}]})";

// The default record, from the field table.
Bytes DefaultRecord() {
  Bytes r(400, 0);
  const Bytes head = {0xEF, 1, 0x11, 0xA0, 1, 0, 0, 0, 0, 0, 1, 0, 10, 0};
  std::copy(head.begin(), head.end(), r.begin());
  const Bytes addresses = {0xFA, 0x00, 0xA8, 0xC0, 0x00, 0xFF, 0xFF, 0xFF};
  std::copy(addresses.begin(), addresses.end(), r.begin() + 24);
  const std::string ssid = "ORB-244";
  std::copy(ssid.begin(), ssid.end(), r.begin() + 32);
  return r;
}
void Put16(Bytes& r, size_t at, uint16_t v) {
  r[at] = uint8_t(v);
  r[at + 1] = uint8_t(v >> 8);
}

class WlanPageTest : public CpuSheetTest {
 protected:
  void SetUp() override {
    CpuSheetTest::SetUp();
    StartKrt32(kBench);
  }
  static std::optional<Bytes> Area41() {
    return bench::Bench::Current()->View(0, [](const bench::Board* b) -> std::optional<Bytes> {
      const auto& areas = b->ModuleAt(1, 0)->eeprom.areas;
      auto it = areas.find(41);
      if (it == areas.end()) return std::nullopt;
      return it->second;
    });
  }
  static void SetArea41(const Bytes& bytes) {
    bench::Bench::Current()->Change(0, [&](bench::Board& b) -> bench::Code {
      b.ModuleAt(1, 0)->eeprom.areas[41] = bytes;
      return 0;
    });
  }
  // The sheet, then the page, with a fault between the two when given.
  HWND OpenPage(const char* fault = nullptr) {
    if (sheet_) Close();
    sheet_ = Open(1);
    if (fault) bench::Bench::Current()->Inject(bench::Fault{.call = fault, .code = 0x0109, .count = 1});
    page_ = ShowPage(sheet_, "WLAN Configuration");
    bench::Bench::Current()->ClearFaults();
    EXPECT_NE(page_, nullptr);
    return page_;
  }
  void Close() {
    ::SendMessageA(sheet_, WM_CLOSE, 0, 0);
    Pump();
    sheet_ = nullptr;
  }
  HWND Item(int id) const { return ::GetDlgItem(page_, id); }
  std::string Selected(int combo) const { return CpuSheetTest::Selected(Item(combo)); }
  int CheckedKey() const {
    for (int k = 0; k < 4; ++k)
      if (UiDriver::CheckState(Item(kKeyRadios[k])) == BST_CHECKED) return k;
    return -1;
  }
  std::string KeyText(int k) const { return UiDriver::Text(Item(kKeyEdits[k])); }
  bool SetEnabled() const {
    for (int id : kSetButtons)
      if (!UiDriver::Enabled(Item(id))) return false;
    return true;
  }
  void Choose(int combo, const std::string& text) {
    ASSERT_TRUE(ui.ChooseInCombo(Item(combo), text)) << text;
    Pump();
  }
  // Set for key k (0 to 3), the two texts typed, OK; `then` sees the dialog after OK (still
  // up when a check refused the key) and may cancel it.
  void SetKey(int k, const std::string& key, const std::string& repetition,
              const std::function<void(HWND)>& then = {}) {
    ui.WhenShown("Set Key", [&, key, repetition](HWND d) {
      ui.TypeInto(::GetDlgItem(d, kSetKey), key);
      ui.TypeInto(::GetDlgItem(d, kRepetition), repetition);
      ui.ClickButton(d, IDOK);
      if (then) then(d);
    });
    ui.Click(Item(kSetButtons[k]));
    Pump();
  }
  void Click(int id) {
    ui.Click(Item(id));
    Pump();
  }

  HWND sheet_ = nullptr;
  HWND page_ = nullptr;
};

TEST_F(WlanPageTest, AMissingAreaGetsTheDefaultRecordAndThePageShowsIt) {
  ASSERT_FALSE(Area41());
  OpenPage();
  EXPECT_EQ(Area41(), DefaultRecord());
  EXPECT_EQ(NewBoxes(), Texts{kDefaultWritten});
  EXPECT_EQ(UiDriver::IpAddress(Item(kIp)), 0xC0A800FAu);
  EXPECT_EQ(UiDriver::IpAddress(Item(kMask)), 0xFFFFFF00u);
  EXPECT_EQ(UiDriver::Text(Item(kSsid)), "ORB-244");
  EXPECT_EQ(Selected(kMode), "Ad hoc network");
  EXPECT_EQ(Selected(kChannel), "10");
  EXPECT_EQ(Selected(kAuth), "Open System");
  EXPECT_EQ(Selected(kWep), "Disabled");
  EXPECT_EQ(UiDriver::Items(Item(kMode)),
            (Texts{"Infrastructure network", "Ad hoc network", "Pseudo ad hoc network"}));
  EXPECT_EQ(UiDriver::Items(Item(kChannel)).size(), 15u);
  EXPECT_EQ(CheckedKey(), 0);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(KeyText(k), "");
  EXPECT_FALSE(UiDriver::Enabled(Item(kSetButtons[0])));
  EXPECT_FALSE(SetEnabled());
}

TEST_F(WlanPageTest, TheWepSwitchAndKeysOneAndThreeAtTheirBytes) {
  Bytes record = DefaultRecord();
  for (size_t i = 0; i < 16; ++i) {
    record[82 + i] = uint8_t(0x20 + i);  // key 2
    record[114 + i] = uint8_t(0x40 + i);  // key 4
  }
  SetArea41(record);
  OpenPage();
  EXPECT_EQ(NewBoxes(), Texts{});
  EXPECT_FALSE(SetEnabled());
  Choose(kWep, "64-Bit");
  EXPECT_EQ(NewBoxes(), Texts{"Please adapt the keys."});
  EXPECT_TRUE(SetEnabled());
  Choose(kWep, "Disabled");
  EXPECT_EQ(NewBoxes(), Texts{});
  EXPECT_FALSE(SetEnabled());
  Choose(kWep, "64-Bit");
  EXPECT_EQ(NewBoxes(), Texts{"Please adapt the keys."});

  SetKey(0, "0123456789", "0123456789");
  SetKey(2, "ABCDEFabcd", "ABCDEFabcd");  // upper-case digits store the same bytes
  EXPECT_NE(::GetWindowLongA(Item(kKeyEdits[0]), GWL_STYLE) & ES_PASSWORD, 0);  // the edits mask their keys
  Click(kSave);
  EXPECT_EQ(NewBoxes(), Texts{kSaved});
  Bytes expected = record;
  Put16(expected, 18, 1);
  const Bytes key1 = {0x01, 0x23, 0x45, 0x67, 0x89}, key3 = {0xAB, 0xCD, 0xEF, 0xAB, 0xCD};
  std::copy(key1.begin(), key1.end(), expected.begin() + 66);
  std::copy(key3.begin(), key3.end(), expected.begin() + 98);
  EXPECT_EQ(Area41(), expected);

  // At the next opening the keys show as their bytes in lower case, 10 digits each.
  OpenPage();
  EXPECT_EQ((Texts{KeyText(0), KeyText(1), KeyText(2), KeyText(3)}),
            (Texts{"0123456789", "2021222324", "abcdefabcd", "4041424344"}));
  EXPECT_EQ(NewBoxes(), Texts{});
}

TEST_F(WlanPageTest, SetKeyChecksInTheirOrderAndKeepsTheDialogOpen) {
  OpenPage();
  NewBoxes();
  struct Case {
    const char* wep;
    const char* key;
    const char* repetition;
    const char* refusal;  // null: taken
  } cases[] = {
      {"64-Bit", "012", "0123456789", "The two keys are different."},
      {"64-Bit", "abcdef0123", "ABCDEF0123", "The two keys are different."},  // case counts
      {"64-Bit", "012345678", "012345678", "The key must have 10 hexadecimal numbers."},
      {"64-Bit", "0123 56789", "0123 56789", "The key must consist of hexadecimal numbers only."},
      {"128-Bit", "0123456789", "0123456789", "The key must have 26 hexadecimal numbers."},
      {"128-Bit", "0123456789abcdef012345678g", "0123456789abcdef012345678g",
       "The key must consist of hexadecimal numbers only."},
      {"64-Bit", "a1b2c3d4e5", "a1b2c3d4e5", nullptr},
      {"128-Bit", "00112233445566778899AABBCC", "00112233445566778899AABBCC", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.wep) + " " + c.key);
    if (Selected(kWep) != c.wep) Choose(kWep, c.wep);
    NewBoxes();
    const std::string before = KeyText(1);
    // A refused key leaves the dialog up for Cancel, which keeps the page's key; a dialog
    // that closed at OK would have given the page the key.
    bool stayed = false;
    SetKey(1, c.key, c.repetition, [&](HWND d) {
      if (!c.refusal) return;
      stayed = ::IsWindowVisible(d) != FALSE;
      ui.ClickButton(d, IDCANCEL);
    });
    if (c.refusal) {
      EXPECT_EQ(NewBoxes(), Texts{c.refusal});
      EXPECT_TRUE(stayed);
      EXPECT_EQ(KeyText(1), before);
    } else {
      EXPECT_EQ(NewBoxes(), Texts{});
      EXPECT_EQ(KeyText(1), c.key);
    }
  }
}

TEST_F(WlanPageTest, ResetAsksThenRecreatesTheDefaultOrShowsWhatADeleteLeft) {
  Bytes record = DefaultRecord();
  std::copy_n("LAB-7\0\0", 7, record.begin() + 32);
  SetArea41(record);
  OpenPage();
  NewBoxes();
  boxes.Answer(IDNO);
  Click(kReset);
  EXPECT_EQ(NewBoxes(), Texts{"Reset all data to default values ?"});
  EXPECT_EQ(Area41(), record);

  // A failed delete: its box, and the page shows the record that is still there.
  ::SetWindowTextA(Item(kSsid), "typed");
  bench::Bench::Current()->Inject(bench::Fault{.call = "orb_delete_eeprom_area", .code = 0x0109, .count = 1});
  boxes.Answer(IDYES);
  Click(kReset);
  const Texts failed = NewBoxes();
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_NE(failed[1].find("\n\nError while deleting the EEPROM area!"), std::string::npos) << failed[1];
  EXPECT_EQ(Area41(), record);
  EXPECT_EQ(UiDriver::Text(Item(kSsid)), "LAB-7");

  boxes.Answer(IDYES);
  Click(kReset);
  EXPECT_EQ(NewBoxes(), (Texts{"Reset all data to default values ?", kDefaultWritten}));
  EXPECT_EQ(Area41(), DefaultRecord());
  EXPECT_EQ(UiDriver::Text(Item(kSsid)), "ORB-244");
  EXPECT_EQ(UiDriver::Items(Item(kMode)).size(), 3u);  // the lists are not filled twice
}

TEST_F(WlanPageTest, AFailedReadKeepsTheAreaAndAShortAreaIsRecreated) {
  Bytes record = DefaultRecord();
  std::copy_n("LAB-7\0\0", 7, record.begin() + 32);
  record[66] = 0x5A;
  SetArea41(record);
  OpenPage("orb_read_eeprom_area");
  const Texts shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("ERROR (0x109):", 0), 0u) << shown[0];
  EXPECT_NE(shown[0].find("\n\nError while reading the EEPROM area!"), std::string::npos) << shown[0];
  EXPECT_EQ(Area41(), record);
  EXPECT_EQ(UiDriver::Text(Item(kSsid)), "ORB-244");  // the constructor's values
  EXPECT_EQ(Selected(kMode), "Infrastructure network");

  SetArea41(Bytes(200, 0x33));
  OpenPage();
  EXPECT_EQ(NewBoxes(), Texts{kDefaultWritten});
  EXPECT_EQ(Area41(), DefaultRecord());
}

TEST_F(WlanPageTest, StoredWordsOutsideTheirListsAreSavedUnchanged) {
  Bytes record = DefaultRecord();
  Put16(record, 10, 3);   // mode
  Put16(record, 12, 15);  // channel
  Put16(record, 16, 2);   // authentication
  Put16(record, 18, 3);   // WEP
  Put16(record, 20, 4);   // key
  Put16(record, 14, 0x1234);
  Put16(record, 22, 0x5678);
  record[66] = 0x99;
  SetArea41(record);
  OpenPage();
  for (int combo : {kMode, kChannel, kAuth, kWep}) EXPECT_EQ(Selected(combo), "") << combo;
  EXPECT_EQ(CheckedKey(), -1);
  EXPECT_EQ(KeyText(0), "");  // a WEP value of neither 1 nor 2 has keys of no digits
  Click(kSave);
  EXPECT_EQ(NewBoxes(), Texts{kSaved});
  EXPECT_EQ(Area41(), record);
}

TEST_F(WlanPageTest, AnSsidWithoutItsZeroByteShowsWhole) {
  Bytes record = DefaultRecord();
  std::fill_n(record.begin() + 32, 34, uint8_t('S'));
  SetArea41(record);
  OpenPage();
  EXPECT_EQ(UiDriver::Text(Item(kSsid)), std::string(34, 'S'));
  // Too long to save: the framework's message, nothing written.
  Click(kSave);
  const Texts refused = NewBoxes();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find("32"), std::string::npos) << refused[0];
  EXPECT_EQ(Area41(), record);
  // Shortened, it saves with two zero bytes after it.
  ::SetWindowTextA(Item(kSsid), std::string(32, 'S').c_str());
  Click(kSave);
  EXPECT_EQ(NewBoxes(), Texts{kSaved});
  record[64] = record[65] = 0;
  EXPECT_EQ(Area41(), record);
}

TEST_F(WlanPageTest, TheSpyFileOfAnOpenSetKeyDialogHoldsNoKeyText) {
  const std::string file = krt::testing::HomeDir() + "/spy.txt";
  setenv("KRT32_SPY", file.c_str(), 1);
  OpenPage();
  Choose(kWep, "64-Bit");
  std::string dump;
  ui.WhenShown("Set Key", [&](HWND d) {
    ui.TypeInto(::GetDlgItem(d, kSetKey), "c0ffee1234");
    ui.TypeInto(::GetDlgItem(d, kRepetition), "c0ffee1234");
    user::SpyFlush();
    w32::ReadWholeFile(file, dump);
    ui.ClickButton(d, IDOK);
  });
  ui.Click(Item(kSetButtons[0]));
  Pump();
  user::SpyFlush();
  std::string after;
  w32::ReadWholeFile(file, after);
  unsetenv("KRT32_SPY");
  user::SpyFlush();
  EXPECT_NE(dump.find("\"**********\""), std::string::npos) << dump;
  EXPECT_EQ(dump.find("c0ffee"), std::string::npos);
  EXPECT_EQ(after.find("c0ffee"), std::string::npos);  // nor the page's key field
  EXPECT_NE(after.find("\"**********\""), std::string::npos);
}

}  // namespace
