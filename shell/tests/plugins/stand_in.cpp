// A plug-in for the host's tests, built under several names. Each entry appends one line
// "<library> <entry>(<arguments>)" to $KRT32_HOME/plugin_calls.log and returns its own
// modeless top-level window (the open one when asked again), or 0 in the build that
// refuses. The filter, where built, logs the test's probe message and handles it when the
// probe names this library. The build that restarts the board does so from its start hook
// through the frame window named in PL_FRAME, as a library's start may reenter the host.
#include <windows.h>

#include "win32/module.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#ifndef PL_NAME
#error PL_NAME names the library
#endif

namespace {

constexpr UINT kProbeMessage = WM_APP + 0x3A0;

void Log(const std::string& line) {
  const char* home = std::getenv("KRT32_HOME");
  if (!home) return;
  std::string path = std::string(home) + "/plugin_calls.log";
  if (FILE* f = std::fopen(path.c_str(), "ab")) {
    std::fprintf(f, "%s %s\n", PL_NAME, line.c_str());
    std::fclose(f);
  }
}

std::string Args(std::initializer_list<DWORD> values) {
  std::string text;
  for (DWORD v : values) {
    if (!text.empty()) text += ",";
    text += std::to_string(v);
  }
  return text;
}

std::string Quoted(const char* text) { return text ? "\"" + std::string(text) + "\"" : "null"; }

#ifndef PL_NO_ENTRIES
HWND WindowFor(const std::string& entry) {
#ifdef PL_ZERO
  return nullptr;
#else
  static std::map<std::string, HWND> windows;
  HWND& hwnd = windows[entry];
  if (IsWindow(hwnd)) return hwnd;
  static const char* className = "ShellTestPlugin_" PL_NAME;
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(PL_NAME);
    wc.lpszClassName = className;
    registered = RegisterClassA(&wc) != 0;
  }
  std::string caption = std::string(PL_NAME) + " " + entry;
  hwnd = CreateWindowExA(0, className, caption.c_str(), WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 10, 10,
                         200, 100, nullptr, nullptr, GetModuleHandleA(PL_NAME), nullptr);
  return hwnd;
#endif
}

HWND Module(const char* entry, DWORD board, DWORD boardType, DWORD slot, DWORD subSlot, DWORD a, DWORD b) {
  Log(std::string(entry) + "(" + Args({board, boardType, slot, subSlot, a, b}) + ")");
  return WindowFor(entry);
}

HWND Table(const char* entry, DWORD boardType, DWORD item, char* folder, DWORD a, DWORD b) {
  Log(std::string(entry) + "(" + Args({boardType, item}) + "," + Quoted(folder) + "," + Args({a, b}) + ")");
  return WindowFor(entry);
}
#endif

}  // namespace

#ifdef PL_NO_ENTRIES
KRT_API DWORD WINAPI no_entry_here() {
  Log("no_entry_here(" + Args({}) + "," + Quoted(nullptr) + ")");
  return 0;
}
#else
KRT_API HWND WINAPI module_entry(DWORD board, DWORD boardType, DWORD slot, DWORD subSlot, DWORD a, DWORD b) {
  return Module("module_entry", board, boardType, slot, subSlot, a, b);
}
KRT_API HWND WINAPI a_tdefault(DWORD board, DWORD boardType, DWORD slot, DWORD subSlot, DWORD a, DWORD b) {
  return Module("a_tdefault", board, boardType, slot, subSlot, a, b);
}
KRT_API HWND WINAPI a_iopeek(DWORD board, DWORD boardType, DWORD slot, DWORD subSlot, DWORD a, DWORD b) {
  return Module("a_iopeek", board, boardType, slot, subSlot, a, b);
}
// The carrier form: the board type comes last.
KRT_API HWND WINAPI a_tboard(DWORD board, DWORD slot, DWORD subSlot, DWORD a, DWORD b, DWORD boardType) {
  Log("a_tboard(" + Args({board, slot, subSlot, a, b, boardType}) + ")");
  return WindowFor("a_tboard");
}
KRT_API HWND WINAPI table_entry(DWORD boardType, DWORD item, char* folder, DWORD a, DWORD b) {
  return Table("table_entry", boardType, item, folder, a, b);
}
KRT_API HWND WINAPI a_journal_start(DWORD boardType, DWORD item, char* folder, DWORD a, DWORD b) {
  return Table("a_journal_start", boardType, item, folder, a, b);
}
KRT_API HWND WINAPI pc_debug(DWORD boardType, DWORD item, char* folder, DWORD a, DWORD b) {
  return Table("pc_debug", boardType, item, folder, a, b);
}
KRT_API HWND WINAPI a_qv2_ain(DWORD boardType, DWORD item, char* folder, DWORD a, DWORD b) {
  return Table("a_qv2_ain", boardType, item, folder, a, b);
}
KRT_API HWND WINAPI a_qv2_dout(DWORD boardType, DWORD item, char* folder, DWORD a, DWORD b) {
  return Table("a_qv2_dout", boardType, item, folder, a, b);
}
KRT_API HWND WINAPI a_portcfg_start(DWORD board, DWORD boardType, DWORD slot, DWORD subSlot) {
  Log("a_portcfg_start(" + Args({board, boardType, slot, subSlot}) + ")");
  return WindowFor("a_portcfg_start");
}
// flash's assistant is modal: nothing stays open.
KRT_API DWORD WINAPI a_flash(DWORD boardType, DWORD board, char* zoxImage) {
  Log("a_flash(" + Args({boardType, board}) + "," + Quoted(zoxImage) + ")");
  return 1;
}
#endif

#ifdef PL_FILTER_FN
KRT_API BOOL WINAPI PL_FILTER_FN(MSG* msg) {
  if (!msg || msg->message != kProbeMessage) return FALSE;
  const char* handler = reinterpret_cast<const char*>(msg->lParam);
  Log("filter");
  return handler && std::strcmp(handler, PL_NAME) == 0;
}
#endif

#ifdef PL_RESTART_ON_LOAD
namespace {
BOOL StartHook(HINSTANCE, DWORD reason, LPVOID) {
  constexpr WPARAM kStart = 1020;
  if (reason == DLL_PROCESS_ATTACH)
    if (const char* frame = std::getenv("PL_FRAME"))
      SendMessageA(reinterpret_cast<HWND>(std::strtoull(frame, nullptr, 10)), WM_COMMAND, kStart, 0);
  return TRUE;
}
}  // namespace
KRT_DLLMAIN(StartHook);
#endif
