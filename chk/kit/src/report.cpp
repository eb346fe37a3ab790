// Report helpers of the plug-in side.
#include "chk/report.h"

#include <cstring>
#include <ctime>
#include <fstream>

#include "orbw32.h"
#include "win32/crt.h"
#include "win32/path.h"

namespace chk {

// Turns driver codes and the clock into report text, logs host commands and provides one output
// lock for the whole process.
std::mutex& OutputLock() {
  static std::mutex lock;
  return lock;
}

std::string DriverErrorText(DWORD code, size_t room) {
  // At least one character, and the last is forced to zero below, so the length search ends inside
  // the buffer; room 0 yields an empty text.
  std::string text(room < 1 ? 1 : room, '\0');
  DWORD size = static_cast<DWORD>(text.size());
  orb_get_error_message(static_cast<WORD>(code), &size, text.data());
  text.back() = 0;
  text.resize(strnlen(text.c_str(), text.size()));
  return text;
}

void ReportDriverFailure(TestParams* p, const char* format, DWORD code) {
  std::string text = DriverErrorText(code);
  Print(p, format, text.c_str());
  orb_clear_error();
}

std::string TimeText() {
  std::time_t now = std::time(nullptr);
  const char* text = w32_ctime(&now);
  if (!text) return std::string(24, '?');
  // Cutting at 24 characters drops the newline that ctime appends.
  return std::string(text, strnlen(text, 24));
}

int RecordHostCommand(const char* commandLine) {
  std::ofstream log(w32::Krt32Home() + "/host-commands.log", std::ios::app | std::ios::binary);
  log << (commandLine ? commandLine : "") << '\n';
  return 0;
}

}  // namespace chk
