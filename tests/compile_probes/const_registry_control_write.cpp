// Code holding a read-only session reaches a control through its registry slot.
#include "controls/controller.h"
#include "session/session_core.h"

namespace kromel {

void Probe(const TKromelSession& Session) {
#ifdef KROMEL_PROBE_CONTROL
  (void)Session.Controls.Controllers.At(1)->GetControllerNumber();
#else
  Session.Controls.Controllers.At(1)->SetControllerValue(1);
#endif
}

}  // namespace kromel
