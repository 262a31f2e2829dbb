// The LUT manager window ("Look Manager"): the LUTs of a folder as a grid
// of thumbnails, each the main window's photograph through that LUT, with
// a tool bar (zoom, filters, home, favourite, up, the folder, the quick
// search), the property filter panel and the thumbnail menu. It stays on
// top and is shown and hidden by the main window's "Look manager" item.
// What it shows is the model's (TLutManager); it draws and passes input.
// The online library's folders ("online:") come through a TLutLibrary
// handed in by SetLibrary.
#pragma once
#include <QImage>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "session/lut_manager.h"
#include "windows/kromel_window.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QTimer;
class QToolButton;

namespace kromel {


class TLookManagerModel;

class TLutManagerWindow : public TKromelWindow, public TLutManagerView {
 public:
  // Root: its session and presets built. Placed as "LookManager".
  explicit TLutManagerWindow(TSessionRoot& Root, QWidget* Parent = nullptr);
  // Opened over Model: its library, its experimental mode and the folder
  // it names at each opening.
  TLutManagerWindow(TSessionRoot& Root, TLookManagerModel& Model, QWidget* Parent = nullptr);
  ~TLutManagerWindow() override;
  bool ModelBegun() override;

  TLutManager Model;

  QWidget* LUTManagerPanel = nullptr;
  QToolButton* ThumbnailZoomInGlyphSwitch = nullptr;
  QToolButton* ThumbnailZoomOutGlyphSwitch = nullptr;
  QToolButton* FilterLUTsGlyphSwitch = nullptr;
  QToolButton* HomeFolderGlyphSwitch = nullptr;
  QToolButton* FavoriteFolderGlyphSwitch = nullptr;
  QToolButton* FolderUpGlyphSwitch = nullptr;
  // The online library: shown in experimental mode or with a library
  // address set.
  QToolButton* LUTStorageGlyphSwitch = nullptr;
  QLineEdit* LutManagerVelSettingsDirectorySelector = nullptr;
  QToolButton* BrowseFolderButton = nullptr;
  QLineEdit* QuickSearchEdit = nullptr;
  QScrollArea* FilterPanel = nullptr;
  QComboBox* InputLogComboBox = nullptr;
  // In filter order: saturation, skin saturation, skin lightness, cast,
  // contrast, hue changes, colours.
  std::array<QListWidget*, LutFilterListCount> FilterLists{};
  std::array<QLabel*, LutFilterListCount> FilterLabels{};
  QPushButton* ResetGridButton = nullptr;
  QWidget* PreviewsScrollBox = nullptr;  // the grid
  QScrollBar* PreviewsScrollBar = nullptr;
  QMenu* LutPopupMenu = nullptr;
  QAction* Open1 = nullptr;
  QAction* LoadasExtLUT1 = nullptr;
  QAction* ResetandloadasExtLUT1 = nullptr;
  QAction* MenuLookManagerExplore = nullptr;
  QAction* Deletefile1 = nullptr;
  QAction* Updatewithcurrentsettings1 = nullptr;
  QTimer* Timer1 = nullptr;

  // The thumbnail the popup menu was opened on (its Tag).
  int32_t PopupTag = -1;
  // Tag of the thumbnail under the mouse showing the picture without the
  // LUT, -1 for none.
  int32_t HoverTag = -1;
  // Told when the window is closed (the main window unticks its item).
  std::function<void()> OnClosed;
  // Experimental mode is on (the main window's hidden keys).
  std::function<bool()> ExperimentalMode;
  // The online library the manager uses (null: none).
  void SetLibrary(std::unique_ptr<TLutLibrary> Library);
  TLutLibrary* Library() const { return FLibrary.get(); }
  // LUTStorageGlyphSwitch shown or hidden by its rule.
  void UpdateLibraryGlyph();
  // A thumbnail's hint as the tool tip shows it: the text as it is, never
  // read as markup.
  QString ThumbnailToolTip(int32_t Index) const;

  // Shows Folder (a dropped folder) and the window.
  void OpenFolder(const std::string& Folder);
  // The thumbnail handlers, by the thumbnail's Tag.
  void ImageClick(int32_t Tag, Qt::KeyboardModifiers Mods);
  void ImageDblClick(int32_t Tag, Qt::KeyboardModifiers Mods);
  void ShowThumbnailMenu(int32_t Tag, const QPoint& GlobalAt);
  // A thumbnail's picture as shown: through the view's colour transform.
  QImage ThumbnailImage(int32_t Index);
  QImage HoverImage();
  // An online folder's icon from the library, through the colour transform.
  QImage IconImage(int32_t Index);
  uint32_t BackColor = 0x202020;  // 0xBBGGRR
  uint32_t TextColor = 0xD0D0D0;

  // TLutManagerView
  bool Visible() const override;
  void ThumbnailsChanged() override;
  void FolderShown(const std::string& Folder) override;
  void ScrollIntoView(int32_t Index) override;
  void StartTimer() override;
  void StopTimer() override;
  void Close() override;
  // TSessionView: a new photograph re-renders the thumbnails.
  void SourceImageChanged() override;
  void Retranslate() override;

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  TLookManagerModel* FWindowModel = nullptr;
  void BuildToolBar();
  void BuildFilterPanel();
  void BuildMenu();
  void FormResize();
  void FiltersChanged();
  void SyncScrollBar();
  void Zoom(bool In);
  // True when the key was one of the window's.
  bool HandleKey(int Key, Qt::KeyboardModifiers Mods, bool InEdit);
  const TImage64* MainImage() const;
  QImage Through(const TImage32& Image, int32_t Width);
  // Shown pictures by thumbnail, rebuilt when the model's picture changes.
  std::vector<std::pair<const TImage32*, QImage>> FShown;
  std::vector<std::pair<const TImage32*, QImage>> FIcons;
  QImage FHover;
  std::unique_ptr<TLutLibrary> FLibrary;
  const TImage32* FHoverOf = nullptr;
};

}  // namespace kromel
