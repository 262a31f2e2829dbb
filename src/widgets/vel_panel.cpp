/*
 * Implements the container and frame controls. TVelPanel draws a two-ring bevel, BevelColor1
 * outside and BevelColor2 inside, and fills the rest with its colour. TVelBevel draws a box, a
 * double frame or a two-pixel edge line in button highlight and shadow colours, ordered by its
 * style. TVelScrollBox reports scroll-bar changes through OnScrollHorz and OnScrollVert and offers
 * each key press to OnKeyDown first. TVelCheckBox combines a square two-position glyph switch with
 * a clickable caption; a click on either, the space key and SetChecked all act on the switch's
 * selector position.
 */
#include "widgets/vel_panel.h"

#include <QKeyEvent>
#include <QScrollBar>

#include "widgets/canvas_paint.h"
#include "widgets/draw_helpers.h"

namespace kromel {

// ---------------------------------------------------------------------------
// TVelPanel

TVelPanel::TVelPanel(QWidget* Parent) : TVelWidget(Parent) { SetColor(0x282828); }

void TVelPanel::SetBevelColors(TColor Outer, TColor Inner) {
  BevelColor1 = Outer;
  BevelColor2 = Inner;
  update();
}

void TVelPanel::SetBackground(const TImage32& Picture) {
  TImage32 Copy;
  // An empty or unallocatable Picture leaves Copy empty, and the background takes that; unlike the
  // colour setters, this calls no update.
  if (HasArea(Picture) && Copy.Alloc(Picture.Width, Picture.Height)) Copy.DrawImage(Picture, 0, 0);
  Background.Take(Copy);
}

void TVelPanel::Paint(TImage32& Image) {
  const int32_t W = width(), H = height();
  PaintOnCanvas(Image, [&](TCanvas& C) {
    C.Pen.Color = BevelColor1;
    // The outer ring runs along the edge pixels: row 0, column W-1, row H-1, then column 0.
    CanvasLine(C, -1, 0, W, 0);
    CanvasLine(C, W - 1, -1, W - 1, H);
    CanvasLine(C, W - 1, H - 1, -1, H - 1);
    CanvasLine(C, 0, H - 1, 0, 0);
    C.Pen.Color = BevelColor2;
    // The inner ring is the same path one pixel further in.
    CanvasLine(C, -1, 1, W - 1, 1);
    CanvasLine(C, W - 2, 0, W - 2, H - 1);
    CanvasLine(C, W - 2, H - 2, 0, H - 2);
    CanvasLine(C, 1, H - 2, 1, 1);
    C.Brush.Color = Color();
    C.Brush.Style = bsSolid;
    // The fill covers the inside of both rings, from (2, 2) to (W-2, H-2), and is skipped when
    // either side is 4 pixels or less.
    if (W > 4 && H > 4) C.FillRect(2, 2, W - 2, H - 2);
  }, PaintScale().Ratio);
}

// ---------------------------------------------------------------------------
// TVelBevel

TVelBevel::TVelBevel(QWidget* Parent) : TVelWidget(Parent) {
  resize(50, 50);
  // The colour is taken from the parent's window palette at construction; without a parent the
  // default colour stays.
  if (Parent) SetColor(ColorOfQColor(Parent->palette().color(QPalette::Window)));
}

void TVelBevel::SetStyle(TBevelStyle V) {
  if (V == FStyle) return;
  FStyle = V;
  update();
}

void TVelBevel::SetShape(TBevelShape V) {
  if (V == FShape) return;
  FShape = V;
  update();
}

// Unlike the style and shape setters, SetFlat repaints even when the value is unchanged.
void TVelBevel::SetFlat(bool V) {
  FFlat = V;
  update();
}

void TVelBevel::Paint(TImage32& Image) {
  Image.Fill(Color());
  const int32_t W = width(), H = height();
  // Raised puts the highlight on the top and left lines and the shadow on the bottom and right;
  // lowered swaps them.
  const TColor First = FStyle == bsRaised ? clBtnHighlightColor : clBtnShadowColor;
  const TColor Second = FStyle == bsRaised ? clBtnShadowColor : clBtnHighlightColor;
  PaintOnCanvas(Image, [&](TCanvas& C) {
    C.Pen.Width = 1;
    // Frame draws the left and top edges in C1, starting at the bottom-left corner, then the right
    // and bottom edges in C2, back to that corner.
    auto Frame = [&](int32_t L, int32_t T, int32_t R, int32_t B, TColor C1, TColor C2) {
      C.Pen.Color = C1;
      C.MoveTo(L, B);
      C.LineTo(L, T);
      C.LineTo(R, T);
      C.Pen.Color = C2;
      C.LineTo(R, B);
      C.LineTo(L, B);
    };
    auto Line = [&](int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Col) {
      C.Pen.Color = Col;
      CanvasLine(C, X1, Y1, X2, Y2);
    };
    switch (FShape) {
      // A flat box uses First on all four sides.
      case bsBox: Frame(0, 0, W - 1, H - 1, First, FFlat ? First : Second); break;
      case bsFrame:
        // The Second-coloured frame is shifted one pixel right and down, and the First-coloured
        // frame is drawn over it at the origin, giving a double line.
        Frame(1, 1, W - 1, H - 1, Second, Second);
        Frame(0, 0, W - 2, H - 2, First, First);
        break;
      case bsTopLine:
        Line(0, 0, W, 0, First);
        Line(0, 1, W, 1, Second);
        break;
      case bsBottomLine:
        // Each edge line is two pixels wide, First on the upper or left one and Second on the
        // other; bottom and right lines sit on the last two rows or columns.
        Line(0, H - 2, W, H - 2, First);
        Line(0, H - 1, W, H - 1, Second);
        break;
      case bsLeftLine:
        Line(0, 0, 0, H, First);
        Line(1, 0, 1, H, Second);
        break;
      case bsRightLine:
        Line(W - 2, 0, W - 2, H, First);
        Line(W - 1, 0, W - 1, H, Second);
        break;
      // A spacer shows only the colour fill.
      case bsSpacer: break;
    }
  }, PaintScale().Ratio);
}

// ---------------------------------------------------------------------------
// TVelScrollBox

TVelScrollBox::TVelScrollBox(QWidget* Parent) : QScrollArea(Parent) {
  setFocusPolicy(Qt::StrongFocus);
  // valueChanged fires for user scrolling and for values set in code alike, so both handlers see
  // every change.
  QObject::connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int) {
    if (OnScrollHorz) OnScrollHorz(this);
  });
  QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int) {
    if (OnScrollVert) OnScrollVert(this);
  });
}

void TVelScrollBox::keyPressEvent(QKeyEvent* E) {
  // Key is passed by reference, so OnKeyDown can set it to 0 to consume the press.
  uint16_t Key = VirtualKeyOf(*E);
  if (OnKeyDown && Key != 0) OnKeyDown(this, Key, ShiftStateOf(E->modifiers(), Qt::NoButton));
  // Calling VirtualKeyOf again tells a key the handler consumed from one that has no virtual code.
  // A consumed key is accepted and skips QScrollArea's own scrolling; every other key goes to it.
  if (Key == 0 && VirtualKeyOf(*E) != 0)
    E->accept();
  else
    QScrollArea::keyPressEvent(E);
}

// ---------------------------------------------------------------------------
// TVelCheckBox

void TCheckBoxCaption::Paint(TImage32& Image) {
  Image.Fill(Color());
  TFont F;
  // The font is three fifths of the height, kept within 8..12: 16 pixels give 9, and 30 give 18
  // clamped to 12.
  F.Size = std::clamp(height() * 3 / 5, 8, 12);
  F.Color = FontColor();
  DrawTextBox(Image, Text, F, Color(), 3, 0, std::max(width() - 3, 1), height(), 0, PaintScale());
}

void TCheckBoxCaption::MouseUp(TMouseButton B, TShiftState S, int32_t X, int32_t Y) {
  TVelWidget::MouseUp(B, S, X, Y);
  // The click counts only when the release is inside the label, so a press dragged out and
  // released elsewhere does nothing.
  if (B == mbLeft && rect().contains(X, Y) && OnClick) OnClick(this);
}

TVelCheckBox::TVelCheckBox(QWidget* Parent, std::string Name)
    : TControlWidget(std::make_unique<TController>(std::move(Name)), Parent),
      FSwitch(new TGlyphSwitch(this, skSelector)),
      FLabel(new TCheckBoxCaption(this)) {
  // The two ";" parts, blank and "X", match positions 0 and 1, the positions SetChecked uses.
  FSwitch->SetCaption(" ;X");
  FSwitch->OnClick = [this](QWidget*) {
    if (OnClick) OnClick(this);
  };
  FSwitch->OnChange = [this](QWidget*) {
    if (OnChange) OnChange(this);
  };
  FLabel->OnClick = [this](QWidget*) {
    // XOR with 1 flips the position between 0 and 1, so a caption click toggles the box like the
    // switch itself.
    FSwitch->Switch().SetSelectorPosition(FSwitch->Switch().SelectorPosition ^ 1);
    if (OnClick) OnClick(this);
  };
  // The switch never takes focus, so the keyboard stays on the check box, whose KeyDown turns
  // space into a switch click.
  FSwitch->setFocusPolicy(Qt::NoFocus);
}

void TVelCheckBox::SetCaption(const std::string& Value) {
  FLabel->Text = Value;
  FLabel->update();
}

void TVelCheckBox::SetChecked(bool Value) {
  FSwitch->Switch().SetSelectorPosition(Value ? 1 : 0);
  FSwitch->update();
}

void TVelCheckBox::SetColor(TColor Value) {
  TControlWidget::SetColor(Value);
  FLabel->SetColor(Value);
  FSwitch->SetColor(Value);
}

void TVelCheckBox::SetFontColor(TColor Value) {
  TControlWidget::SetFontColor(Value);
  FLabel->SetFontColor(Value);
}

void TVelCheckBox::resizeEvent(QResizeEvent* E) {
  const int32_t W = width(), H = height();
  // The switch is a square of the full height at the left, and the label takes the rest: 120x20
  // gives a 20x20 switch and a label at x 20, 100 wide.
  FSwitch->setGeometry(0, 0, H, H);
  FLabel->setGeometry(H, 0, std::max(1, W - H), H);
  TControlWidget::resizeEvent(E);
}

void TVelCheckBox::KeyDown(uint16_t& Key, TShiftState) {
  // Space clicks the switch and is zeroed as consumed; other keys pass through unchanged.
  if (Key == 32) {
    FSwitch->Click();
    Key = 0;
  }
}

}  // namespace kromel
