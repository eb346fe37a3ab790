// A_PORTCFG through its entry, on benches and machines built for each test: the Windows 95
// box, hardware detection, the driver check's rights and questions, the driver installed
// from the installation or the chooser, the installation wizard's General page, and the
// sheet of a device the driver knows: its Driver page, device installation and closing.
#include "portcfg_fixture.h"

namespace {


TEST_F(PortCfgEntry, TheWindows95LineGetsItsBoxAtEveryCall) {
  // Has to come before Start, which looks at the platform and stops there with the box.
  w32::SetPlatformIdForTesting(1);
  EXPECT_EQ(Start(1, 2, 0), nullptr);
  // Called again without qv8_exit in between: the box is not remembered as already shown.
  EXPECT_EQ(Start(1, 2, 0), nullptr);
  const std::vector<krt::testing::Box> shown = boxes_.Boxes();
  ASSERT_EQ(shown.size(), 2u);
  for (const auto& box : shown) {
    EXPECT_EQ(box.text, "The Quorva communication driver\ndoes not support\nWINDOWS 95 or WINDOWS 98");
    EXPECT_EQ(box.caption, "ERROR");
  }
  EXPECT_FALSE(ServiceExists());
}

TEST_F(PortCfgEntry, APositionWithoutASerialInterfaceGivesNoSheetAndNoBox) {
  struct Case {
    WORD board, slot, index;
  };
  // Slot 2 of board 1 and slot 3 of board 2 do carry serial interfaces, as other tests open them,
  // so for these two cases only the index is wrong. All four end silently, with neither a sheet
  // nor a box.
  for (const Case c : {Case{1, 1, 0}, Case{1, 2, 2}, Case{2, 3, 8}, Case{2, 4, 0}}) {
    EXPECT_EQ(Start(c.board, c.slot, c.index), nullptr) << c.board << "/" << c.slot << "/" << c.index;
    qv8_exit();
  }
  EXPECT_TRUE(Texts().empty());
}

TEST_F(PortCfgEntry, DriverCheckReportsMissingRightsOnceAndNoClosesTheQuestion) {
  {
    // The restriction lasts for this block only. The second half runs with full rights again and
    // so gets as far as the question.
    krt::testing::PlainUser plain;
    EXPECT_EQ(Start(1, 2, 0), nullptr);
    EXPECT_EQ(Texts(), std::vector<std::string>{"You do not have the required rights\nto install a driver!\n"});
  }
  // Answers are queued before the call that shows the box, because the box is answered while Start
  // is still running.
  boxes_.Answer(IDNO);
  qv8_exit();
  EXPECT_EQ(Start(1, 2, 0), nullptr);
  EXPECT_EQ(Texts().back(), kInstallNow);
  EXPECT_FALSE(ServiceExists());
}

TEST_F(PortCfgEntry, InstallsTheInstallationsDriverNotTheCurrentFoldersAndOpensTheWizard) {
  // A current folder holding another QVXCOM.SYS, as a file dialog or the flash
  // installation may leave it.
  krt::testing::WriteHostFile(home() + "/drive_c/ins/QVXCOM.SYS", "another driver");
  // A lookup by bare file name would find the other driver in this folder. The driver image
  // compared below shows which file was really copied.
  ASSERT_TRUE(::SetCurrentDirectoryA("C:\\ins"));
  boxes_.Answer(IDYES);  // install it now
  boxes_.Answer(IDNO);   // no reboot
  std::string texts[15];
  // The callback runs while the wizard is open, so the texts are copied out there and compared
  // after it has closed.
  const bool wizard = StartWizard(1, 2, 0, [&](HWND, HWND page) {
    // The order is that of the expected list below: 1014 gives the first text, 1013 the empty one
    // and 1012 "incorrectly installed". Entry 12 is not a text but the enabled state of control
    // 1001.
    const int ids[] = {1014, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1002, 1003, 1013, 1012};
    for (int i = 0; i < 12; ++i) texts[i] = Item(page, ids[i]);
    texts[12] = UiDriver::Enabled(::GetDlgItem(page, 1001)) ? "task enabled" : "task disabled";
  });
  ASSERT_TRUE(wizard);
  EXPECT_EQ(files_.Count(), 0u);  // no dialog
  EXPECT_EQ(DriverImage(), "installation's driver");
  EXPECT_TRUE(ServiceExists());
  EXPECT_EQ(Texts(), (std::vector<std::string>{kInstallNow, kCouldNotStart}));
  const std::vector<std::string> expected = {"[QVX-6]", "J-S11", "A", "1", "2", "0", "ESCC (85130)", "18.43 MHz",
                                             "SERLOOP.EXE", "not installed", "", "incorrectly installed",
                                             "task disabled"};
  // Only the first 13 of the 15 entries are filled, so only those are compared.
  EXPECT_EQ(std::vector<std::string>(texts, texts + 13), expected);
}

TEST_F(PortCfgEntry, TheDriverServiceAsCreated) {
  boxes_.Answer(IDYES);
  boxes_.Answer(IDNO);
  ASSERT_TRUE(StartWizard(2, 3, 2, [](HWND, HWND) {}));
  SC_HANDLE manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = ::OpenServiceA(manager, "QVXCOM", SERVICE_QUERY_CONFIG);
  ASSERT_NE(service, nullptr);
  // The query puts the strings behind the structure in the same buffer, and the structure's
  // pointers lead into it. The buffer must therefore be larger than the structure, aligned for it,
  // and alive until the last comparison.
  alignas(8) char buffer[4096];
  DWORD needed = 0;
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer);
  ASSERT_TRUE(::QueryServiceConfigA(service, config, sizeof buffer, &needed));
  EXPECT_EQ(config->dwServiceType, DWORD(SERVICE_KERNEL_DRIVER));
  EXPECT_EQ(config->dwStartType, DWORD(SERVICE_AUTO_START));
  EXPECT_EQ(config->dwErrorControl, DWORD(SERVICE_ERROR_NORMAL));
  EXPECT_STREQ(config->lpBinaryPathName, "C:\\WINDOWS\\SYSTEM32\\DRIVERS\\QVXCOM.SYS");
  EXPECT_STREQ(config->lpLoadOrderGroup, "Extended Base");
  EXPECT_STREQ(config->lpDisplayName, "Quorva Communication driver");
  ::CloseServiceHandle(service);
  ::CloseServiceHandle(manager);
}

TEST_F(PortCfgEntry, YesToTheRebootQuestionRebootsTheMachine) {
  EXPECT_FALSE(ServiceExists());  // the machine has booted
  // COM9 serves as a marker: a name defined this way is lost when the machine boots. If it is gone
  // at the end, the reboot really took place.
  ASSERT_TRUE(::DefineDosDeviceA(DDD_RAW_TARGET_PATH, "COM9", "\\Device\\Serial8"));
  boxes_.Answer(IDYES);
  boxes_.Answer(IDYES);  // reboot
  ASSERT_TRUE(StartWizard(1, 2, 0, [](HWND, HWND) {}));
  char target[64];
  EXPECT_EQ(::QueryDosDeviceA("COM9", target, sizeof target), 0u);  // the boot cleared the table
}

TEST_F(PortCfgEntry, TheChooserTakesOnlyQvxcomSysAndCancelLeavesNoService) {
  // Written and then deleted, which leaves the driver folder in place without the driver. The
  // installation then has nothing to copy and has to open the chooser.
  krt::testing::WriteHostFile(install_ + "/driver/QVXCOM.SYS", "");
  ::DeleteFileA((w32::HostToWindows(install_) + "\\driver\\QVXCOM.SYS").c_str());
  krt::testing::WriteHostFile(home() + "/drive_c/drv/OTHER.SYS", "other");
  files_.Answer("C:\\drv\\OTHER.SYS");
  // The second dialog is cancelled, so the refused first choice must not be installed after all.
  // One box answer is enough, because without an installed driver no reboot question follows.
  files_.Cancel();
  boxes_.Answer(IDYES);
  ASSERT_TRUE(StartWizard(1, 2, 0, [](HWND, HWND) {}));
  ASSERT_EQ(files_.Count(), 2u);  // the other name was refused: asked again
  const user::FileDialogQuestion q = files_.Questions()[0];
  EXPECT_EQ(q.request.title, "Search driver");
  EXPECT_EQ(q.request.initialName, "QVXCOM.SYS");
  ASSERT_EQ(q.request.filters.size(), 2u);
  EXPECT_EQ(q.request.filters[0], (std::pair<std::string, std::string>{"Specified file only", "QVXCOM.SYS"}));
  EXPECT_EQ(q.request.filters[1], (std::pair<std::string, std::string>{"All files (*.*)", "*.*"}));
  EXPECT_EQ(q.disabledControls, std::vector<int>{1152});
  // One tone for the one refused name. The next test has its first choice accepted and expects
  // none.
  EXPECT_EQ(g_tones, (std::vector<std::pair<DWORD, DWORD>>{{440, 100}}));
  EXPECT_FALSE(ServiceExists());
  EXPECT_EQ(Texts(), std::vector<std::string>{kInstallNow});
}

TEST_F(PortCfgEntry, TheChoosersQvxcomSysIsInstalled) {
  ::DeleteFileA((w32::HostToWindows(install_) + "\\driver\\QVXCOM.SYS").c_str());
  krt::testing::WriteHostFile(home() + "/drive_c/drv/qvxcom.sys", "chosen driver");
  // The lower-case name is accepted: the chooser compares the file name without regard to case.
  files_.Answer("C:\\drv\\qvxcom.sys");
  boxes_.Answer(IDYES);
  boxes_.Answer(IDNO);
  ASSERT_TRUE(StartWizard(1, 2, 0, [](HWND, HWND) {}));
  EXPECT_EQ(files_.Count(), 1u);
  EXPECT_TRUE(g_tones.empty());
  EXPECT_EQ(DriverImage(), "chosen driver");
  EXPECT_TRUE(ServiceExists());
}


TEST_F(PortCfgSheet, AKnownDeviceGetsTheModelessSheetOncePerPosition) {
  WriteDevice("Device1", "COM6", 1);
  krt::testing::Machine::Reboot();  // the driver starts with both devices
  HWND sheet = OpenSheet(0);
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(Texts().empty());
  EXPECT_TRUE(UiDriver::Visible(sheet));
  EXPECT_EQ(::SendMessageA(::GetDlgItem(sheet, 0x3020), TCM_GETITEMCOUNT, 0, 0), 5);  // General, Tasklist, Onboard programs, Driver, Test
  EXPECT_EQ(UiDriver::Text(::GetDlgItem(sheet, 1002)), "&Ok");
  EXPECT_EQ(UiDriver::Text(::GetDlgItem(sheet, 1001)), "&Cancel");
  EXPECT_NE(::SendMessageA(sheet, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_EQ(Item(Page(sheet), 1012), "OK");
  EXPECT_EQ(Item(Page(sheet), 1013), "QVXCOM 1.00");
  // A second Start for the same position returns the existing window, whereas another interface of
  // the same slot gets a sheet of its own.
  EXPECT_EQ(Start(1, 2, 0), sheet);  // the open sheet, activated
  HWND other = OpenSheet(1);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, sheet);
  // Nothing changed: only the board-side programs, which do not run yet, are asked for.
  boxes_.Answer(IDNO);
  ui_.ClickButton(other, 1002);
  // The click is only carried out once the messages have been processed, so the window may be
  // checked only after this.
  UiDriver::RunUntilIdle();
  EXPECT_TRUE(::IsWindow(other));
  // The comparison covers all boxes since the start of the test, so it also shows that opening
  // both sheets and activating one asked nothing.
  EXPECT_EQ(Texts(), std::vector<std::string>{
                         "You have not installed the\nnecessary realtime programs yet.\nDo you really want to quit?\n"});
  boxes_.Answer(IDYES);
  ui_.ClickButton(other, 1002);
  UiDriver::RunUntilIdle();
  EXPECT_FALSE(::IsWindow(other));
  EXPECT_TRUE(::IsWindow(sheet));
}

TEST_F(PortCfgSheet, TheSameComNameUnderAnotherSubkeyOrBoardIsNotTheDevice) {
  struct Case {
    const char* name;
    const char* subkey;
    DWORD board;
  };
  // The driver keeps what it read at its start. Each case boots it with COM5 under a wrong subkey
  // or board and then puts the right entry into the registry without another boot, so that driver
  // and registry disagree.
  for (const Case c : {Case{"another subkey", "Device7", 1}, Case{"another board", "Device0", 2}}) {
    // The driver's COM5 is another device than the interface's.
    ::SHDeleteKeyA(HKEY_LOCAL_MACHINE, (kServices + std::string("\\Device0")).c_str());
    WriteDevice(c.subkey, "COM5", 9, c.board);
    krt::testing::Machine::Reboot();
    ::SHDeleteKeyA(HKEY_LOCAL_MACHINE, (kServices + std::string("\\") + c.subkey).c_str());
    WriteDevice("Device0", "COM5", 0);
    // The wizard instead of the sheet shows that an equal COM name is not enough: subkey and board
    // must match too.
    bool wizard = StartWizard(1, 2, 0, [](HWND, HWND) {});
    EXPECT_TRUE(wizard) << c.name;
    qv8_exit();
  }
}

TEST_F(PortCfgSheet, InstallDeviceWritesTheSubkeyAndTheRestartedDriverKnowsIt) {
  HWND sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  // One digit for each button of the Driver page, the first being the one that installs.
  EXPECT_EQ(Enabling(sheet), "011");  // nothing to install
  Select(sheet, 0);
  ChooseCom(sheet, "COM7");
  EXPECT_EQ(Enabling(sheet), "111");  // the change may be installed
  ::SendMessageA(sheet, 0x7A54, 0, 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Device successfully installed!\n"});
  EXPECT_EQ(boxes_.Boxes().back().caption, "Quorva communication");
  // The new name is known under the old subkey and the old name is gone, so the device was changed
  // in place and not added a second time.
  EXPECT_EQ(DriverKnows("COM7"), "Device0");
  EXPECT_EQ(DriverKnows("COM5"), "");
  // Opening the port goes beyond the registry: the restarted driver really offers the new name.
  HANDLE port = ::CreateFileA("\\\\.\\COM7", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(port, INVALID_HANDLE_VALUE);
  ::CloseHandle(port);
  HKEY key = nullptr;
  ASSERT_EQ(::RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kServices) + "\\Device0").c_str(), 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD values = 0;
  ::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
  // The count catches values left over or added by the rewrite; a complete device has exactly
  // seven.
  EXPECT_EQ(values, 7u);
  ::RegCloseKey(key);
  // Installed: closing asks only for the board-side programs.
  boxes_.Answer(IDYES);
  ui_.ClickButton(sheet, 1002);
  UiDriver::RunUntilIdle();
  EXPECT_FALSE(::IsWindow(sheet));
  EXPECT_EQ(Texts().size(), 2u);
}

TEST_F(PortCfgSheet, ADriverThatWillNotStopAsksToRebootAndAFailedWriteFails) {
  HWND sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  // The driver now refuses to stop, so it cannot be restarted with the new settings and only a
  // reboot would help. The fault must be in place before the message that starts the installation.
  bench::Fault refuse;
  refuse.call = "qvxcomPrepareStop";
  refuse.code = 1;
  B().Inject(refuse);
  boxes_.Answer(IDNO);
  ::SendMessageA(sheet, 0x7A54, 0, 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{
                         "To use this device, your\nsystem has to be rebooted!\n\nDo you want to reboot now?"});
  // The device is no longer known: closing asks.
  boxes_.Answer(IDNO);
  ui_.ClickButton(sheet, 1002);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Texts().back(), "Do you really want to quit\nwithout installing the device?");
  ASSERT_TRUE(::IsWindow(sheet));
  {
    // The same installation without rights: now the write itself fails, and the sheet closes on
    // its own after the message.
    krt::testing::PlainUser plain;
    ::SendMessageA(sheet, 0x7A54, 0, 0);
    UiDriver::RunUntilIdle();
  }
  EXPECT_EQ(Texts().back(), "Failed to install device!");
  EXPECT_FALSE(::IsWindow(sheet));  // closed without a question
}

TEST_F(PortCfgSheet, ClosingAsksByState) {
  HWND sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  // The changed name is not installed yet. Ok therefore asks and stays open on No, while Cancel
  // drops the change without a question.
  ChooseCom(sheet, "COM8");
  Select(sheet, kDriverPage);
  boxes_.Answer(IDNO);
  ui_.ClickButton(sheet, 1002);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Texts(), std::vector<std::string>{"Do you really want to\nloose your changes?"});
  EXPECT_EQ(boxes_.Boxes().back().caption, "Quorva Communication");
  ASSERT_TRUE(::IsWindow(sheet));
  ui_.ClickButton(sheet, 1001);  // Cancel: no question
  UiDriver::RunUntilIdle();
  EXPECT_FALSE(::IsWindow(sheet));
  EXPECT_EQ(Texts().size(), 1u);

  // A wrong parameter in the registry: the communication program's task is not the device's.
  HKEY key = nullptr;
  ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(kServices) + "\\Device0\\QvxProg0").c_str(), 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &key, nullptr);
  // The driver is not restarted after this change, so it still knows the device and the sheet
  // opens. The error is found in the registry, which is read again after qv8_exit.
  const DWORD task = 0x21;
  ::RegSetValueExA(key, "TaskNr", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&task), sizeof task);
  ::RegCloseKey(key);
  qv8_exit();
  sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  boxes_.Answer(IDYES);
  ui_.ClickButton(sheet, 1002);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Texts().back(), "Device is not installed\ncorrectly. Do you really\nwant to quit?");
  EXPECT_FALSE(::IsWindow(sheet));
}

TEST_F(PortCfgSheet, TheRemoveButtons) {
  HWND sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  Select(sheet, kDriverPage);
  ui_.ClickButton(Page(sheet), 1008);  // remove the device
  UiDriver::RunUntilIdle();
  EXPECT_FALSE(::IsWindow(sheet));
  // An empty text means that the driver runs but has no such device. After the second half, where
  // the driver itself is removed, the answer is "no driver" instead.
  EXPECT_EQ(DriverKnows("COM5"), "");
  HKEY key = nullptr;
  EXPECT_NE(::RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kServices) + "\\Device0").c_str(), 0, KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_TRUE(Texts().empty());

  // The first half removed the device, so it is written again, and the reboot makes the driver
  // load it before the next sheet opens.
  WriteDevice("Device0", "COM5", 0);
  krt::testing::Machine::Reboot();
  qv8_exit();
  sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  Select(sheet, kDriverPage);
  // Only the question gets a queued answer; the second box is just a notice. Removing the single
  // device above showed no box at all.
  boxes_.Answer(IDYES);
  ui_.ClickButton(Page(sheet), 1009);  // remove the driver and its devices
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Do you really want to\nremove the driver and\nall its devices?",
                                                "QVXCOM.SYS has been removed.\nPlease reboot your system!"}));
  EXPECT_FALSE(::IsWindow(sheet));
  EXPECT_FALSE(ServiceExists());
  EXPECT_EQ(DriverKnows("COM5"), "no driver");
}

TEST_F(PortCfgSheet, APlainUserSeesTheSheetWithEveryDriverButtonDisabled) {
  // In force before the sheet opens, so the sheet is built without rights. It still opens, but the
  // two buttons that are enabled with full rights ("011") are disabled as well.
  krt::testing::PlainUser plain;
  HWND sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(Enabling(sheet), "000");
}

}  // namespace
