#include "session/external_lut_commands.h"

#include <lcms2.h>

#include <cmath>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "colour/channel_mixer.h"
#include "colour/cms_handles.h"
#include "colour/icc_profiles.h"
#include "engine/kromel_preset.h"
#include "engine/lut_procedures.h"
#include "engine/preset_snapshot.h"
#include "foundation/error_sink.h"
#include "fileio/lut_files_by_name.h"
#include "lut/lut_apply.h"
#include "lut/lut_chunks.h"
#include "lut/lut_edit.h"
#include "lut/lut_icc.h"
#include "params/lut_curves.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/export_jobs.h"
#include "session/pages/ab_grid_operations.h"
#include "session/preset_guard.h"
#include "session/session_actions.h"
#include "session/session_presets.h"
#include "session/session_profiles.h"

namespace kromel {

namespace {

// Position indices of the external LUT and the mask destinations used here.
constexpr int32_t PosInput = 0, PosAfterWB = 1, PosOutput = 3, PosMaskedAlt = 5;
constexpr int32_t MaskToAll = 0, MaskToAllExceptExtLut = 6;

T3DLUTWithStatistics& ExtLut(TKromelPreset& P) { return *P.ExternalLUT->ExternalLUT; }
const T3DLUTWithStatistics& ExtLut(const TKromelPreset& P) { return *P.ExternalLUT->ExternalLUT; }


// Dst takes Src's planes, shape, colour space and preset (Src is left
// empty); nothing is allocated, so this cannot fail. Dst keeps its name;
// the preset it carried is freed off this thread.
void TakeLut(T3DLut& Dst, T3DLut& Src) {
  Dst.AdoptShape(Src);
  Dst.CopyAttributesFrom(Src);
  ReleaseLutPreset(Dst);
  Dst.Preset = std::move(Src.Preset);
}


// The master's settings, kept across a preset load.
struct TMasterState {
  int32_t Switch, Mode, Model, Smooth;
  float Blend, Luminance, Hue, Saturation;
  explicit TMasterState(const TMasterAdjustments& M)
      : Switch(M.MasterSwitch->Value), Mode(M.BlendingMode->Value), Model(M.ColorModel->Value),
        Smooth(M.Smooth->Value), Blend(M.Blend->Value), Luminance(M.Luminance->Value),
        Hue(M.Hue->Value), Saturation(M.Saturation->Value) {}
  void Restore(TMasterAdjustments& M) const {
    M.MasterSwitch->SetValue(Switch);
    M.BlendingMode->SetValue(Mode);
    M.ColorModel->SetValue(Model);
    M.Smooth->SetValue(Smooth);
    M.Blend->SetValue(Blend);
    M.Luminance->SetValue(Luminance);
    M.Hue->SetValue(Hue);
    M.Saturation->SetValue(Saturation);
  }
};

// Switches of the live preset set for a scope and put back at its end.
class TSwitchesSet {
 public:
  TSwitchesSet() = default;
  ~TSwitchesSet() {
    for (auto It = FOld.rbegin(); It != FOld.rend(); ++It) It->first->SetValue(It->second);
  }
  TSwitchesSet(const TSwitchesSet&) = delete;
  TSwitchesSet& operator=(const TSwitchesSet&) = delete;
  void Set(TControlledParameterInteger& Switch, int32_t Value) {
    FOld.emplace_back(&Switch, Switch.Value);
    Switch.SetValue(Value);
  }

 private:
  std::vector<std::pair<TControlledParameterInteger*, int32_t>> FOld;
};

// The mixer without its limits, so that a matrix and its inverse cancel.
void UnlimitedMixer(TChannelMixerAdjustments& Unit) {
  Unit.Lighten->SetValue(0.5f);
  Unit.Darken->SetValue(0.5f);
  Unit.SaturationLimit->SetValue(10);
  Unit.ClipProtect->SetValue(0);
}

// Lut, a copy of the external LUT (its preset included) holding the nodes
// a command leaves there, named as the command renames the LUT; its undo
// chunk is written here, on the job's thread, so that the step only
// compares it.
std::shared_ptr<const std::string> ChunkOfChanged(T3DLut& Lut, const std::string& Name) {
  Lut.Name = Name;
  MarkLutNameChanged(Lut);
  return TSessionPresets::LutChunkOf(Lut);
}

bool Refuse(const std::string& Text) {
  PlatformShowMessage(Text);
  return false;
}

}  // namespace

TExternalLutCommands::TExternalLutCommands(TSessionPresets& Presets)
    : FPresets(Presets), FSession(Presets.Session) {}

std::string TExternalLutCommands::NotEnoughMemoryText() {
  return _("Not enough memory to compile the 3DLUT.");
}

std::string TExternalLutCommands::EditedMeanwhileText() {
  return _("The preset was changed while the 3DLUT was compiling; the command was not applied.");
}

std::unique_ptr<T3DLUTWithStatistics> TExternalLutCommands::CompileJob(TLutCompileInput& In,
                                                                       const std::string& Name,
                                                                       const std::function<bool()>& Also) {
  TKromelSession& S = FSession;
  // The job reads In and these copies only.
  const TUndoBytes Asked = FPresets.PresetState();
  const bool WasReady = S.Ready;
  TJobProgress* const Progress = S.Progress;
  const std::string Label = _("Compiling LUT");
  const auto Override = Compile;
  std::unique_ptr<T3DLUTWithStatistics> Lut;
  std::shared_ptr<const std::string> Chunk;
  bool Cancelled = false;
  const bool Ran = S.RunJob([&] {
    TJobScope Job(Progress, Label);
    Lut = Override ? Override(In.Size) : CompileLutFrom(In, Job, 0, 1);
    Cancelled = Job.Cancelled();
    if (Lut != nullptr && !Cancelled) {
      Lut->Name = Name;
      Chunk = TSessionPresets::LutChunkOf(*Lut);
      if (Also && !Also()) Lut.reset();
    }
    Job.Succeed(Lut != nullptr && !Cancelled);
  });
  if (Cancelled || (WasReady && !S.Ready)) return nullptr;
  if (!Ran || Lut == nullptr || Lut->IsEmpty()) {
    PlatformShowMessage(NotEnoughMemoryText());
    return nullptr;
  }
  // The LUT is the preset's as it was at the command: an edit made while
  // the window answered is kept and the command refused.
  if (!FPresets.UnchangedSince(Asked)) {
    PlatformShowMessage(EditedMeanwhileText());
    return nullptr;
  }
  FPresets.OfferLutChunk(std::move(Chunk));
  return Lut;
}

bool TExternalLutCommands::LutJob(const std::string& Label, const std::function<bool(TJobScope& Job)>& Work) {
  TKromelSession& S = FSession;
  const TUndoBytes Asked = FPresets.PresetState();
  const bool WasReady = S.Ready;
  TJobProgress* const Progress = S.Progress;
  bool Done = false, Cancelled = false;
  const bool Ran = S.RunJob([&] {
    TJobScope Job(Progress, Label);
    Cancelled = Job.Cancelled();
    if (!Cancelled) Done = Work(Job);
    Cancelled = Cancelled || Job.Cancelled();
    Job.Succeed(Done && !Cancelled);
  });
  if (Cancelled || (WasReady && !S.Ready)) return false;
  if (!Ran || !Done) return Refuse(NotEnoughMemoryText());
  if (!FPresets.UnchangedSince(Asked)) return Refuse(EditedMeanwhileText());
  return true;
}

bool TExternalLutCommands::CompileToExternalLut(bool Reset) {
  TKromelSession& S = FSession;
  // The grading is compiled from a copy before anything changes, so a
  // failed or cancelled compile changes nothing.
  TLutCompileInput In;
  if (!S.PrepareLutCompile(S.GetExportLutSize(), true, In)) return false;
  std::unique_ptr<T3DLUTWithStatistics> Lut = CompileJob(In, CompiledExtLutName);
  if (Lut == nullptr) return false;
  TPresetGuard Guard(FPresets);
  if (!Guard.Saved()) return false;
  // The preview never shows the reset preset on its own.
  if (Reset) FPresets.ResetToDefaultPreset(false, false);
  const bool Done = FPresets.Apply(_("Compile 3DLUT to external LUT"), 0, [&](TKromelPreset& P) {
    T3DLUTWithStatistics& Ext = ExtLut(P);
    TakeLut(Ext, *Lut);
    Ext.Name = CompiledExtLutName;
    P.ExternalLUTPosition->SetValue(PosInput);
    P.ExternalLUT->ExtLUTSwitch->SetValue(1);
    return true;
  });
  if (!Done) return false;
  FPresets.ExtLutFileName = CompiledExtLutName;
  S.Dirty.SignalPathDirty = true;
  if (FPresets.View != nullptr) FPresets.View->PagesChanged();
  Guard.Commit();
  return true;
}

bool TExternalLutCommands::Swap() {
  TKromelSession& S = FSession;
  {
    const T3DLUTWithStatistics& Ext = ExtLut(S.Preset());
    if (Ext.Preset == nullptr && Ext.Size >= 3)
      return Refuse(_("Can not swap current and Ext. LUT: external LUT doesn't contain preset"));
  }
  const int32_t Size = S.GetExportLutSize();
  const int32_t OldPosition = S.Preset().ExternalLUTPosition->Value;
  const bool MaskedAlt = OldPosition == PosMaskedAlt && S.Preset().MaskUnit() != nullptr &&
                         S.Preset().MaskUnit()->Enabled->Value > 0;
  TLutCompileInput In;
  // What is compiled: the grading without the LUT at its ends, without
  // the mask when it blends the LUT, without the master. The switches
  // are off only while the copy is taken, before any event is served.
  const bool Prepared = FPresets.Compose([&](TKromelPreset& P) {
    TSwitchesSet Off;
    if (OldPosition == PosInput || OldPosition == PosOutput) Off.Set(*P.ExternalLUT->ExtLUTSwitch, 0);
    if (MaskedAlt) Off.Set(*P.MaskUnit()->Enabled, 0);
    Off.Set(*P.Master->MasterSwitch, 0);
    // A LUT left out of the compile is left out of the preset it carries
    // too: the next swap replaces it anyway, and each swap would nest the
    // one before.
    const bool LeftOut = OldPosition == PosInput || OldPosition == PosOutput;
    T3DLut Aside;
    if (LeftOut) TakeLut(Aside, ExtLut(P));
    const bool Done = S.PrepareLutCompile(Size, true, In);
    if (LeftOut) TakeLut(ExtLut(P), Aside);
    return Done;
  });
  if (!Prepared) return false;
  std::unique_ptr<T3DLUTWithStatistics> Temp = CompileJob(In, CompiledExtLutName);
  if (Temp == nullptr) return false;
  TPresetGuard Guard(FPresets);
  if (!Guard.Saved()) return false;
  const TMasterState Master(*S.Preset().Master);
  bool KeepsOwnLut = false;
  std::unique_ptr<TMemoryStream> Carried;  // the preset the LUT carried, once read
  // The preview shows none of the presets on the way.
  const bool Loaded = FPresets.Compose([&](TKromelPreset& P) {
    // The external LUT's own preset becomes the working one (the default
    // preset when it carries none); the master stays as it is.
    T3DLUTWithStatistics& Ext = ExtLut(P);
    if (Ext.Preset != nullptr) {
      // Read where it is, not copied: it is taken off the LUT first, as the
      // load replaces the LUT. (On a failure the guard brings it back.)
      Carried = std::move(Ext.Preset);
      const float* const Nodes = Ext.R;
      TPartsReader Stream(std::string_view(reinterpret_cast<const char*>(Carried->Memory()),
                                           size_t(Carried->Size())));
      if (!FPresets.LoadPresetFromStream(Stream, _("Embedded preset"), MaskedAlt)) return false;
      // A preset that did not replace the LUT leaves it as it was.
      if (Ext.R == Nodes && Nodes != nullptr && Ext.Preset == nullptr)
        Ext.Preset = std::move(Carried);
    } else {
      FPresets.ResetToDefaultPreset(true);
    }
    Master.Restore(*P.Master);
    // A preset brought back with an external LUT of its own keeps it: the
    // swap can only put the compiled grading there when that adds nothing.
    // (As the mask's alternative the LUT changes sides with the grading.)
    const T3DLUTWithStatistics& Brought = ExtLut(P);
    KeepsOwnLut = !MaskedAlt && P.ExternalLUT->ExtLUTSwitch->Value > 0 && !Brought.IsEmpty() &&
                  Brought.Size >= 3;
    // Every node of the compiled grading within half a code value of its place.
    const auto AddsNothing = [](const T3DLut& Lut) {
      const int32_t N = Lut.Size;
      if (N < 2 || Lut.R == nullptr || Lut.Count != N * N * N) return false;
      const float Step = 1.0f / float(N - 1), Tolerance = 0.5f / 255;
      int32_t I = 0;
      for (int32_t b = 0; b < N; ++b)
        for (int32_t g = 0; g < N; ++g)
          for (int32_t r = 0; r < N; ++r, ++I)
            if (std::fabs(Lut.R[I] - float(r) * Step) > Tolerance ||
                std::fabs(Lut.G[I] - float(g) * Step) > Tolerance ||
                std::fabs(Lut.B[I] - float(b) * Step) > Tolerance)
              return false;
      return true;
    };
    if (KeepsOwnLut && !AddsNothing(*Temp))
      return Refuse(_("Can not swap current and Ext. LUT: the preset in the external LUT uses an "
                      "external LUT of its own"));
    return true;
  });
  if (!Loaded) return false;
  if (KeepsOwnLut && Carried != nullptr && !OfferCarriedLutChunk(*Carried)) return false;
  const bool Done = FPresets.Apply(_("Swap current and external LUT"), 0, [&](TKromelPreset& Q) {
    if (KeepsOwnLut) return true;
    T3DLUTWithStatistics& Ext = ExtLut(Q);
    TakeLut(Ext, *Temp);
    Ext.Name = CompiledExtLutName;
    Q.ExternalLUT->ExtLUTSwitch->SetValue(1);
    TMaskAdjustments* M = Q.MaskUnit();
    if (MaskedAlt && M != nullptr) {
      M->Invert->SetValue(M->Invert->Value > 0 ? 0 : 1);
      M->Enabled->SetValue(1);
      Q.ExternalLUTPosition->SetValue(PosMaskedAlt);
    }
    auto MoveTo = [&](int32_t Position) {
      Q.ExternalLUTPosition->SetValue(Position);
      if (Q.MaskDestination->Value == MaskToAll) Q.MaskDestination->SetValue(MaskToAllExceptExtLut);
    };
    if (OldPosition == PosInput) {
      MoveTo(PosOutput);
    } else if (OldPosition == PosOutput) {
      MoveTo(PosInput);
    }
    return true;
  });
  if (!Done) return false;
  FPresets.ExtLutFileName = CompiledExtLutName;
  S.Dirty.SetAll();
  Guard.Commit();
  return true;
}

bool TExternalLutCommands::OfferCarriedLutChunk(const TMemoryStream& Carried) {
  // The LUT the preset brought was read from its chunk there: the step
  // compares a copy of those bytes, made in a job, rather than writing it
  // anew (megabytes) on the main thread. Bytes that turn out not to be its
  // chunk only cost that write. The user's input waits for the job, so no
  // edit comes between the load and the step.
  TKromelSession& S = FSession;
  const int64_t Length = Lut3DChunkSize(ExtLut(S.Preset()), true);
  const std::string_view Bytes(reinterpret_cast<const char*>(Carried.Memory()), size_t(Carried.Size()));
  std::shared_ptr<const std::string> Chunk;
  if (!S.RunShortJob([&] {
        const size_t At = Bytes.find(std::string_view(Lut3DChunkTag, sizeof Lut3DChunkTag));
        if (Length > 0 && At != std::string_view::npos && Bytes.size() - At >= size_t(Length))
          Chunk = std::make_shared<const std::string>(Bytes.substr(At, size_t(Length)));
      }))
    return Refuse(NotEnoughMemoryText());
  FPresets.OfferLutChunk(std::move(Chunk));
  return true;
}

bool TExternalLutCommands::ExtractCurves() {
  TKromelSession& S = FSession;
  const TKromelPreset& P = S.Preset();
  try {
    const T3DLUTWithStatistics& Ext = ExtLut(P);
    if (Ext.IsEmpty()) return Refuse(_("Can't extract RGB curves from 3DLUT because it's empty."));
    const int32_t Position = P.ExternalLUTPosition->Value;
    if (Position != 0 && Position != 2 && Position != 3)
      return Refuse(
          _("Before extracting curves from 3DLUT please set 3DLUT position to Input or Output. "
            "This will affect the method of curves compensation."));
    // The curves are read and taken out on copies of the LUT and the
    // preset, as a job; the preset then takes both in one step.
    TLutCompileInput In;
    const bool HasBetween = Position == 0 && !Ext.NonCubic && PrepareBetweenInputAndCurves(S, In);
    T3DLUTWithStatistics Lut;
    if (!Lut.CopyFrom(Ext)) return Refuse(NotEnoughMemoryText());
    Lut.Name = Ext.Name;
    const bool CurvesInUse = RGBCurvesInUse(P);
    TEnvelopeDots Curves[3];
    const TRGBCurvesAdjustments& Own = *P.RGBCurves;
    Curves[0].CopyFrom(&Own.Red->Curve);
    Curves[1].CopyFrom(&Own.Green->Curve);
    Curves[2].CopyFrom(&Own.Blue->Curve);
    bool Extracted = false, Inexact = false, SomethingBefore = false;
    std::shared_ptr<const std::string> Chunk;
    const std::string Step = _("Extract RGB curves from Ext. LUT");
    if (!LutJob(Step, [&](TJobScope& Job) {
          std::unique_ptr<T3DLUTWithStatistics> Between;
          if (HasBetween) Between = CompileBetweenInputAndCurves(In, Job, 0, 0.5);
          if (Job.Cancelled()) return false;
          SomethingBefore = Between != nullptr;
          Extracted = ExtractCurvesFromLutCopy(Lut, Position, CurvesInUse, Curves[0], Curves[1], Curves[2],
                                               Between.get(), &Inexact);
          if (Extracted) {
            MarkLutNameChanged(Lut);
            Chunk = TSessionPresets::LutChunkOf(Lut);
          }
          return true;
        }))
      return false;
    if (Inexact && SomethingBefore)
      return Refuse(
          _("Can't extract RGB curves from this 3DLUT at Input without changing the picture: the white "
            "balance or other corrections before the curves are too strong for its colours. Set 3DLUT "
            "position to Output, or weaken them, and try again."));
    // Nothing to weaken: the LUT's own curves do not follow it between its
    // nodes.
    if (Inexact)
      return Refuse(
          _("Can't extract RGB curves from this 3DLUT at Input without changing the picture: its "
            "curves, read at the LUT's nodes, would move the picture's colours between the nodes. "
            "Set 3DLUT position to Output and try again."));
    if (!Extracted) return false;
    FPresets.OfferLutChunk(std::move(Chunk));
    const bool Done = FPresets.Apply(Step, 0, [&](TKromelPreset& Q) {
      T3DLUTWithStatistics& E = ExtLut(Q);
      E.CopyRGBFrom(Lut);
      E.Name = Lut.Name;
      TRGBCurvesAdjustments& C = *Q.RGBCurves;
      C.Red->Curve.CopyFrom(&Curves[0]);
      C.Green->Curve.CopyFrom(&Curves[1]);
      C.Blue->Curve.CopyFrom(&Curves[2]);
      ShowCurvesPage(S);
      return true;
    });
    if (Done) S.Dirty.SignalPathDirty = true;
    return Done;
  } catch (...) {
    PlatformShowMessage("Exception in ExtractCurveFromExtLut");
    return false;
  }
}

bool TExternalLutCommands::ExtractChannelMixer() {
  TKromelSession& S = FSession;
  const TKromelPreset& P = S.Preset();
  const T3DLUTWithStatistics& Ext = ExtLut(P);
  if (Ext.IsEmpty())
    return Refuse(_("Can not extract channel mixer matrix: External LUT is empty."));
  const TChannelMixerAdjustments& Unit = *P.ChannelMixer;
  const TImageProfile Profile = Unit.AutoGamma->Value > 0
                                    ? ImageColorSpaceFromDescription(S.ImageProfileDescription)
                                    : ipCustom;
  // The mixer's working gamma (2.4 at the bar's default).
  const float Gamma = 3.5f * Unit.ChannelMixerGamma->Limited() + 0.5f;
  const bool AfterWB = P.ExternalLUTPosition->Value > PosAfterWB;
  // The fit and the inverse through the LUT run as a job, on copies of the
  // LUT and the preset.
  T3DLut Source;
  if (!Source.CopyFrom(Ext)) return Refuse(NotEnoughMemoryText());
  const std::string Name = Ext.Name;
  std::shared_ptr<const std::string> Chunk;
  TKromelPreset W;
  if (!CopyPresetState(P, W)) return false;
  const TColorModelPreferences Settings = S.Pipeline().Settings;
  TChannelMixerParams Fitted;
  T3DLut Temp;
  bool NotFitted = false, Singular = false;
  const std::string Step = _("Extract channel mixer matrix from External LUT");
  const bool Ran = LutJob(Step, [&](TJobScope&) {
    ChannelMixerSetDefault(Fitted);
    if (!FitChannelMixerMatrix(Source, Fitted, Profile, Gamma)) {
      NotFitted = true;
      return true;
    }
    // A matrix that cannot be inverted cannot be taken out of the LUT; nor
    // can a nearly singular one, whatever its determinant: its inverse
    // would be clamped to the cube and lose the picture.
    if (std::fabs(ChannelMixerDeterminant(Fitted)) < 1e-6 ||
        !(ChannelMixerConditionNumber(Fitted) <= ChannelMixerMaxCondition)) {
      Singular = true;
      return true;
    }
    TChannelMixerParams Inverse = Fitted;
    ChannelMixerInvertInPlace(Inverse);
    // Temp is set to the identity passed through the inverse mixer, computed
    // on the private copy of the preset so the preset's own unit is not touched.
    TChannelMixerAdjustments& WU = *W.ChannelMixer;
    WU.SetMatrix(Inverse);
    UnlimitedMixer(WU);
    WU.OwnOffsets = false;  // the colour offsets take no part
    const bool Shaped =
        Source.NonCubic ? Temp.SetLevels(Source.NLRH, Source.NLGS, Source.NLBL) : Temp.SetSize(Source.Size);
    if (!Shaped) return false;
    Temp.SetDefault();
    WU.Process(&Temp, &Temp, Settings);
    ProcessColorModelConversion(Temp, &Temp, lcsProfileRGB, &Settings);
    Clamp(Temp);
    // The inverse goes on the side of the LUT that faces the mixer.
    if (AfterWB) {
      ProcessLutByLutCubic(Temp, Temp, Source, 1);
    } else {
      T3DLut Through;
      if (!Through.CopyFrom(Source)) return false;
      ProcessLutByLutCubic(Source, Through, Temp, 1);
      Temp.CopyRGBFrom(Through);
    }
    Source.CopyRGBFrom(Temp);
    Chunk = ChunkOfChanged(Source, Name);
    return true;
  });
  if (!Ran || NotFitted) return false;
  if (Singular)
    return Refuse(_("Can not extract channel mixer matrix: the fitted matrix can not be inverted."));
  FPresets.OfferLutChunk(std::move(Chunk));
  return FPresets.Apply(Step, 0, [&](TKromelPreset& Q) {
    T3DLUTWithStatistics& E = ExtLut(Q);
    E.CopyRGBFrom(Temp);
    MarkLutNameChanged(E);
    UnlimitedMixer(*Q.ChannelMixer);
    Q.ChannelMixer->SetMatrix(Fitted);
    Q.ChannelMixer->ChannelMixerGrid->Grid.FixGridSavingAngle();
    Q.ChannelMixer->Enabled->SetValue(1);
    S.Dirty.SignalPathDirty = true;
    return true;
  });
}

namespace {

// The A/B grids fitted to Target (the caller's own copy: its alpha plane
// takes the weights of the colours of the session's preview), as the one
// step StepName that also makes Also's changes.
bool FitABGrids(TSessionPresets& Presets, T3DLut& Target, bool Optimize,
                const std::string& StepName, const std::function<void(TKromelPreset&)>& Also) {
  TKromelSession& S = Presets.Session;
  try {
    const TImage64& Image = S.SourceImage().Image64;
    if (Image.Pixels != nullptr && Image.Width > 0 && Image.Height > 0)
      AccumulateColorsToAlpha(Target, Image);
    TABApproximation Fit(Presets, Target);
    Fit.Optimize = Optimize;
    Fit.Progress = S.Progress;
    Fit.StepName = StepName;
    Fit.AlsoApply = Also;
    if (!Fit.Run()) return false;
    S.Dirty.SignalPathDirty = true;
    return true;
  } catch (...) {
    PlatformShowMessage("Exception in ExtractABgridFromExtLUTClick");
    return false;
  }
}

}  // namespace

bool TExternalLutCommands::ExtractABGrid(bool Optimize) {
  const T3DLUTWithStatistics& Ext = ExtLut(FSession.Preset());
  if (Ext.IsEmpty()) return Refuse(_("Can't extract A/B grid from 3DLUT because it's empty."));
  // The nodes only: the fit has no use for the preset the LUT carries.
  T3DLut Target;
  if (!Target.CopyFrom(Ext, false)) return Refuse(NotEnoughMemoryText());
  return FitABGrids(FPresets, Target, Optimize, _("Extract A/B grid from Ext. LUT"),
                    [](TKromelPreset& P) { P.ExternalLUT->ExtLUTSwitch->SetValue(0); });
}

bool TExternalLutCommands::ExtractCurvesAndABGrid() {
  TKromelSession& S = FSession;
  if (ExtLut(S.Preset()).IsEmpty()) return Refuse(_("Can't decompose 3DLUT because it's empty."));
  // The LUT's nodes without the preset it carries.
  T3DLut A;
  {
    const T3DLut& Ext = ExtLut(S.Preset());
    if (!(Ext.NonCubic ? A.SetLevels(Ext.NLRH, Ext.NLGS, Ext.NLBL) : A.SetSize(Ext.Size)))
      return Refuse(NotEnoughMemoryText());
    A.CopyRGBFrom(Ext);
  }
  TLutCompileInput In;
  TEnvelopeDots Read[3];
  // The LUT's undo chunk, written already: it is offered back with the LUT.
  std::shared_ptr<const std::string> LutChunk = FPresets.PresetState().Shared;
  // The curves (read off the grey axis) alone on the default preset,
  // copied for the compile; the guard puts the grading back before any
  // event is served. The external LUT waits aside meanwhile, so neither
  // the reset nor the guard reads or writes its megabytes.
  const bool Prepared = FPresets.Compose([&](TKromelPreset& P) {
    T3DLut Aside;
    const struct TPutBack {
      T3DLut& Lut;
      T3DLut& Aside;
      std::string Name;
      ~TPutBack() {
        TakeLut(Lut, Aside);
        Lut.Name = Name;
      }
    } PutBack{ExtLut(P), Aside, ExtLut(P).Name};
    TakeLut(Aside, ExtLut(P));
    TPresetGuard Guard(FPresets);
    if (!Guard.Saved()) return false;
    FPresets.ResetToDefaultPreset(false);
    TRGBCurvesAdjustments& C = *P.RGBCurves;
    if (!ExtractCurvesFromLUT(A, C.Red->Curve, C.Green->Curve, C.Blue->Curve, false)) return false;
    Read[0].CopyFrom(&C.Red->Curve);
    Read[1].CopyFrom(&C.Green->Curve);
    Read[2].CopyFrom(&C.Blue->Curve);
    C.RGBEnabled->SetValue(1);
    P.CurvesEnabled->SetValue(1);
    return S.PrepareLutCompile(S.GetExportLutSize(), true, In);
  });
  if (!Prepared) return false;
  FPresets.OfferLutChunk(std::move(LutChunk));
  // The pages show the external LUT again.
  if (FPresets.View != nullptr) FPresets.View->PagesChanged();
  // The compile, then the curves taken out of the LUT's copy.
  const std::string CurvesName = _("Curves from Ext. LUT");
  std::unique_ptr<T3DLUTWithStatistics> Curves = CompileJob(
      In, CurvesName, [&] { return ProcessLUTRemoveCurveOnInput(A, A, Read[0], Read[1], Read[2]); });
  if (Curves == nullptr) return false;
  // The grading is back; the A/B grids take the LUT without its curves and
  // the curves become the input LUT, in one step.
  const bool Done = FitABGrids(FPresets, A, false, _("Extract RGB Curves and A/B grid from Ext. LUT"),
                               [&](TKromelPreset& Q) {
                                 T3DLUTWithStatistics& E = ExtLut(Q);
                                 TakeLut(E, *Curves);
                                 E.Name = CurvesName;
                                 Q.ExternalLUTPosition->SetValue(PosInput);
                                 Q.ExternalLUT->ExtLUTSwitch->SetValue(1);
                               });
  // Browsing goes on from the LUT now loaded, as after a compile.
  if (Done) FPresets.ExtLutFileName = CurvesName;
  return Done;
}

bool TExternalLutCommands::DoubleEffect() {
  TKromelSession& S = FSession;
  T3DLut Temp, Out;
  if (!Temp.CopyFrom(ExtLut(S.Preset()))) return Refuse(NotEnoughMemoryText());
  if (Temp.IsEmpty()) return Refuse(_("Can't process Ext. LUT by itself because it's empty."));
  const std::string Name = ExtLut(S.Preset()).Name;
  std::shared_ptr<const std::string> Chunk;
  // The LUT through itself, computed on copies as a job.
  const std::string Step = _("Process Ext. LUT by itself (Double effect)");
  if (!LutJob(Step, [&](TJobScope&) {
        if (!Out.CopyFrom(Temp)) return false;
        ProcessLutByLutCubic(Temp, Out, Temp, 1);
        Temp.CopyRGBFrom(Out);
        Chunk = ChunkOfChanged(Temp, Name);
        return true;
      }))
    return false;
  FPresets.OfferLutChunk(std::move(Chunk));
  return FPresets.Apply(Step, 0, [&](TKromelPreset& P) {
    T3DLUTWithStatistics& E = ExtLut(P);
    E.CopyRGBFrom(Out);
    MarkLutNameChanged(E);
    S.Dirty.SignalPathDirty = true;
    return true;
  });
}

std::string TExternalLutCommands::Statistics() {
  const T3DLUTWithStatistics& Ext = ExtLut(FSession.Preset());
  T3DLUTWithStatistics Copy;
  if (!Copy.CopyFrom(Ext)) {
    Refuse(NotEnoughMemoryText());
    return {};
  }
  Copy.Name = Ext.Name;
  TLutStatistics Stats;
  Stats.Calculate(Copy);
  std::string Report;
  Stats.AsString(Report);
  const std::string Text = GetInfoText(Ext) + "\n" + Report;
  PlatformShowMessage(Text);
  return Text;
}

bool TExternalLutCommands::ConvertProfile(TExtLutProfileTarget Target) {
  TKromelSession& S = FSession;
  TProfilePtr From(cmsCreate_sRGBProfile());
  TProfilePtr To;
  switch (Target) {
    case TExtLutProfileTarget::AdobeRGB: To.reset(CreateAdobeRGBProfile()); break;
    case TExtLutProfileTarget::MelissaRGB: To.reset(CreateMelissaRGBProfile()); break;
    case TExtLutProfileTarget::ProPhoto: To.reset(CreateProPhotoRGBProfile()); break;
    default:
      return Refuse(_("Incorrect ConvertLUT call. Please contact support about this problem"));
  }
  T3DLut Temp;
  if (!Temp.CopyFrom(ExtLut(S.Preset()))) return Refuse(NotEnoughMemoryText());
  if (Temp.IsEmpty()) return Refuse(_("Can't convert Ext. LUT color profile because it's empty."));
  const std::string Name = ExtLut(S.Preset()).Name;
  std::shared_ptr<const std::string> Chunk;
  const std::string Step = _("Convert Ext. LUT color profile");
  if (!LutJob(Step, [&](TJobScope&) {
        ConvertLUTProfile(Temp, From.get(), To.get());
        Chunk = ChunkOfChanged(Temp, Name);
        return true;
      }))
    return false;
  FPresets.OfferLutChunk(std::move(Chunk));
  return FPresets.Apply(Step, 0, [&](TKromelPreset& P) {
    T3DLUTWithStatistics& E = ExtLut(P);
    E.CopyRGBFrom(Temp);
    MarkLutNameChanged(E);
    S.Dirty.SignalPathDirty = true;
    return true;
  });
}

bool TExternalLutCommands::LoadEmbeddedPreset() {
  const T3DLUTWithStatistics& Ext = ExtLut(FSession.Preset());
  // An empty LUT holds no preset either.
  if (Ext.Preset == nullptr)
    return Refuse(_("Can not load preset from Ext. LUT: external LUT doesn't contain preset"));
  TMemoryStream Stream(Ext.Preset->Bytes());
  // The preset keeps its name.
  TSessionPresets::TPresetLoad Load{FPresets.PresetName, _("Load Ext.LUT Preset"), {}};
  Load.Recent = false;
  return FPresets.LoadPresetAsStep([&] { return FPresets.LoadPresetFromStream(Stream, _("Embedded preset"), false); },
                                   Load);
}

bool TExternalLutCommands::DeleteEmbeddedPreset() {
  TKromelSession& S = FSession;
  if (ExtLut(S.Preset()).Preset == nullptr) return false;
  return FPresets.Apply(_("Delete External LUT Preset"), TSessionPresets::NoInvalidation,
                            [&](TKromelPreset& P) {
                              ExtLut(P).Preset.reset();
                              S.Dirty.SignalPathDirty = true;
                              return true;
                            });
}

}  // namespace kromel
