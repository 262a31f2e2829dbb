// The LUT smoothing dialog opened through the window opener on the
// composition root: its controls smooth the external LUT live; OK keeps it
// as one step, Cancel puts it back.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>
#include <cmath>

#include "engine/kromel_preset.h"
#include "lut/lut_test_support.h"
#include "lut/lut_smooth.h"
#include "support/preset_edit.h"
#include "platform/message_sink.h"
#include "app/window_opener_fixture.h"
#include "windows/lut_smoothing_dialog.h"
#include "windows/progress_dialog.h"

namespace kromel::testing {
namespace {

float MaxDifference(const T3DLut& A, const T3DLut& B) {
  if (A.Count != B.Count || A.R == nullptr || B.R == nullptr) return 1e9f;
  float Max = 0;
  for (int32_t i = 0; i < A.Count; ++i)
    Max = std::max({Max, std::fabs(A.R[i] - B.R[i]), std::fabs(A.G[i] - B.G[i]), std::fabs(A.B[i] - B.B[i])});
  return Max;
}

class LutSmoothingDialog : public OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    BuildRoot();
  }
  // The catalogue's row, as its menu item opens it.
  bool Open() { return Windows->Open("Smoothing"); }
  const T3DLut& Ext() { return *Root.Session->Preset().ExternalLUT->ExternalLUT; }
  // A noisy identity of Size points as the external LUT, loaded as a step.
  void LoadNoisyLut(int32_t Size = 9) {
    testing::ComposePreset(*Root.Presets, [&](TKromelPreset& P) {
      test::MakeNoisyIdentity(*P.ExternalLUT->ExternalLUT, Size, 0.04f);
    });
    ASSERT_TRUE(Original.CopyFrom(Ext()));
    Root.Presets->AddUndoStep("Load External LUT");
  }
  // How far the external LUT is from n passes of Pass on the original.
  float FromPasses(int32_t n, void (*Pass)(T3DLut&, float), float Amount) {
    T3DLut L;
    EXPECT_TRUE(L.CopyFrom(Original));
    for (int32_t k = 0; k < n; ++k) Pass(L, Amount);
    return MaxDifference(Ext(), L);
  }
  int32_t Steps() { return Root.Presets->CurrentUndoList().Count(); }
  T3DLut Original;
};

TEST_F(LutSmoothingDialog, ControlsSmoothLiveAndCancelPutsTheLutBack) {
  LoadNoisyLut();
  const int32_t Before = Steps();
  bool Shown = false;
  // Checked once the first smoothing, which follows the showing, is made.
  const auto Check = [&](TLutSmoothingDialog& D) {
    Shown = true;
    EXPECT_EQ(D.windowTitle(), "3DLUT Smoothing");
    EXPECT_EQ(D.MethodBox->count(), SmoothingMethodCount);
    EXPECT_EQ(D.MethodBox->itemText(5), "Neutral to Saturated");
    EXPECT_EQ(D.IterationsBar->minimum(), 1);
    EXPECT_EQ(D.IterationsBar->maximum(), 20);
    EXPECT_TRUE(D.ShowEffectCheck->isChecked());
    EXPECT_EQ(FromPasses(1, Smooth, 0), 0.0f);
    // Iterations 20: twenty passes of 1.9.
    D.IterationsBar->setValue(20);
    EXPECT_EQ(D.Model.Runs(), 2);
    EXPECT_LE(FromPasses(20, Smooth, 1.9f), 1e-6f);
    // "Neutral to Saturated": 0.3 whatever the iterations.
    D.MethodBox->setCurrentIndex(5);
    emit D.MethodBox->activated(5);
    EXPECT_LE(FromPasses(20, SmoothNeutralToSaturated, 0.3f), 1e-6f);
    // "Hue/Lum SXY" and "Hue/Lum HSL": at least 0.3.
    D.IterationsBar->setValue(1);
    D.MethodBox->setCurrentIndex(6);
    emit D.MethodBox->activated(6);
    EXPECT_LE(FromPasses(1, SmoothHueLumSXY, 0.3f), 1e-6f);
    D.MethodBox->setCurrentIndex(7);
    emit D.MethodBox->activated(7);
    EXPECT_LE(FromPasses(1, SmoothHueLumHSL, 0.3f), 1e-6f);
    // A protection smooths again; "Show effect" shows the source as it is.
    const int32_t Runs = D.Model.Runs();
    D.ProtectNeutralsCheck->setChecked(true);
    EXPECT_EQ(D.Model.Runs(), Runs + 1);
    D.ShowEffectCheck->setChecked(false);
    EXPECT_EQ(MaxDifference(Ext(), Original), 0.0f);
    D.ShowEffectCheck->setChecked(true);
    EXPECT_GT(MaxDifference(Ext(), Original), 1e-4f);
    EXPECT_EQ(D.Model.Runs(), Runs + 1);
    D.CancelButton->click();
    EXPECT_FALSE(D.isVisible());
  };
  int32_t RunsWhenShown = -1;
  testing::WhenShown<TLutSmoothingDialog>([&](TLutSmoothingDialog& D) {
    RunsWhenShown = D.Model.Runs();
    auto* Poll = new QTimer(&D);
    QObject::connect(Poll, &QTimer::timeout, &D, [&D, Poll, &Check] {
      if (D.Model.Runs() == 0) return;
      Poll->stop();
      Check(D);
    });
    Poll->start(0);
  });
  EXPECT_FALSE(Open());
  EXPECT_EQ(RunsWhenShown, 0);
  EXPECT_TRUE(Shown);
  EXPECT_EQ(MaxDifference(Ext(), Original), 0.0f);
  EXPECT_EQ(Steps(), Before);
}

TEST_F(LutSmoothingDialog, OkKeepsTheSmoothedLutAsOneStep) {
  // An empty LUT: the message and no dialog.
  THeadlessMessageSink& Sink = DefaultHeadlessSink();
  Sink.Clear();
  EXPECT_FALSE(Open());
  EXPECT_EQ(Sink.Messages().size(), 1u);

  LoadNoisyLut();
  const int32_t Before = Steps();
  testing::WhenShown<TLutSmoothingDialog>([](TLutSmoothingDialog& D) {
    // The first method, unprotected, whatever an earlier showing chose.
    D.ProtectNeutralsCheck->setChecked(false);
    D.ProtectBlacksCheck->setChecked(false);
    D.MethodBox->setCurrentIndex(0);
    D.IterationsBar->setValue(4);
    D.OkButton->click();
  });
  ASSERT_TRUE(Open());
  EXPECT_EQ(Steps(), Before + 1);
  EXPECT_EQ(Root.Presets->CurrentUndoList().GetUndoCaption(), "Smooth Ext. LUT");
  EXPECT_LE(FromPasses(4, Smooth, 0.3f), 1e-6f);
  // Shown again: the last choices; Cancel keeps the kept LUT.
  T3DLut Kept;
  ASSERT_TRUE(Kept.CopyFrom(Ext()));
  int Shown = 0;
  testing::WhenShown<TLutSmoothingDialog>([&](TLutSmoothingDialog& D) {
    Shown = D.IterationsBar->value();
    D.CancelButton->click();
  });
  EXPECT_FALSE(Open());
  EXPECT_EQ(Shown, 4);
  EXPECT_EQ(MaxDifference(Ext(), Kept), 0.0f);
  EXPECT_EQ(Steps(), Before + 1);
  // OK at once, before the first smoothing has begun: the last choices
  // smooth the kept LUT again, one step.
  testing::WhenShown<TLutSmoothingDialog>([](TLutSmoothingDialog& D) {
    EXPECT_EQ(D.Model.Runs(), 0);
    D.OkButton->click();
  });
  ASSERT_TRUE(Open());
  EXPECT_EQ(Steps(), Before + 2);
  EXPECT_EQ(Root.Presets->CurrentUndoList().GetUndoCaption(), "Smooth Ext. LUT");
  EXPECT_GT(MaxDifference(Ext(), Kept), 1e-4f);
}

// The dialog shows before anything is smoothed; the smoothing runs as a
// job while the window answers, with its progress, and Cancel stops it
// and puts the LUT back.
TEST_F(LutSmoothingDialog, ShowsAtOnceAndCancelStopsTheRunningJob) {
  ASSERT_NO_FATAL_FAILURE(LoadNoisyLut(33));
  const int32_t Before = Steps();
  // Twenty passes, remembered from a showing: a job long enough to be met
  // while it runs.
  testing::WhenShown<TLutSmoothingDialog>([](TLutSmoothingDialog& D) {
    D.IterationsBar->setValue(20);
    D.CancelButton->click();
  });
  EXPECT_FALSE(Open());
  Root.Session->WaitForJob = ServeEventsUntil;
  int32_t RunsWhenShown = -1;
  bool CancelledWhileRunning = false, BarShown = false;
  testing::WhenShown<TLutSmoothingDialog>([&](TLutSmoothingDialog& D) {
    RunsWhenShown = D.Model.Runs();
    auto* Poll = new QTimer(&D);
    QObject::connect(Poll, &QTimer::timeout, &D, [&D, Poll, &CancelledWhileRunning, &BarShown] {
      if (!D.Model.Running()) return;
      Poll->stop();
      BarShown = D.ProgressBar->isVisible();
      CancelledWhileRunning = true;
      D.CancelButton->click();
    });
    Poll->start(0);
  });
  EXPECT_FALSE(Open());
  Root.Session->WaitForJob = nullptr;
  EXPECT_EQ(RunsWhenShown, 0);
  EXPECT_TRUE(CancelledWhileRunning);
  EXPECT_TRUE(BarShown);
  EXPECT_EQ(MaxDifference(Ext(), Original), 0.0f);
  EXPECT_EQ(Steps(), Before);
}

}  // namespace
}  // namespace kromel::testing
