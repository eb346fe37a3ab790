// File and folder dialogs answered by responders: validation, default extension, the
// current folder, hooks that hide or disable controls, cancel, the folder browser.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "commdlg.h"
#include "fixture.h"
#include "shlobj.h"
#include "testing/boxes.h"
#include "testing/ui_driver.h"
#include "win32/file.h"

namespace usertest {
namespace {

// Fixture for the dialog tests. The responders take queued answers in order, one for each time a
// dialog asks, so a refused answer uses up one entry and the dialog then takes the next.
class CommDlgTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    // KRT32_HOME must be set, because std::getenv gives null otherwise and a path can't be built
    // from null.
    std::filesystem::path c = std::filesystem::path(std::getenv("KRT32_HOME")) / "drive_c";
    std::filesystem::create_directories(c / "ins");
    std::filesystem::create_directories(c / "work");
    std::ofstream(c / "ins" / "board.ins") << "x";
    std::ofstream(c / "ins" / "out.tpe") << "x";
    // Starting outside C:\ins lets a test tell whether the dialog moved the current folder.
    SetCurrentDirectoryA("C:\\work");
  }

  // The returned struct points into file_ and title_, so it is valid only while the fixture lives,
  // and a second call overwrites the path an earlier struct refers to.
  OPENFILENAMEA Ofn(DWORD flags, const char* initialName = "") {
    std::snprintf(file_, sizeof file_, "%s", initialName);
    OPENFILENAMEA o{};
    o.lStructSize = sizeof o;
    // Pairs of description and pattern, each ended by a NUL, with an empty string closing the
    // list.
    o.lpstrFilter = "INS files (*.ins)\0*.ins\0All files (*.*)\0*.*\0\0";
    o.nFilterIndex = 1;
    o.lpstrFile = file_;
    o.nMaxFile = sizeof file_;
    o.lpstrFileTitle = title_;
    o.nMaxFileTitle = sizeof title_;
    o.lpstrInitialDir = "C:\\ins";
    o.lpstrTitle = "Open Quorva installation file ...";
    o.Flags = flags;
    return o;
  }
  std::string Current() {
    char buf[MAX_PATH];
    GetCurrentDirectoryA(sizeof buf, buf);
    return buf;
  }

  char file_[260] = {};
  char title_[80] = {};
  UiDriver ui_;
  FileDialogResponder files_;
  BoxResponder boxes_;
};

TEST_F(CommDlgTest, OpenAsksAgainUntilTheFileExistsAndChangesTheFolder) {
  files_.Answer("C:\\ins\\missing.ins");
  files_.Answer("board.ins", 2);  // relative to the dialog's folder
  OPENFILENAMEA o = Ofn(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, "*.ins");
  ASSERT_TRUE(GetOpenFileNameA(&o));
  EXPECT_STREQ(file_, "C:\\ins\\board.ins");
  EXPECT_STREQ(title_, "board.ins");
  // "C:\ins\" is 7 characters, so the name starts at 7; "board." adds 6, which puts the extension
  // at 13.
  EXPECT_EQ(o.nFileOffset, 7);
  EXPECT_EQ(o.nFileExtension, 13);
  EXPECT_EQ(o.nFilterIndex, 2u);
  EXPECT_EQ(Current(), "C:\\ins");
  // Only missing.ins raises a box; board.ins exists from SetUp.
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_NE(boxes_.Boxes()[0].text.find("File not found"), std::string::npos);
  ASSERT_EQ(files_.Count(), 2u);
  const user::FileDialogQuestion q = files_.Questions()[0];
  EXPECT_FALSE(q.request.save);
  EXPECT_EQ(q.request.title, "Open Quorva installation file ...");
  EXPECT_EQ(q.request.initialDir, "C:\\ins");
  EXPECT_EQ(q.request.initialName, "*.ins");
  ASSERT_EQ(q.request.filters.size(), 2u);
  EXPECT_EQ(q.request.filters[0], (std::pair<std::string, std::string>{"INS files (*.ins)", "*.ins"}));
  EXPECT_EQ(q.hiddenControls, std::vector<int>{chx1});
}

TEST_F(CommDlgTest, SaveAddsTheExtensionAndAsksBeforeReplacing) {
  // Refuses the replacement of out.tpe, which SetUp created. The dialog then asks again, and
  // new.tpe is taken without a second box because no such file exists.
  boxes_.Answer(IDNO);
  files_.Answer("C:\\ins\\out");
  files_.Answer("C:\\ins\\new");
  OPENFILENAMEA o = Ofn(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR);
  o.lpstrDefExt = "tpe";
  o.lpstrTitle = nullptr;
  ASSERT_TRUE(GetSaveFileNameA(&o));
  EXPECT_STREQ(file_, "C:\\ins\\new.tpe");
  EXPECT_EQ(Current(), "C:\\work");  // OFN_NOCHANGEDIR
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].text, "out.tpe already exists.\nDo you want to replace it?");
  EXPECT_EQ(boxes_.Boxes()[0].caption, "Save As");
  EXPECT_EQ(boxes_.Boxes()[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
  EXPECT_TRUE(files_.Questions()[0].request.save);
  EXPECT_EQ(files_.Questions()[0].defaultExtension, "tpe");
}

TEST_F(CommDlgTest, CancelAndErrors) {
  files_.Cancel();
  OPENFILENAMEA o = Ofn(0);
  EXPECT_FALSE(GetOpenFileNameA(&o));
  // Zero tells a cancel apart from a failure, as both return FALSE.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(Current(), "C:\\work");
  o.lStructSize = 12;
  EXPECT_FALSE(GetOpenFileNameA(&o));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
  files_.Answer("C:\\ins\\board.ins");
  o = Ofn(0);
  // The path needs 17 bytes with its NUL, so 8 can't hold it. The queued answer is still used up.
  o.nMaxFile = 8;
  EXPECT_FALSE(GetOpenFileNameA(&o));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  // Nothing left to answer: cancelled.
  o = Ofn(0);
  EXPECT_FALSE(GetOpenFileNameA(&o));
}

// Global because the hook is a plain callback with no access to the fixture; the test clears it
// first.
std::vector<UINT> g_hookMessages;
// Runs as the procedure of a child dialog, so the controls and CDM_ messages belong to
// GetParent(h).
UINT_PTR CALLBACK HidingHook(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_INITDIALOG) {
    g_hookMessages.push_back(m);
    EXPECT_EQ(reinterpret_cast<OPENFILENAMEA*>(l)->lCustData, 77);
    SendMessageA(GetParent(h), CDM_HIDECONTROL, cmb1, 0);
    SendMessageA(GetParent(h), CDM_HIDECONTROL, stc2, 0);
    EnableWindow(GetDlgItem(GetParent(h), chx1), FALSE);
    return TRUE;
  }
  if (m == WM_NOTIFY) {
    auto* n = reinterpret_cast<OFNOTIFYA*>(l);
    g_hookMessages.push_back(n->hdr.code);
    if (n->hdr.code == CDN_FILEOK) {
      char path[MAX_PATH];
      SendMessageA(GetParent(h), CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path));
      // Refuse the first choice.
      bool refuse = std::string(path) == "C:\\ins\\out.tpe";
      // A nonzero result keeps the dialog open, and returning TRUE makes the dialog use it. Here
      // out.tpe gives 1 and is asked again, while board.ins gives 0 and is accepted.
      SetWindowLongPtrA(h, DWLP_MSGRESULT, refuse);
      return TRUE;
    }
  }
  return FALSE;
}

TEST_F(CommDlgTest, ExplorerHookHidesAndDisablesControlsAndCanRefuse) {
  g_hookMessages.clear();
  files_.Answer("C:\\ins\\out.tpe");
  files_.Answer("C:\\ins\\board.ins");
  OPENFILENAMEA o = Ofn(OFN_EXPLORER | OFN_ENABLEHOOK);
  o.lpfnHook = HidingHook;
  o.lCustData = 77;
  ASSERT_TRUE(GetOpenFileNameA(&o));
  EXPECT_STREQ(file_, "C:\\ins\\board.ins");
  EXPECT_EQ(g_hookMessages,
            (std::vector<UINT>{WM_INITDIALOG, CDN_INITDONE, CDN_SELCHANGE, CDN_FILEOK, CDN_SELCHANGE, CDN_FILEOK}));
  const user::FileDialogQuestion q = files_.Questions()[0];
  // The hook hides cmb1 first, yet stc2, the lower id, is expected first.
  EXPECT_EQ(q.hiddenControls, (std::vector<int>{stc2, cmb1}));
  EXPECT_EQ(q.disabledControls, std::vector<int>{chx1});
}

// On each selection the hook empties a name it refuses and renames the other.
UINT_PTR CALLBACK RenamingHook(HWND h, UINT m, WPARAM, LPARAM l) {
  // The message is tested first, since l points to an OFNOTIFYA only for WM_NOTIFY.
  if (m != WM_NOTIFY || reinterpret_cast<OFNOTIFYA*>(l)->hdr.code != CDN_SELCHANGE) return FALSE;
  HWND edit = GetDlgItem(GetParent(h), edt1);
  char name[MAX_PATH] = "";
  GetWindowTextA(edit, name, sizeof name);
  // The edit holds the bare name, without the folder: "refused.ins" becomes empty, and "board.ins"
  // becomes "renamed.ins".
  SetWindowTextA(edit, std::string(name) == "refused.ins" ? "" : "renamed.ins");
  return TRUE;
}

TEST_F(CommDlgTest, ExplorerHookSeesTheSelectionInTheFileNameEdit) {
  files_.Answer("C:\\ins\\refused.ins");
  files_.Answer("C:\\ins\\board.ins");
  // Without OFN_FILEMUSTEXIST the dialog accepts renamed.ins, which SetUp never creates.
  OPENFILENAMEA o = Ofn(OFN_EXPLORER | OFN_ENABLEHOOK);
  o.lpfnHook = RenamingHook;
  ASSERT_TRUE(GetOpenFileNameA(&o));
  // An emptied edit keeps the dialog open; the edit's name is the one taken.
  EXPECT_EQ(files_.Count(), 2u);
  EXPECT_STREQ(file_, "C:\\ins\\renamed.ins");
}

// Sets the starting folder once the browser is ready. TRUE marks data, which is bi.lParam, as a
// path string and not an item list.
int CALLBACK SelectStart(HWND h, UINT m, LPARAM, LPARAM data) {
  if (m == BFFM_INITIALIZED) SendMessageA(h, BFFM_SETSELECTIONA, TRUE, data);
  return 0;
}

TEST_F(CommDlgTest, FolderBrowser) {
  // The trailing backslash is dropped from the resulting path.
  files_.Answer("C:\\ins\\");
  char name[MAX_PATH] = {};
  BROWSEINFOA bi{};
  bi.lpszTitle = "Select the image folder";
  bi.pszDisplayName = name;
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  bi.lpfn = SelectStart;
  bi.lParam = reinterpret_cast<LPARAM>("C:\\work");
  PIDLIST_ABSOLUTE pidl = SHBrowseForFolderA(&bi);
  ASSERT_TRUE(pidl);
  char path[MAX_PATH];
  ASSERT_TRUE(SHGetPathFromIDListA(pidl, path));
  EXPECT_STREQ(path, "C:\\ins");
  EXPECT_STREQ(name, "ins");
  // The caller owns the returned item list and must free it.
  CoTaskMemFree(pidl);
  const user::FileDialogQuestion q = files_.Questions()[0];
  EXPECT_TRUE(q.request.folder);
  EXPECT_EQ(q.request.title, "Select the image folder");
  // BROWSEINFOA has no field for a starting path, so this value can only have come through
  // SelectStart.
  EXPECT_EQ(q.request.initialDir, "C:\\work");
  EXPECT_EQ(SHBrowseForFolderA(&bi), nullptr);  // cancelled
}

}  // namespace
}  // namespace usertest
