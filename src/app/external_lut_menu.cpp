/*
 * Puts the external LUT commands into menus. AddExternalLutMenus adds compile and swap items to
 * the Edit menu and an "External LUT" submenu there. AddExternalLutCommands appends the remaining
 * commands to any menu it is given, such as that submenu or the panel's popup. Each call makes its
 * own TExternalLutCommands over the session's presets and shares it among its actions' lambdas
 * through a shared_ptr, so the object lives as long as the last action holding it.
 * AddExternalLutMenus calls AddExternalLutCommands for its submenu, so one call of it creates two
 * command objects.
 */
#include "app/external_lut_menu.h"

#include <memory>

#include "app/menu_bar.h"
#include "app/window_opener.h"
#include "engine/kromel_preset.h"
#include "foundation/platform_helpers.h"
#include "session/external_lut_commands.h"
#include "session/session_root.h"

namespace kromel {

namespace {

std::shared_ptr<TExternalLutCommands> CommandsOf(TSessionRoot& Root) {
  // A new object is made on every call; separate menus never share one.
  return std::make_shared<TExternalLutCommands>(*Root.Presets);
}

}  // namespace

void AddExternalLutMenus(QMenuBar* Bar, TSessionRoot& Root, QWidget* Parent, TWindowOpener& Windows) {
  const auto C = CommandsOf(Root);
  QMenu* Edit = FindOrAddMenu(Bar, "&Edit");
  Edit->addSeparator();
  // The flag follows the captions: true for the item that also resets, false for the one that only
  // copies.
  AddMenuAction(Edit, N_("Compile 3DLUT, load it as external LUT and reset"), QKeySequence(), Parent,
                [C] { C->CompileToExternalLut(true); })
      ->setObjectName("CompileLUTandloaditasexternalLUT1andReset");
  AddMenuAction(Edit, N_("Compile 3DLUT and copy it as external LUT"), QKeySequence(), Parent,
                [C] { C->CompileToExternalLut(false); })
      ->setObjectName("CompileLUTloaditasexternalLUT1");
  AddMenuAction(Edit, N_("Swap current and external LUT"), QKeySequence("Ctrl+W"), Parent,
                [C] { C->Swap(); })
      ->setObjectName("MenuEditSwitchcurrentandExtLut");
  AddExternalLutCommands(FindOrAddSubmenu(Edit, N_("External LUT")), Root, Parent, Windows);
}

void AddExternalLutCommands(QMenu* Menu, TSessionRoot& Root, QWidget* Parent, TWindowOpener& Windows) {
  const auto C = CommandsOf(Root);
  TSessionRoot* R = &Root;
  // Add creates, names and returns the action. Fn is taken by value, so each action keeps its own
  // copy of the captures.
  auto Add = [&](const char* Text, const char* Name, const QKeySequence& Key, auto Fn) {
    QAction* A = AddMenuAction(Menu, Text, Key, Parent, Fn);
    A->setObjectName(Name);
    return A;
  };
  QAction* Delete = Add(N_("Delete External LUT Preset"), "DeleteExternalLUTPreset1", QKeySequence(),
                        [C] { C->DeleteEmbeddedPreset(); });
  // In the panel's popup it follows "Reset External LUT".
  const QList<QAction*> Items = Menu->actions();
  // Items is read after Delete was appended, so Delete is last in it. The loop stops one short of
  // the end so that Items[I + 1] exists. If a reset item is found, Delete moves to just after it;
  // otherwise it stays at the end.
  for (qsizetype I = 0; I + 1 < Items.size(); ++I)
    if (Items[I]->objectName() == "ResetExternalLUT1") {
      Menu->removeAction(Delete);
      Menu->insertAction(Items[I + 1], Delete);
      break;
    }
  Add(N_("Extract RGB Curves from Ext. LUT"), "ExtractcurvefromExtLUT2", QKeySequence(),
      [C] { C->ExtractCurves(); });
  Add(N_("Extract channel mixer from Ext. LUT"), "ExtractchannelmixerfromExtLUT1", QKeySequence(),
      [C] { C->ExtractChannelMixer(); });
  // The two A/B grid items are created hidden. Whether Shift is held at the moment the command
  // runs is passed to ExtractABGrid.
  Add(N_("Extract A/B grid from Ext. LUT"), "ExtractABgridfromExtLUT1", QKeySequence(),
      [C] { C->ExtractABGrid(IsShiftKeyDown()); })
      ->setVisible(false);
  Add(N_("Extract RGB Curves + A/B grid from Ext. LUT"), "ExtractRGBCurvesABgridfromExtLUT1",
      QKeySequence(), [C] { C->ExtractCurvesAndABGrid(); })
      ->setVisible(false);
  Add(N_("Load Ext.LUT Preset (Discarding current preset tools)"),
      "LoadExtLUTPresetloosingcurrentpresetsettings1", QKeySequence(),
      [C] { C->LoadEmbeddedPreset(); });
  Add(N_("Process Ext. LUT by itself (Double effect)"), "ProcessExtLUTbyitselfDoubleeffect2",
      QKeySequence(), [C] { C->DoubleEffect(); });
  // Only Windows' address is kept, so the opener must outlive this menu.
  Add(N_("Smooth Ext. LUT..."), "SmoothExtLUT1", QKeySequence("Ctrl+Shift+M"),
      [W = &Windows] { W->Open("Smoothing"); });
  QMenu* Convert = FindOrAddSubmenu(Menu, N_("Convert LUT Color Profile..."));
  const struct {
    const char* Text;
    const char* Name;
    TExtLutProfileTarget Target;
  } Targets[] = {{N_("sRGB to AdobeRGB"), "ConvertLUTsRGBAdobeRGB", TExtLutProfileTarget::AdobeRGB},
                 {N_("sRGB to MelissaRGB"), "ConvertLUTsRGBMelissaRGB", TExtLutProfileTarget::MelissaRGB},
                 {N_("sRGB to ProPhoto"), "ConvertLUTsRGBProphoto", TExtLutProfileTarget::ProPhoto}};
  for (const auto& T : Targets) {
    // Target is copied out so that the lambda does not refer into the local Targets array, which
    // is gone once the function returns.
    const TExtLutProfileTarget Target = T.Target;
    AddMenuAction(Convert, T.Text, QKeySequence(), Parent, [C, Target] { C->ConvertProfile(Target); })
        ->setObjectName(T.Name);
  }
  Add(N_("Show LUT Statistics..."), "LUTStatistics1", QKeySequence(), [C] { C->Statistics(); });
  // The delete item shows only while the LUT carries a preset.
  QObject::connect(Menu, &QMenu::aboutToShow, Delete, [R, Delete] {
    Delete->setVisible(R->Session->Preset().ExternalLUT->ExternalLUT->Preset != nullptr);
  });
}

}  // namespace kromel
