// A press on the preview while a calculation runs: the stage colours a
// press and the picker look up (stages 1, 2, 3, 5, 6 and 7 of one colour),
// timed only from inside a run. The calculation (every unit on, all stages
// invalid) runs over and over on a thread of its own, with a millisecond
// between runs. For comparison, the same press taking the run lock as the
// window once did: polling it every millisecond until the run lets go. And
// what publishing the read stages adds to each run, once warmed up.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "bench_hosts.h"
#include "engine/kromel_preset.h"
#include "engine/lut_pipeline.h"
#include "engine/stage_readouts.h"
#include "lut/lut_apply.h"

namespace kromel {
namespace {

constexpr int32_t PressStages[] = {1, 2, 3, 5, 6, 7};
constexpr uint32_t PressColour = 0xFF8A6A4Cu;

class TBusyPipeline {
 public:
  explicit TBusyPipeline(int32_t Size) {
    bench::SwitchEverythingOn(Preset);
    Pipeline.SetLutSize(Size);
    Pipeline.CalcLut();
    Pipeline.StageHook = [this](int32_t Block) {
      if (Block == 2) Running = true;
    };
    Worker = std::thread([this] {
      while (!Stop) {
        Pipeline.InvalidateLutStages(0);
        Pipeline.CalcLut();
        Running = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~TBusyPipeline() {
    Stop = true;
    Worker.join();
  }
  void WaitForARun() const {
    while (!Running) std::this_thread::yield();
  }

  TKromelPreset Preset;
  TLutPipeline Pipeline{Preset};
  std::atomic<bool> Running{false};

 private:
  std::atomic<bool> Stop{false};
  std::thread Worker;
};

// Times Press(Pipeline) from inside runs; counts presses that ended with
// the run still going.
template <class TPress>
void TimePresses(benchmark::State& State, TPress Press) {
  TBusyPipeline Busy(int32_t(State.range(0)));
  int64_t Inside = 0;
  for (auto _ : State) {
    Busy.WaitForARun();
    const auto Start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(Press(Busy.Pipeline));
    const auto End = std::chrono::steady_clock::now();
    if (Busy.Running) ++Inside;
    State.SetIterationTime(std::chrono::duration<double>(End - Start).count());
  }
  State.counters["inside_run"] = double(Inside) / double(State.iterations());
}

void BM_PreviewPressDuringCalculation(benchmark::State& State) {
  TimePresses(State, [](const TLutPipeline& P) {
    uint32_t Sum = 0;
    for (const int32_t Stage : PressStages) Sum += P.StageColour(Stage, PressColour);
    return Sum;
  });
}

void BM_PreviewPressWaitingForTheLock(benchmark::State& State) {
  TimePresses(State, [](TLutPipeline& P) {
    TKromelPresetCalculator& Calc = P.Calculator;
    std::unique_lock<TPresetLock> Lock(Calc.PresetLock, std::defer_lock);
    for (int32_t Round = 0; Round < 5000 && !Lock.try_lock(); ++Round)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    uint32_t Sum = 0;
    if (!Lock.owns_lock()) return Sum;
    const T3DLut* Stages[] = {Calc.LutStep[1].get(),    Calc.LutStep[2].get(),
                              Calc.LutStep[3].get(),    Calc.LutStep[5].get(),
                              Calc.LutMaskSource.get(), Calc.LutMaskKey.get()};
    for (const T3DLut* L : Stages) Sum += ProcessColorBGRA32InGammaProfile(*L, PressColour);
    return Sum;
  });
}

void BM_PublishStages(benchmark::State& State) {
  TKromelPreset Preset;
  bench::SwitchEverythingOn(Preset);
  TLutPipeline Pipeline(Preset);
  Pipeline.SetLutSize(int32_t(State.range(0)));
  Pipeline.CalcLut();
  TStageReadouts Readouts;
  std::lock_guard<TPresetLock> Run(Pipeline.Calculator.PresetLock);
  // The first two allocate (the second while the first is still out);
  // from then on a publication reuses a let-go copy's planes.
  Readouts.Publish(Pipeline.Calculator);
  Readouts.Publish(Pipeline.Calculator);
  for (auto _ : State) Readouts.Publish(Pipeline.Calculator);
}

BENCHMARK(BM_PublishStages)->Arg(33)->Arg(65)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewPressDuringCalculation)
    ->Arg(65)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreviewPressWaitingForTheLock)
    ->Arg(65)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kromel
