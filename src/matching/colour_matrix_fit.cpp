/*
 * Fits a channel-mixer matrix that carries each Source pixel onto the Target pixel at the same
 * index, with Target alpha as the pair's weight and zero alpha leaving the pair out. FitCost
 * scores a candidate: a per-pair squared error, cut where channels sit exactly at 0 or 1 and
 * divided by target brightness, is averaged, and the worst pair is added, as are the distance of
 * the matrix from identity and any positive offsets. OptimizeColorMatrix masks a working copy of
 * Target down to near-neutral, non-black colours. It then takes per-channel gains in closed form,
 * or runs a random search over the diagonal gains and the offsets that keeps the lowest cost.
 * EstimateColorMatrixFromPairs instead averages full matrices built from every two valid pairs,
 * weighted, and halves its threshold until enough weight collects.
 */
#include "matching/colour_matrix_fit.h"

#include <algorithm>
#include <cmath>

#include "foundation/error_sink.h"
#include "foundation/numeric.h"
#include "images/pixel128.h"

namespace kromel {

float RandomSingle() { return RandomFloat01(); }

namespace {

// A channel counts as clipped only when it equals 0 or 1 exactly.
bool IsEdge(float X) { return X == 0 || X == 1; }

bool PureBlack(const TBGRAPixel128& P) { return P.R == 0 && P.G == 0 && P.B == 0; }

void ApplyMatrix(const TChannelMixerParams& P, const TBGRAPixel128& S, float Out[3]) {
  const double R = double(S.R + P.OffsetR), G = double(S.G + P.OffsetG),
               B = double(S.B + P.OffsetB);
  const double* M = P.Matrix;
  Out[0] = float(M[0] * R + M[1] * G + M[2] * B);
  Out[1] = float(M[3] * R + M[4] * G + M[5] * B);
  Out[2] = float(M[6] * R + M[7] * G + M[8] * B);
}

// Factor < 0: the plain cost; otherwise both colours are pulled towards
// their grey by Factor and negative outputs are not penalised.
float FitCost(const TImage128& Source, const TImage128& Target, const TChannelMixerParams& P,
              float Factor) {
  const int32_t N = std::min(Source.Size, Target.Size);
  float Sum = 0, Max = 0;
  int32_t Count = 0;
  for (int32_t I = 0; I < N; ++I) {
    const TBGRAPixel128 &S = Source.Data[I], &T = Target.Data[I];
    if (T.A == 0) continue;
    // A clipped source channel cuts the pair's weight to 0.2, and a clipped target channel cuts it
    // again, so a pair clipped on both sides weighs 0.04.
    float W = (IsEdge(S.R) || IsEdge(S.G) || IsEdge(S.B)) ? 0.2f : 1.0f;
    if (IsEdge(T.R) || IsEdge(T.G) || IsEdge(T.B)) W *= 0.2f;
    float Out[3];
    ApplyMatrix(P, S, Out);
    float Tgt[3] = {T.R, T.G, T.B};
    // The floor keeps the later division finite for black targets. Dark targets still weigh more:
    // a mean of 0.1 divides the error by 0.101.
    const float Mean = std::max((T.R + T.G + T.B) / 3, 0.0001f);
    float E = 0;
    if (Factor >= 0) {
      const float OutMean = (Out[0] + Out[1] + Out[2]) / 3, TMean = (T.R + T.G + T.B) / 3;
      for (int C = 0; C < 3; ++C) {
        // Factor 0 replaces both colours with their grey, so only brightness is compared. Factor 1
        // leaves them unchanged.
        Out[C] = (Out[C] - OutMean) * Factor + OutMean;
        Tgt[C] = (Tgt[C] - TMean) * Factor + TMean;
      }
    }
    for (int C = 0; C < 3; ++C) E += (Tgt[C] - Out[C]) * (Tgt[C] - Out[C]);
    E *= W;
    if (Factor < 0)
      for (float O : Out)
        if (O < 0) E += (0.1f - O) * 10;
    E /= Mean + 0.001f;
    Max = std::max(Max, E);
    // Alpha weights the sum, but the mean divides by the pair count, not by the sum of alphas.
    Sum += E * T.A;
    ++Count;
  }
  // -1 is the signal callers test for "no weighted pair".
  if (Count == 0) return -1;
  float Distance = 0;
  // K % 4 == 0 picks elements 0, 4 and 8, the diagonal, so Distance is the L1 distance from the
  // identity matrix.
  for (int K = 0; K < 9; ++K) Distance += float(std::fabs(P.Matrix[K] - (K % 4 == 0 ? 1 : 0)));
  float Cost = 0.001f * Distance + Sum / float(Count) + Max;
  for (float O : {P.OffsetR, P.OffsetG, P.OffsetB})
    if (O > 0) Cost += O;
  return Cost;
}

int32_t CountNeutral(const TImage128& Image, float Threshold) {
  int32_t Count = 0;
  for (int32_t I = 0; I < Image.Size; ++I)
    if (Pixel128Saturation(Image.Data[I]) < Threshold && Pixel128Max(Image.Data[I]) > 0) ++Count;
  return Count;
}

}  // namespace

float ColorMatrixFitCost(const TImage128& Source, const TImage128& Target,
                         const TChannelMixerParams& Params) {
  return FitCost(Source, Target, Params, -1);
}

float ColorMatrixFitCostSaturated(const TImage128& Source, const TImage128& Target,
                                  const TChannelMixerParams& Params, float Factor) {
  // Clamping to 0 keeps a negative Factor from selecting the plain-cost branch of FitCost.
  return FitCost(Source, Target, Params, std::max(Factor, 0.0f));
}

bool OptimizeColorMatrix(const TImage128& Source, const TImage128& Target,
                         TChannelMixerParams& Params, bool RandomSearch,
                         const TProgressCallback& Progress) {
  if (Target.Data == nullptr || Source.Data == nullptr) return false;
  TImage128 Work;
  if (!Work.Alloc(Target.Width, Target.Height)) return false;
  Work.Copy(Target);
  // The threshold widens from 0.12 to 0.33 until at least two neutral pixels exist. After that it
  // falls back to 0.63 without checking the count again.
  float Threshold = 0.12f;
  if (CountNeutral(Work, Threshold) < 2) {
    Threshold = 0.33f;
    if (CountNeutral(Work, Threshold) < 2) {
      ErrorMessageProc("No neutral colors found. Will try to match exposure by colored colors.");
      Threshold = 0.63f;
    }
  }
  for (int32_t I = 0; I < Work.Size; ++I)
    if (Pixel128Saturation(Work.Data[I]) > Threshold || PureBlack(Work.Data[I])) Work.Data[I].A = 0;
  // A fully masked target gives cost -1, and the function fails before any fitting.
  if (ColorMatrixFitCost(Source, Work, Params) == -1) {
    Work.Dispose();
    return false;
  }
  const int32_t N = std::min(Source.Size, Work.Size);
  bool Result = false;
  if (!RandomSearch) {
    ChannelMixerClear(Params);
    double Sums[3] = {};
    for (int32_t I = 0; I < N; ++I) {
      if (!(Work.Data[I].A > 0)) continue;
      const float S[3] = {Source.Data[I].R, Source.Data[I].G, Source.Data[I].B};
      const float T[3] = {Work.Data[I].R, Work.Data[I].G, Work.Data[I].B};
      for (int C = 0; C < 3; ++C)
        if (S[C] > 0.002f && T[C] < 1) {
          // Each gain is the mean of T/S weighted by T, that is sum(T*T/S) / sum(T). For S=0.5 and
          // T=0.4 this adds 0.32 and 0.4, giving a gain of 0.8. Sources at or below 0.002 and
          // clipped targets are skipped, and the pixel's alpha plays no part beyond including it.
          Params.Matrix[4 * C] += double(T[C]) / S[C] * T[C];
          Sums[C] += T[C];
        }
    }
    for (int C = 0; C < 3; ++C)
      Params.Matrix[4 * C] = Sums[C] > 0 ? Params.Matrix[4 * C] / Sums[C] : 1;
    // Success needs a sample in all three channels.
    Result = Sums[0] * Sums[1] * Sums[2] > 0;
  } else {
    // The search starts from the identity matrix but keeps the offsets the caller passed in.
    for (int K = 0; K < 9; ++K) Params.Matrix[K] = K % 4 == 0 ? 1 : 0;
    TChannelMixerParams Best = Params;
    float BestCost = 100000000;
    float Step = 0.01f;
    int32_t LastReported = -1;
    constexpr int32_t Iterations = 2000000;
    for (int32_t K = 0; K < Iterations; ++K) {
      // The step shrinks from 0.01 to about 0.0033 after a third of the run, and to about 0.0011
      // after two thirds.
      if (K == 666666 || K == 1333333) Step /= 3;
      const float Cost = ColorMatrixFitCost(Source, Work, Params);
      // The first step always accepts the starting parameters, whatever their cost.
      if (K == 0 || Cost < BestCost) {
        Best = Params;
        BestCost = Cost;
      }
      // Each step perturbs only the diagonal gains and the offsets around the best point so far,
      // the offsets by a tenth of the step. The off-diagonal entries stay at zero.
      for (int D : {0, 4, 8}) Params.Matrix[D] = Best.Matrix[D] + (RandomSingle() - 0.5) * Step;
      Params.OffsetR = Best.OffsetR + (RandomSingle() - 0.5f) * Step * 0.1f;
      Params.OffsetG = Best.OffsetG + (RandomSingle() - 0.5f) * Step * 0.1f;
      Params.OffsetB = Best.OffsetB + (RandomSingle() - 0.5f) * Step * 0.1f;
      // The percentage is lowered by one, so each report fires once the run has passed 1, 21, 41,
      // 61 or 81 percent. 100 is never reported.
      const int32_t P = int32_t(int64_t(K) * 100 / Iterations) - 1;
      if (P >= 0 && P <= 80 && P % 20 == 0 && P != LastReported) {
        if (Progress) Progress(P);
        LastReported = P;
      }
    }
    Params = Best;
    // The search itself never fails; the result only checks that some pair is still weighted.
    Result = ColorMatrixFitCost(Source, Work, Params) >= 0;
  }
  Work.Dispose();
  return Result;
}

bool EstimateColorMatrixFromPairs(const TImage128& Source, TImage128& Target,
                                  TChannelMixerParams& Params, std::string* Why) {
  const int32_t N = std::min(Source.Size, Target.Size);
  // This writes into the caller's Target: every pure-black reference loses its weight, including
  // pixels past Source's size.
  for (int32_t I = 0; I < Target.Size; ++I)
    if (PureBlack(Target.Data[I])) Target.Data[I].A = 0;
  float Threshold = 0.2f;
  double Sum = 0;
  int32_t Count = 0;
  TChannelMixerParams Accumulator;
  // Each pass tries all pairs of weighted pixels, i < j, so its cost grows with N squared.
  for (;;) {
    Sum = 0;
    Count = 0;
    ChannelMixerClear(Accumulator);
    for (int32_t I = 0; I < N; ++I) {
      if (Target.Data[I].A == 0) continue;
      for (int32_t J = I + 1; J < N; ++J) {
        if (Target.Data[J].A == 0) continue;
        TChannelMixerParams M;
        const float Weight = ChannelMixerFromColorSamples(M, Source.Data[I], Source.Data[J],
                                                          Target.Data[I], Target.Data[J], Threshold);
        // The negated test also drops NaN weights.
        if (!(Weight > 0)) continue;
        ChannelMixerScale(M, Weight);
        ChannelMixerAdd(Accumulator, M);
        Sum += Weight;
        ++Count;
      }
    }
    Threshold /= 2;
    // The threshold runs 0.2, 0.1, 0.05 and onwards. A pass stops the loop once the weight exceeds
    // 3; otherwise the halving goes on until it falls under 0.0015, so the last possible pass uses
    // 0.0015625, the eighth.
    if (Sum > 3 || Threshold < 0.0015f) break;
  }
  if (Count == 0 || !(Sum > 0.01)) {
    const std::string Text = "Matrix optimization error: not enough colors found";
    if (Why != nullptr)
      *Why = Text;
    else
      ErrorMessageProc(Text);
    return false;
  }
  // Dividing by the weight total turns the sum into a weighted mean of the pair matrices.
  ChannelMixerScale(Accumulator, 1 / Sum);
  // Only the matrix is estimated; the offsets always come back as zero.
  Accumulator.OffsetR = Accumulator.OffsetG = Accumulator.OffsetB = 0;
  Params = Accumulator;
  return true;
}

}  // namespace kromel
