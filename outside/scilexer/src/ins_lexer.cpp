/*
 * Styles INS text one line at a time, writing one style number for each byte. KeywordSet first
 * builds the lists in upper case, and StyleInsLine raises each word the same way before looking it
 * up, so matching ignores case. Nothing carries over between lines, so a line can be restyled
 * alone.
 */
#include "ins_lexer.h"

#include <algorithm>
#include <cctype>

#include "scintilla.h"

namespace scilexer {

namespace {

// Bytes from 0x80 up are refused before isalnum, whose answer for them depends on the locale.
bool IsWordChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x80 && (std::isalnum(u) || c == '_');
}

std::string Upper(const char* p, int n) {
  std::string s(p, static_cast<size_t>(n));
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A list that was not supplied counts as no match, so callers may pass fewer than three.
bool In(const std::vector<std::unordered_set<std::string>>& keywords, size_t list, const std::string& word) {
  return list < keywords.size() && keywords[list].count(word) != 0;
}

}  // namespace

std::unordered_set<std::string> KeywordSet(const std::string& words) {
  std::unordered_set<std::string> set;
  size_t i = 0;
  while (i < words.size()) {
    while (i < words.size() && std::isspace(static_cast<unsigned char>(words[i]))) ++i;
    size_t j = i;
    while (j < words.size() && !std::isspace(static_cast<unsigned char>(words[j]))) ++j;
    // With trailing spaces j equals i here, and the test keeps an empty word out of the set.
    if (j > i) set.insert(Upper(words.data() + i, static_cast<int>(j - i)));
    i = j;
  }
  return set;
}

void StyleInsLine(const char* line, int length, const std::vector<std::unordered_set<std::string>>& keywords,
                  unsigned char* styles) {
  std::fill(styles, styles + length, static_cast<unsigned char>(SCE_INS_DEFAULT));
  int i = 0;
  while (i < length && (line[i] == ' ' || line[i] == '\t')) ++i;
  // Only a mark at the first non-blank starts a comment; it then covers the indent and line end
  // too.
  if (i < length && (line[i] == '\'' || line[i] == ';')) {
    std::fill(styles, styles + length, static_cast<unsigned char>(SCE_INS_COMMENT));
    return;
  }
  int end = length;  // the line's text ends before its line end
  while (end > i && (line[end - 1] == '\n' || line[end - 1] == '\r')) --end;
  while (i < end) {
    const char c = line[i];
    if (c == '"') {
      int j = i + 1;
      while (j < end && line[j] != '"') ++j;
      if (j < end) {
        std::fill(styles + i, styles + j + 1, static_cast<unsigned char>(SCE_INS_STRING));
        i = j + 1;
      } else {
        // An unclosed quote runs to the end of the text but leaves the line end in the default
        // style.
        std::fill(styles + i, styles + end, static_cast<unsigned char>(SCE_INS_STRINGEOL));
        i = end;
      }
    } else if (c == '=') {
      styles[i++] = SCE_INS_OPERATOR;
    } else if (IsWordChar(c)) {
      int j = i;
      while (j < end && IsWordChar(line[j])) ++j;
      unsigned char style = SCE_INS_WORD;
      // The first character decides: 3abc is one number, while 1.5 is two numbers around a
      // default-styled dot.
      if (std::isdigit(static_cast<unsigned char>(c))) {
        style = SCE_INS_NUMBER;
      } else {
        const std::string word = Upper(line + i, j - i);
        // A word in several lists takes the style of the earliest.
        if (In(keywords, 0, word)) style = SCE_INS_COMMAND;
        else if (In(keywords, 1, word)) style = SCE_INS_FIELD;
        else if (In(keywords, 2, word)) style = SCE_INS_VALUE;
      }
      std::fill(styles + i, styles + j, style);
      i = j;
    } else {
      ++i;
    }
  }
}

}  // namespace scilexer
