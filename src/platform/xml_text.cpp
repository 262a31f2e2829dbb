/*
 * Walks the text as UTF-8, one byte for ASCII and a whole sequence otherwise, and stops at the
 * first byte that XML 1.0 cannot carry.
 */
#include "platform/xml_text.h"

#include <cstdint>

namespace kromel {

size_t FirstByteXmlCannotCarry(const std::string& Text) {
  const auto* P = reinterpret_cast<const unsigned char*>(Text.data());
  const size_t N = Text.size();
  for (size_t I = 0; I < N;) {
    const unsigned char C = P[I];
    if (C < 0x80) {
      if (C < 0x20 && C != '\t' && C != '\n' && C != '\r') return I;
      ++I;
      continue;
    }
    int Len = 0;
    uint32_t Code = 0;
    // The lead bytes 80 to C1 and F5 to FF can never start a valid sequence, so they fail at once.
    if (C >= 0xC2 && C <= 0xDF) Len = 2, Code = C & 0x1F;
    else if (C >= 0xE0 && C <= 0xEF) Len = 3, Code = C & 0x0F;
    else if (C >= 0xF0 && C <= 0xF4) Len = 4, Code = C & 0x07;
    else return I;
    if (I + size_t(Len) > N) return I;
    for (int K = 1; K < Len; ++K) {
      if ((P[I + size_t(K)] & 0xC0) != 0x80) return I;
      Code = (Code << 6) | (P[I + size_t(K)] & 0x3F);
    }
    // Overlong forms fail here: E0 80 80 decodes to 0, which is below the three-byte minimum
    // 0x800.
    const uint32_t Least = Len == 2 ? 0x80 : (Len == 3 ? 0x800 : 0x10000);
    if (Code < Least || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF) || Code == 0xFFFE ||
        Code == 0xFFFF)
      return I;
    I += size_t(Len);
  }
  return std::string::npos;
}

}  // namespace kromel
