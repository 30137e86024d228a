// The general information items. Every value is read from its owner at
// display time: the process context and the engine's process globals of the
// running process (the list switches to the process it shows), the call
// chain, the break manager's low-memory count and the machine.

#include "debugger/watches/WatchInfoItems.h"

#include "debugger/AStack.h"
#include "debugger/ProcessDebugger.h"
#include "debugger/breaks/BreakManager.h"
#include "engine/data/records/TableState.h"
#include "framework/system/PStrings.h"
#include "framework/system/StringLists.h"
#include "language/core/DisplayTexts.h"
#include "language/core/Expressions.h"
#include "language/core/MethodFrame.h"
#include "language/core/RecordDeletion.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"
#include "language/core/WatchTexts.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/SystemInfo.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/TaskUser.h"

namespace debugger {

using language::AWatch;
using language::AWatchRows;
using language::MethodFrame;

namespace {

// Item numbers that AppendYesNo passes with language::kValueWordTexts; they must stay in step with
// the order of that list.
enum : SInt16 {
  kYesItem = 7,  // 'STR#' 50
  kNoItem = 8,
};

// Maps a watch type to its item number in kWatchInfoLabels. The two numberings do not run in
// parallel (kWatchInTransaction, 17, gives 4; kWatchAutoAller, 22, gives 7), so a new type needs
// its own case here. A type without one, such as kWatchDebug, gives 0; AWatchDebug picks its
// labels itself in its own GetLabel.
SInt16 InfoLabelIndex(SInt32 type) {
  switch (type) {
    case kWatchExecutionCycle: return 1;
    case kWatchStackSpace: return 2;
    case kWatchFreeMem: return 3;
    case kWatchInTransaction: return 4;
    case language::kWatchDefaultTable: return 6;
    case kWatchAutoAller: return 7;
    case kWatchAutoRetour: return 8;
    case kWatchSearchDestination: return 9;
    case kWatchTriggerLevel: return 10;
    case kWatchSearchLimit: return 12;
    case kWatchMinStackSpace: return 13;
    case kWatchMemoryLoad: return 14;
    default: return 0;
  }
}

// Adds to what the text already holds, so the caller sets the length byte to 0 first.
void AppendYesNo(StringPtr text, SInt16 size, bool yes) {
  language::AppendWatchListText(text, size, language::kValueWordTexts, yes ? kYesItem : kNoItem);
}

// The size is formatted in a buffer of its own and then appended within the given size. The 64-bit
// count lets the machine's memory figures through uncut.
void AppendByteSize(StringPtr text, SInt16 size, SInt64 bytes) {
  Str255 shown;
  language::FormatByteSize(bytes, shown);
  language::AppendWatchText(text, size, shown);
}

// The memory load text of a number of low-memory events.
SInt16 MemoryLoadItem(SInt32 events) {
  // The limits are tested in rising order, so each line sees only what the ones above let through:
  // 0 or 1 events give item 1, 5 give 2, 6 give 3 and 21 give 4.
  if (events <= 1) return 1;
  if (events <= 5) return 2;
  if (events <= 20) return 3;
  return 4;
}

}  // namespace

// The label depends on the type alone; the frame and the flags play no part.
void AWatchInfoItem::GetLabel(StringPtr text, SInt16 size, MethodFrame*, SInt32) {
  text[0] = 0;
  language::AppendWatchListText(text, size, kWatchInfoLabels, InfoLabelIndex(Type()));
}

// The type picks the one source to read. Clearing the text first makes each early way out an empty
// value: no frame, no call chain, a destination code not listed, or a type without a case.
void AWatchInfoItem::GetValueText(StringPtr text, SInt16 size, MethodFrame* frame, SInt32) {
  text[0] = 0;
  // May be null; the transaction case checks for it before reading the record.
  shell::taskuser* process = shell::CurrentProcessRecord();
  const EngineProcessGlobals& engine = GetEngineProcessGlobals();
  switch (Type()) {
    case kWatchExecutionCycle:
      // Without a frame, or with event code 0, the value stays empty. Event code 4 would take item
      // 5 of the list.
      if (frame != nullptr && frame->formEvent != 0)
        language::AppendWatchListText(text, size, kWatchExecutionCycles,
                                      SInt16(frame->formEvent + 1));
      break;
    case kWatchInTransaction:
      // Without a current process the answer is No, not an empty value.
      AppendYesNo(text, size, process != nullptr && process->inTransaction != 0);
      break;
    case kWatchStackSpace: AppendByteSize(text, size, shell::GetProcessStackSpace()); break;
    case kWatchMinStackSpace: {
      // A negative lowest reading counts as no reading and leaves the value empty, while 0 is
      // shown as a size.
      const AStack* chain = RunningCallChain();
      if (chain != nullptr && chain->LowestFreeStack() >= 0)
        AppendByteSize(text, size, chain->LowestFreeStack());
      break;
    }
    case kWatchFreeMem: AppendByteSize(text, size, FreeMem()); break;
    case kWatchAutoAller: AppendYesNo(text, size, engine.allManyToOneAutomatic); break;
    case kWatchAutoRetour: AppendYesNo(text, size, engine.allOneToManyAutomatic); break;
    case kWatchSearchLimit: language::AppendWatchNumber(text, size, engine.queryLimit); break;
    case kWatchTriggerLevel:
      language::AppendWatchNumber(text, size, language::CurrentTriggerDepth());
      break;
    case kWatchMemoryLoad: {
      const ABreakManager* manager = BreakManager();
      // Without a break manager the count is 0, which MemoryLoadItem turns into the first load
      // text.
      const SInt32 events = manager != nullptr ? manager->LowMemoryEventsBefore(TickCount()) : 0;
      language::AppendWatchListText(text, size, kWatchMemoryLoads, MemoryLoadItem(events));
      break;
    }
    case kWatchSearchDestination: {
      const UInt8* name = engine.queryDestinationName;
      // The wording for the kind of destination goes in first and the name after it, since both
      // calls append. Code 0 has no name to add.
      switch (engine.queryDestination) {
        case 0:
          language::AppendWatchListText(text, size, language::kWatchTexts,
                                        language::kWatchDestSelectionItem);
          break;
        case 1:
        case 2:
          language::AppendWatchListText(text, size, language::kWatchTexts,
                                        engine.queryDestination == 1
                                            ? language::kWatchDestSetItem
                                            : language::kWatchDestNamedSelectionItem);
          language::AppendWatchText(text, size, name);
          break;
        case 3: {
          language::AppendWatchListText(text, size, language::kWatchTexts,
                                        language::kWatchDestVariableItem);
          // The variable is read as a VariableRef only under destination code 3, here and in
          // NewDestinationItem. When it is null, the wording stands without a name.
          const auto* ref = static_cast<const VariableRef*>(engine.queryDestinationVariable);
          if (ref == nullptr) break;
          // Scope 1, a process variable, matches neither test and so shows its bare name.
          if (ref->scope == 0 || ref->scope == 3)
            language::AppendWatchSymbol(text, size, language::kWatchSymbolLocal);
          else if (ref->scope == 2)
            language::AppendWatchSymbol(text, size, language::kWatchSymbolInterprocess);
          language::AppendWatchText(text, size, ref->name);
          break;
        }
        default: break;
      }
      break;
    }
    default: break;
  }
}

// ---- Memory.

void AWatchDebug::GetLabel(StringPtr text, SInt16 size, MethodFrame*, SInt32) {
  text[0] = 0;
  // Index 1 takes label 20; every other index, also one whose value is "N/A", takes 19.
  language::AppendWatchListText(text, size, kWatchInfoLabels, index_ == 1 ? 20 : 19);
}

void AWatchDebug::GetValueText(StringPtr text, SInt16 size, MethodFrame*, SInt32) {
  text[0] = 0;
  if (index_ == 0) {
    AppendByteSize(text, size, SInt64(platform::PhysicalMemoryBytes()));
  } else if (index_ == 1) {
    AppendByteSize(text, size, SInt64(platform::LockedMemoryBytes()));
  } else {
    // A Pascal string written out by hand: the length byte 3, then the three characters.
    const Str255 none = {3, 'N', '/', 'A'};
    language::AppendWatchText(text, size, none);
  }
}

// ---- The default table.

AWatch* AWatchDefaultTable::NewInstance() const {
  // The constructor takes no element indexes, so they are carried over by hand; without that a
  // duplicate would lose its place. The caller owns the copy.
  auto* copy = new AWatchDefaultTable;
  copy->SetElementIndex(GetElementIndex());
  copy->SetElementIndex2(GetElementIndex2());
  return copy;
}

// Describes the table as a field pointer with field number 0. The result is cleared first, so the
// early return hands back an empty value.
void AWatchDefaultTable::GetRawValue(LangValue* out, MethodFrame*) {
  *out = LangValue{};
  const shell::taskuser* process = shell::CurrentProcessRecord();
  if (process == nullptr || process->defaultTable <= 0) return;
  language::PointerTarget target;
  target.kind = language::kFieldPointerKind;
  target.field.table = process->defaultTable;
  target.field.field = 0;
  // If the pointer cannot be stored, the result is cleared again, dropping whatever the attempt
  // left in it.
  if (!SetPointerValueRecord(out, language::MakePointerRecord(target))) *out = LangValue{};
}

void AWatchDefaultTable::GetName(StringPtr text, SInt16 size, MethodFrame*) {
  text[0] = 0;
  language::AppendWatchListText(text, size, kWatchInfoLabels,
                                InfoLabelIndex(language::kWatchDefaultTable));
}

// ---- The query destination.

AWatch* AWatchSearchDestination::NewDestinationItem() const {
  const EngineProcessGlobals& engine = GetEngineProcessGlobals();
  const UInt8* name = engine.queryDestinationName;
  // Sets and named selections are found by name, variables by scope and name. The result is null
  // for the current selection, a missing variable or a scope other than 0, 1 and 2, so OnExpand
  // tests it. The caller owns the item.
  switch (engine.queryDestination) {
    case 1: return new language::AWatchSet(name);
    case 2: return new language::AWatchNamedSelection(name);
    case 3: {
      const auto* ref = static_cast<const VariableRef*>(engine.queryDestinationVariable);
      if (ref == nullptr) return nullptr;
      if (ref->scope == 2)
        return new language::AWatchVariable(language::kWatchInterprocessVariable, ref->name);
      if (ref->scope == 1)
        return new language::AWatchVariable(language::kWatchProcessVariable, ref->name);
      if (ref->scope == 0) return new language::AWatchLocalVariable(ref->name);
      return nullptr;
    }
    default: return nullptr;
  }
}

// Only adds the flag, judging by the destination code; no child item is made for it.
void AWatchSearchDestination::FillRow(language::WatchRow* row, MethodFrame*) {
  if (GetEngineProcessGlobals().queryDestination != 0) row->flags |= language::kWatchRowHasChildren;
}

// Nothing is built in advance: OnExpand inserts the child, so it names the destination as it
// stands when the row opens.
void AWatchSearchDestination::BuildChildren(AWatchRows*, SInt32) {}

// The item is deleted straight after the insertion, so this relies on InsertRow not keeping the
// pointer itself.
void AWatchSearchDestination::OnExpand(AWatchRows* view, SInt32 row) {
  AWatch* item = NewDestinationItem();
  if (item == nullptr) return;
  view->InsertRow(row, -1, item);
  delete item;
}

void AWatchSearchDestination::OnCollapse(AWatchRows* view, SInt32 row) {
  view->DeleteChildren(row);
}

// The destination can change between two displays, so the child mark is worked out again while the
// row's other flags are kept. An open row is emptied before OnExpand runs; otherwise each refresh
// would add one more child.
bool AWatchSearchDestination::Refresh(AWatchRows* view, SInt32 row, bool) {
  const bool hasChild = GetEngineProcessGlobals().queryDestination != 0;
  const UInt32 flags = view->GetRowFlags(row) & ~language::kWatchRowHasChildren;
  view->SetRowFlags(row, hasChild ? flags | language::kWatchRowHasChildren : flags);
  if (view->IsExpanded(row)) {
    view->DeleteChildren(row);
    OnExpand(view, row);
  }
  return false;
}

// The order here is the order of the rows. Free memory and memory load have classes but are not
// among these twelve items.
std::vector<AWatch*> NewGeneralInformationItems() {
  return {new AWatchDefaultTable,      new AWatchExecutionCycle, new AWatchInTransaction,
          new AWatchStackSpace,        new AWatchMinStackSpace,  new AWatchDebug(0),
          new AWatchDebug(1),          new AWatchAutoAller,      new AWatchAutoRetour,
          new AWatchSearchDestination, new AWatchSearchLimit,    new AWatchTriggerLevel};
}

}  // namespace debugger
