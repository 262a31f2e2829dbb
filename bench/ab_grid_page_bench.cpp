// One mouse move of a dot drag on the A/B page while the page's
// backgrounds are computed on their worker over and over: the grid box's
// move and paint and the page's change on the edit path, as the main
// thread runs them.
#include <benchmark/benchmark.h>

#include "controls/dot_grid_editor.h"
#include "engine/ab_grid.h"
#include "platform/canvas.h"
#include "platform/main_thread.h"
#include "session/pages/ab_distribution.h"
#include "session/pages/ab_grid_page.h"
#include "session/session_core.h"
#include "session/session_presets.h"

namespace {

using namespace kromel;

constexpr int32_t BoxSize = 400;

TImage32 Picture(int32_t W, int32_t H) {
  TImage32 I;
  I.Alloc(W, H);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      TBGRAPixel32& P = I.Pixels[int64_t(Y) * W + X].BGRA;
      P.R = uint8_t(X * 255 / W);
      P.G = uint8_t(Y * 255 / H);
      P.B = uint8_t((X + Y) % 256);
      P.A = 255;
    }
  return I;
}

void BM_ABGridDragDuringBackgrounds(benchmark::State& State) {
  TKromelSession S(nullptr, nullptr, 33);
  TSessionPresets Presets(S);
  S.Show();
  TToolState Tools;
  TPickerState Picker;
  TPageContext Context{S, Presets, Tools, Picker};
  TABGridPage Page(Context);
  TDotGridEditor Box;
  const auto Link = Page.LinkEditor(0, Box);
  Box.SetMargin(3);
  Box.SetSize(BoxSize, BoxSize);
  // Each change the box reports is passed to the page as grid 0's proposal, so every timed move
  // also runs the page's edit path.
  Box.OnChange = [&](void*) { Page.GridChanged(0, Box.Proposal()); };
  TRawBitmap Bitmap(BoxSize, BoxSize, pf32bit);
  TCanvas Canvas(Bitmap);
  const T2DEnvelopeDots& G = Page.Grid(0);
  // The pressed dot is one column right of the middle column, on the middle row; with 9 columns
  // and 9 rows that is Dots[5][4].
  const TPoint At = Box.CalibrateDot(G.Dots[size_t(G.Cols() / 2 + 1)][size_t(G.Rows() / 2)], true);
  Box.MouseDown(TEditButton::Left, 0, At.X, At.Y);

  // The source keeps a 4:3 shape: Arg 1200 gives a 1200 x 900 picture.
  const TImage32 Source = Picture(int32_t(State.range(0)), int32_t(State.range(0)) * 3 / 4);
  TABDistributionJob Job;
  uint64_t Requested = 0;
  // KeepBusy returns early while any request is still unfinished and not abandoned. A new request
  // is queued only once the last one has ended, so the worker stays busy without requests piling
  // up.
  auto KeepBusy = [&] {
    if (Job.Finished() + Job.Abandoned() < Requested) return;
    TABDistributionInput In;
    In.Width = In.Height = BoxSize;
    // Each request gets its own copy of Source, because In is moved into the job.
    In.Source.Alloc(Source.Width, Source.Height);
    In.Source.Copy(Source);
    Job.Request(std::move(In));
    ++Requested;
  };
  int32_t Step = 0;
  for (auto _ : State) {
    KeepBusy();
    // Step cycles through 1..39 and then 0. The pointer moves up to 39 pixels left and 19 down of
    // the pressed point, so consecutive moves land on different spots.
    Step = (Step + 1) % 40;
    Box.MouseMove(0, At.X - Step, At.Y + Step / 2);
    Box.Paint(Canvas);
    // Runs the calls posted to the main thread, as its message loop would, so their cost is timed
    // with the move.
    DrainMainThreadCalls();
  }
  Box.MouseUp(TEditButton::Left, 0, At.X, At.Y);
  State.counters["backgrounds"] = double(Job.Finished());
  State.counters["runs"] = double(S.CalculationCount());
  S.Close();
}
BENCHMARK(BM_ABGridDragDuringBackgrounds)->Arg(1200)->Arg(2400)->Unit(benchmark::kMillisecond);

void BM_ABBackground(benchmark::State& State) {
  TABDistributionInput In;
  In.Width = In.Height = BoxSize;
  // Times the background computation alone on the same picture sizes, with no worker and no drag.
  In.Source = Picture(int32_t(State.range(0)), int32_t(State.range(0)) * 3 / 4);
  for (auto _ : State) {
    TABDistributionResult R;
    ComputeABDistribution(In, R);
    benchmark::DoNotOptimize(R.Upper.Pixels);
  }
}
BENCHMARK(BM_ABBackground)->Arg(1200)->Arg(2400)->Unit(benchmark::kMillisecond);

}  // namespace
