// The windows' models and forms by window catalogue row: a window is its
// row in session/window_catalogue.cpp and its makers here.
#include "app/window_opener.h"
#include "session/window_models.h"
#include "windows/analyzer_window.h"
#include "windows/batch_window.h"
#include "windows/color_matrix_dialog.h"
#include "windows/colour_match_dialog.h"
#include "windows/export_dialogs.h"
#include "windows/gradient_match_dialog.h"
#include "windows/image_window.h"
#include "windows/lut_manager_window.h"
#include "windows/lut_smoothing_dialog.h"
#include "windows/lut_submit_dialog.h"
#include "windows/preferences_form.h"
#include "windows/small_windows.h"
#include "windows/tetrahedralization_form.h"
#include "windows/wave_window.h"

namespace kromel {

namespace {

// A form without a model of its own.
template <class TForm>
TWindowMaker Plain() {
  // The model factory is null, so this row makes no model. The form factory ignores whatever
  // TWindowModel reference it is handed.
  return {nullptr, [](TSessionRoot& Root, TWindowModel&, QWidget* Parent) -> TKromelWindow* {
            // TForm must be constructible from the root and the parent widget alone. The form is
            // returned as a raw TKromelWindow pointer.
            return new TForm(Root, Parent);
          }};
}

// TModel made by Model from the root and the host; the form made by Form
// from the root, that model and the parent.
template <class TModel, class TMakeModel, class TMakeForm>
TWindowMaker Over(TMakeModel Model, TMakeForm Form) {
  // The typed factory's std::unique_ptr<TModel> converts to std::unique_ptr<TWindowModel>, which
  // requires TModel to derive publicly from TWindowModel. Model and Form are copied into the
  // closures, so anything they capture lives as long as the TWindowMaker. The cast in the form
  // factory is unchecked, so it must be given the model this same maker produced.
  return {[Model](TSessionRoot& Root, TWindowHost& Host) -> std::unique_ptr<TWindowModel> {
            return Model(Root, Host);
          },
          [Form](TSessionRoot& Root, TWindowModel& M, QWidget* Parent) -> TKromelWindow* {
            // The row's own model: the one its model factory made.
            return Form(Root, static_cast<TModel&>(M), Parent);
          }};
}

// TForm over TModel made from nothing but the root.
template <class TForm, class TModel>
TWindowMaker Simple() {
  // The model factory ignores both the root and the host, so TModel must be default-constructible.
  // The form still receives the root, the model and the parent.
  return Over<TModel>([](TSessionRoot&, TWindowHost&) { return std::make_unique<TModel>(); },
                      [](TSessionRoot& Root, TModel& M, QWidget* Parent) { return new TForm(Root, M, Parent); });
}

// An export's options dialog TForm.
template <class TForm>
TWindowMaker ExportOptions() {
  // The three export rows differ only in the dialog type. Each window gets a fresh
  // default-constructed TExportOptionsModel.
  return Over<TExportOptionsModel>([](TSessionRoot&, TWindowHost&) { return std::make_unique<TExportOptionsModel>(); },
                                   [](TSessionRoot& Root, TExportOptionsModel& M, QWidget* Parent) {
                                     // The dialog is constructed without a model and only then
                                     // given one through SetModel, so its constructor cannot rely
                                     // on the model.
                                     auto* D = new TForm(Root, Parent);
                                     D->SetModel(M);
                                     return D;
                                   });
}

// Gradient is captured by value in both factories. The model is told which kind it serves, and the
// form factory picks the matching dialog.
TWindowMaker ColourMatch(bool Gradient) {
  return Over<TColourMatchWindow>(
      [Gradient](TSessionRoot& Root, TWindowHost& Host) {
        return std::make_unique<TColourMatchWindow>(Root, Host, Gradient);
      },
      [Gradient](TSessionRoot& Root, TColourMatchWindow& M, QWidget* Parent) -> TKromelWindow* {
        // The gradient dialog receives only the model's View and gets no wave-plot callback.
        if (Gradient) return new TGradientMatchDialog(Root, M.View, Parent);
        auto* D = new TColourMatchDialog(Root, M.View, Parent);
        // The callback holds M by reference, so the model must stay alive for as long as the
        // dialog can raise OnPlotWave.
        D->OnPlotWave = [&M](TWave& Wave, const char* Caption) { M.PlotWave(Wave, Caption); };
        return D;
      });
}

}  // namespace

// The table is a function-local static, built once on the first call and kept until the program
// exits. The reference is non-const, so a caller may add or replace makers. Lookup is by exact,
// case-sensitive std::string key.
std::map<std::string, TWindowMaker>& WindowMakers() {
  static std::map<std::string, TWindowMaker> Makers = {
      {"Analyzer", Plain<TAnalyzerWindow>()},
      {"Image", Plain<TKromelImageWindowForm>()},
      {"History", Over<THistoryModel>([](TSessionRoot& Root,
                                         TWindowHost& Host) { return std::make_unique<THistoryModel>(Root, Host); },
                                      [](TSessionRoot& Root, THistoryModel& M, QWidget* Parent) {
                                        // Choosing a step in the history form is forwarded to the
                                        // model. M is captured by reference and must outlive the
                                        // form.
                                        auto* H = new TKromelHistoryForm(Root, Parent);
                                        H->OnStepChosen = [&M] { M.StepChosen(); };
                                        return H;
                                      })},
      {"LookManager",
       Over<TLookManagerModel>(
           [](TSessionRoot&, TWindowHost& Host) { return std::make_unique<TLookManagerModel>(Host); },
           [](TSessionRoot& Root, TLookManagerModel& M, QWidget* Parent) {
             // This model is built from the host alone. The window gets both the root and that
             // model.
             return new TLutManagerWindow(Root, M, Parent);
           })},
      {"Batch", Simple<TBatchWindow, TBatchModel>()},
      {"ColourMatch", ColourMatch(false)},
      {"GradientMatch", ColourMatch(true)},
      {"ColourMatrix", Over<TColorMatrixWindow>(
                           [](TSessionRoot& Root, TWindowHost&) { return std::make_unique<TColorMatrixWindow>(Root); },
                           [](TSessionRoot& Root, TColorMatrixWindow& M, QWidget* Parent) {
                             // Only the model's Matrix member reaches the dialog, not the model
                             // itself.
                             return new TColorMatrixDialog(Root, M.Matrix, Parent);
                           })},
      {"Smoothing", Over<TLutSmoothingWindow>(
                        [](TSessionRoot& Root, TWindowHost&) { return std::make_unique<TLutSmoothingWindow>(Root); },
                        [](TSessionRoot& Root, TLutSmoothingWindow& M, QWidget* Parent) {
                          // Likewise, the smoothing dialog sees only M.Smoothing.
                          return new TLutSmoothingDialog(Root, M.Smoothing, Parent);
                        })},
      {"ExportPng", ExportOptions<TKromelPNGSaveDialogForm>()},
      {"ExportIcc", ExportOptions<TKromelICCSaveDialogForm>()},
      {"ExportDcp", ExportOptions<TKromelDCPSaveDialogForm>()},
      {"Preferences", Over<TPreferencesModel>(
                          [](TSessionRoot& Root, TWindowHost& Host) {
                            return std::make_unique<TPreferencesModel>(Root, Host);
                          },
                          [](TSessionRoot& Root, TPreferencesModel& M, QWidget* Parent) {
                            return new TKromelPreferencesForm(Root, M, Parent);
                          })},
      {"About", Over<TAboutModel>([](TSessionRoot& Root, TWindowHost&) { return std::make_unique<TAboutModel>(Root); },
                                  [](TSessionRoot& Root, TAboutModel& M, QWidget* Parent) {
                                    return new TKromelAboutForm(Root, M, Parent);
                                  })},
      {"WhatsNew", Plain<TKromelWhatsNewForm>()},
      {"Wave", Simple<TWaveWindowForm, TWaveModel>()},
      {"Tetrahedralization", Simple<TTetrahedralizationForm, TTetrahedralizationModel>()},
      {"LutSubmit", Over<TLutSubmitWindow>(
                        [](TSessionRoot&, TWindowHost& Host) { return std::make_unique<TLutSubmitWindow>(Host); },
                        [](TSessionRoot& Root, TLutSubmitWindow& M, QWidget* Parent) {
                          auto* D = new TLutSubmitDialog(Root, M.Submit, Parent);
                          // Opening the terms is delegated to the model, which is again held by
                          // reference.
                          D->OnOpenTerms = [&M] { M.OpenTerms(); };
                          return D;
                        })},
  };
  return Makers;
}

}  // namespace kromel
