/*
 * Keeps the upload dialog's state without widgets. Show fills the input curves once and rebuilds
 * the categories from the account's folders. LutNameChanged and ShortNameChanged make the short
 * name follow the LUT name until the user types one; FUpdateCount tells the program's changes from
 * the user's. The getters turn indices into the sent values, empty when out of range.
 */
#include "session/lut_submit_model.h"

#include <algorithm>

namespace kromel {

// A character ends before the next byte that is not a UTF-8 continuation byte: "é!" with Count 1
// takes both bytes of é and gives "é".
std::string FirstCharacters(const std::string& Text, int32_t Count) {
  std::size_t I = 0;
  for (int32_t N = 0; I < Text.size() && N < Count; ++N) {
    ++I;
    while (I < Text.size() && (static_cast<unsigned char>(Text[I]) & 0xC0) == 0x80) ++I;
  }
  return Text.substr(0, I);
}

void TLutSubmitModel::Show(int32_t Level, const std::vector<std::string>& Folders, int32_t InputLog,
                           const std::vector<std::string>& LogNames) {
  FLevel = std::max(0, Level);
  if (InputCurves.empty()) {
    InputCurves.push_back("Gamma");
    // The first and last log names are skipped, so indices stay aligned with the main window's
    // list.
    for (std::size_t I = 1; I + 1 < LogNames.size(); ++I) InputCurves.push_back(LogNames[I]);
    const int32_t Last = static_cast<int32_t>(InputCurves.size()) - 1;
    // An input log outside the list picks the last curve.
    InputCurve = InputLog >= 0 && InputLog <= Last ? InputLog : Last;
  }
  const int32_t Remembered = Category;
  Categories.clear();
  Category = -1;
  if (CategoryVisible()) {
    Categories.push_back("");
    Categories.insert(Categories.end(), Folders.begin(), Folders.end());
    if (Remembered >= 0 && Remembered < static_cast<int32_t>(Categories.size())) Category = Remembered;
  }
  // Commercial drops to everyone when the account level hides it.
  if (!CommercialVisible() && AccessLevel == 3) AccessLevel = 2;
}

void TLutSubmitModel::LutNameChanged(const std::string& Name) {
  LutName = Name;
  if (FShortEdited) return;
  ++FUpdateCount;
  // Raising FUpdateCount keeps this change from setting FShortEdited.
  ShortNameChanged(FirstCharacters(Name, LutShortNameLength));
  --FUpdateCount;
}

void TLutSubmitModel::ShortNameChanged(const std::string& Name) {
  ShortName = FirstCharacters(Name, LutShortNameLength);
  if (ShortName.empty())
    FShortEdited = false;
  else if (FUpdateCount == 0)
    FShortEdited = true;
}

std::string TLutSubmitModel::Folder() const {
  if (!CategoryVisible() || Category < 0 || Category >= static_cast<int32_t>(Categories.size())) return {};
  return Categories[static_cast<std::size_t>(Category)];
}

int32_t TLutSubmitModel::SentAccessLevel() const {
  const int32_t Top = CommercialVisible() ? 3 : 2;
  return std::clamp(AccessLevel, 0, Top);
}

std::string TLutSubmitModel::InputCurveName() const {
  if (InputCurve < 0 || InputCurve >= static_cast<int32_t>(InputCurves.size())) return {};
  return InputCurves[static_cast<std::size_t>(InputCurve)];
}

}  // namespace kromel
