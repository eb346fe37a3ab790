// The INS tokenizer and field checks.
#include "ins_tokens.h"

#include <cstring>

#include "ins_interpreter.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A set of characters as a table, so that a line's characters are looked up in it at the
// cost of an index each.
class CharSet {
 public:
  explicit CharSet(LPCTSTR chars) {
    for (; *chars; ++chars) in_[static_cast<unsigned char>(*chars)] = true;
  }
  bool Has(char c) const { return in_[static_cast<unsigned char>(c)]; }

 private:
  bool in_[256] = {};
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

int SplitTokens(const CString& text, LPCTSTR separators, CStringArray& tokens) {
  return ins::SplitTokens(text, text.GetLength(), separators, tokens);
}

int CheckField(const CString& text, int maxLength, LPCTSTR allowed) {
  return ins::CheckChars(text, text.GetLength(), maxLength, allowed);
}

namespace ins {

int SplitTokens(LPCTSTR p, int length, LPCTSTR separators, CStringArray& tokens) {
  int end = length;
  while (end > 0 && IsBlank(p[end - 1])) --end;
  int start = 0;
  while (start < end && IsBlank(p[start])) ++start;
  const CharSet cuts(separators);
  // Two passes over the line: the first counts the tokens, so that the array is sized
  // once and a line of any length is split in time linear in its length.
  auto split = [&](auto&& take) {
    int count = 0;
    for (int pos = start;;) {
      int cut = pos;
      while (cut < end && !cuts.Has(p[cut])) ++cut;
      take(count++, pos, cut);
      if (cut >= end) break;
      pos = cut + 1;
      while (pos < end && IsBlank(p[pos])) ++pos;
    }
    return count;
  };
  const int count = split([](int, int, int) {});
  tokens.SetSize(count);  // every token is written below; those kept keep their buffers
  // Into each token's own buffer where it has room: an array split line after line keeps
  // its strings' memory.
  split([&](int i, int from, int to) {
    CString& token = tokens[i];
    std::memcpy(token.GetBuffer(to - from), p + from, static_cast<size_t>(to - from));
    token.ReleaseBuffer(to - from);
  });
  return count;
}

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
