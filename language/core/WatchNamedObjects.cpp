// The watch items of named objects outside the language's variables: sets
// and named selections with their counts, semaphores with their holders,
// processes with their processor time and state, and the groups of the
// language's constants. Each finds its object by name or number at every
// display, so an object that went shows as empty, never as freed memory.

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/index/namedsel/NamedSelection.h"
#include "engine/index/sets/NamedSet.h"
#include "framework/system/PStrings.h"
#include "framework/system/VStreamVIT.h"
#include "language/core/WatchItems.h"
#include "language/core/WatchTexts.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ApplicationConstants.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessControl.h"
#include "shell/Semaphores.h"
#include "shell/TaskUser.h"

namespace language {

namespace {

// Lets a watch list show objects outside the method's variables, each item working from a key: a
// name, a process number, or a resource id with a name. IsSameKind compares the key, NewInstance
// copies it and the stream methods save and restore it, while GetValueText takes it to the engine
// or the shell and builds the answer piece by piece in the caller's Pascal string. Groups of
// constants offer child rows instead, which OnExpand makes and OnCollapse drops.
constexpr SInt16 kWatchObjectNameLength = 80;

// The name of process n, empty when it has none.
void AppendWatchProcessName(StringPtr text, SInt16 size, SInt16 n) {
  // Null means no such process, and the text is left as it was. Otherwise the first byte of the
  // name is its length, and at most 31 characters are taken.
  const shell::taskuser* context = shell::GetProcessContext(n);
  if (context == nullptr) return;
  Str255 name;
  MakePString(context->name + 1, name, std::min<SInt16>(context->name[0], 31));
  AppendWatchText(text, size, name);
}

// The handle of a 'Q7K#' list, looked for from the application's file.
Handle WatchConstantsList(SInt16 id) {
  // GetResource searches from the current resource file, so the application's file is made current
  // for the call and the saved one put back, found or not. The handle belongs to the Resource
  // Manager, so callers must not dispose of it.
  const SInt16 saved = CurResFile();
  const SInt16 appFile = shell::AppGlobals().applicationResFile;
  if (appFile > 0) UseResFile(appFile);
  Handle list = GetResource(shell::kConstantsResType, id);
  UseResFile(saved);
  return list;
}

}  // namespace

// ---- Sets.

AWatchSet::AWatchSet(ConstStr255Param name) : AWatch(kWatchSet) {
  CopyPString(name, name_, sizeof name_);
}

bool AWatchSet::IsSameKind(const AWatch* other) const {
  // The cast gives null for an item of another class, so a set and a named selection of the same
  // name stay different items.
  const auto* s = dynamic_cast<const AWatchSet*>(other);
  return s != nullptr && ComparePStringsBinary(s->name_, name_) == 0;
}

AWatch* AWatchSet::NewInstance() const { return new AWatchSet(name_); }

void AWatchSet::GetLabel(StringPtr text, SInt16 size, MethodFrame*, SInt32) {
  CopyPString(name_, text, size);
}

void AWatchSet::GetValueText(StringPtr text, SInt16 size, MethodFrame*, SInt32) {
  text[0] = 0;
  // The set is looked up again at each call, since it may go between two displays. When it is
  // missing, count and table number are both 0, but the words and brackets are still added.
  Handle set = FindNamedSet(name_);
  AppendWatchNumber(text, size, set != nullptr ? CountRecordsInSet(name_) : 0);
  AppendWatchListText(text, size, kWatchTexts, kWatchRecordsInItem);
  AppendBracketedTableName(text, size, set != nullptr ? NamedSetTable(set) : 0);
}

SInt32 AWatchSet::SaveToStreamVIT(VStreamVIT* stream) { return WriteWatchText(stream, name_); }

SInt32 AWatchSet::LoadFromStreamVIT(VStreamVIT* stream, OSType) {
  return ReadWatchText(stream, name_, kWatchObjectNameLength);
}

// ---- Named selections.

AWatchNamedSelection::AWatchNamedSelection(ConstStr255Param name) : AWatch(kWatchNamedSelection) {
  CopyPString(name, name_, sizeof name_);
}

bool AWatchNamedSelection::IsSameKind(const AWatch* other) const {
  const auto* s = dynamic_cast<const AWatchNamedSelection*>(other);
  return s != nullptr && ComparePStringsBinary(s->name_, name_) == 0;
}

AWatch* AWatchNamedSelection::NewInstance() const { return new AWatchNamedSelection(name_); }

void AWatchNamedSelection::GetLabel(StringPtr text, SInt16 size, MethodFrame*, SInt32) {
  CopyPString(name_, text, size);
}

void AWatchNamedSelection::GetValueText(StringPtr text, SInt16 size, MethodFrame*, SInt32) {
  text[0] = 0;
  // Count and table both come from the record found here, and the pointer is not kept past the
  // call, as the selection may go before the next one.
  const NamedSelectionRecord* selection = FindNamedSelection(name_);
  AppendWatchNumber(text, size, selection != nullptr ? selection->Count() : 0);
  AppendWatchListText(text, size, kWatchTexts, kWatchRecordsInItem);
  AppendBracketedTableName(text, size, selection != nullptr ? selection->table : 0);
}

SInt32 AWatchNamedSelection::SaveToStreamVIT(VStreamVIT* stream) {
  return WriteWatchText(stream, name_);
}

SInt32 AWatchNamedSelection::LoadFromStreamVIT(VStreamVIT* stream, OSType) {
  return ReadWatchText(stream, name_, kWatchObjectNameLength);
}

// ---- Semaphores.

AWatchSemaphore::AWatchSemaphore(ConstStr255Param name) : AWatch(kWatchSemaphore) {
  CopyPString(name, name_, sizeof name_);
}

bool AWatchSemaphore::IsSameKind(const AWatch* other) const {
  const auto* s = dynamic_cast<const AWatchSemaphore*>(other);
  return s != nullptr && ComparePStringsBinary(s->name_, name_) == 0;
}

AWatch* AWatchSemaphore::NewInstance() const { return new AWatchSemaphore(name_); }

void AWatchSemaphore::GetLabel(StringPtr text, SInt16 size, MethodFrame*, SInt32) {
  CopyPString(name_, text, size);
}

void AWatchSemaphore::GetValueText(StringPtr text, SInt16 size, MethodFrame*, SInt32) {
  text[0] = 0;
  const shell::Semaphore* semaphore = shell::FindSemaphore(name_);
  // A semaphore that does not exist and one that nobody holds look the same: the text stays empty.
  // Holder 0 stands for nobody and must not reach the name lookup as a process number.
  if (semaphore == nullptr || semaphore->holder == 0) return;
  AppendWatchListText(text, size, kWatchTexts, kWatchHeldByItem);
  AppendWatchProcessName(text, size, semaphore->holder);
}

SInt32 AWatchSemaphore::SaveToStreamVIT(VStreamVIT* stream) {
  return WriteWatchText(stream, name_);
}

SInt32 AWatchSemaphore::LoadFromStreamVIT(VStreamVIT* stream, OSType) {
  return ReadWatchText(stream, name_, 31);
}

// ---- Processes.

bool AWatchProcess::IsSameKind(const AWatch* other) const {
  const auto* p = dynamic_cast<const AWatchProcess*>(other);
  return p != nullptr && p->number_ == number_;
}

AWatch* AWatchProcess::NewInstance() const { return new AWatchProcess(number_); }

void AWatchProcess::GetLabel(StringPtr text, SInt16 size, MethodFrame*, SInt32) {
  text[0] = 0;
  AppendWatchSymbol(text, size, kWatchSymbolOpen);
  AppendWatchNumber(text, size, number_);
  AppendWatchSymbol(text, size, kWatchSymbolClose);
  AppendWatchBlank(text, size);
  // The state is asked first, so an ended process gets fixed words and its context is not looked
  // up for a name.
  if (shell::GetProcessState(number_) == shell::kProcessEnded)
    AppendWatchListText(text, size, kWatchProcessWords, kWatchEndedProcessItem);
  else
    AppendWatchProcessName(text, size, number_);
}

void AWatchProcess::GetValueText(StringPtr text, SInt16 size, MethodFrame*, SInt32) {
  text[0] = 0;
  const SInt16 state = shell::GetProcessState(number_);
  if (state < 0) return;
  SInt32 unchanged = -1;
  // Ticks are sixtieths of a second and the division drops the rest: 150 ticks show as 2, and
  // anything under 60 as 0.
  AppendWatchNumber(text, size, shell::GetProcessCPUTicks(number_, &unchanged) / 60);
  const Str255 unit = {2, 's', ' '};
  AppendWatchText(text, size, unit);
  // String lists count from 1 and states from 0, so state 0 takes item 1. Negative states have
  // already returned above with an empty text.
  AppendWatchListText(text, size, kWatchProcessStates, SInt16(state + 1));
}

SInt32 AWatchProcess::SaveToStreamVIT(VStreamVIT* stream) { return stream->PutWord(&number_); }

SInt32 AWatchProcess::LoadFromStreamVIT(VStreamVIT* stream, OSType) {
  return stream->GetWord(&number_);
}

// ---- Groups of constants.

AWatchConstantGroup::AWatchConstantGroup(SInt16 resourceId, ConstStr255Param name)
    : AWatch(kWatchConstantGroup), resourceId_(resourceId) {
  CopyPString(name, name_, sizeof name_);
}

bool AWatchConstantGroup::IsSameKind(const AWatch* other) const {
  const auto* g = dynamic_cast<const AWatchConstantGroup*>(other);
  // The resource id alone decides, so two groups with one id are the same even if their names
  // differ.
  return g != nullptr && g->resourceId_ == resourceId_;
}

AWatch* AWatchConstantGroup::NewInstance() const {
  return new AWatchConstantGroup(resourceId_, name_);
}

void AWatchConstantGroup::GetLabel(StringPtr text, SInt16 size, MethodFrame*, SInt32) {
  CopyPString(name_, text, size);
}

void AWatchConstantGroup::FillRow(WatchRow* row, MethodFrame*) {
  // The flag is set without loading the list, so a group whose list is missing can still be
  // expanded and then gets no rows.
  row->flags |= kWatchRowHasChildren;
}

void AWatchConstantGroup::OnExpand(AWatchRows* view, SInt32 row) {
  Handle list = WatchConstantsList(resourceId_);
  // The list starts with a two-byte count, so anything shorter cannot be read.
  if (list == nullptr || GetHandleSize(list) < 2) return;
  // The count is stored high byte first, and the unsigned casts keep a byte above 127 from
  // spreading its sign: bytes 1 and 2 give 258.
  const SInt16 count = SInt16((UInt8((*list)[0]) << 8) | UInt8((*list)[1]));
  SInt32 after = -1;
  for (SInt16 n = 1; n <= count; ++n) {
    Str255 entry;
    shell::GetIndPascalString(entry, list, n);
    // The name is the part before the first colon: for an entry Max:12 the length stops at 3.
    // Without a colon the whole entry is the name, as the length test ends the loop.
    UInt8 length = 0;
    while (length < entry[0] && entry[length + 1] != ':') ++length;
    Str255 name;
    MakePString(entry + 1, name, std::min<SInt16>(length, 31));
    AWatchConstant constant(name);
    const SInt32 inserted = view->InsertRow(row, after, &constant);
    // A row that could not be added leaves the last good one as the anchor, so later constants
    // keep the list's order.
    if (inserted >= 0) after = inserted;
  }
}

void AWatchConstantGroup::OnCollapse(AWatchRows* view, SInt32 row) { view->DeleteChildren(row); }

SInt32 AWatchConstantGroup::SaveToStreamVIT(VStreamVIT* stream) {
  // The id goes before the name, the order LoadFromStreamVIT reads them in, and a failed id write
  // means no name follows.
  const SInt32 err = stream->PutWord(&resourceId_);
  return err == 0 ? WriteWatchText(stream, name_) : err;
}

SInt32 AWatchConstantGroup::LoadFromStreamVIT(VStreamVIT* stream, OSType) {
  const SInt32 err = stream->GetWord(&resourceId_);
  return err == 0 ? ReadWatchText(stream, name_, 31) : err;
}

}  // namespace language
