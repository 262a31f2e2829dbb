// The online library's replies: a listing read into records and a login
// reply read into its code, session, level and folders. Both take any text
// a server may send.
#include <string>

#include "fuzz_support.h"
#include "windows/online/lut_storage.h"

using namespace kromel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz::SilenceReports();
  fuzz::QuietMessages();
  const std::string Text = fuzz::AsText(Data, Size);

  TOnlineLutRecordArray List;
  LutStorageParseLutList(List, Text);
  // One entry a line at most (an unescaper's refusal may leave none).
  FUZZ_CHECK(List.size() <= Text.size() + 1);
  for (const TOnlineLutRecord& R : List) {
    FUZZ_CHECK(R.Id >= -998);
    FUZZ_CHECK(R.LutName.size() <= 63 && R.LutShortName.size() <= 63 && R.AuthorName.size() <= 128);
    FUZZ_CHECK(R.ManualTags.size() <= 255 && R.AutoTags.size() <= 255 && R.Comment.size() <= 255);
    FUZZ_CHECK(R.Folder.size() <= 255 && R.Url.size() <= 255 && R.InputCurve.size() <= 32);
    FUZZ_CHECK(R.LutName.empty() || R.LutName.back() != '\\');
  }

  const TLutStorageLoginReply Login = ReadLutStorageLoginReply(Text);
  FUZZ_CHECK(Login.Code <= 0);
  FUZZ_CHECK(Login.Level >= 0 && Login.Level <= 255 - '1');
  if (Login.Code < 0) FUZZ_CHECK(Login.Session.empty() && Login.Folders.empty() && Login.Level == 0);
  if (Login.Level == 0) FUZZ_CHECK(Login.Folders.empty());
  for (const std::string& F : Login.Folders) FUZZ_CHECK(!F.empty() && F.size() <= Text.size());
  FUZZ_CHECK(!Login.CodeText.empty());
  SetMessageSink(nullptr);
  return 0;
}
