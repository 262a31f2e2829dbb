// One mouse move of a dot-grid drag that carries every dot of the grid:
// the move itself, and the move followed by the paint that shows it (which
// spreads the grid once more).
#include <benchmark/benchmark.h>

#include "controls/dot_grid_editor.h"
#include "platform/canvas.h"

namespace {

using namespace kromel;

constexpr int32_t BoxSize = 400;

// An N x N grid over -1000..1000 with every dot selected and the middle dot
// pressed and moved once, so that the next moves drag the whole selection.
void StartDrag(TDotGridEditor& E, int32_t N) {
  E.SetMinX(-1000);
  E.SetMaxX(1000);
  E.SetMinY(-1000);
  E.SetMaxY(1000);
  E.SetMargin(3);
  E.SetSize(BoxSize, BoxSize);
  E.SetGridSize(N, N);
  E.CreateGrid();
  for (auto& Column : E.Grid->Dots)
    for (TDotPoint& D : Column) D.Selected = true;
  const TPoint P = E.CalibrateDot(E.Grid->Dots[size_t(N / 2)][size_t(N / 2)], true);
  E.MouseDown(TEditButton::Left, 0, P.X, P.Y);
  E.MouseMove(0, P.X, P.Y);
}

void DragMoves(benchmark::State& State, bool Paint) {
  TDotGridEditor E;
  const int32_t N = int32_t(State.range(0));
  StartDrag(E, N);
  const TPoint P = E.CalibrateDot(E.Grid->Dots[size_t(N / 2)][size_t(N / 2)], true);
  TRawBitmap Bitmap(BoxSize, BoxSize, pf32bit);
  TCanvas Canvas(Bitmap);
  int32_t Step = 0;
  for (auto _ : State) {
    Step = (Step + 1) % 20;
    E.MouseMove(0, P.X + Step, P.Y - Step / 2);
    if (Paint) E.Paint(Canvas);
    benchmark::DoNotOptimize(E.Grid->Dots[0][0].X);
  }
}

void BM_DotGridDragMove(benchmark::State& State) { DragMoves(State, false); }
void BM_DotGridDragMoveAndPaint(benchmark::State& State) { DragMoves(State, true); }
BENCHMARK(BM_DotGridDragMove)->Arg(17)->Arg(33)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DotGridDragMoveAndPaint)->Arg(17)->Arg(33)->Unit(benchmark::kMillisecond);

}  // namespace
