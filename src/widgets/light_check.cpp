/*
 * Contains an LED-style check control and a variant with a caption. SetChecked fires OnChange and
 * asks for a repaint only when the state really changes. A left release inside the control or the
 * Space key toggles it before OnClick runs. The LED is drawn from a character map at one pixel per
 * cell. At any other paint scale it is drawn into a 12 x 12 image first and then resampled. The
 * check box paints the light and then its caption 14 pixels to the right.
 */
#include "widgets/light_check.h"

#include "widgets/draw_helpers.h"
#include "widgets/glyph_picture.h"
#include "widgets/vel_panel.h"

namespace kromel {

namespace {

// Each character picks a colour in DrawLed's switch, and a character with no case, such as '.',
// leaves its pixel untouched.
constexpr const char* LedMap[12] = {
    "...SSSSSSS..", "..SSkGGGGSH.", ".SSGCCCCdG.H", ".SGCCCCCCdKH",
    ".SGCWLCCCdKH", ".SGCLCCCCdKH", ".SGCCCCCCdKH", ".SGdCCCCddKH",
    ".SGddCCdddKH", ".SSGdddddKKH", "..SKKKKKK.H.", "...HHHHHHH..",
};

}  // namespace

// Halving each channel and adding 0x7F moves every channel toward white, and the mask stops bits
// from shifting into the next channel; for example, 0x00FF00 gives 0x7FFE7F.
TColor LedLight(TColor C) { return ((C >> 1) & 0x7F7F7F) + 0x7F7F7F; }
// For example, 0x0000FF gives 0xFF * 3 / 4 = 0xBF.
TColor LedShade(TColor C) { return ((C & 0xFFFFFF) * 3 / 4) & 0xFFFFFF; }

void DrawLed(TImage32& Image, int32_t Y0, TColor C) {
  for (int32_t R = 0; R < 12; ++R)
    for (int32_t X = 0; X < 12; ++X) {
      TColor V;
      switch (LedMap[R][X]) {
        case 'S': V = clBtnShadowColor; break;
        case 'H': V = clBtnHighlightColor; break;
        case 'G': V = 0x303030; break;
        case 'k': V = 0x000005; break;
        case 'K': V = 0x00000A; break;
        case 'W': V = 0xFFFFFF; break;
        case 'C': V = C; break;
        case 'L': V = LedLight(C); break;
        case 'd': V = LedShade(C); break;
        default: continue;
      }
      const int32_t Y = Y0 + R;
      // X only runs from 0 to 11, so only its upper bound is checked.
      if (X >= Image.Width || Y < 0 || Y >= Image.Height) continue;
      // Every drawn pixel is forced fully opaque.
      Image.Row(Y)[X].Value = ColorToBGRA(V) | 0xFF000000u;
    }
}

TLightCheck::TLightCheck(QWidget* Parent) : TVelWidget(Parent) {
  resize(9, 10);
  setFocusPolicy(Qt::StrongFocus);
  if (Parent) SetColor(ColorOfQColor(Parent->palette().color(QPalette::Window)));
}

void TLightCheck::Repaint() {
  ++RepaintCount;
  update();
}

void TLightCheck::SetChecked(bool Value) {
  if (Value == FChecked) return;
  FChecked = Value;
  // OnChange runs with the new state already stored, before the repaint request.
  if (OnChange) OnChange(this);
  Repaint();
}

void TLightCheck::SetOnColor(TColor Value) {
  FOnColor = Value;
  // Only a change to the colour now on show asks for a repaint.
  if (FChecked) Repaint();
}

void TLightCheck::SetOffColor(TColor Value) {
  FOffColor = Value;
  if (!FChecked) Repaint();
}

void TLightCheck::Click() {
  Toggle();
  if (OnClick) OnClick(this);
}

void TLightCheck::MouseUp(TMouseButton B, TShiftState S, int32_t X, int32_t Y) {
  TVelWidget::MouseUp(B, S, X, Y);
  // The click fires only when the left button is released inside the widget's rectangle, so
  // dragging off cancels it.
  if (B == mbLeft && rect().contains(X, Y)) Click();
}

void TLightCheck::KeyDown(uint16_t& Key, TShiftState) {
  // Key 32 is Space; clearing Key marks it as handled.
  if (Key == 32) {
    Click();
    Key = 0;
  }
}

void TLightCheck::Paint(TImage32& Canvas) {
  Canvas.Fill(Color());
  const TPaintScale S = PaintScale();
  const TColor Light = FChecked ? FOnColor : FOffColor;
  if (S.IsUnit()) {
    // At unit scale the LED goes straight onto the canvas with its top at height / 2 - 5.
    DrawLed(Canvas, height() / 2 - 5, Light);
    return;
  }
  // The light's pixel art over the control's colour, resampled smoothly.
  TImage32 Led;
  if (!Led.Alloc(12, 12)) return;
  // The LED image starts filled with the control's colour, so its undrawn cells match the
  // background after resampling.
  Led.Fill(Color());
  DrawLed(Led, 0, Light);
  TGlyphPicture Picture;
  Picture.Take(Led);
  DrawPicture(Canvas, Picture, 0, height() / 2 - 5, S, false);
}

TLightCheckBox::TLightCheckBox(QWidget* Parent) : TLightCheck(Parent) {}

void TLightCheckBox::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  Repaint();
}

void TLightCheckBox::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  Repaint();
}

void TLightCheckBox::Paint(TImage32& Canvas) {
  TLightCheck::Paint(Canvas);
  // With no caption, or a control no wider than the 14-pixel light column, only the light is
  // drawn.
  if (FCaption.empty() || width() <= 14) return;
  TFont F;
  F.Size = FontSize;
  F.Color = FontColor();
  // The text box is one line high, its top at (Height - font height - 1) / 2.
  const int32_t Top = (height() - FontSize - 1) / 2;
  DrawTextBox(Canvas, FCaption, F, Color(), 14, Top, width() - 14, FontSize + 4, 0, PaintScale());
}

}  // namespace kromel
