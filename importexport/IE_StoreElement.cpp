// Storing one element of an import column in a field of the new record.
#include <cmath>
#include <cstring>

#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "importexport/IE.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Settings.h"
#include "language/core/LangArrays.h"
#include "language/core/VariableRef.h"
#include "platform/Memory.h"

namespace {

// Numbers of an array element as a real; false for an array that holds no
// numbers the field takes.
bool NumericElement(const LangValue& array, SInt32 element, bool withTime, double* out) {
  // Integer, longint and real arrays are read as a double, which holds any 32-bit longint exactly.
  // A false result leaves *out untouched, so callers must take their own default then.
  switch (array.type) {
    case kRealArrayType:
    case kIntegerArrayType:
    case kLongintArrayType: *out = GetArrayElementAsReal(&array, element); return true;
    case kTimeArrayType: {
      // Integer, real and boolean-like fields refuse times; StoreElementInField passes true for
      // longint and time fields alone.
      if (!withTime) return false;
      LangValue time;
      GetArrayElementValue(&array, element, -1, false, &time);
      *out = time.type == kTimeType ? double(time.longint) : 0.0;
      return true;
    }
    default: return false;
  }
}

SInt32 RoundToLong(double v) {
  const double r = std::nearbyint(v);
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return SInt32(-2147483647 - 1);
  return SInt32(r);
}

// The handle of a text, picture or BLOB array's element, taken out of the
// array (the element becomes empty); the caller owns it.
Handle TakeElementHandle(LangValue& array, SInt32 element, SInt32* size) {
  *size = 0;
  // Elements count from 1, so 0 is refused as well as anything past the count. The caller then
  // gets a null handle and size 0.
  if (array.array.storage == nullptr || element < 1 || element > array.array.count) return nullptr;
  if (array.type == kTextArrayType) {
    auto* elements = reinterpret_cast<TextArrayElement*>(*array.array.storage);
    Handle h = elements[element].handle;
    *size = elements[element].length;
    // Clearing the element after copying its handle leaves one owner; otherwise the array and the
    // caller would both refer to the same block.
    elements[element] = TextArrayElement{};
    return h;
  }
  // Pictures and BLOBs: one handle per element.
  auto* elements = reinterpret_cast<Handle*>(*array.array.storage);
  Handle h = elements[element];
  elements[element] = nullptr;
  if (h != nullptr) *size = SInt32(GetHandleSize(h));
  return h;
}

}  // namespace

// Stores one element (from 1) in the current record by reading the field's value, replacing the
// part its kind uses and writing it back. Text and picture-like elements are moved out of the
// column, so a second call for the same element finds it empty. An unusable element leaves alpha,
// text, picture and BLOB fields alone, but sets numeric, date and boolean fields to zero.
void IE::StoreElementInField(SInt16 field, IE_Field* column, SInt32 element) {
  const SInt16 table = settings->table;
  TableStructure* structure = OpenTableStructures().Structure(table);
  TableState* state = GetTableState(table);
  if (structure == nullptr || state == nullptr || state->record == nullptr) return;
  if (field < 1 || field > structure->FieldCount()) return;
  RecordBuffer& record = *state->record;
  FieldValue value;
  // The old value is needed beyond its type: the picture and BLOB case takes from it the handle it
  // has to dispose.
  if (GetRecordFieldValue(*structure, record, field, &value) != noErr) return;
  LangValue& array = column->values;
  const bool inRange = array.type != kUndefinedType && element >= 1 && element <= array.array.count;
  const FieldDescriptor descriptor = structure->Field(field);
  double number = 0;
  switch (descriptor.Type()) {
    case kFieldAlpha: {
      if (!inRange) return;
      Str255 text;
      if (array.type == kTextArrayType)
        GetTextArrayElement(&array, element, text, 255);
      else if (array.type == kStringArrayType)
        GetStringArrayElement(&array, element, text, 255);
      else
        return;
      const SInt16 length = descriptor.AlphaLength();
      // The length byte is cut to the declared length, so 40 characters for a 20-character field
      // become 20. A declared length of 0 cuts nothing here, and the copy below is still limited
      // by kMaxAlphaLength.
      if (length > 0 && text[0] > length) text[0] = UInt8(length);
      std::memcpy(value.alpha, text, std::min<std::size_t>(text[0], kMaxAlphaLength) + 1u);
      if (value.alpha[0] > kMaxAlphaLength) value.alpha[0] = kMaxAlphaLength;
      break;
    }
    case kFieldReal:
      value.real = inRange && NumericElement(array, element, false, &number) ? number : 0.0;
      break;
    case kFieldText: {
      if (!inRange) return;
      if (array.type == kTextArrayType) {
        SInt32 size = 0;
        Handle h = TakeElementHandle(array, element, &size);
        value.handle = h;
        // The size member has 16 bits, so a text of 40000 bytes is stored with size 32767.
        value.size = SInt16(std::min<SInt32>(size, 32767));
        const OSErr err = SetRecordFieldValue(*structure, record, field, value);
        // The element no longer holds this handle, so it is released here; the text field keeps a
        // copy of the bytes, not the handle.
        DisposeHandle(h);
        MarkFieldChanged(record, field);
        (void)err;
        return;
      }
      if (array.type != kStringArrayType) return;
      Str255 text;
      GetStringArrayElement(&array, element, text, 255);
      Handle h = NewHandle(text[0]);
      if (h == nullptr) return;
      // The copy starts after the length byte of the Pascal string, since a text field holds
      // characters alone.
      std::memcpy(*h, text + 1, text[0]);
      value.handle = h;
      value.size = text[0];
      IgnoreError(SetRecordFieldValue(*structure, record, field, value),
                  "a text that cannot be stored leaves the field as it was");
      DisposeHandle(h);
      return;
    }
    case kFieldPicture:
    case kFieldPictureLike:
    case kFieldBlob: {
      if (!inRange || (array.type != kPictureArrayType && array.type != kBlobArrayType)) return;
      SInt32 size = 0;
      Handle old = value.handle;
      Handle h = TakeElementHandle(array, element, &size);
      value.handle = h;
      // A size that does not fit in 16 bits is stored as -1 instead of a wrapped count.
      value.size = size > 32767 ? SInt16(-1) : SInt16(size);
      // Unlike a text, a picture or BLOB handle passes to the record. On success the replaced
      // handle is released, unless it is the one just stored; on failure the new handle is
      // released and the old one stays with the record.
      if (SetRecordFieldValue(*structure, record, field, value) == noErr) {
        if (old != nullptr && old != h) DisposeHandle(old);
      } else {
        DisposeHandle(h);
      }
      return;
    }
    case kFieldDate:
      if (inRange && array.type == kDateArrayType) {
        DateRecord date;
        GetDateArrayElement(&array, element, &date);
        value.day = date.day;
        value.month = date.month;
        value.year = date.year;
      } else {
        value.day = value.month = value.year = 0;
      }
      break;
    case kFieldBoolean:
      value.word = inRange && array.type == kBooleanArrayType
                       ? SInt16(GetBooleanArrayElement(&array, element) != 0)
                       : 0;
      break;
    case kFieldInteger:
      value.word = inRange && NumericElement(array, element, false, &number)
                       ? SInt16(RoundToLong(number))
                       : 0;
      break;
    case kFieldLongint:
    case kFieldTime:
      // Rounding clamps here, so a real of 3e9 becomes 2147483647.
      value.longValue =
          inRange && NumericElement(array, element, true, &number) ? RoundToLong(number) : 0;
      break;
    case kFieldInteger64:
      // 64-bit elements are copied whole, because a double cannot hold all their values. Reals are
      // rounded; other kinds, longints included, give 0.
      if (inRange && array.type == kInt64ArrayType) {
        LangValue wide;
        GetArrayElementValue(&array, element, -1, false, &wide);
        value.wide = wide.type == kInt64Type ? Int64Value(wide.int64) : 0;
      } else if (inRange && array.type == kRealArrayType) {
        value.wide = SInt64(std::nearbyint(GetArrayElementAsReal(&array, element)));
      } else {
        value.wide = 0;
      }
      break;
    default: return;  // subtables and other kinds take nothing
  }
  // Reached by the kinds that left the switch with break; texts, pictures and BLOBs have stored
  // themselves and returned, as their handles need care afterwards.
  IgnoreError(SetRecordFieldValue(*structure, record, field, value),
              "a value that cannot be stored leaves the field as it was");
}
