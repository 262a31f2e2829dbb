#include "session/session_actions.h"

#include "analysis/master_curve.h"
#include "controls/switch_controls.h"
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
  return Presets.ApplyEdit(_("Switch External LUT Mode"), 0, [&](TKromelPreset&) {
    SetControl(S, "UtilityLUTModeComboBox", Index);
    return true;
  });
}

bool ExtractCurvesFromExternalLut(TSessionPresets& Presets) {
  TKromelSession& S = Presets.Session;
  bool Result = false;
  try {
    Result = Presets.ApplyEdit(_("Extract RGB curves from Ext. LUT"), 0, [&](TKromelPreset& P) {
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
  Presets.ApplyEdit(_("Extract Master curve from RGB curves"), 0, [&](TKromelPreset& P) {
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
