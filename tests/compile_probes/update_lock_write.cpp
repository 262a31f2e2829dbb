// Code holding the session raises the update lock, so a control it moves writes its parameter.
// Refused: TUpdateLock.* is private
#include "controls/controller.h"
#include "session/session_core.h"

namespace kromel {

void Probe(TKromelSession& Session) {
#ifdef KROMEL_PROBE_CONTROL
  const bool Locked = Session.UpdateLockCount() > 0;
  (void)Locked;
#else
  TKromelSession::TUpdateLock Lock(Session);
#endif
  Session.Controls.Find("TransformExposureKnob")->SetControllerValueS(0.9f);
}

}  // namespace kromel
