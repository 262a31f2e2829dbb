// Preferences over the main window: the dialog shows the preferences; the
// language switches at once and Cancel puts the one before back; OK stores
// them at once and the window follows what changed (background, display,
// language, the grids' border planes, a RAW picture reloaded).
#pragma once
#include <QPointer>
#include <cstdint>
#include <functional>

namespace kromel {

class TKromelPreferencesForm;
class TSessionRoot;
class TWindowOpener;

// What the window does when the preferences change it.
struct TPreferencesTargets {
  // Every text again in the language the preferences name.
  std::function<void()> SwitchLanguage;
  // The preview's background from the preferences.
  std::function<void()> ApplyBackground;
  // The grids' border planes changed: their pictures are computed again.
  std::function<void()> BorderPlanesChanged;
};

class TPreferencesCommand {
 public:
  // Answers the row's opening and closing while it lives.
  TPreferencesCommand(TSessionRoot& Root, TWindowOpener& Windows, TPreferencesTargets Targets);
  ~TPreferencesCommand();
  TPreferencesCommand(const TPreferencesCommand&) = delete;
  TPreferencesCommand& operator=(const TPreferencesCommand&) = delete;

 private:
  bool Opening(TKromelPreferencesForm& Dialog);
  void Closed(TKromelPreferencesForm& Dialog, bool Ok);
  void Call(const std::function<void()>& Fn) const {
    if (Fn) Fn();
  }
  TSessionRoot& FRoot;
  QPointer<TWindowOpener> FWindows;
  TPreferencesTargets FTargets;
  // The language when the dialog opened.
  int32_t FLanguageBefore = 0;
};

}  // namespace kromel
