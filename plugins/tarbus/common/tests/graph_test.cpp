// The graph window against its pixels: where the plot starts for its labels, where a value
// is drawn, a strip-chart segment cut at the frame, setters that clear the traces, dots
// that stay while the strip chart scrolls, and bounds that span nothing or values that are
// not numbers.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <climits>
#include <cmath>
#include <limits>

#include "gdi/surface.h"
#include "tarbus/graph_wnd.h"
#include "tarbus/statistics.h"
#include "testing/home.h"
#include "user/driver.h"

namespace {

constexpr COLORREF kCyan = RGB(0, 255, 255), kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

class GraphTest : public krt::testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "Graph", WS_POPUP | WS_VISIBLE, 0, 0, 340, 240, nullptr,
                              nullptr));
    ASSERT_TRUE(graph.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 330, 230), &host, 0));
    RECT client{};
    graph.GetClientRect(&client);
    width = client.right;
    height = client.bottom;
    plotTop = 12;
    plotRight = width - 10;
    plotBottom = height - 25;
  }
  void TearDown() override {
    graph.DestroyWindow();
    host.DestroyWindow();
    HomeTest::TearDown();
  }
  // A pixel of the graph's client area as the screen shows it.
  COLORREF At(int x, int y) {
    graph.UpdateWindow();
    POINT p{x, y};
    graph.ClientToScreen(&p);
    RECT outer{};
    host.GetWindowRect(&outer);
    auto surface = user::WindowSurface(host.m_hWnd);
    return surface ? surface->PixelColor(p.x - outer.left, p.y - outer.top) & 0xFFFFFF : 0xFFFFFFFFu;
  }
  // Pixels of this colour inside the plot box (the frame and the grid rows excluded).
  int Count(COLORREF colour, int left) {
    int n = 0;
    const int middle = (plotTop + plotBottom) / 2, quarter = (plotBottom - plotTop) / 4;
    for (int y = plotTop + 1; y < plotBottom; ++y) {
      if (y == middle || y == middle - quarter || y == middle + quarter) continue;
      for (int x = left + 1; x < plotRight; ++x) n += At(x, y) == colour;
    }
    return n;
  }
  // The plot's left edge: the first column of the frame's top line.
  int PlotLeft() {
    for (int x = 0; x < width; ++x)
      if (At(x, plotTop) == kCyan && At(x + 1, plotTop) == kCyan && At(x + 2, plotTop) == kCyan) return x;
    return -1;
  }

  CWnd host;
  CGraphWnd graph;
  int width = 0, height = 0, plotTop = 0, plotRight = 0, plotBottom = 0;
};

TEST(RoundToNearest, HalvesGoToTheLowerIntegerAndNothingOverflows) {
  const struct {
    double value;
    int expected;
  } cases[] = {{2.5, 2},
               {2.51, 3},
               {-2.5, -3},
               {-2.49, -2},
               {7.0, 7},
               {1e300, INT_MAX},
               {-1e300, INT_MIN},
               {std::numeric_limits<double>::infinity(), INT_MAX},
               {std::nan(""), 0}};
  for (const auto& c : cases) EXPECT_EQ(RoundToNearest(c.value), c.expected) << c.value;
}

// The y labels' width moves the plot: 6 x (digits beyond the first + decimals + 4).
TEST_F(GraphTest, ThePlotStartsWhereTheLabelsEnd) {
  const struct {
    double low, high;
    int decimals, left;
  } cases[] = {
      {-1.0, 1.0, 1, 30},    // 6 x (0 + 1 + 4)
      {0, 250.0, 0, 36},     // 6 x (2 + 0 + 4)
      {0, 0.004, 0, 36},     // log10 0.004 = -2.39: 2
      {-10.0, 10.0, 3, 48},  // 6 x (1 + 3 + 4)
  };
  for (const auto& c : cases) {
    graph.SetYRange(c.low, c.high, c.decimals);
    EXPECT_EQ(PlotLeft(), c.left) << c.low << " .. " << c.high;
  }
}

// A value is drawn at its height in the range (whole pixels up from the bottom): 0.3 of
// -1 .. 1 lies 65 % up, and the newest column of the trace holds that one point only.
TEST_F(GraphTest, AValueIsDrawnAtItsHeight) {
  graph.SetYRange(-1.0, 1.0, 1);
  graph.AddValue(0.3);
  graph.AddValue(0.3);  // a level segment at 0.3
  const int x = plotRight - 2;
  const int y = plotBottom - static_cast<int>(0.65 * (plotBottom - plotTop));
  EXPECT_EQ(At(x, y), kWhite);
  for (int row = plotTop + 1; row < plotBottom; ++row) {
    if (row != y) {
      EXPECT_NE(At(x, row), kWhite) << row;
    }
  }
}

// A value far above the range: the segment's part above the frame is erased at once, the
// frame stays; any setter then clears every trace.
TEST_F(GraphTest, ASegmentLeavingTheBoxIsCutAndSettersClearTheTraces) {
  graph.SetYRange(-1.0, 1.0, 1);
  graph.AddValue(0.5);
  graph.AddValue(1000.0);
  for (int y = 0; y < plotTop; ++y)
    for (int x = plotRight - 3; x < plotRight; ++x) EXPECT_EQ(At(x, y), kBlack) << x << ", " << y;
  EXPECT_EQ(At(plotRight - 2, plotTop), kCyan);  // the frame
  EXPECT_GT(Count(kWhite, 30), 0);                  // the segment inside the box
  graph.SetXLabel("AIN-1");
  EXPECT_EQ(Count(kWhite, 30), 0);
}

// A dot lies on the background and stays while the strip chart scrolls; a cross lies on
// the traces and scrolls with them.
TEST_F(GraphTest, DotsStayWhileTheStripChartScrollsCrossesMove) {
  graph.SetScale(0, 10, 0, 10, false);  // plot left 6 x (1 + 0 + 4) = 30
  const int left = 30;
  const int px = RoundToNearest(5 * double(plotRight - left) / 10 + left);
  const int py = RoundToNearest(plotBottom - 5 * double(plotBottom - plotTop) / 10);
  graph.PlotPoint(5, 5, '.');
  graph.PlotPoint(2, 8, 'C');
  const int cx = RoundToNearest(2 * double(plotRight - left) / 10 + left);
  const int cy = RoundToNearest(plotBottom - 8 * double(plotBottom - plotTop) / 10);
  EXPECT_EQ(At(px, py), kWhite);
  EXPECT_EQ(At(cx, cy), kWhite);
  for (int i = 0; i < 5; ++i) graph.AddValue(-100);  // below the range: cut at the frame
  EXPECT_EQ(At(px, py), kWhite);
  EXPECT_EQ(At(cx, cy), kBlack);
  EXPECT_EQ(At(cx - 10, cy), kWhite);  // five steps of 2 pixels
}

// Bounds that span nothing (a statistics run of equal samples) and values that are not
// numbers draw nothing and overflow nothing.
TEST_F(GraphTest, EqualBoundsAndNonFiniteValuesDrawNothing) {
  graph.SetScale(3, 3, 7, 7, true);
  graph.PlotPoint(3, 7, 'C');
  graph.PlotPoint(3, 7, '.');
  graph.DrawMarkerLine(3, 7, 1, PS_SOLID);
  graph.LineToPoint(3, 7, 0);
  graph.LineToPoint(4, 8, 1);
  EXPECT_EQ(Count(kWhite, 30), 0);
  EXPECT_EQ(Count(RGB(128, 0, 0), 30), 0);
  graph.SetYRange(-1, 1, 1);
  graph.AddValue(std::nan(""));
  graph.AddValue(std::numeric_limits<double>::infinity());
  graph.AddValue(0);
  EXPECT_EQ(Count(kWhite, 30), 0);
  graph.AddValue(0.5);  // from 0: a segment again
  EXPECT_GT(Count(kWhite, 30), 0);
}

// A statistics run of equal samples is drawn over x widened by 1 on either side: its cross
// and the mean's line stand in the middle of the plot (equal bounds would draw nothing).
TEST_F(GraphTest, AHistogramOfOneValueIsDrawnOverAWidenedScale) {
  INT32 samples[] = {7, 7, 7};
  tarbus::DrawResult(graph, tarbus::Evaluate(samples, 3, true), true, true);
  const int left = PlotLeft();
  ASSERT_GT(left, 0);
  const int middle = RoundToNearest(0.5 * (plotRight - left) + left);
  EXPECT_GT(Count(kWhite, middle - 4), 0);
  EXPECT_EQ(Count(kWhite, left), Count(kWhite, middle - 4));  // nothing left of the middle
  EXPECT_GT(Count(RGB(128, 0, 0), left), 0);
}

}  // namespace
