// The boot monitor's serial link: port opening, handshake and the macros.
#include "wince_link.h"

#include <cstring>
#include <vector>

namespace {

// The monitors' handshake token as their firmware has it.
constexpr uint8_t kDefaultToken[6] = {'Q', 'R', 'B', 'O', 'O', 'T'};

void Stop(const char* text) { AfxMessageBox(text, MB_OK | MB_ICONSTOP); }
// The macros' boxes carry no icon.
void Plain(const CString& text) { bootlink::PlainBox(text); }

// Low byte first, whatever the host's byte order; bits above 16 are dropped. 0x0108 becomes 08 01.
void PutU16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
// Low byte first as well: 0x12345678 becomes 78 56 34 12.
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

bool WriteAll(HANDLE port, const uint8_t* data, DWORD size) {
  DWORD written = 0;
  return WriteFile(port, data, size, &written, nullptr) != FALSE;
}

CString AnswerCode(const std::vector<uint8_t>& answer) {
  CString text;
  // A short error answer lacks its code's bytes: they print as 0.
  const uint8_t low = answer.size() > 2 ? answer[2] : 0, high = answer.size() > 3 ? answer[3] : 0;
  // The code arrives low byte first and prints high byte first: answer bytes 2 and 3 of 34 12
  // print as 1234.
  text.Format("Error macro answer %0.2x%0.2x", high, low);
  return text;
}

// Call this straight after the failed call, since another API call in between may replace the last
// error.
CString AccessError() {
  CString text;
  text.Format("Error accessing serial port %d", int(GetLastError()));
  return text;
}

// Done speaks of the answer's length alone; MonitorCommand still has to look into the bytes.
enum class Collected { Done, Error, ReadFailed, Timeout };

// Collects a write or command answer: reads of at most 3 bytes, two a cycle, then a look
// at what came. `complete` bytes end it (success when `good` holds), more end it as an
// error answer.
Collected Collect(HANDLE port, size_t complete, int cycles, std::vector<uint8_t>* answer) {
  for (int cycle = 0; cycle < cycles; ++cycle) {
    // The second read gives the rest of a longer error answer a chance to arrive before the length
    // is judged, so its first bytes are less likely to pass for a complete answer.
    for (int i = 0; i < 2; ++i) {
      uint8_t buffer[3];
      DWORD got = 0;
      // A read that times out still succeeds, with got = 0. With OpenPort's timeouts a read of 3
      // bytes lasts at most about 3 * 1 + 1 = 4 ms, so 500 cycles of two reads wait about 4 s.
      if (!ReadFile(port, buffer, sizeof buffer, &got, nullptr)) return Collected::ReadFailed;
      answer->insert(answer->end(), buffer, buffer + got);
    }
    if (answer->size() == complete) return Collected::Done;
    if (answer->size() > complete) return Collected::Error;
  }
  return Collected::Timeout;
}

}  // namespace

CWinceUpdateContext::CWinceUpdateContext() = default;

// Cleans up however far the update got: ReleaseImage may delete a null pointer and ClosePort skips
// a null handle.
CWinceUpdateContext::~CWinceUpdateContext() {
  imageFile.Abort();
  ReleaseImage();
  bootlink::ClosePort(&port);
}

void CWinceUpdateContext::ReleaseImage() {
  delete[] imageBuffer;
  imageBuffer = nullptr;
}

// Returns 0 on success and 1 on failure. A length above the limit fails without a box; the other
// failures show one.
uint32_t CWinceUpdateContext::ReadMemory(uint32_t address, uint32_t length, uint8_t* out) {
  if (length > bootlink::kReadLimit) return 1;
  uint8_t request[10] = {0x2D, 0xF8, 0, 0, 0x00, 0x03};
  PutU16(request + 2, length);
  PutU32(request + 6, address);
  if (!WriteAll(port, request, sizeof request)) {
    Plain(AccessError());
    return 1;
  }
  Sleep(10);
  // Four bytes precede the data in the answer, so 256 bytes of memory arrive as 260.
  const size_t complete = size_t(length) + 4;
  std::vector<uint8_t> answer;
  answer.reserve(complete);
  // The number of polls grows with the length: 256 bytes allow 256 polls, at least 2.56 s with the
  // pauses. Each read asks for just the missing bytes, so the answer cannot grow past complete. A
  // length of 0 polls not at all and ends in the timeout box.
  for (uint32_t poll = 0; poll < length; ++poll) {
    std::vector<uint8_t> buffer(complete - answer.size());
    DWORD got = 0;
    if (!ReadFile(port, buffer.data(), DWORD(buffer.size()), &got, nullptr)) {
      Plain(AccessError());
      return 1;
    }
    answer.insert(answer.end(), buffer.begin(), buffer.begin() + got);
    if (answer.size() == complete) {
      // The caller's buffer is touched only here, once the answer is whole, and must hold length
      // bytes.
      std::memcpy(out, answer.data() + 4, length);
      return 0;
    }
    Sleep(10);
  }
  // An answer that stopped after four bytes with a zero second byte is an error answer, its code
  // in the last two.
  if (answer.size() == 4 && answer[1] == 0) Plain(AnswerCode(answer));
  else Plain("Timeout accessing serial port");
  return 1;
}

uint32_t CWinceUpdateContext::WriteMemory(uint32_t address, uint32_t length, const uint8_t* data) {
  if (length > bootlink::kWriteLimit) return 1;
  std::vector<uint8_t> request(10 + size_t(length));
  request[0] = 0x2C;
  request[1] = 0x0F;
  // The count field is the data length plus 8: 256 bytes give 264 = 0x0108, sent as 08 01.
  PutU16(&request[2], length + 8);
  request[4] = 0x00;
  request[5] = 0x03;
  PutU32(&request[6], address);
  // With no data the request ends at index 9, so there is no element 10 to take the address of.
  if (length) std::memcpy(&request[10], data, length);
  if (!WriteAll(port, request.data(), DWORD(request.size()))) {
    Plain(AccessError());
    return 1;
  }
  std::vector<uint8_t> answer;
  switch (Collect(port, 2, 500, &answer)) {
    case Collected::Done: return 0;
    case Collected::Error:
      Plain(AnswerCode(answer));
      return 1;
    case Collected::ReadFailed:
      Plain(AccessError());
      return 1;
    case Collected::Timeout: break;
  }
  Plain("Error macro answer timeout");
  return 1;
}

uint32_t CWinceUpdateContext::MonitorCommand(uint32_t first, uint32_t second) {
  uint8_t request[12] = {0x2B, 0x2A, 0x00, 0x03};
  PutU32(request + 4, first);
  PutU32(request + 8, second);
  if (!WriteAll(port, request, sizeof request)) {
    Plain(AccessError());
    return 1;
  }
  std::vector<uint8_t> answer;
  switch (Collect(port, 4, 1000, &answer)) {
    case Collected::Done:
      // Success and error answers can both be four bytes long, so the second byte decides: zero
      // means an error, and falls through to show its code.
      if (answer[1] != 0) return 0;
      [[fallthrough]];
    case Collected::Error:
      Plain(AnswerCode(answer));
      return 1;
    case Collected::ReadFailed:
      Plain(AccessError());
      return 1;
    case Collected::Timeout: break;
  }
  Plain("Error macro answer timeout");
  return 1;
}

namespace bootlink {

void PlainBox(const char* text) {
  CWnd* main = AfxGetMainWnd();
  HWND owner = main ? main->GetSafeHwnd() : ::GetActiveWindow();
  const char* caption = AfxGetAppName();
  ::MessageBoxA(owner, text, caption ? caption : "a_tmodule", MB_OK);
}

void HandshakeToken(uint8_t token[6]) {
  // The default goes in first, so each way out below leaves a complete token. A registry value
  // replaces it only if it is binary and exactly 6 bytes; a longer one makes the query fail.
  std::memcpy(token, kDefaultToken, 6);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Quorva\\KRT32\\TARBUS", 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  uint8_t value[6];
  DWORD type = 0, size = sizeof value;
  if (RegQueryValueExA(key, "bootmonitor token", nullptr, &type, value, &size) == ERROR_SUCCESS && type == REG_BINARY &&
      size == 6)
    std::memcpy(token, value, 6);
  RegCloseKey(key);
}

void ClosePort(HANDLE* port) {
  // Null means closed. OpenPort therefore keeps the handle in a local until it has ruled out
  // INVALID_HANDLE_VALUE, which would pass this test.
  if (*port) CloseHandle(*port);
  *port = nullptr;
}

BOOL OpenPort(const CString& name, DWORD baud, HANDLE* port, COMMTIMEOUTS* timeouts, DCB* dcb) {
  // The port is opened without sharing, so an old handle to it would make the new open fail.
  ClosePort(port);
  HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    Stop("Error: Unable to open COM port!");
    return FALSE;
  }
  *port = h;
  *timeouts = COMMTIMEOUTS{1, 1, 1, 1, 1};
  SetCommTimeouts(h, timeouts);
  std::memset(dcb, 0, sizeof *dcb);
  dcb->DCBlength = sizeof *dcb;
  if (!GetCommState(h, dcb)) {
    CString text;
    // The text is formatted before ClosePort, which could change the last error, and shown after
    // it, so the port is not held while the box waits.
    text.Format("Error.\r\nGetCommState failed with error %d.\n", int(GetLastError()));
    ClosePort(port);  // so that a second Next opens the device again
    Stop(text);
    return FALSE;
  }
  // The changes go on top of the state just fetched, so the fields not named here keep the
  // driver's values.
  dcb->BaudRate = baud;
  dcb->ByteSize = 8;
  dcb->Parity = NOPARITY;
  dcb->StopBits = ONESTOPBIT;
  dcb->fParity = FALSE;
  dcb->fOutxCtsFlow = FALSE;
  dcb->fOutxDsrFlow = FALSE;
  dcb->fDtrControl = DTR_CONTROL_DISABLE;
  dcb->fDsrSensitivity = FALSE;
  dcb->fOutX = FALSE;
  dcb->fInX = FALSE;
  dcb->fTXContinueOnXoff = FALSE;
  dcb->fRtsControl = RTS_CONTROL_DISABLE;
  if (!SetCommState(h, dcb)) {
    CString text;
    text.Format("Error.\r\nSetCommState failed with error %d.", int(GetLastError()));
    ClosePort(port);
    Stop(text);
    return FALSE;
  }
  return TRUE;
}

// Failed has already shown its box, while NoAnswer is silent and leaves the reaction to the
// caller. The first byte is set only with Answer.
Handshake Exchange(HANDLE port, uint8_t answer[100], uint8_t* first) {
  uint8_t token[6];
  HandshakeToken(token);
  DWORD written = 0;
  if (!WriteFile(port, token, sizeof token, &written, nullptr)) {
    Stop("Error writing to serial port. Please try again.");
    return Handshake::Failed;
  }
  if (written == 0) return Handshake::NoAnswer;
  Sleep(10);
  DWORD got = 0;
  if (!ReadFile(port, answer, 100, &got, nullptr)) {
    Stop("Error reading from serial port. Please try again.");
    return Handshake::Failed;
  }
  if (got == 0) return Handshake::NoAnswer;
  *first = answer[0];
  return Handshake::Answer;
}

}  // namespace bootlink
