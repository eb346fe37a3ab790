// A run through the export: the options dialog's rules, the progress dialog's Stop, the
// ZIP step and its archive.
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>

#include "helpdesk_fixture.h"
#include "worker_hold.h"
#include "win32/module.h"

namespace helpdesk_test {
namespace {

using krt::testing::ReadHostFile;
using krt::testing::UiDriver;
using krt::testing::WriteHostFile;

class RunTest : public HelpdeskTest {
 protected:
  void SetUp() override {
    HelpdeskTest::SetUp();
    UseBench(R"({"boards": []})");
    // Names typed without a drive are resolved against the current directory, so this puts their
    // files where D() looks for them.
    ASSERT_TRUE(SetCurrentDirectoryA("D:\\"));
  }
  // True for folders as well as files.
  static bool Exists(const std::string& host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0;
  }
  // The one entry of an archive: its name and bytes.
  static std::pair<std::string, std::string> ArchiveEntry(const std::string& host) {
    // An archive that does not open, or that has more or fewer than one entry, gives an empty name
    // and empty bytes, which then fail the caller's comparison.
    int error = 0;
    zip_t* zip = zip_open(host.c_str(), ZIP_RDONLY, &error);
    if (!zip) return {};
    std::pair<std::string, std::string> entry;
    if (zip_get_num_entries(zip, 0) == 1) {
      zip_stat_t st;
      zip_stat_index(zip, 0, 0, &st);
      entry.first = st.name;
      // This is the size before compression, and the read below delivers the unpacked bytes, so
      // the string fits them exactly.
      entry.second.resize(st.size);
      zip_file_t* f = zip_fopen_index(zip, 0, 0);
      zip_fread(f, entry.second.data(), st.size);
      zip_fclose(f);
    }
    zip_close(zip);
    return entry;
  }
};

// Clicks Create without touching the dialog. It calls the export directly instead of through Run,
// because it has to read the proposed name before the dialog closes.
TEST_F(RunTest, NoBoxTickedUnderTheDefaultName) {
  std::string shownName;
  Ui().WhenShown(kOptionsCaption, [&](HWND dialog) {
    shownName = UiDriver::Text(UiDriver::Control(dialog, kFileName));
    EXPECT_FALSE(UiDriver::Enabled(UiDriver::Control(dialog, kNetwork)));
    EXPECT_EQ(UiDriver::Text(UiDriver::Control(dialog, 14010)),
              "Please select the information you want to add to the helpdesk file and click 'create'. Please send "
              "the created file to QUORVA.");
    Ui().ClickButton(dialog, IDOK);
  });
  EXPECT_EQ(MakeHelpdeskFile(), 0u);
  // An ASSERT, as the paths below are built from this name.
  ASSERT_TRUE(std::regex_match(shownName, std::regex(R"(HelpdeskFile_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d)"))) << shownName;
  const std::string text = ReadHostFile(D(shownName + ".txt"));
  const std::string sep(106, '=');
  // With no section ticked only the head and the end lines remain. The last empty entry is a blank
  // line after the end time.
  EXPECT_EQ(Lines(text), (std::vector<std::string>{std::string(36, '='), "== QUORVA HELPDESK FILE DATE ==",
                                                   std::string(36, '='), "", "Start Time: T", "", "", sep, "", "",
                                                   "FILE CREATION FINISHED", "End Time: T", ""}));
  // Checks the line end on the raw text: 36 equals signs and then CR LF make 38 characters.
  EXPECT_EQ(text.substr(0, 38), std::string(36, '=') + "\r\n");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The helpdesk file was successfully created at:\nD:\\" + shownName + ".txt"});
}

// A bare name without an extension gets ".txt", and one with an extension is kept. A name with a
// folder is used as typed, even without an extension. The dot in the folder's name is there to
// show that it makes no difference.
TEST_F(RunTest, NameRules) {
  std::filesystem::create_directories(D("sub.dir"));
  struct Case {
    const char* typed;
    const char* created;  // host path below D:
    const char* shown;
  } cases[] = {
      {"report", "report.txt", "D:\\report.txt"},
      {"report.log", "report.log", "D:\\report.log"},
      {"D:\\sub.dir\\r", "sub.dir/r", "D:\\sub.dir\\r"},
      {"sub.dir\\nested", "sub.dir/nested", "D:\\sub.dir\\nested"},
  };
  for (const Case& c : cases) {
    Run({c.typed, {}});
    EXPECT_TRUE(Exists(D(c.created))) << c.typed;
    // The boxes of earlier cases stay in the list, so the last one belongs to this case; taking
    // the last of an empty list would be undefined.
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().back(), std::string("The helpdesk file was successfully created at:\n") + c.shown);
  }
}

TEST_F(RunTest, BrowseChoosesTheName) {
  krt::testing::FileDialogResponder files;
  // The answer has to be in place before the click on Browse opens the file dialog.
  files.Answer("D:\\chosen.txt");
  Ui().WhenShown(kOptionsCaption, [&](HWND dialog) {
    // Ticked before browsing, so that the checks below can show that the tick outlives the file
    // dialog and still takes effect in the report.
    Ui().Click(UiDriver::Control(dialog, kBoards));
    Ui().Click(UiDriver::Control(dialog, kBrowse));
    // Waits until the file dialog has been answered; before that the name field need not hold the
    // chosen path.
    Ui().When([&] { return files.Count() == 1; }, [&, dialog] {
      EXPECT_EQ(UiDriver::Text(UiDriver::Control(dialog, kFileName)), "D:\\chosen.txt");
      EXPECT_EQ(UiDriver::CheckState(UiDriver::Control(dialog, kBoards)), BST_CHECKED);  // kept across
      Ui().ClickButton(dialog, IDOK);
    });
  });
  EXPECT_EQ(MakeHelpdeskFile(), 0u);
  ASSERT_EQ(files.Count(), 1u);
  const user::FileDialogQuestion q = files.Questions()[0];
  EXPECT_TRUE(q.request.save);
  EXPECT_EQ(q.request.title, "Select QUORVA Helpdesk File ...");
  EXPECT_EQ(q.request.initialName, "*.txt");
  EXPECT_EQ(q.request.filters, (std::vector<std::pair<std::string, std::string>>{{"QUORVA Helpdesk Files (*.txt) ", "*.txt"}}));
  EXPECT_TRUE(q.defaultExtension.empty());
  // Only these two flags are tested; others may be set as well.
  EXPECT_EQ(q.flags & (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT), DWORD(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
  EXPECT_NE(ReadHostFile(D("chosen.txt")).find("***** B O A R D S *****"), std::string::npos);
}

TEST_F(RunTest, NetworkDrivesOnlyWithLibraries) {
  std::vector<bool> enabled;
  Ui().WhenShown(kOptionsCaption, [&](HWND dialog) {
    HWND libraries = UiDriver::Control(dialog, kLibraries), network = UiDriver::Control(dialog, kNetwork);
    enabled.push_back(UiDriver::Enabled(network));
    Ui().Click(libraries);
    // The handles are captured by value because the enclosing callback's variables are gone when
    // this one runs. The list of states can be captured by reference, as the test's frame lasts
    // until the export returns.
    Ui().Later([&, dialog, libraries, network] {
      enabled.push_back(UiDriver::Enabled(network));
      Ui().Click(network);
      Ui().Later([&, dialog, libraries, network] {
        EXPECT_EQ(UiDriver::CheckState(network), BST_CHECKED);
        Ui().Click(libraries);  // unticked: the network box is disabled, its tick kept
        Ui().Later([&, dialog, network] {
          enabled.push_back(UiDriver::Enabled(network));
          EXPECT_EQ(UiDriver::CheckState(network), BST_CHECKED);
          Ui().ClickButton(dialog, IDCANCEL);
        });
      });
    });
  });
  EXPECT_EQ(MakeHelpdeskFile(), 0u);
  // The states before the first click, after ticking the libraries and after unticking them. The
  // cancelled dialog leaves no message box.
  EXPECT_EQ(enabled, (std::vector<bool>{false, true, false}));
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(RunTest, AnUnopenableNameKeepsTheDialog) {
  struct Case {
    std::string name;
    std::string error;
  } cases[] = {
      {"Q:\\r.txt", "The system cannot find the path specified.\r\n"},
      {"D:\\" + std::string(300, 'x') + ".txt", "The filename or extension is too long.\r\n"},
  };
  for (const Case& c : cases) {
    // Boxes add up over the cases, so each case waits for one more than there were before it.
    size_t before = boxes.Count();
    bool stillThere = false;
    Run({c.name, {kBoards}}, [&](HWND dialog) {
      Ui().When([&] { return boxes.Count() > before; }, [&, dialog] {
        // Read while the options dialog should still be up after the failed attempt. The Cancel
        // that follows ends the run; without it the export would not return.
        stillThere = IsWindowVisible(dialog);
        Ui().ClickButton(dialog, IDCANCEL);
      });
    });
    EXPECT_TRUE(stillThere) << c.name;
    ASSERT_EQ(boxes.Count(), before + 1);
    EXPECT_EQ(BoxTexts().back(), "Unable to open file!\nError: " + c.error);
    EXPECT_EQ(boxes.Boxes().back().type & MB_ICONMASK, UINT(MB_ICONSTOP));
  }
}

// Stop in the middle of the file search of a deep tree, by the button (once or twice) or
// by Escape: the search ends at the folder it is at, the file is removed, one result.
TEST_F(RunTest, StopDuringASection) {
  std::string deep = D("deep");
  // Twelve nested folders, of which the search is to be stopped at the third, so nine levels are
  // left that must not show up.
  for (int i = 1; i <= 12; ++i) deep += "/l" + std::to_string(i);
  std::filesystem::create_directories(deep);
  struct Case {
    const char* how;
    int clicks;
    bool escape;
  } cases[] = {{"Stop", 1, false}, {"Stop twice", 2, false}, {"Escape", 0, true}};
  for (const Case& c : cases) {
    // One answer for each round, for the single result box that the count at the end confirms.
    boxes.Answer(IDOK);
    WorkerHold hold("Gathering file information ... [D:\\deep\\l1\\l2\\l3\\*.*]", [&] {
      HWND dialog = Ui().FindByCaption(kProgressCaption);
      for (int i = 0; i < c.clicks; ++i) Ui().Click(UiDriver::Control(dialog, kStop));
      if (c.escape) {
        UiDriver::Foreground(dialog);
        Ui().Press(VK_ESCAPE);
      }
    });
    Ui().WhenShown(kOptionsCaption, [&](HWND dialog) { hold.Arm(UiDriver::Control(dialog, kFileName)); });
    Run({"D:\\r.txt", {kBoards, kLibraries}});
    // If the search never came to the chosen folder, the checks below would say nothing about
    // stopping.
    ASSERT_TRUE(hold.held) << c.how;
    EXPECT_EQ(hold.title, "Cancel Helpdesk File") << c.how;
    EXPECT_EQ(hold.waitText, "Canceling helpdesk file creation.\nPlease wait ...");
    EXPECT_EQ(hold.status, "Helpdesk file creation is beeing aborted ...");
    // The folder whose step was showing is not read: nothing below it is searched.
    EXPECT_EQ(hold.statuses.back(), "Helpdesk file creation is beeing aborted ...") << c.how;
    // No status may name the fourth level, which would show that the search went on below the
    // folder where it was stopped.
    for (const std::string& s : hold.statuses) EXPECT_EQ(s.find("\\l4"), std::string::npos) << s;
    // One done message, even after two clicks on Stop.
    EXPECT_EQ(hold.doneMessages, 1);
    EXPECT_FALSE(Exists(D("r.txt"))) << c.how;
    EXPECT_EQ(BoxTexts().back(), kNotCreated);
  }
  EXPECT_EQ(boxes.Count(), 3u);
}

// ZIP: the archive lies beside the report, named by the file name's extension only; its
// one entry is the report.
TEST_F(RunTest, ArchiveBesideTheReport) {
  std::filesystem::create_directories(D("tmp"));
  std::filesystem::create_directories(D("a.b"));
  // This is the path that would result if the extension were cut at the last dot of the whole
  // path: "D:\\a.b\\r" would become "D:\\a.zip". The file must come through unchanged.
  WriteHostFile(D("a.zip"), "an unrelated file");
  struct Case {
    const char* typed;
    const char* report;   // host paths below D:
    const char* archive;
    const char* entry;
  } cases[] = {
      {"D:\\tmp\\r.txt", "tmp/r.txt", "tmp/r.zip", "r.txt"},
      {"D:\\a.b\\r", "a.b/r", "a.b/r.zip", "r"},
      {"plain", "plain.txt", "plain.zip", "plain.txt"},
  };
  for (const Case& c : cases) {
    Run({c.typed, {kZip}});
    const std::string report = ReadHostFile(D(c.report));
    EXPECT_NE(report.find("FILE CREATION FINISHED"), std::string::npos) << c.typed;
    auto entry = ArchiveEntry(D(c.archive));
    EXPECT_EQ(entry.first, c.entry) << c.typed;
    // The entry equals the whole report with its end lines, so the packing has to come after the
    // last write.
    EXPECT_EQ(entry.second, report) << c.typed;
    EXPECT_EQ(BoxTexts().back().find("The helpdesk file was successfully created at:\nD:\\"), 0u);
  }
  EXPECT_EQ(ReadHostFile(D("a.zip")), "an unrelated file");
}

// Stop after the end lines, while the archive is made: the report is removed, the archive
// stays, and the run is reported as failed.
// The ZIP32 that presses Stop stands in for the real one, which an earlier run in this
// process may hold (the report binds it at each use and keeps it): that one is let go
// first, and the stand-in after, so that the next load by name finds the library again.
TEST_F(RunTest, StopAfterTheEndLines) {
  // Each use through Bind adds a reference that is not given back, so one FreeLibrary is not
  // enough and the loop goes on until the module is gone. The limit of 1000 keeps the test from
  // hanging if it never goes.
  auto unload = [] {
    for (int i = 0; i < 1000 && GetModuleHandleA("zip32.dll"); ++i) FreeLibrary(GetModuleHandleA("zip32.dll"));
    return GetModuleHandleA("zip32.dll") == nullptr;
  };
  ASSERT_TRUE(unload());
  setenv("KRT32_LIBRARY_PATH",
         (krt::testing::BuildDir() + "/tests/helpdesk_fixtures:" + krt::testing::BuildDir() + "/bin").c_str(), 1);
  Run({"D:\\r.txt", {kZip}});
  EXPECT_TRUE(unload());
  EXPECT_FALSE(Exists(D("r.txt")));
  EXPECT_EQ(ReadHostFile(D("r.zip")), "archive of D:\\r.txt 2");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kNotCreated});
}

TEST_F(RunTest, FailedZipKeepsTheText) {
  // A folder with the name that the archive of "D:\\folder.txt" would take makes the second case
  // fail although ZIP32 is there.
  std::filesystem::create_directories(D("folder.zip"));  // in the archive's place
  struct Case {
    const char* how;
    const char* name;
    const char* report;
    bool zip32Missing;
  } cases[] = {{"ZIP32 missing", "D:\\gone.txt", "gone.txt", true}, {"a folder", "D:\\folder.txt", "folder.txt", false}};
  for (const Case& c : cases) {
    // An empty list declares nothing absent, so only the first case runs without ZIP32.
    w32::SetAbsentLibrariesForTesting(c.zip32Missing ? std::vector<std::string>{"zip32"} : std::vector<std::string>{});
    size_t before = boxes.Count();
    Run({c.name, {kZip}});
    w32::SetAbsentLibrariesForTesting({});
    const std::vector<std::string> texts = BoxTexts();
    // Looks only at the boxes of this case: the error of the ZIP step comes first, then the
    // failure of the run.
    EXPECT_EQ(std::vector<std::string>(texts.begin() + ptrdiff_t(before), texts.end()),
              (std::vector<std::string>{"Error creating zip file!", kNotCreated}))
        << c.how;
    // Unlike after Stop, the finished report is kept when only the packing failed.
    EXPECT_NE(ReadHostFile(D(c.report)).find("FILE CREATION FINISHED"), std::string::npos) << c.how;
  }
  // The failed attempt must not have removed or replaced the folder.
  EXPECT_TRUE(std::filesystem::is_directory(D("folder.zip")));
}

}  // namespace
}  // namespace helpdesk_test
