// The window catalogue's windows over the main window: each row's menu
// item and key, its model and its form (made together by the row's
// makers, the form showing the model, the main window as parent), opening,
// closing and the "Next window" cycle. Every window beside the main window
// opens here and nowhere else: the model begins before the form shows and
// ends once per opening (OK, Cancel, the close box, a window hidden).
#pragma once
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "session/window_catalogue.h"
#include "session/window_model.h"
#include "windows/kromel_window.h"

class QAction;
class QMenuBar;
class QWidget;

namespace kromel {

class TKromelWindow;
class TSessionRoot;

// A row's form over the root showing Model, a child of Parent.
using TWindowFormFactory = std::function<TKromelWindow*(TSessionRoot& Root, TWindowModel& Model, QWidget* Parent)>;
// What makes a row's window: its model (unset: one that does nothing) and
// its form.
struct TWindowMaker {
  TWindowModelFactory Model;
  TWindowFormFactory Form;
};
// The makers by row id, the one table of the windows' models and forms
// (window_table.cpp). Tests may add one before a window is made.
std::map<std::string, TWindowMaker>& WindowMakers();
// A window added in one step: its catalogue row and its makers. False when
// a row of that id is there already.
bool AddWindow(const TWindowRow& Row, TWindowMaker Make);
// Takes row Id and its makers out again.
void RemoveWindow(const std::string& Id);

class TWindowOpener : public QObject {
 public:
  TWindowOpener(TSessionRoot& Root, QWidget& Main);
  // The forms made go first, then their models.
  ~TWindowOpener() override;

  // What the main window lends the models (its Open is this opener's).
  TWindowHost& Host() { return FHost; }
  // Each row's item, with its key, at the end of its menu of Bar.
  void AddMenus(QMenuBar* Bar);
  // Row Id's item (nullptr for a row without one).
  QAction* Action(const std::string& Id) const;
  // Row Id's form, made now with its model when it was not (nullptr
  // without a form); a form asked for here stays made, modal or not.
  TKromelWindow* Form(const std::string& Id);
  // Row Id's form when it was made.
  TKromelWindow* Made(const std::string& Id) const;
  // Opens row Id with the caller's Args: the model begins (false: it stays
  // closed), the form shows it; a modal form runs (true when accepted),
  // its model ends and it goes unless it was made before; a modal form
  // that shows already only comes to the front (false). Another form shows
  // and comes to the front (true); open already, its model hears Args
  // again.
  bool Open(const std::string& Id, TWindowArgs* Args = nullptr);
  // Shows or hides a row's form beside the main window without taking the
  // focus; its item ticks while it shows.
  void Show(const std::string& Id, bool Visible);
  // "Next window": the shown window after the active one, in the order
  // main window, then the rows'.
  void NextWindow();

  // Runs a modal form in place of exec (tests answer it); true for OK.
  std::function<bool(TKromelWindow& Form)> RunModal;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  struct TMade {
    TKromelWindow* Form = nullptr;
    std::unique_ptr<TWindowModel> Model;
    // Begun and not yet ended.
    bool Open = false;
  };
  TMade* Find(const std::string& Id);
  void Tick(const std::string& Id, bool On);
  // The model begun with Args and shown by the form; false: closed.
  bool Begin(TMade& M, TWindowArgs* Args);
  // The form writes into the model, which ends; once per opening.
  void End(TMade& M, bool Accepted);
  TSessionRoot& FRoot;
  QWidget& FMain;
  TWindowHost FHost;
  std::map<std::string, QAction*> FActions;
  std::map<std::string, TMade> FMade;  // the forms are children of the main window
};

}  // namespace kromel
