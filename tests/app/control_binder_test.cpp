// The control binder and the page registry in the window: a bound widget's
// gesture is one undo step on the edit path, and a page added by one
// registry row takes the preview's presses on its turn.
#include "widgets/control_binder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QTest>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/main_form_wiring.h"
#include "app/pages/page_view.h"
#include "controls/main_controls.h"
#include "engine/kromel_preset.h"
#include "foundation/files.h"
#include "platform/main_thread.h"
#include "platform/prompt.h"
#include "session/bound_controls.h"
#include "session/pages/page_catalogue.h"
#include "session/session_presets.h"
#include "support/temp_dir.h"
#include "test_photo.h"
#include "widgets/color_wheel_controller.h"
#include "widgets/curve_editor_widget.h"
#include "widgets/dot_grid_editor_widget.h"
#include "widgets/glyph_scroll_bar.h"
#include "widgets/glyph_scroll_bar_with_caption.h"
#include "widgets/multi_range_scroll_bar.h"
#include "widgets/vel_color_controls.h"
#include "widgets/vel_combo_box.h"

namespace kromel {
namespace {

class ControlBinder : public testing::TPhotoWindowTest {
 protected:
  ControlBinder() : TPhotoWindowTest("kromel_control_binder") {}
};

// The parameter's text form: any change of its value changes it.
std::string ParameterText(const TKromelPreset& P, const TControlDef& Def) {
  std::string Text;
  if (const TControlledParameter* Param = FindPresetParameter(P, Def.Section, Def.Parameter))
    Param->SaveToXML(Text);
  return Text;
}

void Drag(QWidget& W, QPoint From, QPoint To) {
  testing::SendMouse(W, QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
  const QPoint Mid = (From + To) / 2;
  testing::SendMouse(W, QEvent::MouseMove, Mid, Qt::NoButton, Qt::LeftButton);
  testing::SendMouse(W, QEvent::MouseMove, To, Qt::NoButton, Qt::LeftButton);
  testing::SendMouse(W, QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
}

// The user's gesture on a bound widget of each kind.
void Gesture(const TControlDef& Def, QWidget& W) {
  switch (Def.Kind) {
    case TControlKind::CaptionedBar: {
      auto& C = static_cast<TGlyphScrollBarWithCaption&>(W);
      TGlyphScrollBar& Bar = *C.ScrollBar;
      const int32_t At = Bar.ThumbOffset() + Bar.ThumbLength() / 2;
      const int32_t To = At > Bar.width() / 2 ? At - Bar.width() / 4 : At + Bar.width() / 4;
      Drag(Bar, QPoint(At, Bar.height() / 2), QPoint(To, Bar.height() / 2));
      break;
    }
    case TControlKind::Bar: {
      auto& Bar = static_cast<TGlyphScrollBar&>(W);
      const int32_t At = Bar.ThumbOffset() + Bar.ThumbLength() / 2;
      const int32_t To = At > Bar.width() / 2 ? At - Bar.width() / 4 : At + Bar.width() / 4;
      Drag(Bar, QPoint(At, Bar.height() / 2), QPoint(To, Bar.height() / 2));
      break;
    }
    case TControlKind::Switch:
      testing::Click(W, QPoint(W.width() / 2, W.height() / 2));
      break;
    case TControlKind::Selector: {
      // The arrow keys step through the items; at the last one Up steps back.
      auto& Combo = static_cast<TVelComboBoxController&>(W);
      const bool Last = Combo.Switch().SelectorPosition >= Combo.ItemsCount() - 1;
      QTest::keyClick(&W, Last ? Qt::Key_Up : Qt::Key_Down);
      break;
    }
    case TControlKind::ColorPlate: {
      ColorDialogHook() = [](TColor& C) {
        C = C == 0x204060 ? 0x604020 : 0x204060;
        return true;
      };
      QTest::mouseDClick(&W, Qt::LeftButton, Qt::NoModifier, QPoint(W.width() / 2, W.height() / 2));
      ColorDialogHook() = nullptr;
      break;
    }
    case TControlKind::ColorWheel: {
      const QPoint Centre(W.width() / 2, W.height() / 2);
      Drag(W, Centre, Centre + QPoint(W.width() / 6, -W.height() / 8));
      break;
    }
    case TControlKind::MultiRange: {
      auto& R = static_cast<TMultiRangeScrollBar&>(W);
      TRect Thumb{}, Rail{};
      R.Bar().UpdateThumbSize(1, Thumb, Rail);
      const int32_t X = (Thumb.Left + Thumb.Right) / 2;
      Drag(W, QPoint(X, W.height() / 2), QPoint(X + W.width() / 8, W.height() / 2));
      break;
    }
    case TControlKind::ButtonSwitch:
      break;
  }
}

QSize SizeOf(TControlKind Kind) {
  switch (Kind) {
    case TControlKind::CaptionedBar: return {380, 22};
    case TControlKind::Bar: return {240, 16};
    case TControlKind::Switch: return {40, 22};
    case TControlKind::Selector: return {140, 22};
    case TControlKind::ColorPlate: return {40, 24};
    case TControlKind::ColorWheel: return {140, 140};
    case TControlKind::MultiRange: return {300, 24};
    default: return {40, 22};
  }
}

TEST_F(ControlBinder, EveryBoundWidgetIsOneNamedStepFromItsLevel) {
  auto F = Open();
  TKromelSession& S = F->Session();
  TSessionPresets& P = F->Presets();
  TControlBinder Binder(S);
  QWidget Host;
  Host.resize(420, 200);
  Host.show();
  int32_t Tried = 0;
  for (const TControlDef& Def : MainControlTable()) {
    if (Def.Kind == TControlKind::ButtonSwitch || Def.Parameter == nullptr) {
      EXPECT_EQ(Def.Kind == TControlKind::ButtonSwitch, Binder.Make(Def.Name, &Host) == nullptr);
      continue;
    }
    SCOPED_TRACE(Def.Name);
    QWidget* W = Binder.Make(Def.Name, &Host, "Caption");
    ASSERT_NE(W, nullptr);
    W->resize(SizeOf(Def.Kind));
    W->show();
    QCoreApplication::processEvents();
    const std::string Before = ParameterText(S.Preset(), Def);
    const int32_t Steps = P.CurrentUndoList().Count();
    S.InvalidatedFrom = TKromelSession::NotInvalidated;
    Gesture(Def, *W);
    QCoreApplication::processEvents();
    EXPECT_NE(ParameterText(S.Preset(), Def), Before);
    ASSERT_EQ(P.CurrentUndoList().Count(), Steps + 1);
    // The curves page names the steps of its wheels and rings bar.
    static const std::map<std::string, std::string> PageSteps = {
        {"ColorWheelOffset", "Change Shadows ring"}, {"ColorWheelGamma", "Change Midtones ring"},
        {"ColorWheelGain", "Change Highlights ring"}, {"RingsMultiRangeScrollBar", "Change 3-Way correction range"},
        // So does the mask page, of all its controls.
        {"Mask1ChannelComboBoxController", "Switch Mask channel"}, {"MaskMethodComboBox", "Switch Mask channel"},
        {"MaskDestinationComboBox", "Switch Mask channel"}, {"Mask1EnableCurveGlyphSwitch", "Switch mask curve Off"},
        {"Mask2EnableCurveGlyphSwitch", "Switch mask curve Off"}, {"Mask3EnableCurveGlyphSwitch", "Switch mask curve Off"},
        {"MaskInvertGlyphSwitch", "Change Mask Invert"}, {"MaskPreviewGlyphSwitch", "Toggle Mask Preview"},
        {"ToolsMask1ColorShape", "Change Mask Reference color"}};
    const auto Named = PageSteps.find(Def.Name);
    EXPECT_EQ(P.CurrentUndoList().GetUndoCaption(), Named != PageSteps.end()
                                                        ? Named->second
                                                        : ControlStepName(Def, *S.Controls.Find(Def.Name)));
    EXPECT_EQ(S.InvalidatedFrom, Def.Tag);
    delete W;
    ++Tried;
  }
  EXPECT_GT(Tried, 60);
  testing::CloseWithoutPrompt(*F);
}

TEST_F(ControlBinder, ABasicPanelDragChangesThePreviewAndUndoPutsItBack) {
  auto F = Open();
  Settle(*F);
  const TImage32& Shown = F->Preview().AfterPane();
  const std::vector<TVPixel32> Plain(Shown.Pixels, Shown.Pixels + Shown.Size);
  const auto Differs = [&] {
    const TImage32& Now = F->Preview().AfterPane();
    if (Now.Size != int64_t(Plain.size())) return true;
    for (int64_t I = 0; I < Now.Size; ++I)
      if (Now.Pixels[I].Value != Plain[size_t(I)].Value) return true;
    return false;
  };
  TControlBinder Binder(F->Session());
  QWidget Host;
  Host.resize(420, 40);
  // (Exposure acts only with log decoding on; temperature always.)
  QWidget* W = Binder.Make("TransformWhiteBalanceKnob", &Host, "Temperature");
  ASSERT_NE(W, nullptr);
  W->resize(380, 22);
  Host.show();
  QCoreApplication::processEvents();
  Gesture(*TControlBinder::Row("TransformWhiteBalanceKnob"), *W);
  EXPECT_EQ(F->Presets().CurrentUndoList().GetUndoCaption().rfind("Change Temperature to ", 0), 0u);
  EXPECT_TRUE(testing::WaitUntil(Differs));
  F->Undo();
  EXPECT_TRUE(testing::WaitUntil([&] { return !Differs(); }));
  testing::CloseWithoutPrompt(*F);
}

// The other gestures of every bound widget: a wheel notch, an arrow key, a
// double-click's reset and a click that moves nothing are each one step
// exactly when the value changed, none otherwise, and undo puts the value
// back.
TEST_F(ControlBinder, EveryGestureIsOneStepExactlyWhenTheValueChanged) {
  auto F = Open();
  TKromelSession& S = F->Session();
  TSessionPresets& P = F->Presets();
  TControlBinder Binder(S);
  QWidget Host;
  Host.resize(420, 200);
  Host.show();
  enum TKind { Wheel, Arrow, Reset, StillClick };
  const char* const Names[] = {"wheel notch", "arrow key", "double-click reset", "click that moves nothing"};
  int32_t Changed[4] = {0, 0, 0, 0};
  int32_t Tried = 0;
  // Each gesture well after the one before: none joins another's burst.
  auto Clock = std::chrono::steady_clock::now();
  P.Now = [&Clock] { return Clock; };
  for (const TControlDef& Def : MainControlTable()) {
    if (Def.Parameter == nullptr || Def.Kind == TControlKind::ButtonSwitch || Def.Kind == TControlKind::Switch ||
        Def.Kind == TControlKind::ColorPlate)
      continue;
    QWidget* W = Binder.Make(Def.Name, &Host, "Caption");
    ASSERT_NE(W, nullptr) << Def.Name;
    W->resize(SizeOf(Def.Kind));
    W->show();
    QCoreApplication::processEvents();
    // The captioned bar's gestures go to its bar.
    QWidget* Target = W;
    if (Def.Kind == TControlKind::CaptionedBar) Target = static_cast<TGlyphScrollBarWithCaption*>(W)->ScrollBar;
    const QPoint Centre(Target->width() / 2, Target->height() / 2);
    for (TKind Kind : {Wheel, Arrow, StillClick, Reset}) {
      SCOPED_TRACE(std::string(Def.Name) + ", " + Names[Kind]);
      // Off its default first, so that a reset has something to do.
      if (Kind == Reset) Gesture(Def, *W);
      QCoreApplication::processEvents();
      Clock += std::chrono::seconds(10);
      const std::string Before = ParameterText(S.Preset(), Def);
      // The history's position: a step moves it on by one.
      const int32_t Steps = P.CurrentUndoList().Current;
      switch (Kind) {
        case Wheel: {
          QWheelEvent E(QPointF(Centre), Target->mapToGlobal(QPointF(Centre)), QPoint(), QPoint(0, 120),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
          QApplication::sendEvent(Target, &E);
          break;
        }
        case Arrow:
          Target->setFocus();
          QTest::keyClick(Target, Qt::Key_Right);
          break;
        case Reset:
          QTest::mouseDClick(Target, Qt::LeftButton, Qt::NoModifier, Centre);
          break;
        case StillClick:
          testing::SendMouse(*Target, QEvent::MouseButtonPress, Centre, Qt::LeftButton, Qt::LeftButton);
          testing::SendMouse(*Target, QEvent::MouseButtonRelease, Centre, Qt::LeftButton, Qt::NoButton);
          break;
      }
      QCoreApplication::processEvents();
      const bool Moved = ParameterText(S.Preset(), Def) != Before;
      ASSERT_EQ(P.CurrentUndoList().Current, Steps + (Moved ? 1 : 0));
      if (Moved) {
        ++Changed[Kind];
        const std::string After = ParameterText(S.Preset(), Def);
        P.UndoStep();
        EXPECT_EQ(ParameterText(S.Preset(), Def), Before);
        P.RedoStep();
        EXPECT_EQ(ParameterText(S.Preset(), Def), After);
        // Undone again, so the history stays short.
        P.UndoStep();
      }
      if (Kind == Reset) P.UndoStep();
    }
    delete W;
    ++Tried;
  }
  EXPECT_GT(Tried, 30);
  // The wheel, the keys and the reset act on most rows; a click that moves
  // nothing changes only what a press alone is meant to change.
  EXPECT_GT(Changed[Wheel], Tried / 2);
  EXPECT_GT(Changed[Reset], Tried / 2);
  testing::CloseWithoutPrompt(*F);
}

// Every view of the window, each catalogue page's included, hears exactly
// one PresetEdited per step, drag move, undo, redo and restore, and none for
// an edit that changes nothing.
TEST_F(ControlBinder, EveryViewHearsOnePresetEditedPerStep) {
  auto F = Open();
  TKromelSession& S = F->Session();
  TSessionPresets& P = F->Presets();
  for (const TPageRow& Row : PageCatalogue()) F->SelectPage(Row.Id);
  QCoreApplication::processEvents();
  struct TCounter : TSessionView {
    int64_t Heard = 0;
    void PresetEdited(const TPresetEdit& /*Edit*/) override { ++Heard; }
  } Reference;
  S.Subscribe(&Reference);
  const std::vector<TSessionView*> Views = S.Observers();
  for (const TPageRow& Row : PageCatalogue()) {
    TSessionView* View = F->PageView(Row.Id);
    if (View != nullptr)
      EXPECT_NE(std::find(Views.begin(), Views.end(), View), Views.end()) << Row.Caption;
  }
  EXPECT_GE(Views.size(), 8u);
  const auto Exposure = [](float Value) {
    return [Value](TKromelPreset& K) {
      K.Basic->Exposure->SetValue(Value);
      return true;
    };
  };
  struct TCase {
    const char* Name;
    std::function<void()> Act;
    int64_t Heard;
  };
  const std::vector<TCase> Cases = {
      {"a step", [&] { P.Apply("Change Exposure", 1, Exposure(0.6f)); }, 1},
      {"an edit that changes nothing", [&] { P.Apply("Change Exposure", 1, Exposure(0.6f)); }, 0},
      {"a drag of three moves",
       [&] {
         auto D = P.BeginDrag(1);
         for (float V : {0.2f, 0.3f, 0.4f}) D.Step(Exposure(V));
         D.End("Exposure drag");
       },
       4},
      {"a drag given up",
       [&] {
         auto D = P.BeginDrag(1);
         D.Step(Exposure(0.9f));
       },
       2},
      {"undo", [&] { F->Undo(); }, 1},
      {"redo", [&] { F->Redo(); }, 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<int64_t> Before;
    for (TSessionView* V : Views) Before.push_back(V->PresetEditsHeard());
    const int64_t Reference0 = Reference.Heard;
    C.Act();
    QCoreApplication::processEvents();
    EXPECT_EQ(Reference.Heard - Reference0, C.Heard);
    for (size_t I = 0; I < Views.size(); ++I)
      EXPECT_EQ(Views[I]->PresetEditsHeard() - Before[I], C.Heard) << "view " << I;
  }
  S.Unsubscribe(&Reference);
  testing::CloseWithoutPrompt(*F);
}

// The grid and curve editors of every page: a click on a dot that moves
// nothing records no step; a drag, an arrow key and a wheel notch on it are
// each one step exactly when the preset changed; undo puts the preset's
// bytes back, redo reapplies them, and the modified mark follows.
TEST_F(ControlBinder, EveryEditorGestureOnEveryPageIsOneStepExactlyWhenTheGradeChanged) {
  auto F = Open();
  TKromelSession& S = F->Session();
  TSessionPresets& P = F->Presets();
  auto Clock = std::chrono::steady_clock::now();
  P.Now = [&Clock] { return Clock; };
  enum TKind { StillClick, DragBy, Arrow, Wheel };
  const char* const Names[] = {"click that moves nothing", "drag", "arrow key", "wheel notch"};
  int32_t Changed[4] = {0, 0, 0, 0};
  int32_t Editors = 0;
  for (const TPageRow& Row : PageCatalogue()) {
    F->SelectPage(Row.Id);
    QCoreApplication::processEvents();
    // Each visible editor with the place of one of its dots.
    std::vector<std::pair<QWidget*, std::function<QPoint()>>> Found;
    // (The editors have no meta-object of their own: findChildren cannot tell them.)
    const QList<QWidget*> Widgets = F->findChildren<QWidget*>();
    for (QWidget* Child : Widgets) {
      auto* W = dynamic_cast<TDotGridEditorWidget*>(Child);
      if (W == nullptr || !W->isVisible() || W->Model.Grid == nullptr || W->Model.Grid->Dots.empty()) continue;
      Found.emplace_back(W, [W] {
        const auto& Dots = W->Model.Grid->Dots;
        const auto& Column = Dots[Dots.size() / 2];
        const TPoint At = W->Model.CalibrateDot(Column[Column.size() / 2], true);
        return QPoint(At.X, At.Y);
      });
    }
    for (QWidget* Child : Widgets) {
      auto* W = dynamic_cast<TCurveEditorWidget*>(Child);
      if (W == nullptr || !W->isVisible() || W->Model.CurrentDots == nullptr) continue;
      Found.emplace_back(W, [W] {
        const TEnvelopeDots& C = *W->Model.CurrentDots;
        const auto& D = C.Dot(C.NumDots / 2);
        return QPoint(W->Model.CurveToPixelX(D.X), W->Model.CurveToPixelY(D.Y));
      });
    }
    for (const auto& [W, DotAt] : Found) {
      ++Editors;
      for (TKind Kind : {StillClick, DragBy, Arrow, Wheel}) {
        SCOPED_TRACE(std::string(Row.Caption) + ", " + (dynamic_cast<TCurveEditorWidget*>(W) ? "curve " : "grid ") +
                     W->objectName().toStdString() + ", " + Names[Kind]);
        Clock += std::chrono::seconds(10);
        const std::string Before = P.PresetBytes();
        const int32_t Steps = P.CurrentUndoList().Current;
        const QPoint At = DotAt();
        switch (Kind) {
          case StillClick:
            testing::SendMouse(*W, QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton);
            testing::SendMouse(*W, QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton);
            break;
          case DragBy: Drag(*W, At, At + QPoint(-12, 9)); break;
          case Arrow:
            W->setFocus();
            QTest::keyClick(W, Qt::Key_Up);
            break;
          case Wheel: {
            QWheelEvent E(QPointF(At), W->mapToGlobal(QPointF(At)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(W, &E);
            break;
          }
        }
        QCoreApplication::processEvents();
        const std::string After = P.PresetBytes();
        const bool Moved = After != Before;
        if (Kind == StillClick) EXPECT_FALSE(Moved);
        ASSERT_EQ(P.CurrentUndoList().Current, Steps + (Moved ? 1 : 0));
        if (!Moved) continue;
        ++Changed[Kind];
        EXPECT_FALSE(S.PresetUnmodified);
        ASSERT_TRUE(P.UndoStep());
        EXPECT_TRUE(P.PresetBytes() == Before) << "undo";
        ASSERT_TRUE(P.RedoStep());
        EXPECT_TRUE(P.PresetBytes() == After) << "redo";
        // Back again, so that each gesture starts from the photograph's grade.
        ASSERT_TRUE(P.UndoStep());
        EXPECT_TRUE(S.PresetUnmodified);
      }
    }
  }
  // The mixer, volume, A/B, two C/L and three 2D grids, the curves and the
  // mask curve.
  EXPECT_GE(Editors, 10);
  EXPECT_EQ(Changed[DragBy], Editors);
  EXPECT_GE(Changed[Arrow], Editors / 2);
  testing::CloseWithoutPrompt(*F);
}

TEST(EditPathLayers, NoCodeAboveTheSessionRecordsStepsOrEditsThePresetAside) {
  // The window, its widgets and its windows change the preset only through
  // the session's edit path.
  const std::filesystem::path Src(KROMEL_SOURCE_DIR);
  int32_t Read = 0;
  for (const char* Folder : {"app", "widgets", "windows"}) {
    if (!std::filesystem::exists(Src / Folder)) continue;
    for (const auto& E : std::filesystem::recursive_directory_iterator(Src / Folder)) {
      const std::string Ext = E.path().extension().string();
      if (Ext != ".cpp" && Ext != ".h") continue;
      std::string Text;
      ASSERT_TRUE(LoadFileToString(E.path().string(), Text));
      ++Read;
      for (const char* Banned : {"AddUndoStep(", "EditPreset(", "UpdateImage(", "InvalidateLutStages(",
                                 "ConnectToParameter(", "RevertToCurrentState(", "EndDrag(", "MarkModified("})
        EXPECT_EQ(Text.find(Banned), std::string::npos) << E.path() << " calls " << Banned;
    }
  }
  EXPECT_GT(Read, 20);
}

// ---- the session's state is written only by the session

// Text without comments, string and character literals (kept as spaces).
std::string CodeOnly(const std::string& Text) {
  std::string Out(Text.size(), ' ');
  for (size_t I = 0; I < Text.size(); ++I) {
    const char C = Text[I];
    if (C == '/' && I + 1 < Text.size() && Text[I + 1] == '/') {
      while (I < Text.size() && Text[I] != '\n') ++I;
      if (I < Text.size()) Out[I] = '\n';
    } else if (C == '/' && I + 1 < Text.size() && Text[I + 1] == '*') {
      for (I += 2; I + 1 < Text.size() && !(Text[I] == '*' && Text[I + 1] == '/'); ++I)
        if (Text[I] == '\n') Out[I] = '\n';
      ++I;
    } else if (C == '"' || C == '\'') {
      for (++I; I < Text.size() && Text[I] != C; ++I)
        if (Text[I] == '\\') ++I;
    } else {
      Out[I] = C;
    }
  }
  return Out;
}

// The session's state: the data members declared in the session's header
// between its "---- the session's state" and "---- operations on the
// session's state" marks.
std::set<std::string> StateFields(const std::string& Header) {
  std::set<std::string> Fields;
  const size_t From = Header.find("// ---- the session's state");
  const size_t To = Header.find("// ---- operations on the session's state", From);
  if (From == std::string::npos || To == std::string::npos) return Fields;
  const std::string Block = CodeOnly(Header.substr(From, To - From));
  static const std::regex Member(R"(^\s*[A-Za-z_][\w:<>, ]*[\s*&]+([A-Za-z_]\w*)\s*(=[^;]*|\{[^}]*\})?;\s*$)");
  size_t Start = 0;
  while (Start < Block.size()) {
    size_t End = Block.find('\n', Start);
    if (End == std::string::npos) End = Block.size();
    std::smatch M;
    const std::string Line = Block.substr(Start, End - Start);
    if (std::regex_match(Line, M, Member)) Fields.insert(M[1]);
    Start = End + 1;
  }
  return Fields;
}

// The member chain in Text from Start (its first character past any
// blanks) to End is held to be written later: its address taken, or a
// reference that is not const bound to it.
bool HeldAside(const std::string& Text, size_t Start, size_t End) {
  const auto Blank = [](char C) { return C == ' ' || C == '\t' || C == '\n'; };
  const auto Word = [](char C) { return std::isalnum(static_cast<unsigned char>(C)) != 0 || C == '_'; };
  if (Start >= 1 && Text[Start - 1] == '&' && (Start < 2 || Text[Start - 2] != '&')) {
    // A unary & follows no operand (a keyword such as return is no operand).
    size_t P = Start - 1;
    while (P > 0 && Blank(Text[P - 1])) --P;
    size_t W = P;
    while (W > 0 && Word(Text[W - 1])) --W;
    const std::string Prior = Text.substr(W, P - W);
    if (P == 0 || Prior == "return" || (Prior.empty() && Text[P - 1] != ')' && Text[P - 1] != ']')) return true;
  }
  // The whole initialiser of a reference: "T& Name = chain;" or "{chain}".
  size_t Next = End;
  while (Next < Text.size() && Blank(Text[Next])) ++Next;
  if (Next >= Text.size() || (Text[Next] != ';' && Text[Next] != '}')) return false;
  size_t Search = Start == 0 ? 0 : Start - 1;
  if (Search > 0 && Text[Search] == '{') --Search;
  const size_t From = Text.find_last_of(";{}", Search);
  const std::string Statement = Text.substr(From == std::string::npos ? 0 : From + 1,
                                            Start - (From == std::string::npos ? 0 : From + 1));
  static const std::regex Bound(R"(^([^=()]*?)&&?\s*[A-Za-z_]\w*\s*(=|\{)\s*$)");
  std::smatch M;
  return std::regex_search(Statement, M, Bound) && !std::regex_search(M[1].str(), std::regex(R"(\bconst\b)"));
}

// The first statement of Code that assigns to, or steps with ++ or --, a
// member chain (a.b, p->b.c, f().b) through one of Fields; empty when none.
std::string StateWrite(const std::string& Code, const std::set<std::string>& Fields) {
  static const std::regex Chain(R"(((\.|->)\s*)?([A-Za-z_]\w*(\(\))?\s*(\.|->)\s*)*[A-Za-z_]\w*)");
  static const std::regex Name(R"([A-Za-z_]\w*)");
  static const std::regex Write(R"(^\s*([-+*/%|&^]|<<|>>)?=[^=])");
  const std::string Text = CodeOnly(Code);
  for (auto It = std::sregex_iterator(Text.begin(), Text.end(), Chain); It != std::sregex_iterator(); ++It) {
    const size_t At = size_t(It->position()), Length = size_t(It->length());
    const std::string After = Text.substr(At + Length, 8);
    size_t Before = At;
    while (Before > 0 && (Text[Before - 1] == ' ' || Text[Before - 1] == '\t' || Text[Before - 1] == '\n')) --Before;
    const bool Stepped = Before >= 2 && (Text.compare(Before - 2, 2, "++") == 0 || Text.compare(Before - 2, 2, "--") == 0);
    const size_t Next = After.find_first_not_of(" \t\n");
    const bool Written = Stepped || std::regex_search(After, Write) ||
                         (Next != std::string::npos &&
                          (After.compare(Next, 2, "++") == 0 || After.compare(Next, 2, "--") == 0)) ||
                         HeldAside(Text, Before, At + Length);
    if (!Written) continue;
    // The members the chain reaches: every name after the first, and the
    // first too when the chain goes on from a call or an index.
    const std::string Members = It->str();
    bool First = Before == 0 || std::string(".>)]").find(Text[Before - 1]) == std::string::npos;
    for (auto N = std::sregex_iterator(Members.begin(), Members.end(), Name); N != std::sregex_iterator(); ++N) {
      if (!First && Fields.count(N->str()) > 0) {
        const size_t LineStart = Text.rfind('\n', At);
        const size_t LineEnd = Text.find('\n', At);
        return Code.substr(LineStart == std::string::npos ? 0 : LineStart + 1,
                           (LineEnd == std::string::npos ? Code.size() : LineEnd) -
                               (LineStart == std::string::npos ? 0 : LineStart + 1));
      }
      First = false;
    }
  }
  return {};
}

TEST(EditPathLayers, TheGuardsMatcherFindsWritesToAnyStateFieldByItsDeclaration) {
  // A made-up state: the matcher knows it from the declaration alone.
  const std::set<std::string> Fields = StateFields(
      "class T {\n  int32_t Other = 0;\n  // ---- the session's state (owned)\n  int32_t Frobnicated = 0;\n"
      "  std::atomic<bool> Quux{false};\n  TFlags Blots;  // six of them\n"
      "  // ---- operations on the session's state\n  void Frob();\n};\n");
  EXPECT_EQ(Fields, (std::set<std::string>{"Frobnicated", "Quux", "Blots"}));
  const struct {
    const char* Line;
    bool Banned;
  } Cases[] = {
      {"Form.Session().Frobnicated = 0;", true},
      {"FSession->Frobnicated += 2;", true},
      {"++S.Frobnicated;", true},
      {"S.Frobnicated--;", true},
      {"FPage.Session().Blots.Inner = true;", true},
      {"  S.Blots.A =\n      S.Blots.B = false;", true},
      {"P->Quux = Q;", true},
      {"if (S.Frobnicated == 0) return;", false},
      {"if (S.Frobnicated <= 0 || S.Frobnicated != 2) return;", false},
      {"S.Other = S.Frobnicated;", false},
      {"Local = FSession.Blots.Inner;", false},
      {"S.Frob();", false},
      {"Find(Name)->Frobnicated = 1;", true},
      {"Items[2].Blots = {};", true},
      {"Frobnicated = 1;  // a local of that name", false},
      // held aside to be written later
      {"auto& Flags = Form.Session().Blots;", true},
      {"int32_t &Lock{S.Frobnicated};", true},
      {"Reset(&FSession->Blots);", true},
      {"bool* Q = &S.Quux;", true},
      {"return &S.Frobnicated;", true},
      {"const auto& Flags = S.Blots;", false},
      {"const bool Held = Mask & S.Quux;", false},
      {"if (A && S.Quux) Run();", false},
      {"const int32_t Lock = S.Frobnicated;", false},
      {"int32_t& N = Counts[S.Frobnicated];", false},
      {"// S.Frobnicated = 1;", false},
      {"Say(\"S.Frobnicated = 1\");", false},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(!StateWrite(Case.Line, Fields).empty(), Case.Banned) << Case.Line;
}

TEST(EditPathLayers, NoCodeAboveTheSessionWritesTheSessionsState) {
  // The lock, the saving flag, the dirty flags and the rest of the session's
  // state change only through the session's operations.
  const std::filesystem::path Src(KROMEL_SOURCE_DIR);
  std::string Header;
  ASSERT_TRUE(LoadFileToString((Src / "session" / "session_core.h").string(), Header));
  const std::set<std::string> Fields = StateFields(Header);
  EXPECT_GE(Fields.size(), 5u);
  int32_t Read = 0;
  for (const char* Folder : {"app", "widgets", "windows"}) {
    for (const auto& E : std::filesystem::recursive_directory_iterator(Src / Folder)) {
      const std::string Ext = E.path().extension().string();
      if (Ext != ".cpp" && Ext != ".h") continue;
      std::string Text;
      ASSERT_TRUE(LoadFileToString(E.path().string(), Text));
      ++Read;
      EXPECT_EQ(StateWrite(Text, Fields), "") << E.path();
    }
  }
  EXPECT_GT(Read, 20);
}

// ---- pages and views never drive the pipeline nor record a step aside

// The text of Header from the line holding From up to (not including) the
// first To after it; empty when either is missing.
std::string Between(const std::string& Header, const std::string& From, const std::string& To) {
  const size_t A = Header.find(From);
  if (A == std::string::npos) return {};
  const size_t B = Header.find(To, A + From.size());
  return B == std::string::npos ? std::string() : Header.substr(A, B - A);
}

// The names of the member functions declared in Block that return nothing
// and are not const: the commands (queries and calculations into a LUT of
// the caller's are left out).
std::set<std::string> DeclaredCommands(const std::string& Block) {
  static const std::regex Declared(
      R"(([A-Za-z_]\w*)\s*\(([^;{}()]|\([^;{}()]*\))*\)\s*(const)?[^;{}=]*(=\s*0\s*|=\s*default\s*)?[;{])");
  static const std::set<std::string> Keywords = {"if", "for", "while", "switch", "return", "sizeof",
                                                 "static_assert", "decltype", "catch"};
  std::set<std::string> Names;
  const std::string Code = CodeOnly(Block);
  for (auto It = std::sregex_iterator(Code.begin(), Code.end(), Declared); It != std::sregex_iterator(); ++It) {
    const std::string Name = (*It)[1];
    if (Keywords.count(Name) > 0 || (*It)[3].matched) continue;
    const size_t At = size_t(It->position());
    if (At > 0 && Code[At - 1] == '~') continue;
    const size_t Line = Code.rfind('\n', At);
    const std::string Before = Code.substr(Line == std::string::npos ? 0 : Line + 1,
                                           At - (Line == std::string::npos ? 0 : Line + 1));
    if (!std::regex_search(Before, std::regex(R"(\bvoid\b)"))) continue;
    Names.insert(Name);
  }
  return Names;
}

// The first line of Code that calls one of Methods on an object (a.f(),
// p->f()), with Receiver the object's name when not empty; empty when none.
std::string CallOf(const std::string& Code, const std::set<std::string>& Methods,
                   const std::string& Receiver = {}) {
  static const std::regex Call(R"((\w*)(\(\))?\s*(\.|->)\s*([A-Za-z_]\w*)\s*\()");
  const std::string Text = CodeOnly(Code);
  for (auto It = std::sregex_iterator(Text.begin(), Text.end(), Call); It != std::sregex_iterator(); ++It)
    if (Methods.count((*It)[4]) > 0 && (Receiver.empty() || (*It)[1] == Receiver)) {
      const size_t At = size_t(It->position());
      const size_t From = Text.rfind('\n', At), To = Text.find('\n', At);
      const size_t Start = From == std::string::npos ? 0 : From + 1;
      return Code.substr(Start, (To == std::string::npos ? Code.size() : To) - Start);
    }
  return {};
}

// The first line of Code that writes the pipeline's state: an assignment
// through Pipeline(), or a writable reference or pointer to the pipeline or
// to a field of it; empty when none.
std::string PipelineWrite(const std::string& Code) {
  static const std::regex Assigned(
      R"(Pipeline\(\)(\s*(\.|->)\s*[A-Za-z_]\w*(\(\))?)+\s*(([-+*/%|&^]|<<|>>)?=([^=]|$)|\+\+|--))");
  static const std::regex Alias(R"((const\s+)?TLutPipeline\s*[&*])");
  static const std::regex Bound(R"(^([^;{}]*)&\s*[A-Za-z_]\w*\s*=[^;=]*Pipeline\(\)[^;]*;)");
  const std::string Text = CodeOnly(Code);
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    const std::string Line = Text.substr(Start, End - Start);
    std::smatch M;
    bool Banned = std::regex_search(Line, Assigned);
    for (auto It = std::sregex_iterator(Line.begin(), Line.end(), Alias); !Banned && It != std::sregex_iterator(); ++It)
      Banned = !(*It)[1].matched;
    // A writable reference to a value of the pipeline (an object whose lock
    // is taken is not a write).
    static const std::regex Value(R"(\b(float|double|int\w*|uint\w*|bool|auto|T\w*Type)\s*$)");
    if (!Banned && std::regex_search(Line, M, Bound))
      Banned = M[1].str().find("const") == std::string::npos && std::regex_search(M[1].str(), Value);
    if (Banned) return Code.substr(Start, End - Start);
    Start = End + 1;
  }
  return {};
}

// What a page or a view may not call, from the headers that declare it: the
// commands of the calculation host's interface and of the session's
// pipeline section (invalidation, recalculation, the preview), and every
// operation of the presets that records or announces a step other than the
// edit path (Apply, the drag). The one pipeline command a page may give is
// the mask's rebuild after a mask edit.
struct TPipelineBans {
  std::set<std::string> Pipeline, Recording;
};

TPipelineBans PipelineBans(const std::string& PipelineHeader, const std::string& SessionHeader,
                           const std::string& PresetsHeader) {
  TPipelineBans Bans;
  Bans.Pipeline = DeclaredCommands(Between(PipelineHeader, "class TLutCalculationHost {", "\n};"));
  for (const std::string& Name : DeclaredCommands(Between(SessionHeader, "// ---- pipeline", "// ----")))
    Bans.Pipeline.insert(Name);
  Bans.Pipeline.erase("MaskChanged");
  // The presets' public operations that take a step's name.
  const std::string Presets = Between(PresetsHeader, "class TSessionPresets {", "\n private:");
  static const std::regex Named(R"(([A-Za-z_]\w*)\s*\([^;{}]*\bStepName\b[^;{}]*\)\s*[;{])");
  const std::string Code = CodeOnly(Presets);
  const std::string Drag = CodeOnly(Between(Presets, "class [[nodiscard]] TDrag {", "\n  };"));
  for (auto It = std::sregex_iterator(Code.begin(), Code.end(), Named); It != std::sregex_iterator(); ++It)
    if ((*It)[1] != "Apply" && Drag.find(It->str()) == std::string::npos) Bans.Recording.insert((*It)[1]);
  return Bans;
}

TEST(EditPathLayers, ThePipelineGuardKnowsItsBansFromTheHeadersAlone) {
  const TPipelineBans Bans = PipelineBans(
      "class TLutCalculationHost {\n public:\n  virtual void Recompute() = 0;\n"
      "  virtual void Stale(int32_t Level) = 0;\n  virtual bool CopyInto(T3DLut& L) = 0;\n};\n"
      "class Other {\n  void Elsewhere();\n};\n",
      "class TKromelSession {\n  // ---- pipeline\n  int32_t Size() const { return 1; }\n"
      "  void Peek() const;\n"
      "  void Refresh(bool Show, bool Sync);\n  void Preview(bool Show = true) { Refresh(Show, false); }\n"
      "  // ---- later\n  void Later();\n};\n",
      "class TSessionPresets {\n public:\n  bool Apply(const std::string& StepName, int32_t Level);\n"
      "  class [[nodiscard]] TDrag {\n   public:\n    bool End(const std::string& StepName);\n  };\n"
      "  bool Remember(const std::string& StepName, bool Notify = false);\n  bool UndoStep();\n"
      "\n private:\n  bool Hidden(const std::string& StepName);\n};\n");
  EXPECT_EQ(Bans.Pipeline, (std::set<std::string>{"Recompute", "Stale", "Refresh", "Preview"}));
  EXPECT_EQ(Bans.Recording, (std::set<std::string>{"Remember"}));
  const struct {
    const char* Line;
    bool Called, Written;
  } Cases[] = {
      {"Context.Session.Refresh(true, false);", true, false},
      {"S->Preview();", true, false},
      {"FPage.Session().Pipeline().Stale (3);", true, false},
      {"if (S.Size() > 2) Local.Refresh = 1;", false, false},
      {"S.Pipeline().PreviewMode = smNone;", false, true},
      {"Session().Pipeline().EditedGrid = &Grid(Box);", false, true},
      {"S.Pipeline()->Lightness += 2;", false, true},
      {"if (S.Pipeline().PreviewMode == smNone) return;", false, false},
      {"TLutPipeline& L = Session.Pipeline();", false, true},
      {"const TLutPipeline& L = Session.Pipeline();", false, false},
      {"float& Scale = Context.Session.Pipeline().CLAxisScale;", false, true},
      {"const auto& R = S.Pipeline().Readouts();", false, false},
      {"Unit.PreviewMode = 0;", false, false},
      {"// S.Refresh(true, false);", false, false},
      {"Say(\"S.Pipeline().PreviewMode = 1\");", false, false},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(!CallOf(Case.Line, Bans.Pipeline).empty(), Case.Called) << Case.Line;
    EXPECT_EQ(!PipelineWrite(Case.Line).empty(), Case.Written) << Case.Line;
  }
  EXPECT_FALSE(CallOf("Context.Presets.Remember(\"Step\");", Bans.Recording, "Presets").empty());
  EXPECT_FALSE(CallOf("Presets().Remember(\"Step\");", Bans.Recording, "Presets").empty());
  EXPECT_TRUE(CallOf("Page->Remember(Edit);", Bans.Recording, "Presets").empty());
  EXPECT_TRUE(CallOf("Presets.Apply(\"Step\", 0, Fn); Drag.End(\"Step\"); Presets.UndoStep();", Bans.Recording,
                     "Presets").empty());
}

TEST(EditPathLayers, NoPageOrViewDrivesThePipelineOrRecordsAStepAside) {
  // Pages and views change the preset through Apply and the drag; the edit
  // path invalidates from the row's level and shows the drag's preview.
  const std::filesystem::path Src(KROMEL_SOURCE_DIR);
  std::string PipelineHeader, SessionHeader, PresetsHeader;
  ASSERT_TRUE(LoadFileToString((Src / "engine" / "lut_pipeline.h").string(), PipelineHeader));
  ASSERT_TRUE(LoadFileToString((Src / "session" / "session_core.h").string(), SessionHeader));
  ASSERT_TRUE(LoadFileToString((Src / "session" / "session_presets.h").string(), PresetsHeader));
  const TPipelineBans Bans = PipelineBans(PipelineHeader, SessionHeader, PresetsHeader);
  EXPECT_GE(Bans.Pipeline.size(), 6u);
  EXPECT_GE(Bans.Recording.size(), 1u);
  int32_t Read = 0;
  for (const std::filesystem::path& Folder : {Src / "session" / "pages", Src / "app" / "pages"}) {
    for (const auto& E : std::filesystem::recursive_directory_iterator(Folder)) {
      const std::string Ext = E.path().extension().string();
      if (Ext != ".cpp" && Ext != ".h") continue;
      std::string Text;
      ASSERT_TRUE(LoadFileToString(E.path().string(), Text));
      ++Read;
      EXPECT_EQ(CallOf(Text, Bans.Pipeline), "") << E.path();
      EXPECT_EQ(PipelineWrite(Text), "") << E.path();
      EXPECT_EQ(CallOf(Text, Bans.Recording, "Presets"), "") << E.path();
    }
  }
  EXPECT_GT(Read, 20);
}


// ---- nothing above the session holds a writable part of the preset

// The preset's types: every class of params/ and engine/ that derives,
// directly or not, from TControlledParameter (the preset, its units, their
// parameters), from the headers' class lines.
std::set<std::string> PresetTypes(const std::vector<std::string>& Headers) {
  static const std::regex Derived(R"(\b(class|struct)\s+([A-Za-z_]\w*)\s*(final\s*)?:\s*public\s+([A-Za-z_]\w*))");
  std::vector<std::pair<std::string, std::string>> Pairs;
  for (const std::string& H : Headers) {
    const std::string Code = CodeOnly(H);
    for (auto It = std::sregex_iterator(Code.begin(), Code.end(), Derived); It != std::sregex_iterator(); ++It)
      Pairs.emplace_back((*It)[2], (*It)[4]);
  }
  std::set<std::string> Types = {"TControlledParameter"};
  for (bool Grew = true; Grew;) {
    Grew = false;
    for (const auto& [Class, Base] : Pairs)
      if (Types.count(Base) > 0 && Types.insert(Class).second) Grew = true;
  }
  return Types;
}

// The first line of Code that holds a writable part of the preset: a
// pointer or reference to one of Types that is not to const, an auto
// pointer or reference bound through the session's Preset, an assignment
// through Preset, or a call through Preset of one of Commands (what the
// preset's classes declare as commands); empty when none.
std::string PresetHold(const std::string& Code, const std::set<std::string>& Types,
                       const std::set<std::string>& Commands) {
  static const std::regex Pointer(R"((\bconst\s+)?\b([A-Za-z_]\w*)\s*(\*|&)(?!&))");
  static const std::regex AutoBound(R"((\bconst\s+)?\bauto\s*(\*|&)\s*[A-Za-z_]\w*\s*=[^;]*\bPreset\b)");
  // A call at the end of a member chain that starts at Preset.
  static const std::regex Through(
      R"(\bPreset\s*(\)\s*)?((->|\.)\s*[A-Za-z_]\w*\s*(\([^()]*\))?\s*)*(->|\.)\s*([A-Za-z_]\w*)\s*\()");
  const std::string Text = CodeOnly(Code);
  const std::string Written = StateWrite(Code, {"Preset"});
  if (!Written.empty()) return Written;
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    const std::string Line = Text.substr(Start, End - Start);
    bool Held = false;
    for (auto It = std::sregex_iterator(Line.begin(), Line.end(), Pointer); !Held && It != std::sregex_iterator(); ++It)
      Held = !(*It)[1].matched && Types.count((*It)[2]) > 0;
    std::smatch M;
    if (!Held && std::regex_search(Line, M, AutoBound)) Held = !M[1].matched;
    for (auto It = std::sregex_iterator(Line.begin(), Line.end(), Through); !Held && It != std::sregex_iterator(); ++It)
      Held = Commands.count((*It)[6]) > 0;
    if (Held) return Code.substr(Start, End - Start);
    Start = End + 1;
  }
  return {};
}

TEST(EditPathLayers, TheHoldGuardKnowsThePresetsTypesAndCommandsFromDeclarations) {
  const std::vector<std::string> Headers = {
      "class TControlledParameter {\n public:\n  void SetValue(int32_t V);\n  int32_t Get() const;\n};\n"
      "class TQuuxParameter : public TControlledParameter {};\n",
      "class TFrobUnit final : public TQuuxParameter {\n  void Frob();\n};\nclass TOther : public TElse {};\n"};
  const std::set<std::string> Types = PresetTypes(Headers);
  EXPECT_EQ(Types, (std::set<std::string>{"TControlledParameter", "TQuuxParameter", "TFrobUnit"}));
  std::set<std::string> Commands;
  for (const std::string& H : Headers)
    for (const std::string& C : DeclaredCommands(H)) Commands.insert(C);
  EXPECT_EQ(Commands, (std::set<std::string>{"SetValue", "Frob"}));
  const struct {
    const char* Line;
    bool Banned;
  } Cases[] = {
      {"TQuuxParameter* Grids[3] = {C.A, C.B, C.C};", true},
      {"void Connect(TFrobUnit &Unit);", true},
      {"TFrobUnit& U = FPage.Unit();", true},
      {"const TFrobUnit& U = FPage.Unit();", false},
      {"const TQuuxParameter* const Shown = P;", false},
      {"auto& P = *S.Preset;", true},
      {"const auto& P = *S.Preset;", false},
      {"S.Preset->Unit->Value = 3;", true},
      {"++Session().Preset->Count;", true},
      {"FSession.Preset->Unit->Frob();", true},
      {"(*S.Preset).Unit->SetValue(1);", true},
      {"if (S.Preset->Unit->Get() > 0) Local.SetValue(2);", false},
      {"Editor.SetValue(S.Preset->Unit->Get());", false},
      {"TOther* O = Make();", false},
      {"// TFrobUnit& U = FPage.Unit();", false},
      {"Say(\"S.Preset->Unit->Frob()\");", false},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(!PresetHold(Case.Line, Types, Commands).empty(), Case.Banned) << Case.Line;
}

TEST(EditPathLayers, NoCodeAboveTheSessionHoldsAWritableParameterOfThePreset) {
  // The window, its widgets and its windows see the preset read-only; every
  // change goes through a session or page operation on the edit path, and
  // editors show copies and propose.
  const std::filesystem::path Src(KROMEL_SOURCE_DIR);
  std::vector<std::string> Headers;
  for (const char* Folder : {"params", "engine"})
    for (const auto& E : std::filesystem::directory_iterator(Src / Folder)) {
      if (E.path().extension() != ".h") continue;
      std::string Text;
      ASSERT_TRUE(LoadFileToString(E.path().string(), Text));
      Headers.push_back(Text);
    }
  const std::set<std::string> Types = PresetTypes(Headers);
  EXPECT_GE(Types.size(), 20u);
  EXPECT_GT(Types.count("TKromelPreset"), 0u);
  EXPECT_GT(Types.count("TControlledParameterGrid"), 0u);
  std::set<std::string> Commands;
  for (const std::string& H : Headers)
    for (const std::string& C : DeclaredCommands(H)) Commands.insert(C);
  EXPECT_GT(Commands.count("SetValue"), 0u);
  // Files not yet moved onto the edit path. This list only shrinks: a file
  // that no longer holds anything must leave it.
  const std::set<std::string> NotYet = {};
  int32_t Read = 0;
  std::set<std::string> StillHolding;
  for (const char* Folder : {"app", "widgets", "windows"}) {
    for (const auto& E : std::filesystem::recursive_directory_iterator(Src / Folder)) {
      const std::string Ext = E.path().extension().string();
      if (Ext != ".cpp" && Ext != ".h") continue;
      std::string Text;
      ASSERT_TRUE(LoadFileToString(E.path().string(), Text));
      ++Read;
      const std::string Name = std::filesystem::relative(E.path(), Src).generic_string();
      const std::string Held = PresetHold(Text, Types, Commands);
      if (NotYet.count(Name) > 0) {
        if (!Held.empty()) StillHolding.insert(Name);
        continue;
      }
      EXPECT_EQ(Held, "") << Name;
    }
  }
  EXPECT_GT(Read, 20);
  for (const std::string& Name : NotYet)
    EXPECT_GT(StillHolding.count(Name), 0u) << Name << " holds nothing of the preset now: take it off the list";
}

}  // namespace
}  // namespace kromel
