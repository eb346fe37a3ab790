// QVXCHM's dialogs on a model of the test: the INS-file settings, the board and module
// configuration sheet, and the channel read/write dialog on channels of a bench board.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "chm_channel.h"
#include "chm_dialogs.h"
#include "chm_test_util.h"
#include "qvxw32.h"
#include "testing/boxes.h"
#include "testing/home.h"
#include "testing/ui_driver.h"

using krt::testing::UiDriver;
using namespace chmtest;

// Drives the configuration dialogs through their windows and checks both what the controls show
// and what the model keeps afterwards. A modal sheet blocks its caller, so a step is registered
// first, runs once the sheet appears, and has to close it or the call would not return. The
// read/write dialog is modeless: the tests create it, press its buttons by message and watch the
// window go, using channels opened on a simulated board. Two globals connect plain functions to
// the running test: the list of requested help topics, and a model pointer for the board error
// callback.
std::vector<std::string> g_helpTopics;
// Stands in for a help viewer, so asking for help opens nothing and leaves the topic in a list
// that a test can compare.
void ChmShowHelp(LPCSTR topic) { g_helpTopics.push_back(topic); }

namespace {

std::string Text(HWND dialog, int id) { return UiDriver::Text(GetDlgItem(dialog, id)); }

// The sheet's page: the first dialog child of the sheet that holds the control.
HWND PageOf(HWND sheet) { return GetParent(UiDriver::Control(sheet, IDC_CFG_TYPE)); }

// Builds one registry row. Boards are passed with carrier 0, modules with the board type that
// holds them. A slot of -1 leaves the module free of a fixed place, while the Extender's 1 ties it
// to slot 1. The name is copied without a length check, so it must fit the field together with its
// terminating zero.
CHM_MODULE_TYPE Entry(DWORD type, int variant, const char* name, int kind, DWORD carrier, int slot) {
  CHM_MODULE_TYPE e{};
  e.typeId = type;
  e.variant = variant;
  std::strcpy(e.name, name);
  e.kind = kind;
  e.carrierType = carrier;
  e.fixedSlot = slot;
  return e;
}

// The order of the rows matters: the type lists expected below follow it and are not sorted by
// name, as V-39, Extender, V-49 shows.
void FillRegistry(CChmModel& m) {
  // This row and the next differ only in their variant. The type list tells them apart by a
  // letter, so variant 1 appears as QVX-2a and variant 4 as QVX-2d.
  m.m_moduleTypes.Add(Entry(kChmBoardType2, 1, "QVX-2", 1, 0, -1));
  m.m_moduleTypes.Add(Entry(kChmBoardType2, 4, "QVX-2", 1, 0, -1));
  m.m_moduleTypes.Add(Entry(39, 0, "V-39", 2, kChmBoardType8, -1));
  m.m_moduleTypes.Add(Entry(kChmBoardType7, 0, "QVX-7", 1, 0, -1));
  m.m_moduleTypes.Add(Entry(kChmExtenderType, 0, "Extender", 2, kChmBoardType8, 1));
  m.m_moduleTypes.Add(Entry(kChmBoardType8, 0, "QVX-8", 1, 0, -1));
  m.m_moduleTypes.Add(Entry(49, 0, "V-49", 2, kChmBoardType8, -1));
  // A second V-39 row for the other carrier. The module list of a QVX-8 has to leave it out, or
  // V-39 would appear there twice.
  m.m_moduleTypes.Add(Entry(39, 0, "V-39", 2, kChmBoardType7, -1));
}

// Gives the tests a model with its type registry filled and no boards or modules. Tests add their
// own, so an index into m_boards or m_modules is simply the order of the Add calls in that test.
class ChmDialogs : public krt::testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    // The templates are the test program's own.
    resources_ = AfxGetResourceHandle();
    AfxSetResourceHandle(GetModuleHandleA(nullptr));
    FillRegistry(m_);
    // The list is global and outlives a fixture, so topics from an earlier test would otherwise be
    // compared in this one.
    g_helpTopics.clear();
  }
  // The resource handle belongs to the whole process; it goes back to the saved value so that
  // later tests do not load from this program by accident.
  void TearDown() override { AfxSetResourceHandle(resources_); }
  HINSTANCE resources_ = nullptr;
  // Runs a sheet call with step acting on the sheet once it is shown; the step ends it.
  int RunSheet(const char* caption, const std::function<int()>& call, const std::function<void(HWND)>& step) {
    bool ran = false;
    // Registered before the call because the call stays inside the sheet's modal loop until the
    // step ends it.
    ui_.WhenShown(caption, [&](HWND sheet) {
      ran = true;
      step(sheet);
    });
    const int result = call();
    // Without this check, a call that returned without showing a sheet would skip the expectations
    // inside the step and could pass unnoticed.
    EXPECT_TRUE(ran);
    return result;
  }
  CChmModel m_;
  UiDriver ui_;
};

TEST_F(ChmDialogs, InsFileSettingsDefaultsAndTheTaskRange) {
  // The accepted range is 1 to 65535. The cases sit on both sides of each end: 0 and 65536 are
  // refused, 1 and 65535 are taken. For refused input the task column is not compared.
  const struct {
    const char* typed;  // null: the default stays
    bool closes;
    UINT task;
  } cases[] = {{nullptr, true, 12}, {"0", false, 12}, {"65536", false, 12}, {"65535", true, 65535}, {"1", true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed ? c.typed : "default");
    // Created anew for each case, so the box count checked at the end belongs to this case alone.
    krt::testing::BoxResponder boxes;
    CInsFileDialog dialog("C:\\cfg.d\\plant.chf");
    std::string task, name;
    bool openAfterOk = false;
    ui_.WhenShown("INS-file settings", [&](HWND d) {
      // The defaults are read before anything is typed; the first case then accepts them
      // untouched.
      task = Text(d, IDC_INS_TASK);
      name = Text(d, IDC_INS_NAME);
      if (c.typed) SetWindowTextA(GetDlgItem(d, IDC_INS_TASK), c.typed);
      SendMessageA(d, WM_COMMAND, IDOK, 0);
      // Sending IDOK is synchronous, so the outcome can be read at once. Visibility is tested too,
      // because a modal dialog that has been ended may still exist as a hidden window until its
      // loop returns.
      openAfterOk = IsWindow(d) && IsWindowVisible(d);
      // A refused OK leaves the modal loop running; cancelling is what lets DoModal return, here
      // with IDCANCEL.
      if (openAfterOk) SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    const INT_PTR result = dialog.DoModal();
    EXPECT_EQ(task, "12");
    // The folder name contains a dot as well. Only the file's own extension is replaced, so cfg.d
    // stays as it is.
    EXPECT_EQ(name, "C:\\cfg.d\\plant.ins");
    EXPECT_EQ(openAfterOk, !c.closes);
    EXPECT_EQ(result, c.closes ? IDOK : IDCANCEL);
    EXPECT_EQ(boxes.Count(), c.closes ? 0u : 1u);
    if (c.closes) {
      EXPECT_EQ(dialog.m_task, c.task);
      EXPECT_EQ(dialog.m_fileName, CString("C:\\cfg.d\\plant.ins"));
    }
  }
}

// A new board: the lowest free number, the composed name, a QVX-2 variant as its version.
TEST_F(ChmDialogs, NewBoardNumbersTypesAndName) {
  // Numbers 0 and 2 are taken, which leaves a gap at 1. The first free number is therefore 1, not
  // one past the highest in use.
  m_.m_boards.Add(Board(0x10000001, 0));
  m_.m_boards.Add(Board(0x10000002, 2));
  CHM_BOARD_INFO fresh = Board(0x10000003, 0xFFFFFFFF, "");
  // With type 0 no registry row matches the board, so the sheet starts on the first one, QVX-2.
  // The number 0xFFFFFFFF given above marks the board as not numbered yet and equals the card
  // argument -1 converted to a DWORD.
  fresh.type = 0;
  fresh.status = CHM_STATUS_NEW;
  m_.m_boards.Add(fresh);
  std::vector<std::string> numbers, types;
  std::string nameAtOpen, nameAfter;
  DWORD typeWhileOpen = 0, versionWhileOpen = 0;
  const int result = RunSheet("Quorva Board Configuration", [&] { return ChmConfigBoard(m_, -1); }, [&](HWND sheet) {
    HWND page = PageOf(sheet);
    numbers = UiDriver::Items(GetDlgItem(page, IDC_CFG_NUMBER));
    types = UiDriver::Items(GetDlgItem(page, IDC_CFG_TYPE));
    EXPECT_EQ(UiDriver::CurrentItem(GetDlgItem(page, IDC_CFG_NUMBER)), 0);
    EXPECT_TRUE(UiDriver::Enabled(GetDlgItem(page, IDC_CFG_TYPE)));
    nameAtOpen = Text(page, IDC_CFG_NAME);
    // Choosing a type changes the model at once, before OK. The two values read next are captured
    // while the sheet is still open to show this, and the cancel test relies on the same behaviour
    // being undone.
    EXPECT_TRUE(ui_.ChooseInCombo(GetDlgItem(page, IDC_CFG_TYPE), "QVX-2d"));
    typeWhileOpen = m_.m_boards[2].type;
    versionWhileOpen = m_.m_boards[2].version;
    EXPECT_TRUE(ui_.ChooseInCombo(GetDlgItem(page, IDC_CFG_NUMBER), "3"));
    nameAfter = Text(page, IDC_CFG_NAME);
    SetWindowTextA(GetDlgItem(page, IDC_CFG_DESCRIPTION), "north hall");
    ui_.ClickButton(sheet, IDOK);
    // Pumps the pending messages so that the sheet has dealt with the click before the step
    // returns.
    UiDriver::RunUntilIdle();
  });
  // The sheet call returns 0 when the settings are accepted and 1 when it is cancelled or cannot
  // be shown.
  EXPECT_EQ(result, 0);
  // Sixteen numbers, 0 to 15, less the two in use, leave fourteen entries.
  EXPECT_EQ(numbers, (std::vector<std::string>{"1", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"}));
  EXPECT_EQ(types, (std::vector<std::string>{"QVX-2a", "QVX-2d", "QVX-7", "QVX-8"}));
  // The composed name uses the type name without the variant letter, so it reads QVX-2 although
  // the list entry is QVX-2a.
  EXPECT_EQ(nameAtOpen, "QVX-2 - [No. 1]");
  EXPECT_EQ(typeWhileOpen, kChmBoardType2);
  EXPECT_EQ(versionWhileOpen, 4u);
  EXPECT_EQ(nameAfter, "QVX-2 - [No. 3]");
  const CHM_BOARD_INFO& b = m_.m_boards[2];
  EXPECT_STREQ(b.name, "QVX-2 - [No. 3]");
  EXPECT_STREQ(b.description, "north hall");
  EXPECT_EQ(b.number, 3u);
  EXPECT_EQ(b.type, kChmBoardType2);
  // The variant ends up as the board's version: the chosen QVX-2d is variant 4.
  EXPECT_EQ(b.version, 4u);
  EXPECT_EQ(b.status, CHM_STATUS_CONFIGURED);
}

TEST_F(ChmDialogs, BoardSheetCancelRefusalsAndFixedTypes) {
  krt::testing::BoxResponder boxes;
  // Cancel after choosing a type leaves the type the board had.
  CHM_BOARD_INFO fresh = Board(0x10000020, 0xFFFFFFFF, "");
  fresh.type = kChmBoardType8;
  fresh.status = CHM_STATUS_NEW;
  m_.m_boards.Add(fresh);
  EXPECT_EQ(RunSheet("Quorva Board Configuration", [&] { return ChmConfigBoard(m_, -1); },
                     [&](HWND sheet) {
                       HWND page = PageOf(sheet);
                       EXPECT_EQ(Text(page, IDC_CFG_NAME), "QVX-8 - [No. 0]");  // selected by its type
                       EXPECT_TRUE(ui_.ChooseInCombo(GetDlgItem(page, IDC_CFG_TYPE), "QVX-7"));
                       // The new type is already in the model here, so the check after Cancel
                       // shows a real restore and not merely an edit that was never stored.
                       EXPECT_EQ(m_.m_boards[0].type, kChmBoardType7);
                       ui_.ClickButton(sheet, IDCANCEL);
                       UiDriver::RunUntilIdle();
                     }),
            1);
  EXPECT_EQ(m_.m_boards[0].type, kChmBoardType8);
  EXPECT_EQ(m_.m_boards[0].status, CHM_STATUS_NEW);

  // With every number taken the list is empty and OK is refused.
  for (DWORD n = 0; n < 16; ++n) m_.m_boards.Add(Board(0x10000001 + n, n));
  // Set inside the step between the refused OK and the Cancel; after the call has returned the
  // sheet is closed either way.
  bool stayedOpen = false;
  EXPECT_EQ(RunSheet("Quorva Board Configuration", [&] { return ChmConfigBoard(m_, -1); },
                     [&](HWND sheet) {
                       // The loop added boards 0 to 15. The board being configured still carries
                       // 0xFFFFFFFF and uses up none of those numbers itself.
                       EXPECT_TRUE(UiDriver::Items(GetDlgItem(PageOf(sheet), IDC_CFG_NUMBER)).empty());
                       ui_.ClickButton(sheet, IDOK);
                       UiDriver::RunUntilIdle();
                       stayedOpen = IsWindow(sheet) && IsWindowVisible(sheet);
                       ui_.ClickButton(sheet, IDCANCEL);
                       UiDriver::RunUntilIdle();
                     }),
            1);
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Configuration Error");
  EXPECT_EQ(boxes.Boxes()[0].type, static_cast<UINT>(MB_ICONSTOP));
  EXPECT_EQ(m_.m_boards[0].status, CHM_STATUS_NEW);

  // A configured board, and a new one with channels, keep their type; the shown name is
  // composed, and OK stores it.
  m_.m_boards.RemoveAll();
  // The name given here must not appear in the sheet, which shows the name composed from type and
  // number and replaces the stored one on OK.
  m_.m_boards.Add(Board(0x10000001, 2, "stored name"));
  CHM_BOARD_INFO carrying = Board(0x10000002, 5);
  carrying.status = CHM_STATUS_NEW;
  carrying.type = kChmBoardType7;
  m_.m_boards.Add(carrying);
  // The channel's parent is the id of the second board. That link is what makes the board one that
  // carries channels, and so fixes its type although its status is still new.
  m_.AddChannel(Channel(0x30000001, 0x10000002, "led"), 12);
  const struct {
    int card;
    const char* type;
    const char* name;
  } fixed[] = {{2, "QVX-8", "QVX-8 - [No. 2]"}, {5, "QVX-7", "QVX-7 - [No. 5]"}};
  for (const auto& f : fixed) {
    SCOPED_TRACE(f.card);
    EXPECT_EQ(RunSheet("Quorva Board Configuration", [&] { return ChmConfigBoard(m_, f.card); },
                       [&](HWND sheet) {
                         HWND page = PageOf(sheet);
                         // A fixed type shows as a list with a single entry in a disabled control,
                         // not as the full list with a selection.
                         EXPECT_EQ(UiDriver::Items(GetDlgItem(page, IDC_CFG_TYPE)), std::vector<std::string>{f.type});
                         EXPECT_FALSE(UiDriver::Enabled(GetDlgItem(page, IDC_CFG_TYPE)));
                         EXPECT_EQ(Text(page, IDC_CFG_NAME), f.name);
                         ui_.ClickButton(sheet, IDOK);
                         UiDriver::RunUntilIdle();
                       }),
              0);
  }
  EXPECT_STREQ(m_.m_boards[0].name, "QVX-8 - [No. 2]");
  EXPECT_EQ(m_.m_boards[1].type, kChmBoardType7);

  // No board with the card number.
  const size_t before = boxes.Count();
  // No step is registered, because the call reports the missing board and returns 1 without
  // opening a sheet.
  EXPECT_EQ(ChmConfigBoard(m_, 9), 1);
  ASSERT_EQ(boxes.Count(), before + 1);
  EXPECT_EQ(boxes.Boxes().back().text, "Configuration Error");
}

TEST_F(ChmDialogs, ModuleSheetTypesBySlotCancelAndChannels) {
  krt::testing::BoxResponder boxes;
  m_.m_boards.Add(Board(0x10000001, 1));
  // Ids and array positions both follow the slot: slot 1 is 0x20000001 at index 0, slot 2 is
  // 0x20000002 at index 1. The checks below use slot - 1 as the index for this reason.
  for (DWORD slot : {1u, 2u}) {
    CHM_MODULE_INFO m = Module(0x20000000 + slot, 0x10000001, slot, 0);
    m.status = CHM_STATUS_NEW;
    m_.m_modules.Add(m);
  }
  const struct {
    int slot;
    // The Extender is offered in slot 1 and missing in slot 2, since its registry row names slot
    // 1. The V-39 row for the QVX-7 appears in neither list.
    std::vector<std::string> types;
  } lists[] = {{1, {"V-39", "Extender", "V-49"}}, {2, {"V-39", "V-49"}}};
  for (const auto& l : lists) {
    SCOPED_TRACE(l.slot);
    EXPECT_EQ(RunSheet("Quorva Module Configuration", [&] { return ChmConfigModule(m_, 1, l.slot); },
                       [&](HWND sheet) {
                         HWND page = PageOf(sheet);
                         EXPECT_EQ(UiDriver::Items(GetDlgItem(page, IDC_CFG_TYPE)), l.types);
                         EXPECT_EQ(Text(page, IDC_CFG_NAME), "V-39 - [No. " + std::to_string(l.slot) + "]");
                         EXPECT_TRUE(ui_.ChooseInCombo(GetDlgItem(page, IDC_CFG_TYPE), "V-49"));
                         EXPECT_EQ(Text(page, IDC_CFG_NAME), "V-49 - [No. " + std::to_string(l.slot) + "]");
                         // As with boards, the selection reaches the model before the sheet is
                         // closed.
                         EXPECT_EQ(m_.m_modules[l.slot - 1].type, 49u);
                         // Slot 1 cancels and slot 2 accepts, so one loop covers both endings; the
                         // expected result and the checks after the loop depend on this split.
                         ui_.ClickButton(sheet, l.slot == 1 ? IDCANCEL : IDOK);
                         UiDriver::RunUntilIdle();
                       }),
              l.slot == 1 ? 1 : 0);
  }
  EXPECT_EQ(m_.m_modules[0].type, 0u);  // cancelled: the type it had
  EXPECT_EQ(m_.m_modules[0].status, CHM_STATUS_NEW);
  EXPECT_EQ(m_.m_modules[1].type, 49u);
  EXPECT_STREQ(m_.m_modules[1].name, "V-49 - [No. 2]");
  EXPECT_EQ(m_.m_modules[1].status, CHM_STATUS_CONFIGURED);

  // A new module that carries channels keeps its type.
  m_.m_modules[0].type = 39;
  m_.AddChannel(Channel(0x30000001, 0x20000001, "in0"), 12);
  EXPECT_EQ(RunSheet("Quorva Module Configuration", [&] { return ChmConfigModule(m_, 1, 1); },
                     [&](HWND sheet) {
                       HWND page = PageOf(sheet);
                       EXPECT_EQ(UiDriver::Items(GetDlgItem(page, IDC_CFG_TYPE)), std::vector<std::string>{"V-39"});
                       EXPECT_FALSE(UiDriver::Enabled(GetDlgItem(page, IDC_CFG_TYPE)));
                       // The help command goes to the page, not to the sheet around it, and ends
                       // up in the recording function at the top.
                       SendMessageA(page, WM_COMMAND, ID_HELP, 0);
                       ui_.ClickButton(sheet, IDOK);
                       UiDriver::RunUntilIdle();
                     }),
            0);
  EXPECT_EQ(m_.m_modules[0].type, 39u);
  EXPECT_EQ(g_helpTopics, std::vector<std::string>{"moduleseldlg.htm"});
  EXPECT_EQ(boxes.Count(), 0u);

  // A slot without a module, and a card without a board.
  for (auto [card, slot] : {std::pair{1, 3}, std::pair{4, 1}}) {
    const size_t before = boxes.Count();
    EXPECT_EQ(ChmConfigModule(m_, card, slot), 1);
    ASSERT_EQ(boxes.Count(), before + 1);
    EXPECT_EQ(boxes.Boxes().back().text, "Configuration Error");
  }
}

// The read/write dialog on channels of a generic driver at task 9 of the QVX-8 in card 1,
// with card 2 selected whenever the dialog is used.
CChmModel* g_model = nullptr;
// The callback has no parameters, so the model has to come from the global. That pointer must be
// valid for as long as the board library may call back.
void CALLBACK ErrorCallback() { ChmOnBoardError(*g_model); }

// Has to agree with the task in the bench description below, because channels are opened at this
// number.
constexpr WORD kTask = 9;

// Builds a channel's parameter bytes, zero except for a few. The device word is stored low byte
// first, so 0x102 becomes 02 01; of first and last only the low bytes are stored, at offsets 2 and
// 4. Device 0x601 also writes offset 26, so its caller must ask for at least 27 bytes; the block
// case passes 28.
std::vector<BYTE> Set(WORD device, WORD first = 0, WORD last = 0, size_t size = 12) {
  std::vector<BYTE> cps(size, 0);
  cps[0] = BYTE(device), cps[1] = BYTE(device >> 8);
  cps[2] = BYTE(first), cps[4] = BYTE(last);
  if (device == 0x601) cps[26] = 6;  // a counter of six bytes: a block
  return cps;
}

class ReadWrite : public ChmDialogs {
 protected:
  void SetUp() override {
    ChmDialogs::SetUp();
    bench::UseBenchJson(R"({"boards": [
      {"board": 1, "kind": "QVX-8", "qvx": {"os": "ram", "tasks": [{"task": 9, "program": 1280}]}},
      {"board": 2, "kind": "QVX-8"}]})");
    // Set before the boards are started, since starting them hands over the callback that
    // dereferences it.
    g_model = &m_;
    ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, &ErrorCallback, 50), 0);
    ASSERT_EQ(qv8_start(2, 0, 0, 0, 0, &ErrorCallback, 50), 0);
    CHM_BOARD_INFO board = Board(0x10000001, 1);
    board.mddTaskNumber = kTask;
    m_.m_boards.Add(board);
  }
  // Undoes the set-up from the outside in: the library is shut down while the bench and the model
  // pointer are still there, then the bench is removed, and the pointer is cleared after that.
  void TearDown() override {
    qv8_exit();
    qv8_set_error_handling(nullptr);
    bench::Bench::Install(nullptr);
    g_model = nullptr;
    ChmDialogs::TearDown();
  }
  // An open channel of the model; card 2 is selected afterwards.
  DWORD Open(const char* name, const std::vector<BYTE>& cps, DWORD parent = 0x10000001) {
    // Ids follow the current number of channels, so an id comes round again after a deletion. A
    // dialog on the deleted channel must have ended before the next Open.
    const DWORD id = 0x30000001 + DWORD(m_.m_channels.GetSize());
    // The reference points into the model's array. It is good for filling in this channel but
    // should not be kept across another add or delete.
    CHM_CHANNEL_INFO& c = m_.m_channels.ElementAt(m_.AddChannel(Channel(id, parent, name), DWORD(cps.size())));
    c.cpsSize = DWORD(cps.size());
    std::memcpy(c.cps, cps.data(), cps.size());
    // Driver calls act on the selected card, so card 1 is selected for the open. Leaving card 2
    // selected afterwards forces the dialog to select the right card itself and to put the old
    // selection back.
    qv8_select_card(1);
    c.handle = mdd8_open_channel(kTask, WORD(cps.size()), cps.data());
    c.status = c.handle ? CHM_STATUS_OPEN : CHM_STATUS_CONFIGURED;
    qv8_select_card(2);
    return id;
  }
  DWORD Handle(DWORD id) { return m_.m_channels.ElementAt(m_.FindChannel(id)).handle; }
  // Sends the click notification straight to the dialog, so it arrives even when the button is
  // disabled. When it returns, the handler has run and the window can be checked.
  static void Press(HWND dialog, int id) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
  }
};

// A block's byte count as the driver reports it, bounded by what the block calls carry.
TEST(ChmBlockLength, IsBoundedByTheLargestBlock) {
  // Values up to 0xFFFF pass unchanged; 0x10000 and the largest DWORD are both cut to 0xFFFF and
  // do not wrap round to 0.
  const std::pair<DWORD, DWORD> cases[] = {{0, 0}, {6, 6}, {0xFFFF, 0xFFFF}, {0x10000, 0xFFFF}, {0xFFFFFFFF, 0xFFFF}};
  for (auto [reported, used] : cases) EXPECT_EQ(ChmBlockLength(reported), used) << reported;
}

TEST_F(ReadWrite, EachDataKindWritesAndReadsInHexadecimal) {
  krt::testing::BoxResponder boxes;
  // One row describes a channel from opening to reading. A null typed text or preset skips that
  // stage, which is how input and trigger channels share the loop with the others.
  struct Case {
    const char* name;
    std::vector<BYTE> cps;
    const char* mask;  // what both edits show at first
    bool readable, writable;
    const char* typed;                       // written with the Write button
    std::function<DWORD(DWORD)> written;     // what the channel then holds
    DWORD expectWritten;
    std::function<void(DWORD)> preset;       // the channel's value before Read
    const char* read;                        // what Read shows
  };
  const Case cases[] = {
      {"byte", Set(0x102), "00", true, true, "7f", [](DWORD h) { return DWORD(mdd8_read_channel_byte(h)); }, 0x7F,
       [](DWORD h) { mdd8_write_channel_byte(h, 0x05); }, "05"},
      {"word", Set(0x101), "0000", true, false, nullptr, nullptr, 0, nullptr, "0000"},
      {"short", Set(0x203), "0000", true, true, "fffe", [](DWORD h) { return DWORD(WORD(mdd8_read_channel_short(h))); },
       0xFFFE, [](DWORD h) { mdd8_write_channel_short(h, 0x1234); }, "1234"},
      {"dword", Set(0x501), "00000000", true, true, "89abcdef", [](DWORD h) { return mdd8_read_channel_dword(h); },
       0x89ABCDEF, [](DWORD h) { mdd8_write_channel_dword(h, 0x01020304); }, "01020304"},
      {"block", Set(0x601, 0, 0, 28), "00 00 00 00 00 00", true, true, "01 02 03 04 05 06",
       [](DWORD h) {
         BYTE b[6] = {};
         mdd8_read_channel_block(h, 6, b);
         // Packs bytes 0, 1, 2 and 5 into one DWORD: 01 02 03 04 05 06 gives 0x06030201. The last
         // byte is included to show that the whole block arrived; the fourth and fifth are not
         // compared.
         return DWORD(b[0] | b[1] << 8 | b[2] << 16 | DWORD(b[5]) << 24);
       },
       0x06030201, [](DWORD h) { const BYTE b[6] = {0xA0, 1, 2, 3, 4, 0xFF}; mdd8_write_channel_block(h, 6, b); },
       "a0 01 02 03 04 ff"},
      {"inputs", Set(0x201, 0, 1), "00 00 00 00", true, false, nullptr, nullptr, 0, nullptr, "00 00 00 00"},
      {"trigger", Set(0x301), "", false, true, nullptr, nullptr, 0, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DWORD id = Open(c.name, c.cps);
    ASSERT_NE(Handle(id), 0u);
    auto* dialog = new CReadWriteDialog(m_, id);
    // The window handle is kept separately so that the checks after closing need not go through
    // the dialog object.
    HWND h = dialog->m_hWnd;
    ASSERT_TRUE(IsWindow(h));
    EXPECT_EQ(UiDriver::Text(h), std::string("Channel Read Write [") + c.name + "]");
    EXPECT_EQ(qv8_get_selected_card(), 2);
    EXPECT_EQ(Text(h, IDC_RW_WRITE_DATA), c.mask);
    EXPECT_EQ(Text(h, IDC_RW_READ_DATA), c.mask);
    // One text serves two checks: the zeros are what the edits show, and with each 0 turned into h
    // it is the edit's mask, so 00 00 becomes hh hh.
    std::string mask = c.mask;
    for (char& ch : mask)
      if (ch == '0') ch = 'h';
    EXPECT_EQ(std::string(dialog->m_writeEdit.GetMask().GetString()), mask);
    EXPECT_EQ(UiDriver::Enabled(GetDlgItem(h, IDC_RW_READ)), c.readable);
    EXPECT_EQ(UiDriver::Enabled(GetDlgItem(h, IDC_RW_WRITE)), c.writable);
    if (c.typed) {
      std::string digits = c.typed;
      // SetData is given bare digits. The expected text still has its spaces, so they must come
      // from the mask.
      std::erase(digits, ' ');
      dialog->m_writeEdit.SetData(digits.c_str());
      EXPECT_EQ(Text(h, IDC_RW_WRITE_DATA), c.typed);
      Press(h, IDC_RW_WRITE);
      EXPECT_EQ(qv8_get_selected_card(), 2);
      // The channel is read back past the dialog, which needs card 1 selected; card 2 is selected
      // again before the next button is pressed.
      qv8_select_card(1);
      EXPECT_EQ(c.written(Handle(id)), c.expectWritten);
      qv8_select_card(2);
    }
    // Changes the value behind the dialog after the write. Read must then show the new value, for
    // the byte channel 05 and not the 7f just written.
    if (c.preset) {
      qv8_select_card(1);
      c.preset(Handle(id));
      qv8_select_card(2);
    }
    // Pressed for the trigger channel as well, whose Read button is disabled: the field has to
    // stay empty and the dialog open.
    Press(h, IDC_RW_READ);
    EXPECT_EQ(Text(h, IDC_RW_READ_DATA), c.read);
    EXPECT_EQ(qv8_get_selected_card(), 2);
    ASSERT_TRUE(IsWindow(h));
    SendMessageA(h, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(IsWindow(h));
  }
  EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ReadWrite, ClosedDeletedAndFailingChannelsEndTheDialog) {
  krt::testing::BoxResponder boxes;
  std::vector<std::string> texts;
  // A closed channel, then a deleted one.
  for (bool deleted : {false, true}) {
    const DWORD id = Open(deleted ? "gone" : "shut", Set(0x102));
    auto* dialog = new CReadWriteDialog(m_, id);
    HWND h = dialog->m_hWnd;
    CHM_CHANNEL_INFO& c = m_.m_channels.ElementAt(m_.FindChannel(id));
    qv8_select_card(1);
    // Closes the channel underneath the open dialog. The status is set back by hand, through a
    // reference that must be used before the channel is deleted.
    mdd8_close_channel(&c.handle);
    qv8_select_card(2);
    c.status = CHM_STATUS_CONFIGURED;
    if (deleted) m_.DeleteChannel(id);
    // Read is pressed for the closed channel and Write for the deleted one, so both buttons are
    // shown to look the channel up again.
    Press(h, deleted ? IDC_RW_WRITE : IDC_RW_READ);
    EXPECT_FALSE(IsWindow(h));
  }
  // A board error in a write: the handler's box, and the dialog ends.
  const DWORD trigger = Open("trigger", Set(0x301));
  auto* dialog = new CReadWriteDialog(m_, trigger);
  HWND h = dialog->m_hWnd;
  bench::Fault f;
  f.call = "mdd8_trigger_channel";
  f.code = QVX_ERR_HANDLE;
  // Injected after the dialog is open, so the failure falls on the Write press.
  bench::Bench::Current()->Inject(f);
  Press(h, IDC_RW_WRITE);
  EXPECT_FALSE(IsWindow(h));
  // The earlier card selection has to come back even when the driver call fails.
  EXPECT_EQ(qv8_get_selected_card(), 2);
  // A channel whose board is not configured.
  const DWORD orphan = Open("orphan", Set(0x102), 0x10000099);
  dialog = new CReadWriteDialog(m_, orphan);
  h = dialog->m_hWnd;
  // Nothing is pressed here: the dialog ends by itself once its messages are processed.
  UiDriver::RunUntilIdle();
  EXPECT_FALSE(IsWindow(h));
  for (const auto& box : boxes.Boxes()) texts.push_back(box.text);
  // One box for each of the four dialogs, in the order they were opened; the indices below depend
  // on that order.
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "Channel not opened");
  EXPECT_EQ(texts[1], "Channel not defined");
  EXPECT_NE(texts[2].find("\nError Class: bh\nError Code: 40h"), std::string::npos) << texts[2];
  EXPECT_EQ(boxes.Boxes()[2].caption, "CHM - Error Handler");
  EXPECT_EQ(texts[3], "Configuration Error");
  EXPECT_EQ(boxes.Boxes()[0].type, static_cast<UINT>(MB_ICONSTOP));
}

}  // namespace
