/*
 * Turns a 3D LUT into a binary action file that sets the targeted adjustment layer's colour
 * lookup, and carries the same grid twice: as an ICC device-link profile and as .3dl text.
 * BuildActionICCProfile and BuildAction3DLText each encode the LUT separately.
 * BuildPhotoshopAction wraps both in the action's big-endian descriptor, and SaveToAction writes
 * the result to disk and reports any failure. TBEWriter appends every field big-endian, and the
 * profile builder patches its tag table in place once each tag's size is known. Each builder
 * checks IsActionLut first and returns empty output for any other LUT.
 */
#include "fileio/photoshop_action.h"

#include <charconv>
#include <cmath>
#include <exception>

#include "foundation/error_sink.h"
#include "foundation/files.h"
#include "platform/system_error_text.h"
#include "foundation/utf16.h"

namespace kromel {

namespace {

constexpr const char* ActionName = "KromelAction";
constexpr const char* ActionLutPath = "KromelAction.3dl";
constexpr const char* ProfileDescription = "Kromel LUT";
constexpr const char* ProfileCopyright = "No copyright, use freely";

// Profile layout: header, tag table, the three text tags, then "A2B0".
constexpr size_t ProfileSize = 94600;
// Worked layout: a 128-byte header, then a 52-byte tag table (the count plus four 12-byte entries)
// that ends at 180. After that come desc at 48 bytes, cprt at 76 and pseq at 120, which end at
// 424, and zeros up to here.
constexpr size_t A2B0Offset = 484;
constexpr size_t A2B0Size = ProfileSize - A2B0Offset;
constexpr size_t ClutGridOffset = 152;      // within "A2B0"
constexpr size_t ClutDataOffset = 172;      // within "A2B0": profile offset 656
constexpr size_t ACurvesOffset = 93924;     // within "A2B0"
// Three two-byte channels at 25 points per axis make 93750 bytes. 172 + 93750 = 93922, padded to
// 93924 where the A curves start. Three 64-byte curves then end the tag at 94116, which is
// A2B0Size.
constexpr size_t ClutDataSize = 25 * 25 * 25 * 6;

// Big-endian appender.
class TBEWriter {
 public:
  std::vector<uint8_t> Bytes;

  void U8(uint32_t V) { Bytes.push_back(static_cast<uint8_t>(V)); }
  void U16(uint32_t V) {
    U8(V >> 8);
    U8(V);
  }
  void U32(uint32_t V) {
    U16(V >> 16);
    U16(V & 0xFFFF);
  }
  void Raw(const void* Data, size_t Count) {
    const auto* P = static_cast<const uint8_t*>(Data);
    Bytes.insert(Bytes.end(), P, P + Count);
  }
  void Sig(const char (&S)[5]) { Raw(S, 4); }
  void Zeros(size_t Count) { Bytes.insert(Bytes.end(), Count, 0); }
  // Adds 0 to 3 zeros; the outer % 4 stops an already aligned size from getting 4 more.
  void PadTo4() { Zeros((4 - Bytes.size() % 4) % 4); }
  // Unicode string: count of UTF-16 units with the final 0, then the units.
  void UString(const std::string& Utf8) {
    // Example: "Set" writes the count 4, then three units and a 0, 12 bytes in all.
    const std::u16string W = Utf8ToUtf16(Utf8);
    U32(static_cast<uint32_t>(W.size() + 1));
    for (char16_t C : W) U16(C);
    U16(0);
  }
  // A key or class ID: length 0 and four characters, or length and text.
  void Id(const std::string& S) {
    // Example: "null" gives 0 and its 4 bytes; "colorLookup" gives 11 and its 11 bytes.
    U32(S.size() == 4 ? 0 : static_cast<uint32_t>(S.size()));
    Raw(S.data(), S.size());
  }
  void Type(const char (&S)[5]) { Raw(S, 4); }
  // Overwrites bytes already appended, so Pos + 3 must be below Bytes.size().
  void Put32At(size_t Pos, uint32_t V) {
    for (int I = 0; I < 4; ++I) Bytes[Pos + static_cast<size_t>(I)] = static_cast<uint8_t>(V >> (24 - 8 * I));
  }
};

// Only a cubic LUT with planes, side ActionLutSize and at least the full grid of entries is
// written.
bool IsActionLut(const T3DLut& Lut) {
  return Lut.HasPlanes() && !Lut.NonCubic && Lut.Size == ActionLutSize &&
         Lut.Count >= ActionLutSize * ActionLutSize * ActionLutSize;
}

// v * Scale in single precision, halves to even, limited to 0..Scale.
uint32_t ToWord(float V, float Scale) {
  // Example: 0.5 at scale 4095 is 2047.5, which rounds to the even 2048; at 65535 it gives 32768.
  // Values of 1 or more clamp to Scale.
  const float P = V * Scale;
  if (!(P > 0)) return 0;  // NaN too
  if (P >= Scale) return static_cast<uint32_t>(Scale);
  return static_cast<uint32_t>(std::nearbyint(P));
}

// Shaper and A-curve positions: i * 1023 / 24, halves to even.
uint32_t ShaperValue(int32_t I) {
  // Example: I = 1 gives 42.625, rounded to 43; I = 2 gives 85; I = 24 gives 1023.
  return static_cast<uint32_t>(std::nearbyint(static_cast<double>(I) * 1023.0 / 24.0));
}

// A "mluc" tag of one en/US record.
void AppendMluc(TBEWriter& W, const std::string& Text) {
  // A 16-byte header and one 12-byte record (hence 12 and offset 28) come before the text, which
  // has no final 0. The tag is therefore 28 plus twice the unit count, and the length field counts
  // bytes.
  const std::u16string U = Utf8ToUtf16(Text);
  W.Sig("mluc");
  W.U32(0);
  W.U32(1);
  W.U32(12);
  W.Raw("enUS", 4);
  W.U32(static_cast<uint32_t>(U.size() * 2));
  W.U32(28);
  for (char16_t C : U) W.U16(C);
}

// A count of 0, as the identity curves pass, means identity in ICC; padding keeps the next element
// on a 4-byte boundary.
void AppendCurve(TBEWriter& W, const std::vector<uint32_t>& Entries) {
  W.Sig("curv");
  W.U32(0);
  W.U32(static_cast<uint32_t>(Entries.size()));
  for (uint32_t E : Entries) W.U16(E);
  W.PadTo4();
}

void AppendInt(std::string& Text, uint32_t V) {
  // 12 bytes hold the 10 digits of the largest uint32_t.
  char Buf[12];
  const auto Res = std::to_chars(Buf, Buf + sizeof Buf, V);
  Text.append(Buf, Res.ptr);
}

}  // namespace

std::vector<uint8_t> BuildActionICCProfile(const T3DLut& Lut) {
  if (!IsActionLut(Lut)) return {};
  TBEWriter W;
  W.Bytes.reserve(ProfileSize);
  // Header.
  W.U32(static_cast<uint32_t>(ProfileSize));
  W.Sig("ADBE");
  W.U32(0x04000000);
  W.Sig("link");
  W.Sig("RGB ");
  W.Sig("RGB ");
  // The creation date of the device link the action embeds: 2014-03-30 17:21:20.
  for (uint32_t Field : {2014u, 3u, 30u, 17u, 21u, 20u}) W.U16(Field);
  W.Sig("acsp");
  W.Zeros(4);   // platform
  W.U32(0);     // flags
  W.Zeros(8);   // manufacturer, model
  W.Zeros(8);   // attributes
  W.U32(0);     // rendering intent
  W.U32(0x0000F6D6);  // D50
  W.U32(0x00010000);
  W.U32(0x0000D32D);
  W.Sig("ADBE");
  W.Zeros(16);  // profile ID: none
  W.Zeros(28);
  // Tag table, offsets filled in below.
  W.U32(4);
  // Table is the first entry's offset; entry i keeps its offset at Table + 12i + 4 and its size at
  // + 8.
  const size_t Table = W.Bytes.size();
  const char* Sigs[4] = {"desc", "cprt", "pseq", "A2B0"};
  for (const char* S : Sigs) {
    W.Raw(S, 4);
    W.Zeros(8);
  }
  auto SetEntry = [&](int Index, size_t Start) {
    W.Put32At(Table + 12 * static_cast<size_t>(Index) + 4, static_cast<uint32_t>(Start));
    W.Put32At(Table + 12 * static_cast<size_t>(Index) + 8,
              static_cast<uint32_t>(W.Bytes.size() - Start));
  };
  size_t Start = W.Bytes.size();
  AppendMluc(W, ProfileDescription);
  // SetEntry runs before PadTo4, so the recorded size is the tag's own length, 48 bytes for desc.
  SetEntry(0, Start);
  W.PadTo4();
  Start = W.Bytes.size();
  AppendMluc(W, ProfileCopyright);
  SetEntry(1, Start);
  W.PadTo4();
  // One profile in the sequence: this LUT.
  Start = W.Bytes.size();
  W.Sig("pseq");
  W.U32(0);
  W.U32(1);
  W.Zeros(4 + 4 + 8);  // manufacturer, model, attributes
  W.Zeros(4);          // technology
  AppendMluc(W, "Kromel");
  AppendMluc(W, ProfileDescription);
  SetEntry(2, Start);
  W.PadTo4();
  // Puts A2B0 at A2B0Offset; the text tags end at 424, so 60 zeros are added.
  W.Zeros(A2B0Offset - W.Bytes.size());

  // "A2B0": lutAToBType, B curves, matrix, M curves, CLUT, A curves.
  Start = W.Bytes.size();
  W.Sig("mAB ");
  W.U32(0);
  W.U8(3);
  W.U8(3);
  W.U16(0);
  // Offsets within the tag: the B curves sit right after this 32-byte header. Three 12-byte empty
  // curves put the matrix at 68, its 12 words put the M curves at 116, and three more empty curves
  // put the CLUT at 152.
  W.U32(32);
  W.U32(68);
  W.U32(116);
  W.U32(static_cast<uint32_t>(ClutGridOffset));
  W.U32(static_cast<uint32_t>(ACurvesOffset));
  const std::vector<uint32_t> Identity;
  for (int C = 0; C < 3; ++C) AppendCurve(W, Identity);
  for (int R = 0; R < 3; ++R)
    for (int C = 0; C < 3; ++C) W.U32(R == C ? 0x00010000 : 0);
  W.Zeros(12);  // offsets
  for (int C = 0; C < 3; ++C) AppendCurve(W, Identity);
  // 25 points for each input, 13 unused grid bytes, precision 2 for 16-bit entries and 3 pad
  // bytes: 20 bytes that put the data at 172.
  W.U8(25);
  W.U8(25);
  W.U8(25);
  W.Zeros(13);
  W.U8(2);
  W.Zeros(3);
  const size_t N = ActionLutSize;
  for (size_t r = 0; r < N; ++r)
    for (size_t g = 0; g < N; ++g)
      for (size_t b = 0; b < N; ++b) {
        // The planes run r fastest, but this nesting writes b fastest as the CLUT wants. For N =
        // 25, r = 1 with g = b = 0 reads K = 1 and is written as entry 625.
        const size_t K = r + N * (g + N * b);
        W.U16(ToWord(Lut.R[K], 65535.0f));
        W.U16(ToWord(Lut.G[K], 65535.0f));
        W.U16(ToWord(Lut.B[K], 65535.0f));
      }
  W.PadTo4();
  std::vector<uint32_t> ACurve;
  for (int32_t I = 0; I < ActionLutSize; ++I)
    ACurve.push_back(static_cast<uint32_t>(
        std::nearbyint(static_cast<double>(ShaperValue(I)) * 65535.0 / 1023.0)));
  for (int C = 0; C < 3; ++C) AppendCurve(W, ACurve);
  SetEntry(3, Start);
  return W.Bytes;
}

std::string BuildAction3DLText(const T3DLut& Lut) {
  if (!IsActionLut(Lut)) return {};
  const size_t N = ActionLutSize;
  std::string Text;
  // About 16 characters per grid line plus room for the header and shaper line; this only sets
  // capacity.
  Text.reserve(N * N * N * 16 + 256);
  Text += "#25pt 3DLUT created by Kromel\r\n";
  for (int32_t I = 0; I < ActionLutSize; ++I) {
    if (I > 0) Text += ' ';
    AppendInt(Text, ShaperValue(I));
  }
  Text += "\r\n";
  // Same grid order as the profile's CLUT, with values on 0..4095 and each line ending in CR LF.
  for (size_t r = 0; r < N; ++r)
    for (size_t g = 0; g < N; ++g)
      for (size_t b = 0; b < N; ++b) {
        const size_t K = r + N * (g + N * b);
        AppendInt(Text, ToWord(Lut.R[K], 4095.0f));
        Text += ' ';
        AppendInt(Text, ToWord(Lut.G[K], 4095.0f));
        Text += ' ';
        AppendInt(Text, ToWord(Lut.B[K], 4095.0f));
        Text += "\r\n";
      }
  return Text;
}

std::vector<uint8_t> BuildPhotoshopAction(const T3DLut& Lut) {
  if (!IsActionLut(Lut)) return {};
  // Both payloads come from the same LUT and are embedded whole, each after its 32-bit byte count.
  const std::vector<uint8_t> Profile = BuildActionICCProfile(Lut);
  const std::string Text3DL = BuildAction3DLText(Lut);
  TBEWriter W;
  W.Bytes.reserve(Profile.size() + Text3DL.size() + 1024);
  // Action set.
  W.U32(16);
  W.UString(ActionName);
  W.U8(1);
  W.U32(1);
  // Action.
  W.U16(0);
  W.U8(0);
  W.U8(0);
  W.U16(0);
  W.UString(ActionName);
  W.U8(1);
  W.U32(1);
  // Item: Set the targeted adjustment layer.
  W.U8(0);
  W.U8(1);
  W.U8(0);
  W.U8(0);
  W.Type("TEXT");
  W.U32(3);
  W.Raw("set", 3);
  W.U32(3);
  W.Raw("Set", 3);
  W.U32(0xFFFFFFFFu);
  W.UString("Set");
  W.Id("setd");
  // Two keys follow: "null" and "T   ".
  W.U32(2);
  W.Id("null");
  W.Type("obj ");
  W.U32(1);
  W.Type("Enmr");
  W.UString("");
  W.Id("AdjL");
  W.Id("Ordn");
  W.Id("Trgt");
  W.Id("T   ");
  W.Type("Objc");
  W.UString("Color Lookup");
  W.Id("colorLookup");
  // Six keys follow, from lookupType to LUT3DFileName; adding a key means raising this count.
  W.U32(6);
  W.Id("lookupType");
  W.Type("enum");
  W.Id("colorLookupType");
  W.Id("3DLUT");
  W.Id("Nm  ");
  W.Type("TEXT");
  W.UString(ActionLutPath);
  W.Id("profile");
  W.Type("tdta");
  W.U32(static_cast<uint32_t>(Profile.size()));
  W.Raw(Profile.data(), Profile.size());
  W.Id("LUTFormat");
  W.Type("enum");
  W.Id("LUTFormatType");
  W.Id("LUTFormat3DL");
  W.Id("LUT3DFileData");
  W.Type("tdta");
  W.U32(static_cast<uint32_t>(Text3DL.size()));
  W.Raw(Text3DL.data(), Text3DL.size());
  W.Id("LUT3DFileName");
  W.Type("TEXT");
  W.UString(ActionLutPath);
  return W.Bytes;
}

bool SaveToAction(const T3DLut& Lut, const std::string& FileName) {
  // An unsupported LUT is refused with a message rather than written as an empty file.
  if (!IsActionLut(Lut)) {
    ErrorMessageProc("T3DLut.SaveToAction: Not supported LUT size");
    return false;
  }
  // Allocation failures while the buffers are built arrive as std::exception; every failure path
  // returns false.
  try {
    const std::vector<uint8_t> Action = BuildPhotoshopAction(Lut);
    if (SaveBufferToFile(FileName, Action.data(), static_cast<int64_t>(Action.size())))
      return true;
    ErrorMessageProc("Failed to save file " + FileName + SystemErrorSuffix(LastWriteError()));
  } catch (const std::exception&) {
    ErrorMessageProc("Exception in T3DLut.SaveToAction " + FileName);
  }
  return false;
}

}  // namespace kromel
