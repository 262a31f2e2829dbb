// The ICC profile of a PNG's iCCP chunk, read from the file's bytes: the
// image library's PNG decoder leaves it out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fileio/image_file_checks.h"

namespace kromel {

// Largest profile taken (inflated), as the PNG reference decoder's limit.
inline constexpr int64_t MaxPngProfileBytes = 8000000;

// The inflated bytes of the iCCP chunk before the first IDAT, whole or not
// as a profile (the caller checks them); empty when the data is no PNG, has
// no such chunk, or the chunk is damaged (a bad CRC, a stream that does not
// inflate, or more than MaxPngProfileBytes). For a damaged chunk Damage,
// when given, says so in the user's words.
std::vector<uint8_t> PngEmbeddedProfile(const TReadAt& Read, int64_t Size, std::string* Damage = nullptr);

}  // namespace kromel
