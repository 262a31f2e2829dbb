/*
 * Qt views for a colour plate and a colour watch panel, drawing from their models and picking
 * colours through a replaceable dialog hook. TVelColorPlate fills its plate's colour inside an
 * optional bevel. TVelColorWatch asks its model for a layout of text boxes and one or two plates.
 * It routes presses to plates, text, the close box and the status box, and forwards moves and
 * button releases to CaptureControl in screen coordinates.
 */
#include "widgets/vel_color_controls.h"

#include <cstdlib>

#include <QAction>
#include <QActionGroup>

#include "analysis/colour_readouts.h"
#include "platform/qt/qt_translate.h"
#include "widgets/draw_helpers.h"
#include "widgets/qt_dialogs.h"
#include "widgets/stroke_draw.h"

namespace kromel {

TChooseColor& ColorDialogHook() {
  // Callers can assign another function through the returned reference; an empty hook turns the
  // colour dialogs off.
  static TChooseColor Hook = [](TColor& C) { return ExecuteColorDialog(C); };
  return Hook;
}

// ---------------------------------------------------------------------------
// TVelColorPlate

TVelColorPlate::TVelColorPlate(QWidget* Parent)
    : TControlWidget(std::make_unique<TColorPlateControl>(), Parent) {}

TVelColorPlate::TVelColorPlate(TColorPlateControl& Model, QWidget* Parent)
    : TControlWidget(Model, Parent) {}

void TVelColorPlate::Paint(TImage32& Canvas) {
  const TPaintScale S = PaintScale();
  const auto R = TColorPlateControl::Rects(width(), height(), Bevel);
  const TRect Fill = S(R.Fill);
  // The layout rectangles are logical and are scaled to the buffer; the bevel frame is drawn only
  // when Bevel is positive.
  FillBox(Canvas, Fill.Left, Fill.Top, Fill.Right, Fill.Bottom, static_cast<TColor>(Plate().Color));
  if (Bevel > 0)
    for (const TRect& Frame : R.Frame) {
      const TRect F = S(Frame);
      FillBox(Canvas, F.Left, F.Top, F.Right, F.Bottom, BevelColor);
    }
}

void TVelColorPlate::DblClick() {
  TControlWidget::DblClick();
  TColor C = static_cast<TColor>(Plate().Color);
  // A cancelled dialog or an empty hook leaves the plate's colour unchanged.
  if (!ColorDialogHook() || !ColorDialogHook()(C)) return;
  // Through the plate's setter: the bound parameter receives the colour.
  Plate().ColorChosen(static_cast<int32_t>(C));
  update();
}

// ---------------------------------------------------------------------------
// TVelColorWatch

TVelColorWatch::TVelColorWatch(QWidget* Parent) : TVelWidget(Parent) {
  SetColor(0x303030);
  // The model's change notice repaints the widget, and its bounds follow the widget's size here
  // and in resizeEvent.
  Watch.OnChanged = [this](void*) { update(); };
  Watch.SetBounds(width(), height());
}

void TVelColorWatch::resizeEvent(QResizeEvent*) { Watch.SetBounds(width(), height()); }

int32_t TVelColorWatch::PlateAt(int32_t X, int32_t Y) const {
  const TColorWatchLayout L = Watch.ArrangeControls();
  auto In = [&](const TBounds& B) {
    return X >= B.Left && X < B.Left + B.Width && Y >= B.Top && Y < B.Top + B.Height;
  };
  // Plate 2 is tested first, so it wins where the plates overlap; 0 means neither.
  if (L.Plate2Visible && In(L.Plate2)) return 2;
  if (In(L.Plate1)) return 1;
  return 0;
}

void TVelColorWatch::Paint(TImage32& Canvas) {
  Canvas.Fill(Color());
  const TPaintScale P = PaintScale();
  const TColorWatchLayout L = Watch.ArrangeControls();
  TFont Font;
  Font.Size = 11;
  Font.Color = 0xC0C0C0;
  auto Text = [&](const std::string& S, const TBounds& B, TColor Back) {
    // A box starting above the widget is drawn from row 0.
    DrawTextBox(Canvas, S, Font, Back, B.Left, std::max(B.Top, 0), B.Width, B.Height, 0, P);
  };
  if (L.TextVisible) {
    Text(Watch.TitlesText, L.TitleBox, Color());
    Text(Watch.NumbersText, L.NumbersBox, Color());
    Text("x", L.CloseBox, Color());
    Text(Watch.Status, L.StatusBox, Color());
  }
  // The plates over the text boxes, so a long readout never hides one.
  auto Plate = [&](const TBounds& B, int32_t Which) {
    const TColor C = static_cast<TColor>(Watch.PlateColor(Which));
    FillBox(Canvas, P(B.Left), P(B.Top), P(B.Left + B.Width), P(B.Top + B.Height), C);
    if (L.PlateOutline)
      FrameBox(Canvas, P(B.Left), P(B.Top), P(B.Left + B.Width), P(B.Top + B.Height), 0x808080, P.Length(1));
  };
  Plate(L.Plate1, 1);
  if (L.Plate2Visible) Plate(L.Plate2, 2);
  // Plate labels sit 2 pixels inside each plate, in a 12x14 box on the plate's own colour.
  if (!L.Plate1LabelText.empty())
    Text(L.Plate1LabelText, TBounds{L.Plate1.Left + 2, L.Plate1.Top + 2, 12, 14},
         static_cast<TColor>(Watch.PlateColor(1)));
  if (L.Plate2Visible && !L.Plate2LabelText.empty())
    Text(L.Plate2LabelText, TBounds{L.Plate2.Left + 2, L.Plate2.Top + 2, 12, 14},
         static_cast<TColor>(Watch.PlateColor(2)));
}

void TVelColorWatch::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TColorWatchLayout L = Watch.ArrangeControls();
  const int32_t P = PlateAt(X, Y);
  if (P != 0) {
    // A double-click on a plate opens the dialog for that plate's colour, only when the watch is
    // editable. A single press goes to the base class.
    if ((Shift & ssDouble) != 0) {
      if (!Watch.Editable) return;
      // Each plate edits its own colour.
      TColor C = static_cast<TColor>(Watch.EditedColor(P));
      if (ColorDialogHook() && ColorDialogHook()(C)) Watch.PlateColorChosen(P, static_cast<int32_t>(C));
      update();
      return;
    }
    TVelWidget::MouseDown(Button, Shift, X, Y);
    return;
  }
  auto In = [&](const TBounds& B) {
    return X >= B.Left && X < B.Left + B.Width && Y >= B.Top && Y < B.Top + B.Height;
  };
  if (L.TextVisible && (In(L.NumbersBox) || In(L.TitleBox))) {
    // A plain left press on the text is held until MouseUp, so it acts only as a click. Other
    // buttons, or Ctrl, act at once.
    if (Button == mbLeft && !CtrlHeld(Shift)) {
      FTextPressed = true;
      FPressX = X;
      FPressY = Y;
      return;
    }
    if (Watch.TextMouseDown(static_cast<TPressButton>(Button), Shift)) PopUpFormatMenu(X, Y);
    update();
  }
}

void TVelColorWatch::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TVelWidget::MouseMove(Shift, X, Y);
  // Moving more than 3 pixels in total, for example 2 across and 2 down, cancels the held text
  // click.
  if (FTextPressed && std::abs(X - FPressX) + std::abs(Y - FPressY) > 3) FTextPressed = false;
  if (CaptureControl != nullptr && PlateAt(X, Y) != 0) {
    const QPoint G = mapToGlobal(QPoint(X, Y));
    CaptureControl->ForwardMouseMove(G.x(), G.y(), Shift);
  }
}

void TVelColorWatch::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TColorWatchLayout L = Watch.ArrangeControls();
  auto In = [&](const TBounds& B) {
    return X >= B.Left && X < B.Left + B.Width && Y >= B.Top && Y < B.Top + B.Height;
  };
  if (CaptureControl != nullptr) {
    const QPoint G = mapToGlobal(QPoint(X, Y));
    TVelWidget* C = CaptureControl;
    // The capture is cleared before the release is forwarded, so it is forwarded only once.
    CaptureControl = nullptr;
    C->ForwardLButtonUp(G.x(), G.y(), Shift);
  }
  if (L.TextVisible && In(L.CloseBox)) {
    // The callback runs before the widget hides itself.
    if (OnDeleteColorWatch) OnDeleteColorWatch(this);
    hide();
    return;
  }
  if (L.TextVisible && In(L.StatusBox)) {
    Watch.ToggleStatus();
    return;
  }
  if (FTextPressed && Button == mbLeft) {
    FTextPressed = false;
    // The held click acts only if the release is still over the text.
    if (In(L.NumbersBox) || In(L.TitleBox)) {
      if (Watch.TextMouseDown(TPressButton::Left, Shift)) PopUpFormatMenu(X, Y);
      update();
    }
  }
  TVelWidget::MouseUp(Button, Shift, X, Y);
}

void TVelColorWatch::PopUpFormatMenu(int32_t X, int32_t Y) {
  QMenu Menu(this);
  QActionGroup Group(&Menu);
  for (int32_t I = 0; I < TColorWatchModel::FormatCount; ++I) {
    QAction* A = Menu.addAction(PickerModeName(I));
    A->setCheckable(true);
    // An out-of-range TextMode marks the nearest format.
    A->setChecked(I == std::clamp(Watch.TextMode, 0, TColorWatchModel::FormatCount - 1));
    A->setData(I);
    Group.addAction(A);
  }
  Menu.addSeparator();
  QAction* Deltas = Menu.addAction(TranslatedText("Show Deltas"));
  Deltas->setCheckable(true);
  Deltas->setChecked(Watch.ShowDeltas);
  Deltas->setData(16);
  // The chosen entry's data goes to MenuClick: a format index, or 16 for Show Deltas. A dismissed
  // menu does nothing.
  if (QAction* Chosen = Menu.exec(mapToGlobal(QPoint(X, Y)))) Watch.MenuClick(Chosen->data().toInt());
}

}  // namespace kromel
