/*
 * Checks TokenizeLine's pieces and return value over a table of lines, then the calls it refuses.
 * Pieces copies the array into a vector so that a whole result is compared at once.
 */
#include "tokenize_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Pieces(const CStringArray& a) {
  std::vector<std::string> out;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) out.emplace_back(static_cast<LPCTSTR>(a[i]));
  return out;
}

TEST(TokenizeLine, SplitsAtEveryDelimiterWithoutEmptyPieces) {
  struct Case {
    const char* line;
    const char* delimiters;
    std::vector<std::string> pieces;
  };
  // Runs of delimiters, and those at either end, give no piece: ";;a;;b;" yields "a" and "b", and
  // "=" alone yields none. Blanks stay unless they are delimiters.
  const Case cases[] = {
      {"", "=", {}},
      {";;a;;b;", ";", {"a", "b"}},
      {"a\r\n\r\nb", "\r\n", {"a", "b"}},
      {"      [name]=Channel 1", "=", {"      [name]", "Channel 1"}},
      {"[name]=", "=", {"[name]"}},
      {"[name]==x", "=", {"[name]", "x"}},
      {"[cps]=a=b", "=", {"[cps]", "a", "b"}},
      {"=", "=", {}},
      {"01 02  ff", " ", {"01", "02", "ff"}},
      {"no delimiter", ";", {"no delimiter"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CStringArray pieces;
    // An entry from before must not survive a successful call, even one that finds no pieces.
    pieces.Add("left over");
    EXPECT_EQ(TokenizeLine(c.line, c.delimiters, &pieces), static_cast<int>(c.pieces.size()));
    EXPECT_EQ(Pieces(pieces), c.pieces);
  }
}

TEST(TokenizeLine, MissingArrayOrEmptyDelimiterSetGivesMinusOneAndLeavesTheArray) {
  CStringArray pieces;
  // A refused call returns before it clears the array, so this entry has to remain.
  pieces.Add("kept");
  EXPECT_EQ(TokenizeLine("a;b", "", &pieces), -1);
  EXPECT_EQ(TokenizeLine("a;b", nullptr, &pieces), -1);
  EXPECT_EQ(Pieces(pieces), std::vector<std::string>{"kept"});
  EXPECT_EQ(TokenizeLine("a;b", ";", nullptr), -1);
  // The delimiter set may be a CString.
  EXPECT_EQ(TokenizeLine("a;b", CString(";"), &pieces), 2);
}

}  // namespace
