// The dot-grid model: the dot record, sizing, layouts, lookup and the
// "DGRD" chunk.
#include "params/dot_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <numbers>
#include <string>

#include "foundation/byte_stream.h"
#include "foundation/messages.h"
#include "foundation/utf16.h"
#include "params/envelope_math.h"
#include "platform/canvas.h"

namespace kromel {

namespace {

// The four bytes that open every grid chunk; LoadFromStream compares them first and, on a mismatch
// or short read, puts the stream back where it started.
constexpr char GridChunkMagic[4] = {'D', 'G', 'R', 'D'};
// Written as the first typed integer after the magic; LoadFromStream reads it and discards the
// value, so only its type code must be valid.
constexpr int32_t GridChunkHeader = 16;
// The version SaveToStream writes. A reader sees a higher one with a warning and still goes on;
// one below 2 has no layout flag or ranges in the chunk.
constexpr int32_t GridChunkVersion = 2;
// One full turn, used both to place circular spokes and to turn an angle back into a spoke index.
constexpr double TwoPi = 2.0 * std::numbers::pi;

// Typed value codes of the chunk.
constexpr uint8_t TypeInt8 = 0x02;
constexpr uint8_t TypeInt16 = 0x03;
constexpr uint8_t TypeInt32 = 0x04;
constexpr uint8_t TypeString8 = 0x06;
constexpr uint8_t TypeFalse = 0x08;
constexpr uint8_t TypeTrue = 0x09;
constexpr uint8_t TypeLString8 = 0x0C;
// The five text codes SkipText accepts: the two 16-bit forms count two bytes per unit, String8 has
// a one-byte length and the others a four-byte length.
constexpr uint8_t TypeWString = 0x12;
constexpr uint8_t TypeUtf8String = 0x14;
constexpr uint8_t TypeUString = 0x15;

// Least significant byte first whatever the host byte order, because the value is taken apart by
// shifts rather than copied.
void PutLE32(uint8_t* P, uint32_t V) {
  for (int I = 0; I < 4; ++I) P[I] = static_cast<uint8_t>(V >> (8 * I));
}

// The inverse of PutLE32: bytes 0x01, 0x02, 0, 0 give 0x0201 = 513.
uint32_t GetLE32(const uint8_t* P) {
  return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

// The float's bit pattern is moved through memcpy into an integer and stored little-endian, so
// GetFloat gets back exactly the same bits.
void PutFloat(uint8_t* P, float V) {
  uint32_t U;
  std::memcpy(&U, &V, 4);
  PutLE32(P, U);
}

float GetFloat(const uint8_t* P) {
  const uint32_t U = GetLE32(P);
  float V;
  std::memcpy(&V, &U, 4);
  return V;
}

// Appends the low Bytes bytes of V; a negative value cast to uint32 is two's complement, so one
// byte of -1 is 0xFF.
void AppendLE(std::string& S, uint32_t V, int Bytes) {
  for (int I = 0; I < Bytes; ++I) S += static_cast<char>((V >> (8 * I)) & 0xFF);
}

// An integer in the shortest of the three typed forms.
void AppendInteger(std::string& S, int32_t V) {
  // E.g. -5 becomes TypeInt8 followed by 0xFB, 200 becomes TypeInt16 followed by 0xC8 0x00, and
  // 70000 needs the four-byte form; Integer() sign-extends each form back.
  if (V >= -128 && V <= 127) {
    S += static_cast<char>(TypeInt8);
    AppendLE(S, static_cast<uint32_t>(V), 1);
  } else if (V >= -32768 && V <= 32767) {
    S += static_cast<char>(TypeInt16);
    AppendLE(S, static_cast<uint32_t>(V), 2);
  } else {
    S += static_cast<char>(TypeInt32);
    AppendLE(S, static_cast<uint32_t>(V), 4);
  }
}

// Reads typed values; any mismatch or shortage throws.
class TTypedReader {
public:
  // Holds a reference, so the stream must outlive the reader.
  explicit TTypedReader(TByteStream& Stream) : S(Stream) {}

  uint8_t Byte() {
    uint8_t B;
    S.ReadBuffer(&B, 1);
    return B;
  }
  // The buffer is zeroed first, so reading 1 or 2 bytes leaves the upper bytes 0 and GetLE32
  // returns the plain unsigned value; Bytes must be 1 to 4.
  uint32_t Unsigned(int Bytes) {
    uint8_t B[4] = {};
    S.ReadBuffer(B, Bytes);
    return GetLE32(B);
  }
  // The narrow cast sign-extends: an Int8 byte 0xFB gives -5, an Int16 0xFFFF gives -1.
  int32_t Integer() {
    switch (Byte()) {
      case TypeInt8: return static_cast<int8_t>(Unsigned(1));
      case TypeInt16: return static_cast<int16_t>(Unsigned(2));
      case TypeInt32: return static_cast<int32_t>(Unsigned(4));
      default: throw EStreamError("integer expected");
    }
  }
  // Only the two boolean codes are accepted; any other byte throws, which stops a misaligned read
  // at once.
  bool Boolean() {
    switch (Byte()) {
      case TypeFalse: return false;
      case TypeTrue: return true;
      default: throw EStreamError("Boolean expected");
    }
  }
  // A text of any of the accepted forms, bounded by the bytes left.
  void SkipText() {
    // Held as 64 bits, so twice a four-byte unit count of up to 0xFFFFFFFF cannot overflow before
    // Skip checks it.
    int64_t Bytes = 0;
    switch (Byte()) {
      case TypeWString:
      case TypeUString: Bytes = 2 * int64_t(Unsigned(4)); break;
      case TypeUtf8String:
      case TypeLString8: Bytes = Unsigned(4); break;
      case TypeString8: Bytes = Unsigned(1); break;
      default: throw EStreamError("text expected");
    }
    Skip(Bytes);
  }
  // Negative counts and counts beyond Remaining are refused before the seek; with 10 bytes left,
  // skipping 12 throws and the position is not moved.
  void Skip(int64_t Bytes) {
    if (Bytes < 0 || Bytes > S.Remaining() || !S.SetPosition(S.Position() + Bytes))
      throw EStreamError("Stream read error");
  }

private:
  TByteStream& S;
};

// A double as an index: NaN gives 0, huge values stay far outside any grid.
int32_t IndexOf(double V) {
  // The clamp comes before the cast because converting an out-of-range double to int32 is
  // undefined; infinities clamp to ±1e9, which any caller's upper bound then catches.
  if (std::isnan(V)) return 0;
  return static_cast<int32_t>(std::clamp(V, -1.0e9, 1.0e9));
}

// Pins the four corner dots of an N x M grid (none when it is empty).
void PinCorners(TDotColumns& Dots, int32_t N, int32_t M) {
  // With a single column or row several of these indexes are the same dot; with N = 1 and M = 1
  // all four pin dot [0][0].
  if (N > 0 && M > 0) {
    Dots[0][0].Pinned = true;
    Dots[size_t(N - 1)][0].Pinned = true;
    Dots[0][size_t(M - 1)].Pinned = true;
    Dots[size_t(N - 1)][size_t(M - 1)].Pinned = true;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TDotPoint

int32_t TDotPoint::GetDistance() const {
  // Computed in double so X * X cannot overflow int32; (3, 4) gives 5.
  return RoundToInt32(std::sqrt(double(X) * X + double(Y) * Y));
}

void TDotPoint::Rotate(float Angle) {
  const double C = std::cos(double(Angle));
  const double S = std::sin(double(Angle));
  // The old coordinates are kept because X is overwritten before Y is computed from it.
  const double OldX = X;
  const double OldY = Y;
  X = RoundToInt32(C * OldX - S * OldY);
  Y = RoundToInt32(OldX * S + C * OldY);
}

void TDotPoint::SetDistance(int32_t D) {
  const float Len = std::sqrt(float(X) * float(X) + float(Y) * float(Y));
  // Also catches NaN, since the comparison is false for it; a dot at or near the origin has no
  // direction and is left as it is.
  if (!(Len > 0.001f)) return;
  // Keeps the direction and sets the length: (3, 4) with D = 10 becomes (6, 8).
  X = RoundToInt32(double(D) * (float(X) / Len));
  Y = RoundToInt32(double(D) * (float(Y) / Len));
}

void TDotPoint::Scale(float Factor) {
  X = RoundToInt32(double(X) * Factor);
  Y = RoundToInt32(double(Y) * Factor);
}

// atan2(X, Y) measures from the +Y axis towards +X, the same convention InitializeCircular uses
// (sin for X, cos for Y).
float TDotPoint::GetAngle() const { return std::atan2(float(X), float(Y)); }

// Rotate by θ lowers this angle by θ, so rotating by current minus target lands on the target;
// from 0.5 to 0.2 it rotates by 0.3.
void TDotPoint::SetAngle(float Angle) { Rotate(GetAngle() - Angle); }

// Only X, Y, Z and Color are copied; pin, selection, flags and U, V stay as they were.
void TDotPoint::AssignValues(const TDotPoint& Source) {
  X = Source.X;
  Y = Source.Y;
  Z = Source.Z;
  Color = Source.Color;
}

void TDotPoint::AssignValuesAndPin(const TDotPoint& Source) {
  AssignValues(Source);
  Pinned = Source.Pinned;
}

namespace {
// Per thread, so a grade-only guard on one thread never changes how records are written or read on
// another.
thread_local int32_t GradeOnlyDepth = 0;
}  // namespace

// Guards nest: each constructor adds one and each destructor removes one, and Active holds while
// any guard lives on this thread.
TDotGradeOnly::TDotGradeOnly() { ++GradeOnlyDepth; }
TDotGradeOnly::~TDotGradeOnly() { --GradeOnlyDepth; }
bool TDotGradeOnly::Active() { return GradeOnlyDepth > 0; }

// Fixed little-endian offsets; LoadFromStream relies on the Active flag sitting at byte 35.
void TDotPoint::ToRecord(uint8_t (&R)[DotPointRecordSize]) const {
  PutLE32(R + 0, static_cast<uint32_t>(X));
  PutLE32(R + 4, static_cast<uint32_t>(Y));
  PutLE32(R + 8, static_cast<uint32_t>(Spare1));
  PutLE32(R + 12, static_cast<uint32_t>(Color));
  PutLE32(R + 16, static_cast<uint32_t>(Z));
  // Under a grade-only guard, Count, State and Selected are written as zero, so the record carries
  // none of them.
  const bool GradeOnly = TDotGradeOnly::Active();
  const int16_t WrittenCount = GradeOnly ? 0 : Count;
  const int16_t WrittenState = GradeOnly ? 0 : State;
  R[20] = static_cast<uint8_t>(WrittenCount);
  R[21] = static_cast<uint8_t>(uint16_t(WrittenCount) >> 8);
  R[22] = static_cast<uint8_t>(WrittenState);
  R[23] = static_cast<uint8_t>(uint16_t(WrittenState) >> 8);
  PutLE32(R + 24, static_cast<uint32_t>(Spare2));
  PutLE32(R + 28, static_cast<uint32_t>(Spare3));
  R[32] = Pinned ? 1 : 0;
  R[33] = Spare4 ? 1 : 0;
  R[34] = Selected && !GradeOnly ? 1 : 0;
  R[35] = Active ? 1 : 0;
  PutFloat(R + 36, U);
  PutFloat(R + 40, V);
  R[44] = Excluded ? 1 : 0;
  R[45] = Empty ? 1 : 0;
  PutLE32(R + 46, static_cast<uint32_t>(MarkColor));
}

// Under a grade-only guard, Count, State and Selected keep the values this dot already holds;
// every other field is taken from the record.
void TDotPoint::FromRecord(const uint8_t (&R)[DotPointRecordSize]) {
  X = static_cast<int32_t>(GetLE32(R + 0));
  Y = static_cast<int32_t>(GetLE32(R + 4));
  Spare1 = static_cast<int32_t>(GetLE32(R + 8));
  Color = static_cast<int32_t>(GetLE32(R + 12));
  Z = static_cast<int32_t>(GetLE32(R + 16));
  const bool GradeOnly = TDotGradeOnly::Active();
  if (!GradeOnly) {
    // Low byte first: bytes 0xFF, 0xFF give -1.
    Count = static_cast<int16_t>(uint16_t(R[20]) | uint16_t(R[21]) << 8);
    State = static_cast<int16_t>(uint16_t(R[22]) | uint16_t(R[23]) << 8);
  }
  Spare2 = static_cast<int32_t>(GetLE32(R + 24));
  Spare3 = static_cast<int32_t>(GetLE32(R + 28));
  Pinned = R[32] != 0;
  Spare4 = R[33] != 0;
  if (!GradeOnly) Selected = R[34] != 0;
  Active = R[35] != 0;
  U = GetFloat(R + 36);
  V = GetFloat(R + 40);
  Excluded = R[44] != 0;
  Empty = R[45] != 0;
  MarkColor = static_cast<int32_t>(GetLE32(R + 46));
}

// ---------------------------------------------------------------------------
// Size and copying

int32_t T2DEnvelopeDots::Cols() const {
  // ColCount is capped at the columns both arrays really hold, so loops bounded by Cols never
  // index past either; a ColCount of 0 or less gives 0.
  const size_t N = std::min(Dots.size(), DefaultDots.size());
  return ColCount <= 0 ? 0 : static_cast<int32_t>(std::min<size_t>(size_t(ColCount), N));
}

int32_t T2DEnvelopeDots::Rows() const {
  const int32_t N = Cols();
  // The least of RowCount and the length of every column in both arrays; RowCount 5 with one
  // column of 3 gives 3.
  if (N == 0 || RowCount <= 0) return 0;
  size_t M = size_t(RowCount);
  for (int32_t C = 0; C < N; ++C)
    M = std::min({M, Dots[size_t(C)].size(), DefaultDots[size_t(C)].size()});
  return static_cast<int32_t>(M);
}

void T2DEnvelopeDots::SetSize(int32_t NewCols, int32_t NewRows) {
  NewCols = std::max(NewCols, 0);
  NewRows = std::max(NewRows, 0);
  RowCount = NewRows;
  ColCount = NewCols;
  const size_t NC = size_t(NewCols);
  const size_t NR = size_t(NewRows);
  // Labels are checked too; when every array already has the new shape the call returns before
  // touching anything, so dots, pattern mode and the current cell survive.
  bool Same = Dots.size() == NC && DefaultDots.size() == NC && Labels.size() == NC;
  for (size_t C = 0; Same && C < NC; ++C)
    Same = Dots[C].size() == NR && DefaultDots[C].size() == NR && Labels[C].size() == NR;
  if (Same) return;

  // Any change of shape clears pattern mode and pin-all and sets the current cell to none (-1).
  PatternMode = false;
  AllPinned = false;
  CurCol = -1;
  CurRow = -1;
  // Resizing keeps existing dots at their indexes; added ones are default-constructed.
  Dots.resize(NC);
  DefaultDots.resize(NC);
  Labels.resize(NC);
  for (size_t C = 0; C < NC; ++C) {
    Dots[C].resize(NR);
    DefaultDots[C].resize(NR);
    Labels[C].resize(NR);
    for (size_t R = 0; R < NR; ++R) {
      TDotPoint& D = Dots[C][R];
      // Every dot, old or new, is made active and given U, V as its fraction across the grid: 5
      // columns give U 0, 0.25, 0.5, 0.75, 1; a single column or row gives 0 instead of dividing
      // by zero.
      D.Active = true;
      DefaultDots[C][R].Active = true;
      D.U = NewCols == 1 ? 0.0f : float(C) / float(NewCols - 1);
      D.V = NewRows == 1 ? 0.0f : float(R) / float(NewRows - 1);
    }
  }
}

void T2DEnvelopeDots::SetRowCount(int32_t N) {
  // Unlike SetColCount this always calls SetSize, which does nothing when the arrays already
  // match.
  if (N < 1) N = 1;
  SetSize(ColCount, N);
  // The current cell is pulled back inside the new size; -1 (none) stays.
  if (CurCol > ColCount - 1) CurCol = ColCount - 1;
  if (CurRow > RowCount - 1) CurRow = RowCount - 1;
  // SavedSelection follows the grid's shape, keeping the entries that still fit.
  SavedSelection.resize(size_t(ColCount));
  for (auto& Column : SavedSelection) Column.resize(size_t(RowCount));
}

void T2DEnvelopeDots::SetColCount(int32_t N) {
  // An unchanged count returns here, before the clamp below, so SavedSelection is not resized.
  if (N == ColCount) return;
  if (N < 1) N = 1;
  SetSize(N, RowCount);
  if (CurCol > ColCount - 1) CurCol = ColCount - 1;
  if (CurRow > RowCount - 1) CurRow = RowCount - 1;
  SavedSelection.resize(size_t(ColCount));
  for (auto& Column : SavedSelection) Column.resize(size_t(RowCount));
}

// Stored as given, with no ordering and no relayout; the dots keep their positions until an
// Initialize call.
void T2DEnvelopeDots::SetRanges(int32_t NewMinX, int32_t NewMinY, int32_t NewMaxX,
                                int32_t NewMaxY) {
  MinX = NewMinX;
  MinY = NewMinY;
  MaxX = NewMaxX;
  MaxY = NewMaxY;
}

// Copies only ranges, layout flag, size, dots and defaults, without notifying; rotation, pattern
// mode, current cell and saved selection are left to AssignEdits.
void T2DEnvelopeDots::Assign(const T2DEnvelopeDots& Source) {
  if (&Source == this) return;
  MinX = Source.MinX;
  MinY = Source.MinY;
  MaxX = Source.MaxX;
  MaxY = Source.MaxY;
  Circular = Source.Circular;
  SetSize(Source.ColCount, Source.RowCount);
  // The smaller size of the two, so a source whose arrays are shorter than its counts copies only
  // what both hold.
  const int32_t N = std::min(Cols(), Source.Cols());
  const int32_t M = std::min(Rows(), Source.Rows());
  for (int32_t C = 0; C < N; ++C)
    for (int32_t R = 0; R < M; ++R) {
      Dots[size_t(C)][size_t(R)] = Source.Dots[size_t(C)][size_t(R)];
      DefaultDots[size_t(C)][size_t(R)] = Source.DefaultDots[size_t(C)][size_t(R)];
    }
}

void T2DEnvelopeDots::AssignEdits(const T2DEnvelopeDots& Source) {
  if (&Source == this) return;
  Assign(Source);
  Rotated = Source.Rotated;
  PatternMode = Source.PatternMode;
  AllPinned = Source.AllPinned;
  ClickOption = Source.ClickOption;
  NeedsInterpolation = Source.NeedsInterpolation;
  CurCol = Source.CurCol;
  CurRow = Source.CurRow;
  HotCol = Source.HotCol;
  HotRow = Source.HotRow;
  SavedSelection = Source.SavedSelection;
}

// Every size check comes before any write, so a different shape returns false with nothing
// changed.
bool T2DEnvelopeDots::AssignSelection(const T2DEnvelopeDots& Source) {
  if (&Source == this) return true;
  if (Source.Cols() != Cols() || Source.Rows() != Rows() || Source.Dots.size() != Dots.size()) return false;
  for (size_t C = 0; C < Dots.size(); ++C)
    if (Source.Dots[C].size() != Dots[C].size()) return false;
  for (size_t C = 0; C < Dots.size(); ++C)
    for (size_t R = 0; R < Dots[C].size(); ++R) Dots[C][R].Selected = Source.Dots[C][R].Selected;
  CurCol = Source.CurCol;
  CurRow = Source.CurRow;
  HotCol = Source.HotCol;
  HotRow = Source.HotRow;
  SavedSelection = Source.SavedSelection;
  return true;
}

// Counts are kept, so Cols and Rows return 0 until SetSize or an Initialize call rebuilds the
// arrays.
void T2DEnvelopeDots::FreeDots() {
  Dots.clear();
  DefaultDots.clear();
  Labels.clear();
}

// ---------------------------------------------------------------------------
// Layouts and defaults

void T2DEnvelopeDots::InitializeRectangular(bool ActivateAll) {
  // SetSize with the current counts rebuilds arrays that no longer match them, e.g. after
  // FreeDots.
  Circular = false;
  SetSize(ColCount, RowCount);
  const int32_t N = Cols();
  const int32_t M = Rows();
  // Computed in double so Max - Min cannot overflow; range 0..100 with 5 columns gives a step of
  // 25 and X at 0, 25, 50, 75, 100.
  const double SX = N >= 2 ? (double(MaxX) - MinX) / (N - 1) : 0.0;
  const double SY = M >= 2 ? (double(MaxY) - MinY) / (M - 1) : 0.0;
  // The sum is taken in 64 bits to avoid overflow; a single column or row sits at this midpoint.
  const int32_t MidX = static_cast<int32_t>((int64_t(MinX) + MaxX) / 2);
  const int32_t MidY = static_cast<int32_t>((int64_t(MinY) + MaxY) / 2);
  for (int32_t C = 0; C < N; ++C)
    for (int32_t R = 0; R < M; ++R) {
      TDotPoint& D = Dots[size_t(C)][size_t(R)];
      D.X = N == 1 ? MidX : RoundToInt32(MinX + SX * C);
      D.Y = M == 1 ? MidY : RoundToInt32(MinY + SY * R);
      D.Z = 0;
      D.Pinned = false;
      D.Selected = false;
      if (ActivateAll) D.Active = true;
    }
  // All pins were cleared above, so only the corners end pinned; the whole layout, pins included,
  // then becomes the default.
  PinCorners(Dots, N, M);
  StoreAsDefault();
}

void T2DEnvelopeDots::InitializeCircular(bool ActivateAll) {
  Circular = true;
  SetSize(ColCount, RowCount);
  const int32_t N = Cols();
  const int32_t M = Rows();
  const int32_t MidX = static_cast<int32_t>((int64_t(MinX) + MaxX) / 2);
  const int32_t MidY = static_cast<int32_t>((int64_t(MinY) + MaxY) / 2);
  const double W = double(MaxX) - MinX;
  const double H = double(MaxY) - MinY;
  for (int32_t C = 0; C < N; ++C) {
    // Spoke C lies C/N of a turn from +Y towards +X: 4 spokes give 0, π/2, π and 3π/2.
    const float A = static_cast<float>(TwoPi * C / N);
    for (int32_t R = 0; R < M; ++R) {
      // A single ring lies at the centre.
      const float F = M > 1 ? float(R) / float(M - 1) : 0.0f;
      TDotPoint& D = Dots[size_t(C)][size_t(R)];
      // The outer ring reaches half the width and height; with ranges -100..100, the outer dot of
      // the spoke at π/2 lands at (100, 0).
      D.X = SatInt32(int64_t(MidX) + RoundToInt32(std::sin(double(A)) * F * W * 0.5));
      D.Y = SatInt32(int64_t(MidY) + RoundToInt32(std::cos(double(A)) * F * H * 0.5));
      // Only the default X and Y are set here; unlike the rectangular layout, default Z, pins and
      // flags keep their earlier values.
      DefaultDots[size_t(C)][size_t(R)].X = D.X;
      DefaultDots[size_t(C)][size_t(R)].Y = D.Y;
      D.Z = 0;
      // The innermost and outermost rings are pinned; PinCorners below pins dots already pinned by
      // this.
      D.Pinned = R == 0 || R == M - 1;
      D.Selected = false;
      if (ActivateAll) D.Active = true;
    }
  }
  PinCorners(Dots, N, M);
}

// Whole records are copied over the rows and columns both arrays hold.
void T2DEnvelopeDots::StoreAsDefault() {
  const int32_t N = Cols();
  const int32_t M = Rows();
  for (int32_t C = 0; C < N; ++C)
    for (int32_t R = 0; R < M; ++R) DefaultDots[size_t(C)][size_t(R)] = Dots[size_t(C)][size_t(R)];
}

// Only position, colour and U, V reach the defaults; their Z, pins and flags are kept.
void T2DEnvelopeDots::StoreDefaultPositions() {
  const int32_t N = Cols();
  const int32_t M = Rows();
  for (int32_t C = 0; C < N; ++C)
    for (int32_t R = 0; R < M; ++R) {
      const TDotPoint& D = Dots[size_t(C)][size_t(R)];
      TDotPoint& E = DefaultDots[size_t(C)][size_t(R)];
      E.X = D.X;
      E.Y = D.Y;
      E.Color = D.Color;
      E.U = D.U;
      E.V = D.V;
    }
}

// X and Y may differ by 1 to absorb rounding, Z must match exactly, and pins and flags are not
// compared.
bool T2DEnvelopeDots::IsDefault() const {
  const int32_t N = Cols();
  const int32_t M = Rows();
  for (int32_t C = 0; C < N; ++C)
    for (int32_t R = 0; R < M; ++R) {
      const TDotPoint& D = Dots[size_t(C)][size_t(R)];
      const TDotPoint& E = DefaultDots[size_t(C)][size_t(R)];
      if (std::llabs(int64_t(D.X) - E.X) > 1 || std::llabs(int64_t(D.Y) - E.Y) > 1 || D.Z != E.Z)
        return false;
    }
  return true;
}

// ---------------------------------------------------------------------------
// Lookup

namespace {

// Column and row of (X, Y) on an N x M grid, each scaled coordinate taken
// to a whole number by Round; negatives become 0, the upper ends are left
// to the caller.
template <typename TRound>
void GridIndexAt(const T2DEnvelopeDots& G, int32_t N, int32_t M, int32_t X, int32_t Y,
                 TRound Round, int32_t& Col, int32_t& Row) {
  // Circular: the ring comes from the distance to the origin as a share of half the width times M
  // - 1, and the spoke from the angle, shifted by N so it is positive before the modulo; with 8
  // spokes, (0, -50) gives 4 + 8 = 12, spoke 4.
  if (G.Circular) {
    const double R = (double(G.MaxX) - G.MinX) * 0.5;
    Row = IndexOf(Round((M - 1) * std::sqrt(double(X) * X + double(Y) * Y) / R));
    Col = N > 0 ? IndexOf(Round(N * std::atan2(double(X), double(Y)) / TwoPi + N)) % N : 0;
  } else {
    // Rectangular: the share of the range times N - 1; range 0..100, 5 columns, X = 60 gives 2.4,
    // so dot 2 by either rounding. A zero-width range gives NaN or infinity, which IndexOf turns
    // into 0 or ±1e9.
    Col = IndexOf(Round((N - 1) * (double(X) - G.MinX) / (double(G.MaxX) - G.MinX)));
    Row = IndexOf(Round((M - 1) * (double(Y) - G.MinY) / (double(G.MaxY) - G.MinY)));
  }
  if (Col < 0) Col = 0;
  if (Row < 0) Row = 0;
}

}  // namespace

void T2DEnvelopeDots::GetDotAt(int32_t X, int32_t Y, int32_t& Col, int32_t& Row) const {
  const int32_t N = Cols();
  const int32_t M = Rows();
  GridIndexAt(*this, N, M, X, Y, [](double V) { return std::nearbyint(V); }, Col, Row);
  // The nearest dot, capped at the last column and row; an empty grid gives -1.
  if (Col >= N) Col = N - 1;
  if (Row >= M) Row = M - 1;
}

void T2DEnvelopeDots::GetCellAt(int32_t X, int32_t Y, int32_t& Col, int32_t& Row) const {
  const int32_t N = Cols();
  const int32_t M = Rows();
  // Truncation picks the dot that starts the cell.
  GridIndexAt(*this, N, M, X, Y, [](double V) { return std::trunc(V); }, Col, Row);
  // A circular cell may start at the last spoke; a rectangular one stops at N - 2 so column C + 1
  // exists, and rows stop at M - 2 in both layouts.
  if (Circular) {
    if (Col >= N) Col = N - 1;
  } else if (Col >= N - 1) {
    Col = N - 2;
  }
  if (Row >= M - 1) Row = M - 2;
}

// ---------------------------------------------------------------------------
// The "DGRD" chunk

bool T2DEnvelopeDots::SaveToStream(TByteStream& Stream, const std::string& ChunkName) const {
  // Magic, header, version, name, layout flag, MinX, MinY, MaxX, MaxY, rows, columns, record size,
  // then every current dot and every default, row by row with columns inner.
  const int32_t N = Cols();
  const int32_t M = Rows();
  // The whole chunk is built in memory and written in one call, so a failure while building writes
  // nothing.
  try {
    std::string S(GridChunkMagic, 4);
    AppendInteger(S, GridChunkHeader);
    AppendInteger(S, GridChunkVersion);
    // The name is stored as a count of UTF-16 units followed by their bytes; LoadFromStream skips
    // it.
    const std::u16string Units = Utf8ToUtf16(ChunkName);
    S += static_cast<char>(TypeWString);
    AppendLE(S, static_cast<uint32_t>(Units.size()), 4);
    S += Utf16ToLEBytes(Units);
    S += static_cast<char>(Circular ? TypeTrue : TypeFalse);
    AppendInteger(S, MinX);
    AppendInteger(S, MinY);
    AppendInteger(S, MaxX);
    AppendInteger(S, MaxY);
    // Rows before columns, the order LoadFromStream reads them in.
    AppendInteger(S, M);
    AppendInteger(S, N);
    AppendInteger(S, DotPointRecordSize);
    // Room for both arrays' records.
    S.reserve(S.size() + 2 * size_t(N) * size_t(M) * DotPointRecordSize);
    uint8_t Record[DotPointRecordSize];
    for (const TDotColumns* Array : {&Dots, &DefaultDots})
      for (int32_t R = 0; R < M; ++R)
        for (int32_t C = 0; C < N; ++C) {
          (*Array)[size_t(C)][size_t(R)].ToRecord(Record);
          S.append(reinterpret_cast<const char*>(Record), DotPointRecordSize);
        }
    Stream.WriteBuffer(S.data(), int64_t(S.size()));
    return true;
  } catch (const std::exception&) {
    // Any std::exception is reported and gives false.
    AppendAndShowMessages("Exception in TDisplacementGridBox.SaveToStream");
    return false;
  }
}

bool T2DEnvelopeDots::LoadFromStream(TByteStream& Stream, bool ShowErrors) {
  const int64_t Start = Stream.Position();
  uint8_t Magic[4];
  // Any other start leaves the stream where it was.
  if (Stream.Read(Magic, 4) != 4 || std::memcmp(Magic, GridChunkMagic, 4) != 0) {
    if (ShowErrors)
      AppendAndShowMessages("TDisplacementGridBox.LoadFromStream - Error reading grid, file corrupt");
    Stream.SetPosition(Start);
    return false;
  }

  // Everything is read into a copy; the grid takes it only when the whole
  // chunk was sound.
  T2DEnvelopeDots Work = *this;
  // Work carries no handler, so nothing done to it can notify.
  Work.OnChange = nullptr;
  bool Changed = false;
  // Declared outside the try so the error message names the dot where reading stopped.
  int32_t AtCol = 0;
  int32_t AtRow = 0;
  try {
    TTypedReader In(Stream);
    In.Integer();  // header value
    const int32_t Version = In.Integer();
    // A newer chunk only warns; reading goes on.
    if (Version > GridChunkVersion)
      AppendAndShowMessages("Displacement grid: loading data, saved with newer version. Loading may fail!");
    In.SkipText();
    // A chunk older than version 2 has no layout flag or ranges: a circular grid then takes
    // -1000..1000, a rectangular one keeps its own.
    if (Version >= 2) {
      Work.Circular = In.Boolean();
      Work.MinX = In.Integer();
      Work.MinY = In.Integer();
      Work.MaxX = In.Integer();
      Work.MaxY = In.Integer();
    } else if (Work.Circular) {
      Work.SetRanges(-1000, -1000, 1000, 1000);
    }
    const int32_t NewRows = In.Integer();
    const int32_t NewCols = In.Integer();
    // Sizes are checked before any resize, so a bad count never allocates.
    if (NewRows < 1 || NewRows > DotGridMaxCount || NewCols < 1 || NewCols > DotGridMaxCount)
      throw EStreamError("grid size out of range");
    const int32_t RecordSize = In.Integer();
    if (RecordSize < 1) throw EStreamError("bad record size");
    // Both arrays' records must be in the stream before the copy changes shape: 3 rows, 4 columns
    // and 50-byte records need 1200 bytes.
    if (2 * int64_t(NewRows) * NewCols * RecordSize > Stream.Remaining())
      throw EStreamError("Stream read error");

    Work.SetRowCount(NewRows);
    Work.SetColCount(NewCols);
    // A change of size counts as a change on its own.
    Changed = NewRows != RowCount || NewCols != ColCount;
    // A longer record's extra bytes are skipped; a shorter one fills only its own bytes.
    const size_t Used = size_t(std::min(RecordSize, DotPointRecordSize));
    uint8_t Record[DotPointRecordSize];
    for (TDotColumns* Array : {&Work.Dots, &Work.DefaultDots}) {
      const bool Current = Array == &Work.Dots;
      for (AtRow = 0; AtRow < NewRows; ++AtRow)
        for (AtCol = 0; AtCol < NewCols; ++AtCol) {
          TDotPoint& D = (*Array)[size_t(AtCol)][size_t(AtRow)];
          // Prefilling from the dot lets the fields past a short record keep their current values.
          D.ToRecord(Record);  // a short record keeps the later fields
          Stream.ReadBuffer(Record, int64_t(Used));
          In.Skip(RecordSize - int64_t(Used));
          D.FromRecord(Record);
          // A record of 35 bytes or fewer ends before the Active byte at offset 35, so such dots
          // are made active.
          if (RecordSize <= 35) D.Active = true;
          // Only the current dots' X, Y, pin and Z are compared with the live grid; defaults never
          // count, and comparing stops at the first difference.
          if (Current && !Changed) {
            const TDotPoint& Old = Dots[size_t(AtCol)][size_t(AtRow)];
            Changed = D.X != Old.X || D.Y != Old.Y || D.Pinned != Old.Pinned || D.Z != Old.Z;
          }
        }
    }
  } catch (const std::exception&) {
    AppendAndShowMessages("Exception in TDisplacementGridBox.LoadFromStream, X=" +
                          std::to_string(AtCol) + " Y=" + std::to_string(AtRow));
    // Only Work was touched, so the grid is unchanged and the stream is back at its start.
    Stream.SetPosition(Start);
    return false;
  }

  // Pin All shows what the dots are: a snapshot put back by undo keeps no
  // flag of its own.
  Work.AllPinned = true;
  // True only when every dot is pinned, and true for an empty grid.
  for (const auto& Column : Work.Dots)
    for (const TDotPoint& D : Column) Work.AllPinned = Work.AllPinned && D.Pinned;
  // The grid's handler is lifted out before Work (which has none) replaces it, then put back.
  TNotifyEvent Handler = std::move(OnChange);
  *this = std::move(Work);
  OnChange = std::move(Handler);
  // Notifies only when the size or a current dot changed; other fields are replaced silently.
  if (Changed && OnChange) OnChange(this);
  return true;
}

// ---------------------------------------------------------------------------
// Drawing

void DrawDotCross(TCanvas* Canvas, int32_t X, int32_t Y, int32_t Size) {
  if (Canvas == nullptr) return;
  // Saturating sums, so a cross near the int32 limits does not overflow.
  const auto P = [](int32_t A, int64_t B) { return SatInt32(int64_t(A) + B); };
  const int64_t S = Size;
  // A cross in colour 0 shifted down one pixel, then the same cross in 0xFFFFFF on top.
  Canvas->Pen.Color = 0;
  // Size 3 at (10, 10): this stroke runs from (7, 8) to (14, 15).
  Canvas->MoveTo(P(X, -S), P(Y, -S + 1));
  Canvas->LineTo(P(X, S + 1), P(Y, S + 2));
  Canvas->MoveTo(P(X, S), P(Y, -S + 1));
  Canvas->LineTo(P(X, -S - 1), P(Y, S + 2));
  Canvas->Pen.Color = 0xFFFFFF;
  Canvas->MoveTo(P(X, -S), P(Y, -S));
  Canvas->LineTo(P(X, S + 1), P(Y, S + 1));
  Canvas->MoveTo(P(X, S), P(Y, -S));
  Canvas->LineTo(P(X, -S - 1), P(Y, S + 1));
}

}  // namespace kromel
