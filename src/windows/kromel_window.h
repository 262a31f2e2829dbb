// The base of the windows beside the main window: a dialog, modal or not,
// over the composition root. It places itself by the key of a stored
// window placement, hears the root's session for as long as it lives, runs
// its handlers guarded and sets its texts again when the language changes.
#pragma once
#include <QDialog>
#include <QPushButton>
#include <QImage>
#include <string>
#include <type_traits>
#include <utility>

#include "images/image32.h"
#include "session/session_core.h"
#include "widgets/guarded.h"

namespace kromel {

class TSessionRoot;
struct TWindowPlacement;

class TKromelWindow : public QDialog, public TSessionView {
 public:
  // Title: English, shown translated. PlacementKey: the name of the stored
  // placement ("Analyzer", see WindowPlacementPrefixes); empty or unknown:
  // the window is not placed. The root's session, when it is built, is
  // heard until the window goes.
  TKromelWindow(TSessionRoot& Root, const char* Title, std::string PlacementKey = {},
                QWidget* Parent = nullptr, Qt::WindowFlags Flags = {});
  ~TKromelWindow() override;
  TKromelWindow(const TKromelWindow&) = delete;
  TKromelWindow& operator=(const TKromelWindow&) = delete;

  TSessionRoot& Root() const { return FRoot; }
  // The session heard; null when the root had none or it was let go.
  TKromelSession* Session() const { return FSession; }
  const std::string& PlacementKey() const { return FPlacementKey; }
  // The stored placement of the key in the root's settings (null for none).
  TWindowPlacement* StoredPlacement() const;

  // Runs Fn; a failure is reported as "Exception in " + Name and the
  // window goes on.
  template <class TFn>
  static void Guard(const char* Name, TFn&& Fn) {
    Guarded(Name, std::forward<TFn>(Fn));
  }
  // Sender's Signal runs Fn guarded under Name while this window lives;
  // Fn takes the signal's arguments or none.
  template <class TSender, class TSignal, class TFn>
  QMetaObject::Connection ConnectGuarded(TSender* Sender, TSignal Signal, const char* Name, TFn Fn) {
    return QObject::connect(Sender, Signal, this, [Name, Fn](auto&&... Args) {
      Guarded(Name, [&] {
        if constexpr (std::is_invocable_v<const TFn&, decltype(Args)...>)
          Fn(Args...);
        else
          Fn();
      });
    });
  }

  // The window opener began this form's model for an opening (or opened
  // it again while it shows): the form shows the model. False: it does not
  // show, and the model ends as cancelled.
  virtual bool ModelBegun() { return true; }
  // Before the model ends: the form writes what it holds into it.
  virtual void ModelEnding(bool Accepted) { (void)Accepted; }

  // The texts again in the current language (on QEvent::LanguageChange):
  // the base sets every text kept by the translation helpers (the title
  // among them); an override adds the texts composed in code and calls it.
  virtual void Retranslate();
  // Image as the preview shows it: through the display's colour transform.
  QImage ScreenImage(const TImage32& Image) const;

 protected:
  // Stops hearing the session; a subclass whose destructor still works on
  // the session may call it first. The base's destructor calls it.
  void EndSubscription();
  // Whether the first showing took the stored placement.
  bool PlacedFromStore() const { return FPlacedFromStore; }

  void changeEvent(QEvent* Event) override;
  // The first showing applies the stored placement; while shown, the
  // placement is kept current in the settings (written with them).
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void moveEvent(QMoveEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void StorePlacement();
  TSessionRoot& FRoot;
  TKromelSession* FSession = nullptr;
  std::string FPlacementKey;
  bool FPlaced = false, FPlacedFromStore = false;
};

// The OK (the default button) and Cancel of the matching and smoothing
// dialogs, named "MatchOKButton" and "MatchCancelButton".
void MakeMatchButtons(QWidget& Parent, QPushButton*& Ok, QPushButton*& Cancel);

}  // namespace kromel
