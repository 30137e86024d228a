// A transaction's address table for one table: which records the running
// transaction holds its own version of. Each table has two: one for the
// records that existed before the transaction (by record number) and one for
// the records it created (by k, for record 18,000,000 + k).
//
// An entry is held (a private copy of the record's image, in a cache block
// of kind 15 or 16, or written out to the transaction's temporary file when
// the cache was short), deleted, or absent. The table is a directory of 512
// pages of 256 blocks of 128 entries, made on demand as cache blocks of kind
// 13 (pages and blocks of the first table) or 14 (of the second): a
// transaction that touches a few records costs a few blocks, and every number
// below 16,777,216 is reached (256 pages reach 8,388,608; the directory's
// second half carries the numbers above).
#pragma once

#include <functional>

#include "engine/data/base/CacheStatistics.h"
#include "platform/MacTypes.h"

enum class TransactionEntryState : UInt8 { kAbsent = 0, kHeld = 1, kDeleted = 2 };

// One entry, in host order (an in-memory structure: it holds a handle).
struct TransactionEntry {
  Handle copy = nullptr;  // the image, while in memory
  SInt64 spilled = -1;    // its position in the temporary file once written out
  SInt32 length = 0;      // image length
  TransactionEntryState state = TransactionEntryState::kAbsent;
};

constexpr SInt32 kTransactionPages = 512;
constexpr SInt32 kTransactionBlocksPerPage = 256;
constexpr SInt32 kTransactionEntriesPerBlock = 128;

class TransactionAddressTable {
 public:
  // created: the table of the records the transaction created (kinds 14, 16).
  explicit TransactionAddressTable(bool created);
  ~TransactionAddressTable();
  TransactionAddressTable(const TransactionAddressTable&) = delete;
  TransactionAddressTable& operator=(const TransactionAddressTable&) = delete;

  // The entry of number n, or null when its block was never made (absent).
  TransactionEntry* Find(SInt32 n);
  // The entry of number n, making its page and block; null with memFullErr
  // in *err when the cache has no room, paramErr for a number out of range.
  TransactionEntry* Make(SInt32 n, OSErr* err);
  // Every entry that is not absent, in number order. The walk may yield.
  void ForEach(const std::function<void(SInt32 n, TransactionEntry& e)>& visit);
  // Releases every copy and every block.
  void Clear();
  SInt16 CopyKind() const { return created_ ? 16 : 15; }
  SInt16 PageKind() const { return created_ ? 14 : 13; }
  // Cache blocks the table holds (pages and blocks) and its entries held.
  SInt32 BlockCount() const { return blocks_; }
  // Adds its pages and blocks to *pages and the copies in memory to
  // *copies (the cache statistics).
  void AddCacheFigures(CacheFigures* pages, CacheFigures* copies) const;

 private:
  bool created_;
  Handle pages_[kTransactionPages] = {};  // each: 256 block handles
  SInt32 blocks_ = 0;
};

// Releases an entry's copy and makes it absent (the temporary file keeps
// its bytes until the transaction ends).
void ReleaseTransactionEntry(TransactionEntry& e);
