// The texts a window shows, and those left in English after a language
// switch: a text still as in English while the language's catalogue writes
// it otherwise (or holds no entry for it).
#pragma once
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "controls/controller.h"
#include "platform/language.h"
#include "widgets/control_widget.h"
#include "widgets/label_box.h"
#include "widgets/vel_radio_group.h"

namespace kromel::testing {

// The texts an object shows, in a fixed order.
inline std::vector<std::string> TextsOf(QObject* O) {
  std::vector<std::string> T;
  auto Add = [&](const QString& S) { T.push_back(S.toStdString()); };
  if (auto* A = qobject_cast<QAction*>(O)) {
    if (!A->isSeparator()) Add(A->text());
    return T;
  }
  auto* W = qobject_cast<QWidget*>(O);
  if (W == nullptr) return T;
  if (auto* B = qobject_cast<QAbstractButton*>(W)) Add(B->text());
  if (auto* L = qobject_cast<QLabel*>(W)) Add(L->text());
  if (auto* G = qobject_cast<QGroupBox*>(W)) Add(G->title());
  if (auto* M = qobject_cast<QMenu*>(W)) Add(M->title());
  if (auto* C = qobject_cast<QComboBox*>(W))
    for (int I = 0; I < C->count(); ++I) Add(C->itemText(I));
  if (auto* Tabs = qobject_cast<QTabBar*>(W))
    for (int I = 0; I < Tabs->count(); ++I) Add(Tabs->tabText(I));
  if (auto* Box = dynamic_cast<TLabelBox*>(W)) T.push_back(Box->Caption);
  if (auto* R = dynamic_cast<TVelRadioGroup*>(W))
    for (const std::string& I : R->Items()) T.push_back(I);
  if (TController* C = ControllerOf(W)) T.push_back(C->Caption);
  return T;
}

using TShownTexts = std::map<QObject*, std::vector<std::string>>;

// The texts of Windows and their children; what a closed dialog of a window
// holds is not shown.
inline TShownTexts ShownTexts(const std::vector<QWidget*>& Windows) {
  TShownTexts All;
  for (QWidget* Window : Windows) {
    QList<QObject*> Objects = Window->findChildren<QObject*>();
    Objects.prepend(Window);
    for (QObject* O : Objects) {
      auto* W = qobject_cast<QWidget*>(O);
      if (W != nullptr && W->window() != Window && !W->window()->isVisible()) continue;
      All[O] = TextsOf(O);
    }
  }
  return All;
}

// A word of at least three letters with a small one: a caption, not a
// number, a unit or an abbreviation.
inline bool IsWordy(const std::string& S) {
  int Run = 0;
  bool Small = false;
  for (char C : S) {
    if ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z')) {
      ++Run;
      Small |= C >= 'a' && C <= 'z';
      if (Run >= 3 && Small) return true;
    } else {
      Run = 0;
      Small = false;
    }
  }
  return false;
}

// Names that stay as they are in every language: colour spaces and the
// colour models.
inline const std::set<std::string>& UntranslatedNames() {
  static const std::set<std::string> Names = {
      "ACES Linear", "ACEScc AP1", "ACEScct AP1", "AdobeRGB (1998)", "MelissaRGB", "ProPhoto RGB",
      "ProPhoto RGB Linear", "Rec. 601 (SMPTE 170M)", "Rec. 709 (HDTV) (SMPTE 274M)", "sRGB",
      "sRGB (2.4)", "sRGB Linear", "HSP Itten", "HSPe", "HSPn", "HSPne", "LABn", "MABe", "MXYe", "SXYe"};
  return Names;
}

// The texts the catalogue in File writes as English does, without markup.
inline std::set<std::string> SameAsEnglish(const std::string& File) {
  std::set<std::string> Same;
  auto Plain = [](const std::string& S) {
    const size_t End = S.rfind(']');
    std::string P = S.rfind("[x", 0) == 0 && End != std::string::npos ? S.substr(End + 1) : S;
    while (!P.empty() && P.back() == ' ') P.pop_back();
    return P;
  };
  for (const auto& [Id, Text] : ReadMessageCatalogue(File))
    if (Plain(Id) == Plain(Text)) Same.insert(Plain(Id));
  return Same;
}

// The texts of Shown still as in English, as "text @object".
inline std::set<std::string> EnglishLeft(const TShownTexts& English, const TShownTexts& Shown,
                                         const std::set<std::string>& Same) {
  std::set<std::string> Left;
  for (const auto& [Object, Texts] : Shown) {
    const auto Before = English.find(Object);
    if (Before == English.end() || Before->second.size() != Texts.size()) continue;
    for (size_t I = 0; I < Texts.size(); ++I) {
      const std::string& Text = Texts[I];
      if (Text != Before->second[I] || !IsWordy(Text)) continue;
      if (UntranslatedNames().count(Text) != 0) continue;
      // The same word in this language (say "Normal" in French) is no
      // fault, nor one that starts a composed text ("Lum " of "Lum -").
      if (Same.count(Text) != 0) continue;
      bool Starts = false;
      for (const std::string& S : Same) Starts |= S.size() >= 3 && Text.rfind(S, 0) == 0;
      if (Starts) continue;
      Left.insert(Text + " @" + Object->objectName().toStdString());
    }
  }
  return Left;
}

}  // namespace kromel::testing
