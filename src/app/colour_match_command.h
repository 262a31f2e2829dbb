// "Match colors to reference...": the colour match row's opening and
// closing over the main window's preview. It opens only with a photograph
// and a reference (one box otherwise) and when no dialog is open (that one
// is focused); the preview shows the graded picture while the dialog drives
// Compare and "Show effect", and the view is as before once it closes.
// Shift + Alt double-clicks plot a distribution in the waveform window.
#pragma once
#include <QPointer>

#include "session/view_display_mode.h"

namespace kromel {

class TColourMatchDialog;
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
  void Closed();
  TKromelMainForm& FForm;
  QPointer<TWindowOpener> FWindows;
  // The view when the dialog opened.
  TViewMode FMode = TViewMode::Result;
  bool FReference = false;
};

}  // namespace kromel
