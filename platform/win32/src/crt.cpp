// C runtime functions with the behaviour of the Visual C++ 6 runtime.
#define KRT32_HOST_CRT
#include "win32/crt.h"

#include <cerrno>
#include <climits>

namespace w32 {

// Returns the number of characters stored, not the full length: "hello" with capacity 4 stores
// "hel" and returns 3. The result is terminated unless buf is null or capacity is 0, when nothing
// is written.
int StoreFormatted(char* buf, size_t capacity, const std::string& text) {
  if (!buf || capacity == 0) return 0;
  size_t n = text.size() < capacity ? text.size() : capacity - 1;
  std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
  return static_cast<int>(n);
}

// Terminates only when there is room to spare. For "hello", count 6 stores the NUL and returns 5,
// count 5 returns 5 without a NUL, and count 4 stores "hell" and returns -1.
int StoreFormattedN(char* buf, size_t count, const std::string& text) {
  if (!buf) return text.empty() ? 0 : -1;
  size_t n = text.size() < count ? text.size() : count;
  std::memcpy(buf, text.data(), n);
  if (text.size() < count) buf[n] = '\0';
  return text.size() <= count ? static_cast<int>(text.size()) : -1;
}

int WriteFormatted(FILE* f, const std::string& text) {
  if (!f) return -1;
  if (std::fwrite(text.data(), 1, text.size(), f) != text.size()) return -1;
  return static_cast<int>(text.size());
}

}  // namespace w32

// -- rand: Visual C++'s generator, one state per thread --------------------------------

namespace {
thread_local uint32_t t_randState = 1;
}

int w32_rand() {
  // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on. From the initial state 1
  // the new state is 2745024, and its bits 16 to 30 give 41.
  t_randState = t_randState * 214013u + 2531011u;
  return static_cast<int>((t_randState >> 16) & 0x7FFF);
}

void w32_srand(unsigned seed) { t_randState = seed; }

// -- number conversions -----------------------------------------------------------------

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // Above the largest base, 36, so a character that is no digit, the NUL included, ends the digit
  // loop in StrToX.
  return 99;
}

// strtol/strtoul over 32 bits: overflow clamps and sets ERANGE; no digits leaves *end at s.
uint32_t StrToX(const char* s, char** end, int base, bool is_unsigned) {
  const char* p = s;
  // Set before any check so that each early return leaves *end at the start of the text.
  if (end) *end = const_cast<char*>(s);
  if (!s || base < 0 || base == 1 || base > 36) return 0;
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  if (base == 0) {
    if (p[0] != '0') base = 10;
    else if (p[1] == 'x' || p[1] == 'X') base = 16;
    else base = 8;
  }
  if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  // The largest value that can take another digit, and the largest digit it can take then. In base
  // 10 these are 429496729 and 5, so 4294967295 fits and 4294967296 overflows.
  const uint32_t maxDiv = UINT32_MAX / static_cast<uint32_t>(base);
  const uint32_t maxRem = UINT32_MAX % static_cast<uint32_t>(base);
  uint32_t number = 0;
  bool digits = false, overflow = false;
  for (int d; (d = DigitValue(*p)) < base; ++p) {
    digits = true;
    auto ud = static_cast<uint32_t>(d);
    // After an overflow the loop keeps consuming digits, so *end lands past the whole number.
    if (number < maxDiv || (number == maxDiv && ud <= maxRem)) number = number * static_cast<uint32_t>(base) + ud;
    else overflow = true;
  }
  if (!digits) return 0;
  if (end) *end = const_cast<char*>(p);
  // The negative range reaches one further: -2147483648 is accepted, while 2147483648 clamps to
  // 0x7FFFFFFF.
  if (!is_unsigned && ((negative && number > 0x80000000u) || (!negative && number > 0x7FFFFFFFu)))
    overflow = true;
  if (overflow) {
    errno = ERANGE;
    if (is_unsigned) return UINT32_MAX;
    return negative ? 0x80000000u : 0x7FFFFFFFu;
  }
  return negative ? ~number + 1 : number;
}

// atoi/atol/_atoi64: no overflow check, the sum wraps as in that runtime.
uint64_t AtoX(const char* s) {
  if (!s) return 0;
  while (IsSpace(*s)) ++s;
  bool negative = false;
  if (*s == '-' || *s == '+') negative = *s++ == '-';
  uint64_t total = 0;
  for (; *s >= '0' && *s <= '9'; ++s) total = total * 10 + static_cast<uint64_t>(*s - '0');
  return negative ? ~total + 1 : total;
}

char* ToText(uint64_t value, bool negative, char* buf, int radix) {
  if (!buf) return buf;
  if (radix < 2 || radix > 36) {
    buf[0] = '\0';
    return buf;
  }
  char tmp[72];
  int n = 0;
  // Digits come out lowest first and are reversed below; testing at the end makes 0 print as "0".
  do {
    int d = static_cast<int>(value % static_cast<unsigned>(radix));
    tmp[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    value /= static_cast<unsigned>(radix);
  } while (value);
  char* p = buf;
  if (negative) *p++ = '-';
  while (n) *p++ = tmp[--n];
  *p = '\0';
  return buf;
}

// Only radix 10 has a sign; other radices show the two's complement.
template <class S, class U>
char* SignedToText(S value, char* buf, int radix) {
  // Negating as unsigned handles the smallest value, whose magnitude S cannot hold. The cast to U
  // also fixes the width: _itoa(-1, buf, 16) gives "ffffffff", not sixteen digits.
  if (radix == 10 && value < 0) return ToText(static_cast<U>(~static_cast<U>(value) + 1), true, buf, radix);
  return ToText(static_cast<U>(value), false, buf, radix);
}

}  // namespace

LONG w32_strtol(const char* s, char** end, int base) { return static_cast<LONG>(StrToX(s, end, base, false)); }

ULONG w32_strtoul(const char* s, char** end, int base) { return StrToX(s, end, base, true); }

// Keeps the low 32 bits of the 64-bit sum, so "4294967297" gives 1.
int w32_atoi(const char* s) { return static_cast<int>(static_cast<uint32_t>(AtoX(s))); }

LONG w32_atol(const char* s) { return static_cast<LONG>(static_cast<uint32_t>(AtoX(s))); }

__int64 _atoi64(const char* s) { return static_cast<__int64>(AtoX(s)); }

char* _itoa(int value, char* buf, int radix) { return SignedToText<int, uint32_t>(value, buf, radix); }

char* _ltoa(LONG value, char* buf, int radix) { return SignedToText<LONG, uint32_t>(value, buf, radix); }

char* _ultoa(ULONG value, char* buf, int radix) { return ToText(value, false, buf, radix); }

char* _i64toa(__int64 value, char* buf, int radix) { return SignedToText<__int64, uint64_t>(value, buf, radix); }

// -- strings: the "C" locale, so case changes only touch ASCII letters --------------------

namespace {
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
}  // namespace

char* _strupr(char* s) {
  for (char* p = s; p && *p; ++p) *p = Upper(*p);
  return s;
}

char* _strlwr(char* s) {
  for (char* p = s; p && *p; ++p) *p = Lower(*p);
  return s;
}

// Letters are compared in lower case, which decides the order against characters between 'Z' and
// 'a': '_' (95) sorts before 'A' (folded to 97). Bytes compare as unsigned, and a NUL reached in
// both strings ends the comparison as equal.
int _strnicmp(const char* a, const char* b, size_t n) {
  for (; n; --n, ++a, ++b) {
    int ca = static_cast<unsigned char>(Lower(*a));
    int cb = static_cast<unsigned char>(Lower(*b));
    if (ca != cb || !ca) return ca - cb;
  }
  return 0;
}

int _stricmp(const char* a, const char* b) { return _strnicmp(a, b, static_cast<size_t>(-1)); }

int _strcmpi(const char* a, const char* b) { return _stricmp(a, b); }

// -- paths -------------------------------------------------------------------------------

namespace {
// max counts the terminator, so at most max - 1 characters are kept and longer parts are cut
// silently. A null dest means the caller does not want that part.
void CopyPart(char* dest, const char* from, size_t len, size_t max) {
  if (!dest) return;
  if (len > max - 1) len = max - 1;
  std::memcpy(dest, from, len);
  dest[len] = '\0';
}
}  // namespace

// The dir part keeps its trailing separator and ext its dot: "C:\a\b.tar.gz" splits into "C:",
// "\a\", "b.tar" and ".gz".
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
  if (!path) path = "";
  const char* p = path;
  if (p[0] && p[1] == ':') {
    CopyPart(drive, p, 2, _MAX_DRIVE);
    p += 2;
  } else {
    CopyPart(drive, p, 0, _MAX_DRIVE);
  }
  const char* lastSlash = nullptr;
  const char* lastDot = nullptr;
  for (const char* q = p; *q; ++q) {
    if (*q == '\\' || *q == '/') lastSlash = q + 1;
    else if (*q == '.') lastDot = q;
  }
  const char* name = lastSlash ? lastSlash : p;
  CopyPart(dir, p, static_cast<size_t>(name - p), _MAX_DIR);
  const char* end = p + std::strlen(p);
  // A dot in a directory name starts no extension: in "\dir.x\name" the last dot lies before name,
  // so ext is empty.
  if (lastDot && lastDot >= name) {
    CopyPart(fname, name, static_cast<size_t>(lastDot - name), _MAX_FNAME);
    CopyPart(ext, lastDot, static_cast<size_t>(end - lastDot), _MAX_EXT);
  } else {
    CopyPart(fname, name, static_cast<size_t>(end - name), _MAX_FNAME);
    CopyPart(ext, end, 0, _MAX_EXT);
  }
}

// Joins the parts with no length limit, so path must have room for them all plus separators and
// the NUL. "C", "dir", "a" and "txt" give "C:dir\a.txt"; only the first character of drive is
// used.
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext) {
  if (!path) return;
  char* out = path;
  if (drive && *drive) {
    *out++ = *drive;
    *out++ = ':';
  }
  if (dir && *dir) {
    size_t n = std::strlen(dir);
    std::memcpy(out, dir, n);
    out += n;
    if (dir[n - 1] != '\\' && dir[n - 1] != '/') *out++ = '\\';
  }
  if (fname) {
    size_t n = std::strlen(fname);
    std::memcpy(out, fname, n);
    out += n;
  }
  if (ext && *ext) {
    if (*ext != '.') *out++ = '.';
    size_t n = std::strlen(ext);
    std::memcpy(out, ext, n);
    out += n;
  }
  *out = '\0';
}

// -- time text ---------------------------------------------------------------------------

namespace {
// Shared by w32_asctime and w32_ctime, so the next call of either on the same thread overwrites
// the text returned.
thread_local char t_timeText[32];
}

char* w32_asctime(const struct tm* tm) {
  static const char kDays[] = "SunMonTueWedThuFriSat";
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  if (!tm || tm->tm_wday < 0 || tm->tm_wday > 6 || tm->tm_mon < 0 || tm->tm_mon > 11) return nullptr;
  // The remainders keep each non-negative field to its width, so the text is 25 characters and a
  // NUL.
  std::snprintf(t_timeText, sizeof t_timeText, "%.3s %.3s %02d %02d:%02d:%02d %04d\n", kDays + 3 * tm->tm_wday,
                kMonths + 3 * tm->tm_mon, tm->tm_mday % 100, tm->tm_hour % 100, tm->tm_min % 100,
                tm->tm_sec % 100, (tm->tm_year + 1900) % 10000);
  return t_timeText;
}

// Times before 1970 have no text, as there.
char* w32_ctime(const time_t* t) {
  if (!t || *t < 0) return nullptr;
  struct tm local;
  if (!localtime_r(t, &local)) return nullptr;
  return w32_asctime(&local);
}

// -- printf over a va_list ----------------------------------------------------------------

int w32_vsprintf(char* buf, const char* fmt, va_list ap) {
  // The capacity is the largest size_t, so nothing is cut and buf must hold the whole text and its
  // NUL.
  return w32::StoreFormatted(buf, static_cast<size_t>(-1), w32::FormatVa(fmt, ap));
}

int _vsnprintf(char* buf, size_t count, const char* fmt, va_list ap) {
  return w32::StoreFormattedN(buf, count, w32::FormatVa(fmt, ap));
}
