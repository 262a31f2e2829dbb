/*
 * Keeps registry-style settings, keys named by backslash paths that each hold named typed values,
 * in memory and saves them as an XML file. TSettingsFile reads the file once when made, holds its
 * keys under FLock and counts each change in FChangeCount; Save compares that count with
 * FSavedCount, serializes a snapshot and writes it through TSafeFileWriter. ForUser hands out one
 * shared TSettingsFile per user file name. TRegistry is a cursor over such a file: OpenKey picks a
 * key path, the Read and Write methods convert values to and from text with type checks, and
 * CloseKey saves when the key was opened for writing. A file that cannot be read is moved aside,
 * or, if it cannot be moved, is never overwritten.
 */
#include "platform/settings_store.h"

#include <pugixml.hpp>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>

#include "platform/folders.h"
#include "platform/message_sink.h"
#include "platform/safe_file_writer.h"
#include "platform/system_error_text.h"
#include "platform/translate.h"
#include "platform/xml_text.h"

namespace kromel {

namespace {

// The root element's name, which Load requires; kFormatVersion is written on the root but not
// checked on load.
constexpr const char* kRootName = "settings";
constexpr const char* kFormatVersion = "1";
// Far above any real settings file; a bigger one is not ours.
constexpr std::uintmax_t kMaxSettingsFileSize = 64u << 20;

// Pairs each value type with the name stored in the file's type attribute.
struct TTypeName {
  TRegDataType Type;
  const char* Name;
};
constexpr TTypeName kTypeNames[] = {{TRegDataType::Integer, "integer"},
                                    {TRegDataType::Boolean, "boolean"},
                                    {TRegDataType::String, "text"},
                                    {TRegDataType::Float, "float"},
                                    {TRegDataType::DateTime, "datetime"}};

// A name not in the table reads as Unknown; the value is still kept, but typed reads reject it.
TRegDataType TypeOfName(const std::string& Name) {
  for (const TTypeName& T : kTypeNames)
    if (Name == T.Name) return T.Type;
  return TRegDataType::Unknown;
}

// A type missing from the table, such as Unknown, is written as "unknown".
std::string NameOfType(TRegDataType Type) {
  for (const TTypeName& T : kTypeNames)
    if (T.Type == Type) return T.Name;
  return "unknown";
}

// Example with Key "A\B": "A\B" and "A\B\C" are under it, "A\BC" is not; an empty Key covers every
// path.
bool IsUnder(const std::string& Path, const std::string& Key) {
  return Key.empty() || Path == Key ||
         (Path.size() > Key.size() && Path.compare(0, Key.size(), Key) == 0 &&
          Path[Key.size()] == '\\');
}

std::string DoubleText(double V) {
  char Buf[64];
  // to_chars without a format gives the shortest text that reads back to the same double, and 64
  // bytes holds any such text.
  auto R = std::to_chars(Buf, Buf + sizeof(Buf), V);
  return std::string(Buf, R.ptr);
}

bool ParseDouble(const std::string& S, double& V) {
  auto R = std::from_chars(S.data(), S.data() + S.size(), V);
  // The whole string must be consumed, so "1.5x" or " 1.5" fails, and so does an empty string.
  return R.ec == std::errc() && R.ptr == S.data() + S.size() && !S.empty();
}

bool ParseInt32(const std::string& S, int32_t& V) {
  auto R = std::from_chars(S.data(), S.data() + S.size(), V);
  // A value out of range, such as "3000000000", fails with result_out_of_range rather than
  // wrapping.
  return R.ec == std::errc() && R.ptr == S.data() + S.size() && !S.empty();
}

// "true"/"false", and the integers a Boolean reads as.
bool ParseBool(const std::string& S, bool& V) {
  if (S == "true") V = true;
  else if (S == "false") V = false;
  else {
    int32_t I = 0;
    if (!ParseInt32(S, I)) return false;
    // Any nonzero integer is true: "2" gives true and "0" false; anything else, such as "yes",
    // fails.
    V = I != 0;
  }
  return true;
}

// True when XML 1.0 can carry Text as it is.
bool XmlCarries(const std::string& Text) { return FirstByteXmlCannotCarry(Text) == std::string::npos; }

// Attribute Name holds Text; text XML cannot carry goes as hexadecimal
// bytes in Name + "-hex" instead.
void SetTextAttribute(pugi::xml_node Node, const char* Name, const std::string& Text) {
  if (XmlCarries(Text)) {
    Node.append_attribute(Name) = Text.c_str();
    return;
  }
  static const char Digits[] = "0123456789abcdef";
  std::string Hex;
  for (unsigned char C : Text) {
    // Each byte becomes two lowercase digits, high half first: byte 0x01 gives "01".
    Hex += Digits[C >> 4];
    Hex += Digits[C & 15];
  }
  Node.append_attribute((std::string(Name) + "-hex").c_str()) = Hex.c_str();
}

std::string TextAttribute(pugi::xml_node Node, const char* Name) {
  const pugi::xml_attribute Hex = Node.attribute((std::string(Name) + "-hex").c_str());
  // The hex form, when present, takes precedence over the plain attribute.
  if (!Hex) return Node.attribute(Name).as_string();
  std::string Text;
  const std::string H = Hex.as_string();
  auto Nibble = [](char C) {
    return C >= '0' && C <= '9' ? C - '0' : (C >= 'a' && C <= 'f' ? C - 'a' + 10 : -1);
  };
  // Decoding stops at the first pair that is not lowercase hex, and an odd trailing digit is
  // dropped.
  for (size_t I = 0; I + 1 < H.size(); I += 2) {
    const int A = Nibble(H[I]), B = Nibble(H[I + 1]);
    if (A < 0 || B < 0) break;
    Text += static_cast<char>(A * 16 + B);
  }
  return Text;
}

// Moves FileName to the first free name of FileName + ".bad", ".bad.1", ...
// without replacing any; the name used, or empty when it could not move.
std::string KeepAside(const std::string& FileName) {
  for (int I = 0; I < 1000; ++I) {
    const std::string Aside = FileName + ".bad" + (I == 0 ? "" : "." + std::to_string(I));
    std::error_code Ec;
    // A hard link never replaces an existing name.
    std::filesystem::create_hard_link(FileName, Aside, Ec);
    if (!Ec) {
      // Removing the original name completes the move; if that fails, the new link is removed
      // again and the file stays where it was.
      std::filesystem::remove(FileName, Ec);
      if (!Ec) return Aside;
      std::filesystem::remove(Aside, Ec);
      return {};
    }
    // When the link failed and no file has that name, hard links are taken as unsupported here; an
    // existing name moves on to the next number.
    if (!std::filesystem::exists(Aside, Ec)) {
      // No hard links here: a rename that checks first.
      if (std::rename(FileName.c_str(), Aside.c_str()) == 0) return Aside;
      return {};
    }
  }
  return {};
}

// Guards the per-user map in ForUser.
std::mutex& UserFilesLock() {
  static std::mutex M;
  return M;
}

}  // namespace

TSettingsFile::TSettingsFile(std::string FileName) : FFileName(std::move(FileName)) { Load(); }

std::string TSettingsFile::UserFileName() { return ConfigFolder() + "/settings.xml"; }

std::shared_ptr<TSettingsFile> TSettingsFile::ForUser() {
  // One copy per file name: a changed configuration folder gets its own.
  static std::map<std::string, std::shared_ptr<TSettingsFile>> Files;
  const std::string Name = UserFileName();
  std::lock_guard<std::mutex> Guard(UserFilesLock());
  std::shared_ptr<TSettingsFile>& F = Files[Name];
  // The first request for a name loads the file under the lock, so two threads never load it
  // twice.
  if (!F) F = std::make_shared<TSettingsFile>(Name);
  return F;
}

std::string TSettingsFile::NormalizeKey(const std::string& Key) {
  std::string R;
  std::size_t P = 0;
  // Splits on backslashes and drops empty parts: "\A\\B\" becomes "A\B". Running the loop until P
  // passes the end handles the last part.
  while (P <= Key.size()) {
    std::size_t E = Key.find('\\', P);
    if (E == std::string::npos) E = Key.size();
    if (E > P) {
      if (!R.empty()) R += '\\';
      R.append(Key, P, E - P);
    }
    P = E + 1;
  }
  return R;
}

void TSettingsFile::Load() {
  std::error_code Ec;
  const std::filesystem::path Path(FFileName);
  // A missing file leaves no keys and no load error.
  if (!std::filesystem::exists(Path, Ec)) return;  // first run

  std::string Error;
  std::vector<TKey> Keys;
  // On failure file_size returns the largest uintmax_t, so an unreadable file also counts as
  // non-empty below and is moved aside.
  const std::uintmax_t Size = std::filesystem::file_size(Path, Ec);
  if (Ec) {
    Error = "it is not a readable file";
  } else if (Size == 0) {
    Error = "the file is empty";
  } else if (Size > kMaxSettingsFileSize) {
    Error = "the file is too large";
  } else {
    std::ifstream In(FFileName, std::ios::binary);
    std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    pugi::xml_document Doc;
    pugi::xml_parse_result R;
    // The bytes are parsed only if reading them did not fail; otherwise Doc stays empty.
    if (!In.bad()) R = Doc.load_buffer(Bytes.data(), Bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    const pugi::xml_node Root = Doc.child(kRootName);
    if (In.bad()) {
      Error = "it cannot be read";
    } else if (!R) {
      Error = std::string(R.description()) + " at byte " + std::to_string(R.offset);
    } else if (!Root) {
      Error = "it is not a settings file";
    } else {
      // Every key path is normalized, which drops the trailing backslash that Serialize writes.
      for (pugi::xml_node K : Root.children("key")) {
        TKey Key{NormalizeKey(TextAttribute(K, "path")), {}};
        for (pugi::xml_node V : K.children("value")) {
          const std::string Name = TextAttribute(V, "name");
          bool Duplicate = false;
          for (TValue& Old : Key.Values)
            if (Old.Name == Name) Duplicate = true;
          // Within one key element, the first value with a given name wins.
          if (!Duplicate)
            Key.Values.push_back({Name, V.attribute("type").as_string(), TextAttribute(V, "data")});
        }
        bool Merged = false;
        for (TKey& Old : Keys)
          if (Old.Path == Key.Path) {
            // A later key element with the same path adds its values to the first one.
            for (TValue& Val : Key.Values) Old.Values.push_back(std::move(Val));
            Merged = true;
          }
        if (!Merged) Keys.push_back(std::move(Key));
      }
    }
  }
  if (Error.empty()) {
    FKeys = std::move(Keys);
    // A file its owner may not write is the user's choice: left as it is.
    const auto Perms = std::filesystem::status(Path, Ec).permissions();
    // Only the owner's write bit is checked.
    if (!Ec && (Perms & std::filesystem::perms::owner_write) == std::filesystem::perms::none) {
      FNoSave = true;
      PlatformShowMessage("The settings file " + FFileName +
                          " is read-only: it is left as it is, and settings changed in this "
                          "session will not be kept.");
    }
    return;
  }
  // Nothing of a half-read file is used; the file itself is kept aside.
  FLoadError = Error;
  std::string Text = "Could not read the settings file " + FFileName + " (" + Error +
                     "). Default settings are used";
  // An empty file is not moved aside; with FNoSave still false, the next Save replaces it.
  if (Size > 0) {
    const std::string Aside = KeepAside(FFileName);
    if (!Aside.empty()) {
      Text += "; the unreadable file was kept as " + Aside;
    } else {
      // Never overwrite what could not be kept aside.
      FNoSave = true;
      Text += "; it could not be moved aside, so it is left as it is and settings are not saved";
    }
  }
  PlatformShowMessage(Text + ".");
}

std::string TSettingsFile::LoadError() const {
  std::lock_guard<std::mutex> Guard(FLock);
  return FLoadError;
}

bool TSettingsFile::Modified() const {
  std::lock_guard<std::mutex> Guard(FLock);
  // Counts any change since the last successful save, including changes made while a save was
  // writing.
  return FChangeCount != FSavedCount;
}

// Called with FLock held. Each key path gets a trailing backslash, which NormalizeKey strips on
// load.
std::string TSettingsFile::Serialize() const {
  pugi::xml_document Doc;
  pugi::xml_node Decl = Doc.append_child(pugi::node_declaration);
  Decl.append_attribute("version") = "1.0";
  Decl.append_attribute("encoding") = "UTF-8";
  pugi::xml_node Root = Doc.append_child(kRootName);
  Root.append_attribute("version") = kFormatVersion;
  for (const TKey& K : FKeys) {
    pugi::xml_node Key = Root.append_child("key");
    SetTextAttribute(Key, "path", K.Path + "\\");
    for (const TValue& V : K.Values) {
      pugi::xml_node Val = Key.append_child("value");
      SetTextAttribute(Val, "name", V.Name);
      Val.append_attribute("type") = V.TypeName.c_str();
      SetTextAttribute(Val, "data", V.Data);
    }
  }
  std::ostringstream Out;
  Doc.save(Out, "  ", pugi::format_default, pugi::encoding_utf8);
  return Out.str();
}

// Shared by every caller in the process: it returns true only the first time a folder is named.
// Trailing slashes are stripped, so "/a/b/" and "/a/b" count once, while "/" stays "/".
bool FirstReportOfUnwritableFolder(const std::string& Folder) {
  static std::mutex Lock;
  static std::set<std::string> Reported;
  std::string Key = Folder;
  while (Key.size() > 1 && Key.back() == '/') Key.pop_back();
  const std::lock_guard<std::mutex> Guard(Lock);
  return Reported.insert(Key).second;
}

void TSettingsFile::SayWriteFailedOnce(int Error, bool InFolder) {
  // exchange makes the first failure of this file, on whichever thread, the only one reported.
  if (FWriteFailureSaid.exchange(true)) return;
  // The folder's failure may have been said at start-up already.
  if (InFolder && !FirstReportOfUnwritableFolder(std::filesystem::path(FFileName).parent_path().string()))
    return;
  const std::string Reason = SystemErrorText(Error);
  std::string Text = _("The settings could not be written to %s (%s): settings changed in this "
                       "session will not be kept.");
  // The translated template's first %s gets the file name and its second the reason.
  Text.replace(Text.find("%s"), 2, FFileName);
  Text.replace(Text.find("%s"), 2, Reason);
  PlatformShowMessage(Text);
}

bool TSettingsFile::Save() {
  // FSaveLock keeps two saves from writing at once. FLock is held only for the snapshot, so reads
  // and changes go on during the disk write.
  std::lock_guard<std::mutex> SaveGuard(FSaveLock);
  std::string Text;
  uint64_t Count;
  {
    std::lock_guard<std::mutex> Guard(FLock);
    if (FChangeCount == FSavedCount) return true;
    if (FNoSave) return false;
    Text = Serialize();
    // Count records which changes the snapshot holds.
    Count = FChangeCount;
  }
  std::error_code Ec;
  const std::filesystem::path Folder = std::filesystem::path(FFileName).parent_path();
  // A creation error is kept in Ec and used only if the write then fails.
  if (!Folder.empty()) std::filesystem::create_directories(Folder, Ec);
  TSafeFileWriter W(FFileName);
  if (!(W.Opened() && W.Write(Text.data(), Text.size()) && W.Commit())) {
    // A folder that could not be made is the reason, not the file missing
    // from it; nothing can be written into a folder that takes no file.
    const int Error = Ec ? Ec.value() : W.ErrorCode();
    // Folder-level causes are reported once per folder through FirstReportOfUnwritableFolder;
    // other failures are reported once per file.
    SayWriteFailedOnce(Error, Ec || (!W.Opened() && (Error == EACCES || Error == EPERM || Error == EROFS ||
                                                     Error == ENOENT)));
    return false;
  }
  std::lock_guard<std::mutex> Guard(FLock);
  // Changes made during the write stay unsaved: with Count 5 and FChangeCount now 6, Save returns
  // false and Modified stays true.
  FSavedCount = Count;
  return FChangeCount == FSavedCount;
}

// Linear search; callers hold FLock.
TSettingsFile::TKey* TSettingsFile::FindKey(const std::string& Path) {
  for (TKey& K : FKeys)
    if (K.Path == Path) return &K;
  return nullptr;
}

const TSettingsFile::TKey* TSettingsFile::FindKey(const std::string& Path) const {
  for (const TKey& K : FKeys)
    if (K.Path == Path) return &K;
  return nullptr;
}

// The caller holds FLock. Creating a key counts as a change even before it has any values.
TSettingsFile::TKey& TSettingsFile::MakeKey(const std::string& Path) {
  if (TKey* K = FindKey(Path)) return *K;
  FKeys.push_back({Path, {}});
  ++FChangeCount;
  return FKeys.back();
}

bool TSettingsFile::KeyExists(const std::string& Key) const {
  const std::string Path = NormalizeKey(Key);
  std::lock_guard<std::mutex> Guard(FLock);
  // The empty path is the root and always exists. Any other path exists when a stored key equals
  // it or lies beneath it, so "A" exists when only "A\B" is stored.
  if (Path.empty()) return true;
  for (const TKey& K : FKeys)
    if (IsUnder(K.Path, Path)) return true;
  return false;
}

void TSettingsFile::CreateKey(const std::string& Key) {
  const std::string Path = NormalizeKey(Key);
  std::lock_guard<std::mutex> Guard(FLock);
  if (!Path.empty()) MakeKey(Path);
}

bool TSettingsFile::DeleteKey(const std::string& Key) {
  const std::string Path = NormalizeKey(Key);
  // An empty path is refused, since every key lies under it.
  if (Path.empty()) return false;
  std::lock_guard<std::mutex> Guard(FLock);
  const std::size_t Before = FKeys.size();
  // Removes the key and every key beneath it.
  std::erase_if(FKeys, [&](const TKey& K) { return IsUnder(K.Path, Path); });
  if (FKeys.size() == Before) return false;
  ++FChangeCount;
  return true;
}

TRegDataType TSettingsFile::GetDataType(const std::string& Key, const std::string& Name) const {
  TRegDataType Type;
  std::string Data;
  // None when the value is missing; Unknown when its stored type name is not recognized.
  return GetValue(Key, Name, Type, Data) ? Type : TRegDataType::None;
}

std::vector<std::string> TSettingsFile::GetValueNames(const std::string& Key) const {
  const std::string Path = NormalizeKey(Key);
  std::lock_guard<std::mutex> Guard(FLock);
  std::vector<std::string> R;
  if (const TKey* K = FindKey(Path))
    for (const TValue& V : K->Values) R.push_back(V.Name);
  return R;
}

bool TSettingsFile::DeleteValue(const std::string& Key, const std::string& Name) {
  const std::string Path = NormalizeKey(Key);
  std::lock_guard<std::mutex> Guard(FLock);
  TKey* K = FindKey(Path);
  if (!K) return false;
  const std::size_t Before = K->Values.size();
  std::erase_if(K->Values, [&](const TValue& V) { return V.Name == Name; });
  if (K->Values.size() == Before) return false;
  ++FChangeCount;
  return true;
}

bool TSettingsFile::GetValue(const std::string& Key, const std::string& Name, TRegDataType& Type,
                             std::string& Data) const {
  const std::string Path = NormalizeKey(Key);
  std::lock_guard<std::mutex> Guard(FLock);
  if (const TKey* K = FindKey(Path))
    for (const TValue& V : K->Values)
      if (V.Name == Name) {
        Type = TypeOfName(V.TypeName);
        Data = V.Data;
        return true;
      }
  return false;
}

void TSettingsFile::SetValue(const std::string& Key, const std::string& Name, TRegDataType Type,
                             const std::string& Data) {
  const std::string Path = NormalizeKey(Key);
  // Values must belong to a named key; the root cannot hold them.
  if (Path.empty()) throw ERegistryException("Cannot write a value without a key");
  const std::string TypeName = NameOfType(Type);
  std::lock_guard<std::mutex> Guard(FLock);
  TKey& K = MakeKey(Path);
  for (TValue& V : K.Values)
    if (V.Name == Name) {
      // Writing the same type and data again counts no change, so Save has nothing to do.
      if (V.TypeName == TypeName && V.Data == Data) return;
      V.TypeName = TypeName;
      V.Data = Data;
      ++FChangeCount;
      return;
    }
  K.Values.push_back({Name, TypeName, Data});
  ++FChangeCount;
}

// --- TRegistry ---

TRegistry::TRegistry() : FFile(TSettingsFile::ForUser()) {}

TRegistry::TRegistry(std::shared_ptr<TSettingsFile> File) : FFile(std::move(File)) {
  if (!FFile) throw ERegistryException("No settings file");
}

TRegistry::~TRegistry() { CloseKey(); }

bool TRegistry::OpenKey(const std::string& Key, bool CanCreate) {
  // Opening another key first closes the current one, which saves it if it was open for writing.
  CloseKey();
  const std::string Path = TSettingsFile::NormalizeKey(Key);
  if (!FFile->KeyExists(Path)) {
    if (!CanCreate) return false;
    // CreateKey adds only the exact path; its parents then exist through IsUnder.
    FFile->CreateKey(Path);
  }
  FPath = Path;
  FOpen = true;
  FReadOnly = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& Key) {
  if (!OpenKey(Key, false)) return false;
  FReadOnly = true;
  return true;
}

void TRegistry::CloseKey() {
  // Only a key opened for writing saves on close, and the save's result is ignored.
  if (FOpen && !FReadOnly) FFile->Save();
  FOpen = false;
  FReadOnly = false;
  FPath.clear();
}

bool TRegistry::KeyExists(const std::string& Key) const { return FFile->KeyExists(Key); }

bool TRegistry::DeleteKey(const std::string& Key) { return FFile->DeleteKey(Key); }

bool TRegistry::Flush() { return FFile->Save(); }

void TRegistry::CheckOpen() const {
  if (!FOpen) throw ERegistryException("No key is open");
}

bool TRegistry::ValueExists(const std::string& Name) const {
  // With no key open this answers false instead of throwing.
  return FOpen && FFile->GetDataType(FPath, Name) != TRegDataType::None;
}

TRegDataType TRegistry::GetDataType(const std::string& Name) const {
  return FOpen ? FFile->GetDataType(FPath, Name) : TRegDataType::None;
}

std::vector<std::string> TRegistry::GetValueNames() const {
  return FOpen ? FFile->GetValueNames(FPath) : std::vector<std::string>();
}

bool TRegistry::DeleteValue(const std::string& Name) {
  CheckOpen();
  if (FReadOnly) throw ERegistryException("Key " + FPath + " is open read-only");
  return FFile->DeleteValue(FPath, Name);
}

std::string TRegistry::ReadTyped(const std::string& Name, TRegDataType A, TRegDataType B,
                                 TRegDataType& Found) const {
  CheckOpen();
  std::string Data;
  // Throws when the value is missing or its stored type is neither A nor B; Found reports which
  // type the value has.
  if (!FFile->GetValue(FPath, Name, Found, Data))
    throw ERegistryException("Value " + Name + " does not exist");
  if (Found != A && Found != B) throw ERegistryException("Invalid data type for value " + Name);
  return Data;
}

int32_t TRegistry::ReadInteger(const std::string& Name) const {
  TRegDataType Type;
  const std::string Data = ReadTyped(Name, TRegDataType::Integer, TRegDataType::Boolean, Type);
  int32_t V = 0;
  bool B = false;
  // A Boolean reads as 1 or 0: "true" gives 1, and a Boolean stored as "7" also gives 1.
  if (Type == TRegDataType::Integer ? ParseInt32(Data, V) : ParseBool(Data, B))
    return Type == TRegDataType::Integer ? V : (B ? 1 : 0);
  throw ERegistryException("Invalid integer in value " + Name);
}

bool TRegistry::ReadBool(const std::string& Name) const {
  TRegDataType Type;
  const std::string Data = ReadTyped(Name, TRegDataType::Boolean, TRegDataType::Integer, Type);
  bool B = false;
  // An Integer value reads as its truth: "0" is false and any other integer is true.
  if (!ParseBool(Data, B)) throw ERegistryException("Invalid Boolean in value " + Name);
  return B;
}

std::string TRegistry::ReadString(const std::string& Name) const {
  CheckOpen();
  // A missing value reads as empty, unlike the other reads; a value of another type still throws.
  if (!ValueExists(Name)) return {};
  TRegDataType Type;
  return ReadTyped(Name, TRegDataType::String, TRegDataType::String, Type);
}

double TRegistry::ReadFloat(const std::string& Name) const {
  TRegDataType Type;
  // Float and DateTime share one text form, so either type reads here.
  const std::string Data = ReadTyped(Name, TRegDataType::Float, TRegDataType::DateTime, Type);
  double V = 0;
  if (!ParseDouble(Data, V)) throw ERegistryException("Invalid number in value " + Name);
  return V;
}

double TRegistry::ReadDateTime(const std::string& Name) const { return ReadFloat(Name); }

void TRegistry::Write(const std::string& Name, TRegDataType Type, const std::string& Data) {
  CheckOpen();
  if (FReadOnly) throw ERegistryException("Key " + FPath + " is open read-only");
  FFile->SetValue(FPath, Name, Type, Data);
}

void TRegistry::WriteInteger(const std::string& Name, int32_t Value) {
  Write(Name, TRegDataType::Integer, std::to_string(Value));
}

void TRegistry::WriteBool(const std::string& Name, bool Value) {
  // Stored as "true" or "false", which both ParseBool and ReadInteger accept.
  Write(Name, TRegDataType::Boolean, Value ? "true" : "false");
}

void TRegistry::WriteString(const std::string& Name, const std::string& Value) {
  Write(Name, TRegDataType::String, Value);
}

void TRegistry::WriteFloat(const std::string& Name, double Value) {
  // Stored as the shortest text that reads back to the same double.
  Write(Name, TRegDataType::Float, DoubleText(Value));
}

void TRegistry::WriteDateTime(const std::string& Name, double Value) {
  Write(Name, TRegDataType::DateTime, DoubleText(Value));
}

}  // namespace kromel
