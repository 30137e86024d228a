/*
 * Checks how the cache block is sized, allocated, wired, released and accepted at opening, against
 * simulated physical memory and a simulated limit on block size. The fixture serves settings from
 * a map through the structure service, so a test writes a setting and then calls the sizing code,
 * which reads it back as stored bytes. Results are observed through the application globals, the
 * pool hooks, the simulator's counters and the captured log. Those are shared by the whole
 * process, so the fixture resets them around each test, and loops over cases reset the simulated
 * limit themselves.
 */
#include "shell/CacheMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/ResponderTestSupport.h"
#include "platform/SystemInfo.h"
#include "platform/VirtualMemory.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ShellServices.h"

namespace shell {
namespace {

constexpr UInt64 kMB = 1048576;

// The open structure's settings ('mem!', 'LCKM'), big-endian as stored,
// served through the structure service.
class CacheMemoryTest : public ::testing::Test {
 protected:
  // The log sink captures this fixture and the structure service reaches it through current_, so
  // both hold only while the test runs and TearDown has to take them away.
  void SetUp() override {
    ResetApplicationGlobals();
    platform::SetLogSink([this](platform::LogLevel, std::string_view m) { log_ += m; });
    current_ = this;
    // A missing setting and one stored shorter than the length asked for both fail, with different
    // codes. A longer one succeeds and gives its first bytes, so the width a setter below stores
    // must be at least the width the reader requests.
    CurrentShellServices().readStructurePreference = [](ResType type, SInt16 id, void* buffer,
                                                        SInt32 length) {
      const auto& settings = current_->settings_;
      const auto found = settings.find({type, id});
      if (found == settings.end()) return OSErr(-2);
      if (SInt32(found->second.size()) < length) return OSErr(-3);
      std::memcpy(buffer, found->second.data(), size_t(length));
      return OSErr(noErr);
    };
  }
  // The release comes first, while the test's pool hooks and simulated memory are still in place.
  // The block count after it then fails a test whose allocation was not given back.
  void TearDown() override {
    ReleaseCacheMemory();
    EXPECT_EQ(platform::LiveVirtualBlockCount(), 0);
    CurrentCachePoolHooks() = CachePoolHooks{};
    CurrentShellServices().readStructurePreference = nullptr;
    current_ = nullptr;
    platform::sim::ResetVirtualMemoryHooks();
    platform::sim::ResetSystemInfo();
    platform::SetLogSink(nullptr);
    ResetApplicationGlobals();
  }
  void SetLong(ResType type, SInt16 id, SInt32 value) {
    std::vector<UInt8>& b = settings_[{type, id}];
    b.resize(4);
    platform::WriteBE32(b.data(), UInt32(value));
  }
  void SetWord(ResType type, SInt16 id, SInt16 value) {
    std::vector<UInt8>& b = settings_[{type, id}];
    b.resize(2);
    platform::WriteBE16(b.data(), UInt16(value));
  }
  void SetByte(ResType type, SInt16 id, UInt8 value) { settings_[{type, id}] = {value}; }
  std::map<std::pair<ResType, SInt16>, std::vector<UInt8>> settings_;
  // The test running, for the structure service (a plain function).
  static inline CacheMemoryTest* current_ = nullptr;
  std::string log_;
};

// The share is taken by dividing by 100 before multiplying by the percentage. With 256 MB, 128 MB
// remain after the reserve: 134217728 / 100 gives 1342177, times 50 gives 67108850, slightly under
// the exact half of 67108864.
TEST_F(CacheMemoryTest, AdaptiveSizeFollowsPhysicalMemory) {
  struct Case {
    UInt64 memory;
    UInt32 largest, smallest, reserve;
    UInt16 percent;
    UInt32 expected;
  };
  // The 512 MB row works out at 201326550 and is cut to the largest size. The 160 MB row gives
  // 335544 * 50 = 16777200, 16 bytes short of the smallest size, so it is raised. With 16384 MB
  // the full share is 17045651400, which does not fit in 32 bits; it has to be clamped before it
  // is narrowed.
  const Case cases[] = {
      // The defaults: 100 MB at most, 16 MB at least, 128 MB kept, half the rest.
      {512 * kMB, 104857600, 16777216, 134217728, 50, 104857600},
      {256 * kMB, 104857600, 16777216, 134217728, 50, 67108850},
      {160 * kMB, 104857600, 16777216, 134217728, 50, 16777216},  // clamped up
      {128 * kMB, 104857600, 16777216, 134217728, 50, 16777216},  // no more than the reserve
      {64 * kMB, 104857600, 16777216, 134217728, 50, 16777216},
      {16384 * kMB, 0xF0000000u, 16777216, 134217728, 100, 0xF0000000u},  // beyond 32 bits
      {512 * kMB, 33554432, 33554432, 134217728, 50, 33554432},           // equal bounds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.memory / kMB);
    platform::sim::SetPhysicalMemoryBytes(c.memory);
    EXPECT_EQ(ComputeAdaptiveCacheSize(c.largest, c.smallest, c.reserve, c.percent), c.expected);
  }
}

// Equal bounds leave one possible answer, so an unknown memory size must not turn it into an error
// or a zero.
TEST_F(CacheMemoryTest, EqualBoundsDoNotLookAtTheMemory) {
  platform::sim::SetPhysicalMemoryBytes(0);  // unknown
  EXPECT_EQ(ComputeAdaptiveCacheSize(8 * kMB, 8 * kMB, 1, 50), 8 * kMB);
}

// Settings are added one at a time, so each expectation also shows what is used while the later
// ones are missing. Turning the adaptive setting off gives the default fixed size until a fixed
// size is stored.
TEST_F(CacheMemoryTest, ConfiguredSizeReadsTheDatabasePreferences) {
  platform::sim::SetPhysicalMemoryBytes(256 * kMB);
  EXPECT_EQ(GetConfiguredCacheSize(), 67108850u) << "adaptive with the defaults";
  // The percentage is stored as a 2-byte word, unlike the 4-byte settings below. The result is 25
  // * 1342177 = 33554425.
  SetWord('mem!', kPrefPercent, 25);
  EXPECT_EQ(GetConfiguredCacheSize(), 25u * (134217728u / 100));
  SetLong('mem!', kPrefAdaptive, 0);
  EXPECT_EQ(GetConfiguredCacheSize(), kDefaultFixedSize);
  SetLong('mem!', kPrefFixedSize, 5 * kMB);
  EXPECT_EQ(GetConfiguredCacheSize(), 5 * kMB);
}

// A failed attempt is repeated with one page less for as long as the size stays above the lowest
// one accepted. Asking for 8 pages under a limit of 5 tries 8, 7, 6 and 5, hence four attempts.
// With a lowest size of 6, only 8 and 7 are tried, and the result is 0.
TEST_F(CacheMemoryTest, AllocationStepsDownOnePagePerFailure) {
  const UInt32 page = UInt32(platform::MemoryPageBytes());
  platform::sim::SetPhysicalMemoryBytes(1024 * kMB);
  struct Case {
    const char* name;
    UInt32 asked, lowest, limit;
    UInt32 expected;
    SInt32 attempts;
  };
  const Case cases[] = {
      {"fits", 8 * page, page, 0, 8 * page, 1},
      {"rounded up to pages", 8 * page + 1, page, 0, 9 * page, 1},
      {"three pages less", 8 * page, page, 5 * page, 5 * page, 4},
      {"not above the lowest", 8 * page, 6 * page, 5 * page, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reset comes before the new limit because it also clears the limit and the attempt count
    // of the previous case.
    platform::sim::ResetVirtualMemoryHooks();
    platform::sim::SetVirtualBlockLimit(c.limit);
    // Static, so that the hook's lambda can reach them without a capture. They are cleared for
    // each case because a failed allocation must leave them at null and 0, not at the previous
    // block.
    static void* adopted;
    static UInt32 adoptedBytes;
    adopted = nullptr;
    adoptedBytes = 0;
    CurrentCachePoolHooks().adopt = [](void* block, UInt32 bytes) {
      adopted = block;
      adoptedBytes = bytes;
    };
    EXPECT_EQ(AllocateCacheMemory(c.asked, c.lowest), c.expected);
    EXPECT_EQ(platform::sim::VirtualBlockAttempts(), c.attempts);
    EXPECT_EQ(AppGlobals().cacheBytes, c.expected);
    EXPECT_EQ(adoptedBytes, c.expected);
    EXPECT_EQ(adopted, AppGlobals().cacheBase);
    ReleaseCacheMemory();
  }
}

// At 1 and 2 MB the expected step is a quarter of the size. At 4 and 64 MB it is 1048576 times the
// natural logarithm of the size in megabytes, with the fraction dropped: ln 4 is about 1.386294,
// which gives 1453634.
TEST_F(CacheMemoryTest, TheCacheStepGrowsWithTheLogarithmOfTheSize) {
  platform::sim::SetPhysicalMemoryBytes(1024 * kMB);
  struct Case {
    UInt32 bytes;
    SInt32 step;
  };
  for (const Case& c : {Case{1 * kMB, 262144}, Case{2 * kMB, 524288}, Case{4 * kMB, 1453634},
                        Case{64 * kMB, 4360904}}) {
    SCOPED_TRACE(c.bytes);
    ASSERT_EQ(AllocateCacheMemory(c.bytes, 0), c.bytes);
    EXPECT_EQ(AppGlobals().cacheStep, c.step);
  }
}

// The pool must let go of its block while the memory is still mapped, so the release hook records
// whether the block was live when it was called.
TEST_F(CacheMemoryTest, ReleaseTellsThePoolBeforeTheBlockGoes) {
  platform::sim::SetPhysicalMemoryBytes(1024 * kMB);
  static std::vector<std::string> events;
  events.clear();
  CurrentCachePoolHooks().adopt = [](void*, UInt32) { events.push_back("adopt"); };
  CurrentCachePoolHooks().release = [] {
    events.push_back(platform::LiveVirtualBlockCount() == 1 ? "release while mapped" : "late");
  };
  ASSERT_GT(AllocateCacheMemory(4 * kMB, kMB), 0u);
  // The first block's release has to be recorded before the second adopt, so the pool never holds
  // two blocks.
  ASSERT_GT(AllocateCacheMemory(4 * kMB, kMB), 0u) << "a second allocation frees the first";
  ReleaseCacheMemory();
  // Releasing with nothing allocated must not call the hook again; the expected list has no fifth
  // event.
  ReleaseCacheMemory();
  EXPECT_EQ(events, (std::vector<std::string>{"adopt", "release while mapped", "adopt",
                                              "release while mapped"}));
  EXPECT_EQ(AppGlobals().cacheBase, nullptr);
}

// The pool fills during saves: its memory is in place before the first one.
TEST_F(CacheMemoryTest, TheCacheMemoryIsResidentWhenAllocated) {
  platform::sim::SetPhysicalMemoryBytes(1024 * kMB);
  ASSERT_EQ(AllocateCacheMemory(8 * kMB, kMB), 8 * kMB);
  EXPECT_EQ(platform::sim::ResidentVirtualPages(AppGlobals().cacheBase, 8 * kMB),
            SInt64(8 * kMB / platform::MemoryPageBytes()));
  ReleaseCacheMemory();
}

// Wiring is requested by the 'LCKM' byte. Its refusal must not cost the allocation: the full 4 MB
// is returned, cacheWired stays 0 and the log tells why.
TEST_F(CacheMemoryTest, WiringRefusedGoesOnUnwiredAndSaysSo) {
  platform::sim::SetPhysicalMemoryBytes(1024 * kMB);
  platform::sim::RefuseWiring(true);
  SetByte('LCKM', -1, 1);
  EXPECT_EQ(AllocateCacheMemory(4 * kMB, kMB), 4 * kMB);
  EXPECT_EQ(AppGlobals().cacheWired, 0);
  EXPECT_NE(log_.find("could not be wired"), std::string::npos) << log_;
}

// The adaptive share of 1024 MB is far above the largest size, so 8 MB is requested. A limit of 5
// MB then yields a cache below the required 6 MB, which is the one outcome that asks the question.
// A limit of a single page yields no cache, and opening fails even though the case would have
// confirmed.
TEST_F(CacheMemoryTest, OpeningNeedsAtLeastTheSmallestSize) {
  const UInt32 page = UInt32(platform::MemoryPageBytes());
  platform::sim::SetPhysicalMemoryBytes(1024 * kMB);
  SetLong('mem!', kPrefLargest, 8 * kMB);
  SetLong('mem!', kPrefSmallest, 6 * kMB);
  struct Case {
    const char* name;
    UInt32 limit;
    bool confirm;
    bool expected;
  };
  const Case cases[] = {
      {"enough", 0, false, true},
      {"less than required, not accepted", 5 * kMB, false, false},
      {"less than required, accepted", 5 * kMB, true, true},
      {"nothing at all", page, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::sim::ResetVirtualMemoryHooks();
    platform::sim::SetVirtualBlockLimit(c.limit);
    platform::test::ScriptedResponder responder;
    // Only a cache smaller than required, but not empty, is put to the
    // question; unanswered by a person it refuses, as the daemon does.
    static bool confirm;
    confirm = c.confirm;
    if (c.limit > page)
      platform::sim::ExpectQuestionCall(
          platform::QuestionKind::kModalDialog, "CacheAlert", [](const platform::Question& q) {
            // Only the start of the text is compared, up to the point where the size actually
            // obtained follows.
            EXPECT_EQ(q.texts.at(0).rfind("The cache needs 6 MB but only ", 0), 0u) << q.texts[0];
            return confirm ? platform::ItemAnswer(kCacheAlertOpenItem) : platform::PolicyAnswer(q);
          });
    EXPECT_EQ(SizeCacheForOpening(), c.expected);
  }
}

// No responder is scripted here, so the question goes unanswered and opening is refused, leaving
// the alert's name in the log.
TEST_F(CacheMemoryTest, HeadlessOpeningRefusesASmallCacheAndLogsWhy) {
  platform::sim::SetPhysicalMemoryBytes(1024 * kMB);
  SetLong('mem!', kPrefAdaptive, 0);
  SetLong('mem!', kPrefFixedSize, 6 * kMB);
  platform::sim::SetVirtualBlockLimit(5 * kMB);
  EXPECT_FALSE(SizeCacheForOpening());
  EXPECT_NE(log_.find("CacheAlert"), std::string::npos) << log_;
  // The 5 MB limit is still in force: 4 MB fits under it and 6 MB does not.
  EXPECT_TRUE(ResizeCacheMemory(true, 4 * kMB));
  EXPECT_FALSE(ResizeCacheMemory(true, 6 * kMB));
}

}  // namespace
}  // namespace shell
