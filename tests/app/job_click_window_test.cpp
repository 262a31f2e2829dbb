// A click on the preview while a page's whole-image job runs: the job ends
// with its step recorded, the click's edit comes after it or is said to be
// refused, never silently in its place.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include "app/pages/curves_view.h"
#include "engine/kromel_preset.h"
#include "held_progress.h"
#include "platform/message_sink.h"
#include "session/pages/curves_page.h"
#include "session/session_presets.h"
#include "support/hang_guard.h"
#include "test_photo.h"

namespace kromel {
namespace {

using testing::THeldProgress;

class JobClickWindow : public testing::TPhotoWindowTest {
 protected:
  JobClickWindow() : TPhotoWindowTest("kromel_job_click_window") {}

  // Presses Button with the job held at its first step; OnHeld runs on the
  // main thread while it is held, then the job goes on.
  static void RunHeld(TKromelMainForm& F, QPushButton& Button, const std::function<void()>& OnHeld) {
    THeldProgress Held(&F);
    TJobProgress* Own = F.Session().Progress;
    F.Session().Progress = &Held;
    bool Ran = false;
    QTimer Tick;
    QObject::connect(&Tick, &QTimer::timeout, [&] {
      if (Ran || !Held.Held.load()) return;
      Ran = true;
      OnHeld();
      Held.Release = true;
    });
    Tick.start(5);
    QTimer::singleShot(testing::StallLimitMs(), &Tick, [&] { Held.Release = true; });
    Button.click();
    Tick.stop();
    F.Session().Progress = Own;
    EXPECT_TRUE(Ran) << "the job was never held";
  }
};

QPushButton* CommandButton(QWidget& V, const char* Text) {
  for (QPushButton* B : V.findChildren<QPushButton*>())
    if (B->text() == Text) return B;
  return nullptr;
}

TEST_F(JobClickWindow, AClickOnThePreviewWhileDeGradeRunsLeavesTheDeGradeStep) {
  auto F = Open();
  F->SelectPage(TCurvesPage::Id);
  auto& V = *static_cast<TCurvesView*>(F->PageView(TCurvesPage::Id));
  Settle(*F);
  testing::ApplyRedCurveGrade(*F);
  Settle(*F);
  // A pick edits the red curve.
  V.EditCurve(TCurvesBox::MasterRGB, 1);
  const QPoint At = testing::WarmDiscPoint(*F);
  ASSERT_GE(At.x(), 0);
  QPushButton* DeGrade = CommandButton(V, "De-grade");
  ASSERT_NE(DeGrade, nullptr);
  const int32_t Steps = F->Presets().CurrentUndoList().Count();
  DefaultHeadlessSink().Clear();
  // The press lands while the job runs, the release after it (a press
  // and release both inside the job are the same case for the press).
  RunHeld(*F, *DeGrade, [&] {
    testing::SendMouse(F->Preview(), QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton);
  });
  testing::SendMouse(F->Preview(), QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton);
  testing::WaitUntil([] { return DrainMainThreadCalls() == 0; });
  const TUndoRedoList& List = F->Presets().CurrentUndoList();
  EXPECT_EQ(List.GetUndoCaption(), "Calculate Degrade curve");
  EXPECT_EQ(List.Count(), Steps + 1);
  EXPECT_EQ(F->Presets().PopupText, "Please wait: a calculation is running");
  // The curves are De-grade's alone: the same as a De-grade with no click.
  const std::string Clicked = F->Presets().PresetBytes();
  ASSERT_TRUE(F->Presets().UndoStep());
  DeGrade->click();
  testing::WaitUntil([] { return DrainMainThreadCalls() == 0; });
  EXPECT_EQ(List.Count(), Steps + 1);
  EXPECT_TRUE(F->Presets().PresetBytes() == Clicked);
  testing::CloseWithoutPrompt(*F);
}

// An undo made while De-grade runs takes the curves back; De-grade, whose
// curves would replace them, is not applied and says so, and the undone
// step is still there to redo.
TEST_F(JobClickWindow, AnUndoWhileDeGradeRunsIsKeptAndDeGradeSaysItWasCancelled) {
  auto F = Open();
  F->SelectPage(TCurvesPage::Id);
  auto& V = *static_cast<TCurvesView*>(F->PageView(TCurvesPage::Id));
  Settle(*F);
  const std::string Plain = F->Presets().PresetBytes();
  testing::ApplyRedCurveGrade(*F);
  Settle(*F);
  const std::string Graded = F->Presets().PresetBytes();
  QPushButton* DeGrade = CommandButton(V, "De-grade");
  ASSERT_NE(DeGrade, nullptr);
  const TUndoRedoList& List = F->Presets().CurrentUndoList();
  const int32_t Steps = List.Count();
  RunHeld(*F, *DeGrade, [&] { EXPECT_TRUE(F->Presets().UndoStep()); });
  testing::WaitUntil([] { return DrainMainThreadCalls() == 0; });
  EXPECT_EQ(List.Count(), Steps);
  EXPECT_EQ(F->Presets().PopupText, "Calculate Degrade curve cancelled: the curves were changed while it ran");
  EXPECT_TRUE(F->Presets().PresetBytes() == Plain);
  ASSERT_TRUE(F->Presets().RedoStep());
  EXPECT_TRUE(F->Presets().PresetBytes() == Graded);
  testing::CloseWithoutPrompt(*F);
}

}  // namespace
}  // namespace kromel
