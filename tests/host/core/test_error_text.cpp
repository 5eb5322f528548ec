// The reasons the host gives for a failed step are what a player or author
// reads inside Japanese messages: Japanese themselves, and storable in the
// Shift-JIS log without a character lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/error_text.h"
#include "host/core/sjis.h"

namespace {

bool HasLatinLetter(const std::string& s) {
  for (char c : s)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return false;
}

TEST(ErrorText, EveryReasonIsJapaneseAndSurvivesShiftJis) {
  std::vector<std::string> reasons = {host::kReasonNoFileName, host::kReasonNameLeadsOutside,
                                      host::kReasonFolderOutside, host::kReasonNotRegularFile};
  for (int err = 0; err < 200; ++err) reasons.push_back(host::ErrorText(err));
  for (const std::string& r : reasons) {
    EXPECT_FALSE(r.empty());
    EXPECT_FALSE(HasLatinLetter(r)) << r;
    EXPECT_EQ(host::SjisToUtf8(host::Utf8ToSjis(r)), r) << r;
  }
  // A number the table does not know is still named.
  EXPECT_NE(host::ErrorText(9999).find("9999"), std::string::npos);
}

}  // namespace
