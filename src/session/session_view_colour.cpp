/*
 * Manages colour for the preview: it holds the image, monitor and proofing profiles and builds
 * lcms2 transforms from them. LoadInputProfile sets the image profile and ManageColorProfile
 * dispatches on ICCMode. From there, LoadColorProfile picks the monitor profile and
 * MakeCMSTransforms rebuilds the display and proofing transforms, while MakeLABTransforms rebuilds
 * the Lab readout transforms from the image profile alone. ViewTransform then chooses which
 * display transform the pixels go through, or null to copy them. The free helpers probe a grey
 * through the Lab transform to guess the image colour space, print a grey round trip and export
 * the raw profile bytes.
 */
#include "session/session_view_colour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "colour/icc_profiles.h"
#include "foundation/error_sink.h"
#include "foundation/files.h"
#include "foundation/number_format.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/session_core.h"
#include "session/session_profiles.h"

namespace kromel {

namespace {

cmsHPROFILE OpenFile(const std::string& FileName) {
  // An empty name or an unreadable regular file gives null before lcms2 opens anything, so callers
  // only have to test for null.
  if (FileName.empty() || !CanReadRegularFile(FileName)) return nullptr;
  return cmsOpenProfileFromFile(FileName.c_str(), "r");
}

std::string FilePart(const std::string& Path) {
  // Either separator counts, so "C:\p\x.icc" and "/p/x.icc" both give "x.icc"; a name with no
  // separator comes back whole.
  const std::size_t Slash = Path.find_last_of("/\\");
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

}  // namespace

uint8_t GreyProbeByte(cmsHTRANSFORM RGB8ToLab) {
  const uint8_t Grey[4] = {24, 24, 24, 255};
  float Lab[3] = {};
  if (RGB8ToLab != nullptr) {
    // The view's own transform is used when there is one, so the probe reflects the loaded image
    // profile.
    cmsDoTransform(RGB8ToLab, Grey, Lab, 1);
  } else {
    TProfilePtr SRGB(cmsCreate_sRGBProfile());
    TProfilePtr LabD50(cmsCreateLab2Profile(cmsD50_xyY()));
    TTransformPtr T(cmsCreateTransform(SRGB.get(), TYPE_BGRA_8, LabD50.get(), TYPE_Lab_FLT,
                                       INTENT_ABSOLUTE_COLORIMETRIC, 0));
    // If the fallback transform cannot be built, Lab stays zero and the probe byte is 0.
    if (T) cmsDoTransform(T.get(), Grey, Lab, 1);
  }
  // Scales L* 0..100 onto 0..255 with the default round-to-nearest-even mode: L* 50 gives 127.5,
  // which rounds to 128. A NaN result becomes 0 before the clamp.
  const double V = std::nearbyint(double(Lab[0]) * 255.0 / 100.0);
  return static_cast<uint8_t>(std::clamp(std::isfinite(V) ? V : 0.0, 0.0, 255.0));
}

TImageProfile ImageColorSpaceFromProbe(uint8_t Probe, const std::string& Description) {
  // Only the listed probe values map straight to a colour space; any other value falls back to
  // matching the profile description.
  switch (Probe) {
    case 9: return ipACEScc;
    case 13: return ipAdobeRGB;
    case 21: return ipSRGB;
    case 24: return ipSomeLStarRGB;
    case 31: return ipProphotoRGB;
    case 41: return ipRec709;
    case 94: return ipLinear;
    default: return ImageColorSpaceFromDescription(Description);
  }
}

bool ExportImageProfile(const FIICCPROFILE& Profile, const std::string& FileName,
                        TSessionView* View) {
  if (Profile.data == nullptr || Profile.size == 0) {
    if (View != nullptr) View->ShowPopupNotification(_("No image profile loaded, can't export."));
    return false;
  }
  if (!SaveBufferToFile(FileName, Profile.data, Profile.size)) {
    // Only the first "%s" of the translated text takes the file name; a translation without it
    // shows the text unchanged.
    std::string Text = _("Failed to export image profile to %s");
    const std::size_t At = Text.find("%s");
    if (At != std::string::npos) Text.replace(At, 2, FileName);
    PlatformShowMessage(Text);
    return false;
  }
  if (View != nullptr) View->ShowPopupNotification(_("Image profile is saved."));
  return true;
}

// The image profile starts as the built-in sRGB. The monitor bytes are still empty here, so
// LoadColorProfile also picks sRGB, and SameProfile marks the display as identity (ViewTransform
// returns null).
TViewColourManagement::TViewColourManagement() : FImage(cmsCreate_sRGBProfile()) {
  MakeLABTransforms();
  LoadColorProfile({});
}

TViewColourManagement::~TViewColourManagement() {
  FreeDisplayTransforms();
  FreeLabTransforms();
}

std::string GreyLabRoundTripText(const TViewColourManagement& Colour) {
  cmsHTRANSFORM ToLab = Colour.RGB8ToLabTransform(), Back = Colour.LabToRGB8Transform();
  // Without an image profile: the built-in sRGB.
  TProfilePtr SRGB, Lab;
  TTransformPtr OwnToLab, OwnBack;
  // The fallback pair is used only when either of the view's transforms is missing. The smart
  // pointers keep the profiles and transforms alive until the function returns.
  if (ToLab == nullptr || Back == nullptr) {
    SRGB.reset(cmsCreate_sRGBProfile());
    Lab.reset(cmsCreateLab2Profile(cmsD50_xyY()));
    const cmsUInt32Number I = INTENT_ABSOLUTE_COLORIMETRIC;
    OwnToLab.reset(cmsCreateTransform(SRGB.get(), TYPE_BGRA_8, Lab.get(), TYPE_Lab_FLT, I, 0));
    OwnBack.reset(cmsCreateTransform(Lab.get(), TYPE_Lab_FLT, SRGB.get(), TYPE_BGRA_8, I, 0));
    ToLab = OwnToLab.get();
    Back = OwnBack.get();
  }
  if (ToLab == nullptr || Back == nullptr) return {};
  std::string Text;
  // Runs 31 levels (0 to 120 in steps of 4). Out[2] is the red byte of the BGRA result.
  for (int32_t Level = 0; Level <= 120; Level += 4) {
    const uint8_t Grey[4] = {uint8_t(Level), uint8_t(Level), uint8_t(Level), 255};  // BGRA
    float Lab[3] = {};
    uint8_t Out[4] = {};
    cmsDoTransform(ToLab, Grey, Lab, 1);
    cmsDoTransform(Back, Lab, Out, 1);
    Text += "RGB: " + std::to_string(Level) + " -> L: " + FloatToStrD1(Lab[0]) + " -> RGB: " +
            std::to_string(Out[2]) + "\n";
  }
  return Text;
}

void TViewColourManagement::FreeDisplayTransforms() {
  FProofing8.reset();
  FProofing16.reset();
  FDisplay.reset();
  FDisplay16.reset();
  FSwatch.reset();
}

void TViewColourManagement::FreeLabTransforms() {
  FRGB8ToLab.reset();
  FRGBFloatToLab.reset();
  FLabToRGB8Picker.reset();
  FLabToRGB8.reset();
  FLabToRGB16.reset();
  FLabToRGBFloat.reset();
}

void TViewColourManagement::LoadInputProfile(const FIICCPROFILE& Data, const std::string& Source) {
  try {
    // The description is reset first, so a missing or unreadable profile leaves "sRGB" behind.
    ImageProfileDescription = "sRGB";
    cmsHPROFILE Opened = nullptr;
    if (Data.data != nullptr && Data.size > 0) {
      Opened = OpenProfileFromBytes(Data.data, Data.size);
      if (Opened != nullptr) {
        std::string Text;
        GetProfileDescription(Text, Opened);
        ImageProfileDescription =
            Text + " v." + FloatToStrD2(static_cast<float>(cmsGetProfileVersion(Opened)));
      } else {
        PlatformShowMessage(_("Failed to load ICC color profile from image: ") + Source +
                            _(". Assigning sRGB"));
      }
    }
    // The reset closes the previous image profile. The Lab and display transforms built from it
    // are rebuilt by ManageColorProfile right after, so this order matters.
    FImage.reset(Opened != nullptr ? Opened : cmsCreate_sRGBProfile());
    ManageColorProfile(true, false);
    // The gamma is read from the description set above, including the " v." version suffix.
    ImageGamma = ImageGammaFromDescription(ImageProfileDescription);
  } catch (...) {
    ErrorMessageProc("Exception in LoadInputProfile");
  }
}

TImageProfile TViewColourManagement::GetImageColorSpace() const {
  return ImageColorSpaceFromProbe(ProbeByte(), ImageProfileDescription);
}

void TViewColourManagement::SetSystemMonitorProfile(std::vector<uint8_t> Bytes) {
  FSystemMonitorBytes = std::move(Bytes);
}

void TViewColourManagement::ManageColorProfile(bool RebuildLab, bool Force) {
  // With /NOCMS nothing is rebuilt, not even the Lab transforms, whatever RebuildLab says.
  if (NoColorManagement) return;
  if (RebuildLab) MakeLABTransforms();
  switch (ICCMode) {
    case ICCModeAutomatic:
      MonitorProfileName = "<none>";
      LoadColorProfile({});
      break;
    case ICCModeDiscarded:
      // Reloads only when a monitor profile name is still set or a rebuild is asked for, which
      // avoids rebuilding on every call.
      if (MonitorProfileName != "<none>" || RebuildLab || Force) {
        MonitorProfileName = "<none>";
        LoadColorProfile({});
      }
      break;
    case ICCModeLoaded:
      // With an empty custom path, the Loaded mode leaves the current monitor profile and
      // transforms as they are.
      if (!CustomICC.empty()) LoadColorProfile(CustomICC);
      break;
    case ICCModeDisabled:
      MonitorProfileName = "<CMS DISABLED>";
      // Without a monitor profile, MakeCMSTransforms returns early, so every display transform
      // stays null.
      FMonitor.reset();
      FreeLabTransforms();
      MakeCMSTransforms();
      break;
    default:
      break;
  }
}

void TViewColourManagement::LoadColorProfile(const std::string& FileName) {
  FMonitor.reset();
  // The old display transforms go before the monitor changes, so none outlives the profile it was
  // built for.
  FreeDisplayTransforms();
  std::string Name = "<none>";
  if (!FileName.empty()) {
    FMonitor.reset(OpenFile(FileName));
    if (FMonitor)
      Name = FileName;
    else
      PlatformShowMessage(_("Failed to load color profile: ") + FileName);
  } else if (!FSystemMonitorBytes.empty()) {
    FMonitor.reset(OpenProfileFromBytes(FSystemMonitorBytes.data(), FSystemMonitorBytes.size()));
  }
  if (!FMonitor) FMonitor.reset(cmsCreate_sRGBProfile());
  MonitorProfileName = Name;
  MakeCMSTransforms();
}

bool TViewColourManagement::LoadProofingProfile(const std::string& FileName) {
  FProofing.reset(OpenFile(FileName));
  ProofingProfileFileName = FileName;
  const bool Loaded = FProofing != nullptr;
  if (Loaded) {
    // The loaded file moves to the front of the recent list, with earlier copies of it removed.
    RecentProofingProfiles.erase(
        std::remove(RecentProofingProfiles.begin(), RecentProofingProfiles.end(), FileName),
        RecentProofingProfiles.end());
    RecentProofingProfiles.insert(RecentProofingProfiles.begin(), FileName);
  } else {
    PlatformShowMessage(_("Failed to load profile for soft proofing: ") + FileName);
    ProofingProfileFileName = "<none>";
  }
  ProofingItemsEnabled = Loaded;
  SoftProofing = true;
  // The monitor mode is applied first (in Automatic mode that already rebuilds the display
  // transforms); the explicit MakeCMSTransforms then rebuilds them again with the new proofing
  // profile and flags.
  ManageColorProfile(false, false);
  MakeCMSTransforms();
  return Loaded;
}

std::string TViewColourManagement::LoadProofingCaption() const {
  return _("Load proofing profile: ") + FilePart(ProofingProfileFileName);
}

std::string TViewColourManagement::ProofingItemCaption() const {
  return ProofingProfileFileName.empty() ? _("Load proofing profile...") : LoadProofingCaption();
}

uint32_t TViewColourManagement::ProofingFlags() const {
  uint32_t Flags = 0;
  if (BlackPointCompensation) Flags |= cmsFLAGS_BLACKPOINTCOMPENSATION;
  if (GamutWarning) Flags |= cmsFLAGS_GAMUTCHECK;
  if (SoftProofing) Flags |= cmsFLAGS_SOFTPROOFING;
  return Flags;
}

namespace {

// Two profiles with the same bytes (the built-in sRGB for image and monitor,
// say).
bool SameProfile(cmsHPROFILE A, cmsHPROFILE B) {
  if (A == nullptr || B == nullptr) return false;
  cmsUInt32Number SizeA = 0, SizeB = 0;
  // The first calls only query the sizes. Profiles of different or zero size count as different
  // without being serialised.
  if (!cmsSaveProfileToMem(A, nullptr, &SizeA) || !cmsSaveProfileToMem(B, nullptr, &SizeB) ||
      SizeA != SizeB || SizeA == 0)
    return false;
  std::vector<uint8_t> BytesA(SizeA), BytesB(SizeB);
  if (!cmsSaveProfileToMem(A, BytesA.data(), &SizeA) || !cmsSaveProfileToMem(B, BytesB.data(), &SizeB))
    return false;
  // The header's creation time and profile ID differ between two builds of
  // one profile made a second apart: they take no part.
  for (std::vector<uint8_t>* Bytes : {&BytesA, &BytesB})
    if (Bytes->size() >= 128) {
      // Profiles shorter than a 128-byte header are compared unmasked.
      std::fill(Bytes->begin() + 24, Bytes->begin() + 36, uint8_t(0));
      std::fill(Bytes->begin() + 84, Bytes->begin() + 100, uint8_t(0));
    }
  return BytesA == BytesB;
}

}  // namespace

cmsHTRANSFORM TViewColourManagement::ViewTransform() const {
  if (NoColorManagement) return nullptr;
  // The proofing transform takes over only while a proofing profile is loaded, soft proofing or
  // the gamut warning is ticked, and the transform was built.
  if (FProofing && (SoftProofing || GamutWarning) && FProofing8) return FProofing8.get();
  return FDisplayIdentity ? nullptr : FDisplay.get();
}

cmsHTRANSFORM TViewColourManagement::ViewTransform16() const {
  if (NoColorManagement) return nullptr;
  if (FProofing && (SoftProofing || GamutWarning) && FProofing16) return FProofing16.get();
  return FDisplayIdentity ? nullptr : FDisplay16.get();
}

void TViewColourManagement::MakeCMSTransforms() {
  FreeDisplayTransforms();
  ++TransformBuilds;
  FDisplayIdentity = false;
  if (!FMonitor) return;  // colour management disabled: pixels are copied
  TProfilePtr DiscardSource;
  cmsHPROFILE Source = FImage.get();
  if (DiscardImageProfiles || Source == nullptr) {
    DiscardSource.reset(cmsCreate_sRGBProfile());
    Source = DiscardSource.get();
  }
  // A negative Intent is clamped to 0 before lcms2 sees it.
  const cmsUInt32Number UsedIntent = static_cast<cmsUInt32Number>(std::max(0, Intent));
  cmsHPROFILE Monitor = FMonitor.get();
  // When image and monitor profiles match, the transforms are still built; only ViewTransform and
  // ViewTransform16 return null.
  FDisplayIdentity = SameProfile(Source, Monitor);
  FDisplay.reset(cmsCreateTransform(Source, TYPE_BGRA_8, Monitor, TYPE_ARGB_8, UsedIntent, 0));
  FDisplay16.reset(cmsCreateTransform(Source, TYPE_RGBA_16, Monitor, TYPE_ARGB_8, UsedIntent, 0));
  FSwatch.reset(cmsCreateTransform(Source, TYPE_ARGB_8, Monitor, TYPE_ARGB_8, UsedIntent, 0));
  // Without a proofing profile the proofing transforms are plain ones.
  const uint32_t Flags = FProofing ? ProofingFlags() : 0;
  FProofing8.reset(cmsCreateProofingTransform(Source, TYPE_BGRA_8, Monitor, TYPE_ARGB_8,
                                              FProofing.get(), UsedIntent, UsedIntent, Flags));
  FProofing16.reset(cmsCreateProofingTransform(Source, TYPE_RGBA_16, Monitor, TYPE_ARGB_8,
                                               FProofing.get(), UsedIntent, UsedIntent, Flags));
  cmsUInt16Number Alarm[cmsMAXCHANNELS] = {};
  Alarm[0] = Alarm[1] = Alarm[2] = GamutAlarmValue;
  // The alarm codes are set for the default lcms2 context, so they apply to every gamut-checking
  // transform, not just the ones built here.
  cmsSetAlarmCodes(Alarm);
}

void TViewColourManagement::MakeLABTransforms() {
  try {
    FreeLabTransforms();
    TProfilePtr LabD50(cmsCreateLab2Profile(cmsD50_xyY()));
    // Readouts go to Lab D50 (v2), but values come back from a v4 Lab profile with ChartWhitePoint
    // as white. Changing ChartWhitePoint only takes effect on the next MakeLABTransforms.
    TProfilePtr LabChart(cmsCreateLab4Profile(&ChartWhitePoint));
    cmsHPROFILE Image = FImage.get();
    const cmsUInt32Number I = INTENT_ABSOLUTE_COLORIMETRIC;
    // The Lab transforms depend only on the image profile, not on the monitor or proofing
    // profiles. The temporary Lab profiles may be closed when this block ends, because lcms2
    // transforms do not keep their profiles.
    FRGB8ToLab.reset(cmsCreateTransform(Image, TYPE_BGRA_8, LabD50.get(), TYPE_Lab_FLT, I, 0));
    FRGBFloatToLab.reset(
        cmsCreateTransform(Image, TYPE_RGBA_FLT, LabD50.get(), TYPE_Lab_FLT, I, 0));
    FLabToRGB8Picker.reset(
        cmsCreateTransform(LabChart.get(), TYPE_Lab_FLT, Image, TYPE_BGRA_8, I, 0));
    FLabToRGB8.reset(cmsCreateTransform(LabChart.get(), TYPE_Lab_FLT, Image, TYPE_BGRA_8, I, 0));
    FLabToRGB16.reset(
        cmsCreateTransform(LabChart.get(), TYPE_Lab_FLT, Image, TYPE_RGBA_16, I, 0));
    FLabToRGBFloat.reset(
        cmsCreateTransform(LabChart.get(), TYPE_Lab_FLT, Image, TYPE_RGBA_FLT, I, 0));
  } catch (...) {
    ErrorMessageProc("Exception in MakeLABTransforms");
  }
}

}  // namespace kromel
