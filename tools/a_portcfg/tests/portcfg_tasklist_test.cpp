// The Tasklist page through the sheet and its private message: the programs' tasks by slot
// and from the registry, the presence boxes and the program folder, the INS file line for
// line, the five program subkeys, whether the programs run, and the wizard's page.
#include "portcfg_fixture.h"
#include "testing/drives.h"

namespace {

// The tasks of the interface libraries by slot and index, or from the device's existing
// program subkeys where they hold those libraries.
TEST_F(Tasklist, TasksBySlotAndFromExistingPrograms) {
  struct Case {
    const char* name;
    WORD board, slot, index;
    DWORD prog1, task1, irq1, prog2, task2;  // existing subkeys; prog 0: none
    const char* shown;
  };
  const Case cases[] = {
      {"defaults, slot 2", 1, 2, 0, 0, 0, 0, 0, 0, "0x020 QV6P0500.LIB 0x302 QV6P0520.LIB 0x320 0x7D "},
      {"defaults, slot 3 index 2 of a QVX-8", 2, 3, 2, 0, 0, 0, 0, 0,
       "0x020 QV8P0500.LIB 0x303 QV8P0520.LIB 0x32A 0x7C "},
      {"taken from the registry", 1, 2, 0, 0x500, 0x377, 0x55, 0x520, 0x3AA,
       "0x020 QV6P0500.LIB 0x377 QV6P0520.LIB 0x3AA 0x55 "},
      {"other programs: defaults", 1, 2, 0, 0x501, 0x377, 0x55, 0x521, 0x3AA,
       "0x020 QV6P0500.LIB 0x302 QV6P0520.LIB 0x320 0x7D "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::SHDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kServices) + "\\Device0").c_str());
    WriteDevice("Device0", "COM5", c.index, c.board, c.slot);
    auto program = [](const char* subkey, DWORD nr, DWORD task, DWORD irq) {
      HKEY key = nullptr;
      ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(kServices) + "\\Device0\\" + subkey).c_str(), 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr);
      const char* name = "X.LIB";
      ::RegSetValueExA(key, "ProgName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), 6);
      const std::pair<const char*, DWORD> values[] = {
          {"ProgNr", nr}, {"TaskNr", task}, {"DataSize", 0}, {"Flags", 0x809}, {"IntNr", irq}};
      for (const auto& [n, v] : values) ::RegSetValueExA(key, n, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
      ::RegCloseKey(key);
    };
    if (c.prog1) {
      program("QvxProg1", c.prog1, c.task1, c.irq1);
      program("QvxProg2", c.prog2, c.task2, 0);
    }
    krt::testing::Machine::Reboot();
    boxes_.Answer(IDYES);  // the programs do not run: quit anyway
    HWND sheet = Start(c.board, c.slot, c.index);
    ASSERT_NE(sheet, nullptr);
    UiDriver::RunUntilIdle();
    EXPECT_EQ(Tasks(TasklistPage(sheet)), c.shown);
    EXPECT_EQ(UiDriver::Text(sheet), "Serial interface");
    ::SendMessageA(sheet, WM_CLOSE, 0, 0);
    UiDriver::RunUntilIdle();
    ASSERT_FALSE(::IsWindow(sheet));
    qv8_exit();
  }
}

// The INS file as written for the board's own interface 1 of board 2 and of board 11, with
// and without the reset; its full path comes back in the name.
class TasklistOwnInterface : public Tasklist {
 protected:
  const char* BenchText() const override {
    return R"({"boards": [{"board": 2, "kind": "QVX-6"}, {"board": 11, "kind": "QVX-6"}]})";
  }
  void WriteDevices() override {
    WriteDevice("Device0", "COM5", 1, 2, 0);
    WriteDevice("Device1", "COM6", 1, 11, 0);
  }
  void SetUp() override {
    types_ = {{2, 6}, {11, 6}};
    afterStart_ = [] {
      qv8_write_eeprom_copy(0, 23, 2);  // ESCC 85130
      qv8_write_eeprom_copy(0, 24, 0x1843);
    };
    Tasklist::SetUp();
  }
};

TEST_F(TasklistOwnInterface, TheInsFileLineForLine) {
  const std::string body =
      "M6INST QV6P0500.LIB 0500 0300 90 000000 00000809\r\n"
      "M6INST QV6P0520.LIB 0520 0311 00 000000 00000808\r\n"
      "M6PAR 0311 0004 00 05 00 03 00 01 01 02\r\n"
      "M6PAR 0311 0010 01 01 01 01 43 18\r\n"
      "M6PAR 0311 0018 80 25 00 00 08 01 00 00 00 00\r\n"
      "M6PAR 0311 0022 80 25 00 00 08 00 00 80 00 00 80 00 00 00 00 80 00 00\r\n"
      "M6PAR 0311 0034 FF 00 00 00 00 00 00 00\r\n"
      "M6INST SERLOOP.EXE 0600 0020 00 000000 00000988\r\n"
      "M6PAR 0020 0002 11 03\r\n"
      "M6PAR 0020 0012 31 00\r\n"
      "M6INST SVCREQ.EXE 0601 0030 00 000000 00000980\r\n"
      "M6INST TICKGEN.EXE 0602 0031 00 000000 00000983\r\n";
  struct Case {
    WORD board;
    WPARAM command;
    const char* first;
  };
  for (const Case c : {Case{2, 2, "M6DEVICE 2 TIMEOUT=50 RESET\r\n"}, Case{2, 3, "M6DEVICE 2 TIMEOUT=50\r\n"},
                       Case{11, 2, "M6DEVICE B TIMEOUT=50 RESET\r\n"}}) {
    SCOPED_TRACE(c.board * 10 + c.command);
    HWND sheet = Start(c.board, 0, 1);
    ASSERT_NE(sheet, nullptr);
    UiDriver::RunUntilIdle();
    CString name = "QV6TEMP.INS";
    ASSERT_EQ(Ins(sheet, c.command, &name), TRUE);
    EXPECT_EQ(std::string(name), "C:\\progs\\QV6TEMP.INS");
    EXPECT_EQ(krt::testing::ReadHostFile(Programs("QV6TEMP.INS")), c.first + body);
    ::DestroyWindow(sheet);
    qv8_exit();
  }
  EXPECT_TRUE(Texts().empty());
}

// The five program subkeys read back as the configuration gives them.
TEST_F(TasklistOwnInterface, TheProgramSubkeys) {
  HWND sheet = Start(2, 0, 1);
  ASSERT_NE(sheet, nullptr);
  UiDriver::RunUntilIdle();
  ASSERT_EQ(Ins(sheet, 0), TRUE);
  struct Program {
    const char* subkey;
    const char* name;
    DWORD nr, task, flags, irq, setPar, share;
    std::vector<std::vector<BYTE>> blocks;
  };
  const Program expected[] = {
      {"QvxProg0", "SERLOOP.EXE", 0x600, 0x20, 0x908, 0, 1, 0, {{0x02, 0x00, 0x11, 0x03}, {0x12, 0x00, 0x31, 0x00}}},
      {"QvxProg1", "QV6P0500.LIB", 0x500, 0x300, 0x809, 0x90, 0, 1, {}},
      {"QvxProg2",
       "QV6P0520.LIB",
       0x520,
       0x311,
       0x808,
       0,
       0,
       0,
       {{0x04, 0x00, 0x00, 0x05, 0x00, 0x03, 0x00, 0x01, 0x01, 0x02},
        {0x10, 0x00, 0x01, 0x01, 0x01, 0x01, 0x43, 0x18},
        {0x18, 0x00, 0x80, 0x25, 0x00, 0x00, 0x08, 0x01, 0x00, 0x00, 0x00, 0x00},
        {0x22, 0x00, 0x80, 0x25, 0x00, 0x00, 0x08, 0x00, 0x00, 0x80, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x80,
         0x00, 0x00},
        {0x34, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}},
      {"QvxProg3", "TICKGEN.EXE", 0x602, 0x31, 0x903, 0x93, 0, 1, {}},
      {"QvxProg4", "SVCREQ.EXE", 0x601, 0x30, 0x900, 0, 0, 1, {}},
  };
  for (const Program& p : expected) {
    SCOPED_TRACE(p.subkey);
    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kServices) + "\\Device0\\" + p.subkey).c_str(), 0,
                              KEY_READ, &key),
              ERROR_SUCCESS);
    char name[32] = "";
    DWORD size = sizeof name;
    ::RegQueryValueExA(key, "ProgName", nullptr, nullptr, reinterpret_cast<BYTE*>(name), &size);
    EXPECT_STREQ(name, p.name);
    auto dword = [&](const char* value) {
      DWORD v = 0xDEAD, n = 4, type = 0;
      ::RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&v), &n);
      return type == REG_DWORD ? v : 0xDEAD;
    };
    EXPECT_EQ(std::vector<DWORD>({dword("ProgNr"), dword("TaskNr"), dword("DataSize"), dword("Flags"), dword("IntNr"),
                                  dword("SetParIfLoaded"), dword("ShareTask")}),
              std::vector<DWORD>({p.nr, p.task, 0, p.flags, p.irq, p.setPar, p.share}));
    std::vector<std::vector<BYTE>> blocks;
    for (int i = 0;; ++i) {
      BYTE bytes[300];
      DWORD n = sizeof bytes;
      if (::RegQueryValueExA(key, ("ParBlock" + std::to_string(i)).c_str(), nullptr, nullptr, bytes, &n) !=
          ERROR_SUCCESS)
        break;
      blocks.emplace_back(bytes, bytes + n);
    }
    EXPECT_EQ(blocks, p.blocks);
    ::RegCloseKey(key);
  }
  ::DestroyWindow(sheet);
}

// The presence boxes follow the folder; a folder without a final "\" gains one; with a file
// missing no INS file is written.
TEST_F(Tasklist, PresenceBoxesFollowTheFolder) {
  ::DeleteFileA("C:\\progs\\TICKGEN.EXE");
  SetProgramFolder("C:\\progs");
  HWND sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  HWND page = TasklistPage(sheet);
  EXPECT_EQ(Item(page, 1016), "C:\\progs\\");
  EXPECT_EQ(Boxes(page), "10111");  // SERLOOP, TICKGEN, SVCREQ, P0500, P0520
  for (int id : {1032, 1033, 1034, 1035, 1036}) EXPECT_FALSE(UiDriver::Enabled(::GetDlgItem(page, id)));
  CString name = "QV6FLASH.INS";
  EXPECT_EQ(Ins(sheet, 3, &name), FALSE);
  EXPECT_EQ(Texts(), std::vector<std::string>{
                         "Not all of the required\nonboard programs are present\nin the directory\n'C:\\progs\\'"});
  EXPECT_EQ(::GetFileAttributesA("C:\\progs\\QV6FLASH.INS"), INVALID_FILE_ATTRIBUTES);
  // Typing another folder refreshes the boxes at each change.
  ::SetWindowTextA(::GetDlgItem(page, 1016), "C:\\nothing");
  EXPECT_EQ(Boxes(page), "00000");
  ::SetWindowTextA(::GetDlgItem(page, 1016), "");
  ::SetWindowTextA(::GetDlgItem(page, 1016), w32::HostToWindows(krt::testing::BuildDir() + "/driver").c_str());
  EXPECT_EQ(Boxes(page), "11111");
  // Leaving the page keeps the folder as shown.
  Select(sheet, 0);
  HKEY key = nullptr;
  ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Quorva\\KRT32\\COMCONF", 0, KEY_READ, &key);
  char folder[300] = "";
  DWORD size = sizeof folder;
  ::RegQueryValueExA(key, "SERLOOPPATH", nullptr, nullptr, reinterpret_cast<BYTE*>(folder), &size);
  ::RegCloseKey(key);
  EXPECT_EQ(std::string(folder), w32::HostToWindows(krt::testing::BuildDir() + "/driver"));
}

// A folder of any length: the INS file's path comes back whole (the sheet's buffer held 260
// characters); a file that cannot be created is false without a box.
TEST_F(Tasklist, AFolderOfAnyLengthAndAFileThatCannotBeCreated) {
  std::string host = home() + "/drive_c/progs", windows = "C:\\progs";
  while (windows.size() < 300) {
    host += "/" + std::string(40, 'f');
    windows += "\\" + std::string(40, 'f');
  }
  for (const std::string& f : FiveFiles(6)) krt::testing::WriteHostFile(host + "/" + f, Shipped(f));
  HWND sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  ::SetWindowTextA(::GetDlgItem(TasklistPage(sheet), 1016), windows.c_str());  // typed or browsed
  CString name = "QV6TEMP.INS";
  ASSERT_EQ(Ins(sheet, 2, &name), TRUE);
  EXPECT_EQ(std::string(name), windows + "\\QV6TEMP.INS");
  EXPECT_EQ(krt::testing::ReadHostFile(host + "/QV6TEMP.INS").substr(0, 29), "M6DEVICE 1 TIMEOUT=50 RESET\r\n");
  // A folder of that name stands where the file would go.
  ASSERT_TRUE(::CreateDirectoryA((windows + "\\QV6BUSY.INS").c_str(), nullptr));
  name = "QV6BUSY.INS";
  EXPECT_EQ(Ins(sheet, 2, &name), FALSE);
  EXPECT_TRUE(Texts().empty());
}

// Whether the programs run: all four asked for found, one missing, or a SERLOOP.EXE of
// another version, whose box comes at every activation of the page.
TEST_F(Tasklist, CheckCommTasksAsksTheBoard) {
  // SERLOOP.EXE 1.A: program 0x600 stamped '1', 'A'.
  std::string old = Shipped("SERLOOP.EXE");
  old[7] = 'A';
  krt::testing::WriteHostFile(Programs("OLDLOOP.EXE"), old);
  struct Case {
    const char* name;
    const char* serloop;  // "" none
    bool tickgen;
    LRESULT running;
  };
  const Case cases[] = {
      {"all run", "SERLOOP.EXE", true, TRUE},
      {"TICKGEN missing", "SERLOOP.EXE", false, FALSE},
      {"SERLOOP missing", "", true, FALSE},
      {"SERLOOP 1.A", "OLDLOOP.EXE", true, FALSE},
  };
  auto versionBoxes = [&] {
    size_t n = 0;
    for (const auto& b : boxes_.Boxes())
      n += b.text == "Unsupported version of\n'SERLOOP.EXE' used!\nPlease use Version 1.B" && b.caption == "QVXCOM";
    return n;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool wrongVersion = std::string(c.serloop) == "OLDLOOP.EXE";
    ASSERT_EQ(qv6_reset(1, 0, 0, 0, 0, nullptr, "ROM", 100), 0);
    if (*c.serloop) Run(c.serloop, 0x600, 0x20);
    Run("QV6P0500.LIB", 0x500, 0x302);
    Run("QV6P0520.LIB", 0x520, 0x320);
    if (c.tickgen) Run("TICKGEN.EXE", 0x602, 0x31);
    const size_t before = versionBoxes();
    HWND sheet = OpenSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(versionBoxes() > before, wrongVersion);
    EXPECT_EQ(Item(Page(sheet), 1003), c.running ? "installed" : "not installed");  // General's task status
    EXPECT_EQ(Ins(sheet, 1), c.running);
    // The box at every activation of the page.
    for (int again = 0; again < 2; ++again) {
      const size_t shown = versionBoxes();
      Select(sheet, 0);
      Select(sheet, kTasklist);
      EXPECT_EQ(versionBoxes(), shown + (wrongVersion ? 1 : 0));
    }
    ::DestroyWindow(sheet);
    qv8_exit();
  }
}

// The wizard's Tasklist page: a free communication task when the interface has none, Next
// refused while a file is missing, and the warning for a folder on a remote drive.
TEST_F(Tasklist, TheWizardsPage) {
  // Another interface of board 1 uses task 0x20.
  WriteDevice("Device1", "COM6", 1);
  HKEY key = nullptr;
  ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(kServices) + "\\Device1\\QvxProg0").c_str(), 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &key, nullptr);
  const DWORD task = 0x20;
  ::RegSetValueExA(key, "TaskNr", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&task), 4);
  ::RegCloseKey(key);
  ::SHDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kServices) + "\\Device0").c_str());
  krt::testing::Machine::Reboot();
  ::DeleteFileA("C:\\progs\\SVCREQ.EXE");
  krt::testing::DriveMap drives;  // N: a network drive

  std::string title, shownTask, afterNext, afterRemote;
  size_t boxesAfterNext = 0;
  ui_.When(WizardShown,
           [&] {
             HWND sheet = Visible(kWizardCaption);
             ::SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
             UiDriver::RunUntilIdle();
             HWND page = Page(sheet);
             title = UiDriver::Text(sheet);
             shownTask = Item(page, 1001);
             ::SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);  // SVCREQ.EXE missing
             UiDriver::RunUntilIdle();
             afterNext = UiDriver::Text(sheet);
             boxesAfterNext = boxes_.Count();
             HWND edit = ::GetDlgItem(page, 1016);
             for (const char* folder : {"C:\\progs\\", "N:\\progs"}) {  // a local one, then the remote one
               ::SetFocus(edit);
               ::SetWindowTextA(edit, folder);
               ::SetFocus(::GetDlgItem(page, 1000));
               UiDriver::RunUntilIdle();
             }
             ui_.ClickButton(sheet, IDCANCEL);
           });
  EXPECT_EQ(Start(1, 2, 0), nullptr);
  EXPECT_EQ(title, "Properties for Quorva Communication wizard - find onboard programs");
  EXPECT_EQ(shownTask, "0x021");
  EXPECT_EQ(afterNext, title);  // still on the page
  ASSERT_EQ(boxesAfterNext, 1u);
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "Not all onboard programs could be found!\nPlease choose directories and look at\ncheck marks "
                         "behind program names!",
                         "Onboard program path is not on a local harddisk.\nQVXCOMLD service or 'Install communication "
                         "tasks now'\nmay cause problems! You should copy the onboard\nprograms to your local harddisk "
                         "and change this path!\n"}));
}

// "&Browse...": the chooser for the five names; its folder becomes the program folder.
TEST_F(Tasklist, BrowseTakesTheChosenFolder) {
  SetProgramFolder("C:\\nothing\\");
  HWND sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  HWND page = TasklistPage(sheet);
  EXPECT_EQ(Boxes(page), "00000");
  files_.Answer("C:\\progs\\SERLOOP.EXE");
  ui_.ClickButton(page, 1000);
  UiDriver::RunUntilIdle();
  ASSERT_EQ(files_.Count(), 1u);
  const user::FileDialogQuestion q = files_.Questions()[0];
  EXPECT_EQ(q.request.title, "Select path");
  EXPECT_EQ(q.request.initialDir, "C:\\nothing\\");
  ASSERT_EQ(q.request.filters.size(), 2u);
  EXPECT_EQ(q.request.filters[0], (std::pair<std::string, std::string>{
                                      "Specified files only", "SERLOOP.EXE;TICKGEN.EXE;SVCREQ.EXE;QV6P0520.LIB;QV6P0500.LIB"}));
  EXPECT_TRUE(q.flags & OFN_ALLOWMULTISELECT);
  EXPECT_EQ(Item(page, 1016), "C:\\progs\\");
  EXPECT_EQ(Boxes(page), "11111");
  EXPECT_TRUE(g_tones.empty());
}

}  // namespace
