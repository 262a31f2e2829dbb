// The main window's small windows: the About box, What's New and the
// history of undo steps.
#pragma once
#include <string>

#include "session/history_list.h"
#include "windows/kromel_window.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace kromel {

class TAboutModel;

// Black, centred; a click anywhere closes it.
class TKromelAboutForm : public TKromelWindow {
 public:
  explicit TKromelAboutForm(TSessionRoot& Root, QWidget* Parent = nullptr);
  // Shows Model's text at each opening.
  TKromelAboutForm(TSessionRoot& Root, TAboutModel& Model, QWidget* Parent = nullptr);
  QLabel* AboutLabel = nullptr;
  void SetText(const std::string& Text);
  bool ModelBegun() override;

 protected:
  void mousePressEvent(QMouseEvent* Event) override;

 private:
  TAboutModel* FModel = nullptr;
};

// The release notes in a read-only memo with a Close button.
class TKromelWhatsNewForm : public TKromelWindow {
 public:
  explicit TKromelWhatsNewForm(TSessionRoot& Root, QWidget* Parent = nullptr);
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* CloseButton = nullptr;
  // Each opening shows the release notes.
  bool ModelBegun() override;

 protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
};

// The captions of the undo steps; a click goes to that step. Placed as
// "History"; follows every edit of the preset.
class TKromelHistoryForm : public TKromelWindow {
 public:
  explicit TKromelHistoryForm(TSessionRoot& Root, QWidget* Parent = nullptr);
  QListWidget* HistoryListBox = nullptr;
  // The list again from the current version's undo list.
  void Fill();
  // Hiding it (its close box too).
  std::function<void()> OnHidden;
  // A step was gone to (the main window's caption follows).
  std::function<void()> OnStepChosen;


 protected:
  void PresetEdited(const TPresetEdit& Edit) override;

  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

 private:
  THistoryList FList;
  bool FFilling = false;
};

// The release notes of What's New (lines joined by CR LF).
std::string ReleaseNotesText();

}  // namespace kromel
