// Sample statistics (see chk/statistics.h).
#include "chk/statistics.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "chk/report.h"

namespace chk {
namespace {

// Summarizes a histogram of integer samples as a mean and standard deviation, optionally drawn as
// a text diagram, and offers two helpers for raw sample arrays. AinStatistics takes one pass for
// the mean and a second for range, peak and deviation, then hands these to PrintDiagram. The
// diagram is composed in an array of strings before it is printed, so a later write replaces an
// earlier one in the same cell.
constexpr int kLines = 14;
constexpr int kMaxColumns = 80;
constexpr int kFirstBarColumn = 6;

// The mean rounded: a fraction above one half rounds up.
int64_t Round(double v) {
  double whole = std::floor(v);
  return static_cast<int64_t>(v - whole > 0.5 ? whole + 1 : whole);
}

// Columns outside the line are dropped, so callers can place labels and markers near the edges
// without clipping them first.
void Put(std::string& line, int64_t column, char c) {
  if (column >= 0 && column < static_cast<int64_t>(line.size())) line[static_cast<size_t>(column)] = c;
}
void PutText(std::string& line, int64_t column, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) Put(line, column + static_cast<int64_t>(i), text[i]);
}
// Truncates, and caps at 9 because a unit can reach 11: a remainder of 10.4 must still fit one
// character.
char Digit(double v) {
  int d = static_cast<int>(v);
  return static_cast<char>('0' + (d > 9 ? 9 : d));
}

void PrintDiagram(TestParams* p, DWORD entries, const HistogramEntry* table, double total, double mean, double sd,
                  int64_t lo, int64_t hi, double topPct) {
  int64_t width = hi - lo + 1;
  // At most 73 values fit untrimmed. A wider range becomes a window around the mean: 100.4 gives
  // 65 to 135. The bounds are signed because a mean below 35 can put lo under zero.
  if (width + 7 > kMaxColumns) {
    Print(p, "\n");
    Print(p, "Need to trim diagramm:\n");
    lo = static_cast<int64_t>(mean - 35);
    hi = static_cast<int64_t>(mean + 35);
    width = 71;
    int right = 0, left = 0;
    double rightPct = 0, leftPct = 0;
    for (DWORD i = 0; i < entries; ++i) {
      double pct = table[i].count / total * 100;
      if (table[i].value > hi) ++right, rightPct += pct;
      if (table[i].value < lo) ++left, leftPct += pct;
    }
    Print(p, "cut %d samples right from mean (=%0.2f%%)\n", right, rightPct);
    Print(p, "cut %d samples left from mean (=%0.2f%%)\n", left, leftPct);
  }
  // Larger than a tenth of the peak percentage, so the tallest bar has at most 9 full marks and
  // its remainder still has a row. A peak of 75 gives unit 8: nine marks and a remainder of 3.
  int unit = static_cast<int>((topPct + 10) / 10);

  std::string lines[kLines];
  for (int i = 0; i < kLines; ++i) {
    lines[i].assign(static_cast<size_t>(width + 8), ' ');
    char head[16];
    if (i == 0) std::snprintf(head, sizeof head, "  %%^");
    else if (i == 2) std::snprintf(head, sizeof head, "%3d+", unit * 10);
    else if (i == 7) std::snprintf(head, sizeof head, "%3d+", unit * 5);
    else if (i == 13) std::snprintf(head, sizeof head, "    ");
    else std::snprintf(head, sizeof head, "   |");
    PutText(lines[i], 0, head);
  }
  lines[12] = "   +.." + std::string(static_cast<size_t>(width + 1), '-') + ">";

  // Markers of the mean and of one deviation either side.
  int64_t rounded = Round(mean);
  int64_t column = kFirstBarColumn + rounded - lo;
  if (column < kMaxColumns) Put(lines[12], column, '+');
  std::string label = std::to_string(rounded);
  PutText(lines[13], column - static_cast<int64_t>(label.size() / 2), label);
  if (static_cast<int64_t>(mean + sd) < hi) {
    int64_t c = kFirstBarColumn + Round(mean + sd) - lo;
    if (c < kMaxColumns) Put(lines[12], c, '+');
  }
  if (static_cast<int64_t>(mean - sd) > lo) {
    int64_t c = kFirstBarColumn + Round(mean - sd) - lo;
    if (c < kMaxColumns) Put(lines[12], c, '+');
  }
  PutText(lines[13], width + 7 - 9, "raw values");

  // Bars: "#" per `unit` percent from the bottom line up, the rest as a digit or ".".
  for (DWORD i = 0; i < entries; ++i) {
    int64_t v = table[i].value;
    if (v < lo || v > hi) continue;
    int64_t c = kFirstBarColumn + v - lo;
    double pct = table[i].count / total * 100;
    if (pct < 1) {
      if (pct > 0) Put(lines[11], c, '.');
    } else if (pct < unit) {
      Put(lines[11], c, Digit(pct));
    } else {
      // With unit 8, a share of 25 percent fills rows 11 to 9 and leaves the digit 1 in row 8.
      int g = static_cast<int>(pct / unit);
      for (int line = 11; line >= 12 - g && line >= 0; --line) Put(lines[line], c, '#');
      double rest = pct - g * unit;
      int at = 11 - g;
      if (at >= 0) {
        if (rest > 0 && rest < 1) Put(lines[at], c, '.');
        else if (rest >= 1 && rest < unit) Put(lines[at], c, Digit(rest));
      }
    }
  }

  Print(p, "\n");
  for (const auto& line : lines) Print(p, "%s\n", line.c_str());
  Print(p, "\n");
  Print(p, ". : <1.0%%;    # : %0.1f%%\n", static_cast<double>(unit));
}

// The quicksort of the sort helper over [lo, hi].
void Quicksort(DWORD* v, int lo, int hi) {
  // Each partition leaves lo..j at or below the pivot and i..hi at or above it. The left part is
  // sorted by recursion, the right by the next turn of this loop.
  while (lo < hi) {
    DWORD pivot = v[(lo + hi) / 2];
    int i = lo, j = hi;
    while (i <= j) {
      while (v[i] < pivot) ++i;
      while (v[j] > pivot) --j;
      if (i <= j) {
        std::swap(v[i], v[j]);
        ++i;
        --j;
      }
    }
    if (lo < j) Quicksort(v, lo, j);
    lo = i;
  }
}

}  // namespace

// Weights each value by its count: 10 three times and 12 once give mean 10.5, squared deviations
// of 3.0 in total and a deviation of 1. The results are the same whether or not printing is on,
// and mean may be null.
double AinStatistics(TestParams* params, DWORD entries, const HistogramEntry* table, double* mean, int print) {
  uint64_t total = 0, sum = 0;
  for (DWORD i = 0; table && i < entries; ++i) {
    total += table[i].count;
    sum += static_cast<uint64_t>(table[i].value) * table[i].count;
  }
  if (!table) entries = 0;
  double m = total ? static_cast<double>(sum) / static_cast<double>(total) : 0;
  DWORD lo = 0, hi = 0, top = 0;
  double acc = 0;
  for (DWORD i = 0; i < entries; ++i) {
    if (i == 0 || table[i].value > hi) hi = table[i].value;
    if (i == 0 || table[i].value < lo) lo = table[i].value;
    if (table[i].count > top) top = table[i].count;
    double d = table[i].value - m;
    acc += table[i].count * d * d;
  }
  // A deviation needs two samples; fewer give 0.
  double sd = total > 1 ? std::sqrt(acc / static_cast<double>(total - 1)) : 0;
  if (mean) *mean = m;
  if (!print) return sd;
  Print(params, "%d samples got %d different values\n", static_cast<int>(total), static_cast<int>(entries));
  Print(params, "mean value: %0.3f standard deviation: %0.3f\n", m, sd);
  // Also reached when all counts are zero; the percentages below divide by total.
  if (total == 0) return sd;  // nothing to draw
  double topPct = static_cast<double>(top) / static_cast<double>(total) * 100;
  PrintDiagram(params, entries, table, static_cast<double>(total), m, sd, lo, hi, topPct);
  return sd;
}

void SortSamples(DWORD* values, int count) {
  if (values && count > 1) Quicksort(values, 0, count - 1);
}

// Counts values that differ from the last one counted. Entries equal to key are skipped without
// resetting that value, and leading zeros don't count: with key 9, the values 0 5 5 9 5 7 give 2.
int CountValueChanges(const DWORD* values, int count, DWORD key) {
  int n = 0;
  DWORD last = 0;
  for (int i = 0; values && i < count; ++i) {
    if (values[i] == key || values[i] == last) continue;
    ++n;
    last = values[i];
  }
  return n;
}

}  // namespace chk
