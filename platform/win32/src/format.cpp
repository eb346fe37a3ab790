// The formatter engine: printf conversions as the Visual C++ 6 runtime prints them.
//
// One engine reads its arguments from an ArgSource: the typed list of a Format() call, or
// a va_list read as each conversion names it. An argument whose type does not fit its
// conversion is converted by value (an integer under %f prints as that number, a double
// under %d as its truncated integer); a missing argument prints nothing; %n writes nothing.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "win32/codepage.h"
#include "win32/format.h"
#include "format_engine.h"

namespace w32 {

namespace {

// Formats in a single pass over the format string. FormatTo copies literal text, parses each %
// directive into a Spec, pulls the arguments it needs from an ArgSource in order, and hands them
// to a Format* helper chosen by the conversion letter. The integer, string and character helpers
// build the bare text themselves, while floating point goes through ToDecimal, RoundDigits and a
// Layout function. Those helpers finish in Emit, the one place where width, sign or radix prefix
// and padding are applied. State lives in the Spec of the current directive and in the source's
// read position, so arguments must be drawn strictly in directive order.
constexpr int kMaxPrecision = 512;  // the runtime's conversion buffer
constexpr int kMaxWidth = 100000;   // ours: keeps a wild width from exhausting memory

// The size prefix of a directive. It decides how many bits an integer keeps, which C type a
// va_list source takes, and whether text is wide.
enum class Size { Default, Short, Long, Int64, Int32, IntPtr, LongDouble, Wide };

struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  // -1 means no precision was given, which differs from an explicit 0: %f then prints six
  // decimals, %.0f none.
  int precision = -1;
  Size size = Size::Default;
};

// Walks the typed array and ignores the Want hint, since each FormatArg knows its own kind. The
// array is not copied and must outlive the source.
class TypedSource final : public ArgSource {
 public:
  TypedSource(const FormatArg* args, size_t count) : args_(args), count_(count) {}
  bool Next(Want, FormatArg& out) override {
    if (next_ >= count_ || !args_) return false;
    out = args_[next_++];
    return true;
  }

 private:
  const FormatArg* args_;
  size_t count_;
  size_t next_ = 0;
};

// -- integers ---------------------------------------------------------------------------

// The argument's bits as a conversion of `bits` width reads them.
bool IntegerBits(const FormatArg& a, int bits, bool is_signed, uint64_t& out) {
  uint64_t raw;
  switch (a.kind()) {
    case FormatArg::Kind::Signed: raw = static_cast<uint64_t>(a.as_signed()); break;
    case FormatArg::Kind::Unsigned: raw = a.as_unsigned(); break;
    case FormatArg::Kind::Float: {
      // Converting a NaN or an out-of-range double to int64_t is undefined in C++, so those are
      // settled first: NaN becomes 0 and the rest clamp to the 64-bit limits. The narrowing below
      // still applies, so 1e30 under %d clamps to 0x7FFFFFFFFFFFFFFF, keeps its low 32 bits and
      // prints -1.
      double d = a.as_double();
      if (std::isnan(d)) raw = 0;
      else if (d >= 9223372036854775807.0) raw = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
      else if (d <= -9223372036854775808.0) raw = static_cast<uint64_t>(std::numeric_limits<int64_t>::min());
      else raw = static_cast<uint64_t>(static_cast<int64_t>(d));
      break;
    }
    // Text and pointers under an integer conversion give their address, not their content.
    case FormatArg::Kind::String:
    case FormatArg::Kind::WideString:
    case FormatArg::Kind::Pointer: raw = reinterpret_cast<uintptr_t>(a.as_pointer()); break;
    default: return false;
  }
  // Narrows to the conversion's width, then copies the sign bit upward for signed conversions.
  // 40000 under %hd is 0x9C40; bit 15 is set, so it reads as -25536, while %hu keeps 40000. At 64
  // bits the step is skipped because shifting by 64 is undefined.
  if (bits < 64) {
    uint64_t mask = (uint64_t{1} << bits) - 1;
    raw &= mask;
    if (is_signed && (raw >> (bits - 1)) & 1) raw |= ~mask;
  }
  out = raw;
  return true;
}

int IntBits(Size s) {
  switch (s) {
    case Size::Short: return 16;
    case Size::Int64: return 64;
    case Size::IntPtr: return static_cast<int>(sizeof(void*) * 8);
    // Long lands here too, because long is 32 bits on Windows whatever the host's long is.
    default: return 32;
  }
}

Want IntWant(Size s) {
  switch (s) {
    case Size::Int64: return Want::Int64;
    case Size::IntPtr: return Want::IntPtr;
    // Short also asks for an int: C promotes a short to int when it is passed through variable
    // arguments.
    default: return Want::Int;
  }
}

// Spaces go before the prefix but zeros go after it, so -42 at width 6 gives "   -42" or, with the
// 0 flag, "-00042". Left alignment cancels zero padding, and text longer than the width is never
// cut.
void Emit(std::string& out, const Spec& spec, const char* prefix, std::string_view text) {
  size_t prefixLen = std::strlen(prefix);
  int padding = spec.width - static_cast<int>(text.size() + prefixLen);
  if (padding < 0) padding = 0;
  bool zero = spec.zero && !spec.left;
  if (!spec.left && !zero) out.append(static_cast<size_t>(padding), ' ');
  out += prefix;
  if (zero) out.append(static_cast<size_t>(padding), '0');
  out += text;
  if (spec.left) out.append(static_cast<size_t>(padding), ' ');
}

void FormatInteger(std::string& out, Spec spec, char conv, uint64_t value) {
  bool is_signed = conv == 'd' || conv == 'i';
  bool negative = is_signed && static_cast<int64_t>(value) < 0;
  // Negating in unsigned arithmetic keeps the most negative 64-bit value well defined, where a
  // signed negation would overflow.
  uint64_t magnitude = negative ? ~value + 1 : value;
  unsigned radix = conv == 'o' ? 8 : (conv == 'x' || conv == 'X' || conv == 'p') ? 16 : 10;
  const char* digitChars = (conv == 'x') ? "0123456789abcdef" : "0123456789ABCDEF";
  // Without a precision at least one digit is printed, so 0 gives "0". A given precision is a
  // minimum digit count and switches off the 0 flag; with %.0d the value 0 yields no digits at
  // all.
  int precision = spec.precision;
  if (precision < 0) precision = 1;
  else spec.zero = false;
  // Filled from the end backwards. The precision is at most kMaxPrecision, and a 64-bit value
  // needs at most 22 octal digits, so the spare 32 bytes leave room for the extra octal zero.
  char buf[kMaxPrecision + 32];
  char* end = buf + sizeof buf;
  char* p = end;
  while ((precision-- > 0 || magnitude != 0) && p > buf) {
    *--p = digitChars[magnitude % radix];
    magnitude /= radix;
  }
  // The # flag guarantees a leading 0 in octal without doubling one the precision already
  // produced. Testing p == end first avoids reading past the buffer when there are no digits.
  if (conv == 'o' && spec.alt && (p == end || *p != '0')) *--p = '0';
  char prefix[3] = {};
  if (is_signed) {
    if (negative) prefix[0] = '-';
    else if (spec.plus) prefix[0] = '+';
    else if (spec.space) prefix[0] = ' ';
  } else if ((conv == 'x' || conv == 'X' || conv == 'p') && spec.alt && value != 0) {
    prefix[0] = '0';
    prefix[1] = conv == 'x' ? 'x' : 'X';
  }
  Emit(out, spec, prefix, std::string_view(p, static_cast<size_t>(end - p)));
}

// -- floating point ---------------------------------------------------------------------

// A value as the runtime's converter sees it: up to 17 significant digits (or the text
// of an infinity or NaN), the position of the decimal point and the sign.
struct Decimal {
  std::string digits;
  // Counts the digits that stand before the decimal point: 123.45 has digits starting 12345 and
  // decpt 3, 0.5 has decpt 0, and 0.05 has decpt -1.
  int decpt = 1;
  bool negative = false;
};

Decimal ToDecimal(double v) {
  Decimal d;
  d.negative = std::signbit(v);
  if (std::isinf(v)) {
    // The texts for infinity and NaN go through rounding and layout like digits, with the point
    // after the leading 1. %f prints an infinity as 1.#INF00; %.2f keeps "1#I", sees 'N' compare
    // above '5', bumps the 'I' and prints 1.#J.
    d.digits = "1#INF";
  } else if (std::isnan(v)) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    uint64_t mantissa = bits & 0xFFFFFFFFFFFFFull;
    // Only the quiet bit set together with the sign is the default NaN that x86 arithmetic
    // produces; other quiet NaNs print as QNAN.
    if (d.negative && mantissa == 0x8000000000000ull) d.digits = "1#IND";
    else if (mantissa & 0x8000000000000ull) d.digits = "1#QNAN";
    else d.digits = "1#SNAN";
  } else if (v == 0) {
    d.digits = "0";
  } else {
    char buf[40];
    // The layout is fixed: a digit, the point, 16 digits at offsets 2 to 17, 'e' at 18 and the
    // signed exponent from 19. 123.45 ends in e+02, so decpt becomes 3.
    std::snprintf(buf, sizeof buf, "%.16e", std::fabs(v));
    d.digits.assign(1, buf[0]);
    d.digits.append(buf + 2, 16);
    d.decpt = std::atoi(buf + 19) + 1;
  }
  return d;
}

// Keeps `count` digits, padding with zeros and rounding half up on the decimal digits
// (a carry past the first digit moves the decimal point).
void RoundDigits(Decimal& d, int count) {
  // The extra leading 0 catches a carry and stops the loop over nines. 9.99 kept to two digits
  // goes from "099" to "100", and decpt rises from 1 to 2, so %.1f prints 10.0.
  std::string r = "0";
  size_t src = 0;
  for (int k = 0; k < count; ++k) r += src < d.digits.size() ? d.digits[src++] : '0';
  // A count of 0 can still round up: 0.6 under %.0f has decpt 0, keeps nothing, and its first
  // digit turns the guard into 1. A negative count means the value lies too far below the last
  // place to matter and leaves no digits.
  if (count >= 0 && src < d.digits.size() && d.digits[src] >= '5') {
    size_t p = r.size() - 1;
    while (r[p] == '9') r[p--] = '0';
    r[p] = static_cast<char>(r[p] + 1);
  }
  if (r[0] == '1') ++d.decpt;
  else r.erase(0, 1);
  d.digits = r;
}

// Positions outside the stored digits read as 0, so the layout functions need no length checks.
char DigitAt(const Decimal& d, int k) {
  return k >= 0 && static_cast<size_t>(k) < d.digits.size() ? d.digits[static_cast<size_t>(k)] : '0';
}

// d.digits already rounded to `decimals` places after the point.
std::string LayoutFixed(const Decimal& d, int decimals) {
  std::string s;
  int pos = 0;
  if (d.decpt <= 0) {
    s += '0';
  } else {
    for (; pos < d.decpt; ++pos) s += DigitAt(d, pos);
  }
  if (decimals > 0) {
    s += '.';
    // Zeros between the point and the first significant digit, limited to the decimals asked for.
    // 0.00123 under %.4f has decpt -2 and rounded digits "12": two zeros, then 12, giving 0.0012.
    int zeros = d.decpt < 0 ? std::min(-d.decpt, decimals) : 0;
    s.append(static_cast<size_t>(zeros), '0');
    for (int k = zeros; k < decimals; ++k) s += DigitAt(d, pos++);
  }
  return s;
}

// d.digits already rounded to decimals + 1 significant digits.
std::string LayoutExponent(const Decimal& d, int decimals, bool upper) {
  std::string s(1, DigitAt(d, 0));
  if (decimals > 0) {
    s += '.';
    for (int k = 1; k <= decimals; ++k) s += DigitAt(d, k);
  }
  int exp = d.digits.empty() || d.digits[0] == '0' ? 0 : d.decpt - 1;
  s += upper ? 'E' : 'e';
  s += exp < 0 ? '-' : '+';
  if (exp < 0) exp = -exp;
  // The exponent takes three digits even when it is small, as this runtime prints it: 1.5 under %e
  // gives 1.500000e+000.
  s += static_cast<char>('0' + exp / 100 % 10);
  s += static_cast<char>('0' + exp / 10 % 10);
  s += static_cast<char>('0' + exp % 10);
  return s;
}

// For the # flag, which keeps the point even with no decimals. It goes in front of an exponent:
// "2e+000" becomes "2.e+000".
void InsertPoint(std::string& s) {
  if (s.find('.') != std::string::npos) return;
  size_t e = s.find_first_of("eE");
  s.insert(e == std::string::npos ? s.size() : e, 1, '.');
}

// Drops trailing zeros of the fraction while keeping an exponent behind it: "1.50000e+010" becomes
// "1.5e+010". Text without a point is left alone, so the zeros of "100" survive.
void CropZeros(std::string& s) {
  size_t dot = s.find('.');
  if (dot == std::string::npos) return;
  size_t e = s.find_first_of("eE", dot);
  size_t stop = e == std::string::npos ? s.size() : e;
  size_t last = stop;
  while (last > dot + 1 && s[last - 1] == '0') --last;
  // Nothing but zeros followed the point, so the point goes as well.
  if (last == dot + 1) last = dot;
  s.erase(last, stop - last);
}

void FormatFloat(std::string& out, Spec spec, char conv, double value) {
  int precision = spec.precision < 0 ? 6 : spec.precision;
  Decimal d = ToDecimal(value);
  std::string body;
  bool upper = conv == 'E' || conv == 'G';
  if (conv == 'f') {
    // The precision of %f counts places after the point, so the significant digits to keep depend
    // on the magnitude: 123.45 under %.1f keeps 3 + 1.
    RoundDigits(d, d.decpt + precision);
    body = LayoutFixed(d, precision);
  } else if (conv == 'e' || conv == 'E') {
    RoundDigits(d, precision + 1);
    body = LayoutExponent(d, precision, upper);
  } else {
    // %g counts significant digits and treats 0 as 1.
    if (precision == 0) precision = 1;
    RoundDigits(d, precision);
    // The exponent is read after rounding because a carry can change the style: 999999.5 under %g
    // rounds to 1000000, its exponent reaches 6, and it prints as 1e+006 instead of in fixed form.
    int exp = d.digits.empty() || d.digits[0] == '0' ? 0 : d.decpt - 1;
    if (exp < -4 || exp >= precision) body = LayoutExponent(d, precision - 1, upper);
    else body = LayoutFixed(d, precision - d.decpt);
    if (!spec.alt) CropZeros(body);
  }
  if (spec.alt && precision == 0) InsertPoint(body);
  const char* prefix = d.negative ? "-" : spec.plus ? "+" : spec.space ? " " : "";
  Emit(out, spec, prefix, body);
}

// -- characters and strings -------------------------------------------------------------

char NarrowChar(char32_t c) {
  int b = UnicodeToCp1252(c);
  return b < 0 ? '?' : static_cast<char>(b);
}

void FormatString(std::string& out, const Spec& spec, const FormatArg& a, bool wide) {
  std::string text;
  size_t limit = spec.precision < 0 ? std::numeric_limits<size_t>::max() : static_cast<size_t>(spec.precision);
  const void* p = nullptr;
  FormatArg::Kind k = a.kind();
  if (k == FormatArg::Kind::String || k == FormatArg::Kind::WideString || k == FormatArg::Kind::Pointer) {
    p = a.as_pointer();
    // The argument's real type overrides what the directive says, so a typed narrow string under
    // %S is still read as narrow. A plain pointer has no such type and follows the directive.
    if (k == FormatArg::Kind::String) wide = false;
    if (k == FormatArg::Kind::WideString) wide = true;
  } else if ((k == FormatArg::Kind::Signed || k == FormatArg::Kind::Unsigned) && a.as_unsigned() == 0) {
    p = nullptr;  // a literal 0 passed for a string
  } else {
    // Other numbers are no string; the directive prints nothing, not even its padding.
    return;
  }
  if (!p) {
    text = "(null)";
    // The precision cuts the placeholder too: %.3s of a null prints "(nu".
    if (text.size() > limit) text.resize(limit);
  } else if (wide) {
    auto* w = static_cast<const wchar_t*>(p);
    // The limit is tested before the element is read, so a buffer without a terminator is fine as
    // long as the precision covers no more than its length. The narrow branch does the same.
    for (size_t n = 0; n < limit && w[n]; ++n) text += NarrowChar(static_cast<char32_t>(w[n]));
  } else {
    auto* s = static_cast<const char*>(p);
    size_t n = 0;
    while (n < limit && s[n]) ++n;
    text.assign(s, n);
  }
  Emit(out, spec, "", text);
}

void FormatChar(std::string& out, const Spec& spec, const FormatArg& a, bool wide) {
  if (a.kind() != FormatArg::Kind::Signed && a.kind() != FormatArg::Kind::Unsigned &&
      a.kind() != FormatArg::Kind::Float)
    return;
  uint64_t v;
  // The result needs no check, since the three kinds let through above always convert.
  IntegerBits(a, 32, false, v);
  char c = wide ? NarrowChar(static_cast<char32_t>(v & 0xFFFF)) : static_cast<char>(v & 0xFF);
  // The explicit length of 1 lets a zero character reach the output instead of ending the text.
  Emit(out, spec, "", std::string_view(&c, 1));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int ReadNumber(const char*& p) {
  int n = 0;
  while (IsDigit(*p)) {
    // Further digits are consumed but no longer added once the number reaches kMaxWidth, so a long
    // run of digits cannot overflow int. No digits at all gives 0, which is why "%.f" means
    // precision 0.
    if (n < kMaxWidth) n = n * 10 + (*p - '0');
    ++p;
  }
  return n;
}

// Reads the argument behind a '*' width or precision. It is taken before the value it applies to,
// and a missing one counts as 0.
int StarArg(ArgSource& src) {
  FormatArg a;
  uint64_t v;
  if (!src.Next(Want::Int, a) || !IntegerBits(a, 32, true, v)) return 0;
  auto n = static_cast<int32_t>(v);
  return n;
}

}  // namespace

// Appends to out without clearing it. The parts of a directive are parsed in fixed order: flags,
// width, precision, size, conversion letter.
void FormatTo(std::string& out, const char* fmt, ArgSource& src) {
  if (!fmt) return;
  for (const char* p = fmt; *p;) {
    if (*p != '%') {
      const char* q = p;
      while (*q && *q != '%') ++q;
      out.append(p, static_cast<size_t>(q - p));
      p = q;
      continue;
    }
    ++p;
    Spec spec;
    for (;; ++p) {
      if (*p == '-') spec.left = true;
      else if (*p == '+') spec.plus = true;
      else if (*p == ' ') spec.space = true;
      else if (*p == '#') spec.alt = true;
      else if (*p == '0') spec.zero = true;
      else break;
    }
    if (*p == '*') {
      ++p;
      int w = StarArg(src);
      // A negative width argument means left alignment with its absolute value. The smallest int
      // has no positive counterpart, so it is replaced before negating.
      if (w < 0) {
        spec.left = true;
        w = w == std::numeric_limits<int>::min() ? kMaxWidth : -w;
      }
      spec.width = std::min(w, kMaxWidth);
    } else {
      spec.width = ReadNumber(p);
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        ++p;
        spec.precision = StarArg(src);
        // A negative precision argument counts as none given.
        if (spec.precision < 0) spec.precision = -1;
      } else {
        spec.precision = ReadNumber(p);
      }
      if (spec.precision > kMaxPrecision) spec.precision = kMaxPrecision;
    }
    if (*p == 'h') {
      spec.size = Size::Short, ++p;
    } else if (*p == 'l') {
      ++p;
      if (*p == 'l') spec.size = Size::Int64, ++p;
      else spec.size = Size::Long;
    } else if (*p == 'L') {
      spec.size = Size::LongDouble, ++p;
    } else if (*p == 'w') {
      spec.size = Size::Wide, ++p;
    } else if (*p == 'I') {
      ++p;
      if (p[0] == '6' && p[1] == '4') spec.size = Size::Int64, p += 2;
      else if (p[0] == '3' && p[1] == '2') spec.size = Size::Int32, p += 2;
      else spec.size = Size::IntPtr;
    }
    char conv = *p;
    // The format ended inside a directive; the unfinished part prints nothing.
    if (!conv) break;
    ++p;
    FormatArg a;
    uint64_t bits;
    switch (conv) {
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        bool is_signed = conv == 'd' || conv == 'i';
        if (src.Next(IntWant(spec.size), a) && IntegerBits(a, IntBits(spec.size), is_signed, bits))
          FormatInteger(out, spec, conv, bits);
        break;
      }
      case 'p':
        // The 32-bit runtime's pointers: eight upper-case hex digits of the low 32 bits.
        if (src.Next(Want::Pointer, a) && IntegerBits(a, 32, false, bits)) {
          // Replaces any precision from the format, which also turns off the 0 flag in
          // FormatInteger: 0x401000 prints as 00401000.
          spec.precision = 8;
          FormatInteger(out, spec, 'p', bits);
        }
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G':
        if (src.Next(spec.size == Size::LongDouble ? Want::LongDouble : Want::Double, a)) {
          if (a.kind() == FormatArg::Kind::Float) FormatFloat(out, spec, conv, a.as_double());
          else if (a.kind() == FormatArg::Kind::Signed) FormatFloat(out, spec, conv, static_cast<double>(a.as_signed()));
          else if (a.kind() == FormatArg::Kind::Unsigned) FormatFloat(out, spec, conv, static_cast<double>(a.as_unsigned()));
        }
        break;
      case 'c':
      case 'C': {
        // %C is wide unless marked h, while %c is narrow unless marked l or w. %S and %s follow
        // the same rule below.
        bool wide = conv == 'C' ? spec.size != Size::Short : (spec.size == Size::Long || spec.size == Size::Wide);
        if (src.Next(Want::Int, a)) FormatChar(out, spec, a, wide);
        break;
      }
      case 's':
      case 'S': {
        bool wide = conv == 'S' ? spec.size != Size::Short : (spec.size == Size::Long || spec.size == Size::Wide);
        if (src.Next(wide ? Want::WideString : Want::String, a)) FormatString(out, spec, a, wide);
        break;
      }
      case 'n':
        // Writing the count through an argument is refused: the argument is skipped.
        src.Next(Want::Pointer, a);
        break;
      default:
        // '%' and any character that is no conversion print as themselves.
        out += conv;
        break;
    }
  }
}

// With a null args every conversion finds no argument, and only the literal text comes out.
std::string FormatArgs(const char* fmt, const FormatArg* args, size_t count) {
  std::string out;
  TypedSource src(args, count);
  FormatTo(out, fmt, src);
  return out;
}

}  // namespace w32
