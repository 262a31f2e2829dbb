// The LUT manager's folder scan over folders and files of arbitrary names:
// the first line names the folder, each further line a file in it (a line
// ending in '/' a subfolder). The scan lists every subfolder with a final
// '/' (not ".." nor a hidden one) and every file with a LUT extension, nothing else,
// each once, and each item's caption is its own name.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "session/lut_manager.h"

using namespace kromel;
namespace fs = std::filesystem;

namespace {

// A name the file system takes: no '/', no NUL, not "." or "..", short.
std::string Clean(std::string S) {
  if (!S.empty() && S.back() == '/') S.pop_back();
  for (char& C : S)
    if (C == '/' || C == '\0') C = '_';
  if (S.size() > 60) S.resize(60);
  if (S.empty() || S == "." || S == "..") return "";
  return S;
}

bool HasLutExtension(const std::string& Name) {
  static const char* const Extensions[] = {".3dl", ".cube", ".png", ".tif", ".tiff", ".icc", ".icm", ".dcp"};
  for (const char* E : Extensions) {
    const std::string Ext = E;
    // The masks' '*' matches nothing too: a file named ".cube" is listed.
    if (Name.size() >= Ext.size() && Name.compare(Name.size() - Ext.size(), Ext.size(), Ext) == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz::SilenceReports();
  fuzz::QuietMessages();
  std::vector<std::string> Lines;
  std::string Text = fuzz::AsText(Data, Size);
  size_t Start = 0;
  while (Start <= Text.size() && Lines.size() < 16) {
    const size_t Lf = Text.find('\n', Start);
    Lines.push_back(Text.substr(Start, Lf == std::string::npos ? std::string::npos : Lf - Start));
    if (Lf == std::string::npos) break;
    Start = Lf + 1;
  }
  const std::string FolderName = Clean(Lines.empty() ? "" : Lines[0]);
  if (FolderName.empty()) return 0;
  const fs::path Folder = fs::path(fuzz::ScratchFolder()) / FolderName;
  std::error_code Ec;
  fs::remove_all(Folder, Ec);
  if (!fs::create_directory(Folder, Ec)) return 0;

  std::set<std::string> Expected;
  for (size_t I = 1; I < Lines.size(); ++I) {
    const bool IsFolder = !Lines[I].empty() && Lines[I].back() == '/';
    const std::string Name = Clean(Lines[I]);
    if (Name.empty()) continue;
    const fs::path P = Folder / Name;
    if (IsFolder) {
      // Hidden folders are not listed; hidden files are.
      if (fs::create_directory(P, Ec) && Name[0] != '.') Expected.insert(P.string() + "/");
    } else if (!fs::is_directory(P, Ec)) {
      fuzz::PutFile(P.string(), Data, 0);
      if (HasLutExtension(Name)) Expected.insert(P.string());
    }
  }

  const std::vector<std::string> Items = ScanLutFolder(Folder.string());
  const std::set<std::string> Listed(Items.begin(), Items.end());
  FUZZ_CHECK(Listed.size() == Items.size());
  FUZZ_CHECK(Listed == Expected);
  for (const std::string& Item : Items) {
    const std::string Caption = LutItemCaption(Item);
    FUZZ_CHECK(Caption.find('/') == std::string::npos);
    FUZZ_CHECK(IsLutFolderItem(Item) == (Item.back() == '/'));
  }
  fs::remove_all(Folder, Ec);
  return 0;
}
