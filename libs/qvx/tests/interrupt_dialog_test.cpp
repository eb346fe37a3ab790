// The interrupt-controller window through a_qvx_interrupt: the labels of the board types,
// the edge it leaves, the bench's request and mask lines read on request and every 10 ms
// of the virtual clock, and a board error closing the window.
#include <gtest/gtest.h>

#include "item_window_fixture.h"
#include "testing/clock.h"

namespace {

// The window's controls.
struct D {
  enum : int { IDC_AUTO_READ = 1060, IDC_READ = 1034, IDC_EDGE = 1181, IDC_MASTER_LABEL = 1123, IDC_SLAVE_LABEL = 1131 };
  // The tables are indexed by bit number, 0 to 7. The control numbers are not consecutive (bit 0
  // is 1032, bit 1 is 1040), so they cannot be computed from the first one.
  static constexpr int kMasterIrr[8] = {1032, 1040, 1041, 1042, 1043, 1044, 1045, 1046};
  static constexpr int kMasterImr[8] = {1033, 1035, 1036, 1037, 1038, 1039, 1055, 1056};
  static constexpr int kSlaveIrr[8] = {1047, 1048, 1049, 1050, 1051, 1052, 1053, 1054};
  static constexpr int kSlaveImr[8] = {1057, 1065, 1066, 1067, 1068, 1069, 1070, 1071};
};
constexpr int kExit = 1014;
using krt::testing::UiDriver;

const w32::LazyProc<ItemProc> Interrupt("A_QVX", "a_qvx_interrupt");

// Board 2 gets request and mask values that differ between master and slave, so a swap of the two
// would show. Its master mask is left at the bench's default.
const char* kBench = R"({"boards": [{"board": 1, "kind": "QVX-6"},
  {"board": 2, "kind": "QVX-8", "qvx": {"picRequest": "0x21", "picSlaveRequest": 3, "picSlaveMask": "0x7E"}},
  {"board": 3, "kind": "QVX-7"}]})";

class InterruptDialog : public ItemWindowTest {
 protected:
  void SetUp() override {
    ItemWindowTest::SetUp();
    UseBench(kBench);
  }
  // Starts the board before opening the item, since the window works on the board that was
  // started.
  HWND Open(WORD type, WORD board) {
    Start(type, board);
    HWND w = Keep(Interrupt(type));
    EXPECT_TRUE(IsWindow(w));
    return w;
  }
  // Sets the request lines on the bench itself, so the window learns of the change only by
  // reading: index 0 is the master, 1 the slave.
  static void Lines(WORD board, uint8_t master, uint8_t slave) {
    B().Change(board, [&](bench::Board& b) {
      b.qvx.picRequest[0] = master;
      b.qvx.picRequest[1] = slave;
      return bench::Code(0);
    });
  }
  static int Edge(WORD board) {
    return B().View(board, [](const bench::Board* b) { return int(b->qvx.interruptEdge); });
  }
  // A register's eight fields as shown, row 7 first (as the byte is written).
  static std::string Bits(HWND w, const int (&fields)[8]) {
    // Bit 7 comes first, so the request 0x21 reads "00100001".
    std::string s;
    for (int bit = 7; bit >= 0; --bit) s += Text(w, fields[bit]);
    return s;
  }
  // Moves the clock by one reading period and then handles the messages that have become due;
  // without the second step the window would not have read yet.
  void Tick() {
    clock_.Advance(10);
    UiDriver::RunUntilIdle();
  }

  krt::testing::VirtualClock clock_;
};

TEST_F(InterruptDialog, LabelsByTypeAndTheEdgeLeftPositive) {
  // Type 7 expects the title and labels of type 8; only type 6 has its own.
  const struct {
    WORD type, board;
    const char *title, *master1, *master7, *slave0, *slave5;
  } cases[] = {
      {6, 1, "QVX-6 - Interrupt informations", "IRQ-1 (Temp.)", "IRQ-7 (Cooler)", "IRQ-0 (SCC1)", "IRQ-5 (St3 - IRQ-G)"},
      {8, 2, "QVX-8 - Interrupt informations", "IRQ-1 (LVB - IRQ-F)", "IRQ-7 (LVB - IRQ-E)", "IRQ-0 (SCC)",
       "IRQ-5 (St1 - IRQ-G)"},
      {7, 3, "QVX-8 - Interrupt informations", "IRQ-1 (LVB - IRQ-F)", "IRQ-7 (LVB - IRQ-E)", "IRQ-0 (SCC)",
       "IRQ-5 (St1 - IRQ-G)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // The board is started here so that its edge can be set before the window opens. Open then
    // starts it once more.
    Start(c.type, c.board);
    // The inputs were left on the negative edge, as the board's programs may leave them.
    B().Change(c.board, [](bench::Board& b) {
      b.qvx.interruptEdge = 1;
      return bench::Code(0);
    });
    HWND w = Open(c.type, c.board);
    EXPECT_EQ(Text(w), c.title);
    EXPECT_EQ(Text(w, D::IDC_MASTER_LABEL), "IRQ-0 (PC - RBF)");
    // The label controls are numbered in a row, so adding n to the first gives the label of IRQ-n.
    EXPECT_EQ(Text(w, D::IDC_MASTER_LABEL + 1), c.master1);
    EXPECT_EQ(Text(w, D::IDC_MASTER_LABEL + 2), "IRQ-2 (Slave)");
    EXPECT_EQ(Text(w, D::IDC_MASTER_LABEL + 7), c.master7);
    EXPECT_EQ(Text(w, D::IDC_SLAVE_LABEL), c.slave0);
    EXPECT_EQ(Text(w, D::IDC_SLAVE_LABEL + 5), c.slave5);
    // The edge was 1 before the window opened, so opening it must have written 0 to the board.
    EXPECT_EQ(Edge(c.board), 0);
    EXPECT_EQ(UiDriver::Items(GetDlgItem(w, D::IDC_EDGE)), (std::vector<std::string>{"positive", "negative"}));
    EXPECT_EQ(Text(w, D::IDC_EDGE), "positive");
    ASSERT_TRUE(ui_.ChooseInCombo(GetDlgItem(w, D::IDC_EDGE), "negative"));
    // The choice reaches the board at once, with no further button.
    EXPECT_EQ(Edge(c.board), 1);
    ASSERT_TRUE(ui_.ChooseInCombo(GetDlgItem(w, D::IDC_EDGE), "positive"));
    EXPECT_EQ(Edge(c.board), 0);
    Command(w, kExit);
    EXPECT_FALSE(IsWindow(w));
  }
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(InterruptDialog, ReadShowsTheRequestAndMaskLines) {
  HWND w = Open(8, 2);
  EXPECT_EQ(Bits(w, D::kMasterIrr), "00000000");  // nothing read yet
  Command(w, D::IDC_READ);
  // The bench values as bits: 0x21 for the master here and 3 for the slave below.
  EXPECT_EQ(Bits(w, D::kMasterIrr), "00100001");
  EXPECT_EQ(Bits(w, D::kSlaveIrr), "00000011");
  EXPECT_EQ(Bits(w, D::kMasterImr), "10111000");  // the board's masks as they are
  EXPECT_EQ(Bits(w, D::kSlaveImr), "01111110");
  // Reading left the controllers' masks alone.
  const auto masks = B().View(2, [](const bench::Board* b) {
    return std::make_pair(b->qvx.picMask[0], b->qvx.picMask[1]);
  });
  // The masks are compared on the board as well as in the window, because a read that changed them
  // would disturb the board's interrupts.
  EXPECT_EQ(masks, std::make_pair(uint8_t(0xB8), uint8_t(0x7E)));
}

TEST_F(InterruptDialog, ReadingAutomaticallyFollowsTheLinesUntilCleared) {
  HWND w = Open(6, 1);
  HWND automatic = GetDlgItem(w, D::IDC_AUTO_READ);
  SendMessageA(automatic, BM_CLICK, 0, 0);
  // While automatic reading is on, the button for a single read is disabled.
  EXPECT_FALSE(UiDriver::Enabled(GetDlgItem(w, D::IDC_READ)));
  Tick();
  EXPECT_EQ(Bits(w, D::kMasterImr), "10111000");
  Lines(1, 0x80, 0x41);
  // Allows up to three periods for the new lines to appear, so the test does not depend on which
  // tick reads them.
  for (int i = 0; i < 3 && Bits(w, D::kMasterIrr) != "10000000"; ++i) Tick();
  EXPECT_EQ(Bits(w, D::kMasterIrr), "10000000");
  EXPECT_EQ(Bits(w, D::kSlaveIrr), "01000001");
  Lines(1, 0x02, 0);
  for (int i = 0; i < 3 && Bits(w, D::kMasterIrr) != "00000010"; ++i) Tick();
  EXPECT_EQ(Bits(w, D::kMasterIrr), "00000010");

  // The second click clears the box and gives the read button back.
  SendMessageA(automatic, BM_CLICK, 0, 0);
  EXPECT_TRUE(UiDriver::Enabled(GetDlgItem(w, D::IDC_READ)));
  Lines(1, 0xFF, 0xFF);
  // Five periods pass with all lines set, and the display must keep its old value.
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_EQ(Bits(w, D::kMasterIrr), "00000010");  // no longer read
  Command(w, D::IDC_READ);
  // A single read now shows 0xFF, so the lines had changed and only the reading had stopped.
  EXPECT_EQ(Bits(w, D::kMasterIrr), "11111111");
}

TEST_F(InterruptDialog, ABoardErrorWhileReadingClosesTheWindow) {
  HWND w = Open(8, 2);
  // A second call while the window is open returns the same handle and does not open another.
  EXPECT_EQ(Interrupt(8), w);  // one window per item
  SendMessageA(GetDlgItem(w, D::IDC_AUTO_READ), BM_CLICK, 0, 0);
  Tick();
  EXPECT_TRUE(IsWindow(w));
  // Makes the port read fail, so the error comes from the timer's reading and not from a command
  // of the user.
  B().Inject(bench::Fault{"qv8_in8_port", 0x0B43});
  Tick();
  EXPECT_EQ(boxes_.Count(), 1u);
  // The box has been shown; the remaining messages must be handled before the window is checked
  // for being gone.
  UiDriver::RunUntilIdle();
  EXPECT_FALSE(IsWindow(w));
  // Closed, the item opens a new window.
  HWND again = Keep(Interrupt(8));
  // The item must have forgotten the closed window, or this call would return the dead handle.
  EXPECT_TRUE(IsWindow(again));
  EXPECT_NE(again, w);
}

}  // namespace
