// Code holding the session resets the mask LUT through the calculator's mask unit.
#include "session/session_core.h"

namespace kromel {

void Probe(TKromelSession& Session) {
#ifdef KROMEL_PROBE_CONTROL
  const bool Empty = Session.Pipeline().Calculator.MaskUnit()->MaskLUT->IsEmpty();
  (void)Empty;
#else
  Session.Pipeline().Calculator.MaskUnit()->MaskLUT->SetDefault();
#endif
}

}  // namespace kromel
