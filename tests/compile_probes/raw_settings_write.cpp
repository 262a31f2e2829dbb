// Code holding the session applies a RAW load's settings outside an edit.
#include "session/session_core.h"
#include "session/session_raw.h"

namespace kromel {

void Probe(TKromelSession& Session) {
#ifdef KROMEL_PROBE_CONTROL
  const int32_t Log = Session.Preset().LogDecoder->InputLog->Value;
  (void)Log;
#else
  ApplyRawSettings(Session, Session.Preset(), nullptr, 0);
#endif
}

}  // namespace kromel
