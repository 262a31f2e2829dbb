// A copy of a plane of the preset's external LUT writes the LUT's nodes.
#include "session/session_core.h"

namespace kromel {

void Probe(TKromelSession& Session) {
#ifdef KROMEL_PROBE_CONTROL
  const float* R = Session.Preset().ExternalLUT->ExternalLUT->R;
  (void)R[0];
#else
  TPlane R = Session.Preset().ExternalLUT->ExternalLUT->R;
  R[0] = 0.25f;
#endif
}

}  // namespace kromel
