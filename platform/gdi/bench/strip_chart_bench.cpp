// A 600 by 400 strip chart of 10,000 points drawn with Polyline into a memory DC (goal: under
// 5 ms per frame in Release), plus text and block-transfer costs of a typical repaint.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_goal.h"
#include "gdi/surface.h"
#include "wingdi.h"

namespace {

// Members initialise in declaration order, and each needs those above it. The destructor first
// selects the old bitmap back, because a bitmap still selected into a DC must not be deleted.
struct Backbuffer {
  std::shared_ptr<gdi::Surface> screen = std::make_shared<gdi::Surface>(600, 400);
  HDC window = gdi::CreateSurfaceDC(screen, POINT{0, 0}, nullptr, false);
  HDC mem = CreateCompatibleDC(window);
  HBITMAP bitmap = CreateCompatibleBitmap(window, 600, 400);
  HGDIOBJ old = SelectObject(mem, bitmap);
  ~Backbuffer() {
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    gdi::DestroySurfaceDC(window);
  }
};

void BM_StripChartPolyline(benchmark::State& state) {
  Backbuffer b;
  std::vector<POINT> pts(10000);
  // Each of the 600 columns gets 16 or 17 points: i = 0 to 16 give x = 0, i = 17 gives 1 and i =
  // 9999 gives 599. The y values stay between 20 and 380, inside the bitmap.
  for (size_t i = 0; i < pts.size(); ++i)
    pts[i] = POINT{(LONG)(i * 600 / pts.size()), (LONG)(200 + 150 * std::sin(i * 0.01) + 30 * std::sin(i * 0.37))};
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 128, 0));
  SelectObject(b.mem, pen);
  RECT all{0, 0, 600, 400};
  for (auto _ : state) {
    // Clearing is part of the measured frame.
    FillRect(b.mem, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    Polyline(b.mem, pts.data(), (int)pts.size());
  }
  // Takes the pen out of the DC so that it can be deleted.
  SelectObject(b.mem, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
  benchgoal::GoalMs(state, 5);
}
BENCHMARK(BM_StripChartPolyline)->Unit(benchmark::kMillisecond);

void BM_BlitBackbufferToWindow(benchmark::State& state) {
  Backbuffer b;
  for (auto _ : state) BitBlt(b.window, 0, 0, 600, 400, b.mem, 0, 0, SRCCOPY);
}
BENCHMARK(BM_BlitBackbufferToWindow)->Unit(benchmark::kMillisecond);

void BM_DrawTextLabel(benchmark::State& state) {
  Backbuffer b;
  SelectObject(b.mem, GetStockObject(DEFAULT_GUI_FONT));
  RECT rc{10, 10, 300, 30};
  // DT_VCENTER takes effect only together with DT_SINGLELINE; without DT_CALCRECT the rectangle
  // stays the same for every iteration.
  for (auto _ : state) DrawText(b.mem, "Channel 3: 12.345 V", -1, &rc, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
  SelectObject(b.mem, GetStockObject(SYSTEM_FONT));
}
BENCHMARK(BM_DrawTextLabel)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
