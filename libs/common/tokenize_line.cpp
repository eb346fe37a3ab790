/*
 * Cuts a line at each character of a delimiter set and collects the pieces between, leaving out
 * empty ones.
 */
#include "tokenize_line.h"

#include <cstring>

int TokenizeLine(CString line, const char* delimiters, CStringArray* pieces) {
  if (pieces == nullptr || delimiters == nullptr || *delimiters == '\0') return -1;
  pieces->RemoveAll();
  const char* text = line;
  const size_t length = std::strlen(text);
  size_t start = 0;
  while (start < length) {
    // With no delimiter left this is the line's end, so start then passes length and the loop
    // stops.
    const size_t end = start + std::strcspn(text + start, delimiters);
    if (end > start) pieces->Add(CString(text + start, static_cast<int>(end - start)));
    start = end + 1;
  }
  return static_cast<int>(pieces->GetSize());
}
