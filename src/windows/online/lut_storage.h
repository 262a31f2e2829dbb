// The client of the online LUT library: it forms the requests (endpoint,
// query or body, session value), hands them to THttpRequests and turns the
// replies into record lists, streams, Booleans or codes.
//
// The library's base address is a setting (TPreferences::OnlineLibraryUrl,
// empty by default) and must begin with https://; without it every call
// says that no online library is configured and contacts nobody. The key
// the requests are signed with is the setting LutStorageKey.
//
// The calls that wait for an answer (login, downloads, deletion, the mobile
// image, the upload) take a stop check and are meant to run as jobs
// (TKromelSession::RunJob, see RunLutStorageJob) so the window keeps
// answering; the listing and the previews return at once and call back on
// the main thread while their owner lives.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "session/job_progress.h"
#include "session/lut_storage_state.h"
#include "session/online_service.h"
#include "session/session_settings.h"
#include "windows/online/http_requests.h"

namespace kromel {

class T3DLut;

// Signs the logged-out requests in place of a session.
inline constexpr const char* LutStorageGuestSession = "AzklHrwukrt";
// The largest LUT or preset download handed to a reader.
inline constexpr int64_t MaxLutStorageDownloadBytes = 32 * 1024 * 1024;

// ---- replies, read without the network
// A listing reply into List (see the parser's rules in the source).
void LutStorageParseLutList(TOnlineLutRecordArray& List, const std::string& Reply);

struct TLutStorageLoginReply {
  // Below 0: the failure's code; 0 for success.
  int32_t Code = -999;
  std::string CodeText;
  std::string Session;
  int32_t Level = 0;
  std::vector<std::string> Folders;
};
TLutStorageLoginReply ReadLutStorageLoginReply(const std::string& Reply);
// The translated message of a failed login's code; empty for codes without one.
std::string LutStorageLoginMessage(int32_t Code);

// HMAC-SHA-512 of Message keyed by Key, as 128 lower-case hex digits.
std::string LutStorageHmac(const std::string& Key, const std::string& Message);

std::string NoOnlineLibraryText();

// Why a request of the client failed: its kind, and the cause and the
// address as a box shows them (empty when cancelled).
struct TLutStorageFailure {
  THttpFailure Kind = THttpFailure::None;
  std::string Detail;
};

class TLutStorageClient {
 public:
  using TStop = THttpTimer::TStop;
  // Http, State and Prefs are not owned and must outlive the client; Prefs
  // is read at every call.
  TLutStorageClient(THttpRequests& Http, TLutStorageState& State, const TPreferences& Prefs);

  // The base address is set and is https://; else says why (once, through
  // PlatformShowMessage) and answers false.
  bool Configured() const;
  // The session value of a request for Item; EmptyEmail tells that the
  // request goes out logged out.
  std::string LutStorageSessionValue(const std::string& Item, bool& EmptyEmail) const;
  // "email=…&session=…" of a request about Item (no e-mail while logged out).
  std::string SignedQuery(const std::string& Item, const std::string& Email) const;
  // lutload.php?<Before>id=<Id><After>&<SignedQuery>.
  std::string LutLoadUrl(const std::string& Before, int32_t Id, const std::string& After,
                         const std::string& Email) const;
  // Base address + Endpoint.
  std::string EndpointUrl(const std::string& Endpoint) const;

  bool LutStorageLogin(const std::string& Email, const std::string& Password, bool ShowErrors,
                       const TStop& Stop = {});
  // The callback receives URL + 0xF8 + reply text; Failed, when given,
  // first gets the cause and address of a request that failed.
  bool LutStorageBrowse(const std::string& Folder, const std::string& Email, THTTPTextCallback Callback,
                        const TLifeWatch& Owner, std::function<void(const std::string& Detail)> Failed = {});
  bool LutStorageGetLutList(TOnlineLutRecordArray& List, const std::string& Login, const TStop& Stop = {});
  bool LutStorageRequestPreview(int32_t Id, const std::string& Folder, const std::string& Email,
                                THTTPStreamCallback LutCallback, THTTPStreamCallback IconCallback,
                                const TLifeWatch& Owner);
  // Complete status-200 bodies of at most MaxLutStorageDownloadBytes; null
  // otherwise, and Failure (when given) gets the cause and the address
  // (empty when cancelled).
  std::unique_ptr<TMemoryStream> LutStorageDownloadLut(int32_t Id, const std::string& Email,
                                                       const TStop& Stop = {}, TLutStorageFailure* Failure = nullptr,
                                                       const THttpProgress& Progress = {});
  std::unique_ptr<TMemoryStream> LutStorageDownloadPreset(int32_t Id, const std::string& Email,
                                                          const TStop& Stop = {}, TLutStorageFailure* Failure = nullptr,
                                                          const THttpProgress& Progress = {});
  // Downloads the LUT and reads it with the ".krs" stream reader into Lut;
  // false with a message, Lut unchanged, when either fails.
  bool LutStorageLoadLut(int32_t Id, const std::string& Email, T3DLut& Lut, const TStop& Stop = {});
  bool LutStorageDeleteLut(int32_t Id, const std::string& Email, const TStop& Stop = {});
  // Failure, when given, gets the cause and address of a failed request.
  bool LutStorageDownloadMobileImage(const std::string& Email, const std::string& FileName, bool ShowErrors,
                                     const TStop& Stop = {}, TLutStorageFailure* Failure = nullptr);
  void LutStorageReportUse(int32_t Id, const std::string& Email);
  // Failure, when given, gets the cause and address of a failed request.
  int32_t LutStorageSubmit(const TLutStorageSubmission& Data, const TStop& Stop = {},
                           TLutStorageFailure* Failure = nullptr);
  // The multipart body of an upload (the boundary given).
  std::string LutStorageSubmitBody(const TLutStorageSubmission& Data, const std::string& LutBytes,
                                   const std::string& PresetBytes, const std::string& Boundary) const;

  TLutStorageState& State() const { return FState; }

 private:
  std::unique_ptr<TMemoryStream> Download(const std::string& Url, const TStop& Stop, TLutStorageFailure* Failure,
                                          const THttpProgress& Progress);
  THttpRequests& FHttp;
  TLutStorageState& FState;
  const TPreferences& FPrefs;
};

// Appends one text part of a multipart body.
void LutStorageAddFormField(std::string& Body, const std::string& Boundary, const std::string& Name,
                            const std::string& Value);

}  // namespace kromel
