#include "language/commands/ui/RecordEntryCommands.h"

#include "engine/structure/TableStructure.h"
#include "framework/system/VPointer.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/PointerCommands.h"
#include "language/commands/ui/AlertCommands.h"
#include "language/commands/ui/UiCommandFamilies.h"
#include "language/core/CommandParams.h"
#include "language/core/Expressions.h"
#include "language/core/LangValue.h"
#include "language/core/MethodFrame.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace language::commands {

namespace {

// The form window a method runs for; the forms run time provides it, and
// until then no method runs for one.
void* TargetFormContext(const CommandArgs*) { return nullptr; }

PointerRecord NilFieldPointer() {
  PointerTarget nil;
  nil.kind = kFieldPointerKind;
  return MakePointerRecord(nil);
}

// Variable parameter i becomes a pointer holding the record; the
// variable's old value is released, an element's array stays.
void StorePointerArgument(CommandArgs* args, SInt16 i, const PointerRecord& record) {
  CommandParam* param = GetArgumentVariable(*args, i);
  if (param == nullptr || param->kind == kParamMethodParameter) return;
  LangValue value;
  if (!SetPointerValueRecord(&value, record)) return;
  VariableRef ref = MakeVariableRef(*param);
  StoreOwnedValueAtRef(&ref, &value);
}

bool DrawingListHeader() {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  return process != nullptr && process->headerDrawing != 0;
}

bool WebEntryProcess() {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  return process != nullptr && process->webProcess != 0;
}

// What 56 and 57 share up to the entry itself: false when they stop. The
// entry runs inside the web server's form page, which is not built yet.
bool PrepareRecordEntry(CommandArgs* args, bool adding) {
  if (DrawingListHeader()) {
    (void)RaiseArgumentError(kErrNoDialogNow);
    return false;
  }
  if (!WebEntryProcess()) {
    (void)RaiseArgumentError(kUnknownCommandError);
    return false;
  }
  SInt16 next = 1;
  if (LeadingTable(args, &next, adding ? kErrNoDefaultTable : 0) == 0) return false;
  (void)RaiseArgumentError(kUnknownCommandError);
  return false;
}

}  // namespace

void Command56(CommandArgs* args, const CommandConstants&) {
  CommandFrameGuard frame(args);
  (void)PrepareRecordEntry(args, true);
}

void Command57(CommandArgs* args, const CommandConstants&) {
  CommandFrameGuard frame(args);
  if (!PrepareRecordEntry(args, false)) {
    // OK was set to 0 once a table was found; refused earlier it stays.
    if (WebEntryProcess() && !DrawingListHeader()) SetOK(0);
  }
}

RecordEntryCommandHooks& RecordEntryHooks() {
  static RecordEntryCommandHooks hooks;
  return hooks;
}

void Command38(CommandArgs* args, const CommandConstants&) {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  if (process == nullptr || process->inFormEvent == 0) {
    (void)RaiseArgumentError(kErrNotInFormEvent);
    return;
  }
  // A field argument is resolved into the args' table and field.
  if (args->count >= 1) (void)GetArgumentType(*args, 1);
  const bool withField = args->count >= 1 && args->table != nullptr && args->field != 0;
  const SInt16 table = withField ? args->table->TableNumber() : 0;
  const SInt16 field = withField ? args->field : 0;
  const auto& request = RecordEntryHooks().requestEntry;
  if (request == nullptr || !request(table, field)) (void)RaiseArgumentError(kErrNotInFormEvent);
}

void Command247(CommandArgs* args, const CommandConstants&) {
  // Each acts on the target form window and does nothing without one.
  (void)TargetFormContext(args);
}

void Command900(CommandArgs*, const CommandConstants&) {
  if (const auto check = RecordEntryHooks().checkFocusSpelling) (void)check();
}

void Command276(CommandArgs* args, const CommandConstants&) { SetNumber(args, 0); }

void Command278(CommandArgs* args, const CommandConstants&) {
  SetPointerResult(args, NilFieldPointer());
}

void Command627(CommandArgs* args, const CommandConstants&) {
  const SInt16 table = args->frame != nullptr ? args->frame->tableNumber : 0;
  SetPointerResult(args, TableOrNamelessVariablePointer(table));
}

void Command607(CommandArgs* args, const CommandConstants&) {
  // No drop is being handled: no source object, element or process.
  StorePointerArgument(args, 1, NilFieldPointer());
  SetArgumentLong(*args, 2, -1);
  SetArgumentLong(*args, 3, 0);
}

void Command608(CommandArgs* args, const CommandConstants&) {
  // Outside a drop there is no position, and no list box column to write.
  SetNumber(args, -1);
}

void RegisterRecordEntryCommands() {
  RegisterCommandRoutine(56, Command56);
  RegisterCommandRoutine(57, Command57);
  RegisterCommandRoutine(38, Command38);
  for (SInt16 number : {247, 248, 249, 891, 892, 645}) RegisterCommandRoutine(number, Command247);
  RegisterCommandRoutine(900, Command900);
  RegisterCommandRoutine(276, Command276);
  RegisterCommandRoutine(897, Command276);
  RegisterCommandRoutine(278, Command278);
  RegisterCommandRoutine(627, Command627);
  RegisterCommandRoutine(607, Command607);
  RegisterCommandRoutine(608, Command608);
}

}  // namespace language::commands
