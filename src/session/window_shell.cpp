/*
 * Widget-free helpers for the main window: the caption text, page stepping, shortcut conversion,
 * settings names of controls, placement clamped to the screen, parsing of the update reply and the
 * About statistics text. Each is a free function of its arguments.
 */
#include "session/window_shell.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/translate.h"
#include <cstdio>

namespace kromel {

std::string BuildCaption(const TCaptionState& S) {
  std::string C = ProductName;
  if (!S.ImageFileName.empty()) C += " - " + S.ImageFileName;
  if (!S.ImageProfileDescription.empty()) {
    C += " (" + S.ImageProfileDescription;
    // The discarded mark shows only inside the profile's parentheses, so it needs a description.
    if (S.ProfileDiscarded) C += _(" Discarded");
    C += ")";
  }
  if (S.PresetModified) C += "*";
  // CMSDisabled takes precedence, so a wrong profile is not shown alongside it.
  if (S.CMSDisabled)
    C += " !CMS DISABLED!";
  else if (S.WrongImageProfile)
    C += " !WRONG IMAGE PROFILE!";
  if (S.ExtendedHighlights) C += "(ExpH)";
  if (S.ClipWarnings) C += " (Clip warnings)";
  if (S.PluginConnected) {
    if (S.PluginImageOpen)
      C += " [Plug-in Connected: " + S.PluginDocumentName.substr(0, 255) + "/" +
           std::to_string(S.PluginDocumentNumber) + "]";
    else
      C += " [Plug-in Connected]";
  }
  if (S.Saving) C += " Saving...";
  return C;
}

int32_t NextPageIndex(const std::vector<std::string>& Captions, int32_t Index, bool Forward) {
  const int32_t Count = int32_t(Captions.size());
  if (Count == 0) return Index;
  // Index is clamped first, and after Count steps the walk returns to it: for captions
  // {"A","","C"}, Index 0 forward gives 2, and backward also gives 2.
  int32_t I = std::clamp(Index, 0, Count - 1);
  for (int32_t Step = 0; Step < Count; ++Step) {
    I = Forward ? (I + 1) % Count : (I + Count - 1) % Count;
    if (!Captions[size_t(I)].empty()) return I;
  }
  // Only when every caption is empty, and then Index comes back unclamped.
  return Index;
}

uint16_t ConvertShortcutToCmd(uint16_t ShortCut) {
  if ((ShortCut & 0x4000) == 0) return ShortCut;
  // Example: Ctrl+S 0x4053 loses bit 0x4000 to 0x0053, then gains 0x1000 to give 0x1053.
  return uint16_t((ShortCut & 0xBFFF) | 0x1000);
}

std::string ControlValueName(const std::string& ControlName) {
  static const char* const Words[] = {"Edit",     "ComboBox",          "TrackBar",    "RadioGroup",
                                      "CheckBox", "DirectorySelector", "FileSelector"};
  auto Lower = [](std::string T) {
    for (char& Ch : T) Ch = char(std::tolower(static_cast<unsigned char>(Ch)));
    return T;
  };
  std::string Name = ControlName;
  for (const char* W : Words) {
    const std::string Word = Lower(W);
    // Every occurrence is removed while the rest keeps its case: "EditName" gives "Name".
    for (;;) {
      const size_t P = Lower(Name).find(Word);
      if (P == std::string::npos) break;
      Name.erase(P, Word.size());
    }
  }
  return Name;
}

TWindowPlacement RestorePlacement(const TStoredPlacement& Stored, const TWindowPlacement& Current,
                                  int32_t ScreenWidth, int32_t ScreenHeight) {
  const int32_t W = ScreenWidth > 0 ? ScreenWidth : 1920;
  const int32_t H = ScreenHeight > 0 ? ScreenHeight : 800;
  TWindowPlacement P = Current;
  if (!Stored.Width) {
    // Never stored: centred on the screen.
    P.Left = (W - P.Width) / 2;
    P.Top = (H - P.Height) / 2;
  }
  // Example: on a 1920-wide screen a stored Left of 1900 becomes 1820; a width of 400 then
  // overflows the right edge, so Left becomes 1520.
  if (Stored.Left) P.Left = std::min(*Stored.Left, W - 100);
  P.Top = std::max(15, Stored.Top ? *Stored.Top : P.Top);
  P.Width = std::min(Stored.Width ? *Stored.Width : P.Width, W);
  P.Height = std::min(Stored.Height ? *Stored.Height : P.Height, H - 40);
  // The bottom and right edges stay on the screen too.
  if (P.Top + P.Height > H) P.Top = std::max(15, H - P.Height);
  if (P.Left + P.Width > W) P.Left = std::max(0, W - P.Width);
  return P;
}

TUpdateReply ParseUpdateReply(const std::string& Text) {
  TUpdateReply R;
  std::string T = Text;
  // Everything up to and including the first 0xF8 byte is dropped.
  if (const size_t P = T.find('\xF8'); P != std::string::npos) T.erase(0, P + 1);
  // The reply must be a version number and nothing else: an error page
  // that starts with a status number is no version.
  const auto IsSpace = [](char Ch) { return std::isspace(static_cast<unsigned char>(Ch)) != 0; };
  while (!T.empty() && IsSpace(T.front())) T.erase(T.begin());
  while (!T.empty() && IsSpace(T.back())) T.pop_back();
  float V = 0;
  const auto [End, Error] = std::from_chars(T.data(), T.data() + T.size(), V);
  // Anything beyond digits and dots, such as a sign or exponent, is rejected, as is any value
  // above 100.
  if (T.empty() || Error != std::errc() || End != T.data() + T.size() || !std::isfinite(V) ||
      T.find_first_not_of("0123456789.") != std::string::npos || V > 100.0f)
    return R;
  R.Version = V;
  // The threshold sits just above ProgramVersion "1.52", so a reply of 1.52 is not new.
  R.NewVersion = V > 1.52001f;
  R.StoreCheckTime = V > 0.9f;
  return R;
}

namespace {
std::string TwoDecimals(double V) {
  char Buf[48];
  std::snprintf(Buf, sizeof(Buf), "%.2f", V);
  return Buf;
}
}  // namespace

std::string AboutStatisticsText(const TAboutStatistics& S) {
  // Integer division truncates: 3,000,000 bytes shows as 2 Mb.
  std::string T = _("Memory usage: ") + std::to_string(S.MemoryBytes / 1048576) + " Mb, ";
  T += _("History size: ") + std::to_string(S.HistorySteps) + _(" steps, ") +
       std::to_string(S.HistoryBytes / 1024) + " kb\n";
  T += _("Average 3DLUT calc time: ") +
       TwoDecimals(double(S.CalcTimeTotal) / double(std::max<int64_t>(1, S.CalcCount))) + " ms\n";
  T += _("Average Matching calc time: ") +
       TwoDecimals(double(S.MatchTimeTotal) / double(std::max<int64_t>(1, S.MatchCount))) + " ms\n";
  char Buf[48];
  std::snprintf(Buf, sizeof(Buf), "%g", double(S.LastChartMatchTime) / 1000.0);
  T += _("Last Color Chart matching time: ") + Buf + " s";
  // This turns the trailing " s" into " sec".
  if (S.Tetrahedral) T += "ec";
  return T;
}

}  // namespace kromel
