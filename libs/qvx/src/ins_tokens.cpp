// The INS tokenizer and field checks.
#include "ins_tokens.h"

#include <cstring>

#include "ins_interpreter.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

int CheckField(const CString& text, int maxLength, LPCTSTR allowed) {
  return ins::CheckChars(text, text.GetLength(), maxLength, allowed);
}

namespace ins {

int CheckChars(LPCTSTR p, int length, int maxLength, LPCTSTR allowed) {
  if (length > maxLength) return 0;
  for (int i = 0; i < length; ++i)
    if (p[i] == '\0' || std::strchr(allowed, p[i]) == nullptr) return 0;
  return 1;
}

// As the runtime's strtoul with base 16: leading white space, a sign, an optional 0x,
// then hexadecimal digits up to the first other character; too large saturates.
DWORD ReadHex(LPCTSTR text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigit(static_cast<char>(p[2])) >= 0) p += 2;
  uint64_t value = 0;
  bool overflow = false;
  for (int d; (d = HexDigit(static_cast<char>(*p))) >= 0; ++p) {
    value = value * 16 + static_cast<uint64_t>(d);
    if (value > 0xFFFFFFFFu) {
      overflow = true;
      value = 0xFFFFFFFFu;
    }
  }
  if (overflow) return 0xFFFFFFFFu;
  DWORD result = static_cast<DWORD>(value);
  return negative ? static_cast<DWORD>(0u - result) : result;
}

}  // namespace ins
