/*
 * Owns the HTTPS requests and the library client built on them, and answers the online service
 * interface by forwarding to one or the other. The client holds a reference to the requests, so
 * the two are always replaced together through ResetHttp. The failure structs of the client's
 * submit and mobile-image calls are flattened here into a plain detail text for the caller.
 */
#include "windows/online/lut_storage_service.h"

#include "session/session_root.h"
#include "windows/online/lut_library.h"

namespace kromel {

// FHttp is still null here, so ResetHttp shuts nothing down and only builds the first pair.
TLutStorageService::TLutStorageService(TSessionRoot& Root, THttpOptions Options) : FRoot(Root) {
  ResetHttp(std::move(Options));
}

// Old requests are shut down first, then the client is dropped before FHttp is replaced, because
// the client keeps a reference to *FHttp. The new client reads the root's library state and
// preferences through references.
void TLutStorageService::ResetHttp(THttpOptions Options) {
  if (FHttp) FHttp->Shutdown();
  FClient.reset();
  FHttp = std::make_unique<THttpRequests>(std::move(Options));
  FClient = std::make_unique<TLutStorageClient>(*FHttp, FRoot.LutStorage, FRoot.Settings.Preferences);
}

bool TLutStorageService::Configured() const { return FClient->Configured(); }

std::string TLutStorageService::EndpointUrl(const std::string& Endpoint) const {
  return FClient->EndpointUrl(Endpoint);
}

bool TLutStorageService::Login() { return LoginToLutStorage(FRoot, *FClient); }

// Detail is overwritten on every call with whatever the client left in Failure.Detail; it starts
// empty, so a call that never fills it leaves Detail empty.
int32_t TLutStorageService::SubmitUpload(const TLutStorageSubmission& Data, const TStop& Stop,
                                         std::string& Detail) {
  TLutStorageFailure Failure;
  const int32_t Result = FClient->LutStorageSubmit(Data, Stop, &Failure);
  Detail = Failure.Detail;
  return Result;
}

bool TLutStorageService::DownloadMobileImage(const std::string& Email, const std::string& File, const TStop& Stop,
                                             std::string& Detail) {
  TLutStorageFailure Failure;
  // Errors are always shown to the user on this path (ShowErrors is true).
  const bool Ok = FClient->LutStorageDownloadMobileImage(Email, File, true, Stop, &Failure);
  Detail = Failure.Detail;
  return Ok;
}

bool TLutStorageService::GetInThread(const std::string& Url, std::function<void(const std::string& Text)> Reply,
                                     const TLifeWatch& Owner) {
  return FHttp->HTTPGetInThread(
      Url,
      [Reply = std::move(Reply)](const std::string& Text) {
        Reply(Text);
        return true;
      },
      Owner);
}

bool TLutStorageService::PostInThread(const std::string& Url, const std::vector<std::string>& Fields) {
  return FHttp->PostInThread(Url, Fields, nullptr);
}

void TLutStorageService::ReportUse(int32_t Id, const std::string& Email) { FClient->LutStorageReportUse(Id, Email); }

void TLutStorageService::WaitIdle(std::chrono::milliseconds Limit) { FHttp->WaitIdle(Limit); }

void TLutStorageService::Shutdown() { FHttp->Shutdown(); }

}  // namespace kromel
