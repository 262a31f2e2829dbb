// Code holding the session sets the white balance knobs outside an edit.
#include "session/session_core.h"

namespace kromel {

void Probe(TKromelSession& Session) {
#ifdef KROMEL_PROBE_CONTROL
  const float Temperature = Session.Preset().Basic->Temperature->Value;
  (void)Temperature;
#else
  Session.SetWhiteBalanceFromRGB(Session.Preset(), false, true, 1, 1, 2, -1);
#endif
}

}  // namespace kromel
