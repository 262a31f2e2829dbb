// Code holding the session writes a dot of the preset directly.
#include "session/session_core.h"

namespace kromel {

void SessionProbe(TKromelSession& Session) {
#ifdef KROMEL_PROBE_CONTROL
  const int32_t X = Session.Preset().CLGrid->AL->Grid.Dots[2][2].X;
  (void)X;
#else
  Session.Preset().CLGrid->AL->Grid.Dots[2][2].X += 100;
#endif
}

}  // namespace kromel
