// The statistics pages' evaluation alone: the histogram in signed and unsigned order, the
// mean and deviation of sums past 32 bits, one sample, and the list's lines.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tarbus/statistics.h"

namespace {

using tarbus::Evaluate;
using tarbus::HistogramEntry;

std::vector<std::pair<INT32, INT32>> Entries(const tarbus::Evaluation& e) {
  std::vector<std::pair<INT32, INT32>> out;
  for (const HistogramEntry& h : e.entries) out.push_back({h.value, h.count});
  return out;
}

TEST(StatisticsEvaluation, EntriesAreAscendingInThePagesOrderOnePerDistinctValue) {
  struct Case {
    std::vector<INT32> samples;
    bool isSigned;
    std::vector<std::pair<INT32, INT32>> entries;
    double mean;
  } cases[] = {
      {{5, -3, 0, 5, -3, 5}, true, {{-3, 2}, {0, 1}, {5, 3}}, 1.5},
      {{5, -3, 0, 5, -3, 5}, false, {{0, 1}, {5, 3}, {-3, 2}}, (2.0 * 4294967293.0 + 15.0) / 6},
      {{7, 7, 7}, true, {{7, 3}}, 7},
  };
  for (Case& c : cases) {
    const tarbus::Evaluation e = Evaluate(c.samples.data(), int(c.samples.size()), c.isSigned);
    EXPECT_EQ(Entries(e), c.entries);
    EXPECT_DOUBLE_EQ(e.mean, c.mean);
    EXPECT_EQ(e.measured, int(c.samples.size()));
  }
}

// W and S in 64 bits: 100,000 samples 43,000 codes apart (and 32-bit unsigned codes) give
// the mean exactly.
TEST(StatisticsEvaluation, SumsPastThirtyTwoBitsGiveTheRightMeanAndDeviation) {
  const HistogramEntry spread[] = {{-21500, 50000}, {21500, 50000}};
  double mean = 1;
  const double deviation = tarbus::ComputeStatistics(2, spread, &mean, true);
  EXPECT_DOUBLE_EQ(mean, 0.0);
  EXPECT_NEAR(deviation, 21500.1075, 1e-3);
  const HistogramEntry wide[] = {{0, 3}, {INT32(0xFFFFFF00u), 3}};
  tarbus::ComputeStatistics(2, wide, &mean, false);
  EXPECT_DOUBLE_EQ(mean, 4294967040.0 / 2);
}

// One sample: one entry of count 1, y from 0, a deviation that is not a number, shown
// with 0 as its hexadecimal; no samples: nothing evaluated.
TEST(StatisticsEvaluation, OneSampleAndNone) {
  INT32 one[] = {42};
  const tarbus::Evaluation e = Evaluate(one, 1, true);
  EXPECT_TRUE(std::isnan(e.deviation));
  EXPECT_EQ(e.yLow, 0.0);
  const std::vector<CString> lines = tarbus::ResultLines(e, "%.2f");
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(std::string(lines[0]), "Mean Value: \t\t42.00 (0x2A)");
  EXPECT_EQ(std::string(lines[1]).substr(std::string(lines[1]).size() - 5), "(0x0)");
  EXPECT_EQ(std::string(lines[15]), "42 (0x2A)\t\t1");
  EXPECT_TRUE(Evaluate(one, 0, true).entries.empty());
}

}  // namespace
