#include "language/core/ArrayVariables.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/system/HandleUtilities.h"
#include "language/core/ArrayStorage.h"
#include "language/core/LangArrays.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace {

// The element kinds the insertion and deletion serve.
bool IsElementKind(UInt8 type) { return type >= kTwoDimArrayType && type <= kBooleanArrayType; }

// The largest block a handle may hold.
constexpr SInt64 kLargestBlock = 0x7FFFFFFF;

bool BitOf(Handle storage, SInt32 i) {
  return (LoadArrayElement<UInt8>(storage, i / 8) >> (i % 8)) & 1;
}

void PutBitOf(Handle storage, SInt32 i, bool on) {
  UInt8 byte = LoadArrayElement<UInt8>(storage, i / 8);
  const UInt8 bit = UInt8(1u << (i % 8));
  StoreArrayElement(storage, i / 8, on ? UInt8(byte | bit) : UInt8(byte & ~bit));
}

// Fresh cleared rows like row 0 of a two-dimensional array: same kind, same
// block size (a string row keeps its element size) and count. All or none:
// when one cannot be had, those made are freed and the answer is false.
bool MakeRowsLike(const ArrayRow& model, SInt32 count, std::vector<ArrayRow>* rows) {
  if (!IsArrayType(model.type) || model.head.storage == nullptr) {
    rows->assign(size_t(count), ArrayRow{});
    return true;
  }
  const Size bytes = GetHandleSize(model.head.storage);
  for (SInt32 i = 0; i < count; ++i) {
    Handle storage = AllocHandleQuiet(bytes);
    if (storage == nullptr) {
      for (ArrayRow& row : *rows) DisposeHandle(row.head.storage);
      rows->clear();
      return false;
    }
    std::memset(*storage, 0, size_t(bytes));
    if (model.type == kStringArrayType)
      StoreArrayElement(storage, 0, StringElementSize(model.head.storage));
    ArrayRow row;
    row.type = model.type;
    row.flag = model.flag;
    row.head.count = model.head.count;
    row.head.storage = storage;
    rows->push_back(row);
  }
  return true;
}

// The variable as a value again: the head and type read, the rest clear.
LangValue AsValue(const ArrayVariable& array) {
  LangValue value;
  value.type = array.type;
  value.array = array.head;
  return value;
}

}  // namespace

ArrayVariable ReadArrayVariable(UInt8 scope, ConstStr255Param name) {
  ArrayVariable out;
  if (name == nullptr || name[0] == 0) return out;
  LangValue value;
  UInt32 stamp = 0;
  if (!GetTypedVariable(nullptr, scope, name, &value, nullptr, nullptr, &stamp)) return out;
  out.found = true;
  out.type = value.type;
  out.stamp = stamp;
  if (IsArrayType(value.type)) out.head = value.array;
  return out;
}

bool WriteArrayVariable(UInt8 scope, ConstStr255Param name, const ArrayVariable& array) {
  if (name == nullptr || name[0] == 0 || !array.found) return false;
  // The table holds these handles already: storing the head back over them
  // frees nothing and copies nothing; the variable's counter moves.
  const LangValue value = AsValue(array);
  return SetTypedVariable(nullptr, scope, name, &value, nullptr, nullptr);
}

bool InsertArrayVariableElements(UInt8 scope, ConstStr255Param name, SInt32 position,
                                 SInt32 count) {
  ArrayVariable array = ReadArrayVariable(scope, name);
  if (!array.found || !IsElementKind(array.type)) return false;
  if (shell::LanguageErrorCode() != 0 || position < 1 || array.head.storage == nullptr)
    return false;
  if (count <= 0) return true;
  LangValue value = AsValue(array);
  const SInt32 old = std::max<SInt32>(StoredElementLimit(&value), 0);
  position = std::min(position, old + 1);
  const SInt64 total = SInt64(old) + count;
  const SInt32 size = ArrayElementSize(&value);
  const SInt64 bytes = array.type == kBooleanArrayType
                           ? (total + 8) / 8
                           : (array.type == kStringArrayType ? 2 : 0) + (total + 1) * SInt64(size);
  if (total > 0x7FFFFFFF || bytes > kLargestBlock || (array.type != kBooleanArrayType && size <= 0))
    return false;
  Handle storage = array.head.storage;
  std::vector<ArrayRow> rows;
  if (array.type == kTwoDimArrayType &&
      !MakeRowsLike(LoadArrayElement<ArrayRow>(storage, 0), count, &rows))
    return false;
  if (ResizeHandleFilled(storage, Size(bytes), 0) != noErr) {
    for (ArrayRow& row : rows) DisposeHandle(row.head.storage);
    return false;
  }
  if (array.type == kBooleanArrayType) {
    for (SInt32 i = old; i >= position; --i) PutBitOf(storage, i + count, BitOf(storage, i));
    for (SInt32 i = position; i < position + count; ++i) PutBitOf(storage, i, false);
  } else {
    const SInt32 from = ArrayElementOffset(array.type, size, position);
    const SInt32 to = SInt32(ArrayElementOffset(array.type, size, position) + SInt64(count) * size);
    const SInt32 end = ArrayElementOffset(array.type, size, old + 1);
    std::memmove(*storage + to, *storage + from, size_t(end - from));
    std::memset(*storage + from, 0, size_t(to - from));
    for (SInt32 i = 0; i < SInt32(rows.size()); ++i)
      StoreArrayElement(storage, ArrayElementOffset(array.type, size, position + i), rows[i]);
  }
  array.head.count = SInt32(total);
  return WriteArrayVariable(scope, name, array);
}

bool DeleteArrayVariableElements(UInt8 scope, ConstStr255Param name, SInt32 position,
                                 SInt32 count) {
  ArrayVariable array = ReadArrayVariable(scope, name);
  if (!array.found || !IsElementKind(array.type) || array.head.storage == nullptr) return false;
  if (shell::LanguageErrorCode() != 0) return false;
  LangValue value = AsValue(array);
  const SInt32 last = StoredElementLimit(&value);
  if (position < 1 || position > last || count <= 0) return false;
  // Frees what the removed elements own, moves the rest down and shrinks.
  DeleteArrayElements(&value, position, count);
  array.head = value.array;
  return WriteArrayVariable(scope, name, array);
}
