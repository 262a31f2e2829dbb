/*
 * Skins a window's controls from one of four palettes and renders the pictures of glyph switches
 * and glyph scroll bars. UpdateGui walks the widget tree, gives most controls colours chosen by
 * their class name, and subscribes glyph switches instead of styling them. SetStyleType swaps the
 * palette, clears the subscribed switches' pictures and restyles the window. The pictures are
 * drawn at the density of the control's screen. A switch picture is composed from a background
 * layer B and a caption layer C, which are blended and then framed. Each step runs inside Guard,
 * which turns a std::exception into a message.
 */
#include "widgets/style_gui.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <algorithm>
#include <exception>

#include "images/image64_draw.h"
#include "images/text_raster.h"
#include "foundation/text_tokens.h"
#include "platform/message_sink.h"
#include "platform/ui_state.h"
#include "widgets/control_widget.h"
#include "widgets/glyph_scroll_bar.h"
#include "widgets/glyph_switch.h"

namespace kromel {

namespace {

// This value lies outside the 24-bit colour range; a scroll bar whose GradientColor1 equals it
// gets no gradient line.
constexpr TColor clNone = 0x1FFFFFFF;

// Entries marked opaque carry the top byte 0xFF. The blue style has no tick
// colour of its own elsewhere; it takes the black style's, the palette it
// shares its frames and inactive texts with.
const TStylePalette GPalettes[4] = {
    {0x0B0B0B, 0x505050, 0x404040, 0x202020, 0xFF606060, 0xFF484848, 0xFF202020, 0x404040,
     0xFF484848, 0xFFFFFF, 0xA8A8A8, 0xA8A8A8, 0x282828},
    {0xF8F8F8, 0xFFFFFF, 0xF8F8F8, 0xE0E0E0, 0xFFFFFFFF, 0xFFA0A0A0, 0xFFFFFFFF, 0xA0A0A0,
     0xFF484848, 0x000000, 0x888888, 0x303030, 0xD0D0D0},
    {0x808080, 0xB0B0B0, 0xA0A0A0, 0x808080, 0x3FFFFFFF, 0xFFD0D0D0, 0xFFA0A0A0, 0xC0C0C0,
     0xFF484848, 0xFFFFFF, 0xC8C8C8, 0xFFFFFF, 0xA0A0A0},
    {0x381818, 0x602828, 0x502020, 0x401010, 0xFF803030, 0xFF484848, 0xFF202020, 0x404040,
     0xFF484848, 0xFFFFFF, 0xA8A8A8, 0xF0F0F0, 0x602020},
};

// A TVelWidget takes the colour through its own setter. Any other widget gets its palette's Window
// role changed, and autoFillBackground makes Qt actually paint that role.
void SetColorOf(QWidget* W, TColor C) {
  if (auto* V = dynamic_cast<TVelWidget*>(W)) {
    V->SetColor(C);
    return;
  }
  QPalette P = W->palette();
  P.setColor(QPalette::Window, QColorOf(C));
  // An edit's colour is its text area; a form's Base stays for the boxes
  // of its check boxes.
  if (qobject_cast<QLineEdit*>(W)) P.setColor(QPalette::Base, QColorOf(C));
  W->setPalette(P);
  W->setAutoFillBackground(true);
}

void SetFontColorOf(QWidget* W, TColor C) {
  if (auto* V = dynamic_cast<TVelWidget*>(W)) {
    V->SetFontColor(C);
    return;
  }
  QPalette P = W->palette();
  P.setColor(QPalette::WindowText, QColorOf(C));
  P.setColor(QPalette::Text, QColorOf(C));
  P.setColor(QPalette::ButtonText, QColorOf(C));
  W->setPalette(P);
}

// Reads back the colour SetColorOf stores, from the same place for each kind of widget.
TColor ColorOfWidget(QWidget* W) {
  if (auto* V = dynamic_cast<TVelWidget*>(W)) return V->Color();
  return ColorOfQColor(W->palette().color(QPalette::Window));
}

// True for any non-null widget, so UpdateGui recurses into every child it collects.
bool IsWindowControl(QWidget* W) { return W != nullptr; }

// Only std::exception is caught; any other exception passes through.
template <class F>
void Guard(const std::string& Message, F Fn) {
  try {
    Fn();
  } catch (const std::exception&) {
    PlatformShowMessage(Message);
  }
}

// Target is reset before the copy, so it takes Source's size and pixels.
void ToImage32(const TImage64& Source, TImage32& Target) {
  Target.Init();
  Source.CopyToImage32(Target);
}

void FrameLines(TImage64& I, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, const TPixel64& C) {
  DrawLine(I, X1, Y1, X2, Y1, C);
  DrawLine(I, X1, Y2, X2, Y2, C);
  DrawLine(I, X1, Y1, X1, Y2, C);
  DrawLine(I, X2, Y1, X2, Y2, C);
}

// A line between logical points, as wide as a logical pixel at Scale.
void ScaledLine(TImage64& I, const TPaintScale& S, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                const TPixel64& C) {
  // T is the buffer thickness of one logical pixel, and the line is drawn T x T times with small
  // offsets. For example, when T is 2 the line is drawn four times, shifted by 0 or 1 in X and Y.
  const int32_t T = S.Length(1);
  for (int32_t DY = 0; DY < T; ++DY)
    for (int32_t DX = 0; DX < T; ++DX) DrawLine(I, S(X1) + DX, S(Y1) + DY, S(X2) + DX, S(Y2) + DY, C);
}

// Pixel art (hex glyphs, icon masks) drawn by Fn at one pixel per logical
// pixel onto Layer, which is the logical size at Scale: directly at unit
// scale, else through a logical-size layer resampled smoothly.
template <class F>
void DrawPixelArt(TImage64& Layer, const TPaintScale& S, int32_t Width, int32_t Height, F Fn) {
  // At unit scale Fn draws straight into Layer, with no resampling.
  if (S.IsUnit()) {
    Fn(Layer);
    return;
  }
  TImage64 Art, Up;
  // If the logical-size layer cannot be allocated, the art is skipped and Layer is left unchanged.
  if (!Art.Alloc(Width, Height)) return;
  Art.Fill(TPixel64{});
  Fn(Art);
  ResampleSmooth(Art, Up, Layer.Width, Layer.Height);
  DrawImageMax(Layer, 0, 0, Up);
}

}  // namespace

// Style values above 3 fall back to the last palette.
const TStylePalette& StylePalette(TStyleType Style) { return GPalettes[std::min<int>(Style, 3)]; }

// Each TColor byte moves into the high byte of a 16-bit channel, so 0xFF becomes 0xFF00. Without
// Opaque, alpha comes from the top byte. For example, 0xFF484848 gives alpha 0xFF00, 0x404040
// gives alpha 0, and 0x3FFFFFFF gives alpha 0x3F00.
TPixel64 SkinPixel(TColor C, bool Opaque) {
  TPixel64 P{};
  P.R = uint16_t((C & 0xFF) << 8);
  P.G = uint16_t(((C >> 8) & 0xFF) << 8);
  P.B = uint16_t(((C >> 16) & 0xFF) << 8);
  P.A = Opaque ? 65535 : uint16_t(((C >> 24) & 0xFF) << 8);
  return P;
}

// The order matters: TStyleGui is tested before TGUISkinner because it derives from it. A
// TVelWidget reports its own class name.
std::string SkinClassName(QWidget* W) {
  if (W == nullptr) return {};
  if (auto* V = dynamic_cast<TVelWidget*>(W)) return V->ClassName();
  if (dynamic_cast<TStyleGui*>(W)) return "TStyleGui";
  if (dynamic_cast<TGUISkinner*>(W)) return "TGUISkinner";
  if (qobject_cast<QLabel*>(W)) return "TLabel";
  if (qobject_cast<QCheckBox*>(W)) return "TCheckBox";
  if (qobject_cast<QLineEdit*>(W)) return "TEdit";
  if (W->isWindow()) return "TForm";
  return "TPanel";
}

// The skinner itself is a fixed 16x16 widget.
TStyleGui::TStyleGui(QWidget* Parent) : TGUISkinner(Parent) { setFixedSize(16, 16); }

TStyleGui::~TStyleGui() {
  Guard("Exception in TStyleGUI.Destroy " + objectName().toStdString(), [&] {
    // If Unsubscribe cannot remove the front entry, it is erased here directly. This guarantees
    // the loop ends.
    while (!FSubscribers.empty()) {
      const size_t Before = FSubscribers.size();
      Unsubscribe(FSubscribers.front());
      if (FSubscribers.size() == Before) FSubscribers.erase(FSubscribers.begin());
    }
  });
}

void TStyleGui::SetStyleType(TStyleType Value) {
  Guard("Exception in TStyleGui.SetStyleType", [&] {
    // Values past stBlue are clamped to stBlue.
    FStyleType = Value > stBlue ? stBlue : Value;
    FPalette = StylePalette(FStyleType);
    BackgroundColor = FPalette.BackgroundColor;
    // While Loading, only the palette and background are updated; nothing is cleared or repainted.
    if (Loading) return;
    // The switches' pictures are of the old palette: their next paint asks
    // for new ones.
    for (TGlyphSwitch* S : FSubscribers) {
      for (TGlyphPicture& G : S->Glyphs) G.Clear();
      S->update();
    }
    // The whole top-level window is restyled. Switches are only subscribed there, so they get new
    // pictures when they next paint.
    if (parentWidget() != nullptr) UpdateGui(parentWidget()->window(), true, BackgroundColor);
  });
}

void TStyleGui::StyleControl(QWidget* Control, bool KeepExisting, TColor Color) {
  // SkinnerBackground is a marker value that stands for the current background.
  if (Color == SkinnerBackground) Color = BackgroundColor;
  if (Control == nullptr || Control == this) return;
  // The branches below are independent ifs, so one control can match several of them. For example,
  // a TControlWidget that publishes a colour also gets SetColor after its named branch.
  const std::string N = SkinClassName(Control);
  auto* V = dynamic_cast<TVelWidget*>(Control);
  auto* C = dynamic_cast<TControlWidget*>(Control);
  const TColor Text = FPalette.TextColor;
  if (N == "TVelSettingsDirectorySelector") SetColorOf(Control, Color);
  if (N == "TVelRadioGroup" && V) {
    V->UpdateButtons();
    V->SetFontColor(Text);
    V->SetColor(Color);
    if (TVelWidget* L = V->CaptionLabel()) L->SetColor(Color);
  }
  if (N == "TVelPanel" && V) {
    V->SetColor(FPalette.PanelColor);
    // The top byte is masked off, leaving plain RGB bevel colours.
    V->SetBevelColors(FPalette.FrameOuterColor & 0xFFFFFF, FPalette.FrameInnerColor & 0xFFFFFF);
  }
  if (N == "TGlyphSwitch" || N == "TVelComboBoxController")
    if (auto* S = dynamic_cast<TGlyphSwitch*>(Control)) {
      S->SetColor(Color);
      // Combo box controllers are drawn with their arrow heads; other switches are drawn without.
      DrawGlyphSwitch(*S, KeepExisting, N == "TVelComboBoxController");
    }
  if (N == "TGlyphScrollBar")
    if (auto* B = dynamic_cast<TGlyphScrollBar*>(Control)) DrawGlyphScrollBar(*B, KeepExisting);
  if (N == "TLabelBox") {
    SetFontColorOf(Control, Text);
    SetColorOf(Control, Color);
  }
  if (qobject_cast<QLabel*>(Control)) SetFontColorOf(Control, Text);
  if (N == "TCheckBox" || N == "TRadioGroup") {
    // The caption takes the style's text colour; the tick keeps the box's
    // own dark ink on its white square, so a ticked box never looks disabled.
    QPalette P = Control->palette();
    P.setColor(QPalette::WindowText, QColorOf(Text));
    P.setColor(QPalette::ButtonText, QColorOf(Text));
    Control->setPalette(P);
  }
  if (N == "TPanel") SetColorOf(Control, BackgroundColor);
  if (C && C->PublishesColor() && N != "TVelColorPlate") C->SetColor(Color);
  if (N == "TEdit") {
    SetColorOf(Control, Color);
    SetFontColorOf(Control, Text);
  }
  if (N == "TGlyphScrollBarWithCaption" && V) {
    V->SetColor(Color);
    if (TVelWidget* B = V->InnerScrollBar()) B->SetColor(Color);
    if (TVelWidget* L = V->CaptionLabel()) {
      L->SetFontColor(Color);
      L->SetColor(Color);
    }
  }
  if (N == "TEnvelopeGraphBox" && V) {
    V->SetColor(FPalette.PanelColor);
    V->SetRulerColor(0x323232);
  }
  if (C && C->PublishesFontLight()) C->SetFontLight(FFontLight);
}

void TStyleGui::Subscribe(TGlyphSwitch& S) {
  // A switch that belongs to another skinner is first unsubscribed there, then bound to this one.
  if (S.GUISkinner() != this) {
    if (TGUISkinner* Previous = S.GUISkinner()) Previous->Unsubscribe(&S);
    S.SetGUISkinner(this);
  }
  // Subscribing twice adds no second entry.
  if (std::find(FSubscribers.begin(), FSubscribers.end(), &S) == FSubscribers.end())
    FSubscribers.push_back(&S);
}

void TStyleGui::Unsubscribe(QWidget* Control) {
  // The entry is matched by its address as a QWidget.
  auto It = std::find_if(FSubscribers.begin(), FSubscribers.end(),
                         [&](TGlyphSwitch* S) { return static_cast<QWidget*>(S) == Control; });
  if (It == FSubscribers.end()) {
    PlatformShowMessage("TStyleGUI.Unsubscribe error, can't find component");
    return;
  }
  if (auto* S = dynamic_cast<TGlyphSwitch*>(Control))
    S->SetGUISkinner(nullptr);
  else
    PlatformShowMessage("TStyleGUI.Unsubscribe error, not subscribed component");
  // The entry is removed even when Control is not a TGlyphSwitch.
  FSubscribers.erase(It);
}

void TStyleGui::UpdateGui(QWidget* Container, bool KeepExisting, TColor Color) {
  if (Color == SkinnerBackground) Color = BackgroundColor;
  if (Container == nullptr) {
    PlatformShowMessage("StyleGui Update Container NULL");
    return;
  }
  // Children are collected once, before either pass. Top-level windows among them are skipped, so
  // dialogs owned by the container are neither styled nor visited.
  std::vector<QWidget*> Children;
  for (QObject* O : Container->children())
    if (auto* W = qobject_cast<QWidget*>(O); W && !W->isWindow()) Children.push_back(W);
  Guard("Exception in TStyleGui.UpdateGui", [&] {
    // In the first pass, panel-like children get PanelColor before any recursion. When UpdateGui
    // later descends into such a panel, its ColorOfWidget reads that PanelColor, which then
    // becomes the Color for the panel's own children.
    if (Container->isWindow()) SetColorOf(Container, BackgroundColor);
    const std::string N = SkinClassName(Container);
    if (N == "TVelPanel" || N == "TVelRadioGroup" || N == "TGlyphScrollBarWithCaption")
      Color = ColorOfWidget(Container);
    for (QWidget* W : Children) {
      if (W == this) continue;
      const std::string CN = SkinClassName(W);
      if (CN == "TVelPanel" || CN == "TGlyphScrollBarWithCaption") SetColorOf(W, FPalette.PanelColor);
    }
  });
  Guard("TStyleGui.UpdateGui Exception, container: " + Container->objectName().toStdString(), [&] {
    auto Handle = [&](QWidget* W) {
      if (auto* S = dynamic_cast<TGlyphSwitch*>(W))
        Subscribe(*S);
      else
        StyleControl(W, KeepExisting, Color);
    };
    // The container is handled before its children, so a switch container is subscribed and any
    // other container is styled with the colour its parent passed down.
    Handle(Container);
    for (QWidget* W : Children) {
      Handle(W);
      // Recursion is depth-first. The children of this skinner and of colour plates are not
      // visited.
      if (IsWindowControl(W) && SkinClassName(W) != "TVelColorPlate" && W != this)
        UpdateGui(W, KeepExisting, Color);
    }
  });
}

namespace {

// A combo box's caption starts here; its arrows take the right edge
// and keep a gap before them.
constexpr int32_t CaptionLeft = 4;
// These are logical pixels and are shared by the width calculation and the drawing below.
constexpr int32_t ArrowsWidth = 22;
// The frame's two lines on either side.
constexpr int32_t FrameWidth = 2;

// Switches up to 24 pixels high use size 12; taller ones use 13.
int32_t CaptionFontSize(int32_t Height) { return Height <= 24 ? 12 : 13; }

// The caption item of Frame without its hint ("~...") and, for a pixel
// pattern, without its spaces.
std::string CaptionItem(const TGlyphSwitch& S, int32_t Frame) {
  // A selector shows the semicolon item of its current frame, while other switches show the whole
  // caption. Everything from '~' on is dropped: "A b~tip" becomes "A b", and "# 12 34" becomes
  // "#1234".
  std::string Text = S.Kind() == skSelector ? GetSemicolonItem(S.Caption(), Frame) : S.Caption();
  if (!Text.empty() && Text[0] == '#') std::erase(Text, ' ');
  if (const size_t T = Text.find('~'); T != std::string::npos) Text.resize(T);
  return Text;
}

bool HasArrows(const TGlyphSwitch& S) { return SkinClassName(const_cast<TGlyphSwitch*>(&S)) == "TVelComboBoxController"; }

}  // namespace

std::string GlyphSwitchShownCaption(const TGlyphSwitch& S, int32_t Frame) {
  if (!S.IconGlyph.Empty()) return {};
  std::string Text = CaptionItem(S, Frame);
  // On captions of four or more characters, a leading '>' is a marker drawn as a small triangle,
  // so it is not part of the shown text.
  if (Text.size() >= 4 && Text[0] == '>') Text.erase(0, 1);
  // "X" is drawn as a cross and a '#' caption as a pixel pattern, so neither needs room for text.
  if (Text == "X" || (!Text.empty() && Text[0] == '#')) return {};
  return Text;
}

int32_t GlyphSwitchCaptionNeed(const TGlyphSwitch& S, int32_t Frame, uint32_t FontStyle) {
  const std::string Text = GlyphSwitchShownCaption(S, Frame);
  if (Text.empty()) return 0;
  int32_t W = 0, H = 0;
  MeasureTextLine(Text, "default", CaptionFontSize(S.height()), FontStyle, W, H);
  if (W == 0) return 0;
  // For example, a 40-pixel caption needs 4+40+22 = 66 pixels with arrows, or 40+2*2 = 44 without.
  return HasArrows(S) ? CaptionLeft + W + ArrowsWidth : W + 2 * FrameWidth;
}

int32_t GlyphSwitchCaptionsNeed(const TGlyphSwitch& S) {
  // The font style comes from the owning TStyleGui, or is 0 when the switch has none.
  const auto* Style = dynamic_cast<const TStyleGui*>(S.GUISkinner());
  int32_t Need = 0;
  for (int32_t F = 0; F < S.FrameCount(); ++F)
    Need = std::max(Need, GlyphSwitchCaptionNeed(S, F, Style != nullptr ? Style->FontStyle : 0));
  return Need;
}

void TStyleGui::DrawSwitchFrame(TGlyphSwitch& S, int32_t State, int32_t Frame, bool WithArrows,
                                const TPaintScale& Scale, TImage64& B, TImage64& C) {
  // W x H the picture's pixels; LW x LH the switch's logical size.
  const int32_t W = B.Width, H = B.Height, LW = S.width(), LH = S.height();
  // State encoding: bit 0 means on, states 2 and 3 are pressed, 2 through 5 are active, and 4 and
  // 5 use ButtonHoverColor at the top of the gradient.
  const bool On = (State & 1) != 0, Pressed = State == 2 || State == 3, Active = State >= 2;
  const TSwitchKind Kind = S.Kind();
  const TStylePalette& P = FPalette;
  Guard("Exception in TStyleGui.DrawGlyphSwitch 1", [&] {
    // Three background kinds: a flat switch colour, a radial face with gradient borders, or a
    // vertical gradient whose ends swap when pressed.
    if (Kind == skTumblerWithoutButton) {
      B.Fill(SkinPixel(S.Color(), true));
    } else if (Kind == skTumbler || Kind == skSelector) {
      DrawGradientRadial(B, W / 2, H / 2, 2 * W, 2 * H, SkinPixel(P.FaceColor, true),
                         SkinPixel(P.FaceShadeColor, true));
      TImage64 E;
      if (E.Alloc(W, H)) {
        if (Active) {
          DrawGradientBorder(E, 0, 0, W, H, Scale.Length(10), SkinPixel(0x101010, true), SkinPixel(0, true));
          DrawImageBlendedAdd(B, 0, 0, E);
        }
        if (Pressed) {
          DrawGradientBorder(E, 0, 0, W, H, Scale.Length(7), SkinPixel(0xFFFFFF, true),
                             SkinPixel(0xA0A0A0, true));
          DrawImageMultiplied(B, 0, 0, E);
        }
      }
      // Dispose runs even when E could not be allocated.
      E.Dispose();
    } else {
      TColor Top = P.FaceColor, Bottom = P.FaceShadeColor;
      if (State == 4 || State == 5) Top = P.ButtonHoverColor;
      if (Pressed) std::swap(Top, Bottom);
      DrawGradient(B, 0, 0, 0, H, SkinPixel(Top, true), SkinPixel(Bottom, true));
    }
  });

  const std::string Text = CaptionItem(S, Frame);

  const bool HasIcon = !S.IconGlyph.Empty();
  TRawBitmap Mask;
  // The icon mask is copied once here and reused by both the glow pass and the caption pass.
  if (HasIcon) S.IconGlyph.Image.CopyTo(Mask);
  const TPixel64 Clear{};
  // With arrows the caption starts at x = 4; otherwise it is placed at the switch's middle with
  // alignment 2.
  const int32_t CapX = WithArrows ? CaptionLeft : LW / 2;
  const int32_t Align = WithArrows ? 0 : 2;
  const int32_t FontSize = CaptionFontSize(LH);
  auto Icon = [&](int32_t X, int32_t Y, const TPixel64& Dark, const TPixel64& Light) {
    DrawPixelArt(C, Scale, LW, LH, [&](TImage64& L) { DrawBitmap(L, X, Y, Mask, Dark, Light); });
  };

  // A caption may start with the '>' marker, followed by "X" for a cross, a '#' hex glyph, or
  // plain text.
  auto DrawCaption = [&](const std::string& T, const TPixel64& Colour) {
    Guard("Exception in DrawGlyphSwitch-DrawText", [&] {
      std::string Rest = T;
      if (Rest.size() >= 4 && Rest[0] == '>') {
        const TPixel64 Mark = SkinPixel(0x909090, true);
        ScaledLine(C, Scale, LW - 8, LH - 4, LW - 5, LH - 4, Mark);
        ScaledLine(C, Scale, LW - 5, LH - 7, LW - 5, LH - 4, Mark);
        ScaledLine(C, Scale, LW - 5, LH - 7, LW - 8, LH - 4, Mark);
        Rest.erase(0, 1);
      }
      if (Rest == "X") {
        ScaledLine(C, Scale, 3, 3, LW - 4, LH - 4, Colour);
        ScaledLine(C, Scale, 3, LH - 4, LW - 4, 3, Colour);
      } else if (!Rest.empty() && Rest[0] == '#') {
        // The glyph width follows the number of leading hashes: "###" gives 48, "##" gives 32, and
        // "#" gives 16. Rows is the caption length divided by GW/2; for example, 40 characters at
        // width 16 give 5 rows. The glyph is then centred vertically by (LH - Rows - 1)/2.
        const int32_t GW = Rest.rfind("###", 0) == 0 ? 48 : Rest.rfind("##", 0) == 0 ? 32 : 16;
        const int32_t Rows = int32_t(Rest.size()) / (GW / 2);
        DrawPixelArt(C, Scale, LW, LH, [&](TImage64& L) {
          DrawHexGlyph(L, CapX, (LH - Rows - 1) / 2, GW, Rest, Colour, true);
        });
      } else {
        // X and the font size are scaled to buffer pixels; H/2 is already the buffer's middle.
        DrawText(C, Scale(CapX), H / 2, Rest, Scale(FontSize), FontStyle, Colour, Align);
      }
    });
  };

  Guard("Exception in TStyleGui.DrawGlyphSwitch 1.1", [&] {
    // An active tumbler without a button gets a glow. C starts filled with the glow colour at
    // alpha 0, the caption or icon is drawn in that colour, and the layer is blurred by a radius
    // that grows with the ratio. Its alpha is then raised fourfold before it is blended onto B.
    if (Kind == skTumblerWithoutButton && Active) {
      C.Fill(SkinPixel(P.GlowColor & 0xFFFFFF, false));
      const TPixel64 Glow = SkinPixel(P.GlowColor, false);
      if (HasIcon)
        Icon(0, 0, Clear, Glow);
      else
        DrawCaption(Text, Glow);
      C.GaussianBlur(float(4.0 * Scale.Ratio));
      C.ScaleAlpha(4.0f);
      DrawImageBlended(B, 0, 0, C);
    }
    // C is cleared again, so the caption pass starts from an empty layer whether or not a glow was
    // drawn.
    C.Fill(Clear);
  });

  TColor CapColour = P.TextOffColor;
  // An off, unpressed switch uses TextOffColor. Otherwise tumblers use TumblerTextOnColor and all
  // other kinds use TextColor.
  if (On || Pressed)
    CapColour = (Kind == skTumbler || Kind == skTumblerWithoutButton) ? P.TumblerTextOnColor : P.TextColor;
  const TPixel64 Cap = SkinPixel(CapColour, true);

  Guard("Exception in TStyleGui.DrawGlyphSwitch 2", [&] {
    // A switch with neither icon nor text shows a bar: the top half when on, or a 5-logical-pixel
    // strip below the middle when off.
    if (HasIcon)
      Icon(LW / 2, LH / 2, Cap, Clear);
    else if (!Text.empty())
      DrawCaption(Text, Cap);
    else if (On)
      FillRect(C, Scale(1), 0, W - Scale(1), H / 2, Cap);
    else
      FillRect(C, Scale(1), H / 2, W - Scale(1), H / 2 + Scale(5), Cap);
    if (WithArrows) {
      // Two arrow heads of five rows, K pixels either side of their axis on
      // row K from the tip, drawn row by row of the picture.
      const int32_t Axis = LW - 10;
      // On row K from the tip, the head spans Axis-K to Axis+K, so at ratio 1 its widths are 1, 3,
      // 5, 7, 9. A head with Dir 1 points up with its tip at Tip; one with Dir -1 points down with
      // its tip at Tip. For example, with LH 20 the heads cover rows 4..8 and 12..16.
      auto Head = [&](int32_t Tip, int32_t Dir) {
        const int32_t First = Dir > 0 ? Scale(Tip) : Scale(Tip - 4);
        const int32_t Last = Dir > 0 ? Scale(Tip + 5) : Scale(Tip + 1);
        for (int32_t Y = First; Y < Last; ++Y) {
          const double Row = Dir > 0 ? (Y - First + 0.5) / Scale.Ratio - 0.5 : (Last - 1 - Y + 0.5) / Scale.Ratio - 0.5;
          // Rows are measured in logical pixels. Rounding at non-integer ratios can land outside
          // 0..4, so K is clamped.
          const double K = std::clamp(std::nearbyint(Row), 0.0, 4.0);
          DrawLine(C, int32_t(std::nearbyint((Axis - K) * Scale.Ratio)), Y,
                   int32_t(std::nearbyint((Axis + K + 1) * Scale.Ratio)) - 1, Y, Cap);
        }
      };
      Head(LH / 2 - 6, 1);
      Head(LH / 2 + 6, -1);
    }
  });

  Guard("Exception in TStyleGui.DrawGlyphSwitch 3", [&] {
    // The caption layer goes over the background first. Then T rings of the outer colour and,
    // inside them, T rings of the inner colour frame the picture, each set being one logical pixel
    // thick.
    DrawImageBlended(B, 0, 0, C);
    if (Kind != skTumblerWithoutButton) {
      const int32_t T = Scale.Length(1);
      for (int32_t I = 0; I < T; ++I) {
        FrameLines(B, I, I, W - 1 - I, H - 1 - I, SkinPixel(P.FrameOuterColor, false));
        FrameLines(B, T + I, T + I, W - 1 - T - I, H - 1 - T - I, SkinPixel(P.FrameInnerColor, false));
      }
    }
  });
}

void TStyleGui::DrawGlyphSwitch(TGlyphSwitch& S, bool KeepExisting, bool WithArrows) {
  // With KeepExisting, a switch that already has an on picture is left untouched.
  if (KeepExisting && !S.OnGlyph().Empty()) return;
  Guard("Exception in TStyleGui.DrawGlyphSwitch, name=" + S.Switch().Name +
            " Width=" + std::to_string(S.width()),
        [&] {
          // The pictures at the density of the switch's screen.
          const TPaintScale Scale = S.PaintScale();
          // The pictures are kept at buffer size: N frames stacked vertically, each W x H.
          const int32_t W = Scale.Length(S.width()), H = Scale.Length(S.height()), N = S.FrameCount();
          if (W <= 0 || H <= 0) return;
          TImage64 B, C;
          B.Init();
          C.Init();
          // Both layers are needed; if either fails to allocate, the switch keeps the pictures it
          // had.
          if (!B.Alloc(W, H) || !C.Alloc(W, H)) {
            B.Dispose();
            C.Dispose();
            return;
          }
          // Six state pictures are built, each W x H*N. If one cannot be allocated, the remaining
          // states are skipped.
          for (int32_t State = 0; State < 6; ++State) {
            TImage32 Picture;
            if (!Picture.Alloc(W, H * N)) break;
            for (int32_t J = 0; J < N; ++J) {
              B.Fill(TPixel64{});
              C.Fill(TPixel64{});
              DrawSwitchFrame(S, State, J, WithArrows, Scale, B, C);
              Guard("Exception in TStyleGui.DrawGlyphSwitch 4", [&] {
                TImage32 Frame;
                ToImage32(B, Frame);
                Picture.DrawImage(Frame, 0, H * J);
                Frame.Dispose();
              });
            }
            // The pictures are 24-bit: opaque.
            Picture.SetAlpha(255);
            // The picture is handed over together with its ratio, so the switch knows the density
            // it was drawn at.
            S.Glyphs[State].Take(Picture, Scale.Ratio);
          }
          B.Dispose();
          C.Dispose();
          S.update();
        });
}

void TStyleGui::DrawGlyphScrollBar(TGlyphScrollBar& SB, bool) {
  const std::string Name = SB.ScrollBar().Name;
  SB.SetGUISkinner(this);
  // This style draws no end buttons on the bar.
  SB.HasButtons = false;
  // W x H and the drawing in logical pixels, the pictures at the density of
  // the bar's screen.
  const TPaintScale S = SB.PaintScale();
  // W and H are logical sizes, and One is the buffer thickness of a logical pixel.
  const int32_t W = SB.width(), H = SB.height(), One = S.Length(1);
  if (W <= 0 || H <= 0) return;
  // T is the thumb's length: 4/5 of the smaller side, at least 2, rounded down to an even number.
  // For example, H 21 gives 16, H 13 gives 10, and H 2 gives 2.
  const int32_t T = std::max(std::min(W, H) * 4 / 5, 2) / 2 * 2;
  TColor Ground = BackgroundColor;
  Guard("Exception in TStyleGui.DrawGlyphScrollBar 0, name=" + Name, [&] {
    QWidget* Parent = SB.parentWidget();
    const std::string PN = SkinClassName(Parent);
    // On a panel or a captioned bar, the rail's ground is taken from the parent instead of the
    // style background.
    if (Parent && (PN == "TVelPanel" || PN == "TGlyphScrollBarWithCaption")) Ground = ColorOfWidget(Parent);
  });
  const TStylePalette& P = FPalette;
  Guard("Exception in TStyleGui.DrawGlyphScrollBar 1, name=" + Name, [&] {
    TImage64 R;
    if (!R.Alloc(S.Length(W), S.Length(H))) return;
    R.Fill(SkinPixel(Ground, true));
    const TPixel64 Inner = SkinPixel(P.FrameInnerColor, false), Outer = SkinPixel(P.FrameOuterColor, false);
    // Lines and outlines one logical pixel wide.
    using TLine = void (*)(TImage64&, int32_t, int32_t, int32_t, int32_t, const TPixel64&);
    auto VLine = [&](TLine Line, int32_t X, int32_t Y1, int32_t Y2, const TPixel64& C) {
      // Each line is drawn One times side by side, and its end is extended by One-1 so the last
      // logical pixel is covered in full.
      for (int32_t I = 0; I < One; ++I) Line(R, S(X) + I, S(Y1), S(X) + I, S(Y2) + One - 1, C);
    };
    auto HLine = [&](TLine Line, int32_t X1, int32_t X2, int32_t Y, const TPixel64& C) {
      for (int32_t I = 0; I < One; ++I) Line(R, S(X1), S(Y) + I, S(X2) + One - 1, S(Y) + I, C);
    };
    auto Rounded = [&](int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Radius, const TPixel64& C) {
      for (int32_t I = 0; I < One; ++I)
        DrawRectangleRounded(R, S(X1) + I, S(Y1) + I, S(X2) + One - 1 - I, S(Y2) + One - 1 - I,
                             std::max(S(Radius) - I, 0), C);
    };
    if (SB.Kind == sbVertical) {
      const int32_t X0 = W / 2 - 3;
      Rounded(X0, 2, W - 7, H - 2, T / 4, Inner);
      Rounded(X0 + 1, 3, W - 8, H - 3, T / 4, Outer);
      VLine(DrawLineAdd, X0 + 2, 4, H - 4, SkinPixel(0x303030, false));
      VLine(DrawLineAdd, W - 6, 4, H - 4, SkinPixel(0x505050, false));
    } else {
      const int32_t Y0 = H / 2 - 3;
      Rounded(2, Y0, W - 2, H - 7, H / 8, Inner);
      Rounded(3, Y0 + 1, W - 3, H - 8, H / 8, Outer);
      HLine(DrawLineAdd, 4, W - 4, Y0 + 2, SkinPixel(0x303030, false));
      HLine(DrawLineAdd, 4, W - 4, H - 6, SkinPixel(0x505050, false));
      // The gradient line is drawn only when GradientColor1 has been set to something other than
      // clNone.
      if (SB.GradientColor1 != clNone)
        for (int32_t I = 0; I < One; ++I)
          DrawGradientLine(R, S(4), S(H / 2) + I, S(W - 4) + One - 1, S(H / 2) + I,
                           SkinPixel(SB.GradientColor1, true), SkinPixel(SB.GradientColor2, true));
      const TPixel64 Tick = SkinPixel(P.TickColor, false);
      for (int32_t I = 0; I <= 10; ++I) {
        // Eleven ticks run from T/2 to W-T/2. Ticks 0, 5 and 10 start at y 0, the others at y 1.
        // For example, with W 200 and T 16 they fall at x 8, 26, 44, ..., 192.
        const int32_t X = (W - T) * I / 10 + T / 2;
        VLine(DrawLine, X, I % 5 == 0 ? 0 : 1, 2, Tick);
      }
    }
    R.SetAlpha(65535);
    TImage32 Rail;
    ToImage32(R, Rail);
    SB.PicRail.Take(Rail, S.Ratio);
    R.Dispose();
  });
  TImage64 Th;
  // The thumb is T logical pixels long along the bar and spans the bar's full thickness across it.
  const int32_t TW = S.Length(SB.Kind == sbVertical ? W : T), TH = S.Length(SB.Kind == sbVertical ? T : H);
  Guard("Exception in TStyleGui.DrawGlyphScrollBar 2, name=" + Name, [&] {
    if (!Th.Alloc(TW, TH)) return;
    Th.Fill(TPixel64{});
    // The circle's radius is 5T/12 logical pixels; for example, T 16 gives 6.
    FillCircle(Th, TW / 2, TH / 2, S(5 * T / 12), SkinPixel(0xFFFFFF, true));
    TImage64 G;
    if (G.Alloc(TW, TH)) {
      // A vertical gradient needs at least two rows; a single-row thumb is plain white.
      if (TH > 1)
        DrawGradient(G, 0, 0, 0, TH - 1, SkinPixel(0xFFFFFF, true), SkinPixel(0xC0C0C0, true));
      else
        G.Fill(SkinPixel(0xFFFFFF, true));
      DrawImageMultiplied(Th, 0, 0, G);
    }
    G.Dispose();
  });
  Guard("Exception in TStyleGui.DrawGlyphScrollBar 3, name=" + Name, [&] {
    // If the thumb could not be allocated, the bar keeps its previous thumb picture.
    if (Th.Pixels == nullptr) return;
    for (int32_t I = 0; I < One; ++I) DrawOutline(Th, SkinPixel(P.ThumbOutlineColor, false));
    TImage32 Thumb;
    ToImage32(Th, Thumb);
    SB.PicThumb.Take(Thumb, S.Ratio);
    SB.update();
  });
  Th.Dispose();
}

void TStyleGui::mousePressEvent(QMouseEvent* E) {
  const Qt::KeyboardModifiers M = E->modifiers();
  // Ctrl+Shift+right-click restyles the whole window with KeepExisting false, so every picture is
  // redrawn.
  if (E->button() == Qt::RightButton && (M & Qt::ShiftModifier) && (M & Qt::ControlModifier)) {
    PlatformShowMessage("Caught!");
    if (parentWidget()) UpdateGui(parentWidget()->window(), false, BackgroundColor);
    update();
  }
  // The press is always passed on to the base class, whether or not it triggered a restyle.
  TGUISkinner::mousePressEvent(E);
}

}  // namespace kromel
