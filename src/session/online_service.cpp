/*
 * Runs the library's long requests as session jobs. The overloads without progress wrap Work so
 * that it ignores progress, and the TSessionRoot overloads take the session's RunJob and Progress.
 * All of them end in the one that ties the stop check to the job's Cancel.
 */
#include "session/online_service.h"

#include <algorithm>

#include "session/session_core.h"
#include "session/session_root.h"

namespace kromel {

bool RunLutStorageJob(const std::function<bool(const std::function<void()>&)>& RunJob, TJobProgress* Progress,
                      const std::string& Label, const std::function<void(const TOnlineService::TStop& Stop)>& Work) {
  return RunLutStorageJob(RunJob, Progress, Label,
                          [&Work](const TOnlineService::TStop& Stop, const TTransferProgress&) { Work(Stop); });
}

bool RunLutStorageJob(const std::function<bool(const std::function<void()>&)>& RunJob, TJobProgress* Progress,
                      const std::string& Label,
                      const std::function<void(const TOnlineService::TStop& Stop, const TTransferProgress& Moved)>& Work) {
  bool Cancelled = false;
  bool Threw = false;
  // Exceptions from Work are caught inside the job, so they never leave RunJob; they only make the
  // job and the result fail.
  const auto Job = [&] {
    TJobScope Scope(Progress, Label);
    try {
      Work([&Scope] { return Scope.Cancelled(); },
           [&Scope](int64_t Done, int64_t Total) {
             // An unknown Total (0) moves nothing; otherwise the fraction is capped at 1, so 3000
             // of 12000 bytes gives 0.25.
             if (Total > 0) Scope.Step(std::min(1.0, double(Done) / double(Total)));
           });
    } catch (...) {
      Threw = true;
    }
    Cancelled = Scope.Cancelled();
    Scope.Succeed(!Cancelled && !Threw);
  };
  // Without RunJob, the job runs inline and counts as run.
  const bool Ran = RunJob ? RunJob(Job) : (Job(), true);
  return Ran && !Threw && !Cancelled;
}

bool RunLutStorageJob(TSessionRoot& Root, const std::string& Label,
                      const std::function<void(const TOnlineService::TStop&)>& Work) {
  return RunLutStorageJob(Root, Label,
                          [&Work](const TOnlineService::TStop& Stop, const TTransferProgress&) { Work(Stop); });
}

bool RunLutStorageJob(TSessionRoot& Root, const std::string& Label,
                      const std::function<void(const TOnlineService::TStop&, const TTransferProgress&)>& Work) {
  TKromelSession* S = Root.Session.get();
  std::function<bool(const std::function<void()>&)> Run;
  // With no session, Run stays empty and the work runs inline without progress.
  if (S != nullptr) Run = [S](const std::function<void()>& W) { return S->RunJob(W); };
  return RunLutStorageJob(Run, S != nullptr ? S->Progress : nullptr, Label, Work);
}

}  // namespace kromel
