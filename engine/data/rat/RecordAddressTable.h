// The record address table of a table: where each record number's stored
// record lies. A 16 KB index block (its address at offset 4 of the table's
// header entry) holds 4,096 big-endian page addresses, 0 for a page not made
// yet; each 32 KB page holds 4,096 pairs (int32 data address, int32 size =
// image length + 14). Record number n is pair n % 4096 of page n / 4096.
//
// A slot is empty (0, 0), holds a record (address > 0, size), or is deleted:
// (~next, 0), where next is the following number of the table's chain of
// deleted numbers (its head at offset 12 of the header entry; a number of
// 17,000,000 or more ends it).
//
// Index blocks and pages are held as cache-pool blocks (kinds 5 and 12) with
// the file's own bytes. A change of an entry is a change of the running
// engine step (8 bytes of its page, noted for the journal): the block stays
// in the pool, dirty, until a checkpoint writes it; a clean one may be
// dropped by the pool and read again later.
#pragma once

#include "engine/data/base/CacheStatistics.h"
#include "platform/MacTypes.h"

constexpr SInt32 kAddressPageEntries = 4096;
constexpr SInt32 kAddressPageBytes = kAddressPageEntries * 8;
constexpr SInt32 kAddressIndexBytes = 4096 * 4;

struct RecordSlot {
  SInt32 address = 0;
  SInt32 size = 0;
  bool IsDeleted() const { return address < 0 && size == 0; }
  // The next number of the deleted chain (deleted slots only).
  SInt32 NextDeleted() const { return ~address; }
};

// Reads the slot of a record. -9972 for a table out of range, -10503 for a
// number outside the table's slots, -10500 when the index block or page
// cannot be read or holds an impossible page address.
[[nodiscard]] OSErr GetRecordSlot(SInt16 table, SInt32 record, RecordSlot* slot);
// Sets the slot of a record (value and size) as a change of the running
// step, making its page (a 32 KB zero block in the data file) when it has
// none yet. The number must be
// below 16,777,216; the table's slot count is not changed here.
[[nodiscard]] OSErr EnsureRecordAddressPage(SInt32 record, SInt16 table, SInt32 value, SInt32 size);

// The data address of a record from the table: -1 when the slot holds none.
SInt32 GetRecordAddress(SInt32 record, SInt16 table);

// Takes a number for a new record: the head of the deleted chain when there
// is one, else the next slot (the slot count grows by one). The slot is
// left empty (0, 0) for the caller to fill. -10503 when the table is full;
// a chain that points at a slot that is not deleted is cut there (logged)
// rather than followed, so no stored record is ever overwritten.
[[nodiscard]] OSErr TakeRecordNumber(SInt16 table, SInt32* record);
// Makes a slot deleted and the head of the chain.
[[nodiscard]] OSErr ChainDeletedRecord(SInt16 table, SInt32 record);

// Live records: the count kept in the table's descriptor when counted, else
// slots minus the deleted chain, then kept. -1 for a table out of range.
SInt32 CountTableRecords(SInt16 table);

// The pool blocks a table's record address table holds: its page
// directory and its pages.
CacheFigures TableAddressTableCacheFigures(SInt16 table);
// Drops every held block of a table (table 0: of every table); the file is not touched.
void ForgetRecordAddressTables(SInt16 table = 0);
