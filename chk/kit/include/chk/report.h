// The plug-in's side of the output callback: report texts, protocol commands and the
// texts of failed driver calls.
#pragma once

#include <mutex>
#include <string>

#include "chk/contract.h"

namespace chk {

// The separator line that closes the header and every report section (60 dashes).
inline constexpr const char kSeparator[] =
    "------------------------------------------------------------\n";

// The plug-in's one lock around its calls of the output callback: a driver's callback
// thread may print while the procedure does.
std::mutex& OutputLock();

// Sends one printf-style text to the host; the host formats it. Returns the callback's
// result (the answer of a question or prompt), 0 when the host gave no callback.
template <class... A>
int Print(TestParams* p, const char* format, A... args) {
  if (!p->output) return 0;
  std::lock_guard lock(OutputLock());
  return p->output(p->userData, format, args...);
}

inline void PrintSeparator(TestParams* p) { Print(p, "%s", kSeparator); }

// The driver's text for an ORBW32 error code (asked for with a size of 80, or of `room`).
std::string DriverErrorText(DWORD code, size_t room = 80);

// A failed driver call as the reports show it: `format` names the call and what it
// addressed and holds one "%s" for the driver's text ("orb_open_channel(hCHdac): %s\n");
// the driver's error is cleared.
void ReportDriverFailure(TestParams* p, const char* format, DWORD code);

// The calendar time as the C runtime's ctime renders it, without its line end
// ("Wed Jan  2 02:03:55 1980").
std::string TimeText();

// A command line that a test would give the host's command interpreter. No host command
// runs from a test plug-in: the line is recorded (in $KRT32_HOME/host-commands.log, one
// line each) and the call answers 0, as a command that succeeded.
int RecordHostCommand(const char* commandLine);

}  // namespace chk
