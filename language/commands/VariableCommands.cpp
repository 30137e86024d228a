#include "language/commands/VariableCommands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "debugger/AStack.h"
#include "debugger/ProcessDebugger.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/Int64Words.h"
#include "framework/system/PStrings.h"
#include "framework/system/RealFunctions.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/core/ArrayStorage.h"
#include "language/core/Expressions.h"
#include "language/core/LangArrays.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodFrame.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace language::commands {

namespace {

// A variable's and a parameter's picture is reported as the picture field's
// type, so that one test serves both.
constexpr UInt8 kPictureFieldTypeCode = 3;
// The longest name 89 looks for, as an alpha value holds it.
constexpr SInt16 kClearNameLength = 80;
// The longest display name of a code location 684 answers.
constexpr SInt32 kMethodNameBufferSize = 256;

bool IsVariableReference(const CommandParam* param) {
  return param != nullptr && param->kind != kParamField && param->kind != kParamMethodParameter &&
         param->kind != kParamOperator;
}

// The type an element of an array of types 14 to 22 has.
UInt8 ElementTypeOf(UInt8 arrayType) {
  switch (arrayType) {
    case kRealArrayType: return kRealType;
    case kIntegerArrayType: return kIntegerType;
    case kLongintArrayType: return kLongintType;
    case kDateArrayType: return kDateType;
    case kTextArrayType: return kTextType;
    case kPictureArrayType: return kPictureFieldTypeCode;
    case kPointerArrayType: return kPointerType;
    case kStringArrayType: return kFixedStringType;
    case kBooleanArrayType: return kBooleanType;
    default: return arrayType;
  }
}

MethodFrame* FrameOf(const CommandArgs* args) {
  return args->frame != nullptr ? args->frame : CurrentMethodFrame();
}

// $n of the frame (0 the result), nil when the frame has no such parameter.
LangValue* FrameParameter(MethodFrame* frame, SInt32 n) {
  if (frame == nullptr || frame->parameters == nullptr) return nullptr;
  if (n < 0 || n > frame->parameterCount) return nullptr;
  if (Size((n + 1) * sizeof(LangValue)) > GetHandleSize(frame->parameters)) return nullptr;
  return reinterpret_cast<LangValue*>(*frame->parameters) + n;
}

// Row `index` of a two-dimensional array becomes undefined, what it held
// released once; the array keeps its other rows. The variable shares the
// storage, so the change is made in place.
void ClearTwoDimRow(const LangValue& array, SInt32 index) {
  const SInt32 offset = index * SInt32(sizeof(ArrayRow));
  LangValue row;
  RowToValue(LoadArrayElement<ArrayRow>(array.array.storage, offset), &row);
  DisposeValue(&row);
  StoreArrayElement(array.array.storage, offset, ArrayRow{});
}

// --- Declarations.

struct Declaration {
  UInt8 type = kUndefinedType;
  SInt16 length = 0;  // fixed-length strings only
};

bool NeedsConversion(const LangValue& value, const Declaration& declared) {
  if (value.type != declared.type) return true;
  return declared.type == kFixedStringType && value.declaredLength != declared.length;
}

void DeclareParameter(MethodFrame* frame, SInt32 n, const Declaration& declared) {
  LangValue* parameter = FrameParameter(frame, n);
  if (parameter == nullptr || !NeedsConversion(*parameter, declared)) return;
  LangValue made;
  ConvertForDeclaration(*parameter, declared.type, declared.length, &made);
  DisposeValue(parameter);
  *parameter = made;
  // The declared byte: later assignments convert into this type.
  parameter->flag = 1;
}

// The table a declared variable lives in: the running method's locals, or
// those of the run the reference names.
VQ7Variables* DeclarationTable(const CommandParam& param) {
  if (param.scope == kLocalScope && param.localTableKey != 0 && !CodeRunnerActive()) {
    auto find = VariableAccessHooks().findRunLocals;
    return find ? find(param.localTableKey) : nullptr;
  }
  return GetVariableTable(nullptr, param.scope);
}

void DeclareVariable(const CommandParam& param, const Declaration& declared) {
  VQ7Variables* table = DeclarationTable(param);
  if (table == nullptr) return;
  // The whole variable, whatever element the reference names.
  LangValue old;
  table->GetValue(param.name, &old, nullptr, nullptr, nullptr);
  if (!NeedsConversion(old, declared)) return;
  LangValue made;
  ConvertForDeclaration(old, declared.type, declared.length, &made);
  if (!table->SetValue(param.name, &made, nullptr, nullptr)) {
    // Reported by the table; the variable keeps its value.
    DisposeValue(&made);
    return;
  }
  // The table holds the new value now: the old one is nobody's.
  DisposeValue(&old);
  table->SetTypeLocked(param.name, true);
}

// --- Other processes' variables.

enum class Transfer { kToOther, kValueToOther, kFromOther };

// The context of the process number in parameter 1 (its magnitude), nil for
// 0, a number past the table or an ended process.
shell::taskuser* OtherProcess(const CommandArgs* args) {
  const SInt32 number = std::abs(ParamLong(args, 1));
  if (number < 1 || number > shell::GetContextCount()) return nullptr;
  shell::taskuser* context = shell::GetContextAt(SInt16(number));
  return context != nullptr && !context->ended ? context : nullptr;
}

// Parameters 2, 3, ... in pairs: the other process's variable, then this
// process's variable (635, 371) or a value (370).
void TransferProcessVariables(CommandArgs* args, Transfer transfer) {
  shell::taskuser* other = OtherProcess(args);
  if (other == nullptr) return;
  for (SInt16 i = 2; i <= args->count; i += 2) {
    CommandParam* there = ArgumentParam(*args, i);
    if (transfer == Transfer::kToOther) {
      CommandParam* here = ArgumentParam(*args, SInt16(i + 1));
      if (!IsVariableReference(there) || there->scope != kProcessScope ||
          !IsVariableReference(here) || here->scope != kProcessScope)
        return;
    }
    if (i + 1 > args->count) {
      if (transfer == Transfer::kValueToOther) RaiseArgumentError(kErrMissingProcessValue);
      return;
    }
    if (!IsVariableReference(there)) continue;
    VariableRef thereRef = MakeVariableRef(*there);
    switch (transfer) {
      case Transfer::kValueToOther: {
        const LangValue* value = ArgumentValue(*args, SInt16(i + 1));
        if (value == nullptr) continue;
        const LentProcessVariables lent(other);
        SetVariableRefTyped(&thereRef, value, true);
        break;
      }
      case Transfer::kToOther: {
        VariableRef hereRef = MakeVariableRef(*ArgumentParam(*args, SInt16(i + 1)));
        LangValue value;
        GetVariableRefValue(&hereRef, &value);
        {
          const LentProcessVariables lent(other);
          SetVariableRefTyped(&thereRef, &value, true);
        }
        ResetValueForRef(&hereRef, &value);
        break;
      }
      case Transfer::kFromOther: {
        CommandParam* here = ArgumentParam(*args, SInt16(i + 1));
        if (!IsVariableReference(here)) continue;
        VariableRef hereRef = MakeVariableRef(*here);
        LangValue value;
        {
          const LentProcessVariables lent(other);
          GetVariableRefValue(&thereRef, &value);
        }
        // The other process does not run meanwhile: what its variable
        // shares stays in place while it is copied here.
        SetVariableRefTyped(&hereRef, &value, true);
        ResetValueForRef(&thereRef, &value);
        break;
      }
    }
    if (shell::LanguageErrorCode() != 0) return;
  }
}

}  // namespace

void ConvertForDeclaration(const LangValue& from, UInt8 type, SInt16 length, LangValue* to) {
  *to = LangValue{};
  to->type = type;
  switch (type) {
    case kRealType:
      if (from.type == kLongintType || from.type == kTimeType)
        to->real = from.longint;
      else if (from.type == kInt64Type)
        to->real = Int64ToReal(&from.int64);
      break;
    case kLongintType:
    case kTimeType:
      if (from.type == kRealType)
        to->longint = RoundToLong(&from.real);
      else if (from.type == kInt64Type)
        to->longint = Int64ToLongint(&from.int64);
      break;
    case kInt64Type:
      if (from.type == kRealType)
        ConvertToInt64(&to->int64, &from.real);
      else if (from.type == kLongintType)
        LongintToInt64(&to->int64, from.longint);
      break;
    case kTextType:
      if (from.type == kFixedStringType)
        (void)MakeTextValue(to, from.string + 1, from.string[0]);
      else
        (void)MakeTextValue(to, "", 0);
      // A failed allocation leaves an empty text without a handle.
      to->type = kTextType;
      break;
    case kFixedStringType: {
      to->declaredLength = std::clamp<SInt16>(length, 1, kStringMaxLength);
      if (from.type == kFixedStringType) {
        std::memcpy(to->string, from.string, size_t(from.string[0]) + 1);
      } else if (from.type == kTextType && from.handle != nullptr && *from.handle != nullptr) {
        const SInt32 n = std::min<SInt32>(
            {from.size, SInt32(GetHandleSize(from.handle)), SInt32(kStringMaxLength)});
        to->string[0] = UInt8(std::max<SInt32>(n, 0));
        std::memcpy(to->string + 1, *from.handle, to->string[0]);
      }
      if (to->string[0] > to->declaredLength) TruncatePString(to->string, to->declaredLength);
      break;
    }
    case kPictureType:
    case kBlobType: to->handle = AllocHandleQuiet(0); break;
    case kPointerType: {
      PointerTarget nil;
      nil.kind = kFieldPointerKind;
      (void)SetPointerValueRecord(to, MakePointerRecord(nil));
      break;
    }
    default:
      // Dates 0/0/0 and booleans false are the cleared value's.
      break;
  }
}

void Command295(CommandArgs* args, const CommandConstants&) {
  CommandParam* param = ArgumentParam(*args, 1);
  UInt8 type = kUndefinedType;
  if (IsVariableReference(param)) {
    // The whole variable is read, so that an element beyond the count
    // still answers the array's element type.
    LangValue value;
    GetVariableByName(param->scope, param->name, &value,
                      CodeRunnerActive() ? 0 : param->localTableKey);
    type = value.type;
    if (param->elementIndex != -1 && type >= kRealArrayType && type <= kBooleanArrayType)
      type = ElementTypeOf(type);
  } else {
    type = GetArgumentType(*args, 1);
  }
  const bool field = param != nullptr && param->kind == kParamField;
  if (!field && type == kPictureType) type = kPictureFieldTypeCode;
  SetNumber(args, type);
}

void Command89(CommandArgs* args, const CommandConstants&) {
  CommandParam* param = ArgumentParam(*args, 1);
  if (IsVariableReference(param)) {
    const SInt32 callNumber = CodeRunnerActive() ? 0 : param->localTableKey;
    LangValue whole;
    GetVariableByName(param->scope, param->name, &whole, callNumber);
    if (param->elementIndex != -1 && whole.type == kTwoDimArrayType) {
      if (param->elementIndex < 0 || param->elementIndex > whole.array.count ||
          whole.array.storage == nullptr) {
        RaiseArgumentError(kErrElementOutOfRange);
        return;
      }
      ClearTwoDimRow(whole, param->elementIndex);
      return;
    }
    VariableRef ref = MakeVariableRef(*param);
    LangValue current;
    GetVariableRefValue(&ref, &current);
    if (shell::LanguageErrorCode() != 0) return;
    if (ref.elementIndex == -1) {
      // The table keeps whatever it is handed and releases nothing: what the
      // variable held goes first, and a store that fails must not leave the
      // variable referring to it.
      DisposeValue(&current);
      LangValue undefined;
      VariableAccess().oldContentsReleased = 1;
      SetVariableRefValue(&ref, &undefined);
      VariableAccess().oldContentsReleased = 0;
      return;
    }
    // An element cannot be undefined: it takes its kind's empty value.
    LangValue empty;
    ConvertForDeclaration(LangValue{}, current.type, current.declaredLength, &empty);
    ResetValueForRef(&ref, &current);
    SetVariableRefValue(&ref, &empty);
    DisposeValue(&empty);
    return;
  }
  const LangValue* value = ArgumentValue(*args, 1);
  if (value == nullptr) return;
  Str255 name;
  ParamText(args, 1, name, kClearNameLength);
  VQ7Variables* table = ProcessVariableTable();
  if (table == nullptr || name[0] == 0) return;
  // Names the sort order treats as equal are one entry; the loop is bounded
  // by the entries there are.
  for (SInt32 left = table->Count(); left > 0 && table->GetEntry(name) != nullptr; --left)
    table->Remove(name);
}

void Command282(CommandArgs* args, const CommandConstants& constants) {
  Declaration declared;
  declared.type = UInt8(constants.values[0]);
  SInt16 first = 1;
  if (declared.type == kFixedStringType) {
    declared.length = SInt16(std::clamp<SInt32>(ParamLong(args, 1), 1, kStringMaxLength));
    first = 2;
  }
  MethodFrame* frame = FrameOf(args);
  for (SInt16 i = first; i <= args->count; ++i) {
    const CommandParam* param = ArgumentParam(*args, i);
    if (param == nullptr) continue;
    if (param->kind == kParamMethodParameter) {
      const SInt32 n = param->parameterNumber;
      if (n >= 0) {
        DeclareParameter(frame, n, declared);
      } else if (frame != nullptr) {
        // ${n}: every parameter from n to the last.
        for (SInt32 k = -n; k <= frame->parameterCount; ++k) DeclareParameter(frame, k, declared);
      }
    } else if (IsVariableReference(param)) {
      DeclareVariable(*param, declared);
    }
  }
}

void Command259(CommandArgs* args, const CommandConstants&) {
  const MethodFrame* frame = FrameOf(args);
  SetNumber(args, frame != nullptr ? std::max<SInt32>(frame->parameterCount, 0) : 0);
}

void Command635(CommandArgs* args, const CommandConstants&) {
  TransferProcessVariables(args, Transfer::kToOther);
}

void Command370(CommandArgs* args, const CommandConstants&) {
  TransferProcessVariables(args, Transfer::kValueToOther);
}

void Command371(CommandArgs* args, const CommandConstants&) {
  TransferProcessVariables(args, Transfer::kFromOther);
}

void Command684(CommandArgs* args, const CommandConstants&) {
  Str255 name = {0};
  debugger::AStack* chain = debugger::RunningCallChain();
  debugger::AStackEntry top;
  if (chain != nullptr && chain->GetEntry(chain->Count() - 1, &top) && top.descriptor != nullptr)
    top.descriptor->GetDisplayName(name, kMethodNameBufferSize, false);
  SetTextResult(args, name);
}

void Command155(CommandArgs* args, const CommandConstants&) {
  shell::taskuser* process = shell::CurrentProcessRecord();
  if (process == nullptr) return;
  Str255 name;
  ParamName(args, 1, name, kObjectNameLength);
  std::memcpy(ErrorMethodName(*process), name, size_t(name[0]) + 1);
  // While a name is installed, a runtime error runs it instead of asking.
  ErrorMethodArmed(*process) = name[0] != 0 ? 1 : 0;
}

void Command704(CommandArgs* args, const CommandConstants&) {
  Str255 name = {0};
  if (shell::taskuser* process = shell::CurrentProcessRecord())
    std::memcpy(name, ErrorMethodName(*process), size_t(ErrorMethodName(*process)[0]) + 1);
  SetTextResult(args, name);
}

void RegisterVariableCommands() {
  RegisterCommandRoutine(89, Command89);
  RegisterCommandRoutine(155, Command155);
  RegisterCommandRoutine(259, Command259);
  RegisterCommandRoutine(282, Command282);
  RegisterCommandRoutine(295, Command295);
  RegisterCommandRoutine(370, Command370);
  RegisterCommandRoutine(371, Command371);
  RegisterCommandRoutine(635, Command635);
  RegisterCommandRoutine(684, Command684);
  RegisterCommandRoutine(704, Command704);
}

}  // namespace language::commands
