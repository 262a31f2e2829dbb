// The working model's result for a node that a stage moves in the model,
// kept inside the RGB cube without tearing: exact where the move stays
// well inside, bent smoothly inside near the surface, and handed over to
// the plain partner model where the extended measure of HSPe and HSPne is
// too steep to follow.
#pragma once
#include <cstdint>

#include "colour/colour_models.h"
#include "engine/lut_procedures.h"
#include "engine/node_memo.h"

namespace kromel {

// One channel E of a result brought inside 0..1 within KneeWidth of a face,
// U being the node's own channel (see the definition).
constexpr float KneeWidth = 0.25f;
float SoftLimit(float E, float U);

// The extended measure of HSPe and HSPne, 1 - (1 - largest)/(1 - smallest)
// in the light half, calls every colour with a channel at 1 fully
// saturated and grows ever faster towards white, so there neighbouring
// colours get very different saturations; and where the scaled measure
// comes near 1 the extended inverse jumps between the fully saturated
// colour on a face at 0 and the one on a face at 1. There the result hands
// over to the model with the plain measure (HSP for HSPe, HSPn for HSPne;
// null for any other model), by the weight of the node In (encoded RGB,
// by its smallest linear channel) and the result's scaled radius R (1 at
// full saturation).
const TColorModelRecord* PlainPartner(const TColorModelRecord& Model);
float HandOverWeight(const float In[3], float R);

// Whether each channel of the model's unlimited inverse only rises, only
// falls or stays as the chroma (V2, V3) grows from 0 at a fixed lightness:
// LXY, YUV, CMYK and RGBW are straight along such rays and SXYe straight in
// a power of the chroma; the HSP models solve one hue and luminance, whose
// channels each move one way with the saturation (in the light half of
// HSPe and HSPne too, as complements). Then a point between two inside the
// cube is inside it.
bool ChromaRaysMonotone(const TColorModelRecord& Model);

// Whether a lift keeps a colour's chroma, giving up lightness near the
// top of the room it has, rather than reaching the lightness asked by
// giving up chroma: near a face a colour holding the most lightness its
// hue and chroma allow could rise only by the channel that counts least,
// which would then climb from 0 to near 1 within a few levels. Not SXYe
// and MXYe, whose lightness at a fixed chroma is not a fixed saturation
// (a lift there turns colours white), nor YUV, whose inverse pulls chroma
// in itself, nor CMYK and RGBW, which keep no lightness.
bool LiftsKeepChroma(const TColorModelRecord& Model);

class TModelHandOver {
public:
  // Null Model (a pair the registry does not know): Move changes nothing.
  explicit TModelHandOver(const TColorModelPreferences& Settings);

  // The node From (L, A, B) in the working model moved to To by a stage.
  // To becomes the model's own coordinates of the handed-over colour and
  // Rgb (when given) that colour in encoded RGB. Returns whether the
  // result differs from the model's own To.
  bool Move(const float From[3], float To[3], float* Rgb = nullptr) const;

  // What a move works out from its node alone: the model's unlimited
  // inverse of From, its linear channels with the partner's chroma scale
  // at the node, and the plain partner's coordinates (all but the first
  // for a model with a plain partner), each with whether it is known. A
  // drag moves the same nodes to new places run after run.
  struct TNodeStart {
    float Raw[3]{}, Lin[3]{}, PlainFrom[3]{};
    float PlainScale = 1;  // known with Lin
    bool RawKnown = false, LinKnown = false, PlainKnown = false;
    bool Changed = false;  // set when the move filled in a part
  };
  // Move, taking what Start knows of From (its node's own, as Start was
  // filled from that From) and filling in what it works out.
  bool Move(const float From[3], float To[3], float* Rgb, TNodeStart& Start) const;

  bool Active() const { return Model != nullptr; }
  // Whether the model hands pale and near-full colours over to a plain
  // partner (HSPe and HSPne).
  bool HasPlainPartner() const { return Plain != nullptr; }
  // Whether a lift of lightness alone needs the hand-over (see
  // LiftsKeepChroma).
  bool BendsLifts() const { return Model != nullptr && LiftsKeepChroma(*Model); }

private:
  TRGBToVariableSingleProc Forward;
  TVariableToRGBSingleProc Inverse;
  const TColorModelRecord* Model = nullptr;
  const TColorModelRecord* Plain = nullptr;
  float PlainPower = 1;
};

// The hand-over's results of the last runs by node, with the moves they
// came from: a node whose move is the same, bit for bit, takes its result
// again (a drag changes the nodes of a few cells only; an edit of another
// unit of the stage, none). The owner forgets it whenever the stages before
// the grids are made again.
class THandOverMemo {
 public:
  // Kept for runs over Count nodes with Settings' model; a change of
  // either forgets every result.
  void Begin(int32_t Count, const TColorModelPreferences& Settings);
  void Forget() {
    FNodes.Forget();
    FStarts.Forget();
  }
  // HandOver.Move(From, To, Rgb) for node k of the run; true when it was
  // worked out, not taken again.
  bool Move(const TModelHandOver& HandOver, int32_t k, const float From[3], float To[3],
            float* Rgb = nullptr);

 private:
  // From, To and whether Rgb is asked for; To's result and Rgb's.
  TNodeMemoOf<7, 6> FNodes;
  // From; its TNodeStart (Raw, Lin, PlainFrom, PlainScale, and 1 where
  // Lin, PlainFrom are known).
  TNodeMemoOf<3, 12> FStarts;
};

}  // namespace kromel
