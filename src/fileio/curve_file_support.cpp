/*
 * Helpers shared by the curve and swatch file readers and writers. CurveFileNumber and
 * CurveValueFault check numbers against a format's scale, and the latter builds a message naming
 * the place and the text. ReportDamagedCurveFile and FormatCurveMessage build user messages. A
 * reader turns its points into dots with CurveDotsFromPoints (rounded, clamped, sorted, merged and
 * thinned) and hands them to SetCurveDots, which replaces a curve's dots and recalculates its
 * spline. The rest makes GUID texts and escapes text for XML.
 */
#include "fileio/curve_file_support.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <random>

#include "foundation/error_sink.h"
#include "foundation/number_format.h"
#include "params/envelope_math.h"
#include "platform/translate.h"

namespace kromel {

std::string TranslateCurveMessage(const char* Text) { return Text; }

bool CurveFileNumber(std::string_view S, double Lo, double Hi, double& Value) {
  // The accepted range reaches one whole span beyond each end; for Lo 0 and Hi 255 that is
  // -255..510.
  return ParseNumberInRange(S, Lo - (Hi - Lo), Hi + (Hi - Lo), Value);
}

std::string CurveValueFault(std::string_view Text, double Lo, double Hi, double Slack,
                            const std::string& Where, double& Value) {
  std::string Shown(Text);
  const size_t First = Shown.find_first_not_of(" \t\r\n");
  // The shown text is trimmed of surrounding whitespace; text that is all whitespace shows as
  // empty.
  Shown = First == std::string::npos ? std::string() : Shown.substr(First, Shown.find_last_not_of(" \t\r\n") + 1 - First);
  if (Shown.size() > 40) Shown = Shown.substr(0, 40) + "...";
  std::string Fault;
  // Value holds the parsed number whenever parsing succeeds, so a caller can clamp a value within
  // the slack to the nearer end.
  if (!ParseFiniteNumber(Text, Value))
    Fault = _("%s holds %s, which is not a number.");
  else if (!(Value >= Lo - Slack && Value <= Hi + Slack))
    Fault = _("%s holds %s, outside %s.");
  else
    return {};
  // The placeholders are filled in order: place, shown text, then the range, which only the
  // out-of-range message has. The range is printed truncated to integers.
  Fault.replace(Fault.find("%s"), 2, Where);
  Fault.replace(Fault.find("%s"), 2, Shown);
  if (const size_t At = Fault.find("%s"); At != std::string::npos)
    Fault.replace(At, 2, std::to_string(int64_t(Lo)) + ".." + std::to_string(int64_t(Hi)));
  return Fault;
}

void ReportDamagedCurveFile(const std::string& FileName, const std::string& Detail) {
  std::string Text = _("The curve file %s is damaged or incomplete; nothing was loaded.");
  Text.replace(Text.find("%s"), 2, FileName);
  ErrorMessageProc(Detail.empty() ? Text : Text + "\n" + Detail);
}

bool CurveTextWithoutNul(const std::string& FileName, const std::string& Text) {
  if (Text.find('\0') == std::string::npos) return true;
  ReportDamagedCurveFile(FileName);
  return false;
}

std::string FormatCurveMessage(const std::string& Text, int64_t Number, const std::string& Name) {
  std::string S = Text;
  const size_t D = S.find("%d");
  if (D != std::string::npos) S.replace(D, 2, std::to_string(Number));
  const size_t N = S.find("%s");
  if (N != std::string::npos) S.replace(N, 2, Name);
  return S;
}

namespace {

// Sorted by X (stable); a dot on the X of the one before replaces it, as
// AddDot does.
void OrderCurveDots(std::vector<TCurveDotPoint>& Dots) {
  // A stable sort keeps the file order among equal X, so that the later of two such dots is the
  // one kept below.
  std::stable_sort(Dots.begin(), Dots.end(),
                   [](const TCurveDotPoint& A, const TCurveDotPoint& B) { return A.X < B.X; });
  size_t Kept = 0;
  for (size_t I = 0; I < Dots.size(); ++I) {
    // For X 0, 5, 5, 9 the second 5 overwrites the first, leaving 0, 5, 9.
    if (Kept > 0 && Dots[Kept - 1].X == Dots[I].X) --Kept;
    Dots[Kept++] = Dots[I];
  }
  Dots.resize(Kept);
}

}  // namespace

std::vector<TCurveDotPoint> CurveDotsFromPoints(const std::vector<TCurveFilePoint>& Points,
                                                bool AllowNegative) {
  const int32_t MinY = AllowNegative ? -EnvelopeMaxY : 0;
  std::vector<TCurveDotPoint> Dots;
  Dots.reserve(Points.size());
  for (const TCurveFilePoint& P : Points)
    Dots.push_back({std::clamp(RoundToInt32(P.X), 0, EnvelopeMaxX),
                    std::clamp(RoundToInt32(P.Y), MinY, EnvelopeMaxY), 0});
  OrderCurveDots(Dots);
  const size_t N = Dots.size();
  if (N <= size_t(EnvelopeMaxDots)) return Dots;
  std::vector<TCurveDotPoint> Thinned;
  Thinned.reserve(size_t(EnvelopeMaxDots));
  for (size_t I = 0; I < size_t(EnvelopeMaxDots); ++I)
    Thinned.push_back(Dots[I * (N - 1) / size_t(EnvelopeMaxDots - 1)]);
  return Thinned;
}

bool SetCurveDots(TEnvelopeDots& Curve, std::vector<TCurveDotPoint> Dots) {
  // Files may list dots out of order or twice on one X; the spline needs
  // them ascending, and pushing a repeated X on would leave the range.
  OrderCurveDots(Dots);
  // This is checked before anything is written, so a refused list leaves the curve as it was.
  if (Dots.size() < 2 || Dots.size() > size_t(EnvelopeMaxDots)) return false;
  const int32_t N = int32_t(Dots.size());
  for (int32_t I = 0; I < N; ++I) Curve.Dot(I) = Dots[size_t(I)];
  Curve.NumDots = N;
  // The spline is rebuilt only after both the dots and NumDots are set, since it reads them.
  Curve.CalcSpline();
  return true;
}

std::string NewGUIDText(bool Dashes) {
  // One generator per thread, seeded once from random_device, so threads share no state.
  static thread_local std::mt19937_64 Random{std::random_device{}()};
  static const char Hex[] = "0123456789ABCDEF";
  const uint64_t Parts[2] = {Random(), Random()};
  std::string S;
  for (int I = 0; I < 32; ++I) {
    // Dashes go before digits 8, 12, 16 and 20, giving groups of 8-4-4-4-12. Each digit is the
    // next nibble of its 64-bit half, most significant first.
    if (Dashes && (I == 8 || I == 12 || I == 16 || I == 20)) S += '-';
    S += Hex[(Parts[I / 16] >> (4 * (15 - I % 16))) & 15];
  }
  return S;
}

std::string XMLEscapeText(const std::string& Text) {
  std::string S;
  for (char C : Text) {
    switch (C) {
      case '&': S += "&amp;"; break;
      case '<': S += "&lt;"; break;
      case '>': S += "&gt;"; break;
      case '"': S += "&quot;"; break;
      default: S += C;
    }
  }
  return S;
}

}  // namespace kromel
