/*
 * Tests the session's colour chart panel through two gtest fixtures. The first builds a session
 * root from a settings file, and its Photograph helper paints the startup chart into the session
 * image, sizes the panel to that image and sets the grid corners over it. Tests then call the
 * panel's sampling, Delta E, exposure, layout, file and compensation methods and check its
 * readouts, table and grid, the preset bytes and the undo list length. The second fixture paints a
 * 5 x 4 chart with a neutral frame under uneven light for the black/white compensation tests.
 */
#include "session/pages/colour_chart_panel.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "colour/cms_handles.h"
#include "colour/log_gamma.h"
#include "controls/controller.h"
#include "foundation/files.h"
#include "foundation/number_format.h"
#include "platform/folders.h"
#include "session/command_line_passes.h"
#include "session/pages/page_model.h"
#include "session/session_view_colour.h"
#include "session_test_support.h"

namespace kromel::session_test {
namespace {

// Root is rebuilt for every test in SetUp, so no chart, image or undo state carries between tests;
// C() gives the panel under test.
class ColourChartPanel : public SessionTest {
 protected:
  TSessionRoot Root;
  void SetUp() override {
    // The base fixture's setup runs before the root is built from settings.xml, so the root starts
    // from a prepared base fixture.
    SessionTest::SetUp();
    BuildTestRoot(Root, File("settings.xml"));
  }
  TColourChartPanel& C() { return *Root.Chart; }
  // Steps counts the current undo list's entries; comparing it before and after an action shows
  // whether that action recorded an undo step.
  int32_t Steps() { return Root.Presets->CurrentUndoList().Count(); }

  // Table 0 as a photograph: 6 x 4 cells of 100 pixels, each patch's
  // colour through the image profile, brightened by Stops in linear light.
  void Photograph(float Stops = 0) {
    TImage64& I = Root.Session->Image;
    I.SetSize(600, 400);
    // The view's float transform turns a patch's reference Lab into the image's RGB; one call
    // converts one pixel.
    cmsHTRANSFORM T = Root.ViewColour->LabToRGBFloatTransform();
    const TImageProfile Profile = Root.ViewColour->GetImageColorSpace();
    for (int32_t P = 0; P < 24; ++P) {
      const TColorCheckerPixel128& Patch = C().Table.Patches[size_t(P)];
      const float Lab[3] = {Patch.LabL, Patch.LabA, Patch.LabB};
      float RGB[4] = {};
      cmsDoTransform(T, Lab, RGB, 1);
      uint16_t W[3];
      // Each channel is exposed in the image profile by a factor of 2^Stops (about 1.414 for half
      // a stop), clamped to 0..1 and scaled to 16 bits; the clamp is why out-of-gamut patches
      // later sample away from their references.
      for (int32_t K = 0; K < 3; ++K)
        W[K] = uint16_t(std::nearbyint(
            std::clamp(ApplyExposureInProfile(Profile, RGB[K], std::exp2(Stops)), 0.0f, 1.0f) * 65535));
      // Patch P fills the 100 x 100 cell at column P % 6 and row P / 6; for P = 7 that is x
      // 100..199, y 100..199.
      for (int32_t Y = 0; Y < 100; ++Y)
        for (int32_t X = 0; X < 100; ++X)
          I.Row(P / 6 * 100 + Y)[P % 6 * 100 + X].Init(W[0], W[1], W[2], 65535);
    }
    C().SetImageSize(600, 400);
    // The corners sit at the centres of the four corner cells: A1 (50,50), F1 (550,50), A4
    // (50,350) and F4 (550,350).
    C().SetCorners({50, 50, 550, 50, 50, 350, 550, 350});
  }
};

TEST_F(ColourChartPanel, PatchNamesFollowColumnsAndRows) {
  // A name is the column letter then the row number: index 6 is column 0, row 1, so "A2"; -1 gives
  // "-".
  const std::pair<int32_t, const char*> Cases[] = {{-1, "-"}, {0, "A1"}, {5, "F1"}, {6, "A2"}, {23, "F4"}};
  for (const auto& [Index, Name] : Cases) EXPECT_EQ(C().PatchName(Index), Name) << Index;
  // On the swatches chart a patch is named by its plain index.
  C().SelectChartType(ChartItemSwatches, {});
  EXPECT_EQ(C().PatchName(7), "7");
}

// The startup chart is 6 x 4, and the test checks reference values against the first and last
// patches; the sampled pairs carry per-patch values in the reference alpha (6 for F4, 1 for A1)
// and a neutral flag in N.
TEST_F(ColourChartPanel, TheStartupChartAndItsReferenceColours) {
  ASSERT_EQ(C().Table.Columns, 6);
  ASSERT_EQ(C().Table.Rows, 4);
  const TColorCheckerPixel128& First = C().Table.Patches[0];
  EXPECT_FLOAT_EQ(First.LabL, 37.987f);
  EXPECT_FLOAT_EQ(First.LabA, 13.555f);
  EXPECT_FLOAT_EQ(First.LabB, 14.059f);
  const TColorCheckerPixel128& Last = C().Table.Patches[23];
  EXPECT_FLOAT_EQ(Last.LabL, 20.461f);
  EXPECT_FLOAT_EQ(Last.LabA, -0.079f);
  EXPECT_TRUE(Last.Neutral);
  Photograph();
  // One patch is emptied in the table and another's dot is disabled in the grid; both must leave
  // every channel of their pair at zero.
  C().Table.Patches[3].Empty = true;
  C().Grid.Dots[4].Enabled = false;
  TImage128 S, R;
  TBooleanArray N;
  ASSERT_TRUE(C().GetColorChartColorPairs(S, R, N));
  EXPECT_FLOAT_EQ(R.Data[23].A, 6);
  EXPECT_FLOAT_EQ(R.Data[0].A, 1);
  for (int32_t I : {3, 4}) {
    EXPECT_EQ(R.Data[I].A, 0) << I;
    EXPECT_EQ(R.Data[I].R + R.Data[I].G + R.Data[I].B, 0) << I;
    EXPECT_EQ(S.Data[I].A + S.Data[I].R + S.Data[I].G + S.Data[I].B, 0) << I;
  }
  EXPECT_TRUE(N[23]);
  EXPECT_FALSE(N[0]);
}

// With no image the layout is centred in the panel's default range; the expected corners span x
// 251..749 and y 334..666.
TEST_F(ColourChartPanel, ResetLayoutWithoutAnImageCoversHalfTheRange) {
  C().ResetLayout();
  const auto K = C().Grid.Corners();
  const int32_t Want[4][2] = {{251, 334}, {749, 334}, {251, 666}, {749, 666}};
  for (int32_t I = 0; I < 4; ++I) {
    EXPECT_EQ(C().Grid.Dots[size_t(K[size_t(I)])].X, Want[I][0]) << I;
    EXPECT_EQ(C().Grid.Dots[size_t(K[size_t(I)])].Y, Want[I][1]) << I;
  }
  // A chart of another size is placed afresh.
  C().SetCorners({0, 0, 10, 0, 0, 10, 10, 10});
  // A chart of a different size throws away the corners set above; with 4 columns the first dot is
  // expected at 500 - 250 = 250.
  ASSERT_TRUE(C().MakeCustomChart(4, 4));
  EXPECT_EQ(C().Grid.Count(), 16);
  EXPECT_EQ(C().Grid.Dots[0].X, 500 - 250 * 4 / 4);
}

TEST_F(ColourChartPanel, CustomChartSizes) {
  // Columns and Rows are the prompt answers, Cancel makes the prompt report cancellation, Ok is
  // the expected result of SelectChartType and Patches is the expected count of table entries and
  // dots.
  struct Case {
    std::string Columns, Rows;
    bool Cancel, Ok;
    int32_t Patches;
  } Cases[] = {{"0", "5", false, false, 24}, {"51", "5", false, false, 24},
               {"50", "50", false, true, 2500}, {"", "", true, true, 25}};
  for (const Case& T : Cases) {
    // Each case starts from the startup chart and a fresh grid, so a rejected size must leave the
    // 24 patches unchanged.
    SetStartupColorChart(C().Table);
    C().InitializeGrid();
    int32_t Asked = 0;
    TChartPrompts P;
    // The input prompt is asked twice: the first call answers the columns, the second the rows.
    // Cases 0 and 51 columns are rejected, 50 x 50 gives 2500 patches, and a cancelled prompt
    // still succeeds with 25 patches.
    P.Input = [&](const std::string&, std::string& V) {
      V = Asked++ == 0 ? T.Columns : T.Rows;
      return !T.Cancel;
    };
    EXPECT_EQ(C().SelectChartType(ChartItemCustom, P), T.Ok) << T.Columns;
    EXPECT_EQ(C().Table.Count, T.Patches) << T.Columns;
    EXPECT_EQ(C().Grid.Count(), T.Patches) << T.Columns;
  }
}

TEST_F(ColourChartPanel, ChartsWithoutDataSayWhereToGoAndChangeNothing) {
  C().Table.Patches[0].LabL = 12;
  // Chart type 3 has no data here: the call fails, the table and chart type are left untouched,
  // and one message points the user to "Load...".
  EXPECT_FALSE(C().SelectChartType(3, {}));
  EXPECT_EQ(C().Table.Patches[0].LabL, 12);
  EXPECT_EQ(C().ChartType, 0);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("Load..."), std::string::npos);
}

TEST_F(ColourChartPanel, DeltaELabelsCycleAndNameTheMaximum) {
  Photograph();
  C().CalculateDeltaE();
  EXPECT_EQ(C().Readouts.DeltaE.rfind("AvgDE76: ", 0), 0u) << C().Readouts.DeltaE;
  for (const char* Want : {"AvgDE94: ", "AvgDE00: ", "AvgDE76: "}) {
    // Each plain click moves to the next formula, cycling 76, 94, 00 and back to 76.
    C().DeltaELabelClick(false);
    EXPECT_EQ(C().Readouts.DeltaE.rfind(Want, 0), 0u) << C().Readouts.DeltaE;
  }
  // A click with the flag set splits the readouts into coloured and grey patches; the second click
  // below switches that split off again.
  C().DeltaELabelClick(true);
  EXPECT_EQ(C().Readouts.DeltaE.rfind("ColDE76: ", 0), 0u);
  EXPECT_EQ(C().Readouts.MaxDeltaE.rfind("GreyDE76: ", 0), 0u);
  C().DeltaELabelClick(true);
  // Two patches equally far off (black for a mid grey): the earlier one
  // is named.
  TImage64& I = Root.Session->Image;
  // Patches 21 and 23 are painted black; 23 then gets 21's reference with weight 0, so both lie
  // equally far off and the maximum must name the earlier one, 21, which is D4 (column 21 % 6 = 3,
  // row 21 / 6 + 1 = 4).
  for (int32_t P : {21, 23})
    for (int32_t Y = 0; Y < 100; ++Y)
      for (int32_t X = 0; X < 100; ++X) I.Row(P / 6 * 100 + Y)[P % 6 * 100 + X].Init(0, 0, 0, 65535);
  C().Table.Patches[23] = C().Table.Patches[21];
  C().Table.Patches[23].Weight = 0;
  C().CalculateDeltaE();
  EXPECT_NE(C().Readouts.MaxDeltaE.find("(D4)"), std::string::npos) << C().Readouts.MaxDeltaE;
  // For a mid grey each channel goes from 0x80 to 0x9F.
  EXPECT_EQ(LightenedLabelColour(0x808080), 0x9F9F9Fu);
  // Marks and the before view.
  C().SetMarkBigDeltaE(true);
  EXPECT_TRUE(C().Grid.Dots[21].Highlight);
  EXPECT_FALSE(C().Grid.Dots[0].Highlight);
}

TEST_F(ColourChartPanel, ASyntheticPhotographSamplesItsPatches) {
  Photograph();
  TImage128 S, R;
  TBooleanArray N;
  // For every patch inside the profile's gamut, the sampled colour must match the reference RGB to
  // within one 8-bit step.
  ASSERT_TRUE(C().GetColorChartColorPairs(S, R, N));
  int32_t Held = 0;
  for (int32_t I = 0; I < 24; ++I) {
    const TBGRAPixel128 &A = S.Data[I], &B = R.Data[I];
    // Patches outside the image profile's gamut were clipped in the photograph.
    if (std::min({B.R, B.G, B.B}) < 0 || std::max({B.R, B.G, B.B}) > 1) continue;
    ++Held;
    EXPECT_NEAR(A.R, B.R, 1 / 255.0f) << I;
    EXPECT_NEAR(A.G, B.G, 1 / 255.0f) << I;
    EXPECT_NEAR(A.B, B.B, 1 / 255.0f) << I;
  }
  EXPECT_GE(Held, 22);
  // Formula 2 is the one the later test checks against cmsCIE2000DeltaE.
  C().DeltaEFormula = 2;
  C().CalculateDeltaE();
  // Patches the profile holds read about 0; those clipped in the
  // photograph read their real distance from the reference.
  ASSERT_EQ(C().PatchDeltaE.size(), 24u);
  for (int32_t P = 0; P < 24; ++P) {
    const TBGRAPixel128& B = R.Data[P];
    const bool Clipped = std::min({B.R, B.G, B.B}) < 0 || std::max({B.R, B.G, B.B}) > 1;
    if (Clipped)
      EXPECT_GT(C().PatchDeltaE[size_t(P)], 1.0f) << C().PatchName(P);
    else
      EXPECT_LT(C().PatchDeltaE[size_t(P)], 0.3f) << C().PatchName(P);
  }
  EXPECT_EQ(C().Readouts.Contrast.rfind("Contrast: Cur:", 0), 0u) << C().Readouts.Contrast;
  EXPECT_EQ(C().Readouts.Exposure.rfind("Exposure: 0.0 (", 0), 0u) << C().Readouts.Exposure;
  EXPECT_EQ(C().Readouts.Deviation.rfind("Deviation: --- B:", 0), 0u) << C().Readouts.Deviation;
  EXPECT_EQ(C().Readouts.Noise, "Noise: 0.0%");
  // Half a stop brighter against references shifted the same.
  Photograph(0.5f);
  C().ExposureShift = 0.5f;
  C().CalculateDeltaE();
  int32_t HeldBrighter = 0;
  for (int32_t P = 0; P < 24; ++P) {
    const TBGRAPixel128& B = C().ReferenceColors.Data[P];
    if (std::min({B.R, B.G, B.B}) < 0 || std::max({B.R, B.G, B.B}) > 1) continue;
    ++HeldBrighter;
    EXPECT_LT(C().PatchDeltaE[size_t(P)], 0.3f) << C().PatchName(P);
  }
  EXPECT_GE(HeldBrighter, 18);
}

// An sRGB profile whose curves are 1024-entry tables, as the profiles
// cameras and editors embed: Little CMS clips such curves to 0..1 even in
// float transforms.
std::vector<uint8_t> TabulatedSRGBProfile() {
  const double Params[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* Curve = cmsBuildParametricToneCurve(nullptr, 4, Params);
  std::vector<cmsUInt16Number> Table(1024);
  for (size_t I = 0; I < Table.size(); ++I)
    Table[I] = cmsUInt16Number(std::nearbyint(cmsEvalToneCurveFloat(Curve, float(I) / 1023) * 65535));
  cmsFreeToneCurve(Curve);
  cmsToneCurve* Tabulated = cmsBuildTabulatedToneCurve16(nullptr, cmsUInt32Number(Table.size()), Table.data());
  cmsToneCurve* Curves[3] = {Tabulated, Tabulated, Tabulated};
  const cmsCIExyY White{0.3127, 0.3290, 1};
  const cmsCIExyYTRIPLE Primaries{{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
  cmsHPROFILE Profile = cmsCreateRGBProfile(&White, &Primaries, Curves);
  // All three curve entries are the same pointer, so one free covers them.
  cmsFreeToneCurve(Tabulated);
  cmsUInt32Number Size = 0;
  // The first save with a null buffer only reports the size; the second writes the profile into a
  // buffer of that size.
  cmsSaveProfileToMem(Profile, nullptr, &Size);
  std::vector<uint8_t> Bytes(Size);
  cmsSaveProfileToMem(Profile, Bytes.data(), &Size);
  cmsCloseProfile(Profile);
  return Bytes;
}

// The graphic-arts CIE94 with the reference's chroma as weight (Little
// CMS's cmsCIE94DeltaE weighs by the geometric mean of both chromas).
double ReferenceCIE94(const cmsCIELab& Ref, const cmsCIELab& Sample) {
  cmsCIELCh A, B;
  cmsLab2LCh(&A, &Ref);
  cmsLab2LCh(&B, &Sample);
  const double DL = Ref.L - Sample.L, DC = A.C - B.C;
  const double DH2 = std::max(0.0, std::pow(cmsDeltaE(&Ref, &Sample), 2) - DL * DL - DC * DC);
  const double SC = 1 + 0.045 * A.C, SH = 1 + 0.015 * A.C;
  return std::sqrt(DL * DL + DC * DC / (SC * SC) + DH2 / (SH * SH));
}

// Every formula's Delta E is that of the measured colour against the
// patch's own Lab, checked against Little CMS on a chart whose references
// partly lie outside the image profile's gamut (F3, the cyan, among them).
TEST_F(ColourChartPanel, DeltaEIsAgainstTheUnclippedReferenceLab) {
  const std::vector<uint8_t> Icc = TabulatedSRGBProfile();
  FIICCPROFILE Data{};
  Data.data = const_cast<uint8_t*>(Icc.data());
  Data.size = DWORD(Icc.size());
  // The tabulated profile becomes the image's input profile, and the session must still classify
  // it as sRGB.
  Root.ViewColour->LoadInputProfile(Data, "tabulated sRGB");
  ASSERT_EQ(Root.ViewColour->GetImageColorSpace(), ipSRGB);
  TProfilePtr Image(cmsOpenProfileFromMem(Icc.data(), cmsUInt32Number(Icc.size())));
  TProfilePtr Lab4(cmsCreateLab4Profile(nullptr)), Lab2(cmsCreateLab2Profile(nullptr));
  // ToRGB clips through the tabulated curves as the photograph would, and ToLab turns sampled RGB
  // back into Lab for the expected values.
  TTransformPtr ToRGB(cmsCreateTransform(Lab4.get(), TYPE_Lab_DBL, Image.get(), TYPE_RGB_DBL,
                                         INTENT_ABSOLUTE_COLORIMETRIC, 0));
  TTransformPtr ToLab(cmsCreateTransform(Image.get(), TYPE_RGB_DBL, Lab2.get(), TYPE_Lab_DBL,
                                         INTENT_ABSOLUTE_COLORIMETRIC, 0));
  // The same primaries with parametric curves, which Little CMS leaves
  // unclipped: which references lie outside.
  TProfilePtr SRGB(cmsCreate_sRGBProfile());
  TTransformPtr ToUnclippedRGB(cmsCreateTransform(Lab4.get(), TYPE_Lab_DBL, SRGB.get(), TYPE_RGB_DBL,
                                                  INTENT_ABSOLUTE_COLORIMETRIC, 0));
  ASSERT_TRUE(ToRGB && ToLab && ToUnclippedRGB);
  // Two more references far outside sRGB: a deep blue and a vivid green.
  C().Table.Patches[0].LabL = 25, C().Table.Patches[0].LabA = 45, C().Table.Patches[0].LabB = -95;
  C().Table.Patches[1].LabL = 60, C().Table.Patches[1].LabA = -85, C().Table.Patches[1].LabB = 65;
  C().InitializeGrid();
  // The photograph: every patch as the camera could hold it, off a little.
  TImage64& I = Root.Session->Image;
  I.SetSize(600, 400);
  int32_t Outside = 0;
  for (int32_t P = 0; P < 24; ++P) {
    const TColorCheckerPixel128& Patch = C().Table.Patches[size_t(P)];
    const double Lab[3] = {Patch.LabL, Patch.LabA, Patch.LabB};
    double RGB[3];
    cmsDoTransform(ToRGB.get(), Lab, RGB, 1);
    double Unclipped[3];
    cmsDoTransform(ToUnclippedRGB.get(), Lab, Unclipped, 1);
    // A reference counts as outside when the unclipped sRGB value leaves 0..1 by more than 0.01;
    // at least three must, so the test covers clipped patches.
    if (*std::min_element(Unclipped, Unclipped + 3) < -0.01 || *std::max_element(Unclipped, Unclipped + 3) > 1.01)
      ++Outside;
    // The small per-patch offsets keep each Delta E above zero: for P = 5 they are +0.02, +0.02
    // and -0.015.
    const double Off[3] = {0.01 * (P % 3), 0.02, -0.015 * (P % 2)};
    uint16_t W[3];
    for (int32_t K = 0; K < 3; ++K) W[K] = uint16_t(std::nearbyint(std::clamp(RGB[K] + Off[K], 0.0, 1.0) * 65535));
    for (int32_t Y = 0; Y < 100; ++Y)
      for (int32_t X = 0; X < 100; ++X) I.Row(P / 6 * 100 + Y)[P % 6 * 100 + X].Init(W[0], W[1], W[2], 65535);
  }
  ASSERT_GE(Outside, 3);
  C().SetImageSize(600, 400);
  C().SetCorners({50, 50, 550, 50, 50, 350, 550, 350});
  // The before view is switched on and F3 is selected so the selected-patch readout can be checked
  // against the cyan's value.
  C().ShowBeforeOnly = true;
  constexpr int32_t Cyan = 17;
  ASSERT_EQ(C().PatchName(Cyan), "F3");
  C().SelectDot(Cyan, false);
  for (int32_t Formula = 0; Formula < 3; ++Formula) {
    SCOPED_TRACE(Formula);
    C().DeltaEFormula = Formula;
    C().CalculateDeltaE();
    ASSERT_EQ(C().PatchDeltaE.size(), 24u);
    double Sum = 0;
    for (int32_t P = 0; P < 24; ++P) {
      const TColorCheckerPixel128& Patch = C().Table.Patches[size_t(P)];
      const TBGRAPixel128& S = C().SourceColors.Data[P];
      const double RGB[3] = {S.R, S.G, S.B};
      cmsCIELab Measured, Ref{Patch.LabL, Patch.LabA, Patch.LabB};
      // The expected value compares the sample as measured, converted back to Lab, with the
      // patch's own unclipped Lab, not with a gamut-clipped reference.
      cmsDoTransform(ToLab.get(), RGB, &Measured, 1);
      const double Want = Formula == 0   ? cmsDeltaE(&Ref, &Measured)
                          : Formula == 1 ? ReferenceCIE94(Ref, Measured)
                                         : cmsCIE2000DeltaE(&Ref, &Measured, 1, 1, 1);
      EXPECT_NEAR(C().PatchDeltaE[size_t(P)], Want, 2e-3) << C().PatchName(P);
      Sum += Want;
      if (P == Cyan)
        EXPECT_EQ(C().Readouts.SelectedDeltaE, "SelDE: " + FloatToStrD2(float(Want)) + " (F3)");
    }
    const std::string& Avg = C().Readouts.DeltaE;
    // The average is read from the text after ": " and must equal the mean of the 24 expected
    // values to within rounding of the label.
    EXPECT_NEAR(std::stof(Avg.substr(Avg.find(": ") + 2)), Sum / 24, 0.006) << Avg;
  }
}

TEST_F(ColourChartPanel, NeutralAndExposureReadouts) {
  Photograph();
  // Only coloured patches: no contrast and no exposure.
  for (int32_t I = 18; I < 24; ++I) C().Table.Patches[size_t(I)].LabA = 10;
  C().CalculateDeltaE();
  EXPECT_EQ(C().Readouts.Contrast, "Contrast: N/A");
  EXPECT_EQ(C().Readouts.Exposure, "Exposure: -");
  const int32_t Before = Steps();
  // Neither mode can set exposure without a reading: no undo step is recorded and the shift stays
  // at zero.
  EXPECT_FALSE(C().SetExposureFromChart(false));
  EXPECT_FALSE(C().SetExposureFromChart(true));
  EXPECT_EQ(Steps(), Before);
  EXPECT_EQ(C().ExposureShift, 0);
  // The neutral label.
  SetStartupColorChart(C().Table);
  C().SelectDot(-1, false);
  EXPECT_EQ(C().Readouts.Neutral, "No selection");
  // A1 alone reads "Colored"; adding the neutral F4 to the selection reads "Various"; toggling
  // then makes every selected patch neutral.
  C().SelectDot(0, false);
  EXPECT_EQ(C().Readouts.Neutral, "Colored");
  C().SelectDot(23, true);
  EXPECT_EQ(C().Readouts.Neutral, "Various");
  C().ToggleNeutral();
  EXPECT_EQ(C().Readouts.Neutral, "Neutral");
  EXPECT_TRUE(C().Table.Patches[0].Neutral);
  // With black/white interpolation switched off, the deviation readout is marked as disabled.
  Root.Settings.Preferences.ChartBlackWhiteInterpolation = false;
  C().CalculateDeltaE();
  EXPECT_NE(C().Readouts.Deviation.find(" [disabled]"), std::string::npos);
}

TEST_F(ColourChartPanel, MeasuredExposureMovesTheKnobOrTheShift) {
  Photograph(0.5f);
  // The white patch would clip.
  C().Table.Patches[18].Empty = true;
  C().InitializeGrid();
  C().CalculateDeltaE();
  ASSERT_TRUE(C().Readouts.ExposureStops.has_value()) << C().Readouts.Exposure;
  EXPECT_NEAR(*C().Readouts.ExposureStops, 0.5f, 0.01f);
  TController* Knob = Root.Session->Controls.Find("TransformExposureKnob");
  const int32_t Value = Knob->GetControllerValue(), Before = Steps();
  // Applying to the knob moves it 10 units down and records one undo step with its caption;
  // applying to the shift instead changes only the panel and adds no step.
  ASSERT_TRUE(C().SetExposureFromChart(false));
  EXPECT_EQ(Knob->GetControllerValue(), Value - 10);
  EXPECT_EQ(Steps(), Before + 1);
  EXPECT_EQ(Root.Presets->CurrentUndoList().GetUndoCaption(), "Set Exposure from color checker");
  ASSERT_TRUE(C().SetExposureFromChart(true));
  EXPECT_NEAR(C().ExposureShift, 0.5f, 0.01f);
  EXPECT_EQ(Steps(), Before + 1);
  // The shift question: no number changes nothing.
  EXPECT_FALSE(C().SetExposureShiftText("abc"));
  EXPECT_NEAR(C().ExposureShift, 0.5f, 0.01f);
  EXPECT_TRUE(C().SetExposureShiftText(" -1.25"));
  EXPECT_EQ(C().ExposureShift, -1.25f);
}

TEST_F(ColourChartPanel, RotationAndTheCommandLineCornersComeBack) {
  Photograph();
  std::vector<std::pair<int32_t, int32_t>> Before;
  for (const TChartDot& D : C().Grid.Dots) Before.push_back({D.X, D.Y});
  // A turn one way and then back must restore every dot to its exact place.
  C().Rotate(1);
  EXPECT_NE(C().Grid.Dots[0].X, Before[0].first);
  C().Rotate(-1);
  for (size_t I = 0; I < Before.size(); ++I) {
    EXPECT_EQ(C().Grid.Dots[I].X, Before[I].first) << I;
    EXPECT_EQ(C().Grid.Dots[I].Y, Before[I].second) << I;
  }
  C().MoveDot(23, 540, 345);
  // The corner text lists x,y for the four corners in the order SetCorners takes them, including
  // F4's moved position.
  const std::string Text = C().CornerText();
  EXPECT_EQ(Text, "50,50,550,50,50,350,540,345");
  // The command line carries the chart type, match mode and corners, and quotes a file name that
  // contains a space.
  EXPECT_EQ(C().CommandLineText("a b.tif"),
            "/CHART:0 /CHARTMATCHMODE:6 /CHARTXY:50,50,550,50,50,350,540,345 \"a b.tif\"");
  C().ResetLayout();
  C().SetCorners({50, 50, 550, 50, 50, 350, 540, 345});
  EXPECT_EQ(C().CornerText(), Text);
}

TEST_F(ColourChartPanel, ChartFilesRoundTripAndBadFilesChangeNothing) {
  Photograph();
  const std::string F = File("chart.cie");
  // Saving a chart file also switches the panel to the custom chart type.
  ASSERT_TRUE(C().SaveColorChart(F, false));
  EXPECT_EQ(C().ChartType, ChartItemCustom);
  std::vector<TColorCheckerPixel128> Saved = C().Table.Patches;
  SetStartupColorChart(C().Table);
  ASSERT_TRUE(C().LoadColorChart(F));
  ASSERT_EQ(C().Table.Count, 24);
  // The file names patches column letter first; the reader takes the
  // letters for rows, so the chart comes back turned.
  EXPECT_EQ(C().Table.Columns, 4);
  EXPECT_EQ(C().Grid.Count(), 24);
  // Transposing the table back restores the saved order, so L and b can be compared patch by
  // patch.
  C().Table.Transpose();
  for (size_t I = 0; I < 24; ++I) {
    EXPECT_NEAR(C().Table.Patches[I].LabL, Saved[I].LabL, 0.01f) << I;
    EXPECT_NEAR(C().Table.Patches[I].LabB, Saved[I].LabB, 0.01f) << I;
  }
  // A PNG leaves the table alone.
  SetStartupColorChart(C().Table);
  // Saving to a PNG writes the sampled image only; the reference table keeps the startup values.
  ASSERT_TRUE(C().SaveColorChart(File("samples.png"), false));
  EXPECT_TRUE(FileExists(File("samples.png")));
  EXPECT_FLOAT_EQ(C().Table.Patches[0].LabL, 37.987f);
  // Broken and empty files.
  C().ChartType = 0;
  // An empty file and a CGATS file whose only data row has two fields must both fail with exactly
  // one message or captured error, leaving the chart type and table as they were.
  for (const char* Text : {"", "CGATS.17\nBEGIN_DATA\n1 2\nEND_DATA\n"}) {
    ClearMessages();
    const std::string Bad = File("bad.txt");
    ASSERT_TRUE(SaveStringToFile(Bad, Text));
    EXPECT_FALSE(C().LoadColorChart(Bad));
    EXPECT_EQ(C().ChartType, 0);
    EXPECT_FLOAT_EQ(C().Table.Patches[0].LabL, 37.987f);
    EXPECT_EQ(Messages().size() + testing::CapturedErrors().size(), 1u) << Text;
    testing::CapturedErrors().clear();
  }
  // A table that does not fill the grid.
  ClearMessages();
  // With 12 table entries against a 24-dot grid, saving is refused with a mismatch message.
  C().Table.SetCount(12);
  EXPECT_FALSE(C().SaveColorChart(F, false));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Save color chart: number of samples mismatch");
}

TEST_F(ColourChartPanel, WhitePoints) {
  // The two named white points must give the standard D60 and D65 chromaticities to within 0.0005.
  const cmsCIExyY D60 = ChartWhitePointOf(TChartWhitePoint::D60);
  const cmsCIExyY D65 = ChartWhitePointOf(TChartWhitePoint::D65);
  EXPECT_NEAR(D60.x, 0.3217, 0.0005);
  EXPECT_NEAR(D60.y, 0.3378, 0.0005);
  EXPECT_NEAR(D65.x, 0.3127, 0.0005);
  EXPECT_NEAR(D65.y, 0.3291, 0.0005);
  const uint32_t Before = C().Grid.Dots[0].Colour;
  // Changing the chart white point updates the view's white point and recolours the dots;
  // returning to D50 must give back the exact original colours.
  C().SetWhitePoint(TChartWhitePoint::D65);
  EXPECT_NEAR(Root.ViewColour->ChartWhitePoint.x, 0.3127, 0.0005);
  EXPECT_NE(C().Grid.Dots[0].Colour, Before);
  // Back to D50: the colours as they were.
  C().SetWhitePoint(TChartWhitePoint::D50);
  EXPECT_EQ(C().Grid.Dots[0].Colour, Before);
}

TEST_F(ColourChartPanel, ChartActionsNeverTouchThePreset) {
  Photograph();
  const int32_t Before = Steps();
  // With tags shown, F4 is tagged "B", C4 "N" and A1 gets no tag.
  C().SetShowTags(true);
  EXPECT_EQ(C().Grid.Dots[23].Tag, "B");
  EXPECT_EQ(C().Grid.Dots[20].Tag, "N");
  EXPECT_EQ(C().Grid.Dots[0].Tag, "");
  C().Rotate(1);
  C().DeltaELabelClick(false);
  C().SetWhitePoint(TChartWhitePoint::D60);
  ASSERT_TRUE(C().MakeCustomChart(3, 3));
  // Tags, rotation, formula cycling, white point and a new custom chart add no undo steps and
  // leave the preset unmodified.
  EXPECT_EQ(Steps(), Before);
  EXPECT_TRUE(Root.Session->PresetUnmodified);
}

// The A/B and C/L pictures mark the chart's reference colours: while they
// show the chart points, every change of those references (and only that)
// asks for both pictures again.
TEST_F(ColourChartPanel, TheGridPicturesFollowTheChartReferences) {
  Photograph();
  TDistributionDirtyFlags& D = Root.Session->Dirty;
  // Clear resets both distribution flags so each step below observes only what it itself set.
  const auto Clear = [&] { D.ABDistributionDirty = D.CLDistributionDirty = false; };
  TGridViewSwitches& View = Root.PageContext->GridView;
  // With chart points hidden, a shift change must not ask for either picture.
  View.ChartPoints = false;
  Clear();
  ASSERT_TRUE(C().SetExposureShiftText("0.5"));
  EXPECT_FALSE(D.ABDistributionDirty || D.CLDistributionDirty) << "points hidden";
  View.ChartPoints = true;
  // Another reading of the same chart, a dot moved: the references stay.
  C().CalculateDeltaE();
  Clear();
  C().CalculateDeltaE();
  C().MoveDot(7, C().Grid.Dots[7].X + 3, C().Grid.Dots[7].Y);
  C().GridChanged();
  EXPECT_FALSE(D.ABDistributionDirty || D.CLDistributionDirty) << "same references";
  // Each entry changes the references in its own way, and each must set both flags.
  const std::pair<const char*, std::function<void()>> Changes[] = {
      {"exposure shift", [&] { C().SetExposureShiftText("-0.5"); }},
      {"white point", [&] { C().SetWhitePoint(TChartWhitePoint::D65); }},
      {"disabled dot", [&] { C().ToggleDotEnabled(3); }},
      {"custom chart", [&] { C().MakeCustomChart(5, 5); }},
      {"chart type", [&] { C().SelectChartType(0, {}); }},
  };
  for (const auto& [What, Change] : Changes) {
    Clear();
    Change();
    EXPECT_TRUE(D.ABDistributionDirty) << What;
    EXPECT_TRUE(D.CLDistributionDirty) << What;
  }
}

// 5 x 4 chart with a neutral frame: black at the corners and at A3, white
// on the rest of the border, one colour inside; photographed under light
// that grows from left to right (0.8 + 0.1 per column, whites below 1).
// The popup's commands that need sampled patches, with no chart (the
// swatches in its place) or no photograph under it: one message each (the
// sampling ones say there is no image, in the key chords' words), and the
// chart, the swatches, the photograph, the preset and the undo list as
// they were.
TEST_F(ColourChartPanel, PopupCommandsWithoutSamplesSayWhyAndChangeNothing) {
  // NoChart is expected whenever a photograph is present, because the swatches stand in for the
  // chart; without a photograph each command gives its own message.
  const std::string NoChart = "No color samples for matching.";
  const std::string NoSample = "No color could be sampled: the chart grid lies outside the image.";
  const std::string NoImage = "No image for processing. Can't continue.";
  const struct {
    const char* Name;
    std::function<bool(TColourChartPanel&, TSwatchList&)> Run;
    const std::string& WithoutPhotograph;
  } Commands[] = {
      {"sample blacks", [](TColourChartPanel& P, TSwatchList&) { return P.SampleCompensation(false); }, NoImage},
      {"sample whites", [](TColourChartPanel& P, TSwatchList&) { return P.SampleCompensation(true); }, NoImage},
      {"add to swatches",
       [](TColourChartPanel& P, TSwatchList& S) {
         TChartPrompts Prompts;
         // Answering 1 would clear the swatches, so an unchanged swatch count shows that the
         // command stopped before asking.
         Prompts.YesNoCancel = [](const std::string&) { return 1; };  // would clear the swatches
         return P.AddColorsToSwatches(S, false, Prompts);
       },
       NoSample},
  };
  const struct {
    const char* Name;
    bool Photograph, Chart;
  } States[] = {{"no chart", true, false}, {"no photograph", false, true}};
  // One swatch is added so the swatch list is not empty and a clear would show up.
  Root.Swatches.Add(0x204060, false, nullptr);
  for (const auto& State : States) {
    // Each state starts with no image and the startup chart; the photograph and the swatches chart
    // are then added as the state requires.
    Root.Session->Image.Dispose();
    SetStartupColorChart(C().Table);
    ASSERT_TRUE(C().SelectChartType(0, {}));
    if (State.Photograph) Photograph();
    if (!State.Chart) ASSERT_TRUE(C().SelectChartType(ChartItemSwatches, {}));
    const TImage64& I = Root.Session->Image;
    // The pixel snapshot is empty when no image is allocated, so the comparison below also works
    // for the no-photograph state.
    const std::vector<TPixel64> Pixels(I.Pixels, I.Pixels + (I.Pixels != nullptr ? I.Size : 0));
    const std::string Bytes = Root.Presets->PresetBytes();
    const int32_t Count = Steps();
    for (const auto& Command : Commands) {
      SCOPED_TRACE(std::string(State.Name) + ", " + Command.Name);
      std::vector<float> Lab;
      for (const TColorCheckerPixel128& P : C().Table.Patches) Lab.insert(Lab.end(), {P.LabL, P.LabA, P.LabB});
      const size_t Swatches = Root.Swatches.Items.size();
      ClearMessages();
      EXPECT_FALSE(Command.Run(C(), Root.Swatches));
      EXPECT_EQ(Messages(), std::vector<std::string>{State.Photograph ? NoChart : Command.WithoutPhotograph});
      std::vector<float> After;
      for (const TColorCheckerPixel128& P : C().Table.Patches) After.insert(After.end(), {P.LabL, P.LabA, P.LabB});
      EXPECT_EQ(After, Lab);
      EXPECT_EQ(Root.Swatches.Items.size(), Swatches);
      EXPECT_EQ(Root.Presets->PresetBytes(), Bytes);
      EXPECT_EQ(Steps(), Count);
      EXPECT_TRUE(std::equal(Pixels.begin(), Pixels.end(), I.Pixels, [](const TPixel64& A, const TPixel64& B) {
        return A.R == B.R && A.G == B.G && A.B == B.B && A.A == B.A;
      }));
    }
  }
}

// Column light runs from 0.8 in column 0 to 1.2 in column 4, so a border white of 0.8 peaks at
// 0.96 and never clips. The black cells are the four corners and A3.
class FramedChartPhoto : public ColourChartPanel {
 protected:
  static constexpr int32_t Cell = 40;
  static float Light(int32_t Column) { return 0.8f + 0.1f * float(Column); }
  static bool IsBlack(int32_t X, int32_t Y) {
    return ((X == 0 || X == 4) && (Y == 0 || Y == 3)) || (X == 0 && Y == 2);
  }
  void SetUp() override {
    ColourChartPanel::SetUp();
    TColorCheckerPixelArray P(20, TColorCheckerPixel128{});
    TImage64& I = Root.Session->Image;
    I.SetSize(5 * Cell, 4 * Cell);
    for (int32_t Y = 0; Y < 4; ++Y)
      for (int32_t X = 0; X < 5; ++X) {
        TColorCheckerPixel128& Q = P[size_t(Y * 5 + X)];
        const bool Border = X == 0 || Y == 0 || X == 4 || Y == 3;
        float V[3] = {0.4f, 0.3f, 0.2f};
        Q.LabL = 50, Q.LabA = 30, Q.LabB = 10;
        if (IsBlack(X, Y)) {
          Q.LabL = 10, Q.LabA = Q.LabB = 0;
          V[0] = V[1] = V[2] = 0.05f;
        } else if (Border) {
          Q.LabL = 95, Q.LabA = Q.LabB = 0;
          V[0] = V[1] = V[2] = 0.8f;
        }
        uint16_t W[3];
        for (int32_t K = 0; K < 3; ++K) W[K] = uint16_t(std::nearbyint(V[K] * Light(X) * 65535));
        for (int32_t Row = 0; Row < Cell; ++Row)
          for (int32_t Col = 0; Col < Cell; ++Col)
            I.Row(Y * Cell + Row)[X * Cell + Col].Init(W[0], W[1], W[2], 65535);
      }
    // The 20 patches replace the table as a 5 x 4 custom chart, and the corners go to the corner
    // cells' centres: (20,20), (180,20), (20,140) and (180,140).
    C().Table.SetPatches(P.data(), 20, 5, 4);
    C().ChartType = ChartItemCustom;
    C().SetImageSize(5 * Cell, 4 * Cell);
    C().SetCorners({Cell / 2, Cell / 2, 9 * Cell / 2, Cell / 2, Cell / 2, 7 * Cell / 2, 9 * Cell / 2, 7 * Cell / 2});
  }
  // Red reads the red channel, scaled to 0..1, at the centre pixel of cell (X, Y) in the current
  // image.
  float Red(int32_t X, int32_t Y) const {
    return float(Root.Session->Image.Row(Y * Cell + Cell / 2)[X * Cell + Cell / 2].R) / 65535;
  }
};

// The hidden "Apply Black/White compensation to image" evens out the
// photograph itself (from the samples as the camera saw them, whatever the
// preferences say about the readouts); the preset and the undo list stay.
TEST_F(FramedChartPhoto, CompensationEvensOutTheImageItself) {
  ASSERT_TRUE(Root.Settings.Preferences.ChartBlackWhiteInterpolation);
  // Before compensation the inner colour differs by 0.4 x (1.1 - 0.9) = 0.08 between columns 1 and
  // 3.
  const float Before = Red(3, 1) - Red(1, 1);
  ASSERT_NEAR(Before, 0.4f * (Light(3) - Light(1)), 1e-3f);
  const std::string Bytes = Root.Presets->PresetBytes();
  const int32_t Count = Steps();
  ClearMessages();
  ASSERT_TRUE(C().ApplyCompensationToImage());
  EXPECT_TRUE(Messages().empty());
  // The maps are smoothed: at least half the difference goes (the samples
  // evened out first would leave flat maps and nearly all of it).
  EXPECT_LT(std::fabs(Red(3, 1) - Red(1, 1)), Before / 2);
  EXPECT_LT(std::fabs(Red(3, 0) - Red(1, 0)), 0.8f * (Light(3) - Light(1)) / 2);
  // The white at column 1 started at 0.72 and must not be pulled darker than 0.7.
  EXPECT_GT(Red(1, 0), 0.7f);
  EXPECT_EQ(Root.Presets->PresetBytes(), Bytes);
  EXPECT_EQ(Steps(), Count);
}

// A chart without a neutral frame (or no photograph) gives no compensation:
// one message, not a pixel changed.
TEST_F(FramedChartPhoto, WithoutACompensationNothingChanges) {
  const TImage64& I = Root.Session->Image;
  const std::vector<TPixel64> Pixels(I.Pixels, I.Pixels + I.Size);
  const std::string Said = "Black/white compensation data is unavailable for this chart. Can not continue.";
  for (int32_t Case = 0; Case < 2; ++Case) {
    if (Case == 0) {
      // Patch 15 is the black bottom-left corner (X 0, Y 3), so both left-hand black corners now
      // carry colour.
      C().Table.Patches[0].LabA = 20;  // A1 is no longer black: the frame is broken
      C().Table.Patches[15].LabA = 20;
    } else {
      // The second case switches to the startup chart, which has no neutral frame of this kind.
      ASSERT_TRUE(C().SelectChartType(0, {}));
    }
    ClearMessages();
    EXPECT_FALSE(C().ApplyCompensationToImage()) << Case;
    EXPECT_EQ(Messages(), std::vector<std::string>{Said}) << Case;
    EXPECT_TRUE(std::equal(Pixels.begin(), Pixels.end(), I.Pixels, [](const TPixel64& A, const TPixel64& B) {
      return A.R == B.R && A.G == B.G && A.B == B.B && A.A == B.A;
    })) << Case;
  }
  // With no image at all the same message must appear.
  Root.Session->Image.Dispose();
  ClearMessages();
  EXPECT_FALSE(C().ApplyCompensationToImage());
  EXPECT_EQ(Messages(), std::vector<std::string>{Said});
}

}  // namespace
}  // namespace kromel::session_test
