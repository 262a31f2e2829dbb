// The equaliser plot's model: the frequency and gain axes and their
// inverses, band hit tests, the sub-controller values, and band editing
// by drag, right click and wheel.
#include "controls/eq_frequency_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kromel {
namespace {

// A plot of Width x Height with band 0 at 1 kHz, 0 dB and band 1 at 100 Hz,
// +9 dB.
struct TPlot {
  explicit TPlot(int32_t Width = 734, int32_t Height = 202) {
    P.SetSize(Width, Height);
    P.EQBands[0].Frequency = 1000;
    P.EQBands[1].Frequency = 100;
    P.EQBands[1].Gain = 9;
  }
  TEQFrequencyPlotControl P;
};

TEST(EQFrequencyPlot, AxesMapBothWays) {
  TPlot T;
  TEQFrequencyPlotControl& P = T.P;
  EXPECT_EQ(P.PlotLeft, 1);
  EXPECT_EQ(P.PlotWidth, 732);
  EXPECT_EQ(P.PlotHeight, 200);
  EXPECT_EQ(P.XToFreq(P.PlotLeft), 30);
  EXPECT_EQ(P.XToFreq(P.PlotLeft + P.PlotWidth), 20000);
  EXPECT_EQ(P.XToFreq(P.PlotLeft + P.PlotWidth + 40), 20000);
  EXPECT_EQ(P.XToFreq(-500), 20);
  // The axis ends, and nothing left of the plot or beyond its right edge.
  EXPECT_EQ(P.FreqToX(30), P.PlotLeft);
  EXPECT_EQ(P.FreqToX(20000), P.PlotLeft + P.PlotWidth);
  EXPECT_EQ(P.FreqToX(96000), P.PlotLeft + P.PlotWidth);
  EXPECT_EQ(P.FreqToX(25), P.PlotLeft);
  EXPECT_EQ(P.FreqToX(19), 0);
  // Where whole hertz tell every pixel apart (a plot 128 wide), FreqToX
  // undoes XToFreq at every pixel.
  TPlot Small(130, 50);
  for (int32_t X = Small.P.PlotLeft; X <= Small.P.PlotLeft + Small.P.PlotWidth; ++X)
    EXPECT_EQ(Small.P.FreqToX(float(Small.P.XToFreq(X))), X) << X;
  // Wider, it is monotonic and a pixel off at most at the crowded low end.
  for (int32_t X = P.PlotLeft; X <= P.PlotLeft + P.PlotWidth; ++X)
    EXPECT_NEAR(P.FreqToX(float(P.XToFreq(X))), X, X < 150 ? 2 : 0) << X;
  // Gain: 0 dB in the middle, the view range at the edges.
  EXPECT_EQ(P.GainToY(0), P.PlotTop + 100);
  EXPECT_EQ(P.GainToY(24), P.PlotTop);
  EXPECT_EQ(P.GainToY(-24), P.PlotTop + P.PlotHeight);
  EXPECT_FLOAT_EQ(P.YToGain(P.PlotTop), 24);
  EXPECT_FLOAT_EQ(P.YToGain(P.PlotTop + 100), 0);
  EXPECT_FLOAT_EQ(P.YToGain(P.GainToY(12)), 12);
}

TEST(EQFrequencyPlot, TinyPlotsDivideByNothing) {
  for (int32_t Size : {0, 1, 2, 3}) {
    TPlot T(Size, Size);
    TEQFrequencyPlotControl& P = T.P;
    for (int32_t X = -2; X <= 4; ++X) {
      const int32_t F = P.XToFreq(X);
      EXPECT_GE(F, 20) << Size;
      EXPECT_LE(F, 20000) << Size;
      EXPECT_TRUE(std::isfinite(P.YToGain(X))) << Size;
      (void)P.FreqToX(float(F));
      (void)P.BandAt(X, X);
    }
    P.MouseDown(TPressButton::Left, 1, 1);
    P.MouseMove(0, -5);
    P.MouseWheel(120, 1, 1);
    P.MouseUp();
  }
}

TEST(EQFrequencyPlot, BandsUnderTheMouse) {
  TPlot T;
  TEQFrequencyPlotControl& P = T.P;
  const int32_t X0 = P.FreqToX(1000), Y0 = P.GainToY(0);
  EXPECT_EQ(P.BandAt(X0, Y0), 0);
  EXPECT_EQ(P.BandAt(X0 + 5, Y0 - 4), 0);  // 9 away
  EXPECT_EQ(P.BandAt(X0 + 5, Y0 - 5), -1);  // 10 away
  EXPECT_EQ(P.BandAt(P.FreqToX(100), P.GainToY(9)), 1);
  // Bands beyond NumBands are not found.
  P.EQBands[6].Frequency = 5000;
  EXPECT_EQ(P.BandAt(P.FreqToX(5000), Y0), -1);
  P.SetNumBands(8);
  EXPECT_EQ(P.BandAt(P.FreqToX(5000), Y0), 6);
  // Two bands at one point: the first.
  P.EQBands[7] = P.EQBands[6];
  EXPECT_EQ(P.BandAt(P.FreqToX(5000), Y0), 6);
}

TEST(EQFrequencyPlot, SubControllerValues) {
  TPlot T;
  TEQFrequencyPlotControl& P = T.P;
  EXPECT_EQ(P.ControllersCount, 1);  // the values at creation set no count
  P.SetNumBands(6);
  EXPECT_EQ(P.ControllersCount, 12);
  EXPECT_FLOAT_EQ(P.GetSubControllerValueS(12), -1);
  EXPECT_FLOAT_EQ(P.GetSubControllerValueS(-1), -1);
  EXPECT_FLOAT_EQ(P.GetSubControllerValueS(3), 0.75f);  // band 1's 9 dB
  EXPECT_NEAR(P.GetSubControllerValueS(0), std::log2(1000.0 / 30) / std::log2(20000.0 / 30), 1e-6);
  EXPECT_FLOAT_EQ(P.GetSubControllerValueS(4), 0);  // a band at 0 Hz
  // Without a controller number nothing changes.
  P.SetSubControllerValueS(3, 0.25f);
  P.SetSubControllerValueS(2, 1);
  EXPECT_FLOAT_EQ(P.EQBands[1].Gain, 9);
  EXPECT_EQ(P.EQBands[1].Frequency, 100);
  int Repaints = 0;
  P.OnRepaint = [&] { ++Repaints; };
  P.SetControllerNumber(40);
  P.SetSubControllerValueS(3, 0.25f);
  EXPECT_FLOAT_EQ(P.EQBands[1].Gain, -9);
  P.SetSubControllerValueS(2, 1);
  EXPECT_EQ(P.EQBands[1].Frequency, 20000);
  P.SetSubControllerValueS(2, 0);
  EXPECT_EQ(P.EQBands[1].Frequency, 30);
  P.SetSubControllerValueS(12, 0.5f);  // outside: nothing
  EXPECT_EQ(Repaints, 3);
  // Three per band: the third is the poles, or the width when poles are
  // not editable.
  P.SetControllersPerBand(3);
  EXPECT_EQ(P.ControllersCount, 18);
  P.SetSubControllerValueS(5, 0.6f);
  EXPECT_EQ(P.EQBands[1].Poles, 1);
  EXPECT_FLOAT_EQ(P.GetSubControllerValueS(5), 1);
  P.EditablePoles = false;
  P.SetSubControllerValueS(5, 0.3f);
  EXPECT_FLOAT_EQ(P.EQBands[1].Width, 0.3f);
  EXPECT_FLOAT_EQ(P.GetSubControllerValueS(5), 0.3f);
}

TEST(EQFrequencyPlot, MouseEditsBands) {
  TPlot T;
  TEQFrequencyPlotControl& P = T.P;
  P.SetControllerNumber(100);
  struct TCall {
    int32_t Number;
    float Value;
  };
  std::vector<TCall> Calls;
  P.OnControllerChange = [&](void*, int32_t N, float V) { Calls.push_back({N, V}); };
  std::vector<float> Gains, Freqs, Hover, Moves;
  P.OnGainChange = [&](int32_t B, float V) { Gains.push_back(float(B * 1000) + V); };
  P.OnFrequencyChange = [&](int32_t, float V) { Freqs.push_back(V); };
  P.OnMouseMoveFrequency = [&](int32_t, float V) { Moves.push_back(V); };
  P.OnBandHover = [&](int32_t B) { Hover.push_back(float(B)); };

  // Hovering reports a band when it changes only.
  const int32_t X1 = P.FreqToX(100), Y1 = P.GainToY(9);
  P.MouseMove(X1, Y1);
  P.MouseMove(X1 + 1, Y1);
  P.MouseMove(X1 + 60, Y1);
  EXPECT_EQ(Hover, (std::vector<float>{1, -1}));
  EXPECT_EQ(Moves.size(), 3u);
  EXPECT_FLOAT_EQ(Moves[0], float(P.XToFreq(X1)));

  // A drag above the top stops at +18 dB; frequency then gain reported.
  P.MouseDown(TPressButton::Left, X1, Y1);
  EXPECT_TRUE(P.Dragging);
  EXPECT_EQ(P.SelectedBand, 1);
  P.MouseMove(P.FreqToX(2000), -40);
  EXPECT_FLOAT_EQ(P.EQBands[1].Gain, 18);
  EXPECT_EQ(P.EQBands[1].Frequency, P.XToFreq(P.FreqToX(2000)));
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_EQ(Calls[0].Number, 102);
  EXPECT_EQ(Calls[1].Number, 103);
  EXPECT_FLOAT_EQ(Calls[1].Value, 1);
  EXPECT_EQ(Gains, std::vector<float>{1018});
  P.MouseMove(P.FreqToX(2000), 10000);
  EXPECT_FLOAT_EQ(P.EQBands[1].Gain, -18);
  P.MouseUp();
  EXPECT_FALSE(P.Dragging);
  const std::vector<float> HoverBefore = Hover;

  // A right click 10 or more away changes nothing; on a band it toggles
  // the poles.
  Calls.clear();
  const int32_t X0 = P.FreqToX(1000), Y0 = P.GainToY(0);
  P.MouseDown(TPressButton::Right, X0 + 10, Y0);
  P.MouseDown(TPressButton::Right, X0 + 6, Y0 + 4);
  EXPECT_EQ(P.EQBands[0].Poles, 0);
  EXPECT_TRUE(Calls.empty());
  P.MouseDown(TPressButton::Right, X0 + 3, Y0 - 3);
  EXPECT_EQ(P.EQBands[0].Poles, 1);
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].Number, 102);
  EXPECT_FLOAT_EQ(Calls[0].Value, 1);
  P.MouseDown(TPressButton::Right, X0, Y0);
  EXPECT_EQ(P.EQBands[0].Poles, 0);
  EXPECT_FALSE(P.Dragging);

  // The wheel: 120 x 0.0001 a notch, kept within 0..1.
  Calls.clear();
  P.MouseWheel(120, X0, Y0);
  EXPECT_FLOAT_EQ(P.EQBands[0].Width, 0.012f);
  P.MouseWheel(-360, X0, Y0);
  EXPECT_FLOAT_EQ(P.EQBands[0].Width, 0);
  P.MouseWheel(120 * 100, X0, Y0);
  EXPECT_FLOAT_EQ(P.EQBands[0].Width, 1);
  P.MouseWheel(120, X0 + 30, Y0);  // no band there
  EXPECT_EQ(Calls.size(), 3u);
  EXPECT_EQ(Calls[0].Number, 102);
}

}  // namespace
}  // namespace kromel
