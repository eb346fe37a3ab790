// The Tasks page through KRT32 on the bench's CPU module: both trees, the views of each
// node, the refresh timer, wake-up and sleep from the context menu, and the byte editor.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "bench/bench.h"
#include "cpu_sheet_fixture.h"

namespace {

using krt::testing::UiDriver;
using Lines_ = std::vector<std::string>;

constexpr int kCount = 1009, kSort = 1034, kTree = 1007, kInfo = 1008, kUpdateList = 1016, kInterval = 1044;

std::string Params(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "0123456789abcdef"[(i >> 4) & 15], s += "0123456789abcdef"[i & 15];
  return s;
}

// Slot 1: an ORB-P11 under ROM-Zox whose TI tasks run on TIMER-A (0x78): tasks of each
// type, one whose query answers 0x8E0, one on a vector without a name, one of type 4.
const std::string kBench = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
    {"slot": 1, "kind": "ORB-P11", "cpu": {"os": "rom", "tiInterrupt": 120, "tasks": [
      {"task": 1, "program": "0x1111", "type": 0},
      {"task": 2, "program": "0x2222", "type": 1, "irq": "0x7B"},
      {"task": 3, "program": "0x3333", "type": 2, "irq": "0x91"},
      {"task": 4, "program": "0x4444", "type": 3},
      {"task": 5, "program": "0x5555", "type": 3},
      {"task": 6, "program": "0x6666", "infoError": "0x8E0"},
      {"task": 7, "program": "0x7777", "type": 1, "irq": 3},
      {"task": 8, "program": "0x8888", "type": 4},
      {"task": 9, "program": "0x9999", "dataSize": 4, "params": ")" + Params(200) + R"("}]}}]}]})";

class TaskPageTest : public CpuSheetTest {
 protected:
  void SetUp() override {
    CpuSheetTest::SetUp();
    StartKrt32(kBench);
    sheet_ = Open(1);
    page_ = ShowPage(sheet_, "Tasks");
    ASSERT_NE(page_, nullptr);
  }
  HWND Item(int id) const { return ::GetDlgItem(page_, id); }
  // The tree as lines: two blanks per level, the text and the image index.
  Lines_ Tree() const {
    Lines_ lines;
    for (const UiDriver::TreeItem& item : UiDriver::TreeItems(Item(kTree))) {
      TVITEMA tv = {};
      tv.mask = TVIF_IMAGE;
      tv.hItem = item.handle;
      ::SendMessageA(Item(kTree), TVM_GETITEMA, 0, LPARAM(&tv));
      lines.push_back(std::string(2 * size_t(item.level), ' ') + item.text + " [" + std::to_string(tv.iImage) + "]");
    }
    return lines;
  }
  // The nodes down to a level.
  Lines_ TreeTo(int level) const {
    Lines_ lines;
    for (const std::string& l : Tree())
      if (l.find_first_not_of(' ') <= size_t(2 * level)) lines.push_back(l);
    return lines;
  }
  // Selects a node as the user's click does; the tree tells the page.
  void Select(const std::string& path) {
    HTREEITEM item = UiDriver::FindTreeItem(Item(kTree), path);
    ASSERT_NE(item, nullptr) << path;
    ::SendMessageA(Item(kTree), TVM_SELECTITEM, TVGN_CARET, LPARAM(item));
    Pump();
  }
  Lines_ Info() const { return UiDriver::Items(Item(kInfo)); }
  static bench::Task TaskAt(WORD task) {
    return bench::Bench::Current()->View(0, [&](const bench::Board* b) { return b->ModuleAt(1, 0)->cpu->tasks.at(task); });
  }
  std::vector<std::string> NewBoxes() {
    std::vector<std::string> texts;
    for (size_t i = seen_; i < boxes.Count(); ++i) texts.push_back(boxes.Boxes()[i].text);
    seen_ = boxes.Count();
    return texts;
  }
  // The context menu on a tree node: its items, choosing `text`.
  Lines_ Menu(const std::string& path, const std::string& text = "") {
    Lines_ items;
    ChooseMenu(text, &items);
    EXPECT_TRUE(ui.RightClickTreeItem(Item(kTree), path)) << path;
    Pump();
    return items;
  }

  HWND sheet_ = nullptr;
  HWND page_ = nullptr;
  size_t seen_ = 0;
};

TEST_F(TaskPageTest, TreesByTaskNumberAndByInterrupt) {
  EXPECT_EQ(UiDriver::Text(Item(kCount)), "9");  // tasks 1 to 9 less task 6, and the loader
  EXPECT_EQ(UiDriver::Items(Item(kSort)), (Lines_{"task number", "interrupt number"}));
  EXPECT_EQ(TreeTo(1), (Lines_{"Tasks [0]", "  Task 0 (0h) [2]", "  Task 1 (1h) [2]", "  Task 2 (2h) [3]",
                               "  Task 3 (3h) [4]", "  Task 4 (4h) [1]", "  Task 5 (5h) [1]", "  Task 7 (7h) [3]",
                               "  Task 8 (8h) [2]", "  Task 9 (9h) [2]", "  Task 32 (20h) [2]"}));
  const Lines_ tree = Tree();
  EXPECT_EQ(Lines_(tree.begin() + 1, tree.begin() + 6),
            (Lines_{"  Task 0 (0h) [2]", "    PDT [5]", "    TDT [6]", "    Parameter [7]", "    Data [8]"}));

  // By interrupt: a group per named vector that has tasks, the TI tasks on task 0's vector,
  // the NI tasks last; task 7's vector has no name and no group.
  ASSERT_TRUE(ui.ChooseInCombo(Item(kSort), "interrupt number"));
  Pump();
  EXPECT_EQ(TreeTo(2), (Lines_{"Tasks [0]", "  TIMER-A (Interrupt 78h) [9]", "    Task 4 (4h) [1]",
                               "    Task 5 (5h) [1]", "  COM2 (Interrupt 7bh) [9]", "    Task 2 (2h) [3]",
                               "  Tarbus (Interrupt 91h) [9]", "    Task 3 (3h) [4]", "  NI-Tasks [10]",
                               "    Task 0 (0h) [2]", "    Task 1 (1h) [2]", "    Task 8 (8h) [2]",
                               "    Task 9 (9h) [2]", "    Task 32 (20h) [2]"}));
  // A failing scan: its box, an empty tree.
  bench::Bench::Current()->Inject(bench::Fault{.call = "orb_get_installed_tasks", .code = 0x0109, .count = 1});
  ui.Click(Item(kUpdateList));
  Pump();
  ASSERT_EQ(NewBoxes().size(), 1u);
  EXPECT_TRUE(Tree().empty());
}

TEST_F(TaskPageTest, EachNodeShowsItsViewAndAFailingViewItsBox) {
  const struct {
    const char* path;
    const char* first;
    size_t lines;
  } views[] = {
      {"Tasks\\Task 1 (1h)", "Number of task:    1", 3},
      {"Tasks\\Task 1 (1h)\\PDT", "PDT", 19},
      {"Tasks\\Task 1 (1h)\\TDT", "TDT", 12},
      {"Tasks\\Task 9 (9h)\\Parameter", "Parameter", 5 + 200},
      {"Tasks\\Task 9 (9h)\\Data", "Data", 6 + 4},
      {"Tasks\\Task 0 (0h)", "Number of task:    0", 3},
      {"Tasks", nullptr, 0},
  };
  for (const auto& v : views) {
    SCOPED_TRACE(v.path);
    Select(v.path);
    const Lines_ info = Info();
    ASSERT_EQ(info.size(), v.lines);
    if (v.first) {
      EXPECT_EQ(info[0], v.first);
    }
  }
  Select("Tasks\\Task 9 (9h)\\Parameter");
  EXPECT_EQ(Info()[5 + 65], "0065 0041h\t065 41h 'A'");
  EXPECT_TRUE(NewBoxes().empty());

  // A group has no view either.
  ASSERT_TRUE(ui.ChooseInCombo(Item(kSort), "interrupt number"));
  Pump();
  Select("Tasks\\NI-Tasks\\Task 1 (1h)");
  Select("Tasks\\NI-Tasks");
  EXPECT_TRUE(Info().empty());
  EXPECT_TRUE(NewBoxes().empty());

  // A view whose lines the driver cannot give: its box and an empty list.
  bench::Bench::Current()->Inject(bench::Fault{.call = "orb_task_info", .code = 0x0109, .count = -1});
  Select("Tasks\\NI-Tasks\\Task 1 (1h)");
  bench::Bench::Current()->ClearFaults();
  const Lines_ shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("ERROR (0x109):", 0), 0u) << shown[0];
  EXPECT_TRUE(Info().empty());
}

TEST_F(TaskPageTest, TimerRefreshesTheSelectedViewInPlaceUntilARefreshFails) {
  EXPECT_EQ(UiDriver::Items(Item(kInterval)),
            (Lines_{"manual", "10 ms", "50 ms", "100 ms", "500 ms", "1 s", "5 s", "10 s"}));
  EXPECT_EQ(UiDriver::Text(Item(kInterval)), "manual");
  Select("Tasks\\Task 9 (9h)\\Parameter");
  ::SendMessageA(Item(kInfo), LB_SETTOPINDEX, 100, 0);
  ASSERT_TRUE(ui.ChooseInCombo(Item(kInterval), "500 ms"));
  Pump();
  // The module changes a byte; the next tick shows it, the list where it was.
  DWORD cpu = 0;
  ASSERT_EQ(orbcall::orb_connect_cpu(0, 1, 0, nullptr, &cpu) & 0xFFFF, 0u);
  ASSERT_EQ(orbcall::orb_write_par_uchar(cpu, 9, 120, 0x5A) & 0xFFFF, 0u);
  const std::string changed = "0120 0078h\t090 5ah 'Z'";
  EXPECT_TRUE(clock.AdvanceUntil([&] { Pump(); return Info().size() > 125 && Info()[125] == changed; }, 1000));
  EXPECT_EQ(::SendMessageA(Item(kInfo), LB_GETTOPINDEX, 0, 0), 100);
  const int64_t at = clock.Now();
  // A refresh that fails shows its box once, sets "manual" and ends the timer.
  bench::Bench::Current()->Inject(bench::Fault{.call = "orb_read_par_block", .code = 0x0109, .count = -1});
  EXPECT_TRUE(clock.AdvanceUntil([&] { Pump(); return boxes.Count() > 0; }, 1000));
  EXPECT_LE(clock.Now() - at, 500);
  EXPECT_EQ(UiDriver::Text(Item(kInterval)), "manual");
  clock.AdvanceUntil([&] { Pump(); return false; }, 2000);
  EXPECT_EQ(NewBoxes().size(), 1u);
  orbcall::orb_exit_cpu(&cpu);
}

TEST_F(TaskPageTest, ContextMenuWakesUpAndPutsToSleepByType) {
  EXPECT_EQ(Menu("Tasks\\Task 1 (1h)", "Wakeup"), (Lines_{"Wakeup", "Sleep"}));
  EXPECT_EQ(TaskAt(1).wakeups, 1u);
  Menu("Tasks\\Task 2 (2h)", "Sleep");
  EXPECT_EQ(TaskAt(2).state, 1);
  Menu("Tasks\\Task 3 (3h)", "Wakeup");  // a DI task wakes as an II task does
  EXPECT_EQ(TaskAt(3).wakeups, 1u);
  EXPECT_EQ(TaskAt(2).state, 1);  // the others stay as they are
  EXPECT_EQ(Info()[0], "Number of task:    3");  // the node was selected
  EXPECT_TRUE(NewBoxes().empty());

  // A TI task asks for its timing; Cancel wakes nothing, OK the values entered.
  Lines_ initial;
  ui.WhenShown("Wakup TI-Task", [&](HWND d) {
    for (int id : {1028, 1029, 1030, 1031}) initial.push_back(UiDriver::Text(::GetDlgItem(d, id)));
    ui.ClickButton(d, IDCANCEL);
  });
  Menu("Tasks\\Task 4 (4h)", "Wakeup");
  EXPECT_EQ(initial, (Lines_{"0", "1", "1", "0"}));
  EXPECT_EQ(TaskAt(4).wakeups, 0u);
  ui.WhenShown("Wakup TI-Task", [&](HWND d) {
    ui.TypeInto(::GetDlgItem(d, 1028), "7");
    ui.TypeInto(::GetDlgItem(d, 1029), "5");
    ui.TypeInto(::GetDlgItem(d, 1030), "250");
    ui.TypeInto(::GetDlgItem(d, 1031), "3");
    ui.ClickButton(d, IDOK);
  });
  Menu("Tasks\\Task 4 (4h)", "Wakeup");
  const bench::Task ti = TaskAt(4);
  EXPECT_EQ(ti.wakeups, 1u);
  ASSERT_TRUE(ti.tiWakeup);
  EXPECT_EQ(ti.tiWakeup->holdOff, 5u);
  EXPECT_EQ(ti.tiWakeup->interval, 250u);
  EXPECT_EQ(ti.tiWakeup->calls, 3u);
  EXPECT_EQ(ti.tiWakeup->priority, 7);

  // A type without a name is not woken; a refused call shows the driver's box.
  Menu("Tasks\\Task 8 (8h)", "Wakeup");
  EXPECT_EQ(NewBoxes(), (Lines_{"Sorry not implemented yet!"}));
  EXPECT_EQ(TaskAt(8).wakeups, 0u);
  bench::Bench::Current()->Inject(bench::Fault{.call = "orb_sleep_task", .code = 0x0109, .count = 1});
  Menu("Tasks\\Task 1 (1h)", "Sleep");
  ASSERT_EQ(NewBoxes().size(), 1u);
  EXPECT_EQ(TaskAt(1).state, 0);

  // The root and the views have no menu.
  EXPECT_TRUE(Menu("Tasks").empty());
  ASSERT_TRUE(ui.ClickTreeButton(Item(kTree), "Tasks\\Task 1 (1h)"));
  Pump();
  EXPECT_TRUE(Menu("Tasks\\Task 1 (1h)\\Data").empty());
  EXPECT_EQ(Info()[0], "Data");
}

TEST_F(TaskPageTest, DoubleClickChangesAParameterOrDataByte) {
  HWND list = Item(kInfo);
  Select("Tasks\\Task 9 (9h)\\Parameter");
  Lines_ shown;
  auto answer = [&](std::vector<std::string> texts) {
    ui.WhenShown("Change task parameter", [&, texts](HWND d) {
      shown.push_back(UiDriver::Text(::GetDlgItem(d, 1027)));
      for (const std::string& t : texts) {
        ui.TypeInto(::GetDlgItem(d, 1027), t);
        ui.ClickButton(d, IDOK);
      }
      if (::IsWindow(d)) ui.ClickButton(d, IDCANCEL);
    });
  };
  // Header lines open nothing: the next dialog to come is the byte line's.
  for (int header : {0, 1, 2, 3, 4}) {
    ui.DoubleClickItem(list, header);
    Pump();
  }
  answer({"zz", "1FF"});
  ui.DoubleClickItem(list, 5 + 17);
  Pump();
  EXPECT_EQ(shown, (Lines_{"11"}));
  EXPECT_EQ(NewBoxes(), (Lines_{"Error! Wrong input."}));
  EXPECT_EQ(TaskAt(9).params.at(17), 0xFF);  // the low byte
  EXPECT_EQ(Info()[5 + 17], "0017 0011h\t255 ffh ' '");

  Select("Tasks\\Task 9 (9h)\\Data");
  answer({"41"});
  ui.DoubleClickItem(list, 6 + 2);
  Pump();
  EXPECT_EQ(shown.back(), "0");
  EXPECT_EQ(TaskAt(9).data.at(2), 0x41);
  EXPECT_EQ(Info()[6 + 2], "0002 0002h\t065 41h 'A'");
  EXPECT_TRUE(NewBoxes().empty());

  // The general view's lines are no bytes.
  Select("Tasks\\Task 9 (9h)");
  const size_t before = shown.size();
  answer({"1"});
  ui.DoubleClickItem(list, 1);
  Pump();
  EXPECT_EQ(shown.size(), before);
}

}  // namespace
