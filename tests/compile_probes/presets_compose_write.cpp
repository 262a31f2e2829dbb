// Code holding the presets writes the preset without a step, as a composite
// command's own work.
#include "session/session_presets.h"

namespace kromel {

void Probe(TSessionPresets& Presets) {
#ifdef KROMEL_PROBE_CONTROL
  const bool Written = Presets.PresetBytes().empty();
  (void)Written;
#else
  Presets.Compose([](TKromelPreset& P) {
    P.Basic->Exposure->SetValue(2);
    return true;
  });
#endif
}

}  // namespace kromel
