// The plug-in host: the openers' boxes and entry forms, loading once and the filter chain,
// the window list, the node table, the modal tools and the Tarbus fallback. The plug-ins
// are the test's own (build/tests/shell_plugins): each entry logs its arguments to
// $KRT32_HOME/plugin_calls.log and returns a window it keeps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "a_qvx.h"
#include "shell_fixture.h"
#include "shell_resource.h"
#include "testing/clock.h"
#include "testing/ui_driver.h"

namespace {

using krt::testing::UiDriver;

// The message's lParam points to the name of the library whose filter shall handle it, so one
// message can be aimed at a chosen link of the chain. The WM_APP range belongs to the application,
// which keeps it apart from the system's own messages.
constexpr UINT kProbeMessage = WM_APP + 0x3A0;  // what the test plug-ins' filters answer
// The test bench holds board 0 alone. Board 3 is therefore just a number that must turn up in the
// plug-ins' arguments; a test that really starts or resets the board has to switch to board 0
// first.
constexpr WORD kBoard = 3;
const std::string kNotSupported = "Sorry, this module is not supported by KRT32.";
// The two openers append a line with the file name, as in "\r\npl_missing.dll"; flash and the
// serial channels show this string alone.
const std::string kDllNotLoaded = "Error! DLL could not be loaded!";
const std::string kFunctionNotLoaded = "Error! Function could not be loaded!";

// Gives a folder below the build's tests directory. "shell_plugins_bare" holds libraries that load
// but lack the function the host asks for, which separates the function box from the DLL box.
std::string PluginFolder(const std::string& which = "shell_plugins") {
  return krt::testing::BuildDir() + "/tests/" + which;
}

// ---- A_QVX's item functions while A_QVX lacks them: each logs the item looked up last,
// the board type, whether the watched window was still open and whether the wait cursor
// was up.
std::vector<std::string> g_qvxCalls;
std::string g_qvxLastLookup;
std::string g_qvxMissing;  // the item the stand-in lookup does not find
DWORD g_eepromResult = 0;
// The log tells whether this window still existed at the moment of the call. That is how the tests
// see that a modal tool closed the plug-in windows before it ran and not after.
HWND g_watched = nullptr;
std::map<std::string, HWND> g_qvxWindows;

// Adds one line per call, for example "a_qvx_task(2) open=1 wait": the item, the board type, the
// state of g_watched and the cursor. The tests compare whole lines, so a change of this format has
// to be made in their tables too.
void LogQvx(DWORD type) {
  const bool waiting = ::GetCursor() == ::LoadCursorA(nullptr, IDC_WAIT);
  g_qvxCalls.push_back(g_qvxLastLookup + "(" + std::to_string(type) + ") open=" +
                       std::to_string(::IsWindow(g_watched) ? 1 : 0) + (waiting ? " wait" : ""));
}

// The class is registered at the first call and kept for the process, since registering the same
// name again would fail. If the registration fails, the flag stays false and the next call tries
// again.
HWND TestWindow(const std::string& caption) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "PluginHostTestWindow";
    registered = ::RegisterClassA(&wc) != 0;
  }
  return ::CreateWindowExA(0, "PluginHostTestWindow", caption.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20,
                           200, 100, nullptr, nullptr, nullptr, nullptr);
}

// A window that, while it is destroyed, destroys g_victim and opens and records another.
HWND g_victim = nullptr;
// Set while a chain window is being destroyed; the test reads it afterwards to find the window
// that came up in the middle of the closing.
HWND g_reopened = nullptr;
// Does both things that can upset a loop over the window list: it destroys a window that is still
// to be visited and records a new one. IsWindow guards the first step, because the victim may
// already be gone when the message comes.
LRESULT CALLBACK ChainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    if (::IsWindow(g_victim)) ::DestroyWindow(g_victim);
    g_reopened = TestWindow("reopened");
    MainFrame()->TrackPluginWindow(g_reopened);
  }
  return ::DefWindowProcA(hwnd, message, wParam, lParam);
}
// Needs a class of its own because the window procedure belongs to the class; otherwise it
// registers once and creates its window as TestWindow does.
HWND ChainWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ChainWindowProc;
    wc.lpszClassName = "PluginHostChainWindow";
    registered = ::RegisterClassA(&wc) != 0;
  }
  return ::CreateWindowExA(0, "PluginHostChainWindow", "chain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 200, 100,
                           nullptr, nullptr, nullptr, nullptr);
}

// Behaves like a plug-in that keeps its window: the first call for an item creates it, and later
// calls return the same handle while it is open. The reference into the map stores a new handle
// under the item's name, and an unknown name starts as null, which IsWindow rejects.
HWND WINAPI FakeWindowItem(DWORD type) {
  LogQvx(type);
  HWND& hwnd = g_qvxWindows[g_qvxLastLookup];
  if (!::IsWindow(hwnd)) hwnd = TestWindow(g_qvxLastLookup);
  return hwnd;
}
DWORD WINAPI FakeEeprom(DWORD type) {
  LogQvx(type);
  return g_eepromResult;
}
void WINAPI FakeTool(DWORD type) { LogQvx(type); }
// Extends the line LogQvx has just added by the second argument, so the logging call must come
// first. The host is expected to pass 0, which gives "a_qvx_srq_test(2) open=0 value=0".
WORD WINAPI FakeSrqTest(DWORD type, DWORD value) {
  LogQvx(type);
  g_qvxCalls.back() += " value=" + std::to_string(value);
  return 0;
}

// Takes the place of the frame's lookup in A_QVX. The pointer returned has to match the form in
// which the host calls that item: a DWORD result for the EEPROM, no result for macro and debugger,
// two arguments for the SRQ test and a window handle for the rest.
FARPROC FakeQvxItem(const char* name) {
  g_qvxLastLookup = name;
  const std::string item = name;
  if (item == g_qvxMissing) return nullptr;
  if (item == "a_qvx_eeprom") return reinterpret_cast<FARPROC>(&FakeEeprom);
  if (item == "a_qvx_macro" || item == "a_qvx_debugger") return reinterpret_cast<FARPROC>(&FakeTool);
  if (item == "a_qvx_srq_test") return reinterpret_cast<FARPROC>(&FakeSrqTest);
  return reinterpret_cast<FARPROC>(&FakeWindowItem);
}

// Builds the export's name from the library's, so "pl_filter" gives "pl_filter_filter_msg".
// GetModuleHandle finds loaded modules and loads none itself; ask for a filter only after the host
// has opened the library.
PluginFilterProc FilterOf(const char* library) {
  return reinterpret_cast<PluginFilterProc>(
      ::GetProcAddress(::GetModuleHandleA(library), (std::string(library) + "_filter_msg").c_str()));
}

// Tests read what is new since a mark: Calls and NewBoxes move their mark with each call, while
// NewFilters counts from the last StartHost. A test that opens something merely as preparation
// must therefore call Calls to discard those lines before it compares.
class PluginHostTest : public ShellTest {
 protected:
  // The globals outlive a test, so what an earlier one left in them is cleared here. The library
  // path is saved now because StartHost overwrites the variable; a second StartHost in the same
  // test then builds on the original path and not on its own result.
  void SetUp() override {
    ShellTest::SetUp();
    const char* path = std::getenv("KRT32_LIBRARY_PATH");
    buildPath_ = path ? path : "";
    g_qvxCalls.clear();
    g_qvxMissing.clear();
    g_eepromResult = 0;
    g_watched = nullptr;
    g_qvxWindows.clear();
  }

  // Starts the program, then puts the given folders of test plug-ins first on the library
  // path (with the build's bin folder after them unless told otherwise); the frame gets an
  // empty tree and board 3 of type ORB-240 as the current board.
  void StartHost(std::vector<std::string> folders = {"shell_plugins"}, bool withBuild = true) {
    // One real board lets the program start normally; the current board is replaced further down.
    UseBench(R"({"boards": [{"board": 0, "kind": "ORB-238"}]})");
    ASSERT_TRUE(Start());
    std::string path;
    // Earlier folders win the search. With {"shell_plugins_bare", "shell_plugins"} a library that
    // exists in both comes from the bare folder, and one that is missing there is still found in
    // the second.
    for (const std::string& folder : folders) path += PluginFolder(folder) + ":";
    if (withBuild) path += buildPath_;
    // Set after Start, so the program itself has started with the build's own libraries and the
    // test folders count for what is loaded from here on.
    setenv("KRT32_LIBRARY_PATH", path.c_str(), 1);
    CMainFrame& frame = Frame();
    // Start may have opened windows and filled the tree for board 0. Both go before the current
    // board is set by hand, so that a test begins with an empty window list.
    frame.CloseAllPluginWindows();
    frame.ClearTree();
    frame.currentBoard = kBoard;
    frame.currentBoardType = kBoardOrb240;
    frame.driverFolder = "Z:\\krt\\driver";
    frame.qvxItemLookup = &FakeQvxItem;
    // Commands that the start itself posted would otherwise be counted as the test's. The marks
    // below are taken last for the same reason: boxes and filters of the start lie before them.
    DrainCommands();
    boxMark_ = boxes.Count();
    chainStart_ = frame.filterChain.GetSize();
  }

  // The lines the test plug-ins logged since the last call.
  std::vector<std::string> Calls() {
    std::vector<std::string> lines;
    std::ifstream in(LogPath());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Returns the lines past the mark: with 5 lines in the log and a mark of 3, the last two,
    // after which the mark is 5. The minimum keeps the iterator inside the vector when the file
    // has fewer lines than the mark; a log that does not exist yet reads as empty.
    std::vector<std::string> fresh(lines.begin() + std::min(lines.size(), callMark_), lines.end());
    callMark_ = lines.size();
    return fresh;
  }
  // The texts of the boxes shown since the last call; every host box is a plain one.
  std::vector<std::string> NewBoxes() {
    std::vector<std::string> texts;
    std::vector<krt::testing::Box> all = boxes.Boxes();
    for (size_t i = boxMark_; i < all.size(); ++i) {
      // Checked here so that each test that reads its boxes through this helper also checks that
      // they carry no icon.
      EXPECT_EQ(all[i].type & MB_ICONMASK, 0u) << all[i].text;
      texts.push_back(all[i].text);
    }
    boxMark_ = all.size();
    return texts;
  }
  // The filters appended since the start.
  std::vector<PluginFilterProc> NewFilters() {
    // Leaves chainStart_ where it is, so the result is cumulative: a second call gives the earlier
    // filters again, followed by those added since.
    std::vector<PluginFilterProc> out;
    for (INT_PTR i = chainStart_; i < Frame().filterChain.GetSize(); ++i) out.push_back(Frame().filterChain[i]);
    return out;
  }
  std::vector<HWND> Listed() {
    std::vector<HWND> out;
    for (INT_PTR i = 0; i < Frame().pluginWindows.GetSize(); ++i) out.push_back(Frame().pluginWindows[i]);
    return out;
  }
  // WM_COMMAND ids posted to the frame and not yet dispatched (taken from the queue).
  std::vector<WPARAM> PostedCommands() {
    // Takes WM_COMMAND messages alone, in the order they were posted, and removes them without
    // dispatching. The posted Start or Reset is thus seen but not carried out, and other messages
    // stay in the queue.
    std::vector<WPARAM> ids;
    MSG msg;
    while (::PeekMessageA(&msg, Frame().m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE)) ids.push_back(msg.wParam);
    return ids;
  }
  void DrainCommands() { PostedCommands(); }

  // Makes the tree one item with this code and opens it as a double-click at the item does
  // (the cursor on its label, then the host's handler), without running the queue.
  void OpenNode(NodeCode code, int32_t slot = 0, int32_t subSlot = 0) {
    // A fresh tree with one item makes sure that the point computed below can hit nothing but the
    // node under test.
    CMainFrame& frame = Frame();
    frame.ClearTree();
    HTREEITEM item = frame.AddTreeItem(TVI_ROOT, "Node", 0, code, slot, subSlot);
    RECT label{};
    // TRUE asks for the rectangle of the label's text and not of the whole row. Its middle is a
    // certain hit: a label from 20 to 60 gives x = 40. The result is in client coordinates, while
    // the cursor is set in screen coordinates, hence the conversion.
    ASSERT_TRUE(frame.m_wndTree.GetItemRect(item, &label, TRUE));
    POINT centre{(label.left + label.right) / 2, (label.top + label.bottom) / 2};
    frame.m_wndTree.ClientToScreen(&centre);
    ::SetCursorPos(centre.x, centre.y);
    // Called directly and not through a simulated double-click, so that what the handler posts is
    // still in the queue when PostedCommands looks for it.
    frame.OpenTreeNode();
  }

  std::string LogPath() const { return krt::testing::HomeDir() + "/plugin_calls.log"; }

  krt::testing::VirtualClock clock;
  UiDriver ui;

 private:
  std::string buildPath_;
  // Number of boxes already reported. It starts from the boxes shown so far when StartHost ends,
  // and NewBoxes moves it on.
  size_t boxMark_ = 0;
  size_t callMark_ = 0;
  INT_PTR chainStart_ = 0;
};

// ---------------------------------------------------------------- openers

TEST_F(PluginHostTest, OpenersShowTheirBoxAndOpenNothingWhenTheyCannotCallTheEntry) {
  StartHost();
  struct Case {
    const char* library;
    const char* entry;
    std::vector<std::string> boxes;
    std::vector<std::string> calls;
  };
  // The rows follow the stages of an opener. An empty or null name is refused before anything is
  // loaded, then the library may fail, then the function, and last the entry itself may return no
  // window. In the logged call, 4294967295 is 0xFFFFFFFF, passed between the sub-slot and a final
  // 0.
  const Case cases[] = {
      {"", "module_entry", {kNotSupported}, {}},
      {"pl_plain", "", {kNotSupported}, {}},
      {nullptr, nullptr, {kNotSupported}, {}},
      {"pl_missing", "module_entry", {kDllNotLoaded + "\r\npl_missing.dll"}, {}},
      {"pl_noentry", "module_entry", {kFunctionNotLoaded}, {}},
      // Refused without a message: nothing shown, nothing open.
      {"pl_zero", "module_entry", {}, {"pl_zero module_entry(3,240,2,1,4294967295,0)"}},
  };
  for (const Case& c : cases) {
    // A null pointer must not be turned into a string, and one row has one as its library.
    SCOPED_TRACE(c.library ? c.library : "(null)");
    EXPECT_EQ(Frame().OpenModulePlugin(c.library, c.entry, kBoard, 2, 1, kBoardOrb240), nullptr);
    EXPECT_EQ(NewBoxes(), c.boxes);
    EXPECT_EQ(Calls(), c.calls);
  }
  // The table form goes through the same stages and names the missing library in the same way.
  EXPECT_EQ(Frame().OpenTablePlugin("pl_missing", "table_entry", 1, nullptr, 0, 0), nullptr);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{kDllNotLoaded + "\r\npl_missing.dll"});
  EXPECT_EQ(Frame().OpenTablePlugin("pl_noentry", "table_entry", 1, nullptr, 0, 0), nullptr);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{kFunctionNotLoaded});
  EXPECT_TRUE(Listed().empty());
}

// Compares the three argument orders. A module entry gets board, type, slot and sub-slot first;
// the entry named a_tboard gets board, slot and sub-slot first and the type at the end, so 1024
// stands last; a table entry gets type, number and folder.
TEST_F(PluginHostTest, EntriesAreCalledInTheirFormsAndTheirWindowComesToTheFront) {
  StartHost();
  CMainFrame& frame = Frame();
  HWND module = frame.OpenModulePlugin("pl_plain", "module_entry", kBoard, 2, 1, kBoardOrb240);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(UiDriver::Text(module), "pl_plain module_entry");
  EXPECT_EQ(::GetForegroundWindow(), module);
  // The carrier entry takes the board type last.
  HWND carrier = frame.OpenModulePlugin("pl_plain", "a_tboard", 7, 0, 0, kBoardOrb1024);
  EXPECT_EQ(UiDriver::Text(carrier), "pl_plain a_tboard");
  EXPECT_EQ(::GetForegroundWindow(), carrier);
  // The table form gets the current board's type in its first argument.
  char folder[] = "Z:\\krt\\driver\\";
  HWND table = frame.OpenTablePlugin("pl_plain", "table_entry", 9, folder, 0, 0);
  EXPECT_EQ(UiDriver::Text(table), "pl_plain table_entry");
  // OpenTablePlugin has no parameter for the board type and reads it from the frame. Changing the
  // field between two calls turns the first logged argument from 240 into 8.
  frame.currentBoardType = kBoardQvx8;
  frame.OpenTablePlugin("pl_plain", "table_entry", 4, nullptr, 0, 0);
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "pl_plain module_entry(3,240,2,1,4294967295,0)",
                         "pl_plain a_tboard(7,0,0,4294967295,0,1024)",
                         "pl_plain table_entry(240,9,\"Z:\\krt\\driver\\\",0,0)",
                         "pl_plain table_entry(8,4,null,0,0)",
                     }));
  EXPECT_TRUE(NewBoxes().empty());
  // Opening is not recording: the window list is the tree's business.
  EXPECT_TRUE(Listed().empty());
}

// ---------------------------------------------------------------- loading and the chain

TEST_F(PluginHostTest, LibrariesLoadOnceAndTheirFiltersJoinTheChainInOrderOfFirstLoad) {
  StartHost();
  CMainFrame& frame = Frame();
  ASSERT_GE(frame.filterChain.GetSize(), 1);
  // A_QVX's filter heads the chain before a plug-in is loaded, and the end of this test checks
  // that it still does.
  EXPECT_EQ(frame.filterChain[0], &a_qvx_filter_msg);
  // Six openings of four libraries add two filters. pl_plain and pl_zero contribute none, and the
  // repeated names change neither the number nor the order, which is that of first use: pl_filter2
  // before pl_filter.
  for (const char* library : {"pl_filter2", "pl_plain", "pl_filter", "pl_filter2", "pl_filter", "pl_zero"})
    frame.OpenModulePlugin(library, "module_entry", kBoard, 1, 0, kBoardOrb240);
  // Guards the comparison below: were the lookup to give null, the expected list would hold a null
  // pointer and say nothing about the real filter.
  ASSERT_NE(FilterOf("pl_filter"), nullptr);
  EXPECT_EQ(NewFilters(), (std::vector<PluginFilterProc>{FilterOf("pl_filter2"), FilterOf("pl_filter")}));
  // A library that is already in the process keeps its filter to itself.
  HMODULE present = ::LoadLibraryA("a_qv2");
  // Loaded by the test and not by the host. The host then finds the module present, opens its
  // window as usual, but leaves the chain at two filters.
  ASSERT_NE(present, nullptr);
  frame.currentBoardType = kBoardQvx2;
  EXPECT_NE(frame.OpenTablePlugin("a_qv2", "a_qv2_ain", 11, nullptr, 0, 0), nullptr);
  EXPECT_EQ(NewFilters().size(), 2u);
  EXPECT_TRUE(NewBoxes().empty());
  // Nor does the shell's linked A_QVX, found by its name in any case.
  EXPECT_EQ(frame.OpenModulePlugin("a_qvx", "no_such_entry", kBoard, 1, 0, kBoardOrb240), nullptr);
  // The function box, and not the DLL box, shows that the name "a_qvx" did find the linked
  // library; just the entry is unknown.
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{kFunctionNotLoaded});
  EXPECT_EQ(NewFilters().size(), 2u);
  EXPECT_EQ(frame.filterChain[0], &a_qvx_filter_msg);
}

// The host's libraries stay in the process: a frame made after the first one closed chains
// their filters at their first use there, as the first frame did when it loaded them.
TEST_F(PluginHostTest, AFrameMadeLaterChainsTheFiltersOfTheLibrariesTheHostLoaded) {
  StartHost();
  for (const char* library : {"pl_filter", "pl_filter2"})
    Frame().OpenModulePlugin(library, "module_entry", kBoard, 1, 0, kBoardOrb240);
  ASSERT_EQ(NewFilters(), (std::vector<PluginFilterProc>{FilterOf("pl_filter"), FilterOf("pl_filter2")}));
  Close();
  // The new frame has a chain of its own, and StartHost takes a new chainStart_ from it.
  StartHost();
  for (const char* library : {"pl_filter2", "pl_plain", "pl_filter2"})
    Frame().OpenModulePlugin(library, "module_entry", kBoard, 1, 0, kBoardOrb240);
  // pl_filter is still in the process from the first frame but is not used in this one, so its
  // filter must not appear. pl_filter2 is used twice and appears once.
  EXPECT_EQ(NewFilters(), std::vector<PluginFilterProc>{FilterOf("pl_filter2")});
  EXPECT_TRUE(NewBoxes().empty());
}

// A library whose start restarts the board (which rebuilds the module tables that the
// names came from) is still bound by the names it was asked for.
TEST_F(PluginHostTest, ALibraryWhoseStartRebuildsTheModuleTablesStillOpens) {
  StartHost();
  CMainFrame& frame = Frame();
  // The restart during the load needs a board that exists, and the bench has board 0.
  frame.currentBoard = 0;
  frame.currentBoardType = kBoardOrb238;
  // Hands the frame's window to the plug-in as a decimal number. It has to be set before the node
  // is opened, because the library loads then, and it is removed right after so that it reaches no
  // later load.
  setenv("PL_FRAME", std::to_string(reinterpret_cast<uintptr_t>(frame.m_hWnd)).c_str(), 1);
  // The module table is indexed by slot * 16 + sub-slot, so slot 1, sub-slot 0 is entry 16.
  frame.tarbusModules[1 * 16].library = "pl_restart";
  frame.tarbusModules[1 * 16].entry = "module_entry";
  OpenNode(0xE0000202, 1, 0);
  unsetenv("PL_FRAME");
  // The table line has been replaced in the middle of the opening, and yet the call logged below
  // went to pl_restart. A host that kept pointers into the table across the load would read the
  // new line or freed memory here.
  EXPECT_EQ(frame.tarbusModules[1 * 16].library, "a_tdefault");  // rebuilt by the start
  EXPECT_EQ(Calls(), std::vector<std::string>{"pl_restart module_entry(0,238,1,0,4294967295,0)"});
  EXPECT_EQ(NewFilters(), std::vector<PluginFilterProc>{FilterOf("pl_restart")});
  EXPECT_EQ(Listed().size(), 1u);
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(PluginHostTest, PreTranslationAsksTheFiltersInChainOrderUntilOneHandlesTheMessage) {
  StartHost();
  CMainFrame& frame = Frame();
  frame.OpenModulePlugin("pl_filter2", "module_entry", kBoard, 1, 0, kBoardOrb240);
  frame.OpenModulePlugin("pl_filter", "module_entry", kBoard, 1, 0, kBoardOrb240);
  // Discards the two entry calls, so that the log holds the filters' lines alone from here on.
  Calls();
  struct Case {
    const char* handler;
    BOOL handled;
    std::vector<std::string> asked;
  };
  // pl_filter2 was loaded first and is therefore asked first. If it handles the message, pl_filter
  // is never asked; if pl_filter is the handler, both are; and if no one is, both are asked and
  // the result is FALSE.
  const Case cases[] = {
      {"pl_filter", TRUE, {"pl_filter2 filter", "pl_filter filter"}},
      {"pl_filter2", TRUE, {"pl_filter2 filter"}},
      {"nobody", FALSE, {"pl_filter2 filter", "pl_filter filter"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handler);
    // Aimed at the frame itself: A_QVX's filter at the head must not come back here.
    MSG msg{frame.m_hWnd, kProbeMessage, 0, reinterpret_cast<LPARAM>(c.handler)};
    EXPECT_EQ(frame.PreTranslateMessage(&msg), c.handled);
    EXPECT_EQ(Calls(), c.asked);
  }
}

// ---------------------------------------------------------------- the window list

TEST_F(PluginHostTest, WindowListRecordsEachWindowOnceAndDropsClosedOnes) {
  StartHost();
  CMainFrame& frame = Frame();
  // Null and a handle that belongs to no window are both ignored, so an opener's result can be
  // passed on without a check.
  frame.TrackPluginWindow(nullptr);
  frame.TrackPluginWindow(reinterpret_cast<HWND>(0x7654321));
  EXPECT_TRUE(Listed().empty());

  HWND first = frame.OpenModulePlugin("pl_plain", "module_entry", kBoard, 1, 0, kBoardOrb240);
  frame.TrackPluginWindow(first);
  HWND second = frame.OpenModulePlugin("pl_filter", "module_entry", kBoard, 2, 0, kBoardOrb240);
  frame.TrackPluginWindow(second);
  EXPECT_EQ(Listed(), (std::vector<HWND>{first, second}));

  // The same module again: the plug-in gives its open window, which comes to the top.
  MSG msg;
  // Empties the queue of earlier focus messages for this window; the check further down would
  // otherwise be met by an old one.
  while (::PeekMessageA(&msg, first, WM_SETFOCUS, WM_SETFOCUS, PM_REMOVE)) {
  }
  ASSERT_EQ(frame.OpenModulePlugin("pl_plain", "module_entry", kBoard, 1, 0, kBoardOrb240), first);
  ::BringWindowToTop(second);
  // With second brought to the top just before, recording first again has to do two things: leave
  // the list without a duplicate and move first above second.
  frame.TrackPluginWindow(first);
  EXPECT_EQ(Listed(), (std::vector<HWND>{first, second}));
  EXPECT_EQ(::GetTopWindow(nullptr), first);
  // PeekMessage returns posted messages only, so this shows that the host posts the focus message
  // and does not send it.
  EXPECT_TRUE(::PeekMessageA(&msg, first, WM_SETFOCUS, WM_SETFOCUS, PM_REMOVE));

  // Closed by the user: still listed until the next window is recorded.
  ::DestroyWindow(second);
  // The list does not notice that a window was destroyed from outside. The dead handle stays until
  // TrackPluginWindow runs again, so code that walks the list has to expect handles without a
  // window.
  EXPECT_EQ(Listed().size(), 2u);
  HWND third = frame.OpenTablePlugin("pl_plain", "table_entry", 1, nullptr, 0, 0);
  frame.TrackPluginWindow(third);
  EXPECT_EQ(Listed(), (std::vector<HWND>{first, third}));

  // Close All (menu command 32776).
  frame.SendMessage(WM_COMMAND, ID_WINDOW_CLOSE_ALL);
  EXPECT_FALSE(::IsWindow(first));
  EXPECT_FALSE(::IsWindow(third));
  EXPECT_TRUE(Listed().empty());
}

TEST_F(PluginHostTest, CloseAllCopesWithWindowsThatCloseOrOpenOthersWhileTheyGo) {
  StartHost();
  CMainFrame& frame = Frame();
  // The chain window is recorded first. Closing it destroys the third window before the loop gets
  // there and adds a fourth to the list that is being closed.
  HWND first = ChainWindow();
  HWND second = TestWindow("second");
  g_victim = TestWindow("third");
  for (HWND w : {first, second, g_victim}) frame.TrackPluginWindow(w);
  frame.CloseAllPluginWindows();
  for (HWND w : {first, second, g_victim}) EXPECT_FALSE(::IsWindow(w));
  // What was recorded while the others went is listed for the next close.
  ASSERT_TRUE(::IsWindow(g_reopened));
  // A window recorded during the closing is neither closed with the rest nor lost: it alone
  // remains listed. Clearing the list after the loop would leave it open with nothing to close it.
  EXPECT_EQ(Listed(), std::vector<HWND>{g_reopened});
  frame.CloseAllPluginWindows();
  EXPECT_FALSE(::IsWindow(g_reopened));
  EXPECT_TRUE(Listed().empty());
}

TEST_F(PluginHostTest, BoardChangesCloseAllPluginWindowsFirst) {
  StartHost();
  // The bench's own board, so that Start and Reset find it.
  Frame().currentBoard = 0;
  Frame().currentBoardType = kBoardOrb238;
  for (UINT command : {IDC_START, IDC_RESET}) {
    SCOPED_TRACE(command);
    CMainFrame& frame = Frame();
    HWND window = frame.OpenModulePlugin("pl_plain", "module_entry", kBoard, 1, 0, kBoardOrb240);
    frame.TrackPluginWindow(window);
    // Makes sure there was an open window; without it, the check after the command would pass even
    // if nothing had been closed.
    ASSERT_TRUE(::IsWindow(window));
    frame.SendMessage(WM_COMMAND, command);
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_TRUE(Listed().empty());
  }
}

// ---------------------------------------------------------------- the node table

TEST_F(PluginHostTest, TreeNodesOpenWhatTheirCodeStandsFor) {
  StartHost();
  CMainFrame& frame = Frame();
  // This number comes back as the second argument of the a_qv2 calls below, as in
  // a_qv2_ain(2,13,...).
  frame.mddTask[0] = 13;
  frame.tarbusModules[2 * 16 + 1].library = "pl_plain";
  frame.tarbusModules[2 * 16 + 1].entry = "module_entry";
  // Link channels count from 1 in the node code but from 0 in the call: code 0x60000903 uses entry
  // 3 and passes 2. The tables for types 7 and 8 pass the number unchanged, so 0x8000090A uses
  // entry 10 and passes 10.
  frame.linkChannels[3].library = "pl_plain";
  frame.linkChannels[3].entry = "table_entry";
  frame.moduleTable7[2].library = "pl_filter";
  frame.moduleTable7[2].entry = "table_entry";
  frame.moduleTable8[10].library = "pl_filter2";
  frame.moduleTable8[10].entry = "table_entry";
  frame.moduleTable8[4].library = "";  // an empty slot
  // Fills the outermost positions with a working plug-in, so that the rows for channels 1 and 6
  // and for slot 1 test the limits of the ranges.
  frame.linkChannels[1] = frame.linkChannels[6] = frame.moduleTable8[1] = frame.linkChannels[3];
  struct Case {
    NodeCode code;
    int boardType;
    int32_t slot, subSlot;
    std::vector<std::string> calls;  // empty: nothing opens
    std::vector<std::string> boxes;
  };
  // The frame's folder was set without a backslash at its end; the host adds one before it passes
  // the folder on.
  const char* driver = "\"Z:\\krt\\driver\\\"";
  // Three kinds of rows: codes that open a window, codes of headings that stay silent, and codes
  // that get the box for unsupported modules. Code and board type are given separately because the
  // host uses both: the code picks the plug-in, while the type logged comes from the frame.
  const Case cases[] = {
      {kNodeLog, kBoardOrb240, 0, 0, {"a_journal a_journal_start(240,3,null,0,0)"}, {}},
      {kNodeIoPeek, kBoardQvx8, 0, 0, {"a_iopeek a_iopeek(3,8,0,0,4294967295,0)"}, {}},
      {0xD0000101, kBoardOrb240, 0, 0, {"a_tboard a_tboard(3,0,0,4294967295,0,240)"}, {}},
      {0xD0000202, kBoardOrb240, 2, 1, {"pl_plain module_entry(3,240,2,1,4294967295,0)"}, {}},
      {0x80000302, kBoardQvx8, 0, 0, {"a_inspect pc_debug(8,3,\"\",0,0)"}, {}},
      {0x20000108, kBoardQvx2, 0, 0, {"a_qv2 a_qv2_ain(2,13," + std::string(driver) + ",0,0)"}, {}},
      {0x2000010B, kBoardQvx2, 0, 0, {"a_qv2 a_qv2_dout(2,13," + std::string(driver) + ",0,0)"}, {}},
      {0x60000903, kBoardQvx6, 0, 0, {"pl_plain table_entry(6,2," + std::string(driver) + ",0,0)"}, {}},
      {0x70000902, kBoardQvx7, 0, 0, {"pl_filter table_entry(7,2," + std::string(driver) + ",0,0)"}, {}},
      {0x8000090A, kBoardQvx8, 0, 0, {"pl_filter2 table_entry(8,10," + std::string(driver) + ",0,0)"}, {}},
      {kNodeSerialChannel, kBoardQvx8, 2, 1, {"a_portcfg a_portcfg_start(3,8,2,1)"}, {}},
      // The first and last link channel, the first module slot.
      {0x60000901, kBoardQvx6, 0, 0, {"pl_plain table_entry(6,0," + std::string(driver) + ",0,0)"}, {}},
      {0x60000906, kBoardQvx6, 0, 0, {"pl_plain table_entry(6,5," + std::string(driver) + ",0,0)"}, {}},
      {0x80000901, kBoardQvx8, 0, 0, {"pl_plain table_entry(8,1," + std::string(driver) + ",0,0)"}, {}},
      {0x20000302, kBoardQvx2, 0, 0, {"a_inspect pc_debug(2,3,\"\",0,0)"}, {}},
      // Other carriers: central chip and module.
      {0x50000101, kBoardOrb241, 1, 0, {"a_tboard a_tboard(3,1,0,4294967295,0,241)"}, {}},
      {0x40000101, kBoardOrb1024, 0, 0, {"a_tboard a_tboard(3,0,0,4294967295,0,1024)"}, {}},
      {0x10000202, kBoardOrb16, 2, 1, {"pl_plain module_entry(3,16,2,1,4294967295,0)"}, {}},
      {0xF0000202, kBoardOrb1536, 2, 1, {"pl_plain module_entry(3,1536,2,1,4294967295,0)"}, {}},
      // Nodes that stand for nothing.
      {kNodeRoot, kBoardOrb240, 0, 0, {}, {}},
      {0x80000100, kBoardQvx8, 0, 0, {}, {}},
      {0x20000300, kBoardQvx2, 0, 0, {}, {}},
      {0x60000107, kBoardQvx6, 0, 0, {}, {}},
      {0x80000203, kBoardQvx8, 0, 0, {}, {}},
      {0xD0000200, kBoardOrb240, 0, 0, {}, {}},
      {0x10000201, kBoardOrb16, 1, 0, {}, {}},
      {0xF0000400, kBoardOrb1536, 0, 0, {}, {}},
      {0x70000107, kBoardQvx7, 0, 0, {}, {}},
      {0x80000107, kBoardQvx8, 0, 0, {}, {}},
      {0x60000203, kBoardQvx6, 0, 0, {}, {}},
      {0x40000201, kBoardOrb1024, 1, 0, {}, {}},
      {0x50000400, kBoardOrb241, 0, 0, {}, {}},
      // Codes the table does not know, and a module slot without a plug-in.
      {0x10000101, kBoardOrb16, 0, 0, {}, {kNotSupported}},
      {0x8000010B, kBoardQvx8, 0, 0, {}, {kNotSupported}},
      {0x20000103, kBoardQvx2, 0, 0, {}, {kNotSupported}},
      {0x80000202, kBoardQvx8, 0, 0, {}, {kNotSupported}},
      {0x80010101, kBoardQvx8, 0, 0, {}, {kNotSupported}},
      {0x80000904, kBoardQvx8, 0, 0, {}, {kNotSupported}},
      {0x20000106, kBoardQvx2, 0, 0, {}, {kNotSupported}},
      {0x20000205, kBoardQvx2, 0, 0, {}, {kNotSupported}},
      {0x20000901, kBoardQvx2, 0, 0, {}, {kNotSupported}},
      {0x60000907, kBoardQvx6, 0, 0, {}, {kNotSupported}},
      {0x70000903, kBoardQvx7, 0, 0, {}, {kNotSupported}},
      {0x8000090B, kBoardQvx8, 0, 0, {}, {kNotSupported}},
      {0x30000101, kBoardOrb240, 0, 0, {}, {kNotSupported}},
      {2, kBoardOrb240, 0, 0, {}, {kNotSupported}},
      {0xE0000203, kBoardOrb238, 0, 0, {}, {kNotSupported}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code);
    frame.currentBoardType = c.boardType;
    // Needed in each round, since the number of listed windows is compared with the calls of that
    // one row.
    frame.CloseAllPluginWindows();
    OpenNode(c.code, c.slot, c.subSlot);
    EXPECT_EQ(Calls(), c.calls);
    EXPECT_EQ(NewBoxes(), c.boxes);
    // What opened is recorded.
    EXPECT_EQ(Listed().size(), c.calls.size());
  }
  // None of these nodes may reach an A_QVX item or post a command; those nodes have their own test
  // below.
  EXPECT_TRUE(g_qvxCalls.empty());
  EXPECT_TRUE(PostedCommands().empty());
  // The first load of each library with a filter put it on the chain, in that order.
  EXPECT_EQ(NewFilters(), (std::vector<PluginFilterProc>{FilterOf("a_tboard"), FilterOf("a_qv2"),
                                                         FilterOf("pl_filter"), FilterOf("pl_filter2"),
                                                         FilterOf("a_portcfg")}));
}

TEST_F(PluginHostTest, OlderFamilyItemsCallTheirBoardFunctionAndModalToolsCloseWindowsFirst) {
  StartHost();
  CMainFrame& frame = Frame();
  struct Case {
    NodeCode code;
    int boardType;
    DWORD eepromResult;
    std::string call;
    std::vector<WPARAM> posted;
    bool modal;
  };
  const std::vector<WPARAM> none, start{IDC_START}, reset{IDC_RESET};
  // The same tool has different codes on different boards: the EEPROM is 0x107 on type 2 but 0x108
  // on types 6, 7 and 8. "open=0" goes with the modal tools, which run after the plug-in windows
  // are closed. An EEPROM result of 1 posts Reset, the macro tool posts Start, and the others post
  // nothing.
  const Case cases[] = {
      {0x80000101, kBoardQvx8, 0, "a_qvx_cpu(8) open=1", none, false},
      {0x20000101, kBoardQvx2, 0, "a_qvx_cpu(2) open=1", none, false},
      {0x70000102, kBoardQvx7, 0, "a_qvx_timer(7) open=1", none, false},
      {0x80000103, kBoardQvx8, 0, "a_qvx_time_date(8) open=1", none, false},
      {0x20000104, kBoardQvx2, 0, "a_qvx_led(2) open=1", none, false},
      {0x20000105, kBoardQvx2, 0, "a_qvx_memory(2) open=1", none, false},
      {0x60000106, kBoardQvx6, 0, "a_qvx_interrupt(6) open=1", none, false},
      {0x80000109, kBoardQvx8, 0, "a_qvx_serial_interface(8) open=1", none, false},
      {0x20000201, kBoardQvx2, 0, "a_qvx_task(2) open=1 wait", none, false},
      {0x60000108, kBoardQvx6, 1, "a_qvx_eeprom(6) open=0", reset, true},
      {0x70000108, kBoardQvx7, 2, "a_qvx_eeprom(7) open=0", none, true},
      {0x60000204, kBoardQvx6, 0, "a_qvx_macro(6) open=0", start, true},
      {0x80000204, kBoardQvx8, 0, "a_qvx_macro(8) open=0", start, true},
      {0x60000205, kBoardQvx6, 0, "a_qvx_debugger(6) open=0", none, true},
      {0x20000301, kBoardQvx2, 0, "a_qvx_srq_test(2) open=0 value=0", none, true},
      {0x80000301, kBoardQvx8, 0, "a_qvx_srq_test(8) open=0 value=0", none, true},
      {0x2000010C, kBoardQvx2, 0, "a_qvx_fpga(2) open=1", none, false},
      {0x6000010B, kBoardQvx6, 0, "a_qvx_fpga(6) open=1", none, false},
      {0x7000010B, kBoardQvx7, 0, "a_qvx_fpga(7) open=1", none, false},
      {0x20000102, kBoardQvx2, 0, "a_qvx_timer(2) open=1", none, false},
      {0x60000103, kBoardQvx6, 0, "a_qvx_time_date(6) open=1", none, false},
      {0x80000104, kBoardQvx8, 0, "a_qvx_led(8) open=1", none, false},
      {0x70000105, kBoardQvx7, 0, "a_qvx_memory(7) open=1", none, false},
      {0x80000106, kBoardQvx8, 0, "a_qvx_interrupt(8) open=1", none, false},
      {0x2000010D, kBoardQvx2, 0, "a_qvx_serial_interface(2) open=1", none, false},
      {0x60000109, kBoardQvx6, 0, "a_qvx_serial_interface(6) open=1", none, false},
      {0x80000201, kBoardQvx8, 0, "a_qvx_task(8) open=1 wait", none, false},
      {0x20000107, kBoardQvx2, 1, "a_qvx_eeprom(2) open=0", reset, true},
      {0x80000108, kBoardQvx8, 0, "a_qvx_eeprom(8) open=0", none, true},
      {0x20000203, kBoardQvx2, 0, "a_qvx_macro(2) open=0", start, true},
      {0x70000204, kBoardQvx7, 0, "a_qvx_macro(7) open=0", start, true},
      {0x20000204, kBoardQvx2, 0, "a_qvx_debugger(2) open=0", none, true},
      {0x80000205, kBoardQvx8, 0, "a_qvx_debugger(8) open=0", none, true},
      {0x60000301, kBoardQvx6, 0, "a_qvx_srq_test(6) open=0 value=0", none, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    frame.currentBoardType = c.boardType;
    g_eepromResult = c.eepromResult;
    frame.CloseAllPluginWindows();
    g_watched = frame.OpenModulePlugin("pl_plain", "module_entry", kBoard, 1, 0, c.boardType);
    frame.TrackPluginWindow(g_watched);
    g_qvxCalls.clear();
    OpenNode(c.code);
    EXPECT_EQ(g_qvxCalls, std::vector<std::string>{c.call});
    EXPECT_EQ(PostedCommands(), c.posted);
    EXPECT_TRUE(NewBoxes().empty());
    if (c.modal) {
      EXPECT_TRUE(Listed().empty());
    } else {
      // A modeless item leaves the watched window open and is recorded behind it, which is why the
      // item's own window is expected at index 1.
      ASSERT_EQ(Listed().size(), 2u);
      EXPECT_EQ(Listed()[1], g_qvxWindows[g_qvxLastLookup]);
    }
  }
  // An item A_QVX does not export: the host's box, nothing posted (windows still closed
  // before a modal tool).
  for (NodeCode code : {NodeCode(0x80000101), NodeCode(0x20000203)}) {
    // The top four bits of these two codes equal the board type: 0x80000101 >> 28 is 8 and
    // 0x20000203 >> 28 is 2.
    frame.currentBoardType = int(code >> 28);
    g_qvxMissing = code == 0x80000101 ? "a_qvx_cpu" : "a_qvx_macro";
    g_qvxCalls.clear();
    OpenNode(code);
    EXPECT_TRUE(g_qvxCalls.empty());
    EXPECT_EQ(NewBoxes(), std::vector<std::string>{kFunctionNotLoaded});
    // The macro tool posts Start after it has run; when its function is not found, nothing ran and
    // no restart may follow.
    EXPECT_TRUE(PostedCommands().empty());
  }
}

TEST_F(PluginHostTest, FlashRunsTheAssistantWithTheBoardsZoxImageThenPostsStart) {
  StartHost();
  CMainFrame& frame = Frame();
  // The image is chosen by board type: entry 1 for type 6, entry 2 for type 7 and entry 3 for type
  // 8. The three paths differ, so a mixed-up index shows in the logged call.
  frame.zoxImage[1] = "Z:\\zox\\qv6-2.zox";
  frame.zoxImage[3] = "Z:\\zox\\qv8-1.zox";
  frame.zoxImage[2] = "Z:\\zox\\qv7-3.zox";
  struct Case {
    NodeCode code;
    int boardType;
    std::string call;
  };
  // Two rows pair a flash code with a board type that has no image. Code 0x7000010A with type 16
  // passes "ROM", which shows that the frame's board type decides here and not the code.
  const Case cases[] = {
      {0x8000010A, kBoardQvx8, "flash a_flash(8,3,\"Z:\\zox\\qv8-1.zox\")"},
      {0x6000010A, kBoardQvx6, "flash a_flash(6,3,\"Z:\\zox\\qv6-2.zox\")"},
      {0x7000010A, kBoardOrb16, "flash a_flash(16,3,\"ROM\")"},
      {0x7000010A, kBoardQvx7, "flash a_flash(7,3,\"Z:\\zox\\qv7-3.zox\")"},
      {0x8000010A, kBoardQvx2, "flash a_flash(2,3,\"ROM\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    frame.currentBoardType = c.boardType;
    HWND open = frame.OpenModulePlugin("pl_plain", "module_entry", kBoard, 1, 0, c.boardType);
    frame.TrackPluginWindow(open);
    // Drops the line logged by opening pl_plain, so that the comparison below sees the flash call
    // alone.
    Calls();
    OpenNode(c.code);
    EXPECT_FALSE(::IsWindow(open));
    EXPECT_EQ(Calls(), std::vector<std::string>{c.call});
    EXPECT_EQ(PostedCommands(), std::vector<WPARAM>{IDC_START});
    EXPECT_TRUE(NewBoxes().empty());
  }
  // flash's own filter is never looked up.
  EXPECT_EQ(NewFilters(), std::vector<PluginFilterProc>{});
}

// Flash and the serial channels show the string alone when their library fails.
TEST_F(PluginHostTest, FlashAndSerialChannelsWithoutTheirLibrary) {
  // The library path consists of one folder without plug-ins, and the build's own folder is left
  // out; otherwise the real libraries would be found there.
  StartHost({"no_such_folder"}, false);
  CMainFrame& frame = Frame();
  frame.currentBoardType = kBoardQvx8;
  OpenNode(0x8000010A);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{kDllNotLoaded});
  // Start is posted after the assistant has run, so a failed load must leave the board as it is.
  EXPECT_TRUE(PostedCommands().empty());
  OpenNode(kNodeSerialChannel, 1, 0);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{kDllNotLoaded});
  EXPECT_TRUE(Listed().empty());
}

TEST_F(PluginHostTest, FlashAndSerialChannelsWithoutTheirFunction) {
  // Here the libraries load and the lookup of the function fails, which is the second of the two
  // ways to end without a call.
  StartHost({"shell_plugins_bare"});
  CMainFrame& frame = Frame();
  frame.currentBoardType = kBoardQvx7;
  OpenNode(0x7000010A);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{kFunctionNotLoaded});
  EXPECT_TRUE(PostedCommands().empty());
  OpenNode(kNodeSerialChannel, 1, 0);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{kFunctionNotLoaded});
  EXPECT_TRUE(Listed().empty());
}

TEST_F(PluginHostTest, TarbusModulesWithoutAWorkingPlugInFallBackToTheDefault) {
  StartHost();
  CMainFrame& frame = Frame();
  struct Case {
    const char* library;
    const char* entry;
    std::vector<std::string> boxes;
    std::vector<std::string> calls;
  };
  // The fallback gets the same position and type as the module's own entry would: board 3, type
  // 240, slot 4, sub-slot 1.
  const std::string fallback = "a_tdefault a_tdefault(3,240,4,1,4294967295,0)";
  // The module's own box, if it has one, comes first and the fallback opens afterwards. pl_zero
  // shows none because its entry was called and merely returned no window, so the log holds both
  // calls.
  const Case cases[] = {
      {"pl_zero", "module_entry", {}, {"pl_zero module_entry(3,240,4,1,4294967295,0)", fallback}},
      {"", "", {kNotSupported}, {fallback}},
      {"pl_plain", "", {kNotSupported}, {fallback}},
      {"a_ta99", "a_ta99", {kDllNotLoaded + "\r\na_ta99.dll"}, {fallback}},
      {"pl_noentry", "a_ta99", {kFunctionNotLoaded}, {fallback}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    frame.CloseAllPluginWindows();
    // Slot 4, sub-slot 1 is entry 4 * 16 + 1 = 65 of the module table.
    frame.tarbusModules[4 * 16 + 1].library = c.library;
    frame.tarbusModules[4 * 16 + 1].entry = c.entry;
    OpenNode(0xD0000202, 4, 1);
    EXPECT_EQ(NewBoxes(), c.boxes);
    EXPECT_EQ(Calls(), c.calls);
    // One window in the list means that the failed first attempt left nothing behind in it.
    ASSERT_EQ(Listed().size(), 1u);
    EXPECT_EQ(UiDriver::Text(Listed()[0]), "a_tdefault a_tdefault");
  }
  // A position past the module table has no entry of its own.
  struct Position {
    int32_t slot, subSlot;
    const char* fallback;
  };
  // Slot and sub-slot have to be checked one by one. Slot 2 with sub-slot 16 would give 2 * 16 +
  // 16 = 48, which is the entry of slot 3, sub-slot 0, so a check of the index alone would open
  // the wrong module. Slot -1 reaches the fallback as 65535, its value in 16 bits.
  for (const Position& p : {Position{16, 0, "a_tdefault a_tdefault(3,240,16,0,4294967295,0)"},
                            Position{2, 16, "a_tdefault a_tdefault(3,240,2,16,4294967295,0)"},
                            Position{-1, 0, "a_tdefault a_tdefault(3,240,65535,0,4294967295,0)"}}) {
    SCOPED_TRACE(p.fallback);
    OpenNode(0xD0000202, p.slot, p.subSlot);
    EXPECT_EQ(NewBoxes(), std::vector<std::string>{kNotSupported});
    EXPECT_EQ(Calls(), std::vector<std::string>{p.fallback});
  }
}

TEST_F(PluginHostTest, AFailingFallbackShowsItsOwnBoxAndLeavesNothingOpen) {
  // The bare folder comes first, so a_tdefault is found there without its function, and the
  // fallback fails as well.
  StartHost({"shell_plugins_bare", "shell_plugins"});
  Frame().tarbusModules[1 * 16].library = "";
  OpenNode(0x90000202, 1, 0);
  // Two boxes in this order: the first for the module without a library name, the second for the
  // fallback. After that the host gives up and does not try again.
  EXPECT_EQ(NewBoxes(), (std::vector<std::string>{kNotSupported, kFunctionNotLoaded}));
  EXPECT_TRUE(Listed().empty());
}

// ---------------------------------------------------------------- through the mouse

TEST_F(PluginHostTest, ADoubleClickOpensTheItemUnderTheMouseAndEmptySpaceNothing) {
  StartHost();
  CMainFrame& frame = Frame();
  frame.ClearTree();
  frame.AddTreeItem(TVI_ROOT, "Log", 0, kNodeLog);
  UiDriver::RunUntilIdle();
  RECT client{};
  frame.m_wndTree.GetClientRect(&client);
  // Four pixels above the lower edge, far below the single item in the first row.
  POINT empty{client.right / 2, client.bottom - 4};
  // Takes client coordinates, so it has to come before the conversion below, which changes the
  // same point into screen coordinates.
  ui.DoubleClick(frame.m_wndTree.m_hWnd, empty);
  UiDriver::RunUntilIdle();
  // The handler itself, with the cursor below the last item.
  frame.m_wndTree.ClientToScreen(&empty);
  ::SetCursorPos(empty.x, empty.y);
  frame.OpenTreeNode();
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(NewBoxes().empty());
  EXPECT_TRUE(Listed().empty());

  // This time the whole way is taken: the mouse messages go through the queue and reach the
  // handler by way of the tree control.
  ASSERT_TRUE(ui.DoubleClickTreeItem(frame.m_wndTree.m_hWnd, "Log"));
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Calls(), std::vector<std::string>{"a_journal a_journal_start(240,3,null,0,0)"});
  ASSERT_EQ(Listed().size(), 1u);
  EXPECT_EQ(UiDriver::Text(Listed()[0]), "a_journal a_journal_start");
}

// The default bench's T-A06/R opens its own sheet from its tree node.
TEST_F(PluginHostTest, DoubleClickOnTheDefaultBenchsTA06OpensItsSheet) {
  // Uses Start and not StartHost, so the tree, the library path and the A_QVX lookup stay as the
  // program sets them up and the real plug-in opens.
  ASSERT_TRUE(Start());  // on the installation's default bench
  boxes.SetFallback([](const krt::testing::Box&) { return IDOK; });
  // The start may show boxes of its own; the comparison is made against this count and not against
  // zero.
  const size_t shownAtStart = boxes.Count();
  CMainFrame& frame = Frame();
  UiDriver::RunUntilIdle();
  ASSERT_TRUE(ui.DoubleClickTreeItem(frame.m_wndTree.m_hWnd, "T-A06/R"));
  UiDriver::RunUntilIdle();
  EXPECT_EQ(boxes.Count(), shownAtStart);
  ASSERT_EQ(Listed().size(), 1u);
  HWND window = Listed()[0];
  EXPECT_EQ(UiDriver::Text(window), "T-A06/R (Board: 0 Slot: 1 Layer: 0)");
  EXPECT_TRUE(UiDriver::Visible(window));
  EXPECT_EQ(::GetForegroundWindow(), window);
}

// A module whose table line names a library that is not installed (a table of the test's
// own): its box, then the outside fallback a_tdefault opens the module's window.
TEST_F(PluginHostTest, DoubleClickOnAModuleWithoutItsLibraryOpensTheFallbackAfterItsBox) {
  ASSERT_TRUE(Start());
  boxes.SetFallback([](const krt::testing::Box&) { return IDOK; });
  const std::string table = krt::testing::HomeDir() + "/tarbusmod.txt";
  {
    std::ofstream out(table);
    // The last two words are the library and its entry. No library of that name is installed, so
    // opening the module has to fail at the load.
    out << "21 FFFF T-A06/R a_nothere a_nothere\n";
  }
  CMainFrame& frame = Frame();
  // The host path becomes a Windows path: "/tmp/h/tarbusmod.txt" turns into
  // "Z:\\tmp\\h\\tarbusmod.txt", with the slashes replaced in the next line.
  frame.tarbusModuleTablePath = ("Z:" + table).c_str();
  frame.tarbusModuleTablePath.Replace('/', '\\');
  frame.CloseAllPluginWindows();
  // Starting the board again reads the table from the new path and rebuilds the tree, so the path
  // must be set before this call and the double-click must come after it.
  frame.StartCurrentBoard(3);
  UiDriver::RunUntilIdle();
  const size_t shownAtStart = boxes.Count();
  ASSERT_TRUE(ui.DoubleClickTreeItem(frame.m_wndTree.m_hWnd, "T-A06/R"));
  UiDriver::RunUntilIdle();
  // Exactly one more box: the missing library is reported once, and the fallback opens without a
  // message.
  ASSERT_EQ(boxes.Count(), shownAtStart + 1);
  EXPECT_EQ(boxes.Boxes().back().text, kDllNotLoaded + "\r\na_nothere.dll");
  ASSERT_EQ(Listed().size(), 1u);
  HWND window = Listed()[0];
  EXPECT_EQ(UiDriver::Text(window), "Tarbus module - Board 0 Slot 1 Layer 0");
  EXPECT_TRUE(UiDriver::Visible(window));
  EXPECT_EQ(::GetForegroundWindow(), window);
}

}  // namespace
