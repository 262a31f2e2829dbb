#include "session/lut_smoothing_model.h"

#include <algorithm>

#include "engine/kromel_preset.h"
#include "lut/lut_smooth.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/session_presets.h"

namespace kromel {

TLutSmoothingModel::TLutSmoothingModel(TSessionPresets& Presets) : FPresets(Presets) {}

bool TLutSmoothingModel::Begin() {
  TKromelPreset& P = *FPresets.Session.Preset;
  const T3DLut* Ext = P.ExternalLUT != nullptr ? P.ExternalLUT->ExternalLUT.get() : nullptr;
  if (T3DLut::IsEmpty(Ext)) {
    PlatformShowMessage(
        _("You can not smooth External LUT because it is empty. Please first load the External LUT "
          "from the file or compile your adjustments to the External LUT."));
    return false;
  }
  if (!FSource.CopyFrom(*Ext)) return false;
  FWork.FreeData();
  FActive = true;
  FWasUnmodified = FPresets.Session.PresetUnmodified;
  FRuns = 0;
  ShowEffect = true;
  Run();
  return true;
}

void TLutSmoothingModel::Run(bool ShowMask) {
  if (!FActive) return;
  Method = std::clamp(Method, 0, SmoothingMethodCount - 1);
  Iterations = std::clamp(Iterations, 1, 20);
  if (!RunProtectedSmoothing(FWork, FSource, Method, Iterations, ProtectNeutrals, ProtectBlacks))
    FWork.CopyFrom(FSource);
  if (ShowMask) AlphaToRGB(FWork);
  ++FRuns;
  Apply();
}

void TLutSmoothingModel::Apply() {
  if (!FActive) return;
  const T3DLut& Shown = ShowEffect && FWork.Count == FSource.Count ? FWork : FSource;
  FPresets.Session.Dirty.SignalPathDirty = true;
  FPresets.ApplyEdit({}, 0, [&](TKromelPreset& P) {
    return P.ExternalLUT != nullptr && P.ExternalLUT->ExternalLUT->CopyFrom(Shown);
  });
}

void TLutSmoothingModel::SetShowEffect(bool Show) {
  ShowEffect = Show;
  Apply();
}

void TLutSmoothingModel::Finish(bool Accepted) {
  if (!FActive) return;
  TKromelSession& S = FPresets.Session;
  S.Dirty.SignalPathDirty = true;
  if (Accepted) {
    FPresets.EndDrag(_("Smooth Ext. LUT"));
  } else {
    ShowEffect = false;
    Apply();
    if (FWasUnmodified) {
      S.PresetUnmodified = true;
      S.Notify([](TSessionView& V) { V.UpdateCaption(); });
    }
  }
  FActive = false;
  FSource.FreeData();
  FWork.FreeData();
}

}  // namespace kromel
