/*
 * Keeps in one global state which process holds which record, as sparse pages of signed entries
 * found by plain division. A lock makes the page it needs; an unlock or a process's release passes
 * an emptied page to FreePage, which may keep it for MakePage to hand out again. Two counts shadow
 * the entries, one per page and one per table, and whatever changes an entry must move both, since
 * they decide when a page goes and what the totals say. AllocateRecordLockTables has to size a
 * table before its ordinary records can be locked.
 */
#include "engine/data/locks/RecordLocks.h"

#include <array>
#include <memory>
#include <vector>

#include "engine/data/TableGlobals.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/locks/ResetForTests.h"
#include "framework/system/ByteOperations.h"

namespace {

// A page's entries and how many of them are in use, so an unlock knows the
// page is empty without looking at all of them.
struct LockPage {
  std::array<SInt16, kLockPageEntries> entries{};
  SInt32 used = 0;
};

struct TableLocks {
  std::vector<std::unique_ptr<LockPage>> pages;  // one per 512 record numbers
  SInt32 locked = 0;                             // entries in use, all pages
  SInt16 word = -1;                              // the table word
};

struct RecordLockState {
  std::vector<TableLocks> tables;                 // [table - 1]
  TransactionLockHook transactionHook = nullptr;  // set while a transaction runs
  // A page freed empty (all zero), kept for the next page made: one record
  // locked and let go after another would otherwise make and free a page
  // each time.
  std::unique_ptr<LockPage> spare;
};

RecordLockState gState;

RecordLockState& LockState() { return gState; }

// The pointer goes into the tables vector, so it must not be kept across a call that resizes or
// clears that vector.
TableLocks* LocksOf(SInt16 table) {
  if (table < 1 || size_t(table) > LockState().tables.size()) return nullptr;
  return &LockState().tables[size_t(table - 1)];
}

// The entry of a record, or null when its page does not exist.
SInt16* EntryOf(TableLocks& t, SInt32 record) {
  // Record 1500 is entry 476 of page 2. Callers turn ~record back or refuse negatives first, as a
  // negative number would index wrongly.
  size_t page = size_t(record / kLockPageEntries);
  if (page >= t.pages.size() || !t.pages[page]) return nullptr;
  return &t.pages[page]->entries[size_t(record % kLockPageEntries)];
}

// The page must be all zero with used at 0, because MakePage hands the spare out without clearing
// it. The argument is the table's own slot, which ends up null whether the page was kept or
// deleted.
void FreePage(std::unique_ptr<LockPage>& page) {
  if (!LockState().spare) LockState().spare = std::move(page);
  page.reset();
}

std::unique_ptr<LockPage> MakePage() {
  if (LockState().spare) return std::move(LockState().spare);
  return std::make_unique<LockPage>();
}

}  // namespace

void AllocateRecordLockTables(SInt16 firstTable) {
  if (firstTable < 1) firstTable = 1;
  SInt32 count = DataTableCount();
  LockState().tables.resize(size_t(count > 0 ? count : 0));
  for (SInt32 table = firstTable; table <= count; ++table) {
    TableLocks& t = LockState().tables[size_t(table - 1)];
    t.pages.clear();
    t.locked = 0;
    t.word = -1;
    SInt32 slots = RecordSlotCount(SInt16(table));
    // Rounds up: 2,000 slots give 2511 / 512 = 4 page pointers, all null.
    t.pages.resize(size_t((slots + kLockPageEntries - 1) / kLockPageEntries));
  }
}

void EmptyRecordLockTables() { LockState().tables.clear(); }

SInt16 GetRecordLockTableWord(SInt16 table) {
  const TableLocks* t = LocksOf(table);
  return t ? t->word : SInt16(-1);
}

bool SetRecordLockTableWord(SInt16 table, SInt16 value) {
  TableLocks* t = LocksOf(table);
  if (!t) return false;
  t->word = value;
  return true;
}

bool LockRecordForProcess(SInt16 table, SInt32 record) {
  bool secondKind = record < 0;
  if (secondKind) record = ~record;
  // Comes before the table check, so such a number answers true for whatever table is named, and
  // leaves no entry.
  if (record >= kFirstTransactionRecord) return true;
  TableLocks* t = LocksOf(table);
  if (!t || record >= kMaxRecordNumbers) return false;
  SInt16 process = EngineProcessNumber();
  size_t page = size_t(record / kLockPageEntries);
  // Records may be added after the sizing: record 4095 falls in page 7, so a table sized with 4
  // pointers grows to 8.
  if (page >= t->pages.size()) t->pages.resize(page + 1);
  if (!t->pages[page]) t->pages[page] = MakePage();
  LockPage& p = *t->pages[page];
  SInt16& entry = p.entries[size_t(record % kLockPageEntries)];
  if (entry == 0) {
    entry = secondKind ? SInt16(-process) : process;
    ++p.used;
    ++t->locked;
    return true;
  }
  // A repeated lock changes nothing: the entry keeps its first kind and no depth is counted, so
  // one unlock of that first kind releases it.
  return entry == process || entry == -process;
}

void UnlockRecordForProcess(SInt32 record, SInt16 table) {
  bool secondKind = record < 0;
  if (secondKind) record = ~record;
  TableLocks* t = LocksOf(table);
  if (!t || record >= kMaxRecordNumbers) return;
  SInt16* entry = EntryOf(*t, record);
  SInt16 process = EngineProcessNumber();
  if (!entry || *entry != (secondKind ? -process : process)) return;
  // Asked only once the lock is known to be the caller's own, so a stray unlock never reaches the
  // hook.
  if (LockState().transactionHook && LockState().transactionHook(table, record)) return;
  *entry = 0;
  --t->locked;
  std::unique_ptr<LockPage>& page = t->pages[size_t(record / kLockPageEntries)];
  if (--page->used == 0) FreePage(page);
}

SInt16 GetRecordLockOwner(SInt16 table, SInt32 record) {
  TableLocks* t = LocksOf(table);
  if (!t || record < 0 || record >= kMaxRecordNumbers) return 0;
  SInt16* entry = EntryOf(*t, record);
  if (!entry) return 0;
  return *entry < 0 ? SInt16(-*entry) : *entry;
}

SInt32 CountLockedRecords(SInt16 table, SInt16 process, SInt16 mode) {
  TableLocks* t = LocksOf(table);
  if (!t) return 0;
  if (process == 0) return t->locked;
  SInt32 own = 0;
  for (const auto& page : t->pages) {
    if (!page) continue;
    for (SInt16 e : page->entries)
      if (e == process || e == -process) ++own;
  }
  // Every entry in use that is not the process's own belongs to another, so with 5 locked and 3
  // own, mode 0 gives 2.
  return mode == 1 ? own : t->locked - own;
}

void ReleaseProcessRecordLocks(SInt16 table, SInt16 process) {
  if (process == 0) return;
  SInt16 first = table, last = table;
  if (table == 0) {
    first = 1;
    last = SInt16(LockState().tables.size());
  }
  for (SInt16 n = first; n <= last; ++n) {
    TableLocks* t = LocksOf(n);
    if (!t) continue;
    for (auto& page : t->pages) {
      if (!page) continue;
      // The transaction hook is not asked here, so records it would keep locked are released too.
      ClearProcessMarks(page->entries.data(), kLockPageEntries, process);
      SInt32 after = 0;
      for (SInt16 e : page->entries) after += e != 0;
      // The page is recounted after the clearing, and the drop from its old count is what the
      // table loses: 4 in use before and 1 after takes 3 off.
      t->locked -= page->used - after;
      page->used = after;
      if (after == 0) FreePage(page);
    }
  }
}

void SetTransactionLockHook(TransactionLockHook hook) { LockState().transactionHook = hook; }

SInt32 CountRecordLockPages(SInt16 table) {
  TableLocks* t = LocksOf(table);
  if (!t) return 0;
  SInt32 n = 0;
  for (const auto& page : t->pages) n += page != nullptr;
  return n;
}

namespace engine_locks {
// Unlike EmptyRecordLockTables, this also drops the transaction hook and the spare page.
void ResetForTests() { LockState() = RecordLockState{}; }
}  // namespace engine_locks
