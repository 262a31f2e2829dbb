/*
 * Turns a server's answer into plain text for display and checks a web address's scheme.
 * Utf8Length validates one UTF-8 sequence at a time, so PlainServerText can replace bad bytes
 * while it counts characters.
 */
#include "foundation/web_text.h"

#include <cctype>
#include <cstdint>

namespace kromel {

namespace {

// Length of the UTF-8 sequence starting at S[I], 0 when it is not valid.
std::size_t Utf8Length(const std::string& S, std::size_t I) {
  const auto B = [&](std::size_t K) { return static_cast<unsigned char>(S[K]); };
  const unsigned char C = B(I);
  std::size_t N = 0;
  uint32_t Min = 0;
  if (C < 0x80) return 1;
  if ((C & 0xE0) == 0xC0) N = 2, Min = 0x80;
  else if ((C & 0xF0) == 0xE0) N = 3, Min = 0x800;
  else if ((C & 0xF8) == 0xF0) N = 4, Min = 0x10000;
  else return 0;
  if (I + N > S.size()) return 0;
  uint32_t V = C & (0x7F >> N);
  for (std::size_t K = 1; K < N; ++K) {
    if ((B(I + K) & 0xC0) != 0x80) return 0;
    V = (V << 6) | (B(I + K) & 0x3F);
  }
  // Rejects overlong forms, values above U+10FFFF and surrogates: C0 80 decodes to 0, which is
  // below Min 0x80, so the result is 0.
  if (V < Min || V > 0x10FFFF || (V >= 0xD800 && V <= 0xDFFF)) return 0;
  return N;
}

}  // namespace

std::string PlainServerText(const std::string& Input) {
  constexpr int Limit = 300;
  // Markup goes first: a message box would render it.
  std::string Text;
  for (std::size_t I = 0; I < Input.size(); ++I) {
    if (Input[I] == '<') {
      // A '<' is dropped with its tag only when a '>' comes before any other '<': "a<b<c>" keeps
      // the first '<' and becomes "a<b".
      const std::size_t E = Input.find_first_of("<>", I + 1);
      if (E != std::string::npos && Input[E] == '>') {
        I = E;
        continue;
      }
    }
    Text += Input[I];
  }
  std::string Out;
  int Count = 0;
  // Count counts characters, each invalid byte as one, so the limit caps code points rather than
  // bytes.
  for (std::size_t I = 0; I < Text.size() && Count < Limit; ++Count) {
    const std::size_t N = Utf8Length(Text, I);
    if (N == 0) {
      Out += '?';
      ++I;
      continue;
    }
    const unsigned char C = static_cast<unsigned char>(Text[I]);
    if (N == 1 && (C < 32 || C == 127) && C != '\n' && C != '\t')
      Out += ' ';
    else
      Out.append(Text, I, N);
    I += N;
  }
  return Out;
}

bool IsHttpsUrl(const std::string& Url) {
  if (Url.size() < 8) return false;
  std::string Scheme = Url.substr(0, 8);
  for (char& C : Scheme) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Scheme == "https://";
}

}  // namespace kromel
