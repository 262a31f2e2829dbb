// Code holding the session writes a node of the preset's external LUT.
#include "session/session_core.h"

namespace kromel {

void Probe(TKromelSession& Session) {
#ifdef KROMEL_PROBE_CONTROL
  const float R = Session.Preset().ExternalLUT->ExternalLUT->R[0];
  (void)R;
#else
  Session.Preset().ExternalLUT->ExternalLUT->R[0] = 1;
#endif
}

}  // namespace kromel
