// The preset calculation with every unit switched on: a full run (all
// stages invalid) and an incremental one (stages from 3 on, as dragging a
// curve or grid control does; alone, and after an A/B dot moved), at 17,
// 33, 64 and 65 levels, with the node walks on 1, 2 and 8 threads.
#include <benchmark/benchmark.h>

#include "bench_hosts.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "colour/colour_models.h"
#include "engine/kromel_preset.h"
#include "engine/lut_pipeline.h"
#include "lut/node_workers.h"

namespace kromel {
namespace {

// Arguments: LUT levels and the threads the node walks may use. Edit: a
// change made before each run (none: the stages are only made anew).
void Run(benchmark::State& State, int32_t FromLevel,
         const std::function<void(TKromelPreset&, int32_t)>& Edit = nullptr) {
  const int32_t Before = SetNodeThreadLimit(int32_t(State.range(1)));
  TKromelPreset Preset;
  bench::SwitchEverythingOn(Preset);
  TLutPipeline Pipeline(Preset);
  Pipeline.SetLutSize(int32_t(State.range(0)));
  Pipeline.CalcLut();
  int32_t Step = 0;
  for (auto _ : State) {
    if (Edit) Edit(Preset, Step++);
    Pipeline.InvalidateLutStages(FromLevel);
    benchmark::DoNotOptimize(Pipeline.CalcLut());
  }
  State.counters["threads"] = NodeThreadLimit();
  SetNodeThreadLimit(Before);
}

void Sizes(benchmark::internal::Benchmark* B) {
  for (int32_t Levels : {17, 33, 64, 65})
    for (int32_t Threads : {1, 2, 8}) B->Args({Levels, Threads});
}

void BM_FullCalculation(benchmark::State& State) { Run(State, 0); }
void BM_IncrementalCalculation(benchmark::State& State) { Run(State, 3); }
// The same after an A/B dot moved, to one of two places in turn: the nodes
// of its cells change, as a drag on the A/B page makes them.
void BM_IncrementalCalculationAfterADotMove(benchmark::State& State) {
  Run(State, 3, [](TKromelPreset& P, int32_t Step) {
    P.ABGrid->Highlights->Grid.Dots[4][4].X = Step % 2 == 0 ? 140 : 160;
  });
}

// Wall time: the node walks run on several threads.
BENCHMARK(BM_FullCalculation)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IncrementalCalculation)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IncrementalCalculationAfterADotMove)
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A drag on the C/L or the A/B grid in HSPe at 33 levels: each run moves
// the grid's dots (chroma scaled, and on the C/L grid a row lifted) to one
// of two places, so nearly every node is moved anew, as re-spreading the
// unpinned dots does. Argument: the threads the node walks may use.
void ScaleDots(TControlledParameterGrid& Grid, const TDotColumns& From, float X, float Y,
               int32_t Lift) {
  for (size_t C = 0; C < From.size(); ++C)
    for (size_t R = 0; R < From[C].size(); ++R) {
      TDotPoint& D = Grid.Grid.Dots[C][R];
      D.X = int32_t(std::nearbyint(From[C][R].X * X));
      D.Y = int32_t(std::nearbyint(From[C][R].Y * Y)) + (R == 4 ? Lift : 0);
    }
}

// The runs of a drag at 33 levels: Place(Step) moves the grid's dots, to
// their first places at 0; each run follows one move. Argument: the
// threads the node walks may use.
void Drag(benchmark::State& State, TKromelPreset& Preset, const std::function<void(int32_t)>& Place) {
  const int32_t Before = SetNodeThreadLimit(int32_t(State.range(0)));
  TLutPipeline Pipeline(Preset);
  Pipeline.SetLutSize(33);
  Place(0);
  Pipeline.CalcLut();
  int32_t Step = 0;
  for (auto _ : State) {
    Place(++Step);
    Pipeline.InvalidateLutStages(3);
    benchmark::DoNotOptimize(Pipeline.CalcLut());
  }
  State.counters["threads"] = NodeThreadLimit();
  SetNodeThreadLimit(Before);
}

void GridDrag(benchmark::State& State, bool CL) {
  TKromelPreset Preset;
  Preset.LogDecoder->MaxColor->SetValue(MaxColorWhite);
  Preset.ColorModel->SetValue(cmHSPe);
  TControlledParameterGrid& A = CL ? *Preset.CLGrid->AL : *Preset.ABGrid->Highlights;
  TControlledParameterGrid& B = CL ? *Preset.CLGrid->BL : *Preset.ABGrid->Highlights;
  (CL ? Preset.CLGrid->Enabled : Preset.ABGrid->Enabled)->SetValue(1);
  const TDotColumns DotsA = A.Grid.Dots, DotsB = B.Grid.Dots;
  auto Place = [&](int32_t Step) {
    const float S = Step % 2 == 0 ? 1.5f : 1.55f;
    if (CL) {
      ScaleDots(A, DotsA, S, 1, Step % 2 == 0 ? 150 : 170);
      ScaleDots(B, DotsB, S, 1, 0);
    } else {
      ScaleDots(A, DotsA, S, S, 0);
    }
  };
  Drag(State, Preset, Place);
}

void BM_CLGridDragRun(benchmark::State& State) { GridDrag(State, true); }
void BM_ABGridDragRun(benchmark::State& State) { GridDrag(State, false); }

// A drag of the C/L grid's middle dot as the page makes it, to one of two
// places far from its own in turn: the unpinned dots around it follow by a
// tent that falls to 0 at the grid's edges, so the nodes of every inner
// cell move anew, but not those of the edges. Argument: the threads the
// node walks may use.
void BM_CLGridDotDragRun(benchmark::State& State) {
  TKromelPreset Preset;
  Preset.LogDecoder->MaxColor->SetValue(MaxColorWhite);
  Preset.CLGrid->Enabled->SetValue(1);
  TControlledParameterGrid& Grid = *Preset.CLGrid->AL;
  const TDotColumns Rest = Grid.Grid.Dots;
  auto Place = [&](int32_t Step) {
    const float DX = Step % 2 == 0 ? 170.0f : 175.0f, DY = Step % 2 == 0 ? -90.0f : -95.0f;
    const float CX = float(Rest.size() - 1) / 2;
    for (size_t C = 0; C < Rest.size(); ++C)
      for (size_t R = 0; R < Rest[C].size(); ++R) {
        const float CY = float(Rest[C].size() - 1) / 2;
        const float Tent = std::max(0.0f, 1 - std::fabs(float(C) - CX) / CX) *
                           std::max(0.0f, 1 - std::fabs(float(R) - CY) / CY);
        TDotPoint& D = Grid.Grid.Dots[C][R];
        D.X = Rest[C][R].X + int32_t(std::nearbyint(Tent * DX));
        D.Y = Rest[C][R].Y + int32_t(std::nearbyint(Tent * DY));
      }
  };
  Drag(State, Preset, Place);
}

BENCHMARK(BM_CLGridDotDragRun)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CLGridDragRun)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ABGridDragRun)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kromel
