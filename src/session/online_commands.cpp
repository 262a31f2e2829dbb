/*
 * Carries out the main window's online commands through a TOnlineService. The browser opener and
 * the clock are hooks that the constructor sets and that tests can replace. Upload and mobile
 * import follow one path: the library must be configured, EnsureLogin reuses or makes a session,
 * files go to private temporary files that TTempFiles removes on every return, and the wait runs
 * as a session job through RunLutStorageJob. The update check and the statistics use the service's
 * background requests instead, and a reply reaches UpdateCheckReply only while FLife lives.
 */
#include "session/online_commands.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "colour/log_curves.h"
#include "controls/controller.h"
#include "controls/switch_controls.h"
#include "foundation/date_time.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/web_text.h"
#include "lut/lut.h"
#include "lut/lut_chunks.h"
#include "lut/lut_statistics.h"
#include "platform/folders.h"
#include "platform/message_sink.h"
#include "platform/process_runner.h"
#include "platform/translate.h"
#include "session/export_jobs.h"
#include "session/job_progress.h"
#include "session/pages/page_catalogue.h"
#include "session/session_plugin.h"
#include "session/session_presets.h"
#include "session/session_root.h"
#include "session/window_shell.h"

namespace kromel {

namespace {

// Casts through unsigned char because std::tolower is undefined for negative char values other
// than EOF.
std::string Lower(std::string S) {
  for (char& C : S) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return S;
}

// A private temporary file (mode 0600) ending in Suffix; empty on failure.
std::string PrivateTempFile(const std::string& Stem, const std::string& Suffix) {
  std::string Name = TempFolder();
  // Adds a slash to a folder name without one, so the stem is joined to the folder instead of
  // glued onto its last part.
  if (Name.empty() || Name.back() != '/') Name += '/';
  Name += Stem + "-XXXXXX" + Suffix;
  // mkstemps replaces the six X's with a unique tail and keeps the last Suffix.size() characters
  // as they are. The descriptor is closed at once and only the name is kept, so the file stays on
  // disk for writers that open it by name.
  const int Fd = ::mkstemps(Name.data(), static_cast<int>(Suffix.size()));
  if (Fd < 0) return {};
  ::close(Fd);
  return Name;
}

// Removes the files it holds when it goes.
struct TTempFiles {
  // Names left empty by a failed PrivateTempFile are skipped by the destructor.
  std::vector<std::string> Names;
  ~TTempFiles() {
    for (const std::string& N : Names)
      if (!N.empty()) std::remove(N.c_str());
  }
};

}  // namespace

bool IsWebPageUrl(const std::string& Url) {
  // Only the first eight characters are lowered, so the scheme matches in any case while the rest
  // of Url is checked as it stands.
  const std::string L = Lower(Url.substr(0, 8));
  std::size_t Host = 0;
  if (L.rfind("https://", 0) == 0)
    Host = 8;
  else if (L.rfind("http://", 0) == 0)
    Host = 7;
  else
    return false;
  // Host is where the host must start: nothing after the scheme, or a slash there as in three
  // slashes, means there is no host.
  if (Url.size() <= Host || Url[Host] == '/') return false;
  // Any byte at or below the space, or DEL, refuses the whole address, so no blank or control
  // character reaches the browser.
  for (unsigned char C : Url)
    if (C <= 0x20 || C == 0x7F) return false;
  return true;
}

std::string SiteOfUrl(const std::string& Url) {
  if (!IsHttpsUrl(Url) || !IsWebPageUrl(Url)) return {};
  const std::size_t End = Url.find_first_of("/?#", 8);
  return Url.substr(0, End) + "/";
}

std::string SystemName() {
  struct utsname U {};
  // A failed uname gives the literal "Unknown" instead of an empty field.
  if (uname(&U) != 0) return "Unknown";
  return U.sysname;
}

TOnlineCommands::TOnlineCommands(TSessionRoot& Root, TOnlineService& Service) : FRoot(Root), FService(Service) {
  // Both hooks are set before FStart, so the start is read on the same clock that
  // UsageStatisticsFields later subtracts from.
  Now = [] { return double(NowLocal()); };
  StartProgram = [](const std::string& Program, const std::vector<std::string>& Args) {
    std::string Error;
    const pid_t Pid = StartProcess(Program, Args, {}, &Error);
    if (Pid < 0) {
      PlatformShowMessage(Error);
      return false;
    }
    // Reaps the child in the background, so the command returns at once and the child is not left
    // unwaited.
    ReapProcessInBackground(Pid);
    return true;
  };
  FStart = Now();
}

// Sets the shared handle to null before the service stops, so holders of Handle() stop reaching
// this object before it is torn down.
TOnlineCommands::~TOnlineCommands() {
  *FHandle = nullptr;
  Shutdown();
}

void TOnlineCommands::Shutdown() { FService.Shutdown(); }

bool TOnlineCommands::OpenWebPage(const std::string& Url) {
  if (!IsWebPageUrl(Url)) {
    PlatformShowMessage(_("Only http:// and https:// web pages are opened: ") + PlainServerText(Url));
    return false;
  }
  // An unset StartProgram hook counts as a failure and shows no message.
  return StartProgram && StartProgram("xdg-open", {Url});
}

bool TOnlineCommands::VisitSite() {
  if (!FService.Configured()) return false;
  const std::string Site = SiteOfUrl(FRoot.Settings.Preferences.OnlineLibraryUrl);
  // When the library address yields no site, the address itself is tried and IsWebPageUrl decides.
  return OpenWebPage(Site.empty() ? FRoot.Settings.Preferences.OnlineLibraryUrl : Site);
}

bool TOnlineCommands::OpenTerms() {
  if (!FService.Configured()) return false;
  // If SiteOfUrl gives empty, the bare page name fails IsWebPageUrl and the refusal message is
  // shown.
  return OpenWebPage(SiteOfUrl(FRoot.Settings.Preferences.OnlineLibraryUrl) + "huevault-terms.html");
}

bool TOnlineCommands::EnsureLogin() {
  const TPreferences& P = FRoot.Settings.Preferences;
  // Without a password, any stored session is dropped, so a session made earlier is not reused.
  if (P.PersonalAccountPassword.empty()) FRoot.LutStorage.ClearSession();
  const bool Filled = !P.PersonalAccountEmail.empty() && !P.PersonalAccountPassword.empty();
  // Only a complete account with a live session skips the login; every other case goes to
  // FService.Login.
  if (Filled && !FRoot.LutStorage.Session().empty()) return true;
  return FService.Login();
}

bool TOnlineCommands::BeginUpload() { return FService.Configured() && EnsureLogin(); }

bool TOnlineCommands::FinishUpload(const TLutSubmitModel& Model) {
  if (!Model.OkEnabled()) return false;
  TKromelSession* S = FRoot.Session.get();
  if (S == nullptr || !FRoot.Presets) return false;
  TTempFiles Temp;
  // Index 0 holds the LUT (.krs) and index 1 the preset (.luc). The references below stay valid
  // because Names is not changed again.
  Temp.Names = {PrivateTempFile("kromel-upload", ".krs"), PrivateTempFile("kromel-upload", ".luc")};
  const std::string& LutFile = Temp.Names[0];
  const std::string& PresetFile = Temp.Names[1];
  // The LUT of the grade as it is now, compiled as an export is.
  TLutCompileInput In;
  bool Written = false;
  // A temporary file that could not be made, or a failed PrepareLutCompile, leaves Written false
  // and leads to the message below.
  if (!LutFile.empty() && !PresetFile.empty() && S->PrepareLutCompile(S->GetExportLutSize(), true, In)) {
    const std::string Name = Model.LutName;
    S->RunJob([&] {
      TJobScope Scope(S->Progress, _("Uploading the LUT to the online library"));
      const std::unique_ptr<T3DLUTWithStatistics> Lut = CompileLutFrom(In, Scope, 0, 1);
      Written = Lut != nullptr && !Scope.Cancelled() && WriteKrsFile(LutFile, *Lut, Name, false);
      Scope.Succeed(Written);
    });
    // A cancelled compile ends quietly, without the failure message.
    if (S->Progress != nullptr && S->Progress->Cancelled()) return false;
  }
  if (!Written || !FRoot.Presets->SavePresetToFile(PresetFile, false)) {
    PlatformShowMessage(_("The LUT and its preset could not be written for the upload."));
    return false;
  }
  const TPreferences& P = FRoot.Settings.Preferences;
  TLutStorageSubmission D;
  D.LutFile = LutFile;
  D.PresetFile = PresetFile;
  D.LutName = Model.LutName;
  D.ShortName = Model.ShortName;
  D.AuthorName = P.PersonalAccountAuthor;
  D.Email = P.PersonalAccountEmail;
  D.ManualTags = Model.ManualTags;
  D.Comment = Model.Comment;
  D.AccessLevel = Model.SentAccessLevel();
  D.InputCurve = Model.InputCurveName();
  D.Folder = Model.Folder();
  // Starts as the service's no-answer code.
  int32_t Result = -999;
  std::string Failure;
  // A cancelled or throwing upload returns false with no message.
  if (!RunLutStorageJob(FRoot, _("Uploading the LUT to the online library"),
                        [&](const TOnlineService::TStop& Stop) { Result = FService.SubmitUpload(D, Stop, Failure); }))
    return false;
  if (Result > 0) {
    PlatformShowMessage(_("The LUT was uploaded to the online library."));
    return true;
  }
  // A failure detail from the service takes precedence over the code. Without one, -999 is
  // reported as no answer and any other code is reported as a refusal.
  if (!Failure.empty())
    PlatformShowMessage(_("The LUT could not be uploaded to the online library.") + "\n" + Failure);
  else
    PlatformShowMessage(Result == -999 ? _("The online library did not answer.")
                                       : _("The online library refused the LUT, code ") + std::to_string(Result));
  return false;
}

bool TOnlineCommands::CheckForUpdate() {
  const TPreferences& P = FRoot.Settings.Preferences;
  if (!IsHttpsUrl(P.OnlineLibraryUrl) || FRoot.Session == nullptr) return false;
  // Now counts days, so adding 1.0 means one day: a check stored at 45000.25 allows the next one
  // from 45001.25.
  if (Now() < FRoot.Settings.Main.LastUpdateCheck + 1.0) return false;
  return FService.GetInThread(
      FService.EndpointUrl("checkupdate.php"), [this](const std::string& Text) { UpdateCheckReply(Text); }, FLife);
}

void TOnlineCommands::UpdateCheckReply(const std::string& Text) {
  try {
    // If the parse throws, the catch below changes nothing, not even the check time.
    const TUpdateReply R = ParseUpdateReply(Text);
    if (R.NewVersion)
      PlatformShowMessage(_("New version of Kromel is available!") + "\n" +
                          _("Please visit our web site to download it."));
    // The time is stored only when the reply asks for it, so other replies leave the next check
    // due.
    if (R.StoreCheckTime) FRoot.Settings.Main.LastUpdateCheck = Now();
  } catch (...) {
    // A reply that cannot be read is no reply.
  }
}

std::vector<std::string> TOnlineCommands::UsageStatisticsFields() const {
  TKromelSession* S = FRoot.Session.get();
  const TPreferences& P = FRoot.Settings.Preferences;
  std::string Tools;
  std::string InputLog = "Off";
  if (S != nullptr) {
    // Each catalogue row with a tool name and a switched-on button adds its name and a space; the
    // last space is trimmed below.
    if (TRadioGroupControl* Pages = S->Controls.FindGroup("PagesRadioGroup"))
      for (const TPageRow& Row : PageCatalogue())
        if (Row.ToolName != nullptr && Row.SwitchIndex >= 0 && Pages->GetButtonSwitchState(Row.SwitchIndex))
          Tools += std::string(Row.ToolName) + " ";
    if (TController* C = S->Controls.Find("ExternalLUTGlyphSwitch"); C != nullptr && C->GetControllerValue() > 0)
      Tools += "ExtLUT ";
    if (TController* C = S->Controls.Find("MasterGlyphSwitch"); C != nullptr && C->GetControllerValue() > 0)
      Tools += "Master ";
    if (TController* C = S->Controls.Find("InputLogComboBox")) {
      const int32_t I = C->GetControllerValue();
      // Index 0, and any index outside LogProfileNames, keeps "Off".
      if (I > 0 && I < LogProfileCount) InputLog = LogProfileNames[I];
    }
  }
  while (!Tools.empty() && Tools.back() == ' ') Tools.pop_back();
  int64_t Changes = 0;
  std::string Preset = "Empty preset";
  if (FRoot.Presets) {
    // Each list adds its count less one, never below zero: lists of 1, 4 and 0 entries give 0 + 3
    // + 0 = 3.
    for (TUndoRedoList& L : FRoot.Presets->UndoLists) Changes += std::max<int64_t>(0, L.Count() - 1);
    Preset = ExtractFileNameW(FRoot.Presets->PresetName);
  }
  // Days since construction times 86400 gives seconds, so half a day is 43200.
  const double Seconds = (Now() - FStart) * 86400.0;
  // A non-positive span, or one of 1e12 seconds or more, is sent as 0.
  const int64_t Duration = Seconds > 0 && Seconds < 1e12 ? static_cast<int64_t>(Seconds) : 0;
  const bool Plugin = S != nullptr && S->Plugin != nullptr && S->Plugin->PluginMode;
  // Builds name=value strings for PostInThread's form POST.
  return {"stat=1",
          "preset=" + Preset,
          "os=" + SystemName(),
          "tools=" + Tools,
          "inputlog=" + InputLog,
          "dur=" + std::to_string(Duration),
          "changes=" + std::to_string(Changes),
          std::string("version=") + ProgramVersion + (Plugin ? "-Plugin" : ""),
          "email=" + P.PersonalAccountEmail};
}

bool TOnlineCommands::SendUsageStatistics(std::chrono::milliseconds Wait) {
  const TPreferences& P = FRoot.Settings.Preferences;
  // Off: nothing at all goes out.
  if (!P.AllowStatistics || !IsHttpsUrl(P.OnlineLibraryUrl)) return false;
  // The use report goes out only after the statistics post went out.
  if (!FService.PostInThread(FService.EndpointUrl("stat.php"), UsageStatisticsFields())) return false;
  // The online LUT loaded last (the client sends only a positive id).
  if (FRoot.Presets) FService.ReportUse(FRoot.Presets->CurrentPresetOnlineId, P.PersonalAccountEmail);
  // Waits at most Wait, so pending requests can finish without holding up exit for longer.
  FService.WaitIdle(Wait);
  return true;
}

bool TOnlineCommands::ImportMobileImage() {
  if (!FService.Configured()) return false;
  if (!EnsureLogin()) return false;
  TKromelSession* S = FRoot.Session.get();
  if (S == nullptr) return false;
  TTempFiles Temp;
  Temp.Names = {PrivateTempFile("kromel-mobile", ".jpg")};
  const std::string& File = Temp.Names[0];
  if (File.empty()) {
    PlatformShowMessage(_("No temporary file could be made for the image."));
    return false;
  }
  const std::string Email = FRoot.Settings.Preferences.PersonalAccountEmail;
  bool Ok = false;
  std::string Failure;
  // A cancelled or throwing download ends the import silently.
  if (!RunLutStorageJob(FRoot, _("Loading the image from Kromel mobile"), [&](const TOnlineService::TStop& Stop) {
        Ok = FService.DownloadMobileImage(Email, File, Stop, Failure);
      }))
    return false;
  // With a detail, the cause is shown in a message box. Without one, a popup goes through the
  // presets, and nothing is shown when there are no presets.
  if (!Ok && !Failure.empty()) {
    PlatformShowMessage(_("Failed to load image from Kromel mobile") + "\n" + Failure);
    return false;
  }
  if (!Ok) {
    if (FRoot.Presets) FRoot.Presets->ShowPopupNotification(_("Failed to load image from Kromel mobile"));
    return false;
  }
  // The file goes when this returns: the image keeps the library's name.
  return S->LoadPictureAs(File, "*** Kromel mobile Image ***");
}

}  // namespace kromel
