/*
 * Native code fills an array of language values, picks a method by number with SetMethod, calls
 * Run, then reads the result from slot 0. Run relies on the kind and methodId that SetMethod left:
 * a nonzero methodId is loaded directly, otherwise kind is looked up in the project method list.
 * Success is judged by the shared language error code, cleared just before the call and read after
 * it. A separate reader fetches strings from list resources.
 */
#include "app/MethodRunner.h"

#include <cmath>
#include <new>

#include "app/DatabaseMethodServices.h"
#include "debugger/ProcessDebugger.h"
#include "language/core/LangValue.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Script.h"
#include "shell/ApplicationConstants.h"
#include "shell/ErrorReporting.h"

namespace app {

_q7ChampVarArray::_q7ChampVarArray(SInt16 n) {
  if (n <= 0) return;
  slots_ = NewHandleClear(Size(n) * Size(sizeof(LangValue)));
  if (slots_ == nullptr) return;
  // Set once the handle exists, so a failed allocation leaves a count of 0 and the accessors
  // refuse any index.
  count_ = n;
  LangValue* values = reinterpret_cast<LangValue*>(*slots_);
  for (SInt16 i = 0; i < n; ++i) new (values + i) LangValue();
}

_q7ChampVarArray::~_q7ChampVarArray() {
  if (slots_ != nullptr) {
    LangValue* values = reinterpret_cast<LangValue*>(*slots_);
    for (SInt16 i = 0; i < count_; ++i) {
      DisposeValue(values + i);
      values[i].~LangValue();
    }
    DisposeHandle(slots_);
  }
  for (Handle& h : keptHandles) {
    if (h != nullptr) DisposeHandle(h);
    h = nullptr;
  }
}

void _q7ChampVarArray::SetSlotType(SInt16 i, UInt8 type) {
  if (i < 0 || i >= count_) return;
  reinterpret_cast<LangValue*>(*slots_)[i].type = type;
}

void _q7ChampVarArray::SetSlotLong(SInt16 i, SInt32 value) {
  if (i < 0 || i >= count_) return;
  LangValue& slot = reinterpret_cast<LangValue*>(*slots_)[i];
  // Must precede the type change: a text slot's handle would otherwise be lost.
  DisposeValue(&slot);
  slot.type = kLongintType;
  slot.longint = value;
}

SInt32 _q7ChampVarArray::GetSlotLong(SInt16 i) const {
  if (i < 0 || i >= count_) return 0;
  const LangValue& slot = reinterpret_cast<const LangValue*>(*slots_)[i];
  if (slot.type == kLongintType) return slot.longint;
  // A NaN would pass both range checks below and reach the cast, which is undefined for it.
  if (slot.type != kRealType || std::isnan(slot.real)) return 0;
  // The default rounding mode rounds ties to even.
  const double rounded = std::nearbyint(slot.real);
  if (rounded >= 2147483647.0) return 2147483647;
  if (rounded <= -2147483648.0) return SInt32(-2147483647 - 1);
  return SInt32(rounded);
}

bool _q7MethodRunner::SetMethod(SInt16 newKind) {
  kind = newKind;
  methodId = 0;
  // Kinds count from 1 and the table from 0: kind 7 reads entry 6.
  if (kind >= 1 && kind <= 10) {
    // The table names a missing method with -1 (or 0).
    const SInt16 id = DatabaseMethodId(SInt16(kind - 1));
    methodId = id > 0 ? id : 0;
  }
  return methodId > 0;
}

bool _q7MethodRunner::Run(_q7ChampVarArray* params) {
  if (kind <= 0) return shell::LanguageErrorCode() == 0;
  SInt16 codeId = methodId;
  if (codeId == 0) {
    Str31 name;
    if (!language::ProjectMethodAt(kind, &codeId, name)) codeId = 0;
  }
  SInt16 lineCount = 0;
  Handle code = codeId != 0 ? language::LoadMethodResource(codeId, &lineCount, nullptr) : nullptr;
  // Cleared after the load, so the answer reflects what happens from here on.
  shell::LanguageErrorCode() = 0;
  if (methodId != 0)
    debugger::PushDBProcDesc(kind);
  else
    debugger::PushProcDesc(kind, false);
  const SInt16 count = params != nullptr ? params->Count() : 0;
  // Slot 0 is the result, so 3 slots pass 2 parameters.
  language::CallMethodChecked(code, lineCount, count > 0 ? SInt16(count - 1) : 0,
                              params != nullptr ? params->Slots() : nullptr, codeId);
  debugger::PopCodeDesc();
  if (code != nullptr) language::DisposeMethodLines(code);
  return shell::LanguageErrorCode() == 0;
}

bool GetIndStringOfResource(ResType type, SInt16 id, SInt16 n, StringPtr out) {
  out[0] = 0;
  Handle list = GetResource(type, id);
  if (list == nullptr || n <= 0) return false;
  shell::GetIndPascalString(out, list, n);
  // GetIndPascalString leaves an item past the count (or the bytes) empty.
  const Size size = GetHandleSize(list);
  const SInt32 count = size >= 2 ? (SInt32(UInt8((*list)[0])) << 8 | UInt8((*list)[1])) : 0;
  // Tells an empty item that exists from one past the end.
  if (n > count) return false;
  if (type == shell::kConstantsResType) {
    // "Ticks Per Second:60" has its colon at i = 17 and is cut to length 16.
    for (SInt16 i = 1; i <= out[0]; ++i) {
      if (out[i] != ':') continue;
      // Here the byte is the second half of a two-byte character, not a colon.
      if (i > 1 && CharacterByteType(out + 1, SInt16(i - 1), smSystemScript) == smLastByte)
        continue;
      out[0] = UInt8(i - 1);
      break;
    }
  }
  return true;
}

}  // namespace app
