// A page of the main window without widgets: the base every page's model
// derives from, what the models reach of the session (the context), and
// the page set that hands the colour sources' presses, drags, releases and
// the picker's moves to the page on show. A page's view (app/pages) shows
// the model; its row in the page catalogue is the only other place a page
// is written.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/control_input.h"
#include "controls/main_controls.h"
#include "session/control_listeners.h"
#include "session/pages/grid_overlay.h"
#include "session/session_core.h"
#include "session/session_picker.h"
#include "session/session_tools.h"

namespace kromel {

class TSwatchList;
class TCurveLink;
class TEnvelopeDots;

class T2DEnvelopeDots;
class TKromelSession;
class TSessionPresets;
struct TPresetEdit;

// A press, drag step or release of a colour source (the preview, a swatch
// plate): the colour under the pointer (BGRA, blue lowest) and the gesture.
struct TColourPress {
  uint32_t Colour = 0;
  TPressButton Button = TPressButton::Left;
  TModifiers Shift = 0;
  bool FromReference = false;
  // The pointer in the source's pixels (drags measure from the press).
  int32_t X = 0, Y = 0;
  bool Alt() const { return (Shift & modAlt) != 0; }
  bool ShiftKey() const { return (Shift & modShift) != 0; }
  bool Command() const { return CtrlHeld(Shift); }
};

// What the page models share of the session; main thread only.
struct TPageContext {
  TPageContext(TKromelSession& Session, TSessionPresets& Presets, TToolState& Tools, TPickerState& Picker)
      : Session(Session), Tools(Tools), Picker(Picker), FPresets(Presets) {}
  TKromelSession& Session;
  // The edit path; read-only through a const context.
  TSessionPresets& Presets() { return FPresets; }
  const TSessionPresets& Presets() const { return FPresets; }
  TToolState& Tools;
  TPickerState& Picker;
  // The colour through the stage (1, 2, 3 or 5; 6 mask source, 7 mask key)
  // of the last published calculation; the colour itself while there is
  // none. Never waits for a calculation under way.
  std::function<uint32_t(int32_t Stage, uint32_t Colour)> StageColour;
  // The image's colour space (the view's colour management).
  std::function<int32_t()> ImageColorSpace;
  // The reference colour of the replace tools (TColor, red lowest).
  uint32_t BrushColor = 10535136;
  std::function<void(uint32_t)> OnBrushColor;
  // The tool's cursor may have changed (a targeted drag started or ended).
  std::function<void()> OnCursorChanged;
  // A page changed the tool state: the tool bar shows it again.
  std::function<void()> OnToolsChanged;
  // The chart page's sampled and reference colours (empty without a chart)
  // and the View menu's switches of the grid pictures.
  TChartColourPairs Chart;
  TGridViewSwitches GridView;
  // The analyzer's swatches: the global ones are marked on the grids.
  const TSwatchList* Swatches = nullptr;
  // The picked colour's markers on the curve and mask editors (input scale
  // 0..16384, -1 hidden).
  TCurvesPickerMarkers CurvesMarkers;
  std::array<int32_t, 3> MaskMarkers{-1, -1, -1};
  // The curve editors' links on show: they show the markers again after
  // the picker moved.
  std::vector<TCurveLink*> CurveLinks;

  void SetBrushColor(uint32_t Color);
  uint32_t Stage(int32_t Index, uint32_t Colour) const {
    return StageColour ? StageColour(Index, Colour) : Colour;
  }

 private:
  TSessionPresets& FPresets;
};

class TCurveEditor;
class TDotGridEditor;
class TControlledParameterCurve;
class TControlledParameterGrid;

// A curve editor showing curves of the preset that a page names (one per
// slot): the editor gets copies now, after every edit the session tells of
// and after the picker moved, never the curves themselves. Its proposals go
// to the page's handlers, which apply them through the edit path. The view
// keeps the link as long as the editor lives.
class TCurveLink : public TSessionView {
 public:
  TCurveLink(TPageContext& Context, TCurveEditor& Editor,
             std::function<const TEnvelopeDots*(int32_t Slot)> Curve, int32_t Slots);
  ~TCurveLink() override;
  TCurveLink(const TCurveLink&) = delete;
  TCurveLink& operator=(const TCurveLink&) = delete;
  // The editor shows the curves as they are now.
  void Show();

 protected:
  void PresetEdited(const TPresetEdit& Edit) override;

 private:
  TPageContext& FContext;
  TCurveEditor& FEditor;
  std::function<const TEnvelopeDots*(int32_t Slot)> FCurve;
  int32_t FSlots;
};

// Writes an editor's proposal into a curve of the preset: the dots, the
// spline, the attenuation and the selected dot; the curve's own settings
// (range, isolation, colour) stay.
void TakeCurveProposal(TEnvelopeDots& Curve, const TEnvelopeDots& Proposal);

// A dot-grid editor showing a grid of the preset that a page names: the
// editor gets a copy now and after every edit the session tells of (a
// drag's steps, undo and redo included), never the grid itself. Its
// proposals go to the page's handlers, which apply them through the edit
// path. The view keeps the link as long as the editor lives.
class TEditorLink : public TSessionView {
 public:
  TEditorLink(TKromelSession& Session, TDotGridEditor& Editor,
              std::function<const T2DEnvelopeDots*()> Grid);
  ~TEditorLink() override;
  TEditorLink(const TEditorLink&) = delete;
  TEditorLink& operator=(const TEditorLink&) = delete;
  // The editor shows the grid as it is now.
  void Show();

 protected:
  void PresetEdited(const TPresetEdit& Edit) override;

 private:
  TKromelSession& FSession;
  TDotGridEditor& FEditor;
  std::function<const T2DEnvelopeDots*()> FGrid;
};

// A page hears the bound controls through its listener: it answers
// ControlChanging/ControlChanged for its own rows.
class TPageModel : public TControlListener {
 public:
  explicit TPageModel(TPageContext& Context);
  ~TPageModel() override = default;
  TPageModel(const TPageModel&) = delete;
  TPageModel& operator=(const TPageModel&) = delete;
  // What the page reaches of the session (its view binds controls there);
  // a const page hands it out read-only.
  TPageContext& PageContext() { return Context; }
  const TPageContext& PageContext() const { return Context; }

  // False: Alt presses and presses on the reference do not pick the
  // replace tools' reference colour on this page.
  virtual bool PicksReferenceColour() const { return true; }
  // A colour source was pressed with the current tool.
  virtual void ColourPress(const TColourPress& Press) { (void)Press; }
  // The pointer moved with the button down.
  virtual void ColourDrag(const TColourPress& Drag) { (void)Drag; }
  virtual bool DragActive() const { return false; }
  // The button came up: true when the page's drag recorded its step.
  virtual bool ColourRelease() { return false; }
  // The picker moved over the preview: the page's markers and the grid
  // position of the picked colour.
  virtual void PickerMoved() {}
  // The preset changed through the edit path.
  virtual void PresetEdited(const TPresetEdit& Edit) { (void)Edit; }
  // Command-click on the page's switch in the page list: the page's own
  // reset, which leaves it off, as its one step; false when the page has
  // none (the click then only turns the page off).
  virtual bool ResetFromPageList() { return false; }

 protected:
  TPageContext& Context;
  // The page's gesture under way (a drag of one of its boxes, a wheel
  // burst, a preview held by a press), begun at Level on its first step.
  bool DragStep(int32_t Level, const std::function<bool(TKromelPreset&)>& Change);
  // Its end: one step named Step when the preset changed since the last
  // step (a gesture whose moves came in place of steps included).
  bool DragEnd(const std::string& Step, const void* MergeKey = nullptr,
               TStepMerge Merge = TStepMerge::None, bool Notify = false);
  // The gesture (begun here when none is under way) shows preview mode
  // Mode (TDrag::Preview) while it lasts; DragEnd or DragPreviewEnd ends
  // the mode.
  void DragPreview(uint8_t Mode, const T2DEnvelopeDots* Grid = nullptr,
                   int32_t Level = TSessionPresets::NoInvalidation, int32_t Lightness = -1);
  // The preview's end, leaving what the gesture changed to the step that
  // records it.
  void DragPreviewEnd();
  TSessionPresets::TDrag FDrag;
  // A link showing the grid Grid finds (nullptr: none now) in Editor.
  std::unique_ptr<TEditorLink> LinkGrid(TDotGridEditor& Editor,
                                        std::function<const T2DEnvelopeDots*()> Grid);
  // An editor's proposal for the grid Grid finds in the edited preset, as a step of the page's
  // gesture at Level; Also runs inside the step (a switch the move turns
  // on). False when there is no such grid or the step declined.
  bool ProposeGrid(int32_t Level, const std::function<T2DEnvelopeDots*(TKromelPreset&)>& Grid,
                   const T2DEnvelopeDots& Proposal,
                   const std::function<void(TKromelPreset&)>& Also = {});
  // An editor's new selection (selected dots, current and hot dot) on
  // Grid, one of the preset's grids (none: nothing): not a change of the
  // grade, so no step.
  void TakeSelection(const T2DEnvelopeDots* Grid, const T2DEnvelopeDots& Proposal);
  // A link showing in Editor's slots 0..Slots-1 the curves Curve finds in
  // the preset (nullptr: none now).
  std::unique_ptr<TCurveLink> LinkCurves(TCurveEditor& Editor, int32_t Slots,
                                         std::function<const TEnvelopeDots*(int32_t Slot)> Curve);
  // An editor's proposal for the curve Curve finds in the preset, as a step
  // of the page's gesture at Level; Also runs inside the step (the switches
  // the edit turns on). False when there is no such curve or the step
  // declined.
  bool ProposeCurve(int32_t Level, const std::function<TEnvelopeDots*(TKromelPreset&)>& Curve,
                    const TEnvelopeDots& Proposal,
                    const std::function<void(TKromelPreset&)>& Also = {});
};

// A page whose tools on the image drag with a TDrag (Move, Active, End).
template <class TDrag>
class TDraggingPage : public TPageModel {
 public:
  using TPageModel::TPageModel;
  void ColourDrag(const TColourPress& Drag) override { FDrag.Move(Drag.X, Drag.Y); }
  bool DragActive() const override { return FDrag.Active(); }
  bool ColourRelease() override { return FDrag.End(); }

 protected:
  TDrag FDrag;
};

// The pages of the window in selector order, by id, with the one on show.
// The set hears the session's edits for as long as it lives, window or
// not, and hands each to every page's model.
class TPageSet {
 public:
  explicit TPageSet(TPageContext& Context);
  ~TPageSet();
  TPageSet(const TPageSet&) = delete;
  TPageSet& operator=(const TPageSet&) = delete;
  TPageContext& Context;

  // Page Id's model (a second model for an id replaces nothing: the first
  // one stays).
  void Add(TPageId Id, std::unique_ptr<TPageModel> Page);
  int32_t Count() const { return int32_t(FPages.size()); }
  // Page Id's model, nullptr when the set has none.
  TPageModel* Find(TPageId Id) const;
  // The page on show (TPageId::Window before any).
  TPageId CurrentId() const { return FCurrent; }
  TPageModel* Current() const { return Find(FCurrent); }
  // Shows page Id (ignored when the set has none); the tools follow it.
  void Select(TPageId Id);

  // The colour sources' gestures. A press runs the rules every page shares
  // (a swatch, the reference colour), then the current page's handler.
  // AddSwatch: the swatch tool, or Alt+Shift with any tool (Command makes
  // it a target colour).
  std::function<void(uint32_t Color, bool Global)> OnAddSwatch;
  // The white-balance picker is on: a press makes its colour (BGRA)
  // neutral instead.
  std::function<void(uint32_t Colour)> OnWhiteBalancePick;
  void ColourPress(const TColourPress& Press);
  void ColourDrag(const TColourPress& Drag);
  bool DragActive() const;
  bool ColourRelease();
  // The picked colour's markers for the current page (the picker's after
  // colour is the caller's); the curve editors get their markers.
  void PickerMoved();

 private:
  // The session's observer on the set's behalf.
  class THearing : public TSessionView {
   public:
    explicit THearing(TPageSet& Set) : FSet(Set) {}

   protected:
    void PresetEdited(const TPresetEdit& Edit) override;

   private:
    TPageSet& FSet;
  };
  THearing FHearing{*this};
  std::vector<std::pair<TPageId, std::unique_ptr<TPageModel>>> FPages;
  TPageId FCurrent = TPageId::Window;
};

// Button Button of the page switches on or off (inside an edit); true when
// it changed.
bool SetPageSwitch(TKromelSession& Session, int32_t Button, bool On);

// The shipped pages' models (the page catalogue names them).
std::unique_ptr<TPageModel> MakeChannelMixerPage(TPageContext& Context);
std::unique_ptr<TPageModel> MakeVolumePage(TPageContext& Context);
std::unique_ptr<TPageModel> MakeABGridPage(TPageContext& Context);
std::unique_ptr<TPageModel> MakeCLGridPage(TPageContext& Context);
std::unique_ptr<TPageModel> MakeCurvesPage(TPageContext& Context);
std::unique_ptr<TPageModel> MakeCurves2DPage(TPageContext& Context);
std::unique_ptr<TPageModel> MakeMaskPage(TPageContext& Context);

}  // namespace kromel
