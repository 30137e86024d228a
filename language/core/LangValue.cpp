#include "language/core/LangValue.h"

#include "shell/ProcessControl.h"

LanguageHooks& LangHooks() {
  static LanguageHooks hooks;
  return hooks;
}

bool IsArrayType(UInt8 type) {
  return (type >= kTwoDimArrayType && type <= kBooleanArrayType) || type == kInt64ArrayType ||
         type == kBlobArrayType || type == kTimeArrayType;
}

void DisposeValue(LangValue* value) { value->type = kUndefinedType; }
void CopyValue(const LangValue*, LangValue* target) { target->type = kUndefinedType; }
void CopyValueShallow(const LangValue* source, LangValue* target) { *target = *source; }
bool AssignValueInPlace(const LangValue*, LangValue*) { return false; }
bool CopyHandleInto(Handle, Handle*) { return false; }
bool ConvertValueToType(const LangValue*, LangValue*, bool) { return false; }
void StringToValue(ConstStr255Param, LangValue*) {}
void ValueToAlpha(const LangValue*, StringPtr buffer) { buffer[0] = 0; }
bool ValueToString(const LangValue*, StringPtr buffer) {
  buffer[0] = 0;
  return false;
}
Handle ValueTextToHandle(const LangValue*) { return nullptr; }
bool InitArrayValue(LangValue*) { return false; }
void AssignValueFromText(ConstStr255Param, LangValue*, SInt32, SInt32) {}
PointerRecord PointerValueRecord(const LangValue*) { return PointerRecord{}; }
bool SetPointerValueRecord(LangValue*, const PointerRecord&) { return false; }
bool MakeTextValue(LangValue*, const void*, SInt32) { return false; }
