// The option dialogs of a LUT export: the picture layout and size, the ICC
// profile type and its input-profile choices, the DNG camera profile's base
// and what it inherits. Each shows and checks its options; the export reads
// them after OK; opened by the window opener, each shows the export's
// options model and writes into it.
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
class TExportOptionsModel;

// An options dialog over the export's options model.
class TExportOptionsForm : public TKromelWindow {
public:
  using TKromelWindow::TKromelWindow;
  void SetModel(TExportOptionsModel& Model) { FModel = &Model; }
  bool ModelBegun() override;
  void ModelEnding(bool Accepted) override;

protected:
  // The controls show Model's options; after OK they are written back.
  virtual void ShowOptions(const TExportOptionsModel& Model) = 0;
  virtual void TakeOptions(TExportOptionsModel& Model) const = 0;

private:
  TExportOptionsModel* FModel = nullptr;
};

class TKromelPNGSaveDialogForm : public TExportOptionsForm {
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
  void ShowOptions(const TExportOptionsModel& Model) override;
  void TakeOptions(TExportOptionsModel& Model) const override;
};

class TKromelICCSaveDialogForm : public TExportOptionsForm {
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
  void ShowOptions(const TExportOptionsModel& Model) override;
  void TakeOptions(TExportOptionsModel& Model) const override;
};

class TKromelDCPSaveDialogForm : public TExportOptionsForm {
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

protected:
  void ShowOptions(const TExportOptionsModel& Model) override;
  void TakeOptions(TExportOptionsModel& Model) const override;
};

}  // namespace kromel
