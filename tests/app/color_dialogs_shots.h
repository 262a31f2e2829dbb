// The colour matrix and LUT smoothing dialogs over the main window on the
// photograph, opened through their entry functions as the channel mixer
// page and the external LUT commands open them; each is written as a
// screenshot, checked for cut captions and accepted.
#pragma once
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <cmath>
#include <string>

#include "app/window_opener.h"
#include "app/main_form.h"
#include "app/window_fit.h"
#include "controls/controller.h"
#include "engine/kromel_preset.h"
#include "platform/translate.h"
#include "support/qt_test_support.h"
#include "session/window_models.h"
#include "windows/color_matrix_dialog.h"
#include "windows/lut_smoothing_dialog.h"

namespace kromel::testing {

// Each cut caption of Dialog as a failure.
inline void ExpectNothingCut(QWidget& Dialog, const std::string& Name) {
  for (const TCutControl& C : CutControls(Dialog)) ADD_FAILURE() << Name << ": " << C.Name << " " << C.Why;
}

inline void ShootColourDialogs(TKromelMainForm& F, const std::string& Suite, const std::string& Suffix) {
  TSessionRoot& Root = F.Root();
  TSessionPresets& Presets = *Root.Presets;
  const int32_t Steps = Presets.CurrentUndoList().Count();

  WhenShown<TColorMatrixDialog>([&](TColorMatrixDialog& D) {
    D.PrimariesBox[1]->setCurrentIndex(6);
    emit D.PrimariesBox[1]->activated(6);
    // An input white y of 0: 5000 K daylight, and the dialog says so.
    QLineEdit* WhiteY = D.Edits[0][meWhiteY];
    WhiteY->setText("0");
    emit WhiteY->textEdited("0");
    EXPECT_TRUE(D.DaylightNote[0]->isVisible());
    EXPECT_FALSE(D.DaylightNote[1]->isVisible());
    ExpectNothingCut(D, "color_matrix" + Suffix);
    SaveScreenshot(D, Suite, "color_matrix" + Suffix);
    D.OkButton->click();
  });
  TChannelMixerParams Accepted;
  TColorMatrixArgs Args;
  Args.Accepted = &Accepted;
  ASSERT_TRUE(F.Windows().Open("ColourMatrix", &Args));
  ASSERT_TRUE(Args.Taken);
  EXPECT_FALSE(ChannelMixerIsIdentity(Accepted));
  EXPECT_EQ(Presets.CurrentUndoList().Count(), Steps + 1);

  // A wavy external LUT, switched on.
  Presets.Apply("Load External LUT", 0, [&](TKromelPreset& P) {
    T3DLut& Ext = *P.ExternalLUT->ExternalLUT;
    if (!Ext.SetSize(17)) return false;
    Ext.SetDefault();
    for (int32_t i = 0; i < Ext.Count; ++i) Ext.R[i] += 0.05f * std::sin(float(i) * 1.3f);
    Root.Session->Controls.Find("ExternalLUTGlyphSwitch")->SetControllerValue(1);
    return true;
  });
  WhenShown<TLutSmoothingDialog>([&](TLutSmoothingDialog& D) {
    D.IterationsBar->setValue(8);
    ExpectNothingCut(D, "lut_smoothing" + Suffix);
    SaveScreenshot(D, Suite, "lut_smoothing" + Suffix);
    D.OkButton->click();
  });
  ASSERT_TRUE(F.Windows().Open("Smoothing"));
  EXPECT_EQ(Presets.CurrentUndoList().Count(), Steps + 3);
  EXPECT_EQ(Presets.CurrentUndoList().GetUndoCaption(), _("Smooth Ext. LUT"));
}

}  // namespace kromel::testing
