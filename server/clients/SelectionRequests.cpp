/*
 * Answers the client requests that read, build, reorder and shrink a table's current selection. A
 * handler reads its fields in wire order, refuses a short body, checks the table and any other
 * limits, calls the engine and sends one reply. The handlers share the table's TableState, whose
 * selection is either a list of record numbers or a bitmap, and the global error words, which many
 * of them clear before the engine call and read after it. In some requests a negative table number
 * means the records of the transaction. InstallSelectionRequests ties the handlers to their
 * request codes and has to run before a request can reach them.
 */
#include "server/clients/SelectionRequests.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/data/DataFile.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineProgress.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/records/RecordStore.h"
#include "engine/data/records/TableState.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/btree/IndexOrderSelection.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sets/NamedSet.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "language/core/RecordDeletion.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/RequestChecks.h"
#include "server/clients/RequestDispatcher.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessControl.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

// Record writes are refused while a backup holds them, unless the process
// works inside its own transaction.
bool SelectionWritesRefused() {
  if (TransactionGates().recordWritesHeld == 0 || InTransaction()) return false;
  // The refusal is sent here, so a caller that gets true must return without replying. Callers
  // test this first in an || chain, which also keeps the table check from running after the reply
  // has gone out.
  SendClientReply(nullptr, 0, kErrWritesHeldByBackup);
  return true;
}

// The value goes out big-endian, and it is sent even when the error is not noErr.
void SelectionReplyInt32(SInt32 value, SInt16 error) {
  UInt8 bytes[4];
  platform::WriteBE32(bytes, UInt32(value));
  SendClientReply(bytes, 4, error);
}

bool SelectionFromApiConnection() {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  return self != nullptr && self->apiConnection != 0;
}

// A record bitmap as the table's bitmaps are held (whole words, bits beyond
// the table's count clear), filled from the client's bytes: only the bits
// below the client's bit count are taken.
Handle SelectionBitmapFromWire(const UInt8* bytes, SInt32 byteCount, SInt32 clientBits,
                               SInt16 bitmapTable) {
  // A negative bitmapTable sizes the bitmap for the transaction's records instead of the stored
  // ones. The caller owns the returned handle; null means there was no memory for it.
  const SInt32 tableBits = BitmapBitsForTable(bitmapTable);
  const SInt32 size = BitmapBytesForBits(tableBits);
  // The cleared handle leaves records beyond the client's bytes unselected. At least one word is
  // allocated, even for a table without records.
  Handle bitmap = NewHandleClear(std::max<SInt32>(size, 4));
  if (bitmap == nullptr) return nullptr;
  const SInt32 keptBits = std::clamp<SInt32>(clientBits, 0, tableBits);
  // With 100 table bits, a client count of 10 and 5 bytes sent, keptBits is 10 and (10 + 7) / 8 =
  // 2 bytes are copied; the loop below then clears bits 10 to 15. A negative client count is
  // clamped to 0 and copies nothing.
  const SInt32 copied = std::min(byteCount, (keptBits + 7) / 8);
  if (copied > 0) std::memcpy(*bitmap, bytes, size_t(copied));
  // The last byte may carry bits at and above the client's count.
  for (SInt32 bit = keptBits; bit < std::min(tableBits, copied * 8); ++bit)
    ClearBitmapBit(bitmap, bit);
  return bitmap;
}

// Clears the bits of the table's deleted records: the chain runs from its
// head through the deleted slots, each holding the complement of the next.
void SelectionClearDeletedRecords(Handle bitmap, SInt16 table) {
  const SInt32 slots = RecordSlotCount(table);
  SInt32 record = GetDeletedRecordChainHead(table);
  // A damaged chain could loop: it never holds more links than slots.
  for (SInt32 steps = 0; record >= 0 && record < kNoMoreRecords && steps <= slots; ++steps) {
    // The bit is cleared before the slot is loaded, because reaching a number through the chain
    // already marks it as deleted.
    ClearBitmapBit(bitmap, record);
    RecordSlot slot;
    const SInt32 result = LoadRecord(record, table, &slot);
    // A result of 0 or more is no complement of a next link, so the walk ends there.
    if (result >= 0) break;
    // Undoes the complement: a result of -8 leads on to record 7, and -1 to record 0.
    record = -result - 1;
  }
  // An error raised by the walk's loads must not be taken for a failure of the request itself.
  ClearEngineError();
}

// A bitmap selection becomes a list of the same records in the same order.
OSErr SelectionBitmapToList(SInt16 table) {
  TableState* state = GetTableState(table);
  // A selection that is already a list is left alone, so converting twice does no harm.
  if (state == nullptr || state->selectionIsBitmap == 0) return noErr;
  std::vector<SInt32> records;
  // The records are copied out first, since the next call replaces the selection they are read
  // from.
  if (OSErr err = GetSelectionRecords(table, &records)) return err;
  return SelectionFromList(table, records.data(), SInt32(records.size()));
}

}  // namespace

void ServeRecordAtPosition() {
  RequestBodyReader body;
  SInt32 position = 0;
  SInt16 table = 0;
  if (!body.ReadInt32(&position) || !body.ReadInt16(&table)) return RefuseShortBody();
  if (!CheckRequestTable(table)) return;
  // Cleared first, because the reply carries whatever this word holds after the lookup; an older
  // failure would otherwise be reported as this one's.
  LastFileError() = noErr;
  const SInt32 record = GetSelectedRecordNumber(position, table);
  SelectionReplyInt32(record, LastFileError());
}

void ServeStoreAtPosition() {
  RequestBodyReader body;
  SInt32 position = 0;
  SInt16 table = 0;
  SInt32 record = 0;
  if (!body.ReadInt32(&position) || !body.ReadInt16(&table) || !body.ReadInt32(&record))
    return RefuseShortBody();
  if (!CheckRequestTable(table)) return;
  // A position may extend the selection by one; further out it would have
  // the list grow to any size a client names.
  if (position > SelectionCount(table))
    return SendClientReply(nullptr, 0, kErrPositionOutsideSelection);
  LastFileError() = noErr;
  OSErr err = AddRecordToSelection(position, table, record);
  // The call's own error comes first; the file error is sent only when the call returned noErr.
  SendClientReply(nullptr, 0, err != noErr ? err : LastFileError());
}

void ServeResizeSelection() {
  RequestBodyReader body;
  SInt16 table = 0;
  SInt32 size = 0;
  if (!body.ReadInt16(&table) || !body.ReadInt32(&size)) return RefuseShortBody();
  // Table 0 stands for all open tables, numbered from 1. The size must still be in the body but is
  // not used, and the table check comes after this branch.
  if (table == 0) {
    for (SInt16 t = 1; t <= OpenTableStructures().Count(); ++t)
      IgnoreError(ClearSelection(t, 0), "emptying a selection frees storage and cannot fail");
    return SendClientReply(nullptr, 0, noErr);
  }
  if (!CheckRequestTable(table)) return;
  // No selection holds more entries than a table has record numbers.
  if (size < 0 || size > kMaxRecordNumbers) return SendClientReply(nullptr, 0, paramErr);
  SendClientReply(nullptr, 0, ClearSelection(table, size));
}

void ServeDeleteSelection() {
  RequestBodyReader body;
  SInt16 table = 0;
  if (!body.ReadInt16(&table)) return RefuseShortBody();
  if (SelectionWritesRefused() || !CheckRequestTable(table)) return;
  // Cleared so that the flag tested for the reply can only come from this deletion.
  ClearEngineError();
  // The records another process held become "LockedSet"; an API client
  // never reads it, so its set is left empty.
  language::DeleteSelection(table, false);
  // This has to follow the deletion, which is what fills the set.
  if (SelectionFromApiConnection())
    IgnoreError(OSErr(SetLockedSet(table, {})), "an empty set needs no storage");
  SendClientReply(nullptr, 0, EngineErrorFlag() ? EngineErrorCode() : OSErr(noErr));
}

void ServeSelectAll() {
  RequestBodyReader body;
  SInt16 table = 0;
  if (!body.ReadInt16(&table)) return RefuseShortBody();
  if (!CheckRequestTable(table)) return;
  language::SelectAllRecords(table);
  // The current position may lie anywhere in the old selection, so it goes back to the first
  // record of the new one.
  if (TableState* state = GetTableState(table)) state->position = 0;
  SelectionReplyInt32(SelectionCount(table), noErr);
}

void ServeCountRecords() {
  RequestBodyReader body;
  SInt16 table = 0;
  if (!body.ReadInt16(&table)) return RefuseShortBody();
  if (!CheckRequestTable(table)) return;
  SInt32 count = CountTableRecords(table);
  // Inside a transaction the count is adjusted by the records it has added or removed: 100 counted
  // with a delta of -3 is answered as 97.
  if (InTransaction())
    if (const TableState* state = GetTableState(table)) count += state->transactionRecordDelta;
  SelectionReplyInt32(count, noErr);
}

void ServeSelectionFromBitmap() {
  RequestBodyReader body;
  if (body.Length() < 6) return RefuseShortBody();
  const UInt8* data = body.Data();
  // The bitmap comes first and has no length of its own, so the fields behind it are found from
  // the body's end. In a 16-byte body the bitmap takes 10 bytes, the table number is at offset 10
  // and the bit count at 12.
  const SInt32 bitmapBytes = body.Length() - 6;
  SInt16 table = SInt16(platform::ReadBE16(data + bitmapBytes));
  const SInt32 clientBits = SInt32(platform::ReadBE32(data + bitmapBytes + 2));
  const bool ofTransaction = table < 0;
  const bool dropUnstored = table > kSelectionDropUnstored;
  // One number carries table and mode: -5 is table 5 for the transaction's records,
  // kSelectionDropUnstored + 5 is table 5 with that option, and 5 is plain table 5. The checks and
  // the deleted chain need the bare number.
  const SInt16 realTable = ofTransaction
                               ? SInt16(-table)
                               : SInt16(dropUnstored ? table - kSelectionDropUnstored : table);
  if (!CheckRequestTable(realTable)) return;  // -32768 has no positive counterpart: no table

  Handle bitmap = SelectionBitmapFromWire(data, bitmapBytes, clientBits,
                                          ofTransaction ? SInt16(-realTable) : realTable);
  if (bitmap == nullptr) return SendClientReply(nullptr, 0, memFullErr);
  OSErr err = noErr;
  if (ofTransaction) {
    err = AddReservedRecordsToSelection(bitmap, realTable);
  } else {
    // The client may have set bits for slots that are deleted, and these must not become selected.
    SelectionClearDeletedRecords(bitmap, realTable);
    // Passes the number as received, not realTable, so that the kSelectionDropUnstored option
    // reaches the engine.
    err = SelectionFromBitmap(bitmap, table);
  }
  // The bitmap belongs to this handler and is freed once for both branches, whether or not they
  // failed.
  DisposeHandle(bitmap);
  SendClientReply(nullptr, 0, err);
}

void ServeSelectionAsBitmap() {
  RequestBodyReader body;
  SInt16 table = 0;
  if (!body.ReadInt16(&table)) return RefuseShortBody();
  const bool ofTransaction = table < 0;
  const SInt16 realTable = ofTransaction ? SInt16(-table) : table;
  if (!CheckRequestTable(realTable)) return;  // -32768 has no positive counterpart: no table
  // Takes the signed number, so that a negative table gives the size of the transaction's range.
  const SInt32 bits = BitmapBitsForTable(table);
  LastFileError() = noErr;
  std::vector<SInt32> records;
  std::vector<UInt8> bitmap;
  // The size depends on the table, so a failed allocation is turned into an error reply instead of
  // an exception leaving the handler.
  try {
    bitmap.assign(size_t(WireBitmapBytes(bits)), 0);
  } catch (const std::bad_alloc&) {
    return SendClientReply(nullptr, 0,
                           LastFileError() != noErr ? LastFileError() : OSErr(memFullErr));
  }
  if (OSErr err = GetSelectionRecords(realTable, &records)) return SendClientReply(nullptr, 0, err);
  // Bit 0 stands for record 0, or for kFirstTransactionRecord when the transaction's records are
  // asked for.
  const SInt32 first = ofTransaction ? kFirstTransactionRecord : 0;
  for (SInt32 record : records) {
    const SInt32 bit = record - first;
    // A selection can hold stored and transaction records together; those outside the requested
    // range are left out of the bitmap.
    if (bit < 0 || bit >= bits) continue;
    // The lowest bit of a byte comes first: bit 10 is the value 4 in byte 1. A bitmap cannot carry
    // the selection's order or a record listed twice.
    bitmap[size_t(bit / 8)] |= UInt8(1u << (bit % 8));
  }
  SendClientReply(bitmap.data(), SInt32(bitmap.size()), noErr);
}

void ServeGotoSelectedRecord() {
  RequestBodyReader body;
  SInt16 table = 0;
  SInt32 record = 0;
  if (!body.ReadInt16(&table) || !body.ReadInt32(&record)) return RefuseShortBody();
  if (!CheckRequestTable(table)) return;
  TableState* state = GetTableState(table);
  // Also the answer when the record is not selected, so a reply of 0 does not tell "found first"
  // from "not found". The search stops at the first match.
  state->position = 0;
  const SInt32 count = SelectionCount(table);
  for (SInt32 position = 0; position < count; ++position)
    if (GetSelectedRecordNumber(position, table) == record) {
      state->position = position;
      break;
    }
  SelectionReplyInt32(state->position, noErr);
}

void ServeSelectOneRecord() {
  RequestBodyReader body;
  SInt16 table = 0;
  SInt32 record = 0;
  // The first four bytes are passed over unread; the table follows at offset 4 and the record at
  // 6, so a body needs 10 bytes.
  if (!body.Skip(4) || !body.ReadInt16(&table) || !body.ReadInt32(&record))
    return RefuseShortBody();
  if (!CheckRequestTable(table)) return;
  LastFileError() = noErr;
  OSErr err = SelectOnlyRecord(table, record);
  SendClientReply(nullptr, 0, err != noErr ? err : LastFileError());
}

void ServeTableState() {
  RequestBodyReader body;
  SInt16 table = 0;
  if (!body.ReadInt16(&table)) return RefuseShortBody();
  if (table == kAllTablesState) {
    const SInt16 count = OpenTableStructures().Count();
    std::vector<UInt8> reply(size_t(count) * kAllTableStatesEntryBytes, 0);
    for (SInt16 t = 1; t <= count; ++t) {
      const TableState* state = GetTableState(t);
      // The reply holds three columns, not one row per table: all slot counts, then all selection
      // counts, then all change counters. With 3 tables, table 2 has its values at offsets 4, 16
      // and 28. An entry must therefore span at least 12 bytes.
      UInt8* at = reply.data() + (t - 1) * 4;
      platform::WriteBE32(at, UInt32(RecordSlotCount(t)));
      platform::WriteBE32(at + count * 4, UInt32(SelectionCount(t)));
      platform::WriteBE32(at + count * 8, UInt32(state ? state->changeCounter : 0));
    }
    return SendClientReply(reply.data(), SInt32(reply.size()), noErr);
  }
  if (!CheckRequestTable(table)) return;
  const TableState* state = GetTableState(table);
  const SInt32 position = state->position;
  UInt8 reply[kTableStateReplyBytes];
  platform::WriteBE32(reply, UInt32(RecordSlotCount(table)));
  platform::WriteBE32(reply + 4, UInt32(SelectionCount(table)));
  platform::WriteBE32(reply + 8, UInt32(position));
  // Sent along with the position, so the client learns the current record from the same reply.
  platform::WriteBE32(reply + 12, UInt32(GetSelectedRecordNumber(position, table)));
  platform::WriteBE32(reply + 16, UInt32(state->changeCounter));
  SendClientReply(reply, kTableStateReplyBytes, noErr);
}

void ServeSelectedRange() {
  RequestBodyReader body;
  SInt16 table = 0;
  SInt32 first = 0;
  SInt32 count = 0;
  if (!body.ReadInt16(&table) || !body.ReadInt32(&first) || !body.ReadInt32(&count))
    return RefuseShortBody();
  if (!CheckRequestTable(table)) return;
  const SInt32 selected = SelectionCount(table);
  // Only what the selection holds from the first position on is answered.
  if (first < 0 || first >= selected)
    count = 0;
  else
    count = std::clamp<SInt32>(count, 0, selected - first);
  std::vector<UInt8> reply(size_t(count) * 4);
  const TableState* state = GetTableState(table);
  SInt32 record = -1;
  for (SInt32 i = 0; i < count; ++i) {
    // A list is looked up position by position. For a bitmap only the first record is, and each
    // later one is the next set bit after the record before it, so record must keep its value
    // between rounds.
    if (i == 0 || state->selectionIsBitmap == 0)
      record = GetSelectedRecordNumber(first + i, table);
    else
      record = FindNextSelectedBit(state->selection, record + 1, table);
    platform::WriteBE32(reply.data() + i * 4, UInt32(record));
  }
  SendClientReply(reply.data(), SInt32(reply.size()), noErr);
}

void ServeDeleteBitmapRecords() {
  RequestBodyReader body;
  if (body.Length() < 6) return RefuseShortBody();
  const UInt8* data = body.Data();
  const SInt32 bitmapBytes = body.Length() - 6;
  // Here the bit count comes before the table number, the reverse of the order in
  // ServeSelectionFromBitmap: in a 16-byte body the count is at offset 10 and the table at 14.
  const SInt32 clientBits = SInt32(platform::ReadBE32(data + bitmapBytes));
  const SInt16 table = SInt16(platform::ReadBE16(data + bitmapBytes + 4));
  if (SelectionWritesRefused() || !CheckRequestTable(table)) return;
  // The bitmap is the client's: only the bits its body holds count.
  const SInt32 bits = std::min<SInt32>(clientBits, bitmapBytes * 8);
  OSErr lastError = noErr;
  // A stop leaves the positions not reached selected, and is the answer.
  EngineProgressScope progress(kUnlabelledProgressKind);
  const SInt32 count = SelectionCount(table);
  // Goes from the end because removing a position moves the later ones down. After position 3 is
  // removed, the old position 4 becomes 3, while positions 2 to 0, still to be visited, keep their
  // numbers.
  for (SInt32 position = count - 1; position >= 0; --position) {
    progress.Update(count - position, count);
    if (progress.StopRequested()) {
      lastError = kErrOperationStopped;
      break;
    }
    const SInt32 record = GetSelectedRecordNumber(position, table);
    // The range is tested before the byte is read, since the record number indexes the client's
    // data. Records that are not marked stay both stored and selected.
    if (record < 0 || record >= bits || (data[record / 8] & (1u << (record % 8))) == 0) continue;
    // Cleared for each record, so that an earlier record's failure is not counted against this
    // one.
    ClearEngineError();
    if (language::DeleteRecord(table, record, true, false)) {
      IgnoreError(RemoveSelectionPosition(table, position), "the position was just read");
    } else {
      OSErr err = shell::LanguageErrorCode();
      // The engine's error is used only when the language layer reports none.
      if (err == noErr && EngineErrorFlag()) err = EngineErrorCode();
      // The next record is tried: the error stays for the reply alone.
      shell::LanguageErrorCode() = noErr;
      // The reply has room for one error: a later failure replaces an earlier one, and a later
      // success does not clear it.
      if (err != noErr) lastError = err;
    }
    shell::YieldIfSliceExpired();
  }
  progress.End();
  SendClientReply(nullptr, 0, lastError);
}

// Changes only the selection and calls no record deletion, yet it is refused like a write while a
// backup holds them. An outside position is also answered with noErr.
void ServeRemovePosition() {
  RequestBodyReader body;
  SInt32 position = 0;
  SInt16 table = 0;
  if (!body.ReadInt32(&position) || !body.ReadInt16(&table)) return RefuseShortBody();
  if (SelectionWritesRefused() || !CheckRequestTable(table)) return;
  // A position outside the selection leaves it as it is.
  if (position >= 0 && position < SelectionCount(table))
    IgnoreError(RemoveSelectionPosition(table, position), "the position lies in the selection");
  SendClientReply(nullptr, 0, noErr);
}

void ServeKeepFirstRecords() {
  RequestBodyReader body;
  SInt32 n = 0;
  SInt16 table = 0;
  if (!body.ReadInt32(&n) || !body.ReadInt16(&table)) return RefuseShortBody();
  if (!CheckRequestTable(table)) return;
  SendClientReply(nullptr, 0, TruncateSelection(table, n));
}

void ServeSelectInIndexOrder() {
  RequestBodyReader body;
  SInt32 limit = 0;
  SInt16 table = 0;
  SInt16 field = 0;
  if (!body.ReadInt32(&limit) || !body.ReadInt16(&table) || !body.ReadInt16(&field))
    return RefuseShortBody();
  // Only the check uses the positive number; the selecting call gets the table with its sign.
  const SInt16 realTable = table < 0 ? SInt16(-table) : table;
  if (!CheckRequestField(realTable, field)) return;  // -32768 too
  LastFileError() = noErr;
  if (SelectAllInIndexOrder(table, field, limit)) return SendClientReply(nullptr, 0, noErr);
  // A false result without a file error is reported as a missing index.
  SendClientReply(nullptr, 0,
                  LastFileError() != noErr ? LastFileError() : OSErr(kErrNoUsableIndex));
}

void ServeBitmapToList() {
  RequestBodyReader body;
  SInt16 table = 0;
  if (!body.ReadInt16(&table)) return RefuseShortBody();
  if (!CheckRequestTable(table)) return;
  SendClientReply(nullptr, 0, SelectionBitmapToList(table));
}

void ServeAppendRecord() {
  RequestBodyReader body;
  SInt32 record = 0;
  SInt16 table = 0;
  if (!body.ReadInt32(&record) || !body.ReadInt16(&table)) return RefuseShortBody();
  if (!CheckRequestTable(table)) return;
  // Transaction record numbers start at kFirstTransactionRecord, beyond what the table's bitmap
  // covers, so the selection has to become a list before one can be added.
  if (InTransaction() && record >= kFirstTransactionRecord) {
    if (OSErr err = SelectionBitmapToList(table)) return SendClientReply(nullptr, 0, err);
  } else if (GetTableState(table)->selectionIsBitmap &&
             (record < 0 || record >= BitmapBitsForTable(table))) {
    // A bitmap selection holds the table's record numbers: a number beyond
    // them names no record, and selecting it would leave a position that
    // loads nothing.
    return SendClientReply(nullptr, 0, noErr);
  }
  // The count is read after any conversion and is one past the last position, which makes this an
  // append.
  SendClientReply(nullptr, 0, AddRecordToSelection(SelectionCount(table), table, record));
}

// The handlers share one signature, so the compiler cannot notice a swapped pair; each code must
// keep the handler that reads its body layout.
void InstallSelectionRequests() {
  SetClientRequestHandler(kRecordAtPositionRequest, ServeRecordAtPosition);
  SetClientRequestHandler(kStoreAtPositionRequest, ServeStoreAtPosition);
  SetClientRequestHandler(kResizeSelectionRequest, ServeResizeSelection);
  SetClientRequestHandler(kDeleteSelectionRequest, ServeDeleteSelection);
  SetClientRequestHandler(kSelectAllRequest, ServeSelectAll);
  SetClientRequestHandler(kCountRecordsRequest, ServeCountRecords);
  SetClientRequestHandler(kSelectionFromBitmapRequest, ServeSelectionFromBitmap);
  SetClientRequestHandler(kSelectionAsBitmapRequest, ServeSelectionAsBitmap);
  SetClientRequestHandler(kGotoSelectedRecordRequest, ServeGotoSelectedRecord);
  SetClientRequestHandler(kSelectOneRecordRequest, ServeSelectOneRecord);
  SetClientRequestHandler(kTableStateRequest, ServeTableState);
  SetClientRequestHandler(kSelectedRangeRequest, ServeSelectedRange);
  SetClientRequestHandler(kDeleteBitmapRecordsRequest, ServeDeleteBitmapRecords);
  SetClientRequestHandler(kRemovePositionRequest, ServeRemovePosition);
  SetClientRequestHandler(kKeepFirstRecordsRequest, ServeKeepFirstRecords);
  SetClientRequestHandler(kSelectInIndexOrderRequest, ServeSelectInIndexOrder);
  SetClientRequestHandler(kBitmapToListRequest, ServeBitmapToList);
  SetClientRequestHandler(kAppendRecordRequest, ServeAppendRecord);
}

}  // namespace server
