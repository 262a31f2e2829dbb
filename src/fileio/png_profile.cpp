#include "fileio/png_profile.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/endian_bytes.h"

namespace kromel {

namespace {

constexpr std::array<uint8_t, 8> PngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The zlib stream Packed inflated, at most Limit bytes; empty when it does
// not inflate to its end within that.
std::vector<uint8_t> Inflated(const std::vector<uint8_t>& Packed, int64_t Limit) {
  z_stream Z{};
  if (inflateInit(&Z) != Z_OK) return {};
  std::vector<uint8_t> Out;
  Z.next_in = const_cast<Bytef*>(Packed.data());
  Z.avail_in = uInt(Packed.size());
  int Result = Z_OK;
  while (Result == Z_OK) {
    if (int64_t(Out.size()) >= Limit) break;
    const size_t At = Out.size();
    Out.resize(size_t(std::min<int64_t>(Limit, int64_t(At) + 65536)));
    Z.next_out = Out.data() + At;
    Z.avail_out = uInt(Out.size() - At);
    Result = inflate(&Z, Z_NO_FLUSH);
    Out.resize(Out.size() - Z.avail_out);
    if (Result == Z_BUF_ERROR && Z.avail_in == 0) break;
    if (Result == Z_BUF_ERROR) Result = Z_OK;
  }
  inflateEnd(&Z);
  if (Result != Z_STREAM_END) return {};
  return Out;
}

}  // namespace

std::vector<uint8_t> PngEmbeddedProfile(const TReadAt& Read, int64_t Size) {
  std::array<uint8_t, 8> Head{};
  if (Size < 8 || !Read(0, Head.data(), 8) || Head != PngSignature) return {};
  int64_t Pos = 8;
  while (Pos + 12 <= Size) {
    uint8_t Chunk[8];
    if (!Read(Pos, Chunk, 8)) return {};
    const int64_t Length = LoadBE32(Chunk);
    if (Length > Size - Pos - 12) return {};
    if (std::memcmp(Chunk + 4, "IDAT", 4) == 0 || std::memcmp(Chunk + 4, "IEND", 4) == 0) return {};
    if (std::memcmp(Chunk + 4, "iCCP", 4) == 0) {
      // Type and data under the CRC; name, a zero, the method (0), the stream.
      std::vector<uint8_t> Body(size_t(Length) + 4);
      std::memcpy(Body.data(), Chunk + 4, 4);
      uint8_t Crc[4];
      if (!Read(Pos + 8, Body.data() + 4, Length) || !Read(Pos + 8 + Length, Crc, 4)) return {};
      if (crc32(0, Body.data(), uInt(Body.size())) != LoadBE32(Crc)) return {};
      const auto Zero = std::find(Body.begin() + 4, Body.end(), uint8_t(0));
      if (Zero == Body.end() || Zero + 1 == Body.end() || *(Zero + 1) != 0) return {};
      const std::vector<uint8_t> Packed(Zero + 2, Body.end());
      std::vector<uint8_t> Profile = Inflated(Packed, MaxPngProfileBytes);
      if (Profile.size() < 132 || LoadBE32(Profile.data()) != Profile.size()) return {};
      return Profile;
    }
    Pos += 12 + Length;
  }
  return {};
}

}  // namespace kromel
