// Start-up: the board scan and its messages, the board names and list texts, the command
// line and the user level at start.
#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace {

TEST_F(ShellTest, Smoke) {
  UseBench(R"({"boards": [{"board": 0, "kind": "ORB-238"}, {"board": 1, "kind": "QVX-8"}]})");
  ASSERT_TRUE(Start());
  for (auto& b : BoxTexts()) printf("BOX %s\n", b.c_str());
  for (auto& t : BoardListTexts()) printf("LIST %s\n", t.c_str());
  EXPECT_EQ(Close(), 0);
}

}  // namespace
