// A grader's whole job in one window, in order: a photograph and a
// reference opened, a drag on every page of the catalogue, a typed value, a
// curve file, a photographed chart matched, colours and a gradient matched
// to the reference, a LUT from the LUT manager, the whole session undone to
// the first bytes and redone, every LUT and curve format exported, a batch
// over a folder; then every written file read by the program that reads it
// elsewhere (ffmpeg, Little CMS's tools, Argyll's iccdump, exiftool,
// OpenColorIO), each against the program's own saved image. One table of
// what was checked, with its figures, is printed at the end.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/batch_shots.h"
#include "app/chart_match_shots.h"
#include "app/colour_match_shots.h"
#include "app/lut_export_command.h"
#include "app/main_form.h"
#include "app/pages/ab_grid_view.h"
#include "app/pages/channel_mixer_view.h"
#include "app/pages/cl_grid_view.h"
#include "app/pages/curves2d_view.h"
#include "app/pages/curves_view.h"
#include "app/pages/mask_view.h"
#include "app/pages/volume_view.h"
#include "app/test_photo.h"
#include "app/window_opener.h"
#include "colour/rgb_lab_xyz.h"
#include "engine/external_lut.h"
#include "engine/kromel_preset.h"
#include "fileio/dng_camera_profile.h"
#include "fileio/file_dialogs.h"
#include "fileio/image_files.h"
#include "platform/main_thread.h"
#include "platform/message_sink.h"
#include "platform/prompt.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/channel_mixer_page.h"
#include "session/pages/cl_grid_page.h"
#include "session/pages/curves2d_page.h"
#include "session/pages/curves_page.h"
#include "session/pages/mask_page.h"
#include "session/pages/page_catalogue.h"
#include "session/pages/volume_page.h"
#include "support/test_support.h"
#include "widgets/curve_editor_widget.h"
#include "widgets/dot_grid_editor_widget.h"
#include "windows/export_dialogs.h"
#include "windows/gradient_match_dialog.h"
#include "windows/lut_manager_window.h"

namespace kromel {
namespace {

namespace fs = std::filesystem;
using testing::ProgramAvailable;
using testing::ReadText;
using testing::RunProgram;
using testing::SendMouse;
using testing::WaitUntil;

// ColorChecker Classic, 24 patches row by row: CIE L*a*b* (D50, 2 degrees)
// as published by X-Rite for charts made after November 2014.
constexpr double ChartLab[24][3] = {
    {37.54, 14.37, 14.92},  {64.66, 19.27, 17.50},  {49.32, -3.82, -22.54}, {43.46, -12.74, 22.72},
    {54.94, 9.61, -24.79},  {70.48, -32.26, -0.37}, {62.73, 35.83, 56.50},  {39.43, 10.75, -45.17},
    {50.57, 48.64, 16.67},  {30.10, 22.54, -20.87}, {71.77, -24.13, 58.19}, {71.51, 18.24, 67.37},
    {28.37, 15.42, -49.80}, {54.38, -39.72, 32.27}, {42.43, 51.05, 28.62},  {81.80, 2.67, 80.41},
    {50.63, 51.28, -14.12}, {49.57, -29.71, -28.32}, {95.19, -1.03, 2.93},  {81.29, -0.57, 0.44},
    {66.89, -0.75, -0.06},  {50.76, -0.13, 0.14},   {35.63, -0.46, -0.48},  {20.64, 0.07, -0.46}};

// The camera's distortion of the chart: a channel cross-talk in linear
// light, then a gamma on the encoded values.
constexpr double CastMatrix[3][3] = {{0.72, 0.32, -0.04}, {0.12, 0.66, 0.22}, {-0.06, 0.28, 0.78}};
constexpr double CastGamma = 1.04;

// Piecewise sRGB decoding of a value in 0..1: a straight segment below 0.04045, the 2.4 power
// above. For example 0.5 gives (0.555 / 1.055)^2.4, about 0.214 in linear light.
double SRGBToLinear(double V) { return V <= 0.04045 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4); }
// Inverse of SRGBToLinear, with the breakpoint moved to 0.0031308 in linear light where the two
// segments meet. For example 0.214 maps back to about 0.5.
double LinearToSRGB(double V) { return V <= 0.0031308 ? V * 12.92 : 1.055 * std::pow(V, 1 / 2.4) - 0.055; }

// sRGB <-> Lab (D50) through Little CMS, relative colorimetric.
class TLabConverter {
 public:
  // Both transforms are built once per converter and used one pixel at a time. Little CMS lets the
  // profiles be closed once the transforms exist. cmsFLAGS_NOOPTIMIZE keeps each call on the full
  // double pipeline rather than a precalculated table. The Lab side is a v4 Lab profile on the D50
  // white, to match the chart table.
  TLabConverter() {
    cmsHPROFILE S = cmsCreate_sRGBProfile(), L = cmsCreateLab4Profile(cmsD50_xyY());
    FToLab = cmsCreateTransform(S, TYPE_RGB_DBL, L, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    FToRGB = cmsCreateTransform(L, TYPE_Lab_DBL, S, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    cmsCloseProfile(S);
    cmsCloseProfile(L);
  }
  // Frees both transforms. Copying is deleted below, so each handle is deleted exactly once.
  ~TLabConverter() {
    cmsDeleteTransform(FToLab);
    cmsDeleteTransform(FToRGB);
  }
  TLabConverter(const TLabConverter&) = delete;
  TLabConverter& operator=(const TLabConverter&) = delete;
  // One RGB triple in 0..1 (sRGB encoded) to L*, a*, b*.
  std::array<double, 3> Lab(const std::array<double, 3>& RGB) const {
    std::array<double, 3> Out{};
    cmsDoTransform(FToLab, RGB.data(), Out.data(), 1);
    return Out;
  }
  // One Lab triple to encoded sRGB. WriteDistortedChart clamps what comes back to 0..1 before
  // using it.
  std::array<double, 3> RGB(const std::array<double, 3>& Lab) const {
    std::array<double, 3> Out{};
    cmsDoTransform(FToRGB, Lab.data(), Out.data(), 1);
    return Out;
  }

 private:
  // Owned handles, created in the constructor and released in the destructor.
  cmsHTRANSFORM FToLab = nullptr, FToRGB = nullptr;
};

// LabDeltaE2000 takes floats, so each double is narrowed here. Differences of a few hundredths of
// a unit are below what the bounds in the table look at.
double DeltaE00(const std::array<double, 3>& A, const std::array<double, 3>& B) {
  return LabDeltaE2000(float(A[0]), float(A[1]), float(A[2]), float(B[0]), float(B[1]), float(B[2]));
}

// The chart photographed through the cast: the window tests' chart layout
// (patch (c, r) round (210 + 96 c, 156 + 96 r)) on a grey surround.
void WriteDistortedChart(const std::string& File, const TLabConverter& Colour) {
  // A 900 x 600 image of 16-bit channels, first filled with an opaque, slightly warm grey
  // surround.
  TImage64 I;
  ASSERT_TRUE(I.Alloc(900, 600));
  for (int64_t K = 0; K < 900 * 600; ++K) I.Pixels[K].Init(24000, 23000, 22000, 65535);
  // For each patch: published Lab to sRGB, decoded to linear light, mixed through CastMatrix,
  // re-encoded, raised to CastGamma, then scaled to 16 bits. Each CastMatrix row sums to 1.00, so
  // a neutral patch with equal linear values stays neutral through the mix. Only the gamma then
  // moves it.
  for (int32_t P = 0; P < 24; ++P) {
    const std::array<double, 3> RGB = Colour.RGB({ChartLab[P][0], ChartLab[P][1], ChartLab[P][2]});
    double Lin[3], Out[3];
    // Saturated chart colours may leave the sRGB range, so each channel is clamped before
    // decoding.
    for (int C = 0; C < 3; ++C) Lin[C] = SRGBToLinear(std::clamp(RGB[size_t(C)], 0.0, 1.0));
    uint16_t W[3];
    for (int C = 0; C < 3; ++C) {
      Out[C] = CastMatrix[C][0] * Lin[0] + CastMatrix[C][1] * Lin[1] + CastMatrix[C][2] * Lin[2];
      // The mix can drive a channel below 0 (negative coefficients) or above 1, so it is clamped
      // before encoding. A power of 1.04 darkens mid-tones slightly: 0.5 becomes about 0.486.
      const double V = std::pow(LinearToSRGB(std::clamp(Out[C], 0.0, 1.0)), CastGamma);
      // Rounded to the nearest 16-bit code; 1.0 becomes 65535.
      W[C] = uint16_t(std::lround(V * 65535));
    }
    // Patches run row by row, six to a row. For example P = 7 is column 1, row 1, one step right
    // of and one step below the first patch.
    const int32_t CX = testing::ChartPhotoLeft + P % 6 * testing::ChartPhotoStep;
    const int32_t CY = testing::ChartPhotoTop + P / 6 * testing::ChartPhotoStep;
    // An 80 x 80 pixel square from centre - 40 to centre + 39 on each axis, written straight into
    // the row-major pixel array.
    for (int32_t Y = CY - 40; Y < CY + 40; ++Y)
      for (int32_t X = CX - 40; X < CX + 40; ++X) I.Pixels[Y * 900 + X].Init(W[0], W[1], W[2], 65535);
  }
  // Written at 8 bits, so the camera-like 16-bit values are rounded again on disk before the chart
  // panel sees them.
  ASSERT_TRUE(SaveImage64ToFile8bit(I, File, EmptyICCProfile()));
}

// The published table as a chart file the chart panel reads: patches named
// by row letter and column number.
void WriteChartFile(const std::string& File) {
  // A CGATS-style text table: 24 sets, six per row, and one data line per patch with ID, name and
  // L*, a*, b*.
  std::ostringstream S;
  S << "NUMBER_OF_SETS\t24\nLGOROWLENGTH\t6\nINFO\t\"ColorChecker 2014\"\nBEGIN_DATA_FORMAT\n"
       "SampleID\tSAMPLE_NAME\tLAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n";
  // Same row-major order as ChartLab. For example R = 1, C = 2 writes ID 9 named "B3" with the
  // values of ChartLab[8].
  for (int32_t R = 0; R < 4; ++R)
    for (int32_t C = 0; C < 6; ++C) {
      const double* L = ChartLab[R * 6 + C];
      // The stream's default precision of six significant digits carries the table's two decimals
      // unchanged.
      S << R * 6 + C + 1 << "\t" << char('A' + R) << C + 1 << "\t" << L[0] << "\t" << L[1] << "\t" << L[2] << "\n";
    }
  S << "END_DATA\n";
  testing::WriteText(File, S.str());
}

// Mean Delta E 2000 of the chart's patches in a saved picture against the
// published table.
double ChartDeltaE(const std::string& File, const TLabConverter& Colour) {
  // A file that fails to load or has another size returns 1e9, which fails every bound it is
  // checked against.
  TImage64 I;
  if (!LoadImage64FromFile(I, File, false, 1.0f) || I.Width != 900 || I.Height != 600) return 1e9;
  double Sum = 0;
  // Each patch is averaged over the central 30 x 30 pixels (N = 900) of its 80-pixel square. This
  // stays clear of the edges, where the surround or resampling could bleed in.
  for (int32_t P = 0; P < 24; ++P) {
    const int32_t CX = testing::ChartPhotoLeft + P % 6 * testing::ChartPhotoStep;
    const int32_t CY = testing::ChartPhotoTop + P / 6 * testing::ChartPhotoStep;
    std::array<double, 3> Mean{};
    int32_t N = 0;
    for (int32_t Y = CY - 15; Y < CY + 15; ++Y)
      for (int32_t X = CX - 15; X < CX + 15; ++X, ++N) {
        const TPixel64& Q = I.Pixels[Y * 900 + X];
        Mean[0] += Q.R / 65535.0;
        Mean[1] += Q.G / 65535.0;
        Mean[2] += Q.B / 65535.0;
      }
    // Turns the sums into the mean encoded sRGB value of the patch in 0..1, which is then
    // converted to Lab and compared with the published value.
    for (double& V : Mean) V /= N;
    Sum += DeltaE00(Colour.Lab(Mean), {ChartLab[P][0], ChartLab[P][1], ChartLab[P][2]});
  }
  // Mean over the 24 patches, so a single badly matched patch moves the figure by 1/24 of its own
  // error.
  return Sum / 24;
}

// A gentle look of 9 points for the LUT manager: warmer shadows, a little
// contrast.
void WriteLookCube(const std::string& File, float Warmth) {
  // A .cube of 9 points per axis: 729 lines, blue in the outer loop and red varying fastest, the
  // order the format lists its entries.
  std::ofstream F(File);
  F << "LUT_3D_SIZE 9\n";
  for (int B = 0; B < 9; ++B)
    for (int G = 0; G < 9; ++G)
      for (int R = 0; R < 9; ++R) {
        // 30 % smoothstep blended with 70 % identity. It keeps 0 and 1 fixed and adds contrast: V
        // = 0.25 gives 0.0625 * 2.5 * 0.3 + 0.175, about 0.222.
        const auto S = [](float V) { return V * V * (3 - 2 * V) * 0.3f + V * 0.7f; };
        // Warmth of +1 raises red and lowers blue by 0.05 (-1 does the reverse), clamped to 0..1.
        // Green needs no clamp since S stays in 0..1.
        F << std::clamp(S(R / 8.0f) + Warmth * 0.05f, 0.0f, 1.0f) << " " << S(G / 8.0f) << " "
          << std::clamp(S(B / 8.0f) - Warmth * 0.05f, 0.0f, 1.0f) << "\n";
      }
}

// A Photoshop curves file: master, red, green and blue, (output, input).
void WriteCurveFile(const std::string& File) {
  // Four curves in file order (master, red, green, blue), each point written as (output, input) in
  // 0..255. The red curve has three points, which step 2 checks after loading.
  const std::vector<std::vector<std::pair<int, int>>> Curves = {
      {{0, 0}, {140, 120}, {255, 255}},
      {{0, 0}, {132, 128}, {255, 255}},
      {{0, 0}, {255, 255}},
      {{10, 0}, {120, 128}, {255, 255}}};
  std::vector<uint8_t> B;
  // Each value goes out as a 16-bit big-endian word, high byte first.
  const auto Put = [&](int V) {
    B.push_back(uint8_t(V >> 8));
    B.push_back(uint8_t(V & 255));
  };
  // The stream starts with the word 4 and then the number of curves, before any curve data.
  Put(4);
  Put(int(Curves.size()));
  for (const auto& C : Curves) {
    // Per curve: its point count, then each point's output word followed by its input word.
    Put(int(C.size()));
    for (auto [Out, In] : C) {
      Put(Out);
      Put(In);
    }
  }
  testing::WriteBytes(File, B);
}

// The save dialog of "Export 3DLUT" answered from a queue of names.
class TScriptedFileDialog : public TFileDialog {
 public:
  // Holds a reference to the fixture's queue. The queue must outlive every dialog the factory
  // makes, which it does as a fixture member.
  TScriptedFileDialog(TFileDialogKind Kind, std::deque<std::string>& Answers) : TFileDialog(Kind), FAnswers(Answers) {}
  // Each Execute consumes one queued name as the chosen file. An empty queue answers as a
  // cancelled dialog, so an unexpected extra dialog cannot silently write somewhere.
  bool Execute() override {
    if (FAnswers.empty()) return false;
    FileName = FAnswers.front();
    FAnswers.pop_front();
    return true;
  }

 private:
  std::deque<std::string>& FAnswers;
};

// Worst channel difference of two saved pictures in 8-bit code values (each
// rounded to 8 bits), over the opaque pixels; -1 when they can't be compared.
int32_t WorstCodeValues(const std::string& A, const std::string& B) {
  // A failed load, a size mismatch or an empty image gives -1, which callers report as missing.
  TImage64 P, Q;
  if (!LoadImage64FromFile(P, A, false, 1.0f) || !LoadImage64FromFile(Q, B, false, 1.0f)) return -1;
  if (P.Width != Q.Width || P.Height != Q.Height || P.Size == 0) return -1;
  // Rounds a 16-bit value to the nearest 8-bit code with integer arithmetic. For example 32896
  // gives (8388480 + 32767) / 65535 = 128 and 65535 gives 255.
  const auto Code = [](uint16_t V) { return int32_t((uint32_t(V) * 255 + 32767) / 65535); };
  int32_t Worst = 0;
  for (int64_t K = 0; K < P.Size; ++K) {
    const TPixel64 &X = P.Pixels[K], &Y = Q.Pixels[K];
    // Only pixels fully opaque in the first image are compared; any other alpha skips the pixel
    // whatever the second image holds.
    if (X.A != 65535) continue;
    // The figure is the largest absolute code difference over all three channels and all compared
    // pixels.
    Worst = std::max({Worst, std::abs(Code(X.R) - Code(Y.R)), std::abs(Code(X.G) - Code(Y.G)),
                      std::abs(Code(X.B) - Code(Y.B))});
  }
  return Worst;
}

// The format a LUT file's extension names, as the table calls it.
std::string LutFormat(const std::string& File) {
  // Only .cube, .3dl and .csp get their own label. Every other extension, such as .acv or
  // .lrtemplate, is reported as "curves".
  const std::string Ext = fs::path(File).extension().string();
  return Ext == ".cube" ? "CUBE" : Ext == ".3dl" ? "3DL" : Ext == ".csp" ? "CSP" : "curves";
}

// Formats with exactly Digits decimals, for example Fixed(1.5) gives "1.50". The 1e9 sentinel
// needs 13 characters, well within the buffer.
std::string Fixed(double V, int Digits = 2) {
  char B[32];
  std::snprintf(B, sizeof B, "%.*f", Digits, V);
  return B;
}

class Acceptance : public testing::TPhotoWindowTest {
 protected:
  Acceptance() : TPhotoWindowTest("kromel_acceptance") {}
  // Base SetUp runs first since Dir comes from it. XDG_DATA_HOME is pointed at the test folder's
  // "data", so per-user data paths that follow it stay inside the test folder. The message sink
  // stops echoing to stderr. Every file dialog the program asks for is a scripted one that answers
  // from Answers.
  void SetUp() override {
    TPhotoWindowTest::SetUp();
    setenv("XDG_DATA_HOME", Dir.File("data").c_str(), 1);
    Sink.EchoToStderr = false;
    SetMessageSink(&Sink);
    SetFileDialogFactory([this](TFileDialogKind Kind) { return std::make_unique<TScriptedFileDialog>(Kind, Answers); });
  }
  // Waits until no queued main-thread calls remain before removing the dialog factory and the
  // sink, so late calls still find them. The table is printed last, so a run stopped early still
  // prints every row recorded so far.
  void TearDown() override {
    WaitUntil([] { return DrainMainThreadCalls() == 0; });
    SetFileDialogFactory(nullptr);
    SetMessageSink(nullptr);
    DefaultHeadlessPrompt().Clear();
    PrintTable();
  }

  // ---- the table
  struct TRow {
    // One table line: the step, what was checked, the measured figure, the bound it had to meet,
    // and "ok", "FAIL" or "skip: ...".
    std::string Step, Check, Figure, Bound, Ok;
  };
  // One checked row; a failure names its step.
  void Row(const std::string& Step, const std::string& Check, const std::string& Figure, const std::string& Bound,
           bool Ok) {
    // The failure is non-fatal (EXPECT), so the step goes on and later rows are still recorded and
    // printed.
    Rows.push_back({Step, Check, Figure, Bound, Ok ? "ok" : "FAIL"});
    EXPECT_TRUE(Ok) << Step << " " << Check << ": " << Figure << " (bound " << Bound << ")";
  }
  // A skipped row is recorded in the table but never fails the test.
  void Skip(const std::string& Step, const std::string& Check, const std::string& Why) {
    Rows.push_back({Step, Check, "-", "-", "skip: " + Why});
  }
  void PrintTable() const {
    // Starting widths are the header lengths ("step" 4, "check" 5, "figure" 6, "bound" 5). They
    // are widened to the longest entry in each column.
    size_t W[4] = {4, 5, 6, 5};
    for (const TRow& R : Rows) {
      W[0] = std::max(W[0], R.Step.size());
      W[1] = std::max(W[1], R.Check.size());
      W[2] = std::max(W[2], R.Figure.size());
      W[3] = std::max(W[3], R.Bound.size());
    }
    const auto Line = [&](const std::string& A, const std::string& B, const std::string& C, const std::string& D,
                          const std::string& E) {
      // Figures are right-aligned so numbers line up; the other columns are left-aligned. The last
      // column is not padded.
      std::printf("%-*s | %-*s | %*s | %-*s | %s\n", int(W[0]), A.c_str(), int(W[1]), B.c_str(), int(W[2]),
                  C.c_str(), int(W[3]), D.c_str(), E.c_str());
    };
    Line("step", "check", "figure", "bound", "ok");
    for (const TRow& R : Rows) Line(R.Step, R.Check, R.Figure, R.Bound, R.Ok);
    // Flushed so the table is not held back in stdout's buffer behind test output written later.
    std::fflush(stdout);
  }

  // The number of entries in the current undo list. Each checked action compares it before and
  // after and expects exactly one more.
  int32_t Steps() { return F->Presets().CurrentUndoList().Count(); }
  // Caption of the latest undo step; shown as the figure so the table names what the action
  // recorded.
  std::string Caption() { return F->Presets().CurrentUndoList().GetUndoCaption(); }
  // Five rounds of event processing, so events posted by a page switch or a click are handled
  // before geometry or state is read.
  void Serve() {
    for (int I = 0; I < 5; ++I) QApplication::processEvents();
  }
  // True only when both the session's file name is File and the preview has a result. A timeout in
  // WaitUntil gives false.
  bool Opened(const std::string& File) {
    F->OpenFiles({File});
    return WaitUntil([&] { return F->Session().ImageFileName == File && F->Preview().Layout.ResultReady; });
  }
  // The packed 32-bit values of every pixel, so two previews compare with a single vector
  // equality.
  static std::vector<uint32_t> Pixels(const TImage32& I) {
    std::vector<uint32_t> V;
    for (int64_t K = 0; K < I.Size; ++K) V.push_back(I.Pixels[K].Value);
    return V;
  }
  // Exports through "Export 3DLUT..." to Name; Answer fills an options dialog.
  bool Export(const std::string& Name, std::function<bool(QDialog&)> Answer = {}) {
    Answers.push_back(Dir.File(Name));
    F->Windows().RunModal = nullptr;
    if (Answer) F->Windows().RunModal = [Answer = std::move(Answer)](TKromelWindow& W) { return Answer(W); };
    const bool Done = F->LutExport().Run();
    F->Windows().RunModal = nullptr;
    Answers.clear();
    return Done;
  }

  // Drags a grid's dot (Col, Row) by By pixels, in four moves.
  static void DragDot(TDotGridEditorWidget& G, size_t Col, size_t Row, QPoint By) {
    // The dot's position in widget pixels, where the press starts.
    const TPoint P = G.Model.CalibrateDot(G.Model.Grid->Dots[Col][Row], true);
    const QPoint From(P.X, P.Y);
    SendMouse(G, QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
    // Four moves at quarter steps, rounded by QPoint division. By = (30, 20) moves to (8, 5), (15,
    // 10), (23, 15), then (30, 20) from the start.
    for (int K = 1; K <= 4; ++K) SendMouse(G, QEvent::MouseMove, From + By * K / 4, Qt::NoButton, Qt::LeftButton);
    // Released exactly at From + By, so the dot ends on the full offset whatever the rounding of
    // the moves.
    SendMouse(G, QEvent::MouseButtonRelease, From + By, Qt::LeftButton, Qt::NoButton);
  }
  // Drags a curve's point at input X (0..32767) from output Y0 to Y1.
  static void DragCurve(TCurveEditorWidget& Box, int32_t X, int32_t Y0, int32_t Y1) {
    // Curve units (0..32767) converted to widget pixels. X stays fixed, so the drag is purely
    // vertical.
    const QPoint From(Box.Model.CurveToPixelX(X), Box.Model.CurveToPixelY(Y0));
    const QPoint To(From.x(), Box.Model.CurveToPixelY(Y1));
    SendMouse(Box, QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
    // One move to the midpoint and one to the end, so the widget sees a drag rather than a jump.
    SendMouse(Box, QEvent::MouseMove, (From + To) / 2, Qt::NoButton, Qt::LeftButton);
    SendMouse(Box, QEvent::MouseMove, To, Qt::NoButton, Qt::LeftButton);
    SendMouse(Box, QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
  }

  // Drags the middle dot of a curve's current envelope (the last of two) by
  // By pixels up or, from the upper half, down.
  static void DragCurveDot(TCurveEditorWidget& Box, int32_t By) {
    const TEnvelopeDots& D = *Box.Model.CurrentDots;
    // NumDots / 2 is index 1 for both two dots (the last) and three dots (the middle).
    const auto& Dot = D.Dot(D.NumDots / 2);
    const QPoint From(Box.Model.CurveToPixelX(Dot.X), Box.Model.CurveToPixelY(Dot.Y));
    // Screen y grows downward. A dot above half of the curve's scale is moved down by By pixels
    // and any other dot up, which keeps the target inside the box.
    const QPoint To = From + QPoint(0, Dot.Y > Box.Model.Scale() / 2 ? By : -By);
    SendMouse(Box, QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
    SendMouse(Box, QEvent::MouseMove, (From + To) / 2, Qt::NoButton, Qt::LeftButton);
    SendMouse(Box, QEvent::MouseMove, To, Qt::NoButton, Qt::LeftButton);
    SendMouse(Box, QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
  }

  // The steps run in this order and each builds on the last. Step 1 records the baseline that step
  // 6 returns to, and step 7 writes graded.png, which steps 8 and 9 compare against.
  void OpenPhotographAndReference();
  void GradeOnEveryPage();
  void MatchTheChart();
  void MatchToTheReference();
  void ApplyALutFromTheManager();
  void UndoAndRedoTheSession();
  void ExportEveryFormat();
  void RunABatch();
  void CheckWithOtherPrograms();

  THeadlessMessageSink Sink;
  std::deque<std::string> Answers;
  // The main window, made in step 1 and used by every later step.
  std::unique_ptr<TKromelMainForm> F;
  std::vector<TRow> Rows;
  TLabConverter Colour;
  // Paths inside the test folder. The reference is written in step 1 and the chart photograph in
  // step 3.
  std::string Reference = Dir.File("reference.png"), Chart = Dir.File("chart.png");
  // Preset bytes right after the photograph and reference are open, before any grading.
  std::string OriginalBytes;
  std::vector<uint32_t> OriginalPreview;
  // Undo count at the same moment; step 6 undoes back down to it.
  int32_t FirstStep = 0;
  // The graded image saved in step 7. The batch output and every other program's result are
  // measured against it.
  std::string Graded = Dir.File("graded.png");
};

void Acceptance::OpenPhotographAndReference() {
  const std::string S = "step 1 open";
  // The base fixture's Open gives a window with the test photograph loaded, which the next line
  // requires.
  F = Open();
  ASSERT_EQ(F->Session().ImageFileName, Photo) << S;
  // The reference is the test photograph's cool variant, so colour matching has a difference to
  // remove.
  testing::WriteTestPhoto(Reference, {.Cool = true});
  // File > Load reference image (Ctrl+Shift+R), its dialog answered.
  QAction* Load = nullptr;
  // Found by its shortcut rather than its text. If several actions share it, the last one found is
  // used.
  for (QAction* A : F->findChildren<QAction*>())
    if (A->shortcut() == QKeySequence("Ctrl+Shift+R")) Load = A;
  ASSERT_NE(Load, nullptr) << S << ": no item on Ctrl+Shift+R";
  // The queued name answers the load dialog the action opens. It is cleared afterwards so it
  // cannot answer a later dialog.
  Answers.push_back(Reference);
  Load->trigger();
  Answers.clear();
  const bool Loaded = WaitUntil([&] { return F->Root().Reference->FileName == Reference; });
  Row(S, "reference loaded beside the photograph", Loaded ? "loaded" : "not loaded", "loaded",
      Loaded && F->Session().ImageFileName == Photo);
  // The baseline is taken after the reference has loaded, so undoing every later step should give
  // exactly these bytes and pixels.
  OriginalBytes = F->Presets().PresetBytes();
  OriginalPreview = Pixels(Shown(*F));
  FirstStep = Steps();
}

void Acceptance::GradeOnEveryPage() {
  const std::string S = "step 2 grade";
  // One drag on every page of the catalogue, each one step that changes the preset.
  for (const TPageRow& Page : PageCatalogue()) {
    // Selected, served and settled before the view is read, so the page's widgets exist and have
    // their final geometry for the drag coordinates.
    F->SelectPage(Page.Id);
    Serve();
    Settle(*F);
    QWidget* View = F->PageView(Page.Id);
    ASSERT_NE(View, nullptr) << S << ": no view for page " << Page.Caption;
    // Snapshot for the row: the drag must add one undo step and change the preset bytes.
    const std::string Before = F->Presets().PresetBytes();
    const int32_t Was = Steps();
    // Each page type gets one drag on a dot chosen for its grid or curve. The offsets are small so
    // the dot stays inside its box.
    if (auto* V = dynamic_cast<TChannelMixerView*>(View)) {
      DragDot(V->Grid(), 0, 0, QPoint(30, 20));
    } else if (auto* V = dynamic_cast<TVolumeView*>(View)) {
      DragDot(V->Grid(), 0, 0, QPoint(20, -30));
    } else if (auto* V = dynamic_cast<TABGridView*>(View)) {
      // One column right of the middle column, on the middle row. For a hypothetical 9 x 9 grid
      // that is column 5, row 4.
      const auto& D = V->Box(0).Model.Grid->Dots;
      DragDot(V->Box(0), D.size() / 2 + 1, D[0].size() / 2, QPoint(-12, 10));
    } else if (auto* V = dynamic_cast<TCLGridView*>(View)) {
      const auto& D = V->GridBox(0).Model.Grid->Dots;
      // (n - 1) / 2 is the centre of an odd count (9 gives 4). For an even count it is the lower
      // of the two middle indices (8 gives 3).
      DragDot(V->GridBox(0), (D.size() - 1) / 2, (D[0].size() - 1) / 2, QPoint(0, -30));
    } else if (auto* V = dynamic_cast<TCurvesView*>(View)) {
      // Press at input 8192, about a quarter of the range, and output 16384, about half. The point
      // is dragged up to 19500.
      DragCurve(V->Box(TCurvesBox::MasterRGB), 8192, 16384, 19500);
    } else if (auto* V = dynamic_cast<TCurves2DView*>(View)) {
      const auto& D = V->Box(0).Model.Grid->Dots;
      DragDot(V->Box(0), D.size() / 2, D[0].size() / 2, QPoint(4, -12));
    } else if (auto* V = dynamic_cast<TMaskView*>(View)) {
      DragCurveDot(V->Curve(0), 24);
    } else {
      // A page added after this test was written: its gestures are its own
      // tests' to check. Every shipped page has its drag here.
      const TPageId Shipped[] = {TChannelMixerPage::Id, TVolumePage::Id, TABGridPage::Id, TCLGridPage::Id,
                                 TCurvesPage::Id,       TCurves2DPage::Id, TMaskPage::Id};
      // A page in the shipped list that reached this branch has lost its view type above, so it
      // fails. Only a page outside the list is skipped.
      if (std::find(std::begin(Shipped), std::end(Shipped), Page.Id) != std::end(Shipped))
        ADD_FAILURE() << S << ": page " << Page.Caption << " has no drag in this test";
      else
        Skip(S, std::string("drag on page ") + Page.Caption, "no gesture of it in this test");
      // Skipped and failed pages record no drag row of their own.
      continue;
    }
    // Settled again so the step and the preset change are complete before they are counted.
    Settle(*F);
    Row(S, std::string("drag on page ") + Page.Caption, Caption(), "one step",
        Steps() == Was + 1 && F->Presets().PresetBytes() != Before);
  }
  // A typed value: the volume page's numbers, typed into its box.
  F->SelectPage(TVolumePage::Id);
  Serve();
  auto& Volume = dynamic_cast<TVolumeView&>(*F->PageView(TVolumePage::Id));
  bool Typed = false;
  // Registered before EnterValues opens the dialog. Without a line edit the dialog is rejected,
  // Typed stays false, and the row fails.
  testing::WhenShown<QDialog>([&](QDialog& D) {
    auto* Edit = D.findChild<QLineEdit*>();
    if (Edit == nullptr) return D.reject();
    // Select-all first, so the typed text replaces the box's contents instead of appending to
    // them.
    Edit->selectAll();
    QTest::keyClicks(Edit, "R: 60 G: 45 B: 40");
    Typed = true;
    QTest::keyClick(Edit, Qt::Key_Return);
  });
  const int32_t Was = Steps();
  Volume.EnterValues();
  // The label must start with "Red: 60%", the first of the typed values, and exactly one step must
  // be added.
  Row(S, "typed values on page Volume", Volume.Label().text().simplified().toStdString(), "Red: 60%",
      Typed && Steps() == Was + 1 && Volume.Label().text().simplified().startsWith("Red: 60%"));
  // A curve file opened: the RGB curves from it.
  const std::string Curves = Dir.File("look.acv");
  WriteCurveFile(Curves);
  const int32_t BeforeCurves = Steps();
  // Opening a curve file through OpenFiles loads it as curves. Red must then hold the three points
  // written for it, as one undo step.
  F->OpenFiles({Curves});
  Settle(*F);
  const int32_t Dots = F->Session().Preset().RGBCurves->Red->Curve.NumDots;
  Row(S, "curve file loaded (look.acv)", "red dots " + std::to_string(Dots), "3, one step",
      Steps() == BeforeCurves + 1 && Dots == 3);
}

void Acceptance::MatchTheChart() {
  const std::string S = "step 3 chart";
  WriteDistortedChart(Chart, Colour);
  const std::string Table = Dir.File("colorchecker2014.cie");
  WriteChartFile(Table);
  ASSERT_TRUE(Opened(Chart)) << S << ": the chart photograph did not open";
  // The matrix is judged alone: the other pages' processing off while it is fitted.
  std::vector<TPageId> Off;
  for (const TPageRow& Page : PageCatalogue())
    if (Page.Id != TChannelMixerPage::Id && F->PageSwitch(Page.Id)) {
      F->SetPageSwitch(Page.Id, false);
      Off.push_back(Page.Id);
    }
  TChartTool& Tool = testing::ChartToolOf(*F);
  TColourChartPanel& Panel = Tool.Panel;
  ASSERT_TRUE(Panel.LoadColorChart(Table)) << S << ": the chart file was refused";
  testing::PlaceChart(*F);
  Settle(*F);
  // The unmatched save is the baseline: the cast must be visible in it for the drop afterwards to
  // mean anything.
  ASSERT_TRUE(F->SaveImageAs(Dir.File("chart_before.png"))) << S;
  const double Before = ChartDeltaE(Dir.File("chart_before.png"), Colour);
  TChartPanelWidget& W = *Tool.PanelWidget();
  W.ModeCombo()->setCurrentIndex(ChartMatchMatrix);
  // Setting the index from code does not raise Qt's activated signal, which only follows user
  // interaction, so it is emitted by hand.
  emit W.ModeCombo()->activated(ChartMatchMatrix);
  const int32_t Was = Steps();
  QTest::mouseClick(W.MatchButton(), Qt::LeftButton);
  // The match finishes asynchronously, so its helper is waited on before the preview is settled
  // and saved.
  testing::SettleChartMatch(*F);
  Settle(*F);
  ASSERT_TRUE(F->SaveImageAs(Dir.File("chart_after.png"))) << S;
  const double After = ChartDeltaE(Dir.File("chart_after.png"), Colour);
  Row(S, "matrix match is one step", Caption(), "one step",
      Steps() == Was + 1 && Caption().find("Match Color Chart with method") != std::string::npos);
  Row(S, "mean dE2000 before the match", Fixed(Before), ">= 4 (the cast shows)", Before >= 4);
  // Both bounds must hold. For example a before figure of 6.00 requires an after figure below
  // 2.00, even though 2.5 is allowed outright.
  Row(S, "mean dE2000 after the match", Fixed(After), "<= 2.5 and < before / 3", After <= 2.5 && After < Before / 3);
  for (TPageId Id : Off) F->SetPageSwitch(Id, true);
  // The move-point tool is put back and the photograph reopened, so the later steps grade the
  // photograph, not the chart.
  F->Wiring().SetTool(ToolMovePoint);
  ASSERT_TRUE(Opened(Photo)) << S << ": the photograph did not open again";
}

void Acceptance::MatchToTheReference() {
  const std::string S = "step 4 match";
  QAction* Match = testing::MatchAction(*F);
  ASSERT_NE(Match, nullptr) << S;
  bool Shown = false;
  // Registered before the trigger: the handler sets hue and saturation to 80 and confirms the
  // dialog.
  testing::WhenShown<TColourMatchDialog>([&](TColourMatchDialog& D) {
    Shown = true;
    D.Sliders[mcHue]->setValue(80);
    D.Sliders[mcSaturation]->setValue(80);
    D.OkButton->click();
  });
  const std::string Before = F->Presets().PresetBytes();
  int32_t Was = Steps();
  Row(S, "Ctrl+M is the match item", Match->shortcut().toString().toStdString(), "Ctrl+M",
      Match->shortcut() == QKeySequence("Ctrl+M"));
  Match->trigger();
  Row(S, "colour match to reference", Caption(), "one step",
      Shown && Steps() == Was + 1 && F->Presets().PresetBytes() != Before);
  // The gradient: warm swatches of the photograph, brighter ones of the reference.
  const auto Rgb = [](float R, float G, float B) {
    const auto Byte = [](float V) { return uint32_t(std::lround(std::clamp(V, 0.0f, 1.0f) * 255)); };
    return Byte(R) | (Byte(G) << 8) | (Byte(B) << 16);
  };
  // Eight pairs with L from 0.15 to 0.78. L2 = L^0.8 is brighter for any L below 1: 0.15 becomes
  // about 0.219. Each pair adds one swatch with false and its brighter counterpart with true, both
  // tinted warm (red up, blue down).
  for (int32_t I = 0; I < 8; ++I) {
    const float L = 0.15f + 0.09f * float(I), L2 = std::pow(L, 0.8f);
    F->Root().Swatches.Add(Rgb(L + 0.08f, L + 0.016f, L - 0.064f), false, nullptr);
    F->Root().Swatches.Add(Rgb(L2 + 0.11f, L2 + 0.022f, L2 - 0.088f), true, nullptr);
  }
  QAction* Gradient = nullptr;
  for (QAction* A : F->findChildren<QAction*>())
    if (A->objectName() == "MenuEditAutoMatchcolorgradienttoReference") Gradient = A;
  ASSERT_NE(Gradient, nullptr) << S;
  Shown = false;
  testing::WhenShown<TGradientMatchDialog>([&](TGradientMatchDialog& D) {
    Shown = true;
    D.SaturationBar->setValue(100);
    D.OkButton->click();
  });
  Was = Steps();
  Gradient->trigger();
  // Only the undo step is required here; the preset bytes are not compared.
  Row(S, "colour gradient match", Caption(), "one step", Shown && Steps() == Was + 1);
}

void Acceptance::ApplyALutFromTheManager() {
  const std::string S = "step 5 LUT manager";
  const std::string Folder = Dir.File("looks");
  fs::create_directories(Folder);
  // Two looks differing only in warmth: -1 shifts blue up and red down, +1 the reverse.
  WriteLookCube(Folder + "/cool.cube", -1);
  WriteLookCube(Folder + "/warm.cube", 1);
  QMimeData Data;
  Data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Folder))});
  QDropEvent Drop(QPointF(20, 20), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  // QWidget::event is protected, so the drop is delivered through the public QObject::event. That
  // still reaches the window's own override.
  static_cast<QObject*>(F.get())->event(&Drop);
  auto* W = dynamic_cast<TLutManagerWindow*>(F->Windows().Made("LookManager"));
  ASSERT_NE(W, nullptr) << S << ": the manager did not open";
  // Ready when no rescan is pending, both files are listed, every visible thumbnail is rendered,
  // and no render is still running.
  const bool Listed = WaitUntil([&] {
    if (W->Model.RescanPending || W->Model.LutItems.size() != 2) return false;
    for (const TLutThumb& T : W->Model.Thumbs)
      if (T.Visible && !T.Rendered) return false;
    return W->Model.RenderingCount() == 0;
  });
  ASSERT_TRUE(Listed) << S << ": the folder's LUTs were not shown";
  // An Alt-click on the second thumbnail: the look on top of the grade (a
  // plain click would start from the default preset).
  const TLutThumb& T = W->Model.Thumbs[1];
  // The thumbnail's centre in the scroll box's coordinates. The scroll position is subtracted
  // because Top counts from the start of the whole list.
  const QPoint At(T.Left + W->Model.ThumbWidth / 2, T.Top - W->Model.ScrollPosition + W->Model.ThumbHeight / 2);
  const int32_t Was = Steps();
  auto& Volume = dynamic_cast<TVolumeView&>(*F->PageView(TVolumePage::Id));
  QTest::mouseClick(W->PreviewsScrollBox, Qt::LeftButton, Qt::AltModifier, At);
  const auto& Ext = *F->Session().Preset().ExternalLUT;
  const std::string Name = Ext.ExternalLUT ? Ext.ExternalLUT->Name : "";
  // The figure is the undo caption. The preset must name the LUT shown second in the list and have
  // its switch on.
  Row(S, "an Alt-click applies " + fs::path(W->Model.LutItems[1]).filename().string(), Caption(),
      "one step, that LUT", Steps() == Was + 1 && Name == W->Model.LutItems[1] && Ext.ExtLUTSwitch->Value == 1);
  // The volume values typed in step 2 must still read "Red: 60%" after the look is applied.
  Row(S, "the grade stays under the LUT", Volume.Label().text().simplified().toStdString(), "Red: 60%",
      Volume.Label().text().simplified().startsWith("Red: 60%"));
  W->close();
  Settle(*F);
  testing::SaveWindowScreenshot(*F, *F, "acceptance", "graded_window");
}

void Acceptance::UndoAndRedoTheSession() {
  const std::string S = "step 6 undo";
  Settle(*F);
  // The graded state is recorded, so redo can be checked against it byte for byte and pixel for
  // pixel.
  const std::string Final = F->Presets().PresetBytes();
  const std::vector<uint32_t> FinalPreview = Pixels(Shown(*F));
  // Every step recorded since the baseline of step 1, whether or not a row checked it.
  const int32_t Count = Steps() - FirstStep;
  auto* VV = dynamic_cast<TVolumeView*>(F->PageView(TVolumePage::Id));
  for (int32_t I = 0; I < Count; ++I) F->Undo();
  // Count must exceed 15, so a session that recorded only a few steps cannot pass by undoing just
  // those.
  Row(S, "undo of every step: the first preset bytes", std::to_string(Count) + " steps", "same bytes",
      Count > 15 && F->Presets().PresetBytes() == OriginalBytes);
  Row(S, "undo of every step: the first preview", "", "same pixels", Pixels(Shown(*F)) == OriginalPreview);
  // Redo is repeated as many times as undo, so it must end exactly on the graded state.
  for (int32_t I = 0; I < Count; ++I) F->Redo();
  const std::string R = "step 6 redo";
  Row(R, "redo of every step: the graded preset bytes", std::to_string(Count) + " steps", "same bytes",
      F->Presets().PresetBytes() == Final);
  Row(R, "redo of every step: the graded preview", "", "same pixels", Pixels(Shown(*F)) == FinalPreview);
}

void Acceptance::ExportEveryFormat() {
  const std::string S = "step 7 export";
  // The LUTs at the working size, as the saved image is graded.
  F->Session().Preferences().AlwaysSave64 = false;
  ASSERT_TRUE(F->SaveImageAs(Graded)) << S << " graded image: not saved";
  const auto Format = [](const std::string& Name) {
    const std::string Ext = fs::path(Name).extension().string();
    return Ext == ".cube" ? "CUBE" : Ext == ".3dl" ? "3DL" : "CSP";
  };
  // A file of 20 bytes or fewer counts as not written, so an empty or truncated output fails the
  // row.
  const auto Written = [&](const std::string& Name) {
    return fs::exists(Dir.File(Name)) && fs::file_size(Dir.File(Name)) > 20;
  };
  // The name chosen by the dialog picks the format, so each extension writes its own kind of file.
  for (const char* Name : {"look.cube", "look.3dl", "look.csp", "look_curves.acv", "look_curves.lrtemplate"}) {
    const bool Done = Export(Name);
    Row(S + " " + LutFormat(Name), std::string("written: ") + Name,
        Done && Written(Name) ? "written" : "missing", "written", Done && Written(Name));
  }
  // Every curve file from the Curves page's "Save curves..." (the two above
  // came through "Export 3DLUT...").
  QAction* SaveCurves = nullptr;
  // Matched on text with the & mnemonic markers removed.
  for (QAction* A : F->findChildren<QAction*>())
    if (A->text().remove('&') == "Save curves...") SaveCurves = A;
  ASSERT_NE(SaveCurves, nullptr) << S << " curves: no \"Save curves...\" item";
  // Each trigger consumes the one queued name, which picks the curve format by extension.
  for (const char* Name : {"curves.acv", "curves.lrtemplate", "curves.xmp", "curves.copreset", "curves.rtc"}) {
    Answers.push_back(Dir.File(Name));
    SaveCurves->trigger();
    Answers.clear();
    Row(S + " curves", std::string("written: ") + Name, Written(Name) ? "written" : "missing", "written",
        Written(Name));
  }
  // The .acv written through the LUT export and the one from "Save curves..." must be
  // byte-identical.
  const bool SameAcv = testing::ReadBytes(Dir.File("look_curves.acv")) == testing::ReadBytes(Dir.File("curves.acv"));
  Row(S + " curves", "Export 3DLUT's .acv is the Curves page's", SameAcv ? "same bytes" : "differ", "same bytes",
      SameAcv && Written("curves.acv"));
  // The Hald picture at the size of the other files (25 or 64 points, the
  // sizes a Hald level holds): the grade sampled alike.
  const std::string Cube = ReadText(Dir.File("look.cube"));
  // The size line is searched with CRLF endings. 25 and 64 are the point counts of Hald levels 5
  // and 8, since a level-n Hald image holds n^2 points per axis.
  const bool Of25 = Cube.find("LUT_3D_SIZE 25\r\n") != std::string::npos;
  const bool Of64 = Cube.find("LUT_3D_SIZE 64\r\n") != std::string::npos;
  Row(S + " Hald", "the LUTs' size has a Hald picture", Of25 ? "25" : Of64 ? "64" : "other", "25 or 64",
      Of25 || Of64);
  // The answer returns true, so the options dialog counts as accepted after its buttons are set.
  bool Done = Export("look_hald.png", [Of25](QDialog& D) {
    auto& P = dynamic_cast<TKromelPNGSaveDialogForm&>(D);
    P.Formats[3]->click();          // Hald
    P.Sizes[Of25 ? 0 : 1]->click();  // 25, 64
    return true;
  });
  Row(S + " Hald", "written: look_hald.png", Done && Written("look_hald.png") ? "written" : "missing", "written",
      Done && Written("look_hald.png"));
  // Each ICC export picks the dialog's type button at index 0 for abstract.icc and index 3 for
  // input.icc.
  for (const auto& [Name, Type] : {std::pair{"abstract.icc", 0}, {"input.icc", 3}}) {
    Done = Export(Name, [Type](QDialog& D) {
      dynamic_cast<TKromelICCSaveDialogForm&>(D).Types[size_t(Type)]->click();
      return true;
    });
    Row(S + " ICC", std::string("written: ") + Name, Done && Written(Name) ? "written" : "missing", "written",
        Done && Written(Name));
  }
  TDNGCameraProfile Base;
  Base.UniqueCameraModel = "TestCam";
  Base.ProfileName = "Base";
  // 0.75 on the diagonal (indices 0, 4, 8) and 0.125 elsewhere, so each row sums to 1.0.
  for (int I = 0; I < 9; ++I) Base.ForwardMatrix1.Values[I] = I % 4 == 0 ? 0.75 : 0.125;
  Base.ForwardMatrix1.IsSet = true;
  ASSERT_TRUE(Base.SaveToFile(Dir.File("base.dcp"))) << S << " DCP: no base profile";
  fs::create_directory(Dir.File("presets"));
  // The export reads its base profile and presets folder from the options set here. The row then
  // expects the file under the camera model plus the given name, "TestCam Look.dcp".
  Done = Export("Look.dcp", [&](QDialog& D) {
    auto& P = dynamic_cast<TKromelDCPSaveDialogForm&>(D);
    TDcpExportOptions O = P.Options();
    O.BaseProfile = Dir.File("base.dcp");
    O.PresetsFolder = Dir.File("presets");
    P.SetOptions(O);
    return true;
  });
  Row(S + " DCP", "written: TestCam Look.dcp", Done && Written("TestCam Look.dcp") ? "written" : "missing",
      "written", Done && Written("TestCam Look.dcp"));
}

void Acceptance::RunABatch() {
  const std::string S = "step 8 batch";
  const std::string In = Dir.File("batch_in"), Out = Dir.File("batch_out");
  fs::create_directories(In);
  fs::create_directories(Out);
  // p0 is a byte copy of the photograph, so its output must match graded.png. p1 is the cool
  // variant and is only checked for existence.
  fs::copy_file(Photo, In + "/p0.png");
  testing::WriteTestPhoto(In + "/p1.png", {.Cool = true});
  QAction* Batch = testing::BatchAction(*F);
  ASSERT_NE(Batch, nullptr) << S;
  bool Shown = false, Ran = false;
  testing::WhenShown<TBatchWindow>([&](TBatchWindow& W) {
    Shown = true;
    TBatchOptions O = W.Options();
    O.ProcessFolder = true;
    O.Folder = In;
    O.SaveTo = 2;
    O.DestinationFolder = Out;
    O.TargetFormat = 1;  // PNG
    O.AttachToFilename = 0;
    O.ProcessByLUT = true;
    W.SetOptions(O);
    // Controls are refreshed from the new options before Run is clicked.
    W.UpdateControls();
    QTest::mouseClick(W.RunButton, Qt::LeftButton);
    // Checked right after the click: the run must have stopped, with both files listed and each
    // one ending in " processed.".
    Ran = !W.Run.Running() && W.FilesList->count() == 2;
    for (int I = 0; I < W.FilesList->count(); ++I) Ran = Ran && W.FilesList->item(I)->text().endsWith(" processed.");
    W.CloseButton->click();
  });
  // The trigger shows the batch window, which the handler above fills, runs and closes.
  Batch->trigger();
  Row(S, "a folder run to the end", Shown && Ran ? "2 processed" : "not run", "2 processed", Shown && Ran);
  // At most one 8-bit code value apart from graded.png, allowing for rounding only.
  const int32_t Worst = WorstCodeValues(Out + "/p0.png", Graded);
  Row(S, "batch_out/p0.png vs the saved graded image", Worst < 0 ? "missing" : std::to_string(Worst),
      "<= 1 code value", Worst >= 0 && Worst <= 1);
  Row(S, "batch_out/p1.png written", fs::exists(Out + "/p1.png") ? "written" : "missing", "written",
      fs::exists(Out + "/p1.png"));
}

void Acceptance::CheckWithOtherPrograms() {
  const std::string S = "step 9 check";
  const std::string Log = Dir.File("peer.txt");
  // The photograph as the program reads it, at 16 bits: the other programs
  // start from the same values (a steep grade would magnify a rounding of
  // their own 8-to-16-bit conversion).
  const std::string Photo16 = Dir.File("photo16.png");
  {
    TImage64 I;
    // The 8-bit photograph is rewritten as a 16-bit file with no profile, so the other programs
    // start from the values the program itself read.
    ASSERT_TRUE(LoadImage64FromFile(I, Photo, false, 1.0f) && SaveImage64ToFileNoProfile(I, Photo16)) << S;
  }
  // ffmpeg: each LUT applied to the photograph against the program's own image.
  if (!ProgramAvailable("ffmpeg")) {
    Skip(S + " CUBE, Hald", "ffmpeg lut3d / haldclut", "ffmpeg not installed");
  } else {
    const auto Ffmpeg = [&](const std::vector<std::string>& Filter, const std::string& Out) {
      // -nostdin keeps ffmpeg from waiting on the terminal and -y overwrites old output. One frame
      // is written as 16-bit RGB (rgb48be) for comparison.
      std::vector<std::string> Args = {"ffmpeg", "-v", "error", "-nostdin", "-y", "-i", Photo16};
      Args.insert(Args.end(), Filter.begin(), Filter.end());
      Args.insert(Args.end(), {"-frames:v", "1", "-pix_fmt", "rgb48be", Dir.File(Out)});
      return RunProgram(Args, Log) == 0;
    };
    // ffmpeg reads a 3DL of 17 points only.
    int32_t Lines3DL = 0;
    {
      std::istringstream Text(ReadText(Dir.File("look.3dl")));
      // Only lines of exactly three integers count as LUT entries, which excludes headers and a
      // line of more numbers. The cube root gives points per axis: 4913 lines give 17.
      for (std::string Line; std::getline(Text, Line);) {
        std::istringstream Words(Line);
        int A, B, C;
        std::string Rest;
        Lines3DL += (Words >> A >> B >> C) && !(Words >> Rest);
      }
    }
    const int32_t Points3DL = int32_t(std::lround(std::cbrt(double(Lines3DL))));
    if (Points3DL != 17)
      Skip(S + " 3DL", "ffmpeg lut3d look.3dl",
           "ffmpeg reads 17-point 3DL only, this one has " + std::to_string(Points3DL) +
               " (OpenColorIO reads it below)");
    for (const char* Lut : {"look.cube", "look.3dl"}) {
      if (std::string(Lut) == "look.3dl" && Points3DL != 17) continue;
      const std::string Out = std::string("ffmpeg_") + Lut + ".png";
      // The input is converted to 16-bit RGB before lut3d, so the LUT is applied at 16 bits with
      // tetrahedral interpolation.
      const bool Ran = Ffmpeg({"-vf", "format=rgb48,lut3d=file=" + Dir.File(Lut) + ":interp=tetrahedral"}, Out);
      const int32_t Worst = Ran ? WorstCodeValues(Dir.File(Out), Graded) : -1;
      Row(S + " " + LutFormat(Lut), std::string("ffmpeg lut3d ") + Lut + " vs saved image",
          Ran ? std::to_string(Worst) : "ffmpeg failed: " + ReadText(Log).substr(0, 60), "<= 1 code value",
          Ran && Worst >= 0 && Worst <= 1);
    }
    // The Hald picture is the second input. Both inputs are converted to rgb48 before haldclut
    // combines them.
    const bool Ran = Ffmpeg({"-i", Dir.File("look_hald.png"), "-filter_complex",
                             "[0:v]format=rgb48[a];[1:v]format=rgb48[b];[a][b]haldclut=interp=tetrahedral"},
                            "ffmpeg_hald.png");
    const int32_t Worst = Ran ? WorstCodeValues(Dir.File("ffmpeg_hald.png"), Graded) : -1;
    Row(S + " Hald", "ffmpeg haldclut look_hald.png vs saved image",
        Ran ? std::to_string(Worst) : "ffmpeg failed: " + ReadText(Log).substr(0, 60), "<= 1 code value",
        Ran && Worst >= 0 && Worst <= 1);
  }
  // OpenColorIO: the LUT files as a FileTransform of a small config.
  if (!ProgramAvailable("ocioconvert")) {
    Skip(S + " CUBE, 3DL, CSP", "ocioconvert", "ocioconvert not installed");
  } else {
    for (const char* Lut : {"look.cube", "look.3dl", "look.csp"}) {
      const std::string Config = Dir.File(std::string("ocio_") + Lut + ".ocio");
      // A minimal config whose search path is the test folder. "graded" is raw passed through the
      // LUT file as a FileTransform, so converting from raw to graded applies exactly that file.
      testing::WriteText(Config, std::string("ocio_profile_version: 1\nsearch_path: ") + Dir.Path.string() +
                                     "\nroles:\n  default: raw\n  scene_linear: raw\ndisplays:\n  sRGB:\n"
                                     "    - !<View> {name: Raw, colorspace: raw}\ncolorspaces:\n"
                                     "  - !<ColorSpace>\n    name: raw\n    bitdepth: 32f\n"
                                     "  - !<ColorSpace>\n    name: graded\n    bitdepth: 32f\n"
                                     "    from_reference: !<FileTransform> {src: " +
                                     Lut + ", interpolation: tetrahedral}\n");
      // ocioconvert reads its config from the OCIO variable, set here only for this loop
      // iteration.
      testing::TScopedEnv Env("OCIO", Config);
      const std::string Out = Dir.File(std::string("ocio_") + Lut + ".tif");
      const bool Ran = RunProgram({"ocioconvert", Photo16, "raw", Out, "graded"}, Log) == 0;
      const int32_t Worst = Ran ? WorstCodeValues(Out, Graded) : -1;
      Row(S + " " + LutFormat(Lut), std::string("ocioconvert FileTransform ") + Lut + " vs saved image",
          Ran ? std::to_string(Worst) : "failed: " + ReadText(Log).substr(0, 60), "<= 1 code value",
          Ran && Worst >= 0 && Worst <= 1);
    }
  }
  if (!ProgramAvailable("ociocheckconfig")) {
    Skip(S + " OCIO config", "ociocheckconfig", "ociocheckconfig not installed (ocioconvert reads the configs above)");
  } else {
    for (const char* Lut : {"look.cube", "look.3dl", "look.csp"}) {
      const std::string Config = Dir.File(std::string("ocio_") + Lut + ".ocio");
      // Validates the configs written in the ocioconvert loop above, one per LUT format.
      const int Code = RunProgram({"ociocheckconfig", "--iconfig", Config}, Log);
      Row(S + " " + LutFormat(Lut), "ociocheckconfig on its config",
          Code == 0 ? "valid" : ReadText(Log).substr(0, 60), "valid", Code == 0);
    }
  }
  // The ICC profiles: Argyll reads them, Little CMS applies them.
  if (!ProgramAvailable("iccdump")) {
    Skip(S + " ICC", "iccdump", "iccdump not installed");
  } else {
    for (const auto& [Name, Class] : {std::pair{"abstract.icc", "Abstract"}, {"input.icc", "Input"}}) {
      const int Code = RunProgram({"iccdump", "-v", "3", Dir.File(Name)}, Log);
      const std::string Dump = ReadText(Log);
      // Passes when iccdump succeeds, names the expected profile class and an A2B0 tag, and prints
      // no "rror" (matching both Error and error).
      const bool Ok = Code == 0 && Dump.find(Class) != std::string::npos && Dump.find("'A2B0'") != std::string::npos &&
                      Dump.find("rror") == std::string::npos;
      Row(S + " ICC", std::string("iccdump ") + Name, Ok ? std::string(Class) + ", A2B0" : Dump.substr(0, 60),
          std::string(Class) + ", A2B0", Ok);
    }
  }
  if (!ProgramAvailable("transicc")) {
    Skip(S + " ICC", "transicc", "transicc not installed");
  } else {
    // Pixels of the photograph and of the saved image, a grid of 8 x 6.
    TImage64 In, Ours;
    ASSERT_TRUE(LoadImage64FromFile(In, Photo, false, 1.0f)) << S;
    ASSERT_TRUE(LoadImage64FromFile(Ours, Graded, false, 1.0f)) << S;
    std::vector<std::array<double, 3>> Source, Result;
    // Six rows (y 50 to 550) by eight columns (x 56 to 840) give 48 sample pixels. Indexing by Y *
    // 900 + X assumes the 900-pixel width of the photograph and the graded image.
    for (int32_t Y = 50; Y < 600; Y += 100)
      for (int32_t X = 56; X < 900; X += 112) {
        const TPixel64 &P = In.Pixels[Y * 900 + X], &Q = Ours.Pixels[Y * 900 + X];
        Source.push_back({P.R / 65535.0, P.G / 65535.0, P.B / 65535.0});
        Result.push_back({Q.R / 65535.0, Q.G / 65535.0, Q.B / 65535.0});
      }
    // -t1 is relative colorimetric, the same intent as TLabConverter. The input is fed from a
    // file. Any failure returns an empty vector, which the size check below turns into the 1e9
    // sentinel.
    const auto Transicc = [&](const std::vector<std::string>& Profiles, const std::string& Input) {
      testing::WriteText(Dir.File("transicc_in.txt"), Input);
      std::vector<std::string> Args = {"transicc", "-n", "-t1"};
      Args.insert(Args.end(), Profiles.begin(), Profiles.end());
      std::vector<double> V;
      if (RunProgram(Args, Log, false, Dir.File("transicc_in.txt")) != 0) return V;
      std::istringstream Text(ReadText(Log));
      for (double X; Text >> X;) V.push_back(X);
      return V;
    };
    // The abstract profile: Lab of the photograph in, Lab of the grade out.
    std::string Input;
    for (const auto& C : Source) {
      const auto L = Colour.Lab(C);
      Input += Fixed(L[0], 4) + " " + Fixed(L[1], 4) + " " + Fixed(L[2], 4) + "\n";
    }
    // The abstract profile is passed with -l, so transicc maps Lab in to Lab out.
    std::vector<double> Got = Transicc({"-l" + Dir.File("abstract.icc")}, Input);
    // The 1e9 sentinel fails the row whenever transicc gives no reply or fewer than 3 numbers per
    // sample.
    double Mean = 1e9, Worst = 1e9;
    if (Got.size() == 3 * Source.size()) {
      Mean = Worst = 0;
      for (size_t K = 0; K < Source.size(); ++K) {
        // Each Lab result is compared with the Lab of the same pixel in graded.png.
        const double E = DeltaE00({Got[3 * K], Got[3 * K + 1], Got[3 * K + 2]}, Colour.Lab(Result[K]));
        Mean += E / double(Source.size());
        Worst = std::max(Worst, E);
      }
    }
    Row(S + " ICC", "transicc abstract.icc vs saved image (mean dE2000)", Fixed(Mean) + " (max " + Fixed(Worst) + ")",
        "mean <= 2", Mean <= 2);
    // The input profile (gamma 1.8 device values, its dialog's default): the
    // photograph's light in, sRGB out.
    const auto Gamma18 = [](double V) { return std::pow(SRGBToLinear(V), 1 / 1.8) * 255; };
    Input.clear();
    for (const auto& C : Source)
      Input += Fixed(Gamma18(C[0]), 3) + " " + Fixed(Gamma18(C[1]), 3) + " " + Fixed(Gamma18(C[2]), 3) + "\n";
    // -o*sRGB is transicc's built-in sRGB output. Results in 0..255 are scaled back to 0..1 before
    // conversion to Lab.
    Got = Transicc({"-i" + Dir.File("input.icc"), "-o*sRGB"}, Input);
    Mean = Worst = 1e9;
    if (Got.size() == 3 * Source.size()) {
      Mean = Worst = 0;
      for (size_t K = 0; K < Source.size(); ++K) {
        const double E = DeltaE00(Colour.Lab({Got[3 * K] / 255, Got[3 * K + 1] / 255, Got[3 * K + 2] / 255}),
                                  Colour.Lab(Result[K]));
        Mean += E / double(Source.size());
        Worst = std::max(Worst, E);
      }
    }
    Row(S + " ICC", "transicc input.icc vs saved image (mean dE2000)", Fixed(Mean) + " (max " + Fixed(Worst) + ")",
        "mean <= 2", Mean <= 2);
  }
  // The camera profile and the XMP curves: exiftool.
  if (!ProgramAvailable("exiftool")) {
    Skip(S + " DCP, XMP", "exiftool", "exiftool not installed");
  } else {
    const int Code = RunProgram({"exiftool", "-s", "-ProfileName", "-UniqueCameraModel", "-ProfileLookTableDims",
                                 Dir.File("TestCam Look.dcp")},
                                Log);
    const std::string Text = ReadText(Log);
    // With -s, exiftool prints short tag names padded to a fixed column. The exact "ProfileName
    // ... : Look" line proves the name was read, not just found somewhere in the text.
    const bool Ok = Code == 0 && Text.find("ProfileName                     : Look") != std::string::npos &&
                    Text.find("TestCam") != std::string::npos;
    Row(S + " DCP", "exiftool TestCam Look.dcp", Ok ? "Look, TestCam" : Text.substr(0, 60), "Look, TestCam", Ok);
    const int XmpCode = RunProgram({"exiftool", "-s", "-ToneCurvePV2012Red", Dir.File("curves.xmp")}, Log);
    const std::string Xmp = ReadText(Log);
    // Only the tag's presence in the output is checked, not its points.
    const bool XmpOk = XmpCode == 0 && Xmp.find("ToneCurvePV2012Red") != std::string::npos;
    Row(S + " curves", "exiftool curves.xmp red tone curve", XmpOk ? "read" : Xmp.substr(0, 60), "read", XmpOk);
  }
  // Recorded on every run, whatever programs are installed.
  Skip(S + " curves", "curves.acv / .lrtemplate / .copreset / .rtc", "no program here reads them");
}

TEST_F(Acceptance, AGradersWholeJobInOneWindow) {
  // Each helper stops itself with ASSERT, which only returns from that helper. The fatal-failure
  // checks end the test there instead of running later steps on a broken state.
  OpenPhotographAndReference();
  if (HasFatalFailure()) return;
  GradeOnEveryPage();
  if (HasFatalFailure()) return;
  MatchTheChart();
  if (HasFatalFailure()) return;
  MatchToTheReference();
  if (HasFatalFailure()) return;
  ApplyALutFromTheManager();
  if (HasFatalFailure()) return;
  UndoAndRedoTheSession();
  if (HasFatalFailure()) return;
  ExportEveryFormat();
  if (HasFatalFailure()) return;
  RunABatch();
  if (HasFatalFailure()) return;
  CheckWithOtherPrograms();
  F->Session().PresetUnmodified = true;
}

}  // namespace
}  // namespace kromel
