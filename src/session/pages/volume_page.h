// The volume page's model: the volume dot and its label of channel
// factors, the numeric entry, the reset and the luminance curve that
// undoes the average brightness change. No tool on the image edits the
// volume.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "session/pages/page_model.h"

namespace kromel {

class TVolumeAdjustments;

// A volume dot's Z per unit of the brightness exponent (the factors grow
// by 1.1 per unit), both ways.
constexpr float VolumeZPerExponent = 25;

class TVolumePage : public TPageModel {
 public:
  // The page's id in the page catalogue.
  static constexpr TPageId Id = TPageId::Volume;
  explicit TVolumePage(TPageContext& Context);
  // The mode rebuilds the grid; a user's bar move switches the page on.
  bool ControlChanging(TController& Control, TControlEvent Event, bool User) override;

  const TVolumeAdjustments& Unit() const;
  // The same in the preset an edit hands over.
  static TVolumeAdjustments& Unit(TKromelPreset& P);
  // The channel factors of the first dot, in percent.
  void Factors(float& R, float& G, float& B) const;
  // "Red:   33%\t\tGreen: 33%\t\tBlue:  33%".
  std::string LabelText() const;

  // The volume grid shown in Editor (the view keeps the link).
  std::unique_ptr<TEditorLink> LinkEditor(TDotGridEditor& Editor);
  // A drag step of the grid box (its editor proposes Proposal): the page
  // goes on, the preview follows; the end records "Volume move".
  void GridChanged(const T2DEnvelopeDots& Proposal);
  void GridSelected(const T2DEnvelopeDots& Proposal);
  void GridChangeEnd();
  void Reset();

  // Numeric entry: the text it starts with, and the answer applied (no
  // scaling of small values). False (message, nothing recorded) when the
  // answer holds no three numbers.
  std::string EntryText() const;
  bool SetFromText(const std::string& Text);

  // A luminance curve on the curves page that brings the average
  // lightness of each tone back to where it was before the adjustments;
  // "Make Luminance curve".
  bool MakeLuminanceCurve();

  // The mode chose: the grid holds two dots, the second shown in the
  // two-dot modes, captioned "Highlights" and "Shadows" in
  // "Shadows-Highlights".
  void ModeChanged();
  // The same on the unit an edit hands over; false when its grid has no row.
  static bool FollowMode(TVolumeAdjustments& U);

  // A press on the grid with Option (Alt) and without Shift shows on the
  // image what the volume's shadows and highlights weigh until the
  // release.
  void GridPress(bool Alt, bool Shift);
  void GridRelease();
  bool Previewing() const;

 private:
  const T2DEnvelopeDots* VolumeGrid() const;
  TController* FMode = nullptr;
  std::array<TController*, 4> FBars{};
};

}  // namespace kromel
