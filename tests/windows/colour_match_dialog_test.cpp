// The colour match dialog on the composition root with a photograph and a
// reference read from files: its sliders, keys, undo, the reference's
// "<" / ">", and the grade it leaves after OK or Cancel.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <cmath>

#include "colour/icc_profiles.h"
#include "session/session_profiles.h"
#include "engine/ab_grid.h"
#include "engine/kromel_preset.h"
#include "fileio/image_save.h"
#include "images/image64.h"
#include "params/dot_grid.h"
#include "session/session_reference.h"
#include "session/session_root.h"
#include "session/session_view_colour.h"
#include "window_test_support.h"
#include "windows/colour_match_dialog.h"

namespace kromel::windows_test {
namespace {

// Every hue around the centre, chroma outwards, lightness downwards; the
// hue turned by Turn and the chroma scaled by Gain.
TImage64 Wheel(int32_t W, int32_t H, float Turn, float Gain) {
  TImage64 I;
  I.Alloc(W, H);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      const float Dx = float(X - W / 2) / float(W / 2), Dy = float(Y - H / 2) / float(H / 2);
      const float Hue = std::atan2(Dy, Dx) + Turn;
      const float Chroma = Gain * 0.35f * std::min(1.0f, std::hypot(Dx, Dy));
      const float L = 0.25f + 0.5f * float(Y) / float(H);
      float C[3];
      for (int32_t K = 0; K < 3; ++K) C[K] = std::clamp(L + Chroma * std::cos(Hue - float(K) * 2.0944f), 0.0f, 1.0f);
      I.Pixels[int64_t(Y) * W + X].Init(uint16_t(C[0] * 65535), uint16_t(C[1] * 65535), uint16_t(C[2] * 65535),
                                        65535);
    }
  return I;
}

class ColourMatchDialog : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    BuildRoot();
    Root.Session->Image = Wheel(360, 240, 0, 1);
    // Two references in one folder: "a" cooler and paler, "b" turned further.
    for (const auto& [Name, Turn, Gain] : {std::tuple{"ref_a.png", 0.5f, 0.7f}, std::tuple{"ref_b.png", 1.2f, 1.3f}})
      ASSERT_TRUE(SaveImage64ToFile8bit(Wheel(300, 200, Turn, Gain), Dir.File(Name), EmptyICCProfile()));
    ASSERT_TRUE(Root.Reference->Load(Dir.File("ref_a.png")));
  }
  int32_t Steps() { return Root.Presets->CurrentUndoList().Count(); }
  const T2DEnvelopeDots& Grid() { return Root.Session->Preset().ABGrid->Highlights->Grid; }
  // The rim dots' angles turned from rest, in degrees, summed.
  float RimTurn() {
    const T2DEnvelopeDots& G = Grid();
    float Sum = 0;
    for (int32_t C = 0; C < G.Cols(); ++C) {
      const float D = G.Dots[size_t(C)][size_t(G.Rows() - 1)].GetAngle() -
                      G.DefaultDots[size_t(C)][size_t(G.Rows() - 1)].GetAngle();
      Sum += std::fabs(std::remainder(D, 6.2831853f)) * 57.29578f;
    }
    return Sum;
  }
};

// The reference photograph is shown as the preview shows pictures: through
// the display's profile (here a wide-gamut monitor); the plots are not.
TEST_F(ColourMatchDialog, TheReferencePictureGoesThroughTheDisplayProfile) {
  TColourMatchDialog D(Root);
  ASSERT_TRUE(D.Begin());
  const QImage Plain = D.ReferencePicture->Picture();
  ASSERT_FALSE(Plain.isNull());
  // Kept in a format the painter blits as it is (one it must convert makes
  // every paint wait on Qt's thread pool), pixel for pixel the display's.
  const auto Blitted = [&](const QImage& Q) {
    return (Q.format() == QImage::Format_RGB32 || Q.format() == QImage::Format_ARGB32_Premultiplied) &&
           Q == D.ScreenImage(*D.ReferencePicture->Image).convertToFormat(Q.format());
  };
  EXPECT_TRUE(Blitted(Plain));
  const FIICCPROFILE Adobe = WorkingProfileData(TWorkingProfile::AdobeRGB);
  Root.ViewColour->SetSystemMonitorProfile(
      {static_cast<uint8_t*>(Adobe.data), static_cast<uint8_t*>(Adobe.data) + Adobe.size});
  FIICCPROFILE Owned = Adobe;
  FreeICCProfileData(Owned);
  Root.ViewColour->ManageColorProfile(false, false);
  ASSERT_NE(Root.ViewColour->ViewTransform(), nullptr);
  const QImage Shown = D.ReferencePicture->Picture();
  ASSERT_EQ(Shown.size(), Plain.size());
  EXPECT_TRUE(Blitted(Shown));
  // A saturated pixel of the wheel is shown less saturated on the wider display.
  int32_t Differ = 0;
  for (int Y = 0; Y < Shown.height(); Y += 7)
    for (int X = 0; X < Shown.width(); X += 7) Differ += Shown.pixel(X, Y) != Plain.pixel(X, Y);
  EXPECT_GT(Differ, 10);
  D.reject();
}

TEST_F(ColourMatchDialog, SlidersMatchLiveAndOkLeavesOneStep) {
  const int32_t Before = Steps();
  TColourMatchDialog D(Root);
  EXPECT_EQ(D.windowTitle(), "Color Match Dialog");
  EXPECT_EQ(D.size(), QSize(659, 522));
  ASSERT_TRUE(D.Begin());
  D.show();
  EXPECT_EQ(D.Sliders[mcLockedHue]->value(), 650);
  EXPECT_EQ(D.Values[mcLockedHue]->text(), "65.0");
  EXPECT_EQ(D.Values[mcLockedRange]->text(), "1.0");
  // "Hue" 0 leaves the rim; 100 turns it towards the reference.
  D.Sliders[mcHue]->setValue(0);
  EXPECT_LT(RimTurn(), 0.5f);
  D.Sliders[mcHue]->setValue(100);
  const float Turned = RimTurn();
  EXPECT_GT(Turned, 100.0f) << "32 sectors turned by the reference's hue shift";
  // Each key step is a gesture of its own.
  EXPECT_EQ(D.Model.UndoList.Count(), 3);
  EXPECT_EQ(D.Model.UndoList.GetUndoCaption(), "Set Hue matching depth");
  // A drag records once, at its release.
  D.Sliders[mcSaturation]->setSliderDown(true);
  D.Sliders[mcSaturation]->setValue(90);
  D.Sliders[mcSaturation]->setValue(100);
  EXPECT_EQ(D.Model.UndoList.Count(), 3);
  D.Sliders[mcSaturation]->setSliderDown(false);  // the release
  EXPECT_EQ(D.Model.UndoList.Count(), 4);
  EXPECT_EQ(Steps(), Before) << "nothing in the main history while the dialog is open";
  // "Double" builds the second grid.
  D.DoubleCheck->click();
  EXPECT_EQ(Root.Session->Preset().ABGrid->Double->Value, 1);
  testing::SaveScreenshot(D, "colour_match", "dialog_double");
  D.DoubleCheck->click();
  testing::SaveScreenshot(D, "colour_match", "dialog_single");
  D.OkButton->click();
  ASSERT_EQ(Steps(), Before + 1);
  EXPECT_EQ(Root.Presets->CurrentUndoList().GetUndoCaption(), "Match colors to reference");
  EXPECT_NEAR(RimTurn(), Turned, 1.0f);
}

TEST_F(ColourMatchDialog, KeysUndoInsideTheDialogAndCancelRestores) {
  const std::string Opening = Root.Presets->PresetBytes();
  const int32_t Before = Steps();
  bool ShowEffect = true, Compare = false;
  TColourMatchView View;
  View.Compare = [&] { return Compare; };
  View.SetCompare = [&](bool On) { Compare = On; };
  View.SetShowEffect = [&](bool On) { ShowEffect = On; };
  TColourMatchDialog D(Root, View);
  ASSERT_TRUE(D.Begin());
  D.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&D));
  D.activateWindow();
  // Undo right after opening: the popup, nothing changed.
  QTest::keyClick(&D, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(D.PopupLabel->text(), "No undo steps available");
  D.Sliders[mcArea]->setValue(40);
  QTest::keyClick(&D, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(D.Sliders[mcArea]->value(), 70);
  EXPECT_EQ(D.Model.UndoList.Count(), 2) << "an undo adds no state";
  QTest::keyClick(&D, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(D.Sliders[mcArea]->value(), 40);
  // "\" switches the effect off and on, "=" the comparison.
  QTest::keyClick(&D, Qt::Key_Backslash);
  EXPECT_FALSE(ShowEffect);
  EXPECT_FALSE(D.ShowEffectCheck->isChecked());
  QTest::keyClick(&D, Qt::Key_Backslash);
  EXPECT_TRUE(ShowEffect);
  QTest::keyClick(&D, Qt::Key_Equal);
  EXPECT_TRUE(Compare);
  EXPECT_TRUE(D.CompareCheck->isChecked());
  // Shift + Alt + S: smoothing off.
  QTest::keyClick(&D, Qt::Key_S, Qt::ShiftModifier | Qt::AltModifier);
  EXPECT_FALSE(D.Model.Smoothing);
  // "Reset" records nothing; "Reset to zero" its state.
  const int32_t States = D.Model.UndoList.Count();
  D.ResetButton->click();
  EXPECT_EQ(D.Sliders[mcArea]->value(), 90);
  EXPECT_EQ(D.Model.UndoList.Count(), States);
  D.ZeroButton->click();
  EXPECT_EQ(D.Model.UndoList.GetUndoCaption(), "Reset to zero");
  EXPECT_EQ(D.Sliders[mcHue]->value(), 0);
  EXPECT_NE(Root.Presets->PresetBytes(), Opening);
  D.CancelButton->click();
  EXPECT_EQ(Root.Presets->PresetBytes(), Opening);
  EXPECT_EQ(Steps(), Before);
}

TEST_F(ColourMatchDialog, ReferenceStepsThroughItsFolder) {
  TColourMatchDialog D(Root);
  ASSERT_TRUE(D.Begin());
  D.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&D));
  D.activateWindow();
  const float FirstTurn = RimTurn();
  D.NextButton->click();
  EXPECT_EQ(Root.Reference->FileName, Dir.File("ref_b.png"));
  EXPECT_NE(RimTurn(), FirstTurn) << "matched to the new reference";
  EXPECT_EQ(D.Model.ReducedReference.Width, 300);
  // At the folder's end the reference stays and the notice shows.
  D.NextButton->click();
  EXPECT_EQ(Root.Reference->FileName, Dir.File("ref_b.png"));
  EXPECT_EQ(D.PopupLabel->text(), "No next image found in the folder");
  QTest::keyClick(&D, Qt::Key_Left, Qt::ShiftModifier | Qt::AltModifier);
  EXPECT_EQ(Root.Reference->FileName, Dir.File("ref_a.png"));
  // A press shows the reference undegraded, the release the degraded one.
  QTest::mousePress(D.ReferencePicture, Qt::LeftButton);
  EXPECT_EQ(D.ReferencePicture->Image, &D.Model.ReducedReference);
  QTest::mouseRelease(D.ReferencePicture, Qt::LeftButton);
  EXPECT_EQ(D.ReferencePicture->Image, &D.Model.DegradedReference);
  // A double-click shows the matched source.
  QTest::mouseDClick(D.SourcePlot, Qt::LeftButton);
  EXPECT_TRUE(D.Model.ShowMatchedSource);
  D.reject();
}

TEST_F(ColourMatchDialog, TheOpenDialogIsKnown) {
  {
    TColourMatchDialog D(Root);
    EXPECT_EQ(TColourMatchDialog::Current(), &D);
  }
  EXPECT_EQ(TColourMatchDialog::Current(), nullptr);
}

}  // namespace
}  // namespace kromel::windows_test
