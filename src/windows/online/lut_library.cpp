/*
 * Connects the LUT manager's library interface to the online library client. Listing replies are
 * split off their URL and parsed here, while login, download and deletion run as session jobs
 * through RunLutStorageJob, so the window keeps answering. Each call first gets the client through
 * the link's getter, which answers null once the client is gone; Configured also needs the
 * client's own check, which shows its message when the address is missing or not https. Browse and
 * preview replies carry FLife's watch, so their callbacks reach the manager only while this object
 * lives.
 */
#include "windows/online/lut_library.h"

#include "foundation/ascii_case.h"
#include "foundation/debug_log.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/session_root.h"

namespace kromel {

// The reply is the URL, the separator, then the text; a reply without the separator is taken
// whole. "ACCESS DENIED" anywhere in the body, in any letter case, marks the listing denied and
// returns before anything is logged or parsed.
TLutListing ReadLutListing(const std::string& Reply) {
  const std::size_t Cut = Reply.find(HTTPResultSeparator);
  const std::string Body = Cut == std::string::npos ? Reply : Reply.substr(Cut + 1);
  TLutListing L;
  if (UpperAscii(Body).find("ACCESS DENIED") != std::string::npos) {
    L.Denied = true;
    return L;
  }
  if (DebugLogEnabled()) DebugLogAdd("LutStorageBrowse: " + Body, 0);
  LutStorageParseLutList(L.Records, Body);
  return L;
}

// A missing e-mail or password shows the instructions and sends nothing. The result holds only
// when the job reports that it ran and the client's login set Ok.
bool LoginToLutStorage(TSessionRoot& Root, TLutStorageClient& Client) {
  const TPreferences& P = Root.Settings.Preferences;
  if (P.PersonalAccountEmail.empty() || P.PersonalAccountPassword.empty()) {
    PlatformShowMessage(_("You need to enter your personal account password to use this function: in "
                          "Edit > Preferences..., page Integration, fill in \"Personal account e-mail\" and "
                          "\"Personal account password\" (the password field becomes usable after pressing "
                          "Ctrl+Shift+E three times in that window)."));
    return false;
  }
  const std::string Mail = P.PersonalAccountEmail, Password = P.PersonalAccountPassword;
  bool Ok = false;
  const bool Ran = RunLutStorageJob(Root, _("Logging in to the online library"), [&](const THttpTimer::TStop& Stop) {
    Ok = Client.LutStorageLogin(Mail, Password, true, Stop);
  });
  return Ran && Ok;
}

TLutStorageLibrary::TLutStorageLibrary(TSessionRoot& Root, TLutStorageLink Link)
    : FRoot(Root), FLink(std::move(Link)) {}

const std::string& TLutStorageLibrary::Email() const { return FRoot.Settings.Preferences.PersonalAccountEmail; }

// Null when the link has no getter, the getter answers null, or the client's own check fails; that
// check shows its own message.
TLutStorageClient* TLutStorageLibrary::Configured() const {
  TLutStorageClient* C = FLink.Client ? FLink.Client() : nullptr;
  return C != nullptr && C->Configured() ? C : nullptr;
}

bool TLutStorageLibrary::HasPassword() const { return !FRoot.Settings.Preferences.PersonalAccountPassword.empty(); }

bool TLutStorageLibrary::LoggedIn() const { return !FRoot.LutStorage.Session().empty(); }

void TLutStorageLibrary::Logout() { FRoot.LutStorage.ClearSession(); }

bool TLutStorageLibrary::Login() {
  TLutStorageClient* C = Configured();
  return C != nullptr && LoginToLutStorage(FRoot, *C);
}

// Done gets the reply parsed by ReadLutListing, and the text callback answers true whatever came.
// Cancelled replies are dropped by the client; any other failure shows its detail in a box.
bool TLutStorageLibrary::Browse(const std::string& Folder, std::function<void(const TLutListing&)> Done) {
  TLutStorageClient* C = Configured();
  if (C == nullptr) return false;
  return C->LutStorageBrowse(
      Folder, Email(),
      [Done = std::move(Done)](const std::string& Reply) {
        if (Done) Done(ReadLutListing(Reply));
        return true;
      },
      FLife,
      [](const std::string& Detail) {
        PlatformShowMessage(_("The online library could not be listed.") + "\n" + Detail);
      });
}

bool TLutStorageLibrary::RequestPreview(const TOnlineLutRecord& Record,
                                        std::function<void(const std::string& Bytes)> Done) {
  // Many a tick asks: a library that went away is not said again here.
  const TPreferences& P = FRoot.Settings.Preferences;
  TLutStorageClient* C = FLink.Client ? FLink.Client() : nullptr;
  if (C == nullptr || !IsHttpsUrl(P.OnlineLibraryUrl)) return false;
  // The same handler serves the LUT reply and the icon reply (the client picks the icon address
  // for a negative Id), and both hand the whole body to Done.
  const auto Take = [Done](const std::string&, TMemoryStream& Stream) {
    if (Done) Done(Stream.Bytes());
  };
  return C->LutStorageRequestPreview(Record.Id, Record.Folder, Email(), Take, Take, FLife);
}

// Counts the threads of the shared requests object, not only this library's; 0 once the requests
// are gone.
int32_t TLutStorageLibrary::RequestsAlive() const {
  THttpRequests* H = FLink.Http ? FLink.Http() : nullptr;
  return H != nullptr ? H->HTTPThreadCount() : 0;
}

// Downloads the LUT, and optionally its preset, in one job that shares the stop check and the
// progress callback. Lut and Preset are assigned only on success, so on false the caller's strings
// stay as they were.
bool TLutStorageLibrary::Download(int32_t Id, bool WithPreset, std::string& Lut, std::string& Preset) {
  TLutStorageClient* C = Configured();
  if (C == nullptr) return false;
  const std::string Mail = Email();
  std::string GotLut, GotPreset;
  TLutStorageFailure Failure;
  const bool Ran = RunLutStorageJob(
      FRoot, _("Downloading the LUT from the online library"),
      [&](const THttpTimer::TStop& Stop, const THttpProgress& Moved) {
        if (std::unique_ptr<TMemoryStream> S = C->LutStorageDownloadLut(Id, Mail, Stop, &Failure, Moved))
          GotLut = S->Bytes();
        // Only a server that answered is asked for the preset too.
        const bool Answered = !GotLut.empty() || Failure.Kind == THttpFailure::Status;
        // Example: a LUT refused with status 404 leaves Failure.Kind as Status, so the preset is
        // still tried; a connect failure leaves nothing and skips it. A preset failure is kept
        // only when the LUT try left no failure kind.
        if (WithPreset && !Stop() && Answered) {
          TLutStorageFailure PresetFailure;
          if (std::unique_ptr<TMemoryStream> S = C->LutStorageDownloadPreset(Id, Mail, Stop, &PresetFailure, Moved))
            GotPreset = S->Bytes();
          else if (Failure.Kind == THttpFailure::None)
            Failure = PresetFailure;
        }
      });
  // A cancelled request leaves Failure.Detail empty, so only a real failure shows a box; success
  // needs either part to have arrived.
  if (Ran && GotLut.empty() && GotPreset.empty() && !Failure.Detail.empty())
    PlatformShowMessage(_("The LUT could not be downloaded from the online library.") + "\n" + Failure.Detail);
  if (!Ran || (GotLut.empty() && GotPreset.empty())) return false;
  Lut = std::move(GotLut);
  Preset = std::move(GotPreset);
  return true;
}

bool TLutStorageLibrary::Delete(int32_t Id) {
  TLutStorageClient* C = Configured();
  if (C == nullptr) return false;
  const std::string Mail = Email();
  bool Ok = false;
  const bool Ran = RunLutStorageJob(FRoot, _("Deleting the LUT from the online library"),
                       [&](const THttpTimer::TStop& Stop) { Ok = C->LutStorageDeleteLut(Id, Mail, Stop); });
  return Ran && Ok;
}

// False when no opener was linked; otherwise the opener's answer.
bool TLutStorageLibrary::OpenWebPage(const std::string& Url) { return FLink.OpenWebPage && FLink.OpenWebPage(Url); }

}  // namespace kromel
