// The export option dialogs: what each shows for its choices, and the ICC
// dialog's refusal of a missing base profile.
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <string>
#include <vector>

#include "foundation/error_sink.h"
#include "widgets/vel_selectors.h"
#include "window_test_support.h"
#include "windows/export_dialogs.h"

namespace kromel::windows_test {
namespace {

using ExportDialogs = WindowTest;

// Error messages sent to CatchError go here; each test that uses it clears the list first.
std::vector<std::string> Errors;
void CatchError(const std::string& Text) { Errors.push_back(Text); }

// The test clicks through the formats to check the size items' texts, which item is checked,
// whether the size group shows, and the size the options report.
TEST_F(ExportDialogs, PngSizesFollowTheFormatAtTheSamePosition) {
  TKromelPNGSaveDialogForm D(Root);
  D.show();
  EXPECT_EQ(D.windowTitle(), "Save PNG 3DLUT as...");
  EXPECT_TRUE(D.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(D.Formats[0]->isChecked());
  EXPECT_TRUE(D.Sizes[0]->isChecked());
  // The second size item is checked; the loop checks that this position stays checked while its
  // text follows the format.
  D.Sizes[1]->click();  // "64"
  // Each step gives a format index, the expected texts of the first two size items, whether the
  // size group shows, and the resulting size.
  const struct {
    int Format;
    const char *First, *Second;
    bool SizesShown;
    int32_t Size;
  } Steps[] = {
      {1, "16", "32", true, 32},   // Unity
      {2, "16", "32", false, 32},  // AmplifyColor: no size to choose
      {3, "25", "64", true, 64},   // HALD
      {0, "25", "64", true, 64},   // GPUImage
  };
  // The steps run in order, each from the format before it. From Unity to AmplifyColor the second
  // item stays checked, so the size stays 32 even though the group is hidden.
  for (const auto& S : Steps) {
    D.Formats[size_t(S.Format)]->click();
    EXPECT_EQ(D.Sizes[0]->text().toStdString(), S.First) << S.Format;
    EXPECT_EQ(D.Sizes[1]->text().toStdString(), S.Second) << S.Format;
    EXPECT_TRUE(D.Sizes[1]->isChecked()) << S.Format;
    EXPECT_EQ(D.LUTSizeRadioGroup->isVisible(), S.SizesShown) << S.Format;
    EXPECT_EQ(D.Options().Size(), S.Size) << S.Format;
  }
  // Shown again with stored options, the items follow at once.
  TPngExportOptions O;
  O.Format = TPngLutFormat::Unity;
  O.SizeItem = 0;
  // Setting options with Unity and item 0 makes the first item read "16" at once, with no click.
  D.SetOptions(O);
  EXPECT_EQ(D.Sizes[0]->text(), "16");
  EXPECT_EQ(D.Options().Size(), 16);
}

TEST_F(ExportDialogs, IccBoxesFollowTheTypeAndTheBase) {
  TKromelICCSaveDialogForm D(Root);
  // The size is set before the dialog shows, and the label shows it: "3DLUT Size: 33".
  D.LutSize = 33;
  D.show();
  QApplication::processEvents();
  EXPECT_EQ(D.LutSizeLabel->text(), "3DLUT Size: 33");
  // The boxes are listed in the same order as the six visibility flags of each case.
  QWidget* const Boxes[] = {D.BaseOnICCProfileCheckBox, D.BaseICCFileSelector, D.CreateCostyleCheckBox,
                            D.Gamma18CheckBox, D.LogCDesignCheckBox, D.ResetWhiteBalanceCheckBox};
  const struct {
    int Type;
    bool Base;
    const char* Label;
    bool Shown[6];
  } Cases[] = {
      {0, false, "3DLUT Size: 33", {false, false, false, false, false, false}},
      {1, false, "3DLUT Size: 33", {false, false, false, false, false, false}},
      {2, true, "3DLUT Size: 33", {false, false, false, false, false, false}},
      {3, false, "3DLUT Size: 33", {true, true, true, true, true, true}},
      {3, true, "3DLUT Size: By base profile", {true, true, true, false, false, false}},
      {0, true, "3DLUT Size: 33", {false, false, false, false, false, false}},
  };
  // Each case clicks the type and then sets the base box. Only type 3 shows the boxes; with the
  // base ticked it hides the last three and the label reads "By base profile".
  for (const auto& C : Cases) {
    D.Types[size_t(C.Type)]->click();
    D.BaseOnICCProfileCheckBox->setChecked(C.Base);
    EXPECT_EQ(D.LutSizeLabel->text().toStdString(), C.Label) << C.Type << C.Base;
    for (size_t I = 0; I < 6; ++I)
      EXPECT_EQ(Boxes[I]->isVisible(), C.Shown[I]) << C.Type << " " << C.Base << " box " << I;
    // In every case the file selector keeps a height of 24.
    EXPECT_EQ(D.BaseICCFileSelector->height(), 24);
  }
}

// With no base file chosen the refusal says that, not a blank name.
TEST_F(ExportDialogs, IccOkWithNoBaseChosenSaysSoAndStaysOpen) {
  TKromelICCSaveDialogForm D(Root);
  D.show();
  D.Types[3]->click();
  D.BaseOnICCProfileCheckBox->setChecked(true);
  D.BaseICCFileSelector->SetFileName("");
  Errors.clear();
  // The error callback is swapped for CatchError only around the click, then restored so later
  // messages go where they did before.
  const TErrorMessageCallback Before = ErrorMessageProc;
  ErrorMessageProc = CatchError;
  D.findChild<QPushButton*>("OKBtn")->click();
  ErrorMessageProc = Before;
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], "No base profile chosen: choose one, or untick \"Base on profile:\".");
  // The refusal leaves the dialog open.
  EXPECT_TRUE(D.isVisible());
}

TEST_F(ExportDialogs, IccOkWithAMissingBaseSaysSoAndStaysOpen) {
  TKromelICCSaveDialogForm D(Root);
  D.show();
  D.Types[3]->click();
  D.BaseOnICCProfileCheckBox->setChecked(true);
  // This file in the test folder is never written, so the base profile does not exist.
  const std::string Missing = Dir.File("gone.icc");
  D.BaseICCFileSelector->SetFileName(Missing);
  Errors.clear();
  const TErrorMessageCallback Before = ErrorMessageProc;
  ErrorMessageProc = CatchError;
  auto* Ok = D.findChild<QPushButton*>("OKBtn");
  ASSERT_NE(Ok, nullptr);
  Ok->click();
  ErrorMessageProc = Before;
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], "Base profile " + Missing + " not found");
  EXPECT_TRUE(D.isVisible());
  // While the dialog stays open, its result is still Rejected.
  EXPECT_EQ(D.result(), QDialog::Rejected);
  // Without the base box the same OK closes.
  D.BaseOnICCProfileCheckBox->setChecked(false);
  // Once the base box is unticked, the same OK closes the dialog, and type 3 reports an Input
  // profile built from scratch.
  Ok->click();
  EXPECT_FALSE(D.isVisible());
  EXPECT_EQ(D.result(), QDialog::Accepted);
  const TIccExportOptions O = D.Options();
  EXPECT_EQ(O.Type, TIccExportType::Input);
  EXPECT_FALSE(O.UsesBase());
  EXPECT_TRUE(O.FromScratchInput());
}

TEST_F(ExportDialogs, DcpDefaultsAndChoices) {
  TKromelDCPSaveDialogForm D(Root);
  EXPECT_EQ(D.windowTitle(), "Save DCP profile as...");
  // The options are read before the dialog is ever shown, giving its defaults.
  const TDcpExportOptions O = D.Options();
  // No base proposed: the export asks for one.
  EXPECT_EQ(O.BaseProfile, "");
  // The mask lists description and pattern pairs, separated by "|".
  EXPECT_EQ(D.BaseDCPFileSelector->Mask, "DNG Camera Profiles (*.dcp)|*.dcp|All files (*.*)|*.*");
  EXPECT_FALSE(O.LogC);
  EXPECT_TRUE(O.ResetWhiteBalance);
  EXPECT_TRUE(O.InheritLookTable);
  EXPECT_TRUE(O.InheritToneCurve);
  EXPECT_TRUE(O.InheritHSV);
  TDcpExportOptions Set;
  Set.BaseProfile = "/p/base.dcp";
  Set.PresetsFolder = Dir.Path.string();
  Set.InheritHSV = false;
  Set.LogC = true;
  // Setting the options and reading them back returns each field that was set.
  D.SetOptions(Set);
  const TDcpExportOptions Back = D.Options();
  EXPECT_EQ(Back.BaseProfile, "/p/base.dcp");
  EXPECT_EQ(Back.PresetsFolder, Dir.Path.string());
  EXPECT_FALSE(Back.InheritHSV);
  EXPECT_TRUE(Back.LogC);
}

}  // namespace
}  // namespace kromel::windows_test
