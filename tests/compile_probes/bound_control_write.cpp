// Code holding the session reaches a parameter through the control bound to it.
#include "controls/controller.h"
#include "session/session_core.h"

namespace kromel {

void Probe(TKromelSession& Session) {
  TController* Control = Session.Controls.Find("TransformExposureKnob");
#ifdef KROMEL_PROBE_CONTROL
  const bool Isolated = Control->BoundParameter()->Isolate;
  (void)Isolated;
#else
  Control->BoundParameter()->SetIsolate(true);
#endif
}

}  // namespace kromel
