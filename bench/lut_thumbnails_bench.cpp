// Thumbnails of a folder of 200 CUBE files of 33 points through a
// 2-megapixel photograph, on every core: the time from the scan to the
// last picture, and how many of the first results were in view.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/main_thread.h"
#include "session/lut_manager.h"
#include "session/session_core.h"
#include "session/session_presets.h"

namespace {

using namespace kromel;
namespace fs = std::filesystem;

// Writes 200 CUBE files, look1000 to look1199, each of 33 x 33 x 33 lines. Files that already
// exist are left as they are, so later runs reuse them.
std::string MakeFolder() {
  const std::string Folder = (fs::temp_directory_path() / "kromel_bench_lut_thumbnails/").string();
  fs::create_directories(Folder);
  for (int32_t I = 0; I < 200; ++I) {
    const std::string File = Folder + "look" + std::to_string(1000 + I) + ".cube";
    if (fs::exists(File)) continue;
    std::ofstream F(File);
    F << "LUT_3D_SIZE 33\n";
    // Only red's gain differs between files: look1050 has I = 50, so 0.6 + 0.002 * 50 = 0.7. Blue
    // is lifted to run from 0.1 to 1.
    const float Gain = 0.6f + 0.002f * float(I);
    // Blue is the outer loop and red the inner one, so red changes fastest, as the CUBE format
    // orders its entries.
    for (int32_t B = 0; B < 33; ++B)
      for (int32_t G = 0; G < 33; ++G)
        for (int32_t R = 0; R < 33; ++R)
          F << R / 32.0f * Gain << " " << G / 32.0f << " " << 0.1f + 0.9f * B / 32.0f << "\n";
  }
  return Folder;
}

void BM_ThumbnailsOfAFolder(benchmark::State& State) {
  const std::string Folder = MakeFolder();
  TKromelSession S(nullptr, nullptr, 17);
  TSessionPresets Presets(S);
  S.Image.Alloc(1800, 1200);  // 2.16 megapixels
  // Red wraps every 60000 pixels. I / 1800 is the row, so green rises by 50 per row, up to 1199 *
  // 50 = 59950.
  for (int64_t I = 0; I < int64_t(S.Image.Width) * S.Image.Height; ++I)
    S.Image.Pixels[I].Init(uint16_t(I % 60000), uint16_t((I / 1800) * 50), 30000, 65535);
  int64_t InView = 0;
  for (auto _ : State) {
    // A fresh manager each iteration, so every run scans and renders from nothing.
    TLutManager M(Presets);
    M.BoxWidth = 1000;
    M.BoxHeight = 700;
    M.SetImage(&S.Image);
    M.SetFolder(Folder);
    M.ScanLuts();
    // Loops while Tick returns true, running the main thread's posted calls between ticks and
    // yielding so the workers get time.
    while (M.Tick()) {
      DrainMainThreadCalls();
      std::this_thread::yield();
    }
    InView = 0;
    // Only the last iteration's count survives into the counter.
    for (const TLutThumb& T : M.Thumbs) InView += T.Rendered;
  }
  State.counters["rendered"] = double(InView);
  // The core count comes from hardware_concurrency, not from the process's affinity.
  State.counters["cores"] = double(std::thread::hardware_concurrency());
}
BENCHMARK(BM_ThumbnailsOfAFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

namespace {

// One file read, tagged and rendered on one thread, and each part alone.
void BM_OneThumbnail(benchmark::State& State) {
  const std::string Folder = MakeFolder();
  TImage64 Image;
  Image.Alloc(1800, 1200);
  for (int64_t I = 0; I < int64_t(Image.Width) * Image.Height; ++I)
    Image.Pixels[I].Init(uint16_t(I % 60000), uint16_t((I / 1800) * 50), 30000, 65535);
  auto Preview = std::make_shared<TImage32>();
  // A 300 x 200 preview is averaged once outside the loop and shared with the job.
  Image.DrawFittedToImage32Averaged(*Preview, 300, 200, 0, 0);
  TThumbJob Job;
  Job.FileName = Folder + "look1000.cube";
  Job.Preview = Preview;
  // Part 0 times the whole RenderThumbnail, part 1 only the load, and part 2 the load followed by
  // CalcTags.
  const int64_t Part = State.range(0);
  for (auto _ : State) {
    if (Part == 0) {
      benchmark::DoNotOptimize(RenderThumbnail(Job));
    } else {
      T3DLUTWithStatistics Lut;
      std::string Failure;
      LoadLutForThumbnail(Lut, Job.FileName, Job.Params, Failure);
      if (Part == 2) Lut.CalcTags();
    }
  }
}
BENCHMARK(BM_OneThumbnail)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
