/*
 * Answers client requests that take, test or release named semaphores, move the position in a
 * selection, look tables and fields up by name, reserve sequence numbers, switch tables to
 * read-only, and exchange data with plug-ins. Each handler reads its whole fixed body first,
 * refuses a short one, checks a table number where it has one, and then sends one reply. Errors
 * travel beside the reply's data, so some handlers send both. Settings, plug-in hooks and mailbox
 * are single program-wide objects, while the plug-in list belongs to each client process. The
 * broadcast handler writes into the other groups' pending data, within the cap read from the
 * server settings.
 */
#include "server/clients/SemaphoreRequests.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/TableState.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/index/selection/Selection.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/HostCallback.h"
#include "framework/system/SortOrder.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "server/clients/ClientGroups.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/RequestChecks.h"
#include "server/clients/RequestDispatcher.h"
#include "server/clients/SelectionRequests.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/Semaphores.h"
#include "shell/ServerSettings.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

// These values arrive on the wire, so a number cannot change without changing the clients too.
// InstallSemaphoreRequests ties each one to its handler.
enum : SInt16 {
  kSemaphoreRequest = 14,
  kReleaseSemaphoreRequest = 15,
  kGoToPositionRequest = 49,
  kPluginTableRequest = 60,
  kNumbersByNameRequest = 65,
  kReserveSequenceRequest = 88,
  kReadOnlyRequest = 95,
  kReadWriteRequest = 96,
  kPluginDataOutRequest = 109,
  kPluginDataInRequest = 110,
  kSelectionRangeRequest = 114,
  kMailboxRequest = 116,
  kBroadcastRequest = 163,
};

// 65's entries: a table name and a field name, 32 bytes each.
constexpr SInt32 kNameField = 32;
// 95 and 96: every table.
constexpr SInt16 kEveryTable = -1;

struct SemaSettings {
  // Counted in records, not bytes; ServeBroadcastNotices multiplies it by kPendingRecordBytes
  // before comparing sizes.
  SInt32 broadcastCap = kDefaultBroadcastCap;
};
// One object for the whole program, built at first use, so the cap holds for every client process
// alike.
SemaSettings& SemaSettingsState() {
  static SemaSettings settings;
  return settings;
}

// Reads the 38-byte semaphore body; false (already refused) when short.
bool SemaReadBody(Str255 name, SInt32* ticks, SInt16* mode) {
  RequestBodyReader body;
  // The wire field has a fixed 32 bytes, whatever the name's length, so ticks and mode follow at
  // fixed places. All three are read before anything is handed to the caller.
  unsigned char field[kSemaphoreNameField];
  if (!body.ReadPascalField(field, kSemaphoreNameField) || !body.ReadInt32(ticks) ||
      !body.ReadInt16(mode)) {
    RefuseShortBody();
    return false;
  }
  // Copies the length byte and that many characters; the rest of the caller's Str255 stays unset,
  // so it must be read by its length.
  std::memcpy(name, field, size_t(field[0]) + 1);
  return true;
}

// The outcome of a semaphore call goes in the data as a big-endian int16; the error beside it
// speaks only of the request itself.
void SemaReplyInt16(SInt16 value, SInt16 error) {
  UInt8 answer[2];
  platform::WriteBE16(answer, UInt16(value));
  SendClientReply(answer, 2, error);
}

// 95 and 96: one table or, with -1, every table.
void SemaSetReadOnly(bool on) {
  RequestBodyReader body;
  SInt16 table = 0;
  if (!body.ReadInt16(&table)) return RefuseShortBody();
  if (table != kEveryTable && !CheckRequestTable(table)) return;
  // With -1 the loop runs from 1 to the table count; with table 4 it runs from 4 to 4. The check
  // above is skipped for -1, which is a marker and not a table number.
  const SInt16 first = table == kEveryTable ? SInt16(1) : table;
  const SInt16 last = table == kEveryTable ? OpenTableStructures().Count() : table;
  // A table without a state is passed over, and the reply still reports success.
  for (SInt16 t = first; t <= last; ++t)
    if (TableState* state = GetTableState(t)) state->readOnlyTable = on ? 1 : 0;
  SendClientReply(nullptr, 0, noErr);
}

// Whether two length-prefixed names are equal in the database's order.
bool SemaSameName(ConstStr255Param a, ConstStr255Param b) {
  return CompareVariableNames(a, b) == kCompareEqual;
}

}  // namespace

// The hooks start out null and are filled in by assignment through this reference, so callers here
// test a pointer before using it.
PluginHostHooks& PluginHost() {
  static PluginHostHooks hooks;
  return hooks;
}

// Starts disabled, and ServeMailboxRequest reads it without changing it.
RequestMailbox& ServerMailbox() {
  static RequestMailbox mailbox;
  return mailbox;
}

void LoadSemaphoreRequestSettings() {
  shell::RegisterServerSettingKey(kBroadcastCapSetting,
                                  "the most broadcast records (163) kept for one client machine "
                                  "until its next reply; later ones are dropped (default 1000)");
  std::string text;
  // The default is set again before the lookup, so loading a second time after the setting was
  // removed or spoilt goes back to 1000 instead of keeping the earlier value.
  SemaSettingsState().broadcastCap = kDefaultBroadcastCap;
  if (shell::GetServerSetting(kBroadcastCapSetting, &text)) {
    char* end = nullptr;
    const long cap = std::strtol(text.c_str(), &end, 10);
    // The whole text must be one number in range: "500" is taken, while an empty text, "500x",
    // "-1" and "2000000" leave the default. A number too large for strtol comes back as the
    // largest long and fails the range test. Zero is allowed and makes every broadcast record be
    // dropped.
    if (end != text.c_str() && *end == '\0' && cap >= 0 && cap <= 1000000)
      SemaSettingsState().broadcastCap = SInt32(cap);
  }
}

void ServeSemaphoreTake() {
  Str255 name;
  SInt32 ticks = 0;
  SInt16 mode = 0;
  if (!SemaReadBody(name, &ticks, &mode)) return;
  // Only mode 1 takes the semaphore, in the name of the current process and with the client's
  // ticks; a test uses neither. Both send the result in the data with noErr, so the client must
  // look at the value to learn whether it got the semaphore.
  if (mode == kSemaphoreTakeMode)
    return SemaReplyInt16(
        shell::TakeSemaphoreForClient(name, ticks, shell::GetCurrentProcessNumber()), noErr);
  SemaReplyInt16(shell::TestSemaphoreForClient(name), noErr);
}

void ServeSemaphoreRelease() {
  Str255 name;
  SInt32 ticks = 0;
  SInt16 mode = 0;
  // The body has the same layout as for taking, so ticks and mode must be present although they
  // are not used. The release names the current process, and the reply is noErr whatever the
  // release did.
  if (!SemaReadBody(name, &ticks, &mode)) return;
  shell::ReleaseSemaphoreForClient(name, shell::GetCurrentProcessNumber());
  SendClientReply(nullptr, 0, noErr);
}

void ServeGoToPosition() {
  RequestBodyReader body;
  SInt32 position = 0;
  SInt16 table = 0;
  if (!body.ReadInt32(&position) || !body.ReadInt16(&table)) return RefuseShortBody();
  if (!CheckRequestTable(table)) return;
  TableState* state = GetTableState(table);
  // Positions count from 0: a selection of 3 records accepts 0, 1 and 2. An empty selection
  // accepts none.
  const bool inside = state != nullptr && position >= 0 && position < SelectionCount(table);
  const OSErr err = inside ? OSErr(noErr) : OSErr(kErrPositionNotInSelection);
  if (inside) state->position = position;
  // Set on success as well, so the process's last error agrees with this reply and an older error
  // does not linger.
  LastFileError() = err;
  SendClientReply(nullptr, 0, err);
}

void ServePluginTable() {
  const std::vector<UInt8> table =
      PluginHost().tableForClient != nullptr ? PluginHost().tableForClient() : std::vector<UInt8>{};
  // The process keeps the list its client was given until it ends; a second
  // request replaces it.
  if (shell::taskuser* context = shell::CurrentProcessRecord()) {
    // The old list goes first, even when the new table is empty, so a client told of no plug-ins
    // leaves its process without a list.
    ReleaseConnectionPlugins(context);
    if (!table.empty()) {
      Handle kept = NewHandle(Size(table.size()));
      // When memory runs out the process keeps no list, but the client still receives its table.
      if (kept != nullptr) {
        std::memcpy(*kept, table.data(), table.size());
        context->connectionPlugins = kept;
      }
    }
  }
  SendClientReply(table.empty() ? nullptr : table.data(), SInt32(table.size()), noErr);
}

void ReleaseConnectionPlugins(shell::taskuser* context) {
  if (context == nullptr || context->connectionPlugins == nullptr) return;
  DisposeHandle(static_cast<Handle>(context->connectionPlugins));
  // Clearing the pointer makes a second call do nothing, where otherwise the same handle would be
  // disposed twice.
  context->connectionPlugins = nullptr;
}

void TakeGroupPluginList(shell::taskuser* context) {
  if (context == nullptr) return;
  const ClientGroupEntry* group =
      ClientGroupAt(FindClientGroupOfProcess(shell::GetCurrentProcessNumber()));
  if (group == nullptr) return;
  Handle list = nullptr;
  // The loop has no early exit, so a later member with a list replaces the one found before. The
  // new process is skipped because it may already be in the group itself.
  for (const SInt16 member : group->members) {
    const shell::taskuser* other = shell::GetProcessContext(member);
    if (other != nullptr && other != context && other->connectionPlugins != nullptr)
      list = static_cast<Handle>(other->connectionPlugins);
  }
  if (list == nullptr) return;
  // HandToHand replaces the handle in this variable with a new one holding the same bytes; the
  // other process's handle stays as it was and remains its own.
  Handle copy = list;
  if (HandToHand(&copy) != noErr) return;
  // Released only after the copy succeeded, so a failed copy leaves the process with whatever list
  // it had.
  ReleaseConnectionPlugins(context);
  context->connectionPlugins = copy;
}

void ServeNumbersByName() {
  RequestBodyReader body;
  SInt16 count = 0;
  if (!body.ReadInt16(&count)) return RefuseShortBody();
  // The count is checked against the body before the answer is made.
  if (count < 0 || !body.Has(2 * kNameField * SInt32(count))) return RefuseShortBody();
  // The answer is the count, two zero bytes, then four bytes for each pair: 3 pairs take 4 + 4 * 3
  // = 16 bytes. Filling with zeros covers the two bytes that nothing writes later.
  std::vector<UInt8> answer(4 + 4 * size_t(count), 0);
  platform::WriteBE16(answer.data(), UInt16(count));
  TableStructureList& tables = OpenTableStructures();
  OSErr err = noErr;
  for (SInt16 i = 0; i < count; ++i) {
    unsigned char tableName[kNameField];
    unsigned char fieldName[kNameField];
    IgnoreError(OSErr(!body.ReadPascalField(tableName, kNameField) ||
                      !body.ReadPascalField(fieldName, kNameField)),
                "the length was checked");
    SInt16 foundTable = 0;
    SInt16 foundField = 0;
    // The search goes on to later tables while no field is found, so a second table of the same
    // name still gets its chance.
    for (SInt16 t = 1; t <= tables.Count() && foundField == 0; ++t) {
      Str255 name;
      const std::string text = tables.Name(t);
      name[0] = UInt8(std::min<size_t>(text.size(), 255));
      std::memcpy(name + 1, text.data(), name[0]);
      // The buffer is used for field names further down, so the table name has to be built anew in
      // each round, as above.
      if (!SemaSameName(name, tableName)) continue;
      const TableStructure* structure = tables.Structure(t);
      for (SInt16 f = 1; structure != nullptr && f <= structure->FieldCount(); ++f) {
        const std::string fieldText = structure->Field(f).Name();
        name[0] = UInt8(fieldText.size());
        std::memcpy(name + 1, fieldText.data(), name[0]);
        if (SemaSameName(name, fieldName)) {
          foundTable = t;
          foundField = f;
          break;
        }
      }
    }
    // One missing pair sets the error for the whole reply but does not stop the loop. Its entry is
    // 0 and 0, because the table number is stored only together with a field, and the other pairs
    // are still answered.
    if (foundField == 0) err = kErrNameWithoutField;
    // Entry i has its table at 4 + 4 * i and its field two bytes later: the third pair, i = 2,
    // lies at 12 and 14.
    platform::WriteBE16(answer.data() + 4 + 4 * i, UInt16(foundTable));
    platform::WriteBE16(answer.data() + 6 + 4 * i, UInt16(foundField));
  }
  SendClientReply(answer.data(), SInt32(answer.size()), err);
}

void ServeReserveSequence() {
  RequestBodyReader body;
  SInt16 table = 0;
  if (!body.ReadInt16(&table)) return RefuseShortBody();
  // The sign chooses the action and the size names the table: 3 asks for a sequence number of
  // table 3, while -3 only sets a flag in its state and gets no data back.
  const SInt16 target = table < 0 ? SInt16(-SInt32(table)) : table;
  if (!CheckRequestTable(target)) return;
  TableState* state = GetTableState(target);
  if (state == nullptr) return SendClientReply(nullptr, 0, kErrTableOutOfRange);
  if (table < 0) {
    state->sequenceNoAdvance = 1;
    return SendClientReply(nullptr, 0, noErr);
  }
  // Asked again, the same number until 134 lets it go.
  UInt8 answer[4];
  platform::WriteBE32(answer, UInt32(TakeRecordSequenceNumber(target)));
  SendClientReply(answer, 4, noErr);
}

void ServeReadOnlyTables() { SemaSetReadOnly(true); }

void ServeReadWriteTables() { SemaSetReadOnly(false); }

void ServePluginDataOut() {
  RequestBodyReader body;
  PluginDataCall call;
  SInt16 plugin = 0;
  if (!body.ReadInt16(&plugin) || !body.ReadInt32(&call.value) || !body.ReadInt16(&call.shortValue))
    return RefuseShortBody();
  const bool found = PluginHost().callPlugin != nullptr &&
                     PluginHost().callPlugin(plugin, kHostMessageSendData, &call);
  // Data without a length, or a length without data, counts as nothing given; the reply is then
  // empty but still noErr, as it is for an unknown plug-in.
  const bool hasData = found && call.data != nullptr && call.length > 0;
  // Must stay between the two plug-in calls: the data belongs to the plug-in and is only lent
  // until the second message, which gets the same call object so the plug-in can recognise it.
  SendClientReply(hasData ? call.data : nullptr, hasData ? call.length : 0, noErr);
  // The data has left the server: the plug-in may let it go now.
  if (found && PluginHost().callPlugin != nullptr)
    (void)PluginHost().callPlugin(plugin, kHostMessageDataSent, &call);
}

void ServePluginDataIn() {
  RequestBodyReader body;
  PluginDataCall call;
  SInt16 plugin = 0;
  if (!body.ReadInt16(&plugin) || !body.ReadInt32(&call.value) || !body.ReadInt16(&call.shortValue))
    return RefuseShortBody();
  // The two int16 and the int32 read above take 8 bytes, and what follows is the plug-in's data.
  // It points into the request body and is not a copy, and a body of exactly 8 bytes gives a
  // length of 0.
  call.data = body.Data() + 8;
  call.length = body.Length() - 8;
  if (PluginHost().callPlugin != nullptr)
    (void)PluginHost().callPlugin(plugin, kHostMessageTakeData, &call);
  SendClientReply(nullptr, 0, noErr);
}

void ServeSelectionRange() {
  RequestBodyReader body;
  SInt16 table = 0;
  SInt32 record = 0;
  SInt32 end = 0;
  if (!body.ReadInt16(&table) || !body.ReadInt32(&record) || !body.ReadInt32(&end))
    return RefuseShortBody();
  // -32768 has no positive counterpart: no table.
  if (table == -32768) return SendClientReply(nullptr, 0, kErrTableOutOfRange);
  // A negative table asks for the transaction's new records of that table, a positive one for its
  // stored records.
  const bool ofTransaction = table < 0;
  const SInt16 realTable = ofTransaction ? SInt16(-SInt32(table)) : table;
  if (!CheckRequestTable(realTable)) return;
  // The record's position, 0 when it is not in the selection.
  const SInt32 count = SelectionCount(realTable);
  SInt32 position = 0;
  for (SInt32 p = 0; p < count; ++p)
    if (GetSelectedRecordNumber(p, realTable) == record) {
      position = p;
      break;
    }
  // The range stays inside the selection, whatever end the client names.
  const SInt32 first = std::max<SInt32>(0, std::min(position, end));
  const SInt32 last = std::min<SInt32>(count - 1, std::max(position, end));
  // The signed number is passed on here, not realTable, so the size is asked for the same kind of
  // records that the loop below keeps.
  const SInt32 bits = BitmapBitsForTable(table);
  std::vector<UInt8> bitmap;
  try {
    bitmap.assign(size_t(WireBitmapBytes(std::max<SInt32>(0, bits))), 0);
  } catch (const std::bad_alloc&) {
    return SendClientReply(nullptr, 0, memFullErr);
  }
  // Transaction records are numbered from a high base, so it is subtracted to make the first of
  // them bit 0.
  const SInt32 base = ofTransaction ? kFirstTransactionRecord : 0;
  for (SInt32 p = first; p <= last; ++p) {
    const SInt32 number = GetSelectedRecordNumber(p, realTable);
    // Transaction records sit from kFirstTransactionRecord up, stored ones
    // below it: each bitmap holds its own kind.
    if (ofTransaction != (number >= kFirstTransactionRecord)) continue;
    const SInt32 bit = number - base;
    if (bit < 0 || bit >= bits) continue;
    // Bits fill each byte from the lowest up: bit 10 is in byte 1 with mask 4.
    bitmap[size_t(bit / 8)] |= UInt8(1u << (bit % 8));
  }
  SendClientReply(bitmap.data(), SInt32(bitmap.size()), noErr);
}

void ServeMailboxRequest() {
  // Nothing in this server takes requests out of the mailbox yet; it stays
  // off, and the answers say so.
  const RequestMailbox& mailbox = ServerMailbox();
  // Each path here ends in an error without data; a client other than the one the mailbox is
  // enabled for gets its own code.
  if (!mailbox.enabled) return SendClientReply(nullptr, 0, kErrMailboxOff);
  if (mailbox.clientProcess != shell::GetCurrentProcessNumber())
    return SendClientReply(nullptr, 0, kErrMailboxOtherProcess);
  SendClientReply(nullptr, 0, kErrMailboxOff);
}

void ServeBroadcastNotices() {
  const RequestBodyReader body;
  // Whole division drops an incomplete record at the end of the body.
  const SInt32 records = body.Length() / kPendingRecordBytes;
  const SInt16 own = FindClientGroupOfProcess(shell::GetCurrentProcessNumber());
  // The cap in bytes, widened to size_t before multiplying. It is compared with everything the
  // group has pending, whatever put it there.
  const size_t cap = size_t(SemaSettingsState().broadcastCap) * kPendingRecordBytes;
  for (SInt32 r = 0; r < records; ++r) {
    const UInt8* record = body.Data() + size_t(r) * kPendingRecordBytes;
    // Groups are visited from 2 up, so group 1 gets no broadcasts, and neither does the sender's
    // own group.
    for (SInt16 g = 2; g <= CountClientGroups(); ++g) {
      ClientGroupEntry* group = ClientGroupAt(g);
      if (g == own || group == nullptr) continue;
      // A machine that does not ask keeps at most the cap; the rest is
      // dropped for it, as when its data cannot grow.
      if (group->pendingData.size() + kPendingRecordBytes > cap) continue;
      try {
        // An insert that runs out of memory leaves the vector unchanged, so the pending data does
        // not end in half a record. Only this group loses the record.
        group->pendingData.insert(group->pendingData.end(), record, record + kPendingRecordBytes);
      } catch (const std::bad_alloc&) {
        continue;
      }
    }
  }
  SendClientReply(nullptr, 0, noErr);
}

// A handler is reached only through its line here, so a new request needs both a code above and an
// entry in this list.
void InstallSemaphoreRequests() {
  SetClientRequestHandler(kSemaphoreRequest, ServeSemaphoreTake);
  SetClientRequestHandler(kReleaseSemaphoreRequest, ServeSemaphoreRelease);
  SetClientRequestHandler(kGoToPositionRequest, ServeGoToPosition);
  SetClientRequestHandler(kPluginTableRequest, ServePluginTable);
  SetClientRequestHandler(kNumbersByNameRequest, ServeNumbersByName);
  SetClientRequestHandler(kReserveSequenceRequest, ServeReserveSequence);
  SetClientRequestHandler(kReadOnlyRequest, ServeReadOnlyTables);
  SetClientRequestHandler(kReadWriteRequest, ServeReadWriteTables);
  SetClientRequestHandler(kPluginDataOutRequest, ServePluginDataOut);
  SetClientRequestHandler(kPluginDataInRequest, ServePluginDataIn);
  SetClientRequestHandler(kSelectionRangeRequest, ServeSelectionRange);
  SetClientRequestHandler(kMailboxRequest, ServeMailboxRequest);
  SetClientRequestHandler(kBroadcastRequest, ServeBroadcastNotices);
}

}  // namespace server
