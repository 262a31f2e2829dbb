// The online commands over a stand-in service, without network or window:
// what the upload sends and says for each answer, its private files, when
// a login is asked, what the statistics send in which order, the update
// check's clock and life token, and the mobile image's private file.
#include "session/online_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "colour/log_curves.h"
#include "controls/controller.h"
#include "session_test_support.h"
#include "session/session_presets.h"
#include "session/session_root.h"

namespace kromel {
namespace {

using session_test::SessionTest;

// A file's permission bits; -1 when it is not there.
int ModeOf(const std::string& Name) {
  // Keeps only the low nine permission bits of st_mode, so a private file compares equal to 0600;
  // a failed stat gives -1, which never matches a mode.
  struct stat S {};
  return ::stat(Name.c_str(), &S) == 0 ? int(S.st_mode & 0777) : -1;
}

// Records what the commands ask, in order, and answers as set.
struct TFakeService : TOnlineService {
  // The defaults make every request succeed: a configured service, a working login, a positive
  // submit code and requests that go out.
  bool IsConfigured = true;
  bool LoginOk = true;
  int32_t SubmitResult = 1;
  bool Sent = true;
  std::string Detail;
  std::string ImageBytes;  // empty: no image came
  // Mutable so the const Configured() can still record that it was asked.
  mutable std::vector<std::string> Calls;
  TLutStorageSubmission Submitted;
  std::vector<std::string> Posted;
  // What a file handed over was when the request ran: its name and mode.
  std::vector<std::pair<std::string, int>> Files;
  // The GetInThread callback is stored rather than run, so the test decides when the reply
  // arrives, as the request thread would.
  std::function<void(const std::string&)> Reply;
  // The life token passed with the request, kept so the test can check whether it is still alive
  // after the commands are destroyed.
  TLifeWatch Owner;

  bool Configured() const override {
    Calls.push_back("Configured");
    return IsConfigured;
  }
  std::string EndpointUrl(const std::string& Endpoint) const override { return "https://lib.example/" + Endpoint; }
  bool Login() override {
    Calls.push_back("Login");
    return LoginOk;
  }
  int32_t SubmitUpload(const TLutStorageSubmission& Data, const TStop&, std::string& Failure) override {
    Calls.push_back("Submit");
    Submitted = Data;
    // The modes are read while the request runs, because the command has removed both files by the
    // time FinishUpload returns.
    Files = {{Data.LutFile, ModeOf(Data.LutFile)}, {Data.PresetFile, ModeOf(Data.PresetFile)}};
    Failure = Detail;
    return SubmitResult;
  }
  bool DownloadMobileImage(const std::string& Email, const std::string& File, const TStop&,
                           std::string& Failure) override {
    Calls.push_back("Mobile " + Email);
    Files = {{File, ModeOf(File)}};
    Failure = Detail;
    // An empty ImageBytes means the download failed: nothing is written, so the file keeps the
    // mode the command gave it.
    if (ImageBytes.empty()) return false;
    std::ofstream(File, std::ios::binary) << ImageBytes;
    return true;
  }
  bool GetInThread(const std::string& Url, std::function<void(const std::string&)> Done,
                   const TLifeWatch& Watch) override {
    Calls.push_back("Get " + Url);
    Reply = std::move(Done);
    Owner = Watch;
    return Sent;
  }
  bool PostInThread(const std::string& Url, const std::vector<std::string>& Fields) override {
    Calls.push_back("Post " + Url);
    Posted = Fields;
    return Sent;
  }
  void ReportUse(int32_t Id, const std::string& Email) override {
    Calls.push_back("Use " + std::to_string(Id) + " " + Email);
  }
  void WaitIdle(std::chrono::milliseconds Limit) override {
    Calls.push_back("Wait " + std::to_string(Limit.count()));
  }
  void Shutdown() override { Calls.push_back("Shutdown"); }
};

class OnlineCommandsHeadless : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // A temporary folder of this test's own, to count the files made there.
    const char* Was = std::getenv("TMPDIR");
    OldTmp = Was != nullptr ? std::optional<std::string>(Was) : std::nullopt;
    std::filesystem::create_directories(Tmp);
    // Overwrite is 1, so any TMPDIR already set is replaced and the commands' temporary files land
    // in Tmp.
    setenv("TMPDIR", Tmp.c_str(), 1);
    Root.SettingsFile = std::make_shared<TSettingsFile>(File("settings.xml"));
    Root.LoadSettings(false);
    Root.Settings.Preferences.LUTSize = 1;
    Root.Build();
    Root.Session->Show();
    TPreferences& P = Root.Settings.Preferences;
    P.OnlineLibraryUrl = "https://lib.example/";
    P.PersonalAccountEmail = "user@example.com";
    P.PersonalAccountPassword = "secret";
    P.PersonalAccountAuthor = "Ann Author";
    // A session is stored beforehand, so by default BeginUpload needs no login.
    Root.LutStorage.LoggedIn("S3ss10n", 0, {});
    // Commands are built last, over the root that is already built and configured and over the
    // fake service.
    Commands = std::make_unique<TOnlineCommands>(Root, Service);
  }
  void TearDown() override {
    // Commands are destroyed before the root closes; the update test shows that this destruction
    // calls Shutdown on the service.
    Commands.reset();
    Root.Close();
    if (OldTmp)
      setenv("TMPDIR", OldTmp->c_str(), 1);
    else
      unsetenv("TMPDIR");
    SessionTest::TearDown();
  }
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> Names;
    // Lists only the entries directly in Tmp, so an empty result means every temporary file the
    // command made was removed.
    for (const auto& Entry : std::filesystem::directory_iterator(Tmp)) Names.push_back(Entry.path().string());
    return Names;
  }

  std::string Tmp = File("tmp");
  std::optional<std::string> OldTmp;
  TSessionRoot Root;
  TFakeService Service;
  std::unique_ptr<TOnlineCommands> Commands;
};

TEST_F(OnlineCommandsHeadless, TheUploadSendsTheDialogsFieldsAndSaysTheLibrarysAnswer) {
  TLutSubmitModel Model;
  // With folder index 1 and curve index 2, the submission expects Folder "Film" and InputCurve
  // "B", the entries at those positions.
  Model.Show(1, {"Looks", "Film"}, 2, {"Off", "A", "B", "C", "Custom"});
  // ShortName is expected to be the first 16 characters: "Warm evening gra".
  Model.LutNameChanged("Warm evening grade 2024");
  Model.Comment = "soft";
  Model.ManualTags = "warm";
  Model.AccessLevel = 3;
  Model.Category = 2;
  // OK stays off until the terms are agreed: nothing is written or sent.
  EXPECT_FALSE(Commands->FinishUpload(Model));
  EXPECT_TRUE(Service.Calls.empty());
  EXPECT_TRUE(Messages().empty());
  Model.TermsAgreed = true;
  // The failure detail the service reports; the last case expects it after the command's own line.
  const std::string Failed = "The connection failed: refused\nAddress: https://lib.example/lutsubmit.php";
  const struct {
    int32_t Code;
    std::string Detail;
    bool Taken;
    std::string Said;
  } Cases[] = {
      {7, "", true, "The LUT was uploaded to the online library."},
      {-3, "", false, "The online library refused the LUT, code -3"},
      {-999, "", false, "The online library did not answer."},
      {-999, Failed, false, "The LUT could not be uploaded to the online library.\n" + Failed},
  };
  // Only code 7 is taken; a negative code is reported as a refusal with that code. The exception
  // is -999, which says "did not answer" when the service gave no detail, and otherwise the
  // could-not-upload line followed by the detail.
  for (const auto& C : Cases) {
    Service.Calls.clear();
    Service.SubmitResult = C.Code;
    Service.Detail = C.Detail;
    ClearMessages();
    EXPECT_EQ(Commands->FinishUpload(Model), C.Taken) << C.Said;
    EXPECT_EQ(Messages(), std::vector<std::string>{C.Said});
    EXPECT_EQ(Service.Calls, std::vector<std::string>{"Submit"});
    const TLutStorageSubmission& D = Service.Submitted;
    EXPECT_EQ(D.LutName, "Warm evening grade 2024");
    EXPECT_EQ(D.ShortName, "Warm evening gra");
    EXPECT_EQ(D.AuthorName, "Ann Author");
    EXPECT_EQ(D.Email, "user@example.com");
    EXPECT_EQ(D.ManualTags, "warm");
    EXPECT_EQ(D.Comment, "soft");
    EXPECT_EQ(D.AccessLevel, 3);
    EXPECT_EQ(D.InputCurve, "B");
    EXPECT_EQ(D.Folder, "Film");
    // The LUT and the preset were private files of their kinds while they
    // went, and are gone now.
    ASSERT_EQ(Service.Files.size(), 2u);
    EXPECT_EQ(std::filesystem::path(Service.Files[0].first).extension(), ".krs");
    EXPECT_EQ(std::filesystem::path(Service.Files[1].first).extension(), ".luc");
    for (const auto& [Name, Mode] : Service.Files) {
      EXPECT_EQ(std::filesystem::path(Name).parent_path(), Tmp) << Name;
      EXPECT_EQ(Mode, 0600) << Name;
    }
    // The private files are gone after every answer, accepted or not.
    EXPECT_TRUE(TempFiles().empty());
  }
}

TEST_F(OnlineCommandsHeadless, TheUploadLogsInOnlyWithoutASession) {
  const struct {
    bool Configured, Password, Session, LoginOk;
    bool Opens;
    std::vector<std::string> Calls;
    bool SessionKept;
  } Cases[] = {
      {false, true, true, true, false, {"Configured"}, true},
      {true, true, true, false, true, {"Configured"}, true},
      {true, true, false, true, true, {"Configured", "Login"}, false},
      {true, true, false, false, false, {"Configured", "Login"}, false},
      // Without a password the session is forgotten and the login says why.
      {true, false, true, false, false, {"Configured", "Login"}, false},
  };
  // Each case sets the session on its own and clears Calls, so the outcome depends only on the
  // case's settings. When the service is unconfigured, only Configured is asked. With a session
  // and a password, Login is skipped even though it would fail.
  for (const auto& C : Cases) {
    Service.Calls.clear();
    Service.IsConfigured = C.Configured;
    Service.LoginOk = C.LoginOk;
    Root.Settings.Preferences.PersonalAccountPassword = C.Password ? "secret" : "";
    if (C.Session)
      Root.LutStorage.LoggedIn("S3ss10n", 0, {});
    else
      Root.LutStorage.ClearSession();
    EXPECT_EQ(Commands->BeginUpload(), C.Opens);
    EXPECT_EQ(Service.Calls, C.Calls);
    // The fake Login never stores a session, so the session is empty after any case that logs in.
    EXPECT_EQ(!Root.LutStorage.Session().empty(), C.SessionKept);
  }
}

TEST_F(OnlineCommandsHeadless, StatisticsPostTheFieldsThenTheUseThenWait) {
  TPreferences& P = Root.Settings.Preferences;
  // Off, or a library that is not https://: nothing is asked at all.
  for (const auto& [Allowed, Url] : {std::pair{false, "https://lib.example/"}, std::pair{true, "http://lib.example/"}}) {
    P.AllowStatistics = Allowed;
    P.OnlineLibraryUrl = Url;
    EXPECT_FALSE(Commands->SendUsageStatistics());
    EXPECT_TRUE(Service.Calls.empty()) << Url;
  }
  P.AllowStatistics = true;
  P.OnlineLibraryUrl = "https://lib.example/";
  Root.Presets->CurrentPresetOnlineId = 27;
  // Every recorded step counts: none yet, then the input curve's and one
  // more.
  EXPECT_EQ(Commands->UsageStatisticsFields()[6], "changes=0");
  // Setting the input curve combo to 3 is one recorded change, and it makes field 4 "inputlog="
  // followed by LogProfileNames[3].
  Root.Session->Controls.Find("InputLogComboBox")->SetControllerValue(3);
  EXPECT_EQ(Commands->UsageStatisticsFields()[6], "changes=1");
  ASSERT_TRUE(Root.Presets->Apply("Raise exposure", 1, [](TKromelPreset& K) {
    K.Basic->Exposure->SetValue(0.6f);
    return true;
  }));
  // The fake service records the wait it is asked for; no time passes.
  EXPECT_TRUE(Commands->SendUsageStatistics(std::chrono::milliseconds(1500)));
  // The order is the fields' post, then the use report with the preset's online id 27 and the
  // account email, then the wait with the limit that was passed.
  EXPECT_EQ(Service.Calls, (std::vector<std::string>{"Post https://lib.example/stat.php", "Use 27 user@example.com",
                                                     "Wait 1500"}));
  // The posted fields equal what UsageStatisticsFields builds for the same state: nine fields,
  // with field 6 now counting two changes.
  EXPECT_EQ(Service.Posted, Commands->UsageStatisticsFields());
  ASSERT_EQ(Service.Posted.size(), 9u);
  EXPECT_EQ(Service.Posted[4], std::string("inputlog=") + LogProfileNames[3]);
  EXPECT_EQ(Service.Posted[6], "changes=2");
  // A post that did not go out reports no use and waits for nothing.
  Service.Calls.clear();
  Service.Sent = false;
  EXPECT_FALSE(Commands->SendUsageStatistics());
  EXPECT_EQ(Service.Calls, std::vector<std::string>{"Post https://lib.example/stat.php"});
}

TEST_F(OnlineCommandsHeadless, TheUpdateCheckAsksOnceADayAndItsReplyDiesWithTheCommands) {
  double Now = 46000.25;
  // The clock is replaced by a lambda reading Now by reference, so the test controls the time the
  // check sees.
  Commands->Now = [&] { return Now; };
  double& Last = Root.Settings.Main.LastUpdateCheck;
  // A last check only 0.5 before Now is too recent, so CheckForUpdate refuses.
  Last = Now - 0.5;
  EXPECT_FALSE(Commands->CheckForUpdate());
  Root.Settings.Preferences.OnlineLibraryUrl = "http://lib.example/";
  Last = 0;
  EXPECT_FALSE(Commands->CheckForUpdate());
  EXPECT_TRUE(Service.Calls.empty());
  Root.Settings.Preferences.OnlineLibraryUrl = "https://lib.example/";
  ASSERT_TRUE(Commands->CheckForUpdate());
  EXPECT_EQ(Service.Calls, std::vector<std::string>{"Get https://lib.example/checkupdate.php"});
  ASSERT_TRUE(Service.Reply);
  EXPECT_TRUE(Service.Owner.Alive());
  // Running the stored callback stands in for the reply thread. A reply of "1.53" gives the
  // new-version message, and LastUpdateCheck then holds Now.
  Service.Reply("1.53");
  EXPECT_EQ(Messages(), std::vector<std::string>{"New version of Kromel is available!\n"
                                                 "Please visit our web site to download it."});
  EXPECT_EQ(Last, Now);
  Commands.reset();
  // Destroying the commands ends the life token given with the request, so a reply arriving later
  // can tell that its owner is gone.
  EXPECT_FALSE(Service.Owner.Alive());
  EXPECT_EQ(Service.Calls.back(), "Shutdown");
}

TEST_F(OnlineCommandsHeadless, TheMobileImageComesThroughAPrivateFileThatGoes) {
  const std::string Png = File("mobile.png");
  // The 40 x 30 PNG's bytes become the download in the last case, so the loaded image's width can
  // be checked.
  ASSERT_TRUE(SaveImage64ToFileNoProfile(session_test::PhotoLike(40, 30), Png));
  std::string Bytes;
  {
    std::ifstream In(Png, std::ios::binary);
    Bytes.assign(std::istreambuf_iterator<char>(In), {});
  }
  const std::string Failed = "The connection failed: refused\nAddress: https://lib.example/mobileimage.php";
  const struct {
    std::string Bytes, Detail;
    bool Loaded;
    std::vector<std::string> Said;
    const char* Popup;
  } Cases[] = {
      {"", Failed, false, {"Failed to load image from Kromel mobile\n" + Failed}, ""},
      {"", "", false, {}, "Failed to load image from Kromel mobile"},
      {Bytes, "", true, {}, ""},
  };
  for (const auto& C : Cases) {
    Service.Calls.clear();
    Service.ImageBytes = C.Bytes;
    Service.Detail = C.Detail;
    Root.Presets->PopupText.clear();
    ClearMessages();
    EXPECT_EQ(Commands->ImportMobileImage(), C.Loaded) << C.Popup;
    // The command asks only whether the service is configured and then downloads for the account
    // email; it never logs in.
    EXPECT_EQ(Service.Calls, (std::vector<std::string>{"Configured", "Mobile user@example.com"}));
    // A failure with detail goes to the message log with that detail. A failure without detail
    // shows only the popup text.
    EXPECT_EQ(Messages(), C.Said);
    EXPECT_EQ(Root.Presets->PopupText, C.Popup);
    ASSERT_EQ(Service.Files.size(), 1u);
    EXPECT_EQ(std::filesystem::path(Service.Files[0].first).extension(), ".jpg");
    // In every case the download target is a .jpg with mode 0600, and TempFiles shows it removed
    // afterwards.
    EXPECT_EQ(Service.Files[0].second, 0600);
    EXPECT_TRUE(TempFiles().empty());
  }
  // After the successful case, the session names the image with a fixed marker instead of the
  // temporary path, and its width is the PNG's 40.
  EXPECT_EQ(Root.Session->ImageFileName, "*** Kromel mobile Image ***");
  EXPECT_EQ(Root.Session->Image.Width, 40);
}

}  // namespace
}  // namespace kromel
