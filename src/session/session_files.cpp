/*
 * Routes a file to the loader its extension calls for and turns each loader's result into a
 * TLoadOutcome. LoadAnyFile trims the name, can resolve a "*LAST*" name to the newest recent file,
 * checks that the file can be read, then looks up the action in FileActionFor. Curve files go
 * through LoadCurves into the preset's curves unit, and files that other windows own go through
 * Through and the handed-in Loaders. OpenFile and LoadExternalLut wrap this in a TMessageWatch so
 * that a failure shows one message. The TKromelSession part steps to the next or previous picture
 * in a folder and builds the file information text.
 */
#include "session/session_files.h"
#include "session/window_commands.h"

#include <filesystem>

#include "controls/switch_controls.h"
#include "engine/channel_mixer_preset.h"
#include "engine/rgb_curves.h"
#include "fileio/curves_acv.h"
#include "fileio/curves_capture_one.h"
#include "fileio/curves_json.h"
#include "fileio/curves_lightroom.h"
#include "fileio/curves_rawtherapee.h"
#include "fileio/dcp_export.h"
#include "fileio/file_extension.h"
#include "foundation/ascii_case.h"
#include "foundation/debug_log.h"
#include "foundation/file_search.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "fileio/image_metadata.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/headless_session.h"
#include "session/session_actions.h"
#include "session/session_images.h"
#include "session/session_profiles.h"

namespace kromel {

namespace {

// Only trailing spaces are dropped; tabs and leading spaces stay in the name.
std::string TrimRight(std::string S) {
  while (!S.empty() && S.back() == ' ') S.pop_back();
  return S;
}

// These two actions share the LUT failure text in OpenFile.
bool IsLutAction(TFileAction A) {
  return A == TFileAction::LutWithPreset || A == TFileAction::ExternalLut;
}

// Falls back to Otherwise when the list is empty, so an unresolved "*LAST*" name is kept and then
// fails the readable-file check.
std::string NewestOf(const TRecentFiles& List, const std::string& Otherwise) {
  return List.Names.GetCount() > 0 ? List.Names.Get(0) : Otherwise;
}

}  // namespace

// A missing loader refuses the file with the translated What text followed by the name and reports
// Unsupported. A present loader's bool becomes Loaded or Failed, and the loader shows any message
// itself.
TLoadOutcome TSessionFiles::Through(const std::function<bool(const std::string&)>& Loader,
                                    const std::string& FileName, const char* What) {
  if (!Loader) {
    PlatformShowMessage(_(What) + FileName);
    return TLoadOutcome::Unsupported;
  }
  return Loader(FileName) ? TLoadOutcome::Loaded : TLoadOutcome::Failed;
}

// The whole read runs as one Presets.Apply step named Step. A false from Read makes the lambda
// return false before any switch is touched, and the outcome is Failed. An empty Switches list
// leaves the controls as they are.
TLoadOutcome TSessionFiles::LoadCurves(std::initializer_list<int32_t> Switches,
                                       const std::string& Step,
                                       const std::function<bool(TRGBCurvesAdjustments&)>& Read) {
  const bool Done = Presets.Apply(Step, 0, [&](TKromelPreset& P) {
    if (!Read(*P.RGBCurves)) return false;
    if (Switches.size() > 0) {
      // A missing group is skipped, so a session without these controls still loads the curves.
      if (TRadioGroupControl* Group = Session.Controls.FindGroup("CurvesMRGBRadioGroup"))
        for (int32_t Switch : Switches) Group->SetButtonSwitchState(Switch, true);
      if (TRadioGroupControl* Pages = Session.Controls.FindGroup("PagesRadioGroup"))
        Pages->SetButtonSwitchState(4, true);
    }
    return true;
  });
  return Done ? TLoadOutcome::Loaded : TLoadOutcome::Failed;
}

TLoadOutcome TSessionFiles::LoadAnyFile(const std::string& FileName, bool WarnExisting,
                                        bool ResolveLast) {
  // This first test uses the name as given, before trimming, so "debug" and ".xmp" names leave at
  // once without a log line.
  if (FileActionFor(FileName) == TFileAction::Ignore) return TLoadOutcome::Ignored;
  if (DebugLogEnabled()) DebugLogAdd("Load file " + FileName, 0);
  std::string Name = TrimRight(FileName);
  // Only these extensions resolve here. For "*LAST*.LUX" with an empty recent-presets list, Name
  // stays "*LAST*.LUX".
  if (ResolveLast) {
    const std::string Upper = UpperAscii(ExtractFileNameW(Name));
    if (Upper == "*LAST*.ACO")
      Name = NewestOf(Session.RecentSwatches, Name);
    else if (Upper == "*LAST*.LUX" || Upper == "*LAST*.LUC")
      Name = NewestOf(Session.RecentPresets, Name);
    else if (Upper == "*LAST*.CUBE")
      Name = NewestOf(Session.RecentExternalLuts, Name);
  }
  // The action is looked up again, because trimming and resolving can change the extension.
  const TFileAction Action = FileActionFor(Name);
  // A pipe or a device would hold a loader for good; a loop of links or a
  // folder that may not be searched is said as such.
  // A picture's "*LAST*" name is resolved by the picture loader.
  const bool PictureLast = UpperAscii(RemoveFileExt(ExtractFileNameW(Name))) == "*LAST*";
  // A picture named "*LAST*" skips the check, since no such file exists until the picture loader
  // replaces the name.
  if (Action != TFileAction::Ignore && !PictureLast && !CanReadRegularFile(Name, 0)) {
    PlatformShowMessage(MissingFileText(Name));
    return TLoadOutcome::Failed;
  }
  switch (Action) {
    case TFileAction::Ignore:
      return TLoadOutcome::Ignored;
    case TFileAction::LutWithPreset: {
      // A LUT without a preset block loads as the external LUT; one whose
      // block is damaged (said by the loader) loads nothing.
      const TMessageWatch Watch;
      if (Presets.Load3DL(Name)) {
        // The value 1 is set after each successful preset load from a LUT file.
        Presets.CurrentPresetOnlineId = 1;
        return TLoadOutcome::Loaded;
      }
      if (Watch.AnyShown()) return TLoadOutcome::Failed;
    }
      [[fallthrough]];
    case TFileAction::ExternalLut:
      return Through(Loaders.ExternalLut, Name, N_("External LUTs can't be loaded here: "));
    case TFileAction::ColorChart:
      return Through(Loaders.ColorChart, Name, N_("Color charts can't be loaded here: "));
    case TFileAction::BatchPreset:
      return Through(Loaders.BatchPreset, Name, N_("Batch presets can't be loaded here: "));
    case TFileAction::Swatches:
      return Through(Loaders.Swatches, Name, N_("Color swatches can't be loaded here: "));
    case TFileAction::ChannelMixerPreset: {
      // The calibration flag comes from the preset's CameraCalibration value, so the same file can
      // load differently with that switch on.
      const bool Loaded =
          Presets.Apply(_("Load channel mixer preset"), 1, [&](TKromelPreset& P) {
            TChannelMixerAdjustments& Mixer = *P.ChannelMixer;
            return LoadChannelMixerPreset(&Mixer.ChannelMixerGrid->Grid, Name,
                                          Mixer.CameraCalibration->Value != 0);
          });
      return Loaded ? TLoadOutcome::Loaded : TLoadOutcome::Failed;
    }
    case TFileAction::PresetXML:
    case TFileAction::PresetBinary:
      // Opened as from the File menu.
      return OpenPresetFile(Presets, Name) ? TLoadOutcome::Loaded : TLoadOutcome::Failed;
    case TFileAction::LightroomCurves: {
      const TImageProfile Space = ImageColorSpaceFromDescription(Session.ImageProfileDescription);
      // The step name carries the file name: "Load curves from %s" becomes "Load curves from
      // /p/a.lrtemplate".
      std::string Step = _("Load curves from %s");
      Step.replace(Step.find("%s"), 2, Name);
      return LoadCurves({0, 1}, Step, [&](TRGBCurvesAdjustments& C) {
        if (!LoadLRTemplateCurves(Name, &C.Master->Curve, &C.Red->Curve, &C.Green->Curve,
                                  &C.Blue->Curve))
          return false;
        // These files hold curves in ipMelissaRGB, so each curve is converted into the picture's
        // space after reading; the export path converts the other way.
        for (TControlledParameterCurve* Curve : std::initializer_list<TControlledParameterCurve*>{C.Master, C.Red, C.Green, C.Blue})
          ProcessCurveGammaChangeGammaProfile(Curve->Curve, ipMelissaRGB, Space);
        return true;
      });
    }
    case TFileAction::RawTherapeeCurve:
      return LoadCurves({0}, _("Load curves"), [&](TRGBCurvesAdjustments& C) {
        // Only the master curve is read, so only switch 0 is turned on.
        return LoadRTCCurve(Name, C.Master->Curve);
      });
    case TFileAction::JsonCurves:
      return LoadCurves({1}, _("Load curves"), [&](TRGBCurvesAdjustments& C) {
        // Only the red, green and blue curves are read, so only switch 1 is turned on.
        return LoadJSONCurves(Name, C.Red->Curve, C.Green->Curve, C.Blue->Curve);
      });
    case TFileAction::PhotoshopCurves:
      return LoadCurves({0, 1}, _("Load curves"), [&](TRGBCurvesAdjustments& C) {
        return LoadACVCurves(Name, &C.Master->Curve, &C.Red->Curve, &C.Green->Curve,
                             &C.Blue->Curve);
      });
    case TFileAction::CaptureOneCurves:
      return LoadCurves({0, 1}, _("Load Capture One Curves"), [&](TRGBCurvesAdjustments& C) {
        // The luminance slot is passed as nullptr, so a luminance curve in the file is not
        // applied.
        return LoadCaptureOneCurves(Name, &C.Master->Curve, &C.Red->Curve, &C.Green->Curve,
                                    &C.Blue->Curve, nullptr);
      });
    case TFileAction::UnsupportedLut:
      PlatformShowMessage(_("Unsupported LUT type: ") + Name);
      return TLoadOutcome::Unsupported;
    case TFileAction::Picture:
      // The picture loader resolves "*LAST*" and shows its own messages.
      if (Session.LoadPicture(Name, false, WarnExisting, true)) return TLoadOutcome::Loaded;
      // A load stopped as asked says nothing.
      return Session.PictureLoadStopped() ? TLoadOutcome::Ignored : TLoadOutcome::Failed;
  }
  // Reached only for an action value that the switch does not list.
  return TLoadOutcome::Unsupported;
}

// Neither WarnExisting nor ResolveLast is set, so a "*LAST*" name is treated as a literal file
// name.
TLoadOutcome TSessionFiles::OpenFile(const std::string& FileName) {
  const TMessageWatch Watch;
  const TLoadOutcome Outcome = LoadAnyFile(FileName, false, false);
  // When Through refused the file, its message has already been shown, so ShowUnlessShown adds
  // nothing; Ignored and Loaded show nothing.
  if (Outcome == TLoadOutcome::Unsupported)
    Watch.ShowUnlessShown(_("Unsupported file type: ") + FileName);
  else if (Outcome == TLoadOutcome::Failed)
    Watch.ShowUnlessShown(IsLutAction(FileActionFor(FileName)) ? ExternalLutFailureText(FileName)
                                                                : _("Can't load file ") + FileName);
  return Outcome;
}

// FileActionFor is not consulted, so any extension, including a picture's, goes straight to the
// external LUT loader.
TLoadOutcome TSessionFiles::LoadExternalLut(const std::string& FileName) {
  // A pipe or a device would hold the reader for good.
  if (!CanReadRegularFile(FileName, 0)) {
    PlatformShowMessage(MissingFileText(FileName));
    return TLoadOutcome::Failed;
  }
  const TMessageWatch Watch;
  const TLoadOutcome Outcome =
      Through(Loaders.ExternalLut, FileName, N_("External LUTs can't be loaded here: "));
  if (Outcome == TLoadOutcome::Failed) Watch.ShowUnlessShown(ExternalLutFailureText(FileName));
  return Outcome;
}

// ---- the session's own file commands

bool TKromelSession::LoadAdjacentImage(bool Previous) {
  // The original file name is preferred, so stepping runs through the folder of the file that was
  // first opened.
  const std::string Anchor = OriginalImageFileName.empty() ? ImageFileName : OriginalImageFileName;
  std::error_code Ignored;
  // With no picture, or with an anchor that is no longer a regular file, this returns false with
  // no popup.
  if (Anchor.empty() || !std::filesystem::is_regular_file(Anchor, Ignored)) return false;
  // Names are case-sensitive here: camera files often end in ".JPG".
  const char* Masks = "*.jpg;*.jpeg;*.png;*.tif;*.tiff;*.JPG;*.JPEG;*.PNG;*.TIF;*.TIFF";
  const std::string Name =
      Previous ? GetPrevFileInFolder(Anchor, Masks) : GetNextFileInFolder(Anchor, Masks);
  // A result that names the current picture, compared without case, counts as none found, so a
  // folder holding one picture gives the popup.
  if (!Name.empty() && UpperAscii(Name) != UpperAscii(ImageFileName))
    return LoadPicture(Name, false, true, true);
  const std::string Text = Previous ? _("No previous image found in the folder")
                                    : _("No next image found in the folder");
  Notify([Text](TSessionView& V) { V.ShowPopupNotification(Text); });
  return false;
}

std::string TKromelSession::FileInformationText() const {
  std::string Metadata;
  try {
    if (ImageBitmap) {
      FIBITMAP* Bitmap = ImageBitmap.get();
      // Each block gives a title, the count of tags in that model and then the text lines; for 12
      // tags: "--- EXIF (12) ---".
      for (const auto& [Model, Title] : {std::pair{FIMD_EXIF_MAIN, "--- MAIN ("},
                                         std::pair{FIMD_EXIF_EXIF, "--- EXIF ("}}) {
        std::string Lines;
        GetImageMetadataText(Lines, Bitmap, Model);
        Metadata += Title + std::to_string(FreeImage_GetMetadataCount(Model, Bitmap)) +
                    ") ---\n" + Lines + "\n";
      }
    }
  } catch (...) {
    PlatformShowMessage(_("Exception in getting metadata"));
    Metadata.clear();
  }
  return _("Image Width: ") + std::to_string(Image.Width) + "\n" + _("Image Height: ") +
         std::to_string(Image.Height) + "\n" + _("Unique levels: ") +
         std::to_string(Image.CountDistinctLevels()) + "\n" + Metadata;
}

}  // namespace kromel
