// Pictures of the tools page with the external LUT and master panel on the
// photograph, a LUT loaded: the page, and the panel alone. Shared by the
// tests at ratio 1 and 2.
#pragma once
#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "app/main_form.h"
#include "app/main_form_display.h"
#include "app/pages/external_lut_view.h"
#include "session/pages/mask_page.h"
#include "support/qt_test_support.h"
#include "widgets/image_with_zoom.h"

namespace kromel::testing {

// A 17-point CUBE file of a warm, contrasty look.
inline void WriteWarmCube(const std::string& FileName) {
  std::string Text = "TITLE \"warm\"\nLUT_3D_SIZE 17\n";
  for (int B = 0; B < 17; ++B)
    for (int G = 0; G < 17; ++G)
      for (int R = 0; R < 17; ++R) {
        const double r = R / 16.0, g = G / 16.0, b = B / 16.0;
        const double Values[3] = {0.05 + 0.9 * r * r * (3 - 2 * r), 0.95 * g, 0.1 + 0.7 * b * b};
        for (int K = 0; K < 3; ++K) {
          char Buf[32];
          std::snprintf(Buf, sizeof Buf, K < 2 ? "%.6f " : "%.6f\n", Values[K]);
          Text += Buf;
        }
      }
  std::FILE* F = std::fopen(FileName.c_str(), "wb");
  if (F == nullptr) return;
  std::fwrite(Text.data(), 1, Text.size(), F);
  std::fclose(F);
}

inline TExternalLutView& ExternalLutViewOf(TKromelMainForm& F) { return *F.Display().ExternalLutPanel(); }

inline void ShootExternalLutPanel(TKromelMainForm& F, const std::string& Cube, const std::string& Suite) {
  F.SelectPage(TMaskPage::Id);
  TExternalLutView& V = ExternalLutViewOf(F);
  V.Model().LoadLutFile(Cube);
  for (int I = 0; I < 5; ++I) QCoreApplication::processEvents();
  WaitUntil([&] { return F.Preview().Layout.ResultReady; });
  SaveScreenshot(F, Suite, "window_with_lut");
  SaveScreenshot(*V.parentWidget(), Suite, "tools_page");
  SaveScreenshot(V, Suite, "panel");
}

}  // namespace kromel::testing
