// What a module's runtime routines reach above the language core: the
// command dispatch, the debug log, the beep and the plug-in routines. The
// module's call blocks hold model addresses of module values; the language
// and the plug-ins take their own values and buffers, so every argument is
// converted on the way in and back.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "app/CodeModuleServices.h"
#include "language/commands/InternalOperators.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "language/core/Expressions.h"
#include "language/core/LangValue.h"
#include "language/core/MethodCalls.h"
#include "language/core/PluginCalls.h"
#include "language/core/PluginRoutines.h"
#include "language/module/CompiledCodeHost.h"
#include "language/module/CompiledModuleLayout.h"
#include "language/module/CompiledPluginCalls.h"
#include "language/module/CompiledRuntimeRoutines.h"
#include "language/module/CompiledTransfers.h"
#include "language/module/CompiledValues.h"
#include "platform/Endian.h"
#include "platform/Extended80.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/ui/Windows.h"
#include "server/clients/DebugLog.h"

namespace app {
namespace {

namespace lm = language::module;
using language::CommandParam;

// --- Commands (slots 0 and 46).

// A reference parameter as the module lays one out: its kind byte (3 a
// field, 9 a variable) and flag byte 1, then a field's words from +2, or a
// variable's name (32 bytes) at +2 and its element index at +34.
constexpr UInt32 kModuleFieldParamBytes = 18;
constexpr UInt32 kModuleVariableParamBytes = 38;

bool ModuleReference(const UInt8* head, UInt32 address, CommandParam* p) {
  if (head[1] != 1) return false;
  if (head[0] == language::kParamField) {
    const UInt8* bytes = lm::CompiledAt(address, kModuleFieldParamBytes);
    if (bytes == nullptr) return false;
    p->kind = language::kParamField;
    p->field.field = SInt16(platform::ReadBE16(bytes + 2));
    p->field.table = SInt16(platform::ReadBE16(bytes + 4));
    p->field.pathCount = SInt16(platform::ReadBE16(bytes + 6));
    for (UInt32 i = 0; i < 5; ++i) p->field.path[i] = SInt16(platform::ReadBE16(bytes + 8 + 2 * i));
    return true;
  }
  if (head[0] != language::kParamVariable) return false;
  const UInt8* bytes = lm::CompiledAt(address, kModuleVariableParamBytes);
  if (bytes == nullptr || bytes[2] > 31) return false;
  p->kind = language::kParamVariable;
  std::memcpy(p->name, bytes + 2, sizeof p->name);
  p->elementIndex = SInt32(platform::ReadBE32(bytes + lm::kCompiledPointerElement));
  // A compiled name of kind 1 is an interprocess variable's.
  p->scope = bytes[2] == 5 && bytes[3] == 1 ? 2 : 1;
  return true;
}

// The operators of the dispatcher that compiled code calls with a call
// block like a command's (CommandDispatcher.h): the comparisons leave a
// 16-bit order at the start of their result slot; 2061's one entry is the
// error code itself; 2064 writes the byte it reads into its second operand.
constexpr SInt16 kFirstComparisonOperator = 2051;
constexpr SInt16 kLastComparisonOperator = 2055;
constexpr SInt16 kBlobByteReadOperator = 2064;

bool IsOperator(SInt16 number) {
  return number >= language::kFirstOperatorNumber && number <= language::kLastOperatorNumber;
}
bool IsComparisonOperator(SInt16 number) {
  return number >= kFirstComparisonOperator && number <= kLastComparisonOperator;
}

// The operators other than the comparisons look at the type the compiled
// code gave their result slot (a fixed-length string's capacity included),
// so the result starts as the module's value. A slot of no type the
// language knows starts undefined.
void LoadOperatorResult(UInt32 address, LangValue* result) {
  result->type = lm::kCompiledUnfixedType;
  (void)lm::TransferCompiledValue(result, address, {}, false);
  if (result->type == lm::kCompiledUnfixedType) {
    *result = LangValue{};
    return;
  }
  UInt32 capacity = 0;
  if (result->type == kFixedStringType && lm::CompiledFixedString(address, &capacity) != nullptr)
    result->declaredLength = SInt16(std::min<UInt32>(capacity, kStringMaxLength));
}

// The call block: the address of the value that receives the command's
// result (0: none), then one address per argument, of a module value or of
// a reference parameter. A block or an argument outside the module's memory
// runs nothing. Operators take a field reference as the record of a field
// token, as the evaluator passes one.
void RunCommandFromModule(SInt16 number, SInt16 count, UInt32 block) {
  if (count < 0) return;
  const UInt8* head = lm::CompiledAt(block, 4 + 4 * UInt32(count));
  if (head == nullptr) {
    platform::Logf(platform::LogLevel::kError,
                   "compiled module: the call block of command %d lies outside the module's memory",
                   number);
    return;
  }
  const bool isOperator = IsOperator(number);
  std::vector<LangValue> values(static_cast<size_t>(count));
  std::vector<CommandParam> params(static_cast<size_t>(count));
  std::vector<language::CodeToken> tokens(static_cast<size_t>(count));
  std::vector<void*> slots(static_cast<size_t>(count));
  bool sound = true;
  for (SInt16 i = 0; i < count && sound; ++i) {
    const UInt32 address = platform::ReadBE32(head + 4 + 4 * i);
    if (number == lm::kRaiseErrorOperator && i == 0) {
      slots[0] = language::commands::ErrorCodeEntry(SInt32(address));
      continue;
    }
    const UInt8* argument = lm::CompiledAt(address, 2);
    sound = argument != nullptr;
    if (!sound) break;
    if (ModuleReference(argument, address, &params[size_t(i)])) {
      const CommandParam& p = params[size_t(i)];
      if (isOperator && p.kind == language::kParamField) {
        language::FieldRefToToken(p.field, &tokens[size_t(i)]);
        slots[size_t(i)] = &tokens[size_t(i)];
      } else {
        slots[size_t(i)] = &params[size_t(i)];
      }
      continue;
    }
    // A value of no type yet takes the module value's own.
    values[size_t(i)].type = lm::kCompiledUnfixedType;
    (void)lm::TransferCompiledValue(&values[size_t(i)], address, {}, false);
    sound = values[size_t(i)].type != lm::kCompiledUnfixedType;
    slots[size_t(i)] = &values[size_t(i)];
  }
  if (!sound) {
    platform::Logf(platform::LogLevel::kError,
                   "compiled module: an argument of command %d is damaged or lies outside the "
                   "module's memory; the command is not run",
                   number);
  } else {
    const UInt32 resultAddress = platform::ReadBE32(head);
    const bool comparison = IsComparisonOperator(number);
    LangValue result;
    if (resultAddress != 0 && isOperator && !comparison) LoadOperatorResult(resultAddress, &result);
    language::CurrentCommandNumber() = number;
    language::CurrentCommandResult() = resultAddress != 0 ? &result : nullptr;
    language::ExecuteCommandByNumber(slots.data(), count);
    language::CurrentCommandResult() = nullptr;
    if (resultAddress != 0 && comparison) {
      if (UInt8* order = lm::CompiledAt(resultAddress, 2);
          order != nullptr && result.type == kIntegerType)
        platform::WriteBE16(order, UInt16(result.integer));
    } else if (resultAddress != 0 && result.type != kUndefinedType) {
      // A command that gave no result leaves the module's value as it was.
      (void)lm::TransferCompiledValue(&result, resultAddress, {}, true);
    }
    DisposeValue(&result);
    if (number == kBlobByteReadOperator && count >= 2 && slots[1] == &values[1])
      (void)lm::TransferCompiledValue(&values[1], platform::ReadBE32(head + 8), {}, true);
  }
  for (LangValue& value : values) DisposeValue(&value);
}

void LogModuleMethodCall(ConstStr255Param name) { server::VDebugLogger::LogMethodCall(name); }

// --- Plug-in routines (slot 33).

// Reals of a module argument: an 80-bit real, or the 8-byte big-endian
// double as it is.
bool ModuleReal(UInt32 address, bool asIs, double* out) {
  const UInt8* slot = lm::CompiledAt(address, asIs ? 8 : 10);
  if (slot == nullptr) return false;
  if (asIs) {
    *out = std::bit_cast<double>(platform::ReadBE64(slot));
  } else {
    extended80 x;
    std::memcpy(x.bytes, slot, 10);
    *out = platform::X80ToDouble(x);
  }
  return true;
}
void PutModuleReal(UInt32 address, bool asIs, double value) {
  UInt8* slot = lm::CompiledAt(address, asIs ? 8 : 10);
  if (slot == nullptr) return;
  if (asIs) {
    platform::WriteBE64(slot, std::bit_cast<UInt64>(value));
  } else {
    const extended80 x = platform::DoubleToX80(value);
    std::memcpy(slot, x.bytes, 10);
  }
}

// A new handle holding a copy of the bytes a module handle word names (null
// when it names none); the plug-in gets the copy, so whatever it does to the
// handle never reaches the module's registry.
Handle CopyOfModuleHandle(const UInt8* word, UInt32 length) {
  Handle source = lm::CompiledHandle(word);
  if (source == nullptr || *source == nullptr) return nullptr;
  length = std::min<UInt32>(length, UInt32(GetHandleSize(source)));
  Handle copy = NewHandle(Size(length));
  if (copy != nullptr && length > 0) std::memcpy(*copy, *source, length);
  return copy;
}
// Stores the bytes of a handle the plug-in gave back into a module handle
// word (none: the word's handle goes), and disposes of it.
bool TakeBackHandle(Handle h, UInt8* word, UInt32 length) {
  if (h == nullptr) {
    lm::DisposeCompiledHandleWord(word);
    return true;
  }
  length = std::min<UInt32>(length, UInt32(GetHandleSize(h)));
  HLock(h);
  const bool stored =
      lm::StoreCompiledHandleBytes(word, reinterpret_cast<const UInt8*>(*h), length);
  DisposeHandle(h);
  return stored;
}

// Whether the module value whose payload lies at `address` is of a type the
// declared kind reads: a payload is never read or written as another type's.
bool ModuleTypeFits(SInt8 kind, UInt32 address) {
  auto typeAt = [address](UInt32 back, UInt8* type) {
    const UInt8* value = address < back ? nullptr : lm::CompiledAt(address - back, 1);
    if (value != nullptr) *type = value[0] & lm::kTypeMask;
    return value != nullptr;
  };
  UInt8 type = 0;
  switch (kind) {
    case language::kPluginInt16:
      return typeAt(2, &type) && (type == kIntegerType || type == kBooleanType);
    case language::kPluginInt32:
    case language::kPluginTime:
      return typeAt(2, &type) && (type == kLongintType || type == kTimeType);
    case language::kPluginReal:
    case language::kPluginDouble:
    case language::kPluginExtended: return typeAt(2, &type) && type == kRealType;
    case language::kPluginString: return typeAt(4, &type) && type == kFixedStringType;
    case language::kPluginText: return typeAt(2, &type) && type == kTextType;
    case language::kPluginDate: return typeAt(2, &type) && type == kDateType;
    case language::kPluginPicture: return typeAt(6, &type) && type == kPictureType;
    case language::kPluginBlob: return typeAt(6, &type) && type == kBlobType;
    default: return false;
  }
}

// One argument's native buffer, filled from the module's payload at
// `address` by the routine's declared kind. False when the kind is not
// passed from module code (nothing is then handed over).
bool FillFromModule(SInt8 kind, UInt32 address, bool asIs, std::vector<UInt8>& buffer) {
  buffer.assign(size_t(language::PluginBufferSize(kind)), 0);
  if (!ModuleTypeFits(kind, address)) return false;
  UInt8* b = buffer.data();
  switch (kind) {
    case language::kPluginInt16: {
      const UInt8* p = lm::CompiledAt(address, 2);
      if (p == nullptr) return false;
      const SInt16 n = SInt16(platform::ReadBE16(p));
      std::memcpy(b, &n, 2);
      return true;
    }
    case language::kPluginInt32:
    case language::kPluginTime: {
      const UInt8* p = lm::CompiledAt(address, 4);
      if (p == nullptr) return false;
      const SInt32 n = SInt32(platform::ReadBE32(p));
      std::memcpy(b, &n, 4);
      return true;
    }
    case language::kPluginReal:
    case language::kPluginDouble:
    case language::kPluginExtended: {
      double d = 0;
      if (!ModuleReal(address, asIs, &d)) return false;
      if (kind == language::kPluginExtended) {
        const extended80 x = platform::DoubleToX80(d);
        std::memcpy(b, x.bytes, 10);
      } else {
        std::memcpy(b, &d, sizeof d);
      }
      return true;
    }
    case language::kPluginString: {
      const UInt8* p = lm::CompiledAt(address, 1);
      p = p == nullptr ? nullptr : lm::CompiledAt(address, 1 + UInt32(*p));
      if (p == nullptr) return false;
      std::memcpy(b, p, 1 + size_t(*p));
      return true;
    }
    case language::kPluginText: {
      const UInt8* p = lm::CompiledAt(address, 6);
      if (p == nullptr) return false;
      language::PluginTextArea area;
      area.length = SInt16(platform::ReadBE16(p));
      area.text = CopyOfModuleHandle(p + 2, UInt16(area.length));
      if (area.text == nullptr) area.text = NewHandle(0);
      area.length = SInt16(GetHandleSize(area.text));
      std::memcpy(b, &area, sizeof area);
      return true;
    }
    case language::kPluginDate: {
      const UInt8* p = lm::CompiledAt(address, 6);
      if (p == nullptr) return false;
      for (UInt32 i = 0; i < 3; ++i) {
        const SInt16 word = SInt16(platform::ReadBE16(p + 2 * i));
        std::memcpy(b + 2 * i, &word, 2);
      }
      return true;
    }
    case language::kPluginPicture:
    case language::kPluginBlob: {
      // The handle word at +6 of the value, its size at +2.
      const UInt8* p = lm::CompiledAt(address - 4, 8);
      if (p == nullptr) return false;
      Handle copy = CopyOfModuleHandle(p + 4, platform::ReadBE32(p));
      std::memcpy(b, &copy, sizeof copy);
      return true;
    }
    default: return false;
  }
}

// The buffer back into the module's payload after the call.
void StoreIntoModule(SInt8 kind, UInt32 address, bool asIs, const std::vector<UInt8>& buffer) {
  const UInt8* b = buffer.data();
  switch (kind) {
    case language::kPluginInt16:
      if (UInt8* p = lm::CompiledAt(address, 2)) {
        SInt16 n = 0;
        std::memcpy(&n, b, 2);
        platform::WriteBE16(p, UInt16(n));
      }
      break;
    case language::kPluginInt32:
    case language::kPluginTime:
      if (UInt8* p = lm::CompiledAt(address, 4)) {
        SInt32 n = 0;
        std::memcpy(&n, b, 4);
        platform::WriteBE32(p, UInt32(n));
      }
      break;
    case language::kPluginReal:
    case language::kPluginDouble: {
      double d = 0;
      std::memcpy(&d, b, sizeof d);
      PutModuleReal(address, asIs, d);
      break;
    }
    case language::kPluginExtended: {
      extended80 x;
      std::memcpy(x.bytes, b, 10);
      PutModuleReal(address, asIs, platform::X80ToDouble(x));
      break;
    }
    case language::kPluginString: {
      // The fixed string keeps its capacity.
      UInt32 capacity = 0;
      UInt8* fixed = lm::CompiledFixedString(address - 4, &capacity);
      if (fixed == nullptr) break;
      const UInt32 length = std::min<UInt32>(b[0], capacity);
      std::memcpy(fixed + 5, b + 1, length);
      fixed[4] = UInt8(length);
      break;
    }
    case language::kPluginText: {
      language::PluginTextArea area;
      std::memcpy(&area, b, sizeof area);
      UInt8* p = lm::CompiledAt(address, 6);
      if (p != nullptr && area.text != nullptr) {
        HLock(area.text);
        const UInt32 length =
            std::min<UInt32>({UInt32(std::max<SInt16>(area.length, 0)),
                              UInt32(GetHandleSize(area.text)), lm::kCompiledTextLimit});
        (void)lm::WriteCompiledTextPayload(p, reinterpret_cast<const UInt8*>(*area.text), length);
      }
      if (area.text != nullptr) DisposeHandle(area.text);
      break;
    }
    case language::kPluginDate:
      if (UInt8* p = lm::CompiledAt(address, 6)) {
        for (UInt32 i = 0; i < 3; ++i) {
          SInt16 word = 0;
          std::memcpy(&word, b + 2 * i, 2);
          platform::WriteBE16(p + 2 * i, UInt16(word));
        }
      }
      break;
    case language::kPluginPicture:
    case language::kPluginBlob: {
      Handle h = nullptr;
      std::memcpy(&h, b, sizeof h);
      UInt8* p = lm::CompiledAt(address - 4, 8);
      if (p == nullptr) {
        if (h != nullptr) DisposeHandle(h);
        break;
      }
      const UInt32 size = h == nullptr ? 0 : UInt32(GetHandleSize(h));
      if (TakeBackHandle(h, p + 4, size)) platform::WriteBE32(p, size);
      break;
    }
    default: break;
  }
}

// The result, by the routine's declared kind: 1 or 2 for a value that
// comes back in the word (a handle becomes one of the module's), else the
// address of an area of the result's kind.
struct ModuleResultArea {
  Str255 string = {0};
  language::PluginTextArea text;
  SInt16 date[3] = {0, 0, 0};
  UInt8 number[10] = {0};
};

uintptr_t ResultWordFor(SInt8 kind, ModuleResultArea& area) {
  switch (kind) {
    case language::kPluginInt16: return 1;
    case language::kPluginInt32:
    case language::kPluginTime:
    case language::kPluginPicture:
    case language::kPluginBlob: return 2;
    case language::kPluginString: return reinterpret_cast<uintptr_t>(area.string);
    case language::kPluginText: return reinterpret_cast<uintptr_t>(&area.text);
    case language::kPluginDate: return reinterpret_cast<uintptr_t>(area.date);
    case language::kPluginReal:
    case language::kPluginExtended:
    case language::kPluginDouble: return reinterpret_cast<uintptr_t>(area.number);
    default: return 0;
  }
}

// `wanted` is the result word the module gave: 1 or 2 for a value that
// comes back in it, the address of its payload, or -1 for none.
void ResultIntoModule(SInt8 kind, uintptr_t word, ModuleResultArea& area, SInt32 wanted,
                      lm::CompiledPluginCall& call) {
  const UInt32 address = UInt32(wanted);
  // A result of another type than the module's value is not stored.
  if (wanted > 2 && !ModuleTypeFits(kind, address)) {
    if (kind == language::kPluginText && area.text.text != nullptr) DisposeHandle(area.text.text);
    return;
  }
  switch (kind) {
    case language::kPluginInt16:
    case language::kPluginInt32:
    case language::kPluginTime:
      if (wanted == 1 || wanted == 2) call.result = SInt32(UInt32(word));
      break;
    case language::kPluginPicture:
    case language::kPluginBlob: {
      Handle h = reinterpret_cast<Handle>(word);
      if (wanted != 2) {
        if (h != nullptr) DisposeHandle(h);
        break;
      }
      // The module takes the handle: it disposes of it through its registry.
      call.result = h == nullptr ? 0 : SInt32(lm::CompiledHost().handles.Register(h));
      break;
    }
    case language::kPluginString: {
      std::vector<UInt8> buffer(area.string, area.string + 256);
      if (wanted > 2) StoreIntoModule(kind, address, false, buffer);
      break;
    }
    case language::kPluginText: {
      std::vector<UInt8> buffer(sizeof area.text);
      std::memcpy(buffer.data(), &area.text, sizeof area.text);
      if (wanted > 2)
        StoreIntoModule(kind, address, false, buffer);
      else if (area.text.text != nullptr)
        DisposeHandle(area.text.text);
      break;
    }
    case language::kPluginDate: {
      std::vector<UInt8> buffer(6);
      std::memcpy(buffer.data(), area.date, 6);
      if (wanted > 2) StoreIntoModule(kind, address, false, buffer);
      break;
    }
    case language::kPluginReal:
    case language::kPluginExtended:
    case language::kPluginDouble: {
      std::vector<UInt8> buffer(area.number, area.number + 10);
      if (wanted > 2) StoreIntoModule(kind, address, call.resultRealAsIs, buffer);
      break;
    }
    default: break;
  }
}

// `name` is what the module called (empty when called by numbers).
void CallPluginRoutineFromModule(SInt16 routine, ConstStr255Param name,
                                 lm::CompiledPluginCall& call) {
  // A routine not called gives no value: the word's 1 or 2 only says how a
  // result would have come back.
  const SInt32 wanted = call.result;
  if (wanted == 1 || wanted == 2) call.result = 0;
  const std::vector<language::PluginRoutine>& routines = language::PluginRoutineTables().routines;
  if (routine < 1 || size_t(routine) > routines.size()) {
    platform::Log(platform::LogLevel::kError,
                  "compiled module: the plug-in routine called from module code is not loaded");
    language::ReportPluginNotFound(name);
    return;
  }
  auto host = language::PluginCallHooks().call;
  if (host == nullptr) {
    platform::Log(platform::LogLevel::kWarning,
                  "compiled module: no plug-in host is running to call a routine for module code");
    return;
  }
  const language::PluginRoutine& entry = routines[size_t(routine) - 1];
  const size_t count = entry.parameterKinds.size();
  std::vector<std::vector<UInt8>> buffers(count);
  std::vector<SInt8> kinds(count);
  std::vector<void*> addresses(count, nullptr);
  for (size_t i = 0; i < count; ++i) {
    kinds[i] = language::NormalizePluginKind(entry.parameterKinds[i]);
    const bool given = i < call.arguments.size();
    const bool asIs = given && i < call.realAsIs.size() && call.realAsIs[i];
    if (given && FillFromModule(kinds[i], call.arguments[i], asIs, buffers[i])) {
      addresses[i] = buffers[i].data();
    } else {
      // An argument the module did not give, one of another type than the
      // routine declares, or one of a kind module code cannot pass (a whole
      // language value, a pointer record, an 8-byte integer) gets an empty
      // buffer that is not read back.
      buffers[i].assign(size_t(language::PluginBufferSize(kinds[i])), 0);
      if (!buffers[i].empty()) addresses[i] = buffers[i].data();
      if (given)
        platform::Logf(platform::LogLevel::kWarning,
                       "compiled module: argument %d of a plug-in routine (kind %d) is not passed "
                       "from module code",
                       int(i + 1), int(kinds[i]));
      kinds[i] = language::kPluginNoKind;
    }
  }
  const SInt8 resultKind = language::NormalizePluginKind(entry.resultKind);
  ModuleResultArea area;
  uintptr_t word = ResultWordFor(resultKind, area);
  (void)host(routine, addresses.data(), SInt16(count), &word);
  for (size_t i = 0; i < count; ++i)
    if (kinds[i] != language::kPluginNoKind)
      StoreIntoModule(kinds[i], call.arguments[i], i < call.realAsIs.size() && call.realAsIs[i],
                      buffers[i]);
  ResultIntoModule(resultKind, word, area, wanted, call);
}

void CallPluginByNumber(SInt16 plugin, SInt16 routine, lm::CompiledPluginCall& call) {
  // Kind 7 names the plug-in by its place in the structure's plug-in list,
  // which the call leaves in CompiledLongArg.
  const SInt32 listPosition = SInt32(language::CompiledLongArg());
  UInt8 reference[language::kPluginRefSize] = {};
  reference[0] = listPosition == -1 ? language::kPluginRefById : language::kPluginRefByListVariant;
  reference[1] = 2;
  platform::WriteBE16(reference + 2, UInt16(plugin));
  platform::WriteBE16(reference + 4, UInt16(routine));
  platform::WriteBE16(reference + 6, UInt16(listPosition));
  static const UInt8 kByNumbers[1] = {0};
  CallPluginRoutineFromModule(language::FindPluginRoutine(reference, true, false), kByNumbers,
                              call);
}

void CallPluginByName(const UInt8* name, lm::CompiledPluginCall& call) {
  CallPluginRoutineFromModule(language::FindPluginRoutineByName(name, false), name, call);
}

}  // namespace

void InstallCodeModuleSeams() {
  lm::CompiledRuntimeHooks& runtime = lm::CompiledRuntimeSeams();
  runtime.callCommand = RunCommandFromModule;
  runtime.logMethodCall = LogModuleMethodCall;
  runtime.beep = SysBeep;
  // freeStack stays the method calls' probe.
  lm::CompiledPluginHooks& plugins = lm::CompiledPluginSeams();
  plugins.byNumber = CallPluginByNumber;
  plugins.byName = CallPluginByName;
}

void RemoveCodeModuleSeams() {
  lm::CompiledRuntimeSeams() = lm::CompiledRuntimeHooks{};
  lm::CompiledPluginSeams() = lm::CompiledPluginHooks{};
}

bool CodeModuleSeamsInstalled() {
  return lm::CompiledRuntimeSeams().callCommand != nullptr &&
         lm::CompiledPluginSeams().byNumber != nullptr;
}

}  // namespace app
