// Code holding a read-only session moves a control, which writes its parameter.
#include "controls/controller.h"
#include "session/session_core.h"

namespace kromel {

void Probe(const TKromelSession& Session) {
#ifdef KROMEL_PROBE_CONTROL
  (void)Session.Controls.Find("TransformExposureKnob")->BoundParameter()->Name;
#else
  Session.Controls.Find("TransformExposureKnob")->SetControllerValueS(0.9f);
#endif
}

}  // namespace kromel
