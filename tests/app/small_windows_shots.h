// Pictures of the windows beside the main window, on the photograph: the
// analyzer with its views, About, What's New, History, a job's progress and
// the image window. Shared by the tests at ratio 1 and 2 (Suffix names the
// ratio).
#pragma once
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <string>

#include "app/modal_answers.h"
#include "app/window_opener.h"
#include "app/main_form.h"
#include "app/main_form_display.h"
#include "app/main_form_shell.h"
#include "app/main_form_wiring.h"
#include "engine/kromel_preset.h"
#include "widgets/image_with_zoom.h"
#include "platform/main_thread.h"
#include "support/qt_test_support.h"
#include "windows/analyzer_window.h"
#include "windows/progress_dialog.h"
#include "windows/small_windows.h"

namespace kromel::testing {

inline void ShootSmallWindows(TKromelMainForm& F, const std::string& Suffix) {
  // The analyzer: the scopes and the readouts, then every view in columns.
  TMainFormWiring& W = F.Wiring();
  TAnalyzerWindow& A = W.Analyzer();
  W.ShowAnalyzer(true);
  A.resize(540, A.height());
  // The first picture has the vectorscope switched off and the colour sort, swatches and
  // statistics views switched on.
  for (TAnalyzerView V : {TAnalyzerView::Vectorscope}) A.Switches[size_t(V)]->setChecked(false);
  for (TAnalyzerView V : {TAnalyzerView::ColorSort, TAnalyzerView::Swatches, TAnalyzerView::Statistics})
    A.Switches[size_t(V)]->setChecked(true);
  // Two swatches give the swatches view something to show in the picture.
  A.AddColorSwatch(0x2060C0, false);
  A.AddColorSwatch(0x40A0E0, true);
  // The generation is read before SettingsChanged so that the wait ends only on a picture drawn
  // with the new switches and width, not on one that was already shown.
  const int64_t Gen = A.ShownGeneration();
  A.SettingsChanged();
  WaitUntil([&] { return A.ShownGeneration() > Gen; });
  SaveScreenshot(A, "small_windows", "analyzer_scopes_" + Suffix);
  // Every view is switched on and the window is widened to 1100, so the views lay out in columns.
  for (QAbstractButton* B : A.Switches) B->setChecked(true);
  A.resize(1100, A.height());
  const int64_t Gen2 = A.ShownGeneration();
  A.SettingsChanged();
  WaitUntil([&] { return A.ShownGeneration() > Gen2; });
  SaveScreenshot(A, "small_windows", "analyzer_columns_" + Suffix);
  A.close();

  // RunModal is replaced before Open, so the About form is pictured from inside its modal run
  // instead of blocking the test. Showing the form and running events first lets it paint before
  // the grab.
  F.Windows().RunModal = RunModalAs<TKromelAboutForm>([&](TKromelAboutForm& About) {
    About.show();
    QApplication::processEvents();
    SaveScreenshot(About, "small_windows", "about_" + Suffix);
  });
  F.Windows().Open("About");
  F.Windows().RunModal = RunModalAs<TKromelWhatsNewForm>([&](TKromelWhatsNewForm& New) {
    New.show();
    QApplication::processEvents();
    SaveScreenshot(New, "small_windows", "whats_new_" + Suffix);
  });
  F.Windows().Open("WhatsNew");
  // Two exposure steps, 0.6 named "Raise exposure" and 0.4 named "Lower exposure", give the
  // History list rows beyond the opening one.
  for (const float V : {0.6f, 0.4f})
    F.Presets().Apply(V > 0.5f ? "Raise exposure" : "Lower exposure", 1, [V](TKromelPreset& K) {
      K.Basic->Exposure->SetValue(V);
      return true;
    });
  F.Windows().Show("History", true);
  QApplication::processEvents();
  // Made returns the window that Show built under that name. The cast gives the history form that
  // the picture takes.
  SaveScreenshot(*dynamic_cast<TKromelHistoryForm*>(F.Windows().Made("History")), "small_windows", "history_" + Suffix);
  F.Windows().Show("History", false);

  // A long job's progress over the window.
  {
    // The dialog lives only in this scope: Begin, a step at a quarter, the picture, then
    // End(true), and it is gone before the image window is changed.
    TProgressDialog Progress(&F, std::chrono::milliseconds(0));
    Progress.Begin("Compiling LUT");
    Progress.Step(0.25);
    QApplication::processEvents();
    SaveScreenshot(Progress, "small_windows", "progress_" + Suffix);
    Progress.End(true);
  }

  F.Display().SetSeparateImageWindow(true);
  F.Display().ImageWindow()->resize(640, 440);
  // The preview must be 640 wide, with an after pane wider than 500, before the render count is
  // read. The picture is then of a frame rendered at the new size rather than of the background.
  WaitUntil([&] { return F.Preview().width() == 640 && F.Preview().AfterPane().Width > 500; });
  const int64_t Renders = F.ShownRenders();
  F.Session().UpdateImage(true, false);
  WaitUntil([&] { return F.ShownRenders() > Renders; });
  QApplication::processEvents();
  // The image window is grabbed as an image and saved, rather than through SaveScreenshot.
  SaveScreenshotImage(GrabWidget(*F.Display().ImageWindow()), "small_windows", "image_window_" + Suffix);
  // The image goes back into the main window, so the caller's window is left as it was found.
  F.Display().SetSeparateImageWindow(false);
}

}  // namespace kromel::testing
