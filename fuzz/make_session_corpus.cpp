// Writes the seed corpora of the text preset, channel-mixer preset,
// settings file, command-line and batch preset fuzz targets with the program's own
// writers: fuzz_make_session_corpus <repo>/fuzz/corpus.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/channel_mixer_preset.h"
#include "engine/channel_mixer_unit.h"
#include "engine/kromel_preset.h"
#include "session/batch_run.h"
#include "fuzz_support.h"
#include "seed_writer.h"
#include "session/session_settings.h"

using namespace kromel;
using kromel::fuzz::Put;

namespace {

// Writes the seed files of the text-preset, channel-mixer, settings, command-line and batch-preset
// fuzz targets using the program's own writers. Most seeds go through Seed, which lets a writer
// save a scratch file in the temp folder, stores that file's bytes as the seed and removes it. The
// command lines and batch presets are passed to Put directly as bytes. Values are changed away
// from their defaults, so the seeds hold real content.
std::string Tmp(const std::string& Name) {
  return (std::filesystem::temp_directory_path() / ("kromel_seed_" + Name)).string();
}

// Writes through Save into a scratch file and stores it as seed Name of Target.
template <class F>
void Seed(const std::string& Target, const std::string& Name, F Save) {
  const std::string File = Tmp(Name);
  // On failure only a message is printed; no seed is written and the scratch file is not removed.
  if (!Save(File)) {
    std::fprintf(stderr, "could not write %s\n", Name.c_str());
    return;
  }
  Put(Target, Name, fuzz::GetFile(File));
  std::filesystem::remove(File);
}

void TextPresets() {
  TKromelPreset Preset;
  Preset.Basic->Exposure->SetValue(0.7f);
  Preset.Basic->Temperature->SetValue(-20.0f);
  // The added curve dot and the moved grid dot give the section seeds below non-default data.
  Preset.RGBCurves->Master->Curve.AddDot(8000, 20000, 10);
  Preset.ABGrid->Highlights->Grid.Dots[1][1].X += 25;
  Seed("text_preset", "whole.lux", [&](const std::string& F) { return SavePresetToFile(Preset, F); });
  Seed("text_preset", "abgrid.lux", [&](const std::string& F) {
    return SaveSectionPresetToFile(Preset, F, Preset.ABGrid);
  });
  Seed("text_preset", "curves.lux", [&](const std::string& F) {
    return SaveSectionPresetToFile(Preset, F, Preset.RGBCurves);
  });
}

void ChannelMixerPresets() {
  TChannelMixerAdjustments Mixer(nullptr);
  Seed("channel_mixer_preset", "identity.cha", [&](const std::string& F) {
    return SaveChannelMixerPreset(&Mixer.ChannelMixerGrid->Grid, F, false);
  });
  // The identity seed is written first; this then changes one dot of the same grid for the second
  // seed, so the order matters.
  Mixer.ChannelMixerGrid->Grid.Dots[1][0].X = -500;
  Seed("channel_mixer_preset", "mixed.cha", [&](const std::string& F) {
    return SaveChannelMixerPreset(&Mixer.ChannelMixerGrid->Grid, F, true);
  });
}

void SettingsFiles() {
  TSessionSettings Settings;
  Settings.Preferences.LutSaveDirectory = "/home/user/LUTs";
  Settings.Main.CustomICC = "display.icc";
  Settings.Recent.Images.Add("/home/user/a.png");
  Settings.Recent.LUTs.Add("/home/user/b.cube");
  // SaveSessionSettings gives no result here, so success is judged by whether the file exists.
  Seed("session_settings", "settings.xml", [&](const std::string& F) {
    SaveSessionSettings(Settings, std::make_shared<TSettingsFile>(F));
    return std::filesystem::exists(F);
  });
}

void CommandLines() {
  // Each pair is a seed name and its text: one argument per line, ending in -QUIT.
  const char* Lines[][2] = {
      {"image_preset", "photo.png\nlook.lux\n/LUTSIZE:33\n-ACTION:EXPORTLUT:out.cube\n/Save:out.png\n-QUIT"},
      {"binary_preset", "photo.png\nlook.luc\n-ACTION:SETSATURATION:150\n-ACTION:TURNOFFTAB:2\n-QUIT"},
      {"reference", "photo.png\nref.png\n-ACTION:LOADEXTLUT:ext.cube\n-ACTION:SETTEMPERATURE:12.5\n-QUIT"},
      {"lut_preset", "photo.png\nlut.cube\n/SAVETO:x.cube\n-ACTION:SETMASTERCURVE:1\n-QUIT"},
      {"options", "/RAWMODE:2\n/NOCMS\n/EXPERIMENTAL\n-FOO\n/?\n-QUIT"},
  };
  for (const auto& L : Lines) Put("command_line", L[0], std::string(L[1]));
}

void BatchPresets() {
  TBatchOptions Options;
  Put("batch_preset", "defaults.lub", BatchPresetBytes(Options));
  Options.ProcessFolder = true;
  Options.Subfolders = true;
  // A non-ASCII character in the folder name tests how the writer and reader handle encoded text.
  Options.Folder = "/home/user/Photos \u0444/";
  Options.SaveTo = 2;
  Options.DestinationFolder = "/home/user/Out/";
  Options.SkipExisting = true;
  Options.TargetFormat = 2;
  Options.AttachToFilename = 1;
  Options.PrefixPostfix = "graded_";
  Options.ProcessByLUT = false;
  Put("batch_preset", "folder.lub", BatchPresetBytes(Options));
}

}  // namespace

int main(int argc, char** argv) {
  // Reports are silenced before any writer runs.
  kromel::fuzz::SilenceReports();
  return kromel::fuzz::WriteSeeds(argc, argv,
                                  {TextPresets, ChannelMixerPresets, SettingsFiles, CommandLines, BatchPresets});
}
