// The category nodes and what each lists. The rebuilt nodes read the live
// state every time (variable tables, the semaphore list, the set and named
// selection lists, the process table, the constants' resources) and keep
// only a count, a table or a frame to compare with at the next refresh, never
// to follow.

#include "debugger/watches/AWatchCategory.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "debugger/AStack.h"
#include "debugger/ProcessDebugger.h"
#include "debugger/watches/AWatchActivityItems.h"
#include "debugger/watches/WatchInfoItems.h"
#include "engine/data/base/EngineYield.h"
#include "engine/index/namedsel/NamedSelection.h"
#include "engine/index/sets/NamedSet.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/PStrings.h"
#include "framework/system/StringLists.h"
#include "framework/system/VStreamVIT.h"
#include "language/core/LineInterpreter.h"
#include "language/core/MethodFrame.h"
#include "language/core/MethodResources.h"
#include "language/core/TokenizedCode.h"
#include "language/core/VQ7Variables.h"
#include "language/core/VariableAccess.h"
#include "language/core/WatchTexts.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ApplicationConstants.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessTable.h"
#include "shell/Semaphores.h"

namespace debugger {

using language::AWatch;
using language::AWatchRows;
using language::MethodFrame;

namespace {

// Lists the child rows of the watch window's grouping nodes from whatever the running program
// holds at that moment. By default, expanding a node calls RebuildChildren, which makes an item
// per entry and passes it to AddChild, while Refresh asks ContentChanged and, on a yes, deletes
// the rows before building them again. The rebuilding methods store the count, table or frame they
// listed and ContentChanged tests against it, so the two must measure the same thing. Items are
// locals or are freed right after insertion, so the pointer handed to the view is good for that
// call alone.
constexpr SInt16 kMostObjectNameLength = 80;

// The running process's variable table of a kind (3 interprocess, 4
// process).
VQ7Variables* CategoryVariableTable(SInt32 kind) {
  // Kinds other than interprocess all get the process table. The result can be null, which the
  // callers count as zero entries.
  return kind == kWatchKindInterprocess ? ::InterprocessVariableTable() : ::ProcessVariableTable();
}

// The name of a variable table's entry.
void EntryName(Handle entry, StringPtr name) {
  // Emptied first, so a null entry or one too short to hold a header yields an empty name instead
  // of stale bytes.
  name[0] = 0;
  if (entry == nullptr || GetHandleSize(entry) < Size(sizeof(VariableEntryHeader))) return;
  const auto* header = reinterpret_cast<const VariableEntryHeader*>(*entry);
  CopyPString(header->name, name, 32);
}

// The set names of a list, newest first as the list keeps them.
std::vector<std::string> SetNames(SInt16 process) {
  std::vector<std::string> names;
  for (Handle set : NamedSetList(process)) {
    // The size test comes before the name is read, since a block shorter than the fixed head would
    // be read past its end.
    if (set == nullptr || GetHandleSize(set) < kNamedSetHeadSize) continue;
    const UInt8* name = reinterpret_cast<const UInt8*>(*set) + kNamedSetName;
    // The name is a length byte followed by its characters, hence name + 1. The length is capped
    // at 80: a length byte of 200 would still copy 80 characters.
    names.emplace_back(reinterpret_cast<const char*>(name + 1),
                       std::min<UInt8>(name[0], kMostObjectNameLength));
  }
  return names;
}

std::vector<std::string> SelectionNames(SInt16 process) {
  std::vector<std::string> names;
  for (const auto& selection : NamedSelectionList(process))
    if (selection) names.push_back(selection->name.substr(0, kMostObjectNameLength));
  return names;
}

// The names shown: the shared list's without the hidden ones, then the
// process's.
std::vector<std::string> ShownNames(const std::vector<std::string>& shared,
                                    const std::vector<std::string>& own) {
  // The hidden-name test covers the shared names alone; the process's own are added untested.
  // Nothing removes duplicates, so a name present in both lists appears twice, the shared one
  // first.
  std::vector<std::string> shown;
  for (const std::string& name : shared) {
    Str255 p;
    MakePString(name.data(), p, SInt16(name.size()));
    if (!IsHiddenSharedName(p)) shown.push_back(name);
  }
  shown.insert(shown.end(), own.begin(), own.end());
  return shown;
}

void PString(const std::string& text, StringPtr out) {
  // Cut to 255 because the length of a Pascal string has to fit in one byte.
  MakePString(text.data(), out, SInt16(std::min<size_t>(text.size(), 255)));
}

}  // namespace

// Tells whether a name ends in a dot and a plainly written whole number. "Set.12" has its dot at 4
// and two digits after it, so it is hidden; "Set.b", "Set." and "Set" are not.
bool IsHiddenSharedName(ConstStr255Param name) {
  SInt16 dot = 0;
  // Searched from the end, so the last dot decides: "a.1.5" is judged by its "5". Characters start
  // at index 1, which leaves 0 free to mean that no dot was found.
  for (SInt16 i = name[0]; i >= 1; --i)
    if (name[i] == '.') {
      dot = i;
      break;
    }
  if (dot == 0 || dot == name[0]) return false;
  // The text after the dot must be exactly the decimal form of a number.
  SInt16 i = SInt16(dot + 1);
  if (name[i] == '-') ++i;
  // Catches a lone minus sign after the dot, as in "a.-", which would otherwise pass with no
  // digits at all.
  if (i > name[0]) return false;
  // A single "0" at the end of the name is still accepted, since i then equals the length.
  if (name[i] == '0' && i < name[0]) return false;         // "07" is not how 7 is written
  if (name[i] == '0' && name[i - 1] == '-') return false;  // nor "-0"
  SInt16 digits = 0;
  for (; i <= name[0]; ++i, ++digits)
    if (name[i] < '0' || name[i] > '9') return false;
  // Ten digits, as in 2147483647, is the longest form accepted; an eleventh makes the name an
  // ordinary one that is shown.
  return digits <= 10;
}

// ---- The base.

bool AWatchCategory::IsSameKind(const AWatch* other) const {
  // The cast gives null for a null pointer as well as for an item that is not a category, so both
  // compare as different.
  const auto* c = dynamic_cast<const AWatchCategory*>(other);
  return c != nullptr && c->Type() == Type() && c->kind_ == kind_;
}

// Gives a one-based index into the label list, with 0 meaning no label. Activity kinds are shifted
// to start at 14, so the first takes label 14 and the next 15.
SInt16 AWatchCategory::LabelIndex() const {
  if (kind_ >= kWatchKindLineObjects && kind_ <= kWatchKindConstants) return SInt16(kind_);
  if (kind_ >= kWatchKindFirstActivity && kind_ <= kWatchKindLastActivity)
    return SInt16(kind_ - kWatchKindFirstActivity + 14);
  return 0;
}

void AWatchCategory::GetLabel(StringPtr text, SInt16 size, MethodFrame*, SInt32) {
  text[0] = 0;
  const SInt16 index = LabelIndex();
  if (index == 0) {
    const Str255 unknown = {2, '?', '?'};
    language::AppendWatchText(text, size, unknown);
    return;
  }
  language::AppendWatchListText(text, size, kWatchCategoryLabels, index);
}

SInt16 AWatchCategory::GetIconId() const {
  switch (kind_) {
    case kWatchKindLineObjects: return language::kWatchIconLineObjects;
    case kWatchKindVariables:
    case kWatchKindInterprocess:
    case kWatchKindProcessVariables:
    case kWatchKindLocals:
    case kWatchKindParameters: return language::kWatchIconVariable;
    case kWatchKindTables: return language::kWatchIconField;
    case kWatchKindSemaphores: return language::kWatchIconSemaphore;
    case kWatchKindSets: return language::kWatchIconSet;
    case kWatchKindProcesses: return language::kWatchIconProcess;
    case kWatchKindNamedSelections: return language::kWatchIconNamedSelection;
    case kWatchKindConstants: return language::kWatchIconConstants;
    default: return language::kWatchIconStatistic;
  }
}

// Goes through the virtual GetLabel, so a subclass with its own label text, such as AWC_Category,
// needs no FillRow of its own.
void AWatchCategory::FillRow(language::WatchRow* row, MethodFrame* frame) {
  GetLabel(row->label, 256, frame, 0);
  row->hasLabel = true;
  row->closedIcon = row->openIcon = GetIconId();
  // Set before any child exists, so the row counts as having children even if its list turns out
  // empty. The flags are added to those already there.
  row->flags |= language::kWatchRowHasChildren | language::kWatchRowCategory;
}

// The rows have to go because OnExpand inserts a full new set without deleting anything; leaving
// them would double the list at the next expansion.
void AWatchCategory::OnCollapse(AWatchRows* view, SInt32 row) { view->DeleteChildren(row); }

void AWatchCategory::OnExpand(AWatchRows* view, SInt32 row) { RebuildChildren(view, row); }

void AWatchCategory::RebuildChildren(AWatchRows*, SInt32) {}

// The default makes Refresh leave the rows as they are; a node whose list can change has to
// override it.
bool AWatchCategory::ContentChanged(AWatchRows*, bool) { return false; }

// A collapsed node is skipped without asking ContentChanged, as expanding it builds the list anew.
// The result comes from WalkChildren, which a subclass may answer regardless of the change, as
// AWC_Category does with a constant true.
bool AWatchCategory::Refresh(AWatchRows* view, SInt32 row, bool rebuild) {
  if (!view->IsExpanded(row)) return false;
  const bool changed = ContentChanged(view, rebuild);
  if (changed) {
    view->DeleteChildren(row);
    RebuildChildren(view, row);
  }
  return WalkChildren(changed);
}

// Appends one row and moves *after on to it, so successive calls keep their order; callers start
// with -1 for the first place. A refused insertion leaves *after at the last good row, so the next
// item still lands behind it. The item stays the caller's to free.
void AWatchCategory::AddChild(AWatchRows* view, SInt32 row, SInt32* after, AWatch* item) {
  if (item == nullptr) return;
  const SInt32 inserted = view->InsertRow(row, *after, item);
  if (inserted >= 0) *after = inserted;
}

SInt32 AWatchCategory::SaveToStreamVIT(VStreamVIT* stream) { return stream->PutLong(&kind_); }

// Reads nothing, because the kind is a constructor argument: the value SaveToStreamVIT wrote must
// be taken off the stream before the node can be created.
SInt32 AWatchCategory::LoadFromStreamVIT(VStreamVIT*, OSType) { return 0; }

// ---- Line objects.

AWatch* AWatchLineObjects::NewInstance() const { return new AWatchLineObjects; }

void AWatchLineObjects::RebuildChildren(AWatchRows* view, SInt32 row) {
  MethodFrame* frame = view->Frame();
  AStack* chain = RunningCallChain();
  AStackEntry entry;
  // The order of the tests matters: entry is filled by the lookup, so entry.run may be read only
  // once that has succeeded. If any test fails, the node stays empty.
  if (frame == nullptr || chain == nullptr || !chain->FindEntryByFrame(frame, &entry) ||
      entry.run == nullptr || entry.run->code == nullptr)
    return;
  const language::MethodRunState* run = entry.run;
  // The count may be stored negative, and its magnitude is what matters: -12 means 12 lines.
  const SInt16 count = run->lineCount < 0 ? SInt16(-run->lineCount) : run->lineCount;
  // A second bound, taken from the handles the block really has room for, so a line count larger
  // than the array cannot lead past its end.
  const Size stored = GetHandleSize(run->code) / Size(sizeof(Handle));
  std::vector<AWatch*> collected;
  for (SInt16 line = SInt16(run->currentLine - 1); line <= run->currentLine; ++line) {
    if (line < 1 || line > count || line > stored) continue;
    Handle code = language::MethodLines(run->code)[line - 1];
    if (code == nullptr) continue;
    SInt16 pos = 0;
    for (;;) {
      language::CodeToken token;
      // Moves pos past the token it returns, so the loop ends only on the end-of-line token.
      language::NextToken(code, &token, &pos);
      if (language::TokenKind(token.bytes) == language::kTokEndOfLine) break;
      AWatch* item = language::NewWatchFromToken(frame->defaultTable, token.bytes);
      if (item == nullptr) continue;
      // An object named several times in the two lines gets one row, at its first mention. The
      // repeat was allocated for this loop and is freed here.
      const bool known = std::any_of(collected.begin(), collected.end(),
                                     [item](AWatch* seen) { return seen->IsSameKind(item); });
      if (known) {
        delete item;
        continue;
      }
      collected.push_back(item);
    }
  }
  // Inserted last to first, each as the first child: they show in the order
  // the lines name them.
  for (auto it = collected.rbegin(); it != collected.rend(); ++it) {
    view->InsertRow(row, -1, *it);
    delete *it;
  }
}

// ---- The variables node.

AWatch* AWatchVariables::NewInstance() const { return new AWatchVariables; }

// The two variable tables are listed even with no method running; locals, parameters and the self
// item depend on a frame and are left out without one.
void AWatchVariables::BuildChildren(AWatchRows* view, SInt32 row) {
  SInt32 after = -1;
  AWatchVarTable interprocess(kWatchKindInterprocess);
  AddChild(view, row, &after, &interprocess);
  AWatchVarTable process(kWatchKindProcessVariables);
  AddChild(view, row, &after, &process);
  if (view->Frame() == nullptr) return;
  AWatchVarLocals locals;
  AddChild(view, row, &after, &locals);
  AWatchVarParam parameters;
  AddChild(view, row, &after, &parameters);
  language::AWatchSelf self;
  AddChild(view, row, &after, &self);
}

// Unlike the base, keeps the child rows and just closes those that are open, so this node's fixed
// children survive a collapse.
void AWatchVariables::OnCollapse(AWatchRows* view, SInt32 row) {
  for (SInt32 child = view->FirstChild(row); child >= 0; child = view->NextSibling(child))
    if (view->IsExpanded(child)) view->SetExpanded(child, false);
}

// ---- Interprocess and process variables.

AWatch* AWatchVarTable::NewInstance() const { return new AWatchVarTable(Kind()); }

void AWatchVarTable::RebuildChildren(AWatchRows* view, SInt32 row) {
  VQ7Variables* table = CategoryVariableTable(Kind());
  // A missing table counts as 0, which also keeps the loop below from touching the null pointer.
  // Entries are numbered from 1.
  lastCount_ = table != nullptr ? table->Count() : 0;
  SInt32 after = -1;
  for (SInt32 n = 1; n <= lastCount_; ++n) {
    Str255 name;
    EntryName(table->EntryAt(n), name);
    language::AWatchVariable item(Kind() == kWatchKindInterprocess
                                      ? language::kWatchInterprocessVariable
                                      : language::kWatchProcessVariable,
                                  name);
    item.Resolve();
    AddChild(view, row, &after, &item);
  }
}

// Compares the number of entries alone and ignores the rebuild argument; a new value in an
// existing variable does not rebuild the list.
bool AWatchVarTable::ContentChanged(AWatchRows*, bool) {
  VQ7Variables* table = CategoryVariableTable(Kind());
  return (table != nullptr ? table->Count() : 0) != lastCount_;
}

// ---- Locals.

AWatch* AWatchVarLocals::NewInstance() const { return new AWatchVarLocals; }

void AWatchVarLocals::RebuildChildren(AWatchRows* view, SInt32 row) {
  MethodFrame* frame = view->Frame();
  auto* table = static_cast<VQ7Variables*>(frame != nullptr ? FindLocalsForFrame(frame) : nullptr);
  lastTable_ = table;
  lastCount_ = table != nullptr ? table->Count() : 0;
  SInt32 after = -1;
  for (SInt32 n = 1; n <= lastCount_; ++n) {
    Str255 name;
    EntryName(table->EntryAt(n), name);
    // Names of 32 characters or more are replaced by an empty one, so the item is built from at
    // most 31.
    if (name[0] >= 32) name[0] = 0;
    language::AWatchLocalVariable item(name);
    AddChild(view, row, &after, &item);
  }
}

bool AWatchVarLocals::ContentChanged(AWatchRows* view, bool rebuild) {
  MethodFrame* frame = view->Frame();
  auto* table = static_cast<VQ7Variables*>(frame != nullptr ? FindLocalsForFrame(frame) : nullptr);
  // The table is compared as well as the count: moving from a method with three locals to another
  // with three leaves the count equal, but the rows belong to the old frame.
  return rebuild || table != lastTable_ || (table != nullptr ? table->Count() : 0) != lastCount_;
}

// ---- Parameters.

AWatch* AWatchVarParam::NewInstance() const { return new AWatchVarParam; }

void AWatchVarParam::RebuildChildren(AWatchRows* view, SInt32 row) {
  MethodFrame* frame = view->Frame();
  // Stored before the null test, so that a refresh with still no frame finds nothing changed.
  lastFrame_ = frame;
  if (frame == nullptr) return;
  SInt32 after = -1;
  // Starts at 0 and includes the count itself: two parameters give rows 0, 1 and 2. A negative
  // count is treated as 0 and still gives row 0.
  for (SInt16 n = 0; n <= std::max<SInt16>(frame->parameterCount, 0); ++n) {
    language::AWatchParameter item(n);
    AddChild(view, row, &after, &item);
  }
}

bool AWatchVarParam::ContentChanged(AWatchRows* view, bool rebuild) {
  return rebuild || view->Frame() != lastFrame_;
}

// ---- Tables.

AWatch* AWatchFields::NewInstance() const { return new AWatchFields; }

void AWatchFields::RebuildChildren(AWatchRows* view, SInt32 row) {
  TableStructureList& tables = OpenTableStructures();
  std::vector<SInt16> order;
  for (SInt16 t = 1; t <= tables.Count(); ++t) order.push_back(t);
  // Sorts table numbers rather than tables, so each item keeps its true number: with 1 named "Zoo"
  // and 2 named "Art", the order is 2, 1. Equal names stay in number order.
  if (view->SortsByName())
    std::stable_sort(order.begin(), order.end(),
                     [&tables](SInt16 a, SInt16 b) { return tables.Name(a) < tables.Name(b); });
  lastCount_ = SInt32(order.size());
  SInt32 after = -1;
  for (SInt16 t : order) {
    language::AWatchFile item(t);
    AddChild(view, row, &after, &item);
  }
}

// ---- Semaphores, sets, processes, named selections.

AWatch* AWatchCountedList::NewInstance() const { return new AWatchCountedList(Kind()); }

// Serves both RebuildChildren and ContentChanged, so the stored and the fresh count are always
// made the same way. For sets and named selections it is the shared list plus the process's.
SInt32 AWatchCountedList::CurrentCount() const {
  // The sets and named selections of a process are listed under its
  // engine number, the shared ones under 0.
  const SInt16 process = EngineProcessNumber();
  switch (Kind()) {
    case kWatchKindSemaphores: return SInt32(shell::SemaphoreList().semaphores.size());
    case kWatchKindSets: return SInt32(NamedSetList(0).size() + NamedSetList(process).size());
    case kWatchKindProcesses: return shell::GetProcessCount();
    case kWatchKindNamedSelections:
      return SInt32(NamedSelectionList(0).size() + NamedSelectionList(process).size());
    default: return 0;
  }
}

bool AWatchCountedList::ContentChanged(AWatchRows*, bool) { return CurrentCount() != lastCount_; }

void AWatchCountedList::RebuildChildren(AWatchRows* view, SInt32 row) {
  // The count compared at the next refresh is the lists' whole count, the
  // hidden shared names included, so a list that did not change is not
  // rebuilt at every refresh.
  lastCount_ = CurrentCount();
  const SInt16 process = EngineProcessNumber();
  SInt32 after = -1;
  Str255 name;
  switch (Kind()) {
    case kWatchKindSemaphores:
      for (const shell::Semaphore& semaphore : shell::SemaphoreList().semaphores) {
        PString(semaphore.name, name);
        language::AWatchSemaphore item(name);
        AddChild(view, row, &after, &item);
      }
      break;
    case kWatchKindSets:
      for (const std::string& shown : ShownNames(SetNames(0), SetNames(process))) {
        PString(shown, name);
        language::AWatchSet item(name);
        AddChild(view, row, &after, &item);
      }
      break;
    case kWatchKindNamedSelections:
      for (const std::string& shown : ShownNames(SelectionNames(0), SelectionNames(process))) {
        PString(shown, name);
        language::AWatchNamedSelection item(name);
        AddChild(view, row, &after, &item);
      }
      break;
    case kWatchKindProcesses:
      // Processes are numbered from 1, and the count stored above is the loop's bound, so it has
      // to be set before this point.
      for (SInt16 n = 1; n <= lastCount_; ++n) {
        language::AWatchProcess item(n);
        AddChild(view, row, &after, &item);
      }
      break;
    default: break;
  }
}

// ---- Constants.

AWatch* AWatchConstants::NewInstance() const { return new AWatchConstants; }

void AWatchConstants::RebuildChildren(AWatchRows* view, SInt32 row) {
  // The current resource file is global state, so it is remembered here and put back before any
  // row is inserted.
  const SInt16 saved = CurResFile();
  const SInt16 appFile = shell::AppGlobals().applicationResFile;
  if (appFile > 0) UseResFile(appFile);
  // Only the ids and names are wanted: the lists' data stay on disk.
  SetResLoad(false);
  std::vector<std::pair<SInt16, std::vector<UInt8>>> groups;
  // Resource indexes start at 1, and the first null marks the end of the list.
  for (SInt16 index = 1;; ++index) {
    Handle list = GetIndResource(shell::kConstantsResType, index);
    if (list == nullptr) break;
    SInt16 id = 0;
    ResType type = 0;
    Str255 name;
    GetResInfo(list, &id, &type, name);
    // Copies the length byte along with the characters, hence the + 1, so the data can later be
    // passed on as a Pascal string.
    groups.emplace_back(id, std::vector<UInt8>(name, name + name[0] + 1));
  }
  // Loading must be switched on again before anything else asks for a resource, or it would get
  // handles without data. That is why the rows are made from the collected groups after the loop
  // and not inside it.
  SetResLoad(true);
  UseResFile(saved);
  lastCount_ = SInt32(groups.size());
  SInt32 after = -1;
  for (const auto& [id, name] : groups) {
    language::AWatchConstantGroup item(id, name.data());
    AddChild(view, row, &after, &item);
  }
}

// ---- General information.

AWatch* AWatchInfoCategory::NewInstance() const { return new AWatchInfoCategory(Kind()); }

void AWatchInfoCategory::BuildChildren(AWatchRows* view, SInt32 row) {
  SInt32 after = -1;
  // Both functions hand over newly allocated items that belong to this loop, so each is deleted
  // once AddChild has returned, whether or not a row was inserted.
  for (AWatch* item : Kind() == kWatchKindInformation ? NewGeneralInformationItems()
                                                      : NewServerActivityItems(Kind())) {
    AddChild(view, row, &after, item);
    delete item;
  }
}

}  // namespace debugger
