/*
 * Holds one process-wide viewer callback behind a mutex and opens it on a copy of a mesh. Before
 * the callback runs, the copy is prepared and gets its body centre, normals and an intersection
 * pass. FindTetrahedraIntersections checks every pair of filled slots and can report each overlap
 * through a message and the viewer.
 */
#include "matching/tetrahedralization_viewer.h"

#include <mutex>
#include <string>

#include "foundation/error_sink.h"
#include "platform/message_sink.h"

namespace kromel {

namespace {

std::mutex ViewerLock;

TTetrahedralizationViewer& Installed() {
  static TTetrahedralizationViewer Viewer;
  return Viewer;
}

// Disposes the target first, so an empty source or a failed SetSize leaves it empty.
void CopyImage(TImage128& To, const TImage128& From) {
  To.Dispose();
  if (From.Data == nullptr || From.Size <= 0) return;
  if (To.SetSize(From.Width, From.Height)) To.Copy(From);
}

}  // namespace

// Images get their own storage through CopyImage; Body is a shared_ptr copy, so both records point
// at the same body.
TTetrahedralization CopyTetrahedralization(const TTetrahedralization& T) {
  TTetrahedralization C;
  C.Tetrahedra = T.Tetrahedra;
  C.NumTetrahedra = T.NumTetrahedra;
  C.VertexDirections = T.VertexDirections;
  C.VertexSlopes = T.VertexSlopes;
  C.Centre = T.Centre;
  C.BodyCentre = T.BodyCentre;
  C.Radius = T.Radius;
  CopyImage(C.SrcColors, T.SrcColors);
  CopyImage(C.DstColors, T.DstColors);
  C.NeutralFlags = T.NeutralFlags;
  C.EnclosedFlags = T.EnclosedFlags;
  C.Tolerance = T.Tolerance;
  C.LastFace = T.LastFace;
  C.LastHit0 = T.LastHit0;
  C.LastHit1 = T.LastHit1;
  C.LastHit2 = T.LastHit2;
  C.LastExtrapolated = T.LastExtrapolated;
  C.LastTetrahedron = T.LastTetrahedron;
  C.LastExternalTetrahedron = T.LastExternalTetrahedron;
  C.UsedFlags = T.UsedFlags;
  C.Body = T.Body;
  return C;
}

void SetTetrahedralizationViewer(TTetrahedralizationViewer Viewer) {
  std::lock_guard<std::mutex> Lock(ViewerLock);
  Installed() = std::move(Viewer);
}

bool TetrahedralizationViewerInstalled() {
  std::lock_guard<std::mutex> Lock(ViewerLock);
  return bool(Installed());
}

void ShowTetrahedralizationViewer(const TTetrahedralization& T, bool Mode, float R, float G,
                                  float B) {
  // The callback is copied under the lock and called after the lock is released, so a viewer that
  // installs or shows a viewer itself does not deadlock on the non-recursive mutex.
  TTetrahedralizationViewer Viewer;
  {
    std::lock_guard<std::mutex> Lock(ViewerLock);
    Viewer = Installed();
  }
  if (!Viewer) return;
  try {
    TTetrahedralization Copy = CopyTetrahedralization(T);
    PrepareTetrahedralization(Copy);
    CalcColorBodyCenter(Copy);
    CalcNormals(Copy);
    // Report is false here, so the reporting path in FindTetrahedraIntersections does not open the
    // viewer again.
    FindTetrahedraIntersections(Copy, Copy.SrcColors, false);
    Viewer(Copy, Mode, R, G, B);
  } catch (const std::exception&) {
    ErrorMessageProc("Exception in ShowTetrahedralizationViewer");
  }
}

std::vector<std::pair<int32_t, int32_t>> FindTetrahedraIntersections(const TTetrahedralization& T,
                                                                     const TImage128& Src,
                                                                     bool Report) {
  std::vector<std::pair<int32_t, int32_t>> Found;
  // Walks every slot in Tetrahedra, not only the first NumTetrahedra; Filled skips empty slots and
  // any whose indices fall outside Src.
  const int32_t N = int32_t(T.Tetrahedra.size());
  const int32_t Points = Src.Data ? Src.Size : 0;
  const auto Filled = [&](const TTetrahedron& Tet) {
    if (Tet.Points[0] < 0) return false;
    for (int32_t P : Tet.Points)
      if (P < 0 || P >= Points) return false;
    return true;
  };
  for (int32_t I = 0; I < N; ++I) {
    const TTetrahedron& A = T.Tetrahedra[size_t(I)];
    if (!Filled(A)) continue;
    for (int32_t J = I + 1; J < N; ++J) {
      const TTetrahedron& B = T.Tetrahedra[size_t(J)];
      if (!Filled(B) || !TetrahedraIntersect(A, B, Src)) continue;
      Found.emplace_back(I, J);
      if (!Report) continue;
      PlatformShowMessage("Tetrahedrons intersection: " + std::to_string(I) + " and " +
                          std::to_string(J) + "\r\n" + TetrahedronPointsToText(A.Points) +
                          " and " + TetrahedronPointsToText(B.Points));
      ShowTetrahedralizationViewer(T, true, 0.5f, 0.5f, 0.5f);
    }
  }
  return Found;
}

}  // namespace kromel
