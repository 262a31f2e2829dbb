// The separate image window: it only hosts the main window's preview (and
// what goes with it) while the separate image window is on. The hosted
// widgets stay the main window's: when the window goes they are handed
// back, never freed with it.
#pragma once
#include <QPointer>
#include <functional>

#include "windows/kromel_window.h"

namespace kromel {

class TKromelImageWindowForm : public TKromelWindow {
 public:
  // Parent: the main window (the hosted widgets' owner). Placed as "Image".
  TKromelImageWindowForm(TSessionRoot& Root, QWidget* Parent);
  ~TKromelImageWindowForm() override;

  // Shows Widget filling the window; it stays its owner's.
  void Host(QWidget* Widget);
  QWidget* Hosted() const { return FHosted; }
  // Closing it with its close box (the preview goes back).
  std::function<void()> OnClosed;
  // The window goes while it still hosts Widget: the owner takes it back.
  // Without a taker the widget goes to the window's parent, hidden.
  std::function<void(QWidget* Widget)> OnGiveBack;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void reject() override;

 private:
  QPointer<QWidget> FHosted;
};

}  // namespace kromel
