/*
 * Drives the page cache through its public calls and checks the outcome both in their answers and
 * in the shared state itself. The fixture gives each test an empty, enabled cache of 524,288 bytes
 * and frees its entries afterwards. Small helpers store pages, look them up and list the names
 * from the head, so most tests read as a sequence of stores and hits followed by the expected
 * order. A successful lookup counts a hit, which makes the order of these calls part of what is
 * tested.
 */
#include "server/web/pages/WebPageCache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Memory.h"

namespace {

// Volume and directory are the same for all keys, so only the name tells two files apart. The date
// plays no part in finding an entry.
WebCacheKey Key(const std::string& name, UInt32 date = 100) {
  WebCacheKey key;
  key.volume = -1;
  key.directory = 7;
  key.modDate = date;
  key.name[0] = UInt8(name.size());
  std::memcpy(key.name + 1, name.data(), name.size());
  return key;
}

class WebPageCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings come before ResetWebCache, which derives the capacity from them; a fresh state
    // alone has capacity 0 and would store nothing.
    WebPageCache() = WebPageCacheState();
    WebPageCache().settings = {524288, true};
    ResetWebCache();
  }
  void TearDown() override {
    // The purge must come first: overwriting the state drops the head pointer without freeing the
    // entries behind it.
    PurgeWebCache();
    WebPageCache() = WebPageCacheState();
  }
  static void Store(const std::string& name, SInt32 length, UInt32 date = 100) {
    // The page is filled with the first letter of its name, so tests can predict the bytes: "page"
    // with length 4 holds "pppp".
    const std::vector<char> page(size_t(length), name.empty() ? 'x' : name[0]);
    WebCacheStore(Key(name, date), page.data(), length);
  }
  static bool Hit(const std::string& name) {
    WebCacheKey key = Key(name, 0);
    const UInt8* data = nullptr;
    SInt32 length = 0;
    // With data given, the lookup answers null on a hit and on a miss alike; only the data pointer
    // tells them apart.
    EXPECT_EQ(WebCacheLookup(&key, &data, &length), nullptr);
    return data != nullptr;
  }
  // The names from the head, most hits first.
  static std::vector<std::string> Order() {
    std::vector<std::string> names;
    Str255 name;
    SInt32 hits = 0;
    // The call answers false one past the last entry, which ends the loop. Listing counts no hits,
    // so it does not disturb the order.
    for (SInt32 n = 1; GetWebCacheEntry(n, name, &hits); ++n)
      names.emplace_back(reinterpret_cast<char*>(name + 1), name[0]);
    return names;
  }
};

TEST_F(WebPageCacheTest, EntriesAreChargedTheirLengthAndOverheadRoundedUp) {
  // 2 + 290 is already a multiple of 4, 3 + 290 is rounded from 293 to 296. The last charge lies
  // beyond the signed 32-bit range.
  const std::vector<std::pair<SInt64, SInt64>> cases = {
      {0, 292}, {1, 292}, {2, 292}, {3, 296}, {200000, 200292}, {2147483647, 2147483940}};
  for (const auto& [length, charge] : cases) EXPECT_EQ(WebCacheCharge(length), charge) << length;
}

TEST_F(WebPageCacheTest, AThirdLargePageEvictsTheOneWithFewerHits) {
  Store("a", 200000);
  Store("b", 200000);
  EXPECT_EQ(WebPageCache().count, 2);
  EXPECT_EQ(WebPageCache().used, 2 * 200292);
  EXPECT_TRUE(Hit("a"));
  // Two pages use 400,584 bytes and leave 123,704, too few for another 200,292. The hit kept "a"
  // at the head, so "b" is the tail that goes.
  Store("c", 200000);
  EXPECT_EQ(Order(), (std::vector<std::string>{"a", "c"}));
  EXPECT_FALSE(Hit("b"));
}

TEST_F(WebPageCacheTest, APageLargerThanTheCacheIsNeverKept) {
  Store("exact", 524288 - 290);  // charged exactly the capacity
  EXPECT_EQ(WebPageCache().count, 1);
  // One byte more is charged 524,292, four over the capacity.
  Store("over", 524288 - 289);
  EXPECT_FALSE(Hit("over"));
  EXPECT_TRUE(Hit("exact"));  // and nothing was evicted for it
}

TEST_F(WebPageCacheTest, HitsMoveAnEntryAheadOfThoseWithFewer) {
  Store("a", 10);
  Store("b", 10);
  Store("c", 10);
  EXPECT_EQ(Order(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(Hit("c"));
  EXPECT_TRUE(Hit("C"));  // letter case does not count
  // "c" has 3 hits by now. This one brings "b" to 2, enough to pass "a" with 1 but not "c".
  EXPECT_TRUE(Hit("b"));
  EXPECT_EQ(Order(), (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(WebPageCacheTest, AChangedFileIsStoredAgainWithItsHits) {
  Store("page", 4, 100);
  WebCacheKey key = Key("page", 0);
  // Without a data pointer the lookup hands out a copy, which the test has to dispose of.
  Handle copy = WebCacheLookup(&key, nullptr, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(key.modDate, 100u);  // the caller compares it with the file's
  EXPECT_EQ(std::string(*copy, 4), "pppp");
  DisposeHandle(copy);

  const char fresh[] = "new!";
  WebCacheStore(Key("page", 200), fresh, 4);
  EXPECT_EQ(WebPageCache().count, 1);
  // The date is set back to 0, so the 200 checked below can only come from the entry.
  key = Key("page", 0);
  const UInt8* data = nullptr;
  SInt32 length = 0;
  (void)WebCacheLookup(&key, &data, &length);
  EXPECT_EQ(key.modDate, 200u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size_t(length)), "new!");
  EXPECT_EQ(WebPageCache().head->hits, 3);  // 1 stored, 1 hit, carried over, 1 hit

  // Updating the key keeps the data, the hits and the place.
  WebCacheUpdateKey(Key("page", 300));
  EXPECT_EQ(WebPageCache().head->key.modDate, 300u);
  EXPECT_EQ(WebPageCache().head->hits, 3);
}

// A peek gives the entry's bytes as a lookup does, and counts nothing: no
// hit, no access time, no place; a file without an entry gives nothing.
TEST_F(WebPageCacheTest, APeekGivesTheBytesAndCountsNoHit) {
  Store("a", 3);
  Store("page", 4);
  ASSERT_TRUE(Hit("page"));
  const SInt32 hits = WebPageCache().head->hits;
  const UInt32 access = WebPageCache().head->lastAccess;
  const UInt8* data = nullptr;
  SInt32 length = 0;
  ASSERT_TRUE(WebCachePeek(Key("PAGE", 0), &data, &length));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size_t(length)), "pppp");
  EXPECT_EQ(WebPageCache().head->hits, hits);
  EXPECT_EQ(WebPageCache().head->lastAccess, access);
  // "a" stands behind "page" with fewer hits; finding it by a peek must not move it.
  ASSERT_TRUE(WebCachePeek(Key("a", 0), &data, &length));
  EXPECT_EQ(Order(), (std::vector<std::string>{"page", "a"}));
  EXPECT_FALSE(WebCachePeek(Key("missing", 0), &data, &length));
}

TEST_F(WebPageCacheTest, CountsAreHalvedPastTheLimit) {
  Store("a", 10);
  Store("b", 10);
  // Set directly, as "a" was stored first and is the head. The next hit makes 1073741823, one past
  // the limit, so it is halved to 536870911 and the 1 of "b" falls to 0.
  WebPageCache().head->hits = 1073741822;
  EXPECT_TRUE(Hit("a"));
  EXPECT_EQ(WebPageCache().head->hits, 536870911);
  EXPECT_EQ(WebPageCache().tail->hits, 0);
}

TEST_F(WebPageCacheTest, AShrinkingCacheDropsTheTail) {
  Store("a", 200000);
  Store("b", 200000);
  // The hit moves "b" to the head, leaving "a" as the tail that the smaller size drops.
  EXPECT_TRUE(Hit("b"));
  WebPageCache().settings.size = 300000;
  ApplyWebCacheSize();
  EXPECT_EQ(WebPageCache().capacity, 300000);
  EXPECT_EQ(Order(), (std::vector<std::string>{"b"}));
  // Switched off, the capacity becomes 0 whatever the size says, and the remaining entry goes too.
  WebPageCache().settings.enabled = false;
  ApplyWebCacheSize();
  EXPECT_EQ(WebPageCache().count, 0);
  Store("c", 10);
  EXPECT_EQ(WebPageCache().count, 0);
}

TEST_F(WebPageCacheTest, StatisticsAndTheLowMemoryPurge) {
  Store("a", 200000);
  SInt32 count = 0, percent = 0;
  GetWebCacheStats(&count, &percent);
  EXPECT_EQ(count, 1);
  // 200,292 bytes are 195 whole units of 1,024 and the capacity is 512, so the answer is 38.
  EXPECT_EQ(percent, 195 * 100 / 512);

  // The answer is the charge of the page, not its length of 200,000.
  EXPECT_EQ(PurgeWebCache(), 200292);
  GetWebCacheStats(&count, &percent);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(percent, 0);
  // Off until the size is applied again.
  Store("b", 10);
  EXPECT_EQ(WebPageCache().count, 0);
  ApplyWebCacheSize();
  Store("b", 10);
  EXPECT_EQ(WebPageCache().count, 1);
}

TEST_F(WebPageCacheTest, NothingIsStoredWithoutANameOrWithTheCacheOff) {
  Store("", 10);
  EXPECT_EQ(WebPageCache().count, 0);
  WebPageCache().settings.enabled = false;
  // Changing the switch alone leaves the capacity as it was; the reset applies it.
  ResetWebCache();
  Store("a", 10);
  EXPECT_EQ(WebPageCache().count, 0);
  Str255 name;
  SInt32 hits = 0;
  EXPECT_FALSE(GetWebCacheEntry(1, name, &hits));
}

TEST_F(WebPageCacheTest, UptimeOnlyWhileTheServerRuns) {
  // Starting from -1 shows that the zeros are really written while the server is stopped.
  SInt32 requests = -1, seconds = -1;
  WebPageCache().requestsServed = 5;
  GetWebServerUptime(&requests, &seconds);
  EXPECT_EQ(requests, 0);
  EXPECT_EQ(seconds, 0);
  UInt32 now = 0;
  GetDateTime(&now);
  WebPageCache().serverRunning = true;
  WebPageCache().serverStartSeconds = now - 30;
  GetWebServerUptime(&requests, &seconds);
  EXPECT_EQ(requests, 5);
  // At least 30, since the clock may move on between the two readings.
  EXPECT_GE(seconds, 30);
}

}  // namespace
