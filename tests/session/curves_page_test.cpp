// The curves page's model without a window: captions and modes, resets,
// the layout rule, master to RGB and back, auto black, curves from image
// files, the curve file table, and the saturation curve exchanged with the
// A/B grids.
#include "session/pages/curves_page.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <thread>

#include "controls/control_input.h"
#include "controls/curve_editor.h"
#include "controls/multi_value_controls.h"
#include "controls/switch_controls.h"
#include "engine/kromel_preset.h"
#include "engine/lut_pipeline.h"
#include "engine/mask_unit.h"
#include "engine/preset_calculator.h"
#include "fileio/curves_acv.h"
#include "platform/main_thread.h"
#include "session/job_progress.h"
#include "foundation/messages.h"
#include "fileio/curves_capture_one.h"
#include "fileio/curves_lightroom.h"
#include "fileio/curves_rawtherapee.h"
#include "fileio/dcp_export.h"
#include "fileio/file_extension.h"
#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "foundation/files.h"
#include "lut/lut1d.h"
#include "params/dot_grid.h"
#include "session/session_test_support.h"
#include "support/test_support.h"
#include "support/preset_edit.h"

namespace kromel::session_test {
namespace {

class CurvesPage : public SessionWithPresets {
 protected:
  TToolState Tools;
  TPickerState Picker;
  TPageContext Context{S, P, Tools, Picker};
  TCurvesPage Page{Context};

  const TRGBCurvesAdjustments& Curves() { return *S.Preset().RGBCurves; }
  const TEnvelopeDots& Curve(int32_t I) {
    const TControlledParameterCurve* C[4] = {Curves().Master, Curves().Red, Curves().Green, Curves().Blue};
    return C[I]->Curve;
  }
  const TEnvelopeDots& ModelCurve(int32_t I) {
    const TModelCurvesAdjustments& M = *S.Preset().ModelCurves;
    const TControlledParameterCurve* C[4] = {M.Luminance, M.SatLuma, M.LumaSat, M.Saturation};
    return C[I]->Curve;
  }
  // The same curves of the preset an edit hands over.
  static TEnvelopeDots& Curve(TKromelPreset& Pr, int32_t I) {
    TRGBCurvesAdjustments& R = *Pr.RGBCurves;
    TControlledParameterCurve* C[4] = {R.Master, R.Red, R.Green, R.Blue};
    return C[I]->Curve;
  }
  static TEnvelopeDots& ModelCurve(TKromelPreset& Pr, int32_t I) {
    TModelCurvesAdjustments& M = *Pr.ModelCurves;
    TControlledParameterCurve* C[4] = {M.Luminance, M.SatLuma, M.LumaSat, M.Saturation};
    return C[I]->Curve;
  }
  int32_t Steps() { return P.CurrentUndoList().Count(); }
  std::string LastStep() { return P.CurrentUndoList().GetUndoCaption(); }
  bool Switch(const char* Group, int32_t I) { return S.Controls.FindGroup(Group)->GetButtonSwitchState(I); }
  // An edit of its own, recorded as Name.
  void Edit(const std::string& Name, const std::function<void(TKromelPreset&)>& Fn) {
    P.Apply(Name, 0, [&](TKromelPreset& Pr) {
      Fn(Pr);
      return true;
    });
  }
  static void SetDots(TEnvelopeDots& C, std::initializer_list<std::pair<int32_t, int32_t>> Dots) {
    C.Clear();
    for (auto [X, Y] : Dots) C.AddDot(X, Y, 1);
    C.CalcSpline();
  }
  static std::string DotsText(const TEnvelopeDots& C) {
    std::string T;
    for (int32_t I = 0; I < C.NumDots; ++I) T += std::to_string(C.Dot(I).X) + ":" + std::to_string(C.Dot(I).Y) + " ";
    return T;
  }
};

TEST_F(CurvesPage, HistogramsOfTheShownImageFillEveryBoxBackground) {
  S.Show();
  ASSERT_TRUE(SaveImage64ToFile8bit(PhotoLike(120, 90), File("photo.png"), EmptyICCProfile()));
  ASSERT_TRUE(S.LoadPicture(File("photo.png"), true, false, true));
  S.UpdateImage(true, true);
  S.Dirty.CurvesHistogramsDirty = true;
  Page.UpdateHistograms();
  EXPECT_FALSE(S.Dirty.CurvesHistogramsDirty);
  for (int32_t Box = 0; Box < 2; ++Box)
    for (int32_t Envelope = 0; Envelope < 4; ++Envelope) {
      const std::vector<float>& H = Page.HistogramFor(TCurvesBox(Box), Envelope);
      EXPECT_EQ(H.size(), size_t(TCurvesPage::HistogramBins));
      EXPECT_GT(std::count_if(H.begin(), H.end(), [](float V) { return V > 0; }), 3) << Box << " " << Envelope;
    }
  S.Close();
}

// The worker measures what the page measures on the main thread: the
// stages dither, so each histogram is compared by its mean bin.
TEST_F(CurvesPage, HistogramsMeasuredOnTheWorkerAreThoseMeasuredHere) {
  S.Show();
  ASSERT_TRUE(SaveImage64ToFile8bit(PhotoLike(120, 90), File("photo.png"), EmptyICCProfile()));
  ASSERT_TRUE(S.LoadPicture(File("photo.png"), true, false, true));
  Edit("Grade", [](TKromelPreset& Pr) {
    SetDots(Pr.RGBCurves->Red->Curve, {{0, 0}, {6000, 14000}, {16384, 32767}});
    Pr.RGBCurves->RGBEnabled->SetValue(1);
    Pr.CurvesEnabled->SetValue(1);
    Pr.Basic->Exposure->SetValue(0.5f);
  });
  S.UpdateImage(true, true);
  Page.UpdateHistograms();
  const auto Here = Page.Histograms;
  for (std::vector<float>& H : Page.Histograms) H.clear();
  int32_t Done = 0;
  S.Dirty.CurvesHistogramsDirty = true;
  Page.RequestHistograms([&] { ++Done; });
  EXPECT_FALSE(S.Dirty.CurvesHistogramsDirty);
  DrainMainThreadCallsUntil([&] { return Done > 0; });
  EXPECT_EQ(Done, 1);
  EXPECT_FALSE(Page.HistogramsPending());
  const auto MeanBin = [](const std::vector<float>& H) {
    double Sum = 0, Moment = 0;
    for (size_t B = 0; B < H.size(); ++B) {
      Sum += H[B];
      Moment += double(B) * H[B];
    }
    return Sum > 0 ? Moment / Sum : -1.0;
  };
  for (size_t I = 0; I < Here.size(); ++I) {
    ASSERT_EQ(Page.Histograms[I].size(), Here[I].size()) << I;
    EXPECT_GE(MeanBin(Here[I]), 0) << I;
    EXPECT_NEAR(MeanBin(Page.Histograms[I]), MeanBin(Here[I]), 1.5) << I;
  }
  S.Close();
}

TEST_F(CurvesPage, ModeCaptionsFollowTheModeAndAreRewrittenOnlyWhenTheyDiffer) {
  const struct {
    int32_t Mode;
    std::array<std::string, 4> Items;
  } Cases[] = {
      {rcmNormal, {"[x13]Master ", "[x14]Red ", "Green ", "Blue "}},
      {rcmUniform, {"[x13]Master ", "[x14]Red ", "Green ", "Blue "}},
      {rcmCMYK, {"[x13]Black ", "[x14]Cyan ", "Magenta ", "Yellow "}},
      {rcmCMYK2, {"[x13]Black ", "[x14]Cyan ", "Magenta ", "Yellow "}},
      {rcmRGBW, {"[x13]White ", "[x14]Red ", "Green ", "Blue "}},
      {rcmRGBW2, {"[x13]White ", "[x14]Red ", "Green ", "Blue "}},
      {rcm3Way, {"[x13]Master ", "[x14]Rings ", std::string(1, '\0'), std::string(1, '\0')}},
      {rcmSMH, {"[x13]Master ", "[x14]Rings ", std::string(1, '\0'), std::string(1, '\0')}},
  };
  for (const auto& C : Cases) {
    Page.ModeChanged(C.Mode);
    EXPECT_EQ(Page.MRGBItems, C.Items) << C.Mode;
  }
  // Switching to CMYK twice rewrites the captions once.
  Page.ModeChanged(rcmNormal);
  const int32_t Before = Page.MRGBItemRewrites;
  Page.ModeChanged(rcmCMYK);
  Page.ModeChanged(rcmCMYK);
  EXPECT_EQ(Page.MRGBItemRewrites, Before + 1);
  // The wheel modes name the wheels and keep the selector on two items.
  Page.MRGBItemIndex = 3;
  Page.ModeChanged(rcm3Way);
  EXPECT_EQ(Page.WheelCaptions, (std::array<std::string, 3>{"Offset", "Gamma", "Gain"}));
  EXPECT_EQ(Page.MRGBItemIndex, 1);
  Page.ModeChanged(rcmSMH);
  EXPECT_EQ(Page.WheelCaptions, (std::array<std::string, 3>{"Shadows", "Midtones", "Highlights"}));
}

TEST_F(CurvesPage, CurveEditStepsNameTheCurveAndItsDot) {
  const struct {
    TCurvesBox Box;
    int32_t Mode, Envelope, Dot;
    const char* Step;
  } Cases[] = {
      {TCurvesBox::MasterRGB, rcmNormal, 0, -1, "Master curve change"},
      {TCurvesBox::MasterRGB, rcmNormal, 0, 0, "Master curve point 1 change"},
      {TCurvesBox::MasterRGB, rcmCMYK, 0, -1, "Black curve change"},
      {TCurvesBox::MasterRGB, rcmNormal, 1, 2, "Red curve point 3 change"},
      {TCurvesBox::SatLum, rcmCMYK, 1, -1, "Sat/Luma curve change"},
  };
  for (const auto& C : Cases) {
    testing::ComposePreset(P, [&](TKromelPreset& Pr) { Pr.RGBCurves->CurveMode->SetValue(C.Mode); });
    session_test::Touch(S);
    Page.CurveChangeEnd(C.Box, C.Envelope, C.Dot);
    EXPECT_EQ(LastStep(), C.Step);
  }
}

// A box's editor shows copies of its curves: a still click changes
// nothing, a drag reaches the curve only as the page applies each of the
// editor's proposals (one step at its end), and undo and redo show the
// curve back in the editor.
TEST_F(CurvesPage, AnEditorProposesACopyThatThePageAppliesAsOneStep) {
  S.Ready = true;
  for (TCurvesBox Box : {TCurvesBox::MasterRGB, TCurvesBox::SatLum}) {
    SCOPED_TRACE(Box == TCurvesBox::MasterRGB ? "master/RGB" : "luminance/saturation");
    TCurveEditor Editor;
    Editor.NumberOfEnvelopes = 4;
    Editor.SetNumberOfButtons(0);
    Editor.SetSize(300, 300);
    const std::unique_ptr<TCurveLink> Link = Page.LinkEditor(Box, Editor);
    Editor.SetCurrentEnvelope(1);
    Editor.OnChange = [&](void*) { Page.CurveChanged(Box, Editor.CurrentEnvelope(), Editor.Proposal()); };
    Editor.OnChangeEnd = [&](void*) {
      Page.CurveChangeEnd(Box, Editor.CurrentEnvelope(), Editor.Proposal().SelectedDot, Editor.Gesture,
                          Editor.CurrentDots);
    };
    const TEnvelopeDots& C = Box == TCurvesBox::MasterRGB ? Curve(1) : ModelCurve(1);
    ASSERT_NE(Editor.CurrentDots, &C);
    const int32_t Last = C.NumDots - 1;
    ASSERT_EQ(Editor.Proposal().NumDots, C.NumDots);
    ASSERT_EQ(Editor.Proposal().Dot(Last), C.Dot(Last));
    const TCurveDotPoint Was = C.Dot(Last);
    const std::string Before = P.PresetBytes();
    const int32_t Steps0 = Steps();
    const int32_t X = Editor.CurveToPixelX(Was.X), Y = Editor.CurveToPixelY(Was.Y);
    Editor.MouseDown(TEditButton::Left, 0, X, Y);
    Editor.MouseUp(TEditButton::Left, 0, X, Y);
    EXPECT_EQ(Steps(), Steps0);
    EXPECT_TRUE(P.PresetBytes() == Before);
    Editor.MouseDown(TEditButton::Left, 0, X, Y);
    for (int32_t K = 1; K <= 4; ++K) {
      Editor.MouseMove(0, X, Y + 10 * K);
      EXPECT_EQ(C.Dot(Last), Editor.Proposal().Dot(Last)) << K;
    }
    Editor.MouseUp(TEditButton::Left, 0, X, Y + 40);
    EXPECT_EQ(Steps(), Steps0 + 1);
    EXPECT_EQ(LastStep(), TCurvesPage::CurveName(Box, 1, rcmNormal) + " curve point " +
                              std::to_string(Last + 1) + " change");
    const std::string After = P.PresetBytes();
    EXPECT_FALSE(After == Before);
    EXPECT_LT(C.Dot(Last).Y, Was.Y);
    ASSERT_TRUE(P.UndoStep());
    EXPECT_TRUE(P.PresetBytes() == Before);
    EXPECT_EQ(Editor.Proposal().Dot(Last), Was);
    ASSERT_TRUE(P.RedoStep());
    EXPECT_TRUE(P.PresetBytes() == After);
    EXPECT_EQ(Editor.Proposal().Dot(Last), C.Dot(Last));
  }
}

TEST_F(CurvesPage, ModeClickFromTheWheelsRewritesRGBOnlyWhenAWheelIsOffZero) {
  testing::ComposePreset(P, [](TKromelPreset& Pr) { Pr.RGBCurves->CurveMode->SetValue(rcm3Way); });
  P.AddUndoStep("3-Way");
  Page.ModeClicked(rcm3Way, rcmNormal);
  EXPECT_EQ(LastStep(), "Switch curves mode");
  for (int32_t I = 1; I <= 3; ++I) EXPECT_EQ(Curve(I).NumDots, 2);
  testing::ComposePreset(P, [](TKromelPreset& Pr) {
    Pr.RGBCurves->CurveMode->SetValue(rcm3Way);
    Pr.RGBCurves->Gain->Point.X = 30;
  });
  Page.ModeClicked(rcm3Way, rcmNormal);
  EXPECT_EQ(LastStep(), "Switch curves mode");
  EXPECT_EQ(Curves().CurveMode->Value, rcmNormal);
  for (int32_t I = 1; I <= 3; ++I) EXPECT_EQ(Curve(I).NumDots, 6);
}

TEST_F(CurvesPage, ResetsFromThePageListAndTheMenuDifferInTheModelCurves) {
  for (bool FromPageList : {false, true}) {
    SCOPED_TRACE(FromPageList);
    Edit("Bend", [&](TKromelPreset& Pr) {
      for (int32_t I = 0; I < 4; ++I) {
        SetDots(Curve(Pr, I), {{0, 0}, {8000, 20000}, {16384, 32767}});
        SetDots(ModelCurve(Pr, I), {{0, 3000}, {8000, 20000}, {16384, 30000}});
      }
      S.Controls.FindGroup("SatLumRadioGroup")->SetButtonSwitchState(1, true);
      S.Controls.FindGroup("SatLumRadioGroup")->SetButtonSwitchState(0, true);
    });
    const int32_t Before = Steps();
    Page.ResetCurves(FromPageList);
    EXPECT_EQ(Steps(), Before + 1);
    EXPECT_EQ(LastStep(), "Curves Reset");
    for (int32_t I = 0; I < 4; ++I) EXPECT_EQ(Curve(I).NumDots, 2);
    EXPECT_FALSE(Switch("SatLumRadioGroup", 1));
    EXPECT_EQ(Switch("SatLumRadioGroup", 0), !FromPageList);
    if (FromPageList) {
      for (int32_t I : {0, 3}) {
        EXPECT_EQ(ModelCurve(I).NumDots, 2);
        EXPECT_EQ(ModelCurve(I).Dot(1).Y, 32767);
      }
      for (int32_t I : {1, 2}) {
        EXPECT_EQ(ModelCurve(I).NumDots, 2);
        EXPECT_EQ(ModelCurve(I).Dot(0).Y, 16387);
        EXPECT_EQ(ModelCurve(I).Dot(1).Y, 16387);
      }
    } else {
      EXPECT_EQ(ModelCurve(0).NumDots, 3);
    }
  }
}

TEST_F(CurvesPage, SwitchClicksResetSmoothOrToggleAsOneStepEach) {
  Edit("Bend", [&](TKromelPreset& Pr) {
    for (int32_t I = 1; I <= 3; ++I) SetDots(Curve(Pr, I), {{0, 0}, {4000, 9000}, {8000, 20000}, {16384, 32767}});
    SetDots(ModelCurve(Pr, 1), {{0, 3000}, {8000, 20000}, {16384, 30000}});
  });
  int32_t Before = Steps();
  Page.MRGBSwitchClick(1, modCtrl, false);
  EXPECT_EQ(Steps(), Before + 1);
  EXPECT_EQ(LastStep(), "Reset RGB curves");
  EXPECT_FALSE(Switch("CurvesMRGBRadioGroup", 1));
  for (int32_t I = 1; I <= 3; ++I) EXPECT_EQ(Curve(I).NumDots, 2);
  Page.MRGBSwitchClick(1, modShift, false);
  EXPECT_EQ(LastStep(), "Smooth RGB curves");
  EXPECT_TRUE(Switch("CurvesMRGBRadioGroup", 1));
  Page.MRGBSwitchClick(0, 0, true);
  EXPECT_EQ(LastStep(), "Switch Master curve On");
  // Alt on the master records the partial reset; the switch, on already,
  // records nothing.
  Edit("Bend master", [&](TKromelPreset& Pr) { SetDots(Curve(Pr, 0), {{0, 0}, {4000, 9000}, {16384, 32767}}); });
  Before = Steps();
  Page.MRGBSwitchClick(0, modAlt, false);
  EXPECT_EQ(Steps(), Before + 1);
  Page.SatLumSwitchClick(1, modCtrl, false);
  EXPECT_EQ(LastStep(), "Reset Sat/Luma curve");
  EXPECT_EQ(ModelCurve(1).NumDots, 2);
  EXPECT_EQ(ModelCurve(1).Dot(0).Y, 16387);
  Page.SatLumSwitchClick(2, 0, true);
  EXPECT_EQ(LastStep(), "Turn on Luma/Sat curve");
  EXPECT_TRUE(Switch("SatLumRadioGroup", 2));
}

TEST_F(CurvesPage, AltOnTheLuminanceBoxHighlightsTheSelectedDotsBand) {
  S.Show();
  Page.HighlightDot(-1);  // no dot selected: band 0
  EXPECT_TRUE(Page.Highlighting());
  EXPECT_EQ(S.Pipeline().PreviewLightness, 0);
  Page.HighlightDot(8192);
  EXPECT_EQ(S.Pipeline().PreviewLightness, 50);
  S.InvalidatedFrom = TKromelSession::NotInvalidated;
  Page.EndHighlight();
  EXPECT_FALSE(Page.Highlighting());
  EXPECT_EQ(S.InvalidatedFrom, 1);
  S.Close();
}

TEST_F(CurvesPage, BoxesStackOnANarrowOrTallPage) {
  const struct {
    int32_t W, H;
    bool Stacked;
  } Cases[] = {{719, 400, true}, {720, 400, false}, {1000, 1021, false}, {1000, 1022, true}, {1400, 800, false}};
  for (const auto& C : Cases) EXPECT_EQ(TCurvesPage::Stacked(C.W, C.H), C.Stacked) << C.W << " x " << C.H;
}

// Folding the master curve into the RGB curves and taking it back out keeps
// the look, for a mild grade and a strong one (3-Way wheels, master lifted
// by a sixth of the box), at the export size. The fold samples the curves
// every 1639 units, so a strong bend after the RGB curves moves the LUT by
// up to 0.0022 (measured 0.0021, 0.0022 back); everything else stays
// within 1/1000.
TEST_F(CurvesPage, MasterToRGBAndBackKeepsTheLut) {
  const struct {
    const char* Name;
    int32_t MasterMid, Wheel;
    float After;  // the bound with the master after the RGB curves
  } Cases[] = {{"mild", 18500, 0, 1.0f / 1000}, {"strong", 16384 + 5461, 25, 0.0025f}};
  for (const auto& C : Cases) {
    Edit(C.Name, [&](TKromelPreset& Pr) {
      SetDots(Curve(Pr, 0), {{0, 0}, {8192, C.MasterMid}, {16384, 32767}});
      SetDots(Curve(Pr, 1), {{0, 0}, {8192, 17000}, {16384, 32767}});
      Pr.RGBCurves->MasterEnabled->SetValue(1);
      Pr.RGBCurves->RGBEnabled->SetValue(1);
      testing::EditPreset(S, [&](TKromelPreset& P) { P.CurvesEnabled->SetValue(1); });
      int32_t K = 0;
      for (TControlledParameterColorWheel* W : std::initializer_list<TControlledParameterColorWheel*>{Pr.RGBCurves->Offset, Pr.RGBCurves->Gamma, Pr.RGBCurves->Gain}) {
        W->Point.X = C.Wheel * (K == 1 ? -1 : 1);
        W->Point.Y = C.Wheel / (K + 1);
        ++K;
      }
    });
    for (int32_t Order : {0, 1}) {
      SCOPED_TRACE(std::string(C.Name) + " order " + std::to_string(Order));
      testing::ComposePreset(P, [&](TKromelPreset& Pr) { Pr.RGBCurves->MasterBefore->SetValue(Order); });
      auto Start = S.CompileLut(64, false);
      ASSERT_TRUE(Start);
      Page.MasterToRGB();
      EXPECT_EQ(LastStep(), "Extract Master curve from RGB curves");
      auto Folded = S.CompileLut(64, false);
      const float Bound = Order == 1 ? C.After : 1.0f / 1000;
      EXPECT_LT(MaxLutDifference(*Start, *Folded), Bound);
      Page.MasterToRGB();
      auto Back = S.CompileLut(64, false);
      EXPECT_LT(MaxLutDifference(*Start, *Back), Bound);
    }
  }
}

// An image of mid grey with one block of Dark.
void DarkBlockImage(TImage64& I, uint16_t R, uint16_t G, uint16_t B) {
  ASSERT_TRUE(I.Alloc(160, 120));
  for (int32_t Y = 0; Y < I.Height; ++Y)
    for (int32_t X = 0; X < I.Width; ++X) {
      const bool Dark = X >= 40 && X < 104 && Y >= 30 && Y < 94;
      const uint16_t Grey = uint16_t(30000 + 100 * X);
      I.Pixels[int64_t(Y) * I.Width + X].Init(Dark ? R : Grey, Dark ? G : Grey, Dark ? B : Grey, 65535);
    }
}

TEST_F(CurvesPage, AutoBlackMovesTheFirstDotsToTheDarkestBlock) {
  DarkBlockImage(S.Image, 12 * 257, 20 * 257, 30 * 257);
  Edit("Bend", [&](TKromelPreset& Pr) {
    for (int32_t I = 1; I <= 3; ++I) SetDots(Curve(Pr, I), {{0, 0}, {8192, 18000}, {16384, 32767}});
  });
  const int32_t Before = Steps();
  ASSERT_TRUE(Page.AutoBlackWhite(false));
  EXPECT_EQ(Steps(), Before + 1);
  EXPECT_EQ(LastStep(), "Curves Auto Black");
  EXPECT_EQ(Curve(1).Dot(0).X, 771);
  EXPECT_EQ(Curve(2).Dot(0).X, 1285);
  EXPECT_EQ(Curve(3).Dot(0).X, 1927);
  // The other dots are stretched, the last one stays.
  EXPECT_GT(Curve(1).Dot(1).X, 8192);
  EXPECT_EQ(Curve(1).Dot(2).X, 16384);
  EXPECT_TRUE(Switch("CurvesMRGBRadioGroup", 1));
  EXPECT_TRUE(Switch("PagesRadioGroup", 4));
}

TEST_F(CurvesPage, EqualizeLuminanceLiftsAPictureOfMostlyShadows) {
  // Three quarters of the pixels in the darkest quarter of the range.
  ASSERT_TRUE(S.Image.Alloc(160, 120));
  for (int32_t Y = 0; Y < S.Image.Height; ++Y)
    for (int32_t X = 0; X < S.Image.Width; ++X) {
      const double T = double(X) / (S.Image.Width - 1);
      const uint16_t V = uint16_t(std::lround(65535 * (T < 0.75 ? T / 3 : 0.25 + (T - 0.75) * 3)));
      S.Image.Pixels[int64_t(Y) * S.Image.Width + X].Init(V, V, V, 65535);
    }
  const int32_t Before = Steps();
  ASSERT_TRUE(Page.EqualizeLuminanceCurve());
  EXPECT_EQ(Steps(), Before + 1);
  EXPECT_EQ(LastStep(), "Equalize Luminance curve");
  EXPECT_TRUE(Switch("SatLumRadioGroup", 0));
  // The dots of the lower quarter stand well above the diagonal.
  const TEnvelopeDots& L = ModelCurve(0);
  ASSERT_GT(L.NumDots, 2) << DotsText(L);
  double Lift = 0;
  for (int32_t I = 0; I < L.NumDots; ++I)
    if (L.Dot(I).X > 1000 && L.Dot(I).X < 16384 / 4) Lift = std::max(Lift, double(L.Dot(I).Y) / (2.0 * L.Dot(I).X));
  EXPECT_GT(Lift, 1.5) << DotsText(L);
}

// A curve file loaded on the page shows at once: its curves' switches and
// the page go on in the load's one step.
TEST_F(CurvesPage, ACurveFileLoadedOnThePageTurnsItsCurvesOn) {
  Edit("Bend", [&](TKromelPreset& Pr) {
    SetDots(Curve(Pr, 0), {{0, 0}, {8192, 22000}, {16384, 32767}});
    SetDots(Curve(Pr, 1), {{0, 0}, {8192, 12000}, {16384, 32767}});
    SetDots(ModelCurve(Pr, 0), {{0, 0}, {8192, 21000}, {16384, 32767}});
  });
  ASSERT_TRUE(Page.SaveRGBCurves(File("c.acv")));
  ASSERT_TRUE(Page.SaveRGBCurves(File("c.lrtemplate")));
  ASSERT_TRUE(Page.SaveSingleCurve(File("l.acv"), 0));
  const struct {
    const char* Name;
    std::function<bool()> Load;
    std::vector<std::pair<const char*, int32_t>> On;
  } Cases[] = {
      {"Photoshop", [&] { return Page.LoadRGBCurves(File("c.acv")); },
       {{"CurvesMRGBRadioGroup", 0}, {"CurvesMRGBRadioGroup", 1}}},
      {"Lightroom", [&] { return Page.LoadRGBCurves(File("c.lrtemplate")); },
       {{"CurvesMRGBRadioGroup", 0}, {"CurvesMRGBRadioGroup", 1}}},
      {"single", [&] { return Page.LoadSingleCurve(File("l.acv"), 0); }, {{"SatLumRadioGroup", 0}}},
  };
  for (const auto& C : Cases) {
    Edit("Flat and off", [&](TKromelPreset& Pr) {
      for (int32_t I = 0; I < 4; ++I) {
        SetDots(Curve(Pr, I), {{0, 0}, {16384, 32767}});
        SetDots(ModelCurve(Pr, I), {{0, 0}, {16384, 32767}});
      }
      for (const char* G : {"CurvesMRGBRadioGroup", "SatLumRadioGroup"})
        for (int32_t I = 0; I < 4; ++I) S.Controls.FindGroup(G)->SetButtonSwitchState(I, false);
      S.Controls.FindGroup("PagesRadioGroup")->SetButtonSwitchState(4, false);
    });
    const int32_t Before = Steps();
    ASSERT_TRUE(C.Load()) << C.Name;
    EXPECT_EQ(Steps(), Before + 1) << C.Name;
    for (const auto& [Group, Index] : C.On) EXPECT_TRUE(Switch(Group, Index)) << C.Name << " " << Group << Index;
    EXPECT_TRUE(Switch("PagesRadioGroup", 4)) << C.Name;
  }
}

// The page writes .xmp and 1D .cube files for other programs; loading
// them back here says why it cannot, once, and changes nothing.
TEST_F(CurvesPage, CurveFilesThePageCannotLoadSayWhyOnce) {
  InstallErrorMessageProc();  // as at start-up: readers' messages reach the sink
  Edit("Bend", [&](TKromelPreset& Pr) { SetDots(Curve(Pr, 0), {{0, 0}, {8192, 22000}, {16384, 32767}}); });
  ASSERT_TRUE(Page.SaveRGBCurves(File("c.xmp")));
  ASSERT_TRUE(Page.SaveRGBCurves(File("c.cube")));
  Edit("Flat", [&](TKromelPreset& Pr) { SetDots(Curve(Pr, 0), {{0, 0}, {16384, 32767}}); });
  const struct {
    const char* File;
    const char* Message;
  } Cases[] = {
      {"c.xmp", "Curves can't be loaded from Camera Raw settings (.xmp)"},
      {"c.cube", "This is a 1D LUT, not a 3D LUT: load it with \"Load Custom 1DLUT\""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    ClearMessages();
    const std::string Before = DotsText(Curve(0));
    const int32_t Steps0 = Steps();
    EXPECT_FALSE(Page.LoadRGBCurves(File(C.File)));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind(C.Message, 0), 0u) << Messages()[0];
    EXPECT_EQ(DotsText(Curve(0)), Before);
    EXPECT_EQ(Steps(), Steps0);
  }
  ClearMessages();
}

TEST_F(CurvesPage, ImportingCurvesFromAFileIsOneStepOfItsOwn) {
  TImage64 Graded;
  DarkBlockImage(Graded, 9000, 30000, 52000);
  const std::string File = this->File("graded.png");
  ASSERT_TRUE(SaveImage64ToFile8bit(Graded, File, EmptyICCProfile()));
  // An edit before the import.
  Edit("Bend master", [&](TKromelPreset& Pr) { SetDots(Curve(Pr, 0), {{0, 0}, {8192, 20000}, {16384, 32767}}); });
  const std::string Master = DotsText(Curve(0));
  const std::string Red = DotsText(Curve(1));
  const int32_t Before = Steps();
  ASSERT_TRUE(Page.ImportCurvesFromFile(File, false));
  EXPECT_EQ(Steps(), Before + 1);
  EXPECT_NE(DotsText(Curve(1)), Red);
  // Undo takes back the import only.
  ASSERT_TRUE(P.UndoStep());
  EXPECT_EQ(DotsText(Curve(1)), Red);
  EXPECT_EQ(DotsText(Curve(0)), Master);
  EXPECT_EQ(LastStep(), "Bend master");
  // Curves from an image in memory (a pasted one) are a step of their own too.
  TImage32 Pasted;
  Graded.CopyToImage32(Pasted);
  ASSERT_TRUE(Page.CurvesFromImage(Pasted, "Paste curves", false));
  EXPECT_EQ(LastStep(), "Paste curves");
  EXPECT_NE(DotsText(Curve(1)), Red);
  ASSERT_TRUE(P.UndoStep());
  EXPECT_EQ(DotsText(Curve(1)), Red);
  EXPECT_EQ(DotsText(Curve(0)), Master);
}

TEST_F(CurvesPage, ImportingCurvesFromWhatIsNoRegularFileSaysWhyOnce) {
  ASSERT_EQ(mkfifo(File("fifo.acv").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", File("zero.png").c_str()), 0);
  for (const std::string& Name : {File("fifo.acv"), File("zero.png")}) {
    SCOPED_TRACE(Name);
    const std::string Red = DotsText(Curve(1));
    const int32_t Before = Steps();
    ClearMessages();
    EXPECT_FALSE(Page.ImportCurvesFromFile(Name, false));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Can not read " + Name + ": Not a regular file"});
    EXPECT_EQ(Steps(), Before);
    EXPECT_EQ(DotsText(Curve(1)), Red);
  }
}

TEST_F(CurvesPage, EverySaveWriterIsChosenByExtensionAndReadsBack) {
  Edit("Curves", [&](TKromelPreset& Pr) {
    SetDots(Curve(Pr, 0), {{0, 0}, {5000, 9000}, {11000, 26000}, {16384, 32767}});
    SetDots(Curve(Pr, 1), {{0, 1000}, {8192, 18000}, {16384, 32767}});
    SetDots(Curve(Pr, 2), {{0, 0}, {8192, 15000}, {16384, 31000}});
    SetDots(Curve(Pr, 3), {{0, 2000}, {9000, 17000}, {16384, 32767}});
  });
  const auto Near = [](const TEnvelopeDots& A, const TEnvelopeDots& B, float Tolerance) {
    float Max = 0;
    for (int32_t X = 0; X <= 16384; X += 256) Max = std::max(Max, std::fabs(A.GetValueS(float(X)) - B.GetValueS(float(X))));
    return Max <= Tolerance;
  };
  const int32_t Before = Steps();
  std::string Written;
  // ".lux": a page preset of the curves unit.
  ASSERT_TRUE(Page.SaveRGBCurves(File("c.lux"), &Written));
  {
    TKromelPreset Loaded;
    ASSERT_TRUE(LoadPresetFromFile(Loaded, Written));
    EXPECT_EQ(DotsText(Loaded.RGBCurves->Green->Curve), DotsText(Curve(2)));
  }
  // ".cube": the master curve as a 1D LUT.
  ASSERT_TRUE(Page.SaveRGBCurves(File("c.cube"), &Written));
  {
    T1DLut Lut;
    ASSERT_TRUE(Lut.LoadFromCube(Written, false));
    EXPECT_EQ(Lut.Size, 256);
  }
  // ".copreset": master, R, G, B and the luminance curve.
  ASSERT_TRUE(Page.SaveRGBCurves(File("c.copreset"), &Written));
  {
    TEnvelopeDots M, R, G, B, L;
    ASSERT_TRUE(LoadCaptureOneCurves(Written, &M, &R, &G, &B, &L));
    EXPECT_TRUE(Near(M, Curve(0), 8));
    EXPECT_TRUE(Near(B, Curve(3), 8));
  }
  // ".rtc": the master curve only.
  ASSERT_TRUE(Page.SaveRGBCurves(File("c.rtc"), &Written));
  {
    TEnvelopeDots M;
    ASSERT_TRUE(LoadRTCCurve(Written, M));
    EXPECT_TRUE(Near(M, Curve(0), 8));
    std::string Text;
    ASSERT_TRUE(LoadFileToString(Written, Text));
    EXPECT_EQ(std::count(Text.begin(), Text.end(), '\n'), Curve(0).NumDots + 1);
  }
  // ".lrtemplate": re-encoded to MelissaRGB, read back through it.
  ASSERT_TRUE(Page.SaveRGBCurves(File("c.lrtemplate"), &Written));
  {
    TEnvelopeDots M, R, G, B;
    ASSERT_TRUE(LoadLRTemplateCurves(Written, &M, &R, &G, &B));
    ProcessCurveGammaChangeGammaProfile(R, ipMelissaRGB, ipSRGB);
    EXPECT_TRUE(Near(R, Curve(1), 400));
  }
  // ".xmp": re-encoded too (differs from the curves as they are).
  ASSERT_TRUE(Page.SaveRGBCurves(File("c.xmp"), &Written));
  {
    std::string Text;
    ASSERT_TRUE(LoadFileToString(Written, Text));
    EXPECT_NE(Text.find("ToneCurvePV2012Red"), std::string::npos);
  }
  // ".acv" as they are; any other name gets ".acv" so it says what it holds.
  for (const char* Name : {"c.acv", "c.curves", "c"}) {
    SCOPED_TRACE(Name);
    ASSERT_TRUE(Page.SaveRGBCurves(File(Name), &Written));
    EXPECT_EQ(UpperFileExtension(Written), ".ACV");
    if (std::string(Name) != "c.acv") EXPECT_FALSE(std::filesystem::exists(File(Name)));
    TEnvelopeDots M, R, G, B;
    ASSERT_TRUE(LoadACVCurves(Written, &M, &R, &G, &B));
    EXPECT_TRUE(Near(G, Curve(2), 200));
  }
  EXPECT_EQ(Steps(), Before);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(CurvesPage, TheCubeSaveAppliedByFfmpegAgreesWithOurReader) {
  if (!kromel::testing::ProgramAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  Edit("Master", [&](TKromelPreset& Pr) {
    SetDots(Curve(Pr, 0), {{0, 1200}, {4500, 12000}, {10000, 25000}, {16384, 31500}});
  });
  std::string Cube;
  ASSERT_TRUE(Page.SaveRGBCurves(File("master.cube"), &Cube));
  ASSERT_TRUE(SaveImage64ToFile8bit(PhotoLike(240, 160), File("photo.png"), EmptyICCProfile()));
  ASSERT_EQ(kromel::testing::RunProgram({"ffmpeg", "-v", "error", "-y", "-i", File("photo.png"), "-vf",
                                         "lut1d=file=" + Cube, "-pix_fmt", "rgb24", File("out.png")},
                                        File("ffmpeg.log")),
            0);
  TImage32 In, Out;
  ASSERT_TRUE(LoadImage32FromFile(In, File("photo.png")));
  ASSERT_TRUE(LoadImage32FromFile(Out, File("out.png")));
  ASSERT_EQ(In.Width, Out.Width);
  T1DLut Lut;
  ASSERT_TRUE(Lut.LoadFromCube(Cube, false));
  int32_t Worst = 0, Moved = 0;
  for (int64_t I = 0; I < In.Size; ++I) {
    const TBGRAPixel32 A = In.Pixels[I].BGRA, B = Out.Pixels[I].BGRA;
    float R = A.R / 255.0f, G = A.G / 255.0f, Bl = A.B / 255.0f;
    Lut.ProcessColor1DSingle(R, G, Bl);
    const int32_t Ours[3] = {int32_t(std::nearbyint(R * 255)), int32_t(std::nearbyint(G * 255)),
                             int32_t(std::nearbyint(Bl * 255))};
    const int32_t Theirs[3] = {B.R, B.G, B.B};
    for (int32_t C = 0; C < 3; ++C) Worst = std::max(Worst, std::abs(Ours[C] - Theirs[C]));
    Moved += std::abs(B.G - A.G) > 8 ? 1 : 0;
  }
  EXPECT_LE(Worst, 1);
  EXPECT_GT(Moved, In.Size / 4);  // the curve is far from the identity
}

TEST_F(CurvesPage, ASaveThatCannotBeWrittenSaysSo) {
  // (The tests run as root, which a read-only mode does not stop: a folder
  // below a plain file cannot be written by anyone.)
  ASSERT_TRUE(SaveStringToFile(File("plain"), "x"));
  const std::string Name = File("plain") + "/curves.acv";
  EXPECT_FALSE(Page.SaveRGBCurves(Name));
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages().back(), "Failed to save RGB curves to " + Name);
  ClearMessages();
}

TEST_F(CurvesPage, SaturationCurveAndABGridExchangeKeepsTheLook) {
  Edit("Saturation", [&](TKromelPreset& Pr) {
    SetDots(ModelCurve(Pr, 3), {{0, 0}, {4000, 10500}, {9000, 21000}, {16384, 32767}});
    Pr.ModelCurves->SaturationCurveEnabled->SetValue(1);
    Pr.ModelCurves->Enabled->SetValue(1);
    S.Controls.FindGroup("SatLumRadioGroup")->SetButtonSwitchState(3, true);
    S.Controls.FindGroup("PagesRadioGroup")->SetButtonSwitchState(4, true);
    testing::EditPreset(S, [&](TKromelPreset& P) { P.CurvesEnabled->SetValue(1); });
  });
  auto Start = S.CompileLut(33, false);
  ASSERT_TRUE(Start);
  ASSERT_TRUE(Page.ApplySaturationToABGrid());
  EXPECT_EQ(LastStep(), "Apply Saturation curve to A/B grid");
  EXPECT_FALSE(Switch("SatLumRadioGroup", 3));
  EXPECT_TRUE(Switch("PagesRadioGroup", 2));
  // Mean and worst distance of the LUT now from the start.
  const auto FromStart = [&](const char* What) {
    auto Moved = S.CompileLut(33, false);
    const int64_t Count = int64_t(33) * 33 * 33;
    double Sum = 0, Worst = 0;
    for (int64_t I = 0; I < Count; ++I)
      for (int32_t C = 0; C < 3; ++C) {
        const float* Plane = C == 0 ? Start->R.get() : C == 1 ? Start->G.get() : Start->B.get();
        const float* Other = C == 0 ? Moved->R.get() : C == 1 ? Moved->G.get() : Moved->B.get();
        const double D = std::fabs(Plane[I] - Other[I]);
        Sum += D;
        Worst = std::max(Worst, D);
      }
    const double Mean = Sum / double(Count * 3);
    std::printf("%s: mean %.5f, worst %.5f over 33^3 nodes\n", What, Mean, Worst);
    return std::pair(Mean, Worst);
  };
  const auto [Mean, Worst] = FromStart("saturation to A/B grid");
  RecordProperty("ExchangeMean", std::to_string(Mean));
  RecordProperty("ExchangeWorst", std::to_string(Worst));
  EXPECT_LT(Mean, 0.005);
  EXPECT_LT(Worst, 0.15);
  // And back: the curve comes home switched on, the look kept.
  ASSERT_TRUE(Page.ExtractSaturationFromABGrid());
  EXPECT_EQ(LastStep(), "Extract Saturation curve from A/B grid");
  EXPECT_TRUE(Switch("SatLumRadioGroup", 3));
  EXPECT_TRUE(Switch("PagesRadioGroup", 4));
  const auto [BackMean, BackWorst] = FromStart("and back to the curve");
  EXPECT_LT(BackMean, 0.01);
  EXPECT_LT(BackWorst, 0.2);
}

TEST_F(CurvesPage, AFailedExchangeLeavesGridsAndCurveAndRecordsNothing) {
  const T2DEnvelopeDots* Grids[2] = {&S.Preset().ABGrid->Highlights->Grid, &S.Preset().ABGrid->Shadows->Grid};
  const auto GridsText = [&] {
    std::string T;
    for (const T2DEnvelopeDots* G : Grids)
      for (int32_t C = 0; C < G->ColCount; ++C)
        for (int32_t R = 0; R < G->RowCount; ++R)
          T += std::to_string(G->Dots[size_t(C)][size_t(R)].X) + "," +
               std::to_string(G->Dots[size_t(C)][size_t(R)].Y) + (G->Dots[size_t(C)][size_t(R)].Pinned ? "p " : " ");
    return T;
  };
  Edit("Saturation", [&](TKromelPreset& Pr) {
    SetDots(ModelCurve(Pr, 3), {{0, 0}, {4000, 10500}, {9000, 21000}, {16384, 32767}});
  });
  // Each way fails on the second grid, after the first was done.
  const struct {
    bool Apply;
    const char* Message;
  } Cases[] = {{true, "Exception in CurvesMenuApplySaturationCurveToAB, Sat="},
               {false, "Exception in ExtractSaturationcurvefromABgrid, I="}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Message);
    Page.ExchangeStep = [](int32_t Grid, int32_t Dot) {
      if (Grid == 1 && Dot == 5) throw std::runtime_error("failed");
    };
    const std::string Before = GridsText(), Curve = DotsText(ModelCurve(3));
    const int32_t Steps0 = Steps();
    EXPECT_FALSE(C.Apply ? Page.ApplySaturationToABGrid() : Page.ExtractSaturationFromABGrid());
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back().rfind(C.Message, 0), 0u) << Messages().back();
    ClearMessages();
    EXPECT_EQ(GridsText(), Before);
    EXPECT_EQ(DotsText(ModelCurve(3)), Curve);
    EXPECT_EQ(Steps(), Steps0);
    // Without the failure the same command goes through.
    Page.ExchangeStep = nullptr;
    EXPECT_TRUE(C.Apply ? Page.ApplySaturationToABGrid() : Page.ExtractSaturationFromABGrid());
    EXPECT_NE(GridsText(), Before);
    EXPECT_EQ(Steps(), Steps0 + 1);
  }
}

TEST_F(CurvesPage, APlainPickPutsTheColoursDotOnTheLastCurveAndItsDragIsOneStep) {
  // No box used yet: the luminance curve, at the colour's lightness.
  TColourPress Press;
  Press.Colour = 0xFF808080u;
  const int32_t X = TCurvesPage::PickX(TCurvesBox::SatLum, 0, Press.Colour, Press.Colour, 0);
  EXPECT_NEAR(X, 16384 * 54 / 100, 200);  // L* of grey 128 is about 54
  TCurvesBox Started = TCurvesBox::MasterRGB;
  int32_t StartedDot = -1;
  Page.OnDotDragStart = [&](TCurvesBox Box, int32_t Dot, int32_t, int32_t) {
    Started = Box;
    StartedDot = Dot;
  };
  const int32_t Before = Steps();
  Page.ColourPress(Press);
  ASSERT_TRUE(Page.DragActive());
  EXPECT_EQ(Started, TCurvesBox::SatLum);
  EXPECT_EQ(StartedDot, 1);
  ASSERT_EQ(ModelCurve(0).NumDots, 3);
  EXPECT_EQ(ModelCurve(0).Dot(1).X, X);
  // Without a box on screen the release records the drag's step itself.
  EXPECT_TRUE(Page.ColourRelease());
  EXPECT_FALSE(Page.DragActive());
  EXPECT_EQ(Steps(), Before + 1);
  EXPECT_EQ(LastStep(), "Luminance curve point 2 change");

  // The master/RGB box used last, its green curve shown: the green byte.
  Page.ActiveBox = int32_t(TCurvesBox::MasterRGB);
  Page.MRGBItemIndex = 2;
  Press.Colour = 0xFF204060u;
  Page.ColourPress(Press);
  EXPECT_EQ(Started, TCurvesBox::MasterRGB);
  ASSERT_EQ(Curve(2).NumDots, 3);
  EXPECT_NEAR(Curve(2).Dot(1).X, 0x40 * 16384 / 255, 1);
  EXPECT_EQ(Curve(1).NumDots, 2);
  Page.ColourRelease();
  EXPECT_EQ(LastStep(), "Green curve point 2 change");
}

TEST_F(CurvesPage, PicksCloserThan321SelectTheDotAndFartherOnesAddOne) {
  struct TCase {
    int32_t Offset, Dots, Index;
  } const Cases[] = {{300, 3, 1}, {-300, 3, 1}, {400, 4, 2}, {-400, 4, 1}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Offset);
    TEnvelopeDots Curve;
    Curve.ResetDiagonal(2);
    EXPECT_EQ(TCurvesPage::FindOrAddDot(Curve, 8000), 1);
    EXPECT_EQ(TCurvesPage::FindOrAddDot(Curve, 8000 + C.Offset), C.Index);
    EXPECT_EQ(Curve.NumDots, C.Dots);
    // A new dot lies on the curve.
    EXPECT_NEAR(Curve.Dot(C.Index).Y, Curve.GetValue(Curve.Dot(C.Index).X), 2);
  }
}

TEST_F(CurvesPage, ThePagesOwnTypeParksTheToolsAndShowsThePickerColourAboveGrey) {
  Tools.ToolItem = 1;
  Tools.CurvesTatType = 2;
  Page.SetModelTatType(0);
  EXPECT_EQ(Tools.ModelCurvesTatType, 0);
  EXPECT_EQ(Tools.ToolItem, ParkedIndex(1));
  EXPECT_EQ(Tools.CurvesTatType, -1);
  EXPECT_FALSE(Page.PickerColourShown());
  Page.SetModelTatType(3);
  EXPECT_TRUE(Page.PickerColourShown());
  // A parked index changes nothing.
  Page.SetModelTatType(-4);
  EXPECT_EQ(Tools.ModelCurvesTatType, 3);
  Page.SetModelTatType(-1);
  EXPECT_EQ(Tools.ModelCurvesTatType, -1);
  EXPECT_FALSE(Page.PickerColourShown());

  // "P" parks the curves type while it is on and gives it back after.
  Tools.CurvesTatType = 2;
  Page.SetColourPicker(true);
  EXPECT_TRUE(Tools.CurvesPicker);
  EXPECT_EQ(Tools.CurvesTatType, -3);
  Page.SetColourPicker(false);
  EXPECT_EQ(Tools.CurvesTatType, 2);
  Tools.CurvesTatType = -1;
  Page.SetColourPicker(true);
  Page.SetColourPicker(false);
  EXPECT_EQ(Tools.CurvesTatType, -1);
  // While it is on a press takes the reference colour and edits nothing.
  Page.SetColourPicker(true);
  TColourPress Press;
  Press.Colour = 0xFF102030u;
  const int32_t Before = Steps();
  Page.ColourPress(Press);
  EXPECT_EQ(Context.BrushColor, 0x302010u);
  EXPECT_FALSE(Page.DragActive());
  EXPECT_EQ(Steps(), Before);
}

TEST_F(CurvesPage, LightnessNudgesStepTheGreyAndStopAtWhiteAndBlack) {
  const uint32_t Up = TCurvesPage::LightnessNudged(0x808080u, 2), Down = TCurvesPage::LightnessNudged(0x808080u, -2);
  for (int32_t Shift : {0, 8, 16}) {
    EXPECT_GT((Up >> Shift) & 255u, 0x80u);
    EXPECT_LT((Down >> Shift) & 255u, 0x80u);
  }
  // A grey stays grey.
  EXPECT_EQ(Up & 255u, (Up >> 16) & 255u);
  EXPECT_EQ(TCurvesPage::LightnessNudged(0xFFFFFFu, 2), 0xFFFFFFu);
  EXPECT_EQ(TCurvesPage::LightnessNudged(0x000000u, -2), 0x000000u);
  uint32_t C = 0xF0F0F0u;
  for (int32_t I = 0; I < 10; ++I) C = TCurvesPage::LightnessNudged(C, 2);
  EXPECT_EQ(C, 0xFFFFFFu);
  // The page's own colour, without a step.
  const int32_t Before = Steps();
  Page.PickerShapeColour = 0x808080u;
  Page.NudgeLightness(true);
  EXPECT_EQ(Page.PickerShapeColour, Up);
  EXPECT_EQ(Steps(), Before);
}

TEST_F(CurvesPage, MaskedAnalysisLeavesOutThePixelsOutsideTheMask) {
  DarkBlockImage(S.Image, 12 * 257, 20 * 257, 30 * 257);
  const auto DeGraded = [&](bool Masked) {
    Page.DegradeMasked = Masked;
    EXPECT_TRUE(Page.DeGrade(false));
    const std::string Dots = DotsText(Curve(1)) + "/" + DotsText(Curve(3));
    EXPECT_TRUE(P.UndoStep());
    return Dots;
  };
  const std::string Plain = DeGraded(false);
  // A mask that is the red channel leaves out the dark block, but only
  // while the mask is switched on.
  TKromelPresetCalculator& Calc = S.Pipeline().Calculator;
  Calc.LutMask = std::make_unique<T3DLut>();
  ASSERT_TRUE(Calc.LutMask->SetSize(9));
  Calc.LutMask->SetDefault();
  EXPECT_EQ(DeGraded(true), Plain);
  Edit("Mask on", [](TKromelPreset& Pr) { Pr.MaskUnit()->Enabled->SetValue(1); });
  EXPECT_NE(DeGraded(true), Plain);
}

// A job's progress that records its label and the thread it steps on, and
// cancels at its first step when asked.
class TRecordingProgress : public TJobProgress {
 public:
  void Begin(const std::string& L) override {
    Label = L;
    ResetCancel();
  }
  void Step(double) override {
    Thread = std::this_thread::get_id();
    if (CancelAtStep) Cancel();
  }
  std::string Label;
  std::thread::id Thread;
  bool CancelAtStep = false;
};

// The session's jobs report to a recording progress and are waited for
// here, counted, while this lives.
struct TJobsHere {
  explicit TJobsHere(TKromelSession& S) : S(S) {
    S.Progress = &Progress;
    S.WaitForJob = [this](const std::function<bool()>& Done) {
      ++Waits;
      DrainMainThreadCallsUntil(Done);
    };
  }
  ~TJobsHere() {
    S.WaitForJob = nullptr;
    S.Progress = nullptr;
  }
  TKromelSession& S;
  TRecordingProgress Progress;
  int32_t Waits = 0;
};

// De-grade reads the whole image: it runs off the main thread while the
// window serves its events, with its progress; a cancel changes nothing.
TEST_F(CurvesPage, DegradeRunsAsAJobAndACancelChangesNothing) {
  DarkBlockImage(S.Image, 12 * 257, 20 * 257, 30 * 257);
  ASSERT_TRUE(Page.DeGrade(false));
  const std::string Inline = DotsText(Curve(1)) + "/" + DotsText(Curve(3));
  ASSERT_TRUE(P.UndoStep());
  TJobsHere Jobs(S);
  TRecordingProgress& Progress = Jobs.Progress;
  const int32_t& Waits = Jobs.Waits;
  const std::string Undo0 = LastStep();
  ASSERT_TRUE(Page.DeGrade(false));
  EXPECT_EQ(LastStep(), "Calculate Degrade curve");
  EXPECT_EQ(Waits, 1);
  EXPECT_EQ(Progress.Label, "Calculate Degrade curve");
  EXPECT_NE(Progress.Thread, std::this_thread::get_id());
  EXPECT_EQ(DotsText(Curve(1)) + "/" + DotsText(Curve(3)), Inline);
  ASSERT_TRUE(P.UndoStep());
  const std::string Before = DotsText(Curve(1)) + "/" + DotsText(Curve(3));
  const int32_t Steps0 = Steps();
  Progress.CancelAtStep = true;
  EXPECT_FALSE(Page.DeGrade(false));
  EXPECT_EQ(DotsText(Curve(1)) + "/" + DotsText(Curve(3)), Before);
  EXPECT_EQ(Steps(), Steps0);
  EXPECT_EQ(LastStep(), Undo0);
}

// The other commands that read the whole image run as jobs too, off this
// thread; a cancel leaves the preset, the switches and the undo list as
// they were.
TEST_F(CurvesPage, WholeImageCommandsRunAsJobsAndACancelChangesNothing) {
  DarkBlockImage(S.Image, 12 * 257, 20 * 257, 30 * 257);
  const struct {
    const char* Step;
    std::function<bool(TCurvesPage&)> Run;
  } Cases[] = {
      {"Equalize Luminance curve", [](TCurvesPage& C) { return C.EqualizeLuminanceCurve(); }},
      {"Curves Auto Black", [](TCurvesPage& C) { return C.AutoBlackWhite(false); }},
      {"Curves Auto White", [](TCurvesPage& C) { return C.AutoBlackWhite(true); }},
      {"Calculate Degrade curve", [](TCurvesPage& C) { return C.DeGrade(false); }},
  };
  TJobsHere Jobs(S);
  TRecordingProgress& Progress = Jobs.Progress;
  const int32_t& Waits = Jobs.Waits;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Step);
    Edit("Bend", [&](TKromelPreset& Pr) {
      for (int32_t I = 1; I <= 3; ++I) SetDots(Curve(Pr, I), {{0, 0}, {8192, 18000}, {16384, 32767}});
    });
    const std::string Bytes = P.PresetBytes();
    const std::string Undo0 = LastStep();
    const int32_t Steps0 = Steps(), Waits0 = Waits;
    const bool RGB = Switch("CurvesMRGBRadioGroup", 1), Lum = Switch("SatLumRadioGroup", 0);
    Progress.CancelAtStep = true;
    EXPECT_FALSE(C.Run(Page));
    EXPECT_EQ(Waits, Waits0 + 1);
    EXPECT_EQ(Progress.Label, C.Step);
    EXPECT_EQ(P.PresetBytes(), Bytes);
    EXPECT_EQ(Steps(), Steps0);
    EXPECT_EQ(LastStep(), Undo0);
    EXPECT_EQ(Switch("CurvesMRGBRadioGroup", 1), RGB);
    EXPECT_EQ(Switch("SatLumRadioGroup", 0), Lum);
    Progress.CancelAtStep = false;
    Progress.Thread = {};
    EXPECT_TRUE(C.Run(Page));
    EXPECT_NE(Progress.Thread, std::this_thread::get_id());
    EXPECT_EQ(LastStep(), C.Step);
    EXPECT_EQ(Steps(), Steps0 + 1);
  }
}

// An edit made while a whole-image job runs (the window serving its events)
// is kept as its own step. The job's result comes after it where it replaces
// nothing the edit changed (Auto Black/White moves only its end dot, on the
// curves as they are then); otherwise the job is not applied and says so.
TEST_F(CurvesPage, AnEditMadeWhileAJobRunsIsKeptAndTheJobAppliesOnTopOrSaysItWasCancelled) {
  DarkBlockImage(S.Image, 12 * 257, 20 * 257, 30 * 257);
  const struct {
    const char* Step;
    std::function<bool(TCurvesPage&)> Run;
  } Jobs[] = {
      {"Calculate Degrade curve", [](TCurvesPage& C) { return C.DeGrade(false); }},
      {"Curves Auto Black", [](TCurvesPage& C) { return C.AutoBlackWhite(false); }},
      {"Curves Auto White", [](TCurvesPage& C) { return C.AutoBlackWhite(true); }},
      {"Equalize Luminance curve", [](TCurvesPage& C) { return C.EqualizeLuminanceCurve(); }},
  };
  const struct {
    const char* Name;
    std::function<void(TKromelPreset&)> Edit;
    // Per job above: true where the job applies after the edit.
    bool Applies[4];
  } Edits[] = {
      {"Red middle dot", [&](TKromelPreset& Pr) { SetDots(Curve(Pr, 1), {{0, 0}, {6000, 14000}, {16384, 32767}}); },
       {false, true, true, true}},
      {"Red black dot", [&](TKromelPreset& Pr) { SetDots(Curve(Pr, 1), {{900, 0}, {8192, 18000}, {16384, 32767}}); },
       {false, false, true, true}},
      {"Blue white dot", [&](TKromelPreset& Pr) { SetDots(Curve(Pr, 3), {{0, 0}, {8192, 18000}, {15000, 32767}}); },
       {false, true, false, true}},
      {"Luminance middle dot", [&](TKromelPreset& Pr) { SetDots(ModelCurve(Pr, 0), {{0, 0}, {8192, 20000}, {16384, 32767}}); },
       {true, true, true, false}},
  };
  for (int32_t J = 0; J < 4; ++J)
    for (const auto& E : Edits) {
      SCOPED_TRACE(std::string(Jobs[J].Step) + " x " + E.Name);
      Edit("Bend", [&](TKromelPreset& Pr) {
        for (int32_t I = 1; I <= 3; ++I) SetDots(Curve(Pr, I), {{0, 0}, {8192, 18000}, {16384, 32767}});
        SetDots(ModelCurve(Pr, 0), {{0, 0}, {16384, 32767}});
      });
      const int32_t Steps0 = Steps();
      std::string Edited;
      int32_t Edits = 0;
      S.WaitForJob = [&](const std::function<bool()>& Done) {
        EXPECT_TRUE(S.JobRunning());
        Edit(E.Name, E.Edit);
        Edited = P.PresetBytes();
        ++Edits;
        DrainMainThreadCallsUntil(Done);
      };
      P.PopupText.clear();
      const bool Applied = Jobs[J].Run(Page);
      S.WaitForJob = nullptr;
      ASSERT_EQ(Edits, 1);
      EXPECT_EQ(Applied, E.Applies[J]);
      EXPECT_EQ(Steps(), Steps0 + 1 + (Applied ? 1 : 0));
      if (!Applied) {
        // The edit as made, nothing of the job, and the word why.
        EXPECT_EQ(LastStep(), E.Name);
        EXPECT_TRUE(P.PresetBytes() == Edited);
        EXPECT_EQ(P.PopupText, std::string(Jobs[J].Step) + " cancelled: the curves were changed while it ran");
        continue;
      }
      // The job's step follows the edit's, and is what the job makes when
      // it starts after the edit.
      EXPECT_EQ(LastStep(), Jobs[J].Step);
      const std::string After = P.PresetBytes();
      ASSERT_TRUE(P.UndoStep());
      EXPECT_TRUE(P.PresetBytes() == Edited);
      EXPECT_TRUE(Jobs[J].Run(Page));
      EXPECT_TRUE(P.PresetBytes() == After);
    }
}

TEST_F(CurvesPage, LineColoursTurnInHueAndGreysStay) {
  EXPECT_EQ(TCurvesPage::HueShifted(0x0000FFu, 0), 0x0000FFu);
  EXPECT_EQ(TCurvesPage::HueShifted(0x0000FFu, 120), 0x00FF00u);
  EXPECT_EQ(TCurvesPage::HueShifted(0x0000FFu, -120), 0xFF0000u);
  EXPECT_EQ(TCurvesPage::HueShifted(0xFFFF00u, 180), 0x0000FFu);
  EXPECT_EQ(TCurvesPage::HueShifted(0x808080u, 90), 0x808080u);
  EXPECT_FLOAT_EQ(Page.HueRotation(), 0);
}

// A wheel moved by the user turns RGB and the page on in the wheel's own
// step, so the preview follows at once; undo takes all of it back.
TEST_F(CurvesPage, AWheelMovedByTheUserTurnsRGBAndThePageOnInItsStep) {
  auto* W = dynamic_cast<TColorWheelControl*>(S.Controls.Find("ColorWheelGamma"));
  ASSERT_NE(W, nullptr);
  ASSERT_FALSE(Switch("CurvesMRGBRadioGroup", 1));
  ASSERT_FALSE(Switch("PagesRadioGroup", 4));
  const int32_t Before = Steps();
  W->KeyDown(vk::Right, 0);
  EXPECT_TRUE(Switch("CurvesMRGBRadioGroup", 1));
  EXPECT_TRUE(Switch("PagesRadioGroup", 4));
  EXPECT_EQ(Steps(), Before + 1);
  EXPECT_NE(LastStep().find(" ring"), std::string::npos) << LastStep();
  ASSERT_TRUE(P.UndoStep());
  EXPECT_FALSE(Switch("CurvesMRGBRadioGroup", 1));
  EXPECT_FALSE(Switch("PagesRadioGroup", 4));
}

TEST_F(CurvesPage, TheRingsRailShowsTheWheelsCorrectionInItsLowerHalf) {
  TImage32 Rail;
  EXPECT_FALSE(Page.RingsRail(Rail, 200, 0));
  // Outside the wheel modes both halves are the plain ramp.
  ASSERT_TRUE(Page.RingsRail(Rail, 200, 24));
  const auto At = [&](int32_t X, int32_t Y) { return Rail.Pixels[int64_t(Y) * Rail.Width + X].BGRA; };
  EXPECT_EQ(At(0, 0).R, 0x60);
  EXPECT_EQ(At(100, 5).G, At(100, 18).G);
  EXPECT_LT(At(20, 5).G, At(180, 5).G);
  // 3-Way with the gain wheel lifted: the lower half is brighter.
  Edit("Wheels", [&](TKromelPreset& Pr) {
    Pr.RGBCurves->CurveMode->SetValue(rcm3Way);
    Pr.RGBCurves->Gain->Point.Brightness = 40;
  });
  ASSERT_TRUE(Page.RingsRail(Rail, 200, 24));
  EXPECT_GT(At(150, 18).G, At(150, 5).G + 5);
}

}  // namespace
}  // namespace kromel::session_test
