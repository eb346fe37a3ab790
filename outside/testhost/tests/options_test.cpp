// The host's step options: where they land in the parameter block, and the numbers they
// refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"
#include "run.h"

namespace {

std::optional<testhost::Options> Parse(std::vector<std::string> args, std::string* error) {
  args.insert(args.begin(), "testhost");
  // The pointers are collected only after the program name is inserted, since the insertion can
  // move the strings. args must outlive the call that reads them.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return testhost::ParseOptions(static_cast<int>(argv.size()), argv.data(), error);
}

TEST(TesthostOptions, StepOptionsLandAfterTheTesterName) {
  std::string error;
  std::optional<testhost::Options> o =
      Parse({"--step", "2", "--all-steps", "--tester", std::string(300, 'x'), "chk_cpu"}, &error);
  ASSERT_TRUE(o) << error;
  TestParams p{};
  testhost::FillParams(p, *o, 0, nullptr, nullptr);
  // The 300-character name is set together with the step words to show that its cut copy does not
  // run into them.
  EXPECT_EQ(chk::ReadParamWord(&p, 1052), 2u);
  EXPECT_EQ(chk::ReadParamWord(&p, 1056), 1068u);
  EXPECT_EQ(std::string(p.testerName), std::string(257, 'x'));  // it ends before byte 1052

  std::optional<testhost::Options> none = Parse({"chk_cpu"}, &error);
  ASSERT_TRUE(none);
  TestParams q{};
  testhost::FillParams(q, *none, 0, nullptr, nullptr);
  // Without the options FillParams leaves both words as they were, zero from the empty braces.
  EXPECT_EQ(chk::ReadParamWord(&q, 1052), 0u);
  EXPECT_EQ(chk::ReadParamWord(&q, 1056), 0u);

  std::optional<testhost::Options> top = Parse({"--step", "0xFFFFFFFF", "chk_cpu"}, &error);
  ASSERT_TRUE(top) << error;
  // The largest 32-bit value, given in hexadecimal, must arrive unchanged.
  EXPECT_EQ(*top->step, 0xFFFFFFFFu);
}

TEST(TesthostOptions, StepNeedsANumberUpTo32Bits) {
  // The cases are a missing value, 2^32 as the first number too large, a word and a negative
  // number.
  const std::vector<std::vector<std::string>> bad = {
      {"chk_cpu", "--step"}, {"--step", "4294967296", "chk_cpu"}, {"--step", "two", "chk_cpu"}, {"--step", "-1", "chk_cpu"}};
  for (const auto& args : bad) {
    std::string error;
    EXPECT_FALSE(Parse(args, &error)) << args.back();
    EXPECT_NE(error.find("--step"), std::string::npos) << error;
  }
}

}  // namespace
