// The curve model's drawing routine and its "EnvG" chunk.
#include <algorithm>
#include <cstring>
#include <exception>

#include "foundation/endian_bytes.h"
#include "foundation/byte_stream.h"
#include "foundation/error_sink.h"
#include "params/envelope_dots.h"
#include "params/envelope_math.h"
#include "platform/canvas.h"

namespace kromel {

namespace {

constexpr char EnvelopeChunkMagic[4] = {'E', 'n', 'v', 'G'};
constexpr int32_t EnvelopeChunkVersion = 1;
// This matches the 12-byte TCurveDotPoint: X, Y and Flags, in that order.
constexpr int32_t EnvelopeRecordSize = 12;

const char* const CorruptCurveText = "TEnvelopeDots.LoadFromStream - Error reading curve, file corrupt";

// Writes in little-endian byte order on any host.
void PutInt32(uint8_t* P, int32_t V) { StoreLE32(P, static_cast<uint32_t>(V)); }

}  // namespace

// ---------------------------------------------------------------------------
// Drawing

void TEnvelopeDots::Draw(TCanvas* Canvas, int32_t Left, int32_t Top, int32_t Width,
                         int32_t Height, int32_t Range, int32_t BaseOffset, bool ShowSelection,
                         bool Inactive, bool Bold) {
  // Range is a divisor below, so a zero Range draws nothing.
  if (Canvas == nullptr || Range == 0 || Width <= 0) return;
  const int64_t Base = int64_t(Top) + BaseOffset;
  // Base is the row for value 0. Example: Height 100, Range 32767 and value 32767 give Base - 100.
  const auto PY = [&](int64_t V) { return SatInt32(Base - int64_t(Height) * V / Range); };
  // Maps X 0..16384 onto Left..Left + Width.
  const auto PX = [&](int64_t X) { return SatInt32(Left + int64_t(Width) * X / EnvelopeMaxX); };
  const int32_t N = std::clamp(NumDots, 0, EnvelopeMaxDots);
  const TColor CurveColor = static_cast<TColor>(Color) & 0xFFFFFF;

  Canvas->Pen.Color = 0xFFFFFF;
  Canvas->Brush.Style = bsClear;
  Canvas->Pen.Style = Inactive ? psDot : psSolid;
  Canvas->Pen.Width = Bold && !Inactive ? 2 : 1;
  // Only a move: the pen starts at the left edge, at the height of dot 0.
  Canvas->MoveTo(Left, SatInt32(int64_t(PY(Dot(0).Y)) + 1));

  Canvas->Pen.Color = CurveColor;
  // Smooth and circular curves are drawn by sampling GetValue, which may first recalculate the
  // spline.
  if (Smooth != 0 || Circular) {
    // One point per pixel of the canvas's bitmap, which may be denser than
    // the units.
    const int64_t BL = Canvas->ToBitmap(Left), BW = std::max(Canvas->ToBitmapLength(Width), 1);
    const int64_t BBase = Canvas->ToBitmap(SatInt32(Base)), BH = Canvas->ToBitmapLength(Height);
    // BW + 1 samples are taken, so the last one lands at X = 16384.
    for (int64_t Px = 0; Px <= BW; ++Px) {
      const int64_t V = GetValue(static_cast<int32_t>(Px * EnvelopeMaxX / BW));
      Canvas->LineToBitmap(SatInt32(BL + Px), SatInt32(BBase - BH * V / Range));
    }
  } else {
    // A polyline runs through the dots, starting flat from the left edge, and then flat to the
    // right edge at the last dot's height.
    for (int32_t I = 0; I < N; ++I)
      Canvas->LineTo(PX(Dot(I).X), SatInt32(int64_t(PY(Dot(I).Y)) + 1));
    if (N > 0) Canvas->LineTo(SatInt32(int64_t(Left) + Width), SatInt32(int64_t(PY(Dot(N - 1).Y)) + 1));
  }

  // Dots are drawn white on an active curve and in the curve's colour on an inactive one.
  const TColor DotColor = Inactive ? CurveColor : 0xFFFFFF;
  Canvas->Pen.Color = DotColor;
  Canvas->Brush.Color = DotColor;
  Canvas->Brush.Style = bsSolid;
  for (int32_t I = 0; I < N; ++I) {
    const int32_t X = PX(Dot(I).X);
    const int32_t Y = SatInt32(int64_t(PY(Dot(I).Y)) + 1);
    Canvas->Rectangle(SatInt32(int64_t(X) - 3), SatInt32(int64_t(Y) - 3), SatInt32(int64_t(X) + 3),
                      SatInt32(int64_t(Y) + 3));
    // The selected dot gets a dotted grey vertical line across the whole height and a larger open
    // square.
    if (ShowSelection && I == SelectedDot) {
      // The dots drawn after the selected one keep this pen and brush.
      Canvas->Pen.Color = 0x909090;
      Canvas->Pen.Style = psDot;
      Canvas->Pen.Width = 1;
      Canvas->Brush.Style = bsClear;
      Canvas->MoveTo(X, Top);
      Canvas->LineTo(X, SatInt32(int64_t(Top) + Height));
      Canvas->Rectangle(SatInt32(int64_t(X) - 4), SatInt32(int64_t(Y) - 4),
                        SatInt32(int64_t(X) + 4), SatInt32(int64_t(Y) + 4));
    }
  }
}

// ---------------------------------------------------------------------------
// The "EnvG" chunk

bool TEnvelopeDots::SaveToStream(TByteStream& Stream) const {
  const int32_t N = std::clamp(NumDots, 0, EnvelopeMaxDots);
  try {
    uint8_t Head[8];
    std::memcpy(Head, EnvelopeChunkMagic, 4);
    PutInt32(Head + 4, 16);  // placeholder, patched below
    Stream.WriteBuffer(Head, 8);
    // P is where the body starts; the size field sits in the 4 bytes before it.
    const int64_t P = Stream.Position();
    // The buffer is large enough for the most dots: 12 + 131·12 = 1584 bytes.
    uint8_t Body[12 + EnvelopeMaxDots * EnvelopeRecordSize];
    PutInt32(Body, EnvelopeChunkVersion);
    PutInt32(Body + 4, N);
    PutInt32(Body + 8, EnvelopeRecordSize);
    for (int32_t I = 0; I < N; ++I) {
      uint8_t* R = Body + 12 + I * EnvelopeRecordSize;
      PutInt32(R, Dot(I).X);
      PutInt32(R + 4, Dot(I).Y);
      PutInt32(R + 8, Dot(I).Flags);
    }
    // Only N records are written, so the size field is 12 + 12·N. Example: two dots give 36.
    Stream.WriteBuffer(Body, 12 + int64_t(N) * EnvelopeRecordSize);
    const int64_t E = Stream.Position();
    uint8_t Size[4];
    PutInt32(Size, static_cast<int32_t>(E - P));
    if (!Stream.SetPosition(P - 4)) throw EStreamError("Stream seek error");
    Stream.WriteBuffer(Size, 4);
    // Returns to the end so that later writes follow the chunk.
    if (!Stream.SetPosition(E)) throw EStreamError("Stream seek error");
    return true;
  } catch (const std::exception& Error) {
    ErrorMessageProc(std::string("Exception in TEnvelopeDots.SaveToStream: ") + Error.what());
    return false;
  }
}

bool TEnvelopeDots::LoadFromStream(TByteStream& Stream) {
  // Start is the position of the magic, which the rewind returns to.
  const int64_t Start = Stream.Position();
  uint8_t Magic[4];
  if (Stream.Read(Magic, 4) != 4 || std::memcmp(Magic, EnvelopeChunkMagic, 4) != 0) {
    // As before: the four bytes are consumed.
    ErrorMessageProc(CorruptCurveText);
    return false;
  }
  // Corrupt input changes nothing: the curve stays as it was and the stream
  // goes back to the chunk's start, or past the chunk when its size field
  // can be trusted to skip it.
  const auto Refuse = [&](int64_t SizeField) {
    // Example: a size field of 36 skips to Start + 44. A field of -1 always rewinds to Start.
    const int64_t End = Start + 8 + SizeField;
    const bool Skippable = SizeField >= 12 && End <= Stream.Size();
    Stream.SetPosition(Skippable ? End : Start);
    ErrorMessageProc(CorruptCurveText);
    return false;
  };
  uint8_t Head[16];
  if (Stream.Read(Head, 16) != 16) return Refuse(-1);
  const int32_t SizeField = LoadLE32Signed(Head);
  const int32_t Version = LoadLE32Signed(Head + 4);
  const int32_t NewCount = LoadLE32Signed(Head + 8);
  const int32_t RecordSize = LoadLE32Signed(Head + 12);
  // Count and record size are checked, but the size field is not compared with them.
  if (NewCount < 0 || NewCount > EnvelopeMaxDots || RecordSize < 1 ||
      RecordSize > EnvelopeRecordSize)
    return Refuse(SizeField);
  const int64_t Bytes = int64_t(NewCount) * RecordSize;
  // All records must be present before any are read.
  if (Stream.Remaining() < Bytes) return Refuse(-1);
  // A newer version only gives a warning; loading goes on.
  if (Version > EnvelopeChunkVersion)
    ErrorMessageProc("EnvelopeGraphBoxVersion: loading data, saved with newer version. Loading may fail!");

  // Records are read over the current dots, so a shorter record leaves the
  // fields it does not cover as they were.
  TDotsArray NewDots = Dots;
  uint8_t Record[EnvelopeRecordSize];
  for (int32_t I = 0; I < NewCount; ++I) {
    if (Stream.Read(Record, RecordSize) != RecordSize) return Refuse(-1);
    uint8_t Merged[EnvelopeRecordSize];
    TCurveDotPoint& P = NewDots[static_cast<size_t>(I + 2)];
    // Example: with RecordSize 8, the Flags already in that slot survive.
    PutInt32(Merged, P.X);
    PutInt32(Merged + 4, P.Y);
    PutInt32(Merged + 8, P.Flags);
    std::memcpy(Merged, Record, static_cast<size_t>(RecordSize));
    // Any Int32 coordinates are taken: the curve's arithmetic is safe for them.
    P = {LoadLE32Signed(Merged), LoadLE32Signed(Merged + 4), LoadLE32Signed(Merged + 8)};
  }

  // Changed is measured against the dots currently held, even on an isolated curve, so such a
  // curve can still repaint and notify.
  bool Changed = NewCount != NumDots;
  for (int32_t I = 0; I < NewCount && !Changed; ++I) {
    const TCurveDotPoint& A = NewDots[static_cast<size_t>(I + 2)];
    const TCurveDotPoint& B = Dot(I);
    Changed = A.X != B.X || A.Y != B.Y || A.Flags != B.Flags;
  }
  // An isolated curve consumes the chunk and keeps its dots.
  if (!Isolate) {
    Dots = NewDots;
    NumDots = NewCount;
  }
  // Recalculates on every successful load, whether or not anything changed.
  CalcSpline();
  if (Changed) {
    Repaint();
    // The graph control is passed as the sender, not the curve.
    if (OnChange) OnChange(GraphControl);
  }
  return true;
}

}  // namespace kromel
