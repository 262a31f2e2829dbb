// The analyzer's layout: columns by width, the second switch row of a
// narrow window, the stacking order and the height following the content.
#include <gtest/gtest.h>

#include "session/analyzer_layout.h"

namespace kromel {
namespace {

TAnalyzerLayoutInput AllOn(int32_t Width) {
  TAnalyzerLayoutInput In;
  In.WindowWidth = In.ClientWidth = Width;
  In.On.fill(true);
  In.SwatchRows = 2;
  In.SwatchCaption = false;
  In.DesktopHeight = 4000;
  return In;
}

using V = TAnalyzerView;

TEST(AnalyzerLayout, ColumnsFollowTheWindowsWidth) {
  const struct {
    int32_t Width, Columns;
    int32_t VectorscopeLeft, CurvesLeft;
  } Cases[] = {
      {700, 1, 0, 0},      // one column: everything stacked
      {768, 1, 0, 0},
      {769, 2, 0, 512},
      {800, 2, 0, 512},    // the curves start the second column
      {1044, 2, 0, 512},
      {1100, 3, 512, 806},  // vectorscope and curves in columns 2 and 3
  };
  for (const auto& C : Cases) {
    const TAnalyzerLayout L = ArrangeAnalyzer(AllOn(C.Width));
    EXPECT_EQ(L.Columns, C.Columns) << C.Width;
    EXPECT_EQ(L.Panel(V::Vectorscope).Left, C.VectorscopeLeft) << C.Width;
    EXPECT_EQ(L.Panel(V::LutCurves).Left, C.CurvesLeft) << C.Width;
  }
  // Three columns: the later ones share what the first leaves.
  const TAnalyzerLayout L = ArrangeAnalyzer(AllOn(1100));
  EXPECT_EQ(L.Panel(V::Vectorscope).Width, (1100 - 512) / 2);
  EXPECT_EQ(L.VectorscopeSize, 294);
  EXPECT_EQ(L.Panel(V::LutCurves).Top, 28);
  // The window is as high as its highest column; the swatches stay below
  // the first.
  const TAnalyzerRect& Gradient = L.Panel(V::GradientAnalyzer);
  EXPECT_EQ(Gradient.Left, 806);
  EXPECT_GE(L.LayoutHeight, Gradient.Top + Gradient.Height);
  EXPECT_EQ(L.Panel(V::Swatches).Top, L.Panel(V::Waveform).Top + 201 + 2);
}

TEST(AnalyzerLayout, OneColumnStacksTheViewsInTheirOrder) {
  const V Order[] = {V::Histogram, V::Waveform,  V::Vectorscope,      V::LutCurves, V::ColorCircle,
                     V::Averages,  V::ColorSort, V::Statistics, V::GradientAnalyzer, V::Swatches};
  // Narrower than 512: one below the other.
  TAnalyzerLayoutInput Narrow = AllOn(500);
  const TAnalyzerLayout N = ArrangeAnalyzer(Narrow);
  for (size_t I = 1; I < std::size(Order); ++I) {
    EXPECT_GT(N.Panel(Order[I]).Top, N.Panel(Order[I - 1]).Top) << I;
    EXPECT_EQ(N.Panel(Order[I]).Left, 0) << I;
  }
  // A whole 512 wide: the circle beside the curves, the sort strip beside
  // the averages.
  const TAnalyzerLayout L = ArrangeAnalyzer(AllOn(700));
  for (size_t I = 1; I < std::size(Order); ++I)
    EXPECT_GE(L.Panel(Order[I]).Top, L.Panel(Order[I - 1]).Top) << I;
  EXPECT_EQ(L.Panel(V::ColorCircle), (TAnalyzerRect{256, 950, 256, 256, true}));
  EXPECT_EQ(L.Panel(V::ColorSort).Left, 256);
  EXPECT_EQ(L.Panel(V::ColorSort).Top, L.Panel(V::Averages).Top);
  EXPECT_EQ(L.Panel(V::Histogram), (TAnalyzerRect{0, 26, 512, 200, true}));
  EXPECT_EQ(L.Panel(V::Waveform), (TAnalyzerRect{0, 228, 512, 201, true}));
  EXPECT_EQ(L.Panel(V::Vectorscope), (TAnalyzerRect{0, 433, 512, 512, true}));
  EXPECT_EQ(L.Panel(V::LutCurves), (TAnalyzerRect{0, 950, 256, 276, true}));
}

TEST(AnalyzerLayout, BelowSixHundredFortyTwoTheSwitchesTakeASecondRow) {
  TAnalyzerLayoutInput Narrow = AllOn(641), Wide = AllOn(642);
  Narrow.On[size_t(V::Swatches)] = Wide.On[size_t(V::Swatches)] = false;
  const TAnalyzerLayout N = ArrangeAnalyzer(Narrow), W = ArrangeAnalyzer(Wide);
  EXPECT_EQ(W.ContentTop, 26);
  EXPECT_EQ(N.ContentTop, 51);
  // Every panel 25 pixels lower.
  for (size_t I = 0; I < AnalyzerViewCount; ++I) {
    if (!W.Panels[I].Visible) continue;
    EXPECT_EQ(N.Panels[I].Top, W.Panels[I].Top + 25) << I;
    EXPECT_EQ(N.Panels[I].Left, W.Panels[I].Left) << I;
  }
  EXPECT_EQ(N.LayoutHeight, W.LayoutHeight + 25);
  // One row from x 276 at y 3, or a row of its own at y 26.
  EXPECT_EQ(W.Switches[size_t(V::Histogram)], (TAnalyzerPoint{276, 3}));
  EXPECT_EQ(W.Switches[size_t(V::GradientAnalyzer)], (TAnalyzerPoint{276 + 8 * 36, 3}));
  EXPECT_EQ(N.Switches[size_t(V::Histogram)], (TAnalyzerPoint{1, 26}));
  EXPECT_EQ(N.Switches[size_t(V::LutCurves)], (TAnalyzerPoint{1 + 6 * 36, 26}));
  EXPECT_EQ(W.PopupButton, (TAnalyzerPoint{601, 3}));
  EXPECT_EQ(N.PopupButton, (TAnalyzerPoint{302, 3}));
  EXPECT_EQ(N.Switches[size_t(V::Swatches)], W.Switches[size_t(V::Swatches)]);
}

TEST(AnalyzerLayout, TheHeightFollowsTheContent) {
  TAnalyzerLayoutInput In;
  In.WindowWidth = In.ClientWidth = 653;
  // All views off, the swatches too: only the content top is left.
  TAnalyzerLayout L = ArrangeAnalyzer(In);
  EXPECT_EQ(L.LayoutHeight, 26);
  EXPECT_EQ(L.ClientHeight, 31);
  EXPECT_EQ(L.MaxHeight, 26 + 45);
  EXPECT_EQ(L.Panel(V::Swatches).Height, 30);  // never below 30
  // Swatches on: their rows and 10 below the first column.
  In.On[size_t(V::Swatches)] = true;
  In.SwatchRows = 3;
  In.SwatchCaption = false;
  L = ArrangeAnalyzer(In);
  EXPECT_EQ(L.LayoutHeight, 26 + 3 * 34 + 10);
  EXPECT_EQ(L.MinHeight, 26 + 45);
  EXPECT_EQ(L.Panel(V::Swatches).Top, 26);
  EXPECT_EQ(L.Panel(V::Swatches).Height, L.ClientHeight - 26);
  // The double waveform: 513 instead of 201.
  In.On[size_t(V::Waveform)] = true;
  In.WaveformHeight = WaveformHeightOf(true);
  const int32_t Double = ArrangeAnalyzer(In).LayoutHeight;
  In.WaveformHeight = WaveformHeightOf(false);
  EXPECT_EQ(Double - ArrangeAnalyzer(In).LayoutHeight, 513 - 201);
  // Without auto height the client keeps its own; the desktop limits all.
  In.AutoHeight = false;
  In.ClientHeight = 400;
  EXPECT_EQ(ArrangeAnalyzer(In).ClientHeight, 400);
  In.DesktopHeight = 300;
  EXPECT_EQ(ArrangeAnalyzer(In).LayoutHeight, 220);
  EXPECT_TRUE(AnalyzerAutoHeight(871, 900));
  EXPECT_FALSE(AnalyzerAutoHeight(700, 900));
}

// A desktop too low for the views in one column: the window takes them in
// more columns, as wide as the screen allows, and keeps its own width
// where they fit or no wider one helps.
TEST(AnalyzerLayout, ALowDesktopTakesTheViewsInMoreColumns) {
  enum TViews { Usual, Scopes, All };
  const struct {
    int32_t Desktop, Screen;
    TViews Views;
    int32_t Width;
    bool Fits;
  } Cases[] = {
      {1080, 1920, Usual, 653, true},  // the averages alone fit
      {800, 1280, Usual, 653, true},
      {800, 1280, Scopes, 1040, true},  // two whole scope columns
      {700, 1280, Scopes, 1280, true},  // three
      {800, 900, Scopes, 900, true},    // as wide as the screen
      {800, 653, Scopes, 653, false},   // no wider one
      {800, 1280, All, 1280, false},    // cut least
      {800, 1920, All, 1556, true},
  };
  for (const auto& C : Cases) {
    TAnalyzerLayoutInput In = AllOn(653);
    if (C.Views != All) {
      In.On.fill(false);
      for (V View : {V::Averages, V::Swatches}) In.On[size_t(View)] = true;
      if (C.Views == Scopes)
        for (V View : {V::Histogram, V::Waveform, V::Vectorscope}) In.On[size_t(View)] = true;
    }
    In.DesktopHeight = C.Desktop;
    const int32_t W = AnalyzerWidthToFit(In, C.Screen);
    EXPECT_EQ(W, C.Width) << C.Desktop << " " << C.Screen;
    In.WindowWidth = In.ClientWidth = W;
    const TAnalyzerLayout L = ArrangeAnalyzer(In);
    EXPECT_EQ(L.Fits, C.Fits) << C.Desktop << " " << C.Screen;
    EXPECT_EQ(L.Fits, L.NeededHeight <= L.MaxHeight) << C.Desktop << " " << C.Screen;
  }
}

}  // namespace
}  // namespace kromel
