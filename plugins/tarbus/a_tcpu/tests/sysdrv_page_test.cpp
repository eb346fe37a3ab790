// The System Driver page and the driver wizard through KRT32: the wizard's pages and their
// checks, the list with its menu and keys, the INS file of the user's choice, the
// installation into the flash with the radio firmware, and the default bench's ORB-P11.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "cpu_module.h"
#include "flash_installer.h"
#include "cpu_sheet_fixture.h"
#include "krt1.h"
#include "mfc/filedlg.h"
#include "testing/home.h"
#include "user/dialog_menus.h"
#include "win32/path.h"

namespace {

namespace fs = std::filesystem;
using krt::testing::UiDriver;
using Items_ = std::vector<std::string>;

constexpr int kList = 1038, kCreateIns = 1039, kInstall = 1043, kAdd = 1044, kUserName = 1049,
              kDescription = 1050, kVersion = 1051, kDate = 1052;
constexpr int kKind = 1041, kExplanation = 1054, kModule = 1042, kSlot = 1043, kLayer = 1044, kHostTask = 1047,
              kNiTask = 1052, kCommands = 1046, kCommandDescription = 1047, kIntTask = 1048;
constexpr char kSeparator[] = "' #-#-#-#-#-#-#-#-#-#-#-#-#-#-#";
constexpr char kInterruptManager[] = "INTERRUPT MANAGER";
constexpr char kMessageMdd[] = "MESSAGE MODULE-DEVICE-DRIVER";

// Board 0: ORB-P11 modules with a 16 MiB flash (slot 1) and a 1 MiB one (slot 2), the
// ORB-P12 at slot 3 as the only network module.
const char kBench[] = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
    {"slot": 1, "kind": "ORB-P11", "cpu": {"os": "rom", "romZox": true,
      "flash": {"manufacturer": 137, "size": 16777216, "sectorSize": 131072}}},
    {"slot": 2, "kind": "ORB-P11", "cpu": {"os": "rom", "romZox": true,
      "flash": {"manufacturer": 137, "size": 1048576, "sectorSize": 65536}}},
    {"slot": 3, "kind": "ORB-P12", "cpu": {"os": "mini"}}]}]})";

class SysdrvPageTest : public CpuSheetTest {
 protected:
  void StartOn(const std::string& bench) {
    StartKrt32(bench);
    // A private installation folder with the driver folder's programs.
    install_ = home() + "/krt32";
    fs::create_directories(install_ + "/driver");
    for (const fs::directory_entry& f : fs::directory_iterator(krt::testing::BuildDir() + "/driver"))
      if (f.is_regular_file()) fs::copy_file(f.path(), install_ + "/driver/" + f.path().filename().string());
    SetKrt32Path(w32::HostToWindows(install_).c_str());
  }
  HWND OpenPage(WORD slot) {
    sheet_ = Open(slot);
    page_ = ShowPage(sheet_, "System Driver");
    return page_;
  }
  HWND List() const { return ::GetDlgItem(page_, kList); }
  Items_ Items() const { return UiDriver::Items(List()); }

  // The wizard window over the sheet and its current page, once a page with `control` is up.
  static HWND Wizard() {
    HWND w = ::GetActiveWindow();
    return w && ::GetWindow(w, GW_OWNER) ? w : nullptr;
  }
  static HWND WizardPage() {
    HWND w = Wizard();
    return w ? HWND(::SendMessageA(w, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
  }
  static HWND On(int control) {
    HWND p = WizardPage();
    return p && ::GetDlgItem(p, control) ? p : nullptr;
  }

  struct Step {
    int control;                     // the wizard page that must be up
    std::function<void(HWND)> act;  // on that page
  };
  // Clicks `button` of the page and runs the steps in the modal loop that follows.
  size_t Run(int button, std::vector<Step> steps) {
    return Run([&] { ui.Click(::GetDlgItem(page_, button)); }, std::move(steps));
  }
  size_t Run(const std::function<void()>& trigger, std::vector<Step> steps) {
    size_t ran = 0;
    std::function<void()> next = [&] {
      if (ran >= steps.size()) return;
      Step& s = steps[ran];
      ui.When([&s] { return On(s.control) != nullptr; }, [&] {
        ++ran;
        s.act(On(s.control));
        next();
      });
    };
    next();
    trigger();
    Pump();
    return ran;
  }
  void Press(int id) { ui.ClickButton(Wizard(), id); }
  void Choose(HWND page, int id, const std::string& text) { EXPECT_TRUE(ui.ChooseInCombo(::GetDlgItem(page, id), text)) << text; }
  static std::string Text(HWND page, int id) { return UiDriver::Text(::GetDlgItem(page, id)); }
  static std::string Current(HWND page, int id) {
    HWND combo = ::GetDlgItem(page, id);
    const int at = UiDriver::CurrentItem(combo);
    return at < 0 ? "" : UiDriver::Items(combo)[size_t(at)];
  }

  // Writes an INS file of one command into the driver folder and installs it on slot 1
  // with these flags of a_instoflash (0 user, 2 system).
  void InstallOnSlot1(const std::string& name, DWORD flags) {
    const std::string path = install_ + "/driver/" + name;
    krt::testing::WriteHostFile(path, "ORBPROC TASK=1 PROC=2\r\n");
    CCpuModule m;
    m.slot = 1;
    ASSERT_EQ(m.Connect(), 0);
    ASSERT_EQ(a_instoflash(w32::HostToWindows(path).c_str(), m.cpuHandle, 0, 1, 0, 3, flags, nullptr), 0);
  }

  // Adds a driver of `kind` through the wizard with its defaults.
  void AddDefault(const std::string& kind) {
    const bool mdd = kind == "Message Module-Device-Driver";
    std::vector<Step> steps = {{kKind, [&](HWND p) {
                                  Choose(p, kKind, kind);
                                  Press(mdd ? ID_WIZFINISH : ID_WIZNEXT);
                                }}};
    if (!mdd) steps.push_back({kind == "Interrupt Manager" ? kIntTask : kModule, [&](HWND) { Press(ID_WIZFINISH); }});
    EXPECT_EQ(Run(kAdd, steps), steps.size());
  }
  // The context menu on the list's item (-1: below the items), its items, choosing `text`.
  Items_ Menu(int item, const std::string& text = "") {
    Items_ items;
    ChooseMenu(text, &items);
    if (item >= 0) {
      RECT r{};
      ::SendMessageA(List(), LB_GETITEMRECT, WPARAM(item), LPARAM(&r));
      ui.RightClick(List(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    } else {
      RECT r;
      ::GetClientRect(List(), &r);
      ui.RightClick(List(), POINT{5, r.bottom - 3});
    }
    Pump();
    return items;
  }
  bench::Cpu CpuAt(WORD slot) const {
    return bench::Bench::Current()->View(0, [&](const bench::Board* b) { return *b->ModuleAt(slot, 0)->cpu; });
  }
  std::string Flash(WORD slot, uint32_t address, uint32_t length) const {
    std::string out(length, '\0');
    bench::Bench::Current()->View(0, [&](const bench::Board* b) {
      b->ModuleAt(slot, 0)->cpu->flash.Read(address, length, reinterpret_cast<uint8_t*>(out.data()));
    });
    return out;
  }

  // The length of the system installation's text in the module's flash (0: none).
  static DWORD InstalledLength(WORD slot) {
    CCpuModule m;
    m.slot = slot;
    EXPECT_EQ(m.Connect(), 0);
    std::vector<char> buffer(100000);
    DWORD length = DWORD(buffer.size());
    EXPECT_EQ(a_get_system_ins(m.cpuHandle, 0, slot, 0, 3, &length, buffer.data()), 0);
    return length;
  }

  std::string install_;
  HWND sheet_ = nullptr;
  HWND page_ = nullptr;
};

TEST_F(SysdrvPageTest, WizardPagesStartWithTheirDefaultsAndAddTheirEntries) {
  StartOn(kBench);
  OpenPage(1);
  EXPECT_TRUE(Items().empty());  // nothing installed
  EXPECT_EQ(boxes.Count(), 0u);

  // The selection page: its kinds, the interrupt manager preselected, Next alone.
  std::vector<Step> steps = {
      {kKind,
       [&](HWND p) {
         EXPECT_EQ(UiDriver::Items(::GetDlgItem(p, kKind)),
                   (Items_{"Ethernet Host Connection Driver (no MDD support)",
                           "Ethernet Host Connection Driver (using MDD support)", "Interrupt Manager",
                           "Message Module-Device-Driver", "User Commands", "WLAN Host Connection Driver"}));
         EXPECT_EQ(Current(p, kKind), "Interrupt Manager");
         EXPECT_EQ(Text(p, kExplanation), "IRQ Manager: Necessary to process\n\rMDD-channels with callbacks");
         EXPECT_TRUE(UiDriver::Visible(::GetDlgItem(Wizard(), ID_WIZNEXT)));
         EXPECT_FALSE(UiDriver::Visible(::GetDlgItem(Wizard(), ID_WIZFINISH)));
         Choose(p, kKind, "User Commands");
         EXPECT_EQ(Text(p, kExplanation), " Install custom commands.");
         Choose(p, kKind, "Interrupt Manager");
         EXPECT_EQ(Text(p, kExplanation), " IRQ Manager: necessary to process\n\r MDD-channels with callbacks.");
         Press(ID_WIZNEXT);
       }},
      {kIntTask,
       [&](HWND p) {
         EXPECT_EQ(Text(p, kIntTask), "257");
         EXPECT_TRUE(UiDriver::Visible(::GetDlgItem(Wizard(), ID_WIZFINISH)));
         EXPECT_FALSE(UiDriver::Enabled(::GetDlgItem(Wizard(), ID_WIZBACK)));
         Press(ID_WIZFINISH);
       }},
  };
  ASSERT_EQ(Run(kAdd, steps), 2u);
  EXPECT_EQ(Items(), (Items_{kInterruptManager}));

  // The host pages: the bus scan lists the ORB-P12 and preselects it, slot 3, layer 0.
  struct Host {
    const char* kind;
    const char* task;
    const char* description;
  } hosts[] = {
      {"Ethernet Host Connection Driver (no MDD support)", "256",
       "ETHERNET HOST CONNECTION DRIVER (ORB-P12 SLOT:3 LAYER:0)[no MDD support]"},
      {"Ethernet Host Connection Driver (using MDD support)", "256",
       "ETHERNET HOST CONNECTION DRIVER (ORB-P12 SLOT:3 LAYER:0)[using MDD]"},
      {"WLAN Host Connection Driver", "258", "WLAN HOST CONNECTION DRIVER (ORB-P12 SLOT:3 LAYER:0)"},
  };
  Items_ expected = {kInterruptManager};
  for (const Host& h : hosts) {
    SCOPED_TRACE(h.kind);
    steps = {{kKind,
              [&](HWND p) {
                Choose(p, kKind, h.kind);
                Press(ID_WIZNEXT);
              }},
             {kModule, [&](HWND p) {
                EXPECT_EQ(UiDriver::Items(::GetDlgItem(p, kModule)), (Items_{"ORB-P12 (Slot:3 Layer:0)"}));
                EXPECT_EQ(Current(p, kModule), "ORB-P12 (Slot:3 Layer:0)");
                EXPECT_EQ(Current(p, kSlot), "3");
                EXPECT_EQ(Current(p, kLayer), "0");
                EXPECT_EQ(UiDriver::Items(::GetDlgItem(p, kSlot)).size(), 15u);
                EXPECT_EQ(UiDriver::Items(::GetDlgItem(p, kLayer)).size(), 16u);
                EXPECT_EQ(Text(p, kHostTask), h.task);
                EXPECT_EQ(UiDriver::CheckState(::GetDlgItem(p, kNiTask)), BST_UNCHECKED);
                Press(ID_WIZFINISH);
              }}};
    ASSERT_EQ(Run(kAdd, steps), 2u);
    expected.push_back(h.description);
    EXPECT_EQ(Items(), expected);
  }

  // The message MDD finishes on the first page.
  steps = {{kKind, [&](HWND p) {
              Choose(p, kKind, "Message Module-Device-Driver");
              EXPECT_EQ(Text(p, kExplanation), " Message MDD: necessary to process\n\r MDD-channels with callbacks.");
              EXPECT_TRUE(UiDriver::Visible(::GetDlgItem(Wizard(), ID_WIZFINISH)));
              EXPECT_FALSE(UiDriver::Visible(::GetDlgItem(Wizard(), ID_WIZNEXT)));
              Press(ID_WIZFINISH);
            }}};
  ASSERT_EQ(Run(kAdd, steps), 1u);
  expected.push_back(kMessageMdd);
  EXPECT_EQ(Items(), expected);

  // Cancel leaves the table as it was.
  steps = {{kKind, [&](HWND) { Press(ID_WIZNEXT); }}, {kIntTask, [&](HWND) { Press(IDCANCEL); }}};
  ASSERT_EQ(Run(kAdd, steps), 2u);
  EXPECT_EQ(Items(), expected);
  EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(SysdrvPageTest, WizardChecksKeepTheirPageOpen) {
  StartOn(R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
      {"slot": 1, "kind": "ORB-P11", "cpu": {"os": "rom", "romZox": true}}]}]})");
  OpenPage(1);
  // No network module on the bus: nothing listed, Finish refused until Cancel.
  std::vector<Step> steps = {{kKind,
                              [&](HWND p) {
                                Choose(p, kKind, "WLAN Host Connection Driver");
                                Press(ID_WIZNEXT);
                              }},
                             {kModule, [&](HWND p) {
                                EXPECT_TRUE(UiDriver::Items(::GetDlgItem(p, kModule)).empty());
                                Press(ID_WIZFINISH);
                                EXPECT_EQ(On(kModule), p);
                                Press(IDCANCEL);
                              }}};
  ASSERT_EQ(Run(kAdd, steps), 2u);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Please select ethernet module!");

  // The separator in either edit is refused; without it the commands are taken.
  const std::string refused = std::string("Error: string \"") + kSeparator + "\" is not allowed";
  steps = {{kKind,
            [&](HWND p) {
              Choose(p, kKind, "User Commands");
              Press(ID_WIZNEXT);
            }},
           // Each Finish in a step of its own: the click lands when the wizard's loop runs.
           {kCommands,
            [&](HWND p) {
              ui.TypeInto(::GetDlgItem(p, kCommandDescription), "MINE");
              ::SetWindowTextA(::GetDlgItem(p, kCommands), (std::string("ORBPROC TASK=1 PROC=2\r\n") + kSeparator).c_str());
              Press(ID_WIZFINISH);
            }},
           {kCommands,
            [&](HWND p) {
              EXPECT_EQ(boxes.Count(), 2u);
              ::SetWindowTextA(::GetDlgItem(p, kCommands), "ORBPROC TASK=1 PROC=2");
              ::SetWindowTextA(::GetDlgItem(p, kCommandDescription), (std::string("A ") + kSeparator).c_str());
              Press(ID_WIZFINISH);
            }},
           {kCommands, [&](HWND p) {
              EXPECT_EQ(boxes.Count(), 3u);
              ::SetWindowTextA(::GetDlgItem(p, kCommandDescription), "MINE");
              Press(ID_WIZFINISH);
            }}};
  ASSERT_EQ(Run(kAdd, steps), 4u);
  ASSERT_EQ(boxes.Count(), 3u) << boxes.Boxes().back().text;
  EXPECT_EQ(boxes.Boxes()[1].text, refused);
  EXPECT_EQ(boxes.Boxes()[2].text, refused);
  EXPECT_EQ(Items(), (Items_{"MINE"}));
}

TEST_F(SysdrvPageTest, EditShowsTheEntryAndItsTaskTypeAndCreateInsWritesTheFile) {
  StartOn(kBench);
  OpenPage(1);
  AddDefault("WLAN Host Connection Driver");
  const auto edit = [&](bool niShown, bool toggle) {
    std::vector<Step> steps = {{kModule, [&, niShown, toggle](HWND p) {
      EXPECT_EQ(Current(p, kModule), "ORB-P12 (Slot:3 Layer:0)");
      EXPECT_EQ(UiDriver::CheckState(::GetDlgItem(p, kNiTask)), niShown ? BST_CHECKED : BST_UNCHECKED);
      EXPECT_FALSE(UiDriver::Visible(::GetDlgItem(Wizard(), ID_WIZNEXT)));
      if (toggle) {
        Choose(p, kSlot, "12");
        Choose(p, kLayer, "2");
        ui.Click(::GetDlgItem(p, kNiTask));
        ui.TypeInto(::GetDlgItem(p, kHostTask), "300");
      }
      Press(ID_WIZFINISH);
    }}};
    EXPECT_EQ(Run([&] { ui.DoubleClickItem(List(), 0); }, steps), 1u);
  };
  edit(false, true);
  EXPECT_EQ(Items(), (Items_{"WLAN HOST CONNECTION DRIVER (ORB-P12 SLOT:12 LAYER:2)"}));
  edit(true, false);  // the stored NI task type shows, and Finish keeps it

  // The file takes the chosen name up to its first dot, in the chosen folder.
  const std::string folder = home() + "/ins.files";
  fs::create_directories(folder);
  {
    krt::testing::FileDialogResponder files;
    files.Answer(w32::HostToWindows(folder + "/drivers.part.txt"));
    ui.Click(::GetDlgItem(page_, kCreateIns));
    Pump();
    ASSERT_EQ(files.Count(), 1u);
    EXPECT_EQ(files.Questions()[0].request.initialName, "*.ins");
  }
  const std::string text = krt::testing::ReadHostFile(folder + "/drivers.ins");
  EXPECT_NE(text.find("' MODULETYPE:000c MODULESLOT:000c MODULELAYER:0002\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("ORBINST file=\"P1WLAN.EXE\" NO=A011 TASK=012C TASKTYPE=ORB_NI_TASK DATASIZE=0 AUTOINIT\r\n"),
            std::string::npos);
  EXPECT_EQ(Text(page_, kVersion), "VERSION:1");  // the check passed: the new header texts
  EXPECT_EQ(Text(page_, kDate).size(), 10u);
  EXPECT_EQ(boxes.Count(), 0u);

  // A file that cannot be made: the box, nothing written.
  {
    krt::testing::FileDialogResponder files;
    files.Answer(w32::HostToWindows(home() + "/missing/x.ins"));
    ui.Click(::GetDlgItem(page_, kCreateIns));
    Pump();
  }
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Installation file error.\r\nFile could not be opened!");
  EXPECT_EQ(boxes.Boxes()[0].caption, "ERROR");
  EXPECT_NE(boxes.Boxes()[0].type & MB_ICONEXCLAMATION, 0u);
}

TEST_F(SysdrvPageTest, ListMenuKeysAndMoves) {
  StartOn(kBench);
  OpenPage(1);
  AddDefault("Interrupt Manager");
  AddDefault("Message Module-Device-Driver");
  AddDefault("Ethernet Host Connection Driver (no MDD support)");
  const std::string eth = "ETHERNET HOST CONNECTION DRIVER (ORB-P12 SLOT:3 LAYER:0)[no MDD support]";
  EXPECT_EQ(Items(), (Items_{kInterruptManager, kMessageMdd, eth}));
  // The menu by position and kind: no edit for the message MDD; off the items only Add.
  EXPECT_EQ(Menu(0), (Items_{"Edit driver", "Remove driver", "Move down"}));
  EXPECT_EQ(Menu(1), (Items_{"Remove driver", "Move up", "Move down"}));
  EXPECT_EQ(Menu(2), (Items_{"Edit driver", "Remove driver", "Move up"}));
  EXPECT_EQ(Menu(-1), (Items_{"Add driver"}));
  // A double-click on the message MDD opens nothing.
  ui.DoubleClickItem(List(), 1);
  Pump();
  EXPECT_EQ(Items(), (Items_{kInterruptManager, kMessageMdd, eth}));
  // Moves exchange whole entries; the selection returns to the first item.
  Menu(2, "Move up");
  EXPECT_EQ(Items(), (Items_{kInterruptManager, eth, kMessageMdd}));
  EXPECT_EQ(UiDriver::CurrentItem(List()), 0);
  Menu(0, "Move down");
  EXPECT_EQ(Items(), (Items_{eth, kInterruptManager, kMessageMdd}));
  // Remove by the menu, then by the Delete key: the item shown names its entry.
  Menu(1, "Remove driver");
  EXPECT_EQ(Items(), (Items_{eth, kMessageMdd}));
  EXPECT_EQ(Menu(1), (Items_{"Remove driver", "Move up"}));  // the message MDD, which the item shows
  ui.ClickItem(List(), 0);
  ui.Press(VK_DELETE);
  Pump();
  EXPECT_EQ(Items(), (Items_{kMessageMdd}));
  ui.Press(VK_DELETE);
  Pump();
  EXPECT_TRUE(Items().empty());
  ui.Press(VK_DELETE);
  Pump();
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Please select a driver!");
}

// A table installed into the module's flash as the page would, from this process.
void InstallTable(WORD slot, const std::vector<SystemDriverEntry>& entries, const std::string& folder) {
  CCpuModule m;
  m.slot = slot;
  ASSERT_EQ(m.Connect(), 0);
  for (size_t i = 0; i < entries.size(); ++i) m.systemDrivers[i] = entries[i];
  m.insDescription = "FIRST";
  m.insUserName = "ANNA";
  CString text;
  m.WriteSystemDriverIns(text);
  krt::testing::WriteHostFile(folder + "/driver/CoreDrivers.ins", std::string(LPCTSTR(text)));
  ASSERT_EQ(a_instoflash(w32::HostToWindows(folder + "/driver/CoreDrivers.ins").c_str(), m.cpuHandle, 0, slot, 0, 3, 2,
                         nullptr),
            0);
}

SystemDriverEntry Interrupts() {
  SystemDriverEntry e;
  e.kind = 2;
  e.used = 1;
  e.task = 257;
  e.description = kInterruptManager;
  return e;
}

TEST_F(SysdrvPageTest, OpeningReadsTheInstalledTable) {
  StartOn(kBench);
  SystemDriverEntry user;
  user.kind = 4;
  user.used = 1;
  user.description = "MINE";
  user.userCommands = "orbproc task=1 proc=2\norbproc task=2 proc=2";
  InstallTable(1, {Interrupts(), user}, install_);
  OpenPage(1);
  EXPECT_EQ(Items(), (Items_{kInterruptManager, "MINE"}));
  // The commands read back (line feeds) show with CR LF in the edit.
  std::vector<Step> steps = {{kCommands, [&](HWND p) {
    EXPECT_EQ(Text(p, kCommands), "ORBPROC TASK=1 PROC=2\r\nORBPROC TASK=2 PROC=2\r\n");
    EXPECT_EQ(Text(p, kCommandDescription), "MINE");
    Press(IDCANCEL);
  }}};
  EXPECT_EQ(Run([&] { ui.DoubleClickItem(List(), 1); }, steps), 1u);
  EXPECT_EQ(UiDriver::CurrentItem(List()), 0);
  EXPECT_EQ(Text(page_, kVersion), "VERSION:1");
  EXPECT_EQ(Text(page_, kUserName), "ANNA");
  EXPECT_EQ(Text(page_, kDescription), "FIRST");
  EXPECT_EQ(boxes.Count(), 0u);
  ::SendMessageA(sheet_, WM_CLOSE, 0, 0);
  Pump();

  // A full table: Add shows the limit and opens no wizard.
  InstallTable(1, std::vector<SystemDriverEntry>(100, Interrupts()), install_);
  OpenPage(1);
  EXPECT_EQ(Items().size(), 100u);
  EXPECT_EQ(Run(kAdd, {{kKind, [&](HWND) { Press(IDCANCEL); }}}), 0u);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Error!\r\nOnly 100 system drivers possible!");
  ::SendMessageA(sheet_, WM_CLOSE, 0, 0);
  Pump();

  // Another installation's text: unknown syntax, an empty list.
  InstallOnSlot1("other.ins", 2);
  OpenPage(1);
  ASSERT_EQ(boxes.Count(), 2u);
  EXPECT_EQ(boxes.Boxes()[1].text, "System-INS file with unknown syntax installed.");
  EXPECT_NE(boxes.Boxes()[1].type & MB_ICONINFORMATION, 0u);
  EXPECT_TRUE(Items().empty());
}

TEST_F(SysdrvPageTest, InstallWritesTheFileTheFirmwareAndTheFlash) {
  StartOn(kBench);
  OpenPage(1);
  AddDefault("Interrupt Manager");
  AddDefault("WLAN Host Connection Driver");
  ui.TypeInto(::GetDlgItem(page_, kUserName), "bob");
  ui.TypeInto(::GetDlgItem(page_, kDescription), "Lab rig");
  const std::string core = install_ + "/driver/CoreDrivers.ins";

  // No item selected: no firmware; a user installation present and No: nothing at all.
  InstallOnSlot1("user.ins", 0);
  const std::string before = Flash(1, 0, 0x100000);
  boxes.Answer(IDNO);
  ui.Click(::GetDlgItem(page_, kInstall));
  Pump();
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text,
            "Warning!\r\n\r\nThis procedure will delete your flash user installation sector.\r\nAfter installtion you "
            "have to reprogramm this sector!\r\n\r\nDo you want to continue?");
  EXPECT_EQ(boxes.Boxes()[0].type & (MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2),
            UINT(MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2));
  EXPECT_FALSE(fs::exists(core));
  EXPECT_EQ(Flash(1, 0, 0x100000), before);

  // The WLAN host selected: the firmware at 0xFC0000, then the installation read back.
  ui.ClickItem(List(), 1);
  boxes.Answer(IDYES);
  ui.Click(::GetDlgItem(page_, kInstall));
  Pump();
  ASSERT_EQ(boxes.Count(), 3u);
  EXPECT_EQ(boxes.Boxes()[2].text,
            "The driver has been successfully written into the Flash-ROM!\nPlease reset the carrier board to make the "
            "changes take effect.");
  const std::string firmware = Flash(1, 0xFC0000, 0x20000);
  EXPECT_EQ(firmware.rfind("Quorva radio module firmware", 0), 0u) << firmware.substr(0, 120);
  EXPECT_EQ(firmware.back(), '\xFF');
  EXPECT_TRUE(fs::exists(core));
  EXPECT_NE(krt::testing::ReadHostFile(core).find("' USERNAME:BOB\r\n"), std::string::npos);
  EXPECT_EQ(Items(), (Items_{kInterruptManager, "WLAN HOST CONNECTION DRIVER (ORB-P12 SLOT:3 LAYER:0)"}));
  EXPECT_EQ(Text(page_, kDescription), "LAB RIG");
  ::SendMessageA(sheet_, WM_CLOSE, 0, 0);
  Pump();
  OpenPage(1);
  EXPECT_EQ(Items(), (Items_{kInterruptManager, "WLAN HOST CONNECTION DRIVER (ORB-P12 SLOT:3 LAYER:0)"}));
  EXPECT_EQ(Text(page_, kUserName), "BOB");
}

TEST_F(SysdrvPageTest, InstallStepFailuresEndTheInstallation) {
  StartOn(kBench);
  // A 1 MiB flash does not reach the firmware's place: the erase fails, nothing follows.
  OpenPage(2);
  AddDefault("WLAN Host Connection Driver");
  ui.ClickItem(List(), 0);
  ui.Click(::GetDlgItem(page_, kInstall));
  Pump();
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Boxes()[0].text.find("Error while erasing the Flash-ROM for the WLAN firmware!"), std::string::npos)
      << boxes.Boxes()[0].text;
  EXPECT_TRUE(fs::exists(install_ + "/driver/CoreDrivers.ins"));  // the file stays
  EXPECT_EQ(CpuAt(2).flash.size, 1048576u);
  EXPECT_EQ(InstalledLength(2), 0u);
  ::SendMessageA(sheet_, WM_CLOSE, 0, 0);
  Pump();

  // A command the check refuses: the firmware is in place already, the installation is not.
  OpenPage(1);
  AddDefault("WLAN Host Connection Driver");
  std::vector<Step> steps = {{kKind,
                              [&](HWND p) {
                                Choose(p, kKind, "User Commands");
                                Press(ID_WIZNEXT);
                              }},
                             {kCommands, [&](HWND p) {
                                ::SetWindowTextA(::GetDlgItem(p, kCommands), "NOCOMMAND 1");
                                Press(ID_WIZFINISH);
                              }}};
  ASSERT_EQ(Run(kAdd, steps), 2u);
  ui.ClickItem(List(), 0);
  ui.Click(::GetDlgItem(page_, kInstall));
  Pump();
  ASSERT_GE(boxes.Count(), 2u);
  EXPECT_NE(boxes.Boxes().back().text.find("Error while driver installation!"), std::string::npos)
      << boxes.Boxes().back().text;
  EXPECT_EQ(Flash(1, 0xFC0000, 0x20000).rfind("Quorva radio module firmware", 0), 0u);
  EXPECT_EQ(InstalledLength(1), 0u);
  ::SendMessageA(sheet_, WM_CLOSE, 0, 0);
  Pump();
  const size_t shown = boxes.Count();

  // The driver folder missing: the file box, nothing installed.
  fs::remove_all(install_ + "/driver");
  OpenPage(1);
  AddDefault("Interrupt Manager");
  ui.Click(::GetDlgItem(page_, kInstall));
  Pump();
  ASSERT_EQ(boxes.Count(), shown + 1);
  EXPECT_EQ(boxes.Boxes().back().text, "Installation file error.\r\nFile could not be opened!");
  EXPECT_EQ(InstalledLength(1), 0u);
}

TEST_F(SysdrvPageTest, FlashReadFailuresShowTheDriversError) {
  StartOn(kBench);
  InstallTable(1, {Interrupts()}, install_);
  // Opening: the header in sector 0 is read, the INF range there fails: the driver's error,
  // not an unknown syntax.
  sheet_ = Open(1);
  B().Inject(bench::Fault{.call = "orb_read_flash", .code = 0x0D03, .count = 1, .skip = 1, .sector = 0});
  page_ = ShowPage(sheet_, "System Driver");
  ASSERT_EQ(boxes.Count(), 1u);
  const std::string opened = boxes.Boxes()[0].text;
  EXPECT_EQ(opened.rfind("ERROR (0xd03):\n", 0), 0u) << opened;
  EXPECT_NE(opened.find("\n\nError while reading the Flash-ROM!"), std::string::npos) << opened;
  EXPECT_TRUE(Items().empty());
  B().ClearFaults();

  // Install: the user installation cannot be read, so whether it would be lost is unknown.
  InstallOnSlot1("user.ins", 0);
  AddDefault("Interrupt Manager");
  fs::remove(install_ + "/driver/CoreDrivers.ins");
  const std::string before = Flash(1, 0, 0x100000);
  // The user installation lies in sector 1: its header is read, its INF range fails.
  B().Inject(bench::Fault{.call = "orb_read_flash", .code = 0x0D03, .count = 1, .skip = 1, .sector = 1});
  ui.Click(::GetDlgItem(page_, kInstall));
  Pump();
  B().ClearFaults();
  ASSERT_EQ(boxes.Count(), 2u);
  const std::string install = boxes.Boxes()[1].text;
  EXPECT_EQ(install.rfind("ERROR (0xd03):\n", 0), 0u) << install;
  EXPECT_NE(install.find("\n\nError while reading the Flash-ROM!"), std::string::npos) << install;
  EXPECT_FALSE(fs::exists(install_ + "/driver/CoreDrivers.ins"));
  EXPECT_EQ(Flash(1, 0, 0x100000), before);
}

TEST_F(SysdrvPageTest, DefaultBenchOrbP11InstallsAnInterruptManagerAndAHostOnTheTn02) {
  StartOn("");
  ASSERT_TRUE(ui.DoubleClickTreeItem(Frame().m_wndTree.m_hWnd, "ORB-P11"));
  Pump();
  ASSERT_EQ(Frame().pluginWindows.GetSize(), 1);
  sheet_ = Frame().pluginWindows[0];
  page_ = ShowPage(sheet_, "System Driver");
  AddDefault("Interrupt Manager");
  std::vector<Step> steps = {{kKind,
                              [&](HWND p) {
                                Choose(p, kKind, "Ethernet Host Connection Driver (no MDD support)");
                                Press(ID_WIZNEXT);
                              }},
                             {kModule, [&](HWND p) {
                                EXPECT_EQ(UiDriver::Items(::GetDlgItem(p, kModule)), (Items_{"T-N02 (Slot:2 Layer:1)"}));
                                Press(ID_WIZFINISH);
                              }}};
  ASSERT_EQ(Run(kAdd, steps), 2u);
  const Items_ drivers = {kInterruptManager, "ETHERNET HOST CONNECTION DRIVER (T-N02 SLOT:2 LAYER:1)[NO MDD SUPPORT]"};
  ui.Click(::GetDlgItem(page_, kInstall));
  Pump();
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text.rfind("The driver has been successfully written", 0), 0u) << boxes.Boxes()[0].text;
  ::SendMessageA(sheet_, WM_CLOSE, 0, 0);
  Pump();
  ASSERT_TRUE(ui.DoubleClickTreeItem(Frame().m_wndTree.m_hWnd, "ORB-P11"));
  Pump();
  ASSERT_EQ(Frame().pluginWindows.GetSize(), 1);
  sheet_ = Frame().pluginWindows[0];
  page_ = ShowPage(sheet_, "System Driver");
  EXPECT_EQ(Items(), drivers);
}

}  // namespace
