/*
 * The Curves page on screen: two curve editors (master/RGB at index 0, luminance/saturation at
 * index 1), each under a row selector with reset and menu buttons, plus the mode and order lists,
 * the blend bar, the colour wheels and rings bar, the command buttons and a tool area. Build
 * creates every widget and wires its actions to the page model. Sync copies the model's state back
 * into the widgets, and Arrange lays everything out. Histograms are measured off the main thread
 * and drawn into the editors' backgrounds; during a drag they are deferred by a timer.
 * TCurveSelector is a row of four toggle buttons, each optionally preceded by a switch.
 */
#include "app/pages/curves_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

#include "analysis/image_histograms.h"
#include "app/view_context.h"
#include "app/menu_bar.h"
#include "controls/radio_markup.h"
#include "controls/switch_controls.h"
#include "engine/kromel_preset.h"
#include "fileio/file_dialogs.h"
#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "session/pages/curves_page.h"
#include "widgets/vel_widget.h"
#include "session/session_presets.h"
#include "colour/colour_wheels.h"
#include "widgets/color_wheel_controller.h"
#include "widgets/control_binder.h"
#include "widgets/curve_editor_widget.h"
#include "widgets/guarded.h"
#include "widgets/multi_range_scroll_bar.h"
#include "widgets/vel_color_controls.h"

namespace kromel {

namespace {

// The luminance/saturation selector's four items, translated before use. A leading tag starting
// with "[x" gives the item a switch, and PlainItem strips the tag from the caption.
const char* const SatLumItems[4] = {"[x11]Luminance", "[x12]Sat/Luma", "[x91]Luma/Sat", "[x66]Sat/Sat"};
// Combo items in mode order, so the list index is the mode number: Sync sets the index from
// CurveMode() and the activated handler passes it to ModeSelected.
const char* const CurveModes[9] = {N_("Normal"), N_("Uniform"), N_("Color"), N_("CMYK"), N_("CMYK2"),
                                   N_("RGBW"),   N_("RGBW2"),   N_("3-Way"), N_("S/M/H")};

// The item's caption: everything up to its first "]" dropped.
QString PlainItem(const std::string& Item) {
  // For example, "[x11]Luminance" gives "Luminance". An item with no "]" is kept whole, and in
  // either case surrounding whitespace is trimmed.
  const size_t At = Item.find(']');
  return QString::fromStdString(At == std::string::npos ? Item : Item.substr(At + 1)).trimmed();
}

// The page's English items in the language selected (hidden ones kept).
std::array<std::string, 4> TranslatedItems(const std::array<std::string, 4>& Items) {
  std::array<std::string, 4> T;
  // Hidden items (empty, or starting with NUL) are copied as they are rather than translated, so
  // ItemHidden still recognises them.
  for (size_t I = 0; I < 4; ++I) T[I] = Items[I].empty() || Items[I][0] == '\0' ? Items[I] : _(Items[I].c_str());
  return T;
}

// Uses the same test as TranslatedItems, so translation never turns a hidden item into a shown
// one.
bool ItemHidden(const std::string& Item) { return Item.empty() || Item[0] == '\0'; }

// Can return null; Sync checks the result before reading switch states.
TRadioGroupControl* Group(TKromelSession& S, const char* Name) { return S.Controls.FindGroup(Name); }

}  // namespace

// Reads the modifier state at the moment of the call, so Shift held during a click picks the
// alternate behaviour of Smooth, De-grade, Grade and import.
TModifiers KeyboardModifiers() {
  const Qt::KeyboardModifiers M = QApplication::keyboardModifiers();
  TModifiers R = 0;
  if (M & Qt::ShiftModifier) R |= modShift;
  if (M & Qt::AltModifier) R |= modAlt;
  if (M & Qt::ControlModifier) R |= modCtrl;
  return R;
}

// ---- selector

TCurveSelector::TCurveSelector(QWidget* Parent) : QWidget(Parent) {
  // Each of the four cells gets a checkable tool button and a check box; the cell index is
  // captured by value for the handlers.
  for (int32_t I = 0; I < 4; ++I) {
    auto* B = new QToolButton(this);
    B->setCheckable(true);
    B->setAutoRaise(false);
    B->setFocusPolicy(Qt::NoFocus);
    QObject::connect(B, &QToolButton::clicked, this, [this, I] {
      // The clicked button alone is checked before OnSelect runs, so the row shows the choice
      // whatever the handler does.
      SetIndex(I);
      if (OnSelect) Guarded("CurvesRadioGroupChange", [&] { OnSelect(I); });
    });
    auto* S = new QCheckBox(this);
    S->setFocusPolicy(Qt::NoFocus);
    QObject::connect(S, &QCheckBox::clicked, this, [this, I](bool On) {
      // Passes the switch's new state; the selected index is left unchanged.
      if (OnSwitchClick) Guarded("CurvesRadioGroupSwitchClick", [&] { OnSwitchClick(I, On); });
    });
    FButtons[size_t(I)] = B;
    FSwitches[size_t(I)] = S;
  }
  // Starts with the first item checked.
  SetIndex(0);
}

// Sets visibility, caption and whether the cell has a switch for each item, then lays out again,
// since caption widths change the cells.
void TCurveSelector::SetItems(const std::array<std::string, 4>& Items) {
  for (size_t I = 0; I < 4; ++I) {
    FVisible[I] = !ItemHidden(Items[I]);
    FButtons[I]->setText(PlainItem(Items[I]));
    // rfind at position 0 is a prefix test: only items that begin with "[x" get a switch.
    FSwitches[I]->setProperty("HasSwitch", Items[I].rfind("[x", 0) == 0);
  }
  Arrange();
}

// Programmatic selection: OnSelect is not called. An index outside 0..3 leaves every button
// unchecked.
void TCurveSelector::SetIndex(int32_t Index) {
  FIndex = Index;
  for (int32_t I = 0; I < 4; ++I) FButtons[size_t(I)]->setChecked(I == Index);
}

void TCurveSelector::SetSwitch(int32_t Index, bool On) {
  // Out-of-range indices are ignored.
  if (Index >= 0 && Index < 4) FSwitches[size_t(Index)]->setChecked(On);
}

void TCurveSelector::resizeEvent(QResizeEvent*) { Arrange(); }

constexpr int32_t SelectorSwitchWidth = 18;

// Returns 0 for a hidden cell; otherwise the switch width, the caption's advance and 10 px of
// padding. For example, a 50 px caption with a switch needs 78.
int32_t TCurveSelector::CellNeed(size_t I) const {
  if (!FVisible[I]) return 0;
  const bool HasSwitch = FSwitches[I]->property("HasSwitch").toBool();
  const QToolButton* B = FButtons[I];
  return (HasSwitch ? SelectorSwitchWidth : 0) + B->fontMetrics().horizontalAdvance(B->text()) + 10;
}

// Sum of the visible cells' needs; the page's Arrange uses it to give the blend bar only the room
// the captions leave.
int32_t TCurveSelector::NeededWidth() const {
  int32_t Need = 0;
  for (size_t I = 0; I < 4; ++I) Need += CellNeed(I);
  return Need;
}

void TCurveSelector::Arrange() {
  // Each cell as wide as its caption needs, the room left shared evenly;
  // short of room, the cells shrink in proportion to their needs.
  int32_t Visible = 0;
  for (bool V : FVisible) Visible += V ? 1 : 0;
  const int32_t Need = NeededWidth();
  // Room left over, shared evenly among visible cells. For example, width 400, need 300 and 4
  // visible cells gives 25 each; the division's remainder stays unused. It is 0 when nothing is
  // visible or room is short.
  const int32_t Spare = Visible > 0 && width() > Need ? (width() - Need) / Visible : 0;
  int32_t X = 0;
  for (size_t I = 0; I < 4; ++I) {
    QToolButton* B = FButtons[I];
    QCheckBox* S = FSwitches[I];
    B->setVisible(FVisible[I]);
    const bool HasSwitch = FVisible[I] && S->property("HasSwitch").toBool();
    S->setVisible(HasSwitch);
    if (!FVisible[I]) continue;
    // When room is short, each cell is scaled by width/need. For example, width 240 and need 300
    // turn a 78 px cell into 62. The 64-bit product avoids overflow.
    const int32_t Cell = width() >= Need ? CellNeed(I) + Spare
                                         : int32_t(int64_t(CellNeed(I)) * width() / std::max(Need, 1));
    const int32_t SwitchWidth = HasSwitch ? SelectorSwitchWidth : 0;
    // A cell without a switch gets a zero-width switch, so its button starts at the cell's left
    // edge.
    S->setGeometry(X, 0, SwitchWidth, height());
    // The button fills the cell after the switch, leaving a 2 px gap before the next cell.
    B->setGeometry(X + SwitchWidth, 0, Cell - SwitchWidth - 2, height());
    X += Cell;
  }
}

// ---- the page

TCurvesView::TCurvesView(TCurvesPage& Page, TViewContext& Context, QWidget* Parent)
    : TPageView(Page, Parent), FPage(Page), FContext(Context) {
  // Order matters: Retranslate sets texts on widgets that Build creates, and Sync reads and sets
  // them.
  Build();
  Retranslate();
  Sync();
}

TCurvesView::~TCurvesView() {
  // These callbacks capture this, so they are cleared before the view goes away.
  FPage.OnDotDragStart = nullptr;
  FPage.OnDotDragMove = nullptr;
  FPage.OnDotDragEnd = nullptr;
}

// Builds a command button whose click runs Fn under Guarded, named by its caption. Caption must
// outlive the button, since the lambda keeps the pointer; the callers pass literals. The button is
// added to FCommands for the tool area's layout and cell width.
QPushButton* TCurvesView::AddCommand(const char* Caption, const char* Hint, std::function<void()> Fn) {
  auto* B = new QPushButton(this);
  B->setProperty("Caption", Caption);
  SetTranslatedText(B, Caption);
  if (Hint != nullptr) SetTranslatedToolTip(B, Hint);
  B->setFocusPolicy(Qt::NoFocus);
  QObject::connect(B, &QPushButton::clicked, this, [Caption, Fn] { Guarded(Caption, Fn); });
  FCommands.push_back(B);
  return B;
}

void TCurvesView::Build() {
  TKromelSession& S = FPage.Session();
  // Box 0 is the master/RGB editor and box 1 the luminance/saturation editor; the same index picks
  // the selector, reset and menu widgets.
  for (size_t B = 0; B < 2; ++B) {
    const TCurvesBox Which = TCurvesBox(B);
    auto* Box = new TCurveEditorWidget(this);
    Box->setObjectName(B == 0 ? "CurvesMRGBGraphBox" : "CurvesSaturationLuminanceGraphBox");
    // Four envelopes per box, one for each selector item.
    Box->Model.NumberOfEnvelopes = 4;
    Box->Model.ShowDiagonal = Which == TCurvesBox::SatLum;
    // The tone curves carry no operation buttons: the page's own buttons
    // and menus reset and shape them.
    Box->Model.SetNumberOfButtons(0);
    Box->UpdateButtons();
    // The page links its model to this editor; the link is held as long as the view.
    FLinks[B] = FPage.LinkEditor(Which, Box->Model);
    Box->Model.SetCurrentEnvelope(0);
    // Forwarded on every change during an edit, with the envelope shown and the editor's proposal.
    Box->Model.OnChange = [this, Which, Box](void*) {
      FPage.CurveChanged(Which, Box->Model.CurrentEnvelope(), Box->Model.Proposal());
    };
    Box->Model.OnChangeEnd = [this, Which, Box](void*) {
      const TEnvelopeDots* D = Box->Model.CurrentDots;
      // The selected dot is passed only when it is within 0..NumDots-1, otherwise -1. For example,
      // SelectedDot 5 with NumDots 5 gives -1.
      const int32_t Dot = D != nullptr && D->SelectedDot >= 0 && D->SelectedDot < D->NumDots ? D->SelectedDot : -1;
      FPage.CurveChangeEnd(Which, Box->Model.CurrentEnvelope(), Dot, Box->Model.Gesture, D);
    };
    if (Which == TCurvesBox::MasterRGB)
      Box->OnMouseDown = [this](QWidget*, TMouseButton, TShiftState, int32_t, int32_t) {
        // A press on a box makes it the page's active box.
        FPage.ActiveBox = int32_t(TCurvesBox::MasterRGB);
      };
    if (Which == TCurvesBox::SatLum) {
      // Alt without Shift shows where the selected dot acts.
      const auto Highlight = [this, Box](TShiftState Shift) {
        // Acts only with Alt held and Shift not held; the return value tells whether a highlight
        // was requested.
        if ((Shift & modAlt) == 0 || (Shift & modShift) != 0) return false;
        // Passes the selected dot's x, or -1 when the editor has no current dots.
        FPage.HighlightDot(Box->Model.CurrentDots != nullptr ? Box->Model.CurrentDots->GetSelectedDotX() : -1);
        return true;
      };
      Box->OnMouseDown = [this, Highlight](QWidget*, TMouseButton, TShiftState Shift, int32_t, int32_t) {
        FPage.ActiveBox = int32_t(TCurvesBox::SatLum);
        Highlight(Shift);
      };
      Box->OnMouseMove = [this, Highlight](QWidget*, TShiftState Shift, int32_t, int32_t) {
        // Once highlighting has started, the highlight follows the selected dot while the left
        // button stays down.
        if (FPage.Highlighting() && (QApplication::mouseButtons() & Qt::LeftButton)) Highlight(Shift);
      };
      // Any release ends the highlight.
      Box->OnMouseUp = [this](QWidget*, TMouseButton, TShiftState, int32_t, int32_t) { FPage.EndHighlight(); };
    }
    // Sizes the captions of the box's direct child push buttons; it does nothing when there are
    // none.
    FitButtonCaptions(*Box);
    FBoxes[B] = Box;

    auto* Sel = new TCurveSelector(this);
    Sel->setObjectName(B == 0 ? "CurvesMRGBRadioGroup" : "SatLumRadioGroup");
    if (Which == TCurvesBox::SatLum) {
      // These items are translated directly, not through TranslatedItems, because the array is
      // fixed and none of its items are hidden.
      Sel->SetItems({_(SatLumItems[0]), _(SatLumItems[1]), _(SatLumItems[2]), _(SatLumItems[3])});
      // The histogram drawn depends on the envelope, so choosing an item also redraws the
      // backgrounds.
      Sel->OnSelect = [this](int32_t I) {
        FPage.SatLumIndex = I;
        FPage.ActiveBox = int32_t(TCurvesBox::SatLum);
        FBoxes[1]->Model.SetCurrentEnvelope(I);
        FBoxes[1]->setFocus();
        UpdateBackgrounds();
      };
      // The page gets the clicked index, the modifiers at click time and the switch's new state.
      Sel->OnSwitchClick = [this](int32_t I, bool On) { FPage.SatLumSwitchClick(I, KeyboardModifiers(), On); };
    } else {
      // The master/RGB items come from the page and vary with the curve mode; Sync and Retranslate
      // apply them again.
      Sel->SetItems(TranslatedItems(FPage.MRGBItems));
      Sel->OnSelect = [this](int32_t I) { SelectMRGB(I); };
      Sel->OnSwitchClick = [this](int32_t I, bool On) { FPage.MRGBSwitchClick(I, KeyboardModifiers(), On); };
    }
    FSelectors[B] = Sel;

    auto* Reset = new QToolButton(this);
    Reset->setText(QStringLiteral("\u21BA"));
    Reset->setFocusPolicy(Qt::NoFocus);
    SetTranslatedToolTip(Reset, B == 0 ? "Reset RGB curves" : "Reset Luminance and Saturation curves");
    QObject::connect(Reset, &QToolButton::clicked, this, [this, Which] {
      // Both boxes' reset buttons share one Guarded name; Which chooses the reset.
      Guarded("CurvesResetLumaGlyphSwitchClick", [&] {
        if (Which == TCurvesBox::MasterRGB)
          FPage.ResetMasterRGB();
        else
          FPage.ResetModelCurves();
      });
    });
    FResets[B] = Reset;

    auto* MenuButton = new QToolButton(this);
    MenuButton->setText(QStringLiteral("\u2630"));
    MenuButton->setFocusPolicy(Qt::NoFocus);
    auto* Menu = new QMenu(this);
    MenuButton->setMenu(Menu);
    MenuButton->setPopupMode(QToolButton::InstantPopup);
    FMenuButtons[B] = MenuButton;
    FMenus[B] = Menu;
  }

  // The master/RGB box's menu.
  QMenu* M = FMenus[0];
  // In Qt menu text "&&" shows a single ampersand.
  AddMenuAction(M, N_("Reset all Master && RGB curves"), {}, this, [this] { FPage.ResetCurves(false); });
  AddMenuAction(M, N_("Remove Master curve shelf areas"), {}, this, [this] { FPage.RemoveMasterShelf(); });
  AddMenuAction(M, N_("Remove RGB curves shelf areas"), {}, this, [this] { FPage.RemoveRGBShelf(); });
  AddMenuAction(M, N_("Remove RGB non-monotonic dots"), {}, this, [this] { FPage.RemoveRGBNonMonotonic(); });
  AddMenuAction(M, N_("Make RGB curves monotonous"), {}, this, [this] { FPage.MakeRGBMonotonous(); });
  AddMenuAction(M, N_("Load curves..."), {}, this, [this] {
    // Filters are description|pattern pairs joined by "|"; an empty result means the dialog was
    // cancelled.
    const std::string F = NewOpenFileDialog(
        "All Curves Formats(*.acv;*.lrtemplate;*.copreset)|*.acv;*.lrtemplate;*.copreset|Photoshop curves "
        "(*.acv)|*.acv|Lightroom curves (*.lrtemplate)|*.lrtemplate|Capture One curves "
        "(*.copreset)|*.copreset|*.*|*.*",
        {});
    // Loading is done only for a chosen file.
    if (!F.empty()) FPage.LoadRGBCurves(F);
  });
  AddMenuAction(M, N_("Save curves..."), {}, this, [this] {
    std::string FilterName;
    const std::string F = NewSaveFileDialog(
        "Photoshop Curves (*.acv)|*.acv|Lightroom Curves (*.lrtemplate)|*.lrtemplate|Capture One Curves "
        "(*.copreset)|*.copreset|Camera Raw Settings (*.xmp)|*.xmp|Raw Therapee curve (*.rtc)|*.rtc|Master "
        "Curve 1DLUT Cube (*.cube)|*.cube|Kromel Preset (*.lux)|*.lux|*.*|*.*",
        {}, {}, 0, FilterName);
    // The page receives only the path; FilterName is not passed on.
    if (!F.empty()) FPage.SaveRGBCurves(F);
  });
  // The luminance/saturation box's menu.
  M = FMenus[1];
  AddMenuAction(M, N_("Reset all"), {}, this, [this] { FPage.ResetAllModelCurves(); });
  AddMenuAction(M, N_("Equalize Luminance curve"), {}, this, [this] { FPage.EqualizeLuminanceCurve(); });
  AddMenuAction(M, N_("Swap Luminance / Master curves"), {}, this, [this] { FPage.SwapLuminanceMaster(); });
  AddMenuAction(M, N_("Remove luminance shelf areas"), {}, this, [this] { FPage.RemoveLuminanceShelf(); });
  AddMenuAction(M, N_("Apply Saturation curve to A/B grid"), {}, this, [this] { FPage.ApplySaturationToABGrid(); });
  AddMenuAction(M, N_("Extract Saturation curve from A/B grid"), {}, this, [this] {
    // After a successful extraction the saturation curve is shown: envelope 3 of the
    // luminance/saturation box.
    if (FPage.ExtractSaturationFromABGrid()) EditCurve(TCurvesBox::SatLum, 3);
  });
  AddMenuAction(M, N_("Load single curve..."), {}, this, [this] {
    const std::string F = NewOpenFileDialog("*.acv|*.acv|*.*|*.*", {});
    // Single-curve load and save act on the envelope currently shown in box 1.
    if (!F.empty()) FPage.LoadSingleCurve(F, FBoxes[1]->Model.CurrentEnvelope());
  });
  AddMenuAction(M, N_("Save single curve..."), {}, this, [this] {
    std::string FilterName;
    const std::string F = NewSaveFileDialog(
        "Adobe Photoshop Curve (*.acv)|*.acv|Raw Therapee Curve (*.rtc)|*.rtc|*.*|*.*", {}, {}, 0, FilterName);
    if (!F.empty()) FPage.SaveSingleCurve(F, FBoxes[1]->Model.CurrentEnvelope());
  });

  FMode = new QComboBox(this);
  FMode->setObjectName("CurvesMasterModeGlyphSwitch");
  FMode->setFocusPolicy(Qt::NoFocus);
  // Added in CurveModes order, so item index equals mode number.
  for (const char* Mode : CurveModes) FMode->addItem(QString::fromStdString(_(Mode)));
  QObject::connect(FMode, &QComboBox::activated, this, [this](int Mode) {
    // activated fires only on user choice; FSyncing makes the handler ignore it while Sync or
    // Retranslate update the list.
    if (!FSyncing) Guarded("CurvesMasterModeGlyphSwitchClick", [&] { ModeSelected(Mode); });
  });
  FOrder = new QComboBox(this);
  FOrder->setObjectName("CurvesMasterBeforeAfterGlyphSwitch");
  FOrder->setFocusPolicy(Qt::NoFocus);
  // Two blank items whose captions Retranslate sets; Sync selects the preset's MasterBefore value
  // as the index.
  FOrder->addItem(QString());
  FOrder->addItem(QString());
  QObject::connect(FOrder, &QComboBox::activated, this, [this](int Position) {
    if (!FSyncing) Guarded("CurvesMasterBeforeAfterGlyphSwitchClick", [&] { FPage.SetMasterOrder(Position); });
  });

  // The binder creates widgets bound to named session controls. Make can return null, so each use
  // below checks.
  TControlBinder Binder(S);
  FDepth = Binder.Make("CurvesRGBDepthGlyphScrollBar", this);
  if (FDepth != nullptr) FDepth->setToolTip(QString::fromStdString(FPage.BlendHint()));
  const char* const Wheels[3] = {"ColorWheelOffset", "ColorWheelGamma", "ColorWheelGain"};
  for (size_t I = 0; I < 3; ++I) {
    FWheels[I] = Binder.Make(Wheels[I], this);
    // The wheels and the rings bar start hidden; Arrange shows them when the page says wheels are
    // visible.
    if (FWheels[I] != nullptr) FWheels[I]->hide();
  }
  FRings = Binder.Make("RingsMultiRangeScrollBar", this);
  if (FRings != nullptr) FRings->hide();
  FPage.BindWheelSteps();

  // Invert and Smooth act on the envelope shown in the master/RGB box.
  AddCommand(N_("Invert"), nullptr, [this] { FPage.Invert(FBoxes[0]->Model.CurrentEnvelope()); });
  AddCommand(N_("Smooth"), nullptr, [this] {
    FPage.Smooth(FBoxes[0]->Model.CurrentEnvelope(), (KeyboardModifiers() & modShift) != 0);
  });
  AddCommand(N_("M->RGB"), nullptr, [this] { FPage.MasterToRGB(); });
  AddCommand(N_("De-grade"),
             N_("Build RGB curves to compensate grading or other color casts. Current curves settings will be lost."),
             [this] {
               // On success the selector moves to an RGB channel, index 1 at least, since envelope
               // 0 is the master curve; then the view syncs.
               if (FPage.DeGrade((KeyboardModifiers() & modShift) != 0)) SelectMRGB(std::max(1, FSelectors[0]->Index()));
               Sync();
             });
  AddCommand(N_("Grade"), N_("Build RGB curves to match Reference image. Current curves settings will be lost."),
             [this] {
               if (FPage.Grade((KeyboardModifiers() & modShift) != 0)) SelectMRGB(std::max(1, FSelectors[0]->Index()));
             });
  AddCommand(N_("Auto Black"), N_("Set black point for RGB curves automatically"),
             [this] { FPage.AutoBlackWhite(false); });
  AddCommand(N_("Auto White"), N_("Set white point for RGB curves automatically"),
             [this] { FPage.AutoBlackWhite(true); });
  AddCommand(N_("Randomize"), nullptr, [this] { FPage.RandomizeCurves(); });
  BuildTools();

  // A plain pick on the image drags the picked colour's dot of a box.
  FPage.OnDotDragStart = [this](TCurvesBox Which, int32_t Dot, int32_t X, int32_t Y) {
    FDotDragBox = Which;
    TCurveEditor& M = FBoxes[size_t(Which)]->Model;
    M.Active = true;
    M.StartDragDot(Dot, X, Y);
    FBoxes[size_t(Which)]->update();
  };
  FPage.OnDotDragMove = [this](int32_t X, int32_t Y) {
    TCurveEditor& M = FBoxes[size_t(FDotDragBox)]->Model;
    M.Active = true;
    M.MouseMove(0, X, Y);
  };
  // The drag ends as a left-button release at 0,0.
  FPage.OnDotDragEnd = [this] { FBoxes[size_t(FDotDragBox)]->Model.MouseUp(TEditButton::Left, 0, 0, 0); };
}

void TCurvesView::BuildTools() {
  TKromelSession& S = FPage.Session();
  FMethod = new QComboBox(this);
  FMethod->setObjectName("CurvesExtractorMethodComboBox");
  FMethod->setFocusPolicy(Qt::NoFocus);
  // The item order fixes the index stored in ExtractMethod.
  for (const char* M : {N_("Average"), N_("MinMaxMid"), N_("MinMaxMid 2"), N_("MinMax"), N_("MinMaxAvg"), N_("Red"),
                        N_("Green"), N_("Blue"), N_("Equalize")})
    AddTranslatedItem(FMethod, M);
  SetTranslatedToolTip(FMethod, "Method of degrading curves calculation");
  QObject::connect(FMethod, &QComboBox::activated, this, [this](int I) { FPage.ExtractMethod = I; });
  FMasked = new QCheckBox(this);
  FMasked->setObjectName("DegradeMaskedSwitch");
  SetTranslatedText(FMasked, "Masked");
  SetTranslatedToolTip(FMasked, "Degrade curves will be built based only on areas inside mask");
  QObject::connect(FMasked, &QCheckBox::clicked, this, [this](bool On) { FPage.DegradeMasked = On; });
  FInverted = new QCheckBox(this);
  FInverted->setObjectName("CurvesImportInvertedGlyphSwitch");
  SetTranslatedText(FInverted, "Inverted import");
  SetTranslatedToolTip(FInverted, "Degrade current loaded image before applying grading from other image.");
  QObject::connect(FInverted, &QCheckBox::clicked, this, [this](bool On) { FPage.ImportInverted = On; });
  for (QWidget* W : std::initializer_list<QWidget*>{FMasked, FInverted}) W->setFocusPolicy(Qt::NoFocus);

  FModelTat = new QComboBox(this);
  FModelTat->setObjectName("ModelCurvesTATTypeRadioGroup");
  FModelTat->setFocusPolicy(Qt::NoFocus);
  for (const char* T : {N_("No target"), N_("Grey"), N_("Exact"), N_("Color"), N_("Hue"), N_("Sat"), N_("Lum")})
    AddTranslatedItem(FModelTat, T);
  SetTranslatedToolTip(FModelTat, "Target adjustment of the luminance and saturation curves");
  QObject::connect(FModelTat, &QComboBox::activated, this, [this](int I) {
    Guarded("ModelCurvesTATTypeRadioGroupChange", [&] {
      // Item 0, "No target", maps to -1; for example item 2, "Exact", maps to 1.
      // SyncPickerControls maps back with +1.
      FPage.SetModelTatType(I - 1);
      // The shared tool controls and this page's picker controls are then updated from the new
      // type.
      FContext.SyncToolControls();
      SyncPickerControls();
    });
  });
  FPickerSwitch = new QToolButton(this);
  FPickerSwitch->setObjectName("CurvesColorPickerGlyphSwitch");
  FPickerSwitch->setText(QStringLiteral("P"));
  FPickerSwitch->setCheckable(true);
  FPickerSwitch->setFocusPolicy(Qt::NoFocus);
  SetTranslatedToolTip(FPickerSwitch, "Pick the reference color from the image");
  QObject::connect(FPickerSwitch, &QToolButton::clicked, this, [this](bool On) {
    Guarded("CurvesColorPickerGlyphSwitchChange", [&] {
      FPage.SetColourPicker(On);
      FContext.SyncToolControls();
    });
  });
  FPickerShape = new TVelColorWatch(this);
  FPickerShape->setObjectName("CurvesPickerColorShape");
  FPickerShape->Watch.ShowSecondColorPlate = false;
  FPickerShape->Watch.PlateMargin = 2;
  FPickerShape->Watch.SetColor1(int32_t(FPage.PickerShapeColour));
  FPickerShape->Watch.OnChanged = [this](void*) {
    // Only the low 24 bits of the watch's colour are kept.
    FPage.PickerShapeColour = uint32_t(FPickerShape->Watch.Color1) & 0xFFFFFFu;
    FPickerShape->update();
  };
  for (int32_t I = 0; I < 2; ++I) {
    auto* B = new QToolButton(this);
    B->setObjectName(I == 0 ? "CurvesColorLMinusGlyphSwitch" : "CurvesColorLPlusGlyphSwitch");
    B->setText(I == 0 ? QStringLiteral("L-") : QStringLiteral("L+"));
    B->setFocusPolicy(Qt::NoFocus);
    QObject::connect(B, &QToolButton::clicked, this, [this, I] {
      Guarded("CurvesColorLMinusGlyphSwitchChange", [&] {
        // Button 1 is L+; afterwards the watch shows the page's nudged colour.
        FPage.NudgeLightness(I == 1);
        FPickerShape->Watch.SetColor1(int32_t(FPage.PickerShapeColour));
        FPickerShape->update();
      });
    });
    FNudge[size_t(I)] = B;
  }
  // Sets the picker controls' first state. Its Arrange call runs only once the master box exists.
  SyncPickerControls();

  // The extended curves mode's bars.
  TControlBinder Binder(S);
  // The hue and gamut bars of the extended curves mode; each can be null.
  FHue = Binder.Make("RGBCurvesHueGlyphScrollBar", this);
  if (FHue != nullptr) SetTranslatedToolTip(FHue, "Hue rotation");
  FGamut = Binder.Make("RGBCurvesGamutExtensionScrollBar", this);
  if (FGamut != nullptr) SetTranslatedToolTip(FGamut, "Gamut extension");
  for (size_t I = 0; I < 2; ++I) {
    // Labels start hidden; Arrange shows them with their bars.
    FBarLabels[I] = new QLabel(this);
    SetTranslatedText(FBarLabels[I], I == 0 ? N_("Hue") : N_("Gamut"));
    FBarLabels[I]->hide();
  }
}

void TCurvesView::ToolsChanged() {
  SyncPickerControls();
  // A targeted-adjustment type may have moved the selector to RGB.
  if (FSelectors[0]->Index() != FPage.MRGBItemIndex) {
    FSelectors[0]->SetIndex(FPage.MRGBItemIndex);
    FBoxes[0]->Model.SetCurrentEnvelope(FPage.MRGBItemIndex);
  }
}

void TCurvesView::SyncPickerControls() {
  const TToolState& T = FPage.PageContext().Tools;
  {
    const QSignalBlocker Block(FModelTat);
    // Signals are blocked while the index is set. A type of -1 or less shows item 0.
    FModelTat->setCurrentIndex(std::max(T.ModelCurvesTatType, -1) + 1);
  }
  FPickerSwitch->setChecked(T.CurvesPicker);
  const bool Shown = FPage.PickerColourShown();
  // Visibility is compared before and after so the layout is redone only when the picker cell
  // appears or disappears.
  const bool Was = FPickerSwitch->isVisibleTo(this);
  for (QWidget* W : std::initializer_list<QWidget*>{FPickerSwitch, FPickerShape, FNudge[0], FNudge[1]})
    W->setVisible(Shown);
  // Their cell comes and goes in the tool area.
  if (Shown != Was && FBoxes[0] != nullptr) Arrange();
}

bool TCurvesView::ExtendedCurves() {
  // Read once the window is whole (the page is built before its shell).
  if (isVisible()) FExtended = FContext.Keys().ExtendedCurvesMode;
  return FExtended;
}

void TCurvesView::UpdateRingsRail() {
  // Works only when the rings widget is a multi-range bar and is shown.
  auto* Bar = dynamic_cast<TMultiRangeScrollBar*>(FRings);
  if (Bar == nullptr || !Bar->isVisible()) return;
  TImage32 Rail;
  // The page renders a rail at the bar's size; on false the old rail stays.
  if (!FPage.RingsRail(Rail, Bar->width(), Bar->height())) return;
  Bar->PicRail.Take(Rail);
  Bar->update();
}

void TCurvesView::FitButtonCaptions(QWidget& Editor) {
  // One size for all captions: the largest at which the widest one fits,
  // also in height.
  const QList<QPushButton*> Buttons = Editor.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
  if (Buttons.isEmpty()) return;
  QFont F = Buttons.front()->font();
  // Tries pixel sizes from the font's line height down to 8 and keeps the first at which every
  // caption fits. If none fits, the loop ends at 7 and that size is used.
  int32_t Size = QFontMetrics(F).height();
  for (; Size > 7; --Size) {
    F.setPixelSize(Size);
    bool Fits = true;
    for (QPushButton* B : Buttons)
      Fits = Fits && QFontMetrics(F).horizontalAdvance(B->text()) <= B->width() - 8 &&
             QFontMetrics(F).height() <= B->height() - 2;
    if (Fits) break;
  }
  F.setPixelSize(Size);
  for (QPushButton* B : Buttons) {
    B->setFont(F);
    B->setStyleSheet(QStringLiteral("QPushButton { padding: 0px 2px; }"));
  }
}

void TCurvesView::Retranslate() {
  // The list handlers ignore events while FSyncing is set.
  FSyncing = true;
  for (int32_t I = 0; I < FMode->count() && I < 9; ++I)
    FMode->setItemText(I, QString::fromStdString(_(CurveModes[I])));
  FOrder->setItemText(0, QString::fromStdString(_("Before")));
  FOrder->setItemText(1, QString::fromStdString(_("After")));
  FSyncing = false;
  FSelectors[1]->SetItems({_(SatLumItems[0]), _(SatLumItems[1]), _(SatLumItems[2]), _(SatLumItems[3])});
  FSelectors[0]->SetItems(TranslatedItems(FPage.MRGBItems));
  // Captions of another length: the selectors and the tool cells again.
  if (FBoxes[0] != nullptr) Arrange();
}

void TCurvesView::AddMenus(QMenuBar* Bar) {
  QMenu* Edit = FindOrAddMenu(Bar, N_("&Edit"));
  QMenu* Curves = FindOrAddSubmenu(Edit, N_("Curves"));
  struct TItem {
    const char* Text;
    Qt::Key Key;
    TCurvesBox Box;
    int32_t Envelope;
  };
  // Alt+1 to Alt+5. Items is static, so the lambdas' reference to each entry stays valid.
  static const TItem Items[] = {{N_("Edit Luminance curve"), Qt::Key_1, TCurvesBox::SatLum, 0},
                                {N_("Edit Master curve"), Qt::Key_2, TCurvesBox::MasterRGB, 0},
                                {N_("Edit Red curve"), Qt::Key_3, TCurvesBox::MasterRGB, 1},
                                {N_("Edit Green curve"), Qt::Key_4, TCurvesBox::MasterRGB, 2},
                                {N_("Edit Blue curve"), Qt::Key_5, TCurvesBox::MasterRGB, 3}};
  for (const TItem& I : Items)
    AddMenuAction(Curves, I.Text, QKeySequence(Qt::ALT | I.Key), this, [this, &I] {
      // The page is shown before the curve is selected in it.
      FContext.SelectPage(TCurvesPage::Id);
      EditCurve(I.Box, I.Envelope);
    });
  AddMenuAction(Curves, N_("Randomize curves"), {}, this, [this] { FPage.RandomizeCurves(); });

  QMenu* File = FindOrAddMenu(Bar, N_("&File"));
  QMenu* Import = FindOrAddSubmenu(File, N_("Import"));
  AddMenuAction(Import, N_("Import curves from file..."), QKeySequence(Qt::CTRL | Qt::Key_G), this, [this] {
    // The dialog opens in the current image's folder.
    const std::string Folder = QFileInfo(QString::fromStdString(FPage.Session().ImageFileName)).path().toStdString();
    const std::string F = NewOpenFileDialog(
        "*.jpg;*.jpeg;*.tif;*.tiff;*.png|*.jpg;*.jpeg;*.tif;*.tiff;*.png|*.*|*.*", Folder);
    // Shift held when the dialog returns chooses the alternate import; on success an RGB channel
    // is shown, index 1 at least.
    if (!F.empty() && FPage.ImportCurvesFromFile(F, (KeyboardModifiers() & modShift) != 0))
      SelectMRGB(std::max(1, FSelectors[0]->Index()));
  });
}

void TCurvesView::EditCurve(TCurvesBox Which, int32_t Envelope) {
  FPage.ActiveBox = int32_t(Which);
  // The luminance/saturation path repeats the selector's own OnSelect steps, since SetIndex does
  // not call OnSelect.
  if (Which == TCurvesBox::SatLum) {
    FPage.SatLumIndex = Envelope;
    FSelectors[1]->SetIndex(Envelope);
    FBoxes[1]->Model.SetCurrentEnvelope(Envelope);
    FBoxes[1]->setFocus();
    UpdateBackgrounds();
  } else {
    SelectMRGB(Envelope);
    FBoxes[0]->setFocus();
  }
}

void TCurvesView::SelectMRGB(int32_t Index) {
  // The page index is updated first; the selector, editor, line colours, backgrounds and layout
  // then follow it.
  FPage.MRGBItemIndex = Index;
  FPage.ActiveBox = int32_t(TCurvesBox::MasterRGB);
  FSelectors[0]->SetIndex(Index);
  FBoxes[0]->Model.SetCurrentEnvelope(Index);
  UpdateLineColours();
  UpdateBackgrounds();
  Arrange();
}

void TCurvesView::ModeSelected(int32_t Mode) {
  // The page gets both the previous and the new mode; Sync then shows the new mode's items and
  // controls.
  const int32_t Previous = FPage.CurveMode();
  FPage.ModeClicked(Previous, Mode);
  Sync();
}

void TCurvesView::UpdateLineColours() {
  const bool MasterSelected = FSelectors[0]->Index() == 0;
  // The master curve is drawn lighter while it is selected.
  FBoxes[0]->Model.SetCurveColor(0, MasterSelected ? 0xB0B0B0 : 0x808080);
  const int32_t Mode = FPage.CurveMode();
  const bool CMY = Mode == rcmCMYK || Mode == rcmCMYK2;
  // The CMYK modes use a different set of three base colours.
  const int32_t Base[3] = {CMY ? 0xFFFF00 : 0x0000FF, CMY ? 0xFF00FF : 0x00FF00, CMY ? 0x00FFFF : 0xFF0000};
  // The hue bar turns the channels' colours with the curves.
  const float Turn = -FPage.HueRotation();
  for (int32_t I = 0; I < 3; ++I) {
    const int32_t C = int32_t(TCurvesPage::HueShifted(uint32_t(Base[I]), Turn));
    // While the master is selected, the RGB curves are dimmed: masking each byte to a multiple of
    // 4 and shifting right by 2 quarters every channel with no carry between them. For example, a
    // byte of 0xFF becomes 0x3F.
    FBoxes[0]->Model.SetCurveColor(I + 1, TColor(MasterSelected ? (C & 0xFCFCFC) >> 2 : C));
  }
  static const int32_t ModelColours[4] = {0xB0B0B0, 0xA0B0D0, 0xA0D0B0, 0xD0B0A0};
  for (int32_t I = 0; I < 4; ++I) FBoxes[1]->Model.SetCurveColor(I, TColor(ModelColours[I]));
  for (TCurveEditorWidget* B : FBoxes) B->update();
}

// The page is told of a mode change only once per new mode; FModeShown records the last mode
// passed on.
int32_t TCurvesView::FollowMode() {
  const int32_t Mode = FPage.CurveMode();
  if (Mode != FModeShown) {
    FPage.ModeChanged(Mode);
    FModeShown = Mode;
  }
  return Mode;
}

void TCurvesView::Sync() {
  TKromelSession& S = FPage.Session();
  const int32_t Mode = FollowMode();
  FSyncing = true;
  FMode->setCurrentIndex(Mode);
  // The preset's MasterBefore value is used directly as the list index.
  FOrder->setCurrentIndex(S.ReadPreset([](const TKromelPreset& P) { return P.RGBCurves->MasterBefore->Value; }));
  FSyncing = false;
  // The order list is shown for the modes below 3 (Normal, Uniform, Color) and for the 3-Way and
  // S/M/H modes.
  FOrder->setVisible(Mode < 3 || Mode == rcm3Way || Mode == rcmSMH);
  FSelectors[0]->SetItems(TranslatedItems(FPage.MRGBItems));
  if (FSelectors[0]->Index() != FPage.MRGBItemIndex) {
    FSelectors[0]->SetIndex(FPage.MRGBItemIndex);
    FBoxes[0]->Model.SetCurrentEnvelope(FPage.MRGBItemIndex);
  }
  for (int32_t I = 0; I < 4; ++I) {
    // Switch states are read from the session's radio groups of the same names; a missing group
    // leaves its switches unchanged.
    if (TRadioGroupControl* G = Group(S, "CurvesMRGBRadioGroup")) FSelectors[0]->SetSwitch(I, G->GetButtonSwitchState(I));
    if (TRadioGroupControl* G = Group(S, "SatLumRadioGroup")) FSelectors[1]->SetSwitch(I, G->GetButtonSwitchState(I));
  }
  // Wheel captions are set only in the two modes that show wheels.
  if (Mode == rcm3Way || Mode == rcmSMH)
    for (size_t I = 0; I < 3; ++I)
      if (auto* W = dynamic_cast<TColorWheelController*>(FWheels[I])) W->SetCaption(_(FPage.WheelCaptions[I].c_str()));
  if (FDepth != nullptr) FDepth->setToolTip(QString::fromStdString(FPage.BlendHint()));
  UpdateLineColours();
  SyncPickerControls();
  Arrange();
}

void TCurvesView::PresetEdited(const TPresetEdit& Edit) {
  // Records whether an edit is still in progress; LutCalculated uses this to defer histograms.
  FDragging = !Edit.Final();
  // Another page is shown: this one is brought up to date when it shows,
  // not at every move of a drag there; its model follows the curve mode.
  if (!isVisibleTo(window())) {
    FollowMode();
    return;
  }
  Sync();
  // FDepth comes from the binder as a QWidget, so it is cast before the value hint is shown.
  if (auto* Depth = dynamic_cast<TVelWidget*>(FDepth)) {
    // The blend bar says its position, under the pointer while it moves.
    if (!Edit.Final() && Depth->underMouse()) Depth->ShowValueHint(FPage.BlendHint());
  }
  if (FPage.WheelsVisible()) UpdateRingsRail();
  for (TCurveEditorWidget* B : FBoxes) B->update();
  // The histograms are remeasured only when an edit is final, the page is visible and they are
  // marked dirty.
  if (Edit.Final() && isVisible() && FPage.Session().Dirty.CurvesHistogramsDirty) RefreshHistograms();
}

void TCurvesView::LutCalculated(bool Succeeded) {
  // The extended curves key chord shows the hue and gamut bars.
  if (FHue != nullptr && FHue->isVisibleTo(this) != ExtendedCurves()) Arrange();
  if (!Succeeded || !isVisible() || !FPage.Session().Dirty.CurvesHistogramsDirty) return;
  if (!FDragging) {
    RefreshHistograms();
    return;
  }
  // Measuring the image after every move of a drag would hold the pointer
  // back: the histograms follow once the drag ends or rests.
  if (FHistogramTimer == nullptr) {
    FHistogramTimer = new QTimer(this);
    FHistogramTimer->setSingleShot(true);
    connect(FHistogramTimer, &QTimer::timeout, this, [this] {
      // Checks again, since the page may have been hidden or the histograms refreshed in the
      // meantime.
      if (isVisible() && FPage.Session().Dirty.CurvesHistogramsDirty) RefreshHistograms();
    });
  }
  FHistogramTimer->start(150);
}

// The histograms are only marked stale here; they are measured again on show or after a final
// edit.
void TCurvesView::SourceImageChanged() { FPage.Session().BackgroundStale(TBackground::CurvesHistograms); }

void TCurvesView::RefreshHistograms() {
  // Measured off the main thread; the boxes redraw when they arrive.
  QPointer<TCurvesView> Self(this);
  FPage.RequestHistograms([Self] {
    if (Self != nullptr) Self->UpdateBackgrounds();
  });
}

void TCurvesView::UpdateBackgrounds() {
  for (size_t B = 0; B < 2; ++B) {
    TCurveEditor& M = FBoxes[B]->Model;
    const int32_t W = M.GraphWidth, H = M.GraphHeight;
    // A box with no graph size yet is skipped.
    if (W <= 0 || H <= 0) continue;
    std::vector<float> Values = FPage.HistogramFor(TCurvesBox(B), M.CurrentEnvelope());
    // No data clears the background.
    if (Values.empty()) {
      M.Background = TRawBitmap();
      continue;
    }
    TSample32 Sample;
    Sample.Count = int64_t(Values.size());
    // The sample points into Values, which lives until the end of this iteration, past the
    // drawing.
    Sample.Data = Values.data();
    // At the screen's density: a 2x screen gets a histogram of its own pixels.
    const TPaintScale Scale = FBoxes[B]->PaintScale();
    M.Background.SetPixelFormat(pf32bit);
    // The bitmap is sized in device pixels by the box's paint scale, not in layout units.
    M.Background.SetSize(Scale.Length(W), Scale.Length(H));
    DrawDistributionCurve(Sample, M.Background, false);
    FBoxes[B]->update();
  }
}

void TCurvesView::showEvent(QShowEvent* Event) {
  TPageView::showEvent(Event);
  // A hidden page skips Sync in PresetEdited, so it is brought up to date here.
  Sync();
  // Histograms are also requested when they have never been measured, that is when the fourth list
  // is empty.
  if (FPage.Session().Dirty.CurvesHistogramsDirty || FPage.Histograms[3].empty()) RefreshHistograms();
}

void TCurvesView::resizeEvent(QResizeEvent* Event) {
  TPageView::resizeEvent(Event);
  Arrange();
  // The backgrounds follow the graph sizes that Arrange just changed.
  UpdateBackgrounds();
}

void TCurvesView::Arrange() {
  const int32_t Wd = width(), Ht = height();
  // The tool area below the boxes: the commands, the analysis options, the
  // targeted-adjustment type with the picker colour and, in the extended
  // curves mode, the hue and gamut bars, in rows of equal cells.
  const bool Extended = ExtendedCurves() && FHue != nullptr && FGamut != nullptr;
  // Cell order: commands, the four analysis and target options, the picker cell (a null
  // placeholder), then the hue and gamut bars.
  std::vector<QWidget*> Cells(FCommands.begin(), FCommands.end());
  for (QWidget* W : std::initializer_list<QWidget*>{FMethod, FMasked, FInverted, FModelTat}) Cells.push_back(W);
  if (FPage.PickerColourShown()) Cells.push_back(nullptr);  // the picker colour's controls
  if (Extended) {
    Cells.push_back(FHue);
    Cells.push_back(FGamut);
  }
  if (FHue != nullptr) FHue->setVisible(Extended);
  if (FGamut != nullptr) FGamut->setVisible(Extended);
  for (QLabel* Label : FBarLabels)
    if (Label != nullptr) Label->setVisible(Extended);
  // Cells of 104 px at least, wider where a command's caption needs it: the
  // tools column may take any width.
  int32_t Least = 104;
  for (const QPushButton* B : FCommands) Least = std::max(Least, B->fontMetrics().horizontalAdvance(B->text()) + 10);
  // At least 4 columns and cells at least 40 px wide. For example, width 530 with a 104 px minimum
  // gives 520/104 = 5 columns of 104.
  const int32_t Cols = std::max(4, (Wd - 10) / Least), CellW = std::max((Wd - 10) / Cols, 40);
  // A check box whose caption is longer than a cell (in some languages)
  // takes two; one that would not fit at the end of a row starts the next.
  struct TSlot {
    int32_t Col, Row, Span;
  };
  std::vector<TSlot> Slots;
  int32_t Col = 0, Row = 0;
  for (QWidget* Cell : Cells) {
    const int32_t Span =
        qobject_cast<QCheckBox*>(Cell) != nullptr && Cell->sizeHint().width() > CellW - 4 ? 2 : 1;
    // A cell that would pass the last column wraps to the next row.
    if (Col + Span > Cols) {
      Col = 0;
      ++Row;
    }
    Slots.push_back({Col, Row, Span});
    Col += Span;
  }
  // 28 px per row plus 8. For example, 12 cells in 5 columns fill rows 0 to 2, giving 92.
  const int32_t Rows = Cells.empty() ? 0 : Row + 1, ToolsH = Rows * 28 + 8;

  FStacked = TCurvesPage::Stacked(Wd, Ht);
  int32_t H = 0, W = Wd - 20, L = 0, T = 0;
  // Stacked: the boxes sit one above the other, each (Ht - ToolsH - 63)/2 high, the second 30 px
  // further down. Otherwise they sit side by side: for example, width 1000 gives W 980, halved to
  // 480, with the second box at L 500.
  if (FStacked) {
    H = (Ht - ToolsH - 63) / 2;
    T = H + 30;
  } else {
    H = Ht - ToolsH - 33;
    W = W / 2 - 10;
    L = W + 20;
  }
  // Boxes are never less than 40 high.
  H = std::max(H, 40);
  // The left column holds the resets, the menus and the two selectors.
  constexpr int32_t Left = 92;
  // The box loses the 92 px left column less 8, and is at least 60 wide.
  const int32_t BoxW = std::max(W - Left + 8, 60);
  // Luminance/saturation box.
  FBoxes[1]->setGeometry(Left, 29, BoxW, H);
  FSelectors[1]->setGeometry(Left, 4, BoxW, 22);
  FResets[1]->setGeometry(5, 4, 30, 22);
  FMenuButtons[1]->setGeometry(40, 4, 30, 22);
  // Master/RGB box, or the wheels in their modes.
  FBoxes[0]->setGeometry(L + Left, T + 29, BoxW, H);
  // The depth bar gives up room the selector's captions need.
  const int32_t DepthW =
      FDepth != nullptr ? std::clamp(BoxW - 4 - FSelectors[0]->NeededWidth() - 4, 50, 110) : 0;
  FSelectors[0]->setGeometry(L + Left, T + 4, BoxW - DepthW - 4, 22);
  if (FDepth != nullptr) FDepth->setGeometry(L + Left + BoxW - DepthW, T + 7, DepthW, 16);
  FResets[0]->setGeometry(L + 5, T + 4, 30, 22);
  FMenuButtons[0]->setGeometry(L + 40, T + 4, 30, 22);
  FMode->setGeometry(L + 4, T + 29, Left - 8, 22);
  FOrder->setGeometry(L + 4, T + 54, Left - 8, 22);
  for (TCurveEditorWidget* B : FBoxes) FitButtonCaptions(*B);
  // The wheels with their captions and the rings bar below them keep to
  // the box's place.
  const int32_t S = std::max(std::min(BoxW / 3, H - 44), 20);
  const bool Wheels = FPage.WheelsVisible();
  for (int32_t I = 0; I < 3; ++I)
    if (auto* Wheel = dynamic_cast<TColorWheelController*>(FWheels[size_t(I)])) {
      const QRect Place(L + Left + I * BoxW / 3, T + 29, S, S + 14);
      const TPaintScale Scale = Wheel->PaintScale();
      // The ring is redrawn only when it is shown and its place, its emptiness or the screen's
      // scale ratio changed.
      if (Wheels && (Wheel->geometry() != Place || Wheel->Background.Empty() ||
                     Wheel->Background.Ratio != Scale.Ratio)) {
        // The hue ring behind the dot, below the caption strip.
        TImage32 Ring;
        // The ring leaves 15 px of the widget's S+14 height for the caption strip.
        if (DrawColorWheelRing(Ring, Scale.Length(S), Scale.Length(S + 14 - 15)))
          Wheel->Background.Take(Ring, Scale.Ratio);
      }
      Wheel->setGeometry(Place);
      Wheel->setVisible(Wheels);
    }
  if (FRings != nullptr) {
    FRings->setGeometry(L + Left, T + S + 48, BoxW, 25);
    FRings->setVisible(Wheels);
    UpdateRingsRail();
  }
  // The master box is hidden while the wheels take its place.
  FBoxes[0]->setVisible(!Wheels);
  // The tool area.
  const int32_t Top = T + 29 + H + 8;
  for (size_t I = 0; I < Cells.size(); ++I) {
    const TSlot& Slot = Slots[I];
    // Each cell is 24 px high on a 28 px row and 4 px narrower than its span.
    const QRect Cell(5 + Slot.Col * CellW, Top + Slot.Row * 28, Slot.Span * CellW - 4, 24);
    if (Cells[I] == FHue || Cells[I] == FGamut) {
      // The bar after its caption.
      QLabel* Label = FBarLabels[Cells[I] == FHue ? 0 : 1];
      const int32_t LabelW = Label->fontMetrics().horizontalAdvance(Label->text()) + 6;
      Label->setGeometry(Cell.x(), Cell.y(), LabelW, Cell.height());
      // The bar fills the rest of the cell, inset 4 px at top and bottom.
      Cells[I]->setGeometry(Cell.adjusted(LabelW, 4, 0, -4));
      continue;
    }
    if (Cells[I] != nullptr) {
      Cells[I]->setGeometry(Cell);
      continue;
    }
    // "P", the colour and "L-", "L+" share their cell.
    const int32_t Q = Cell.width() / 4;
    FPickerSwitch->setGeometry(Cell.x(), Cell.y(), Q - 2, 24);
    FPickerShape->setGeometry(Cell.x() + Q, Cell.y(), Q - 2, 24);
    FPickerShape->Watch.SetBounds(Q - 2, 24);
    FNudge[0]->setGeometry(Cell.x() + 2 * Q, Cell.y(), Q - 2, 24);
    FNudge[1]->setGeometry(Cell.x() + 3 * Q, Cell.y(), Q - 2, 24);
  }
}

}  // namespace kromel
