// a_qvx_install: INS files run through A_QVX's export, as the suite calls it.
#include <gtest/gtest.h>

#include <string>

#include "ins_driver_fixture.h"
#include "testing/ui_driver.h"
#include "win32/file.h"
#include "win32/module.h"

namespace {

const char* kBench = R"({"boards": [
  {"board": 0, "kind": "ORB-238", "modules": [{"slot": 3, "kind": "ORB-P11"}]}]})";

class AQvxInstall : public InsDriverTest {
 protected:
  void SetUp() override {
    InsDriverTest::SetUp();
    UseBench(kBench);
  }
  static DWORD Install(const char* path, DWORD flags) {
    static const w32::LazyProc<DWORD(const char*, DWORD)> install("A_QVX", "a_qvx_install");
    return install(path, flags) & 0xFFFF;
  }
  static std::string Current() {
    char buffer[MAX_PATH + 1] = {};
    GetCurrentDirectoryA(sizeof buffer, buffer);
    return buffer;
  }
};

TEST_F(AQvxInstall, NamesInTheFileResolveAgainstItsFolder) {
  Write("sub/prog.bin", "program");
  std::string path = Write("sub/setup.ins",
                           "ORBCONNECTCPU BOARD=0 SLOT=3 LAYER=0\r\n"
                           "ORBINST FILE=\"PROG.BIN\" NO=5 TASK=120\r\n");
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  // The high half of the flags is not the interpreter's.
  EXPECT_EQ(Install("C:\\INS\\SUB\\SETUP.INS", 0xFFFF0004), 0u);
  EXPECT_EQ(Current(), "C:\\");
  B().View(0, [](const bench::Board* bd) {
    const auto& tasks = bd->ModuleAt(3, 0)->cpu->tasks;
    EXPECT_EQ(tasks.count(0x120), 1u);
    return 0;
  });
}

TEST_F(AQvxInstall, NoFileGives519AndKeepsTheFolder) {
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  krt::testing::BoxResponder boxes;
  EXPECT_EQ(Install("C:\\INS\\MISSING.INS", 0x17), 519u);
  EXPECT_EQ(boxes.Count(), 1u);
  krt::testing::FileDialogResponder dialogs;
  dialogs.Cancel();
  EXPECT_EQ(Install(nullptr, 0x17), 519u);
  EXPECT_EQ(boxes.Count(), 1u);  // a cancelled choice shows nothing
  ASSERT_EQ(dialogs.Count(), 1u);
  const auto question = dialogs.Questions()[0];
  EXPECT_EQ(question.request.title, "Open Quorva installation file ...");
  EXPECT_EQ(question.request.initialName, "*.ins");
  ASSERT_EQ(question.request.filters.size(), 1u);
  EXPECT_EQ(question.request.filters[0].first, "Quorva installation files (*.ins) ");
  EXPECT_EQ(question.request.filters[0].second, "*.ins");
  EXPECT_TRUE(question.flags & OFN_HIDEREADONLY);
  EXPECT_EQ(Install("", 0x17), 519u);
  EXPECT_EQ(Current(), "C:\\");
}

TEST_F(AQvxInstall, ChosenFileRunsAndItsFolderBecomesTheInsFolder) {
  std::string path = Write("chosen/check.ins", "ORBRESET BOARD=0\r\n");
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  krt::testing::FileDialogResponder dialogs;
  dialogs.Answer("C:\\INS\\CHOSEN\\CHECK.INS");
  EXPECT_EQ(Install(nullptr, 0x08), 0u);
  EXPECT_EQ(Current(), "C:\\");
  // KRT1's INS folder is now the chosen file's folder.
  static const w32::LazyProc<WORD(char*)> insPath("krt1", "GetInsPath");
  ASSERT_TRUE(insPath);
  char folder[MAX_PATH + 1] = {};
  insPath(folder);
  EXPECT_STRCASEEQ(folder, "C:\\INS\\CHOSEN");
}

TEST_F(AQvxInstall, SyntaxCheckReachesNoBoard) {
  std::string path = Write("check.ins", "ORBRESET BOARD=0\r\nORBCONNECTCPU BOARD=0 SLOT=4 LAYER=0\r\n");
  EXPECT_EQ(Install(path.c_str(), 0x08), 0u);
  B().View(0, [](const bench::Board* bd) {
    EXPECT_EQ(bd->readyAt, 0u);
    return 0;
  });
  EXPECT_EQ(Install(path.c_str(), 0x04), 0x0502u);  // executing: nothing at slot 4
}

}  // namespace
