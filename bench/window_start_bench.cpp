// From a 24-megapixel JPEG named on the command line to the first graded
// preview frame of the main window (offscreen platform), cold (a fresh home
// folder, first start of the process) and warm, and the shares of decoding
// and the first LUT measured alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <cstdlib>

#include "app/main_form.h"
#include "app/window_start.h"
#include "bench_home.h"
#include "engine/kromel_preset.h"
#include "engine/lut_pipeline.h"
#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "platform/main_thread.h"
#include "widgets/image_with_zoom.h"
#include "widgets/widgets_init.h"

namespace kromel {
namespace {

const std::string& Photo() {
  static const std::string Name = [] {
    const std::string F = (std::filesystem::temp_directory_path() / "kromel_bench_24mp.jpg").string();
    if (!std::filesystem::exists(F)) {
      TImage64 I;
      I.Alloc(6000, 4000);
      for (int32_t Y = 0; Y < 4000; ++Y)
        for (int32_t X = 0; X < 6000; ++X) {
          const uint64_t H = uint64_t(Y * 6000 + X) * 0x9E3779B97F4A7C15ull;
          I.Pixels[Y * 6000 + X].Init(uint16_t(X * 10 + (H & 1023)), uint16_t(Y * 16 + (H >> 10 & 1023)),
                                      uint16_t(30000 + (H >> 20 & 4095)), 65535);
        }
      SaveImage64ToFile8bit(I, F, EmptyICCProfile());
      I.Dispose();
    }
    return F;
  }();
  return Name;
}

QApplication& App() {
  static int Argc = 1;
  static char Name[] = "bench";
  static char* Argv[] = {Name, nullptr};
  static QApplication* A = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* P = new QApplication(Argc, Argv);
    InstallWidgetServices();
    return P;
  }();
  return *A;
}

// A home folder of its own for the run: no settings, no kernel cache.
std::string FreshHome() {
  static const std::string Home = [] {
    const auto Dir = bench::RunHome("kromel_bench_home_");
    ::setenv("HOME", Dir.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (Dir / ".config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (Dir / ".cache").c_str(), 1);
    ::setenv("POCL_CACHE_DIR", (Dir / ".cache" / "pocl").c_str(), 1);
    return Dir.string();
  }();
  return Home;
}

// One start: the window made, the photograph named, shown, until its first
// graded frame is on the screen.
void StartWindow(const std::string& Settings) {
  // The root outlives the window, as at a real start.
  TSessionRoot Root;
  BuildWindowRoot(Root, std::make_shared<TSettingsFile>(Settings));
  TKromelMainForm Form(Root);
  Form.resize(2560, 1440);
  Form.OpenFiles({Photo()});
  Form.show();
  while (!(Form.Session().ImageFileName == Photo() && Form.ShownRenders() > 0 &&
           Form.Preview().Layout.ResultReady)) {
    QCoreApplication::processEvents();
    DrainMainThreadCalls();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  Form.Session().PresetUnmodified = true;
  Form.close();
}

std::string SettingsInHome() { return FreshHome() + "/.config/kromel_settings.xml"; }

// The first start of the process in a fresh home folder (run it first: the
// OpenCL driver and the caches stay warm in the process afterwards).
void BM_WindowStartCold(benchmark::State& State) {
  FreshHome();
  Photo();
  App();
  for (auto _ : State) StartWindow(SettingsInHome());
}
BENCHMARK(BM_WindowStartCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Later starts: settings written, driver and caches warm.
void BM_WindowStartWarm(benchmark::State& State) {
  FreshHome();
  Photo();
  App();
  StartWindow(SettingsInHome());
  for (auto _ : State) StartWindow(SettingsInHome());
}
BENCHMARK(BM_WindowStartWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_StartShareDecode(benchmark::State& State) {
  Photo();
  for (auto _ : State) {
    TImage64 I;
    benchmark::DoNotOptimize(LoadImage64FromFile(I, Photo(), false, 1.0f));
    I.Dispose();
  }
}
BENCHMARK(BM_StartShareDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_StartShareFirstLut(benchmark::State& State) {
  for (auto _ : State) {
    TKromelPreset P;
    P.LogDecoder->MaxColor->SetValue(MaxColorWhite);
    TLutPipeline Pipeline(P);
    Pipeline.SetLutSize(25);
    benchmark::DoNotOptimize(Pipeline.CalcLut());
  }
}
BENCHMARK(BM_StartShareFirstLut)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kromel
