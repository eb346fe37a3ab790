// The channel manager's main sheet through chm_show_config, driven as a user drives it: the
// File page, the Module View and the Channel View on a bench whose QVX-8 in card 1 carries
// a V-39 in slot 1 (2.5 V on input 0), with the real ChanAid1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <windows.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <afxdlgs.h>

#include "bench/bench.h"
#include "chm_api.h"
#include "chm_resource.h"
#include "chm_test_util.h"
#include "qvx_error_text.h"
#include "qvxw32.h"
#include "testing/boxes.h"
#include "testing/home.h"
#include "testing/opener.h"
#include "testing/ui_driver.h"
#include "user/dialog_menus.h"
#include "win32/module.h"
#include "win32/path.h"
#include "win32/registry.h"

namespace {

using krt::testing::BuildDir;
using krt::testing::ReadHostFile;
using krt::testing::UiDriver;
using krt::testing::WriteHostFile;

const char* kBench = R"({"boards": [
  {"board": 1, "kind": "QVX-8", "qvx": {"os": "ram"},
   "modules": [{"slot": 1, "kind": "V-39", "signals": {"0": 2500000}}]},
  {"board": 2, "kind": "QVX-8"}]})";

// A V-39 input, uncorrected, in the +-5 V range: 2048 counts per 5 V.
const char* kInput0 = "(0,2)DEVICE:201;(2,2)INDEXFIRST:0;(4,2)INDEXLAST:0;(6,2)FLAGS:4;(8,2)READMODE:1;(a,2)RANGE:65";

std::string Section(const std::string& kind, const std::vector<std::string>& lines) {
  std::string s = "[" + kind + " info start]\r\n";
  for (const std::string& line : lines) s += "      " + line + "\r\n";
  return s + "[" + kind + " info stop]\r\n";
}

std::string Board(const char* id, const char* name, const char* type, const char* card) {
  return Section("board", {std::string("[name]=") + name, std::string("[id]=") + id, std::string("[type]=") + type,
                           std::string("[number]=") + card});
}

// Without a task the module gets its type's driver settings when it is read.
std::string Module(const char* id, const char* name, const char* type, const char* slot, const char* board,
                   const char* task = nullptr) {
  std::vector<std::string> lines = {std::string("[name]=") + name, std::string("[id]=") + id,
                                    std::string("[type]=") + type, std::string("[slot number]=") + slot,
                                    std::string("[board id]=") + board};
  if (task)
    for (std::string l : {"[mdd name]=qv8d2700.lib", "[mdd prog number]=42c", "[mdd irq number]=0",
                          "[mdd data size]=0", "[mdd flags]=800"})
      lines.push_back(l);
  if (task) lines.push_back(std::string("[mdd task number]=") + task);
  return Section("module", lines);
}

std::string Channel(const char* id, const char* name, const char* type, const char* parent, const std::string& cps) {
  return Section("channel", {std::string("[name]=") + name, std::string("[id]=") + id, std::string("[type]=") + type,
                             std::string("[parent id]=") + parent, "[cps size]=c", "[cps]=" + cps});
}

// Boards out of card order, an extender whose slot-5 module comes before it in the table,
// a board channel, and a channel of a device its V-39 does not serve.
std::string Plant(const char* inputsTask = nullptr) {
  return "Quorva Channel-Manager\r\n" + Board("10000003", "far", "f0000008", "3") +
         Board("10000001", "near", "f0000008", "1") + Board("10000002", "seven", "f0000007", "2") +
         Board("10000004", "lab", "f0000002", "4") + Module("20000005", "behind", "27", "5", "10000003") +
         Module("20000004", "ext", "29", "1", "10000003") + Module("20000001", "inputs", "27", "1", "10000001", inputsTask) +
         Channel("30000001", "in0", "201", "20000001", kInput0) +
         Channel("30000002", "stray", "102", "20000001", "(0,2)DEVICE:102") +
         Channel("30000003", "deep", "201", "20000005", kInput0) + "Quorva Channel-Manager\r\n";
}

#define CHM(fn) reinterpret_cast<decltype(&fn)>(Proc(#fn))

// ChanAid1's channel sheet: its caption and its name edit.
const std::string kChannelSheet = "Quorva Channel Configuration - [";
constexpr int kChannelName = 1000;

// The visible top-level window whose caption begins with `prefix`, or null.
HWND FindByCaptionPrefix(const std::string& prefix) {
  struct Search {
    std::string prefix;
    HWND found = nullptr;
  } search{prefix};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        char text[300] = {};
        GetWindowTextA(w, text, sizeof text);
        if (IsWindowVisible(w) && std::string(text).rfind(s->prefix, 0) == 0) {
          s->found = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class MainSheet : public krt::testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    chmtest::UseChanAid();
    bench::UseBenchJson(kBench);
    base_ = w32::HostToWindows(home());
    SetRegText("", "path", base_);
    SetRegText("\\SETTINGS", "mdd_path", w32::HostToWindows(BuildDir()) + "\\driver");
    mkdir((home() + "/chf").c_str(), 0755);
    lib_ = LoadLibraryA(w32::HostToWindows(BuildDir() + "/bin/QVXCHM.so").c_str());
    ASSERT_NE(lib_, nullptr) << w32::LastLoadErrorText();
    WriteHostFile(home() + "/chf/plant.chf", Plant());
  }
  void TearDown() override {
    for (HWND w = ui_.FindByCaption(kRw); w; w = ui_.FindByCaption(kRw)) DestroyWindow(w);
    qv8_exit();
    qv8_set_error_handling(nullptr);
    if (lib_) FreeLibrary(lib_);
    bench::Bench::Install(nullptr);
    unsetenv("KRT32_LIBRARY_PATH");
  }
  static void SetRegText(const std::string& subKey, const char* name, const std::string& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, ("SOFTWARE\\Quorva\\KRT32" + subKey).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
  }
  FARPROC Proc(const char* name) {
    FARPROC p = GetProcAddress(lib_, name);
    EXPECT_NE(p, nullptr) << name;
    return p;
  }
  std::string Win(const std::string& relative) { return base_ + "\\" + relative; }
  void LoadPlant() { ASSERT_EQ(CHM(chm_init_config)(Win("chf\\plant.chf").c_str()), CHM_OK); }

  // One step of a script: it runs once `ready` holds, after the step before it has run.
  struct Step {
    std::function<bool()> ready;
    std::function<void()> action;
  };
  // A step that runs when the main sheet is back in charge: no menu up, nothing modal over it.
  Step Do(std::function<void()> action) {
    return {[this] { return sheet_ && IsWindowEnabled(sheet_) && !user::ActivePopupMenu(); }, std::move(action)};
  }
  // A step that runs on the window with this caption once it is up.
  Step On(const std::string& caption, std::function<void(HWND)> action) {
    return {[this, caption] { return UiDriver::Visible(ui_.FindByCaption(caption)); },
            [this, caption, action] { action(ui_.FindByCaption(caption)); }};
  }
  // A step on the window whose caption begins with `prefix`.
  Step OnPrefix(const std::string& prefix, std::function<void(HWND)> action) {
    return {[prefix] { return FindByCaptionPrefix(prefix) != nullptr; },
            [prefix, action] { action(FindByCaptionPrefix(prefix)); }};
  }
  // Chooses a combo box's item in a step of its own (the choice runs the dialog's queue).
  Step Choose(const std::string& caption, int id, const std::string& text) {
    return On(caption, [this, id, text](HWND w) { EXPECT_TRUE(ui_.ChooseInCombo(UiDriver::Control(w, id), text)) << text; });
  }
  // When the popup menu is up: records its items and chooses `text` (none: closes it).
  Step Menu(const std::string& text, std::vector<std::string>* items = nullptr) {
    return {[] { return user::ActivePopupMenu() != nullptr; }, [this, text, items] {
              HMENU menu = user::ActivePopupMenu();
              int chosen = -1;
              for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                char buffer[100] = {};
                GetMenuStringA(menu, static_cast<UINT>(i), buffer, sizeof buffer, MF_BYPOSITION);
                if (items) items->push_back(buffer);
                if (text == buffer) chosen = i;
              }
              if (chosen < 0) {
                ui_.Press(VK_ESCAPE);
                return;
              }
              RECT r;
              ASSERT_TRUE(GetMenuItemRect(nullptr, menu, static_cast<UINT>(chosen), &r));
              HWND window = user::ActivePopupMenuWindow();
              POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
              ScreenToClient(window, &centre);
              ui_.Click(window, centre);
            }};
  }
  // Right-clicks a tree item (empty: the tree's empty area).
  Step TreeClick(const std::string& path) {
    return Do([this, path] {
      if (path.empty()) {
        RECT r;
        GetClientRect(Tree(), &r);
        ui_.RightClick(Tree(), POINT{r.right - 5, r.bottom - 5});
      } else {
        // Scrolled into view as a user would.
        SendMessageA(Tree(), TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(UiDriver::FindTreeItem(Tree(), path)));
        EXPECT_TRUE(ui_.RightClickTreeItem(Tree(), path)) << path;
      }
    });
  }
  void Run(std::shared_ptr<std::vector<Step>> steps, size_t next) {
    if (next >= steps->size()) return;
    ui_.When((*steps)[next].ready, [this, steps, next] {
      (*steps)[next].action();
      Run(steps, next + 1);
    });
  }
  // Shows the sheet of mode and runs the script on it; the last step ends the sheet.
  int Show(int mode, const std::string& caption, std::vector<Step> steps) {
    sheet_ = nullptr;
    steps.insert(steps.begin(), On(caption, [this](HWND sheet) { sheet_ = sheet; }));
    Run(std::make_shared<std::vector<Step>>(std::move(steps)), 0);
    return CHM(chm_show_config)(mode, 0, 0, 0);
  }
  HWND Tab() const { return reinterpret_cast<HWND>(SendMessageA(sheet_, PSM_GETTABCONTROL, 0, 0)); }
  void OpenPage(int index) { ui_.ClickTab(Tab(), index); }
  HWND Tree() const { return UiDriver::Control(sheet_, IDC_MODVIEW_TREE); }
  HWND List() const { return UiDriver::Control(sheet_, IDC_CHAVIEW_LIST); }
  void Press(int id) { ui_.Click(UiDriver::Control(sheet_, id)); }

  // The tree as "text" lines indented by level, depth first.
  std::vector<std::string> TreeLines() const {
    std::vector<std::string> lines;
    for (const auto& item : UiDriver::TreeItems(Tree())) lines.push_back(std::string(2 * item.level, ' ') + item.text);
    return lines;
  }
  int RowImage(int row) const {
    LVITEMA lv{};
    lv.mask = LVIF_IMAGE;
    lv.iItem = row;
    SendMessageA(List(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&lv));
    return lv.iImage;
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (const auto& row : UiDriver::ListItems(List()))
      rows.push_back(row.texts[0] + "|" + row.texts[1] + "|" + row.texts[2] + "|" + std::to_string(RowImage(row.index)));
    return rows;
  }
  // The channels open on the V-39 driver of card 1 (task 1), the selection left as it was.
  static WORD OpenOnCard1() {
    const WORD selected = qv8_get_selected_card();
    qv8_select_card(1);
    const WORD count = qv8_read_par_word(1, 2);
    if (selected != 0xFFFF) qv8_select_card(selected);
    return count;
  }
  static int CountCaption(const std::string& caption) {
    struct Count {
      std::string caption;
      int n = 0;
    } count{caption};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
          auto* c = reinterpret_cast<Count*>(p);
          char text[300] = {};
          GetWindowTextA(w, text, sizeof text);
          if (IsWindow(w) && c->caption == text) ++c->n;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.n;
  }
  int Image(HTREEITEM item) const {
    TVITEMA tv{};
    tv.mask = TVIF_IMAGE | TVIF_HANDLE;
    tv.hItem = item;
    SendMessageA(Tree(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    return tv.iImage;
  }

  static constexpr const char* kRw = "Channel Read Write [in0]";
  std::string base_;
  HMODULE lib_ = nullptr;
  HWND sheet_ = nullptr;
  UiDriver ui_;
};

TEST_F(MainSheet, PageOrderByModeAndTheCaption) {
  LoadPlant();
  const std::string caption = "Quorva Channel Manager [" + Win("chf\\plant.chf") + "]";
  const struct {
    int mode;
    std::vector<std::string> tabs;
  } cases[] = {{16, {"Module View", "Channel View", "File"}},
               {32, {"Channel View", "Module View", "File"}},
               {0, {"File", "Module View", "Channel View"}},
               {7, {"File", "Module View", "Channel View"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    std::vector<std::string> tabs;
    Show(c.mode, caption, {Do([&] {
                             tabs = UiDriver::TabItems(Tab());
                             Press(IDCANCEL);
                           })});
    EXPECT_EQ(tabs, c.tabs);
  }
}

TEST_F(MainSheet, TheTreeOfALoadedConfigurationAndItsChannelList) {
  LoadPlant();
  std::vector<std::string> lines, rows;
  std::vector<int> images;
  Show(16, "Quorva Channel Manager [" + Win("chf\\plant.chf") + "]",
       {Do([&] {
          lines = TreeLines();
          for (const char* path : {"near", "near\\MDD", "near\\inputs\\MDD\\AIN-SE", "near\\inputs\\MDD\\AIN-SE\\in0",
                                   "near\\Slot 2", "far\\ext\\Slot 6"})
            images.push_back(Image(UiDriver::FindTreeItem(Tree(), path)));
          OpenPage(1);
        }),
        Do([&] {
          for (const auto& row : UiDriver::ListItems(List()))
            rows.push_back(row.texts[0] + "|" + row.texts[1] + "|" + row.texts[2]);
          Press(IDCANCEL);
        })});
  // Boards by card number; slots 1 to 4 of a QVX-8, 1 and 2 of a QVX-7, none on a QVX-2;
  // the extender's slots 5 to 10 (its slot-5 module listed before it); "stray" is a DOUT
  // channel, which the V-39's driver does not serve.
  const std::vector<std::string> board8 = {"  MDD", "    LED", "    TIMER", "    CLOCK", "    CALENDAR", "    SQRWAVE",
                                           "    EEPROM"};
  std::vector<std::string> want = {"near"};
  want.insert(want.end(), board8.begin(), board8.end());
  for (const char* l : {"  inputs", "    MDD", "      AIN-SE", "        in0", "      AIN-DIFF", "  Slot 2", "  Slot 3",
                        "  Slot 4", "seven", "  MDD", "  Slot 1", "  Slot 2", "far"})
    want.push_back(l);
  want.insert(want.end(), board8.begin(), board8.end());
  for (const char* l : {"  ext", "    MDD", "    behind", "      MDD", "        AIN-SE", "          deep", "        AIN-DIFF",
                        "    Slot 6", "    Slot 7", "    Slot 8", "    Slot 9", "    Slot 10", "  Slot 2", "  Slot 3",
                        "  Slot 4", "lab", "  MDD", "    DIN", "    DOUT", "    AIN-SE", "    AIN-DIFF", "    AOUT",
                        "    CONTROL", "    LED", "    TIMER"})
    want.push_back(l);
  EXPECT_EQ(lines, want);
  EXPECT_EQ(images, (std::vector<int>{1, 6, 3, 4, 2, 2}));
  EXPECT_EQ(rows, (std::vector<std::string>{"in0|AIN-SE|closed", "stray|DOUT|closed", "deep|AIN-SE|closed"}));
}

// Cancel reads the file again (an unnamed configuration becomes empty); OK saves under the
// name, or asks for one.
TEST_F(MainSheet, CancelRestoresAndOkSaves) {
  krt::testing::BoxResponder boxes;
  LoadPlant();
  const std::string caption = "Quorva Channel Manager [" + Win("chf\\plant.chf") + "]";
  const std::string before = ReadHostFile(home() + "/chf/plant.chf");
  Show(16, caption, {TreeClick("far"), Menu("Delete"), Do([&] {
                       EXPECT_EQ(UiDriver::FindTreeItem(Tree(), "far"), nullptr);
                       Press(IDCANCEL);
                     })});
  int n = 0;
  CHM(chm_get_number_of_boards)(&n);
  EXPECT_EQ(n, 4);
  CHM(chm_get_number_of_channels)(&n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(ReadHostFile(home() + "/chf/plant.chf"), before);

  // OK with a name: the File page's user and description (line breaks as blanks) are saved.
  Show(0, caption, {Do([&] {
                      ui_.TypeInto(UiDriver::Control(sheet_, IDC_FILE_USER), "Ann");
                      SetWindowTextA(UiDriver::Control(sheet_, IDC_FILE_DESCRIPTION), "two\r\nlines");
                      ui_.Click(UiDriver::Control(sheet_, IDC_FILE_DESCRIPTION));
                    }),
                    Do([&] { Press(IDOK); })});
  const std::string saved = ReadHostFile(home() + "/chf/plant.chf");
  EXPECT_NE(saved.find("[user]=Ann\r\n"), std::string::npos);
  EXPECT_NE(saved.find("[description]=two  lines\r\n"), std::string::npos);

  // Unnamed: Cancel empties it; OK offers the save dialog in the chf folder; a cancelled
  // dialog keeps it in memory.
  krt::testing::FileDialogResponder files;
  mkdir((home() + "/data.v2").c_str(), 0755);
  char folder[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof folder, folder);
  for (int ending : {IDCANCEL, 0, IDOK}) {
    SCOPED_TRACE(ending);
    ASSERT_EQ(CHM(chm_init_config)(""), CHM_OK);
    if (ending == IDOK) files.Answer(Win("data.v2\\plant"));
    Show(16, "Quorva Channel Manager []",
         {TreeClick(""), Menu("Add board"),
          On("Quorva Board Configuration", [&](HWND w) { ui_.ClickButton(w, IDOK); }),
          Do([&] { Press(ending == IDCANCEL ? IDCANCEL : IDOK); })});
    CHM(chm_get_number_of_boards)(&n);
    EXPECT_EQ(n, ending == IDCANCEL ? 0 : 1);
    char name[CHM_TEXT_SIZE] = {};
    CHM(chm_get_config_name)(name);
    EXPECT_EQ(std::string(name), ending == IDOK ? Win("data.v2\\plant.chf") : "");
    char now[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof now, now);
    EXPECT_STREQ(now, folder);
  }
  ASSERT_EQ(files.Count(), 2u);
  const auto question = files.Questions()[0];
  EXPECT_TRUE(question.request.save);
  EXPECT_EQ(question.request.initialDir, Win("chf"));
  EXPECT_EQ(question.request.initialName, "*.chf");
  EXPECT_EQ(question.request.filters, (std::vector<std::pair<std::string, std::string>>{{"Quorva Channel File (*.chf)", "*.chf"}}));
  EXPECT_EQ(question.flags & (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT), DWORD(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
  EXPECT_NE(ReadHostFile(home() + "/data.v2/plant.chf").find("[board]=1\r\n"), std::string::npos);
  EXPECT_EQ(boxes.Count(), 0u);
}

// "Save as" forms the name from the file-name part only; the caption follows.
TEST_F(MainSheet, SaveAsFormsTheNameFromTheFileNamePart) {
  krt::testing::BoxResponder boxes;
  krt::testing::FileDialogResponder files;
  LoadPlant();
  const struct {
    const char* chosen;
    const char* saved;
  } cases[] = {{"a.v2\\plant", "a.v2\\plant.chf"},
               {"a.v2\\plant.old.txt", "a.v2\\plant.old.chf"},
               {"a.v2\\.plant", "a.v2\\.plant.chf"},
               {"a.v2\\plant.chf", "a.v2\\plant.chf"}};
  mkdir((home() + "/a.v2").c_str(), 0755);
  std::vector<std::string> captions;
  std::vector<Step> steps;
  for (const auto& c : cases) {
    files.Answer(Win(c.chosen));
    steps.push_back(Do([&] { Press(IDC_FILE_SAVE_AS); }));
    steps.push_back(Do([&] { captions.push_back(UiDriver::Text(sheet_)); }));
  }
  steps.push_back(Do([&] { Press(IDCANCEL); }));
  Show(0, "Quorva Channel Manager [" + Win("chf\\plant.chf") + "]", steps);
  ASSERT_EQ(captions.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(captions[i], "Quorva Channel Manager [" + Win(cases[i].saved) + "]");
    EXPECT_NE(ReadHostFile(w32::WindowsToHost(Win(cases[i].saved))).find("[name]=in0"), std::string::npos) << i;
  }
  EXPECT_EQ(boxes.Count(), 1u);  // the overwrite question for the last
}

// A new user on the installation's default bench: board 1, its V-39 and an input channel
// built in the tree, opened and read, saved in the chf folder with its INS file; the saved
// file then serves a user program.
TEST_F(MainSheet, ANewUserBuildsOpensReadsAndSavesAChannelOnTheDefaultBench) {
  bench::Bench::Install(nullptr);  // the installation's default bench
  unsetenv("KRT32_BENCH");
  krt::testing::BoxResponder boxes;
  krt::testing::FileDialogResponder files;
  files.Answer(Win("chf\\plant"));
  ASSERT_EQ(CHM(chm_init_config)(""), CHM_OK);
  const char* board = "Quorva Board Configuration";
  const char* module = "Quorva Module Configuration";
  std::string readValue, rwCaption;
  std::vector<std::string> tree, rows;
  int handle = 0;
  const int result = Show(0, "Quorva Channel Manager []", {
      Do([&] { OpenPage(1); }),
      TreeClick(""),
      Menu("Add board"),
      Choose(board, IDC_CFG_TYPE, "QVX-8"),
      Choose(board, IDC_CFG_NUMBER, "1"),
      On(board, [&](HWND w) { ui_.ClickButton(w, IDOK); }),
      TreeClick("QVX-8 - [No. 1]\\Slot 1"),
      Menu("Add module"),
      Choose(module, IDC_CFG_TYPE, "V-39"),
      On(module, [&](HWND w) { ui_.ClickButton(w, IDOK); }),
      Do([&] { EXPECT_TRUE(ui_.ClickTreeButton(Tree(), "QVX-8 - [No. 1]\\V-39 - [No. 1]\\MDD")); }),
      TreeClick("QVX-8 - [No. 1]\\V-39 - [No. 1]\\MDD\\AIN-SE"),
      Menu("Add channel"),
      OnPrefix(kChannelSheet, [&](HWND w) { ui_.TypeInto(UiDriver::Control(w, kChannelName), "Tank level"); }),
      OnPrefix(kChannelSheet, [&](HWND w) { ui_.ClickButton(w, IDOK); }),
      TreeClick("QVX-8 - [No. 1]\\V-39 - [No. 1]\\MDD\\AIN-SE\\Tank level"),
      Menu("Open"),
      Do([&] {
        tree = TreeLines();
        OpenPage(2);
      }),
      Do([&] {
        for (const auto& row : UiDriver::ListItems(List())) rows.push_back(row.texts[0] + "|" + row.texts[1] + "|" + row.texts[2]);
        EXPECT_TRUE(ui_.RightClickListItem(List(), 0));
      }),
      Menu("Read/Write"),
      On("Channel Read Write [Tank level]", [&](HWND w) { ui_.ClickButton(w, IDC_RW_READ); }),
      On("Channel Read Write [Tank level]", [&](HWND w) {
        readValue = UiDriver::Text(GetDlgItem(w, IDC_RW_READ_DATA));
        EXPECT_EQ(CHM(chm_open_channel)("Tank level", &handle), CHM_OK);
        SendMessageA(w, WM_COMMAND, IDCANCEL, 0);
        OpenPage(0);
      }),
      Do([&] { Press(IDC_FILE_SAVE); }),
      Do([&] { Press(IDC_FILE_CREATE_INS); }),
      On("INS-file settings", [&](HWND w) { ui_.ClickButton(w, IDOK); }),
      Do([&] { Press(IDOK); }),
  });
  EXPECT_EQ(result, 0);
  for (const auto& b : boxes.Boxes()) ADD_FAILURE() << b.text;
  const std::vector<std::string> wantTree = {
      "QVX-8 - [No. 1]", "  MDD", "    LED", "    TIMER", "    CLOCK", "    CALENDAR", "    SQRWAVE", "    EEPROM",
      "  V-39 - [No. 1]", "    MDD", "      AIN-SE", "        Tank level", "      AIN-DIFF", "  Slot 2", "  Slot 3",
      "  Slot 4"};
  EXPECT_EQ(tree, wantTree);
  EXPECT_EQ(rows, std::vector<std::string>{"Tank level|AIN-SE|opened"});
  // The value the bench's signal gives, as the driver reads it.
  ASSERT_NE(handle, 0);
  qv8_select_card(1);
  char direct[8];
  std::snprintf(direct, sizeof direct, "%.4hx", static_cast<unsigned short>(mdd8_read_channel_short(static_cast<DWORD>(handle))));
  EXPECT_EQ(readValue, direct);
  // Saved in the chf folder, the INS file beside it.
  ASSERT_EQ(files.Count(), 1u);
  EXPECT_EQ(files.Questions()[0].request.initialDir, Win("chf"));
  const std::string saved = ReadHostFile(home() + "/chf/plant.chf");
  EXPECT_NE(saved.find("[name]=Tank level\r\n"), std::string::npos);
  EXPECT_NE(ReadHostFile(home() + "/chf/plant.ins").find("' channel: Tank level"), std::string::npos);

  // A user program opens the channel of the saved file by name.
  ASSERT_EQ(CHM(chm_init_config)(Win("chf\\plant.chf").c_str()), CHM_OK);
  int again = 0;
  EXPECT_EQ(CHM(chm_open_channel)("Tank level", &again), CHM_OK);
  EXPECT_NE(again, 0);
  EXPECT_EQ(CHM(chm_close_channel)("Tank level"), CHM_OK);

  // So does the installation's sample of the same board.
  ASSERT_EQ(CHM(chm_init_config)(w32::HostToWindows(BuildDir() + "/chf/sample.chf").c_str()), CHM_OK);
  EXPECT_EQ(CHM(chm_open_channel)("Tank level", &again), CHM_OK);
  EXPECT_EQ(static_cast<WORD>(mdd8_read_channel_short(static_cast<DWORD>(again))), 205);  // 1 V of +-10 V
  EXPECT_EQ(CHM(chm_close_channel)("Tank level"), CHM_OK);
}


// "New" and "Open" ask to save only a modified configuration; "Open" reads the file and
// retitles the sheet; "Save" without a name is "Save as"; "Create INS-file" writes under the
// whole name it is given, and without a configuration name says so.
TEST_F(MainSheet, FilePageCommands) {
  krt::testing::BoxResponder boxes;
  krt::testing::FileDialogResponder files;
  LoadPlant();
  const std::string plant = Win("chf\\plant.chf");
  const std::string longIns = home() + "/" + std::string(120, 'i') + ".ins";
  std::vector<std::string> captions;
  int boards = -1;
  auto addBoard = [&] {
    return std::vector<Step>{Do([&] { OpenPage(1); }), TreeClick(""), Menu("Add board"),
                             On("Quorva Board Configuration", [&](HWND w) { ui_.ClickButton(w, IDOK); }),
                             Do([&] { OpenPage(0); })};
  };
  std::vector<Step> steps = {
      Do([&] {
        EXPECT_EQ(UiDriver::Text(UiDriver::Control(sheet_, IDC_FILE_CONFIG_NAME)), plant);
        Press(IDC_FILE_NEW);  // not modified: no question
      }),
      Do([&] {
        captions.push_back(UiDriver::Text(sheet_));
        EXPECT_EQ(boxes.Count(), 0u);
      })};
  for (auto& s : addBoard()) steps.push_back(s);
  steps.push_back(Do([&] {
    boxes.Answer(IDNO);
    Press(IDC_FILE_NEW);
  }));
  steps.push_back(Do([&] { CHM(chm_get_number_of_boards)(&boards); }));
  for (auto& s : addBoard()) steps.push_back(s);
  steps.push_back(Do([&] {
    boxes.Answer(IDYES);
    files.Answer(Win("chf\\second"));  // Yes: "Save" of an unnamed configuration is "Save as"
    files.Answer(plant);               // then the open dialog
    Press(IDC_FILE_OPEN);
  }));
  steps.push_back(Do([&] {
    captions.push_back(UiDriver::Text(sheet_));
    EXPECT_EQ(UiDriver::Text(UiDriver::Control(sheet_, IDC_FILE_CONFIG_NAME)), plant);
    Press(IDC_FILE_CREATE_INS);
  }));
  steps.push_back(On("INS-file settings", [&](HWND w) {
    EXPECT_EQ(UiDriver::Text(GetDlgItem(w, IDC_INS_NAME)), Win("chf\\plant.ins"));
    SetWindowTextA(GetDlgItem(w, IDC_INS_NAME), w32::HostToWindows(longIns).c_str());
    ui_.ClickButton(w, IDOK);
  }));
  steps.push_back(Do([&] { Press(IDC_FILE_NEW); }));
  steps.push_back(Do([&] { Press(IDC_FILE_CREATE_INS); }));
  steps.push_back(Do([&] { Press(IDCANCEL); }));
  Show(0, "Quorva Channel Manager [" + plant + "]", steps);

  EXPECT_EQ(boards, 0);
  EXPECT_EQ(captions, (std::vector<std::string>{"Quorva Channel Manager []", "Quorva Channel Manager [" + plant + "]"}));
  std::vector<std::string> texts;
  for (const auto& b : boxes.Boxes()) texts.push_back(b.text);
  const std::string question = "This configuration has been changed.\r\nDo you want to save changes?";
  EXPECT_EQ(texts, (std::vector<std::string>{question, question, "No configuration loaded!"}));
  EXPECT_EQ(boxes.Boxes()[0].type, static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION));
  EXPECT_EQ(boxes.Boxes()[2].type, static_cast<UINT>(MB_ICONSTOP));
  ASSERT_EQ(files.Count(), 2u);
  EXPECT_TRUE(files.Questions()[0].request.save);
  EXPECT_FALSE(files.Questions()[1].request.save);
  EXPECT_EQ(files.Questions()[1].request.initialDir, Win("chf"));
  EXPECT_EQ(files.Questions()[1].flags & (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT), DWORD(OFN_HIDEREADONLY));
  EXPECT_NE(ReadHostFile(home() + "/chf/second.chf").find("[board]=1\r\n"), std::string::npos);
  EXPECT_NE(ReadHostFile(longIns).find("' channel: in0"), std::string::npos);
}

TEST_F(MainSheet, ModuleViewCommands) {
  krt::testing::BoxResponder boxes;
  WriteHostFile(home() + "/chf/plant.chf", Plant("7"));
  LoadPlant();
  const char* board = "Quorva Board Configuration";
  const char* module = "Quorva Module Configuration";
  int count = -1, task = -1, images[3] = {};
  std::vector<std::string> added, channelMenu, captions;
  std::string tree;
  auto lines = [&] {
    std::string all;
    for (const auto& l : TreeLines()) all += l + "\n";
    return all;
  };
  Show(16, "Quorva Channel Manager [" + Win("chf\\plant.chf") + "]", {
      // "Add board" cancelled leaves the table.
      TreeClick(""), Menu("Add board"), On(board, [&](HWND w) { ui_.ClickButton(w, IDCANCEL); }),
      Do([&] { CHM(chm_get_number_of_boards)(&count); }),
      // A board's sheet renames its node.
      TreeClick("seven"), Menu("Configuration"), On(board, [&](HWND w) { ui_.ClickButton(w, IDOK); }),
      // A module in a free slot.
      TreeClick("near\\Slot 2"), Menu("Add module"), Choose(module, IDC_CFG_TYPE, "V-43"),
      On(module, [&](HWND w) { ui_.ClickButton(w, IDOK); }),
      // Deleting the extender frees its slot, with its slots 5 to 10 and their modules.
      TreeClick("far\\ext"), Menu("Delete"),
      // The driver node's "Configuration" restores the type's driver settings.
      Do([&] {
        EXPECT_TRUE(ui_.ClickTreeButton(Tree(), "near\\inputs"));
        CHM(chm_get_channel_mdd_task)("in0", &task);
        EXPECT_EQ(task, 7);
      }),
      Do([&] { EXPECT_TRUE(ui_.ClickTreeButton(Tree(), "near\\inputs\\MDD")); }),
      TreeClick("near\\inputs\\MDD"), Menu("Configuration"),
      // "Add channel": named after its id, asked again while the name is taken; Cancel
      // removes it.
      TreeClick("near\\inputs\\MDD\\AIN-DIFF"), Menu("Add channel"),
      OnPrefix(kChannelSheet, [&](HWND w) {
        captions.push_back(UiDriver::Text(w));
        ui_.TypeInto(UiDriver::Control(w, kChannelName), "in0");
      }),
      OnPrefix(kChannelSheet, [&](HWND w) { ui_.ClickButton(w, IDOK); }),
      On(kChannelSheet + "in0]", [&](HWND w) { ui_.TypeInto(UiDriver::Control(w, kChannelName), "diff"); }),
      OnPrefix(kChannelSheet, [&](HWND w) { ui_.ClickButton(w, IDOK); }),
      TreeClick("near\\inputs\\MDD\\AIN-SE"), Menu("Add channel"),
      OnPrefix(kChannelSheet, [&](HWND w) { ui_.ClickButton(w, IDCANCEL); }),
      Do([&] { EXPECT_TRUE(ui_.ClickTreeButton(Tree(), "near\\inputs\\MDD\\AIN-SE")); }),
      // Open and Close switch the icon; a failing open keeps it closed.
      TreeClick("near\\inputs\\MDD\\AIN-SE\\in0"), Menu("Open", &channelMenu),
      Do([&] { images[0] = Image(UiDriver::FindTreeItem(Tree(), "near\\inputs\\MDD\\AIN-SE\\in0")); }),
      TreeClick("near\\inputs\\MDD\\AIN-SE\\in0"), Menu("Close", &channelMenu),
      Do([&] {
        images[1] = Image(UiDriver::FindTreeItem(Tree(), "near\\inputs\\MDD\\AIN-SE\\in0"));
        bench::Fault f;
        f.call = "mdd8_open_channel";
        f.code = QVX_ERR_MDD_NOT_INSTALLED;
        bench::Bench::Current()->Inject(f);
      }),
      TreeClick("near\\inputs\\MDD\\AIN-SE\\in0"), Menu("Open"),
      Do([&] {
        images[2] = Image(UiDriver::FindTreeItem(Tree(), "near\\inputs\\MDD\\AIN-SE\\in0"));
        tree = lines();
        CHM(chm_get_channel_mdd_task)("in0", &task);
        Press(IDOK);
      }),
  });
  EXPECT_EQ(count, 4);
  EXPECT_NE(tree.find("QVX-7 - [No. 2]\n  MDD\n  Slot 1\n"), std::string::npos) << tree;
  EXPECT_NE(tree.find("  V-43 - [No. 2]\n    MDD\n"), std::string::npos) << tree;
  EXPECT_NE(tree.find("\nfar\n"), std::string::npos) << tree;
  EXPECT_EQ(tree.find("ext"), std::string::npos) << tree;
  EXPECT_EQ(tree.find("Slot 6"), std::string::npos) << tree;
  EXPECT_NE(tree.find("    EEPROM\n  Slot 1\n  Slot 2\n  Slot 3\n  Slot 4\nlab"), std::string::npos) << tree;
  EXPECT_NE(tree.find("      AIN-DIFF\n        diff\n"), std::string::npos) << tree;
  EXPECT_EQ(task, 1);
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(captions[0].rfind(kChannelSheet + "New channel 3", 0), 0u) << captions[0];
  EXPECT_EQ(captions[0].size(), kChannelSheet.size() + std::string("New channel 3xxxxxxx]").size()) << captions[0];
  EXPECT_EQ(channelMenu, (std::vector<std::string>{"Delete", "Configuration", "Open", "Delete", "Configuration", "Close"}));
  EXPECT_EQ(images[0], 5);
  EXPECT_EQ(images[1], 4);
  EXPECT_EQ(images[2], 4);
  ASSERT_EQ(boxes.Count(), 1u);
  char text[CHM_TEXT_SIZE] = {};
  qvx_error_text(text, QVX_ERR_MDD_NOT_INSTALLED >> 8, QVX_ERR_MDD_NOT_INSTALLED & 0xFF);
  EXPECT_EQ(boxes.Boxes()[0].text, text);
  EXPECT_EQ(boxes.Boxes()[0].type, static_cast<UINT>(MB_ICONSTOP));
  // The saved file: the new channel, not the cancelled one nor the extender's.
  CHM(chm_get_number_of_channels)(&count);
  EXPECT_EQ(count, 3);  // in0, stray, diff
  EXPECT_EQ(OpenOnCard1(), 0);
}


TEST_F(MainSheet, ChannelViewCommands) {
  krt::testing::BoxResponder boxes;
  LoadPlant();
  std::vector<std::vector<std::string>> seen;
  std::vector<std::string> menus;
  int readWriteDialogs = 0;
  auto rows = [&] { seen.push_back(Rows()); };
  auto row = [&](const std::string& name) { return UiDriver::FindListItem(List(), name); };
  Show(32, "Quorva Channel Manager [" + Win("chf\\plant.chf") + "]", {
      Do([&] {
        rows();
        EXPECT_TRUE(ui_.ClickListColumn(List(), 0));
      }),
      Do([&] {
        rows();
        // Open two: in0 opens on card 1; card 3 is not on the bench.
        EXPECT_TRUE(ui_.ClickListItem(List(), row("in0")));
        EXPECT_TRUE(ui_.ClickListItem(List(), row("deep"), UiDriver::kControl));
      }),
      Do([&] { EXPECT_TRUE(ui_.RightClickListItem(List(), row("deep"))); }),
      Menu("Open", &menus),
      Do([&] {
        rows();
        EXPECT_TRUE(ui_.ClickListColumn(List(), 2));
      }),
      Do([&] {
        rows();
        EXPECT_TRUE(ui_.ClickListColumn(List(), 1));
      }),
      Do([&] {
        rows();
        // One read/write dialog per request, from the menu and by a double-click.
        EXPECT_TRUE(ui_.RightClickListItem(List(), row("in0")));
      }),
      Menu("Read/Write", &menus),
      Do([&] { EXPECT_TRUE(ui_.DoubleClickListItem(List(), row("in0"))); }),
      Do([&] {
        readWriteDialogs = CountCaption(kRw);
        // A double-click on a closed channel configures it.
        EXPECT_TRUE(ui_.DoubleClickListItem(List(), row("stray")));
      }),
      On(kChannelSheet + "stray]", [&](HWND w) { ui_.ClickButton(w, IDCANCEL); }),
      // Close, then open again and delete two rows, the open one closed first.
      Do([&] { EXPECT_TRUE(ui_.RightClickListItem(List(), row("in0"))); }),
      Menu("Close", &menus),
      Do([&] {
        rows();
        EXPECT_TRUE(ui_.ClickListItem(List(), row("in0")));
      }),
      Do([&] { EXPECT_TRUE(ui_.RightClickListItem(List(), row("in0"))); }),
      Menu("Open"),
      Do([&] {
        EXPECT_EQ(OpenOnCard1(), 1);
        EXPECT_TRUE(ui_.ClickListItem(List(), row("stray"), UiDriver::kControl));
      }),
      Do([&] { EXPECT_TRUE(ui_.RightClickListItem(List(), row("in0"))); }),
      Menu("Delete"),
      Do([&] {
        rows();
        OpenPage(1);
      }),
      Do([&] {
        EXPECT_EQ(UiDriver::FindTreeItem(Tree(), "in0"), nullptr);  // the tree is rebuilt
        Press(IDOK);
      }),
  });
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[0], (std::vector<std::string>{"in0|AIN-SE|closed|4", "stray|DOUT|closed|4", "deep|AIN-SE|closed|4"}));
  EXPECT_EQ(seen[1], (std::vector<std::string>{"deep|AIN-SE|closed|4", "in0|AIN-SE|closed|4", "stray|DOUT|closed|4"}));
  EXPECT_EQ(seen[2], (std::vector<std::string>{"deep|AIN-SE|closed|4", "in0|AIN-SE|opened|5", "stray|DOUT|closed|4"}));
  EXPECT_EQ(seen[3].back(), "in0|AIN-SE|opened|5");  // "closed" before "opened"
  EXPECT_EQ(seen[4].back(), "stray|DOUT|closed|4");  // "AIN-SE" before "DOUT"
  EXPECT_EQ(seen[5][1], "in0|AIN-SE|closed|4");
  EXPECT_EQ(seen[6], (std::vector<std::string>{"deep|AIN-SE|closed|4"}));
  EXPECT_EQ(menus, (std::vector<std::string>{"Delete", "Configuration", "Open", "Delete", "Configuration", "Close",
                                              "Read/Write", "Delete", "Configuration", "Close", "Read/Write"}));
  // The read/write dialogs outlive the sheet.
  EXPECT_EQ(readWriteDialogs, 2);
  EXPECT_EQ(CountCaption(kRw), 2);
  // deep's open failed with its text; the deletion closed in0 on its driver.
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].type, static_cast<UINT>(MB_ICONSTOP));
  EXPECT_EQ(OpenOnCard1(), 0);
  int n = 0;
  CHM(chm_get_number_of_channels)(&n);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(ReadHostFile(home() + "/chf/plant.chf").find("[name]=in0"), std::string::npos);
}

// Cancel, "New" and "Open" with a channel open leave no channel open on its driver.
TEST_F(MainSheet, ReReadingClosesTheOpenChannels) {
  krt::testing::BoxResponder boxes;
  krt::testing::FileDialogResponder files;
  const int kCancel = 0, kNew = 1, kOpen = 2;
  for (int command : {kCancel, kNew, kOpen}) {
    SCOPED_TRACE(command);
    LoadPlant();
    if (command == kOpen) files.Answer(Win("chf\\plant.chf"));
    WORD openBefore = 0;
    Show(0, "Quorva Channel Manager [" + Win("chf\\plant.chf") + "]",
         {Do([&] { OpenPage(2); }), Do([&] { EXPECT_TRUE(ui_.RightClickListItem(List(), 0)); }), Menu("Open"),
          Do([&] {
            openBefore = OpenOnCard1();
            OpenPage(0);
          }),
          Do([&] {
            if (command == kNew) Press(IDC_FILE_NEW);
            if (command == kOpen) Press(IDC_FILE_OPEN);
          }),
          Do([&] { Press(IDCANCEL); })});
    EXPECT_EQ(openBefore, 1);
    EXPECT_EQ(OpenOnCard1(), 0);
    // The channel read again opens one driver channel.
    LoadPlant();
    int handle = 0;
    EXPECT_EQ(CHM(chm_open_channel)("in0", &handle), CHM_OK);
    EXPECT_EQ(OpenOnCard1(), 1);
    EXPECT_EQ(CHM(chm_close_channel)("in0"), CHM_OK);
  }
  EXPECT_EQ(boxes.Count(), 0u);
}


// Each page's Help shows its topic of the channel manager's help.
TEST_F(MainSheet, EachPageShowsItsHelpTopic) {
  const char* topics[] = {"maindlg_file.htm", "maindlg_moduleview.htm", "maindlg_channelview.htm"};
  WriteHostFile(home() + "/help/chm.htm", "<html></html>");
  for (const char* t : topics) WriteHostFile(home() + "/help/" + t, "<html></html>");
  krt::testing::DesktopOpener opener;
  std::vector<Step> steps;
  for (int page = 0; page < 3; ++page) {
    steps.push_back(Do([this, page] { OpenPage(page); }));
    steps.push_back(Do([this] { Press(IDHELP); }));
    // Each opener is a child process of its own: the next page's waits for this one's record.
    steps.push_back({[&opener, page] { return opener.Opened().size() > static_cast<size_t>(page); }, [] {}});
  }
  steps.push_back(Do([this] { Press(IDCANCEL); }));
  Show(0, "Quorva Channel Manager []", steps);
  ASSERT_TRUE(opener.WaitForOpened(3));
  for (int page = 0; page < 3; ++page) EXPECT_EQ(opener.Opened()[page], home() + "/help/" + topics[page]);
}

}  // namespace
