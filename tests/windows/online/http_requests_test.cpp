/*
 * Exercises the HTTP layer against a loopback HTTPS server `L`: the text, percent and JSON
 * helpers, the refusal of plain http and of foreign certificates, and retries whose waits and
 * timeouts a `TStepTimer` injected through `THttpOptions` records as `Sleeps` and `Spans`. The
 * threaded calls hand their results back through a main-thread queue that the tests run with
 * `ServeUntil` or `DrainMainThreadCalls`. Each hand-over is tied to a `TLifeToken` and is dropped
 * once that token is gone. `Shutdown` cancels stalled requests and joins their threads, and after
 * it no new request starts. The synchronous helpers take a stop predicate that ends a request the
 * server is still holding.
 */
#include "windows/online/http_requests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "windows/online/online_test_support.h"

namespace kromel {
namespace {

using namespace std::chrono_literals;
using namespace kromel::test;

// The try's time runs once the server has recorded it.
std::function<bool(int)> RecordedTries(TLoopbackLibrary* L) {
  // Example: for `Try` 2 this is true once the server holds two records. The timer keeps the clock
  // of try N still until try N has actually arrived. `L` is captured as a pointer, so the library
  // must outlive every timer built with this.
  return [L](int Try) { return L->Requests().size() >= std::size_t(Try); };
}

// Trusts only the loopback's CA file, so the real trust store plays no part. `Timer` is passed
// through as given, null included.
THttpOptions LoopbackOptions(TLoopbackLibrary* L, std::shared_ptr<THttpTimer> Timer = nullptr) {
  THttpOptions O;
  O.CaFile = L->CaFile;
  O.Timer = Timer;
  return O;
}

// `HttpReplyText` turns CR LF and lone CR into LF and ends non-empty text with LF, while empty
// text stays empty. `PercentEncode` keeps `~`, writes upper-case hex and encodes each UTF-8 byte
// on its own. `PercentDecode` accepts lower-case hex and leaves a bad escape like `%zz` or a
// trailing `%` as it is.
TEST(HttpText, ReplyTextPlainTextAndEncoding) {
  EXPECT_EQ(HttpReplyText(""), "");
  EXPECT_EQ(HttpReplyText("1"), "1\n");
  EXPECT_EQ(HttpReplyText("a\r\nb\rc\n"), "a\nb\nc\n");
  EXPECT_EQ(PercentEncode("a&b c/\xC3\xA9#=?+~"), "a%26b%20c%2F%C3%A9%23%3D%3F%2B~");
  EXPECT_EQ(PercentDecode("a%26b%20c%2f%C3%A9%zz%"), "a&b c/\xC3\xA9%zz%");
  // Markup-free, control characters blanked, broken UTF-8 marked, 300 characters.
  EXPECT_EQ(PlainServerText("a\x01" "b\nc\t\xFF\xC3\xA9"), "a b\nc\t?\xC3\xA9");
  // Tags are stripped, but `a<b` has no closing `>`, so it survives as text.
  EXPECT_EQ(PlainServerText("<html><body onload=x>Error <b>5</b></body></html> a<b"), "Error 5 a<b");
  std::string Long;
  for (int I = 0; I < 400; ++I) Long += "\xC3\xA9";
  const std::string Cut = PlainServerText(Long);
  // 400 two-byte characters make 800 bytes. The cut keeps 300 characters, which is 600 bytes, so
  // the limit counts characters and never splits a UTF-8 sequence.
  EXPECT_EQ(Cut.size(), 600u);
}

TEST(HttpJson, ArrayReplyIsWrappedOnlyWhenAsked) {
  // With wrapping allowed, a top-level array becomes the object `{"array": [...]}`. The trailing
  // newline is accepted.
  const auto J = ParseJsonObject("[1,2]\n", true);
  ASSERT_NE(J, nullptr);
  EXPECT_EQ((*J)["array"], nlohmann::json::array({1, 2}));
  // Without wrapping an array is refused. Broken JSON and a bare number give null even when
  // wrapping is allowed, so only objects and arrays pass.
  EXPECT_EQ(ParseJsonObject("[1,2]", false), nullptr);
  EXPECT_EQ(ParseJsonObject("{garbage", true), nullptr);
  EXPECT_EQ(ParseJsonObject("1", true), nullptr);
}

TEST(HttpRequests, PlainHttpIsRefusedAndNothingIsSent) {
  THttpRequests Http;
  THttpRequest R;
  R.Url = "http://127.0.0.1:9/lutlogin.php";
  const THttpReply Reply = Http.Perform(R, 3000ms);
  EXPECT_FALSE(Reply.Complete);
  EXPECT_NE(Reply.Error.find("https://"), std::string::npos);
  // No retries for a refused address.
  auto Timer = std::make_shared<TStepTimer>();
  THttpOptions O;
  O.Timer = Timer;
  THttpRequests Timed(O);
  // The timer has no predicate; an empty `Sleeps` list proves that `GetWithRetries` waited zero
  // times, so it tried only once.
  EXPECT_FALSE(Timed.GetWithRetries(R).Complete);
  EXPECT_TRUE(Timer->Sleeps().empty());
}

TEST(HttpRequests, CertificateOfAnotherAuthorityIsRefused) {
  KROMEL_NEED_LIBRARY(L);
  // The system's trust store does not know the loopback's CA.
  THttpRequests Http;
  THttpRequest R;
  R.Url = L->BaseUrl() + "lutuse.php";
  // Default options lack the loopback's CA. An empty request list shows the refusal happens in the
  // handshake, before any request reaches the server.
  const THttpReply Reply = Http.Perform(R, 10000ms);
  EXPECT_FALSE(Reply.Complete);
  EXPECT_TRUE(L->Requests().empty());
}

TEST(HttpRequests, DeadServerGetsThreeTriesWithGrowingTimeouts) {
  KROMEL_NEED_LIBRARY(L);
  // `stall` makes the server hold the request without ever answering, so every try runs into its
  // timeout.
  L->SetBehaviour({{"lutbrowse.php", {{"action", "stall"}}}});
  auto Timer = std::make_shared<TStepTimer>(RecordedTries(L));
  THttpRequests Http(LoopbackOptions(L, Timer));
  std::vector<std::string> Texts;
  TLifeToken Owner;
  const std::string Url = L->BaseUrl() + "lutbrowse.php?folder=x";
  // The comma expression records the text and then returns true to the worker.
  ASSERT_TRUE(Http.HTTPGetInThread(Url, [&](const std::string& T) { return Texts.push_back(T), true; }, Owner));
  ASSERT_TRUE(ServeUntil([&] { return !Texts.empty(); }));
  // After the last failed try the callback still gets the URL and the separator, but no reply
  // lines.
  EXPECT_EQ(Texts[0], Url + HTTPResultSeparator);
  // Two waits separate three tries, and the wait doubles from 500 ms. Each try's timeout doubles
  // too: 3000, 6000, 12000 ms.
  EXPECT_EQ(Timer->Sleeps(), (std::vector<int64_t>{500, 1000}));
  EXPECT_EQ(Timer->Spans(), (std::vector<int64_t>{3000, 6000, 12000}));
  EXPECT_EQ(L->Requests().size(), 3u);
  // The worker leaves the count once its work has returned, which is after
  // the text it posted may already have been served.
  EXPECT_TRUE(ServeUntil([&] { return Http.HTTPThreadCount() == 0; }));
  // `Shutdown` joins the kept pool threads, so none stays alive afterwards.
  Http.Shutdown();
  EXPECT_EQ(Http.ThreadsAlive(), 0);
}

TEST(HttpRequests, PostFormTriesThreeTimesWithTheSameTimeoutAndLeavesTheStream) {
  KROMEL_NEED_LIBRARY(L);
  L->SetBehaviour({{"lutlogin.php", {{"action", "stall"}}}});
  auto Timer = std::make_shared<TStepTimer>(RecordedTries(L));
  THttpRequests Http(LoopbackOptions(L, Timer));
  TMemoryStream Stream("before");
  Stream.SetPosition(2);
  // The form post fails after its tries and leaves the stream untouched: the bytes stay `before`
  // and the position stays 2.
  EXPECT_FALSE(Http.HTTPPostForm(L->BaseUrl() + "lutlogin.php", "a=1", Stream));
  EXPECT_EQ(Stream.Bytes(), "before");
  EXPECT_EQ(Stream.Position(), 2);
  EXPECT_EQ(Timer->Sleeps(), (std::vector<int64_t>{500, 1000}));
  // The waits grow as for GET, but the post keeps a fixed 3000 ms timeout on every try.
  EXPECT_EQ(Timer->Spans(), (std::vector<int64_t>{3000, 3000, 3000}));
  const auto Requests = L->WaitForRequests(3);
  ASSERT_EQ(Requests.size(), 3u);
  // Every retry resends the same form body.
  for (const auto& R : Requests) EXPECT_EQ(R.Body, "a=1");
}

TEST(HttpRequests, RefusedConnectionsAreRetriedThenFail) {
  KROMEL_NEED_LIBRARY(L);
  // `*` applies the behaviour to every path.
  L->SetBehaviour({{"*", {{"action", "refuse"}}}});
  auto Timer = std::make_shared<TStepTimer>(RecordedTries(L));
  THttpRequests Http(LoopbackOptions(L, Timer));
  // A null stream is the failure result. The loopback records each refused try, so three records
  // mean three tries.
  EXPECT_EQ(Http.HTTPGetToStream(L->BaseUrl() + "lutload.php?id=1"), nullptr);
  EXPECT_EQ(Timer->Sleeps(), (std::vector<int64_t>{500, 1000}));
  EXPECT_EQ(L->WaitForRequests(3).size(), 3u);
}

TEST(HttpRequests, TextHandOverIsUrlSeparatorAndReplyLines) {
  KROMEL_NEED_LIBRARY(L);
  L->SetBehaviour({{"lutbrowse.php", {{"body", "1"}}}});
  THttpRequests Http(LoopbackOptions(L));
  TLifeToken Owner;
  std::string Got;
  const std::string Url = L->BaseUrl() + "lutbrowse.php?folder=a";
  Http.HTTPGetInThread(Url, [&](const std::string& T) { return Got = T, true; }, Owner);
  ASSERT_TRUE(ServeUntil([&] { return !Got.empty(); }));
  // The separator is the byte `0xF8`, and the one-line body `1` arrives as `1\n`.
  EXPECT_EQ(Got, Url + "\xF8" "1\n");
}

TEST(HttpRequests, ACallbackThatThrowsIsReportedWithoutTheQuery) {
  KROMEL_NEED_LIBRARY(L);
  TMessageLog Messages;
  THttpRequests Http(LoopbackOptions(L));
  TLifeToken Owner;
  bool Called = false;
  // The query carries an e-mail address and a session value, which must appear in neither the
  // message box nor the log.
  const std::string Url = L->BaseUrl() + "lutuse.php?email=a%40b&session=5ec4e7";
  // The log is written in the working directory. Removing it first keeps an older run's text from
  // matching.
  std::filesystem::remove("Exceptions.log");
  Http.HTTPGetInThread(Url, [&](const std::string&) -> bool {
    Called = true;
    throw std::runtime_error("window gone");
  }, Owner);
  ASSERT_TRUE(ServeUntil([&] { return Called; }));
  // The box names the address without its query (the e-mail and session value).
  EXPECT_EQ(Messages.Texts(),
            std::vector<std::string>{"Exception in Callback for url " + L->BaseUrl() + "lutuse.php"});
  // Reads the whole log and then deletes it, so later tests start without it.
  std::ifstream In("Exceptions.log");
  const std::string Log((std::istreambuf_iterator<char>(In)), {});
  std::filesystem::remove("Exceptions.log");
  EXPECT_NE(Log.find("HTTPGetThread exception in callback " + L->BaseUrl() + "lutuse.php\n"), std::string::npos) << Log;
  // The session value is checked absent from the log, so the query was cut from the logged address
  // as well.
  EXPECT_EQ(Log.find("5ec4e7"), std::string::npos);
}

TEST(HttpRequests, JsonThreads) {
  KROMEL_NEED_LIBRARY(L);
  THttpRequests Http(LoopbackOptions(L));
  TLifeToken Owner;
  const std::string Url = L->BaseUrl() + "lutuse.php";
  struct TCase {
    nlohmann::json Behaviour;
    bool HasJson;
    std::string Member;
    // The one box said (its beginning), or none.
    std::string Box;
  };
  // Each case gives the server behaviour, whether the callback gets JSON, the member that JSON
  // must hold, and the start of the one expected box, or empty for none.
  const std::vector<TCase> Cases = {
      {{{"body", "[{\"id\":\"1\"}]"}}, true, "array", ""},
      {{{"body", "{\"result\":\"1\"}"}}, true, "result", ""},
      // A refused status shows nothing, not even a "banned" text.
      {{{"status", 404}, {"body", "{\"result\":\"1\"}"}}, false, "", ""},
      {{{"status", 500}, {"body", "you are banned"}}, false, "", ""},
      {{{"body", "you are banned"}}, false, "", Url + "Banned!\nyou are banned\n"},
      // A reply that is not JSON is said once, with the server's text made plain.
      {{{"body", "{garbage<b>!</b>"}}, false, "", "Exception in parsing js: {garbage!\n"},
      {{{"body", "\"text\""}}, false, "", "Exception in parsing js: \"text\"\n"},
  };
  // One `Http` and one token serve all the cases in turn; only the server's behaviour changes
  // between them.
  for (const TCase& C : Cases) {
    L->SetBehaviour({{"lutuse.php", C.Behaviour}});
    // The message log is made afresh for each case, so `Boxes` counts only this case's messages.
    TMessageLog Messages;
    std::filesystem::remove("Exceptions.log");
    bool Called = false;
    std::string Text;
    bool HadJson = false;
    bool HadMember = false;
    Http.HTTPGetJSONInThread(
        Url,
        [&](const std::string& T, const nlohmann::json* J) {
          Called = true;
          Text = T;
          HadJson = J != nullptr;
          HadMember = J != nullptr && !C.Member.empty() && J->contains(C.Member);
          return true;
        },
        Owner);
    ASSERT_TRUE(ServeUntil([&] { return Called; }));
    // Whatever the outcome, the JSON callback's text is the bare URL.
    EXPECT_EQ(Text, Url);
    EXPECT_EQ(HadJson, C.HasJson) << C.Behaviour.dump();
    // Because this matches `HasJson`, JSON is handed over only in the cases whose expected member
    // it holds, such as `array` for the wrapped reply.
    EXPECT_EQ(HadMember, C.HasJson) << C.Behaviour.dump();
    const std::vector<std::string> Boxes = Messages.Texts();
    std::ifstream In("Exceptions.log");
    const std::string Log((std::istreambuf_iterator<char>(In)), {});
    // Cases without a box skip the log checks; the log is read but left for the next removal.
    if (C.Box.empty()) {
      EXPECT_TRUE(Boxes.empty()) << C.Behaviour.dump();
      continue;
    }
    ASSERT_EQ(Boxes.size(), 1u) << C.Behaviour.dump();
    // `rfind(..., 0) == 0` is a prefix test, since the box goes on after the expected start.
    EXPECT_EQ(Boxes[0].rfind(C.Box, 0), 0u) << Boxes[0];
    // Only the parse-failure cases make these extra checks.
    if (C.Box.rfind("Exception in parsing js: ", 0) == 0) {
      // The parser's reason follows the text; the log has the address and the reply.
      EXPECT_GT(Boxes[0].size(), C.Box.size()) << Boxes[0];
      // The log line puts the full URL first, then a newline, then the parse message.
      EXPECT_NE(Log.find(Url + "\nHTTPGetJSONThread exception in parsing JS: "), std::string::npos) << Log;
    }
  }
  std::filesystem::remove("Exceptions.log");
  // A posted body follows the URL after "?".
  L->SetBehaviour({{"lutuse.php", {{"body", "{}"}}}});
  std::string Text;
  // The header string holds newline-separated lines. The callback text is the URL, `?` and the
  // posted body.
  Http.HTTPPostJSONInThread(L->BaseUrl() + "lutuse.php", "id=1&x=2", "X-One: 1\nX-Two: 2",
                            [&](const std::string& T, const nlohmann::json*) { return Text = T, true; }, Owner);
  ASSERT_TRUE(ServeUntil([&] { return !Text.empty(); }));
  EXPECT_EQ(Text, L->BaseUrl() + "lutuse.php?id=1&x=2");
  const auto Requests = L->Requests();
  ASSERT_FALSE(Requests.empty());
  EXPECT_EQ(Requests.back().Method, "POST");
  EXPECT_EQ(Requests.back().Body, "id=1&x=2");
  EXPECT_EQ(Requests.back().Headers["X-One"], "1");
  EXPECT_EQ(Requests.back().Headers["X-Two"], "2");
  // The form content type is added although the caller gave only the two custom headers.
  EXPECT_EQ(Requests.back().Headers["Content-Type"], "application/x-www-form-urlencoded");
}

TEST(HttpRequests, TheTwoSendRoutinesMakeIdenticalRequests) {
  KROMEL_NEED_LIBRARY(L);
  THttpRequests Http(LoopbackOptions(L));
  TLifeToken Owner;
  int Done = 0;
  const std::string Url = L->BaseUrl() + "lutuse.php?a=1";
  // `HTTPSendInThread` reports whether it started; the raw variant's result is not checked.
  EXPECT_TRUE(Http.HTTPSendInThread(Url, "X-Api: k", [&](const std::string&) { return ++Done, true; }, Owner));
  ASSERT_TRUE(ServeUntil([&] { return Done == 1; }));
  Http.HTTPSendInThreadRaw(Url, "X-Api: k", [&](const std::string&) { return ++Done, true; }, Owner);
  ASSERT_TRUE(ServeUntil([&] { return Done == 2; }));
  const auto R = L->Requests();
  ASSERT_EQ(R.size(), 2u);
  // The two routines are compared field by field, so neither may add or drop a header, a query or
  // a body.
  EXPECT_EQ(R[0].Method, R[1].Method);
  EXPECT_EQ(R[0].Path, R[1].Path);
  EXPECT_EQ(R[0].Query, R[1].Query);
  EXPECT_EQ(R[0].Headers, R[1].Headers);
  EXPECT_EQ(R[0].Body, R[1].Body);
  EXPECT_EQ(R[0].Headers["X-Api"], "k");
}

TEST(HttpRequests, BytesHandOverGetsOnlyAWholeOkBody) {
  KROMEL_NEED_LIBRARY(L);
  // `TNoSleepTimer` lets the failing cases retry without real waits.
  auto Timer = std::make_shared<TNoSleepTimer>();
  THttpRequests Http(LoopbackOptions(L, Timer));
  TLifeToken Owner;
  const std::string Body(5000, 'x');
  struct TCase {
    nlohmann::json Behaviour;
    std::size_t Size;
  };
  const std::vector<TCase> Cases = {
      {{{"body", Body}}, 5000},
      {{{"body", Body}, {"action", "truncate"}}, 0},
      {{{"body", Body}, {"status", 500}}, 0},
  };
  for (const TCase& C : Cases) {
    L->SetBehaviour({{"lutload.php", C.Behaviour}});
    bool Called = false;
    // Starting at 99 shows that a 0 really comes from the stream.
    std::size_t Size = 99;
    std::string GotUrl;
    Http.HTTPGetBytesInThread(L->BaseUrl() + "lutload.php?id=3&email=a%40b",
                              [&](const std::string& U, TMemoryStream& S) {
                                Called = true;
                                Size = std::size_t(S.Size());
                                GotUrl = U;
                              },
                              Owner);
    ASSERT_TRUE(ServeUntil([&] { return Called; }));
    EXPECT_EQ(Size, C.Size) << C.Behaviour.dump();
    // The bytes callback gets the percent-decoded URL, with `%40` turned into `@`.
    EXPECT_EQ(GotUrl, L->BaseUrl() + "lutload.php?id=3&email=a@b");
  }
}

TEST(HttpRequests, AReplyWhoseOwnerIsGoneNeverCallsBack) {
  KROMEL_NEED_LIBRARY(L);
  THttpRequests Http(LoopbackOptions(L));
  struct TWindow {
    TLifeToken Token;
    std::string Received;
  };
  auto Window = std::make_unique<TWindow>();
  // The callbacks capture a raw pointer that becomes dangling once the window is reset, so only
  // the token check keeps them from running.
  TWindow* Raw = Window.get();
  int Calls = 0;
  Http.HTTPGetInThread(L->BaseUrl() + "lutuse.php",
                       [Raw, &Calls](const std::string& T) { return ++Calls, Raw->Received = T, true; },
                       Window->Token);
  Http.HTTPGetBytesInThread(L->BaseUrl() + "luticon.php",
                            [Raw, &Calls](const std::string& U, TMemoryStream&) { ++Calls, Raw->Received = U; },
                            Window->Token);
  // The window closes while the requests are under way.
  Window.reset();
  // The workers end and their hand-overs wait in the main-thread queue.
  ASSERT_TRUE(ServeUntil([&] { return Http.HTTPThreadCount() == 0; }));
  // Runs the queued hand-overs; a call count of 0 proves each was dropped because its token had
  // died.
  DrainMainThreadCalls();
  // The requests did reach the server, so the drop happened at hand-over and not at sending.
  EXPECT_GE(L->Requests().size(), 2u);
  EXPECT_EQ(Calls, 0);
}

TEST(HttpRequests, ShutdownCancelsStalledRequestsAndJoinsTheirThreads) {
  KROMEL_NEED_LIBRARY(L);
  L->SetBehaviour({{"*", {{"action", "stall"}}}});
  auto Http = std::make_unique<THttpRequests>(LoopbackOptions(L));
  TLifeToken Owner;
  int Calls = 0;
  for (int I = 0; I < 10; ++I)
    Http->HTTPGetInThread(L->BaseUrl() + "lutbrowse.php?n=" + std::to_string(I),
                          [&](const std::string&) { return ++Calls, true; }, Owner);
  // Each of the ten stalled requests holds its own thread.
  EXPECT_EQ(Http->HTTPThreadCount(), 10);
  // Waiting until the server holds all ten means `Shutdown` must cancel requests in flight, not
  // merely unstarted ones.
  ASSERT_EQ(L->WaitForRequests(10).size(), 10u);
  // All ten threads end and are joined.
  Http->Shutdown();
  EXPECT_EQ(Http->ThreadsAlive(), 0);
  EXPECT_EQ(Http->HTTPThreadCount(), 0);
  // Nothing starts after the exit began, and nothing calls back.
  EXPECT_FALSE(Http->HTTPGetInThread(L->BaseUrl() + "lutbrowse.php", nullptr, Owner));
  // Destroying the object and then draining the queue shows that no cancelled request left a
  // callback behind.
  Http.reset();
  DrainMainThreadCalls();
  EXPECT_EQ(Calls, 0);
}

TEST(HttpRequests, StopCheckEndsEverySynchronousHelper) {
  KROMEL_NEED_LIBRARY(L);
  L->SetBehaviour({{"*", {{"action", "stall"}}}});
  THttpRequests Http(LoopbackOptions(L));
  const std::string Url = L->BaseUrl() + "lutload.php?id=1";
  using THelper = std::function<bool(const THttpTimer::TStop&)>;
  // Each helper takes the stop predicate as its last argument and reports success as true.
  const std::vector<std::pair<std::string, THelper>> Helpers = {
      {"HTTPGetToStream", [&](const THttpTimer::TStop& S) { return Http.HTTPGetToStream(Url, S) != nullptr; }},
      {"HTTPGetToCallback", [&](const THttpTimer::TStop& S) { return Http.HTTPGetToCallback(Url, nullptr, S); }},
      {"HTTPGetTextWithHeaderToCallback",
       [&](const THttpTimer::TStop& S) { return Http.HTTPGetTextWithHeaderToCallback(Url, "X-A: 1", nullptr, S); }},
      {"HTTPGetTextWithHeaders",
       [&](const THttpTimer::TStop& S) {
         std::string Reply = "before";
         const bool Ok = Http.HTTPGetTextWithHeaders(Reply, Url, "X-A: 1", S);
         // Success here also covers a reply left non-empty, so the check demands both a false
         // result and the `before` text cleared.
         return Ok || !Reply.empty();
       }},
      {"HTTPGetJSONWithHeaderToCallback",
       [&](const THttpTimer::TStop& S) { return Http.HTTPGetJSONWithHeaderToCallback(Url, "X-A: 1", nullptr, S); }},
  };
  for (const auto& [Name, Helper] : Helpers) {
    L->ClearRequests();
    std::atomic<bool> Stop{false};
    // Cancel once the server holds the request.
    std::thread Canceller([&] {
      // The canceller waits until the server holds the request, so the stop hits a request in
      // progress.
      L->WaitForRequests(1);
      Stop = true;
    });
    EXPECT_FALSE(Helper([&] { return Stop.load(); })) << Name;
    Canceller.join();
    // Exactly one request per helper: a stopped request is not retried.
    EXPECT_EQ(L->Requests().size(), 1u) << Name;
  }
}

TEST(HttpRequests, SynchronousHelpersSendTheirHeadersAndHandOverTheReply) {
  KROMEL_NEED_LIBRARY(L);
  auto Timer = std::make_shared<TNoSleepTimer>();
  THttpRequests Http(LoopbackOptions(L, Timer));
  const std::string Url = L->BaseUrl() + "lutload.php?id=4&name=a%20b";
  struct TCase {
    nlohmann::json Behaviour;
    bool Ok;
  };
  // The first case is 200 with a CR LF body; the second is 404 with the same JSON.
  for (const TCase& C : std::vector<TCase>{{{{"body", "{\"a\":\"1\"}\r\n"}}, true},
                                           {{{"status", 404}, {"body", "{\"a\":\"1\"}"}}, false}}) {
    L->SetBehaviour({{"lutload.php", C.Behaviour}});
    const std::string Dump = C.Behaviour.dump();
    // The stream: the decoded URL and the whole body, only for a good reply.
    L->ClearRequests();
    std::string StreamUrl, StreamBody;
    EXPECT_EQ(Http.HTTPGetToCallback(Url,
                                     [&](const std::string& U, TMemoryStream& S) {
                                       StreamUrl = U;
                                       StreamBody = S.Bytes();
                                     }),
              C.Ok)
        << Dump;
    // On 404 the stream callback is never called. On 200 it gets the decoded URL and the raw body,
    // whose CR LF is kept.
    EXPECT_EQ(StreamUrl, C.Ok ? L->BaseUrl() + "lutload.php?id=4&name=a b" : "") << Dump;
    EXPECT_EQ(StreamBody, C.Ok ? "{\"a\":\"1\"}\r\n" : "") << Dump;
    ASSERT_FALSE(L->Requests().empty());
    // Each request asks the server to close the connection.
    EXPECT_EQ(L->Requests().back().Headers["Connection"], "close");

    // The text with one header line: URL, 0xF8, the reply's lines; a refused
    // status gives the URL and 0xF8 alone.
    L->ClearRequests();
    std::string Text;
    EXPECT_EQ(Http.HTTPGetTextWithHeaderToCallback(Url, "X-Api-Key: k1",
                                                   [&](const std::string& T) { return Text = T, true; }),
              C.Ok)
        << Dump;
    // The text path turns CR LF into LF, unlike the stream path.
    EXPECT_EQ(Text, Url + HTTPResultSeparator + (C.Ok ? "{\"a\":\"1\"}\n" : "")) << Dump;
    ASSERT_FALSE(L->Requests().empty());
    EXPECT_EQ(L->Requests().back().Headers["X-Api-Key"], "k1");

    // The text with several header lines.
    L->ClearRequests();
    std::string Reply = "before";
    // The blank header line and the trailing newline are skipped. This helper returns true and the
    // body text even for the 404 case.
    EXPECT_TRUE(Http.HTTPGetTextWithHeaders(Reply, Url, "X-One: 1\n\nX-Two: 2\n"));
    EXPECT_EQ(Reply, "{\"a\":\"1\"}\n") << Dump;
    ASSERT_FALSE(L->Requests().empty());
    EXPECT_EQ(L->Requests().back().Headers["X-One"], "1");
    EXPECT_EQ(L->Requests().back().Headers["X-Two"], "2");

    // JSON with one header line: the object, or null for a refused status.
    L->ClearRequests();
    std::string JsonUrl;
    std::string Member = "none";
    EXPECT_EQ(Http.HTTPGetJSONWithHeaderToCallback(Url, "X-Api-Key: k2",
                                                   [&](const std::string& U, const nlohmann::json* J) {
                                                     JsonUrl = U;
                                                     // `value("a", "")` reads the member or gives empty.
                                                     // `null` marks a callback that got no JSON.
                                                     Member = J != nullptr ? J->value("a", "") : "null";
                                                     return true;
                                                   }),
              C.Ok)
        << Dump;
    // Unlike the stream path, the JSON callback gets the URL still percent-encoded.
    EXPECT_EQ(JsonUrl, Url);
    EXPECT_EQ(Member, C.Ok ? "1" : "null") << Dump;
    ASSERT_FALSE(L->Requests().empty());
    EXPECT_EQ(L->Requests().back().Headers["X-Api-Key"], "k2");
  }
  // Only https addresses are asked for.
  L->ClearRequests();
  std::string Text;
  // The plain http address is refused before sending, so the server records nothing.
  EXPECT_FALSE(Http.HTTPGetTextWithHeaderToCallback("http://127.0.0.1:" + std::to_string(L->Port) + "/lutload.php",
                                                    "X-A: 1", [&](const std::string& T) { return Text = T, true; }));
  EXPECT_TRUE(L->Requests().empty());
}

TEST(HttpRequests, FailuresNameTheirCause) {
  KROMEL_NEED_LIBRARY(L);
  struct TCase {
    std::string Name;
    std::string Base;
    nlohmann::json Behaviour;
    THttpFailure Failure;
    std::string Cause;
  };
  const std::vector<TCase> Cases = {
      {"untrusted certificate", L->UntrustedUrl(), {}, THttpFailure::Certificate,
       "The server's certificate is not trusted."},
      {"other host name", L->OtherHostUrl(), {}, THttpFailure::HostName,
       "The server's certificate is for another host name."},
      {"redirect", L->BaseUrl(), {{"status", 302}, {"headers", {{"Location", L->BaseUrl() + "luticon.php"}}}},
       THttpFailure::Redirect, "The server redirected the request; redirects are refused."},
      {"status 500", L->BaseUrl(), {{"status", 500}}, THttpFailure::Status, "The server answered with status 500."},
      {"status 404", L->BaseUrl(), {{"status", 404}}, THttpFailure::Status, "The server answered with status 404."},
      {"truncated", L->BaseUrl(), {{"action", "truncate"}, {"body_size", 4000}}, THttpFailure::Truncated,
       "The reply was cut short."},
      {"over the cap", L->BaseUrl(), {{"body_size", 5000}}, THttpFailure::TooLarge,
       "The reply was larger than allowed."},
      {"stalled", L->BaseUrl(), {{"action", "stall"}}, THttpFailure::TimedOut, "The server did not answer in time."},
      {"dead port", "https://127.0.0.1:1/", {}, THttpFailure::Connect, "No connection could be made to the server."},
  };
  for (const TCase& C : Cases) {
    L->SetBehaviour({{"lutload.php", C.Behaviour}});
    L->ClearRequests();
    // A fresh timer and `Http` per case keep one case's retries out of the next case's records.
    auto Timer = std::make_shared<TStepTimer>(RecordedTries(L));
    THttpRequests Http(LoopbackOptions(L, Timer));
    THttpRequest R;
    R.Url = C.Base + "lutload.php?id=3&session=5ec4e7";
    // A cap of 4096 bytes: a complete 5000-byte body counts as `TooLarge`, while a 4000-byte body
    // cut short counts as `Truncated`.
    R.MaxBytes = 4096;
    const THttpReply Reply = Http.Perform(R, 3000ms);
    EXPECT_FALSE(Reply.Ok200()) << C.Name;
    EXPECT_EQ(Reply.Failure, C.Failure) << C.Name << ": " << Reply.Error;
    // The box: what failed, the cause, the address without its query.
    EXPECT_EQ(HttpFailureMessage("Failed.", Reply, R.Url),
              "Failed.\n" + C.Cause + "\nAddress: " + C.Base + "lutload.php")
        << C.Name;
  }
  // A refused certificate is not tried again.
  auto Timer = std::make_shared<TStepTimer>();
  THttpRequests Http(LoopbackOptions(L, Timer));
  // An untrusted certificate fails at once, with no wait and no second try.
  EXPECT_EQ(Http.HTTPGetToStream(L->UntrustedUrl() + "lutload.php"), nullptr);
  EXPECT_TRUE(Timer->Sleeps().empty());
}

TEST(HttpRequests, ASlowButSteadyReplyArrivesWithItsProgress) {
  KROMEL_NEED_LIBRARY(L);
  // 200 KB in 400 pieces: far longer than every try's timeout on the test
  // clock (each look moves it 100 ms), but never 3 s without bytes.
  constexpr int Size = 400 * 512;
  // A 512-byte piece every 5 ms takes about 2 s in real time.
  L->SetBehaviour({{"lutload.php", {{"action", "slow"}, {"chunk", 512}, {"interval", 0.005}, {"body_size", Size}}}});
  // Each look moves the test clock by 100 ms, so 400 pieces pass well beyond every try's timeout.
  // The reply succeeds only if the timeout counts silence and not the total time.
  auto Timer = std::make_shared<TStepTimer>(RecordedTries(L), 100ms, 50ms);
  THttpRequests Http(LoopbackOptions(L, Timer));
  THttpRequest R;
  R.Url = L->BaseUrl() + "lutload.php?id=9";
  std::vector<int64_t> Done;
  int64_t Total = 0;
  R.Progress = [&](int64_t D, int64_t T) {
    Done.push_back(D);
    Total = T;
  };
  THttpReply Failed;
  // `{}` is an empty stop check, and `Failed` receives the failed reply for the assertion message.
  const auto Stream = Http.HTTPGetToStream(R, {}, &Failed);
  ASSERT_NE(Stream, nullptr) << Failed.Error;
  EXPECT_EQ(Stream->Size(), Size);
  // No waits and one request: the slow reply succeeded on its first try.
  EXPECT_TRUE(Timer->Sleeps().empty());
  EXPECT_EQ(L->Requests().size(), 1u);
  // More than one step, rising to the whole body.
  EXPECT_GT(Done.size(), 2u);
  // Progress never goes back. The final value equals the body size, and the reported total matches
  // it.
  EXPECT_TRUE(std::is_sorted(Done.begin(), Done.end()));
  EXPECT_EQ(Done.back(), Size);
  EXPECT_EQ(Total, Size);
}

TEST(HttpRequests, ThePoolKeepsItsThreadsAndTheShutdownLeavesNone) {
  KROMEL_NEED_LIBRARY(L);
  // A sanitizer's runtime starts a thread of its own with the process's first
  // thread: start one before counting.
  std::thread([] {}).join();
  // Counts the process's threads before any `THttpRequests` exists.
  const int Before = ProcessThreads();
  {
    THttpRequests Http(LoopbackOptions(L));
    TLifeToken Owner;
    // One request after the other: one kept thread serves them all.
    for (int I = 0; I < 5; ++I) {
      bool Called = false;
      ASSERT_TRUE(Http.HTTPGetInThread(L->BaseUrl() + "lutuse.php", [&](const std::string&) { return Called = true; },
                                       Owner));
      ASSERT_TRUE(ServeUntil([&] { return Called; }));
      // Waiting for the count to reach 0 before the next request lets the idle kept thread take
      // it.
      ASSERT_TRUE(ServeUntil([&] { return Http.HTTPThreadCount() == 0; }));
    }
    // Five sequential requests leave one pool thread, so threads are reused.
    EXPECT_EQ(Http.ThreadsAlive(), 1);
    // Stalled requests at the exit: each is cancelled and its thread joined.
    L->SetBehaviour({{"lutbrowse.php", {{"action", "stall"}}}});
    L->ClearRequests();
    // A null callback is accepted for a JSON request.
    for (int I = 0; I < 4; ++I) Http.HTTPGetJSONInThread(L->BaseUrl() + "lutbrowse.php", nullptr, Owner);
    ASSERT_EQ(L->WaitForRequests(4).size(), 4u);
    // Four stalled requests at once need at least four threads, so the pool grows when all its
    // threads are busy.
    EXPECT_GE(Http.ThreadsAlive(), 4);
    Http.Shutdown();
    EXPECT_EQ(Http.ThreadsAlive(), 0);
    EXPECT_EQ(Http.HTTPThreadCount(), 0);
  }
  // A joined thread leaves the process's list a moment after its join returns.
  EXPECT_TRUE(ServeUntil([&] { return ProcessThreads() == Before; })) << ProcessThreads() << " threads, " << Before
                                                                       << " before";
}

}  // namespace
}  // namespace kromel
