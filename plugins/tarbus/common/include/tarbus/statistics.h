// The evaluation of the analog-input plug-ins' statistics pages: a run's samples sorted
// into a histogram (one entry per distinct value, ascending), their mean and sample
// standard deviation, listed in the page's result list and drawn into its graph window
// with lines at the mean and at one deviation either side. One hidden source beside the
// graph window; the pages give the order of their samples (signed or unsigned), the format
// of their x values and whether the y labels are hexadecimal.
#pragma once

#include <cstdint>
#include <vector>

#include "mfc/string.h"
#include "win32/types.h"

class CGraphWnd;

namespace tarbus {

// Samples of one value and how many there are.
struct HistogramEntry {
  INT32 value;
  INT32 count;
};

// A sample as the page's order reads it (unsigned pages: the 32 bits as an unsigned number).
inline int64_t SampleValue(INT32 sample, bool isSigned) {
  return isSigned ? int64_t(sample) : int64_t(uint32_t(sample));
}

// The nearest whole number as RoundToNearest rounds (an exact half goes to the lower one),
// wide enough for an unsigned page's 32-bit values; a value that is not a number gives 0.
int64_t RoundToNearestWide(double value);

// The mean through `mean` and the sample standard deviation of the entries: the counts
// and the values' distances from the smallest one summed in 64 bits, so that no count of
// samples spread over the whole range overflows them. One sample gives a deviation that
// is not a number.
double ComputeStatistics(int entryCount, const HistogramEntry* entries, double* mean, bool isSigned);

struct Evaluation {
  std::vector<HistogramEntry> entries;  // ascending in the page's order
  int measured = 0;                     // samples evaluated
  double mean = 0, deviation = 0;
  double xMinimum = 0, xMaximum = 0;    // smallest and largest value
  double yLow = 0;                      // 0 when no value occurs more than once, else 1
  int largestCount = 0;
};

// Sorts the first `count` samples in the page's order (in place) and evaluates them.
Evaluation Evaluate(INT32* samples, int count, bool isSigned);

// The result list's lines: the statistics, then one line per entry ("%d (0x%X)\t\t%d").
// `xFormat` is the page's format of the x values ("%.2f", "%.0f", "%f").
std::vector<CString> ResultLines(const Evaluation& evaluation, const char* xFormat);
// The list box emptied and filled with the lines, redrawn once.
void ListResult(HWND list, const std::vector<CString>& lines);

// The histogram drawn: the scale (one value widened by 1 on either side, so that a run of
// equal samples still has an x range), a cross per entry, the mean's solid line and the
// deviation's dashed lines from the top of the plot.
void DrawResult(CGraphWnd& graph, const Evaluation& evaluation, bool isSigned, bool hexadecimalY);

}  // namespace tarbus
