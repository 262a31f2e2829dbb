/*
 * Decodes a picture file into a TDecodedPicture without touching the session, reporting problems
 * through PlatformShowMessage. Files that are not RAW go through the FreeImage source, which also
 * supplies metadata and the embedded ICC profile; RAW files go through the LibRaw loader with the
 * preference options. RAW pictures, and EXR pictures not opened as sRGB, are converted to LogC,
 * given a working profile, and saved once as a sidecar copy whose name becomes NewName. Progress
 * steps to 0.8 after decoding and to 1 at the end, and a cancel stops work before the conversion
 * and before the copy is written.
 */
#include "session/picture_load.h"

#include <atomic>

#include "colour/image64_transfer.h"
#include "fileio/file_extension.h"
#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "fileio/raw_files.h"
#include "foundation/paths.h"
#include "platform/folders.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/session_images.h"
#include "session/session_profiles.h"

namespace kromel {

// Metadata starts as a small 24-bit FreeImage bitmap that decoding clones the file's metadata
// into.
TDecodedPicture::TDecodedPicture() : Metadata(FreeImage_Allocate(10, 10, 24)) {
  Image.Init();
  // The profile starts empty, so the destructor frees either it or one copied in later.
  Profile = EmptyICCProfile();
}

TDecodedPicture::~TDecodedPicture() {
  Image.Dispose();
  FreeICCProfileData(Profile);
}

namespace {

// The methods of a custom LibRaw are decoded as AHD; said once a run.
void SayCustomDemosaicOnce() {
  static std::atomic<bool> Said{false};
  // The atomic exchange lets only the first caller, on any thread, show the message.
  if (!Said.exchange(true))
    PlatformShowMessage(_("The chosen LibRaw demosaic method needs a custom LibRaw: RAW images are "
                          "decoded with \"3 - AHD\""));
}

// The file's picture is narrower or lower than 2 pixels (read from its
// header only).
bool PictureBelowTwoPixels(const std::string& FileName) {
  TFreeImageSource Source;
  // A file that cannot be opened is not reported here; DecodePicture then fails on it and reports
  // it.
  if (!Source.OpenFile(FileName)) return false;
  const TFreeBitmapPtr Header = Source.LoadHeader(FileName);
  // A header that cannot be read counts as large enough.
  return Header && (FreeImage_GetWidth(Header.get()) < 2 || FreeImage_GetHeight(Header.get()) < 2);
}

// The picture as it is (no dither), with its embedded profile. Refusal
// says why the decoder refused the file, when it knows; a picture decoded
// from damaged data, or whose embedded profile is damaged, is said.
bool DecodePicture(const std::string& FileName, float FloatScale, TDecodedPicture& Picture,
                   std::string& Refusal) {
  TFreeImageSource Source;
  if (!Source.OpenFile(FileName)) return false;
  const TFreeBitmapPtr Bitmap = Source.Load(FileName);
  Refusal = Source.Refusal();
  // FloatScale reaches the conversion of float data: 0.0625 unless EXR files open as sRGB.
  if (!Bitmap || !ConvertFreeBitmapToImage64(Bitmap.get(), Picture.Image, false, FloatScale))
    return false;
  // Damage is reported, but the decoded picture is kept.
  if (Source.Damaged()) PlatformShowMessage(DamagedPictureText(FileName));
  if (!Source.ProfileRefusal().empty())
    PlatformShowMessage(DamagedProfileText(FileName, Source.ProfileRefusal()));
  if (Picture.Metadata) FreeImage_CloneMetadata(Picture.Metadata.get(), Bitmap.get());
  const FIICCPROFILE* Embedded = FreeImage_GetICCProfile(Bitmap.get());
  // Only a profile with data and a positive size replaces the empty one.
  if (Embedded != nullptr && Embedded->data != nullptr && Embedded->size > 0)
    CopyICCProfileData(*Embedded, Picture.Profile);
  return true;
}

// The profile a LogC copy is given: by the decoder's output colour and the
// " RAW Color space " item for a RAW file, by the item alone for EXR.
TWorkingProfile LogCProfileFor(bool IsRaw, int32_t OutputColor, int32_t Item) {
  // The RAW output colour and the item are tested in one condition, so an EXR with item 4 gets
  // AdobeRGB and one with item 0 falls through to ProPhotoRGB.
  if ((IsRaw && OutputColor == 1) || Item == 3) return TWorkingProfile::sRGB;
  if ((IsRaw && OutputColor == 2) || Item == 4) return TWorkingProfile::AdobeRGB;
  return TWorkingProfile::ProPhotoRGB;
}

}  // namespace

void DecodePictureFile(const std::string& Name, const TPictureLoadOptions& Options,
                       TDecodedPicture& Picture, TJobScope& Job) {
  const TPreferences& Prefs = Options.Prefs;
  Picture.Name = Name;
  Picture.NewName = Name;
  // Cleared first, so an early return or an exception leaves it false.
  Picture.Decoded = false;
  try {
    Picture.IsRaw = IsRawFileExtension(Name);
    const bool IsExr = UpperFileExtension(Name) == ".EXR";
    TRawDecodeResult& Raw = Picture.Raw;
    bool Decoded = false;
    if (!Picture.IsRaw) {
      const float Scale = Prefs.OpenEXRinSRGB ? 1.0f : 0.0625f;
      // A picture under 2 pixels wide or high gets the RGB-only message instead of a decode
      // attempt.
      if (PictureBelowTwoPixels(Name)) {
        std::string Text = _("No image loaded from %s. Please check that your image is in RGB "
                             "color space. CMYK and LAB modes are not supported");
        Text.replace(Text.find("%s"), 2, Name);
        PlatformShowMessage(Text);
      } else {
        std::string Refusal;
        Decoded = DecodePicture(Name, Scale, Picture, Refusal);
        // No failure message while silent or after a cancel.
        if (!Decoded && !Options.Silent && !Job.Cancelled())
          PlatformShowMessage(_("Can't load file ") + Name + (Refusal.empty() ? "" : ": " + Refusal));
      }
    } else {
      Raw.OutputColor = RawOutputColor(Prefs.LibRawColor);
      const int32_t Demosaic = Prefs.RawDemosaic();
      // The user is told once per run when the demosaic used differs from the one chosen.
      if (Demosaic != Prefs.LibrawDemosaic) SayCustomDemosaicOnce();
      Decoded = LoadImage64FromRawFile(Picture.Image, Name, Raw.OutputColor, Prefs.LibrawUniWB,
                                       Raw.HighlightClip, Prefs.LibrawHighlights,
                                       Demosaic, Prefs.LibrawDenoise, Raw.R, Raw.G,
                                       Raw.B, Raw.CameraMatrix, Picture.Metadata.get());
      if (!Decoded) PlatformShowMessage(_("No image loaded from ") + Name);
    }
    Job.Step(0.8);
    // A failed or cancelled decode converts and writes nothing, and Decoded stays false.
    if (!Decoded || Job.Cancelled()) return;
    if (IsExr && Prefs.OpenEXRinSRGB) {
      Image64ConvertLinearToSRGB(Picture.Image);
    } else if (Picture.IsRaw || IsExr) {
      Image64ConvertLinearToLogC(Picture.Image, 8.0f);
      // LogMaximum is set only when the decoder reported a nonzero first highlight clip.
      if (Raw.HighlightClip[0] != 0)
        Picture.LogMaximum = RawLogMaximumColor(Raw.HighlightClip, Picture.Image);
      // The profile is assigned before the copy is written, so the copy
      // carries it.
      FreeICCProfileData(Picture.Profile);
      Picture.Profile =
          WorkingProfileData(LogCProfileFor(Picture.IsRaw, Raw.OutputColor, Prefs.LibRawColor));
      const std::string Converted = LogCSidecarName(Name);
      // An existing copy is never overwritten, and NewName still names it.
      if (FileExists(Converted)) {
        if (Options.WarnExisting) {
          std::string Text = _("Warning: %s already exists. Your RAW image will be loaded, "
                               "but tiff will not be saved. If you want to resave this RAW "
                               "with different conversion options (color profile, "
                               "highlights, demosaic), please delete existing TIFF file "
                               "first.");
          Text.replace(Text.find("%s"), 2, Converted);
          PlatformShowMessage(Text);
        }
      } else if (!Job.Cancelled()) {
        SaveImage64ToFile(Picture.Image, Converted, Picture.Profile);
      }
      Picture.Original = Name;
      Picture.NewName = Converted;
    }
    Job.Step(1);
    Picture.Decoded = true;
  } catch (...) {
    // Any exception from the steps above leaves Decoded false and is reported once unless silent.
    if (!Options.Silent) PlatformShowMessage(_("Can't load image: ") + Name);
    Picture.Decoded = false;
  }
}

}  // namespace kromel
