// A view holding a read-only page reaches the selection through its context.
#include "session/pages/mask_page.h"
#include "session/session_presets.h"

namespace kromel {

void Probe(const TMaskPage& Mask) {
#ifdef KROMEL_PROBE_CONTROL
  (void)Mask.PageContext().Presets().PresetName;
#else
  Mask.PageContext().Presets().Select([](TPresetSelection&) {});
#endif
}

}  // namespace kromel
