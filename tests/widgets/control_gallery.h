// A styled form with one of each custom control, the same at every screen
// density: its screenshots at device pixel ratio 1 and 2 show the controls
// side by side, and the ratio-2 tests look into its pictures.
#pragma once
#include <cmath>
#include <memory>
#include <vector>

#include <QImage>
#include <QWidget>

#include "images/sample.h"
#include "support/qt_test_support.h"
#include "widgets/curve_editor_widget.h"
#include "widgets/dot_grid_editor_widget.h"
#include "widgets/glyph_scroll_bar.h"
#include "widgets/glyph_switch.h"
#include "widgets/graph_box.h"
#include "widgets/knob.h"
#include "widgets/label_box.h"
#include "widgets/light_check.h"
#include "widgets/style_gui.h"
#include "widgets/vel_image.h"

namespace kromel::testing {

// A knob's round picture, Size logical pixels across, drawn at Ratio pixels
// per logical pixel with a smooth edge (coverage sampled 4 x 4 per pixel).
inline void TakeKnobPicture(TKnob& Knob, int32_t Size, double Ratio) {
  const int32_t N = int32_t(std::lround(Size * Ratio));
  TImage32 Pic;
  if (!Pic.Alloc(N, N)) return;
  const double C = N / 2.0, R = N * 20.0 / 44.0;
  for (int32_t Y = 0; Y < N; ++Y)
    for (int32_t X = 0; X < N; ++X) {
      int32_t In = 0;
      for (int32_t SY = 0; SY < 4; ++SY)
        for (int32_t SX = 0; SX < 4; ++SX) {
          const double DX = X + (SX + 0.5) / 4 - C, DY = Y + (SY + 0.5) / 4 - C;
          In += DX * DX + DY * DY < R * R;
        }
      const double D = std::hypot(X + 0.5 - C, Y + 0.5 - C) / R;
      const uint32_t Grey = uint32_t(0x70 - 0x28 * std::min(D, 1.0));
      Pic.Row(Y)[X].Value = uint32_t(In * 255 / 16) << 24 | Grey * 0x010101u;
    }
  Knob.Glyph.Take(Pic, Ratio);
}

struct TControlGallery {
  QWidget Form;
  TStyleGui* Skin = nullptr;
  TGlyphSwitch* Tumbler = nullptr;
  TGlyphSwitch* Button = nullptr;
  TGlyphSwitch* Selector = nullptr;
  TGlyphSwitch* Glow = nullptr;
  TGlyphScrollBar* HBar = nullptr;
  TGlyphScrollBar* VBar = nullptr;
  TKnob* Knob = nullptr;
  TKnob* PlainKnob = nullptr;
  TCurveEditorWidget* Curves = nullptr;
  TDotGridEditorWidget* Grid = nullptr;
  TLabelBox* Label = nullptr;
  TLightCheckBox* Light = nullptr;
  TGraphBox* Graph = nullptr;
  TVelImage* Image = nullptr;
  TSample32 Wave;

  TControlGallery() {
    Form.resize(600, 400);
    Skin = new TStyleGui(&Form);
    Skin->Loading = true;
    Skin->SetStyleType(stBlack);
    Skin->Loading = false;
    Skin->move(580, 380);
    Tumbler = new TGlyphSwitch(&Form, skTumbler);
    Tumbler->setGeometry(10, 10, 70, 30);
    Tumbler->SetCaption("On");
    Tumbler->Switch().SetState(true);
    Button = new TGlyphSwitch(&Form, skButton);
    Button->setGeometry(90, 10, 80, 30);
    Button->SetCaption("Apply");
    Selector = new TGlyphSwitch(&Form, skSelector);
    Selector->setGeometry(180, 10, 70, 30);
    Selector->SetCaption("RGB;LAB;HSP");
    Selector->Switch().SetSelectorPosition(1);
    Glow = new TGlyphSwitch(&Form, skTumblerWithoutButton);
    Glow->setGeometry(260, 13, 60, 24);
    Glow->SetCaption("Mask");
    HBar = new TGlyphScrollBar(&Form, sbHorizontal);
    HBar->setGeometry(10, 50, 240, 20);
    HBar->ScrollBar().SetPosition(30);
    VBar = new TGlyphScrollBar(&Form, sbVertical);
    VBar->setGeometry(570, 10, 20, 150);
    VBar->ScrollBar().SetPosition(70);
    // One knob with a picture drawn for the screen's density, one with an
    // ordinary picture that a dense screen has to enlarge.
    Knob = new TKnob(&Form);
    Knob->setGeometry(340, 5, 44, 44);
    Knob->SetColor(0x0B0B0B);
    Knob->Knob().Max = 100;
    Knob->Knob().SetMin(-100);
    Knob->Knob().SetValue(35);
    TakeKnobPicture(*Knob, 44, Knob->PaintScale().Ratio);
    PlainKnob = new TKnob(&Form);
    PlainKnob->setGeometry(400, 5, 44, 44);
    PlainKnob->SetColor(0x0B0B0B);
    PlainKnob->Knob().Max = 100;
    PlainKnob->Knob().SetMin(-100);
    PlainKnob->Knob().SetValue(-60);
    TakeKnobPicture(*PlainKnob, 44, 1.0);
    Label = new TLabelBox(&Form);
    Label->setGeometry(460, 15, 100, 20);
    Label->SetCaption("Exposure 1.25");
    Light = new TLightCheckBox(&Form);
    Light->setGeometry(260, 50, 120, 20);
    Light->SetCaption("Clip warning");
    Light->SetOnColor(0x3030FF);
    Light->SetChecked(true);
    Curves = new TCurveEditorWidget(&Form);
    Curves->Model.NumberOfEnvelopes = 2;
    Curves->UpdateButtons();
    Curves->setGeometry(10, 80, 260, 200);
    Curves->SetColor(0x282828);
    Curves->SetRulerColor(0x404040);
    for (int32_t I = 0; I < 2; ++I) {
      TEnvelopeDots& C = *Curves->Model.GetEnvelope(I);
      C.Color = int32_t(I == 0 ? 0xFFFFFF : 0x4040FF);
      C.NumDots = 3;
      C.Dot(0) = {0, -8000 + 6000 * I, 0};
      C.Dot(1) = {7000 + 2000 * I, 9000 - 9000 * I, 0};
      C.Dot(2) = {16384, 30000 - 6000 * I, 0};
      C.CalcSpline();
    }
    Curves->Model.SetCurrentEnvelope(0);
    Grid = new TDotGridEditorWidget(&Form);
    Grid->Model.SetMinX(-1000);
    Grid->Model.SetMaxX(1000);
    Grid->Model.SetMinY(-1000);
    Grid->Model.SetMaxY(1000);
    Grid->Model.SetMargin(3);
    Grid->Model.SetGridSize(8, 8);
    Grid->Model.CreateGrid();
    Grid->Model.Grid->Dots[3][2].X += 180;
    Grid->Model.Grid->Dots[3][2].Pinned = true;
    Grid->Model.Grid->Labels[1][1] = "A1";
    Grid->setGeometry(280, 80, 200, 200);
    Graph = new TGraphBox(&Form);
    Graph->setGeometry(10, 290, 260, 100);
    Wave.Alloc(400);
    for (int32_t I = 0; I < 400; ++I) Wave.Data[I] = 0.8f * std::sin(float(I) * 0.05f) * std::exp(-float(I) / 300.0f);
    Graph->Samples = &Wave;
    Graph->VerticalGridN = 4;
    Graph->HorizontalGridN = 8;
    Image = new TVelImage(&Form);
    Image->setGeometry(280, 290, 200, 100);
    Image->SetBevel(1);
    Image->SetCaption("Histogram");
    Image->Font.Size = 12;
    Image->SetColor(StylePalette(stBlack).PanelColor);
    Image->SetFontColor(StylePalette(stBlack).TextColor);
  }
  ~TControlGallery() { Wave.Dispose(); }

  // Styles the form, shows it and gives the picture of it.
  QImage Show() {
    Form.show();
    Skin->UpdateGui(&Form, false, SkinnerBackground);
    return GrabWidget(Form);
  }

  // The custom controls, each with a name for messages.
  std::vector<std::pair<const char*, QWidget*>> Controls() const {
    return {{"tumbler", Tumbler}, {"button", Button},  {"selector", Selector}, {"glow", Glow},
            {"hbar", HBar},       {"vbar", VBar},      {"knob", Knob},         {"plain knob", PlainKnob},
            {"label", Label},     {"light", Light},    {"curves", Curves},     {"grid", Grid},
            {"graph", Graph},     {"image", Image}};
  }
};

}  // namespace kromel::testing
