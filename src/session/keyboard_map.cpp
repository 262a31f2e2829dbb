/*
 * Turns one key press or release into an ordered list of window commands, and writes the chart
 * measurement dump. The hidden-chord count and the modes live in the caller's TKeyboardState,
 * which MapKeyDown reads and changes. MapKeyDown checks the mask-preview key first, then the
 * Ctrl+Shift chords, then (unless an edit field has the focus) the tool, page and space keys. The
 * dump is built as tab-separated text and appended to a file in the configuration folder.
 */
#include "session/keyboard_map.h"

#include <filesystem>
#include <fstream>

#include "foundation/number_format.h"
#include "platform/folders.h"
#include "session/pages/page_catalogue.h"

namespace kromel {

namespace {

// The digit a key code names ('0'..'9'), 0 for any other key.
char DigitOf(uint16_t Key) { return Key >= vk::Key0 && Key <= vk::Key9 ? char(Key) : 0; }

// The hidden chords Q, F, H and G act when another counted chord came
// first; acting resets the count.
bool CountHiddenKey(TKeyboardState& State) {
  // The first counted chord only raises the count to 1; the next one finds it above 1, clears it
  // and acts. W raises the count without acting, so W and then Q turns experimental mode on, and
  // so does Q pressed twice.
  ++State.HiddenKeyCount;
  if (State.HiddenKeyCount <= 1) return false;
  State.HiddenKeyCount = 0;
  return true;
}

}  // namespace

TKeyDown MapKeyDown(TKeyboardState& State, uint16_t Key, const TKeyModifiers& Shift, bool EditFocused) {
  TKeyDown R;
  auto Add = [&](TKeyCommand C, int32_t Index = 0) { R.Actions.push_back({C, Index}); };
  using C = TKeyCommand;
  // Slash is consumed before anything else, so no chord, tool or page reacts to it.
  if (Key == vk::Slash) {
    Add(C::ShowMaskPreview);
    R.Consumed = true;
    return R;
  }
  if (Key == vk::Shift) Add(C::UpdateToolCursor);
  const bool Chord = Shift.Ctrl && Shift.Shift;
  if (Chord) {
    switch (Key) {
      case 'W':
        ++State.HiddenKeyCount;
        Add(C::UpdateCaption);
        break;
      case 'U':
        if (State.ExperimentalMode) Add(C::ShowImageSpectrum);
        break;
      case 'Q':
        if (CountHiddenKey(State)) {
          State.ExperimentalMode = true;
          Add(C::ShowExperimentalFeatures);
        }
        Add(C::UpdateCaption);
        break;
      case 'F':
        if (CountHiddenKey(State)) State.ExperimentalMode = true;
        Add(C::UpdateCaption);
        break;
      case 'T':
        if (State.ExperimentalMode) {
          Add(C::VariableBlur);
          Add(C::UpdateCaption);
        }
        break;
      case 'B':
        if (State.ExperimentalMode) Add(C::ChartMeasurementDump);
        break;
      case 'P':
        if (State.ExperimentalMode) Add(C::ExportProcessedResult);
        break;
      case 'C':
        if (State.ExperimentalMode) Add(C::DeveloperDumps);
        break;
      case 'H':
        if (CountHiddenKey(State)) {
          State.ExtendedHighlightsMode = !State.ExtendedHighlightsMode;
          Add(C::ExtendedHighlightsChanged);
        }
        Add(C::UpdateCaption);
        Add(C::UpdateImage);
        break;
      case 'G':
        if (CountHiddenKey(State)) {
          State.ExtendedCurvesMode = !State.ExtendedCurvesMode;
          Add(C::ExtendedCurvesChanged);
        }
        Add(C::UpdateCaption);
        Add(C::UpdateImage);
        break;
      default:
        break;
    }
  }
  // With an edit field focused the chords above still act, but the tool, page and space keys are
  // left to the field.
  if (EditFocused) return R;

  static const char Tools[] = "QWERTYUI";
  if (!Shift.Ctrl && !Shift.Alt && !Shift.Meta)
    for (int32_t I = 0; I < 8; ++I)
      if (Key == uint16_t(Tools[I])) {
        Add(C::SelectTool, I);
        // Q always steps on to the next sub-tool; E, Y and U do so only with Shift held.
        if (Key == 'Q' || (Shift.Shift && (Key == 'E' || Key == 'Y' || Key == 'U'))) Add(C::NextSubTool, I);
      }
  const bool ShiftOnly = Shift.Shift && !Shift.Alt && !Shift.Ctrl;
  if (ShiftOnly) {
    // Shift plus a digit toggles the switch of the page that digit names; Shift+8 and Shift+9 add
    // their own toggles after any page switch of the same digit.
    if (const TPageRow* Page = PageOfKey(DigitOf(Key))) Add(C::TogglePageSwitch, int32_t(Page->Id));
    if (Key == vk::Key8) Add(C::ToggleExternalLut);
    if (Key == vk::Key9) Add(C::ToggleMaster);
  }
  if (!Shift.Shift && !Shift.Alt && !Shift.Ctrl && !Shift.Meta)
    if (const TPageRow* Page = PageOfKey(DigitOf(Key))) Add(C::SelectPage, int32_t(Page->Id));
  if (Key == vk::Space) {
    Add(C::SpaceDown);
    Add(C::UpdateToolCursor);
    Add(C::UpdateColorChartGrid);
  }
  if (Key == vk::Alt || Key == vk::LeftShift || Key == vk::Shift) Add(C::UpdateToolCursor);
  return R;
}

std::vector<TKeyAction> MapKeyUp(uint16_t Key) {
  // Only the space bar has release commands.
  if (Key != vk::Space) return {};
  return {{TKeyCommand::SpaceUp}, {TKeyCommand::UpdateColorChartGrid}, {TKeyCommand::UpdateToolCursor}};
}

std::string ChartMeasurementsFileName() { return ConfigFolder() + "/CheckerMeasurements.txt"; }

int32_t CountChartMeasurementLines(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  // A missing or unreadable file counts as zero lines, so the first dump's formulas point at row
  // 1.
  if (!In) return 0;
  int32_t N = 0;
  std::string Line;
  while (std::getline(In, Line)) ++N;
  return N;
}

std::string ChartMeasurementText(const std::vector<TChartMeasurement>& Patches, int32_t Lines,
                                 const std::string& Exposure) {
  std::string T;
  bool First = true;
  for (const TChartMeasurement& P : Patches) {
    T += FloatToStrD5(float(P.SourceGreen)) + "\t";
    // Every line of one dump gets the same row number: with 4 lines already in the file, each
    // patch's formula reads =C5*value, where column C holds the exposure that only the first line
    // writes.
    T += "=C" + std::to_string(Lines + 1) + "*" + FloatToStrD5(float(P.ReferenceGreenLinear)) + "\t";
    T += (First ? Exposure : std::string()) + "\t";
    T += P.SourceRGB + "\t" + P.ReferenceRGB + "\t\n";
    First = false;
  }
  // Every dot in the whole text is turned into a comma, the RGB texts included.
  for (char& Ch : T)
    if (Ch == '.') Ch = ',';
  return T;
}

bool AppendChartMeasurements(const std::string& FileName, const std::string& Text) {
  std::error_code E;
  const std::filesystem::path Folder = std::filesystem::path(FileName).parent_path();
  // A failure to create the folder is swallowed through E; the open below then fails and false
  // comes back.
  if (!Folder.empty()) std::filesystem::create_directories(Folder, E);
  // Binary append, so the text goes after earlier dumps with no newline translation.
  std::ofstream Out(FileName, std::ios::binary | std::ios::app);
  if (!Out) return false;
  Out << Text;
  Out.flush();
  // Checked after the flush, so a write that failed on flushing also returns false.
  return bool(Out);
}

}  // namespace kromel
