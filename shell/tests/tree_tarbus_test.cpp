// The Tarbus carrier tree: items, codes, images and expansion by carrier type, the module
// table and its name file, the start and reset through ORBW32 and the Zox loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "shell_fixture.h"
#include "testing/clock.h"
#include "testing/home.h"
#include "win32/format.h"
#include "win32/path.h"

namespace {

using Lines = std::vector<std::string>;

class TarbusTreeTest : public ShellTest {
 protected:
  // Shows board n's tree as a start (3) or a reset (2) does.
  void Build(WORD board, int mode = 3) {
    Frame().currentBoard = board;
    Frame().currentBoardType = App().boards[board].boardType;
    Frame().StartCurrentBoard(mode);
  }
  // A module table file in the test's home, as a Windows path.
  CString TableFile(const std::string& text) {
    const std::string host = home() + "/tables/tarbusmod.txt";
    krt::testing::WriteHostFile(host, text);
    return w32::HostToWindows(host).c_str();
  }
  // Every item expanded by the builder: the record says so, and an item with children shows them.
  void ExpectAllExpanded() {
    CMainFrame& f = Frame();
    ASSERT_GT(f.treeNodes.GetSize(), 0);
    for (INT_PTR i = 0; i < f.treeNodes.GetSize(); ++i) {
      const TreeNodeEntry& node = f.treeNodes[i];
      EXPECT_EQ(node.expanded, 1) << i;
      if (f.m_wndTree.ItemHasChildren(node.item)) {
        EXPECT_TRUE(f.m_wndTree.GetItemState(node.item, TVIS_EXPANDED) & TVIS_EXPANDED) << i;
      }
    }
  }
  std::string ErrorBox(const char* listText, DWORD code) {
    char text[1001] = {};
    WORD length = 1000;
    App().orb.orb_get_error_message(code, &length, text);
    if (!*text) return w32::Format("Error!\r\n\r\n%s\r\nError message: Unknown Error Code (0x%X)\r\nError code: %hX hex\r\n\r\n",
                                   listText, unsigned(code), code);
    return w32::Format("Error!\r\n\r\n%s\r\nError message: %s\r\nError code: %hX hex\r\n\r\n", listText, text, code);
  }
  const ModuleSlotEntry& Module(int slot, int sub) { return Frame().tarbusModules[slot * 16 + sub]; }

  krt::testing::VirtualClock clock_;
};

const char kCarrierBench[] = R"({"boards": [
  {"board": 0, "kind": "ORB-238", "version": "B2", "modules": [
    {"slot": 1, "kind": "T-A06/R", "variant": 2},
    {"slot": 1, "layer": 1, "kind": "T-A01/F", "variant": 1},
    {"slot": 1, "layer": 2, "kind": "T-A07", "type": 74},
    {"slot": 3, "kind": "ORB-P11"},
    {"slot": 4, "kind": "T-X01"},
    {"slot": 4, "layer": 1, "kind": "T-A07", "identifyError": 3074},
    {"slot": 5, "kind": "T-M02", "type": 44}]}]})";

TEST_F(TarbusTreeTest, CarrierTreeNamesEveryModuleAndExpandsEveryItem) {
  UseBench(kCarrierBench);
  ASSERT_TRUE(Start());
  EXPECT_EQ(BoxTexts(), Lines{});
  const Lines expected = {
      "ORB-238 [0] code=0x00000000 0/0",
      "  Central Chip [Slot 9] [1] code=0xE0000101 9/0",
      "  Modules [6] code=0xE0000200 0/0",
      "    Slot 1 [38] code=0xE0000201 1/0",
      "      T-A06/R [6] code=0xE0000202 1/0",
      "      T-A01/F [6] code=0xE0000202 1/1",
      "      Unknown module [6] code=0xE0000202 1/2",
      "    Slot 2 [39] code=0xE0000201 2/0",
      "    Slot 3 [38] code=0xE0000201 3/0",
      "      ORB-P11 [6] code=0xE0000202 3/0",
      "    Slot 4 [38] code=0xE0000201 4/0",
      "      T-X01 [6] code=0xE0000202 4/0",
      "      Unknown module [6] code=0xE0000202 4/1",
      "    Slot 5 [38] code=0xE0000201 5/0",
      "      T-M02/U [6] code=0xE0000202 5/0",
      "  Diagnosis [22] code=0xE0000400 0/0",
      "    Log [33] code=0x00000001 0/0",
  };
  EXPECT_EQ(TreeLines(), expected);
  ExpectAllExpanded();

  // The table behind the names: plug-ins by type, the fallback for what the file does not name.
  EXPECT_STREQ(Module(1, 0).library, "a_ta06");
  EXPECT_STREQ(Module(1, 0).entry, "a_ta06");
  EXPECT_EQ(Module(1, 0).variant, 2);
  EXPECT_STREQ(Module(1, 1).library, "a_ta01");
  EXPECT_EQ(Module(1, 2).moduleType, 74);
  EXPECT_STREQ(Module(1, 2).library, "a_tdefault");
  EXPECT_STREQ(Module(1, 2).entry, "a_tdefault");
  EXPECT_EQ(Module(1, 3).present, 0);
  EXPECT_EQ(Module(2, 0).present, 0);
  EXPECT_STREQ(Module(3, 0).library, "a_tcpu");
  EXPECT_EQ(Module(4, 1).present, 1);  // answered, but not identified
  EXPECT_EQ(Module(4, 1).moduleType, 0);
  EXPECT_STREQ(Module(5, 0).library, "a_tm02");
  EXPECT_EQ(Frame().FindCpuModuleTypes(), 1);

  // Supervisors and an IO Peek start see IO Peek under Diagnosis.
  App().ioPeek = TRUE;
  Build(0);
  const Lines lines = TreeLines();
  ASSERT_EQ(lines.size(), expected.size() + 1);
  EXPECT_EQ(lines.back(), "    IO Peek [40] code=0x00000003 0/0");
}

struct CarrierCase {
  int board;
  const char* root;
  Lines chips;
  int slots;
  NodeCode nibble;
};

TEST_F(TarbusTreeTest, EachCarrierTypeHasItsRootChipsSlotsAndCodes) {
  UseBench(R"({"boards": [
    {"board": 1, "kind": "ORB-240", "modules": [{"slot": 1, "kind": "T-A05"}]},
    {"board": 2, "kind": "ORB-241", "modules": [{"slot": 1, "kind": "T-A05"}]},
    {"board": 3, "kind": "ORB-242", "chip": {"variant": 0}, "modules": [{"slot": 1, "kind": "T-A05"}]},
    {"board": 4, "kind": "ORB-242", "chip": {"variant": 1}, "modules": [{"slot": 1, "kind": "T-A05"}]},
    {"board": 5, "kind": "ORB-242", "chip": {"variant": 2}, "modules": [{"slot": 1, "kind": "T-A05"}]},
    {"board": 6, "kind": "ORB-242", "chip": {"variant": 7}, "modules": [{"slot": 1, "kind": "T-A05"}]},
    {"board": 7, "kind": "ORB-243", "modules": [{"slot": 1, "kind": "T-A05"}]},
    {"board": 8, "kind": "ORB-244", "modules": [{"slot": 1, "kind": "T-A05"}]},
    {"board": 9, "kind": "ORB-768", "modules": [{"slot": 1, "kind": "T-A05"}]},
    {"board": 10, "kind": "ORB-1024", "modules": [{"slot": 1, "kind": "T-A05"}]},
    {"board": 11, "kind": "ORB-1536", "modules": [{"slot": 1, "kind": "T-A05"}]},
    {"board": 12, "kind": "ORB-240", "configuredType": 16, "modules": [{"slot": 1, "kind": "T-A05"}]}]})");
  ASSERT_TRUE(Start());
  const CarrierCase cases[] = {
      {1, "ORB-240", {"Central Chip [Slot 9] [1] code=0xD0000101 9/0"}, 8, 0xD},
      {2, "ORB-241", {"Central Chip [Slot 9] [1] code=0x50000101 9/0"}, 4, 0x5},
      {3, "ORB-242/3", {"Central Chip [Slot 9] [1] code=0xC0000101 9/0"}, 3, 0xC},
      {4, "ORB-242/4", {"Central Chip [Slot 9] [1] code=0xC0000101 9/0"}, 4, 0xC},
      {5, "ORB-242/6", {"Central Chip [Slot 9] [1] code=0xC0000101 9/0"}, 6, 0xC},
      {6, "ORB-242/x", {"Central Chip [Slot 9] [1] code=0xC0000101 9/0"}, 6, 0xC},
      {7, "ORB-243", {"Central Chip [Slot 12] [1] code=0xA0000101 12/0"}, 2, 0xA},
      {8, "ORB-244", {"Central Chip [Slot 12] [1] code=0xB0000101 12/0"}, 2, 0xB},
      {9, "ORB-768",
       {"Central Chip1 [Slot 12] [1] code=0x90000101 12/0", "Central Chip2 [Slot 13] [1] code=0x90000101 13/0"}, 3,
       0x9},
      {10, "ORB-1024",
       {"Central Chip1 [Slot 12] [1] code=0x40000101 12/0", "Central Chip2 [Slot 13] [1] code=0x40000101 13/0"}, 4,
       0x4},
      {11, "ORB-1536", {"Central Chip [Slot 0] [1] code=0xF0000101 0/0"}, 6, 0xF},
      {12, "ORB-16", {"Central Chip [Slot 9] [1] code=0x00000000 9/0"}, 15, 0x1},
  };
  for (const CarrierCase& c : cases) {
    SCOPED_TRACE(c.root);
    if (c.nibble == 1) {  // a carrier type the shell does not know is built as the generic one
      Frame().currentBoard = WORD(c.board);
      Frame().BuildTarbusTree(3, 16);
    } else {
      Build(WORD(c.board));
    }
    const NodeCode n = c.nibble << 28;
    Lines expected = {w32::Format("%s [0] code=0x00000000 0/0", c.root)};
    for (const std::string& chip : c.chips) expected.push_back("  " + chip);
    expected.push_back(w32::Format("  Modules [6] code=0x%08X 0/0", n | 0x200));
    for (int slot = 1; slot <= c.slots; ++slot) {
      // The generic carrier lists its own chip, at slot 9, as a module it does not know.
      const bool filled = slot == 1 || (c.nibble == 1 && slot == 9);
      expected.push_back(w32::Format("    Slot %d [%d] code=0x%08X %d/0", slot, filled ? 38 : 39, n | 0x201, slot));
      if (slot == 1) expected.push_back(w32::Format("      T-A05 [6] code=0x%08X 1/0", n | 0x202));
      if (filled && slot == 9) expected.push_back(w32::Format("      Unknown module [6] code=0x%08X 9/0", n | 0x202));
    }
    expected.push_back(w32::Format("  Diagnosis [22] code=0x%08X 0/0", n | 0x400));
    expected.push_back("    Log [33] code=0x00000001 0/0");
    EXPECT_EQ(TreeLines(), expected);
    ExpectAllExpanded();
  }
  EXPECT_EQ(BoxTexts(), Lines{});
}

TEST_F(TarbusTreeTest, ACarrierThatDoesNotReactGivesOneErrorBoxAndAnEmptyTree) {
  UseBench(R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [{"slot": 1, "kind": "T-A05"}]},
                          {"board": 1, "kind": "ORB-238"}]})");
  ASSERT_TRUE(Start());
  ASSERT_FALSE(TreeLines().empty());
  bench::Bench::Current()->Change(0, [](bench::Board& b) {
    b.reacting = false;
    return bench::Code(0);
  });
  for (int mode : {3, 2}) {
    SCOPED_TRACE(mode);
    const size_t before = boxes.Count();
    Frame().BuildTarbusTree(mode, 238);
    ASSERT_EQ(boxes.Count(), before + 1);
    const krt::testing::Box box = boxes.Boxes().back();
    // A start finds the carrier silent; a reset runs into the carrier's time-out.
    EXPECT_EQ(box.text, ErrorBox(App().boards[0].listText, mode == 3 ? bench::orb::kBoardBusy : bench::orb::kTimeout));
    EXPECT_EQ(box.type & MB_ICONMASK, UINT(MB_ICONSTOP));
    EXPECT_EQ(TreeLines(), Lines{});
  }
}

TEST_F(TarbusTreeTest, AMissingNameFileListsUnknownModulesWithTheFallbackPlugin) {
  UseBench(kCarrierBench);
  ASSERT_TRUE(Start());
  // A file that cannot be opened, or whose read fails.
  for (const char* path : {"C:\\nowhere\\tarbusmod.txt", krt::testing::kUnreadableFile}) {
    SCOPED_TRACE(path);
    Frame().tarbusModuleTablePath = path;
    const size_t before = boxes.Count();
    Build(0);
    ASSERT_EQ(boxes.Count(), before + 1);
    EXPECT_EQ(boxes.Boxes().back().text, "Module-File Error!");
    EXPECT_EQ(boxes.Boxes().back().type, UINT(MB_OK));
    const Lines lines = TreeLines();
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[4], "      Unknown module [6] code=0xE0000202 1/0");
    EXPECT_EQ(lines[9], "      Unknown module [6] code=0xE0000202 3/0");
    EXPECT_STREQ(Module(1, 0).library, "a_tdefault");
    EXPECT_STREQ(Module(1, 0).entry, "a_tdefault");
  }
}

TEST_F(TarbusTreeTest, NameFileLinesNeedFiveFieldsAndWildcardsStopAtANamedModule) {
  // Slot 1: four T-A06 of variants 0, 2, 0, 0; slot 2: variants 0, 0.
  UseBench(R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
    {"slot": 1, "kind": "T-A06", "variant": 0}, {"slot": 1, "layer": 1, "kind": "T-A06", "variant": 2},
    {"slot": 1, "layer": 2, "kind": "T-A06", "variant": 0}, {"slot": 1, "layer": 3, "kind": "T-A06", "variant": 0},
    {"slot": 2, "kind": "T-A06", "variant": 0}, {"slot": 2, "layer": 1, "kind": "T-A06", "variant": 0},
    {"slot": 3, "kind": "T-A05"}, {"slot": 4, "kind": "T-A07"}, {"slot": 5, "kind": "T-D02"}]}]})");
  ASSERT_TRUE(Start());
  auto names = [&] {
    std::vector<std::string> n;
    for (int sub = 0; sub < 4; ++sub) n.push_back(Module(1, sub).displayName.GetString());
    for (int sub = 0; sub < 2; ++sub) n.push_back(Module(2, sub).displayName.GetString());
    for (int slot = 3; slot <= 5; ++slot) n.push_back(Module(slot, 0).displayName.GetString());
    return n;
  };

  // A specific line after the wildcard wins.
  Frame().tarbusModuleTablePath = TableFile("21 FFFF T-A06 a_ta06 a_ta06\r\n21 2 T-A06/R a_ta06 r_entry\r\n");
  Build(0);
  EXPECT_EQ(names(), (Lines{"T-A06", "T-A06/R", "T-A06", "T-A06", "T-A06", "T-A06", "Unknown module",
                            "Unknown module", "Unknown module"}));
  EXPECT_STREQ(Module(1, 1).entry, "r_entry");

  // In the reverse order the wildcard names a slot's modules only up to the named one; a
  // slot without a named module is named whole.
  Frame().tarbusModuleTablePath = TableFile("21 2 T-A06/R a_ta06 a_ta06\r\n21 FFFF T-A06 a_ta06 a_ta06\r\n");
  Build(0);
  EXPECT_EQ(names(), (Lines{"T-A06", "T-A06/R", "Unknown module", "Unknown module", "T-A06", "T-A06",
                            "Unknown module", "Unknown module", "Unknown module"}));

  // Four or six fields, a type or variant that is no number, and blank lines are ignored;
  // runs of blanks and tabs at the ends are not fields.
  Frame().tarbusModuleTablePath = TableFile(
      "32 FFFF T-A05 a_ta05\r\n"
      "20 FFFF T-A07 a_ta07 a_ta07 extra\r\n"
      "x40 FFFF T-D02 a_td02 a_td02\r\n"
      "40 zz T-D02 a_td02 a_td02\r\n"
      "\r\n"
      "   \t\r\n"
      "  40   FFFF   T-D02   a_td02   a_td02 \t\r\n");
  Build(0);
  EXPECT_EQ(names(), (Lines{"Unknown module", "Unknown module", "Unknown module", "Unknown module",
                            "Unknown module", "Unknown module", "Unknown module", "Unknown module", "T-D02"}));
  EXPECT_STREQ(Module(5, 0).library, "a_td02");
  EXPECT_STREQ(Module(3, 0).library, "a_tdefault");
  EXPECT_EQ(BoxTexts(), Lines{});
}

// A broken name file: a huge line, binary bytes and a NUL inside a line cost only their own
// lines; a folder in the file's place is a file that does not open.
TEST_F(TarbusTreeTest, BrokenNameFilesCostOnlyTheirBrokenLines) {
  UseBench(R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
    {"slot": 1, "kind": "T-A05"}, {"slot": 2, "kind": "T-A07"}, {"slot": 3, "kind": "T-D02"}]}]})");
  ASSERT_TRUE(Start());
  auto names = [&] {
    Lines n;
    for (int slot = 1; slot <= 3; ++slot) n.push_back(Module(slot, 0).displayName.GetString());
    return n;
  };
  std::string text = "32 FFFF " + std::string(1 << 20, 'x') + " a_ta05 a_ta05\r\n";  // 1 MiB name
  text += "\xFE\xFF\x80 \x7F\x01 \x02 \x03 \x04\r\n";
  text += std::string("20 FFFF T-A07 a_ta07 \0\xFF\x01 tail\r\n", 31);  // a NUL in the line
  text += "40 FFFF T-D02 a_td02 a_td02\r\n";
  Frame().tarbusModuleTablePath = TableFile(text);
  Build(0);
  EXPECT_EQ(BoxTexts(), Lines{});
  EXPECT_EQ(Module(1, 0).displayName.GetLength(), 1 << 20);
  EXPECT_EQ(names()[1], "Unknown module");  // four fields up to the NUL
  EXPECT_EQ(names()[2], "T-D02");

  krt::testing::WriteHostFile(home() + "/tables/folder/x", "");
  Frame().tarbusModuleTablePath = w32::HostToWindows(home() + "/tables/folder").c_str();
  Build(0);
  EXPECT_EQ(BoxTexts(), Lines{"Module-File Error!"});
  EXPECT_EQ(names(), (Lines{"Unknown module", "Unknown module", "Unknown module"}));
}

TEST_F(TarbusTreeTest, ModuleInformationErrorsAreShownAndTheScanGoesOn) {
  UseBench(R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
    {"slot": 1, "kind": "T-A05"}, {"slot": 2, "kind": "T-A05"}, {"slot": 2, "layer": 1, "kind": "T-A05"},
    {"slot": 4, "kind": "T-A07"}]}]})");
  ASSERT_TRUE(Start());
  bench::Bench& b = *bench::Bench::Current();
  // An empty slot is asked for its first layer only: this fault is never met.
  b.Inject({"orb_get_module_info", 0x0A0E, -1, 0, 0, 3, 1});
  // A failing first layer hides the rest of its slot; the other slots are still read.
  b.Inject({"orb_get_module_info", 0x0A0F, 1, 0, 0, 2, 0});
  Build(0);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, ErrorBox(App().boards[0].listText, 0x0A0F));
  const Lines expected = {
      "ORB-238 [0] code=0x00000000 0/0",
      "  Central Chip [Slot 9] [1] code=0xE0000101 9/0",
      "  Modules [6] code=0xE0000200 0/0",
      "    Slot 1 [38] code=0xE0000201 1/0",
      "      T-A05 [6] code=0xE0000202 1/0",
      "    Slot 2 [39] code=0xE0000201 2/0",
      "    Slot 3 [39] code=0xE0000201 3/0",
      "    Slot 4 [38] code=0xE0000201 4/0",
      "      T-A07/S [6] code=0xE0000202 4/0",
      "    Slot 5 [39] code=0xE0000201 5/0",
      "  Diagnosis [22] code=0xE0000400 0/0",
      "    Log [33] code=0x00000001 0/0",
  };
  EXPECT_EQ(TreeLines(), expected);
}

const char kCpuBench[] = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
  {"slot": 1, "kind": "T-A05"},
  {"slot": 2, "kind": "ORB-P11"},
  {"slot": 3, "kind": "T-X01"}, {"slot": 3, "layer": 1, "kind": "ORB-P12"},
  {"slot": 4, "kind": "ORB-P11"}]}]})";

std::string CpuZox(int slot, int layer) {
  return bench::Bench::Current()->View(0, [&](const bench::Board* b) {
    const bench::Module* m = b->ModuleAt(uint16_t(slot), uint16_t(layer));
    return m && m->cpu ? m->cpu->zox : std::string("?");
  });
}

TEST_F(TarbusTreeTest, ResetLoadsTheSettingsZoxIntoTheCpuModules) {
  UseBench(kCpuBench);
  ASSERT_TRUE(Start());
  krt::testing::WriteHostFile(home() + "/zox/ORBP11-302.zox", "zox");
  const std::string image = w32::HostToWindows(home() + "/zox/ORBP11-302.zox");
  Frame().zoxOrbP11 = image.c_str();
  Frame().zoxOrbP12 = "";  // none for the ORB-P12
  bench::Bench::Current()->Change(0, [](bench::Board& b) {
    b.ModuleAt(3, 1)->cpu->zox = "before";
    return bench::Code(0);
  });
  Build(0, 2);
  EXPECT_EQ(BoxTexts(), Lines{});
  EXPECT_EQ(CpuZox(2, 0), image);
  EXPECT_EQ(CpuZox(4, 0), image);
  EXPECT_EQ(CpuZox(3, 1), "ROM");  // what the reset itself starts
  EXPECT_EQ(TreeLines().size(), 15u);

  // A start loads nothing.
  Frame().zoxOrbP11 = "ROM";
  Build(0, 3);
  EXPECT_EQ(CpuZox(2, 0), image);
}

TEST_F(TarbusTreeTest, AZoxLoadFailureShowsTheFirstFailingCallOnceAndTheTreeIsStillBuilt) {
  UseBench(kCpuBench);
  ASSERT_TRUE(Start());
  const Lines tree = TreeLines();
  ASSERT_EQ(tree.size(), 15u);
  const char* listText = App().boards[0].listText;

  // The connection fails: its error, and neither a load nor an end for that position.
  bench::Bench::Current()->Inject({"orb_connect_cpu", 0x0A10, 1, 0, 0, 2, 0});
  bench::Bench::Current()->Inject({"orb_load_zox", 0x0A11, -1});
  bench::Bench::Current()->Inject({"orb_exit_cpu", 0x0A12, -1});
  Build(0, 2);
  EXPECT_EQ(BoxTexts(), Lines{ErrorBox(listText, 0x0A10)});
  EXPECT_EQ(TreeLines(), tree);
  bench::Bench::Current()->ClearFaults();

  // The load fails (no such image): its error, once, though the end succeeds.
  Frame().zoxOrbP11 = "C:\\zox\\ORBP11-missing.zox";
  Build(0, 2);
  EXPECT_EQ(BoxTexts(), (Lines{ErrorBox(listText, 0x0A10), ErrorBox(listText, bench::orb::kFileNotFound)}));
  EXPECT_EQ(TreeLines(), tree);

  // The end fails after a good load: its error.
  Frame().zoxOrbP11 = "ROM";
  bench::Bench::Current()->Inject({"orb_exit_cpu", 0x0A12, 1});
  Build(0, 2);
  ASSERT_EQ(boxes.Count(), 3u);
  EXPECT_EQ(boxes.Boxes()[2].text, ErrorBox(listText, 0x0A12));
  EXPECT_EQ(TreeLines(), tree);
}

TEST_F(TarbusTreeTest, ResetUsesTheTarbusTimeoutSetting) {
  UseBench(R"({"boards": [{"board": 0, "kind": "ORB-238", "resetMs": 3000}]})");
  ASSERT_TRUE(Start());
  const char* listText = App().boards[0].listText;
  Frame().timeout[4] = 20;  // 2 s: too short for this carrier
  Build(0, 2);
  EXPECT_EQ(BoxTexts(), Lines{ErrorBox(listText, bench::orb::kTimeout)});
  EXPECT_EQ(TreeLines(), Lines{});

  Frame().timeout[4] = 40;  // the reset passes (the carrier is still busy right after it)
  Build(0, 2);
  const Lines texts = BoxTexts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), ErrorBox(listText, bench::orb::kTimeout)), 1);
}

}  // namespace
