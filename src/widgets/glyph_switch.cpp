/*
 * Draws a switch, button, indicator or selector from per-state pictures and turns mouse and key
 * input into clicks on its TSwitchControl model. Each picture stacks FrameCount frames vertically,
 * one per selector item. CurrentState and CurrentFrame pick the picture and the frame from hover,
 * press, enabled and model state. Pictures that are missing, or drawn for another size or density,
 * are dropped in Paint so that the skinner draws them again. The model's OnChange repaints and
 * forwards to OnChange.
 */
#include "widgets/glyph_switch.h"

#include <QEvent>

#include "foundation/text_tokens.h"
#include "platform/message_sink.h"
#include "widgets/gui_skinner.h"
#include "widgets/style_gui.h"

namespace kromel {

TGlyphSwitch::TGlyphSwitch(QWidget* Parent, TSwitchKind Kind)
    : TGlyphSwitch(std::make_unique<TSwitchControl>(std::string(), std::string(), Kind), Parent) {}

TGlyphSwitch::TGlyphSwitch(std::unique_ptr<TSwitchControl> Model, QWidget* Parent)
    : TControlWidget(std::move(Model), Parent) {
  Switch().OnChange = [this](void*) {
    update();
    if (OnChange) OnChange(this);
  };
}

TGlyphSwitch::TGlyphSwitch(TSwitchControl& Model, QWidget* Parent)
    : TControlWidget(Model, Parent), FModelChange(Model.OnChange), FOwnsModel(false) {
  Switch().OnChange = [this](void* Sender) {
    update();
    if (FModelChange) FModelChange(Sender);
    if (OnChange) OnChange(this);
  };
}

TGlyphSwitch::~TGlyphSwitch() {
  if (FSkinner) FSkinner->Unsubscribe(this);
  if (!FOwnsModel) Switch().OnChange = FModelChange;
}

void TGlyphSwitch::SetKind(TSwitchKind Value) {
  Switch().Kind = Value;
  update();
}

void TGlyphSwitch::SetCaption(const std::string& Value) {
  Switch().Caption = Value;
  // The pictures are cleared so that Paint has the skinner draw them again.
  OffGlyph().Clear();
  OnGlyph().Clear();
  FitWidth();
  update();
}

void TGlyphSwitch::SetLeastWidth(int32_t Least) {
  FLeastWidth = Least;
  FitWidth();
}

void TGlyphSwitch::FitWidth() {
  // A least width of 0 or less leaves the width alone. Otherwise the width is fixed to the larger
  // of it and what the captions need.
  if (FLeastWidth > 0) setFixedWidth(std::max(FLeastWidth, GlyphSwitchCaptionsNeed(*this)));
}

int32_t TGlyphSwitch::FrameCount() const {
  return Kind() == skSelector ? std::max(CountSemicolonItems(Caption()), 1) : 1;
}

TGlyphState TGlyphSwitch::CurrentState() const {
  if (!isEnabled()) return gsOff;
  const bool On = Switch().State;
  // A state picture counts as usable only when it is wider than 1 pixel.
  auto Usable = [&](TGlyphState S) { return Glyphs[S].Image.Width > 1; };
  // Pressed under the mouse, the picture previews the opposite state: down-off for an on switch,
  // down-on for an off one. Both depend on the down-on picture being usable.
  if (FPressed && FHover && Usable(gsDownOn)) return On ? gsDownOff : gsDownOn;
  // Buttons always use the on pictures.
  if (On || Kind() == skButton) return FHover && Usable(gsHoverOn) ? gsHoverOn : gsOn;
  return FHover && Usable(gsHoverOff) ? gsHoverOff : gsOff;
}

int32_t TGlyphSwitch::CurrentFrame() const {
  return Kind() == skSelector ? std::clamp(Switch().SelectorPosition, 0, FrameCount() - 1) : 0;
}

void TGlyphSwitch::Paint(TImage32& Canvas) {
  const TPaintScale P = PaintScale();
  const bool On = isEnabled() && Switch().State;
  if (FullSizeBackgroundList != nullptr && FullSizeBackgroundList->size() > 1) {
    // StateOrder 0 orders the list as off, pressed, on, pressed-on; any other value orders it off,
    // on, pressed, pressed-on. Pressed and off gives 1 or 2.
    const size_t Index = StateOrder == 0 ? size_t(FPressed) + 2 * size_t(On) : 2 * size_t(FPressed) + size_t(On);
    Canvas.Fill(Color());
    if (Index < FullSizeBackgroundList->size()) {
      // The window-sized picture is drawn shifted by the widget's place in the window, so the
      // widget shows its own part of it.
      const QPoint At = mapTo(window(), QPoint(0, 0));
      const TImage32& Back = (*FullSizeBackgroundList)[Index];
      if (P.IsUnit()) {
        Canvas.DrawImage(Back, -At.x(), -At.y());
      } else {
        // The window picture is drawn at one pixel per logical pixel.
        TImage32 Part;
        if (Part.Alloc(width(), height())) {
          Part.Fill(Color());
          Part.DrawImage(Back, -At.x(), -At.y());
          TGlyphPicture Own;
          Own.Take(Part);
          DrawPicture(Canvas, Own, 0, 0, P, false);
        }
      }
    }
    return;
  }
  // Pictures of another size, or drawn by the skinner for another screen,
  // are dropped so that the skinner draws them anew.
  const TGlyphPicture& Off = OffGlyph();
  // At the same density, device pixels are compared: 40×20 logical with 3 frames at ratio 2 needs
  // 80×120. Otherwise logical sizes are compared.
  const bool Fits = Off.Ratio == P.Ratio ? Off.Image.Width == P.Length(width()) &&
                                               Off.Image.Height == P.Length(height()) * FrameCount()
                                         : Off.Width() == width() && Off.Height() == height() * FrameCount();
  // Without a skinner, a picture of another density is kept and resampled below; with one, it is
  // dropped and drawn anew.
  if (!Off.Empty() && (!Fits || (FSkinner && Off.Ratio != P.Ratio)))
    for (auto& G : Glyphs) G.Clear();
  // A radio group's reset empties the on picture only; the skinner draws it again.
  if ((OffGlyph().Empty() || OnGlyph().Empty()) && FSkinner) {
    try {
      FSkinner->StyleControl(this, true, SkinnerBackground);
    } catch (...) {
      // An exception from the skinner is reported, and painting carries on.
      PlatformShowMessage("Exception calling Skinner for GSwitch " + objectName().toStdString());
    }
  }
  // A position past the glyphs is lowered to the last one, silently.
  if (Kind() == skSelector && Switch().SelectorPosition >= FrameCount())
    Switch().SelectorPosition = FrameCount() - 1;
  const TGlyphState S = CurrentState();
  const TGlyphPicture& G = Glyphs[S].Empty() ? OffGlyph() : Glyphs[S];
  const TImage32& Pic = G.Image;
  Canvas.Fill(Color());
  if (!HasArea(Pic)) return;
  // The frame height is the picture height divided by the frame count, at least 1: 60 rows over 3
  // frames gives 20, and frame 2 takes rows 40 to 59. Rows stops short when the height is not a
  // whole multiple.
  const int32_t H = std::max(Pic.Height / FrameCount(), 1);
  const int32_t Frame = CurrentFrame();
  const int32_t Rows = std::min(H, Pic.Height - Frame * H);
  if (Rows <= 0) return;
  if (G.Ratio != P.Ratio) {
    // A picture of another density: its frame, resampled smoothly.
    TImage32 Part;
    if (!Part.Alloc(Pic.Width, Rows)) return;
    for (int32_t Y = 0; Y < Rows; ++Y) std::copy_n(Pic.Row(Frame * H + Y), Pic.Width, Part.Row(Y));
    TGlyphPicture Own;
    Own.Take(Part, G.Ratio);
    DrawPicture(Canvas, Own, 0, 0, P, false);
    return;
  }
  // At the same density, the frame's rows are copied unchanged to the top left, clipped to the
  // canvas, with no blending.
  for (int32_t Y = 0; Y < std::min(Rows, Canvas.Height); ++Y) {
    const TVPixel32* Src = Pic.Row(Frame * H + Y);
    std::copy_n(Src, std::min(Pic.Width, Canvas.Width), Canvas.Row(Y));
  }
}

void TGlyphSwitch::FireClick() {
  if (OnClick) OnClick(this);
}

void TGlyphSwitch::Click() {
  TSwitchControl& M = Switch();
  // Radio-group buttons and secondary switches find the window's registry
  // through their owner on the first click.
  if (M.ControllersArray() == nullptr)
    if (TController* Owner = ControllerOf(parentWidget()); Owner && Owner->ControllersArray())
      M.SetControllersArray(Owner->ControllersArray());
  if (Kind() == skSelector) {
    // A selector cycles through at least two modes: three items at position 2 wrap to 0.
    if (M.SelectorModesCount < 2) M.SelectorModesCount = 2;
    // A captioned selector cycles over the items it can show.
    const int32_t Count = M.Caption.empty() ? M.SelectorModesCount : FrameCount();
    M.SetSelectorPosition((M.SelectorPosition + 1) % std::max(Count, 1));
    update();
    FireClick();
  } else if (Hold || Kind() == skButton || Kind() == skIndicator) {
    // A momentary button ends off and reports the click through one OnChange.
    if (Kind() == skButton && M.State) {
      TNotifyEvent Saved = std::move(M.OnChange);
      M.OnChange = nullptr;
      M.SetState(false);
      M.OnChange = std::move(Saved);
    }
    // OnClick fires before OnChange, and OnChange fires even though the hold and indicator kinds
    // keep their state here.
    FireClick();
    if (M.OnChange) M.OnChange(&M);
  } else {
    // A plain switch toggles its state, then reports the click.
    M.SetState(!M.State);
    update();
    FireClick();
  }
}

void TGlyphSwitch::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft || Button == mbMiddle) {
    FPressed = true;
    FHover = true;
    update();
  }
  TControlWidget::MouseDown(Button, Shift, X, Y);
}

void TGlyphSwitch::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const bool WasPressed = FPressed;
  FPressed = false;
  update();
  // A click needs the press to have started here and the release to be inside. The left button
  // counts the edge pixels; the middle button counts only the interior.
  if (WasPressed && Button == mbLeft && rect().contains(X, Y)) Click();
  if (WasPressed && Button == mbMiddle && X > 0 && X < width() && Y > 0 && Y < height()) Click();
  TControlWidget::MouseUp(Button, Shift, X, Y);
}

void TGlyphSwitch::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  update();
  TControlWidget::MouseMove(Shift, X, Y);
}

void TGlyphSwitch::KeyDown(uint16_t& Key, TShiftState) {
  // Two key codes click; the key is zeroed so it goes no further.
  if (Key == 32 || Key == 13) {
    Click();
    Key = 0;
  }
}

void TGlyphSwitch::MouseEnter() {
  FHover = true;
  update();
  TControlWidget::MouseEnter();
}

void TGlyphSwitch::MouseLeave() {
  FHover = false;
  update();
  TControlWidget::MouseLeave();
}

void TGlyphSwitch::changeEvent(QEvent* Event) {
  // A change in enabled state repaints because a disabled control shows the off state.
  if (Event->type() == QEvent::EnabledChange) update();
  TControlWidget::changeEvent(Event);
}

void TGlyphSwitch::SetHasSwitch(bool Value) {
  if (Value == HasSwitch()) return;
  if (!Value) {
    delete FSecondary;
    FSecondary = nullptr;
    return;
  }
  // The secondary is a tumbler child at fixed bounds. It shares this control's Tag, the stored
  // controller number, the registry and the stored click handler.
  FSecondary = new TGlyphSwitch(this, skTumbler);
  FSecondary->setGeometry(2, 5, 10, 15);
  FSecondary->Switch().Tag = Switch().Tag;
  FSecondary->Switch().SetControllerNumber(FSwitchNumber);
  FSecondary->Switch().SetControllersArray(Switch().ControllersArray());
  FSecondary->OnClick = FOnSwitchClick;
  FSecondary->show();
}

bool TGlyphSwitch::SwitchState() const { return FSecondary != nullptr && FSecondary->Switch().State; }

void TGlyphSwitch::SetSwitchState(bool Value) {
  if (FSecondary) FSecondary->Switch().SetState(Value);
}

void TGlyphSwitch::SetSwitchControllerNumber(int32_t Value) {
  // The number is kept for a secondary made later by SetHasSwitch.
  FSwitchNumber = Value;
  if (FSecondary) FSecondary->Switch().SetControllerNumber(Value);
}

void TGlyphSwitch::SetOnSwitchClick(TNotifyHandler Handler) {
  FOnSwitchClick = std::move(Handler);
  if (FSecondary) FSecondary->OnClick = FOnSwitchClick;
}

void TGlyphSwitch::SetOnSwitchChange(TNotifyHandler Handler) {
  FOnSwitchChange = std::move(Handler);
  if (FSecondary) FSecondary->OnChange = FOnSwitchChange;
}

}  // namespace kromel
