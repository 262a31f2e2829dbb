/*
 * Computes where each analyser view, switch and the pop-up button go for a given window size and
 * set of visible views, and how tall the window has to be. Views are stacked downward in a fixed
 * order into up to three columns; Break starts a new column once the current height passes an even
 * share of the estimated total. AnalyzerWidthToFit reruns the layout at wider widths to find one
 * that fits the desktop.
 */
#include "session/analyzer_layout.h"

#include <algorithm>

namespace kromel {

namespace {

constexpr int32_t HistogramHeight = 200;
constexpr int32_t CurvesWidth = 256, CurvesHeight = 276;
constexpr int32_t CircleSide = 256;
constexpr int32_t AveragesWidth = 256, AveragesHeight = 100;
constexpr int32_t SortWidth = 256, SortHeight = 50;
constexpr int32_t StatisticsHeight = 154;
constexpr int32_t GradientHeight = 130;
constexpr int32_t SwatchRowHeight = 34, SwatchCaptionHeight = 15;

}  // namespace

TAnalyzerLayout ArrangeAnalyzer(const TAnalyzerLayoutInput& In) {
  TAnalyzerLayout L;
  auto On = [&](TAnalyzerView V) { return In.On[size_t(V)]; };
  auto& P = L.Panels;
  auto At = [&](TAnalyzerView V) -> TAnalyzerRect& { return P[size_t(V)]; };

  // The switch rows.
  const bool Wide = In.WindowWidth >= AnalyzerOneRowWidth;
  constexpr TAnalyzerView RowOrder[] = {
      TAnalyzerView::Histogram, TAnalyzerView::Waveform,   TAnalyzerView::Vectorscope,
      TAnalyzerView::Averages,  TAnalyzerView::ColorSort,  TAnalyzerView::ColorCircle,
      TAnalyzerView::LutCurves, TAnalyzerView::Statistics, TAnalyzerView::GradientAnalyzer};
  // Wide windows put the view switches on the top line (y 3) beside the swatch switch; narrower
  // ones move them to a second line (y 26), and ContentTop moves down by the same 25 pixels.
  const int32_t RowX = Wide ? 276 : 1, RowY = Wide ? 3 : 26;
  for (size_t I = 0; I < std::size(RowOrder); ++I)
    L.Switches[size_t(RowOrder[I])] = {RowX + int32_t(I) * AnalyzerSwitchWidth, RowY};
  L.Switches[size_t(TAnalyzerView::Swatches)] = {240, 3};
  L.PopupButton = Wide ? TAnalyzerPoint{601, 3} : TAnalyzerPoint{302, 3};
  L.ContentTop = Wide ? 26 : 51;
  L.ScopeWidth = std::clamp(In.WindowWidth - 16, 1, AnalyzerMaxScope);

  const int32_t Client = std::max(1, In.ClientWidth);
  int32_t Cw = std::min(Client, AnalyzerMaxScope);
  // More than 1044 pixels wide gives 3 columns, more than 768 gives 2, and anything else gives 1.
  L.Columns = In.WindowWidth > 1044 ? 3 : In.WindowWidth > 768 ? 2 : 1;
  std::array<int32_t, 3> Y{L.ContentTop, L.ContentTop, L.ContentTop};
  int32_t X = 0, Column = 0;

  // The estimated heights, in their own order; a view that is off counts 0.
  const int32_t Estimates[] = {
      On(TAnalyzerView::Histogram) ? HistogramHeight : 0,
      On(TAnalyzerView::Waveform) ? In.WaveformHeight : 0,
      On(TAnalyzerView::Vectorscope) ? AnalyzerMaxScope : 0,
      On(TAnalyzerView::Averages) ? 276 : 0,
      On(TAnalyzerView::ColorSort) && !On(TAnalyzerView::Averages) ? 256 : 0,
      On(TAnalyzerView::LutCurves) ? 100 : 0,
      On(TAnalyzerView::Statistics) && !On(TAnalyzerView::LutCurves) ? 50 : 0,
      On(TAnalyzerView::ColorCircle) ? 140 : 0,
      On(TAnalyzerView::GradientAnalyzer) ? 120 : 0};
  int32_t Total = 0;
  for (int32_t E : Estimates) Total += E;
  size_t Placed = 0;
  // A is the first column's height, plus the second's once past the first. A break happens when a
  // third of the next estimate added to A exceeds Total / Columns: with Total 900 in 3 columns the
  // share is 300, so A 280 and a next estimate of 90 give 30 + 280 = 310, and the next view starts
  // a new column.
  auto Break = [&] {
    if (L.Columns == 1 || Column == L.Columns - 1) return;
    const int32_t A = Y[0] + (Column != 0 ? Y[1] : 0);
    const int32_t E = Placed < std::size(Estimates) ? Estimates[Placed] : 0;
    if (E / 3 + A > Total / L.Columns) {
      X += Cw;
      ++Column;
      // A middle column gets the width left after one maximum scope width, split among the columns
      // still to come; the last column takes everything right of X, and at least 1.
      Cw = Column == L.Columns - 1 ? Client - X : (Client - AnalyzerMaxScope) / (L.Columns - Column);
      Cw = std::max(Cw, 1);
    }
  };
  auto Place = [&](TAnalyzerView V, int32_t Top, int32_t Width, int32_t Height) {
    At(V) = {X, Top, Width, Height, true};
    ++Placed;
  };

  const int32_t ScopeW = std::min(Cw, L.ScopeWidth);
  if (On(TAnalyzerView::Histogram)) {
    Place(TAnalyzerView::Histogram, Y[Column], ScopeW, HistogramHeight);
    Y[Column] += HistogramHeight;
  }
  if (On(TAnalyzerView::Waveform)) {
    Place(TAnalyzerView::Waveform, Y[Column] + 2, std::min(Cw, L.ScopeWidth), In.WaveformHeight);
    Y[Column] += In.WaveformHeight + 4;
  }
  Break();
  if (On(TAnalyzerView::Vectorscope)) {
    const int32_t Side = std::min(Cw, AnalyzerMaxScope);
    L.VectorscopeSize = Side;
    Place(TAnalyzerView::Vectorscope, Y[Column] + 2, Side, Side);
    Y[Column] += Side + 5;
  }
  Break();
  // CurvesColumn records where the curves went, so the colour circle is put beside them only when
  // no break has moved it to another column.
  const int32_t CurvesColumn = Column;
  if (On(TAnalyzerView::LutCurves)) {
    Place(TAnalyzerView::LutCurves, Y[Column] + 2, CurvesWidth, CurvesHeight);
    Y[Column] += CurvesHeight + 5;
  }
  Break();

  if (On(TAnalyzerView::ColorCircle)) {
    const TAnalyzerRect& Curves = At(TAnalyzerView::LutCurves);
    // Beside the curves only when the column is wider than 511, enough for the 256-wide curves
    // plus the 256-wide circle; otherwise the circle is stacked below.
    if (On(TAnalyzerView::LutCurves) && CurvesColumn == Column && Cw > 511) {
      At(TAnalyzerView::ColorCircle) = {Curves.Left + Curves.Width, Curves.Top, CircleSide, CircleSide, true};
    } else {
      At(TAnalyzerView::ColorCircle) = {X, Y[Column], CircleSide, CircleSide, true};
      Y[Column] += CircleSide;
    }
  }
  const int32_t AveragesColumn = Column;
  if (On(TAnalyzerView::Averages)) {
    At(TAnalyzerView::Averages) = {X, Y[Column], AveragesWidth, AveragesHeight, true};
    Y[Column] += AveragesHeight;
  } else {
    // An Averages view that is off still gets a rectangle at the current position, with height 0
    // and marked not visible.
    At(TAnalyzerView::Averages) = {X, Y[Column], AveragesWidth, 0, false};
  }
  if (On(TAnalyzerView::ColorSort)) {
    const TAnalyzerRect& Averages = At(TAnalyzerView::Averages);
    if (On(TAnalyzerView::Averages) && AveragesColumn == Column && Cw > 511) {
      At(TAnalyzerView::ColorSort) = {X + AveragesWidth, Averages.Top, SortWidth, SortHeight, true};
    } else {
      At(TAnalyzerView::ColorSort) = {X, Y[Column], SortWidth, SortHeight, true};
      Y[Column] += SortHeight;
    }
  }
  if (On(TAnalyzerView::Statistics)) {
    At(TAnalyzerView::Statistics) = {X, Y[Column], Cw, StatisticsHeight, true};
    Y[Column] += StatisticsHeight;
  }
  if (On(TAnalyzerView::GradientAnalyzer)) {
    At(TAnalyzerView::GradientAnalyzer) = {X, Y[Column], Cw, GradientHeight, true};
    Y[Column] += GradientHeight;
  }

  // The swatches below the first column; the window is as high as its
  // highest column, so no view of another column is cut off.
  const int32_t Limit = std::max(L.ContentTop, In.DesktopHeight - 80);
  const int32_t Others = std::max(Y[1], Y[2]);
  const int32_t SwatchTop = std::min(std::max(Y[0], L.ContentTop), Limit);
  // H0 is the height without swatches and H the height with them, both capped at Limit. With Y[0]
  // 500, another column at 600 and two swatch rows with a caption, Y[0] grows by 68 + 15 + 10 = 93
  // to 593, so H stays 600.
  const int32_t H0 = std::min(std::max({Y[0], Others, L.ContentTop}), Limit);
  if (On(TAnalyzerView::Swatches))
    Y[0] += In.SwatchRows * SwatchRowHeight + (In.SwatchCaption ? SwatchCaptionHeight : 0) + 10;
  const int32_t H = std::min(std::max({Y[0], Others, L.ContentTop}), Limit);
  L.MinHeight = H0 + 45;
  L.MaxHeight = H + 45;
  L.NeededHeight = std::max({Y[0], Others, L.ContentTop}) + 45;
  // NeededHeight is not capped, so Fits compares it with Limit plus the same 45.
  L.Fits = L.NeededHeight <= Limit + 45;
  // With AutoHeight the client height follows the layout plus 5; otherwise the caller's height is
  // kept and the swatches stretch to fill it, at least 30 high.
  L.ClientHeight = In.AutoHeight ? H + 5 : In.ClientHeight;
  At(TAnalyzerView::Swatches) = {0, SwatchTop, std::min(Client, AnalyzerMaxScope),
                                 std::max(L.ClientHeight - SwatchTop, 30), On(TAnalyzerView::Swatches)};
  L.LayoutHeight = H;
  return L;
}

int32_t AnalyzerWidthToFit(TAnalyzerLayoutInput In, int32_t ScreenWidth) {
  const int32_t Own = In.WindowWidth, Widest = std::min(ScreenWidth, AnalyzerMaxWidth);
  const TAnalyzerLayout Here = ArrangeAnalyzer(In);
  if (Here.Fits) return Own;
  int32_t Best = Own, Least = Here.NeededHeight;
  // Two whole scope columns, then the widest window.
  for (const int32_t Width : {AnalyzerTwoColumnsWidth, AnalyzerMaxWidth}) {
    const int32_t W = std::min(Width, Widest);
    if (W <= Own) continue;
    In.WindowWidth = In.ClientWidth = W;
    const TAnalyzerLayout L = ArrangeAnalyzer(In);
    // The first wider width that fits wins; otherwise the width with the smallest needed height,
    // and the current width when no wider one needs less.
    if (L.Fits) return W;
    if (L.NeededHeight < Least) {
      Least = L.NeededHeight;
      Best = W;
    }
  }
  return Best;
}

}  // namespace kromel
