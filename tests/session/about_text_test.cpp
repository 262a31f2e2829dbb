// The About box's text without a window: its lines in their order.
#include <string>

#include "session/about_text.h"
#include "session/session_test_support.h"
#include "session/window_shell.h"

namespace kromel::session_test {
namespace {

// The fixture adds nothing to SessionWithPresets; the test reads the session and preset it sets up
// as S and P.
class AboutText : public SessionWithPresets {};

TEST_F(AboutText, NamesTheProductTheLibrariesAndTheRunsStatisticsInOrder) {
  const std::string T = AboutBoxText(S, P);
  // rfind with position 0 only matches at the start, so this checks that the text opens with the
  // product name, a version line and one blank line.
  EXPECT_EQ(T.rfind(std::string(ProductName) + "\nVersion: " + ProgramVersion + "\n\n", 0), 0u) << T;
  // Each label is searched for from where the previous one was found, so a label that is missing
  // or comes before its predecessor fails the assertion.
  size_t At = 0;
  for (const char* Line : {"FreeImage version ", "LibRaw under LGPL license, version ", "LibRaw capabilities: ",
                           "Little CMS under the MIT license, version ", "Memory usage: ", "History size: ",
                           "3DLUT calculations: "}) {
    const size_t Found = T.find(Line, At);
    ASSERT_NE(Found, std::string::npos) << Line << "\n" << T;
    At = Found;
  }
  // The last line is terminated too.
  EXPECT_EQ(T.back(), '\n');
}

}  // namespace
}  // namespace kromel::session_test
