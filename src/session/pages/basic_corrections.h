// The basic corrections panel without widgets: the white balance by the
// picker and by the automatic button, the colour a pick is measured in,
// the knob swap of the log input and its custom curve, and the log
// input's maximum colour, chosen or found in the image. The knobs themselves are bound controls.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "session/pages/page_model.h"

namespace kromel {

class TSwatchList;

// Where the gains fade toward white, a pick's knobs may go past those that
// neutralise the colour's own cast (natural log of a channel's ratio to
// green) by at most that cast and this much: the darkest greys of that
// cast, where the gains act in full, end no further past neutral than
// they started.
constexpr double WhiteBalanceOvershootSlack = 0.015;

// The basic unit's gains of a knob position (0..1, 0.5 neutral).
float TemperatureGainOf(float Position);
float TintGainOf(float Position);
float ExposureGainOf(float Position);

// R, G, B (0..1) through the preset's log decoding and basic unit, a LUT
// of Levels per side looked up tetrahedrally, the basic unit's channel
// offsets left out (and, with Neutral, its white balance and exposure);
// the calculator sets the unit's run fields again on its next run.
void ThroughInputStages(TKromelSession& Session, float& R, float& G, float& B, int32_t Levels,
                        bool Neutral);

class TBasicCorrections : public TControlListener {
 public:
  explicit TBasicCorrections(TPageContext& Context);

  // The log curves rebuild the mask; "Load Custom 1DLUT" is taken here.
  bool ControlChanging(TController& Control, TControlEvent Event, bool User) override;

  // Color (BGRA, blue lowest) as linear 0..1 RGB: ThroughInput, after the
  // log decoding and the basic tone controls but before the white balance
  // and the exposure; otherwise decoded by the image's colour space.
  void GetWhiteBalanceSourceRGB(uint32_t Color, float& R, float& G, float& B,
                                bool ThroughInput) const;
  // Makes Color neutral, one step "White balance pick": with temperature
  // and tint, or (ThroughInput) where those gains, which fade toward
  // white, would leave another grey of the colour's light further from
  // neutral than it was, with the channel mixer's input gains, which do
  // not fade, and the knobs neutral. False, with one message and nothing
  // changed, when the colour is too dark or too saturated to measure, or
  // (ThroughInput) has a clipped channel, whose true level is unknown.
  bool SetWhiteBalanceFromColor(uint32_t Color, bool ThroughInput);
  // The same from a measured linear colour, the knobs set from it alone.
  // A white balance an earlier pick left in the switched-on mixer's input
  // gains is taken out in the same step: the mixer that pick found comes
  // back as it was when this panel made it.
  bool SetWhiteBalanceFromSource(float R, float G, float B);
  // The neutral average of the image (mask source stage) made neutral.
  bool AutoWhiteBalance();

  // The picker switch: on takes the mouse from the tools; off resets the
  // pickers.
  void SetPicker(bool On);
  bool PickerOn() const { return Context.Tools.WhiteBalancePicker; }

  // A log input curve is chosen: the exposure knob shows instead of the
  // brightness knob.
  bool LogInput() const;
  // "Load Custom 1DLUT": the file (none when empty or unreadable) becomes
  // the custom curve; the selection then always moves to "Custom", one
  // step "Switch Log decoding".
  void LoadCustomInputLut(const std::string& FileName);
  // Asks for the custom curve's file when the user chooses "Load Custom
  // 1DLUT" (empty: none chosen). Set by the panel on screen.
  std::function<std::string()> AskCustomInputLut;

  // The log input's maximum colour (TColor), where the sensor clipped.
  int32_t LogMaximumColor() const;
  // The colour chosen in the plate's dialog (-1: black), one step "Set LOG
  // clipping color".
  void SetLogMaximumColor(int32_t Color);
  // The brightest 2 x 2 block of the image, isolated bright pixels left
  // out, becomes the maximum colour; false without an image.
  bool AutoMaximum();
  // A press on the plate: the mask and the image are made again.
  void LogMaximumPressed();
  // The plate dialog's custom colours: the global swatches (TColor).
  std::vector<uint32_t> LogMaximumCustomColors() const;

  // The analyzer's swatches (none: no custom colours).
  const TSwatchList* Swatches = nullptr;

 private:
  // AR, AG, AB (measured without the white balance) become the apparent
  // colour whose knobs make Color, run through the input stages with the
  // white balance, grey; false when none within twice the colour's own
  // cast does. A colour whose own cast is beyond the knobs is left as it was
  // (true). The knobs are tried on the basic unit and put back.
  bool NeutraliseThroughFade(uint32_t Color, float& AR, float& AG, float& AB);
  // On P, the edit's preset: the measured colour made neutral by the
  // mixer's input gains, none below 1 (its brightest channel keeps its
  // level and clipped whites stay white), ahead of the user's matrix, the
  // knobs neutral and the mixer switched on.
  void BalanceInMixer(TKromelPreset& P, float R, float G, float B);
  // On P: the gains a pick left in the switched-on mixer go.
  void TakeBalanceOutOfMixer(TKromelPreset& P);
  void SetMaximum(const std::string& Step, int32_t Color);

  // A pick's gains in the mixer: the X, Y and Z of the mixer's three dots
  // and its switch before the pick, and the dots the pick left.
  struct TMixerPick {
    std::array<int32_t, 9> Before{}, After{};
    bool WasOn = false;
  };
  // The newest pick whose dots P's switched-on mixer still holds.
  const TMixerPick* MixerPickIn(const TKromelPreset& P) const;
  std::vector<TMixerPick> FMixerPicks;

  TPageContext& Context;
  TController* FInputLog = nullptr;
  TController* FOutputLog = nullptr;
};

}  // namespace kromel
