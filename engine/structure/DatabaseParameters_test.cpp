// Database parameters: each selector's answer, the clamped value it stores
// and where it stores it.
#include "engine/structure/DatabaseParameters.h"

#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include "engine/data/DataFile.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/StructureDataPairing.h"
#include "framework/system/ApplicationPreferencesFile.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"

using namespace pseudorestest;

namespace {

// What the hooks reach in the server, kept by the fixture.
struct ParameterFakes {
  TableParameterFields table;
  // These members are the memory behind the pointers that tableFields hands out. The parameter
  // code writes straight through them, so a test reads the result here with no further call.
  SInt32 tableSort = 0, tableIndex = 0, tableQuery = 0;
  UInt8 tableFlag = 0;
  SInt32 formToHtmlMode = 0, nextReadTimeout = 0;
  // When false, processFields fails as it would with no running process record, and the two
  // process fields above can't be reached.
  bool hasProcess = true;
  // 'schd' by id: ticks, base, maximum.
  std::map<SInt16, std::tuple<SInt32, SInt32, SInt32>> schedulerPrefs;
  // Ticks, base, maximum, with the timeouts in 1/256 tick: 2048 is 8 whole ticks.
  // applySchedulerSettings replaces the whole tuple, and runningMaximumTimeout reads its third
  // member.
  std::tuple<SInt32, SInt32, SInt32> running{0, 0, 2048};
  // -1 means the hook has not been called, so a test can tell "never told" from a real number of
  // seconds.
  SInt32 netTimeoutSeconds = -1;
  SInt32 requestLog = 0;
  // Records the order of log calls as text, because the final log number alone would not show that
  // the old log is closed before the new one opens.
  std::string logCalls;
  bool hasConnection = false;
  SInt32 noDelay = 0;
  bool debugOpen = false;
  SInt32 debugLevel = 0;
};
// The hooks are plain function pointers, so their lambdas can't capture the fixture and reach it
// through this pointer. It must be set before any hook runs; SetUp sets it and TearDown clears it.
ParameterFakes* gParameterFakes = nullptr;

// Fills the program-wide hook table. The two idle interval hooks are not assigned here: the
// selector 38 test expects its value in DatabaseParameters().networkPollInterval, which is used
// only while those hooks are empty.
void InstallParameterFakes() {
  DatabaseParameterHooks& h = ParameterHooks();
  h.tableFields = [](SInt16 table, TableParameterFields* out) {
    // Only table 2 has a context. Get and Set pass table 2, and a test that needs a table without
    // a context passes another number.
    if (table != 2) return false;
    *out = {&gParameterFakes->tableSort, &gParameterFakes->tableFlag, &gParameterFakes->tableIndex,
            &gParameterFakes->tableQuery};
    return true;
  };
  h.processFields = [](ProcessParameterFields* out) {
    if (!gParameterFakes->hasProcess) return false;
    *out = {&gParameterFakes->formToHtmlMode, &gParameterFakes->nextReadTimeout};
    return true;
  };
  h.readSchedulerSettings = [](SInt16 id, SInt32* t, SInt32* b, SInt32* m) {
    auto it = gParameterFakes->schedulerPrefs.find(id);
    // An id that was never written reports a missing resource, which is how the tests reach the
    // packed answer 0 for an absent setting.
    if (it == gParameterFakes->schedulerPrefs.end()) return OSErr(resNotFound);
    std::tie(*t, *b, *m) = it->second;
    return OSErr(noErr);
  };
  h.writeSchedulerSettings = [](SInt16 id, SInt32 t, SInt32 b, SInt32 m) {
    gParameterFakes->schedulerPrefs[id] = {t, b, m};
    return OSErr(noErr);
  };
  h.getSchedulerPreset = [](SInt16 preset, SInt32* t, SInt32* b, SInt32* m) {
    // Rows are ticks, base, maximum. The negative values of the scheduler selectors pick a row as
    // value + 3: -3 gives row 0, -2 row 1, -1 row 2. The index is not checked here, so it has to
    // be 0 to 2.
    constexpr SInt32 kPresets[3][3] = {{0, 256, 4096}, {0, 0, 2048}, {5, 0, 256}};
    *t = kPresets[preset][0];
    *b = kPresets[preset][1];
    *m = kPresets[preset][2];
  };
  h.applySchedulerSettings = [](SInt32 t, SInt32 b, SInt32 m) {
    gParameterFakes->running = {t, b, m};
  };
  h.runningMaximumTimeout = [] { return std::get<2>(gParameterFakes->running); };
  h.cacheBytes = [] { return UInt32(64 << 20); };
  h.setNetComponentsTimeout = [](SInt32 s) { gParameterFakes->netTimeoutSeconds = s; };
  h.requestLogNumber = [] { return gParameterFakes->requestLog; };
  h.openRequestLogNumber = [](SInt32 n) {
    gParameterFakes->requestLog = n;
    gParameterFakes->logCalls += "open" + std::to_string(n) + ";";
  };
  h.closeRequestLog = [] {
    gParameterFakes->requestLog = 0;
    gParameterFakes->logCalls += "close;";
  };
  // Leaves *v untouched when there is no connection; the caller has to go by the false result.
  h.getConnectionNoDelay = [](SInt32* v) {
    if (!gParameterFakes->hasConnection) return false;
    *v = gParameterFakes->noDelay;
    return true;
  };
  h.setConnectionNoDelay = [](SInt32 v) { gParameterFakes->noDelay = v; };
  h.debugLogIsOpen = [] { return gParameterFakes->debugOpen; };
  h.openDebugLog = [](SInt32 level) {
    gParameterFakes->debugOpen = true;
    gParameterFakes->debugLevel = level;
  };
  h.closeDebugLog = [] { gParameterFakes->debugOpen = false; };
}

class DatabaseParametersTest : public PseudoResTest {
 protected:
  // Builds the two stores the selectors use: a preferences file in a temporary folder and an open
  // structure holding a 'PRQ7' 0 record. The fakes come last, with the pointer set before the
  // hooks that follow it.
  void SetUp() override {
    PseudoResTest::SetUp();
    folder_ = platform::test::MakeTempFolder("q7params");
    ASSERT_FALSE(folder_.empty());
    prefsPath_ = folder_ + "/Q7 Server Prefs";
    ASSERT_EQ(platform::CreateResFileAtPath(prefsPath_), noErr);
    // Sends preferences with ids of 0 and above to the temporary file, such as the 'tim!' 0 that
    // the timeout test stores.
    SetPreferencesFilePath(prefsPath_);
    structure_ = CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5');
    ASSERT_GT(structure_, 0);
    // Makes this structure the open one, where selector 15 finds its record. The web port test
    // passes nullptr here to get the case with no structure.
    SetBaseFile(FindPseudoResFile(structure_));
    // Zero-filled, so the port at byte 68 starts as 0.
    Handle prefs = NewHandleClear(kPrefsBytes);
    AddPseudoResource(prefs, 'PRQ7', 0);
    ASSERT_EQ(PseudoResError(), noErr);
    // Saves the zeroed record to the file. The web port test reopens the structure and counts on
    // finding this saved copy.
    UpdatePseudoResFile(structure_);
    gParameterFakes = &reached_;
    InstallParameterFakes();
  }
  void TearDown() override {
    gParameterFakes = nullptr;
    while (AuxResFileNesting() > 0) CloseAuxResFile();
    // The path is program-wide and points into the folder deleted below, so it is emptied first.
    SetPreferencesFilePath("");
    // Selectors 4 and 26 change these program-wide settings; a fresh state keeps one test's
    // switches out of the next.
    CacheSettings() = CacheSettingsState{};
    PseudoResTest::TearDown();
    std::filesystem::remove_all(folder_);
  }
  // The value matters even for a read: selector 13 read with -1 answers the timeout of the next
  // read instead of the stored preference.
  SInt32 Get(SInt32 selector, SInt32 value = 0) {
    return GetSetDatabaseParameter(2, selector, 0, value, nullptr, nullptr);
  }
  SInt32 Set(SInt32 selector, SInt32 value) {
    return GetSetDatabaseParameter(2, selector, 1, value, nullptr, nullptr);
  }
  // A 4-byte preference as stored, or -999 when missing.
  SInt32 Stored(ResType type, SInt16 id) {
    UInt8 b[4];
    // The last argument follows the sign of the id: true for the negative ids of the database
    // preferences, false for the application's preferences file. The bytes are read most
    // significant first, so 'webl', stored the other way round, is checked byte by byte in its own
    // test.
    return ReadPrefResource(type, id, b, 4, id < 0) == noErr ? SInt32(platform::ReadBE32(b)) : -999;
  }

  // Long enough to hold the two port bytes at offset 68.
  static constexpr Size kPrefsBytes = 78;
  ParameterFakes reached_;
  std::string folder_, prefsPath_;
  SInt16 structure_ = 0;
};

TEST_F(DatabaseParametersTest, ThresholdsAreClampedAndAnswerTheOldValue) {
  struct Case {
    SInt32 selector;
    SInt32* field;
  };
  for (Case c : {Case{1, &reached_.tableSort}, Case{3, &reached_.tableIndex},
                 Case{5, &reached_.tableQuery}}) {
    SCOPED_TRACE(c.selector);
    *c.field = 777;
    // The chain shows both limits and the answer: 777 is in force, -5 stores 0 and answers 777,
    // then 250000 stores 100000 and answers that 0.
    EXPECT_EQ(Set(c.selector, -5), 777);
    EXPECT_EQ(*c.field, 0);
    EXPECT_EQ(Set(c.selector, 250000), 0);
    EXPECT_EQ(*c.field, 100000);
    EXPECT_EQ(Get(c.selector), 100000);
  }
  EXPECT_EQ(reached_.tableFlag, 0) << "only the selected field changes";
  // Any value other than 0 is stored as 1, so 9 reads back as 1 in the next call.
  EXPECT_EQ(Set(2, 9), 0);
  EXPECT_EQ(reached_.tableFlag, 1);
  EXPECT_EQ(Set(2, 0), 1);
  EXPECT_EQ(reached_.tableFlag, 0);
  // A table without a context of the process answers 0 and changes nothing.
  EXPECT_EQ(GetSetDatabaseParameter(3, 1, 1, 50, nullptr, nullptr), 0);
  // Still the 100000 left by the loop above, not the 50 passed for table 3.
  EXPECT_EQ(reached_.tableSort, 100000);
}

TEST_F(DatabaseParametersTest, SchedulerSettingsArePackedDecodedAndOnlyId2Runs) {
  // A missing preference reads as 0.
  EXPECT_EQ(Get(10), 0);

  // -2 is preset 1; read back it packs its maximum of 8 whole ticks.
  EXPECT_EQ(Set(10, -2), 0);
  EXPECT_EQ(reached_.schedulerPrefs[1], std::make_tuple(0, 0, 2048));
  // 2048 / 256 is 8 ticks, and 8 << 8 is 2048 again; waits and base are 0 and add nothing.
  EXPECT_EQ(Get(10), 2048);
  EXPECT_EQ(reached_.running, std::make_tuple(0, 0, 2048)) << "'schd' 1 is not run";
  EXPECT_EQ(Set(12, -1), 0);
  EXPECT_EQ(reached_.schedulerPrefs[3], std::make_tuple(5, 0, 256));
  // Answers the setting being replaced, preset 2: 5 waits and a maximum of 256 / 256 = 1 tick.
  EXPECT_EQ(Set(12, -3), 5 | 1 << 8);
  EXPECT_EQ(reached_.schedulerPrefs[3], std::make_tuple(0, 256, 4096));

  // waits 3, maximum 10, base 5: stored, running, and read back the same.
  const SInt32 packed = 3 | 10 << 8 | 5 << 16;
  // A maximum that no preset or packed value gives, so the check of the running settings below
  // proves that selector 11 applied them.
  reached_.running = {0, 0, 1234};
  EXPECT_EQ(Set(11, packed), 0);
  // Packed timeouts are whole ticks and are multiplied by 256 when stored: base 5 becomes 1280 and
  // maximum 10 becomes 2560.
  EXPECT_EQ(reached_.schedulerPrefs[2], std::make_tuple(3, 5 * 256, 10 * 256));
  EXPECT_EQ(reached_.running, std::make_tuple(3, 5 * 256, 10 * 256));
  EXPECT_EQ(Get(11), packed);

  // A base above the maximum takes the running maximum of the moment.
  EXPECT_EQ(Set(11, 1 | 10 << 8 | 50 << 16), packed);
  // Depends on the Set(11) before it, which left the running maximum at 10 * 256; that replaces
  // the base of 50.
  EXPECT_EQ(reached_.schedulerPrefs[2], std::make_tuple(1, 10 * 256, 10 * 256));

  // Fields beyond their limits: waits at most 20, timeouts at most 100.
  EXPECT_EQ(Set(12, 127 | 127 << 8 | 127 << 16), 0 | 16 << 8 | 1 << 16);
  EXPECT_EQ(reached_.schedulerPrefs[3], std::make_tuple(20, 100 * 256, 100 * 256));
  // Packing applies the same limits as storing: 60 waits become 20, and timeouts of 120 and 110
  // ticks both become 100.
  EXPECT_EQ(PackSchedulerSettings(60, 120 * 256, 110 * 256), 20 | 100 << 8 | 100 << 16);
  EXPECT_EQ(PackSchedulerSettings(0, 30 * 256, 10 * 256), 10 << 8 | 10 << 16)
      << "the base is never above the maximum";
}

TEST_F(DatabaseParametersTest, ClientServerTimeoutStoresOrSetsTheNextRead) {
  EXPECT_EQ(Get(13), 2) << "the default";
  EXPECT_EQ(Get(13, -1), 0);
  // A negative value is a one-off: its sign is dropped and 30 goes into the process record, while
  // the answer is the 0 that was there.
  EXPECT_EQ(Set(13, -30), 0);
  EXPECT_EQ(reached_.nextReadTimeout, 30);
  EXPECT_EQ(Stored('tim!', 0), -999) << "a one-off timeout stores nothing";
  EXPECT_EQ(reached_.netTimeoutSeconds, -1);

  EXPECT_EQ(Set(14, 5), 2);
  EXPECT_EQ(Stored('tim!', 0), 5) << "in the application's preferences file";
  // The preference is multiplied by 60 for the network layer, which takes seconds: 5 gives 300.
  EXPECT_EQ(reached_.netTimeoutSeconds, 300);
  EXPECT_EQ(Get(13), 5);
  EXPECT_EQ(GetPseudoResourceSize('tim!', 0), 0) << "not in the structure";
}

TEST_F(DatabaseParametersTest, WebPortChangesTheOpenStructuresRecordInMemoryOnly) {
  Handle prefs = GetPseudoResource('PRQ7', 0, true);
  ASSERT_NE(prefs, nullptr);
  // The port is a 16-bit number at byte 68, most significant byte first.
  platform::WriteBE16(*prefs + 68, 8080);
  EXPECT_EQ(Get(15), 8080);
  EXPECT_EQ(Set(15, 0), 8080);
  // A port of 0 is replaced by 80 rather than stored.
  EXPECT_EQ(platform::ReadBE16(*GetPseudoResource('PRQ7', 0, true) + 68), 80);
  EXPECT_EQ(Set(15, 443), 80);
  EXPECT_EQ(Get(15), 443);

  // Not written until the record's next save.
  ClosePseudoResFile(structure_, false);
  ASSERT_GT(OpenPseudoResFile("Disk:Base.Q7B", false), 0);
  // The reopened record has the 0 saved by SetUp, so neither 80 nor 443 reached the file.
  EXPECT_EQ(platform::ReadBE16(*GetPseudoResource('PRQ7', 0, true) + 68), 0);

  // Without an open structure (or with a short record) there is no port.
  SetBaseFile(nullptr);
  EXPECT_EQ(Set(15, 0), 0);
}

TEST_F(DatabaseParametersTest, ListenAddressesAreStoredLeastSignificantByteFirst) {
  auto bytes = [&](SInt16 id) {
    UInt8 b[4] = {};
    EXPECT_EQ(ReadPrefResource('webl', id, b, 4, true), noErr);
    return std::vector<UInt8>(b, b + 4);
  };
  const SInt32 address = 0x0100007F;
  EXPECT_EQ(Set(16, address), 0);
  EXPECT_EQ(bytes(-1), (std::vector<UInt8>{0x7F, 0x00, 0x00, 0x01}));
  EXPECT_EQ(Get(16), address);
  EXPECT_EQ(DatabaseParameters().webListenAddress, address);

  EXPECT_EQ(Get(23), 0) << "missing";
  EXPECT_EQ(Set(23, 0x0A000001), 0);
  EXPECT_EQ(bytes(-101), (std::vector<UInt8>{0x01, 0x00, 0x00, 0x0A}));
  EXPECT_EQ(Get(23), 0x0A000001);
  EXPECT_EQ(DatabaseParameters().webListenAddress, 0x0A000001)
      << "the client value moves the program-wide address too";
  // Selector 23 wrote only id -101. The server's own preference keeps the first address although
  // the program-wide one has moved.
  EXPECT_EQ(bytes(-1), (std::vector<UInt8>{0x7F, 0x00, 0x00, 0x01}));
}

// Preferences of one 4-byte value: the default when missing, the stored
// (clamped) value and the answer of the set.
TEST_F(DatabaseParametersTest, StoredPreferencesDefaultClampAndAnswer) {
  // defaultAnswer is the read with nothing stored, stored is what the set leaves in the
  // preference, and setAnswer is what that set returns.
  struct Case {
    SInt32 selector;
    ResType type;
    SInt16 id;
    SInt32 defaultAnswer;
    SInt32 value;
    SInt32 stored;
    SInt32 setAnswer;
  };
  // The set's answer is not always the earlier read. Selectors 21 and 22 answer the new value, and
  // 25 reads 0 but answers the program-wide 10. Limits differ too: 40000 is stored as 32767 by
  // selector 7, as 32000 by 25 and unchanged by 19.
  const Case cases[] = {
      {6, 'wprs', -1, 0, -4, 0, 0},
      {7, 'wprs', -2, 10, 40000, 32767, 10},
      {18, 'wprs', -3, 10, 5, 10, 10},
      {19, 'wprs', -101, 0, 40000, 40000, 0},
      {20, 'wprs', -102, 10, -3, -3, 10},
      {21, 'rmax', -101, 0x7FFFFFFF, 5000, 100000, 100000},
      {22, 'wcpt', -101, 80, 8080, 8080, 8080},
      {25, 'wprs', -103, 0, 40000, 32000, 10},
      {27, 'rmax', -1, 0x7FFFFFFF, 5000, 100000, 0x7FFFFFFF},
      {29, 'wlog', -1, 0, 2, 0, 0},
      {30, 'wlog', -101, 0, 1, 1, 0},
      {35, 'SEpo', -1, 19813, 19900, 19900, 19813},
      {37, 'RTOL', -1, 0, 1, 1, 0},
      {39, 'sslP', -1, 1443, 8443, 8443, 1443},
      {40, 'sslP', -101, 1443, 9443, 9443, 1443},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(Get(c.selector), c.defaultAnswer);
    // Each row has its own type and id, so a value found here could only come from the read just
    // made.
    EXPECT_EQ(Stored(c.type, c.id), -999) << "a read stores nothing";
    EXPECT_EQ(Set(c.selector, c.value), c.setAnswer);
    EXPECT_EQ(Stored(c.type, c.id), c.stored);
  }
  // The values in force followed the sets that carry them.
  EXPECT_EQ(DatabaseParameters().minWebProcesses, 0);
  EXPECT_EQ(DatabaseParameters().maxWebProcesses, 32767);
  EXPECT_EQ(DatabaseParameters().maxConcurrentWebProcesses, 10)
      << "changes only when the web settings are next read";
  EXPECT_EQ(DatabaseParameters().maxRequestSize, 100000);
  EXPECT_EQ(DatabaseParameters().webLogOn, 0);
  EXPECT_EQ(DatabaseParameters().clientServerPort, 19900);
  EXPECT_EQ(DatabaseParameters().textDirection, 1);
  EXPECT_EQ(Set(29, 1), 0);
  EXPECT_EQ(Set(29, 0), 1) << "answers the log setting in force before";
}

TEST_F(DatabaseParametersTest, ReadsCopyTheStoredValueIntoTheOneInForce) {
  // Writing the preferences directly leaves the program-wide values behind, so the checks at the
  // end show that the reads themselves brought them up to date.
  ASSERT_EQ(WritePrefLong('wprs', -1, 3), noErr);
  ASSERT_EQ(WritePrefLong('rmax', -1, 500000), noErr);
  ASSERT_EQ(WritePrefLong('wlog', -1, 1), noErr);
  ASSERT_EQ(WritePrefLong('SEpo', -1, 0xFFFF), noErr);
  EXPECT_EQ(Get(6), 3);
  EXPECT_EQ(Get(27), 500000);
  EXPECT_EQ(Get(29), 1);
  EXPECT_EQ(Get(35), -1) << "a signed 16-bit port";
  EXPECT_EQ(DatabaseParameters().minWebProcesses, 3);
  EXPECT_EQ(DatabaseParameters().maxRequestSize, 500000);
  EXPECT_EQ(DatabaseParameters().webLogOn, 1);
  EXPECT_EQ(DatabaseParameters().clientServerPort, -1);
}

TEST_F(DatabaseParametersTest, CharacterSetsSetTheOneInForce) {
  EXPECT_EQ(Set(17, 5), 0);
  EXPECT_EQ(Stored('cset', -1), 5);
  EXPECT_EQ(Get(17), 5);
  EXPECT_EQ(Get(24), 0);
  // The answer is taken after the change: 5 was in force before the call, yet it returns 7.
  EXPECT_EQ(Set(24, 7), 7) << "answers the program-wide set";
  EXPECT_EQ(Stored('cset', -101), 7);
  EXPECT_EQ(Get(17), 7);
}

TEST_F(DatabaseParametersTest, ProgramWideSwitchesAndCounts) {
  EXPECT_EQ(Set(4, 0), 1);
  EXPECT_EQ(CacheSettings().purgeOption, 0);
  EXPECT_EQ(Set(26, 0), 1);
  // Any value other than 0 switches the option on, so 42 is kept as 1.
  EXPECT_EQ(Set(26, 42), 0);
  EXPECT_EQ(CacheSettings().flushOption, 1);
  EXPECT_EQ(Get(9), 64 << 20);
  EXPECT_EQ(Set(9, 5), 64 << 20) << "read-only";

  EXPECT_EQ(Set(32, 3), 0);
  EXPECT_EQ(Get(32), 3);
  EXPECT_EQ(Set(38, -1), 0);
  // The value widens from 32 to 64 bits. Without its sign, -1 would become 4294967295 and no
  // longer be negative.
  EXPECT_EQ(DatabaseParameters().networkPollInterval, -1) << "sign-extended";
  EXPECT_EQ(Get(38), -1);
}

TEST_F(DatabaseParametersTest, FormToHtmlModeOutsideZeroToThreeBecomesTwo) {
  // The pair {0, 0} has to stay last, because the checks after the loop expect mode 0.
  for (auto [value, stored] : {std::pair{7, 2}, std::pair{3, 3}, std::pair{-1, 2}, {0, 0}}) {
    SCOPED_TRACE(value);
    Set(8, value);
    EXPECT_EQ(reached_.formToHtmlMode, stored);
  }
  EXPECT_EQ(Get(8), 0);
  reached_.hasProcess = false;
  EXPECT_EQ(Set(8, 1), 0);
  EXPECT_EQ(reached_.formToHtmlMode, 0);
}

TEST_F(DatabaseParametersTest, LogsAndTheNoDelayOptionGoToTheirOwners) {
  EXPECT_EQ(Set(28, 3), 0);
  EXPECT_EQ(Set(28, -1), 3) << "a negative number does nothing";
  EXPECT_EQ(Set(28, 4), 3);
  EXPECT_EQ(Set(28, 0), 4);
  // A positive number closes first and then opens, even when no log was open; 0 only closes; -1
  // leaves no trace.
  EXPECT_EQ(reached_.logCalls, "close;open3;close;open4;close;");
  EXPECT_EQ(Get(28), 0);

  EXPECT_EQ(Set(34, 2), 0);
  EXPECT_TRUE(reached_.debugOpen);
  EXPECT_EQ(reached_.debugLevel, 2);
  // The answer is 1 for an open log, not the level 2 it was opened with.
  EXPECT_EQ(Get(34), 1);
  EXPECT_EQ(Set(34, 0), 0);
  EXPECT_FALSE(reached_.debugOpen);

  // Starts at 1 so that a write of 0 without a connection would show.
  reached_.noDelay = 1;
  EXPECT_EQ(Set(33, 0), 0) << "no client connection: nothing";
  EXPECT_EQ(reached_.noDelay, 1);
  reached_.hasConnection = true;
  EXPECT_EQ(Set(33, 0), 1);
  EXPECT_EQ(reached_.noDelay, 0);
}

TEST_F(DatabaseParametersTest, PairingKeyIsCopiedOutAndReplacedWhenItDiffersByteForByte) {
  ASSERT_EQ(WritePairingKey("Key"), noErr);
  Str255 text = {0};
  EXPECT_EQ(GetSetDatabaseParameter(1, 36, 0, 99, nullptr, text), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Key");

  const SInt32 stamp = GetPseudoResourceStamp('WEDD', -1, true);
  // Time has to move on, or a needless rewrite could leave the same stamp and go unnoticed.
  clock_.AdvanceTicks(7200);
  EXPECT_EQ(GetSetDatabaseParameter(1, 36, 1, 0, nullptr, text), 0);
  EXPECT_EQ(GetPseudoResourceStamp('WEDD', -1, true), stamp) << "the same text is not written";

  // The first byte is the length. Only the case of two letters differs from the stored key, which
  // is enough to replace it.
  const unsigned char other[] = "\003KEY";
  std::memcpy(text, other, sizeof other);
  EXPECT_EQ(GetSetDatabaseParameter(1, 36, 1, 0, nullptr, text), 0);
  std::string key;
  ASSERT_EQ(ReadPairingKey(&key), noErr);
  EXPECT_EQ(key, "KEY");
  EXPECT_EQ(GetSetDatabaseParameter(1, 36, 1, 0, nullptr, nullptr), 0) << "no text: nothing";
}

TEST_F(DatabaseParametersTest, SequenceNumberIsSetAndTheTableHeaderMarkedChanged) {
  auto& file = engine_data::DataFileForTests();
  file.tableHeaders.assign(size_t(kTableHeaderHeadSize + 3 * kTableHeaderEntrySize), 0);
  // The header begins with the number of tables, 3, so tables 1 and 2 are both valid below.
  platform::WriteBE16(file.tableHeaders.data(), 3);
  ASSERT_EQ(SetNextSequenceNumber(2, 41), noErr);
  // Cleared after the preparation, so a flag found set later comes from the selector's own write.
  file.tableHeadersChanged[0] = file.tableHeadersChanged[1] = 0;
  EXPECT_EQ(Get(31), 41);
  // Answers 0 on a set, not the 41 in force before.
  EXPECT_EQ(Set(31, 1000), 0);
  EXPECT_EQ(GetNextSequenceNumber(2), 1000);
  EXPECT_EQ(file.tableHeadersChanged[0], 1);
  EXPECT_EQ(GetNextSequenceNumber(1), 0);
  // This data file object is not part of the fixture, so the test empties it itself for those that
  // follow.
  file.tableHeaders.clear();
  file.tableHeadersChanged[0] = file.tableHeadersChanged[1] = 0;
}

TEST_F(DatabaseParametersTest, UnknownSelectorsAreFlaggedAndKnownOnesClearTheFlag) {
  // Neither 0 nor 1, so both results prove that the call wrote the flag.
  UInt8 unsupported = 7;
  // 0 and 41 lie just outside the numbered selectors, 665 and 667 on either side of the diagnostic
  // output.
  for (SInt32 selector : {0, 41, 665, 667, -1}) {
    SCOPED_TRACE(selector);
    EXPECT_EQ(GetSetDatabaseParameter(1, selector, 1, 5, &unsupported, nullptr), 0);
    EXPECT_EQ(unsupported, 1);
  }
  EXPECT_EQ(GetSetDatabaseParameter(1, 39, 0, 0, &unsupported, nullptr), 1443);
  EXPECT_EQ(unsupported, 0);
}

TEST_F(DatabaseParametersTest, DiagnosticOutputWritesTheTextAsItIsNeverAsAFormat) {
  Str255 text = {0};
  // Printed as a format, these sequences would look for arguments that were never passed; the
  // output has to match the text exactly.
  const std::string line = "%d%s%n done\n";
  text[0] = UInt8(line.size());
  std::memcpy(text + 1, line.data(), line.size());
  testing::internal::CaptureStderr();
  EXPECT_EQ(GetSetDatabaseParameter(1, 666, 0, 0, nullptr, text), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), line);

  // 255 characters with a zero among them: all of them, the zero included.
  std::memset(text + 1, 'x', 255);
  text[0] = 255;
  // text[0] is the length, so text[10] is the tenth character and appears as out[9]. The full size
  // of 255 shows that the length byte, not the zero, ends the text.
  text[10] = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(GetSetDatabaseParameter(1, 666, 1, 0, nullptr, text), 0);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.size(), 255u);
  EXPECT_EQ(out[9], '\0');
}

}  // namespace
