/*
 * Loads three tone curves from a JSON file, all or nothing. TJSONCurveText first checks the whole
 * text byte by byte and keeps the text inside the brackets of each array member of the top object.
 * LoadJSONCurves then requires RedTRC, GreenTRC and BlueTRC exactly once each and checks every
 * array with CurveArrayFault before any curve is touched. Only then does JSONParseCurve turn each
 * array into dots: values are clamped to 0..1, sampled at 65 evenly spaced points, gamma-encoded
 * and handed to SetCurveDots.
 */
#include "fileio/curves_json.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "colour/log_gamma.h"
#include "fileio/curve_file_support.h"
#include "foundation/error_sink.h"
#include "foundation/files.h"
#include "foundation/number_format.h"
#include "platform/translate.h"

namespace kromel {

namespace {

// One JSON text read strictly: blanks, objects, arrays, strings (escapes
// checked), true, false, null and numbers (with the leading "+" and ".5"
// other writers give). The top object's members whose values are arrays
// keep the text inside their brackets. False at the first byte that is
// not JSON, kept in At.
class TJSONCurveText {
public:
  explicit TJSONCurveText(std::string_view Text) : T(Text) {}

  // The text must open, after blanks, with an object, and only blanks may follow it; on failure At
  // is left where reading stopped, for FaultLine.
  bool Whole() {
    Blanks();
    if (Peek() != '{' || !Value(0)) return false;
    Blanks();
    return At == T.size();
  }
  // The line of the first byte that is not JSON.
  int64_t FaultLine() const { return 1 + std::count(T.begin(), T.begin() + std::ptrdiff_t(std::min(At, T.size())), '\n'); }
  // Top-level key and array text, in the file's order.
  const std::vector<std::pair<std::string, std::string>>& Arrays() const { return TopArrays; }

private:
  static constexpr int MaxDepth = 64;
  std::string_view T;
  // Read position; after a failure it marks the byte that could not be read.
  size_t At = 0;
  // Filled by Object only at depth 1, that is, for members of the top object.
  std::vector<std::pair<std::string, std::string>> TopArrays;

  char Peek() const { return At < T.size() ? T[At] : '\0'; }
  void Blanks() {
    while (At < T.size() && (T[At] == ' ' || T[At] == '\t' || T[At] == '\r' || T[At] == '\n')) ++At;
  }
  static bool Hex(char C) { return (C >= '0' && C <= '9') || ((C | 0x20) >= 'a' && (C | 0x20) <= 'f'); }
  bool String(std::string* Out) {
    if (Peek() != '"') return false;
    const size_t From = ++At;
    while (At < T.size()) {
      const char C = T[At];
      if (C == '"') {
        if (Out != nullptr) *Out = std::string(T.substr(From, At - From));
        ++At;
        return true;
      }
      if (static_cast<unsigned char>(C) < 0x20) return false;
      ++At;
      if (C != '\\') continue;
      const char E = Peek();
      if (E == 'u') {
        // At is on the 'u', so T[At+1..At+4] are checked; At += 5 then steps past the 'u' and the
        // four digits.
        for (int I = 1; I <= 4; ++I)
          if (At + size_t(I) >= T.size() || !Hex(T[At + size_t(I)])) return false;
        At += 5;
      } else if (E != '\0' && std::string_view("\"\\/bfnrt").find(E) != std::string_view::npos) {
        ++At;
      } else {
        return false;
      }
    }
    return false;
  }
  // Takes the longest run of number characters and lets ParseFiniteNumber judge it. On failure At
  // goes back to the run's start, so FaultLine points at the number. Any unexpected first byte
  // also ends up here, with an empty run.
  bool Number() {
    const size_t From = At;
    while (At < T.size() && ((T[At] >= '0' && T[At] <= '9') || T[At] == '.' || T[At] == '+' || T[At] == '-' ||
                             T[At] == 'e' || T[At] == 'E'))
      ++At;
    double V = 0;
    if (ParseFiniteNumber(T.substr(From, At - From), V)) return true;
    At = From;
    return false;
  }
  bool Word(std::string_view W) {
    if (T.substr(At, W.size()) != W) return false;
    At += W.size();
    return true;
  }
  bool Value(int Depth) {
    Blanks();
    // Nesting is capped at 64 levels, so deeply nested input cannot drive the recursion
    // arbitrarily deep.
    if (Depth > MaxDepth) return false;
    const char C = Peek();
    if (C == '{') return Object(Depth + 1);
    if (C == '[') return Array(Depth + 1);
    if (C == '"') return String(nullptr);
    if (C == 't') return Word("true");
    if (C == 'f') return Word("false");
    if (C == 'n') return Word("null");
    return Number();
  }
  bool Array(int Depth) {
    ++At;
    Blanks();
    // The comma operator steps past the ']' and then returns true.
    if (Peek() == ']') return ++At, true;
    for (;;) {
      if (!Value(Depth)) return false;
      Blanks();
      if (Peek() == ']') return ++At, true;
      if (Peek() != ',') return false;
      ++At;
    }
  }
  bool Object(int Depth) {
    ++At;
    Blanks();
    if (Peek() == '}') return ++At, true;
    for (;;) {
      Blanks();
      std::string Key;
      if (!String(&Key)) return false;
      Blanks();
      if (Peek() != ':') return false;
      ++At;
      Blanks();
      const size_t From = At;
      // Noted before Value moves At past the array.
      const bool IsArray = Peek() == '[';
      if (!Value(Depth)) return false;
      // From is on the '[' and At is just past the ']', so the brackets are dropped. Example:
      // "[0,1]" with From 10 leaves At at 15, and substr(11, 3) gives "0,1".
      if (Depth == 1 && IsArray) TopArrays.emplace_back(Key, std::string(T.substr(From + 1, At - From - 2)));
      Blanks();
      if (Peek() == '}') return ++At, true;
      if (Peek() != ',') return false;
      ++At;
    }
  }
};

// Why the array of Key is no curve, empty when it is one: two or more
// numbers of the linear scale 0..1.
std::string CurveArrayFault(const std::string& Key, const std::string& Array) {
  // Splits the array on commas and checks each item with CurveValueFault against 0..1, within
  // 1e-6; the first bad item's message is returned. An array holding only blanks counts zero
  // items. Example: " 0, 0.5 ,1" gives three items.
  int32_t Count = 0;
  if (Array.find_first_not_of(" \t\r\n") != std::string::npos)
    for (size_t From = 0; From <= Array.size(); ++Count) {
      const size_t Comma = std::min(Array.find(',', From), Array.size());
      double V = 0;
      const std::string Fault =
          CurveValueFault(std::string_view(Array).substr(From, Comma - From), 0, 1, 1e-6, Key, V);
      if (!Fault.empty()) return Fault;
      From = Comma + 1;
    }
  if (Count >= 2) return {};
  std::string Fault = _("%s holds fewer than 2 values.");
  Fault.replace(Fault.find("%s"), 2, Key);
  return Fault;
}

}  // namespace

bool JSONParseCurve(const std::string& ArrayText, TEnvelopeDots& Curve) {
  int32_t I = 0;
  try {
    std::vector<float> Values;
    std::string Item;
    for (size_t P = 0; P <= ArrayText.size(); ++P) {
      // A comma stands in after the last character, so the last item is also pushed.
      const char C = P < ArrayText.size() ? ArrayText[P] : ',';
      // Only line breaks and spaces are dropped; every other character goes into the item.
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
    // NaN and negative values become 0, values above 1 become 1.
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
      // Encoded only after interpolating, so the straight run between values lies in linear light.
      V = LinearToGammaProPhoto(V);
      // X is mapped onto 0..16384 and Y is scaled by 32768.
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
  // All or nothing: a file that is not one JSON object holding each of
  // the three arrays once, of numbers within 0..1, changes no curve.
  TJSONCurveText Json(Text);
  if (!Json.Whole()) {
    ReportDamagedCurveFile(FileName, FormatCurveMessage(_("Line %d is not valid JSON."), Json.FaultLine(), ""));
    return false;
  }
  std::string Arrays[3];
  const char* const Keys[3] = {"RedTRC", "GreenTRC", "BlueTRC"};
  for (size_t K = 0; K < 3; ++K) {
    int32_t Found = 0;
    // Found counts every member with this key; only the first one is kept, and a second one is
    // refused below.
    for (const auto& [Key, Array] : Json.Arrays())
      if (Key == Keys[K] && Found++ == 0) Arrays[K] = Array;
    std::string Fault;
    if (Found != 1) {
      Fault = Found == 0 ? _("It holds no array %s.") : _("It holds the array %s more than once.");
      Fault.replace(Fault.find("%s"), 2, Keys[K]);
    } else {
      Fault = CurveArrayFault(Keys[K], Arrays[K]);
    }
    if (!Fault.empty()) {
      ReportDamagedCurveFile(FileName, Fault);
      return false;
    }
  }
  // All three are parsed even when one fails; the result is true only if all three succeed.
  const bool R = JSONParseCurve(Arrays[0], Red);
  const bool G = JSONParseCurve(Arrays[1], Green);
  const bool B = JSONParseCurve(Arrays[2], Blue);
  return R && G && B;
}

}  // namespace kromel
