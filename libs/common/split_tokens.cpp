// The token splitter of the INS interpreter and the CAN plug-in's data field.
#include "split_tokens.h"

#include <cstring>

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

}  // namespace

int SplitTokens(const CString& text, LPCTSTR separators, CStringArray& tokens) {
  return SplitTokens(text, text.GetLength(), separators, tokens);
}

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
