// Code holding the session reaches a parameter through the list a section is in.
#include "session/session_core.h"

namespace kromel {

void Probe(TKromelSession& Session) {
#ifdef KROMEL_PROBE_CONTROL
  const bool Isolated = Session.Preset().Basic->Owner->Get(0)->Isolate;
  (void)Isolated;
#else
  Session.Preset().Basic->Owner->Get(0)->SetIsolate(true);
#endif
}

}  // namespace kromel
