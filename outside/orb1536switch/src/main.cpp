// orb1536switch: lists the ORB-1536 carriers configured on this PC with their connection
// and whether they react. With a display the list stands in a window that Close ends;
// without one it is printed.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "orbw32.h"
#include "quorinfo.h"
#include "user/driver.h"
#include "user/resource.h"
#include "win32/format.h"
#include "win32/module.h"

namespace {

constexpr int IDD_SWITCH = 100;
constexpr int IDC_CARRIERS = 1000;
constexpr DWORD kOrb1536 = 1536;

using namespace user::dlg;

// Close carries IDCANCEL, the command that Escape and the title bar's close box also send, so
// SwitchProc handles all three alike.
const user::DialogItem kItems[] = {
    LText("Configured ORB-1536 carriers:", -1, {7, 7, 200, 8}),
    ListBox(IDC_CARRIERS, {7, 18, 286, 100}, WS_VSCROLL | LBS_NOINTEGRALHEIGHT),
    DefPushButton("Close", IDCANCEL, {243, 124, 50, 14}),
};
const user::DialogTemplate kWindow = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT,
    .rect = {0, 0, 300, 145},
    .caption = "Orb Switch",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kItems,
};
const user::DialogEntry kDialogs[] = {{IDD_SWITCH, &kWindow}};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

// Joins four bytes, lowest first, so neither the alignment of the offset nor the host's byte order
// matters: 00 06 00 00 gives 1536.
uint32_t U32(const uint8_t* bytes, size_t offset) {
  return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
         uint32_t(bytes[offset + 3]) << 24;
}

// The kind at offset 8 decides how the rest is read: a number at 16 for local and serial boards,
// otherwise a server name of up to 200 bytes at 16 and the connection number at 216.
std::string Connection(const uint8_t* record) {
  const uint32_t kind = U32(record, 8);
  switch (kind) {
    case 0: case 3: return w32::Format("local at 0x%X", unsigned(U32(record, 16)));
    case 1: case 5: return w32::Format("serial on COM%u", unsigned(U32(record, 16)));
    default: {
      std::string server(reinterpret_cast<const char*>(record + 16), 200);
      // Cuts at the first zero byte. A name that fills all 200 bytes has none and is kept whole.
      server.resize(server.find('\0') == std::string::npos ? server.size() : server.find('\0'));
      return w32::Format("%s %s, connection %u", kind == 6 ? "TCP/IP" : "remote", server.c_str(),
                         unsigned(U32(record, 216)));
    }
  }
}

// One line per configured ORB-1536: board number, connection, whether it reacts.
std::vector<std::string> CarrierLines() {
  std::vector<std::string> lines;
  for (DWORD board = 0; board < 100; ++board) {
    // The first byte tells the library the record's size; the rest starts as zero.
    uint8_t record[QUOR_BOARD_RECORD_SIZE] = {QUOR_BOARD_RECORD_SIZE};
    if (quor_get_board_parameters(board, record) != 0) continue;
    DWORD type = U32(record, 12);
    // For these two types the record does not settle the carrier, so the board itself is asked. If
    // it does not answer, the type becomes 0 and the board is left out.
    if (type == 16 || type == 32) {
      uint8_t info[64] = {};
      type = (orb_get_board_info(WORD(board), info) & 0xFFFF) == 0 ? (info[0] | info[1] << 8) : 0;
      orb_clear_error();
    }
    if (type != kOrb1536) continue;
    const bool reacts = (orb_board_reacting(WORD(board)) & 0xFFFF) == 0;
    // Clears the error of a silent board, so it does not stay pending while the next one is
    // queried.
    orb_clear_error();
    lines.push_back(w32::Format("Board %u: ORB-1536, %s, %s", unsigned(board), Connection(record).c_str(),
                                reacts ? "reacting" : "not reacting"));
  }
  if (lines.empty()) lines.push_back("No ORB-1536 carrier is configured.");
  return lines;
}

INT_PTR CALLBACK SwitchProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // lParam is the list owned by main, which outlives the modal dialog.
      for (const std::string& line : *reinterpret_cast<std::vector<std::string>*>(lParam))
        SendDlgItemMessageA(dialog, IDC_CARRIERS, LB_ADDSTRING, 0, LPARAM(line.c_str()));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) EndDialog(dialog, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

int main() {
  if (!w32::RunStartHooks()) {
    std::fprintf(stderr, "orb1536switch: the board libraries did not start\n");
    return 2;
  }
  orb_init_lib(0);
  // Gathered before the display is tried, so window and printout show the same lines.
  std::vector<std::string> lines = CarrierLines();
  if (!user::LoadDisplayDriver()) {
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  } else {
    DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SWITCH), nullptr, SwitchProc, LPARAM(&lines));
  }
  orb_exit_lib();
  return 0;
}
