// Preferences over the main window: the dialog shows the preferences; the
// language switches at once and Cancel puts the one before back; OK stores
// them at once and the window follows what changed (background, display,
// language, the grids' border planes, a RAW picture reloaded).
#pragma once
#include <QPointer>
#include <cstdint>

namespace kromel {

class TKromelMainForm;
class TKromelPreferencesForm;
class TWindowOpener;

class TPreferencesCommand {
 public:
  // Answers the row's opening and closing while it lives.
  explicit TPreferencesCommand(TKromelMainForm& Form);
  ~TPreferencesCommand();
  TPreferencesCommand(const TPreferencesCommand&) = delete;
  TPreferencesCommand& operator=(const TPreferencesCommand&) = delete;

 private:
  bool Opening(TKromelPreferencesForm& Dialog);
  void Closed(TKromelPreferencesForm& Dialog, bool Ok);
  TKromelMainForm& FForm;
  QPointer<TWindowOpener> FWindows;
  // The language when the dialog opened.
  int32_t FLanguageBefore = 0;
};

}  // namespace kromel
