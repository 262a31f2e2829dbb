/*
 * Turns working-space choices and ICC profile files into the image's profile, and derives a
 * description and gamma from it. A working profile is built with Little CMS and serialised to
 * bytes. A profile file is read and checked by ImageProfileRefusal before its bytes are copied.
 * Both paths end in SetImageProfile, which converts the image and the reference image into copies,
 * swaps them in, replaces ImageProfileData and calls LoadInputProfile. LoadInputProfile sets the
 * description, and the gamma is guessed from keywords in that description.
 */
#include "session/session_profiles.h"

#include <lcms2.h>

#include <filesystem>
#include <vector>

#include "colour/colour_managed.h"
#include "colour/icc_profiles.h"
#include "fileio/image_files.h"
#include "foundation/text_tokens.h"
#include "foundation/ascii_case.h"
#include "foundation/files.h"
#include "foundation/number_format.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/headless_session.h"
#include "session/session_core.h"

namespace kromel {

namespace {

// WorkingProfileData closes what this returns; null when Which matches no case.
cmsHPROFILE CreateWorkingProfile(TWorkingProfile Which) {
  switch (Which) {
    case TWorkingProfile::sRGB: return cmsCreate_sRGBProfile();
    case TWorkingProfile::sRGBLinear: return CreateSRGBLinearProfile();
    case TWorkingProfile::AdobeRGB: return CreateAdobeRGBProfile();
    case TWorkingProfile::ProPhotoRGB: return CreateProPhotoRGBProfile();
    case TWorkingProfile::ProPhotoRGBLinear: return CreateProPhotoRGBLinearProfile();
    case TWorkingProfile::MelissaRGB: return CreateMelissaRGBProfile();
    case TWorkingProfile::Rec709: return CreateRec709Profile();
    case TWorkingProfile::Rec601: return CreateRec601Profile();
    case TWorkingProfile::ACESLinear: return CreateACESLinearProfile();
    case TWorkingProfile::ACEScc: return CreateACESccAP1Profile();
    case TWorkingProfile::ACEScct: return CreateACEScctAP1Profile();
    case TWorkingProfile::DCIP3: return CreateDCIP3Profile();
  }
  return nullptr;
}

// Plain substring search, case-sensitive, so callers pass upper-cased text and upper-case words.
bool ContainsAny(const std::string& Text, std::initializer_list<const char*> Words) {
  for (const char* W : Words)
    if (Text.find(W) != std::string::npos) return true;
  return false;
}

// A null data pointer yields size 0 whatever P.size holds.
TProfileBytes BytesOf(const FIICCPROFILE& P) { return {P.data, P.data != nullptr ? P.size : 0}; }

// Why Bytes cannot be an image's profile (empty when they can): they must
// open as a whole ICC profile of an RGB device whose colours convert to
// sRGB, as the image's conversions and the saved files need.
std::string ImageProfileRefusal(const std::string& Bytes) {
  // Checks run in order: the whole-file check, then parsing, then device class and RGB space, and
  // last whether a 16-bit transform to sRGB can be created.
  if (std::string Why = ProfileWholeRefusal(Bytes.data(), Bytes.size()); !Why.empty()) return Why;
  TProfilePtr Profile(OpenProfileFromBytes(Bytes.data(), Bytes.size()));
  if (!Profile) return _("not an ICC profile, or a damaged one");
  const cmsProfileClassSignature Class = cmsGetDeviceClass(Profile.get());
  const bool DeviceClass = Class == cmsSigInputClass || Class == cmsSigDisplayClass ||
                           Class == cmsSigOutputClass || Class == cmsSigColorSpaceClass;
  if (!DeviceClass || cmsGetColorSpace(Profile.get()) != cmsSigRgbData) return _("not an RGB profile");
  TProfilePtr SRGB(cmsCreate_sRGBProfile());
  // The transform is created only as a test and is deleted at once.
  cmsHTRANSFORM Transform = cmsCreateTransform(Profile.get(), TYPE_RGB_16, SRGB.get(), TYPE_RGB_16,
                                               INTENT_RELATIVE_COLORIMETRIC, 0);
  if (Transform == nullptr) return _("its colour tables are damaged");
  cmsDeleteTransform(Transform);
  return {};
}

}  // namespace

// The first cmsSaveProfileToMem call, with a null buffer, asks for the size, and the second fills
// a buffer of that size. Any failure returns the empty profile, and the lcms handle is closed
// either way.
FIICCPROFILE WorkingProfileData(TWorkingProfile Which) {
  FIICCPROFILE Result = EmptyICCProfile();
  cmsHPROFILE Profile = CreateWorkingProfile(Which);
  if (Profile == nullptr) return Result;
  cmsUInt32Number Size = 0;
  if (cmsSaveProfileToMem(Profile, nullptr, &Size) && Size > 0) {
    std::vector<uint8_t> Bytes(Size);
    if (cmsSaveProfileToMem(Profile, Bytes.data(), &Size))
      CopyICCProfileData(0, Size, Bytes.data(), Result);
  }
  cmsCloseProfile(Profile);
  return Result;
}

// Later tests override earlier ones, so "LINEAR REC.709" gives ipLinear. ProPhoto takes precedence
// over Adobe RGB through the else. A description that matches nothing stays ipSRGB.
TImageProfile ImageColorSpaceFromDescription(const std::string& Description) {
  const std::string U = UpperAscii(Description);
  TImageProfile Space = ipSRGB;
  if (ContainsAny(U, {"REC.709", "REC. 709", "REC 709", "REC709"})) Space = ipRec709;
  if (ContainsAny(U, {"REC.2020", "REC 2020", "REC2020"})) Space = ipRec2020;
  if (ContainsAny(U, {"PROPHOTO", "PRO PHOTO"}))
    Space = ipProphotoRGB;
  else if (ContainsAny(U, {"ADOBE RGB", "ADOBERGB"}))
    Space = ipAdobeRGB;
  if (ContainsAny(U, {"PROSTARRGB", "PRO STARRGB"})) Space = ipProStarRGB;
  if (ContainsAny(U, {"ECIRGB", "ECI RGB"})) Space = ipEciRGB;
  if (ContainsAny(U, {"LSTAR", "L-STAR"})) Space = ipSomeLStarRGB;
  if (U.find("LINEAR") != std::string::npos) Space = ipLinear;
  return Space;
}

// Missing bytes or a failed open fall back to a built-in sRGB profile.
TProfilePtr ImageProfileHandle(const FIICCPROFILE& Data) {
  TProfilePtr P;
  if (Data.data != nullptr && Data.size > 0)
    P.reset(cmsOpenProfileFromMem(Data.data, static_cast<cmsUInt32Number>(Data.size)));
  if (!P) P.reset(cmsCreate_sRGBProfile());
  return P;
}

// Rec.709 wins over ProPhoto through the else, and "LINEAR" anywhere forces 1.0 last. The fallback
// "sRGB" matches nothing and keeps 2.4.
float ImageGammaFromDescription(const std::string& Description) {
  const std::string U = UpperAscii(Description);
  float Gamma = 2.4f;
  if (ContainsAny(U, {"REC.709", "REC. 709", "REC 709", "REC709"}))
    Gamma = 2.2f;
  else if (ContainsAny(U, {"PROPHOTO", "PRO PHOTO"}))
    Gamma = 1.8f;
  if (U.find("LINEAR") != std::string::npos) Gamma = 1.0f;
  return Gamma;
}

// Without profile bytes, or when they fail to open, the description stays "sRGB". Otherwise it
// becomes the profile's own description plus " v." and its version.
void TKromelSession::LoadInputProfile() {
  try {
    ImageProfileDescription = "sRGB";
    if (ImageProfileData.data != nullptr && ImageProfileData.size > 0) {
      cmsHPROFILE Profile = OpenProfileFromBytes(ImageProfileData.data, ImageProfileData.size);
      if (Profile != nullptr) {
        std::string Text;
        GetProfileDescription(Text, Profile);
        ImageProfileDescription =
            Text + " v." + FloatToStrD2(static_cast<float>(cmsGetProfileVersion(Profile)));
        cmsCloseProfile(Profile);
      } else {
        PlatformShowMessage(_("Failed to load ICC color profile from image: ") +
                            ImageProfileSourceFile + _(". Assigning sRGB"));
        // As said: the bytes would go on into saved files, whose writers
        // refuse them.
        FreeICCProfileData(ImageProfileData);
        ImageProfileData = EmptyICCProfile();
      }
    }
    ImageGamma = ImageGammaFromDescription(ImageProfileDescription);
  } catch (...) {
    ErrorMessageProc("Exception in LoadInputProfile");
  }
}

// Takes ownership of Profile: on success its bytes become ImageProfileData and the caller's
// variable is emptied, and on a failed conversion they are freed. AssignOnly skips the pixel
// conversion and only relabels the image.
bool TKromelSession::SetImageProfile(FIICCPROFILE& Profile, bool AssignOnly) {
  if (!AssignOnly) {
    // Both images are converted into copies first, so a failure leaves
    // every pixel as it was.
    TImage64 NewImage, NewReference;
    NewImage.Init();
    NewReference.Init();
    auto Convert = [&](const TImage64& From, TImage64& To) {
      // An empty source counts as converted and leaves To empty, which the swap below skips.
      if (From.IsEmpty()) return true;
      To.Copy(From);
      return !To.IsEmpty() && Image64ConvertToProfileFromMem(From, To, BytesOf(ImageProfileData),
                                                             BytesOf(Profile));
    };
    const bool Converted = Convert(Image, NewImage) && Convert(ReferenceImage, NewReference);
    if (!Converted) {
      NewImage.Dispose();
      NewReference.Dispose();
      FreeICCProfileData(Profile);
      return false;
    }
    {
      // The guard keeps the renderer blocked for this scope while the images change. After the
      // swap the copies hold the old pixels, which are disposed below.
      TRendererBlockGuard Block(*this);
      if (!NewImage.IsEmpty()) std::swap(Image, NewImage);
      if (!NewReference.IsEmpty()) std::swap(ReferenceImage, NewReference);
    }
    NewImage.Dispose();
    NewReference.Dispose();
  }
  Dirty.SetAll(false);
  // The old bytes are freed first, and Profile is emptied so the caller cannot free bytes the
  // session now owns.
  FreeICCProfileData(ImageProfileData);
  ImageProfileData = Profile;
  Profile = EmptyICCProfile();
  LoadInputProfile();
  Notify([](TSessionView& V) { V.UpdateCaption(); });
  SourceImageChanged();
  return true;
}

// Checks run in turn: an empty name (no message), not a regular file, unreadable, empty or too
// large for the 32-bit size below, then ImageProfileRefusal. The file name is remembered only once
// SetImageProfile succeeds.
bool TKromelSession::AssignProfileFromFile(const std::string& FileName, bool AssignOnly) {
  if (FileName.empty()) return false;
  std::error_code Ignored;
  if (!std::filesystem::is_regular_file(FileName, Ignored)) {
    PlatformShowMessage(MissingFileText(FileName));
    return false;
  }
  std::string Bytes;
  if (!LoadFileToString(FileName, Bytes) || Bytes.empty() || Bytes.size() > UINT32_MAX) {
    PlatformShowMessage(_("Failed to load profile: ") + FileName);
    return false;
  }
  if (const std::string Why = ImageProfileRefusal(Bytes); !Why.empty()) {
    PlatformShowMessage(FillPlaces(_("Can not assign profile %s: %s"), {FileName, Why}));
    return false;
  }
  FIICCPROFILE Profile = EmptyICCProfile();
  CopyICCProfileData(0, static_cast<uint32_t>(Bytes.size()), Bytes.data(), Profile);
  if (!SetImageProfile(Profile, AssignOnly)) return false;
  AssignedProfileFileName = FileName;
  return true;
}

// Null data means creating or serialising the profile failed. No file backs a working profile, so
// the remembered file name is cleared.
bool TKromelSession::SetWorkingProfile(TWorkingProfile Which, bool AssignOnly) {
  FIICCPROFILE Profile = WorkingProfileData(Which);
  if (Profile.data == nullptr) return false;
  if (!SetImageProfile(Profile, AssignOnly)) return false;
  AssignedProfileFileName.clear();
  return true;
}

}  // namespace kromel
