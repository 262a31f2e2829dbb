// A window's model changes a part of the preset without an edit.
#include "colour/channel_mixer.h"
#include "session/colour_match.h"
#include "session/session_core.h"
#include "session/session_root.h"

namespace kromel {

void WindowModelProbe(TSessionRoot& Root) {
  TChannelMixerParams Params;
#ifdef KROMEL_PROBE_CONTROL
  Root.Session->Preset().ChannelMixer->GetMatrix(Params);
#else
  Root.Session->Preset().ChannelMixer->SetMatrix(Params);
#endif
}

}  // namespace kromel
