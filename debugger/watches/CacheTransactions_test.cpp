// The transactions node of the cache over the real engine: a data file, the
// transaction layer and a process inside a transaction.
#include <gtest/gtest.h>

#include <string>

#include "debugger/watches/AWatchCacheItems.h"
#include "engine/data/DataAllocation.h"
#include "engine/data/txn/TransactionTestSupport.h"
#include "language/core/WatchItems.h"
#include "shell/SchedulerAccounting.h"

namespace debugger {
namespace {

class CacheTransactionsTest : public txntest::TransactionTest {
 protected:
  void SetUp() override {
    TransactionTest::SetUp();
    ForgetCacheSnapshot();
    shell::SetTimingStatsEnabled(true);
  }
  void TearDown() override {
    shell::SetTimingStatsEnabled(false);
    ForgetCacheSnapshot();
    TransactionTest::TearDown();
  }
  // The block count of a detailed value ("bytes (n%), blocks ...").
  static SInt32 Blocks(language::AWatch* item) {
    Str255 text;
    item->GetValueText(text, 256, nullptr, language::kWatchShowNumbers);
    const std::string v(reinterpret_cast<const char*>(text + 1), text[0]);
    const size_t at = v.find("), ");
    return at == std::string::npos ? -1 : std::stoi(v.substr(at + 3));
  }
};

TEST_F(CacheTransactionsTest, TheTransactionsNodeSumsTheBlocksOfAProcesssTransaction) {
  const SInt32 stored = SaveNew(1, "before");
  AWC_Category transactions(kWatchKindCacheTransactions);
  AW_Cache data(kWatchCacheTransactionsData, people_);
  AW_Cache pages(kWatchCacheTransactionsPages, people_);
  EXPECT_EQ(Blocks(&transactions), 0);

  ASSERT_EQ(StartTransaction(), noErr);
  SaveNew(2, "new one");
  SaveNew(3, "new two");
  ASSERT_EQ(Change(stored, 4, "changed"), noErr);
  // Three copies (two made, one changed); a page and a block in each of the
  // two address tables.
  const TransactionCacheFigures figures = GetTransactionCacheFigures(people_);
  EXPECT_EQ(figures.data.blocks, 3);
  EXPECT_EQ(figures.pages.blocks, 4);
  EXPECT_EQ(Blocks(&data), 3);
  EXPECT_EQ(Blocks(&pages), 4);
  // The node: from the snapshot by block kind, and exactly, the same sum.
  ForgetCacheSnapshot();
  EXPECT_EQ(Blocks(&transactions), 7);
  const CacheFigures snapshot = SectionCacheFigures(CacheSection::kTransactionData, false);
  const CacheFigures exact = SectionCacheFigures(CacheSection::kTransactionData, true);
  EXPECT_EQ(snapshot.blocks, exact.blocks);
  EXPECT_EQ(snapshot.bytes, exact.bytes);
  EXPECT_EQ(SectionCacheFigures(CacheSection::kTransactionPages, false).bytes,
            SectionCacheFigures(CacheSection::kTransactionPages, true).bytes);
  // Another table holds nothing of it.
  AW_Cache other(kWatchCacheTransactionsData, SInt16(people_ + 1));
  EXPECT_EQ(Blocks(&other), 0);

  ASSERT_EQ(ValidateTransaction(), noErr);
  ForgetCacheSnapshot();
  EXPECT_EQ(Blocks(&transactions), 0);
  EXPECT_EQ(Blocks(&data), 0);
}

TEST_F(CacheTransactionsTest, TheExactSumsAgreeWithTheSnapshotWhereTheEngineKeepsTheBlocks) {
  for (SInt32 id = 1; id <= 20; ++id) SaveNew(id, std::string(size_t(id) * 10, 'x'));
  ASSERT_EQ(StartTransaction(), noErr);
  SaveNew(99, "inside");
  ForgetCacheSnapshot();
  struct Case {
    CacheSection section;
    const char* name;
  } const cases[] = {
      {CacheSection::kAddressTables, "record address tables"},
      {CacheSection::kBitTables, "bit tables"},
      {CacheSection::kTransactionData, "transaction data"},
      {CacheSection::kTransactionPages, "transaction pages"},
  };
  for (const Case& c : cases) {
    const CacheFigures snapshot = SectionCacheFigures(c.section, false);
    const CacheFigures exact = SectionCacheFigures(c.section, true);
    EXPECT_EQ(exact.blocks, snapshot.blocks) << c.name;
    EXPECT_EQ(exact.bytes, snapshot.bytes) << c.name;
  }
  EXPECT_GT(SectionCacheFigures(CacheSection::kAddressTables, true).blocks, 0);
  EXPECT_GT(SectionCacheFigures(CacheSection::kBitTables, true).blocks, 0);
  // The bit tables node lists one item per bit table after its hit ratio.
  struct Rows : language::AWatchRows {
    SInt32 InsertRow(SInt32, SInt32, language::AWatch*) override { return ++rows; }
    void DeleteChildren(SInt32) override {}
    SInt32 FirstChild(SInt32) override { return -1; }
    SInt32 NextSibling(SInt32) override { return -1; }
    bool IsExpanded(SInt32) override { return true; }
    void SetExpanded(SInt32, bool) override {}
    UInt32 GetRowFlags(SInt32) override { return 0; }
    void SetRowFlags(SInt32, UInt32) override {}
    language::MethodFrame* Frame() override { return nullptr; }
    bool SortsByName() override { return false; }
    SInt32 rows = 0;
  } rows;
  AWC_Category bitTables(kWatchKindCacheBitTables);
  bitTables.RebuildChildren(&rows, 0);
  EXPECT_EQ(rows.rows, 1 + SInt32(GetBitTableFigures().size()));
  ASSERT_EQ(CancelTransaction(), noErr);
}

}  // namespace
}  // namespace debugger
