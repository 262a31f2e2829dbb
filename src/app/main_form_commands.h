// The main window's commands that its menus and keys look for beyond the
// page and tool wiring: File (new preset, save image, copy, paste, file
// information, the next or previous image of the folder), Edit (the three
// versions), Image (turn, flip, halve, alpha, bake the LUT, split, crop,
// assign and convert profiles, run by TImageCommands), View (compare, swap,
// mask preview, the reference zoom, histograms, picker format, colour
// plane) and the matching rows' view.
#pragma once
#include <QKeySequence>
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "session/image_commands.h"

class QAction;
class QMenu;

namespace kromel {

class TKromelMainForm;
class TKromelSession;
class TBatchWindow;
class TSessionFiles;
class TLutManagerWindow;

class TMainFormCommands : public QObject {
public:
  explicit TMainFormCommands(TKromelMainForm& Form);
  ~TMainFormCommands() override;

  // ---- File
  // "New preset (Reset all)" after "Start new LUT?"; true when it ran.
  bool NewPreset();
  // Saves the processed image under the name last saved to; asks for one
  // (the image's name, with "+" when the preferences say so) the first time.
  bool SaveImage();
  // "Save image as...": asks, proposing the last name saved to or the
  // image's own with "+" (as the preferences say) in its folder.
  bool AskAndSaveImage();
  // The processed image, full size, on the clipboard.
  bool CopyProcessedImage();
  void FileInformation();
  // The clipboard's picture as the work image.
  bool PasteImage();
  bool LoadAdjacentImage(bool Previous);
  // The proposal of the image save dialog.
  std::string ProposedImageName() const;

  // ---- Edit
  // "Match colors to reference...": the colour match dialog (only focused
  // when open); the preview's view is as before once it closes. True when
  // it was accepted.
  bool MatchColorsToReference();
  // Edit > "Match color gradient to reference...".
  bool MatchColorGradientToReference();
  void SelectVersion(int32_t Index);
  void CopyFromVersion(int32_t Index);

  // ---- Image
  // The reference is shown without compare: turn and crop act on it.
  bool ReferenceMode() const;
  // Halves the image after "Are you sure...?"; true when it did.
  bool ResizeTo50();
  void SetUseAlpha(bool On);
  bool ProcessImageWithLut();
  bool ConvertProfileFromFile(const std::string& FileName, bool AssignOnly);

  // ---- View
  bool Compare() const;
  // Compare on or off; off returns to the result.
  void SetCompare(bool On);
  // Compare on, the panes stacked or side by side in turn.
  void ToggleCompareVertical();
  void SetSplitCompare(bool On);
  void SetSwapBeforeAfter(bool On);
  void SetMaskPreview(bool On);
  bool MaskPreview() const;
  void ZoomReference(float Factor);
  void ZoomReferenceFull();
  void UpdateHistograms();
  void NextPickerFormat();

  // ---- Window (the other windows are the window catalogue's)
  // "Batch processing..." with PresetFile (a ".lub" opened) as its
  // options. False when the preset cannot be read.
  bool ShowBatchWindow(const std::string& PresetFile);

  // The View items follow the view mode; "\" sits on the item it changes to.
  void SyncViewItems();

protected:
  // The tools bar's palette changed: its glyphs follow.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void BuildFileMenu();
  void BuildEditMenu();
  void BuildImageMenu();
  void BuildViewMenu();
  // The windows' host drives the preview's view (the matching rows).
  void LendView();
  // The reference's pixels or size changed.
  void ReferenceEdited();
  QAction* Add(QMenu* Menu, const char* Name, const char* Text, const QKeySequence& Key, bool Checkable,
               std::function<void(bool)> Fn);

  TKromelMainForm& FForm;
  std::string FLastSavedImage;
  bool FVertical = false;
  bool FSplit = false;
  QAction* FCompare = nullptr;
  QAction* FVerticalItem = nullptr;
  QAction* FSplitItem = nullptr;
  QAction* FSwap = nullptr;
  QAction* FMaskPreview = nullptr;
  QAction* FUseAlpha = nullptr;
  QAction* FZoomReference[3] = {};
  QAction* FVersions[3] = {};
  TSessionFiles* FFiles = nullptr;           // the root's
  TImageCommands FImage;
};

}  // namespace kromel
