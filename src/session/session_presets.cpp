/*
 * Loads and saves the session's grade and keeps the undo history around it. Every load funnels
 * into LoadPresetFromStream under the session's update lock, then AfterLoad refreshes the grid
 * selectors, the view and the LUT stages; LoadPresetAsStep then names the preset and records an
 * undo step. Edits go through Apply (one step each) or through a TDrag, whose Steps change the
 * preset live and whose End records one step, while Cancel reloads the current state. Undo states
 * split the preset around the external LUT, so one LUT chunk (FLutChunk) is shared by many steps.
 * FCleanBytes is the saved state that the modified flag is measured against.
 */
#include "session/session_presets.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "colour/colour_models.h"
#include "controls/binary_preset.h"
#include "controls/binary_preset_file.h"
#include "engine/ab_grid.h"
#include "engine/cl_grid.h"
#include "engine/preset_xml.h"
#include "fileio/file_extension.h"
#include "foundation/byte_codecs.h"
#include "foundation/debug_log.h"
#include "foundation/error_sink.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "lut/lut_file_3dl.h"
#include "lut/lut_chunks.h"
#include "lut/lut_file_cube.h"
#include "params/composite_parameters.h"
#include "params/dot_grid.h"
#include "platform/message_sink.h"
#include "platform/safe_file_writer.h"
#include "platform/translate.h"
#include "session/headless_session.h"
#include "session/text_preset_losses.h"

namespace kromel {

namespace {

// The name given to the preset by a reset to defaults and by NewPreset.
constexpr const char* EmptyPresetName = "Empty preset";
// A preset file larger than this is not a preset.
constexpr int64_t MaxPresetFileSize = int64_t(1) << 30;

bool FileExists(const std::string& FileName) {
  // Errors are swallowed: an unreadable path counts as missing.
  std::error_code Ignored;
  return std::filesystem::is_regular_file(FileName, Ignored);
}

// The translated format with Arg in place of %s.
std::string Format(const char* Text, const std::string& Arg) {
  // Only the first %s is replaced; a text without one comes back unchanged.
  std::string S = _(Text);
  const size_t At = S.find("%s");
  if (At != std::string::npos) S.replace(At, 2, Arg);
  return S;
}

// The size item of the A/B grid selector ("4;6;8;12;16;20;24;32").
int32_t GridSizeItemOf(int32_t Size) {
  // E.g. Size 12 gives item 3; a size not in the list gives -1.
  static constexpr int32_t Items[] = {4, 6, 8, 12, 16, 20, 24, 32};
  for (int32_t I = 0; I < 8; I++)
    if (Items[I] == Size) return I;
  return -1;
}

}  // namespace

// Doubles each '&', e.g. "A&B" becomes "A&&B".
std::string MenuText(const std::string& Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (const char C : Text) {
    if (C == '&') Out += '&';
    Out += C;
  }
  return Out;
}

// A drag maps to None, so its steps never merge.
TStepMerge StepMergeOf(TGestureKind Gesture) {
  switch (Gesture) {
    case TGestureKind::Burst: return TStepMerge::Burst;
    case TGestureKind::Reset: return TStepMerge::Reset;
    case TGestureKind::Drag: break;
  }
  return TStepMerge::None;
}

TSessionPresets::TSessionPresets(TKromelSession& Session, TPresetRefreshView* View)
    : Session(Session), View(View) {}

bool TSessionPresets::LoadPresetFromStream(TByteStream& Stream, const std::string& Name,
                                           bool KeepMask) {
  try {
    int32_t Version = 0;
    bool Loaded = false;
    {
      // The lock's scope ends before AfterLoad, which updates the image itself.
      TKromelSession::TUpdateLock Lock(Session);
      Loaded = kromel::LoadPresetFromStream(*Session.FPreset, Session.Controls.Controllers, Stream,
                                            Name, KeepMask, Version);
    }
    // A refused stream returns false before AfterLoad, so nothing is refreshed.
    if (!Loaded) return false;
    AfterLoad(Version);
    if (DebugLogEnabled()) DebugLogAdd("LoadPresetFromStream Finish", 0);
    return true;
  } catch (...) {
    ErrorMessageProc("Exception in LoadPresetFromStream");
  }
  return false;
}

void TSessionPresets::AfterLoad(int32_t Version) {
  if (View != nullptr) View->ResetGridZoom();
  RefreshGridSelectors();
  // Presets below stream version 20 get the channel mixer rebuilt from the grid.
  if (Version < 20 && View != nullptr) View->ChannelMixerFromGrid();
  // No LUT held: no name (an empty LUT keeps the unit's default name).
  ExtLutFileName = Session.ReadPreset([](const TKromelPreset& P) {
    const T3DLut& Ext = *P.ExternalLUT->ExternalLUT;
    return Ext.IsEmpty() ? std::string() : Ext.Name;
  });
  if (View != nullptr) View->UpdateHueSat();
  Session.Dirty.SignalPathDirty = true;
  // Every LUT stage from 0 on is invalidated: any part of the grade may have changed.
  Session.InvalidateLutStages(0);
  Session.UpdateImage(true, false);
  if (View != nullptr) View->PagesChanged();
  ClearControlsIsolate(Session.Controls.Form);
}

void TSessionPresets::RefreshGridSelectors() {
  const T2DEnvelopeDots& Grid = Session.FPreset->ABGrid->Highlights->Grid;
  ABGridShapeItem = Grid.Circular ? 1 : 0;
  // A circular grid holds Size columns and a rectangular one Size + 1 (see ApplyGridDefaults), so
  // a rectangular 7-column grid is size 6, item 1.
  GridSizeItem = GridSizeItemOf(Grid.Circular ? Grid.ColCount : Grid.ColCount - 1);
}

std::string TSessionPresets::PresetBytes() {
  TMemoryStream Stream;
  const TDotGradeOnly GradeOnly;
  // An empty string means failure; Quietly and RestorePreset treat it as no snapshot.
  if (!SavePresetToStream(Stream, true)) return {};
  return Stream.Bytes();
}

namespace {

// A write-only stream into a string reserved for Expected bytes.
class TStringSink : public TByteStream {
 public:
  explicit TStringSink(size_t Expected) { Bytes.reserve(Expected); }
  // Write-only: Read always returns 0.
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void* Buffer, int64_t Count) override {
    // A non-positive count or a null buffer writes nothing.
    if (Count <= 0 || Buffer == nullptr) return 0;
    const size_t At = size_t(FPos), N = size_t(Count);
    // Grows only as far as the write reaches; writing after SetPosition back overwrites in place.
    if (At + N > Bytes.size()) Bytes.resize(At + N);
    std::memcpy(Bytes.data() + At, Buffer, N);
    FPos += Count;
    return Count;
  }
  int64_t Size() const override { return int64_t(Bytes.size()); }
  int64_t Position() const override { return FPos; }
  bool SetPosition(int64_t Pos) override {
    // The position may sit at the end but never past it, so writes leave no gaps.
    if (Pos < 0 || Pos > Size()) return false;
    FPos = Pos;
    return true;
  }
  std::string Bytes;

 private:
  int64_t FPos = 0;
};

}  // namespace

std::shared_ptr<const std::string> TSessionPresets::LutChunkOf(const T3DLut& Lut) {
  // Sized up front and moved into the step: a LUT's chunk is megabytes.
  TStringSink Chunk(size_t(Lut.Count) * 3 * sizeof(float) + (Lut.Preset ? size_t(Lut.Preset->Size()) : 0) + 256);
  if (!WriteLut3DChunk(Chunk, Lut, true)) return nullptr;
  auto Written = std::make_shared<const std::string>(std::move(Chunk.Bytes));
  KeepLutPresetIn(Lut, Written);
  return Written;
}

std::shared_ptr<const std::string> TSessionPresets::KeptLutChunk() const {
  const T3DLut& Lut = *Session.FPreset->ExternalLUT->ExternalLUT;
  // The kept chunk is handed out only while it still matches the current external LUT.
  if (!Lut3DChunkMatchesKept(FLutChunk, Lut)) return nullptr;
  return FLutChunk;
}

TUndoBytes TSessionPresets::PresetState() {
  TMemoryStream Head, Tail;
  const TDotGradeOnly GradeOnly;
  // Head and Tail hold the preset's bytes before and after the external LUT, whose chunk is shared
  // rather than copied.
  if (!SavePresetAroundExternalLut(*Session.FPreset, Session.Controls.Controllers, Head, Tail)) return {};
  const T3DLut& Lut = *Session.FPreset->ExternalLUT->ExternalLUT;
  // The chunk is reused if the kept one matches, else an offered one if it matches, else a new one
  // is written; only non-empty LUT writes are counted.
  if (!Lut3DChunkMatchesKept(FLutChunk, Lut)) {
    if (Lut3DChunkMatchesKept(FOfferedChunk, Lut)) {
      FLutChunk = std::move(FOfferedChunk);
    } else {
      if (!Lut.IsEmpty()) ++FLutChunksWritten;
      std::shared_ptr<const std::string> Chunk = LutChunkOf(Lut);
      if (Chunk == nullptr) {
        // An empty state tells AddUndoStep to record nothing and MarkClean to drop the clean
        // state.
        PlatformShowMessage("Exception in SavePresetToStream");
        return {};
      }
      FLutChunk = std::move(Chunk);
    }
  }
  TUndoBytes State;
  State.Head = Head.Bytes();
  State.Shared = FLutChunk;
  State.Tail = Tail.Bytes();
  return State;
}

bool TSessionPresets::SavePresetToStream(TByteStream& Stream, bool WithEmbeddedPreset) {
  return kromel::SavePresetToStream(*Session.FPreset, Session.Controls.Controllers, Stream,
                                    WithEmbeddedPreset, "");
}

bool TSessionPresets::SavePresetToFile(const std::string& FileName, bool WithEmbeddedPreset) {
  return SavePresetToBinaryFile(*Session.FPreset, Session.Controls.Controllers, FileName,
                                WithEmbeddedPreset);
}

bool TSessionPresets::SavePresetAs(const std::string& FileName) {
  // ".LUX" picks the text form; any other extension saves binary with the embedded preset.
  const bool Text = UpperFileExtension(FileName) == ".LUX";
  const TKromelPreset& P = *Session.FPreset;
  const bool Ok = Text ? kromel::SavePresetToFile(*Session.FPreset, FileName)
                       : SavePresetToFile(FileName, true);
  if (Ok) MarkClean();
  // Only after a successful text save is the user told what the text form leaves out.
  if (Ok && Text) SayWhatTextPresetLeavesOut(P, FileName);
  return Ok;
}

bool TSessionPresets::LoadPresetAsStep(TByteStream& Stream, const TPresetLoad& Load) {
  return LoadPresetAsStep([&] { return LoadPresetFromStream(Stream, Load.Name, false); }, Load);
}

bool TSessionPresets::LoadPresetAsStep(const std::function<bool()>& Read, const TPresetLoad& Load) {
  // A refused read leaves name, history and clean mark untouched.
  if (!Read()) return false;
  PresetName = Load.Name;
  // An empty default LUT name keeps the previous one.
  if (!Load.DefaultLutName.empty()) DefaultLutFileName = Load.DefaultLutName;
  if (Load.Recent) Session.RecentPresets.Add(Load.Name);
  AddUndoStep(Load.Step);
  // The clean mark comes after the step, so the clean bytes equal the step just recorded.
  if (Load.Clean) MarkClean();
  Session.UpdateImage(true, false);
  if (View != nullptr) View->PagesChanged();
  return true;
}

bool TSessionPresets::LoadPreset(const std::string& FileName) {
  if (!FileExists(FileName)) {
    PlatformShowMessage(MissingFileText(FileName));
    return false;
  }
  bool Result = false;
  try {
    std::error_code Ec;
    const auto Length = std::filesystem::file_size(FileName, Ec);
    std::string Bytes;
    // The size is checked before reading: a size error, a file over 1 GiB or a failed read give
    // the same message.
    if (Ec || Length > uint64_t(MaxPresetFileSize) || !LoadFileToString(FileName, Bytes)) {
      PlatformShowMessage(_("Failed to open preset file: ") + FileName);
      return false;
    }
    TMemoryStream Stream(Bytes);
    TPresetLoad Load{FileName, _("Load preset: ") + FileName, RemoveFileExt(FileName)};
    // A preset loaded from a file starts unmodified.
    Load.Clean = true;
    Result = LoadPresetAsStep(Stream, Load);
  } catch (...) {
    PlatformShowMessage(_("Failed to load preset: ") + FileName);
    Result = false;
  }
  return Result;
}

bool TSessionPresets::LoadPresetXML(const std::string& FileName) {
  if (!FileExists(FileName)) {
    PlatformShowMessage(MissingFileText(FileName));
    return false;
  }
  bool Result = false;
  try {
    const auto Read = [&] {
      TKromelPreset& P = *Session.FPreset;
      TTextPresetState Text;
      {
        TKromelSession::TUpdateLock Lock(Session);
        // A refused text read returns false, so LoadPresetAsStep records nothing.
        if (!ReadTextPreset(P, FileName, Text)) return false;
      }
      // The text form is always the current version.
      AfterLoad(PresetStreamVersion);
      SayWhatTextPresetLacks(Text, P, FileName);
      return true;
    };
    Result = LoadPresetAsStep(Read, {FileName, _("Load preset: ") + FileName, {}});
  } catch (...) {
    PlatformShowMessage(_("Failed to load preset: ") + FileName);
    Result = false;
  }
  return Result;
}

bool TSessionPresets::LoadPresetFromLutFile(const std::string& FileName) {
  TPresetLines Lines;
  const std::string Ext = UpperFileExtension(FileName);
  // .CUBE and .CMS are read as cube files, anything else as 3DL; Lines collects the preset lines
  // the LUT file carries.
  if (Ext == ".CUBE" || Ext == ".CMS")
    LoadFromCube(nullptr, FileName, false, &Lines);
  else
    LoadFrom3DL(nullptr, FileName, false, &Lines);
  // A LUT file with no preset lines loads nothing and says nothing.
  if (!Lines) return false;
  // A block that is there reads whole or changes nothing: one message,
  // naming the file, with the reader's reason.
  const auto Damaged = [&](const std::vector<std::string>& Reasons) {
    std::string Text = _("The preset in %s is damaged; nothing was loaded.");
    Text.replace(Text.find("%s"), 2, FileName);
    if (!Reasons.empty()) {
      const std::string& Reason = Reasons.front();
      // Leading newlines are stripped from the first reason; a reason of only newlines adds an
      // empty line.
      Text += "\n" + Reason.substr(std::min(Reason.size(), Reason.find_first_not_of('\n')));
    }
    PlatformShowMessage(Text);
    return false;
  };
  const std::unique_ptr<TMemoryStream> Stream = DecodeLinesWhole(Lines.get());
  // Lines that decode to nothing count as damage with no reason given.
  if (!Stream || Stream->Size() == 0) return Damaged({});
  Stream->SetPosition(0);
  // Only a preset the reader accepts renames the preset and records a step.
  std::vector<std::string> Said;
  bool Refused = false;
  const auto Read = [&] {
    {
      // Messages raised while reading are held back: shown only if the preset is accepted,
      // otherwise the first becomes the damage reason.
      const TCapturedMessages Capture;
      // The whole-stream check runs first, so a stream that would not read whole never touches the
      // preset.
      Refused = !(PresetStreamReadsWhole(*Stream) && LoadPresetFromStream(*Stream, FileName, false));
      Said = Capture.Texts();
    }
    if (Refused) return false;
    for (const std::string& Text : Said) PlatformShowMessage(Text);
    return true;
  };
  if (LoadPresetAsStep(Read, {FileName, _("Load preset ") + FileName, FileName})) return true;
  // Here LoadPresetAsStep fails only when Read did, so Refused is set whenever this line runs.
  return Refused ? Damaged(Said) : false;
}

bool TSessionPresets::Load3DL(const std::string& FileName) {
  try {
    return LoadPresetFromLutFile(FileName);
  } catch (...) {
    PlatformShowMessage("Exception in Load3DL");
    return false;
  }
}

bool TSessionPresets::SavePagePresetToFile(const std::string& FileName, const std::string& Section) {
  TKromelPreset& P = *Session.FPreset;
  // Volume is the part saved for any section name not matched below.
  TControlledParameter* Part = P.Volume;
  if (Section == "2DCurves")
    Part = P.Curves2D;
  else if (Section == "ABGrid")
    Part = P.ABGrid;
  else if (Section == "CLGrid")
    Part = P.CLGrid;
  else if (Section == "Mask")
    Part = P.Mask;
  const bool Saved = SaveSectionPresetToFile(*Session.FPreset, FileName, Part);
  if (Saved)
    ShowPopupNotification(_("Tab preset is saved."));
  else
    PlatformShowMessage(_("Failed to save Tab preset to ") + FileName);
  return Saved;
}

void TSessionPresets::ApplyGridDefaults(const TPreferences& Prefs) {
  // Six columns, rectangular, unless the preferences set otherwise.
  int32_t Size = 6;
  bool Circular = false;
  Prefs.DefaultGrid(Size, Circular);
  {
    TKromelPreset& P = *Session.FPreset;
    if (Prefs.DefaultColorModel >= 0) P.ColorModel->SetValue(Prefs.DefaultColorModel);
    // The preset's own model: the one in use may still be the last preset's.
    const int32_t R = Circular ? CircularGridRange(ColorModelRecord(P.ColorModel->Value).Scale) : 1000;
    for (TControlledParameterGrid* G : std::initializer_list<TControlledParameterGrid*>{P.ABGrid->Highlights, P.ABGrid->Shadows}) {
      G->Grid.SetRanges(-R, -R, R, R);
      // E.g. Size 6 gives 6 x 6 dots when circular and 7 x 7 when rectangular.
      const int32_t N = Circular ? Size : Size + 1;
      G->Grid.SetSize(N, N);
      G->Grid.Circular = Circular;
      if (Circular)
        G->Grid.InitializeCircular(true);
      else
        G->Grid.InitializeRectangular(true);
      G->Grid.StoreAsDefault();
    }
    // The C/L grids are always rectangular with Size + 1 dots a side and keep their ranges.
    for (TControlledParameterGrid* G : std::initializer_list<TControlledParameterGrid*>{P.CLGrid->AL, P.CLGrid->BL}) {
      G->Grid.SetSize(Size + 1, Size + 1);
      G->Grid.InitializeRectangular(true);
      G->Grid.StoreAsDefault();
    }
  }
  RefreshGridSelectors();
  if (View != nullptr) View->ResetGridZoom();
}

void TSessionPresets::ResetToDefaultPreset(bool KeepMask, bool Show) {
  if (!Show) {
    // Under the lock: the preview never shows the reset preset on its own.
    TKromelSession::TUpdateLock Lock(Session);
    ResetToDefaultPreset(KeepMask, true);
    return;
  }
  {
    TKromelSession::TUpdateLock Lock(Session);
    // Until InitDefaultPreset has filled the stream, a reset only applies grid defaults.
    if (EmptyPresetStream.Size() > 0) {
      EmptyPresetStream.SetPosition(0);
      LoadPresetFromStream(EmptyPresetStream, EmptyPresetName, KeepMask);
      PresetName = EmptyPresetName;
    }
    if (Preferences != nullptr) ApplyGridDefaults(*Preferences);
    Session.InvalidateLutStages(0);
  }
  Session.UpdateImage(true, false);
  if (View != nullptr) View->PagesChanged();
}

void TSessionPresets::InitDefaultPreset() {
  // The working LUT size is at least 3.
  if (Preferences != nullptr) Session.SetLUTSize(std::max(3, Preferences->WorkingLutSize()));
  ResetToDefaultPreset(false);
  // The stream is refilled from the freshly reset preset, so later resets reload exactly this
  // state.
  EmptyPresetStream.Clear();
  {
    const TDotGradeOnly GradeOnly;
    SavePresetToStream(EmptyPresetStream, true);
  }
  const std::string Caption = _("Default preset");
  // Each version's history starts with the same default state.
  for (TUndoRedoList& List : UndoLists)
    List.AddState(EmptyPresetStream.Memory(), int32_t(EmptyPresetStream.Size()), Caption);
  MarkClean();
  UpdateCaptionUndo();
}

void TSessionPresets::NewPreset() {
  ResetToDefaultPreset(false);
  PresetName = EmptyPresetName;
  DefaultLutFileName = EmptyPresetName;
  CurrentPresetOnlineId = -1;
  AddUndoStep(_("Start new preset"));
}

// ---- history

bool TSessionPresets::Apply(const std::string& StepName, int32_t Level,
                            const std::function<bool(TKromelPreset&)>& Change, bool Notify) {
  // An empty step name is refused without touching the preset.
  if (StepName.empty()) {
    // A move with no step of its own belongs to a drag, which ends or reverts it.
    if (DebugLogEnabled()) DebugLogAdd("Apply refused: an edit needs a step name", 0);
    return false;
  }
  {
    TKromelSession::TUpdateLock Lock(Session);
    if (!Change(*Session.FPreset)) return false;
    // A Level at or above NoInvalidation changes the preset without invalidating any LUT stage.
    if (Level < NoInvalidation) Session.InvalidateLutStages(Level);
  }
  AddUndoStep(StepName, Notify);
  Session.UpdateImage(true, false);
  return true;
}

// Records no undo step: marks the preset modified and tells views of a drag step; the drag's End
// records the step.
bool TSessionPresets::DragStep(int32_t Level, const std::function<bool(TKromelPreset&)>& Change) {
  {
    TKromelSession::TUpdateLock Lock(Session);
    if (!Change(*Session.FPreset)) return false;
    if (Level < NoInvalidation) Session.InvalidateLutStages(Level);
  }
  Session.UpdateImage(true, false);
  MarkModified();
  PresetEdited(TPresetEditKind::DragStep, {});
  return true;
}

void TSessionPresets::SetDragPreview(uint8_t Mode, const T2DEnvelopeDots* Grid, int32_t Lightness,
                                     int32_t Level) {
  TLutPipeline& L = Session.Pipeline();
  // With no preview requested and none showing, nothing is done.
  if (Mode == smNone && L.PreviewMode == smNone && L.EditedGrid == nullptr) return;
  const bool NewMode = L.PreviewMode != Mode;
  L.PreviewMode = TShowMaskType(Mode);
  L.EditedGrid = Grid;
  if (Lightness >= 0) L.PreviewLightness = Lightness;
  // Stages are invalidated only when the preview mode changes, not for a new grid or lightness
  // alone.
  if (NewMode && Level < NoInvalidation) Session.InvalidateLutStages(Level);
  Session.UpdateImage(true, false);
}

TSessionPresets::~TSessionPresets() {
  // Open drags are detached, so their later calls do nothing and touch no freed object.
  for (TDrag* Drag : FOpenDrags) Drag->FPresets = nullptr;
  if (Session.FLoadRecorder == this) Session.FLoadRecorder = nullptr;
}

void TSessionPresets::Closed(TDrag* Drag) {
  const auto It = std::find(FOpenDrags.begin(), FOpenDrags.end(), Drag);
  if (It != FOpenDrags.end()) FOpenDrags.erase(It);
}

TSessionPresets::TDrag::TDrag(TSessionPresets& Presets, int32_t Level)
    : FPresets(&Presets), FLevel(Level) {
  Presets.Opened(this);
}

// The source gives up its link and preview, and the open-drag list points at the new object
// instead.
TSessionPresets::TDrag::TDrag(TDrag&& Other) noexcept
    : FPresets(std::exchange(Other.FPresets, nullptr)), FLevel(Other.FLevel),
      FPreviewing(std::exchange(Other.FPreviewing, false)), FPreviewLevel(Other.FPreviewLevel) {
  if (FPresets != nullptr) std::replace(FPresets->FOpenDrags.begin(), FPresets->FOpenDrags.end(), &Other, this);
}

TSessionPresets::TDrag& TSessionPresets::TDrag::operator=(TDrag&& Other) noexcept {
  if (this != &Other) {
    // The drag being overwritten is cancelled first, reverting its unrecorded changes.
    Cancel();
    FPresets = std::exchange(Other.FPresets, nullptr);
    FLevel = Other.FLevel;
    FPreviewing = std::exchange(Other.FPreviewing, false);
    FPreviewLevel = Other.FPreviewLevel;
    if (FPresets != nullptr)
      std::replace(FPresets->FOpenDrags.begin(), FPresets->FOpenDrags.end(), &Other, this);
  }
  return *this;
}

bool TSessionPresets::TDrag::Step(const std::function<bool(TKromelPreset&)>& Change) {
  // A detached drag refuses every step.
  return FPresets != nullptr && FPresets->DragStep(FLevel, Change);
}

bool TSessionPresets::TDrag::Step(const std::function<bool(TKromelPreset&)>& Change, int32_t Level) {
  return FPresets != nullptr && FPresets->DragStep(Level, Change);
}

bool TSessionPresets::TDrag::Write(const std::function<bool(TKromelPreset&)>& Change) {
  // Changes the preset under the lock without updating the image or marking it modified.
  return FPresets != nullptr && FPresets->Compose(Change);
}

TSessionPresets* TSessionPresets::TDrag::Finish() {
  // Detaches once: a second call returns nullptr, so End and Cancel act only once.
  TSessionPresets* P = std::exchange(FPresets, nullptr);
  if (P == nullptr) return nullptr;
  P->Closed(this);
  if (std::exchange(FPreviewing, false)) P->SetDragPreview(smNone, nullptr, -1, FPreviewLevel);
  return P;
}

void TSessionPresets::TDrag::Preview(uint8_t Mode, const T2DEnvelopeDots* Grid, int32_t Lightness,
                                     int32_t Level) {
  if (FPresets == nullptr) return;
  FPresets->SetDragPreview(Mode, Grid, Lightness, Level);
  // Remembered so Finish knows whether a preview must be cleared.
  FPreviewing = Mode != smNone;
  FPreviewLevel = Level;
}

bool TSessionPresets::TDrag::End(const std::string& StepName, bool Notify, const void* MergeKey,
                                 TStepMerge Merge) {
  TSessionPresets* P = Finish();
  // An empty step name finishes the drag but records no step; its changes stay in the preset.
  return P != nullptr && !StepName.empty() && P->EndDrag(StepName, Notify, MergeKey, Merge);
}

void TSessionPresets::TDrag::Cancel() {
  // Reloads the current undo state, dropping the drag's changes.
  if (TSessionPresets* P = Finish()) P->RevertToCurrentState();
}

bool TSessionPresets::EndDrag(const std::string& StepName, bool Notify, const void* MergeKey,
                              TStepMerge Merge) {
  const bool Recorded = AddUndoStep(StepName, Notify, MergeKey, Merge);
  Session.UpdateImage(true, false);
  return Recorded;
}

bool TSessionPresets::RevertToCurrentState() {
  TUndoRedoList& List = CurrentUndoList();
  if (List.Count() == 0) return false;
  const TUndoBytes Bytes = PresetState();
  // A preset already equal to the current state is not reloaded.
  if (List.StateEquals(List.Current, Bytes)) return false;
  TMemoryStream Stream;
  if (!List.GetCurrentState(Stream)) return false;
  Stream.SetPosition(0);
  const TDotGradeOnly GradeOnly;
  if (!LoadPresetFromStream(Stream, "", false)) return false;
  // The modified flag follows whether the restored state is the clean one.
  SettleModified(CurrentStateBytes());
  PresetEdited(TPresetEditKind::Restore, {});
  return true;
}

bool TSessionPresets::WithGesture(const std::function<bool(TKromelPreset&)>& Change) {
  // Refused unless a drag is open, since these changes rely on the drag's End to record them.
  if (FOpenDrags.empty()) {
    if (DebugLogEnabled()) DebugLogAdd("WithGesture refused: no gesture under way", 0);
    return false;
  }
  TKromelSession::TUpdateLock Lock(Session);
  return Change(*Session.FPreset);
}

void TSessionPresets::Quietly(const std::function<void()>& Work) {
  const std::string Before = PresetBytes();
  {
    TKromelSession::TUpdateLock Lock(Session);
    Work();
  }
  // A failed snapshot or an unchanged grade needs nothing put back; otherwise the earlier bytes
  // are reloaded.
  if (Before.empty() || PresetBytes() == Before) return;
  if (DebugLogEnabled()) DebugLogAdd("Quietly: the grade changed, put back", 0);
  TMemoryStream Stream(Before);
  const TDotGradeOnly GradeOnly;
  LoadPresetFromStream(Stream, "", false);
}

void TSessionPresets::Select(const std::function<void(TPresetSelection&)>& Change) {
  TPresetSelection Selection(*Session.FPreset);
  Change(Selection);
}

namespace {

// The preset's own grid at Grid (held by a grid parameter below Section).
T2DEnvelopeDots* FindGrid(TSectionPreset& Section, const T2DEnvelopeDots* Grid) {
  // Searches nested sections depth-first and matches by address, so only a grid this preset owns
  // is returned.
  for (int32_t I = 0; I < Section.GetCount(); ++I) {
    TControlledParameter* Child = Section.GetChild(I);
    if (auto* G = dynamic_cast<TControlledParameterGrid*>(Child); G != nullptr && &G->Grid == Grid)
      return &G->Grid;
    if (auto* Inner = dynamic_cast<TSectionPreset*>(Child))
      if (T2DEnvelopeDots* Found = FindGrid(*Inner, Grid)) return Found;
  }
  return nullptr;
}

}  // namespace

TGridSelection TPresetSelection::Of(const T2DEnvelopeDots* Grid) {
  return TGridSelection(Grid != nullptr ? FindGrid(FPreset, Grid) : nullptr);
}

void TGridSelection::SelectAll() {
  if (FGrid) FGrid->SelectAll();
}

void TGridSelection::DeselectAll() {
  if (FGrid) FGrid->DeselectAll();
}

void TGridSelection::InvertSelection() {
  if (FGrid) FGrid->InvertSelection();
}

void TGridSelection::SetSelected(int32_t Col, int32_t Row, bool On) {
  // Out-of-range cells and a missing grid are ignored.
  if (FGrid && Col >= 0 && Row >= 0 && Col < FGrid->Cols() && Row < FGrid->Rows())
    FGrid->Dots[size_t(Col)][size_t(Row)].Selected = On;
}

void TGridSelection::SetCurrent(int32_t Col, int32_t Row) {
  if (!FGrid) return;
  FGrid->CurCol = Col;
  FGrid->CurRow = Row;
}

void TGridSelection::CurrentToFarthestSelected() {
  if (FGrid) FGrid->FindFarthestSelected(FGrid->CurCol, FGrid->CurRow);
}

bool TGridSelection::AssignSelection(const T2DEnvelopeDots& Source) {
  return FGrid && FGrid->AssignSelection(Source);
}

void TGridSelection::SetRotated(bool On) {
  if (FGrid) FGrid->Rotated = On;
}

void TGridSelection::Changed() {
  if (FGrid) FGrid->DoChange();
}

bool TSessionPresets::Compose(const std::function<bool(TKromelPreset&)>& Work) {
  TKromelSession::TUpdateLock Lock(Session);
  return Work(*Session.FPreset);
}

bool TSessionPresets::RestorePreset(const std::string& Bytes, const std::string& Name) {
  // Empty bytes, or bytes equal to the preset, load nothing and return false.
  if (Bytes.empty() || PresetBytes() == Bytes) return false;
  TMemoryStream Stream(Bytes);
  if (!LoadPresetFromStream(Stream, Name, false)) return false;
  Session.InvalidateLutStages(0);
  Session.Dirty.SetAll();
  PresetEdited(TPresetEditKind::Restore, {});
  Session.UpdateImage(true, false);
  return true;
}

void TSessionPresets::MarkModified() {
  // Views hear only of a change from unmodified to modified.
  if (!Session.PresetUnmodified) return;
  Session.PresetUnmodified = false;
  Session.Notify([](TSessionView& V) { V.UpdateCaption(); });
}

void TSessionPresets::MarkClean() {
  // An empty state clears FHasClean, after which SettleModified always marks the preset modified.
  FCleanBytes = PresetState();
  FHasClean = !FCleanBytes.Empty();
  if (Session.PresetUnmodified) return;
  Session.PresetUnmodified = true;
  Session.Notify([](TSessionView& V) { V.UpdateCaption(); });
}

TUndoBytes TSessionPresets::CurrentStateBytes() {
  const TUndoRedoList& List = CurrentUndoList();
  // With no history the preset's own state stands for the current one.
  if (List.Count() == 0) return PresetState();
  return List.State(List.Current).Data;
}

void TSessionPresets::SettleModified(const TUndoBytes& Bytes) {
  if (!FHasClean) {
    MarkModified();
    return;
  }
  // FHasClean is already true here, so only the bytes decide.
  const bool Unmodified = FHasClean && Bytes == FCleanBytes;
  if (Unmodified == Session.PresetUnmodified) return;
  Session.PresetUnmodified = Unmodified;
  Session.Notify([](TSessionView& V) { V.UpdateCaption(); });
}

void TSessionPresets::PresetEdited(TPresetEditKind Kind, const std::string& StepName) {
  // The C/L grid's axis scale follows the rotation and the model: the
  // calculation takes the new scale.
  const float Scale = Session.ReadPreset([](const TKromelPreset& P) {
    return P.CLGrid == nullptr ? 1.0f
                               : CLGridAxisScale(P.ColorModel->Value, P.CLGrid->GridRotation->Limited());
  });
  // The image is redrawn only when the C/L axis scale changed.
  if (Session.Pipeline().CLAxisScale != Scale) {
    Session.Pipeline().CLAxisScale = Scale;
    Session.UpdateImage(true, false);
  }
  const TPresetEdit Edit{Kind, StepName};
  Session.Notify([Edit](TSessionView& V) { V.HearPresetEdited(Edit); });
}

bool TSessionPresets::AddUndoStep(const std::string& StepName, bool Notify, const void* MergeKey,
                                  TStepMerge Merge) {
  TUndoBytes Bytes = PresetState();
  // An offered chunk serves this one call, whether or not a step is recorded.
  FOfferedChunk.reset();
  if (Bytes.Empty()) return false;
  TUndoRedoList& List = CurrentUndoList();
  // Nothing changed since the current state: no step, no mark.
  if (List.Count() > 0 && List.StateEquals(List.Current, Bytes)) {
    if (FHasClean) SettleModified(Bytes);
    return false;
  }
  const auto Time = Now();
  // A burst joins the key's burst; a reset joins the key's last step.
  const bool Joins = Merge != TStepMerge::None && MergeKey != nullptr && MergeKey == FLastKey &&
                     (Merge == TStepMerge::Reset || FLastMerge == TStepMerge::Burst) &&
                     FLastVersion == CurrentVersion && FLastIndex == List.Current &&
                     List.Current > 0 && !List.CanRedo() && Time - FLastTime <= MergeWindow;
  if (Joins) {
    List.DeleteState(List.Current);
    // Back where the merged steps began: no step at all.
    if (List.StateEquals(List.Current, Bytes)) {
      // The key is cleared so the next step cannot merge into the state just removed.
      FLastKey = nullptr;
      SettleModified(Bytes);
      UpdateCaptionUndo();
      PresetEdited(TPresetEditKind::Step, StepName);
      return true;
    }
  }
  if (Notify) ShowPopupNotification(StepName);
  List.AddState(Bytes, StepName);
  FLastKey = MergeKey;
  FLastMerge = Merge;
  FLastIndex = List.Current;
  FLastVersion = CurrentVersion;
  FLastTime = Time;
  SettleModified(Bytes);
  UpdateCaptionUndo();
  PresetEdited(TPresetEditKind::Step, StepName);
  return true;
}

template <class TMove>
bool TSessionPresets::RestoreState(TUndoRedoList& List, const std::string& Name, TMove Move) {
  // Move fills the stream and moves the list's index; a refused load puts the index back.
  const int32_t Before = List.Current;
  TMemoryStream Stream;
  if (!Move(Stream)) return false;
  Stream.SetPosition(0);
  const TDotGradeOnly GradeOnly;
  if (LoadPresetFromStream(Stream, Name, false)) return true;
  // The snapshot was refused: the preset is as it was, and so is the index.
  List.Current = Before;
  return false;
}

bool TSessionPresets::UndoStep() { return MoveStep(false); }

bool TSessionPresets::RedoStep() { return MoveStep(true); }

bool TSessionPresets::MoveStep(bool Forward) {
  std::string Caption;
  bool Moved = false;
  TUndoRedoList& List = CurrentUndoList();
  const bool Done = RestoreState(List, "", [&](TMemoryStream& S) {
    // Moved tells a refused load apart from no step to move to, so only the latter reports "no
    // steps".
    return Moved = Forward ? List.Redo(S, Caption) : List.Undo(S, Caption);
  });
  if (Done) {
    ShowPopupNotification(Format(Forward ? N_("Redo %s") : N_("Undo %s"), Caption));
    SettleModified(CurrentStateBytes());
  }
  else if (!Moved)
    ShowPopupNotification(Forward ? _("No redo steps available") : _("No undo steps available"));
  UpdateCaptionUndo();
  if (Done) PresetEdited(Forward ? TPresetEditKind::Redo : TPresetEditKind::Undo, Caption);
  return Done;
}

bool TSessionPresets::GoToHistoryStep(int32_t Index) {
  TUndoRedoList& List = CurrentUndoList();
  bool Done = false;
  // Choosing the current step loads nothing.
  if (Index != List.Current)
    Done = RestoreState(List, "History step",
                        [&](TMemoryStream& S) { return List.GoToState(Index, S); });
  UpdateCaptionUndo();
  if (Done) {
    SettleModified(CurrentStateBytes());
    PresetEdited(TPresetEditKind::Restore, "History step");
  }
  return Done;
}

void TSessionPresets::SelectVersion(int32_t Index) {
  // Three versions, 0..2, each with its own undo list.
  Index = std::clamp(Index, 0, 2);
  if (Index == CurrentVersion) return;
  const int32_t Before = CurrentVersion;
  CurrentVersion = Index;
  TMemoryStream Stream;
  if (CurrentUndoList().GetCurrentState(Stream)) {
    Stream.SetPosition(0);
    // A refused snapshot keeps the version that matches the preset.
    if (!LoadPresetFromStream(Stream, "Version preset", false))
      CurrentVersion = Before;
    else
      PresetEdited(TPresetEditKind::Restore, "Version preset");
  }
  UpdateCaptionUndo();
}

void TSessionPresets::CopyFromVersion(int32_t Index) {
  TMemoryStream Stream;
  // Another version's current state is loaded into this one and recorded as a step; if nothing
  // changed, AddUndoStep records nothing.
  if (UndoLists[size_t(std::clamp(Index, 0, 2))].GetCurrentState(Stream)) {
    Stream.SetPosition(0);
    LoadPresetFromStream(Stream, "Version preset", false);
  }
  AddUndoStep(_("Copy state from the other version"));
}

void TSessionPresets::UpdateCaptionUndo() {
  try {
    TUndoRedoList& List = CurrentUndoList();
    UndoEnabled = List.CanUndo();
    UndoCaption = _("Undo ") + List.GetUndoCaption();
    RedoEnabled = List.CanRedo();
    RedoCaption = _("Redo ") + List.GetRedoCaption();
    // The history list is refilled from the current version's undo list.
    List.FillListBox(History);
    if (View != nullptr) View->UndoCaptionChanged();
  } catch (...) {
    ErrorMessageProc("Exception in UpdateCaptionUndo");
  }
}

void TSessionPresets::ShowPopupNotification(const std::string& Text) {
  PopupText = Text;
  if (View != nullptr) View->ShowPopupNotification(Text);
}

}  // namespace kromel
