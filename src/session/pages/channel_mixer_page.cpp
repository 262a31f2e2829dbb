/*
 * Drives the channel mixer page: it reads the mixer adjustments of the session's live preset,
 * shows their matrix as text, and changes them through Context.Presets().Apply or WithGesture,
 * which hand each edit a preset P to write into. Most matrix commands go through EditMatrix, which
 * reads the current matrix with Matrix(), lets a lambda change it, writes it back with SetMatrix
 * and switches the page on. The seven bars looked up at construction are watched in
 * ControlChanging, so a user's move switches the page on and a Shift-held offset move links the
 * three offsets. Grid drags, colour presses and preset files reach the same adjustments through
 * the dragging base and the preset loaders.
 */
#include "session/pages/channel_mixer_page.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "colour/channel_mixer.h"
#include "colour/log_gamma.h"
#include "engine/channel_mixer_preset.h"
#include "engine/channel_mixer_unit.h"
#include "engine/kromel_preset.h"
#include "engine/log_decoder.h"
#include "engine/lut_procedures.h"
#include "foundation/messages.h"
#include "foundation/number_format.h"
#include "foundation/platform_helpers.h"
#include "params/volume_mixer_mapping.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/pages/basic_corrections.h"
#include "session/session_core.h"
#include "session/session_presets.h"

namespace kromel {

namespace {

// Index of this page's on/off switch as SetPageSwitch takes it.
constexpr int32_t ChannelsSwitch = 0;

// The primaries' XYZ (Y = 1) as columns.
std::mt19937& RandomEngine() {
  // One generator for the whole process, seeded once from std::random_device on the first call;
  // Randomize draws every value from it.
  static std::mt19937 Engine{std::random_device{}()};
  return Engine;
}

}  // namespace

// Up to 2,000,000 pixels the 20 darkest are averaged, and a larger image averages 5250.
int32_t AutoOffsetPixelCount(int64_t Pixels) { return Pixels <= 2000000 ? 20 : 5250; }

namespace {

// Red, green, blue order: a bar's index here is the Channel that OffsetMoved takes.
const char* const OffsetBars[3] = {"ChannelMixerRedOffsetLabelBox", "ChannelMixerGreenOffsetLabelBox",
                                   "ChannelMixerBlueOffsetLabelBox"};

}  // namespace

TChannelMixerPage::TChannelMixerPage(TPageContext& Context) : TDraggingPage(Context) {
  // FBars keeps this order: indices 0 to 3 are the lighten, darken, gamma and saturation-limit
  // bars, and 4 to 6 are the offsets.
  const char* const Bars[] = {"ChannelMixerLightenGlyphScrollBar", "ChannelMixerDarkenGlyphScrollBar",
                              "ChannelMixerGammaGlyphScrollBar",
                              "ChannelMixerSaturationLimitGlyphScrollBar", OffsetBars[0], OffsetBars[1],
                              OffsetBars[2]};
  // Get can return null, as OffsetMoved's check shows; a null entry never equals the address of a
  // real control in ControlChanging's search.
  for (int32_t I = 0; I < 7; ++I) FBars[I] = Context.Session.Controls.Get<TCaptionedScrollBarControl>(Bars[I]);
}

bool TChannelMixerPage::ControlChanging(TController& Control, TControlEvent Event, bool User) {
  const auto It = std::find(FBars.begin(), FBars.end(), &Control);
  // The change always goes ahead; only a user's Change event on one of the seven bars has the side
  // effects below.
  if (!User || Event != TControlEvent::Change || It == FBars.end()) return true;
  // A user's move of a bar switches the page on; an offset moved with
  // Shift held moves the other two with it.
  const auto Channel = static_cast<int32_t>(It - FBars.begin()) - 4;
  if (Channel >= 0 && IsShiftKeyDown()) OffsetMoved(Channel);
  Context.Presets().WithGesture([this](TKromelPreset&) {
    SetPageSwitch(Context.Session, ChannelsSwitch, true);
    return true;
  });
  return true;
}

void TChannelMixerPage::OffsetMoved(int32_t Channel) {
  TMainWindowControls& C = Context.Session.Controls;
  auto* From = C.Get<TCaptionedScrollBarControl>(OffsetBars[Channel]);
  // When the moved bar cannot be found, the other two keep their values.
  if (From == nullptr) return;
  // The two copies are made inside a single gesture, and the moved bar itself is skipped by
  // comparing pointers.
  Context.Presets().WithGesture([&](TKromelPreset&) {
    for (const char* Name : OffsetBars)
      if (auto* Bar = C.Get<TCaptionedScrollBarControl>(Name); Bar != nullptr && Bar != From)
        Bar->SetValue(From->GetValue());
    return true;
  });
}

void TChannelMixerPage::ColourPress(const TColourPress& Press) {
  // The active tool's code decides below whether the press starts a drag or acts once.
  const int32_t Code = Context.Tools.Code();
  float R, G, B;
  // The pressed colour becomes linear R, G, B through the image's colour space, or through 0 when
  // the context has no colour-space query.
  MixerLinearColour(Context.Presets(), Context.ImageColorSpace ? Context.ImageColorSpace() : 0,
                    Press.Colour, R, G, B);
  // The move-point tool starts a drag that the dragging base continues. Every other tool applies
  // its change at once, and Alt held on the press or on the keyboard counts the same.
  if (Code == ToolMovePoint)
    FDrag.Start(Context.Presets(), R, G, B, Press.ShiftKey(), Press.X, Press.Y);
  else
    ChannelMixerToolClick(Context.Presets(), Code, R, G, B, Press.Alt() || IsAltKeyDown(),
                          Context.Tools.MixerRules);
}

const TChannelMixerAdjustments& TChannelMixerPage::Unit() const {
  // Reads the live preset; writes go through the static overload on the preset an edit hands over.
  return *Context.Session.Preset().ChannelMixer;
}

TChannelMixerAdjustments& TChannelMixerPage::Unit(TKromelPreset& P) { return *P.ChannelMixer; }

TChannelMixerParams TChannelMixerPage::Matrix() const {
  TChannelMixerParams M;
  // The matrix starts from its defaults, and the unit's current values are then read into it.
  ChannelMixerSetDefault(M);
  Unit().GetMatrix(M);
  return M;
}

std::string TChannelMixerPage::RowText(int32_t Row) const {
  // N_ only marks the labels for translation, and _ translates them where they are used.
  static const char* const Names[3] = {N_("Red:  "), N_("Green:"), N_("Blue: ")};
  if (Row < 0 || Row > 2) return {};
  const TChannelMixerParams M = Matrix();
  // The matrix is row-major: output row Row holds its R, G and B coefficients at 3*Row to 3*Row+2,
  // and a coefficient of 1.0 prints as 100.0%.
  const double* C = M.Matrix + 3 * Row;
  return _(Names[Row]) + std::string("\t  R: ") + FloatToStrD1(float(C[0] * 100)) + "%  \t\tG: " +
         FloatToStrD1(float(C[1] * 100)) + "%  \t\tB: " + FloatToStrD1(float(C[2] * 100)) + "%  ";
}

std::string TChannelMixerPage::TotalText(int32_t Row) const {
  if (Row < 0 || Row > 2) return {};
  const TChannelMixerParams M = Matrix();
  const double* C = M.Matrix + 3 * Row;
  // The row's three coefficients summed: 0.8, 0.3 and -0.1 print as "Total: 100.0%".
  return _("Total: ") + FloatToStrD1(float((C[0] + C[1] + C[2]) * 100)) + "%";
}

std::unique_ptr<TEditorLink> TChannelMixerPage::LinkEditor(TDotGridEditor& Editor) {
  // The link gets a lambda rather than a pointer, so the grid is looked up in the live preset
  // whenever the link calls it.
  return LinkGrid(Editor, [this] { return MixerGrid(); });
}

const T2DEnvelopeDots* TChannelMixerPage::MixerGrid() const {
  const TKromelPreset& P = Context.Session.Preset();
  // Null when the preset has no mixer unit or the unit has no grid.
  return P.ChannelMixer != nullptr && P.ChannelMixer->ChannelMixerGrid != nullptr
             ? &P.ChannelMixer->ChannelMixerGrid->Grid
             : nullptr;
}

void TChannelMixerPage::GridChanged(const T2DEnvelopeDots& Proposal) {
  // The proposal goes to the grid found through the edited preset, and the page switches on in the
  // same edit.
  ProposeGrid(1, [](TKromelPreset& P) { return &Unit(P).ChannelMixerGrid->Grid; }, Proposal,
              [&](TKromelPreset&) { SetPageSwitch(Context.Session, ChannelsSwitch, true); });
}

void TChannelMixerPage::GridSelected(const T2DEnvelopeDots& Proposal) {
  // Reads the grid of the live preset.
  TakeSelection(&Unit().ChannelMixerGrid->Grid, Proposal);
}

void TChannelMixerPage::GridChangeEnd() { DragEnd(_("Channel mixer move")); }

void TChannelMixerPage::Reset(bool Partial) { ResetUnit(Partial, false); }

void TChannelMixerPage::ResetUnit(bool Partial, bool Modes) {
  // A single Apply, so the whole reset is one undo step whose name says whether it was partial.
  Context.Presets().Apply(
      Partial ? _("Channel mixer partial reset") : _("Channel mixer reset"), 1,
      [&](TKromelPreset& P) {
        TChannelMixerAdjustments& U = Unit(P);
        if (Modes) {
          // Reset all sets these modes before the values below.
          U.LumaMode->SetValue(1);
          U.ClipProtect->SetValue(0);
          U.AutoGamma->SetValue(1);
        }
        // 0.5 is zero offset, because an offset of -1..1 is stored as (offset + 1) / 2.
        for (TControlledParameterSingle* O : std::initializer_list<TControlledParameterSingle*>{U.OffsetR, U.OffsetG, U.OffsetB}) O->SetValue(0.5f);
        T2DEnvelopeDots& Grid = U.ChannelMixerGrid->Grid;
        // A partial reset blends the grid a tenth of the way toward its default instead of
        // replacing it.
        if (Partial)
          Grid.BlendToDefault(true, false, 0.1f);
        else
          Grid.ResetToDefault();
        U.Lighten->SetValue(0.5f);
        U.Darken->SetValue(0.5f);
        U.ChannelMixerGamma->SetValue(U.ChannelMixerGamma->DefaultValue);
        U.SaturationLimit->SetValue(1);
        // Only a full reset switches the page off, and a partial one leaves the switch as it was.
        if (!Partial) SetPageSwitch(Context.Session, ChannelsSwitch, false);
        return true;
      });
}

void TChannelMixerPage::ResetAll(bool Partial) { ResetUnit(Partial, true); }

bool TChannelMixerPage::EditMatrix(const std::string& Step,
                                   const std::function<bool(TChannelMixerParams&)>& Change) {
  // The matrix is read from the live preset and written into P. A Change that answers false leaves
  // the callback before SetMatrix or the page switch and returns false.
  return Context.Presets().Apply(Step, 1, [&](TKromelPreset& P) {
    TChannelMixerParams M = Matrix();
    if (!Change(M)) return false;
    Unit(P).SetMatrix(M);
    SetPageSwitch(Context.Session, ChannelsSwitch, true);
    return true;
  });
}

std::string TChannelMixerPage::RowEntryText(int32_t Row) const {
  std::string T = RowText(Row);
  const size_t At = T.find("R:");
  // The translated row name is cut off: "Red:  \t  R: 100.0%  \t\tG: ..." starts the entry at "R:
  // 100.0%".
  if (At != std::string::npos) T.erase(0, At);
  while (!T.empty() && T.back() == ' ') T.pop_back();
  // Each double tab becomes two spaces; the search starts again from the front until none is left.
  for (size_t P; (P = T.find("\t\t")) != std::string::npos;) T.replace(P, 2, "  ");
  return T;
}

bool TChannelMixerPage::SetRowFromText(int32_t Row, const std::string& Text) {
  float R, G, B;
  // A row outside 0..2 gets the same message as text without three numbers.
  if (Row < 0 || Row > 2 || !ParseRGBText(Text, R, G, B)) {
    PlatformShowMessage(_("Can not find Red, Green and Blue values in your input"));
    return false;
  }
  // Small magnitudes are taken as fractions: "1 0 0" sums to 1, which is under 5, so it becomes
  // 100, 0, 0 percent. "100 0 0" stays as typed.
  if (std::fabs(R) + std::fabs(G) + std::fabs(B) < 5) {
    R *= 100;
    G *= 100;
    B *= 100;
  }
  return EditMatrix(_("Change Channel mixer numeric values"), [&](TChannelMixerParams& M) {
    // Percent back to coefficients: 100 becomes 1.0.
    M.Matrix[3 * Row] = R / 100.0;
    M.Matrix[3 * Row + 1] = G / 100.0;
    M.Matrix[3 * Row + 2] = B / 100.0;
    return true;
  });
}

void TChannelMixerPage::RotateHue(bool Plus, bool Input) {
  EditMatrix(_("Channel mixer hue rotate"), [&](TChannelMixerParams& M) {
    // A fixed step, with Plus choosing its sign; Input picks the input-side rotation.
    const float Angle = Plus ? 0.05f : -0.05f;
    if (Input)
      ChannelMixerRotateHueInput(M, Angle);
    else
      ChannelMixerRotateHue(M, Angle);
    return true;
  });
}

void TChannelMixerPage::ChangeSaturation(bool Plus) {
  EditMatrix(_("Channel mixer saturation change"), [&](TChannelMixerParams& M) {
    // Plus scales by 1.1 and minus by 1/1.1, so one press each way cancels out.
    ChannelMixerSaturationLuma(M, Plus ? 1.1f : 1 / 1.1f);
    return true;
  });
}

void TChannelMixerPage::ResetExposure() {
  EditMatrix(_("Reset channel mixer exposure"), [&](TChannelMixerParams& M) {
    const float Gain = ChannelMixerGain(M);
    // Dividing by the gain brings it to 1. A gain of 0.01 or less is left alone rather than scaled
    // up a hundredfold or more.
    if (Gain > 0.01f) ChannelMixerScaleSingle(M, 1 / Gain);
    return true;
  });
}

void TChannelMixerPage::ResetWhiteBalance() {
  // The mixer's balance moves to the temperature and tint knobs, which
  // come before it.
  Context.Presets().Apply(_("Reset channel mixer white balance"), 0, [&](TKromelPreset& P) {
    TChannelMixerParams M = Matrix();
    // -1 means no gain. The knobs change only when ChannelMixerWhiteBalance has set all three
    // above zero.
    float R = -1, G = -1, B = -1;
    ChannelMixerWhiteBalance(M, R, G, B);
    Unit(P).SetMatrix(M);
    SetPageSwitch(Context.Session, ChannelsSwitch, true);
    if (R > 0 && G > 0 && B > 0) Context.Session.SetWhiteBalanceFromRGB(P, true, true, R, G, B, 0);
    return true;
  });
}

void TChannelMixerPage::Invert() {
  // Singular or nearly so, at any scale: the inverse would blow the
  // picture out.
  TChannelMixerParams M = Matrix();
  // The inversion works on a local copy before any edit, so a refusal records nothing.
  if (!ChannelMixerInvertConditioned(M)) {
    PlatformShowMessage(_("The channel mixer matrix can't be inverted: its determinant is 0."));
    return;
  }
  Context.Presets().Apply(_("Invert channel mixer matrix"), 1, [&](TKromelPreset& P) {
    Unit(P).SetMatrix(M);
    Unit(P).ChannelMixerGrid->Grid.FixGridSavingAngle();
    return true;
  });
}

void TChannelMixerPage::AutoOffset() {
  TKromelSession& S = Context.Session;
  TPixel64 Dark{};
  const TImageVBPP& Image = S.SourceImage();
  // The darkest pixels of the source image are averaged into Dark, 16 bits per channel. Width
  // times height is multiplied in 64 bits so that large images do not overflow.
  Image.GetDarkestAverage(
      Dark, AutoOffsetPixelCount(int64_t(Image.GetWidth()) * int64_t(Image.GetHeight())));
  // Scaled to 0..1.
  float C[3] = {Dark.R / 65535.0f, Dark.G / 65535.0f, Dark.B / 65535.0f};
  const TKromelPreset& P = S.Preset();
  // With log input on, the colour goes through the input stages as the pipeline would take it.
  // Otherwise the image profile's gamma is removed.
  if (P.LogDecoder && P.LogDecoder->InputLog->Value != 0) {
    ThroughInputStages(S, C[0], C[1], C[2], 33, false);
  } else {
    const auto Space = TImageProfile(Context.ImageColorSpace ? Context.ImageColorSpace() : 0);
    for (float& V : C) V = GammaToLinearByProfile(Space, V);
  }
  Context.Presets().Apply(_("Channel Mixer Auto Offset"), 1, [&](TKromelPreset& P) {
    TChannelMixerAdjustments& U = Unit(P);
    TControlledParameterSingle* O[3] = {U.OffsetR, U.OffsetG, U.OffsetB};
    // Stored as (offset + 1) / 2, so 0.5 - 0.5*C is an offset of -C: a dark level of 0.04 gives
    // 0.48.
    for (int I = 0; I < 3; ++I) O[I]->SetValue(0.5f - 0.5f * C[I]);
    SetPageSwitch(S, ChannelsSwitch, true);
    return true;
  });
}

void TChannelMixerPage::Randomize(bool Shift) {
  std::mt19937& E = RandomEngine();
  std::uniform_real_distribution<double> Unit01(0, 1);
  std::uniform_int_distribution<int32_t> Radius(0, 1299), Choice(0, 2);
  const int32_t S = Shift ? 1 : 0;
  // Shift moves the dots' centres: column 0 to (0, 500), column 1 to (-300, 200) and column 2 to
  // (-300, -200). Without Shift all three centre on 0.
  const int32_t Offset[3][2] = {{0, 500 * S}, {-300 * S, 200 * S}, {-300 * S, -200 * S}};
  Context.Presets().Apply(_("Randomize Channel Mixer"), 0, [&](TKromelPreset& P) {
    TChannelMixerAdjustments& U = Unit(P);
    SetPageSwitch(Context.Session, ChannelsSwitch, true);
    T2DEnvelopeDots& Grid = U.ChannelMixerGrid->Grid;
    // Only the first-row dot of the first three columns moves, to a random angle and a radius of 0
    // to 1299 around its centre. A grid with fewer columns moves fewer dots.
    for (int32_t Col = 0; Col < 3 && Col < Grid.Cols(); ++Col) {
      const double A = Unit01(E) * 2 * std::numbers::pi;
      const int32_t R = Radius(E);
      TDotPoint& D = Grid.Dots[size_t(Col)][0];
      // Polar to grid units, with sin for X and cos for Y, each rounded to the nearest integer.
      D.X = int32_t(std::nearbyint(R * std::sin(A))) + Offset[Col][0];
      D.Y = int32_t(std::nearbyint(R * std::cos(A))) + Offset[Col][1];
    }
    // One of three lighten/darken pairs is picked at random: both 0.5, darken 0, or lighten 0.
    static const float Bars[3][2] = {{0.5f, 0.5f}, {0.5f, 0}, {0, 0.5f}};
    const int32_t C = Choice(E);
    U.Lighten->SetValue(Bars[C][0]);
    U.Darken->SetValue(Bars[C][1]);
    return true;
  });
}

void TChannelMixerPage::SetMode(int32_t Mode) {
  // Nothing happens for the current mode or for a value other than 0 and 1.
  if (Mode == Unit().CameraCalibration->Value || Mode < 0 || Mode > 1) return;
  Context.Presets().Apply(_("Switch Channel Mixer mode"), 1, [&](TKromelPreset& P) {
    // Read before the mode changes and written after, so the matrix stays the same while the dots
    // take the new mode's layout.
    const TChannelMixerParams M = Matrix();
    TChannelMixerAdjustments& U = Unit(P);
    // The mode combo, when registered, is set inside the same edit.
    if (TController* Combo = Context.Session.Controls.Find("ChannelMixerModeComboBox"))
      Combo->SetControllerValue(Mode);
    U.CameraCalibration->SetValue(Mode);
    U.SetMatrix(M);
    return true;
  });
}

bool TChannelMixerPage::LoadPreset(const std::string& FileName) {
  // The reader's reason and this page's line make one box, without the
  // failures of earlier commands.
  const TMessageCommand Command;
  const TChannelMixerAdjustments& U = Unit();
  T2DEnvelopeDots Read;
  // Read starts as a copy of the current grid, and the loader reads into it. The flag tells the
  // loader whether the unit is in camera-calibration mode (value 1).
  Read.Assign(U.ChannelMixerGrid->Grid);
  // A failed read leaves the preset as it was, records no step and adds nothing to the recent
  // list.
  if (!LoadChannelMixerPreset(&Read, FileName, U.CameraCalibration->Value == 1)) {
    PlatformShowMessage(_("Failed to load channel mixer preset from ") + FileName);
    return false;
  }
  Context.Presets().Apply(_("Load channel mixer preset from ") + FileName, 1,
                            [&](TKromelPreset& P) {
                              T2DEnvelopeDots& Grid = Unit(P).ChannelMixerGrid->Grid;
                              // Only the first-row dot of the first three columns is taken from
                              // the file.
                              for (int32_t Col = 0; Col < 3 && Col < Grid.Cols(); ++Col)
                                Grid.Dots[size_t(Col)][0] = Read.Dots[size_t(Col)][0];
                              SetPageSwitch(Context.Session, ChannelsSwitch, true);
                              return true;
                            });
  // Added only after a successful load.
  RecentPresets().Add(FileName);
  return true;
}

bool TChannelMixerPage::SavePreset(const std::string& FileName) {
  // Held for the whole save, as in LoadPreset.
  const TMessageCommand Command;
  const TChannelMixerAdjustments& U = Unit();
  // The writer takes a grid of its own.
  T2DEnvelopeDots Grid;
  Grid.Assign(U.ChannelMixerGrid->Grid);
  // A failed write shows the message and leaves the recent list alone.
  if (!SaveChannelMixerPreset(&Grid, FileName, U.CameraCalibration->Value == 1)) {
    PlatformShowMessage(_("Failed to save channel mixer preset to ") + FileName);
    return false;
  }
  Context.Presets().ShowPopupNotification(_("Channel Mixer preset is saved."));
  RecentPresets().Add(FileName);
  return true;
}

TRecentFiles& TChannelMixerPage::RecentPresets() const {
  return Context.Session.SessionSettings().Recent.ChannelMixerPresets;
}

std::unique_ptr<TPageModel> MakeChannelMixerPage(TPageContext& Context) {
  return std::make_unique<TChannelMixerPage>(Context);
}

}  // namespace kromel
