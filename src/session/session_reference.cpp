/*
 * Keeps the reference image and the colour profile its pixels are in. Load, Paste,
 * SnapshotProcessed and ConvertImageProfile build new pixels in a TOwnedImage temporary and swap
 * them into the session's ReferenceImage only on success; Swap exchanges the work and reference
 * images directly. Load, SnapshotProcessed, Swap and a successful ConvertImageProfile then copy
 * the work image's profile record through TakeImageProfile. ProfileData is owned here: it is freed
 * before each replacement and in the destructor. FollowWorkImage and Remember use the pixel
 * pointer and the work file name to tell whether the reference was replaced or the work image
 * changed.
 */
#include "session/session_reference.h"

#include <filesystem>
#include <utility>

#include "colour/colour_managed.h"
#include "fileio/image_files.h"
#include "foundation/ascii_case.h"
#include "foundation/error_sink.h"
#include "foundation/file_search.h"
#include "images/owned_image.h"
#include "lut/lut_apply.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/session_core.h"

namespace kromel {

namespace {

// A null data pointer gives size 0, whatever the size field holds.
TProfileBytes BytesOf(const FIICCPROFILE& P) { return {P.data, P.data != nullptr ? P.size : 0}; }

bool HoldsBytes(const FIICCPROFILE& P) { return P.data != nullptr && P.size > 0; }

}  // namespace

// For "photo.jpg" the dot is at index 5 and 9 - 5 is 4, giving "photo(Processed).jpg". "a.b" (2
// characters from the dot) and "dir.x/file" (dot before the slash) get the marker at the end.
std::string ProcessedSnapshotName(const std::string& ImageFileName) {
  const std::size_t Dot = ImageFileName.rfind('.');
  const std::size_t Slash = ImageFileName.find_last_of("/\\");
  const bool HasExt = Dot != std::string::npos && (Slash == std::string::npos || Dot > Slash) &&
                      (ImageFileName.size() - Dot == 4 || ImageFileName.size() - Dot == 5);
  if (!HasExt) return ImageFileName + "(Processed)";
  return ImageFileName.substr(0, Dot) + "(Processed)" + ImageFileName.substr(Dot);
}

TSessionReference::TSessionReference(TKromelSession& Session) : FSession(Session) {
  // Starts as an empty record, so the destructor's free is valid even if nothing is ever loaded.
  ProfileData = EmptyICCProfile();
}

TSessionReference::~TSessionReference() { FreeICCProfileData(ProfileData); }

void TSessionReference::TakeImageProfile() {
  // The old record is freed first. It is replaced by a copy only when the work image holds bytes;
  // otherwise it stays empty.
  FreeICCProfileData(ProfileData);
  ProfileData = EmptyICCProfile();
  if (HoldsBytes(FSession.ImageProfileData)) CopyICCProfileData(FSession.ImageProfileData, ProfileData);
  ProfileSourceFile = FSession.ImageProfileSourceFile;
}

bool TSessionReference::Load(const std::string& Name) {
  std::error_code Ignored;
  // A missing name or a path that is not a regular file returns false with no message.
  if (Name.empty() || !std::filesystem::is_regular_file(Name, Ignored)) return false;
  try {
    const bool HadNoProfile = !HoldsBytes(FSession.ImageProfileData);
    // Decoded into temporaries: a failure leaves the name, the profiles
    // and the pixels as they were.
    FIICCPROFILE Target = EmptyICCProfile();
    // Target starts as a copy of the work image's profile, so the reader converts into it. When
    // the work image has no profile, Target starts empty.
    if (!HadNoProfile) CopyICCProfileData(FSession.ImageProfileData, Target);
    TOwnedImage<TImage64> Loaded;
    // The reader reports each of its failures itself.
    if (!LoadImage64FromFileConvertToProfile(Loaded.Image, Name, Target, 1.0f) ||
        Loaded.Image.IsEmpty()) {
      FreeICCProfileData(Target);
      return false;
    }
    // Every reference pixel is made fully opaque.
    for (int32_t I = 0; I < Loaded.Image.Size; ++I) Loaded.Image.Pixels[I].A = 65535;
    // The old reference pixels move into Loaded, and its owner releases them.
    std::swap(FSession.ReferenceImage, Loaded.Image);
    FileName = Name;
    // An untagged work image takes the profile the reader left in Target. Ownership moves to the
    // session, and Target is reset so the free below does not release the session's record.
    if (HadNoProfile && HoldsBytes(Target)) {
      FreeICCProfileData(FSession.ImageProfileData);
      FSession.ImageProfileData = Target;
      Target = EmptyICCProfile();
      FSession.LoadInputProfile();
    }
    FreeICCProfileData(Target);
    // The reference's record is copied from the work image only after the session's profile may
    // have changed above.
    TakeImageProfile();
    FSession.Notify([](TSessionView& V) {
      V.UpdateAnalyzerWindow();
      V.UpdatePicker();
    });
    return true;
  } catch (...) {
    ErrorMessageProc("Exception in LoadReferencePicture");
    return false;
  }
}

bool TSessionReference::Paste(const TImage32& Clipboard) {
  if (Clipboard.Pixels == nullptr || Clipboard.Size <= 0) {
    PlatformShowMessage(_("No image in clipboard"));
    return false;
  }
  TOwnedImage<TImage64> Pasted;
  // A failed allocation returns false with no message.
  if (!Pasted.Image.Alloc(Clipboard.Width, Clipboard.Height)) return false;
  for (int32_t I = 0; I < Clipboard.Size; ++I) {
    const TBGRAPixel32& P = Clipboard.Pixels[I].BGRA;
    // Each 8-bit channel is shifted into the high byte, so 255 becomes 65280 rather than 65535.
    Pasted.Image.Pixels[I].Init(uint16_t(P.R << 8), uint16_t(P.G << 8), uint16_t(P.B << 8), 65535);
  }
  // The image is converted only when the work image holds a profile; otherwise the pixels are kept
  // as pasted.
  if (HoldsBytes(FSession.ImageProfileData)) {
    TOwnedImage<TImage64> Converted;
    // The copy gives the destination its size. If conversion fails, nothing has been swapped and
    // the reference is unchanged.
    Converted.Image.Copy(Pasted.Image);
    if (!Image64ConvertToProfileFromMem(Pasted.Image, Converted.Image, TProfileBytes{},
                                        BytesOf(FSession.ImageProfileData)))
      return false;
    std::swap(Pasted.Image, Converted.Image);
    // Alpha is set to opaque again after the conversion.
    for (int32_t I = 0; I < Pasted.Image.Size; ++I) Pasted.Image.Pixels[I].A = 65535;
  }
  std::swap(FSession.ReferenceImage, Pasted.Image);
  FSession.ImageFileName = " *** Image from clipboard ***";
  FSession.OriginalImageFileName.clear();
  ShowReference = true;
  // The reference is shown and the image is updated.
  FSession.UpdateImage(true, false);
  return true;
}

bool TSessionReference::SnapshotProcessed() {
  if (FSession.Image.IsEmpty()) return false;
  T3DLut Lut;
  // Without a copy of the main LUT there is no snapshot, and the reference is unchanged.
  if (!FSession.CopyMainLut(Lut)) return false;
  TOwnedImage<TImage64> Snapshot;
  Snapshot.Image.Copy(FSession.Image);
  if (Snapshot.Image.IsEmpty()) return false;
  // Processed in place, blending by the UseAlpha tick.
  ProcessImage64(Lut, Snapshot.Image, Snapshot.Image, UseAlpha);
  std::swap(FSession.ReferenceImage, Snapshot.Image);
  TakeImageProfile();
  FileName = ProcessedSnapshotName(FSession.ImageFileName);
  return true;
}

bool TSessionReference::Swap() {
  {
    // The renderer is blocked only while names and images change hands. The guard ends before the
    // profile copy and the notifications.
    TKromelSession::TRendererBlockGuard Block(FSession);
    std::swap(FSession.ImageFileName, FileName);
    FSession.OriginalImageFileName.clear();
    std::swap(FSession.Image, FSession.ReferenceImage);
  }
  TakeImageProfile();
  // All dirty flags are cleared, because the work image is now a different picture.
  FSession.Dirty.SetAll(false);
  FSession.Notify([](TSessionView& V) { V.UpdateCaption(); });
  FSession.SourceImageChanged();
  return true;
}

// Converts from the reference's recorded profile into the work image's profile. An empty reference
// counts as success.
bool TSessionReference::ConvertImageProfile() {
  bool Converted = true;
  if (!FSession.ReferenceImage.IsEmpty()) {
    TOwnedImage<TImage64> To;
    To.Image.Copy(FSession.ReferenceImage);
    Converted = !To.Image.IsEmpty() &&
                Image64ConvertToProfileFromMem(FSession.ReferenceImage, To.Image,
                                               BytesOf(ProfileData),
                                               BytesOf(FSession.ImageProfileData));
    if (Converted) {
      std::swap(FSession.ReferenceImage, To.Image);
      TakeImageProfile();
    }
  }
  // The LUT stages from 0 on are invalidated whether or not a conversion happened.
  FSession.InvalidateLutStages(0);
  return Converted;
}

bool TSessionReference::LoadAdjacent(bool Previous) {
  std::error_code Ignored;
  if (FileName.empty() || !std::filesystem::is_regular_file(FileName, Ignored)) return false;
  // Only JPEG, PNG and TIFF files are stepped through.
  const char* Masks = "*.jpg;*.jpeg;*.png;*.tif;*.tiff";
  const std::string Name =
      Previous ? GetPrevFileInFolder(FileName, Masks) : GetNextFileInFolder(FileName, Masks);
  // An ASCII case-insensitive match with the current name counts as no other file, and the popup
  // is shown.
  if (!Name.empty() && UpperAscii(Name) != UpperAscii(FileName)) return Load(Name);
  const std::string Notice = Previous ? _("No previous image found in the folder")
                                      : _("No next image found in the folder");
  // The notice is captured by value for the views.
  FSession.Notify([Notice](TSessionView& V) { V.ShowPopupNotification(Notice); });
  return false;
}

// There are three cases when a reference exists. If the pixels are new and the work name is the
// same, the record is taken from the work image. If the pixels are the same and the work name
// changed, the reference is converted into the new profile. If both changed, nothing is done. In
// every case the current state is remembered.
void TSessionReference::FollowWorkImage() {
  const void* Pixels = FSession.ReferenceImage.Pixels;
  if (Pixels != nullptr) {
    const bool NewWorkImage = FSession.ImageFileName != FLastImageName;
    if (Pixels != FLastPixels) {
      if (!NewWorkImage) TakeImageProfile();
    } else if (NewWorkImage) {
      ConvertImageProfile();
    }
  }
  Remember();
}

void TSessionReference::Remember() {
  FLastPixels = FSession.ReferenceImage.Pixels;
  FLastImageName = FSession.ImageFileName;
}

}  // namespace kromel
