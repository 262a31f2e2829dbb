// The main window keeps answering while its whole-image and whole-LUT
// commands run on a large photograph: an event-loop watchdog records every
// spell over 50 ms in which the main thread served no events.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "app/main_form.h"
#include "engine/kromel_preset.h"
#include "platform/message_sink.h"
#include "session/session_presets.h"
#include "support/stall_watchdog.h"
#include "test_photo.h"
#include "windows/lut_smoothing_dialog.h"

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
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Watch.Stop();
  const std::vector<double> Stalls = Watch.Stalls();
  ASSERT_EQ(Stalls.size(), Before + 1) << Watch.Report();
  EXPECT_GE(Stalls.back(), 90.0) << Watch.Report();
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
  // The main thread busy for 150 ms of its own processor time.
  const auto Busy = [] {
    timespec T{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return std::chrono::seconds(T.tv_sec) + std::chrono::nanoseconds(T.tv_nsec);
  };
  Watch.WaitForAPingInFlight();
  const auto From = Busy();
  while (Busy() - From < std::chrono::milliseconds(150)) {
  }
  Watch.Stop();
  Stop = true;
  for (std::thread& T : Load) T.join();
  EXPECT_EQ(Served, 0u) << Watch.Report();
  const std::vector<double> Stalls = Watch.Stalls();
  ASSERT_EQ(Stalls.size(), Before + Served + 1) << Watch.Report();
  EXPECT_GE(Stalls.back(), 140.0) << Watch.Report();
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
    EXPECT_TRUE(Sink.Messages().empty()) << Sink.Messages().front();
    EXPECT_EQ(F.Presets().CurrentUndoList().Count(), Steps0 + 1);
    EXPECT_EQ(F.Presets().CurrentUndoList().GetUndoCaption(), C.Step);
  }
}

// A graded preset on a large photograph, the curves page shown.
std::unique_ptr<TKromelMainForm> OpenGraded(const std::string& Photo, const std::string& Settings) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Settings));
  EXPECT_EQ(F->Session().Image.Width, 6000);
  F->SelectPage(TPageId::Curves);
  F->Presets().Apply("Grade", 0, [](TKromelPreset& P) {
    TEnvelopeDots& C = P.RGBCurves->Red->Curve;
    C.Clear();
    for (auto [X, Y] : {std::pair{0, 0}, {6000, 14000}, {16384, 32767}}) C.AddDot(X, Y, 1);
    C.CalcSpline();
    P.RGBCurves->RGBEnabled->SetValue(1);
    P.CurvesEnabled->SetValue(1);
    return true;
  });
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
              {"ExtractcurvefromExtLUT2", false, "Extract RGB curves from Ext. LUT"},
              {"CompileLUTandloaditasexternalLUT1andReset", false, "Compile 3DLUT to external LUT"},
              {"MenuEditSwitchcurrentandExtLut", false, "Swap current and external LUT"}});
  testing::CloseWithoutPrompt(*F);
}

}  // namespace
}  // namespace kromel
