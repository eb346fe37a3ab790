// The statistics pages' evaluation: histogram, mean and deviation, result list, drawing.
#include "tarbus/statistics.h"

#include <afxwin.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "tarbus/graph_wnd.h"

namespace tarbus {

// Turns raw 32-bit samples into a histogram with mean and deviation, then presents it as text
// lines and as a plot. Evaluate sorts the samples, merges equal neighbours into entries and calls
// ComputeStatistics; ResultLines and DrawResult work from the resulting Evaluation. The isSigned
// flag must be the same throughout, as it decides both the order and the numeric value of a
// sample.
int64_t RoundToNearestWide(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::ceil(value - 0.5);
  constexpr double kLimit = 9.2e18;
  return int64_t(std::clamp(r, -kLimit, kLimit));
}

// Sums are taken relative to the smallest value a, which keeps them small. For value 10 once and
// 12 three times: a = 10, s = 4, w = 6, m = 1.5, so the mean is 11.5; q = 2.25 + 3 x 0.25 = 3 and
// the deviation is sqrt(3 / 3) = 1.
double ComputeStatistics(int entryCount, const HistogramEntry* entries, double* mean, bool isSigned) {
  if (entryCount < 1) {
    *mean = std::numeric_limits<double>::quiet_NaN();
    return std::numeric_limits<double>::quiet_NaN();
  }
  int64_t a = SampleValue(entries[0].value, isSigned);
  for (int i = 1; i < entryCount; ++i) a = std::min(a, SampleValue(entries[i].value, isSigned));
  int64_t s = 0, w = 0;
  for (int i = 0; i < entryCount; ++i) {
    s += entries[i].count;
    w += (SampleValue(entries[i].value, isSigned) - a) * int64_t(entries[i].count);
  }
  const double m = double(w) / double(s);
  double q = 0;
  for (int i = 0; i < entryCount; ++i) {
    const double d = double(SampleValue(entries[i].value, isSigned) - a) - m;
    q += double(entries[i].count) * d * d;
  }
  *mean = double(a) + m;
  // Dividing by s - 1 gives the sample deviation; a single sample yields 0 / 0, which is NaN.
  return std::sqrt(q / double(s - 1));
}

// Sorts the caller's buffer in place, so the order of measurement is lost. A count of zero or less
// returns before any entry is made.
Evaluation Evaluate(INT32* samples, int count, bool isSigned) {
  Evaluation e;
  e.measured = std::max(count, 0);
  if (e.measured == 0) return e;
  if (isSigned) {
    std::sort(samples, samples + count);
  } else {
    // Compared as unsigned, 0xFFFFFFFF sorts after 1, so the first and last entries are the true
    // minimum and maximum.
    std::sort(samples, samples + count, [](INT32 x, INT32 y) { return uint32_t(x) < uint32_t(y); });
  }
  for (int i = 0; i < count; ++i) {
    if (e.entries.empty() || e.entries.back().value != samples[i]) e.entries.push_back({samples[i], 0});
    ++e.entries.back().count;
  }
  e.deviation = ComputeStatistics(int(e.entries.size()), e.entries.data(), &e.mean, isSigned);
  e.xMinimum = double(SampleValue(e.entries.front().value, isSigned));
  e.xMaximum = double(SampleValue(e.entries.back().value, isSigned));
  for (const HistogramEntry& entry : e.entries) e.largestCount = std::max(e.largestCount, entry.count);
  // When no value occurs twice the axis starts at 0, so that points with a count of 1 stand above
  // it.
  e.yLow = e.largestCount == 1 ? 0.0 : 1.0;
  return e;
}

// xFormat must hold exactly one floating-point conversion, because a double is passed for it ahead
// of the hexadecimal value.
std::vector<CString> ResultLines(const Evaluation& e, const char* xFormat) {
  std::vector<CString> lines;
  lines.reserve(e.entries.size() + 16);
  auto line = [&](const CString& format, auto... args) {
    CString text;
    text.Format(format, args...);
    lines.push_back(text);
  };
  // Keeps the low 32 bits of the rounded value, so -1.0 appears as FFFFFFFF; NaN becomes 0.
  auto hex = [](double v) { return unsigned(RoundToNearestWide(v)); };
  line("Mean Value: \t\t%.2f (0x%X)", e.mean, hex(e.mean));
  line("Standart Deviation:\t\t%.2f (0x%X)", e.deviation, hex(e.deviation));
  lines.push_back(" ");
  const CString x = CString(xFormat) + " (0x%X)";
  line("Minimum X-Value:\t\t" + x, e.xMinimum, hex(e.xMinimum));
  line("Maximum X-Value:\t\t" + x, e.xMaximum, hex(e.xMaximum));
  line("Range X-Axis:\t\t" + x, e.xMaximum - e.xMinimum, hex(e.xMaximum - e.xMinimum));
  lines.push_back(" ");
  line("Minimum Y-Value:\t\t%d", RoundToNearest(e.yLow));
  line("Maximum Y-Value:\t\t%d", e.largestCount);
  lines.push_back(" ");
  line("Amount of measured Values:\t%d", e.measured);
  line("Amount of different Values:\t%d", int(e.entries.size()));
  lines.push_back(" ");
  lines.push_back("VALUE\t\t     COUNTED");
  lines.push_back(CString('-', 53));
  for (const HistogramEntry& entry : e.entries) line("%d (0x%X)\t\t%d", entry.value, unsigned(entry.value), entry.count);
  return lines;
}

void ListResult(HWND list, const std::vector<CString>& lines) {
  // Filled without a redraw per line (each line would update the scroll bar), then shown once.
  ::SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const CString& text : lines) ::SendMessageA(list, LB_ADDSTRING, 0, LPARAM(LPCSTR(text)));
  ::SendMessageA(list, WM_SETREDRAW, TRUE, 0);
}

void DrawResult(CGraphWnd& graph, const Evaluation& e, bool isSigned, bool hexadecimalY) {
  const double top = e.largestCount + 2.0;
  double low = e.xMinimum, high = e.xMaximum;
  // A single distinct value would give an axis of no width; 5 is therefore drawn on a scale from 4
  // to 6.
  if (low == high) low -= 1, high += 1;
  graph.SetXLabel("Measured Values");
  graph.SetYLabel("Occurances");
  graph.SetScale(low, high, e.yLow, top, hexadecimalY);
  for (const HistogramEntry& entry : e.entries) graph.PlotPoint(double(SampleValue(entry.value, isSigned)), entry.count, 'C');
  graph.DrawMarkerLine(e.mean, top, 2, PS_SOLID);
  graph.DrawMarkerLine(e.mean + e.deviation, top, 1, PS_DASH);
  graph.DrawMarkerLine(e.mean - e.deviation, top, 1, PS_DASH);
}

}  // namespace tarbus
