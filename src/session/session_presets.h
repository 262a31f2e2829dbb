// The main window's preset commands and edit history over a TKromelSession:
// loading and saving presets (.luc binary, .lux text, page presets, presets
// embedded in LUT files), the default preset, and the three versions of the
// undo list. Every restore goes through LoadPresetFromStream, which refreshes
// the pages in one fixed order.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/controller.h"
#include "foundation/byte_stream.h"
#include "params/undo_list.h"
#include "session/session_core.h"
#include "session/session_settings.h"

namespace kromel {

struct T3DLut;
class T2DEnvelopeDots;

// What the window refreshes after a preset was put back, in this order.
class TPresetRefreshView {
 public:
  virtual ~TPresetRefreshView() = default;
  // The A/B and C/L grid boxes show their whole range again.
  virtual void ResetGridZoom() {}
  // A preset older than version 20: the channel mixer follows its grid.
  virtual void ChannelMixerFromGrid() {}
  virtual void UpdateHueSat() {}
  // Page switches and the visible page's backgrounds follow the preset.
  virtual void PagesChanged() {}
  // The undo and redo captions or the history changed.
  virtual void UndoCaptionChanged() {}
  virtual void ShowPopupNotification(const std::string& /*Text*/) {}
};

// How a step joins the one before it: a burst of wheel notches or arrow
// keys on one control, and a double-click's reset after its first click,
// are one step.
enum class TStepMerge { None, Burst, Reset };
TStepMerge StepMergeOf(TGestureKind Gesture);

// Text as a menu item shows it: "&" doubled, so a step's name never makes a
// mnemonic.
std::string MenuText(const std::string& Text);

// What a selection may change of one of the preset's grids: the dots'
// selected flags, the current dot and how an editor shows the grid; never
// a dot's place. An empty one (no such grid in the preset) does nothing.
class TGridSelection {
 public:
  explicit operator bool() const { return FGrid != nullptr; }
  // The grid as it is; null for an empty selection.
  const T2DEnvelopeDots* Grid() const { return FGrid; }
  void SelectAll();
  void DeselectAll();
  void InvertSelection();
  // Dot (Col, Row) selected or not; nothing outside the grid.
  void SetSelected(int32_t Col, int32_t Row, bool On);
  // The current dot (-1, -1: none).
  void SetCurrent(int32_t Col, int32_t Row);
  // The selected dot farthest from the centre becomes the current one.
  void CurrentToFarthestSelected();
  // The selected flags, current and hot dots of Source (same size only).
  bool AssignSelection(const T2DEnvelopeDots& Source);
  // The editor shows the axes turned by 45 degrees.
  void SetRotated(bool On);
  // The grid's listeners hear that its selection changed.
  void Changed();

 private:
  friend class TPresetSelection;
  explicit TGridSelection(T2DEnvelopeDots* Grid) : FGrid(Grid) {}
  T2DEnvelopeDots* FGrid;
};

// What TSessionPresets::Select hands out: the selections of the preset's
// grids, found by the grids read from the session's preset.
class TPresetSelection {
 public:
  TPresetSelection(const TPresetSelection&) = delete;
  TPresetSelection& operator=(const TPresetSelection&) = delete;
  // The selection of Grid, which must be one of the preset's grids (an
  // empty selection otherwise).
  TGridSelection Of(const T2DEnvelopeDots* Grid);
  TGridSelection Of(const T2DEnvelopeDots& Grid) { return Of(&Grid); }

 private:
  friend class TSessionPresets;
  explicit TPresetSelection(TKromelPreset& Preset) : FPreset(Preset) {}
  TKromelPreset& FPreset;
};

class TSessionPresets {
 public:
  TSessionPresets(TKromelSession& Session, TPresetRefreshView* View = nullptr);
  // Drags still open outlive nothing: they end without touching the preset.
  ~TSessionPresets();
  TSessionPresets(const TSessionPresets&) = delete;
  TSessionPresets& operator=(const TSessionPresets&) = delete;

  TKromelSession& Session;
  TPresetRefreshView* View;
  // The Preferences values the default preset reads; null: none yet.
  const TPreferences* Preferences = nullptr;

  TMemoryStream EmptyPresetStream;
  std::string PresetName = "Empty preset";
  std::string DefaultLutFileName = "Empty preset";
  // The online library's id of the LUT loaded last (reported with the
  // usage statistics); 1 after a preset file was opened (however it was
  // opened), -1 after a new preset was started.
  int32_t CurrentPresetOnlineId = 0;
  bool SaveToGiven = false;
  // The external LUT's file: set by every read and, after every preset
  // load, the name of the LUT the preset holds.
  std::string ExtLutFileName;
  // The A/B grid selectors: shape (1 circular) and size item of
  // "4;6;8;12;16;20;24;32" (-1 when absent).
  int32_t ABGridShapeItem = 0;
  int32_t GridSizeItem = -1;

  std::array<TUndoRedoList, 3> UndoLists;
  int32_t CurrentVersion = 0;
  TUndoRedoList& CurrentUndoList() { return UndoLists[size_t(CurrentVersion)]; }
  // The Edit menu's Undo and Redo items and the history list.
  bool UndoEnabled = false, RedoEnabled = false;
  std::string UndoCaption, RedoCaption;
  TUndoListBox History;
  // The last popup text.
  std::string PopupText;

  // ---- presets
  bool SavePresetToStream(TByteStream& Stream, bool WithEmbeddedPreset);
  // The preset as bytes, to tell whether a job's preset changed meanwhile.
  std::string PresetBytes();
  // The same bytes in parts, the external LUT's chunk shared with the
  // states before it while the LUT stays as it was (written once per
  // change of the LUT, not per step). Empty for an unwritable preset.
  TUndoBytes PresetState();
  // The external LUT's chunk of those bytes for Lut (any thread). A job
  // that makes a new external LUT writes it there and offers it before the
  // LUT goes in: the step that records the LUT then only compares it.
  static std::shared_ptr<const std::string> LutChunkOf(const T3DLut& Lut);
  // The chunk kept for the external LUT (the one the undo states share)
  // while it still matches the LUT; null otherwise. Writes nothing.
  std::shared_ptr<const std::string> KeptLutChunk() const;
  void OfferLutChunk(std::shared_ptr<const std::string> Chunk) { FOfferedChunk = std::move(Chunk); }
  // How many times a state had to write the chunk of an external LUT with
  // nodes itself, neither kept nor offered (megabytes, on the main thread).
  int64_t LutChunksWritten() const { return FLutChunksWritten; }
  // True when the preset still writes the bytes Asked (never for an
  // unwritable preset).
  bool UnchangedSince(const std::string& Asked) { return !Asked.empty() && PresetBytes() == Asked; }
  bool UnchangedSince(const TUndoBytes& Asked) { return !Asked.Empty() && PresetState() == Asked; }
  // The binary preset through the safe writer.
  bool SavePresetToFile(const std::string& FileName, bool WithEmbeddedPreset);
  // "Save preset as...": by the name's extension, ".lux" as text, any other
  // in the binary form that keeps the window's controls too; the preset is
  // then unmodified.
  bool SavePresetAs(const std::string& FileName);
  // A preset load: the preset's name afterwards and the undo step it makes.
  struct TPresetLoad {
    std::string Name;
    std::string Step;
    // The LUT name the next save proposes; empty: as it was.
    std::string DefaultLutName;
    bool Recent = true;  // the name joins the recent presets
    bool Clean = false;  // the loaded preset counts as saved
  };
  // Every preset load: Stream's preset (or what Read puts in; False when it
  // refuses, the preset as it was) as one undo step named Load.Step, then
  // the name, the image and the pages. A refused load changes nothing and
  // records no step.
  bool LoadPresetAsStep(TByteStream& Stream, const TPresetLoad& Load);
  bool LoadPresetAsStep(const std::function<bool()>& Read, const TPresetLoad& Load);
  // ".luc": records "Load preset: " + name.
  bool LoadPreset(const std::string& FileName);
  // ".lux", whole or page preset: records "Load preset: " + name.
  bool LoadPresetXML(const std::string& FileName);
  // The preset embedded in a .3dl/.cube/.cms file; False, nothing changed
  // and no step, when there is none or the reader refuses it.
  bool LoadPresetFromLutFile(const std::string& FileName);
  bool Load3DL(const std::string& FileName);
  // Section "Volume", "ABGrid", "CLGrid", "Mask" or "2DCurves" as a .lux.
  bool SavePagePresetToFile(const std::string& FileName, const std::string& Section);
  // Show false: the preview is not told (the edit that follows shows it).
  void ResetToDefaultPreset(bool KeepMask, bool Show = true);
  // "Process image with current LUT and reset settings": the LUT baked into
  // the image, then the default preset and the step "Start new preset".
  bool ProcessImageWithLutAndReset();
  // The Preferences grid defaults on the A/B and C/L grids, a circular
  // A/B grid at the range of the preset's colour model.
  void ApplyGridDefaults(const TPreferences& Prefs);
  // Once at start-up: the working LUT size, the default preset captured
  // and recorded as "Default preset" in all three undo lists.
  void InitDefaultPreset();
  // "New preset (Reset all)" after its confirmation.
  void NewPreset();
  // The LUT file name "/SAVETO:" or the last load proposes.
  std::string DefaultLutName() const { return DefaultLutFileName; }

  // ---- the one edit path
  // Every change of the preset goes through here. Change runs on the
  // preset with the update lock raised, so the controls it sets start
  // nothing; when it returns true, the stages from Level are marked
  // invalid (none for NoInvalidation) and the image is updated. A step
  // named StepName is recorded exactly when the preset's bytes differ from
  // the current undo state; every view then hears PresetEdited once.
  // Returns Change's result. A gesture of several moves is a TDrag; an
  // empty StepName is refused (false, nothing run).
  static constexpr int32_t NoInvalidation = 7;
  bool Apply(const std::string& StepName, int32_t Level,
             const std::function<bool(TKromelPreset&)>& Change, bool Notify = false);
  // A gesture over several moves (a drag, a burst of wheel notches or
  // keys, a typed sequence, a live dialog): Step changes the preset and
  // the preview follows; End records one step when the preset changed
  // since the last step. A drag dropped without End (Escape, a closed
  // page) puts the preset back as it was. A drag begun with a preview mode
  // shows it (the grid's influence with a grid) until it ends.
  class [[nodiscard]] TDrag {
   public:
    TDrag() = default;
    TDrag(TDrag&& Other) noexcept;
    TDrag& operator=(TDrag&& Other) noexcept;
    TDrag(const TDrag&) = delete;
    TDrag& operator=(const TDrag&) = delete;
    ~TDrag() { Cancel(); }
    bool Active() const { return FPresets != nullptr; }
    // Change on the preset, the stages from the drag's level invalidated
    // and the preview updated; False (nothing done) when Change declines
    // or the drag is not active.
    bool Step(const std::function<bool(TKromelPreset&)>& Change);
    // The same invalidating from Level (a move that reaches further).
    bool Step(const std::function<bool(TKromelPreset&)>& Change, int32_t Level);
    // Change on the preset and nothing more (no invalidation, preview or
    // event): the drag's next Step or End carries it through.
    bool Write(const std::function<bool(TKromelPreset&)>& Change);
    // True when a step was recorded. With MergeKey and a Merge other than
    // None the step may join the key's step before (AddUndoStep). An empty
    // StepName ends the drag (and its preview) without a step of its own:
    // what it changed is left to the gesture that records it.
    bool End(const std::string& StepName, bool Notify = false, const void* MergeKey = nullptr,
             TStepMerge Merge = TStepMerge::None);
    void Cancel();
    // The preview shows Mode (a TShowMaskType; Grid's influence, the
    // lightness Lightness 0..100 when not negative) until the drag ends or
    // another mode is asked; smNone ends it now. Where the mode changes,
    // the stages from Level are recalculated (at its end too).
    void Preview(uint8_t Mode, const T2DEnvelopeDots* Grid = nullptr, int32_t Lightness = -1,
                 int32_t Level = NoInvalidation);

   private:
    friend class TSessionPresets;
    TDrag(TSessionPresets& Presets, int32_t Level);
    // The drag ends, its preview mode with it.
    TSessionPresets* Finish();
    TSessionPresets* FPresets = nullptr;
    int32_t FLevel = 0;
    bool FPreviewing = false;
    int32_t FPreviewLevel = NoInvalidation;
  };
  TDrag BeginDrag(int32_t Level) { return TDrag(*this, Level); }
  // The same with the preview showing PreviewMode (a TShowMaskType) while
  // the drag lasts; Grid: the grid whose influence it shows.
  TDrag BeginDrag(int32_t Level, uint8_t PreviewMode, const T2DEnvelopeDots* Grid = nullptr) {
    TDrag Drag(*this, Level);
    Drag.Preview(PreviewMode, Grid, -1, Level);
    return Drag;
  }

  // Changes only what is selected or current (a grid's selected dots and
  // current dot, how an editor shows its grid), never the grade: no step,
  // no new picture, not marked modified, no one told.
  void Select(const std::function<void(TPresetSelection&)>& Change);

  // What a listener adds to the gesture under way (the page switch a
  // control's move turns on, the controls that follow it): Change runs on
  // the preset with the update lock raised, and the gesture's step records
  // it. Refused (false, nothing run) when no gesture is under way.
  bool WithGesture(const std::function<bool(TKromelPreset&)>& Change);
  // Work that must start nothing (texts of a new language): it runs with
  // the update lock raised and leaves the grade as it was; a change of the
  // grade it makes is put back.
  void Quietly(const std::function<void()>& Work);

  // Puts the current undo state back when the preset drifted from it
  // without a step (a drag given up); true when it did.
  bool RevertToCurrentState();
  // Puts Bytes back without a step (a dialog's Cancel to the preset it
  // opened on; Name for the reader's messages): the stages from 0 and every
  // background are stale, the views hear a Restore and the preview follows.
  // False, nothing done, for empty Bytes, bytes the preset writes already,
  // or bytes the reader refuses.
  bool RestorePreset(const std::string& Bytes, const std::string& Name);
  // Tells every view of the session that the preset changed.
  void PresetEdited(TPresetEditKind Kind, const std::string& StepName);
  // The preset differs from the file it came from: the caption shows "*".
  void MarkModified();
  // The preset as it is now is the file's: the mark goes, and comes back
  // only while the preset differs from these bytes.
  void MarkClean();
  // Merging window of a burst (wheel notches, keys) or a double-click's
  // reset; the clock is the tests' to set.
  std::chrono::milliseconds MergeWindow{1000};
  std::function<std::chrono::steady_clock::time_point()> Now = [] {
    return std::chrono::steady_clock::now();
  };

  // ---- history
  // Records the preset as step StepName (the recorder of the edit path and
  // of the session's own composite commands) and tells every view; nothing
  // when the preset's bytes are the current state's. With MergeKey and a
  // Merge other than None, a step that follows the key's own last step
  // within MergeWindow takes its place (and goes when the preset is back
  // to the state before it). True when the history changed.
  bool AddUndoStep(const std::string& StepName, bool Notify = false, const void* MergeKey = nullptr,
                   TStepMerge Merge = TStepMerge::None);
  bool UndoStep();
  bool RedoStep();
  bool GoToHistoryStep(int32_t Index);
  void SelectVersion(int32_t Index);
  void CopyFromVersion(int32_t Index);
  void UpdateCaptionUndo();
  void ShowPopupNotification(const std::string& Text);

 private:
  // The composite commands, the guard that brings back what they give up,
  // and the tests' setup write the preset without a step; nothing else.
  friend class TPresetGuard;
  friend class TExternalLutCommands;
  friend struct TPresetsTestAccess;
  // Puts a snapshot back into the preset and refreshes the pages; False,
  // nothing refreshed and the preset unchanged, when the reader refuses it.
  // Records nothing: a load records its step through LoadPresetAsStep.
  bool LoadPresetFromStream(TByteStream& Stream, const std::string& Name, bool KeepMask);
  // A composite command's own work between its steps (switches set aside
  // for a copy and put back, the preset a swap loads before its step):
  // Work runs on the preset with the update lock raised; nothing is
  // recorded, invalidated or told. The command records what it keeps
  // with Apply afterwards, and a TPresetGuard brings back what it gives
  // up. Returns Work's result.
  bool Compose(const std::function<bool(TKromelPreset&)>& Work);
  // The end of a drag: records StepName when the preset changed.
  bool EndDrag(const std::string& StepName, bool Notify, const void* MergeKey, TStepMerge Merge);
  // A drag's step: Change, then the stages from Level and the preview.
  bool DragStep(int32_t Level, const std::function<bool(TKromelPreset&)>& Change);
  // The preview shows Mode (a grid's influence with Grid) from the next
  // calculation on; smNone ends it, asking for nothing when already off.
  void SetDragPreview(uint8_t Mode, const T2DEnvelopeDots* Grid, int32_t Lightness, int32_t Level);
  // The drags begun and not yet ended or cancelled.
  std::vector<TDrag*> FOpenDrags;
  void Opened(TDrag* Drag) { FOpenDrags.push_back(Drag); }
  void Closed(TDrag* Drag);
  void RefreshGridSelectors();
  // What every load does once the preset was read (Version: the stream's):
  // the grid boxes and selectors, the channel mixer of an old preset, the
  // external LUT's file name, hue/sat, the signal path, the stages from 0
  // and the controls' isolate.
  void AfterLoad(int32_t Version);
  // The bytes of the undo state the preset was last put back to or recorded
  // as (a restore writes exactly these).
  TUndoBytes CurrentStateBytes();
  // The modified mark from the preset's bytes.
  void SettleModified(const TUndoBytes& Bytes);
  TUndoBytes FCleanBytes;
  // The external LUT's chunk as last written.
  std::shared_ptr<const std::string> FLutChunk;
  // A chunk offered for the next LUT (OfferLutChunk).
  std::shared_ptr<const std::string> FOfferedChunk;
  int64_t FLutChunksWritten = 0;
  bool FHasClean = false;
  // The last step a merge may join.
  const void* FLastKey = nullptr;
  TStepMerge FLastMerge = TStepMerge::None;
  int32_t FLastIndex = -1, FLastVersion = -1;
  std::chrono::steady_clock::time_point FLastTime{};
  // Undo (Forward false) or redo with its popup.
  bool MoveStep(bool Forward);
  // Loads the list's state that Move made current; rolls the index back
  // when the snapshot is refused.
  template <class TMove>
  bool RestoreState(TUndoRedoList& List, const std::string& Name, TMove Move);
};

}  // namespace kromel
