// The Onboard programs page through its buttons: the programs into the board's flash and
// installed by the next reset as qvxcomld's loader installs them, installed now through
// qvxcomld, the autoload flag, the starter service, the INS file saved as, and the
// wizard's Finish.
#include <tuple>

#include "portcfg_fixture.h"
#include "task_loader.h"
#include "testing/wait.h"

namespace {

constexpr int kOnboard = 2;  // the Onboard programs page's index in the sheet
constexpr const char* kOffer = "The service 'QVXCOMLD.EXE' is not\ninstalled. Do you want to install it now?";

class Onboard : public Tasklist {
 protected:
  // Board 1 has a flash for programs (EEPROM word 27 = 0x410); board 2 has none. The bench
  // is shared through its file with qvxcomld's processes.
  const char* BenchText() const override {
    return R"({"boards": [
  {"board": 1, "kind": "QVX-6", "flash": true, "qvx": {"flash": {"sectorExp": 12}},
   "modules": [{"slot": 2, "layer": 0, "kind": "V-32", "version": 7,
                "eeprom": {"words": {"2": 1, "3": "0x1843", "8": 1, "9": 1}}}]},
  {"board": 2, "kind": "QVX-8",
   "modules": [{"slot": 3, "layer": 0, "kind": "V-48", "version": 2, "eeprom": {"words": {"2": "0x0301"}}}]}]})";
  }
  void SetUp() override {
    Tasklist::SetUp();
    // In the test's own home, which the fixture's set-up makes.
    const std::string file = home() + "/bench.json";
    // The flash's loader ships beside the programs.
    krt::testing::WriteHostFile(Programs("loader.lib"), Shipped("loader.lib"));
    krt::testing::WriteHostFile(file, BenchText());
    setenv("KRT32_BENCH", file.c_str(), 1);
    bench::Bench::Install(nullptr);
  }
  void TearDown() override {
    krt::testing::Machine::End();
    unsetenv("KRT32_BENCH");
    Tasklist::TearDown();
  }

  static HWND OnboardPage(HWND sheet) {
    Select(sheet, kOnboard);
    return Page(sheet);
  }
  // Each task of board 1 with its program, interrupt and parameter area.
  static std::map<uint16_t, std::tuple<uint16_t, uint16_t, std::vector<uint8_t>>> BoardTasks() {
    std::map<uint16_t, std::tuple<uint16_t, uint16_t, std::vector<uint8_t>>> out;
    bench::Bench::Current()->View(1, [&](const bench::Board* b) {
      for (const auto& [n, t] : b->qvx.tasks)
        if (n && n != 0x3FF) out[n] = {t.program, t.irq, t.params};
      return 0;
    });
    return out;
  }
  static bool ServiceInstalled() {
    SC_HANDLE manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = ::OpenServiceA(manager, "qvxcomld", SERVICE_QUERY_STATUS);
    if (service) ::CloseServiceHandle(service);
    ::CloseServiceHandle(manager);
    return service != nullptr;
  }
  static bool ClassRegistered() {
    HKEY key = nullptr;
    const bool found = ::RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{98B8F0DD-5A1F-11D3-AC3E-00500437F65B}", 0,
                                       KEY_READ, &key) == ERROR_SUCCESS;
    if (key) ::RegCloseKey(key);
    return found;
  }
  static DWORD Autoload() {
    HKEY key = nullptr;
    DWORD v = 0xDEAD, size = 4;
    ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kServices) + "\\Device0").c_str(), 0, KEY_READ, &key);
    ::RegQueryValueExA(key, "QvxComLd", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
    ::RegCloseKey(key);
    return v;
  }
};

// The flash button by bits 8 to 11 of the board's EEPROM word 27.
TEST_F(Onboard, TheFlashButtonByTheBoardsFlash) {
  WriteDevice("Device1", "COM6", 2, 2, 3);
  krt::testing::Machine::Reboot();
  struct Case {
    WORD board, slot, index;
    bool enabled;
  };
  for (const Case c : {Case{1, 2, 0, true}, Case{2, 3, 2, false}}) {
    SCOPED_TRACE(c.board);
    HWND sheet = Start(c.board, c.slot, c.index);
    ASSERT_NE(sheet, nullptr);
    UiDriver::RunUntilIdle();
    HWND page = OnboardPage(sheet);
    EXPECT_EQ(UiDriver::Enabled(::GetDlgItem(page, 1004)), c.enabled);
    EXPECT_FALSE(UiDriver::Enabled(::GetDlgItem(page, 1039)));  // no starter service
    ::DestroyWindow(sheet);
    qv8_exit();
  }
  EXPECT_TRUE(Texts().empty());  // the autoload flag is off: no offer
}

// "Flash EEPROM" leaves the programs in the flash; the next reset installs them with the
// tasks, parameter blocks and flags that qvxcomld's loader gives them from the program
// subkeys (TICKGEN.EXE's interrupt aside, which the INS file leaves 0).
TEST_F(Onboard, FlashEepromInstallsAtTheNextResetWhatTheLoaderInstalls) {
  HWND sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(Ins(sheet, 0), TRUE);  // the program subkeys
  EXPECT_EQ(qvxcomld::LoadPortTasks("COM5"), nullptr);
  auto loaded = BoardTasks();
  EXPECT_EQ(loaded.size(), 5u);
  ASSERT_EQ(qv6_reset(1, 0, 0, 0, 0, nullptr, "ROM", 100), 0);
  ASSERT_TRUE(BoardTasks().empty());

  ui_.ClickButton(OnboardPage(sheet), 1004);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Texts(), std::vector<std::string>{"Program files successfully\nburned into Flash Eeprom"});
  EXPECT_EQ(krt::testing::ReadHostFile(Programs("QV6FLASH.INS")).substr(0, 23), "M6DEVICE 1 TIMEOUT=50\r\n");
  ASSERT_EQ(qv6_reset(1, 0, 0, 0, 0, nullptr, "ROM", 100), 0);
  auto flashed = BoardTasks();
  ASSERT_EQ(std::get<1>(loaded[0x31]), 0x93);
  ASSERT_EQ(std::get<1>(flashed[0x31]), 0);
  std::get<1>(flashed[0x31]) = 0x93;
  EXPECT_EQ(flashed, loaded);
  bench::Bench::Current()->View(1, [&](const bench::Board* b) {
    EXPECT_EQ(b->qvx.tasks.at(0x20).flags, 0x988);  // SERLOOP.EXE in program format 6
    return 0;
  });

  // A failing flash run shows its own box, not the success box.
  bench::Fault fault;
  fault.call = "qv8_program_flash";
  fault.code = QVX_ERR_FLASH_PROTECTED;
  B().Inject(fault);
  const size_t before = Texts().size();
  ui_.ClickButton(OnboardPage(sheet), 1004);
  UiDriver::RunUntilIdle();
  const std::vector<std::string> after = Texts();
  ASSERT_GT(after.size(), before);
  EXPECT_NE(after.back(), "Program files successfully\nburned into Flash Eeprom");
}

// With a program missing: the message, no INS file, no flash, and the Tasklist page shown.
TEST_F(Onboard, AMissingProgramWritesNoFileAndProgramsNoFlash) {
  ::DeleteFileA("C:\\progs\\SVCREQ.EXE");
  HWND sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  std::string flash;
  auto flashBytes = [] {
    std::string out;
    bench::Bench::Current()->View(1, [&](const bench::Board* b) {
      for (uint32_t i = 0; i < 64; ++i) out.push_back(char(b->qvx.flash.ByteAt(i)));
      return 0;
    });
    return out;
  };
  flash = flashBytes();
  ui_.ClickButton(OnboardPage(sheet), 1004);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Texts(), std::vector<std::string>{
                         "Not all of the required\nonboard programs are present\nin the directory\n'C:\\progs\\'"});
  EXPECT_EQ(::GetFileAttributesA("C:\\progs\\QV6FLASH.INS"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(flashBytes(), flash);
  EXPECT_EQ(::SendMessageA(::GetDlgItem(sheet, 0x3020), TCM_GETCURSEL, 0, 0), kTasklist);
}

// "Install now": the offer to install the service, which qvxcomld registers; its
// LoadInterface installs the programs, and the page sees them run. The service is removed
// with qvxcomld unregistered; then, with qvxcomld neither registered nor running, the
// installation cannot connect.
TEST_F(Onboard, InstallNowThroughQvxcomldAndTheStarterService) {
  HWND sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(Ins(sheet, 0), TRUE);  // the program subkeys, as the device's installation writes them
  HWND page = OnboardPage(sheet);
  boxes_.Answer(IDYES);  // install the service
  ui_.ClickButton(page, 1006);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Texts(), (std::vector<std::string>{kOffer, "Communication tasks\nsuccessfully installed!"}));
  EXPECT_TRUE(ServiceInstalled());
  EXPECT_EQ(BoardTasks().size(), 5u);
  EXPECT_EQ(Ins(sheet, 1), TRUE);
  Select(sheet, 0);
  EXPECT_EQ(Item(Page(sheet), 1003), "installed");
  page = OnboardPage(sheet);
  EXPECT_TRUE(UiDriver::Enabled(::GetDlgItem(page, 1039)));

  boxes_.Answer(IDYES);
  ui_.ClickButton(page, 1039);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Texts().back(), "Do you really want to\nremove QVXCOMLD starter service?");
  EXPECT_FALSE(ServiceInstalled());
  EXPECT_FALSE(UiDriver::Enabled(::GetDlgItem(page, 1039)));
  EXPECT_TRUE(krt::testing::WaitUntil([] { return !ClassRegistered(); }, 30000));  // "/UnRegServer" ran
  krt::testing::Machine::End();

  boxes_.Answer(IDNO);  // no service
  ui_.ClickButton(page, 1006);
  UiDriver::RunUntilIdle();
  const std::vector<std::string> texts = Texts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[texts.size() - 2], kOffer);
  EXPECT_EQ(texts.back(), "Could not connect to QVXCOMLD\nPerhaps service is not installed!\n");
}

// The autoload box: written to the device subkey, and the service offered when ticked;
// without a device name nothing is written and no error shown, but the offer comes.
TEST_F(Onboard, TheAutoloadBox) {
  HWND sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  HWND page = OnboardPage(sheet);
  boxes_.Answer(IDNO);
  ui_.ClickButton(page, 1005);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Autoload(), 1u);
  EXPECT_EQ(Texts(), std::vector<std::string>{kOffer});
  ui_.ClickButton(page, 1005);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Autoload(), 0u);
  EXPECT_EQ(Texts().size(), 1u);  // no offer when unticked
  ::DestroyWindow(sheet);
  qv8_exit();

  // The wizard of an interface that was never installed.
  ::SHDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kServices) + "\\Device0").c_str());
  krt::testing::Machine::Reboot();
  boxes_.Answer(IDNO);
  ui_.When(WizardShown,
           [&] {
             HWND wizard = Visible(kWizardCaption);
             Select(wizard, kOnboard);
             ui_.ClickButton(Page(wizard), 1005);
             UiDriver::RunUntilIdle();
             ui_.ClickButton(wizard, IDCANCEL);
           });
  EXPECT_EQ(Start(1, 2, 0), nullptr);
  EXPECT_EQ(Texts(), (std::vector<std::string>{kOffer, kOffer}));
  // Nothing written anywhere in the driver's key.
  HKEY key = nullptr;
  EXPECT_NE(::RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kServices) + "\\Device0").c_str(), 0, KEY_READ, &key),
            ERROR_SUCCESS);
  ASSERT_EQ(::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kServices, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_NE(::RegQueryValueExA(key, "QvxComLd", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  ::RegCloseKey(key);
}

// "Save .INS file as...": the file with the board reset at the chosen path; the temporary
// file is deleted, also when the dialog is cancelled.
TEST_F(Onboard, SaveInsFileAs) {
  HWND sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  HWND page = OnboardPage(sheet);
  ASSERT_TRUE(::CreateDirectoryA("C:\\out", nullptr));
  files_.Answer("C:\\out\\MY.INS");
  files_.Cancel();
  ui_.ClickButton(page, 1007);
  UiDriver::RunUntilIdle();
  const std::string saved = krt::testing::ReadHostFile(home() + "/drive_c/out/MY.INS");
  EXPECT_EQ(saved.substr(0, 29), "M6DEVICE 1 TIMEOUT=50 RESET\r\n");
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 13);
  EXPECT_EQ(::GetFileAttributesA("C:\\progs\\QV6TEMP.INS"), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(files_.Count(), 1u);
  const user::FileDialogQuestion q = files_.Questions()[0];
  EXPECT_TRUE(q.request.save);
  EXPECT_EQ(q.defaultExtension, "INS");
  EXPECT_TRUE(q.request.filters.empty());
  EXPECT_EQ(q.flags & (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT), DWORD(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));

  ui_.ClickButton(page, 1007);  // cancelled
  UiDriver::RunUntilIdle();
  EXPECT_EQ(files_.Count(), 2u);
  EXPECT_EQ(::GetFileAttributesA("C:\\progs\\QV6TEMP.INS"), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(Texts().empty());
}

// The wizard runs General, Tasklist and Onboard programs; Finish installs the device, with
// its program subkeys, though no program was started.
TEST_F(Onboard, FinishingTheWizardInstallsTheDevice) {
  ::SHDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kServices) + "\\Device0").c_str());
  krt::testing::Machine::Reboot();
  std::vector<std::string> titles;
  ui_.When(WizardShown,
           [&] {
             HWND wizard = Visible(kWizardCaption);
             for (int step = 0; step < 2; ++step) {
               ::SendMessageA(wizard, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
               UiDriver::RunUntilIdle();
               HWND page = Page(wizard);
               titles.push_back(::GetDlgItem(page, 1016) ? "Tasklist" : ::GetDlgItem(page, 1037) ? "Onboard programs" : "?");
             }
             ::SendMessageA(wizard, PSM_PRESSBUTTON, PSBTN_FINISH, 0);
           });
  EXPECT_EQ(Start(1, 2, 0), nullptr);
  EXPECT_EQ(titles, (std::vector<std::string>{"Tasklist", "Onboard programs"}));
  EXPECT_EQ(Texts(), std::vector<std::string>{"Device successfully installed!\n"});
  HKEY key = nullptr;
  char com[16] = "";
  DWORD size = sizeof com;
  ASSERT_EQ(::RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kServices) + "\\Device0").c_str(), 0, KEY_READ, &key),
            ERROR_SUCCESS);
  ::RegQueryValueExA(key, "DosDevices", nullptr, nullptr, reinterpret_cast<BYTE*>(com), &size);
  ::RegCloseKey(key);
  EXPECT_EQ(DriverKnows(com), "Device0");
  EXPECT_EQ(::RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kServices) + "\\Device0\\QvxProg2").c_str(), 0,
                            KEY_READ, &key),
            ERROR_SUCCESS);
  ::RegCloseKey(key);
}

}  // namespace
