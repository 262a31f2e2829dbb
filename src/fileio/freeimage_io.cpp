#include "fileio/freeimage_io.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include "colour/icc_profiles.h"
#include "fileio/image_file_checks.h"
#include "fileio/png_profile.h"
#include "foundation/text_tokens.h"
#include "foundation/debug_log.h"
#include "foundation/error_sink.h"
#include "foundation/files.h"
#include "platform/translate.h"

namespace kromel {

namespace {

FreeImageIO SourceIO() {
  FreeImageIO IO;
  IO.read_proc = &TFreeImageSource::ReadProc;
  IO.write_proc = &TFreeImageSource::WriteProc;
  IO.seek_proc = &TFreeImageSource::SeekProc;
  IO.tell_proc = &TFreeImageSource::TellProc;
  return IO;
}

// What the decoders said during one Load on this thread.
struct TDecodeNotes {
  FREE_IMAGE_FORMAT Fif = FIF_UNKNOWN;
  bool Damage = false;
};
thread_local TDecodeNotes* GDecodeNotes = nullptr;

// True when a decoder's message tells of damaged picture data (not of
// metadata, which decoders skip).
bool TellsOfDamage(FREE_IMAGE_FORMAT Fif, const std::string& M) {
  const auto Has = [&M](const char* Part) { return M.find(Part) != std::string::npos; };
  switch (Fif) {
    case FIF_JPEG:
      return Has("Corrupt JPEG data") || Has("Premature end of JPEG file") ||
             Has("Invalid SOS parameters") || Has("Inconsistent progression sequence");
    case FIF_PNG:
      return Has("image data") || Has("compressed data") || Has("IDAT");
    case FIF_TIFF:
      return Has("parsing error");
    case FIF_EXR:
      return Has("pixel data");
    default:
      return false;
  }
}

// Notes the messages of the Load running on this thread.
class TDecodeNotesScope {
public:
  explicit TDecodeNotesScope(TDecodeNotes& Notes) : FOuter(GDecodeNotes) { GDecodeNotes = &Notes; }
  ~TDecodeNotesScope() { GDecodeNotes = FOuter; }
  TDecodeNotesScope(const TDecodeNotesScope&) = delete;
  TDecodeNotesScope& operator=(const TDecodeNotesScope&) = delete;

private:
  TDecodeNotes* FOuter;
};

void LogFreeImageMessage(FREE_IMAGE_FORMAT Fif, const char* Message) {
  if (Message == nullptr) return;
  if (GDecodeNotes != nullptr && TellsOfDamage(GDecodeNotes->Fif, Message)) GDecodeNotes->Damage = true;
  if (!DebugLogEnabled()) return;
  DebugLogAdd("FreeImage (" + std::to_string(int(Fif)) + "): " + Message, 0);
}

// The TIFF library FreeImage runs on prints its warnings and errors on
// standard error unless given handlers: they go to the debug log, and the
// user sees the loader's own message.
void LogTiffText(const char* Module, const char* Format, va_list Args) {
  if (!DebugLogEnabled() || Format == nullptr) return;
  char Text[1024];
  std::vsnprintf(Text, sizeof Text, Format, Args);
  DebugLogAdd(std::string("TIFF") + (Module != nullptr ? std::string(" (") + Module + ")" : std::string()) + ": " +
                  Text,
              0);
}

void LogTiffWarning(const char* Module, const char* Format, va_list Args) { LogTiffText(Module, Format, Args); }

// An error while a picture decodes is a strip or tile that did not decode
// (the TIFF decoder goes on past it); FreeImage's look-ups of tags the
// library does not know are errors of no file.
void LogTiffError(const char* Module, const char* Format, va_list Args) {
  if (GDecodeNotes != nullptr && GDecodeNotes->Fif == FIF_TIFF &&
      (Module == nullptr || std::strcmp(Module, "TIFFFieldWithTag") != 0))
    GDecodeNotes->Damage = true;
  LogTiffText(Module, Format, Args);
}

// Looked up in the process (FreeImage loads the library), so that no TIFF
// headers are needed.
void InstallTiffMessageLog() {
  using THandler = void (*)(const char*, const char*, va_list);
  using TSetHandler = THandler (*)(THandler);
  if (void* Set = dlsym(RTLD_DEFAULT, "TIFFSetWarningHandler"))
    reinterpret_cast<TSetHandler>(Set)(&LogTiffWarning);
  if (void* Set = dlsym(RTLD_DEFAULT, "TIFFSetErrorHandler")) reinterpret_cast<TSetHandler>(Set)(&LogTiffError);
}

}  // namespace

TFreeImageSource::~TFreeImageSource() {
  if (FFile != nullptr) std::fclose(FFile);
}

bool TFreeImageSource::OpenFile(const std::string& FileName) {
  if (FFile != nullptr) std::fclose(FFile);
  FData = nullptr;
  // Images are read as they stream in: no limit on their size.
  FFile = OpenRegularFileStream(FileName, 0);
  if (FFile == nullptr) return false;
  if (fseeko(FFile, 0, SEEK_END) != 0) return false;
  FSize = ftello(FFile);
  Rewind();
  return FSize >= 0;
}

void TFreeImageSource::OpenMemory(const uint8_t* Data, int64_t Size) {
  if (FFile != nullptr) std::fclose(FFile);
  FFile = nullptr;
  FData = Data;
  FSize = Data != nullptr && Size > 0 ? Size : 0;
  Rewind();
}

void TFreeImageSource::Rewind() {
  FPos = 0;
  if (FFile != nullptr) fseeko(FFile, 0, SEEK_SET);
  FRanOut = false;
}

unsigned TFreeImageSource::ReadProc(void* Buffer, unsigned Size, unsigned Count,
                                    fi_handle Handle) {
  auto* S = static_cast<TFreeImageSource*>(Handle);
  const uint64_t Want = uint64_t(Size) * Count;
  if (Want == 0 || Buffer == nullptr) return 0;
  uint64_t Got = 0;
  if (S->FFile != nullptr) {
    Got = std::fread(Buffer, 1, size_t(Want), S->FFile);
    S->FPos += int64_t(Got);
  } else {
    const int64_t Left = S->FPos < S->FSize ? S->FSize - S->FPos : 0;
    Got = std::min<uint64_t>(Want, uint64_t(Left));
    if (Got > 0) std::memcpy(Buffer, S->FData + S->FPos, size_t(Got));
    S->FPos += int64_t(Got);
  }
  // A byte reader may come up short at the end; a record reader, or any
  // reader that gets nothing at all, wanted data the file does not have.
  // Decoders that go on regardless then see zeros, not stale memory.
  if (Got < Want) {
    std::memset(static_cast<uint8_t*>(Buffer) + Got, 0, size_t(Want - Got));
    if (Got == 0 || Size > 1) S->FRanOut = true;
  }
  return unsigned(Got / Size);
}

bool TFreeImageSource::ReadAt(int64_t Pos, void* Buffer, int64_t Count) const {
  if (Pos < 0 || Count < 0 || Count > FSize || Pos > FSize - Count) return false;
  if (FFile == nullptr) {
    if (Count > 0) std::memcpy(Buffer, FData + Pos, size_t(Count));
    return true;
  }
  const int Fd = fileno(FFile);
  uint8_t* P = static_cast<uint8_t*>(Buffer);
  while (Count > 0) {
    const ssize_t Got = ::pread(Fd, P, size_t(Count), off_t(Pos));
    if (Got < 0 && errno == EINTR) continue;
    if (Got <= 0) return false;
    P += Got;
    Pos += Got;
    Count -= Got;
  }
  return true;
}

unsigned TFreeImageSource::WriteProc(void*, unsigned, unsigned, fi_handle) { return 0; }

int TFreeImageSource::SeekProc(fi_handle Handle, long Offset, int Origin) {
  auto* S = static_cast<TFreeImageSource*>(Handle);
  int64_t Base = 0;
  if (Origin == SEEK_CUR)
    Base = S->FPos;
  else if (Origin == SEEK_END)
    Base = S->FSize;
  else if (Origin != SEEK_SET)
    return -1;
  if ((Offset > 0 && Base > std::numeric_limits<int64_t>::max() - Offset)) return -1;
  const int64_t Pos = Base + Offset;
  if (Pos < 0) return -1;
  if (S->FFile != nullptr && fseeko(S->FFile, off_t(Pos), SEEK_SET) != 0) return -1;
  S->FPos = Pos;
  return 0;
}

long TFreeImageSource::TellProc(fi_handle Handle) {
  return long(static_cast<TFreeImageSource*>(Handle)->FPos);
}

FREE_IMAGE_FORMAT TFreeImageSource::CheckedFormat(const std::string& NameForFormat) {
  FRefusal.clear();
  FDamaged = false;
  if (FFile == nullptr && FData == nullptr) return FIF_UNKNOWN;
  InstallFreeImageMessageLog();
  FreeImageIO IO = SourceIO();
  Rewind();
  FREE_IMAGE_FORMAT Fif = FIF_UNKNOWN;
  try {
    Fif = FreeImage_GetFileTypeFromHandle(&IO, this, 0);
  } catch (...) {
    ErrorMessageProc("TFreeBitmap.Load exception in FreeImage_GetFileType");
    Fif = FIF_UNKNOWN;
  }
  if (Fif == FIF_UNKNOWN && !NameForFormat.empty())
    Fif = FreeImage_GetFIFFromFilename(NameForFormat.c_str());
  if (Fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(Fif)) return FIF_UNKNOWN;
  const TReadAt Read = [this](int64_t Pos, void* Buffer, int64_t Count) {
    return ReadAt(Pos, Buffer, Count);
  };
  if ((Fif == FIF_PSD && !PsdDataComplete(Read, FSize)) ||
      (Fif == FIF_EXR && !ExrDataComplete(Read, FSize)) ||
      (Fif == FIF_GIF && !GifFrameSizePlausible(Read, FSize))) {
    if (DebugLogEnabled()) DebugLogAdd("Image data incomplete", 0);
    if (Fif == FIF_EXR) FRefusal = _("the picture's data is damaged");
    return FIF_UNKNOWN;
  }
  if (int64_t Rows = 0; Fif == FIF_TIFF && !TiffDataComplete(Read, FSize, Rows)) {
    std::string Text = _("the picture's strips or tiles do not hold the %s rows its header declares");
    Text.replace(Text.find("%s"), 2, std::to_string(Rows));
    FRefusal = Text;
    return FIF_UNKNOWN;
  }
  return Fif;
}

TFreeBitmapPtr TFreeImageSource::HeaderOf(FREE_IMAGE_FORMAT Fif) {
  if (!FreeImage_FIFSupportsNoPixels(Fif)) return {};
  FreeImageIO IO = SourceIO();
  Rewind();
  return TFreeBitmapPtr(FreeImage_LoadFromHandle(Fif, &IO, this, FIF_LOAD_NOPIXELS));
}

TFreeBitmapPtr TFreeImageSource::LoadHeader(const std::string& NameForFormat) {
  const FREE_IMAGE_FORMAT Fif = CheckedFormat(NameForFormat);
  return Fif == FIF_UNKNOWN ? TFreeBitmapPtr() : HeaderOf(Fif);
}

TFreeBitmapPtr TFreeImageSource::Load(const std::string& NameForFormat) {
  const FREE_IMAGE_FORMAT Fif = CheckedFormat(NameForFormat);
  if (Fif == FIF_UNKNOWN) return {};
  // Decoders allocate the whole picture before they read its data: a small
  // file claiming a huge picture is refused on its header.
  if (FreeImage_FIFSupportsNoPixels(Fif)) {
    const TFreeBitmapPtr Header = HeaderOf(Fif);
    if (!Header || !PlausiblePictureSize(FreeImage_GetWidth(Header.get()),
                                         FreeImage_GetHeight(Header.get()),
                                         FreeImage_GetBPP(Header.get()), FSize)) {
      if (DebugLogEnabled()) DebugLogAdd("Image size does not fit the file", 0);
      return {};
    }
  }
  FreeImageIO IO = SourceIO();
  Rewind();
  TDecodeNotes Notes;
  Notes.Fif = Fif;
  TFreeBitmapPtr Bitmap;
  {
    const TDecodeNotesScope Noting(Notes);
    Bitmap.reset(FreeImage_LoadFromHandle(Fif, &IO, this, 0));
  }
  if (FRanOut) {
    FRefusal = _("the file ends before its picture data does");  // refused below
  } else if (Notes.Damage && (!Bitmap || Fif != FIF_JPEG)) {
    // Viewers show a JPEG decoded around damaged scan data: it loads, and
    // the caller tells. A lossless or linear master does not.
    if (DebugLogEnabled()) DebugLogAdd("Image data damaged", 0);
    FRefusal = _("the picture's data is damaged");
    return {};
  }
  // Formats without a header-only read are held to the same bound once
  // decoded, before the picture is widened.
  if (!Bitmap || FRanOut || !FreeImage_HasPixels(Bitmap.get()) ||
      FreeImage_GetWidth(Bitmap.get()) <= 1 || FreeImage_GetHeight(Bitmap.get()) <= 1 ||
      !PlausiblePictureSize(FreeImage_GetWidth(Bitmap.get()), FreeImage_GetHeight(Bitmap.get()),
                            FreeImage_GetBPP(Bitmap.get()), FSize)) {
    if (Bitmap && FRanOut && DebugLogEnabled()) DebugLogAdd("Image data ends early", 0);
    return {};
  }
  FDamaged = Notes.Damage;
  FProfileRefusal.clear();
  // The PNG decoder drops the iCCP chunk: the profile is read here.
  if (const FIICCPROFILE* Had = FreeImage_GetICCProfile(Bitmap.get());
      Fif == FIF_PNG && (Had == nullptr || Had->size == 0)) {
    std::vector<uint8_t> Profile = PngEmbeddedProfile(
        [this](int64_t Pos, void* Buffer, int64_t Count) { return ReadAt(Pos, Buffer, Count); }, FSize,
        &FProfileRefusal);
    if (!Profile.empty()) FreeImage_CreateICCProfile(Bitmap.get(), Profile.data(), long(Profile.size()));
  }
  // An embedded profile is held to the same whole-profile check as one
  // assigned from a file: a damaged one is dropped (its bytes would go on
  // into saved files), and the picture is sRGB.
  if (const FIICCPROFILE* Had = FreeImage_GetICCProfile(Bitmap.get());
      Had != nullptr && Had->data != nullptr && Had->size > 0) {
    std::string Why = ProfileWholeRefusal(Had->data, Had->size);
    if (!Why.empty()) {
      FreeImage_DestroyICCProfile(Bitmap.get());
      FProfileRefusal = std::move(Why);
    }
  }
  return Bitmap;
}

std::string PictureLoadFailureText(const std::string& Lead, const std::string& FileName,
                                   const TFreeImageSource& Source) {
  return Lead + FileName + (Source.Refusal().empty() ? std::string() : ": " + Source.Refusal());
}

std::string DamagedPictureText(const std::string& FileName) {
  std::string Text = _("The picture's data in %s is damaged: it is loaded, but it may show wrongly.");
  Text.replace(Text.find("%s"), 2, FileName);
  return Text;
}

std::string DamagedProfileText(const std::string& FileName, const std::string& Why) {
  return FillPlaces(_("The colour profile embedded in %s can not be used: %s. The picture is loaded as sRGB."),
                    {FileName, Why});
}

void InstallFreeImageMessageLog() {
  static std::once_flag Tiff;
  std::call_once(Tiff, InstallTiffMessageLog);
  FreeImage_SetOutputMessage(&LogFreeImageMessage);
}

bool FreeBitmapExportable(FREE_IMAGE_FORMAT Fif, FIBITMAP* Bitmap) {
  if (Bitmap == nullptr || Fif == FIF_UNKNOWN || !FreeImage_FIFSupportsWriting(Fif)) return false;
  const FREE_IMAGE_TYPE Type = FreeImage_GetImageType(Bitmap);
  if (Type == FIT_BITMAP) return FreeImage_FIFSupportsExportBPP(Fif, int(FreeImage_GetBPP(Bitmap)));
  return FreeImage_FIFSupportsExportType(Fif, Type);
}

bool SaveFreeBitmapToFile(FIBITMAP* Bitmap, FREE_IMAGE_FORMAT Fif, const std::string& FileName,
                          int Flags) {
  ResetLastWriteError();
  if (Bitmap == nullptr) return false;
  InstallFreeImageMessageLog();
  FIMEMORY* Memory = FreeImage_OpenMemory(nullptr, 0);
  if (Memory == nullptr) return false;
  bool Ok = FreeImage_SaveToMemory(Fif, Bitmap, Memory, Flags) != 0;
  BYTE* Data = nullptr;
  DWORD Size = 0;
  if (Ok) Ok = FreeImage_AcquireMemory(Memory, &Data, &Size) != 0 && Data != nullptr && Size > 0;
  if (Ok) Ok = SaveBufferToFile(FileName, Data, int64_t(Size));
  FreeImage_CloseMemory(Memory);
  return Ok;
}

}  // namespace kromel
