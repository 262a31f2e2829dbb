// The dot-grid model: spreading the pinned dots to the unpinned ones by
// linear fills along rows and columns, in stages of growing reach.
//
// States: 100 pinned, 0 empty, 1 filled between pins, 2/3 candidate and
// accepted near-reach fill, 4/5 the same for the second stage, 6 the final
// sweep (rectangular grids only).
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <vector>

#include "foundation/messages.h"
#include "params/dot_grid.h"
#include "params/envelope_math.h"

namespace kromel {

namespace {

constexpr int16_t StateEmpty = 0;
constexpr int16_t StateBetweenPins = 1;
constexpr int16_t StateNearCandidate = 2;
constexpr int16_t StateNearAccepted = 3;
constexpr int16_t StateSecondCandidate = 4;
constexpr int16_t StateSecondAccepted = 5;
constexpr int16_t StateSweep = 6;

// One row or one column of the flat copy of the grid: the K-th dot is
// First[K * Stride].
struct TLine {
  TDotPoint* First;
  int32_t Stride;
  bool IsRow;

  TDotPoint& At(int32_t K) const { return First[ptrdiff_t(K) * Stride]; }
  // The normalised position used by pattern mode.
  float Pos(int32_t K) const { return IsRow ? At(K).U : At(K).V; }
};

void AddTo(TDotPoint& P, int32_t DX, int32_t DY, int32_t DZ) {
  P.X = SatInt32(int64_t(P.X) + DX);
  P.Y = SatInt32(int64_t(P.Y) + DY);
  P.Z = SatInt32(int64_t(P.Z) + DZ);
  if (P.Count < 32767) ++P.Count;
}

void Average(TDotPoint& P) {
  if (P.Count > 0) {
    P.X /= P.Count;
    P.Y /= P.Count;
    P.Z /= P.Count;
  }
  P.Count = 0;
}

void Clear(TDotPoint& P) {
  P.X = P.Y = P.Z = 0;
  P.Count = 0;
  P.State = StateEmpty;
}

// The value at K of the line from QA at A to QB at B, by index.
int32_t EvenMix(int32_t QA, int32_t QB, int32_t A, int32_t B, int32_t K) {
  return RoundToInt32(double(QA) * (B - K) / (B - A) + double(QB) * (K - A) / (B - A));
}

// Adds to every dot strictly between A < B whose state Into accepts the
// linear mix of the two ends, and gives it NewState.
template <class TInto>
void Fill(const TLine& L, int32_t A, int32_t B, int16_t NewState, bool Pattern, TInto Into) {
  const TDotPoint& PA = L.At(A);
  const TDotPoint& PB = L.At(B);
  float Span = L.Pos(B) - L.Pos(A);
  if (Span < 0.0000001f) Span = 1;
  for (int32_t K = A + 1; K < B; ++K) {
    TDotPoint& P = L.At(K);
    if (!Into(P.State)) continue;
    const auto Mix = [&](int32_t QA, int32_t QB) {
      if (Pattern) {
        const float T = (L.Pos(K) - L.Pos(A)) / Span;
        return RoundToInt32(float(QA) * (1 - T) + float(QB) * T);
      }
      return EvenMix(QA, QB, A, B, K);
    };
    AddTo(P, Mix(PA.X, PB.X), Mix(PA.Y, PB.Y), Mix(PA.Z, PB.Z));
    P.State = NewState;
  }
}

// From index I along L in direction Step: the first dot that IsFree does
// not accept, or -1. In pattern mode an Empty dot ends the search with -1.
template <class TFree>
int32_t FindAnchor(const TLine& L, int32_t Length, int32_t I, int32_t Step, bool Pattern,
                   TFree IsFree) {
  for (int32_t K = I + Step; K >= 0 && K < Length; K += Step) {
    const TDotPoint& P = L.At(K);
    if (Pattern && P.Empty) return -1;
    if (!IsFree(P.State)) return K;
  }
  return -1;
}

}  // namespace

void T2DEnvelopeDots::SpreadDots(bool Pattern) {
  const int32_t N = Cols();
  const int32_t M = Rows();
  if (N == 0 || M == 0) return;
  // The work is done on a flat copy, column by column (dot (C, R) at
  // C * M + R), kept by the thread between calls: the grid changes only
  // when the copy goes back at the end.
  thread_local std::vector<TDotPoint> Flat;
  Flat.resize(size_t(N) * size_t(M));
  for (int32_t C = 0; C < N; ++C)
    std::copy_n(Dots[size_t(C)].begin(), M, Flat.begin() + ptrdiff_t(C) * M);
  TDotPoint* const First = Flat.data();
  const auto At = [&](int32_t C, int32_t R) -> TDotPoint& { return First[ptrdiff_t(C) * M + R]; };
  const auto Row = [&](int32_t R) { return TLine{First + R, M, true}; };
  const auto Column = [&](int32_t C) { return TLine{First + ptrdiff_t(C) * M, 1, false}; };
  const auto ForEach = [&](auto Fn) {
    TDotPoint* P = First;
    for (int32_t C = 0; C < N; ++C)
      for (int32_t R = 0; R < M; ++R) Fn(C, R, *P++);
  };

  // The centre (and, except in pattern mode, the rim) of a circular grid.
  if (Circular)
    for (int32_t C = 0; C < N; ++C) {
      At(C, 0).Pinned = true;
      if (!Pattern) At(C, M - 1).Pinned = true;
    }

  ForEach([](int32_t, int32_t, TDotPoint& P) {
    if (P.Pinned) {
      P.State = DotStatePinned;
    } else {
      P.State = StateEmpty;
      P.X = P.Y = P.Z = 0;
    }
    P.Count = 0;
  });

  // Between the nearest pins of each row and column.
  const auto Anything = [](int16_t) { return true; };
  ForEach([&](int32_t C, int32_t R, TDotPoint& P) {
    if (!P.Pinned) return;
    if (!Circular) {
      int32_t C2 = C - 1;
      while (C2 >= 0 && !At(C2, R).Pinned) --C2;
      if (C2 >= 0) Fill(Row(R), C2, C, StateBetweenPins, Pattern, Anything);
    }
    int32_t R2 = R - 1;
    while (R2 >= 0 && !At(C, R2).Pinned) --R2;
    if (R2 >= 0) Fill(Column(C), R2, R, StateBetweenPins, Pattern, Anything);
  });
  ForEach([](int32_t, int32_t, TDotPoint& P) {
    if (P.State == StateBetweenPins && P.Count > 0) Average(P);
  });

  // Near reach: fills from each source towards an anchor less than P dots
  // away; a candidate survives a pass only with MinCount contributions.
  const int32_t Passes = std::max(N, M);
  const auto NearReach = [&](auto IsSource, int16_t Candidate, int16_t Accepted, int16_t MinCount) {
    const auto IsFree = [Candidate](int16_t S) { return S == StateEmpty || S == Candidate; };
    // With no free dot left, a pass fills and clears nothing. After a pass
    // the free dots are the ones it cleared.
    bool AnyFree = false;
    ForEach([&](int32_t, int32_t, TDotPoint& P) { AnyFree = AnyFree || IsFree(P.State); });
    for (int32_t Pass = 1; Pass <= Passes; ++Pass) {
      if (!AnyFree) break;
      bool Reached = false;  // some anchor was out of this pass's reach
      int32_t Nearest = Passes;  // the shortest distance out of reach
      ForEach([&](int32_t C, int32_t R, TDotPoint& P) {
        if (!IsSource(P.State)) return;
        const auto Try = [&](const TLine& L, int32_t Length, int32_t I, int32_t Step) {
          const int32_t K = FindAnchor(L, Length, I, Step, Pattern, IsFree);
          // Neighbours have nothing between them to fill.
          if (K < 0 || std::abs(K - I) < 2) return;
          if (std::abs(K - I) >= Pass) {
            Reached = true;
            Nearest = std::min(Nearest, std::abs(K - I));
            return;
          }
          Fill(L, std::min(I, K), std::max(I, K), Candidate, Pattern, IsFree);
        };
        if (!Circular) {
          Try(Row(R), N, C, -1);
          Try(Row(R), N, C, +1);
        }
        Try(Column(C), M, R, -1);
        Try(Column(C), M, R, +1);
      });
      bool AnyAccepted = false;
      AnyFree = false;
      ForEach([&](int32_t, int32_t, TDotPoint& P) {
        if (P.State == Candidate && P.Count >= MinCount) {
          Average(P);
          P.State = Accepted;
          AnyAccepted = true;
        } else if (IsFree(P.State)) {
          Clear(P);
          AnyFree = true;
        }
      });
      // Nothing accepted leaves the grid as the pass found it; with every
      // anchor already in reach, the passes after it would repeat it.
      if (!AnyAccepted && !Reached) break;
      // Nothing accepted: the passes after this one fill the same dots
      // again, and accept nothing, until the nearest anchor comes in reach.
      if (!AnyAccepted) Pass = std::max(Pass, Nearest);
    }
  };
  NearReach([](int16_t S) { return S == DotStatePinned; }, StateNearCandidate, StateNearAccepted, 2);
  NearReach([](int16_t S) { return S == StateNearAccepted || S == DotStatePinned; },
            StateSecondCandidate, StateSecondAccepted, 1);

  // Final sweep to the left and upwards, at any distance.
  if (!Circular) {
    const auto IsFree = [](int16_t S) { return S == StateEmpty || S == StateSweep; };
    ForEach([&](int32_t C, int32_t R, TDotPoint& P) {
      const int16_t S = P.State;
      if (!(S == StateBetweenPins || S == StateNearCandidate || S == StateNearAccepted ||
            S == StateSecondAccepted || S == DotStatePinned))
        return;
      const int32_t KC = FindAnchor(Row(R), N, C, -1, Pattern, IsFree);
      if (KC >= 0) Fill(Row(R), KC, C, StateSweep, Pattern, IsFree);
      const int32_t KR = FindAnchor(Column(C), M, R, -1, Pattern, IsFree);
      if (KR >= 0) Fill(Column(C), KR, R, StateSweep, Pattern, IsFree);
    });
    ForEach([](int32_t, int32_t, TDotPoint& P) {
      if (P.State == StateSweep && P.Count > 0) Average(P);
    });
  }
  for (int32_t C = 0; C < N; ++C)
    std::copy_n(Flat.begin() + ptrdiff_t(C) * M, M, Dots[size_t(C)].begin());
}

namespace {

// An inactive corner takes the place of its pinned inner neighbour.
void PlaceInactiveCorners(TDotColumns& Dots, int32_t N, int32_t M) {
  if (M <= 1 || N <= 0) return;
  const int32_t Corners[3][4] = {{0, 0, 0, 1}, {N - 1, 0, N - 1, 1}, {N - 1, M - 1, N - 1, M - 2}};
  for (const auto& K : Corners) {
    TDotPoint& Corner = Dots[size_t(K[0])][size_t(K[1])];
    const TDotPoint& Next = Dots[size_t(K[2])][size_t(K[3])];
    if (!Corner.Active && Next.Active && Next.Pinned) {
      Corner.X = Next.X;
      Corner.Y = Next.Y;
    }
  }
}

}  // namespace

bool T2DEnvelopeDots::SpreadsInPlace() const {
  bool Sized = Dots.size() == size_t(ColCount) && DefaultDots.size() == size_t(ColCount) &&
               Labels.size() == size_t(ColCount);
  for (size_t C = 0; Sized && C < Dots.size(); ++C)
    Sized = Dots[C].size() == size_t(RowCount) && DefaultDots[C].size() == size_t(RowCount) &&
            Labels[C].size() == size_t(RowCount);
  return Sized;
}

bool T2DEnvelopeDots::SpreadBetweenPins(int32_t C, int32_t R) {
  const int32_t N = ColCount, M = RowCount;
  const auto Pinned = [&](int32_t C2, int32_t R2) { return Dots[size_t(C2)][size_t(R2)].Pinned; };
  int32_t Left = C - 1, Right = C + 1, Up = R - 1, Down = R + 1;
  while (Left >= 0 && !Pinned(Left, R)) --Left;
  while (Right < N && !Pinned(Right, R)) ++Right;
  while (Up >= 0 && !Pinned(C, Up)) --Up;
  while (Down < M && !Pinned(C, Down)) ++Down;
  const bool InRow = Left >= 0 && Right < N;
  const bool InColumn = Up >= 0 && Down < M;
  if (!InRow && !InColumn) return false;
  NeedsInterpolation = false;
  PlaceInactiveCorners(Dots, N, M);
  TDotPoint& D = Dots[size_t(C)][size_t(R)];
  D.X = D.Y = D.Z = 0;
  D.Count = 0;
  const auto Add = [&](const TDotPoint& PA, const TDotPoint& PB, int32_t A, int32_t B, int32_t K) {
    AddTo(D, EvenMix(PA.X, PB.X, A, B, K), EvenMix(PA.Y, PB.Y, A, B, K), EvenMix(PA.Z, PB.Z, A, B, K));
  };
  if (InColumn) Add(Dots[size_t(C)][size_t(Up)], Dots[size_t(C)][size_t(Down)], Up, Down, R);
  if (InRow) Add(Dots[size_t(Left)][size_t(R)], Dots[size_t(Right)][size_t(R)], Left, Right, C);
  Average(D);
  D.State = StateBetweenPins;
  return true;
}

void T2DEnvelopeDots::InterpolateUntouchedDots() {
  NeedsInterpolation = false;
  try {
    // Arrays of the grid's own counts: the spreading goes straight into
    // them (it changes nothing when it fails), as it would through a copy.
    if (SpreadsInPlace()) {
      const int32_t N = ColCount, M = RowCount;
      TDotPoint Saved[3];
      if (M > 1 && N > 0) {
        Saved[0] = Dots[0][0];
        Saved[1] = Dots[size_t(N - 1)][0];
        Saved[2] = Dots[size_t(N - 1)][size_t(M - 1)];
      }
      PlaceInactiveCorners(Dots, N, M);
      try {
        SpreadDots(PatternMode);
      } catch (...) {
        if (M > 1 && N > 0) {
          Dots[0][0] = Saved[0];
          Dots[size_t(N - 1)][0] = Saved[1];
          Dots[size_t(N - 1)][size_t(M - 1)] = Saved[2];
        }
        throw;
      }
      return;
    }
    T2DEnvelopeDots Work;
    Work.Assign(*this);
    PlaceInactiveCorners(Work.Dots, Work.Cols(), Work.Rows());
    if (PatternMode)
      Work.InterpolateUntouchedDotsPattern();
    else
      Work.SpreadDots(false);
    Assign(Work);
  } catch (const std::exception&) {
    AppendAndShowMessages("Exception in TDisplacementGridBox.InterpolateUntouchedDots");
  }
}

void T2DEnvelopeDots::InterpolateUntouchedDotsPattern() { SpreadDots(true); }

}  // namespace kromel
