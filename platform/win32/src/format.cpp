// The formatter engine (in progress: for now the format text is returned unchanged).
#include "win32/format.h"

namespace w32 {

std::string FormatArgs(const char* fmt, const FormatArg* args, size_t count) { return fmt ? fmt : ""; }

std::string FormatVa(const char* fmt, va_list ap) { return fmt ? fmt : ""; }

}  // namespace w32
