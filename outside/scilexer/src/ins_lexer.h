// The lexer for INS text: styles one line at a time (nothing carries from line to line).
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

namespace scilexer {

// A keyword list (words separated by blanks) as the lexer matches it: upper case.
std::unordered_set<std::string> KeywordSet(const std::string& words);

// Writes one style per byte of line[0, length) (the line with its line end): 3 a comment
// line (first non-blank ' or ;), 1 a word of list 0, 2 of list 1, 9 of list 2, 4 a quoted
// text, 5 a quote open at the line end, 8 a number (a word that starts with a digit), 7
// '=', 6 another word, 0 the rest. Words match their lists without regard to case.
void StyleInsLine(const char* line, int length, const std::vector<std::unordered_set<std::string>>& keywords,
                  unsigned char* styles);

}  // namespace scilexer
