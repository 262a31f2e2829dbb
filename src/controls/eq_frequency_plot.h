// The equaliser plot's model: up to eight bands, each a point (frequency on
// a log axis of 30 Hz..20 kHz across the width, gain in dB across the
// height) with a width and a pole setting, edited by dragging (frequency
// and gain), the wheel (width) and a right click (poles). Every band value
// is a sub-controller: index band * ControllersPerBand + k, k 0 the
// frequency, 1 the gain, 2 the poles or the width.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "audio/iir_filter.h"
#include "controls/control_input.h"
#include "controls/controller.h"
#include "images/image32.h"

namespace kromel {

struct TEQParameter {
  int32_t Frequency = 0;  // Hz
  float Gain = 0;         // dB
  float Width = 0;        // 0..1
  int32_t Poles = 0;      // 0 or 1
};

class TEQFrequencyPlotControl : public TController {
public:
  static constexpr int32_t MaxBands = 8;

  explicit TEQFrequencyPlotControl(std::string Name = {}, std::string Caption = {});
  std::string ClassName() const override { return "TEQFrequencyPlot"; }

  // Drawn under the plot; the plot draws nothing else of its own.
  TImage32 BackBitmap;
  // One filter per band, kept for the owner (identity at creation).
  std::array<TIIRCoeffs, MaxBands> BandCoeffs{};
  std::array<TEQParameter, MaxBands> EQBands{};
  // dB from the middle to the top or bottom edge.
  float ViewDBRange = 24;
  // The largest gain a band takes (either sign).
  float GainDBRange = 18;
  float MinFreq = 30, MaxFreq = 20000;
  // The client area less one pixel on each side.
  int32_t PlotWidth = 0, PlotHeight = 0, PlotLeft = 1, PlotTop = 1;
  int32_t SelectedBand = 0;
  bool Dragging = false;
  bool HighlightSelected = true;
  int32_t MouseX = 0, MouseY = 0;
  std::function<void(int32_t Band, float Value)> OnGainChange;
  std::function<void(int32_t Band, float Value)> OnFrequencyChange;
  std::function<void(int32_t Band, float Value)> OnMouseMoveFrequency;
  int32_t SampleRate = 44100;
  int32_t HoverBand = -1;
  bool EditablePoles = true;
  bool Editable = true;
  TColor GraphColor = 0x506030, AnalyzerColor = 0x607040, Analyzer2Color = 0x6070F0;
  std::function<void(int32_t Band)> OnBandHover;
  bool AnalyzerSolid = false;
  // Whenever the plot is to be drawn again.
  std::function<void()> OnRepaint;

  // Stored, and ControllersCount becomes NumBands x ControllersPerBand.
  int32_t NumBands() const { return FNumBands; }
  void SetNumBands(int32_t Value);
  int32_t ControllersPerBand() const { return FControllersPerBand; }
  void SetControllersPerBand(int32_t Value);

  // The control's size in pixels; the plot area follows.
  void SetSize(int32_t Width, int32_t Height);
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }

  // 0 below 20 Hz; else PlotLeft .. PlotLeft + PlotWidth, the inverse of
  // XToFreq.
  int32_t FreqToX(float Frequency);
  // Hz at X, rounded, 20..20000.
  int32_t XToFreq(int32_t X) const;
  int32_t GainToY(float Gain) const;
  float YToGain(int32_t Y) const;
  // The band whose point is nearest to (X, Y) by |dx| + |dy| below 10; -1.
  int32_t BandAt(int32_t X, int32_t Y);

  float GetSubControllerValueS(int32_t Index) const override;
  void SetSubControllerValueS(int32_t Index, float Value) override;

  void MouseDown(TPressButton Button, int32_t X, int32_t Y);
  void MouseMove(int32_t X, int32_t Y);
  void MouseUp();
  // Delta 120 a notch at client (X, Y).
  void MouseWheel(int32_t Delta, int32_t X, int32_t Y);

private:
  int32_t Bands() const;
  float BandValue(int32_t Band, int32_t K) const;
  void Report(int32_t Band, int32_t K);
  void Repaint();
  int32_t FNumBands = 6;
  int32_t FControllersPerBand = 2;
  int32_t FWidth = 0, FHeight = 0;
};

}  // namespace kromel
