// The window catalogue's windows over the main window: each row's menu
// item and key, its form (made by the row's factory from the root, with the
// main window as parent), opening, closing and the "Next window" cycle.
// Every window beside the main window opens here and nowhere else. Model
// and form meet one way: the form is made from the root and shows the
// root's model (or its own over the root); the part of the main window a
// window serves answers it through the row's hooks, never by opening it.
#pragma once
#include <QObject>
#include <functional>
#include <map>
#include <string>
#include <type_traits>

#include "session/window_catalogue.h"
#include "windows/kromel_window.h"

class QAction;
class QMenuBar;
class QWidget;

namespace kromel {

class TKromelWindow;
class TSessionRoot;
class TWaveMarkersList;
struct TWave;
struct TTetrahedralization;

// A row's form over the root, a child of Parent.
using TWindowFormFactory = std::function<TKromelWindow*(TSessionRoot& Root, QWidget* Parent)>;
// The forms by row id. Tests may add a form before a window is made.
std::map<std::string, TWindowFormFactory>& WindowFormRegistry();
// A window added in one step: its catalogue row and its form. False when a
// row of that id is there already.
bool AddWindow(const TWindowRow& Row, TWindowFormFactory Make);
// Takes row Id and its form out again.
void RemoveWindow(const std::string& Id);

// What the main window's parts do when a row's form opens and closes.
struct TWindowHooks {
  // Before the form shows or runs, each time; false: it stays closed.
  std::function<bool(TKromelWindow& Form)> Opening;
  // After a modal run (Accepted: OK), or when a form beside the main
  // window is hidden (Accepted false).
  std::function<void(TKromelWindow& Form, bool Accepted)> Closed;
};

class TWindowOpener : public QObject {
 public:
  // Readies a form for one opening; false: it does not open.
  using TPrepare = std::function<bool(TKromelWindow& Form)>;
  // Reads a modal form's answer before it goes.
  using TFinish = std::function<void(TKromelWindow& Form, bool Accepted)>;

  TWindowOpener(TSessionRoot& Root, QWidget& Main);

  // Each row's item, with its key, at the end of its menu of Bar.
  void AddMenus(QMenuBar* Bar);
  // Row Id's item (nullptr for a row without one).
  QAction* Action(const std::string& Id) const;
  // Row Id's form, made now when it was not (nullptr without a form); a
  // form asked for here stays made, modal or not.
  TKromelWindow* Form(const std::string& Id);
  // Row Id's form when it was made.
  TKromelWindow* Made(const std::string& Id) const;
  // Opens row Id: the row's Opening (for a form beside the main window,
  // when it was hidden), then Prepare; a modal form runs (true when
  // accepted; Finish reads it, then the row's Closed) and goes unless it
  // was made before; another shows and comes to the front (true).
  bool Open(const std::string& Id, const TPrepare& Prepare = {}, const TFinish& Finish = {});
  // Shows or hides a row's form beside the main window without taking the
  // focus; its item ticks while it shows.
  void Show(const std::string& Id, bool Visible);
  // The hooks of row Id (replacing any before; {} for none).
  void SetHooks(const std::string& Id, TWindowHooks Hooks);
  // "Next window": the shown window after the active one, in the order
  // main window, then the rows'.
  void NextWindow();

  // Runs a modal form in place of exec (tests answer it); true for OK.
  std::function<bool(TKromelWindow& Form)> RunModal;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Tick(const std::string& Id, bool On);
  bool Opening(const std::string& Id, TKromelWindow& W, const TPrepare& Prepare);
  TSessionRoot& FRoot;
  QWidget& FMain;
  std::map<std::string, QAction*> FActions;
  std::map<std::string, TKromelWindow*> FForms;  // children of the main window
  std::map<std::string, TWindowHooks> FHooks;
};

// A modal run (TWindowOpener::RunModal) that shows forms of type TForm
// and answers them through Run (void: read as Cancel); any other runs as
// it would.
template <class TForm, class TRun>
std::function<bool(TKromelWindow&)> RunModalAs(TRun Run) {
  return [Run = std::move(Run)](TKromelWindow& W) mutable {
    auto* Form = dynamic_cast<TForm*>(&W);
    if (Form == nullptr) return W.exec() == QDialog::Accepted;
    Form->show();
    if constexpr (std::is_void_v<decltype(Run(*Form))>) {
      Run(*Form);
      return false;
    } else {
      return bool(Run(*Form));
    }
  };
}

// The waveform window (row "Wave"), modal, showing Wave titled Caption
// (English, shown translated); Markers, when given, shown and edited.
// True when it was closed with OK.
bool OpenWaveWindow(TWindowOpener& Windows, TWave& Wave, const char* Caption, TWaveMarkersList* Markers = nullptr);

// The tetrahedralization viewer (row "Tetrahedralization"), modal, over a
// prepared mesh (taken by the window); Mode: only the external edges; the
// probe (R, G, B).
bool OpenTetrahedralizationViewer(TWindowOpener& Windows, TTetrahedralization& Prepared, bool Mode, float R,
                                  float G, float B);

}  // namespace kromel
