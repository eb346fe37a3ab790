// sscanf with the size rules of the Visual C++ 6 runtime: %hd stores 16 bits, %d and %ld
// 32 bits, %I64d 64 bits; integers wrap instead of clamping.
//
// Every destination carries its type, so nothing is written beyond it: a conversion wider
// than its destination stores only what fits, a narrower one only its own low bytes (as
// there), and a string into a char array stops at the array's end. A conversion that does
// not fit its destination at all ends the scan.
#define KRT32_HOST_CRT
#include <cstdlib>
#include <cstring>

#include "win32/codepage.h"
#include "win32/crt.h"

namespace w32 {

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Digits of all bases share this one table: 99 is above any base in use, so the single test "digit
// < base" rejects both a non-digit and an 8 in octal.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

enum class Size { Default, Short, Long, Int64, Int32, IntPtr, LongDouble, Wide };

// Long falls under the default of 4 bytes, even where the host's own long has 8.
unsigned IntBytes(Size s) {
  switch (s) {
    case Size::Short: return 2;
    case Size::Int64: return 8;
    case Size::IntPtr: return sizeof(void*);
    default: return 4;
  }
}

// Copies the smaller of the two sizes: %hd into a 4-byte int changes its low 2 bytes and leaves
// the upper 2 as they were, and %I64d into the same int stores the low 4 bytes. False means that
// the destination's kind takes no integer.
bool StoreInteger(const ScanArg& a, uint64_t value, unsigned bytes) {
  switch (a.kind) {
    case ScanArg::Kind::Signed:
    case ScanArg::Kind::Unsigned:
    case ScanArg::Kind::Char:
    case ScanArg::Kind::WideChar:
    case ScanArg::Kind::Pointer:
      // Little-endian: the low bytes come first.
      std::memcpy(a.ptr, &value, bytes < a.size ? bytes : a.size);
      return true;
    case ScanArg::Kind::Float:
      if (a.size == sizeof(float)) *static_cast<float*>(a.ptr) = static_cast<float>(static_cast<int64_t>(value));
      else if (a.size == sizeof(double)) *static_cast<double*>(a.ptr) = static_cast<double>(static_cast<int64_t>(value));
      else *static_cast<long double*>(a.ptr) = static_cast<long double>(static_cast<int64_t>(value));
      return true;
    default: return false;
  }
}

bool StoreFloat(const ScanArg& a, double v) {
  switch (a.kind) {
    case ScanArg::Kind::Float:
      if (a.size == sizeof(float)) *static_cast<float*>(a.ptr) = static_cast<float>(v);
      else if (a.size == sizeof(double)) *static_cast<double*>(a.ptr) = v;
      else *static_cast<long double*>(a.ptr) = v;
      return true;
    case ScanArg::Kind::Signed:
    case ScanArg::Kind::Unsigned: {
      // Casting a double outside the range of int64_t is undefined, so NaN becomes 0 and values
      // from about 9.2e18 up or down are clamped before the cast.
      int64_t i = v != v ? 0 : v >= 9.2e18 ? INT64_MAX : v <= -9.2e18 ? INT64_MIN : static_cast<int64_t>(v);
      return StoreInteger(a, static_cast<uint64_t>(i), 8);
    }
    default: return false;
  }
}

// Stores characters into a char or wide char destination; `terminate` adds the NUL.
bool StoreChars(const ScanArg& a, const char* s, size_t n, bool terminate) {
  if (a.kind != ScanArg::Kind::Char && a.kind != ScanArg::Kind::WideChar) return false;
  // A capacity of 0 means no limit is applied. With a capacity of 8 and a terminator, at most 7
  // characters are stored and the rest are dropped, though the scan has still consumed them.
  if (a.capacity) {
    size_t room = terminate ? a.capacity - 1 : a.capacity;
    if (n > room) n = room;
  }
  if (a.kind == ScanArg::Kind::Char) {
    std::memcpy(a.ptr, s, n);
    if (terminate) static_cast<char*>(a.ptr)[n] = '\0';
  } else {
    auto* w = static_cast<wchar_t*>(a.ptr);
    for (size_t k = 0; k < n; ++k) w[k] = static_cast<wchar_t>(Cp1252ToUnicode(static_cast<unsigned char>(s[k])));
    if (terminate) w[n] = L'\0';
  }
  return true;
}

// A %[...] set; `f` points after '[' and is left after the closing ']'.
bool ParseSet(const char*& f, bool set[256]) {
  bool negate = false;
  if (*f == '^') negate = true, ++f;
  std::memset(set, 0, 256);
  const char* start = f;
  // A ']' in first place, also right after '^', is a member of the set and not its end: "[]a]"
  // matches ']' and 'a'.
  for (; *f && (*f != ']' || f == start); ++f) {
    auto c = static_cast<unsigned char>(*f);
    // A range may be written backwards, so "f-a" equals "a-f". A '-' just before the closing ']'
    // stands for itself: "[a-]" holds 'a' and '-'.
    if (f[1] == '-' && f[2] && f[2] != ']') {
      auto hi = static_cast<unsigned char>(f[2]);
      unsigned char lo = c < hi ? c : hi;
      if (hi < c) hi = c;
      for (unsigned k = lo; k <= hi; ++k) set[k] = true;
      f += 2;
    } else {
      set[c] = true;
    }
  }
  if (*f != ']') return false;
  ++f;
  if (negate)
    for (int k = 0; k < 256; ++k) set[k] = !set[k];
  // Negation would have put NUL into the set, and NUL is the end of the input.
  set[0] = false;
  return true;
}

}  // namespace

// Walks format and input side by side and returns the number of destinations filled. A mismatch
// returns the count so far; input that ends before the first conversion gives EOF.
int ScanArgs(const char* input, const char* fmt, const ScanArg* args, size_t count) {
  if (!input || !fmt) return EOF;
  const char* in = input;
  const char* f = fmt;
  size_t next = 0;
  int assigned = 0;
  bool converted = false;
  // Suppressed conversions count as converted too: "%*d %d" on "5" returns 0 and not EOF, because
  // the 5 was read although nothing was assigned.
  auto inputFailure = [&] { return converted ? assigned : EOF; };

  while (*f) {
    if (IsSpace(*f)) {
      while (IsSpace(*f)) ++f;
      while (IsSpace(*in)) ++in;
      continue;
    }
    if (*f != '%' || f[1] == '%') {
      if (*f == '%') ++f;
      if (!*in) return inputFailure();
      if (*in != *f) return assigned;
      ++in, ++f;
      continue;
    }
    ++f;
    bool suppress = false;
    if (*f == '*') suppress = true, ++f;
    size_t width = 0;
    while (*f >= '0' && *f <= '9') {
      // Further digits are dropped once the width has reached 100000, so a long run of digits
      // cannot overflow it. A width of 0 is later taken as no width.
      if (width < 100000) width = width * 10 + static_cast<size_t>(*f - '0');
      ++f;
    }
    Size size = Size::Default;
    if (*f == 'h') {
      size = Size::Short, ++f;
    } else if (*f == 'l') {
      ++f;
      if (*f == 'l') size = Size::Int64, ++f;
      else size = Size::Long;
    } else if (*f == 'L') {
      size = Size::LongDouble, ++f;
    } else if (*f == 'w') {
      size = Size::Wide, ++f;
    } else if (*f == 'I') {
      ++f;
      if (f[0] == '6' && f[1] == '4') size = Size::Int64, f += 2;
      else if (f[0] == '3' && f[1] == '2') size = Size::Int32, f += 2;
      else size = Size::IntPtr;
    }
    char conv = *f;
    if (!conv) break;
    ++f;

    const ScanArg* dest = nullptr;
    if (!suppress) {
      if (next >= count || !args) return assigned;
      dest = &args[next++];
    }

    if (conv == 'n') {
      // %n stores how many input characters have been consumed. It skips no white space, needs no
      // input and is not added to the result.
      if (dest && !StoreInteger(*dest, static_cast<uint64_t>(in - input), IntBytes(size))) return assigned;
      continue;
    }
    if (conv != 'c' && conv != 'C' && conv != '[')
      while (IsSpace(*in)) ++in;
    if (!*in) return inputFailure();
    size_t limit = width ? width : static_cast<size_t>(-1);
    const char* start = in;
    auto room = [&] { return static_cast<size_t>(in - start) < limit; };

    switch (conv) {
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X':
      case 'p': {
        bool negative = false;
        // The sign counts towards the width: %3d on "-1234" takes '-', '1' and '2' and gives -12.
        if ((*in == '-' || *in == '+') && room()) negative = *in++ == '-';
        int base = conv == 'o' ? 8 : (conv == 'x' || conv == 'X' || conv == 'p') ? 16 : 10;
        bool digits = false;
        // A leading 0 is a digit by itself until an 'x' follows, after which a hex digit is
        // required. With %i, "0x1F" gives 31 and "017" gives 15, while "0x" alone ends the scan.
        if ((conv == 'i' || base == 16) && *in == '0' && room()) {
          ++in, digits = true;
          if ((in[0] == 'x' || in[0] == 'X') && room()) ++in, base = 16, digits = false;
          else if (conv == 'i') base = 8;
        }
        uint64_t value = 0;
        for (int d; room() && (d = DigitValue(*in)) < base; ++in) {
          // The value wraps modulo 2^64 and the store then keeps the low bytes, so %d on
          // "4294967297" stores 1.
          value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
          digits = true;
        }
        if (!digits) return assigned;
        // Negating in unsigned arithmetic avoids signed overflow for the lowest value.
        if (negative) value = ~value + 1;
        converted = true;
        if (dest) {
          if (!StoreInteger(*dest, value, conv == 'p' ? static_cast<unsigned>(sizeof(void*)) : IntBytes(size)))
            return assigned;
          ++assigned;
        }
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G': {
        // The characters are gathered by hand so that the width holds and strtod sees plain
        // decimal forms; its "inf", "nan" and hex forms do not get this far.
        std::string text;
        auto take = [&] { text += *in++; };
        if ((*in == '-' || *in == '+') && room()) take();
        bool digits = false;
        while (room() && *in >= '0' && *in <= '9') take(), digits = true;
        if (room() && *in == '.') {
          take();
          while (room() && *in >= '0' && *in <= '9') take(), digits = true;
        }
        if (!digits) return assigned;
        if (room() && (*in == 'e' || *in == 'E')) {
          const char* mark = in;
          size_t keep = text.size();
          take();
          if (room() && (*in == '-' || *in == '+')) take();
          bool expDigits = false;
          while (room() && *in >= '0' && *in <= '9') take(), expDigits = true;
          // An 'e' without digits after it is given back: "1.5east" converts to 1.5 and the scan
          // goes on at "east".
          if (!expDigits) in = mark, text.resize(keep);
        }
        converted = true;
        if (dest) {
          if (!StoreFloat(*dest, std::strtod(text.c_str(), nullptr))) return assigned;
          ++assigned;
        }
        break;
      }
      case 'c':
      case 'C': {
        // %c skips no white space and adds no terminator. If the input ends before the full width,
        // the characters found are stored but not counted.
        size_t want = width ? width : 1;
        size_t n = 0;
        while (n < want && in[n]) ++n;
        if (dest && !StoreChars(*dest, in, n, false)) return assigned;
        in += n;
        if (n < want) return dest ? assigned : inputFailure();
        converted = true;
        if (dest) ++assigned;
        break;
      }
      case 's':
      case 'S': {
        while (*in && !IsSpace(*in) && room()) ++in;
        // The match cannot be empty here: white space was skipped and the end of the input was
        // ruled out above.
        converted = true;
        if (dest) {
          if (!StoreChars(*dest, start, static_cast<size_t>(in - start), true)) return assigned;
          ++assigned;
        }
        break;
      }
      case '[': {
        bool set[256];
        // ParseSet moves the format past the closing ']', also for a suppressed conversion, so the
        // main loop goes on behind the set.
        if (!ParseSet(f, set)) return assigned;
        while (*in && set[static_cast<unsigned char>(*in)] && room()) ++in;
        if (in == start) return assigned;
        converted = true;
        if (dest) {
          if (!StoreChars(*dest, start, static_cast<size_t>(in - start), true)) return assigned;
          ++assigned;
        }
        break;
      }
      default: return assigned;
    }
  }
  return assigned;
}

}  // namespace w32
