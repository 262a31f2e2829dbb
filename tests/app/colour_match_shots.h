// The colour match dialog over the main window on the photograph, with the
// photograph's cooler twin as the reference: opened by Ctrl+M, matched by
// its sliders, written as screenshots (the dialog single and "Double", the
// preview behind it) and accepted as one step.
#pragma once
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QSlider>
#include <string>

#include "app/main_form.h"
#include "app/test_photo.h"
#include "session/session_root.h"
#include "support/qt_test_support.h"
#include "windows/colour_match_dialog.h"

namespace kromel::testing {

// The Edit menu's item.
inline QAction* MatchAction(TKromelMainForm& F) {
  for (QAction* A : F.findChildren<QAction*>())
    if (A->objectName() == "MenuEditAutoMatchcolorstoReference1") return A;
  return nullptr;
}

// The reference: the test photograph with red and blue swapped.
inline void LoadCoolReference(TKromelMainForm& F, TTestTempDir& Dir) {
  const std::string Reference = Dir.File("reference.png");
  WriteTestPhoto(Reference, {.Cool = true});
  ASSERT_TRUE(F.Root().Reference->Load(Reference));
}

inline void ShootColourMatch(TKromelMainForm& F, const std::string& Suite, const std::string& Suffix) {
  TSessionPresets& Presets = F.Presets();
  const int32_t Steps = Presets.CurrentUndoList().Count();
  QAction* Match = MatchAction(F);
  ASSERT_NE(Match, nullptr);
  bool Shown = false;
  WhenShown<TColourMatchDialog>([&](TColourMatchDialog& D) {
    Shown = true;
    D.Sliders[mcHue]->setValue(100);
    D.Sliders[mcSaturation]->setValue(100);
    D.Sliders[mcCurvesGrading]->setValue(60);
    SaveScreenshot(D, Suite, "dialog" + Suffix);
    D.DoubleCheck->click();
    SaveScreenshot(D, Suite, "dialog_double" + Suffix);
    SaveScreenshot(F, Suite, "preview_behind" + Suffix);
    D.OkButton->click();
  });
  Match->trigger();
  EXPECT_TRUE(Shown);
  EXPECT_EQ(Presets.CurrentUndoList().Count(), Steps + 1);
  EXPECT_EQ(Presets.CurrentUndoList().GetUndoCaption(), "Match colors to reference");
}

}  // namespace kromel::testing
