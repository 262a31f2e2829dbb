// The Preferences window: the values of the session's preferences record in
// named controls on four pages. The control names are those the settings
// store uses once the class words are dropped ("ConfirmExitCheckBox" is
// stored as "ConfirmExit"); the password edit is never stored.
#pragma once
#include <QObject>
#include <functional>
#include <string>

#include "session/session_settings.h"
#include "windows/kromel_window.h"

class QLabel;

namespace kromel {

class TPreferencesModel;

class TKromelPreferencesForm : public TKromelWindow {
public:
  explicit TKromelPreferencesForm(TSessionRoot& Root, QWidget* Parent = nullptr);
  // Shows Model's preferences at each opening, its language chosen at
  // once; OK writes them back.
  TKromelPreferencesForm(TSessionRoot& Root, TPreferencesModel& Model, QWidget* Parent = nullptr);
  ~TKromelPreferencesForm() override;
  bool ModelBegun() override;
  void ModelEnding(bool Accepted) override;

  // The controls show P.
  void FromPreferences(const TPreferences& P);
  // P takes the controls' values (the LibRaw-changed mark among them).
  void ToPreferences(TPreferences& P) const;
  // The control of a control name (for tests and callers).
  QWidget* Control(const std::string& ControlName) const;

  // Shown: the "General" page, the password edit disabled, the OpenCL
  // status, the warnings and the host path's state.
  void FormShow();
  // Ctrl+Shift+E: the third press of the run makes the password editable.
  void PasswordGesture();
  // The host flags of the Photoshop connection's last three entries.
  void UpdatePhotoshopVersionFlags();
  // The clicked OpenCL status: the processor's error is cleared.
  void OpenCLStatusLabelClick();

  // Presses of the password gesture over the run.
  static int32_t GestureCount;
  bool LibRawChanged = false;
  bool CustomPhotoshop = false;
  bool CustomAfterEffects = false;
  bool MLVProducer = false;

  // The language item chosen (the window switches the language at once).
  std::function<void(int32_t Item)> OnLanguageChange;
  // "Border color planes" changed: the grid pictures are drawn again.
  std::function<void()> OnBorderPlanesChange;

  void Retranslate() override;

protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  TPreferencesModel* FModel = nullptr;
  void UpdateEnabled();
  void UpdateWarnings();
  void ShowOpenCLStatus();
  QLabel* FSizeWarning = nullptr;
  QLabel* FPresetWarning = nullptr;
  QLabel* FOpenCLStatus = nullptr;
  bool FLoading = false;
};

}  // namespace kromel
