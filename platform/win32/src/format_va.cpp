// The va_list core: reads each argument as the C type its conversion names.
#include <cstdarg>

#include "format_engine.h"

namespace w32 {

namespace {

// Feeds the formatter from a va_list: FormatVa wraps the list in a source, and each Next call
// takes one argument of the C type that Want names. A va_list carries neither count nor types, so
// Next cannot report a missing argument, and the format must match what the caller passed.
class VaSource final : public ArgSource {
 public:
  // Works on its own copy, so the caller's list is not advanced.
  explicit VaSource(va_list ap) { va_copy(ap_, ap); }
  ~VaSource() override { va_end(ap_); }

  bool Next(Want want, FormatArg& out) override {
    switch (want) {
      case Want::Int: out = FormatArg(va_arg(ap_, int)); break;
      case Want::Int64: out = FormatArg(va_arg(ap_, long long)); break;
      case Want::IntPtr: out = FormatArg(static_cast<long long>(va_arg(ap_, intptr_t))); break;
      case Want::Double: out = FormatArg(va_arg(ap_, double)); break;
      case Want::LongDouble: out = FormatArg(va_arg(ap_, long double)); break;
      case Want::String: out = FormatArg(va_arg(ap_, const char*)); break;
      case Want::WideString: out = FormatArg(va_arg(ap_, const wchar_t*)); break;
      case Want::Pointer: out = FormatArg(va_arg(ap_, const void*)); break;
    }
    return true;
  }

 private:
  va_list ap_;
};

}  // namespace

std::string FormatVa(const char* fmt, va_list ap) {
  std::string out;
  VaSource src(ap);
  FormatTo(out, fmt, src);
  return out;
}

}  // namespace w32
