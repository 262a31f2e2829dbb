/*
 * Draws a tetrahedral mesh of colours as a turnable wire-frame into an offscreen bitmap and keeps
 * the picture for a form to show. DrawView sizes the bitmap by the scale, marks which tetrahedra
 * pass Filter and hands a TPainter to BuildInfo, which layers tetrahedra, neutral points, an
 * optional gradient, the probe with its mapped colour, the last extrapolation and the text lines.
 * TPainter places each colour through Project and records every text with its row in FTextLines.
 * Mouse moves and keys change the turn, tilt, probe and toggles, and each ends by redrawing.
 */
#include "session/tetrahedralization_view.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>

#include "foundation/number_format.h"
#include "images/pixel128.h"
#include "images/text_raster.h"
#include "matching/tetrahedralization_viewer.h"
#include "platform/canvas.h"
#include "platform/message_sink.h"
#include "platform/translate.h"

namespace kromel {

namespace {

// ColourOf packs red into the low byte and blue into the high one, so Red sets the low byte and
// Blue the high.
constexpr TColor White = 0xFFFFFF, Grey = 0xA0A0A0, DarkGrey = 0x808080, Silver = 0xC0C0C0,
                 Red = 0x0000FF, Blue = 0xFF0000, Yellow = 0x00FFFF;
constexpr int32_t TextSize = 11;

TColor ColourOf(const TBGRAPixel128& P) {
  const auto Byte = [](float V) {
    // The negated test also sends NaN to 0; values above 1 saturate at 255, and 0.5 gives 128.
    if (!(V > 0)) return 0u;
    return uint32_t(std::nearbyint(std::min(V, 1.0f) * 255));
  };
  return Byte(P.R) | Byte(P.G) << 8 | Byte(P.B) << 16;
}

TBGRAPixel128 Colour(float R, float G, float B) {
  TBGRAPixel128 P{};
  P.Init(R, G, B, 0);
  return P;
}

std::string ColourText(const TBGRAPixel128& P) {
  std::string S;
  Pixel128ToText(S, P);
  return S;
}

std::string Flag(bool On) { return On ? "-1" : "0"; }

std::string Fixed(double V, int Decimals) {
  char Buf[64];
  const auto R = std::to_chars(Buf, Buf + sizeof Buf, V, std::chars_format::fixed, Decimals);
  return std::string(Buf, R.ptr);
}

// The leading number of a word ("." as decimal point), 0 when none.
float LeadingNumber(const std::string& Word) {
  size_t End = 0;
  // Scans an optional sign, then digits and points: "+1.5x" stops before "x".
  if (End < Word.size() && (Word[End] == '-' || Word[End] == '+')) ++End;
  while (End < Word.size() && (std::isdigit(static_cast<unsigned char>(Word[End])) || Word[End] == '.'))
    ++End;
  const char* First = Word.data();
  // from_chars rejects a leading '+', so it is stepped over; "-" or "." alone fail to parse and
  // give 0, and "1.2.3" gives 1.2.
  if (End > 0 && Word[0] == '+') ++First;
  float V = 0;
  const auto R = std::from_chars(First, Word.data() + End, V);
  // Overflow reports an error code and infinity is refused; both give 0.
  return R.ec == std::errc() && std::isfinite(V) ? V : 0.0f;
}

std::vector<std::string> Words(const std::string& S) {
  std::vector<std::string> Out;
  size_t I = 0;
  while (I < S.size()) {
    while (I < S.size() && S[I] == ' ') ++I;
    const size_t Start = I;
    while (I < S.size() && S[I] != ' ') ++I;
    // Runs of spaces make no empty words: "  1  2 " gives "1" and "2".
    if (I > Start) Out.push_back(S.substr(Start, I - Start));
  }
  return Out;
}

}  // namespace

TViewerSize& TetrahedralizationViewerSize() {
  // One size shared by every viewer for the program's run.
  static TViewerSize Size;
  return Size;
}

// Draws on the view's canvas in logical pixels.
class TTetrahedralizationView::TPainter {
 public:
  TPainter(TTetrahedralizationView& View, TCanvas& Canvas) : V(View), C(Canvas) {}

  void Text(int32_t X, int32_t Y, const std::string& S) {
    // Recorded even when rendering fails, so TextLines lists every text asked for.
    V.FTextLines.emplace_back(Y, S);
    TTextCoverage Cov;
    // Text size follows the device scale: 11 at scale 1, 22 at scale 2.
    const int32_t Size = int32_t(std::nearbyint(TextSize * C.Scale));
    if (!RenderTextLine(S, "default", Size, 0, Cov)) return;
    const int32_t BX = C.ToBitmap(X), BY = C.ToBitmap(Y);
    for (int32_t R = 0; R < Cov.Height; ++R)
      for (int32_t K = 0; K < Cov.Width; ++K) {
        const uint32_t A = Cov.At(K, R);
        const int32_t PX = BX + K, PY = BY + R;
        // Glyph pixels outside the bitmap are clipped one by one.
        if (PX < 0 || PY < 0 || PX >= C.Bitmap().Width() || PY >= C.Bitmap().Height()) continue;
        // Black on the silver brush.
        const uint32_t L = (0xC0 * (255 - A) + 127) / 255;
        // Blends from the silver background to black by coverage: A 0 gives 0xC0, A 255 gives 0,
        // rounded to nearest.
        C.SetBitmapPixel(PX, PY, L | L << 8 | L << 16);
      }
  }

  void Dot(int32_t X, int32_t Y, TColor Colour) {
    // The radius is in device pixels: at scale 1 the loops cover an 8 by 8 square and keep pixels
    // whose centre lies within 4.
    const double Radius = 4 * C.Scale;
    const int32_t CX = C.ToBitmap(X), CY = C.ToBitmap(Y);
    const int32_t R = int32_t(std::ceil(Radius));
    for (int32_t DY = -R; DY < R; ++DY)
      for (int32_t DX = -R; DX < R; ++DX) {
        const double FX = DX + 0.5, FY = DY + 0.5;
        if (FX * FX + FY * FY > Radius * Radius) continue;
        const int32_t PX = CX + DX, PY = CY + DY;
        if (PX >= 0 && PY >= 0 && PX < C.Bitmap().Width() && PY < C.Bitmap().Height())
          C.SetBitmapPixel(PX, PY, Colour);
      }
  }

  void Line(const TBGRAPixel128& From, const TBGRAPixel128& To, TColor Colour) {
    const auto [X1, Y1] = V.Project(From.R, From.G, From.B);
    const auto [X2, Y2] = V.Project(To.R, To.G, To.B);
    C.Pen.Color = Colour;
    C.Pen.Width = 1;
    C.MoveTo(X1, Y1);
    C.LineTo(X2, Y2);
  }

  void Segment(const TBGRAPixel128& From, const TBGRAPixel128& To, int32_t FromIndex,
               int32_t ToIndex, TColor LineColour, TColor DotColour, bool Mark) {
    // The start point gets its number, its dot and, when Mark is set, a 10-pixel open square.
    const auto [X, Y] = V.Project(From.R, From.G, From.B);
    if (FromIndex >= 0 && V.ShowNumbers) Text(X - 4, Y + 12, std::to_string(FromIndex));
    Dot(X, Y, DotColour);
    if (Mark) {
      C.Pen.Color = DotColour;
      C.Pen.Width = 1;
      // A clear brush leaves the square hollow; setting solid again keeps later fills working.
      C.Brush.Style = bsClear;
      C.Rectangle(X - 5, Y - 5, X + 5, Y + 5);
      C.Brush.Style = bsSolid;
    }
    // A zero-length segment draws only the start dot; callers pass one colour twice to draw a
    // single point.
    if (To.R == From.R && To.G == From.G && To.B == From.B) return;
    const auto [X2, Y2] = V.Project(To.R, To.G, To.B);
    C.Pen.Color = LineColour;
    C.Pen.Width = 1;
    C.MoveTo(X, Y);
    C.LineTo(X2, Y2);
    // The end dot takes the end point's own colour, whatever DotColour is.
    Dot(X2, Y2, ColourOf(To));
    if (ToIndex >= 0 && V.ShowNumbers) Text(X2 - 4, Y2 + 12, std::to_string(ToIndex));
  }

 private:
  TTetrahedralizationView& V;
  TCanvas& C;
};

TTetrahedralizationView::TTetrahedralizationView() {
  Tetrahedralization.Init();
  // The default message goes to the platform; a caller may replace it.
  Message = [](const std::string& Text) { PlatformShowMessage(Text); };
}

void TTetrahedralizationView::SetSize(int32_t Width, int32_t Height, double Scale) {
  // Sizes below 1 become 1, and a non-positive or non-finite scale becomes 1.
  FWidth = std::max(Width, 1);
  FHeight = std::max(Height, 1);
  FScale = Scale > 0 && std::isfinite(Scale) ? Scale : 1.0;
}

std::pair<int32_t, int32_t> TTetrahedralizationView::Project(float R, float G, float B) const {
  // L is about the mean of the channels; the Cr and Cb coefficients each sum to zero, so every
  // grey has Cr = Cb = 0.
  const double L = 0.333 * (double(R) + G + B);
  const double Cr = 0.439 * R - 0.368 * G - 0.071 * B;
  const double Cb = 0.439 * B - 0.148 * R - 0.291 * G;
  const double W = FWidth, H = FHeight;
  // Height is L tilted by Tilt plus the colour offset turned by Rotation; X is the turned offset
  // across, centred at FWidth / 2. Grey 0.5 at any turn gives XF 0, so X = FWidth / 2, and at Tilt
  // 0 YF is about half of FHeight.
  const double YF = (0.5 + (L - 0.5) * std::cos(Tilt) +
                     std::sin(Tilt) * 1.2 * (Cr * std::cos(Rotation) - Cb * std::sin(Rotation))) *
                    H;
  const double XF = (Cb * std::cos(Rotation) + Cr * std::sin(Rotation)) * W;
  // Infinite or NaN coordinates map to 0 and huge ones are bounded, so the integer cast cannot
  // overflow.
  const auto Clamp = [](double V) { return std::isfinite(V) ? std::clamp(V, -1e8, 1e8) : 0.0; };
  // Rows grow downward, so greater heights sit higher: at Tilt 0 white lands near row 0.
  const int32_t Y = FHeight - int32_t(std::nearbyint(Clamp(YF)));
  const int32_t X = int32_t(std::nearbyint(Clamp(XF))) + FWidth / 2;
  return {X, Y};
}

bool TTetrahedralizationView::FilterMatches(int32_t Slot) const {
  if (Filter.empty()) return true;
  // Padding with blanks matches whole tokens only: with Filter "3 ?7", F is " 3 ?7 ", so slot 3
  // matches and slot 13 does not.
  const std::string F = " " + Filter + " ";
  if (F.find(" " + std::to_string(Slot) + " ") != std::string::npos) return true;
  if (Slot < 0 || Slot >= int32_t(Tetrahedralization.Tetrahedra.size())) return false;
  // A "?P" token matches any tetrahedron with point P among its corners.
  for (int32_t P : Tetrahedralization.Tetrahedra[size_t(Slot)].Points)
    if (F.find("?" + std::to_string(P) + " ") != std::string::npos) return true;
  return false;
}

void TTetrahedralizationView::DrawView() {
  // Only before any SetSize, since SetSize never stores a size below 1.
  if (FWidth <= 0 || FHeight <= 0) SetSize(1150, 650);
  const int32_t BW = int32_t(std::nearbyint(FWidth * FScale)),
                BH = int32_t(std::nearbyint(FHeight * FScale));
  TRawBitmap Bitmap(BW, BH, pf32bit);
  TCanvas Canvas(Bitmap);
  Canvas.Scale = FScale;
  Canvas.Brush.Color = 0;
  // Fills in logical pixels while the bitmap is in device pixels; the canvas scale maps between
  // them.
  Canvas.FillRect(0, 0, FWidth, FHeight);
  for (int32_t I = 0; I < int32_t(Tetrahedralization.Tetrahedra.size()); ++I)
    Tetrahedralization.Tetrahedra[size_t(I)].Visible = Filter.empty() || FilterMatches(I);
  FTextLines.clear();
  FDrawnTetrahedra = FDrawnEdges = 0;
  TPainter P(*this, Canvas);
  // The silver brush is the background Text blends its glyphs onto.
  Canvas.Brush.Color = Silver;
  const bool Filtered = !Filter.empty();
  // A filter overrides the hide, external-only and neutrals-only toggles, so the chosen tetrahedra
  // show in full.
  BuildInfo(P, Filtered ? false : HideTetrahedra, Filtered ? false : OnlyExternal,
            Filtered ? false : OnlyNeutrals);
  FPicture.CopyFrom(Bitmap);
  FPicture.SetAlpha(255);
}

void TTetrahedralizationView::BuildInfo(TPainter& P, bool Hide, bool External, bool Neutrals) {
  TTetrahedralization& T = Tetrahedralization;
  const int32_t N = T.PairCount();
  const int32_t Slots = int32_t(T.Tetrahedra.size());
  TBGRAPixel128 Probe = Colour(ProbeR, ProbeG, ProbeB);

  // 1. The gradient's base.
  TBGRAPixel128 Base = Probe;
  if (!GreyGradient) {
    const float M = std::max({Base.R, Base.G, Base.B});
    // Unless the gradient is grey, the base is scaled so its largest channel is 1: probe (0.72,
    // 0.43, 0.27) gives about (1, 0.597, 0.375). A near-black probe keeps its value.
    if (M > 0.00001f) Base = Colour(Base.R / M, Base.G / M, Base.B / M);
  }
  // Keeps Selected within the slots; with no slots it becomes 0.
  if (Selected > Slots - 1) Selected = std::max(Slots - 1, 0);

  // 2. The tetrahedra, the selected one once more on top.
  std::vector<int8_t> Enclosed(size_t(std::max(N, 0)), -1);
  // Enclosed caches each vertex's test (-1 not yet asked, then 0 or 1), so a vertex shared by many
  // tetrahedra is tested once.
  const auto IsEnclosed = [&](int32_t V) {
    int8_t& E = Enclosed[size_t(V)];
    if (E < 0) E = VertexIsEnclosed(T, V) ? 1 : 0;
    return E == 1;
  };
  // The six corner pairs of a tetrahedron; EdgeFaces gives, for each, the two face indices checked
  // in the external-only view.
  static constexpr int32_t Edges[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  static constexpr int32_t EdgeFaces[6][2] = {{0, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 3}};
  const auto DrawSlot = [&](int32_t I, bool Count) {
    const TTetrahedron& Tet = T.Tetrahedra[size_t(I)];
    // A negative first point marks an unused slot; a point out of range skips the tetrahedron.
    if (Tet.Points[0] < 0 || Hide || !Tet.Visible) return;
    for (int32_t Pt : Tet.Points)
      if (Pt < 0 || Pt >= N) return;
    const TColor EdgeColour = I == Selected ? White : Grey;
    int32_t NeutralCount = 0;
    for (int32_t Pt : Tet.Points) {
      const TBGRAPixel128& V = T.Src(Pt);
      if (ShowDirections && Pt < int32_t(T.VertexDirections.size())) {
        const TBGRAPixel128& D = T.VertexDirections[size_t(Pt)];
        // Each corner's direction is drawn from the vertex to the vertex plus the direction.
        P.Segment(V, Colour(V.R + D.R, V.G + D.G, V.B + D.B), -1, -1, DarkGrey, White, false);
      }
      if (IsEnclosed(Pt)) P.Segment(V, V, -1, -1, EdgeColour, ColourOf(V), true);
      if (Pt < int32_t(T.NeutralFlags.size()) && T.NeutralFlags[size_t(Pt)]) ++NeutralCount;
    }
    // Counted before the neutral test, so a tetrahedron dropped for too few neutral corners still
    // counts though its edges are not drawn.
    if (Count) ++FDrawnTetrahedra;
    // Neutrals-only keeps tetrahedra with at least two neutral corners.
    if (Neutrals && NeutralCount < 2) return;
    for (int32_t K = 0; K < 6; ++K) {
      // External-only keeps an edge when either of its two faces is external.
      if (External && !Tet.FaceExternal[size_t(EdgeFaces[K][0])] &&
          !Tet.FaceExternal[size_t(EdgeFaces[K][1])])
        continue;
      const int32_t A = Tet.Points[size_t(Edges[K][0])], B = Tet.Points[size_t(Edges[K][1])];
      P.Segment(T.Src(A), T.Src(B), A, B, EdgeColour, ColourOf(T.Src(A)), false);
      if (Count) ++FDrawnEdges;
    }
  };
  // All slots first, counted; then the selected one again, uncounted, so its white edges lie on
  // top.
  for (int32_t I = 0; I < Slots; ++I) DrawSlot(I, true);
  if (Selected >= 0 && Selected < Slots) DrawSlot(Selected, false);

  // 3. The neutral points.
  if (Neutrals)
    for (int32_t I = 0; I < N && I < int32_t(T.NeutralFlags.size()); ++I)
      if (T.NeutralFlags[size_t(I)] && T.Src(I).A > 0)
        P.Segment(T.Src(I), T.Src(I), -1, -1, Grey, ColourOf(T.Src(I)), false);

  // 4. The gradient through the mesh.
  if (Gradient) {
    // 31 samples from black (F 0) to Base (F 1); a grey gradient adds (1 - F) times the base's
    // mean, so it runs from that grey to Base. Each sample sits at its own place, dotted with the
    // colour the mesh maps it to.
    const float G = (Base.R + Base.G + Base.B) / 3;
    for (int32_t K = 0; K <= 30; ++K) {
      const float F = float(K) / 30;
      TBGRAPixel128 C = Colour(Base.R * F, Base.G * F, Base.B * F);
      if (GreyGradient) C = Colour(C.R + (1 - F) * G, C.G + (1 - F) * G, C.B + (1 - F) * G);
      TBGRAPixel128 Mapped{};
      TetrahedralizationCalcColor(T, Mapped, C, false, false, false);
      P.Segment(C, C, -1, -1, Grey, ColourOf(Mapped), false);
    }
  }

  // 5. The selected tetrahedron.
  P.Text(0, 0, "Tet: " + std::to_string(Selected) + "/ (0.." + std::to_string(FDrawnTetrahedra - 1) +
                   ")");
  // The points and face flags need only a used slot; the volume also needs all four points in
  // range.
  if (Selected >= 0 && Selected < Slots && T.Tetrahedra[size_t(Selected)].Points[0] >= 0) {
    const TTetrahedron& Tet = T.Tetrahedra[size_t(Selected)];
    bool Valid = true;
    for (int32_t Pt : Tet.Points) Valid = Valid && Pt >= 0 && Pt < N;
    if (Valid)
      P.Text(120, 0, " Vol: " + Fixed(TetrahedronVolume(T.Src(Tet.Points[0]), T.Src(Tet.Points[1]),
                                                        T.Src(Tet.Points[2]), T.Src(Tet.Points[3])),
                                      6));
    std::string S = "Vs: " + TetrahedronPointsToText(Tet.Points) + " External: ";
    for (int32_t F = 0; F < 4; ++F)
      S += std::string(F > 0 ? ", " : "") + (Tet.FaceExternal[size_t(F)] ? "1" : "0");
    P.Text(0, 15, S + " ");
  }

  // 6. The probe and its mapped colour.
  if (Probe.R > 2.0f) {
    // Only red is checked. The replacement is local: ProbeR is unchanged, so each drawing shows
    // the message again while red stays above 2.
    if (Message) Message(_("Color range is 0-1!"));
    Probe = Colour(0.1f, 0.1f, 0.1f);
  }
  TBGRAPixel128 Mapped{};
  // Mapped is also printed as the "To Color" text below.
  TetrahedralizationCalcColor(T, Mapped, Probe, false, false, false);
  P.Segment(Probe, Probe, -1, -1, Grey, ColourOf(Mapped), false);

  // 7. The last extrapolation.
  if (T.LastFace[0] >= 0) {
    // The face is drawn only with all three points in range, but the extrapolation and hit lines
    // are drawn either way.
    bool Valid = true;
    for (int32_t Pt : T.LastFace) Valid = Valid && Pt >= 0 && Pt < N;
    if (Valid) {
      for (int32_t K = 0; K < 3; ++K) {
        // (K + 1) % 3 closes the triangle: edges 0-1, 1-2 and 2-0.
        const int32_t A = T.LastFace[size_t(K)], B = T.LastFace[size_t((K + 1) % 3)];
        P.Segment(T.Src(A), T.Src(B), A, B, Red, Blue, false);
      }
    }
    P.Line(Probe, T.LastExtrapolated, Blue);
    P.Line(T.LastHit0, T.LastHit1, Yellow);
    P.Line(T.LastHit1, T.LastHit2, Yellow);
    P.Line(T.LastHit2, T.LastHit0, Yellow);
  }
  // A red below -0.9 in the last extrapolated colour draws a line from the probe to T.Centre.
  if (T.LastExtrapolated.R < -0.9f) P.Line(Probe, T.Centre, Red);

  // 8. The text lines.
  P.Text(0, 30, _("CurColor: ") + ColourText(Probe));
  P.Text(0, 45, _("To Color: ") + ColourText(Mapped) + "  Tet: " + std::to_string(T.LastTetrahedron) +
                    " ExtTet: " + std::to_string(T.LastExternalTetrahedron));
  P.Text(0, 60, _("Only external (x): ") + Flag(OnlyExternal));
  // Without source colours there is no nearest point and both lines are skipped.
  const int32_t Near = T.SrcColors.Data ? T.SrcColors.FindNearestColor(Probe.R, Probe.G, Probe.B) : -1;
  if (Near >= 0 && Near < N) {
    P.Text(0, 75, _("Nearest point: ") + std::to_string(Near) + ": " + ColourText(T.Src(Near)));
    // The destination colour is indented 22 blanks, under the source one.
    if (T.DstColors.Data && Near < T.DstColors.Size)
      P.Text(0, 90, std::string(22, ' ') + ColourText(T.Dst(Near)));
  }
  P.Text(0, 105, _("(g)radient: ") + Flag(Gradient));
  P.Text(0, 120, _("(h)grey gradient: ") + Flag(GreyGradient));
  P.Text(0, 135, _("Only ne(u)trals: ") + Flag(OnlyNeutrals));
  P.Text(0, 150, _("Show nu(m)bers: ") + Flag(ShowNumbers));
  P.Text(0, 165, _("F2 - Find external faces"));
  P.Text(0, 180, _("Last extrapolated face: ") + TrianglePointsToText(T.LastFace));
}

void TTetrahedralizationView::ImageMouseMove(int32_t X, int32_t Y) {
  // Turning is relative to the last X: 1000 pixels make a full turn. Tilt is absolute: row 500
  // gives 0, row 0 gives pi/2.
  Rotation += float(2 * std::numbers::pi * (X - LastMouseX) / 1000);
  LastMouseX = X;
  Tilt = float(0.5 * std::numbers::pi * (500 - Y) / 500);
  DrawView();
}

void TTetrahedralizationView::StepSelected(int32_t Direction) {
  // With no tetrahedra Last is -1 and Selected ends at 0.
  const int32_t Last = int32_t(Tetrahedralization.Tetrahedra.size()) - 1;
  if (Direction < 0) {
    // Moves one step, then on past slots the filter rejects; at either end it can stop on a
    // rejected slot.
    if (Selected > 0) --Selected;
    while (Selected > 0 && !FilterMatches(Selected)) --Selected;
    Selected = std::max(Selected, 0);
  } else {
    if (Selected < Last) ++Selected;
    while (Selected < Last && !FilterMatches(Selected)) ++Selected;
    Selected = std::max(std::min(Selected, Last), 0);
  }
}

void TTetrahedralizationView::FormKeyDown(uint16_t Key, bool Shift) {
  const auto Scale = [&](float Factor) {
    ProbeR *= Factor;
    ProbeG *= Factor;
    ProbeB *= Factor;
  };
  // Length is measured before the key, so R and F change the probe's length by 1/30: 0.9 becomes
  // about 0.933.
  const float Length = std::sqrt(ProbeR * ProbeR + ProbeG * ProbeG + ProbeB * ProbeB);
  const auto Saturate = [&](float X) {
    TBGRAPixel128 Out{};
    Pixel128Saturate(Colour(ProbeR, ProbeG, ProbeB), Out, X);
    ProbeR = Out.R;
    ProbeG = Out.G;
    ProbeB = Out.B;
  };
  switch (Key) {
    case 'C': {
      std::string Value = FloatToStrD2(ProbeR) + " " + FloatToStrD2(ProbeG) + " " + FloatToStrD2(ProbeB);
      // Cancel, no dialog or an empty answer leave the probe as is; missing or unreadable words
      // give 0, so "0.5 x" gives (0.5, 0, 0).
      if (Ask && Ask(_("Enter RGB"), Value) && !Value.empty()) {
        const std::vector<std::string> W = Words(Value);
        const auto At = [&](size_t I) { return I < W.size() ? LeadingNumber(W[I]) : 0.0f; };
        ProbeR = At(0);
        ProbeG = At(1);
        ProbeB = At(2);
      }
      break;
    }
    case 'Q': ProbeR += 0.01f; break;
    case 'A': ProbeR -= 0.01f; break;
    case 'W': ProbeG += 0.01f; break;
    case 'S': ProbeG -= 0.01f; break;
    case 'E': ProbeB += 0.01f; break;
    case 'D': ProbeB -= 0.01f; break;
    case 'R':
      // Shift changes saturation by a factor of 1.1 instead of length.
      if (Shift)
        Saturate(1.1f);
      else if (Length > 0.0001f)
        Scale((Length + 1.0f / 30) / Length);
      break;
    case 'F':
      if (Shift)
        Saturate(1 / 1.1f);
      else if (Length > 0.0001f)
        Scale((Length - 1.0f / 30) / Length);
      break;
    case 'U': OnlyNeutrals = !OnlyNeutrals; break;
    case 'O': HideTetrahedra = !HideTetrahedra; break;
    case 'X': OnlyExternal = !OnlyExternal; break;
    case 'G': Gradient = !Gradient; break;
    case 'H': GreyGradient = !GreyGradient; break;
    case 'N': ShowDirections = !ShowDirections; break;
    case 'M': ShowNumbers = !ShowNumbers; break;
    case vkViewerF1:
      FindTetrahedraIntersections(Tetrahedralization, Tetrahedralization.SrcColors, true);
      break;
    case vkViewerF2:
      // Marks external tetrahedra, then prepares the mesh again before the redraw.
      MarkExternalTetrahedra(Tetrahedralization, false);
      PrepareTetrahedralization(Tetrahedralization);
      break;
    case vkViewerDown: StepSelected(-1); break;
    case vkViewerUp: StepSelected(1); break;
    case vkViewerEscape:
    case vkViewerF10:
    case vkViewerF11:
      if (Close) Close();
      break;
    case vkViewerReturn: {
      std::string Value = Filter;
      // Cancelling keeps the old filter; an empty answer clears it.
      if (Ask && Ask(_("Filter tetras"), Value)) Filter = Value;
      break;
    }
    default:
      break;
  }
  // Every key redraws, even one the switch ignores.
  DrawView();
}

}  // namespace kromel
