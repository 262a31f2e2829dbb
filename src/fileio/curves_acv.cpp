/*
 * Reads and writes Photoshop .acv curve files. LoadACVCurves reads at most the bytes a valid file
 * can need and checks the header. It reads each wanted curve with ReadACVCurve into a temporary,
 * and only when all have been read does it set the curves through SetCurveDots, so a failure
 * changes nothing. SaveACVCurves checks every given curve before it builds the bytes with
 * WriteACVCurve and writes them in one call.
 */
#include "fileio/curves_acv.h"

#include <algorithm>
#include <array>

#include "fileio/curve_file_support.h"
#include "foundation/error_sink.h"
#include "foundation/files.h"
#include "platform/system_error_text.h"
#include "platform/translate.h"

namespace kromel {

namespace {

// The header's count is below 16: no file needs more than this.
constexpr int64_t ACVMaxFileBytes = 4 + 15 * (2 + 4 * ACVMaxReadPoints);

// A big-endian 16-bit word; the caller has already made sure that both bytes exist.
uint32_t ReadWordBE(const std::vector<uint8_t>& Bytes, size_t Pos) {
  return uint32_t(Bytes[Pos]) << 8 | Bytes[Pos + 1];
}

void AppendWordBE(std::vector<uint8_t>& Bytes, uint32_t V) {
  Bytes.push_back(uint8_t(V >> 8));
  Bytes.push_back(uint8_t(V));
}

}  // namespace

bool ReadACVCurve(const std::vector<uint8_t>& Bytes, size_t& Pos, std::vector<TCurveDotPoint>& Dots,
                  std::string* Fault) {
  if (Pos + 2 > Bytes.size()) return false;
  const uint32_t N = ReadWordBE(Bytes, Pos);
  // The bounds check covers the count word and all N four-byte points before any point is read;
  // for N = 3 that needs Pos + 14 bytes.
  if (N < 2 || N > uint32_t(ACVMaxReadPoints) || Pos + 2 + 4 * size_t(N) > Bytes.size()) return false;
  Pos += 2;
  Dots.clear();
  for (uint32_t I = 0; I < N; ++I, Pos += 4) {
    // Both 0..255 (the words are signed: 0x8000 is -32768).
    const uint32_t Output = ReadWordBE(Bytes, Pos);
    const uint32_t Input = ReadWordBE(Bytes, Pos + 2);
    // An out-of-range word is shown signed, so 0xFFFF reads as -1.
    if (Output > 255 || Input > 255) {
      if (Fault != nullptr) {
        *Fault = std::to_string(int16_t(Output)) + "," + std::to_string(int16_t(Input));
      }
      return false;
    }
    // Inputs scale to 0..16384 and outputs to 0..32767, truncated; input 128 becomes 8224 and
    // output 128 becomes 16447.
    Dots.push_back({int32_t(Input * 16384 / 255), int32_t(Output * 32767 / 255), 0});
  }
  // Every point on one input is no curve.
  for (const TCurveDotPoint& D : Dots)
    if (D.X != Dots.front().X) return true;
  // Any input that differs from the first one makes this a curve. With two distinct inputs, at
  // least two dots survive the merge in SetCurveDots.
  return false;
}

bool LoadACVCurves(const std::string& FileName, TEnvelopeDots* Master, TEnvelopeDots* Red,
                   TEnvelopeDots* Green, TEnvelopeDots* Blue) {
  std::vector<uint8_t> Bytes;
  int64_t Size = -1;
  LoadFileToBuffer(FileName, Bytes, Size, ACVMaxFileBytes);
  if (Size < 0) {
    ErrorMessageProc("LoadACVCurves failed - file " + FileName + " can't be loaded");
    return false;
  }
  // The buffer is cut to the smaller of the reported size and the bound, which is 4 + 15 * 202 =
  // 3034 bytes.
  Bytes.resize(size_t(std::min(Size, ACVMaxFileBytes)));
  if (Bytes.size() < 4) {
    ErrorMessageProc("LoadACVCurves failed - file " + FileName + " seems to be empty");
    return false;
  }
  // The version word must be 4. The count's high byte must be zero and its low byte below 16.
  if (Bytes[0] != 0 || Bytes[1] != 4 || Bytes[2] != 0 || Bytes[3] >= 16) {
    ErrorMessageProc("LoadACVCurves failed - file " + FileName + " can't be loaded");
    return false;
  }
  const uint32_t FileCurves = Bytes[3];
  const std::array<TEnvelopeDots*, 4> Curves = {Master, Red, Green, Blue};
  std::array<std::vector<TCurveDotPoint>, 4> Read;
  std::array<bool, 4> Have{};
  size_t Pos = 4;
  uint32_t Consumed = 0;
  for (size_t K = 0; K < Curves.size(); ++K) {
    // A null curve takes nothing from the file. Once the file's announced count is used up, the
    // curves left keep their dots.
    if (Curves[K] == nullptr || Consumed >= FileCurves) continue;
    std::string Fault;
    // Fault is filled only for a point outside 0..255; a bad count or too few bytes gives the
    // generic message.
    if (!ReadACVCurve(Bytes, Pos, Read[K], &Fault)) {
      if (!Fault.empty()) {
        // The curve number is its 1-based place in the file, not its slot among master, red, green
        // and blue.
        ReportDamagedCurveFile(FileName, FormatCurveMessage(_("Curve %d has a point (output,input) at %s, outside 0..255."),
                                                            int64_t(Consumed) + 1, Fault));
        return false;
      }
      ErrorMessageProc("LoadACVCurves failed - curve from file " + FileName + " can't be loaded");
      return false;
    }
    Have[K] = true;
    ++Consumed;
  }
  // A file of no curves loads nothing.
  if (Consumed == 0) {
    ReportDamagedCurveFile(FileName);
    return false;
  }
  for (size_t K = 0; K < Curves.size(); ++K)
    if (Have[K]) SetCurveDots(*Curves[K], Read[K]);
  return true;
}

bool WriteACVCurve(std::vector<uint8_t>& Bytes, const TEnvelopeDots& Curve) {
  const int32_t N = Curve.NumDots;
  if (N < 2 || N > ACVMaxReadPoints) {
    ErrorMessageProc("SaveACVCurves failed - wrong number of points");
    return false;
  }
  AppendWordBE(Bytes, uint32_t(N));
  for (int32_t I = 0; I < N; ++I) {
    const TCurveDotPoint& D = Curve.Dot(I);
    // A negative Y is clamped to 0. 32767 / 128 gives 255, and 16447 / 128 gives 128, the output
    // it was read from.
    const int32_t Output = std::clamp(D.Y, 0, EnvelopeMaxY) / 128;
    // Nearest, halves down: every input the reader gives writes back as it was.
    const int32_t Input = int32_t((int64_t(std::clamp(D.X, 0, EnvelopeMaxX)) * 255 + 8191) / 16384);
    AppendWordBE(Bytes, uint32_t(Output));
    AppendWordBE(Bytes, uint32_t(Input));
  }
  return true;
}

bool SaveACVCurves(const std::string& FileName, const TEnvelopeDots* Master,
                   const TEnvelopeDots* Red, const TEnvelopeDots* Green, const TEnvelopeDots* Blue) {
  if (Master == nullptr) {
    ErrorMessageProc("SaveACVCurves failed - no master curve");
    return false;
  }
  const std::array<const TEnvelopeDots*, 4> Curves = {Master, Red, Green, Blue};
  static const char* const Names[4] = {
      "Can not save Curves to ACV: Master curve contains %d points, while ACV format allows not more than 19. Please remove some points and try again",
      "Can not save Curves to ACV: Red curve contains %d points, while ACV format allows not more than 19. Please remove some points and try again",
      "Can not save Curves to ACV: Green curve contains %d points, while ACV format allows not more than 19. Please remove some points and try again",
      "Can not save Curves to ACV: Blue curve contains %d points, while ACV format allows not more than 19. Please remove some points and try again"};
  uint32_t Given = 0;
  // Every count is checked before any byte is built, so an error leaves no file.
  for (size_t K = 0; K < Curves.size(); ++K) {
    if (Curves[K] == nullptr) continue;
    ++Given;
    if (Curves[K]->NumDots > ACVMaxSavePoints) {
      ErrorMessageProc(FormatCurveMessage(TranslateCurveMessage(Names[K]), Curves[K]->NumDots, ""));
      return false;
    }
    if (Curves[K]->NumDots < 2) {
      ErrorMessageProc("SaveACVCurves failed - wrong number of points");
      return false;
    }
  }
  std::vector<uint8_t> Bytes;
  AppendWordBE(Bytes, 4);
  // The header is version 4 and then the number of non-null curves, which are written in the order
  // master, red, green, blue.
  AppendWordBE(Bytes, Given);
  for (const TEnvelopeDots* C : Curves)
    if (C != nullptr) WriteACVCurve(Bytes, *C);
  if (!SaveBufferToFile(FileName, Bytes.data(), int64_t(Bytes.size()))) {
    ErrorMessageProc("Can not create " + FileName + SystemErrorSuffix(LastWriteError()));
    return false;
  }
  return true;
}

}  // namespace kromel
