#include "language/commands/ui/RecordEntryCommands.h"

#include <algorithm>
#include <cstring>

#include "engine/structure/TableStructure.h"
#include "framework/system/VPointer.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/ListBoxCommands.h"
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

// What 56 and 57 share: false when they stop before the entry. The entry
// runs as form pages of the web process (RecordEntryHooks' runRecordEntry);
// OK is 1 when it was accepted.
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
  const SInt16 table = LeadingTable(args, &next, adding ? kErrNoDefaultTable : 0);
  if (table == 0) return false;
  const auto run = RecordEntryHooks().runRecordEntry;
  if (run == nullptr) {
    (void)RaiseArgumentError(kUnknownCommandError);
    return false;
  }
  if (!adding) SetOK(0);
  SetOK(run(table, adding) ? 1 : 0);
  return true;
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

namespace {

// The target form window's pages; false without one.
bool TargetPages(TargetFormPages* pages) {
  const auto& read = RecordEntryHooks().targetFormPages;
  return read != nullptr && read(pages);
}

void AskForPage(SInt16 page) {
  if (const auto& set = RecordEntryHooks().setPendingPage) (void)set(page);
}

// The page the next and previous page commands step from: the one already
// asked for in this event, else the one shown.
SInt16 BasePage(const TargetFormPages& pages) {
  return pages.pending >= 0 ? pages.pending : pages.shown;
}

bool IsTextArgument(CommandArgs* args, SInt16 i) {
  const UInt8 type = GetArgumentType(*args, i);
  return type == kAlphaType || type == kTextType || type == kFixedStringType;
}

bool FormSizeInRange(SInt32 value) { return value >= 0 && value <= kMostFormSize; }

// Whether the running method has a target form window: the size rule
// commands check their values only then.
bool HasTargetForm() {
  TargetFormPages pages;
  return TargetPages(&pages);
}

}  // namespace

void Command247(CommandArgs* args, const CommandConstants&) {
  TargetFormPages pages;
  if (!TargetPages(&pages)) return;
  const SInt32 asked = ParamLong(args, 1);
  const SInt16 page = SInt16(std::clamp<SInt32>(asked, 1, std::max<SInt16>(pages.count, 1)));
  if (page != pages.shown) AskForPage(page);
}

void Command248(CommandArgs*, const CommandConstants&) {
  TargetFormPages pages;
  if (!TargetPages(&pages)) return;
  const SInt16 base = BasePage(pages);
  if (base < pages.count) AskForPage(SInt16(base + 1));
}

void Command249(CommandArgs*, const CommandConstants&) {
  TargetFormPages pages;
  if (!TargetPages(&pages)) return;
  const SInt16 base = BasePage(pages);
  if (base > 1) AskForPage(SInt16(base - 1));
}

void Command276(CommandArgs* args, const CommandConstants&) {
  TargetFormPages pages;
  SetNumber(args, TargetPages(&pages) ? pages.shown : 0);
}

void Command897(CommandArgs* args, const CommandConstants&) {
  const auto drawn = RecordEntryHooks().drawnRowNumber;
  SetNumber(args, drawn != nullptr ? drawn() : 0);
}

void Command900(CommandArgs*, const CommandConstants&) {
  if (const auto check = RecordEntryHooks().checkFocusSpelling) (void)check();
}

void Command278(CommandArgs* args, const CommandConstants&) {
  PointerRecord source = NilFieldPointer();
  const auto& read = RecordEntryHooks().eventStartFocusSource;
  PointerRecord seen{};
  if (read != nullptr && read(&seen)) {
    // An object that shows neither a field nor a variable points at nothing.
    if (VPointer(seen).GetPointerKind() != kPointerToNothing) source = seen;
  }
  SetPointerResult(args, source);
}

void Command891(CommandArgs* args, const CommandConstants&) {
  if (!HasTargetForm()) return;
  Str255 name = {0};
  SInt32 width = 0;
  SInt32 height = 0;
  if (IsTextArgument(args, 1)) {
    ParamText(args, 1, name, 255);
    width = ParamLong(args, 2);
    height = ParamLong(args, 3);
    if (name[0] < 1 || name[0] > kMostSizeObjectName || !FormSizeInRange(width) ||
        !FormSizeInRange(height)) {
      (void)RaiseArgumentError(kErrBadFormSize);
      return;
    }
    // Around a named object both values are margins.
    width = -width;
    height = -height;
  } else {
    width = ParamLong(args, 1);
    height = ParamLong(args, 2);
    if (!FormSizeInRange(width) || !FormSizeInRange(height)) {
      (void)RaiseArgumentError(kErrBadFormSize);
      return;
    }
    // With the asterisk the values are margins around all the objects,
    // else the size itself.
    if (args->count >= 3 && OperatorMarker(args, 3) == kAsteriskMarker) {
      width = -width;
      height = -height;
    }
  }
  if (const auto& set = RecordEntryHooks().setFormSizeRule)
    (void)set(name, SInt16(width), SInt16(height));
}

void Command892(CommandArgs* args, const CommandConstants& constants) {
  if (!HasTargetForm()) return;
  const bool vertical = constants.count > 0 && constants.values[0] == 1;
  const bool resizable = ParamFlag(args, 1);
  SInt16 limits[2] = {0, 0};
  for (SInt16 i = 2; i <= 3 && i <= args->count; ++i) {
    const SInt32 value = ParamLong(args, i);
    if (!FormSizeInRange(value)) {
      (void)RaiseArgumentError(kErrBadFormSize);
      return;
    }
    limits[i - 2] = SInt16(value);
  }
  if (const auto& set = RecordEntryHooks().setFormResizing)
    (void)set(vertical, resizable, args->count >= 2 ? &limits[0] : nullptr,
              args->count >= 3 ? &limits[1] : nullptr);
}

void Command645(CommandArgs* args, const CommandConstants&) {
  if (const auto& set = RecordEntryHooks().setFormTimer) (void)set(ParamLong(args, 1));
}

void Command627(CommandArgs* args, const CommandConstants&) {
  const SInt16 table = args->frame != nullptr ? args->frame->tableNumber : 0;
  SetPointerResult(args, TableOrNamelessVariablePointer(table));
}

namespace {

// The drop the method's form window holds, with its form's table; false
// when there is none.
bool PendingDrop(shell::DropRecord* drop, SInt16* formTable) {
  const auto& read = RecordEntryHooks().pendingDrop;
  *formTable = 0;
  return read != nullptr && read(drop, formTable) && drop->Byte(shell::DropRecord::kPending) != 0;
}

// The pointer to the drop's source object, from the identity the drag wrote
// (docs/formats/drop-record.md): a variable or a list box by its name and
// scope, element -1; a field by its number and table, the form's table when
// the field names none; nothing dragged from a form object (an external
// window, or a record gone since the drag) reads as field 0 of table 0.
PointerRecord DropSourcePointer(const shell::DropRecord& drop, SInt16 formTable) {
  using R = shell::DropRecord;
  const UInt8* reference = drop.At(R::kSourceReference);
  PointerTarget target;
  if (reference[0] == 1) {
    target.kind = kVariablePointerKind;
    target.scope = reference[1];
    // At most 31 characters, whatever the length byte says.
    const UInt8 length = std::min<UInt8>(reference[2], 31);
    target.name[0] = length;
    std::memcpy(target.name + 1, reference + 3, length);
    target.elementIndex = -1;
    return MakePointerRecord(target);
  }
  target.kind = kFieldPointerKind;
  target.field.field = drop.Word(R::kSourceField);
  target.field.table = drop.Word(R::kSourceTable);
  if (target.field.table == 0 && target.field.field != 0) target.field.table = formTable;
  return MakePointerRecord(target);
}

// A number variable keeps its kind (real, integer or longint); a variable
// of any other kind becomes a longint. An array element takes the number
// as SetArgumentLong stores it.
void StoreDropNumber(CommandArgs* args, SInt16 i, SInt32 n) {
  CommandParam* param = GetArgumentVariable(*args, i);
  const bool variable = param != nullptr && param->kind != kParamField &&
                        param->kind != kParamMethodParameter && param->kind != kParamOperator;
  if (!variable || param->elementIndex != -1) {
    SetArgumentLong(*args, i, n);
    return;
  }
  VariableRef ref = MakeVariableRef(*param);
  LangValue current;
  GetVariableRefValue(&ref, &current);  // a shallow copy: not disposed
  LangValue number;
  number.type = kLongintType;
  number.longint = n;
  switch (current.type) {
    case kRealType: SetVariableRefReal(&ref, n); break;
    case kLongintType: SetVariableRefNumber(&ref, n); break;
    case kIntegerType: (void)SetVariableRefTyped(&ref, &number, false); break;
    default:
      // The old value released first (it becomes a real), then the longint.
      SetVariableRefReal(&ref, n);
      SetVariableRefValue(&ref, &number);
      break;
  }
}

}  // namespace

void Command607(CommandArgs* args, const CommandConstants&) {
  using R = shell::DropRecord;
  shell::DropRecord drop;
  SInt16 formTable = 0;
  if (!PendingDrop(&drop, &formTable)) {
    // No drop is being handled: no source object, element or process.
    StorePointerArgument(args, 1, NilFieldPointer());
    SetArgumentLong(*args, 2, -1);
    SetArgumentLong(*args, 3, 0);
    return;
  }
  StorePointerArgument(args, 1, DropSourcePointer(drop, formTable));
  SetArgumentLong(*args, 2, drop.Long(R::kSourceElement));
  SetArgumentLong(*args, 3, drop.Word(R::kSourceProcess));
}

void Command608(CommandArgs* args, const CommandConstants&) {
  // A method handling a drop on a list box: its row and column.
  if (AnswerListBoxDropPosition(args)) return;
  shell::DropRecord drop;
  SInt16 formTable = 0;
  if (!PendingDrop(&drop, &formTable)) {
    // Outside a drop there is no position, and no list box column to write.
    SetNumber(args, -1);
    return;
  }
  // A drop on any other object: its position, and no column.
  SetNumber(args, drop.Long(shell::DropRecord::kTargetElement));
  if (args->count == 1) StoreDropNumber(args, 1, -1);
}

void RegisterRecordEntryCommands() {
  RegisterCommandRoutine(56, Command56);
  RegisterCommandRoutine(57, Command57);
  RegisterCommandRoutine(38, Command38);
  RegisterCommandRoutine(247, Command247);
  RegisterCommandRoutine(248, Command248);
  RegisterCommandRoutine(249, Command249);
  RegisterCommandRoutine(891, Command891);
  RegisterCommandRoutine(892, Command892);
  RegisterCommandRoutine(645, Command645);
  RegisterCommandRoutine(900, Command900);
  RegisterCommandRoutine(276, Command276);
  RegisterCommandRoutine(897, Command897);
  RegisterCommandRoutine(278, Command278);
  RegisterCommandRoutine(627, Command627);
  RegisterCommandRoutine(607, Command607);
  RegisterCommandRoutine(608, Command608);
}

}  // namespace language::commands
