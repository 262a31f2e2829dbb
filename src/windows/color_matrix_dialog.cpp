/*
 * Builds the colour matrix dialog's widgets and keeps them in step with a TColorMatrixModel. Each
 * side, input and output, gets a primaries list, a white list, eight coordinate edits and a
 * daylight note, and a fixed 3×2 dot plot shows the primaries' chromaticities. User actions
 * (typing, a list choice, Up or Down in an edit) go to the model first. ShowModel then copies the
 * model's state back into every control and the plot, so the widgets hold no state of their own.
 * Showing the dialog calls Model.Show before ShowModel, and OK closes the dialog only when the
 * model can build a transform.
 */
#include "windows/color_matrix_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/kromel_preset.h"
#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "session/session_root.h"
#include "widgets/dot_grid_editor_widget.h"

namespace kromel {

namespace {

constexpr const char* SideNames[2] = {"Input", "Output"};
constexpr const char* EditNames[MatrixEditCount] = {"RedX",   "RedY",  "GreenX", "GreenY",
                                                    "BlueX",  "BlueY", "WhiteX", "WhiteY"};
// The plot's dot colours by primary: red, green, blue (0x00BBGGRR).
constexpr int32_t DotColours[3] = {0x0000FF, 0x008000, 0xFF0000};
constexpr int32_t PlotSize = 260;

}  // namespace

TColorMatrixDialog::TColorMatrixDialog(TSessionRoot& Root, TColorMatrixModel& Matrix, QWidget* Parent)
    : TKromelWindow(Root, N_("Create color matrix"), {}, Parent), Model(Matrix) {
  setObjectName("KromelColorMatrixDlg");
  Guard("KromelColorMatrixDlg.FormCreate", [&] {
    // The model asks for the view's image profile through this callback. It yields false when Root
    // has no ViewColour, and otherwise whatever ProfileChromaticities returns. Root is captured by
    // reference.
    Model.ImageProfile = [&Root](double (&P)[6], double (&W)[2]) {
      return Root.ViewColour != nullptr && ProfileChromaticities(Root.ViewColour->ImageProfile(), P, W);
    };
    auto* Grid = new QGridLayout();
    Grid->setHorizontalSpacing(8);
    const auto AddLabel = [&](const char* Text, int Row, int Col, int Span = 1,
                              Qt::Alignment Align = Qt::AlignLeft | Qt::AlignVCenter) {
      auto* L = new QLabel(this);
      SetTranslatedText(L, Text);
      Grid->addWidget(L, Row, Col, 1, Span, Align);
      return L;
    };
    AddLabel(N_("Input primaries"), 0, 1, 2);
    AddLabel(N_("Output primaries"), 0, 4, 2);
    const char* RowCaptions[] = {N_("Red"), N_("Green"), N_("Blue"), N_("White")};
    for (int Side = 0; Side < 2; ++Side) {
      // The sides sit in columns 1–2 and 4–5, with column 3 kept free as a spacer: side 0 gives
      // Col 1 and side 1 gives Col 4.
      const int Col = 1 + 3 * Side;
      auto* Primaries = new QComboBox(this);
      Primaries->setObjectName(QString("%1PrimariesComboBox").arg(SideNames[Side]));
      Primaries->setMaxVisibleItems(20);
      Grid->addWidget(Primaries, 1, Col, 1, 2);
      PrimariesBox[size_t(Side)] = Primaries;
      AddLabel("x", 2, Col, 1, Qt::AlignCenter);
      AddLabel("y", 2, Col + 1, 1, Qt::AlignCenter);
      auto* White = new QComboBox(this);
      White->setObjectName(QString("%1WhiteComboBox").arg(SideNames[Side]));
      for (const char* Caption : WhiteChoiceCaptions) AddTranslatedItem(White, Caption);
      Grid->addWidget(White, 6, Col, 1, 2);
      WhiteBox[size_t(Side)] = White;
      auto* Note = new QLabel(this);
      Note->setObjectName(QString("%1DaylightWhiteLabel").arg(SideNames[Side]));
      SetTranslatedText(Note, N_("y = 0: 5000 K daylight is used"));
      // Keeping the size while hidden holds the grid's row height fixed, so showing or hiding the
      // note in ShowModel does not shift the layout.
      QSizePolicy Keep = Note->sizePolicy();
      Keep.setRetainSizeWhenHidden(true);
      Note->setSizePolicy(Keep);
      Note->hide();
      Grid->addWidget(Note, 8, Col, 1, 2);
      DaylightNote[size_t(Side)] = Note;
      for (int32_t E = 0; E < MatrixEditCount; ++E) {
        auto* Edit = new QLineEdit("0.00", this);
        Edit->setObjectName(QString("%1%2Edit").arg(SideNames[Side], EditNames[E]));
        Edit->setMinimumWidth(72);
        // The filter sends Up and Down presses on each edit to eventFilter, which steps the value
        // through the model.
        Edit->installEventFilter(this);
        // Edits 0–5 (x,y pairs for red, green and blue) fill rows 3–5, two per row, and edits 6–7
        // (the white's x,y) go to row 7 under the white list. For example, E = 3 lands in row 3 +
        // 1 = 4, column Col + 1.
        Grid->addWidget(Edit, E < 6 ? 3 + E / 2 : 7, Col + E % 2);
        Edits[size_t(Side)][size_t(E)] = Edit;
        // textEdited fires only for typing, not for the setText calls in ShowModel, so refreshing
        // the edits does not feed back into the model.
        ConnectGuarded(Edit, &QLineEdit::textEdited, "KromelColorMatrixDlg.InputRedXEditChange",
                       [this, Side, E](const QString& Text) {
                         Model.EditTyped(Side, E, Text.toStdString());
                         ShowModel();
                       });
      }
      // activated fires only on a user's choice, so the setCurrentIndex calls in ShowModel cannot
      // loop back into SelectPrimaries or SelectWhite.
      ConnectGuarded(Primaries, &QComboBox::activated, "KromelColorMatrixDlg.InputPrimariesComboBoxChange",
                     [this, Side](int Index) {
                       Model.SelectPrimaries(Side, Index);
                       ShowModel();
                     });
      QObject::connect(White, &QComboBox::activated, this, [this, Side](int Index) {
        // The guard label carries the chosen white index.
        const std::string Name = "InputWhiteComboBoxChange: " + std::to_string(Index);
        Guard(Name.c_str(), [&] {
                Model.SelectWhite(Side, Index);
                ShowModel();
              });
      });
    }
    // Red, Green and Blue label rows 3–5 beside their edits, and White labels row 6 beside the
    // white lists.
    for (int R = 0; R < 4; ++R) AddLabel(RowCaptions[R], R < 3 ? 3 + R : 6, 0);
    Grid->setColumnMinimumWidth(3, 16);

    Plot = new TDotGridEditorWidget(this);
    Plot->setObjectName("XYDisplacementGridBox");
    // The plot only displays: brightness editing, moving and multi-select are off, and the widget
    // is disabled. Both axes span -100..900 at zoom 1000.
    TDotGridEditor& G = Plot->Model;
    G.AllowBrightnessEdit = false;
    G.AllowPointsMove = false;
    G.AllowMultiSelect = false;
    G.WrapColumns = true;
    G.SetMinX(-100);
    G.SetMaxX(900);
    G.SetMinY(-100);
    G.SetMaxY(900);
    G.ZoomX = G.ZoomY = 1000;
    // There are 3 columns, one per primary, and 2 rows, one per side, matching the Dots[C][Side]
    // indexing in ShowModel.
    G.SetGridSize(3, 2);
    G.CreateGrid();
    for (size_t C = 0; C < 3; ++C)
      for (size_t R = 0; R < 2; ++R) {
        TDotPoint& D = G.Grid->Dots[C][R];
        D.Color = DotColours[C];
        D.Pinned = true;
        D.Active = true;
      }
    Plot->setFixedSize(PlotSize, PlotSize);
    Plot->setEnabled(false);

    OkButton = new QPushButton(this);
    OkButton->setObjectName("OKButton");
    SetTranslatedText(OkButton, N_("OK"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(this);
    CancelButton->setObjectName("CancelButton");
    SetTranslatedText(CancelButton, N_("Cancel"));
    ConnectGuarded(OkButton, &QPushButton::clicked, "KromelColorMatrixDlg.OKButtonClick", [this] {
      // The transform itself is dropped here; only its success decides whether the dialog closes,
      // and on failure it stays open.
      TChannelMixerParams M;
      if (Model.Transform(M)) accept();
    });
    QObject::connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* Left = new QVBoxLayout();
    Left->addLayout(Grid);
    Left->addStretch(1);
    auto* Top = new QHBoxLayout();
    Top->addLayout(Left);
    Top->addSpacing(12);
    Top->addWidget(Plot, 0, Qt::AlignTop);
    auto* Buttons = new QHBoxLayout();
    Buttons->addStretch(1);
    Buttons->addWidget(OkButton);
    Buttons->addWidget(CancelButton);
    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Top);
    Layout->addStretch(1);
    Layout->addLayout(Buttons);

    // The lists are filled before the whites are set. On a first fill, currentIndex is -1, which
    // FillPrimariesComboBoxes turns into 0.
    FillPrimariesComboBoxes();
    for (QComboBox* W : WhiteBox) W->setCurrentIndex(0);
  });
}

void TColorMatrixDialog::FillPrimariesComboBoxes() {
  for (size_t Side = 0; Side < 2; ++Side) {
    QComboBox* Box = PrimariesBox[Side];
    // The selection is kept across the clear, so refilling on retranslation does not move it. An
    // unfilled box reports -1 and falls back to entry 0.
    const int Selected = Box->currentIndex();
    Box->clear();
    for (const TPrimariesRow& Row : PrimariesTable) {
      // Only the auto and custom rows with a non-empty name go through translation; every other
      // row name is shown as stored.
      if (Row.Name[0] != '\0' && (&Row == &PrimariesTable[PrimariesAutoRow] ||
                                  &Row == &PrimariesTable[PrimariesCustomRow]))
        AddTranslatedItem(Box, Row.Name);
      else
        Box->addItem(QString::fromUtf8(Row.Name));
    }
    Box->setCurrentIndex(Selected < 0 ? 0 : Selected);
  }
}

void TColorMatrixDialog::ShowModel() {
  for (size_t Side = 0; Side < 2; ++Side) {
    const TColorMatrixSide& S = Model.Sides[Side];
    PrimariesBox[Side]->setCurrentIndex(S.Primaries);
    WhiteBox[Side]->setCurrentIndex(S.White);
    for (size_t E = 0; E < size_t(MatrixEditCount); ++E) {
      const QString Text = QString::fromStdString(S.Edits[E]);
      // Text is set only when it differs, so the edit being typed in is not rewritten with the
      // same text after each keystroke.
      if (Edits[Side][E]->text() != Text) Edits[Side][E]->setText(Text);
    }
    DaylightNote[Side]->setVisible(Model.DaylightWhiteUsed(int32_t(Side)));
  }
  const auto Dots = Model.PlotDots();
  T2DEnvelopeDots& G = *Plot->Model.Grid;
  for (size_t Side = 0; Side < 2; ++Side)
    for (size_t C = 0; C < 3; ++C) {
      // Model dots come as [side][primary] and land in grid column C, row Side.
      G.Dots[C][Side].X = Dots[Side][C].X;
      G.Dots[C][Side].Y = Dots[Side][C].Y;
    }
  Plot->update();
}

void TColorMatrixDialog::Retranslate() {
  TKromelWindow::Retranslate();
  // The lists are refilled after the base retranslation so the translated entries take the new
  // language; the selected index survives.
  FillPrimariesComboBoxes();
}

void TColorMatrixDialog::showEvent(QShowEvent* Event) {
  TKromelWindow::showEvent(Event);
  Guard("KromelColorMatrixDlg.InputPrimariesComboBoxChange", [&] {
    // Model.Show runs on every showing before the controls are refreshed from the model.
    Model.Show();
    ShowModel();
  });
}

bool TColorMatrixDialog::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::KeyPress) {
    const int Key = static_cast<QKeyEvent*>(Event)->key();
    // Only Up and Down on one of the 16 edits are consumed (true stops the edit handling them): Up
    // steps +1 and Down -1. Any other key or object goes to the base filter.
    if (Key == Qt::Key_Up || Key == Qt::Key_Down)
      for (int Side = 0; Side < 2; ++Side)
        for (int32_t E = 0; E < MatrixEditCount; ++E)
          if (Edits[size_t(Side)][size_t(E)] == Watched) {
            Guard("KromelColorMatrixDlg.InputRedXEditKeyDown", [&] {
              Model.StepEdit(Side, E, Key == Qt::Key_Up ? 1 : -1);
              ShowModel();
            });
            return true;
          }
  }
  return TKromelWindow::eventFilter(Watched, Event);
}

}  // namespace kromel
