// The graph window's costs as the analog pages meet them: one strip-chart value and one
// repaint of a 600 x 300 chart that holds 10,000 of them (a reading must stay far below the
// shortest repetition period, 10 ms), and a histogram of 100,000 distinct samples drawn as
// the statistics page draws it (scale, a cross per value, three marker lines, one repaint).
#include <benchmark/benchmark.h>

#include <afxwin.h>

#include <cmath>

#include "tarbus/graph_wnd.h"

namespace {

constexpr int kWidth = 600, kHeight = 300;

// A top-level window holding one graph window over its client area.
struct Chart {
  Chart() {
    host.CreateEx(0, AfxRegisterWndClass(0), "Chart", WS_POPUP | WS_VISIBLE, 0, 0, kWidth + 20, kHeight + 20, nullptr,
                  nullptr);
    graph.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 10 + kWidth, 10 + kHeight), &host, 0);
  }
  ~Chart() {
    graph.DestroyWindow();
    host.DestroyWindow();
  }
  void Repaint() {
    graph.Invalidate(TRUE);
    graph.UpdateWindow();
  }
  CWnd host;
  CGraphWnd graph;
};

double Signal(int i) { return 8.0 * std::sin(i * 0.01) + 0.5 * std::sin(i * 1.7); }

void StripChartValue(benchmark::State& state) {
  Chart chart;
  chart.graph.SetYRange(-10, 10, 1);
  int i = 0;
  for (; i < 10000; ++i) chart.graph.AddValue(Signal(i));
  chart.graph.UpdateWindow();
  for (auto _ : state) chart.graph.AddValue(Signal(i++));
  chart.graph.UpdateWindow();
}
BENCHMARK(StripChartValue)->Unit(benchmark::kMicrosecond);

void StripChartRepaint(benchmark::State& state) {
  Chart chart;
  chart.graph.SetYRange(-10, 10, 1);
  for (int i = 0; i < 10000; ++i) chart.graph.AddValue(Signal(i));
  for (auto _ : state) chart.Repaint();
}
BENCHMARK(StripChartRepaint)->Unit(benchmark::kMicrosecond);

void Histogram(benchmark::State& state) {
  Chart chart;
  constexpr int kSamples = 100000;
  for (auto _ : state) {
    chart.graph.SetScale(0, kSamples, 0, 100, true);
    for (int i = 0; i < kSamples; ++i) chart.graph.PlotPoint(i, 50 + 40 * std::sin(i * 0.001), 'C');
    chart.graph.DrawMarkerLine(kSamples * 0.25, 90, 1, PS_SOLID);
    chart.graph.DrawMarkerLine(kSamples * 0.5, 90, 1, PS_SOLID);
    chart.graph.DrawMarkerLine(kSamples * 0.75, 90, 1, PS_SOLID);
    chart.graph.UpdateWindow();
  }
}
BENCHMARK(Histogram)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
