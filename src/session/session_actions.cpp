#include "session/session_actions.h"

#include "analysis/master_curve.h"
#include "controls/switch_controls.h"
#include "engine/rgb_curves.h"
#include "lut/lut_lookup.h"
#include "fileio/lut_files_by_name.h"
#include "params/lut_curves.h"
#include "session/external_lut_reader.h"
#include "platform/message_sink.h"
#include "platform/translate.h"

namespace kromel {

void MarkLutNameChanged(T3DLut& Lut) {
  std::string Name;
  for (char C : Lut.Name)
    if (C != '*') Name += C;
  Lut.Name = Name + "*";
}

namespace {

// A control's value set programmatically (the caller holds the preset).
void SetControl(TKromelSession& S, const char* Name, int32_t Value) {
  if (TController* C = S.Controls.Find(Name)) C->SetControllerValue(Value);
}

void SetButtonSwitch(TKromelSession& S, const char* Group, int32_t Index, bool On) {
  if (TRadioGroupControl* G = S.Controls.FindGroup(Group)) G->SetButtonSwitchState(Index, On);
}

// The RGB curves in use folded into the external LUT on the side they
// meet it, so that a new extraction reads the whole tone of both.
bool FoldCurvesInto(T3DLut& Lut, const TRGBCurvesAdjustments& C, bool OnInput) {
  const TEnvelopeDots* Curves[3] = {&C.Red->Curve, &C.Green->Curve, &C.Blue->Curve};
  if (!OnInput) {
    for (int32_t I = 0; I < Lut.Count; ++I) {
      Lut.R[I] = ApplyCurveValue(*Curves[0], Lut.R[I]);
      Lut.G[I] = ApplyCurveValue(*Curves[1], Lut.G[I]);
      Lut.B[I] = ApplyCurveValue(*Curves[2], Lut.B[I]);
    }
    return true;
  }
  T3DLut Copy;
  if (!Copy.CopyFrom(Lut)) return false;
  const int32_t N = Lut.Size;
  const float Step = 1.0f / float(N - 1);
  int32_t I = 0;
  for (int32_t b = 0; b < N; ++b)
    for (int32_t g = 0; g < N; ++g)
      for (int32_t r = 0; r < N; ++r, ++I) {
        float R = ApplyCurveValue(*Curves[0], float(r) * Step);
        float G = ApplyCurveValue(*Curves[1], float(g) * Step);
        float B = ApplyCurveValue(*Curves[2], float(b) * Step);
        ProcessColorTetrahedralSingle(Copy, R, G, B);
        Lut.R[I] = R;
        Lut.G[I] = G;
        Lut.B[I] = B;
      }
  return true;
}

}  // namespace

bool ReadExternalLutFile(TSessionPresets& Presets, const std::string& FileName) {
  TExternalLutRead Read;
  if (!ReadExternalLutByName(Presets.Session, FileName, Read) ||
      !PutExternalLut(Presets, Read, FileName))
    return false;
  Presets.Session.RecentExternalLuts.Add(FileName);
  return true;
}

bool LoadExternalLut(TSessionPresets& Presets, const std::string& FileName) {
  return LoadExternalLutFile(Presets, FileName, _("Load External LUT from ") + FileName);
}

std::string ExternalLutFailureText(const std::string& FileName) {
  if (UpperLutFileExt(FileName) == ".CSP") return _("Unsupported LUT type: ") + FileName;
  return _("Failed to load LUT from ") + FileName;
}

bool SetExternalLutPosition(TSessionPresets& Presets, int32_t Index) {
  if (Index < 0 || Index > 5) return false;
  TKromelSession& S = Presets.Session;
  S.Dirty.SignalPathDirty = true;
  return Presets.Apply(_("Switch External LUT Mode"), 0, [&](TKromelPreset&) {
    SetControl(S, "UtilityLUTModeComboBox", Index);
    return true;
  });
}

bool ExtractCurvesFromExternalLut(TSessionPresets& Presets) {
  TKromelSession& S = Presets.Session;
  bool Result = false;
  try {
    Result = Presets.Apply(_("Extract RGB curves from Ext. LUT"), 0, [&](TKromelPreset& P) {
      T3DLUTWithStatistics& Ext = *P.ExternalLUT->ExternalLUT;
      if (Ext.IsEmpty()) {
        PlatformShowMessage(_("Can't extract RGB curves from 3DLUT because it's empty."));
        return false;
      }
      const int32_t Position = P.ExternalLUTPosition->Value;
      if (Position != 0 && Position != 2 && Position != 3) {
        PlatformShowMessage(
            _("Before extracting curves from 3DLUT please set 3DLUT position to Input or Output. "
              "This will affect the method of curves compensation."));
        return false;
      }
      // Curves already in use stay part of the look: a second extraction
      // combines with them instead of replacing them.
      const bool CurvesInUse = P.CurvesEnabled->Value > 0 && P.RGBCurves->RGBEnabled->Value > 0 &&
                               !(CurveIsIdentity(P.RGBCurves->Red->Curve) &&
                                 CurveIsIdentity(P.RGBCurves->Green->Curve) &&
                                 CurveIsIdentity(P.RGBCurves->Blue->Curve));
      if (CurvesInUse && !FoldCurvesInto(Ext, *P.RGBCurves, Position == 3)) return false;
      TEnvelopeDots& R = P.RGBCurves->Red->Curve;
      TEnvelopeDots& G = P.RGBCurves->Green->Curve;
      TEnvelopeDots& B = P.RGBCurves->Blue->Curve;
      if (!ExtractCurvesFromLUT(Ext, R, G, B, false)) return false;
      const bool Removed = Position == 3 ? ProcessLUTRemoveCurveOnInput(Ext, Ext, R, G, B)
                                         : ProcessLUTRemoveCurveOnOutput(Ext, Ext, R, G, B);
      MarkLutNameChanged(Ext);
      SetButtonSwitch(S, "CurvesMRGBRadioGroup", 1, true);
      SetButtonSwitch(S, "PagesRadioGroup", 4, true);
      return Removed;
    });
  } catch (...) {
    PlatformShowMessage("Exception in ExtractCurveFromExtLut");
    Result = false;
  }
  if (Result) S.Dirty.SignalPathDirty = true;
  return Result;
}

void MasterCurveToRGB(TSessionPresets& Presets) {
  TKromelSession& S = Presets.Session;
  Presets.Apply(_("Extract Master curve from RGB curves"), 0, [&](TKromelPreset& P) {
    TRGBCurvesAdjustments& C = *P.RGBCurves;
    const bool After = C.MasterBefore->Value == 1;
    if (!CurveIsIdentity(C.Master->Curve)) {
      FoldMasterCurveIntoRGB(C.Red->Curve, C.Green->Curve, C.Blue->Curve, C.Master->Curve, After);
      C.Master->Curve.SetDefault(cdtDiagonal);
    } else {
      ExtractMasterCurveFromRGB(C.Red->Curve, C.Green->Curve, C.Blue->Curve, C.Master->Curve,
                                !After);
      SetButtonSwitch(S, "CurvesMRGBRadioGroup", 0, true);
    }
    return true;
  });
}

}  // namespace kromel
