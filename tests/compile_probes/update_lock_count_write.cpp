// Code holding the session raises the lock's count by hand.
// Refused: lvalue required
#include "session/session_core.h"

namespace kromel {

void Probe(TKromelSession& Session) {
#ifdef KROMEL_PROBE_CONTROL
  const int32_t Count = Session.UpdateLockCount();
  (void)Count;
#else
  ++Session.UpdateLockCount();
#endif
}

}  // namespace kromel
