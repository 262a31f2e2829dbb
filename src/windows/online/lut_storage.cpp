/*
 * Talks to the online LUT library over HTTPS. It builds endpoint addresses under the configured
 * base, signs most requests with an HMAC-SHA512 of the session (or the guest session) joined with
 * the item, and parses the server's replies. The request methods run Configured before sending,
 * which shows a message and stops when the address is empty or not https. Login stores the
 * session, level and folders in the shared state, and later signed queries read that session.
 * Listings, previews and use reports run as background requests; downloads, deletion and
 * submission run synchronously under a stop check, turning failures into TLutStorageFailure
 * values.
 */
#include "windows/online/lut_storage.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <random>

#include "foundation/ascii_case.h"
#include "foundation/debug_log.h"
#include "foundation/files.h"
#include "foundation/number_format.h"
#include "foundation/paths.h"
#include "foundation/text_scan.h"
#include "foundation/text_tokens.h"
#include "lut/lut.h"
#include "lut/lut_chunks.h"
#include "platform/folders.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/window_shell.h"

namespace kromel {

namespace {

// Name shown in the single placeholder record that replaces a listing the parser cannot use.
const char* const DatabaseErrorText = "Error connecting to database";

// At most Max bytes, never ending inside a UTF-8 sequence.
std::string Cut(const std::string& S, std::size_t Max) {
  if (S.size() <= Max) return S;
  // Steps back over continuation bytes (10xxxxxx), starting at the first byte past the cut.
  // Example: Max 3 on "ab" followed by a 3-byte character at index 2: S[3] is a continuation so N
  // becomes 2, S[2] is the lead byte, and the result is "ab".
  std::size_t N = Max;
  while (N > 0 && (static_cast<unsigned char>(S[N]) & 0xC0) == 0x80) --N;
  return S.substr(0, N);
}

// Skips one leading '+', which from_chars does not take, then needs the rest to be wholly an int32
// that fits. "", "12x" and "99999999999" all give false.
bool ParseInt(const std::string& S, int32_t& Value) {
  if (S.empty()) return false;
  const char* B = S.data();
  const char* E = B + S.size();
  if (*B == '+') ++B;
  const auto R = std::from_chars(B, E, Value);
  return R.ec == std::errc() && R.ptr == E;
}

// Lines of Text ending at CR, LF or CR LF; a final line break ends the last.
std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> Lines;
  std::size_t I = 0;
  while (I < Text.size()) {
    std::size_t E = Text.find_first_of("\r\n", I);
    if (E == std::string::npos) {
      Lines.push_back(Text.substr(I));
      break;
    }
    Lines.push_back(Text.substr(I, E - I));
    I = E + 1;
    // A CR directly followed by LF counts as one break. Example: "a\r\nb\n" gives "a","b", and
    // "a\n\nb" gives "a","","b".
    if (Text[E] == '\r' && I < Text.size() && Text[I] == '\n') ++I;
  }
  return Lines;
}

// Builds the marker ,"Key":" so only a string-valued key that follows a comma matches.
std::string StringField(const std::string& Line, const char* Key) {
  return GetJSONStringAfter(Line, std::string(",\"") + Key + "\":\"");
}

// A cancelled reply keeps an empty detail, which callers use to stay silent.
TLutStorageFailure FailureOf(const THttpReply& Reply, const std::string& Url) {
  TLutStorageFailure F;
  F.Kind = Reply.Failure;
  if (Reply.Failure != THttpFailure::Cancelled) F.Detail = HttpFailureDetail(Reply, Url);
  return F;
}

// Placeholder record: Id -404 when the reply is not a listing, 0 when a record's id cannot be
// read.
TOnlineLutRecord ErrorEntry(int32_t Id) {
  TOnlineLutRecord R;
  R.Id = Id;
  R.LutName = DatabaseErrorText;
  return R;
}

}  // namespace

std::string NoOnlineLibraryText() {
  return std::string(_("No online library is configured.")) + " " +
         _("Set its address in Preferences, page Integration, field \"Online library address (https://)\".");
}

// The reply must open as an array of objects whose first key is a string "id"; anything else, an
// empty reply included, becomes the -404 entry.
void LutStorageParseLutList(TOnlineLutRecordArray& List, const std::string& Reply) {
  if (Reply.compare(0, 8, "[{\"id\":\"") != 0) {
    List = {ErrorEntry(-404)};
    return;
  }
  // Each "},{" becomes a CR and the text is split into lines, so each line holds one record's
  // fields; the list is sized to the line count before any field is read.
  const std::vector<std::string> Lines = SplitLines(StringReplaceW(Reply, "},{", "\r", true));
  List.assign(Lines.size(), TOnlineLutRecord());
  std::size_t I = 0;
  try {
    for (; I < Lines.size(); ++I) {
      const std::string& Line = Lines[I];
      TOnlineLutRecord& R = List[I];
      // An id that does not parse becomes -999, and any id below -998 replaces the whole list with
      // the id-0 entry, dropping the records already read.
      if (!ParseInt(GetNumberAfter(Line, "\"id\":\""), R.Id)) R.Id = -999;
      if (R.Id < -998) {
        List = {ErrorEntry(0)};
        return;
      }
      // The name is unescaped and cut to 63 bytes; a trailing doubled backslash loses one, and a
      // final backslash then becomes '/'. Example: "Dir" followed by two backslashes ends as
      // "Dir/".
      R.LutName = Cut(JSONUnescape(StringField(Line, "lutname")), 63);
      if (R.LutName.size() >= 2 && R.LutName.compare(R.LutName.size() - 2, 2, "\\\\") == 0)
        R.LutName.pop_back();
      if (!R.LutName.empty() && R.LutName.back() == '\\') R.LutName.back() = '/';
      R.LutShortName = Cut(StringField(Line, "lutshortname"), 63);
      // Only the name and the author are JSON-unescaped; the other fields stay as the server sent
      // them, each cut to its byte limit.
      R.AuthorName = Cut(JSONUnescape(StringField(Line, "authorname")), 128);
      R.ManualTags = Cut(StringField(Line, "manualtags"), 255);
      R.AutoTags = Cut(StringField(Line, "autotags"), 255);
      R.Comment = Cut(StringField(Line, "comment"), 255);
      R.Folder = Cut(StringField(Line, "folder"), 255);
      R.Url = Cut(StringField(Line, "url"), 255);
      R.InputCurve = Cut(StringField(Line, "inputcurve"), 32);
      R.UseCount = StrToIntLeading(StringField(Line, "usecount"));
    }
  } catch (const std::exception&) {
    // The entries read so far stay; the one that failed and those after go.
    List.resize(I);
    PlatformShowMessage("Exception in LutStorageParseLutList: I=" + std::to_string(I) + "\n");
  }
}

// An empty reply gives code -999, a reply without "result" gives -998, and a result that is not an
// integer gives -997. Any positive code becomes 0, so only a negative code fails, and it returns
// before the session is read.
TLutStorageLoginReply ReadLutStorageLoginReply(const std::string& Reply) {
  TLutStorageLoginReply R;
  if (Reply.empty()) {
    R.CodeText = "-999";
  } else {
    R.CodeText = JSONGetValue(Reply, "result");
    if (R.CodeText.empty()) R.CodeText = "-998";
  }
  if (!ParseInt(R.CodeText, R.Code)) R.Code = -997;
  if (R.Code > 0) R.Code = 0;
  if (R.Code < 0) return R;
  R.Session = JSONGetString(Reply, "session");
  // "1" gives level 0, "2" level 1; "0" would give -1 and stays at 0.
  R.Level = std::max(0, int32_t(static_cast<unsigned char>(R.CodeText[0])) - int32_t('1'));
  // Folders are read as folder1, folder2 and so on, only above level 0, stopping at the first
  // missing or empty one.
  if (R.Level > 0)
    for (int K = 1;; ++K) {
      const std::string Folder = JSONGetString(Reply, "folder" + std::to_string(K));
      if (Folder.empty()) break;
      R.Folders.push_back(Folder);
    }
  return R;
}

// Any other code, 0 included, gives an empty text, which the login treats as nothing to show.
std::string LutStorageLoginMessage(int32_t Code) {
  switch (Code) {
    case -999: return _("Can't connect, please check your internet connection and firewall settings.");
    case -998: return _("Can't login, please check your internet connection and firewall settings.");
    case -997: return _("Error logging in, please check your internet connection and firewall settings.");
    case -4: return _("Your client software version is outdated, please update.");
    case -3: return _("Too many login attempts, please try later");
    case -2: return _("Login incorrect");
    case -1: return _("Password incorrect. Please enter your password in preferences");
    default: return {};
  }
}

// The digest is written as lower-case hex, two characters per byte: SHA-512's 64 bytes give 128
// characters.
std::string LutStorageHmac(const std::string& Key, const std::string& Message) {
  unsigned char Digest[EVP_MAX_MD_SIZE];
  unsigned int Length = 0;
  HMAC(EVP_sha512(), Key.data(), static_cast<int>(Key.size()),
       reinterpret_cast<const unsigned char*>(Message.data()), Message.size(), Digest, &Length);
  static const char Hex[] = "0123456789abcdef";
  std::string Out;
  for (unsigned int I = 0; I < Length; ++I) {
    Out += Hex[Digest[I] >> 4];
    Out += Hex[Digest[I] & 15];
  }
  return Out;
}

// Writes one text part of a multipart body; Name and Value are written as they are.
void LutStorageAddFormField(std::string& Body, const std::string& Boundary, const std::string& Name,
                            const std::string& Value) {
  Body += "--" + Boundary + "\r\n" + "Content-Disposition: form-data; name=\"" + Name + "\"\r\n" +
          "Content-Type: text/plain\r\n\r\n" + Value + "\r\n";
}

TLutStorageClient::TLutStorageClient(THttpRequests& Http, TLutStorageState& State, const TPreferences& Prefs)
    : FHttp(Http), FState(State), FPrefs(Prefs) {}

bool TLutStorageClient::Configured() const {
  const std::string& Base = FPrefs.OnlineLibraryUrl;
  if (Base.empty()) {
    PlatformShowMessage(NoOnlineLibraryText());
    return false;
  }
  if (Base.size() < 9 || !IsHttpsUrl(Base)) {
    PlatformShowMessage(HttpsOnlyText() + PlainServerText(Base));
    return false;
  }
  return true;
}

// Adds one '/' only when the base lacks it; an empty endpoint gives the base with its slash.
std::string TLutStorageClient::EndpointUrl(const std::string& Endpoint) const {
  std::string Base = FPrefs.OnlineLibraryUrl;
  if (Base.empty() || Base.back() != '/') Base += '/';
  return Base + Endpoint;
}

// Without a session, the guest session is signed instead and EmptyEmail is set, so callers leave
// the e-mail out. The key comes from the preferences.
std::string TLutStorageClient::LutStorageSessionValue(const std::string& Item, bool& EmptyEmail) const {
  std::string Session = FState.Session();
  EmptyEmail = Session.empty();
  if (EmptyEmail) Session = LutStorageGuestSession;
  return LutStorageHmac(FPrefs.LutStorageKey, Session + Item);
}

// Gives the query tail "email=…&session=…", with an empty e-mail for a guest.
std::string TLutStorageClient::SignedQuery(const std::string& Item, const std::string& Email) const {
  bool EmptyEmail = false;
  const std::string Value = LutStorageSessionValue(Item, EmptyEmail);
  return "email=" + (EmptyEmail ? std::string() : PercentEncode(Email)) + "&session=" + Value;
}

// Example: Before "method=delete&", Id 7 and After "" give
// lutload.php?method=delete&id=7&email=…&session=…, with the session value signing "7".
std::string TLutStorageClient::LutLoadUrl(const std::string& Before, int32_t Id, const std::string& After,
                                          const std::string& Email) const {
  const std::string Item = std::to_string(Id);
  return EndpointUrl("lutload.php") + "?" + Before + "id=" + Item + After + "&" + SignedQuery(Item, Email);
}

// Control characters are trimmed from both values before percent-encoding, and an empty e-mail
// stops here. A failed form post leaves Reply empty, which reads as code -999.
bool TLutStorageClient::LutStorageLogin(const std::string& Email, const std::string& Password, bool ShowErrors,
                                        const TStop& Stop) {
  if (!Configured()) return false;
  const std::string E = PercentEncode(TrimControls(Email));
  const std::string P = PercentEncode(TrimControls(Password));
  if (E.empty()) {
    PlatformShowMessage(_("Can't login: email is empty. Please contact support about that problem"));
    return false;
  }
  TMemoryStream Stream;
  std::string Reply;
  THttpReply Failed;
  if (FHttp.HTTPPostForm(EndpointUrl("lutlogin.php"),
                         "desktop=1&email=" + E + "&password=" + P + "&version=1&json=1", Stream, Stop, &Failed))
    Reply = Stream.Bytes();
  // A stop during the post leaves the state untouched and shows nothing.
  if (Stop && Stop()) return false;
  const TLutStorageLoginReply R = ReadLutStorageLoginReply(Reply);
  // The reply holds the session secret: only its code is logged.
  if (DebugLogEnabled()) DebugLogAdd("LutStorageLogin: " + R.CodeText, 0);
  // Code 0 (every positive result is mapped to it) stores the session, the level and the folders
  // in the shared state.
  if (R.Code >= 0) {
    FState.LoggedIn(R.Session, R.Level, R.Folders);
    return true;
  }
  // A negative code without a text of its own falls back to the connection text when the request
  // itself failed, and otherwise shows nothing.
  if (ShowErrors) {
    std::string Message = LutStorageLoginMessage(R.Code);
    // Refused: the box also says where the password is entered.
    if (R.Code == -1 || R.Code == -2) Message += "\n\n" + LutStoragePasswordHint();
    // A request that failed says why and where.
    if (Failed.Failure != THttpFailure::None && Failed.Failure != THttpFailure::Cancelled)
      PlatformShowMessage(HttpFailureMessage(Message.empty() ? LutStorageLoginMessage(-999) : Message, Failed,
                                             EndpointUrl("lutlogin.php")));
    else if (!Message.empty())
      PlatformShowMessage(Message);
  }
  return false;
}

// The folder is the item that the session value signs. The failure handler is wrapped to drop
// cancelled replies and to turn the rest into a detail with the address, its query left out.
bool TLutStorageClient::LutStorageBrowse(const std::string& Folder, const std::string& Email,
                                         THTTPTextCallback Callback, const TLifeWatch& Owner,
                                         std::function<void(const std::string& Detail)> Failed) {
  if (!Configured()) return false;
  bool EmptyEmail = false;
  const std::string Value = LutStorageSessionValue(Folder, EmptyEmail);
  const std::string Url = EndpointUrl("lutbrowse.php") + "?folder=" + PercentEncode(Folder) +
                          "&email=" + (EmptyEmail ? "" : PercentEncode(Email)) + "&desktop=1&session=" + Value;
  std::function<void(const THttpReply&)> OnFailure;
  if (Failed)
    OnFailure = [Failed = std::move(Failed), Url](const THttpReply& Reply) {
      if (Reply.Failure != THttpFailure::Cancelled) Failed(HttpFailureDetail(Reply, Url));
    };
  return FHttp.HTTPGetInThread(Url, std::move(Callback), Owner, std::move(OnFailure));
}

// Answers true once the library is configured, whatever the reply. A failed GET gives an empty
// text, which the parser turns into the -404 entry.
bool TLutStorageClient::LutStorageGetLutList(TOnlineLutRecordArray& List, const std::string& Login,
                                             const TStop& Stop) {
  if (!Configured()) return false;
  LutStorageParseLutList(List, FHttp.HTTPGetString(EndpointUrl("") + "?login=" + PercentEncode(Login), Stop));
  return true;
}

// A negative Id asks luticon.php for the folder's icon, signing the Id as text; any other Id loads
// the LUT itself from lutload.php.
bool TLutStorageClient::LutStorageRequestPreview(int32_t Id, const std::string& Folder, const std::string& Email,
                                                 THTTPStreamCallback LutCallback, THTTPStreamCallback IconCallback,
                                                 const TLifeWatch& Owner) {
  if (!Configured()) return false;
  if (Id < 0)
    return FHttp.HTTPGetBytesInThread(EndpointUrl("luticon.php") + "?folder=" + PercentEncode(Folder) + "&" +
                                          SignedQuery(std::to_string(Id), Email),
                                      std::move(IconCallback), Owner);
  return FHttp.HTTPGetBytesInThread(LutLoadUrl("", Id, "", Email), std::move(LutCallback), Owner);
}

// Caps the body at MaxLutStorageDownloadBytes and passes progress on. Failure is written only when
// no stream came, so on success the caller's value stays as it was.
std::unique_ptr<TMemoryStream> TLutStorageClient::Download(const std::string& Url, const TStop& Stop,
                                                           TLutStorageFailure* Failure,
                                                           const THttpProgress& Progress) {
  THttpRequest R;
  R.Url = Url;
  R.MaxBytes = MaxLutStorageDownloadBytes;
  R.Progress = Progress;
  THttpReply Failed;
  std::unique_ptr<TMemoryStream> S = FHttp.HTTPGetToStream(R, Stop, &Failed);
  if (S == nullptr && Failure != nullptr) *Failure = FailureOf(Failed, Url);
  return S;
}

std::unique_ptr<TMemoryStream> TLutStorageClient::LutStorageDownloadLut(int32_t Id, const std::string& Email,
                                                                        const TStop& Stop, TLutStorageFailure* Failure,
                                                                        const THttpProgress& Progress) {
  if (!Configured()) return nullptr;
  return Download(LutLoadUrl("", Id, "", Email), Stop, Failure, Progress);
}

// Same address as the LUT download, with "&preset=1" after the id.
std::unique_ptr<TMemoryStream> TLutStorageClient::LutStorageDownloadPreset(int32_t Id, const std::string& Email,
                                                                           const TStop& Stop, TLutStorageFailure* Failure,
                                                                           const THttpProgress& Progress) {
  if (!Configured()) return nullptr;
  return Download(LutLoadUrl("", Id, "&preset=1", Email), Stop, Failure, Progress);
}

// The stop check comes before the null check, so a cancelled download shows no box.
bool TLutStorageClient::LutStorageLoadLut(int32_t Id, const std::string& Email, T3DLut& Lut, const TStop& Stop) {
  if (!Configured()) return false;
  TLutStorageFailure Failure;
  std::unique_ptr<TMemoryStream> S = LutStorageDownloadLut(Id, Email, Stop, &Failure);
  if (Stop && Stop()) return false;
  if (S == nullptr) {
    PlatformShowMessage(_("The LUT could not be downloaded from the online library.") + "\n" + Failure.Detail);
    return false;
  }
  if (!ReadKrsStream(*S, Lut)) {
    PlatformShowMessage(_("The LUT downloaded from the online library could not be read."));
    return false;
  }
  return true;
}

// Success needs status 200 and a text that reads exactly "1" after line breaks are normalized and
// one final LF is removed, so "1\r\n" also counts. A status-200 reply with any other text shows
// that text; any other reply shows the failure with its address.
bool TLutStorageClient::LutStorageDeleteLut(int32_t Id, const std::string& Email, const TStop& Stop) {
  if (!Configured()) return false;
  THttpRequest R;
  R.Url = LutLoadUrl("method=delete&", Id, "", Email);
  const THttpReply Reply = FHttp.GetWithRetries(R, Stop);
  if (Stop && Stop()) return false;
  std::string Text = Reply.Complete ? HttpReplyText(Reply.Body) : std::string();
  if (!Text.empty() && Text.back() == '\n') Text.pop_back();
  if (Reply.Ok200() && Text == "1") return true;
  PlatformShowMessage(Reply.Ok200() ? PlainServerText(Text)
                                    : HttpFailureMessage(_("The LUT could not be deleted from the online library."),
                                                         Reply, R.Url));
  return false;
}

// Needs an e-mail, and signs the session alone with no item.
bool TLutStorageClient::LutStorageDownloadMobileImage(const std::string& Email, const std::string& FileName,
                                                      bool ShowErrors, const TStop& Stop, TLutStorageFailure* Failure) {
  if (Email.empty()) return false;
  if (!Configured()) return false;
  const std::string Value = LutStorageHmac(FPrefs.LutStorageKey, FState.Session());
  THttpRequest R;
  R.Url = EndpointUrl("mobileimage.php") + "?email=" + PercentEncode(Email) + "&session=" + Value;
  THttpReply Failed;
  std::unique_ptr<TMemoryStream> S = FHttp.HTTPGetToStream(R, Stop, &Failed);
  if (S == nullptr) {
    if (Failure != nullptr) *Failure = FailureOf(Failed, R.Url);
    return false;
  }
  const std::string Bytes = S->Bytes();
  // A body of 1000 bytes or more is written to FileName as the image; a shorter one is shown as
  // the server's text, "-1" meaning a refused login.
  if (Bytes.size() >= 1000) return SaveBufferToFile(FileName, Bytes.data(), int64_t(Bytes.size()));
  if (ShowErrors) {
    const std::string Text = TrimControls(Bytes);
    PlatformShowMessage("Failed to load image from the Cloud: " +
                        (Text == "-1" ? std::string("Login incorrect") : PlainServerText(Text)));
  }
  return false;
}

// Ids of 0 or less are not sent. The post has no callback and an empty watch, so nothing runs when
// the answer comes.
void TLutStorageClient::LutStorageReportUse(int32_t Id, const std::string& Email) {
  if (Id <= 0 || !Configured()) return;
  FHttp.HTTPPostJSONInThread(EndpointUrl("lutuse.php"),
                             "id=" + std::to_string(Id) + "&" + SignedQuery(std::to_string(Id), Email), "", nullptr,
                             TLifeWatch());
}

// The session value signs an empty item. The "email" field is blank for a guest, while
// "authoremail" always carries the address.
std::string TLutStorageClient::LutStorageSubmitBody(const TLutStorageSubmission& D, const std::string& LutBytes,
                                                    const std::string& PresetBytes,
                                                    const std::string& Boundary) const {
  bool EmptyEmail = false;
  const std::string Value = LutStorageSessionValue("", EmptyEmail);
  std::string Body;
  const auto Field = [&](const char* Name, const std::string& V) { LutStorageAddFormField(Body, Boundary, Name, V); };
  Field("lutname", D.LutName);
  Field("lutshortname", D.ShortName);
  Field("folder", D.Folder);
  Field("authorname", TrimControls(D.AuthorName));
  Field("authoremail", D.Email);
  Field("autotags", D.AutoTags);
  Field("manualtags", D.ManualTags);
  Field("comment", D.Comment);
  Field("accesslevel", std::to_string(D.AccessLevel));
  Field("programversion", ProgramVersion);
  Field("inputcurve", D.InputCurve);
  Field("email", EmptyEmail ? std::string() : D.Email);
  Field("session", Value);
  // The file's own name only; quotes and line breaks would end the header.
  const auto FilePart = [&](const char* Name, const std::string& Path, const std::string& Bytes) {
    std::string Base = ExtractFileNameW(Path);
    for (char& C : Base)
      if (C == '"' || C == '\r' || C == '\n') C = '_';
    Body += "--" + Boundary + "\r\n" + "Content-Disposition: form-data; name=\"" + Name + "\";\r\n" +
            "\tfilename=\"" + Base + "\"\r\n" + "Content-Type: application/octet-string\r\n\r\n" + Bytes + "\r\n";
  };
  FilePart("userfile", D.LutFile, LutBytes);
  FilePart("presetfile", D.PresetFile, PresetBytes);
  // The closing boundary ends with two extra dashes, which ends the multipart body.
  Body += "--" + Boundary + "--\r\n";
  return Body;
}

// Answers -999 unless a status-200 reply came, and then the leading number of the reply text. Both
// files must exist and load; a missing one is named in a box.
int32_t TLutStorageClient::LutStorageSubmit(const TLutStorageSubmission& D, const TStop& Stop,
                                            TLutStorageFailure* Failure) {
  int32_t Result = -999;
  if (!Configured()) return Result;
  for (const std::string* F : {&D.LutFile, &D.PresetFile})
    if (!FileExists(*F)) {
      PlatformShowMessage("LUT submit failed: file " + *F + " not found!");
      return Result;
    }
  std::string LutBytes, PresetBytes;
  if (!LoadFileToString(D.LutFile, LutBytes) || !LoadFileToString(D.PresetFile, PresetBytes)) return Result;
  // The boundary is eight upper-case hex digits from a clock-seeded generator, followed by a fixed
  // tail; the largest drawn value, 2147483646, still fits in eight digits.
  std::mt19937 Random(static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  char Hex[16];
  std::snprintf(Hex, sizeof Hex, "%08X",
                static_cast<unsigned>(std::uniform_int_distribution<uint32_t>(0, 2147483646)(Random)));
  const std::string Boundary = std::string(Hex) + "_Synapse_boundary";
  THttpRequest R;
  R.Url = EndpointUrl("lutsubmit.php");
  R.Post = true;
  R.ContentType = "multipart/form-data; boundary=" + Boundary;
  R.Body = LutStorageSubmitBody(D, LutBytes, PresetBytes, Boundary);
  // A single try with a 90-second timeout and no retry.
  const THttpReply Reply = FHttp.Perform(R, std::chrono::milliseconds(90000), Stop);
  if (Reply.Ok200())
    Result = StrToIntLeading(HttpReplyText(Reply.Body));
  else if (Failure != nullptr)
    *Failure = FailureOf(Reply, R.Url);
  return Result;
}

}  // namespace kromel
