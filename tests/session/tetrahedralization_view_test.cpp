#include "session/tetrahedralization_view.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "images/image32.h"
#include "matching/tetrahedralization_viewer.h"
#include "platform/settings_store.h"
#include "session/headless_session.h"
#include "support/temp_dir.h"

using namespace kromel;

namespace {

using TRGB = std::array<float, 3>;

// A mesh over Points (targets: half the sources) with the given slots;
// every face external unless Prepared says otherwise.
TTetrahedralization Mesh(const std::vector<TRGB>& Points, const std::vector<TTetrahedronPoints>& Slots) {
  TImage128 Src, Dst;
  Src.Alloc(int32_t(Points.size()), 1);
  Dst.Alloc(int32_t(Points.size()), 1);
  for (size_t I = 0; I < Points.size(); ++I) {
    Src.Data[I].Init(Points[I][0], Points[I][1], Points[I][2], 1);
    Dst.Data[I].Init(Points[I][0] / 2, Points[I][1] / 2, Points[I][2] / 2, 1);
  }
  TTetrahedralization T;
  T.Init();
  T.SetData(Src, Dst, TBooleanArray(Points.size(), false));
  for (const TTetrahedronPoints& P : Slots) {
    TTetrahedron Tet;
    Tet.Points = P;
    Tet.FaceExternal = {true, true, true, true};
    CalcTetrahedronBounds(Tet, T.SrcColors);
    T.Tetrahedra.push_back(Tet);
  }
  T.NumTetrahedra = int32_t(Slots.size());
  T.VertexDirections.assign(Points.size(), TBGRAPixel128{});
  T.VertexSlopes.assign(Points.size(), TBGRAPixel128{});
  return T;
}

const std::vector<TRGB> Corner = {{0.1f, 0.1f, 0.1f}, {0.7f, 0.2f, 0.1f}, {0.2f, 0.6f, 0.3f}, {0.1f, 0.3f, 0.8f}};

uint32_t At(const TTetrahedralizationView& V, int32_t X, int32_t Y) {
  return BGRAToColor(V.Picture().GetPixel(X, Y)) & 0xFFFFFF;
}

// Pixels of the colour within four pixels of (X, Y).
int32_t Count(const TTetrahedralizationView& V, int32_t X, int32_t Y, uint32_t Colour) {
  int32_t N = 0;
  for (int32_t DY = -4; DY <= 4; ++DY)
    for (int32_t DX = -4; DX <= 4; ++DX) N += At(V, X + DX, Y + DY) == Colour;
  return N;
}

// Whether a pixel of the colour lies within a pixel of (X, Y).
bool Near(const TTetrahedralizationView& V, int32_t X, int32_t Y, uint32_t Colour) {
  for (int32_t DY = -1; DY <= 1; ++DY)
    for (int32_t DX = -1; DX <= 1; ++DX)
      if (At(V, X + DX, Y + DY) == Colour) return true;
  return false;
}

TEST(TetrahedralizationView, ProjectionOfFixedColours) {
  TTetrahedralizationView V;
  V.SetSize(1000, 600);
  struct TCase {
    float Rotation, Tilt;
    TRGB C;
    int32_t X, Y;
  };
  const float Quarter = float(std::numbers::pi / 2);
  const TCase Cases[] = {
      {0, 0, {0.5f, 0.5f, 0.5f}, 500, 300},  // grey: the centre
      {0, 0, {1, 0, 0}, 352, 400},           // red: left, lower
      {0, 0, {0, 0, 1}, 939, 400},           // blue: right
      {0, 0, {1, 1, 1}, 500, 1},             // white: top
      {0, 0, {0, 0, 0}, 500, 600},           // black: bottom
      {Quarter, 0, {1, 0, 0}, 939, 400},     // turned: red goes right
      {0, Quarter, {1, 0, 0}, 352, -16},     // tilted: red lifts by its Cr
      {0, Quarter, {1, 1, 1}, 500, 300},     // tilted: the grey axis points at the viewer
  };
  for (const TCase& C : Cases) {
    V.Rotation = C.Rotation;
    V.Tilt = C.Tilt;
    const auto [X, Y] = V.Project(C.C[0], C.C[1], C.C[2]);
    EXPECT_EQ(X, C.X) << C.C[0] << " " << C.C[1] << " " << C.C[2] << " turn " << C.Rotation << " tilt " << C.Tilt;
    EXPECT_EQ(Y, C.Y) << C.C[0] << " " << C.C[1] << " " << C.C[2] << " turn " << C.Rotation << " tilt " << C.Tilt;
  }
  // The mouse: a move of 250 pixels turns by a quarter, the height tilts.
  V.Rotation = 0;
  V.LastMouseX = 100;
  V.ImageMouseMove(350, 250);
  EXPECT_FLOAT_EQ(V.Rotation, Quarter);
  EXPECT_FLOAT_EQ(V.Tilt, float(std::numbers::pi / 4));
  EXPECT_EQ(V.LastMouseX, 350);
}

TEST(TetrahedralizationView, OnlyTheEdgesOfExternalFacesAreDrawn) {
  // Edges by their two faces; each face lists the edges it has.
  const std::array<std::array<int32_t, 2>, 6> Edges = {{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}};
  const std::array<std::array<bool, 6>, 4> EdgesOfFace = {{
      {true, true, false, true, false, false},   // face 0: P0 P1 P2
      {true, false, true, false, true, false},   // face 1: P0 P1 P3
      {false, true, true, false, false, true},   // face 2: P0 P2 P3
      {false, false, false, true, true, true},   // face 3: P1 P2 P3
  }};
  for (int32_t Face = -1; Face < 4; ++Face) {
    TTetrahedralizationView V;
    V.SetSize(800, 600);
    V.Tetrahedralization = Mesh(Corner, {{0, 1, 2, 3}});
    V.Tetrahedralization.Tetrahedra[0].FaceExternal = {Face == 0, Face == 1, Face == 2, Face == 3};
    V.ProbeR = V.ProbeG = V.ProbeB = 0;
    V.DrawView();
    EXPECT_EQ(V.DrawnEdges(), Face < 0 ? 0 : 3) << "face " << Face;
    for (size_t E = 0; E < 6; ++E) {
      const TRGB& A = Corner[size_t(Edges[E][0])];
      const TRGB& B = Corner[size_t(Edges[E][1])];
      const auto [X1, Y1] = V.Project(A[0], A[1], A[2]);
      const auto [X2, Y2] = V.Project(B[0], B[1], B[2]);
      const bool Expected = Face >= 0 && EdgesOfFace[size_t(Face)][E];
      // The only slot is the selected one: white.
      EXPECT_EQ(Near(V, (X1 + X2) / 2, (Y1 + Y2) / 2, 0xFFFFFF), Expected) << "face " << Face << " edge " << E;
    }
  }
  // Without the rule all six edges show; another slot's are grey.
  TTetrahedralizationView V;
  V.SetSize(800, 600);
  std::vector<TRGB> Twice = Corner;
  Twice.push_back({0.9f, 0.9f, 0.9f});
  V.Tetrahedralization = Mesh(Twice, {{1, 2, 3, 4}, {0, 1, 2, 3}});
  V.Tetrahedralization.Tetrahedra[1].FaceExternal = {false, false, false, false};
  V.OnlyExternal = false;
  V.DrawView();
  EXPECT_EQ(V.DrawnEdges(), 12);
  const auto [X1, Y1] = V.Project(Corner[0][0], Corner[0][1], Corner[0][2]);
  const auto [X2, Y2] = V.Project(Corner[3][0], Corner[3][1], Corner[3][2]);
  EXPECT_TRUE(Near(V, (X1 + X2) / 2, (Y1 + Y2) / 2, 0xA0A0A0));
  // Each vertex is a dot in its own colour (0.7 x 255 rounds to even).
  const auto [PX, PY] = V.Project(Corner[1][0], Corner[1][1], Corner[1][2]);
  EXPECT_GE(Count(V, PX, PY, 0x1A33B2u), 30);
}

TEST(TetrahedralizationView, FilterTokensAndStepping) {
  // Fourteen slots; point 5 is used by slots 2, 6 and 9.
  std::vector<TRGB> P;
  for (int32_t I = 0; I < 20; ++I) P.push_back({0.05f * I, 0.3f, 0.02f * I});
  std::vector<TTetrahedronPoints> Slots;
  for (int32_t I = 0; I < 14; ++I) Slots.push_back({10 + I % 6, 16, 17, 18});
  Slots[2] = {1, 5, 7, 8};
  Slots[6] = {2, 3, 4, 5};
  Slots[9] = {5, 6, 7, 19};
  Slots[3] = {7, 8, 9, 11};
  TTetrahedralizationView V;
  V.SetSize(400, 300);
  V.Tetrahedralization = Mesh(P, Slots);
  struct TCase {
    const char* Filter;
    std::vector<int32_t> Shown;
  };
  const TCase Cases[] = {
      {"", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
      {"12", {12}},
      {"?5", {2, 6, 9}},
      {"3 ?7", {2, 3, 9}},
      {"?15", {5, 11}},   // 15 = 10 + 5: not point 5
      {"1", {1}},         // not 10..13
  };
  for (const TCase& C : Cases) {
    V.Filter = C.Filter;
    std::vector<int32_t> Shown;
    for (int32_t S = 0; S < 14; ++S)
      if (V.FilterMatches(S)) Shown.push_back(S);
    EXPECT_EQ(Shown, C.Shown) << C.Filter;
    V.DrawView();
    for (int32_t S = 0; S < 14; ++S)
      EXPECT_EQ(V.Tetrahedralization.Tetrahedra[size_t(S)].Visible,
                std::find(C.Shown.begin(), C.Shown.end(), S) != C.Shown.end())
          << C.Filter << " slot " << S;
  }
  // Up and Down step over the rejected slots, and not past the ends.
  V.Filter = "3 ?7";
  V.Selected = 0;
  std::vector<int32_t> Up, Down;
  for (int K = 0; K < 5; ++K) {
    V.FormKeyDown(vkViewerUp, false);
    Up.push_back(V.Selected);
  }
  for (int K = 0; K < 5; ++K) {
    V.FormKeyDown(vkViewerDown, false);
    Down.push_back(V.Selected);
  }
  EXPECT_EQ(Up, (std::vector<int32_t>{2, 3, 9, 13, 13}));
  EXPECT_EQ(Down, (std::vector<int32_t>{9, 3, 2, 0, 0}));
  // A filter draws the hidden and only-external cases as if off.
  V.Filter = "12";
  V.HideTetrahedra = true;
  V.DrawView();
  EXPECT_EQ(V.DrawnTetrahedra(), 1);
  V.Filter.clear();
  V.DrawView();
  EXPECT_EQ(V.DrawnTetrahedra(), 0);
}

TEST(TetrahedralizationView, ProbeKeys) {
  struct TCase {
    uint16_t Key;
    bool Shift;
    TRGB From, To;
  };
  const float Up = (0.5f + 1.0f / 30) / 0.5f, Down = (0.5f - 1.0f / 30) / 0.5f;
  const TCase Cases[] = {
      {'Q', false, {0.3f, 0.4f, 0}, {0.31f, 0.4f, 0}},
      {'A', false, {0.3f, 0.4f, 0}, {0.29f, 0.4f, 0}},
      {'W', false, {0.3f, 0.4f, 0}, {0.3f, 0.41f, 0}},
      {'S', false, {0.3f, 0.4f, 0}, {0.3f, 0.39f, 0}},
      {'E', false, {0.3f, 0.4f, 0}, {0.3f, 0.4f, 0.01f}},
      {'D', false, {0.3f, 0.4f, 0}, {0.3f, 0.4f, -0.01f}},
      {'R', false, {0.3f, 0.4f, 0}, {0.3f * Up, 0.4f * Up, 0}},
      {'F', false, {0.3f, 0.4f, 0}, {0.3f * Down, 0.4f * Down, 0}},
      {'R', false, {0, 0, 0.00005f}, {0, 0, 0.00005f}},  // too short to scale
      {'R', true, {0.6f, 0.3f, 0}, {0.63f, 0.3f, -0.03f}},
      {'F', true, {0.63f, 0.3f, -0.03f}, {0.6f, 0.3f, 0}},
  };
  for (const TCase& C : Cases) {
    TTetrahedralizationView V;
    V.SetSize(300, 200);
    V.ProbeR = C.From[0];
    V.ProbeG = C.From[1];
    V.ProbeB = C.From[2];
    V.FormKeyDown(C.Key, C.Shift);
    EXPECT_NEAR(V.ProbeR, C.To[0], 1e-6) << char(C.Key) << C.Shift;
    EXPECT_NEAR(V.ProbeG, C.To[1], 1e-6) << char(C.Key) << C.Shift;
    EXPECT_NEAR(V.ProbeB, C.To[2], 1e-6) << char(C.Key) << C.Shift;
  }
  // C asks with the probe and reads the leading number of three words.
  TTetrahedralizationView V;
  V.SetSize(300, 200);
  std::string Asked, Shown;
  V.Ask = [&](const std::string& Caption, std::string& Value) {
    Asked = Caption;
    Shown = Value;
    Value = "0.25 .5x  -1e";
    return true;
  };
  V.FormKeyDown('C', false);
  EXPECT_EQ(Asked, "Enter RGB");
  EXPECT_EQ(Shown, "0.72 0.43 0.27");
  EXPECT_FLOAT_EQ(V.ProbeR, 0.25f);
  EXPECT_FLOAT_EQ(V.ProbeG, 0.5f);
  EXPECT_FLOAT_EQ(V.ProbeB, -1.0f);
  // Enter sets the filter; an empty answer to C keeps the probe.
  V.Ask = [&](const std::string& Caption, std::string& Value) {
    Asked = Caption;
    Value = Caption == "Filter tetras" ? "3 ?7" : "";
    return true;
  };
  V.FormKeyDown(vkViewerReturn, false);
  EXPECT_EQ(Asked, "Filter tetras");
  EXPECT_EQ(V.Filter, "3 ?7");
  V.FormKeyDown('C', false);
  EXPECT_FLOAT_EQ(V.ProbeR, 0.25f);
  // The toggles, and the three closing keys.
  struct TToggle {
    uint16_t Key;
    bool TTetrahedralizationView::*Flag;
  };
  for (const TToggle& T : {TToggle{'U', &TTetrahedralizationView::OnlyNeutrals},
                           TToggle{'O', &TTetrahedralizationView::HideTetrahedra},
                           TToggle{'X', &TTetrahedralizationView::OnlyExternal},
                           TToggle{'G', &TTetrahedralizationView::Gradient},
                           TToggle{'H', &TTetrahedralizationView::GreyGradient},
                           TToggle{'N', &TTetrahedralizationView::ShowDirections},
                           TToggle{'M', &TTetrahedralizationView::ShowNumbers}}) {
    const bool Before = V.*T.Flag;
    V.FormKeyDown(T.Key, false);
    EXPECT_EQ(V.*T.Flag, !Before) << char(T.Key);
  }
  int Closed = 0;
  V.Close = [&] { ++Closed; };
  for (uint16_t K : {uint16_t(vkViewerEscape), uint16_t(vkViewerF10), uint16_t(vkViewerF11)}) V.FormKeyDown(K, false);
  EXPECT_EQ(Closed, 3);
}

TEST(TetrahedralizationView, TextLinesOfAKnownMesh) {
  TTetrahedralizationView V;
  V.SetSize(800, 600);
  V.Tetrahedralization = Mesh(Corner, {{0, 1, 2, 3}});
  V.ProbeR = 0.22f;
  V.ProbeG = 0.25f;
  V.ProbeB = 0.3f;
  std::vector<std::string> Messages;
  V.Message = [&](const std::string& S) { Messages.push_back(S); };
  V.DrawView();
  const std::vector<std::pair<int32_t, std::string>> Expected = {
      {0, "Tet: 0/ (0..0)"},
      {0, " Vol: 0.029833"},
      {15, "Vs: (0, 1, 2, 3) External: 1, 1, 1, 1 "},
      {30, "CurColor: (0.220, 0.250, 0.300)"},
      {45, "To Color: (0.110, 0.125, 0.150)  Tet: 0 ExtTet: -1"},
      {60, "Only external (x): -1"},
      {75, "Nearest point: 0: (0.100, 0.100, 0.100)"},
      {90, "                      (0.050, 0.050, 0.050)"},
      {105, "(g)radient: 0"},
      {120, "(h)grey gradient: 0"},
      {135, "Only ne(u)trals: 0"},
      {150, "Show nu(m)bers: 0"},
      {165, "F2 - Find external faces"},
      {180, "Last extrapolated face: (-1, -1, -1)"},
  };
  EXPECT_EQ(V.TextLines(), Expected);
  EXPECT_TRUE(Messages.empty());
  // The probe drawn in its mapped colour.
  const auto [X, Y] = V.Project(0.22f, 0.25f, 0.3f);
  EXPECT_GE(Count(V, X, Y, 0x26201Cu), 30);
}

TEST(TetrahedralizationView, AProbeBeyondTheRangeIsDrawnAtDarkGrey) {
  TTetrahedralizationView V;
  V.SetSize(800, 600);
  V.Tetrahedralization = Mesh(Corner, {{0, 1, 2, 3}});
  V.ProbeR = 2.5f;
  V.ProbeG = 0.5f;
  V.ProbeB = 0.5f;
  std::vector<std::string> Messages;
  V.Message = [&](const std::string& S) { Messages.push_back(S); };
  V.DrawView();
  EXPECT_EQ(Messages, std::vector<std::string>{"Color range is 0-1!"});
  ASSERT_GE(V.TextLines().size(), 4u);
  EXPECT_EQ(V.TextLines()[3].second, "CurColor: (0.100, 0.100, 0.100)");
  EXPECT_FLOAT_EQ(V.ProbeR, 2.5f);  // for this drawing only
  // Inside the mesh at its first point: mapped to half of it.
  const auto [X, Y] = V.Project(0.1f, 0.1f, 0.1f);
  EXPECT_GE(Count(V, X, Y, 0x0D0D0Du), 20);
}

// A run without a window refuses the viewer's switches with one message
// and never opens it.
TEST(TetrahedralizationView, ARunWithoutAWindowRefusesTheSwitches) {
  kromel::testing::TTestTempDir Dir{"kromel_viewer_switches"};
  int Opened = 0;
  SetTetrahedralizationViewer([&](TTetrahedralization&, bool, float, float, float) { ++Opened; });
  THeadlessSession Run;
  Run.SettingsFile = std::make_shared<TSettingsFile>(Dir.File("run.xml"));
  ::testing::internal::CaptureStderr();
  const int Exit = Run.Run({"kromel", "/EXPERIMENTALG", "-EXPERIMENTALSTEPS", "/EXPERIMENTALSTEP", "-QUIT"});
  const std::string Said = ::testing::internal::GetCapturedStderr();
  SetTetrahedralizationViewer({});
  EXPECT_EQ(Exit, 0);
  const std::string Refusal =
      "The tetrahedralization viewer opens only in the window: /EXPERIMENTALG and /EXPERIMENTALSTEP are "
      "ignored in a run without it.";
  size_t Times = 0;
  for (size_t At = Said.find(Refusal); At != std::string::npos; At = Said.find(Refusal, At + 1)) ++Times;
  EXPECT_EQ(Times, 1u) << Said;
  EXPECT_EQ(Opened, 0);
}

}  // namespace
