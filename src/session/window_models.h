// The models of the windows beside the main window (the window
// catalogue's rows), each begun and ended by the window opener; their
// arguments are what a caller hands an opening and reads back.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "session/color_matrix_model.h"
#include "session/lut_export_options.h"
#include "session/lut_smoothing_model.h"
#include "session/lut_submit_model.h"
#include "session/session_settings.h"
#include "session/window_model.h"

namespace kromel {

class TSessionRoot;
class TWaveMarkersList;
struct TTetrahedralization;
struct TWave;

// The About box: its text, and each opening shows the average calculation
// time since the previous one.
class TAboutModel : public TWindowModel {
 public:
  explicit TAboutModel(TSessionRoot& Root) : FRoot(Root) {}
  bool Begin(TWindowArgs* Args) override;
  std::string Text;

 private:
  TSessionRoot& FRoot;
};

// The history of undo steps: whether it shows is kept in the settings.
class THistoryModel : public TWindowModel {
 public:
  THistoryModel(TSessionRoot& Root, TWindowHost& Host) : FRoot(Root), FHost(Host) {}
  bool Begin(TWindowArgs* Args) override;
  void End(bool Accepted) override;
  // A step was gone to.
  void StepChosen();

 private:
  TSessionRoot& FRoot;
  TWindowHost& FHost;
};

// The waveform window: Wave titled Caption (English, shown translated;
// null: the form's own); Markers, when given, shown and edited.
struct TWaveArgs : TWindowArgs {
  TWave* Wave = nullptr;
  const char* Caption = nullptr;
  TWaveMarkersList* Markers = nullptr;
};
class TWaveModel : public TWindowModel {
 public:
  // False without a wave.
  bool Begin(TWindowArgs* Args) override;
  TWaveArgs Shown;
};

// The tetrahedralization viewer over a prepared mesh (taken by the
// viewer); Mode: only the external edges; the probe (R, G, B).
struct TTetrahedralizationArgs : TWindowArgs {
  TTetrahedralization* Prepared = nullptr;
  bool Mode = false;
  float R = 0, G = 0, B = 0;
};
class TTetrahedralizationModel : public TWindowModel {
 public:
  // False without a mesh.
  bool Begin(TWindowArgs* Args) override;
  TTetrahedralizationArgs Shown;
};

// The export options dialogs (PNG, ICC, DCP): Options in, the chosen ones
// back after OK (Taken).
struct TExportOptionsArgs : TWindowArgs {
  TLutExportOptions Options;
  // The LUT size the ICC profile is made at.
  int32_t LutSize = 0;
  bool Taken = false;
};
class TExportOptionsModel : public TWindowModel {
 public:
  bool Begin(TWindowArgs* Args) override;
  void End(bool Accepted) override;
  TLutExportOptions Options;
  int32_t LutSize = 0;

 private:
  TExportOptionsArgs* FArgs = nullptr;
};

// "Create color matrix": FromMixer (Shift held) shows the input primaries
// the channel mixer stands for; the lists of the last showing. After OK the
// mixer becomes the transform (one undo step) and Taken is set; Accepted,
// when given, receives it.
struct TColorMatrixArgs : TWindowArgs {
  bool FromMixer = false;
  TChannelMixerParams* Accepted = nullptr;
  bool Taken = false;
};
class TColorMatrixWindow : public TWindowModel {
 public:
  explicit TColorMatrixWindow(TSessionRoot& Root) : FRoot(Root) {}
  bool Begin(TWindowArgs* Args) override;
  void End(bool Accepted) override;
  TColorMatrixModel Matrix;

 private:
  TSessionRoot& FRoot;
  TColorMatrixArgs* FArgs = nullptr;
};

// "Smooth Ext. LUT": the external LUT smoothed with the choices of the
// last showing; OK keeps it as one undo step, else it is put back. It does
// not open on an empty LUT (one message).
class TLutSmoothingWindow : public TWindowModel {
 public:
  explicit TLutSmoothingWindow(TSessionRoot& Root);
  bool Begin(TWindowArgs* Args) override;
  void End(bool Accepted) override;
  TLutSmoothingModel Smoothing;
};

// Preferences: the language switches at once and Cancel puts the one
// before back; OK stores them at once and the main window follows what
// changed (background, display, language, the grids' border planes, a RAW
// picture reloaded). The form writes its choices into Preferences() before
// an OK ends it.
class TPreferencesModel : public TWindowModel {
 public:
  TPreferencesModel(TSessionRoot& Root, TWindowHost& Host) : FRoot(Root), FHost(Host) {}
  bool Begin(TWindowArgs* Args) override;
  void End(bool Accepted) override;
  TPreferences& Preferences();
  // The language list's item Item was chosen.
  void LanguageChosen(int32_t Item);

 private:
  TSessionRoot& FRoot;
  TWindowHost& FHost;
  // The preferences when it opened.
  TPreferences FBefore;
};

// The main window's preview as a matching dialog drives it: "Compare"
// shows the reference beside the result, "Show effect" off shows the image
// before the LUT. Unset functions do nothing (and read false).
struct TColourMatchView {
  std::function<bool()> Compare;
  std::function<void(bool)> SetCompare;
  std::function<void(bool)> SetShowEffect;
};

// "Match colors to reference..." and "Match color gradient to
// reference...": the preview shows the graded picture while the dialog
// drives Compare and "Show effect", and the view is as before once it
// closes. Colours open only with a photograph and a reference (one box
// otherwise).
class TColourMatchWindow : public TWindowModel {
 public:
  TColourMatchWindow(TSessionRoot& Root, TWindowHost& Host, bool Gradient);
  bool Begin(TWindowArgs* Args) override;
  void End(bool Accepted) override;
  // How the dialog drives the preview.
  TColourMatchView View;
  // A distribution plotted as a sound, in the waveform window.
  void PlotWave(TWave& Wave, const char* Caption);

 private:
  void ShowEffect(bool On);
  TSessionRoot& FRoot;
  TWindowHost& FHost;
  bool FGradient;
  // The view when the dialog opened.
  TViewMode FMode = TViewMode::Result;
  bool FReference = false;
  // "Show effect" is off.
  bool FEffectHidden = false;
};

// The batch window, with a batch preset loaded when one is named; Loaded
// false when it could not be.
struct TBatchArgs : TWindowArgs {
  std::string PresetFile;
  bool Loaded = true;
};
class TBatchModel : public TWindowModel {
 public:
  bool Begin(TWindowArgs* Args) override;
  void End(bool Accepted) override;
  std::string PresetFile;
  bool Loaded = true;

 private:
  TBatchArgs* FArgs = nullptr;
};

// The LUT manager, showing Folder when one is named; its online folders go
// through the host's library.
struct TLookManagerArgs : TWindowArgs {
  std::string Folder;
};
class TLookManagerModel : public TWindowModel {
 public:
  explicit TLookManagerModel(TWindowHost& Host) : FHost(Host) {}
  bool Begin(TWindowArgs* Args) override;
  void Again(TWindowArgs* Args) override;
  // The folder to show at this opening ("" for none).
  std::string Folder;
  // A new online library (null without one).
  std::unique_ptr<TLutLibrary> MakeLibrary() const;
  bool ExperimentalMode() const;

 private:
  TWindowHost& FHost;
};

// "Upload 3DLUT to Online Huevault...": the login before the dialog shows
// (false: it stays closed), the upload after its OK.
class TLutSubmitWindow : public TWindowModel {
 public:
  explicit TLutSubmitWindow(TWindowHost& Host) : FHost(Host) {}
  bool Begin(TWindowArgs* Args) override;
  void End(bool Accepted) override;
  TLutSubmitModel Submit;
  // The library's terms page.
  void OpenTerms();

 private:
  TWindowHost& FHost;
};

}  // namespace kromel
