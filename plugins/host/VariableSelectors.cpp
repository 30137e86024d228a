/*
 * Carries out host calls on variables, methods, aggregates and language pointers. Each handler
 * takes its arguments from the parameter block, works through the language's own access functions
 * and leaves its answer in the same block or in the value the block points to. For variables by
 * name, a null `handleOrPtr` selects the framework's record, which is copied on writing, while an
 * image's handles pass to the variable. Reads, writes and method calls turn an outside caller's
 * reals into doubles on the way in and back on the way out. The aggregate and pointer handlers
 * also use the language's global result slot and error code.
 */
#include "plugins/host/VariableSelectors.h"

#include <cstring>

#include "debugger/ProcessDebugger.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "language/core/CommandCalls.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "language/core/Expressions.h"
#include "language/core/FieldOperands.h"
#include "language/core/LangArrays.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/TokenizedCode.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"
#include "platform/Memory.h"
#include "plugins/host/HostDialogFlags.h"
#include "plugins/host/ValueImage.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace plugins {
namespace {

// The lozenge of the system character set: a name that starts with it (or
// with "<>") is an interprocess variable's.
constexpr UInt8 kLozenge = 0xD7;
// The aggregate commands 1 (sum) to 4 (minimum).
constexpr SInt32 kFirstAggregate = 1;
constexpr SInt32 kLastAggregate = 4;
// The pointer records 585 and 586 read.
constexpr SInt16 kMaxPointerPath = 5;
// Byte offset of the 16-bit path count within a field pointer's record.
constexpr size_t kPointerPathCountOffset = 6;

// The block's name (`text`), at most 31 characters.
void BlockName(const HostParamBlock* block, Str31 name) {
  // A Str31 has room for a length byte and 31 characters, so a name of 40 is cut to 31 rather than
  // written past the buffer.
  const UInt8 n = block->text[0] > 31 ? 31 : block->text[0];
  name[0] = n;
  std::memcpy(name + 1, block->text + 1, n);
}

// ---- 19, 20, 125, 126: variables by name.

void ReadVariable(HostParamBlock* block, UInt8 scope) {
  Str31 name;
  BlockName(block, name);
  if (block->handleOrPtr == nullptr) {
    // The framework's record: it keeps the variable's handles shared.
    LangValue value;
    // The return value is not needed: a missing variable arrives as undefined and is not reported
    // as an error.
    GetTypedVariable(nullptr, scope, name, &value, nullptr, nullptr, nullptr);
    ValueToHostVariable(value, &block->variable);
    return;
  }
  LangValue* value = ImageValue(block->handleOrPtr);
  GetTypedVariable(nullptr, scope, name, value, nullptr, nullptr, nullptr);
  // Internal callers work with doubles, so only an outside caller's image is changed.
  if (!block->internalCall) ImageRealToExtended(value);
}

// Frees what the variable holds but leaves the variable pointing at it, so a new value must be
// stored straight afterwards.
void DisposeOldValue(UInt8 scope, ConstStr255Param name) {
  LangValue old;
  if (GetTypedVariable(nullptr, scope, name, &old, nullptr, nullptr, nullptr)) DisposeValue(&old);
}

void WriteVariable(HostParamBlock* block, UInt8 scope) {
  Str31 name;
  BlockName(block, name);
  if (block->handleOrPtr == nullptr) {
    // The framework disposes its record after the call: the variable takes
    // copies. Its flag to free the old value first is byte8.
    LangValue shared, copy;
    HostVariableToValue(block->variable, &shared);
    // Copied before the old value is freed: a record filled by a read shares the variable's
    // handles, and the reverse order would copy from disposed storage.
    CopyValue(&shared, &copy);
    if (block->byte8 != 0) DisposeOldValue(scope, name);
    // When the store fails nobody has taken the copy, so it is freed here.
    if (!SetTypedVariable(nullptr, scope, name, &copy, nullptr, nullptr)) DisposeValue(&copy);
    return;
  }
  // The variable takes over the image's handles, as the caller hands them.
  LangValue* value = ImageValue(block->handleOrPtr);
  const bool outside = !block->internalCall;
  // Must come before the store, as the variable has to hold a double.
  if (outside) ImageRealToDouble(value);
  // The old value is freed first, so a caller that sets this flag must not hand in an image that
  // still shares the variable's handles.
  if (block->byteArgument3 != 0) DisposeOldValue(scope, name);
  SetTypedVariable(nullptr, scope, name, value, nullptr, nullptr);
  // Gives the caller its real back in the form it came in.
  if (outside) ImageRealToExtended(value);
}

// ---- 514: a variable made when missing.

void EnsureVariable(HostParamBlock* block) {
  UInt8 scope = kProcessScope;
  UInt8* text = block->text;
  size_t prefix = 0;
  if (text[0] >= 1 && text[1] == kLozenge)
    prefix = 1;
  else if (text[0] >= 2 && text[1] == '<' && text[2] == '>')
    prefix = 2;
  if (prefix != 0) {
    scope = kInterprocessScope;
    // The prefix is removed in the block itself, so the caller sees the bare name. "<>word" has
    // length 6 and prefix 2: the remaining 4 characters move to the front and the length becomes
    // 4.
    const UInt8 rest = UInt8(text[0] - prefix);
    std::memmove(text + 1, text + 1 + prefix, rest);
    text[0] = rest;
  }
  Str31 name;
  BlockName(block, name);
  LangValue existing;
  // An existing variable stays as it is, even when its type differs from the requested one.
  if (GetTypedVariable(nullptr, scope, name, &existing, nullptr, nullptr, nullptr)) return;
  LangValue value;
  const UInt8 type = UInt8(block->longs[0]);
  if (IsArrayType(type) && type != kTwoDimArrayType && type != kInt64ArrayType &&
      type != kBlobArrayType && type != kTimeArrayType) {
    // An array is made as a declaration makes it, with its element 0.
    MakeArrayValue(&value, type, type == kStringArrayType ? 256 : 0);
  } else {
    value.type = type;
    if (type == kFixedStringType) value.declaredLength = 255;
  }
  // Frees any array storage made above if the variable did not take it.
  if (!SetTypedVariable(nullptr, scope, name, &value, nullptr, nullptr)) DisposeValue(&value);
}

// ---- 24, 25: the running process's character maps.

void CharacterMap(HostParamBlock* block, bool output) {
  shell::taskuser* self = shell::CurrentProcessRecord();
  // Hands out the process's own map, not a copy: a change made through the pointer takes effect in
  // the process.
  block->handleOrPtr = self == nullptr ? nullptr : (output ? self->outputMap : self->inputMap);
}

// ---- 118: a project method with parameters.

void CallMethodSelector(HostParamBlock* block) {
  // The method runs in the calling process in every case, a web process's
  // too: the hand-over to the process's own record would wait on a flag no
  // one clears.
  const SInt16 index = SInt16(block->longs[0]);
  // This is the index of the last parameter, not the number of values: element 0 is the result, so
  // a count of 2 needs three values.
  SInt32 count = block->longs[1];
  Handle params = static_cast<Handle>(block->handleOrPtr);
  const bool outside = !block->internalCall;
  // With -1 the loops over the elements do nothing.
  if (params == nullptr) count = -1;
  // Never more values than the handle holds.
  if (params != nullptr) {
    const SInt32 held = SInt32(GetHandleSize(params) / Size(sizeof(LangValue)));
    // With three values held, a count of 50 becomes 2; an empty handle turns a count of 0 or more
    // into -1.
    if (count >= held) count = held - 1;
  }
  // Goes through the handle at each use, because its block may move while methods are loaded and
  // run.
  auto element = [params](SInt32 i) { return reinterpret_cast<LangValue*>(*params) + i; };
  if (outside)
    for (SInt32 i = 0; i <= count; ++i) ImageRealToDouble(element(i));

  SInt16 codeId = 0;
  Str31 name;
  if (!language::ProjectMethodAt(index, &codeId, name)) codeId = 0;
  {
    // Lives until the closing brace, so the process's dialog state is back before the result is
    // converted.
    DialogFlagsCleared dialog;
    SInt16 lineCount = 0;
    // An unknown method leaves the code null; the call below is still made, and the values are
    // converted just the same.
    Handle code = codeId != 0 ? language::LoadMethodResource(codeId, &lineCount, nullptr) : nullptr;
    for (SInt32 i = 0; i <= count; ++i) element(i)->flag = 0;
    // Has to be matched by the PopCodeDesc after the call.
    debugger::PushProcDesc(index, false);
    language::CallMethodWithParams(code, lineCount, nullptr, nullptr, 0, 0, nullptr,
                                   SInt16(count < 0 ? 0 : count), count < 0 ? nullptr : params,
                                   codeId);
    debugger::PopCodeDesc();
    // The loaded lines belong to this handler and must last until the method has returned.
    if (code != nullptr) language::DisposeMethodLines(code);
  }
  // Only the result returns to the extended form; the parameters stay doubles in the caller's
  // handle.
  if (outside && count >= 0) ImageRealToExtended(element(0));
}

// ---- 508, 509: method names and code ids.

void MethodCodeId(HostParamBlock* block) {
  const language::ProjectMethodListState& list = language::ProjectMethodList();
  Str31 name;
  BlockName(block, name);
  const SInt16 index = language::FindMethodByName(list.table, list.count, name, true);
  SInt16 codeId = 0;
  Str31 found;
  // Index 0 means no such name, which is answered with code id 0.
  if (index == 0 || !language::ProjectMethodAt(index, &codeId, found)) codeId = 0;
  block->longs[0] = codeId;
}

void MethodName(HostParamBlock* block) {
  const language::ProjectMethodListState& list = language::ProjectMethodList();
  const SInt16 index =
      language::FindMethodIndexByResourceId(list.table, list.count, block->shortArgument);
  SInt16 codeId = 0;
  Str31 name = {0};
  if (index == 0 || !language::ProjectMethodAt(index, &codeId, name)) name[0] = 0;
  // Copies the length byte too, so an unknown id, with its empty name, still overwrites an earlier
  // name in the block.
  std::memcpy(block->text2, name, size_t(name[0]) + 1);
}

// ---- 510: an aggregate command over a field of the selection.

void AggregateSelector(HostParamBlock* block) {
  const SInt32 command = block->longs[0];
  // Set before the range check, so an unknown command such as 5 answers 0.
  block->real.value = 0;
  if (command < kFirstAggregate || command > kLastAggregate) return;
  language::CommandParam field;
  field.kind = language::kParamField;
  field.field.table = block->tableNumber;
  field.field.field = block->fieldNumber;
  LangValue result;
  result.type = kUndefinedType;
  language::CommandSlot slots[1] = {&field};
  LangValue*& resultSlot = language::CurrentCommandResult();
  // The result slot and command number are global and may belong to a command already running, so
  // both are saved here and put back after the call.
  LangValue* const savedResult = resultSlot;
  const SInt16 savedCommand = language::CurrentCommandNumber();
  // Points the global slot at a local, which must not stay there once this function returns.
  resultSlot = &result;
  // Without the final yield: the caller is in the middle of its own work.
  language::CurrentCommandNumber() = SInt16(-command);
  language::ExecuteCommandByNumber(slots, 1);
  language::CurrentCommandNumber() = savedCommand;
  resultSlot = savedResult;
  // Any other result type leaves the 0 set at the start.
  switch (result.type) {
    case kRealType: block->real.value = result.real; break;
    case kIntegerType: block->real.value = result.integer; break;
    case kLongintType: block->real.value = result.longint; break;
    default: break;
  }
  DisposeValue(&result);
}

// ---- 585, 586: the value a language pointer names.

void PointerValueAccess(HostParamBlock* block, bool write) {
  // Stays -1 on the early returns for a missing record or value, a bad kind or a bad path count.
  block->error = -1;
  LangValue* value = ImageValue(block->handleOrPtr);
  // Set before the checks so that a failed read does not leave the caller's earlier type standing.
  if (!write && value != nullptr) value->type = kUndefinedType;
  const auto* record = static_cast<const PointerRecord*>(block->longAddresses[0]);
  if (record == nullptr || value == nullptr || record->bytes[0] > language::kVariablePointerKind)
    return;
  const language::PointerTarget target = language::ReadPointerRecord(*record);
  if (target.kind == language::kVariablePointerKind) {
    VariableRef ref;
    std::memcpy(ref.name, target.name, sizeof ref.name);
    ref.scope = target.scope;
    ref.elementIndex = target.elementIndex;
    ref.callNumber = target.localTableKey;
    // An element index of -1 stands for the variable as a whole, which decides below who owns the
    // handles.
    const bool whole = ref.elementIndex == -1;
    if (!write) {
      LangValue fetched;
      GetVariableRefValue(&ref, &fetched);
      // A whole variable is the variable's own (shared): the caller gets a
      // copy. A fetched element is already a copy.
      if (whole)
        CopyValue(&fetched, value);
      else
        CopyValueShallow(&fetched, value);
    } else {
      if (whole) {
        LangValue old;
        // The fetch takes a pointer it may write through, so it gets its own copy and `ref` stays
        // intact for the store.
        VariableRef oldRef = ref;
        GetVariableRefValue(&oldRef, &old);
        DisposeValue(&old);
      }
      SetVariableRefValue(&ref, value);
      // An element takes a copy, so the caller's value is freed here; a whole variable keeps the
      // handles it was given.
      if (!whole) DisposeValue(value);
    }
    block->error = 0;
    return;
  }
  SInt16 pathCount = 0;
  std::memcpy(&pathCount, record->bytes + kPointerPathCountOffset, sizeof pathCount);
  // A path count of 5 passes; 6 returns with -1.
  if (pathCount < 0 || pathCount > kMaxPointerPath) return;
  if (target.field.table < 0 || target.field.table > OpenTableStructures().Count()) {
    block->error = 4001;
    return;
  }
  language::CodeToken reference;
  MakeFieldToken(&reference, target.field.table, target.field.field, target.field.path,
                 target.field.pathCount);
  // The code is shared with the rest of the language, so it is cleared to make the one read at the
  // end belong to this access.
  shell::LanguageErrorCode() = 0;
  if (!write) {
    TableStructure* descriptor = nullptr;
    RecordBuffer* buffer = nullptr;
    SInt16 field = 0;
    language::ResolveFieldArgument(reference, &descriptor, &buffer, &field,
                                   language::CurrentSubtableContext());
    // Field numbers start at 1; one outside the table's range makes the value undefined.
    value->type = descriptor != nullptr && field >= 1 && field <= descriptor->FieldCount()
                      ? descriptor->Field(field).Type()
                      : UInt8(kUndefinedType);
    const OSErr err = language::ReadFieldOperand(descriptor, buffer, field, value, true);
    // Keeps a failed read in the shared code, from which the block's error is taken for reads and
    // writes alike.
    if (err != noErr) shell::LanguageErrorCode() = err;
  } else {
    language::AssignFieldArgument(reference, value);
  }
  block->error = shell::LanguageErrorCode();
}

}  // namespace

// The lambdas fix the scope, map or direction, so one handler can serve a pair of selectors.
void RegisterVariableSelectors(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add) {
  add(19, [](HostParamBlock* b) { ReadVariable(b, kProcessScope); });
  add(20, [](HostParamBlock* b) { WriteVariable(b, kProcessScope); });
  add(125, [](HostParamBlock* b) { ReadVariable(b, kInterprocessScope); });
  add(126, [](HostParamBlock* b) { WriteVariable(b, kInterprocessScope); });
  add(514, EnsureVariable);
  add(24, [](HostParamBlock* b) { CharacterMap(b, true); });
  add(25, [](HostParamBlock* b) { CharacterMap(b, false); });
  add(118, CallMethodSelector);
  add(508, MethodCodeId);
  add(509, MethodName);
  add(510, AggregateSelector);
  add(585, [](HostParamBlock* b) { PointerValueAccess(b, false); });
  add(586, [](HostParamBlock* b) { PointerValueAccess(b, true); });
}

}  // namespace plugins
