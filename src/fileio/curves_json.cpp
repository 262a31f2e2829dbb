#include "fileio/curves_json.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <exception>
#include <vector>

#include "colour/log_gamma.h"
#include "fileio/curve_file_support.h"
#include "foundation/error_sink.h"
#include "foundation/files.h"
#include "foundation/number_format.h"
#include "foundation/text_scan.h"

namespace kromel {

namespace {

// The array after the first Key, "[" and before the next "]".
std::string CurveArray(const std::string& Text, const std::string& Key) {
  return TextBeforeKey(TextAfterKey(TextAfterKey(Text, "\"" + Key + "\":"), "["), "]");
}

// Whether "Key" is followed by ":" and an array "[...]" of at least two
// numbers and nothing else.
bool WholeArray(const std::string& Text, const std::string& Key) {
  const size_t At = Text.find("\"" + Key + "\"");
  if (At == std::string::npos) return false;
  size_t P = Text.find_first_not_of(" \t\r\n", At + Key.size() + 2);
  if (P == std::string::npos || Text[P] != ':') return false;
  P = Text.find_first_not_of(" \t\r\n", P + 1);
  if (P == std::string::npos || Text[P] != '[') return false;
  const size_t End = Text.find(']', P);
  if (End == std::string::npos) return false;
  int32_t Count = 0;
  for (size_t From = P + 1;; ++Count) {
    const size_t Comma = std::min(Text.find(',', From), End);
    // Linear values 0..1.
    double V = 0;
    if (!CurveFileNumber(std::string_view(Text).substr(From, Comma - From), 0, 1, V)) return false;
    if (Comma == End) break;
    From = Comma + 1;
  }
  return Count + 1 >= 2;
}

}  // namespace

bool JSONParseCurve(const std::string& ArrayText, TEnvelopeDots& Curve) {
  int32_t I = 0;
  try {
    std::vector<float> Values;
    std::string Item;
    for (size_t P = 0; P <= ArrayText.size(); ++P) {
      const char C = P < ArrayText.size() ? ArrayText[P] : ',';
      if (C == '\n' || C == '\r' || C == ' ') continue;
      if (C != ',') {
        if (Item.size() < 20) Item += C;  // the number is read from the first 20 characters
        continue;
      }
      Values.push_back(StrToFloatLeading(Item));
      Item.clear();
    }
    if (Values.size() < 2) {
      ErrorMessageProc("Failed to read JSON curve: fewer than 2 values");
      return false;
    }
    for (float& V : Values) V = std::isnan(V) || V < 0 ? 0.0f : (V > 1 ? 1.0f : V);
    // The values spread evenly over 0..1; between two of them the curve
    // runs straight (in linear light).
    const int64_t Last = int64_t(Values.size()) - 1;
    std::vector<TCurveFilePoint> Points;
    for (I = 0; I <= 256; I += 4) {
      const int64_t K = Last * I / 256;
      const double F = double(Last * I % 256) / 256;
      float V = Values[size_t(K)];
      if (F > 0 && K < Last) V = float(double(V) + (double(Values[size_t(K + 1)]) - double(V)) * F);
      V = LinearToGammaProPhoto(V);
      Points.push_back({double(float(I) / 256.0f) * 16384.0, double(V) * 32768.0});
    }
    return SetCurveDots(Curve, CurveDotsFromPoints(Points, Curve.AllowNegative));
  } catch (const std::exception&) {
    ErrorMessageProc("Exception in JSONParseCurve, I=" + std::to_string(I));
    return false;
  }
}

bool LoadJSONCurves(const std::string& FileName, TEnvelopeDots& Red, TEnvelopeDots& Green,
                    TEnvelopeDots& Blue) {
  std::string Text;
  if (!LoadFileToString(FileName, Text)) {
    ErrorMessageProc("Failed to read JSON Curves from " + FileName);
    return false;
  }
  if (!CurveTextWithoutNul(FileName, Text)) return false;
  // All or nothing: a file that is not one object whose three arrays hold
  // numbers only changes no curve.
  const size_t First = Text.find_first_not_of(" \t\r\n");
  const size_t Last = Text.find_last_not_of(" \t\r\n");
  bool Whole = First != std::string::npos && Text[First] == '{' && Text[Last] == '}';
  for (const char* Key : {"RedTRC", "GreenTRC", "BlueTRC"})
    Whole = Whole && WholeArray(Text, Key);
  if (!Whole) {
    ReportDamagedCurveFile(FileName);
    return false;
  }
  const bool R = JSONParseCurve(CurveArray(Text, "RedTRC"), Red);
  const bool G = JSONParseCurve(CurveArray(Text, "GreenTRC"), Green);
  const bool B = JSONParseCurve(CurveArray(Text, "BlueTRC"), Blue);
  return R && G && B;
}

}  // namespace kromel
