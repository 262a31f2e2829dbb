// The mask page's model: the channel, method and destination selectors
// with what each shows, the three mask curves with their switches and the
// histograms behind them, reset and randomise, invert and preview, the
// reference colour and its hue and saturation steps, the 3D HSL mask
// commands and its turning picture; on the image, the mask colour picker,
// the HSL picks, the 3D HSL mask paint and the picks on the mask curve,
// with the picked colour's markers on the mask curves.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "controls/controller.h"
#include "session/pages/page_model.h"
#include "session/session_tools.h"

namespace kromel {

struct TImage32;
class TMaskAdjustments;
class TRawBitmap;

// What the page shows for a channel (`MaskType`) and a destination.
struct TMaskLayout {
  bool Method = true;       // the method selector: not for destinations 7, 8
  bool Reference = false;   // colour plate, picker, H-/H+/S-/S+: channels 12..17
  bool Panel3D = false;     // 3D mask buttons and the HSL picture: channel 22
  bool Curve1 = true;       // the first curve box: every channel but 22
  bool Curves23 = false;    // the second and third boxes and the switches: 20, 21
  bool Circular = false;    // the first curve wraps round: 9, 20, 21
  int32_t Curve1Height = 230;  // 80 while the second box shows
};
TMaskLayout MaskLayoutFor(int32_t Channel, int32_t Destination);

// The reference colour's steps (TColor, red lowest): the HSP2 hue by
// 0.005 (wrapping round), the saturation by 0.01 (within 0..1).
enum class TMaskNudge { HueMinus, HuePlus, SatMinus, SatPlus };
int32_t NudgeMaskReference(int32_t Color, TMaskNudge Nudge);

// The 3D HSL mask commands, with their undo steps.
enum class TMask3DCommand { Expand, Contract, Clear, Fill, Smooth, Sharpen, Invert };

// First and last non-empty bin of a histogram; 0 .. count - 1 when the
// searches cross (the upward one stops at count - 1, the downward at 1).
void MaskHistogramRange(const std::vector<float>& Histogram, int32_t& Low, int32_t& High);

class TMaskPage : public TPageModel {
 public:
  // The page's id in the page catalogue.
  static constexpr TPageId Id = TPageId::Mask;
  explicit TMaskPage(TPageContext& Context);
  ~TMaskPage() override;
  bool PicksReferenceColour() const override { return false; }
  void ColourPress(const TColourPress& Press) override;
  void ColourDrag(const TColourPress& Drag) override;
  bool DragActive() const override { return FPaint.Active(); }
  bool ColourRelease() override;
  void PickerMoved() override;

  TKromelSession& Session() const { return Context.Session; }
  // The edit path; read-only through a const page.
  TSessionPresets& Presets() { return Context.Presets(); }
  const TSessionPresets& Presets() const { return Context.Presets(); }
  const TMaskAdjustments* Unit() const;
  // The same in the preset an edit hands over.
  static TMaskAdjustments* Unit(TKromelPreset& P);
  int32_t Channel() const;
  int32_t Destination() const;
  TMaskLayout Layout() const { return MaskLayoutFor(Channel(), Destination()); }

  // ---- handlers
  // A channel, method or destination was chosen (the bound selectors call
  // it): "Switch Mask channel".
  void SelectorChanged();
  // Curve box Curve's (0..2) editor shows its curve of the preset while
  // the link lives.
  std::unique_ptr<TCurveLink> LinkEditor(int32_t Curve, TCurveEditor& Editor);
  // A drag step of curve box Curve (0..2): its editor's proposal; the end
  // records "Mask curve change".
  void CurveChanged(int32_t Curve, const TEnvelopeDots& Proposal);
  void CurveChangeEnd(TGestureKind Gesture = TGestureKind::Drag, const void* Key = nullptr);
  // "Reset Mask curve": the 3D mask cleared, the curves full, the page off.
  void ResetCurves();
  // "Randomize mask": one of the channels red .. RGBW white and a random
  // ramp over the histogram's range.
  void Randomize();
  // H-, H+, S-, S+: "Change Mask Reference color".
  void Nudge(TMaskNudge Nudge);
  void Command3D(TMask3DCommand Command);
  // The mask colour picker switch (the on-image tools step aside).
  void SetPicker(bool On);

  // ---- pictures
  // The mask key image's histograms (three for HSP and LCH), its range.
  void UpdateHistogram();
  std::array<std::vector<float>, 3> Histograms;
  int32_t HistogramLow = 0, HistogramHigh = 255;
  // Curve box Box's background at W x H: the scale round the reference
  // colour with the histogram over it. False without a size.
  bool DrawCurveBackground(int32_t Box, int32_t W, int32_t H, TRawBitmap& Bitmap) const;
  // The HSL picture's turn in degrees (the drag's horizontal amount).
  int32_t Rotation = 0;
  // The 3D mask LUT as the HSL picture, W x H, tilted by YShift (0..300).
  bool DrawHSLMask(TImage32& Image, int32_t W, int32_t H, int32_t YShift) const;

  // The random draw: 0 .. N - 1.
  std::function<int32_t(int32_t)> Random;
  // The selectors or the curves changed what the page shows.
  std::function<void()> OnLayoutChanged;
  // The selectors, switches and the reference plate: a user's change
  // rebuilds the mask as the page's own step.
  bool ControlChanging(TController& Control, TControlEvent Event, bool User) override;

 private:
  void BindControls();
  // Change through the edit path as a drag step, the mask rebuilt, then
  // one step named Step (none while Step is empty).
  bool MaskEdit(const std::string& Step, int32_t Level, const std::function<bool(TMaskAdjustments&)>& Change,
                bool Notify = false);
  // The controls whose user changes the page records itself.
  std::vector<std::pair<TController*, std::function<void()>>> FRows;
  TMaskBoxPaint FPaint;
};

}  // namespace kromel
