/*
 * Tests the online LUT library client (TLutStorageClient) end to end, mostly against the loopback
 * HTTPS library that KROMEL_NEED_LIBRARY hands each test as L. TClientFixture wires preferences,
 * login state, an HTTP layer that trusts the loopback CA and the client together. A typical test
 * first clears the server's request records and writes its behaviour file, then builds a fixture
 * and calls the client. It then compares the recorded method, path, query and body byte for byte,
 * and the texts caught by TMessageLog. OpenSslHmac is an independent reference for the session
 * signatures, and QueryValues turns a recorded query back into decoded fields.
 */
#include "windows/online/lut_storage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <regex>

#include "foundation/debug_log.h"
#include "foundation/text_scan.h"
#include "lut/lut.h"
#include "lut/lut_chunks.h"
#include "session/session_root.h"
#include "windows/online/online_test_support.h"

namespace kromel {
namespace {

using namespace std::chrono_literals;
using namespace kromel::test;

// HMAC-SHA-512 as the openssl command computes it.
std::string OpenSslHmac(const std::string& Key, const std::string& Message) {
  // Without openssl the helper returns a plain text, which can never equal a 128-digit hex digest,
  // so a comparison against it fails instead of throwing.
  const std::string Openssl = FindOnPath("openssl");
  if (Openssl.empty()) return "no openssl";
  // The message reaches openssl through a file on standard input, so every byte (NUL, '&', '#',
  // UTF-8) arrives exactly as given.
  char Folder[] = "/tmp/kromel-hmac-XXXXXX";
  if (mkdtemp(Folder) == nullptr) return "no folder";
  const std::string In = std::string(Folder) + "/in", Out = std::string(Folder) + "/out";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // input file before openssl is spawned; binary mode keeps the bytes unchanged.
  std::ofstream(In, std::ios::binary) << Message;
  posix_spawn_file_actions_t A;
  posix_spawn_file_actions_init(&A);
  // In the child, descriptor 0 reads the message file and descriptor 1 writes the digest file.
  posix_spawn_file_actions_addopen(&A, 0, In.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&A, 1, Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> Args = {Openssl, "dgst", "-sha512", "-hmac", Key};
  std::vector<char*> Argv;
  for (auto& S : Args) Argv.push_back(S.data());
  Argv.push_back(nullptr);
  pid_t Pid = -1;
  std::string Result = "openssl failed";
  // If the spawn fails, Result keeps "openssl failed".
  if (posix_spawn(&Pid, Openssl.c_str(), &A, nullptr, Argv.data(), environ) == 0) {
    int Status = 0;
    // Waiting for the child means the output file is complete before it is read.
    waitpid(Pid, &Status, 0);
    std::ifstream F(Out);
    std::string Line;
    std::getline(F, Line);
    // openssl prints a label, then "= " and the hex digest; the text after the last "= " is the
    // digest alone, e.g. "...= 3fa2" gives "3fa2". A line without "= " leaves "openssl failed".
    const std::size_t Eq = Line.rfind("= ");
    if (Eq != std::string::npos) Result = Line.substr(Eq + 2);
  }
  posix_spawn_file_actions_destroy(&A);
  // This overload of remove_all throws if the folder cannot be removed.
  std::filesystem::remove_all(Folder);
  return Result;
}

// Splits on '&' and then at the first '=' of each pair, and decodes only after splitting, so an
// encoded '&' stays inside its value. A pair without '=' maps to an empty value, and a repeated
// name keeps its last value: "a=1&b&a=%26" gives {a:"&", b:""}.
std::map<std::string, std::string> QueryValues(const std::string& Query) {
  std::map<std::string, std::string> M;
  std::stringstream S(Query);
  std::string Pair;
  while (std::getline(S, Pair, '&')) {
    const std::size_t Eq = Pair.find('=');
    // With no '=', substr(0, npos) makes the whole pair the key.
    M[PercentDecode(Pair.substr(0, Eq))] = Eq == std::string::npos ? "" : PercentDecode(Pair.substr(Eq + 1));
  }
  return M;
}

// A client on the loopback library (or on Url when given).
struct TClientFixture {
  TPreferences Prefs;
  TLutStorageState State;
  // The fixture keeps the timer and also hands it to the HTTP layer through THttpOptions.
  std::shared_ptr<TNoSleepTimer> Timer = std::make_shared<TNoSleepTimer>();
  std::unique_ptr<THttpRequests> Http;
  // Client is built from Http, State and Prefs; being declared last, it is destroyed before all
  // three.
  std::unique_ptr<TLutStorageClient> Client;
  // "#" stands for "use L's base address". A null L is only valid with an explicit Url, because
  // the default would dereference it.
  explicit TClientFixture(TLoopbackLibrary* L, const std::string& Url = "#") {
    Prefs.OnlineLibraryUrl = Url == "#" ? L->BaseUrl() : Url;
    // Every signature these tests check is computed with LoopbackKey.
    Prefs.LutStorageKey = LoopbackKey;
    THttpOptions O;
    // Only a loopback library brings a CA file; the null-library fixtures are never meant to reach
    // a server.
    if (L != nullptr) O.CaFile = L->CaFile;
    O.Timer = Timer;
    Http = std::make_unique<THttpRequests>(O);
    Client = std::make_unique<TLutStorageClient>(*Http, State, Prefs);
  }
};

// An empty address and every non-https address must make each client call fail, post exactly one
// message and send nothing. The message is NoOnlineLibraryText for the empty address, and
// HttpsOnlyText followed by the address otherwise.
TEST(LutStorageClient, WithoutALibraryEveryCallSaysSoAndContactsNobody) {
  for (const std::string Url : {"", "http://127.0.0.1:1/", "ftp://127.0.0.1/"}) {
    TMessageLog Messages;
    TClientFixture F(nullptr, Url);
    TLutStorageClient& C = *F.Client;
    TLifeToken Owner;
    TOnlineLutRecordArray List;
    T3DLut Lut;
    // Each lambda turns its call into a bool where false means "did nothing". Pointers are
    // compared with nullptr, and submit is compared with -999 so that -999 gives false. ReportUse
    // returns nothing, so the comma operator yields false.
    const std::vector<std::function<bool()>> Calls = {
        [&] { return C.LutStorageLogin("user@example.com", "secret", true); },
        [&] { return C.LutStorageBrowse("F", "e", nullptr, Owner); },
        [&] { return C.LutStorageGetLutList(List, "x"); },
        [&] { return C.LutStorageRequestPreview(3, "F", "e", nullptr, nullptr, Owner); },
        [&] { return C.LutStorageDownloadLut(3, "e") != nullptr; },
        [&] { return C.LutStorageDownloadPreset(3, "e") != nullptr; },
        [&] { return C.LutStorageLoadLut(3, "e", Lut); },
        [&] { return C.LutStorageDeleteLut(3, "e"); },
        [&] { return C.LutStorageDownloadMobileImage("e", "/nonexistent/x.jpg", true); },
        [&] { return C.LutStorageReportUse(3, "e"), false; },
        [&] { return C.LutStorageSubmit(TLutStorageSubmission{}) != -999; },
    };
    for (const auto& Call : Calls) EXPECT_FALSE(Call());
    const std::vector<std::string> Texts = Messages.Texts();
    // One message per call, in call order; the address is printed if the count is wrong.
    ASSERT_EQ(Texts.size(), Calls.size()) << Url;
    for (const std::string& T : Texts)
      EXPECT_EQ(T, Url.empty() ? NoOnlineLibraryText() : HttpsOnlyText() + Url);
    EXPECT_EQ(F.Http->RequestCount(), 0);
  }
  // A fresh install has no address and no key.
  const TPreferences Fresh;
  EXPECT_EQ(Fresh.OnlineLibraryUrl, "");
  EXPECT_EQ(Fresh.LutStorageKey, "");
}

// Saves the library address and key to a settings file in a temporary folder, loads them into a
// new object and expects both unchanged. The inner scope ends S and its settings-file object
// before the file is read back.
TEST(LutStorageClient, LibraryAddressAndKeyAreStoredSettings) {
  char Folder[] = "/tmp/kromel-settings-XXXXXX";
  ASSERT_NE(mkdtemp(Folder), nullptr);
  const std::string File = std::string(Folder) + "/settings.xml";
  {
    TSessionSettings S;
    S.Preferences.OnlineLibraryUrl = "https://127.0.0.1:4443/lib/";
    S.Preferences.LutStorageKey = "k3y";
    SaveSessionSettings(S, std::make_shared<TSettingsFile>(File));
  }
  TSessionSettings Back;
  LoadSessionSettings(Back, false, std::make_shared<TSettingsFile>(File));
  EXPECT_EQ(Back.Preferences.OnlineLibraryUrl, "https://127.0.0.1:4443/lib/");
  EXPECT_EQ(Back.Preferences.LutStorageKey, "k3y");
  std::filesystem::remove_all(Folder);
  // The login state belongs to the composition root, not to globals.
  TSessionRoot Root;
  // A freshly built session root starts with an empty session.
  EXPECT_TRUE(Root.LutStorage.Session().empty());
}

// The second case shows the login form trims spaces, tab, CR and LF around the e-mail. It
// percent-encodes the password, including '&', space, '=', '#', '!' and each UTF-8 byte. The field
// order is desktop, email, password, version, json, and '@' goes out as %40.
TEST(LutStorageClient, LoginSendsTheFormBodyByteForByte) {
  KROMEL_NEED_LIBRARY(L);
  TMessageLog Messages;
  struct TCase {
    std::string Email, Password, Body;
  };
  const std::vector<TCase> Cases = {
      {"user@example.com", "secret", "desktop=1&email=user%40example.com&password=secret&version=1&json=1"},
      {" \tuser@example.com\r\n", "p&ss w=rd#\xC3\xA9!", "desktop=1&email=user%40example.com&password=p%26ss%20w%3Drd%23%C3%A9%21&version=1&json=1"},
  };
  for (const TCase& C : Cases) {
    L->ClearRequests();
    TClientFixture F(L);
    // ShowErrors is false here, and the reply is the server's default one.
    F.Client->LutStorageLogin(C.Email, C.Password, false);
    const auto R = L->Requests();
    ASSERT_EQ(R.size(), 1u);
    EXPECT_EQ(R[0].Method, "POST");
    EXPECT_EQ(R[0].Path, "/lutlogin.php");
    EXPECT_EQ(R[0].Body, C.Body);
    EXPECT_EQ(R[0].Headers["Content-Type"], "application/x-www-form-urlencoded");
  }
  // An empty e-mail is refused before anything is sent, whatever ShowErrors says.
  L->ClearRequests();
  TClientFixture F(L);
  // " \t" trims to an empty e-mail. Messages has run since the start of the test, so the loop's
  // logins must have posted nothing for the single expected text to match.
  EXPECT_FALSE(F.Client->LutStorageLogin(" \t", "secret", false));
  EXPECT_TRUE(L->Requests().empty());
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{
                                  "Can't login: email is empty. Please contact support about that problem"});
}

// Each reply body maps to an outcome. An empty body means "Can't connect", JSON without "result"
// means "Can't login", and a non-numeric result means "Error logging in". -4, -3, -2 and -1 have
// their own texts, while -7 fails without a message. Any result from 0 up succeeds; the level is
// the result minus one, but not below 0 (5 gives 4, 1 and 0 give 0). With result 2, folder4 after
// the missing folder3 is not taken, and with result 1 folder1 is not taken.
TEST(LutStorageClient, LoginRepliesGiveCodesLevelsAndFolders) {
  KROMEL_NEED_LIBRARY(L);
  struct TCase {
    std::string Body;
    bool Ok;
    std::string Message;
    int32_t Level;
    std::vector<std::string> Folders;
  };
  const std::vector<TCase> Cases = {
      {"", false, "Can't connect, please check your internet connection and firewall settings.", 0, {}},
      {"{\"other\":\"1\"}", false, "Can't login, please check your internet connection and firewall settings.", 0, {}},
      {"{\"result\":\"abc\"}", false, "Error logging in, please check your internet connection and firewall settings.", 0, {}},
      {"{\"result\":\"-4\"}", false, "Your client software version is outdated, please update.", 0, {}},
      {"{\"result\":\"-3\"}", false, "Too many login attempts, please try later", 0, {}},
      // A refused login also says where the password is entered.
      {"{\"result\":\"-2\"}", false, "Login incorrect\n\n" + LutStoragePasswordHint(), 0, {}},
      {"{\"result\":\"-1\"}", false,
       "Password incorrect. Please enter your password in preferences\n\n" + LutStoragePasswordHint(), 0, {}},
      {"{\"result\":\"-7\"}", false, "", 0, {}},
      {"{\"result\":\"5\",\"session\":\"s5\"}", true, "", 4, {}},
      {"{\"result\":\"2\",\"session\":\"s2\",\"folder1\":\"A\",\"folder2\":\"B\",\"folder4\":\"D\"}", true, "", 1, {"A", "B"}},
      {"{\"result\":\"1\",\"session\":\"s1\",\"folder1\":\"A\"}", true, "", 0, {}},
      {"{\"result\":\"0\",\"session\":\"s0\"}", true, "", 0, {}},
  };
  for (const TCase& C : Cases) {
    L->SetBehaviour({{"lutlogin.php", {{"body", C.Body}}}});
    TMessageLog Messages;
    TClientFixture F(L);
    // Seeding an old session, level and folder shows that a failed login leaves the state alone
    // and a successful one replaces it.
    F.State.LoggedIn("old", 3, {"old"});
    EXPECT_EQ(F.Client->LutStorageLogin("user@example.com", "secret", true), C.Ok) << C.Body;
    const auto Texts = Messages.Texts();
    EXPECT_EQ(Texts, C.Message.empty() ? std::vector<std::string>{} : std::vector<std::string>{C.Message}) << C.Body;
    if (C.Ok) {
      // The stored session is the reply's "session" field.
      EXPECT_EQ(F.State.Session(), JSONGetString(C.Body, "session"));
      EXPECT_EQ(F.State.AccountLevel(), C.Level) << C.Body;
      EXPECT_EQ(F.State.Folders(), C.Folders) << C.Body;
    } else {
      EXPECT_EQ(F.State.Session(), "old");  // a failed login changes nothing
    }
  }
  // Without ShowErrors a failure is silent.
  L->SetBehaviour({{"lutlogin.php", {{"body", "{\"result\":\"-2\"}"}}}});
  TMessageLog Messages;
  TClientFixture F(L);
  EXPECT_FALSE(F.Client->LutStorageLogin("user@example.com", "x", false));
  EXPECT_TRUE(Messages.Texts().empty());
}

// Logs one login with the default reply to a fresh debug log. The log must hold the result code 2
// but not the session, the password, or the folder name "Alpha" that the default reply carries.
TEST(LutStorageClient, TheDebugLogGetsTheLoginCodeButNoSecret) {
  KROMEL_NEED_LIBRARY(L);
  TClientFixture F(L);
  SetProgramName("KromelOnlineTest" + std::to_string(getpid()));
  // The old log file is removed first, so only this login's lines are read.
  std::filesystem::remove(DebugLogFileName());
  SetDebugLogEnabled(true);
  const bool Ok = F.Client->LutStorageLogin("user@example.com", "secret", false);
  SetDebugLogEnabled(false);
  // The assertion comes after logging is turned off, so a failed login cannot leave the debug log
  // enabled for later tests.
  ASSERT_TRUE(Ok);
  std::string Log;
  std::ifstream In(DebugLogFileName());
  Log.assign(std::istreambuf_iterator<char>(In), {});
  std::filesystem::remove(DebugLogFileName());
  EXPECT_NE(Log.find("LutStorageLogin: 2"), std::string::npos) << Log;
  EXPECT_EQ(Log.find(F.State.Session()), std::string::npos);
  EXPECT_EQ(Log.find("secret"), std::string::npos);
  EXPECT_EQ(Log.find("Alpha"), std::string::npos);
}

// The folder text mixes '&', space, '/', UTF-8, '#' and '=' to test both the query encoding and
// that the signature covers the raw text. The session field is HMAC-SHA-512 over the session text
// followed by the folder. Logged out, the fixed text "AzklHrwukrt" replaces the session and the
// e-mail is sent empty.
TEST(LutStorageClient, SessionValueIsTheHmacOfTheOpensslCommand) {
  KROMEL_NEED_LIBRARY(L);
  if (FindOnPath("openssl").empty()) GTEST_SKIP() << "openssl is not installed";
  const std::string Folder = "a&b c/\xC3\xA9#x=1";
  for (const bool LoggedIn : {false, true}) {
    L->ClearRequests();
    TClientFixture F(L);
    if (LoggedIn) F.State.LoggedIn("S3ss10n-of-the-loopback", 1, {});
    TLifeToken Owner;
    std::string Text;
    // Browsing is asynchronous: the callback stores the reply text and returns true, and the test
    // waits in ServeUntil until it arrives.
    ASSERT_TRUE(F.Client->LutStorageBrowse(Folder, "me+1@x.org",
                                           [&](const std::string& T) { return Text = T, true; }, Owner));
    ASSERT_TRUE(ServeUntil([&] { return !Text.empty(); }));
    const auto R = L->Requests();
    ASSERT_EQ(R.size(), 1u);
    EXPECT_EQ(R[0].Path, "/lutbrowse.php");
    const auto Q = QueryValues(R[0].Query);
    // Exactly four fields: folder, email, desktop and session.
    EXPECT_EQ(Q.size(), 4u);
    EXPECT_EQ(Q.at("folder"), Folder);
    EXPECT_EQ(Q.at("email"), LoggedIn ? "me+1@x.org" : "");
    EXPECT_EQ(Q.at("desktop"), "1");
    const std::string Expected =
        OpenSslHmac(LoopbackKey, (LoggedIn ? "S3ss10n-of-the-loopback" : "AzklHrwukrt") + Folder);
    EXPECT_EQ(Q.at("session"), Expected);
    // 128 lowercase hex digits is a 64-byte SHA-512 value; this also rules out OpenSslHmac's error
    // texts.
    EXPECT_TRUE(std::regex_match(Expected, std::regex("[0-9a-f]{128}")));
    // The library checked the signature and answered with its listing.
    const std::string Reply = Text.substr(Text.find(HTTPResultSeparator) + 1);
    TOnlineLutRecordArray List;
    LutStorageParseLutList(List, Reply);
    ASSERT_EQ(List.size(), 1u);
    EXPECT_EQ(List[0].Id, 7);
    // The loopback listing has one entry: id 7, the folder name plus " look", and a use count of
    // 3.
    EXPECT_EQ(List[0].LutName, Folder + " look");
    EXPECT_EQ(List[0].UseCount, 3);
  }
  // The mobile image signs the session text alone, even logged out.
  EXPECT_EQ(LutStorageHmac(LoopbackKey, ""), OpenSslHmac(LoopbackKey, ""));
}

// An empty reply, "[]" or an entry without lutname gives one entry {-404, "Error connecting to
// database"}. An id of -1000 or a non-numeric id replaces the whole list with {0, the same text}.
// Ids such as -998 are kept. Names in the reply carry their escapes with a doubled backslash and
// come out fully unescaped in UTF-8.
TEST(LutStorageClient, ListingParser) {
  struct TCase {
    std::string Reply;
    std::vector<std::pair<int32_t, std::string>> Entries;
  };
  const std::vector<TCase> Cases = {
      {"[]", {{-404, "Error connecting to database"}}},
      {"", {{-404, "Error connecting to database"}}},
      {"[{\"id\": \"1\"}]", {{-404, "Error connecting to database"}}},
      {"[{\"id\":\"1\",\"lutname\":\"A\"},{\"id\":\"-1000\",\"lutname\":\"B\"}]\n", {{0, "Error connecting to database"}}},
      {"[{\"id\":\"x\",\"lutname\":\"A\"}]", {{0, "Error connecting to database"}}},
      {"[{\"id\":\"-998\",\"lutname\":\"F\"},{\"id\":\"9\",\"lutname\":\"L\"}]\n", {{-998, "F"}, {9, "L"}}},
      // A name ending in a backslash after unescaping ends in "/".
      {"[{\"id\":\"5\",\"lutname\":\"Name\\\\\\\\\"}]", {{5, "Name/"}}},
      {"[{\"id\":\"5\",\"lutname\":\"Caf\\\\u00e9\"}]", {{5, "Caf\xC3\xA9"}}},
  };
  for (const TCase& C : Cases) {
    TOnlineLutRecordArray List;
    LutStorageParseLutList(List, C.Reply);
    ASSERT_EQ(List.size(), C.Entries.size()) << C.Reply;
    for (std::size_t I = 0; I < List.size(); ++I) {
      EXPECT_EQ(List[I].Id, C.Entries[I].first) << C.Reply;
      EXPECT_EQ(List[I].LutName, C.Entries[I].second) << C.Reply;
    }
  }
  // Every field, the capacities and the leading integer of the use count.
  TOnlineLutRecordArray List;
  // An 80-character name checks the name capacity: 63 characters are kept. The 40-character input
  // curve is cut to 32.
  const std::string Long(80, 'n');
  LutStorageParseLutList(
      List, "[{\"id\":\"12\",\"lutname\":\"" + Long + "\",\"lutshortname\":\"s\",\"authorname\":\"Au\\\\u00e9\",\"manualtags\":\"m\",\"autotags\":\"a\",\"comment\":\"c\",\"folder\":\"f\",\"url\":\"u\",\"inputcurve\":\"" +
                std::string(40, 'i') + "\",\"usecount\":\"42x\"}]");
  ASSERT_EQ(List.size(), 1u);
  const TOnlineLutRecord& R = List[0];
  EXPECT_EQ(R.LutName, std::string(63, 'n'));
  EXPECT_EQ(R.LutShortName, "s");
  EXPECT_EQ(R.AuthorName, "Au\xC3\xA9");
  EXPECT_EQ(R.ManualTags + R.AutoTags + R.Comment + R.Folder + R.Url, "macfu");
  EXPECT_EQ(R.InputCurve, std::string(32, 'i'));
  // "42x" gives 42: the use count takes the leading integer.
  EXPECT_EQ(R.UseCount, 42);
  // A name the unescaper refuses ends the parse; the entries before stay.
  TMessageLog Messages;
  // The second name ends in a lone backslash after the JSON layer, which the unescaper refuses.
  // List still held the previous entry, and afterwards it holds only "ok", so each parse starts
  // from an empty list. The message gives the zero-based index of the failing entry.
  LutStorageParseLutList(List, "[{\"id\":\"1\",\"lutname\":\"ok\"},{\"id\":\"2\",\"lutname\":\"bad\\\\\"},{\"id\":\"3\"}]");
  ASSERT_EQ(List.size(), 1u);
  EXPECT_EQ(List[0].LutName, "ok");
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"Exception in LutStorageParseLutList: I=1\n"});
}

// Only a "1" reply, with LF or CRLF after it, counts as deleted. Other bodies are shown with HTML
// tags removed and cut to 300 characters ("no" plus 298 'x'). A 500 status wins over a "1" body
// and gives the status box with the address.
TEST(LutStorageClient, DeleteIsDoneOnlyWhenTheReplyIsOne) {
  KROMEL_NEED_LIBRARY(L);
  struct TCase {
    nlohmann::json Behaviour;
    bool Ok;
    std::string Message;
  };
  const std::vector<TCase> Cases = {
      {{{"body", "1\n"}}, true, ""},
      {{{"body", "1\r\n"}}, true, ""},
      {{{"body", "0\n"}}, false, "0"},
      {{{"body", "<b>no</b>" + std::string(400, 'x')}}, false, "no" + std::string(298, 'x')},
      {{{"body", "1\n"}, {"status", 500}},
       false,
       "The LUT could not be deleted from the online library.\nThe server answered with status 500.\nAddress: " +
           L->BaseUrl() + "lutload.php"},
  };
  for (const TCase& C : Cases) {
    L->ClearRequests();
    L->SetBehaviour({{"lutload.php", C.Behaviour}});
    TMessageLog Messages;
    TClientFixture F(L);
    EXPECT_EQ(F.Client->LutStorageDeleteLut(11, "a@b.c"), C.Ok);
    EXPECT_EQ(Messages.Texts(), C.Message.empty() ? std::vector<std::string>{} : std::vector<std::string>{C.Message});
    const auto R = L->Requests();
    ASSERT_EQ(R.size(), 1u);
    const auto Q = QueryValues(R[0].Query);
    EXPECT_EQ(Q.at("method"), "delete");
    EXPECT_EQ(Q.at("id"), "11");
    // Logged out, the signature covers the fixed text followed by the id, "11".
    EXPECT_EQ(Q.at("session"), LutStorageHmac(LoopbackKey, "AzklHrwukrt11"));
    // The field order is fixed: method, id, email, session.
    EXPECT_EQ(R[0].Query.rfind("method=delete&id=11&email=&session=", 0), 0u);
  }
}

// A 1000-byte body is taken as the image and written to File, while 999 bytes is refused and its
// first 300 characters are shown. "-1" reads as a refused login. The query signs the session text
// "sess" alone.
TEST(LutStorageClient, MobileImage) {
  KROMEL_NEED_LIBRARY(L);
  char Folder[] = "/tmp/kromel-mobile-XXXXXX";
  ASSERT_NE(mkdtemp(Folder), nullptr);
  const std::string File = std::string(Folder) + "/m.jpg";
  struct TCase {
    std::string Body;
    bool Ok;
    std::string Message;
  };
  const std::vector<TCase> Cases = {
      {std::string(1000, 'J'), true, ""},
      {std::string(999, 'E'), false, "Failed to load image from the Cloud: " + std::string(300, 'E')},
      {"-1", false, "Failed to load image from the Cloud: Login incorrect"},
  };
  for (const TCase& C : Cases) {
    std::filesystem::remove(File);
    L->ClearRequests();
    L->SetBehaviour({{"mobileimage.php", {{"body", C.Body}}}});
    TMessageLog Messages;
    TClientFixture F(L);
    F.State.LoggedIn("sess", 0, {});
    EXPECT_EQ(F.Client->LutStorageDownloadMobileImage("me@x.org", File, true), C.Ok);
    EXPECT_EQ(Messages.Texts(), C.Message.empty() ? std::vector<std::string>{} : std::vector<std::string>{C.Message});
    // The file exists only when the download succeeded.
    EXPECT_EQ(std::filesystem::exists(File), C.Ok);
    if (C.Ok) EXPECT_EQ(std::filesystem::file_size(File), 1000u);
    const auto R = L->Requests();
    ASSERT_EQ(R.size(), 1u);
    EXPECT_EQ(R[0].Query, "email=me%40x.org&session=" + LutStorageHmac(LoopbackKey, "sess"));
  }
  // No e-mail: nothing is asked.
  L->ClearRequests();
  TClientFixture F(L);
  // With no e-mail nothing is requested at all.
  EXPECT_FALSE(F.Client->LutStorageDownloadMobileImage("", File, true));
  EXPECT_TRUE(L->Requests().empty());
  std::filesystem::remove_all(Folder);
}

// Each broken library must give the same three-line text: what failed, the cause, and "Address: "
// with the base and endpoint. The library is untrusted, signed for another host, redirecting, or
// answering 500. The mobile image and submit report through TLutStorageFailure.Detail instead of a
// message, even with ShowErrors true.
TEST(LutStorageClient, RefusalsNameTheirCauseAndTheAddress) {
  KROMEL_NEED_LIBRARY(L);
  char Folder[] = "/tmp/kromel-refusal-XXXXXX";
  ASSERT_NE(mkdtemp(Folder), nullptr);
  const std::string Dir = Folder;
  // Both files exist so that submit reaches the network; a missing file stops it before any
  // request.
  std::ofstream(Dir + "/l.krs") << "KRBl";
  std::ofstream(Dir + "/p.luc") << "KRMP";
  struct TLibrary {
    std::string Name, Base;
    nlohmann::json Behaviour;
    std::string Cause;
  };
  const std::vector<TLibrary> Libraries = {
      {"untrusted", L->UntrustedUrl(), {}, "The server's certificate is not trusted."},
      {"other host", L->OtherHostUrl(), {}, "The server's certificate is for another host name."},
      {"redirect", L->BaseUrl(), {{"*", {{"status", 301}, {"body", ""}, {"headers", {{"Location", "https://example.org/"}}}}}},
       "The server redirected the request; redirects are refused."},
      {"status 500", L->BaseUrl(), {{"*", {{"status", 500}, {"body", ""}}}}, "The server answered with status 500."},
  };
  for (const TLibrary& Lib : Libraries) {
    L->SetBehaviour(Lib.Behaviour);
    // The base is passed explicitly even for BaseUrl, so Box can build the expected address from
    // Lib.Base.
    TClientFixture F(L, Lib.Base);
    TLutStorageClient& C = *F.Client;
    const auto Box = [&](const std::string& What, const std::string& Endpoint) {
      return std::vector<std::string>{What + "\n" + Lib.Cause + "\nAddress: " + Lib.Base + Endpoint};
    };
    {
      TMessageLog Messages;
      EXPECT_FALSE(C.LutStorageLogin("user@example.com", "secret", true));
      EXPECT_EQ(Messages.Texts(),
                Box("Can't connect, please check your internet connection and firewall settings.", "lutlogin.php"))
          << Lib.Name;
    }
    {
      TMessageLog Messages;
      EXPECT_FALSE(C.LutStorageDeleteLut(3, "a@b.c"));
      EXPECT_EQ(Messages.Texts(), Box("The LUT could not be deleted from the online library.", "lutload.php"))
          << Lib.Name;
    }
    {
      TMessageLog Messages;
      T3DLut Lut;
      EXPECT_FALSE(C.LutStorageLoadLut(3, "a@b.c", Lut));
      EXPECT_EQ(Messages.Texts(), Box("The LUT could not be downloaded from the online library.", "lutload.php"))
          << Lib.Name;
    }
    {
      TMessageLog Messages;
      TLutStorageFailure Failure;
      EXPECT_FALSE(C.LutStorageDownloadMobileImage("a@b.c", Dir + "/m.jpg", true, {}, &Failure));
      EXPECT_EQ(Failure.Detail, Lib.Cause + "\nAddress: " + Lib.Base + "mobileimage.php") << Lib.Name;
      EXPECT_TRUE(Messages.Texts().empty());
    }
    {
      TLutStorageSubmission D;
      D.LutFile = Dir + "/l.krs";
      D.PresetFile = Dir + "/p.luc";
      TLutStorageFailure Failure;
      // -999 is submit's failure result.
      EXPECT_EQ(C.LutStorageSubmit(D, {}, &Failure), -999);
      EXPECT_EQ(Failure.Detail, Lib.Cause + "\nAddress: " + Lib.Base + "lutsubmit.php") << Lib.Name;
    }
  }
  std::filesystem::remove_all(Folder);
}

// A real 5-level .krs is only applied when it arrives whole and readable. The target starts at 3
// levels, so NLRH is 5 after success and still 3 after any failure. A truncated reply, a 404, a
// reply one byte over MaxLutStorageDownloadBytes and an unreadable body each fail; only the
// unreadable body gives a text without cause or address.
TEST(LutStorageClient, DownloadsReachTheReaderOnlyWhole) {
  KROMEL_NEED_LIBRARY(L);
  char Folder[] = "/tmp/kromel-krs-XXXXXX";
  ASSERT_NE(mkdtemp(Folder), nullptr);
  T3DLut Source;
  ASSERT_TRUE(Source.SetLevels(5, 5, 5));
  Source.SetDefault();
  const std::string File = std::string(Folder) + "/l.krs";
  ASSERT_TRUE(WriteKrsFile(File, Source, "Online", false));
  std::ifstream In(File, std::ios::binary);
  // The bytes are read into memory before the folder is removed.
  const std::string Krs((std::istreambuf_iterator<char>(In)), {});
  std::filesystem::remove_all(Folder);

  struct TCase {
    nlohmann::json Behaviour;
    bool Ok;
    std::string Message;
  };
  const std::vector<TCase> Cases = {
      {{{"body_hex", HexEncode(Krs)}}, true, ""},
      {{{"body_hex", HexEncode(Krs)}, {"action", "truncate"}},
       false,
       "The LUT could not be downloaded from the online library.\nThe reply was cut short.\nAddress: " + L->BaseUrl() +
           "lutload.php"},
      {{{"body_hex", HexEncode(Krs)}, {"status", 404}},
       false,
       "The LUT could not be downloaded from the online library.\nThe server answered with status 404.\nAddress: " +
           L->BaseUrl() + "lutload.php"},
      {{{"body_size", MaxLutStorageDownloadBytes + 1}},
       false,
       "The LUT could not be downloaded from the online library.\nThe reply was larger than allowed.\nAddress: " +
           L->BaseUrl() + "lutload.php"},
      {{{"body", "{garbage"}}, false, "The LUT downloaded from the online library could not be read."},
  };
  for (const TCase& C : Cases) {
    L->SetBehaviour({{"lutload.php", C.Behaviour}});
    TMessageLog Messages;
    TClientFixture F(L);
    T3DLut Lut;
    ASSERT_TRUE(Lut.SetLevels(3, 3, 3));
    EXPECT_EQ(F.Client->LutStorageLoadLut(8, "e@x", Lut), C.Ok) << C.Behaviour.dump().substr(0, 80);
    EXPECT_EQ(Lut.NLRH, C.Ok ? 5 : 3);
    EXPECT_EQ(Messages.Texts(), C.Message.empty() ? std::vector<std::string>{} : std::vector<std::string>{C.Message});
  }
  // The preset: id, preset=1, then e-mail and session.
  L->ClearRequests();
  L->SetBehaviour({{"lutload.php", {{"body", "KRMP...."}}}});
  TClientFixture F(L);
  F.State.LoggedIn("s", 0, {});
  // Logged in, the e-mail is sent, and the signature covers the session "s" followed by the id:
  // "s8".
  const auto Preset = F.Client->LutStorageDownloadPreset(8, "e@x");
  ASSERT_NE(Preset, nullptr);
  EXPECT_EQ(Preset->Bytes(), "KRMP....");
  EXPECT_EQ(L->Requests().at(0).Query, "id=8&preset=1&email=e%40x&session=" + LutStorageHmac(LoopbackKey, "s8"));
}

// A negative id asks luticon.php for the folder's icon. A positive id asks lutload.php for the
// LUT, and the folder is ignored. The address given to the callbacks holds the folder unencoded,
// but the wire query encodes it. The signature covers the id with its sign, "-3".
TEST(LutStorageClient, PreviewsAskForTheIconOrTheLut) {
  KROMEL_NEED_LIBRARY(L);
  TClientFixture F(L);
  TLifeToken Owner;
  std::vector<std::string> Lut, Icon;
  const auto OnLut = [&](const std::string& U, TMemoryStream&) { Lut.push_back(U); };
  const auto OnIcon = [&](const std::string& U, TMemoryStream&) { Icon.push_back(U); };
  F.Client->LutStorageRequestPreview(-3, "a&b c", "e@x", OnLut, OnIcon, Owner);
  ASSERT_TRUE(ServeUntil([&] { return Icon.size() == 1; }));
  F.Client->LutStorageRequestPreview(7, "ignored", "e@x", OnLut, OnIcon, Owner);
  ASSERT_TRUE(ServeUntil([&] { return Lut.size() == 1; }));
  EXPECT_NE(Icon[0].find("luticon.php?folder=a&b c&email=&session="), std::string::npos);
  EXPECT_NE(Lut[0].find("lutload.php?id=7&email=&session="), std::string::npos);
  const auto R = L->Requests();
  ASSERT_EQ(R.size(), 2u);
  EXPECT_EQ(R[0].Query, "folder=a%26b%20c&email=&session=" + LutStorageHmac(LoopbackKey, "AzklHrwukrt-3"));
  EXPECT_EQ(R[1].Query, "id=7&email=&session=" + LutStorageHmac(LoopbackKey, "AzklHrwukrt7"));
}

TEST(LutStorageClient, ReportUsePostsOnlyForAPositiveId) {
  KROMEL_NEED_LIBRARY(L);
  TClientFixture F(L);
  // An id of 0 must send nothing; only id 5 is posted.
  F.Client->LutStorageReportUse(0, "e@x");
  F.Client->LutStorageReportUse(5, "e@x");
  const auto R = L->WaitForRequests(1);
  // The HTTP layer is shut down before the checks so that no background post is still running.
  F.Http->Shutdown();
  ASSERT_EQ(R.size(), 1u);
  EXPECT_EQ(R[0].Method, "POST");
  EXPECT_EQ(R[0].Path, "/lutuse.php");
  EXPECT_EQ(R[0].Body, "id=5&email=&session=" + LutStorageHmac(LoopbackKey, "AzklHrwukrt5"));
}

// Submit sends a multipart body: thirteen text parts in a fixed order, then the LUT file and the
// preset file under their base names only. The author name is trimmed, the folder is sent
// unencoded, and programversion is "1.52". The boundary is eight uppercase hex digits followed by
// "_Synapse_boundary".
TEST(LutStorageClient, SubmitSendsThePartsInOrderWithTheBaseNamesOnly) {
  KROMEL_NEED_LIBRARY(L);
  char Folder[] = "/tmp/kromel-submit-XXXXXX";
  ASSERT_NE(mkdtemp(Folder), nullptr);
  const std::string Dir = std::string(Folder) + "/private dir";
  std::filesystem::create_directories(Dir);
  TLutStorageSubmission D;
  D.LutFile = Dir + "/my lut.krs";
  D.PresetFile = Dir + "/my lut.kpr";
  // The length argument keeps the embedded NUL, which a plain literal would end at. The NUL, CRLF
  // and "--x" check that the file bytes go out verbatim inside the boundaries.
  std::ofstream(D.LutFile, std::ios::binary) << std::string("KRBl\0\r\n--x", 11);
  std::ofstream(D.PresetFile, std::ios::binary) << "KRMP";
  D.LutName = "Name";
  D.ShortName = "Short";
  D.AuthorName = "  Author ";
  D.Email = "me@x.org";
  D.AutoTags = "auto";
  D.ManualTags = "manual";
  D.Comment = "a & b";
  D.AccessLevel = 2;
  D.InputCurve = "sRGB";
  D.Folder = "a&b c/\xC3\xA9";

  TClientFixture F(L);
  // 17 is what the default loopback reply makes submit return.
  EXPECT_EQ(F.Client->LutStorageSubmit(D), 17);
  const auto R = L->Requests();
  ASSERT_EQ(R.size(), 1u);
  std::smatch M;
  const std::string Type = R[0].Headers["Content-Type"];
  ASSERT_TRUE(std::regex_match(Type, M, std::regex("multipart/form-data; boundary=([0-9A-F]{8}_Synapse_boundary)")));
  const std::string B = M[1];
  const std::string Session = LutStorageHmac(LoopbackKey, "AzklHrwukrt");
  std::string Expected;
  for (const auto& [Name, Value] : std::vector<std::pair<std::string, std::string>>{
           {"lutname", "Name"}, {"lutshortname", "Short"}, {"folder", D.Folder}, {"authorname", "Author"},
           {"authoremail", "me@x.org"}, {"autotags", "auto"}, {"manualtags", "manual"}, {"comment", "a & b"},
           {"accesslevel", "2"}, {"programversion", "1.52"}, {"inputcurve", "sRGB"}, {"email", ""},
           {"session", Session}})
    Expected += "--" + B + "\r\nContent-Disposition: form-data; name=\"" + Name +
                "\"\r\nContent-Type: text/plain\r\n\r\n" + Value + "\r\n";
  Expected += "--" + B + "\r\nContent-Disposition: form-data; name=\"userfile\";\r\n\tfilename=\"my lut.krs\"\r\n" +
              "Content-Type: application/octet-string\r\n\r\n" + std::string("KRBl\0\r\n--x", 11) + "\r\n";
  Expected += "--" + B + "\r\nContent-Disposition: form-data; name=\"presetfile\";\r\n\tfilename=\"my lut.kpr\"\r\n" +
              "Content-Type: application/octet-string\r\n\r\nKRMP\r\n";
  Expected += "--" + B + "--\r\n";
  EXPECT_EQ(R[0].Body, Expected);
  // The folder that holds the files never appears in the body.
  EXPECT_EQ(R[0].Body.find("private dir"), std::string::npos);

  // A missing file is named and nothing is sent.
  L->ClearRequests();
  TMessageLog Messages;
  D.PresetFile = Dir + "/gone.kpr";
  // The missing preset is named with its full path, and -999 comes back before anything is sent.
  EXPECT_EQ(F.Client->LutStorageSubmit(D), -999);
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"LUT submit failed: file " + D.PresetFile + " not found!"});
  EXPECT_TRUE(L->Requests().empty());
  std::filesystem::remove_all(Folder);
}

// The server stalls the login. A user thread waits until the request is recorded, then posts
// Cancel to the main thread. That call only runs inside the job's main-thread drain. The cancelled
// job returns false, the login fails without a message and leaves no session, and exactly one
// request went out. With the default behaviour the same job then logs in and gets the folders
// Alpha and Beta.
TEST(LutStorageClient, ALoginRunsAsAJobThatTheWindowCanCancel) {
  KROMEL_NEED_LIBRARY(L);
  L->SetBehaviour({{"lutlogin.php", {{"action", "stall"}}}});
  TMessageLog Messages;
  TClientFixture F(L);
  TJobProgress Progress;
  bool WindowAnswered = false;
  // What TKromelSession::RunJob does with the window's WaitForJob: the work
  // on a thread of its own while the main thread serves its queue.
  const auto RunJob = [&](const std::function<void()>& Work) {
    std::atomic<bool> Done{false};
    std::thread Worker([&] {
      Work();
      Done = true;
      // Wakes the main-thread wait so DrainMainThreadCallsUntil sees Done.
      WakeMainThreadWaiter();
    });
    // The main thread keeps serving posted calls here; the Cancel posted by the user thread runs
    // only inside this loop.
    DrainMainThreadCallsUntil([&] { return Done.load(); });
    Worker.join();
    return true;
  };
  // The user presses Cancel once the request is under way.
  std::thread User([&] {
    // Waiting for the recorded request makes sure the Cancel lands while the login is under way.
    L->WaitForRequests(1);
    PostToMainThread([&] {
      WindowAnswered = true;
      Progress.Cancel();
    });
  });
  bool LoggedIn = true;
  const bool Ran = RunLutStorageJob(RunJob, &Progress, "Logging in", [&](const THttpTimer::TStop& Stop) {
    LoggedIn = F.Client->LutStorageLogin("user@example.com", "secret", true, Stop);
  });
  // The join comes before the checks, so the user thread has finished before WindowAnswered is
  // read.
  User.join();
  EXPECT_FALSE(Ran);
  EXPECT_FALSE(LoggedIn);
  EXPECT_TRUE(WindowAnswered);
  EXPECT_TRUE(F.State.Session().empty());
  EXPECT_TRUE(Messages.Texts().empty());
  EXPECT_EQ(L->Requests().size(), 1u);
  // Done without a stall: the job logs in.
  L->SetBehaviour(nlohmann::json::object());
  // The first run left Progress cancelled.
  Progress.ResetCancel();
  EXPECT_TRUE(RunLutStorageJob(RunJob, &Progress, "Logging in", [&](const THttpTimer::TStop& Stop) {
    LoggedIn = F.Client->LutStorageLogin("user@example.com", "secret", true, Stop);
  }));
  EXPECT_TRUE(LoggedIn);
  EXPECT_EQ(F.State.Folders(), (std::vector<std::string>{"Alpha", "Beta"}));
}

}  // namespace
}  // namespace kromel
