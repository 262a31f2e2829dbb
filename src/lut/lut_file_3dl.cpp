// 3DL reader and writer.
#include "lut/lut_file_3dl.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <vector>

#include "foundation/error_sink.h"
#include "foundation/files.h"

namespace kromel {

namespace {

constexpr const char* Crlf = "\r\n";
// The writer puts this text in its header line. The reader looks for it to recognise its own
// files, whose nodes it divides by 4095.
constexpr std::string_view OwnHeader = "pt 3DLUT created by";

// 24 chars hold any int64 in decimal (at most 20 with the sign), so to_chars never runs out of
// room.
void AppendInt(std::string& Text, int64_t V) {
  char Buf[24];
  const auto Res = std::to_chars(Buf, Buf + sizeof Buf, V);
  Text.append(Buf, Res.ptr);
}

// v * 4095 in single precision, halves to even, limited to 0..4095.
int32_t To12Bit(float V) {
  // Example: 0.5 gives 2047.5, which rounds to 2048. NaN and values at or below 0 fail P > 0 and
  // give 0.
  const float P = V * 4095.0f;
  if (!(P > 0)) return 0;
  if (P >= 4095.0f) return 4095;
  return static_cast<int32_t>(std::nearbyint(P));
}

std::string Compose3DL(const T3DLut& Lut, const std::vector<std::string>* PresetLines,
                       const std::string& Creator, const std::string& Notice,
                       const std::string& Comment) {
  const int32_t N = Lut.Size;
  std::string Text;
  Text.reserve(static_cast<std::size_t>(N) * N * N * 16 + 256);
  Text += '#';
  AppendInt(Text, N);
  Text += "pt 3DLUT created by ";
  Text += Creator;
  Text += Crlf;
  std::string Note = Notice;
  while (!Note.empty() && Note.back() == ' ') Note.pop_back();
  if (!Note.empty()) {
    Text += "#Copyright ";
    Text += Note;
    Text += Crlf;
  }
  if (!Lut.InputGamma.empty()) {
    Text += "#INPUTGAMMA ";
    Text += Lut.InputGamma;
    Text += Crlf;
  }
  if (!Comment.empty()) AppendCommentLines(Text, Comment, Crlf);
  for (int32_t i = 0; i < N; ++i) {
    // Shaper entries are i * 1023 / (N - 1) rounded up by adding 0.99 before truncation. Example N
    // 17: i 1 gives 63.94 + 0.99, written as 64, and i 16 gives 1023.
    const double Q = static_cast<double>(i) * 1023.0 / static_cast<double>(N - 1);
    AppendInt(Text, static_cast<int64_t>(static_cast<long double>(Q) + 0.99L));
    Text += ' ';
  }
  Text += Crlf;
  Text += Crlf;
  std::string Block;
  const int64_t N64 = N;
  // Red is the slowest loop and blue the fastest, with k = r + N * (g + N * b). Each red level
  // fills one block of N^2 lines.
  for (int32_t r = 0; r < N; ++r) {
    Block.clear();
    for (int32_t g = 0; g < N; ++g)
      for (int32_t b = 0; b < N; ++b) {
        const int64_t k = r + N64 * (g + N64 * b);
        AppendInt(Block, To12Bit(Lut.R[k]));
        Block += ' ';
        AppendInt(Block, To12Bit(Lut.G[k]));
        Block += ' ';
        AppendInt(Block, To12Bit(Lut.B[k]));
        Block += Crlf;
      }
    Text += Block;
  }
  // The preset block follows one blank line after the last node line.
  if (PresetLines != nullptr) {
    Text += Crlf;
    AppendPresetBlock(Text, *PresetLines, Crlf);
  }
  return Text;
}

void Report(bool Show, const std::string& Text) {
  if (Show) ErrorMessageProc(Text);
}

}  // namespace

// Composing and writing are tried separately. A compose failure is always reported, while a failed
// write is shown only with ShowErrors.
bool SaveTo3DL(const T3DLut& Lut, const std::string& FileName,
               const std::vector<std::string>* PresetLines, const std::string& Creator,
               const std::string& Notice, const std::string& Comment, bool ShowErrors) {
  std::string Text;
  try {
    if (!LutWritableAsCube(Lut)) throw std::runtime_error("LUT is not a cube");
    Text = Compose3DL(Lut, PresetLines, Creator, Notice, Comment);
  } catch (...) {
    // Nothing is written after a failure here.
    ErrorMessageProc("Error 1 while saving 3DL to " + FileName);
    return false;
  }
  try {
    LogNonFiniteLutValues(Lut, FileName);
    const bool Ok = SaveStringToFile(FileName, Text, ErrorMessageProc);
    if (!Ok) Report(ShowErrors, "Error saving 3DL to " + FileName);
    return Ok;
  } catch (...) {
    ErrorMessageProc("Error 2 while saving 3DL to " + FileName);
    return false;
  }
}

// Reads the whole file into memory and hands it to LoadFrom3DLText. A read failure is shown only
// with ShowErrors.
bool LoadFrom3DL(T3DLut* Lut, const std::string& FileName, bool ShowErrors,
                 TPresetLines* PresetLines) {
  std::string Text;
  try {
    if (!LoadFileToString(FileName, Text)) {
      Report(ShowErrors, "Failed to read 3DL LUT from " + FileName);
      return false;
    }
  } catch (...) {
    ErrorMessageProc("Exception in T3DLut.LoadFrom3DL: " + FileName);
    return false;
  }
  return LoadFrom3DLText(Lut, Text, FileName, ShowErrors, PresetLines);
}

bool LoadFrom3DLText(T3DLut* Lut, std::string_view Text, const std::string& FileName,
                     bool ShowErrors, TPresetLines* PresetLines) {
  try {
    // "40<NUL>13" would read as 40.
    if (const std::string Nul = LutTextNulNote(Text); !Nul.empty()) {
      Report(ShowErrors, "3DL Import - Corrupt file: " + FileName + Nul);
      return false;
    }
    const std::vector<std::string_view> Lines = SplitLutTextLines(Text);
    std::size_t Cursor = 0;

    // Header up to the shaper line (the first one starting with "0").
    std::string ImageProfile, InputGamma;
    bool OwnFile = false;
    std::string_view Shaper;
    bool ShaperFound = false;
    // Header lines are trimmed on both sides. The first one starting with '0' is the shaper line,
    // and the tags before it set the image profile, the input gamma and whether this program wrote
    // the file.
    while (Cursor < Lines.size()) {
      std::string_view Line = TrimLutTextLeading(Lines[Cursor++]);
      while (!Line.empty() && Line.back() == ' ') Line.remove_suffix(1);
      Shaper = Line;
      ShaperFound = !Line.empty() && Line[0] == '0';
      if (ShaperFound) break;
      // The image profile keeps everything after its 13-character tag untrimmed, while the input
      // gamma is trimmed.
      if (Line.substr(0, 13) == "#IMAGEPROFILE")
        ImageProfile = std::string(Line.substr(std::min<std::size_t>(13, Line.size())));
      else if (Line.substr(0, 11) == "#INPUTGAMMA")
        InputGamma = std::string(TrimLutTextBlanks(Line.substr(11)));
      if (Line.find(OwnHeader) != std::string_view::npos) OwnFile = true;
    }
    std::vector<std::string_view> Words;
    SplitLutTextWords(Shaper, Words);
    // N is the number of shaper entries, for example 17 for a line "0 64 ... 1023".
    const int64_t N = std::max<int64_t>(1, static_cast<int64_t>(Words.size()));

    bool Result = false;
    if (Lut != nullptr) {
      // One line each: the file, then what is wrong with it.
      const std::string Corrupt = "3DL Import - Corrupt file: " + FileName;
      if (!ShaperFound) {
        Report(ShowErrors, Corrupt + " (no shaper line)");
        return false;
      }
      if (!ValidLutLevels(N)) {
        Report(ShowErrors, Corrupt + " (LUT size " + std::to_string(N) + ")");
        return false;
      }
      // Count the node lines before touching the LUT.
      const int64_t Count = N * N * N;
      auto IsNodeLine = [](std::string_view L) {
        L = TrimLutTextLeading(L);
        return !L.empty() && L[0] != '#';
      };
      const std::size_t First = Cursor;
      int64_t Found = 0;
      // Only non-empty lines not starting with '#' count as nodes. Counting stops at Count,
      // leaving Cursor just after the last node line.
      while (Found < Count && Cursor < Lines.size())
        if (IsNodeLine(Lines[Cursor++])) ++Found;
      if (Found < Count) {
        Report(ShowErrors, Corrupt + " (" + std::to_string(Found) + " of " +
                               std::to_string(Count) + " nodes)");
        return false;
      }
      // Every node must read as three whole numbers before the LUT changes.
      std::vector<float> Planes[3];
      for (auto& P : Planes) P.resize(static_cast<std::size_t>(Count));
      int64_t Largest = 0;
      std::size_t Line = First;
      // The inner skip cannot run past the end, because the count above found Count node lines
      // from First on. File order is red outermost and blue fastest, and k places each node where
      // red varies fastest in the plane.
      for (int64_t r = 0; r < N; ++r)
        for (int64_t g = 0; g < N; ++g)
          for (int64_t b = 0; b < N; ++b) {
            while (!IsNodeLine(Lines[Line])) ++Line;
            SplitLutTextWords(LutTextDataPart(Lines[Line]), Words);
            const std::size_t k = static_cast<std::size_t>(r + N * (g + N * b));
            int64_t V[3] = {0, 0, 0};
            bool Ok = Words.size() == 3;
            // Node values are unsigned codes.
            for (std::size_t c = 0; Ok && c < 3; ++c)
              Ok = ParseLutInteger(Words[c], V[c]) && V[c] <= INT32_MAX && V[c] >= 0;
            if (!Ok) {
              Report(ShowErrors, Corrupt + " (" + LutLineText(Line, Lines[Line]) + ")");
              return false;
            }
            ++Line;
            for (std::size_t c = 0; c < 3; ++c) {
              Largest = std::max(Largest, V[c]);
              Planes[c][k] = static_cast<float>(V[c]);
            }
          }
      // Another run of nodes after the cube (a file repeated) means the
      // shaper line does not describe them: refused. Other trailing lines
      // ("LUT8", "gamma 1.0") are not nodes and are passed over.
      for (std::size_t Extra = Cursor; Extra < Lines.size(); ++Extra) {
        // Extra starts at the line after the last counted node, so any later line of three
        // integers is taken as surplus nodes.
        SplitLutTextWords(LutTextDataPart(Lines[Extra]), Words);
        int64_t Ignored = 0;
        if (Words.size() == 3 && ParseLutInteger(Words[0], Ignored) && ParseLutInteger(Words[1], Ignored) &&
            ParseLutInteger(Words[2], Ignored)) {
          Report(ShowErrors, Corrupt + " (more nodes than the shaper line gives; " +
                                 LutLineText(Extra, Lines[Extra]) + ")");
          return false;
        }
      }
      // Examples of the divisor: this program's file with largest value 4095 uses 4095. A foreign
      // file with largest 1000 uses 1023, with 3000 it grows 1023, 2047, 4095, and with 60000 it
      // reaches 65535.
      int64_t Divisor = 1023;
      if (OwnFile && Largest <= 4095) {
        Divisor = 4095;
      } else {
        while (Divisor < Largest) Divisor = Divisor * 2 + 1;
      }
      const float Factor = static_cast<float>(1.0 / static_cast<double>(Divisor));
      // The LUT is touched only from here, after the whole text has parsed.
      if (!Lut->EnsureSize(static_cast<int32_t>(N))) {
        Report(ShowErrors, Corrupt);
        return false;
      }
      float* Dest[3] = {Lut->R, Lut->G, Lut->B};
      for (int c = 0; c < 3; ++c)
        for (int64_t k = 0; k < Count; ++k)
          Dest[c][k] = Planes[c][static_cast<std::size_t>(k)] * Factor;
      Lut->ImageProfile = ImageProfile;
      Lut->InputGamma = InputGamma;
      Lut->Name = FileName;
      Result = true;
    }
    // Preset lines are collected from Cursor even when Lut is null. In that case Cursor is just
    // after the shaper line, or at the end when none was found.
    if (PresetLines != nullptr) CollectPresetBlock(Lines, Cursor, *PresetLines);
    return Result;
  } catch (...) {
    ErrorMessageProc("Exception in T3DLut.LoadFrom3DL: " + FileName);
    return false;
  }
}

}  // namespace kromel
