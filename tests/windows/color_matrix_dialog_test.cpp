// The colour matrix dialog on the composition root: the lists fill the
// edits and the plot, the arrows step and typing makes a side "Custom"
// (the mixers' round trip through its window: app/color_matrix_window_test).
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include "engine/kromel_preset.h"
#include "platform/message_sink.h"
#include "widgets/dot_grid_editor_widget.h"
#include "windows/color_matrix_dialog.h"
#include "window_test_support.h"

namespace kromel::windows_test {
namespace {

constexpr int In = 0, Out = 1;
constexpr int SRGBRow = 1, ProPhotoRow = 6;

void Choose(QComboBox* Box, int Index) {
  Box->setCurrentIndex(Index);
  emit Box->activated(Index);
}

QStringList Texts(const TColorMatrixDialog& D, int Side) {
  QStringList L;
  for (const QLineEdit* E : D.Edits[size_t(Side)]) L << E->text();
  return L;
}

using ColorMatrixDialog = WindowTest;

TEST_F(ColorMatrixDialog, ListsEditsAndPlot) {
  BuildRoot();
  TColorMatrixModel Model;
  TColorMatrixDialog D(Root, Model);
  EXPECT_EQ(D.windowTitle(), "Create color matrix");
  EXPECT_EQ(D.PrimariesBox[In]->count(), PrimariesRowCount);
  EXPECT_EQ(D.PrimariesBox[In]->itemText(0), "Auto by image profile");
  EXPECT_EQ(D.WhiteBox[Out]->count(), WhiteChoiceCount);
  EXPECT_EQ(D.findChild<QLineEdit*>("OutputWhiteYEdit"), D.Edits[Out][meWhiteY]);
  D.Model.Sides[Out].Primaries = SRGBRow;
  D.show();
  // Shown: the output list's choice, and the input one (no mixer stored).
  EXPECT_EQ(Texts(D, Out).mid(0, 6), QStringList({"0.6400", "0.3300", "0.3000", "0.6000", "0.1500", "0.0600"}));
  EXPECT_EQ(D.WhiteBox[Out]->currentText(), "D65");
  Choose(D.PrimariesBox[In], ProPhotoRow);
  EXPECT_EQ(Texts(D, In).mid(0, 6), QStringList({"0.7347", "0.2653", "0.1596", "0.8404", "0.0366", "0.0001"}));
  EXPECT_EQ(D.WhiteBox[In]->currentText(), "D50");
  EXPECT_EQ(D.Edits[In][meWhiteX]->text(), "0.3457");
  // The plot's dots: column = primary, row = side, at x, y * 1000.
  const T2DEnvelopeDots& G = *D.Plot->Model.Grid;
  EXPECT_EQ(G.Dots[0][In].X, 735);
  EXPECT_EQ(G.Dots[2][In].Y, 0);
  EXPECT_EQ(G.Dots[1][Out].Y, 600);
  EXPECT_EQ(G.Dots[0][In].Color, 0x0000FF);
  EXPECT_TRUE(G.Dots[2][Out].Pinned);
  EXPECT_FALSE(D.Plot->isEnabled());

  // Up arrow on 0.6400 shows 0.6405; the input lists become "Custom".
  Choose(D.PrimariesBox[In], SRGBRow);
  QLineEdit* RedX = D.Edits[In][meRedX];
  EXPECT_EQ(RedX->text(), "0.6400");
  QTest::keyClick(RedX, Qt::Key_Up);
  EXPECT_EQ(RedX->text(), "0.6405");
  EXPECT_EQ(D.PrimariesBox[In]->currentText(), "Custom");
  EXPECT_EQ(D.WhiteBox[In]->currentText(), "Custom");
  EXPECT_EQ(D.Plot->Model.Grid->Dots[0][In].X, 640);  // 640.5 halves to even
  QTest::keyClick(RedX, Qt::Key_Down);
  QTest::keyClick(RedX, Qt::Key_Down);
  EXPECT_EQ(RedX->text(), "0.6395");
  // Typing on the output side leaves the input side's lists.
  Choose(D.PrimariesBox[In], ProPhotoRow);
  QLineEdit* BlueY = D.Edits[Out][meBlueY];
  BlueY->selectAll();
  QTest::keyClicks(BlueY, "0.08");
  EXPECT_EQ(D.Model.Sides[Out].Edits[meBlueY], "0.08");
  EXPECT_EQ(D.PrimariesBox[Out]->currentText(), "Custom");
  EXPECT_EQ(D.PrimariesBox[In]->currentIndex(), ProPhotoRow);
  EXPECT_EQ(D.Plot->Model.Grid->Dots[2][Out].Y, 80);
  // A separator line changes nothing.
  const QStringList Before = Texts(D, In);
  Choose(D.PrimariesBox[In], 11);
  EXPECT_EQ(Texts(D, In), Before);
}

// A mixer that stands for no input primaries is refused with a message:
// the input list's choice shows, never NaN.
TEST_F(ColorMatrixDialog, ADegenerateMixerShowsTheListsChoice) {
  BuildRoot();
  TColorMatrixModel Model;
  TColorMatrixDialog D(Root, Model);
  D.Model.Sides[In].Primaries = ProPhotoRow;
  D.Model.Sides[Out].Primaries = SRGBRow;
  D.Model.StoredMatrix = {{1, 0, 0, 0, 1, 0, 0, 0, 0}};
  THeadlessMessageSink& Sink = DefaultHeadlessSink();
  Sink.Clear();
  D.show();
  EXPECT_EQ(Sink.Messages().size(), 1u);
  EXPECT_EQ(D.PrimariesBox[In]->currentIndex(), ProPhotoRow);
  EXPECT_EQ(D.Edits[In][meRedX]->text(), "0.7347");
  for (int Side = 0; Side < 2; ++Side)
    for (const QString& T : Texts(D, Side)) EXPECT_FALSE(T.contains("nan", Qt::CaseInsensitive)) << T.toStdString();
}

}  // namespace
}  // namespace kromel::windows_test
