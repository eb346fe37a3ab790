// The formatter against what the Visual C++ 6 runtime prints.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <limits>

#include "win32/format.h"

namespace {

using w32::Format;

// Stands in for a string class that formats through the argument-dependent hook.
struct Text {
  const char* chars;
};
// Found by argument-dependent lookup, so it must stay in the same namespace as Text. The returned
// pointer converts to a FormatArg, which is why Text can be passed to %s directly.
w32::FormatArg w32_format_arg(const Text& t) { return t.chars; }

enum Colour { kRed = 3 };
// A scoped enum on a negative short: it must be widened with its sign to print as -2.
enum class Width : short { kWide = -2 };

struct Case {
  const char* expected;
  std::string got;
};

// Reports a mismatch by its index, counted from 0 in the caller's table.
void Check(const Case* cases, size_t n) {
  for (size_t k = 0; k < n; ++k) EXPECT_EQ(cases[k].got, cases[k].expected) << "case " << k;
}

TEST(Format, Integers) {
  // Rules worth knowing here: a precision switches off zero padding ("%05.3d" of 7 is "  007"), a
  // precision of 0 prints nothing for 0, a negative `*` width means left-justified, and a negative
  // `*` precision is ignored. Under %I64d and %I64u a 32-bit argument is widened by its own sign,
  // so -5 stays -5 and the DWORD 0xFFFFFFFF stays 4294967295.
  const Case cases[] = {
      {"42", Format("%d", 42)},
      {"   42|42   |", Format("%5d|%-5d|", 42, 42)},
      {"-0042", Format("%05d", -42)},
      {"+5| 5", Format("%+d|% d", 5, 5)},
      {"007|    -007|", Format("%.3d|%8.3d|", 7, -7)},
      {"[]", Format("[%.0d]", 0)},
      {"  007", Format("%05.3d", 7)},
      {"4294967295", Format("%u", -1)},
      {"ff ABCDEF 0xff 0XFF", Format("%x %X %#x %#X", 255, 0xABCDEF, 255, 255)},
      {"10 010", Format("%o %#o", 8, 8)},
      {"-1 65535 5678", Format("%hd %hu %hX", 65535, -1, 0x12345678)},
      {"-1 4294967295 ffffffff", Format("%ld %lu %lx", (LONG)-1, (DWORD)0xFFFFFFFF, (DWORD)0xFFFFFFFF)},
      {"-1 -7 42", Format("%i %I32d %d", -1, -7, 42)},
      // 64-bit values under 32-bit conversions are read as their low 32 bits.
      {"5 -1 4294967295", Format("%d %d %u", (int64_t)0x100000005, (int64_t)-1, (int64_t)-1)},
      {"-1234567890123", Format("%I64d", (int64_t)-1234567890123)},
      {"18446744073709551615", Format("%I64u", std::numeric_limits<uint64_t>::max())},
      {"123456789abcdef", Format("%I64x", (uint64_t)0x123456789ABCDEF)},
      {"-5 4294967295", Format("%I64d %I64u", -5, (DWORD)0xFFFFFFFF)},
      {"1099511627776", Format("%Iu", (size_t)1 << 40)},
      {"65 200 4294967295 1", Format("%d %d %u %d", 'A', (unsigned char)200, (signed char)-1, true)},
      {"3 -2", Format("%d %d", kRed, Width::kWide)},
      {"   42|42   |", Format("%*d|%*d|", 5, 42, -5, 42)},
      {"7", Format("%.*d", -3, 7)},
  };
  Check(cases, std::size(cases));
}

TEST(Format, FloatingPoint) {
  const double inf = std::numeric_limits<double>::infinity();
  const double qnan = std::numeric_limits<double>::quiet_NaN();
  const double indefinite = -qnan;  // what 0.0/0.0 yields on x86
  const Case cases[] = {
      {"1.000000e+000", Format("%e", 1.0)},
      {"1.234568E+004", Format("%E", 12345.678)},
      {"0.000000e+000 1.00e-010 1.000000e+100", Format("%e %.2e %e", 0.0, 1e-10, 1e100)},
      {"3.141590 3.14", Format("%f %.2f", 3.14159, 3.14159)},
      {"    -1.500|", Format("%10.3f|", -1.5)},
      {"2.67", Format("%.2f", 2.675)},  // 2.675 is stored just below
      // This runtime rounds a decimal 5 up, also for values exactly half way.
      {"3 1 0.3", Format("%.0f %.0f %.1f", 2.5, 0.5, 0.25)},
      {"0.001 0.00", Format("%.3f %.2f", 0.0005, 1e-10)},
      {"100000000000000000000.000000", Format("%f", 1e20)},
      {"+1.50 001.5", Format("%+.2f %05.1f", 1.5, 1.5)},
      {"1e+020 100000 1e+006", Format("%g %g %g", 1e20, 100000.0, 1e6)},
      {"0.0001 1e-005 3.14159", Format("%g %g %g", 0.0001, 0.00001, 3.14159265)},
      {"1E-010 1.23e+003 1.23457e+008", Format("%G %.3g %g", 1e-10, 1234.5, 123456789.0)},
      {"0 1.00000 10", Format("%g %#g %g", 0.0, 1.0, 9.9999999)},
      {"1. 3e+000 3.e+000", Format("%#.0f %.0e %#.0e", 1.0, 3.0, 3.0)},
      {"1.#INF00 -1.#INF00", Format("%f %f", inf, -inf)},
      {"1.#INF00e+000 1.#INF", Format("%e %g", inf, inf)},
      {"1.#QNAN0 -1.#IND00", Format("%f %f", qnan, indefinite)},
      {"1.#QNAN -1.#IND", Format("%g %g", qnan, indefinite)},
      {"1.#J", Format("%.2f", inf)},
      {"   1.#INF00", Format("%11f", inf)},
      // Integers under floating conversions print their value, doubles under %d truncate.
      {"2.000000 3 -3", Format("%f %d %d", 2, 3.9, -3.9)},
      {"1.500000", Format("%f", 1.5f)},
  };
  Check(cases, std::size(cases));
}

TEST(Format, CharactersAndStrings) {
  char array[] = "array";
  const char* none = nullptr;
  // Wide characters come out as single bytes of the Windows-1252 code page: U+20AC becomes 0x80
  // and U+00E9 becomes 0xE9. A null string prints as "(null)", which a precision shortens like
  // other text. An integer under %s prints nothing and is not taken for an address.
  const Case cases[] = {
      {"A|  A|A  |", Format("%c|%3c|%-3c|", 'A', 'A', 'A')},
      {"x \xE9 \x80 \xE9", Format("%C %lc %C %wc", L'x', (wchar_t)0xE9, (wchar_t)0x20AC, (wchar_t)0xE9)},
      {"abc|  abc|abc  |ab", Format("%s|%5s|%-5s|%.2s", "abc", "abc", "abc", "abc")},
      {"(null) (nu", Format("%s %.3s", none, none)},
      {"(null)", Format("%s", nullptr)},
      {"wide \xE9t\xE9 narrow", Format("%S %ls %hs", L"wide", L"\u00e9t\u00e9", "narrow")},
      {"text: board 7", Format("text: %s %d", Text{"board"}, 7)},
      {"array", Format("%s", array)},
      // A narrow string under %S and a wide one under %s print as what they are.
      {"a b", Format("%S %s", "a", L"b")},
      {"", Format("%s", 42)},
  };
  Check(cases, std::size(cases));
}

TEST(Format, PointersCountsAndMalformed) {
  // Passed to %n below, which must print nothing and store nothing, so the value has to be 99 at
  // the end.
  int n = 99;
  // %p prints the low 32 bits as eight upper-case digits. Conversions without an argument print
  // nothing, an unknown letter prints itself, and a lone % at the end is dropped.
  const Case cases[] = {
      {"0012FF7C", Format("%p", (void*)0x12FF7C)},
      {"00000000", Format("%p", nullptr)},
      {"0012FF7C", Format("%p", (void*)0x7fff0012ff7cULL)},
      {"% 100%", Format("%% 100%%")},
      {"ab", Format("a%nb", &n)},
      {"a |", Format("%s %s|", "a")},
      {"", Format("%d%s%n%f%c%p")},
      {"y", Format("%y")},
      {"%", Format("%5%")},
      {"ab", Format("ab%")},
  };
  Check(cases, std::size(cases));
  EXPECT_EQ(n, 99);
}

// A genuine variadic call, so the arguments undergo the default promotions and FormatVa must take
// their types from `fmt` alone.
std::string ViaVa(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = w32::FormatVa(fmt, ap);
  va_end(ap);
  return s;
}

TEST(Format, VaListCoreMatchesTypedCore) {
  const char* fmt = "%ld|%5s|%-8.3f|%I64d|%c|%p|%hd|%S|%e|%*d|%%";
  // Argument types must fit `fmt` exactly, since the va_list side reads them blindly. `%*d` uses
  // up two, the width 4 and the value 7.
  EXPECT_EQ(ViaVa(fmt, (LONG)-1, "ab", 2.5, (long long)1 << 40, 'q', (void*)0x12FF7C, 65535, L"w", 1.0, 4, 7),
            Format(fmt, (LONG)-1, "ab", 2.5, (long long)1 << 40, 'q', (void*)0x12FF7C, 65535, L"w", 1.0, 4, 7));
  // Compared with a literal, because the check above would also pass if both cores were wrong in
  // the same way.
  EXPECT_EQ(ViaVa("%ld %p", (LONG)-1, (void*)0x12FF7C), "-1 0012FF7C");
}

}  // namespace
