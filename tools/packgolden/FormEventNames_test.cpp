// The form event codes as the built application file names them twice: the
// debug log writes an event's name from the event name list (item = code +
// 1), a method reads the code through the form event constants. A code one
// list knows and the other does not, or knows under another name, shows up
// in the log as something no method can type.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "framework/system/StringLists.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Resources.h"
#include "shell/ApplicationConstants.h"
#include "tools/packgolden/PackFixtures.h"

namespace language {
namespace {

constexpr SInt16 kFormEventNameList = 483;
constexpr SInt32 kFormEventConstantList = 10003;

class FormEventNamesTest : public test::ApplicationPackFixture {};

TEST_F(FormEventNamesTest, ConstantsAndEventNamesKnowTheSameCodesByTheSameNames) {
  std::map<SInt32, std::string> constants;
  for (const shell::ApplicationConstant& constant : shell::ConstantsTable()) {
    if (constant.resourceId != kFormEventConstantList) continue;
    EXPECT_TRUE(constants.emplace(constant.longint, constant.name).second)
        << "code " << constant.longint << " named twice";
  }
  ASSERT_FALSE(constants.empty());
  std::map<SInt32, std::string> names;
  for (SInt16 item = 1; item <= 256; ++item) {
    Str255 text;
    GetIndStringText(text, kFormEventNameList, item);
    if (text[0] > 0)
      names.emplace(item - 1, std::string(reinterpret_cast<const char*>(text) + 1, text[0]));
  }
  EXPECT_EQ(names, constants);
}

}  // namespace
}  // namespace language
