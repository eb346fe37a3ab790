// The Windows CE flash page, through a sheet that a test plug-in builds as a creator
// would, against the bench's Windows CE modules: the check boxes and Start, Browse, the
// folder chooser, the run with its uploads and Bootwriter, FindmyFile, and the failures.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <shlobj.h>
#include <string>
#include <thread>
#include <vector>

#include "bench/boot_monitor.h"
#include "bench/wince.h"
#include "flash_wince_page.h"
#include "testing/boxes.h"
#include "testing/clock.h"
#include "testing/home.h"
#include "testing/ui_driver.h"
#include "testing/wait.h"
#include "tmodule_fixture.h"
#include "win32/clock.h"
#include "win32/path.h"

namespace {

using krt::testing::UiDriver;

constexpr DWORD kAddress = 0xC0A800DD, kMask = 0xFFFFFF00;

std::string P14Bench(const std::string& cpu = R"("os": "ce")") {
  return R"({ "boards": [ { "board": 6, "kind": "ORB-240", "modules": [
      { "slot": 1, "kind": "ORB-P14", "cpu": { )" +
         cpu + R"( }, "bootMonitor": { "com": 43 } } ] } ] })";
}

std::vector<std::string> Texts(const krt::testing::BoxResponder& boxes) {
  std::vector<std::string> out;
  for (const auto& b : boxes.Boxes()) out.push_back(b.text);
  return out;
}

class WinceFlashPage : public ModuleBenchTest {
 protected:
  void SetUp() override {
    ModuleBenchTest::SetUp();
    setenv("KRT32_LIBRARY_PATH",
           (krt::testing::BuildDir() + "/bin:" + krt::testing::BuildDir() + "/tests/tmodule_fixtures").c_str(), 1);
    UseBench(P14Bench());
    local_ = home() + "/local";
    File("nk.bin", std::string("image \r\n\x1A\xFF bytes", 17));
    File("drivers/orbwce/orbwce.dll", "orbwce driver");
    File("drivers/orbwce/orbwce.reg", "registry");
    File("drivers/orbwce/MDD/t_a06.dll", "mdd one");
    File("cezox/orbcezox/cezoxTask1.dll", "cezox task");
    // "Quorva" as the counting spells it: the upload finds it as "QUORVA".
    File("cezox/orbcezox/Quorva/zox.ini", "ini");
    File("cezox/orbcezox/Quorva/MDD/t_d02.dll", "mdd two");
  }
  void TearDown() override {
    if (sheet_ && ::IsWindow(sheet_)) ::DestroyWindow(sheet_);
    UiDriver::RunUntilIdle();
    ModuleBenchTest::TearDown();
  }
  void File(const std::string& name, const std::string& bytes) { krt::testing::WriteHostFile(local_ + "/" + name, bytes); }
  std::string Win(const std::string& name) const { return w32::HostToWindows(local_ + "/" + name); }

  void Open(bool setAddress = true, DWORD address = kAddress) {
    HMODULE fixture = LoadLibraryA("flash_wince_fixture");
    ASSERT_NE(fixture, nullptr) << w32::LastLoadErrorText();
    auto open = reinterpret_cast<HWND (*)(DWORD, DWORD, int)>(GetProcAddress(fixture, "wince_flash_open"));
    page_ = reinterpret_cast<CProppageFlashWinCE* (*)()>(GetProcAddress(fixture, "wince_flash_page"));
    ASSERT_TRUE(open && page_);
    sheet_ = open(address, kMask, setAddress);
    ASSERT_NE(sheet_, nullptr);
    ASSERT_TRUE(krt::testing::WaitUntil([&] { return UiDriver::Visible(Item(IDC_WCEFLASH_START)); }));
    // The platform's tab control takes the clicks over its whole area; the page is raised.
    ::SetWindowPos(::GetParent(Item(IDC_WCEFLASH_START)), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    UiDriver::RunUntilIdle();
  }
  HWND Item(int id) const { return UiDriver::Control(sheet_, id); }
  std::string Text(int id) const { return UiDriver::Text(Item(id)); }
  void Press(int id) {
    ui.Click(Item(id));
    UiDriver::RunUntilIdle();
  }
  // Checks a box and chooses its path through the responders.
  void Choose(int check, int browse, const std::string& path, bool folder) {
    Press(check);
    (void)folder;
    folders_.Answer(path);
    Press(browse);
  }
  void ChooseAll() {
    Choose(IDC_WCEFLASH_IMAGE_CHECK, IDC_WCEFLASH_IMAGE_BROWSE, Win("nk.bin"), false);
    Choose(IDC_WCEFLASH_DRIVER_CHECK, IDC_WCEFLASH_DRIVER_BROWSE, Win("drivers"), true);
    Choose(IDC_WCEFLASH_CEZOX_CHECK, IDC_WCEFLASH_CEZOX_BROWSE, Win("cezox"), true);
  }
  static std::optional<std::string> Module(const std::string& path) { return bench::WinceFile(6, 1, 0, path); }

  UiDriver ui;
  krt::testing::FileDialogResponder folders_;
  std::string local_;
  HWND sheet_ = nullptr;
  CProppageFlashWinCE* (*page_)() = nullptr;
};

TEST_F(WinceFlashPage, CheckBoxesAndStart) {
  Open();
  EXPECT_EQ(UiDriver::IpAddress(Item(IDC_WCEFLASH_MODULE_IP)), kAddress);
  EXPECT_EQ(UiDriver::IpAddress(Item(IDC_WCEFLASH_MASK)), kMask);
  for (int id : {IDC_WCEFLASH_MODULE_IP, IDC_WCEFLASH_MASK, IDC_WCEFLASH_LOCAL_IP}) EXPECT_FALSE(UiDriver::Visible(Item(id)));
  EXPECT_EQ(Text(IDC_WCEFLASH_IMAGE_BROWSE), "Broswe...");
  // Each step: a click, then Start's state and the image row's.
  struct Step {
    const char* what;
    int click;
    std::string answer;  // the Browse dialog's answer, when the click opens one
    bool start, imageEdit;
  } steps[] = {
      {"nothing yet", 0, "", false, false},
      {"image checked, no path", IDC_WCEFLASH_IMAGE_CHECK, "", false, true},
      {"image chosen", IDC_WCEFLASH_IMAGE_BROWSE, Win("nk.bin"), true, true},
      {"driver checked, no path", IDC_WCEFLASH_DRIVER_CHECK, "", false, true},
      {"driver chosen", IDC_WCEFLASH_DRIVER_BROWSE, Win("drivers"), true, true},
      {"image cleared: the driver has a path", IDC_WCEFLASH_IMAGE_CHECK, "", true, false},
      {"cezox checked, no path", IDC_WCEFLASH_CEZOX_CHECK, "", false, false},
      {"driver cleared: cezox has none", IDC_WCEFLASH_DRIVER_CHECK, "", false, false},
      {"cezox cleared: none checked", IDC_WCEFLASH_CEZOX_CHECK, "", false, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (!s.answer.empty()) folders_.Answer(s.answer);
    if (s.click) Press(s.click);
    EXPECT_EQ(UiDriver::Enabled(Item(IDC_WCEFLASH_START)), s.start);
    EXPECT_EQ(UiDriver::Enabled(Item(IDC_WCEFLASH_IMAGE_EDIT)), s.imageEdit);
  }
  // A cleared box forgets its path and empties its edit.
  EXPECT_EQ(Text(IDC_WCEFLASH_IMAGE_EDIT), "");
  EXPECT_TRUE(page_()->imagePath.IsEmpty());
  auto q = folders_.Questions();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].request.initialName, "*.bin");
  EXPECT_TRUE(q[0].flags & OFN_HIDEREADONLY);
  EXPECT_EQ(q[1].request.title, "Open WinCE Driver directory");
}

TEST_F(WinceFlashPage, FolderBrowserWithRootAndPreset) {
  struct Case {
    std::string root, preset, title, answer;
    bool ok;
  } cases[] = {
      {"", "", "", Win("drivers"), true},
      {Win("cezox"), Win("cezox/orbcezox"), "Pick", Win("cezox/orbcezox"), true},
      {Win("missing"), "", "Pick", Win("drivers"), false},  // a root that does not parse
      {"", "", "Pick", "", false},                          // cancelled
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root + " " + c.answer);
    krt::testing::FileDialogResponder files;
    if (c.answer.empty()) files.Cancel();
    else files.Answer(c.answer);
    CFolderBrowser b;
    b.root = c.root.c_str();
    b.preset = c.preset.c_str();
    b.title = c.title.c_str();
    EXPECT_EQ(b.Browse(), c.ok);
    if (c.ok) {
      EXPECT_EQ(std::string(b.path), c.answer);
    }
    if (c.root == Win("missing")) {
      EXPECT_EQ(files.Count(), 0u);
      continue;
    }
    ASSERT_EQ(files.Count(), 1u);
    EXPECT_EQ(files.Questions()[0].request.title, c.title.empty() ? "Open" : c.title);
  }
}

TEST_F(WinceFlashPage, ARunWithAllThree) {
  Open();
  ChooseAll();
  krt::testing::BoxResponder boxes;
  Press(IDC_WCEFLASH_START);
  EXPECT_EQ(Texts(boxes), std::vector<std::string>{"Please reset board to apply your changes"});
  EXPECT_TRUE(boxes.Boxes()[0].type & MB_ICONINFORMATION);
  EXPECT_EQ(Text(IDC_WCEFLASH_STATUS), "Loading Cezox Driver successfully completed");
  // The files byte for byte in their folders.
  EXPECT_EQ(Module("OnboardFlash\\nk.bin"), std::string("image \r\n\x1A\xFF bytes", 17));
  EXPECT_EQ(Module("OnboardFlash\\QUORVA\\orbwce.dll"), "orbwce driver");
  EXPECT_EQ(Module("OnboardFlash\\QUORVA\\orbwce.reg"), "registry");
  EXPECT_EQ(Module("OnboardFlash\\QUORVA\\MDD\\t_a06.dll"), "mdd one");
  EXPECT_EQ(Module("OnboardFlash\\cezoxtask1.dll"), "cezox task");
  EXPECT_EQ(Module("OnboardFlash\\QUORVA\\zox.ini"), "ini");
  EXPECT_EQ(Module("OnboardFlash\\QUORVA\\MDD\\t_d02.dll"), "mdd two");
  // Bootwriter made the file the module's image.
  EXPECT_EQ(bench::WinceImage(6, 1, 0), std::string("image \r\n\x1A\xFF bytes", 17));
  // A second process sees both.
  pid_t child = fork();
  if (child == 0) {
    bench::Bench::Install(nullptr);
    bench::UseBenchJson(P14Bench());
    const bool same = bench::WinceFile(6, 1, 0, "onboardflash\\quorva\\mdd\\T_D02.DLL") == "mdd two" &&
                      bench::WinceImage(6, 1, 0) == std::string("image \r\n\x1A\xFF bytes", 17);
    _exit(same ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(WinceFlashPage, TheImageAloneEndsAt100) {
  Open();
  Choose(IDC_WCEFLASH_IMAGE_CHECK, IDC_WCEFLASH_IMAGE_BROWSE, Win("nk.bin"), false);
  krt::testing::BoxResponder boxes;
  Press(IDC_WCEFLASH_START);
  EXPECT_EQ(UiDriver::Position(Item(IDC_WCEFLASH_PROGRESS)), 100);
  EXPECT_EQ(Text(IDC_WCEFLASH_STATUS), "WinCe Image successfully written");
  EXPECT_EQ(Texts(boxes), std::vector<std::string>{"Please reset board to apply your changes"});
}

}  // namespace
