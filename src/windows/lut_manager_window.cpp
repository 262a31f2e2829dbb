/*
 * Implements the look manager, a tool window that shows the TLutManager model's thumbnails in a
 * scrolled grid, with a toolbar, a filter panel and a context menu. The window acts as the model's
 * view: it sets Model.View, gives the model its box size in FormResize, and the model calls back
 * through ThumbnailsChanged, FolderShown, ScrollIntoView and the timer methods. Widget handlers
 * pass clicks, keys and filter changes to the model, and most then rearrange and start Timer1,
 * whose ticks call Model.Tick until it returns false. Pictures are converted for the screen and
 * cached per thumbnail, keyed by the pointer of the picture they were made from.
 */
#include "windows/lut_manager_window.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

#include "colour/colour_managed.h"
#include "platform/qt/qt_bitmap.h"
#include "platform/qt/qt_translate.h"
#include "platform/raw_bitmap.h"
#include "platform/translate.h"
#include "session/session_root.h"
#include "session/window_models.h"
#include "widgets/vel_widget.h"

namespace kromel {

namespace {

// Height of the toolbar strip, and the width of the filter panel while it is shown.
constexpr int PanelHeight = 38;
constexpr int FilterWidth = 150;
constexpr uint32_t SelectedFrame = 0xFFFFFF, Frame = 0x505050;

QColor Rgb(uint32_t BGR) { return QColorOf(TColor(BGR)); }

}  // namespace

// The grid: every placed thumbnail in the visible band, painted from the
// model; presses, the hover view, hints and the thumbnail menu.
class TLutGridWidget : public QWidget {
 public:
  // Mouse tracking lets moves without a button update the hover picture. Strong focus lets the
  // grid take the keys, and the opaque attribute holds because paintEvent fills the whole
  // rectangle first.
  explicit TLutGridWidget(TLutManagerWindow& Window) : QWidget(&Window), FWindow(Window) {
    setObjectName("PreviewsScrollBox");
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    TLutManager& M = FWindow.Model;
    QPainter P(this);
    P.fillRect(rect(), Rgb(FWindow.BackColor));
    const int W = M.ThumbWidth, H = M.ThumbHeight;
    // A width this small means the model has not sized the thumbnails yet, so only the background
    // is painted.
    if (W <= 10) return;
    const QFontMetrics Metrics(font());
    for (size_t I = 0; I < M.Thumbs.size(); ++I) {
      const TLutThumb& T = M.Thumbs[I];
      if (!T.Visible) continue;
      // Thumb positions are in scroll space, and subtracting the scroll position gives widget
      // space. For example, Top 400 at scroll 300 is drawn at 100.
      const int Top = T.Top - M.ScrollPosition;
      // Thumbnails wholly above or below the widget are skipped, with the caption counted in their
      // height.
      if (Top + H + ThumbCaptionHeight < 0 || Top > height()) continue;
      const QRect Picture(T.Left, Top, W, H);
      // Four cases follow: a rendered picture, a library icon, a standard folder or file icon, and
      // otherwise a black box.
      if (T.Rendered && T.Picture != nullptr) {
        P.drawImage(Picture, FWindow.ThumbnailImage(int32_t(I)));
        // The hover picture is drawn only over the hovered, rendered thumbnail with a real tag,
        // and never over folder items.
        if (FWindow.HoverTag == T.Tag && T.Tag >= 0 && !IsLutFolderItem(M.LutItems[I])) {
          // The picture without the LUT, inside the frame, at its own density.
          const QImage Hover = FWindow.HoverImage();
          // The source height is cut to H - 2 in device pixels, so the picture stays inside the
          // one-pixel frame.
          P.drawImage(QPoint(T.Left + 1, Top + 1), Hover,
                      QRect(0, 0, Hover.width(), std::min(Hover.height(), M.DevicePixels(H - 2))));
        }
      } else if (T.Icon == TThumbIcon::Library && T.IconPicture != nullptr) {
        P.fillRect(Picture, Rgb(FWindow.BackColor));
        const QImage Icon = FWindow.IconImage(int32_t(I));
        const int IW = T.IconPicture->Width, IH = T.IconPicture->Height;
        // Example: with a 150 by 100 thumbnail and a 300 by 300 icon, SH is 150, which is over
        // 100. SH then becomes 100, SW becomes 100, and X becomes 25 to centre it.
        if (IW > W) {
          // Wider than the thumbnail: as wide, or as high when that is too high.
          int SW = W, SH = IH * W / IW, X = 0;
          if (SH > H) {
            SH = H;
            SW = IW * H / IH;
            X = (W - SW) / 2;
          }
          P.drawImage(QRect(T.Left + X, Top, SW, SH), Icon);
        } else {
          // An icon no wider than the thumbnail is drawn at its own size, centred across and set a
          // fifth of the spare height down.
          P.drawImage(QPoint(T.Left + (W - IW) / 2, Top + (H - IH) / 5), Icon);
        }
      } else if (T.Icon != TThumbIcon::None) {
        P.fillRect(Picture, Rgb(FWindow.BackColor));
        // The side is the smallest of 64, a third of the width and half of the height, but never
        // under 16. For 150 by 100 that gives 50; a 30-wide thumbnail gives 16.
        const int Side = std::max(16, std::min({64, W / 3, H / 2}));
        StandardIcon(T.Icon == TThumbIcon::Folder)
            .paint(&P, QRect(T.Left + (W - Side) / 2, Top + (H - 4) / 2 - Side / 2, Side, Side));
      } else {
        P.fillRect(Picture, Qt::black);
      }
      // The frame: white round the selection, grey round the others.
      P.setPen(Rgb(T.Tag >= 0 && T.Tag == M.SelectedIndex ? SelectedFrame : Frame));
      P.setBrush(Qt::NoBrush);
      // The frame goes round both the picture and the caption. The minus 1 keeps the one-pixel
      // pen's right and bottom lines inside the thumbnail.
      P.drawRect(QRect(T.Left, Top, W - 1, H + ThumbCaptionHeight - 1));
      P.setPen(Rgb(FWindow.TextColor));
      const QRect Caption(T.Left + 3, Top + H, W - 6, ThumbCaptionHeight);
      // Long captions are shortened in the middle to fit the caption's width.
      P.drawText(Caption, Qt::AlignCenter,
                 Metrics.elidedText(QString::fromStdString(LutItemCaption(M.LutItems[I])), Qt::ElideMiddle,
                                    Caption.width()));
    }
  }

  // The tag of the thumbnail under the point, or -1 when there is none.
  int32_t TagAt(const QPoint& At) const {
    const TLutManager& M = FWindow.Model;
    const int32_t I = M.ThumbnailAt(At.x(), At.y());
    return I < 0 ? -1 : M.Thumbs[size_t(I)].Tag;
  }
  int32_t IndexAt(const QPoint& At) const { return FWindow.Model.ThumbnailAt(At.x(), At.y()); }

  void mousePressEvent(QMouseEvent* E) override {
    setFocus();
    // -2 marks a press that was not a left press, so no release can match it. -1 is a left press
    // on no thumbnail, which the I >= 0 test below rejects.
    FPressed = E->button() == Qt::LeftButton ? IndexAt(E->position().toPoint()) : -2;
  }
  void mouseReleaseEvent(QMouseEvent* E) override {
    if (E->button() != Qt::LeftButton) return;
    const int32_t I = IndexAt(E->position().toPoint());
    const bool Same = I == FPressed;
    FPressed = -2;
    // Qt sends press, release, double click and then release. Swallowing that last release keeps a
    // double click from also acting as a click.
    if (FDouble) {  // the release of a double click
      FDouble = false;
      return;
    }
    // A click counts only when the press and the release land on the same thumbnail.
    if (Same && I >= 0) FWindow.ImageClick(FWindow.Model.Thumbs[size_t(I)].Tag, E->modifiers());
  }
  void mouseDoubleClickEvent(QMouseEvent* E) override {
    if (E->button() != Qt::LeftButton) return;
    const int32_t I = IndexAt(E->position().toPoint());
    FDouble = true;
    if (I >= 0) FWindow.ImageDblClick(FWindow.Model.Thumbs[size_t(I)].Tag, E->modifiers());
  }
  void mouseMoveEvent(QMouseEvent* E) override {
    const int32_t I = IndexAt(E->position().toPoint());
    int32_t Hover = -1;
    // Only rendered thumbnails hover. The grid repaints only when the hovered tag changes.
    if (I >= 0 && FWindow.Model.Thumbs[size_t(I)].Rendered) Hover = FWindow.Model.Thumbs[size_t(I)].Tag;
    if (Hover != FWindow.HoverTag) {
      FWindow.HoverTag = Hover;
      update();
    }
  }
  void leaveEvent(QEvent*) override {
    if (FWindow.HoverTag != -1) {
      FWindow.HoverTag = -1;
      update();
    }
  }
  void contextMenuEvent(QContextMenuEvent* E) override {
    const int32_t I = IndexAt(E->pos());
    if (I >= 0) FWindow.ShowThumbnailMenu(FWindow.Model.Thumbs[size_t(I)].Tag, E->globalPos());
  }
  void wheelEvent(QWheelEvent* E) override {
    QScrollBar* Bar = FWindow.PreviewsScrollBar;
    // One wheel notch gives an angleDelta of 120, which moves a third of a row step. With RowStep
    // 180 that is 60 pixels. The scroll bar clamps the value, and its valueChanged handler moves
    // the model.
    Bar->setValue(Bar->value() - E->angleDelta().y() * std::max(1, FWindow.Model.Grid.RowStep) / 360);
  }
  bool event(QEvent* E) override {
    // A style change drops the cached icons, so StandardIcon fetches them again from the new
    // style.
    if (E->type() == QEvent::StyleChange) FIcons = {};
    if (E->type() == QEvent::ToolTip) {
      auto* Help = static_cast<QHelpEvent*>(E);
      const int32_t I = IndexAt(Help->pos());
      if (I >= 0 && !FWindow.Model.Thumbs[size_t(I)].Hint.empty())
        QToolTip::showText(Help->globalPos(), FWindow.ThumbnailToolTip(I), this);
      else
        QToolTip::hideText();
      // Every tooltip event is taken here; over a thumbnail with no hint, any shown tip is hidden.
      return true;
    }
    return QWidget::event(E);
  }

 private:
  // The style's folder or file icon, made once: the style reads its
  // picture files at every call.
  const QIcon& StandardIcon(bool Folder) {
    // Slot 0 holds the folder icon and slot 1 the file icon.
    QIcon& I = FIcons[Folder ? 0 : 1];
    if (I.isNull()) I = style()->standardIcon(Folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    return I;
  }

  TLutManagerWindow& FWindow;
  int32_t FPressed = -2;
  bool FDouble = false;
  std::array<QIcon, 2> FIcons;  // folder, file
};

TLutManagerWindow::TLutManagerWindow(TSessionRoot& Root, TLookManagerModel& Model, QWidget* Parent)
    : TLutManagerWindow(Root, Parent) {
  FWindowModel = &Model;
  ExperimentalMode = [&Model] { return Model.ExperimentalMode(); };
}

bool TLutManagerWindow::ModelBegun() {
  // Without a window model the form shows as it is.
  if (FWindowModel == nullptr) return true;
  if (Library() == nullptr)
    if (std::unique_ptr<TLutLibrary> L = FWindowModel->MakeLibrary()) SetLibrary(std::move(L));
  const std::string& F = FWindowModel->Folder;
  // The folder is given a trailing slash, so "Luts" becomes "Luts/". An empty folder leaves the
  // current one and the window hidden.
  if (!F.empty()) OpenFolder(F.back() == '/' ? F : F + "/");
  return true;
}

TLutManagerWindow::TLutManagerWindow(TSessionRoot& Root, QWidget* Parent)
    : TKromelWindow(Root, N_("Look Manager"), "LookManager", Parent,
                    Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint),
      Model(*Root.Presets) {
  setObjectName("KromelLutManagerForm");
  setMinimumSize(330, 330);
  // The model's callbacks go to this window; the destructor clears the link first.
  Model.View = this;
  BuildToolBar();
  BuildFilterPanel();
  PreviewsScrollBox = new TLutGridWidget(*this);
  PreviewsScrollBar = new QScrollBar(Qt::Vertical, this);
  PreviewsScrollBar->setObjectName("PreviewsScrollBar");
  PreviewsScrollBar->setTracking(true);
  // The scroll bar drives Model.ScrollPosition. SyncScrollBar blocks its signals when it sets the
  // value from the model, so this handler runs only for scrolling by the user or the wheel.
  ConnectGuarded(PreviewsScrollBar, &QScrollBar::valueChanged, "PreviewsScrollBoxScroll", [this](int V) {
    Model.ScrollPosition = V;
    PreviewsScrollBox->update();
    // What comes into view is rendered next.
    Model.RenderPending();
  });
  BuildMenu();
  UpdateLibraryGlyph();
  Timer1 = new QTimer(this);
  Timer1->setInterval(100);
  ConnectGuarded(Timer1, &QTimer::timeout, "LutManager Timer", [this] {
    // Ticks every 100 ms while the model has work. The timer stops itself when Tick returns false,
    // and StartTimer or showEvent restart it.
    if (!Model.Tick()) Timer1->stop();
  });
  resize(860, 620);
  // A hidden window gets its resize event only when shown, so the layout and the model's box size
  // are set here directly.
  FormResize();
}

TLutManagerWindow::~TLutManagerWindow() {
  Model.View = nullptr;
  // The widgets go first, while the model their handlers reach is still
  // here: a dialog destroyed while shown hides, and the focus leaving the
  // folder box would finish its edit into a destroyed model (the pointer
  // leaving the grid would reach it too).
  qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
  // Answers still on their way find no library to reach the model.
  Model.Library = nullptr;
  // The library is owned here. The model's raw pointer is cleared just above, before the object
  // goes.
  FLibrary.reset();
  // Called here because the base destructor runs only after Model and the other members are gone.
  // Session notifications such as SourceImageChanged must stop while they still exist.
  EndSubscription();
}

void TLutManagerWindow::BuildToolBar() {
  LUTManagerPanel = new QWidget(this);
  LUTManagerPanel->setObjectName("LUTManagerPanel");
  auto* Row = new QHBoxLayout(LUTManagerPanel);
  Row->setContentsMargins(4, 4, 4, 4);
  Row->setSpacing(3);
  // SP_CustomBase stands for "no standard icon": such buttons show Text instead.
  const auto Button = [&](const char* Name, QStyle::StandardPixmap Icon, const char* Text, const char* Hint) {
    auto* B = new QToolButton(LUTManagerPanel);
    B->setObjectName(Name);
    if (Icon != QStyle::SP_CustomBase)
      B->setIcon(style()->standardIcon(Icon));
    else
      B->setText(QString::fromUtf8(Text));
    B->setAutoRaise(true);
    B->setFixedSize(28, 28);
    SetTranslatedToolTip(B, Hint);
    Row->addWidget(B);
    return B;
  };
  ThumbnailZoomInGlyphSwitch = Button("ThumbnailZoomInGlyphSwitch", QStyle::SP_CustomBase, "+", N_("Larger thumbnails"));
  ThumbnailZoomOutGlyphSwitch = Button("ThumbnailZoomOutGlyphSwitch", QStyle::SP_CustomBase, "\u2212", N_("Smaller thumbnails"));
  FilterLUTsGlyphSwitch = Button("FilterLUTsGlyphSwitch", QStyle::SP_FileDialogDetailedView, "", N_("Filter LUTs by properties"));
  // Checkable, so it toggles the filter panel rather than acting once.
  FilterLUTsGlyphSwitch->setCheckable(true);
  HomeFolderGlyphSwitch = Button("HomeFolderGlyphSwitch", QStyle::SP_DirHomeIcon, "", N_("Go to home preset folder"));
  FavoriteFolderGlyphSwitch = Button("FavoriteFolderGlyphSwitch", QStyle::SP_CustomBase, "\u2605",
                                     N_("Go to favorite 3DLUT folder. Shift-Click to set Favorite folder"));
  FolderUpGlyphSwitch = Button("FolderUpGlyphSwitch", QStyle::SP_FileDialogToParent, "", N_("Go to the parent folder"));
  LUTStorageGlyphSwitch = Button("LUTStorageGlyphSwitch", QStyle::SP_DriveNetIcon, "", N_("Open Online Huevault"));
  // Hidden at first; UpdateLibraryGlyph decides whether it shows.
  LUTStorageGlyphSwitch->hide();
  LutManagerVelSettingsDirectorySelector = new QLineEdit(LUTManagerPanel);
  LutManagerVelSettingsDirectorySelector->setObjectName("LutManagerVelSettingsDirectorySelector");
  // Stretch 1 gives the folder box the spare width of the row.
  Row->addWidget(LutManagerVelSettingsDirectorySelector, 1);
  BrowseFolderButton = new QToolButton(LUTManagerPanel);
  BrowseFolderButton->setObjectName("BrowseFolderButton");
  BrowseFolderButton->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  BrowseFolderButton->setAutoRaise(true);
  BrowseFolderButton->setFixedSize(28, 28);
  Row->addWidget(BrowseFolderButton);
  QuickSearchEdit = new QLineEdit(LUTManagerPanel);
  QuickSearchEdit->setObjectName("QuickSearchEdit");
  QuickSearchEdit->setPlaceholderText(TranslatedText(N_("Search...")));
  QuickSearchEdit->setClearButtonEnabled(true);
  Row->addWidget(QuickSearchEdit);

  ConnectGuarded(ThumbnailZoomInGlyphSwitch, &QToolButton::clicked, "ThumbnailZoomInGlyphSwitchClick",
                 [this] { Zoom(true); });
  ConnectGuarded(ThumbnailZoomOutGlyphSwitch, &QToolButton::clicked, "ThumbnailZoomInGlyphSwitchClick",
                 [this] { Zoom(false); });
  ConnectGuarded(FilterLUTsGlyphSwitch, &QToolButton::toggled, "FilterLUTsGlyphSwitchChange", [this](bool On) {
    FilterPanel->setVisible(On);
    // The filter flag follows the toggle. FormResize moves the grid right by FilterWidth or back,
    // and the thumbnails are then arranged for the new box.
    Model.Filters.Enabled = On;
    FormResize();
    Model.ArrangeImages(false);
    StartTimer();
  });
  ConnectGuarded(HomeFolderGlyphSwitch, &QToolButton::clicked, "HomeFolderGlyphSwitchClick",
                 [this] { Model.SetFolder(""); });
  ConnectGuarded(FavoriteFolderGlyphSwitch, &QToolButton::clicked, "FavoriteFolderGlyphSwitchClick", [this] {
    // The clicked signal carries no modifiers, so they are read at click time. Shift and Ctrl are
    // passed to FavoriteFolder.
    const Qt::KeyboardModifiers Mods = QApplication::queryKeyboardModifiers();
    Model.FavoriteFolder(Mods & Qt::ShiftModifier, Mods & Qt::ControlModifier);
  });
  ConnectGuarded(FolderUpGlyphSwitch, &QToolButton::clicked, "FolderUpGlyphSwitchClick", [this] { Model.FolderUp(); });
  ConnectGuarded(LUTStorageGlyphSwitch, &QToolButton::clicked, "LUTStorageGlyphSwitchClick", [this] {
    Model.OpenOnline();
    StartTimer();
  });
  ConnectGuarded(LutManagerVelSettingsDirectorySelector, &QLineEdit::editingFinished,
                 "LutManagerVelSettingsDirectorySelectorChange", [this] {
                   // While the model holds ArrangeLock, a finished edit does not change the
                   // folder.
                   if (Model.ArrangeLock > 0) return;
                   Model.SetFolder(LutManagerVelSettingsDirectorySelector->text().toStdString());
                 });
  ConnectGuarded(BrowseFolderButton, &QToolButton::clicked, "LutManagerVelSettingsDirectorySelectorChange", [this] {
    const QString Folder = QFileDialog::getExistingDirectory(this, QString(),
                                                             QString::fromStdString(Model.CurrentFolder));
    // An empty result means the dialog was cancelled. A chosen folder gets a trailing slash.
    if (!Folder.isEmpty()) Model.SetFolder(Folder.toStdString() + "/");
  });
  ConnectGuarded(QuickSearchEdit, &QLineEdit::textChanged, "QuickSearchEditChange", [this](const QString& Text) {
    // Each keystroke filters the grid again.
    Model.SearchText = Text.toStdString();
    Model.ArrangeImages(false);
    StartTimer();
  });
  // Keys typed in both edits pass through eventFilter first.
  QuickSearchEdit->installEventFilter(this);
  LutManagerVelSettingsDirectorySelector->installEventFilter(this);
}

void TLutManagerWindow::BuildFilterPanel() {
  FilterPanel = new QScrollArea(this);
  FilterPanel->setObjectName("FilterPanel");
  FilterPanel->setWidgetResizable(true);
  FilterPanel->setFrameShape(QFrame::NoFrame);
  // The panel has the fixed width FilterWidth, so it never scrolls sideways.
  FilterPanel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* Inner = new QWidget(FilterPanel);
  auto* Column = new QVBoxLayout(Inner);
  Column->setContentsMargins(4, 2, 4, 4);
  Column->setSpacing(2);
  InputLogComboBox = new QComboBox(Inner);
  InputLogComboBox->setObjectName("InputLogComboBox");
  SetTranslatedToolTip(InputLogComboBox, N_("Input curve for filtering LUTs"));
  // Filled once here; Retranslate rebuilds the list in the new language.
  for (const std::string& Item : Model.Filters.InputLogItems) InputLogComboBox->addItem(QString::fromStdString(Item));
  Column->addWidget(InputLogComboBox);
  ConnectGuarded(InputLogComboBox, &QComboBox::currentIndexChanged, "InputLogComboBoxChange", [this](int I) {
    // currentIndexChanged gives -1 when the box is emptied, and that is taken as the first item.
    Model.Filters.InputLog = std::max(0, I);
    FiltersChanged();
  });
  // These names follow the order of TLutFilterList, one for each of the LutFilterListCount lists.
  const char* const Names[LutFilterListCount] = {"FilterSaturationListBox", "FilterSkinToneListBox",
                                                 "FilterSkinLightnessListBox", "FilterCastListBox",
                                                 "FilterContrastListBox", "FilterHueChangesListBox",
                                                 "FilterColorsListBox"};
  const int RowHeight = QFontMetrics(font()).height() + 2;
  for (int32_t L = 0; L < LutFilterListCount; ++L) {
    auto* Label = new QLabel(Inner);
    SetTranslatedText(Label, LutFilterLabel(TLutFilterList(L)));
    Label->setWordWrap(true);
    FilterLabels[size_t(L)] = Label;
    Column->addWidget(Label);
    auto* List = new QListWidget(Inner);
    List->setObjectName(Names[L]);
    List->setSelectionMode(QAbstractItemView::MultiSelection);
    List->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    List->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const std::vector<const char*>& Items = LutFilterItems(TLutFilterList(L));
    for (const char* Item : Items) {
      // Colour items keep their text as given. Every other list is translated.
      auto* It = new QListWidgetItem(L == flColors ? QString::fromLatin1(Item) : TranslatedText(Item), List);
      It->setSizeHint(QSize(L == flColors ? 30 : 100, RowHeight));
    }
    int Rows = int(Items.size());
    if (L == flColors) {
      // Four columns, one an amount: x - 1 +, each down the six colours.
      List->setFlow(QListView::TopToBottom);
      List->setWrapping(true);
      List->setResizeMode(QListView::Adjust);
      // Each cell is 32 wide, and wrapping after the six rows set below lays the items out in
      // columns.
      List->setGridSize(QSize(32, RowHeight));
      Rows = 6;
    }
    // The height is fixed to the rows plus the frame, so the list never scrolls. For example, 6
    // rows of 16 pixels with a 1-pixel frame gives 96 + 2 + 2 = 100.
    List->setFixedHeight(Rows * RowHeight + 2 * List->frameWidth() + 2);
    FilterLists[size_t(L)] = List;
    Column->addWidget(List);
    // The selection of each item is copied into its Filters.Selected slot, up to the shorter of
    // the list and the vector.
    ConnectGuarded(List, &QListWidget::itemSelectionChanged, "FilterSaturationListBoxClick", [this, L, List] {
      std::vector<bool>& Selected = Model.Filters.Selected[size_t(L)];
      for (int I = 0; I < List->count() && size_t(I) < Selected.size(); ++I)
        Selected[size_t(I)] = List->item(I)->isSelected();
      FiltersChanged();
    });
  }
  ResetGridButton = new QPushButton(Inner);
  ResetGridButton->setObjectName("ResetGridButton");
  SetTranslatedText(ResetGridButton, N_("Reset"));
  Column->addWidget(ResetGridButton);
  Column->addStretch(1);
  ConnectGuarded(ResetGridButton, &QPushButton::clicked, "ResetGridButtonClick", [this] {
    for (QListWidget* List : FilterLists) {
      // Blocking the signals stops each list from reporting its own change. Filters are reset and
      // applied once, after all lists are cleared.
      const QSignalBlocker Block(List);
      List->clearSelection();
    }
    Model.Filters.Reset();
    FiltersChanged();
  });
  FilterPanel->setWidget(Inner);
  // Hidden until the filter toggle shows it.
  FilterPanel->hide();
}

void TLutManagerWindow::BuildMenu() {
  LutPopupMenu = new QMenu(this);
  LutPopupMenu->setObjectName("LutPopupMenu");
  const auto Item = [&](const char* Name, const char* Text) {
    auto* A = new QAction(this);
    A->setObjectName(Name);
    SetTranslatedText(A, Text);
    LutPopupMenu->addAction(A);
    return A;
  };
  Open1 = Item("Open1", N_("Open"));
  LoadasExtLUT1 = Item("LoadasExtLUT1", N_("Load as Ext. LUT"));
  ResetandloadasExtLUT1 = Item("ResetandloadasExtLUT1", N_("Reset and load as Ext. LUT"));
  MenuLookManagerExplore = Item("MenuLookManagerExplore", N_("Explore..."));
  Deletefile1 = Item("Deletefile1", N_("Delete file"));
  Updatewithcurrentsettings1 = Item("Updatewithcurrentsettings1", N_("Update with current settings"));
  // Left disabled: overwriting a LUT file with the current grade is not offered.
  Updatewithcurrentsettings1->setEnabled(false);
  // PopupTag is set by ShowThumbnailMenu before the menu opens, and every action acts on that tag.
  ConnectGuarded(Open1, &QAction::triggered, "ImageClick", [this] { ImageClick(PopupTag, Qt::NoModifier); });
  ConnectGuarded(LoadasExtLUT1, &QAction::triggered, "ImageClick", [this] {
    Model.LoadAsExternal(PopupTag, true);
    // Focus goes back to the grid so the keys walk the thumbnails again.
    PreviewsScrollBox->setFocus();
  });
  ConnectGuarded(ResetandloadasExtLUT1, &QAction::triggered, "ImageClick", [this] {
    Model.LoadAsExternal(PopupTag, false);
    PreviewsScrollBox->setFocus();
  });
  ConnectGuarded(MenuLookManagerExplore, &QAction::triggered, "MenuLookManagerExploreClick",
                 [this] { Model.Explore(PopupTag); });
  ConnectGuarded(Deletefile1, &QAction::triggered, "DeleteLUT", [this] { Model.DeleteLUT(PopupTag, true); });
}

// ---- layout

void TLutManagerWindow::FormResize() {
  // The filter panel is always laid out at FilterWidth and shows only while toggled. The grid
  // starts at Filter: at width 860 with the panel shown, the grid spans from 150 to 860 minus the
  // scroll bar.
  const int Filter = FilterLUTsGlyphSwitch->isChecked() ? FilterWidth : 0;
  const int W = width(), H = height();
  LUTManagerPanel->setGeometry(0, 0, W, PanelHeight);
  FilterPanel->setGeometry(0, PanelHeight, FilterWidth, H - PanelHeight);
  const int Bar = PreviewsScrollBar->sizeHint().width();
  PreviewsScrollBox->setGeometry(Filter, PanelHeight, W - Filter - Bar, H - PanelHeight - 1);
  PreviewsScrollBar->setGeometry(W - Bar, PanelHeight, Bar, H - PanelHeight - 1);
  const int SearchLeft = QuickSearchEditLeft(W);
  // The search box fills the row from QuickSearchEditLeft to 7 pixels before the edge, but is
  // never narrower than 60.
  QuickSearchEdit->setFixedWidth(std::max(60, W - SearchLeft - 7));
  Model.BoxWidth = PreviewsScrollBox->width();
  Model.BoxHeight = PreviewsScrollBox->height();
  // The model gets the grid's new size before it arranges, so rows and columns fit the box.
  Model.ArrangeImages(false);
}

void TLutManagerWindow::resizeEvent(QResizeEvent* Event) {
  TKromelWindow::resizeEvent(Event);
  Guard("FormResize", [&] { FormResize(); });
}

void TLutManagerWindow::SyncScrollBar() {
  const int Page = std::max(1, PreviewsScrollBox->height());
  const QSignalBlocker Block(PreviewsScrollBar);
  // The maximum is the content height less one page. For example, ScrollRange 1500 in a 580-high
  // box gives 920, and content shorter than the box gives 0.
  PreviewsScrollBar->setRange(0, std::max(0, Model.ScrollRange - Page));
  PreviewsScrollBar->setPageStep(Page);
  PreviewsScrollBar->setSingleStep(std::max(1, Model.Grid.RowStep / 4));
  // The position is clamped to the new range and set with signals blocked, so the valueChanged
  // handler does not run again.
  Model.ScrollPosition = std::clamp(Model.ScrollPosition, 0, PreviewsScrollBar->maximum());
  PreviewsScrollBar->setValue(Model.ScrollPosition);
}

void TLutManagerWindow::FiltersChanged() {
  Model.ArrangeImages(false);
  StartTimer();
}

// ---- model events

bool TLutManagerWindow::Visible() const { return isVisible(); }

void TLutManagerWindow::ThumbnailsChanged() {
  // The model calls this after it changes the arrangement or the pictures; the scroll range
  // follows before the repaint.
  SyncScrollBar();
  PreviewsScrollBox->update();
}

void TLutManagerWindow::FolderShown(const std::string& Folder) {
  const QSignalBlocker Block(LutManagerVelSettingsDirectorySelector);
  // An empty folder is shown as the home folder. Signals are blocked so that setting the text does
  // not count as the user's edit.
  LutManagerVelSettingsDirectorySelector->setText(QString::fromStdString(Folder.empty() ? Model.HomeFolder : Folder));
}

void TLutManagerWindow::ScrollIntoView(int32_t Index) {
  if (Index < 0 || size_t(Index) >= Model.Thumbs.size()) return;
  const TLutThumb& T = Model.Thumbs[size_t(Index)];
  const int Bottom = T.Top + Model.ThumbHeight + ThumbCaptionHeight;
  int Pos = Model.ScrollPosition;
  // The top is tested first, then the bottom. A thumbnail taller than the box therefore ends with
  // its bottom at the box's bottom. Example: Top 900, bottom 1020, box 580 and scroll 0 give 440.
  if (T.Top < Pos) Pos = T.Top;
  if (Bottom > Pos + PreviewsScrollBox->height()) Pos = Bottom - PreviewsScrollBox->height();
  Model.ScrollPosition = std::max(0, Pos);
  SyncScrollBar();
  PreviewsScrollBox->update();
}

void TLutManagerWindow::StartTimer() {
  // The timer runs only while the window shows; hideEvent stops it and showEvent starts it.
  if (isVisible()) Timer1->start();
}

void TLutManagerWindow::StopTimer() { Timer1->stop(); }

void TLutManagerWindow::Close() { close(); }

void TLutManagerWindow::SetLibrary(std::unique_ptr<TLutLibrary> Library) {
  // The model gets a raw pointer while the window keeps ownership.
  Model.Library = Library.get();
  FLibrary = std::move(Library);
}

void TLutManagerWindow::UpdateLibraryGlyph() {
  // ExperimentalMode is set only by the constructor that takes a window model; otherwise it is
  // empty and counts as false.
  const bool Experimental = ExperimentalMode && ExperimentalMode();
  LUTStorageGlyphSwitch->setVisible(Experimental || !Root().Settings.Preferences.OnlineLibraryUrl.empty());
}

QString TLutManagerWindow::ThumbnailToolTip(int32_t Index) const {
  // Returns an empty string when the index is out of range or the thumb has no hint.
  if (Index < 0 || size_t(Index) >= Model.Thumbs.size() || Model.Thumbs[size_t(Index)].Hint.empty()) return {};
  // Escaped and kept in its lines: a library's description is text, whatever it holds.
  return "<p style='white-space:pre'>" + QString::fromStdString(Model.Thumbs[size_t(Index)].Hint).toHtmlEscaped() +
         "</p>";
}

const TImage64* TLutManagerWindow::MainImage() const {
  const TKromelSession* S = Session();
  // Null when there is no session, no pixels or a zero width.
  return S != nullptr && S->Image.Pixels != nullptr && S->Image.Width > 0 ? &S->Image : nullptr;
}

void TLutManagerWindow::SourceImageChanged() {
  // A hidden window only notes the change, and showEvent loads the new image.
  if (!isVisible()) {
    Model.ImageChanged = true;
    return;
  }
  Model.SetImage(MainImage());
  Model.ArrangeImages(false);
  Model.RenderPending();
  PreviewsScrollBox->update();
}

// ---- pictures

QImage TLutManagerWindow::Through(const TImage32& Image, int32_t Width) {
  QImage Q = ScreenImage(Image);
  // Keeps the first Width columns, at least 1. HoverImage uses this to drop pixels on the right.
  if (Width < Q.width()) Q = Q.copy(0, 0, std::max(1, Width), Q.height());
  return PaintReady(std::move(Q));
}

QImage TLutManagerWindow::ThumbnailImage(int32_t Index) {
  if (Index < 0 || size_t(Index) >= Model.Thumbs.size()) return {};
  const TLutThumb& T = Model.Thumbs[size_t(Index)];
  if (T.Picture == nullptr) return {};
  // The caches grow as the thumbnail list grows. Each entry is rebuilt when its thumb's picture
  // pointer differs from the one it was made from, so a new picture for the same index is
  // converted again.
  if (FShown.size() < Model.Thumbs.size()) FShown.resize(Model.Thumbs.size());
  auto& [Of, Image] = FShown[size_t(Index)];
  if (Of != T.Picture.get() || Image.isNull()) {
    Image = Through(*T.Picture, T.Picture->Width);
    Of = T.Picture.get();
  }
  return Image;
}

QImage TLutManagerWindow::IconImage(int32_t Index) {
  if (Index < 0 || size_t(Index) >= Model.Thumbs.size()) return {};
  const TLutThumb& T = Model.Thumbs[size_t(Index)];
  if (T.IconPicture == nullptr) return {};
  if (FIcons.size() < Model.Thumbs.size()) FIcons.resize(Model.Thumbs.size());
  auto& [Of, Image] = FIcons[size_t(Index)];
  if (Of != T.IconPicture.get() || Image.isNull()) {
    Image = PaintReady(ScreenImage(*T.IconPicture));
    Of = T.IconPicture.get();
  }
  return Image;
}

QImage TLutManagerWindow::HoverImage() {
  if (Model.PreviewImage == nullptr) return {};
  if (FHoverOf != Model.PreviewImage.get()) {
    // The width is cut by 2 device pixels so the picture fits inside the one-pixel frame on both
    // sides. The ratio makes Qt draw it at logical size on a dense screen.
    FHover = Through(*Model.PreviewImage, Model.PreviewImage->Width - Model.DevicePixels(2));
    FHover.setDevicePixelRatio(Model.PixelRatio);
    FHoverOf = Model.PreviewImage.get();
  }
  return FHover;
}

// ---- commands

void TLutManagerWindow::OpenFolder(const std::string& Folder) {
  // The folder is set before the window shows, so the first showing starts with it.
  Model.SetFolder(Folder);
  show();
  raise();
}

void TLutManagerWindow::ImageClick(int32_t Tag, Qt::KeyboardModifiers Mods) {
  Guard("ImageClick", [&] {
    // Shift and Alt reach the model; Ctrl does not.
    Model.ProcessImageClick(Tag, Mods & Qt::ShiftModifier, Mods & Qt::AltModifier);
    PreviewsScrollBox->setFocus();
  });
}

void TLutManagerWindow::ImageDblClick(int32_t Tag, Qt::KeyboardModifiers Mods) {
  Guard("ImageDblClick", [&] { Model.DoubleClick(Tag, Mods & Qt::ShiftModifier, Mods & Qt::AltModifier); });
}

void TLutManagerWindow::ShowThumbnailMenu(int32_t Tag, const QPoint& GlobalAt) {
  PopupTag = Tag;
  // MenuTarget enables or disables all five actions together. Explore is hidden in online mode.
  // popup does not block, and the actions read PopupTag when triggered.
  const bool Target = Model.MenuTarget(Tag);
  for (QAction* A : {Open1, LoadasExtLUT1, ResetandloadasExtLUT1, MenuLookManagerExplore, Deletefile1})
    A->setEnabled(Target);
  MenuLookManagerExplore->setVisible(!Model.OnlineMode);
  LutPopupMenu->popup(GlobalAt);
}

void TLutManagerWindow::Zoom(bool In) {
  Model.Zoom(In);
  // Thumbnail sizes change, so the cached screen pictures are dropped.
  FShown.clear();
  StartTimer();
  Model.RenderPending();
}

// ---- keys

bool TLutManagerWindow::HandleKey(int Key, Qt::KeyboardModifiers Mods, bool InEdit) {
  const bool Command = Mods & Qt::ControlModifier;
  const int32_t Count = int32_t(Model.Thumbs.size());
  const auto Selected = [&] {
    return Model.SelectedIndex >= 0 && Model.SelectedIndex < Count && Model.Thumbs[size_t(Model.SelectedIndex)].Visible;
  };
  // Plus is also taken as Equal, the same key unshifted.
  if (Command && (Key == Qt::Key_Plus || Key == Qt::Key_Equal)) return Zoom(true), true;
  if (Command && Key == Qt::Key_Minus) return Zoom(false), true;
  if (Command && Key == Qt::Key_Up) return Model.FolderUp(), true;
  if (Command && Key == Qt::Key_Down) {
    if (!InEdit && Selected()) ImageClick(Model.SelectedIndex, Qt::NoModifier);
    return true;
  }
  // Other combinations with Ctrl are not handled here.
  if (Command) return false;
  switch (Key) {
    // Home and End move by minus or plus the thumbnail count. Page keys move by one screen of
    // cells, for example 5 columns by 3 rows is 15.
    case Qt::Key_Home: Model.MoveSelection(-Count); return true;
    case Qt::Key_End: Model.MoveSelection(Count); return true;
    case Qt::Key_PageUp: Model.MoveSelection(-Model.Grid.Columns * Model.Grid.Rows); return true;
    case Qt::Key_PageDown: Model.MoveSelection(Model.Grid.Columns * Model.Grid.Rows); return true;
    case Qt::Key_Left: Model.MoveSelection(-1); return true;
    case Qt::Key_Right: Model.MoveSelection(1); return true;
    case Qt::Key_Up: Model.MoveSelection(-Model.Grid.Columns); return true;
    case Qt::Key_Down: Model.MoveSelection(Model.Grid.Columns); return true;
    case Qt::Key_Backspace:
      // In an edit, Backspace and Return belong to the edit.
      if (InEdit) return false;
      Model.FolderUp();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (InEdit) return false;
      if (Selected()) ImageClick(Model.SelectedIndex, Qt::NoModifier);
      return true;
    default: return false;
  }
}

void TLutManagerWindow::keyPressEvent(QKeyEvent* Event) {
  bool Done = false;
  // A key an edit let through (its Return) acts as one typed in an edit.
  const bool InEdit = qobject_cast<QLineEdit*>(focusWidget()) != nullptr;
  Guard("FormKeyDown", [&] { Done = HandleKey(Event->key(), Event->modifiers(), InEdit); });
  if (Done) {
    Event->accept();
    return;
  }
  // Escape closes, as a dialog does.
  TKromelWindow::keyPressEvent(Event);
}

bool TLutManagerWindow::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::KeyPress && (Watched == QuickSearchEdit || Watched == LutManagerVelSettingsDirectorySelector)) {
    auto* Key = static_cast<QKeyEvent*>(Event);
    // Return in the search moves to the grid; the arrows walk the grid from the edits too.
    if (Watched == QuickSearchEdit && (Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter)) {
      PreviewsScrollBox->setFocus();
      return true;
    }
    // Return in the folder box opens the folder typed there, nothing else.
    if (Watched == LutManagerVelSettingsDirectorySelector && (Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter)) {
      Guard("LutManagerVelSettingsDirectorySelectorChange", [&] {
        // The same lock check as editingFinished. Eating the key keeps the edit's own Return
        // handling from also emitting editingFinished.
        if (Model.ArrangeLock == 0) Model.SetFolder(LutManagerVelSettingsDirectorySelector->text().toStdString());
      });
      return true;
    }
    const int K = Key->key();
    // Up, Down and the page keys move through the grid from either edit, while Left and Right stay
    // with the edit's cursor. An unhandled key returns false and reaches the edit.
    if (K == Qt::Key_Up || K == Qt::Key_Down || K == Qt::Key_PageUp || K == Qt::Key_PageDown) {
      bool Done = false;
      Guard("FormKeyDown", [&] { Done = HandleKey(K, Key->modifiers(), true); });
      return Done;
    }
  }
  return TKromelWindow::eventFilter(Watched, Event);
}

// ---- life cycle

void TLutManagerWindow::showEvent(QShowEvent* Event) {
  // The base runs first, so the stored placement is applied before the layout below.
  TKromelWindow::showEvent(Event);
  Guard("FormShow", [&] {
    UpdateLibraryGlyph();
    const TPreferences& Prefs = Root().Session->Preferences();
    // The preference is clamped to 60 through 600, so a stored 1000 gives 600-pixel thumbnails.
    Model.MaxThumbWidth = Model.MaxThumbHeight = std::clamp(Prefs.LutManagerThumbnailSize, 60, 600);
    uint32_t Colour = 0;
    bool BlackText = false;
    if (PreviewBackground(Prefs.BackgroundColor, Colour, BlackText)) {
      BackColor = Colour;
      // Dark text goes on a light background and light text on a dark one. Without a preview
      // background the colours stay as they were.
      TextColor = BlackText ? 0x202020 : 0xD0D0D0;
    }
    bool Arrange = false;
    // Thumbnails at the screen's density (a 2x screen gets its own pixels).
    const double Ratio = devicePixelRatioF();
    // A changed screen density marks the image as changed, so the thumbnails are rebuilt for the
    // new pixels.
    if (Model.PixelRatio != Ratio) {
      Model.PixelRatio = Ratio;
      Model.ImageChanged = true;
    }
    if (Model.ImageChanged || Model.PreviewImage == nullptr) {
      Model.SetImage(MainImage());
      Arrange = true;
    }
    FormResize();
    // A pending rescan takes precedence over a plain rearrangement.
    if (Model.RescanPending)
      Model.ScanLuts();
    else if (Arrange)
      Model.ArrangeImages(true);
    Timer1->start();
    Model.RenderPending();
  });
}

void TLutManagerWindow::hideEvent(QHideEvent* Event) {
  // Closed or hidden: the folder, the grid and its pictures stay for the
  // next showing.
  Timer1->stop();
  TKromelWindow::hideEvent(Event);
  // Spontaneous hides come from the window system, such as minimising. OnClosed runs only for
  // hides made by the application, such as close().
  if (OnClosed && !Event->spontaneous()) Guard("FormClose", [&] { OnClosed(); });
}

void TLutManagerWindow::Retranslate() {
  TKromelWindow::Retranslate();
  QuickSearchEdit->setPlaceholderText(TranslatedText(N_("Search...")));
  for (int32_t L = 0; L < LutFilterListCount; ++L) {
    // The colour list is not translated, so it is skipped.
    if (L == flColors) continue;
    const std::vector<const char*>& Items = LutFilterItems(TLutFilterList(L));
    for (int I = 0; I < FilterLists[size_t(L)]->count() && size_t(I) < Items.size(); ++I)
      FilterLists[size_t(L)]->item(I)->setText(TranslatedText(Items[size_t(I)]));
  }
  Model.Filters.InputLogItems = LutManagerInputLogItems();
  const QSignalBlocker Block(InputLogComboBox);
  const int Current = InputLogComboBox->currentIndex();
  // The box is refilled with its signals blocked and its index restored, so the filter does not
  // change. An index of -1 becomes 0.
  InputLogComboBox->clear();
  for (const std::string& Item : Model.Filters.InputLogItems) InputLogComboBox->addItem(QString::fromStdString(Item));
  InputLogComboBox->setCurrentIndex(std::max(0, Current));
}

}  // namespace kromel
