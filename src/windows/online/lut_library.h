// The online library as the LUT manager uses it: listings, pictures,
// downloads and deletions through the library client. The waits run as
// jobs of the root's session (progress and Cancel; the window keeps
// answering); the background answers reach the manager on the main thread
// only while this object lives.
#pragma once
#include <functional>
#include <string>

#include "session/lut_manager.h"
#include "windows/online/lut_storage.h"

namespace kromel {

class TSessionRoot;

// Where the client and the requests are: each getter answers null once
// they are gone (the program's end).
struct TLutStorageLink {
  std::function<TLutStorageClient*()> Client;
  std::function<THttpRequests*()> Http;
  // Opens a web page in the browser (http and https only).
  std::function<bool(const std::string& Url)> OpenWebPage;
};

// A listing reply (the URL, 0xF8, the text) as the manager takes it.
TLutListing ReadLutListing(const std::string& Reply);

// Logs in with the account of the preferences, as a job; an account without
// e-mail or password is said once and nothing is sent.
bool LoginToLutStorage(TSessionRoot& Root, TLutStorageClient& Client);

class TLutStorageLibrary : public TLutLibrary {
 public:
  TLutStorageLibrary(TSessionRoot& Root, TLutStorageLink Link);

  bool HasPassword() const override;
  bool LoggedIn() const override;
  void Logout() override;
  bool Login() override;
  bool Browse(const std::string& Folder, std::function<void(const TLutListing&)> Done) override;
  bool RequestPreview(const TOnlineLutRecord& Record, std::function<void(const std::string& Bytes)> Done) override;
  int32_t RequestsAlive() const override;
  bool Download(int32_t Id, bool WithPreset, std::string& Lut, std::string& Preset) override;
  bool Delete(int32_t Id) override;
  bool OpenWebPage(const std::string& Url) override;

 private:
  // The client when a library is set (else said once, null).
  TLutStorageClient* Configured() const;
  const std::string& Email() const;
  TSessionRoot& FRoot;
  TLutStorageLink FLink;
  TLifeToken FLife;
};

}  // namespace kromel
