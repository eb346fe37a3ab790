// A_V49's entry and main dialog, opened by KRT32's plug-in host for a V-49 on a bench QVX-8:
// one dialog per slot, the driver task's installation, its version and its interrupt, and
// the configuration dialog over the module's EEPROM.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "v49_test_fixture.h"

namespace {

using namespace v49test;
using namespace v49;

class V49Entry : public V49Test {};

TEST_F(V49Entry, OneMainDialogPerSlotAndANewUnitAfterClosing) {
  StartOn(Bench());
  HWND main = OpenModule();
  ExpectMainDialog(main, kAssistant, IDC_MODEL, "V-49", IDC_DESCRIPTION, kDescription, IDC_PICTURE);
  EXPECT_TRUE(NewBoxes().empty());
  EXPECT_EQ(Program(kSlot), 1040);
  EXPECT_EQ(TaskIrq(kSlot), 125);  // the EEPROM's interrupt, free
  ExpectHelpTopic(main, "krt32_help_v49.htm");

  StartProc start = Entry();
  ASSERT_NE(start, nullptr);
  const std::string folder = DriverArgument();
  EXPECT_EQ(start(8, 11, folder.c_str(), 0, 0), nullptr);
  EXPECT_EQ(start(8, 0x10000 | kSlot, folder.c_str(), 0, 0), main) << "the slot is the argument's low word";
  EXPECT_TRUE(NewBoxes().empty());

  // Closed, the slot's next call makes a new unit, which finds the task taken now.
  ::SendMessageA(main, WM_CLOSE, 0, 0);
  UiDriver::RunUntilIdle();
  EXPECT_FALSE(::IsWindow(main));
  B().Change(0, [](bench::Board& b) {
    b.qvx.tasks[kSlot].program = 0x500;
    return bench::Code(0);
  });
  EXPECT_EQ(start(8, kSlot, folder.c_str(), 0, 0), nullptr);
  EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{kAnotherProgram});
}

// The driver task the entry installs or finds, by its version and what holds the task.
TEST_F(V49Entry, TheDriverTaskIsInstalledWhenNoneRunsAndMustBeRecentEnough) {
  struct Case {
    const char* name;
    std::string tasks;
    char version, revision;  // of the installation's file
    bool withFile;
    std::string box;         // empty: the main dialog opens
    UINT type;
  } cases[] = {
      {"version 50 revision E", "", '2', 'E', true, "", 0},
      {"version 51 revision A", "", '3', 'A', true, "", 0},
      {"version 50 revision D", "", '2', 'D', true, "Old version of driver task!", MB_OK},
      {"a running task of 51", R"({"task": 4, "program": 1040, "irq": 125, "version": 3, "revision": "A"})", '2', 'D',
       true, "", 0},
      {"a running task of 50 D", R"({"task": 4, "program": 1040, "irq": 125, "version": 2, "revision": "D"})", '2', 'E',
       true, "Old version of driver task!", MB_OK},
      {"another program on the task", R"({"task": 4, "program": 1280})", '2', 'E', true, kAnotherProgram,
       MB_ICONSTOP | MB_TASKMODAL},
      {"no driver file", "", '2', 'E', false, kNotInstalled, MB_ICONSTOP | MB_TASKMODAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartOn(Bench(ModuleWords500(), c.tasks), c.version, c.revision);
    if (!c.withFile) Frame().driverFolder = w32::HostToWindows(home() + "/empty").c_str();
    HWND main = OpenModule();
    const std::vector<krt::testing::Box> shown = NewBoxes();
    if (c.box.empty()) {
      EXPECT_NE(main, nullptr);
      EXPECT_TRUE(shown.empty());
    } else {
      EXPECT_EQ(main, nullptr);
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, c.box);
      EXPECT_EQ(shown[0].caption, kAppTitle);
      EXPECT_EQ(shown[0].type & (MB_ICONMASK | MB_TASKMODAL | MB_TYPEMASK), c.type);
      EXPECT_TRUE(PluginWindows().empty());
    }
    NextCase();
  }
}

// The interrupt the driver task gets: the EEPROM's when it is a free candidate, else the
// first free of 123, 124, 125, 126, 127, 121, 2.
TEST_F(V49Entry, TheInterruptSearch) {
  auto owners = [](std::vector<int> irqs) {
    std::string tasks;
    int task = 20;
    for (int irq : irqs)
      tasks += (tasks.empty() ? "" : ", ") + std::string(R"({"task": )") + std::to_string(task++) +
               R"(, "program": 1536, "irq": )" + std::to_string(irq) + "}";
    return tasks;
  };
  const std::vector<int> all = {123, 124, 125, 126, 127, 121, 2};
  struct Case {
    const char* name;
    int word10;
    std::vector<int> owned;
    int irq;  // 0: no interrupt, the box
  } cases[] = {
      {"EEPROM's 125 free", 125, {}, 125},
      {"EEPROM's 2 free", 2, {123}, 2},
      {"EEPROM's 125 owned", 125, {125}, 123},
      {"EEPROM's 125 and 123 owned", 125, {125, 123}, 124},
      {"no candidate in the EEPROM", 99, {}, 123},
      {"only 2 free", 0, {123, 124, 125, 126, 127, 121}, 2},
      {"all owned, the EEPROM's among them", 125, all, 0},
      {"all owned, no candidate in the EEPROM", 7, all, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartOn(Bench(ModuleWords500({{10, c.word10}}), owners(c.owned)));
    HWND main = OpenModule();
    if (c.irq) {
      EXPECT_NE(main, nullptr);
      EXPECT_EQ(TaskIrq(kSlot), c.irq);
      EXPECT_TRUE(NewBoxes().empty());
    } else {
      EXPECT_EQ(main, nullptr);
      EXPECT_EQ(Program(kSlot), 0);
      EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{"No interrupt for MDD task available!"});
    }
    NextCase();
  }
}

// A driver folder of any length: the file's path stays whole and the unit's fields behind
// it keep their values.
TEST_F(V49Entry, ADriverFolderLongerThanAHundredCharacters) {
  StartOn(Bench());
  const std::string host = home() + "/" + std::string(120, 'd') + "/driver";
  WriteDrivers(host);
  Frame().driverFolder = w32::HostToWindows(host).c_str();
  ASSERT_GT(std::string(Frame().driverFolder).size(), 100u);
  HWND main = OpenModule();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(Program(kSlot), 1040);
  EXPECT_EQ(TaskFile(kSlot), std::string(Frame().driverFolder) + "\\v049task.exe");
  EXPECT_EQ(TaskIrq(kSlot), 125);
  EXPECT_EQ(UiDriver::Text(main), kAssistant);
  EXPECT_TRUE(NewBoxes().empty());
}

}  // namespace
