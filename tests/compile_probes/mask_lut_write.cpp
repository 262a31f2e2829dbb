// Code holding the session sets the preset's mask LUT to the identity.
#include "session/session_core.h"

namespace kromel {

void Probe(TKromelSession& Session) {
#ifdef KROMEL_PROBE_CONTROL
  const float R = Session.Preset().MaskUnit()->MaskLUT->R[0];
  (void)R;
#else
  Session.Preset().MaskUnit()->MaskLUT->SetDefault();
#endif
}

}  // namespace kromel
