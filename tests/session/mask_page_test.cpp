// The mask page's model without a window: what each channel and
// destination shows, the reference colour's steps, randomise, the 3D mask
// commands, the histogram's range, and which stages each destination masks.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "colour/channel_mixer.h"
#include "colour/hsp_models.h"
#include "controls/switch_controls.h"
#include "engine/channel_mixer_unit.h"
#include "engine/curves_2d.h"
#include "engine/external_lut.h"
#include "engine/kromel_preset.h"
#include "engine/mask_unit.h"
#include "engine/model_curves.h"
#include "engine/rgb_curves.h"
#include "engine/volume_unit.h"
#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "images/image64.h"
#include "session/bound_controls.h"
#include "session/pages/mask_page.h"

#include "controls/curve_editor.h"
#include "session_test_support.h"
#include "support/preset_edit.h"

namespace kromel::session_test {
namespace {

class MaskPage : public SessionTest {
 protected:
  TKromelSession S{nullptr, nullptr, 9};
  TSessionPresets P{S};
  TPreferences Prefs;
  TToolState Tools;
  TPickerState Picker;
  TPageContext Context{S, P, Tools, Picker};
  std::unique_ptr<TMaskPage> Page;

  void SetUp() override {
    SessionTest::SetUp();
    Prefs.LUTSize = 1;  // "9"
    P.Preferences = &Prefs;
    P.InitDefaultPreset();
    // The page hears the controls through the edit path, as in the window.
    BindControlsToEditPath(P);
    S.Show();
    Page = std::make_unique<TMaskPage>(Context);
  }
  void TearDown() override {
    Page.reset();
    SessionTest::TearDown();
  }
  const TMaskAdjustments& Mask() { return *S.Preset().MaskUnit(); }
  int32_t Steps() { return P.CurrentUndoList().Count(); }
  std::string LastStep() { return P.CurrentUndoList().GetUndoCaption(); }
  bool MaskSwitch() { return S.Controls.FindGroup("PagesRadioGroup")->GetButtonSwitchState(6); }
  // The preset's LUT, calculated now.
  void Calculate(T3DLut& L) {
    S.InvalidateLutStages(0);
    S.MaskChanged();
    S.UpdateImage(true, true);
    EXPECT_TRUE(S.CopyMainLut(L));
  }
  // A picture of one colour, loaded as the source image.
  void LoadFlat(uint16_t Grey) {
    TImage64 I;
    ASSERT_TRUE(I.Alloc(40, 30));
    for (int64_t K = 0; K < I.Size; ++K) I.Pixels[K].Init(Grey, Grey, Grey, 65535);
    ASSERT_TRUE(SaveImage64ToFile8bit(I, File("flat.png"), EmptyICCProfile()));
    ASSERT_TRUE(S.LoadPicture(File("flat.png"), true, false, true));
  }
};

float HueOf(int32_t Color) {
  float H, Sat, Pv;
  RGBtoHSP2Single(float(Color & 255) / 255, float((Color >> 8) & 255) / 255, float((Color >> 16) & 255) / 255,
                  H, Sat, Pv);
  return H;
}

TEST(MaskLayout, ChannelsAndDestinationsShowTheirControls) {
  const struct {
    int32_t Channel, Destination;
    bool Method, Reference, Panel3D, Curve1, Curves23, Circular;
    int32_t Height;
  } Cases[] = {
      {8, 0, true, false, false, true, false, false, 230},   // Luminance
      {9, 1, true, false, false, true, false, true, 230},    // Hue wraps
      {12, 2, true, true, false, true, false, false, 230},   // LAB AB distance
      {17, 6, true, true, false, true, false, false, 230},   // RGB distance
      {18, 7, false, false, false, true, false, false, 230}, // to the input: no method
      {20, 8, false, false, false, true, true, true, 80},    // HSP: three boxes
      {21, 3, true, false, false, true, true, true, 80},     // LCH
      {22, 5, true, false, true, false, false, false, 230},  // 3D HSL: the panel
  };
  for (const auto& C : Cases) {
    const TMaskLayout L = MaskLayoutFor(C.Channel, C.Destination);
    EXPECT_EQ(L.Method, C.Method) << C.Channel;
    EXPECT_EQ(L.Reference, C.Reference) << C.Channel;
    EXPECT_EQ(L.Panel3D, C.Panel3D) << C.Channel;
    EXPECT_EQ(L.Curve1, C.Curve1) << C.Channel;
    EXPECT_EQ(L.Curves23, C.Curves23) << C.Channel;
    EXPECT_EQ(L.Circular, C.Circular) << C.Channel;
    EXPECT_EQ(L.Curve1Height, C.Height) << C.Channel;
  }
}

TEST(MaskHistogram, RangeSearchesStopWhereThePartSays) {
  std::vector<float> H(256, 0.0f);
  int32_t Low = -1, High = -1;
  // Nothing anywhere: the searches cross, the range is the whole scale.
  MaskHistogramRange(H, Low, High);
  EXPECT_EQ(Low, 0);
  EXPECT_EQ(High, 255);
  // Only bin 0: the downward search stops at 1.
  H[0] = 1;
  MaskHistogramRange(H, Low, High);
  EXPECT_EQ(Low, 0);
  EXPECT_EQ(High, 1);
  H[0] = 0;
  H[40] = H[200] = 1;
  MaskHistogramRange(H, Low, High);
  EXPECT_EQ(Low, 40);
  EXPECT_EQ(High, 200);
}

TEST(MaskReference, HueStepsWrapRoundAndSaturationStaysInRange) {
  // The byte colour whose hue lies nearest 0.998.
  int32_t Near = 0;
  for (int32_t G = 0; G < 256; ++G)
    for (int32_t B = 0; B < 256; ++B) {
      const int32_t C = 230 + 256 * G + 65536 * B;
      if (std::fabs(HueOf(C) - 0.998f) < std::fabs(HueOf(Near) - 0.998f)) Near = C;
    }
  ASSERT_NEAR(HueOf(Near), 0.998f, 0.0005f);
  EXPECT_NEAR(HueOf(NudgeMaskReference(Near, TMaskNudge::HuePlus)), 0.003f, 0.0015f);
  // And back down across 0.
  EXPECT_NEAR(HueOf(NudgeMaskReference(NudgeMaskReference(Near, TMaskNudge::HuePlus), TMaskNudge::HueMinus)),
              0.998f, 0.0015f);
  // Grey has no saturation to take away.
  EXPECT_EQ(NudgeMaskReference(0x808080, TMaskNudge::SatMinus), 0x808080);
}

TEST_F(MaskPage, HuePlusIsOneStepOnThePlate) {
  testing::EditPreset(P, [](TKromelPreset& Pr) { Pr.MaskUnit()->ReferenceColor->SetValue(0x96BEE6); });
  const int32_t Steps0 = Steps();
  Page->Nudge(TMaskNudge::HuePlus);
  EXPECT_EQ(Steps(), Steps0 + 1);
  EXPECT_EQ(LastStep(), "Change Mask Reference color");
  EXPECT_EQ(Mask().ReferenceColor->Value, NudgeMaskReference(0x96BEE6, TMaskNudge::HuePlus));
  ASSERT_TRUE(P.UndoStep());
  EXPECT_EQ(Mask().ReferenceColor->Value, 0x96BEE6);
}

TEST_F(MaskPage, AChannelChoiceSwitchesThePageOnInOneStep) {
  ASSERT_FALSE(MaskSwitch());
  auto* Selector = S.Controls.Get<TSwitchControl>("Mask1ChannelComboBoxController");
  ASSERT_NE(Selector, nullptr);
  const int32_t Steps0 = Steps();
  const std::string Luminance = P.PresetBytes();
  Selector->SetSelectorPosition(9);
  EXPECT_EQ(Mask().MaskType->Value, 9);
  EXPECT_EQ(Steps(), Steps0 + 1);
  EXPECT_EQ(LastStep(), "Switch Mask channel");
  EXPECT_TRUE(MaskSwitch());
  EXPECT_TRUE(Mask().Curve1->Curve.Circular);
  // Undo and redo give back the preset and the wrap its channel has; the
  // first curve's dots at both ends stay.
  const std::string Before = P.PresetBytes();
  Selector->SetSelectorPosition(21);
  const std::string After = P.PresetBytes();
  ASSERT_TRUE(P.UndoStep());
  EXPECT_TRUE(P.PresetBytes() == Before);
  EXPECT_TRUE(Mask().Curve1->Curve.Circular);
  EXPECT_EQ(Mask().Curve1->Curve.Dot(0).X, 0);
  ASSERT_TRUE(P.UndoStep());
  EXPECT_EQ(Mask().MaskType->Value, 8);
  EXPECT_TRUE(P.PresetBytes() == Luminance);
  EXPECT_FALSE(Mask().Curve1->Curve.Circular);
  EXPECT_FALSE(MaskSwitch());
  ASSERT_TRUE(P.RedoStep());
  ASSERT_TRUE(P.RedoStep());
  EXPECT_TRUE(P.PresetBytes() == After);
  EXPECT_TRUE(Mask().Curve1->Curve.Circular);
}

TEST_F(MaskPage, RandomizeOverAOneBinHistogramPutsTheFirstDotAtTheLowEnd) {
  // One grey: the white channel's key has one non-empty bin, so the span
  // is 0. A draw always at the top of its range shows a draw below 0.
  LoadFlat(40000);
  Page->Random = [](int32_t N) { return N - 1; };
  const int32_t Steps0 = Steps();
  Page->Randomize();
  EXPECT_EQ(Mask().MaskType->Value, 7);
  EXPECT_EQ(Page->HistogramLow, Page->HistogramHigh);
  EXPECT_GT(Page->HistogramLow, 1);
  const TEnvelopeDots& C = Mask().Curve1->Curve;
  EXPECT_EQ(C.Dot(0).X, Page->HistogramLow * 64);
  EXPECT_EQ(C.Dot(0).Y, EnvelopeMaxY);
  EXPECT_EQ(C.Dot(1).Y, 0);
  EXPECT_GE(C.Dot(1).X, C.Dot(0).X);
  EXPECT_EQ(Steps(), Steps0 + 1);
  EXPECT_EQ(LastStep(), "Randomize mask");
  EXPECT_TRUE(MaskSwitch());
  // Draws at the bottom put both dots at one place: the curve still has a value everywhere.
  Page->Random = [](int32_t) { return 0; };
  Page->Randomize();
  for (int32_t X = 0; X <= EnvelopeMaxX; X += 512) {
    const int32_t Y = Mask().Curve1->Curve.GetValue(X);
    EXPECT_TRUE(Y >= 0 && Y <= EnvelopeMaxY) << X << " " << Y;
  }
}

TEST_F(MaskPage, ThreeDCommandsAreOneStepEach) {
  testing::ComposePreset(P, [](TKromelPreset& Pr) {
    T3DLut& W = *Pr.MaskUnit()->MaskLUT;
    ASSERT_NE(W.R, nullptr);
    for (int32_t K = 0; K < W.Count; ++K) W.R[K] = W.G[K] = W.B[K] = 0.5f;
  });
  const T3DLut& L = *Mask().MaskLUT;
  const int32_t Steps0 = Steps();
  Page->Command3D(TMask3DCommand::Sharpen);
  EXPECT_FLOAT_EQ(L.R[0], 0.9f);
  EXPECT_EQ(LastStep(), "Sharpen 3D Mask");
  Page->Command3D(TMask3DCommand::Sharpen);
  EXPECT_FLOAT_EQ(L.R[0], 1.0f);
  Page->Command3D(TMask3DCommand::Invert);
  EXPECT_FLOAT_EQ(L.R[L.Count - 1], 0.0f);
  EXPECT_EQ(LastStep(), "Invert 3D Mask");
  Page->Command3D(TMask3DCommand::Fill);
  EXPECT_FLOAT_EQ(L.R[L.Count / 2], 1.0f);
  Page->Command3D(TMask3DCommand::Clear);
  EXPECT_FLOAT_EQ(L.R[L.Count / 2], 0.0f);
  EXPECT_EQ(LastStep(), "Clear 3D Mask");
  EXPECT_EQ(Steps(), Steps0 + 5);
  ASSERT_TRUE(P.UndoStep());
  EXPECT_FLOAT_EQ(Mask().MaskLUT->R[Mask().MaskLUT->Count / 2], 1.0f);
}

TEST_F(MaskPage, ResetClearsTheMaskAndSwitchesThePageOff) {
  SetPageSwitch(S, 6, true);
  P.Apply("Mask", TSessionPresets::NoInvalidation, [](TKromelPreset& Pr) {
    Pr.MaskUnit()->MaskLUT->R[3] = 0.7f;
    Pr.MaskUnit()->Curve2->Curve.ResetDiagonal(2);
    return true;
  });
  Page->ResetCurves();
  EXPECT_EQ(LastStep(), "Reset Mask curve");
  EXPECT_FALSE(MaskSwitch());
  EXPECT_EQ(Mask().MaskLUT->R[3], 0.0f);
  EXPECT_EQ(Mask().Curve2->Curve.Dot(0).Y, EnvelopeMaxY);
}

// Units of the stack, one per stretch of the pipeline.
enum TUnit { ExtLut, Mixer, Volume, Luminance, RedCurve, Curves2D };

TEST_F(MaskPage, EachDestinationMasksItsStages) {
  // An external LUT at the input, the mixer, the volume, a luminance
  // curve, a red curve and the 2D curves, each changing colours; a mask
  // of 0 everywhere takes away what its destination covers (within
  // colour-space round trips).
  auto Setup = [&](const std::set<TUnit>& Off, bool MaskOn, int32_t Destination) {
    testing::EditPreset(P, [&](TKromelPreset& Pr) {
      Pr.ExternalLUTPosition->SetValue(0);
      Pr.ExternalLUT->ExtLUTSwitch->SetValue(Off.count(ExtLut) ? 0 : 1);
      T3DLut& E = *Pr.ExternalLUT->ExternalLUT;
      ASSERT_TRUE(E.SetSize(9));
      E.SetDefault();
      for (int32_t K = 0; K < E.Count; ++K) E.R[K] *= 0.7f;
      TChannelMixerParams M;
      const double Matrix[9] = {0.6, 0.3, 0.1, 0.2, 0.7, 0.1, 0.1, 0.2, 0.7};
      std::copy(Matrix, Matrix + 9, M.Matrix);
      Pr.ChannelMixer->SetMatrix(M);
      Pr.ChannelMixer->Enabled->SetValue(Off.count(Mixer) ? 0 : 1);
      TDotPoint& V = Pr.Volume->VolumeGrid->Grid.Dots[0][0];
      V.Z = 60;
      Pr.Volume->Enabled->SetValue(Off.count(Volume) ? 0 : 1);
      Pr.CurvesEnabled->SetValue(1);
      Pr.ModelCurves->LuminanceCurveEnabled->SetValue(1);
      Pr.RGBCurves->RGBEnabled->SetValue(1);
      TEnvelopeDots& L = Pr.ModelCurves->Luminance->Curve;
      L.ResetDiagonal(2);
      if (!Off.count(Luminance)) L.AddDot(8192, 24000, 1);
      TEnvelopeDots& R = Pr.RGBCurves->Red->Curve;
      R.ResetDiagonal(2);
      if (!Off.count(RedCurve)) R.Dot(0).Y = 6000;
      R.CalcSpline();
      Pr.Curves2D->Enabled->SetValue(Off.count(Curves2D) ? 0 : 1);
      TMaskAdjustments& K = *Pr.MaskUnit();
      K.Enabled->SetValue(MaskOn ? 1 : 0);
      K.MaskType->SetValue(mtLuminance);
      K.Curve1->Curve.ResetMaximum(2);
      K.Invert->SetValue(1);
      K.MaskMethod->SetValue(0);
      Pr.MaskDestination->SetValue(Destination);
    });
  };
  testing::EditPreset(P, [](TKromelPreset& Pr) {
    Pr.Curves2D->RB->Grid.PullInPushOut(300, 700, 0.5f, true, true, true, false, false);
  });
  const std::set<TUnit> All = {ExtLut, Mixer, Volume, Luminance, RedCurve, Curves2D};
  // Every unit changes the LUT on its own.
  T3DLut Full, Result, Expected;
  Setup({}, false, 0);
  Calculate(Full);
  for (TUnit U : All) {
    Setup({U}, false, 0);
    Calculate(Result);
    EXPECT_GT(MaxLutDifference(Result, Full), 0.01f) << "unit " << U;
  }
  const struct {
    int32_t Destination;
    std::set<TUnit> Masked;
  } Cases[] = {
      {0, All},                                                 // All
      {1, {ExtLut, Mixer}},                                     // Channel mixer
      {2, {ExtLut, Mixer, Volume}},                             // CM+Vol
      {3, {ExtLut, Mixer, Volume, Luminance}},                  // CM-CL
      {4, {ExtLut, Mixer, Volume, Luminance, RedCurve}},        // CM-Curves
      {5, {RedCurve}},                                          // Curves
      {6, {Mixer, Volume, Luminance, RedCurve, Curves2D}},      // All except ExtLUT
  };
  for (const auto& C : Cases) {
    Setup(C.Masked, false, 0);
    Calculate(Expected);
    Setup({}, true, C.Destination);
    Calculate(Result);
    EXPECT_LT(MaxLutDifference(Result, Expected), 5e-4f) << "destination " << C.Destination;
  }
  // To Image Input: the stack runs on the mask (black), every node as the
  // unmasked black.
  Setup({}, true, 7);
  T3DLut& Input = Result;
  Calculate(Input);
  ASSERT_GT(Full.R[0], 0.05f);
  float Worst = 0;
  for (int32_t K = 0; K < Input.Count; ++K)
    Worst = std::max({Worst, std::fabs(Input.R[K] - Full.R[0]), std::fabs(Input.G[K] - Full.G[0]),
                      std::fabs(Input.B[K] - Full.B[0])});
  EXPECT_LT(Worst, 5e-4f) << "destination 7";
  // To Image Output: the result is the mask itself.
  Setup({}, true, 8);
  T3DLut& Output = Result;
  Calculate(Output);
  Worst = 0;
  for (int32_t K = 0; K < Output.Count; ++K)
    Worst = std::max({Worst, std::fabs(Output.R[K]), std::fabs(Output.G[K]), std::fabs(Output.B[K])});
  EXPECT_LT(Worst, 5e-4f) << "destination 8";
}

// Each curve box's editor shows a copy of its curve: a drag reaches the
// curve only through the page (its switch and the page on, one "Mask curve
// change" at the end), and undo shows the curve back in the editor.
TEST_F(MaskPage, ACurveEditorProposesACopyThatThePageAppliesAsOneStep) {
  for (int32_t I = 0; I < 3; ++I) {
    SCOPED_TRACE(I);
    TCurveEditor Editor;
    Editor.SetNumberOfButtons(0);
    Editor.SetSize(300, 200);
    const std::unique_ptr<TCurveLink> Link = Page->LinkEditor(I, Editor);
    Editor.OnChange = [&](void*) { Page->CurveChanged(I, Editor.Proposal()); };
    Editor.OnChangeEnd = [&](void*) { Page->CurveChangeEnd(Editor.Gesture, Editor.CurrentDots); };
    const TControlledParameterCurve* Params[3] = {Mask().Curve1, Mask().Curve2, Mask().Curve3};
    const TEnvelopeDots& C = Params[I]->Curve;
    ASSERT_NE(Editor.CurrentDots, &C);
    ASSERT_EQ(Editor.Proposal().NumDots, C.NumDots);
    const TCurveDotPoint Was = C.Dot(0);
    const std::string Before = P.PresetBytes();
    const int32_t Steps0 = P.CurrentUndoList().Current;
    const int32_t X = Editor.CurveToPixelX(Was.X), Y = Editor.CurveToPixelY(Was.Y);
    Editor.MouseDown(TEditButton::Left, 0, X, Y);
    for (int32_t K = 1; K <= 3; ++K) Editor.MouseMove(0, X, Y + 15 * K);
    Editor.MouseUp(TEditButton::Left, 0, X, Y + 45);
    EXPECT_EQ(P.CurrentUndoList().Current, Steps0 + 1);
    EXPECT_EQ(P.CurrentUndoList().GetUndoCaption(), "Mask curve change");
    EXPECT_EQ(C.Dot(0), Editor.Proposal().Dot(0));
    EXPECT_NE(C.Dot(0).Y, Was.Y);
    const TControlledParameterInteger* Switches[3] = {Mask().Curve1Enable, Mask().Curve2Enable, Mask().Curve3Enable};
    EXPECT_EQ(Switches[I]->Value, 1);
    ASSERT_TRUE(P.UndoStep());
    EXPECT_TRUE(P.PresetBytes() == Before);
    EXPECT_EQ(Editor.Proposal().Dot(0), Was);
  }
}

}  // namespace
}  // namespace kromel::session_test
