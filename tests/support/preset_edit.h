// Tests set up a grade as the program changes one: through the edit path,
// as one step.
#pragma once
#include <functional>

#include "session/session_presets.h"

namespace kromel {

// The tests' way to the presets' stepless write.
struct TPresetsTestAccess {
  static bool Compose(TSessionPresets& Presets, const std::function<bool(TKromelPreset&)>& Work) {
    return Presets.Compose(Work);
  }
};

}  // namespace kromel

namespace kromel::testing {

// Change on the session's preset, as the step "Test setup" (none when the
// preset's bytes stay the same), stages invalidated from Level.
inline void EditPreset(TSessionPresets& Presets, const std::function<void(TKromelPreset&)>& Change,
                       int32_t Level = 0) {
  Presets.Apply("Test setup", Level, [&](TKromelPreset& P) {
    Change(P);
    return true;
  });
}

// The same on a session that has no presets object of its own.
inline void EditPreset(TKromelSession& Session, const std::function<void(TKromelPreset&)>& Change,
                       int32_t Level = 0) {
  TSessionPresets Presets(Session);
  EditPreset(Presets, Change, Level);
}

// Change on the session's preset with no step, nothing invalidated or told,
// as a composite command's own work: a later step, or a gesture's end,
// records it.
inline void ComposePreset(TSessionPresets& Presets, const std::function<void(TKromelPreset&)>& Change) {
  TPresetsTestAccess::Compose(Presets, [&](TKromelPreset& P) {
    Change(P);
    return true;
  });
}

inline void ComposePreset(TKromelSession& Session, const std::function<void(TKromelPreset&)>& Change) {
  TSessionPresets Presets(Session);
  ComposePreset(Presets, Change);
}

}  // namespace kromel::testing
