/*
 * Reads and writes the arguments of a command call. Each slot of the argument block holds either
 * an evaluated value or a reference to a field, a variable, an array element or a method
 * parameter, and the code picks its route by that difference. Replacing a variable's value usually
 * means loading the old value, building the new one, storing it and only then releasing what was
 * replaced, so the order decides who owns each handle. Two process-wide values, work and previous,
 * carry this state between calls, and a nested use overwrites them. Resolving a field also leaves
 * its table and field number in the block.
 */
#include "language/core/CommandParams.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/data/records/RecordBuffer.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/RealFunctions.h"
#include "language/core/ArrayStorage.h"
#include "language/core/CommandCalls.h"
#include "language/core/FieldOperands.h"
#include "language/core/LangArrays.h"
#include "language/core/MethodFrame.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/ValueNumbers.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace language {

namespace {

// These values outlive a single call: PrepareTextArrayArgument fills both, AppendTextArrayElement
// extends work, and StoreArrayArgument releases previous. Assigning LangValue{} only forgets the
// handles inside, while DisposeValue frees them, so choosing between the two is an ownership
// decision.
struct CommandParamState {
  LangValue work;
  LangValue previous;
};
// The function-local static is built on first use, so it does not depend on the initialization
// order of other translation units.
CommandParamState& ParamState() {
  static CommandParamState state;
  return state;
}

// Field types that hold a picture or a BLOB.
constexpr UInt8 kPictureFieldCode = 3;
constexpr UInt8 kBlobFieldCode = 30;

// Field types and value types are numbered separately, so each kind is paired with its own field
// code; a picture field never passes for a BLOB.
bool FieldTypeFitsKind(UInt8 fieldType, UInt8 kind) {
  return (kind == kPictureType && fieldType == kPictureFieldCode) ||
         (kind == kBlobType && fieldType == kBlobFieldCode);
}
bool ArrayTypeFitsKind(UInt8 arrayType, UInt8 kind) {
  return (kind == kPictureType && arrayType == kPictureArrayType) ||
         (kind == kBlobType && arrayType == kBlobArrayType);
}

// 30, 61 and 64 point at the running frame's line; a code runner's have no
// line to point at.
void RaiseParamError(SInt16 code) {
  if (CodeRunnerActive()) {
    ReportRuntimeError(code, 0, nullptr, -1, nullptr, 0);
    return;
  }
  (void)(RaiseArgumentError(code));
}

// Variables are recognised by exclusion: a new parameter kind counts as a variable until it is
// listed here.
bool IsVariableParam(const CommandParam& param) {
  return param.kind != kParamField && param.kind != kParamMethodParameter &&
         param.kind != kParamOperator;
}

// A frame given in the block wins over the running one, so a command can be served on behalf of
// another method.
MethodFrame* FrameOf(const CommandArgs& args) {
  return args.frame != nullptr ? args.frame : CurrentMethodFrame();
}

// The value of a method parameter reference, or nil when the frame has no
// such parameter.
LangValue* MethodParameterValue(const CommandArgs& args, const CommandParam& param) {
  MethodFrame* frame = FrameOf(args);
  if (frame == nullptr || frame->parameters == nullptr) return nullptr;
  // The sign of the parameter number is ignored, so -2 and 2 address the same parameter.
  const SInt32 n = std::abs(SInt32(param.parameterNumber));
  if (n < 1 || n > frame->parameterCount) return nullptr;
  // Parameter n sits at index n, not n - 1, so the handle must hold n + 1 values: parameter 3
  // needs room for four.
  if (Size((n + 1) * sizeof(LangValue)) > GetHandleSize(frame->parameters)) return nullptr;
  // This points into the handle's block, so the pointer holds only while that block is neither
  // moved nor resized.
  return reinterpret_cast<LangValue*>(*frame->parameters) + n;
}

CodeToken FieldToken(const CommandParam& param) {
  CodeToken token;
  FieldRefToToken(param.field, &token);
  return token;
}

// The frame's default table is passed along as context when a field reference is resolved; it is
// nil when no method is running.
TableStructure* FieldContext(const CommandArgs& args) {
  MethodFrame* frame = FrameOf(args);
  return frame != nullptr ? frame->defaultTable : nullptr;
}

// Resolves a field reference into the block; answers the field's type (0
// when there is no field).
UInt8 ResolveFieldParam(CommandArgs& args, const CommandParam& param) {
  TableStructure* structure = nullptr;
  RecordBuffer* record = nullptr;
  SInt16 field = 0;
  (void)(ResolveFieldArgument(FieldToken(param), &structure, &record, &field, FieldContext(args)));
  // The block is filled even when resolution fails, and the type can be valid while the record is
  // nil. Callers that touch the record therefore test args.record as well.
  args.table = structure;
  args.record = record;
  args.field = field;
  if (structure == nullptr || field < 1 || field > structure->FieldCount()) return 0;
  return structure->Field(field).Type();
}

// The field's size word has 16 bits: 32767 bytes are stored as they are, 32768 or more become -1,
// and a nil handle gives 0.
SInt16 FieldSizeWord(Handle h) {
  if (h == nullptr) return 0;
  const Size size = GetHandleSize(h);
  return size > 32767 ? SInt16(-1) : SInt16(size);
}

// The index is turned into a byte offset: with 8-byte handles, element 3 lies at offset 24.
// Neither accessor checks bounds, so ElementInRange has to come first.
Handle ArrayElementHandle(const LangValue& array, SInt32 index) {
  return LoadArrayElement<Handle>(array.array.storage, index * SInt32(sizeof(Handle)));
}
void SetArrayElementHandle(const LangValue& array, SInt32 index, Handle h) {
  StoreArrayElement<Handle>(array.array.storage, index * SInt32(sizeof(Handle)), h);
}
// Element 0 exists beside elements 1 to count, so a count of 5 accepts indexes 0 to 5 and index 5
// needs storage for six handles.
bool ElementInRange(const LangValue& array, SInt32 index) {
  return index >= 0 && index <= array.array.count && array.array.storage != nullptr &&
         Size((index + 1) * sizeof(Handle)) <= GetHandleSize(array.array.storage);
}

// The first test relies on the order of the type constants: whatever lies between kTwoDimArrayType
// and kTextArrayType is accepted.
bool IsNumberArrayElementKind(UInt8 type) {
  return (type >= kTwoDimArrayType && type <= kTextArrayType) || type == kStringArrayType ||
         type == kBooleanArrayType || type == kInt64ArrayType || type == kTimeArrayType;
}

// Releases the old value of a variable that a store has replaced, unless the
// new value took over its handles.
void ReleaseReplaced(LangValue* old, const LangValue& stored) {
  // An array resized in place has the same storage in the old and the new value. Disposing the old
  // one would then free what the variable now holds, so it is only forgotten.
  if (IsArrayType(old->type) && old->array.storage != nullptr &&
      old->array.storage == stored.array.storage) {
    *old = LangValue{};
    return;
  }
  if (old->handle != nullptr && old->handle == stored.handle) {
    *old = LangValue{};
    return;
  }
  DisposeValue(old);
}

Handle NewHandleOfBytes(const void* bytes, Size length) {
  Handle h = AllocHandleQuiet(length);
  if (h == nullptr) return nullptr;
  // With a zero length nothing is read, so bytes may be null; GetArgumentTextHandle depends on
  // this for a text that has no handle.
  if (length > 0) std::memcpy(*h, bytes, size_t(length));
  return h;
}

// Writes text into a variable parameter through the variable layer, which
// keeps a fixed-length string's type and releases what the variable held.
void StoreTextIntoVariable(CommandArgs& args, SInt16 i, Handle text) {
  // GetArgumentVariable loads the current value into PreviousValue, which has to be reset before
  // the new text goes in. The text handle stays with the caller, who frees it afterwards.
  CommandParam* param = GetArgumentVariable(args, i);
  if (param == nullptr) return;
  VariableRef ref = MakeVariableRef(*param);
  ResetValueForRef(&ref, &PreviousValue());
  SetVariableRefTextHandle(&ref, text);
}

// Searches depth first through the subtable fields. The depth limit ends the recursion even if
// structures were to refer back to each other.
bool FindSubtableOwner(const TableStructure& table, const TableStructure* sought, SInt32 depth) {
  if (depth > kMaxSubtableDepth) return false;
  for (SInt16 n = 1; n <= table.FieldCount(); ++n) {
    if (!table.Field(n).IsSubtable()) continue;
    const TableStructure* sub = table.Subtable(n);
    if (sub == nullptr) continue;
    if (sub == sought || FindSubtableOwner(*sub, sought, depth + 1)) return true;
  }
  return false;
}

}  // namespace

LangValue* ArgumentMethodParameter(const CommandArgs& args, const CommandParam& param) {
  return MethodParameterValue(args, param);
}

// Takes over the value and leaves it empty. PreviousValue must already hold the current contents
// of this same reference, as GetArgumentVariable leaves them, because those contents are released
// before the store.
void StoreOwnedValueAtRef(VariableRef* ref, LangValue* value) {
  const bool element = ref->elementIndex != -1;
  if (element) {
    ResetValueForRef(ref, &PreviousValue());
  } else {
    DisposeValue(&PreviousValue());
    PreviousValue() = LangValue{};
  }
  // The variable's old contents are gone: a store that fails must not leave
  // the variable referring to them.
  VariableAccess().oldContentsReleased = element ? 0 : 1;
  SetVariableRefValue(ref, value);
  // The flag describes this one store only; left set, it would tell a later store that contents
  // still in use had been released.
  VariableAccess().oldContentsReleased = 0;
  // An element receives a copy, so the original is freed here. A whole variable takes the handles
  // themselves, so the value is merely cleared below.
  if (element) DisposeValue(value);
  *value = LangValue{};
}

LangValue& WorkValue() { return ParamState().work; }
LangValue& PreviousValue() { return ParamState().previous; }

// Arguments are numbered from 1, so argument 1 is params[0]; a number outside the block answers
// nil like an absent argument.
CommandSlot ArgumentSlot(const CommandArgs& args, SInt16 i) {
  if (args.params == nullptr || i < 1 || i > args.count) return nullptr;
  return args.params[i - 1];
}

// The second byte tells the two slot layouts apart: nonzero means a CommandParam, zero a
// LangValue. Both types must keep that byte in place for the casts below to be right.
bool SlotIsReference(CommandSlot slot) {
  return slot != nullptr && static_cast<const UInt8*>(slot)[1] != 0;
}

// Complements ArgumentParam: for a filled slot exactly one of the two answers a pointer, and for
// an absent argument both answer nil.
LangValue* ArgumentValue(const CommandArgs& args, SInt16 i) {
  CommandSlot slot = ArgumentSlot(args, i);
  return slot == nullptr || SlotIsReference(slot) ? nullptr : static_cast<LangValue*>(slot);
}

CommandParam* ArgumentParam(const CommandArgs& args, SInt16 i) {
  CommandSlot slot = ArgumentSlot(args, i);
  return SlotIsReference(slot) ? static_cast<CommandParam*>(slot) : nullptr;
}

VariableRef MakeVariableRef(const CommandParam& param) {
  VariableRef ref;
  std::memcpy(ref.name, param.name, sizeof(ref.name));
  ref.elementIndex = param.elementIndex;
  // A parameter carries a single index, so the second one is always set to -1, meaning none.
  ref.elementIndex2 = -1;
  ref.scope = param.scope;
  // A code runner has no local table of its own to address, so key 0 replaces the one in the
  // parameter.
  ref.callNumber = CodeRunnerActive() ? 0 : param.localTableKey;
  return ref;
}

// The layout is fixed and big-endian: name at 0 to 31, the two indexes at 32 and 36, scope at 40,
// call number at 42 to 45. Byte 41 is padding and stays zero from the memset.
void VariableRefToBytes(const VariableRef& ref, UInt8* bytes) {
  std::memset(bytes, 0, kVariableRefBytes);
  std::memcpy(bytes, ref.name, sizeof(ref.name));
  platform::WriteBE32(bytes + 32, UInt32(ref.elementIndex));
  platform::WriteBE32(bytes + 36, UInt32(ref.elementIndex2));
  bytes[40] = ref.scope;
  platform::WriteBE32(bytes + 42, UInt32(ref.callNumber));
}

// Undoes VariableRefToBytes, so the offsets in both must change together. The input must hold at
// least 46 bytes.
VariableRef VariableRefFromBytes(const UInt8* bytes) {
  VariableRef ref;
  std::memcpy(ref.name, bytes, sizeof(ref.name));
  // A name byte count beyond its 31 characters is cut, never read past.
  if (ref.name[0] > sizeof(ref.name) - 1) ref.name[0] = UInt8(sizeof(ref.name) - 1);
  ref.elementIndex = SInt32(platform::ReadBE32(bytes + 32));
  ref.elementIndex2 = SInt32(platform::ReadBE32(bytes + 36));
  ref.scope = bytes[40];
  ref.callNumber = SInt32(platform::ReadBE32(bytes + 42));
  return ref;
}

// --- Pictures and BLOBs.

Handle GetArgumentHandle(CommandArgs& args, SInt16 i, UInt8 kind, LangValue* buffer) {
  // The handle answered still belongs to the slot, record, parameter or variable it came from, so
  // the caller must not free it. A caller that changes it hands it back with StoreArgumentHandle
  // and the same buffer.
  CommandParam* param = ArgumentParam(args, i);
  if (param == nullptr) {
    // An evaluated value: its handle is the slot's own.
    LangValue* value = ArgumentValue(args, i);
    return value != nullptr && value->type == kind ? value->handle : nullptr;
  }
  if (param->kind == kParamField) {
    // A matching type also proves that args.table is set, because ResolveFieldParam answers 0
    // without a structure and neither accepted code is 0.
    if (!FieldTypeFitsKind(ResolveFieldParam(args, *param), kind) || args.record == nullptr)
      return nullptr;
    FieldValue field;
    if (GetRecordFieldValue(*args.table, *args.record, args.field, &field) != noErr) return nullptr;
    return field.handle;
  }
  if (param->kind == kParamMethodParameter) {
    // Without such a parameter the buffer keeps what the caller put in it, so it must come in
    // cleared for the kind test below to answer nil.
    if (LangValue* value = MethodParameterValue(args, *param)) CopyValueShallow(value, buffer);
    return buffer->type == kind ? buffer->handle : nullptr;
  }
  if (param->kind == kParamOperator) return nullptr;
  GetVariableByName(param->scope, param->name, buffer,
                    CodeRunnerActive() ? 0 : param->localTableKey);
  // An index of -1 stands for the whole variable; any other value addresses one element.
  if (param->elementIndex != -1) {
    if (ArrayTypeFitsKind(buffer->type, kind)) {
      if (!ElementInRange(*buffer, param->elementIndex)) {
        (void)(RaiseArgumentError(kErrElementOutOfRange));
        return nullptr;
      }
      return ArrayElementHandle(*buffer, param->elementIndex);
    }
    // An element of another kind cannot supply the handle, but the buffer is still narrowed from
    // the array to that element before nil is answered.
    if (IsNumberArrayElementKind(buffer->type)) {
      LangValue element;
      GetArrayElementValue(buffer, param->elementIndex, -1, false, &element);
      *buffer = element;
    }
    return nullptr;
  }
  return buffer->type == kind ? buffer->handle : nullptr;
}

Handle GetArgumentBlob(CommandArgs& args, SInt16 i, LangValue* buffer) {
  return GetArgumentHandle(args, i, kBlobType, buffer);
}

// Takes ownership of h: it is either stored or freed, so the caller must not use it after this
// call.
void SetArgumentHandle(CommandArgs& args, SInt16 i, Handle h, UInt8 kind) {
  CommandParam* param = ArgumentParam(args, i);
  if (param == nullptr || param->kind == kParamOperator) {
    FreeHandle(h);
    return;
  }
  if (param->kind == kParamField) {
    if (!FieldTypeFitsKind(ResolveFieldParam(args, *param), kind)) {
      FreeHandle(h);
      RaiseParamError(kErrArgumentKindLocked);
      return;
    }
    if (args.record == nullptr) {
      FreeHandle(h);
      return;
    }
    // The old handle is released first, except when the caller stores back the very handle the
    // field already holds; freeing that would leave the field with a dead one.
    FieldValue field;
    if (GetRecordFieldValue(*args.table, *args.record, args.field, &field) == noErr &&
        field.handle != h)
      FreeHandle(field.handle);
    FieldValue stored;
    stored.handle = h;
    stored.size = FieldSizeWord(h);
    if (SetRecordFieldValue(*args.table, *args.record, args.field, stored) != noErr) FreeHandle(h);
    return;
  }

  LangValue* parameter = nullptr;
  LangValue& work = WorkValue();
  work = LangValue{};
  bool locked = false;
  if (param->kind == kParamMethodParameter) {
    parameter = MethodParameterValue(args, *param);
    if (parameter == nullptr) {
      FreeHandle(h);
      return;
    }
    // The copy is shallow, so work refers to the parameter's own handles, which are released at
    // the end once the new value is in place.
    CopyValueShallow(parameter, &work);
  } else {
    GetVariableByName(param->scope, param->name, &work,
                      CodeRunnerActive() ? 0 : param->localTableKey);
    // The flag is read directly after the lookup of this variable. Method parameters leave locked
    // false, so their type may change freely.
    locked = TypeLockedFlag() != 0;
    if (param->elementIndex != -1 && ArrayTypeFitsKind(work.type, kind)) {
      if (!ElementInRange(work, param->elementIndex)) {
        FreeHandle(h);
        (void)(RaiseArgumentError(kErrElementOutOfRange));
      } else {
        Handle old = ArrayElementHandle(work, param->elementIndex);
        // Storing an element's own handle back must not free it, hence the comparison.
        if (old != h) FreeHandle(old);
        SetArrayElementHandle(work, param->elementIndex, h);
      }
      work = LangValue{};  // the variable's own storage, changed in place
      return;
    }
  }
  // A locked variable keeps its type unless it is still undefined: a locked Longint refuses a BLOB
  // with an error, while a locked undefined variable accepts it.
  if (locked && work.type != kind && work.type != kUndefinedType) {
    work = LangValue{};
    FreeHandle(h);
    RaiseParamError(kErrArgumentKindLocked);
    return;
  }
  LangValue& previous = PreviousValue();
  // The old value moves to previous before work is reused. It is released only after the store, so
  // the variable never refers to freed handles in between.
  previous = work;
  work = LangValue{};
  work.type = kind;
  work.handle = h;
  work.size = h != nullptr ? SInt32(GetHandleSize(h)) : 0;
  if (parameter != nullptr) {
    *parameter = work;
  } else {
    SetVariableByName(param->scope, param->name, &work,
                      CodeRunnerActive() ? 0 : param->localTableKey);
  }
  ReleaseReplaced(&previous, work);
  // The handle now belongs to the variable or parameter, so work forgets it without freeing it.
  work = LangValue{};
}

void SetArgumentBlob(CommandArgs& args, SInt16 i, Handle h) {
  SetArgumentHandle(args, i, h, kBlobType);
}

// Counterpart of GetArgumentHandle for a handle that was changed in place or reallocated. Unlike
// SetArgumentHandle it frees nothing and raises no error when the kind does not fit.
void StoreArgumentHandle(CommandArgs& args, SInt16 i, Handle h, UInt8 kind, LangValue* buffer) {
  CommandParam* param = ArgumentParam(args, i);
  if (param == nullptr || param->kind == kParamOperator) return;
  if (param->kind == kParamField) {
    if (!FieldTypeFitsKind(ResolveFieldParam(args, *param), kind) || args.record == nullptr) return;
    FieldValue stored;
    stored.handle = h;
    stored.size = FieldSizeWord(h);
    IgnoreError(SetRecordFieldValue(*args.table, *args.record, args.field, stored),
                "the field keeps its handle, changed in place");
    return;
  }
  LangValue* parameter = nullptr;
  if (param->kind == kParamMethodParameter) {
    parameter = MethodParameterValue(args, *param);
  } else if (param->elementIndex != -1 && ArrayTypeFitsKind(buffer->type, kind)) {
    // The element's own handle was changed: it stays in its place and the
    // variable stays an array.
    if (ElementInRange(*buffer, param->elementIndex))
      SetArrayElementHandle(*buffer, param->elementIndex, h);
    return;
  }
  // No variable is looked up in this method, so the lock flag is the one left by earlier access.
  // The call therefore belongs right after GetArgumentHandle on the same argument.
  const bool locked = parameter == nullptr && TypeLockedFlag() != 0;
  if (locked && buffer->type != kind && buffer->type != kUndefinedType) return;
  buffer->type = kind;
  buffer->handle = h;
  buffer->size = h != nullptr ? SInt32(GetHandleSize(h)) : 0;
  if (param->kind == kParamMethodParameter) {
    if (parameter != nullptr) *parameter = *buffer;
    return;
  }
  SetVariableByName(param->scope, param->name, buffer,
                    CodeRunnerActive() ? 0 : param->localTableKey);
}

void StoreArgumentBlob(CommandArgs& args, SInt16 i, Handle h, LangValue* buffer) {
  StoreArgumentHandle(args, i, h, kBlobType, buffer);
}

// --- Variables and numbers.

CommandParam* GetArgumentVariable(CommandArgs& args, SInt16 i) {
  // An absent argument answers nil quietly, while a filled slot that is not a variable also raises
  // an error.
  CommandSlot slot = ArgumentSlot(args, i);
  if (slot == nullptr) return nullptr;
  CommandParam* param = ArgumentParam(args, i);
  if (param == nullptr || !IsVariableParam(*param)) {
    RaiseParamError(kErrNotAVariable);
    return nullptr;
  }
  VariableRef ref = MakeVariableRef(*param);
  // The former contents are forgotten, not freed. On success the variable's value is loaded here,
  // and the caller has to reset or store it.
  PreviousValue() = LangValue{};
  GetVariableRefValue(&ref, &PreviousValue());
  return param;
}

// Reals are cut toward zero, so 2.9 gives 2 and -2.9 gives -2, and infinities and NaN give 0. For
// other types the answer is false and *out stays untouched.
bool GetVariableArgumentLong(CommandArgs& args, SInt16 i, SInt32* out) {
  CommandParam* param = GetArgumentVariable(args, i);
  if (param == nullptr) return false;
  VariableRef ref = MakeVariableRef(*param);
  LangValue& value = PreviousValue();
  bool read = true;
  if (value.type == kLongintType || value.type == kTimeType) {
    *out = value.longint;
  } else if (value.type == kRealType) {
    *out = std::isfinite(value.real) ? SInt32(std::trunc(value.real)) : 0;
  } else {
    read = false;
  }
  ResetValueForRef(&ref, &value);
  return read;
}

// Answers false, leaving *out alone, for an absent argument or a reference, so a caller can preset
// its default. Reals are rounded here rather than cut, and other value types are converted.
bool GetOptionalLongArgument(CommandArgs& args, SInt16 i, SInt32* out) {
  if (ArgumentSlot(args, i) == nullptr) return false;
  const LangValue* value = ArgumentValue(args, i);
  if (value == nullptr) return false;
  if (value->type == kLongintType || value->type == kTimeType) {
    *out = value->longint;
  } else if (value->type == kRealType) {
    *out = RoundToLong(&value->real);
  } else {
    *out = ValueToLongint(value);
  }
  return true;
}

// Answers a new handle that the caller owns, or nil when the argument is not an evaluated string
// or text.
Handle GetArgumentTextHandle(CommandArgs& args, SInt16 i) {
  const LangValue* value = ArgumentValue(args, i);
  if (value == nullptr) return nullptr;
  Handle copy = nullptr;
  if (value->type == kFixedStringType) {
    copy = NewHandleOfBytes(value->string + 1, value->string[0]);
  } else if (value->type == kTextType) {
    // The smaller of the recorded size and the real handle size counts: a size of 100 over a
    // 40-byte handle copies 40 bytes.
    const Size length =
        value->handle != nullptr ? std::min<Size>(value->size, GetHandleSize(value->handle)) : 0;
    copy = NewHandleOfBytes(value->handle != nullptr ? *value->handle : nullptr, length);
  }
  // This looks at the shared error state, not only at the copy just made, so an error still
  // pending from before also drops the copy.
  if (copy != nullptr && LastFileError() != noErr) {
    FreeHandle(copy);
    return nullptr;
  }
  return copy;
}

// For a field the answer is the field's own type code, not a value type; FieldTypeFitsKind shows
// how the two correspond for pictures and BLOBs.
UInt8 GetArgumentType(CommandArgs& args, SInt16 i) {
  if (const LangValue* value = ArgumentValue(args, i)) return value->type;
  CommandParam* param = ArgumentParam(args, i);
  if (param == nullptr) return kUndefinedType;
  switch (param->kind) {
    case kParamMethodParameter: {
      const LangValue* value = MethodParameterValue(args, *param);
      return value != nullptr ? value->type : UInt8(kUndefinedType);
    }
    case kParamField: {
      TableStructure* structure = nullptr;
      SInt16 field = 0;
      // Only the structure is resolved for a type query, so args.record keeps its earlier content.
      GetFieldArgumentStructure(FieldToken(*param), &structure, &field, FieldContext(args));
      args.table = structure;
      args.field = field;
      if (structure == nullptr || field < 1 || field > structure->FieldCount())
        return kUndefinedType;
      return structure->Field(field).Type();
    }
    case kParamOperator: return kUndefinedType;
    default: {
      VariableRef ref = MakeVariableRef(*param);
      LangValue value;
      GetVariableRefValue(&ref, &value);
      // The type is saved first because the value is given back before returning.
      const UInt8 type = value.type;
      ResetValueForRef(&ref, &value);
      return type;
    }
  }
}

// --- Texts and numbers.

void SetArgumentText(CommandArgs& args, SInt16 i, ConstStr255Param text) {
  CommandParam* param = GetArgumentVariable(args, i);
  if (param == nullptr) return;
  VariableRef ref = MakeVariableRef(*param);
  // The loaded old value is given back before the store, the same order as in
  // StoreTextIntoVariable.
  ResetValueForRef(&ref, &PreviousValue());
  SetVariableRefText(&ref, text);
}

void SetArgumentTextFromHandle(CommandArgs& args, SInt16 i, Handle h) {
  if (h == nullptr) {
    (void)(GetArgumentVariable(args, i));
    // A nil handle leaves the variable unchanged. Its value was loaded only to check the argument,
    // so it is forgotten here and not freed.
    PreviousValue() = LangValue{};
    return;
  }
  // Longer contents are cut to kTextMaxLength in a private copy, so the caller's handle keeps its
  // full length.
  const Size length = std::min<Size>(GetHandleSize(h), kTextMaxLength);
  Handle text = NewHandleOfBytes(*h, length);
  StoreTextIntoVariable(args, i, text);
  FreeHandle(text);
}

void SetArgumentTextFromBuffer(CommandArgs& args, SInt16 i, const void* bytes, SInt32 length) {
  if (bytes == nullptr) return;
  // A negative length counts as 0 and stores an empty text, whereas null bytes leave the variable
  // untouched.
  Handle text = NewHandleOfBytes(bytes, std::clamp<SInt32>(length, 0, kTextMaxLength));
  StoreTextIntoVariable(args, i, text);
  FreeHandle(text);
}

void SetArgumentTextHandle(CommandArgs& args, SInt16 i, Handle h) {
  // The caller's own handle is shortened here, so the cut is visible to the caller afterwards.
  if (h != nullptr && GetHandleSize(h) > kTextMaxLength)
    IgnoreError(ResizeHandleQuiet(h, kTextMaxLength), "shrinking a handle cannot fail");
  CommandParam* param = ArgumentParam(args, i);
  if (param == nullptr) return;
  if (param->kind == kParamMethodParameter) {
    LangValue* parameter = MethodParameterValue(args, *param);
    if (parameter == nullptr) return;
    DisposeValue(parameter);
    parameter->type = kTextType;
    Handle copy = nullptr;
    // The parameter gets a duplicate, so h remains the caller's. If the copy fails, the parameter
    // is left as a text without contents.
    if (h != nullptr && DuplicateHandleChecked(h, &copy)) {
      parameter->handle = copy;
      parameter->size = SInt32(GetHandleSize(copy));
    }
    return;
  }
  if (!IsVariableParam(*param)) return;
  VariableRef ref = MakeVariableRef(*param);
  SetVariableRefTextHandle(&ref, h);
}

void SetArgumentLong(CommandArgs& args, SInt16 i, SInt32 n) {
  CommandParam* param = ArgumentParam(args, i);
  if (param == nullptr) return;
  if (param->kind == kParamMethodParameter) {
    LangValue* parameter = MethodParameterValue(args, *param);
    if (parameter == nullptr) return;
    // A Longint parameter keeps its type and is overwritten directly; any other type is disposed
    // of and becomes a Real, so 7 stored over a text turns into the real 7.
    if (parameter->type == kLongintType) {
      parameter->longint = n;
      return;
    }
    DisposeValue(parameter);
    parameter->type = kRealType;
    parameter->real = n;
    return;
  }
  if (!IsVariableParam(*param)) return;
  VariableRef ref = MakeVariableRef(*param);
  SetVariableRefNumber(&ref, n);
}

void SetArgumentBoolean(CommandArgs& args, SInt16 i, bool flag) {
  CommandParam* param = ArgumentParam(args, i);
  if (param == nullptr) return;
  if (param->kind == kParamMethodParameter) {
    // Written straight into the method's parameter slot.
    LangValue* parameter = MethodParameterValue(args, *param);
    if (parameter == nullptr) return;
    // The old contents go before the type is overwritten; afterwards nothing would show that a
    // handle had to be released.
    DisposeValue(parameter);
    parameter->type = kBooleanType;
    parameter->boolean = flag ? 1 : 0;
    return;
  }
  if (!IsVariableParam(*param)) return;
  VariableRef ref = MakeVariableRef(*param);
  SetVariableRefBoolean(&ref, flag ? 1 : 0);
}

// --- Arrays.

void PrepareTextArrayArgument(CommandArgs& args, SInt16 i, SInt32 n) {
  // First step of filling a text array: AppendTextArrayElement then adds to WorkValue, and
  // StoreArrayArgument stores it. Clearing both values up front means a refused argument leaves no
  // array, so the appends do nothing.
  LangValue& work = WorkValue();
  LangValue& previous = PreviousValue();
  work = LangValue{};
  previous = LangValue{};
  CommandParam* param = ArgumentParam(args, i);
  if (param == nullptr || !IsVariableParam(*param) || n < 0) return;
  VariableRef ref = MakeVariableRef(*param);
  GetVariableRefValue(&ref, &work);
  if (CodeRunnerActive() && work.type != kTextArrayType && work.type != kStringArrayType &&
      !InitArrayValue(&work))
    RaiseParamError(kErrArrayTypeChange);
  // Catches the type error raised just above and also any language error that was already pending.
  if (shell::LanguageErrorCode() != 0) {
    ResetValueForRef(&ref, &work);
    return;
  }
  // The variable keeps its value until the array is stored over it.
  previous = work;
  // A string array keeps its element size and its storage. The block is a 2-byte header plus n + 1
  // elements, so size 20 with n = 3 takes 2 + 20 * 4 = 82 bytes, and the clearing skips the
  // header.
  if (work.type == kStringArrayType && work.array.storage != nullptr) {
    const SInt16 elementSize = StringElementSize(work.array.storage);
    if (ResizeHandleQuiet(work.array.storage, 2 + SInt32(elementSize) * (n + 1)) != noErr) {
      LastFileError() = memFullErr;
      return;
    }
    std::memset(*work.array.storage + 2, 0, size_t(elementSize) * size_t(n + 1));
  } else {
    // Forgetting work frees nothing, since previous still refers to the old contents until
    // StoreArrayArgument releases them.
    work = LangValue{};
    const Size bytes = ArrayStorageBytes(kTextArrayType, SInt32(sizeof(TextArrayElement)), n);
    Handle storage = AllocHandleQuiet(bytes);
    if (storage == nullptr) {
      if (LastFileError() == noErr) LastFileError() = memFullErr;
      return;
    }
    std::memset(*storage, 0, size_t(bytes));
    work.type = kTextArrayType;
    work.array.storage = storage;
  }
  work.array.count = n;
  work.array.current = 0;
}

void AppendTextArrayElement(ConstStr255Param text) {
  // Does nothing once an error is pending, so a caller can append in a loop and check for errors
  // at the end.
  if (LastFileError() != noErr || shell::LanguageErrorCode() != 0) return;
  LangValue& work = WorkValue();
  if (work.type != kTextArrayType && work.type != kStringArrayType) return;
  // An error code already set by the append is kept; memFullErr is only the fallback.
  if (!AppendArrayElement(&work, text) && LastFileError() == noErr) LastFileError() = memFullErr;
}

// Takes over the array and leaves it empty on every path. PreviousValue must still hold what the
// Prepare call left there, so nothing that changes it may run in between.
void StoreArrayArgument(CommandArgs& args, SInt16 i, LangValue* array) {
  LangValue& previous = PreviousValue();
  CommandParam* param = ArgumentParam(args, i);
  if (param == nullptr || !IsVariableParam(*param)) {
    DisposeValue(array);
    previous = LangValue{};
    return;
  }
  VariableRef ref = MakeVariableRef(*param);
  SetPendingAccess(&ref);
  const bool element = ref.elementIndex != -1;
  // The type is remembered because a refused store shows itself only by a changed array->type.
  const UInt8 storedType = array->type;
  StoreVariableValue(&ref, array, ref.callNumber);
  if (!element && array->type != storedType) {
    // The variable table refused the store (out of memory) and released the
    // array: the variable still holds its old value, which stays its own.
    previous = LangValue{};
    *array = LangValue{};
    return;
  }
  if (element && IsArrayType(previous.type)) {
    // Stored into one element: the element got a copy.
    DisposeValue(array);
    previous = LangValue{};
    return;
  }
  // When the storage was resized in place, both values share it and ReleaseReplaced only forgets
  // the old one.
  ReleaseReplaced(&previous, *array);
  *array = LangValue{};
}

SInt32 GetNumberArrayArgumentCount(CommandArgs& args, SInt16 i, LangValue* buffer) {
  CommandParam* param = ArgumentParam(args, i);
  if (param == nullptr || !IsVariableParam(*param)) return -1;
  // For a number array the buffer keeps the loaded value so the caller can read its elements.
  // Otherwise the value is given back and -1 tells a non-array apart from an empty array with
  // count 0.
  LangValue scratch;
  LangValue* value = buffer != nullptr ? buffer : &scratch;
  VariableRef ref = MakeVariableRef(*param);
  GetVariableRefValue(&ref, value);
  if (value->type == kRealArrayType || value->type == kIntegerArrayType ||
      value->type == kLongintArrayType)
    return value->array.count;
  ResetValueForRef(&ref, value);
  return -1;
}

// Answers true when there is nothing to fill, through an unsuitable argument or an error, and
// false when the zeroed array is ready in the buffer. The caller then fills it and passes it to
// StoreArrayArgument.
bool PrepareNumberArrayArgument(CommandArgs& args, SInt16 i, SInt32 n, LangValue* buffer) {
  LangValue& previous = PreviousValue();
  previous = LangValue{};
  CommandParam* param = ArgumentParam(args, i);
  if (param == nullptr || !IsVariableParam(*param) || n < 0) return true;
  VariableRef ref = MakeVariableRef(*param);
  *buffer = LangValue{};
  GetVariableRefValue(&ref, buffer);
  if (CodeRunnerActive() && buffer->type != kRealArrayType && buffer->type != kIntegerArrayType &&
      buffer->type != kLongintArrayType && !InitArrayValue(buffer))
    RaiseParamError(kErrArrayTypeChange);
  if (shell::LanguageErrorCode() != 0) {
    ResetValueForRef(&ref, buffer);
    return true;
  }
  previous = *buffer;
  // A Real, Integer or Longint array keeps its element type and storage; anything else, such as a
  // text array, is replaced by a new Real array.
  const bool keep = (buffer->type == kRealArrayType || buffer->type == kIntegerArrayType ||
                     buffer->type == kLongintArrayType) &&
                    buffer->array.storage != nullptr;
  if (keep) {
    const Size bytes = ArrayStorageBytes(buffer->type, ArrayElementSize(buffer), n);
    if (ResizeHandleQuiet(buffer->array.storage, bytes) != noErr) {
      if (LastFileError() == noErr) LastFileError() = memFullErr;
      return true;
    }
    // The whole block is cleared from its first byte, as no header is set aside here, unlike in
    // string arrays.
    std::memset(*buffer->array.storage, 0, size_t(bytes));
  } else {
    *buffer = LangValue{};
    const Size bytes = ArrayStorageBytes(kRealArrayType, sizeof(double), n);
    Handle storage = AllocHandleQuiet(bytes);
    if (storage == nullptr) {
      if (LastFileError() == noErr) LastFileError() = memFullErr;
      return true;
    }
    std::memset(*storage, 0, size_t(bytes));
    buffer->type = kRealArrayType;
    buffer->array.storage = storage;
  }
  buffer->array.count = n;
  buffer->array.current = 0;
  return LastFileError() != noErr || shell::LanguageErrorCode() != 0;
}

// --- Shared services.

SInt32 ParamLong(const CommandArgs* args, SInt16 i) {
  // Absent arguments and references count as 0, so a caller cannot tell them from a real 0;
  // GetOptionalLongArgument makes that distinction.
  const LangValue* value = ArgumentValue(*args, i);
  if (value == nullptr) return 0;
  switch (value->type) {
    case kLongintType:
    case kTimeType: return value->longint;
    case kIntegerType: return value->integer;
    case kRealType: return RoundToLong(&value->real);
    default: return ValueToLongint(value);
  }
}

// Any nonzero number counts as true here, while ParamBoolean accepts only real Booleans: a Longint
// 1 is true in this method and false in that one.
bool ParamFlag(const CommandArgs* args, SInt16 i) {
  const LangValue* value = ArgumentValue(*args, i);
  if (value != nullptr && value->type == kBooleanType) return value->boolean != 0;
  return ParamLong(args, i) != 0;
}

bool ParamBoolean(const CommandArgs* args, SInt16 i) {
  const LangValue* value = ArgumentValue(*args, i);
  return value != nullptr && value->type == kBooleanType && value->boolean != 0;
}

SInt16 ParamShort(const CommandArgs* args, SInt16 i) {
  const LangValue* value = ArgumentValue(*args, i);
  if (value == nullptr) return 0;
  switch (value->type) {
    case kIntegerType: return value->integer;
    case kRealType: return RoundToShort(&value->real);
    // Other types pass through ParamLong and keep only the low 16 bits, so 65537 becomes 1.
    default: return static_cast<SInt16>(ParamLong(args, i));
  }
}

// The text buffer must be a full Str255 whatever the limit, because the conversion writes first
// and the length byte is cut afterwards.
void ParamText(const CommandArgs* args, SInt16 i, Str255 text, UInt8 limit) {
  text[0] = 0;
  if (const LangValue* value = ArgumentValue(*args, i)) {
    if (value->type == kFixedStringType || value->type == kAlphaType) {
      // The length byte moves along with the characters, so a 5-character string copies 6 bytes.
      BlockMoveData(value->string, text, value->string[0] + 1);
    } else if (!ValueToString(value, text)) {
      text[0] = 0;
    }
  }
  if (text[0] > limit) text[0] = limit;
}

SInt16 ParamTable(const CommandArgs* args, SInt16 i) {
  if (const CommandParam* param = ArgumentParam(*args, i)) {
    // A field reference stands for its table; a reference to anything else answers 0 without an
    // error.
    return param->kind == kParamField ? param->field.table : 0;
  }
  return static_cast<SInt16>(ParamLong(args, i) & 0xFFFF);
}

void SetNumber(CommandArgs* args, SInt32 number) {
  if (args->result) StoreLongintInValue(number, args->result);
}

void SetBoolean(CommandArgs* args, bool flag) {
  if (!args->result) return;
  DisposeValue(args->result);
  args->result->type = kBooleanType;
  args->result->boolean = flag ? 1 : 0;
}

void SetOK(SInt32 ok) {
  // The process value is set first because SetOKVariable takes no argument and has to find it
  // there.
  ProcessOKValue() = ok;
  SetOKVariable();
}

void HandleToValueText(CommandArgs& args, Handle h) {
  // Falls back on the running command's result when the block has none of its own.
  LangValue* result = args.result != nullptr ? args.result : CurrentCommandResult();
  if (result == nullptr) return;
  const Size size = h != nullptr ? GetHandleSize(h) : 0;
  // A fixed-length result keeps its type and is cut to the smallest of the handle size,
  // kAlphaMaxLength and its declared length: 5 bytes into a declared length of 3 store 3.
  if (result->type == kFixedStringType) {
    SInt32 length = SInt32(std::min<Size>(size, kAlphaMaxLength));
    length = std::min<SInt32>(length, result->declaredLength);
    if (length > 0) std::memcpy(result->string + 1, *h, size_t(length));
    result->string[0] = UInt8(std::max<SInt32>(length, 0));
    return;
  }
  DisposeValue(result);
  const SInt32 length = SInt32(std::min<Size>(size, kTextMaxLength));
  (void)(MakeTextValue(result, h != nullptr ? *h : nullptr, length));
}

void SetCommandOK(bool flag) { SetOK(flag ? 1 : 0); }

SInt16 GetTableOfStructure(const TableStructure* structure, SInt16* depth) {
  if (depth != nullptr) *depth = 0;
  if (structure == nullptr) return 0;
  TableStructureList& tables = OpenTableStructures();
  // Top-level tables are all compared before any subtable is searched, so a direct match always
  // gives depth 0.
  for (SInt16 t = 1; t <= tables.Count(); ++t)
    if (tables.Structure(t) == structure) return t;
  for (SInt16 t = 1; t <= tables.Count(); ++t) {
    const TableStructure* table = tables.Structure(t);
    if (table != nullptr && FindSubtableOwner(*table, structure, 1)) {
      // Depth only says that the structure is a subtable: it is 1 however deeply it is nested, and
      // the answer is the top-level table that contains it.
      if (depth != nullptr) *depth = 1;
      return t;
    }
  }
  return 0;
}

void ResetCommandParamsForTests() {
  DisposeValue(&WorkValue());
  // Previous is forgotten rather than disposed of, since its handles may still belong to a
  // variable.
  PreviousValue() = LangValue{};
}

}  // namespace language
