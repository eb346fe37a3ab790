// Sample statistics: means, deviations and diagrams of known series; the sort and the
// count of value changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <string>
#include <vector>

#include "chk/statistics.h"
#include "win32/format.h"

namespace {

// The output callback has no object parameter, so Record finds the list of the running test here.
// SetUp points it at out_ and TearDown clears it.
std::vector<std::string>* g_out = nullptr;

int Record(DWORD, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  g_out->push_back(w32::FormatVa(format, ap));
  va_end(ap);
  return 0;
}

class StatisticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_out = &out_;
    params_.output = &Record;
  }
  void TearDown() override { g_out = nullptr; }
  std::string All() const {
    std::string s;
    for (const auto& t : out_) s += t;
    return s;
  }
  // A table entry is a code and the number of samples that had it. The standard deviation is
  // returned and the mean is written through the pointer.
  double Run(const std::vector<chk::HistogramEntry>& table, double* mean, int print) {
    return chk::AinStatistics(&params_, static_cast<DWORD>(table.size()), table.data(), mean, print);
  }
  TestParams params_{};
  std::vector<std::string> out_;
};

TEST_F(StatisticsTest, MeanAndDeviation) {
  struct Case {
    const char* what;
    std::vector<chk::HistogramEntry> table;
    // The deviation divides by n - 1: for 100, 101, 101, 102 the squares add up to 2, and the root
    // of 2 / 3 is 0.8165. For one sample that divisor is 0, and the result has to be 0. The last
    // case adds up to about 16 billion, more than a DWORD holds.
    double mean, sd;
  } cases[] = {
      {"three codes", {{100, 1}, {101, 2}, {102, 1}}, 101, 0.81649658},
      {"one code many times", {{2048, 3000}}, 2048, 0},
      {"two codes", {{10, 1}, {20, 1}}, 15, 7.0710678},
      {"one sample", {{7, 1}}, 7, 0},
      {"empty table", {}, 0, 0},
      {"sums beyond 32 bits", {{4000000000u, 2}, {4000000002u, 2}}, 4000000001.0, 1.1547005},
  };
  for (const auto& c : cases) {
    // Starts at -1 so that the empty table passes only if a mean of 0 is really written.
    double mean = -1;
    double sd = Run(c.table, &mean, 0);
    EXPECT_NEAR(mean, c.mean, 1e-6) << c.what;
    EXPECT_NEAR(sd, c.sd, 1e-6) << c.what;
  }
  EXPECT_TRUE(out_.empty()) << "print 0 prints nothing";
}

TEST_F(StatisticsTest, Diagram) {
  double mean = 0;
  // Code 101 has 2 of the 4 samples, 50 %: eight marks of 6 % make 48, and the 2 left over stands
  // as a digit on top. The codes with 25 % get four marks and a 1.
  Run({{100, 1}, {101, 2}, {102, 1}}, &mean, 1);
  EXPECT_EQ(All(),
            "4 samples got 3 different values\n"
            "mean value: 101.000 standard deviation: 0.816\n"
            "\n"
            "  %^       \n"
            "   |       \n"
            " 60+       \n"
            "   |   2   \n"
            "   |   #   \n"
            "   |   #   \n"
            "   |   #   \n"
            " 30+  1#1  \n"
            "   |  ###  \n"
            "   |  ###  \n"
            "   |  ###  \n"
            "   |  ###  \n"
            "   +..-++->\n"
            " raw values\n"
            "\n"
            ". : <1.0%;    # : 6.0%\n");
}

// Codes below 1 % show as ".", the mean is labelled under its marker.
TEST_F(StatisticsTest, DiagramOfAWideSpread) {
  // 200 samples over the 21 codes from 1000 to 1020. A code stands in text column 6 + code - 1000.
  // The mean is 202098 / 200 = 1010.49, just under the half.
  std::vector<chk::HistogramEntry> table = {{1000, 1}, {1010, 100}, {1011, 98}, {1020, 1}};
  double mean = 0;
  Run(table, &mean, 1);
  std::vector<std::string> lines;
  // Picks the diagram lines by their width: 21 codes, 8 characters around them and the line break.
  // Indexes 0 to 11 are the bars from the top down, 12 is the axis and 13 the label.
  for (const auto& t : out_)
    if (t.size() == 21 + 8 + 1 && t.back() == '\n') lines.push_back(t.substr(0, t.size() - 1));
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[11][6], '.');        // code 1000: 0.5 %
  EXPECT_EQ(lines[11][6 + 20], '.');   // code 1020
  EXPECT_EQ(lines[11][6 + 10], '#');   // code 1010: 50 % in marks of 6 %
  EXPECT_EQ(lines[4][6 + 10], '#');
  EXPECT_EQ(lines[3][6 + 10], '2');
  EXPECT_EQ(lines[3][6 + 11], '1');    // code 1011: 49 % = 8 marks and 1
  EXPECT_EQ(lines[12][6 + 10], '+');   // mean 1010.5 rounds to 1010
  EXPECT_EQ(lines[13].substr(6 + 10 - 2, 4), "1010");
}

TEST_F(StatisticsTest, WideSpreadsAreTrimmedAroundTheMean) {
  // One sample for each code from 1000 up, so that the cut samples and their percentages can be
  // counted by hand.
  auto spread = [](DWORD codes) {
    std::vector<chk::HistogramEntry> t;
    for (DWORD i = 0; i < codes; ++i) t.push_back({1000 + i, 1});
    return t;
  };
  double mean = 0;
  Run(spread(73), &mean, 1);
  EXPECT_EQ(All().find("Need to trim"), std::string::npos);
  out_.clear();
  // One code more than fits. The window shrinks to 71 columns, 35 on each side of 1036, so code
  // 1000 falls off on the left and 1072 and 1073 on the right: 1 and 2 of 74 samples.
  Run(spread(74), &mean, 1);  // mean 1036.5: codes 1001..1071 are shown
  std::string all = All();
  EXPECT_NE(all.find("\nNeed to trim diagramm:\n"), std::string::npos);
  EXPECT_NE(all.find("cut 2 samples right from mean (=2.70%)\n"), std::string::npos);
  EXPECT_NE(all.find("cut 1 samples left from mean (=1.35%)\n"), std::string::npos);
  auto axis = std::find_if(out_.begin(), out_.end(), [](const std::string& t) { return t.rfind("   +..", 0) == 0; });
  ASSERT_NE(axis, out_.end());
  EXPECT_EQ(axis->size(), 71u + 8 + 1) << "71 columns of codes";
  EXPECT_EQ((*axis)[6 + 1036 - 1001], '+') << "the mean's marker";
}

TEST_F(StatisticsTest, EmptyTablePrintsNoDiagram) {
  double mean = -1;
  EXPECT_EQ(Run({}, &mean, 1), 0);
  EXPECT_EQ(mean, 0);
  EXPECT_EQ(All(), "0 samples got 0 different values\nmean value: 0.000 standard deviation: 0.000\n");
}

TEST(SamplesTest, SortAndValueChanges) {
  // The largest DWORD would come first if the values were compared as signed numbers.
  std::vector<DWORD> v = {3, 4294967295u, 1};
  chk::SortSamples(v.data(), 3);
  EXPECT_EQ(v, (std::vector<DWORD>{1, 3, 4294967295u}));
  std::vector<DWORD> many;
  // 1000 values below 613, so the sort also meets many duplicates.
  for (DWORD i = 0; i < 1000; ++i) many.push_back((i * 7919u) % 613u);
  std::vector<DWORD> sorted = many;
  std::sort(sorted.begin(), sorted.end());
  chk::SortSamples(many.data(), static_cast<int>(many.size()));
  EXPECT_EQ(many, sorted);
  chk::SortSamples(nullptr, 0);

  const DWORD series[] = {0, 5, 5, 7, 0, 7};
  EXPECT_EQ(chk::CountValueChanges(series, 6, 0), 2);
  // The series holds no 9, so all four changes count: 0 to 5, 5 to 7, 7 to 0 and 0 to 7. With 0 as
  // the third argument only two do. The repeated 5 is no change in either call.
  EXPECT_EQ(chk::CountValueChanges(series, 6, 9), 4);
  EXPECT_EQ(chk::CountValueChanges(series, 0, 9), 0);
}

}  // namespace
