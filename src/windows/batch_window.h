// The batch processing window ("Batch processing"): a list of image files
// or a folder run through the current grading, saved as TIFF, PNG or JPEG;
// the options kept in ".lub" batch presets. Modal over the main window;
// during a run only "Pause" and "Abort" answer, the list shows each file's
// state and the gauge the run's progress.
#pragma once
#include <functional>
#include <string>

#include "session/batch_run.h"
#include "windows/kromel_window.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace kromel {

class TBatchModel;
class TFileDrop;
class TVelSettingsDirectorySelector;

class TBatchWindow : public TKromelWindow, public TBatchHost {
 public:
  explicit TBatchWindow(TSessionRoot& Root, QWidget* Parent = nullptr);
  // Loads the batch preset Model names at each opening.
  TBatchWindow(TSessionRoot& Root, TBatchModel& Model, QWidget* Parent = nullptr);
  ~TBatchWindow() override;
  bool ModelBegun() override;

  TBatchRun Run;

  QCheckBox* ProcessFolderCheck = nullptr;                  // ProcessFolderCheckBox
  TVelSettingsDirectorySelector* FolderSelector = nullptr;  // ProcessingFolderSettingsDirectorySelector
  QCheckBox* SubfoldersCheck = nullptr;                     // ProcessSubfoldersCheckBox
  QCheckBox* PrefixesCheck = nullptr;                       // ConvertSubfoldersToNamePrefixesCheckBox
  QGroupBox* SaveToGroup = nullptr;                         // SaveToRadioGroup
  QRadioButton* SaveTo[3] = {};
  QLabel* SubfolderLabel = nullptr;
  QLineEdit* SubfolderEdit = nullptr;                            // DestinationSubfolderEdit
  TVelSettingsDirectorySelector* DestinationSelector = nullptr;  // DestinationDirectorySelector
  QGroupBox* AttachGroup = nullptr;                              // AttachToFilenameRadioGroup
  QRadioButton* Attach[3] = {};
  QLineEdit* AffixEdit = nullptr;  // PrefixPostfixStringEdit
  QCheckBox* SkipExistingCheck = nullptr;
  QGroupBox* FormatGroup = nullptr;  // TargetFormatRadioGroup
  QRadioButton* Format[3] = {};
  QGroupBox* ResizeGroup = nullptr;  // ResizeRadioGroup
  QRadioButton* Resize[3] = {};
  QCheckBox* ProcessByLutCheck = nullptr;
  QListWidget* FilesList = nullptr;  // BatchFilesListBox
  QPushButton* AddFilesButton = nullptr;
  QPushButton* RemoveFileButton = nullptr;
  QPushButton* ClearButton = nullptr;
  QPushButton* RunButton = nullptr;
  QPushButton* CloseButton = nullptr;
  QPushButton* LoadBatchButton = nullptr;
  QPushButton* SaveBatchButton = nullptr;
  QProgressBar* Gauge = nullptr;  // ProgressGauge
  QPushButton* PauseButton = nullptr;
  QPushButton* AbortButton = nullptr;  // CancelButton
  TFileDrop* Drop = nullptr;           // BatchFileDrop

  // The options shown, and shown options.
  TBatchOptions Options() const;
  void SetOptions(const TBatchOptions& O);
  // Brings the list and the enabled and visible states up to date.
  void UpdateControls();
  // Sets the controls from a ".lub" file; false (with the message) when it
  // cannot be read.
  bool LoadBatchPreset(const std::string& FileName);
  bool SaveBatchPreset(const std::string& FileName);
  // Appends files to the list.
  void AddFiles(const std::vector<std::string>& Names);
  // The run (RunButtonClick); false when it stopped early.
  bool RunBatch();

  // Answers the overwrite question instead of the box (tests).
  std::function<TOverwriteAnswer(const std::string&)> OnAskOverwrite;

  // TBatchHost
  void ListChanged() override;
  void LineChanged(int32_t Index) override;
  void FileStarted(int32_t Index, int32_t Percent) override;
  TOverwriteAnswer AskOverwrite(const std::string& Dest) override;
  void WaitUntil(const std::function<bool()>& Done) override;

  void Retranslate() override;

 protected:
  void reject() override;

 private:
  TBatchModel* FModel = nullptr;
  void Build();
  void ShowPause();
  void SetRunning(bool Running);
};

}  // namespace kromel
