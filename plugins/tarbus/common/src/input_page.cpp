// What the analog-input pages have in common (tarbus/input_page.h).
#include "tarbus/input_page.h"

#include "tarbus/power.h"

namespace tarbus {

namespace {

constexpr BYTE kAll = kTA01Ranges | kTA05Ranges | kTM02Ranges | kTM01Ranges;
constexpr BYTE kMixed = kTM02Ranges | kTM01Ranges;
constexpr BYTE kConverter = kTA01Ranges | kTM01Ranges;  // the 14-bit converters' ranges

// The two masks at the end of a row name the families that find it, the first for RangeText, the
// second for RangeAxis: code 37 gives kTA05Ranges an axis of 0 to 5 but no text. Row 36 has a null
// text and a text mask of 0, so RangeText cannot hand that null out. Codes must stay unique,
// because both lookups stop at the first match.
constexpr InputRange kRanges[] = {
    {36, nullptr, "[V]", "Volt", 0, 2.5, 0, kTA01Ranges | kTA05Ranges},
    {37, "0 ... 5 V", "[V]", "Volt", 0, 5, kMixed, kAll},
    {38, "0 ... 10 V", "[V]", "Volt", 0, 10, kMixed, kMixed},
    {99, "-1.25 ... 1.25 V", "[V]", "Volt", -1.25, 1.25, kConverter, kConverter},
    {100, "-2.5 ... 2.5 V", "[V]", "Volt", -2.5, 2.5, kConverter, kConverter},
    {101, "-5 ... 5 V", "[V]", "Volt", -5, 5, kTA01Ranges | kMixed, kAll},
    {102, "-10 ... 10 V", "[V]", "Volt", -10, 10, kTA01Ranges | kMixed, kAll},
    {103, "-2 ... 2 V", "[V]", "Volt", -2, 2, kConverter, kConverter},
    {104, "-1 ... 1 V", "[V]", "Volt", -1, 1, kConverter, kConverter},
    {105, "-500 ... 500 mV", "[mV]", "mV", -500, 500, kConverter, kConverter},
    {106, "-250 ... 250 mV", "[mV]", "mV", -250, 250, kConverter, kConverter},
    {108, "-50 ... 50 V", "[V]", "Volt", -50, 50, kTA01Ranges, kTA01Ranges},
    {109, "-25 ... 25 V", "[V]", "Volt", -25, 25, kTA01Ranges, kTA01Ranges},
    {129, "0 ... 20 mA", "[mA]", "mA", 0, 20, kTA01Ranges | kMixed, kTA01Ranges | kMixed},
};

}  // namespace

// Null means an unknown code or a family outside the row's mask, so callers test for it. A hit
// points into the static table and is not to be freed.
const InputRange* RangeText(WORD code, BYTE family) {
  for (const InputRange& r : kRanges)
    if (r.code == code) return r.texts & family ? &r : nullptr;
  return nullptr;
}

const InputRange* RangeAxis(WORD code, BYTE family) {
  for (const InputRange& r : kRanges)
    if (r.code == code) return r.axes & family ? &r : nullptr;
  return nullptr;
}

void InsertColumns(CListCtrl& list, const ListColumn* columns, int count, int left) {
  for (int c = 0; c < count; ++c)
    list.InsertColumn(c, columns[c].title, c < left ? LVCFMT_LEFT : LVCFMT_CENTER, columns[c].width);
}

void ShowReading(CListCtrl& list, int row, int column, double converted, const char* format, int hexColumn, INT32 value,
                 const char* hexFormat) {
  CString text;
  text.Format(format, converted);
  list.SetItemText(row, column, text);
  text.Format(hexFormat, value);
  list.SetItemText(row, hexColumn, text);
}

// The signed value and the hex word come separately because a sign-extended number would print
// extra digits: a 12-bit 0FFF on a bipolar range shows as -1 and FFF.
void ShowRawCode(CListCtrl& list, int row, int column, int value, unsigned hex) {
  CString text;
  text.Format("%d", value);
  list.SetItemText(row, column, text);
  text.Format("%X", hex);
  list.SetItemText(row, column + 1, text);
}

void CreateStripChart(CGraphWnd& graph, CWnd* page, int placeholder) {
  CRect place;
  page->GetDlgItem(placeholder)->GetWindowRect(&place);
  // GetWindowRect answers in screen coordinates, but a child window is placed in its parent's
  // client coordinates.
  page->ScreenToClient(&place);
  graph.Create(WS_CHILD | WS_VISIBLE, place, page, 0);
  SetStripChart(graph, -1.0, 1.0, "", "");
}

void SetStripChart(CGraphWnd& graph, double low, double high, const char* x, const char* y) {
  graph.SetYRange(low, high, 1);
  graph.SetXLabel(x);
  graph.SetYLabel(y);
}

void TakeRepetitionPeriod(CWnd* page, const MSG* msg, int edit, bool anywhere, WORD* period) {
  CWnd* field = page->GetDlgItem(edit);
  if (msg->message != WM_KEYDOWN || msg->wParam != VK_RETURN || !field) return;
  if (!anywhere && ::GetFocus() != field->GetSafeHwnd()) return;
  *period = WORD(INT32(page->GetDlgItemInt(edit, nullptr, TRUE)));
  // An empty or non-numeric field reads as 0 and so becomes 10 here.
  if (*period < 10) {
    *period = 10;
    page->SetDlgItemText(edit, "10");
  }
}

// OnTimer kills the timer before it reads, so a slow reading cannot pile up ticks, and after a
// failure no timer is left running.
void ContinueReading(CWnd* page, int box, int result, WORD period, UINT_PTR* timer) {
  if (result != 0) page->CheckDlgButton(box, BST_UNCHECKED);
  else *timer = page->SetTimer(kReadingTimer, period, nullptr);
}

// Whatever the first failure was, there is one more try; `markUncorrected` must change the record
// that `open` uses. The error of the second try is left for the caller to clear.
WORD OpenElseUncorrected(const std::function<WORD()>& open, const std::function<void()>& markUncorrected) {
  WORD code = open();
  if (code) {
    ClearError();
    markUncorrected();
    code = open();
  }
  return code;
}

// A failed close returns before `mark` runs, so the record keeps its flags; `closeFailed`, which
// may be null, tells that case from a failed open.
WORD ReopenChannel(CModuleInfo* module, const std::function<WORD()>& close, const std::function<WORD()>& open,
                   const std::function<void(bool uncorrected)>& mark, bool* closeFailed) {
  if (closeFailed) *closeFailed = false;
  if (const WORD code = close()) {
    ClearError();
    module->ShowError(code);
    if (closeFailed) *closeFailed = true;
    return code;
  }
  // Without this, the first open of a channel marked uncorrected would not try the calibration
  // data again.
  mark(false);
  if (const WORD code = OpenElseUncorrected(open, [&] { mark(true); })) {
    ClearError();
    module->ShowError(code);
    return code;
  }
  return 0;
}

}  // namespace tarbus
