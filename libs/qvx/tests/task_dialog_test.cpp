// The task window through a_qvx_task: the tree of installed tasks by user level, the
// detail lines of a node and the change of a parameter or data byte on the bench.
#include <gtest/gtest.h>

#include <commctrl.h>

#include "item_window_fixture.h"

namespace {

using krt::testing::UiDriver;

const w32::LazyProc<ItemProc> Task("A_QVX", "a_qvx_task");

const char* kBench = R"({"boards": [{"board": 1, "kind": "QVX-6", "qvx": {"tasks": [
  {"task": 5, "program": 288, "dataSize": 4}, {"task": 7, "program": 290, "paramSize": 10001}]}}]})";

constexpr int kTree = 1088, kDetails = 1148;

class TaskDialog : public ItemWindowTest {
 protected:
  HWND Open() {
    UseBench(kBench);
    Start(6, 1);
    HWND w = Keep(Task(6));
    EXPECT_TRUE(IsWindow(w));
    return w;
  }
  static std::vector<std::string> Tree(HWND w) {
    std::vector<std::string> texts;
    for (const auto& item : UiDriver::TreeItems(GetDlgItem(w, kTree))) texts.push_back(item.text);
    return texts;
  }
  // Selects a node as the user's click would; the tree tells the window.
  static void Select(HWND w, const std::string& path) {
    HWND tree = GetDlgItem(w, kTree);
    HTREEITEM item = UiDriver::FindTreeItem(tree, path);
    ASSERT_NE(item, nullptr) << path;
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(item));
  }
  static std::vector<std::string> Details(HWND w) { return UiDriver::Items(GetDlgItem(w, kDetails)); }
  static uint8_t Param(uint16_t task, size_t offset, bool data = false) {
    uint8_t v = 0;
    B().View(1, [&](const bench::Board* b) {
      const auto& t = b->qvx.tasks.at(task);
      v = data ? t.data.at(offset) : t.params.at(offset);
      return bench::Code(0);
    });
    return v;
  }
};

TEST_F(TaskDialog, TreeListsTheInstalledTasksByUserLevel) {
  HWND w = Open();
  EXPECT_EQ(Text(w), "QVX-6 - Task informations");
  const std::vector<std::string> task5 = {"Task 5 (5 hex)", "PDT", "TDT", "Parameter", "Data"};
  std::vector<std::string> expected = {"Tasks"};
  expected.insert(expected.end(), task5.begin(), task5.end());
  expected.insert(expected.end(), {"Task 7 (7 hex)", "PDT", "TDT", "Parameter", "Data"});
  EXPECT_EQ(Tree(w), expected);
  EXPECT_EQ(Text(w, 1080), "2");
  EXPECT_EQ(Task(6), w);

  // A supervisor sees the operating system's task 0 too, after Update.
  SetLevel(1);
  Command(w, 1106);
  ASSERT_GT(Tree(w).size(), 6u);
  EXPECT_EQ(Tree(w)[1], "Task 0 (0 hex)");
  EXPECT_EQ(Text(w, 1080), "3");

  // The root shows nothing; a task its summary.
  Select(w, "Tasks");
  EXPECT_TRUE(Details(w).empty());
  Select(w, "Tasks\\Task 5 (5 hex)");
  EXPECT_EQ(Details(w).at(0), "Number of task: \t5");
  Select(w, "Tasks\\Task 7 (7 hex)\\Parameter");
  EXPECT_EQ(Details(w).back(), "Too many parameters");

  // A type the item does not serve is told so.
  SendMessageA(w, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(Task(16), nullptr);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].text, "Wrong parameter");
}

TEST_F(TaskDialog, ChangesAParameterAndADataByte) {
  HWND w = Open();
  HWND list = GetDlgItem(w, kDetails);
  Select(w, "Tasks\\Task 5 (5 hex)\\Parameter");
  const auto rows = Details(w);
  ASSERT_GT(rows.size(), 8u);
  ASSERT_EQ(rows[3], "Parameter:\tValue (hex):");

  // A heading row opens nothing: the next dialog to come is the byte row's.
  std::vector<std::string> shown;
  auto answer = [&](std::vector<const char*> texts) {
    ui_.WhenShown("Change task parameter", [&, texts](HWND d) {
      shown.push_back(Text(d, 1149));
      for (const char* t : texts) {
        ui_.TypeInto(GetDlgItem(d, 1149), t);
        UiDriver::RunUntilIdle();
        if (std::string(t) == "ABC") {
          EXPECT_EQ(Text(d, 1149), "AB");  // two digits at most
        }
        ui_.ClickButton(d, IDOK);
      }
    });
  };
  ui_.DoubleClickItem(list, 3);
  UiDriver::RunUntilIdle();
  EXPECT_TRUE(shown.empty());

  answer({"zz", "ABC"});
  ui_.DoubleClickItem(list, 4 + 3);
  UiDriver::RunUntilIdle();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "0");
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].text, "Error! Wrong input.");
  EXPECT_EQ(Param(5, 3), 0xAB);
  EXPECT_EQ(Details(w)[4 + 3], "3\tab");

  Select(w, "Tasks\\Task 5 (5 hex)\\Data");
  const auto data = Details(w);
  int first = -1;
  for (size_t i = 0; i < data.size(); ++i)
    if (data[i].rfind("0\t", 0) == 0) first = int(i);
  ASSERT_GE(first, 0);
  answer({"5A"});
  ui_.DoubleClickItem(list, first);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Param(5, 0, true), 0x5A);
  EXPECT_EQ(Details(w)[size_t(first)], "0\t5a");
}

}  // namespace
