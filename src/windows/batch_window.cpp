/*
 * Builds the batch processing dialog, turns its controls into TBatchOptions and back, and drives a
 * run through the Run object. Run.Files holds the files the user chose. UpdateControls copies it
 * into Run.Lines, and ListChanged mirrors Run.Lines into the list widget. During a run,
 * LineChanged, FileStarted, AskOverwrite and WaitUntil are the window's side of the progress.
 * While Run.Running() holds, list edits, drops, Close and Escape are ignored. After a run, the
 * per-file lines are kept until the next UpdateControls.
 */
#include "windows/batch_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "fileio/file_dialogs.h"
#include "fileio/image_files.h"
#include "fileio/lut_files_by_name.h"
#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "session/session_root.h"
#include "session/window_models.h"
#include "widgets/graph_box.h"
#include "widgets/vel_selectors.h"
#include "windows/progress_dialog.h"

namespace kromel {

namespace {

// Passes the length explicitly, so the UTF-8 bytes are converted without relying on a terminating
// zero.
QString Q(const std::string& S) { return QString::fromUtf8(S.data(), qsizetype(S.size())); }

// Buttons must have room for every item and receives the radios in item order; the first one
// starts checked. With Translated false the captions are shown as given, such as the format names.
QGroupBox* RadioGroup(QWidget* Parent, const char* Name, const char* Caption,
                      std::initializer_list<const char*> Items, QRadioButton** Buttons,
                      bool Translated = true) {
  auto* Group = new QGroupBox(Parent);
  Group->setObjectName(Name);
  Group->setProperty("RadioGroup", true);
  SetTranslatedText(Group, Caption);
  auto* L = new QVBoxLayout(Group);
  L->setSpacing(2);
  int I = 0;
  for (const char* Item : Items) {
    auto* R = new QRadioButton(Group);
    if (Translated)
      SetTranslatedText(R, Item);
    else
      R->setText(QString::fromUtf8(Item));
    L->addWidget(R);
    Buttons[I++] = R;
  }
  Buttons[0]->setChecked(true);
  return Group;
}

// Reads only the first three buttons, so every group built with it has exactly three; with PNG
// checked in Format it returns 1, and with nothing checked it falls back to 0.
int32_t Checked(QRadioButton* const* Buttons) {
  for (int32_t I = 0; I < 3; ++I)
    if (Buttons[I]->isChecked()) return I;
  return 0;
}

// With auto-default off, a focused button does not take over Enter; only RunButton, made default
// in Build, answers it.
QPushButton* Button(QWidget* Parent, const char* Name, const char* Caption) {
  auto* B = new QPushButton(Parent);
  B->setObjectName(Name);
  SetTranslatedText(B, Caption);
  B->setAutoDefault(false);
  return B;
}

// A name counts as a LUT entry only when it is not also an image file extension; RunBatch uses
// this to decide whether the batch context needs an image.
bool IsLutEntry(const std::string& Name) {
  return IsLUTFileName(Name) && !IsFreeImageFileExtension(Name);
}

}  // namespace

// Delegates to the main constructor, so the controls are already built and updated before the
// model is attached.
TBatchWindow::TBatchWindow(TSessionRoot& Root, TBatchModel& Model, QWidget* Parent) : TBatchWindow(Root, Parent) {
  FModel = &Model;
}

// Returns true when there is no model or no preset file to load; otherwise it loads the preset
// into the controls and records the outcome in the model as well.
bool TBatchWindow::ModelBegun() {
  if (FModel == nullptr || FModel->PresetFile.empty()) return true;
  FModel->Loaded = LoadBatchPreset(FModel->PresetFile);
  return FModel->Loaded;
}

// Build must come before UpdateControls, which reads the widgets it creates; Run.Host points back
// at this window until the destructor clears it.
TBatchWindow::TBatchWindow(TSessionRoot& Root, QWidget* Parent)
    : TKromelWindow(Root, N_("Batch processing"), {}, Parent) {
  setObjectName("KromelBatchProcessingForm");
  Run.Host = this;
  Build();
  setMinimumSize(555, 520);
  resize(760, 560);
  UpdateControls();
}

TBatchWindow::~TBatchWindow() { Run.Host = nullptr; }

void TBatchWindow::Build() {
  // The source: a folder or the file list.
  ProcessFolderCheck = new QCheckBox(this);
  ProcessFolderCheck->setObjectName("ProcessFolderCheckBox");
  SetTranslatedText(ProcessFolderCheck, N_("Process Folder"));
  FolderSelector = new TVelSettingsDirectorySelector(this);
  FolderSelector->setObjectName("ProcessingFolderSettingsDirectorySelector");
  FolderSelector->setMinimumSize(220, 24);
  SubfoldersCheck = new QCheckBox(this);
  SubfoldersCheck->setObjectName("ProcessSubfoldersCheckBox");
  SetTranslatedText(SubfoldersCheck, N_("Subfolders"));
  PrefixesCheck = new QCheckBox(this);
  PrefixesCheck->setObjectName("ConvertSubfoldersToNamePrefixesCheckBox");
  SetTranslatedText(PrefixesCheck, N_("Convert subfolders to file name prefixes"));
  FilesList = new QListWidget(this);
  FilesList->setObjectName("BatchFilesListBox");
  FilesList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FilesList->setMinimumHeight(120);
  AddFilesButton = Button(this, "AddFilesButton", N_("Add files..."));
  RemoveFileButton = Button(this, "RemoveFileButton", N_("Remove"));
  ClearButton = Button(this, "ClearButton", N_("Clear"));

  // Where and how the outputs go.
  SaveToGroup = RadioGroup(this, "SaveToRadioGroup", N_(" Save to "),
                           {N_("Same folder"), N_("Subfolder"), N_("Specified folder")}, SaveTo);
  SubfolderLabel = new QLabel(this);
  SubfolderLabel->setObjectName("SubfolderLabel");
  SetTranslatedText(SubfolderLabel, N_("Subfolder"));
  SubfolderEdit = new QLineEdit(this);
  SubfolderEdit->setObjectName("DestinationSubfolderEdit");
  DestinationSelector = new TVelSettingsDirectorySelector(this);
  DestinationSelector->setObjectName("DestinationDirectorySelector");
  DestinationSelector->setMinimumSize(220, 24);
  AttachGroup = RadioGroup(this, "AttachToFilenameRadioGroup", N_(" Save as "),
                           {N_("Original name"), N_("Prefix"), N_("Postfix")}, Attach);
  AffixEdit = new QLineEdit(this);
  AffixEdit->setObjectName("PrefixPostfixStringEdit");
  SkipExistingCheck = new QCheckBox(this);
  SkipExistingCheck->setObjectName("SkipExistingCheckBox");
  SetTranslatedText(SkipExistingCheck, N_("Skip existing output files (don't overwrite)"));
  FormatGroup = RadioGroup(this, "TargetFormatRadioGroup", N_("Target format "), {"TIFF", "PNG", "JPG"},
                           Format, false);
  ResizeGroup = RadioGroup(this, "ResizeRadioGroup", N_("Resize"), {N_("Original"), "50%", "25%"}, Resize);
  // The percentages pass through SetTranslatedText inside RadioGroup, so they are set back to the
  // literal text here and again in Retranslate.
  Resize[1]->setText("50%");
  Resize[2]->setText("25%");
  ProcessByLutCheck = new QCheckBox(this);
  ProcessByLutCheck->setObjectName("ProcessByLUTCheckBox");
  SetTranslatedText(ProcessByLutCheck, N_("Process With LUT"));

  RunButton = Button(this, "RunButton", N_("Run"));
  // The default button answers Enter anywhere in the dialog.
  RunButton->setDefault(true);
  CloseButton = Button(this, "CloseButton", N_("Close"));
  LoadBatchButton = Button(this, "LoadBatchButton", N_("Load batch..."));
  SaveBatchButton = Button(this, "SaveBatchButton", N_("Save batch..."));
  // The range 0..100 matches the Percent that FileStarted writes.
  Gauge = new QProgressBar(this);
  Gauge->setObjectName("ProgressGauge");
  Gauge->setRange(0, 100);
  PauseButton = Button(this, "PauseButton", N_("Pause"));
  AbortButton = Button(this, "CancelButton", N_("Abort"));

  // Left: the source and its list; right: the options.
  auto* Left = new QVBoxLayout();
  Left->addWidget(ProcessFolderCheck);
  Left->addWidget(FolderSelector);
  auto* Sub = new QHBoxLayout();
  Sub->addWidget(SubfoldersCheck);
  Sub->addWidget(PrefixesCheck, 1);
  Left->addLayout(Sub);
  Left->addWidget(FilesList, 1);
  auto* ListButtons = new QHBoxLayout();
  ListButtons->addWidget(AddFilesButton);
  ListButtons->addWidget(RemoveFileButton);
  ListButtons->addWidget(ClearButton);
  ListButtons->addStretch(1);
  Left->addLayout(ListButtons);

  auto* Right = new QVBoxLayout();
  Right->addWidget(SaveToGroup);
  auto* SubRow = new QHBoxLayout();
  SubRow->addWidget(SubfolderLabel);
  SubRow->addWidget(SubfolderEdit, 1);
  Right->addLayout(SubRow);
  Right->addWidget(DestinationSelector);
  Right->addWidget(AttachGroup);
  Right->addWidget(AffixEdit);
  auto* Groups = new QHBoxLayout();
  Groups->addWidget(FormatGroup);
  Groups->addWidget(ResizeGroup);
  Right->addLayout(Groups);
  Right->addStretch(1);

  auto* Top = new QHBoxLayout();
  Top->addLayout(Left, 3);
  Top->addLayout(Right, 2);

  // The two switches take the width of the window: their captions are long.
  auto* Switches = new QHBoxLayout();
  Switches->addWidget(SkipExistingCheck);
  Switches->addSpacing(12);
  Switches->addWidget(ProcessByLutCheck);
  Switches->addStretch(1);

  auto* Progress = new QHBoxLayout();
  Progress->addWidget(Gauge, 1);
  Progress->addWidget(PauseButton);
  Progress->addWidget(AbortButton);

  auto* Bottom = new QHBoxLayout();
  Bottom->addWidget(LoadBatchButton);
  Bottom->addWidget(SaveBatchButton);
  Bottom->addStretch(1);
  Bottom->addWidget(RunButton);
  Bottom->addWidget(CloseButton);

  auto* Layout = new QVBoxLayout(this);
  Layout->addLayout(Top, 1);
  Layout->addLayout(Switches);
  Layout->addLayout(Progress);
  Layout->addLayout(Bottom);

  // Setting the default options checks a radio in each group and runs UpdateControls once. The
  // progress controls stay hidden until SetRunning(true).
  SetOptions(TBatchOptions{});
  Gauge->hide();
  PauseButton->hide();
  AbortButton->hide();

  Drop = new TFileDrop(this);
  Drop->SetDropControl(this);
  Drop->SetEnableDrop(true);
  // Drops that arrive during a run are discarded rather than queued.
  Drop->OnDrop = [this](TFileDrop* D) {
    Guard("BatchFileDropDrop", [&] {
      if (!Run.Running()) AddFiles(D->Files());
    });
  };

  // Every switch that changes what is visible or enabled goes through UpdateControls. The
  // destination selector shares the folder selector's handler.
  const auto Update = [this] { UpdateControls(); };
  ConnectGuarded(ProcessFolderCheck, &QCheckBox::toggled, "ProcessFolderCheckBoxClick", Update);
  FolderSelector->OnChange = [this](QWidget*) { Guard("ProcessingFolderSettingsDirectorySelectorChange", [this] { UpdateControls(); }); };
  DestinationSelector->OnChange = FolderSelector->OnChange;
  ConnectGuarded(SubfoldersCheck, &QCheckBox::toggled, "ProcessSubfoldersCheckBoxClick", Update);
  for (QRadioButton* R : SaveTo) ConnectGuarded(R, &QRadioButton::toggled, "SaveToRadioGroupClick", Update);
  for (QRadioButton* R : Attach) ConnectGuarded(R, &QRadioButton::toggled, "SaveToRadioGroupClick", Update);
  // During a run the buttons stay as SetRunning left them, so a selection change does not
  // re-enable Remove.
  ConnectGuarded(FilesList, &QListWidget::itemSelectionChanged, "BatchFilesListBoxClick", [this] {
    if (!Run.Running()) RemoveFileButton->setEnabled(!FilesList->selectedItems().isEmpty());
  });
  // UpdateControls then copies the empty Files into Lines, so the list widget empties too.
  ConnectGuarded(ClearButton, &QPushButton::clicked, "ClearButtonClick", [this] {
    Run.Files.clear();
    UpdateControls();
  });
  // Walking backwards keeps the indexes of rows not yet visited valid while earlier entries are
  // erased. The size check covers a list widget holding more rows than Files.
  ConnectGuarded(RemoveFileButton, &QPushButton::clicked, "RemoveFileButtonClick", [this] {
    for (int I = FilesList->count() - 1; I >= 0; --I)
      if (FilesList->item(I)->isSelected() && I < int(Run.Files.size())) Run.Files.erase(Run.Files.begin() + I);
    UpdateControls();
  });
  ConnectGuarded(AddFilesButton, &QPushButton::clicked, "AddFilesButtonClick", [this] {
    if (auto List = NewOpenFileDialogMulti(BatchAddFilesFilter())) AddFiles(List->ToStringList());
  });
  // Only the flag and the caption change here; the run itself reads Run.Paused.
  ConnectGuarded(PauseButton, &QPushButton::clicked, "PauseButtonClick", [this] {
    Run.Paused = !Run.Paused;
    ShowPause();
  });
  // Abort sets a request flag only; the run ends when it sees the flag, and RunBatch then restores
  // the controls.
  ConnectGuarded(AbortButton, &QPushButton::clicked, "CancelButtonClick", [this] { Run.AbortRequested = true; });
  ConnectGuarded(LoadBatchButton, &QPushButton::clicked, "LoadBatchButtonClick", [this] {
    const std::string Name = NewOpenFileDialog(_(BatchPresetFilter), "");
    if (!Name.empty()) LoadBatchPreset(Name);
  });
  ConnectGuarded(SaveBatchButton, &QPushButton::clicked, "SaveBatchButtonClick", [this] {
    std::string FilterName;
    const std::string Name = NewSaveFileDialog(_(BatchPresetFilter), "", "", 1, FilterName);
    if (!Name.empty()) SaveBatchPreset(Name);
  });
  ConnectGuarded(RunButton, &QPushButton::clicked, "RunButtonClick", [this] { RunBatch(); });
  // Close is ignored while a run is going, so the dialog cannot be accepted mid-batch.
  QObject::connect(CloseButton, &QPushButton::clicked, this, [this] {
    if (!Run.Running()) accept();
  });
}

TBatchOptions TBatchWindow::Options() const {
  TBatchOptions O;
  O.ProcessFolder = ProcessFolderCheck->isChecked();
  O.Subfolders = SubfoldersCheck->isChecked();
  O.SubfoldersToPrefixes = PrefixesCheck->isChecked();
  O.Folder = FolderSelector->Directory();
  O.SaveTo = Checked(SaveTo);
  O.DestinationFolder = DestinationSelector->Directory();
  O.DestinationSubfolder = SubfolderEdit->text().toStdString();
  O.SkipExisting = SkipExistingCheck->isChecked();
  O.TargetFormat = Checked(Format);
  O.AttachToFilename = Checked(Attach);
  O.PrefixPostfix = AffixEdit->text().toStdString();
  O.Resize = Checked(Resize);
  O.ProcessByLUT = ProcessByLutCheck->isChecked();
  return O;
}

// Each index is clamped to 0..2, so a preset value out of range checks the nearest radio; SaveTo 5
// selects "Specified folder" and -1 selects "Same folder".
void TBatchWindow::SetOptions(const TBatchOptions& O) {
  ProcessFolderCheck->setChecked(O.ProcessFolder);
  SubfoldersCheck->setChecked(O.Subfolders);
  PrefixesCheck->setChecked(O.SubfoldersToPrefixes);
  FolderSelector->SetDirectory(O.Folder);
  SaveTo[std::clamp(O.SaveTo, 0, 2)]->setChecked(true);
  DestinationSelector->SetDirectory(O.DestinationFolder);
  SubfolderEdit->setText(Q(O.DestinationSubfolder));
  SkipExistingCheck->setChecked(O.SkipExisting);
  Format[std::clamp(O.TargetFormat, 0, 2)]->setChecked(true);
  Attach[std::clamp(O.AttachToFilename, 0, 2)]->setChecked(true);
  AffixEdit->setText(Q(O.PrefixPostfix));
  Resize[std::clamp(O.Resize, 0, 2)]->setChecked(true);
  ProcessByLutCheck->setChecked(O.ProcessByLUT);
  UpdateControls();
}

// Returns early before Build has created the list and during a run. Copying Files into Lines here
// discards the per-file lines a finished run left behind. Run is enabled by a non-empty folder in
// folder mode, otherwise by at least one file.
void TBatchWindow::UpdateControls() {
  if (FilesList == nullptr || Run.Running()) return;
  const bool Folder = ProcessFolderCheck->isChecked();
  FolderSelector->setEnabled(Folder);
  Run.Lines = Run.Files;
  ListChanged();
  SubfoldersCheck->setVisible(Folder);
  PrefixesCheck->setVisible(Folder && SubfoldersCheck->isChecked());
  AffixEdit->setVisible(!Attach[0]->isChecked());
  FilesList->setEnabled(!Folder);
  AddFilesButton->setEnabled(!Folder);
  ClearButton->setEnabled(!Folder);
  RunButton->setEnabled(Folder ? !FolderSelector->Directory().empty() : !Run.Files.empty());
  DestinationSelector->setVisible(SaveTo[2]->isChecked());
  SubfolderLabel->setVisible(SaveTo[1]->isChecked());
  SubfolderEdit->setVisible(SaveTo[1]->isChecked());
  RemoveFileButton->setEnabled(!Folder && !FilesList->selectedItems().isEmpty());
}

// With 3 rows and 2 lines, the last row is deleted and the other two are rewritten only if their
// text differs. With 2 rows and 3 lines, one row is appended.
void TBatchWindow::ListChanged() {
  // Only lines that differ are replaced, so the selection stays.
  const int Count = int(Run.Lines.size());
  while (FilesList->count() > Count) delete FilesList->takeItem(FilesList->count() - 1);
  for (int I = 0; I < Count; ++I) {
    const QString Text = Q(Run.Lines[size_t(I)]);
    if (I < FilesList->count()) {
      if (FilesList->item(I)->text() != Text) FilesList->item(I)->setText(Text);
    } else {
      FilesList->addItem(Text);
    }
  }
}

// Indexes outside the list widget are ignored.
void TBatchWindow::LineChanged(int32_t Index) {
  if (Index >= 0 && Index < FilesList->count()) FilesList->item(Index)->setText(Q(Run.Lines[size_t(Index)]));
}

// Out-of-range indexes still move the gauge but leave the list alone. A valid one becomes the only
// selected row and is scrolled into view.
void TBatchWindow::FileStarted(int32_t Index, int32_t Percent) {
  Gauge->setValue(Percent);
  if (Index >= 0 && Index < FilesList->count()) {
    FilesList->clearSelection();
    FilesList->setCurrentRow(Index);
    FilesList->scrollToItem(FilesList->item(Index));
  }
}

// An installed OnAskOverwrite callback answers instead of the message box. Only the first "%s" of
// the translated text is replaced by the path. Closing the box with Escape falls to the default
// branch, Cancel.
TOverwriteAnswer TBatchWindow::AskOverwrite(const std::string& Dest) {
  if (OnAskOverwrite) return OnAskOverwrite(Dest);
  std::string Text = _("File %s exists, overwrite?");
  if (const size_t At = Text.find("%s"); At != std::string::npos) Text.replace(At, 2, Dest);
  QMessageBox Box(QMessageBox::Question, windowTitle(), Q(Text),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::YesToAll, this);
  switch (Box.exec()) {
    case QMessageBox::Yes: return TOverwriteAnswer::Yes;
    case QMessageBox::No: return TOverwriteAnswer::No;
    case QMessageBox::YesToAll: return TOverwriteAnswer::YesToAll;
    default: return TOverwriteAnswer::Cancel;
  }
}

void TBatchWindow::WaitUntil(const std::function<bool()>& Done) { ServeEventsUntil(Done); }

// Names are appended as given; a name already in the list is added again.
void TBatchWindow::AddFiles(const std::vector<std::string>& Names) {
  Run.Files.insert(Run.Files.end(), Names.begin(), Names.end());
  UpdateControls();
}

// Starts from the current options, and the controls change only when the file loads. On failure
// they are left as they were and false is returned.
bool TBatchWindow::LoadBatchPreset(const std::string& FileName) {
  TBatchOptions O = Options();
  if (!kromel::LoadBatchPreset(FileName, O)) return false;
  SetOptions(O);
  return true;
}

bool TBatchWindow::SaveBatchPreset(const std::string& FileName) {
  return kromel::SaveBatchPreset(Options(), FileName);
}

// The gauge is enabled only while paused.
void TBatchWindow::ShowPause() {
  SetTranslatedText(PauseButton, Run.Paused ? N_("Paused") : N_("Pause"));
  Gauge->setEnabled(Run.Paused);
}

// Only direct children are switched, and widgets inside the group boxes follow their group's
// enabled state. The three progress controls are excluded so they stay usable during the run.
void TBatchWindow::SetRunning(bool Running) {
  for (QWidget* W : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (W != Gauge && W != PauseButton && W != AbortButton) W->setEnabled(!Running);
  Gauge->setVisible(Running);
  PauseButton->setVisible(Running);
  AbortButton->setVisible(Running);
  PauseButton->setEnabled(Running);
  AbortButton->setEnabled(Running);
  if (Running) Gauge->setValue(0);
  ShowPause();
}

// Nothing changes on screen when there is no session, a run is already going, or the context
// cannot be built. NeedsImage is true only for a file list containing at least one LUT entry.
// Run.Run returns only after the batch ends, and in the meantime events are served through
// WaitUntil.
bool TBatchWindow::RunBatch() {
  TKromelSession* S = Session();
  if (S == nullptr || Run.Running()) return false;
  Run.Options = Options();
  Run.Paused = false;
  TBatchContext Context;
  const bool NeedsImage = !Run.Options.ProcessFolder && std::any_of(Run.Files.begin(), Run.Files.end(), IsLutEntry);
  if (!BatchContextOf(*S, Context, NeedsImage)) return false;
  Run.RunJob = [S](const std::function<void()>& Work) { return S->RunJob(Work); };
  SetRunning(true);
  const bool Ok = Run.Run(std::move(Context));
  // A run aborted while paused leaves the button as it was before the run.
  Run.Paused = false;
  SetRunning(false);
  // The states stay in the list until the next change of the options.
  const bool Folder = ProcessFolderCheck->isChecked();
  FolderSelector->setEnabled(Folder);
  FilesList->setEnabled(!Folder);
  AddFilesButton->setEnabled(!Folder);
  ClearButton->setEnabled(!Folder);
  RemoveFileButton->setEnabled(!Folder && !FilesList->selectedItems().isEmpty());
  RunButton->setEnabled(Folder ? !FolderSelector->Directory().empty() : !Run.Files.empty());
  return Ok;
}

// Escape and the close box are ignored while a run is going.
void TBatchWindow::reject() {
  // Escape and the close box do not end a run; Abort does.
  if (Run.Running()) return;
  TKromelWindow::reject();
}

// The base retranslation would put the percentages back through translation, and the pause caption
// depends on Run.Paused, so both are set again afterwards.
void TBatchWindow::Retranslate() {
  TKromelWindow::Retranslate();
  Resize[1]->setText("50%");
  Resize[2]->setText("25%");
  ShowPause();
}

}  // namespace kromel
