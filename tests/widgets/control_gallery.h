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
#include "widgets/graph_box.h"
#include "widgets/knob.h"
#include "widgets/label_box.h"
#include "widgets/light_check.h"
#include "widgets/sample_form.h"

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

// The sample form grown by the controls the skinner does not draw.
struct TControlGallery : TSampleForm {
  TKnob* Knob = nullptr;
  TKnob* PlainKnob = nullptr;
  TLabelBox* LabelBox = nullptr;
  TLightCheckBox* Light = nullptr;
  TGraphBox* Graph = nullptr;
  TCurveEditorWidget* Curves = nullptr;
  TDotGridEditorWidget* Grid = nullptr;
  TSample32 Wave;

  TControlGallery() : TSampleForm(stBlack) {
    Form.resize(640, 470);
    Skin->move(620, 450);
    // One knob with a picture drawn for the screen's density, one with an
    // ordinary picture that a dense screen has to enlarge.
    Knob = NewKnob(410, 35);
    TakeKnobPicture(*Knob, 44, Knob->PaintScale().Ratio);
    PlainKnob = NewKnob(470, -60);
    TakeKnobPicture(*PlainKnob, 44, 1.0);
    LabelBox = new TLabelBox(&Form);
    LabelBox->setGeometry(525, 22, 100, 20);
    LabelBox->SetCaption("Exposure 1.25");
    Light = new TLightCheckBox(&Form);
    Light->setGeometry(410, 65, 150, 20);
    Light->SetCaption("Clip warning");
    Light->SetOnColor(0x3030FF);
    Light->SetChecked(true);
    Graph = new TGraphBox(&Form);
    Graph->setGeometry(410, 95, 220, 115);
    Wave.Alloc(400);
    for (int32_t I = 0; I < 400; ++I) Wave.Data[I] = 0.8f * std::sin(float(I) * 0.05f) * std::exp(-float(I) / 300.0f);
    Graph->Samples = &Wave;
    Graph->VerticalGridN = 4;
    Graph->HorizontalGridN = 8;
    Curves = new TCurveEditorWidget(&Form);
    Curves->Model.NumberOfEnvelopes = 2;
    Curves->UpdateButtons();
    Curves->setGeometry(10, 230, 300, 230);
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
    Grid->setGeometry(320, 230, 230, 230);
  }
  ~TControlGallery() { Wave.Dispose(); }

  // Shows the form, styles it and gives the picture of it.
  QImage Show() {
    Form.show();
    Style();
    return GrabWidget(Form);
  }

  // The custom controls, each with a name for messages.
  std::vector<std::pair<const char*, QWidget*>> Controls() const {
    return {{"tumbler", Tumbler}, {"button", Button},   {"selector", Selector}, {"combo", Combo},
            {"glow", Glow},       {"hbar", HBar},       {"vbar", VBar},         {"image", Image},
            {"knob", Knob},       {"plain knob", PlainKnob}, {"label box", LabelBox},  {"light", Light},
            {"graph", Graph},     {"curves", Curves},   {"grid", Grid}};
  }

private:
  TKnob* NewKnob(int32_t Left, int32_t Value) {
    auto* K = new TKnob(&Form);
    K->setGeometry(Left, 5, 44, 44);
    K->SetColor(0x0B0B0B);
    K->Knob().Max = 100;
    K->Knob().SetMin(-100);
    K->Knob().SetValue(Value);
    return K;
  }
};

}  // namespace kromel::testing
