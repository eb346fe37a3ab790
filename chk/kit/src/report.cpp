// Report helpers of the plug-in side.
#include "chk/report.h"

#include <cstring>
#include <ctime>
#include <fstream>

#include "orbw32.h"
#include "win32/path.h"

namespace chk {

std::string DriverErrorText(DWORD code) {
  char text[80] = {};
  DWORD size = sizeof text;
  orb_get_error_message(static_cast<WORD>(code), &size, text);
  text[sizeof text - 1] = 0;
  return text;
}

std::string TimeText() {
  std::time_t now = std::time(nullptr);
  char buffer[32] = {};
  if (!ctime_r(&now, buffer)) return std::string(24, '?');
  return std::string(buffer, strnlen(buffer, 24));
}

int RecordHostCommand(const char* commandLine) {
  std::ofstream log(w32::Krt32Home() + "/host-commands.log", std::ios::app | std::ios::binary);
  log << (commandLine ? commandLine : "") << '\n';
  return 0;
}

}  // namespace chk
