// The chart control of the analog plug-ins (tarbus/graph_wnd.h).
//
// Values come from modules and from statistics that may span nothing (equal bounds), so
// every conversion of a value to a pixel clamps instead of overflowing, and a coordinate
// that is not a number draws nothing.
#include "tarbus/graph_wnd.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Pixel coordinates stay within this distance of the plot, which keeps the drawing code's
// fixed-point arithmetic exact; beyond it a line only leaves the client sooner.
constexpr double kFar = 1 << 20;

// Converting a NaN or an out-of-range double to int is undefined, and clamp lets NaN through, so
// NaN is caught first. Both int limits are exact as doubles, and infinities end at them.
int ClampToInt(double v) {
  if (std::isnan(v)) return 0;
  constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(v, lo, hi));
}

// A pixel coordinate: truncated toward zero, held within kFar.
int Pixel(double v) { return static_cast<int>(std::clamp(std::trunc(std::isnan(v) ? 0 : v), -kFar, kFar)); }

// Digits before the point that a y label of this bound needs beyond the first.
int LabelDigits(double bound) {
  // The logarithm of zero is minus infinity, which would clamp to a huge digit count.
  if (bound == 0 || !std::isfinite(bound)) return 0;
  // 250 gives 2 and 7 gives 0. The absolute value makes small bounds widen the margin too: 0.005
  // also gives 2.
  return std::abs(ClampToInt(std::trunc(std::log10(std::fabs(bound)))));
}

CString BoundLabel(double bound, int decimals, bool hexadecimal) {
  CString text;
  // The cast shows a negative bound in two's complement, so -1 reads 0xffffffff.
  if (hexadecimal) text.Format("0x%0x", unsigned(RoundToNearest(bound)));
  else text.Format("%.*lf", decimals, bound);
  return text;
}

// The escapement is in tenths of a degree: 900 writes upward.
void MakeFont(CFont& font, int height, int escapement) {
  font.CreateFont(height, 0, escapement, 0, 300, FALSE, FALSE, FALSE, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                  DEFAULT_QUALITY, 32, "Arial");
}

// Registered on first use and kept for later windows. The class has no background brush, so
// erasing paints nothing and OnPaint covers the client without a flash.
LPCTSTR GraphClass() {
  static const CString name = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, nullptr, nullptr, nullptr);
  return name;
}

}  // namespace

// Exact halves go down: 2.5 gives 2, 2.6 gives 3 and -2.5 gives -3.
int RoundToNearest(double value) {
  if (std::isnan(value)) return 0;
  return ClampToInt(std::ceil(value - 0.5));
}

BEGIN_MESSAGE_MAP(CGraphWnd, CWnd)
ON_WM_PAINT()
ON_WM_SIZE()
END_MESSAGE_MAP()

CGraphWnd::CGraphWnd() {
  MakeFont(labelFont_, 14, 0);
  MakeFont(smallFont_, 12, 0);
  tracePen_.CreatePen(PS_SOLID, 0, traceColour_);
  framePen_.CreatePen(PS_SOLID, 0, axisColour_);
  backgroundBrush_.CreateSolidBrush(backgroundColour_);
}

CGraphWnd::~CGraphWnd() {
  // The window has to go while this is still a CGraphWnd; the base class destructor would be too
  // late for its handlers.
  if (GetSafeHwnd()) DestroyWindow();
  // A bitmap cannot be deleted while it is selected into a device context, so the original bitmaps
  // go back first.
  if (backgroundLayer_.GetSafeHdc()) ::SelectObject(backgroundLayer_, previousBackgroundBitmap_);
  if (traceLayer_.GetSafeHdc()) ::SelectObject(traceLayer_, previousTraceBitmap_);
  if (composeLayer_.GetSafeHdc()) ::SelectObject(composeLayer_, previousComposeBitmap_);
  composeBitmap_.DeleteObject();
  composeLayer_.DeleteDC();
  backgroundBitmap_.DeleteObject();
  traceBitmap_.DeleteObject();
  backgroundLayer_.DeleteDC();
  traceLayer_.DeleteDC();
}

BOOL CGraphWnd::Create(DWORD style, const RECT& rectangle, CWnd* parent, UINT id) {
  const BOOL made = CreateEx(WS_EX_STATICEDGE | WS_EX_CLIENTEDGE, GraphClass(), nullptr, style, rectangle.left,
                             rectangle.top, rectangle.right - rectangle.left, rectangle.bottom - rectangle.top,
                             parent ? parent->GetSafeHwnd() : nullptr, HMENU(UINT_PTR(id)));
  // Windows sends WM_SIZE while the window is being created, so OnSize has already set the
  // geometry that the drawing needs.
  if (made) DrawBackground();
  return made;
}

void CGraphWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  GetClientRect(&client_);
  clientHeight_ = client_.bottom - client_.top;
  clientWidth_ = client_.right - client_.left;
  // A provisional left edge; DrawBackground moves it to fit the y labels.
  plotLeft_ = leftMargin_;
  plotTop_ = topMargin_;
  plotRight_ = client_.right - rightMargin_;
  plotBottom_ = client_.bottom - bottomMargin_;
  plotHeight_ = plotBottom_ - plotTop_;
  plotWidth_ = plotRight_ - plotLeft_;
  pixelsPerUnit_ = plotHeight_ / rangeSpan_;
}

// The bitmap must be made compatible with the window's context, since a fresh memory context holds
// a monochrome bitmap and would yield another. The replaced bitmap is kept for the destructor.
void CGraphWnd::MakeLayer(CDC& layer, CBitmap& bitmap, HGDIOBJ& previous, CDC* compatible) {
  layer.CreateCompatibleDC(compatible);
  bitmap.CreateCompatibleBitmap(compatible, clientWidth_, clientHeight_);
  previous = ::SelectObject(layer, bitmap);
}

// Rebuilds the frame, grid and labels and wipes the trace layer, so ranges and labels have to be
// set before anything is plotted.
void CGraphWnd::DrawBackground() {
  CClientDC dc(this);
  if (!backgroundLayer_.GetSafeHdc()) MakeLayer(backgroundLayer_, backgroundBitmap_, previousBackgroundBitmap_, &dc);
  CDC& bg = backgroundLayer_;
  bg.SetBkColor(backgroundColour_);
  bg.FillRect(&client_, &backgroundBrush_);

  // The y labels' width sets where the plot starts.
  const int digits = std::max(LabelDigits(rangeMaximum_), LabelDigits(rangeMinimum_));
  // Six pixels are allowed per character. Bounds 0 and 250 with one decimal give 6 * (2 + 1 + 4) =
  // 42. The frame and text below depend on this edge, so it is set before them.
  plotLeft_ = client_.left + 6 * (digits + decimals_ + 4);
  plotWidth_ = plotRight_ - plotLeft_;

  CPen* pen = bg.SelectObject(&framePen_);
  bg.MoveTo(plotLeft_, plotTop_);
  bg.LineTo(plotRight_ + 1, plotTop_);
  bg.LineTo(plotRight_ + 1, plotBottom_ + 1);
  bg.LineTo(plotLeft_, plotBottom_ + 1);
  bg.LineTo(plotLeft_, plotTop_);
  bg.SelectObject(pen);

  // Three dotted grid lines, with a dot at every fourth pixel: a plot 200 high has them at the
  // middle and 50 above and below it.
  const int middle = (plotTop_ + plotBottom_) / 2, quarter = plotHeight_ / 4;
  for (int x = plotLeft_; x < plotRight_; x += 4) {
    bg.SetPixel(x, middle - quarter, axisColour_);
    bg.SetPixel(x, middle, axisColour_);
    bg.SetPixel(x, middle + quarter, axisColour_);
  }

  CFont rotated;
  MakeFont(rotated, 14, 900);
  CFont* font = bg.SelectObject(&labelFont_);
  bg.SetTextColor(axisColour_);
  bg.SetTextAlign(TA_RIGHT | TA_TOP);
  bg.TextOut(plotLeft_ - 4, plotTop_, BoundLabel(rangeMaximum_, decimals_, hexadecimalLabels_));
  bg.SetTextAlign(TA_RIGHT | TA_BASELINE);
  bg.TextOut(plotLeft_ - 4, plotBottom_, BoundLabel(rangeMinimum_, decimals_, hexadecimalLabels_));
  bg.SetTextAlign(TA_CENTER | TA_TOP);
  bg.TextOut((plotLeft_ + plotRight_) / 2, plotBottom_ + 4, xLabel_);
  bg.SelectObject(font);
  font = bg.SelectObject(&rotated);
  bg.SetTextAlign(TA_CENTER | TA_BASELINE);
  bg.TextOut((client_.left + plotLeft_) / 2, (plotTop_ + plotBottom_) / 2, yLabel_);
  // The rotated font is local and must be out of the context before it is destroyed at the end of
  // the function.
  bg.SelectObject(font);

  // Every background drawing clears all traces and markers.
  if (!traceLayer_.GetSafeHdc()) MakeLayer(traceLayer_, traceBitmap_, previousTraceBitmap_, &dc);
  traceLayer_.SetBkColor(backgroundColour_);
  traceLayer_.FillRect(&client_, &backgroundBrush_);
  Invalidate(TRUE);
}

void CGraphWnd::SetYRange(double minimum, double maximum, int decimals) {
  rangeMinimum_ = minimum;
  rangeMaximum_ = maximum;
  rangeSpan_ = maximum - minimum;
  decimals_ = decimals;
  // Equal bounds make this infinite or NaN instead of failing; AddValue tests for that before it
  // draws.
  pixelsPerUnit_ = plotHeight_ / rangeSpan_;
  DrawBackground();
}

void CGraphWnd::SetXLabel(CString text) {
  xLabel_ = text;
  DrawBackground();
}

void CGraphWnd::SetYLabel(CString text) {
  yLabel_ = text;
  DrawBackground();
}

// Works like a strip chart: the trace moves left by xStep_ and the segment from the previous value
// to this one is drawn at the right edge.
void CGraphWnd::AddValue(double value) {
  currentValue_ = value;
  if (traceLayer_.GetSafeHdc()) {
    CDC& tr = traceLayer_;
    // Source and target overlap in the same context, which BitBlt allows. The strip freed on the
    // right still holds old pixels and is cleared next.
    tr.BitBlt(plotLeft_, plotTop_ + 1, plotWidth_, plotHeight_, &tr, plotLeft_ + xStep_, plotTop_ + 1, SRCCOPY);
    const RECT freed = {plotRight_ - xStep_, plotTop_, plotRight_, plotBottom_};
    tr.FillRect(&freed, &backgroundBrush_);
    // With a range of 0 to 10 on a plot 200 high, a unit is 20 pixels, so 2.5 lies 50 above the
    // bottom.
    auto yOf = [&](double v) { return plotBottom_ - Pixel((v - rangeMinimum_) * pixelsPerUnit_); };
    const int y0 = yOf(previousValue_), y1 = yOf(currentValue_);
    // A value that is not finite still becomes the previous one, so it leaves out two segments,
    // the one to it and the one from it.
    if (std::isfinite(previousValue_) && std::isfinite(currentValue_) && std::isfinite(pixelsPerUnit_)) {
      CPen* pen = tr.SelectObject(&tracePen_);
      tr.MoveTo(plotRight_ - segmentStart_, y0);
      tr.LineTo(plotRight_ - segmentEnd_, y1);
      tr.SelectObject(pen);
    }
    // The part of the segment beyond the frame is cut off at once.
    if (y0 <= plotTop_ || y1 <= plotTop_) {
      // Nothing clips the line to the plot, so a value out of range can run into the margins; this
      // strip and the one below remove that part before later shifts carry it along.
      const RECT above = {plotRight_ - segmentStart_, client_.top, plotRight_, plotTop_ + 1};
      tr.FillRect(&above, &backgroundBrush_);
    }
    if (y0 >= plotBottom_ || y1 >= plotBottom_) {
      const RECT below = {plotRight_ - segmentStart_, plotBottom_ + 1, plotRight_, client_.bottom + 1};
      tr.FillRect(&below, &backgroundBrush_);
    }
    previousValue_ = currentValue_;
  }
  Invalidate(TRUE);
}

void CGraphWnd::SetScale(double xLow, double xHigh, double yLow, double yHigh, bool hexadecimalLabels) {
  hexadecimalLabels_ = hexadecimalLabels;
  // Must come before the scales are computed, because the redraw moves plotLeft_ to fit the new
  // labels.
  SetYRange(yLow, yHigh, 0);
  xMinimum_ = xLow;
  xMaximum_ = xHigh;
  yMinimum_ = yLow;
  yMaximum_ = yHigh;
  // With xLow equal to xHigh the scale is not finite; PointPixel then answers false and nothing is
  // drawn.
  xScale_ = (plotRight_ - plotLeft_) / (xHigh - xLow);
  yScale_ = (plotBottom_ - plotTop_) / (yHigh - yLow);
}

// Maps a point using the limits from SetScale, with y growing upward. For x from 0 to 100 on a
// plot from 42 to 242, x = 25 falls on pixel 92. On false the outputs are left as they were.
bool CGraphWnd::PointPixel(double x, double y, int* px, int* py) const {
  const double fx = (x - xMinimum_) * xScale_ + plotLeft_;
  const double fy = plotBottom_ - (y - yMinimum_) * yScale_;
  if (!std::isfinite(fx) || !std::isfinite(fy)) return false;
  *px = std::clamp(RoundToNearest(fx), -int(kFar), int(kFar));
  *py = std::clamp(RoundToNearest(fy), -int(kFar), int(kFar));
  return true;
}

void CGraphWnd::PlotPoint(double x, double y, char marker) {
  if (!traceLayer_.GetSafeHdc()) return;
  int px = 0, py = 0;
  if (!PointPixel(x, y, &px, &py)) return;
  CPen* pen = traceLayer_.SelectObject(&tracePen_);
  if (marker == 'C') {
    // LineTo leaves out its end pixel, so each stroke covers offsets +1, 0 and -1, and the cross
    // is three pixels wide and centred on the point.
    traceLayer_.MoveTo(px + 1, py - 1);
    traceLayer_.LineTo(px - 2, py + 2);
    traceLayer_.MoveTo(px + 1, py + 1);
    traceLayer_.LineTo(px - 2, py - 2);
  } else {
    backgroundLayer_.SetPixel(px, py, traceColour_);
  }
  traceLayer_.SelectObject(pen);
  Invalidate(TRUE);
}

// Draws a line from the point down to the bottom of the plot and writes the x value above the
// frame.
void CGraphWnd::DrawMarker(double x, double y, int width, int penStyle, bool hexadecimal) {
  CPen pen(penStyle, width, RGB(128, 0, 0));
  if (!traceLayer_.GetSafeHdc()) return;
  int px = 0, py = 0;
  if (!PointPixel(x, y, &px, &py)) return;
  CPen* old = traceLayer_.SelectObject(&pen);
  traceLayer_.MoveTo(px, py);
  traceLayer_.LineTo(px, plotBottom_);
  traceLayer_.SelectObject(old);
  CString label;
  if (hexadecimal) {
    label.Format("%0x", unsigned(RoundToNearest(x)));
    label.MakeUpper();
    // The prefix is added after MakeUpper so that its x stays small: 255 reads 0xFF.
    label = "0x" + label;
  } else {
    label.Format("%d", RoundToNearest(x));
  }
  CFont* font = backgroundLayer_.SelectObject(&smallFont_);
  backgroundLayer_.SetTextAlign(TA_CENTER | TA_TOP);
  // The label goes onto the background layer, so AddValue's shifting does not move it and it stays
  // until DrawBackground refills that layer.
  backgroundLayer_.TextOut(px, plotTop_ - 12, label);
  backgroundLayer_.SelectObject(font);
  Invalidate(TRUE);
}

void CGraphWnd::DrawMarkerLine(double x, double y, int width, int penStyle) {
  DrawMarker(x, y, width, penStyle, true);
}

void CGraphWnd::DrawMarkerLineDecimal(double x, double y, int width, int penStyle) {
  DrawMarker(x, y, width, penStyle, false);
}

// Index 0 starts a polyline, and later calls go on from the position the trace context remembers.
// Calls to AddValue, DrawMarker or a 'C' PlotPoint in between can move that position and would
// make the next segment start elsewhere.
void CGraphWnd::LineToPoint(double x, double y, int index) {
  CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
  if (!traceLayer_.GetSafeHdc()) return;
  int px = 0, py = 0;
  if (!PointPixel(x, y, &px, &py)) return;
  CPen* old = traceLayer_.SelectObject(&pen);
  if (index == 0) traceLayer_.MoveTo(px, py);
  traceLayer_.LineTo(px, py);
  traceLayer_.SelectObject(old);
  Invalidate(TRUE);
}

// Puts the layers together off screen and copies the result in one step, so no half-drawn state
// shows.
void CGraphWnd::OnPaint() {
  CPaintDC dc(this);
  // The composition surface is made once, at the layers' size, and kept.
  if (!composeLayer_.GetSafeHdc()) {
    composeLayer_.CreateCompatibleDC(&dc);
    composeBitmap_.CreateCompatibleBitmap(&dc, clientWidth_, clientHeight_);
    previousComposeBitmap_ = ::SelectObject(composeLayer_, composeBitmap_);
  }
  // The background goes first as a plain copy, which also removes the previous frame from the kept
  // surface.
  if (backgroundLayer_.GetSafeHdc())
    composeLayer_.BitBlt(0, 0, clientWidth_, clientHeight_, &backgroundLayer_, 0, 0, SRCCOPY);
  // SRCPAINT combines the bits with OR: where the trace layer is black the grid and labels show
  // through, and overlapping colours mix instead of covering each other. A trace background other
  // than black would tint or hide the layer beneath.
  if (traceLayer_.GetSafeHdc()) composeLayer_.BitBlt(0, 0, clientWidth_, clientHeight_, &traceLayer_, 0, 0, SRCPAINT);
  dc.BitBlt(0, 0, clientWidth_, clientHeight_, &composeLayer_, 0, 0, SRCCOPY);
}
