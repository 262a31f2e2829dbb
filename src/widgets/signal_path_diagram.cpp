/*
 * A widget that paints a TSignalPathLayout with a fixed height of 96 and a minimum width equal to
 * the layout's width; SetLayout keeps that width up to date. DrawLayout is static, so a layout can
 * be rendered into any image at any ratio. Paint passes it the widget's paint ratio.
 */
#include "widgets/signal_path_diagram.h"

#include "widgets/canvas_paint.h"
#include "widgets/signal_path.h"

namespace kromel {

namespace {
// Two rows of cells and the bent links below them.
constexpr int32_t DiagramHeight = 96;
}  // namespace

TSignalPathDiagram::TSignalPathDiagram(QWidget* Parent) : TVelWidget(Parent) {
  setFixedHeight(DiagramHeight);
  // FLayout has only its default value at this point; SetLayout widens the widget later.
  setMinimumWidth(FLayout.Width());
}

void TSignalPathDiagram::SetLayout(TSignalPathLayout Layout) {
  FLayout = std::move(Layout);
  setMinimumWidth(FLayout.Width());
  update();
}

void TSignalPathDiagram::DrawLayout(const TSignalPathLayout& Layout, TImage32& Canvas, double Scale) {
  Canvas.Fill(SignalPathBackground);
  // Scale is handed to PaintOnCanvas together with the drawing callback. The frame and items below
  // are given in the diagram's own pixel units.
  PaintOnCanvas(Canvas, [&](TCanvas& C) {
    C.Pen.Color = SignalPathFramePen;
    C.Brush.Style = bsClear;
    C.Rectangle(0, 0, C.Width(), C.Height());
    // The stage names fit their 36-pixel boxes in the narrow face.
    C.Font.Name = "Liberation Sans Narrow";
    // Items are drawn in list order, so a later item covers an earlier one where they overlap.
    for (const TSignalPathItem& I : Layout.Items) {
      if (I.IsLink)
        DrawSignalPathLink(C, I.Col, I.Row, I.ToCol, I.ToRow, I.Bend, SignalPathLinkColor);
      else if (I.Wrapped)
        DrawSignalPathBlockWrapped(C, I.Col, I.Row, I.Caption, I.Fill, I.TextColor());
      else
        DrawSignalPathBlock(C, I.Col, I.Row, I.Caption, I.Fill, I.TextColor());
    }
  }, Scale);
}

void TSignalPathDiagram::Paint(TImage32& Canvas) { DrawLayout(FLayout, Canvas, PaintScale().Ratio); }

}  // namespace kromel
