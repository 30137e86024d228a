#include "language/commands/PrintingCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/records/TableState.h"
#include "engine/index/aggregate/ReportAccumulators.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/PrintRecords.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/FormMarkers.h"
#include "language/commands/PrintingHooks.h"
#include "language/core/LangValue.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/StructureLookups.h"
#include "language/core/TableFormRefs.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace language::commands {

namespace {

// The options of the printing commands, operator tokens given in place of
// a parameter.
constexpr UInt8 kGreaterMarker = 5;
// A cancelled job's error as the commands report it.
constexpr SInt16 kCancelledPrintError = -128;
// The printing events a form method runs for: header and header levels,
// break areas, the footer and the detail.
constexpr UInt8 kPrintingEvents[] = {5, 6, 7, 23};
// The lowest and highest position a marker may take.
constexpr SInt32 kHighestMarkerPosition = 32000;

PrintingHooks& Hooks() { return GetPrintingHooks(); }

shell::taskuser* Self() { return shell::CurrentProcessRecord(); }

// Whether the current process holds the printer: the job's word names it
// by magnitude, negated while its progress display is not open yet.
bool HoldsPrinter() {
  const shell::taskuser* self = Self();
  const SInt16 holder = Hooks().printingProcess ? Hooks().printingProcess() : 0;
  return self != nullptr && holder != 0 && std::abs(SInt32(holder)) == self->slot;
}

bool PageOpen() { return Hooks().pageOpen && Hooks().pageOpen(); }

SInt16 PrintError() { return Hooks().getPrintError ? Hooks().getPrintError() : 0; }

void Call(void (*step)()) {
  if (step) step();
}

// The session's error after a step, as the callers of the job read it: a
// cancel the process requested becomes -128 and is consumed; a non-zero
// error is reported (command error 46) unless a language error is pending.
// Answers the error.
SInt16 TakePrintError() {
  SInt16 error = PrintError();
  shell::taskuser* self = Self();
  if (self != nullptr && self->cancelRequested != 0) {
    error = kCancelledPrintError;
    self->cancelRequested = 0;
  }
  if (error != 0 && shell::LanguageErrorCode() == 0)
    shell::ReportCommandError(kErrPrintSessionCommand, error);
  return error;
}

// Ends the document and then what the job still has open (the progress
// display, the idle procedure, the printer).
void EndDocumentAndJob() {
  Call(Hooks().endPrintDocument);
  Call(Hooks().closePrintPicture);
}

Rect PrintableAtOrigin() {
  Rect r = {0, 0, 0, 0};
  if (Hooks().printablePageRectAtOrigin) Hooks().printablePageRectAtOrigin(&r);
  return r;
}

// Whether operator `code` stands among parameters first..count.
bool HasOption(const CommandArgs* args, SInt16 first, UInt8 code) {
  for (SInt16 i = first; i <= args->count; ++i)
    if (OperatorMarker(args, i) == code) return true;
  return false;
}

// Whether the current user may use the table's output form; the form list
// entry gives its access group. A table with no output form entry passes:
// the printing run finds no form and prints nothing.
bool OutputFormAllowed(SInt16 table) {
  TableStructure* structure = OpenTableStructures().Structure(table);
  TableState* state = GetTableState(table);
  if (structure == nullptr || state == nullptr) return true;
  TableFormRef* output = TableOutputForm(*state);
  if (output->descriptor == nullptr) SetTableFormStructure(output, TableFormDescriptorOf(table));
  const UInt8* entry = FormListEntryAt(
      structure->formList.data(), SInt32(structure->formList.size()), GetTableFormIndex(output));
  return entry == nullptr || CurrentUserBelongsToGroup(FormEntryAccessGroup(entry));
}

// The markers of the form whose printing event runs the calling method;
// false (71 raised, OK 0) outside such a method.
bool PrintingMethodMarkers(const CommandArgs* args, PrintingFormMarkers* markers) {
  const MethodFrame* frame = args->frame;
  const bool printingEvent =
      frame != nullptr && std::find(std::begin(kPrintingEvents), std::end(kPrintingEvents),
                                    frame->formEvent) != std::end(kPrintingEvents);
  if (!printingEvent || !Hooks().printingFormMarkers || !Hooks().printingFormMarkers(markers)) {
    SetOK(0);
    RaiseArgumentError(kErrNotInPrintingFormMethod);
    return false;
  }
  return true;
}

// The field or variable of a SUBTOTAL or ACCUMULATE parameter.
struct PrintedValueRef {
  SInt16 table = 0;
  SInt16 field = 0;
  std::string variable;
};

// Parameter i as a field of the frame's table (table 0) or of its own, or
// a variable's name (at most 31 characters). False for anything else, and
// for a field that names nothing.
bool ReadPrintedValueRef(const CommandArgs* args, SInt16 i, PrintedValueRef* out) {
  const CommandParam* param = ArgumentParam(*args, i);
  if (param == nullptr) return false;
  if (param->kind == kParamField) {
    out->table = param->field.table != 0 ? param->field.table : DefaultTable();
    out->field = param->field.field;
    const TableStructure* structure = OpenTableStructures().Structure(out->table);
    return structure != nullptr && out->field >= 1 && out->field <= structure->FieldCount();
  }
  if (param->kind == kParamVariable) {
    const UInt8 length = std::min<UInt8>(param->name[0], kObjectNameLength);
    out->variable.assign(reinterpret_cast<const char*>(param->name + 1), length);
    return true;
  }
  return false;
}

// The break levels a subtotal entry keeps (its series of seven reals).
constexpr SInt16 kSubtotalLevels = 7;

// The subtotal of a field or variable at a break level: 0 for one nobody
// asked to accumulate; false for a level outside the entry's series.
bool ReadSubtotal(SInt16 table, SInt16 field, const std::string& variable, SInt16 level,
                  double* value) {
  if (level < 0 || level >= kSubtotalLevels) return false;
  *value = ComputeSubtotal(table, field, variable, level);
  return true;
}

// ACCUMULATE's start: the subtotal slots and accumulated values of the
// form printing (the engine's per-process store, which the aggregate
// functions read) are emptied.
void ClearPrintedValueTables() {
  ReportAccumulators& tables = CurrentReportAccumulators();
  tables.subtotalSlots.clear();
  tables.accumulatedValues.clear();
}

// A field (field 0: the variable) to subtotal and to accumulate.
void AppendPrintedValue(const PrintedValueRef& ref) {
  if (ref.field != 0) {
    AddSubtotalField(ref.table, ref.field);
    AddAccumulatedField(ref.table, ref.field);
  } else {
    AddSubtotalVariable(ref.variable);
    AddAccumulatedVariable(ref.variable);
  }
}

// PRINT LABELS: a text parameter after the table names the label document
// (an empty one names none and prints nothing); without one the table's
// output form prints as labels.
void PrintLabelsCommand(CommandArgs* args, SInt16 table, SInt16 next, bool star, bool greater) {
  Str255 name = {0};
  const LangValue* value = ArgumentValue(*args, next);
  const bool named = value != nullptr && (value->type == kAlphaType || value->type == kTextType ||
                                          value->type == kFixedStringType);
  if (named) ParamText(args, next, name);
  if (Hooks().printLabels) {
    Hooks().printLabels(SInt16(greater ? -table : table), star || greater, named, name);
  } else {
    SetOK(0);
  }
}

}  // namespace

PrintingHooks& GetPrintingHooks() {
  static PrintingHooks hooks;
  return hooks;
}

void Command39(CommandArgs* args, const CommandConstants& constants) {
  CommandFrameGuard frame(args);
  const SInt32 mode = constants.count > 0 ? constants.values[0] : kPrintSelectionMode;
  SInt16 next = 1;
  const SInt16 table = LeadingTable(args, &next);
  if (table == 0) return;
  shell::taskuser* self = Self();
  if (self == nullptr) return;
  if (self->printing != 0 || self->printingLabels != 0 || self->printingReport != 0) {
    RaiseArgumentError(kErrAlreadyPrinting);
    return;
  }
  if (!OutputFormAllowed(table)) {
    ReportAccessDenied();
    return;
  }
  const bool star = HasOption(args, next, kAsteriskMarker);
  const bool greater = HasOption(args, next, kGreaterMarker);
  if (mode == kPrintLabelsMode) {
    PrintLabelsCommand(args, table, next, star, greater);
    return;
  }
  const bool currentRecordOnly = mode == kPrintRecordMode;
  if (currentRecordOnly) {
    const TableState* state = GetTableState(table);
    if (state == nullptr || !state->loaded) return;
  }
  // The settings count as chosen when RUN PRINT DIALOGS had both dialogs
  // accepted or a print option or printer was changed since the last job.
  const bool chosen = self->printSettingsChosen != 0;
  if (Hooks().printSelectionWithForm) {
    Hooks().printSelectionWithForm(table, star || greater, greater || chosen, currentRecordOnly);
  } else {
    SetOK(0);
  }
  if (!greater) {
    if (shell::taskuser* after = Self()) after->printSettingsChosen = 0;
  }
}

void Command6(CommandArgs* args, const CommandConstants&) {
  // Between the end of one page and the start of the next, and in any
  // process but the printer's holder, nothing happens.
  if (!HoldsPrinter() || !PageOpen()) return;
  shell::taskuser* self = Self();
  const UInt8 option = OperatorMarker(args, 1);
  if (option == kAsteriskMarker) {
    // The method asked for the cancel: the job ends without reporting its
    // own cancel as an error, and a running form print stops at its next
    // test of the cancel flag.
    Call(Hooks().cancelPrintJob);
    Call(Hooks().finishPrintPage);
    if (self != nullptr) self->cancelRequested = 1;
    if (Hooks().setVerticalPrintPosition)
      Hooks().setVerticalPrintPosition(SInt16(PrintableAtOrigin().bottom));
    if (self == nullptr || self->printing == 0) EndDocumentAndJob();
    return;
  }
  Call(Hooks().finishPrintPage);
  const SInt16 error = TakePrintError();
  if (option != 0) {
    if (error == 0) Call(Hooks().startPrintPage);
    return;
  }
  if (Hooks().setVerticalPrintPosition)
    Hooks().setVerticalPrintPosition(SInt16(PrintableAtOrigin().bottom));
  if (self != nullptr && self->printing != 0) {
    if (error == 0) Call(Hooks().startPrintPage);
  } else {
    EndDocumentAndJob();
  }
}

void Command106(CommandArgs*, const CommandConstants&) {
  if (HoldsPrinter() && PageOpen()) {
    Call(Hooks().finishPrintPage);
    IgnoreStatus(TakePrintError(), "reported; the dialogs run on a new job");
    EndDocumentAndJob();
  }
  const SInt16 error = Hooks().beginPrintJob ? Hooks().beginPrintJob() : 0;
  bool accepted = false;
  if (error == 0 && HoldsPrinter())
    accepted = Hooks().runPageSetupDialog && Hooks().runPageSetupDialog() &&
               Hooks().runPrintDialog && Hooks().runPrintDialog(true);
  SetOK(accepted ? 1 : 0);
  if (accepted) {
    if (shell::taskuser* self = Self()) self->printSettingsChosen = 1;
  }
  Call(Hooks().endPrintJob);
}

void Command101(CommandArgs* args, const CommandConstants&) {
  const shell::taskuser* self = Self();
  if (self == nullptr || self->printing == 0) {
    RaiseArgumentError(kErrNotPrintingBreakLevel);
    return;
  }
  SetNumber(args, self->currentBreakLevel);
}

void Command97(CommandArgs* args, const CommandConstants&) {
  shell::taskuser* self = Self();
  if (self == nullptr || self->printing == 0) {
    RaiseArgumentError(kErrNotPrintingSubtotal);
    return;
  }
  PrintedValueRef ref;
  if (!ReadPrintedValueRef(args, 1, &ref)) {
    RaiseArgumentError(kErrPrintFieldUnresolved);
    return;
  }
  bool time = false;
  bool whole = false;
  if (ref.variable.empty()) {
    const UInt8 type = OpenTableStructures().Structure(ref.table)->Field(ref.field).Type();
    if (type != kFieldReal && type != kFieldInteger && type != kFieldLongint &&
        type != kFieldTime) {
      RaiseArgumentError(kErrPrintFieldNotNumeric);
      return;
    }
    time = type == kFieldTime;
  } else {
    const UInt8 type = GetArgumentType(*args, 1);
    time = type == kTimeType;
    whole = type == kLongintType || type == kIntegerType;
  }
  double subtotal = 0;
  if (!ReadSubtotal(ref.table, ref.field, ref.variable, self->currentBreakLevel, &subtotal)) {
    // Sound form: an entry or level outside the tables reads as a field
    // the subtotal cannot resolve, never past their end.
    RaiseArgumentError(kErrPrintFieldUnresolved);
    return;
  }
  if (args->count >= 2)
    self->pageBreakLevel = SInt16(std::clamp<SInt32>(ParamLong(args, 2), 0, kMaxFormMarkerLevels));
  if (args->result == nullptr) return;
  if (time || whole) {
    const double rounded = std::clamp(subtotal, -2147483648.0, 2147483647.0);
    DisposeValue(args->result);
    *args->result = LangValue{};
    args->result->type = time ? kTimeType : kLongintType;
    args->result->longint = SInt32(std::lround(rounded));
    return;
  }
  SetRealResult(args, subtotal);
}

void Command302(CommandArgs* args, const CommandConstants&) {
  shell::taskuser* self = Self();
  if (self == nullptr) return;
  self->breakSetByLanguage = 1;
  self->breakLevelCount = SInt16(std::clamp<SInt32>(ParamLong(args, 1), 0, kMaxFormMarkerLevels));
  self->pageBreakLevel =
      args->count >= 2 ? SInt16(std::clamp<SInt32>(ParamLong(args, 2), 0, kMaxFormMarkerLevels))
                       : SInt16(0);
}

void Command303(CommandArgs* args, const CommandConstants&) {
  shell::taskuser* self = Self();
  if (self == nullptr) return;
  ClearPrintedValueTables();
  for (SInt16 i = 1; i <= args->count; ++i) {
    PrintedValueRef ref;
    if (!ReadPrintedValueRef(args, i, &ref)) {
      RaiseArgumentError(kErrPrintFieldUnresolved);
      return;
    }
    AppendPrintedValue(ref);
  }
}

void Command702(CommandArgs* args, const CommandConstants&) {
  if (!HoldsPrinter()) {
    SetOK(0);
    SetNumber(args, 0);
    return;
  }
  SetOK(1);
  const SInt16 position = Hooks().verticalPrintPosition ? Hooks().verticalPrintPosition() : 0;
  SetNumber(args, std::max<SInt16>(position, 0));
}

void Command703(CommandArgs* args, const CommandConstants&) {
  const Rect area = PrintableAtOrigin();
  SetArgumentLong(*args, 1, SInt32(area.bottom) - area.top);
  if (args->count >= 2) SetArgumentLong(*args, 2, SInt32(area.right) - area.left);
}

void Command708(CommandArgs* args, const CommandConstants&) {
  PrintingFormMarkers markers;
  if (!PrintingMethodMarkers(args, &markers)) return;
  const SInt16 index =
      FormMarkerIndexFromCode(ParamLong(args, 1), markers.breakLevels, markers.headerLevels);
  if (index < 0 || index >= kFormMarkerCount) {
    SetOK(0);
    SetNumber(args, -1);
    return;
  }
  SetOK(1);
  SetNumber(args, std::max<SInt16>(markers.positions[index], -1));
}

void Command709(CommandArgs* args, const CommandConstants&) {
  PrintingFormMarkers markers;
  if (!PrintingMethodMarkers(args, &markers)) return;
  const SInt16 b = markers.breakLevels;
  const SInt16 h = markers.headerLevels;
  const SInt16 index = FormMarkerIndexFromCode(ParamLong(args, 1), b, h);
  if (index < 0 || index >= kFormMarkerCount) {
    SetOK(0);
    return;
  }
  const SInt16* at = markers.positions;
  const SInt16 above = PreviousFormMarker(index, b, h);
  const SInt16 below = NextFormMarker(index, b, h);
  const SInt32 low = above >= 0 ? std::max<SInt32>(at[above], 0) : 0;
  const SInt32 high =
      below >= 0 ? std::min<SInt32>(at[below], kHighestMarkerPosition) : kHighestMarkerPosition;
  const SInt32 wanted = ParamLong(args, 2);
  const SInt16 position = SInt16(std::max(low, std::min(wanted, std::max(low, high))));
  const SInt16 old = at[index];
  auto set = [](SInt16 slot, SInt32 value) {
    if (Hooks().setPrintingFormMarker)
      Hooks().setPrintingFormMarker(slot,
                                    SInt16(std::clamp<SInt32>(value, 0, kHighestMarkerPosition)));
  };
  if (args->count >= 3) {
    const SInt32 delta = SInt32(position) - old;
    // This marker and every one below it in form order move together; the
    // walk visits each slot once (NextFormMarker ends below the footer).
    for (SInt16 k = index, steps = 0; k >= 0 && steps < kFormMarkerCount;
         k = NextFormMarker(k, b, h), ++steps)
      set(k, SInt32(at[k]) + delta);
    if (delta != 0 && Hooks().shiftObjectsBelow) Hooks().shiftObjectsBelow(old, SInt16(delta));
  } else {
    set(index, position);
  }
  SetOK(1);
}

void Command710(CommandArgs* args, const CommandConstants&) {
  shell::taskuser* self = Self();
  // Left, top, right, bottom as given; the process keeps top, left, bottom,
  // right.
  SInt32 given[4];
  for (SInt16 i = 0; i < 4; ++i) given[i] = ParamLong(args, SInt16(i + 1));
  const bool valid = std::all_of(std::begin(given), std::end(given),
                                 [](SInt32 m) { return m == -1 || (m >= 0 && m <= 32767); });
  if (self == nullptr || !valid) {
    SetOK(0);
    return;
  }
  self->printMargins[0] = SInt16(given[1]);
  self->printMargins[1] = SInt16(given[0]);
  self->printMargins[2] = SInt16(given[3]);
  self->printMargins[3] = SInt16(given[2]);
  SetOK(1);
}

void Command711(CommandArgs* args, const CommandConstants&) {
  Rect paper = {0, 0, 0, 0};
  if (PrintRecord record = PrintingSession().defaultRecord) GetPrintPaperRect(record, &paper);
  Rect printable = {0, 0, 0, 0};
  if (Hooks().printablePageRect) Hooks().printablePageRect(&printable);
  const SInt32 margins[4] = {SInt32(printable.left) - paper.left, SInt32(printable.top) - paper.top,
                             SInt32(paper.right) - printable.right,
                             SInt32(paper.bottom) - printable.bottom};
  for (SInt16 i = 0; i < 4 && i < args->count; ++i)
    SetArgumentLong(*args, SInt16(i + 1), margins[i]);
}

void RegisterPrintingCommands() {
  for (SInt16 number : {39, 60, 71}) RegisterCommandRoutine(number, Command39);
  RegisterCommandRoutine(6, Command6);
  RegisterCommandRoutine(106, Command106);
  RegisterCommandRoutine(101, Command101);
  RegisterCommandRoutine(97, Command97);
  RegisterCommandRoutine(302, Command302);
  RegisterCommandRoutine(303, Command303);
  RegisterCommandRoutine(702, Command702);
  RegisterCommandRoutine(703, Command703);
  RegisterCommandRoutine(708, Command708);
  RegisterCommandRoutine(709, Command709);
  RegisterCommandRoutine(710, Command710);
  RegisterCommandRoutine(711, Command711);
}

}  // namespace language::commands
