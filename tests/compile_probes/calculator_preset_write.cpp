// Code holding the session writes the preset through the pipeline's calculator.
#include "session/session_core.h"

namespace kromel {

void Probe(TKromelSession& Session) {
#ifdef KROMEL_PROBE_CONTROL
  const float Exposure = Session.Pipeline().Calculator.Preset()->Basic->Exposure->Value;
  (void)Exposure;
#else
  Session.Pipeline().Calculator.Preset()->Basic->Exposure->SetValue(2);
#endif
}

}  // namespace kromel
