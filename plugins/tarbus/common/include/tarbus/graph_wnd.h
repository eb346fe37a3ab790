// The analog plug-ins' chart control: a rolling y-t strip chart fed one value at a time,
// an x-y plot of points, marker lines and polylines, over a frame, grid and axis labels.
//
// Everything is drawn into two off-screen layers of the client's size: the background
// (frame, grid, labels, dot markers, marker labels) and the traces (strip chart, crosses,
// marker lines, polylines). Painting only ORs the traces over the background, so the
// window never flickers. Every operation runs on the window's own thread.
#pragma once

#include <afxwin.h>

// The nearest integer; an exact half goes to the lower one (2.5 gives 2, -2.5 gives -3).
// Values beyond int's range give its ends, a value that is not a number 0.
int RoundToNearest(double value);

class CGraphWnd : public CWnd {
 public:
  CGraphWnd();
  ~CGraphWnd() override;

  using CWnd::Create;
  // A child over `rectangle` of `parent`; draws the background once it exists.
  virtual BOOL Create(DWORD style, const RECT& rectangle, CWnd* parent, UINT id);

  // The strip chart's y range and the decimals of its two y labels; clears all traces.
  void SetYRange(double minimum, double maximum, int decimals);
  void SetXLabel(CString text);
  void SetYLabel(CString text);
  // Scrolls the strip chart by the x step and draws from the previous value to this one.
  void AddValue(double value);

  // The x-y plot's bounds (y labels without decimals, or in hexadecimal); clears all traces.
  void SetScale(double xLow, double xHigh, double yLow, double yHigh, bool hexadecimalLabels);
  // One point: marker 'C' a cross on the traces, any other a dot on the background.
  void PlotPoint(double x, double y, char marker);
  // A vertical line from (x, y) down to the plot bottom, labelled with x in hexadecimal
  // ("0x1A2F") or, for the decimal form, "%d" of RoundToNearest(x).
  void DrawMarkerLine(double x, double y, int width, int penStyle);
  void DrawMarkerLineDecimal(double x, double y, int width, int penStyle);
  // A polyline point by point: index 0 starts it, every point is joined to the one before.
  void LineToPoint(double x, double y, int index);

 protected:
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT type, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  void DrawBackground();
  void MakeLayer(CDC& layer, CBitmap& bitmap, HGDIOBJ& previous, CDC* compatible);
  void DrawMarker(double x, double y, int width, int penStyle, bool hexadecimal);
  // The plot's pixel of an x-y point; false when either coordinate is not finite.
  bool PointPixel(double x, double y, int* px, int* py) const;

  int xStep_ = 2;
  int decimals_ = 3;
  CString xLabel_ = "Samples";
  CString yLabel_ = "Y units";
  COLORREF backgroundColour_ = RGB(0, 0, 0);
  COLORREF axisColour_ = RGB(0, 255, 255);
  COLORREF traceColour_ = RGB(255, 255, 255);
  double currentValue_ = 0;
  double previousValue_ = 0;
  double xScale_ = 1, yScale_ = 1;
  double xMinimum_ = 0, yMinimum_ = 0, xMaximum_ = 1, yMaximum_ = 1;
  CFont labelFont_;
  CFont smallFont_;
  int leftMargin_ = 20, topMargin_ = 12, rightMargin_ = 10, bottomMargin_ = 25;
  int segmentEnd_ = 1, segmentStart_ = 3;
  int clientHeight_ = 0, clientWidth_ = 0;
  int plotHeight_ = 0, plotWidth_ = 0;
  double rangeMinimum_ = -10.0, rangeMaximum_ = 10.0, rangeSpan_ = 20.0;
  double pixelsPerUnit_ = 0;
  bool hexadecimalLabels_ = false;
  RECT client_{};
  int plotLeft_ = 0, plotTop_ = 0, plotRight_ = 0, plotBottom_ = 0;
  CPen tracePen_;
  CPen framePen_;
  CBrush backgroundBrush_;
  CDC backgroundLayer_, traceLayer_;
  CBitmap backgroundBitmap_, traceBitmap_;
  HGDIOBJ previousBackgroundBitmap_ = nullptr, previousTraceBitmap_ = nullptr;
  // Where a repaint composes the two layers before one transfer to the screen.
  CDC composeLayer_;
  CBitmap composeBitmap_;
  HGDIOBJ previousComposeBitmap_ = nullptr;
};
