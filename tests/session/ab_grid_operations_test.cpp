// The A/B grid operations without a window: colour-range selection, the
// hue equalisation from an image, and the whole-grid edits' steps.
#include <algorithm>
#include <thread>
#include <chrono>
#include <atomic>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "engine/basic_adjustments.h"
#include "engine/external_lut.h"
#include "lut/lut_measure.h"
#include "session/job_progress.h"

#include "engine/ab_grid.h"
#include "engine/kromel_preset.h"
#include "params/dot_grid.h"
#include "platform/main_thread.h"
#include "session/pages/ab_grid_operations.h"
#include "session/session_test_support.h"
#include "support/grid_test_support.h"
#include "support/hang_guard.h"
#include "support/preset_edit.h"

namespace kromel::session_test {
namespace {

// Builds an N by N rectangular grid whose default positions span -1000 to 1000 on both axes, so
// the middle dot of an odd N sits at the origin; the selection tests below check selections
// against DefaultDots, not against Dots.
T2DEnvelopeDots SquareGrid(int32_t N) {
  T2DEnvelopeDots G;
  G.SetRanges(-1000, -1000, 1000, 1000);
  G.SetSize(N, N);
  G.InitializeRectangular(true);
  return G;
}

TEST(ABGridSelection, HueAndSaturationRangesFollowTheDefaultPositions) {
  constexpr double Pi = std::numbers::pi;
  T2DEnvelopeDots G = SquareGrid(9);
  // The centre keeps whatever it had.
  G.Dots[4][4].Selected = true;
  // Red selects by each dot's default position, by the angle atan2(X, Y) with X before Y, within
  // pi/16 of pi/4; a dot at X = Y = 250, for instance, gives atan2 = pi/4 and so an offset of 0.
  SelectHueRange(G, TABHueRange::Red);
  EXPECT_EQ(G.DefaultDots[4][4].X, 0);
  // The centre has no angle, so its Selected flag stays as it was; the second pass with the flag
  // cleared shows that it is neither set nor cleared.
  EXPECT_TRUE(G.Dots[4][4].Selected);
  int32_t Count = 0;
  for (int32_t C = 0; C < 9; ++C)
    for (int32_t R = 0; R < 9; ++R) {
      const TDotPoint& D = G.DefaultDots[size_t(C)][size_t(R)];
      if (D.X == 0 && D.Y == 0) continue;
      // pi/4 - atan2 ranges from -3pi/4 to 5pi/4, so only the upper side can pass pi and needs
      // folding back by 2pi.
      double E = Pi / 4 - std::atan2(double(D.X), double(D.Y));
      if (E > Pi) E -= 2 * Pi;
      // The 1e-6 lets a dot lying exactly on the pi/16 edge count as inside, whatever the rounding
      // of atan2.
      const bool Within = std::fabs(E) <= Pi / 16 + 1e-6;
      EXPECT_EQ(G.Dots[size_t(C)][size_t(R)].Selected, Within) << C << "," << R;
      Count += Within;
      if (D.X == D.Y && D.X > 0) {
        EXPECT_TRUE(Within) << C << "," << R;
      }
    }
  EXPECT_EQ(Count, 6);  // the diagonal X = Y > 0 and the two beside its end
  G.Dots[4][4].Selected = false;
  SelectHueRange(G, TABHueRange::Red);
  EXPECT_FALSE(G.Dots[4][4].Selected);

  // The bands meet at 150 squared = 22500 and 700 squared = 490000; Low is inclusive and High
  // exclusive, so a dot at distance exactly 150 belongs to Mid and one at 700 to High.
  const struct {
    TABSaturationRange Range;
    int64_t Low, High;  // Low <= d^2 < High
  } Cases[] = {{TABSaturationRange::Neutrals, 0, 22500},
               {TABSaturationRange::Mid, 22500, 490000},
               {TABSaturationRange::High, 490000, INT64_MAX}};
  // A 41 x 41 grid has dots at distances 50, 150 and 700 exactly.
  T2DEnvelopeDots Fine = SquareGrid(41);
  // Shadows has the same geometry as Fine, so the same expected set applies to the second grid
  // that SelectSaturationRange is given.
  T2DEnvelopeDots Shadows = SquareGrid(41);
  for (const auto& Case : Cases) {
    SelectSaturationRange(Fine, &Shadows, Case.Range);
    for (int32_t C = 0; C < 41; ++C)
      for (int32_t R = 0; R < 41; ++R) {
        const TDotPoint& D = Fine.DefaultDots[size_t(C)][size_t(R)];
        const int64_t D2 = int64_t(D.X) * D.X + int64_t(D.Y) * D.Y;
        const bool Want = D2 >= Case.Low && D2 < Case.High;
        // ASSERT ends the test at the first wrong dot instead of reporting up to 1681 failures per
        // band.
        ASSERT_EQ(Fine.Dots[size_t(C)][size_t(R)].Selected, Want) << int(Case.Range) << " " << D2;
        ASSERT_EQ(Shadows.Dots[size_t(C)][size_t(R)].Selected, Want);
      }
  }
}

// The test checks only the union: every dot but the centre (8, 8) is warm or cold, and a dot may
// be both.
TEST(ABGridSelection, WarmAndColdCoverTheCircle) {
  T2DEnvelopeDots G = SquareGrid(17), H = SquareGrid(17);
  SelectHueRange(G, TABHueRange::Warm);
  SelectHueRange(H, TABHueRange::Cold);
  for (int32_t C = 0; C < 17; ++C)
    for (int32_t R = 0; R < 17; ++R)
      if (C != 8 || R != 8) {
        EXPECT_TRUE(G.Dots[size_t(C)][size_t(R)].Selected || H.Dots[size_t(C)][size_t(R)].Selected);
      }
}

// A picture of Width x Height whose pixels Colour gives (BGRA).
template <class TFn>
TImage32 Picture(int32_t Width, int32_t Height, TFn Colour) {
  TImage32 I;
  I.Alloc(Width, Height);
  // Pixels are row-major, at index Y * Width + X.
  for (int32_t Y = 0; Y < Height; ++Y)
    for (int32_t X = 0; X < Width; ++X) I.Pixels[Y * Width + X].Value = Colour(X, Y);
  return I;
}

// Packs alpha 255 into the top byte, then R, G, B; BGRA(255, 0, 0) gives 0xFFFF0000. Channels are
// shifted unmasked, so callers keep them within 0 to 255, as HueWheel does with its clamp.
uint32_t BGRA(int32_t R, int32_t G, int32_t B) {
  return 0xFF000000u | uint32_t(R) << 16 | uint32_t(G) << 8 | uint32_t(B);
}

// Steps counts the current undo list, so each test compares it before and after an operation to
// see whether exactly one step was recorded.
class ABGridOperations : public SessionWithPresets {
 protected:
  const T2DEnvelopeDots& Highlights() { return S.Preset().ABGrid->Highlights->Grid; }
  int32_t Steps() { return P.CurrentUndoList().Count(); }
  std::string LastStep() { return P.UndoCaption; }
};

TEST_F(ABGridOperations, EqualizeHueOnAGreyImageSaysSoAndChangesNothing) {
  // R = G = B in every pixel, from 20 to 119 across the width, so the picture has no chroma at
  // all.
  const TImage32 Grey = Picture(200, 150, [](int32_t X, int32_t) { return BGRA(X / 2 + 20, X / 2 + 20, X / 2 + 20); });
  // A copy is taken, since a reference to Highlights() would follow the live grid and the
  // comparison after the call would prove nothing.
  const T2DEnvelopeDots Before = [&] { T2DEnvelopeDots G; G.Assign(Highlights()); return G; }();
  const int32_t Count = Steps();
  // NoColour records no step, shows one message, and leaves the shape, the dots and the enabled
  // switch as they were.
  EXPECT_EQ(EqualizeABHue(P, Grey), TEqualizeResult::NoColour);
  EXPECT_EQ(Steps(), Count);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("no coloured pixels"), std::string::npos);
  EXPECT_EQ(Highlights().Circular, Before.Circular);
  EXPECT_EQ(Highlights().ColCount, Before.ColCount);
  EXPECT_EQ(testing::MovedDots(Highlights()), 0);
  EXPECT_EQ(S.Preset().ABGrid->Enabled->Value, 0);
}

TEST_F(ABGridOperations, EqualizeHueOnAPhotographTurnsTheRimsAndRecordsItsStep) {
  // Mostly warm, with a little green and blue: the hues bunch up.
  const TImage32 Photo = Picture(300, 200, [](int32_t X, int32_t Y) {
    // The left 200 columns are warm (R 180 to 229, G 90 to 114, B 40); the right 100 are green
    // above row 100 and blue below it.
    if (X < 200) return BGRA(180 + Y / 4, 90 + X / 8, 40);
    return Y < 100 ? BGRA(40, 170, 60) : BGRA(50, 80, 190);
  });
  const int32_t Count = Steps();
  EXPECT_EQ(EqualizeABHue(P, Photo), TEqualizeResult::Done);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Steps(), Count + 1);
  // EXPECT_EQ of a bool against true, streaming the caption so that a mismatch shows it.
  EXPECT_EQ(LastStep().find("A/B Hues Equalize") != std::string::npos, true) << LastStep();
  const T2DEnvelopeDots& G = Highlights();
  EXPECT_TRUE(G.Circular);
  // After equalising, the highlights grid is circular with 32 columns, whatever its shape was
  // before.
  EXPECT_EQ(G.ColCount, 32);
  int32_t Turned = 0;
  for (int32_t C = 0; C < G.Cols(); ++C) {
    const TDotPoint& D = G.Dots[size_t(C)][size_t(G.Rows() - 1)];
    const TDotPoint& E = G.DefaultDots[size_t(C)][size_t(G.Rows() - 1)];
    // An outer-ring dot counts as turned when its Manhattan distance from its default is over 20.
    Turned += std::abs(D.X - E.X) + std::abs(D.Y - E.Y) > 20;
  }
  EXPECT_GT(Turned, 4);
  EXPECT_EQ(S.Preset().ABGrid->Enabled->Value, 1);
  EXPECT_EQ(P.ABGridShapeItem, 1);
}

// A picture of hues round the circle, pale (Warm: shifted toward orange).
TImage32 HueWheel(bool Warm) {
  return Picture(180, 120, [Warm](int32_t X, int32_t Y) {
    // T makes one full turn across the width, and the channels are offset by plus and minus 2.1
    // radians, so the hue sweeps the whole circle; an amplitude of 50 around 128 keeps it pale,
    // and Y % 7 adds a little variation to green.
    const double T = X / 180.0 * 2 * std::numbers::pi;
    const int32_t R = int32_t(128 + 50 * std::cos(T) + (Warm ? 50 : 0));
    const int32_t G = int32_t(128 + 50 * std::cos(T - 2.1) + (Warm ? 10 : 0) + (Y % 7));
    const int32_t B = int32_t(128 + 50 * std::cos(T + 2.1) - (Warm ? 40 : 0));
    return BGRA(std::clamp(R, 0, 255), std::clamp(G, 0, 255), std::clamp(B, 0, 255));
  });
}

TEST_F(ABGridOperations, EqualizeABAndMatchToReferenceLayTheLargestSquareGridAsOneStep) {
  const TImage32 Source = HueWheel(false), Warm = HueWheel(true);
  int32_t Count = Steps();
  EXPECT_EQ(EqualizeAB(P, Source), TEqualizeResult::Done);
  EXPECT_EQ(Steps(), Count + 1);
  EXPECT_NE(LastStep().find("A/B equalize"), std::string::npos);
  EXPECT_FALSE(Highlights().Circular);
  // EqualizeAB lays a square, non-circular grid of 33 columns, so Dots[16][16] below is its
  // middle.
  EXPECT_EQ(Highlights().ColCount, 33);
  EXPECT_EQ(S.Preset().ABGrid->Enabled->Value, 1);

  // Matching to a warmer reference moves the grid's middle toward warm
  // (more a, more b); nothing modal, no message.
  Count = Steps();
  EXPECT_EQ(MatchABToReference(P, Source, Warm), TEqualizeResult::Done);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Steps(), Count + 1);
  const TDotPoint& Centre = Highlights().Dots[16][16];
  // The middle dot must move so that X + Y exceeds 50, toward positive a and b.
  EXPECT_GT(Centre.X + Centre.Y, 50) << Centre.X << "," << Centre.Y;

  // Cancelled, or without a reference: nothing changes.
  TJobProgress Progress;
  // Progress is cancelled before the call, so the fit returns Cancelled and adds no step and no
  // message; the one message counted comes from the empty reference.
  Progress.Cancel();
  Count = Steps();
  EXPECT_EQ(MatchABToReference(P, Source, Warm, &Progress), TEqualizeResult::Cancelled);
  EXPECT_EQ(MatchABToReference(P, Source, TImage32{}), TEqualizeResult::NoReference);
  EXPECT_EQ(Steps(), Count);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "No reference image for processing. Can't continue.");
}

TEST_F(ABGridOperations, WholeGridEditsRecordOneStepEachAndUndo) {
  P.Apply("Move", TSessionPresets::NoInvalidation, [](TKromelPreset& Preset) {
    T2DEnvelopeDots& G = Preset.ABGrid->Highlights->Grid;
    G.Dots[2][2].X += 300;
    // The two neighbours swap sides by 300 each, so they cross.
    G.Dots[3][2].X -= 300;  // crossed
    return true;
  });
  const struct {
    void (*Run)(TSessionPresets&);
    const char* Step;
  } Cases[] = {{RemoveABOverlappings, "Remove overlappings on A/B grid"},
               {SmoothABTensions, "A/B grid smooth tensions"},
               {RandomizeABGrid, "Randomize A/B grid"}};
  for (const auto& Case : Cases) {
    const int32_t Count = Steps();
    Case.Run(P);
    EXPECT_EQ(Steps(), Count + 1) << Case.Step;
    EXPECT_NE(LastStep().find(Case.Step), std::string::npos) << LastStep();
  }
  // Three undos revert the three whole-grid edits, leaving the Move step, so Dots[2][2] is back at
  // its default plus 300.
  EXPECT_TRUE(P.UndoStep());
  EXPECT_TRUE(P.UndoStep());
  EXPECT_TRUE(P.UndoStep());
  EXPECT_EQ(Highlights().Dots[2][2].X, Highlights().DefaultDots[2][2].X + 300);
}

TEST_F(ABGridOperations, ResetsAndPinsActOnTheirTargetOnly) {
  P.Apply("Move", TSessionPresets::NoInvalidation, [](TKromelPreset& Preset) {
    // The same edit goes into both grids, so each operation below can be checked for which grid it
    // touched.
    for (T2DEnvelopeDots* G : std::initializer_list<T2DEnvelopeDots*>{&Preset.ABGrid->Highlights->Grid, &Preset.ABGrid->Shadows->Grid}) {
      G->Dots[3][2].X += 200;
      G->Dots[3][2].Z = 50;
      G->Dots[3][2].Pinned = false;
      G->Dots[3][2].Selected = true;
    }
    return true;
  });
  // With target 1 only the shadows grid's selected dot is pinned; the highlights grid's dot stays
  // unpinned.
  PinSelectedABDots(P, 1);
  EXPECT_NE(LastStep().find("Pin all selected dots"), std::string::npos);
  EXPECT_TRUE(S.Preset().ABGrid->Shadows->Grid.Dots[3][2].Pinned);
  EXPECT_FALSE(Highlights().Dots[3][2].Pinned);

  ResetABLuma(P);
  EXPECT_NE(LastStep().find("Reset Luma changes on AB grid"), std::string::npos);
  EXPECT_EQ(Highlights().Dots[3][2].Z, 0);
  EXPECT_EQ(S.Preset().ABGrid->Shadows->Grid.Dots[3][2].Z, 0);
  // The luma reset zeroes Z in both grids but keeps the X move, so one dot is still moved.
  EXPECT_EQ(testing::MovedDots(Highlights()), 1);

  const int32_t Columns = Highlights().ColCount;
  const bool Circular = Highlights().Circular;
  ResetABGrids(P, true);
  EXPECT_NE(LastStep().find("Reset grid"), std::string::npos);
  EXPECT_EQ(testing::MovedDots(Highlights()) + testing::MovedDots(S.Preset().ABGrid->Shadows->Grid), 0);
  EXPECT_EQ(Highlights().ColCount, Columns);
  EXPECT_EQ(Highlights().Circular, Circular);
  // The reset also restores the pin the Move cleared on the highlights grid, while keeping its
  // column count and its circular or square shape.
  EXPECT_TRUE(Highlights().Dots[3][2].Pinned);
}

TEST_F(ABGridOperations, RemoveOverlappingsUncrossesTheDots) {
  // Dot (C, 2) moved past its neighbour (C, 3) in Y.
  const T2DEnvelopeDots& G = Highlights();
  size_t C = 0;
  while (C + 1 < G.Dots.size() && std::abs(G.DefaultDots[C][2].Y - G.DefaultDots[C][3].Y) < 50) ++C;
  const int32_t Order = G.DefaultDots[C][2].Y - G.DefaultDots[C][3].Y;
  ASSERT_NE(Order, 0);
  testing::EditPreset(P, [&](TKromelPreset& K) {
    T2DEnvelopeDots& Crossed = K.ABGrid->Highlights->Grid;
    // Row 2 is put 100 beyond row 3 on the side opposite to its default order; if the default Y2
    // was greater than Y3, it now lies 100 below.
    Crossed.Dots[C][2].Y = Crossed.Dots[C][3].Y + (Order > 0 ? -100 : 100);
  });
  RemoveABOverlappings(P);
  // G refers to the live grid, so it reads the result; a product of 0 or more means the default
  // order is restored or the two dots meet.
  EXPECT_GE(double(Order) * (G.Dots[C][2].Y - G.Dots[C][3].Y), 0);
}

}  // namespace
}  // namespace kromel::session_test

namespace kromel::session_test {
namespace {

// A small session, so that every candidate's LUT is quick.
class ABApproximation : public SessionTest {
 protected:
  TKromelSession S{nullptr, nullptr, 9};
  TSessionPresets P{S};
  TPreferences Prefs;
  T3DLut Target;

  // Preferences are attached before InitDefaultPreset, and the session is shown before the first
  // LUT is computed.
  void SetUp() override {
    SessionTest::SetUp();
    P.Preferences = &Prefs;
    P.InitDefaultPreset();
    S.Show();
    MainLut();
    // Warmer and more saturated reds: what the grids are to imitate.
    ASSERT_TRUE(Target.SetSize(9));
    Target.SetDefault();
    for (int32_t K = 0; K < Target.Count; ++K) {
      // An identity LUT with R raised and capped at 1 and B scaled down, so 0.5 red becomes 0.595;
      // alpha is set to 1 in every cell.
      Target.R[K] = std::min(1.0f, Target.R[K] * 1.15f + 0.02f);
      Target.B[K] = Target.B[K] * 0.9f;
      Target.A[K] = 1;
    }
  }
  // The preset's LUT, calculated now.
  const T3DLut& MainLut() {
    S.UpdateImage(true, true);
    // EXPECT rather than ASSERT because the function returns a value; Computed is a member, so the
    // returned reference stays valid.
    EXPECT_TRUE(S.CopyMainLut(Computed));
    return Computed;
  }
  T3DLut Computed;
  // Serialises the preset into memory, giving a byte-exact snapshot to compare after a failed run.
  std::string PresetBytes() {
    TMemoryStream M;
    P.SavePresetToStream(M, false);
    return std::string(reinterpret_cast<const char*>(M.Memory()), size_t(M.Size()));
  }
};

TEST_F(ABApproximation, OptimizeKeepsTheCandidateWithTheLowestMeanDeltaE) {
  TABApproximation A(P, Target);
  A.Optimize = true;
  const int32_t Steps = P.CurrentUndoList().Count();
  ASSERT_TRUE(A.Run());
  // Run tries 2 * 2 * PresetColorModelCount candidates and records each one's mean Delta E; the
  // best is the minimum and strictly below the maximum.
  ASSERT_EQ(A.Deltas.size(), size_t(2 * 2 * PresetColorModelCount));
  EXPECT_FLOAT_EQ(A.BestDeltaE, *std::min_element(A.Deltas.begin(), A.Deltas.end()));
  EXPECT_LT(A.BestDeltaE, *std::max_element(A.Deltas.begin(), A.Deltas.end()));
  EXPECT_EQ(P.CurrentUndoList().Count(), Steps + 1);
  EXPECT_NE(P.UndoCaption.find("Optimize A/B approximation, AVG Delta: "), std::string::npos);
  EXPECT_EQ(S.Preset().ABGrid->Enabled->Value, 1);
  // The preset's own LUT now imitates the target as well as the winner did.
  EXPECT_NEAR(AverageDeltaE94(MainLut(), Target), A.BestDeltaE, 0.05f);
}

TEST_F(ABApproximation, CancelAndFailuresLeaveThePresetSwitchesAndLutsAsTheyWere) {
  testing::EditPreset(S, [&](TKromelPreset& P) { P.CurvesEnabled->SetValue(1); });
  // Both switches are turned on and the LUTs are recalculated before the snapshots, so the check
  // shows that Run restores them rather than just leaving them at their defaults.
  testing::EditPreset(S, [&](TKromelPreset& P) { P.ExternalLUT->ExtLUTSwitch->SetValue(1); });
  MainLut();
  const std::string Before = PresetBytes();
  T3DLut Main, Stage;
  Main.CopyFrom(S.Pipeline().MainLut);
  Stage.CopyFrom(*S.Pipeline().Calculator.LutStep[1]);
  const int32_t Steps = P.CurrentUndoList().Count();

  TJobProgress Progress;
  const struct {
    const char* Name;
    std::function<void(int32_t)> Inject;
  } Cases[] = {
      {"cancel", [&](int32_t I) { if (I == 3) Progress.Cancel(); }},
      {"failure", [](int32_t I) { if (I == 2) throw std::runtime_error("injected"); }},
  };
  for (const auto& Case : Cases) {
    // The cancel case leaves Progress cancelled; without this reset the failure case would stop as
    // cancelled before its throw.
    Progress.ResetCancel();
    TABApproximation A(P, Target);
    A.Optimize = true;
    A.Progress = &Progress;
    A.BeforeCandidate = Case.Inject;
    EXPECT_FALSE(A.Run()) << Case.Name;
    EXPECT_EQ(PresetBytes(), Before) << Case.Name;
    EXPECT_EQ(S.Preset().CurvesEnabled->Value, 1);
    EXPECT_EQ(S.Preset().ExternalLUT->ExtLUTSwitch->Value, 1);
    EXPECT_EQ(P.CurrentUndoList().Count(), Steps) << Case.Name;
    EXPECT_EQ(MaxLutDifference(S.Pipeline().MainLut, Main), 0.0f) << Case.Name;
    EXPECT_EQ(MaxLutDifference(*S.Pipeline().Calculator.LutStep[1], Stage), 0.0f) << Case.Name;
  }
}

// The fits run off the calling thread while the window's loop turns. An
// edit made meanwhile is kept, and the fit is refused with one message and
// no step.
TEST_F(ABApproximation, FitsRunAsAJobAndAnEditMadeMeanwhileIsKept) {
  struct TCase {
    const char* Name;
    bool EditMeanwhile;
  };
  for (const TCase C : {TCase{"plain", false}, TCase{"edited meanwhile", true}}) {
    SCOPED_TRACE(C.Name);
    std::atomic<int32_t> Turns{0};
    bool Edited = false;
    // Stands in for the window's loop: each turn drains the main-thread calls, sleeps 1 ms and, in
    // the edit case, applies one exposure change on the first turn only.
    S.WaitForJob = [&](const std::function<bool()>& Done) {
      while (!Done()) {
        ++Turns;
        if (C.EditMeanwhile && !Edited) {
          Edited = true;
          P.Apply("Change Exposure", 0, [](TKromelPreset& Q) {
            Q.Basic->Exposure->SetValue(0.8f);
            return true;
          });
        }
        DrainMainThreadCalls();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    };
    std::thread::id FittedOn;
    bool LoopSeen = false;
    TABApproximation A(P, Target);
    // Only candidate 0 waits, until the loop has turned 3 times, which proves that the loop keeps
    // turning while the fit runs off the calling thread.
    A.BeforeCandidate = [&](int32_t I) {
      if (I != 0) return;
      FittedOn = std::this_thread::get_id();
      testing::WaitWhileMoving([&] { return Turns.load() >= 3; }, [&] { return int64_t(Turns.load()); });
      LoopSeen = Turns.load() >= 3;
    };
    ClearMessages();
    const int32_t Steps = P.CurrentUndoList().Count();
    const float Exposure = S.Preset().Basic->Exposure->Value;
    // Run succeeds in the plain case and fails when the preset changed during the fit.
    EXPECT_EQ(A.Run(), !C.EditMeanwhile);
    S.WaitForJob = nullptr;
    EXPECT_NE(FittedOn, std::this_thread::get_id());
    EXPECT_TRUE(LoopSeen);
    if (C.EditMeanwhile) {
      EXPECT_FLOAT_EQ(S.Preset().Basic->Exposure->Value, 0.8f);
      EXPECT_EQ(P.CurrentUndoList().Count(), Steps + 1);
      // The edit made meanwhile stays as the last undo step, and the fit adds none.
      EXPECT_EQ(P.CurrentUndoList().GetUndoCaption(), "Change Exposure");
      ASSERT_EQ(Messages().size(), 1u);
      EXPECT_NE(Messages()[0].find("changed while the A/B grids were being fitted"), std::string::npos);
    } else {
      EXPECT_FLOAT_EQ(S.Preset().Basic->Exposure->Value, Exposure);
      EXPECT_EQ(P.CurrentUndoList().Count(), Steps + 1);
      EXPECT_NE(P.UndoCaption.find("Optimize A/B approximation, AVG Delta: "), std::string::npos);
      EXPECT_TRUE(Messages().empty());
    }
  }
}

}  // namespace
}  // namespace kromel::session_test
