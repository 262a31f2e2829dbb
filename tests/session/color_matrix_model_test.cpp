// The colour matrix dialog's model: the primaries table and white points,
// the arrow steps, the matrix from input to output space against Little
// CMS, the input space a mixer stands for, and the refusals of spaces that
// cannot be built.
#include <lcms2.h>

#include <cmath>
#include <string>

#include "colour/cms_handles.h"
#include "engine/kromel_preset.h"
#include "foundation/number_format.h"
#include "session/color_matrix_model.h"
#include "session/session_root.h"
#include "session_test_support.h"

namespace kromel {
namespace {

using session_test::SessionTest;
constexpr int32_t In = TColorMatrixModel::Input, Out = TColorMatrixModel::Output;
constexpr int32_t SRGBRow = 1, AdobeRow = 5, ProPhotoRow = 6, SeparatorRow = 11;
constexpr int32_t D50 = 1, D65 = 4;

std::string D4(double V) { return FloatToStrD4(static_cast<float>(V)); }

void ExpectEdits(const TColorMatrixSide& S, std::initializer_list<const char*> Texts) {
  int32_t E = 0;
  for (const char* T : Texts) EXPECT_EQ(S.Edits[size_t(E++)], T) << "edit " << E - 1;
}

void ExpectWhiteOf(const TColorMatrixSide& S, int32_t Kelvin) {
  double x = 0, y = 0;
  ASSERT_TRUE(DaylightWhite(Kelvin, x, y));
  EXPECT_EQ(S.Edits[meWhiteX], D4(x));
  EXPECT_EQ(S.Edits[meWhiteY], D4(y));
}

void ExpectMatrixNear(const TChannelMixerParams& A, const TChannelMixerParams& B, double Tolerance) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(A.Matrix[i], B.Matrix[i], Tolerance) << "element " << i;
}

bool AnyNaN(const TColorMatrixModel& M) {
  for (const TColorMatrixSide& S : M.Sides)
    for (const std::string& T : S.Edits)
      if (T.find("an") != std::string::npos || T.find("inf") != std::string::npos) return true;
  return false;
}

class ColorMatrixModel : public SessionTest {
 protected:
  TColorMatrixModel M;
};

TEST_F(ColorMatrixModel, RowsFillTheEditsAndChooseTheirWhite) {
  M.SelectPrimaries(In, SRGBRow);
  ExpectEdits(M.Sides[In], {"0.6400", "0.3300", "0.3000", "0.6000", "0.1500", "0.0600"});
  EXPECT_EQ(M.Sides[In].White, D65);
  ExpectWhiteOf(M.Sides[In], 6504);
  M.SelectPrimaries(In, ProPhotoRow);
  ExpectEdits(M.Sides[In], {"0.7347", "0.2653", "0.1596", "0.8404", "0.0366", "0.0001"});
  EXPECT_EQ(M.Sides[In].White, D50);
  ExpectWhiteOf(M.Sides[In], 5000);
  // The output side is left alone; a separator and "Custom" change nothing.
  ExpectEdits(M.Sides[Out], {"0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"});
  const TColorMatrixSide Before = M.Sides[In];
  M.SelectPrimaries(In, SeparatorRow);
  M.SelectPrimaries(In, PrimariesCustomRow);
  EXPECT_EQ(M.Sides[In].Edits, Before.Edits);
  EXPECT_EQ(M.Sides[In].White, D50);
  // "XYZ" keeps the white choice.
  M.SelectPrimaries(In, PrimariesXYZRow);
  ExpectEdits(M.Sides[In], {"1.0000", "0.0000", "0.0000", "1.0000", "0.0000", "0.0000"});
  EXPECT_EQ(M.Sides[In].White, D50);
  EXPECT_STREQ(PrimariesTable[SeparatorRow].Name, "");
  EXPECT_STREQ(PrimariesTable[PrimariesCustomRow].Name, "Custom");
}

// D50 .. D65 are Little CMS's daylight whites of 5000, 5500, 6000, 6504 K.
TEST_F(ColorMatrixModel, DaylightWhitePoints) {
  const struct {
    int32_t Choice, Kelvin;
    double x, y;  // the published chromaticities, to 3e-4
  } Cases[] = {{1, 5000, 0.3457, 0.3585}, {2, 5500, 0.3324, 0.3474}, {3, 6000, 0.3217, 0.3378},
               {4, 6504, 0.3127, 0.3290}};
  for (const auto& C : Cases) {
    EXPECT_EQ(WhiteChoiceTemperature[C.Choice], C.Kelvin);
    M.SelectWhite(Out, C.Choice);
    cmsCIExyY W{};
    ASSERT_TRUE(cmsWhitePointFromTemp(&W, C.Kelvin));
    EXPECT_EQ(M.Sides[Out].Edits[meWhiteX], D4(W.x)) << C.Kelvin;
    EXPECT_EQ(M.Sides[Out].Edits[meWhiteY], D4(W.y)) << C.Kelvin;
    EXPECT_NEAR(M.Sides[Out].Value(meWhiteX), C.x, 3e-4) << C.Kelvin;
    EXPECT_NEAR(M.Sides[Out].Value(meWhiteY), C.y, 3e-4) << C.Kelvin;
  }
  // "Custom" keeps what was typed.
  M.EditTyped(Out, meWhiteX, "0.3000");
  M.SelectWhite(Out, WhiteCustom);
  EXPECT_EQ(M.Sides[Out].Edits[meWhiteX], "0.3000");
}

TEST_F(ColorMatrixModel, ArrowsStepAndTypingMakesTheSideCustom) {
  M.SelectPrimaries(In, SRGBRow);
  M.SelectPrimaries(Out, SRGBRow);
  M.StepEdit(In, meRedX, 1);
  EXPECT_EQ(M.Sides[In].Edits[meRedX], "0.6405");
  M.StepEdit(In, meRedX, -1);
  M.StepEdit(In, meRedX, -1);
  EXPECT_EQ(M.Sides[In].Edits[meRedX], "0.6395");
  EXPECT_EQ(M.Sides[In].Primaries, PrimariesCustomRow);
  EXPECT_EQ(M.Sides[In].White, WhiteCustom);
  EXPECT_EQ(M.Sides[Out].Primaries, SRGBRow);
  EXPECT_EQ(M.Sides[Out].White, D65);
  M.EditTyped(Out, meBlueY, "0.07abc");
  EXPECT_DOUBLE_EQ(M.Sides[Out].Value(meBlueY), 0.07);
  EXPECT_EQ(M.Sides[Out].Primaries, PrimariesCustomRow);
  // The plot: round(x * 1000), round(y * 1000) per side and primary.
  const auto Dots = M.PlotDots();
  EXPECT_EQ(Dots[In][0].X, 640);  // 0.6395 is 639.5, halves to even
  EXPECT_EQ(Dots[In][0].Y, 330);
  EXPECT_EQ(Dots[Out][2].X, 150);
  EXPECT_EQ(Dots[Out][2].Y, 70);
}

TEST_F(ColorMatrixModel, AutoRowsReadTheImageProfile) {
  TProfilePtr SRGB(cmsCreate_sRGBProfile());
  M.ImageProfile = [&](double (&P)[6], double (&W)[2]) { return ProfileChromaticities(SRGB.get(), P, W); };
  M.SelectPrimaries(In, PrimariesAutoRow);
  ExpectEdits(M.Sides[In], {"0.6400", "0.3300", "0.3000", "0.6000", "0.1500", "0.0600"});
  EXPECT_EQ(M.Sides[In].White, WhiteAuto);
  EXPECT_EQ(M.Sides[In].Edits[meWhiteX], "0.3127");
  EXPECT_EQ(M.Sides[In].Edits[meWhiteY], "0.3290");
  // Without a profile the edits stay.
  TColorMatrixModel None;
  None.SelectPrimaries(In, PrimariesAutoRow);
  EXPECT_EQ(None.Sides[In].Edits[meRedX], "0.00");
}

// Little CMS's transform between linear profiles of the same primaries and
// whites gives the matrix the dialog builds: with AdobeRGB's own D65 white
// as a relative transform, with the list's D50 as an absolute one that
// adapts nothing (the dialog goes through XYZ as it is).
TEST_F(ColorMatrixModel, SRGBToAdobeRGBAgreesWithLittleCMS) {
  const auto Profile = [](const TColorMatrixSide& S) {
    const cmsCIExyY White{S.Value(meWhiteX), S.Value(meWhiteY), 1};
    const cmsCIExyYTRIPLE P{{S.Value(meRedX), S.Value(meRedY), 1},
                            {S.Value(meGreenX), S.Value(meGreenY), 1},
                            {S.Value(meBlueX), S.Value(meBlueY), 1}};
    cmsToneCurve* Linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* Curves[3] = {Linear, Linear, Linear};
    cmsHPROFILE H = cmsCreateRGBProfile(&White, &P, Curves);
    cmsFreeToneCurve(Linear);
    return TProfilePtr(H);
  };
  for (const bool OwnWhite : {true, false}) {
    SCOPED_TRACE(OwnWhite ? "D65 to D65" : "D65 to D50");
    M.SelectPrimaries(In, SRGBRow);
    M.SelectPrimaries(Out, AdobeRow);
    EXPECT_EQ(M.Sides[Out].White, D50);
    if (OwnWhite) M.SelectWhite(Out, D65);
    TChannelMixerParams Ours;
    ASSERT_TRUE(M.Transform(Ours));
    TProfilePtr From = Profile(M.Sides[In]), To = Profile(M.Sides[Out]);
    ASSERT_TRUE(From && To);
    const double Adaptation = cmsSetAdaptationState(0);
    TTransformPtr T(cmsCreateTransform(From.get(), TYPE_RGB_DBL, To.get(), TYPE_RGB_DBL,
                                       OwnWhite ? INTENT_RELATIVE_COLORIMETRIC : INTENT_ABSOLUTE_COLORIMETRIC,
                                       cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE));
    cmsSetAdaptationState(Adaptation);
    ASSERT_TRUE(T);
    for (int j = 0; j < 3; ++j) {
      double Unit[3] = {0, 0, 0}, Result[3];
      Unit[j] = 1;
      cmsDoTransform(T.get(), Unit, Result, 1);
      for (int r = 0; r < 3; ++r) EXPECT_NEAR(Ours.Matrix[3 * r + j], Result[r], 1e-4) << r << "," << j;
    }
  }
  // The familiar figure: sRGB red is 0.7152 AdobeRGB red.
  M.SelectWhite(Out, D65);
  TChannelMixerParams Ours;
  ASSERT_TRUE(M.Transform(Ours));
  EXPECT_NEAR(Ours.Matrix[0], 0.7152, 2e-3);
}

// A mixer shown in the dialog stands for input primaries; accepted as they
// are, they give the mixer back. The identity shows the list's choice.
TEST_F(ColorMatrixModel, MixersRoundTripThroughTheInputPrimaries) {
  M.Sides[In].Primaries = ProPhotoRow;
  M.Sides[Out].Primaries = SRGBRow;
  ChannelMixerSetDefault(M.StoredMatrix);
  M.Show();
  EXPECT_EQ(M.Sides[In].Primaries, ProPhotoRow);
  EXPECT_EQ(M.Sides[In].Edits[meRedX], "0.7347");
  M.SelectPrimaries(In, SRGBRow);
  TChannelMixerParams Result;
  ASSERT_TRUE(M.Transform(Result));
  ExpectMatrixNear(Result, M.StoredMatrix, 1e-5);

  // A cross-talk matrix whose rows sum to 1 comes back as it was; one
  // that also changes the grey's level comes back without that gain (a
  // white point is a chromaticity of luminance 1).
  const struct {
    TChannelMixerParams Mixer;
    double Gain;
  } Mixers[] = {
      {{{0.8, 0.15, 0.05, 0.1, 0.85, 0.05, 0.02, 0.18, 0.8}}, 1},
      {{{1.2, -0.1, 0.0, 0.05, 0.9, 0.1, 0.0, -0.2, 1.1}}, 0},
  };
  for (const auto& C : Mixers) {
    M.StoredMatrix = C.Mixer;
    M.Show();
    EXPECT_EQ(M.Sides[In].Primaries, PrimariesCustomRow);
    EXPECT_EQ(M.Sides[Out].Edits[meRedX], "0.6400");
    ASSERT_TRUE(M.Transform(Result));
    const double Gain = C.Gain != 0 ? C.Gain : C.Mixer.Matrix[0] / Result.Matrix[0];
    EXPECT_GT(Gain, 0.9);
    TChannelMixerParams Scaled = Result;
    ChannelMixerScale(Scaled, Gain);
    // Four decimals in the edits bound the agreement.
    ExpectMatrixNear(Scaled, C.Mixer, 2e-3);
  }
  EXPECT_TRUE(Messages().empty());
}

// A y of 0 outside the XYZ primaries made the matrix silently the identity;
// a mixer that stands for no primaries put NaN into the edits. Both are now
// refused with a message.
TEST_F(ColorMatrixModel, SpacesThatCannotBeBuiltAreRefused) {
  M.SelectPrimaries(In, SRGBRow);
  M.SelectPrimaries(Out, PrimariesXYZRow);
  TChannelMixerParams Result;
  ChannelMixerClear(Result);
  // The XYZ primaries are the XYZ space: sRGB to XYZ.
  ASSERT_TRUE(M.Transform(Result));
  EXPECT_NEAR(Result.Matrix[0], 0.4124, 5e-4);
  EXPECT_NEAR(Result.Matrix[1], 0.3576, 5e-4);
  EXPECT_NEAR(Result.Matrix[2], 0.1805, 5e-4);
  EXPECT_TRUE(Messages().empty());

  const struct {
    int32_t Side, Edit;
    const char* Text;
  } Bad[] = {{In, meGreenY, "0"}, {Out, meRedY, "0.0000"},
             {In, meBlueX, "0.3000"}};  // the last: blue on the red-green line
  for (const auto& B : Bad) {
    TColorMatrixModel Model;
    Model.SelectPrimaries(In, SRGBRow);
    Model.SelectPrimaries(Out, AdobeRow);
    if (B.Edit == meBlueX) Model.EditTyped(B.Side, meBlueY, "0.6000");
    Model.EditTyped(B.Side, B.Edit, B.Text);
    ClearMessages();
    TChannelMixerParams Kept;
    ChannelMixerSetDefault(Kept);
    Kept.Matrix[1] = 0.25;
    TChannelMixerParams M2 = Kept;
    EXPECT_FALSE(Model.Transform(M2)) << B.Edit << " " << B.Text;
    ExpectMatrixNear(M2, Kept, 0);
    EXPECT_EQ(Messages().size(), 1u);
  }

  // A mixer with a zero column stands for no primaries: the message, the
  // input list's choice, and never NaN.
  ClearMessages();
  M.Sides[In].Primaries = ProPhotoRow;
  M.Sides[Out].Primaries = SRGBRow;
  M.StoredMatrix = {{1, 0, 0, 0, 1, 0, 0, 0, 0}};
  M.Show();
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(M.Sides[In].Primaries, ProPhotoRow);
  EXPECT_EQ(M.Sides[In].Edits[meRedX], "0.7347");
  EXPECT_FALSE(AnyNaN(M));
  // NaN in the mixer itself.
  ClearMessages();
  M.StoredMatrix.Matrix[8] = std::nan("");
  M.Show();
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_FALSE(AnyNaN(M));
  const auto Dots = M.PlotDots();
  EXPECT_EQ(Dots[In][0].X, 735);
}

// A white y of 0 stands for 5000 K daylight, on either side.
TEST_F(ColorMatrixModel, AWhiteYOfZeroUsesDaylightOf5000K) {
  double x = 0, y = 0;
  ASSERT_TRUE(DaylightWhite(5000, x, y));
  for (const int32_t Side : {In, Out}) {
    SCOPED_TRACE(Side);
    TColorMatrixModel Zero, Daylight;
    for (TColorMatrixModel* Model : {&Zero, &Daylight}) {
      Model->SelectPrimaries(In, SRGBRow);
      Model->SelectPrimaries(Out, AdobeRow);
    }
    Zero.EditTyped(Side, meWhiteY, "0");
    Daylight.EditTyped(Side, meWhiteX, D4(x));
    Daylight.EditTyped(Side, meWhiteY, D4(y));
    EXPECT_TRUE(Zero.DaylightWhiteUsed(Side));
    EXPECT_FALSE(Daylight.DaylightWhiteUsed(Side));
    ClearMessages();
    TChannelMixerParams A, B;
    ASSERT_TRUE(Zero.Transform(A));
    ASSERT_TRUE(Daylight.Transform(B));
    EXPECT_TRUE(Messages().empty());
    // The typed point has four decimals; D65 would be 0.05 away.
    ExpectMatrixNear(A, B, 1e-3);
  }
}

// Accepted, the transform becomes the channel mixer in one undo step.
TEST_F(ColorMatrixModel, AcceptedMatrixIsOneStepOnTheMixer) {
  TSessionRoot Root;
  session_test::BuildTestRoot(Root, File("settings.xml"));
  TSessionPresets& P = *Root.Presets;
  const int32_t Steps = P.CurrentUndoList().Count();
  const auto ChannelsOn = [&] { return Root.Session->Preset().ChannelMixer->Enabled->Value > 0; };
  ASSERT_FALSE(ChannelsOn());
  M.SelectPrimaries(In, SRGBRow);
  M.SelectPrimaries(Out, AdobeRow);
  TChannelMixerParams Accepted;
  ASSERT_TRUE(ApplyColorMatrix(P, M, &Accepted));
  EXPECT_EQ(P.CurrentUndoList().Count(), Steps + 1);
  EXPECT_EQ(P.CurrentUndoList().GetUndoCaption(), "Create color space transform matrix");
  // The matrix acts: the Channels page is on, and goes off with the undo.
  EXPECT_TRUE(ChannelsOn());
  ASSERT_TRUE(P.UndoStep());
  EXPECT_FALSE(ChannelsOn());
  ASSERT_TRUE(P.RedoStep());
  TChannelMixerParams OnMixer;
  Root.Session->Preset().ChannelMixer->GetMatrix(OnMixer);
  ExpectMatrixNear(OnMixer, Accepted, 2e-3);
  EXPECT_FALSE(ChannelMixerIsIdentity(Accepted));
  // A refused transform changes nothing.
  M.EditTyped(In, meRedY, "0");
  EXPECT_FALSE(ApplyColorMatrix(P, M));
  EXPECT_EQ(P.CurrentUndoList().Count(), Steps + 1);
  Root.Close();
}

}  // namespace
}  // namespace kromel
