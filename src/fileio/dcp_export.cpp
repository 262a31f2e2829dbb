/*
 * Packs a 3D LUT into a DNG camera profile built on a base profile, and renders camera profiles
 * back into LUTs. Save3DLutDCP runs in staged try blocks: the LUT is clamped and moved to Melissa
 * RGB, its per-channel curves are pulled out for the Lightroom and Camera Raw presets, their
 * average goes into the tone curve, and what remains fills the look table through FillLookTable.
 * Nothing is written until every stage succeeds; WriteFilesTogether then commits the profile and
 * both presets as one set. LoadFromDCPXML samples every LUT node through a profile's hue/sat map,
 * look table and tone curve in ProPhoto linear, between lcms2 transforms for the working space.
 */
#include "fileio/dcp_export.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "colour/acr3_tone_curve.h"
#include "colour/cms_handles.h"
#include "colour/hsv_hsl.h"
#include "colour/icc_profiles.h"
#include "fileio/curve_file_support.h"
#include "fileio/curves_lightroom.h"
#include "fileio/curves_xmp.h"
#include "foundation/debug_log.h"
#include "foundation/error_sink.h"
#include "foundation/files.h"
#include "foundation/number_format.h"
#include "foundation/numeric.h"
#include "foundation/paths.h"
#include "lut/lut_edit.h"
#include "lut/lut_file_cube.h"
#include "lut/lut_icc.h"
#include "lut/lut_lookup.h"
#include "params/lut_curves.h"
#include "platform/folders.h"
#include "platform/safe_file_writer.h"
#include "platform/translate.h"

namespace kromel {

namespace {

// Replaces '/', '\' and ':' by '_' so a camera model or profile name becomes a single file-name
// component; EOS 5D/II gives EOS 5D_II.
std::string WithoutPathSeparators(std::string Text) {
  for (char& C : Text)
    if (C == '/' || C == '\\' || C == ':') C = '_';
  return Text;
}

// Text inside a double-quoted Lua string.
std::string LuaEscapeText(const std::string& Text) {
  // A backslash or double quote gets a backslash before it, and a line break becomes its
  // two-character escape instead of itself, so a"b comes out as a\"b and the string can neither
  // end early nor span lines.
  std::string S;
  for (char C : Text) {
    if (C == '\\' || C == '"') S += '\\';
    if (C == '\n' || C == '\r') {
      S += C == '\n' ? "\\n" : "\\r";
      continue;
    }
    S += C;
  }
  return S;
}

// The negated test also turns NaN into 0, which a plain test for below zero would let through.
void ClampNegative(float& R, float& G, float& B) {
  if (!(R > 0)) R = 0;
  if (!(G > 0)) G = 0;
  if (!(B > 0)) B = 0;
}

// The look table of the export: each (hue, sat, val) cell through the base's
// look table and tone curve, the LUT, and back.
void FillLookTable(TDNGHSVTable& Table, const T3DLut& L, const TDNGCameraProfile& Base, bool UseBaseLook) {
  // Entries are filled with v outermost and s fastest, and Index counts them in that order. Tone
  // is dereferenced unchecked, so Base must carry a tone curve; Save3DLutDCP puts one there first.
  const int32_t H = Table.HueDivisions, S = Table.SatDivisions, V = Table.ValDivisions;
  const TDNGHVTable& Tone = *Base.ToneCurve;
  int64_t Index = 0;
  for (int32_t v = 0; v < V; ++v)
    for (int32_t h = 0; h < H; ++h)
      for (int32_t s = 0; s < S; ++s, ++Index) {
        // With 180 hues a step is 2 degrees; Sat runs 0..1 over S nodes (s = S-1 gives 1); value
        // row 0 is sampled at the value of row 1, so Val is never 0.
        const float Hue = 360.0f * h / H;
        const float Sat = float(s) / float(S - 1);
        const float Val = v == 0 ? 1.0f / float(V - 1) : float(v) / float(V - 1);
        float r, g, b;
        // The node colour goes through the base's look table (when wanted and present) and tone
        // curve, is gamma-encoded into Melissa RGB and clipped below 0, looked up in the LUT,
        // decoded, clipped again and taken back through the inverse tone curve: the colour this
        // entry must produce.
        HSVtoRGB(r, g, b, Hue, Sat, GammaSRGBToLinear(Val));
        if (UseBaseLook && Base.LookTable) Base.LookTable->ApplyToRGB(r, g, b, Base.LookTableEncoding);
        r = Tone.Evaluate(r);
        g = Tone.Evaluate(g);
        b = Tone.Evaluate(b);
        LinearToGammaRGBByProfile(r, g, b, ipMelissaRGB, 2.4f);
        ClampNegative(r, g, b);
        ProcessColorTetrahedralSingle(L, r, g, b);
        GammaToLinearRGBByProfile(r, g, b, ipMelissaRGB, 2.4f);
        ClampNegative(r, g, b);
        r = Tone.EvaluateInverse(r);
        g = Tone.EvaluateInverse(g);
        b = Tone.EvaluateInverse(b);
        float H2, S2, V2;
        RGBtoHSV(H2, S2, V2, r, g, b);
        // V2 goes back to the sRGB-encoded scale Val was given on, so ValScale compares like with
        // like.
        V2 = LinearToGammaSRGB(V2);
        TDNGHSV E;
        // Grey nodes (Sat 0) keep the default entry here. A result with no saturation has no hue,
        // so its shift is 0. The shift is wrapped into -180..180: 10 degrees turned into 350 gives
        // 340, stored as -20.
        if (Sat > 0) {
          E.HueShift = S2 == 0 ? 0.0f : H2 - Hue;
          if (E.HueShift < -180) E.HueShift += 360;
          if (E.HueShift > 180) E.HueShift -= 360;
          E.SatScale = S2 / Sat;
          E.ValScale = Val > 0 ? V2 / Val : 1.0f;
        }
        Table.Entries[static_cast<std::size_t>(Index)] = E;
      }
  // The grey column takes hue shift and saturation scale of its neighbour.
  for (int32_t v = 0; v < V; ++v)
    for (int32_t h = 0; h < H; ++h) {
      // Grey has no hue, so each grey entry copies hue shift and saturation scale from the s = 1
      // entry of the same hue and value, keeping the value scale the first loop left.
      TDNGHSV& Grey = Table.GetEntryPtr(h, 0, v);
      const TDNGHSV& Next = Table.GetEntryPtr(h, 1, v);
      Grey.HueShift = Next.HueShift;
      Grey.SatScale = Next.SatScale;
    }
}

// Writes the files together, DCP first: each goes to a temporary file, and
// only when all are complete are they renamed over their targets in order.
// A failure is reported by name; the targets are then as they were, except
// that a later rename failing removes the files the earlier ones created.
bool WriteFilesTogether(const std::vector<std::pair<std::string, std::string>>& Files) {
  // Every file is fully written to its temporary before any target is touched; a failure to open
  // or write returns at once, and the writers built so far go out of scope uncommitted.
  std::vector<std::unique_ptr<TSafeFileWriter>> Writers;
  for (const auto& [Name, Bytes] : Files) {
    auto W = std::make_unique<TSafeFileWriter>(Name);
    if (!W->Opened()) {
      ErrorMessageProc("Failed to create file " + Name + W->FailureSuffix());
      return false;
    }
    if (!W->Write(Bytes.data(), Bytes.size())) {
      ErrorMessageProc("Failed to save file " + Name + W->FailureSuffix());
      return false;
    }
    Writers.push_back(std::move(W));
  }
  // Existence is recorded after all writes and before the first commit, so a failed commit deletes
  // only targets that earlier commits newly created.
  std::vector<bool> Existed;
  for (const auto& F : Files) Existed.push_back(FileExists(F.first));
  for (std::size_t i = 0; i < Writers.size(); ++i) {
    if (Writers[i]->Commit()) continue;
    ErrorMessageProc("Failed to save file " + Files[i].first + Writers[i]->FailureSuffix());
    for (std::size_t k = 0; k < i; ++k)
      if (!Existed[k]) DeleteFileSafe(Files[k].first);
    return false;
  }
  return true;
}

// A 256-point table set to the ACR3 curve, used where a profile has no tone curve of at least 2
// points.
std::unique_ptr<TDNGHVTable> ACR3Curve() {
  auto C = std::make_unique<TDNGHVTable>(256);
  C->SetACR3Curve();
  return C;
}

}  // namespace

std::string DCPOutputFileName(const std::string& FileName, const std::string& CameraModel) {
  return ExtractFilePathW(FileName) + WithoutPathSeparators(CameraModel) + " " + ExtractFileNameW(FileName);
}

namespace {

// The profile, Lightroom preset and Camera Raw preset, in writing order.
std::vector<std::string> ExportNames(const std::string& FileName, const std::string& CameraModel,
                                     const std::string& PresetsFolder, const std::string& ProfileName) {
  // An empty PresetsFolder puts the presets beside the profile; both presets share one base name,
  // the profile name made a single file-name component.
  std::string Folder = PresetsFolder.empty() ? ExtractFilePathW(FileName) : PresetsFolder;
  IncludeTrailingSlash(Folder);
  const std::string PresetBase = Folder + WithoutPathSeparators(ProfileName);
  return {DCPOutputFileName(FileName, CameraModel), PresetBase + ".lrtemplate", PresetBase + ".xmp"};
}

}  // namespace

std::vector<std::string> DCPExportFileNames(const std::string& BaseDCP, const std::string& FileName,
                                            const std::string& PresetsFolder,
                                            const std::string& ProfileName) {
  TDNGCameraProfile Base;
  // Without a readable base the camera model for the profile's name is unknown, so only FileName
  // is returned.
  if (!Base.LoadFromFile(BaseDCP)) return {FileName};
  return ExportNames(FileName, Base.UniqueCameraModel, PresetsFolder, ProfileName);
}

bool Save3DLutDCP(const T3DLut& Lut, const std::string& BaseDCP, const std::string& FileName,
                  const std::string& PresetsFolder, const std::string& ProfileName,
                  bool DropHueSatMaps, bool IgnoreBaseLookTable, bool IgnoreBaseToneCurve,
                  bool ProPhotoEncoded, cmsHPROFILE Source) {
  // P becomes the exported profile; B is a second, unchanged load of the base, whose look table
  // and tone curve are read after P has been altered.
  TDNGCameraProfile P, B;
  T3DLut L;
  TEnvelopeDots C0, CR, CG, CB, C1;
  const auto Stage = [&](const char* Name) {
    ErrorMessageProc(std::string("Exception in T3DLut.Save3DLutDCP ") + Name + FileName);
  };
  // Stage 1.1: base and working copy.
  try {
    if (!P.LoadFromFile(BaseDCP) || !B.LoadFromFile(BaseDCP)) {
      // Reports the load that failed: P's reason when it set one, otherwise B's.
      ErrorMessageProc(CameraProfileFailureText(BaseDCP, P.Failure.empty() ? B : P));
      return false;
    }
    if (DropHueSatMaps) {
      P.HueSatMap1.reset();
      P.HueSatMap2.reset();
    }
    P.ProfileName = ProfileName;
    // The LUT is copied so the caller's stays as it is; an empty copy ends the export without a
    // message.
    if (!L.CopyFrom(Lut) || L.IsEmpty()) return false;
    Clamp(L);
    // With a Source space the LUT is converted into Melissa RGB and clamped again; with debug
    // logging on, the converted LUT is also saved as a cube file.
    if (Source != nullptr) {
      TProfilePtr Melissa(CreateMelissaRGBProfile());
      ConvertLUTProfile(L, Source, Melissa.get());
      if (DebugLogEnabled())
        Save3dLutCube(L, LutDiagnosticFolder() + "DCPExport_MelissaLUT.cube", nullptr, "Kromel", "");
      Clamp(L);
    }
  } catch (...) {
    Stage("1.1 ");
    return false;
  }
  // Stage 1.2 and 1: the channel curves go to the presets, the overall
  // curve to the tone curve.
  try {
    // First pass: the per-channel curves, with clipped ends trimmed and made monotonous, are
    // removed from the LUT's output and cut to at most 15 dots; C1 is reset to a diagonal and
    // serves as the master curve of both presets.
    if (!ExtractCurvesFromLUT(L, CR, CG, CB, true)) return false;
    for (TEnvelopeDots* C : {&CR, &CG, &CB}) {
      C->TrimClippedEnds();
      C->MakeMonotonous();
    }
    ProcessLUTRemoveCurveOnOutput(L, L, CR, CG, CB);
    Clamp(L);
    C1.ResetDiagonal(2);
    for (TEnvelopeDots* C : {&CR, &CG, &CB}) C->ReduceDots(15);
  } catch (...) {
    Stage("1.2 ");
    return false;
  }
  TEnvelopeDots PR, PG, PB;  // the preset curves, written at the end
  try {
    // The channel curves are kept in PR, PG and PB before the second extraction overwrites CR, CG
    // and CB.
    for (auto [From, To] : {std::pair{&CR, &PR}, {&CG, &PG}, {&CB, &PB}}) To->CopyFrom(From);
    // Second pass, on the LUT already freed of the channel curves: their average C0 is removed
    // from all three channels and decoded to linear, ready to be folded into the tone curve.
    if (!ExtractCurvesFromLUT(L, CR, CG, CB, false)) return false;
    C0.SetAverageOf(&CR, &CG, &CB);
    Clamp(L);
    ProcessLUTRemoveCurveOnOutput(L, L, C0, C0, C0);
    ProcessCurveGammaToLinear(C0, ipMelissaRGB);
  } catch (...) {
    Stage("1 ");
    return false;
  }
  // Stage 2.
  try {
    // When ProPhotoEncoded, the remaining LUT is decoded from ProPhoto gamma 2.4 to linear before
    // it feeds the look table.
    if (ProPhotoEncoded) ProcessLUTGammaToLinear(L, L, ipProphotoRGB, 2.4f);
  } catch (...) {
    ErrorMessageProc("Exception in T3DLut.Save3DLutDCP 2" + FileName);
    return false;
  }
  // Stage 3: the look table and the tone curve.
  try {
    // The look table starts as identity with encoding 1. P and B each get the ACR3 curve when
    // theirs is missing or has fewer than 2 points, since FillLookTable and the loop below
    // evaluate them unchecked.
    P.LookTable = std::make_unique<TDNGHSVTable>(DCPLookHues, DCPLookSats, DCPLookVals);
    P.LookTable->SetIdentity();
    P.LookTableEncoding = 1;
    if (!P.ToneCurve || P.ToneCurve->GetCount() < 2) P.ToneCurve = ACR3Curve();
    if (!B.ToneCurve || B.ToneCurve->GetCount() < 2) B.ToneCurve = ACR3Curve();
    FillLookTable(*P.LookTable, L, B, !IgnoreBaseLookTable);
    const int32_t N = P.ToneCurve->GetCount();
    for (int32_t i = 0; i < N; ++i) {
      // Each of P's N points keeps its X and takes Y from the base curve (X itself when
      // IgnoreBaseToneCurve), then through C0 on the dot scale, in at 16384 and out over 32767.
      // With N = 256, point 255 has X = 1.
      const float X = float(i) / float(N - 1);
      float Y = IgnoreBaseToneCurve ? X : B.ToneCurve->Evaluate(X);
      Y = C0.GetValueS(16384 * Y) / 32767;
      P.ToneCurve->SetPoint(i, X, Y);
    }
  } catch (...) {
    Stage("3 ");
    return false;
  }
  // Stage 4: the files, only now that every stage has succeeded.
  try {
    P.ProfileCopyright = "Kromel";
    const std::vector<std::string> Names =
        ExportNames(FileName, P.UniqueCameraModel, PresetsFolder, ProfileName);
    const std::string &OutName = Names[0], &LRName = Names[1], &XMPName = Names[2];
    // The profile is serialised to memory first; an empty result means failure, and then nothing
    // is written.
    std::string DCP = P.SaveToBytes();
    if (DCP.empty()) {
      ErrorMessageProc("Failed to save file " + OutName);
      return false;
    }
    // The DCP comes first in the set, then the two presets; each preset carries the profile name,
    // escaped for its syntax.
    const bool Result = WriteFilesTogether(
        {{OutName, std::move(DCP)},
         {LRName, LRTemplateCurvesText(LRName, C1, PR, PG, PB,
                                       "\t\tCameraProfile = \"" + LuaEscapeText(ProfileName) + "\",")},
         {XMPName, XMPCurvesText(XMPName, C1, PR, PG, PB,
                                 "   crs:CameraProfile=\"" + XMLEscapeText(ProfileName) + "\"")}});
    // The hue-discontinuity warning is given only after the files are written and does not change
    // the result.
    if (Result && P.LookTable->CheckHueDiscontinuity())
      ErrorMessageProc(_("Warning! Resulting profile has extreme hue shifts, that may cause image posterization"));
    return Result;
  } catch (...) {
    Stage("4 ");
    return false;
  }
}

bool LoadFromDCPXML(T3DLut& Lut, const TDNGCameraProfile* Profile, bool Apply, cmsHPROFILE Working,
                    double (&Matrix)[9]) {
  try {
    TProfilePtr ProPhoto(CreateProPhotoRGBLinearProfile());
    TTransformPtr Tin, Tout;
    // Both transforms exist only when the ProPhoto linear profile and Working exist; the profile
    // handle is released once they are built, and a missing transform ends the call before Profile
    // is checked.
    if (ProPhoto && Working != nullptr) {
      Tin.reset(cmsCreateTransform(Working, TYPE_RGB_FLT, ProPhoto.get(), TYPE_RGB_FLT,
                                   INTENT_ABSOLUTE_COLORIMETRIC, 0));
      Tout.reset(cmsCreateTransform(ProPhoto.get(), TYPE_RGB_FLT, Working, TYPE_RGB_FLT,
                                    INTENT_ABSOLUTE_COLORIMETRIC, 0));
    }
    ProPhoto.reset();
    if (!Tin || !Tout) {
      ErrorMessageProc("LoadFromDCPXML error: Failed to create transform to XYZ");
      return false;
    }
    if (Profile == nullptr) return false;
    const TDNGHSVTable* Look = Profile->LookTable.get();
    const TDNGHSVTable* Map = Profile->HueSatMap1.get();
    // 33 nodes a side by default; with a look table, twice its largest division (or the hue/sat
    // map's), held to 2..128: a 90-hue table gives 180, held to 128.
    int32_t Size = 33;
    if (Look != nullptr && Look->HueDivisions > 0) {
      int32_t Largest = std::max({Look->HueDivisions, Look->SatDivisions, Look->ValDivisions});
      if (Map != nullptr) Largest = std::max({Largest, Map->HueDivisions, Map->SatDivisions, Map->ValDivisions});
      Size = std::clamp(2 * Largest, 2, 128);
    }
    Lut.FreeData();
    if (!Lut.SetSize(Size)) return false;
    Lut.SetDefault();
    Lut.Name = Profile->ProfileName;
    const TDNGHVTable* Tone = Profile->ToneCurve.get();
    const bool UseTone = Tone != nullptr && Tone->GetCount() >= 2;
    // Per node: into ProPhoto linear, through the hue/sat map in HSV (only when Apply), the look
    // table, then the tone curve on each channel (the ACR3 curve when the profile has none of at
    // least 2 points), and back to the working space.
    for (int32_t i = 0; i < Lut.Count; ++i) {
      float C[3] = {Lut.R[i], Lut.G[i], Lut.B[i]};
      cmsDoTransform(Tin.get(), C, C, 1);
      float H, S, V;
      RGBtoHSV(H, S, V, C[0], C[1], C[2]);
      if (Apply && Map != nullptr) Map->ApplyToHSV(H, S, V);
      HSVtoRGB(C[0], C[1], C[2], H, S, V);
      if (Look != nullptr) Look->ApplyToRGB(C[0], C[1], C[2], Profile->LookTableEncoding);
      for (float& X : C) X = UseTone ? Tone->Evaluate(X) : dng_tone_curve_acr3_calc(X);
      cmsDoTransform(Tout.get(), C, C, 1);
      Lut.R[i] = C[0];
      Lut.G[i] = C[1];
      Lut.B[i] = C[2];
    }
    // Only ForwardMatrix1 is handed back.
    for (int k = 0; k < 9; ++k) Matrix[k] = Profile->ForwardMatrix1.Values[k];
    return true;
  } catch (...) {
    ErrorMessageProc("Exception in LoadFromDCPXML " + Lut.Name);
    return false;
  }
}

bool LoadFromDCP(T3DLut& Lut, const std::string& FileName, bool Apply, cmsHPROFILE Working,
                 double (&Matrix)[9]) {
  try {
    TDNGCameraProfile Profile;
    if (!Profile.LoadFromFile(FileName)) {
      ErrorMessageProc(CameraProfileFailureText(FileName, Profile));
      return false;
    }
    // Rendered into a temporary LUT and copied, so Lut changes only when everything succeeded; its
    // name becomes the file name rather than the profile name.
    T3DLut Result;
    if (!LoadFromDCPXML(Result, &Profile, Apply, Working, Matrix)) return false;
    if (!Lut.CopyFrom(Result)) return false;
    Lut.Name = FileName;
    return true;
  } catch (...) {
    return false;
  }
}

namespace {

// Dot coordinates through Map: X over 16384, Y over 32768, each as float
// and rounded halves to even.
template <class TMap>
void MapCurveDots(TEnvelopeDots& Curve, const TMap& Map) {
  // Each dot is taken over 16384 (X) and 32768 (Y) as a float, mapped and scaled back: Y 16384 is
  // mapped from 0.5. Results saturate in 64 bits before narrowing to 32.
  for (int32_t i = 0; i < Curve.NumDots; ++i) {
    TCurveDotPoint& D = Curve.Dot(i);
    const float X = static_cast<float>(D.X / 16384.0);
    const float Y = static_cast<float>(D.Y / 32768.0);
    D.X = static_cast<int32_t>(RoundToInt64Saturated(16384.0f * Map(X)));
    D.Y = static_cast<int32_t>(RoundToInt64Saturated(32768.0f * Map(Y)));
  }
  // The dots changed, so the spline is marked invalid.
  Curve.SplineValid = false;
}

}  // namespace

void ProcessCurveGammaToLinear(TEnvelopeDots& Curve, TImageProfile Profile) {
  try {
    // Exceptions are reported and not rethrown; dots mapped before one stay mapped.
    MapCurveDots(Curve, [Profile](float V) { return GammaToLinearByProfile(Profile, V); });
  } catch (...) {
    ErrorMessageProc("Exception in ProcessCurveGammaToLinear");
  }
}

void ProcessCurveGammaChangeGammaProfile(TEnvelopeDots& Curve, TImageProfile From, TImageProfile To) {
  try {
    MapCurveDots(Curve, [From, To](float V) { return LinearToGammaByProfile(To, GammaToLinearByProfile(From, V)); });
    // Unlike ProcessCurveGammaToLinear, the spline is recalculated here at once.
    Curve.CalcSpline();
  } catch (...) {
    ErrorMessageProc("Exception in ProcessCurveGammaChangeGammaProfile");
  }
}

bool SaveGrayAxisToText(const T3DLut& Lut, const std::string& FileName) {
  std::string Text;
  // The loop stops at once when the LUT has no planes, and then an empty file is written.
  for (int32_t i = 0; i < Lut.Size && Lut.HasPlanes(); ++i) {
    // Node (i, i, i) in a flat index with strides 1, NLRH and NLRH times NLGS: with both 33, i = 1
    // gives 1 + 33 + 1089 = 1123.
    const int64_t N = i + int64_t(Lut.NLRH) * (i + int64_t(Lut.NLGS) * i);
    const float Mean = (Lut.R[N] + Lut.G[N] + Lut.B[N]) / 3;
    char Line[64];
    // Fixed notation with ten decimals, independent of the locale: 0.5 gives 0.5000000000.
    const auto R = std::to_chars(Line, Line + sizeof Line, Mean, std::chars_format::fixed, 10);
    Text.append(Line, R.ptr);
    Text += '\n';
  }
  return SaveStringToFile(FileName, Text, ErrorMessageProc);
}

}  // namespace kromel
