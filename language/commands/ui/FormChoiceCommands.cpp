#include "language/commands/ui/FormChoiceCommands.h"

#include <algorithm>
#include <cstring>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/records/TableState.h"
#include "engine/index/relations/TextReferences.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/PStrings.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/PrintingHooks.h"
#include "language/commands/ui/AlertCommands.h"
#include "language/commands/ui/UiCommandFamilies.h"
#include "language/commands/ui/WindowCommands.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/StructureLookups.h"
#include "language/core/TableFormRefs.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace language::commands {

namespace {

constexpr ResType kFormType = 'FOQ7';
constexpr ResType kFormListType = 'TFQ7';
// The longest title a window opened next is preset with.
constexpr SInt16 kPendingTitleLength = 31;

TableStructure* FormTableStructure(SInt16 table) {
  if (table < 1 || table > OpenTableStructures().Count()) return nullptr;
  return OpenTableStructures().Structure(table);
}

bool IsFormAsterisk(const CommandArgs* args, SInt16 i) {
  return OperatorMarker(args, i) == kAsteriskMarker;
}

// The asterisk of 54 and 55: the next window a method opens takes the size
// of the largest page of the table's output form and its title, expanded
// for the current record. Nothing when that form does not load.
void PresetNextWindowFromOutputForm(SInt16 table) {
  TableState* state = GetTableState(table);
  const auto load = CurrentWindowCommandHooks().loadFormWindowInfo;
  const TableStructure* structure = FormTableStructure(table);
  if (state == nullptr || load == nullptr || structure == nullptr) return;
  TableFormRef* output = TableOutputForm(*state);
  if (output->descriptor == nullptr) SetTableFormStructure(output, TableFormDescriptorOf(table));
  const UInt8* entry = FormListEntryAt(
      structure->formList.data(), SInt32(structure->formList.size()), GetTableFormIndex(output));
  if (entry == nullptr) return;
  // The entry begins with the form's name, 31 characters at most.
  Str255 name;
  name[0] = std::min<UInt8>(entry[0], 31);
  std::memcpy(name + 1, entry + 1, name[0]);
  FormWindowInfo info;
  if (!load(table, name, &info)) return;
  shell::taskuser* process = shell::CurrentProcessRecord();
  if (process == nullptr) return;
  process->pendingWidth = info.pageWidth;
  process->pendingHeight = info.pageHeight;
  Str255 title;
  CopyPString(info.title, title, 256);
  ExpandWindowTitle(title, kPendingTitleLength, table, state->record);
  CopyPString(title, process->pendingTitle, sizeof process->pendingTitle);
}

// 54 and 55: the named form becomes the table's input or output form, with
// the second name when one is given.
void ChooseTableForm(CommandArgs* args, SInt16 table, SInt16 next, bool input) {
  Str255 name;
  ParamText(args, next, name, kFormNameLength);
  const TableStructure* structure = FormTableStructure(table);
  const SInt16 position = FindFormByName(structure, name);
  if (position < 1) return;
  const UInt8* entry =
      FormListEntryAt(structure->formList.data(), SInt32(structure->formList.size()), position);
  if (entry == nullptr) return;
  if (!CurrentUserBelongsToGroup(FormEntryAccessGroup(entry))) {
    // The alert tells the person; the code stops the method.
    ReportAccessDenied();
    shell::LanguageErrorCode() = kErrAccessRefused;
    return;
  }
  // A second name is any value after the form name but the asterisk; the
  // asterisk may follow either.
  const SInt16 secondAt = SInt16(next + 1);
  const bool hasSecond =
      secondAt <= args->count && !IsFormAsterisk(args, secondAt) && ArgumentValue(*args, secondAt);
  Str255 second = {0};
  if (hasSecond) ParamText(args, secondAt, second, kFormNameLength);
  TableState* state = GetTableState(table);
  if (state == nullptr) return;
  TableFormRef* ref = input ? TableInputForm(*state) : TableOutputForm(*state);
  if (ref->descriptor == nullptr) SetTableFormStructure(ref, TableFormDescriptorOf(table));
  SelectTableFormByIndex(ref, position, hasSecond ? second : nullptr);
  const SInt16 starAt = hasSecond ? SInt16(secondAt + 1) : secondAt;
  if (starAt <= args->count && IsFormAsterisk(args, starAt)) PresetNextWindowFromOutputForm(table);
}

void RunFormDialog(CommandArgs* args, SInt16 table, SInt16 next) {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  SetOK(0);
  if (process == nullptr || process->dialogsAllowed == 0) {
    (void)RaiseArgumentError(kErrNoDialogNow);
    return;
  }
  const auto run = GetFormChoiceHooks().runTableFormDialog;
  if (run == nullptr) {
    (void)RaiseArgumentError(kUnknownCommandError);
    return;
  }
  Str255 name;
  ParamText(args, next, name, kFormNameLength);
  SetOK(run(table, name) ? 1 : 0);
}

// Inside a program dialog (its flags raised by the form dialog toolkit, its
// variables not left), 40 names a project form: a leading table is skipped,
// and no default table is needed.
bool InProgramDialog(const shell::taskuser* process) {
  return process != nullptr && process->inFormDialog != 0 && process->dialogVariablesSuspended == 0;
}

void RunProjectFormDialog(CommandArgs* args) {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  SetOK(0);
  if (process->dialogsAllowed == 0) {
    (void)RaiseArgumentError(kErrNoDialogNow);
    return;
  }
  const auto run = GetFormChoiceHooks().runProjectFormDialog;
  if (run == nullptr) {
    (void)RaiseArgumentError(kUnknownCommandError);
    return;
  }
  SInt16 next = 1;
  (void)LeadingTable(args, &next, 0);
  Str255 name;
  ParamText(args, next, name, kFormNameLength);
  SetOK(run(name) ? 1 : 0);
}

// The table's form list as stored now: the structure's resource read again
// (the list kept since the opening when the resource cannot be read).
std::vector<UInt8> FreshFormList(const TableStructure& structure) {
  if (Handle loaded = GetLoadedPseudoResource(kFormListType, structure.FormListId()))
    ReleasePseudoResource(loaded);
  Handle list = GetPseudoResource(kFormListType, structure.FormListId(), false);
  if (list == nullptr || *list == nullptr) return structure.formList;
  const UInt8* bytes = reinterpret_cast<const UInt8*>(*list);
  return std::vector<UInt8>(bytes, bytes + GetHandleSize(list));
}

// Whether the form's resource can be read as a form. The layout reader
// checks its chunks once it exists; until then a missing or empty resource
// fails, and nothing passes unread.
bool FormResourceReadable(SInt16 table, SInt16 formId) {
  if (auto loads = GetFormChoiceHooks().formLoads) return loads(table, formId, nullptr);
  Handle form = GetPseudoResource(kFormType, formId, false);
  if (form == nullptr) return false;
  const bool readable = *form != nullptr && GetHandleSize(form) > 0;
  ReleasePseudoResource(form);
  return readable;
}

SInt16 CheckForm(ConstStr255Param name, SInt16 table) {
  const TableStructure* structure = FormTableStructure(table);
  if (structure == nullptr || name[0] == 0) return kErrNoSuchForm;
  const std::vector<UInt8> list = FreshFormList(*structure);
  const SInt16 position = FindFormInFormList(name, 0, list.data(), SInt32(list.size()));
  const UInt8* entry = FormListEntryAt(list.data(), SInt32(list.size()), position);
  if (entry == nullptr) return kErrNoSuchForm;
  if (!CurrentUserBelongsToGroup(FormEntryAccessGroup(entry))) return kErrFormRefused;
  if (!FormResourceReadable(table, FormEntryId(entry))) return kErrFormNotReadable;
  return noErr;
}

// -- The print modes: one band of a form (5) and a form's print settings
// (299), printed through the printing hooks (PrintingHooks.h) --

// 5: [table;] form name [; marker code, or start; end]. The result is the
// printed height; without the hook nothing prints, OK 0 and 0.
void PrintFormBandCommand(CommandArgs* args, SInt16 table, SInt16 next) {
  PrintFormRequest request;
  request.table = table;
  ParamText(args, next, request.formName, kFormNameLength);
  const SInt16 extra = SInt16(std::max<SInt32>(0, args->count - next));
  if (extra >= 2) {
    request.bandArguments = 2;
    request.start = ParamLong(args, SInt16(next + 1));
    request.end = ParamLong(args, SInt16(next + 2));
  } else if (extra == 1) {
    request.bandArguments = 1;
    request.markerCode = ParamLong(args, SInt16(next + 1));
  }
  SInt16 ok = 0;
  SInt32 height = 0;
  if (auto print = GetPrintingHooks().printForm) height = print(request, &ok);
  SetOK(ok);
  SetNumber(args, height);
}

// 299: [table;] form name.
void PrintSettingsFromFormCommand(CommandArgs* args, SInt16 table, SInt16 next) {
  Str255 name;
  ParamText(args, next, name, kFormNameLength);
  if (auto apply = GetPrintingHooks().setPrintSettingsFromForm) apply(table, name);
}
// -- end of the print modes --

}  // namespace

void Command5(CommandArgs* args, const CommandConstants& constants) {
  const SInt32 mode = constants.count > 0 ? constants.values[0] : kPrintFormMode;
  if (mode == kFormDialogMode && InProgramDialog(shell::CurrentProcessRecord())) {
    RunProjectFormDialog(args);
    return;
  }
  SInt16 next = 1;
  const SInt16 table = LeadingTable(args, &next);
  if (table == 0) return;
  switch (mode) {
    case kSetInputFormMode:
    case kSetOutputFormMode: ChooseTableForm(args, table, next, mode == kSetInputFormMode); break;
    case kFormDialogMode: RunFormDialog(args, table, next); break;
    case kPrintFormMode: PrintFormBandCommand(args, table, next); break;
    case kFormPrintSettingsMode: PrintSettingsFromFormCommand(args, table, next); break;
    default:
      // Import and export.
      (void)RaiseArgumentError(kUnknownCommandError);
      break;
  }
}

void Command807(CommandArgs* args, const CommandConstants&) {
  SInt16 next = 1;
  const SInt16 table = LeadingTable(args, &next, 0);
  Str255 name = {0};
  ParamText(args, next, name, kFormNameLength);
  const SInt16 result = CheckForm(name, table);
  if (result != noErr) {
    SetOK(0);
    shell::ReportFormError(result, name);
    return;
  }
  SetOK(1);
}

void RegisterFormChoiceCommands() {
  RegisterCommandRoutine(5, Command5);
  RegisterCommandRoutine(807, Command807);
}

}  // namespace language::commands
