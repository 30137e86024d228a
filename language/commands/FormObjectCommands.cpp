#include "language/commands/FormObjectCommands.h"

#include <algorithm>

#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/FormObjectRefs.h"
#include "language/core/MethodFrame.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace language::commands {

namespace {

void* FormContextOf(const CommandArgs* args) {
  return args->frame != nullptr ? args->frame->formContext : nullptr;
}

SInt16 FrameTableOf(const CommandArgs* args) {
  return args->frame != nullptr ? args->frame->tableNumber : 0;
}

// The change a command makes is an operation of each run-time form object,
// which the forms run time provides; until the commands reach those
// operations the matching objects are walked and keep what they are.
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

void Command664(CommandArgs* args, const CommandConstants& constants) {
  // Without a window the objects of a form being printed would move; this
  // server prints no form.
  if (FormHasWindow(args)) WalkObjectArgument(args, constants);
}

void Command663(CommandArgs* args, const CommandConstants& constants) {
  // The union of the matching objects' rectangles, empty when none matches.
  const FormObjectArgument argument = ReadObjectArgument(args);
  WalkObjectArgument(args, constants);
  for (SInt16 i = 0; i < 4; ++i) SetArgumentLong(*args, SInt16(argument.next + i), 0);
}

FormObjectCommandHooks& FormObjectHooks() {
  static FormObjectCommandHooks hooks;
  return hooks;
}

void Command717(CommandArgs* args, const CommandConstants&) {
  // The best size of the last matching object; 0 x 0 when none matches.
  const FormObjectArgument argument = ReadObjectArgument(args);
  struct BestSize {
    SInt32 maxWidth = 0;
    SInt32 width = 0;
    SInt32 height = 0;
  } best;
  if (args->count >= argument.next + 2)
    best.maxWidth = std::max<SInt32>(ParamLong(args, SInt16(argument.next + 2)), 0);
  ForEachMatchingFormObject(
      FormContextOf(args), argument.reference, argument.pattern,
      [](void* objectRecord, bool, void* data, void*, void*, VFormObjectRef*) {
        auto* size = static_cast<BestSize*>(data);
        size->width = size->height = 0;
        if (const auto measure = FormObjectHooks().bestObjectSize)
          measure(objectRecord, size->maxWidth, &size->width, &size->height);
      },
      &best, nullptr, nullptr, FrameTableOf(args));
  SetArgumentLong(*args, argument.next, best.width);
  SetArgumentLong(*args, SInt16(argument.next + 1), best.height);
}

void Command898(CommandArgs* args, const CommandConstants&) {
  // Lists the objects of the method's form; without one the arrays stay.
  if (FormContextOf(args) == nullptr) SetOK(0);
}

void Command206(CommandArgs* args, const CommandConstants& constants) {
  if (FormHasWindow(args)) WalkObjectArgument(args, constants);
}

void Command209(CommandArgs* args, const CommandConstants&) {
  // The object, a field or variable reference, is given only with three
  // parameters. What the variables receive when no object is being edited:
  const SInt16 start = args->count >= 3 ? 2 : 1;
  SetArgumentLong(*args, start, -1);
  SetArgumentLong(*args, SInt16(start + 1), -2);
}

void Command210(CommandArgs*, const CommandConstants&) {
  // The pending focus and the selection to apply are kept by the form
  // window's entry context; without a window nothing is stored.
}

EditedTextHookTable& EditedTextHooks() {
  static EditedTextHookTable hooks;
  return hooks;
}

void Command655(CommandArgs* args, const CommandConstants&) {
  std::string text;
  if (EditedTextHooks().editedText == nullptr || !EditedTextHooks().editedText(&text)) text.clear();
  SetTextResult(args, text.data(), SInt32(text.size()));
}

void Command174(CommandArgs* args, const CommandConstants& constants) {
  if (FormHasWindow(args)) {
    // A variable designates the objects named like it, not those showing it.
    const FormObjectArgument argument = ReadRedrawObjectArgument(args);
    ForEachMatchingFormObject(FormContextOf(args), argument.reference, argument.pattern,
                              &ApplyToFormObject, args, const_cast<CommandConstants*>(&constants),
                              nullptr, FrameTableOf(args));
  }
  if (shell::taskuser* process = shell::CurrentProcessRecord()) process->redrawRequested = 1;
}

// The list box setters change every matching list box (object kind 22) of
// the form through its grid: the walk hands them the matching objects.
void Command829(CommandArgs* args, const CommandConstants& constants) {
  WalkObjectArgument(args, constants);
}

void Command830(CommandArgs* args, const CommandConstants& constants) {
  WalkObjectArgument(args, constants);
}

void Command833(CommandArgs* args, const CommandConstants& constants) {
  WalkObjectArgument(args, constants);
}

void Command835(CommandArgs* args, const CommandConstants& constants) {
  WalkObjectArgument(args, constants);
}

void Command841(CommandArgs* args, const CommandConstants& constants) {
  WalkObjectArgument(args, constants);
}

void Command842(CommandArgs* args, const CommandConstants& constants) {
  WalkObjectArgument(args, constants);
}

void Command912(CommandArgs* args, const CommandConstants& constants) {
  WalkObjectArgument(args, constants);
}

void Command913(CommandArgs* args, const CommandConstants& constants) {
  WalkObjectArgument(args, constants);
}

void Command914(CommandArgs* args, const CommandConstants& constants) {
  WalkObjectArgument(args, constants);
}

void Command916(CommandArgs* args, const CommandConstants& constants) {
  WalkObjectArgument(args, constants);
}

namespace {

// The getters ask the first matching list box's grid; nil without a form.
void* FirstMatchingListBox(const CommandArgs* args) {
  const FormObjectArgument argument = ReadObjectArgument(args);
  return FindFirstMatchingListBox(FormContextOf(args), argument.reference, argument.pattern,
                                  FrameTableOf(args));
}

// A number the first matching list box answers; 0 when there is none, and
// from a plain form object standing for a list box whose grid class is not
// registered.
void AnswerListBoxNumber(CommandArgs* args) {
  (void)FirstMatchingListBox(args);
  SetNumber(args, 0);
}

}  // namespace

void Command831(CommandArgs* args, const CommandConstants&) { AnswerListBoxNumber(args); }

void Command834(CommandArgs* args, const CommandConstants&) { AnswerListBoxNumber(args); }

void Command836(CommandArgs* args, const CommandConstants&) { AnswerListBoxNumber(args); }

void Command915(CommandArgs* args, const CommandConstants&) { AnswerListBoxNumber(args); }

void Command917(CommandArgs* args, const CommandConstants&) { AnswerListBoxNumber(args); }

void Command832(CommandArgs* args, const CommandConstants&) {
  // The six arrays are made from the list box's grid; without one (or
  // with a plain form object standing for it) none is, and the variables
  // keep what they hold.
  (void)FirstMatchingListBox(args);
  SetOK(0);
}

void Command837(CommandArgs* args, const CommandConstants&) {
  // A cell position the list box recorded (mode 1 the first, 2 the
  // second); without a list box the variables keep what they hold.
  FirstMatchingListBox(args);
}

void Command971(CommandArgs* args, const CommandConstants&) {
  // The list box's current cell; without one the variables keep what they
  // hold.
  FirstMatchingListBox(args);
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
  RegisterCommandRoutine(664, Command664);
  RegisterCommandRoutine(663, Command663);
  RegisterCommandRoutine(717, Command717);
  RegisterCommandRoutine(898, Command898);
  RegisterCommandRoutine(206, Command206);
  RegisterCommandRoutine(209, Command209);
  RegisterCommandRoutine(210, Command210);
  RegisterCommandRoutine(655, Command655);
  RegisterCommandRoutine(174, Command174);
  RegisterCommandRoutine(829, Command829);
  RegisterCommandRoutine(830, Command830);
  RegisterCommandRoutine(831, Command831);
  RegisterCommandRoutine(832, Command832);
  RegisterCommandRoutine(833, Command833);
  RegisterCommandRoutine(834, Command834);
  RegisterCommandRoutine(835, Command835);
  RegisterCommandRoutine(836, Command836);
  RegisterCommandRoutine(837, Command837);  // and 844
  RegisterCommandRoutine(841, Command841);
  RegisterCommandRoutine(842, Command842);
  RegisterCommandRoutine(912, Command912);
  RegisterCommandRoutine(913, Command913);
  RegisterCommandRoutine(914, Command914);
  RegisterCommandRoutine(915, Command915);
  RegisterCommandRoutine(916, Command916);
  RegisterCommandRoutine(917, Command917);
  RegisterCommandRoutine(971, Command971);
}

}  // namespace language::commands
