// The model of a window beside the main window. The window opener makes it
// with its form (one model per form), begins it before the form shows and
// ends it once per opening; the form shows it and writes into it. What a
// caller needs from a window after it closes comes from the model, through
// the arguments the caller handed the opening.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "session/view_display_mode.h"

namespace kromel {

class TLutLibrary;
class TLutSubmitModel;
class TSessionRoot;

// What a caller hands one opening (and reads back after it); a window's
// own arguments derive from it.
struct TWindowArgs {
  virtual ~TWindowArgs() = default;
};

class TWindowModel {
 public:
  virtual ~TWindowModel() = default;
  // Before the form shows, with the caller's Args (null: none); false: the
  // window stays closed and is not ended.
  virtual bool Begin(TWindowArgs* Args) {
    (void)Args;
    return true;
  }
  // A window beside the main window opened again while it shows.
  virtual void Again(TWindowArgs* Args) { (void)Args; }
  // Once per opening that began: Accepted for OK; Cancel, the close box
  // and a window beside the main window hidden end it with false.
  virtual void End(bool Accepted) { (void)Accepted; }
};

// What the main window lends the windows' models; a part left unset does
// nothing (no main window, or a test).
struct TWindowHost {
  // Opens another row of the window catalogue (as the opener does).
  std::function<bool(const std::string& Id, TWindowArgs* Args)> Open;
  // The preview's view, which the matching windows drive while they show.
  std::function<TViewMode()> Mode;
  std::function<void(TViewMode)> SetMode;
  std::function<bool()> ShowReference;
  std::function<void(bool)> SetShowReference;
  // A compare mode is shown.
  std::function<bool()> Compare;
  // While comparing: the graded pane shows the image before the grade.
  std::function<void(bool)> SetGradedBefore;
  // The view is as before again: menus and caption follow.
  std::function<void()> ViewRestored;
  // Every text again in the language the preferences name.
  std::function<void()> SwitchLanguage;
  // The preview's background from the preferences.
  std::function<void()> ApplyBackground;
  // The grids' border planes changed: their pictures are computed again.
  std::function<void()> BorderPlanesChanged;
  // An undo step was gone to: the caption follows.
  std::function<void()> UndoCaptionChanged;
  // The online library of the LUT manager's online folders.
  std::function<std::unique_ptr<TLutLibrary>()> MakeLutLibrary;
  // The hidden experimental mode of the keyboard is on.
  std::function<bool()> ExperimentalMode;
  // The upload of the LUT: before its dialog, the library and the login
  // (false: it stays closed); after OK, the files written and sent; the
  // library's terms page.
  std::function<bool()> BeginUpload;
  std::function<bool(const TLutSubmitModel& Submit)> FinishUpload;
  std::function<bool()> OpenTerms;

  // Fn when it is set.
  template <class... TArgs>
  static void Call(const std::function<void(TArgs...)>& Fn, TArgs... Args) {
    if (Fn) Fn(Args...);
  }
};

// A row's model over the root, lent the main window's host.
using TWindowModelFactory = std::function<std::unique_ptr<TWindowModel>(TSessionRoot& Root, TWindowHost& Host)>;

}  // namespace kromel
