// The window opener's one way to a window: the model begins before the
// form shows and ends once per opening, whichever way the window closes;
// the matching rows' refusals open nothing.
#include <QApplication>
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "app/window_opener_fixture.h"
#include "engine/kromel_preset.h"
#include "platform/message_sink.h"
#include "windows/colour_match_dialog.h"
#include "windows/gradient_match_dialog.h"

namespace kromel::testing {
namespace {

// What a counting model saw, in order: "begin", "shown", "end ok",
// "end cancel".
struct TCounts {
  std::vector<std::string> Calls;
  int Ends() const {
    int N = 0;
    for (const std::string& C : Calls) N += C.rfind("end", 0) == 0;
    return N;
  }
};

class TCountingModel : public TWindowModel {
 public:
  explicit TCountingModel(TCounts& Counts) : FCounts(Counts) {}
  bool Begin(TWindowArgs*) override {
    FCounts.Calls.push_back("begin");
    return true;
  }
  void End(bool Accepted) override { FCounts.Calls.push_back(Accepted ? "end ok" : "end cancel"); }

 private:
  TCounts& FCounts;
};

class TCountingForm : public TKromelWindow {
 public:
  TCountingForm(TSessionRoot& Root, TCounts& Counts, QWidget* Parent)
      : TKromelWindow(Root, "Counting", {}, Parent), FCounts(Counts) {}
  bool ModelBegun() override {
    // The model began before the form shows.
    FCounts.Calls.push_back(isVisible() ? "shown early" : "shown");
    return true;
  }

 private:
  TCounts& FCounts;
};

// How a window is closed.
enum class TClose { Ok, Cancel, CloseBox, HiddenByMenu };

const char* Name(TClose C) {
  switch (C) {
    case TClose::Ok: return "OK";
    case TClose::Cancel: return "Cancel";
    case TClose::CloseBox: return "close box";
    case TClose::HiddenByMenu: return "hidden by its menu item";
  }
  return "";
}

class WindowOpener : public OpenerTest {
 protected:
  void TearDown() override {
    for (const std::string& Id : Added) RemoveWindow(Id);
    OpenerTest::TearDown();
  }
  // A twin of Row (modal or not as it is) over a counting model and form.
  std::string AddTwin(const TWindowRow& Row) {
    TWindowRow Twin = Row;
    Twin.Id = "Counting" + Row.Id;
    Twin.Menu = nullptr;
    Twin.PlacementKey = "";
    TCounts* C = &Counts[Twin.Id];
    EXPECT_TRUE(AddWindow(Twin, {[C](TSessionRoot&, TWindowHost&) { return std::make_unique<TCountingModel>(*C); },
                                 [C](TSessionRoot& R, TWindowModel&, QWidget* Parent) -> TKromelWindow* {
                                   return new TCountingForm(R, *C, Parent);
                                 }}));
    Added.push_back(Twin.Id);
    return Twin.Id;
  }
  std::map<std::string, TCounts> Counts;
  std::vector<std::string> Added;
};

// Every row of the catalogue, modal or beside the main window, closed every
// way it can be: its model began once, before the form showed, and ended
// once, accepted only by OK.
TEST_F(WindowOpener, EveryRowEndsItsModelOncePerOpening) {
  const std::vector<TWindowRow> Rows = WindowCatalogue();
  ASSERT_FALSE(Rows.empty());
  for (const TWindowRow& Row : Rows) {
    const std::string Id = AddTwin(Row);
    const std::vector<TClose> Ways = Row.Modal ? std::vector<TClose>{TClose::Ok, TClose::Cancel, TClose::CloseBox}
                                               : std::vector<TClose>{TClose::CloseBox, TClose::HiddenByMenu};
    for (const TClose Way : Ways) {
      SCOPED_TRACE(Row.Id + ", " + Name(Way));
      TCounts& C = Counts[Id];
      C.Calls.clear();
      if (Row.Modal) {
        Windows->RunModal = [Way](TKromelWindow& W) {
          W.show();
          if (Way == TClose::Ok) W.accept();
          if (Way == TClose::Cancel) W.reject();
          if (Way == TClose::CloseBox) W.close();
          return W.result() == QDialog::Accepted;
        };
        EXPECT_EQ(Windows->Open(Id), Way == TClose::Ok);
        EXPECT_EQ(Windows->Made(Id), nullptr) << "a modal form goes after its run";
      } else {
        ASSERT_TRUE(Windows->Open(Id));
        TKromelWindow* W = Windows->Made(Id);
        ASSERT_NE(W, nullptr);
        EXPECT_TRUE(W->isVisible());
        // Opened again while it shows: no second beginning.
        EXPECT_TRUE(Windows->Open(Id));
        if (Way == TClose::CloseBox) W->close();
        if (Way == TClose::HiddenByMenu) Windows->Show(Id, false);
        EXPECT_FALSE(W->isVisible());
        // Hidden again: already ended.
        W->hide();
      }
      const std::string End = Way == TClose::Ok ? "end ok" : "end cancel";
      EXPECT_EQ(C.Calls, (std::vector<std::string>{"begin", "shown", End}));
      EXPECT_EQ(C.Ends(), 1);
    }
    // A form beside the main window that goes while it shows ends nothing.
    if (!Row.Modal) {
      TCounts& C = Counts[Id];
      C.Calls.clear();
      ASSERT_TRUE(Windows->Open(Id));
      delete Windows->Made(Id);
      EXPECT_EQ(C.Ends(), 0);
      EXPECT_EQ(Windows->Made(Id), nullptr);
    }
  }
  Windows->RunModal = nullptr;
}

// A model that refuses leaves the form unshown and is not ended; a modal
// form that shows already only comes to the front.
TEST_F(WindowOpener, ARefusedOpeningShowsNothingAndAnOpenModalFormOpensOnce) {
  TWindowRow Row{"CountingRefusal", "Refusal", nullptr, "", "", "", true};
  static bool Refuse = true;
  TCounts C;
  struct TRefusing : TCountingModel {
    using TCountingModel::TCountingModel;
    bool Begin(TWindowArgs* Args) override { return !Refuse && TCountingModel::Begin(Args); }
  };
  ASSERT_TRUE(AddWindow(Row, {[&C](TSessionRoot&, TWindowHost&) { return std::make_unique<TRefusing>(C); },
                              [&C](TSessionRoot& R, TWindowModel&, QWidget* Parent) -> TKromelWindow* {
                                return new TCountingForm(R, C, Parent);
                              }}));
  Added.push_back(Row.Id);
  int Runs = 0;
  Windows->RunModal = [&](TKromelWindow& W) {
    ++Runs;
    W.show();
    // Asked again while it runs: only raised.
    EXPECT_FALSE(Windows->Open(Row.Id));
    W.accept();
    return true;
  };
  EXPECT_FALSE(Windows->Open(Row.Id));
  EXPECT_TRUE(C.Calls.empty());
  EXPECT_EQ(Runs, 0);
  Refuse = false;
  EXPECT_TRUE(Windows->Open(Row.Id));
  EXPECT_EQ(Runs, 1);
  EXPECT_EQ(C.Calls, (std::vector<std::string>{"begin", "shown", "end ok"}));
  Refuse = true;
  Windows->RunModal = nullptr;
}

// The matching rows' checks fail before a dialog is made: one message and
// the preset's bytes as they were.
TEST_F(WindowOpener, TheMatchingRowsRefuseWithOneMessage) {
  BuildRoot();
  THeadlessMessageSink& Sink = DefaultHeadlessSink();
  Sink.Clear();
  EXPECT_FALSE(Windows->Open("ColourMatch")) << "no photograph, no reference";
  EXPECT_EQ(Sink.Messages().size(), 1u);

  Sink.Clear();
  Root.Swatches.Add(0x1A334D, false, nullptr);
  Root.Swatches.Add(0x6699CC, false, nullptr);
  const std::string Opening = Root.Presets->PresetBytes();
  EXPECT_FALSE(Windows->Open("GradientMatch"));
  ASSERT_EQ(Sink.Messages().size(), 1u);
  EXPECT_EQ(Sink.Messages()[0],
            "No reference swatches found. Please add reference color swatches to use gradient matching.");
  for (QWidget* W : QApplication::topLevelWidgets()) {
    EXPECT_EQ(dynamic_cast<TGradientMatchDialog*>(W), nullptr);
    EXPECT_EQ(dynamic_cast<TColourMatchDialog*>(W), nullptr);
  }
  EXPECT_EQ(Root.Presets->PresetBytes(), Opening);
}

}  // namespace
}  // namespace kromel::testing
