// The dot-grid model: selection, pins, resets, blends, rotation and sector
// scaling. Loops run over columns, and within each column over rows.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <numbers>
#include <vector>

#include "foundation/messages.h"
#include "params/dot_grid.h"
#include "params/envelope_math.h"

namespace kromel {

namespace {

constexpr float PiF = std::numbers::pi_v<float>;

// Tolerances within which UnPinAll takes a spread dot for its pinned one.
constexpr int64_t UnpinToleranceXY = 6;
// UnPinAll keeps a dot unpinned only when the spreading puts it back within these distances of its
// pinned X, Y and Z.
constexpr int64_t UnpinToleranceZ = 8;
// Caps UnPinAll's passes over the grid. A pass can free further pins because each freed pin
// changes what the spreading gives its neighbours.
constexpr int32_t UnpinMaxPasses = 15;

// Visits each dot with its default, column by column. It is bounded by Cols() and Rows(), so both
// arrays are indexed within range even when the counts were written directly.
template <class TFn>
void EachDot(T2DEnvelopeDots& G, TFn Fn) {
  const int32_t N = G.Cols();
  const int32_t M = G.Rows();
  for (int32_t C = 0; C < N; ++C)
    for (int32_t R = 0; R < M; ++R)
      Fn(C, R, G.Dots[size_t(C)][size_t(R)], G.DefaultDots[size_t(C)][size_t(R)]);
}

// The read-only walk, which passes the current dot alone.
template <class TFn>
void EachDot(const T2DEnvelopeDots& G, TFn Fn) {
  const int32_t N = G.Cols();
  const int32_t M = G.Rows();
  for (int32_t C = 0; C < N; ++C)
    for (int32_t R = 0; R < M; ++R) Fn(C, R, G.Dots[size_t(C)][size_t(R)]);
}

// Mixes in double and rounds. A = 0 gives From and A = 1 gives To; From 100, To 200, A 0.25 gives
// 125.
int32_t Blend(int32_t From, int32_t To, float A) {
  return RoundToInt32((1 - double(A)) * From + double(A) * To);
}

// A point at angle Angle and distance D.
void PlaceAt(TDotPoint& P, double Angle, double D) {
  // Angles run from +Y towards +X, so X takes the sine and Y the cosine. Angle pi/2 at distance 10
  // gives (10, 0).
  P.X = RoundToInt32(std::sin(Angle) * D);
  P.Y = RoundToInt32(D * std::cos(Angle));
}

// Unrounded, unlike GetDistance.
float Distance(const TDotPoint& P) {
  return std::sqrt(float(P.X) * float(P.X) + float(P.Y) * float(P.Y));
}

bool AtOrigin(const TDotPoint& P) { return P.X == 0 && P.Y == 0; }

// Turns each dot (the selected ones when OnlySelected) whose default is off
// the origin to the angle NewAngle(dot, default), keeping its distance; a dot
// at the origin takes its default position. Every such dot is pinned.
template <class TNewAngle>
void TurnToNewAngle(T2DEnvelopeDots& G, bool OnlySelected, TNewAngle NewAngle) {
  EachDot(G, [&](int32_t, int32_t, TDotPoint& D, TDotPoint& E) {
    // A default at the origin has no angle to aim at, so that dot is left as it is.
    if ((OnlySelected && !D.Selected) || AtOrigin(E)) return;
    // A dot at the origin has no direction to turn, so it jumps to its default position.
    if (AtOrigin(D)) {
      D.X = E.X;
      D.Y = E.Y;
    } else {
      PlaceAt(D, NewAngle(D, E), Distance(D));
    }
    D.Pinned = true;
  });
  G.FixGrid();
}

// The mean of one coordinate over the active dots; 0 when none is active.
int32_t MeanActive(const T2DEnvelopeDots& G, int32_t TDotPoint::*Field) {
  // Sums in 64 bits so that many large coordinates cannot overflow. The division truncates toward
  // zero: a sum of -5 over 2 dots gives -2.
  int64_t Sum = 0, Count = 0;
  EachDot(G, [&](int32_t, int32_t, const TDotPoint& D) {
    if (D.Active) {
      Sum += D.*Field;
      ++Count;
    }
  });
  return Count == 0 ? 0 : static_cast<int32_t>(Sum / Count);
}

}  // namespace

bool T2DEnvelopeDots::IsCorner(int32_t C, int32_t R) const {
  const int32_t N = Cols();
  const int32_t M = Rows();
  // On a one-column axis, 0 and N-1 are the same index, so every dot on that axis counts as a
  // corner.
  return (C == 0 || C == N - 1) && (R == 0 || R == M - 1);
}

// In a circular grid, row 0 of every column is the shared centre. This copies the whole record,
// flags included, so all columns stay one point.
void T2DEnvelopeDots::CopyCentreToAllColumns(int32_t FromCol) {
  const int32_t N = Cols();
  // Does nothing without rows or for a column outside the grid.
  if (Rows() < 1 || FromCol < 0 || FromCol >= N) return;
  const TDotPoint Centre = Dots[size_t(FromCol)][0];
  for (int32_t C = 0; C < N; ++C)
    if (C != FromCol) Dots[size_t(C)][0] = Centre;
}

// ---------------------------------------------------------------------------
// Selection

void T2DEnvelopeDots::SelectAll() {
  EachDot(*this, [](int32_t, int32_t, TDotPoint& D, TDotPoint&) { D.Selected = true; });
}

void T2DEnvelopeDots::DeselectAll() {
  EachDot(*this, [](int32_t, int32_t, TDotPoint& D, TDotPoint&) { D.Selected = false; });
}

void T2DEnvelopeDots::InvertSelection() {
  EachDot(*this, [](int32_t, int32_t, TDotPoint& D, TDotPoint&) { D.Selected = !D.Selected; });
}

void T2DEnvelopeDots::GrowSelection() {
  const int32_t N = Cols();
  const int32_t M = Rows();
  // Takes a snapshot first, so the growth is one step. Without it, dots selected earlier in the
  // same loop would spread on. A lone (2,2) adds its four side neighbours and no diagonals.
  std::vector<std::vector<bool>> Was(static_cast<size_t>(N), std::vector<bool>(static_cast<size_t>(M)));
  for (int32_t C = 0; C < N; ++C)
    for (int32_t R = 0; R < M; ++R) Was[size_t(C)][size_t(R)] = Dots[size_t(C)][size_t(R)].Selected;
  const auto Sel = [&](int32_t C, int32_t R) {
    // Indices outside the grid read as unselected, so columns do not wrap even on a circular grid.
    return C >= 0 && C < N && R >= 0 && R < M && Was[size_t(C)][size_t(R)];
  };
  for (int32_t C = 0; C < N; ++C)
    for (int32_t R = 0; R < M; ++R)
      if (Sel(C - 1, R) || Sel(C + 1, R) || Sel(C, R - 1) || Sel(C, R + 1))
        Dots[size_t(C)][size_t(R)].Selected = true;
}

void T2DEnvelopeDots::SelectInRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  EachDot(*this, [&](int32_t, int32_t, TDotPoint& D, TDotPoint&) {
    // The bounds are inclusive and expect X1 <= X2 and Y1 <= Y2; reversed bounds select nothing.
    // The routine only adds to the selection.
    if (X1 <= D.X && D.X <= X2 && Y1 <= D.Y && D.Y <= Y2) D.Selected = true;
  });
}

int32_t T2DEnvelopeDots::GetSelectedCount() const {
  int32_t Count = 0;
  EachDot(*this, [&](int32_t C, int32_t R, const TDotPoint& D) {
    // The centre of a circular grid counts once.
    if (D.Selected && !(Circular && R == 0 && C > 0)) ++Count;
  });
  return Count;
}

void T2DEnvelopeDots::FindFarthestSelected(int32_t& Col, int32_t& Row) const {
  Col = -1;
  Row = -1;
  // Starts below 0 so that a selected dot at the origin is still found. Strict > keeps the first
  // of equal distances. Col and Row stay -1 when nothing is selected.
  float Best = -1;
  EachDot(*this, [&](int32_t C, int32_t R, const TDotPoint& D) {
    const float Q = float(D.X) * float(D.X) + float(D.Y) * float(D.Y);
    if (D.Selected && Q > Best) {
      Best = Q;
      Col = C;
      Row = R;
    }
  });
}

void T2DEnvelopeDots::FindNearestActiveDot(int32_t X, int32_t Y, int32_t& Col, int32_t& Row) const {
  Col = -1;
  Row = -1;
  int64_t Best = 0;
  EachDot(*this, [&](int32_t C, int32_t R, const TDotPoint& D) {
    if (!D.Active) return;
    // Manhattan distance, in 64 bits to avoid overflow. Because of <=, ties go to the dot visited
    // last.
    const int64_t Dist = std::llabs(int64_t(X) - D.X) + std::llabs(int64_t(Y) - D.Y);
    if (Col < 0 || Dist <= Best) {
      Best = Dist;
      Col = C;
      Row = R;
    }
  });
}

// Flips Excluded on the selected dots, then respreads so the unpinned dots follow the change.
void T2DEnvelopeDots::ToggleSelectedFlag() {
  EachDot(*this, [](int32_t, int32_t, TDotPoint& D, TDotPoint&) {
    if (D.Selected) D.Excluded = !D.Excluded;
  });
  InterpolateUntouchedDots();
}

// ---------------------------------------------------------------------------
// Pins

void T2DEnvelopeDots::PinAll() {
  AllPinned = true;
  EachDot(*this, [](int32_t, int32_t, TDotPoint& D, TDotPoint&) { D.Pinned = true; });
}

void T2DEnvelopeDots::PinSelected() {
  EachDot(*this, [](int32_t, int32_t, TDotPoint& D, TDotPoint&) {
    if (D.Selected) D.Pinned = true;
  });
}

void T2DEnvelopeDots::UnPinSelected() {
  const int32_t M = Rows();
  EachDot(*this, [&](int32_t C, int32_t R, TDotPoint& D, TDotPoint&) {
    // Corners never lose their pin. On a circular grid, the centre and rim rows also keep theirs.
    if (!D.Selected || IsCorner(C, R) || (Circular && (R == 0 || R == M - 1))) return;
    D.Pinned = false;
  });
  InterpolateUntouchedDots();
  DoChange();
}

// Tries each non-corner pin in turn: unpin it, respread, and keep it unpinned only if the dot
// lands within the tolerances. Otherwise the whole saved record, pin included, comes back.
void T2DEnvelopeDots::UnPinAll() {
  AllPinned = false;
  try {
    const int32_t N = Cols();
    const int32_t M = Rows();
    // Only the tried dot's value is read before the last spreading below:
    // a dot between pins gets it without spreading the whole grid.
    const bool BetweenPins = !Circular && !PatternMode && SpreadsInPlace();
    int32_t PassesLeft = UnpinMaxPasses;
    int32_t Unpinned;
    // Repeats until a pass frees nothing or UnpinMaxPasses passes are spent.
    do {
      Unpinned = 0;
      for (int32_t C = 0; C < N; ++C)
        for (int32_t R = 0; R < M; ++R) {
          if (IsCorner(C, R) || !Dots[size_t(C)][size_t(R)].Pinned) continue;
          const TDotPoint Saved = Dots[size_t(C)][size_t(R)];
          Dots[size_t(C)][size_t(R)].Pinned = false;
          // When SpreadBetweenPins handles the dot, it gives the value the full spread would give,
          // and the costly whole-grid spreading is skipped.
          if (!(BetweenPins && SpreadBetweenPins(C, R))) InterpolateUntouchedDots();
          TDotPoint& D = Dots[size_t(C)][size_t(R)];
          // Saved (100, 50, 0) against a spread (104, 47, 5) lies within 6, 6 and 8, so the pin
          // goes. A spread X of 108 would restore it.
          if (std::llabs(int64_t(D.X) - Saved.X) <= UnpinToleranceXY &&
              std::llabs(int64_t(D.Y) - Saved.Y) <= UnpinToleranceXY &&
              std::llabs(int64_t(D.Z) - Saved.Z) <= UnpinToleranceZ)
            ++Unpinned;
          else
            D = Saved;
        }
      --PassesLeft;
    } while (Unpinned > 0 && PassesLeft > 0);
    // Restoring a single dot leaves the others from the last trial spread. This final spreading
    // makes every unpinned dot agree with the pins that remain.
    InterpolateUntouchedDots();
  } catch (const std::exception&) {
    AppendAndShowMessages("Exception in T2DEnvelopeDots.UnPinAll");
  }
}

// ---------------------------------------------------------------------------
// Moves, resets and blends

void T2DEnvelopeDots::MoveSelected(int32_t DX, int32_t DY, int32_t DZ) {
  EachDot(*this, [&](int32_t, int32_t, TDotPoint& D, TDotPoint&) {
    if (!D.Selected) return;
    // Adds in 64 bits and saturates, so large moves clamp instead of wrapping.
    D.X = SatInt32(int64_t(D.X) + DX);
    D.Y = SatInt32(int64_t(D.Y) + DY);
    D.Z = SatInt32(int64_t(D.Z) + DZ);
  });
}

void T2DEnvelopeDots::AddZ(int32_t Delta) {
  EachDot(*this, [&](int32_t, int32_t, TDotPoint& D, TDotPoint&) {
    D.Z = SatInt32(int64_t(D.Z) + Delta);
  });
}

void T2DEnvelopeDots::ClampZ() {
  // Keeps the brightness offset within -128..128.
  EachDot(*this, [](int32_t, int32_t, TDotPoint& D, TDotPoint&) { D.Z = std::clamp(D.Z, -128, 128); });
}

void T2DEnvelopeDots::ResetZ(bool OnlySelected) {
  EachDot(*this, [&](int32_t, int32_t, TDotPoint& D, TDotPoint&) {
    if (!OnlySelected || D.Selected) D.Z = 0;
  });
}

void T2DEnvelopeDots::ResetX() {
  EachDot(*this, [](int32_t, int32_t, TDotPoint& D, TDotPoint& E) { D.X = E.X; });
}

void T2DEnvelopeDots::BlendYToDefault(float A) {
  EachDot(*this, [&](int32_t, int32_t, TDotPoint& D, TDotPoint& E) { D.Y = Blend(D.Y, E.Y, A); });
}

void T2DEnvelopeDots::ResetCentreDots() {
  // Runs on row 0 whether or not the grid is circular. Pins are left alone.
  EachDot(*this, [](int32_t, int32_t R, TDotPoint& D, TDotPoint& E) {
    if (R != 0) return;
    D.X = E.X;
    D.Y = E.Y;
    D.Z = E.Z;
  });
}

void T2DEnvelopeDots::ResetToDefault() {
  EachDot(*this, [](int32_t, int32_t, TDotPoint& D, TDotPoint& E) {
    D.X = E.X;
    D.Y = E.Y;
    D.Z = E.Z;
    // Unlike the other resets, this restores the pins. Colour and the other fields are left as
    // they are.
    D.Pinned = E.Pinned;
  });
  DoChange();
}

void T2DEnvelopeDots::ResetSelected(bool KeepPosition, bool Pin) {
  EachDot(*this, [&](int32_t C, int32_t R, TDotPoint& D, TDotPoint& E) {
    if (!D.Selected) return;
    if (!KeepPosition) {
      D.X = E.X;
      D.Y = E.Y;
      // The dot ends pinned when Pin asks for it or its default is pinned.
      D.Pinned = Pin || E.Pinned;
    }
    // Z is cleared even when KeepPosition keeps X and Y.
    D.Z = 0;
    // Spreads a reset centre to every column so the centre stays one point.
    if (Circular && R == 0) CopyCentreToAllColumns(C);
  });
  // Respreads, but fires no OnChange, unlike ResetToDefault.
  InterpolateUntouchedDots();
}

void T2DEnvelopeDots::BlendToDefault(bool AllDots, bool KeepXY, float A) {
  EachDot(*this, [&](int32_t, int32_t, TDotPoint& D, TDotPoint& E) {
    if (!AllDots && !D.Selected) return;
    if (!KeepXY) {
      D.X = Blend(D.X, E.X, A);
      D.Y = Blend(D.Y, E.Y, A);
    }
    D.Z = Blend(D.Z, E.Z, A);
  });
  DoChange();
}

void T2DEnvelopeDots::BlendWith(const T2DEnvelopeDots& Other, float A) {
  const int32_t N = Cols();
  const int32_t M = Rows();
  // Compares both the counts and the safe extents, so both arrays can be walked with the same
  // indices. On a mismatch the grid is left unchanged.
  if (Other.ColCount != ColCount || Other.RowCount != RowCount || Other.Cols() != N ||
      Other.Rows() != M) {
    AppendAndShowMessages("Error in T2DEnvelopeDots.BlendWith: Grid sizes are different");
    return;
  }
  for (int32_t C = 0; C < N; ++C)
    for (int32_t R = 0; R < M; ++R) {
      TDotPoint& D = Dots[size_t(C)][size_t(R)];
      const TDotPoint& O = Other.Dots[size_t(C)][size_t(R)];
      D.X = Blend(D.X, O.X, A);
      D.Y = Blend(D.Y, O.Y, A);
      D.Z = Blend(D.Z, O.Z, A);
      // The result keeps a pin held by either grid.
      D.Pinned = D.Pinned || O.Pinned;
    }
}

void T2DEnvelopeDots::ResetAngle(bool OnlySelected) {
  TurnToNewAngle(*this, OnlySelected, [](const TDotPoint&, const TDotPoint& E) {
    return std::atan2(float(E.X), float(E.Y));
  });
}

void T2DEnvelopeDots::BlendAngleToDefault(bool OnlySelected, float A) {
  TurnToNewAngle(*this, OnlySelected, [A](const TDotPoint& D, const TDotPoint& E) {
    const float From = std::atan2(float(D.X), float(D.Y));
    float To = std::atan2(float(E.X), float(E.Y));
    // The short way round.
    if (To > From + PiF)
      To -= 2 * PiF;
    else if (To < From - PiF)
      To += 2 * PiF;
    return To * A + (1 - A) * From;
  });
}

void T2DEnvelopeDots::ResetDistance(bool OnlySelected) {
  EachDot(*this, [&](int32_t, int32_t, TDotPoint& D, TDotPoint& E) {
    if (OnlySelected && !D.Selected) return;
    // With either point at the origin there is no direction to keep, so the dot takes its default
    // position.
    if (AtOrigin(D) || AtOrigin(E)) {
      D.X = E.X;
      D.Y = E.Y;
    } else {
      PlaceAt(D, std::atan2(float(D.X), float(D.Y)), Distance(E));
    }
    D.Pinned = true;
  });
  FixGrid();
}

void T2DEnvelopeDots::RotateAround(int32_t CX, int32_t CY, float Angle) {
  // With this grid's atan2(x, y) angles, a positive Angle lowers each dot's angle. (0, 10) turned
  // by pi/2 about (0, 0) becomes (-10, 0).
  const double Co = std::cos(double(Angle));
  const double Si = std::sin(double(Angle));
  EachDot(*this, [&](int32_t, int32_t, TDotPoint& D, TDotPoint&) {
    // Offsets from the centre are taken in 64 bits, and the results are saturated.
    const double X = float(int64_t(D.X) - CX);
    const double Y = float(int64_t(D.Y) - CY);
    D.X = SatInt32(int64_t(CX) + RoundToInt32(X * Co - Y * Si));
    D.Y = SatInt32(int64_t(CY) + RoundToInt32(Y * Co + X * Si));
  });
}

void T2DEnvelopeDots::SectorScale(int32_t Sector, float Factor, bool SetLuma, int32_t Luma) {
  const int32_t M = Rows();
  // Needs a real sector column holding at least a centre and a rim.
  if (Sector < 0 || Sector >= Cols() || M < 2) return;
  std::vector<TDotPoint>& Column = Dots[size_t(Sector)];
  const TDotPoint& Rim = Column[size_t(M - 1)];
  int32_t K = M - 1;
  if (Factor <= 1) {
    // Shrinking frees the inner rings for the spreading and works on the rim itself (K stays M -
    // 1).
    for (int32_t R = 1; R <= M - 2; ++R) Column[size_t(R)].Pinned = false;
  } else {
    // Growing picks the ring nearest (M-1)/Factor. With M = 5 and Factor 3, K is 1. With Factor
    // 10, K rounds to 0, is raised to 1, and Factor is capped at 4.
    K = RoundToInt32(float(M - 1) / Factor);
    if (K < 1) K = 1;
    if (K > M - 1) K = M - 2;
    K = std::clamp(K, 1, M - 1);
    if (float(K) * Factor > float(M - 1)) Factor = float(M - 1) / float(K);
    TDotPoint& D = Column[size_t(K)];
    D.Pinned = true;
    // Places ring K on the straight line from the origin to the rim, at fraction K/(M-1). The
    // product is taken in 64 bits and the division truncates.
    D.X = static_cast<int32_t>(int64_t(K) * Rim.X / (M - 1));
    D.Y = static_cast<int32_t>(int64_t(K) * Rim.Y / (M - 1));
  }
  Column[size_t(K)].Scale(Factor);
  if (SetLuma) {
    // Brightness rises linearly with the ring: with M = 5, K = 2 and Luma 100, ring K gets 50 and
    // the rim gets 100.
    Column[size_t(K)].Z = static_cast<int32_t>(int64_t(K) * Luma / (M - 1));
    Column[size_t(M - 1)].Z = Luma;
  }
}

void T2DEnvelopeDots::SetSectorScale(int32_t Sector, float Factor) {
  SectorScale(Sector, Factor, false, 0);
}

void T2DEnvelopeDots::SetSectorSaturation(int32_t Sector, int32_t Luma, float Factor) {
  SectorScale(Sector, Factor, true, Luma);
}

// ---------------------------------------------------------------------------
// Queries and events

int32_t T2DEnvelopeDots::GetMeanActiveX() const { return MeanActive(*this, &TDotPoint::X); }

int32_t T2DEnvelopeDots::GetMeanActiveY() const { return MeanActive(*this, &TDotPoint::Y); }

void T2DEnvelopeDots::DoChange() {
  // Calls the handler only when one is set, passing the grid as sender.
  if (OnChange) OnChange(this);
}

}  // namespace kromel
