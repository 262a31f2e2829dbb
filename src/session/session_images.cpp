/*
 * Decides by file name what kind of file a path is, and loads pictures into the session.
 * LoadPicture and LoadPictureAs go through LoadPictureNamed, which decodes on a job thread via
 * DecodeForLoad and RunJob, then hands the result to TakePicture. TakePicture swaps the new image
 * and profile in under a renderer block, applies raw or LogC settings through EditGrade, and ends
 * with SourceImageChanged and a redraw. A load ticket makes a decode that was overtaken by a newer
 * one change nothing, and FPictureLoadStopped tells the caller why a load returned false.
 */
#include "session/session_images.h"

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <utility>

#include "colour/image64_transfer.h"
#include "colour/log_curves.h"
#include "fileio/file_extension.h"
#include "fileio/freeimage_io.h"
#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "fileio/raw_files.h"
#include "foundation/ascii_case.h"
#include "foundation/file_name_list.h"
#include "foundation/paths.h"
#include "platform/folders.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/headless_session.h"
#include "session/job_threads.h"
#include "session/session_core.h"
#include "session/session_presets.h"
#include "session/session_profiles.h"
#include "session/session_raw.h"
#include "session/picture_load.h"
#include "platform/main_thread.h"

namespace kromel {

TFileAction FileActionFor(const std::string& FileName) {
  // Matching works on the upper-cased bare file name, so "Look.Cube" and "LOOK.CUBE" both give
  // LutWithPreset.
  const std::string Name = UpperAscii(ExtractFileNameW(FileName));
  // These names are tested before the table, where ".TXT" would make "debug.txt" a colour chart.
  if (Name == "DEBUG" || Name == "DEBUG.TXT") return TFileAction::Ignore;
  static const std::map<std::string, TFileAction> Table = {
      {".XMP", TFileAction::Ignore},
      {".3DL", TFileAction::LutWithPreset},
      {".CUBE", TFileAction::LutWithPreset},
      {".CMS", TFileAction::LutWithPreset},
      {".ICC", TFileAction::ExternalLut},
      {".ICM", TFileAction::ExternalLut},
      {".DCP", TFileAction::ExternalLut},
      {".XML", TFileAction::ExternalLut},
      {".CIE", TFileAction::ColorChart},
      {".TXT", TFileAction::ColorChart},
      {".LUB", TFileAction::BatchPreset},
      {".CHA", TFileAction::ChannelMixerPreset},
      {".ACO", TFileAction::Swatches},
      {".LUX", TFileAction::PresetXML},
      {".LUC", TFileAction::PresetBinary},
      {".LRTEMPLATE", TFileAction::LightroomCurves},
      {".RTC", TFileAction::RawTherapeeCurve},
      {".JSON", TFileAction::JsonCurves},
      {".ACV", TFileAction::PhotoshopCurves},
      {".COPRESET", TFileAction::CaptureOneCurves},
      {".CSP", TFileAction::UnsupportedLut},
  };
  const auto It = Table.find(UpperFileExtension(Name));
  // Any extension that is not in the table, and a name with none, is treated as a picture.
  return It == Table.end() ? TFileAction::Picture : It->second;
}

// The sidecar sits next to the file: "/p/shot.dng" gives "/p/shot_LogC.tif".
std::string LogCSidecarName(const std::string& FileName) {
  std::string S = FileName;
  StripFileExt(S);
  return CollapseDoubleSlashesW(S + "_LogC.tif");
}

bool TKromelSession::LoadPicture(const std::string& FileName, bool Silent, bool WarnExisting,
                                 bool FitToWindow) {
  (void)FitToWindow;  // the view zooms to fit on SourceImageChanged
  return LoadPictureNamed(FileName, Silent, WarnExisting, nullptr);
}

bool TKromelSession::LoadPictureAs(const std::string& FileName, const std::string& Shown) {
  return LoadPictureNamed(FileName, true, true, &Shown);
}

bool TKromelSession::LoadPictureNamed(const std::string& FileName, bool Silent, bool WarnExisting,
                                      const std::string* Shown) {
  std::string Name = FileName;
  // The newest recent picture replaces "*LAST*" whatever extension follows it; with no recent
  // pictures the name stays and fails as missing.
  if (UpperAscii(RemoveFileExt(ExtractFileNameW(Name))) == "*LAST*" &&
      RecentImages.Names.GetCount() > 0)
    Name = RecentImages.Names.Get(0);
  TDecodedPicture Picture;
  // The flag is cleared on each load, so it only tells about the latest one.
  FPictureLoadStopped = false;
  if (!FileExists(Name)) {
    // The job scope shows progress for the missing file, even though nothing is decoded.
    TJobScope Job(Progress, _("Loading ") + Name);
    if (UpperAscii(Name) == UpperAscii(TempFolder() + "/KromelImage.tif"))
      PlatformShowMessage(_("Failed to import image from Photoshop. Please check that correct "
                            "Photoshop version is configured in preferences and Photoshop has a "
                            "document open."));
    else
      PlatformShowMessage(MissingFileText(Name, _("File ") + Name + _(" not found")));
  } else if (!DecodeForLoad(Name, TPictureLoadOptions{Prefs, Silent, WarnExisting}, Picture)) {
    // Cancelled, or another load came after it: nothing changes.
    FPictureLoadStopped = true;
    return false;
  }
  // The missing-file branch also reaches here, without decoding.
  return TakePicture(Picture, Shown);
}

bool TKromelSession::DecodeForLoad(const std::string& Name, const TPictureLoadOptions& Options,
                                   TDecodedPicture& Picture) {
  // Each call takes a new ticket. When a later load starts while this one waits,
  // FPictureLoadTicket moves on and this load reports itself stopped.
  const uint64_t Ticket = ++FPictureLoadTicket;
  bool Cancelled = false;
  // A decoder set on the session takes the place of DecodePictureFile.
  const TPictureDecoder Decode = PictureDecoder ? PictureDecoder : DecodePictureFile;
  if (!RunJob([&] {
        TJobScope Job(Progress, _("Loading ") + Name);
        Decode(Name, Options, Picture, Job);
        Cancelled = Job.Cancelled();
        Job.Succeed(Picture.Decoded && !Cancelled);
      }))
    Picture.Decoded = false;
  // A decode that failed but was neither cancelled nor overtaken returns true, and TakePicture
  // then sees Decoded as false.
  return !Cancelled && Ticket == FPictureLoadTicket;
}

namespace {

// Work on one of Threads while Wait serves the window's events, or here
// without Wait; false when Work threw.
bool RunJobWith(TJobThreads& Threads, const std::function<void(const std::function<bool()>&)>& Wait,
                const std::function<void()>& Work) {
  bool Threw = false;
  auto Run = [&] {
    try {
      Work();
    } catch (...) {
      Threw = true;
    }
  };
  // With no Wait the work runs on the calling thread.
  if (!Wait) {
    Run();
    return !Threw;
  }
  // The job runs on a kept thread while the window serves its events. Done
  // outlives this call: the thread sets it, then wakes this one.
  const auto Done = std::make_shared<std::atomic<bool>>(false);
  // The completion call sets Done, then posts an empty call and wakes the waiter so that a blocked
  // Wait returns and reads Done.
  Threads.Start(Run, [Done] {
    Done->store(true);
    PostToMainThread([] {});
    WakeMainThreadWaiter();
  });
  // A throw from Wait is swallowed, because the loop below must still wait for the job, whose Work
  // holds references into this frame.
  try {
    // The wait serves the calls the job's thread (or one it waits for) makes
    // onto this one; it may ask Done with the call queue locked.
    Wait([&Done] { return Done->load(); });
  } catch (...) {
  }
  while (!Done->load()) {
    DrainMainThreadCalls();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // What the job posted last through the main-thread queue (a message, say)
  // is served before the caller goes on.
  DrainMainThreadCalls();
  return !Threw;
}

}  // namespace

// FJobsRunning is raised for the whole job and lowered by the destructor, even when RunJobWith
// throws.
bool TKromelSession::RunJob(const std::function<void()>& Work) {
  struct TRunning {
    int32_t& Count;
    explicit TRunning(int32_t& C) : Count(C) { ++Count; }
    ~TRunning() { --Count; }
  } Running(FJobsRunning);
  return RunJobWith(*FJobThreads, WaitForJob, Work);
}

// Short jobs use WaitForShortJob and are not counted in FJobsRunning.
bool TKromelSession::RunShortJob(const std::function<void()>& Work) {
  return RunJobWith(*FJobThreads, WaitForShortJob, Work);
}

bool TKromelSession::TakePicture(TDecodedPicture& Picture, const std::string* Shown) {
  const std::string& Name = Picture.Name;
  bool Result = false;
  if (Picture.Decoded) {
    try {
      {
        // The image and its profile are swapped in together under the block, so the renderer never
        // sees one without the other; Picture is left holding the old ones.
        TRendererBlockGuard Block(*this);
        std::swap(Image, Picture.Image);
        std::swap(ImageProfileData, Picture.Profile);
      }
      ImageBitmap = std::move(Picture.Metadata);
      // A Shown name is used for the caption and keeps the file out of the recent list.
      ImageFileName = Shown != nullptr ? *Shown : Picture.NewName;
      OriginalImageFileName = Picture.Original;
      ImageProfileSourceFile = Name;
      AssignedProfileFileName.clear();
      LoadInputProfile();
      // A non-empty Original marks a raw file or a LogC sidecar load, and its settings are
      // recorded as one grade step.
      if (!Picture.Original.empty()) {
        const TRawDecodeResult* Raw = Picture.IsRaw ? &Picture.Raw : nullptr;
        EditGrade(Picture.IsRaw ? _("Apply RAW settings") : _("Apply LogC decoding"),
                  [&](TKromelPreset& P) {
                    ApplyRawSettings(*this, P, Raw, Picture.LogMaximum);
                    return true;
                  });
        Notify([](TSessionView& V) { V.RawSettingsApplied(); });
      }
      if (!Picture.IsRaw) AskToTurnOffLogDecoding();
      Result = true;
    } catch (...) {
      PlatformShowMessage(_("Can't load image: ") + Name);
      Result = false;
    }
  }
  // The preset's modified mark belongs to the preset: a new image keeps it,
  // and a failed load leaves everything as it was.
  if (!Result) return false;
  Notify([](TSessionView& V) { V.UpdateCaption(); });
  if (Shown == nullptr) RecentImages.Add(Name);
  SourceImageChanged();
  Dirty.SetAll();
  RendererCreate();
  UpdateImage(true, false);
  return Result;
}

void TKromelSession::AskToTurnOffLogDecoding() {
  if (!Prefs.WarnAboutLogLoading) return;
  const bool LogOn = Preset().LogDecoder->InputLog->Value != 0;
  if (!LogOn) return;
  // Answer starts at mrNo, so closing the dialog without a choice keeps LOG decoding on.
  int32_t Answer = mrNo;
  const bool DontShow = MessageDlgDontShowAgain(
      _("LOG decoding"),
      _("You have LOG decoding enabled and you're loading a non-RAW image. If your image is not "
        "LOG-encoded, LOG decoding will overcontrast it. Do you want to turn off LOG decoding?"),
      TMsgDlgType::Confirmation, Answer);
  // Ticking "don't show again" turns the warning off for later loads.
  Prefs.WarnAboutLogLoading = !DontShow;
  if (Answer == mrYes)
    EditGrade(_("Turn off LOG decoding"), [](TKromelPreset& P) {
      P.LogDecoder->InputLog->SetValue(static_cast<int32_t>(LogIndexOff));
      return true;
    });
}

bool TKromelSession::EditGrade(const std::string& StepName,
                               const std::function<bool(TKromelPreset&)>& Change) {
  // While a recorder is set, the change goes into its history under StepName.
  if (FLoadRecorder != nullptr) return FLoadRecorder->Apply(StepName, 0, Change);
  // No history to record in: the grade alone changes.
  {
    TUpdateLock Lock(*this);
    // A false from Change returns before the LUT stages are invalidated and before any redraw.
    if (!Change(*FPreset)) return false;
    InvalidateLutStages(0);
  }
  // The redraw runs after the lock is released.
  UpdateImage(true, false);
  return true;
}

void TKromelSession::SourceImageChanged() {
  // The generation count lets work made for an earlier image be told apart.
  ++FImageGeneration;
  {
    TRendererBlockGuard Block(*this);
    InvalidateLutStages(0);
    GetProcessingBitmap();
  }
  UpdateImage(true, false);
  Notify([](TSessionView& V) { V.SourceImageChanged(); });
  // The last size is recorded only after the view has been told, so during the notification it
  // still holds the previous picture's size.
  LastImageWidth = Image.Width;
  LastImageHeight = Image.Height;
}

}  // namespace kromel
