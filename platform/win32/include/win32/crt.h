// The C runtime as the Windows suite knows it: the sprintf/sscanf family over our
// formatter, Visual C++'s rand, _splitpath, ctime, 32-bit strtol and friends.
//
// How suite code gets these instead of glibc's:
// - The C headers are included here first, so their declarations are already seen
//   whatever the suite includes later.
// - sprintf, printf, fprintf and sscanf are variadic templates in the global namespace.
//   With arguments they beat the C declarations (an ellipsis is the worst conversion), so
//   each argument keeps its real type. A call without arguments reaches the C function,
//   which prints the same when there is nothing to convert.
// - Names whose glibc versions behave differently and cannot be overloaded (rand, srand,
//   strtol, strtoul, atoi, atol, ctime, asctime, vsprintf) are macros naming w32_*
//   functions, which are also made visible in std so that `std::rand` in a standard
//   header included later still compiles. Code that wants the host's versions defines
//   KRT32_HOST_CRT before including this header (or calls std::strtoll and the like).
// - Names that only Windows has (_stricmp, _itoa, _snprintf, wsprintfA ...) are plain
//   functions.
// sprintf and wsprintf into a char array never write past the array (they truncate);
// through a plain pointer they write what they format, as on Windows.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <type_traits>
#include <utility>

#include "win32/format.h"
#include "win32/types.h"

#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

namespace w32 {

// One destination of a scan, with the type it points to.
struct ScanArg {
  enum class Kind : unsigned char { Signed, Unsigned, Float, Char, WideChar, Pointer, Other };
  void* ptr = nullptr;
  Kind kind = Kind::Other;
  unsigned size = 0;     // bytes of one element
  size_t capacity = 0;   // elements of a character array; 0 when unknown

  template <class T>
  static ScanArg From(T&& dest) {
    using R = std::remove_reference_t<T>;
    ScanArg a;
    if constexpr (std::is_array_v<R>) {
      using E = std::remove_extent_t<R>;
      a = Element<E>(&dest[0]);
      a.capacity = std::extent_v<R>;
    } else if constexpr (std::is_pointer_v<std::remove_cv_t<R>>) {
      using E = std::remove_pointer_t<std::remove_cv_t<R>>;
      if constexpr (!std::is_const_v<E> && !std::is_function_v<E>) a = Element<E>(dest);
    }
    return a;
  }

 private:
  template <class E>
  static ScanArg Element(E* p) {
    ScanArg a;
    a.ptr = const_cast<void*>(static_cast<const volatile void*>(p));
    if constexpr (!std::is_void_v<E>) a.size = sizeof(E);
    if constexpr (std::is_void_v<E>)
      a.kind = Kind::Other;
    else if constexpr (std::is_same_v<E, char> || std::is_same_v<E, signed char> || std::is_same_v<E, unsigned char>)
      a.kind = Kind::Char;
    else if constexpr (std::is_same_v<E, wchar_t>)
      a.kind = Kind::WideChar;
    else if constexpr (std::is_same_v<E, bool>)
      a.kind = Kind::Other;
    else if constexpr (std::is_integral_v<E>)
      a.kind = std::is_signed_v<E> ? Kind::Signed : Kind::Unsigned;
    else if constexpr (std::is_floating_point_v<E>)
      a.kind = Kind::Float;
    else if constexpr (std::is_pointer_v<E>)
      a.kind = Kind::Pointer;
    else
      a.kind = Kind::Other;
    return a;
  }
};

}  // namespace w32

KRT_BEGIN_EXPORTS

namespace w32 {

// Scans `input` into typed destinations; returns the fields assigned, or EOF when the
// input ends before the first conversion.
int ScanArgs(const char* input, const char* fmt, const ScanArg* args, size_t count);

// Copies formatted text to a buffer of `capacity` chars (SIZE_MAX: unbounded), always
// terminated, truncating when needed; returns the chars stored.
int StoreFormatted(char* buf, size_t capacity, const std::string& text);
// _snprintf's rule: terminated only when it fits; -1 when truncated.
int StoreFormattedN(char* buf, size_t count, const std::string& text);
int WriteFormatted(FILE* f, const std::string& text);

}  // namespace w32

int w32_rand();
void w32_srand(unsigned seed);
LONG w32_strtol(const char* s, char** end, int base);
ULONG w32_strtoul(const char* s, char** end, int base);
int w32_atoi(const char* s);
LONG w32_atol(const char* s);
char* w32_ctime(const time_t* t);
char* w32_asctime(const struct tm* tm);
int w32_vsprintf(char* buf, const char* fmt, va_list ap);

int _vsnprintf(char* buf, size_t count, const char* fmt, va_list ap);
__int64 _atoi64(const char* s);
char* _itoa(int value, char* buf, int radix);
char* _ltoa(LONG value, char* buf, int radix);
char* _ultoa(ULONG value, char* buf, int radix);
char* _i64toa(__int64 value, char* buf, int radix);
char* _strupr(char* s);
char* _strlwr(char* s);
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t n);
int _strcmpi(const char* a, const char* b);
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);

KRT_END_EXPORTS

inline char* itoa(int value, char* buf, int radix) { return _itoa(value, buf, radix); }
inline char* ltoa(LONG value, char* buf, int radix) { return _ltoa(value, buf, radix); }
inline char* strupr(char* s) { return _strupr(s); }
inline char* strlwr(char* s) { return _strlwr(s); }
inline int stricmp(const char* a, const char* b) { return _stricmp(a, b); }
inline int strnicmp(const char* a, const char* b, size_t n) { return _strnicmp(a, b, n); }
inline int strcmpi(const char* a, const char* b) { return _stricmp(a, b); }

namespace w32 {
// A char buffer argument: an array (whose size bounds the output) or a char pointer.
template <class B>
concept CharBuffer = std::is_same_v<std::decay_t<B>, char*>;

template <class B>
constexpr size_t BufferCapacity(size_t limit) {
  if constexpr (std::is_array_v<std::remove_reference_t<B>>)
    return std::extent_v<std::remove_reference_t<B>> < limit ? std::extent_v<std::remove_reference_t<B>> : limit;
  else
    return limit;
}
}  // namespace w32

template <w32::CharBuffer B, class... A>
int sprintf(B&& buf, const char* fmt, const A&... args) {
  return w32::StoreFormatted(buf, w32::BufferCapacity<B>(static_cast<size_t>(-1)), w32::Format(fmt, args...));
}
template <class... A>
int _snprintf(char* buf, size_t count, const char* fmt, const A&... args) {
  return w32::StoreFormattedN(buf, count, w32::Format(fmt, args...));
}
// wsprintf writes at most 1024 chars, the terminator included.
template <w32::CharBuffer B, class... A>
int wsprintfA(B&& buf, LPCSTR fmt, const A&... args) {
  return w32::StoreFormatted(buf, w32::BufferCapacity<B>(1024), w32::Format(fmt, args...));
}
template <class... A>
int printf(const char* fmt, const A&... args) {
  return w32::WriteFormatted(stdout, w32::Format(fmt, args...));
}
template <class... A>
int fprintf(FILE* f, const char* fmt, const A&... args) {
  return w32::WriteFormatted(f, w32::Format(fmt, args...));
}
template <class... A>
int sscanf(const char* input, const char* fmt, A&&... dests) {
  if constexpr (sizeof...(A) == 0) {
    return w32::ScanArgs(input, fmt, nullptr, 0);
  } else {
    const w32::ScanArg list[] = {w32::ScanArg::From(std::forward<A>(dests))...};
    return w32::ScanArgs(input, fmt, list, sizeof...(A));
  }
}

#define wsprintf wsprintfA
#define _stprintf sprintf
#define _sntprintf _snprintf
#define _vstprintf vsprintf
#define _stscanf sscanf
#define _tcsicmp _stricmp
#define _tcsnicmp _strnicmp
#define _tsplitpath _splitpath
#define _tmakepath _makepath

#ifndef KRT32_HOST_CRT
namespace std {
using ::w32_asctime;
using ::w32_atoi;
using ::w32_atol;
using ::w32_ctime;
using ::w32_rand;
using ::w32_srand;
using ::w32_strtol;
using ::w32_strtoul;
using ::w32_vsprintf;
}  // namespace std

#undef RAND_MAX
#define RAND_MAX 0x7fff
#define rand w32_rand
#define srand w32_srand
#define strtol w32_strtol
#define strtoul w32_strtoul
#define atoi w32_atoi
#define atol w32_atol
#define ctime w32_ctime
#define asctime w32_asctime
#define vsprintf w32_vsprintf
#endif
