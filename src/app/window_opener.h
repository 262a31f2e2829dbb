// The window catalogue's windows over the main window: each row's menu
// item and key, its form (made on first use from the root and the main
// window as parent, kept while the main window lives), opening, closing
// and the "Next window" cycle. Every form is made the same way, from the
// root; the model it shows is the root's or its own.
#pragma once
#include <QObject>
#include <functional>
#include <map>
#include <string>

#include "session/window_catalogue.h"

class QAction;
class QMenuBar;
class QWidget;

namespace kromel {

class TKromelWindow;
class TSessionRoot;

// A row's form over the root, a child of Parent.
using TWindowFormFactory = std::function<TKromelWindow*(TSessionRoot& Root, QWidget* Parent)>;
// The forms by row id. Tests may add a form before a window is made.
std::map<std::string, TWindowFormFactory>& WindowFormRegistry();

class TWindowOpener : public QObject {
 public:
  TWindowOpener(TSessionRoot& Root, QWidget& Main);

  // Each row's item, with its key, at the end of its menu of Bar.
  void AddMenus(QMenuBar* Bar);
  // Row Id's item (nullptr for a row without one).
  QAction* Action(const std::string& Id) const;
  // Row Id's form, made now when it was not (nullptr without a form).
  TKromelWindow* Form(const std::string& Id);
  // Row Id's form when it was made.
  TKromelWindow* Made(const std::string& Id) const;
  // Opens row Id: a modal form runs (true when accepted), another shows
  // and comes to the front (true). A row opened in a way of its own runs
  // that instead.
  bool Open(const std::string& Id);
  // Shows or hides a row's form beside the main window.
  void Show(const std::string& Id, bool Visible);
  // The way of its own row Id opens (Show: the item's tick, true for a
  // modal row); set by the part of the main window that runs it.
  void SetOwnOpening(const std::string& Id, std::function<bool(bool Show)> Open);
  // "Next window": the shown window after the active one, in the order
  // main window, then the rows'.
  void NextWindow();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Tick(const std::string& Id, bool On);
  TSessionRoot& FRoot;
  QWidget& FMain;
  std::map<std::string, QAction*> FActions;
  std::map<std::string, TKromelWindow*> FForms;  // children of the main window
  std::map<std::string, std::function<bool(bool)>> FOwn;
};

}  // namespace kromel
