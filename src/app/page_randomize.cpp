/*
 * Runs a page's randomize command by finding the control that already carries it and pressing it.
 * RandomizeCaption maps each page that has such a command to its English caption. RandomizePage
 * looks for that caption on the page view's buttons first, then on actions under the view, then on
 * actions anywhere in the form.
 */
#include "app/page_randomize.h"

#include <QAbstractButton>
#include <QAction>

#include "app/main_form.h"
#include "app/pages/page_view.h"
#include "platform/qt/qt_translate.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/channel_mixer_page.h"
#include "session/pages/curves2d_page.h"
#include "session/pages/curves_page.h"
#include "session/pages/mask_page.h"

namespace kromel {

namespace {

// The English caption of each page's randomize button or menu item.
const char* RandomizeCaption(TPageId Page) {
  switch (Page.Value) {
    case TChannelMixerPage::Id.Value: return "Randomize matrix";
    case TABGridPage::Id.Value: return "Randomize A/B grid";
    case TCurvesPage::Id.Value: return "Randomize curves";
    // 2DCurves and Mask share the plain caption "Randomize". The view is searched before the whole
    // form, so each page finds its own control first.
    case TCurves2DPage::Id.Value:
    case TMaskPage::Id.Value: return "Randomize";
    default: return nullptr;
  }
}

bool Captioned(QObject* O, const char* English) {
  // Compares against the stored source-text property and not the shown text, so the match works in
  // any display language.
  return O->property(SourceTextProperty).toString() == QString::fromUtf8(English);
}

}  // namespace

bool RandomizePage(TKromelMainForm& Form, TPageId Page) {
  const char* Caption = RandomizeCaption(Page);
  QWidget* View = Form.PageView(Page);
  // A page with no randomize command, or with no view, returns false before any search.
  if (Caption == nullptr || View == nullptr) return false;
  // The page's own button first, then its menu item anywhere in the window.
  for (QAbstractButton* B : View->findChildren<QAbstractButton*>())
    if (Captioned(B, Caption)) {
      B->click();
      return true;
    }
  for (QObject* Root : {static_cast<QObject*>(View), static_cast<QObject*>(&Form)})
    for (QAction* A : Root->findChildren<QAction*>())
      if (Captioned(A, Caption)) {
        A->trigger();
        return true;
      }
  return false;
}

}  // namespace kromel
