// a_v44, the fieldbus master's plug-in, opened by KRT32's plug-in host for a V-44 on a bench
// QVX-8: the entry, the opening with the task's installation and the versions, the download
// of a configuration file against the master's states, and the master's reset; and V044_MDD's
// refusals where the module or its board-side program is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/fieldbus.h"
#include "bench/record.h"
#include "qvx_plugin_test.h"
#include "shell_resource.h"
#include "testing/home.h"
#include "testing/ui_driver.h"
#include "v044_mdd.h"
#include "v44_ids.h"
#include "win32/module.h"
#include "win32/path.h"

// KRT1 and QVXW32 after windows.h, whose definitions they share.
#include "krt1.h"
#include "qvxw32.h"

namespace {

using krt::testing::UiDriver;
using namespace v44;

// Drives the dialog the way a user would and checks it from outside. A test describes a board as
// JSON, opens the slot through the tree, clicks buttons and then compares three things: the
// dialog's texts, the message boxes shown since the last mark, and the master's state on the
// bench. Failures are produced by injecting a fault for a named library call, always after the
// setup calls that must succeed. The typedef repeats the signature of a_v44_start, which is looked
// up by name and so escapes the compiler's check.
typedef HWND(WINAPI* StartProc)(WORD, int, const char*, int, int);

// The highest slot a_v44_start accepts. It is also the task number the board-side program is
// installed under, so it serves both as slot and as task below.
constexpr int kSlot = 10;
// Must match the AFX_IDS_APP_TITLE entry of the string table, since the message boxes carry it as
// their caption.
const std::string kAppTitle = "Quorva KRT32 (A_V44.DLL)";
// These four texts are compared letter for letter with those in DownloadConfiguration, spelling
// included; a change there needs the same change here.
const std::string kInit = "Error initializing module";
const std::string kNotStopped = "Master ist not in Stop mode";
const std::string kNotStoppedAfter = "Master ist not in Stop mode after download";
const std::string kDownloadError = "Error downloading configuration file";

// A QVX-8 with a V-44 in slot 10 (`keys` adds to its keys) and a V-03 in slot 3; `tasks`
// what runs on the board before.
std::string BenchWith(const std::string& keys = "", const std::string& tasks = "") {
  // `keys` lands directly after the version's value, so it must begin with a comma; `tasks` fills
  // the array as it stands and needs none.
  return R"({"boards": [{"board": 0, "kind": "QVX-8", "qvx": {"tasks": [)" + tasks + R"(]}, "modules": [
    {"slot": 3, "kind": "V-03", "version": 1},
    {"slot": 10, "kind": "V-44", "version": 1)" + keys + R"(}]}]})";
}

class V44 : public QvxPluginTest {
 protected:
  // The slot's dialog opened by a double-click in KRT32's tree; null when none shows.
  HWND OpenSlot(int slot = kSlot) {
    // The windows present before the click are remembered, so that the new one can be told from
    // those of other slots.
    const std::vector<HWND> before = PluginWindows();
    EXPECT_TRUE(ui.DoubleClickTreeItem(Frame().m_wndTree.m_hWnd, "Slot " + std::to_string(slot) + ": V-44 (Rev. A)"));
    UiDriver::RunUntilIdle();
    return NewPluginWindow(before);
  }
  // GetModuleHandle finds a_v44 but does not load it, so this works once a dialog has been opened;
  // call it after OpenSlot.
  static StartProc Entry() {
    return reinterpret_cast<StartProc>(::GetProcAddress(::GetModuleHandleA("a_v44"), "a_v44_start"));
  }
  // The lambda returns by value, so the result is a copy of the master at this moment. Call it
  // again after each action to see the change.
  bench::FieldbusMaster Master(int board = 0) {
    return B().View(uint16_t(board), [&](const bench::Board* b) { return *b->ModuleAt(kSlot, 0)->master; });
  }
  // Returns the number of the program installed under `task`, or 0 when that task holds none.
  WORD Program(int task, int board = 0) {
    return B().View(uint16_t(board), [&](const bench::Board* b) -> WORD {
      auto it = b->qvx.tasks.find(uint16_t(task));
      return it == b->qvx.tasks.end() ? 0 : it->second.program;
    });
  }
  // A file in the test's home, by its Windows path.
  std::string File(const std::string& name, const std::string& bytes) {
    // The file is written by its host path, while the plug-in and the library get the same place
    // as a Windows path.
    krt::testing::WriteHostFile(home() + "/cfg/" + name, bytes);
    return w32::HostToWindows(home() + "/cfg/" + name);
  }
};

// ---------------------------------------------------------------- the entry and the opening

TEST_F(V44, TheEntryOpensOneDialogPerSlotAndInstallsTheTaskAtEveryOpening) {
  StartBoard0(BenchWith());
  HWND dialog = OpenSlot();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(UiDriver::Text(dialog), "V-44");
  EXPECT_EQ(Item(dialog, IDC_MODEL), "V-44");
  EXPECT_EQ(Item(dialog, IDC_DESCRIPTION), "PROFIBUS DP Master");
  // WM_GETFONT shows that the model's label really has the dialog's own font, not the template's
  // MS Sans Serif.
  HFONT model = reinterpret_cast<HFONT>(::SendMessageA(::GetDlgItem(dialog, IDC_MODEL), WM_GETFONT, 0, 0));
  LOGFONTA font{};
  ASSERT_NE(model, nullptr);
  ASSERT_NE(::GetObjectA(model, sizeof font, &font), 0);
  EXPECT_STREQ(font.lfFaceName, "Arial");
  EXPECT_EQ(Item(dialog, IDC_FPGA_VERSION), "1.2");
  EXPECT_EQ(Item(dialog, IDC_FIRMWARE_VERSION), "2.1");
  EXPECT_EQ(Program(kSlot), kProgram);
  EXPECT_TRUE(NewBoxes().empty());

  StartProc start = Entry();
  ASSERT_NE(start, nullptr);
  // Slot 11 is the first one over the limit, and the entry refuses it before it looks into the
  // slot tables.
  EXPECT_EQ(start(8, 11, "", 0, 0), nullptr);
  // For a slot that is open, the entry gives back the stored window and makes no second dialog.
  EXPECT_EQ(start(8, kSlot, "", 0, 0), dialog);

  // Exit closes it; the next call makes a new dialog, which installs the task again.
  Click(dialog, IDOK);
  // The click runs OnOK, DestroyWindow and PostNcDestroy, which clears slotOpen. Without that the
  // next start would return the dead handle.
  EXPECT_FALSE(::IsWindow(dialog));
  // The task is removed by hand, so finding kProgram there afterwards proves that the second
  // opening installed it anew.
  B().Change(0, [](bench::Board& b) {
    b.qvx.tasks.erase(kSlot);
    return bench::Code(0);
  });
  HWND again = start(8, kSlot, "", 0, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(::IsWindowVisible(again));
  EXPECT_EQ(Program(kSlot), kProgram);
  ::SendMessageA(again, WM_CLOSE, 0, 0);
  UiDriver::RunUntilIdle();
  EXPECT_FALSE(::IsWindow(again));
}

// Digits above 9 run on into the characters after '9'. 0x1A gives '0' + 1 = '1' and '0' + 10 =
// ':', shown as "1.:"; 0xF3 gives '0' + 15 = '?' and '3', shown as "?.3".
TEST_F(V44, EachVersionNibbleIsShownAsZeroPlusTheNibble) {
  const struct {
    const char* keys;
    const char* fpga;
    const char* firmware;
  } kCases[] = {
      {R"(, "fpgaVersion": "0x1A", "firmware": "0x21")", "1.:", "2.1"},
      {R"(, "fpgaVersion": 0, "firmware": "0xF3")", "0.0", "?.3"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.keys);
    StartBoard0(BenchWith(c.keys));
    HWND dialog = OpenSlot();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Item(dialog, IDC_FPGA_VERSION), c.fpga);
    EXPECT_EQ(Item(dialog, IDC_FIRMWARE_VERSION), c.firmware);
    NextCase();
  }
}

TEST_F(V44, AFailedInstallShowsItsCodeAndLeavesTheVersionsEmptyWithoutStartingTheLibrary) {
  // Task 10 holds another program: the driver refuses the task (0x0228).
  StartBoard0(BenchWith("", R"({"task": 10, "program": 5})"));
  // A trap for a call that must not come: if the dialog started the library after the failed
  // installation, it would use up this single fault, and the last check would fail.
  B().Inject(bench::Fault{.call = "v044_bib_startup", .code = 0x77, .count = 1});
  HWND dialog = OpenSlot();
  ASSERT_NE(dialog, nullptr);
  std::vector<krt::testing::Box> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  // The code is printed with %X and no padding, so 0x0228 appears as 228.
  EXPECT_EQ(shown[0].text, "Error 228h installing V044TASK.EXE");
  EXPECT_EQ(shown[0].caption, kAppTitle);
  EXPECT_EQ(shown[0].type & MB_ICONMASK, UINT(MB_ICONSTOP));
  EXPECT_EQ(Item(dialog, IDC_FPGA_VERSION), "");
  EXPECT_EQ(Item(dialog, IDC_FIRMWARE_VERSION), "");
  // The refused installation leaves the earlier program in its place.
  EXPECT_EQ(Program(kSlot), 5);
  // The start-up was never called: its fault still waits for it.
  EXPECT_EQ(v044_bib_startup(), 0x77);
}

// ---------------------------------------------------------------- download and reset

TEST_F(V44, TheDownloadFollowsTheMastersStatesAndTheFile) {
  const std::string sample = "DP master configuration: 2 slaves\r\n";
  enum class FileKind { Good, Empty, Missing, Folder };
  // `skip = 1` lets the first matching call pass and hits the second. The mode is read once before
  // and once after the download, so the same call name covers both failures. `downloaded` tells
  // whether the new file reached the master, not whether the whole procedure succeeded: a failure
  // after the transfer still has it true.
  const struct {
    const char* name;
    const char* keys;
    std::vector<bench::Fault> faults;
    FileKind file;
    std::string text;  // "" the success text
    bool downloaded;
  } kCases[] = {
      {"a stopped master takes a good file", "", {}, FileKind::Good, "", true},
      {"a master at 0x00 that does not stop refuses it", R"(, "startMode": 0)",
       {{.call = "v044_stop", .code = 1, .count = 1}}, FileKind::Good, kNotStopped, false},
      {"a master that does not stop after the download", "", {{.call = "v044_stop", .code = 1, .count = 1, .skip = 1}},
       FileKind::Good, kNotStoppedAfter, true},
      {"a failing hard reset", "", {{.call = "v044_hard_reset", .code = 0x31}}, FileKind::Good, kInit, false},
      {"a failing mode read", "", {{.call = "v044_get_master_mode", .code = 0x32}}, FileKind::Good, kInit, false},
      {"a failing mode read after the download", "", {{.call = "v044_get_master_mode", .code = 0x33, .skip = 1}},
       FileKind::Good, kInit, true},
      {"a failing master reset after the download", "", {{.call = "v044_reset_master", .code = 0x34}},
       FileKind::Good, kInit, true},
      {"an empty file", "", {}, FileKind::Empty, kDownloadError, false},
      {"a file that does not open", "", {}, FileKind::Missing, kDownloadError, false},
      {"a folder", "", {}, FileKind::Folder, kDownloadError, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    StartBoard0(BenchWith(c.keys));
    krt::testing::FileDialogResponder files;
    HWND dialog = OpenSlot();
    ASSERT_NE(dialog, nullptr);
    // A configuration downloaded before, which a refused download keeps.
    const std::string first = File("first.2bf", "an earlier configuration");
    BYTE unused = 0;
    ASSERT_EQ(v044_download_file(kSlot, first.c_str(), &unused), 0);
    // A download leaves the master offline until it is reset, so this brings it back to stop mode
    // before the case begins.
    ASSERT_EQ(v044_reset_master(kSlot), 0);
    // The reset just above has already stopped the master, so the case that wants it at 0x00 has
    // to set that mode again.
    if (std::string(c.keys).find("startMode") != std::string::npos) {
      B().ChangeVolatile(0, [](bench::Board& b) {
        b.ModuleAt(kSlot, 0)->master->mode = 0x00;
        return bench::Code(0);
      });
    }
    // Boxes shown up to here are set aside, and the check below counts only those of the download.
    MarkBoxes();
    // Injected only now, because the setup calls v044_download_file and v044_reset_master as well
    // and would use up the faults or their skips.
    for (const bench::Fault& f : c.faults) B().Inject(f);

    // The folder exists because first.2bf was written into it; none.2bf is never written.
    const std::string path = c.file == FileKind::Good    ? File("bus.2bf", sample)
                             : c.file == FileKind::Empty ? File("empty.2bf", "")
                             : c.file == FileKind::Folder ? w32::HostToWindows(home() + "/cfg")
                                                          : w32::HostToWindows(home() + "/cfg/none.2bf");
    files.Answer(path);
    const int64_t before = clock.Now();
    Click(dialog, IDC_DOWNLOAD);
    ASSERT_EQ(files.Count(), 1u);
    const user::FileDialogQuestion asked = files.Questions()[0];
    EXPECT_EQ(asked.request.title, "V-44 Configuration File ...");
    EXPECT_NE(asked.flags & OFN_HIDEREADONLY, 0u);
    // The filter string holds two pairs of label and pattern, and the configuration pattern comes
    // first.
    ASSERT_EQ(asked.request.filters.size(), 2u);
    EXPECT_EQ(asked.request.filters[0].second, "*.2bf");

    std::vector<krt::testing::Box> shown = NewBoxes();
    ASSERT_EQ(shown.size(), 1u);
    if (c.text.empty()) {
      EXPECT_EQ(shown[0].text, "Configuration file\r\n" + path + "\r\ndownloaded successfully. \nMaster in Stop Mode.");
      EXPECT_EQ(shown[0].type & MB_ICONMASK, UINT(MB_ICONINFORMATION));
      EXPECT_GE(clock.Now() - before, 1500);  // the three waits, on the virtual clock
    } else {
      EXPECT_EQ(shown[0].text, c.text);
      EXPECT_EQ(shown[0].type & MB_ICONMASK, UINT(MB_ICONSTOP));
    }
    EXPECT_EQ(shown[0].caption, kAppTitle);
    const bench::FieldbusMaster m = Master();
    // The name, size and hash show that the new file replaced the earlier one. Otherwise the
    // earlier name and hash must still be there, so a failed attempt has not damaged the stored
    // configuration.
    if (c.downloaded) {
      EXPECT_EQ(m.configName, path);
      EXPECT_EQ(m.configSize, sample.size());
      EXPECT_EQ(m.configHash, bench::ConfigurationHash(sample));
    } else {
      EXPECT_EQ(m.configName, first);
      EXPECT_EQ(m.configHash, bench::ConfigurationHash("an earlier configuration"));
    }
    // Checked for the success case alone, as the failing cases may end in another mode.
    if (c.text.empty()) {
      EXPECT_EQ(m.mode, bench::kMasterStop);
    }
    // Faults that were not used up must not reach the calls of the next case.
    B().ClearFaults();
    NextCase();
  }
}

TEST_F(V44, CancelLeavesTheMasterUntouched) {
  // Starting at 0x00 makes an unwanted reset visible, since a reset would move the master to stop
  // mode.
  StartBoard0(BenchWith(R"(, "startMode": 0)"));
  krt::testing::FileDialogResponder files;
  HWND dialog = OpenSlot();
  ASSERT_NE(dialog, nullptr);
  MarkBoxes();
  files.Cancel();
  Click(dialog, IDC_DOWNLOAD);
  EXPECT_EQ(files.Count(), 1u);
  EXPECT_TRUE(NewBoxes().empty());
  EXPECT_EQ(Master().mode, 0x00);  // no hard reset came
  EXPECT_EQ(Master().configName, "");
}

TEST_F(V44, ResetStopsTheMasterOrShowsItsCode) {
  StartBoard0(BenchWith(R"(, "startMode": 0)"));
  HWND dialog = OpenSlot();
  ASSERT_NE(dialog, nullptr);
  MarkBoxes();
  Click(dialog, IDC_RESET_MASTER);
  // A successful reset shows no box; only the mode tells that it happened.
  EXPECT_TRUE(NewBoxes().empty());
  EXPECT_EQ(Master().mode, bench::kMasterStop);

  B().Inject(bench::Fault{.call = "v044_reset_master", .code = 0x1A2B});
  Click(dialog, IDC_RESET_MASTER);
  std::vector<krt::testing::Box> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  // %hx prints lower-case digits, so 0x1A2B appears as 1a2b, followed by the text's own h.
  EXPECT_EQ(shown[0].text, "Error at reseting master: 1a2bh");
  EXPECT_EQ(shown[0].type & MB_ICONMASK, UINT(MB_ICONSTOP));
}

// ---------------------------------------------------------------- the library's refusals

TEST_F(V44, TheLibraryAnswersOnlyForAV44WhoseProgramRunsAndSharesTheMastersState) {
  StartBoard0(BenchWith());
  ASSERT_EQ(qv8_transfer_and_install("", 0, 3, WORD(kProgram), 0, 384, 0), QVX_ERR_PROGRAM_NOT_FOUND);
  ASSERT_EQ(v044_bib_startup(), 0);
  // A marker value: that it is still there after the refused calls proves that they do not write
  // to the output.
  BYTE mode = 0xEE;
  // The program does not run yet on task 10; slot 3 holds a V-03; slot 11 does not exist.
  EXPECT_EQ(v044_get_master_mode(kSlot, &mode), V044_ERR_NO_PROGRAM);
  EXPECT_EQ(v044_get_master_mode(3, &mode), V044_ERR_NO_MODULE);
  EXPECT_EQ(v044_get_master_mode(11, &mode), V044_ERR_NO_MODULE);
  // This call has no separate error code, so a refusal can be seen only as version 0.
  EXPECT_EQ(v044_get_fpga_version(kSlot), 0);
  EXPECT_EQ(mode, 0xEE);

  HWND dialog = OpenSlot();  // installs the program
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(v044_get_master_mode(kSlot, &mode), 0);
  EXPECT_EQ(mode, bench::kMasterStop);
  BYTE unused = 0;
  const std::string path = File("bus.2bf", "configuration");
  ASSERT_EQ(v044_download_file(kSlot, path.c_str(), &unused), 0);
  // The master's state is hardware: a second bench over the same state (another process)
  // sees the configuration and the master offline until the next reset.
  std::string error;
  // The second bench is built from the same text, which names neither a configuration nor the
  // offline mode. Both can come only from the state that the first bench shares with it.
  std::unique_ptr<bench::Bench> other = bench::Bench::FromText(BenchWith(), "(test)", &error);
  ASSERT_NE(other, nullptr) << error;
  other->View(0, [&](const bench::Board* b) {
    const bench::FieldbusMaster& m = *b->ModuleAt(kSlot, 0)->master;
    EXPECT_EQ(m.configName, path);
    EXPECT_EQ(m.mode, bench::kMasterOffline);
    return 0;
  });
}

// ---------------------------------------------------------------- the default bench

TEST_F(V44, TheDefaultBenchsV44OpensInKrt32AndDownloadsTheShippedSample) {
  ASSERT_TRUE(Start());  // the installation's default bench
  CMainFrame& f = Frame();
  HWND list = ::GetDlgItem(f.m_wndDlgBar2.m_hWnd, IDC_BOARD_LIST);
  std::vector<std::string> boards = UiDriver::Items(list);
  // rfind with position 0 tests for a prefix. The colon is part of it, so "Board 10:" would not
  // match.
  auto board1 = std::find_if(boards.begin(), boards.end(), [](const std::string& s) { return s.rfind("Board 1:", 0) == 0; });
  ASSERT_NE(board1, boards.end());
  ::SendMessageA(list, CB_SETCURSEL, WPARAM(board1 - boards.begin()), 0);
  // CB_SETCURSEL does not notify the parent, so the selection change is sent by hand; without it
  // the frame would stay on its current board.
  f.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BOARD_LIST, CBN_SELCHANGE), LPARAM(list));
  ASSERT_EQ(f.currentBoard, 1);
  UiDriver::RunUntilIdle();
  MarkBoxes();

  krt::testing::FileDialogResponder files;
  HWND dialog = OpenSlot();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(UiDriver::Text(dialog), "V-44");
  EXPECT_EQ(Item(dialog, IDC_FPGA_VERSION), "1.2");
  EXPECT_EQ(Item(dialog, IDC_FIRMWARE_VERSION), "2.1");
  char base[MAX_PATH] = {};
  GetKrt32Path(base);
  const std::string sample = std::string(base) + "\\fieldbus\\sample.2bf";
  files.Answer(sample);
  Click(dialog, IDC_DOWNLOAD);
  std::vector<krt::testing::Box> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Configuration file\r\n" + sample + "\r\ndownloaded successfully. \nMaster in Stop Mode.");
  // Looks at board 1, not the helper's default 0, to show that the download went to the board
  // selected in the frame.
  EXPECT_EQ(Master(1).configName, sample);
  EXPECT_GT(Master(1).configSize, 0u);
}

}  // namespace
