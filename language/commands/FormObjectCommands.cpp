#include "language/commands/FormObjectCommands.h"

#include <algorithm>

#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/FormObjectRefs.h"
#include "language/commands/ListBoxCommands.h"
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

// The change a command makes is an operation of each run-time form object.
// A list box takes it through the list box operations, for itself, its
// columns or its headers as the reference designates them; the other kinds
// keep what they are until the commands reach their operations.
void ApplyToFormObject(void* record, bool, void* first, void*, void*, VFormObjectRef* ref) {
  if (void* listBox = ListBoxOfRecord(record))
    ApplyObjectCommandToListBox(listBox, static_cast<CommandArgs*>(first), ref);
}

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

void Command894(CommandArgs* args, const CommandConstants&) {
  // The format of the last matching object that has one; none matched
  // leaves it empty.
  const FormObjectArgument argument = ReadObjectArgument(args);
  Str255 format = {0};
  ForEachMatchingFormObject(
      FormContextOf(args), argument.reference, argument.pattern,
      [](void* record, bool, void* data, void*, void*, VFormObjectRef* ref) {
        void* listBox = ListBoxOfRecord(record);
        if (listBox == nullptr || ListBoxHooks().displayFormat == nullptr) return;
        ListBoxHooks().displayFormat(listBox, ref, static_cast<StringPtr>(data));
      },
      format, nullptr, nullptr, FrameTableOf(args));
  SetTextResult(args, format + 1, format[0]);
}

void Command707(CommandArgs* args, const CommandConstants&) {
  // The alignment of the last matching object that knows one, as the
  // language numbers it (1 default, 2 left, 3 centre, 4 right); 0 and OK 0
  // when none does.
  const FormObjectArgument argument = ReadObjectArgument(args);
  SInt32 alignment = 0;
  ForEachMatchingFormObject(
      FormContextOf(args), argument.reference, argument.pattern,
      [](void* record, bool, void* data, void*, void*, VFormObjectRef* ref) {
        void* listBox = ListBoxOfRecord(record);
        if (listBox == nullptr || ListBoxHooks().justification == nullptr) return;
        const SInt16 code = ListBoxHooks().justification(listBox, ref);
        *static_cast<SInt32*>(data) = code == 8 ? 2 : code == 11 ? 3 : code == 9 ? 4 : 1;
      },
      &alignment, nullptr, nullptr, FrameTableOf(args));
  SetNumber(args, alignment);
  SetOK(alignment != 0 ? 1 : 0);
}

void Command843(CommandArgs* args, const CommandConstants& constants) {
  // Scroll bars change on the list boxes among the matching objects (a list
  // box is only ever built for a form shown in a window); the other kinds
  // wait for the form's window.
  WalkObjectArgument(args, constants);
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
      [](void* objectRecord, bool, void* data, void*, void*, VFormObjectRef* ref) {
        auto* size = static_cast<BestSize*>(data);
        size->width = size->height = 0;
        // A list box measures what the reference designates: itself, a
        // column or a header.
        if (void* listBox = ListBoxOfRecord(objectRecord)) {
          if (const auto measure = ListBoxHooks().bestSize)
            measure(listBox, ref, &size->width, &size->height);
          if (size->maxWidth > 0 && size->maxWidth < size->width) size->width = size->maxWidth;
        } else if (const auto measure = FormObjectHooks().bestObjectSize) {
          measure(objectRecord, size->maxWidth, &size->width, &size->height);
        }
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
