// The batch run over a folder of pictures through a LUT read from a CUBE
// file, saved as JPEG at quality 95 into a fresh folder each time: the
// images per second of the whole run (listing, load, LUT, save).
// bench/compare-ffmpeg-batch makes the pictures and the LUT and runs
// ffmpeg's lut3d beside it. KROMEL_BENCH_BATCH_DIR names the folder,
// KROMEL_BENCH_BATCH_LUT the CUBE file, KROMEL_BENCH_BATCH_OUT the output
// folder (emptied before each run).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "lut/lut_file_cube.h"
#include "lut/lut_statistics.h"
#include "session/batch_run.h"

namespace {

using namespace kromel;

std::string Variable(const char* Name) {
  const char* V = std::getenv(Name);
  return V != nullptr ? V : "";
}

void BM_BatchRunJpeg95(benchmark::State& State) {
  const std::string Folder = Variable("KROMEL_BENCH_BATCH_DIR");
  const std::string Cube = Variable("KROMEL_BENCH_BATCH_LUT");
  const std::string Out = Variable("KROMEL_BENCH_BATCH_OUT");
  if (Folder.empty() || Cube.empty() || Out.empty()) {
    State.SkipWithError("KROMEL_BENCH_BATCH_DIR, _LUT and _OUT are not all set");
    return;
  }
  int64_t Images = 0;
  for (auto _ : State) {
    State.PauseTiming();
    std::filesystem::remove_all(Out);
    std::filesystem::create_directories(Out);
    TBatchRun Run;
    Run.Options.ProcessFolder = true;
    Run.Options.Folder = Folder;
    Run.Options.SaveTo = 2;
    Run.Options.DestinationFolder = Out;
    Run.Options.TargetFormat = 2;  // JPEG
    Run.Options.ProcessByLUT = true;
    TBatchContext Context;
    Context.Prefs.JPEGQuality = 2;  // 95
    Context.CompileLut = [Cube](TJobScope&) {
      auto Lut = std::make_unique<T3DLUTWithStatistics>();
      if (!LoadFromCube(Lut.get(), Cube, true)) Lut.reset();
      return Lut;
    };
    State.ResumeTiming();
    if (!Run.Run(std::move(Context))) {
      State.SkipWithError("the batch run failed");
      return;
    }
    Images += int64_t(Run.Files.size());
  }
  State.SetItemsProcessed(Images);
  State.counters["images"] = benchmark::Counter(double(Images) / double(State.iterations()));
}
BENCHMARK(BM_BatchRunJpeg95)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
