#include "engine/index/sets/TransactionFollowers.h"

#include <map>
#include <set>
#include <utility>

#include "engine/data/TableGlobals.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/records/TableState.h"
#include "engine/index/namedsel/NamedSelection.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sets/NamedSet.h"

namespace {

// The map of the validation being followed; the renumbering calls take a
// plain function, and nothing yields while it is set.
const std::map<std::pair<SInt16, SInt32>, SInt32>* gFinals = nullptr;

SInt32 FinalNumber(SInt16 table, SInt32 record) {
  if (!gFinals) return -1;
  auto it = gFinals->find({table, record});
  // A transaction number without a final one was deleted inside the
  // transaction: it leaves.
  return it == gFinals->end() ? -1 : it->second;
}

SInt32 NoNumber(SInt16, SInt32) { return -1; }

// The running process's own named selections (the shared ones may hold
// another process's transaction numbers, which this map does not name).
void FollowInNamedSelections(SInt32 (*finalNumber)(SInt16, SInt32)) {
  for (auto& entry : NamedSelectionList(EngineProcessNumber()))
    IgnoreError(RenumberHeldTransactionRecords(&entry->records, finalNumber),
                "the validation is done; a selection that cannot follow keeps its numbers");
}

}  // namespace

void FollowValidatedTransaction(const std::vector<TransactionRenumbering>& map) {
  std::map<std::pair<SInt16, SInt32>, SInt32> finals;
  std::set<SInt16> tables;
  for (const TransactionRenumbering& m : map) {
    finals[{m.table, m.transactionNumber}] = m.finalNumber;
    tables.insert(m.table);
  }
  gFinals = &finals;
  for (SInt16 table : tables)
    IgnoreError(RenumberTransactionRecords(table, FinalNumber),
                "the validation is done; a selection that cannot follow keeps its numbers");
  FollowInNamedSelections(FinalNumber);
  IgnoreError(ApplyTransactionSets(FinalNumber),
              "the validation is done; a set that cannot follow keeps its numbers");
  gFinals = nullptr;
}

void ForgetCancelledTransaction(SInt16 process) {
  if (process != EngineProcessNumber()) return;
  TableContextBlock& block = CurrentTableContexts();
  for (SInt16 t = 1; t <= kMaxTableContexts; ++t)
    if (block.tables[size_t(t - 1)])
      IgnoreError(RenumberTransactionRecords(t, NoNumber),
                  "the validation is done; a selection that cannot follow keeps its numbers");
  FollowInNamedSelections(NoNumber);
  DisposeTransactionSets(process);
}
