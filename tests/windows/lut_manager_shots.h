// The LUT manager window on a photograph-like picture and a folder of
// looks, for its tests and pictures at both densities.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

#include <QListWidget>
#include <QMenu>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "session/session_root.h"
#include "support/qt_test_support.h"
#include "windows/lut_manager_window.h"

namespace kromel::windows_test {

// A look of N points per side: each output channel = Offset + Gain x a mix
// of the input's channels (rows of Mix), Saturation pulling to grey.
struct TLook {
  const char* Name;
  float Mix[9];
  float Offset[3];
  float Gamma;
};

inline void WriteLook(const std::string& File, const TLook& L, int32_t N = 17) {
  std::ofstream F(File);
  F << "TITLE \"" << L.Name << "\"\nLUT_3D_SIZE " << N << "\n";
  for (int32_t B = 0; B < N; ++B)
    for (int32_t G = 0; G < N; ++G)
      for (int32_t R = 0; R < N; ++R) {
        const float In[3] = {float(R) / float(N - 1), float(G) / float(N - 1), float(B) / float(N - 1)};
        for (int32_t C = 0; C < 3; ++C) {
          float V = L.Offset[C];
          for (int32_t K = 0; K < 3; ++K) V += L.Mix[C * 3 + K] * In[K];
          V = std::clamp(V, 0.0f, 1.0f);
          F << std::pow(V, L.Gamma) << (C < 2 ? " " : "\n");
        }
      }
}

inline const TLook Looks[] = {
    {"Warm Sunset", {1.1f, 0, 0, 0, 1.0f, 0, 0, 0, 0.75f}, {0.04f, 0.01f, 0}, 0.95f},
    {"Cool Morning", {0.85f, 0, 0, 0, 1.0f, 0, 0, 0, 1.1f}, {0, 0.01f, 0.05f}, 1.0f},
    {"Mono Silver", {0.3f, 0.59f, 0.11f, 0.3f, 0.59f, 0.11f, 0.3f, 0.59f, 0.11f}, {0, 0, 0}, 1.1f},
    {"Faded Film", {0.8f, 0.05f, 0.05f, 0.05f, 0.8f, 0.05f, 0.05f, 0.05f, 0.75f}, {0.1f, 0.09f, 0.12f}, 1.0f},
    {"Punchy Contrast", {1.2f, -0.1f, -0.1f, -0.1f, 1.2f, -0.1f, -0.1f, -0.1f, 1.2f}, {-0.05f, -0.05f, -0.05f}, 1.4f},
    {"Teal Orange", {1.1f, 0.0f, -0.1f, 0.0f, 1.0f, 0.05f, -0.15f, 0.1f, 1.15f}, {0.02f, 0.0f, 0.03f}, 1.0f},
    {"Green Forest", {0.9f, 0.1f, 0, 0.05f, 1.05f, 0, 0, 0.1f, 0.85f}, {0, 0.03f, 0}, 1.05f},
    {"Bleach Bypass", {0.7f, 0.25f, 0.05f, 0.2f, 0.75f, 0.05f, 0.2f, 0.25f, 0.55f}, {0, 0, 0}, 1.25f},
};

// A photograph-like picture in the session: gradients, a warm disc and
// fine bars.
inline void PutPhoto(TSessionRoot& Root, int32_t W = 900, int32_t H = 600) {
  TImage64& I = Root.Session->Image;
  I.Alloc(W, H);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      const int32_t Dx = X - W / 3, Dy = Y - H / 2;
      const bool Disc = Dx * Dx + Dy * Dy < (H / 4) * (H / 4);
      const bool Bar = X > W * 7 / 9 && (X / 6) % 2 == 0;
      I.Pixels[int64_t(Y) * W + X].Init(uint16_t(Disc ? 56000 : 20000 + X * 40000 / W),
                                        uint16_t(Bar ? 52000 : 10000 + Y * 36000 / H),
                                        uint16_t(Disc ? 12000 : 36000), 65535);
    }
}

// The looks in Folder (plus a subfolder "More looks").
inline void WriteLooks(const std::string& Folder) {
  std::filesystem::create_directories(Folder + "More looks");
  for (const TLook& L : Looks) WriteLook(Folder + L.Name + ".cube", L);
}

// Serves the loop until every placed thumbnail has its picture or icon.
inline bool WaitRendered(TLutManagerWindow& W) {
  return testing::WaitUntil([&] {
    if (W.Model.Thumbs.empty() || W.Model.RescanPending) return false;
    for (const TLutThumb& T : W.Model.Thumbs)
      if (T.Visible && (T.Tag < 0 || (!T.Rendered && T.Icon == TThumbIcon::None))) return false;
    return W.Model.RenderingCount() == 0;
  });
}

// The middle of thumbnail Index in the grid's coordinates.
inline QPoint ThumbCentre(TLutManagerWindow& W, int32_t Index) {
  const TLutThumb& T = W.Model.Thumbs[size_t(Index)];
  return {T.Left + W.Model.ThumbWidth / 2, T.Top - W.Model.ScrollPosition + W.Model.ThumbHeight / 2};
}

// The pictures of the window: the grid with a hover, the filter panel and
// the thumbnail menu, named with Suffix.
inline void ShootLutManager(TLutManagerWindow& W, const std::string& Suffix) {
  testing::SendMouse(*W.PreviewsScrollBox, QEvent::MouseMove, ThumbCentre(W, 2), Qt::NoButton, Qt::NoButton);
  testing::SaveScreenshot(W, "lut_manager", "grid" + Suffix);
  testing::SendMouse(*W.PreviewsScrollBox, QEvent::MouseMove, QPoint(2, 2), Qt::NoButton, Qt::NoButton);
  W.FilterLUTsGlyphSwitch->setChecked(true);
  W.FilterLists[flCast]->item(1)->setSelected(true);
  WaitRendered(W);
  testing::SaveScreenshot(W, "lut_manager", "filters" + Suffix);
  W.FilterLists[flCast]->item(1)->setSelected(false);
  W.FilterLUTsGlyphSwitch->setChecked(false);
  W.ShowThumbnailMenu(W.Model.Thumbs[3].Tag, W.mapToGlobal(QPoint(200, 200)));
  testing::WaitUntil([&] { return W.LutPopupMenu->isVisible(); });
  testing::SaveScreenshot(*W.LutPopupMenu, "lut_manager", "menu" + Suffix);
  W.LutPopupMenu->hide();
}

}  // namespace kromel::windows_test
