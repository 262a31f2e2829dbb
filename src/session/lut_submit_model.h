// The upload dialog's state without widgets ("Upload 3DLUT to Online
// Huevault"): the texts the user enters, the short name that follows the
// first 16 characters of the LUT name until the user edits it, the
// visibility choice, the input curve and category lists, and the terms box
// that enables OK.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kromel {

inline constexpr int32_t LutShortNameLength = 16;

// The first Count characters (UTF-8 sequences) of Text.
std::string FirstCharacters(const std::string& Text, int32_t Count);

class TLutSubmitModel {
 public:
  // Shown, not edited.
  std::string Author, Email;
  std::string LutName = "LUT Name";
  std::string ShortName = "LUT Name";
  std::string Comment, ManualTags;
  // 0 only me, 1 friends, 2 everyone, 3 commercial.
  int32_t AccessLevel = 2;
  // "Gamma", then the input log curves; the chosen one.
  std::vector<std::string> InputCurves;
  int32_t InputCurve = 0;
  // "" then the account's folders, while the category box shows.
  std::vector<std::string> Categories;
  int32_t Category = -1;
  bool TermsAgreed = false;

  // FormShow: Level is the account level, Folders its folders, InputLog
  // the main window's input log index (0 off) and LogNames the names of its
  // items (the first and the last, "Custom", are not offered).
  void Show(int32_t Level, const std::vector<std::string>& Folders, int32_t InputLog,
            const std::vector<std::string>& LogNames);
  bool CategoryVisible() const { return FLevel >= 1; }
  bool CommercialVisible() const { return CategoryVisible(); }
  bool OkEnabled() const { return TermsAgreed; }

  // LutNameEditChange: the short name follows unless the user edited it.
  // The text the short name edit shows afterwards is ShortName.
  void LutNameChanged(const std::string& Name);
  // LutShortNameEditChange: a change of the user's (not one made by
  // LutNameChanged) stops the following; an empty short name follows again.
  void ShortNameChanged(const std::string& Name);
  bool ShortNameEdited() const { return FShortEdited; }
  // Set while LutNameChanged sets the short name (the edit's change signal
  // then comes from the program).
  bool Updating() const { return FUpdateCount > 0; }

  // What is sent: the folder ("" at level 0 or for the empty entry), the
  // access level (Commercial only where it shows), the input curve's name.
  std::string Folder() const;
  int32_t SentAccessLevel() const;
  std::string InputCurveName() const;

 private:
  int32_t FLevel = 0;
  int32_t FUpdateCount = 0;
  bool FShortEdited = false;
};

}  // namespace kromel
