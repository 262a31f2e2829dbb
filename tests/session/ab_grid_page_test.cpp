// The A/B grid page without a window: its layout and strip, the grids'
// structure and switches with their steps, the hue, saturation and
// luminance boxes, and the backgrounds computed off the main thread.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "colour/colour_models.h"
#include "engine/ab_grid.h"
#include "engine/kromel_preset.h"
#include "platform/main_thread.h"
#include "session/pages/ab_distribution.h"
#include "session/pages/ab_grid_page.h"
#include "session/session_presets.h"
#include "session/session_root.h"
#include "session/session_test_support.h"

namespace kromel {
namespace {

using session_test::SessionTest;

class ABGridPageTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    session_test::BuildTestRoot(Root, File("settings.xml"));
    Root.Session->Show();
    Page = std::make_unique<TABGridPage>(*Root.PageContext);
  }
  void TearDown() override {
    Page.reset();
    Root.Close();
    SessionTest::TearDown();
  }
  TSessionPresets& P() { return *Root.Presets; }
  TKromelSession& S() { return *Root.Session; }
  int32_t Steps() { return P().CurrentUndoList().Count(); }
  std::string LastStep() { return P().CurrentUndoList().GetUndoCaption(); }
  T2DEnvelopeDots& G(int32_t Box = 0) { return Page->Grid(Box); }
  // Selects the dots of Cells in the highlights grid, the first current.
  void Select(std::initializer_list<std::pair<int32_t, int32_t>> Cells) {
    G().DeselectAll();
    for (auto [C, R] : Cells) G().Dots[size_t(C)][size_t(R)].Selected = true;
    G().CurCol = Cells.begin()->first;
    G().CurRow = Cells.begin()->second;
    Page->ActiveBox = 0;
    Page->UpdateHueSat();
  }

  TSessionRoot Root;
  std::unique_ptr<TABGridPage> Page;
};

TEST(ABGridLayout, SingleStackedAndSideBySideFollowThePanel) {
  const TABGridLayout Single = ABGridLayout(400, 500, false, false);
  EXPECT_EQ(Single.Box1.Left, 5);
  EXPECT_EQ(Single.Box1.Top, 27);
  EXPECT_EQ(Single.Box1.Width, 351);
  EXPECT_EQ(Single.Box1.Height, 443);
  EXPECT_EQ(Single.Strip.Left, 357);
  EXPECT_EQ(Single.Bar.Left, 379);
  // Stacked only while W - 11 < H - 57.
  const TABGridLayout Stacked = ABGridLayout(400, 447, true, false);
  EXPECT_TRUE(Stacked.Stacked);
  EXPECT_EQ(Stacked.Box2.Top, (447 - 81) / 2 + 51);
  const TABGridLayout Side = ABGridLayout(400, 446, true, false);
  EXPECT_FALSE(Side.Stacked);
  EXPECT_EQ(Side.Box2.Left, 5);
  EXPECT_EQ(Side.Box1.Left, (400 - 61) / 2 + 55);
  const TABGridLayout Square = ABGridLayout(400, 300, false, true);
  EXPECT_EQ(Square.Box1.Width, Square.Box1.Height);
  EXPECT_EQ(Square.Box1.Width, 243);
}

TEST(ABGridCaptions, HueWrapsSatInModelUnitsLumSigned) {
  EXPECT_EQ(HueCaption(450, -450), "Hue 45.0->315.0");
  EXPECT_EQ(HueCaption(0, 3600), "Hue 0.0->0.0");
  EXPECT_EQ(SatCaption(0, 0), "Sat 0.0->0.0");
  EXPECT_EQ(SatCaption(1000, 1234), "Sat 100.0->123.4");
  EXPECT_EQ(LumCaption(5), "Lum +5");
  EXPECT_EQ(LumCaption(-7), "Lum -7");
  EXPECT_EQ(LumCaption(0), "Lum  0");
  EXPECT_EQ(GridHue(0, 100), 450);
  EXPECT_EQ(GridHue(100, 0), 3600 - 450);
  EXPECT_EQ(GridHue(-100, 0), 1350);
}

TEST(ABGridShape, DivisionGivesSectorsRingsAndRange) {
  const struct {
    int32_t N;
    bool Circular;
    float Scale;
    int32_t Cols, Rows, Range;
  } Cases[] = {{32, true, 1.24f, 32, 12, 1451}, {4, false, 1.24f, 5, 5, 1000},
               {8, true, 1.0f, 8, 8, 1170},     {16, true, 1.05f, 16, 12, 1228}};
  for (const auto& C : Cases) {
    const TABGridShape S = ABGridShapeOf(C.N, C.Circular, C.Scale);
    EXPECT_EQ(S.Cols, C.Cols) << C.N;
    EXPECT_EQ(S.Rows, C.Rows) << C.N;
    EXPECT_EQ(S.Range, C.Range) << C.N;
  }
}

TEST_F(ABGridPageTest, GridSizeAndColourModelAreStepsAndReshapeBothGrids) {
  Page->SetColorModel(0);
  EXPECT_EQ(LastStep(), "Set Color model to LAB");
  EXPECT_FLOAT_EQ(ColorModelScale.load(), 1.24f);
  Page->SwitchGridSize(7, true);
  EXPECT_EQ(LastStep(), "Switch grid size");
  for (int32_t B = 0; B < 2; ++B) {
    EXPECT_EQ(G(B).Cols(), 32);
    EXPECT_EQ(G(B).Rows(), 12);
    EXPECT_EQ(G(B).MaxX, 1451);
    EXPECT_EQ(G(B).MinY, -1451);
    EXPECT_TRUE(G(B).Circular);
  }
  Page->SwitchGridSize(0, false);
  EXPECT_EQ(G().Cols(), 5);
  EXPECT_EQ(G().Rows(), 5);
  EXPECT_EQ(G().MinX, -1000);
  EXPECT_EQ(G().MaxY, 1000);
  EXPECT_EQ(Page->GridSizeItem(), 0);
  Page->SetColorModel(10);
  EXPECT_EQ(LastStep(), "Set Color model to HSPe");
}

TEST_F(ABGridPageTest, BalanceThresholdReadsTheReversedBar) {
  auto* Bar = S().Controls.Get<TScrollBarControl>("ShadowsHighlightsBalanceScrollBar");
  ASSERT_NE(Bar, nullptr);
  const struct {
    int32_t Position, Threshold;
  } Cases[] = {{0, 50}, {-60, 80}, {60, 20}, {-100, 100}, {100, 0}, {-1, 50}};
  for (const auto& C : Cases) {
    Bar->SetPositionSilent(C.Position);
    EXPECT_EQ(Page->Threshold(), C.Threshold) << C.Position;
  }
}

TEST_F(ABGridPageTest, TypedHuePointsEverySelectedDotAtItsOwnDistance) {
  Select({{7, 4}, {6, 6}, {5, 7}});
  const int32_t Before = Steps();
  EXPECT_FALSE(Page->TypeHue(Page->HueText()));
  EXPECT_FALSE(Page->TypeHue(""));
  EXPECT_EQ(Steps(), Before);
  const int32_t R[3] = {GridDistance(G().Dots[7][4].X, G().Dots[7][4].Y),
                        GridDistance(G().Dots[6][6].X, G().Dots[6][6].Y),
                        GridDistance(G().Dots[5][7].X, G().Dots[5][7].Y)};
  EXPECT_TRUE(Page->TypeHue("90"));
  EXPECT_EQ(Steps(), Before + 1);
  EXPECT_EQ(LastStep(), "Set Hue to 90.00");
  const std::pair<int32_t, int32_t> Cells[3] = {{7, 4}, {6, 6}, {5, 7}};
  for (int32_t I = 0; I < 3; ++I) {
    const TDotPoint& D = G().Dots[size_t(Cells[I].first)][size_t(Cells[I].second)];
    EXPECT_NEAR(GridHue(D.X, D.Y), 900, 2) << I;
    EXPECT_NEAR(GridDistance(D.X, D.Y), R[I], 1) << I;
    EXPECT_TRUE(D.Pinned);
  }
  EXPECT_EQ(Page->HueSat.Hue / 10, 90);
  EXPECT_NE(S().Preset->ABGrid->Enabled->Value, 0);
}

TEST_F(ABGridPageTest, LabelDragsEndInOneNamedStepAndUndoRestores) {
  Select({{6, 6}, {6, 5}});
  const TDotPoint Start = G().Dots[6][6];
  const struct {
    int32_t Which;
    const char* Step;
  } Cases[] = {{0, "A/B Hue Rotate"}, {1, "A/B Saturation scale"}, {2, "A/B Luminance change"}};
  for (const auto& C : Cases) {
    const int32_t Before = Steps();
    Page->LabelPress();
    if (C.Which == 0) {
      Page->HueChange(Page->HueSat.Hue, Page->HueSat.Hue + 100, true);
      Page->HueChange(Page->HueSat.Hue, Page->HueSat.Hue + 300, true);
      Page->HueChangeEnd();
    } else if (C.Which == 1) {
      Page->SatChange(Page->HueSat.Sat, Page->HueSat.Sat + 50, true);
      Page->SatChangeEnd();
    } else {
      Page->LumChange(0, 20, true);
      Page->LumChangeEnd();
    }
    EXPECT_EQ(Steps(), Before + 1) << C.Step;
    EXPECT_EQ(LastStep(), C.Step);
  }
  EXPECT_NE(G().Dots[6][6].X, Start.X);
  EXPECT_EQ(G().Dots[6][6].Z, 20);
  for (int32_t I = 0; I < 3; ++I) ASSERT_TRUE(P().UndoStep());
  EXPECT_EQ(G().Dots[6][6].X, Start.X);
  EXPECT_EQ(G().Dots[6][6].Y, Start.Y);
  EXPECT_EQ(G().Dots[6][6].Z, Start.Z);
}

TEST_F(ABGridPageTest, AHueDragThatEndsWhereItBeganMovesNothing) {
  Select({{7, 4}, {2, 3}});
  const TDotPoint A = G().Dots[7][4], B = G().Dots[2][3];
  Page->LabelPress();
  Page->HueChange(100, 400, true);
  Page->HueChange(100, 100, true);
  EXPECT_EQ(G().Dots[7][4].X, A.X);
  EXPECT_EQ(G().Dots[7][4].Y, A.Y);
  EXPECT_EQ(G().Dots[2][3].X, B.X);
  EXPECT_EQ(G().Dots[2][3].Y, B.Y);
}

TEST_F(ABGridPageTest, GridMovesAndStructureCommandsRecordTheirNames) {
  G().CurCol = 3;
  G().CurRow = 5;
  EXPECT_EQ(TABGridPage::GridMoveStepName(G(), false), "A/B Grid: move point 3,5");
  EXPECT_EQ(TABGridPage::GridMoveStepName(G(), true), "Transform Grid change brightness");
  G().CurCol = -1;
  EXPECT_EQ(TABGridPage::GridMoveStepName(G(), false), "Transform Grid Move");

  G().Dots[3][3].X += 120;
  G().Dots[3][3].Pinned = true;
  Page->CopyDown(false);
  EXPECT_EQ(LastStep(), "Copy A/B grid down");
  EXPECT_EQ(G(1).Dots[3][3].X, G().Dots[3][3].X);
  G(1).Dots[2][2].Y -= 90;
  Page->Swap();
  EXPECT_EQ(LastStep(), "Swap transform grids");
  EXPECT_EQ(G().Dots[2][2].Y, G().DefaultDots[2][2].Y - 90);
  Page->SetPinAll(true);
  EXPECT_EQ(LastStep(), "Turn Pin All On");
  EXPECT_TRUE(G(1).Dots[4][4].Pinned);
  Page->SetPinAll(false);
  EXPECT_EQ(LastStep(), "Turn Pin All Off");
  EXPECT_FALSE(G(1).Dots[4][4].Pinned);
  Page->Smooth();
  EXPECT_EQ(LastStep(), "Smooth A/B grid");
  Page->Reset();
  EXPECT_EQ(LastStep(), "Reset A/B grid");
  EXPECT_TRUE(G().IsDefault());
  EXPECT_TRUE(G(1).IsDefault());
  EXPECT_EQ(S().Preset->ABGrid->Enabled->Value, 0);
}

TEST_F(ABGridPageTest, BoundSwitchesRecordThePageNames) {
  auto* Double = S().Controls.Get<TSwitchControl>("DoubleCheckBox");
  auto* Shadows = S().Controls.Get<TSwitchControl>("AffectShadowsCheckBox");
  ASSERT_NE(Double, nullptr);
  ASSERT_NE(Shadows, nullptr);
  Double->SetState(true);
  EXPECT_EQ(LastStep(), "Switch Double Grid On");
  EXPECT_TRUE(Page->Double());
  Shadows->SetState(false);
  EXPECT_EQ(LastStep(), "Turn off Shadows");
  // Shift: the switch stays and the shadows grid is smoothed.
  G(1).Dots[4][4].X += 300;
  G(1).Dots[4][4].Pinned = true;
  Page->KeyState = [] { return TModifiers(modShift); };
  Shadows->SetState(true);
  EXPECT_EQ(LastStep(), "Smooth Transform Shadows");
  EXPECT_FALSE(Shadows->State);
  EXPECT_LT(G(1).Dots[4][4].X, G(1).DefaultDots[4][4].X + 300);
}

// A strip under two rows high has no ramp: it is left alone.
TEST_F(ABGridPageTest, GradientStripUnderTwoRowsDrawsNothing) {
  for (int32_t H : {1, 2, 40}) {
    TImage32 Strip;
    Strip.Alloc(22, H);
    for (int64_t K = 0; K < 22 * H; ++K) Strip.Pixels[K].Value = 0x12345678u;
    Page->DrawGradient(Strip);
    bool Untouched = true;
    for (int64_t K = 0; K < 22 * H; ++K) Untouched = Untouched && Strip.Pixels[K].Value == 0x12345678u;
    EXPECT_EQ(Untouched, H < 2) << H;
  }
  // The top row is light, the bottom row dark.
  TImage32 Strip;
  Strip.Alloc(22, 40);
  Page->DrawGradient(Strip);
  EXPECT_GT(Strip.Pixels[0].BGRA.G, 200);
  EXPECT_LT(Strip.Pixels[39 * 22].BGRA.G, 40);
}

// ---- backgrounds

TImage32 Colourful(int32_t W, int32_t H) {
  TImage32 I;
  I.Alloc(W, H);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      TBGRAPixel32& P = I.Pixels[int64_t(Y) * W + X].BGRA;
      P.R = uint8_t(40 + X * 180 / W);
      P.G = uint8_t(200 - Y * 150 / H);
      P.B = uint8_t(X < W / 2 ? 60 : 190);
      P.A = 255;
    }
  return I;
}

int64_t OffCentre(const TImage32& I, uint32_t Plain) {
  int64_t N = 0;
  for (int32_t Y = 0; Y < I.Height; ++Y)
    for (int32_t X = 0; X < I.Width; ++X) {
      if (std::abs(X - I.Width / 2) < 6 && std::abs(Y - I.Height / 2) < 6) continue;
      N += (I.Pixels[int64_t(Y) * I.Width + X].Value & 0xFFFFFFu) != Plain;
    }
  return N;
}

TEST(ABDistribution, APhotographShowsColoursAGreyImageOnlyTheCentre) {
  TABDistributionInput In;
  In.Width = 160;
  In.Height = 140;
  In.ColourPlane = false;
  In.Source = Colourful(200, 150);
  TABDistributionResult Photo;
  ASSERT_TRUE(ComputeABDistribution(In, Photo));
  EXPECT_GT(OffCentre(Photo.Upper, 0x606060), 100);
  EXPECT_EQ(Photo.Lower.Pixels, nullptr);

  TImage32 Grey;
  Grey.Alloc(200, 150);
  for (int64_t K = 0; K < 200 * 150; ++K) Grey.Pixels[K].Value = 0xFF808080u;
  In.Source = std::move(Grey);
  TABDistributionResult Flat;
  ASSERT_TRUE(ComputeABDistribution(In, Flat));
  EXPECT_EQ(OffCentre(Flat.Upper, 0x606060), 0);

  // Double mode: two pictures, the lower on its darker grey.
  In.Double = true;
  In.Distribution = false;
  TABDistributionResult Two;
  ASSERT_TRUE(ComputeABDistribution(In, Two));
  EXPECT_EQ(Two.Upper.Pixels[0].Value & 0xFFFFFFu, 0x606060u);
  EXPECT_EQ(Two.Lower.Pixels[0].Value & 0xFFFFFFu, 0x404040u);
}

TEST(ABDistribution, ANewerRequestAbandonsTheOlderAndOnlyTheLatestArrives) {
  TABDistributionJob Job;
  std::vector<uint64_t> Arrived;
  bool OnMain = true;
  Job.OnDone = [&](const TABDistributionResult& R) {
    OnMain = OnMain && IsMainThread();
    Arrived.push_back(R.Generation);
  };
  uint64_t Last = 0;
  for (int32_t I = 0; I < 4; ++I) {
    TABDistributionInput In;
    In.Width = 300;
    In.Height = 300;
    In.Source = Colourful(1600, 1200);
    Last = Job.Request(std::move(In));
  }
  DrainMainThreadCallsUntil([&] { return Job.Delivered() == Last; });
  EXPECT_TRUE(OnMain);
  ASSERT_FALSE(Arrived.empty());
  EXPECT_EQ(Arrived.back(), Last);
  EXPECT_EQ(Arrived.size(), 1u);
  EXPECT_EQ(Job.Finished() + Job.Abandoned() <= 4, true);
}

}  // namespace
}  // namespace kromel
