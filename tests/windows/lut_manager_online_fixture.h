// The LUT manager on the loopback library: a listing of an online folder,
// two looks (the first with a preset), a web link, and the window wired to
// the library client, for the online tests and their pictures.
#pragma once
#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

#include "lut/lut_chunks.h"
#include "lut/lut_statistics.h"
#include "lut_manager_shots.h"
#include "platform/prompt.h"
#include "session/lut_thumbnails.h"
#include "windows/online/lut_library.h"
#include "windows/online/online_test_support.h"
#include "windows/progress_dialog.h"
#include "window_test_support.h"

namespace kromel::windows_test {

using test::SharedLibrary;
using test::SharedLibraryError;
using test::TLoopbackLibrary;
using test::TRecordedRequest;

inline std::string Hex(const std::string& Bytes) { return test::HexEncode(Bytes); }

// A picture file of the library's kind, well over 999 bytes.
inline std::string PngIcon() {
  QImage Image(48, 40, QImage::Format_ARGB32);
  QRandomGenerator Random(5);
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X)
      Image.setPixel(X, Y, qRgb(40 + int(Random.bounded(40)), 120 + X * 2, 200 - Y * 2));
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  Image.save(&Buffer, "PNG");
  return Bytes.toStdString();
}

class TOnlineLutManagerTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    BuildRoot();
    PutPhoto(Root);
    Root.Session->WaitForJob = ServeEventsUntil;
    DefaultHeadlessPrompt().Clear();
    for (size_t I = 0; I < 2; ++I) {
      const std::string File = Dir.File(std::string(Looks[I].Name) + ".cube");
      WriteLook(File, Looks[I]);
      T3DLUTWithStatistics Lut;
      std::string Failure;
      EXPECT_TRUE(LoadLutForThumbnail(Lut, File, {}, Failure)) << Failure;
      TMemoryStream S;
      EXPECT_TRUE(WriteKrsStream(S, Lut, Looks[I].Name, false));
      Krs[I] = S.Bytes();
      LookFile[I] = File;
    }
  }
  void TearDown() override { DefaultHeadlessPrompt().Clear(); }

  // The window on library L (the test account unless WithAccount is false).
  std::unique_ptr<TLutManagerWindow> Open(TLoopbackLibrary* L, bool WithAccount = true) {
    TPreferences& P = Root.Settings.Preferences;
    P.OnlineLibraryUrl = L != nullptr ? L->BaseUrl() : "";
    P.LutStorageKey = test::LoopbackKey;
    P.PersonalAccountEmail = WithAccount ? "user@example.com" : "";
    P.PersonalAccountPassword = WithAccount ? "secret" : "";
    THttpOptions O;
    if (L != nullptr) O.CaFile = L->CaFile;
    O.Timer = Timer;
    Http = std::make_unique<THttpRequests>(O);
    Client = std::make_unique<TLutStorageClient>(*Http, Root.LutStorage, P);
    auto W = std::make_unique<TLutManagerWindow>(Root);
    TLutStorageLink Link;
    Link.Client = [this] { return Client.get(); };
    Link.Http = [this] { return Http.get(); };
    Link.OpenWebPage = [this](const std::string& Url) {
      Opened.push_back(Url);
      return true;
    };
    W->SetLibrary(std::make_unique<TLutStorageLibrary>(Root, std::move(Link)));
    W->resize(1000, 700);
    return W;
  }
  // The listing of the library's folder: an online folder, the two looks
  // (the first with its preset) and a web link.
  nlohmann::json Listing(bool WithCool = true) const {
    std::string Reply =
        "[{\"id\":\"-5\",\"lutname\":\"Alpha\\\\\\\\\",\"folder\":\"Alpha\"},"
        "{\"id\":\"11\",\"lutname\":\"Warm Sunset\",\"authorname\":\"\\u003cb\\u003eAnn\\u003c/b\\u003e\","
        "\"manualtags\":\"warm\",\"comment\":\"Tom &amp; Jerry &lt;3\",\"inputcurve\":\"Off\",\"usecount\":\"4\"}";
    if (WithCool) Reply += ",{\"id\":\"12\",\"lutname\":\"Cool Morning\",\"authorname\":\"Bo\"}";
    Reply += ",{\"id\":\"13\",\"lutname\":\"Visit us\",\"url\":\"https://example.org/page\"}]";
    return {{"body", Reply}};
  }
  nlohmann::json Library(const std::string& PresetBytes) const {
    nlohmann::json LutLoad = {{"cases",
                               {{{"query", {{"method", "delete"}}}, {"body", "1\n"}},
                                {{"query", {{"id", "11"}, {"preset", "1"}}}, {"body_hex", Hex(PresetBytes)}},
                                {{"query", {{"id", "11"}}}, {"body_hex", Hex(Krs[0])}},
                                {{"query", {{"id", "12"}}}, {"body_hex", Hex(Krs[1])}}}}};
    return {{"lutbrowse.php", Listing()}, {"lutload.php", LutLoad}, {"luticon.php", {{"body_hex", Hex(PngIcon())}}}};
  }
  // Opens "online:" and serves until the looks and the icon are shown.
  bool OpenOnline(TLutManagerWindow& W) {
    W.show();
    W.LUTStorageGlyphSwitch->click();
    return testing::WaitUntil([&] {
      DrainMainThreadCalls();
      const TLutManager& M = W.Model;
      if (M.OnlineItems.size() < 4 || M.Thumbs.size() != M.OnlineItems.size() || M.RenderingCount() > 0) return false;
      return M.Thumbs[0].Icon == TThumbIcon::Library && M.Thumbs[1].Rendered && M.Thumbs[2].Rendered;
    });
  }
  static std::vector<TRecordedRequest> To(const std::vector<TRecordedRequest>& All, const std::string& Endpoint,
                                          const std::string& QueryPart = "") {
    std::vector<TRecordedRequest> Out;
    for (const TRecordedRequest& R : All)
      if (R.Path.size() >= Endpoint.size() && R.Path.compare(R.Path.size() - Endpoint.size(), Endpoint.size(), Endpoint) == 0 &&
          R.Query.find(QueryPart) != std::string::npos)
        Out.push_back(R);
    return Out;
  }

  std::string Krs[2], LookFile[2];
  // The requests' clock (null: the real one).
  std::shared_ptr<THttpTimer> Timer;
  std::unique_ptr<THttpRequests> Http;
  std::unique_ptr<TLutStorageClient> Client;
  std::vector<std::string> Opened;
};

}  // namespace kromel::windows_test
