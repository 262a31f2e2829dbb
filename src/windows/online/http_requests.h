// The program's only way onto the network: HTTPS requests through libcurl,
// either on short-lived threads of their own that hand their result to a
// callback on the main thread, or synchronously on the calling thread (a
// job's thread, so the window keeps answering).
//
// Only https:// addresses are requested and certificates are always
// verified. THttpOptions::CaFile names a CA bundle to trust instead of the
// system's; only the tests set it, to trust the certificate of their
// loopback server.
//
// Every background request carries a TLifeWatch of its owner: the result is
// handed over through the main-thread queue and the callback runs only when
// the owner's TLifeToken still lives at that moment (both are main-thread
// objects). Shutdown cancels every request under way and joins the threads.
//
// Time (timeouts and the sleeps between tries) comes from a THttpTimer, so
// tests run the retry schedule on a clock of their own. A try's timeout
// counts from the last bytes that moved, so a slow but steady transfer goes
// on to its end.
//
// Each background request runs on a TKromelThread that the requests object
// owns; shutdown cancels them all and joins every one.
#pragma once
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_stream.h"
#include "foundation/life_token.h"
#include "foundation/web_text.h"

namespace kromel {

// Between the request URL and the reply text in a text hand-over.
inline constexpr char HTTPResultSeparator = '\xF8';
// Bodies above this size are refused (the transfer stops there).
inline constexpr int64_t MaxHttpReplyBytes = 64 * 1024 * 1024;

// Refusal of a non-https address, shown to the user by the callers.
std::string HttpsOnlyText();
// The reply body as lines, each ending with LF (CR LF and CR become LF).
std::string HttpReplyText(const std::string& Body);
// Every byte outside A-Z a-z 0-9 "-._~" as %XX (upper-case hex).
std::string PercentEncode(const std::string& Value);
// %XX sequences decoded ("+" stays).
std::string PercentDecode(const std::string& Text);

// Clock and sleeper of the requests.
class THttpTimer {
 public:
  using TTimePoint = std::chrono::steady_clock::time_point;
  using TStop = std::function<bool()>;
  virtual ~THttpTimer() = default;
  virtual TTimePoint Now() const { return std::chrono::steady_clock::now(); }
  // Sleeps for Duration or until Stop() holds; false when stopped.
  virtual bool Sleep(std::chrono::milliseconds Duration, const TStop& Stop);
  // How often a transfer under way looks at the clock and its stop check.
  virtual std::chrono::milliseconds PollInterval() const { return std::chrono::milliseconds(20); }
};

struct THttpOptions {
  // A CA bundle to trust in place of the system's (tests only).
  std::string CaFile;
  // Null: the steady clock with real sleeps. Shared with the requests
  // under way, so it lives as long as the last of them.
  std::shared_ptr<THttpTimer> Timer;
};

// Bytes received so far and the whole size (0 while unknown); called on
// the thread that makes the request.
using THttpProgress = std::function<void(int64_t Done, int64_t Total)>;

struct THttpRequest {
  bool Post = false;
  std::string Url;
  // Extra header lines ("Name: value").
  std::vector<std::string> Headers;
  std::string Body;
  std::string ContentType;
  bool KeepAlive = true;
  // A longer body is refused (the transfer stops there).
  int64_t MaxBytes = MaxHttpReplyBytes;
  THttpProgress Progress;
};

// Why a request gave no usable reply.
enum class THttpFailure {
  None,
  NotHttps,     // refused before sending
  Cancelled,    // the stop check or the shutdown
  TimedOut,     // nothing moved for the try's timeout
  Connect,      // no connection (refused, unreachable)
  Certificate,  // the server's certificate is not trusted
  HostName,     // the certificate is for another host
  Redirect,     // a 3xx answer: redirects are not followed
  Status,       // any other status than 200
  Truncated,    // the connection ended inside the body
  TooLarge,     // the body went over the request's MaxBytes
  Other
};

struct THttpReply {
  // The whole reply arrived (whatever its status).
  bool Complete = false;
  long Status = 0;
  std::string Body;
  // Why it is not complete.
  std::string Error;
  // The body went over the request's MaxBytes.
  bool TooLarge = false;
  // Set whenever the reply is not a complete status-200 one.
  THttpFailure Failure = THttpFailure::None;
  bool Ok200() const { return Complete && Status == 200; }
};

// The cause of a failed reply for a message box (translated); empty for a
// good reply and for a cancelled one.
std::string HttpFailureText(const THttpReply& Reply);
// The cause and the address (its query left out), on two lines.
std::string HttpFailureDetail(const THttpReply& Reply, const std::string& Url);
// What, then the cause and the address: one box's text.
std::string HttpFailureMessage(const std::string& What, const THttpReply& Reply, const std::string& Url);
// The address without its query (which holds the e-mail and session value).
std::string UrlWithoutQuery(const std::string& Url);

// Callbacks; each runs on the main thread. A null one is not called.
using THTTPTextCallback = std::function<bool(const std::string& Text)>;
// Url is the request URL with its %-escapes decoded; the stream is the
// request's and lives only during the call.
using THTTPStreamCallback = std::function<void(const std::string& Url, TMemoryStream& Stream)>;
// Json is null when the reply was not a JSON object; it lives only during
// the call.
using THTTPJSONCallback = std::function<bool(const std::string& Text, const nlohmann::json* Json)>;

class THttpRequests {
 public:
  explicit THttpRequests(THttpOptions Options = {});
  // Shutdown.
  ~THttpRequests();
  THttpRequests(const THttpRequests&) = delete;
  THttpRequests& operator=(const THttpRequests&) = delete;

  // ---- one request on the calling thread
  // One try with Timeout; Stop (any thread's check) ends it early. Refuses
  // (Error HttpsOnlyText) a URL that is not https://.
  THttpReply Perform(const THttpRequest& Request, std::chrono::milliseconds Timeout,
                     const THttpTimer::TStop& Stop = {}) const;
  // The GET schedule: up to 3 tries, timeouts 3000, 6000 and 12000 ms, with
  // sleeps of 500 and 1000 ms between them.
  THttpReply GetWithRetries(const THttpRequest& Request, const THttpTimer::TStop& Stop = {}) const;

  // ---- background requests (main thread)
  // Failed, when given, runs on the main thread just before the callback
  // with the reply of a request that failed.
  bool HTTPGetInThread(const std::string& Url, THTTPTextCallback Callback, const TLifeWatch& Owner,
                       std::function<void(const THttpReply&)> Failed = {});
  bool HTTPGetBytesInThread(const std::string& Url, THTTPStreamCallback Callback,
                            const TLifeWatch& Owner);
  bool HTTPGetJSONInThread(const std::string& Url, THTTPJSONCallback Callback, const TLifeWatch& Owner);
  bool HTTPGetJSONWithHeadersInThread(const std::string& Url, const std::string& HeaderText,
                                      THTTPJSONCallback Callback, const TLifeWatch& Owner);
  bool HTTPPostJSONInThread(const std::string& Url, const std::string& Body,
                            const std::string& HeaderText, THTTPJSONCallback Callback,
                            const TLifeWatch& Owner);
  bool HTTPSendInThread(const std::string& Url, const std::string& HeaderLine,
                        THTTPTextCallback Callback, const TLifeWatch& Owner);
  void HTTPSendInThreadRaw(const std::string& Url, const std::string& HeaderLine,
                           THTTPTextCallback Callback, const TLifeWatch& Owner);
  // Form POST of the name=value lines; the callback gets the reply text on
  // the worker thread.
  bool PostInThread(const std::string& Url, const std::vector<std::string>& Fields,
                    std::function<void(const std::string&)> Callback);

  // ---- synchronous helpers (any thread; Stop ends them early)
  // The body of a complete status-200 reply; null otherwise (Failed, when
  // given, then gets the last try's reply).
  std::unique_ptr<TMemoryStream> HTTPGetToStream(const std::string& Url,
                                                 const THttpTimer::TStop& Stop = {}) const;
  std::unique_ptr<TMemoryStream> HTTPGetToStream(const THttpRequest& Request, const THttpTimer::TStop& Stop,
                                                 THttpReply* Failed) const;
  // The reply text alone, or the failure's description; whether it worked.
  bool HTTPGetTextToCallback(const std::string& Url, const THTTPTextCallback& Callback,
                             const THttpTimer::TStop& Stop = {}) const;
  bool HTTPGetJSONToCallback(const std::string& Url, const THTTPJSONCallback& Callback,
                             const THttpTimer::TStop& Stop = {}) const;
  // GET without keep-alive; a complete status-200 body goes to the callback
  // with the decoded URL; whether it did.
  bool HTTPGetToCallback(const std::string& Url, const THTTPStreamCallback& Callback,
                         const THttpTimer::TStop& Stop = {}) const;
  // GET with one extra header line. Status 200: the callback's result for
  // URL + 0xF8 + reply text; else the callback gets URL + 0xF8 alone and
  // the answer is false.
  bool HTTPGetTextWithHeaderToCallback(const std::string& Url, const std::string& HeaderLine,
                                       const THTTPTextCallback& Callback, const THttpTimer::TStop& Stop = {}) const;
  // GET with the LF-separated header lines; Reply is set to the reply text (empty
  // when none came). Whether a complete reply came.
  bool HTTPGetTextWithHeaders(std::string& Reply, const std::string& Url, const std::string& HeaderText,
                              const THttpTimer::TStop& Stop = {}) const;
  // GET with one extra header line. Status 200: the callback's result for
  // (Url, the parsed object or null); else (Url, null) and false.
  bool HTTPGetJSONWithHeaderToCallback(const std::string& Url, const std::string& HeaderLine,
                                       const THTTPJSONCallback& Callback, const THttpTimer::TStop& Stop = {}) const;
  // Form POST: up to 3 tries of 3000 ms with sleeps of 500 and 1000 ms;
  // the whole body goes to Stream only when a reply came (whatever its
  // status). Failed, when given, gets the failure (a status other than 200
  // included), without the body.
  bool HTTPPostForm(const std::string& Url, const std::string& Fields, TMemoryStream& Stream,
                    const THttpTimer::TStop& Stop = {}, THttpReply* Failed = nullptr) const;
  // The body, or empty on any failure.
  std::string HTTPGetString(const std::string& Url, const THttpTimer::TStop& Stop = {}) const;

  // GET and JSON threads alive (a throttle for callers).
  int32_t HTTPThreadCount() const;
  // Requests made so far (threads and synchronous ones).
  int64_t RequestCount() const;
  // Threads of background requests not yet joined.
  int32_t ThreadsAlive() const;
  // Waits up to Limit until no background request is under way; true when
  // none is.
  bool WaitIdle(std::chrono::milliseconds Limit) const;
  // Cancels every request under way (those started later too) and joins
  // every thread.
  void Shutdown();

  const THttpOptions& Options() const { return FOptions; }
  THttpTimer& Timer() const;

  struct TCore;

 private:
  bool StartThread(bool Counted, std::function<void(const THttpTimer::TStop&)> Work);
  bool StartJSON(const std::string& Url, const std::string& HeaderText, bool Post,
                 const std::string& Body, THTTPJSONCallback Callback, const TLifeWatch& Owner);
  bool StartSend(const std::string& Url, const std::string& HeaderLine, THTTPTextCallback Callback,
                 const TLifeWatch& Owner);
  THttpTimer::TStop StopWith(const THttpTimer::TStop& Stop) const;

  THttpOptions FOptions;
  std::shared_ptr<TCore> FCore;
};

// Parses Text as JSON; an object is returned, anything else (or a text
// that does not parse) gives null. WrapArray wraps a text beginning "["
// as {"array": ...}.
std::unique_ptr<nlohmann::json> ParseJsonObject(const std::string& Text, bool WrapArray);

}  // namespace kromel
