// The module tables' line splitter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_frame.h"

namespace {

struct SplitCase {
  const char* line;
  WORD maxFields;
  WORD count;
  std::vector<std::string> fields;  // all maxFields of them
};

// Blanks separate but a tab does not: "2\tT-A06/R" stays one field, so that line counts 4 and its
// fifth field is emptied. An empty or blank line still counts as one field.
TEST(SplitFieldsTest, CutsAtRunsOfBlanksAndDropsWhatIsBeyondTheLastField) {
  const SplitCase cases[] = {
      {"21 FFFF T-A06 a_ta06 a_ta06", 5, 5, {"21", "FFFF", "T-A06", "a_ta06", "a_ta06"}},
      {"   21    2\tT-A06/R   a_ta06 a_ta06  ", 5, 4, {"21", "2\tT-A06/R", "a_ta06", "a_ta06", ""}},
      {"39 V-39", 4, 2, {"39", "V-39", "", ""}},
      {"39", 4, 1, {"39", "", "", ""}},
      {"", 4, 1, {"", "", "", ""}},
      {"     ", 3, 1, {"", "", ""}},
      // A line longer than maxFields: the fifth field is cut, the rest is dropped.
      {"1 2 3 4 5 6 7", 5, 5, {"1", "2", "3", "4", "5"}},
      {"1 2 3 4 5 6", 6, 6, {"1", "2", "3", "4", "5", "6"}},
      {"a b", 1, 1, {"a"}},
      {"a b", 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    CString fields[8];
    // The old text shows that unused fields up to maxFields are cleared and that the one after
    // them is untouched. Eight entries leave room for that check with the largest maxFields, 6.
    for (auto& f : fields) f = "stale";
    EXPECT_EQ(SplitFields(c.line, fields, c.maxFields), c.count);
    for (WORD i = 0; i < c.maxFields; ++i) EXPECT_EQ(std::string(fields[i].GetString()), c.fields[i]) << i;
    EXPECT_EQ(std::string(fields[c.maxFields].GetString()), "stale");
  }
}

}  // namespace
