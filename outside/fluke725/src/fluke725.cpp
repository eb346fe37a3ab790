// fluke725 over the platform's serial ports (fluke725.h, README.md).
#include "fluke725.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "answer.h"
#include "win32/clock.h"
#include "win32/file.h"
#include "win32/handle.h"
#include "win32/serial.h"

namespace fluke725 {

namespace {

constexpr DWORD kAnswerMs = 1000;

std::mutex g_mutex;
HANDLE g_port = INVALID_HANDLE_VALUE;

void ClosePort() {
  if (g_port != INVALID_HANDLE_VALUE) CloseHandle(g_port);
  g_port = INVALID_HANDLE_VALUE;
}

// "COM1".."COM255".
bool PortName(const char* port) {
  if (!port || std::strncmp(port, "COM", 3) != 0) return false;
  const char* digits = port + 3;
  const size_t n = std::strlen(digits);
  if (n < 1 || n > 3 || digits[0] == '0' || std::strspn(digits, "0123456789") != n) return false;
  return std::atoi(digits) <= 255;
}

HANDLE OpenPort(const char* port) {
  HANDLE h = CreateFileA(port, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return h;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  GetCommState(h, &dcb);
  dcb.BaudRate = CBR_9600;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = 1;
  if (!SetCommState(h, &dcb)) {
    CloseHandle(h);
    return INVALID_HANDLE_VALUE;
  }
  PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
  return h;
}

// One answer line within 1 s of the platform's clock; false when none came whole. A line
// longer than an answer is read to its end (or for the time left), so that its rest is not
// taken for the next answer, and kept too long: malformed.
bool ReadLine(std::string* line) {
  line->clear();
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD spent = GetTickCount() - start;
    if (spent >= kAnswerMs) return line->size() > kAnswerMax;
    COMMTIMEOUTS t{MAXDWORD, MAXDWORD, kAnswerMs - spent, 0, 1000};  // the first byte, or the time left
    SetCommTimeouts(g_port, &t);
    char c = 0;
    DWORD got = 0;
    if (!ReadFile(g_port, &c, 1, &got, nullptr)) return false;
    if (got == 0) continue;
    if (line->size() <= kAnswerMax) line->push_back(c);
    if (c == '\n') return true;
  }
}

// A command and its answer; *answer gets the answer when one came. What came before the
// command (a late answer to one that gave up) is dropped: it answers something else.
WORD Transact(const std::string& command, Answer* answer) {
  if (g_port == INVALID_HANDLE_VALUE) return FLUKE725_NOT_INITIALISED;
  PurgeComm(g_port, PURGE_RXCLEAR);
  const std::string out = command + "\r\n";
  DWORD written = 0;
  if (!WriteFile(g_port, out.data(), static_cast<DWORD>(out.size()), &written, nullptr) || written != out.size())
    return FLUKE725_NO_ANSWER;
  std::string line;
  if (!ReadLine(&line)) return FLUKE725_NO_ANSWER;
  *answer = ParseAnswer(line.data(), line.size());
  if (answer->kind == Answer::kMalformed) return FLUKE725_MALFORMED;
  if (answer->kind == Answer::kError) return FLUKE725_REFUSED;
  return 0;
}

// A command that the calibrator answers "OK".
WORD Command(const std::string& command) {
  Answer a;
  WORD code = Transact(command, &a);
  if (code) return code;
  return a.kind == Answer::kOk ? 0 : FLUKE725_MALFORMED;
}

}  // namespace

}  // namespace fluke725

using namespace fluke725;

KRT_API WORD WINAPI fluke725_init(const char* port) {
  std::lock_guard lock(g_mutex);
  ClosePort();
  if (!PortName(port)) return FLUKE725_PORT_NOT_OPENED;
  g_port = OpenPort(port);
  if (g_port == INVALID_HANDLE_VALUE) return FLUKE725_PORT_NOT_OPENED;
  const WORD code = Command("REMOTE");
  if (code) ClosePort();
  return code;
}

KRT_API WORD WINAPI fluke725_select_source(INT32 function, INT32 type) {
  std::lock_guard lock(g_mutex);
  return Command("FUNC " + std::to_string(function) + "," + std::to_string(type));
}

KRT_API WORD WINAPI fluke725_set_source(INT32 value) {
  std::lock_guard lock(g_mutex);
  return Command("SOURCE " + std::to_string(value));
}

KRT_API WORD WINAPI fluke725_read_lower(INT32* value) {
  std::lock_guard lock(g_mutex);
  Answer a;
  WORD code = Transact("LOWER?", &a);
  if (code) return code;
  if (a.kind != Answer::kLower) return FLUKE725_MALFORMED;
  if (value) *value = a.value;
  return 0;
}

KRT_API WORD WINAPI fluke725_exit() {
  std::lock_guard lock(g_mutex);
  if (g_port == INVALID_HANDLE_VALUE) return FLUKE725_NOT_INITIALISED;
  const WORD code = Command("LOCAL");
  ClosePort();
  return code;
}
