/*
 * Decodes client requests for transactions, record locks, index jobs and an index lookup, hands
 * the values to the engine and sends one reply. The handlers keep no state of their own between
 * requests; they act on the open structures, the per-table state, the lock tables and the index
 * queue. A body that is too short is refused before any of that is changed. Engine failures are
 * mostly dropped here, so a reply of 0 does not prove that the work was done.
 */
#include "server/clients/TransactionRequests.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/records/TableState.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/btree/IndexAccess.h"
#include "engine/index/btree/IndexKey.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/jobs/IndexJobs.h"
#include "engine/index/selection/Selection.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Endian.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/RequestChecks.h"
#include "server/clients/RequestDispatcher.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

// Clients send these values, so renumbering one breaks them. A new request needs a number here and
// a line in InstallTransactionRequests.
enum : SInt16 {
  kStartTransactionRequest = 11,
  kValidateTransactionRequest = 12,
  kCancelTransactionRequest = 13,
  kDeleteIndexRequest = 47,
  kBuildFieldIndexRequest = 48,
  kUnlockCurrentRecordRequest = 53,
  kFindIndexKeyRequest = 79,
  kCancelIndexBuildRequest = 115,
  kRecordLockOwnerRequest = 125,
  kLockRecordRequest = 135,
  kLockSecondKindRequest = 136,
  kLockFirstKindRequest = 137,
};

// Alpha keys (the alpha field type) hold a length byte and at most 80
// characters.
constexpr UInt8 kTxnAlphaKeyType = 0;
constexpr UInt8 kTxnAlphaKeyMax = 80;

// The body's record number and table of 125 and 135 to 137; false when the
// body is too short (already refused).
bool TxnReadRecordAndTable(SInt32* record, SInt16* table) {
  // The record comes first in the body, then the table. After false the refusal has gone out, so a
  // caller must return without replying again.
  RequestBodyReader body;
  if (body.ReadInt32(record) && body.ReadInt16(table)) return true;
  RefuseShortBody();
  return false;
}

// The lock of the second kind is taken on the record's one's complement.
SInt32 TxnSecondKindNumber(SInt32 record) { return -record - 1; }

// The open table whose field definitions carry that resource id, 0 none.
SInt16 TxnTableOfDefinitions(SInt16 resourceId) {
  TableStructureList& tables = OpenTableStructures();
  // Tables count from 1, which leaves 0 free to mean no match. Empty slots are skipped and the
  // first match wins.
  for (SInt16 t = 1; t <= tables.Count(); ++t)
    if (const TableStructure* structure = tables.Structure(t))
      if (structure->resourceId == resourceId) return t;
  return 0;
}

}  // namespace

void ServeStartTransaction() {
  RequestBodyReader body;
  SInt16 exclusive = 0;
  if (!body.ReadInt16(&exclusive)) return RefuseShortBody();
  // Its failure stays with the process; the reply is 0 whatever it was.
  IgnoreError(StartTransaction(exclusive != 0, true), "shown by the process's later requests");
  SendClientReply(nullptr, 0, noErr);
}

void ServeValidateTransaction() {
  RequestBodyReader body;
  // Taken once, because the count sizes both the body check and the reply.
  const SInt16 tables = OpenTableStructures().Count();
  if (body.Length() > 0) {
    // A body names every table's current record; one that falls short would
    // leave some tables with a number the client never sent.
    if (!body.Has(4 + 4 * SInt32(tables))) return RefuseShortBody();
    UInt32 tag = 0;
    IgnoreError(OSErr(!body.ReadUInt32(&tag)), "the length was checked");
    for (SInt16 t = 1; t <= tables; ++t) {
      SInt32 number = 0;
      IgnoreError(OSErr(!body.ReadInt32(&number)), "the length was checked");
      TableState* state = GetTableState(t);
      // The number is read before this test, so a table without state still uses up its four bytes
      // and later tables get their own numbers.
      if (state == nullptr) continue;
      // With the tag, 32000005 sets lockedElsewhere to 1 and makes record 5 current, while a plain
      // 5 sets it to 0. Without the tag, lockedElsewhere keeps its value and the number is stored
      // as sent.
      if (tag == kReadOnlyRecordsTag) {
        state->lockedElsewhere = number > kReadOnlyRecordBias ? 1 : 0;
        if (number > kReadOnlyRecordBias) number -= kReadOnlyRecordBias;
      }
      state->currentRecord = number;
    }
  }
  // Must follow the loop above, which sets the current records. The reply reads them again
  // afterwards, so it shows them as validation left them.
  const OSErr result = ValidateTransaction(0);
  std::vector<UInt8> reply(4 + 4 * size_t(tables));
  // Widened as signed first, so a negative error keeps its sign in four bytes. It fills slot 0,
  // which puts table t at offset 4 * t.
  platform::WriteBE32(reply.data(), UInt32(SInt32(result)));
  for (SInt16 t = 1; t <= tables; ++t) {
    const TableState* state = GetTableState(t);
    platform::WriteBE32(reply.data() + 4 * t,
                        UInt32(state != nullptr ? state->currentRecord : kNoCurrentRecord));
  }
  SendClientReply(reply.data(), SInt32(reply.size()), noErr);
}

void ServeCancelTransaction() {
  IgnoreError(CancelTransaction(1), "shown by the process's later requests");
  SendClientReply(nullptr, 0, noErr);
}

void ServeDeleteIndex() {
  RequestBodyReader body;
  SInt16 number = 0;
  if (!body.ReadInt16(&number)) return RefuseShortBody();
  // -15 asks to wait and names index 5, since 15 - 10 = 5. -10 is not below the limit, so it is
  // queued as it stands.
  const bool wait = number < -kIndexWaitOffset;
  QueueIndexDeletion(wait ? -number - kIndexWaitOffset : number);
  // The job has to be queued first, or the wait could find an empty queue and end at once. The
  // wait also ends when the process is asked to end, with the job still queued.
  if (wait) WaitForIndexQueue();
  SendClientReply(nullptr, 0, noErr);
}

void ServeBuildFieldIndex() {
  RequestBodyReader body;
  SInt16 definitions = 0, field = 0, option = 0, unique = 0;
  if (!body.ReadInt16(&definitions) || !body.ReadInt16(&field) || !body.ReadInt16(&option) ||
      !body.ReadInt16(&unique))
    return RefuseShortBody();
  const bool wait = field < -kIndexWaitOffset;
  // Decoded before the field check, which needs the real number: -11 becomes field 1.
  if (wait) field = SInt16(-field - kIndexWaitOffset);
  // Definitions or a field the structure does not have queue nothing and
  // await nothing: still 0.
  const SInt16 table = TxnTableOfDefinitions(definitions);
  if (table == 0 || !RequestFieldExists(table, field)) return SendClientReply(nullptr, 0, noErr);
  // A process holding locked records of the table would wait on a build
  // that waits for those records: it does not wait.
  const bool waits = wait && CountLockedRecords(table, shell::GetCurrentProcessNumber(), 1) <= 0;
  // The unique option carries two values: 0 gives fill 0 and not unique, 1 gives fill 0 and
  // unique, 51 gives fill 50 and unique.
  QueueIndexBuild(table, {field}, UInt8(option), unique != 0 ? SInt16(unique - 1) : SInt16(0),
                  unique != 0);
  if (waits) WaitForIndexQueue();
  SendClientReply(nullptr, 0, noErr);
}

void ServeUnlockCurrentRecord() {
  RequestBodyReader body;
  SInt16 table = 0;
  if (!body.ReadInt16(&table)) return RefuseShortBody();
  // The check sends its own error reply, so nothing more may be sent here.
  if (!CheckRequestTable(table)) return;
  if (const TableState* state = GetTableState(table);
      state != nullptr && state->position >= 0 && state->position < SelectionCount(table)) {
    const SInt32 record = GetSelectedRecordNumber(state->position, table);
    // A negative number must not reach the unlock, because second-kind locks use negative numbers:
    // -1 would name that lock of record 0.
    if (record >= 0) UnlockRecordForProcess(record, table);
  }
  SendClientReply(nullptr, 0, noErr);
}

void ServeFindIndexKey() {
  RequestBodyReader body;
  UInt8 record[kIndexKeyRecordBytes] = {};
  if (!body.ReadBytes(record, kIndexKeyRecordBytes)) return RefuseShortBody();
  const SInt16 index = SInt16(platform::ReadBE16(record + kIndexKeyRecordIndex));
  SInt16 table = SInt16(platform::ReadBE16(record + kIndexKeyRecordTable));
  // The table's sign picks the reply form: -3 searches table 3 and asks for the key text too.
  const bool longForm = table < 0;
  if (longForm) table = SInt16(-table);
  IndexKey key;
  key.type = record[0];
  std::memcpy(key.bytes, record + 2, kMaxIndexKeyWidth);
  // An alpha key's text is at most 80 characters, whatever its length byte
  // says.
  if (key.type == kTxnAlphaKeyType) key.bytes[0] = std::min<UInt8>(key.bytes[0], kTxnAlphaKeyMax);
  // Stays -1 when the table, the key type or the index is refused, so those cases share one
  // answer.
  SInt32 found = -1;
  // BeginIndexAccess comes last, so a request refused by the earlier tests opens no access that
  // would need ending.
  if (RequestTableExists(table) && IsIndexKeyType(key.type) && BeginIndexAccess(index)) {
    found = FindIndexKey(&key, table, true);
    EndIndexAccess();
  }
  UInt8 reply[kIndexKeyLongAnswerBytes] = {};
  platform::WriteBE32(reply, UInt32(found));
  if (!longForm) return SendClientReply(reply, 4, noErr);
  // The key text as a length-prefixed string, held to the answer's room.
  const UInt8 length = std::min<UInt8>(key.bytes[0], kIndexKeyLongAnswerBytes - 5);
  // Four bytes of record number and this length byte leave 81 of the 86 for text. Unused bytes
  // stay zero, and the reply keeps its full size.
  reply[4] = length;
  std::memcpy(reply + 5, key.bytes + 1, length);
  SendClientReply(reply, kIndexKeyLongAnswerBytes, noErr);
}

void ServeCancelIndexBuild() {
  RequestBodyReader body;
  UInt8 path[kIndexJobPathSize] = {};
  // The path block has a fixed size, so a short path must still be sent in full.
  if (!body.ReadBytes(path, kIndexJobPathSize)) return RefuseShortBody();
  CancelIndexBuild(path);
  SendClientReply(nullptr, 0, noErr);
}

void ServeRecordLockOwner() {
  SInt32 record = 0;
  SInt16 table = 0;
  if (!TxnReadRecordAndTable(&record, &table)) return;
  SInt16 owner = kNoSuchRecordOwner;
  if (RequestTableExists(table)) {
    owner = GetRecordLockOwner(table, record);
    // 0 alone does not tell an unlocked record from a number with no record, so the record is
    // looked up. One that exists only as a transaction copy counts as a record.
    if (owner == 0) {
      const RecordWhere where = LocateRecord(record, table).where;
      if (where != RecordWhere::kStored && where != RecordWhere::kTransactionCopy)
        owner = kNoSuchRecordOwner;
    }
  }
  UInt8 reply[2];
  platform::WriteBE16(reply, UInt16(owner));
  SendClientReply(reply, 2, noErr);
}

void ServeLockRecord() {
  SInt32 record = 0;
  SInt16 table = 0;
  if (TxnReadRecordAndTable(&record, &table)) {
    // The outcome of the lock is dropped: the reply is the same whether or not it was granted.
    if (RequestTableExists(table)) (void)LockRecordForProcess(table, record);
    SendClientReply(nullptr, 0, noErr);
  }
}

void ServeLockSecondKind() {
  SInt32 record = 0;
  SInt16 table = 0;
  if (TxnReadRecordAndTable(&record, &table)) {
    if (RequestTableExists(table)) {
      // Moves the process's lock from the record to its complement: for record 7 it releases 7,
      // then locks -8.
      UnlockRecordForProcess(record, table);
      (void)LockRecordForProcess(table, TxnSecondKindNumber(record));
    }
    SendClientReply(nullptr, 0, noErr);
  }
}

void ServeLockFirstKind() {
  SInt32 record = 0;
  SInt16 table = 0;
  if (TxnReadRecordAndTable(&record, &table)) {
    if (RequestTableExists(table)) {
      // The reverse move: for record 7 it releases -8, then locks 7.
      UnlockRecordForProcess(TxnSecondKindNumber(record), table);
      (void)LockRecordForProcess(table, record);
    }
    SendClientReply(nullptr, 0, noErr);
  }
}

void InstallTransactionRequests() {
  SetClientRequestHandler(kStartTransactionRequest, ServeStartTransaction);
  SetClientRequestHandler(kValidateTransactionRequest, ServeValidateTransaction);
  SetClientRequestHandler(kCancelTransactionRequest, ServeCancelTransaction);
  SetClientRequestHandler(kDeleteIndexRequest, ServeDeleteIndex);
  SetClientRequestHandler(kBuildFieldIndexRequest, ServeBuildFieldIndex);
  SetClientRequestHandler(kUnlockCurrentRecordRequest, ServeUnlockCurrentRecord);
  SetClientRequestHandler(kFindIndexKeyRequest, ServeFindIndexKey);
  SetClientRequestHandler(kCancelIndexBuildRequest, ServeCancelIndexBuild);
  SetClientRequestHandler(kRecordLockOwnerRequest, ServeRecordLockOwner);
  SetClientRequestHandler(kLockRecordRequest, ServeLockRecord);
  SetClientRequestHandler(kLockSecondKindRequest, ServeLockSecondKind);
  SetClientRequestHandler(kLockFirstKindRequest, ServeLockFirstKind);
}

}  // namespace server
