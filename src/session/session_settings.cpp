/*
 * Reads and writes TSessionSettings in the settings store. The preferences go through a table of
 * names and member pointers; the main settings, view check marks and window placements are read by
 * name. Loading runs in two guarded passes under SettingsKey. Each value is read on its own, so a
 * missing or unreadable value keeps or resets only its field, and the version number upgrades old
 * values before the selector indices are clamped. Saving writes the table, removes the password,
 * writes the recent lists with the key closed, then reopens the key for the rest.
 */
#include "session/session_settings.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <variant>

#include "colour/colour_models.h"
#include "foundation/error_sink.h"
#include "foundation/number_format.h"

namespace kromel {

// A preference stores an index into this list; a "C" suffix marks a circular grid.
const std::vector<std::string> DefaultGridSizeItems = {
    "4", "6", "8", "12", "16", "24", "32", "6C", "8C", "12C", "16C", "20C", "24C", "32C"};
// LUTSize stores an index here; for example, index 3 is "17".
const std::vector<std::string> LUTSizeItems = {"8",  "9",  "16", "17", "20", "25",
                                               "27", "32", "33", "40", "64", "96"};

namespace {

using TMember = std::variant<int32_t TPreferences::*, bool TPreferences::*, std::string TPreferences::*>;

// One table entry; the member pointer's type decides which read or write call is used.
struct TPreferenceValue {
  const char* Name;
  TMember Member;
};

// Table B in the stored order; the password is left out on purpose.
const TPreferenceValue PreferenceValues[] = {
    {"SaveToDirectoryMethod", &TPreferences::SaveToDirectoryMethod},
    {"ClipToWhite", &TPreferences::ClipToWhite},
    {"JPEGQuality", &TPreferences::JPEGQuality},
    {"LutSaveDirectory", &TPreferences::LutSaveDirectory},
    {"PickerArea", &TPreferences::PickerArea},
    {"DefaultGridSize", &TPreferences::DefaultGridSize},
    {"SaveBackupFiles", &TPreferences::SaveBackupFiles},
    {"DefaultSaveFormat", &TPreferences::DefaultSaveFormat},
    {"AlwaysSave64", &TPreferences::AlwaysSave64},
    {"LUTSize", &TPreferences::LUTSize},
    {"CMSIntent", &TPreferences::CMSIntent},
    {"ConfirmExit", &TPreferences::ConfirmExit},
    {"BackgroundColor", &TPreferences::BackgroundColor},
    {"BorderColorPlanes", &TPreferences::BorderColorPlanes},
    {"SquareAB", &TPreferences::SquareAB},
    {"CurvesAutoBW", &TPreferences::CurvesAutoBW},
    {"DefaultColorModel", &TPreferences::DefaultColorModel},
    {"DefaultPickerMode", &TPreferences::DefaultPickerMode},
    {"CurvesDegrade", &TPreferences::CurvesDegrade},
    {"WarnAboutLogLoading", &TPreferences::WarnAboutLogLoading},
    {"Language", &TPreferences::Language},
    {"LoadLUTPresets", &TPreferences::LoadLUTPresets},
    {"FavoriteLUTFolder", &TPreferences::FavoriteLUTFolder},
    {"AllowStatistics", &TPreferences::AllowStatistics},
    {"AddPlusSymbolToImageFilenames", &TPreferences::AddPlusSymbolToImageFilenames},
    {"FavoriteLUTFolder2", &TPreferences::FavoriteLUTFolder2},
    {"MacPhotoshop", &TPreferences::MacPhotoshop},
    {"CustomPhotoshopPath", &TPreferences::CustomPhotoshopPath},
    {"InputICCForCaptureOne", &TPreferences::InputICCForCaptureOne},
    {"PersonalAccountEmail", &TPreferences::PersonalAccountEmail},
    {"PersonalAccountAuthor", &TPreferences::PersonalAccountAuthor},
    {"DCPApplyHueSat", &TPreferences::DCPApplyHueSat},
    {"OpenCLEnable", &TPreferences::OpenCLEnable},
    {"LibrawHighlights", &TPreferences::LibrawHighlights},
    {"LibrawDenoise", &TPreferences::LibrawDenoise},
    {"LibrawDemosaic", &TPreferences::LibrawDemosaic},
    {"LoadWhiteBalanceFromRaw", &TPreferences::LoadWhiteBalanceFromRaw},
    {"LoadColorMatrixFromRaw", &TPreferences::LoadColorMatrixFromRaw},
    {"LibrawUniWB", &TPreferences::LibrawUniWB},
    {"LibRawColor", &TPreferences::LibRawColor},
    {"LibrawChromaticAberrations", &TPreferences::LibrawChromaticAberrations},
    {"LibrawReloadRaw", &TPreferences::LibrawReloadRaw},
    {"LibRawDebanding", &TPreferences::LibRawDebanding},
    {"LibRawLineNoiseReduction", &TPreferences::LibRawLineNoiseReduction},
    {"LibRawAHDPasses", &TPreferences::LibRawAHDPasses},
    {"LUTExtrapolationLimit", &TPreferences::LUTExtrapolationLimit},
    {"ChartIgnoreLowSaturatedPatches", &TPreferences::ChartIgnoreLowSaturatedPatches},
    {"ChartTetrahedralization", &TPreferences::ChartTetrahedralization},
    {"ChartBlackWhiteInterpolation", &TPreferences::ChartBlackWhiteInterpolation},
    {"SaveAlphaChannel", &TPreferences::SaveAlphaChannel},
    {"LutManagerThumbnailSize", &TPreferences::LutManagerThumbnailSize},
    {"OpenEXRinSRGB", &TPreferences::OpenEXRinSRGB},
    {"DontSavePresetsToLUTs", &TPreferences::DontSavePresetsToLUTs},
    {"ModalPluginMode", &TPreferences::ModalPluginMode},
    {"OnlineLibraryUrl", &TPreferences::OnlineLibraryUrl},
    {"LutStorageKey", &TPreferences::LutStorageKey},
};

// The selectors whose stored item index (or track bar position) is kept
// within their items (-1:
// none chosen, where allowed): an index beyond them, in a file edited by
// hand or written by another version, would size the LUT, the grid or the
// JPEG quality by no item.
struct TSelectorRange {
  // Member, Min and Max describe one clamp: the stored value is forced into Min..Max, inclusive.
  int32_t TPreferences::*Member;
  int32_t Min, Max;
};

// The first two maxima follow the item lists, so LUTSize is kept within 0..11 and DefaultGridSize
// within 0..13.
const TSelectorRange SelectorRanges[] = {
    {&TPreferences::LUTSize, 0, static_cast<int32_t>(LUTSizeItems.size()) - 1},
    {&TPreferences::DefaultGridSize, 0, static_cast<int32_t>(DefaultGridSizeItems.size()) - 1},
    {&TPreferences::JPEGQuality, 0, 3},
    {&TPreferences::CMSIntent, 0, 3},
    {&TPreferences::BackgroundColor, 0, 6},
    {&TPreferences::CurvesAutoBW, 0, 1},
    {&TPreferences::DefaultColorModel, -1, ColorModelCount - 1},
    {&TPreferences::LibRawColor, 0, 5},
    {&TPreferences::LibrawHighlights, 0, 9},
    {&TPreferences::LibrawDemosaic, 0, 10},
    {&TPreferences::LibrawDenoise, 0, 2},
    {&TPreferences::SaveToDirectoryMethod, 0, 2},
    {&TPreferences::DefaultSaveFormat, -1, 7},
    {&TPreferences::PickerArea, 0, 5},
    {&TPreferences::DefaultPickerMode, 0, 14},
    {&TPreferences::CurvesDegrade, -1, 5},
    {&TPreferences::Language, -1, 6},
    {&TPreferences::MacPhotoshop, 0, 10},
    {&TPreferences::LibRawAHDPasses, 1, 10},
    {&TPreferences::LUTExtrapolationLimit, 0, 10},
    {&TPreferences::LutManagerThumbnailSize, 60, 600},
};

void ClampSelectors(TPreferences& P) {
  // For example, a stored LUTSize of 15 becomes 11 and -2 becomes 0.
  for (const TSelectorRange& S : SelectorRanges) P.*S.Member = std::clamp(P.*S.Member, S.Min, S.Max);
}

constexpr const char* PasswordValue = "PersonalAccountPassword";

struct TViewValue {
  const char* Name;
  bool TMainSettings::*Member;
};

// The view check marks, "AnalyzerWaveformX2" before "AnalyzerGradient".
const TViewValue ViewValues[] = {
    {"AnalyzerHistogram", &TMainSettings::AnalyzerHistogram},
    {"AnalyzerWaveform", &TMainSettings::AnalyzerWaveform},
    {"AnalyzerAverages", &TMainSettings::AnalyzerAverages},
    {"AnalyzerVectorscope", &TMainSettings::AnalyzerVectorscope},
    {"AnalyzerLUTCurves", &TMainSettings::AnalyzerLUTCurves},
    {"AnalyzerColorCircle", &TMainSettings::AnalyzerColorCircle},
    {"AnalyzerColorSort", &TMainSettings::AnalyzerColorSort},
    {"AnalyzerLUTStatistics", &TMainSettings::AnalyzerLUTStatistics},
    {"AnalyzerWaveformX2", &TMainSettings::AnalyzerWaveformX2},
    {"AnalyzerGradient", &TMainSettings::AnalyzerGradient},
    {"AnalyzerSwatches", &TMainSettings::AnalyzerSwatches},
    {"SeparateImageWindow", &TMainSettings::SeparateImageWindow},
    {"WindowHistory", &TMainSettings::WindowHistory},
};

// Runs Read when Name exists; a failed read runs OnFail.
void ReadValue(TRegistry& R, const std::string& Name, const std::function<void()>& Read,
               const std::function<void()>& OnFail = {}) {
  try {
    if (!R.ValueExists(Name)) return;
    Read();
  } catch (...) {
    if (OnFail) OnFail();
  }
}

void ReadPlacement(TRegistry& R, const std::string& Prefix, TWindowPlacement& P) {
  // Each field is read on its own, so one missing field leaves the others readable.
  ReadValue(R, Prefix + "WindowMaximized", [&] { P.Maximized = R.ReadBool(Prefix + "WindowMaximized"); });
  ReadValue(R, Prefix + "WindowVisible", [&] { P.Visible = R.ReadBool(Prefix + "WindowVisible"); });
  ReadValue(R, Prefix + "WindowLeft", [&] { P.Left = R.ReadInteger(Prefix + "WindowLeft"); });
  ReadValue(R, Prefix + "WindowTop", [&] { P.Top = R.ReadInteger(Prefix + "WindowTop"); });
  ReadValue(R, Prefix + "WindowWidth", [&] { P.Width = R.ReadInteger(Prefix + "WindowWidth"); });
  ReadValue(R, Prefix + "WindowHeight", [&] { P.Height = R.ReadInteger(Prefix + "WindowHeight"); });
}


// Returns -1 when Text is not in Items.
int32_t IndexOf(const std::vector<std::string>& Items, const std::string& Text) {
  for (size_t I = 0; I < Items.size(); I++)
    if (Items[I] == Text) return static_cast<int32_t>(I);
  return -1;
}

std::shared_ptr<TSettingsFile> StoreOrUser(std::shared_ptr<TSettingsFile> File) {
  return File ? std::move(File) : TSettingsFile::ForUser();
}

void LoadPreferences(TRegistry& R, TPreferences& P) {
  for (const TPreferenceValue& V : PreferenceValues) {
    const std::string Name = V.Name;
    std::visit(
        [&](auto Member) {
          using T = std::remove_cvref_t<decltype(P.*Member)>;
          ReadValue(R, Name, [&] {
            if constexpr (std::is_same_v<T, int32_t>)
              P.*Member = R.ReadInteger(Name);
            else if constexpr (std::is_same_v<T, bool>)
              P.*Member = R.ReadBool(Name);
            else
              P.*Member = R.ReadString(Name);
          });
        },
        V.Member);
  }
  // A password stored by an earlier version is kept for this run only.
  ReadValue(R, PasswordValue, [&] { P.PersonalAccountPassword = R.ReadString(PasswordValue); });
  // The stored password is deleted once read, so it is not left in the store.
  if (R.ValueExists(PasswordValue)) R.DeleteValue(PasswordValue);
}

}  // namespace

void WriteWindowPlacement(TRegistry& R, const std::string& Prefix, const TWindowPlacement& P) {
  R.WriteBool(Prefix + "WindowMaximized", P.Maximized);
  R.WriteBool(Prefix + "WindowVisible", P.Visible);
  R.WriteInteger(Prefix + "WindowLeft", P.Left);
  R.WriteInteger(Prefix + "WindowTop", P.Top);
  R.WriteInteger(Prefix + "WindowWidth", P.Width);
  R.WriteInteger(Prefix + "WindowHeight", P.Height);
}

void TPreferences::SetExportLutSize(int32_t N) {
  // Setting an export size also turns AlwaysSave64 on.
  ExportLutSize = N;
  AlwaysSave64 = true;
  const size_t At = AlwaysSave64Caption.find(" 64");
  // Only the first " 64" in the caption is replaced; for N = 33, "... 64 ..." becomes "... 33
  // ...". A caption without " 64" is left as it is.
  if (At != std::string::npos) AlwaysSave64Caption.replace(At, 3, " " + std::to_string(N));
}

// For example, LUTSize 3 gives "17" and so 17. An index outside the list gives 0, and results
// below 3 are raised to 3.
int32_t TPreferences::WorkingLutSize() const {
  int32_t N = 0;
  if (LUTSize >= 0 && LUTSize < static_cast<int32_t>(LUTSizeItems.size()))
    N = StrToIntLeading(LUTSizeItems[LUTSize]);
  return N < 3 ? 3 : N;
}

// For example, index 9 is "12C", which gives Circular true and Size 12. An out-of-range index
// gives 6, not circular, and any size below 4 is raised to 4.
void TPreferences::DefaultGrid(int32_t& Size, bool& Circular) const {
  Size = 6;
  Circular = false;
  if (DefaultGridSize >= 0 && DefaultGridSize < static_cast<int32_t>(DefaultGridSizeItems.size())) {
    std::string Text = DefaultGridSizeItems[DefaultGridSize];
    const size_t C = Text.find('C');
    Circular = C != std::string::npos;
    if (Circular) Text.erase(C, 1);
    Size = StrToIntLeading(Text);
  }
  if (Size < 4) Size = 4;
}

int32_t CircularGridRange(float ColorModelScale) {
  // A scale of 1.0 gives 1170 and 0.5 gives 585, rounded to the nearest integer.
  const float R = ColorModelScale * 1170.0f;
  return static_cast<int32_t>(std::nearbyint(R));
}

bool PreviewBackground(int32_t Item, uint32_t& Color, bool& BlackText) {
  static const uint32_t Colors[7] = {0x000000, 0x333333, 0x666666, 0x808080,
                                     0x999999, 0xCCCCCC, 0xFFFFFF};
  // Items outside 0..6 return false and leave Color and BlackText unchanged.
  if (Item < 0 || Item > 6) return false;
  Color = Colors[Item];
  // Only the low byte is tested; the colours are greys, so items 3 to 6 (0x80 and up) get black
  // text.
  BlackText = (Color & 0xFF) >= 128;
  return true;
}

// The six recent lists in a fixed order, each with its stored name.
std::array<std::pair<TRecentFiles*, const char*>, 6> TRecentLists::All() {
  return {{{&Images, "Images"},
           {&Presets, "Presets"},
           {&ColorSwatches, "ColorSwatches"},
           {&LUTs, "LUTs"},
           {&ChannelMixerPresets, "ChannelMixerPresets"},
           {&ProofingProfiles, "ProofingProfiles"}}};
}

void LoadSessionSettings(TSessionSettings& S, bool ReadViewState,
                         std::shared_ptr<TSettingsFile> File) {
  File = StoreOrUser(std::move(File));
  TPreferences& P = S.Preferences;
  TMainSettings& M = S.Main;
  try {
    TRegistry R(File);
    // Preferences are read only when the key opens. The recent lists below are loaded either way.
    if (R.OpenKey(SettingsKey, true)) LoadPreferences(R, P);
    for (auto& [List, Name] : S.Recent.All()) List->LoadFromRegistry("Kromel", Name, File);
    // Negative values become 2 and 3 here, before any clamping.
    if (P.LibrawHighlights < 0) P.LibrawHighlights = 2;
    if (P.LibrawDemosaic < 0) P.LibrawDemosaic = 3;
  } catch (...) {
    ErrorMessageProc("Exception while reading settings");
  }
  try {
    TRegistry R(File);
    // Returns early when the key will not open, with the selectors still clamped.
    if (!R.OpenKey(SettingsKey, true)) return ClampSelectors(P);
    int32_t Version = SettingsVersion;
    // An absent version counts as current and applies no upgrades; an unreadable one counts as 0
    // and applies them all.
    ReadValue(R, "SettingsVersion", [&] { Version = R.ReadInteger("SettingsVersion"); },
              [&] { Version = 0; });
    // Before version 24, items from 1 up move one place up, capped at 5; for example, 3 becomes 4
    // and 5 stays 5.
    if (Version < 24 && P.LibRawColor >= 1) P.LibRawColor = std::min(P.LibRawColor + 1, 5);
    // Before version 32, LUT size items below 5 are raised to item 5, "25".
    if (Version < 32 && P.LUTSize < 5) P.LUTSize = 5;
    ReadValue(R, "CustomICC", [&] { M.CustomICC = R.ReadString("CustomICC"); }, [&] { M.CustomICC.clear(); });
    ReadValue(R, "ICCMode", [&] { M.ICCMode = R.ReadInteger("ICCMode"); }, [&] { M.ICCMode = 0; });
    ReadValue(R, "DiscardImageProfile", [&] { M.DiscardImageProfile = R.ReadBool("DiscardImageProfile"); });
    ReadValue(R, "DeltaEType", [&] { M.DeltaEType = R.ReadInteger("DeltaEType"); }, [&] { M.DeltaEType = 0; });
    M.LastUpdateCheck = 0;
    ReadValue(R, "LastUpdateCheck", [&] { M.LastUpdateCheck = R.ReadDateTime("LastUpdateCheck"); },
              [&] { M.LastUpdateCheck = 0; });
    // A value under this name, when present, overrides the LutSaveDirectory read from the table.
    // An unreadable one clears the field.
    ReadValue(R, "LUTSaveDirectory", [&] { P.LutSaveDirectory = R.ReadString("LUTSaveDirectory"); },
              [&] { P.LutSaveDirectory.clear(); });
    ReadValue(R, "PickerMode", [&] { M.PickerMode = R.ReadInteger("PickerMode"); }, [&] { M.PickerMode = 0; });
    // No grid chosen becomes "20C", index 11. A pre-20 store is then set to "8", index 2, below.
    if (P.DefaultGridSize < 0) P.DefaultGridSize = IndexOf(DefaultGridSizeItems, "20C");
    ReadValue(R, "ICCBaseProfile", [&] { M.ICCBaseProfile = R.ReadString("ICCBaseProfile"); });
    ReadValue(R, "DCPBaseProfile", [&] { M.DCPBaseProfile = R.ReadString("DCPBaseProfile"); });
    ReadValue(R, "DCPLightroomCurvesFolder",
              [&] { M.DCPLightroomCurvesFolder = R.ReadString("DCPLightroomCurvesFolder"); });
    ReadValue(R, "ProofingProfileFileName",
              [&] { M.ProofingProfileFileName = R.ReadString("ProofingProfileFileName"); });
    if (Version < 20) P.DefaultGridSize = IndexOf(DefaultGridSizeItems, "8");
    if (ReadViewState) {
      for (const TViewValue& V : ViewValues)
        ReadValue(R, V.Name, [&] { M.*V.Member = R.ReadBool(V.Name); });
      const std::vector<std::string> Prefixes = WindowPlacementPrefixes();
      // The placement list only grows, so there is one entry per prefix and extra entries are
      // kept.
      S.Placements.resize(std::max(S.Placements.size(), Prefixes.size()));
      for (size_t I = 0; I < Prefixes.size(); I++) ReadPlacement(R, Prefixes[I], S.Placements[I]);
      ReadValue(R, "SplitterLeft",
                [&] {
                  M.SplitterLeft = R.ReadInteger("SplitterLeft");
                  // ViewStateStored is set only when SplitterLeft was actually read.
                  M.ViewStateStored = true;
                },
                [&] { M.SplitterLeft = 576; });
      ReadValue(R, "AnalyzerWindowVisible",
                [&] { M.AnalyzerWindowVisible = R.ReadBool("AnalyzerWindowVisible"); });
    }
    R.CloseKey();
  } catch (...) {
    ErrorMessageProc("Exception while reading settings");
  }
  // The last step, so upgraded and hand-edited values both end within their ranges.
  ClampSelectors(P);
}

void SaveSessionSettings(TSessionSettings& S, std::shared_ptr<TSettingsFile> File) {
  File = StoreOrUser(std::move(File));
  const TPreferences& P = S.Preferences;
  const TMainSettings& M = S.Main;
  // An exception anywhere ends the save silently; values already written stay in the store.
  try {
    TRegistry R(File);
    if (!R.OpenKey(SettingsKey, true)) return;
    for (const TPreferenceValue& V : PreferenceValues) {
      std::visit(
          [&](auto Member) {
            using T = std::remove_cvref_t<decltype(P.*Member)>;
            // Negative integers, such as -1 for none chosen, are written as 0.
            if constexpr (std::is_same_v<T, int32_t>)
              R.WriteInteger(V.Name, std::max(P.*Member, 0));
            else if constexpr (std::is_same_v<T, bool>)
              R.WriteBool(V.Name, P.*Member);
            else
              R.WriteString(V.Name, P.*Member);
          },
          V.Member);
    }
    // The password is removed from the store on every save.
    R.DeleteValue(PasswordValue);
    // The key is closed before the recent lists are written through the store and reopened
    // afterwards. If it will not reopen, the rest is not written.
    R.CloseKey();
    for (auto& [List, Name] : S.Recent.All()) List->SaveToRegistry("Kromel", Name, File);
    if (!R.OpenKey(SettingsKey, true)) return;
    R.WriteInteger("SettingsVersion", SettingsVersion);
    R.WriteString("Version", S.ProgramVersion);
    R.WriteString("CustomICC", M.CustomICC);
    R.WriteInteger("ICCMode", M.ICCMode);
    R.WriteBool("DiscardImageProfile", M.DiscardImageProfile);
    R.WriteInteger("DeltaEType", M.DeltaEType);
    R.WriteString("ProgramPath", S.ProgramPath);
    R.WriteString("LUTSaveDirectory", P.LutSaveDirectory);
    R.WriteInteger("PickerMode", M.PickerMode);
    R.WriteString("ICCBaseProfile", M.ICCBaseProfile);
    R.WriteString("DCPBaseProfile", M.DCPBaseProfile);
    R.WriteString("ProofingProfileFileName", M.ProofingProfileFileName);
    R.WriteString("DCPLightroomCurvesFolder", M.DCPLightroomCurvesFolder);
    for (const TViewValue& V : ViewValues) R.WriteBool(V.Name, M.*V.Member);
    const std::vector<std::string> Prefixes = WindowPlacementPrefixes();
    // Only placements that have both a prefix and an entry are written.
    for (size_t I = 0; I < Prefixes.size() && I < S.Placements.size(); I++)
      WriteWindowPlacement(R, Prefixes[I], S.Placements[I]);
    R.WriteBool("AnalyzerWindowVisible", M.AnalyzerWindowVisible);
    R.WriteInteger("SplitterLeft", M.SplitterLeft);
    R.WriteDateTime("LastUpdateCheck", M.LastUpdateCheck);
    R.CloseKey();
  } catch (...) {
  }
}

}  // namespace kromel
