// The debugging viewer's entry into the mesh code: the building and
// evaluation routines open it through a viewer installed by the program
// (none by default, so a run without a window never opens one), and the
// overlap check that the viewer also runs.
#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "images/image128.h"
#include "matching/tetrahedralization.h"

namespace kromel {

// A copy with its own arrays and images; the body is shared.
TTetrahedralization CopyTetrahedralization(const TTetrahedralization& T);

// Shows a prepared copy of a mesh; Mode: only the external edges at first;
// R, G, B: the probe. Called on the thread that asked.
using TTetrahedralizationViewer =
    std::function<void(TTetrahedralization& Prepared, bool Mode, float R, float G, float B)>;
// Installs Viewer ({} removes it).
void SetTetrahedralizationViewer(TTetrahedralizationViewer Viewer);
bool TetrahedralizationViewerInstalled();

// Prepares a copy of T (hull flags, body centre, normals, overlap check)
// and hands it to the installed viewer; nothing without one.
void ShowTetrahedralizationViewer(const TTetrahedralization& T, bool Mode, float R, float G,
                                  float B);

// The pairs of filled slots i < j that overlap. With Report each pair is
// shown as a message and the viewer opens on the mesh.
std::vector<std::pair<int32_t, int32_t>> FindTetrahedraIntersections(const TTetrahedralization& T,
                                                                     const TImage128& Src,
                                                                     bool Report);

}  // namespace kromel
