// The main window's commands that its menus and keys look for beyond the
// page and tool wiring: File (new preset, save image, copy, paste, file
// information, the next or previous image of the folder), Edit (the three
// versions), Image (turn, flip, halve, alpha, bake the LUT, split, crop,
// assign and convert profiles), View (compare, swap, mask preview, the
// reference zoom, histograms, picker format, colour plane) and Window (the
// analyzer's panels and the windows still to come), and the tool keys.
#pragma once
#include <QKeySequence>
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;

namespace kromel {

class TKromelMainForm;
class TKromelSession;
class TBatchWindow;
class TColourMatchCommand;
class TSessionFiles;
class TLutManagerWindow;
enum class TWorkingProfile : int32_t;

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
  void Turn(bool Clockwise);
  void Flip(bool Vertical);
  // Halves the image after "Are you sure...?"; true when it did.
  bool ResizeTo50();
  void SetUseAlpha(bool On);
  void FillAlphaChannel();
  void FillTransparentAreas();
  bool ProcessImageWithLut();
  void SplitImage(bool Horizontally);
  bool CropToAlphaSelection();
  void CropCenterPart();
  bool ConvertProfile(TWorkingProfile Which, bool AssignOnly);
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

  // ---- keys: tool item 0..7, moved on to its next sub-tool.
  void SelectToolKey(int32_t Item, bool NextSubTool);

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
  void BuildWindowMenu();
  // Runs Edit on the session when there is an image, then refreshes the
  // preview; false without an image.
  bool EditImage(const std::function<void(TKromelSession&)>& Edit);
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
  // The colour match row's opening and closing.
  std::unique_ptr<TColourMatchCommand> FColourMatch;
};

}  // namespace kromel
