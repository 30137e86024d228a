// The connection suffix that keeps the interprocess names of one machine
// apart from another's.
#include "server/clients/SetRequests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/system/ProgramNames.h"

namespace server {
namespace {

std::string SetSuffixed(const std::string& name, bool api, UInt32 user, SInt16 component) {
  Str255 text;
  text[0] = UInt8(name.size());
  std::memcpy(text + 1, name.data(), name.size());
  AddConnectionNameSuffix(text, api, user, component);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

TEST(SetRequestsTest, InterprocessNamesGetTheConnectionSuffixWithinEightyCharacters) {
  const StringPtr prefix = InterprocessNamePrefix();
  const std::string p(reinterpret_cast<const char*>(prefix + 1), prefix[0]);
  const std::string longName = p + std::string(80 - p.size() - 3, 'n');
  struct Case {
    const char* what;
    std::string name;
    bool api;
    UInt32 user;
    SInt16 component;
    std::string expected;
  };
  const Case cases[] = {
      {"full client", p + "s", false, 2130706433u, 3, p + "s_2130706433.3"},
      {"API client", p + "s", true, 2130706434u, 3, p + "s.2130706434"},
      {"a user above 2^31 stays unsigned", p + "s", true, 0xC0A80001u, 1, p + "s.3232235521"},
      {"a process name is left alone", "own", false, 5, 1, "own"},
      {"the prefix inside a name does not count", "x" + p, false, 5, 1, "x" + p},
      {"the suffix is cut at 80 characters", longName, false, 12, 1, longName + "_12"},
      {"a full-length name gets nothing", std::string(p) + std::string(80 - p.size(), 'n'), true, 7,
       1, std::string(p) + std::string(80 - p.size(), 'n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SetSuffixed(c.name, c.api, c.user, c.component), c.expected);
  }
}

}  // namespace
}  // namespace server
