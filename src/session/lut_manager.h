// The LUT manager without widgets: the folder shown and its scan, the
// items and their thumbnails (the Tag protocol), the grid layout, the
// quick search and the property filters, the selection and its keys, the
// zoom, the thumbnails rendered on worker threads, and applying, revealing
// and deleting a LUT; the same for the folders of the online library
// through a TLutLibrary the window hands in. The window draws what this
// holds and hands it the user's input.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "images/image32.h"
#include "images/image64.h"
#include "session/lut_storage_state.h"
#include "session/lut_thumbnails.h"

namespace kromel {

class TSessionPresets;

// The masks of the files a LUT folder lists.
extern const char* const LutFolderMasks;  // "*.3dl;*.cube;*.png;*.tif;*.tiff;*.icc;*.icm;*.dcp"

// The items of Folder (ending with "/"): its subfolders first, each ending
// with "/", then the files of each mask in mask order; "." and ".." never.
// Empty when the folder does not exist.
std::vector<std::string> ScanLutFolder(const std::string& Folder);
// The file-name part after one trailing "/" is removed.
std::string LutItemCaption(const std::string& Item);
inline bool IsLutFolderItem(const std::string& Item) { return !Item.empty() && Item.back() == '/'; }
// Folder names beginning "online:" (any case) are folders of the library.
bool IsOnlineLutFolder(const std::string& Folder);

// The per-user home of presets: $XDG_DATA_HOME/kromel/Presets, else
// ~/.local/share/kromel/Presets.
std::string LutManagerHomeFolder();

// A thumbnail's picture size for an image of W x H (0 x 0: none).
struct TThumbSize {
  int32_t Width = 0;
  int32_t Height = 0;
};
TThumbSize ThumbnailSizeFor(int32_t ImageWidth, int32_t ImageHeight, int32_t MaxWidth,
                            int32_t MaxHeight);

// The grid in a box of BoxWidth x BoxHeight.
struct TLutGridLayout {
  int32_t Columns = 4;
  int32_t Rows = 1;
  int32_t ColumnStep = 0;
  int32_t RowStep = 0;
};
TLutGridLayout LutGridLayoutFor(int32_t BoxWidth, int32_t BoxHeight, int32_t ThumbWidth,
                                int32_t ThumbHeight);
// The left of the quick search edit in a window ClientWidth wide.
int32_t QuickSearchEditLeft(int32_t ClientWidth);
// Height of a thumbnail's caption under its picture.
constexpr int32_t ThumbCaptionHeight = 18;

// The property filters. Lists, in filter order: saturation, skin
// saturation, skin lightness, cast, contrast, hue changes, colours.
enum TLutFilterList : int32_t {
  flSaturation,
  flSkinTone,
  flSkinLightness,
  flCast,
  flContrast,
  flHueChanges,
  flColors,
  LutFilterListCount
};
// The rows of each list (English, shown translated) and their labels.
const std::vector<const char*>& LutFilterItems(TLutFilterList List);
const char* LutFilterLabel(TLutFilterList List);

struct TLutFilters {
  TLutFilters();
  // FilterLUTsGlyphSwitch.
  bool Enabled = false;
  // InputLogComboBox: the item chosen and the items ("Any" first).
  int32_t InputLog = 0;
  std::vector<std::string> InputLogItems;
  std::array<std::vector<bool>, LutFilterListCount> Selected;
  // Clears the selection of every list.
  void Reset();
  // A hint with tags passes every condition; an empty hint passes.
  bool Passes(const std::string& Hint) const;
};

// The input curve items: translated "Any" and the log-curve names.
std::vector<std::string> LutManagerInputLogItems();

// Library: the library's own icon of an online folder (IconPicture).
enum class TThumbIcon { None, Folder, Document, Library };

// One item's thumbnail.
struct TLutThumb {
  // -i - 1 while pending; i once rendered or requested.
  int32_t Tag = -1;
  bool Visible = false;
  int32_t Left = 0, Top = 0;  // in the grid, scroll position not taken off
  std::string Hint;
  // The rendered mark: Picture is the preview through the LUT.
  bool Rendered = false;
  TThumbIcon Icon = TThumbIcon::None;
  std::shared_ptr<const TImage32> Picture;
  std::shared_ptr<const TImage32> IconPicture;
};

// What a listing of the library brought.
struct TLutListing {
  // The server refused the session ("ACCESS DENIED").
  bool Denied = false;
  TOnlineLutRecordArray Records;
};

// The online library as the manager uses it. Every call comes on the main
// thread; the calls that wait run as jobs (the window keeps answering),
// the others answer later on the main thread while the library lives.
class TLutLibrary {
 public:
  virtual ~TLutLibrary() = default;
  virtual bool HasPassword() const = 0;
  virtual bool LoggedIn() const = 0;
  // Forgets the session (a refused one, or no password).
  virtual void Logout() = 0;
  // Logs in with the account; false, said, when it failed.
  virtual bool Login() = 0;
  // Asks for the listing of Folder; false (said) when nothing was sent.
  virtual bool Browse(const std::string& Folder, std::function<void(const TLutListing&)> Done) = 0;
  // Asks for a record's picture: the bytes of its LUT, or of its icon for
  // a folder (empty when none came).
  virtual bool RequestPreview(const TOnlineLutRecord& Record,
                              std::function<void(const std::string& Bytes)> Done) = 0;
  // Background requests alive.
  virtual int32_t RequestsAlive() const = 0;
  // The LUT of Id and, with WithPreset, its preset; each empty when it did
  // not come. False when nothing came or the user cancelled.
  virtual bool Download(int32_t Id, bool WithPreset, std::string& Lut, std::string& Preset) = 0;
  // Deletes Id on the server; false, said, when it refused or failed.
  virtual bool Delete(int32_t Id) = 0;
  // An http or https page in the browser; others are refused, said.
  virtual bool OpenWebPage(const std::string& Url) = 0;
};

// What the window does when the model changes.
class TLutManagerView {
 public:
  virtual ~TLutManagerView() = default;
  virtual bool Visible() const { return true; }
  // Thumbnails moved, came, went, or their pictures changed.
  virtual void ThumbnailsChanged() {}
  virtual void FolderShown(const std::string& /*Folder*/) {}
  virtual void ScrollIntoView(int32_t /*Index*/) {}
  // The window's timer runs Tick while pending work remains.
  virtual void StartTimer() {}
  virtual void StopTimer() {}
  virtual void Close() {}
};

// What a click did.
enum class TLutApplied { Nothing, Preset, External };

class TLutManager {
 public:
  // Workers 0: one per core.
  explicit TLutManager(TSessionPresets& Presets, int32_t Workers = 0);
  ~TLutManager();
  TLutManager(const TLutManager&) = delete;
  TLutManager& operator=(const TLutManager&) = delete;

  TSessionPresets& Presets;
  TLutManagerView* View = nullptr;
  // Not owned; null: no online library.
  TLutLibrary* Library = nullptr;
  // Online picture requests alive at most.
  static constexpr int32_t MaxRequestsAlive = 10;

  // ---- folder state
  std::string RequestedFolder, CurrentFolder, ReturnFolder, HomeFolder;
  bool BundleWarningShown = false;
  bool RescanPending = true;
  bool ImageChanged = true;
  int32_t ArrangeLock = 0;
  std::vector<std::string> LutItems;
  std::vector<TLutThumb> Thumbs;
  int32_t SelectedIndex = -1;
  void SetFolder(const std::string& Folder);
  void RequestRescan();
  bool ScanLuts();
  void FolderUp();
  // Shift: asks and sets the favourite; otherwise goes there, or says it
  // is not set. Second: the second favourite.
  void FavoriteFolder(bool Shift, bool Second);

  // ---- the online library
  bool OnlineMode = false;
  // The records of the listed online folder, index for index with LutItems.
  TOnlineLutRecordArray OnlineItems;
  // Logins made by a refused listing since the library was opened (0, 1).
  int32_t LoginRetryCount = 0;
  // "Open Online Huevault": a login when needed, then "online:".
  void OpenOnline();
  // A listing arrived (Ticket: the scan that asked for it).
  void LutStorageBrowseDone(const TLutListing& Listing, uint64_t Ticket);
  // A picture of record Index (Id) arrived for the generation Generation.
  void OnlinePreviewDone(int32_t Index, int32_t Id, uint64_t Generation, bool Icon, const std::string& Bytes);

  // ---- layout
  int32_t MaxThumbWidth = 300, MaxThumbHeight = 300;
  int32_t ThumbWidth = 0, ThumbHeight = 0;
  TLutGridLayout Grid;
  int32_t BoxWidth = 0, BoxHeight = 0;
  int32_t ScrollPosition = 0;
  int32_t ScrollRange = 40;
  int32_t VisibleCount = 0;
  std::string SearchText;  // the edit's text as shown
  TLutFilters Filters;
  void ArrangeImages(bool Reset);
  // The thumbnail at a point of the box (scroll position applied); -1.
  int32_t ThumbnailAt(int32_t X, int32_t Y) const;

  // ---- pictures
  // The reduced image every thumbnail shares; rebuilt by SetImage.
  std::shared_ptr<const TImage32> PreviewImage;
  // Device pixels per logical pixel of the screen the thumbnails are shown
  // on: the preview (and so every thumbnail) is made at that density.
  double PixelRatio = 1.0;
  // Image: the main window's work image (null or empty: the hue disc).
  void SetImage(const TImage64* Image);
  // A length in logical pixels at PixelRatio.
  int32_t DevicePixels(int32_t Logical) const;
  void Zoom(bool In);
  // Starts the pending visible thumbnails on the workers, the rows from
  // the one above the visible top first; nothing pending, nothing running:
  // false.
  bool RenderPending();
  // The window's 100 ms timer: a planned rescan, then RenderPending.
  bool Tick();
  int32_t RenderingCount() const;
  int32_t WorkerCount() const;
  uint64_t Generation() const { return FGeneration; }
  // A result of the workers (main thread; the tests call it directly too).
  void ThumbnailDone(const TThumbResult& Result);

  // ---- selection and commands
  void MoveSelection(int32_t Delta);
  void SelectThumbnail(int32_t Index);
  // Acts on item Index: a folder is opened, a LUT applied. True when a
  // LUT's embedded preset was loaded.
  bool ProcessImageClick(int32_t Index, bool Shift, bool Alt);
  // ProcessImageClick then, for a LUT that was applied, the window closes.
  void DoubleClick(int32_t Index, bool Shift, bool Alt);
  // The last LUT the click applied and how.
  TLutApplied LastApplied = TLutApplied::Nothing;
  bool LoadLUT(int32_t Index, bool AsExternal, bool KeepSettings);
  // "Load as Ext. LUT" (Keep) and "Reset and load as Ext. LUT".
  void LoadAsExternal(int32_t Tag, bool KeepSettings);
  // A local file goes to the trash; an online LUT is deleted on the
  // server after the user said yes.
  bool DeleteLUT(int32_t Index, bool Notify);
  // "Explore...": the item's folder in the file manager; a file manager
  // that cannot be started is named with the reason in one message.
  bool Explore(int32_t Tag);
  // Menu commands act on a rendered or requested thumbnail only.
  bool MenuTarget(int32_t Tag) const;

 private:
  void Place(int32_t Index, int32_t K);
  void DrawIcon(int32_t Index);
  void UpdatePreview(int32_t Index);
  void RequestOnlinePreview(int32_t Index);
  bool LoadOnlineLUT(const TOnlineLutRecord& Record, bool AsExternal, bool KeepSettings);
  bool DeleteOnline(int32_t Index, bool Notify);
  // A double click that came while a download ran, done when it ends.
  void TakeUpPendingDouble(int32_t LoadedId);
  struct TPendingDouble {
    int32_t Index = -1;
    int32_t Id = 0;
    std::string Item;
    bool Shift = false, Alt = false;
  };
  std::optional<TPendingDouble> FPendingDouble;
  // The id of the online LUT being downloaded, 0 for none.
  int32_t FDownloadingId = 0;
  void RemoveItem(int32_t Index);
  void NewGeneration();
  bool Visible() const { return View == nullptr || View->Visible(); }
  void Changed();
  uint64_t FGeneration = 1;
  uint64_t FListingTicket = 0;
  std::unique_ptr<TThumbnailWorkers> FWorkers;
};

}  // namespace kromel
