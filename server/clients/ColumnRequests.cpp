#include "server/clients/ColumnRequests.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/data/TableGlobals.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineProgress.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/query/ACVCritArray.h"
#include "engine/index/relations/Relations.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sets/NamedSet.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "language/core/BufferValues.h"
#include "language/core/LangArrayValue.h"
#include "language/core/LangArrays.h"
#include "language/core/VariableRef.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Extended80.h"
#include "platform/Memory.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/ClientServerState.h"
#include "server/clients/RequestChecks.h"
#include "server/clients/RequestDispatcher.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

// Language value types a client of 92 tags its columns with.
enum : SInt16 {
  kColumnsValueString = 0,
  kColumnsValueReal = 1,
  kColumnsValueText = 2,
  kColumnsValuePicture = 3,
  kColumnsValueDate = 4,
  kColumnsValueBoolean = 6,
  kColumnsValueInteger = 8,
  kColumnsValueLongint = 9,
  kColumnsValueTime = 11,
  kColumnsValueRealArray = 14,
  kColumnsValueIntegerArray = 15,
  kColumnsValueLongintArray = 16,
  kColumnsValueDateArray = 17,
  kColumnsValueTextArray = 18,
  kColumnsValuePictureArray = 19,
  kColumnsValueStringArray = 21,
  kColumnsValueBooleanArray = 22,
  kColumnsValueInteger64 = 25,
  kColumnsValueInteger64Array = 26,
  kColumnsValueBlob = 30,
  kColumnsValueBlobArray = 31,
};

// Bytes of an 80-bit extended real on the wire.
constexpr SInt32 kColumnsX80Bytes = 10;

// One column of a request: its table and field, the field's type noted at
// the start, and (92) the value type the client sends.
struct ColumnSpec {
  SInt16 table = 0;
  SInt16 field = 0;
  UInt8 type = 0;
  SInt16 valueType = 0;
};

bool ColumnsConnectionLost() {
  shell::taskuser* self = shell::CurrentProcessRecord();
  return self == nullptr || self->connectionLost != 0;
}

bool ColumnsApiConnection() {
  shell::taskuser* self = shell::CurrentProcessRecord();
  return self != nullptr && self->apiConnection != 0;
}

UInt8 ColumnsFieldType(SInt16 table, SInt16 field) {
  TableStructure* structure = OpenTableStructures().Structure(table);
  return structure != nullptr ? structure->Field(field).Type() : UInt8(0xFF);
}

// The reply being built: grows by doubling, and remembers a failed allocation
// so that the request answers it instead of sending half a reply.
class ColumnsOutput {
 public:
  bool failed() const { return failed_; }
  const std::vector<UInt8>& bytes() const { return bytes_; }
  UInt8* Grow(SInt32 n) {
    if (failed_) return nullptr;
    const size_t needed = bytes_.size() + size_t(n);
    try {
      if (needed > bytes_.capacity()) {
        // Doubling keeps a reply of n bytes at O(n) copies; growing by a
        // fixed step copied the whole reply every 2 KB, O(n^2).
        const size_t step = size_t(kColumnOutputStep);
        bytes_.reserve(std::max((needed + step - 1) / step * step, bytes_.capacity() * 2));
      }
      bytes_.resize(needed);
    } catch (const std::bad_alloc&) {
      failed_ = true;
      return nullptr;
    }
    return bytes_.data() + needed - size_t(n);
  }
  void Put8(UInt8 v) {
    if (UInt8* p = Grow(1)) *p = v;
  }
  void Put16(SInt16 v) {
    if (UInt8* p = Grow(2)) platform::WriteBE16(p, UInt16(v));
  }
  void Put32(SInt32 v) {
    if (UInt8* p = Grow(4)) platform::WriteBE32(p, UInt32(v));
  }
  void Put64(SInt64 v) {
    Put32(SInt32(UInt64(v) >> 32));
    Put32(SInt32(UInt32(UInt64(v))));
  }
  void PutBytes(const void* data, SInt32 n) {
    if (n <= 0) return;
    if (UInt8* p = Grow(n)) std::memcpy(p, data, size_t(n));
  }
  void PutDouble(double v) {
    UInt64 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    Put64(SInt64(bits));
  }
  void PutX80(double v) {
    const extended80 x = platform::DoubleToX80(v);
    PutBytes(&x, kColumnsX80Bytes);
  }

 private:
  std::vector<UInt8> bytes_;
  bool failed_ = false;
};

// A column's value of the table's current record (an empty value when the
// table has none).
FieldValue ColumnsCurrentValue(SInt16 table, SInt16 field) {
  FieldValue value;
  TableState* state = GetTableState(table);
  TableStructure* structure = OpenTableStructures().Structure(table);
  if (state != nullptr && structure != nullptr && state->record != nullptr)
    IgnoreError(GetRecordFieldValue(*structure, *state->record, field, &value),
                "the field was checked: an empty value stands in");
  return value;
}

SInt32 ColumnsHandleBytes(Handle h) { return h != nullptr ? SInt32(GetHandleSize(h)) : 0; }

// A value in the row form: reals as 8-byte doubles, text with an int32
// length, booleans in one byte (189); or in the column form: 10-byte
// reals, text with an int16 length, booleans in two bytes (91).
void ColumnsPutValue(ColumnsOutput* out, UInt8 type, const FieldValue& v, bool rowForm) {
  switch (type) {
    case kFieldAlpha: out->PutBytes(v.alpha, v.alpha[0] + 1); break;
    case kFieldReal:
      if (rowForm)
        out->PutDouble(v.real);
      else
        out->PutX80(v.real);
      break;
    case kFieldText: {
      const SInt32 n = ColumnsHandleBytes(v.handle);
      if (rowForm) {
        out->Put32(n);
        out->PutBytes(n > 0 ? *v.handle : nullptr, n);
      } else {
        // The int16 length of the column form holds at most 32,767 bytes.
        const SInt32 cut = std::min<SInt32>(n, 32767);
        out->Put16(SInt16(cut));
        out->PutBytes(cut > 0 ? *v.handle : nullptr, cut);
      }
      break;
    }
    case kFieldPicture:
    case kFieldPictureLike:
    case kFieldBlob: {
      const SInt32 n = ColumnsHandleBytes(v.handle);
      out->Put32(n);
      out->PutBytes(n > 0 ? *v.handle : nullptr, n);
      break;
    }
    case kFieldDate:
      out->Put16(v.day);
      out->Put16(v.month);
      out->Put16(v.year);
      break;
    case kFieldBoolean:
      if (rowForm)
        out->Put8(v.word != 0 ? 1 : 0);
      else
        out->Put16(v.word != 0 ? 1 : 0);
      break;
    case kFieldInteger: out->Put16(v.word); break;
    case kFieldLongint:
    case kFieldTime: out->Put32(v.longValue); break;
    case kFieldInteger64: out->Put64(v.wide); break;
    default: break;
  }
}

// The table's current record is loaded read-only: a transfer never locks
// the records it reads.
OSErr ColumnsLoadReadOnly(SInt32 record, SInt16 table, bool related) {
  TableState* state = GetTableState(table);
  const UInt8 saved = state != nullptr ? state->readOnlyTable : 0;
  if (state != nullptr) state->readOnlyTable = 1;
  const OSErr err = GotoRecord(record, table, related);
  if (state != nullptr) state->readOnlyTable = saved;
  return err;
}

// The main table's current record dropped at the end, its relations made
// current again.
void ColumnsRestoreCurrent(SInt16 table, bool related) {
  UnloadCurrentRecord(table);
  if (related) IgnoreError(GotoRecord(-2, table, true), "nothing was kept to make current again");
}

}  // namespace

SInt32 ThrottleSleepTicks(UInt32 stamp, UInt32 now, UInt32 lastConnection, SInt32 sleepTicks) {
  if (now - stamp < kThrottleWorkTicks) return 0;
  if (lastConnection == 0 || now - lastConnection >= kThrottleRecentConnectionTicks) return 0;
  return sleepTicks;
}

void ThrottleLongLoop(UInt32* stamp, SInt32 sleepTicks) {
  const SInt32 ticks = ThrottleSleepTicks(*stamp, ::TickCount(), LastClientStartTick, sleepTicks);
  if (ticks > 0) {
    shell::DelayProcess(shell::GetCurrentProcessNumber(), ticks);
    shell::YieldProcess();
    *stamp = ::TickCount();
    return;
  }
  shell::YieldIfSliceExpired();
}

void ThrottleEngineLongLoop(UInt32* stamp) { ThrottleLongLoop(stamp, kColumnsThrottleSleepTicks); }

// ---- 189: a range of the selection as typed rows ----

void ServeSelectionToRows() {
  RequestBodyReader body;
  SInt16 count = 0, table = 0;
  SInt32 first = 0, rows = 0;
  if (!body.ReadInt16(&count) || !body.ReadInt16(&table) || !body.ReadInt32(&first) ||
      !body.ReadInt32(&rows)) {
    RefuseShortBody();
    return;
  }
  // A body that names what this server does not have is answered with no
  // data and error 0, which the client reads as "nothing to show".
  if (count < 0 || !RequestTableExists(table)) {
    SendClientReply(nullptr, 0, noErr);
    return;
  }
  if (!body.Has(SInt32(count) * 4)) {
    RefuseShortBody();
    return;
  }
  std::vector<ColumnSpec> columns(static_cast<size_t>(count));
  for (ColumnSpec& column : columns) {
    IgnoreError(body.ReadInt16(&column.table) && body.ReadInt16(&column.field) ? noErr : -1,
                "the length was checked above");
    if (!RequestFieldExists(column.table, column.field)) {
      SendClientReply(nullptr, 0, noErr);
      return;
    }
    column.type = ColumnsFieldType(column.table, column.field);
  }

  const SInt16 tableCount = OpenTableStructures().Count();
  std::vector<SInt32> counters(size_t(tableCount) + 1, 0);
  for (SInt16 t = 1; t <= tableCount; ++t)
    if (TableState* state = GetTableState(t)) counters[size_t(t)] = state->changeCounter;
  std::vector<SInt16> tables{table};
  for (const ColumnSpec& column : columns)
    if (std::find(tables.begin(), tables.end(), column.table) == tables.end())
      tables.push_back(column.table);

  ColumnsOutput out;
  for (const ColumnSpec& column : columns)
    out.Put8(column.type == kFieldPicture ? kRowsPictureColumnType : column.type);

  // The current record goes; its lock stays with the process.
  UnloadCurrentRecord(SInt16(-table));
  bool typeChanged = false;
  // A stopped transfer answers the stop with no data: its rows would not
  // be the ones asked for.
  EngineProgressScope progress(kUnlabelledProgressKind);
  bool stopped = false;
  const SInt32 rowsThere =
      std::min(rows, std::max<SInt32>(SelectionCount(table) - std::max<SInt32>(first, 0), 0));
  for (SInt32 row = 0; row < rows && !out.failed(); ++row) {
    const SInt32 record = first + row >= 0 ? GetSelectedRecordNumber(first + row, table) : -1;
    if (record < 0) break;
    progress.Update(row + 1, rowsThere);
    if ((stopped = progress.StopRequested())) break;
    IgnoreError(ColumnsLoadReadOnly(record, table, true),
                "a record that cannot be loaded shows with empty values");
    for (SInt16 t : tables) {
      TableState* state = GetTableState(t);
      out.Put32(state != nullptr ? state->currentRecord : kNoCurrentRecord);
    }
    for (const ColumnSpec& column : columns) {
      // Another process may have changed the structure while this one
      // yielded: the header no longer describes the values.
      if (ColumnsFieldType(column.table, column.field) != column.type) {
        typeChanged = true;
        break;
      }
      ColumnsPutValue(&out, column.type, ColumnsCurrentValue(column.table, column.field), true);
    }
    if (typeChanged) break;
    shell::YieldIfSliceExpired();
  }
  ColumnsRestoreCurrent(table, true);
  progress.End();
  if (typeChanged || stopped) {
    SendClientReply(nullptr, 0, stopped ? OSErr(kErrOperationStopped) : OSErr(noErr));
    return;
  }

  for (SInt16 t = 1; t <= tableCount; ++t) {
    TableState* state = GetTableState(t);
    if (state == nullptr || state->changeCounter == counters[size_t(t)]) continue;
    out.Put16(t);
    out.Put32(RecordSlotCount(t));
    out.Put32(SelectionCount(t));
    out.Put32(state->changeCounter);
  }
  out.Put16(0);
  if (out.failed()) {
    SendClientReply(nullptr, 0, memFullErr);
    return;
  }
  SendClientReply(out.bytes().data(), SInt32(out.bytes().size()), noErr);
}

// ---- 91: a range of the selection as columns ----

namespace {

// Reads the (table, field) pairs of 91 and 92: table 0 is the main table;
// field 0 (91 only) asks for the record number. False when answered.
bool ColumnsReadList(RequestBodyReader* body, SInt16 count, SInt16 table, bool withValueType,
                     bool recordNumbers, std::vector<ColumnSpec>* columns) {
  if (count < 0 || !body->Has(SInt32(count) * (withValueType ? 6 : 4))) {
    RefuseShortBody();
    return false;
  }
  if (!CheckRequestTable(table)) return false;
  columns->assign(size_t(count), ColumnSpec{});
  for (ColumnSpec& column : *columns) {
    IgnoreError(body->ReadInt16(&column.table) && body->ReadInt16(&column.field) ? noErr : -1,
                "the length was checked above");
    if (withValueType)
      IgnoreError(body->ReadInt16(&column.valueType) ? noErr : -1, "the length was checked above");
    if (column.table == 0) column.table = table;
    if (recordNumbers && column.field == 0) {
      if (!CheckRequestTable(column.table)) return false;
      continue;
    }
    if (!CheckRequestField(column.table, column.field)) return false;
    column.type = ColumnsFieldType(column.table, column.field);
  }
  return true;
}

// Whether a column reads from a table other than the main one (the one
// records related to each row are then loaded with it).
bool ColumnsUseRelations(const std::vector<ColumnSpec>& columns, SInt16 table) {
  return std::any_of(columns.begin(), columns.end(),
                     [table](const ColumnSpec& c) { return c.table != table; });
}

}  // namespace

void ServeSelectionToColumns() {
  if (!ColumnsApiConnection()) return ServeSelectionToArrays();
  RequestBodyReader body;
  SInt16 count = 0, table = 0;
  if (!body.ReadInt16(&count) || !body.ReadInt16(&table)) {
    RefuseShortBody();
    return;
  }
  const bool ranged = table < 0;
  const SInt16 main = SInt16(ranged ? -table : table);
  std::vector<ColumnSpec> columns;
  if (!ColumnsReadList(&body, count, main, false, true, &columns)) return;
  const SInt32 selected = SelectionCount(main);
  SInt32 first = 0, last = selected - 1;
  if (ranged) {
    if (!body.ReadInt32(&first) || !body.ReadInt32(&last)) {
      RefuseShortBody();
      return;
    }
    first = std::max<SInt32>(first, 0);
    last = std::min<SInt32>(last, selected - 1);
  }
  const bool related = ColumnsUseRelations(columns, main);

  // Automatic relations reach only the tables the columns read.
  EngineProcessGlobals& engine = GetEngineProcessGlobals();
  const TableSet savedOff = engine.automaticRelationsOff;
  TableSet off;
  off.bits.fill(0xFF);
  off.Remove(main);
  for (const ColumnSpec& column : columns) off.Remove(column.table);
  // A column two relations away is reached through the table between.
  // Without such a path the columns of other tables read empty values.
  TableSet visited;
  ClearRelationPathBits(&off, &visited, main);
  for (size_t i = 0; i < off.bits.size(); ++i) engine.automaticRelationsOff.bits[i] |= off.bits[i];

  const SInt32 rows = last - first + 1;
  ColumnsOutput out;
  out.Put32(rows);
  UInt32 stamp = ::TickCount();
  for (SInt32 position = first; position <= last && !out.failed(); ++position) {
    if (ColumnsConnectionLost()) break;
    ThrottleLongLoop(&stamp, kColumnsThrottleSleepTicks);
    const SInt32 record = GetSelectedRecordNumber(position, main);
    IgnoreError(ColumnsLoadReadOnly(record, main, related),
                "a record that cannot be loaded shows with empty values");
    for (const ColumnSpec& column : columns) {
      if (column.field == 0) {
        TableState* state = GetTableState(column.table);
        out.Put32(state != nullptr ? state->currentRecord : kNoCurrentRecord);
        continue;
      }
      ColumnsPutValue(&out, column.type, ColumnsCurrentValue(column.table, column.field), false);
    }
  }
  ColumnsRestoreCurrent(main, related);
  engine.automaticRelationsOff = savedOff;
  if (out.failed()) {
    SendClientReply(nullptr, 0, memFullErr);
    return;
  }
  SendClientReply(out.bytes().data(), SInt32(out.bytes().size()), noErr);
}

// ---- 92: columns written into the selection ----

namespace {

bool ColumnsReadX80(RequestBodyReader* body, double* out) {
  extended80 x{};
  if (!body->ReadBytes(&x, kColumnsX80Bytes)) return false;
  *out = platform::X80ToDouble(x);
  return true;
}

bool ColumnsReadWide(RequestBodyReader* body, SInt64* out) {
  UInt32 high = 0, low = 0;
  if (!body->ReadUInt32(&high) || !body->ReadUInt32(&low)) return false;
  *out = SInt64(UInt64(high) << 32 | low);
  return true;
}

// A length-prefixed text: a length byte (value types 0 and 21) or an
// int16 length (2 and 18).
bool ColumnsReadChars(RequestBodyReader* body, bool wideLength, std::vector<UInt8>* out) {
  SInt32 length = 0;
  if (wideLength) {
    SInt16 n = 0;
    if (!body->ReadInt16(&n) || n < 0) return false;
    length = n;
  } else {
    UInt8 n = 0;
    if (!body->ReadUInt8(&n)) return false;
    length = n;
  }
  if (!body->Has(length)) return false;
  out->resize(size_t(length));
  return body->ReadBytes(out->data(), length);
}

SInt32 ColumnsRound(double v) { return SInt32(std::lround(v)); }

}  // namespace

bool ReadColumnValue(RequestBodyReader* body, UInt8 fieldType, SInt16 valueType,
                     ColumnValueRead* in) {
  FieldValue& v = in->value;
  const bool isReal = valueType == kColumnsValueReal || valueType == kColumnsValueRealArray;
  const bool isShort = valueType == kColumnsValueInteger || valueType == kColumnsValueIntegerArray;
  const bool isLong = valueType == kColumnsValueLongint || valueType == kColumnsValueLongintArray;
  const bool isTime = valueType == kColumnsValueTime;
  const bool isWide =
      valueType == kColumnsValueInteger64 || valueType == kColumnsValueInteger64Array;
  SInt16 s = 0;
  SInt32 l = 0;
  double d = 0;
  switch (fieldType) {
    case kFieldAlpha:
    case kFieldText: {
      const bool byteLength =
          valueType == kColumnsValueString || valueType == kColumnsValueStringArray;
      const bool wordLength = valueType == kColumnsValueText || valueType == kColumnsValueTextArray;
      if (!byteLength && !wordLength) break;
      if (!ColumnsReadChars(body, wordLength, &in->bytes)) return false;
      in->store = true;
      if (fieldType == kFieldAlpha) {
        const size_t n = std::min<size_t>(in->bytes.size(), size_t(kMaxAlphaLength));
        v.alpha[0] = UInt8(n);
        std::memcpy(v.alpha + 1, in->bytes.data(), n);
      }
      return true;
    }
    case kFieldReal:
      if (isReal) {
        if (!ColumnsReadX80(body, &v.real)) return false;
      } else if (isShort) {
        if (!body->ReadInt16(&s)) return false;
        v.real = s;
      } else if (isLong || isTime) {
        if (!body->ReadInt32(&l)) return false;
        v.real = l;
      } else {
        break;
      }
      in->store = true;
      return true;
    case kFieldInteger:
      if (isShort) {
        if (!body->ReadInt16(&s)) return false;
        v.word = s;
      } else if (isLong) {
        if (!body->ReadInt32(&l)) return false;
        v.word = SInt16(l);
      } else if (isReal) {
        if (!ColumnsReadX80(body, &d)) return false;
        v.word = SInt16(ColumnsRound(d));
      } else {
        break;
      }
      in->store = true;
      return true;
    case kFieldLongint:
    case kFieldTime:
      if (isShort) {
        if (!body->ReadInt16(&s)) return false;
        v.longValue = s;
      } else if (isLong || isTime) {
        if (!body->ReadInt32(&v.longValue)) return false;
      } else if (isReal) {
        if (!ColumnsReadX80(body, &d)) return false;
        v.longValue = ColumnsRound(d);
      } else {
        break;
      }
      in->store = true;
      return true;
    case kFieldInteger64:
      // The 8-byte integer kind has no conversions: a real takes 8 bytes
      // here and leaves the field as it was.
      if (isWide) {
        if (!ColumnsReadWide(body, &v.wide)) return false;
        in->store = true;
      } else if (isReal) {
        if (!body->Skip(8)) return false;
      } else if (isShort) {
        if (!body->ReadInt16(&s)) return false;
        v.wide = s;
        in->store = true;
      } else if (isLong) {
        if (!body->ReadInt32(&l)) return false;
        v.wide = l;
        in->store = true;
      }
      return true;
    case kFieldPicture:
      if (valueType == kColumnsValuePicture || valueType == kColumnsValuePictureArray ||
          valueType == kColumnsValueBlob || valueType == kColumnsValueBlobArray) {
        SInt32 length = 0;
        if (!body->ReadInt32(&length)) return false;
        if (length > 0) {
          if (!body->Has(length)) return false;
          in->bytes.resize(size_t(length));
          if (!body->ReadBytes(in->bytes.data(), length)) return false;
        }
        in->store = true;
        return true;
      }
      break;
    case kFieldDate:
      if (valueType == kColumnsValueDate || valueType == kColumnsValueDateArray) {
        if (!body->ReadInt16(&v.day) || !body->ReadInt16(&v.month) || !body->ReadInt16(&v.year))
          return false;
        in->store = true;
        return true;
      }
      break;
    case kFieldBoolean:
      if (valueType == kColumnsValueBoolean || valueType == kColumnsValueBooleanArray) {
        if (!body->ReadInt16(&v.word)) return false;
        in->store = true;
        return true;
      }
      break;
    default: break;
  }
  // 8-byte integers take their 8 bytes whatever the field.
  if (isWide) return body->Skip(8);
  return true;
}

namespace {

// Stores a value read for a column into the table's current record.
OSErr ColumnsStore(SInt16 table, SInt16 field, UInt8 type, ColumnValueRead* in) {
  TableState* state = GetTableState(table);
  TableStructure* structure = OpenTableStructures().Structure(table);
  if (state == nullptr || structure == nullptr || state->record == nullptr) return noErr;
  FieldValue& v = in->value;
  if (type == kFieldText || type == kFieldPicture) {
    Handle h = NewHandle(Size(in->bytes.size()));
    if (h == nullptr) {
      // A picture that cannot be made is stored empty; its bytes were read.
      if (type == kFieldText) return memFullErr;
      in->bytes.clear();
      h = NewHandle(0);
      if (h == nullptr) return memFullErr;
    }
    if (!in->bytes.empty()) std::memcpy(*h, in->bytes.data(), in->bytes.size());
    v.handle = h;
    v.size = in->bytes.size() > 32767 ? SInt16(-1) : SInt16(in->bytes.size());
    FieldValue old;
    IgnoreError(GetRecordFieldValue(*structure, *state->record, field, &old),
                "the field was checked: no old value to release");
    const OSErr err = SetRecordFieldValue(*structure, *state->record, field, v);
    if (type == kFieldText) {
      // Text is copied into the record: the handle stays ours.
      DisposeHandle(h);
    } else if (err == noErr) {
      if (old.handle != nullptr && old.handle != h) DisposeHandle(old.handle);
    } else {
      DisposeHandle(h);
    }
    return err;
  }
  return SetRecordFieldValue(*structure, *state->record, field, v);
}

}  // namespace

void ServeColumnsToSelection() {
  if (TransactionGates().recordWritesHeld != 0 && !InTransaction()) {
    SendClientReply(nullptr, 0, kErrWritesHeldByBackup);
    return;
  }
  if (!ColumnsApiConnection()) return ServeArraysToSelection();
  RequestBodyReader body;
  SInt16 count = 0, table = 0;
  if (!body.ReadInt16(&count) || !body.ReadInt16(&table)) {
    RefuseShortBody();
    return;
  }
  std::vector<ColumnSpec> columns;
  if (!ColumnsReadList(&body, count, table, true, false, &columns)) return;
  SInt32 rows = 0;
  if (!body.ReadInt32(&rows)) {
    RefuseShortBody();
    return;
  }
  // Every value is read once before anything is written, so that a body
  // that ends inside a row saves nothing. A row beyond the selection must
  // carry at least one byte: a short body cannot make records by the
  // million.
  {
    RequestBodyReader scan = body;
    const SInt32 selected = SelectionCount(table);
    for (SInt32 row = 0; row < rows; ++row) {
      const SInt32 before = scan.Remaining();
      for (const ColumnSpec& column : columns) {
        ColumnValueRead in;
        if (!ReadColumnValue(&scan, column.type, column.valueType, &in)) {
          RefuseShortBody();
          return;
        }
      }
      if (row >= selected && scan.Remaining() == before) {
        RefuseShortBody();
        return;
      }
    }
  }
  const bool related = ColumnsUseRelations(columns, table);
  ClearEngineError();
  OSErr result = noErr;
  UInt32 stamp = ::TickCount();
  for (SInt32 row = 0; row < rows && result == noErr; ++row) {
    if (ColumnsConnectionLost()) break;
    ThrottleLongLoop(&stamp, kColumnsWriteThrottleSleepTicks);
    TableState* state = GetTableState(table);
    if (state == nullptr) break;
    if (row < SelectionCount(table)) {
      const SInt32 record = GetSelectedRecordNumber(row, table);
      if (record >= 0)
        IgnoreError(GotoRecord(record, table, related),
                    "a record that cannot be loaded is made new");
    }
    if (state->record == nullptr || state->loaded == 0) result = GotoRecord(-3, table, related);
    for (const ColumnSpec& column : columns) {
      if (result != noErr) break;
      ColumnValueRead in;
      if (!ReadColumnValue(&body, column.type, column.valueType, &in)) {
        result = kShortBodyError;
        break;
      }
      if (in.store) result = ColumnsStore(column.table, column.field, column.type, &in);
    }
    if (result == noErr) {
      if (state->isNew != 0) {
        result = SaveNewRecord(table);
        if (result == noErr)
          result = AddRecordToSelection(SelectionCount(table), table, state->currentRecord);
      } else {
        result = SaveExistingRecord(table);
      }
    }
    UnloadCurrentRecord(table);
  }
  IgnoreError(SetLockedSet(table, {}) == 0 ? noErr : -1, "an empty set replaces the old one");
  SendClientReply(nullptr, 0, result);
}

// ---- 91 and 92 of full clients: columns as language arrays ----

namespace {

// Array type 12 asks for no array: the column's value goes back undefined.
constexpr SInt16 kColumnsNoArrayType = 12;
// 91's full form: the head before the columns, the bytes of one column,
// and the smallest body that describes a column.
constexpr SInt32 kArraysHeadBytes = 12;
constexpr SInt32 kArraysColumnBytes = 8;
constexpr SInt32 kArraysSmallestBody = kArraysHeadBytes + kArraysColumnBytes;
// 92's full form: the head before the (table, field) pairs.
constexpr SInt32 kArraysWriteHeadBytes = 6;

// The language values of a request's columns, disposed with it.
class ColumnsValues {
 public:
  explicit ColumnsValues(size_t n) : values_(n) {}
  ~ColumnsValues() {
    for (LangValue& v : values_) DisposeValue(&v);
  }
  ColumnsValues(const ColumnsValues&) = delete;
  ColumnsValues& operator=(const ColumnsValues&) = delete;
  LangValue& operator[](size_t i) { return values_[i]; }
  size_t size() const { return values_.size(); }

 private:
  std::vector<LangValue> values_;
};

// Binds each array value to its column's field in the list (values that
// are no array stay out of it); answers the list's first refusal.
OSErr ColumnsBindArrays(ACVCritArray* list, const std::vector<ColumnSpec>& columns,
                        ColumnsValues& values,
                        std::vector<std::unique_ptr<LangArrayValue>>* views) {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (!IsArrayType(values[i].type)) continue;
    views->push_back(std::make_unique<LangArrayValue>(&values[i]));
    const SInt32 reference =
        SInt32(UInt32(UInt16(columns[i].table)) << 16 | UInt16(columns[i].field));
    const SInt32 entry = list->AddArrayBinding(views->back().get(), reference);
    if (entry < 0) return OSErr(entry);
  }
  return noErr;
}

}  // namespace

void ServeSelectionToArrays() {
  RequestBodyReader body;
  SInt32 first = 0, last = -1;
  SInt16 option = 0, count = 0;
  // A body too short for one column describes none: the reply holds no
  // array. The option word asks nothing of this server.
  if (body.Length() >= kArraysSmallestBody)
    IgnoreError(body.ReadInt32(&first) && body.ReadInt32(&last) && body.ReadInt16(&option) &&
                        body.ReadInt16(&count)
                    ? noErr
                    : -1,
                "the length was checked above");
  if (count < 0 || !body.Has(SInt32(count) * kArraysColumnBytes)) {
    RefuseShortBody();
    return;
  }
  std::vector<ColumnSpec> columns(size_t(count), ColumnSpec{});
  std::vector<SInt16> arrayTypes(size_t(count), 0), stringSizes(size_t(count), 0);
  for (size_t i = 0; i < columns.size(); ++i) {
    IgnoreError(body.ReadInt16(&columns[i].table) && body.ReadInt16(&columns[i].field) &&
                        body.ReadInt16(&arrayTypes[i]) && body.ReadInt16(&stringSizes[i])
                    ? noErr
                    : -1,
                "the length was checked above");
    if (!CheckRequestTable(columns[i].table) ||
        !CheckRequestField(columns[i].table, columns[i].field))
      return;
  }

  ColumnsValues values(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    const SInt16 type = arrayTypes[i];
    if (type == kColumnsNoArrayType || type < 0 || type > 255) continue;
    LastFileError() = noErr;
    // A type that makes no array leaves the value undefined, as 12 does.
    if (!PrepareArrayValue(&values[i], UInt8(type), 0, true, stringSizes[i], true) &&
        LastFileError() != noErr) {
      SendClientReply(nullptr, 0, memFullErr);
      return;
    }
  }
  if (!columns.empty()) {
    // The views outlive the list that holds them.
    std::vector<std::unique_ptr<LangArrayValue>> views;
    ACVCritArray list(columns.front().table);
    OSErr err = ColumnsBindArrays(&list, columns, values, &views);
    if (err == noErr) err = list.SelectRange(first, last, true);
    if (err != noErr) {
      SendClientReply(nullptr, 0, err);
      return;
    }
  }
  CBufferTemp reply(0, 1);
  HandleBuffer* out = &reply.Buffer();
  OSErr err = noErr;
  for (size_t i = 0; i < values.size() && err == noErr; ++i) err = PutBufferValue(out, &values[i]);
  if (err != noErr) {
    SendClientReply(nullptr, 0, err);
    return;
  }
  SendClientReply(LockBufferData(out), GetBufferLength(out), noErr);
}

void ServeArraysToSelection() {
  RequestBodyReader head;
  SInt16 count = 0, table = 0, mode = 0;
  if (!head.ReadInt16(&count) || !head.ReadInt16(&table) || !head.ReadInt16(&mode) || count < 0 ||
      !head.Has(SInt32(count) * 4)) {
    RefuseShortBody();
    return;
  }
  if (!CheckRequestTable(table)) return;
  std::vector<ColumnSpec> columns(size_t(count), ColumnSpec{});
  for (ColumnSpec& column : columns) {
    IgnoreError(head.ReadInt16(&column.table) && head.ReadInt16(&column.field) ? noErr : -1,
                "the length was checked above");
    if (column.table == 0) column.table = table;
    if (!CheckRequestField(column.table, column.field)) return;
  }
  // The values follow the pairs in the handle-buffer encoding; every one
  // is read before anything is written.
  HandleBuffer body = RequestBodyBuffer();
  body.position = kArraysWriteHeadBytes + 4 * SInt32(count);
  ColumnsValues values(columns.size());
  for (size_t i = 0; i < values.size(); ++i) {
    if (const OSErr err = GetBufferValue(&body, &values[i]); err != noErr) {
      SendClientReply(nullptr, 0, err);
      return;
    }
    // Only arrays carry a column's values.
    if (!IsArrayType(values[i].type) || values[i].type == kTwoDimArrayType) {
      SendClientReply(nullptr, 0, kErrFieldTypeMismatch);
      return;
    }
  }
  std::vector<std::unique_ptr<LangArrayValue>> views;
  ACVCritArray list(table);
  OSErr err = ColumnsBindArrays(&list, columns, values, &views);
  if (err != noErr) {
    SendClientReply(nullptr, 0, err);
    return;
  }
  ClearEngineError();
  err = list.SelectInSelection(true, mode == 1);
  // The list raises its errors only when asked to report them: a failure it
  // answered is never sent as success.
  if (err == noErr && EngineErrorFlag()) err = EngineErrorCode();
  SendClientReply(nullptr, 0, err);
}

void InstallColumnRequests() {
  SetClientRequestHandler(kSelectionToRowsRequest, ServeSelectionToRows);
  SetClientRequestHandler(kSelectionToColumnsRequest, ServeSelectionToColumns);
  SetClientRequestHandler(kColumnsToSelectionRequest, ServeColumnsToSelection);
}

}  // namespace server
