// The statistics nodes and items of the watch lists: the cache's and the
// server activity's, over a fake list, the virtual clock and the key map.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "debugger/watches/AWatchActivityItems.h"
#include "debugger/watches/AWatchCacheItems.h"
#include "debugger/watches/WatchTestFixture.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/base/CacheStatistics.h"
#include "engine/data/rat/RecordCache.h"
#include "framework/core/VHandleStreamVIT.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/PStrings.h"
#include "framework/system/StringLists.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/SystemInfo.h"
#include "platform/TestTempFolder.h"
#include "shell/ProcessContextTable.h"
#include "shell/SchedulerAccounting.h"
#include "shell/TaskUser.h"

namespace debugger {
namespace {

using language::AWatch;
using test::MergedItems;
using test::Numbered;
using test::Rows;
using Labels = std::vector<std::string>;

// The Mac virtual key code of the left Shift key. TearDown releases it, so a test that stops early
// does not leave it held for the next one.
constexpr UInt8 kShiftKeyCode = 56;

// What the hooks answer in these tests.
struct StatisticsFigures {
  // The program's request count. The setTotalRequests hook writes it too, so a test can read back
  // what typing into an item stored.
  UInt64 total = 0;
  // Off by default: a test that wants figures from the web items has to turn it on.
  bool webRunning = false;
  SInt32 hits = 0, seconds = 0, pages = 0, percent = 0, processes = 0, peak = 0;
  // Totals of a whole window, not rates. The items show a third of them per second: 300 requests
  // appear as "100 /s".
  SInt32 windowRequests = 0, windowIn = 0, windowOut = 0;
  // Answered for communication type 10 only; the hook gives 0 for the other types.
  SInt32 calls = 0, micros = 0;
  std::string fileToSend;
};
// Global because the hooks are lambdas without captures and need a fixed place to read from. SetUp
// resets it before each test.
StatisticsFigures gStatFigures;

// Fills the shared hook table with answers taken from gStatFigures at the time of the call, so a
// test may change a figure after installing. A test that empties the table to imitate a program
// without a web server calls this again to go on.
void InstallStatisticsHooks() {
  WatchActivityHooks& h = CurrentWatchActivityHooks();
  h.totalRequests = [] { return gStatFigures.total; };
  h.setTotalRequests = [](UInt64 count) { gStatFigures.total = count; };
  h.windowRequests = [] { return gStatFigures.windowRequests; };
  h.windowBytesReceived = [] { return gStatFigures.windowIn; };
  h.windowBytesSent = [] { return gStatFigures.windowOut; };
  // A single type with figures lets a test show that an item asks for its own index: 10 gets the
  // numbers, 11 gets zeros and shows a dash.
  h.netCallFigures = [](SInt16 type, SInt32* calls, SInt32* micros) {
    *calls = type == 10 ? gStatFigures.calls : 0;
    *micros = type == 10 ? gStatFigures.micros : 0;
  };
  h.webServerRunning = [] { return gStatFigures.webRunning; };
  h.webHitStats = [](SInt32* hits, SInt32* seconds) {
    *hits = gStatFigures.hits;
    *seconds = gStatFigures.seconds;
  };
  h.webCacheStats = [](SInt32* pages, SInt32* percent) {
    *pages = gStatFigures.pages;
    *percent = gStatFigures.percent;
  };
  h.webProcessCounts = [](SInt32* current, SInt32* peak) {
    *current = gStatFigures.processes;
    *peak = gStatFigures.peak;
  };
  h.webFileToSend = [](StringPtr text, SInt16 size) {
    const std::string& f = gStatFigures.fileToSend;
    // Writes a Pascal string. The size counts the length byte as well, so at most size - 1
    // characters are copied: 255 for a 256-byte buffer.
    text[0] = UInt8(std::min<size_t>(f.size(), size_t(size - 1)));
    std::memcpy(text + 1, f.data(), text[0]);
  };
}

// Adds to the watch fixture a clock moved by hand, the statistics' string lists and the activity
// hooks. Much of what it touches is process-wide, so whatever SetUp or a test switches on has to
// be undone in TearDown.
class WatchStatisticsTest : public test::WatchFixture {
 protected:
  // The base fixture comes first, because the resource file opened here must come after the
  // fixture's own to be searched before it.
  void SetUp() override {
    WatchFixture::SetUp();
    // From here on ticks and microseconds move only when a test advances them, which makes the
    // windows and rates below exact.
    platform::SetClock(&clock_);
    clock_.AdvanceTicks(100);
    // The statistics' own lists, in a file searched before the fixture's:
    // 851 and 856 whole, as the application has them.
    using shell::test::MakeStringList;
    // Numbered takes explicit item numbers, so a list may have gaps: 541 has no item 18, and 401
    // has only 27, 28, 29 and 31. A caret in a 401 text marks the place of a figure: "^ pages, ^%
    // full" with 3 and 40 reads "3 pages, 40% full".
    folder_.WriteResourceFile(
        "stats.rsrc",
        {{'STR#', 541,
          MakeStringList(Numbered({{1, "Cache"},
                                   {2, "All hits"},
                                   {3, "Blocks"},
                                   {4, "Tags"},
                                   {5, "Records"},
                                   {6, "Index pages"},
                                   {7, "Transactions"},
                                   {8, "Address tables"},
                                   {9, "Index address tables"},
                                   {10, "Bit tables"},
                                   {11, "Selections"},
                                   {12, "Transaction data"},
                                   {13, "Transaction pages"},
                                   {14, "Transaction indexes"},
                                   {15, "Record hits"},
                                   {16, "Records of "},
                                   {17, "Second hits"},
                                   {19, "Page hits"},
                                   {20, "Addresses of "},
                                   {21, "Index table hits"},
                                   {22, "Allocation hits"},
                                   {23, "Bit table "},
                                   {24, "Selections of "},
                                   {25, "Tags of "},
                                   {26, "Data of "},
                                   {27, "Pages of "},
                                   {28, "blocks"},
                                   {29, "handles"},
                                   {30, "Index of "},
                                   {31, "Index #"},
                                   {32, "Index table of "},
                                   {33, "Index table #"}}))},
         {'STR#', 851,
          MakeStringList(Numbered(MergedItems(test::NodeTitleItems(), {{14, "Client/server"},
                                                                       {15, "Communication"},
                                                                       {16, "Scheduler"},
                                                                       {17, "Web server"},
                                                                       {18, "TCP"}})))},
         {'STR#', 856,
          MakeStringList(
              Numbered(MergedItems(test::InformationLabelItems(), {{11, "File to send"},
                                                                   {15, "Web cache"},
                                                                   {16, "Running for"},
                                                                   {17, "Web hits"},
                                                                   {18, "Web processes"}})))},
         {'STR#', 401,
          MakeStringList(Numbered({{27, "^ pages, ^% full"},
                                   {28, "^ hits (^/s)"},
                                   {29, "Any address"},
                                   {31, "^ now, ^ at most"}}))}});
    statsFile_ = platform::OpenResFileAtPath(folder_.Path("stats.rsrc"), fsRdPerm);
    ASSERT_GT(statsFile_, 0);
    // Lists looked up before this file was opened may be held in the cache; without the reset,
    // labels could still come from the fixture's shorter lists.
    ResetStringListCache();
    // A snapshot is judged by its tick, and this clock has nothing to do with the one an earlier
    // test used, so an old snapshot must not survive into the test.
    ForgetCacheSnapshot();
    // The figures are cleared before the hooks that read them are put in place.
    gStatFigures = StatisticsFigures{};
    InstallStatisticsHooks();
  }
  // Undoes the process-wide changes of SetUp and of the tests, with the base fixture last.
  void TearDown() override {
    CurrentWatchActivityHooks() = WatchActivityHooks{};
    shell::SetTimingStatsEnabled(false);
    platform::sim::SetKeyDown(kShiftKeyCode, false);
    platform::sim::ResetSystemInfo();
    ForgetCacheSnapshot();
    // Only a test that set up a cache pool needs this. The stored records are purged before the
    // limit drops to 0, and lowering it is expected to succeed.
    if (CachePoolIsSetUp()) {
      PurgeTableRecordCache(0);
      EXPECT_EQ(SetCachePoolLimits(0), noErr);
    }
    // The clock is a member of this fixture and dies with it, so the platform must let go of the
    // pointer first.
    platform::SetClock(nullptr);
    WatchFixture::TearDown();
  }
  // A top-level row of a node, expanded.
  SInt32 Node(Rows& rows, SInt32 kind) {
    // The item is freed when this helper returns, so Rows::Add must not depend on the pointer.
    // Tests reach the row's item through rows.Item(row) instead. Expanding the row is what brings
    // in the children.
    std::unique_ptr<AWatch> node(NewWatchOfType(language::kWatchCategory, kind));
    const SInt32 row = rows.Add(node.get());
    rows.SetExpanded(row, true);
    return row;
  }
  // Passes no method frame, as the statistics items are shown here without one, and turns the
  // Pascal string into a std::string for comparing.
  static std::string Value(AWatch* item, SInt32 flags = 0) {
    Str255 text;
    item->GetValueText(text, 256, nullptr, flags);
    return language::test::Str(text);
  }
  static std::string Label(AWatch* item, SInt32 flags = 0) {
    Str255 text;
    item->GetLabel(text, 256, nullptr, flags);
    return language::test::Str(text);
  }

  // Lives as long as the fixture; SetUp hands its address to the platform and TearDown takes it
  // back.
  platform::ManualClock clock_;
  // Stays 0 until the file is opened, and SetUp goes on only with a number above 0.
  SInt16 statsFile_ = 0;
};

// ---- The cache.

TEST_F(WatchStatisticsTest, TheCacheNodesListTheirChildrenAndTheDetailedOnesOnlyWithTiming) {
  // The cache's root node has four children without timing and ten with it. The other nodes are
  // tried without timing only. With kWatchShowNumbers a table appears by number, so "Records of
  // [People]" becomes "Records of [1]".
  struct Case {
    SInt32 kind;
    // The state of the timing statistics when the node is added and expanded.
    bool timing;
    // Passed on when the children's labels are read; the node's own label is read without it.
    SInt32 flags;
    const char* label;
    Labels children;
  } const cases[] = {
      {kWatchKindCache, false, 0, "Cache", {"All hits", "Records", "Index pages", "Transactions"}},
      {kWatchKindCache,
       true,
       0,
       "Cache",
       {"All hits", "Blocks", "Tags", "Records", "Index pages", "Transactions", "Address tables",
        "Index address tables", "Bit tables", "Selections"}},
      {kWatchKindCacheTags, false, 0, "Tags", {"Tags of [People]", "Tags of [Items]"}},
      {kWatchKindCacheRecords,
       false,
       0,
       "Records",
       {"Record hits", "Records of [People]", "Records of [Items]"}},
      {kWatchKindCacheRecords,
       false,
       language::kWatchShowNumbers,
       "Records",
       {"Record hits", "Records of [1]", "Records of [2]"}},
      {kWatchKindCacheIndexPages, false, 0, "Index pages", {"Second hits"}},
      {kWatchKindCacheAddressTables,
       false,
       0,
       "Address tables",
       {"Page hits", "Addresses of [People]", "Addresses of [Items]"}},
      {kWatchKindCacheIndexAddressTables, false, 0, "Index address tables", {"Index table hits"}},
      {kWatchKindCacheBitTables, false, 0, "Bit tables", {"Allocation hits"}},
      {kWatchKindCacheSelections,
       false,
       0,
       "Selections",
       {"Selections of [People]", "Selections of [Items]"}},
      {kWatchKindCacheTransactionsData,
       false,
       0,
       "Transaction data",
       {"Data of [People]", "Data of [Items]"}},
      {kWatchKindCacheTransactionsPages,
       false,
       0,
       "Transaction pages",
       {"Pages of [People]", "Pages of [Items]"}},
      {kWatchKindCacheTransactions,
       false,
       0,
       "Transactions",
       {"Transaction data", "Transaction pages", "Transaction indexes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Has to come before Node, because expanding the row is when the children are chosen.
    shell::SetTimingStatsEnabled(c.timing);
    Rows rows;
    const SInt32 row = Node(rows, c.kind);
    EXPECT_EQ(rows.Label(row), c.label);
    // The lists are compared whole, so the order of the children is fixed here as well as their
    // names.
    EXPECT_EQ(rows.ChildLabels(row, c.flags), c.children);
    EXPECT_EQ(rows.Item(row)->GetIconId(), language::kWatchIconStatistic);
    // The items get their label at insertion and no flags.
    for (SInt32 child : rows.ChildRows(row))
      if (!rows.Item(child)->IsCategory()) {
        EXPECT_TRUE(rows.Record(child).hasLabel);
        EXPECT_EQ(rows.Record(child).flags, 0u);
        EXPECT_FALSE(rows.Item(child)->IsValueEditable(nullptr));
      }
    // Expanded, a refresh walks into the children; collapsed, they go.
    EXPECT_TRUE(rows.Item(row)->Refresh(&rows, row, false));
    rows.SetExpanded(row, false);
    EXPECT_TRUE(rows.ChildRows(row).empty());
  }
}

TEST_F(WatchStatisticsTest, AStructureWithoutTablesHasNoPerTableItems) {
  // Takes away the tables that the per-table items are made from. What remains are the fixed hit
  // ratio items: the records node keeps "Record hits", while the tags node is left empty.
  OpenTableStructures().Clear();
  struct Case {
    SInt32 kind;
    Labels children;
  } const cases[] = {
      {kWatchKindCacheTags, {}},
      {kWatchKindCacheRecords, {"Record hits"}},
      {kWatchKindCacheAddressTables, {"Page hits"}},
      {kWatchKindCacheSelections, {}},
      {kWatchKindCacheTransactionsData, {}},
      {kWatchKindCacheTransactionsPages, {}},
  };
  for (const Case& c : cases) {
    Rows rows;
    EXPECT_EQ(rows.ChildLabels(Node(rows, c.kind)), c.children) << c.kind;
  }
  // An item naming a table that is not there shows no share.
  AW_Cache records(kWatchCacheRecords, 3);
  EXPECT_EQ(Value(&records), "0%");
}

TEST_F(WatchStatisticsTest, AHitRatioWithoutLookupsIsZeroPercent) {
  // The lookup counters are shared by the whole process, so counts from earlier tests would shift
  // the ratios.
  ResetCacheLookupCounters();
  AW_Cache all(kWatchCacheHit, kCacheHitAll);
  AW_Cache records(kWatchCacheHit, kCacheHitRecordCache);
  // With no lookups there is nothing to divide by; the result is a plain "0%", even when details
  // are asked for.
  EXPECT_EQ(Value(&all), "0%");
  EXPECT_EQ(Value(&all, language::kWatchShowNumbers), "0%");
  // One hit and one miss on record addresses and one miss on the allocation table. The overall
  // ratio is 1 of 3, shown as 33%, while the record cache ratio sees only its own two lookups: 1
  // of 2, or 50%.
  CountCacheLookup(kLookupRecordAddress, true);
  CountCacheLookup(kLookupRecordAddress, false);
  CountCacheLookup(kLookupAllocationTable, false);
  struct Case {
    AWatch* item;
    bool timing;
    SInt32 flags;
    const char* value;
  } const cases[] = {
      {&all, false, 0, "33%"},
      {&all, false, language::kWatchShowNumbers, "33%"},  // detail needs timing
      {&all, true, language::kWatchShowNumbers, "1 / 3 (33%)"},
      {&records, true, language::kWatchShowNumbers, "1 / 2 (50%)"},
      {&records, true, 0, "50%"},
  };
  for (const Case& c : cases) {
    // The same two items serve all the cases, so the timing state must be read at display time,
    // not when an item is made.
    shell::SetTimingStatsEnabled(c.timing);
    EXPECT_EQ(Value(c.item, c.flags), c.value) << Label(c.item);
  }
  // Leaves no counts behind for the tests that follow.
  ResetCacheLookupCounters();
}

TEST_F(WatchStatisticsTest, TheSnapshotIsTakenAgainOnlyAfterTwoTicksAndShiftWalksExactly) {
  // The pool needs a limit above 0 before records can be kept in it; here it is 1,048,576 bytes.
  ASSERT_EQ(SetCachePoolLimits(1 << 20), noErr);
  shell::SetTimingStatsEnabled(true);
  AWC_Category records(kWatchKindCacheRecords);
  // The content does not matter, as the test looks only at block counts and sizes.
  const UInt8 image[40] = {};
  const SInt32 flags = language::kWatchShowNumbers;
  // Cuts the block count out of the detailed value by skipping the three characters of "), ". It
  // works only with timing on and the number flag set, since the short form has no such part.
  auto blocks = [&] {
    const std::string v = Value(&records, flags);
    return v.substr(v.find("), ") + 3);
  };

  EXPECT_EQ(blocks(), "0 blocks");
  // The display just above took the snapshot, so this is the tick that the later checks count
  // from.
  const UInt32 taken = CacheSnapshotTick();
  // Stored after the snapshot was taken, so only an exact count can find it yet.
  StoreRecordInCache(1, 1, image, sizeof image);
  // Within 2 ticks the snapshot stands; holding Shift counts the tables.
  clock_.AdvanceTicks(2);
  // The clock stands exactly two ticks after the snapshot, which is still inside the limit, so the
  // new record does not show.
  EXPECT_EQ(blocks(), "0 blocks");
  EXPECT_EQ(CacheSnapshotTick(), taken);
  platform::sim::SetKeyDown(kShiftKeyCode, true);
  EXPECT_EQ(blocks(), "1 blocks");
  // Table 1 is the only one with a cached record, so the sum over all tables must equal that
  // table's own figures.
  EXPECT_EQ(SectionCacheFigures(CacheSection::kRecords, true).bytes,
            TableRecordCacheFigures(1).bytes);
  platform::sim::SetKeyDown(kShiftKeyCode, false);
  // Back to the old count: the exact walk answered its own display but did not replace the
  // snapshot.
  EXPECT_EQ(blocks(), "0 blocks");
  // The third tick takes it again.
  clock_.AdvanceTicks(1);
  EXPECT_EQ(blocks(), "1 blocks");
  // Two ticks and then one make three. The new tick shows that the snapshot really was taken
  // again.
  EXPECT_EQ(CacheSnapshotTick(), taken + 3);
  // The item of the table reads its own structure, whatever the snapshot.
  AW_Cache people(kWatchCacheRecords, 1);
  AW_Cache items(kWatchCacheRecords, 2);
  // The second argument is the table, so this is another record of table 1: People rises to two
  // blocks and Items stays at none.
  StoreRecordInCache(2, 1, image, sizeof image);
  EXPECT_EQ(Value(&people, flags).substr(Value(&people, flags).find("), ") + 3), "2 blocks");
  EXPECT_EQ(Value(&items, flags).substr(Value(&items, flags).find("), ") + 3), "0 blocks");
  // The root sums the sections against the pool's size.
  AWC_Category root(kWatchKindCache);
  const std::string whole = Value(&root);
  EXPECT_NE(whole.find(" / "), std::string::npos) << whole;
  // Only the last nine characters are compared, because the sizes in front of them depend on how
  // the pool lays out its blocks.
  EXPECT_EQ(whole.substr(whole.size() - 9), "1 handles") << whole;
  // The blocks item walks the pool: the two records are in it.
  AW_Cache pool(kWatchCacheBlocks);
  // A lower bound, since the pool may hold blocks other than the two records.
  EXPECT_GE(PoolBlockFigures().blocks, 2);
  EXPECT_NE(Value(&pool, flags).find(" handles"), std::string::npos);
  // Two 40-byte records are far below one percent of a pool of about a million bytes.
  EXPECT_EQ(Value(&pool), "0%");
}

// ---- Server activity.

TEST_F(WatchStatisticsTest, TheActivityNodesAddTheirItemsAsTimingWasWhenInserted) {
  // Each row gives a node, the timing state when it is added, the number of children expected and
  // the labels at the two ends of the list. Without timing, the communication and scheduler nodes
  // have no children at all, and the client/server node has two of its five.
  struct Case {
    SInt32 kind;
    bool timing;
    const char* label;
    size_t count;
    // Null, like the last label, where no children are expected.
    const char* first;
    const char* last;
  } const cases[] = {
      {kWatchKindClientServer, false, "Client/server", 2, "Received Requests",
       "Received Requests by Process"},
      {kWatchKindClientServer, true, "Client/server", 5, "Received Requests", "Sent Bytes"},
      {kWatchKindTimeInCommunication, false, "Communication", 0, nullptr, nullptr},
      {kWatchKindTimeInCommunication, true, "Communication", 35, "Time in: c_Init", "Time in: "},
      {kWatchKindScheduler, false, "Scheduler", 0, nullptr, nullptr},
      {kWatchKindScheduler, true, "Scheduler", 6, "Time in: sch_Sheduler", "Time in: sch_ToolBar"},
      {kWatchKindWebServer, false, "Web server", 5, "File to send", "Web processes"},
      {kWatchKindTcp, false, "TCP", 8, "TCP: input packets", "TCP: output bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Set before Node, which expands the row and so fixes the list of children.
    shell::SetTimingStatsEnabled(c.timing);
    Rows rows;
    const SInt32 row = Node(rows, c.kind);
    EXPECT_EQ(rows.Label(row), c.label);
    const Labels labels = rows.ChildLabels(row);
    ASSERT_EQ(labels.size(), c.count);
    // An empty list has no front or back to read, and its expected labels are null.
    if (c.count == 0) continue;
    EXPECT_EQ(labels.front(), c.first);
    EXPECT_EQ(labels.back(), c.last);
    // Fixed children: expanding again adds nothing, collapsing keeps them.
    rows.SetExpanded(row, false);
    rows.SetExpanded(row, true);
    EXPECT_EQ(rows.ChildLabels(row).size(), c.count);
  }
  // Switching afterwards changes nothing until the rows are made again.
  shell::SetTimingStatsEnabled(false);
  Rows rows;
  const SInt32 row = Node(rows, kWatchKindClientServer);
  shell::SetTimingStatsEnabled(true);
  // The row was made with timing off. If a refresh chose the children anew, there would now be
  // five, not two.
  rows.Refresh(row);
  EXPECT_EQ(rows.ChildLabels(row).size(), 2u);
}

TEST_F(WatchStatisticsTest, ASavedListHoldingTheClientServerNodeShowsTheTwoCountsWithTimingOff) {
  shell::SetTimingStatsEnabled(true);
  // Made while timing is on, when the node would show five items.
  std::unique_ptr<AWatch> node(NewWatchOfType(language::kWatchCategory, kWatchKindClientServer));
  Handle block = nullptr;
  ASSERT_NO_FATAL_FAILURE(test::SaveWatchList({node.get()}, 2, &block));

  // Switched off between writing and reading. The two labels at the end show that the children
  // follow the state at reading time and are not fixed by the saved entry.
  shell::SetTimingStatsEnabled(false);
  VHandleStreamVIT in;
  in.SetHandle(block);
  // The header has to be read before the first entry, since the entries follow it in the stream.
  ASSERT_EQ(in.ReadHeader(), 0);
  AWatch* read = nullptr;
  UInt32 flags = 0;
  ASSERT_TRUE(ReadWatchListEntry(&in, &read, &flags));
  // The entry read back belongs to the caller.
  std::unique_ptr<AWatch> owned(read);
  Rows rows;
  const SInt32 row = rows.Add(read);
  EXPECT_EQ(rows.ChildLabels(row), (Labels{"Received Requests", "Received Requests by Process"}));
}

TEST_F(WatchStatisticsTest, TheWebItemsShowADashWhileTheWebServerDoesNotRun) {
  // The file to send is left out: it has no dash and is checked by itself further down.
  const std::vector<SInt32> types = {kWatchWebCache, kWatchWebElapsed, kWatchWebNumHits,
                                     kWatchWebRunningTasks};
  // Figures other than zero, so a dash can come only from the server not running and not from an
  // empty count.
  gStatFigures.pages = 3;
  gStatFigures.percent = 40;
  gStatFigures.seconds = 75;
  gStatFigures.processes = 2;
  gStatFigures.peak = 5;
  for (SInt32 type : types) {
    std::unique_ptr<AWatch> item(NewWatchOfType(type, 0));
    EXPECT_EQ(Value(item.get()), "-") << type;
  }
  // Without hooks (a program without a web server) the same.
  CurrentWatchActivityHooks() = WatchActivityHooks{};
  for (SInt32 type : types) {
    std::unique_ptr<AWatch> item(NewWatchOfType(type, 0));
    EXPECT_EQ(Value(item.get()), "-") << type;
  }
  std::unique_ptr<AWatch> file(NewWatchOfType(kWatchWebFileToSend, 0));
  // Without a hook to ask, the file item shows an empty text where the others show a dash.
  EXPECT_EQ(Value(file.get()), "");

  // The hooks were emptied above, so they are put back before the running server is tried. The
  // page and process figures set at the start still stand.
  InstallStatisticsHooks();
  gStatFigures.webRunning = true;
  gStatFigures.fileToSend = "/pages/index.html";
  struct Case {
    SInt32 type;
    const char* value;
  } const running[] = {
      {kWatchWebCache, "3 pages, 40% full"},
      {kWatchWebRunningTasks, "2 now, 5 at most"},
      {kWatchWebFileToSend, "/pages/index.html"},
  };
  for (const Case& c : running) {
    std::unique_ptr<AWatch> item(NewWatchOfType(c.type, 0));
    EXPECT_EQ(Value(item.get()), c.value) << c.type;
  }
  Str255 elapsed;
  // The expected text comes from the same time formatter, given the 75 seconds set above, so the
  // test does not depend on how times are written.
  TimeToText(75, elapsed, 1);
  std::unique_ptr<AWatch> since(NewWatchOfType(kWatchWebElapsed, 0));
  EXPECT_EQ(Value(since.get()), language::test::Str(elapsed));
}

TEST_F(WatchStatisticsTest, TheWebHitsRateShowsFromTheSecondDisplay) {
  gStatFigures.webRunning = true;
  gStatFigures.hits = 100;
  // Two items of one type, to show that each remembers its own last reading.
  AWatchWebNumHits first, second;
  // The rate is the hits gained, times 60 ticks, divided by the ticks passed. From 100 to 160 in
  // 60 ticks gives 60/s; from 160 to 190 in 30 ticks gives 60/s again; from 190 to 250 in 120
  // ticks gives 30/s.
  struct Case {
    UInt32 ticks;  // before the display
    SInt32 hits;
    AWatch* item;
    const char* value;
  } const cases[] = {
      {0, 100, &first, "-"},  // no reading yet
      {0, 100, &first, "-"},  // the tick did not move
      {60, 160, &first, "160 hits (60/s)"},
      {30, 190, &first, "190 hits (60/s)"},  // under a second still gives a rate
      {0, 190, &second, "-"},                // each row keeps its own reading
      {120, 250, &second, "250 hits (30/s)"},
  };
  for (const Case& c : cases) {
    // Clock and hits are both set before the display, because the display itself takes the reading
    // that the next one is measured against.
    clock_.AdvanceTicks(c.ticks);
    gStatFigures.hits = c.hits;
    EXPECT_EQ(Value(c.item), c.value);
  }
  // Stopped: a dash, and the reading still taken.
  gStatFigures.webRunning = false;
  EXPECT_EQ(Value(&first), "-");
}

TEST_F(WatchStatisticsTest, TypingIntoTheRequestCountsSetsThem) {
  shell::taskuser* process = shell::CurrentProcessRecord();
  // Stops the test here, as the record is used through this pointer below.
  ASSERT_NE(process, nullptr);
  // The rows run in order on shared counts, so the last two columns give the state after each row
  // and not just what that row changed. Typing 56 into the own count leaves the program's 1234
  // alone. Text without digits is accepted as 0, and spaces between digits are skipped.
  struct Case {
    // 0 is the program's count and -1 the running process's own. Index 3 names neither and is
    // refused.
    SInt16 index;
    const char* typed;
    bool accepted;
    UInt64 program;
    UInt64 own;
  } const cases[] = {
      {0, "1234", true, 1234, 0},
      {-1, "56", true, 1234, 56},
      {-1, "no digits", true, 1234, 0},
      {0, "abc", true, 0, 0},
      {0, "-7", true, UInt64(SInt64(-7)), 0},  // sign-extended
      {0, "1 000 000", true, 1000000, 0},
      {3, "9", false, 1000000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    AWatchRequestNumberCS item(c.index);
    // Holds for index 3 as well: the refusal comes from SetValueFromText, not from the item being
    // closed to editing.
    EXPECT_TRUE(item.IsValueEditable(nullptr));
    Str255 text;
    MakePString(c.typed, text, SInt16(std::strlen(c.typed)));
    EXPECT_EQ(item.SetValueFromText(text, nullptr), c.accepted);
    // Checked after a refusal too, where both counts must be unchanged.
    EXPECT_EQ(gStatFigures.total, c.program);
    EXPECT_EQ(process->requestCount, c.own);
  }
  AWatchRequestNumberCS all(0), own(-1);
  // The last accepted entry for the own count left it at 0, which is shown as a dash.
  EXPECT_EQ(Value(&own), "-");
  process->requestCount = 42;
  EXPECT_EQ(Value(&own), "42");
  gStatFigures.total = 1234567;
  EXPECT_EQ(Value(&all), "1 234 567");
  EXPECT_EQ(Label(&all), "Received Requests");
  EXPECT_EQ(Label(&own), "Received Requests by Process");
  // No way to set the program's count: refused.
  CurrentWatchActivityHooks().setTotalRequests = nullptr;
  // The octal escape ends after three digits, so the literal is the length byte 1 followed by the
  // character 3: a valid number. The refusal is therefore due to the missing hook.
  EXPECT_FALSE(all.SetValueFromText(reinterpret_cast<const UInt8*>("\0013"), nullptr));
}

TEST_F(WatchStatisticsTest, TheWindowFiguresArePerSecondAndZeroIsADash) {
  // The figures cover a window of three seconds and are divided by 3: 30000 bytes show as "10 000
  // /s", while 2 bytes come to 0 and give the dash.
  struct Case {
    SInt32 type;
    SInt16 index;
    // Runs just before its row is displayed. What it sets stays for the rows after it.
    std::function<void()> set;
    const char* value;
  } const cases[] = {
      {kWatchRequestsPerSecond, 0, [] {}, "-"},
      {kWatchRequestsPerSecond, 0, [] { gStatFigures.windowRequests = 300; }, "100 /s"},
      {kWatchBytesReceived, 0, [] { gStatFigures.windowIn = 30000; }, "10 000 /s"},
      {kWatchBytesSent, 0, [] { gStatFigures.windowOut = 2; }, "-"},  // under one a second
      {kWatchTimeInComm, 10, [] {}, "-"},
      {kWatchTimeInComm, 10,
       [] {
         // 30 calls over the window are 10 a second, and 90000 microseconds are 30000 a second,
         // shown as "30 ms/s (10 calls)". Type 11 still shows a dash afterwards, because the hook
         // answers for type 10 alone.
         gStatFigures.calls = 30;
         gStatFigures.micros = 90000;
       },
       "30 ms/s (10 calls)"},
      {kWatchTimeInComm, 11, [] {}, "-"},
      {kWatchSchedulerTime, 1, [] {}, "-"},
  };
  for (const Case& c : cases) {
    c.set();
    AWatchActivityItem item(c.type, c.index);
    EXPECT_EQ(Value(&item), c.value) << Label(&item);
  }
}

TEST_F(WatchStatisticsTest, TheSchedulerItemsReadThePublishedWindow) {
  // Turned on before the interval starts, so that its time is counted.
  shell::SetTimingStatsEnabled(true);
  // One process interval of 1.5 s inside a window that then closes.
  shell::AccountSchedulerTime(shell::kSchedulerCodeProcess);
  // The only time charged to the process code. Spread over three seconds it is 500 ms a second,
  // and the single call comes to 0 a second.
  clock_.AdvanceMicroseconds(1500000);
  (void)shell::EndSchedulerTime();
  // Together with the interval this makes 3.1 seconds, enough to pass the end of the window.
  clock_.AdvanceMicroseconds(1600000);
  // The window closes when time is next accounted. Without this call the item would have no
  // finished window to read.
  shell::AccountSchedulerTime(shell::kSchedulerCodeProcess);
  AWatchActivityItem process(kWatchSchedulerTime, shell::kSchedulerCodeProcess);
  EXPECT_EQ(Label(&process), "Time in: sch_Process");
  EXPECT_EQ(Value(&process), "500 ms/s (0 calls)");
}

TEST_F(WatchStatisticsTest, TheTcpCountersShowADashAtZero) {
  const std::string dir = platform::test::MakeTempFolder("statsdev");
  // The path leads to no file, so each of the counters reads as zero and shows the dash.
  platform::sim::SetNetInterfaceCountersPath(dir + "/missing");
  for (SInt16 counter = 0; counter < kWatchTcpCounters; ++counter) {
    AWatchActivityItem item(kWatchTcpStats, counter);
    EXPECT_EQ(Value(&item), "-") << Label(&item);
  }
  // Two heading lines, then one interface in the layout of the Linux network device table: eight
  // received figures (51000 bytes, 410 packets, 0 errors) and eight sent ones. The unnamed stream
  // closes at the end of the statement, so the text is on disk before the counters read it.
  std::ofstream(dir + "/dev")
      << "head\nhead\n  eth0: 51000 410 0 0 0 0 0 0 21000 310 0 0 0 0 0 0\n";
  platform::sim::SetNetInterfaceCountersPath(dir + "/dev");
  AWatchActivityItem bytes(kWatchTcpStats, platform::kNetCounterInputBytes);
  AWatchActivityItem errors(kWatchTcpStats, platform::kNetCounterInputErrors);
  EXPECT_EQ(Value(&bytes), "51 000 /s");
  EXPECT_EQ(Value(&errors), "-");
  EXPECT_EQ(Label(&bytes), "TCP: input bytes");
  platform::test::RemoveTempFolder(dir);
}

TEST_F(WatchStatisticsTest, ItemsOfOneTypeAreTheSameKindWhateverTheirIndex) {
  // Activity and request items are compared by type alone, so indexes 3 and 20 of one type match.
  // Cache items must agree in both type and number.
  struct Case {
    // Functions rather than ready items: each case makes its pair only when its turn comes, and
    // the loop owns and frees both.
    std::function<AWatch*()> a, b;
    bool same;
  } const cases[] = {
      {[] { return new AWatchActivityItem(kWatchTimeInComm, 3); },
       [] { return new AWatchActivityItem(kWatchTimeInComm, 20); }, true},
      {[] { return new AWatchActivityItem(kWatchTimeInComm, 3); },
       [] { return new AWatchActivityItem(kWatchSchedulerTime, 3); }, false},
      {[] { return new AWatchRequestNumberCS(0); }, [] { return new AWatchRequestNumberCS(-1); },
       true},
      {[] { return new AWatchActivityItem(kWatchTcpStats, 0); },
       [] { return new AWatchActivityItem(kWatchTcpStats, 7); }, true},
      // Cache items are told apart by their number.
      {[] { return new AW_Cache(kWatchCacheRecords, 1); },
       [] { return new AW_Cache(kWatchCacheRecords, 2); }, false},
      {[] { return new AW_Cache(kWatchCacheHit, 2); },
       [] { return new AW_Cache(kWatchCacheHit, 2); }, true},
      {[] { return new AW_Cache(kWatchCacheRecords, 1); },
       [] { return new AW_Cache(kWatchCacheTags, 1); }, false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<AWatch> a(c.a()), b(c.b());
    EXPECT_EQ(a->IsSameKind(b.get()), c.same) << Label(a.get()) << " / " << Label(b.get());
  }
}

TEST_F(WatchStatisticsTest, EveryStatisticsTypeReadsBackWithItsNumberAndAListReadsWhole) {
  // Owns the items for the whole test, as each is compared with its copy after the reading. The
  // table number, type % 7 + 1, lies between 1 and 7: it is never 0 and differs between
  // neighbouring types, so a lost or mixed-up number would show.
  std::vector<std::unique_ptr<AWatch>> written;
  // The blocks and transaction indexes items hold no number.
  for (SInt32 type = kWatchCacheTags; type <= kWatchCacheTransactionsIndexes; ++type)
    written.emplace_back(
        new AW_Cache(type, type == kWatchCacheHit ? 4
                           : type == kWatchCacheBlocks || type == kWatchCacheTransactionsIndexes
                               ? 0
                               : type % 7 + 1));
  for (SInt32 type : {25, 42, 43, 44, 48, 49, 50, 51})
    written.emplace_back(NewWatchOfType(type, 0));
  // The request item and the three after it carry an index other than 0, so one dropped on the way
  // through the stream would be noticed.
  written.emplace_back(new AWatchRequestNumberCS(-1));
  written.emplace_back(new AWatchActivityItem(kWatchTimeInComm, 33));
  written.emplace_back(new AWatchActivityItem(kWatchSchedulerTime, 5));
  written.emplace_back(new AWatchActivityItem(kWatchTcpStats, 6));
  // Takes in each kind from the cache root to TCP, and so relies on these kinds being numbered
  // without gaps.
  for (SInt32 kind = kWatchKindCache; kind <= kWatchKindTcp; ++kind)
    written.emplace_back(NewWatchOfType(language::kWatchCategory, kind));

  // Plain pointers for the saving helper; the items themselves stay with the list above.
  std::vector<AWatch*> items;
  for (const auto& item : written) items.push_back(item.get());
  Handle block = nullptr;
  ASSERT_NO_FATAL_FAILURE(test::SaveWatchList(items, 0, &block));
  VHandleStreamVIT in;
  in.SetHandle(block);
  ASSERT_EQ(in.ReadHeader(), 0);
  // Entries come back in the order they were written, so walking the written items pairs each with
  // its copy.
  for (const auto& before : written) {
    AWatch* read = nullptr;
    UInt32 flags = 0;
    ASSERT_TRUE(ReadWatchListEntry(&in, &read, &flags)) << Label(before.get());
    std::unique_ptr<AWatch> after(read);
    EXPECT_EQ(after->Type(), before->Type());
    const AWatch& afterWatch = *after;
    const AWatch& beforeWatch = *before;
    // Applied to references to a class with virtual methods, typeid gives the actual class. This
    // catches an item that came back with the right type number but as another class.
    EXPECT_EQ(typeid(afterWatch), typeid(beforeWatch));
    EXPECT_TRUE(after->IsSameKind(before.get())) << Label(before.get());
    // Read with numbers on, so that a table's number shows in the label and is compared too.
    EXPECT_EQ(Label(after.get(), language::kWatchShowNumbers),
              Label(before.get(), language::kWatchShowNumbers));
    // Only cache items have this number; for the others the cast gives null and the check is
    // passed over.
    if (auto* a = dynamic_cast<AW_Cache*>(after.get())) {
      EXPECT_EQ(a->Number(), static_cast<AW_Cache*>(before.get())->Number());
    }
    if (auto* a = dynamic_cast<AWatchActivityItem*>(after.get())) {
      EXPECT_EQ(a->Index(), static_cast<AWatchActivityItem*>(before.get())->Index());
    }
  }
  AWatch* end = nullptr;
  UInt32 flags = 0;
  EXPECT_FALSE(ReadWatchListEntry(&in, &end, &flags));
  // The last read found no entry, and the position stands at the end: no item read too few bytes
  // or too many.
  EXPECT_EQ(in.GetPosition(), in.GetCount());
  // 33 and 51 keep their classes' types.
  std::unique_ptr<AWatch> tables(NewWatchOfType(33, 0)), tasks(NewWatchOfType(51, 0));
  EXPECT_EQ(tables->Type(), kWatchCacheAddressTables);
  EXPECT_EQ(tasks->Type(), kWatchWebRunningTasks);
  // An unknown type, or an unknown category kind as in the next line, gives null and not some
  // default item.
  EXPECT_EQ(NewWatchOfType(54, 0), nullptr);
  EXPECT_EQ(NewWatchOfType(language::kWatchCategory, 30), nullptr);
}

TEST_F(WatchStatisticsTest, ATableNumberedCacheItemIsTwoBytesOnTheStream) {
  // type, 16-bit table number; then the next item starts.
  VHandleStreamVIT out;
  // The address tables type stands for the items that belong to a table; 5 is the table number.
  AW_Cache tags(kWatchCacheAddressTables, 5);
  AWatchActivityItem calls(kWatchTimeInComm, 2);
  ASSERT_EQ(WriteWatch(&tags, &out), 0);
  // Four bytes of type and two of table number. No header was written, so the count starts at 0.
  EXPECT_EQ(out.GetCount(), 4 + 2);
  ASSERT_EQ(WriteWatch(&calls, &out), 0);
  // An activity item takes the same six bytes, four for the type and two for the index, which
  // brings the stream to 12.
  EXPECT_EQ(out.GetCount(), 6 + 4 + 2);
  // A hit ratio item writes its number in four bytes, not two, so it adds eight and the total is
  // 20. Code that reads the stream must tell these two forms apart by the type, or each later item
  // would start at the wrong place.
  AW_Cache hit(kWatchCacheHit, 3);
  ASSERT_EQ(WriteWatch(&hit, &out), 0);
  EXPECT_EQ(out.GetCount(), 12 + 4 + 4);
}

}  // namespace
}  // namespace debugger
