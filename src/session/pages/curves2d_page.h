// The 2D curves page's model: the grid switches with their resets, the
// grid edits' steps, the pin, reset, smooth and randomize commands, the
// distributions behind the three grids, and pull and push on the R/B
// grid's dots.
#pragma once
#include <array>
#include <functional>
#include <string>

#include "images/image32.h"
#include "platform/raw_bitmap.h"
#include "session/pages/page_model.h"

namespace kromel {

class T2DEnvelopeDots;

class TCurves2DPage : public TPageModel {
 public:
  // The page's id in the page catalogue.
  static constexpr TPageId Id = TPageId::Curves2D;
  using TPageModel::TPageModel;
  bool PicksReferenceColour() const override { return false; }
  bool ResetFromPageList() override {
    Reset(false);
    return true;
  }
  void ColourPress(const TColourPress& Press) override;
  void PickerMoved() override {
    if (OnPickerMoved) OnPickerMoved();
  }
  // The picked colour moved (the view redraws the marks).
  std::function<void()> OnPickerMoved;

  TKromelSession& Session() const { return Context.Session; }
  // The edit path; read-only through a const page.
  TSessionPresets& Presets() { return Context.Presets(); }
  const TSessionPresets& Presets() const { return Context.Presets(); }

  // The grids: 0 R/B, 1 R/G, 2 G/B; their names "RB", "RG", "GB".
  static constexpr int32_t GridCount = 3;
  static const char* GridName(int32_t Box);
  const T2DEnvelopeDots& Grid(int32_t Box) const;
  // The same in the preset an edit hands over.
  static T2DEnvelopeDots& Grid(TKromelPreset& P, int32_t Box);

  // Grid Box shown in Editor, its axes turned by 45 degrees (the view
  // keeps the link).
  std::unique_ptr<TEditorLink> LinkEditor(int32_t Box, TDotGridEditor& Editor);
  // A grid's edit under way: Box's editor proposes Proposal; its switch and
  // the page switch on, the preview follows.
  void GridChanged(int32_t Box, const T2DEnvelopeDots& Proposal);
  // Box's editor changed its selection.
  void GridSelected(int32_t Box, const T2DEnvelopeDots& Proposal);
  // The edit ended: "Move R/B 2D curves" and so on; the distributions are
  // stale unless the G/B grid moved (no plot depends on it).
  void GridChangeEnd(int32_t Box);
  // A grid switch was clicked (On: its state after a plain click). Command: reset
  // ("Reset %s 2D curve", switch off), with Shift 10 % toward the default
  // ("Partial restore of %s 2D curve", switch on).
  void GridSwitchClick(int32_t Box, TModifiers Mods, bool On);
  // "Switch 2D curves Proportional mode".
  void SetProportional(bool On);
  // "2D curves Pin All" / "2D curves Unpin All".
  void PinAll(bool On);
  // Every grid has Pin All on (the page's check box shows it).
  bool AllPinned() const;
  void PinNeutrals();
  void ResetNeutrals();
  // Shift: only the brightness ("Reset 2D curves Brightness").
  void Reset(bool Shift);
  void ResetLuma(bool Shift);
  void Smooth(bool Shift, bool Alt);
  void Randomize(bool Shift, bool Alt);

  // Alt on grid Box while the page is on show: the preview highlights the
  // cell of the grid's current dot (8 R/B, 10 R/G, 12 G/B) until the
  // button comes up.
  void HighlightGrid(int32_t Box);
  void EndHighlight();

  // The pointer over grid Box at grid point (X, Y), limited to 0..1000;
  // Dragged: a dot is being dragged (the point is its default place). The
  // picker's colours become the plane's two channels of the point, before
  // and (when Dragged, through the grid) after, the third channel 0; the
  // readouts follow.
  void Hover(int32_t Box, int32_t X, int32_t Y, bool Dragged);
  // Where the picked colour lies on grid Box (grid units), through the
  // stage before the 2D curves; false before that stage exists.
  bool MarkOf(int32_t Box, int32_t& X, int32_t& Y) const;
  // The distributions are out of date (the update button shows).
  bool DistributionsStale = true;
  // The three plots (R/B, R/G, G/B) at the boxes' size, from the display
  // image through the "Curves" stage; the live unit is not touched.
  std::array<TRawBitmap, GridCount> Distributions;
  bool DrawDistributions(int32_t Width, int32_t Height, TColor Background);
};

}  // namespace kromel
