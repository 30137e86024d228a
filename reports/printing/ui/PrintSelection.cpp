#include "reports/printing/ui/PrintSelection.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/TableState.h"
#include "engine/index/aggregate/ReportAccumulators.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sort/FieldKey.h"
#include "engine/structure/TableStructureList.h"
#include "forms/runtime/FormRecords.h"
#include "framework/system/PrintRecords.h"
#include "language/core/MethodResources.h"
#include "language/core/StructureLookups.h"
#include "language/core/TableFormRefs.h"
#include "language/core/TokenizedCode.h"
#include "language/core/ValueOperators.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Resources.h"
#include "platform/draw/Printing.h"
#include "platform/ui/Windows.h"
#include "reports/printing/PrintJob.h"
#include "reports/printing/PrintSettings.h"
#include "reports/printing/ui/PrintDialogs.h"
#include "reports/printing/ui/PrintProgress.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"
#include "shell/ui/WindowList.h"

namespace reports {

namespace {

// The language's commands that name what the run keeps: SUBTOTAL, and the
// aggregate functions (sum, average, minimum, maximum, standard deviation,
// variance, sum of squares).
constexpr SInt16 kSubtotalCommand = 97;
bool NamesRunningValues(SInt16 command, bool subtotals) {
  if (subtotals) return command == kSubtotalCommand;
  return (command >= 1 && command <= 4) || (command >= 26 && command <= 28);
}

// Adds what the commands of `method` (a handle of line handles) name as
// their first argument: a field (of `table` when the reference has none)
// or a process or interprocess variable; a subtotal slot or an accumulated
// entry. References through subtables and anything else are left.
void RegisterNamedIn(Handle method, SInt16 count, SInt16 table, bool subtotals) {
  if (!method) return;
  Handle* lines = language::MethodLines(method);
  const SInt32 n = std::min<SInt32>(std::abs(SInt32(count)), language::MethodLineCount(method));
  for (SInt32 i = 0; lines && i < n; ++i) {
    Handle line = lines[i];
    if (!line || GetHandleSize(line) < Size(language::kLineHeaderSize)) continue;
    SInt16 pos = 0;
    int stage = 0;  // 1: after a naming command, 2: after its opening parenthesis
    for (;;) {
      language::CodeToken token;
      const SInt16 before = pos;
      language::NextToken(line, &token, &pos);
      const UInt8* t = token.bytes;
      const UInt8 kind = language::TokenKind(t);
      if (kind == language::kTokEndOfLine || pos == before) break;
      if (kind == language::kTokCommand) {
        stage = NamesRunningValues(language::TokenWord(t, 2), subtotals) ? 1 : 0;
        continue;
      }
      if (stage == 1 && kind == language::kTokOpenParen) {
        stage = 2;
        continue;
      }
      if (stage == 2 && kind == language::kTokField && language::TokenWord(t, 6) == 0) {
        const SInt16 fieldTable =
            language::TokenWord(t, 4) != 0 ? language::TokenWord(t, 4) : table;
        const SInt16 field = language::TokenWord(t, 2);
        if (subtotals)
          AddSubtotalField(fieldTable, field);
        else
          AddAccumulatedField(fieldTable, field);
      } else if (stage == 2 &&
                 (kind == language::kTokProcessVar || kind == language::kTokInterprocessVar)) {
        const std::string name(reinterpret_cast<const char*>(t + 3), std::min<UInt8>(t[2], 31));
        if (subtotals)
          AddSubtotalVariable(name);
        else
          AddAccumulatedVariable(name);
      }
      stage = 0;
    }
  }
}

// Registers the running values the printed form's methods name: its form
// method and the table's method, and for subtotals also the object methods
// of its fields and variables.
void RegisterFormNames(VPrintingFormContext* context, SInt16 table, bool subtotals) {
  if (!context) return;
  RegisterNamedIn(context->formMethod, context->formMethodLines, table, subtotals);
  RegisterNamedIn(context->triggerCode, context->triggerLines, table, subtotals);
  if (!subtotals || !context->form) return;
  for (forms::VFormObjectIterator it(context); Handle object = it.Current(); it.Next()) {
    const UInt8 kind = forms::FormObjectRecord::kind::Get(object);
    SInt16 id = 0;
    if (kind == forms::kFieldObject) id = forms::FieldObjectRecord::methodId::Get(object);
    if (kind == forms::kVariableObject) id = forms::VariableObjectRecord::methodId::Get(object);
    if (id == 0) continue;
    SInt16 count = 0;
    Handle method = language::LoadMethodResource(id, &count, nullptr);
    RegisterNamedIn(method, count, table, true);
    if (method) language::DisposeMethodLines(method);
  }
}

// Record numbers from here up are transaction records: not loaded by number.
constexpr SInt32 kFirstTransactionRecord = 18000000;
// The table's position while its first header prints (no record yet).
constexpr SInt32 kPositionBeforeRecords = 17000000;
// The page range's last page when the settings cannot tell it.
constexpr UInt32 kNoLastPage = 65535;
// The window title prefix: 'STR#' 33 item 7.
constexpr SInt16 kTitleStrings = 33;
constexpr SInt16 kTitlePrefixItem = 7;
// A page that cannot hold its header and footer: the error shown with
// message 45 when the run refuses to start breaking pages.
constexpr SInt16 kErrBandsTallerThanPage = paramErr;

PrintSelectionSteps gSteps;

shell::taskuser* Self() { return shell::CurrentProcessRecord(); }

// A pending cancel; the process's abort flag counts as one from here on.
bool Cancelled() {
  shell::taskuser* self = Self();
  if (!self) return true;
  if (self->abortRequested) self->cancelRequested = 1;
  return self->cancelRequested != 0;
}

void RequestCancel() {
  if (shell::taskuser* self = Self()) self->cancelRequested = 1;
}

SInt16& Position() { return PrintJob().progressState; }

bool HasSubtotalSlots() { return !CurrentReportAccumulators().subtotalSlots.empty(); }

// The page range's last page of the job's settings.
UInt32 LastPageOfRange() {
  UInt32 last = kNoLastPage;
  PMPrintSettings settings = GetPrintRecordSettings(JobPrintRecord());
  if (!settings || PMGetLastPage(settings, &last) != noErr) last = kNoLastPage;
  return last;
}

// One band of a level; a language error raised by its methods ends the run.
void PrintLevelBand(PrintNestingStack& stack, SInt16 level, PrintBand band, SInt32 event) {
  const PrintNestingLevel& l = stack.levels[level];
  if (!l.context) return;
  shell::LanguageErrorCode() = 0;
  gSteps.printBand(l.context, band.top, band.bottom, event, stack.page, l.area.left, l.area.right,
                   level == 1, &stack.clip);
  if (shell::LanguageErrorCode() != 0) RequestCancel();
}

// The footer of level 1 at the bottom of the page.
void PrintFooter(PrintNestingStack* stack) {
  const PrintNestingLevel& l = stack->levels[1];
  if (!l.context || stack->footerReserve <= 0) return;
  Position() = SInt16(std::max<SInt32>(stack->pageHeight - stack->footerReserve, 0));
  shell::taskuser* self = Self();
  self->currentBreakLevel = 0;
  self->printingFooter = 1;
  PrintLevelBand(*stack, 1, l.context->FooterBand(), kPrintFooterEvent);
  self->printingFooter = 0;
}

// The top-most break band of a level ([marker 2, marker 3)); none without
// break markers.
bool TopMostBreakBand(VPrintingFormContext* context, PrintBand* band) {
  if (!context || context->BreakCount() <= 0) return false;
  *band = context->BreakBand(context->BreakCount());
  return true;
}

// The sort criterion's value of level `level` (1-based) on the table's
// current record; false when it makes no key (a formula, an unknown field).
bool LevelValue(SInt16 table, SInt16 level, FieldKey* key) {
  const TableState* state = GetTableState(table);
  if (!state || !state->record || level < 1 || size_t(level) > state->sortLevels.size())
    return false;
  const SortLevel& l = state->sortLevels[size_t(level - 1)];
  if (l.formula) return false;  // formula levels never count as changed
  const SInt16 fieldTable = l.table != 0 ? l.table : table;
  if (fieldTable != table) return false;
  const TableStructure* structure = OpenTableStructures().Structure(table);
  return structure && FieldKeyFromBuffer(*structure, *state->record, l.field, key) == noErr;
}

bool SameKey(const FieldKey& a, const FieldKey& b) {
  if (a.type != b.type) return false;
  if (a.type == kFieldReal) return RealsAreEqual(&a.real, &b.real);
  return CompareFieldKeys(a, b) == 0;
}

// The outermost level (1-based) whose criterion changed from the kept
// values; breakLevelCount + 1 when none did.
SInt16 ChangedLevel(SInt16 table, SInt16 levels) {
  ReportAccumulators& r = CurrentReportAccumulators();
  for (SInt16 level = 1; level <= levels; ++level) {
    FieldKey key;
    if (!LevelValue(table, level, &key) || size_t(level) >= r.breakValues.size()) continue;
    if (!SameKey(key, r.breakValues[size_t(level)])) return level;
  }
  return SInt16(levels + 1);
}

void KeepLevelValues(SInt16 table, SInt16 levels) {
  ReportAccumulators& r = CurrentReportAccumulators();
  for (SInt16 level = 1; level <= levels && size_t(level) < r.breakValues.size(); ++level) {
    FieldKey key;
    if (LevelValue(table, level, &key)) r.breakValues[size_t(level)] = key;
  }
}

// The break values and every subtotal slot hold breakLevelCount + 1 levels.
void SizeBreakLevels(SInt16 levels) {
  ReportAccumulators& r = CurrentReportAccumulators();
  r.breakValues.resize(size_t(levels) + 1);
  for (SubtotalSlot& s : r.subtotalSlots) s.levels.resize(size_t(levels) + 1, 0);
}

bool MakeCurrent(SInt16 table, SInt32 number) { return MakePrintedRecordCurrent(table, number); }

// Level 1's heights from its form's markers: the header, the footer, and
// the room kept at the bottom (the footer, and the top-most break band when
// no group is followed, which then closes every page).
void TakeLevelHeights(PrintNestingStack* stack) {
  PrintNestingLevel& l = stack->levels[1];
  if (!l.context) return;
  l.headerHeight = l.context->HeaderBand().Height();
  stack->footerReserve = l.context->FooterBand().Height();
  PrintBand top;
  l.bottomReserve =
      SInt16(stack->footerReserve +
             (!HasSubtotalSlots() && TopMostBreakBand(l.context, &top) ? top.Height() : 0));
}

void DeleteContext(VPrintingFormContext** context) {
  delete *context;
  *context = nullptr;
}

// The output form's reference counter when the run's context loaded it.
SInt32 OutputFormCounter(SInt16 table) {
  TableState* state = GetTableState(table);
  const language::TableFormRef* ref = state ? language::TableOutputForm(*state) : nullptr;
  return ref ? ref->counter : 0;
}

void ReplaceChangedOutputForm(SInt16 table, PrintNestingStack* stack) {
  PrintNestingLevel& level = stack->levels[1];
  if (!level.context || OutputFormCounter(table) == stack->formCounter) return;
  stack->formCounter = OutputFormCounter(table);
  auto* replacement = new VPrintingFormContext(OpenTableStructures().Structure(table));
  if (!gSteps.loadOutputForm(replacement, table)) {
    delete replacement;
    RequestCancel();
    return;
  }
  delete level.context;
  level.context = replacement;
  TakeLevelHeights(stack);
}

// The records of the run: R5 to R7.
void PrintRecords(SInt16 table, bool currentRecordOnly, PrintNestingStack* stack) {
  shell::taskuser* self = Self();
  TableState* state = GetTableState(table);
  if (!state) return;
  const bool slots = HasSubtotalSlots();
  const SInt32 count = currentRecordOnly ? 1 : state->selectionCount;
  if (!currentRecordOnly) UnloadCurrentRecord(table);
  SInt32 previous = -1;
  for (SInt32 i = 0; i < count; ++i) {
    PrintIdleProc();
    if (Cancelled()) break;
    VPrintingFormContext* context = stack->levels[1].context;
    SInt32 number = state->currentRecord;
    if (!currentRecordOnly) {
      number = GetSelectedRecordNumber(i, table);
      if (number < 0) continue;
      if (!MakeCurrent(table, number)) continue;  // cannot be loaded: skipped
    } else if (!state->loaded) {
      break;
    }
    ReportAccumulators& r = CurrentReportAccumulators();
    const SInt16 levels = self->breakLevelCount;
    // a. Group change.
    SInt16 changed = SInt16(levels + 1);
    if (slots && !r.firstRecord && !currentRecordOnly) changed = ChangedLevel(table, levels);
    // b. The previous group's break areas, with the previous record current.
    if (changed <= levels && !currentRecordOnly && previous >= 0) {
      MakeCurrent(table, previous);
      PrintBreakAreas(context, changed, stack);
      if (self->pageBreakLevel >= changed && !Cancelled()) {
        TakeAccumulatedSnapshot();
        PrintPageBreak(stack);
      }
      MakeCurrent(table, number);
    }
    if (Cancelled()) break;
    // c. Header levels.
    state->position = currentRecordOnly ? state->position : i;
    shell::LanguageErrorCode() = 0;
    if (changed <= levels || r.firstRecord)
      PrintHeaderLevels(context, r.firstRecord ? 1 : changed, stack);
    if (shell::LanguageErrorCode() != 0) RequestCancel();
    if (Cancelled()) break;
    // d. This record joins the running values (a new group's subtotals
    // start from it).
    TakeAccumulatedSnapshot();
    if (slots && !currentRecordOnly) ResetSubtotalsFromLevel(changed);
    AccumulateCurrentRecord();
    AccumulateSubtotals();
    CountRelatedSubformRecords(context, state->record);
    // e. The detail, again while a subform in a frame has records left.
    bool tooTall = false;
    bool again = false;
    do {
      again = false;
      tooTall =
          gSteps.printDetail(stack->levels[1].context, state->record, Rect{0, 0, 30000, 30000},
                             false, true, true, &again, table, 0, stack, false);
      // The methods chose another output form: it prints from here on.
      ReplaceChangedOutputForm(table, stack);
    } while (again && !Cancelled());
    // f. A detail taller than a page is followed by a page break.
    if (tooTall && i + 1 < count && !currentRecordOnly && !Cancelled()) PrintPageBreak(stack);
    // g. Keep this record's group values.
    r.accumulatedSnapshot.clear();
    r.firstRecord = false;
    if (slots && !currentRecordOnly) KeepLevelValues(table, levels);
    previous = number;
  }
  // R7. The last group's break areas.
  if (!currentRecordOnly) {
    UnloadCurrentRecord(table);
    if (previous >= 0 && MakeCurrent(table, previous) && !Cancelled() && slots)
      PrintBreakAreas(stack->levels[1].context, 0, stack);
    UnloadCurrentRecord(table);
    state->position = state->selectionCount;
  }
}

// R1 to R9: the pages of the run, on a claimed job with its dialogs done.
void PrintPages(SInt16 table, bool currentRecordOnly, VPrintingFormContext* context,
                PrintNestingStack* stack) {
  shell::taskuser* self = Self();
  // R1. The first page.
  GetPrintablePageRect(&stack->page, JobPrintRecord());
  StartPrintPage();
  SInt16 offsetH = 0, offsetV = 0;
  GetPrintPageOffsets(&offsetH, &offsetV);
  stack->pageHeight = SInt32(stack->page.bottom) - stack->page.top - offsetV;
  Position() = 0;
  CheckPrintBandError();
  if (Cancelled()) return;
  // R2. Level 1.
  auto takeHeights = [&] { TakeLevelHeights(stack); };
  PrintNestingLevel& level1 = stack->levels[1];
  level1.context = context;
  level1.table = table;
  GetPrintablePageRectAtOrigin(JobPrintRecord(), &level1.area);
  stack->levelCount = 1;
  takeHeights();
  // A page that cannot hold its header and what is kept for its footer
  // would break pages for ever: the run ends at once.
  if (SInt32(level1.headerHeight) + level1.bottomReserve >= stack->pageHeight) {
    RequestCancel();
    shell::ShowErrorMessage(kPrintErrorMessage, kErrBandsTallerThanPage);
    return;
  }
  TableState* state = GetTableState(table);
  const SInt32 savedPosition = state ? state->position : 0;
  if (state) state->position = kPositionBeforeRecords;
  // R3. The first header (its method may move the markers).
  PrintLevelBand(*stack, 1, context->HeaderBand(), kPrintHeaderEvent);
  takeHeights();
  if (state) state->position = savedPosition;
  if (Cancelled()) return;
  // R4. Break levels.
  gReportTable = table;
  gBreakRecordCount = SInt16(std::min<SInt32>(state ? state->selectionCount : 0, SInt32(0x7FFF)));
  const SInt16 criteria = state ? SInt16(std::min<size_t>(state->sortLevels.size(), 0x7FFF)) : 0;
  if (self->breakSetByLanguage) {
    if (self->breakLevelCount > criteria) self->breakLevelCount = criteria;
    if (self->breakLevelCount < 0) self->breakLevelCount = 0;
  } else {
    self->breakLevelCount = SInt16(std::max<SInt16>(criteria - 1, 0));
    ClearBreakLevels();
    ::ClearSortLevels(self->breakLevelCount);
    RegisterFormNames(context, table, false);
    RegisterFormNames(context, table, true);
    // The engine's own registration (a scanner installed for other forms).
    ::RegisterFormAccumulatedFields(table);
    ::RegisterFormSubtotalSlots(table);
  }
  SizeBreakLevels(self->breakLevelCount);
  // Registering may have brought subtotal slots.
  takeHeights();
  // R5 to R7 (the methods may replace the form: level 1's context is the
  // one in use from here on).
  stack->formCounter = OutputFormCounter(table);
  PrintRecords(table, currentRecordOnly, stack);
  context = stack->levels[1].context;
  // R8. The end band (break level 0's area) when no group is followed.
  if (!HasSubtotalSlots() && !Cancelled() && context->BreakCount() > 0) {
    TakeAccumulatedSnapshot();
    const PrintBand band = context->BreakBand(0);
    if (stack->pageHeight < SInt32(Position()) + band.Height()) PrintPageBreak(stack);
    self->currentBreakLevel = 0;
    if (!Cancelled()) PrintLevelBand(*stack, 1, band, kPrintBreakEvent);
  }
  // R9. The footer.
  if (!Cancelled()) PrintFooter(stack);
  ClearBreakLevels();
  ::ClearSortLevels(self->breakLevelCount);
}

}  // namespace

bool LoadOutputFormForPrinting(VPrintingFormContext* context, SInt16 table) {
  TableState* state = GetTableState(table);
  if (!context || !state) return false;
  language::TableFormRef* ref = language::TableOutputForm(*state);
  if (!ref || ref->formId == 0) return false;
  return context->LoadPrintForm(ref);
}

PrintSelectionSteps& CurrentPrintSelectionSteps() { return gSteps; }

bool MakePrintedRecordCurrent(SInt16 table, SInt32 number) {
  TableState* state = GetTableState(table);
  if (!state) return false;
  const UInt8 keep = state->keepRecord;
  state->keepRecord = 1;
  const OSErr err = GotoRecord(number, table);
  state->keepRecord = keep;
  return err == noErr && state->loaded;
}

void LoadOutputFormPrintSettings(const TableStructure* structure, SInt16 table) {
  TableState* state = GetTableState(table);
  const language::TableFormRef* ref = state ? language::TableOutputForm(*state) : nullptr;
  if (!ref || ref->formId == 0) return;
  const UInt8* entry = nullptr;
  if (language::FindFormById(structure, ref->formId, &entry) < 0 || !entry) return;
  const UInt8* classic = entry + kFormListEntryBlock;
  if (platform::ReadBE16(classic) == 0) return;
  LoadFormPrintSettings(classic, language::FormEntryId(entry));
}

void PrintSelectionWithForm(SInt16 table, bool noDialogs, bool keepCurrentSettings,
                            bool currentRecordOnly) {
  shell::taskuser* self = Self();
  TableStructure* structure = OpenTableStructures().Structure(table);
  if (!self || !structure) return;
  // 1.
  RefreshPrintablePageRect(JobPrintRecord());
  if (!self->breakSetByLanguage) self->pageBreakLevel = 0;
  self->printing = 1;
  self->cancelRequested = 0;
  ShowTableInWindowTitle(table);
  {
    const std::string name = OpenTableStructures().Name(table);
    Str255 pname = {UInt8(std::min<size_t>(name.size(), 255))};
    std::copy_n(name.begin(), pname[0], pname + 1);
    SetPrintJobNameBuffer(pname);
  }
  PrintNestingStack stack;
  TableState* state = GetTableState(table);
  // 2. A table without an output form prints nothing.
  VPrintingFormContext* context = nullptr;
  if (state && language::TableOutputForm(*state) &&
      language::TableOutputForm(*state)->formId != 0) {
    // 3. A page left open by an earlier page-by-page job ends first.
    if (self->printDocumentOpen && PrintJob().printingProcess != 0) {
      FinishPrintPage();
      EndPrintDocument();
      EndPrintJob();
    }
    context = new VPrintingFormContext(structure);
    if (gSteps.loadOutputForm(context, table)) {
      // 4.
      const SInt16 err = BeginPrintJob();
      if (err != noErr) {
        RequestCancel();
      } else {
        if (!keepCurrentSettings) {
          LoadOutputFormPrintSettings(structure, table);
          if (noDialogs) ValidatePrintRecord(JobPrintRecord());
        }
        // 5.
        const bool some = currentRecordOnly ? state->loaded != 0 : state->selectionCount > 0;
        if (some) {
          const bool accepted = noDialogs || (RunPageSetupDialog(JobPrintRecord()) &&
                                              RunPrintDialog(JobPrintRecord(), true));
          if (accepted) {
            // The first page opens the job's display (StartPrintPage).
            PrintPages(table, currentRecordOnly, context, &stack);
            if (stack.levels[1].context) context = stack.levels[1].context;
            FinishPrintPage();
            EndPrintDocument();
            ClosePrintJobDisplay();
          } else {
            RequestCancel();
          }
        }
        // Whatever ended the run, the printer is free again.
        if (Cancelled()) ClosePrintPicture();
        EndPrintJob();
      }
    } else {
      RequestCancel();
    }
    // 6.
    DeleteContext(&context);
  }
  // 7.
  self->currentBreakLevel = 0;
  ProcessOKValue() = Cancelled() ? 0 : 1;
  SetOKVariable();
  self->printing = 0;
  self->cancelRequested = 0;
  self->breakSetByLanguage = 0;
  self->printingFooter = 0;
  DisposePrintClip(&stack.clip);
}

void PrintPageBreak(PrintNestingStack* stack) {
  if (!stack) return;
  shell::taskuser* self = Self();
  // 1. The page's closing bands show the values up to the previous record.
  SwapAccumulatedSnapshot();
  // 2. The closing bands, innermost level first.
  for (SInt16 level = stack->levelCount; level >= 1 && !Cancelled(); --level) {
    PrintNestingLevel& l = stack->levels[level];
    PrintBand band;
    if ((!HasSubtotalSlots() || level != 1) && TopMostBreakBand(l.context, &band))
      PrintLevelBand(*stack, level, band, kPrintBreakEvent);
    if (level == 1 && !Cancelled()) PrintFooter(stack);
  }
  // 3. The next page, unless the page range ends here.
  const UInt32 last = LastPageOfRange();
  PrintIdleProc();
  if (UInt32(std::max<SInt16>(PrintJob().currentPage, 0)) >= last) {
    RequestCancel();
  } else {
    FinishPrintPage();
    CheckPrintBandError();
    if (!Cancelled()) {
      StartPrintPage();
      Position() = 0;
      CheckPrintBandError();
    }
  }
  // 4. The headers of every level on the new page.
  for (SInt16 level = 1; level <= stack->levelCount && !Cancelled(); ++level) {
    PrintNestingLevel& l = stack->levels[level];
    if (!l.context) continue;
    self->currentBreakLevel = 0;
    PrintLevelBand(*stack, level, l.context->HeaderBand(), kPrintHeaderEvent);
    PrintIdleProc();
  }
  SwapAccumulatedSnapshot();
}

void PrintBreakAreas(VPrintingFormContext* context, SInt16 lowestLevel, PrintNestingStack* stack) {
  shell::taskuser* self = Self();
  if (!context || !stack || context->BreakCount() <= 0) return;
  for (SInt16 level = self->breakLevelCount; level >= lowestLevel && !Cancelled(); --level) {
    self->currentBreakLevel = level;
    TakeAccumulatedSnapshot();
    const PrintBand band = context->BreakBand(level);
    if (stack->pageHeight - stack->footerReserve < SInt32(Position()) + band.Height())
      PrintPageBreak(stack);
    if (Cancelled()) break;
    self->currentBreakLevel = level;
    PrintLevelBand(*stack, 1, band, kPrintBreakEvent);
    PrintIdleProc();
  }
  self->currentBreakLevel = 0;
}

void PrintHeaderLevels(VPrintingFormContext* context, SInt16 firstLevel, PrintNestingStack* stack) {
  shell::taskuser* self = Self();
  if (!context || !stack) return;
  for (SInt16 level = std::max<SInt16>(firstLevel, 1);
       level <= self->breakLevelCount && !Cancelled(); ++level) {
    self->currentBreakLevel = level;
    TakeAccumulatedSnapshot();
    if (level > context->HeaderLevelCount()) continue;
    const PrintBand band = context->HeaderLevelBand(level);
    if (stack->pageHeight - stack->footerReserve < SInt32(Position()) + band.Height())
      PrintPageBreak(stack);
    if (Cancelled()) break;
    self->currentBreakLevel = level;
    PrintLevelBand(*stack, 1, band, kPrintHeaderEvent);
    PrintIdleProc();
  }
  self->currentBreakLevel = 0;
}

void CountRelatedSubformRecords(VPrintingFormContext* context, RecordBuffer*) {
  if (!context) return;
  for (forms::VFormObjectIterator it(context); Handle object = it.Current(); it.Next()) {
    if (!ShowsRelatedSelection(object)) continue;
    const SInt16 source = SubformSource(object);
    if (source < 0) {
      if (TableState* related = GetTableState(SInt16(-source))) related->position = 0;
    }
    // A subtable field's subrecords: its first one becomes current when
    // the subform prints (CurrentSubrecord makes it so on first use).
  }
}

void ShowTableInWindowTitle(SInt16 table) {
  shell::taskuser* self = Self();
  WindowRef window = shell::WindowList().mainWindow;
  if (!self || self->slot != 1 || !window) return;
  Str255 title = {0};
  GetIndString(title, kTitleStrings, kTitlePrefixItem);
  const std::string name = OpenTableStructures().Name(table);
  for (char c : name) {
    if (title[0] == 255) break;
    title[++title[0]] = UInt8(c);
  }
  Str255 shown = {0};
  GetWTitle(window, shown);
  if (std::equal(shown, shown + shown[0] + 1, title)) return;
  SetWTitle(window, title);
}

}  // namespace reports
