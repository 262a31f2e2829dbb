// Every window beside the main window opened in English, French and
// Russian at its default size: a picture of each, no caption cut, no
// control past its parent's edge and no English text left. Shared by the
// tests at ratio 1 and 2 (Suffix names the ratio).
#pragma once
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QTimer>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "app/modal_answers.h"
#include "app/window_opener.h"
#include "app/colour_match_shots.h"
#include "app/test_photo.h"
#include "app/english_left.h"
#include "app/main_form.h"
#include "app/main_form_commands.h"
#include "app/main_form_display.h"
#include "app/main_form_shell.h"
#include "app/main_form_wiring.h"
#include "app/window_fit.h"
#include "audio/wave_record.h"
#include "engine/kromel_preset.h"
#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "session/color_matrix_model.h"
#include "support/qt_test_support.h"
#include "widgets/non_modal_message.h"
#include "widgets/wave_form_viewer.h"
#include "windows/analyzer_window.h"
#include "windows/color_matrix_dialog.h"
#include "windows/colour_match_dialog.h"
#include "windows/image_window.h"
#include "windows/lut_smoothing_dialog.h"
#include "windows/progress_dialog.h"
#include "windows/small_windows.h"
#include "windows/wave_window.h"

namespace kromel::testing {

struct TShotLanguage {
  const char* Code;
  const char* Folder;
};
inline constexpr TShotLanguage ShotLanguages[] = {{"EN", "en"}, {"FR", "fr"}, {"RU", "ru"}};

inline bool CataloguesBuilt() {
  return std::filesystem::exists(std::string(KROMEL_LOCALE_DIR) + "/fr/LC_MESSAGES/kromel.mo");
}

// The texts of Window keyed by each object's place in it (names and
// positions among siblings), so that a window made again compares.
inline std::map<std::string, std::vector<std::string>> TextsByPlace(QWidget& Window) {
  std::map<std::string, std::vector<std::string>> All;
  for (auto [Object, Texts] : ShownTexts({&Window})) {
    // Rich text as plain text, and each line of a text on its own.
    std::vector<std::string> Lines;
    for (std::string& T : Texts) {
      if (Qt::mightBeRichText(QString::fromStdString(T)))
        T = QTextDocumentFragment::fromHtml(QString::fromStdString(T)).toPlainText().toStdString();
      for (const QString& Line : QString::fromStdString(T).split('\n')) Lines.push_back(Line.toStdString());
    }
    Texts = Lines;
    std::string Place;
    for (QObject* O = Object; O != nullptr && O != &Window; O = O->parent()) {
      const int Index = O->parent() != nullptr ? int(O->parent()->children().indexOf(O)) : 0;
      Place = "/" + std::string(O->metaObject()->className()) + ":" + O->objectName().toStdString() + "#" +
              std::to_string(Index) + Place;
    }
    All[Place] = Texts;
  }
  All["/title"] = {Window.windowTitle().toStdString()};
  return All;
}

// The texts of Shown still as in English (see EnglishLeft), by place; the
// program's own name and Names stay as they are.
inline std::set<std::string> EnglishLeftByPlace(const std::map<std::string, std::vector<std::string>>& English,
                                                const std::map<std::string, std::vector<std::string>>& Shown,
                                                std::set<std::string> Same, const std::set<std::string>& Names) {
  Same.insert(Names.begin(), Names.end());
  Same.insert(QApplication::applicationName().toStdString());
  Same.insert("Kromel Pro");
  TShownTexts E, S;
  std::map<QObject*, std::string> Places;
  std::vector<std::unique_ptr<QObject>> Keys;
  for (const auto& [Place, Texts] : Shown) {
    const auto Before = English.find(Place);
    if (Before == English.end()) continue;
    Keys.push_back(std::make_unique<QObject>());
    Keys.back()->setObjectName(QString::fromStdString(Place));
    E[Keys.back().get()] = Before->second;
    S[Keys.back().get()] = Texts;
    // A text composed of values and words this language writes as English
    // does ("C4 -12 cents" in French) is no fault.
    for (std::string& T : S[Keys.back().get()]) {
      bool AllSame = true;
      std::string Word;
      for (size_t I = 0; I <= T.size(); ++I) {
        const bool Letter = I < T.size() && std::isalpha(static_cast<unsigned char>(T[I]));
        if (Letter) Word += T[I];
        if (Letter || Word.empty()) continue;
        AllSame &= !IsWordy(Word) || Same.count(Word) != 0;
        Word.clear();
      }
      if (AllSame) T.clear();
    }
  }
  return EnglishLeft(E, S, Same);
}

// Opens a window in the language chosen now, hands it to Look and closes it.
using TOpenWindow = std::function<void(const std::function<void(QWidget&)>& Look)>;

// The window Open opens, in each language: pictures Suite/Name_<language>_Suffix.
// Names: texts that stay as they are in every language.
inline void CheckInEachLanguage(const std::string& Suite, const std::string& Name, const std::string& Suffix,
                                const TOpenWindow& Open, const std::set<std::string>& Names = {}) {
  std::map<std::string, std::vector<std::string>> English;
  for (const TShotLanguage& L : ShotLanguages) {
    const std::string Where = Name + " " + L.Code;
    const bool English_ = std::string(L.Code) == "EN";
    ASSERT_TRUE(SwitchApplicationLanguage(L.Code) || English_) << Where;
    bool Looked = false;
    Open([&](QWidget& W) {
      Looked = true;
      for (int I = 0; I < 3; ++I) QApplication::processEvents();
      for (const TCutControl& C : CutControls(W)) ADD_FAILURE() << Where << ": " << C.Name << " " << C.Why;
      const auto Texts = TextsByPlace(W);
      if (English_) {
        English = Texts;
      } else {
        const std::set<std::string> Same = SameAsEnglish(std::string(KROMEL_LOCALE_DIR) + "/" + L.Folder +
                                                         "/LC_MESSAGES/kromel.mo");
        const std::set<std::string> Left = EnglishLeftByPlace(English, Texts, Same, Names);
        EXPECT_TRUE(Left.empty()) << Where << ": " << ::testing::PrintToString(Left);
      }
      SaveScreenshot(W, Suite, Name + "_" + L.Folder + "_" + Suffix);
    });
    EXPECT_TRUE(Looked) << Where << ": not shown";
  }
  SwitchApplicationLanguage("EN");
}

// A modal window of type TWindow that Run opens: Look runs on it once shown,
// then Close ends it.
template <class TWindow>
TOpenWindow OpenModal(std::function<void()> Run, std::function<void(TWindow&)> Close) {
  return [Run, Close](const std::function<void(QWidget&)>& Look) {
    WhenShown<TWindow>([Look, Close](TWindow& W) {
      Look(W);
      Close(W);
    });
    Run();
  };
}

// The analyzer with the views it opens with, named Name.
inline void CheckAnalyzerInEachLanguage(TKromelMainForm& F, const std::string& Name, const std::string& Suffix) {
  CheckInEachLanguage("window_languages", Name, Suffix, [&](const auto& Look) {
    TAnalyzerWindow& A = F.Wiring().Analyzer();
    F.Wiring().ShowAnalyzer(true);
    const int64_t Gen = A.ShownGeneration();
    A.SettingsChanged();
    WaitUntil([&] { return A.ShownGeneration() > Gen; });
    Look(A);
    F.Wiring().ShowAnalyzer(false);
  });
}

// About, What's New, History, the analyzer, a job's progress, the image
// window, the image spectrum and a message box with a long text.
inline void CheckSmallWindowsInEachLanguage(TKromelMainForm& F, const std::string& Suffix) {
  const std::string Suite = "window_languages";
  TMainFormShell& Shell = F.Shell();
  CheckInEachLanguage(Suite, "about", Suffix, [&](const auto& Look) {
    F.Windows().RunModal = RunModalAs<TKromelAboutForm>([&](TKromelAboutForm& About) {
      About.show();
      Look(About);
    });
    F.Windows().Open("About");
  },
  // The licence notices stay as their licences word them.
  {"FreeImage is used under the FIPL", "FreeImage version ", "This software uses LibRaw under LGPL license",
   "LibRaw capabilities: "});
  CheckInEachLanguage(Suite, "whats_new", Suffix, [&](const auto& Look) {
    F.Windows().RunModal = RunModalAs<TKromelWhatsNewForm>([&](TKromelWhatsNewForm& New) {
      New.show();
      Look(New);
    });
    F.Windows().Open("WhatsNew");
  });
  for (const float V : {0.6f, 0.4f})
    F.Presets().Apply(V > 0.5f ? "Raise exposure" : "Lower exposure", 1, [V](TKromelPreset& K) {
      K.Basic->Exposure->SetValue(V);
      return true;
    });
  CheckInEachLanguage(Suite, "history", Suffix, [&](const auto& Look) {
    F.Windows().Show("History", true);
    Look(*dynamic_cast<TKromelHistoryForm*>(F.Windows().Made("History")));
    F.Windows().Show("History", false);
  });
  CheckAnalyzerInEachLanguage(F, "analyzer", Suffix);
  CheckInEachLanguage(Suite, "progress", Suffix, [&](const auto& Look) {
    TProgressDialog Progress(&F, std::chrono::milliseconds(0));
    Progress.Begin(_("Compiling LUT"));
    Progress.Step(0.25);
    Look(Progress);
    Progress.End(true);
  });
  // The spectrum is measured in blocks of 1024 pixels: a picture that holds one.
  const std::string Wide = (std::filesystem::temp_directory_path() /
                            ("kromel_spectrum_" + std::to_string(QCoreApplication::applicationPid()) + ".png"))
                               .string();
  WriteLargeTestPhoto(Wide, 1100, 700);
  ASSERT_TRUE(F.LoadAnyFile(Wide));
  std::filesystem::remove(Wide);
  CheckInEachLanguage(Suite, "image_spectrum", Suffix, [&](const auto& Look) {
    WhenShown<TSampleModalDlg>([&](TSampleModalDlg& D) {
      Look(D);
      D.reject();
    });
    Shell.ShowImageSpectrum();
  });
  // The box the program shows for a failure, as its message sink builds it.
  CheckInEachLanguage(Suite, "message_box", Suffix, [&](const auto& Look) {
    std::string Text = _("The settings could not be written to %s (%s): settings changed in this "
                         "session will not be kept.");
    Text.replace(Text.find("%s"), 2, "/home/grader/.config/Kromel/KromelPro.settings.xml");
    Text.replace(Text.find("%s"), 2, _("unknown error"));
    QMessageBox Box(QMessageBox::NoIcon, QApplication::applicationName(), QString::fromStdString(Text),
                    QMessageBox::Ok, &F);
    Box.show();
    Look(Box);
  });
  // "Explore..." in the look manager without a file manager to start.
  CheckInEachLanguage(Suite, "explore_failed", Suffix, [&](const auto& Look) {
    const std::string Text = _("Can't show the folder of ") + std::string("/home/grader/LUTs/Film look.cube") +
                             _(" in the file manager: ") + "xdg-open: " + std::strerror(ENOENT);
    QMessageBox Box(QMessageBox::NoIcon, QApplication::applicationName(), QString::fromStdString(Text),
                    QMessageBox::Ok, &F);
    Box.show();
    Look(Box);
  });
}

// The colour matrix, LUT smoothing and colour match dialogs over the
// photograph, each cancelled.
inline void CheckColourDialogsInEachLanguage(TKromelMainForm& F, const std::string& Suffix) {
  const std::string Suite = "window_languages";
  TSessionRoot& Root = F.Root();
  // The primaries keep their names, but for the automatic and custom rows.
  std::set<std::string> Primaries;
  for (int32_t I = 0; I < PrimariesRowCount; ++I)
    if (I != PrimariesAutoRow && I != PrimariesCustomRow) Primaries.insert(PrimariesTable[I].Name);
  CheckInEachLanguage(Suite, "color_matrix", Suffix,
                      OpenModal<TColorMatrixDialog>([&] { F.Windows().Open("ColourMatrix"); },
                                                    [](TColorMatrixDialog& D) { D.reject(); }),
                      Primaries);
  F.Presets().Apply("Load External LUT", 0, [&](TKromelPreset& P) {
    T3DLut& Ext = *P.ExternalLUT->ExternalLUT;
    if (!Ext.SetSize(17)) return false;
    Ext.SetDefault();
    Root.Session->Controls.Find("ExternalLUTGlyphSwitch")->SetControllerValue(1);
    return true;
  });
  CheckInEachLanguage(Suite, "lut_smoothing", Suffix,
                      OpenModal<TLutSmoothingDialog>([&] { F.Windows().Open("Smoothing"); },
                                                     [](TLutSmoothingDialog& D) { D.reject(); }));
  CheckInEachLanguage(Suite, "colour_match", Suffix,
                      OpenModal<TColourMatchDialog>([&] { F.Commands().MatchColorsToReference(); },
                                                    [](TColourMatchDialog& D) { D.CancelButton->click(); }));
}

// The waveform window on a two-hump curve.
inline void CheckWaveWindowInEachLanguage(TKromelMainForm& F, const std::string& Suffix) {
  TSample32 Curve;
  ASSERT_TRUE(Curve.Alloc(256));
  for (int32_t I = 0; I < 256; ++I)
    Curve.Data[I] = float(0.6 * std::exp(-std::pow((I - 90) / 18.0, 2)) + 0.3 * std::exp(-std::pow((I - 190) / 30.0, 2)));
  Curve.SampleRate = 44100;
  TWave Wave;
  InitSampleRecord(Wave);
  Wave.Mono = Curve;
  CheckInEachLanguage("window_languages", "wave", Suffix, [&](const auto& Look) {
    TWaveWindowForm W(F.Root());
    W.WaveFormViewer1->SetWave(&Wave);
    W.show();
    SendMouse(*W.WaveFormViewer1, QEvent::MouseMove, QPoint(300, 200), Qt::NoButton, Qt::NoButton);
    W.TuneScrollBar->setValue(-40);
    Look(W);
  });
  Curve.Dispose();
}

}  // namespace kromel::testing
