/*
 * Checks the preference records without sources, with sources and without memory. Each test relies
 * on starting with no records and no sources, so TearDown resets the framework's state and the
 * memory hooks. The fake sources are lambdas without captures, as the hooks are plain function
 * pointers.
 */
#include "framework/system/PreferenceRecords.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "platform/Memory.h"

namespace {

class PreferenceRecordsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    framework::ResetForTests();
    platform::sim::ResetMemoryHooks();
  }
};

// The record must be nil at first, which also shows that the teardown of an earlier test took it
// away.
TEST_F(PreferenceRecordsTest, DefaultsWithoutADatabase) {
  EXPECT_EQ(ApplicationPreferences(), nullptr);
  ASSERT_TRUE(InitPreferenceRecords());
  EXPECT_EQ(ApplicationPreferences()->zeroDigits[0], 48);
  EXPECT_EQ(ApplicationPreferences()->zeroDigits[1], 0);
  EXPECT_EQ(DatabasePreferences()->dateRange, 0);
  ASSERT_TRUE(LoadDatabasePreferenceRecord());
  const DatabasePreferenceRecord& r = *DatabasePreferences();
  EXPECT_EQ(r.sortOrder, 0);
  EXPECT_EQ(r.printProgress, 0);
  EXPECT_EQ(r.showCustomisation, 1);
  EXPECT_EQ(std::vector<SInt16>(r.shortcutKeys, r.shortcutKeys + 6),
            (std::vector<SInt16>{0x2C2F, 0x0300, 0x4C03, 0, 0x351B, 0}));
}

TEST_F(PreferenceRecordsTest, ValuesFromTheDatabase) {
  PreferenceRecordSources& s = CurrentPreferenceRecordSources();
  s.readZRNTAndSHDT = [](SInt16* a, SInt16* b, SInt16* d) {
    *a = 0x0660;
    *b = 0x06F0;
    *d = 1;
  };
  s.readDICS = [] { return SInt16(130); };
  s.readKEYS = [](SInt16 keys[6]) {
    for (int i = 0; i < 6; ++i) keys[i] = SInt16(i + 1);
    return OSErr(noErr);
  };
  s.readPrefByte = [](ResType type, SInt16 id, UInt8) -> UInt8 {
    EXPECT_EQ(id, -1);
    // 7 for 'PRPG' must come out as the flag 1; the 0 for 'SHCW' must win over its default of 1.
    return type == MakeOSType("PRPG") ? 7 : 0;
  };
  ASSERT_TRUE(InitPreferenceRecords());
  Handle app = ApplicationPreferenceHandle();
  // A second call must keep the handle made by the first.
  ASSERT_TRUE(InitPreferenceRecords());
  EXPECT_EQ(ApplicationPreferenceHandle(), app) << "made once";
  EXPECT_EQ(ApplicationPreferences()->zeroDigits[0], 0x0660);
  EXPECT_EQ(ApplicationPreferences()->zeroDigits[1], 0x06F0);
  EXPECT_EQ(DatabasePreferences()->dateRange, 1);
  ASSERT_TRUE(LoadDatabasePreferenceRecord());
  const DatabasePreferenceRecord& r = *DatabasePreferences();
  EXPECT_EQ(r.sortOrder, 130);
  EXPECT_EQ(r.printProgress, 1) << "a flag";
  EXPECT_EQ(r.showCustomisation, 0);
  EXPECT_EQ(r.shortcutKeys[5], 6);

  // A missing 'KEYS' gives the default shortcuts, never half-read ones.
  s.readKEYS = [](SInt16 keys[6]) {
    // Writes one word before failing; the 99 must not reach the record.
    keys[0] = 99;
    return OSErr(-2);
  };
  ASSERT_TRUE(LoadDatabasePreferenceRecord());
  EXPECT_EQ(DatabasePreferences()->shortcutKeys[0], 0x2C2F);
}

TEST_F(PreferenceRecordsTest, NoMemory) {
  // The very first allocation is made to fail, so not even the application record exists
  // afterwards.
  platform::sim::FailAllocationAfter(1);
  EXPECT_FALSE(InitPreferenceRecords());
  EXPECT_EQ(ApplicationPreferences(), nullptr);
}

}  // namespace
