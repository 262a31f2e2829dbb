// The channel mixer page's model: the matrix of the three grid dots shown
// as text, the grid's drags, the matrix commands (reset, numeric entry,
// hue, saturation, exposure and white-balance removal, invert, auto
// offset, randomise, colour-space transform) and the ".cha" files. The
// tools on the image turn the picked colour's hue and saturation with the
// mixer, or move it by the mixer's rules.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "colour/channel_mixer.h"
#include "session/pages/page_model.h"
#include "session/session_tools_drag.h"

namespace kromel {

class TChannelMixerAdjustments;
class TRecentFiles;

// How many darkest pixels auto offset averages in an image of Pixels.
int32_t AutoOffsetPixelCount(int64_t Pixels);

class TChannelMixerPage : public TDraggingPage<TMixerHueDrag> {
 public:
  // The page's id in the page catalogue.
  static constexpr TPageId Id = TPageId::ChannelMixer;
  explicit TChannelMixerPage(TPageContext& Context);
  void ColourPress(const TColourPress& Press) override;
  // A user's bar move switches the page on (Shift links the offsets).
  bool ControlChanging(TController& Control, TControlEvent Event, bool User) override;

  const TChannelMixerAdjustments& Unit() const;
  // The same in the preset an edit hands over.
  static TChannelMixerAdjustments& Unit(TKromelPreset& P);
  // The grid's matrix (luma mode and display mode applied).
  TChannelMixerParams Matrix() const;
  // The row label ("Red:  \t  R: 100.0%  \t\tG: ...") and the total label
  // of output row Row (0 red, 1 green, 2 blue).
  std::string RowText(int32_t Row) const;
  std::string TotalText(int32_t Row) const;

  // The mixer's grid shown in Editor (the view keeps the link).
  std::unique_ptr<TEditorLink> LinkEditor(TDotGridEditor& Editor);
  // A drag step of the grid box (its editor proposes Proposal): the page
  // goes on and the preview follows; the end records "Channel mixer move".
  void GridChanged(const T2DEnvelopeDots& Proposal);
  void GridSelected(const T2DEnvelopeDots& Proposal);
  void GridChangeEnd();

  // The reset switch (Partial: a tenth of the way back, the page stays
  // on) and "Reset all" (luma mode Multiply, clip protect off, automatic
  // gamma on first).
  void Reset(bool Partial);
  void ResetAll(bool Partial);

  // Numeric entry of output row Row: the text the entry starts with, and
  // the answer applied. False (message, nothing recorded) when the answer
  // holds no three numbers.
  std::string RowEntryText(int32_t Row) const;
  bool SetRowFromText(int32_t Row, const std::string& Text);

  // Hue - / Hue + (Input: of the input side), Sat - / Sat +.
  void RotateHue(bool Plus, bool Input);
  void ChangeSaturation(bool Plus);
  void ResetExposure();
  // The matrix's white balance moves to the temperature and tint knobs.
  void ResetWhiteBalance();
  void Invert();
  // The offsets take away the colour of the image's darkest pixels.
  void AutoOffset();
  void Randomize(bool Shift);
  // The display mode ("RGB Matrix", "Camera calibration"): the dots move,
  // the matrix stays.
  void SetMode(int32_t Mode);
  // ".cha" files, added to the recent list when read or written; a load
  // that fails changes nothing and records nothing.
  bool LoadPreset(const std::string& FileName);
  bool SavePreset(const std::string& FileName);
  TRecentFiles& RecentPresets() const;

  // An offset bar moved by the user with Shift held: the other two take
  // its value, the three move together.
  void OffsetMoved(int32_t Channel);

 private:
  // The reset as one step; Modes: luma mode, clip protect and automatic
  // gamma back first.
  void ResetUnit(bool Partial, bool Modes);
  const T2DEnvelopeDots* MixerGrid() const;
  std::array<TController*, 7> FBars{};
  // One command on the matrix: Change edits it, the dots follow, the page
  // goes on and Step is recorded.
  bool EditMatrix(const std::string& Step, const std::function<bool(TChannelMixerParams&)>& Change);
};

}  // namespace kromel
