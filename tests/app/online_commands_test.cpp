// The main window's online commands against the loopback HTTPS library:
// nothing goes out without a library address, the upload sends the
// program's own exports of the LUT and preset, the update check runs on an
// injected clock, the statistics go only when allowed and the mobile image
// is loaded from a private temporary file that goes afterwards.
#include "app/modal_answers.h"
#include "app/online_menu.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include "app/main_form.h"
#include "app/window_opener.h"
#include "app/test_photo.h"
#include "controls/controller.h"
#include "controls/switch_controls.h"
#include "foundation/files.h"
#include "lut/lut.h"
#include "lut/lut_chunks.h"
#include "lut/lut_statistics.h"
#include "platform/folders.h"
#include "platform/main_thread.h"
#include "platform/message_sink.h"
#include "session/lut_manager.h"
#include "session/pages/curves2d_page.h"
#include "windows/preferences_form.h"
#include "session/pages/page_catalogue.h"
#include "session/session_presets.h"
#include "session/session_root.h"
#include "support/qt_test_support.h"
#include "support/temp_dir.h"
#include "windows/lut_submit_dialog.h"
#include "windows/online/lut_library.h"
#include "windows/online/online_test_support.h"
#include "windows/progress_dialog.h"

namespace kromel {
namespace {

using test::SharedLibrary;
using test::SharedLibraryError;
using test::TLoopbackLibrary;
using test::TRecordedRequest;

// Our temporary files in the temporary folder whose names begin with Stem.
std::set<std::string> TempFilesOf(const std::string& Stem) {
  std::set<std::string> Names;
  // The error_code overload keeps a missing or unreadable folder from throwing: the loop simply
  // ends and the set comes back empty, or with the names read so far.
  std::error_code E;
  for (const auto& Entry : std::filesystem::directory_iterator(TempFolder(), E))
    if (Entry.path().filename().string().rfind(Stem, 0) == 0) Names.insert(Entry.path().string());
  return Names;
}

// The value of Name=... in a form body (percent-decoded), in order.
std::vector<std::pair<std::string, std::string>> FormFields(const std::string& Body) {
  // Fields come back in body order, so callers can check the field order as well as the values.
  std::vector<std::pair<std::string, std::string>> Out;
  std::size_t I = 0;
  // The bound is <= rather than < so that the part after the last '&' is read. An empty body
  // therefore yields one pair of empty strings, and a trailing '&' yields an empty last pair.
  while (I <= Body.size()) {
    std::size_t E = Body.find('&', I);
    if (E == std::string::npos) E = Body.size();
    const std::string Part = Body.substr(I, E - I);
    const std::size_t Eq = Part.find('=');
    // With no '=', substr(0, npos) takes the whole part as the name and the value is empty. For
    // example, "a=1&b" gives ("a","1") and then ("b","").
    Out.emplace_back(PercentDecode(Part.substr(0, Eq)), Eq == std::string::npos ? "" : PercentDecode(Part.substr(Eq + 1)));
    I = E + 1;
  }
  return Out;
}

// A Size×Size JPEG of random opaque pixels from a fixed seed (7), so each run encodes the same
// bytes; OR-ing 0xFF000000 sets every pixel's alpha byte.
std::string JpegBytes(int Size) {
  QImage Image(Size, Size, QImage::Format_RGB32);
  QRandomGenerator Random(7);
  for (int Y = 0; Y < Size; ++Y)
    for (int X = 0; X < Size; ++X) Image.setPixel(X, Y, Random.generate() | 0xFF000000u);
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  Image.save(&Buffer, "JPG", 90);
  return Bytes.toStdString();
}

// Each test gets its own folder, its own TMPDIR and a quiet default message sink whose messages
// are counted rather than printed.
class OnlineCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Qt application must exist before any window or image is made; the sink is cleared so no
    // earlier test's messages are counted here.
    testing::EnsureQtApplication();
    testing::WriteTestPhoto(Photo);
    DefaultHeadlessSink().Clear();
    DefaultHeadlessSink().EchoToStderr = false;
    // A temporary folder of this test's own: the tests that count the
    // command's temporary files run side by side with others that make them.
    const char* Was = std::getenv("TMPDIR");
    // The old value is kept as an optional so TearDown can tell an unset variable from an empty
    // one and unset it again.
    OldTmp = Was != nullptr ? std::optional<std::string>(Was) : std::nullopt;
    std::filesystem::create_directories(Dir.File("tmp"));
    // The final argument 1 overwrites any existing value, so the folder applies even when TMPDIR
    // was already set.
    setenv("TMPDIR", Dir.File("tmp").c_str(), 1);
  }
  void TearDown() override {
    // Only echoing and TMPDIR are put back; the sink keeps whatever this test left in it.
    DefaultHeadlessSink().EchoToStderr = true;
    if (OldTmp)
      setenv("TMPDIR", OldTmp->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  std::optional<std::string> OldTmp;

  // Each call opens a fresh 900×600 main window on the test photo, sharing the fixture's settings
  // file.
  std::unique_ptr<TKromelMainForm> Open() { return testing::OpenWindowOn(Photo, Settings, 900, 600); }
  // The window's commands on the loopback library with the test account.
  void UseLibrary(TKromelMainForm& F, TLoopbackLibrary& L, bool WithAccount = true) {
    // These preferences point the commands at the loopback server and its key. An account is
    // filled in only when asked, so callers can check the paths that need no login.
    TPreferences& P = F.Session().Preferences();
    P.OnlineLibraryUrl = L.BaseUrl();
    P.LutStorageKey = test::LoopbackKey;
    if (WithAccount) {
      P.PersonalAccountEmail = "user@example.com";
      P.PersonalAccountPassword = "secret";
      P.PersonalAccountAuthor = "Ann Author";
    }
    // The HTTP client is reset with the server's CA file so that HTTPS to the loopback address
    // verifies.
    THttpOptions O;
    O.CaFile = L.CaFile;
    F.OnlineService().ResetHttp(O);
    // Launching a program is replaced by a recorder: it appends the program and then its arguments
    // to Started and reports success, so no browser starts.
    F.Online().StartProgram = [this](const std::string& Program, const std::vector<std::string>& Args) {
      Started.push_back(Program);
      Started.insert(Started.end(), Args.begin(), Args.end());
      return true;
    };
  }
  // Serves the window and the main-thread queue until Done.
  static bool Serve(const std::function<bool()>& Done) {
    // Queued main-thread calls are drained on each poll, so results posted from HTTP threads can
    // land and make Done true.
    return testing::WaitUntil([&] {
      DrainMainThreadCalls();
      return Done();
    });
  }
  // The queue is drained first, so messages posted from worker threads are counted too.
  std::vector<std::string> Messages() {
    DrainMainThreadCalls();
    return DefaultHeadlessSink().Messages();
  }

  // Dir is declared first because members are initialised in declaration order, and Photo and
  // Settings both call Dir.File.
  testing::TTestTempDir Dir{"kromel_online_commands"};
  std::string Photo = Dir.File("photo.png");
  std::shared_ptr<TSettingsFile> Settings = std::make_shared<TSettingsFile>(Dir.File("settings.xml"));
  std::vector<std::string> Started;
};

TEST_F(OnlineCommands, WithoutALibraryEachCommandSaysSoOnceAndSendsNothing) {
  KROMEL_NEED_LIBRARY(L);
  auto F = Open();
  TOnlineCommands& O = F->Online();
  O.StartProgram = [this](const std::string& P, const std::vector<std::string>&) {
    Started.push_back(P);
    return true;
  };
  F->Session().Preferences().PersonalAccountEmail = "user@example.com";
  F->Session().Preferences().PersonalAccountPassword = "secret";
  F->Session().Preferences().AllowStatistics = true;
  bool DialogShown = false;
  // If any command opened a dialog, DialogShown records it, and returning true pretends the dialog
  // was accepted.
  F->Windows().RunModal = [&](TKromelWindow&) { return DialogShown = true; };
  const struct {
    const char* Name;
    std::function<bool()> Run;
    std::size_t Messages;
  } Cases[] = {
      {"Visit site", [&] { return O.VisitSite(); }, 1},
      {"Upload", [&] { return F->Windows().Open("LutSubmit"); }, 1},
      {"Mobile image", [&] { return O.ImportMobileImage(); }, 1},
      {"Update check", [&] { return O.CheckForUpdate(); }, 0},
      {"Statistics", [&] { return O.SendUsageStatistics(); }, 0},
  };
  // Every case runs against an empty address and against a plain http address, and the expected
  // refusals and message counts are the same for both.
  for (const char* Base : {"", "http://127.0.0.1/"}) {
    F->Session().Preferences().OnlineLibraryUrl = Base;
    for (const auto& C : Cases) {
      DefaultHeadlessSink().Clear();
      // The sink is cleared per case, so each count belongs to one command: three commands say one
      // thing, while the update check and the statistics stay silent.
      EXPECT_FALSE(C.Run()) << C.Name;
      EXPECT_EQ(Messages().size(), C.Messages) << C.Name << " " << Base;
    }
  }
  EXPECT_FALSE(DialogShown);
  EXPECT_TRUE(Started.empty());
  // Nothing is counted on the client side or the server side, and nothing is sent after the window
  // closes either.
  EXPECT_EQ(F->OnlineService().Http().RequestCount(), 0);
  EXPECT_TRUE(L->Requests().empty());
  testing::CloseWithoutPrompt(*F);
  EXPECT_TRUE(L->Requests().empty());
}

TEST_F(OnlineCommands, WebPagesOpenThroughAnArgumentVectorHttpOnly) {
  const struct {
    const char* Url;
    bool Opens;
  } Cases[] = {{"https://example.org/", true},
               {"HTTP://example.org/a?b=1;rm -rf", false},  // a blank
               {"http://example.org/a?b=$(id)", true},      // passed as one argument, never to a shell
               {"javascript:alert(1)", false},
               {"file:///etc/passwd", false},
               {"https:///nohost", false},
               {"https://example.org/\nx", false},
               {"ftp://example.org/", false}};
  // Per this table, only http and https URLs with a host and no control characters open; the
  // scheme is matched without regard to case, and shell characters inside one argument are
  // allowed.
  for (const auto& C : Cases) EXPECT_EQ(IsWebPageUrl(C.Url), C.Opens) << C.Url;
  // For https, the site keeps the scheme, host and port and drops the path; a plain http address
  // gives no site.
  EXPECT_EQ(SiteOfUrl("https://lib.example:8443/api/v1/"), "https://lib.example:8443/");
  EXPECT_EQ(SiteOfUrl("http://lib.example/"), "");
  EXPECT_NE(SystemName(), "");
  EXPECT_NE(SystemName(), "mac");

  KROMEL_NEED_LIBRARY(L);
  auto F = Open();
  UseLibrary(*F, *L);
  // The library address has a path under the base, yet the site opened is the bare base URL: the
  // path is dropped as SiteOfUrl shows.
  F->Session().Preferences().OnlineLibraryUrl = L->BaseUrl() + "api/";
  EXPECT_TRUE(F->Online().VisitSite());
  EXPECT_EQ(Started, (std::vector<std::string>{"xdg-open", L->BaseUrl()}));
  Started.clear();
  // A refused URL starts nothing, produces exactly one message and sends no request.
  EXPECT_FALSE(F->Online().OpenWebPage("javascript:alert(1)"));
  EXPECT_TRUE(Started.empty());
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(L->Requests().empty());
  testing::CloseWithoutPrompt(*F);
}

TEST_F(OnlineCommands, UploadSendsTheProgramsOwnExportsAndRemovesThem) {
  KROMEL_NEED_LIBRARY(L);
  auto F = Open();
  UseLibrary(*F, *L);
  // Clearing the storage session means the upload must log in first, which is why the server sees
  // a login request before the submit.
  F->Root().LutStorage.ClearSession();
  // A red curve grade gives the session a non-default LUT and preset to export.
  testing::ApplyRedCurveGrade(*F);
  const std::set<std::string> Before = TempFilesOf("kromel-upload-");
  // The real dialog, driven once it shows (made first, so that the login
  // job's events do not end the wait): OK stays off until the terms box is
  // ticked.
  ASSERT_NE(F->Windows().Form("LutSubmit"), nullptr);
  bool OkWasOff = false;
  testing::WhenShown<TLutSubmitDialog>([&](TLutSubmitDialog& D) {
    D.LutNameEdit->setText("Warm evening grade 2024");
    OkWasOff = !D.OkButton->isEnabled();
    D.TermsAgreementCheckBox->setChecked(true);
    D.CommentEdit->setText("soft");
    D.OkButton->click();
  });
  // Open returns true here because the dialog was accepted and the upload went through.
  EXPECT_TRUE(F->Windows().Open("LutSubmit"));
  EXPECT_TRUE(OkWasOff);
  const std::vector<TRecordedRequest> R = L->Requests();
  // Exactly two requests are sent, in order: the login and then the submit.
  ASSERT_EQ(R.size(), 2u);
  EXPECT_EQ(R[0].Path, "/lutlogin.php");
  EXPECT_EQ(R[1].Path, "/lutsubmit.php");
  const std::string& Body = R[1].Body;
  // The bytes of the program's own writers for the same LUT and preset.
  const auto Lut = F->Session().CompileLut(F->Session().GetExportLutSize(), true);
  ASSERT_NE(Lut, nullptr);
  const std::string LutFile = Dir.File("own.krs"), PresetFile = Dir.File("own.luc");
  ASSERT_TRUE(WriteKrsFile(LutFile, *Lut, "Warm evening grade 2024", false));
  ASSERT_TRUE(F->Presets().SavePresetToFile(PresetFile, false));
  std::string LutBytes, PresetBytes;
  ASSERT_TRUE(LoadFileToString(LutFile, LutBytes));
  ASSERT_TRUE(LoadFileToString(PresetFile, PresetBytes));
  // A part's value starts after the blank line ("\r\n\r\n", hence +4) following its name and ends
  // before the next "\r\n--" boundary. A missing part also reads as "", so the folder check passes
  // whether that part is empty or absent.
  const auto Part = [&](const std::string& Name) {
    const std::size_t At = Body.find("name=\"" + Name + "\"");
    if (At == std::string::npos) return std::string();
    const std::size_t Start = Body.find("\r\n\r\n", At) + 4;
    return Body.substr(Start, Body.find("\r\n--", Start) - Start);
  };
  EXPECT_EQ(Part("userfile"), LutBytes);
  EXPECT_EQ(Part("presetfile"), PresetBytes);
  EXPECT_EQ(Part("lutname"), "Warm evening grade 2024");
  // The short name is the first 16 characters of the name: "Warm evening gra".
  EXPECT_EQ(Part("lutshortname"), "Warm evening gra");
  EXPECT_EQ(Part("authorname"), "Ann Author");
  EXPECT_EQ(Part("comment"), "soft");
  EXPECT_EQ(Part("accesslevel"), "2");
  EXPECT_EQ(Part("folder"), "");
  const std::vector<std::string> Said = Messages();
  ASSERT_EQ(Said.size(), 1u);
  EXPECT_EQ(Said[0], "The LUT was uploaded to the online library.");
  // The exported files are gone once the upload ends.
  EXPECT_EQ(TempFilesOf("kromel-upload-"), Before);

  // A refusal is told with its code; Cancel in the dialog sends nothing.
  L->ClearRequests();
  DefaultHeadlessSink().Clear();
  L->SetBehaviour({{"lutsubmit.php", {{"body", "-3\n"}}}});
  // The void-returning form of RunModalAs is not used here, so the dialog's own result decides
  // what Open returns.
  F->Windows().RunModal = RunModalAs<TLutSubmitDialog>([](TLutSubmitDialog& D) {
    D.TermsAgreementCheckBox->setChecked(true);
    D.OkButton->click();
    return D.result() == QDialog::Accepted;
  });
  // The dialog was accepted, so Open still reports true; the refusal reaches the user only as a
  // message carrying the server's code.
  EXPECT_TRUE(F->Windows().Open("LutSubmit"));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("-3"), std::string::npos);
  // This lambda returns void, so RunModalAs reads the run as Cancel and Open returns false.
  F->Windows().RunModal = RunModalAs<TLutSubmitDialog>([](TLutSubmitDialog& D) { D.CancelButton->click(); });
  L->ClearRequests();
  EXPECT_FALSE(F->Windows().Open("LutSubmit"));
  EXPECT_TRUE(L->Requests().empty());
  EXPECT_EQ(TempFilesOf("kromel-upload-"), Before);
  testing::CloseWithoutPrompt(*F);
}

TEST_F(OnlineCommands, UpdateCheckOnAnInjectedClockAtMostOnceADay) {
  KROMEL_NEED_LIBRARY(L);
  auto F = Open();
  UseLibrary(*F, *L, false);
  TOnlineCommands& O = F->Online();
  // Times are counted in days: the gate below refuses a check 0.99 after the stored one and allows
  // one at exactly 1.00.
  double Now = 46000.25;
  O.Now = [&] { return Now; };
  // This is a reference into the session settings, so writing Last sets the stored check time that
  // CheckForUpdate reads.
  double& Last = F->Session().SessionSettings().Main.LastUpdateCheck;
  const struct {
    const char* Body;
    int Status;
    bool Message, Stored;
  } Cases[] = {{"1.52", 200, false, true},
               {"1.52001", 200, false, true},
               {"1.53", 200, true, true},
               {"0.5", 200, false, false},
               {"<html><body>Server error</body></html>", 500, false, false}};
  for (const auto& C : Cases) {
    L->SetBehaviour({{"checkupdate.php", {{"body", C.Body}, {"status", C.Status}}}});
    L->ClearRequests();
    DefaultHeadlessSink().Clear();
    // Resetting to 0 makes each case a first check, so the once-a-day gate never blocks it.
    Last = 0;
    ASSERT_TRUE(O.CheckForUpdate()) << C.Body;
    // The loop waits until every HTTP thread has ended; the second drain then runs any result
    // those threads posted last.
    ASSERT_TRUE(Serve([&] { return F->OnlineService().Http().HTTPThreadCount() == 0; }));
    DrainMainThreadCalls();
    EXPECT_EQ(L->Requests().size(), 1u) << C.Body;
    EXPECT_EQ(L->Requests()[0].Path, "/checkupdate.php");
    // Per the cases, only "1.53" produces a message, and only the three version answers of 1.52 or
    // more store the check time.
    EXPECT_EQ(!Messages().empty(), C.Message) << C.Body;
    EXPECT_EQ(Last, C.Stored ? Now : 0.0) << C.Body;
  }
  // Within a day of a stored check nothing is asked; a day later it is.
  L->SetBehaviour({{"checkupdate.php", {{"body", "1.52"}}}});
  L->ClearRequests();
  Last = Now;
  Now += 0.99;
  EXPECT_FALSE(O.CheckForUpdate());
  Now += 0.01;
  EXPECT_TRUE(O.CheckForUpdate());
  ASSERT_TRUE(Serve([&] { return F->OnlineService().Http().HTTPThreadCount() == 0; }));
  EXPECT_EQ(L->Requests().size(), 1u);
  testing::CloseWithoutPrompt(*F);
}

TEST_F(OnlineCommands, StatisticsGoOnlyWhenAllowedWithTheRealSystem) {
  KROMEL_NEED_LIBRARY(L);
  auto F = Open();
  UseLibrary(*F, *L);
  TOnlineCommands& O = F->Online();
  // Off: nothing, over many runs of the exit path.
  F->Session().Preferences().AllowStatistics = false;
  // Twenty runs with statistics off produce no request on either side.
  for (int Run = 0; Run < 20; ++Run) EXPECT_FALSE(O.SendUsageStatistics());
  EXPECT_EQ(F->OnlineService().Http().RequestCount(), 0);
  EXPECT_TRUE(L->Requests().empty());

  // On: the fields in order, the switches named.
  F->Session().Preferences().AllowStatistics = true;
  TRadioGroupControl* Pages = F->Session().Controls.FindGroup("PagesRadioGroup");
  ASSERT_NE(Pages, nullptr);
  // Only buttons 2 and 4 are on. In selector order (Channels, Volume, A/B, C/L, Curves, 2D, Mask)
  // those are A/B and Curves, which with ExtLUT on and Master off gives "A/B Curves ExtLUT".
  for (int32_t I = 0; I < 7; ++I) Pages->SetButtonSwitchState(I, I == 2 || I == 4);
  F->Session().Controls.Find("ExternalLUTGlyphSwitch")->SetControllerValue(1);
  F->Session().Controls.Find("MasterGlyphSwitch")->SetControllerValue(0);
  EXPECT_TRUE(O.SendUsageStatistics());
  const auto R = L->WaitForRequests(1);
  ASSERT_EQ(R.size(), 1u);
  EXPECT_EQ(R[0].Path, "/stat.php");
  EXPECT_EQ(R[0].Method, "POST");
  const auto Fields = FormFields(R[0].Body);
  // Field names are checked by position, so both the order and the count are fixed.
  const std::vector<std::string> Names = {"stat", "preset", "os", "tools", "inputlog", "dur", "changes", "version",
                                          "email"};
  ASSERT_EQ(Fields.size(), Names.size()) << R[0].Body;
  for (std::size_t I = 0; I < Names.size(); ++I) EXPECT_EQ(Fields[I].first, Names[I]);
  EXPECT_EQ(Fields[0].second, "1");
  EXPECT_EQ(Fields[2].second, SystemName());
  // The os field is the running system's name, which these checks require to be non-empty and not
  // "mac".
  EXPECT_NE(Fields[2].second, "mac");
  EXPECT_EQ(Fields[3].second, "A/B Curves ExtLUT");
  EXPECT_EQ(Fields[4].second, "Off");
  EXPECT_EQ(Fields[7].second, "1.52");
  EXPECT_EQ(Fields[8].second, "user@example.com");
  testing::CloseWithoutPrompt(*F);
}

// The statistics name the pages whose switches are on by the catalogue's
// rows, in selector order: a renamed row is named so at once.
TEST_F(OnlineCommands, StatisticsToolsFollowThePageCatalogue) {
  // This test needs no library: the fields are built without sending anything.
  auto F = Open();
  TOnlineCommands& O = F->Online();
  TRadioGroupControl* Pages = F->Session().Controls.FindGroup("PagesRadioGroup");
  ASSERT_NE(Pages, nullptr);
  const struct {
    std::vector<int32_t> On;
    int32_t ExtLut, Master;
    const char* Tools;
  } Cases[] = {
      {{}, 0, 0, ""},
      {{0, 1, 2, 3, 4, 5, 6}, 1, 1, "Channels Volume A/B C/L Curves 2D Mask ExtLUT Master"},
      {{5}, 0, 0, "2D"},
      {{6, 0}, 0, 1, "Channels Mask Master"},
  };
  for (const auto& C : Cases) {
    // Each case sets all seven switches, so none carries over from the previous case.
    for (int32_t I = 0; I < 7; ++I)
      Pages->SetButtonSwitchState(I, std::find(C.On.begin(), C.On.end(), I) != C.On.end());
    F->Session().Controls.Find("ExternalLUTGlyphSwitch")->SetControllerValue(C.ExtLut);
    F->Session().Controls.Find("MasterGlyphSwitch")->SetControllerValue(C.Master);
    // Entry 3 is the tools field. The {6, 0} case gives "Channels Mask Master", so names follow
    // selector order, not the order of the case's list.
    EXPECT_EQ(O.UsageStatisticsFields()[3], std::string("tools=") + C.Tools) << C.Tools;
  }

  // The row's index is its pointer's distance from the start of the catalogue.
  TPageRow& Row = PageCatalogue()[size_t(FindPage(TCurves2DPage::Id) - PageCatalogue().data())];
  const char* const Was = Row.ToolName;
  // The row is renamed in place and put back before any check, so later tests see the shipped
  // name.
  Row.ToolName = "Curves2D";
  // The last case left Channels, Mask and Master on; turning on the 2D row's switch adds its new
  // name between them.
  Pages->SetButtonSwitchState(Row.SwitchIndex, true);
  const std::string Tools = O.UsageStatisticsFields()[3];
  Row.ToolName = Was;
  EXPECT_EQ(Tools, "tools=Channels Curves2D Mask Master");
  testing::CloseWithoutPrompt(*F);
}

TEST_F(OnlineCommands, TheOnlineLutLoadedLastIsReportedWithTheStatisticsOnly) {
  KROMEL_NEED_LIBRARY(L);
  auto F = Open();
  UseLibrary(*F, *L);
  TOnlineCommands& O = F->Online();
  // A look of the library loaded through the LUT manager's model.
  T3DLut Look;
  ASSERT_TRUE(Look.SetLevels(5, 5, 5));
  Look.SetDefault();
  TMemoryStream Krs;
  ASSERT_TRUE(WriteKrsStream(Krs, Look, "Look", false));
  // The loopback server answers the LUT load with these bytes, sent as hex in the behaviour.
  L->SetBehaviour({{"lutload.php", {{"body_hex", test::HexEncode(Krs.Bytes())}}}});
  TLutStorageLink Link;
  Link.Client = [&F] { return &F->OnlineService().Client(); };
  Link.Http = [&F] { return &F->OnlineService().Http(); };
  TLutStorageLibrary Library(F->Root(), std::move(Link));
  TLutManager M(F->Presets(), 1);
  M.Library = &Library;
  M.OnlineMode = true;
  TOnlineLutRecord Record;
  Record.Id = 27;
  Record.LutName = "Look";
  M.OnlineItems = {Record};
  M.LutItems = {"Look"};
  // Loading item 0 online takes the record's id, so the current preset now carries 27.
  M.LoadLUT(0, true, false);
  ASSERT_EQ(F->Presets().CurrentPresetOnlineId, 27);
  // This session string is keyed below into the use report's HMAC together with the id: key plus
  // "S3ss10n-of-the-loopback27".
  F->Root().LutStorage.LoggedIn("S3ss10n-of-the-loopback", 0, {});

  // Off: nothing at all.
  L->ClearRequests();
  // The count is read here because the LUT load above has already made requests.
  const int64_t Made = F->OnlineService().Http().RequestCount();
  F->Session().Preferences().AllowStatistics = false;
  EXPECT_FALSE(O.SendUsageStatistics());
  EXPECT_EQ(F->OnlineService().Http().RequestCount(), Made);
  // On: the statistics and the use of look 27 with the account's e-mail.
  F->Session().Preferences().AllowStatistics = true;
  EXPECT_TRUE(O.SendUsageStatistics());
  auto R = L->WaitForRequests(2);
  ASSERT_EQ(R.size(), 2u);
  // The two requests may arrive in either order, so they are sorted by path before checking:
  // "/lutuse.php" sorts before "/stat.php".
  std::sort(R.begin(), R.end(), [](const TRecordedRequest& A, const TRecordedRequest& B) { return A.Path < B.Path; });
  EXPECT_EQ(R[0].Path, "/lutuse.php");
  EXPECT_EQ(R[1].Path, "/stat.php");
  EXPECT_EQ(R[0].Method, "POST");
  const auto Fields = FormFields(R[0].Body);
  ASSERT_EQ(Fields.size(), 3u) << R[0].Body;
  EXPECT_EQ(Fields[0], std::make_pair(std::string("id"), std::string("27")));
  EXPECT_EQ(Fields[1], std::make_pair(std::string("email"), std::string("user@example.com")));
  EXPECT_EQ(Fields[2].first, "session");
  EXPECT_EQ(Fields[2].second, LutStorageHmac(test::LoopbackKey, "S3ss10n-of-the-loopback27"));
  // A new preset: no online LUT is in use, only the statistics go.
  F->Presets().NewPreset();
  L->ClearRequests();
  EXPECT_TRUE(O.SendUsageStatistics());
  R = L->WaitForRequests(1);
  ASSERT_EQ(R.size(), 1u);
  EXPECT_EQ(R[0].Path, "/stat.php");
  testing::CloseWithoutPrompt(*F);
}

TEST_F(OnlineCommands, MobileImageLoadsFromAPrivateFileThatGoes) {
  KROMEL_NEED_LIBRARY(L);
  auto F = Open();
  UseLibrary(*F, *L);
  TOnlineCommands& O = F->Online();
  const std::set<std::string> Before = TempFilesOf("kromel-mobile-");
  const std::string Jpeg = JpegBytes(64);
  // The JPEG must be larger than the 999-byte case, so that size alone does not decide the
  // outcome.
  ASSERT_GE(Jpeg.size(), 1000u);
  const struct {
    const char* Name;
    std::string BodyHex;
    bool Loaded;
    const char* Popup;
    const char* Message;
  } Cases[] = {
      {"999 bytes", test::HexEncode(std::string(999, 'x')), false, "Failed to load image from Kromel mobile", ""},
      {"-1", test::HexEncode("-1"), false, "Failed to load image from Kromel mobile", "Login incorrect"},
      {"a JPEG", test::HexEncode(Jpeg), true, "", ""},
  };
  for (const auto& C : Cases) {
    L->SetBehaviour({{"mobileimage.php", {{"body_hex", C.BodyHex}}}});
    DefaultHeadlessSink().Clear();
    F->Presets().PopupText.clear();
    EXPECT_EQ(O.ImportMobileImage(), C.Loaded) << C.Name;
    EXPECT_EQ(F->Presets().PopupText, C.Popup) << C.Name;
    const std::vector<std::string> Said = Messages();
    // An empty Message means that case does not check the sink.
    if (*C.Message != '\0') {
      ASSERT_EQ(Said.size(), 1u) << C.Name;
      EXPECT_NE(Said[0].find(C.Message), std::string::npos) << Said[0];
    }
    // The temporary file is gone after every case, whether the load succeeded or failed.
    EXPECT_EQ(TempFilesOf("kromel-mobile-"), Before) << C.Name;
  }
  // Only the JPEG case loaded, so the session now shows the library's placeholder name and the
  // image's 64-pixel width.
  EXPECT_EQ(F->Session().ImageFileName, "*** Kromel mobile Image ***");
  EXPECT_EQ(F->Session().Image.Width, 64);
  // The title names the picture as the library did; the temporary file,
  // gone now, is neither there nor among the recent images.
  const std::string Title = F->windowTitle().toStdString();
  EXPECT_NE(Title.find("*** Kromel mobile Image ***"), std::string::npos) << Title;
  EXPECT_EQ(Title.find("kromel-mobile-"), std::string::npos) << Title;
  for (int32_t I = 0; I < F->Session().RecentImages.Names.GetCount(); ++I)
    EXPECT_EQ(F->Session().RecentImages.Names.Get(I).find("kromel-mobile-"), std::string::npos)
        << F->Session().RecentImages.Names.Get(I);
  // Without a password nothing is asked.
  L->ClearRequests();
  // With the password cleared, the command stops before asking the server and explains where the
  // password is entered.
  F->Session().Preferences().PersonalAccountPassword.clear();
  DefaultHeadlessSink().Clear();
  EXPECT_FALSE(O.ImportMobileImage());
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "You need to enter your personal account password to use this function: in "
                            "Edit > Preferences..., page Integration, fill in \"Personal account e-mail\" and "
                            "\"Personal account password\" (the password field becomes usable after pressing "
                            "Ctrl+Shift+E three times in that window)."}));
  // The page and the fields it names are the Preferences window's.
  {
    // A real Preferences window is built so that the message is checked against the tab text at
    // index 1 and the label texts it quotes.
    TKromelPreferencesForm Preferences(F->Root());
    auto* Tabs = Preferences.findChild<QTabWidget*>("PageControl1");
    ASSERT_NE(Tabs, nullptr);
    EXPECT_EQ(Tabs->tabText(1).toStdString(), "Integration");
    for (const char* Field : {"PersonalAccountEmailEditLabel", "PersonalAccountPasswordEditLabel"}) {
      auto* Label = Preferences.findChild<QLabel*>(Field);
      ASSERT_NE(Label, nullptr) << Field;
      EXPECT_NE(Messages()[0].find("\"" + Label->text().toStdString() + "\""), std::string::npos) << Field;
    }
  }
  EXPECT_TRUE(L->Requests().empty());
  testing::CloseWithoutPrompt(*F);
}

TEST_F(OnlineCommands, AStalledLibraryLeavesTheWindowAnsweringAndCancelEndsTheCommand) {
  KROMEL_NEED_LIBRARY(L);
  auto F = Open();
  UseLibrary(*F, *L);
  L->SetBehaviour({{"mobileimage.php", {{"action", "stall"}}}});
  // The session's progress object is expected to be the dialog, so its Cancel button can be
  // pressed.
  auto* Progress = dynamic_cast<TProgressDialog*>(F->Session().Progress);
  ASSERT_NE(Progress, nullptr);
  const std::set<std::string> Before = TempFilesOf("kromel-mobile-");
  // While the request hangs the window serves its events; once the
  // progress dialog shows, Cancel is pressed.
  int Served = 0;
  bool Cancelled = false;
  // The timer fires every 5 ms while ImportMobileImage is still running, which can only happen if
  // the command keeps serving events. It clicks Cancel once the progress dialog is visible.
  QTimer Watch;
  QObject::connect(&Watch, &QTimer::timeout, [&] {
    ++Served;
    if (!Cancelled && Progress->isVisible()) {
      Cancelled = true;
      Progress->CancelButton()->click();
    }
  });
  Watch.start(5);
  const std::string Image = F->Session().ImageFileName;
  EXPECT_FALSE(F->Online().ImportMobileImage());
  Watch.stop();
  EXPECT_TRUE(Cancelled);
  // More than one tick shows that events kept being served during the stall, not just once at the
  // end.
  EXPECT_GT(Served, 1);
  // A cancelled load leaves the picture, the popup text and the temporary folder as they were.
  EXPECT_EQ(F->Session().ImageFileName, Image);
  EXPECT_EQ(F->Presets().PopupText, "");
  EXPECT_EQ(TempFilesOf("kromel-mobile-"), Before);
  // The stall behaviour is cleared, so it cannot affect later use of the shared library.
  L->SetBehaviour(nlohmann::json::object());
  testing::CloseWithoutPrompt(*F);
}

}  // namespace
}  // namespace kromel
