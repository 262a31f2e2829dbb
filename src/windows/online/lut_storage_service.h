// The program's online service: the online commands' requests through the
// HTTPS requests and the library client, which it owns. Made at start,
// shut down at exit.
#pragma once
#include <memory>

#include "session/online_service.h"
#include "windows/online/http_requests.h"
#include "windows/online/lut_storage.h"

namespace kromel {

class TSessionRoot;

class TLutStorageService : public TOnlineService {
 public:
  explicit TLutStorageService(TSessionRoot& Root, THttpOptions Options = {});
  TLutStorageService(const TLutStorageService&) = delete;
  TLutStorageService& operator=(const TLutStorageService&) = delete;

  // New requests with Options (tests: the loopback server's CA).
  void ResetHttp(THttpOptions Options);
  THttpRequests& Http() { return *FHttp; }
  TLutStorageClient& Client() { return *FClient; }

  bool Configured() const override;
  std::string EndpointUrl(const std::string& Endpoint) const override;
  bool Login() override;
  int32_t SubmitUpload(const TLutStorageSubmission& Data, const TStop& Stop, std::string& Detail) override;
  bool DownloadMobileImage(const std::string& Email, const std::string& File, const TStop& Stop,
                           std::string& Detail) override;
  bool GetInThread(const std::string& Url, std::function<void(const std::string& Text)> Reply,
                   const TLifeWatch& Owner) override;
  bool PostInThread(const std::string& Url, const std::vector<std::string>& Fields) override;
  void ReportUse(int32_t Id, const std::string& Email) override;
  void WaitIdle(std::chrono::milliseconds Limit) override;
  void Shutdown() override;

 private:
  TSessionRoot& FRoot;
  std::unique_ptr<THttpRequests> FHttp;
  std::unique_ptr<TLutStorageClient> FClient;
};

}  // namespace kromel
