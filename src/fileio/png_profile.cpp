/*
 * Walks a PNG's chunks through a caller-supplied reader, without decoding the image, to pull out
 * the zlib-packed ICC profile of its iCCP chunk. FreeImage supplies the CRC and inflate routines,
 * and any read failure or malformed length ends the scan with an empty result.
 */
#include "fileio/png_profile.h"

#include <FreeImage.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/endian_bytes.h"
#include "platform/translate.h"

namespace kromel {

namespace {

constexpr std::array<uint8_t, 8> PngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The zlib stream Packed inflated, at most Limit bytes; empty when it does
// not inflate whole within that (the image library's own zlib).
std::vector<uint8_t> Inflated(std::vector<uint8_t>& Packed, int64_t Limit) {
  // Out starts at Limit bytes and is shrunk to the count FreeImage_ZLibUncompress returns, which
  // is 0 on failure.
  std::vector<uint8_t> Out(static_cast<size_t>(Limit));
  const DWORD Size = FreeImage_ZLibUncompress(Out.data(), DWORD(Out.size()), Packed.data(), DWORD(Packed.size()));
  Out.resize(Size);
  return Out;
}

}  // namespace

std::vector<uint8_t> PngEmbeddedProfile(const TReadAt& Read, int64_t Size, std::string* Damage) {
  const auto Damaged = [Damage]() -> std::vector<uint8_t> {
    if (Damage != nullptr) *Damage = _("its iCCP chunk is damaged");
    return {};
  };
  std::array<uint8_t, 8> Head{};
  if (Size < 8 || !Read(0, Head.data(), 8) || Head != PngSignature) return {};
  int64_t Pos = 8;
  // Each chunk needs 12 bytes besides its data: length, type and CRC.
  while (Pos + 12 <= Size) {
    uint8_t Chunk[8];
    if (!Read(Pos, Chunk, 8)) return {};
    const int64_t Length = LoadBE32(Chunk);
    // Written as a subtraction so that a huge length cannot overflow Pos.
    if (Length > Size - Pos - 12) return {};
    // iCCP must precede the image data, so the scan stops at the first IDAT or at IEND.
    if (std::memcmp(Chunk + 4, "IDAT", 4) == 0 || std::memcmp(Chunk + 4, "IEND", 4) == 0) return {};
    if (std::memcmp(Chunk + 4, "iCCP", 4) == 0) {
      // Type and data under the CRC; name, a zero, the method (0), the stream.
      std::vector<uint8_t> Body(size_t(Length) + 4);
      std::memcpy(Body.data(), Chunk + 4, 4);
      uint8_t Crc[4];
      if (!Read(Pos + 8, Body.data() + 4, Length) || !Read(Pos + 8 + Length, Crc, 4)) return {};
      // The CRC covers type and data, which is why Body begins with the 4 type bytes.
      if (FreeImage_ZLibCRC32(0, Body.data(), DWORD(Body.size())) != LoadBE32(Crc)) return Damaged();
      const auto Zero = std::find(Body.begin() + 4, Body.end(), uint8_t(0));
      // The name runs to the first zero, and the byte after it is the compression method; only 0
      // is accepted.
      if (Zero == Body.end() || Zero + 1 == Body.end() || *(Zero + 1) != 0) return Damaged();
      std::vector<uint8_t> Packed(Zero + 2, Body.end());
      std::vector<uint8_t> Profile = Inflated(Packed, MaxPngProfileBytes);
      if (Profile.empty()) return Damaged();
      return Profile;
    }
    Pos += 12 + Length;
  }
  return {};
}

}  // namespace kromel
