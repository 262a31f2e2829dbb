// FreeImage input and output of the image-file routines: bitmaps opened from a
// file or a memory block with a check for truncated data, and bitmaps saved
// through a temporary file that is renamed over the target.
#pragma once
#include <FreeImage.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace kromel {

struct TFreeBitmapUnloader {
  void operator()(FIBITMAP* Bitmap) const {
    if (Bitmap != nullptr) FreeImage_Unload(Bitmap);
  }
};
// Owns a FreeImage bitmap and unloads it.
using TFreeBitmapPtr = std::unique_ptr<FIBITMAP, TFreeBitmapUnloader>;

// Bytes for FreeImage to decode: an open file or a memory block (not owned).
// Every read is watched: a decoder that asks for bytes past the end of the
// data is reading a truncated file.
class TFreeImageSource {
public:
  TFreeImageSource() = default;
  ~TFreeImageSource();
  TFreeImageSource(const TFreeImageSource&) = delete;
  TFreeImageSource& operator=(const TFreeImageSource&) = delete;

  // False when the file cannot be opened for reading.
  bool OpenFile(const std::string& FileName);
  void OpenMemory(const uint8_t* Data, int64_t Size);

  // Detects the format by signature (else from NameForFormat's extension
  // when it is not empty) and decodes with default options. Null when there
  // is no readable format, decoding fails, the data ran out, or the picture
  // is narrower or lower than 2 pixels.
  TFreeBitmapPtr Load(const std::string& NameForFormat);
  // The picture's header alone (no pixels), format detected and data checked
  // as Load does; null when the checks refuse the data or the format has no
  // header-only read. Every look at a picture file goes through Load or this.
  TFreeBitmapPtr LoadHeader(const std::string& NameForFormat);

  // FreeImage's callbacks.
  static unsigned ReadProc(void* Buffer, unsigned Size, unsigned Count, fi_handle Handle);
  static unsigned WriteProc(void* Buffer, unsigned Size, unsigned Count, fi_handle Handle);
  static int SeekProc(fi_handle Handle, long Offset, int Origin);
  static long TellProc(fi_handle Handle);

  // Count bytes at Pos, the read position untouched; false when the data
  // ends first.
  bool ReadAt(int64_t Pos, void* Buffer, int64_t Count) const;
  int64_t Size() const { return FSize; }

  // Why the last Load or LoadHeader refused the data, in the user's words;
  // empty when it did not or has no more to say than the failure.
  const std::string& Refusal() const { return FRefusal; }
  // After a Load that returned a picture: its decoder reported damaged data
  // and decoded around it (JPEG scan data, which viewers show too), so the
  // picture may show wrongly. Damaged TIFF, PNG and OpenEXR data is refused.
  bool Damaged() const { return FDamaged; }
  // After a Load that returned a picture: why the profile embedded in it is
  // not a whole ICC profile, in the user's words; the picture was given no
  // profile (it is sRGB). Empty when it had a whole one or none.
  const std::string& ProfileRefusal() const { return FProfileRefusal; }

private:
  void Rewind();
  // The format to decode with, FIF_UNKNOWN when there is none or the data
  // fails the format's completeness check.
  FREE_IMAGE_FORMAT CheckedFormat(const std::string& NameForFormat);
  TFreeBitmapPtr HeaderOf(FREE_IMAGE_FORMAT Fif);

  std::FILE* FFile = nullptr;
  const uint8_t* FData = nullptr;
  int64_t FSize = 0;
  int64_t FPos = 0;
  bool FRanOut = false;
  std::string FRefusal;
  bool FDamaged = false;
  std::string FProfileRefusal;
};

// Lead + FileName, then ": " and the source's refusal when it gave one.
std::string PictureLoadFailureText(const std::string& Lead, const std::string& FileName,
                                   const TFreeImageSource& Source);
// Tells that FileName's picture loaded from damaged data (Damaged()).
std::string DamagedPictureText(const std::string& FileName);
// Tells that FileName's embedded profile was dropped for Why
// (ProfileRefusal()) and the picture taken as sRGB.
std::string DamagedProfileText(const std::string& FileName, const std::string& Why);

// Routes FreeImage's decoder messages to the debug log.
void InstallFreeImageMessageLog();

// True when FreeImage can write Bitmap, as it is, in the format Fif: a
// standard bitmap by its bit count, any other type by its type.
bool FreeBitmapExportable(FREE_IMAGE_FORMAT Fif, FIBITMAP* Bitmap);

// Encodes Bitmap in format Fif with the encoder's Flags (0: its defaults)
// and writes the bytes to FileName through a temporary file in the same
// folder. False when encoding or writing fails; the old file is then kept.
bool SaveFreeBitmapToFile(FIBITMAP* Bitmap, FREE_IMAGE_FORMAT Fif, const std::string& FileName,
                          int Flags = 0);

}  // namespace kromel
