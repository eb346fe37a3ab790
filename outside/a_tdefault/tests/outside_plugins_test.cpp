// The outside tool plug-ins as KRT32 calls them: each loaded by name from the bin folder,
// its entry called in its form on a bench built for the test, its window and its filter.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "bench/bench_test.h"
#include "win32/module.h"

namespace {

using ModuleEntry = HWND(WINAPI*)(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD);
using TableEntry = HWND(WINAPI*)(DWORD, DWORD, char*, DWORD, DWORD);
using Filter = BOOL(WINAPI*)(MSG*);

constexpr DWORD kOrb238 = 238;

const char kBench[] = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
    {"slot": 1, "kind": "T-A06", "variant": 2, "version": "C2", "info1": 4660,
     "production": {"version": 4, "serial": 4711, "date": "2021-03-04", "state": "Passed"}},
    {"slot": 4, "kind": "T-X01"},
    {"slot": 4, "layer": 1, "kind": "T-A01", "production": false},
    {"slot": 6, "kind": "T-A07", "production": {"state": "9 digits"}}]},
  {"board": 3, "kind": "ORB-240"}]})";

std::string Text(HWND window) {
  char text[2000] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// The text of the window's read-only edit.
std::string Shown(HWND window) { return Text(FindWindowExA(window, nullptr, "Edit", nullptr)); }

class OutsidePlugins : public bench::BenchTest {
 protected:
  void SetUp() override {
    BenchTest::SetUp();
    UseBench(kBench);
    StartOrbw32();
  }
  void TearDown() override {
    for (HWND w : opened_)
      if (IsWindow(w)) DestroyWindow(w);
    BenchTest::TearDown();
  }

  FARPROC Export(const char* library, const char* name) {
    HMODULE module = LoadLibraryA(library);
    EXPECT_NE(module, nullptr) << library << ": " << w32::LastLoadErrorText();
    return module ? GetProcAddress(module, name) : nullptr;
  }
  Filter FilterOf(const std::string& library) {
    return reinterpret_cast<Filter>(Export(library.c_str(), (library + "_filter_msg").c_str()));
  }

  // a_tdefault's window for the module at (board, slot, layer), called as the host does.
  HWND OpenModule(WORD board, WORD slot, WORD layer) {
    auto entry = reinterpret_cast<ModuleEntry>(Export("a_tdefault", "a_tdefault"));
    EXPECT_NE(entry, nullptr);
    return entry ? Keep(entry(board, kOrb238, slot, layer, 0xFFFFFFFF, 0)) : nullptr;
  }
  HWND Keep(HWND w) {
    if (w) opened_.push_back(w);
    return w;
  }

  std::vector<HWND> opened_;
};

// ------------------------------------------------------------- a_tdefault's identity

struct IdentityCase {
  WORD slot, layer;
  const char* title;
  const char* text;
};

TEST_F(OutsidePlugins, TdefaultShowsTheModulesIdentityOrWhyItCannotBeRead) {
  const IdentityCase cases[] = {
      {1, 0, "Tarbus module - Board 0 Slot 1 Layer 0",
       "Board 0, slot 1, layer 0\r\n\r\n"
       "Module type: 21 (0x0015)\r\nVariant: 2\r\nVersion: C.2\r\nInfo words: 0x1234 0x0000\r\n"
       "Serial number: 4711\r\nProduction date: 2021-03-04\r\nProduction state: Passed\r\n"
       "Production record version: 4"},
      // A state that does not begin with a letter is no state.
      {6, 0, "Tarbus module - Board 0 Slot 6 Layer 0",
       "Board 0, slot 6, layer 0\r\n\r\n"
       "Module type: 20 (0x0014)\r\nVariant: 0\r\nVersion: A.1\r\nInfo words: 0x0000 0x0000\r\n"
       "Serial number: "},
      {4, 1, "Tarbus module - Board 0 Slot 4 Layer 1",
       "Board 0, slot 4, layer 1\r\n\r\n"
       "Module type: 36 (0x0024)\r\nVariant: 0\r\nVersion: A.1\r\nInfo words: 0x0000 0x0000\r\n"
       "No production record (error 0x"},
      {5, 0, "Tarbus module - Board 0 Slot 5 Layer 0",
       "Board 0, slot 5, layer 0\r\n\r\n"
       "The module cannot be read (error 0x0502: No module at this position.)."},
  };
  for (const IdentityCase& c : cases) {
    SCOPED_TRACE(c.title);
    HWND window = OpenModule(0, c.slot, c.layer);
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(Text(window), c.title);
    std::string shown = Shown(window);
    EXPECT_EQ(shown.substr(0, std::strlen(c.text)), c.text) << shown;
  }
  std::string unset = Shown(OpenModule(0, 6, 0));
  EXPECT_NE(unset.find("\r\nProduction state: \r\n"), std::string::npos) << unset;
  // Every position has a window of its own.
  EXPECT_NE(OpenModule(0, 1, 0), OpenModule(0, 4, 1));
}

TEST_F(OutsidePlugins, TdefaultLeavesNoDriverErrorPending) {
  OpenModule(0, 5, 0);  // fails in the module information
  OpenModule(0, 4, 1);  // fails in the production record
  EXPECT_EQ(bench::Bench::Current()->Pending(bench::Family::Orb), 0u);
}

// ------------------------------------------------------------- the four, alike

struct PluginCase {
  const char* library;
  const char* entry;
  bool moduleForm;
  const char* title;  // for board 3
  const char* text;
};

const PluginCase kPlugins[] = {
    {"a_tdefault", "a_tdefault", true, "Tarbus module - Board 3 Slot 9 Layer 0", "Board 3, slot 9, layer 0\r\n"},
    {"a_journal", "a_journal_start", false, "Log - Board 3", "Log of board 3 (board type 240)\r\n"},
    {"a_inspect", "pc_debug", false, "PC Debug - Board 3", "PC debug of board 3 (board type 240)\r\n"},
    {"a_iopeek", "a_iopeek", true, "IO Peek - Board 3", "IO Peek of board 3 (board type 240), slot 0, layer 0\r\n"},
};

void PrintTo(const PluginCase& p, std::ostream* os) { *os << p.library; }

class EachPlugin : public OutsidePlugins, public ::testing::WithParamInterface<PluginCase> {
 protected:
  // The entry as the host's node table calls it for board 3 (an ORB-240, whose own chip
  // answers at slot 9).
  HWND Open() {
    const PluginCase& p = GetParam();
    FARPROC f = Export(p.library, p.entry);
    EXPECT_NE(f, nullptr) << p.entry;
    if (!f) return nullptr;
    if (!p.moduleForm) {
      char folder[] = "";
      return Keep(reinterpret_cast<TableEntry>(f)(240, 3, std::string(p.library) == "a_journal" ? nullptr : folder, 0, 0));
    }
    WORD slot = std::string(p.library) == "a_tdefault" ? 9 : 0;
    return Keep(reinterpret_cast<ModuleEntry>(f)(3, 240, slot, 0, 0xFFFFFFFF, 0));
  }
};

TEST_P(EachPlugin, OneModelessWindowThatFreesItselfWhenDestroyed) {
  const PluginCase& p = GetParam();
  HWND first = Open();
  ASSERT_TRUE(IsWindow(first));
  EXPECT_FALSE(GetWindowLongA(first, GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(IsWindowVisible(first));
  EXPECT_EQ(Text(first), p.title);
  EXPECT_EQ(Shown(first).substr(0, std::strlen(p.text)), p.text) << Shown(first);

  EXPECT_EQ(Open(), first);  // asked again: the open window

  ASSERT_TRUE(DestroyWindow(first));
  EXPECT_FALSE(IsWindow(first));
  HWND second = Open();  // the closed window is forgotten
  ASSERT_TRUE(IsWindow(second));
  EXPECT_EQ(Text(second), p.title);
}

TEST_P(EachPlugin, FilterGivesItsOwnWindowTheDialogKeysOnly) {
  const PluginCase& p = GetParam();
  Filter filter = FilterOf(p.library);
  ASSERT_NE(filter, nullptr);
  HWND window = Open();
  ASSERT_TRUE(IsWindow(window));
  HWND close = GetDlgItem(window, IDCANCEL);
  HWND edit = FindWindowExA(window, nullptr, "Edit", nullptr);
  ASSERT_TRUE(close && edit);

  // Messages of other windows pass: a window of the caller's, and this window under
  // another plug-in's filter.
  HWND foreign = Keep(CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr));
  MSG other = {foreign, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  EXPECT_FALSE(filter(&other));
  const char* neighbour = std::string(p.library) == "a_journal" ? "a_iopeek" : "a_journal";
  SetFocus(close);
  MSG tab = {close, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  EXPECT_FALSE(FilterOf(neighbour)(&tab));
  EXPECT_EQ(GetFocus(), close);
  EXPECT_FALSE(filter(nullptr));

  // Its own: Tab moves the focus, Escape closes the window.
  EXPECT_TRUE(filter(&tab));
  EXPECT_EQ(GetFocus(), edit);
  MSG escape = {window, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  EXPECT_TRUE(filter(&escape));
  EXPECT_FALSE(IsWindow(window));
}

INSTANTIATE_TEST_SUITE_P(Outside, EachPlugin, ::testing::ValuesIn(kPlugins),
                         [](const ::testing::TestParamInfo<PluginCase>& info) { return std::string(info.param.library); });

}  // namespace
