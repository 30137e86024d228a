/*
 * Serves the client's named selections and named sets, and the destination of its queries. A
 * handler reads its body at fixed offsets or through a buffer, turns the name into the engine's
 * form, checks any table number, calls the engine and replies once. Names shared between processes
 * get a suffix made from the connection, which keeps equal names of different clients apart in the
 * engine's program-wide lists; the list requests take it off again. Positive results of the set
 * calls become wire errors through SetErrorReply, while the named selection calls report engine
 * errors directly.
 */
#include "server/clients/SetRequests.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/TableGlobals.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/records/TableState.h"
#include "engine/index/namedsel/NamedSelection.h"
#include "engine/index/namedsel/ObjectNames.h"
#include "engine/index/query/QueryByCriteria.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sets/NamedSet.h"
#include "framework/system/HandleBuffer.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/ProgramNames.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/RequestChecks.h"
#include "server/clients/RequestDispatcher.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

// The offsets of the bodies that carry more than a name.
constexpr SInt32 kSetNamedSelectionPosition = 84;  // 83, 86
// The record number fills bytes 0 to 3 and the name runs from there to the end of the body.
constexpr SInt32 kSetRecordNumberName = 4;         // 152
// The 81-byte name field ends at byte 80, and the int32 after it starts at the next even offset.
constexpr SInt32 kSetTableAfterName = 82;          // 154, 155, 156
// The table before it is an int32, so this follows at 82 + 4. In 156 the record number stands here
// and the option moves to 90.
constexpr SInt32 kSetOptionAfterName = 86;         // 154; 156's record number
constexpr SInt32 kSetAddOption = 90;               // 156
// Here the table and the mode are int16 and start at 84, unlike the int32 table at 82 in 154 to
// 156. The records follow the count as int32 values, so record i is at 92 + 4 * i.
constexpr SInt32 kSetListTable = 84;               // 171
constexpr SInt32 kSetListMode = 86;
constexpr SInt32 kSetListCount = 88;
constexpr SInt32 kSetListRecords = 92;
// 151: kind, int16, int32, name, variable reference, two int32, two bytes.
constexpr SInt32 kQueryDestinationWord = 2;
// The fields follow one another without overlap: the int32 at 4, the name at 8, the variable
// reference at 90, the two int32 at 122 and the two bytes at 130. Moving one means moving those
// after it.
constexpr SInt32 kQueryDestinationValue = 4;
constexpr SInt32 kQueryDestinationName = 8;
constexpr SInt32 kQueryDestinationVariable = 90;
constexpr SInt32 kQueryDestinationValues = 122;
constexpr SInt32 kQueryDestinationFlags = 130;
// A length byte of 128 or more in 158 names the transaction's copy.
constexpr UInt8 kSetTransactionCopyMark = 128;
// 157 and 171 with bits or record numbers the body or the table cannot hold.
constexpr SInt16 kSetMalformedBody = -1;

bool SetNameIsInterprocess(ConstStringPtr name) {
  // With an empty prefix no name counts as interprocess. The length is compared first because
  // characters beyond a short name's length are not part of it.
  const StringPtr prefix = InterprocessNamePrefix();
  return prefix[0] > 0 && name[0] >= prefix[0] && std::memcmp(name + 1, prefix + 1, prefix[0]) == 0;
}

// The suffix text of a connection, length-prefixed.
void SetFormatSuffix(bool api, UInt32 user, SInt16 component, StringPtr out) {
  // User 5 gives ".5" for an API connection and "_5.2" with component 2 otherwise. The longest
  // form, "_4294967295.-32768", has 18 characters and fits.
  char text[32];
  const int n = api ? std::snprintf(text, sizeof text, ".%u", unsigned(user))
                    : std::snprintf(text, sizeof text, "_%u.%d", unsigned(user), int(component));
  // snprintf returns the length it wanted, or a negative value on failure, so it is clamped before
  // it becomes a length byte.
  out[0] = UInt8(std::clamp(n, 0, int(sizeof text) - 1));
  std::memcpy(out + 1, text, out[0]);
}

// Appends the suffix whole, cutting the name first where both would pass 80
// characters: a cut suffix would let two machines meet under one name.
void SetAppendSuffix(StringPtr name, ConstStr255Param suffix) {
  // A name of 78 characters with the suffix "_12.3" keeps 75 of them and ends at exactly 80; a
  // name of 10 keeps all and becomes 15 long.
  const SInt32 keep = std::min<SInt32>(name[0], kMaxObjectNameLength - suffix[0]);
  std::memcpy(name + 1 + keep, suffix + 1, suffix[0]);
  name[0] = UInt8(keep + suffix[0]);
}

// A wire name (length byte, characters) as the engine gets it: cut to 80
// characters, the "<>" pair made the prefix, the connection suffix added.
void SetTakeName(const UInt8* field, SInt32 available, StringPtr out) {
  // The smallest of three limits wins: the length byte, 80, and the bytes present after the length
  // byte. A length byte of 200 in a full field gives 80, and no bytes at all give an empty name.
  const SInt32 length = std::min<SInt32>({field[0], kMaxObjectNameLength, available - 1});
  out[0] = UInt8(std::max<SInt32>(length, 0));
  std::memcpy(out + 1, field + 1, out[0]);
  // Has to come before the prefix test below, since a name still written with the pair would be
  // taken for an ordinary one. It may change the length, so the limit is applied again.
  NormalizeInterprocessName(out);
  if (out[0] > kMaxObjectNameLength) out[0] = UInt8(kMaxObjectNameLength);
  // An ordinary name belongs to the process and goes on without a suffix.
  if (!SetNameIsInterprocess(out)) return;
  Str255 suffix;
  ConnectionNameSuffix(suffix);
  SetAppendSuffix(out, suffix);
}

// The name that fills a body of its own, or the 81-byte name field at
// `offset`; false (the body refused) when the body ends before it.
bool SetBodyName(const RequestBodyReader& body, SInt32 offset, StringPtr out) {
  // Tested before the length byte is read, which would otherwise lie outside the body.
  if (offset >= body.Length()) return false;
  const UInt8* field = body.Data() + offset;
  const SInt32 available = std::min<SInt32>(body.Length() - offset, kSetNameFieldBytes);
  // A name over 80 characters is cut, not refused, so a length byte of 200 needs only 81 bytes.
  // With 6 bytes left, a name may have at most 5 characters.
  if (std::min<SInt32>(field[0], kMaxObjectNameLength) + 1 > available) return false;
  SetTakeName(field, available, out);
  return true;
}

// Does no length check of its own: the caller must first have made sure with Has that the body
// reaches offset + 4. The int16 reader below likewise needs offset + 2.
SInt32 SetBodyInt32(const RequestBodyReader& body, SInt32 offset) {
  return SInt32(platform::ReadBE32(body.Data() + offset));
}
SInt16 SetBodyInt16(const RequestBodyReader& body, SInt32 offset) {
  return SInt16(platform::ReadBE16(body.Data() + offset));
}

// A table the body carries in an int32, checked as every table number is.
bool SetCheckTable(SInt32 table) {
  // A value outside 1 to 32767 is passed as 0, because a plain cast would turn 65537 into table 1.
  // The check answers the client itself when it fails, so callers just return.
  return CheckRequestTable(table >= 1 && table <= 0x7FFF ? SInt16(table) : 0);
}

void SetReplyError(SInt16 result) { SendClientReply(nullptr, 0, SetErrorReply(result)); }

// A name read from a buffer, taken as SetTakeName takes it.
OSErr SetBufferName(HandleBuffer* buffer, StringPtr out) {
  // The buffer holds the name without padding, so its own length plus the length byte is given as
  // the space available, and only the 80-character limit can cut it.
  Str255 raw;
  if (const OSErr err = GetBufferPString(buffer, raw); err != noErr) return err;
  SetTakeName(raw, SInt32(raw[0]) + 1, out);
  return noErr;
}

// Copies or cuts the table's selection into a named selection.
void SetNameSelection(bool cut) {
  RequestBodyReader body;
  Str255 name;
  // The position comes last in the body, so this one test also covers the table number at the
  // front.
  if (!body.Has(kSetNamedSelectionPosition + 4) || !SetBodyName(body, 2, name))
    return RefuseShortBody();
  const SInt16 table = SetBodyInt16(body, 0);
  if (!CheckRequestTable(table)) return;
  // The client's position goes into the table's state before the engine call, which is given only
  // the name and the table.
  GetTableState(table)->position = SetBodyInt32(body, kSetNamedSelectionPosition);
  // Cleared so that an error left by earlier work is not reported as this request's. The call's
  // own result comes first, and the engine's code counts only when that is noErr.
  ClearEngineError();
  const OSErr err = cut ? CutNamedSelection(name, table) : CopyNamedSelection(name, table);
  SendClientReply(nullptr, 0, err != noErr ? err : EngineErrorCode());
}

// A list entry: the name, the table and the count.
OSErr SetPutListEntry(HandleBuffer* out, ConstStr255Param name, SInt16 table, SInt32 count) {
  // Each part is written only if the one before it succeeded, so the first error is what the
  // caller gets, and it then sends no list.
  OSErr err = PutBufferPString(out, name);
  if (err == noErr) err = PutBufferShort(out, table);
  if (err == noErr) err = PutBufferLong(out, count);
  return err;
}

// A program-wide name of this connection without its suffix; false for the
// names of other connections.
bool SetOwnSharedName(const std::string& stored, ConstStr255Param suffix, StringPtr out) {
  const size_t n = suffix[0];
  // The stored name must end in the suffix and have something before it. With the suffix "_5.2",
  // "list_5.2" gives "list", while "list_5.3" and a bare "_5.2" are passed over. The prefix stays,
  // so the client sees the name as shared.
  if (stored.size() <= n ||
      stored.compare(stored.size() - n, n, reinterpret_cast<const char*>(suffix + 1), n) != 0)
    return false;
  out[0] = UInt8(stored.size() - n);
  std::memcpy(out + 1, stored.data(), out[0]);
  return true;
}

// Converts without touching the prefix or the suffix, so the result can be used to look the set up
// again.
void SetStoredName(const std::string& stored, StringPtr out) {
  out[0] = UInt8(std::min<size_t>(stored.size(), size_t(kMaxObjectNameLength)));
  std::memcpy(out + 1, stored.data(), out[0]);
}

std::string SetRecordName(Handle set) {
  // The name is copied out at once, so the returned string does not depend on where the handle's
  // block lies afterwards.
  const UInt8* p = reinterpret_cast<const UInt8*>(*set) + kNamedSetName;
  return std::string(reinterpret_cast<const char*>(p + 1),
                     std::min<size_t>(p[0], size_t(kMaxObjectNameLength)));
}

void SetSendList(HandleBuffer* out, OSErr err) {
  // A name of length 0 closes the list, which carries no count of its entries. An error at any
  // step sends no part of the list.
  if (err == noErr) err = PutBufferPString(out, reinterpret_cast<ConstStr255Param>("\0"));
  if (err != noErr) return SendClientReply(nullptr, 0, err);
  SendClientReply(LockBufferData(out), GetBufferLength(out), noErr);
}

}  // namespace

// For a caller that names the connection itself instead of using the current process. The name
// must already begin with the prefix, as it is not normalised here; any other name is left alone.
void AddConnectionNameSuffix(StringPtr name, bool api, UInt32 user, SInt16 component) {
  if (!SetNameIsInterprocess(name)) return;
  Str255 suffix;
  SetFormatSuffix(api, user, component, suffix);
  SetAppendSuffix(name, suffix);
}

void ConnectionNameSuffix(StringPtr suffix) {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  // Without a current process this gives "_0.0".
  SetFormatSuffix(self != nullptr && self->apiConnection != 0,
                  self != nullptr ? UInt32(self->connectionWord) : 0,
                  self != nullptr ? self->clientNumber : SInt16(0), suffix);
}

// Set calls return positive codes of their own, which are counted down from kSetErrorBase: result
// 3 becomes kSetErrorBase - 3. Zero and negative values are already fit to send.
SInt16 SetErrorReply(SInt16 result) { return result > 0 ? SInt16(kSetErrorBase - result) : result; }

void ServeCopyNamedSelection() { SetNameSelection(false); }
void ServeCutNamedSelection() { SetNameSelection(true); }

void ServeUseNamedSelection() {
  RequestBodyReader body;
  Str255 name;
  if (!SetBodyName(body, 2, name)) return RefuseShortBody();
  ClearEngineError();
  const SInt16 table = UseNamedSelection(name);
  // Starts as zeros because the position is filled in only when a table was found; the six bytes
  // go out in either case, with the engine's error beside them.
  UInt8 reply[6] = {};
  platform::WriteBE16(reply, UInt16(table));
  if (table > 0)
    if (const TableState* state = GetTableState(table))
      platform::WriteBE32(reply + 2, UInt32(state->position));
  SendClientReply(reply, 6, EngineErrorCode());
}

void ServeClearNamedSelection() {
  RequestBodyReader body;
  Str255 name;
  // The name starts at offset 2, and the two bytes before it are not used here.
  if (!SetBodyName(body, 2, name)) return RefuseShortBody();
  ClearEngineError();
  const OSErr err = ClearNamedSelection(name);
  SendClientReply(nullptr, 0, err != noErr ? err : EngineErrorCode());
}

void ServeSetQueryDestination() {
  RequestBodyReader body;
  if (!body.Has(kQueryDestinationBytes)) return RefuseShortBody();
  EngineProcessGlobals& g = GetEngineProcessGlobals();
  const SInt16 kind = SetBodyInt16(body, 0);
  Str255 name;
  const UInt8* field = body.Data() + kQueryDestinationName;
  // Only these two destinations name something in the engine, so only they get the prefix and
  // suffix treatment. For the others the name is kept as sent, merely cut to 80 characters.
  if (kind == kQueryIntoSet || kind == kQueryIntoNamedSelection) {
    SetTakeName(field, kSetNameFieldBytes, name);
  } else {
    name[0] = std::min<UInt8>(field[0], UInt8(kMaxObjectNameLength));
    std::memcpy(name + 1, field + 1, name[0]);
  }
  g.queryDestination = kind;
  // Cleared first so that no characters of a longer earlier name remain behind the new one.
  std::memset(g.queryDestinationName, 0, sizeof g.queryDestinationName);
  std::memcpy(g.queryDestinationName, name, size_t(name[0]) + 1);
  // These values are only stored in the process's globals here, converted from wire order where
  // they are numbers and copied as bytes where they are not.
  EngineProcessGlobals::ClientQueryDestination& rest = g.clientQueryDestination;
  rest.word = SetBodyInt16(body, kQueryDestinationWord);
  rest.value = SetBodyInt32(body, kQueryDestinationValue);
  std::memcpy(rest.variableReference, body.Data() + kQueryDestinationVariable,
              sizeof rest.variableReference);
  rest.values[0] = SetBodyInt32(body, kQueryDestinationValues);
  rest.values[1] = SetBodyInt32(body, kQueryDestinationValues + 4);
  rest.bytes[0] = body.Data()[kQueryDestinationFlags];
  rest.bytes[1] = body.Data()[kQueryDestinationFlags + 1];
  // The client's reference names none of this server's variables: the
  // count goes back in the query's reply instead.
  g.queryDestinationVariable = nullptr;
  // Starts again from 0, so the count of an earlier query cannot be taken for that of the next
  // one.
  if (kind == kQueryIntoCount) g.queryFoundCount = 0;
  SendClientReply(nullptr, 0, noErr);
}

void ServeIsRecordInSet() {
  RequestBodyReader body;
  Str255 name;
  // Both tests are needed: the first covers the record number read from the front, the second the
  // name behind it.
  if (!body.Has(kSetRecordNumberName) || !SetBodyName(body, kSetRecordNumberName, name))
    return RefuseShortBody();
  // The call returns only true or false, so its error has to be read from here afterwards; an
  // older one must be out of the way first.
  LastFileError() = noErr;
  const bool in = IsRecordInNamedSet(name, SetBodyInt32(body, 0));
  UInt8 reply[2] = {};
  platform::WriteBE16(reply, in ? 1 : 0);
  SendClientReply(reply, 2, SetErrorReply(LastFileError()));
}

void ServeCountSetRecords() {
  RequestBodyReader body;
  Str255 name;
  if (!SetBodyName(body, 0, name)) return RefuseShortBody();
  UInt8 reply[4];
  // The count is the whole answer, and the error is noErr whatever the name was.
  platform::WriteBE32(reply, UInt32(CountRecordsInSet(name)));
  SendClientReply(reply, 4, noErr);
}

void ServeSetFromSelection() {
  RequestBodyReader body;
  Str255 name;
  // Asking for the last field, the option at 86, means the body has at least 90 bytes, which
  // covers the table at 82 too.
  if (!body.Has(kSetOptionAfterName + 4) || !SetBodyName(body, 0, name)) return RefuseShortBody();
  const SInt32 table = SetBodyInt32(body, kSetTableAfterName);
  if (!SetCheckTable(table)) return;
  SetReplyError(
      CreateSetFromSelection(name, SInt16(table), SetBodyInt32(body, kSetOptionAfterName)));
}

void ServeEmptySet() {
  RequestBodyReader body;
  Str255 name;
  if (!body.Has(kSetTableAfterName + 4) || !SetBodyName(body, 0, name)) return RefuseShortBody();
  const SInt32 table = SetBodyInt32(body, kSetTableAfterName);
  if (!SetCheckTable(table)) return;
  SetReplyError(CreateEmptySet(name, SInt16(table)));
}

void ServeAddRecordToSet() {
  RequestBodyReader body;
  Str255 name;
  if (!body.Has(kSetAddOption + 4) || !SetBodyName(body, 0, name)) return RefuseShortBody();
  const SInt32 table = SetBodyInt32(body, kSetTableAfterName);
  if (!SetCheckTable(table)) return;
  TableState* state = GetTableState(SInt16(table));
  // The record is current for the call only.
  const SInt32 saved = state->currentRecord;
  state->currentRecord = SetBodyInt32(body, kSetOptionAfterName);
  const SInt16 result =
      AddRecordToSet(name, SInt16(table), SInt16(SetBodyInt32(body, kSetAddOption)));
  state->currentRecord = saved;
  SetReplyError(result);
}

void ServeStoreSet() {
  RequestBodyReader body;
  if (!body.Has(kNamedSetHeadSize)) return RefuseShortBody();
  // Works on a copy of the body, since the name and the table number are rewritten in place before
  // the record is stored.
  std::vector<UInt8> record(body.Data(), body.Data() + body.Length());
  SInt16 table = SInt16(platform::ReadBE16(record.data() + kNamedSetTable));
  // A negative table marks the transaction's copy of the set. The sign is kept in this flag, and
  // the table is made positive for the check and the stored record.
  const bool transaction = table < 0;
  if (transaction) table = SInt16(-table);
  if (!CheckRequestTable(table)) return;
  // The bits must lie in the body and within the table's records.
  const SInt32 bits = SInt32(platform::ReadBE32(record.data() + kNamedSetBitCount));
  // The transaction's copy is measured against the transaction's own bitmap size, a stored set
  // against the table's record slots.
  const SInt32 limit = transaction ? BitmapBitsForTable(SInt16(-table)) : RecordSlotCount(table);
  if (bits < 0 || bits > std::max<SInt32>(limit, 0) ||
      (SInt64(bits) + 7) / 8 > SInt64(record.size()) - kNamedSetHeadSize)
    return SendClientReply(nullptr, 0, kSetMalformedBody);
  Str255 name;
  // The name is taken out before its field is cleared; the full length then goes back without
  // remains of the client's text.
  SetTakeName(record.data() + kNamedSetName, kSetNameFieldBytes, name);
  std::memset(record.data() + kNamedSetName, 0, kSetNameFieldBytes);
  std::memcpy(record.data() + kNamedSetName, name, size_t(name[0]) + 1);
  platform::WriteBE16(record.data() + kNamedSetTable, UInt16(table));
  // The set of that name (or the transaction's copy of it) is replaced.
  SendClientReply(nullptr, 0,
                  StoreNamedSetRecord(record.data(), SInt32(record.size()), transaction));
}

void ServeFetchSet() {
  RequestBodyReader body;
  if (!body.Has(1)) return RefuseShortBody();
  // A body shorter than the field is filled up with zeros, so the name can be read as a whole
  // field.
  UInt8 field[kSetNameFieldBytes] = {};
  std::memcpy(field, body.Data(), size_t(std::min<SInt32>(body.Length(), kSetNameFieldBytes)));
  const bool transaction = field[0] >= kSetTransactionCopyMark;
  // The marked length is 256 less the real one: 251 stands for a name of 5 characters.
  if (transaction) field[0] = UInt8(256 - field[0]);
  // Must follow the decoding above: the marked byte 251 would ask for 81 bytes, where the name of
  // 5 needs only 6.
  if (std::min<SInt32>(field[0], kMaxObjectNameLength) + 1 > body.Length())
    return RefuseShortBody();
  Str255 name;
  SetTakeName(field, kSetNameFieldBytes, name);
  Handle set = transaction ? TransactionSetCopy(name, false) : FindNamedSet(name);
  if (set == nullptr) return SendClientReply(nullptr, 0, kNoSuchSetReply);
  Handle copy = nullptr;
  // The reply is sent from a copy, so the engine's own block need not be locked. A copy that is
  // still null afterwards is answered as a lack of memory.
  DuplicateHandle(set, &copy);
  if (copy == nullptr) return SendClientReply(nullptr, 0, memFullErr);
  // The reply gets a plain pointer into the block, so the block must stay in place until the send
  // returns and is disposed only after that.
  HLock(copy);
  SendClientReply(*copy, SInt32(GetHandleSize(copy)), noErr);
  DisposeHandle(copy);
}

void ServeClearSet() {
  RequestBodyReader body;
  Str255 name;
  if (!SetBodyName(body, 0, name)) return RefuseShortBody();
  SetReplyError(ClearNamedSet(name));
}

void ServeUseSet() {
  RequestBodyReader body;
  Str255 name;
  if (!SetBodyName(body, 0, name)) return RefuseShortBody();
  SInt16 table = 0;
  // Set to zero beforehand, so the six reply bytes have defined values even when the call fails
  // without filling them. The position is asked for but not sent.
  SInt32 position = 0, count = 0;
  const SInt16 result = UseSetAsSelection(name, &table, &position, &count);
  UInt8 reply[6];
  platform::WriteBE16(reply, UInt16(table));
  platform::WriteBE32(reply + 2, UInt32(count));
  SendClientReply(reply, 6, SetErrorReply(result));
}

void ServeCombineSets() {
  // The names are packed one after another without padding, so each one's place depends on the one
  // before and a reading cursor is used. The operation with "A", "BC" and "D" takes 2 + 2 + 3 + 2
  // = 9 bytes.
  HandleBuffer body = RequestBodyBuffer();
  OSErr err = noErr;
  const SInt16 operation = GetBufferShort(&body, &err);
  Str255 a, b, result;
  // Each name is treated on its own, so a shared set and a local one can be combined in one
  // request.
  if (err == noErr) err = SetBufferName(&body, a);
  if (err == noErr) err = SetBufferName(&body, b);
  if (err == noErr) err = SetBufferName(&body, result);
  if (err != noErr) return RefuseShortBody();
  SetReplyError(CombineSets(operation, a, b, result));
}

void ServeCopySet() {
  HandleBuffer body = RequestBodyBuffer();
  Str255 source, destination;
  // The source comes first and the destination second, packed as in ServeCombineSets. The engine
  // is not called unless both could be read.
  OSErr err = SetBufferName(&body, source);
  if (err == noErr) err = SetBufferName(&body, destination);
  if (err != noErr) return RefuseShortBody();
  SetReplyError(CopySet(source, destination));
}

void ServeListSets() {
  CBufferTemp reply(0, 1);
  HandleBuffer* out = &reply.Buffer();
  Str255 suffix, name;
  ConnectionNameSuffix(suffix);
  OSErr err = noErr;
  // First the sets of the process itself, which carry no suffix; the program-wide list, number 0,
  // follows and is filtered by connection.
  for (Handle set : NamedSetList(EngineProcessNumber())) {
    if (err != noErr) break;
    SetStoredName(SetRecordName(set), name);
    err = SetPutListEntry(out, name, NamedSetTable(set), CountRecordsInSet(name));
  }
  for (Handle set : NamedSetList(0)) {
    if (err != noErr) break;
    const std::string stored = SetRecordName(set);
    if (!SetOwnSharedName(stored, suffix, name)) continue;
    // The two names differ here: the client gets the one without the suffix, but the count must be
    // asked for under the full stored name, or the engine would look for another set.
    Str255 full;
    SetStoredName(stored, full);
    err = SetPutListEntry(out, name, NamedSetTable(set), CountRecordsInSet(full));
  }
  SetSendList(out, err);
}

void ServeListNamedSelections() {
  CBufferTemp reply(0, 1);
  HandleBuffer* out = &reply.Buffer();
  Str255 suffix, name;
  ConnectionNameSuffix(suffix);
  OSErr err = noErr;
  // The same two passes as in ServeListSets, except that each entry knows its own count and needs
  // no second lookup by name.
  for (const auto& entry : NamedSelectionList(EngineProcessNumber())) {
    if (err != noErr) break;
    SetStoredName(entry->name, name);
    err = SetPutListEntry(out, name, entry->table, entry->Count());
  }
  for (const auto& entry : NamedSelectionList(0)) {
    if (err != noErr) break;
    if (SetOwnSharedName(entry->name, suffix, name))
      err = SetPutListEntry(out, name, entry->table, entry->Count());
  }
  SetSendList(out, err);
}

void ServeSetTable() {
  RequestBodyReader body;
  Str255 name;
  if (!SetBodyName(body, 0, name)) return RefuseShortBody();
  UInt8 reply[2];
  // The table number is the whole answer, and the error field stays noErr.
  platform::WriteBE16(reply, UInt16(NamedSetTable(FindNamedSet(name))));
  SendClientReply(reply, 2, noErr);
}

void ServeSetFromRecordList() {
  RequestBodyReader body;
  if (!body.Has(kSetListRecords)) return RefuseShortBody();
  const SInt16 table = SetBodyInt16(body, kSetListTable);
  const SInt16 mode = SetBodyInt16(body, kSetListMode);
  const SInt32 count = SetBodyInt32(body, kSetListCount);
  Str255 name;
  // Only modes 1 and 2 have the name checked and brought into the engine's form. In any other mode
  // it is merely cut to 80 characters, which the 92 bytes asked for above always hold.
  if (mode == 1 || mode == 2) {
    if (!SetBodyName(body, 0, name)) return RefuseShortBody();
  } else {
    name[0] = std::min<UInt8>(body.Data()[0], UInt8(kMaxObjectNameLength));
    std::memcpy(name + 1, body.Data() + 1, name[0]);
  }
  if (!CheckRequestTable(table)) return;
  // A body of 100 bytes has room for (100 - 92) / 4 = 2 records. The product is taken in 64 bits
  // so a huge count cannot wrap, and it is tested before the vector is sized by it.
  if (count < 0 || SInt64(count) * 4 > SInt64(body.Length()) - kSetListRecords)
    return SendClientReply(nullptr, 0, kSetMalformedBody);
  // Only records the table has (or, for a set, the transaction's new ones)
  // may reach the selection or the set.
  const SInt32 slots = RecordSlotCount(table);
  std::vector<SInt32> records(static_cast<size_t>(count));
  for (SInt32 i = 0; i < count; ++i) {
    const SInt32 r = SetBodyInt32(body, kSetListRecords + 4 * i);
    const bool fits = (r >= 0 && r < slots) || (mode == 2 && r >= kFirstTransactionRecord);
    // One number that does not fit refuses the whole list, and as the engine has not been called
    // yet, nothing has changed.
    if (!fits) return SendClientReply(nullptr, 0, kSetMalformedBody);
    records[size_t(i)] = r;
  }
  ClearEngineError();
  const SInt16 result =
      CreateSetFromRecordList(table, name, mode, count, records.empty() ? nullptr : records.data());
  // A result of the call itself goes first; only when it is 0 does the engine's own code decide
  // the reply.
  SendClientReply(nullptr, 0, result != 0 ? SetErrorReply(result) : EngineErrorCode());
}

void ServeNamedSelectionRecords() {
  RequestBodyReader body;
  Str255 name;
  if (!SetBodyName(body, 2, name)) return RefuseShortBody();
  const SInt16 table = SetBodyInt16(body, 0);
  if (!CheckRequestTable(table)) return;
  // A null list does not say why it failed, so the reason is read from here and must not be an old
  // one. If none was set, the reply says memory ran out.
  LastFileError() = noErr;
  Handle list = GetNamedSelectionList(table, name);
  if (list == nullptr) {
    const OSErr err = LastFileError();
    return SendClientReply(nullptr, 0, err != noErr ? err : OSErr(memFullErr));
  }
  // The engine keeps them in host order; the wire carries them big-endian.
  const SInt32 count = SInt32(GetHandleSize(list) / 4);
  std::vector<UInt8> reply(size_t(count) * 4);
  for (SInt32 i = 0; i < count; ++i) {
    SInt32 record;
    // The handle is followed anew for each record and the four bytes are copied out, so neither a
    // kept pointer nor the block's alignment matters.
    std::memcpy(&record, *list + 4 * i, 4);
    platform::WriteBE32(reply.data() + 4 * i, UInt32(record));
  }
  // The list was made for this request and is freed here, once the reply has its own copy of the
  // numbers.
  DisposeHandle(list);
  SendClientReply(reply.data(), SInt32(reply.size()), noErr);
}

// Copying and cutting share one routine but have separate codes, so each needs its own entry here.
// A handler without a line in this list is not reached by a request.
void InstallSetRequests() {
  SetClientRequestHandler(kCopyNamedSelectionRequest, ServeCopyNamedSelection);
  SetClientRequestHandler(kUseNamedSelectionRequest, ServeUseNamedSelection);
  SetClientRequestHandler(kClearNamedSelectionRequest, ServeClearNamedSelection);
  SetClientRequestHandler(kCutNamedSelectionRequest, ServeCutNamedSelection);
  SetClientRequestHandler(kSetQueryDestinationRequest, ServeSetQueryDestination);
  SetClientRequestHandler(kIsRecordInSetRequest, ServeIsRecordInSet);
  SetClientRequestHandler(kCountSetRecordsRequest, ServeCountSetRecords);
  SetClientRequestHandler(kSetFromSelectionRequest, ServeSetFromSelection);
  SetClientRequestHandler(kEmptySetRequest, ServeEmptySet);
  SetClientRequestHandler(kAddRecordToSetRequest, ServeAddRecordToSet);
  SetClientRequestHandler(kStoreSetRequest, ServeStoreSet);
  SetClientRequestHandler(kFetchSetRequest, ServeFetchSet);
  SetClientRequestHandler(kClearSetRequest, ServeClearSet);
  SetClientRequestHandler(kUseSetRequest, ServeUseSet);
  SetClientRequestHandler(kCombineSetsRequest, ServeCombineSets);
  SetClientRequestHandler(kCopySetRequest, ServeCopySet);
  SetClientRequestHandler(kListSetsRequest, ServeListSets);
  SetClientRequestHandler(kListNamedSelectionsRequest, ServeListNamedSelections);
  SetClientRequestHandler(kSetTableRequest, ServeSetTable);
  SetClientRequestHandler(kSetFromRecordListRequest, ServeSetFromRecordList);
  SetClientRequestHandler(kNamedSelectionRecordsRequest, ServeNamedSelectionRecords);
}

}  // namespace server
