// Pictures of the Preferences' four pages and of the export option dialogs
// (each ICC type) in English, French and Russian, with a check that no
// caption is cut. Shared by the tests at ratio 1 and 2 (Suffix names the
// ratio).
#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <string>

#include "app/modal_answers.h"
#include "app/window_opener.h"
#include "app/main_form.h"
#include "app/main_form_shell.h"
#include "app/window_fit.h"
#include "platform/language.h"
#include "platform/qt/qt_translate.h"
#include "support/qt_test_support.h"
#include "widgets/vel_selectors.h"
#include "windows/export_dialogs.h"
#include "windows/preferences_form.h"

namespace kromel::testing {

// Every shown caption of W's tree gets the width its text asks for.
inline void ExpectNoCutCaptions(QWidget& W, const std::string& Shot) {
  for (QWidget* C : W.findChildren<QWidget*>()) {
    if (!C->isVisible()) continue;
    // The selectors place their label and browse button themselves.
    if (dynamic_cast<TVelSettingsDirectorySelector*>(C->parentWidget()) ||
        dynamic_cast<TVelSettingsFileSelector*>(C->parentWidget()))
      continue;
    if (!qobject_cast<QAbstractButton*>(C) && !qobject_cast<QLabel*>(C)) continue;
    if (auto* L = qobject_cast<QLabel*>(C); L && L->wordWrap()) continue;
    EXPECT_GE(C->width(), C->sizeHint().width())
        << Shot << ": " << C->objectName().toStdString() << " \""
        << (qobject_cast<QAbstractButton*>(C) ? qobject_cast<QAbstractButton*>(C)->text()
                                              : qobject_cast<QLabel*>(C)->text())
               .toStdString()
        << "\"";
  }
}

inline void Shoot(QWidget& W, const std::string& Name) {
  QApplication::processEvents();
  ExpectNoCutCaptions(W, Name);
  for (const TCutControl& C : CutControls(W)) ADD_FAILURE() << Name << ": " << C.Name << " " << C.Why;
  SaveScreenshot(W, "preferences", Name);
}

inline void ShootPreferencesAndExportDialogs(TKromelMainForm& F, const std::string& Suffix) {
  const struct {
    const char* Code;
    const char* Name;
  } Languages[] = {{"EN", "en"}, {"FR", "fr"}, {"RU", "ru"}};
  for (const auto& L : Languages) {
    SwitchApplicationLanguage(L.Code);
    const std::string Tail = std::string("_") + L.Name + "_" + Suffix;
    F.Windows().RunModal = RunModalAs<TKromelPreferencesForm>([&](TKromelPreferencesForm& D) {
      auto* Tabs = D.findChild<QTabWidget*>("PageControl1");
      // The warnings shown, so their room is seen too.
      static_cast<QCheckBox*>(D.Control("DontSavePresetsToLUTsCheckBox"))->setChecked(true);
      const char* Pages[] = {"general", "integration", "libraw", "expert"};
      for (int I = 0; I < Tabs->count(); ++I) {
        Tabs->setCurrentIndex(I);
        Shoot(D, std::string("preferences_") + Pages[I] + Tail);
      }
      return false;
    });
    F.Shell().ShowPreferences();
    {
      TKromelPNGSaveDialogForm D(F.Root(), &F);
      D.show();
      Shoot(D, "png_gpuimage" + Tail);
      D.Formats[2]->click();
      Shoot(D, "png_amplifycolor" + Tail);
    }
    {
      TKromelICCSaveDialogForm D(F.Root(), &F);
      D.LutSize = 33;
      D.show();
      const char* Types[] = {"abstract", "printer", "display", "input"};
      for (int I = 0; I < 4; ++I) {
        D.Types[size_t(I)]->click();
        Shoot(D, std::string("icc_") + Types[I] + Tail);
      }
      D.BaseOnICCProfileCheckBox->setChecked(true);
      Shoot(D, "icc_input_based" + Tail);
    }
    {
      TKromelDCPSaveDialogForm D(F.Root(), &F);
      D.show();
      Shoot(D, "dcp" + Tail);
    }
  }
  SwitchApplicationLanguage("EN");
}

}  // namespace kromel::testing
