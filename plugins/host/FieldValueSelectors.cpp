/*
 * Answers host calls that read and write fields of a table's current record, count and read its
 * subrecords, and turn the whole record into an image and back. A field call first finds its place
 * (structure, record, field), then moves the value through a FieldValue between the record and the
 * block's slot for that type; internal callers use the block's variable as well or instead.
 * Subrecord and image calls first ask whether a record call may run, then clear the language error
 * code. Handles given out by a read still belong to the record, while a write can take over or use
 * up the caller's handle.
 */
#include "plugins/host/FieldValueSelectors.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Memory.h"
#include "plugins/host/RecordSelectors.h"
#include "shell/ErrorReporting.h"
#include "shell/RecordMarking.h"

namespace plugins {
namespace {

using HostService = std::function<void(HostParamBlock*)>;

// Listed in the order the checks are made, so the first thing found wrong decides the answer:
// table, then field number, then missing record.
enum : SInt16 {
  kErrFieldTable = 4001,
  kErrFieldNumber = 4003,
  kErrFieldRecord = 4004,
};
// The answer of 559 when there is no such subrecord or subfield.
constexpr SInt32 kNoSubfieldType = 5;
// Subtables nest no deeper than this.
constexpr SInt32 kMaxSubtableDepth = 16;
// The longest alpha value the block's slot carries.
constexpr UInt8 kSlotAlphaLength = 80;

bool Internal(const HostParamBlock* block) { return block->internalCall != 0; }

// A missing handle counts as empty, so callers need no test of their own.
SInt32 HandleLength(Handle h) { return h ? SInt32(GetHandleSize(h)) : 0; }

// The value of a field in the slot of its type. A text, picture or BLOB
// slot gets the record's own handle: the caller reads it and leaves it.
// The program's own callers' copy of a field value: the variable of the
// field's type. Handles are the record's own, as in the slot.
void WriteVariable(HostVariable& var, UInt8 type, const FieldValue& v) {
  var.type = type;
  switch (type) {
    case kFieldAlpha: {
      // Cuts to the slot's size: a value of 100 characters gives its first 80, with a length byte
      // of 80.
      const UInt8 n = std::min(v.alpha[0], kSlotAlphaLength);
      var.string[0] = n;
      std::memcpy(var.string + 1, v.alpha + 1, n);
      break;
    }
    case kFieldReal: var.real = v.real; break;
    case kFieldText:
    case kFieldPicture:
    case kFieldBlob:
      var.handle = v.handle;
      var.length = HandleLength(v.handle);
      break;
    case kFieldDate: var.day = v.day, var.month = v.month, var.year = v.year; break;
    case kFieldBoolean:
    // Both members are filled for either type, so the caller may read the value as a number or as
    // a yes/no.
    case kFieldInteger: var.number = v.word, var.boolean = v.word != 0; break;
    case kFieldLongint:
    case kFieldTime: var.number = v.longValue; break;
    case kFieldInteger64: var.number = SInt32(v.wide); break;
    default: break;
  }
}

// One slot is filled according to the type and the others keep what they held. A type not listed,
// such as a subtable, changes no slot. Internal callers receive the value twice, in the slot and
// in the variable.
void WriteSlot(HostParamBlock* block, UInt8 type, const FieldValue& v) {
  switch (type) {
    case kFieldAlpha: {
      const UInt8 n = std::min(v.alpha[0], kSlotAlphaLength);
      block->text2[0] = n;
      std::memcpy(block->text2 + 1, v.alpha + 1, n);
      break;
    }
    case kFieldReal: block->real.value = v.real; break;
    case kFieldText:
    case kFieldPicture:
    case kFieldBlob:
      // The length is forced to 0 when there is no handle, so a caller that goes by textLength
      // alone never reads through a null pointer.
      block->textLength = v.handle ? v.size : 0;
      block->textPointer = v.handle;
      break;
    case kFieldDate:
      block->date.day = v.day;
      block->date.month = v.month;
      block->date.year = v.year;
      break;
    case kFieldBoolean:
    case kFieldInteger: block->shortArgument = v.word; break;
    case kFieldLongint:
    case kFieldTime: block->pointer = v.longValue; break;
    case kFieldInteger64: block->int64.value = v.wide; break;
    default: break;
  }
  if (Internal(block)) WriteVariable(block->variable, type, v);
}

// Where a field call acts: the table's structure, the running process's
// current record of it (none for a subtable named by its field array) and
// the field. 0 or the error word.
struct FieldPlace {
  const TableStructure* structure = nullptr;
  // Stays null when the table was named by a field array.
  TableState* state = nullptr;
  // Set only when the table's state says a record is loaded; a successful search guarantees it is
  // not null.
  RecordBuffer* record = nullptr;
  SInt16 field = 0;
};

// Searches the subtables depth first. `wanted` is only compared as an address and never read
// through, so a stale pointer does no harm here, but it must not be null, because a missing
// subtable would then count as a match. The top call passes depth 1; at depth 16 the direct
// subtables are still compared but not entered, which bounds the recursion.
bool HoldsSubtableOf(const TableStructure& structure, const void* wanted, SInt32 depth) {
  for (SInt16 f = 1; f <= structure.FieldCount(); ++f) {
    if (!structure.Field(f).IsSubtable()) continue;
    const TableStructure* sub = structure.Subtable(f);
    if (sub == wanted) return true;
    if (sub != nullptr && depth < kMaxSubtableDepth && HoldsSubtableOf(*sub, wanted, depth + 1))
      return true;
  }
  return false;
}

// Table number 0 means the table is named by its field array. That path finds a structure but no
// state, so even a good field number ends in kErrFieldRecord. An unknown number leaves the
// structure null and ends in kErrFieldTable.
SInt16 FindFieldPlace(SInt16 table, SInt16 field, const void* fields, FieldPlace* place) {
  if (table == 0) {
    place->structure = KnownFieldArray(fields);
  } else if (IsHostTableNumber(table)) {
    place->structure = OpenTableStructures().Structure(table);
    place->state = GetTableState(table);
  }
  if (place->structure == nullptr) return kErrFieldTable;
  place->field = field;
  // Field numbers start at 1. This must pass before anyone uses the field to index the structure
  // or the record's handles.
  if (place->field < 1 || place->field > place->structure->FieldCount()) return kErrFieldNumber;
  if (place->state != nullptr && place->state->loaded) place->record = place->state->record;
  return place->record == nullptr ? kErrFieldRecord : 0;
}

SInt16 FindFieldPlace(const HostParamBlock* block, FieldPlace* place) {
  return FindFieldPlace(block->tableNumber, block->fieldNumber, block->handleOrPtr, place);
}

void ReadFieldService(HostParamBlock* block) {
  FieldPlace place;
  if (SInt16 err = FindFieldPlace(block, &place)) {
    block->error = err;
    return;
  }
  const UInt8 type = place.structure->Field(place.field).Type();
  // The type is reported before the value is fetched, so the caller learns it even when the fetch
  // fails; in that case the slots stay as they were and no error is set here.
  block->longs[0] = type;
  FieldValue v;
  if (GetRecordFieldValue(*place.structure, *place.record, place.field, &v) == noErr)
    WriteSlot(block, type, v);
}

// The value to store, from the caller's slot (or, for the program's own
// callers, its variable). Large values: see WriteFieldService.
FieldValue ValueFromSlot(HostParamBlock* block, UInt8 type, SInt16 alphaLength) {
  FieldValue v;
  const HostVariable& var = block->variable;
  const bool internal = Internal(block);
  switch (type) {
    case kFieldAlpha: {
      // An internal caller's string is moved into the slot first, so the one cut below serves both
      // kinds of caller. A length byte of 100 brings over 80 characters and is then cut to 80 at
      // most.
      if (internal)
        std::memcpy(block->text2, var.string,
                    size_t(std::min(var.string[0], kSlotAlphaLength)) + 1);
      // The caller's own length byte is cut to what the field holds.
      block->text2[0] = UInt8(std::min<SInt16>(std::min(block->text2[0], kSlotAlphaLength),
                                               std::max<SInt16>(alphaLength, 0)));
      std::memcpy(v.alpha, block->text2, size_t(block->text2[0]) + 1);
      break;
    }
    case kFieldReal: v.real = internal ? var.real : block->real.value; break;
    case kFieldDate:
      v.day = internal ? var.day : block->date.day;
      v.month = internal ? var.month : block->date.month;
      v.year = internal ? var.year : block->date.year;
      break;
    case kFieldBoolean:
      // Any non-zero value is stored as 1. For internal callers either member may say yes,
      // matching the way both are filled on a read.
      v.word = internal ? (var.boolean != 0 || var.number != 0) : block->shortArgument != 0;
      break;
    case kFieldInteger: v.word = internal ? SInt16(var.number) : block->shortArgument; break;
    case kFieldLongint:
    case kFieldTime: v.longValue = internal ? var.number : SInt32(block->pointer); break;
    case kFieldInteger64: v.wide = internal ? var.number : block->int64.value; break;
    default: break;
  }
  return v;
}

void WriteFieldService(HostParamBlock* block) {
  FieldPlace place;
  if (SInt16 err = FindFieldPlace(block, &place)) {
    block->error = err;
    return;
  }
  const FieldDescriptor descriptor = place.structure->Field(place.field);
  const UInt8 type = descriptor.Type();
  block->longs[0] = type;
  RecordBuffer& record = *place.record;
  const bool internal = Internal(block);
  FieldValue v;
  OSErr err = noErr;
  switch (type) {
    case kFieldText: {
      // The record keeps a copy of its own; the caller's handle is used up
      // and the slot then names the record's.
      Handle given = internal ? block->variable.handle : static_cast<Handle>(block->textPointer);
      // For an outside caller a textLength of 0 means no text even if a handle is present, and
      // that handle is then not used up. For an internal caller the handle alone decides.
      const bool hasText = given != nullptr && (internal || block->textLength != 0);
      v.handle = hasText ? given : nullptr;
      err = SetRecordFieldValue(*place.structure, record, place.field, v);
      // The caller's handle is given up only after the store has succeeded; on an error it is
      // still the caller's to dispose of.
      if (err == noErr && !internal) {
        if (hasText) DisposeHandle(given);
        // The record's handles are indexed from 0 and fields from 1, so field 1 is large[0].
        Handle own = record.large[size_t(place.field - 1)];
        block->textPointer = own;
        block->handleOrPtr = own;
      }
      break;
    }
    case kFieldPicture:
    case kFieldBlob: {
      // The record takes the caller's handle itself; the program's own
      // callers keep theirs, so the record gets a copy.
      Handle given = static_cast<Handle>(block->textPointer);
      // From here `given` is the copy, so the code below can hand it to the record in the same way
      // as an outside caller's handle.
      if (internal) DuplicateHandleNilSafe(block->variable.handle, &given);
      Handle& own = record.large[size_t(place.field - 1)];
      // A read hands out the record's own handle, so a caller may pass that very one back;
      // disposing of it would destroy the value about to be stored. The entry is then cleared so
      // that the store does not meet a handle that is already gone.
      if (own != given) DisposeHandle(own);
      own = nullptr;
      v.handle = given;
      err = SetRecordFieldValue(*place.structure, record, place.field, v);
      break;
    }
    case kFieldSubtable: break;
    default:
      v = ValueFromSlot(block, type, descriptor.AlphaLength());
      err = SetRecordFieldValue(*place.structure, record, place.field, v);
      break;
  }
  // The record is marked as modified only once the store has gone through, so a failed write does
  // not make it look changed.
  if (err != noErr)
    block->error = err;
  else if (place.state != nullptr)
    place.state->modified = 1;
}

// --- Subrecords.

RecordBuffer* FirstSubrecord(SInt16 table, SInt16 field) {
  const TableState* state = GetTableState(table);
  const TableStructure* structure = OpenTableStructures().Structure(table);
  // Null is the one answer for every obstacle: no such table, no loaded record, a field out of
  // range or a field that is no subtable. The range test stands before the field is looked up,
  // since the lookup needs a valid number.
  if (state == nullptr || structure == nullptr || !state->loaded || state->record == nullptr)
    return nullptr;
  if (field < 1 || field > structure->FieldCount() || !structure->Field(field).IsSubtable())
    return nullptr;
  RecordBuffer* first = nullptr;
  IgnoreError(GetSubrecordList(*state->record, field, &first), "checked as a subtable field");
  return first;
}

void CountSubrecordsService(HostParamBlock* block) {
  if (!RecordCallMayRun(block)) return;
  shell::LanguageErrorCode() = 0;
  block->longs[0] = CountSubrecords(FirstSubrecord(block->tableNumber, block->fieldNumber));
}

void ReadSubrecordService(HostParamBlock* block) {
  if (!RecordCallMayRun(block)) return;
  shell::LanguageErrorCode() = 0;
  RecordBuffer* sub = FirstSubrecord(block->tableNumber, block->fieldNumber);
  // Counts from 1: a number of 3 takes two steps along the list, while 1, 0 or a negative number
  // stays on the first. Running off the end leaves null, which is answered below.
  for (SInt16 n = SInt16(block->longs[1]); sub != nullptr && n > 1; --n) sub = sub->NextSubrecord();
  const SInt32 subfield = block->longs[0];
  // The subfield is compared as a 32-bit value before it is narrowed: 65537 would turn into 1
  // after the cast and pass as a real field.
  if (sub == nullptr || sub->structure == nullptr || subfield < 1 ||
      subfield > sub->structure->FieldCount()) {
    block->longs[0] = kNoSubfieldType;
    return;
  }
  const UInt8 type = sub->structure->Field(SInt16(subfield)).Type();
  FieldValue v;
  if (GetRecordFieldValue(*sub->structure, *sub, SInt16(subfield), &v) == noErr)
    WriteSlot(block, type, v);
  // longs[0] brings in the subfield number and takes out the type, which is why the number was
  // copied to a local first.
  block->longs[0] = type;
}

// --- Record images.

void MakeImageService(HostParamBlock* block) {
  // Cleared before anything can return early, so a caller that finds a handle here knows it was
  // made by this call.
  block->handleOrPtr = nullptr;
  if (!RecordCallMayRun(block)) return;
  shell::LanguageErrorCode() = 0;
  const TableState* state = GetTableState(block->tableNumber);
  if (state == nullptr || !state->loaded || state->record == nullptr) return;
  std::vector<UInt8> image;
  OSErr err = AppendRecordImage(*state->record, image);
  // The image is gathered in a vector first, so the handle is made once at its final size, and
  // only if the whole record could be written. The handle leaves in the block and is not kept
  // here.
  Handle h = err == noErr ? NewHandle(Size(image.size())) : nullptr;
  if (err == noErr && h == nullptr) err = memFullErr;
  if (h != nullptr) std::memcpy(*h, image.data(), image.size());
  block->handleOrPtr = h;
  if (err != noErr) shell::LanguageErrorCode() = err;
  block->error = shell::LanguageErrorCode();
}

// The image is checked whole (and converted from the other byte order on a
// copy) before anything changes: a damaged one leaves the current record,
// or the absence of one, as it was.
void ApplyImageService(HostParamBlock* block) {
  if (!RecordCallMayRun(block)) return;
  shell::LanguageErrorCode() = 0;
  Handle image = static_cast<Handle>(block->handleOrPtr);
  // Without an image, or for an unknown table below, the call ends quietly: the record is
  // unchanged and block->error is not written.
  if (image == nullptr) return;
  const SInt16 table = block->tableNumber;
  if (OpenTableStructures().Structure(table) == nullptr || GetTableState(table) == nullptr) return;
  // A handle with no memory behind it is passed on as an empty image instead of being read
  // through.
  const UInt8* bytes = *image ? reinterpret_cast<const UInt8*>(*image) : nullptr;
  const Size length = GetHandleSize(image);
  // The bytes are copied into a vector of their own, so the caller's handle keeps its contents and
  // stays the caller's.
  const OSErr err = ReplaceCurrentRecordWithImage(
      table, bytes ? std::vector<UInt8>(bytes, bytes + length) : std::vector<UInt8>());
  if (err != noErr) {
    shell::LanguageErrorCode() = err;
    block->error = err;
    return;
  }
  block->error = shell::LanguageErrorCode();
}

}  // namespace

// Proves that an address really is a table's or subtable's structure by finding it among the open
// ones. Only after such a match is the pointer cast and handed back for use; null and unknown
// addresses give null. Each call walks the tables until it finds a match.
const TableStructure* KnownFieldArray(const void* fields) {
  if (fields == nullptr) return nullptr;
  TableStructureList& tables = OpenTableStructures();
  for (SInt16 t = 1; t <= tables.Count(); ++t) {
    const TableStructure* structure = tables.Structure(t);
    if (structure != nullptr && (structure == fields || HoldsSubtableOf(*structure, fields, 1)))
      return static_cast<const TableStructure*>(fields);
  }
  return nullptr;
}

// No field array is passed, so table 0 is answered with kErrFieldTable. A result of 0 means the
// field was found; if its value could not be fetched, the variable is left unchanged. Handles put
// into the variable remain the record's own and must not be disposed of.
SInt16 ReadFieldIntoVariable(SInt16 table, SInt16 field, HostVariable* variable) {
  FieldPlace place;
  if (SInt16 err = FindFieldPlace(table, field, nullptr, &place)) return err;
  FieldValue v;
  if (GetRecordFieldValue(*place.structure, *place.record, place.field, &v) == noErr)
    WriteVariable(*variable, place.structure->Field(place.field).Type(), v);
  return 0;
}

// Ties each selector number to its service. Callers know the services only by these numbers, so a
// number must keep its meaning.
void RegisterFieldValueSelectors(const std::function<void(SInt32, HostService)>& add) {
  add(17, ReadFieldService);
  add(18, WriteFieldService);
  add(26, MakeImageService);
  add(27, ApplyImageService);
  add(36, CountSubrecordsService);
  add(559, ReadSubrecordService);
}

}  // namespace plugins
