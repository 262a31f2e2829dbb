// The online commands of the main window: "Visit site...", "Upload 3DLUT to
// Online Huevault...", the update check, the usage statistics at exit and
// "Import image from Kromel mobile". They reach the library through a
// TOnlineService (the program's HTTPS requests, made at start and shut
// down at exit) and use no widgets: the window hands them the opener of
// web pages through their hooks, and the upload's window runs around its
// dialog. Nothing is sent unless the user set an https:// library address
// in Preferences; a command then says once that none is configured.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/life_token.h"
#include "session/lut_submit_model.h"
#include "session/online_service.h"

namespace kromel {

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
  // Service is not owned and must outlive the commands.
  TOnlineCommands(TSessionRoot& Root, TOnlineService& Service);
  ~TOnlineCommands();
  TOnlineCommands(const TOnlineCommands&) = delete;
  TOnlineCommands& operator=(const TOnlineCommands&) = delete;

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
  TOnlineService& FService;
  double FStart = 0;
  TLifeToken FLife;
  std::shared_ptr<TOnlineCommands*> FHandle = std::make_shared<TOnlineCommands*>(this);
};

}  // namespace kromel
