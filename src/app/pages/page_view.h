// A page's view: the widgets of one page of the main window over its
// model. Each view subscribes to the session once, here, for as long as it
// lives (its model and the session outlive it), and retranslates on a
// language change; its controls come from the control binder.
#pragma once
#include <QWidget>

#include "session/session_core.h"

class QLabel;
class QMenuBar;

namespace kromel {

class TPageModel;

class TPageView : public QWidget, public TSessionView {
 public:
  TPageView(TPageModel& Model, QWidget* Parent);
  ~TPageView() override;
  TPageModel& Model() const { return FModel; }
  // Texts again in the current language.
  virtual void Retranslate() {}
  // The page's items in the main window's menus (FindOrAddMenu), added
  // once after the window's own.
  virtual void AddMenus(QMenuBar* Bar) { (void)Bar; }
  // The on-image tools changed (the page's own tool selectors follow).
  virtual void ToolsChanged() {}

 protected:
  // The preset changed through the edit path (main thread): the session's
  // event, after the page models heard it.
  void PresetEdited(const TPresetEdit& Edit) override { (void)Edit; }

  void changeEvent(QEvent* Event) override;

 private:
  TPageModel& FModel;
};

// A page whose controls are still to come: its caption in the middle.
class TCaptionPageView : public TPageView {
 public:
  TCaptionPageView(TPageModel& Model, const char* Caption, QWidget* Parent);
  void Retranslate() override;

 private:
  const char* FCaption;
  QLabel* FLabel;
};

}  // namespace kromel
