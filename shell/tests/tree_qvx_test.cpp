// The older family's board trees: items by board type, module slots and link channels named
// from their tables, serial interfaces, the Zox checks, start and reset errors.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "shell_fixture.h"
#include "testing/clock.h"
#include "testing/home.h"
#include "testing/ui_driver.h"
#include "testing/wait.h"
#include "win32/path.h"

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

namespace {

using Lines = std::vector<std::string>;

// Fixture for trees of the older board family. The tests describe boards in JSON for UseBench,
// bring the program up with Start, then call Build and compare TreeLines with the expected tree. A
// tree line reads as text, image index in brackets, item code, then two numbers; for a serial
// channel these are the slot and the channel.
class QvxTreeTest : public ShellTest {
 protected:
  // Some tests raise the user level to 1, which adds items to the tree. It goes back to 0 while
  // the program still stands, before the base class takes it down.
  void TearDown() override {
    SetUserMode(0);
    ShellTest::TearDown();
  }
  // Selects a board and starts it as the frame does: mode 3 is a plain start, mode 2 a reset. The
  // type comes from App().boards, so Start must have run first. Both current-board fields have to
  // be set before StartCurrentBoard, which takes no board argument.
  void Build(WORD board, int mode = 3) {
    Frame().currentBoard = board;
    Frame().currentBoardType = App().boards[board].boardType;
    Frame().StartCurrentBoard(mode);
  }
  // A driver folder that holds the base boards' module drivers, so that their install succeeds.
  void ProvideMdds() {
    // The content is filler of 300 bytes; the names are what the tests rely on. The host folder
    // drive_c/driver is the one the program sees as C:\driver. Call this after Start and before
    // the Build that is to install a driver.
    for (const char* name : {"QV2D0000.LIB", "QV6D0000.LIB", "QV8D0000.LIB"})
      krt::testing::WriteHostFile(home() + "/drive_c/driver/" + name, std::string(300, 'x'));
    Frame().driverFolder = "C:\\driver";
  }
  // Writes a file below the test's home and returns its path in Windows form, ready to be put into
  // one of the frame's path settings.
  CString HostFile(const std::string& name, const std::string& text) {
    krt::testing::WriteHostFile(home() + "/" + name, text);
    return w32::HostToWindows(home() + "/" + name).c_str();
  }
  // Compares two records of the same fact: the frame's own expanded flag and the state in the tree
  // control. The ASSERT leaves this helper and not the calling test, so an empty tree is reported
  // but the caller goes on.
  void ExpectAllExpanded() {
    CMainFrame& f = Frame();
    ASSERT_GT(f.treeNodes.GetSize(), 0);
    for (INT_PTR i = 0; i < f.treeNodes.GetSize(); ++i) {
      EXPECT_EQ(f.treeNodes[i].expanded, 1) << i;
      // Leaves are held to the frame's flag alone, since the control has nothing to expand there.
      if (f.m_wndTree.ItemHasChildren(f.treeNodes[i].item)) {
        EXPECT_TRUE(f.m_wndTree.GetItemState(f.treeNodes[i].item, TVIS_EXPANDED) & TVIS_EXPANDED) << i;
      }
    }
  }
  // Pane 1 shows the result of the last start, pane 2 the Zox version.
  std::string Pane(int index) { return Frame().m_wndStatusBar.GetPaneText(index).GetString(); }

  // As a fixture member it exists before SetUp and until after TearDown, so it covers the
  // program's whole run, including waits such as the 3000 ms reset below.
  krt::testing::VirtualClock clock_;
};

// The fullest tree. Slots 3 and 4 are fitted but stay blank under LVB-Modules, because the module
// table does not name them; they turn up under the communication driver as serial interfaces
// instead. Versions become letters: 2 gives Rev. B, 1 gives Rev. A.
TEST_F(QvxTreeTest, Qvx8TreeWithModulesSerialInterfacesAndModuleDriver) {
  UseBench(R"({"boards": [{"board": 1, "kind": "QVX-8", "version": "B1", "flash": true, "modules": [
    {"slot": 1, "kind": "V-39", "version": 2}, {"slot": 3, "kind": "V-32"}, {"slot": 4, "kind": "V-48"},
    {"slot": 5, "kind": "V-09", "version": 1}]}]})");
  ASSERT_TRUE(Start());
  ProvideMdds();
  // Counted after Start, so a box from the program's own start does not matter; the Build with
  // drivers in place must add none.
  const size_t before = boxes.Count();
  Build(1);
  EXPECT_EQ(boxes.Count(), before);
  Lines expected = {
      "QVX-8 (Rev. B) [0] code=0x00000000 0/0",
      "  Hardware [1] code=0x80000100 0/0",
      "    CPU [4] code=0x80000101 0/0",
      "    Timer [5] code=0x80000102 0/0",
      "    Time / Date [11] code=0x80000103 0/0",
      "    LED [8] code=0x80000104 0/0",
      "    Memory [9] code=0x80000105 0/0",
      "    Interrupts [10] code=0x80000106 0/0",
      "    EEPROM [15] code=0x80000108 0/0",
      "    Flash [20] code=0x8000010A 0/0",
      "    Serial interface [16] code=0x80000109 0/0",
      "    LVB-Modules [6] code=0x80000107 0/0",
      "      Slot 1: V-39 (Rev. B) [6] code=0x80000901 0/0",
      "      Slot 2:   [7] code=0x80000902 0/0",
      "      Slot 3:   [7] code=0x80000903 0/0",
      "      Slot 4:   [7] code=0x80000904 0/0",
      "      Slot 5: V-09 (Rev. A) [6] code=0x80000905 0/0",
      "      Slot 6:   [7] code=0x80000906 0/0",
      "      Slot 7:   [7] code=0x80000907 0/0",
      "      Slot 8:   [7] code=0x80000908 0/0",
      "      Slot 9:   [7] code=0x80000909 0/0",
      "      Slot 10:   [7] code=0x8000090A 0/0",
      "  Software [2] code=0x80000200 0/0",
      "    Task information [13] code=0x80000201 0/0",
      "    Communication Driver QVXCOM [17] code=0x80000203 0/0",
      "      QVX-8 [6] code=0x80000203 0/0",
      "        Channel A [34] code=0xFFFF0000 0/0",
      "        Channel B [34] code=0xFFFF0000 0/1",
      "      V-32 (Slot 3) [6] code=0x80000203 3/0",
      "        Channel A [34] code=0xFFFF0000 3/0",
      "        Channel B [34] code=0xFFFF0000 3/1",
      "      V-48 (Slot 4) [6] code=0x80000203 4/0",
  };
  // The V-48 has eight channels, numbered from 0: 'A' gives 4/0 and 'H' gives 4/7. They are
  // appended here because the list above ends at their parent, and the remaining items must follow
  // them in tree order.
  for (char c = 'A'; c <= 'H'; ++c)
    expected.push_back(std::string("        Channel ") + c + " [34] code=0xFFFF0000 4/" + std::to_string(c - 'A'));
  for (const char* line : {"    Macro [21] code=0x80000204 0/0", "    Debugging [32] code=0x80000205 0/0",
                           "  Diagnosis [22] code=0x80000300 0/0", "    SRQ Test [23] code=0x80000301 0/0",
                           "    Log [33] code=0x00000001 0/0"})
    expected.push_back(line);
  EXPECT_EQ(TreeLines(), expected);
  ExpectAllExpanded();

  CMainFrame& f = Frame();
  // For this type the text holds the blank and the brackets too, ready to be appended to the board
  // name; the lab board's holds the bare letter.
  EXPECT_STREQ(App().boards[1].revisionText, " (Rev. B)");
  EXPECT_EQ(f.mddInstalled, 1);
  EXPECT_STREQ(f.zoxKindText, "ROM-Zox");
  EXPECT_EQ(Pane(1), "No error");
  EXPECT_EQ(Pane(2), "Zox: 3B.01R");
  // moduleTable8 is indexed by slot number, from 1. Slot 1 has the library and entry the table
  // file gives for its module; slot 3 keeps its type, 0x20 or 32, although its name is blank in
  // the tree.
  EXPECT_STREQ(f.moduleTable8[1].library, "a_v39");
  EXPECT_STREQ(f.moduleTable8[1].entry, "a_v39_start");
  EXPECT_EQ(f.moduleTable8[3].moduleType, 0x20);
  EXPECT_EQ(f.serialInterfaces[4].channels, 8);
  // A serial channel's item data carries its slot and channel.
  const TreeNodeEntry& last = f.treeNodes[f.treeNodes.GetSize() - 1];
  // The last recorded node is channel H of slot 4, although Log is the last line on screen. In
  // 0xFFFF0407 the high word is the code shown for channels, 04 is the slot and 07 the channel.
  EXPECT_EQ(f.m_wndTree.GetItemData(last.item), DWORD_PTR(0xFFFF0407u));
}

// Card kind 1 gives the "a" in QVX-2a and card revision 2 gives Rev. B. The tree has neither
// module slots nor a communication driver.
TEST_F(QvxTreeTest, LabBoardTreeByCardKindAndUserLevel) {
  UseBench(R"({"boards": [{"board": 2, "kind": "QVX-2", "qvx": {"cardKind": 1, "cardRevision": 2}}]})");
  ASSERT_TRUE(Start());
  ProvideMdds();
  // Must come before Build, as the level is applied while the tree is built; level 1 brings in the
  // serial interface and PC Debug.
  SetUserMode(1);
  Build(2);
  const Lines expected = {
      "QVX-2a (Rev. B) [0] code=0x00000000 0/0",
      "  Hardware [1] code=0x20000100 0/0",
      "    CPU [4] code=0x20000101 0/0",
      "    FPGA [36] code=0x2000010C 0/0",
      "    Timer [5] code=0x20000102 0/0",
      "    LED [8] code=0x20000104 0/0",
      "    Memory [9] code=0x20000105 0/0",
      "    Analog inputs [28] code=0x20000108 0/0",
      "    Analog outputs [29] code=0x20000109 0/0",
      "    Digital inputs [30] code=0x2000010A 0/0",
      "    Digital outputs [31] code=0x2000010B 0/0",
      "    Serial interface [16] code=0x2000010D 0/0",
      "  Software [2] code=0x20000200 0/0",
      "    Task information [13] code=0x20000201 0/0",
      "    Macro [21] code=0x20000203 0/0",
      "    Debugging [32] code=0x20000204 0/0",
      "  Diagnosis [22] code=0x20000300 0/0",
      "    SRQ Test [23] code=0x20000301 0/0",
      "    Log [33] code=0x00000001 0/0",
      "    PC Debug [35] code=0x20000302 0/0",
  };
  EXPECT_EQ(TreeLines(), expected);
  ExpectAllExpanded();
  EXPECT_STREQ(App().boards[2].variantText, "a");
  EXPECT_STREQ(App().boards[2].revisionText, "B");
  EXPECT_EQ(Pane(1), "No error");  // the start's result, in KRT1's words
}

// EEPROM words 8 and 9 hold type and version of a slot's first link channel, 12 and 13 those of
// its second. Slot 1 serves A and B, slot 3 serves E and F. So A is type 64, version 2, shown as
// Rev. B, and F is type 64, version 3, shown as Rev. C. B also has type 64, but with 0x0100 in
// word 13 its line stays blank.
TEST_F(QvxTreeTest, Qvx6LinkChannelsFromTheJPortTableAndItsOwnSerialChannels) {
  UseBench(R"({"boards": [{"board": 3, "kind": "QVX-6", "version": "A1", "modules": [
    {"slot": 1, "kind": "V-32", "eeprom": {"words": {"8": 64, "9": 2, "12": 64, "13": "0x0100"}}},
    {"slot": 3, "kind": "V-32", "eeprom": {"words": {"8": 2, "9": 1, "12": 64, "13": 3}}}]}]})");
  ASSERT_TRUE(Start());
  ProvideMdds();
  Build(3);
  const Lines expected = {
      "QVX-6 (Rev. A) [0] code=0x00000000 0/0",
      "  Hardware [1] code=0x60000100 0/0",
      "    CPU [4] code=0x60000101 0/0",
      "    FPGA [36] code=0x6000010B 0/0",
      "    Timer [5] code=0x60000102 0/0",
      "    Time / Date [11] code=0x60000103 0/0",
      "    LED [8] code=0x60000104 0/0",
      "    Memory [9] code=0x60000105 0/0",
      "    Interrupts [10] code=0x60000106 0/0",
      "    EEPROM [15] code=0x60000108 0/0",
      "    Serial Interface [16] code=0x60000109 0/0",
      "    J-Ports [6] code=0x60000107 0/0",
      "      Channel A: J-F03 (Rev. B) [6] code=0x60000901 0/0",
      "      Channel B:   [7] code=0x60000902 0/0",
      "      Channel C:   [7] code=0x60000903 0/0",
      "      Channel D:   [7] code=0x60000904 0/0",
      "      Channel E:   [7] code=0x60000905 0/0",
      "      Channel F: J-F03 (Rev. C) [6] code=0x60000906 0/0",
      "  Software [2] code=0x60000200 0/0",
      "    Task information [13] code=0x60000201 0/0",
      "    Communication Driver QVXCOM [17] code=0x60000203 0/0",
      "      Channel A [34] code=0xFFFF0000 1/0",
      "      Channel B [34] code=0xFFFF0000 1/1",
      "      Channel C [34] code=0xFFFF0000 2/0",
      "    Macro [21] code=0x60000204 0/0",
      "    Debugging [32] code=0x60000205 0/0",
      "  Diagnosis [22] code=0x60000300 0/0",
      "    SRQ Test [23] code=0x60000301 0/0",
      "    Log [33] code=0x00000001 0/0",
  };
  EXPECT_EQ(TreeLines(), expected);
  ExpectAllExpanded();
  // linkChannels counts from 1, so index 1 is channel A and index 5 is channel E. E's type 2 is
  // kept although its tree line is blank.
  EXPECT_STREQ(Frame().linkChannels[1].library, "a_v49");
  EXPECT_STREQ(Frame().linkChannels[1].entry, "a_v49_start");
  EXPECT_EQ(Frame().linkChannels[5].moduleType, 2);  // fitted, but not in the table
  // The board's own channels hang directly below the communication driver, without a parent per
  // interface. Their numbers, 1/0, 1/1 and 2/0, count interfaces from 1, while this array starts
  // at 0.
  EXPECT_STREQ(Frame().serialInterfaces[0].displayName, "QVX-6");
}

// Without its module driver the tree lacks Timer, Time / Date, LED and Serial interface, which
// need that driver. The rest, including the named module in slot 2, is still built.
TEST_F(QvxTreeTest, RemoteQvx7HasNoCommunicationDriverAndNoModuleDriverItemsWithoutItsDriver) {
  // The module driver's program cannot be transferred.
  UseBench(R"({"boards": [{"board": 4, "kind": "QVX-7", "version": "A1", "connection": "serial",
                           "modules": [{"slot": 2, "kind": "V-43", "version": 3}],
                           "faults": [{"call": "qv8_transfer_and_install", "code": 273, "count": -1}]}]})");
  ASSERT_TRUE(Start());
  // There is one board, and Start already builds its tree, so no Build is needed. Index 0 is read
  // below, hence the ASSERT.
  ASSERT_GE(boxes.Count(), 1u);  // A_QVX says the module driver could not be installed
  EXPECT_EQ(BoxTexts()[0].rfind("Module Device Driver could not be installed!", 0), 0u) << BoxTexts()[0];
  const Lines expected = {
      "QVX-7 (Rev. A) [0] code=0x00000000 0/0",
      "  Hardware [1] code=0x70000100 0/0",
      "    CPU [4] code=0x70000101 0/0",
      "    FPGA [36] code=0x7000010B 0/0",
      "    Memory [9] code=0x70000105 0/0",
      "    Interrupts [10] code=0x70000106 0/0",
      "    EEPROM [15] code=0x70000108 0/0",
      "    LVB-Modules [6] code=0x70000107 0/0",
      "      Slot 1:   [7] code=0x70000901 0/0",
      "      Slot 2: V-43 (Rev. C) [6] code=0x70000902 0/0",
      "  Software [2] code=0x70000200 0/0",
      "    Task information [13] code=0x70000201 0/0",
      "    Macro [21] code=0x70000204 0/0",
      "    Debugging [32] code=0x70000205 0/0",
      "  Diagnosis [22] code=0x70000300 0/0",
      "    SRQ Test [23] code=0x70000301 0/0",
      "    Log [33] code=0x00000001 0/0",
  };
  EXPECT_EQ(TreeLines(), expected);
  EXPECT_EQ(Frame().mddInstalled, 0);
}

// One non-reacting board: kind labels the trace, boxStart is the line that must precede the error
// text in the box.
struct StartErrorCase {
  const char* kind;
  const char* boxStart;
};

TEST_F(QvxTreeTest, AStartErrorShowsTheBoardLineAndClearsTheTree) {
  UseBench(R"({"boards": [{"board": 0, "kind": "QVX-2", "reacting": false}, {"board": 1, "kind": "QVX-6", "reacting": false},
                          {"board": 2, "kind": "QVX-7", "reacting": false}, {"board": 3, "kind": "QVX-8", "reacting": false},
                          {"board": 4, "kind": "QVX-8"}]})");
  // Board 4 is the one that reacts. Starting on it gives a tree, without which the clearing by the
  // first case could not be seen.
  ASSERT_TRUE(Start("/b:4"));
  const StartErrorCase cases[] = {{"QVX-2", "Board 0: QVX-2\r\n"},
                                  {"QVX-6", "Board 1: QVX-6\r\n"},
                                  {"QVX-7", "Board 2: QVX-8\r\n"},
                                  {"QVX-8", "Board 3: QVX-8\r\n"}};
  for (WORD board = 0; board < 4; ++board) {
    SCOPED_TRACE(cases[board].kind);
    ASSERT_FALSE(TreeLines().empty());
    const size_t before = boxes.Count();
    Frame().currentBoard = board;
    // The type is set by hand and not taken from App().boards as Build does, so the case does not
    // depend on what the program recorded for a board that does not react.
    Frame().currentBoardType = board == 0 ? 2 : board == 1 ? 6 : board == 2 ? 7 : 8;
    Frame().StartCurrentBoard(3);
    ASSERT_EQ(boxes.Count(), before + 1);
    const krt::testing::Box box = boxes.Boxes().back();
    EXPECT_EQ(box.text, cases[board].boxStart + std::string("Board does not react"));
    EXPECT_EQ(box.type & MB_ICONMASK, UINT(MB_ICONSTOP));
    EXPECT_EQ(TreeLines(), Lines{});
    Build(4);  // a tree again for the next case
  }
}

// A driver error pending at one of the builder's checks is shown in the error handler's
// box; the checks after the Zox version, after the revision and before the table file
// clear the tree, the one after the module driver's install only shows it.
TEST_F(QvxTreeTest, APendingErrorAtEachCheckIsShownAndClearsTheTree) {
  // One check in the builder, reached by making the call just before it fail; cleared says whether
  // the tree must be empty afterwards.
  struct Case {
    const char* failingCall;  // the call before the check
    bool cleared;
  } cases[] = {
      {"qv8_get_os_version", true},
      {"qv8_read_par_byte", true},
      {"qv8_get_int_task", false},  // the module driver's install fails with the error pending
      {"qv8_read_par_word", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failingCall);
    UseBench(std::string(R"({"boards": [{"board": 1, "kind": "QVX-8", "modules": [{"slot": 1, "kind": "V-39"}],
                                          "faults": [{"call": ")") + c.failingCall + R"(", "code": 550}]}]})");
    // Taken before Start, because here the program's own start runs into the fault and shows the
    // box.
    const size_t before = boxes.Count();
    ASSERT_TRUE(Start("/b:1"));  // the start builds the tree
    std::vector<std::string> shown;
    // Other boxes may appear as well, for instance about a module driver that was not installed,
    // so the error handler's are picked out by caption. Exactly one must remain.
    for (size_t i = before; i < boxes.Count(); ++i)
      if (boxes.Boxes()[i].caption == "Error Handler - (KRT32.EXE)") shown.push_back(boxes.Boxes()[i].text);
    // The injected code 550 is 2 * 256 + 38, which the handler splits into class 2 and code 38.
    EXPECT_EQ(shown, std::vector<std::string>{"Error class 2, code 38: Parameter #1 is wrong"});
    EXPECT_EQ(TreeLines().empty(), c.cleared);
    // The next round loads another bench and starts the program afresh, so this instance has to be
    // gone first.
    Close();
  }
}

// With the Mini-Zox active the type decides what is left: a QVX-8 keeps its Memory item, a QVX-7
// gets an empty tree. Both ask about a reset first.
TEST_F(QvxTreeTest, MiniZoxAsksForAResetAndLeavesTheReducedTree) {
  UseBench(R"({"boards": [{"board": 1, "kind": "QVX-8", "qvx": {"os": "mini"}},
                          {"board": 2, "kind": "QVX-7", "qvx": {"os": "mini"}}]})");
  // Set before Start, since the question comes up during the start and the program waits there for
  // its answer.
  boxes.Answer(IDNO);
  ASSERT_TRUE(Start("/b:1"));
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "QVX-8 - Board No. 1\r\nMini-Zox active.\r\nDo you want to RESET your board now?");
  EXPECT_EQ(boxes.Boxes()[0].type, UINT(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(TreeLines(), Lines{"Memory [9] code=0x80000105 0/0"});
  EXPECT_STREQ(Frame().zoxKindText, "Mini-Zox");
  EXPECT_EQ(Pane(2), "Zox: Mini-Zox");

  // A supervisor also gets PC-Debug; Yes asks the frame for a reset.
  SetUserMode(1);
  boxes.Answer(IDYES);
  Build(1);
  EXPECT_EQ(TreeLines(), (Lines{"Memory [9] code=0x80000105 0/0", "PC-Debug [35] code=0x80000302 0/0"}));
  MSG msg;
  // Yes does not reset on the spot but posts a command to the frame. Taking the message out of the
  // queue proves it was sent and also keeps the reset from being carried out later in the test.
  ASSERT_TRUE(::PeekMessageA(&msg, Frame().m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(msg.wParam, WPARAM(1002));

  // The other types clear the tree.
  boxes.Answer(IDNO);
  Build(2);
  // The first 21 characters are the box's first line with its line end.
  EXPECT_EQ(boxes.Boxes().back().text.substr(0, 21), "QVX-7 - Board No. 2\r\n");
  EXPECT_EQ(TreeLines(), Lines{});
}

// The driver files are present here, so it is the Zox version, 3B.01, that rules the module driver
// out. That gives one warning and a shorter tree, not an error.
TEST_F(QvxTreeTest, AZoxTooOldForModuleDriversShowsNoModuleDriverItems) {
  UseBench(R"({"boards": [{"board": 1, "kind": "QVX-8", "qvx": {"os": "ram"}}]})");
  ASSERT_TRUE(Start());
  ProvideMdds();
  const size_t before = boxes.Count();
  Build(1);
  ASSERT_EQ(boxes.Count(), before + 1);
  EXPECT_EQ(boxes.Boxes().back().text,
            "The installed Zox is not supporting Module Device Driver!\r\nPlease install other Zox.");
  EXPECT_EQ(boxes.Boxes().back().type & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
  EXPECT_EQ(Pane(2), "Zox: 3B.01");
  EXPECT_EQ(Frame().mddUsable, 0);
  EXPECT_EQ(Frame().mddInstalled, 0);
  const Lines lines = TreeLines();
  for (const std::string& l : lines) EXPECT_EQ(l.find("LED"), std::string::npos) << l;
  EXPECT_EQ(lines[3], "    Memory [9] code=0x80000105 0/0");
}

// Build reads the table files anew, so the paths can be changed between builds while the program
// runs. A table that cannot be used costs one box and the names; the tree is still built.
TEST_F(QvxTreeTest, ModuleAndJPortFilesMissingOrPartial) {
  UseBench(R"({"boards": [{"board": 1, "kind": "QVX-8", "modules": [{"slot": 1, "kind": "V-39"}, {"slot": 2, "kind": "V-09"}]},
                          {"board": 3, "kind": "QVX-6", "modules": [{"slot": 1, "kind": "V-32", "eeprom": {"words": {"8": 64}}}]}]})");
  ASSERT_TRUE(Start("/b:1"));
  ProvideMdds();
  // Returns the lines below a parent, cut after the image index. It collects from the parent on
  // while lines are indented by six blanks or more, and stops at the first shallower one.
  auto slotLines = [&](const char* parent) {
    Lines out;
    bool in = false;
    for (const std::string& l : TreeLines()) {
      if (l.find(parent) != std::string::npos) in = true;
      else if (in && l.rfind("      ", 0) == 0) out.push_back(l.substr(6, l.find(" [") - 6 + 4));
      else if (in) break;
    }
    return out;
  };

  // A table that cannot be opened, or whose read fails, names nothing.
  const char* unusable[] = {"C:\\nowhere\\module.txt", krt::testing::kUnreadableFile};
  size_t before = 0;
  for (const char* path : unusable) {
    SCOPED_TRACE(path);
    Frame().moduleTablePath8 = path;
    before = boxes.Count();
    Build(1);
    ASSERT_EQ(boxes.Count(), before + 1);
    EXPECT_EQ(boxes.Boxes().back().text, "Module-File Error!");
    EXPECT_EQ(boxes.Boxes().back().type, UINT(MB_OK));
    EXPECT_EQ(slotLines("LVB-Modules").at(0), "Slot 1:   [7]");
  }

  // A line with only an id names nothing; a later line overrides an earlier one; a line
  // whose id is no number is ignored.
  Frame().moduleTablePath8 = HostFile("module.txt", "39\r\n9 V-09 a_v09 first\r\nV-09 X x x\r\n9  V-09/B  a_v09  a_v09_start\r\n");
  // Slot 1 finds its id 39 but no name, so it stays blank. For slot 2 the last line with id 9 wins
  // with name and entry, and its double blanks count as one separator. Rev. A is not in the table;
  // it comes from the module.
  Build(1);
  const Lines slots = slotLines("LVB-Modules");
  EXPECT_EQ(slots.at(0), "Slot 1:   [7]");
  EXPECT_EQ(slots.at(1), "Slot 2: V-09/B (Rev. A) [6]");
  EXPECT_STREQ(Frame().moduleTable8[1].library, "");
  EXPECT_STREQ(Frame().moduleTable8[2].entry, "a_v09_start");

  for (const char* path : {"C:\\nowhere\\jport.txt", krt::testing::kUnreadableFile}) {
    SCOPED_TRACE(path);
    // The fitted module reports type 64 for channel A, so a blank line there is due to the table
    // and not to an empty channel.
    Frame().jportTablePath = path;
    before = boxes.Count();
    Build(3);
    ASSERT_EQ(boxes.Count(), before + 1);
    EXPECT_EQ(boxes.Boxes().back().text, "J-Port-File Error!");
    EXPECT_EQ(slotLines("J-Ports").at(0), "Channel A:   [7]");
  }
}

// A reset is bounded by the timeout setting, in tenths of a second, against a board that needs
// 3000 ms: 20 is 2 s and fails, 40 is 4 s and passes. Index 3 belongs to the board's type, as the
// board number here is 1.
TEST_F(QvxTreeTest, ResetUsesTheSettingsZoxImageAndTimeout) {
  UseBench(R"({"boards": [{"board": 1, "kind": "QVX-8", "resetMs": 3000}]})");
  ASSERT_TRUE(Start());
  ProvideMdds();
  Frame().zoxImage[3] = "ROM";
  Frame().timeout[3] = 20;  // 2 s: too short for this board's reset
  size_t before = boxes.Count();
  Build(1, 2);
  ASSERT_EQ(boxes.Count(), before + 1);
  EXPECT_EQ(boxes.Boxes().back().text, "Board 1: QVX-8\r\nReset error: TBF stayed high after a hard-reset");
  // A failed reset clears the tree just as a failed start does.
  EXPECT_EQ(TreeLines(), Lines{});

  Frame().timeout[3] = 40;
  Frame().zoxImage[3] = HostFile("zox/qv8-ram.zox", "zox");
  before = boxes.Count();
  Build(1, 2);
  // Asks the simulated board itself which image it was given, so the check does not rest on what
  // the program shows.
  const std::string zox = bench::Bench::Current()->View(1, [](const bench::Board* b) { return b->qvx.zox; });
  EXPECT_NE(zox.find("qv8-ram.zox"), std::string::npos) << zox;
  // The version now lacks the R of the ROM-Zox. It is the one too old for module drivers, which
  // accounts for the single box below.
  EXPECT_EQ(Pane(2), "Zox: 3B.01");
  EXPECT_STREQ(Frame().zoxKindText, "RAM-Zox");
  ASSERT_EQ(boxes.Count(), before + 1);  // only the module-driver warning of this Zox
  EXPECT_FALSE(TreeLines().empty());
}

// An item of the tree opens A_QVX's window, which gets its dialog keys in the program's own
// loop: the main frame's filter chain hands them to A_QVX.
TEST_F(QvxTreeTest, AnItemsWindowTakesItsDialogKeysInTheProgramsLoop) {
  UseBench(R"({"boards": [{"board": 1, "kind": "QVX-8"}]})");
  ASSERT_TRUE(Start());
  ProvideMdds();
  Build(1);
  CMainFrame& frame = Frame();
  // Runs what is queued as the program's message loop does.
  auto pump = [this] {
    // The peek leaves the message in the queue for PumpMessage, which fetches it and runs it
    // through the filter chain before dispatching. It also guards that call, which would block on
    // an empty queue. Dispatching here directly would bypass the filters under test.
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) App().PumpMessage();
  };
  krt::testing::UiDriver ui;
  pump();
  ASSERT_TRUE(ui.DoubleClickTreeItem(frame.m_wndTree.m_hWnd, "CPU"));
  pump();
  ASSERT_EQ(frame.pluginWindows.GetSize(), 1);
  HWND cpu = frame.pluginWindows[0];
  EXPECT_EQ(krt::testing::UiDriver::Text(cpu), "QVX-8 - CPU information");
  // The key goes to the window with the input focus, so the window has to be in front before
  // Escape is pressed.
  krt::testing::UiDriver::Foreground(cpu);
  ui.Press(VK_ESCAPE);
  pump();
  EXPECT_FALSE(::IsWindow(cpu));
}

// On the installation's default bench, each of A_QVX's items opens from KRT32's tree on every
// older-family board that shows it: a board window, or a modal tool, answered here (the
// debugger starts its programs, installed from the installation's driver folder).
TEST_F(QvxTreeTest, TheDefaultBenchsBoardItemsOpenTheirWindowsAndTools) {
  ASSERT_TRUE(Start());
  SetUserMode(1);  // the lab board's serial interface is a supervisor's item
  // An unforeseen box would otherwise wait for an answer; OK lets the run go on.
  boxes.SetFallback([](const krt::testing::Box&) { return IDOK; });
  CMainFrame& frame = Frame();
  krt::testing::UiDriver ui;
  // Both spellings are needed: the QVX-6 tree writes "Serial Interface", the others "Serial
  // interface".
  const char* windows[] = {"CPU", "FPGA", "Timer", "Time / Date", "LED", "Memory", "Interrupts", "Serial interface",
                           "Serial Interface", "Task information"};
  const struct {
    const char* item;
    const char* title;  // null: the titles of the EEPROM editor
  } tools[] = {{"EEPROM", nullptr}, {"Macro", "KRT32 - Macro"}, {"Debugging", "KRT32 - Debugger settings"}};
  const std::map<WORD, std::vector<std::string>> expected = {
      {1, {"CPU", "Timer", "Time / Date", "LED", "Memory", "Interrupts", "Serial interface", "Task information"}},
      {2, {"CPU", "FPGA", "Timer", "LED", "Memory", "Serial interface", "Task information"}},
      {3, {"CPU", "FPGA", "Timer", "Time / Date", "LED", "Memory", "Interrupts", "Serial Interface", "Task information"}},
      {4, {"CPU", "FPGA", "Timer", "Time / Date", "LED", "Memory", "Interrupts", "Serial interface", "Task information"}},
  };
  // A double-click on an item, scrolled into view first as a user would.
  auto open = [&](const char* item) {
    HWND tree = frame.m_wndTree.m_hWnd;
    HTREEITEM h = krt::testing::UiDriver::FindTreeItem(tree, item);
    if (h) ::SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(h));
    return h && ui.DoubleClickTreeItem(tree, item);
  };
  for (WORD board : {1, 2, 3, 4}) {
    SCOPED_TRACE(board);
    Build(board);
    krt::testing::UiDriver::RunUntilIdle();
    std::vector<std::string> opened;
    for (const char* item : windows) {
      SCOPED_TRACE(item);
      // Closing the previous window first makes the count of one below mean that this item opened
      // its own window.
      frame.CloseAllPluginWindows();
      if (!open(item)) continue;
      krt::testing::UiDriver::RunUntilIdle();
      ASSERT_EQ(frame.pluginWindows.GetSize(), 1);
      HWND window = frame.pluginWindows[0];
      EXPECT_TRUE(::IsWindow(window));
      EXPECT_FALSE(krt::testing::UiDriver::Text(window).empty());
      opened.push_back(item);
    }
    EXPECT_EQ(opened, expected.at(board));
    frame.CloseAllPluginWindows();

    const std::string eeprom = board == 2 ? "QVX-2 - EEPROM Editor" : board == 3 ? "QVX-6 - EEPROM Editor"
                                                                                  : "QVX-8 - EEPROM Editor";
    for (const auto& t : tools) {
      SCOPED_TRACE(t.item);
      const std::string title = t.title ? t.title : eeprom;
      std::string kernel;
      // Registered before the item is opened, because a modal tool keeps control until it is
      // closed. The callback ends the dialog with Cancel, after the debugger's Start where that
      // applies.
      ui.WhenShown(title, [&](HWND dialog) {
        if (std::string(t.item) == "Debugging") {
          ::SendMessageA(dialog, WM_COMMAND, 1117, 0);  // Start
          kernel = krt::testing::UiDriver::Text(::GetDlgItem(dialog, 1119));
        }
        ::SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      });
      ASSERT_TRUE(open(t.item));
      // The callback holds references to title and kernel, so the loop must not move on, and
      // destroy them, while the dialog is still up.
      ASSERT_TRUE(krt::testing::WaitUntil([&] {
        krt::testing::UiDriver::RunUntilIdle();
        return !ui.FindByCaption(title);
      }));
      if (std::string(t.item) == "Debugging") {
        EXPECT_NE(kernel, "not loaded");
        // Looks in the board's own task table for the debugger's task 255 with its program and
        // first parameter, so the start is proved on the board and not just by the dialog's text.
        const bool started = bench::Bench::Current()->View(board, [](const bench::Board* b) {
          auto it = b->qvx.tasks.find(255);
          return it != b->qvx.tasks.end() && it->second.program == 0xFF00 && it->second.params[0] == 2;
        });
        EXPECT_TRUE(started);
      }
      Build(board);  // the macro dialog's Start may have rebuilt the tree
      krt::testing::UiDriver::RunUntilIdle();
    }
    // Unlike the tools, this item answers with message boxes, which the fallback confirms. There
    // may be more than one, so the count need only grow and the last caption is checked.
    const size_t before = boxes.Count();
    ASSERT_TRUE(open("SRQ Test"));
    krt::testing::UiDriver::RunUntilIdle();
    ASSERT_GT(boxes.Count(), before);
    EXPECT_EQ(boxes.Boxes().back().caption, "Interrupt-channel test");
  }
}

// With the installation's settings, Reset of each older-family board of the default bench
// loads a system that serves what its tree showed: Reset and Start give the tree Start gave,
// with no box.
TEST_F(QvxTreeTest, OnTheDefaultBenchResetAndStartGiveTheTreeThatStartGave) {
  UseBench(krt::testing::ReadHostFile(krt::testing::BuildDir() + "/bench/default.json"));
  ASSERT_TRUE(Start());
  for (WORD board : {1, 2, 3, 4}) {
    SCOPED_TRACE(board);
    // The plain start gives the reference tree. The reset's own tree is not compared; it is the
    // start after it that must match, which shows that the loaded system still serves the same
    // items.
    Build(board);
    const Lines started = TreeLines();
    ASSERT_FALSE(started.empty());
    const size_t before = boxes.Count();
    Build(board, 2);
    Build(board);
    EXPECT_EQ(TreeLines(), started);
    // The box text is evaluated only when the counts differ. A box has been added then, so back()
    // has an element to return.
    EXPECT_EQ(BoxTexts().size(), before) << BoxTexts().back();
  }
}

}  // namespace
