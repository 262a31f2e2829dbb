// "Match colors to reference..." and "Match color gradient to
// reference...": the two matching rows' opening and closing over the main
// window's preview. It opens only with a photograph
// and a reference (one box otherwise) and when no dialog is open (that one
// is focused); the preview shows the graded picture while the dialog drives
// Compare and "Show effect", and the view is as before once it closes.
// Shift + Alt double-clicks plot a distribution in the waveform window.
// The gradient dialog opens only when its checks pass (one box otherwise).
#pragma once
#include <QPointer>
#include <functional>

#include "session/view_display_mode.h"

namespace kromel {

class TColourMatchDialog;
class TGradientMatchDialog;
struct TColourMatchView;
class TSessionRoot;
class TWindowOpener;

// What the matching rows read and set of the preview's view.
struct TMatchViewTarget {
  std::function<TViewMode()> Mode;
  std::function<void(TViewMode)> SetMode;
  std::function<bool()> ShowReference;
  std::function<void(bool)> SetShowReference;
  // A compare mode is shown.
  std::function<bool()> Compare;
  // While comparing: the graded pane shows the image before the grade.
  std::function<void(bool)> SetGradedBefore;
  // The view is as before again: menus and caption follow.
  std::function<void()> Restored;
};

class TColourMatchCommand {
 public:
  // Answers the row's opening and closing while it lives.
  TColourMatchCommand(TSessionRoot& Root, TWindowOpener& Windows, TMatchViewTarget View);
  ~TColourMatchCommand();
  TColourMatchCommand(const TColourMatchCommand&) = delete;
  TColourMatchCommand& operator=(const TColourMatchCommand&) = delete;

 private:
  // False: the dialog stays closed.
  bool Opening(TColourMatchDialog& Dialog);
  bool OpeningGradient(TGradientMatchDialog& Dialog);
  // The preview as it is now, kept for Closed, and how a dialog drives it.
  TColourMatchView TakeView();
  void Closed();
  TSessionRoot& FRoot;
  QPointer<TWindowOpener> FWindows;
  TMatchViewTarget FView;
  // The view when the dialog opened.
  TViewMode FMode = TViewMode::Result;
  bool FReference = false;
  // "Show effect" is off.
  bool FEffectHidden = false;
  // Shows the graded picture or the one before it, as the before/after key
  // does: in the graded pane while comparing.
  void ShowEffect(bool On);
};

}  // namespace kromel
