// The online commands of the main window: "Visit site...", "Upload 3DLUT to
// Online Huevault...", the update check, the usage statistics at exit and
// "Import image from Kromel mobile". TOnlineCommands holds the program's
// HTTPS requests (made at start, shut down at exit) and the library client;
// it uses no widgets: the window hands it the opener of web pages through
// its hooks, and the upload's window runs around its dialog. Nothing is sent unless the user set an https://
// library address in Preferences; a command then says once that none is
// configured.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "session/lut_submit_model.h"
#include "windows/online/http_requests.h"
#include "windows/online/lut_storage.h"

namespace kromel {

class TKromelMainForm;
class TSessionRoot;

// A web page for the browser: http:// or https:// with a host, no blanks
// or control characters.
bool IsWebPageUrl(const std::string& Url);
// "https://host[:port]/" of the library address; empty when it has none.
std::string SiteOfUrl(const std::string& Url);
// The name of the running system (uname), e.g. "Linux".
std::string SystemName();

class TOnlineCommands {
 public:
  explicit TOnlineCommands(TSessionRoot& Root, THttpOptions Options = {});
  ~TOnlineCommands();
  TOnlineCommands(const TOnlineCommands&) = delete;
  TOnlineCommands& operator=(const TOnlineCommands&) = delete;

  // New requests with Options (tests: the loopback server's CA).
  void ResetHttp(THttpOptions Options);
  THttpRequests& Http() { return *FHttp; }
  TLutStorageClient& Client() { return *FClient; }
  // Points to this object while it lives, then to null (for those that may
  // outlive it, as the LUT manager's library).
  std::shared_ptr<TOnlineCommands* const> Handle() const { return FHandle; }

  // ---- hooks
  // Starts Program with Args without waiting; false when it could not.
  std::function<bool(const std::string& Program, const std::vector<std::string>& Args)> StartProgram;
  // The time in date-time units (days).
  std::function<double()> Now;

  // ---- commands
  // Opens Url in the browser through "xdg-open" (argument vector); a page
  // that is not http/https is refused with a message.
  bool OpenWebPage(const std::string& Url);
  bool VisitSite();
  // The terms page of the library.
  bool OpenTerms();
  // The upload in the two halves the dialog's row runs around the dialog:
  // before it, the library and the login (false: it stays closed); after
  // OK, the LUT and the preset written to private temporary files, the
  // upload as a job, its result told, the files removed (true when the
  // library took the LUT).
  bool BeginUpload();
  bool FinishUpload(const TLutSubmitModel& Model);
  // The update check ("checkupdate.php"), at most once a day; true when
  // the request went out. Silent without a library.
  bool CheckForUpdate();
  void UpdateCheckReply(const std::string& Text);
  // The statistics' fields in order (statistics on).
  std::vector<std::string> UsageStatisticsFields() const;
  // At exit: posts the fields when statistics are on and the library is
  // https://, waiting at most Wait for the reply. True when it was sent.
  bool SendUsageStatistics(std::chrono::milliseconds Wait = std::chrono::milliseconds(2000));
  // "Import image from Kromel mobile".
  bool ImportMobileImage();
  // Cancels and joins every request (at exit).
  void Shutdown();

 private:
  // Logs in unless a session exists; false (said) without e-mail and
  // password or when the login failed.
  bool EnsureLogin();
  TSessionRoot& FRoot;
  std::unique_ptr<THttpRequests> FHttp;
  std::unique_ptr<TLutStorageClient> FClient;
  double FStart = 0;
  TLifeToken FLife;
  std::shared_ptr<TOnlineCommands*> FHandle = std::make_shared<TOnlineCommands*>(this);
};

// The menu items of the online commands in the window's menus.
void AddOnlineMenus(TKromelMainForm& Form, TOnlineCommands& Online);

}  // namespace kromel
