// The "3DLB" and "3DLA" chunks and the "KRBl" stream files of T3DLut: a
// reader and a writer for each.
#include "lut/lut_chunks.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "foundation/byte_codecs.h"
#include "foundation/error_sink.h"
#include "foundation/files.h"
#include "foundation/text_tokens.h"
#include "foundation/utf16.h"
#include "lut/lut.h"
#include "platform/background_release.h"
#include "platform/translate.h"

namespace kromel {

// --- Field helpers ---

bool ReadChunkTag(TByteStream& Stream, char Tag[4]) {
  // Fails without reading anything when fewer than four bytes remain; the tag bytes are copied as
  // they are, with no byte-order handling.
  if (Stream.Remaining() < 4) return false;
  Stream.ReadBuffer(Tag, 4);
  return true;
}

// Assembles the value least significant byte first on every host, so bytes 01 02 00 00 give 513.
// On short input it returns false, leaves Value as it was and does not move the stream.
bool ReadChunkInt32(TByteStream& Stream, int32_t& Value) {
  uint8_t Bytes[4];
  if (Stream.Remaining() < 4) return false;
  Stream.ReadBuffer(Bytes, 4);
  Value = static_cast<int32_t>(uint32_t(Bytes[0]) | uint32_t(Bytes[1]) << 8 |
                               uint32_t(Bytes[2]) << 16 | uint32_t(Bytes[3]) << 24);
  return true;
}

bool ReadChunkSingles(TByteStream& Stream, float* Values, int64_t Count) {
  // Comparing Count with Remaining()/4 rather than 4*Count with Remaining() keeps the product from
  // overflowing; a negative count is rejected here.
  if (Count < 0 || Count > Stream.Remaining() / 4) return false;
  if (Count == 0) return true;
  Stream.ReadBuffer(Values, 4 * Count);
  // The floats are stored little-endian, so a big-endian host swaps each one in place after the
  // raw read.
  if constexpr (std::endian::native == std::endian::big) {
    for (int64_t i = 0; i < Count; ++i)
      Values[i] = std::bit_cast<float>(ByteSwap32(std::bit_cast<uint32_t>(Values[i])));
  }
  return true;
}

void WriteChunkTag(TByteStream& Stream, const char Tag[4]) { Stream.WriteBuffer(Tag, 4); }

void WriteChunkInt32(TByteStream& Stream, int32_t Value) {
  const uint32_t V = static_cast<uint32_t>(Value);
  // Lowest byte first, the mirror of ReadChunkInt32: -1 is written as FF FF FF FF.
  const uint8_t Bytes[4] = {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)};
  Stream.WriteBuffer(Bytes, 4);
}

void WriteChunkSingles(TByteStream& Stream, const float* Values, int64_t Count) {
  // A zero or negative count writes nothing.
  if (Count <= 0) return;
  if constexpr (std::endian::native == std::endian::little) {
    Stream.WriteBuffer(Values, 4 * Count);
  } else {
    // The swap goes into a temporary copy so the caller's array is left unchanged.
    std::vector<uint32_t> Swapped(static_cast<std::size_t>(Count));
    for (int64_t i = 0; i < Count; ++i)
      Swapped[i] = ByteSwap32(std::bit_cast<uint32_t>(Values[i]));
    Stream.WriteBuffer(Swapped.data(), 4 * Count);
  }
}

// An absent name (fewer than four bytes left) still counts as success, with Present false. A
// length longer than what remains rewinds the stream to Start and fails. The length field counts
// UTF-16 units, so a raw value of 3 means 6 bytes.
bool ReadChunkName(TByteStream& Stream, std::string& Name, bool& Present) {
  Present = false;
  if (Stream.Remaining() < 4) return true;
  const int64_t Start = Stream.Position();
  int32_t Raw = 0;
  ReadChunkInt32(Stream, Raw);
  // Casting to uint32_t before widening makes a raw -1 into 4294967295 units (8589934590 bytes),
  // which fails the check below instead of going negative.
  const int64_t Bytes = 2 * int64_t(static_cast<uint32_t>(Raw));
  if (Bytes > Stream.Remaining()) {
    Stream.SetPosition(Start);
    return false;
  }
  std::string Units(static_cast<std::size_t>(Bytes), '\0');
  Stream.ReadBuffer(Units.data(), Bytes);
  Name = Utf16ToUtf8(LEBytesToUtf16(Units.data(), Units.size()));
  Present = true;
  return true;
}

// Tells whether the first field equals 12 bytes per node (three floats) times N cubed, plus 4. For
// N = 2 that is 12*8+4 = 100. The 2048 bound keeps the product inside int64_t: 12*2048^3 is about
// 1.03e11.
bool IsVersionOneBlockSize(int32_t BlockSize, int32_t N) {
  if (N < 0 || N > 2048) return false;
  return int64_t(12) * N * N * N + 4 == BlockSize;
}

namespace {

// The readers and writers move nodes through an interleaved buffer of this many nodes, which is
// 12288 floats.
constexpr int64_t NodeBlock = 4096;  // nodes moved per block

struct TLutChunkHeader {
  // SizeField holds the raw Size value. Empty, Cubic and Nodes are filled in by ReadLutChunkHeader
  // from the counts.
  int32_t SizeField = 0;
  int32_t Version = 0;
  int32_t NR = 0, NG = 0, NB = 0;
  std::string Name;
  bool NamePresent = false;
  bool Empty = false;
  bool Cubic = false;
  int64_t Nodes = 0;
};

// The fields after the tag, through the name, and the shape they give:
// all level counts 0 (empty) or each a valid level count; equal counts
// must agree with a non-zero Size field.
bool ReadLutChunkHeader(TByteStream& Stream, TLutChunkHeader& H) {
  int32_t BlockSize = 0;
  // The first int is a block size. When it fits the version-1 formula for the Size field, no
  // version field follows; otherwise the next int is the version. BlockSize 100 with Size 2 gives
  // version 1.
  if (!ReadChunkInt32(Stream, BlockSize) || !ReadChunkInt32(Stream, H.SizeField)) return false;
  if (IsVersionOneBlockSize(BlockSize, H.SizeField))
    H.Version = 1;
  else if (!ReadChunkInt32(Stream, H.Version))
    return false;
  if (H.Version < 3) {
    // Versions below 3 carry one size only, so all three level counts take it.
    H.NR = H.NG = H.NB = H.SizeField;
  } else if (!ReadChunkInt32(Stream, H.NR) || !ReadChunkInt32(Stream, H.NG) ||
             !ReadChunkInt32(Stream, H.NB)) {
    return false;
  }
  // A missing name is not an error; H.NamePresent records whether one was read.
  if (!ReadChunkName(Stream, H.Name, H.NamePresent)) return false;
  H.Empty = H.NR == 0 && H.NG == 0 && H.NB == 0;
  if (H.Empty) return true;
  if (!ValidLutLevels(H.NR) || !ValidLutLevels(H.NG) || !ValidLutLevels(H.NB)) return false;
  H.Cubic = H.NR == H.NG && H.NR == H.NB;
  // A non-cubic LUT may carry its red count in the Size field (older
  // stream-file loads); a cubic one must carry its size or 0.
  if (H.Cubic && H.SizeField != 0 && H.SizeField != H.NR) return false;
  // The product is taken in int64_t because three int32 counts can overflow int32.
  H.Nodes = int64_t(H.NR) * H.NG * H.NB;
  return true;
}

// The two LUTs' planes of one shape hold the same bytes.
bool SamePlaneBytes(const float* Old, const float* New, int32_t Count) {
  // Two null planes count as equal and a single null one as different; a negative Count compares
  // no bytes.
  if (Old == nullptr || New == nullptr) return Old == New;
  return std::memcmp(Old, New, size_t(std::max(Count, 0)) * sizeof(float)) == 0;
}

// True when the planes hold every node of the levels (else the chunk is
// written empty).
bool ChunkHasNodes(const T3DLut& Lut) {
  // A LUT whose Count disagrees with its level counts is written as an empty chunk rather than
  // with partial data.
  return Lut.HasPlanes() && Lut.Count == int64_t(Lut.NLRH) * Lut.NLGS * Lut.NLBL;
}

// The fields from the tag through the name.
void WriteLutChunkHeader(TByteStream& Stream, const T3DLut& Lut, const char Tag[4],
                         int32_t Version, bool Has) {
  // The block-size field is 4 bytes per node plus 20, so 8 nodes give 52. Every shape field is
  // written as 0 when Has is false.
  const int32_t Nodes = Has ? Lut.Count : 0;
  WriteChunkTag(Stream, Tag);
  WriteChunkInt32(Stream, Nodes * 4 + 20);
  WriteChunkInt32(Stream, Has ? Lut.Size : 0);
  WriteChunkInt32(Stream, Version);
  WriteChunkInt32(Stream, Has ? Lut.NLRH : 0);
  WriteChunkInt32(Stream, Has ? Lut.NLGS : 0);
  WriteChunkInt32(Stream, Has ? Lut.NLBL : 0);
  WriteWideStringToStream(Lut.Name, Stream);
}

// Read() inside an exception guard: an exception puts the stream back
// where it was, reports Message (when there is one) and gives false.
template <class TRead>
bool GuardedRead(TByteStream& Stream, const char* Message, TRead Read) {
  // The position is saved before Read runs so that any exception, however deep, can rewind to it.
  const int64_t Origin = Stream.Position();
  try {
    return Read();
  } catch (...) {
    Stream.SetPosition(Origin);
    if (Message != nullptr) ErrorMessageProc(Message);
    return false;
  }
}

// The chunk's tag; any other (or none) is reported and the stream put
// back where it was.
bool ReadExpectedTag(TByteStream& Stream, const char Expected[4]) {
  const int64_t Start = Stream.Position();
  char Tag[4];
  // The tag is only accepted when all four bytes match.
  if (ReadChunkTag(Stream, Tag) && std::memcmp(Tag, Expected, 4) == 0) return true;
  ErrorMessageProc("Error loading T3DLUT from stream!");
  Stream.SetPosition(Start);
  return false;
}

// Zero planes of the header's shape (cubic when its counts are equal).
bool AllocLoadedShape(T3DLut& Loaded, const TLutChunkHeader& H) {
  // Equal counts go through SetSize and others through SetLevels, which keeps a cubic LUT cubic
  // after loading.
  return H.Cubic ? Loaded.SetSize(H.NR) : Loaded.SetLevels(H.NR, H.NG, H.NB);
}

}  // namespace

// --- "3DLB" ---

bool WriteLut3DChunk(TByteStream& Stream, const T3DLut& Lut, bool IncludePreset) {
  // Three guarded sections each report their own message. A failure does not rewind, so bytes
  // already written stay in the stream.
  const bool Has = ChunkHasNodes(Lut);
  const int32_t Nodes = Has ? Lut.Count : 0;
  try {
    WriteLutChunkHeader(Stream, Lut, Lut3DChunkTag, Lut3DChunkVersion, Has);
  } catch (...) {
    ErrorMessageProc("Exception in SaveToStream 0, NumLevelsGS=" + std::to_string(Lut.NLGS) +
                     " NumLevels=" + std::to_string(Lut.Size));
    return false;
  }
  try {
    // The buffer holds at most one block of nodes; an empty LUT gives an empty vector and the loop
    // never runs.
    std::vector<float> Block(static_cast<std::size_t>(std::min<int64_t>(Nodes, NodeBlock) * 3));
    // The planar R, G and B arrays are interleaved per node. With 10000 nodes the blocks are 4096,
    // 4096 and 1808 nodes.
    for (int64_t First = 0; First < Nodes; First += NodeBlock) {
      const int64_t N = std::min<int64_t>(NodeBlock, Nodes - First);
      for (int64_t i = 0; i < N; ++i) {
        Block[3 * i] = Lut.R[First + i];
        Block[3 * i + 1] = Lut.G[First + i];
        Block[3 * i + 2] = Lut.B[First + i];
      }
      WriteChunkSingles(Stream, Block.data(), 3 * N);
    }
  } catch (...) {
    ErrorMessageProc("Exception in 3DLUT.SaveToStream 1, NumLevelsGS=" + std::to_string(Lut.NLGS));
    return false;
  }
  try {
    // The preset tag is always written. Its length is 0 when there is no preset or IncludePreset
    // is false, so readers of version 2 and later always find the section.
    WriteChunkTag(Stream, LutPresetTag);
    const int64_t P = (IncludePreset && Lut.Preset) ? Lut.Preset->Size() : 0;
    // The length field is an int32, so larger presets are refused through the exception path.
    if (P > INT32_MAX) throw EStreamError("Preset too large");
    WriteChunkInt32(Stream, static_cast<int32_t>(P));
    if (P > 0) Stream.WriteBuffer(Lut.Preset->Memory(), P);
  } catch (...) {
    ErrorMessageProc("Exception in 3DLUT.SaveToStream 2");
    return false;
  }
  return true;
}

namespace {

// A stream that compares what is written with the bytes it expects. The
// bytes of Taken (a LUT's preset known to be in place) are not compared,
// only their length; Compared tells whether those of Watched were.
class TComparingStream : public TByteStream {
 public:
  // Expected is viewed, not copied, so the caller must keep those bytes alive while the stream is
  // used. Reads always return nothing.
  explicit TComparingStream(std::string_view Expected, const void* Watched = nullptr, bool Taken = false)
      : FExpected(Expected), FWatched(Watched), FTaken(Taken) {}
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void* Buffer, int64_t Count) override {
    if (Count <= 0) return 0;
    // The preset write is recognised only by its buffer pointer matching Watched.
    const bool Watched = Buffer == FWatched && FWatched != nullptr;
    // Writing past the end of the expected bytes marks the stream as different. After a mismatch
    // nothing more is compared, but positions keep counting.
    if (FSame && FPos + Count > int64_t(FExpected.size())) {
      FSame = false;
    } else if (FSame && !(Watched && FTaken)) {
      // Compared is set only when the watched bytes really were compared, not when Taken skipped
      // them.
      FCompared = FCompared || Watched;
      if (std::memcmp(FExpected.data() + FPos, Buffer, size_t(Count)) != 0) FSame = false;
    }
    FPos += Count;
    return Count;
  }
  bool Compared() const { return FCompared; }
  int64_t Size() const override { return FPos; }
  int64_t Position() const override { return FPos; }
  bool SetPosition(int64_t Pos) override {
    // Only moves back within what has already been written.
    if (Pos < 0 || Pos > FPos) return false;
    FPos = Pos;
    return true;
  }
  // A matching prefix is not enough: the written length must equal the expected length exactly.
  bool Same() const { return FSame && FPos == int64_t(FExpected.size()); }

 private:
  std::string_view FExpected;
  const void* FWatched;
  bool FTaken;
  int64_t FPos = 0;
  bool FSame = true;
  bool FCompared = false;
};

// Counts how many preset byte comparisons took place. It is atomic so that concurrent callers can
// update it.
std::atomic<int64_t> PresetsCompared{0};

// Chunk against Lut with its preset, the preset's bytes taken as in place
// when Taken.
bool ChunkMatches(std::string_view Chunk, const T3DLut& Lut, bool IncludePreset, bool Taken) {
  // An empty preset gives no watched buffer, because no preset bytes get written.
  const void* Preset = IncludePreset && Lut.Preset && Lut.Preset->Size() > 0 ? Lut.Preset->Memory() : nullptr;
  TComparingStream Stream(Chunk, Preset, Taken);
  // A writer failure counts as a mismatch, whatever was compared.
  const bool Same = WriteLut3DChunk(Stream, Lut, IncludePreset) && Stream.Same();
  if (Stream.Compared()) ++PresetsCompared;
  return Same;
}

}  // namespace

bool Lut3DChunkMatches(std::string_view Chunk, const T3DLut& Lut, bool IncludePreset) {
  return ChunkMatches(Chunk, Lut, IncludePreset, false);
}

// Holds the chunk without owning it (it is reached through lock()) and notes the preset's buffer
// address and size at this moment. The method is const, so these fields change even through a
// const LUT.
void TKeptPresetStream::KeptIn(const std::shared_ptr<const std::string>& Chunk) const {
  FChunk = Chunk;
  FMemory = Memory();
  FSize = Size();
}

// Matches only the same live chunk while the preset still has the same buffer and length that were
// noted.
bool TKeptPresetStream::IsKeptIn(const std::shared_ptr<const std::string>& Chunk) const {
  // The chunk is alive (Chunk holds it), so no other can share its place;
  // a stream resized in place has moved or changed its length.
  return Chunk != nullptr && FChunk.lock() == Chunk && FMemory == Memory() && FSize == Size();
}

// When the preset is known to sit unchanged in this chunk, its bytes are skipped and only its
// length is checked. A match then notes the chunk again, so the next call can skip the bytes too.
bool Lut3DChunkMatchesKept(const std::shared_ptr<const std::string>& Chunk, const T3DLut& Lut) {
  if (Chunk == nullptr) return false;
  const auto* Kept = dynamic_cast<const TKeptPresetStream*>(Lut.Preset.get());
  const bool Same = ChunkMatches(*Chunk, Lut, true, Kept != nullptr && Kept->IsKeptIn(Chunk));
  if (Same && Kept != nullptr) Kept->KeptIn(Chunk);
  return Same;
}

void KeepLutPresetIn(const T3DLut& Lut, const std::shared_ptr<const std::string>& Chunk) {
  // Presets of any other stream type are left alone.
  if (const auto* Kept = dynamic_cast<const TKeptPresetStream*>(Lut.Preset.get())) Kept->KeptIn(Chunk);
}

int64_t Lut3DPresetsCompared() { return PresetsCompared.load(); }

void ReleaseLutPreset(T3DLut& Lut) {
  // Presets of 1 MiB or more are handed to ReleaseInBackground; smaller ones are freed right here
  // by the reset.
  constexpr int64_t Large = int64_t(1) << 20;
  if (Lut.Preset && Lut.Preset->Size() >= Large)
    ReleaseInBackground(std::unique_ptr<TMemoryStream>(std::move(Lut.Preset)));
  Lut.Preset.reset();
}

int64_t Lut3DChunkSize(const T3DLut& Lut, bool IncludePreset) {
  const bool Has = ChunkHasNodes(Lut);
  // With nothing expected, the stream only counts the header's bytes.
  TComparingStream Head({});  // counts what is written
  try {
    WriteLutChunkHeader(Head, Lut, Lut3DChunkTag, Lut3DChunkVersion, Has);
  } catch (...) {
    return -1;
  }
  const int64_t Nodes = Has ? Lut.Count : 0;
  const int64_t P = (IncludePreset && Lut.Preset) ? Lut.Preset->Size() : 0;
  // 12 bytes per node, 8 for the preset tag and its length, then the preset bytes. A 2x2x2 LUT
  // without a preset gives the header plus 96 plus 8.
  return Head.Size() + 12 * Nodes + 8 + P;
}

namespace {

// Everything is parsed into Loaded, and Lut is only touched once all input has been accepted. The
// exception is a wrong tag, which clears the preset and data of Lut.
bool ReadChunk3D(TByteStream& Stream, T3DLut& Lut, bool& Changed) {
  const int64_t Start = Stream.Position();
  if (!ReadExpectedTag(Stream, Lut3DChunkTag)) {
    Lut.Preset.reset();
    Lut.FreeData();
    return false;
  }
  auto Fail = [&](const char* Text) {
    ErrorMessageProc(Text);
    Stream.SetPosition(Start);
    return false;
  };
  TLutChunkHeader H;
  if (!ReadLutChunkHeader(Stream, H)) return Fail("Exception in T3DLut.LoadFromStream 1");

  T3DLut Loaded;
  if (!H.Empty) {
    // Checked before allocating, at 12 bytes per node, so a truncated chunk does not allocate its
    // full shape.
    if (H.Nodes > Stream.Remaining() / 12) return Fail("Exception in T3DLut.LoadFromStream 2");
    if (!AllocLoadedShape(Loaded, H)) return Fail("Exception in T3DLut.LoadFromStream 2");
    std::vector<float> Block(static_cast<std::size_t>(std::min(H.Nodes, NodeBlock) * 3));
    for (int64_t First = 0; First < H.Nodes; First += NodeBlock) {
      const int64_t N = std::min(NodeBlock, H.Nodes - First);
      // The result is not checked; the check against Remaining above guarantees enough bytes for
      // every block.
      ReadChunkSingles(Stream, Block.data(), 3 * N);
      for (int64_t i = 0; i < N; ++i) {
        Loaded.R[First + i] = Block[3 * i];
        Loaded.G[First + i] = Block[3 * i + 1];
        Loaded.B[First + i] = Block[3 * i + 2];
      }
    }
  }

  std::unique_ptr<TMemoryStream> NewPreset;
  // One to three trailing bytes that match the start of the preset tag mean the chunk was cut off
  // inside it. Any other bytes are put back and left for the caller.
  if (H.Version > 1 && Stream.Remaining() > 0 && Stream.Remaining() < 4) {
    // A chunk that ends inside its preset tag is cut short.
    char Part[3] = {};
    const int64_t Left = Stream.Remaining();
    Stream.ReadBuffer(Part, Left);
    if (std::memcmp(Part, LutPresetTag, static_cast<std::size_t>(Left)) == 0)
      return Fail("Exception in T3DLut.LoadFromStream 2");
    Stream.SetPosition(Stream.Position() - Left);
  }
  // Version 1 has no preset section.
  if (H.Version > 1 && Stream.Remaining() >= 4) {
    const int64_t At = Stream.Position();
    char PTag[4];
    ReadChunkTag(Stream, PTag);
    if (std::memcmp(PTag, LutPresetTag, 4) == 0) {
      int32_t P = 0;
      // A negative or oversized length fails here before anything is allocated.
      if (!ReadChunkInt32(Stream, P) || P < 0 || P > Stream.Remaining())
        return Fail("Exception in T3DLut.LoadFromStream 2");
      if (P > 0) {
        // Megabytes for a preset that carries a LUT of its own: copied
        // once, in blocks.
        NewPreset = std::make_unique<TKeptPresetStream>();
        NewPreset->SetSize(P);
        NewPreset->SetPosition(0);
        // At most 64 KiB are copied at a time.
        std::vector<char> Block(size_t(std::min<int32_t>(P, 1 << 16)));
        for (int32_t Left = P; Left > 0;) {
          const int32_t N = std::min<int32_t>(Left, int32_t(Block.size()));
          Stream.ReadBuffer(Block.data(), N);
          NewPreset->WriteBuffer(Block.data(), N);
          Left -= N;
        }
      }
    } else {
      // Anything other than the preset tag is put back unread.
      Stream.SetPosition(At);
    }
  }

  const bool ShapeChanged =
      Lut.NLRH != Loaded.NLRH || Lut.NLGS != Loaded.NLGS || Lut.NLBL != Loaded.NLBL;
  // The planes compared before the old ones go.
  Changed = ShapeChanged || Lut.Count != Loaded.Count || !SamePlaneBytes(Lut.R, Loaded.R, Lut.Count) ||
            !SamePlaneBytes(Lut.G, Loaded.G, Lut.Count) || !SamePlaneBytes(Lut.B, Loaded.B, Lut.Count);
  Lut.AdoptShape(Loaded);
  // Without a name in the chunk, the LUT keeps the name it had.
  if (H.NamePresent) Lut.Name = H.Name;
  // The old preset goes through ReleaseLutPreset before the new one is moved in.
  ReleaseLutPreset(Lut);
  Lut.Preset = std::move(NewPreset);
  // Only plane or shape changes trigger OnChange; a new name or preset on its own does not.
  if (Changed && Lut.OnChange) Lut.OnChange(&Lut);
  return true;
}

}  // namespace

bool ReadLut3DChunk(TByteStream& Stream, T3DLut& Lut, bool& Changed) {
  // Changed is cleared first so that the exception path reports no change.
  Changed = false;
  return GuardedRead(Stream, "Exception in T3DLut.LoadFromStream 2",
                     [&] { return ReadChunk3D(Stream, Lut, Changed); });
}

// --- "3DLA" ---

bool WriteLutSingleChannelChunk(TByteStream& Stream, const T3DLut& Lut) {
  // Only the R plane is stored in this chunk.
  const bool Has = ChunkHasNodes(Lut);
  const int32_t Nodes = Has ? Lut.Count : 0;
  try {
    WriteLutChunkHeader(Stream, Lut, Lut3DSingleChannelTag, Lut3DSingleChannelVersion, Has);
    // -0.0 == 0 holds and NaN == 0 does not, as the kind wants.
    const bool AllZero = std::all_of(Lut.R.get(), Lut.R + Nodes, [](float V) { return V == 0.0f; });
    // Kind 1 means every value is zero and no data follows.
    WriteChunkInt32(Stream, AllZero ? 1 : 0);
    if (!AllZero) WriteChunkSingles(Stream, Lut.R, Nodes);
  } catch (...) {
    ErrorMessageProc("Exception in SaveToStreamSingleChannel");
    return false;
  }
  return true;
}

namespace {

bool ReadChunkSingleChannel(TByteStream& Stream, T3DLut& Lut, bool& Changed) {
  const int64_t Start = Stream.Position();
  if (!ReadExpectedTag(Stream, Lut3DSingleChannelTag)) return false;
  auto Fail = [&](const char* Text) {
    ErrorMessageProc(Text);
    Stream.SetPosition(Start);
    return false;
  };
  TLutChunkHeader H;
  int32_t Kind = 0;
  // The kind field exists only from version 4 on. Older chunks leave Kind at 0 and always carry
  // data.
  if (!ReadLutChunkHeader(Stream, H) || (H.Version >= 4 && !ReadChunkInt32(Stream, Kind)))
    return Fail("Exception in T3DLut.LoadFromStreamSingleChannel 3");

  T3DLut Loaded;
  if (!H.Empty) {
    // Kind 1 has no data, so no remaining bytes are needed for it.
    if (Kind != 1 && H.Nodes > Stream.Remaining() / 4)
      return Fail("Exception in T3DLut.LoadFromStreamSingleChannel 2");
    if (!AllocLoadedShape(Loaded, H))
      return Fail("Exception in T3DLut.LoadFromStreamSingleChannel 2");
    // With kind 1, R keeps the zeros it was allocated with.
    if (Kind != 1) ReadChunkSingles(Stream, Loaded.R, H.Nodes);
  }

  const bool ShapeChanged =
      Lut.NLRH != Loaded.NLRH || Lut.NLGS != Loaded.NLGS || Lut.NLBL != Loaded.NLBL;
  // Only R is compared, since that is the only plane the chunk carries.
  Changed = ShapeChanged || Lut.Count != Loaded.Count || !SamePlaneBytes(Lut.R, Loaded.R, Lut.Count);
  // Unlike 3DLB, this drops any preset, clears the name when the chunk has none, and never calls
  // OnChange.
  Lut.Preset.reset();
  Lut.AdoptShape(Loaded);
  Lut.Name = H.NamePresent ? H.Name : std::string();
  return true;
}

}  // namespace

bool ReadLutSingleChannelChunk(TByteStream& Stream, T3DLut& Lut, bool& Changed) {
  Changed = false;
  return GuardedRead(Stream, "Exception in T3DLut.LoadFromStreamSingleChannel 2",
                     [&] { return ReadChunkSingleChannel(Stream, Lut, Changed); });
}

// --- "KRBl" stream files ---

bool WriteKrsStream(TByteStream& Out, const T3DLut& Lut, const std::string& LutName,
                    bool EightBit) {
  // Empty LUTs, and LUTs whose Count disagrees with their levels, are refused before anything is
  // written.
  if (!Lut.HasPlanes() || Lut.Count != int64_t(Lut.NLRH) * Lut.NLGS * Lut.NLBL || Lut.Count <= 0)
    return false;
  const int32_t Count = Lut.Count;
  try {
    WriteChunkTag(Out, KrsMagic);
    WriteChunkInt32(Out, KrsVersion);
    // Flags bit 0 set means 16-bit values; the reader tests only that bit.
    WriteChunkInt32(Out, EightBit ? 0 : 1);
    WriteChunkInt32(Out, Lut.NLRH);
    WriteChunkInt32(Out, Lut.NLGS);
    WriteChunkInt32(Out, Lut.NLBL);
    // The name field: length byte, up to 63 bytes (not cutting a UTF-8
    // sequence), zeros.
    std::size_t L = std::min<std::size_t>(LutName.size(), KrsMaxNameBytes);
    // After a cut, L steps back over continuation bytes (10xxxxxx) to the start of their sequence.
    // If the limit falls on the second byte of a two-byte character, that whole character is
    // dropped.
    if (L < LutName.size())
      while (L > 0 && (static_cast<uint8_t>(LutName[L]) & 0xC0) == 0x80) --L;
    // The array is zero-initialised, so bytes after the name stay zero.
    uint8_t NameField[KrsNameFieldBytes] = {};
    NameField[0] = static_cast<uint8_t>(L);
    std::memcpy(NameField + 1, LutName.data(), L);
    Out.WriteBuffer(NameField, KrsNameFieldBytes);

    // Values clamped to 0..1 (NaN as 0) in the file only; the LUT stays.
    const float Scale = EightBit ? 255.0f : 65535.0f;
    auto Code = [Scale](float V) {
      // !(V > 0) also catches NaN. In 16-bit mode 1.2 is coded as 65535 and -0.3 as 0.
      if (!(V > 0)) V = 0;
      if (V > 1) V = 1;
      return static_cast<uint32_t>(std::nearbyint(V * Scale));
    };
    const int Width = EightBit ? 1 : 2;
    std::vector<uint8_t> Data(static_cast<std::size_t>(Count) * 3 * Width);
    std::size_t k = 0;
    // Nodes are written in order as R, G, B; 16-bit values go low byte first. A 17-level cube
    // (4913 nodes) in 16-bit takes 29478 bytes.
    for (int32_t i = 0; i < Count; ++i)
      for (const float* P : {Lut.R.get(), Lut.G.get(), Lut.B.get()}) {
        const uint32_t C = Code(P[i]);
        Data[k++] = static_cast<uint8_t>(C);
        if (!EightBit) Data[k++] = static_cast<uint8_t>(C >> 8);
      }
    Out.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
    return true;
  } catch (...) {
    return false;
  }
}

bool WriteKrsFile(const std::string& FileName, const T3DLut& Lut, const std::string& LutName,
                  bool EightBit) {
  try {
    // The whole file is encoded in memory first, so nothing is saved unless encoding succeeds.
    TMemoryStream Out;
    return WriteKrsStream(Out, Lut, LutName, EightBit) &&
           SaveBufferToFile(FileName, Out.Memory(), Out.Size());
  } catch (...) {
    return false;
  }
}

bool ReadKrsFile(const std::string& FileName, T3DLut& Lut) {
  std::FILE* F = OpenRegularFileStream(FileName, 0);
  if (F == nullptr) return false;
  std::string Bytes;
  // fseeko and ftello take off_t positions for the length measurement.
  bool Ok = fseeko(F, 0, SEEK_END) == 0;
  const off_t Length = Ok ? ftello(F) : -1;
  Ok = Ok && Length >= 0 && fseeko(F, 0, SEEK_SET) == 0;
  if (Ok) {
    // Bytes beyond the largest possible LUT are never needed.
    Bytes.resize(static_cast<std::size_t>(std::min<int64_t>(Length, KrsMaxFileBytes)));
    // A short read fails the whole load.
    Ok = std::fread(Bytes.data(), 1, Bytes.size(), F) == Bytes.size();
  }
  std::fclose(F);
  if (!Ok) return false;
  TMemoryStream Stream(Bytes);
  return ReadKrsStream(Stream, Lut);
}

namespace {

// The stream is rewound to Start on every failure, and Lut is only replaced after all the data has
// been decoded.
bool ReadKrs(TByteStream& Stream, T3DLut& Lut) {
  const int64_t Start = Stream.Position();
  auto Fail = [&]() {
    Stream.SetPosition(Start);
    return false;
  };
  char Magic[4];
  int32_t Version = 0, Flags = 0, NR = 0, NG = 0, NB = 0;
  if (!ReadChunkTag(Stream, Magic) || std::memcmp(Magic, KrsMagic, 4) != 0) return Fail();
  if (!ReadChunkInt32(Stream, Version)) return Fail();
  // Versions 2 and above are refused with a message; earlier ones read the same layout.
  if (Version >= 2) {
    ErrorMessageProc(_("This file was created with a newer version of the software. Please update."));
    return Fail();
  }
  if (!ReadChunkInt32(Stream, Flags) || !ReadChunkInt32(Stream, NR) ||
      !ReadChunkInt32(Stream, NG) || !ReadChunkInt32(Stream, NB))
    return Fail();
  if (!ValidLutLevels(NR) || !ValidLutLevels(NG) || !ValidLutLevels(NB)) return Fail();
  uint8_t NameField[KrsNameFieldBytes];
  if (Stream.Remaining() < KrsNameFieldBytes) return Fail();
  Stream.ReadBuffer(NameField, KrsNameFieldBytes);
  // The length byte is clipped to the maximum name size, so only bytes inside the field are used.
  const std::size_t L = std::min<std::size_t>(NameField[0], KrsMaxNameBytes);
  const std::string RawName(reinterpret_cast<const char*>(NameField + 1), L);

  const bool Sixteen = (Flags & 1) != 0;
  const int64_t Nodes = int64_t(NR) * NG * NB;
  const int64_t DataBytes = Nodes * 3 * (Sixteen ? 2 : 1);
  // The data size is checked against what remains before the LUT is allocated.
  if (DataBytes > Stream.Remaining()) return Fail();
  T3DLut Loaded;
  const bool Cubic = NR == NG && NR == NB;
  if (!(Cubic ? Loaded.SetSize(NR) : Loaded.SetLevels(NR, NG, NB))) return Fail();
  std::vector<uint8_t> Data(static_cast<std::size_t>(DataBytes));
  Stream.ReadBuffer(Data.data(), DataBytes);
  float* Planes[3] = {Loaded.R, Loaded.G, Loaded.B};
  std::size_t k = 0;
  for (int64_t i = 0; i < Nodes; ++i)
    for (float* P : Planes) {
      if (Sixteen) {
        // Low byte first; 65535 decodes to 1.0 and 32768 to about 0.500008.
        const uint32_t W = uint32_t(Data[k]) | uint32_t(Data[k + 1]) << 8;
        k += 2;
        P[i] = static_cast<float>(double(W) / 65535.0);
      } else {
        P[i] = static_cast<float>(double(Data[k++]) / 255.0);
      }
    }
  Lut.AdoptShape(Loaded);
  // Malformed UTF-8 from the file becomes U+FFFD.
  Lut.Name = Utf16ToUtf8(Utf8ToUtf16(RawName));
  return true;
}

}  // namespace

bool ReadKrsStream(TByteStream& Stream, T3DLut& Lut) {
  // With no message given, an exception here rewinds the stream silently, unlike the chunk
  // readers.
  return GuardedRead(Stream, nullptr, [&] { return ReadKrs(Stream, Lut); });
}

}  // namespace kromel
