// The serial link to a board's boot monitor: the port settings, the port-opening step of
// the wizards' first pages, the handshake token and the three macros (read memory, write
// memory, command) that the Windows CE update wizard uses on the ORB-P14's flash.
#pragma once

#include <afxwin.h>

#include <cstdint>

// The module's info header at 0x20000, 96 bytes, little-endian.
struct WinceInfoHeader {
  uint8_t bytes[96];
  uint32_t Get(size_t offset) const {
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
           uint32_t(bytes[offset + 3]) << 24;
  }
  void Set(size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(v >> (8 * i));
  }
  uint32_t Version() const { return Get(0); }
  uint32_t ImageStart() const { return Get(72); }
  uint32_t ImageLength() const { return Get(76); }
};
static_assert(sizeof(WinceInfoHeader) == 96);

// The record shared by the update wizard's pages: the link and the job.
class CWinceUpdateContext {
 public:
  CWinceUpdateContext();
  ~CWinceUpdateContext();
  CWinceUpdateContext(const CWinceUpdateContext&) = delete;
  CWinceUpdateContext& operator=(const CWinceUpdateContext&) = delete;

  // 0: `length` bytes stored at `out`; 1: an error (its message shown, except for a
  // request above 10000 bytes).
  uint32_t ReadMemory(uint32_t address, uint32_t length, uint8_t* out);
  // 0: accepted; 1: an error (as above, the limit being 19990 bytes).
  uint32_t WriteMemory(uint32_t address, uint32_t length, const uint8_t* data);
  // 0: carried out; 1: an error, its message shown.
  uint32_t MonitorCommand(uint32_t first, uint32_t second);
  // Frees the image buffer.
  void ReleaseImage();

  HANDLE port = nullptr;
  CString portName;
  COMMTIMEOUTS timeouts = {};
  int compressed = 0;
  WinceInfoHeader header = {};
  CString imagePath;
  CFile imageFile;
  uint8_t* imageBuffer = nullptr;
  uint32_t offset = 0;
  uint32_t imageSize = 0;
  int state = 0;
  DCB lineSettings = {};
  int eraseOnly = 0;
};

namespace bootlink {

constexpr DWORD kCleanBootBaud = 38400;
constexpr DWORD kWinceBaud = 57600;
constexpr uint32_t kReadLimit = 10000;
constexpr uint32_t kWriteLimit = 19990;

// The 6-byte handshake token: the setting "bootmonitor token" (REG_BINARY) under
// HKEY_CURRENT_USER\SOFTWARE\Quorva\KRT32\TARBUS, else the monitors' own constant.
void HandshakeToken(uint8_t token[6]);

// Opens `name` with the link's settings at `baud`. TRUE: *port holds the open port;
// FALSE: a message was shown and *port is null.
BOOL OpenPort(const CString& name, DWORD baud, HANDLE* port, COMMTIMEOUTS* timeouts, DCB* lineSettings);

// A message box without an icon, as the macros and the update page show them.
void PlainBox(const char* text);

// Closes an open port and forgets it.
void ClosePort(HANDLE* port);

enum class Handshake { NoAnswer, Answer, Failed };
// One handshake exchange: the token, 10 ms, then up to 100 answer bytes. Answer: the
// first byte is in *first (and `answer` holds what came); Failed: a message was shown.
Handshake Exchange(HANDLE port, uint8_t answer[100], uint8_t* first);

}  // namespace bootlink
