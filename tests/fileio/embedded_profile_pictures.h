// Small pictures carrying an ICC profile, whole or damaged, as each format
// stores one: a PNG's iCCP chunk is made here (zlib stream and CRC right),
// JPEG and TIFF go through the image library's writers, which copy the
// bytes as they are.
#pragma once
#include <FreeImage.h>
#include <lcms2.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "images/image64.h"
#include "support/test_support.h"

namespace kromel::fileio_test {

// A wide-gamut RGB profile from Little CMS (Adobe RGB primaries, gamma
// 2.2); the caller closes it.
inline cmsHPROFILE WideRgbProfile() {
  const cmsCIExyY White = {0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE Primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* Gamma = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve* Curves[3] = {Gamma, Gamma, Gamma};
  cmsHPROFILE P = cmsCreateRGBProfile(&White, &Primaries, Curves);
  cmsFreeToneCurve(Gamma);
  return P;
}

// That profile's bytes, whole.
inline std::vector<uint8_t> WholeProfileBytes() {
  cmsHPROFILE P = WideRgbProfile();
  cmsUInt32Number Size = 0;
  std::vector<uint8_t> Bytes;
  if (P != nullptr && cmsSaveProfileToMem(P, nullptr, &Size) && Size > 0) {
    Bytes.resize(Size);
    if (!cmsSaveProfileToMem(P, Bytes.data(), &Size)) Bytes.clear();
  }
  if (P != nullptr) cmsCloseProfile(P);
  return Bytes;
}

// The first half of a profile.
inline std::vector<uint8_t> FirstHalf(std::vector<uint8_t> Profile) {
  Profile.resize(Profile.size() / 2);
  return Profile;
}

// A profile whose tag count (big-endian at 128) reads Count.
inline std::vector<uint8_t> WithTagCount(std::vector<uint8_t> Profile, uint32_t Count) {
  if (Profile.size() >= 132)
    for (int K = 0; K < 4; ++K) Profile[128 + K] = uint8_t(Count >> (24 - 8 * K));
  return Profile;
}

inline void PutBE32(std::vector<uint8_t>& Out, uint32_t V) {
  for (int K = 0; K < 4; ++K) Out.push_back(uint8_t(V >> (24 - 8 * K)));
}

// A PNG chunk of Type and Data, length and CRC as the format wants.
inline std::vector<uint8_t> PngChunk(const char* Type, const std::vector<uint8_t>& Data) {
  std::vector<uint8_t> Chunk;
  PutBE32(Chunk, uint32_t(Data.size()));
  Chunk.insert(Chunk.end(), Type, Type + 4);
  Chunk.insert(Chunk.end(), Data.begin(), Data.end());
  PutBE32(Chunk, FreeImage_ZLibCRC32(0, Chunk.data() + 4, DWORD(Data.size() + 4)));
  return Chunk;
}

// An iCCP chunk holding Profile (deflated, whatever its bytes).
inline std::vector<uint8_t> IccpChunk(const std::vector<uint8_t>& Profile) {
  std::vector<uint8_t> Data = {'i', 'c', 'c', 0, 0};
  std::vector<uint8_t> Packed(Profile.size() + Profile.size() / 100 + 64);
  std::vector<uint8_t> Source = Profile;
  const DWORD Size = FreeImage_ZLibCompress(Packed.data(), DWORD(Packed.size()), Source.data(),
                                            DWORD(Source.size()));
  Data.insert(Data.end(), Packed.begin(), Packed.begin() + Size);
  return PngChunk("iCCP", Data);
}

// An 8 x 6 picture of ramps.
inline TImage64 RampPicture() {
  TImage64 I;
  I.Init();
  I.Alloc(8, 6);
  for (int32_t K = 0; K < I.Size; ++K)
    I.Pixels[K] = {uint16_t(K * 1300), uint16_t(60000 - K * 1200), uint16_t((K % 8) * 8000), 65535};
  return I;
}

// Writes the ramps to FileName (.png, .jpg or .tif, 8 bits a channel) with
// Profile's bytes embedded as they are (none when empty); false when it
// could not.
inline bool WritePictureWithProfile(const std::string& FileName, const std::vector<uint8_t>& Profile) {
  TImage64 Picture = RampPicture();
  const bool Png = FileName.size() > 4 && FileName.compare(FileName.size() - 4, 4, ".png") == 0;
  std::vector<uint8_t> Bytes = Profile;
  const FIICCPROFILE Record{0, uint32_t(Bytes.size()), Bytes.data()};
  const bool Saved = SaveImage64ToFile8bit(Picture, FileName, Png ? EmptyICCProfile() : Record);
  Picture.Dispose();
  if (!Saved || !Png || Profile.empty()) return Saved;
  // The chunk goes right after IHDR (signature, then 25 bytes of IHDR).
  std::vector<uint8_t> File = kromel::testing::ReadBytes(FileName);
  if (File.size() < 33 || std::memcmp(File.data() + 12, "IHDR", 4) != 0) return false;
  const std::vector<uint8_t> Chunk = IccpChunk(Profile);
  File.insert(File.begin() + 33, Chunk.begin(), Chunk.end());
  kromel::testing::WriteBytes(FileName, File);
  return true;
}

}  // namespace kromel::fileio_test
