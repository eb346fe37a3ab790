// a_tdefault: the window KRT32 opens for a Tarbus module that has no plug-in of its own. It
// shows the module's identity as the driver library reports it: the module information and
// the production record of EEPROM area 27.
#include "orbw32.h"
#include "tool_window.h"
#include "win32/module.h"

namespace {

constexpr char kOrb[] = "orbw32.dll";
const w32::LazyProc<decltype(::orb_get_module_info)> orb_get_module_info_(kOrb, "orb_get_module_info");
const w32::LazyProc<decltype(::orb_open_eeprom)> orb_open_eeprom_(kOrb, "orb_open_eeprom");
const w32::LazyProc<decltype(::orb_read_eeprom_area)> orb_read_eeprom_area_(kOrb, "orb_read_eeprom_area");
const w32::LazyProc<decltype(::orb_close_eeprom)> orb_close_eeprom_(kOrb, "orb_close_eeprom");
const w32::LazyProc<decltype(::orb_clear_error)> orb_clear_error_(kOrb, "orb_clear_error");
const w32::LazyProc<decltype(::orb_get_error_message)> orb_get_error_message_(kOrb, "orb_get_error_message");

constexpr WORD kProductionArea = 27;
constexpr DWORD kProductionSize = 22;

WORD U16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
DWORD U32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
bool IsLetter(BYTE c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The driver's text for a failed call, with its code.
CString ErrorText(DWORD result) {
  WORD code = LOWORD(result);
  char text[256] = {};
  WORD length = sizeof text - 1;  // a text that fills its buffer stays terminated
  orb_get_error_message_(code, &length, text);
  orb_clear_error_();
  CString s;
  if (length > 0)
    s.Format("error 0x%04X: %s", code, text);
  else
    s.Format("error 0x%04X", code);
  return s;
}

// What the driver library tells of the module at the position, one line each.
CString Identity(WORD board, WORD slot, WORD layer) {
  CString text;
  text.Format("Board %hu, slot %hu, layer %hu\r\n\r\n", board, slot, layer);
  if (!orb_get_module_info_) return text + "The driver library ORBW32 is not available.";

  BYTE info[12] = {};
  DWORD result = orb_get_module_info_(board, slot, layer, info);
  if (LOWORD(result) != 0) return text + "The module cannot be read (" + ErrorText(result) + ").";
  CString line;
  WORD version = U16(info + 6);
  line.Format("Module type: %hu (0x%04hX)\r\nVariant: %u\r\nVersion: %C.%u\r\nInfo words: 0x%04hX 0x%04hX\r\n",
              U16(info), U16(info), unsigned(info[2]), char(LOBYTE(version)), unsigned(HIBYTE(version)),
              U16(info + 8), U16(info + 10));
  text += line;

  BYTE record[kProductionSize] = {};
  orb_open_eeprom_(board, slot, layer, 0);
  result = orb_read_eeprom_area_(board, slot, layer, kProductionArea, 0, kProductionSize, record, 0);
  CString production;
  if (LOWORD(result) == 0) {
    char state[12] = {};
    for (int i = 0; i < 11 && record[10 + i] != 0; ++i) state[i] = char(record[10 + i]);
    if (!IsLetter(record[10])) state[0] = 0;
    production.Format("Serial number: %lu\r\nProduction date: %.4u-%.2u-%.2u\r\nProduction state: %s\r\n"
                      "Production record version: %hu",
                      U32(record + 2), unsigned(U16(record + 8)), unsigned(record[7]), unsigned(record[6]), state,
                      U16(record));
  } else {
    production = "No production record (" + ErrorText(result) + ").";
  }
  orb_close_eeprom_(board, slot, layer, 0);
  orb_clear_error_();
  return text + production;
}

}  // namespace

// The module's window at (board, slot, layer); the open one when there is one.
KRT_API HWND WINAPI a_tdefault(DWORD board, DWORD boardType, DWORD slot, DWORD layer, DWORD, DWORD) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  const WORD b = LOWORD(board), s = LOWORD(slot), l = LOWORD(layer);
  const uint64_t key = uint64_t(b) << 32 | uint64_t(s) << 16 | l;
  return toolwindow::Open(key, [&](CString& title, CString& text) {
    title.Format("Tarbus module - Board %hu Slot %hu Layer %hu", b, s, l);
    text = Identity(b, s, l);
  });
}

KRT_API BOOL WINAPI a_tdefault_filter_msg(MSG* msg) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return toolwindow::FilterMessage(msg);
}
