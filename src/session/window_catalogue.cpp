/*
 * Defines the window rows as one shared, mutable table, with lookups by id and the list of stored
 * placement names derived from it. Every caller sees the same vector, so a row appended before a
 * window is made is visible to FindWindow and WindowPlacementPrefixes. The Modal flag is set on
 * each row whose PlacementKey is empty, and cleared on each row that has one.
 */
#include "session/window_catalogue.h"

#include "platform/translate.h"

namespace kromel {

// Returned by non-const reference so rows can be appended. Appending can reallocate the vector and
// invalidate pointers from FindWindow taken earlier.
std::vector<TWindowRow>& WindowCatalogue() {
  // The placement keys' order is the stored placements' order.
  static std::vector<TWindowRow> Rows = {
      {"Analyzer", N_("Analyzer window"), "&Window", "ViewAnalyzerwindow", "F7", "Analyzer", false},
      {"Image", N_("Image window"), nullptr, "", "", "Image", false},
      {"History", N_("History"), "&Window", "MenuWindowHistory", "Ctrl+H", "History", false},
      {"LookManager", N_("Look manager"), "&Window", "MenuLookmanager", "F3", "LookManager", false},
      {"Batch", N_("Batch processing..."), "&File", "MenuFileBatchprocessing", "Ctrl+B", "", true},
      {"ColourMatch", N_("Match colors to reference..."), "&Edit", "MenuEditAutoMatchcolorstoReference1",
       "Ctrl+M", "", true},
      {"GradientMatch", N_("Match color gradient to reference..."), "&Edit",
       "MenuEditAutoMatchcolorgradienttoReference", "", "", true},
      {"ColourMatrix", N_("Create color matrix"), nullptr, "", "", "", true},
      {"Smoothing", N_("3DLUT Smoothing"), nullptr, "", "", "", true},
      {"ExportPng", N_("Save PNG 3DLUT as..."), nullptr, "", "", "", true},
      {"ExportIcc", N_("Save ICC profile as..."), nullptr, "", "", "", true},
      {"ExportDcp", N_("Save DCP profile as..."), nullptr, "", "", "", true},
      {"Preferences", N_("Preferences..."), "&Edit", "MenuEditPreferences", "", "", true},
      {"About", N_("About Kromel Pro"), "&Help", "About1", "", "", true},
      {"WhatsNew", N_("What's New..."), "&Help", "WhatsNew1", "", "", true},
      {"Wave", N_("Wave"), nullptr, "", "", "", true},
      {"Tetrahedralization", N_("Tetrahedralization"), nullptr, "", "", "", true},
      {"LutSubmit", N_("Upload 3DLUT to Online Huevault..."), "&File", "SubmitLUTtoOnlineLUTStorage1", "Ctrl+Shift+E",
       "", true},
  };
  return Rows;
}

const TWindowRow* FindWindow(const std::string& Id) {
  // A linear search: with duplicate ids the first row wins.
  for (const TWindowRow& Row : WindowCatalogue())
    if (Row.Id == Id) return &Row;
  return nullptr;
}

std::vector<std::string> WindowPlacementPrefixes() {
  // The main window's name comes first, so index 0 is always the main window.
  std::vector<std::string> Keys = {""};
  for (const TWindowRow& Row : WindowCatalogue())
    if (Row.PlacementKey != nullptr && *Row.PlacementKey != '\0') Keys.push_back(Row.PlacementKey);
  return Keys;
}

}  // namespace kromel
