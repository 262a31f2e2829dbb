// The LUT manager's online folders against the loopback HTTPS library: the
// glyph's rule, a listing drawn with thumbnails of its downloaded LUTs and
// a folder icon, a click that loads the LUT and its preset as one step, a
// double click that closes, a delete that asks first, a refused session
// that logs in once, and nothing sent without a library address.
#include <QAction>
#include <filesystem>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include "engine/external_lut.h"
#include "engine/kromel_preset.h"
#include "lut/lut_apply.h"
#include "lut/lut_chunks.h"
#include "lut/lut_statistics.h"
#include "lut_manager_online_fixture.h"
#include "platform/language.h"
#include "platform/prompt.h"
#include "platform/qt/qt_translate.h"
#include "session/external_lut_reader.h"
#include "session/lut_thumbnails.h"
#include "session/job_progress.h"
#include "session/session_presets.h"
#include "support/stall_watchdog.h"
#include "windows/online/lut_library.h"
#include "windows/online/online_test_support.h"
#include "windows/progress_dialog.h"
#include "window_test_support.h"

namespace kromel::windows_test {
namespace {

using LutManagerOnline = TOnlineLutManagerTest;

// The glyph is hidden only when experimental mode is off and no library address is set. Its tool
// tip is the same in every case.
TEST_F(LutManagerOnline, TheGlyphShowsInExperimentalModeOrWithALibraryAddress) {
  const struct {
    bool Experimental;
    const char* Url;
    bool Shown;
  } Cases[] = {{false, "", false}, {true, "", true}, {false, "https://lib.example/", true}, {true, "https://lib.example/", true}};
  TLutManagerWindow W(Root);
  for (const auto& C : Cases) {
    Root.Settings.Preferences.OnlineLibraryUrl = C.Url;
    // Captures C by reference, which is valid for the iteration that uses it.
    W.ExperimentalMode = [&C] { return C.Experimental; };
    W.show();
    // isHidden reads the glyph's own hide flag rather than whether it is on screen.
    EXPECT_EQ(!W.LUTStorageGlyphSwitch->isHidden(), C.Shown) << C.Experimental << " " << C.Url;
    EXPECT_EQ(W.LUTStorageGlyphSwitch->toolTip().toStdString(), "Open Online Huevault");
    W.hide();
  }
}

// With no address, the click ends in one message and no request, whether or not an account is set.
TEST_F(LutManagerOnline, WithoutALibraryAddressNothingIsSentAndOneMessageSaysSo) {
  KROMEL_NEED_LIBRARY(L);
  for (const bool WithAccount : {true, false}) {
    test::TMessageLog Log;
    // Opening with a null library leaves the address empty and sets no certificate file.
    auto W = Open(nullptr, WithAccount);
    // Experimental mode keeps the glyph shown without an address.
    W->ExperimentalMode = [] { return true; };
    W->show();
    ASSERT_FALSE(W->LUTStorageGlyphSwitch->isHidden());
    W->LUTStorageGlyphSwitch->click();
    // The scan of "online:" and a few ticks of the timer.
    for (int I = 0; I < 5; ++I) W->Model.Tick();
    EXPECT_EQ(Log.Texts(), std::vector<std::string>({"No online library is configured. Set its address in Preferences, page Integration, field \"Online library address (https://)\"."})) << WithAccount;
    // The request object sent nothing, and the loopback library recorded nothing.
    EXPECT_EQ(Http->RequestCount(), 0);
    EXPECT_TRUE(W->Model.LutItems.empty());
  }
  EXPECT_TRUE(L->Requests().empty());
}

// The listing shows a folder, two looks and a web link in the server's order, with thumbnails
// rendered from the downloaded LUTs and the folder's icon from the library.
TEST_F(LutManagerOnline, AListingShowsItsLooksOnThePhotographAndTheFolderIcon) {
  KROMEL_NEED_LIBRARY(L);
  L->SetBehaviour(Library(""));
  test::TMessageLog Log;
  auto W = Open(L);
  ASSERT_TRUE(OpenOnline(*W));
  TLutManager& M = W->Model;
  EXPECT_TRUE(M.OnlineMode);
  // The folder entry, id -5 with folder "Alpha", is listed with a trailing slash.
  EXPECT_EQ(M.LutItems, std::vector<std::string>({"Alpha/", "Warm Sunset", "Cool Morning", "Visit us"}));
  EXPECT_EQ(W->LutManagerVelSettingsDirectorySelector->text().toStdString(), "online:");
  // Each look's thumbnail is that look on the reduced photograph (within
  // the dither's two levels, one level on average).
  for (int32_t I : {1, 2}) {
    T3DLUTWithStatistics Lut;
    TMemoryStream S(Krs[I - 1]);
    ASSERT_TRUE(ReadKrsStream(S, Lut));
    TImage32 Expected;
    Expected.Alloc(M.PreviewImage->Width, M.PreviewImage->Height);
    ProcessImage(Lut, *M.PreviewImage, Expected, false);
    const TImage32& Got = *M.Thumbs[size_t(I)].Picture;
    ASSERT_EQ(Got.Width, Expected.Width);
    ASSERT_EQ(Got.Height, Expected.Height);
    int Worst = 0;
    int64_t Sum = 0;
    const int64_t Count = int64_t(Got.Width) * Got.Height;
    // Compares every byte of each pixel. The worst difference may be 2 levels, and the summed
    // difference divided by Count * 3 must stay under 1; for 1000 pixels the sum must be under
    // 3000.
    for (int64_t P = 0; P < Count; ++P)
      for (int C = 0; C < 4; ++C) {
        const int D = std::abs(int(reinterpret_cast<const uint8_t*>(&Got.Pixels[P])[C]) -
                               int(reinterpret_cast<const uint8_t*>(&Expected.Pixels[P])[C]));
        Worst = std::max(Worst, D);
        Sum += D;
      }
    EXPECT_LE(Worst, 2) << I;
    EXPECT_LT(double(Sum) / double(Count * 3), 1.0) << I;
  }
  // The library's words join the LUT's own in the hint, and the tool tip
  // shows them as text, never as markup.
  const std::string& Hint = M.Thumbs[1].Hint;
  EXPECT_NE(Hint.find("LUT Input curve: Off"), std::string::npos);
  EXPECT_NE(Hint.find("User Tags: warm\nComment: Tom &amp; Jerry &lt;3\nAuthor: <b>Ann</b>\nUse count: 4"),
            std::string::npos)
      << Hint;
  QTextDocument Shown;
  // Parsing the tool tip as HTML must give back the hint text, so the tool tip escapes the hint
  // instead of passing its markup through.
  Shown.setHtml(W->ThumbnailToolTip(1));
  QString Text = Shown.toPlainText();
  // QTextDocument's plain text uses Unicode line and paragraph separators; they are turned into
  // newlines before comparing with the hint.
  Text.replace(QChar::LineSeparator, '\n').replace(QChar::ParagraphSeparator, '\n');
  EXPECT_EQ(Text.toStdString(), Hint);
  // The folder icon is the library's picture; a web link stays without one.
  ASSERT_NE(M.Thumbs[0].IconPicture, nullptr);
  // 48 is the width of the picture PngIcon serves from luticon.php.
  EXPECT_EQ(M.Thumbs[0].IconPicture->Width, 48);
  // The web link, an entry with a url, gets the document icon.
  EXPECT_EQ(M.Thumbs[3].Icon, TThumbIcon::Document);
  // The requests: the listing once, each look and the icon.
  const std::vector<TRecordedRequest> All = L->Requests();
  // One listing, one login, one icon request for folder Alpha and one LUT request for look 11, but
  // none for the web link, id 13.
  EXPECT_EQ(To(All, "lutbrowse.php").size(), 1u);
  EXPECT_EQ(To(All, "lutlogin.php").size(), 1u);
  EXPECT_EQ(To(All, "luticon.php", "folder=Alpha").size(), 1u);
  EXPECT_EQ(To(All, "lutload.php", "id=11").size(), 1u);
  EXPECT_TRUE(To(All, "lutload.php", "id=13").empty());
  EXPECT_TRUE(Log.Texts().empty());

  // A web link opens in the browser and selects nothing; the folder opens.
  testing::Click(*W->PreviewsScrollBox, ThumbCentre(*W, 3));
  // Opened is filled by the fixture's OpenWebPage, which returns true without opening anything.
  EXPECT_EQ(Opened, std::vector<std::string>({"https://example.org/page"}));
  EXPECT_EQ(M.SelectedIndex, -1);
  testing::Click(*W->PreviewsScrollBox, ThumbCentre(*W, 0));
  // A folder click only requests that folder; the prefix keeps it online.
  EXPECT_EQ(M.RequestedFolder, "online:Alpha");
}

// The preset is made here as a grade with the look as its external LUT, saved to a stream and
// served as look 11's preset. The grade is then reset, so the click starts from defaults.
TEST_F(LutManagerOnline, AClickLoadsTheLookAndItsPresetAsOneStepAndADoubleClickCloses) {
  KROMEL_NEED_LIBRARY(L);
  TSessionPresets& P = *Root.Presets;
  // The preset the library keeps with the warm look: the look as the
  // external LUT of a grade made here.
  ASSERT_TRUE(LoadExternalLutFile(P, LookFile[0], "Load External LUT"));
  const T3DLUTWithStatistics& FromFile = *Root.Session->Preset().ExternalLUT->ExternalLUT;
  // Copies of the file's nodes, taken before the reset replaces the preset that owns them.
  const std::vector<float> FileNodes[3] = {{FromFile.R.get(), FromFile.R + FromFile.Count},
                                           {FromFile.G.get(), FromFile.G + FromFile.Count},
                                           {FromFile.B.get(), FromFile.B + FromFile.Count}};
  TMemoryStream Saved;
  ASSERT_TRUE(P.SavePresetToStream(Saved, false));
  // The reset gets its own undo step, so the click's step can be undone back to it.
  P.ResetToDefaultPreset(false);
  ASSERT_TRUE(P.AddUndoStep("Reset"));
  // Saved.Bytes() becomes the reply to id=11&preset=1.
  L->SetBehaviour(Library(Saved.Bytes()));
  test::TMessageLog Log;
  auto W = Open(L);
  ASSERT_TRUE(OpenOnline(*W));
  // Requests made while opening are cleared, so the counts below cover the click only.
  L->ClearRequests();

  const std::string Before = P.PresetBytes();
  const int32_t Steps = P.CurrentUndoList().Count();
  testing::Click(*W->PreviewsScrollBox, ThumbCentre(*W, 1));
  EXPECT_EQ(W->Model.SelectedIndex, 1);
  EXPECT_EQ(W->Model.LastApplied, TLutApplied::Preset);
  // LUT and preset together make one step, captioned after the look.
  EXPECT_EQ(P.CurrentUndoList().Count(), Steps + 1);
  EXPECT_EQ(P.CurrentUndoList().GetUndoCaption(), "Load preset from Warm Sunset");
  EXPECT_EQ(P.PresetName, "Warm Sunset");
  // The grade shows the look as loaded from its file, node for node.
  const T3DLUTWithStatistics* Ext = Root.Session->Preset().ExternalLUT->ExternalLUT.get();
  ASSERT_NE(Ext, nullptr);
  ASSERT_EQ(size_t(Ext->Count), FileNodes[0].size());
  // Exact float equality with the nodes loaded from the file.
  EXPECT_TRUE(std::equal(FileNodes[0].begin(), FileNodes[0].end(), Ext->R.get()));
  EXPECT_TRUE(std::equal(FileNodes[1].begin(), FileNodes[1].end(), Ext->G.get()));
  EXPECT_TRUE(std::equal(FileNodes[2].begin(), FileNodes[2].end(), Ext->B.get()));
  // The LUT and its preset were both asked for, off the main thread.
  const std::vector<TRecordedRequest> All = L->Requests();
  // Two requests for look 11: its LUT, with the account after the id, and its preset.
  EXPECT_EQ(To(All, "lutload.php", "id=11&email").size(), 1u);
  EXPECT_EQ(To(All, "lutload.php", "id=11&preset=1").size(), 1u);
  // Undo puts back the grade as it was, byte for byte.
  ASSERT_TRUE(P.UndoStep());
  // Undo returns to the reset grade byte for byte.
  EXPECT_EQ(P.PresetBytes(), Before);

  // The cool look has no preset: its LUT becomes the external LUT, the
  // same nodes as the LUT the library sent; the double click closes.
  const QPoint At = ThumbCentre(*W, 2);
  // A double-click event, then its release, as a mouse sends them.
  testing::SendMouse(*W->PreviewsScrollBox, QEvent::MouseButtonDblClick, At, Qt::LeftButton, Qt::LeftButton);
  testing::SendMouse(*W->PreviewsScrollBox, QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(W->isVisible());
  EXPECT_EQ(W->Model.LastApplied, TLutApplied::External);
  // The caption names the look even though no preset came with it.
  EXPECT_EQ(P.CurrentUndoList().GetUndoCaption(), "Load preset from Cool Morning");
  Ext = Root.Session->Preset().ExternalLUT->ExternalLUT.get();
  ASSERT_NE(Ext, nullptr);
  T3DLut Sent;
  TMemoryStream S(Krs[1]);
  ASSERT_TRUE(ReadKrsStream(S, Sent));
  ASSERT_EQ(Ext->Count, Sent.Count);
  // Exact node equality with the bytes served for look 12.
  for (int32_t I = 0; I < Sent.Count; ++I)
    ASSERT_TRUE(Ext->R[I] == Sent.R[I] && Ext->G[I] == Sent.G[I] && Ext->B[I] == Sent.B[I]) << I;
  EXPECT_EQ(Log.Texts(), std::vector<std::string>());
}

// A local folder typed over "online:" and Return: the folder's looks are
// listed and nothing else happens (the online look chosen is not sought
// as a file, the grade and the undo list stay).
TEST_F(LutManagerOnline, ReturnInTheFolderBoxLeavesTheLibraryForTheTypedFolder) {
  KROMEL_NEED_LIBRARY(L);
  L->SetBehaviour(Library(""));
  test::TMessageLog Log;
  TSessionPresets& P = *Root.Presets;
  auto W = Open(L);
  ASSERT_TRUE(OpenOnline(*W));
  // Choosing look 12 first gives a selected online look that Return must not apply again.
  testing::Click(*W->PreviewsScrollBox, ThumbCentre(*W, 2));
  ASSERT_EQ(W->Model.SelectedIndex, 2);
  // A grade made over the look, which the look applied again would lose.
  ASSERT_TRUE(P.Apply("Raise exposure", 1, [](TKromelPreset& Q) {
    Q.Basic->Exposure->SetValue(0.6f);
    return true;
  }));
  const std::string Graded = P.PresetBytes();
  const int32_t Steps = P.CurrentUndoList().Count();
  // The test directory, where SetUp wrote both looks' .cube files.
  const std::string Local = Dir.File("");

  QLineEdit& Box = *W->LutManagerVelSettingsDirectorySelector;
  Box.setFocus();
  Box.setText(QString::fromStdString(Local));
  QTest::keyClick(&Box, Qt::Key_Return);
  // Waits until the rescan has finished, the typed folder is current and no thumbnail is
  // rendering.
  ASSERT_TRUE(testing::WaitUntil([&] {
    DrainMainThreadCalls();
    return !W->Model.RescanPending && W->Model.CurrentFolder == Local && W->Model.RenderingCount() == 0;
  }));
  EXPECT_FALSE(W->Model.OnlineMode);
  for (const std::string& File : LookFile)
    EXPECT_NE(std::find(W->Model.LutItems.begin(), W->Model.LutItems.end(), File), W->Model.LutItems.end()) << File;
  // Grade and depth are unchanged: leaving the library applies nothing.
  EXPECT_TRUE(P.PresetBytes() == Graded);
  EXPECT_EQ(P.CurrentUndoList().Count(), Steps);
  // A second Return in the same folder adds no step either.
  QTest::keyClick(&Box, Qt::Key_Return);
  EXPECT_EQ(P.CurrentUndoList().Count(), Steps);
  EXPECT_EQ(Log.Texts(), std::vector<std::string>());
}

// The listing replies in sequence, first with Cool Morning and then without it, so a successful
// delete shows as one item fewer.
TEST_F(LutManagerOnline, DeleteAsksFirstThenTheServerDeletesAndTheFolderIsListedAgain) {
  KROMEL_NEED_LIBRARY(L);
  nlohmann::json B = Library("");
  B["lutbrowse.php"] = {{"sequence", {Listing(true), Listing(false)}}};
  L->SetBehaviour(B);
  test::TMessageLog Log;
  auto W = Open(L);
  ASSERT_TRUE(OpenOnline(*W));
  // On an online look's menu the explore action is hidden.
  W->ShowThumbnailMenu(2, W->mapToGlobal(QPoint(100, 100)));
  EXPECT_FALSE(W->MenuLookManagerExplore->isVisible());
  W->LutPopupMenu->hide();
  L->ClearRequests();
  const struct {
    TPromptAnswer Answer;
    size_t Deletes;
    size_t Items;
  } Cases[] = {{TPromptAnswer::Cancel, 0, 4}, {TPromptAnswer::Yes, 1, 3}};
  for (const auto& C : Cases) {
    DefaultHeadlessPrompt().QueueAnswers({C.Answer});
    // PopupTag picks the thumbnail the delete acts on, here look 12.
    W->PopupTag = 2;
    W->Deletefile1->trigger();
    // One prompt per case, so after the second case there are two questions. The delete count is
    // also cumulative, since requests were cleared only once.
    ASSERT_EQ(DefaultHeadlessPrompt().Questions().size(), C.Deletes + 1);
    EXPECT_EQ(DefaultHeadlessPrompt().Questions().back().Text, "Delete \"Cool Morning\" from the online library?");
    EXPECT_EQ(To(L->Requests(), "lutload.php", "method=delete&id=12").size(), C.Deletes);
    ASSERT_TRUE(testing::WaitUntil([&] {
      DrainMainThreadCalls();
      return !W->Model.RescanPending && W->Model.LutItems.size() == C.Items;
    })) << W->Model.LutItems.size() << " " << int(C.Answer) << " " << To(L->Requests(), "lutbrowse.php").size()
        << " " << W->Model.RescanPending << " " << W->Model.CurrentFolder << "|" << W->Model.RequestedFolder;
  }
  EXPECT_EQ(W->Model.LutItems, std::vector<std::string>({"Alpha/", "Warm Sunset", "Visit us"}));
  // This single listing is the one after the delete, since requests were cleared after opening.
  EXPECT_EQ(To(L->Requests(), "lutbrowse.php").size(), 1u);
  EXPECT_TRUE(Log.Texts().empty());
}

// A stale session makes the first listing fail; the window logs in once and lists again. When the
// server refuses both listings, one message is shown and no further login follows.
TEST_F(LutManagerOnline, ARefusedSessionLogsInOnceAndASecondRefusalIsSaidOnce) {
  KROMEL_NEED_LIBRARY(L);
  const struct {
    const char* Name;
    bool AlwaysDenied;
    size_t Items;
    std::vector<std::string> Messages;
  } Cases[] = {
      {"then listed", false, 1, {}},
      {"twice", true, 0,
       {"Error connecting to Huevault: Access denied. Please check your password in preferences.\n\n" +
        LutStoragePasswordHint()}},
  };
  for (const auto& C : Cases) {
    // An empty behaviour leaves the library on its default answers; the other answers every
    // listing with ACCESS DENIED.
    L->SetBehaviour(C.AlwaysDenied ? nlohmann::json{{"lutbrowse.php", {{"body", "ACCESS DENIED"}}}}
                                   : nlohmann::json::object());
    L->ClearRequests();
    test::TMessageLog Log;
    auto W = Open(L);
    // A session the server no longer knows.
    Root.LutStorage.LoggedIn("stale", 1, {});
    W->show();
    W->LUTStorageGlyphSwitch->click();
    ASSERT_TRUE(testing::WaitUntil([&] {
      DrainMainThreadCalls();
      // Two listings: the refused one and the one after the single login.
      return To(L->Requests(), "lutbrowse.php").size() == 2 && !W->Model.RescanPending &&
             W->Model.LutItems.size() == C.Items && (C.Messages.empty() || !Log.Texts().empty());
    })) << C.Name;
    EXPECT_EQ(To(L->Requests(), "lutlogin.php").size(), 1u) << C.Name;
    EXPECT_EQ(Log.Texts(), C.Messages) << C.Name;
    // One retry is counted in both cases.
    EXPECT_EQ(W->Model.LoginRetryCount, 1) << C.Name;
  }
}

// A refusal does not stop later clicks. Once the library accepts again, each click lists again,
// and only the first click after the refusal logs in.
TEST_F(LutManagerOnline, EveryClickOnTheOnlineSwitchListsAgainAfterARefusal) {
  KROMEL_NEED_LIBRARY(L);
  L->SetBehaviour({{"lutbrowse.php", {{"body", "ACCESS DENIED"}}}});
  test::TMessageLog Log;
  auto W = Open(L);
  W->show();
  W->LUTStorageGlyphSwitch->click();
  ASSERT_TRUE(testing::WaitUntil([&] {
    DrainMainThreadCalls();
    return To(L->Requests(), "lutbrowse.php").size() == 2 && !Log.Texts().empty();
  }));
  EXPECT_TRUE(W->Model.LutItems.empty());
  // The library takes the session again: the next click logs in and lists,
  // and so does every click after it.
  L->SetBehaviour(Library(""));
  const struct {
    const char* Name;
    size_t Listings;
    size_t Logins;
  } Clicks[] = {{"after the refusal", 3, 3}, {"once listed", 4, 3}};
  for (const auto& C : Clicks) {
    W->LUTStorageGlyphSwitch->click();
    EXPECT_TRUE(testing::WaitUntil([&] {
      DrainMainThreadCalls();
      return To(L->Requests(), "lutbrowse.php").size() == C.Listings && !W->Model.RescanPending &&
             W->Model.LutItems.size() == 4;
    })) << C.Name << ": " << To(L->Requests(), "lutbrowse.php").size() << " listings";
    EXPECT_EQ(To(L->Requests(), "lutlogin.php").size(), C.Logins) << C.Name;
  }
  // Only the refusal's message; the later clicks add none.
  EXPECT_EQ(Log.Texts().size(), 1u);
}

// A click starts the download and a double click 100 ms later applies and closes. This holds for a
// server that answers at once and for one that delays lutload.php by two seconds.
TEST_F(LutManagerOnline, ADoubleClickAppliesAndClosesWhateverTheDownloadsTiming) {
  KROMEL_NEED_LIBRARY(L);
  TSessionPresets& P = *Root.Presets;
  const struct {
    const char* Name;
    bool Slow;
  } Cases[] = {{"answered at once", false}, {"slow but steady", true}};
  for (const auto& C : Cases) {
    L->SetBehaviour(Library(""));
    test::TMessageLog Log;
    auto W = Open(L);
    ASSERT_TRUE(OpenOnline(*W)) << C.Name;
    if (C.Slow) {
      nlohmann::json B = Library("");
      // Set after OpenOnline, so the thumbnails arrive at normal speed and only the click's
      // downloads are slow.
      B["lutload.php"]["action"] = "slow";
      B["lutload.php"]["seconds"] = 2;
      L->SetBehaviour(B);
    }
    L->ClearRequests();
    // The second click 100 ms after the first: with the slow library it
    // comes while the first click's download runs.
    const QPoint At = ThumbCentre(*W, 2);
    bool Second = false;
    // Parented to the window; it fires while the test waits below.
    QTimer::singleShot(100, W.get(), [&] {
      Second = true;
      testing::SendMouse(*W->PreviewsScrollBox, QEvent::MouseButtonDblClick, At, Qt::LeftButton, Qt::LeftButton);
      testing::SendMouse(*W->PreviewsScrollBox, QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton);
    });
    testing::Click(*W->PreviewsScrollBox, At);
    EXPECT_TRUE(testing::WaitUntil([&] { return Second && !W->isVisible(); })) << C.Name;
    EXPECT_EQ(W->Model.LastApplied, TLutApplied::External) << C.Name;
    EXPECT_EQ(P.CurrentUndoList().GetUndoCaption(), "Load preset from Cool Morning") << C.Name;
    // At least one request, since the click and the double click may each ask for the LUT.
    EXPECT_GE(To(L->Requests(), "lutload.php", "id=12&email").size(), 1u) << C.Name;
    EXPECT_EQ(Log.Texts(), std::vector<std::string>()) << C.Name;
  }
}

// Thirty looks with a stalled lutload.php: no more than ten picture downloads run at once.
TEST_F(LutManagerOnline, AtMostTenPictureRequestsAreAliveAtATime) {
  KROMEL_NEED_LIBRARY(L);
  std::string Reply = "[";
  for (int I = 0; I < 30; ++I)
    Reply += std::string(I > 0 ? "," : "") + "{\"id\":\"" + std::to_string(100 + I) + "\",\"lutname\":\"Look " +
             std::to_string(I) + "\"}";
  Reply += "]";
  L->SetBehaviour({{"lutbrowse.php", {{"body", Reply}}}, {"lutload.php", {{"action", "stall"}}}});
  // Small thumbnails in a large window, so many look thumbnails are in view together.
  Root.Settings.Preferences.LutManagerThumbnailSize = 60;
  auto W = Open(L);
  W->resize(1400, 1000);
  W->show();
  W->LUTStorageGlyphSwitch->click();
  ASSERT_TRUE(testing::WaitUntil([&] {
    DrainMainThreadCalls();
    return To(L->Requests(), "lutload.php").size() >= 10;
  }));
  // More ticks ask for nothing more while the ten hang.
  for (int I = 0; I < 5; ++I) W->Model.Tick();
  // Ten request threads while the stalled downloads hang.
  EXPECT_EQ(Http->HTTPThreadCount(), 10);
  // Waiting for an eleventh request still finds only ten lutload.php requests.
  EXPECT_EQ(To(L->WaitForRequests(11), "lutload.php").size(), 10u);
  // The window goes before the requests shut down.
  W.reset();
  Http->Shutdown();
}

// A download stalled in the library must not block the window's event loop. Cancel through the
// progress object returns without changing the grade or adding a step.
TEST_F(LutManagerOnline, AStalledLibraryNeverStallsTheWindowAndCancelLeavesTheGradeAlone) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "stalls are measured without sanitizers";
#endif
  KROMEL_NEED_LIBRARY(L);
  nlohmann::json B = Library("");
  B["lutload.php"] = {{"action", "stall"}};
  L->SetBehaviour(B);
  test::TMessageLog Log;
  TJobProgress Progress;
  // The session's jobs report to this progress object, which the timer below cancels.
  Root.Session->Progress = &Progress;
  auto W = Open(L);
  W->show();
  testing::TStallWatchdog Watch;
  W->LUTStorageGlyphSwitch->click();
  ASSERT_TRUE(testing::WaitUntil([&] {
    DrainMainThreadCalls();
    return W->Model.LutItems.size() == 4 && W->Model.Thumbs[1].Tag == 1;
  }));
  // The download hangs until Cancel.
  TSessionPresets& P = *Root.Presets;
  const std::string Before = P.PresetBytes();
  const int32_t Steps = P.CurrentUndoList().Count();
  // Fires while the click waits on the stalled download.
  QTimer::singleShot(300, [&] { Progress.Cancel(); });
  testing::Click(*W->PreviewsScrollBox, ThumbCentre(*W, 1));
  EXPECT_TRUE(Progress.Cancelled());
  for (int I = 0; I < 5; ++I) QTest::qWait(20);
  Watch.Stop();
  // The watchdog found no stall and pinged at least once.
  EXPECT_TRUE(Watch.Stalls().empty()) << Watch.Report();
  EXPECT_GT(Watch.Pings(), 0);
  std::printf("online folder with a stalled library: %s\n", Watch.Report().c_str());
  EXPECT_EQ(P.CurrentUndoList().Count(), Steps);
  EXPECT_EQ(P.PresetBytes(), Before);
  EXPECT_TRUE(Log.Texts().empty());
  // Exactly two LUT requests for look 11 carry the account.
  EXPECT_EQ(To(L->Requests(), "lutload.php", "id=11&email").size(), 2u);
  // Cleared before the local Progress leaves scope.
  Root.Session->Progress = nullptr;
  W.reset();
  Http->Shutdown();
}

// Screenshots of the online folder with look 11 selected, first in English, then in French and
// Russian.
TEST_F(LutManagerOnline, PicturesInThreeLanguages) {
  KROMEL_NEED_LIBRARY(L);
  L->SetBehaviour(Library(""));
  SetCatalogueFolder(KROMEL_LOCALE_DIR);
  auto W = Open(L);
  ASSERT_TRUE(OpenOnline(*W));
  W->Model.SelectedIndex = 1;
  // The selection is set directly, so the view is asked to repaint.
  W->PreviewsScrollBox->update();
  testing::SaveScreenshot(*W, "lut_manager", "online");
  for (const char* Language : {"FR", "RU"}) {
    if (!SwitchApplicationLanguage(Language)) {
      SwitchApplicationLanguage("EN");
      GTEST_SKIP() << "no compiled catalogues";
    }
    testing::SaveScreenshot(*W, "lut_manager", std::string("online_") + Language);
  }
  SwitchApplicationLanguage("EN");
}

}  // namespace
}  // namespace kromel::windows_test
