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

#include "session/view_display_mode.h"

namespace kromel {

class TColourMatchDialog;
class TGradientMatchDialog;
struct TColourMatchView;
class TKromelMainForm;
class TWindowOpener;

class TColourMatchCommand {
 public:
  // Answers the row's opening and closing while it lives.
  explicit TColourMatchCommand(TKromelMainForm& Form);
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
  TKromelMainForm& FForm;
  QPointer<TWindowOpener> FWindows;
  // The view when the dialog opened.
  TViewMode FMode = TViewMode::Result;
  bool FReference = false;
};

}  // namespace kromel
