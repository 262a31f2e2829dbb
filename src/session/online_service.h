// The online library as the online commands reach it: the few requests
// they make, behind an interface the windows' HTTP layer implements (the
// program's) and tests replace. The waits take a stop check and run as
// jobs of the session (RunLutStorageJob), so the window keeps answering.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/life_token.h"
#include "session/job_progress.h"

namespace kromel {

class TSessionRoot;

// An upload: the LUT and preset files already written, and the fields sent
// with them.
struct TLutStorageSubmission {
  std::string LutFile, PresetFile;
  std::string LutName, ShortName, AuthorName, Email, AutoTags, ManualTags, Comment;
  int32_t AccessLevel = 0;
  std::string InputCurve, Folder;
};

class TOnlineService {
 public:
  // True once the request should end.
  using TStop = std::function<bool()>;
  virtual ~TOnlineService() = default;
  // The library's address is set and is https://; else says so once and
  // answers false.
  virtual bool Configured() const = 0;
  // The library's address + Endpoint.
  virtual std::string EndpointUrl(const std::string& Endpoint) const = 0;
  // Logs in with the account of the preferences, as a job; an account
  // without e-mail or password is said once and nothing is sent.
  virtual bool Login() = 0;
  // Sends the upload: the library's code (above 0 when it took the LUT,
  // -999 when it did not answer); Detail gets the cause and address of a
  // request that failed.
  virtual int32_t SubmitUpload(const TLutStorageSubmission& Data, const TStop& Stop, std::string& Detail) = 0;
  // The account's mobile image into File; false when none came (Detail as
  // above).
  virtual bool DownloadMobileImage(const std::string& Email, const std::string& File, const TStop& Stop,
                                   std::string& Detail) = 0;
  // GET of Url on a thread of its own; Reply gets the text on the main
  // thread while Owner lives. True when the request went out.
  virtual bool GetInThread(const std::string& Url, std::function<void(const std::string& Text)> Reply,
                           const TLifeWatch& Owner) = 0;
  // Form POST of the name=value lines on a thread of its own; true when it
  // went out.
  virtual bool PostInThread(const std::string& Url, const std::vector<std::string>& Fields) = 0;
  // Tells the library that its LUT Id is in use (only a positive id goes).
  virtual void ReportUse(int32_t Id, const std::string& Email) = 0;
  // Waits up to Limit until no background request is under way.
  virtual void WaitIdle(std::chrono::milliseconds Limit) = 0;
  // Cancels every request under way and joins their threads.
  virtual void Shutdown() = 0;
};

// Bytes moved so far and the whole size (0 while unknown).
using TTransferProgress = std::function<void(int64_t Done, int64_t Total)>;

// Runs Work as a job through RunJob (TKromelSession::RunJob, or inline when
// empty) under Label with Progress, its stop check tied to the job's
// Cancel; false when it was cancelled or threw.
bool RunLutStorageJob(const std::function<bool(const std::function<void()>&)>& RunJob,
                      TJobProgress* Progress, const std::string& Label,
                      const std::function<void(const TOnlineService::TStop& Stop)>& Work);
// The same, Work also given the job's progress for a transfer.
bool RunLutStorageJob(const std::function<bool(const std::function<void()>&)>& RunJob,
                      TJobProgress* Progress, const std::string& Label,
                      const std::function<void(const TOnlineService::TStop& Stop, const TTransferProgress& Moved)>& Work);
// The same as a job of Root's session, with its progress and Cancel.
bool RunLutStorageJob(TSessionRoot& Root, const std::string& Label,
                      const std::function<void(const TOnlineService::TStop&)>& Work);
bool RunLutStorageJob(TSessionRoot& Root, const std::string& Label,
                      const std::function<void(const TOnlineService::TStop&, const TTransferProgress&)>& Work);

}  // namespace kromel
