// The Windows CE flash page, through a sheet that a test plug-in builds as a creator
// would, against the bench's Windows CE modules: the check boxes and Start, Browse, the
// folder chooser, the run with its uploads and Bootwriter, FindmyFile, and the failures.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <winsock2.h>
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

// The IP address control packs an address with its first field in the highest byte: C0 hex is 192
// and comes first, DD hex is 221 and comes last.
constexpr DWORD kAddress = 0xC0A800DD, kMask = 0xFFFFFF00;

// `cpu` is the inside of the "cpu" object, so a test can swap the operating system and leave the
// rest. The module is board 6, slot 1, CPU 0, the numbers that Module passes on, and its boot
// monitor is on COM 43, which the Failures test switches.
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

// The status text and the progress bar, watched: every text the status shows, and every
// position the bar takes (each once while it stays).
struct RunRecord {
  // All members are static because a window procedure receives no object, so one pair of controls
  // can be recorded at a time.
  static inline std::vector<std::string> status;
  static inline std::vector<int> positions;
  static inline WNDPROC statusProc = nullptr, progressProc = nullptr;
  static LRESULT CALLBACK Status(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Recorded before the text is passed on, and an empty string stands for a null pointer, so a
    // cleared field shows up in the list too.
    if (msg == WM_SETTEXT) status.push_back(lParam ? reinterpret_cast<const char*>(lParam) : "");
    return ::CallWindowProcA(statusProc, hwnd, msg, wParam, lParam);
  }
  static LRESULT CALLBACK Progress(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The control handles the message first, and its position is asked for afterwards: a step or a
    // delta does not carry the resulting position. The question goes straight to the saved
    // procedure and so is not recorded. Positions 0, 0, 50 are kept as 0, 50.
    const LRESULT result = ::CallWindowProcA(progressProc, hwnd, msg, wParam, lParam);
    if (msg == PBM_SETPOS || msg == PBM_STEPIT || msg == PBM_DELTAPOS) {
      const int at = int(::CallWindowProcA(progressProc, hwnd, PBM_GETPOS, 0, 0));
      if (positions.empty() || positions.back() != at) positions.push_back(at);
    }
    return result;
  }
  // Call it once for a pair of controls, after Open and before Start. A second call on the same
  // controls would save these procedures as the original ones, and each would then call itself
  // without end.
  static void Watch(HWND statusText, HWND progress) {
    status.clear();
    positions.clear();
    statusProc = WNDPROC(::SetWindowLongPtrA(statusText, GWLP_WNDPROC, LONG_PTR(&Status)));
    progressProc = WNDPROC(::SetWindowLongPtrA(progress, GWLP_WNDPROC, LONG_PTR(&Progress)));
  }
};

class WinceFlashPage : public ModuleBenchTest {
 protected:
  void SetUp() override {
    ModuleBenchTest::SetUp();
    // Set before Open loads the plug-in by its bare name from the second of these folders.
    setenv("KRT32_LIBRARY_PATH",
           (krt::testing::BuildDir() + "/bin:" + krt::testing::BuildDir() + "/tests/tmodule_fixtures").c_str(), 1);
    UseBench(P14Bench());
    local_ = home() + "/local";
    // The 17 bytes are the 16 written characters and the literal's closing zero. With a line end,
    // 1A hex, FF hex and a zero byte in it, the image would not survive a transfer as text
    // unchanged.
    File("nk.bin", std::string("image \r\n\x1A\xFF bytes", 17));
    // The lengths of these files are the steps the progress bar is tested for: 13 + 8 + 7 = 28 for
    // the driver and 10 + 3 + 7 = 20 for cezox. Changing a text changes the expected positions in
    // ARunWithAllThree.
    File("drivers/orbwce/orbwce.dll", "orbwce driver");
    File("drivers/orbwce/orbwce.reg", "registry");
    File("drivers/orbwce/MDD/t_a06.dll", "mdd one");
    File("cezox/orbcezox/cezoxTask1.dll", "cezox task");
    // "Quorva" as the counting spells it: the upload finds it as "QUORVA".
    File("cezox/orbcezox/Quorva/zox.ini", "ini");
    File("cezox/orbcezox/Quorva/MDD/t_d02.dll", "mdd two");
  }
  void TearDown() override {
    // A test may have destroyed the sheet already, so the handle is checked. The messages it
    // leaves are run before the bench is taken down.
    if (sheet_ && ::IsWindow(sheet_)) ::DestroyWindow(sheet_);
    UiDriver::RunUntilIdle();
    ModuleBenchTest::TearDown();
  }
  void File(const std::string& name, const std::string& bytes) { krt::testing::WriteHostFile(local_ + "/" + name, bytes); }
  std::string Win(const std::string& name) const { return w32::HostToWindows(local_ + "/" + name); }

  // With setAddress false the page is left without an address, as by a creator that forgets it.
  // The ASSERTs leave this helper and not the test, which goes on with the failure recorded.
  void Open(bool setAddress = true, DWORD address = kAddress) {
    HMODULE fixture = LoadLibraryA("flash_wince_fixture");
    ASSERT_NE(fixture, nullptr) << w32::LastLoadErrorText();
    // Neither cast is checked by the compiler, so both types must match the plug-in's exports.
    // page_ is a function that returns the page object, through which tests read its members
    // directly.
    auto open = reinterpret_cast<HWND (*)(DWORD, DWORD, int)>(GetProcAddress(fixture, "wince_flash_open"));
    page_ = reinterpret_cast<CProppageFlashWinCE* (*)()>(GetProcAddress(fixture, "wince_flash_page"));
    ASSERT_TRUE(open && page_);
    sheet_ = open(address, kMask, setAddress);
    ASSERT_NE(sheet_, nullptr);
    // Start becoming visible is the sign that the page exists; before that, the raising and the
    // clicks that follow would have no window to act on.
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
  void Choose(int check, int browse, const std::string& path) {
    // The click toggles the box, so Choose expects it to be clear; on a checked one it would drop
    // the path. The answer is given before the Browse press, because the dialog opens and ends
    // inside that press.
    Press(check);
    folders_.Answer(path);
    Press(browse);
  }
  void ChooseAll() {
    Choose(IDC_WCEFLASH_IMAGE_CHECK, IDC_WCEFLASH_IMAGE_BROWSE, Win("nk.bin"));
    Choose(IDC_WCEFLASH_DRIVER_CHECK, IDC_WCEFLASH_DRIVER_BROWSE, Win("drivers"));
    Choose(IDC_WCEFLASH_CEZOX_CHECK, IDC_WCEFLASH_CEZOX_BROWSE, Win("cezox"));
  }
  // Gives the bytes of a file on the module, or no value when the file does not exist, which lets
  // a test tell a missing file from an empty one.
  static std::optional<std::string> Module(const std::string& path) { return bench::WinceFile(6, 1, 0, path); }

  UiDriver ui;
  // Answers both kinds of dialog the page opens: the file dialog for the image and the folder
  // chooser for the two drivers.
  krt::testing::FileDialogResponder folders_;
  std::string local_;
  HWND sheet_ = nullptr;
  CProppageFlashWinCE* (*page_)() = nullptr;
};

TEST_F(WinceFlashPage, CheckBoxesAndStart) {
  Open();
  EXPECT_EQ(UiDriver::IpAddress(Item(IDC_WCEFLASH_MODULE_IP)), kAddress);
  EXPECT_EQ(UiDriver::IpAddress(Item(IDC_WCEFLASH_MASK)), kMask);
  // The address fields hold their values though the user does not see them, so they are read
  // through the controls and not from the screen.
  for (int id : {IDC_WCEFLASH_MODULE_IP, IDC_WCEFLASH_MASK, IDC_WCEFLASH_LOCAL_IP}) EXPECT_FALSE(UiDriver::Visible(Item(id)));
  EXPECT_EQ(Text(IDC_WCEFLASH_IMAGE_BROWSE), "Broswe...");
  // Each step: a click, then Start's state and the image row's.
  struct Step {
    const char* what;
    // 0 means no click, so the first row checks the page as it opens. Each later row builds on the
    // state the rows before it left, so their order matters.
    int click;
    std::string answer;  // the Browse dialog's answer, when the click opens one
    // Start needs at least one checked box and a path for each checked one. Clearing the image
    // therefore enables nothing new while the driver keeps its path, and checking cezox without a
    // path disables Start again. The image edit follows the image box alone.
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
    // Given only for a click that opens a dialog; an unused answer would be left for a later one.
    if (!s.answer.empty()) folders_.Answer(s.answer);
    if (s.click) Press(s.click);
    EXPECT_EQ(UiDriver::Enabled(Item(IDC_WCEFLASH_START)), s.start);
    EXPECT_EQ(UiDriver::Enabled(Item(IDC_WCEFLASH_IMAGE_EDIT)), s.imageEdit);
  }
  // A cleared box forgets its path and empties its edit.
  EXPECT_EQ(Text(IDC_WCEFLASH_IMAGE_EDIT), "");
  EXPECT_TRUE(page_()->imagePath.IsEmpty());
  auto q = folders_.Questions();
  // The two Browse clicks, image and then driver. The cezox row is checked but not browsed, so it
  // adds no dialog.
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
    // A responder for this case alone, in place of the fixture's, so that its count starts at 0
    // and an unused answer does not reach the next case.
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
    // A false result has two causes, told apart by the count: a root that cannot be parsed fails
    // before any dialog opens, while a cancelled chooser has opened one.
    if (c.root == Win("missing")) {
      EXPECT_EQ(files.Count(), 0u);
      continue;
    }
    ASSERT_EQ(files.Count(), 1u);
    // With no title given, the dialog falls back on "Open".
    EXPECT_EQ(files.Questions()[0].request.title, c.title.empty() ? "Open" : c.title);
  }
}

TEST_F(WinceFlashPage, ARunWithAllThree) {
  Open();
  ChooseAll();
  krt::testing::BoxResponder boxes;
  // Placed after the choices, so that the lists hold what the run itself writes, starting with the
  // cleared status and the bar at 0.
  RunRecord::Watch(Item(IDC_WCEFLASH_STATUS), Item(IDC_WCEFLASH_PROGRESS));
  Press(IDC_WCEFLASH_START);
  EXPECT_EQ(Texts(boxes), std::vector<std::string>{"Please reset board to apply your changes"});
  EXPECT_TRUE(boxes.Boxes()[0].type & MB_ICONINFORMATION);
  // The image at 50, flashed at 100; each driver from 0 by its files' lengths, in the
  // order Windows lists them (orbwce.dll 13, orbwce.reg 8, MDD's t_a06.dll 7; the task 10,
  // Quorva's zox.ini 3, its MDD's t_d02.dll 7).
  EXPECT_EQ(RunRecord::positions, (std::vector<int>{0, 50, 100, 0, 13, 21, 28, 0, 10, 13, 20}));
  const std::string wait = "     Please Wait...";
  // The order shows the path of a run: the image is loaded and written through Bootwriter first,
  // then the driver, then cezox. The task appears as "cezoxtask1.dll" though the local file has a
  // capital T, while the other names are shown as their folders list them.
  EXPECT_EQ(RunRecord::status, (std::vector<std::string>{"",
                                                          "Loading File: nk.bin" + wait,
                                                          "",
                                                          "Writing WinCe Image" + wait,
                                                          "WinCe Image successfully written",
                                                          "Loading File: orbwce.dll" + wait,
                                                          "Loading File: orbwce.reg" + wait,
                                                          "Loading File: t_a06.dll" + wait,
                                                          "Loading WinCe Driver successfully completed",
                                                          "Loading File: cezoxtask1.dll" + wait,
                                                          "Loading File: zox.ini" + wait,
                                                          "Loading File: t_d02.dll" + wait,
                                                          "Loading Cezox Driver successfully completed"}));
  // What the module's Telnet server got: the negotiation, then Bootwriter's command line.
  EXPECT_EQ(bench::WinceTelnetReceived(6, 1, 0),
            std::vector<std::string>{"\xFF\xFD\x01\xFF\xFD\x03\\OnboardFlash\\QUORVA\\Bootwriter \\OnboardFlash\\nk.bin\r\n"});
  // The files byte for byte in their folders.
  EXPECT_EQ(Module("OnboardFlash\\nk.bin"), std::string("image \r\n\x1A\xFF bytes", 17));
  EXPECT_EQ(Module("OnboardFlash\\QUORVA\\orbwce.dll"), "orbwce driver");
  EXPECT_EQ(Module("OnboardFlash\\QUORVA\\orbwce.reg"), "registry");
  EXPECT_EQ(Module("OnboardFlash\\QUORVA\\MDD\\t_a06.dll"), "mdd one");
  // The task lies directly in OnboardFlash; the driver's files and those of cezox's Quorva folder
  // share the folder QUORVA, and their MDD subfolders are merged there.
  EXPECT_EQ(Module("OnboardFlash\\cezoxtask1.dll"), "cezox task");
  EXPECT_EQ(Module("OnboardFlash\\QUORVA\\zox.ini"), "ini");
  EXPECT_EQ(Module("OnboardFlash\\QUORVA\\MDD\\t_d02.dll"), "mdd two");
  // Bootwriter made the file the module's image.
  EXPECT_EQ(bench::WinceImage(6, 1, 0), std::string("image \r\n\x1A\xFF bytes", 17));
  // A second process sees both.
  pid_t child = fork();
  if (child == 0) {
    // The child drops the bench it inherited and makes one from the same JSON, so what it finds
    // must come from storage that outlives a process and not from copied memory. The changed case
    // in the path also checks that names are compared without regard to it.
    bench::Bench::Install(nullptr);
    bench::UseBenchJson(P14Bench());
    const bool same = bench::WinceFile(6, 1, 0, "onboardflash\\quorva\\mdd\\T_D02.DLL") == "mdd two" &&
                      bench::WinceImage(6, 1, 0) == std::string("image \r\n\x1A\xFF bytes", 17);
    // _exit ends the child without running the test program's exit handlers. The result travels in
    // the exit code, because a failed EXPECT in the child would not be seen by the parent.
    _exit(same ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(WinceFlashPage, TheImageAloneEndsAt100) {
  Open();
  Choose(IDC_WCEFLASH_IMAGE_CHECK, IDC_WCEFLASH_IMAGE_BROWSE, Win("nk.bin"));
  krt::testing::BoxResponder boxes;
  Press(IDC_WCEFLASH_START);
  // No driver follows, so nothing sets the bar back to 0 after the image.
  EXPECT_EQ(UiDriver::Position(Item(IDC_WCEFLASH_PROGRESS)), 100);
  EXPECT_EQ(Text(IDC_WCEFLASH_STATUS), "WinCe Image successfully written");
  EXPECT_EQ(Texts(boxes), std::vector<std::string>{"Please reset board to apply your changes"});
}


// FindmyFile over made trees: the folder that holds the key file, found from the folder
// chosen or through the subfolders it looks into, and the bytes it counts for the upload.
TEST_F(WinceFlashPage, FindmyFileFindsTheKeyFolderAndCountsTheBytes) {
  Open();
  struct Case {
    const char* what;
    // Pairs of a path and the file's content. The content's length is what gets counted, so "13
    // bytes here" is 13 characters long.
    std::vector<std::pair<std::string, std::string>> tree;
    std::string chosen, key, found;  // below the case's folder
    // `total` includes `task`. In the Onboard Flash case the task's 10, zox.ini's 3 and MDD's 7
    // make 20, and readme.txt beside the task adds nothing.
    int total, task;
  } cases[] = {
      {"the key file's own folder: every file, MDD's too",
       {{"orbwce/orbwce.dll", "13 bytes here"}, {"orbwce/orbwce.reg", "8 bytes."}, {"orbwce/MDD/t_a06.dll", "7 bytes"}},
       "orbwce", "orbwce.dll", "orbwce", 28, 0},
      {"one level above, through orbwce",
       {{"orbwce/orbwce.dll", "13 bytes here"}, {"orbwce/MDD/t_a06.dll", "7 bytes"}, {"misc/orbwce.dll", "x"}},
       "", "orbwce.dll", "orbwce", 20, 0},
      {"two levels above, through Onboard Flash ORB-P14 and orbcezox",
       {{"Onboard Flash ORB-P14/orbcezox/cezoxTask1.dll", "10 bytes.."},
        {"Onboard Flash ORB-P14/orbcezox/readme.txt", "not counted"},
        {"Onboard Flash ORB-P14/orbcezox/Quorva/zox.ini", "3b."},
        {"Onboard Flash ORB-P14/orbcezox/Quorva/MDD/t_d02.dll", "7 bytes"}},
       "", "cezoxtask1.dll", "Onboard Flash ORB-P14/orbcezox", 20, 10},
      // Inside "Onboard Flash ORB-P14" any name from "Cezox" on is looked into ("Apps" is
      // not), and the last one looked into wins.
      {"inside Onboard Flash ORB-P14, names from Cezox on",
       {{"Onboard Flash ORB-P14/Apps/cezoxTask1.dll", "apps"}, {"Onboard Flash ORB-P14/Cezox/cezoxTask1.dll", "10 bytes.."}},
       "Onboard Flash ORB-P14", "cezoxtask1.dll", "Onboard Flash ORB-P14/Cezox", 10, 10},
      {"the last subfolder looked into wins, key or not (the counts stand)",
       {{"Onboard Flash ORB-P14/Cezox/cezoxTask1.dll", "10 bytes.."}, {"Onboard Flash ORB-P14/Zeta/other.dll", "z"}},
       "Onboard Flash ORB-P14", "cezoxtask1.dll", "Onboard Flash ORB-P14/Zeta", 10, 10},
      {"no key file anywhere: the folder chosen, nothing counted",
       {{"misc/orbwce.dll", "elsewhere"}, {"notes.txt", "n"}}, "", "orbwce.dll", "", 0, 0},
  };
  // Numbers the folders find0, find1 and so on, so that one case's tree cannot be found by the
  // next.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string base = "find" + std::to_string(n++);
    for (const auto& [name, bytes] : c.tree) File(base + "/" + name, bytes);
    // An empty path means the case's folder itself; joining it would leave a slash at the end and
    // spoil the comparison.
    auto under = [&](const std::string& path) { return Win(path.empty() ? base : base + "/" + path); };
    CProppageFlashWinCE& page = *page_();
    // One page serves all cases, so the counts of the case before are cleared; the search is
    // called directly here, without Start.
    page.totalBytes = page.taskSize = 0;
    EXPECT_EQ(std::string(page.FindmyFile(under(c.chosen).c_str(), c.key.c_str())), under(c.found));
    EXPECT_EQ(page.totalBytes, c.total);
    EXPECT_EQ(page.taskSize, c.task);
    // Both must be back at 0 when the search returns, since the next case uses the same page and
    // has to start from the top again.
    EXPECT_EQ(page.depth, 0);
    EXPECT_EQ(page.inSubfolder, 0);
  }
}

// A Cezox driver whose files exceed the counted total (its "QUORVA" is not counted as
// "Quorva" would be): "Fatal Error", and the upload goes on.
TEST_F(WinceFlashPage, FilesBeyondTheCountedTotalShowFatalErrorAndGoOn) {
  // The three files have 10 + 3 + 7 = 20 bytes.
  File("big/orbcezox/cezoxTask1.dll", "10 bytes..");
  File("big/orbcezox/QUORVA/zox.ini", "3b.");
  File("big/orbcezox/QUORVA/MDD/t_d02.dll", "7 bytes");
  Open();
  Choose(IDC_WCEFLASH_CEZOX_CHECK, IDC_WCEFLASH_CEZOX_BROWSE, Win("big"));
  krt::testing::BoxResponder boxes;
  Press(IDC_WCEFLASH_START);
  // 10 + 7: the 3 bytes of zox.ini are left out of the count but still uploaded, so the run
  // reaches 20 against a total of 17.
  EXPECT_EQ(page_()->totalBytes, 17);  // the task and MDD's file
  EXPECT_EQ(Texts(boxes), (std::vector<std::string>{"Fatal Error", "Please reset board to apply your changes"}));
  // The last file arrived too, which shows that the error box does not end the upload.
  EXPECT_EQ(Module("OnboardFlash\\QUORVA\\MDD\\t_d02.dll"), "7 bytes");
  EXPECT_EQ(Text(IDC_WCEFLASH_STATUS), "Loading Cezox Driver successfully completed");
}

// Failures as a table: what the run shows, and what reached the module.
TEST_F(WinceFlashPage, Failures) {
  using bench::Bench;
  struct Case {
    const char* what;
    std::string cpu;
    // Runs once the case's bench is in place, since the faults are injected into the current
    // bench, and before the page is opened.
    std::function<void()> arrange;
    bool image, driver;
    std::string box;  // the first box's text, or its start when it ends in '*'
    std::string status;
    int position;
    // An FTP failure ends the run, so a refused image leaves the driver behind as well. A Telnet
    // failure concerns the image alone: the driver is uploaded after it, and its text replaces the
    // image's in the status.
    bool driverUploaded;
  } cases[] = {
      {"no Windows CE", R"("os": "rom")", [] {}, true, false, "ERROR!*", "", 0, false},
      {"held in its boot monitor", R"("os": "ce")", [] { bench::SwitchBootMonitor(43, true); }, true, false, "ERROR!*", "", 0,
       false},
      {"QUORVA missing", R"("os": "ce")", [] { bench::RemoveWinceFolder(6, 1, 0, "OnboardFlash\\QUORVA"); }, false, true,
       "ERROR!550 /OnboardFlash/QUORVA: The system cannot find the file specified.*", "", 0, false},
      {"STOR refused", R"("os": "ce")", [] { Bench::Current()->Inject({.call = "ftpStor", .code = 553}); }, true, true,
       "ERROR!553 nk.bin: Access is denied.*", "Loading File: nk.bin     Please Wait...", 0, false},
      {"Telnet refused", R"("os": "ce")", [] { Bench::Current()->Inject({.call = "telnetConnect", .code = 1, .count = -1}); },
       true, true, "Failed to connect: 10061.", "Loading WinCe Driver successfully completed", 0, true},
      {"prompt at 76", R"("os": "ce")",
       [] { Bench::Current()->Inject({.call = "telnetGreeting", .code = 1, .detail = 76}); }, true, true,
       "Please reset board to apply your changes", "Loading WinCe Driver successfully completed", 0, true},
      {"prompt at 78", R"("os": "ce")",
       [] { Bench::Current()->Inject({.call = "telnetGreeting", .code = 1, .detail = 78}); }, true, false,
       "Please reset board to apply your changes", "Writing WinCe Image     Please Wait...", 50, false},
      {"closed after the command", R"("os": "ce")",
       [] { Bench::Current()->Inject({.call = "telnetCommand", .code = 1, .detail = 2}); }, true, false,
       "Please reset board to apply your changes", "Writing WinCe Image failed", 50, false},
      {"success text in two blocks", R"("os": "ce")",
       [] { Bench::Current()->Inject({.call = "telnetCommand", .code = 1, .detail = 3}); }, true, false,
       "Please reset board to apply your changes", "WinCe Image successfully written", 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The old sheet is closed before its home and bench are replaced under it.
    if (sheet_ && ::IsWindow(sheet_)) ::DestroyWindow(sheet_);
    UiDriver::RunUntilIdle();
    // local_ is not changed here, so the files to upload still come from the folder that SetUp
    // filled.
    krt::testing::FreshHome();  // a module of its own each time
    UseBench(P14Bench(c.cpu));
    c.arrange();
    Open();
    if (c.image) Choose(IDC_WCEFLASH_IMAGE_CHECK, IDC_WCEFLASH_IMAGE_BROWSE, Win("nk.bin"));
    if (c.driver) Choose(IDC_WCEFLASH_DRIVER_CHECK, IDC_WCEFLASH_DRIVER_BROWSE, Win("drivers"));
    krt::testing::BoxResponder boxes;
    Press(IDC_WCEFLASH_START);
    auto texts = Texts(boxes);
    ASSERT_FALSE(texts.empty());
    // A closing '*' shortens both texts to what stands before it, so "ERROR!*" compares 6
    // characters. Otherwise npos makes substr take the whole text.
    const size_t compared = c.box.back() == '*' ? c.box.size() - 1 : std::string::npos;
    EXPECT_EQ(texts[0].substr(0, compared), c.box.substr(0, compared)) << texts[0];
    EXPECT_EQ(Text(IDC_WCEFLASH_STATUS), c.status);
    // The expected positions hold for the image alone; a driver upload moves the bar as well.
    if (!c.driver) {
      EXPECT_EQ(UiDriver::Position(Item(IDC_WCEFLASH_PROGRESS)), c.position);
    }
    EXPECT_EQ(Module("OnboardFlash\\QUORVA\\orbwce.dll").has_value(), c.driverUploaded);
    // Done after each case, though one alone switches the monitor on, so that the next starts with
    // the module out of it.
    bench::SwitchBootMonitor(43, false);
  }
}

// Taken local ports move the Telnet socket on: 3000 and 3001 taken by the test (which
// assumes the next one free).
TEST_F(WinceFlashPage, TakenLocalPortsMoveOn) {
  std::vector<SOCKET> taken;
  WSADATA data;
  // Winsock must be started before the first socket call, and the page, which would do so for
  // itself, is not yet open.
  WSAStartup(0x0101, &data);
  for (u_short port : {3000, 3001}) {
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    // A port already held by another program makes bind fail; the socket is then closed and not
    // counted. With both ports taken here, the page's port must be at least 3002.
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(s, 1) == 0) taken.push_back(s);
    else closesocket(s);
  }
  Open();
  Choose(IDC_WCEFLASH_IMAGE_CHECK, IDC_WCEFLASH_IMAGE_BROWSE, Win("nk.bin"));
  krt::testing::BoxResponder boxes;
  Press(IDC_WCEFLASH_START);
  EXPECT_EQ(Text(IDC_WCEFLASH_STATUS), "WinCe Image successfully written");
  EXPECT_GE(page_()->localPort, 3000 + int(taken.size()));
  for (SOCKET s : taken) closesocket(s);
}

// A module that goes silent after the command: the session ends after 120 s without data
// on the platform clock.
TEST_F(WinceFlashPage, ASilentModuleEndsTheSessionAfter120Seconds) {
  // Made before anything waits, so that the page's time limit and the `start` taken below run on
  // the same clock.
  krt::testing::VirtualClock clock;
  Open();
  Choose(IDC_WCEFLASH_IMAGE_CHECK, IDC_WCEFLASH_IMAGE_BROWSE, Win("nk.bin"));
  bench::Bench::Current()->Inject({.call = "telnetCommand", .code = 1, .detail = 1});
  krt::testing::BoxResponder boxes;
  const int64_t start = clock.Now();
  // Written by the test's thread and read by the helper thread, hence atomic.
  std::atomic<bool> done{false};
  // Press does not return until the run has ended, so the clock has to be moved from another
  // thread.
  std::thread advance([&] {
    w32::BlockedScope blocked;
    // Once the receive waits for its limit, time moves to it.
    if (krt::testing::WaitUntil([&] {
          // The nearest wait must lie at least 100 s ahead: that picks out the receive's limit of
          // 120 s and passes over shorter waits. `done` ends the watch if the run finishes without
          // such a wait, and the clock is then left alone.
          return done.load() || (w32::clock::PendingWaits() > 0 && w32::clock::NextPendingMs() >= start + 100000);
        }) &&
        !done.load())
      clock.Advance(int64_t(kWinceReceiveLimitMs));
  });
  Press(IDC_WCEFLASH_START);
  // Set before the join; otherwise the join would last until the helper's own wait gave up.
  done = true;
  advance.join();
  EXPECT_GE(clock.Now() - start, int64_t(kWinceReceiveLimitMs));
  EXPECT_EQ(Text(IDC_WCEFLASH_STATUS), "Writing WinCe Image failed");
  // The bar stays where the upload left it: 100 is reached when the image is reported written.
  EXPECT_EQ(UiDriver::Position(Item(IDC_WCEFLASH_PROGRESS)), 50);
}

// A creator that forgets the address: 0.0.0.0, and the connection fails.
TEST_F(WinceFlashPage, WithoutAnAddressThePageConnectsNowhere) {
  Open(false);
  EXPECT_EQ(UiDriver::IpAddress(Item(IDC_WCEFLASH_MODULE_IP)), 0u);
  EXPECT_EQ(UiDriver::IpAddress(Item(IDC_WCEFLASH_MASK)), 0u);
  Choose(IDC_WCEFLASH_IMAGE_CHECK, IDC_WCEFLASH_IMAGE_BROWSE, Win("nk.bin"));
  krt::testing::BoxResponder boxes;
  Press(IDC_WCEFLASH_START);
  // The error is the one box: the run ends at the connection, without the request to reset the
  // board.
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(Texts(boxes)[0].substr(0, 6), "ERROR!");
  EXPECT_FALSE(Module("OnboardFlash\\nk.bin"));
}

// The default bench: the page at 192.168.0.221 writes an image into board 6's ORB-P14.
TEST_F(WinceFlashPage, OnTheDefaultBench) {
  // SetUp has already put its own bench in place. It is removed, and the variable cleared, before
  // Current() is asked, so that the default one is made.
  bench::Bench::Install(nullptr);
  unsetenv("KRT32_BENCH");
  ASSERT_NE(bench::Bench::Current(), nullptr);
  StartOrbw32();
  Open();
  Choose(IDC_WCEFLASH_IMAGE_CHECK, IDC_WCEFLASH_IMAGE_BROWSE, Win("nk.bin"));
  krt::testing::BoxResponder boxes;
  Press(IDC_WCEFLASH_START);
  EXPECT_EQ(Text(IDC_WCEFLASH_STATUS), "WinCe Image successfully written");
  // Board 6, slot 1 is also where the default bench has its module, so the same three numbers
  // apply.
  EXPECT_EQ(bench::WinceImage(6, 1, 0), std::string("image \r\n\x1A\xFF bytes", 17));
}

}  // namespace
