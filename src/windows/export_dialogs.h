// The option dialogs of a LUT export: the picture layout and size, the ICC
// profile type and its input-profile choices, the DNG camera profile's base
// and what it inherits. Each shows and checks its options; the export reads
// them after OK.
#pragma once
#include <array>

#include "session/lut_export_options.h"
#include "windows/kromel_window.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;

namespace kromel {

class TVelSettingsDirectorySelector;
class TVelSettingsFileSelector;

class TKromelPNGSaveDialogForm : public TKromelWindow {
public:
  explicit TKromelPNGSaveDialogForm(TSessionRoot& Root, QWidget* Parent = nullptr);
  TPngExportOptions Options() const;
  void SetOptions(const TPngExportOptions& O);
  // The size items follow the format; AmplifyColor hides them.
  void PNGFormatRadioGroupClick();

  QGroupBox* PNGFormatRadioGroup;
  QGroupBox* LUTSizeRadioGroup;
  std::array<QRadioButton*, 4> Formats{};
  std::array<QRadioButton*, 2> Sizes{};

protected:
  void showEvent(QShowEvent* Event) override;
};

class TKromelICCSaveDialogForm : public TKromelWindow {
public:
  explicit TKromelICCSaveDialogForm(TSessionRoot& Root, QWidget* Parent = nullptr);
  TIccExportOptions Options() const;
  void SetOptions(const TIccExportOptions& O);
  // Shows the boxes of the chosen type and the size label.
  void ICCTypeRadioGroupClick();
  // With "Base on profile:" and no file there: the message, and the dialog
  // stays open. False then.
  bool OKBtnClick();
  void Retranslate() override;

  // Set by the caller before showing.
  int32_t LutSize = 33;
  QGroupBox* ICCTypeRadioGroup;
  std::array<QRadioButton*, 4> Types{};
  QLabel* LutSizeLabel;
  QCheckBox* BaseOnICCProfileCheckBox;
  TVelSettingsFileSelector* BaseICCFileSelector;
  QCheckBox* CreateCostyleCheckBox;
  QCheckBox* Gamma18CheckBox;
  QCheckBox* LogCDesignCheckBox;
  QCheckBox* ResetWhiteBalanceCheckBox;

protected:
  void showEvent(QShowEvent* Event) override;
};

class TKromelDCPSaveDialogForm : public TKromelWindow {
public:
  explicit TKromelDCPSaveDialogForm(TSessionRoot& Root, QWidget* Parent = nullptr);
  TDcpExportOptions Options() const;
  void SetOptions(const TDcpExportOptions& O);

  TVelSettingsFileSelector* BaseDCPFileSelector;
  TVelSettingsDirectorySelector* LightroomPresetsDirectorySelector;
  QCheckBox* LogCDesignCheckBox;
  QCheckBox* ResetWhiteBalanceCheckBox;
  QCheckBox* InheritLookTableCheckBox;
  QCheckBox* InheritToneCurveCheckBox;
  QCheckBox* InheritHSVCheckBox;
};

}  // namespace kromel
