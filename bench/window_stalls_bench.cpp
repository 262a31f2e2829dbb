// How long the main window's events wait while its long commands run over
// a 24-megapixel photograph (offscreen platform): each case of the window's
// stall tests, watched by the tests' event-loop watchdog (a ping every
// 5 ms). Reported per case: longest_ms (the longest wait of any ping, time
// spent waiting for a processor left out), over_50ms (the waits over
// 50 ms), the same by the wall clock as the user feels it, wait for a
// processor included (longest_wall_ms, over_50ms_wall), pings, cores and
// load (the machine's one-minute load average at the end); the repeated
// compiles report each run's longest wait too. BM_IdleWindow
// is the wall clock's floor at that load: the window doing nothing. The
// online case needs the tests' loopback library (python3). Run on a quiet
// machine:
//   build/bench/bench_window_stalls
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/batch_shots.h"
#include "app/colour_match_shots.h"
#include "app/main_form.h"
#include "app/main_form_commands.h"
#include "app/main_form_shell.h"
#include "app/window_opener.h"
#include "app/test_photo.h"
#include "bench_home.h"
#include "engine/kromel_preset.h"
#include "fileio/image_save.h"
#include "lut_manager_online_fixture.h"
#include "session/job_progress.h"
#include "images/image64.h"
#include "lut/lut.h"
#include "lut/lut_file_3dl.h"
#include "lut/lut_icc_export.h"
#include "lut/lut_images.h"
#include "platform/message_sink.h"
#include "session/pages/curves_page.h"
#include "session/session_presets.h"
#include "support/stall_watchdog.h"
#include "windows/lut_manager_window.h"
#include "windows/lut_smoothing_dialog.h"
#include "windows/preferences_form.h"
#include "widgets/widgets_init.h"

namespace kromel {
namespace {

namespace fs = std::filesystem;
using testing::TStallWatchdog;

const fs::path& StallHome() {
  static const fs::path H = [] {
    const fs::path P = bench::RunHome("kromel_bench_stalls_");
    ::setenv("XDG_CONFIG_HOME", (P / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (P / "data").c_str(), 1);
    return P;
  }();
  return H;
}

void App() {
  static bool Made = [] {
    StallHome();
    testing::EnsureQtApplication();
    InstallWidgetServices();
    static THeadlessMessageSink Sink;
    Sink.EchoToStderr = false;
    SetMessageSink(&Sink);
    return true;
  }();
  (void)Made;
}

const std::string& Photo() {
  static const std::string Name = [] {
    const std::string F = (fs::temp_directory_path() / "kromel_bench_stalls_24mp.jpg").string();
    if (!fs::exists(F)) testing::WriteLargeTestPhoto(F, 6000, 4000);
    return F;
  }();
  return Name;
}

std::string BenchSettingsFile() { return (StallHome() / ("settings" + std::to_string(std::rand()) + ".xml")).string(); }

// No render, calculation or queued call left.
void Idle(TKromelMainForm& F) {
  const TLutRenderer* R = F.Session().Renderer();
  testing::WaitUntil([&] { return DrainMainThreadCalls() == 0 && (R == nullptr || !R->Busy()); });
  QTest::qWait(100);
}

QAction* Action(TKromelMainForm& F, const char* Text) {
  for (QAction* A : F.findChildren<QAction*>())
    if (A->objectName() == Text || A->text() == Text) return A;
  return nullptr;
}

QPushButton* Button(TKromelMainForm& F, const char* Text) {
  for (QPushButton* B : F.findChildren<QPushButton*>())
    if (B->text() == Text) return B;
  return nullptr;
}

// A graded preset on the photograph, the curves page shown.
std::unique_ptr<TKromelMainForm> OpenGraded() {
  App();
  auto F = testing::OpenWindowOn(Photo(), std::make_shared<TSettingsFile>(BenchSettingsFile()));
  F->SelectPage(TCurvesPage::Id);
  testing::ApplyRedCurveGrade(*F);
  Idle(*F);
  return F;
}

// The watch's figures over every watched spell of a case.
struct TFigures {
  double Longest = 0, LongestWall = 0;
  int64_t Over = 0, OverWall = 0, Pings = 0;
  void Add(TStallWatchdog& W) {
    W.Stop();
    Longest = std::max(Longest, W.Longest());
    Over += int64_t(W.Stalls().size());
    LongestWall = std::max(LongestWall, W.LongestWall());
    OverWall += int64_t(W.WallStalls().size());
    Pings += W.Pings();
  }
  void Report(benchmark::State& State) const {
    State.counters["longest_ms"] = Longest;
    State.counters["over_50ms"] = double(Over);
    State.counters["longest_wall_ms"] = LongestWall;
    State.counters["over_50ms_wall"] = double(OverWall);
    State.counters["pings"] = double(Pings);
    State.counters["cores"] = double(std::thread::hardware_concurrency());
    double Load = 0;
    if (getloadavg(&Load, 1) == 1) State.counters["load"] = Load;
  }
};

constexpr std::chrono::milliseconds Limit(50);

struct TCommand {
  const char* Command;  // an action's object name or text, or a button's text
  bool IsButton;
};

void RunWatched(TKromelMainForm& F, const std::vector<TCommand>& Commands, TFigures& Figures) {
  for (const TCommand& C : Commands) {
    QPushButton* B = C.IsButton ? Button(F, C.Command) : nullptr;
    QAction* A = C.IsButton ? nullptr : Action(F, C.Command);
    if (B == nullptr && A == nullptr) {
      std::fprintf(stderr, "no command %s\n", C.Command);
      std::abort();
    }
    if (std::string(C.Command) == "SmoothExtLUT1")
      testing::WhenShown<TLutSmoothingDialog>([](TLutSmoothingDialog& D) {
        testing::WaitUntil([&] { return D.Model.Runs() > 0 && !D.Model.Running(); });
        D.accept();
      });
    TStallWatchdog Watch(Limit);
    if (B != nullptr)
      B->click();
    else
      A->trigger();
    Idle(F);
    Figures.Add(Watch);
  }
}

void RunCommands(benchmark::State& State, const std::vector<TCommand>& Before, const std::vector<TCommand>& Commands,
                 int32_t LutSize = 0) {
  TFigures Figures;
  for (auto _ : State) {
    State.PauseTiming();
    auto F = OpenGraded();
    if (LutSize > 0) {
      F->Session().Preferences().SetExportLutSize(LutSize);
      F->Session().SetLUTSize(LutSize);
      Idle(*F);
    }
    TFigures Unwatched;
    RunWatched(*F, Before, Unwatched);
    State.ResumeTiming();
    RunWatched(*F, Commands, Figures);
    State.PauseTiming();
    testing::CloseWithoutPrompt(*F);
    State.ResumeTiming();
  }
  Figures.Report(State);
}

// The window over the photograph doing nothing for two seconds.
void BM_IdleWindow(benchmark::State& State) {
  TFigures Figures;
  for (auto _ : State) {
    App();
    auto F = testing::OpenWindowOn(Photo(), std::make_shared<TSettingsFile>(BenchSettingsFile()));
    Idle(*F);
    TStallWatchdog Watch(Limit);
    QTest::qWait(2000);
    Figures.Add(Watch);
    testing::CloseWithoutPrompt(*F);
  }
  Figures.Report(State);
}

void BM_CurvesPageCommands(benchmark::State& State) {
  RunCommands(State, {},
              {{"De-grade", true}, {"Auto Black", true}, {"Auto White", true}, {"Equalize Luminance curve", false}});
}

void BM_ExternalLutCommands(benchmark::State& State) {
  RunCommands(State, {{"CompileLUTloaditasexternalLUT1", false}},
              {{"SmoothExtLUT1", false},
               {"ExtractABgridfromExtLUT1", false},
               {"CompileLUTloaditasexternalLUT1", false},
               {"ExtractRGBCurvesABgridfromExtLUT1", false},
               {"ProcessExtLUTbyitselfDoubleeffect2", false},
               {"ConvertLUTsRGBAdobeRGB", false},
               {"ExtractchannelmixerfromExtLUT1", false},
               {"CompileLUTloaditasexternalLUT1", false},
               {"ExtractcurvefromExtLUT2", false},
               {"CompileLUTandloaditasexternalLUT1andReset", false},
               {"MenuEditSwitchcurrentandExtLut", false}});
}

void BM_CompileLargestLut(benchmark::State& State) {
  RunCommands(State, {}, {{"CompileLUTloaditasexternalLUT1", false}}, 96);
}

// The process's resident memory in megabytes (0 where /proc has none).
double ResidentMB() {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind("VmRSS:", 0) == 0) return std::atof(Line.c_str() + 6) / 1024.0;
  return 0;
}

// Command run Runs times in a row on one window over the photograph with
// 96-point LUTs, each run watched from the click until two seconds after
// the window went idle. Reported per run: run<N>_wall_ms, its longest
// wall-clock wait (the wait for a processor included), and run<N>_ms
// without it; resident_mb after the last run.
void RepeatCommand(benchmark::State& State, const char* Command, int32_t Runs) {
  TFigures Figures;
  std::vector<TFigures> PerRun(static_cast<size_t>(Runs));
  double Resident = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto F = OpenGraded();
    F->Session().Preferences().SetExportLutSize(96);
    F->Session().SetLUTSize(96);
    Idle(*F);
    QAction* A = Action(*F, Command);
    if (A == nullptr) {
      std::fprintf(stderr, "no command %s\n", Command);
      std::abort();
    }
    State.ResumeTiming();
    for (int32_t Run = 0; Run < Runs; ++Run) {
      TStallWatchdog Watch(Limit);
      A->trigger();
      Idle(*F);
      QTest::qWait(2000);
      PerRun[size_t(Run)].Add(Watch);
      Figures.Longest = std::max(Figures.Longest, PerRun[size_t(Run)].Longest);
      Figures.LongestWall = std::max(Figures.LongestWall, PerRun[size_t(Run)].LongestWall);
      Figures.Over += PerRun[size_t(Run)].Over;
      Figures.OverWall += PerRun[size_t(Run)].OverWall;
      Figures.Pings += PerRun[size_t(Run)].Pings;
    }
    State.PauseTiming();
    Resident = ResidentMB();
    testing::CloseWithoutPrompt(*F);
    State.ResumeTiming();
  }
  Figures.Report(State);
  for (int32_t Run = 0; Run < Runs; ++Run) {
    const std::string N = std::to_string(Run + 1);
    State.counters["run" + N + "_wall_ms"] = PerRun[size_t(Run)].LongestWall;
    State.counters["run" + N + "_ms"] = PerRun[size_t(Run)].Longest;
  }
  State.counters["resident_mb"] = Resident;
}

void BM_CompileLargestLutAndResetRepeated(benchmark::State& State) {
  RepeatCommand(State, "CompileLUTandloaditasexternalLUT1andReset", 10);
}

void BM_CompileLargestLutRepeated(benchmark::State& State) {
  RepeatCommand(State, "CompileLUTloaditasexternalLUT1", 10);
}

// Preferences OK with a new working LUT size, watched from OK on.
void BM_NewLutSizeInThePreferences(benchmark::State& State) {
  TFigures Figures;
  for (auto _ : State) {
    auto F = OpenGraded();
    for (const char* Size : {"96", "25"}) {
      std::unique_ptr<TStallWatchdog> Watch;
      F->Windows().RunModal = RunModalAs<TKromelPreferencesForm>([&](TKromelPreferencesForm& D) {
        static_cast<QComboBox*>(D.Control("LUTSizeComboBox"))->setCurrentText(Size);
        Watch = std::make_unique<TStallWatchdog>(Limit);
        return true;
      });
      F->Shell().ShowPreferences();
      Idle(*F);
      if (Watch != nullptr) Figures.Add(*Watch);
    }
    testing::CloseWithoutPrompt(*F);
  }
  Figures.Report(State);
}

// A folder of Count copies of a CUBE of N points (a gain on red), made once.
std::string CubeFolder(const std::string& Name, int32_t Count, int32_t N) {
  const std::string Folder = (fs::temp_directory_path() / Name).string() + "/";
  fs::create_directories(Folder);
  const std::string First = Folder + "look000.cube";
  if (!fs::exists(First)) {
    std::ofstream Cube(First + ".part");
    Cube << "LUT_3D_SIZE " << N << "\n";
    for (int B = 0; B < N; ++B)
      for (int G = 0; G < N; ++G)
        for (int R = 0; R < N; ++R)
          Cube << R / (N + 1.0) << " " << G / (N - 1.0) << " " << 0.1 + B / (N + 3.0) << "\n";
    Cube.close();
    fs::rename(First + ".part", First);
  }
  char File[32];
  for (int I = 1; I < Count; ++I) {
    std::snprintf(File, sizeof File, "look%03d.cube", I);
    if (!fs::exists(Folder + File)) fs::copy_file(First, Folder + File);
  }
  return Folder;
}

// A library folder as users keep one: 200 CUBE files of 33 points, Hald
// pictures, ICC profiles, 3DL files, broken files of each kind and
// subfolders: 221 items.
std::string MixedFolder() {
  const std::string Folder = CubeFolder("kromel_bench_stalls_mixed", 200, 33);
  T3DLut Lut;
  Lut.SetSize(17);
  for (int32_t K = 0; K < 17 * 17 * 17; ++K) {
    const int32_t R = K % 17, G = K / 17 % 17, B = K / 289;
    Lut.R[K] = 0.05f + 0.9f * float(G) / 16.0f;
    Lut.G[K] = float(R) / 16.0f;
    Lut.B[K] = float(B) / 16.0f;
  }
  // Hald pictures of level 8 (64 points, 512 x 512), as they are shared.
  T3DLut Level8;
  Level8.SetSize(64);
  for (int32_t K = 0; K < 64 * 64 * 64; ++K) {
    const int32_t R = K % 64, G = K / 64 % 64, B = K / 4096;
    Level8.R[K] = float(G) / 63.0f;
    Level8.G[K] = 0.1f + 0.8f * float(R) / 63.0f;
    Level8.B[K] = float(B) / 63.0f;
  }
  for (int I = 0; I < 4; ++I) {
    const std::string Name = Folder + "hald" + std::to_string(I) + ".png";
    if (fs::exists(Name)) continue;
    TImage64 Hald;
    if (!SaveToHaldImage(Level8, Hald) || !SaveImage64ToFileNoProfile(Hald, Name)) {
      std::fprintf(stderr, "can't write %s\n", Name.c_str());
      std::abort();
    }
  }
  for (int I = 0; I < 4; ++I) {
    const std::string Name = Folder + "grade" + std::to_string(I) + ".3dl";
    if (!fs::exists(Name)) SaveTo3DL(Lut, Name, nullptr, "bench", "", "", false);
  }
  // LUT profiles, abstract and input, of 33 points.
  const cmsHPROFILE SRGB = cmsCreate_sRGBProfile();
  for (int I = 0; I < 4; ++I) {
    const std::string Name = Folder + "profile" + std::to_string(I) + ".icc";
    if (fs::exists(Name)) continue;
    if (!SaveICC(Lut, Name, 33, SRGB, ipSRGB, I % 2 == 0 ? cmsSigAbstractClass : cmsSigInputClass, false, false,
                 "", INTENT_PERCEPTUAL)) {
      std::fprintf(stderr, "can't write %s\n", Name.c_str());
      std::abort();
    }
  }
  cmsCloseProfile(SRGB);
  for (const char* Broken : {"broken.cube", "broken.png", "broken.icc", "broken.3dl", "empty.tif"}) {
    std::ofstream Out(Folder + Broken, std::ios::binary);
    if (std::string(Broken) != "empty.tif") Out << "LUT_3D_SIZE 9\n0 0 0\nnot a number\n";
  }
  for (int I = 0; I < 4; ++I) fs::create_directories(Folder + "set" + std::to_string(I));
  return Folder;
}

// The look manager opened over the photograph on Folder: from the menu
// command until every thumbnail was rendered, scrolled to the end and back.
void OpenLookManager(benchmark::State& State, const std::string& Folder) {
  TFigures Figures;
  int64_t Items = 0;
  for (auto _ : State) {
    App();
    auto F = testing::OpenWindowOn(Photo(), std::make_shared<TSettingsFile>(BenchSettingsFile()));
    Idle(*F);
    TStallWatchdog Watch(Limit);
    Action(*F, "MenuLookmanager")->trigger();
    auto* W = dynamic_cast<TLutManagerWindow*>(F->Windows().Made("LookManager"));
    W->OpenFolder(Folder);
    const auto Rendered = [&] {
      if (W->Model.RescanPending || W->Model.RenderingCount() > 0) return false;
      for (const TLutThumb& T : W->Model.Thumbs)
        if (T.Visible && T.Top >= W->Model.ScrollPosition - W->Model.Grid.RowStep &&
            T.Top < W->Model.ScrollPosition + W->Model.BoxHeight && T.Tag < 0)
          return false;
      return true;
    };
    testing::WaitUntil(Rendered);
    W->PreviewsScrollBar->setValue(W->PreviewsScrollBar->maximum());
    testing::WaitUntil(Rendered);
    W->PreviewsScrollBar->setValue(0);
    testing::WaitUntil(Rendered);
    Idle(*F);
    Figures.Add(Watch);
    Items = int64_t(W->Model.Thumbs.size());
    W->close();
    testing::CloseWithoutPrompt(*F);
  }
  Figures.Report(State);
  State.counters["items"] = double(Items);
}

void BM_LookManagerOnManyLuts(benchmark::State& State) {
  OpenLookManager(State, CubeFolder("kromel_bench_stalls_looks", 224, 17));
}

void BM_LookManagerOnAMixedFolder(benchmark::State& State) { OpenLookManager(State, MixedFolder()); }

void BM_BatchRun(benchmark::State& State) {
  TFigures Figures;
  for (auto _ : State) {
    auto F = OpenGraded();
    const std::string In = (StallHome() / ("in" + std::to_string(std::rand()))).string();
    const std::vector<std::string> First = testing::WritePhotos(In, 1);
    std::vector<std::string> Files = First;
    for (int I = 1; I < 50; ++I) {
      Files.push_back(In + "/p" + std::to_string(I) + ".png");
      fs::copy_file(First[0], Files.back());
    }
    TStallWatchdog Watch(Limit);
    testing::WhenShown<TBatchWindow>([&](TBatchWindow& W) {
      testing::DropFiles(W, Files);
      W.RunButton->click();
      W.CloseButton->click();
    });
    testing::BatchAction(*F)->trigger();
    Idle(*F);
    Figures.Add(Watch);
    testing::CloseWithoutPrompt(*F);
  }
  Figures.Report(State);
}

void BM_ColourMatch(benchmark::State& State) {
  TFigures Figures;
  for (auto _ : State) {
    auto F = OpenGraded();
    testing::TTestTempDir Dir{"kromel_bench_stalls_match"};
    testing::LoadCoolReference(*F, Dir);
    Idle(*F);
    TStallWatchdog Watch(Limit);
    testing::WhenShown<TColourMatchDialog>([&](TColourMatchDialog& D) {
      D.Sliders[mcHue]->setValue(100);
      D.OkButton->click();
    });
    testing::MatchAction(*F)->trigger();
    Idle(*F);
    Figures.Add(Watch);
    testing::CloseWithoutPrompt(*F);
  }
  Figures.Report(State);
}

// The look manager's online folder while the library stalls: the listing,
// then a click on a look whose download hangs until Cancel.
class TOnlineStall : public windows_test::TOnlineLutManagerTest {
 public:
  void TestBody() override {}
  void Run(TFigures& Figures) {
    SetUp();
    test::TLoopbackLibrary* L = test::SharedLibrary();
    if (L == nullptr) {
      std::fprintf(stderr, "no loopback library: %s\n", test::SharedLibraryError().c_str());
      std::abort();
    }
    L->ClearRequests();
    nlohmann::json B = Library("");
    B["lutload.php"] = {{"action", "stall"}};
    L->SetBehaviour(B);
    TJobProgress Progress;
    Root.Session->Progress = &Progress;
    auto W = Open(L);
    W->show();
    TStallWatchdog Watch(Limit);
    W->LUTStorageGlyphSwitch->click();
    testing::WaitUntil([&] {
      DrainMainThreadCalls();
      return W->Model.LutItems.size() == 4 && W->Model.Thumbs[1].Tag == 1;
    });
    QTimer::singleShot(300, [&] { Progress.Cancel(); });
    testing::Click(*W->PreviewsScrollBox, windows_test::ThumbCentre(*W, 1));
    for (int I = 0; I < 5; ++I) QTest::qWait(20);
    Figures.Add(Watch);
    Root.Session->Progress = nullptr;
    W.reset();
    Http->Shutdown();
    TearDown();
  }
};

void BM_OnlineLibraryStalled(benchmark::State& State) {
  TFigures Figures;
  for (auto _ : State) {
    App();
    TOnlineStall Case;
    Case.Run(Figures);
  }
  Figures.Report(State);
}

#define KROMEL_STALL_BENCH(Name) BENCHMARK(Name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)

KROMEL_STALL_BENCH(BM_IdleWindow);
KROMEL_STALL_BENCH(BM_CurvesPageCommands);
KROMEL_STALL_BENCH(BM_ExternalLutCommands);
KROMEL_STALL_BENCH(BM_CompileLargestLut);
KROMEL_STALL_BENCH(BM_CompileLargestLutAndResetRepeated);
KROMEL_STALL_BENCH(BM_CompileLargestLutRepeated);
KROMEL_STALL_BENCH(BM_NewLutSizeInThePreferences);
KROMEL_STALL_BENCH(BM_LookManagerOnManyLuts);
KROMEL_STALL_BENCH(BM_LookManagerOnAMixedFolder);
KROMEL_STALL_BENCH(BM_BatchRun);
KROMEL_STALL_BENCH(BM_ColourMatch);
KROMEL_STALL_BENCH(BM_OnlineLibraryStalled);

}  // namespace
}  // namespace kromel
