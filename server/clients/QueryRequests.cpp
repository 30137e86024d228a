#include "server/clients/QueryRequests.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/records/TableState.h"
#include "engine/index/aggregate/AggregateSelection.h"
#include "engine/index/aggregate/DistinctValues.h"
#include "engine/index/query/CriterionLine.h"
#include "engine/index/query/QueryByCriteria.h"
#include "engine/index/relations/Relations.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sort/SortCriteria.h"
#include "engine/index/sort/SortSelection.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/DateRecord.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/HandleBuffer.h"
#include "framework/system/LanguageBridge.h"
#include "framework/system/X80Conversions.h"
#include "language/core/BufferValues.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "platform/Endian.h"
#include "platform/Extended80.h"
#include "platform/Memory.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/ClientServerState.h"
#include "server/clients/NetComponentHost.h"
#include "server/clients/RequestChecks.h"
#include "server/clients/RequestDispatcher.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

bool QueryApiConnection() {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  return self == nullptr || self->apiConnection != 0;
}

// A full client's bare answer: the bytes as one message of their own, with
// no reply header and no notices.
void QuerySendBare(const void* data, SInt32 length) {
  shell::taskuser* self = shell::CurrentProcessRecord();
  if (self == nullptr) return;
  LastNetworkError = SendClientData(self->connectionRef, data, length, self->clientNumber);
}

// The answer of the counts requests: ordinary on API connections, bare
// otherwise.
void QuerySendCounts(const UInt8* data, SInt32 length) {
  if (QueryApiConnection()) return SendClientReply(data, length, noErr);
  QuerySendBare(data, length);
}

// The table's count of record numbers as the data file keeps it.
SInt32 QueryRecordNumberCount(SInt16 table) {
  const SInt32 count = CountTableRecords(table);
  return count < 0 ? 0 : count;
}

// Checks the lines of 35, 97 and 36 against the structure: count 1..512
// (-9965), a line's table 0 (the request's) or 1..count (-9972), its field
// within its table, or negative when extras come with the lines (-9971).
OSErr QueryCheckLines(SInt16 table, const UInt8* lines, SInt32 count, bool extras) {
  if (count < 1 || count > kMaxWireCriterionLines) return kErrTooManyCriteria;
  for (SInt32 i = 0; i < count; ++i) {
    const UInt8* line = lines + i * kCriterionLineSize;
    const SInt16 field = SInt16(platform::ReadBE16(line + kCritField));
    SInt16 lineTable = SInt16(platform::ReadBE16(line + kCritTable));
    if (lineTable == 0) lineTable = table;
    if (!RequestTableExists(lineTable)) return kErrTableOutOfRange;
    if (field < 0 && extras) continue;
    if (!RequestFieldExists(lineTable, field)) return kErrFieldOutOfRange;
  }
  return noErr;
}

// A handle holding a copy of `length` bytes; null when memory is short.
Handle QueryCopyHandle(const UInt8* bytes, SInt32 length) {
  Handle h = NewHandle(length);
  if (h == nullptr) return nullptr;
  if (length > 0) std::memcpy(*h, bytes, size_t(length));
  return h;
}

// Restores the process's query destination however the query ends.
class QueryDestinationKeeper {
 public:
  explicit QueryDestinationKeeper(bool active) : active_(active) {
    EngineProcessGlobals& globals = GetEngineProcessGlobals();
    kind_ = globals.queryDestination;
    std::memcpy(name_, globals.queryDestinationName, sizeof name_);
    if (active_) globals.queryDestination = kQueryIntoSelection;
  }
  ~QueryDestinationKeeper() {
    if (!active_) return;
    EngineProcessGlobals& globals = GetEngineProcessGlobals();
    globals.queryDestination = kind_;
    std::memcpy(globals.queryDestinationName, name_, sizeof name_);
  }
  QueryDestinationKeeper(const QueryDestinationKeeper&) = delete;
  QueryDestinationKeeper& operator=(const QueryDestinationKeeper&) = delete;

 private:
  bool active_;
  SInt32 kind_ = 0;
  UInt8 name_[81] = {};
};

void QueryServeCriteria(bool inSelection) {
  RequestBodyReader body;
  SInt16 rawCount = 0;
  SInt16 rawTable = 0;
  if (!body.ReadInt16(&rawCount) || !body.ReadInt16(&rawTable)) return RefuseShortBody();
  const bool withExtras = rawCount < 0;
  const SInt32 count = withExtras ? -SInt32(rawCount) : rawCount;
  const SInt16 table = SInt16(rawTable < 0 ? -SInt32(rawTable) : rawTable);
  if (!CheckRequestTable(table)) return;
  if (count < 1 || count > kMaxWireCriterionLines)
    return SendClientReply(nullptr, 0, kErrTooManyCriteria);
  const SInt32 linesBytes = count * kCriterionLineSize;
  if (body.Remaining() < linesBytes) return RefuseShortBody();
  const UInt8* lines = body.Data() + kQueryHeadBytes;
  if (const OSErr err = QueryCheckLines(table, lines, count, withExtras); err != noErr)
    return SendClientReply(nullptr, 0, err);

  // Extras only with a negative count and when the body holds them; else
  // zeroed entries stand in for them.
  const SInt32 extrasBytes = count * kCriterionExtraSize;
  std::vector<UInt8> extras(size_t(extrasBytes), 0);
  if (withExtras && body.Remaining() >= linesBytes + extrasBytes)
    std::memcpy(extras.data(), lines + linesBytes, size_t(extrasBytes));
  Handle lineHandle = QueryCopyHandle(lines, linesBytes);
  Handle extraHandle = QueryCopyHandle(extras.data(), extrasBytes);
  UInt8 reply[kQueryCountsBytes];
  OSErr err = memFullErr;
  if (lineHandle != nullptr && extraHandle != nullptr)
    err = RunClientQuery(table, rawTable < 0, inSelection, lineHandle, extraHandle, count, reply);
  if (lineHandle != nullptr) DisposeHandle(lineHandle);
  if (extraHandle != nullptr) DisposeHandle(extraHandle);
  if (err != noErr) return SendClientReply(nullptr, 0, err);
  QuerySendCounts(reply, kQueryCountsBytes);
}

// A full client's answer of 94 and 166: the int32 byte length heads the
// data in the same message.
void QuerySendLengthAndData(const UInt8* data, SInt32 length) {
  shell::taskuser* self = shell::CurrentProcessRecord();
  if (self == nullptr) return;
  UInt8 head[4];
  platform::WriteBE32(head, UInt32(length));
  LastNetworkError = SendClientDataContinued(self->connectionRef, head, 4, self->clientNumber);
  if (LastNetworkError != noErr) return;
  LastNetworkError = SendClientData(self->connectionRef, data, length, self->clientNumber);
}

// The field behind the table and number of 94 and 166: a negative table
// names a field, whose type and index come from its descriptor; a positive
// one an index number and the type the client gives. Answers the error to
// send, the field (for the index's field) and its index.
OSErr QueryDistinctSource(SInt16 rawTable, SInt16 number, UInt8 givenType, SInt16* table,
                          SInt16* field, SInt16* index, UInt8* type) {
  *table = SInt16(rawTable < 0 ? -SInt32(rawTable) : rawTable);
  if (!RequestTableExists(*table)) return kErrTableOutOfRange;
  const TableStructure* structure = OpenTableStructures().Structure(*table);
  if (rawTable < 0) {
    if (!RequestFieldExists(*table, number)) return kErrFieldOutOfRange;
    const FieldDescriptor d = structure->Field(number);
    if (!d.IsIndexed() || d.IsIndexMissing() || d.IndexNumber() <= 0) return kErrNoUsableIndex;
    *field = number;
    *index = d.IndexNumber();
    *type = d.Type();
    return noErr;
  }
  for (SInt16 f = 1; f <= structure->FieldCount(); ++f) {
    const FieldDescriptor d = structure->Field(f);
    if (d.IsIndexed() && !d.IsIndexMissing() && d.IndexNumber() == number && number > 0) {
      *field = f;
      *index = number;
      *type = givenType;
      return noErr;
    }
  }
  return kErrNoUsableIndex;
}

// A distinct key as 94 sends it: alpha and text as they are, a real, a
// date (format 1) and a time (format 1) as their texts, a boolean and an
// integer as the decimal of their 16 bits, a longint as its decimal.
void QueryKeyText(const FieldKey& key, UInt8 type, Str255 out) {
  out[0] = 0;
  switch (type) {
    case kFieldAlpha:
    case kFieldText: std::memcpy(out, key.text, size_t(key.text[0]) + 1); return;
    case kFieldReal: RealToText(&key.real, out, false); return;
    case kFieldDate: {
      DateRecord date;
      date.year = SInt16(key.number >> 32);
      date.month = SInt16((key.number >> 16) & 0xFFFF);
      date.day = SInt16(key.number & 0xFFFF);
      DateToText(date, out, 1);
      return;
    }
    case kFieldTime: TimeToText(SInt32(key.number), out, 1); return;
    default: break;
  }
  const SInt64 value =
      type == kFieldBoolean || type == kFieldInteger ? SInt64(SInt16(key.number)) : key.number;
  const std::string text = std::to_string(value);
  out[0] = UInt8(std::min<size_t>(text.size(), 255));
  std::memcpy(out + 1, text.data(), out[0]);
}

void QueryRefuseDistinct(OSErr err) {
  if (QueryApiConnection()) return SendClientReply(nullptr, 0, err);
  UInt8 word[4];
  platform::WriteBE32(word, UInt32(SInt32(err < 0 ? err : -1)));
  QuerySendBare(word, 4);
}

}  // namespace

OSErr RunClientQuery(SInt16 table, bool intoSelection, bool inSelection, Handle lines,
                     Handle extras, SInt32 count, UInt8 counts[kQueryCountsBytes]) {
  QueryLineRealsToDoubles(lines, count, table);
  OSErr err = noErr;
  SInt32 found = 0;
  {
    const QueryDestinationKeeper destination(intoSelection);
    EngineProcessGlobals& globals = GetEngineProcessGlobals();
    const UInt8 savedFlags = globals.queryFlags;
    globals.queryFlags = UInt8(globals.queryFlags | kQueryFromClient);
    if (inSelection) globals.queryFlags = UInt8(globals.queryFlags | kQueryInSelection);
    globals.queryFoundCount = -1;
    err = QueryByCriteria(table, false, lines, extras, count, true, false);
    globals.queryFlags = UInt8(savedFlags & ~(kQueryFromClient | kQueryInSelection));
    if (TableState* state = GetTableState(table)) state->position = 0;
    if (globals.queryDestination == kQueryIntoCount) {
      found = globals.queryFoundCount < 0 ? 0 : globals.queryFoundCount;
    } else {
      found = SelectionCount(table);
    }
  }
  if (err != noErr) return err;
  const TableState* state = GetTableState(table);
  platform::WriteBE32(counts, UInt32(found));
  platform::WriteBE32(counts + 4, UInt32(QueryRecordNumberCount(table)));
  platform::WriteBE32(counts + 8, UInt32(SelectionCount(table)));
  platform::WriteBE32(counts + 12, UInt32(state != nullptr ? state->changeCounter : 0));
  return noErr;
}

void ServeQuery() { QueryServeCriteria(false); }

void ServeQueryInSelection() { QueryServeCriteria(true); }

void ServeSort() {
  RequestBodyReader body;
  SInt16 count = 0;
  SInt16 table = 0;
  if (!body.ReadInt16(&count) || !body.ReadInt16(&table)) return RefuseShortBody();
  if (!CheckRequestTable(table)) return;
  if (count < 1 || count > kMaxWireCriterionLines)
    return SendClientReply(nullptr, 0, kErrTooManyCriteria);
  if (body.Remaining() < SInt32(count) * kCriterionLineSize) return RefuseShortBody();
  const UInt8* lines = body.Data() + kQueryHeadBytes;
  if (const OSErr err = QueryCheckLines(table, lines, count, false); err != noErr)
    return SendClientReply(nullptr, 0, err);
  TableState* state = GetTableState(table);
  if (state == nullptr) return SendClientReply(nullptr, 0, kErrTableOutOfRange);
  ClearSortCriteria(table);
  for (SInt32 i = 0; i < count; ++i) {
    const UInt8* line = lines + i * kCriterionLineSize;
    const SInt16 field = SInt16(platform::ReadBE16(line + kCritField));
    const SInt16 lineTable = SInt16(platform::ReadBE16(line + kCritTable));
    const bool ascending = line[kCritComparison] != kDescendingSortByte;
    // A level the sort cannot compare leaves nothing sorted, as the sort
    // itself would answer it.
    if (!AddSortCriterion(table, true, ascending, field, lineTable, nullptr)) {
      ClearSortCriteria(table);
      return SendClientReply(nullptr, 0, kErrFieldTypeMismatch);
    }
  }
  const OSErr err = SortSelection(table);
  state->position = 0;
  // A full client waits for no answer to a sort that ran, also when it
  // stopped it: the end of the progress is the last it reads.
  if (QueryApiConnection() || (err != noErr && err != kErrOperationStopped))
    SendClientReply(nullptr, 0, err);
}

void ServeRelateThroughField() {
  RequestBodyReader body;
  SInt16 ignored = 0;
  SInt16 field = 0;
  SInt16 table = 0;
  if (!body.ReadInt16(&ignored) || !body.ReadInt16(&field) || !body.ReadInt16(&table))
    return RefuseShortBody();
  if (!CheckRequestField(table, field)) return;
  const OSErr err = RelateManySelection(table, field);
  if (TableState* state = GetTableState(table)) state->position = 0;
  // A full client hears only of a missing relation, at once; it waits for
  // nothing else.
  if (QueryApiConnection() || err == kErrNoRelation) SendClientReply(nullptr, 0, err);
}

void ServeRelateSelection() {
  RequestBodyReader body;
  SInt16 source = 0;
  SInt16 target = 0;
  if (!body.ReadInt16(&source) || !body.ReadInt16(&target)) return RefuseShortBody();
  if (!CheckRequestTable(source) || !CheckRequestTable(target)) return;
  const bool related = RelateSelection(source, target);
  // Without a relation an API client is told so; a full client, which can
  // take no other answer than the counts, gets the target as it stands.
  if (!related && QueryApiConnection()) return SendClientReply(nullptr, 0, kErrNoRelation);
  const TableState* state = GetTableState(target);
  UInt8 reply[kRelateCountsBytes];
  platform::WriteBE32(reply, UInt32(SelectionCount(target)));
  platform::WriteBE32(reply + 4, UInt32(QueryRecordNumberCount(target)));
  platform::WriteBE32(reply + 8, UInt32(state != nullptr ? state->changeCounter : 0));
  QuerySendCounts(reply, kRelateCountsBytes);
}

void ServeAggregate() {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  SInt16 kind = kAggregateSum;
  switch (self != nullptr ? self->requestCode : SInt16(kSumRequest)) {
    case kAverageRequest: kind = kAggregateAverage; break;
    case kMinimumRequest: kind = kAggregateMinimum; break;
    case kMaximumRequest: kind = kAggregateMaximum; break;
    default: kind = kAggregateSum; break;
  }
  RequestBodyReader body;
  SInt16 field = 0;
  SInt16 table = 0;
  extended80 start{};
  SInt32 leaveOut = -1;
  if (!body.ReadInt16(&field) || !body.ReadInt16(&table) ||
      !body.ReadBytes(start.bytes, sizeof start.bytes) || !body.ReadInt32(&leaveOut))
    return RefuseShortBody();
  if (!CheckRequestField(table, field)) return;
  double result = 0;
  const OSErr err =
      AggregateField(kind, table, field, leaveOut, platform::X80ToDouble(start), &result);
  if (err != noErr) return SendClientReply(nullptr, 0, err);
  const extended80 out = platform::DoubleToX80(result);
  SendClientReply(out.bytes, sizeof out.bytes, noErr);
}

void ServeDistinctValues() {
  RequestBodyReader body;
  SInt16 rawTable = 0;
  SInt16 number = 0;
  UInt8 givenType = 0;
  if (!body.ReadInt16(&rawTable) || !body.ReadInt16(&number) || !body.ReadUInt8(&givenType))
    return RefuseShortBody();
  SInt16 table = 0;
  SInt16 field = 0;
  SInt16 index = 0;
  UInt8 type = 0;
  if (const OSErr err =
          QueryDistinctSource(rawTable, number, givenType, &table, &field, &index, &type);
      err != noErr)
    return QueryRefuseDistinct(err);
  std::vector<UInt8> data;
  SInt32 count = 0;
  if (SelectionCount(table) > 0) {
    std::vector<FieldKey> values;
    const OSErr err = CollectDistinctValues(table, field, true, true, &values);
    // A client's stop answers -1, as a walk cut short always has.
    if (err == kErrOperationStopped) return QueryRefuseDistinct(-1);
    if (err != noErr) return QueryRefuseDistinct(err);
    for (const FieldKey& key : values) {
      Str255 text;
      QueryKeyText(key, type, text);
      data.insert(data.end(), text, text + text[0] + 1);
      ++count;
    }
  }
  UInt8 tail[4];
  platform::WriteBE32(tail, UInt32(count));
  data.insert(data.end(), tail, tail + 4);
  if (QueryApiConnection()) return SendClientReply(data.data(), SInt32(data.size()), noErr);
  QuerySendLengthAndData(data.data(), SInt32(data.size()));
}

void ServeDistinctArray() {
  RequestBodyReader body;
  SInt16 rawTable = 0;
  SInt16 number = 0;
  UInt8 givenType = 0;
  UInt8 arrayType = 0;
  SInt16 elementSize = 0;
  if (!body.ReadInt16(&rawTable) || !body.ReadInt16(&number) || !body.ReadUInt8(&givenType) ||
      !body.ReadUInt8(&arrayType) || !body.ReadInt16(&elementSize))
    return RefuseShortBody();
  SInt16 table = 0;
  SInt16 field = 0;
  SInt16 index = 0;
  UInt8 type = 0;
  // Errors go out as ordinary replies on every connection.
  if (const OSErr err =
          QueryDistinctSource(rawTable, number, givenType, &table, &field, &index, &type);
      err != noErr)
    return SendClientReply(nullptr, 0, err);
  LangValue array;
  MakeArrayValue(&array, arrayType, elementSize);
  bool made = false;
  SInt16 err = DistinctValuesToArray(&array, table, index, type, true, &made);
  if (err == noErr && !made) err = -1;
  CBufferTemp reply(0, 1);
  HandleBuffer* out = &reply.Buffer();
  if (err == noErr) err = PutBufferValue(out, &array);
  DisposeValue(&array);
  if (err != noErr) return SendClientReply(nullptr, 0, err);
  if (QueryApiConnection())
    return SendClientReply(LockBufferData(out), GetBufferLength(out), noErr);
  QuerySendLengthAndData(LockBufferData(out), GetBufferLength(out));
}

QueryRequestHooks& CurrentQueryRequestHooks() {
  static QueryRequestHooks hooks;
  return hooks;
}

void ServeIndexedValueQuery() {
  // Every answer carries the int32, so that a client reads one layout
  // whatever the error word says.
  auto answer = [](SInt32 found, OSErr err) {
    UInt8 data[4];
    platform::WriteBE32(data, UInt32(found));
    SendClientReply(data, 4, err);
  };
  HandleBuffer body = RequestBodyBuffer();
  HandleBufferWordBlock ref;
  if (const OSErr err = GetBufferWordBlock(&body, &ref); err != noErr)
    return answer(kIndexedValueNoCount, err);
  LangValue value;
  if (const OSErr err = GetBufferValue(&body, &value); err != noErr)
    return answer(kIndexedValueNoCount, err);
  // A reference names its table; 0 would be a method's default table, which
  // a client's request does not have.
  const SInt16 field = ref.words[0];
  const SInt16 table = ref.words[1];
  OSErr err = noErr;
  if (!RequestTableExists(table))
    err = kErrTableOutOfRange;
  else if (!RequestFieldExists(table, field))
    err = kErrFieldOutOfRange;
  FieldKey key;
  if (err == noErr) {
    const UInt8 type = OpenTableStructures().Structure(table)->Field(field).Type();
    auto* toKey = CurrentQueryRequestHooks().valueToKey;
    err = toKey != nullptr ? toKey(value, type, &key) : OSErr(kErrFieldTypeMismatch);
  }
  DisposeValue(&value);
  if (err != noErr) return answer(kIndexedValueNoCount, err);

  SInt32 found = kIndexedValueNoCount;
  err = RunIndexedValueQuery(table, field, key, &found);
  answer(found, err);
}

OSErr RunIndexedValueQuery(SInt16 table, SInt16 field, const FieldKey& key, SInt32* found) {
  EngineProcessGlobals& globals = GetEngineProcessGlobals();
  const UInt8 savedFlags = globals.queryFlags;
  globals.queryFlags = UInt8(globals.queryFlags | kQueryFromClient);
  globals.queryFoundCount = -1;
  const OSErr err = SelectByIndexedValue(table, field, {key});
  globals.queryFlags = UInt8(savedFlags & ~kQueryFromClient);
  *found =
      globals.queryDestination == kQueryIntoCount ? globals.queryFoundCount : kIndexedValueNoCount;
  return err;
}

void InstallQueryRequests() {
  SetClientRequestHandler(kQueryRequest, ServeQuery);
  SetClientRequestHandler(kQueryInSelectionRequest, ServeQueryInSelection);
  SetClientRequestHandler(kSortRequest, ServeSort);
  SetClientRequestHandler(kRelateThroughFieldRequest, ServeRelateThroughField);
  SetClientRequestHandler(kRelateSelectionRequest, ServeRelateSelection);
  SetClientRequestHandler(kDistinctValuesRequest, ServeDistinctValues);
  SetClientRequestHandler(kDistinctArrayRequest, ServeDistinctArray);
  SetClientRequestHandler(kIndexedValueQueryRequest, ServeIndexedValueQuery);
  for (const SInt16 code : {kSumRequest, kAverageRequest, kMinimumRequest, kMaximumRequest})
    SetClientRequestHandler(code, ServeAggregate);
}

}  // namespace server
