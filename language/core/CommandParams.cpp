#include "language/core/CommandParams.h"

#include "platform/Memory.h"

namespace language {

namespace {
struct CommandParamState {
  LangValue work;
  LangValue previous;
};
CommandParamState& ParamState() {
  static CommandParamState state;
  return state;
}
}  // namespace

LangValue& WorkValue() { return ParamState().work; }
LangValue& PreviousValue() { return ParamState().previous; }

CommandSlot ArgumentSlot(const CommandArgs& args, SInt16 i) {
  if (args.params == nullptr || i < 1 || i > args.count) return nullptr;
  return args.params[i - 1];
}
bool SlotIsReference(CommandSlot slot) {
  return slot != nullptr && static_cast<const UInt8*>(slot)[1] != 0;
}
LangValue* ArgumentValue(const CommandArgs& args, SInt16 i) {
  CommandSlot slot = ArgumentSlot(args, i);
  return slot == nullptr || SlotIsReference(slot) ? nullptr : static_cast<LangValue*>(slot);
}
CommandParam* ArgumentParam(const CommandArgs& args, SInt16 i) {
  CommandSlot slot = ArgumentSlot(args, i);
  return SlotIsReference(slot) ? static_cast<CommandParam*>(slot) : nullptr;
}
VariableRef MakeVariableRef(const CommandParam&) { return VariableRef{}; }

Handle GetArgumentHandle(CommandArgs&, SInt16, UInt8, LangValue*) { return nullptr; }
Handle GetArgumentBlob(CommandArgs& args, SInt16 i, LangValue* buffer) {
  return GetArgumentHandle(args, i, kBlobType, buffer);
}
void SetArgumentHandle(CommandArgs&, SInt16, Handle h, UInt8) {
  if (h != nullptr) DisposeHandle(h);
}
void SetArgumentBlob(CommandArgs& args, SInt16 i, Handle h) {
  SetArgumentHandle(args, i, h, kBlobType);
}
void StoreArgumentHandle(CommandArgs&, SInt16, Handle, UInt8, LangValue*) {}
void StoreArgumentBlob(CommandArgs& args, SInt16 i, Handle h, LangValue* buffer) {
  StoreArgumentHandle(args, i, h, kBlobType, buffer);
}
CommandParam* GetArgumentVariable(CommandArgs&, SInt16) { return nullptr; }
bool GetVariableArgumentLong(CommandArgs&, SInt16, SInt32*) { return false; }
bool GetOptionalLongArgument(CommandArgs&, SInt16, SInt32*) { return false; }
Handle GetArgumentTextHandle(CommandArgs&, SInt16) { return nullptr; }
UInt8 GetArgumentType(CommandArgs&, SInt16) { return kUndefinedType; }
void SetArgumentText(CommandArgs&, SInt16, ConstStr255Param) {}
void SetArgumentTextFromHandle(CommandArgs&, SInt16, Handle) {}
void SetArgumentTextFromBuffer(CommandArgs&, SInt16, const void*, SInt32) {}
void SetArgumentTextHandle(CommandArgs&, SInt16, Handle) {}
void SetArgumentLong(CommandArgs&, SInt16, SInt32) {}
void PrepareTextArrayArgument(CommandArgs&, SInt16, SInt32) {}
void AppendTextArrayElement(ConstStr255Param) {}
void StoreArrayArgument(CommandArgs&, SInt16, LangValue*) {}
SInt32 GetNumberArrayArgumentCount(CommandArgs&, SInt16, LangValue*) { return -1; }
bool PrepareNumberArrayArgument(CommandArgs&, SInt16, SInt32, LangValue*) { return true; }
void HandleToValueText(CommandArgs&, Handle) {}
void SetCommandOK(bool) {}
SInt16 GetTableOfStructure(const TableStructure*, SInt16* depth) {
  if (depth != nullptr) *depth = 0;
  return 0;
}

void ResetCommandParamsForTests() {
  DisposeValue(&WorkValue());
  DisposeValue(&PreviousValue());
}

}  // namespace language
