// The transactions node of the cache over the real engine: a data file, the
// transaction layer and a process inside a transaction.
#include <gtest/gtest.h>

#include <string>

#include "debugger/watches/AWatchCacheItems.h"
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

}  // namespace
}  // namespace debugger
