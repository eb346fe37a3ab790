// What the analog-input pages have in common, the input modules' (tarbus/ain.h) and the
// mixed modules' (tarbus/mixed.h): the input ranges' texts and chart axes as one table with
// a column of the families that know each, the list's columns and a reading's cells, the
// strip chart's start, the periodic reading's timer and repetition period, and reopening a
// channel with its calibration data where the module has it. Free of any variant: each page
// passes what its own has.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <functional>

#include "module_info.h"
#include "tarbus/graph_wnd.h"

namespace tarbus {

// The pages that know a range code, as bits.
enum RangeFamily : BYTE {
  kTA01Ranges = 1,  // the T-A01 family
  kTA05Ranges = 2,
  kTM02Ranges = 4,
  kTM01Ranges = 8,
};

// An input range: its code, its list text and unit, the strip chart's unit and limits, and
// the families whose lists (texts) and charts (axis) know it.
struct InputRange {
  WORD code;
  const char* text;
  const char* unit;
  const char* axisUnit;
  double low, high;
  BYTE texts, axes;
};
// The range's row when the family's list knows its text; null otherwise.
const InputRange* RangeText(WORD code, BYTE family);
// The range's row when the family's chart knows its axis; null otherwise.
const InputRange* RangeAxis(WORD code, BYTE family);

// A column of a channel list.
struct ListColumn {
  const char* title;
  int width;
};
// The list's columns: the first `left` left-aligned, the others centred.
void InsertColumns(CListCtrl& list, const ListColumn* columns, int count, int left = 1);
// A reading in its row: the converted value in `column` (by `format`), the driver's value
// in hexadecimal (by `hexFormat`) in `hexColumn`.
void ShowReading(CListCtrl& list, int row, int column, double converted, const char* format, int hexColumn, INT32 value,
                 const char* hexFormat = "%X");
// The converter's raw code in its row: "%d" of `value` in `column`, "%X" of `hex` beside.
void ShowRawCode(CListCtrl& list, int row, int column, int value, unsigned hex);

// The strip chart over the page's placeholder control, at -1 .. 1 without labels.
void CreateStripChart(CGraphWnd& graph, CWnd* page, int placeholder);
// The chart's y range (one decimal) and its labels.
void SetStripChart(CGraphWnd& graph, double low, double high, const char* x, const char* y);

// The periodic reading's window timer.
inline constexpr UINT_PTR kReadingTimer = 1;
// Enter in the repetition edit `edit` (with the focus there unless `anywhere`): the edit's
// value read as a signed number and kept in 16 bits; below 10 ms it becomes 10 and the edit
// shows "10". The new period takes effect when the timer next starts.
void TakeRepetitionPeriod(CWnd* page, const MSG* msg, int edit, bool anywhere, WORD* period);
// After a timed reading: a failed one (nonzero) unchecks the box `box`; otherwise the next
// reading is due a period on.
void ContinueReading(CWnd* page, int box, int result, WORD period, UINT_PTR* timer);

// Opens a channel with its calibration data, else (the error cleared, `markUncorrected`
// run) without; the code of the last open.
WORD OpenElseUncorrected(const std::function<WORD()>& open, const std::function<void()>& markUncorrected);
// Closes a channel and opens it again: first calibrated (`mark(false)`), else uncorrected
// (`mark(true)`). A failed close, or a failed second open, is cleared and shown and its code
// returned (*closeFailed tells which); 0 when the channel runs again.
WORD ReopenChannel(CModuleInfo* module, const std::function<WORD()>& close, const std::function<WORD()>& open,
                   const std::function<void(bool uncorrected)>& mark, bool* closeFailed = nullptr);

}  // namespace tarbus
