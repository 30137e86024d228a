// The q7server executable reading the interval of its timed cache flushes
// from its settings file: a count of minutes in range is taken and said, any
// other value is said to be refused and the interval stays as it was.
#include <gtest/gtest.h>

#include <string>

#include "app/ServerHarnessForTests.h"

namespace {

TEST(CacheFlushMinutesSetting, IsTakenWhenInRangeAndRefusedInWordsOtherwise) {
  struct Case {
    const char* value;
    const char* says;
  };
  const Case cases[] = {
      {"1440", "the cache is flushed at least every 1440 minute(s)"},
      {"596523", "the cache is flushed at least every 596523 minute(s)"},
      {"0",
       "cache-flush-minutes: \"0\" is no count of minutes (1 to 596523); the interval stays "
       "1 minute(s)"},
      {"596524", "cache-flush-minutes: \"596524\" is no count of minutes"},
      {"ten", "cache-flush-minutes: \"ten\" is no count of minutes"},
      {"5m", "cache-flush-minutes: \"5m\" is no count of minutes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    apptest::ServerHarness harness(std::string("cache-flush-minutes = ") + c.value + "\n");
    ASSERT_TRUE(harness.Start());
    const std::string& out = harness.server().output();
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_EQ(out.find("unknown key \"cache-flush-minutes\""), std::string::npos) << out;
    EXPECT_TRUE(harness.StopWithInterrupt()) << out;
  }
}

}  // namespace
