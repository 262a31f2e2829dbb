/*
 * Maps each band's frequency onto a log2 axis from MinFreq to MaxFreq across the plot width, and
 * its gain linearly across the height. Mouse and wheel events find the band nearest the pointer
 * and edit its entry in EQBands. Each edited value goes out through OnControllerChange at index
 * GetControllerNumber() + band * FControllersPerBand + k, normalised by BandValue;
 * SetSubControllerValueS turns such a value back into the band's field.
 */
#include "controls/eq_frequency_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio/fpu_helpers.h"
#include "controls/wave_frequency_axis.h"

namespace kromel {

TEQFrequencyPlotControl::TEQFrequencyPlotControl(std::string Name, std::string Caption)
    : TController(std::move(Name), std::move(Caption)) {
  for (TIIRCoeffs& C : BandCoeffs) C.SetIdentity();
}

void TEQFrequencyPlotControl::SetNumBands(int32_t Value) {
  FNumBands = std::clamp(Value, 0, MaxBands);
  ControllersCount = FNumBands * FControllersPerBand;
}

void TEQFrequencyPlotControl::SetControllersPerBand(int32_t Value) {
  // At least 1, so the division and modulo by FControllersPerBand in the sub-controller methods
  // never divide by zero.
  FControllersPerBand = std::max(Value, 1);
  ControllersCount = FNumBands * FControllersPerBand;
}

void TEQFrequencyPlotControl::SetSize(int32_t Width, int32_t Height) {
  FWidth = Width;
  FHeight = Height;
  // A one-pixel border on each side: width 200 gives a plot 198 wide starting at x 1.
  PlotWidth = Width - 2;
  PlotLeft = 1;
  PlotHeight = Height - 2;
  PlotTop = 1;
}

int32_t TEQFrequencyPlotControl::Bands() const { return std::clamp(FNumBands, 0, MaxBands); }

void TEQFrequencyPlotControl::Repaint() {
  if (OnRepaint) OnRepaint();
}

int32_t TEQFrequencyPlotControl::FreqToX(float Frequency) {
  // The negated test also sends NaN to 0. Between 20 Hz and MinFreq, T goes negative and is
  // clamped, giving PlotLeft.
  if (!(Frequency >= 20)) return 0;
  PlotWidth = FWidth - 2;
  const double R = std::log2(double(MaxFreq) / MinFreq);
  // With 30..20000 Hz, R is about 9.38; 1000 Hz gives T about 0.539, which is 107 pixels of a 198
  // plot, so X is 108.
  double T = R > 0 ? std::log2(double(Frequency) / MinFreq) / R : 0;
  T = std::clamp(T, 0.0, 1.0);
  return PlotLeft + NearestInt(std::max(PlotWidth, 0) * T);
}

int32_t TEQFrequencyPlotControl::XToFreq(int32_t X) const {
  FPUClearExceptions();
  const double R = std::log2(double(MaxFreq) / MinFreq);
  // PlotWidth is taken as at least 1 so a collapsed plot cannot divide by zero.
  const double F = std::exp2(R * double(X - PlotLeft) / std::max(PlotWidth, 1)) * MinFreq;
  return NearestInt(std::clamp(F, 20.0, 20000.0));
}

int32_t TEQFrequencyPlotControl::GainToY(float Gain) const {
  // Gain 0 lands mid-height and +ViewDBRange at the top. For example, 6 dB of 24 gives T 0.375,
  // which is 37 pixels of a 98 plot, so Y is 38.
  const double T = ViewDBRange != 0 ? 0.5 - double(Gain) / ViewDBRange * 0.5 : 0.5;
  return PlotTop + NearestInt(PlotHeight * T);
}

float TEQFrequencyPlotControl::YToGain(int32_t Y) const {
  return ViewDBRange * (float(Y - PlotTop) / float(std::max(PlotHeight, 1)) - 0.5f) * -2.0f;
}

int32_t TEQFrequencyPlotControl::BandAt(int32_t X, int32_t Y) {
  // Starting at 10 makes 10 the threshold. The strict comparison keeps the lower band on a tie.
  int32_t Best = -1, BestDistance = 10;
  for (int32_t B = 0; B < Bands(); ++B) {
    const int64_t D = std::llabs(int64_t(FreqToX(float(EQBands[size_t(B)].Frequency))) - X) +
                      std::llabs(int64_t(GainToY(EQBands[size_t(B)].Gain)) - Y);
    if (D < BestDistance) {
      BestDistance = int32_t(D);
      Best = B;
    }
  }
  return Best;
}

float TEQFrequencyPlotControl::BandValue(int32_t Band, int32_t K) const {
  const TEQParameter& P = EQBands[size_t(Band)];
  switch (K) {
    case 0: {
      const double R = std::log2(double(MaxFreq) / MinFreq);
      // Not clamped, so frequencies outside MinFreq..MaxFreq give values below 0 or above 1.
      if (P.Frequency <= 0 || R <= 0) return 0;
      return float(std::log2(double(P.Frequency) / MinFreq) / R);
    }
    // Maps -GainDBRange..+GainDBRange onto 0..1.
    case 1: return GainDBRange != 0 ? P.Gain / GainDBRange * 0.5f + 0.5f : 0.5f;
    case 2: return EditablePoles ? float(P.Poles) : P.Width;
    default: return 0;
  }
}

float TEQFrequencyPlotControl::GetSubControllerValueS(int32_t Index) const {
  // -1 stands for an index outside the current bands.
  if (Index < 0 || Index >= Bands() * FControllersPerBand) return -1;
  return BandValue(Index / FControllersPerBand, Index % FControllersPerBand);
}

void TEQFrequencyPlotControl::SetSubControllerValueS(int32_t Index, float Value) {
  if (GetControllerNumber() < 1) return;
  if (Index < 0 || Index >= Bands() * FControllersPerBand) return;
  TEQParameter& P = EQBands[size_t(Index / FControllersPerBand)];
  switch (Index % FControllersPerBand) {
    case 0:
      // Inverse of BandValue case 0, rounded to whole Hz; Value 0 gives MinFreq.
      P.Frequency = NearestInt(std::exp2(double(Value) * std::log2(double(MaxFreq) / MinFreq)) * MinFreq);
      break;
    case 1: P.Gain = (2 * Value - 1) * GainDBRange; break;
    case 2:
      if (EditablePoles)
        P.Poles = NearestInt(Value);
      else
        P.Width = Value;
      break;
    default: return;
  }
  Repaint();
}

void TEQFrequencyPlotControl::Report(int32_t Band, int32_t K) {
  if (OnControllerChange)
    OnControllerChange(this, GetControllerNumber() + Band * FControllersPerBand + K, BandValue(Band, K));
}

void TEQFrequencyPlotControl::MouseDown(TPressButton Button, int32_t X, int32_t Y) {
  const int32_t B = BandAt(X, Y);
  if (B < 0) return;
  if (Button == TPressButton::Left) {
    SelectedBand = B;
    Dragging = true;
    Repaint();
  } else if (Button == TPressButton::Right) {
    TEQParameter& P = EQBands[size_t(B)];
    // Any non-zero Poles becomes 0, and 0 becomes 1.
    P.Poles = P.Poles == 0 ? 1 : 0;
    Report(B, 2);
  }
}

void TEQFrequencyPlotControl::MouseMove(int32_t X, int32_t Y) {
  MouseX = X;
  MouseY = Y;
  if (OnMouseMoveFrequency) OnMouseMoveFrequency(0, float(XToFreq(X)));
  if (Dragging && SelectedBand >= 0 && SelectedBand < Bands()) {
    TEQParameter& P = EQBands[size_t(SelectedBand)];
    // Dragging sets both frequency and gain, then reports k 0 and k 1.
    P.Gain = std::clamp(YToGain(Y), -GainDBRange, GainDBRange);
    P.Frequency = XToFreq(X);
    Report(SelectedBand, 0);
    Report(SelectedBand, 1);
    if (OnGainChange) OnGainChange(SelectedBand, P.Gain);
    if (OnFrequencyChange) OnFrequencyChange(SelectedBand, float(P.Frequency));
  } else if (!Dragging && OnBandHover) {
    const int32_t B = BandAt(X, Y);
    // Notifies only when the band under the pointer changes, including to -1.
    if (B != HoverBand) {
      HoverBand = B;
      OnBandHover(B);
    }
  }
  Repaint();
}

void TEQFrequencyPlotControl::MouseUp() { Dragging = false; }

void TEQFrequencyPlotControl::MouseWheel(int32_t Delta, int32_t X, int32_t Y) {
  const int32_t B = BandAt(X, Y);
  if (B < 0) return;
  TEQParameter& P = EQBands[size_t(B)];
  // One 120 notch changes Width by 0.012.
  P.Width = std::clamp(P.Width + float(Delta) * 0.0001f, 0.0f, 1.0f);
  Report(B, 2);
}

}  // namespace kromel
