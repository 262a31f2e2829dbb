// Pictures whose data does not hold what they declare, or is damaged where
// decoders read around it: a 16-bit TIFF whose ImageLength says 65535 for
// one strip of 64 rows, and a NUL byte inserted into a JPEG's scan data, an
// OpenEXR's pixel data and a PNG's image data. Each comes with the whole
// file it was made from. Used by the image-file tests and the fuzz seed
// generator.
#pragma once
#include <FreeImage.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tiff_fixtures.h"

namespace kromel::fileio_test {

struct TDamagedPicture {
  const char* Name;  // file name, with the format's extension
  std::vector<uint8_t> Whole;
  std::vector<uint8_t> Damaged;
};

// A W x H picture of the type with a pattern that compresses poorly.
inline FIBITMAP* PatternBitmap(FREE_IMAGE_TYPE Type, int Bpp, int W, int H) {
  FIBITMAP* B = FreeImage_AllocateT(Type, W, H, Bpp);
  if (B == nullptr) return nullptr;
  for (int Y = 0; Y < H; ++Y) {
    BYTE* Row = FreeImage_GetScanLine(B, Y);
    const unsigned Bytes = FreeImage_GetLine(B);
    if (Type == FIT_RGBAF) {
      float* F = reinterpret_cast<float*>(Row);
      for (unsigned K = 0; K < Bytes / 4; ++K) F[K] = float((K * 7 + unsigned(Y) * 13) % 31) / 31.0f;
    } else {
      for (unsigned K = 0; K < Bytes; ++K) Row[K] = BYTE((K * K * 7 + unsigned(Y) * 29) % 251);
    }
  }
  return B;
}

inline std::vector<uint8_t> EncodedBitmap(FIBITMAP* B, FREE_IMAGE_FORMAT Fif, int Flags) {
  std::vector<uint8_t> Out;
  FIMEMORY* M = FreeImage_OpenMemory(nullptr, 0);
  BYTE* Data = nullptr;
  DWORD Size = 0;
  if (B != nullptr && FreeImage_SaveToMemory(Fif, B, M, Flags) && FreeImage_AcquireMemory(M, &Data, &Size))
    Out.assign(Data, Data + Size);
  FreeImage_CloseMemory(M);
  FreeImage_Unload(B);
  return Out;
}

// Bytes with a NUL inserted at Pos.
inline std::vector<uint8_t> WithNulAt(std::vector<uint8_t> Bytes, size_t Pos) {
  if (Pos <= Bytes.size()) Bytes.insert(Bytes.begin() + long(Pos), uint8_t(0));
  return Bytes;
}

// The position of the first Marker at or after From; the size when none.
inline size_t FindBytes(const std::vector<uint8_t>& Bytes, const std::string& Marker, size_t From = 0) {
  for (size_t I = From; I + Marker.size() <= Bytes.size(); ++I)
    if (std::equal(Marker.begin(), Marker.end(), Bytes.begin() + long(I),
                   [](char A, uint8_t B) { return uint8_t(A) == B; }))
      return I;
  return Bytes.size();
}

// A 96 x 64 16-bit RGB TIFF in one strip of 64 rows; Declared rows.
inline std::vector<uint8_t> StripTiff(uint32_t Declared) {
  std::vector<uint16_t> Samples(96 * 64 * 3);
  for (size_t I = 0; I < Samples.size(); ++I) Samples[I] = uint16_t(I * 977);
  TTiffWriter T;
  T.Longs(256, {96});
  T.Longs(257, {Declared});
  T.Shorts(258, {16, 16, 16});
  T.Shorts(259, {1});
  T.Shorts(262, {2});
  T.Shorts(277, {3});
  T.Longs(278, {64});
  T.Shorts(284, {1});
  return T.Build(WordsToLE(Samples));
}

// The damaged pictures, each with its whole twin.
inline std::vector<TDamagedPicture> DamagedPictures() {
  std::vector<TDamagedPicture> All;
  All.push_back({"tiff_rows_beyond_strip.tif", StripTiff(64), StripTiff(65535)});
  // JPEG: a NUL in the middle of the scan data.
  std::vector<uint8_t> Jpeg = EncodedBitmap(PatternBitmap(FIT_BITMAP, 24, 96, 64), FIF_JPEG, JPEG_QUALITYGOOD);
  const size_t Scan = FindBytes(Jpeg, "\xFF\xDA");
  All.push_back({"jpeg_nul_in_scan.jpg", Jpeg, WithNulAt(Jpeg, (Scan + Jpeg.size()) / 2)});
  // OpenEXR: a NUL in the pixels of a chunk stored as it is (the chunks
  // after it keep their offsets).
  std::vector<uint8_t> Exr = EncodedBitmap(PatternBitmap(FIT_RGBAF, 128, 8, 6), FIF_EXR, EXR_FLOAT | EXR_NONE);
  All.push_back({"exr_nul_in_pixels.exr", Exr, WithNulAt(Exr, Exr.size() - 40)});
  // PNG: a NUL inside the image data.
  std::vector<uint8_t> Png = EncodedBitmap(PatternBitmap(FIT_BITMAP, 24, 96, 64), FIF_PNG, 0);
  All.push_back({"png_nul_in_idat.png", Png, WithNulAt(Png, FindBytes(Png, "IDAT") + 40)});
  return All;
}

}  // namespace kromel::fileio_test
