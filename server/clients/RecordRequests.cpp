#include "server/clients/RecordRequests.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/data/TableGlobals.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordImage.h"
#include "engine/data/records/RecordStore.h"
#include "engine/data/records/RelationModes.h"
#include "engine/data/records/TableState.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/selection/Selection.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/DateRecord.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/LanguageBridge.h"
#include "framework/system/NumberText.h"
#include "framework/system/PStrings.h"
#include "language/core/RecordDeletion.h"
#include "language/core/TokenizedCode.h"
#include "platform/Endian.h"
#include "platform/Extended80.h"
#include "platform/Memory.h"
#include "platform/TextUtils.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/InfoRequests.h"
#include "server/clients/RequestChecks.h"
#include "server/clients/RequestDispatcher.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

void RecordPutInt16(std::vector<UInt8>* out, SInt16 value) {
  const size_t at = out->size();
  out->resize(at + 2);
  platform::WriteBE16(out->data() + at, UInt16(value));
}

void RecordPutInt32(std::vector<UInt8>* out, SInt32 value) {
  const size_t at = out->size();
  out->resize(at + 4);
  platform::WriteBE32(out->data() + at, UInt32(value));
}

void RecordPutBytes(std::vector<UInt8>* out, const void* bytes, size_t n) {
  const auto* p = static_cast<const UInt8*>(bytes);
  out->insert(out->end(), p, p + n);
}

void RecordReply(const std::vector<UInt8>& data, SInt16 error) {
  SendClientReply(data.empty() ? nullptr : data.data(), SInt32(data.size()), error);
}

void RecordReplyError(OSErr error) { SendClientReply(nullptr, 0, error); }

// Backups hold record writes; a transaction's writes wait for its validation
// and go on.
bool RecordWritesRefused() {
  if (TransactionGates().recordWritesHeld == 0 || InTransaction()) return false;
  RecordReplyError(kErrWritesHeldByBackup);
  return true;
}

const TableStructure& RecordTableStructure(SInt16 table) {
  return *OpenTableStructures().Structure(table);
}

// The table's read-only flag forced on for one request and put back after.
class RecordReadOnlyScope {
 public:
  RecordReadOnlyScope(TableState* state, bool readOnly)
      : state_(state), saved_(state->readOnlyTable) {
    if (readOnly) state_->readOnlyTable = 1;
  }
  ~RecordReadOnlyScope() { state_->readOnlyTable = saved_; }
  RecordReadOnlyScope(const RecordReadOnlyScope&) = delete;
  RecordReadOnlyScope& operator=(const RecordReadOnlyScope&) = delete;

 private:
  TableState* state_;
  UInt8 saved_;
};

// One field of a buffer as an item: its type word, then its value bytes.
OSErr RecordPutFieldItem(const TableStructure& structure, const RecordBuffer& buffer, SInt16 field,
                         std::vector<UInt8>* out) {
  const UInt8 type = structure.Field(field).Type();
  RecordPutInt16(out, SInt16(type));
  FieldValue value;
  switch (type) {
    case kFieldAlpha:
    case kFieldReal:
    case kFieldText:
    case kFieldPicture:
    case kFieldDate:
    case kFieldBoolean:
    case kFieldInteger:
    case kFieldLongint:
    case kFieldTime:
    case kFieldInteger64:
    case kFieldBlob:
      if (OSErr err = GetRecordFieldValue(structure, buffer, field, &value)) return err;
      break;
    default: return noErr;
  }
  switch (type) {
    case kFieldAlpha: {
      const UInt8 length = UInt8(std::min<SInt32>(value.alpha[0], kItemAlphaMax));
      out->push_back(length);
      RecordPutBytes(out, value.alpha + 1, length);
      break;
    }
    case kFieldReal: {
      const extended80 x80 = platform::DoubleToX80(value.real);
      RecordPutBytes(out, x80.bytes, sizeof x80.bytes);
      break;
    }
    case kFieldText:
    case kFieldPicture:
    case kFieldBlob: {
      const SInt32 length = value.handle != nullptr ? SInt32(GetHandleSize(value.handle)) : 0;
      RecordPutInt32(out, length);
      if (length > 0) RecordPutBytes(out, *value.handle, size_t(length));
      break;
    }
    case kFieldDate:
      RecordPutInt16(out, value.day);
      RecordPutInt16(out, value.month);
      RecordPutInt16(out, value.year);
      break;
    case kFieldBoolean:
    case kFieldInteger: RecordPutInt16(out, value.word); break;
    case kFieldLongint:
    case kFieldTime: RecordPutInt32(out, value.longValue); break;
    case kFieldInteger64: {
      const UInt64 wide = UInt64(value.wide);
      RecordPutInt32(out, SInt32(UInt32(wide >> 32)));
      RecordPutInt32(out, SInt32(UInt32(wide)));
      break;
    }
    default: break;
  }
  return noErr;
}

// A field value item of a save body, checked against the body and the table
// before anything is loaded or saved.
struct RecordBodyItem {
  SInt16 field = 0;
  UInt8 type = 0;
  const UInt8* bytes = nullptr;
  SInt32 length = 0;  // text, picture, BLOB and alpha: the value's bytes
};

// The value bytes that follow a type word, or -1 when the type has a length
// that the reader must take from the body.
SInt32 RecordFixedValueBytes(UInt8 type) {
  switch (type) {
    case kFieldReal: return 10;
    case kFieldDate: return 6;
    case kFieldBoolean:
    case kFieldInteger: return 2;
    case kFieldLongint:
    case kFieldTime: return 4;
    case kFieldInteger64: return 8;
    case kFieldAlpha:
    case kFieldText:
    case kFieldPicture:
    case kFieldBlob: return -1;
    default: return 0;
  }
}

// Reads every item of a save body. Answers noErr, or the error the request
// is refused with: -1 for an item cut short, -9971 for a field outside the
// table, -9966 for a type word that is not the field's.
OSErr RecordReadBodyItems(RequestBodyReader& body, SInt16 table,
                          std::vector<RecordBodyItem>* items) {
  const TableStructure& structure = RecordTableStructure(table);
  while (body.Remaining() > 0) {
    RecordBodyItem item;
    SInt16 typeWord = 0;
    if (!body.ReadInt16(&item.field) || !body.ReadInt16(&typeWord)) return kMalformedRecordItem;
    if (!RequestFieldExists(table, item.field)) return kErrFieldOutOfRange;
    item.type = UInt8(typeWord);
    if (item.type != structure.Field(item.field).Type()) return kErrFieldTypeMismatch;
    SInt32 length = RecordFixedValueBytes(item.type);
    if (item.type == kFieldAlpha) {
      UInt8 byte = 0;
      if (!body.ReadUInt8(&byte)) return kMalformedRecordItem;
      length = byte;
    } else if (length < 0) {
      if (!body.ReadInt32(&length) || length < 0) return kMalformedRecordItem;
    }
    if (!body.Has(length)) return kMalformedRecordItem;
    item.bytes = body.Data() + (body.Length() - body.Remaining());
    item.length = length;
    if (!body.Skip(length)) return kMalformedRecordItem;
    items->push_back(item);
  }
  return noErr;
}

OSErr RecordApplyBodyItem(const TableStructure& structure, RecordBuffer& buffer,
                          const RecordBodyItem& item) {
  FieldValue value;
  const UInt8* p = item.bytes;
  switch (item.type) {
    case kFieldAlpha: {
      const SInt32 room = std::max<SInt32>(structure.Field(item.field).AlphaLength(), 0);
      const SInt32 kept = std::min<SInt32>(item.length, kMaxAlphaLength);
      value.alpha[0] = UInt8(kept);
      std::memcpy(value.alpha + 1, p, size_t(kept));
      // Cut where a double-byte character would not be split.
      if (kept > room) TruncatePString(value.alpha, SInt16(room));
      return SetRecordFieldValue(structure, buffer, item.field, value);
    }
    case kFieldReal: {
      extended80 x80;
      std::memcpy(x80.bytes, p, sizeof x80.bytes);
      value.real = platform::X80ToDouble(x80);
      return SetRecordFieldValue(structure, buffer, item.field, value);
    }
    case kFieldText:
    case kFieldPicture:
    case kFieldBlob: {
      FieldValue old;
      if (OSErr err = GetRecordFieldValue(structure, buffer, item.field, &old)) return err;
      Handle handle = NewHandle(Size(item.length));
      if (handle == nullptr) return memFullErr;
      if (item.length > 0) std::memcpy(*handle, p, size_t(item.length));
      value.handle = handle;
      value.size = item.length > kLargeValueShortMax ? SInt16(-1) : SInt16(item.length);
      OSErr err = SetRecordFieldValue(structure, buffer, item.field, value);
      if (item.type == kFieldText) {
        // The buffer keeps a copy of a text.
        DisposeHandle(handle);
      } else if (err) {
        DisposeHandle(handle);
      } else if (old.handle != nullptr && old.handle != handle) {
        DisposeHandle(old.handle);
      }
      return err;
    }
    case kFieldDate:
      value.day = SInt16(platform::ReadBE16(p));
      value.month = SInt16(platform::ReadBE16(p + 2));
      value.year = SInt16(platform::ReadBE16(p + 4));
      return SetRecordFieldValue(structure, buffer, item.field, value);
    case kFieldBoolean:
    case kFieldInteger:
      value.word = SInt16(platform::ReadBE16(p));
      return SetRecordFieldValue(structure, buffer, item.field, value);
    case kFieldLongint:
    case kFieldTime:
      value.longValue = SInt32(platform::ReadBE32(p));
      return SetRecordFieldValue(structure, buffer, item.field, value);
    case kFieldInteger64:
      value.wide = SInt64(UInt64(platform::ReadBE32(p)) << 32 | platform::ReadBE32(p + 4));
      return SetRecordFieldValue(structure, buffer, item.field, value);
    default: return noErr;
  }
}

// Loads (2, 3): the locked flag, then the stored image.
void RecordServeLoad(bool selectIt) {
  RequestBodyReader body;
  SInt32 record = 0;
  SInt16 table = 0;
  if (!body.ReadInt32(&record) || !body.ReadInt16(&table)) return RefuseShortBody();
  const SInt16 absTable = SInt16(std::abs(table));
  if (!CheckRequestTable(absTable)) return;
  TableState* state = GetTableState(absTable);
  const TableStructure& structure = RecordTableStructure(absTable);
  RecordReadOnlyScope readOnly(state, table < 0);
  ClearEngineError();

  std::vector<UInt8> reply;
  if (structure.TriggerRunsOn(kTriggerLoading)) {
    // The trigger sees the record as the table's current one, and it stays
    // current (and locked when the lock was had).
    UnloadCurrentRecord(absTable);
    state->currentRecord = record;
    OSErr err = ReadRecordIntoBuffer(structure, &state->record, record, absTable, true, true);
    if (err == noErr) {
      state->loaded = 1;
      RecordPutInt16(&reply, state->lockedElsewhere ? 1 : 0);
      err = AppendRecordImage(*state->record, reply);
    }
    if (err) {
      UnloadCurrentRecord(absTable);
      return RecordReplyError(
          err == kErrRecordNumberOutOfRange || err == kErrNoSuchRecord ? OSErr(eofErr) : err);
    }
  } else {
    // The stored image alone: no record buffer, the current record as it was.
    std::vector<UInt8> image;
    if (record < 0) return RecordReplyError(eofErr);
    if (OSErr err = ReadStoredRecordImage(absTable, record, image)) {
      return RecordReplyError(err == kErrRecordDeleted ? err : OSErr(eofErr));
    }
    const bool lockedElsewhere =
        state->readOnlyTable != 0 || !LockRecordForProcess(absTable, record);
    RecordPutInt16(&reply, lockedElsewhere ? 1 : 0);
    RecordPutBytes(&reply, image.data(), image.size());
  }
  if (selectIt) {
    if (OSErr err = SelectOnlyRecord(absTable, record)) return RecordReplyError(err);
    // The loaded record is the one the selection holds: it is at the
    // position, so the reads and saves of the position find it.
    state->position = 0;
  }
  RecordReply(reply, noErr);
}

// The record at the table's current position made current with its lock:
// noErr, or the error the request answers.
OSErr RecordLoadAtPosition(SInt16 table, bool runTrigger) {
  TableState* state = GetTableState(table);
  if (state->position < 0 || state->position >= SelectionCount(table)) return kErrNoCurrentRecord;
  UnloadCurrentRecord(table);
  const SInt32 record = GetSelectedRecordNumber(state->position, table);
  state->currentRecord = record;
  OSErr err = ReadRecordIntoBuffer(RecordTableStructure(table), &state->record, record, table, true,
                                   runTrigger);
  if (err) {
    UnloadCurrentRecord(table);
    return err;
  }
  state->loaded = 1;
  return noErr;
}

void RecordServeSave(bool newRecord) {
  RequestBodyReader body;
  SInt16 table = 0;
  if (!body.ReadInt16(&table)) return RefuseShortBody();
  if (RecordWritesRefused()) return;
  const SInt16 absTable = SInt16(std::abs(table));
  if (!CheckRequestTable(absTable)) return;
  std::vector<RecordBodyItem> items;
  if (OSErr err = RecordReadBodyItems(body, absTable, &items)) return RecordReplyError(err);

  ClearEngineError();
  TableState* state = GetTableState(absTable);
  const TableStructure& structure = RecordTableStructure(absTable);
  OSErr err = noErr;
  if (newRecord) {
    err = GotoRecord(kNewCurrentRecord, absTable);
  } else {
    err = RecordLoadAtPosition(absTable, false);
    // Another process is editing it: its changes would be lost.
    if (err == noErr && state->lockedElsewhere) err = kErrLockedSaveFromValues;
  }
  for (size_t i = 0; err == noErr && i < items.size(); ++i)
    err = RecordApplyBodyItem(structure, *state->record, items[i]);
  if (err == noErr) {
    state->modified = 1;
    err = newRecord ? SaveNewRecord(absTable) : SaveExistingRecord(absTable);
  }
  const SInt32 saved = state->record != nullptr ? state->record->recordNumber : -1;
  UnloadCurrentRecord(absTable);
  if (err) return RecordReplyError(err);
  std::vector<UInt8> reply;
  if (table < 0) RecordPutInt32(&reply, saved);
  RecordReply(reply, noErr);
}

// A client's record image, checked whole before the engine reads it; null
// with the error the request answers.
OSErr RecordDecodeClientImage(SInt16 table, std::vector<UInt8> image, RecordBuffer** out) {
  return DecodeReceivedRecordImage(RecordTableStructure(table), std::move(image), out) == noErr
             ? OSErr(noErr)
             : OSErr(kMalformedRecordItem);
}

bool RecordOnApiConnection() {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  return self != nullptr && self->apiConnection != 0;
}

// The number a delete names exists: a slot of the table, or a record made by
// the running transaction.
bool RecordNumberExists(SInt16 table, SInt32 record) {
  if (record >= 0 && record < RecordSlotCount(table)) return true;
  if (!InTransaction()) return false;
  const TableState* state = GetTableState(table);
  return record >= kFirstTransactionRecord &&
         record < kFirstTransactionRecord + state->transactionNewRecords;
}

void RecordServeDelete(bool emptySelection) {
  RequestBodyReader body;
  SInt32 record = 0;
  SInt16 table = 0;
  if (!body.ReadInt32(&record) || !body.ReadInt16(&table)) return RefuseShortBody();
  if (RecordWritesRefused()) return;
  const SInt16 absTable = SInt16(std::abs(table));
  if (!CheckRequestTable(absTable)) return;
  if (!RecordNumberExists(absTable, record)) return RecordReplyError(kErrNoSuchRecord);
  TableState* state = GetTableState(absTable);
  if (RecordOnApiConnection()) {
    if (state->position < 0 || state->position >= SelectionCount(absTable))
      return RecordReplyError(kErrPositionOutsideSelection);
    if (emptySelection) record = GetSelectedRecordNumber(state->position, absTable);
    const SInt16 owner = GetRecordLockOwner(absTable, record);
    if (owner != 0 && owner != EngineProcessNumber())
      return RecordReplyError(kErrRecordLockedOther);
  }
  ClearEngineError();
  // A record another process holds stays, without an error.
  (void)language::DeleteRecord(absTable, record, false, false);
  const OSErr err = EngineErrorFlag() ? OSErr(EngineErrorCode()) : OSErr(noErr);
  if (emptySelection || table >= 0) {
    OSErr cleared = ClearSelection(absTable, 0);
    IgnoreError(cleared, "an empty selection needs no memory");
    if (emptySelection) state->position = 0;
  }
  RecordReplyError(err);
}

// ---- Loads with the automatic relations (64, 89, 141) ----

// The process's tables-left-alone set replaced by a request's for one load
// and put back after, whatever the load did.
class RecordRelationsOffScope {
 public:
  explicit RecordRelationsOffScope(const UInt8 (&wire)[kTableBitSetBytes])
      : engine_(GetEngineProcessGlobals()), saved_(engine_.automaticRelationsOff) {
    TableSetFromWireBits(wire, &engine_.automaticRelationsOff);
  }
  ~RecordRelationsOffScope() { engine_.automaticRelationsOff = saved_; }
  RecordRelationsOffScope(const RecordRelationsOffScope&) = delete;
  RecordRelationsOffScope& operator=(const RecordRelationsOffScope&) = delete;

 private:
  EngineProcessGlobals& engine_;
  TableSet saved_;
};

// One related-record entry as 89 sends it: table, record, the locked flag
// (loaded read-only) and the count of the table's selection.
void RecordPutRelatedEntry(std::vector<UInt8>* out, const RelatedRecordEntry& entry) {
  const TableState* state = GetTableState(entry.table);
  RecordPutInt16(out, entry.table);
  RecordPutInt32(out, entry.record);
  RecordPutInt16(out, state != nullptr && state->lockedElsewhere ? 1 : 0);
  RecordPutInt32(out, SelectionCount(entry.table));
}

// The record at the table's current position made current with its lock
// and the "one" records its automatic relations reach (64 and 141).
OSErr RecordGotoAtPosition(SInt16 table) {
  TableState* state = GetTableState(table);
  if (state->position < 0 || state->position >= SelectionCount(table)) return kErrNoCurrentRecord;
  UnloadCurrentRecord(table);
  return GotoRecord(GetSelectedRecordNumber(state->position, table), table, true, false);
}

// The (table, field) pairs of 64 and 141.
struct RecordFieldPair {
  SInt16 table = 0;
  SInt16 field = 0;
};

// A pair's value is read from its table's current record; a table that has
// none (no related record was found, or its relations were left alone)
// reads as a blank record.
class RecordPairSource {
 public:
  explicit RecordPairSource(SInt16 table)
      : structure_(RecordTableStructure(table)), state_(GetTableState(table)) {
    if (state_->record == nullptr) blank_ = NewRecordBuffer(structure_, false);
  }
  ~RecordPairSource() { DisposeRecordBuffer(blank_); }
  RecordPairSource(const RecordPairSource&) = delete;
  RecordPairSource& operator=(const RecordPairSource&) = delete;

  const TableStructure& structure() const { return structure_; }
  // Null only when memory ran out.
  const RecordBuffer* buffer() const { return state_->record != nullptr ? state_->record : blank_; }

 private:
  const TableStructure& structure_;
  TableState* state_;
  RecordBuffer* blank_ = nullptr;
};

// A text as an alpha item: type word 0, the length byte, the characters.
void RecordPutAlphaItem(std::vector<UInt8>* out, ConstStr255Param text) {
  RecordPutInt16(out, SInt16(kFieldAlpha));
  const UInt8 length = UInt8(std::min<SInt32>(text[0], kItemAlphaMax));
  out->push_back(length);
  RecordPutBytes(out, text + 1, length);
}

// The format number a date or time format names; an empty format is 1.
SInt16 RecordFormatNumber(ConstStr255Param format) {
  return format[0] == 0 ? SInt16(1) : SInt16(PStringToLong(format));
}

// One field of a buffer as 141 answers it: text, picture and BLOB as raw
// items, every other field turned into text through its display format and
// sent as an alpha item.
OSErr RecordPutFormattedItem(const TableStructure& structure, const RecordBuffer& buffer,
                             SInt16 field, ConstStr255Param format, std::vector<UInt8>* out) {
  const UInt8 type = structure.Field(field).Type();
  switch (type) {
    case kFieldText:
    case kFieldPicture:
    case kFieldBlob: return RecordPutFieldItem(structure, buffer, field, out);
    case kFieldAlpha:
    case kFieldReal:
    case kFieldDate:
    case kFieldBoolean:
    case kFieldInteger:
    case kFieldLongint:
    case kFieldTime: break;
    default: {
      RecordPutAlphaItem(out, reinterpret_cast<ConstStr255Param>("\0"));
      return noErr;
    }
  }
  FieldValue value;
  if (OSErr err = GetRecordFieldValue(structure, buffer, field, &value)) return err;
  Str255 text = {0};
  const bool formatted = format[0] != 0;
  switch (type) {
    case kFieldAlpha:
      std::memcpy(text, value.alpha, size_t(value.alpha[0]) + 1);
      if (text[0] != 0) ApplyTextDisplayFormat(text, format);
      break;
    case kFieldReal:
      RealToText(&value.real, text, false);
      if (formatted) ApplyDisplayFormat(text, format, value.real);
      break;
    case kFieldDate: {
      DateRecord date;
      date.day = value.day;
      date.month = value.month;
      date.year = value.year;
      DateToText(date, text, RecordFormatNumber(format));
      break;
    }
    case kFieldBoolean: BooleanToText(value.word != 0, text); break;
    case kFieldInteger:
    case kFieldLongint: {
      const SInt32 number = type == kFieldInteger ? SInt32(value.word) : value.longValue;
      NumToString(number, text);
      if (formatted) ApplyDisplayFormat(text, format, double(number));
      break;
    }
    case kFieldTime: TimeToText(value.longValue, text, RecordFormatNumber(format)); break;
    default: break;
  }
  RecordPutAlphaItem(out, text);
  return noErr;
}

// 64 and 141: the current record of the main table's selection with its
// related "one" records, then one item per (table, field) pair.
void RecordServeRelatedFields(bool formatted) {
  RequestBodyReader body;
  SInt16 count = 0;
  SInt16 table = 0;
  if (!body.ReadInt16(&count) || !body.ReadInt16(&table)) return RefuseShortBody();
  if (count < 0 || !body.Has(SInt32(count) * 4)) return RefuseShortBody();
  std::vector<RecordFieldPair> pairs(static_cast<size_t>(count));
  for (RecordFieldPair& pair : pairs) {
    (void)body.ReadInt16(&pair.table);
    (void)body.ReadInt16(&pair.field);
  }
  // One 81-byte slot per field; a format missing at the end of the body is
  // empty, one cut short is a body that does not fit its layout.
  std::vector<std::array<UInt8, kDisplayFormatMax + 1>> formats(formatted ? pairs.size() : 0);
  for (auto& slot : formats) {
    slot.fill(0);
    UInt8 length = 0;
    if (!body.ReadUInt8(&length)) break;
    if (!body.Has(length)) return RefuseShortBody();
    slot[0] = UInt8(std::min<SInt32>(length, kDisplayFormatMax));
    (void)body.ReadBytes(slot.data() + 1, slot[0]);
    (void)body.Skip(length - slot[0]);
  }
  if (!CheckRequestTable(table)) return;
  ClearEngineError();
  if (OSErr err = RecordGotoAtPosition(table)) return RecordReplyError(err);

  std::vector<UInt8> reply(pairs.size() * 4, 0);
  for (size_t i = 0; i < pairs.size(); ++i) {
    const RecordFieldPair& pair = pairs[i];
    if (!RequestTableExists(pair.table)) return RecordReplyError(kErrTableOutOfRange);
    if (!RequestFieldExists(pair.table, pair.field)) return RecordReplyError(kErrFieldOutOfRange);
    const RecordPairSource source(pair.table);
    if (source.buffer() == nullptr) return RecordReplyError(memFullErr);
    platform::WriteBE32(reply.data() + i * 4, UInt32(reply.size()));
    const OSErr err =
        formatted ? RecordPutFormattedItem(source.structure(), *source.buffer(), pair.field,
                                           formats[i].data(), &reply)
                  : RecordPutFieldItem(source.structure(), *source.buffer(), pair.field, &reply);
    if (err) return RecordReplyError(err);
  }
  const bool readOnly = GetTableState(table)->lockedElsewhere != 0;
  RecordReply(reply, readOnly ? OSErr(kRecordReadOnlyReply) : OSErr(noErr));
}

}  // namespace

void ServeLoadRecord() { RecordServeLoad(false); }

void ServeLoadAndSelectRecord() { RecordServeLoad(true); }

void ServeSaveRecordImage() {
  RequestBodyReader body;
  SInt32 record = 0;
  SInt16 table = 0;
  if (!body.ReadInt32(&record) || !body.ReadInt16(&table)) return RefuseShortBody();
  if (RecordWritesRefused()) return;
  if (!CheckRequestTable(table)) return;
  const UInt8* imageBytes = body.Data() + 6;
  RecordBuffer* image = nullptr;
  if (OSErr err = RecordDecodeClientImage(
          table, std::vector<UInt8>(imageBytes, imageBytes + body.Remaining()), &image))
    return RecordReplyError(err);

  ClearEngineError();
  TableState* state = GetTableState(table);
  const TableStructure& structure = RecordTableStructure(table);
  const bool newRecord = record < 0;
  OSErr err = noErr;
  if (newRecord) {
    err = GotoRecord(kNewCurrentRecord, table);
  } else {
    // The stored version with its lock: another process that holds it may be
    // editing it, and its changes would be lost.
    UnloadCurrentRecord(table);
    state->currentRecord = record;
    err = ReadRecordIntoBuffer(structure, &state->record, record, table, true, false);
    if (err == noErr && state->lockedElsewhere) err = kErrLockedSaveFromValues;
  }
  if (err == noErr) {
    image->recordNumber = state->record->recordNumber;
    image->table = table;
    image->flags = state->record->flags;
    DisposeRecordBuffer(state->record);
    state->record = image;
    image = nullptr;
    for (SInt16 field = 1; field <= structure.FieldCount(); ++field)
      MarkFieldChanged(*state->record, field);
    state->loaded = 1;
    state->modified = 1;
    err = newRecord ? SaveNewRecord(table) : SaveExistingRecord(table);
  }
  DisposeRecordBuffer(image);
  std::vector<UInt8> reply;
  if (err == noErr) {
    RecordPutInt32(&reply, state->record->recordNumber);
    const SInt16 method = structure.TriggerMethodId();
    // A trigger may have changed what was saved: the client gets it back.
    if (structure.TriggerRunsOn(newRecord ? kTriggerSavingNew : kTriggerSaving) && method != 0 &&
        method != -1) {
      err = AppendRecordImage(*state->record, reply);
      if (err == noErr) err = kRecordChangedByTrigger;
    }
  }
  UnloadCurrentRecord(table);
  if (err != noErr && err != kRecordChangedByTrigger) return RecordReplyError(err);
  RecordReply(reply, err);
}

void ServeDeleteRecord() { RecordServeDelete(false); }

void ServeDeleteRecordAndSelection() { RecordServeDelete(true); }

void ServeReleaseRecord() {
  RequestBodyReader body;
  SInt32 record = 0;
  SInt16 table = 0;
  if (!body.ReadInt32(&record) || !body.ReadInt16(&table)) return RefuseShortBody();
  const SInt16 absTable = SInt16(std::abs(table));
  if (!CheckRequestTable(absTable)) return;
  if (table >= 0) {
    // Only a lock of this process is released.
    UnlockRecordForProcess(record, absTable);
  } else if (TableState* state = GetTableState(absTable); state->loaded) {
    // The record leaves the process's hands but its lock stays.
    state->lockedElsewhere = 1;
    UnloadCurrentRecord(SInt16(-absTable));
  }
  RecordReplyError(noErr);
}

void ServeReadFieldValues() {
  RequestBodyReader body;
  SInt16 count = 0;
  SInt16 table = 0;
  if (!body.ReadInt16(&count) || !body.ReadInt16(&table)) return RefuseShortBody();
  if (count < 0 || !body.Has(SInt32(count) * 2)) return RefuseShortBody();
  std::vector<SInt16> fields(static_cast<size_t>(count));
  for (SInt16& field : fields) (void)body.ReadInt16(&field);
  if (!CheckRequestTable(table)) return;
  ClearEngineError();
  if (OSErr err = RecordLoadAtPosition(table, true)) return RecordReplyError(err);

  TableState* state = GetTableState(table);
  const TableStructure& structure = RecordTableStructure(table);
  std::vector<UInt8> reply(size_t(count) * 4, 0);
  OSErr err = noErr;
  for (size_t i = 0; err == noErr && i < fields.size(); ++i) {
    if (!RequestFieldExists(table, fields[i])) {
      err = kErrFieldOutOfRange;
      break;
    }
    platform::WriteBE32(reply.data() + i * 4, UInt32(reply.size()));
    err = RecordPutFieldItem(structure, *state->record, fields[i], &reply);
  }
  if (err) {
    UnloadCurrentRecord(table);
    return RecordReplyError(err);
  }
  const bool readOnly = state->lockedElsewhere != 0;
  // The buffer goes; the lock, when it was had, stays with the process.
  UnloadCurrentRecord(SInt16(-table));
  RecordReply(reply, readOnly ? OSErr(kRecordReadOnlyReply) : OSErr(noErr));
}

void ServeSaveFieldValues() { RecordServeSave(false); }

void ServeSaveNewFieldValues() { RecordServeSave(true); }

void ServeReadRelatedFieldValues() { RecordServeRelatedFields(false); }

void ServeReadFormattedFieldValues() { RecordServeRelatedFields(true); }

void ServeLoadRecordWithRelations() {
  RequestBodyReader body;
  SInt32 record = 0;
  SInt16 table = 0;
  UInt8 one = 0;
  UInt8 many = 0;
  UInt8 tablesOff[kTableBitSetBytes];
  if (!body.ReadInt32(&record) || !body.ReadInt16(&table) || !body.ReadUInt8(&one) ||
      !body.ReadUInt8(&many) || !body.ReadBytes(tablesOff, kTableBitSetBytes))
    return RefuseShortBody();
  const SInt16 absTable = SInt16(std::abs(table));
  if (!CheckRequestTable(absTable)) return;
  // No stored record has a negative number; -1 and -3 would make the load
  // drop the current record or start a new one.
  if (record < 0) return RecordReplyError(eofErr);
  TableState* state = GetTableState(absTable);
  EngineProcessGlobals& engine = GetEngineProcessGlobals();
  // The stack of this load's related records starts empty and is freed
  // after the answer.
  engine.relatedRecords.clear();
  ClearEngineError();
  OSErr err = noErr;
  {
    RecordRelationsOffScope relationsOff(tablesOff);
    RecordReadOnlyScope readOnly(state, table < 0);
    err = GotoRecord(record, absTable, one != 0, many != 0);
  }
  std::vector<UInt8> image;
  if (err == noErr) {
    err = ReadStoredRecordImage(absTable, record, image);
    if (err != noErr && err != kErrRecordDeleted) err = eofErr;
  }
  std::vector<UInt8> reply;
  if (err == noErr) {
    const std::vector<RelatedRecordEntry>& entries = engine.relatedRecords;
    RecordPutInt16(&reply, state->lockedElsewhere ? 1 : 0);
    RecordPutInt32(&reply, SInt32(entries.size()) * kRelatedRecordEntrySize);
    RecordPutBytes(&reply, image.data(), image.size());
    for (const RelatedRecordEntry& entry : entries) RecordPutRelatedEntry(&reply, entry);
  }
  std::vector<RelatedRecordEntry>().swap(engine.relatedRecords);
  if (err) return RecordReplyError(err);
  RecordReply(reply, noErr);
}

void ServeRelationOptions() {
  RequestBodyReader body;
  if (body.Length() == kProcessRelationOptionsBytes) {
    UInt8 one = 0;
    UInt8 many = 0;
    (void)body.ReadUInt8(&one);
    (void)body.ReadUInt8(&many);
    EngineProcessGlobals& engine = GetEngineProcessGlobals();
    engine.allManyToOneAutomatic = one != 0;
    engine.allOneToManyAutomatic = many != 0;
  } else if (body.Length() == kFieldRelationOptionsBytes) {
    SInt16 words[10] = {};
    for (SInt16& word : words) (void)body.ReadInt16(&word);
    const SInt16 one = words[0], many = words[1], table = words[2], field = words[3];
    const SInt16 depth = words[4];
    // The path is resolved as a field reference of the language; a path
    // that names nothing changes nothing.
    if (depth >= 0 && depth <= kRelationOptionsPathMax) {
      language::CodeToken token;
      language::MakeFieldToken(&token, table, field, words + 5, depth);
      TableStructure* owner = nullptr;
      SInt16 resolved = 0;
      language::ResolveFieldPointer(token, &owner, &resolved);
      if (TableState* context = owner != nullptr ? GetTableContext(*owner) : nullptr) {
        if (resolved == 0)
          (void)SetTableRelationOptions(*context, one, many);
        else
          (void)SetFieldRelationOptions(*context, resolved, one, many);
      }
    }
  }
  // Any other length changes nothing; the answer is always 0.
  RecordReplyError(noErr);
}

void InstallRecordRequests() {
  SetClientRequestHandler(kLoadRecordRequest, ServeLoadRecord);
  SetClientRequestHandler(kLoadAndSelectRecordRequest, ServeLoadAndSelectRecord);
  SetClientRequestHandler(kSaveRecordImageRequest, ServeSaveRecordImage);
  SetClientRequestHandler(kDeleteRecordRequest, ServeDeleteRecord);
  SetClientRequestHandler(kDeleteRecordAndSelectionRequest, ServeDeleteRecordAndSelection);
  SetClientRequestHandler(kReleaseRecordRequest, ServeReleaseRecord);
  SetClientRequestHandler(kReadFieldValuesRequest, ServeReadFieldValues);
  SetClientRequestHandler(kSaveFieldValuesRequest, ServeSaveFieldValues);
  SetClientRequestHandler(kSaveNewFieldValuesRequest, ServeSaveNewFieldValues);
  SetClientRequestHandler(kReadRelatedFieldValuesRequest, ServeReadRelatedFieldValues);
  SetClientRequestHandler(kLoadRecordWithRelationsRequest, ServeLoadRecordWithRelations);
  SetClientRequestHandler(kRelationOptionsRequest, ServeRelationOptions);
  SetClientRequestHandler(kReadFormattedFieldValuesRequest, ServeReadFormattedFieldValues);
}

}  // namespace server
