// The constants of the built application file through the method tokenizer.
// The pack compiler only sees that two constant names differ without regard
// to ASCII case; the tokenizer finds a constant as it finds a variable, by
// the database's sort order, after fields, commands, methods, plug-in
// routines and keywords. A constant that one of those hides, or that another
// constant equals under the sort order, is typed in vain: the line stores
// something else. And stored code names a constant by list and item, so the
// reference a name gives is what every saved method keeps.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>

#include "framework/system/StringLists.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/TokenizedCode.h"
#include "platform/Endian.h"
#include "platform/Resources.h"
#include "shell/ApplicationConstants.h"

namespace language {
namespace {

constexpr SInt16 kEventNamesList = 483;
constexpr SInt32 kFormEventsConstants = 10003;

class ConstantNamesTokenizedTest : public test::LanguageFixture {
 protected:
  void SetUp() override {
    LanguageFixture::SetUp();
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    const SInt16 file = platform::OpenResFileAtPath(resources, fsRdPerm);
    ASSERT_GT(file, 0);
    test::StartLanguageFromPack(file);
  }
  void TearDown() override {
    ResetStringListCache();
    platform::CloseAllResFiles();
    LanguageFixture::TearDown();
  }
};

TEST_F(ConstantNamesTokenizedTest, EveryNameIsItsOwnReferenceAndComesBackAsSpelled) {
  const auto& constants = shell::ConstantsTable();
  ASSERT_FALSE(constants.empty()) << "the pack's constant lists are loaded";
  for (const shell::ApplicationConstant& constant : constants) {
    if (constant.resourceId >= shell::kSharedConstantsIdStart) continue;
    std::string lower = constant.name;
    std::string upper = constant.name;
    for (char& c : lower) c = char(std::tolower(UInt8(c)));
    for (char& c : upper) c = char(std::toupper(UInt8(c)));
    for (const std::string& typed : {lower, upper}) {
      SCOPED_TRACE(std::to_string(constant.resourceId) + " item " +
                   std::to_string(constant.itemIndex) + ": " + typed);
      Handle code = test::TokenizePackLine(typed, nullptr);
      SInt16 pos = 0;
      CodeToken tok;
      NextToken(code, &tok, &pos);
      ASSERT_EQ(tok.bytes[0], kTokConstantName);
      ASSERT_EQ(tok.bytes[2], 5) << "a reference, not a name";
      EXPECT_EQ(tok.bytes[3], 2);
      EXPECT_EQ(SInt16(platform::ReadBE16(tok.bytes + 4)), constant.resourceId);
      EXPECT_EQ(SInt16(platform::ReadBE16(tok.bytes + 6)), constant.itemIndex);
      CodeToken end;
      NextToken(code, &end, &pos);
      EXPECT_EQ(end.bytes[0], kTokEndOfLine) << "one token";
      std::string shown = test::ShownLine(code, nullptr);
      while (!shown.empty() && shown.back() == ' ') shown.pop_back();
      EXPECT_EQ(shown, constant.name);
      DisposeHandle(code);
    }
  }
}

// The debug log names a form event from the event name list, the language
// from the form event constants: both must know the same codes by the same
// names.
TEST_F(ConstantNamesTokenizedTest, FormEventConstantsAndEventNamesAgree) {
  std::map<SInt32, std::string> constants;
  for (const shell::ApplicationConstant& constant : shell::ConstantsTable()) {
    if (constant.resourceId != kFormEventsConstants) continue;
    EXPECT_TRUE(constants.emplace(constant.longint, constant.name).second)
        << "code " << constant.longint << " named twice";
  }
  ASSERT_FALSE(constants.empty());
  std::map<SInt32, std::string> names;
  for (SInt16 item = 1; item <= 256; ++item) {
    Str255 text;
    GetIndStringText(text, kEventNamesList, item);
    if (text[0] > 0)
      names.emplace(item - 1, std::string(reinterpret_cast<const char*>(text) + 1, text[0]));
  }
  EXPECT_EQ(names, constants);
}

}  // namespace
}  // namespace language
