// Code holding the session empties the preset stream its external LUT carries.
#include "session/session_core.h"

namespace kromel {

void Probe(TKromelSession& Session) {
#ifdef KROMEL_PROBE_CONTROL
  const bool Carried = Session.Preset().ExternalLUT->ExternalLUT->Preset != nullptr;
  (void)Carried;
#else
  Session.Preset().ExternalLUT->ExternalLUT->Preset->Clear();
#endif
}

}  // namespace kromel
