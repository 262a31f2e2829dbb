/*
 * Adds the main window's own File, Edit, Image and View menu items and carries out what they do,
 * on top of the menus and actions the form already has. The constructor hooks the image-command
 * helper's callbacks to the form, builds the four menus, lends the window host access to the view,
 * and then ties every menu action to SyncViewItems so the checkable View items follow the view
 * mode after any command. Image edits go to the TImageCommands member, while presets, versions and
 * view modes go through the form, its presets and its wiring. FLastSavedImage carries the save
 * target from AskAndSaveImage to later SaveImage calls, and FVertical and FSplit remember the
 * compare layout while compare is off.
 */
#include "app/main_form_commands.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QAbstractButton>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QToolBar>
#include <filesystem>

#include "app/main_form.h"
#include "windows/lut_manager_window.h"
#include "app/main_form_shell.h"
#include "app/main_form_wiring.h"
#include "app/menu_bar.h"
#include "app/window_opener.h"
#include "controls/colour_watch.h"
#include "fileio/file_dialogs.h"
#include "images/owned_image.h"
#include "platform/message_sink.h"
#include "platform/prompt.h"
#include "platform/translate.h"
#include "platform/ui_state.h"
#include "session/pages/page_model.h"
#include "session/session_presets.h"
#include "session/session_profiles.h"
#include "session/pages/switch_steps.h"
#include "session/image_commands.h"
#include "session/save_names.h"
#include "session/window_commands.h"
#include "widgets/guarded.h"
#include "widgets/image_with_zoom.h"
#include "widgets/tool_glyphs.h"
#include "widgets/vel_widget.h"
#include "windows/analyzer_window.h"
#include "windows/batch_window.h"
#include "windows/colour_match_dialog.h"
#include "windows/gradient_match_dialog.h"

namespace kromel {

namespace {

// Written as caption|pattern pairs, four in all: tif, jpg, png and any file.
const char* const SaveImageFilter = "*.tif|*.tif|*.jpg|*.jpg|*.png|*.png|*.*|*.*";
// A single pair whose caption and pattern both accept either profile extension, used by both
// "Custom..." items.
const char* const ProfileFilter = "*.icc;*.icm|*.icc;*.icm";

// The profiles of "Convert to profile" and "Assign color profile".
const struct {
  TWorkingProfile Which;
  // Menu text under "Convert to profile".
  const char* Caption;
  // Menu text under "Assign color profile"; it differs from Caption only for ACES ("ACES" against
  // "ACES Linear").
  const char* AssignCaption;
} Profiles[] = {
    {TWorkingProfile::sRGB, "sRGB", "sRGB"},
    {TWorkingProfile::sRGBLinear, "sRGB Linear", "sRGB Linear"},
    {TWorkingProfile::AdobeRGB, "AdobeRGB (1998)", "AdobeRGB (1998)"},
    {TWorkingProfile::ProPhotoRGB, "ProPhoto RGB", "ProPhoto RGB"},
    {TWorkingProfile::ProPhotoRGBLinear, "ProPhoto RGB Linear", "ProPhoto RGB Linear"},
    {TWorkingProfile::MelissaRGB, "MelissaRGB", "MelissaRGB"},
    {TWorkingProfile::Rec709, "Rec. 709 (HDTV) (SMPTE 274M)", "Rec. 709 (HDTV) (SMPTE 274M)"},
    {TWorkingProfile::Rec601, "Rec. 601 (SMPTE 170M)", "Rec. 601 (SMPTE 170M)"},
    {TWorkingProfile::ACESLinear, "ACES", "ACES Linear"},
    {TWorkingProfile::ACEScc, "ACEScc AP1", "ACEScc AP1"},
    {TWorkingProfile::ACEScct, "ACEScct AP1", "ACEScct AP1"},
    {TWorkingProfile::DCIP3, "DCI-P3", "DCI-P3"},
};

// 16-bit pixels into a picture for the clipboard.
QImage QImageOf(const TImage64& I) {
  // Format_RGBA64 keeps four 16-bit channels per pixel in R, G, B, A order, so the channels copy
  // across with no scaling.
  QImage Q(I.Width, I.Height, QImage::Format_RGBA64);
  for (int32_t Y = 0; Y < I.Height; ++Y) {
    // Each scan line is taken on its own because a QImage row may be padded past Width pixels, so
    // the rows cannot be filled as one block.
    auto* Row = reinterpret_cast<uint16_t*>(Q.scanLine(Y));
    // The offset is computed in size_t so large pictures do not overflow int32; 50000 × 50000 is
    // 2.5e9, more than 2^31.
    const TPixel64* Src = I.Pixels + size_t(Y) * size_t(I.Width);
    for (int32_t X = 0; X < I.Width; ++X) {
      Row[4 * X] = Src[X].R;
      Row[4 * X + 1] = Src[X].G;
      Row[4 * X + 2] = Src[X].B;
      Row[4 * X + 3] = Src[X].A;
    }
  }
  // The QImage allocated its own buffer above, so the result does not point into I's pixels.
  return Q;
}

}  // namespace

// Parented to the form, so Qt deletes it along with the form. The steps below run in order: the
// callbacks first, then the menus, and only after every item exists the triggered connections and
// the first SyncViewItems.
TMainFormCommands::TMainFormCommands(TKromelMainForm& Form) : QObject(&Form), FForm(Form), FImage(Form.Root()) {
  setObjectName("MainFormCommands");
  // The preview holds the image itself: it takes the new pixels and size.
  FImage.OnImageEdited = [this] { FForm.SourceImageChanged(); };
  // A changed reference (turned, cropped or split) makes the preview refit its views through
  // ReferenceEdited.
  FImage.OnReferenceEdited = [this] { ReferenceEdited(); };
  FImage.OnUndoCaption = [this] { FForm.UndoCaptionChanged(); };
  FImage.OnCaption = [this] { FForm.UpdateCaption(); };
  // Each Build*Menu finds or adds its top-level menu and inserts its own items; the View items
  // have to exist before SyncViewItems reads FCompare and the others.
  BuildFileMenu();
  BuildEditMenu();
  BuildImageMenu();
  BuildViewMenu();
  // From here on the window host can read and change the preview's view through this object.
  LendView();
  // Checks the "Use Alpha Channel" item and sets the reference's UseAlpha; the preview is reloaded
  // only when its own flag differed.
  SetUseAlpha(true);
  // The tools bar's glyphs take the colour of its text, in every palette.
  if (auto* Bar = FForm.findChild<QToolBar*>("ToolsPanel")) Bar->installEventFilter(this);
  // The View items follow changes made by the other items of the menus.
  for (QAction* A : FForm.menuBar()->findChildren<QAction*>())
    QObject::connect(A, &QAction::triggered, this, [this] { SyncViewItems(); });
  // Run once now because no action has fired yet. The connections above are made after all four
  // menus are built, so they cover the items added here as well.
  SyncViewItems();
  // Kept so the destructor can clear the loader hook it installs on the next line.
  FFiles = &FForm.Files();
  // Opening a preset file for batch use goes to the batch window; the hook's result is whether
  // that window loaded the preset.
  FFiles->Loaders.BatchPreset = [this](const std::string& F) { return ShowBatchWindow(F); };
}

// The dispatcher outlives the form (it is the root's).
TMainFormCommands::~TMainFormCommands() { FFiles->Loaders.BatchPreset = nullptr; }

// Every item of this file is made here. The object name lets code find the item through findChild,
// as this file does with "Exit1" and "ToolsPanel", and Fn receives the checked state.
QAction* TMainFormCommands::Add(QMenu* Menu, const char* Name, const char* Text, const QKeySequence& Key,
                                bool Checkable, std::function<void(bool)> Fn) {
  // Fn is captured by copy, so the caller's std::function need not outlive the call.
  QAction* A = AddMenuAction(Menu, Text, Key, this, [Fn](bool On) { Fn(On); });
  A->setObjectName(Name);
  A->setCheckable(Checkable);
  return A;
}

// ---------------------------------------------------------------- File

void TMainFormCommands::BuildFileMenu() {
  // Existing File menu items, such as Quit, stay where they are; the new items are slotted in
  // around them.
  QMenu* File = FindOrAddMenu(FForm.menuBar(), "&File");
  // Before the first item: a new preset.
  QAction* First = File->actions().isEmpty() ? nullptr : File->actions().first();
  QAction* New = Add(File, "MenuFileNew1", N_("New preset (Reset all)"), QKeySequence("Ctrl+N"), false,
                     [this](bool) { NewPreset(); });
  // With an empty menu First is null, and insertAction(nullptr, ...) appends, so "New preset"
  // still ends up first.
  File->insertAction(First, New);
  File->insertSeparator(First);
  // The rest before the separator above "Quit".
  QAction* Quit = FForm.findChild<QAction*>("Exit1");
  const QList<QAction*> Items = File->actions();
  // At is -1 when there is no "Exit1" action or when it is not in this menu.
  const qsizetype At = Quit != nullptr ? Items.indexOf(Quit) : -1;
  // With items [Open, separator, Quit], At is 2 and Items[1] is a separator, so the new items land
  // above that separator. When Quit is missing, Before is null and they are appended at the end.
  QAction* Before = At > 0 && Items[At - 1]->isSeparator() ? Items[At - 1] : Quit;
  // Own is never shown. It only gathers the items and their separator in order so that they can be
  // placed together at Before.
  QMenu* Own = new QMenu(File);
  Add(Own, "SaveImage1", N_("Save Image"), QKeySequence("Ctrl+S"), false, [this](bool) { SaveImage(); });
  Add(Own, "mnuCopyprocessedimage", N_("Copy processed image"), QKeySequence("Ctrl+C"), false,
      [this](bool) { CopyProcessedImage(); });
  Own->addSeparator();
  Add(Own, "Pasteimage1", N_("Paste image"), QKeySequence("Ctrl+V"), false, [this](bool) { PasteImage(); });
  Add(Own, "FileInformation1", N_("File Information..."), QKeySequence("Ctrl+Alt+I"), false,
      [this](bool) { FileInformation(); });
  Add(Own, "MenuFileLoadNextFile", N_("Load next image in folder"), QKeySequence("Alt+Right"), false,
      [this](bool) { LoadAdjacentImage(false); });
  Add(Own, "MenuFileLoadPrevFile", N_("Load previous image in folder"), QKeySequence("Alt+Left"), false,
      [this](bool) { LoadAdjacentImage(true); });
  // Inserting each action in turn before the same Before keeps them in the order they were added
  // to Own.
  for (QAction* A : Own->actions()) File->insertAction(Before, A);
}

bool TMainFormCommands::NewPreset() {
  // Cancel leaves everything as it was and returns false.
  if (!PlatformAskOkCancel(_("Confirmation"), _("Start new LUT?"))) return false;
  TToolState& Tools = FForm.Root().Tools;
  FForm.Presets().NewPreset();
  // The chart grid tool is kept across a new preset; any other tool gives way to the move point
  // tool.
  if (Tools.Code() != ToolChartGrid) FForm.Wiring().SetTool(ToolMovePoint);
  // The undo caption and the window caption change because the preset behind them was replaced.
  FForm.UndoCaptionChanged();
  FForm.UpdateCaption();
  return true;
}

// Order of choice: the last name saved to, then the original file name, then the current image
// file name. It falls back to "processed.tif" when there is no name, no file name part, or the
// folder does not exist. A bare "photo.jpg" has an empty parent path, which does not exist, so it
// also gets the fallback.
std::string TMainFormCommands::ProposedImageName() const {
  TKromelSession& S = FForm.Session();
  if (!FLastSavedImage.empty()) return FLastSavedImage;
  const std::string Anchor = !S.OriginalImageFileName.empty() ? S.OriginalImageFileName : S.ImageFileName;
  const std::filesystem::path P(Anchor);
  // The error_code overload stops exists from throwing on an unreadable folder; such a folder
  // counts as missing.
  std::error_code Ignored;
  if (Anchor.empty() || !P.has_filename() || !std::filesystem::exists(P.parent_path(), Ignored))
    return "processed.tif";
  return kromel::ProposedImageName(Anchor, S.Preferences().AddPlusSymbolToImageFilenames);
}

bool TMainFormCommands::SaveImage() {
  // The first save always asks. After that the same file is overwritten without a dialog, and an
  // empty image returns false.
  if (FLastSavedImage.empty()) return AskAndSaveImage();
  return FForm.Session().Image.IsEmpty() ? false : FForm.SaveImageAs(FLastSavedImage);
}

bool TMainFormCommands::AskAndSaveImage() {
  if (FForm.Session().Image.IsEmpty()) return false;
  const std::filesystem::path Proposal(ProposedImageName());
  std::string FilterName;
  // The dialog opens in the proposal's folder with its file name filled in; -1 is passed as the
  // filter index.
  const std::string F = NewSaveFileDialog(SaveImageFilter, Proposal.parent_path().string(),
                                          Proposal.filename().string(), -1, FilterName);
  // The name is remembered only after a successful save, so a cancelled or failed dialog leaves
  // the previous target as it was.
  if (F.empty() || !FForm.SaveImageAs(F)) return false;
  FLastSavedImage = F;
  return true;
}

bool TMainFormCommands::CopyProcessedImage() {
  TKromelSession& S = FForm.Session();
  // With no image there is nothing to process, and the clipboard is left untouched.
  if (S.Image.IsEmpty()) return false;
  TOwnedImage<TImage64> Out;
  // The full-size processed result is rendered into Out, not the preview's image.
  if (!S.ProcessFullImage(Out.Image)) return false;
  // The clipboard gets the picture at 16 bits per channel with its alpha, converted by QImageOf.
  QApplication::clipboard()->setImage(QImageOf(Out.Image));
  FForm.ShowPopupNotification(_("Processed image is copied to the clipboard"));
  return true;
}

void TMainFormCommands::FileInformation() { PlatformShowMessage(FForm.Session().FileInformationText()); }

bool TMainFormCommands::PasteImage() {
  TImage32 C;
  // The clipboard's current picture is converted into C as 32-bit pixels.
  Image32FromQImage(QApplication::clipboard()->image(), C);
  // The reference view gives way to the pasted picture.
  if (FForm.ViewMode() == TViewMode::Reference) FForm.Wiring().ShowReference(false);
  // C is disposed right after this call, whatever the result.
  const bool Ok = PasteWorkImage(FForm.Session(), C);
  C.Dispose();
  // The caption is refreshed even when the paste failed.
  FForm.UpdateCaption();
  return Ok;
}

bool TMainFormCommands::LoadAdjacentImage(bool Previous) {
  // Previous selects the direction: true for the image before in the folder, false for the next
  // one.
  const bool Ok = FForm.Session().LoadAdjacentImage(Previous);
  FForm.UpdateCaption();
  return Ok;
}

// ---------------------------------------------------------------- Edit

void TMainFormCommands::BuildEditMenu() {
  // The Edit menu's earlier items are kept, and the Versions submenu follows a separator after
  // them.
  QMenu* Edit = FindOrAddMenu(FForm.menuBar(), "&Edit");
  Edit->addSeparator();
  QMenu* Versions = AddTranslatedMenu(Edit, "Versions");
  // Owned by this object; the group makes the three version items mutually exclusive.
  auto* Group = new QActionGroup(this);
  const char* Names[3] = {N_("Version 1"), N_("Version 2"), N_("Version 3")};
  for (int32_t I = 0; I < 3; ++I) {
    FVersions[I] = Add(Versions, ("MenuEditVersion" + std::to_string(I + 1)).c_str(), Names[I],
                       QKeySequence(QString("Ctrl+Alt+%1").arg(I + 1)), true, [this, I](bool) { SelectVersion(I); });
    Group->addAction(FVersions[I]);
  }
  // Version 1 is checked at the start; SelectVersion later moves the check to whatever version the
  // presets report.
  FVersions[0]->setChecked(true);
  QMenu* Copy = AddTranslatedMenu(Versions, "Copy from other version...");
  SetTranslatedToolTip(Copy->menuAction(), "Copy settings from other version");
  const char* From[3] = {N_("From version 1"), N_("From version 2"), N_("From Version 3")};
  for (int32_t I = 0; I < 3; ++I)
    Add(Copy, ("CopyFromVersion" + std::to_string(I + 1)).c_str(), From[I], QKeySequence(), false,
        [this, I](bool) { CopyFromVersion(I); });
}

// Opens the catalogue's "ColourMatch" window and returns what Open returns.
bool TMainFormCommands::MatchColorsToReference() { return FForm.Windows().Open("ColourMatch"); }

// The same as above for the catalogue's "GradientMatch" window.
bool TMainFormCommands::MatchColorGradientToReference() { return FForm.Windows().Open("GradientMatch"); }

void TMainFormCommands::SelectVersion(int32_t Index) {
  FForm.Presets().SelectVersion(Index);
  const int32_t Now = FForm.Presets().CurrentVersion;
  // The check follows the presets' CurrentVersion, not Index, so the menu shows the version that
  // actually became current. Values outside 0 to 2 leave the check where it is.
  if (Now >= 0 && Now < 3) FVersions[Now]->setChecked(true);
  FForm.UndoCaptionChanged();
}

void TMainFormCommands::CopyFromVersion(int32_t Index) {
  // The undo caption is updated because copying settings from another version changes the current
  // one.
  FForm.Presets().CopyFromVersion(Index);
  FForm.UndoCaptionChanged();
}

// ---------------------------------------------------------------- Image

void TMainFormCommands::BuildImageMenu() {
  QMenu* Image = FindOrAddMenu(FForm.menuBar(), N_("&Image"));
  // Taken before any item is added; the moved items are inserted before it so that they sit at the
  // top of the menu.
  QAction* First = Image->actions().isEmpty() ? nullptr : Image->actions().first();
  QMenu* Own = new QMenu(Image);  // collects the items, then moves them to the top
  // Turn and crop act on the reference while ReferenceMode holds, and on the image otherwise.
  Add(Own, "TurnCW1", N_("Turn CW"), QKeySequence("Ctrl+]"), false,
      [this](bool) { FImage.Turn(true, ReferenceMode()); });
  Add(Own, "MenuImageTurnCCW", N_("Turn CCW"), QKeySequence("Ctrl+["), false,
      [this](bool) { FImage.Turn(false, ReferenceMode()); });
  // Flip(true) is the vertical flip and Flip(false) the horizontal one.
  Add(Own, "FlipVertical1", N_("Flip Vertical"), QKeySequence(), false, [this](bool) { FImage.Flip(true); });
  Add(Own, "FlipHorizontal1", N_("Flip Horizontal"), QKeySequence(), false, [this](bool) { FImage.Flip(false); });
  Add(Own, "Resizeimageto501", N_("Resize image to 50%"), QKeySequence(), false, [this](bool) { ResizeTo50(); });
  Own->addSeparator();
  // Kept so that SetUseAlpha and SyncViewItems can set its check without running the command
  // again.
  FUseAlpha = Add(Own, "MenuImageUseAlphaChannel", N_("Use Alpha Channel"), QKeySequence(), true,
                  [this](bool On) { SetUseAlpha(On); });
  Add(Own, "FillAlphaChannel1", N_("Fill Alpha Channel"), QKeySequence(), false,
      [this](bool) { FImage.FillAlphaChannel(); });
  Add(Own, "Filltransparentareas1", N_("Fill transparent areas with white"), QKeySequence(), false,
      [this](bool) { FImage.FillTransparentAreas(); });
  Add(Own, "Croptoalphachannelselection1", N_("Crop to alpha channel selection"), QKeySequence(), false,
      [this](bool) { FImage.CropToAlphaSelection(ReferenceMode()); });
  Own->addSeparator();
  Add(Own, "ProcessimagewithcurrentLUTandresetsettings1", N_("Process image with current LUT and reset settings"),
      QKeySequence(), false, [this](bool) { ProcessImageWithLut(); });
  Add(Own, "Splitimagetoimageandreference1", N_("Split image to image and reference vertically"), QKeySequence(),
      false, [this](bool) { FImage.SplitImage(false); });
  Add(Own, "SplitimagetoimageandreferenceHorizontally", N_("Split image to image and reference horizontally"),
      QKeySequence(), false, [this](bool) { FImage.SplitImage(true); });
  Add(Own, "Cropcenterpartonimageandreference1", N_("Crop center part on image and reference"), QKeySequence(),
      false, [this](bool) { FImage.CropCenterPart(); });
  Own->addSeparator();
  QMenu* Convert = AddTranslatedMenu(Own, "Convert to profile");
  Convert->menuAction()->setObjectName("Converttoprofile1");
  QMenu* Assign = AddTranslatedMenu(Own, "Assign color profile");
  Assign->menuAction()->setObjectName("Assigncolorprofile1");
  // Each profile gets one item in each submenu; Which is captured by value, so every lambda keeps
  // its own profile.
  for (const auto& P : Profiles) {
    const TWorkingProfile Which = P.Which;
    QAction* C = Convert->addAction(QString::fromUtf8(P.Caption));
    QObject::connect(C, &QAction::triggered, this,
                     [this, Which] { Guarded("ConvertToProfile", [&] { FImage.ConvertProfile(Which, false); }); });
    QAction* A = Assign->addAction(QString::fromUtf8(P.AssignCaption));
    QObject::connect(A, &QAction::triggered, this,
                     [this, Which] { Guarded("AssignProfile", [&] { FImage.ConvertProfile(Which, true); }); });
  }
  // Both submenus end with a separator and a "Custom..." item; AssignOnly chooses the object name
  // and whether the file profile is assigned or converted to.
  for (QMenu* M : {Convert, Assign}) {
    M->addSeparator();
    const bool AssignOnly = M == Assign;
    Add(M, AssignOnly ? "MenuEditAssignCustom2" : "EditConvertToProfileCustom1", N_("Custom..."), QKeySequence(),
        false, [this, AssignOnly](bool) {
          // An empty name, as from a cancelled dialog, changes nothing.
          const std::string F = NewOpenFileDialog(ProfileFilter, {});
          if (!F.empty()) FImage.ConvertProfileFromFile(F, AssignOnly);
        });
  }
  // The edits first, then what the reference and profile wiring added.
  for (QAction* A : Own->actions()) Image->insertAction(First, A);
  // The separator between the moved items and the menu's earlier items is added only when there
  // were earlier items.
  if (First != nullptr) Image->insertSeparator(First);
}

// Reference mode is exactly the Reference view mode, so it is false in every compare mode.
bool TMainFormCommands::ReferenceMode() const { return FForm.ViewMode() == TViewMode::Reference; }

void TMainFormCommands::ReferenceEdited() {
  TImageWithZoom& P = FForm.Preview();
  // The preview first takes the changed reference, then refits its views and repaints.
  P.ReferenceChanged();
  P.Layout.RefitViews(true, false);
  P.update();
}

// Short-circuit order: with no image the question is never asked. A "Cancel" returns false before
// any pixels change.
bool TMainFormCommands::ResizeTo50() {
  if (FForm.Session().Image.IsEmpty() ||
      !PlatformAskOkCancel(_("Confirmation"),
                           _("Are you sure you want to reduce image size? This is not undoable!")))
    return false;
  return FImage.Halve();
}

// Called both from the menu item and from code. The item is updated with its signals blocked so
// that setting the check does not reach its listeners.
void TMainFormCommands::SetUseAlpha(bool On) {
  if (FUseAlpha != nullptr && FUseAlpha->isChecked() != On) {
    const QSignalBlocker Block(FUseAlpha);
    FUseAlpha->setChecked(On);
  }
  TImageWithZoom& P = FForm.Preview();
  // The reference's flag is set on every call, even when the preview already has the value.
  FForm.Wiring().Reference.UseAlpha = On;
  // Nothing more happens when the preview already had this setting, as with the constructor's call
  // when the preview starts with it on.
  if (P.UseAlphaChannel == On) return;
  P.UseAlphaChannel = On;
  TKromelSession& S = FForm.Session();
  // While the session holds an update lock, or has no image, only the flag is stored and the
  // preview is not reloaded.
  if (S.UpdateLockCount() > 0 || S.Image.IsEmpty()) return;
  // The source is reloaded so the new alpha setting applies, the before-image cache is
  // invalidated, and the histograms are rebuilt.
  P.SetSourceImage(&S.Image);
  P.InvalidateBefore();
  P.update();
  UpdateHistograms();
}

bool TMainFormCommands::ProcessImageWithLut() { return FImage.ProcessImageWithLut(); }

bool TMainFormCommands::ConvertProfileFromFile(const std::string& FileName, bool AssignOnly) {
  return FImage.ConvertProfileFromFile(FileName, AssignOnly);
}

// ---------------------------------------------------------------- View

void TMainFormCommands::BuildViewMenu() {
  QMenu* View = FindOrAddMenu(FForm.menuBar(), "&View");
  // After the view modes: the compare switches.
  QAction* After = FForm.ViewAction(TViewMode::CompareSplit);
  const QList<QAction*> Items = View->actions();
  const qsizetype At = Items.indexOf(After);
  // When CompareSplit is missing or is the last item, Before is null and the items are appended at
  // the end of the menu.
  QAction* Before = At >= 0 && At + 1 < Items.size() ? Items[At + 1] : nullptr;
  QMenu* Own = new QMenu(View);
  Own->addSeparator();
  FCompare = Add(Own, "Compare1", N_("Compare"), QKeySequence("C"), true, [this](bool On) { SetCompare(On); });
  // The leading spaces indent the three compare options under "Compare" in the menu.
  FVerticalItem = Add(Own, "Comparevertical1", N_("   Compare vertical"), QKeySequence("V"), true,
                      [this](bool) { ToggleCompareVertical(); });
  FSplitItem = Add(Own, "Splitcompare1", N_("   Split compare"), QKeySequence("X"), true,
                   [this](bool On) { SetSplitCompare(On); });
  FSwap = Add(Own, "ViewSwapBeforeAfter1", N_("   Swap Before/After"), QKeySequence("A"), true,
              [this](bool On) { SetSwapBeforeAfter(On); });
  Own->addSeparator();
  FMaskPreview = Add(Own, "Showmaskpreview1", N_("Show mask preview"),
                     QKeySequence(Qt::KeypadModifier | Qt::Key_Slash), true, [this](bool On) { SetMaskPreview(On); });
  Own->addSeparator();
  FZoomReference[0] = Add(Own, "Zoomreferencein1", N_("Zoom reference in"), QKeySequence("Ctrl+Shift+="), false,
                          [this](bool) { ZoomReference(1.33333f); });
  FZoomReference[1] = Add(Own, "Zoomreferenceout1", N_("Zoom reference out"), QKeySequence("Ctrl+Shift+-"), false,
                          [this](bool) { ZoomReference(0.7500018f); });
  FZoomReference[2] = Add(Own, "Zoomreferencefull1", N_("Zoom reference full"), QKeySequence("Ctrl+Shift+0"),
                          false, [this](bool) { ZoomReferenceFull(); });
  // The shifted keys as the keyboard may also report them.
  FZoomReference[0]->setShortcuts({QKeySequence("Ctrl+Shift+="), QKeySequence("Ctrl+Shift++")});
  // Each zoom item answers to both spellings of its shifted key, for example "-" and "_" with
  // Ctrl+Shift.
  FZoomReference[1]->setShortcuts({QKeySequence("Ctrl+Shift+-"), QKeySequence("Ctrl+Shift+_")});
  FZoomReference[2]->setShortcuts({QKeySequence("Ctrl+Shift+0"), QKeySequence("Ctrl+Shift+)")});
  Own->addSeparator();
  Add(Own, "Updatehistograms1", N_("Update histograms"), QKeySequence("F5"), false,
      [this](bool) { UpdateHistograms(); });
  Add(Own, "Switchpickerformat1", N_("Switch picker format"), QKeySequence("M"), false,
      [this](bool) { NextPickerFormat(); });
  // Before was found before Own was filled, so the whole block lands after CompareSplit in the
  // order it was built.
  for (QAction* A : Own->actions()) View->insertAction(Before, A);
}

bool TMainFormCommands::Compare() const {
  const TViewMode M = FForm.ViewMode();
  // True for any of the three compare layouts and false for Result, Before and Reference.
  return M == TViewMode::CompareSideBySide || M == TViewMode::CompareStacked || M == TViewMode::CompareSplit;
}

void TMainFormCommands::SetCompare(bool On) {
  // While a modal window is up the view is not changed; resyncing undoes the check the click just
  // toggled.
  if (ModalLevel() > 0) return SyncViewItems();
  if (!On) {
    FForm.SetViewMode(TViewMode::Result);
    // Turning compare off also hides the reference when it is shown.
    if (FForm.Wiring().Reference.ShowReference) FForm.Wiring().ShowReference(false);
  } else {
    // Split wins over vertical: FSplit false with FVertical true gives CompareStacked, and both
    // false give CompareSideBySide.
    FForm.SetViewMode(FSplit ? TViewMode::CompareSplit
                             : FVertical ? TViewMode::CompareStacked : TViewMode::CompareSideBySide);
  }
  SyncViewItems();
}

// Each call flips the layout and leaves split, so from CompareSplit it goes to stacked or side by
// side, depending on FVertical.
void TMainFormCommands::ToggleCompareVertical() {
  if (ModalLevel() > 0) return SyncViewItems();
  FVertical = !FVertical;
  FSplit = false;
  SetCompare(true);
}

void TMainFormCommands::SetSplitCompare(bool On) {
  if (ModalLevel() > 0) return SyncViewItems();
  // The choice is remembered in FSplit and compare is always turned on; unchecking split falls
  // back to the vertical or side-by-side layout.
  FSplit = On;
  SetCompare(true);
}

void TMainFormCommands::SetSwapBeforeAfter(bool On) {
  // Unlike the other compare switches this is not held back while a modal window is open.
  FForm.Preview().SetCompareSwap(On);
  SyncViewItems();
}

bool TMainFormCommands::MaskPreview() const {
  TController* C = FForm.Session().Controls.Find("MaskPreviewGlyphSwitch");
  // The menu check comes from the "MaskPreviewGlyphSwitch" controller: on when its value is
  // positive, and off when there is no such controller.
  return C != nullptr && C->GetControllerValue() > 0;
}

void TMainFormCommands::SetMaskPreview(bool On) {
  // The switch goes through the presets with the "Mask preview" caption.
  TurnSwitch(FForm.Presets(), "MaskPreviewGlyphSwitch", On, _("Mask preview"));
  // The mask shows over the result.
  if (On && FForm.ViewMode() != TViewMode::Result && !Compare()) FForm.SetViewMode(TViewMode::Result);
  SyncViewItems();
}

void TMainFormCommands::ZoomReference(float Factor) {
  // Reference zoom works only in reference mode; otherwise the key does nothing.
  if (!ReferenceMode()) return;
  FForm.Preview().Layout.ZoomReferenceAt(-1, -1, Factor);
  FForm.Preview().update();
}

void TMainFormCommands::ZoomReferenceFull() {
  if (!ReferenceMode()) return;
  FForm.Preview().Layout.ZoomReferenceFit();
  FForm.Preview().update();
}

void TMainFormCommands::UpdateHistograms() {
  TKromelSession& S = FForm.Session();
  // The current page's background is marked stale and the page is selected again so that it
  // rebuilds; the analyzer is refreshed only while it is visible.
  MarkPageBackgroundStale(S, FForm.Root().Pages->CurrentId());
  FForm.SelectPage(FForm.CurrentPage());
  TAnalyzerWindow& A = FForm.Wiring().Analyzer();
  if (A.isVisible()) A.SettingsChanged();
}

void TMainFormCommands::NextPickerFormat() {
  TMainFormWiring& W = FForm.Wiring();
  // Cycles through the formats: after the last index, FormatCount − 1, it wraps back to 0.
  W.PickerFormat = (W.PickerFormat + 1) % TColorWatchModel::FormatCount;
  W.UpdatePicker();
}

void TMainFormCommands::SyncViewItems() {
  // Skips items that are not built yet and items that already match, and blocks signals so that no
  // command runs from the resync.
  auto Set = [](QAction* A, bool On) {
    if (A == nullptr || A->isChecked() == On) return;
    const QSignalBlocker Block(A);
    A->setChecked(On);
  };
  const TViewMode M = FForm.ViewMode();
  Set(FCompare, Compare());
  // The vertical item shows the remembered layout only while compare is on and split is off.
  Set(FVerticalItem, Compare() && FVertical && !FSplit);
  // The split item follows the actual mode rather than FSplit, so it is unchecked whenever compare
  // is off.
  Set(FSplitItem, M == TViewMode::CompareSplit);
  Set(FSwap, FForm.Preview().Layout.CompareSwap);
  Set(FMaskPreview, MaskPreview());
  Set(FUseAlpha, FForm.Preview().UseAlphaChannel);
  // The reference zoom items are enabled only while the reference is shown.
  for (QAction* Z : FZoomReference)
    if (Z != nullptr) Z->setEnabled(FForm.ShowReference());
  // "\" always changes between the result and the before image.
  QAction* Result = FForm.ViewAction(TViewMode::Result);
  QAction* Before = FForm.ViewAction(TViewMode::Before);
  // While Before is shown "\" sits on Result, and otherwise on Before. Only one of the two holds
  // the key at a time, so pressing it always switches between them.
  if (Result != nullptr && Before != nullptr) {
    const bool ShowsBefore = M == TViewMode::Before;
    Result->setShortcut(ShowsBefore ? QKeySequence("\\") : QKeySequence());
    Before->setShortcut(ShowsBefore ? QKeySequence() : QKeySequence("\\"));
  }
}

// ---------------------------------------------------------------- matching

void TMainFormCommands::LendView() {
  TWindowHost& View = FForm.Windows().Host();
  // The host's callbacks capture this object and call back into the form, so the host reads and
  // changes the same view as the menus.
  View.Mode = [this] { return FForm.ViewMode(); };
  View.SetMode = [this](TViewMode M) { FForm.SetViewMode(M); };
  View.ShowReference = [this] { return FForm.ShowReference(); };
  View.SetShowReference = [this](bool On) { FForm.SetShowReference(On); };
  View.Compare = [this] { return Compare(); };
  View.SetGradedBefore = [this](bool Before) { FForm.SetGradedBefore(Before); };
  // After a window puts the view back, the View items, the undo caption and the window caption are
  // brought up to date.
  View.ViewRestored = [this] {
    SyncViewItems();
    FForm.UndoCaptionChanged();
    FForm.UpdateCaption();
  };
}

bool TMainFormCommands::ShowBatchWindow(const std::string& PresetFile) {
  // The batch window keeps its list from one opening to the next.
  if (FForm.Windows().Form("Batch") == nullptr) return false;
  TBatchArgs Args;
  Args.PresetFile = PresetFile;
  FForm.Windows().Open("Batch", &Args);
  // Loaded is read after Open returns, by which time the batch window has had the arguments.
  return Args.Loaded;
}

// ---------------------------------------------------------------- glyphs

bool TMainFormCommands::eventFilter(QObject* Watched, QEvent* Event) {
  // On a palette or style change every tool action carrying a glyph code in its data gets a fresh
  // icon drawn in the bar's button text colour.
  if (Event->type() == QEvent::PaletteChange || Event->type() == QEvent::StyleChange)
    if (auto* Bar = qobject_cast<QToolBar*>(Watched)) {
      const QColor Ink = Bar->palette().color(QPalette::ButtonText);
      for (QAction* A : Bar->actions())
        if (A->data().isValid()) A->setIcon(ToolGlyphIcon(A->data().toInt(), Ink));
    }
  // Always false, so the tool bar still receives the event.
  return false;
}

}  // namespace kromel
