/*
 * Normalises a framed chart's sampled colours against local black and white levels, and fits
 * curves from sampled/reference pairs. CompensateDeviations picks the darkest and lightest
 * near-neutral patches as references. AssignReferences gives other patches up to three of them,
 * and TriangleLevel interpolates each patch's level from those three. FillFromNeighbours covers
 * the gaps, and the maps are then smoothed before the samples are rescaled.
 * ColorCheckerMakeLinearizeCurves builds one curve per channel from the neutral pairs, and
 * ColorCheckerMakeLinearizeLUT bakes them into a LUT. ColorPairsFitChannelCurves fits curves
 * indexed by source hue from the coloured pairs.
 */
#include "matching/chart_compensation.h"

#include <atomic>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "colour/colour_models.h"
#include "engine/ab_grid_maths.h"
#include "engine/lut_procedures.h"
#include "foundation/error_sink.h"
#include "images/pixel128.h"
#include "platform/translate.h"

namespace kromel {

namespace {

constexpr const char* SupportAddress = "support@kromel.app";
// Source chroma (in the colour model's units) below which a pair has no hue.
constexpr float MinimumSourceChroma = 1.0f;
// Set by the first failed deviations map through exchange, so concurrent or repeated calls show
// the message once until ResetCompensationMessage clears it.
std::atomic<bool> DeviationsMessageShown{false};

// Channel 0 red, 1 green, 2 blue.
float& Channel(TBGRAPixel128& P, int C) { return C == 0 ? P.R : C == 1 ? P.G : P.B; }
float Channel(const TBGRAPixel128& P, int C) { return C == 0 ? P.R : C == 1 ? P.G : P.B; }

bool NearNeutral(const TColorCheckerPixel128& P) {
  // The a and b magnitudes must sum below 5; for example, a = 2 and b = -2.5 give 4.5, which
  // counts as neutral unless the patch is empty.
  return std::fabs(P.LabA) + std::fabs(P.LabB) < 5 && !P.Empty;
}

// Cell k of the square ring at distance D around a patch.
void RingOffset(int32_t K, int32_t D, int32_t& DX, int32_t& DY) {
  // Traces for D = 1 and K = 0..7: (-1,-1), (0,-1), (0,1), (1,1), (1,-1), (1,0), (-1,0), (-1,1).
  // Each side takes 2D cells, so the 8D values of K visit every cell of the ring once.
  const int32_t M = K % (2 * D);
  if (K < 2 * D) {
    DX = K - D;
    DY = -D;
  } else if (K < 4 * D) {
    DX = M - D + 1;
    DY = D;
  } else if (K < 6 * D) {
    DY = M - D;
    DX = D;
  } else {
    DY = M - D + 1;
    DX = -D;
  }
}

// Grows references from the reference patches ring by ring (at most 100
// rings, while a ring still assigned one).
void AssignReferences(TColorChartTable& T, const std::vector<bool>& IsRef, bool White) {
  // The Ref slots must start at -1, except a reference patch's Ref[0], which the caller points at
  // the patch itself.
  const int32_t Cols = T.Columns, Rows = T.Rows;
  auto RowOf = [Cols](int32_t I) { return I / Cols; };
  auto ColOf = [Cols](int32_t I) { return I % Cols; };
  bool Assigned = true;
  // Rings grow outward from every reference at once, so a patch's earlier slots go to nearer
  // references; the scan is column by column, which decides ties within one ring.
  for (int32_t D = 1; D <= 100 && Assigned; ++D) {
    Assigned = false;
    for (int32_t C = 0; C < Cols; ++C)
      for (int32_t R = 0; R < Rows; ++R) {
        const int32_t B = T.PatchIndex(R, C);
        if (!IsRef[size_t(B)]) continue;
        for (int32_t K = 0; K < 8 * D; ++K) {
          int32_t DX = 0, DY = 0;
          RingOffset(K, D, DX, DY);
          const int32_t TC = C + DX, TR = R + DY;
          if (TC < 0 || TC >= Cols || TR < 0 || TR >= Rows) continue;
          int32_t* Ref = White ? T.Patches[size_t(T.PatchIndex(TR, TC))].WhiteRef
                               : T.Patches[size_t(T.PatchIndex(TR, TC))].BlackRef;
          if (Ref[0] == -1) {
            Ref[0] = B;
            Assigned = true;
            continue;
          }
          // For white, a second reference lying on the same side of the target as Ref[0] on both
          // axes is skipped, because it would form a thin triangle.
          if (White && (RowOf(Ref[0]) - TR) * DY < 0 && (ColOf(Ref[0]) - TC) * DX < 0) continue;
          if (Ref[1] == -1) {
            Ref[1] = B;
            Assigned = true;
          } else if (Ref[2] == -1) {
            // A third reference sharing one row or one column with both earlier ones would make a
            // degenerate triangle.
            if (RowOf(Ref[0]) == RowOf(Ref[1]) && RowOf(Ref[0]) == R) continue;
            if (ColOf(Ref[0]) == ColOf(Ref[1]) && ColOf(Ref[0]) == C) continue;
            // The third slot is filled only if at least one of the three references has a row
            // index not less than the target's.
            if (RowOf(Ref[0]) >= TR || RowOf(Ref[1]) >= TR || R >= TR) {
              Ref[2] = B;
              Assigned = true;
            }
          }
        }
      }
  }
}

// Level of patch I from the samples of its three references.
void TriangleLevel(const TColorChartTable& T, const TImage128& Samples, int32_t I,
                   const int32_t* Ref, bool White, TBGRAPixel128& Out) {
  const int32_t Cols = T.Columns;
  float U = 0, V = 0, W = 0;
  // Positions are (column, row) in patch units, taken from the flat indices; Samples is indexed
  // with the same flat indices.
  TriangleBarycentric(U, V, W, float(I % Cols), float(I / Cols), float(Ref[0] % Cols),
                      float(Ref[0] / Cols), float(Ref[1] % Cols), float(Ref[1] / Cols),
                      float(Ref[2] % Cols), float(Ref[2] / Cols));
  // The patch lies beyond Ref[0] on the far side of Ref[1], so Ref[0]'s sample is used alone.
  if (V < 0 && U >= 1) {
    U = 1;
    V = 0;
    W = 0;
  }
  if (White) {
    // Negative weights are spread onto the others, which keeps U + V + W unchanged. For example, U
    // = -0.4, V = 1.6 and W = -0.2 become -0.2, 1.3 and -0.1.
    if (V < 0) {
      U += V / 2;
      W += V / 2;
      V = 0;
    }
    if (W < 0 && U < 0) {
      V += U / 2 + W / 2;
      U /= 2;
      W /= 2;
    }
  }
  for (int Ch = 0; Ch < 3; ++Ch)
    Channel(Out, Ch) = U * Channel(Samples.Data[Ref[0]], Ch) +
                       V * Channel(Samples.Data[Ref[1]], Ch) +
                       W * Channel(Samples.Data[Ref[2]], Ch);
}

// Patches without a triangle take a neighbour's level; false when one
// could not.
bool FillFromNeighbours(const TColorChartTable& T, TImage128& Level, bool White,
                        int32_t& UnresolvedIndex) {
  // Expects the levels of patches with a triangle to be filled already. Copies come only from
  // neighbours that had their own triangle, tried in the order left, above, right, below.
  const int32_t Cols = T.Columns, Rows = T.Rows;
  auto HasTriangle = [&](int32_t R, int32_t C) {
    const TColorCheckerPixel128& P = T.Patches[size_t(T.PatchIndex(R, C))];
    return (White ? P.WhiteRef[2] : P.BlackRef[2]) >= 0;
  };
  bool AllResolved = true;
  for (int32_t C = 0; C < Cols; ++C)
    for (int32_t R = 0; R < Rows; ++R) {
      // Column-0 patches without a triangle keep the zero level the caller set.
      if (HasTriangle(R, C) || C == 0) continue;
      TBGRAPixel128& P = Level.Data[T.PatchIndex(R, C)];
      if (HasTriangle(R, C - 1)) {
        P = Level.Data[T.PatchIndex(R, C - 1)];
      } else if (R != 0) {
        if (HasTriangle(R - 1, C)) {
          P = Level.Data[T.PatchIndex(R - 1, C)];
        } else if (C != Cols - 1) {
          if (HasTriangle(R, C + 1)) {
            P = Level.Data[T.PatchIndex(R, C + 1)];
          } else if (R != Rows - 1) {
            if (HasTriangle(R + 1, C)) {
              P = Level.Data[T.PatchIndex(R + 1, C)];
            } else {
              AllResolved = false;
              // Holds the last unresolved patch; the caller shares this variable between the black
              // and white passes.
              UnresolvedIndex = T.PatchIndex(R, C);
            }
          }
        }
      }
    }
  return AllResolved;
}

}  // namespace

void ResetCompensationMessage() { DeviationsMessageShown = false; }

void CompensateDeviations(TColorChartTable& Table, TImage128& Samples, float& MaxBlackDeviation,
                          float& MaxWhiteDeviation, int32_t& MaxBlackIndex,
                          int32_t& MaxWhiteIndex) {
  // Outputs are reset first, so every early return leaves them as "no compensation": zeros, -1
  // indices and CompensationValid false.
  Table.CompensationValid = false;
  MaxBlackDeviation = 0;
  MaxWhiteDeviation = 0;
  MaxBlackIndex = -1;
  MaxWhiteIndex = -1;
  // The product is taken in 64 bits, so a huge grid cannot overflow before it is compared with
  // Size.
  if (!Table.GridIsComplete() || int64_t(Table.Columns) * Table.Rows != Samples.Size ||
      Samples.Data == nullptr) {
    ErrorMessageProc("Error in CompensateDeviations: Sizes mismatch, SrcSize = " +
                     std::to_string(Samples.Size));
    return;
  }
  const int32_t Cols = Table.Columns, Rows = Table.Rows, N = Cols * Rows;
  TImage128& Black = Table.BlackCompensation;
  TImage128& White = Table.WhiteCompensation;
  // The maps are reallocated, and their alpha cleared, only when missing or of another shape;
  // their colours are zeroed below on every call.
  if (Black.Data == nullptr || Black.Width != Cols || Black.Height != Rows ||
      White.Data == nullptr || White.Width != Cols || White.Height != Rows) {
    if (!Black.SetSize(Cols, Rows) || !White.SetSize(Cols, Rows)) return;
    Black.SetAlpha(0);
    White.SetAlpha(0);
  }
  for (int32_t I = 0; I < N; ++I) {
    Black.Data[I].R = Black.Data[I].G = Black.Data[I].B = 0;
    White.Data[I].R = White.Data[I].G = White.Data[I].B = 0;
    TColorCheckerPixel128& P = Table.Patches[size_t(I)];
    for (int K = 0; K < 3; ++K) P.BlackRef[K] = P.WhiteRef[K] = -1;
  }

  bool Found = false;
  float LMin = 0, LMax = 0;
  // LMin and LMax are the darkest and lightest L of the near-neutral patches; with none found,
  // both stay 0.
  for (int32_t I = 0; I < N; ++I) {
    const TColorCheckerPixel128& P = Table.Patches[size_t(I)];
    if (!NearNeutral(P)) continue;
    if (!Found || P.LabL < LMin) LMin = P.LabL;
    if (!Found || P.LabL > LMax) LMax = P.LabL;
    Found = true;
  }

  std::vector<bool> IsBlack(size_t(N), false), IsWhite(size_t(N), false);
  int32_t BlackCount = 0, WhiteCount = 0;
  bool Left = false, Right = false, Top = false, Bottom = false;
  double BlackSum[3] = {}, WhiteSum[3] = {};
  for (int32_t C = 0; C < Cols; ++C)
    for (int32_t R = 0; R < Rows; ++R) {
      const int32_t I = Table.PatchIndex(R, C);
      TColorCheckerPixel128& P = Table.Patches[size_t(I)];
      if (!NearNeutral(P)) continue;
      // Patches within 3 L of LMin become black references. For example, with LMin = 20, a patch
      // at L 22.5 qualifies. When LMax - LMin < 3, a patch can be both black and white.
      if (std::fabs(P.LabL - LMin) < 3) {
        IsBlack[size_t(I)] = true;
        P.BlackRef[0] = I;
        ++BlackCount;
        for (int Ch = 0; Ch < 3; ++Ch) BlackSum[Ch] += Channel(Samples.Data[I], Ch);
        Left = Left || C == 0;
        Right = Right || C == Cols - 1;
        Top = Top || R == 0;
        Bottom = Bottom || R == Rows - 1;
      }
      if (std::fabs(P.LabL - LMax) < 3) {
        IsWhite[size_t(I)] = true;
        P.WhiteRef[0] = I;
        ++WhiteCount;
        for (int Ch = 0; Ch < 3; ++Ch) WhiteSum[Ch] += Channel(Samples.Data[I], Ch);
      }
    }
  for (int Ch = 0; Ch < 3; ++Ch) Table.BlackAverage[Ch] = Table.WhiteAverage[Ch] = 0;
  // At least four references of each kind are needed, and the black ones must touch all four
  // borders. Otherwise the averages stay zero and the samples are left untouched.
  if (BlackCount <= 3 || WhiteCount <= 3 || !Left || !Right || !Top || !Bottom) return;
  for (int Ch = 0; Ch < 3; ++Ch) {
    Table.BlackAverage[Ch] = float(BlackSum[Ch] / BlackCount);
    Table.WhiteAverage[Ch] = float(WhiteSum[Ch] / WhiteCount);
  }

  AssignReferences(Table, IsBlack, false);
  AssignReferences(Table, IsWhite, true);
  for (int32_t I = 0; I < N; ++I) {
    const TColorCheckerPixel128& P = Table.Patches[size_t(I)];
    // Only patches holding three references get an interpolated level; FillFromNeighbours supplies
    // the rest.
    if (P.BlackRef[2] >= 0) TriangleLevel(Table, Samples, I, P.BlackRef, false, Black.Data[I]);
    if (P.WhiteRef[1] >= 0 && P.WhiteRef[2] >= 0)
      TriangleLevel(Table, Samples, I, P.WhiteRef, true, White.Data[I]);
  }
  int32_t Unresolved = -1;
  const bool BlackDone = FillFromNeighbours(Table, Black, false, Unresolved);
  const bool WhiteDone = FillFromNeighbours(Table, White, true, Unresolved);
  // The patch named is the last unresolved one, converted back to column and row.
  if ((!BlackDone || !WhiteDone) && !DeviationsMessageShown.exchange(true))
    ErrorMessageProc(_("Failed to calculate color chart deviations map. Please send your chart "
                       "reference data to ") +
                     SupportAddress + _(" to fix this problem.") + "(" +
                     ColorChartPatchName(Unresolved % Cols, Unresolved / Cols) + ")");

  try {
    Black.SmoothRecursive(0.4f);
    Black.SmoothRecursive(0.4f);
    White.SmoothRecursive(0.4f);
    White.SmoothRecursive(0.4f);
    Table.CompensationValid = true;
    // A single channel of any patch where white does not exceed black by 0.01 makes the whole map
    // invalid, and no sample is rescaled.
    for (int32_t I = 0; I < N; ++I)
      for (int Ch = 0; Ch < 3; ++Ch)
        if (Channel(White.Data[I], Ch) - Channel(Black.Data[I], Ch) < 0.01f)
          Table.CompensationValid = false;
    if (!Table.CompensationValid) return;
    for (int32_t I = 0; I < N; ++I) {
      const TBGRAPixel128 &Lo = Black.Data[I], &Hi = White.Data[I];
      for (int Ch = 0; Ch < 3; ++Ch) {
        const float Span = Channel(Hi, Ch) - Channel(Lo, Ch);
        // Every channel is guarded, NaN spans included.
        if (!(std::fabs(Span) >= 0.0001f)) continue;
        // Maps the local black..white span onto the chart-wide averages. For example, with Lo 0.2,
        // Hi 0.6 and averages 0.1 and 0.9, Scale = 2, so S = 0.4 becomes 0.5.
        const float Scale = (Table.WhiteAverage[Ch] - Table.BlackAverage[Ch]) / Span;
        float& S = Channel(Samples.Data[I], Ch);
        S = (S - Channel(Lo, Ch)) * Scale + Table.BlackAverage[Ch];
      }
      // Deviations compare the smoothed local levels with the averages, on red only.
      if (std::fabs(Table.WhiteAverage[0] - Hi.R) > MaxWhiteDeviation) {
        MaxWhiteDeviation = std::fabs(Table.WhiteAverage[0] - Hi.R);
        MaxWhiteIndex = I;
      }
      if (std::fabs(Table.BlackAverage[0] - Lo.R) > MaxBlackDeviation) {
        MaxBlackDeviation = std::fabs(Table.BlackAverage[0] - Lo.R);
        MaxBlackIndex = I;
      }
    }
  } catch (const std::exception&) {
    ErrorMessageProc("Exception in SG checker normalization");
  }
}

bool ColorCheckerMakeLinearizeCurves(TImage128& Source, TImage128& Target,
                                     TBooleanArray& NeutralMask, TEnvelopeDots& CurveR,
                                     TEnvelopeDots& CurveG, TEnvelopeDots& CurveB, bool Smooth,
                                     bool AllowMonotonic, std::string* Why) {
  TEnvelopeDots* Curves[3] = {&CurveR, &CurveG, &CurveB};
  // Every failure path goes through this lambda, so the reason reaches either Why or the error
  // sink, never both.
  const auto Refuse = [Why](const std::string& Text) {
    if (Why != nullptr)
      *Why = Text;
    else
      ErrorMessageProc(Text);
    return false;
  };
  bool Raised = false, Fitted = false;
  try {
    const int32_t N = std::min(Source.Size, Target.Size);
    // Alpha 1 marks a pair not yet grouped; the grouping below sets it to 0 once the pair is used.
    for (int32_t I = 0; I < Source.Size; ++I) Source.Data[I].A = 1;
    float Threshold = 0.06f;
    TBooleanArray Mask = NeutralMask;
    // When fewer than two pairs are marked, neutrals are found by target saturation. Too few at
    // 0.06 (under 4, or under 6 on charts of 24 or more patches), or an average above 0.045,
    // retries at 0.15.
    if (CountTrueValues(Mask) < 2) {
      float Average = 0;
      int32_t Neutrals = AverageNeutralSaturation(Target, Average, Threshold);
      if (Neutrals < 4 || (Neutrals < 6 && Target.Size >= 24) || Average > 0.75f * Threshold) {
        Threshold = 0.15f;
        Neutrals = AverageNeutralSaturation(Target, Average, Threshold);
        if (Neutrals < 3) {
          if (!AllowMonotonic)
            return Refuse(_("Error: less than 3 neutral colors were found! Please check your "
                            "reference values"));
          // The monotonic fallback reorders both images and then takes every pair as neutral.
          SortImage128PairsByMinimum(Source, Target);
          if (!CheckColorPairsMonotonous(Source, Target))
            return Refuse(_("Error: less than 3 neutral colors were found and color series "
                            "are not monotonous! Please check your reference values"));
          FillBooleanArray(NeutralMask, true);
          Mask = NeutralMask;
        }
      }
    }
    // Without a usable mask, pairs whose target saturation is below the threshold chosen above are
    // marked.
    if (CountTrueValues(Mask) < 2) {
      Mask.assign(size_t(std::max(Target.Size, 0)), false);
      for (int32_t I = 0; I < Target.Size; ++I)
        Mask[size_t(I)] = Pixel128Saturation(Target.Data[I]) < Threshold;
    }
    // Indices beyond the mask count as unmarked.
    auto InMask = [&Mask](int32_t I) { return size_t(I) < Mask.size() && Mask[size_t(I)]; };
    for (TEnvelopeDots* C : Curves) {
      // UpdateCount is raised on all three curves and lowered once on each exit path, as tracked
      // by Raised.
      ++C->UpdateCount;
      C->Clear();
    }
    Raised = true;
    for (int32_t I = 0; I < N; ++I) {
      if (!InMask(I) || !(Source.Data[I].A > 0)) continue;
      double SumS[3] = {}, SumT[3] = {};
      int32_t Group = 0;
      const TBGRAPixel128& TI = Target.Data[I];
      for (int32_t J = 0; J < N; ++J) {
        const TBGRAPixel128& TJ = Target.Data[J];
        if (!(std::fabs(TJ.R - TI.R) < 0.01f && std::fabs(TJ.G - TI.G) < 0.01f &&
              std::fabs(TJ.B - TI.B) < 0.01f) ||
            !InMask(J) || !(TJ.A > 0))
          continue;
        for (int Ch = 0; Ch < 3; ++Ch) {
          SumT[Ch] += Channel(TJ, Ch);
          SumS[Ch] += Channel(Source.Data[J], Ch);
        }
        ++Group;
        Source.Data[J].A = 0;
      }
      if (Group == 0) continue;
      int32_t X[3], Y[3];
      bool Near = false;
      for (int Ch = 0; Ch < 3; ++Ch) {
        // For example, a mean source of 0.5 gives X 8192 (16384 per unit), and a mean target of
        // 0.25 gives Y 8192 (32768 per unit).
        X[Ch] = int32_t(std::nearbyint(float(SumS[Ch] / Group) * 16384));
        Y[Ch] = int32_t(std::nearbyint(float(SumT[Ch] / Group) * 32768));
        // If FindDot reports a dot within 200 of X on any channel, the group is dropped from all
        // three curves.
        Near = Near || Curves[Ch]->FindDot(X[Ch], 200) >= 0;
      }
      if (!Near)
        for (int Ch = 0; Ch < 3; ++Ch) Curves[Ch]->AddDot(X[Ch], Y[Ch], 200);
    }
    // Fewer than two levels measured: nothing to fit.
    Fitted = CurveR.NumDots >= 2;
    for (TEnvelopeDots* C : Curves)
      if (C->NumDots < 2) C->ResetDiagonal(2);
    if (Smooth) {
      for (TEnvelopeDots* C : Curves) C->RemoveNonMonotonicDots();
      for (TEnvelopeDots* C : Curves) C->SmoothXY();
      // Curves with more dots get more smoothing passes: one extra above 7 dots, three extra above
      // 15.
      for (TEnvelopeDots* C : Curves)
        if (C->NumDots > 7) C->SmoothXY();
      for (TEnvelopeDots* C : Curves)
        if (C->NumDots > 15) {
          C->SmoothXY();
          C->SmoothXY();
        }
      for (TEnvelopeDots* C : Curves) C->ExtendToEnds(true, true, 0.9f);
    }
  } catch (const std::exception&) {
    Fitted = false;
    Refuse("Exception in ColorCheckerMakeLinearizeCurves");
    if (Raised)
      for (TEnvelopeDots* C : Curves) --C->UpdateCount;
    return false;
  }
  if (Raised)
    for (TEnvelopeDots* C : Curves) --C->UpdateCount;
  if (!Fitted)
    return Refuse(_("Error: the neutral patches were sampled at fewer than 2 different levels; "
                    "the curves can not be fitted. Please check the chart grid."));
  return true;
}

std::unique_ptr<T3DLut> ColorCheckerMakeLinearizeLUT(TImage128& Source, TImage128& Target,
                                                     TBooleanArray NeutralMask, int32_t LUTSize,
                                                     bool Smooth) {
  TEnvelopeDots CurveR, CurveG, CurveB;
  // The result is ignored; on failure the curves may be diagonals. NeutralMask is a copy, so the
  // caller's mask survives the fallback.
  ColorCheckerMakeLinearizeCurves(Source, Target, NeutralMask, CurveR, CurveG, CurveB, Smooth,
                                  true);
  auto Lut = std::make_unique<T3DLut>();
  // If SetSize fails, the LUT is returned unsized and unfilled.
  if (!Lut->SetSize(LUTSize)) return Lut;
  Lut->SetDefault();
  ProcessLUTPerChannelCurves(*Lut, *Lut, &CurveR, &CurveG, &CurveB);
  return Lut;
}

bool ColorPairsFitChannelCurves(const TImage128& Source, const TImage128& Target,
                                const TBooleanArray& Excluded, TEnvelopeDots& HueCurve,
                                TEnvelopeDots& ChromaCurve, TEnvelopeDots& LightnessCurve,
                                bool /*ShowCurve*/) {
  for (TEnvelopeDots* C : {&HueCurve, &ChromaCurve, &LightnessCurve}) {
    C->Clear();
    C->SetCircular(true);
  }
  HueCurve.AllowNegative = true;
  LightnessCurve.AllowNegative = true;
  const int32_t N = std::min(Source.Size, Target.Size);
  const TRGBToVariableSingleProc Forward = CurrentRGBToModel.load();
  auto Usable = [&](int32_t I) {
    // Excluded is bounds-checked; pairs with zero alpha on either side are skipped.
    return !(size_t(I) < Excluded.size() && Excluded[size_t(I)]) && Source.Data[I].A > 0 &&
           Target.Data[I].A > 0;
  };
  float MaxChroma = 0, MaxSat = 0;
  // The first pass finds the largest source chroma and the largest target saturation among pairs
  // with target saturation above 0.1. These set the cut-offs of the second pass.
  for (int32_t I = 0; I < N; ++I) {
    const float Sat = Pixel128Saturation(Target.Data[I]);
    if (!Usable(I) || !(Sat > 0.1f)) continue;
    float X = 0, Y = 0, Z = 0;
    const TBGRAPixel128& S = Source.Data[I];
    Forward(S.R, S.G, S.B, X, Y, Z);
    MaxChroma = std::max(MaxChroma, std::sqrt(Y * Y + Z * Z));
    MaxSat = std::max(MaxSat, Sat);
  }
  constexpr double TwoPi = 2 * 3.14159265358979323846;
  for (int32_t I = 0; I < N; ++I) {
    // Only pairs saturated above 30% of the most saturated target are used.
    if (!Usable(I) || !(Pixel128Saturation(Target.Data[I]) > 0.3f * MaxSat)) continue;
    const TBGRAPixel128 &S = Source.Data[I], &T = Target.Data[I];
    float X1 = 0, Y1 = 0, Z1 = 0, X2 = 0, Y2 = 0, Z2 = 0;
    Forward(S.R, S.G, S.B, X1, Y1, Z1);
    Forward(T.R, T.G, T.B, X2, Y2, Z2);
    // Hue is atan2 of the second and third model components, moved into 0..2 pi.
    double H1 = std::atan2(Y1, Z1), H2 = std::atan2(Y2, Z2);
    if (H1 < 0) H1 += TwoPi;
    if (H2 < 0) H2 += TwoPi;
    // H2 is shifted so the difference stays within plus or minus pi. For example, H1 = 0.1 and H2
    // = 6.2 give H2 = -0.083, a difference of -0.183.
    if (H2 - H1 > TwoPi / 2) H2 -= TwoPi;
    if (H2 - H1 < -TwoPi / 2) H2 += TwoPi;
    const float C1 = std::sqrt(Y1 * Y1 + Z1 * Z1), C2 = std::sqrt(Y2 * Y2 + Z2 * Z2);
    // A grey source has no hue to index and divides the chroma by nothing.
    if (!(C1 > std::max(0.2f * MaxChroma, MinimumSourceChroma) && X1 > 8 && X2 < 85)) continue;
    auto Rounded = [](double V) { return int32_t(std::nearbyint(V)); };
    // X maps one turn of source hue onto 0..16384.
    const int32_t X = Rounded(H1 / TwoPi * 16384);
    HueCurve.AddDot(X, -Rounded((H2 - H1) / TwoPi * 32768), 100);
    // The chroma ratio is scaled so that an unchanged chroma gives 4096.
    ChromaCurve.AddDot(X, Rounded(double(C2) / C1 * 0.125 * 32768), 100);
    LightnessCurve.AddDot(X, Rounded(LumaModeCalcBrightness(X1, X2) / (C1 / 100) * 32768), 100);
  }
  // The chroma and lightness curves keep their dots even when false is returned. Only the hue
  // curve is smoothed and splined.
  if (HueCurve.NumDots < ColorPairsMinimumHues) return false;
  HueCurve.SmoothCircularMedian(1024, 0.7f);
  HueCurve.CalcSpline();
  return true;
}

}  // namespace kromel
