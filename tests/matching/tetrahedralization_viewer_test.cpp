/*
 * Tests the hook that shows a tetrahedralization in an installed viewer. Mesh builds a mesh whose
 * source and destination colours are the same points, with tetrahedra taken from index quadruples
 * and bounds computed from the source colours. The fixture installs a viewer that records each
 * call and then alters its own copy, so a test can see whether the caller's mesh stayed unchanged;
 * TearDown removes the viewer. FindTetrahedraIntersections and CalcTetrahedralization must open
 * the viewer only when their flags ask for it and a viewer is installed.
 */
#include "matching/tetrahedralization_viewer.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "support/test_support.h"

using namespace kromel;

namespace {

using TRGB = std::array<float, 3>;

// Every point gets a false flag, and NumTetrahedra is kept equal to the slot count.
TTetrahedralization Mesh(const std::vector<TRGB>& Points, const std::vector<TTetrahedronPoints>& Slots) {
  TImage128 Src, Dst;
  Src.Alloc(int32_t(Points.size()), 1);
  Dst.Alloc(int32_t(Points.size()), 1);
  for (size_t I = 0; I < Points.size(); ++I) {
    Src.Data[I].Init(Points[I][0], Points[I][1], Points[I][2], 1);
    Dst.Data[I].Init(Points[I][0], Points[I][1], Points[I][2], 1);
  }
  TTetrahedralization T;
  T.Init();
  T.SetData(Src, Dst, TBooleanArray(Points.size(), false));
  for (const TTetrahedronPoints& P : Slots) {
    TTetrahedron Tet;
    Tet.Points = P;
    // Bounds are computed before the push, from the mesh's own source colours.
    CalcTetrahedronBounds(Tet, T.SrcColors);
    T.Tetrahedra.push_back(Tet);
  }
  T.NumTetrahedra = int32_t(Slots.size());
  return T;
}

// The corner tetrahedron, one inside it shifted, and one on its far face.
const std::vector<TRGB> Points = {{0, 0, 0},        {1, 0, 0},        {0, 1, 0},        {0, 0, 1},
                                  {0.1f, 0.1f, 0.1f}, {0.9f, 0.1f, 0.1f}, {0.1f, 0.9f, 0.1f}, {0.1f, 0.1f, 0.9f},
                                  {1, 1, 1}};

// What the installed viewer was given.
struct TShown {
  // The number of tetrahedra in the mesh the viewer received.
  int32_t Slots;
  bool Mode;
  // The colour passed alongside the mesh: grey 0.5 for a final result, (0.5, 0.1, 0.1) for build
  // steps.
  TRGB Probe;
};

class TetrahedralizationViewer : public kromel::testing::TCaptureTest {
 protected:
  void SetUp() override {
    TCaptureTest::SetUp();
    // Writing 99 into the received mesh lets later checks show that the caller's tetrahedra never
    // change.
    SetTetrahedralizationViewer([this](TTetrahedralization& T, bool Mode, float R, float G, float B) {
      Shown.push_back({int32_t(T.Tetrahedra.size()), Mode, {R, G, B}});
      // The viewer's copy is its own.
      if (!T.Tetrahedra.empty()) T.Tetrahedra[0].Points[0] = 99;
    });
  }
  void TearDown() override {
    // An empty function uninstalls the viewer so later tests start without one.
    SetTetrahedralizationViewer({});
    TCaptureTest::TearDown();
  }
  std::vector<TShown> Shown;
};

TEST_F(TetrahedralizationViewer, OverlappingPairsAreFoundAndReported) {
  struct TCase {
    std::vector<TTetrahedronPoints> Slots;
    std::vector<std::pair<int32_t, int32_t>> Found;
  };
  // Expected pairs are listed lower index first; a shared face alone does not count as an overlap.
  const TCase Cases[] = {
      {{{0, 1, 2, 3}, {4, 5, 6, 7}}, {{0, 1}}},                  // one inside the other
      {{{0, 1, 2, 3}, {1, 2, 3, 8}}, {}},                        // sharing a face
      {{{0, 1, 2, 3}, {1, 2, 3, 8}, {4, 5, 6, 7}}, {{0, 2}, {1, 2}}},  // the inner one pokes through the face
  };
  for (const TCase& C : Cases) {
    const TTetrahedralization T = Mesh(Points, C.Slots);
    // A false last argument must neither log a message nor open the viewer.
    EXPECT_EQ(FindTetrahedraIntersections(T, T.SrcColors, false), C.Found);
  }
  EXPECT_TRUE(Shown.empty());
  EXPECT_TRUE(Silent());

  const TTetrahedralization T = Mesh(Points, {{0, 1, 2, 3}, {4, 5, 6, 7}});
  // With true, one message names both indices and their point lists, and the viewer opens once
  // with mode true.
  EXPECT_EQ(FindTetrahedraIntersections(T, T.SrcColors, true).size(), 1u);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Tetrahedrons intersection: 0 and 1\r\n(0, 1, 2, 3) and (4, 5, 6, 7)"});
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].Slots, 2);
  EXPECT_TRUE(Shown[0].Mode);
  EXPECT_EQ(Shown[0].Probe, (TRGB{0.5f, 0.5f, 0.5f}));
  // The viewer wrote 99 into its copy, yet this mesh still reads 0.
  EXPECT_EQ(T.Tetrahedra[0].Points[0], 0);
}

TEST_F(TetrahedralizationViewer, BuildOpensItOnlyWhenAsked) {
  // Eight cube corners at 0.1 and 0.9 plus one interior point gives nine points.
  std::vector<TRGB> Lattice;
  for (float R : {0.1f, 0.9f})
    for (float G : {0.1f, 0.9f})
      for (float B : {0.1f, 0.9f}) Lattice.push_back({R, G, B});
  Lattice.push_back({0.5f, 0.4f, 0.6f});
  struct TCase {
    bool Result, Steps;
    std::vector<bool> Modes;
  };
  // Result alone opens the viewer once with mode true; Steps alone opens it nine times with mode
  // false.
  const TCase Cases[] = {
      {false, false, {}},
      {true, false, {true}},
      {false, true, std::vector<bool>(9, false)},  // after every insertion
  };
  for (const TCase& C : Cases) {
    Shown.clear();
    TTetrahedralization T = Mesh(Lattice, {});
    ASSERT_TRUE(CalcTetrahedralization(T, false, C.Result, C.Steps, {}, 0));
    std::vector<bool> Modes;
    for (const TShown& S : Shown) {
      Modes.push_back(S.Mode);
      EXPECT_EQ(S.Probe, C.Result ? (TRGB{0.5f, 0.5f, 0.5f}) : (TRGB{0.5f, 0.1f, 0.1f}));
    }
    EXPECT_EQ(Modes, C.Modes) << C.Result << C.Steps;
    if (C.Result) {
      // The result view receives the finished mesh, with every tetrahedron it holds.
      EXPECT_EQ(Shown[0].Slots, int32_t(T.Tetrahedra.size()));
    }
    for (const TTetrahedron& Tet : T.Tetrahedra) EXPECT_NE(Tet.Points[0], 99);
    // Evaluation does not open it for a colour it maps.
    Shown.clear();
    TBGRAPixel128 Out{}, In{};
    In.Init(0.5f, 0.5f, 0.5f, 0);
    TetrahedralizationCalcColor(T, Out, In, true, true, false);
    EXPECT_TRUE(Shown.empty());
  }
  // Without a viewer installed nothing opens.
  SetTetrahedralizationViewer({});
  EXPECT_FALSE(TetrahedralizationViewerInstalled());
  TTetrahedralization T = Mesh(Lattice, {});
  Shown.clear();
  // Every flag is set, but with no viewer installed nothing is recorded.
  ASSERT_TRUE(CalcTetrahedralization(T, true, true, true, {}, 0));
  EXPECT_TRUE(Shown.empty());
}

}  // namespace
