/*
 * Bends each node of the LUT through two grids in the working model. The node's A, B chroma is
 * turned by GridRotation and scaled by AxisScale into grid coordinates U and V, and each is set
 * against lightness times 10. The shifts read from the AL and BL grids are then turned back into
 * A, B and lightness. The caller sets PreviewMode, GridsActive, AxisScale, EditedGrid and
 * HandOverMemo before Process. Nodes that started inside 0..100 lightness then go through the
 * model hand-over, and the number of hand-overs done is summed across threads into one counter.
 */
#include "engine/cl_grid.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cmath>
#include <numbers>

#include "colour/colour_models.h"
#include "engine/lut_procedures.h"
#include "engine/model_hand_over.h"
#include "foundation/messages.h"
#include "lut/node_workers.h"

namespace kromel {

// For |A| and |B| up to 100, the rotated U = 10K(A cos t - B sin t) reaches at most 1000 K (|sin
// t| + |cos t|), so this K keeps it inside the grids' -1000..1000; e.g. Rotation 0.75 gives t =
// pi/4 and K = 0.707, while Rotation 0.5 gives 1.
float CLGridAxisScale(int32_t ColorModel, float Rotation) {
  if (ColorModel >= cmHSPn && ColorModel <= cmHSPItten) return 1;
  const float T = (Rotation - 0.5f) * std::numbers::pi_v<float>;
  return 1 / (std::fabs(std::sin(T)) + std::fabs(std::cos(T)));
}

TCLGridAdjustments::TCLGridAdjustments(TParameterList* List)
    : TLUTProcessingUnit(List, "CLGrid"),
      Enabled(AddSwitch("Enabled", 0)),
      AL(new TControlledParameterGrid(&Children, "AL", 9, 9, -1000, 1000, 0, 1000)),
      BL(new TControlledParameterGrid(&Children, "BL", 9, 9, -1000, 1000, 0, 1000)),
      GridRotation(AddSingle("GridRotation", 0.5f)) {}

namespace {
std::atomic<int64_t> WorkedCount{0};
}  // namespace

int64_t TCLGridAdjustments::HandOversWorked() { return WorkedCount.load(); }

void TCLGridAdjustments::Process(T3DLut* Src, T3DLut* Dst, const TColorModelPreferences& Settings) {
  if (Src == nullptr || Dst == nullptr) {
    DebugShowMessage("Error in TCLGridAdjustments.Process: LUT=nil");
    return;
  }
  const uint8_t Preview = PreviewMode;
  const bool OwnPreview = Preview == smTransformAL || Preview == smTransformBL ||
                          Preview == smTransformALImage || Preview == smTransformBLImage;
  const bool ABPreview = Preview == smTransform || Preview == smTransformImage;
  // Runs when the grids are on and no A/B preview is shown, or when one of this unit's own
  // previews is; otherwise Dst is Src unchanged.
  if (!((GridsActive && !ABPreview) || OwnPreview)) {
    CopyLutIfOther(*Src, *Dst);
    return;
  }
  ProcessColorModelConversion(*Src, Dst, lcsCustomColorspace, &Settings);
  // Nothing is bent unless the conversion reached the working model.
  if (Dst->ColorSpace != lcsCustomColorspace) return;

  int32_t CurCol = -1, CurRow = -1;
  if (EditedGrid != nullptr && EditedGrid->CurCol >= 0) {
    CurCol = EditedGrid->CurCol;
    CurRow = EditedGrid->CurRow;
  }
  const float Theta = (GridRotation->Limited() - 0.5f) * std::numbers::pi_v<float>;
  const float s = std::sin(Theta), c = std::cos(Theta), K = AxisScale;
  const T2DEnvelopeDots& GridA = AL->Grid;
  const T2DEnvelopeDots& GridB = BL->Grid;
  const int32_t NA = GridA.Cols(), MA = GridA.Rows();
  const int32_t NB = GridB.Cols(), MB = GridB.Rows();
  const TModelHandOver HandOver(Settings);
  if (HandOverMemo != nullptr) HandOverMemo->Begin(Dst->Count, Settings);
  ParallelForNodes(Dst->Count, [&](int32_t Begin, int32_t End) {
    int64_t Worked = 0;
    for (int32_t k = Begin; k < End; ++k) {
      float L = Dst->R[k], A = Dst->G[k], B = Dst->B[k];
      const float From[3] = {L, A, B};
      const float U = (10 * A * c - 10 * B * s) * K;
      const float V = (10 * A * s + 10 * B * c) * K;
      // The grids snap points outside their 0..1000 lightness range to the
      // border, so a negative lightness is raised to 0 here, not only after.
      L = std::clamp(L, 0.0f, 100.0f);
      const float Y = 10 * L;
      if (OwnPreview) {
        const bool OnAL = Preview == smTransformAL || Preview == smTransformALImage;
        float X = OnAL ? U : V, Yp = Y, Z = 0, Sel = 0;
        const T2DEnvelopeDots& G = OnAL ? GridA : GridB;
        if (Preview == smTransformALImage || Preview == smTransformBLImage)
          G.InterpolationSelectionDot(X, Yp, Z, Sel, CurCol, CurRow);
        else
          G.InterpolationSelection(X, Yp, Z, Sel);
        // The preview shows the edited grid's selection weight as lightness, 0..1 mapped to
        // 0..100.
        L = 100 * Sel;
      } else {
        float U1 = U, YA = Y, ZA = 0;
        GridA.Interpolation(U1, YA, ZA, NA, MA);
        // Each grid moves its own axis and lightness directly, while its Z pushes the other axis,
        // so AL's Z adds to V and BL's Z to U. Lightness takes both grids' changes: two lifts of
        // 20 in Y raise L by 4.
        float dU = U1 - U, dY = YA - Y, dV = ZA * CLGridZScale;
        float V1 = V, YB = Y, ZB = 0;
        GridB.Interpolation(V1, YB, ZB, NB, MB);
        dV += V1 - V;
        dY += YB - Y;
        dU += ZB * CLGridZScale;
        L += dY / 10;
        // The inverse of the rotation above turns (dU, dV) back into A and B; the test keeps a
        // zero AxisScale from dividing by zero.
        if (K != 0) {
          A += (dU * c + dV * s) / (10 * K);
          B += (dV * c - dU * s) / (10 * K);
        }
      }
      float To[3] = {std::max(L, 0.0f), A, B};
      // A node beyond black or white (an earlier stage's) is only limited.
      if (!OwnPreview && From[0] >= 0 && From[0] <= 100) {
        if (HandOverMemo == nullptr) {
          HandOver.Move(From, To);
          ++Worked;
        } else if (HandOverMemo->Move(HandOver, k, From, To)) {
          ++Worked;
        }
      }
      Dst->R[k] = To[0];
      Dst->G[k] = To[1];
      Dst->B[k] = To[2];
    }
    // One atomic add per range rather than per node.
    WorkedCount += Worked;
  });
}

}  // namespace kromel
