// Code holding the presets loads a preset without recording a step.
#include "session/session_presets.h"

namespace kromel {

void Probe(TSessionPresets& Presets, TByteStream& Stream) {
#ifdef KROMEL_PROBE_CONTROL
  const bool Saved = Presets.SavePresetToStream(Stream, false);
  (void)Saved;
#else
  Presets.LoadPresetFromStream(Stream, "look", false);
#endif
}

}  // namespace kromel
