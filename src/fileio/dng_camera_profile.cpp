/*
 * Reads and writes DNG camera profiles, laid out as in TIFF: a byte-order word, a magic word, then
 * the offset of one tag directory of 12-byte entries. LoadFromFile checks the header and that the
 * directory fits, hands each entry to ParseTag, which fills the profile's fields and records where
 * hue/sat tables and the tone curve lie, and only afterwards reads those tables and checks their
 * values in TablesPlausible. Failure holds the single user-facing reason, Log gets a line for each
 * tag handled or rejected, and Errors the low-level cause. SaveToBytes writes a little-endian
 * profile whose entry count is computed before any entry is written.
 */
#include "fileio/dng_camera_profile.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "foundation/error_sink.h"
#include "foundation/files.h"
#include "platform/folders.h"
#include "platform/translate.h"

namespace kromel {

namespace {

// The magic word a profile must carry after its byte-order word; SaveToBytes writes the same
// value.
constexpr uint16_t DCPMagic = 0x4352;
// Larger files are no camera profiles.
constexpr int64_t MaxDCPFileSize = 256 * 1024 * 1024;

// DNG tag numbers; ParseTag requires them in ascending order, and SaveToBytes writes them in that
// order.
enum : uint16_t {
  tagUniqueCameraModel = 50708, tagColorMatrix1 = 50721, tagColorMatrix2 = 50722,
  tagReductionMatrix1 = 50725, tagReductionMatrix2 = 50726, tagCalibrationIlluminant1 = 50778,
  tagCalibrationIlluminant2 = 50779, tagCalibrationSignature = 50932, tagProfileName = 50936,
  tagHueSatMapDims = 50937, tagHueSatMapData1 = 50938, tagHueSatMapData2 = 50939,
  tagToneCurve = 50940, tagEmbedPolicy = 50941, tagCopyright = 50942, tagForwardMatrix1 = 50964,
  tagForwardMatrix2 = 50965, tagLookTableDims = 50981, tagLookTableData = 50982,
  tagHueSatMapEncoding = 51107, tagLookTableEncoding = 51108, tagBaselineExposureOffset = 51109,
  tagDefaultBlackRender = 51110,
};

// Eight upper-case hex digits, zero-padded: 0x4D4D gives 00004D4D.
std::string Hex8(uint32_t V) {
  char Text[16];
  std::snprintf(Text, sizeof Text, "%08X", V);
  return Text;
}

}  // namespace

// Logs Text and returns false, so a parser can reject in one return statement; Failure is left
// alone.
bool TDNGCameraProfile::AddError(const std::string& Text) {
  Log.push_back(Text);
  return false;
}

namespace {

// The translated text with its first %s replaced by the tag in decimal; a text without %s comes
// back translated and unchanged.
std::string WithTag(const char* Text, uint32_t Tag) {
  std::string T = _(Text);
  const std::size_t P = T.find("%s");
  if (P != std::string::npos) T.replace(P, 2, std::to_string(Tag));
  return T;
}

}  // namespace

// Only the first mismatch sets Failure, naming FParsing, the tag ParseTag is handling; every
// mismatch is logged and returns false.
bool TDNGCameraProfile::Mismatch(const std::string& Text) {
  if (Failure.empty()) Failure = WithTag(N_("tag %s does not match its table (type or count)"), FParsing);
  return AddError(Text);
}

bool TDNGCameraProfile::TablesPlausible() {
  // A table read a byte off holds tiny negative or huge scales.
  const auto Entries = [](const TDNGHSVTable* T) {
    if (T == nullptr) return true;
    for (const TDNGHSV& E : T->Entries)
      if (!(std::fabs(E.HueShift) <= 360) || !(E.SatScale >= 0 && E.SatScale <= 1000) ||
          !(E.ValScale >= 0 && E.ValScale <= 1000))
        return false;
    return true;
  };
  const struct {
    const TDNGHSVTable* Table;
    uint32_t Tag;
  } Tables[] = {{HueSatMap1.get(), tagHueSatMapData1}, {HueSatMap2.get(), tagHueSatMapData2},
                {LookTable.get(), tagLookTableData}};
  // Checked in the order HueSatMap1, HueSatMap2, LookTable; the first that fails names its data
  // tag in Failure.
  for (const auto& T : Tables)
    if (!Entries(T.Table)) {
      Failure = WithTag(N_("the values of tag %s are not those of a table (damaged)"), T.Tag);
      return false;
    }
  // Tone points must run with X non-decreasing from 0 up to 1 and Y within 0..1; a curve with
  // TagCount 0 is skipped.
  if (ToneCurve && ToneCurve->TagCount > 0) {
    float Last = 0;
    for (const TDNGHV& P : ToneCurve->Points) {
      if (!(P.X >= Last && P.X <= 1 && P.Y >= 0 && P.Y <= 1)) {
        Failure = WithTag(N_("the values of tag %s are not those of a table (damaged)"), tagToneCurve);
        return false;
      }
      Last = P.X;
    }
  }
  return true;
}

std::string CameraProfileFailureText(const std::string& FileName, const TDNGCameraProfile& Profile) {
  std::string Text = _("Can not load camera profile %s: %s");
  // Both %s places are found first; the later one is replaced first so the earlier position stays
  // valid.
  const size_t Name = Text.find("%s"), Reason = Text.find("%s", Name + 2);
  // Without a Failure the reason given is that the file is no camera profile.
  Text.replace(Reason, 2, Profile.Failure.empty() ? _("not a camera profile (DCP)") : Profile.Failure);
  Text.replace(Name, 2, FileName);
  return Text;
}

bool TDNGCameraProfile::LoadFromFile(const std::string& FileName) {
  // Failure is cleared so a profile can be loaded again; a file that is no readable regular file
  // within 256 MiB, or cannot be loaded, takes the read failure as reason.
  Failure.clear();
  const std::string NoProfile = _("not a camera profile (DCP)");
  const std::string Directory = _("its tag directory is damaged");
  if (!CanReadRegularFile(FileName, MaxDCPFileSize)) {
    Failure = LastReadFailure();
    return false;
  }
  try {
    TDNGFileStream S;
    if (!S.LoadFromFile(FileName)) {
      Failure = LastReadFailure();
      return false;
    }
    // A file too short for a header is no profile.
    Failure = NoProfile;
    // 0x4D4D ('MM') marks big-endian and 0x4949 ('II') little-endian, as in TIFF; the order is set
    // on the stream before the magic word is read.
    const uint16_t Order = S.ReadWord();
    BigEndianFile = Order == 0x4D4D;
    if (Order != 0x4D4D && Order != 0x4949) {
      Errors.push_back("BO: " + Hex8(Order));
      return false;
    }
    S.SetByteOrder(BigEndianFile);
    const uint16_t Magic = S.ReadWord();
    if (Magic != DCPMagic) {
      Errors.push_back("MN: " + Hex8(Magic));
      return false;
    }
    // From here a failure, including an exception from a seek or read past the end, is blamed on
    // the tag directory.
    Failure = Directory;
    const int64_t IFD = S.ReadLong();
    S.Seek(IFD);
    const uint16_t Count = S.ReadWord();
    if (Count == 0) return false;
    // The count word and 12 bytes per entry must lie inside the file: 20 entries need 242 bytes
    // from the directory offset.
    if (IFD + 2 + 12 * int64_t(Count) > S.Size()) {
      Errors.push_back("IFD: " + std::to_string(Count) + " entries do not fit the file");
      return false;
    }
    // Cleared so ParseTag can set the first per-tag reason; FLastTag restarts the order check.
    Failure.clear();
    FLastTag = 0;
    int32_t Read = 0;
    // Entry i lies at IFD + 2 + 12 i; Read counts the entries ParseTag accepted, so unknown tags
    // do not count.
    for (uint16_t i = 0; i < Count; ++i)
      if (ParseTag(S, IFD + 2 + 12 * int64_t(i))) ++Read;
    // A file of which no tag could be read is no profile; one whose tags
    // disagree with their tables is damaged.
    if (Read == 0 && Failure.empty()) Failure = Directory;
    // Any per-tag failure rejects the whole file, even when other tags were read.
    if (!Failure.empty()) {
      Errors.push_back(Read == 0 ? "IFD: no tag could be read" : "IFD: " + Failure);
      return false;
    }
    const struct {
      TDNGHSVTable* Table;
      uint32_t Tag;
    } Tables[] = {{HueSatMap1.get(), tagHueSatMapData1}, {HueSatMap2.get(), tagHueSatMapData2},
                  {LookTable.get(), tagLookTableData}};
    // Table data are read only now, after all dims and data tags are known. Failure is set before
    // each read so an exception thrown while reading leaves that tag as the reason; it is cleared
    // once all reads are done.
    for (const auto& T : Tables) {
      Failure = WithTag(N_("the data of tag %s lie outside the file (cut short or damaged)"), T.Tag);
      if (T.Table != nullptr && T.Table->TagCount > 0 && T.Table->TagOffset > 0) S.ReadHueSatMapData(*T.Table);
    }
    Failure = WithTag(N_("the data of tag %s lie outside the file (cut short or damaged)"), tagToneCurve);
    if (ToneCurve && ToneCurve->TagCount > 0 && ToneCurve->TagOffset > 0) S.ReadToneCurve(*ToneCurve);
    Failure.clear();
    // Values are checked last, so a table read a byte off is caught even though its size fit.
    if (!TablesPlausible()) {
      Errors.push_back("Tables: " + Failure);
      return false;
    }
    return true;
  } catch (const std::exception& E) {
    Errors.push_back(std::string("Read error: ") + E.what());
    if (Failure.empty()) Failure = NoProfile;
    return false;
  }
}

// The first matrix read fixes ColorPlanes at a third of its count, capped at 4 (9 values give 3),
// and later matrices are checked against that; fewer than 2 planes, as from 3 values, is rejected.
bool TDNGCameraProfile::CheckColorPlanes(uint32_t Count) {
  if (ColorPlanes == 0) {
    const uint32_t P = Count / 3;
    ColorPlanes = P > 4 ? 4 : static_cast<int32_t>(P);
  }
  return ColorPlanes >= 2;
}

void TDNGCameraProfile::ParseMatrixTag(TDNGFileStream& S, uint32_t Tag, uint32_t Type, uint32_t Count) {
  const std::string Prefix = "Matrix (" + std::to_string(Tag) + "): ";
  // Matrices must be signed rationals with a count that is a multiple of 3.
  if (Type != ttSRational) {
    Mismatch(Prefix + "INVALID TAG TYPE");
    return;
  }
  if (Count % 3 != 0 || !CheckColorPlanes(Count)) {
    Mismatch(Prefix + "INVALID COLOR PLANES");
    return;
  }
  TDNGMatrix* M = nullptr;
  // Only the six matrix tags reach here from ParseTag, so the default case is tagForwardMatrix2.
  switch (Tag) {
    case tagColorMatrix1: M = &ColorMatrix1; break;
    case tagColorMatrix2: M = &ColorMatrix2; break;
    case tagReductionMatrix1: M = &ReductionMatrix1; break;
    case tagReductionMatrix2: M = &ReductionMatrix2; break;
    case tagForwardMatrix1: M = &ForwardMatrix1; break;
    default: M = &ForwardMatrix2; break;
  }
  // ReadMatrix result 0 is logged as handled, 1 as out of bounds without a Failure, anything else
  // as a count mismatch; ParseTag counts the entry as read in every case.
  switch (S.ReadMatrix(Count, ColorPlanes, 3, *M)) {
    case 0: Log.push_back(Prefix + "HANDLED"); break;
    case 1: Log.push_back(Prefix + "OUT OF BOUNDS"); break;
    default: Mismatch(Prefix + "INVALID COUNT " + std::to_string(ColorPlanes)); break;
  }
}

bool TDNGCameraProfile::ParseDims(TDNGFileStream& S, uint32_t Type, uint32_t Count,
                                  const std::string& Prefix, TDNGTableDims& Dims) {
  // Dims are two or three longs; with two, Vals is 1. The values are stored as read and checked
  // when the data tag arrives.
  if (Type != ttLong) return Mismatch(Prefix + "INVALID TAG TYPE");
  if (Count != 2 && Count != 3) return Mismatch(Prefix + "INVALID TAG COUNT");
  Dims.Hues = static_cast<int32_t>(S.ReadLong());
  Dims.Sats = static_cast<int32_t>(S.ReadLong());
  Dims.Vals = Count == 3 ? static_cast<int32_t>(S.ReadLong()) : 1;
  Log.push_back(Prefix + "H = " + std::to_string(Dims.Hues) + " S = " + std::to_string(Dims.Sats) +
                " V = " + std::to_string(Dims.Vals));
  return true;
}

bool TDNGCameraProfile::ParseHueSatTable(uint32_t Type, uint32_t Count, int64_t Pos,
                                         const TDNGTableDims& Dims, const std::string& Prefix,
                                         const std::string& EmptySatsText,
                                         std::unique_ptr<TDNGHSVTable>& Table) {
  // Dims come from the matching dims tag, which the ascending order check puts before the data
  // tag; Sats 0 is rejected with EmptySatsText.
  if (Type != ttFloat) return Mismatch(Prefix + "INVALID TAG TYPE");
  if (Dims.Sats == 0) return Mismatch(EmptySatsText);
  const int64_t H = Dims.Hues, S = Dims.Sats, V = Dims.Vals;
  // Each division and their product must stay within the DNG table limits, and the count must be 3
  // floats per entry, for all H x S x V entries or, with SkipSat0, without the saturation-0
  // column: 90 x 30 x 1 gives 8100 or 7830.
  const bool DimsOk = H > 0 && S > 0 && V > 0 && H <= MaxDNGTableDivisions &&
                      S <= MaxDNGTableDivisions && V <= MaxDNGTableDivisions &&
                      H * S * V <= MaxDNGTableEntries;
  const bool Full = DimsOk && int64_t(Count) == H * S * V * 3;
  const bool Short = DimsOk && S > 1 && int64_t(Count) == H * (S - 1) * V * 3;
  if (!Full && !Short) return Mismatch(Prefix + "INVALID COUNT");
  // Offset 0 is the file header: no table data there, and none is read.
  if (Pos <= 0) return Mismatch(Prefix + "INVALID OFFSET");
  // Created only after every check passes, holding the data's count and offset for LoadFromFile to
  // read later.
  Table = std::make_unique<TDNGHSVTable>(Dims.Hues, Dims.Sats, Dims.Vals);
  Table->SkipSat0 = Short;
  Table->TagCount = static_cast<int32_t>(Count);
  Table->TagOffset = Pos;
  return true;
}

bool TDNGCameraProfile::ParseTag(TDNGFileStream& S, int64_t EntryPos) {
  // An entry is a tag word, a type word, a count long, then 4 bytes of value or offset.
  S.Seek(EntryPos);
  const uint32_t Tag = S.ReadWord();
  FParsing = Tag;
  const uint32_t Type = S.ReadWord();
  const uint32_t Count = S.ReadLong();
  // Entries come in ascending tag order with a TIFF type: an entry read
  // off its place (a byte inserted before it) is neither.
  const bool InOrder = Tag > FLastTag;
  // FLastTag follows every entry, rejected ones too, so each entry is compared with the one just
  // before it.
  FLastTag = Tag;
  // Types outside ttByte..ttIFD are no TIFF types; this rejection and the bound check below set
  // the reason only when none is set yet.
  if (!InOrder || Type < ttByte || Type > ttIFD) {
    if (Failure.empty()) Failure = _("its tag directory is damaged");
    return AddError("Tag " + std::to_string(Tag) + ": OUT OF ORDER OR OF NO TYPE");
  }
  // Values of 4 bytes or fewer lie inline at entry + 8; larger ones lie at the offset held there,
  // so a ttFloat count of 2 (8 bytes) is read from the offset.
  int64_t Pos = EntryPos + 8;
  const int64_t Bytes = int64_t(TagTypeSize(Type)) * Count;
  if (Bytes > 4) Pos = S.ReadLong();
  // The whole value must lie in the file before anything is read from it.
  if (Pos < 0 || Pos + Bytes > S.Size()) {
    if (Failure.empty()) Failure = WithTag(N_("the data of tag %s lie outside the file (cut short or damaged)"), Tag);
    return AddError("Tag " + std::to_string(Tag) + ": DATA OUTSIDE FILE");
  }
  S.Seek(Pos);
  // Text tags other than the camera model accept ttByte as well as ttAscii.
  const bool Text = Type == ttAscii || Type == ttByte;
  const std::string CountText = std::to_string(Count);
  std::string Value;
  switch (Tag) {
    case tagUniqueCameraModel:
      if (Type != ttAscii) return Mismatch("Camera model: INVALID TAG TYPE");
      S.ReadString(Count, false, UniqueCameraModel);
      Log.push_back("Camera model: " + UniqueCameraModel);
      return true;
    case tagColorMatrix1: case tagColorMatrix2: case tagReductionMatrix1:
    case tagReductionMatrix2: case tagForwardMatrix1: case tagForwardMatrix2:
      ParseMatrixTag(S, Tag, Type, Count);
      return true;
    case tagCalibrationIlluminant1:
    case tagCalibrationIlluminant2: {
      // Numbers the illuminant 1 or 2 from its tag.
      const std::string Prefix = "Calibration " + std::to_string(Tag - tagCalibrationIlluminant1 + 1) + ": ";
      if (Type != ttShort) return Mismatch(Prefix + "INVALID TAG TYPE");
      if (Count != 1) return Mismatch(Prefix + "INVALID TAG COUNT");
      const int32_t V = S.ReadWord();
      (Tag == tagCalibrationIlluminant1 ? CalibrationIlluminant1 : CalibrationIlluminant2) = V;
      Log.push_back(Prefix + "set to " + std::to_string(V));
      return true;
    }
    case tagCalibrationSignature:
      if (!Text) return Mismatch("Calibration signature: INVALID TAG TYPE");
      S.ReadString(Count, false, CalibrationSignature);
      Log.push_back("Calibration signature: " + CalibrationSignature);
      return true;
    case tagProfileName:
      if (!Text) return Mismatch("Profile name: INVALID TAG TYPE");
      S.ReadString(Count, false, ProfileName);
      Log.push_back("Profile name: " + ProfileName);
      return true;
    case tagCopyright:
      if (!Text) return Mismatch("Copyright: INVALID TAG TYPE");
      S.ReadString(Count, false, ProfileCopyright);
      Log.push_back("Copyright: " + ProfileCopyright);
      return true;
    case tagHueSatMapDims: return ParseDims(S, Type, Count, "HSV dims: ", HueSatMapDims);
    case tagLookTableDims: return ParseDims(S, Type, Count, "Look table dims: ", LookTableDims);
    case tagHueSatMapData1:
    case tagHueSatMapData2: {
      const std::string Prefix = "HSVTable (" + std::to_string(Tag) + "): ";
      std::unique_ptr<TDNGHSVTable>& T = Tag == tagHueSatMapData1 ? HueSatMap1 : HueSatMap2;
      if (!ParseHueSatTable(Type, Count, Pos, HueSatMapDims, Prefix, Prefix + "INVALID TAG TYPE", T))
        return false;
      Log.push_back(Prefix + "Tags = " + CountText + ", Offset = " + std::to_string(Pos));
      return true;
    }
    case tagLookTableData:
      if (!ParseHueSatTable(Type, Count, Pos, LookTableDims, "Look table: ", "Look table: EMPTY SATS", LookTable))
        return false;
      Log.push_back("Look table: Tags = " + CountText + ",  Offset = " + std::to_string(Pos));
      return true;
    case tagToneCurve:
      if (Type != ttFloat) return Mismatch("Tone curve: INVALID TAG TYPE");
      // At least 2 points as X, Y float pairs: 4 floats give 2 points; their data are read later
      // by LoadFromFile.
      if (Count < 4 || Count % 2 != 0) return Mismatch("Tone curve: INVALID COUNT");
      ToneCurve = std::make_unique<TDNGHVTable>(static_cast<int32_t>(Count / 2));
      ToneCurve->TagCount = static_cast<int32_t>(Count);
      ToneCurve->TagOffset = Pos;
      Log.push_back("Tone curve: Tags = " + CountText + ",  Offset = " + std::to_string(Pos));
      return true;
    case tagEmbedPolicy:
    case tagHueSatMapEncoding:
    case tagLookTableEncoding:
    case tagDefaultBlackRender: {
      // Four single-long tags share one path, choosing prefix and field by tag.
      const char* Prefix = Tag == tagEmbedPolicy         ? "Embed policy: "
                           : Tag == tagHueSatMapEncoding ? "HSV Encoding: "
                           : Tag == tagLookTableEncoding ? "Look table encoding: "
                                                         : "Black render: ";
      if (Type != ttLong) return Mismatch(std::string(Prefix) + "INVALID TAG TYPE");
      if (Count != 1) return Mismatch(std::string(Prefix) + "INVALID TAG COUNT");
      const int32_t V = static_cast<int32_t>(S.ReadLong());
      (Tag == tagEmbedPolicy         ? EmbedPolicy
       : Tag == tagHueSatMapEncoding ? HueSatMapEncoding
       : Tag == tagLookTableEncoding ? LookTableEncoding
                                     : DefaultBlackRender) = V;
      Log.push_back(std::string(Prefix) + "set to " + std::to_string(V));
      return true;
    }
    case tagBaselineExposureOffset:
      if (Type != ttSRational) return Mismatch("Baseline exposure: INVALID TAG TYPE");
      if (Count != 1) return Mismatch("Baseline exposure: INVALID TAG COUNT");
      // Numerator and denominator are stored as read; SaveToBytes joins them into one value.
      BaselineExposureOffsetNum = static_cast<int32_t>(S.ReadLong());
      BaselineExposureOffsetDen = static_cast<int32_t>(S.ReadLong());
      Log.push_back("Baseline exposure: D = " + std::to_string(BaselineExposureOffsetDen) + "," +
                    " N = " + std::to_string(BaselineExposureOffsetNum));
      return true;
    default:
      // Unknown tags are logged and not counted, but set no Failure.
      return AddError("Unknown tag: " + std::to_string(Tag));
  }
}

std::string TDNGCameraProfile::SaveToBytes() const {
  try {
    TDNGFileStream S;
    // Always little-endian, with the directory right after the 8-byte header.
    S.SetBigEndian(false);
    S.WriteWord(0x4949);
    S.WriteWord(DCPMagic);
    S.WriteLong(8);
    S.EntriesWritten = 0;
    // The dims tag describes whichever hue/sat map is written.
    const TDNGHSVTable* MapDims = HueSatMap1 ? HueSatMap1.get() : HueSatMap2.get();
    const int32_t N = 10 + (ColorMatrix2.IsSet ? 1 : 0) + (ForwardMatrix2.IsSet ? 1 : 0) +
                      (ToneCurve ? 1 : 0) + (MapDims ? 1 : 0) + (HueSatMap1 ? 1 : 0) +
                      (HueSatMap2 ? 1 : 0) + (LookTable ? 2 : 0) + (DefaultBlackRender > 0 ? 1 : 0) +
                      (LookTableEncoding > 0 ? 1 : 0);
    S.WriteWord(static_cast<uint16_t>(N));
    // The N 12-byte entries and a 4-byte tail are reserved as zeros before any tag value is
    // written.
    const std::string Zeros(12 * N + 4, '\0');
    S.WriteBuffer(Zeros.data(), static_cast<int64_t>(Zeros.size()));
    // Tags go out in ascending tag number, the order ParseTag requires when the file is read back.
    S.WriteStringTag(0, tagUniqueCameraModel, UniqueCameraModel);
    S.WriteMatrixTag(0, tagColorMatrix1, ColorMatrix1);
    if (ColorMatrix2.IsSet) S.WriteMatrixTag(0, tagColorMatrix2, ColorMatrix2);
    S.WriteShortTag(0, tagCalibrationIlluminant1, static_cast<uint16_t>(CalibrationIlluminant1));
    S.WriteShortTag(0, tagCalibrationIlluminant2, static_cast<uint16_t>(CalibrationIlluminant2));
    S.WriteStringTag(0, tagCalibrationSignature, CalibrationSignature);
    S.WriteStringTag(0, tagProfileName, ProfileName);
    if (MapDims) S.WriteHueSatMapDimsTag(0, tagHueSatMapDims, *MapDims);
    if (HueSatMap1) S.WriteHueSatMapDataTag(0, tagHueSatMapData1, *HueSatMap1);
    if (HueSatMap2) S.WriteHueSatMapDataTag(0, tagHueSatMapData2, *HueSatMap2);
    if (ToneCurve) S.WriteToneCurveTag(0, tagToneCurve, *ToneCurve);
    S.WriteLongTag(0, tagEmbedPolicy, static_cast<uint32_t>(EmbedPolicy));
    S.WriteStringTag(0, tagCopyright, ProfileCopyright);
    S.WriteMatrixTag(0, tagForwardMatrix1, ForwardMatrix1);
    if (ForwardMatrix2.IsSet) S.WriteMatrixTag(0, tagForwardMatrix2, ForwardMatrix2);
    if (LookTable) {
      S.WriteHueSatMapDimsTag(0, tagLookTableDims, *LookTable);
      S.WriteHueSatMapDataTag(0, tagLookTableData, *LookTable);
    }
    if (LookTableEncoding > 0) S.WriteLongTag(0, tagLookTableEncoding, static_cast<uint32_t>(LookTableEncoding));
    // A denominator of 0 or less is taken as 1: -1/2 gives -0.5, and -1/0 gives -1.
    const double Den = BaselineExposureOffsetDen <= 0 ? 1.0 : BaselineExposureOffsetDen;
    S.WriteSRationalTag(0, tagBaselineExposureOffset, BaselineExposureOffsetNum / Den);
    if (DefaultBlackRender > 0) S.WriteLongTag(0, tagDefaultBlackRender, static_cast<uint32_t>(DefaultBlackRender));
    // A count other than the reserved N throws, and the caller gets an empty string.
    if (S.EntriesWritten != N) throw EStreamError("Entry count mismatch");
    return S.Bytes();
  } catch (...) {
    ErrorMessageProc("Exception in TDNGCameraProfile.SaveToFile to F");
    return {};
  }
}

bool TDNGCameraProfile::SaveToFile(const std::string& FileName) const {
  const std::string Bytes = SaveToBytes();
  // An empty result means serialising failed; nothing is written then.
  if (Bytes.empty()) return false;
  return SaveBufferToFile(FileName, Bytes.data(), static_cast<int64_t>(Bytes.size()));
}

// Indexes other than 1 and 2 give 0; the setter ignores them.
int32_t TDNGCameraProfile::GetCalibrationIlluminant(int32_t Index) const {
  return Index == 1 ? CalibrationIlluminant1 : (Index == 2 ? CalibrationIlluminant2 : 0);
}

void TDNGCameraProfile::SetCalibrationIlluminant(int32_t Index, int32_t Value) {
  if (Index == 1) CalibrationIlluminant1 = Value;
  if (Index == 2) CalibrationIlluminant2 = Value;
}

namespace {

// The address of A for 1, of B for 2, null for any other Index.
template <class T>
T* Pick(int32_t Index, T& A, T& B) {
  return Index == 1 ? &A : (Index == 2 ? &B : nullptr);
}

}  // namespace

// Get and Set for a numbered pair of matrices; for other indexes Get leaves M and Set leaves the
// profile unchanged.
#define KROMEL_DNG_MATRIX_ACCESS(Name)                                                  \
  void TDNGCameraProfile::Get##Name(int32_t Index, TDNGMatrix& M) const {               \
    if (const TDNGMatrix* P = Pick(Index, Name##1, Name##2)) M = *P;                    \
  }                                                                                     \
  void TDNGCameraProfile::Set##Name(int32_t Index, const TDNGMatrix& M) {               \
    if (TDNGMatrix* P = Pick(Index, Name##1, Name##2)) *P = M;                          \
  }
KROMEL_DNG_MATRIX_ACCESS(ColorMatrix)
KROMEL_DNG_MATRIX_ACCESS(ForwardMatrix)
KROMEL_DNG_MATRIX_ACCESS(ReductionMatrix)
#undef KROMEL_DNG_MATRIX_ACCESS

TDNGHSVTable* TDNGCameraProfile::GetHueSatMap(int32_t Index) const {
  return Index == 1 ? HueSatMap1.get() : (Index == 2 ? HueSatMap2.get() : nullptr);
}

// With an index other than 1 or 2, the table passed in is destroyed when the call returns.
void TDNGCameraProfile::SetHueSatMap(int32_t Index, std::unique_ptr<TDNGHSVTable> Table) {
  if (auto* P = Pick(Index, HueSatMap1, HueSatMap2)) *P = std::move(Table);
}

}  // namespace kromel
