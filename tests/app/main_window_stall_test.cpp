// The main window keeps answering while its whole-image and whole-LUT
// commands run on a large photograph: an event-loop watchdog records every
// spell over a second in which the main thread served no events (a block,
// not load; bench/bench_window_stalls measures the waits themselves).
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "app/modal_answers.h"
#include "app/window_opener.h"
#include "app/batch_shots.h"
#include "app/colour_match_shots.h"
#include "app/main_form.h"
#include "app/main_form_commands.h"
#include "app/main_form_shell.h"
#include "engine/kromel_preset.h"
#include "platform/message_sink.h"
#include "session/pages/curves_page.h"
#include "session/session_presets.h"
#include "support/stall_watchdog.h"
#include "test_photo.h"
#include "windows/lut_manager_window.h"
#include "windows/lut_smoothing_dialog.h"
#include "windows/preferences_form.h"

namespace kromel {
namespace {

using testing::TStallWatchdog;

// Stalls are measured without sanitizers: a sanitizer makes every call many
// times slower, and its runtime now and then holds every thread at once, a
// stall of nobody's making.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool UnderSanitizer = true;
#else
constexpr bool UnderSanitizer = false;
#endif

TEST(StallWatchdog, CatchesADeliberateSleepOnTheMainThread) {
  if (UnderSanitizer) GTEST_SKIP() << "stalls are measured without sanitizers";
  testing::EnsureQtApplication();
  TStallWatchdog Watch;
  ASSERT_TRUE(testing::WaitUntil([&] { return Watch.Pings() > 2; }));
  // Only the sleep counts, not a first event's work before it.
  const size_t Before = Watch.Stalls().size();
  Watch.WaitForAPingInFlight();
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  Watch.Stop();
  const std::vector<double> Stalls = Watch.Stalls();
  ASSERT_EQ(Stalls.size(), Before + 1) << Watch.Report();
  EXPECT_GE(Stalls.back(), 1000.0) << Watch.Report();
  // By the wall clock the same ping waited as long or longer (a loaded
  // machine may add other pings to the list, never take that one away).
  const std::vector<double> Wall = Watch.WallStalls();
  ASSERT_FALSE(Wall.empty()) << Watch.Report();
  EXPECT_GE(*std::max_element(Wall.begin(), Wall.end()), Stalls.back()) << Watch.Report();
}

// Work on the main thread is a stall however loaded the machine is; the
// machine's load alone, with the main thread serving its events, is none.
TEST(StallWatchdog, CountsTheMainThreadsWorkAndNotTheMachinesLoad) {
  if (UnderSanitizer) GTEST_SKIP() << "stalls are measured without sanitizers";
  testing::EnsureQtApplication();
  std::atomic<bool> Stop{false};
  std::vector<std::thread> Load;
  for (unsigned I = 0; I < 4 * std::max(1u, std::thread::hardware_concurrency()); ++I)
    Load.emplace_back([&Stop] {
      while (!Stop.load(std::memory_order_relaxed)) {
      }
    });
  TStallWatchdog Watch;
  ASSERT_TRUE(testing::WaitUntil([&] { return Watch.Pings() > 2; }));
  const size_t Before = Watch.Stalls().size();
  const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
  while (std::chrono::steady_clock::now() < Until) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  const size_t Served = Watch.Stalls().size() - Before;
  // The main thread busy for 1.2 s of its own processor time.
  const auto Busy = [] {
    timespec T{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return std::chrono::seconds(T.tv_sec) + std::chrono::nanoseconds(T.tv_nsec);
  };
  Watch.WaitForAPingInFlight();
  const auto From = Busy();
  while (Busy() - From < std::chrono::milliseconds(1200)) {
  }
  Watch.Stop();
  Stop = true;
  for (std::thread& T : Load) T.join();
  EXPECT_EQ(Served, 0u) << Watch.Report();
  const std::vector<double> Stalls = Watch.Stalls();
  ASSERT_EQ(Stalls.size(), Before + Served + 1) << Watch.Report();
  EXPECT_GE(Stalls.back(), 1200.0) << Watch.Report();
}

class MainWindowStalls : public ::testing::Test {
 public:
  void SetUp() override {
    if (UnderSanitizer) GTEST_SKIP() << "stalls are measured without sanitizers";
    testing::EnsureQtApplication();
    testing::WriteLargeTestPhoto(Photo, 6000, 4000);
    DefaultHeadlessPrompt().Clear();
    Sink.EchoToStderr = false;
    SetMessageSink(&Sink);
  }
  void TearDown() override { SetMessageSink(nullptr); }

  // No render, calculation or queued call left.
  static void Idle(TKromelMainForm& F) {
    const TLutRenderer* R = F.Session().Renderer();
    EXPECT_TRUE(testing::WaitUntil([&] { return DrainMainThreadCalls() == 0 && (R == nullptr || !R->Busy()); }));
    QTest::qWait(100);
  }
  static QAction* Action(TKromelMainForm& F, const char* Text) {
    for (QAction* A : F.findChildren<QAction*>())
      if (A->objectName() == Text || A->text() == Text) return A;
    return nullptr;
  }
  static QPushButton* Button(TKromelMainForm& F, const char* Text) {
    for (QPushButton* B : F.findChildren<QPushButton*>())
      if (B->text() == Text) return B;
    return nullptr;
  }

  testing::TTestTempDir Dir{"kromel_main_window_stalls"};
  std::string Photo = Dir.File("large.jpg");
  THeadlessMessageSink Sink;
};

struct TCommand {
  const char* Command;  // an action's object name or text, or a button's text
  bool IsButton;
  const char* Step;
  // The start of the one box a command refuses with, its job run: no step.
  const char* Refusal = nullptr;
};

// Runs each command on F under the watchdog: one step with its caption,
// made while the window answered.
void RunQuietly(TKromelMainForm& F, THeadlessMessageSink& Sink, std::initializer_list<TCommand> Commands) {
  for (const TCommand& C : Commands) {
    SCOPED_TRACE(C.Command);
    Sink.Clear();
    const int32_t Steps0 = F.Presets().CurrentUndoList().Count();
    QPushButton* B = C.IsButton ? MainWindowStalls::Button(F, C.Command) : nullptr;
    QAction* A = C.IsButton ? nullptr : MainWindowStalls::Action(F, C.Command);
    ASSERT_TRUE(B != nullptr || A != nullptr);
    if (std::string(C.Command) == "SmoothExtLUT1")
      testing::WhenShown<TLutSmoothingDialog>([](TLutSmoothingDialog& D) {
        EXPECT_TRUE(testing::WaitUntil([&] { return D.Model.Runs() > 0 && !D.Model.Running(); }));
        D.accept();
      });
    TStallWatchdog Watch;
    if (B != nullptr)
      B->click();
    else
      A->trigger();
    MainWindowStalls::Idle(F);
    Watch.Stop();
    EXPECT_TRUE(Watch.Stalls().empty()) << Watch.Report();
    EXPECT_GT(Watch.Pings(), 0);
    std::printf("%s: %s\n", C.Step, Watch.Report().c_str());
    if (C.Refusal != nullptr) {
      ASSERT_EQ(Sink.Messages().size(), 1u);
      EXPECT_EQ(Sink.Messages().front().rfind(C.Refusal, 0), 0u) << Sink.Messages().front();
      EXPECT_EQ(F.Presets().CurrentUndoList().Count(), Steps0);
      continue;
    }
    EXPECT_TRUE(Sink.Messages().empty()) << Sink.Messages().front();
    EXPECT_EQ(F.Presets().CurrentUndoList().Count(), Steps0 + 1);
    EXPECT_EQ(F.Presets().CurrentUndoList().GetUndoCaption(), C.Step);
  }
}

// A graded preset on a large photograph, the curves page shown.
std::unique_ptr<TKromelMainForm> OpenGraded(const std::string& Photo, const std::string& Settings) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Settings));
  EXPECT_EQ(F->Session().Image.Width, 6000);
  F->SelectPage(TCurvesPage::Id);
  testing::ApplyRedCurveGrade(*F);
  MainWindowStalls::Idle(*F);
  return F;
}

TEST_F(MainWindowStalls, TheCurvesPageCommandsThatReadTheWholeImageLeaveTheWindowAnswering) {
  auto F = OpenGraded(Photo, Dir.File("settings.xml"));
  RunQuietly(*F, Sink,
             {{"De-grade", true, "Calculate Degrade curve"},
              {"Auto Black", true, "Curves Auto Black"},
              {"Auto White", true, "Curves Auto White"},
              {"Equalize Luminance curve", false, "Equalize Luminance curve"}});
  testing::CloseWithoutPrompt(*F);
}

// Every command on the external LUT; the swap comes last, when the preset
// the LUT carries brings back an external LUT of its own.
TEST_F(MainWindowStalls, TheExternalLutCommandsLeaveTheWindowAnswering) {
  auto F = OpenGraded(Photo, Dir.File("settings.xml"));
  RunQuietly(*F, Sink, {{"CompileLUTloaditasexternalLUT1", false, "Compile 3DLUT to external LUT"}});
  RunQuietly(*F, Sink,
             {{"SmoothExtLUT1", false, "Smooth Ext. LUT"},
              {"ExtractABgridfromExtLUT1", false, "Extract A/B grid from Ext. LUT"},
              {"CompileLUTloaditasexternalLUT1", false, "Compile 3DLUT to external LUT"},
              {"ExtractRGBCurvesABgridfromExtLUT1", false, "Extract RGB Curves and A/B grid from Ext. LUT"}});
  // The commands that rework the external LUT itself.
  RunQuietly(*F, Sink,
             {{"ProcessExtLUTbyitselfDoubleeffect2", false, "Process Ext. LUT by itself (Double effect)"},
              {"ConvertLUTsRGBAdobeRGB", false, "Convert Ext. LUT color profile"},
              {"ExtractchannelmixerfromExtLUT1", false, "Extract channel mixer matrix from External LUT"},
              {"CompileLUTloaditasexternalLUT1", false, "Compile 3DLUT to external LUT"},
              // The LUT holds the clipped red curve and the curves still
              // clip it: no curves at Input give that picture, so the
              // command refuses once its job has run.
              {"ExtractcurvefromExtLUT2", false, "Extract RGB curves from Ext. LUT",
               "Can't extract RGB curves from this 3DLUT at Input"},
              {"CompileLUTandloaditasexternalLUT1andReset", false, "Compile 3DLUT to external LUT"},
              {"MenuEditSwitchcurrentandExtLut", false, "Swap current and external LUT"}});
  testing::CloseWithoutPrompt(*F);
}

// At the largest working size the compile, the step, the copy for the
// calculation, the calculation and the main LUT the window reads back hold
// 96^3 points.
TEST_F(MainWindowStalls, CompilingTheLargestLutIntoTheExternalLutLeavesTheWindowAnswering) {
  auto F = OpenGraded(Photo, Dir.File("settings.xml"));
  F->Session().Preferences().SetExportLutSize(96);
  ASSERT_TRUE(F->Session().SetLUTSize(96));
  Idle(*F);
  RunQuietly(*F, Sink, {{"CompileLUTloaditasexternalLUT1", false, "Compile 3DLUT to external LUT"}});
  EXPECT_EQ(F->Session().Preset().ExternalLUT->ExternalLUT->Size, 96);
  testing::CloseWithoutPrompt(*F);
}

// Preferences OK with a new working LUT size: every stage LUT is made anew
// at that size off the main thread, the settings are stored on a short job
// and the grading calculated again. Watched from OK on: the dialog is built
// and shown before.
TEST_F(MainWindowStalls, ANewLutSizeInThePreferencesLeavesTheWindowAnswering) {
  auto F = OpenGraded(Photo, Dir.File("settings.xml"));
  for (const char* Size : {"96", "25"}) {
    SCOPED_TRACE(Size);
    std::unique_ptr<TStallWatchdog> Watch;
    F->Windows().RunModal = RunModalAs<TKromelPreferencesForm>([&](TKromelPreferencesForm& D) {
      static_cast<QComboBox*>(D.Control("LUTSizeComboBox"))->setCurrentText(Size);
      Watch = std::make_unique<TStallWatchdog>();
      return true;
    });
    EXPECT_TRUE(F->Shell().ShowPreferences());
    Idle(*F);
    ASSERT_NE(Watch, nullptr);
    Watch->Stop();
    EXPECT_TRUE(Watch->Stalls().empty()) << Watch->Report();
    EXPECT_GT(Watch->Pings(), 0);
    std::printf("LUT size %s: %s\n", Size, Watch->Report().c_str());
    EXPECT_EQ(F->Session().LutSize(), std::atoi(Size));
    EXPECT_TRUE(Sink.Messages().empty()) << Sink.Messages().front();
  }
  testing::CloseWithoutPrompt(*F);
}

// The look manager opened on a folder of many LUTs over the large
// photograph: the preview every thumbnail shares, the scan and every
// thumbnail rendered.
TEST_F(MainWindowStalls, TheLookManagerOnAFolderOfManyLutsLeavesTheWindowAnswering) {
  setenv("XDG_DATA_HOME", Dir.File("data").c_str(), 1);
  const std::string Folder = Dir.File("looks/");
  std::filesystem::create_directories(Folder);
  {
    std::ofstream Cube(Folder + "look000.cube");
    Cube << "LUT_3D_SIZE 17\n";
    for (int B = 0; B < 17; ++B)
      for (int G = 0; G < 17; ++G)
        for (int R = 0; R < 17; ++R) Cube << R / 18.0 << " " << G / 16.0 << " " << 0.1 + B / 20.0 << "\n";
  }
  char Name[32];
  for (int I = 1; I < 224; ++I) {
    std::snprintf(Name, sizeof Name, "look%03d.cube", I);
    std::filesystem::copy_file(Folder + "look000.cube", Folder + Name);
  }
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  Idle(*F);
  TStallWatchdog Watch;
  Action(*F, "MenuLookmanager")->trigger();
  TLutManagerWindow* W = dynamic_cast<TLutManagerWindow*>(F->Windows().Made("LookManager"));
  ASSERT_NE(W, nullptr);
  W->OpenFolder(Folder);
  // Scrolled to the end and back, so that every thumbnail is rendered.
  const auto Rendered = [&] {
    if (W->Model.RescanPending || W->Model.Thumbs.size() != 224u || W->Model.RenderingCount() > 0) return false;
    for (const TLutThumb& T : W->Model.Thumbs)
      if (T.Visible && T.Top >= W->Model.ScrollPosition - W->Model.Grid.RowStep &&
          T.Top < W->Model.ScrollPosition + W->Model.BoxHeight && !T.Rendered)
        return false;
    return true;
  };
  ASSERT_TRUE(testing::WaitUntil(Rendered));
  W->PreviewsScrollBar->setValue(W->PreviewsScrollBar->maximum());
  ASSERT_TRUE(testing::WaitUntil(Rendered));
  W->PreviewsScrollBar->setValue(0);
  ASSERT_TRUE(testing::WaitUntil(Rendered));
  Idle(*F);
  Watch.Stop();
  EXPECT_TRUE(Watch.Stalls().empty()) << Watch.Report();
  EXPECT_GT(Watch.Pings(), 0);
  std::printf("%s\n", Watch.Report().c_str());
  EXPECT_EQ(W->Model.ThumbWidth, 300);
  EXPECT_EQ(W->Model.ThumbHeight, 200);
  EXPECT_TRUE(Sink.Messages().empty()) << Sink.Messages().front();
  W->close();
  testing::CloseWithoutPrompt(*F);
}

// A batch run of many pictures graded by the large photograph's preset.
TEST_F(MainWindowStalls, ABatchRunOfManyPicturesLeavesTheWindowAnswering) {
  auto F = OpenGraded(Photo, Dir.File("settings.xml"));
  const std::vector<std::string> First = testing::WritePhotos(Dir.File("in"), 1);
  std::vector<std::string> Files = First;
  for (int I = 1; I < 50; ++I) {
    Files.push_back(Dir.File("in/p" + std::to_string(I) + ".png"));
    std::filesystem::copy_file(First[0], Files.back());
  }
  bool Shown = false;
  TStallWatchdog Watch;
  testing::WhenShown<TBatchWindow>([&](TBatchWindow& W) {
    Shown = true;
    ASSERT_TRUE(testing::DropFiles(W, Files));
    W.RunButton->click();
    for (int I = 0; I < 50; ++I)
      EXPECT_EQ(W.FilesList->item(I)->text().toStdString(), Files[size_t(I)] + " processed.");
    W.CloseButton->click();
  });
  testing::BatchAction(*F)->trigger();
  Idle(*F);
  Watch.Stop();
  EXPECT_TRUE(Shown);
  EXPECT_TRUE(Watch.Stalls().empty()) << Watch.Report();
  EXPECT_GT(Watch.Pings(), 0);
  std::printf("%s\n", Watch.Report().c_str());
  EXPECT_TRUE(std::filesystem::exists(Dir.File("in/p49.tif")));
  EXPECT_TRUE(Sink.Messages().empty()) << Sink.Messages().front();
  testing::CloseWithoutPrompt(*F);
}

// The colour match dialog over the large photograph: prepared, opened and
// accepted as one step.
TEST_F(MainWindowStalls, TheColourMatchDialogOnTheLargePhotographLeavesTheWindowAnswering) {
  auto F = OpenGraded(Photo, Dir.File("settings.xml"));
  testing::LoadCoolReference(*F, Dir);
  Idle(*F);
  const int32_t Steps = F->Presets().CurrentUndoList().Count();
  bool Shown = false;
  TStallWatchdog Watch;
  testing::WhenShown<TColourMatchDialog>([&](TColourMatchDialog& D) {
    Shown = true;
    D.Sliders[mcHue]->setValue(100);
    D.OkButton->click();
  });
  testing::MatchAction(*F)->trigger();
  Idle(*F);
  Watch.Stop();
  EXPECT_TRUE(Shown);
  EXPECT_TRUE(Watch.Stalls().empty()) << Watch.Report();
  EXPECT_GT(Watch.Pings(), 0);
  std::printf("%s\n", Watch.Report().c_str());
  EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps + 1);
  EXPECT_EQ(F->Presets().CurrentUndoList().GetUndoCaption(), "Match colors to reference");
  EXPECT_TRUE(Sink.Messages().empty()) << Sink.Messages().front();
  testing::CloseWithoutPrompt(*F);
}

}  // namespace
}  // namespace kromel
