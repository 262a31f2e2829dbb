/*
 * Reads and writes a preset as one chunk stream: a header (magic, a zero, the version and, from
 * version 40, a reserved word), then controller values, grids, curves, integers and LUT chunks in
 * one fixed order shared by writer and reader. Loading runs the same reader twice. A scratch pass
 * reads into a throwaway preset, so a damaged stream leaves the real preset untouched. A commit
 * pass then reads into the real preset and must stop at the same stream position. On the commit
 * pass, chunks that older versions lack get defaults, and migration steps rewrite values saved
 * under earlier numberings, interleaved with the reads.
 */
#include "controls/binary_preset.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/lut_procedures.h"
#include "engine/mask_unit.h"
#include "foundation/debug_log.h"
#include "foundation/numeric.h"
#include "foundation/text_tokens.h"
#include "lut/lut_chunks.h"
#include "params/envelope_math.h"
#include "params/volume_mixer_mapping.h"
#include "platform/message_sink.h"
#include "platform/translate.h"

namespace kromel {

namespace {

// Fills the "%s" of the not-a-preset messages.
const char* const ProgramTitle = "Kromel";

// The text is translated before substitution, so the translation must keep its "%s"; only the
// first one is replaced.
void ShowFormatted(const char* Text, const std::string& Argument) {
  std::string Message = _(Text);
  ReplaceFirst(Message, "%s", Argument);
  PlatformShowMessage(Message);
}

// Shown by the scratch pass for a failed read that its loader did not report.
void ShowNotAPreset() { ShowFormatted(N_("Error: not a %s preset."), ProgramTitle); }

// Text with each "%s" and "%d" replaced by the next of Values, in order.
std::string FilledIn(std::string Text, std::initializer_list<std::string> Values) {
  // From moves past each inserted value, so a value that itself holds "%s" or "%d" is never
  // substituted again.
  size_t From = 0;
  for (const std::string& V : Values) {
    const size_t S = Text.find("%s", From), D = Text.find("%d", From);
    // npos is the largest size_t, so the minimum picks the earlier placeholder and is npos only
    // when neither remains. Example: "file %s has %d bytes" with {"a", "12"} fills %s with "a",
    // then searches after it and fills %d with "12". Surplus values are dropped and surplus
    // placeholders stay.
    const size_t At = std::min(S, D);
    if (At == std::string::npos) break;
    Text.replace(At, 2, V);
    From = At + V.size();
  }
  return Text;
}

// ---------------------------------------------------------------------------
// Value changes of the migrations. Isolated parameters (the kept mask) are
// left alone.

void SetInt(TControlledParameterInteger* P, int32_t Value) {
  // Every migration change goes through here or SetSingle, so an isolated parameter keeps its
  // value.
  if (!P->Isolate) P->SetValue(Value);
}

void AddInt(TControlledParameterInteger* P, int32_t Delta) {
  // Widened to 64 bits so the sum itself cannot overflow before SatInt32 brings it back to 32
  // bits.
  SetInt(P, SatInt32(int64_t{P->Value} + Delta));
}

// Value += Delta when Value > Above.
void BumpAbove(TControlledParameterInteger* P, int32_t Above, int32_t Delta) {
  // Example with Above 17 and Delta 1: 18 becomes 19 while 17 and below stay. This shifts every
  // entry after an inserted one.
  if (P->Value > Above) AddInt(P, Delta);
}

void SetSingle(TControlledParameterSingle* P, float Value) {
  if (!P->Isolate) P->SetValue(Value);
}

void ResetSingle(TControlledParameterSingle* P) { SetSingle(P, P->DefaultValue); }

// X and Y of dot (Col, Row) and of its default position times Factor.
void ScaleDotXY(T2DEnvelopeDots& Grid, int32_t Col, int32_t Row, int64_t Factor) {
  // Both the current dots and the defaults are scaled, so a reset to default lands on the new
  // scale; Z is left alone.
  for (TDotColumns* Array : std::initializer_list<TDotColumns*>{&Grid.Dots, &Grid.DefaultDots}) {
    // A grid lacking that column or row is skipped silently; the unsigned cast also makes a
    // negative index too large.
    if (size_t(Col) >= Array->size() || size_t(Row) >= (*Array)[size_t(Col)].size()) continue;
    TDotPoint& D = (*Array)[size_t(Col)][size_t(Row)];
    D.X = SatInt32(int64_t{D.X} * Factor);
    D.Y = SatInt32(int64_t{D.Y} * Factor);
  }
}

// Looks only at the current dots, not the defaults; null when the grid lacks that dot.
TDotPoint* DotAt(T2DEnvelopeDots& Grid, int32_t Col, int32_t Row) {
  if (size_t(Col) >= Grid.Dots.size() || size_t(Row) >= Grid.Dots[size_t(Col)].size())
    return nullptr;
  return &Grid.Dots[size_t(Col)][size_t(Row)];
}

int32_t RoundedInt32(double X) { return SatInt32(RoundToInt64Saturated(X)); }

// An identity external LUT: at its own shape, or at the smallest one when it
// has none yet.
void SetIdentity(T3DLut& Lut) {
  // If any one of the three level counts is invalid, the whole LUT is resized before the identity
  // is filled in.
  if (!ValidLutLevels(Lut.NLRH) || !ValidLutLevels(Lut.NLGS) || !ValidLutLevels(Lut.NLBL))
    Lut.SetSize(MinLutLevels);
  Lut.SetDefault();
}

// ---------------------------------------------------------------------------
// One reading of the stream's chunks. The scratch pass reads into a scratch
// preset and an empty registry to prove the stream sound; the commit pass
// reads the same bytes into the real preset and runs the migrations.

class TPresetStreamReader {
public:
  // With Commit false (scratch pass), integers read by Int are dropped and no migration runs.
  // Every chunk is still consumed, so the stream position matches the commit pass.
  TPresetStreamReader(TKromelPreset& Preset, TControllersArray& Controllers, TByteStream& Stream,
                      uint32_t Version, bool Commit)
      : P(Preset), C(Controllers), S(Stream), V(Version), Commit(Commit) {}

  // The chunks after the header; False at the first damaged chunk (reported
  // on the scratch pass).
  bool Run();

private:
  TKromelPreset& P;
  TControllersArray& C;
  // Shared with the caller; each read advances its position.
  TByteStream& S;
  // The version taken unsigned; every V >= n gate in Run compares against it.
  const uint32_t V;
  const bool Commit;

  bool DataLeft() const { return S.Remaining() > 0; }
  // A failed read; the readers that report for themselves say so.
  bool Fail(bool Reported) const {
    // Only the scratch pass reports. On the commit pass the same bytes have already been read
    // once, and the caller shows its own message.
    if (!Commit && !Reported) ShowNotAPreset();
    return false;
  }
  bool Grid(TControlledParameterGrid* G, bool ShowErrors) {
    // ShowErrors lets the grid loader report its own error. When it is false, Fail shows the
    // general not-a-preset message instead.
    return G->Grid.LoadFromStream(S, ShowErrors) || Fail(ShowErrors);
  }
  bool Curve(TControlledParameterCurve* Curve) {
    // A curve load failure counts as already reported.
    return Curve->Curve.LoadFromStream(S) || Fail(true);
  }
  bool Int(TControlledParameterInteger* Target) {
    int32_t Value = 0;
    if (!ReadChunkInt32(S, Value)) return Fail(false);
    // On the scratch pass the integer is read only to move past it.
    if (Commit) SetInt(Target, Value);
    return true;
  }
  void LutChanged(bool Changed) {
    // Only the commit pass raises the preset's change event, and only when the reader says the LUT
    // changed.
    if (Commit && Changed && P.OnChange) P.OnChange(&P);
  }

  // Control Number = Value unless it is isolated.
  void Control(int32_t Number, float Value) {
    // A number with no controller is ignored.
    TController* Ctl = C.At(Number);
    if (Ctl != nullptr && !Ctl->GetIsolate()) Ctl->SetControllerValueS(Value);
  }
  float ControlValue(int32_t Number) const {
    TController* Ctl = C.At(Number);
    // The current value, which earlier migration steps may already have changed.
    return Ctl != nullptr ? Ctl->GetControllerValueS() : 0.0f;
  }
  float LoadedControlValue(int32_t Number) const {
    TController* Ctl = C.At(Number);
    // The value as read from the stream, before any migration step changed it.
    return Ctl != nullptr ? Ctl->LoadedValue : 0.0f;
  }

  void MigrateA();
  void MigrateB();
  void MigrateC();
  void MigrateD();
  void MigrateVolumeGrid();
  void MigrateChannelMixerGrid();
};

// Reads in the writer's order. Each migration runs right after the chunks whose values it rewrites
// and before later chunks are read. Chunks from versions above V are neither read nor expected.
bool TPresetStreamReader::Run() {
  TMaskAdjustments* Mask = P.MaskUnit();
  // A controller load failure counts as already reported.
  if (!C.LoadValuesFromStream(S)) return Fail(true);
  if (Commit) MigrateA();

  // Old streams may end after the controls or the first grid.
  if (DataLeft() && !Grid(P.ABGrid->Highlights, true)) return false;
  // Runs whether or not the highlights grid was present.
  if (Commit) MigrateB();

  if (DataLeft()) {
    // The shadows grid does not report its own failure, so the scratch pass shows the not-a-preset
    // message for it.
    if (!Grid(P.ABGrid->Shadows, false)) return false;
    if (DataLeft()) {
      TModelCurvesAdjustments* MC = P.ModelCurves;
      if (!Curve(MC->Luminance) || !Curve(MC->SatLuma)) return false;
      // Before version 24 there is no saturation curve: on commit it is reset to a diagonal, and
      // the tab switch records the reset.
      if (V >= 24) {
        if (!Curve(MC->Saturation)) return false;
      } else if (Commit) {
        MC->Saturation->Curve.ResetDiagonal(2);
        P.TabSwitches->SetSwitch(TabSwitchSaturationReset, 1);
      }
      // Before version 31 the luma-saturation curve is reset to a horizontal line.
      if (V >= 31) {
        if (!Curve(MC->LumaSat)) return false;
      } else if (Commit) {
        MC->LumaSat->Curve.ResetHorizontal(0x4000, 2);
      }
      TRGBCurvesAdjustments* RC = P.RGBCurves;
      for (TControlledParameterCurve* Cv : std::initializer_list<TControlledParameterCurve*>{RC->Master, RC->Red, RC->Green, RC->Blue})
        if (!Curve(Cv)) return false;
    }
  }

  // From here the chunks a version has are required: a stream ending early fails instead of
  // stopping quietly.
  if (V >= 4)
    for (TControlledParameterGrid* G : std::initializer_list<TControlledParameterGrid*>{P.Curves2D->RG, P.Curves2D->RB, P.Curves2D->GB})
      if (!Grid(G, true)) return false;
  if (V >= 5 && !Grid(P.Volume->VolumeGrid, true)) return false;
  // Migrated only when the volume grid chunk exists in this version.
  if (V >= 5 && Commit) MigrateVolumeGrid();
  if (V >= 7) {
    if (!Grid(P.ChannelMixer->ChannelMixerGrid, true)) return false;
    if (Commit) MigrateChannelMixerGrid();
  }
  if (V >= 9 && (!Grid(P.CLGrid->AL, true) || !Grid(P.CLGrid->BL, true))) return false;
  if (V >= 10) {
    if (!Curve(Mask->Curve1)) return false;
    // Mask curves 2 and 3 exist from version 15; the reference colour follows them, or follows
    // curve 1 in versions 10 to 14.
    if (V >= 15 && (!Curve(Mask->Curve2) || !Curve(Mask->Curve3))) return false;
    if (!Int(Mask->ReferenceColor)) return false;
  }
  // MaxColor may be absent even from version 19.
  if (V >= 19 && DataLeft() && !Int(P.LogDecoder->MaxColor)) return false;

  TExternalLUT* Ext = P.ExternalLUT;
  // When V >= 12 but the stream ends here, the else branch runs too: the external LUT is switched
  // off, placed at 0 and set to identity.
  if (V >= 12 && DataLeft()) {
    bool Changed = false;
    if (!ReadLut3DChunk(S, *Ext->ExternalLUT, Changed)) return Fail(true);
    LutChanged(Changed);
  } else if (Commit) {
    SetInt(P.MaskDestination, 0);
    SetInt(P.ExternalLUTPosition, 0);
    SetInt(Ext->ExtLUTSwitch, 0);
    SetIdentity(*Ext->ExternalLUT);
  }
  // Runs after that branch, so an old preset's LUT position is already 0 here. MigrateC then
  // leaves both the position and the switch at 0.
  if (Commit) MigrateC();

  if (V >= 44 && DataLeft()) {
    // A kept mask consumes the chunk and keeps its LUT.
    T3DLut Discard;
    // On the scratch pass the scratch mask LUT takes the chunk. On commit with an isolated mask
    // LUT, Discard takes it, so the kept mask's LUT survives.
    T3DLut& Target = Commit && Mask->MaskLUTIsolate ? Discard : *Mask->MaskLUT;
    bool Changed = false;
    if (!ReadLutSingleChannelChunk(S, Target, Changed)) return Fail(false);
    // No change event for a discarded chunk.
    if (&Target != &Discard) LutChanged(Changed);
  }
  if (V >= 45 && DataLeft()) {
    bool Changed = false;
    if (!P.LogDecoder->CustomLog->LoadFromStream(S, Changed)) return Fail(true);
    LutChanged(Changed);
  }
  if (Commit) {
    MigrateD();
    // Every value within its control's range, whatever the stream held.
    LimitParameterValues(P);
  }
  return true;
}

// Rewrites controller values and integer choices saved before version 26. The steps run in order,
// so an old value passes through every later remap. A version 12 ColorModel of 0 becomes 1, then 2
// through the bump above 0. A version 16 value of 9 becomes 11, then 13.
void TPresetStreamReader::MigrateA() {
  TMaskAdjustments* Mask = P.MaskUnit();
  TMasterAdjustments* Master = P.Master;
  if (V < 2) {
    Control(7, 1);
    Control(8, 1);
  }
  if (V < 3) {
    Control(9, 0);
    SetSingle(P.Clipping->HighlightRecovery, 1);
  }
  if (V < 6) {
    Control(18, 0.5f);
    Control(19, 0.5f);
  }
  if (V < 7) Control(21, 0);
  if (V < 8) Control(25, 0);
  if (V < 9) Control(33, 0);
  // The factor is 0.375 before version 13 and 0.40625 at 13. At 14 it is 0.5625, applied to the
  // loaded value.
  if (V < 13) Control(36, ControlValue(36) * 0.03125f * 12);
  if (V == 13) Control(36, ControlValue(36) * 0.03125f * 13);
  if (V == 14) Control(36, LoadedControlValue(36) * 0.03125f * 18);
  // Example: a mask type of 3 becomes 6; 0 to 2 stay.
  if (V < 14 && Mask->MaskType->Value > 2) AddInt(Mask->MaskType, 3);
  if (V < 14) SetInt(Mask->Preview, 0);
  if (V < 15) {
    SetInt(Master->MasterSwitch, 0);
    for (TControlledParameterSingle* S1 : std::initializer_list<TControlledParameterSingle*>{Master->Blend, Master->Luminance, Master->Hue,
                                           Master->Saturation})
      ResetSingle(S1);
    SetInt(P.ChannelMixer->CameraCalibration, 0);
  }
  if (V < 13) {
    Control(42, 0);
    Control(43, 1);
    Control(48, 0);
  }
  if (V < 14) {
    for (int32_t N : {46, 49, 50, 51}) Control(N, 0.75f);
    Control(47, 0);
  }
  if (V < 13) AddInt(P.ColorModel, 1);
  if (V < 14) {
    BumpAbove(P.ColorModel, 0, 1);
    SetSingle(P.ExternalLUT->Blend, 0.75f);
  }
  if (V < 16) SetInt(Mask->Invert, 0);
  // Any non-zero curve mode collapses to 1.
  if (V < 17 && P.RGBCurves->CurveMode->Value != 0) SetInt(P.RGBCurves->CurveMode, 1);
  if (V < 17 && P.ColorModel->Value == 9) SetInt(P.ColorModel, 11);
  if (V < 25) BumpAbove(P.ColorModel, 10, 2);
  if (V < 21) BumpAbove(Mask->MaskType, 17, 1);
  if (V < 23) {
    for (TControlledParameterInteger* E : std::initializer_list<TControlledParameterInteger*>{Mask->Curve1Enable, Mask->Curve2Enable,
                                           Mask->Curve3Enable})
      SetInt(E, 1);
    ResetSingle(P.ChannelMixer->SaturationLimit);
  }
  if (V < 25) P.TabSwitches->SetSwitch(2, 1);
  if (V < 26) {
    TChannelMixerAdjustments* CM = P.ChannelMixer;
    for (TControlledParameterSingle* O : std::initializer_list<TControlledParameterSingle*>{CM->OffsetR, CM->OffsetG, CM->OffsetB}) ResetSingle(O);
    ResetSingle(P.RGBCurves->RGBGamutExtension);
  }
}

// Runs after the highlights grid is read. InputLog goes through chained renumberings: a version 26
// value of 12 becomes 13, then 14, then 15. MigrateC and MigrateD may move it further.
void TPresetStreamReader::MigrateB() {
  TControlledParameterInteger* InputLog = P.LogDecoder->InputLog;
  TMasterAdjustments* Master = P.Master;
  if (V < 16) {
    // Divided by 31 and multiplied by 5, so 31 becomes 5.
    Control(25, ControlValue(25) / 31 * 5);
    if (InputLog->Value == 2) SetInt(InputLog, 6);
    ResetSingle(P.Basic->Blacks);
    ResetSingle(P.Clipping->ColorRecovery);
  }
  if (V < 20) {
    BumpAbove(P.RGBCurves->CurveMode, 1, 1);
    ResetSingle(P.RGBCurves->HueRotation);
  }
  if (V < 26) {
    const int32_t Log = InputLog->Value;
    if (Log == 1 || Log == 7 || Log == 8)
      SetSingle(P.ABGrid->Brightness, P.ABGrid->Brightness->Value - 0.1f);
    BumpAbove(InputLog, 8, 3);
  }
  if (V < 27) SetInt(P.LogEncoder->OutputLog, 0);
  if (V < 27 && InputLog->Value == 12) SetInt(InputLog, 13);
  if (V < 28 && InputLog->Value == 13) SetInt(InputLog, 14);
  if (V < 30 && InputLog->Value == 14) SetInt(InputLog, 15);
  if (V < 23) BumpAbove(P.ExternalLUTPosition, 1, 1);
  if (V < 27) {
    SetInt(Master->BlendingMode, 0);
    SetInt(P.Volume->Mode, 0);
  }
  if (V < 34) BumpAbove(Master->BlendingMode, 6, 1);
  if (V < 30) SetInt(Master->ColorModel, 0);
}

// Runs after the external LUT chunk or its reset.
void TPresetStreamReader::MigrateC() {
  TControlledParameterInteger* InputLog = P.LogDecoder->InputLog;
  TControlledParameterInteger* OutputLog = P.LogEncoder->OutputLog;
  TControlledParameterInteger* Position = P.ExternalLUTPosition;
  if (V < 35) {
    // Before version 35 any non-zero position turns the switch on. A position of 1 then drops to 0
    // and stays there; 2 drops to 1 and, before version 37, returns to 2.
    SetInt(P.ExternalLUT->ExtLUTSwitch, Position->Value != 0 ? 1 : 0);
    BumpAbove(Position, 0, -1);
  }
  if (V < 36) {
    for (TControlledParameterInteger* E : std::initializer_list<TControlledParameterInteger*>{P.Curves2D->RGEnabled, P.Curves2D->RBEnabled,
                                           P.Curves2D->GBEnabled})
      SetInt(E, 1);
    BumpAbove(P.MaskUnit()->MaskType, 7, 1);
  }
  if (V < 37) BumpAbove(Position, 0, 1);
  // Each pair bumps both logs above a threshold, in order. At version 37 a value of 12 becomes 13
  // (above 10), then 14 (above 3), then 15 (above 13).
  for (const auto& [Below, Above] : {std::pair<uint32_t, int32_t>{38, 10}, {39, 3}, {41, 13}})
    if (V < Below) {
      BumpAbove(InputLog, Above, 1);
      BumpAbove(OutputLog, Above, 1);
    }
  if (V < 41) ResetSingle(P.Basic->DynamicRange);
  TRGBContrastAdjustments* RC = P.RGBContrast;
  // When contrast is not 0.5, the pivot becomes its square root: 0.25 becomes 0.5, and a negative
  // pivot becomes 0.
  if (V < 42 && RC->Contrast->Value != 0.5f)
    SetSingle(RC->Pivot, std::sqrt(std::fmax(0.0f, RC->Pivot->Value)));
  if (V < 44) SetInt(P.FilmCurve->FilmCurve, 0);
}

// Runs after the last chunk and before the values are limited to range.
void TPresetStreamReader::MigrateD() {
  TControlledParameterInteger* InputLog = P.LogDecoder->InputLog;
  TControlledParameterInteger* OutputLog = P.LogEncoder->OutputLog;
  if (V < 46) {
    BumpAbove(InputLog, 1, 2);
    BumpAbove(OutputLog, 1, 2);
  }
  // Takes the brightness as MigrateB left it, which may already be lowered by 0.1.
  if (V < 47) SetSingle(P.Basic->Exposure, P.ABGrid->Brightness->Value);
  for (const auto& [Below, Above] :
       {std::pair<uint32_t, int32_t>{48, 22}, {49, 23}, {50, 24}, {51, 26}})
    if (V < Below) {
      BumpAbove(InputLog, Above, 1);
      BumpAbove(OutputLog, Above, 1);
    }
}

// Only dot (0,0) is migrated, and only when the volume grid chunk was read.
void TPresetStreamReader::MigrateVolumeGrid() {
  T2DEnvelopeDots& Grid = P.Volume->VolumeGrid->Grid;
  if (V < 22) ScaleDotXY(Grid, 0, 0, 10);
  // Halved after the scale-up; ScaleDotXY never touches Z.
  if (V < 14)
    if (TDotPoint* D = DotAt(Grid, 0, 0)) D->Z /= 2;
}

void TPresetStreamReader::MigrateChannelMixerGrid() {
  T2DEnvelopeDots& Grid = P.ChannelMixer->ChannelMixerGrid->Grid;
  if (V < 17) {
    // The first row of the three columns is scaled by 10.
    for (int32_t Col = 0; Col < 3; ++Col) ScaleDotXY(Grid, Col, 0, 10);
    TDotPoint* D1 = DotAt(Grid, 1, 0);
    // Compared after scaling, so it is the scaled -870 that is set to -866; 870 is handled
    // likewise.
    if (D1 != nullptr && D1->X == -870) D1->X = -866;
    TDotPoint* D2 = DotAt(Grid, 2, 0);
    if (D2 != nullptr && D2->X == 870) D2->X = 866;
  }
  if (V < 20) {
    const bool Columns = P.ChannelMixer->CameraCalibration->Value > 0;
    TChannelMixerParams Matrix;
    // A round trip: the grid is read as a mixer matrix and rewritten with MixerGridGeometry, in
    // the form chosen by CameraCalibration.
    GridBoxToChannelMixer(&Grid, Matrix, true, false, Columns);
    ChannelMixerToGridBox(Matrix, &Grid, MixerGridGeometry, Columns);
    // The volume grid's first dot, already read because V >= 7, goes to RGB from its stored units
    // (X and Y over 1000, Z over 25). It comes back through MixerGridGeometry and is stored
    // rounded in the same units.
    if (TDotPoint* D = DotAt(P.Volume->VolumeGrid->Grid, 0, 0)) {
      float R = 0, G = 0, B = 0;
      VolumeXYToRGB(R, G, B, false, true, false, D->X / 1000.0f, D->Y / 1000.0f, D->Z / 25.0f);
      float X = 0, Y = 0, Z = 0;
      RGBToVolumeXY(X, Y, Z, MixerGridGeometry, true, false, R, G, B);
      D->X = RoundedInt32(double(X) * 1000);
      D->Y = RoundedInt32(double(Y) * 1000);
      D->Z = RoundedInt32(double(Z) * 25);
    }
  }
}

// Sets the mask's isolation for a load and clears it on every way out.
class TMaskIsolation {
public:
  // Because the destructor clears the isolation, it is also cleared when the commit pass fails or
  // throws, so a later load does not inherit a kept mask.
  TMaskIsolation(TMaskAdjustments* Mask, bool KeepMask) : FMask(Mask) {
    FMask->SetMaskIsolate(KeepMask);
  }
  ~TMaskIsolation() { FMask->SetMaskIsolate(false); }
  TMaskIsolation(const TMaskIsolation&) = delete;
  TMaskIsolation& operator=(const TMaskIsolation&) = delete;

private:
  TMaskAdjustments* FMask;
};

// LevelChange sets the log's nesting: +1 at the start, -1 on each way out.
void LogLoad(const char* Text, int LevelChange) {
  if (DebugLogEnabled()) DebugLogAdd(Text, LevelChange);
}

}  // namespace

namespace {

// The preset's bytes: those before the external LUT's chunk into Stream,
// the chunk into Lut (not written when null), the rest into Tail.
bool SavePresetInParts(const TKromelPreset& Preset, const TControllersArray& Controllers,
                       TByteStream& Stream, TByteStream* Lut, TByteStream& Tail,
                       bool WithEmbeddedPreset, const std::string& GridText) {
  try {
    // The fourth word is what readers take as reserved from version 40 on.
    WriteChunkTag(Stream, PresetStreamMagic);
    WriteChunkInt32(Stream, 0);
    WriteChunkInt32(Stream, PresetStreamVersion);
    WriteChunkInt32(Stream, 0);
    Controllers.SaveValuesToStream(Stream);

    // Every chunk is written whatever its content, in the reader's order, so the current version's
    // stream has them all.
    bool Ok = Preset.ABGrid->Highlights->Grid.SaveToStream(Stream, GridText) &&
              Preset.ABGrid->Shadows->Grid.SaveToStream(Stream, GridText);
    const TModelCurvesAdjustments* MC = Preset.ModelCurves;
    const TRGBCurvesAdjustments* RC = Preset.RGBCurves;
    for (const TControlledParameterCurve* C : std::initializer_list<const TControlledParameterCurve*>{MC->Luminance, MC->SatLuma, MC->Saturation,
                                         MC->LumaSat, RC->Master, RC->Red, RC->Green, RC->Blue})
      Ok = Ok && C->Curve.SaveToStream(Stream);
    // These grids are saved without GridText.
    for (const TControlledParameterGrid* G :
         std::initializer_list<const TControlledParameterGrid*>{Preset.Curves2D->RG, Preset.Curves2D->RB, Preset.Curves2D->GB,
          Preset.Volume->VolumeGrid, Preset.ChannelMixer->ChannelMixerGrid})
      Ok = Ok && G->Grid.SaveToStream(Stream, "");
    Ok = Ok && Preset.CLGrid->AL->Grid.SaveToStream(Stream, GridText) &&
         Preset.CLGrid->BL->Grid.SaveToStream(Stream, GridText);
    const TMaskAdjustments* Mask = Preset.MaskUnit();
    for (const TControlledParameterCurve* C : std::initializer_list<const TControlledParameterCurve*>{Mask->Curve1, Mask->Curve2, Mask->Curve3})
      Ok = Ok && C->Curve.SaveToStream(Stream);
    // A failed write throws, and nothing after it is written.
    if (!Ok) throw EStreamError("Stream write error");
    WriteChunkInt32(Stream, Mask->ReferenceColor->Value);
    WriteChunkInt32(Stream, Preset.LogDecoder->MaxColor->Value);
    // When Lut is null the external LUT chunk is skipped, while the mask LUT and custom log still
    // go to Tail.
    if ((Lut != nullptr && !WriteLut3DChunk(*Lut, *Preset.ExternalLUT->ExternalLUT, WithEmbeddedPreset)) ||
        !WriteLutSingleChannelChunk(Tail, *Mask->MaskLUT) ||
        !Preset.LogDecoder->CustomLog->SaveToStream(Tail))
      throw EStreamError("Stream write error");
    return true;
  } catch (const std::exception&) {
    PlatformShowMessage("Exception in SavePresetToStream");
    return false;
  }
}

}  // namespace

bool SavePresetToStream(const TKromelPreset& Preset, const TControllersArray& Controllers,
                        TByteStream& Stream, bool WithEmbeddedPreset,
                        const std::string& GridText) {
  // Lut and Tail are Stream itself, so all parts land in one stream in order.
  return SavePresetInParts(Preset, Controllers, Stream, &Stream, Stream, WithEmbeddedPreset, GridText);
}

bool SavePresetAroundExternalLut(const TKromelPreset& Preset, const TControllersArray& Controllers,
                                 TByteStream& Head, TByteStream& Tail) {
  // Head ends before the external LUT chunk and Tail holds what follows it; the chunk itself is
  // not written.
  return SavePresetInParts(Preset, Controllers, Head, nullptr, Tail, true, "");
}

// True only when the stream holds exactly one readable preset and nothing after it. The position
// is restored whatever happens.
bool PresetStreamReadsWhole(TByteStream& Stream) {
  const int64_t Start = Stream.Position();
  bool Whole = false;
  try {
    char Magic[4];
    int32_t Zero = 0, Found = 0, Reserved = 0;
    // A negative version compares as a huge unsigned value and fails the version check.
    if (ReadChunkTag(Stream, Magic) && std::memcmp(Magic, PresetStreamMagic, 4) == 0 &&
        ReadChunkInt32(Stream, Zero) && ReadChunkInt32(Stream, Found) &&
        (uint32_t(Found) < 40 || ReadChunkInt32(Stream, Reserved)) &&
        uint32_t(Found) <= uint32_t(PresetStreamVersion)) {
      TKromelPreset Scratch;
      TControllersArray NoControls;
      // Reads into a scratch preset and an empty registry; the caller's data is not touched.
      TPresetStreamReader Dry(Scratch, NoControls, Stream, uint32_t(Found), false);
      Whole = Dry.Run() && Stream.Remaining() == 0;
    }
  } catch (const std::exception&) {
    Whole = false;
  }
  Stream.SetPosition(Start);
  return Whole;
}

bool LoadPresetFromStream(TKromelPreset& Preset, TControllersArray& Controllers,
                          TByteStream& Stream, const std::string& SourceName, bool KeepMask,
                          int32_t& Version) {
  LogLoad("LoadPresetFromStream Start", 1);
  // Stays 0 unless the header passes every check.
  Version = 0;
  const auto Quit = [] {
    LogLoad("LoadPresetFromStream Quit", -1);
    return false;
  };
  try {
    const int64_t Start = Stream.Position();
    const int64_t Left = Stream.Remaining();
    char Magic[4];
    if (!ReadChunkTag(Stream, Magic)) {
      // An empty stream and one too short for the magic get different messages.
      if (Left <= 0)
        ShowFormatted(N_("Can not load preset: file %s is empty"), SourceName);
      else
        PlatformShowMessage(FilledIn(_("Can not load preset %s: its %d bytes are too few for a preset."),
                                     {SourceName, std::to_string(Left)}));
      Stream.SetPosition(Start);
      return Quit();
    }
    const auto NotAPreset = [&] {
      Stream.SetPosition(Start);
      PlatformShowMessage(FilledIn(_("Error: %s is not a %s preset."), {SourceName, ProgramTitle}));
      return Quit();
    };
    if (std::memcmp(Magic, PresetStreamMagic, 4) != 0) return NotAPreset();
    int32_t Zero = 0;
    int32_t Found = 0;
    int32_t Reserved = 0;
    if (!ReadChunkInt32(Stream, Zero) || !ReadChunkInt32(Stream, Found) ||
        (uint32_t(Found) >= 40 && !ReadChunkInt32(Stream, Reserved)))
      return NotAPreset();
    // A newer program's preset may hold chunks this one would misread (the
    // reader takes the version unsigned).
    if (uint32_t(Found) > uint32_t(PresetStreamVersion)) {
      Stream.SetPosition(Start);
      PlatformShowMessage(FilledIn(_("Can not load preset %s: its version %d is newer than this program reads (%d)."),
                                   {SourceName, std::to_string(uint32_t(Found)), std::to_string(PresetStreamVersion)}));
      return Quit();
    }
    Version = Found;
    // Both passes start here.
    const int64_t Body = Stream.Position();

    // The whole stream into a scratch preset first: a damaged stream stops
    // there and the real preset stays as it was, with one message naming
    // the source and the readers' first report.
    {
      TKromelPreset Scratch;
      TControllersArray NoControls;
      TPresetStreamReader Dry(Scratch, NoControls, Stream, uint32_t(Found), false);
      bool Read = false;
      std::vector<std::string> Said;
      {
        // The scratch pass's reports are held back, so a failure shows one combined message.
        const TCapturedMessages Capture;
        Read = Dry.Run();
        Said = Capture.Texts();
      }
      if (!Read) {
        std::string Message = FilledIn(_("Can not load preset %s: it is damaged; nothing was loaded."), {SourceName});
        // The first report a user can read ("Exception in ..." speaks to
        // developers only).
        for (const std::string& Reason : Said) {
          if (Reason.find("Exception") != std::string::npos) continue;
          // Leading newlines are cut; a report made only of newlines adds an empty line.
          Message += "\n" + Reason.substr(std::min(Reason.size(), Reason.find_first_not_of('\n')));
          break;
        }
        PlatformShowMessage(Message);
        Stream.SetPosition(Start);
        return Quit();
      }
      // On success the held-back reports are shown, now that the capture has ended.
      for (const std::string& Text : Said) PlatformShowMessage(Text);
    }
    const int64_t End = Stream.Position();

    Stream.SetPosition(Body);
    Preset.TabSwitches->SetSwitch(TabSwitchKeepMask, KeepMask ? 1 : 0);
    // Isolation stays set until this function returns or throws.
    TMaskIsolation Isolation(Preset.MaskUnit(), KeepMask);
    TPresetStreamReader Reader(Preset, Controllers, Stream, uint32_t(Found), true);
    // The commit pass must end where the scratch pass did.
    if (!Reader.Run() || Stream.Position() != End) {
      PlatformShowMessage("Exception in Preset.LoadPresetFromStream");
      return Quit();
    }
    // Runs while the mask isolation is still set.
    if (TMaskAdjustments* Mask = Preset.MaskUnit()) Mask->WrapCurveByType();
    LogLoad("LoadPresetFromStream End", -1);
    return true;
  } catch (const std::exception&) {
    PlatformShowMessage("Exception in Preset.LoadPresetFromStream");
    return Quit();
  }
}

}  // namespace kromel
