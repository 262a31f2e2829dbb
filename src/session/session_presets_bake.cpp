/*
 * Bakes the current LUT into the loaded image, then starts over from the default preset as one
 * recorded step.
 */
#include "platform/translate.h"
#include "session/session_presets.h"

namespace kromel {

bool TSessionPresets::ProcessImageWithLutAndReset() {
  if (Session.Image.Width <= 0 || !Session.ProcessImageWithCurrentLut()) return false;
  ResetToDefaultPreset(false);
  CurrentPresetOnlineId = -1;
  AddUndoStep(_("Start new preset"));
  return true;
}

}  // namespace kromel
