#include "language/commands/FormObjectCommands.h"

#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/FormObjectRefs.h"
#include "language/core/MethodFrame.h"

namespace language::commands {

namespace {

void* FormContextOf(const CommandArgs* args) {
  return args->frame != nullptr ? args->frame->formContext : nullptr;
}

SInt16 FrameTableOf(const CommandArgs* args) {
  return args->frame != nullptr ? args->frame->tableNumber : 0;
}

// The change a command makes is an operation of each run-time form object,
// which the forms run time provides; the walk reaches no object before it.
void ApplyToFormObject(void*, bool, void*, void*, void*, VFormObjectRef*) {}

// Reads the object argument and walks the matching objects of the method's
// form with the command's block passed through.
void WalkObjectArgument(CommandArgs* args, const CommandConstants& constants) {
  const FormObjectArgument argument = ReadObjectArgument(args);
  ForEachMatchingFormObject(FormContextOf(args), argument.reference, argument.pattern,
                            &ApplyToFormObject, args, const_cast<CommandConstants*>(&constants),
                            nullptr, FrameTableOf(args));
}

// The object commands that act only while the method's form has a window.
// The form's window comes with the forms run time: none yet.
bool FormHasWindow(const CommandArgs*) { return false; }

}  // namespace

void Command164(CommandArgs* args, const CommandConstants& constants) {
  WalkObjectArgument(args, constants);
}

void Command235(CommandArgs* args, const CommandConstants& constants) {
  WalkObjectArgument(args, constants);
}

void Command194(CommandArgs* args, const CommandConstants& constants) {
  WalkObjectArgument(args, constants);
}

void Command894(CommandArgs* args, const CommandConstants& constants) {
  // The format of the last matching object; none matched leaves it empty.
  SetTextResult(args, "", 0);
  WalkObjectArgument(args, constants);
}

void Command707(CommandArgs* args, const CommandConstants& constants) {
  // The alignment of the last matching object that knows one; 0 and OK 0
  // when none does.
  WalkObjectArgument(args, constants);
  SetNumber(args, 0);
  SetOK(0);
}

void Command843(CommandArgs* args, const CommandConstants& constants) {
  if (FormHasWindow(args)) WalkObjectArgument(args, constants);
}

void Command93(CommandArgs* args, const CommandConstants& constants) {
  if (FormHasWindow(args)) WalkObjectArgument(args, constants);
}

void Command192(CommandArgs* args, const CommandConstants& constants) {
  const SInt32 value = constants.count > 0 ? constants.values[0] : 0;
  const FormObjectArgument argument = ReadObjectArgument(args);
  if (argument.reference == nullptr) {
    WalkObjectArgument(args, constants);
    return;
  }
  // A variable is set itself, shown by an object or not; a field never.
  if (argument.reference->kind == kParamVariable) SetArgumentLong(*args, 1, value);
}

void RegisterFormObjectCommands() {
  for (SInt16 number : {164, 165, 166, 271, 628}) RegisterCommandRoutine(number, Command164);
  for (SInt16 number : {235, 236, 237, 238, 603, 706}) RegisterCommandRoutine(number, Command235);
  RegisterCommandRoutine(194, Command194);
  RegisterCommandRoutine(894, Command894);
  RegisterCommandRoutine(707, Command707);
  RegisterCommandRoutine(843, Command843);
  RegisterCommandRoutine(192, Command192);
  RegisterCommandRoutine(193, Command192);
  RegisterCommandRoutine(93, Command93);
}

}  // namespace language::commands
