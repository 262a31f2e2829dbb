/*
 * Tests the chart panel's match controls in the main window on a chart photo with a colour cast.
 * The first test puts a held progress dialog in place of the session's own, polls on a timer until
 * both the dialog and the Delta E label read "Matching: ", then cancels. It checks that the preset
 * bytes and undo count are unchanged. It then runs a 3DLUT match and expects one undo step, the
 * external LUT switched on and a lower Delta E. The other tests check that the sample items in the
 * popup follow the experimental mode, and take pictures.
 */
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/chart_match_shots.h"
#include "app/held_progress.h"
#include "app/main_form_shell.h"
#include "app/test_photo.h"
#include "engine/external_lut.h"
#include "engine/kromel_preset.h"
#include "session/job_progress.h"
#include "support/hang_guard.h"
#include "support/test_support.h"

namespace kromel {
namespace {

class ChartMatchView : public testing::TPhotoWindowTest {
 protected:
  ChartMatchView() : TPhotoWindowTest("kromel_chart_match_view") {}
  // The base SetUp must run first; the cast chart photo is then written at Photo before Open()
  // loads it.
  void SetUp() override {
    TPhotoWindowTest::SetUp();
    testing::WriteCastChartPhoto(Photo);
  }
  static void Choose(QComboBox* Box, int I) {
    Box->setCurrentIndex(I);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to reach the
    // handlers tied to a user's choice.
    emit Box->activated(I);
  }
};

// The fit shows its progress and stops at Cancel with nothing changed; the
// 3DLUT match is one step and brings the chart's Delta E down.
TEST_F(ChartMatchView, ProgressCancelAndAMatchOfOneStep) {
  auto F = Open();
  testing::PlaceChart(*F);
  TChartTool& Tool = testing::ChartToolOf(*F);
  TChartPanelWidget& W = *Tool.PanelWidget();
  Choose(W.ModeCombo(), ChartMatchOffsetsMatrix);
  EXPECT_EQ(Tool.Panel.MatchMode, ChartMatchOffsetsMatrix);
  const std::string Bytes = F->Presets().PresetBytes();
  // Both snapshots are taken before the cancelled fit, to show it left no trace.
  const int32_t Steps = F->Presets().CurrentUndoList().Count();
  {
    // Held at its second step, after the first has said how far it is.
    testing::THeldProgress Dialog(F.get(), 2);
    // The session's own progress object is kept here and put back once the click returns.
    TJobProgress* Own = F->Session().Progress;
    F->Session().Progress = &Dialog;
    QString Said, Shown;
    bool Disabled = false;
    QTimer Poll;
    Poll.setInterval(10);
    QObject::connect(&Poll, &QTimer::timeout, [&] {
      // Disabled latches: a single tick that sees the button disabled is enough.
      Disabled = Disabled || !W.MatchButton()->isEnabled();
      // Acts once only: when the dialog is held at step 2 and visible, and nothing has been
      // recorded yet, since a non-empty Said means it has already answered.
      if (!Dialog.Held.load() || !Dialog.isVisible() || !Said.isEmpty()) return;
      if (!W.DeltaELabel()->text().startsWith("Matching: ")) return;
      Said = Dialog.LabelText()->text();
      Shown = W.DeltaELabel()->text();
      Dialog.CancelButton()->click();
      // Cancel is clicked before the release, so the held step wakes to a cancelled job.
      Dialog.Release = true;
    });
    Poll.start();
    // Only against a hang; Poll as context: the shot dies with it.
    QTimer::singleShot(testing::StallLimitMs(), &Poll, [&] { Dialog.Release = true; });
    // The checks below rely on this click returning only after the fit has ended or been
    // cancelled.
    QTest::mouseClick(W.MatchButton(), Qt::LeftButton);
    Poll.stop();
    F->Session().Progress = Own;
    EXPECT_TRUE(Disabled);
    EXPECT_TRUE(Said.startsWith("Matching: ")) << Said.toStdString();
    EXPECT_TRUE(Shown.startsWith("Matching: ")) << Shown.toStdString();
  }
  EXPECT_EQ(F->Presets().PresetBytes(), Bytes);
  EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps);
  EXPECT_TRUE(W.MatchButton()->isEnabled());

  const std::string Before = Tool.Panel.Readouts.DeltaE;
  Choose(W.ModeCombo(), ChartMatch3DLut);
  QTest::mouseClick(W.MatchButton(), Qt::LeftButton);
  testing::SettleChartMatch(*F);
  EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps + 1);
  EXPECT_EQ(F->Presets().UndoCaption.find("Match Color Chart with method 3DLUT") != std::string::npos, true)
      << F->Presets().UndoCaption;
  EXPECT_EQ(F->Session().Preset().ExternalLUT->ExtLUTSwitch->Value, 1);
  Tool.Panel.CalculateDeltaE();
  // For a readout such as "X: 4.5" this returns 4.5, the number after the first ": ".
  const auto Number = [](const std::string& T) { return std::stof(T.substr(T.find(": ") + 2)); };
  EXPECT_LT(Number(Tool.Panel.Readouts.DeltaE), Number(Before)) << Before << " " << Tool.Panel.Readouts.DeltaE;
  EXPECT_TRUE(W.MatchButton()->isEnabled());
  F->Session().PresetUnmodified = true;
}

// The experimental items stay hidden until the hidden mode is on.
TEST_F(ChartMatchView, CompensationItemsFollowTheExperimentalMode) {
  auto F = Open();
  testing::PlaceChart(*F);
  TChartPanelWidget& W = *testing::ChartToolOf(*F).PanelWidget();
  const auto Visible = [&] {
    int N = 0;
    for (QAction* A : W.PopupMenu()->actions())
      if (A->objectName().startsWith("MenuChartSample") && A->isVisible()) ++N;
    return N;
  };
  W.ShowPopup();
  EXPECT_EQ(Visible(), 0);
  W.PopupMenu()->hide();
  // The mode is switched directly; the next ShowPopup is expected to show exactly two such items.
  F->Shell().Keys.ExperimentalMode = true;
  W.ShowPopup();
  EXPECT_EQ(Visible(), 2);
  W.PopupMenu()->hide();
}

TEST_F(ChartMatchView, Pictures) {
  auto F = Open();
  testing::ShootChartMatch(*F, "chart_match_view");
  F->Session().PresetUnmodified = true;
}

}  // namespace
}  // namespace kromel
