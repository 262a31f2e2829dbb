/*
 * Runs HTTPS requests through libcurl, either on the caller's thread or as jobs for a pool of
 * worker threads whose results are posted to the main thread. PerformWith makes one try with an
 * idle timeout and a stop test, and GetWithRetriesWith repeats it up to three times. TCore holds
 * the queue, counters and stop flag, and every posted delivery shares it by pointer. Shutdown sets
 * the flag, which ends transfers at their next poll, joins the workers and turns later deliveries
 * into no-ops. Failures carry a THttpFailure code that HttpFailureText turns into translated text.
 */
#include "windows/online/http_requests.h"

#include <curl/curl.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "foundation/debug_log.h"
#include "platform/kromel_thread.h"
#include "platform/main_thread.h"
#include "platform/message_sink.h"
#include "platform/translate.h"

namespace kromel {

using namespace std::chrono_literals;

// Also put in front of the refused URL in a NotHttps reply's Error.
std::string HttpsOnlyText() {
  return _("Only secure (https://) addresses can be used for the online library: ");
}

// Normalises line ends: each CR, LF or CRLF becomes one LF, and a last line without an end gets
// one. For example "a\r\nb" gives "a\nb\n", "a\n" stays "a\n", and an empty body stays empty.
std::string HttpReplyText(const std::string& Body) {
  std::string Out;
  Out.reserve(Body.size() + 1);
  std::size_t I = 0;
  while (I < Body.size()) {
    const std::size_t E = Body.find_first_of("\r\n", I);
    if (E == std::string::npos) {
      Out.append(Body, I, std::string::npos);
      Out += '\n';
      break;
    }
    Out.append(Body, I, E - I);
    Out += '\n';
    I = E + 1;
    // A CR followed by LF is one line end, so the LF is skipped; a lone CR still ends a line.
    if (Body[E] == '\r' && I < Body.size() && Body[I] == '\n') ++I;
  }
  return Out;
}

// Keeps letters, digits and - . _ ~ and writes every other byte as % and two uppercase hex digits,
// so a space becomes %20 and "a=b" becomes a%3Db. The bytes of multibyte UTF-8 text are encoded
// one by one.
std::string PercentEncode(const std::string& Value) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string Out;
  for (const char Ch : Value) {
    // Cast so a byte above 127 indexes the table by its 0 to 255 value and not as a negative char.
    const unsigned char C = static_cast<unsigned char>(Ch);
    if ((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-' ||
        C == '.' || C == '_' || C == '~') {
      Out += Ch;
    } else {
      Out += '%';
      Out += Hex[C >> 4];
      Out += Hex[C & 15];
    }
  }
  return Out;
}

// Turns each % followed by two hex digits of either case into that byte, so "a%2fb" gives "a/b". A
// % without two valid digits after it, as in "100%" or "%zz", is copied as it stands. A plus sign
// is not turned into a space.
std::string PercentDecode(const std::string& Text) {
  const auto HexValue = [](char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    return -1;
  };
  std::string Out;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == '%' && I + 2 < Text.size() + 0 && HexValue(Text[I + 1]) >= 0 &&
        HexValue(Text[I + 2]) >= 0) {
      Out += static_cast<char>(HexValue(Text[I + 1]) * 16 + HexValue(Text[I + 2]));
      I += 2;
    } else {
      Out += Text[I];
    }
  }
  return Out;
}

// Waits in steps of at most 10 ms, so Stop is seen within about 10 ms. Returns false as soon as
// Stop reports true, even before any waiting, and true once Duration has passed, so a zero
// Duration returns at once unless stopped.
bool THttpTimer::Sleep(std::chrono::milliseconds Duration, const TStop& Stop) {
  const TTimePoint End = Now() + Duration;
  for (;;) {
    if (Stop && Stop()) return false;
    const TTimePoint T = Now();
    if (T >= End) return true;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(End - T, 10ms));
  }
}

namespace {

// As ParseJsonObject; Why says what was wrong with a text that gave null.
std::unique_ptr<nlohmann::json> ParseJsonReply(const std::string& Text, bool WrapArray, std::string& Why) {
  std::string T = Text;
  // A top-level array is wrapped as the "array" member of an object so it passes the object check
  // below: "[1,2]" becomes {"array":[1,2]}. Only a '[' in the very first place counts, so an array
  // after leading white space is not wrapped and is refused.
  if (WrapArray && !T.empty() && T[0] == '[') T = "{\"array\":" + T + "}";
  nlohmann::json J;
  try {
    J = nlohmann::json::parse(T);
  } catch (const std::exception& E) {
    Why = E.what();
    return nullptr;
  }
  // Scalars and unwrapped arrays are refused too, so callers get null for anything but an object.
  if (!J.is_object()) {
    Why = "not a JSON object";
    return nullptr;
  }
  return std::make_unique<nlohmann::json>(std::move(J));
}

}  // namespace

// Same as ParseJsonReply, with the reason dropped.
std::unique_ptr<nlohmann::json> ParseJsonObject(const std::string& Text, bool WrapArray) {
  std::string Why;
  return ParseJsonReply(Text, WrapArray, Why);
}

// Everything before the first '?', or the whole URL when it has none.
std::string UrlWithoutQuery(const std::string& Url) { return Url.substr(0, Url.find('?')); }

// None and Cancelled give an empty text, which HttpFailureDetail leaves out. Other falls out of
// the switch and shows the transfer's own error text.
std::string HttpFailureText(const THttpReply& Reply) {
  switch (Reply.Failure) {
    case THttpFailure::None:
    case THttpFailure::Cancelled: return {};
    case THttpFailure::NotHttps: return HttpsOnlyText();
    case THttpFailure::TimedOut: return _("The server did not answer in time.");
    case THttpFailure::Connect: return _("No connection could be made to the server.");
    case THttpFailure::Certificate: return _("The server's certificate is not trusted.");
    case THttpFailure::HostName: return _("The server's certificate is for another host name.");
    case THttpFailure::Redirect: return _("The server redirected the request; redirects are refused.");
    case THttpFailure::Status: return _("The server answered with status ") + std::to_string(Reply.Status) + ".";
    case THttpFailure::Truncated: return _("The reply was cut short.");
    case THttpFailure::TooLarge: return _("The reply was larger than allowed.");
    case THttpFailure::Other: break;
  }
  return _("The connection failed: ") + PlainServerText(Reply.Error);
}

// The cause line, if there is one, then the address line with the query cut off.
std::string HttpFailureDetail(const THttpReply& Reply, const std::string& Url) {
  const std::string Cause = HttpFailureText(Reply);
  return (Cause.empty() ? std::string() : Cause + "\n") + _("Address: ") + PlainServerText(UrlWithoutQuery(Url));
}

std::string HttpFailureMessage(const std::string& What, const THttpReply& Reply, const std::string& Url) {
  return What + "\n" + HttpFailureDetail(Reply, Url);
}

// ---------------------------------------------------------------- threads

namespace {

// One thread of the pool: takes the queued requests one after the other.
class THttpWorker : public TKromelThread {
 public:
  explicit THttpWorker(THttpRequests::TCore& Core) : FCore(Core) {}
  // A worker only posts to the main thread, never waits on it: it is
  // joined without running the main thread's queue.
  ~THttpWorker() override {
    Terminate();
    Join();
  }

 protected:
  void Execute() override;

 private:
  THttpRequests::TCore& FCore;
};

}  // namespace

// The pool: a worker is made only when every one is busy, and all of them
// live until the shutdown joins them.
struct THttpRequests::TCore {
  // A queued piece of work. Counted says whether it is included in the Counted total while it is
  // queued or running.
  struct TJob {
    std::function<void(const THttpTimer::TStop&)> Work;
    bool Counted = false;
  };
  // Guards Queue, Workers, Idle and Live.
  std::mutex Lock;
  // Wakes waiting workers for a new job or for the shutdown.
  std::condition_variable Wake;
  // Signalled whenever a job ends, for WaitIdle.
  std::condition_variable Changed;
  std::deque<TJob> Queue;
  std::vector<std::unique_ptr<THttpWorker>> Workers;
  // Workers waiting for a job; StartThread compares this with the queue length.
  int32_t Idle = 0;
  // Jobs queued or running.
  int32_t Live = 0;
  // Counted jobs queued or running, read without the lock by HTTPThreadCount.
  std::atomic<int32_t> Counted{0};
  // Total requests started, for RequestCount.
  std::atomic<int64_t> Requests{0};
  // Set by Shutdown and read by every stop test and by posted deliveries.
  std::atomic<bool> Stopping{false};
};

namespace {

// Each pass counts the worker as idle while it waits, takes the front job and runs it unlocked, so
// other workers and StartThread can use the lock meanwhile. A worker leaves only when it is woken
// with the queue empty and Stopping set. If jobs are still queued after the stop, it keeps taking
// them, and they see the stop at their first check.
void THttpWorker::Execute() {
  // The jobs' stop test covers only the pool's shutdown, since pooled jobs get no caller stop.
  const THttpTimer::TStop Stop = [this] { return FCore.Stopping.load(); };
  std::unique_lock<std::mutex> Guard(FCore.Lock);
  for (;;) {
    ++FCore.Idle;
    FCore.Wake.wait(Guard, [this] { return !FCore.Queue.empty() || FCore.Stopping.load(); });
    --FCore.Idle;
    if (FCore.Queue.empty()) return;
    THttpRequests::TCore::TJob Job = std::move(FCore.Queue.front());
    FCore.Queue.pop_front();
    Guard.unlock();
    try {
      // Anything a job throws is swallowed, so the worker and the counts below stay intact.
      Job.Work(Stop);
    } catch (...) {
    }
    // Drops the job's captured state before the lock is taken again, so its destructors don't run
    // under the lock.
    Job.Work = nullptr;
    // Under the lock, with the return to the idle ones: a request started
    // once this one is no longer counted finds this worker free.
    Guard.lock();
    if (Job.Counted) FCore.Counted.fetch_sub(1);
    --FCore.Live;
    FCore.Changed.notify_all();
  }
}

std::once_flag CurlStarted;

// One timer, made on first use, for all requests whose options bring none.
std::shared_ptr<THttpTimer> DefaultTimer() {
  static const auto Timer = std::make_shared<THttpTimer>();
  return Timer;
}

// Per-transfer state shared by the write and progress callbacks through their user pointer. It
// lives on PerformWith's stack for the whole transfer.
struct TTransfer {
  std::string Body;
  int64_t MaxBytes = MaxHttpReplyBytes;
  bool TooBig = false;
  // Bytes moved either way, as the transfer reports them.
  int64_t Moved = 0;
  // Download count at the last progress report, so the same count is not reported twice.
  int64_t Received = 0;
  // Point into PerformWith's arguments and are null-checked before use.
  const THttpTimer::TStop* Stop = nullptr;
  const THttpProgress* Progress = nullptr;
};

// libcurl treats a return smaller than the bytes given as a write error and stops the transfer;
// TooBig tells PerformWith that the error came from the cap. Example: with MaxBytes 100, 90 bytes
// held and 20 more offered, 110 > 100, so none of the 20 is kept.
size_t WriteBody(char* Data, size_t Size, size_t Count, void* User) {
  auto* T = static_cast<TTransfer*>(User);
  const size_t N = Size * Count;
  if (int64_t(T->Body.size() + N) > T->MaxBytes) {
    T->TooBig = true;
    return 0;
  }
  T->Body.append(Data, N);
  return N;
}

// A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which PerformWith reports
// as Cancelled. Moved sums both directions, so upload alone also restarts PerformWith's idle
// timeout. Progress is called only when the downloaded count changed, and DlTotal is 0 while the
// size is unknown.
int TransferProgress(void* User, curl_off_t DlTotal, curl_off_t DlNow, curl_off_t, curl_off_t UlNow) {
  auto* T = static_cast<TTransfer*>(User);
  if (T->Stop != nullptr && *T->Stop && (*T->Stop)()) return 1;
  const int64_t Moved = int64_t(DlNow) + int64_t(UlNow);
  if (Moved != T->Moved) {
    T->Moved = Moved;
    if (T->Progress != nullptr && *T->Progress && int64_t(DlNow) != T->Received) (*T->Progress)(DlNow, DlTotal);
    T->Received = DlNow;
  }
  return 0;
}

// Tells a host name mismatch from other certificate refusals by words in the TLS error text. Text
// with none of them means Certificate.
THttpFailure CertificateFailure(const char* Detail) {
  const std::string D = Detail;
  // The TLS layer names a certificate for another host this way.
  if (D.find("host name") != std::string::npos || D.find("subject name") != std::string::npos ||
      D.find("hostname") != std::string::npos)
    return THttpFailure::HostName;
  return THttpFailure::Certificate;
}

// Makes one try at a request. The URL is refused before any handle is made unless IsHttpsUrl
// accepts it, and libcurl is limited to https as well. The multi interface runs the transfer so
// the loop can test Stop and the idle timeout between polls.
THttpReply PerformWith(const THttpOptions& Options, const THttpRequest& Request, std::chrono::milliseconds Timeout,
                       const THttpTimer::TStop& Stop) {
  // Options without a timer use the shared default.
  THttpTimer& Timer = Options.Timer != nullptr ? *Options.Timer : *DefaultTimer();
  THttpReply Reply;
  if (!IsHttpsUrl(Request.Url)) {
    Reply.Error = HttpsOnlyText() + Request.Url;
    Reply.Failure = THttpFailure::NotHttps;
    return Reply;
  }
  CURL* Easy = curl_easy_init();
  CURLM* Multi = curl_multi_init();
  curl_slist* Headers = nullptr;
  if (Easy == nullptr || Multi == nullptr) {
    if (Easy != nullptr) curl_easy_cleanup(Easy);
    if (Multi != nullptr) curl_multi_cleanup(Multi);
    // Handle creation failed; this is reported like a missing connection.
    Reply.Error = "No internet";
    Reply.Failure = THttpFailure::Other;
    return Reply;
  }
  TTransfer T;
  T.Stop = &Stop;
  T.MaxBytes = Request.MaxBytes;
  T.Progress = &Request.Progress;
  // libcurl writes its detailed error text here. The buffer is zeroed so that an empty first byte
  // means no detail.
  char Detail[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(Easy, CURLOPT_ERRORBUFFER, Detail);
  curl_easy_setopt(Easy, CURLOPT_URL, Request.Url.c_str());
  curl_easy_setopt(Easy, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(Easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // Redirects are not followed; a 3xx reply ends as a Redirect failure below.
  curl_easy_setopt(Easy, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals, which is needed when it runs on worker threads.
  curl_easy_setopt(Easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(Easy, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 makes libcurl check that the certificate matches the host name; CertificateFailure sorts out
  // a mismatch.
  curl_easy_setopt(Easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!Options.CaFile.empty()) curl_easy_setopt(Easy, CURLOPT_CAINFO, Options.CaFile.c_str());
  // The loopback never goes through a proxy.
  curl_easy_setopt(Easy, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
  curl_easy_setopt(Easy, CURLOPT_USERAGENT, "Kromel");
  curl_easy_setopt(Easy, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(Easy, CURLOPT_WRITEDATA, &T);
  // A body announced over the cap is refused before it comes.
  curl_easy_setopt(Easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(Request.MaxBytes));
  // Progress callbacks are off by default; TransferProgress needs them for Stop and for the idle
  // timeout.
  curl_easy_setopt(Easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(Easy, CURLOPT_XFERINFOFUNCTION, TransferProgress);
  curl_easy_setopt(Easy, CURLOPT_XFERINFODATA, &T);
  // Without keep-alive, the connection is closed after the reply and not reused.
  if (!Request.KeepAlive) {
    curl_easy_setopt(Easy, CURLOPT_FORBID_REUSE, 1L);
    Headers = curl_slist_append(Headers, "Connection: close");
  }
  // The caller's headers follow the Connection line in the list libcurl sends.
  for (const std::string& H : Request.Headers) Headers = curl_slist_append(Headers, H.c_str());
  if (Request.Post) {
    curl_easy_setopt(Easy, CURLOPT_POST, 1L);
    // libcurl does not copy POSTFIELDS, so Request.Body must outlive the transfer; it does, since
    // Request is held until PerformWith returns.
    curl_easy_setopt(Easy, CURLOPT_POSTFIELDS, Request.Body.data());
    curl_easy_setopt(Easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(Request.Body.size()));
    if (!Request.ContentType.empty())
      Headers = curl_slist_append(Headers, ("Content-Type: " + Request.ContentType).c_str());
    // An empty Expect header keeps libcurl from waiting for a 100-continue answer before it sends
    // the body.
    Headers = curl_slist_append(Headers, "Expect:");
  }
  curl_easy_setopt(Easy, CURLOPT_HTTPHEADER, Headers);
  curl_multi_add_handle(Multi, Easy);

  // The try ends when nothing moved for Timeout, however long it has run.
  THttpTimer::TTimePoint Deadline = Timer.Now() + Timeout;
  int64_t Moved = 0;
  CURLcode Result = CURLE_OK;
  bool Finished = false;
  // Each pass drives the transfer and reads any finished message, then checks Stop and the idle
  // time before it waits for activity.
  for (;;) {
    int Running = 0;
    curl_multi_perform(Multi, &Running);
    int Left = 0;
    while (CURLMsg* Msg = curl_multi_info_read(Multi, &Left))
      if (Msg->msg == CURLMSG_DONE) {
        Result = Msg->data.result;
        Finished = true;
      }
    // Running 0 without a DONE message leaves Finished false and ends in the No internet branch.
    if (Finished || Running == 0) break;
    if (Stop && Stop()) {
      Reply.Error = "Cancelled";
      Reply.Failure = THttpFailure::Cancelled;
      break;
    }
    const THttpTimer::TTimePoint Now = Timer.Now();
    // Any byte moved in either direction restarts the Timeout window. With 3000 ms, a slow
    // download that moves something every second never times out.
    if (T.Moved != Moved) {
      Moved = T.Moved;
      Deadline = Now + Timeout;
    } else if (Now >= Deadline) {
      Reply.Error = "Timed out";
      Reply.Failure = THttpFailure::TimedOut;
      break;
    }
    // Waits for socket activity or the timer's poll interval, whichever comes first, which bounds
    // how late Stop and the deadline are seen.
    curl_multi_poll(Multi, nullptr, 0, static_cast<int>(Timer.PollInterval().count()), nullptr);
  }
  if (Finished) {
    if (Result == CURLE_OK) {
      // Complete means a whole reply arrived, whatever its status; a 404 is Complete with Failure
      // Status.
      Reply.Complete = true;
      curl_easy_getinfo(Easy, CURLINFO_RESPONSE_CODE, &Reply.Status);
      Reply.Body = std::move(T.Body);
      // The last step of a transfer: the whole body.
      if (Request.Progress && T.Received != int64_t(Reply.Body.size()))
        Request.Progress(int64_t(Reply.Body.size()), int64_t(Reply.Body.size()));
      // Any status but 200, including other 2xx codes, is a failure. A 3xx status is named
      // Redirect because redirects are not followed.
      if (Reply.Status != 200)
        Reply.Failure = Reply.Status >= 300 && Reply.Status < 400 ? THttpFailure::Redirect : THttpFailure::Status;
    } else if (T.TooBig || Result == CURLE_FILESIZE_EXCEEDED) {
      // Reached when WriteBody hit the cap or libcurl refused an announced size.
      Reply.Error = "Reply too large";
      Reply.TooLarge = true;
      Reply.Failure = THttpFailure::TooLarge;
    } else if (Result == CURLE_ABORTED_BY_CALLBACK) {
      Reply.Error = "Cancelled";
      Reply.Failure = THttpFailure::Cancelled;
    } else {
      // libcurl's detail text when it wrote one, otherwise the generic text for the code.
      Reply.Error = Detail[0] != 0 ? std::string(Detail) : std::string(curl_easy_strerror(Result));
      switch (Result) {
        case CURLE_PEER_FAILED_VERIFICATION: Reply.Failure = CertificateFailure(Detail); break;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST: Reply.Failure = THttpFailure::Connect; break;
        case CURLE_OPERATION_TIMEDOUT: Reply.Failure = THttpFailure::TimedOut; break;
        case CURLE_PARTIAL_FILE: Reply.Failure = THttpFailure::Truncated; break;
        case CURLE_RECV_ERROR:
          // A receive error after some body bytes counts as a cut-short reply.
          Reply.Failure = T.Received > 0 ? THttpFailure::Truncated : THttpFailure::Other;
          break;
        default: Reply.Failure = THttpFailure::Other;
      }
    }
  } else if (Reply.Error.empty()) {
    // Leaving the loop by Stop or timeout has already set Error; otherwise the transfer stopped
    // without a result.
    Reply.Error = "No internet";
    Reply.Failure = THttpFailure::Other;
  }
  // The easy handle leaves the multi handle before either is freed. The header list is freed last
  // because the easy handle points to it.
  curl_multi_remove_handle(Multi, Easy);
  curl_easy_cleanup(Easy);
  curl_multi_cleanup(Multi);
  curl_slist_free_all(Headers);
  return Reply;
}

// Up to three tries, with pauses of 500 ms and then 1000 ms between them. With DoubleTimeout the
// idle timeout grows each time, so GetWithRetries' 3000 ms gives 3000, 6000 and 12000 ms. Any
// Complete reply ends the loop, so a non-200 status is never retried.
THttpReply GetWithRetriesWith(const THttpOptions& Options, const THttpRequest& Request,
                              const THttpTimer::TStop& Stop, std::chrono::milliseconds Timeout,
                              bool DoubleTimeout) {
  THttpTimer& Timer = Options.Timer != nullptr ? *Options.Timer : *DefaultTimer();
  THttpReply Reply;
  for (int Attempt = 1;; ++Attempt) {
    Reply = PerformWith(Options, Request, Timeout, Stop);
    // A refused address, a reply over the cap or a refused certificate
    // would come the same again.
    if (Reply.Complete || Attempt >= 3 || Reply.Failure == THttpFailure::TooLarge ||
        Reply.Failure == THttpFailure::NotHttps || Reply.Failure == THttpFailure::Cancelled ||
        Reply.Failure == THttpFailure::Certificate || Reply.Failure == THttpFailure::HostName)
      break;
    // Stop during the pause ends the tries as Cancelled and keeps the earlier try's Error.
    if (!Timer.Sleep(std::chrono::milliseconds(500 * Attempt), Stop)) {
      Reply.Failure = THttpFailure::Cancelled;
      break;
    }
    if (DoubleTimeout) Timeout *= 2;
  }
  return Reply;
}

// Extra header lines from an LF-separated text (empty pieces skipped).
std::vector<std::string> HeaderLines(const std::string& Text) {
  std::vector<std::string> Lines;
  std::size_t I = 0;
  while (I <= Text.size()) {
    std::size_t E = Text.find('\n', I);
    if (E == std::string::npos) E = Text.size();
    std::string Line = Text.substr(I, E - I);
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    if (!Line.empty()) Lines.push_back(Line);
    I = E + 1;
  }
  return Lines;
}

// A URL for a log line: its query (e-mail, session value) left out.
std::string UrlForLog(const std::string& Url) { return UrlWithoutQuery(Url); }

// The JSON and send threads' single try: the client's default timeout.
constexpr std::chrono::milliseconds SingleTryTimeout = 90000ms;
// Idle timeout of the first try for the retrying calls, doubled on each retry where asked.
constexpr std::chrono::milliseconds FirstTimeout = 3000ms;

}  // namespace

// The timer is filled in here, so FOptions.Timer is never null afterwards and Timer() can
// dereference it.
THttpRequests::THttpRequests(THttpOptions Options) : FOptions(std::move(Options)), FCore(std::make_shared<TCore>()) {
  // curl_global_init is not thread-safe, so it runs once per process, before the first handle is
  // made.
  std::call_once(CurlStarted, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (FOptions.Timer == nullptr) FOptions.Timer = DefaultTimer();
}

THttpRequests::~THttpRequests() { Shutdown(); }

THttpTimer& THttpRequests::Timer() const { return *FOptions.Timer; }

// Combines the pool's shutdown with the caller's Stop. It holds its own reference to the core, so
// it stays callable after the requests object is gone.
THttpTimer::TStop THttpRequests::StopWith(const THttpTimer::TStop& Stop) const {
  auto Core = FCore;
  return [Core, Stop] { return Core->Stopping.load() || (Stop && Stop()); };
}

// Counted in RequestCount; the transfer runs on the caller's thread.
THttpReply THttpRequests::Perform(const THttpRequest& Request, std::chrono::milliseconds Timeout,
                                  const THttpTimer::TStop& Stop) const {
  FCore->Requests.fetch_add(1);
  return PerformWith(FOptions, Request, Timeout, StopWith(Stop));
}

THttpReply THttpRequests::GetWithRetries(const THttpRequest& Request, const THttpTimer::TStop& Stop) const {
  FCore->Requests.fetch_add(1);
  return GetWithRetriesWith(FOptions, Request, StopWith(Stop), FirstTimeout, true);
}

// Counted jobs queued or running; send jobs and form-post jobs are not included.
int32_t THttpRequests::HTTPThreadCount() const { return FCore->Counted.load(); }
int64_t THttpRequests::RequestCount() const { return FCore->Requests.load(); }

// Workers made so far. None are removed before Shutdown, which empties the list.
int32_t THttpRequests::ThreadsAlive() const {
  std::lock_guard<std::mutex> Guard(FCore->Lock);
  return int32_t(FCore->Workers.size());
}

// True once no job is queued or running, false when Limit passes first. A job's posted delivery
// may still be waiting on the main thread.
bool THttpRequests::WaitIdle(std::chrono::milliseconds Limit) const {
  std::unique_lock<std::mutex> Guard(FCore->Lock);
  return FCore->Changed.wait_for(Guard, Limit, [this] { return FCore->Live == 0; });
}

// Queues Work for the pool. Returns false only once shutdown has begun, or when no worker exists
// and none can be started.
bool THttpRequests::StartThread(bool Counted, std::function<void(const THttpTimer::TStop&)> Work) {
  std::lock_guard<std::mutex> Guard(FCore->Lock);
  if (FCore->Stopping.load()) return false;
  // No worker left free for this one: one more joins the pool.
  if (FCore->Idle <= int32_t(FCore->Queue.size())) {
    // Example: 2 idle and 1 queued leaves one idle worker, so none is made; 1 idle and 1 queued
    // makes one. If starting it fails while other workers exist, the job is still queued and waits
    // for one of them.
    auto Worker = std::make_unique<THttpWorker>(*FCore);
    if (Worker->Resume())
      FCore->Workers.push_back(std::move(Worker));
    else if (FCore->Workers.empty())
      return false;
  }
  FCore->Requests.fetch_add(1);
  if (Counted) FCore->Counted.fetch_add(1);
  ++FCore->Live;
  FCore->Queue.push_back({std::move(Work), Counted});
  FCore->Wake.notify_one();
  return true;
}

void THttpRequests::Shutdown() {
  // Workers are moved out under the lock but joined after it is released, because each worker
  // needs the lock to notice the stop and leave. A second call finds no workers left.
  std::vector<std::unique_ptr<THttpWorker>> Workers;
  {
    std::lock_guard<std::mutex> Guard(FCore->Lock);
    FCore->Stopping = true;
    Workers.swap(FCore->Workers);
    FCore->Wake.notify_all();
  }
  // Every request sees the stop within a poll; each worker is joined. What
  // they posted stays queued: its delivery sees the stop and does nothing.
  Workers.clear();
}

namespace {

// Logs and shows that a job could not be queued; callers skip this during shutdown.
void CannotStart(const std::string& Url) {
  LogAppendTimestamped("Exceptions.log", "HTTPGetThread exception: Can't create a new thread: " + UrlForLog(Url));
  PlatformShowMessage("Can't create a new thread");
}

// Hands a reply to the main thread, where Deliver runs while the requests
// and Owner live; what it throws is logged as LogLine and said in Boxes.
void PostReply(std::shared_ptr<THttpRequests::TCore> Core, TLifeWatch Owner, std::string LogLine,
               std::vector<std::string> Boxes, std::function<void()> Deliver) {
  // Core is captured by shared pointer so the stop can still be read after the requests object is
  // destroyed.
  PostToMainThread([Core = std::move(Core), Owner = std::move(Owner), LogLine = std::move(LogLine),
                    Boxes = std::move(Boxes), Deliver = std::move(Deliver)] {
    // Checked on the main thread at delivery time: after Shutdown, or once Owner is gone, Deliver
    // is not run.
    if (Core->Stopping.load() || !Owner.Alive()) return;
    try {
      Deliver();
    } catch (...) {
      LogAppendTimestamped("Exceptions.log", LogLine);
      for (const std::string& Box : Boxes) PlatformShowMessage(Box);
    }
  });
}

}  // namespace

bool THttpRequests::HTTPGetInThread(const std::string& Url, THTTPTextCallback Callback, const TLifeWatch& Owner,
                                    std::function<void(const THttpReply&)> Failed) {
  const THttpOptions Options = FOptions;
  auto Core = FCore;
  // Options and Core are copied into the job so it does not depend on this object while it runs.
  const bool Started = StartThread(true, [=](const THttpTimer::TStop& Stop) {
    std::string ResultText;
    auto Reply = std::make_shared<THttpReply>();
    try {
      THttpRequest R;
      R.Url = Url;
      R.KeepAlive = false;
      *Reply = GetWithRetriesWith(Options, R, Stop, FirstTimeout, true);
      // A complete reply of any status gives text, and its failure code, such as Status for a 404,
      // stays in Reply for Failed.
      if (Reply->Complete) ResultText = HttpReplyText(Reply->Body);
    } catch (...) {
      ResultText = "No internet";
      Reply->Failure = THttpFailure::Other;
      Reply->Error = ResultText;
    }
    // Only the text and the failure fields are needed on the main thread.
    Reply->Body.clear();
    PostReply(Core, Owner, "HTTPGetThread exception in callback " + UrlForLog(Url),
              {"Exception in Callback for url " + UrlForLog(Url)}, [Callback, Failed, Url, ResultText, Reply] {
                // Failed runs first when there was any failure. Callback, when set, then gets Url,
                // the separator and the text, which is empty when nothing complete came back.
                if (Failed && Reply->Failure != THttpFailure::None) Failed(*Reply);
                if (Callback) Callback(Url + HTTPResultSeparator + ResultText);
              });
  });
  // During shutdown, a refused start is silent.
  if (!Started && !FCore->Stopping.load()) CannotStart(Url);
  return Started;
}

bool THttpRequests::HTTPGetBytesInThread(const std::string& Url, THTTPStreamCallback Callback,
                                         const TLifeWatch& Owner) {
  const THttpOptions Options = FOptions;
  auto Core = FCore;
  const bool Started = StartThread(true, [=](const THttpTimer::TStop& Stop) {
    auto Body = std::make_shared<std::string>();
    try {
      THttpRequest R;
      R.Url = Url;
      R.KeepAlive = false;
      THttpReply Reply = GetWithRetriesWith(Options, R, Stop, FirstTimeout, true);
      // Only a whole status-200 body is handed over; anything else is empty.
      if (Reply.Ok200()) *Body = std::move(Reply.Body);
    } catch (...) {
      Body->clear();
    }
    // Callback still runs, with an empty stream, on failure, and is given the decoded URL.
    PostReply(Core, Owner, "HTTPGetThread exception in CallbackFile",
              {"Exception in Callback for url " + UrlForLog(Url)}, [Callback, Url, Body] {
                if (!Callback) return;
                TMemoryStream Stream(*Body);
                Callback(PercentDecode(Url), Stream);
              });
  });
  if (!Started && !FCore->Stopping.load()) CannotStart(Url);
  return Started;
}

// Shared body of the JSON calls: a single try with the long timeout and optional extra headers,
// plus a form-encoded body for a post.
bool THttpRequests::StartJSON(const std::string& Url, const std::string& HeaderText, bool Post,
                              const std::string& Body, THTTPJSONCallback Callback, const TLifeWatch& Owner) {
  const THttpOptions Options = FOptions;
  auto Core = FCore;
  const bool Started = StartThread(true, [=](const THttpTimer::TStop& Stop) {
    THttpRequest R;
    R.Url = Url;
    R.Headers = HeaderLines(HeaderText);
    if (Post) {
      R.Post = true;
      R.ContentType = "application/x-www-form-urlencoded";
      R.Body = Body;
    }
    THttpReply Reply;
    bool Raised = false;
    try {
      Reply = PerformWith(Options, R, SingleTryTimeout, Stop);
    } catch (...) {
      Raised = true;
    }
    // Without a callback, nothing is parsed, logged or posted.
    if (!Callback) return;
    std::string ReplyText;
    try {
      // A shared_ptr rather than a unique_ptr, because the posted lambda ends up in a
      // std::function, which needs a copyable callable.
      std::shared_ptr<nlohmann::json> Json;
      std::string Why;
      if (Raised) {
        ReplyText.clear();
      } else if (Reply.Ok200()) {
        ReplyText = HttpReplyText(Reply.Body);
        // Array replies are wrapped, so the callback finds them under "array".
        Json = ParseJsonReply(ReplyText, true, Why);
      }
      // The callback's first argument: the URL with the post body appended as a query, or No
      // internet when the transfer threw.
      const std::string Text = Raised ? std::string("No internet") : Url + (Body.empty() ? "" : "?" + Body);
      // A non-JSON reply containing "banned" anywhere but at its first character is taken as a ban
      // notice. "You are banned" counts; "banned" alone does not.
      const std::size_t Banned = Json == nullptr ? ReplyText.find("banned") : std::string::npos;
      const bool IsBanned = Banned != std::string::npos && Banned > 0;
      // A text that is not JSON is said, unless it says the user is banned.
      std::string ParseBox;
      if (Json == nullptr && !ReplyText.empty() && !IsBanned) {
        LogAppendTimestamped("Exceptions.log",
                             UrlForLog(Url) + "\nHTTPGetJSONThread exception in parsing JS: " + ReplyText.substr(0, 300));
        ParseBox = "Exception in parsing js: " + PlainServerText(ReplyText.substr(0, 500)) + "\n" + PlainServerText(Why);
      }
      PostReply(Core, Owner, "HTTPGetJSONThread exception: Can't create a new thread " + UrlForLog(Url),
                {"Exception in Callback for url " + UrlForLog(Url)},
                [Callback, Text, Json, IsBanned, ParseBox, ReplyText, Url] {
                  // Runs on the main thread: the ban or parse message comes first, then Callback,
                  // with a null Json for any reply that was not a JSON object, failures included.
                  if (IsBanned) PlatformShowMessage(UrlForLog(Url) + "Banned!\n" + PlainServerText(ReplyText));
                  if (!ParseBox.empty()) PlatformShowMessage(ParseBox);
                  Callback(Text, Json.get());
                });
    } catch (const std::exception& E) {
      // Reached if building the texts or posting throws; this message is shown from the worker
      // thread.
      LogAppendTimestamped("Exceptions.log", "Exception in THTTPGetJSONThread.Execute, URL=" + UrlForLog(Url) +
                                                 " Response: " + ReplyText);
      PlatformShowMessage(UrlForLog(Url) + "\nException in THTTPGetJSONThread.Execute " +
                          PlainServerText(ReplyText.substr(0, 1000)) + "\nException in THTTPGetJSONThread.Execute, URL:" +
                          UrlForLog(Url) + "\n" + PlainServerText(E.what()));
    }
  });
  if (!Started && !FCore->Stopping.load()) CannotStart(Url);
  return Started;
}

bool THttpRequests::HTTPGetJSONInThread(const std::string& Url, THTTPJSONCallback Callback,
                                        const TLifeWatch& Owner) {
  StartJSON(Url, "", false, "", std::move(Callback), Owner);
  return true;
}

bool THttpRequests::HTTPGetJSONWithHeadersInThread(const std::string& Url, const std::string& HeaderText,
                                                   THTTPJSONCallback Callback, const TLifeWatch& Owner) {
  return StartJSON(Url, HeaderText, false, "", std::move(Callback), Owner);
}

bool THttpRequests::HTTPPostJSONInThread(const std::string& Url, const std::string& Body,
                                         const std::string& HeaderText, THTTPJSONCallback Callback,
                                         const TLifeWatch& Owner) {
  return StartJSON(Url, HeaderText, true, Body, std::move(Callback), Owner);
}

// Shared body of the send calls: one try with the long timeout and at most one extra header. These
// jobs are not counted in HTTPThreadCount.
bool THttpRequests::StartSend(const std::string& Url, const std::string& HeaderLine,
                              THTTPTextCallback Callback, const TLifeWatch& Owner) {
  const THttpOptions Options = FOptions;
  auto Core = FCore;
  const bool Started = StartThread(false, [=](const THttpTimer::TStop& Stop) {
    std::string Text;
    try {
      THttpRequest R;
      R.Url = Url;
      if (!HeaderLine.empty()) R.Headers.push_back(HeaderLine);
      const THttpReply Reply = PerformWith(Options, R, SingleTryTimeout, Stop);
      // Non-200 and failed replies give the URL and separator with no text.
      Text = Url + HTTPResultSeparator + (Reply.Ok200() ? HttpReplyText(Reply.Body) : std::string());
    } catch (...) {
      Text = "No internet";
    }
    // If Callback throws, two boxes are shown: one with the URL, then one with the start of the
    // text.
    PostReply(Core, Owner, "HTTPSendThread exception in callback " + UrlForLog(Url),
              {"Exception in THTTPSendThread.SendCallback: " + UrlForLog(Url),
               "Exception in THTTPSendThread.SendCallback: " + PlainServerText(Text.substr(0, 100))},
              [Callback, Text] {
                if (Callback) Callback(Text);
              });
  });
  if (!Started && !FCore->Stopping.load()) CannotStart(Url);
  return Started;
}

bool THttpRequests::HTTPSendInThread(const std::string& Url, const std::string& HeaderLine,
                                     THTTPTextCallback Callback, const TLifeWatch& Owner) {
  StartSend(Url, HeaderLine, std::move(Callback), Owner);
  return true;
}

void THttpRequests::HTTPSendInThreadRaw(const std::string& Url, const std::string& HeaderLine,
                                        THTTPTextCallback Callback, const TLifeWatch& Owner) {
  StartSend(Url, HeaderLine, std::move(Callback), Owner);
}

// Builds a form body from "name=value" lines, split at the first '=' with each side
// percent-encoded: ["a b=c&d", "x"] gives "a%20b=c%26d&x=". The job is not counted and gets no
// Owner check. It calls Callback on the worker thread with the body of any complete reply.
bool THttpRequests::PostInThread(const std::string& Url, const std::vector<std::string>& Fields,
                                 std::function<void(const std::string&)> Callback) {
  std::string Body;
  for (const std::string& Line : Fields) {
    const std::size_t Eq = Line.find('=');
    if (!Body.empty()) Body += '&';
    if (Eq == std::string::npos)
      Body += PercentEncode(Line) + "=";
    else
      Body += PercentEncode(Line.substr(0, Eq)) + "=" + PercentEncode(Line.substr(Eq + 1));
  }
  const THttpOptions Options = FOptions;
  // No CannotStart message here; a false return is the only sign that the job was refused.
  return StartThread(false, [=](const THttpTimer::TStop& Stop) {
    THttpRequest R;
    R.Url = Url;
    R.Post = true;
    R.ContentType = "application/x-www-form-urlencoded";
    R.Body = Body;
    const THttpReply Reply = PerformWith(Options, R, SingleTryTimeout, Stop);
    if (Callback && Reply.Complete) Callback(Reply.Body);
  });
}

std::unique_ptr<TMemoryStream> THttpRequests::HTTPGetToStream(const std::string& Url,
                                                              const THttpTimer::TStop& Stop) const {
  THttpRequest R;
  R.Url = Url;
  return HTTPGetToStream(R, Stop, nullptr);
}

// Retrying GET. On anything but a whole 200 reply, it returns null and, when Failed is given,
// fills it with the reply's failure fields and no body.
std::unique_ptr<TMemoryStream> THttpRequests::HTTPGetToStream(const THttpRequest& Request,
                                                              const THttpTimer::TStop& Stop,
                                                              THttpReply* Failed) const {
  THttpReply Reply = GetWithRetries(Request, Stop);
  if (!Reply.Ok200()) {
    if (Failed != nullptr) {
      Reply.Body.clear();
      *Failed = std::move(Reply);
    }
    return nullptr;
  }
  return std::make_unique<TMemoryStream>(Reply.Body);
}

// True for a 200 reply even without a callback. Callback gets the decoded URL and the body.
bool THttpRequests::HTTPGetToCallback(const std::string& Url, const THTTPStreamCallback& Callback,
                                      const THttpTimer::TStop& Stop) const {
  THttpRequest R;
  R.Url = Url;
  R.KeepAlive = false;
  const THttpReply Reply = GetWithRetries(R, Stop);
  if (!Reply.Ok200()) return false;
  if (Callback) {
    TMemoryStream Stream(Reply.Body);
    Callback(PercentDecode(Url), Stream);
  }
  return true;
}

// Callback gets the reply text for a complete reply of any status, otherwise the Error text. The
// result says whether the reply was complete.
bool THttpRequests::HTTPGetTextToCallback(const std::string& Url, const THTTPTextCallback& Callback,
                                          const THttpTimer::TStop& Stop) const {
  THttpRequest R;
  R.Url = Url;
  const THttpReply Reply = GetWithRetries(R, Stop);
  if (Callback) Callback(Reply.Complete ? HttpReplyText(Reply.Body) : Reply.Error);
  return Reply.Complete;
}

// On failure, Callback gets the URL and separator alone and false is returned. On success, the
// result is Callback's own.
bool THttpRequests::HTTPGetTextWithHeaderToCallback(const std::string& Url, const std::string& HeaderLine,
                                                    const THTTPTextCallback& Callback,
                                                    const THttpTimer::TStop& Stop) const {
  THttpRequest R;
  R.Url = Url;
  if (!HeaderLine.empty()) R.Headers.push_back(HeaderLine);
  const THttpReply Reply = GetWithRetries(R, Stop);
  if (!Reply.Ok200()) {
    if (Callback) Callback(Url + HTTPResultSeparator);
    return false;
  }
  return Callback ? Callback(Url + HTTPResultSeparator + HttpReplyText(Reply.Body)) : false;
}

// Reply is emptied when nothing complete came back; a complete non-200 reply still fills it.
bool THttpRequests::HTTPGetTextWithHeaders(std::string& Reply, const std::string& Url, const std::string& HeaderText,
                                           const THttpTimer::TStop& Stop) const {
  THttpRequest R;
  R.Url = Url;
  R.Headers = HeaderLines(HeaderText);
  const THttpReply Got = GetWithRetries(R, Stop);
  Reply = Got.Complete ? HttpReplyText(Got.Body) : std::string();
  return Got.Complete;
}

namespace {

// The synchronous helpers' reading of a JSON reply: no array wrapping; a
// null object with "banned" after the first character is said.
bool DeliverJson(const std::string& Url, const std::string& Text, const THTTPJSONCallback& Callback) {
  std::string Why;
  const auto Json = ParseJsonReply(Text, false, Why);
  const std::size_t Banned = Text.find("banned");
  if (Json == nullptr && Banned != std::string::npos && Banned > 0)
    PlatformShowMessage(UrlForLog(Url) + "Banned!\n" + PlainServerText(Text));
  // Callback gets the URL and the object, or null when the text was not a JSON object.
  return Callback ? Callback(Url, Json.get()) : false;
}

}  // namespace

// An incomplete reply gives Callback a null object and returns false. A complete reply of any
// status is parsed, so an error page reaches Callback as null too.
bool THttpRequests::HTTPGetJSONToCallback(const std::string& Url, const THTTPJSONCallback& Callback,
                                          const THttpTimer::TStop& Stop) const {
  THttpRequest R;
  R.Url = Url;
  const THttpReply Reply = GetWithRetries(R, Stop);
  if (!Reply.Complete) return Callback ? (Callback(Url, nullptr), false) : false;
  return DeliverJson(Url, HttpReplyText(Reply.Body), Callback);
}

// Stricter than HTTPGetJSONToCallback: only a 200 reply is parsed.
bool THttpRequests::HTTPGetJSONWithHeaderToCallback(const std::string& Url, const std::string& HeaderLine,
                                                    const THTTPJSONCallback& Callback,
                                                    const THttpTimer::TStop& Stop) const {
  THttpRequest R;
  R.Url = Url;
  if (!HeaderLine.empty()) R.Headers.push_back(HeaderLine);
  const THttpReply Reply = GetWithRetries(R, Stop);
  if (!Reply.Ok200()) return Callback ? (Callback(Url, nullptr), false) : false;
  return DeliverJson(Url, HttpReplyText(Reply.Body), Callback);
}

// Fields must already be form-encoded. The call makes three tries with a fixed 3000 ms idle
// timeout each, without doubling. Failed gets the failure code, status and error even on success.
// The body of any complete reply, whatever its status, is written to Stream.
bool THttpRequests::HTTPPostForm(const std::string& Url, const std::string& Fields, TMemoryStream& Stream,
                                 const THttpTimer::TStop& Stop, THttpReply* Failed) const {
  THttpRequest R;
  R.Url = Url;
  R.Post = true;
  R.ContentType = "application/x-www-form-urlencoded";
  R.Body = Fields;
  FCore->Requests.fetch_add(1);
  THttpReply Reply = GetWithRetriesWith(FOptions, R, StopWith(Stop), FirstTimeout, false);
  if (Failed != nullptr) {
    Failed->Failure = Reply.Failure;
    Failed->Status = Reply.Status;
    Failed->Error = Reply.Error;
  }
  if (!Reply.Complete) return false;
  Stream.Write(Reply.Body.data(), int64_t(Reply.Body.size()));
  return true;
}

// One try with a 12 s idle timeout. It returns empty text for anything but a 200 reply, which
// cannot be told apart from an empty 200 body.
std::string THttpRequests::HTTPGetString(const std::string& Url, const THttpTimer::TStop& Stop) const {
  THttpRequest R;
  R.Url = Url;
  const THttpReply Reply = Perform(R, 12000ms, Stop);
  return Reply.Ok200() ? Reply.Body : std::string();
}

}  // namespace kromel
