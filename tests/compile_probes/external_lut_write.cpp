// Code holding the session sets the preset's external LUT to the identity.
#include "session/session_core.h"

namespace kromel {

void Probe(TKromelSession& Session) {
#ifdef KROMEL_PROBE_CONTROL
  const float R = Session.Preset().ExternalLUT->ExternalLUT->R[0];
  (void)R;
#else
  Session.Preset().ExternalLUT->ExternalLUT->SetDefault();
#endif
}

}  // namespace kromel
