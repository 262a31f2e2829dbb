// Edit > "Match color gradient to reference..." in the main window: its
// checks (one box, nothing opened), OK as one step whose undo gives the
// preview back bit for bit, Cancel as the old grade, and the view as it
// was once the dialog closes.
#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <cmath>
#include <cstring>

#include "app/main_form.h"
#include "app/main_form_commands.h"
#include "app/test_photo.h"
#include "foundation/messages.h"
#include "platform/message_sink.h"
#include "session/session_root.h"
#include "support/qt_test_support.h"
#include "widgets/image_with_zoom.h"
#include "windows/gradient_match_dialog.h"

namespace kromel {
namespace {

class GradientMatchWindow : public testing::TPhotoWindowTest {
 protected:
  GradientMatchWindow() : TPhotoWindowTest("kromel_gradient_match_window") {}
  void SetUp() override {
    TPhotoWindowTest::SetUp();
    Sink.EchoToStderr = false;
    SetMessageSink(&Sink);
    ResetMessageState();
  }
  void TearDown() override {
    SetMessageSink(nullptr);
    ResetMessageState();
  }
  static QAction* Item(TKromelMainForm& F) {
    for (QAction* A : F.findChildren<QAction*>())
      if (A->objectName() == "MenuEditAutoMatchcolorgradienttoReference") return A;
    return nullptr;
  }
  // Warm local swatches dark to light and brighter, more colourful global ones.
  static void AddSwatches(TSessionRoot& Root) {
    const auto Rgb = [](float R, float G, float B) {
      const auto Byte = [](float V) { return uint32_t(std::lround(std::clamp(V, 0.0f, 1.0f) * 255)); };
      return Byte(R) | (Byte(G) << 8) | (Byte(B) << 16);
    };
    for (int32_t I = 0; I < 8; ++I) {
      const float L = 0.15f + 0.09f * float(I), L2 = std::pow(L, 0.8f);
      Root.Swatches.Add(Rgb(L + 0.08f, L + 0.016f, L - 0.064f), false, nullptr);
      Root.Swatches.Add(Rgb(L2 + 0.11f, L2 + 0.022f, L2 - 0.088f), true, nullptr);
    }
  }
  THeadlessMessageSink Sink;
};

TEST_F(GradientMatchWindow, ChecksFirstThenOkIsOneStepAndCancelTheOldGrade) {
  auto F = Open();
  QAction* Match = Item(*F);
  ASSERT_NE(Match, nullptr);
  EXPECT_EQ(Match->text(), "Match color gradient to reference...");
  // No swatches: the message, nothing opened or changed.
  const std::string Before = F->Presets().PresetBytes();
  const int32_t Steps = F->Presets().CurrentUndoList().Count();
  Match->trigger();
  ASSERT_EQ(Sink.Messages().size(), 1u);
  EXPECT_EQ(Sink.Messages()[0], "No source swatches found. Please add color swatches to use gradient matching.");
  EXPECT_EQ(F->Presets().PresetBytes(), Before);
  EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps);

  AddSwatches(F->Root());
  const TImage32 Preview = Shown(*F);
  // Cancel: the bytes as before, nothing recorded, the view as it was.
  testing::WhenShown<TGradientMatchDialog>([&](TGradientMatchDialog& D) {
    D.VariabilityBar->setValue(190);
    D.ShowEffectCheck->click();
    EXPECT_EQ(F->ViewMode(), TViewMode::Before);
    D.CancelButton->click();
  });
  EXPECT_FALSE(F->Commands().MatchColorGradientToReference());
  EXPECT_EQ(F->Presets().PresetBytes(), Before);
  EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps);
  EXPECT_EQ(F->ViewMode(), TViewMode::Result);
  // OK: one step; its undo gives the preview back bit for bit.
  testing::WhenShown<TGradientMatchDialog>([&](TGradientMatchDialog& D) {
    D.SaturationBar->setValue(100);
    testing::SaveScreenshot(*F, "gradient_match_window", "main_window");
    D.OkButton->click();
  });
  Match->trigger();
  ASSERT_EQ(F->Presets().CurrentUndoList().Count(), Steps + 1);
  EXPECT_EQ(F->Presets().CurrentUndoList().GetUndoCaption(), "Match color gradient to reference");
  EXPECT_NE(F->Presets().PresetBytes(), Before);
  ASSERT_TRUE(F->Presets().UndoStep());
  EXPECT_EQ(F->Presets().PresetBytes(), Before);
  const TImage32 Again = Shown(*F);
  ASSERT_EQ(Again.Width, Preview.Width);
  ASSERT_EQ(Again.Height, Preview.Height);
  EXPECT_EQ(std::memcmp(Again.Pixels, Preview.Pixels, size_t(Preview.Width) * Preview.Height * 4), 0);
  EXPECT_EQ(Sink.Messages().size(), 1u);
  F->Session().PresetUnmodified = true;
}

// While the view compares, "Show effect" switches the graded pane between
// the graded picture and the one before it: that pane's picture changes,
// the other pane's stays, the comparison stays, and closing puts it back.
// The main window's "\" keeps its own way: from a comparison to the
// picture before the grade, then back to the result.
TEST_F(GradientMatchWindow, ShowEffectSwitchesTheGradedPaneWhileComparing) {
  auto F = Open();
  AddSwatches(F->Root());
  QAction* Match = Item(*F);
  ASSERT_NE(Match, nullptr);
  // The preview as painted once the latest calculation is shown.
  const auto Painted = [&] {
    Shown(*F);
    return testing::GrabWidget(F->Preview()).convertToFormat(QImage::Format_RGB32);
  };
  const auto Part = [](const QImage& Q, const TViewPort& P) { return Q.copy(P.Left, P.Top, P.Width, P.Height); };
  const auto Differing = [](const QImage& A, const QImage& B) {
    int64_t N = 0;
    for (int Y = 0; Y < std::min(A.height(), B.height()); ++Y)
      for (int X = 0; X < std::min(A.width(), B.width()); ++X) N += A.pixel(X, Y) != B.pixel(X, Y);
    return N;
  };
  const struct {
    const char* What;
    bool Reference;
  } Cases[] = {{"Reference | After", true}, {"Before | After", false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    F->SetViewMode(TViewMode::CompareSideBySide);
    F->SetShowReference(C.Reference);
    const auto Comparing = [&] {
      EXPECT_EQ(F->ViewMode(), TViewMode::CompareSideBySide);
      EXPECT_EQ(F->ShowReference(), C.Reference);
    };
    bool Shown = false;
    testing::WhenShown<TGradientMatchDialog>([&](TGradientMatchDialog& D) {
      Shown = true;
      const TPreviewLayout& L = F->Preview().Layout;
      ASSERT_TRUE(L.ViewPort1.Visible && L.ViewPort2.Visible);
      const bool FirstGraded = L.ViewPort1.Zoom == &L.MainZoom;
      const TViewPort& Graded = FirstGraded ? L.ViewPort1 : L.ViewPort2;
      const TViewPort& Other = FirstGraded ? L.ViewPort2 : L.ViewPort1;
      const QImage On = Painted();
      D.ShowEffectCheck->click();
      Comparing();
      EXPECT_TRUE(F->Preview().Layout.ShowBefore);
      const QImage Off = Painted();
      EXPECT_GT(Differing(Part(Off, Graded), Part(On, Graded)), int64_t(Graded.Width) * Graded.Height / 10);
      EXPECT_EQ(Differing(Part(Off, Other), Part(On, Other)), 0);
      D.ShowEffectCheck->click();
      Comparing();
      EXPECT_FALSE(F->Preview().Layout.ShowBefore);
      EXPECT_EQ(Differing(Painted(), On), 0);
      D.ShowEffectCheck->click();
      EXPECT_TRUE(F->Preview().Layout.ShowBefore);
      D.CancelButton->click();
    });
    Match->trigger();
    ASSERT_TRUE(Shown);
    Comparing();
    EXPECT_FALSE(F->Preview().Layout.ShowBefore);
  }
  ASSERT_TRUE(testing::ActivateAndWait(*F));
  for (const TViewMode Expected : {TViewMode::Before, TViewMode::Result}) {
    QTest::keyClick(F.get(), Qt::Key_Backslash);
    EXPECT_EQ(F->ViewMode(), Expected);
    EXPECT_EQ(F->Preview().Layout.ShowBefore, Expected == TViewMode::Before);
    EXPECT_FALSE(F->Preview().Layout.Compare);
  }
  F->Session().PresetUnmodified = true;
}

}  // namespace
}  // namespace kromel
