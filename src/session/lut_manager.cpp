/*
 * Drives the LUT browser: it lists a local folder or the online library into LutItems, lays the
 * matching items out as a thumbnail grid, renders thumbnails on worker threads or from library
 * previews, and loads, deletes or reveals the item picked. SetFolder only requests a rescan; Tick,
 * called on the view's timer, runs it and feeds the renderers. A thumbnail's Tag is negative
 * (-index-1) while it waits and equals its index once requested. A reset of the list or the
 * picture bumps FGeneration so late answers are dropped, and callbacks recheck their item by name
 * or id because deletions shift indices.
 */
#include "session/lut_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "colour/colour_discs.h"
#include "colour/log_curves.h"
#include "engine/kromel_preset.h"
#include "fileio/image_files.h"
#include "fileio/lut_files_by_name.h"
#include "foundation/ascii_case.h"
#include "foundation/file_search.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/wide_string_list.h"
#include "platform/folders.h"
#include "platform/message_sink.h"
#include "platform/prompt.h"
#include "platform/trash.h"
#include "platform/translate.h"
#include "session/external_lut_reader.h"
#include "session/session_actions.h"
#include "session/session_presets.h"
#include "session/session_profiles.h"

namespace kromel {

const char* const LutFolderMasks = "*.3dl;*.cube;*.png;*.tif;*.tiff;*.icc;*.icm;*.dcp";

namespace {

// Each zoom step grows or shrinks the thumbnail box by 30 pixels, kept within 60..600.
constexpr int32_t ZoomStep = 30;
constexpr int32_t MinThumb = 60, MaxThumb = 600;

// Only the first occurrence is replaced; without one, Text comes back unchanged.
std::string Replaced(std::string Text, const std::string& What, const std::string& By) {
  const size_t At = Text.find(What);
  if (At != std::string::npos) Text.replace(At, What.size(), By);
  return Text;
}

// In TLutFilterList order, matching the item lists of LutFilterItems.
const char* const FilterLabels[LutFilterListCount] = {
    N_("Saturation:"), N_("Skin saturation:"), N_("Skin lightness:"), N_("Color cast:"),
    N_("Contrast:"),   N_("Hue changes:"),     N_("Colors:")};

}  // namespace

// ---- folders

std::vector<std::string> ScanLutFolder(const std::string& Folder) {
  std::vector<std::string> Items;
  if (Folder.empty() || !DirectoryExistsW(Folder)) return Items;
  std::string Base = Folder;
  IncludeFolderSlash(Base);
  TWideStringList List;
  FindFilesInFolderW(Base, LutFolderMasks, List, true, false);
  for (const std::string& Item : List.ToStringList()) {
    const std::string Caption = LutItemCaption(Item);
    // The search can return the "." and ".." entries; they are dropped by caption.
    if (Caption == "." || Caption == "..") continue;
    // A folder named like a LUT is listed once, as a folder.
    if (!IsLutFolderItem(Item) && DirectoryExistsW(Item)) continue;
    Items.push_back(Item);
  }
  return Items;
}

bool IsOnlineLutFolder(const std::string& Folder) {
  // Case-insensitive prefix test, so "online:" and "ONLINE:" both count; shorter strings never
  // match.
  return Folder.size() >= 7 && UpperAscii(Folder.substr(0, 7)) == "ONLINE:";
}

std::string LutItemCaption(const std::string& Item) {
  std::string S = Item;
  // A trailing slash is dropped first, so the folder item "/a/b/" gives "b".
  if (!S.empty() && S.back() == '/') S.pop_back();
  const size_t Slash = S.find_last_of('/');
  return Slash == std::string::npos ? S : S.substr(Slash + 1);
}

std::string LutManagerHomeFolder() {
  const char* Data = std::getenv("XDG_DATA_HOME");
  std::string Base;
  // XDG_DATA_HOME is taken only when it is an absolute path; otherwise HOME/.local/share, and with
  // no HOME the base is "/.local/share".
  if (Data != nullptr && Data[0] == '/') {
    Base = Data;
  } else {
    const char* Home = std::getenv("HOME");
    Base = std::string(Home != nullptr ? Home : "") + "/.local/share";
  }
  return CollapseDoubleSlashesW(Base + "/kromel/Presets");
}

// ---- sizes

TThumbSize ThumbnailSizeFor(int32_t ImageWidth, int32_t ImageHeight, int32_t MaxWidth,
                            int32_t MaxHeight) {
  // A zero or negative image size gets the full box.
  if (ImageWidth <= 0 || ImageHeight <= 0) return {MaxWidth, MaxHeight};
  // The long side takes the full box and the other side scales; int64 keeps the product from
  // overflowing and the divisor is at least 10. Example: 4000x3000 into 300x300 gives 300x225.
  if (ImageWidth > ImageHeight)
    return {MaxWidth, int32_t(int64_t(ImageHeight) * MaxHeight / std::max(10, ImageWidth))};
  return {int32_t(int64_t(ImageWidth) * MaxWidth / std::max(10, ImageHeight)), MaxHeight};
}

TLutGridLayout LutGridLayoutFor(int32_t BoxWidth, int32_t BoxHeight, int32_t ThumbWidth,
                                int32_t ThumbHeight) {
  TLutGridLayout L;
  // 24 pixels of margin, 5 between thumbnails, and never fewer than one column or row; the spare
  // width is spread over the column step. Example: a 640-wide box with 100-pixel thumbnails gives
  // 616/105 = 5 columns and a step of (640-500-24)/5+100 = 123.
  L.Columns = std::max(1, (BoxWidth - 24) / (ThumbWidth + 5));
  L.Rows = std::max(1, (BoxHeight - 24) / (ThumbHeight + 5));
  L.ColumnStep = (BoxWidth - L.Columns * ThumbWidth - 24) / L.Columns + ThumbWidth;
  L.RowStep = ThumbHeight + 25;
  return L;
}

int32_t QuickSearchEditLeft(int32_t ClientWidth) {
  // Example: width 800 puts the edit at 650; width 400 puts it at 320, 70 pixels further right
  // than the plain rule.
  return ClientWidth - 150 + (ClientWidth <= 500 ? 70 : 0);
}

// ---- filters

const std::vector<const char*>& LutFilterItems(TLutFilterList List) {
  static const std::vector<const char*> Items[LutFilterListCount] = {
      {N_("Grayscale"), N_("Low"), N_("Normal"), N_("High")},
      {N_("Preserve"), N_("Warmer"), N_("Cooler")},
      {N_("Preserve"), N_("Lighter"), N_("Darker")},
      {N_("Neutral"), N_("Warm"), N_("Cool"), N_("Other")},
      {N_("Limited range"), N_("Low"), N_("Normal"), N_("High")},
      {N_("None"), N_("Subtle"), N_("Medium"), N_("Extreme")},
      {"R x", "Y x", "G x", "C x", "B x", "P x", "R -", "Y -", "G -", "C -", "B -", "P -",
       "R 1", "Y 1", "G 1", "C 1", "B 1", "P 1", "R +", "Y +", "G +", "C +", "B +", "P +"}};
  // An out-of-range list is clamped to the nearest valid one instead of reading past the table.
  return Items[std::clamp<int32_t>(List, 0, LutFilterListCount - 1)];
}

const char* LutFilterLabel(TLutFilterList List) {
  return FilterLabels[std::clamp<int32_t>(List, 0, LutFilterListCount - 1)];
}

std::vector<std::string> LutManagerInputLogItems() {
  std::vector<std::string> Items;
  std::string Item;
  // Split on ';' with the translated "Any" first, so index 0 means any curve; two ';' in a row
  // give an empty item.
  for (char C : _("Any;") + GetLogProfileNames(true)) {
    if (C == ';') {
      Items.push_back(Item);
      Item.clear();
    } else {
      Item += C;
    }
  }
  if (!Item.empty()) Items.push_back(Item);
  return Items;
}

TLutFilters::TLutFilters() { Reset(); }

// One false per item of each list, so a list with nothing selected filters nothing.
void TLutFilters::Reset() {
  for (int32_t L = 0; L < LutFilterListCount; ++L)
    Selected[size_t(L)].assign(LutFilterItems(TLutFilterList(L)).size(), false);
}

bool TLutFilters::Passes(const std::string& Hint) const {
  // A disabled filter or an item whose hint is still empty passes, so thumbnails not yet rendered
  // stay visible.
  if (!Enabled || Hint.empty()) return true;
  const size_t At = Hint.find("Tags: ");
  // Tags are read from "Tags: " onwards; without that marker the whole hint is searched.
  const std::string Tags = At == std::string::npos ? Hint : Hint.substr(At);
  // InputLog 0 is "Any"; 1 keeps only items whose curve matches none of the listed names; a higher
  // index keeps only items with that curve.
  if (InputLog > 0 && size_t(InputLog) < InputLogItems.size()) {
    const std::string Curve = UpperAscii(GetInputCurveText(Hint));
    if (InputLog == 1) {
      for (const std::string& Item : InputLogItems)
        if (UpperAscii(Item) == Curve) return false;
    } else if (Curve != UpperAscii(InputLogItems[size_t(InputLog)])) {
      return false;
    }
  }
  // A list with nothing selected allows everything; otherwise the tag's class must be selected,
  // and a class outside the list (a negative one, say) fails.
  const auto Allows = [this](TLutFilterList List, int32_t Class) {
    const std::vector<bool>& S = Selected[size_t(List)];
    if (std::find(S.begin(), S.end(), true) == S.end()) return true;
    return Class >= 0 && size_t(Class) < S.size() && S[size_t(Class)];
  };
  if (!Allows(flSaturation, TextToSaturationTag(Tags))) return false;
  if (!Allows(flSkinTone, TextToSkinToneSat(Tags))) return false;
  if (!Allows(flSkinLightness, TextToSkinToneLightness(Tags))) return false;
  if (!Allows(flCast, TextToColorCastTag(Tags))) return false;
  if (!Allows(flContrast, TextToContrastTag(Tags))) return false;
  if (!Allows(flHueChanges, TextToHueChanges(Tags))) return false;
  // The colour items form four rows of six: index K*6+C is presence level K of colour C. A colour
  // with no level selected is skipped; otherwise the item's level for it must be selected.
  // Example: "G +" alone (index 20) keeps only items whose green presence is level 3.
  const std::vector<bool>& Colors = Selected[flColors];
  for (int32_t C = 0; C < LUTColorCount; ++C) {
    bool Any = false;
    for (int32_t K = 0; K < 4; ++K) Any = Any || Colors[size_t(K * 6 + C)];
    if (!Any) continue;
    const int32_t K = TextToColorPresense(Tags, TLUTColor(C));
    if (!Colors[size_t(K * 6 + C)]) return false;
  }
  return true;
}

// ---- the manager

TLutManager::TLutManager(TSessionPresets& Presets, int32_t Workers)
    : Presets(Presets),
      HomeFolder(LutManagerHomeFolder()),
      FWorkers(std::make_unique<TThumbnailWorkers>(
          Workers, [this](const TThumbResult& R) { ThumbnailDone(R); })) {
  // The saved thumbnail size is clamped to 60..600 and used for both sides.
  Filters.InputLogItems = LutManagerInputLogItems();
  const TPreferences& Prefs = Presets.Session.Preferences();
  MaxThumbWidth = MaxThumbHeight = std::clamp(Prefs.LutManagerThumbnailSize, MinThumb, MaxThumb);
}

// The workers go first, while every other member still exists, because their callback calls
// ThumbnailDone on this manager.
TLutManager::~TLutManager() { FWorkers.reset(); }

int32_t TLutManager::WorkerCount() const { return FWorkers->Threads(); }
int32_t TLutManager::RenderingCount() const { return FWorkers->InFlight(); }

void TLutManager::Changed() {
  if (View != nullptr) View->ThumbnailsChanged();
}

void TLutManager::SetFolder(const std::string& Folder) {
  if (Folder == RequestedFolder) return;
  std::string F = Folder, Return;
  // A path holding "/../" means going up: the pieces are cut out, the result plus a slash becomes
  // ReturnFolder so the scan selects the folder just left, and the request becomes its parent.
  // Example: "/luts/film/../" gives ReturnFolder "/luts/film/" and request "/luts/"; cutting at
  // ':' takes "online:a/../" back to "online:".
  if (F.find("/../") != std::string::npos) {
    std::string T = F;
    for (size_t At; (At = T.find("/../")) != std::string::npos;) T.erase(At, 4);
    Return = T + "/";
    const size_t Cut = T.find_last_of("/:");
    F = Cut == std::string::npos ? std::string() : T.substr(0, Cut + 1);
  }
  // Checked again after the rewrite, so going up into the folder already requested does nothing.
  if (F == RequestedFolder) return;
  // A folder that is not there changes nothing.
  const bool Online = IsOnlineLutFolder(F);
  // Online paths are never checked on disk; the empty folder stands for the home folder, which
  // ScanLuts fills in.
  if (!Online && !F.empty() && !DirectoryExistsW(F)) return;
  OnlineMode = Online;
  ReturnFolder = Return;
  RequestedFolder = F;
  RequestRescan();
}

void TLutManager::RequestRescan() {
  // The scan itself waits for Tick; the grid scrolls back to the top.
  RescanPending = true;
  ScrollPosition = 0;
  if (Visible() && View != nullptr) View->StartTimer();
}

bool TLutManager::ScanLuts() {
  // While a layout is locked nothing is scanned, but RescanPending stays set so the next Tick
  // tries again.
  if (ArrangeLock > 0) return true;
  RescanPending = false;
  // ArrangeImages does nothing while the lock is held, so nothing FolderShown sets off lays out
  // the old list.
  ++ArrangeLock;
  SelectedIndex = -1;
  std::string& R = RequestedFolder;
  // A request still holding "/.." is cut there: the part before becomes ReturnFolder, and the
  // request is trimmed back to the last '/', ':' or '\\' with a final slash dropped. Example:
  // "/a/b/.." gives ReturnFolder "/a/b" and request "/a".
  if (const size_t At = R.find("/.."); At != std::string::npos) {
    ReturnFolder = R.substr(0, At);
    R = ReturnFolder;
    while (!R.empty() && R.back() != '/' && R.back() != ':' && R.back() != '\\') R.pop_back();
    if (!R.empty() && (R.back() == '/' || R.back() == '\\')) R.pop_back();
  }
  if (View != nullptr) View->FolderShown(R);
  --ArrangeLock;
  CurrentFolder = R;
  if (IsOnlineLutFolder(CurrentFolder)) {
    OnlineMode = true;
    // The library path after "online:" without a trailing slash; the root becomes empty.
    std::string Name = CurrentFolder.substr(7);
    if (!Name.empty() && Name.back() == '/') Name.pop_back();
    if (Name == "/" || Name == "\\") Name.clear();
    OnlineItems.clear();
    LutItems.clear();
    ArrangeImages(true);
    // Each listing gets a new ticket; LutStorageBrowseDone drops any answer whose ticket is not
    // the latest.
    const uint64_t Ticket = ++FListingTicket;
    // The grid fills when the listing arrives.
    if (Library != nullptr)
      Library->Browse(Name, [this, Ticket](const TLutListing& L) { LutStorageBrowseDone(L, Ticket); });
    Changed();
    return false;
  }
  OnlineMode = false;
  OnlineItems.clear();
  if (CurrentFolder.empty()) {
    // An empty request means the home preset folder.
    CurrentFolder = HomeFolder;
    // Made on first use; said once when it cannot be.
    if (!DirectoryExistsW(HomeFolder) && !ForceFoldersW(HomeFolder + "/") && !BundleWarningShown) {
      PlatformShowMessage(_("Preset bundle not found at ") + HomeFolder + "\n" +
                          _("In order to use bundled presets, please reinstall the application"));
      BundleWarningShown = true;
    }
  }
  IncludeFolderSlash(CurrentFolder);
  if (DirectoryExistsW(CurrentFolder)) {
    LutItems = ScanLutFolder(CurrentFolder);
    // Coming back up, the folder just left is selected and scrolled to; -1 when it is not in the
    // list.
    if (!ReturnFolder.empty()) {
      std::string Want = ReturnFolder;
      IncludeFolderSlash(Want);
      const auto It = std::find(LutItems.begin(), LutItems.end(), Want);
      SelectedIndex = It == LutItems.end() ? -1 : int32_t(It - LutItems.begin());
    }
    ArrangeImages(true);
    if (SelectedIndex >= 0 && View != nullptr) View->ScrollIntoView(SelectedIndex);
  }
  // The timer drives Tick, which renders the new thumbnails.
  if (View != nullptr) View->StartTimer();
  Changed();
  return true;
}

void TLutManager::FolderUp() {
  std::string F = CurrentFolder;
  // No parent for an empty folder, an "online:" style root ending in ':', or the filesystem root.
  if (F.empty() || F.back() == ':') return;
  IncludeFolderSlash(F);
  if (F == "/") return;
  // The "../" is resolved by SetFolder.
  SetFolder(F + "../");
}

void TLutManager::FavoriteFolder(bool Shift, bool Second) {
  TPreferences& Prefs = Presets.Session.Preferences();
  // Second picks the second favourite slot; Shift stores the current folder there after
  // confirmation, otherwise the stored folder is opened.
  std::string& Favorite = Second ? Prefs.FavoriteLUTFolder2 : Prefs.FavoriteLUTFolder;
  if (Shift) {
    if (Prompt().AskOkCancel(_("Confirmation"), _("Are you sure you want to set ") + CurrentFolder +
                                                    _(" as favorite 3DLUT folder?")) ==
        TPromptAnswer::OK)
      Favorite = CurrentFolder;
    return;
  }
  if (!Favorite.empty()) {
    SetFolder(Favorite);
    return;
  }
  PlatformShowMessage(
      _("Favorite 3DLUT folder is not set yet. Please set it with shift-clicking favorite button or "
        "in the preferences window."));
}

// ---- layout

void TLutManager::NewGeneration() {
  // ThumbnailDone and OnlinePreviewDone drop results carrying an older generation.
  ++FGeneration;
  FWorkers->SetGeneration(FGeneration);
}

void TLutManager::Place(int32_t Index, int32_t K) {
  TLutThumb& T = Thumbs[size_t(Index)];
  // K is the position among the shown thumbnails, not the item index; each sits centred in its
  // column step. Example: 5 columns, step 123, width 100: K = 7 goes to row 1 at left 2*123+11 =
  // 257.
  T.Left = (K % Grid.Columns) * Grid.ColumnStep + (Grid.ColumnStep - ThumbWidth) / 2;
  T.Top = (K / Grid.Columns) * Grid.RowStep;
  T.Visible = true;
}

void TLutManager::ArrangeImages(bool Reset) {
  // Nothing is laid out while locked or before a thumbnail width above 10 is known.
  if (ArrangeLock > 0 || ThumbWidth <= 10) return;
  std::string Search = SearchText;
  // The placeholder text, in English or translated, counts as no search.
  if (Search == "Search..." || Search == _("Search...")) Search.clear();
  Search = UpperAscii(Search);
  Grid = LutGridLayoutFor(BoxWidth, BoxHeight, ThumbWidth, ThumbHeight);
  const int32_t Count = int32_t(LutItems.size());
  if (Reset) NewGeneration();
  const int32_t Existing = int32_t(Thumbs.size());
  Thumbs.resize(size_t(Count));
  int32_t Placed = 0;
  for (int32_t I = 0; I < Count; ++I) {
    TLutThumb& T = Thumbs[size_t(I)];
    // A reset or a new item forgets its picture and hint, and Tag -I-1 marks it as waiting to be
    // rendered.
    if (Reset || I >= Existing) {
      T.Tag = -I - 1;
      T.Hint.clear();
      T.Picture.reset();
      T.Rendered = false;
      T.Icon = TThumbIcon::None;
    }
    const std::string& Item = LutItems[size_t(I)];
    // The caption, not the path: a word of the folder's path would match
    // every item of it.
    bool Match = Search.empty() || UpperAscii(LutItemCaption(Item)).find(Search) != std::string::npos;
    Match = Match && Filters.Passes(T.Hint);
    // Folder items are always shown; other items need both the name match and the filters. Hidden
    // items keep their index but take no grid slot.
    if (IsLutFolderItem(Item) || Match)
      Place(I, Placed++);
    else
      T.Visible = false;
  }
  VisibleCount = Placed;
  // Never below 40; otherwise rows times the row step. Example: 11 shown in 5 columns is (10/5+1)
  // = 3 rows.
  ScrollRange = std::max(40, ((Placed - 1) / Grid.Columns + 1) * Grid.RowStep);
  Changed();
}

int32_t TLutManager::ThumbnailAt(int32_t X, int32_t Y) const {
  // Y is in view coordinates; adding the scroll gives grid coordinates. The hit box takes in the
  // caption under the picture.
  const int32_t GridY = Y + ScrollPosition;
  for (size_t I = 0; I < Thumbs.size(); ++I) {
    const TLutThumb& T = Thumbs[I];
    if (T.Visible && X >= T.Left && X < T.Left + ThumbWidth && GridY >= T.Top &&
        GridY < T.Top + ThumbHeight + ThumbCaptionHeight)
      return int32_t(I);
  }
  return -1;
}

// ---- pictures

int32_t TLutManager::DevicePixels(int32_t Logical) const {
  // Logical to device pixels, never below 1 on a scaled screen.
  return PixelRatio == 1.0 ? Logical : std::max(1, int32_t(std::lround(Logical * PixelRatio)));
}

void TLutManager::SetImage(const TImage64* Image) {
  NewGeneration();
  ImageChanged = true;
  // No thumbnail starts on the old preview while the new one is made.
  PreviewImage.reset();
  auto Preview = std::make_shared<TImage32>();
  // Without a usable image the preview is a hue disc scaled to the full thumbnail box.
  if (Image == nullptr || Image->Width <= 0 || Image->Height <= 0 || Image->Pixels == nullptr) {
    ThumbWidth = MaxThumbWidth;
    ThumbHeight = MaxThumbHeight;
    TImage32 Disc;
    Disc.Alloc(256, 256);
    DrawHueDisc(Disc);
    Preview->ResizeFrom(Disc, DevicePixels(ThumbWidth), DevicePixels(ThumbHeight));
    Preview->SetAlpha(255);
  } else {
    const TThumbSize S = ThumbnailSizeFor(Image->Width, Image->Height, MaxThumbWidth, MaxThumbHeight);
    ThumbWidth = std::max(1, S.Width);
    ThumbHeight = std::max(1, S.Height);
    // Every pixel of the photograph is read: off this thread.
    const int32_t W = DevicePixels(ThumbWidth), H = DevicePixels(ThumbHeight);
    Presets.Session.RunShortJob([&] { Image->DrawFittedToImage32Averaged(*Preview, W, H, 0, 0); });
  }
  PreviewImage = std::move(Preview);
  // Every requested thumbnail goes back to waiting (-Tag-1, so index 0 becomes -1) and is rendered
  // again on the new preview.
  for (TLutThumb& T : Thumbs)
    if (T.Tag >= 0) T.Tag = -T.Tag - 1;
  // Rendering is only started while the manager is visible.
  if (Visible()) {
    ImageChanged = false;
    if (View != nullptr) View->StartTimer();
  }
}

void TLutManager::Zoom(bool In) {
  const int32_t Step = In ? ZoomStep : -ZoomStep;
  // Both sides move by the same step within 60..600; the width is saved as the preference.
  MaxThumbWidth = std::clamp(MaxThumbWidth + Step, MinThumb, MaxThumb);
  MaxThumbHeight = std::clamp(MaxThumbHeight + Step, MinThumb, MaxThumb);
  Presets.Session.Preferences().LutManagerThumbnailSize = MaxThumbWidth;
  TKromelSession& S = Presets.Session;
  // The preview is rebuilt at the new size; ArrangeImages(false) keeps the thumbnails' state,
  // which SetImage has just put back to waiting.
  SetImage(S.Image.Pixels != nullptr ? &S.Image : nullptr);
  ArrangeImages(false);
}

void TLutManager::DrawIcon(int32_t Index) {
  TLutThumb& T = Thumbs[size_t(Index)];
  T.Rendered = false;
  T.Picture.reset();
  // Folders and items that cannot be rendered show a stock icon instead of a picture.
  T.Icon = IsLutFolderItem(LutItems[size_t(Index)]) ? TThumbIcon::Folder : TThumbIcon::Document;
}

void TLutManager::UpdatePreview(int32_t Index) {
  if (Index < 0 || size_t(Index) >= Thumbs.size() || size_t(Index) >= LutItems.size()) return;
  if (PreviewImage == nullptr) return;
  TLutThumb& T = Thumbs[size_t(Index)];
  // Tag 0 or above means already requested; setting it to Index marks this request, and
  // ThumbnailDone accepts a result only while the tag still equals the index.
  if (T.Tag >= 0) return;
  T.Tag = Index;
  const std::string& Item = LutItems[size_t(Index)];
  // Local folders, missing files and items of one character get an icon and an empty hint with no
  // worker job.
  if (!OnlineMode && (Item.size() <= 1 || IsLutFolderItem(Item) || !FileExists(Item))) {
    T.Hint.clear();
    DrawIcon(Index);
    Changed();
    return;
  }
  TKromelSession& S = Presets.Session;
  if (OnlineMode) {
    RequestOnlinePreview(Index);
    return;
  }
  TThumbJob Job;
  Job.Index = Index;
  Job.FileName = Item;
  Job.Generation = FGeneration;
  Job.Preview = PreviewImage;
  // The worker renders the LUT on the shared preview with the image's colour space and the Capture
  // One gamma preference.
  Job.Params.ImageSpace = ImageColorSpaceFromDescription(S.ImageProfileDescription);
  Job.Params.CaptureOneGamma = S.Preferences().InputICCForCaptureOne;
  FWorkers->Add(std::move(Job));
}

bool TLutManager::RenderPending() {
  const int32_t Count = int32_t(Thumbs.size());
  // With nothing to lay out, the result still reports renders in flight so Tick keeps asking.
  if (Count == 0 || PreviewImage == nullptr || Grid.RowStep < 1) return RenderingCount() > 0;
  // The placed thumbnails in grid order, from the row above the visible top.
  std::vector<int32_t> Order;
  Order.reserve(size_t(VisibleCount));
  for (int32_t I = 0; I < Count; ++I)
    if (Thumbs[size_t(I)].Visible) Order.push_back(I);
  if (Order.empty()) return RenderingCount() > 0;
  const int32_t Columns = std::max(1, Grid.Columns);
  // Start is the first shown thumbnail of the row above the visible top, and the walk wraps around
  // so every waiting one is reached. Example: scroll 250, row step 125, 5 columns: (250-125)/125*5
  // = 5, the first of row 1.
  const int32_t Start =
      std::max(0, (ScrollPosition - Grid.RowStep) / Grid.RowStep * Columns) % int32_t(Order.size());
  // Twice the workers in flight keeps every core busy without queueing
  // work a scroll would make stale.
  const int32_t Limit = 2 * WorkerCount();
  bool Pending = false;
  for (size_t K = 0; K < Order.size(); ++K) {
    const int32_t I = Order[(size_t(Start) + K) % Order.size()];
    if (Thumbs[size_t(I)].Tag >= 0) continue;
    Pending = true;
    if (OnlineMode) {
      // Online requests stop at the library's limit of live requests, local ones at twice the
      // worker count.
      if (Library == nullptr || Library->RequestsAlive() >= MaxRequestsAlive) break;
    } else if (RenderingCount() >= Limit) {
      break;
    }
    UpdatePreview(I);
  }
  // True while anything waits or renders.
  return Pending || RenderingCount() > 0;
}

bool TLutManager::Tick() {
  if (!Visible()) return false;
  // A requested rescan runs first, so rendering works on the new list.
  if (RescanPending) ScanLuts();
  return RenderPending();
}

void TLutManager::ThumbnailDone(const TThumbResult& R) {
  // Results of an earlier generation (another folder, image or reset) are dropped.
  if (R.Generation != FGeneration) return;
  int32_t Index = R.Index;
  // A deletion meanwhile moved the item.
  if (Index < 0 || size_t(Index) >= LutItems.size() || LutItems[size_t(Index)] != R.FileName) {
    const auto It = std::find(LutItems.begin(), LutItems.end(), R.FileName);
    if (It == LutItems.end()) return;
    Index = int32_t(It - LutItems.begin());
  }
  if (size_t(Index) >= Thumbs.size()) return;
  TLutThumb& T = Thumbs[size_t(Index)];
  // A thumbnail reset since the request is waiting again and ignores this result.
  if (T.Tag != Index) return;
  T.Hint = R.Hint;
  if (R.Rendered && R.Picture != nullptr) {
    T.Picture = R.Picture;
    T.Rendered = true;
    T.Icon = TThumbIcon::None;
  } else {
    DrawIcon(Index);
  }
  // With filters on, the new hint may hide or show the item, so the grid is laid out again.
  if (Filters.Enabled) ArrangeImages(false);
  Changed();
  // A worker is free now, so the next waiting thumbnails are started.
  RenderPending();
}

// ---- selection

void TLutManager::MoveSelection(int32_t Delta) {
  // Delta counts visible thumbnails; hidden ones are stepped over. With fewer left than asked, the
  // last visible one reached is taken; with none in that direction the selection stays.
  const int32_t Count = int32_t(Thumbs.size());
  const int32_t Step = Delta > 0 ? 1 : -1;
  int32_t N = std::abs(Delta);
  int32_t D = SelectedIndex;
  int32_t Candidate = -2;
  while (D + Step >= 0 && D + Step < Count && N > 0) {
    D += Step;
    if (Thumbs[size_t(D)].Visible) {
      Candidate = D;
      --N;
    }
  }
  // D is visible when the count ran out on it or it is the visible end item.
  if (D >= 0 && D < Count && Thumbs[size_t(D)].Visible) Candidate = D;
  SelectThumbnail(Candidate == -2 ? SelectedIndex : Candidate);
}

void TLutManager::SelectThumbnail(int32_t Index) {
  const int32_t Count = int32_t(Thumbs.size());
  if (Count == 0) return;
  // The index is clamped into range; a new selection loads its LUT at once with settings reset.
  Index = std::clamp(Index, 0, Count - 1);
  if (Index == SelectedIndex) return;
  SelectedIndex = Index;
  LoadLUT(Index, false, false);
  if (View != nullptr) View->ScrollIntoView(Index);
  Changed();
}

// ---- commands

bool TLutManager::ProcessImageClick(int32_t Index, bool Shift, bool Alt) {
  // Cleared first so callers such as DoubleClick see only this click's outcome.
  LastApplied = TLutApplied::Nothing;
  if (Index < 0 || size_t(Index) >= LutItems.size()) return false;
  // In online mode OnlineItems runs parallel to LutItems, index for index.
  const bool Online = OnlineMode && size_t(Index) < OnlineItems.size();
  if (Online) {
    const TOnlineLutRecord& R = OnlineItems[size_t(Index)];
    // The error item of a failed listing asks for it again.
    if (R.Id == -404) {
      // Cleared so SetFolder does not take the same folder as unchanged and lists it again.
      const std::string Kept = RequestedFolder;
      RequestedFolder.clear();
      SetFolder(Kept);
      return false;
    }
    if (!R.Url.empty()) {
      if (Library != nullptr) Library->OpenWebPage(R.Url);
      return false;
    }
  }
  SelectedIndex = Index;
  Changed();
  const std::string Item = LutItems[size_t(Index)];
  // Files are loaded; folders are entered, online ones through their "online:" path.
  if (!Item.empty() && !IsLutFolderItem(Item)) return LoadLUT(Index, Shift, Alt);
  if (Online)
    SetFolder("online:" + OnlineItems[size_t(Index)].Folder);
  else if (!OnlineMode)
    SetFolder(Item);
  return false;
}

void TLutManager::DoubleClick(int32_t Index, bool Shift, bool Alt) {
  if (Index < 0 || size_t(Index) >= LutItems.size()) return;
  // The first click's download still runs: the double click is taken up
  // when it ends.
  if (FDownloadingId != 0) {
    const bool Online = OnlineMode && size_t(Index) < OnlineItems.size();
    // The item is kept by index, id and name so TakeUpPendingDouble can check it is still the same
    // one.
    FPendingDouble = {Index, Online ? OnlineItems[size_t(Index)].Id : 0, LutItems[size_t(Index)], Shift, Alt};
    return;
  }
  SelectedIndex = Index;
  const bool Online = OnlineMode && size_t(Index) < OnlineItems.size();
  const int32_t Id = Online ? OnlineItems[size_t(Index)].Id : 0;
  const std::string Item = LutItems[size_t(Index)];
  // The outcome is read from LastApplied rather than the return value, which is false for an
  // external LUT.
  ProcessImageClick(Index, Shift, Alt);
  // Closes only when something was applied and, online, only for a LUT record (positive id).
  if (!IsLutFolderItem(Item) && LastApplied != TLutApplied::Nothing && (!OnlineMode || Id > 0) &&
      View != nullptr)
    View->Close();
}

bool TLutManager::LoadLUT(int32_t Index, bool AsExternal, bool KeepSettings) {
  LastApplied = TLutApplied::Nothing;
  if (Index < 0 || size_t(Index) >= LutItems.size()) return false;
  const std::string Item = LutItems[size_t(Index)];
  if (Item.empty() || IsLutFolderItem(Item)) return false;
  if (OnlineMode) {
    if (size_t(Index) >= OnlineItems.size()) return false;
    // A copy: the listing may change while the download runs.
    const TOnlineLutRecord Record = OnlineItems[size_t(Index)];
    // FDownloadingId makes double clicks queue while the download runs; the outer value is
    // restored, and only the outermost load takes up a queued double click.
    const int32_t Outer = FDownloadingId;
    FDownloadingId = Record.Id;
    const bool Result = LoadOnlineLUT(Record, AsExternal, KeepSettings);
    FDownloadingId = Outer;
    if (Outer == 0) TakeUpPendingDouble(Record.Id);
    return Result;
  }
  TKromelSession& S = Presets.Session;
  const std::string Ext = UpperLutFileExt(Item);
  // With the preference on, .3dl, .cube and .cms files are tried as presets first; when that fails
  // the file is read as an external LUT.
  if (S.Preferences().LoadLUTPresets && !AsExternal &&
      (Ext == ".3DL" || Ext == ".CUBE" || Ext == ".CMS")) {
    if (Presets.LoadPresetFromLutFile(Item)) {
      LastApplied = TLutApplied::Preset;
      return true;
    }
  }
  // Read first: a file that does not load changes nothing. What the reader
  // says goes into the one message, whatever was shown before.
  TExternalLutRead Read;
  std::vector<std::string> Said;
  bool Readable = false;
  {
    const TCapturedMessages Capture;
    Readable = ReadExternalLutByName(S, Item, Read);
    Said = Capture.Texts();
  }
  if (!Readable) {
    std::string Text;
    // The captured messages are joined with line feeds; with none, the generic failure text is
    // shown.
    for (const std::string& T : Said) Text += (Text.empty() ? "" : "\n") + T;
    PlatformShowMessage(Text.empty() ? ExternalLutFailureText(Item) : Text);
    return false;
  }
  // On success each captured message is still shown, one at a time.
  for (const std::string& T : Said) PlatformShowMessage(T);
  // The reset and the LUT make one step.
  if (!PutExternalLutAsStep(Presets, Read, Item, _("Load External LUT from ") + Item, !KeepSettings)) {
    PlatformShowMessage(ExternalLutFailureText(Item));
    return false;
  }
  // Only a loaded external LUT enters the recent list.
  S.RecentExternalLuts.Add(Item);
  if (Presets.View != nullptr) Presets.View->PagesChanged();
  LastApplied = TLutApplied::External;
  // The return is false here too; callers learn of the external LUT from LastApplied.
  return false;
}

void TLutManager::TakeUpPendingDouble(int32_t LoadedId) {
  if (!FPendingDouble) return;
  const TPendingDouble P = *FPendingDouble;
  // Cleared before acting, so the DoubleClick below can queue again.
  FPendingDouble.reset();
  if (P.Id == LoadedId && P.Id > 0) {
    // The double click was on the LUT just loaded: it closes once applied.
    if (LastApplied != TLutApplied::Nothing && View != nullptr) View->Close();
    return;
  }
  // Another item: the double click as it came, when the item is still there.
  if (P.Index < 0 || size_t(P.Index) >= LutItems.size() || LutItems[size_t(P.Index)] != P.Item) return;
  const bool Online = OnlineMode && size_t(P.Index) < OnlineItems.size();
  // An online item must still carry the same id; local items carry id 0.
  if ((Online ? OnlineItems[size_t(P.Index)].Id : 0) != P.Id) return;
  DoubleClick(P.Index, P.Shift, P.Alt);
}

bool TLutManager::MenuTarget(int32_t Tag) const {
  // A menu tag must name an item present in both the list and the thumbnails.
  return Tag >= 0 && size_t(Tag) < LutItems.size() && size_t(Tag) < Thumbs.size();
}

void TLutManager::LoadAsExternal(int32_t Tag, bool KeepSettings) {
  if (!MenuTarget(Tag)) return;
  SelectedIndex = Tag;
  Changed();
  const std::string Item = LutItems[size_t(Tag)];
  // Folders are entered; anything else is loaded as the external LUT.
  if (Item.size() > 1 && IsLutFolderItem(Item)) {
    if (!OnlineMode)
      SetFolder(Item);
    else if (size_t(Tag) < OnlineItems.size())
      SetFolder("online:" + OnlineItems[size_t(Tag)].Folder);
  } else {
    LoadLUT(Tag, true, KeepSettings);
  }
}

bool TLutManager::DeleteLUT(int32_t Index, bool Notify) {
  if (!MenuTarget(Index)) return false;
  if (OnlineMode) return DeleteOnline(Index, Notify);
  const std::string Item = LutItems[size_t(Index)];
  // Local files go to the trash; folder items are never deleted.
  const bool Ok = !IsLutFolderItem(Item) && MoveFileToTrash(Item);
  if (!Ok) {
    if (Notify) Presets.ShowPopupNotification(Replaced(_("Failed to delete \"%s\""), "%s", Item));
    return false;
  }
  RemoveItem(Index);
  if (Notify) Presets.ShowPopupNotification(Replaced(_("LUT \"%s\" deleted"), "%s", Item));
  // Laid out without reset, so the remaining thumbnails keep their pictures.
  ArrangeImages(false);
  return true;
}

void TLutManager::RemoveItem(int32_t Index) {
  // Tags after the removed item shift one step towards zero, so a requested tag keeps equal to its
  // new index and a waiting one stays -index-1. Example: removing item 2, tag 5 becomes 4 and tag
  // -6 becomes -5.
  Thumbs.erase(Thumbs.begin() + Index);
  LutItems.erase(LutItems.begin() + Index);
  if (OnlineMode && size_t(Index) < OnlineItems.size()) OnlineItems.erase(OnlineItems.begin() + Index);
  for (size_t I = size_t(Index); I < Thumbs.size(); ++I) {
    int32_t& Tag = Thumbs[I].Tag;
    Tag = Tag >= 0 ? Tag - 1 : Tag + 1;
  }
  // The selection follows its item, or is cleared when that item went.
  if (SelectedIndex == Index)
    SelectedIndex = -1;
  else if (SelectedIndex > Index)
    --SelectedIndex;
}

bool TLutManager::Explore(int32_t Tag) {
  if (!MenuTarget(Tag)) return false;
  SelectedIndex = Tag;
  Changed();
  // An argument vector: the name never meets a shell.
  const std::string& Item = LutItems[size_t(Tag)];
  std::string Reason;
  if (RevealInFileManager(Item, &Reason)) return true;
  PlatformShowMessage(_("Can't show the folder of ") + Item + _(" in the file manager: ") + Reason);
  return false;
}

// ---- the online library

void TLutManager::OpenOnline() {
  // The timer stops while the login runs.
  if (View != nullptr) View->StopTimer();
  LoginRetryCount = 0;
  if (Library == nullptr) return;
  // Without a stored password any old session is logged out; with one, a failed login ends here.
  if (!Library->HasPassword()) Library->Logout();
  if (!Library->LoggedIn() && Library->HasPassword() && !Library->Login()) return;
  // Every click lists the library again, whatever the last listing was.
  RequestedFolder.clear();
  SetFolder("online:");
}

void TLutManager::LutStorageBrowseDone(const TLutListing& Listing, uint64_t Ticket) {
  // A listing of a folder left meanwhile is dropped.
  if (Ticket != FListingTicket || !OnlineMode || !IsOnlineLutFolder(CurrentFolder)) return;
  if (!Listing.Denied) {
    OnlineItems = Listing.Records;
    LutItems.clear();
    // LutItems takes the record names so both lists share indices.
    for (const TOnlineLutRecord& R : OnlineItems) LutItems.push_back(R.LutName);
    // Back from a folder: that folder is selected.
    for (size_t I = 0; I < OnlineItems.size() && !ReturnFolder.empty(); ++I)
      if (OnlineItems[I].Id < 0 && "online:" + OnlineItems[I].Folder + "/" == ReturnFolder) SelectedIndex = int32_t(I);
    ArrangeImages(true);
    if (SelectedIndex >= 0 && View != nullptr) View->ScrollIntoView(SelectedIndex);
    if (Visible() && View != nullptr) View->StartTimer();
    Changed();
    return;
  }
  if (Library == nullptr) return;
  // A denied listing logs out; a second denial in a row shows the password message instead of
  // retrying.
  Library->Logout();
  if (LoginRetryCount != 0) {
    PlatformShowMessage(_("Error connecting to Huevault: Access denied. Please check your password in preferences.") +
                        "\n\n" + LutStoragePasswordHint());
    return;
  }
  // One new login, then the same listing again.
  LoginRetryCount = 1;
  const std::string Kept = RequestedFolder;
  // Cleared so the later SetFolder(Kept) is not taken as unchanged; a folder chosen during the
  // login fills it and stops the retry.
  RequestedFolder.clear();
  // The user may have gone elsewhere while the login ran.
  if (Library->Login() && RequestedFolder.empty() && OnlineMode) SetFolder(Kept);
}

void TLutManager::RequestOnlinePreview(int32_t Index) {
  if (Library == nullptr || size_t(Index) >= OnlineItems.size()) return;
  const TOnlineLutRecord& R = OnlineItems[size_t(Index)];
  // Records with ids below -997 get no preview request at all.
  if (R.Id < -997) return;
  // A web link has no picture to ask for.
  if (!R.Url.empty()) {
    DrawIcon(Index);
    Changed();
    return;
  }
  // Negative ids are folders, which ask for an icon rather than a LUT preview.
  const bool Icon = R.Id < 0;
  // A folder shows the folder icon until the library's own arrives.
  if (Icon) DrawIcon(Index);
  const int32_t Id = R.Id;
  // The generation is captured so an answer arriving after a reset or a folder change is dropped.
  const uint64_t Generation = FGeneration;
  Library->RequestPreview(R, [this, Index, Id, Generation, Icon](const std::string& Bytes) {
    OnlinePreviewDone(Index, Id, Generation, Icon, Bytes);
  });
  Changed();
}

void TLutManager::OnlinePreviewDone(int32_t Index, int32_t Id, uint64_t Generation, bool Icon,
                                    const std::string& Bytes) {
  if (Generation != FGeneration || !OnlineMode || PreviewImage == nullptr) return;
  // An item still waits for this answer when its record has the same id, its Tag equals its index
  // and it is not rendered yet.
  const auto Waiting = [&](int32_t I) {
    return I >= 0 && size_t(I) < OnlineItems.size() && size_t(I) < Thumbs.size() &&
           OnlineItems[size_t(I)].Id == Id && Thumbs[size_t(I)].Tag == I && !Thumbs[size_t(I)].Rendered;
  };
  // A deletion meanwhile moved the item.
  if (!Waiting(Index)) {
    Index = -1;
    for (int32_t I = 0; I < int32_t(OnlineItems.size()) && Index < 0; ++I)
      if (Waiting(I)) Index = I;
    if (Index < 0) return;
  }
  TLutThumb& T = Thumbs[size_t(Index)];
  if (Icon) {
    // Shorter answers are the library's error texts.
    if (Bytes.size() <= 999) return;
    auto Picture = std::make_shared<TImage32>();
    TMemoryStream Stream(Bytes);
    bool Decoded = false;
    {
      const TCapturedMessages Quiet;
      Decoded = LoadImage32FromStream(*Picture, Stream, false) && Picture->Width > 0 && Picture->Height > 0;
    }
    T.Hint.clear();
    T.Rendered = false;
    T.Picture.reset();
    // Bytes that do not decode leave the folder icon.
    T.IconPicture = Decoded ? std::shared_ptr<const TImage32>(std::move(Picture)) : nullptr;
    T.Icon = Decoded ? TThumbIcon::Library : TThumbIcon::Folder;
    Changed();
    return;
  }
  // Short answers are dropped here too; otherwise the bytes are rendered by a worker like a local
  // file, with the record's curve and library details going into the hint.
  if (Bytes.size() <= 1000) return;
  const TOnlineLutRecord& R = OnlineItems[size_t(Index)];
  TThumbJob Job;
  Job.Index = Index;
  Job.FileName = LutItems[size_t(Index)];
  Job.Generation = FGeneration;
  Job.Preview = PreviewImage;
  Job.Krs = std::make_shared<const std::string>(Bytes);
  Job.InputCurve = R.InputCurve;
  Job.Library.Author = R.AuthorName;
  Job.Library.UserTags = R.ManualTags;
  Job.Library.Comment = R.Comment;
  Job.Library.UseCount = R.UseCount;
  FWorkers->Add(std::move(Job));
}

bool TLutManager::LoadOnlineLUT(const TOnlineLutRecord& Record, bool AsExternal, bool KeepSettings) {
  TKromelSession& S = Presets.Session;
  // Refused for folder and link records (id 0 or below) and while the session runs a job.
  if (Library == nullptr || Record.Id <= 0 || S.JobRunning()) return false;
  std::string Lut, Preset;
  if (!Library->Download(Record.Id, !AsExternal, Lut, Preset)) return false;
  // The id is recorded once the download succeeds, whether the preset or the LUT ends up used.
  Presets.CurrentPresetOnlineId = Record.Id;
  const std::string& Name = Record.LutName;
  const std::string Step = _("Load preset from ") + Name;
  if (!AsExternal && !Preset.empty()) {
    TMemoryStream Stream(Preset);
    TSessionPresets::TPresetLoad Load{Name, Step, Name};
    // Online presets are kept out of the recent list.
    Load.Recent = false;
    bool Loaded = false;
    {
      // A preset that does not load is no failure: the LUT comes instead.
      const TCapturedMessages Quiet;
      Loaded = Presets.LoadPresetAsStep(Stream, Load);
    }
    if (Loaded) {
      LastApplied = TLutApplied::Preset;
      return true;
    }
  }
  // No preset (or Shift): the LUT as the external LUT.
  if (Lut.empty()) {
    PlatformShowMessage(_("The LUT could not be downloaded from the online library."));
    return false;
  }
  // The LUT is read under the record's name with ".krs" added, the name failure messages show.
  const std::string LutName = Name + ".krs";
  TExternalLutRead Read;
  bool Readable = false;
  {
    const TCapturedMessages Quiet;
    TMemoryStream Stream(Lut);
    Readable = ReadExternalLutFromStream(S, Stream, LutName, Read);
  }
  if (!Readable) {
    PlatformShowMessage(_("The LUT downloaded from the online library could not be read."));
    return false;
  }
  if (!PutExternalLutAsStep(Presets, Read, LutName, Step, !KeepSettings)) {
    PlatformShowMessage(ExternalLutFailureText(LutName));
    return false;
  }
  if (Presets.View != nullptr) Presets.View->PagesChanged();
  LastApplied = TLutApplied::External;
  return false;
}

bool TLutManager::DeleteOnline(int32_t Index, bool Notify) {
  if (Library == nullptr || size_t(Index) >= OnlineItems.size()) return false;
  const TOnlineLutRecord Record = OnlineItems[size_t(Index)];
  // Only LUT records with a positive id can be deleted, and not while a job runs.
  if (Record.Id <= 0 || Presets.Session.JobRunning()) return false;
  // Nothing leaves the library without a yes.
  if (PlatformAskYesCancel(_("Confirmation"),
                           Replaced(_("Delete \"%s\" from the online library?"), "%s", Record.LutName),
                           TMsgDlgType::Confirmation) != TPromptAnswer::Yes)
    return false;
  if (!Library->Delete(Record.Id)) {
    if (Notify) Presets.ShowPopupNotification(Replaced(_("Failed to delete \"%s\""), "%s", Record.LutName));
    return false;
  }
  if (Notify) Presets.ShowPopupNotification(Replaced(_("LUT \"%s\" deleted"), "%s", Record.LutName));
  // The user may have left the library while the request ran.
  if (!OnlineMode) return true;
  // The listing may have changed meanwhile: the record by its id.
  for (size_t I = 0; I < OnlineItems.size() && I < Thumbs.size(); ++I)
    if (OnlineItems[I].Id == Record.Id) {
      RemoveItem(int32_t(I));
      break;
    }
  ArrangeImages(false);
  // The folder as the library now has it.
  const std::string Kept = RequestedFolder;
  RequestedFolder.clear();
  SetFolder(Kept);
  return true;
}

}  // namespace kromel
