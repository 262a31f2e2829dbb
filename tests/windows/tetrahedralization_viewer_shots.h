// The viewer's form over a small mesh of a chart's worth of colours, shared
// by the tests at ratio 1 and 2.
#pragma once
#include <array>
#include <cmath>
#include <vector>

#include "matching/tetrahedralization_viewer.h"
#include "windows/tetrahedralization_form.h"

namespace kromel::windows_test {

// Corners of a cube and a ring of colours inside, mapped through a mild
// cast, built as the chart match builds its mesh.
inline TTetrahedralization ViewerMesh() {
  std::vector<std::array<float, 3>> C;
  for (float R : {0.05f, 0.95f})
    for (float G : {0.05f, 0.95f})
      for (float B : {0.05f, 0.95f}) C.push_back({R, G, B});
  for (int32_t K = 0; K < 12; ++K) {
    const double A = K * 2 * 3.14159265358979 / 12;
    C.push_back({float(0.5 + 0.3 * std::cos(A)), float(0.5 + 0.3 * std::sin(A)), float(0.3 + 0.03 * K)});
  }
  C.push_back({0.5f, 0.5f, 0.5f});
  TImage128 Src, Dst;
  Src.Alloc(int32_t(C.size()), 1);
  Dst.Alloc(int32_t(C.size()), 1);
  for (size_t I = 0; I < C.size(); ++I) {
    Src.Data[I].Init(C[I][0], C[I][1], C[I][2], 1);
    Dst.Data[I].Init(std::min(1.0f, C[I][0] * 1.1f), C[I][1], C[I][2] * 0.85f, 1);
  }
  TTetrahedralization T;
  T.Init();
  TBooleanArray Neutral(C.size(), false);
  T.SetData(Src, Dst, Neutral);
  CalcTetrahedralization(T, false, false, false, {}, 0);
  TTetrahedralization Prepared;
  SetTetrahedralizationViewer([&](TTetrahedralization& P, bool, float, float, float) { Prepared = std::move(P); });
  ShowTetrahedralizationViewer(T, true, 0.5f, 0.5f, 0.5f);
  SetTetrahedralizationViewer({});
  return Prepared;
}

}  // namespace kromel::windows_test
