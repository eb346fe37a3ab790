// The printf-style formatter with the semantics of the Visual C++ 6 runtime.
//
// Format() is a variadic template: every argument keeps its real type (a FormatArg), so a
// class object never passes through "...". A class type is turned into a FormatArg by a
// free function `w32::FormatArg w32_format_arg(const T&)` that argument-dependent lookup
// finds next to the class (CString provides one that yields its text).
//
// FormatArgs() is the typed core; FormatVa() reads a va_list and is meant only for true C
// callbacks. Both drive one engine, so they format identically.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "win32/export.h"

namespace w32 {

// One argument of a format call, with the type it was passed as.
class FormatArg {
 public:
  enum class Kind : unsigned char { None, Signed, Unsigned, Float, String, WideString, Pointer };

  constexpr FormatArg() = default;
  constexpr FormatArg(bool v) : FormatArg(static_cast<uint64_t>(v), 1, false) {}
  constexpr FormatArg(char v) : FormatArg(static_cast<int64_t>(v), 1) {}
  constexpr FormatArg(signed char v) : FormatArg(static_cast<int64_t>(v), 1) {}
  constexpr FormatArg(unsigned char v) : FormatArg(static_cast<uint64_t>(v), 1, false) {}
  constexpr FormatArg(short v) : FormatArg(static_cast<int64_t>(v), 2) {}
  constexpr FormatArg(unsigned short v) : FormatArg(static_cast<uint64_t>(v), 2, false) {}
  constexpr FormatArg(int v) : FormatArg(static_cast<int64_t>(v), 4) {}
  constexpr FormatArg(unsigned v) : FormatArg(static_cast<uint64_t>(v), 4, false) {}
  constexpr FormatArg(long v) : FormatArg(static_cast<int64_t>(v), sizeof(long)) {}
  constexpr FormatArg(unsigned long v) : FormatArg(static_cast<uint64_t>(v), sizeof(long), false) {}
  constexpr FormatArg(long long v) : FormatArg(static_cast<int64_t>(v), 8) {}
  constexpr FormatArg(unsigned long long v) : FormatArg(static_cast<uint64_t>(v), 8, false) {}
  // A wide character is a 16-bit unit on Windows.
  constexpr FormatArg(wchar_t v) : FormatArg(static_cast<uint64_t>(v), 2, false) {}
  constexpr FormatArg(char16_t v) : FormatArg(static_cast<uint64_t>(v), 2, false) {}
  constexpr FormatArg(char32_t v) : FormatArg(static_cast<uint64_t>(v), 4, false) {}
  constexpr FormatArg(float v) : kind_(Kind::Float), size_(8) { f_ = v; }
  constexpr FormatArg(double v) : kind_(Kind::Float), size_(8) { f_ = v; }
  // The runtime's long double is a double.
  constexpr FormatArg(long double v) : kind_(Kind::Float), size_(8) { f_ = static_cast<double>(v); }
  constexpr FormatArg(const char* v) : kind_(Kind::String), size_(sizeof(void*)) { s_ = v; }
  constexpr FormatArg(const wchar_t* v) : kind_(Kind::WideString), size_(sizeof(void*)) { ws_ = v; }
  constexpr FormatArg(const void* v) : kind_(Kind::Pointer), size_(sizeof(void*)) { p_ = v; }
  constexpr FormatArg(std::nullptr_t) : kind_(Kind::Pointer), size_(sizeof(void*)) { p_ = nullptr; }

  constexpr Kind kind() const { return kind_; }
  // Size in bytes of the type the argument was passed as (integers: 1, 2, 4 or 8).
  constexpr unsigned size() const { return size_; }
  constexpr int64_t as_signed() const { return i_; }
  constexpr uint64_t as_unsigned() const { return u_; }
  constexpr double as_double() const { return f_; }
  constexpr const char* as_string() const { return s_; }
  constexpr const wchar_t* as_wide_string() const { return ws_; }
  constexpr const void* as_pointer() const { return p_; }

 private:
  constexpr FormatArg(int64_t v, unsigned size) : kind_(Kind::Signed), size_(size) { i_ = v; }
  constexpr FormatArg(uint64_t v, unsigned size, bool) : kind_(Kind::Unsigned), size_(size) { u_ = v; }

  Kind kind_ = Kind::None;
  unsigned char size_ = 0;
  union {
    int64_t i_;
    uint64_t u_ = 0;
    double f_;
    const char* s_;
    const wchar_t* ws_;
    const void* p_;
  };
};

namespace detail {

template <class T>
FormatArg MakeFormatArg(const T& v) {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, FormatArg>) {
    return v;
  } else if constexpr (std::is_array_v<U>) {
    using E = std::remove_cv_t<std::remove_extent_t<U>>;
    if constexpr (std::is_same_v<E, char> || std::is_same_v<E, wchar_t>)
      return FormatArg(&v[0]);
    else
      return FormatArg(static_cast<const void*>(&v[0]));
  } else if constexpr (std::is_enum_v<U>) {
    return FormatArg(static_cast<std::underlying_type_t<U>>(v));
  } else if constexpr (std::is_arithmetic_v<U> || std::is_null_pointer_v<U>) {
    return FormatArg(v);
  } else if constexpr (std::is_pointer_v<U>) {
    using P = std::remove_cv_t<std::remove_pointer_t<U>>;
    if constexpr (std::is_function_v<P>)
      return FormatArg(reinterpret_cast<const void*>(v));
    else if constexpr (std::is_same_v<P, char> || std::is_same_v<P, wchar_t>)
      return FormatArg(v);
    else
      return FormatArg(static_cast<const void*>(v));
  } else if constexpr (requires { w32_format_arg(v); }) {
    return w32_format_arg(v);  // found by argument-dependent lookup
  } else if constexpr (std::is_convertible_v<const U&, const char*>) {
    return FormatArg(static_cast<const char*>(v));
  } else {
    static_assert(sizeof(U) == 0, "no w32_format_arg() for this argument type");
  }
}

}  // namespace detail

KRT_BEGIN_EXPORTS

// Formats `count` typed arguments. Missing arguments print nothing; %n writes nothing.
std::string FormatArgs(const char* fmt, const FormatArg* args, size_t count);

// Formats from a va_list, reading each argument as its conversion names it.
std::string FormatVa(const char* fmt, va_list ap);

KRT_END_EXPORTS

template <class... A>
std::string Format(const char* fmt, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    return FormatArgs(fmt, nullptr, 0);
  } else {
    const FormatArg list[] = {detail::MakeFormatArg(args)...};
    return FormatArgs(fmt, list, sizeof...(A));
  }
}

}  // namespace w32
