// Internal: the formatter engine and its argument sources.
#pragma once

#include <string>

#include "win32/format.h"

namespace w32 {

// What a conversion reads; a va_list source needs it to know the C type to take.
enum class Want { Int, Int64, IntPtr, Double, LongDouble, String, WideString, Pointer };

class ArgSource {
 public:
  virtual ~ArgSource() = default;
  // The next argument, or false when there is none.
  virtual bool Next(Want want, FormatArg& out) = 0;
};

void FormatTo(std::string& out, const char* fmt, ArgSource& src);

}  // namespace w32
