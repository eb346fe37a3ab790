// Tolerance file lookup (see chk/tstfile.h). An entry is scanned as the format "%s %c %d"
// scans it, but the key is read with a bound.
#include "chk/tstfile.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>

namespace chk {
namespace {

bool Space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

int SkipSpace(FILE* f) {
  int c;
  do c = std::fgetc(f);
  while (c != EOF && Space(c));
  return c;
}

struct Entry {
  char key[kTstKeyMax + 1];
  bool keyTooLong = false;
  bool haveNumber = false;
  int number = 0;
};

// Reads one entry; false when the file ended before a key.
bool ReadEntry(FILE* f, Entry& e) {
  int c = SkipSpace(f);
  if (c == EOF) return false;
  size_t n = 0;
  for (; c != EOF && !Space(c); c = std::fgetc(f)) {
    if (n < kTstKeyMax) e.key[n] = static_cast<char>(c);
    else e.keyTooLong = true;
    ++n;
  }
  e.key[n < kTstKeyMax ? n : kTstKeyMax] = 0;
  // The separator: any character but white space.
  if (SkipSpace(f) == EOF) return true;
  // The number: optional sign, then digits. A character that ends it is left unread.
  c = SkipSpace(f);
  bool negative = false;
  if (c == '-' || c == '+') {
    negative = c == '-';
    c = std::fgetc(f);
  }
  int64_t value = 0;
  bool digits = false, overflow = false;
  for (; c != EOF && std::isdigit(c); c = std::fgetc(f)) {
    digits = true;
    if (!overflow) {
      value = value * 10 + (c - '0');
      if (value > static_cast<int64_t>(INT_MAX) + 1) overflow = true;
    }
  }
  if (c != EOF) std::ungetc(c, f);
  if (negative) value = -value;
  if (!digits || overflow || value > INT_MAX) return true;
  e.haveNumber = true;
  e.number = static_cast<int>(value);
  return true;
}

}  // namespace

int ReadTstValue(FILE* file, const char* key) {
  if (!file || !key) return 0;
  if (std::fseek(file, 0, SEEK_SET) != 0) return 0;
  std::clearerr(file);
  for (;;) {
    Entry e;
    if (!ReadEntry(file, e)) return 0;
    if (!e.keyTooLong && e.haveNumber && std::strcmp(e.key, key) == 0) return e.number;
    if (std::feof(file) || std::ferror(file)) return 0;
  }
}

}  // namespace chk
