// A listener on a parameter of the preset writes it back during someone else's edit.
#include "session/session_core.h"

namespace kromel {

void Probe(TKromelSession& Session) {
  const TControlledParameterSingle& Exposure = *Session.Preset().Basic->Exposure;
#ifdef KROMEL_PROBE_CONTROL
  Exposure.OnChange.Add(&Session, [](const void* Sender) {
    (void)static_cast<const TControlledParameterSingle*>(Sender)->Value;
  });
#else
  Exposure.OnChange.Add(&Session, [](const void* Sender) {
    static_cast<TControlledParameterSingle*>(Sender)->SetValue(0.95f);
  });
#endif
}

}  // namespace kromel
