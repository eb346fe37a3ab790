// The T-A06's expert page "Frequ. resp.": a channel's filter frequency swept from a lower to
// an upper limit in steps, one averaged reading at each, listed and drawn over a grid of 21
// frequency lines as a line, dots or crosses. A sweep takes its channel as a statistics run
// does (tarbus/ain.h).
#include <afxwin.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tarbus/ain.h"
#include "user/resource.h"

namespace {

// Sweeps one channel's filter frequency and shows how its reading changes. OnStart checks the
// limits and step, then for each frequency fills the run record, opens the channel, takes a
// reading through MeasurePoint and closes it again; the collected values are listed and plotted
// together at the end. The display type chosen by the radio buttons is looked at only while
// plotting. An abort ends the sweep early but keeps the points measured so far.
constexpr int kPage = 4004;
constexpr int kChannelCombo = 4005, kStart = 4006, kThresholdCombo = 4007, kOversamplingCombo = 4008, kResult = 4010;  // as on the statistics page
constexpr int kLower = 4018, kUpper = 4019, kStep = 4025, kLine = 4031, kPoint = 4032, kCross = 4033, kGraphFrame = 8004;
constexpr int64_t kMaximumFrequency = 42000;

using namespace user::dlg;
constexpr DWORD kCombo = tarbus::ain_style::kDropDownList | kTabStop;
constexpr DWORD kNumber = 0x2000u | kTabStop;
constexpr DWORD kResultList = 0x0080u | 0x0100u | 0x00200000u | kBorder;
const user::DialogItem kItems[] = {
    LText("Select channel", -1, {7, 9, 60, 8}),
    ComboBox(kChannelCombo, {70, 7, 90, 100}, kCombo),
    LText("Oversampling (SW)", -1, {7, 27, 60, 8}),
    ComboBox(kOversamplingCombo, {70, 25, 90, 100}, kCombo),
    LText("Threshold (LSB)", -1, {7, 45, 60, 8}),
    ComboBox(kThresholdCombo, {70, 43, 90, 100}, kCombo),
    GroupBox("Sample frequency", -1, {7, 60, 160, 58}),
    LText("Lower Limit (Hz)", -1, {14, 73, 60, 8}),
    EditText(kLower, {90, 71, 70, 12}, kNumber),
    LText("Upper Limit (Hz)", -1, {14, 88, 60, 8}),
    EditText(kUpper, {90, 86, 70, 12}, kTabStop),
    LText("Stepping (Hz)", -1, {14, 103, 60, 8}),
    EditText(kStep, {90, 101, 70, 12}, kNumber),
    GroupBox("Display type", -1, {7, 120, 160, 24}),
    RadioButton("Line", kLine, {14, 130, 40, 10}, kGroup | kTabStop),
    RadioButton("Point", kPoint, {60, 130, 40, 10}),
    RadioButton("Cross", kCross, {106, 130, 40, 10}),
    PushButton("Start", kStart, {7, 148, 50, 14}),
    ListBox(kResult, {7, 166, 160, 98}, kResultList | kTabStop),
    LText("", kGraphFrame, {175, 7, 198, 257}, tarbus::ain_style::kFrame),
};
const user::DialogTemplate kTemplate = {
    .style = tarbus::ain_style::kPage,
    .rect = {0, 0, 380, 270},
    .caption = "Frequ. resp.",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kItems,
};
const user::DialogEntry kDialogs[] = {{kPage, &kTemplate}};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

}  // namespace

class CFrequencyResponse : public CRunPage {
  DECLARE_DYNCREATE(CFrequencyResponse)

 public:
  // DECLARE_DYNCREATE needs this constructor; the page has no context then, so
  // NewFrequencyResponsePage uses the other one.
  CFrequencyResponse() : CRunPage(kPage, nullptr) {}
  explicit CFrequencyResponse(CModuleContext* moduleContext) : CRunPage(kPage, moduleContext) {}

  // One averaged reading of the open channel, the low bits cleared; -1 when it failed or the
  // channel is closed.
  int MeasurePoint(int channel, int shift, int oversampling);

  int displayType = -1;  // 0 line, 1 points, 2 crosses

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnStart();
  afx_msg void OnLine() { displayType = 0; }
  afx_msg void OnPoint() { displayType = 1; }
  afx_msg void OnCross() { displayType = 2; }
  DECLARE_MESSAGE_MAP()

 private:
  void Line(const CString& text) { resultList.AddString(text); }
};

IMPLEMENT_DYNCREATE(CFrequencyResponse, CRunPage)

BEGIN_MESSAGE_MAP(CFrequencyResponse, CRunPage)
ON_BN_CLICKED(kStart, OnStart)
ON_BN_CLICKED(kLine, OnLine)
ON_BN_CLICKED(kPoint, OnPoint)
ON_BN_CLICKED(kCross, OnCross)
END_MESSAGE_MAP()

CPropertyPage* NewFrequencyResponsePage(CModuleContext* context) { return new CFrequencyResponse(context); }

BOOL CFrequencyResponse::OnInitDialog() {
  CRunPage::OnInitDialog();
  SetDlgItemText(kStep, "100");
  SetDlgItemText(kLower, "1000");
  SetDlgItemText(kUpper, "42000");
  InitRun(0, "ADC-value", "Frequency");
  // CheckRadioButton sends no click, so OnLine does not run and displayType is set by hand.
  CheckRadioButton(kLine, kCross, kLine);
  displayType = 0;
  UpdateWindow();
  return TRUE;
}

// The channel must have been opened for the wanted frequency. The wait is per point: the default
// sweep of 1000 to 42000 Hz by 100 has 411 points and so waits more than 205 seconds.
int CFrequencyResponse::MeasurePoint(int c, int shift, int oversampling) {
  if (context->openFlags[c] == 0) return -1;
  ::Sleep(500);  // the filter settles at the new frequency
  INT32 value = 0;
  if (WORD code = tarbus::ReadSample(context, DWORD(c), shift, oversampling, &value)) {
    context->ShowError(code);
    return -1;
  }
  return value;
}

void CFrequencyResponse::OnStart() {
  // A request left from an earlier run would end this one at once.
  aborted.store(false);
  resultList.ResetContent();
  const int64_t step = tarbus::EditNumber(this, kStep);
  // A step of 0 would divide by zero below, and the sweep would not advance.
  if (step < 1) {
    Line("Geben Sie bitte Ablaufschritt.");
    return;
  }
  const int shift = Shift();
  const int oversampling = Oversampling();
  const int64_t lower = tarbus::EditNumber(this, kLower);
  if (lower > kMaximumFrequency) {
    SetDlgItemText(kLower, "0");
    Line("The minimum frequency is 0 Hz");
    return;
  }
  const int64_t upper = tarbus::EditNumber(this, kUpper);
  if (upper > kMaximumFrequency) {
    SetDlgItemText(kUpper, "42000");
    Line("The maximum frequency is 42 kHz!");
    return;
  }
  // With upper not below lower, count below is at least 0 and the vector's size is valid.
  if (upper < lower) {
    Line("The upper limit is below the lower limit!");
    return;
  }

  // Frequencies in 64 bits, so that no step carries f past its range.
  const int64_t count = (upper - lower) / step;
  // A full sweep takes count + 1 readings, so one element is spare: 1000 to 42000 by 100 gives
  // count 410, 411 readings and 412 elements.
  std::vector<INT32> readings(size_t(count + 2), 0);
  // Holds one ChannelRun for each channel used, made on first use and destroyed on every return
  // from OnStart, after progress has gone.
  std::vector<std::unique_ptr<tarbus::ChannelRun>> taken(CModuleContext::kChannels);
  int64_t measured = 0;
  {
    tarbus::RunProgress progress(this, &aborted);
    for (int64_t f = lower; f <= upper && !aborted.load(); f += step) {
      // The combo is read anew at each step; with nothing selected the sweep stops, keeping what
      // it has.
      const int c = channelCombo.GetCurSel();
      if (c < 0 || c >= CModuleContext::kChannels) break;
      if (!taken[size_t(c)]) taken[size_t(c)] = std::make_unique<tarbus::ChannelRun>(context, DWORD(c));
      tarbus::FillRunRecord(context, DWORD(c), DWORD(f));
      if (!tarbus::OpenForRun(context, DWORD(c), progress)) return;
      readings[size_t(measured)] = MeasurePoint(c, shift, oversampling);
      // Closing after each point lets the next step open the channel with its new frequency.
      if (WORD code = context->CloseChannel(DWORD(c))) {
        progress.End();
        context->ShowError(code);
        return;
      }
      ++measured;
    }
    if (measured > 0) {
      // Only the first measured elements are filled; after an abort the zeros behind them would
      // distort the minimum.
      const auto [low, high] = std::minmax_element(readings.begin(), readings.begin() + measured);
      const int minimum = *low, maximum = *high, range = maximum - minimum;
      std::vector<CString> lines;
      auto line = [&](const char* format, auto... args) {
        CString text;
        text.Format(format, args...);
        lines.push_back(text);
      };
      line("Minimum Y-Value:\t\t%d\t(0x%X)", minimum, unsigned(minimum));
      line("Maximum Y-Value:\t\t%d\t(0x%X)", maximum, unsigned(maximum));
      line("Range Y-Value:\t\t%d\t(0x%X)", range, unsigned(range));
      lines.push_back("");
      lines.push_back("FREQUENCY (Hz)\t\tVALUE (d)\tVALUE (h)");
      lines.push_back(CString('-', 100));
      for (int64_t k = 0; k < measured; ++k)
        line("%d\t\t\t%d\t\t(0x%X)", int(lower + k * step), readings[size_t(k)], unsigned(readings[size_t(k)]));
      tarbus::ListResult(resultList.m_hWnd, lines);

      // One fiftieth of the range in whole numbers: 1000 gives 20, anything below 50 gives 0.
      const int margin = range / 50;
      double xLow = double(lower), xHigh = double(upper);
      if (xLow == xHigh) xLow -= 1, xHigh += 1;
      double yLow = double(minimum) - margin, yHigh = double(maximum) + margin;
      // Equal readings would give a scale of no height, so it is widened by 1 both ways, as the
      // frequency axis is for equal limits.
      if (yLow == yHigh) yLow -= 1, yHigh += 1;
      graph.SetXLabel("Frequency");
      graph.SetYLabel("ADC-value");
      graph.SetScale(xLow, xHigh, yLow, yHigh, true);
      // The line distance is rounded up to a multiple of step, so that lines fall on swept
      // frequencies: 41000 / 21 = 1952 becomes 2000 at step 100, with lines at 1000, 3000 and so
      // on to 41000.
      int64_t spacing = RoundToNearest(double((upper - lower) / 21));
      if (spacing % step) spacing += step - spacing % step;
      for (int i = 0; i <= 20; ++i)
        graph.DrawMarkerLineDecimal(double(lower + i * spacing), double(maximum) + margin, 1, PS_SOLID);
      // Reading k belongs to lower + k * step, because the sweep stores one value for each step
      // without gaps.
      for (int64_t k = 0; k < measured; ++k) {
        const double x = double(lower + k * step), y = readings[size_t(k)];
        if (displayType == 1) graph.PlotPoint(x, y, 'D');
        else if (displayType == 2) graph.PlotPoint(x, y, 'C');
        else graph.LineToPoint(x, y, int(k));
      }
    }
  }
}
