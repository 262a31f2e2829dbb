// A view holding a read-only page reaches the edit path through it.
#include "session/pages/curves_page.h"
#include "session/pages/mask_page.h"
#include "session/session_presets.h"

namespace kromel {

void Probe(const TCurvesPage& Curves, const TMaskPage& Mask) {
#ifdef KROMEL_PROBE_CONTROL
  (void)Curves.Presets().PresetName;
  (void)Mask.PageContext().Presets().PresetName;
#else
  Curves.Presets().Select([](TPresetSelection&) {});
#endif
}

}  // namespace kromel
