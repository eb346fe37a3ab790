// The OS page through KRT32: texts and buttons per OS, Zox images loaded through the file
// dialog, the ROM Zox, the sheet's pages following the OS, and help.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "cpu_sheet_fixture.h"
#include "krt1.h"
#include "testing/home.h"
#include "win32/path.h"

namespace {

using krt::testing::UiDriver;
using Tabs_ = std::vector<std::string>;

constexpr int kType = 1010, kVersion = 1007, kDate = 1009, kLoadZox = 1015, kRomZox = 1016;

// Each slot serves particular cases: slot 2 has no ROM Zox, so starting it must fail there; slot 3
// is the ORB-P12 that gets an image loaded; slot 7 gives its OS as the bare number 4, which the
// page shows as "Unknown OS"; slot 8 is an ORB-P14 whose load button can be used, unlike slot 4's.
const char kBench[] = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
    {"slot": 1, "kind": "ORB-P11", "cpu": {"os": "rom"}},
    {"slot": 2, "kind": "ORB-P11", "cpu": {"os": "mini", "romZox": false}},
    {"slot": 3, "kind": "ORB-P12", "cpu": {"os": "mini"}},
    {"slot": 4, "kind": "ORB-P14", "cpu": {"os": "mini"}},
    {"slot": 5, "kind": "ORB-P11", "cpu": {"os": "ce"}},
    {"slot": 6, "kind": "ORB-P11", "cpu": {"os": "cezox", "osSuffix": "Cz.1.00"}},
    {"slot": 7, "kind": "ORB-P11", "cpu": {"os": 4}},
    {"slot": 8, "kind": "ORB-P14", "cpu": {"os": "ce"}}]}]})";

// Each test opens a slot's sheet, brings up its OS page and compares two sides: what the page and
// tabs show (Item, Enabled, Tabs) and what the bench's module really runs (CpuAt). Message boxes
// add up in boxes over a whole test, so the counts checked later include the earlier steps.
class OsPageTest : public CpuSheetTest {
 protected:
  void SetUp() override {
    CpuSheetTest::SetUp();
    StartKrt32(kBench);
  }
  // Returns a copy taken inside View, so a result does not follow later changes; call it again
  // after each action.
  static bench::Cpu CpuAt(WORD slot) {
    return bench::Bench::Current()->View(0, [&](const bench::Board* b) { return *b->ModuleAt(slot, 0)->cpu; });
  }
  // Turns the host path in the build folder into its Windows form, the form in which the dialog is
  // answered and the bench's CPU records the loaded image.
  static std::string Zox(const char* name) { return w32::HostToWindows(krt::testing::BuildDir() + "/zox/" + name); }
  static bool Enabled(HWND page, int id) { return ::IsWindowEnabled(::GetDlgItem(page, id)) != FALSE; }
  static std::string Item(HWND page, int id) { return UiDriver::Text(::GetDlgItem(page, id)); }
};

TEST_F(OsPageTest, TextsAndButtonsByOsType) {
  struct Case {
    WORD slot;
    const char *type, *version, *date;
    bool load, rom;
  } cases[] = {
      {1, "ROM-Zox", "3.02.1", "15.06.2021 Rel.3.02", false, false},
      {2, "Mini-Zox", "", "", true, true},
      {4, "Mini-Zox", "", "", false, true},  // an ORB-P14 loads no Zox image
      {5, "Windows CE", "3.02.1", "15.06.2021 ", true, true},
      {6, "Cezox", "3.02.1", "15.06.2021 Cz.1.00", false, false},
      {7, "Unknown OS", "", " ", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    HWND sheet = Open(c.slot);
    // Taken before the OS tab is shown, because showing it can itself add or remove pages.
    const Tabs_ before = Tabs(sheet);
    HWND page = ShowPage(sheet, "OS");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Item(page, kType), c.type);
    EXPECT_EQ(Item(page, kVersion), c.version);
    // The date is followed by a blank and the OS suffix: slot 6 gives "15.06.2021 Cz.1.00", slot 5
    // has no suffix and keeps the trailing blank, and slot 7 has only the blank.
    EXPECT_EQ(Item(page, kDate), c.date);
    EXPECT_EQ(Enabled(page, kLoadZox), c.load);
    EXPECT_EQ(Enabled(page, kRomZox), c.rom);
    if (c.slot == 5 || c.slot == 7) {
      EXPECT_EQ(Tabs(sheet), before);  // Windows CE, unknown: no page changes
    }
    ::SendMessageA(sheet, WM_CLOSE, 0, 0);
    Pump();
  }
  EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(OsPageTest, PagesFollowTheOsWhenTheTabIsFirstShown) {
  // Made under ROM-Zox with Flash; the module runs Mini-Zox when the OS tab comes up.
  HWND rom = Open(1);
  ASSERT_EQ(Tabs(rom), (Tabs_{"Info", "OS", "Tasks", "Real Time Clock", "Memory", "Macro", "Display", "EEPROM",
                              "EEPROM (User)", "Flash", "System Driver"}));
  // Switches the OS on the bench behind the open sheet's back; 0 is Mini-Zox. The sheet still has
  // its ROM-Zox tabs until the OS page is shown.
  bench::Bench::Current()->Change(0, [](bench::Board& b) -> bench::Code {
    b.ModuleAt(1, 0)->cpu->os = 0;
    return 0;
  });
  HWND page = ShowPage(rom, "OS");
  EXPECT_EQ(Item(page, kType), "Mini-Zox");
  // Only Tasks and Flash go. Real Time Clock stays, although a sheet opened under Mini-Zox would
  // not have it.
  EXPECT_EQ(Tabs(rom), (Tabs_{"Info", "OS", "Real Time Clock", "Memory", "Macro", "Display", "EEPROM", "EEPROM (User)",
                              "System Driver"}));
  ::SendMessageA(rom, WM_CLOSE, 0, 0);
  Pump();

  // Under Cezox the sheet has no Flash or System Driver page; the OS page adds them at the end.
  HWND cezox = Open(6);
  ASSERT_EQ(Tabs(cezox), (Tabs_{"Info", "OS", "Tasks", "Memory", "Macro", "Display", "EEPROM", "EEPROM (User)"}));
  ShowPage(cezox, "OS");
  EXPECT_EQ(Tabs(cezox), (Tabs_{"Info", "OS", "Tasks", "Memory", "Macro", "Display", "EEPROM", "EEPROM (User)", "Flash",
                                "System Driver"}));
  // The added page works on the sheet's connection.
  HWND flash = ShowPage(cezox, "Flash");
  ASSERT_NE(flash, nullptr);
  EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(OsPageTest, LoadZoxThroughTheFileDialog) {
  HWND sheet = Open(3);  // an ORB-P12 under Mini-Zox
  ASSERT_EQ(Tabs(sheet), (Tabs_{"Info", "OS", "Memory", "Macro", "Display", "EEPROM", "EEPROM (User)"}));
  HWND page = ShowPage(sheet, "OS");
  const std::string here = krt::testing::BuildDir() + "/tests";
  // A known current directory to compare with at the end: choosing files in other folders must
  // leave it as it was.
  ASSERT_TRUE(::SetCurrentDirectoryA(w32::HostToWindows(here).c_str()));
  char base[MAX_PATH + 1] = {};
  GetKrt32Path(base);

  // Cancel changes nothing; the dialog offers the ORB-P12's images in the zox folder.
  {
    // The answer has to be set before the click, since the dialog is answered while the click is
    // being handled. Each block has its own responder, so its count starts at zero.
    krt::testing::FileDialogResponder files;
    files.Cancel();
    ui.Click(::GetDlgItem(page, kLoadZox));
    Pump();
    ASSERT_EQ(files.Count(), 1u);
    const user::FileDialogRequest r = files.Questions()[0].request;
    EXPECT_EQ(r.filters, (std::vector<std::pair<std::string, std::string>>{{"Zox (ORBP12-*.??r)", "ORBP12-*.??r"}}));
    EXPECT_EQ(r.initialDir, std::string(base) + "\\zox");
    EXPECT_EQ(r.initialName, "");
    EXPECT_NE(files.Questions()[0].flags & OFN_HIDEREADONLY, 0u);
    EXPECT_EQ(CpuAt(3).os, 0);
    EXPECT_EQ(Item(page, kType), "Mini-Zox");
  }
  // An image the driver refuses (another CPU's): its box; type, buttons and pages stay.
  {
    krt::testing::FileDialogResponder files;
    files.Answer(Zox("ORBP11-0302.zor"));
    ui.Click(::GetDlgItem(page, kLoadZox));
    Pump();
    ASSERT_EQ(boxes.Count(), 1u);
    // rfind from position 0 compares the prefix only, so the driver's wording after the code is
    // left open.
    EXPECT_EQ(boxes.Boxes()[0].text.rfind("ERROR (0x208):", 0), 0u) << boxes.Boxes()[0].text;
    EXPECT_EQ(Item(page, kType), "Mini-Zox");
    EXPECT_TRUE(Enabled(page, kLoadZox));
    EXPECT_EQ(Tabs(sheet), (Tabs_{"Info", "OS", "Memory", "Macro", "Display", "EEPROM", "EEPROM (User)"}));
  }
  // OK loads the image: RAM-Zox runs, Tasks and Flash come at the end of the tabs.
  {
    krt::testing::FileDialogResponder files;
    files.Answer(Zox("ORBP12-0302.zor"));
    ui.Click(::GetDlgItem(page, kLoadZox));
    Pump();
    // 2 is RAM-Zox in the bench's numbering, against 0 for Mini-Zox before the load.
    EXPECT_EQ(CpuAt(3).os, 2);
    EXPECT_EQ(CpuAt(3).zox, Zox("ORBP12-0302.zor"));
    EXPECT_EQ(Item(page, kType), "RAM-Zox");
    EXPECT_FALSE(Enabled(page, kLoadZox));
    EXPECT_FALSE(Enabled(page, kRomZox));
    // Added pages go to the end, so Tasks comes after EEPROM (User) here, not third as in a sheet
    // opened under RAM-Zox.
    EXPECT_EQ(Tabs(sheet), (Tabs_{"Info", "OS", "Memory", "Macro", "Display", "EEPROM", "EEPROM (User)", "Tasks",
                                  "Flash", "System Driver", "TCP/IP Configuration"}));
  }
  // Still the one box of the refused image: the successful load added none.
  EXPECT_EQ(boxes.Count(), 1u);
  char now[4096] = {};
  ::GetCurrentDirectoryA(sizeof now, now);
  EXPECT_EQ(std::string(now), w32::HostToWindows(here));
}

TEST_F(OsPageTest, ZoxFilterByModuleType) {
  struct Case {
    WORD slot;
    // Slot 8 stands for the ORB-P14 because it runs Windows CE; under Mini-Zox, as in slot 4, the
    // button is disabled and no dialog could come up.
    std::pair<std::string, std::string> filter;
  } cases[] = {{2, {"Zox (ORBP11-*.??r)", "ORBP11-*.??r"}}, {8, {"Zox (*.*)", "*.*"}}};
  for (const Case& c : cases) {
    HWND page = ShowPage(Open(c.slot), "OS");
    krt::testing::FileDialogResponder files;
    files.Cancel();
    ui.Click(::GetDlgItem(page, kLoadZox));
    Pump();
    ASSERT_EQ(files.Count(), 1u);
    EXPECT_EQ(files.Questions()[0].request.filters, (std::vector<std::pair<std::string, std::string>>{c.filter}));
  }
}

TEST_F(OsPageTest, RomZoxOnAnOrbP14ThatRunsLateShowsNoBoxOnAFailingOrbP11One) {
  HWND p14 = ShowPage(Open(4), "OS");
  ui.Click(::GetDlgItem(p14, kRomZox));
  Pump();
  EXPECT_EQ(boxes.Count(), 0u);
  EXPECT_EQ(Item(p14, kType), "ROM-Zox");
  EXPECT_FALSE(Enabled(p14, kRomZox));

  HWND p11 = ShowPage(Open(2), "OS");  // no ROM Zox to start
  ui.Click(::GetDlgItem(p11, kRomZox));
  Pump();
  // No box had come from the ORB-P14, so this one belongs to slot 2.
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text.rfind("ERROR (0x208):", 0), 0u) << boxes.Boxes()[0].text;
  EXPECT_EQ(Item(p11, kType), "Mini-Zox");
}

TEST_F(OsPageTest, HelpOpensTheOsTopic) {
  HWND page = ShowPage(Open(1), "OS");
  // Capturing starts before the command is sent, because SendMessage returns only after the page
  // has handled it and the topic is already written by then.
  testing::internal::CaptureStderr();
  ::SendMessageA(page, WM_COMMAND, ID_HELP, 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("krt32_help_orbp11_os.htm"), std::string::npos) << said;
}

}  // namespace
