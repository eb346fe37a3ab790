// The token splitter that the INS interpreter and the CAN plug-in share.
#include "split_tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Split(const char* text, const char* separators) {
  CStringArray tokens;
  int n = SplitTokens(text, separators, tokens);
  std::vector<std::string> out;
  for (int i = 0; i < tokens.GetSize(); ++i) out.emplace_back(static_cast<LPCTSTR>(tokens[i]));
  EXPECT_EQ(n, static_cast<int>(out.size()));
  return out;
}

using V = std::vector<std::string>;

TEST(SplitTokens, TrimsAndSplitsAtRunsOfSeparators) {
  EXPECT_EQ(Split("", " \t"), V{""});
  EXPECT_EQ(Split(" \t ", " \t"), V{""});
  EXPECT_EQ(Split("A", " \t"), V{"A"});
  EXPECT_EQ(Split("  M8PROC \t 10   2\t", " \t"), (V{"M8PROC", "10", "2"}));
  // With blank alone as separator a tab stays inside a token but is trimmed at its ends.
  EXPECT_EQ(Split("A\tB C", " "), (V{"A\tB", "C"}));
  EXPECT_EQ(Split("\tA \t B\t", " "), (V{"A", "B"}));
  // A separator that is no blank leaves an empty last token behind it.
  EXPECT_EQ(Split("A,", ","), (V{"A", ""}));
}

TEST(SplitTokens, EmptiesTheArrayFirst) {
  CStringArray tokens;
  tokens.Add("old");
  EXPECT_EQ(SplitTokens("X Y", " ", tokens), 2);
  EXPECT_STREQ(tokens[0], "X");
}

// A line of millions of fields is split in one pass (the array is sized once).
TEST(SplitTokens, ALineOfMillionsOfFields) {
  const int kFields = 2000000;
  std::string line;
  line.reserve(2 * kFields);
  for (int i = 0; i < kFields; ++i) line += i == kFields - 1 ? "Z" : "7 ";
  CStringArray tokens;
  ASSERT_EQ(SplitTokens(line.c_str(), " ", tokens), kFields);
  EXPECT_STREQ(tokens[0], "7");
  EXPECT_STREQ(tokens[kFields - 1], "Z");
}

}  // namespace
