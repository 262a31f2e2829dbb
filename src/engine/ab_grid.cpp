/*
 * Runs colours of a LUT through the chroma grids of the unit's parameters. Process1i converts the
 * source into the working model in Dst2, then walks the nodes in parallel chunks. For each node it
 * samples one grid, or blends two by a lightness weight, and turns the grid's Z into a lightness
 * change. It also works out each node's gamma RGB into Dst1 through a model hand-over, which may
 * be memoised. A process-wide atomic counts the hand-overs actually worked out, and
 * TransformLab/TransformColor give the single-colour form using the highlights grid alone.
 */
#include "engine/ab_grid.h"

#include <atomic>

#include "colour/colour_model_prefs.h"
#include "colour/colour_models.h"
#include "engine/ab_grid_maths.h"
#include "engine/lut_procedures.h"
#include "engine/model_hand_over.h"
#include "foundation/messages.h"
#include "lut/node_workers.h"

namespace kromel {

TABGridAdjustments::TABGridAdjustments(TParameterList* List)
    : TLUTProcessingUnit(List, "ABGrid"),
      Enabled(AddSwitch("Enabled", 0)),
      Highlights(
          new TControlledParameterGrid(&Children, "Highlights", 9, 9, -1000, 1000, -1000, 1000)),
      Shadows(new TControlledParameterGrid(&Children, "Shadows", 9, 9, -1000, 1000, -1000, 1000)),
      HSThreshold(AddSingle("HSThreshold", 0.5f)),
      AffectShadows(AddSwitch("AffectShadows", 1)),
      AffectHighlights(AddSwitch("AffectHighlights", 1)),
      Double(AddSwitch("Double", 0)),
      LumaMode(AddInteger("LumaMode", 0, 0, 3)),
      Brightness(AddSingle("Brightness", 0.5f)) {
  ProcessType = ptProcess1i;
}

namespace {

// Shared by every instance and thread; each parallel chunk adds its own tally once at its end
// rather than per node.
std::atomic<int64_t> WorkedCount{0};

// A grid sample: the moved point, its Z and the selection strength.
struct TGridSample {
  float X, Y, Z = 0, Sel = 0;
};

// Preview 5: the current dot's weight; preview 2: the selection; otherwise
// the plain displacement (when Move is set; else the point stays).
TGridSample SampleGrid(const T2DEnvelopeDots& Grid, int32_t N, int32_t M, float X, float Y,
                       uint8_t Preview, bool Move, int32_t CurCol, int32_t CurRow) {
  // When no branch below applies, the point comes back unmoved with Z and Sel 0, so a switched-off
  // grid adds no lightness change.
  TGridSample S{X, Y};
  if (Preview == smTransformImage)
    Grid.InterpolationSelectionDot(S.X, S.Y, S.Z, S.Sel, CurCol, CurRow);
  else if (Preview == smTransform)
    Grid.InterpolationSelection(S.X, S.Y, S.Z, S.Sel);
  else if (Move)
    Grid.Interpolation(S.X, S.Y, S.Z, N, M);
  return S;
}

}  // namespace

int64_t TABGridAdjustments::HandOversWorked() { return WorkedCount.load(); }

void TABGridAdjustments::Process1i(T3DLut* Src, T3DLut* Dst1, T3DLut* Dst2,
                                   const TColorModelPreferences& Settings) {
  if (Src == nullptr || Dst2 == nullptr) {
    DebugShowMessage("Exception in ProcessTransform 1");
    return;
  }
  if (Dst1 != nullptr && !LutShapesMatch(*Src, *Dst1, "ProcessTransform")) return;
  // A source already in the model is copied range by range in the walk.
  T3DLut::TPlaneCopy Input;
  // Input records the source planes; when the source is already in the model, the copy into Dst2
  // happens per chunk at the start of the walk.
  ProcessColorModelConversion(*Src, Dst2, lcsCustomColorspace, &Settings, &Input);
  // If the conversion did not reach the working model, the recorded planes are copied as they are
  // and no grid is applied.
  if (Dst2->ColorSpace != lcsCustomColorspace) {
    CopyLutPlanes(&Input, 1);
    return;
  }

  const uint8_t Preview = PreviewMode;
  const bool SelectionPreview = Preview == smTransform || Preview == smTransformImage;
  bool S = AffectShadows->Value > 0 && Enabled->Value > 0;
  bool H = AffectHighlights->Value > 0 && Enabled->Value > 0;
  // Both grids are forced on in a selection preview so the selection shows even with the unit
  // disabled or a grid switched off.
  if (SelectionPreview) S = H = true;
  // Off is 0 at Brightness 0.5; at 0.75 it is 1 - 1.5 = -0.5, which lifts D by 0.5 for every node.
  const float Off = ApplyBrightness ? 1 - 2 * Brightness->Limited() : 0;
  const float E = ABHighlightExponent(HSThreshold->Limited());
  const bool Dbl = Double->Value > 0;
  const int32_t Mode = LumaMode->Value;
  int32_t CurCol = -1, CurRow = -1;
  // A current column of -1 means no dot is being edited, and the dot preview then has no dot to
  // weigh.
  if (EditedGrid != nullptr && EditedGrid->CurCol >= 0) {
    CurCol = EditedGrid->CurCol;
    CurRow = EditedGrid->CurRow;
  }
  const T2DEnvelopeDots& GridH = Highlights->Grid;
  const T2DEnvelopeDots& GridS = Shadows->Grid;
  const int32_t NH = GridH.Cols(), MH = GridH.Rows();
  const int32_t NS = GridS.Cols(), MS = GridS.Rows();
  const TVariableToRGBSingleProc Inverse = WorkingInverse(Settings);
  const TModelHandOver HandOver(Settings);
  // The highlight weight matters only where the two grids, or one grid and
  // no grid, are blended by it.
  const bool Weighted = Preview == smShadowsHighlights || Dbl || H != S;
  // The memo is told the node count before the walk so it can be indexed by node k from any chunk.
  if (HandOverMemo != nullptr) HandOverMemo->Begin(Dst2->Count, Settings);

  ParallelForNodes(Dst2->Count, [&](int32_t Begin, int32_t End) {
    // This must come before the node reads below: for a source already in the model, these nodes
    // of Dst2 are only filled here.
    Input.CopyNodes(Begin, End);
    int64_t Worked = 0;
    for (int32_t k = Begin; k < End; ++k) {
      const float L = Dst2->R[k], A = Dst2->G[k], B = Dst2->B[k];
      const float W = Weighted ? ABHighlightWeight(L, E) : 0;
      // Shows the weight alone in gamma RGB, e.g. W 0.25 gives (0.25, 0.5, 0.75); the colour space
      // is set to match after the walk.
      if (Preview == smShadowsHighlights) {
        Dst2->R[k] = W;
        Dst2->G[k] = 0.5f;
        Dst2->B[k] = 1 - W;
        continue;
      }
      // Chroma a and b are scaled by 10 into grid units, so a = 20 samples the grid at X = 200;
      // the result is divided by 10 again below.
      const float X = 10 * A, Y = 10 * B;
      float X1, Y1, Z1, Sel;
      if (Dbl) {
        const TGridSample Hs = SampleGrid(GridH, NH, MH, X, Y, Preview, H, CurCol, CurRow);
        const TGridSample Ss = SampleGrid(GridS, NS, MS, X, Y, Preview, S, CurCol, CurRow);
        // W 0 takes the shadows grid alone and W 1 the highlights grid alone; a grid whose switch
        // is off contributes its unmoved point.
        X1 = (1 - W) * Ss.X + W * Hs.X;
        Y1 = (1 - W) * Ss.Y + W * Hs.Y;
        Z1 = (1 - W) * Ss.Z + W * Hs.Z;
        Sel = (1 - W) * Ss.Sel + W * Hs.Sel;
      } else {
        // Single mode moves through the highlights grid only. Both switches give the full move,
        // highlights only W, shadows only 1 - W, none 0. With shadows only and W 0.3, K is 0.7 and
        // X1 = 0.3 X + 0.7 Hs.X.
        const float K = H && S ? 1 : (H ? W : (S ? 1 - W : 0));
        const TGridSample Hs = SampleGrid(GridH, NH, MH, X, Y, Preview, H || S, CurCol, CurRow);
        X1 = (1 - K) * X + K * Hs.X;
        Y1 = (1 - K) * Y + K * Hs.Y;
        Z1 = K * Hs.Z;
        Sel = Hs.Sel;
      }
      const float A1 = X1 / 10, B1 = Y1 / 10;
      // A dot Z of 127 with Off 0 gives D = 1.
      const float D = Z1 / 127 - Off;
      // In a selection preview the lightness shows the selection strength, 100 at full selection,
      // while a and b are still moved.
      const float L1 = SelectionPreview ? 100 * Sel : LumaModeLightness(Mode, L, D);
      float To[3] = {L1, A1, B1};
      if (SelectionPreview) {
        if (Dst1 != nullptr) Inverse(L1, A1, B1, Dst1->R[k], Dst1->G[k], Dst1->B[k]);
      } else {
        const float From[3] = {L, A, B};
        float Rgb[3];
        // Without a memo every node is worked out and counted. With one, only nodes whose Move
        // reports a fresh computation are counted.
        if (HandOverMemo == nullptr) {
          HandOver.Move(From, To, Rgb);
          ++Worked;
        } else if (HandOverMemo->Move(HandOver, k, From, To, Rgb)) {
          ++Worked;
        }
        if (Dst1 != nullptr) {
          Dst1->R[k] = Rgb[0];
          Dst1->G[k] = Rgb[1];
          Dst1->B[k] = Rgb[2];
        }
      }
      // Dst2 always ends in the working model with the new values, whichever branch filled Dst1.
      Dst2->R[k] = To[0];
      Dst2->G[k] = To[1];
      Dst2->B[k] = To[2];
    }
    WorkedCount += Worked;
  });
  // The colour-space tags are set only after the whole walk, since every chunk writes into the
  // same LUTs.
  if (Preview == smShadowsHighlights) {
    Dst2->ColorSpace = lcsProfileRGB;
  } else if (Dst1 != nullptr) {
    Dst1->ColorSpace = lcsProfileRGB;
    Dst1->ColorModelPreferences = Settings;
  }
}

void TABGridAdjustments::TransformLab(TLABAPixel128& Dst, const TLABAPixel128& Src) const {
  float X = Src.A * 10, Y = Src.B * 10, Z = 0;
  // The three-argument interpolation is used here, and the Z it yields is discarded, so lightness
  // stays as in Src.
  Highlights->Grid.Interpolation(X, Y, Z);
  Dst = {Src.L, X / 10, Y / 10, Src.Alpha};
}

void TABGridAdjustments::TransformColor(THSLPixel128& Dst, const THSLPixel128& Src) const {
  TLABAPixel128 Lab = HSLtoLabPolar(Src), Moved;
  TransformLab(Moved, Lab);
  // Copying Src first keeps any field that LabPolartoHSL does not write.
  Dst = Src;
  LabPolartoHSL(Dst.H, Dst.S, Dst.L, Moved);
}

}  // namespace kromel
