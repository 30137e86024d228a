/*
 * Lets plug-in areas watch variables, fields and selections, and calls them back when one changes.
 * The selector services at the end find the area's window entry by its reference and put a
 * notifier into the list that hangs on that entry, making the list on first use. A later Notify,
 * run for one area or for all of them, asks each notifier to compare its stored counter or code
 * with the present one, collects the ids that differ and passes them to the plug-in's procedure in
 * one call. That procedure may close windows, so lists and entries must not be relied on after it.
 */
#include "plugins/host/ui/PluginNotifiers.h"

#include <algorithm>
#include <cstring>

#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructureList.h"
#include "language/core/LangValue.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "plugins/host/ui/PluginAreas.h"
#include "plugins/loading/PluginCalling.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"

namespace plugins {

bool PlugInNotifier::InCreatingProcess() const {
  return shell::GetCurrentProcessNumber() == processNumber;
}

// --- Variables

PlugInVarChangeNotifier::PlugInVarChangeNotifier(SInt32 id, SInt32 value, SInt16 process,
                                                 ConstStr255Param name, UInt8 scope)
    : PlugInNotifier(id, value, process), scope_(scope) {
  // Cuts the name to what name_ holds: a Str31 has 32 bytes, so a name of 40 characters is kept as
  // its first 31, with length byte 31.
  const size_t n = std::min<size_t>(name[0], sizeof name_ - 1);
  name_[0] = UInt8(n);
  std::memcpy(name_ + 1, name + 1, n);
  stamp_ = Stamp();
}

// A variable that can't be read counts as stamp 0, so one that appears later with a nonzero
// counter is reported as changed.
UInt32 PlugInVarChangeNotifier::Stamp() const {
  LangValue value;
  UInt32 counter = 0;
  // The value read is a shallow copy: nothing to dispose.
  if (!GetTypedVariable(nullptr, scope_, name_, &value, nullptr, nullptr, &counter)) return 0;
  return counter;
}

void PlugInVarChangeNotifier::CheckChanged(std::vector<SInt32>* changedIds) {
  const UInt32 now = Stamp();
  if (now == stamp_) return;
  // Storing before reporting makes a change count once: from stamp 3 to 5 the id is added, and the
  // next check compares 5 with 5. Several changes between two checks also give one report.
  stamp_ = now;
  changedIds->push_back(notifierId);
}

void PlugInVarChangeNotifier::Rearm() { stamp_ = Stamp(); }

// --- Selections

PlugInSelChangeNotifier::PlugInSelChangeNotifier(SInt32 id, SInt32 value, SInt16 process,
                                                 SInt16 table, SInt32 counter)
    : PlugInNotifier(id, value, process), table_(table), counter_(counter) {}

// Static because WatchSelection needs the starting value before the notifier exists. A table
// without state counts as 0.
SInt32 PlugInSelChangeNotifier::Counter(SInt16 table) {
  const TableState* state = GetTableState(table);
  return state != nullptr ? state->changeCounter : 0;
}

void PlugInSelChangeNotifier::CheckChanged(std::vector<SInt32>* changedIds) {
  // In another process the stored counter is left alone, so a change is still found at the next
  // check in the creating process.
  if (!InCreatingProcess()) return;
  const SInt32 now = Counter(table_);
  if (now == counter_) return;
  counter_ = now;
  changedIds->push_back(notifierId);
}

void PlugInSelChangeNotifier::Rearm() {
  if (InCreatingProcess()) counter_ = Counter(table_);
}

// --- Fields

PlugInFieldChangeNotifier::PlugInFieldChangeNotifier(SInt32 id, SInt32 value, SInt16 process,
                                                     SInt16 table, SInt16 field)
    : PlugInNotifier(id, value, process), table_(table), field_(field), code_(Code()) {}

// The constructor calls this from its initializer list, so table_ and field_ must stay declared
// ahead of code_.
SInt32 PlugInFieldChangeNotifier::Code() const {
  const TableState* state = GetTableState(table_);
  return GetFieldRefCode(state != nullptr ? state->record : nullptr, field_);
}

void PlugInFieldChangeNotifier::CheckChanged(std::vector<SInt32>* changedIds) {
  if (!InCreatingProcess()) return;
  const SInt32 now = Code();
  if (now == code_) return;
  code_ = now;
  changedIds->push_back(notifierId);
}

void PlugInFieldChangeNotifier::Rearm() {
  if (InCreatingProcess()) code_ = Code();
}

// --- The list

void VPlugInNotifierList::RemoveNotifier(SInt32 id) {
  // Ids aren't checked for duplicates when added, so this removes every notifier that carries the
  // id.
  std::erase_if(notifiers_, [id](const auto& n) { return n->notifierId == id; });
}

void VPlugInNotifierList::RearmNotifier(SInt32 id) {
  for (const auto& n : notifiers_)
    if (n->notifierId == id) n->Rearm();
}

void VPlugInNotifierList::Notify(void* areaObject) {
  std::vector<SInt32> ids;
  for (const auto& n : notifiers_) n->CheckChanged(&ids);
  // The checks above have already stored the new states, so with no procedure set these changes
  // are not reported later.
  if (ids.empty() || procedure_ == nullptr) return;
  Handle idsHandle = NewHandle(Size(ids.size() * sizeof(SInt32)));
  if (idsHandle == nullptr) return;
  std::memcpy(*idsHandle, ids.data(), ids.size() * sizeof(SInt32));
  // Copied to locals because the call below may delete this list; from there on no member may be
  // read.
  const HostNotifyProc procedure = procedure_;
  const SInt16 plugin = plugin_;
  const SInt32 count = SInt32(ids.size());
  // The procedure may draw elsewhere, so the current port and device are kept and put back after
  // it.
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  // The procedure may close the area's window and with it this list.
  CallWithPluginState(
      plugin, [&] { procedure(areaObject, reinterpret_cast<int32_t**>(idsHandle), count); });
  SetGWorld(port, device);
  // The ids handle stays the host's: it is valid for the procedure only during the call.
  DisposeHandle(idsHandle);
}

void NotifyAllPluginAreas() {
  // Each call may open or close windows: the entries are found again by
  // their window after each.
  std::vector<WindowRef> windows;
  for (SInt16 i = 1; i <= shell::CountExternalWindows(); ++i)
    windows.push_back(shell::GetExternalWindowEntry(i)->window);
  // Walking the saved windows, not the indexes, keeps the round right when a procedure closes one:
  // its window is no longer found and is skipped. Windows opened during the round wait for the
  // next.
  for (WindowRef window : windows) {
    const shell::ExternalWindowEntry* entry =
        shell::GetExternalWindowEntry(shell::FindExternalWindowIndex(window));
    if (entry != nullptr && entry->notifiers != nullptr)
      static_cast<VPlugInNotifierList*>(entry->notifiers)->Notify(entry->areaRecord);
  }
}

namespace {

// The window entry of the area the plug-in names at handleOrPtr (the area
// reference it gave its area); null when none.
shell::ExternalWindowEntry* AreaHolder(const HostParamBlock* b) {
  const auto reference = SInt32(reinterpret_cast<intptr_t>(b->handleOrPtr));
  return shell::GetExternalWindowEntry(shell::FindExternalWindowByAreaRef(reference));
}

HostNotifyProc ProcedureOf(const HostParamBlock* b) {
  return reinterpret_cast<HostNotifyProc>(b->longAddresses[0]);
}

// The plug-in whose code runs; called from outside a plug-in's call, the
// one whose area it is.
SInt16 OwningPlugin(const shell::ExternalWindowEntry& holder) {
  // A running plug-in takes precedence over the area's own, so a list belongs to whichever
  // plug-in's code asked for it first.
  const shell::taskuser* self = shell::CurrentProcessRecord();
  if (self != nullptr && self->runningPlugin > 0) return self->runningPlugin;
  return AreaRecordPlugin(holder.areaRecord);
}

// Attaches the notifier to the area's list, made when it has none; the
// list's procedure becomes the block's either way. No holder: the notifier
// is dropped.
void Attach(const HostParamBlock* b, std::unique_ptr<PlugInNotifier> notifier) {
  shell::ExternalWindowEntry* holder = AreaHolder(b);
  if (holder == nullptr) return;
  if (holder->notifiers == nullptr) {
    holder->notifiers = new VPlugInNotifierList(ProcedureOf(b), OwningPlugin(*holder));
  }
  auto* list = static_cast<VPlugInNotifierList*>(holder->notifiers);
  // One procedure serves the whole list: a later request with another procedure redirects the
  // earlier notifiers too. The list's plug-in stays the one set when it was made.
  list->SetProcedure(ProcedureOf(b));
  list->Add(std::move(notifier));
}

bool CheckTable(HostParamBlock* b) {
  // Table numbers run from 1 to the count of open structures; with 3 tables, 0 and 4 both give
  // error 4001.
  if (b->tableNumber < 1 || b->tableNumber > OpenTableStructures().Count()) {
    b->error = 4001;
    return false;
  }
  return true;
}

bool CheckAccess(HostParamBlock* b) {
  if (!MayAccessRecords(b->tableNumber, false)) {
    b->error = -9991;
    return false;
  }
  return true;
}

void WatchVariable(HostParamBlock* b) {
  Attach(b, std::make_unique<PlugInVarChangeNotifier>(
                b->longs[1], b->longs[2], shell::GetCurrentProcessNumber(), b->text,
                b->byte8 != 0 ? kInterprocessScope : kProcessScope));
}

void WatchField(HostParamBlock* b) {
  // The table number must pass first, since the field count is read from that table's structure.
  if (!CheckTable(b)) return;
  if (b->fieldNumber < 1 ||
      b->fieldNumber > OpenTableStructures().Structure(b->tableNumber)->FieldCount()) {
    b->error = 4003;
    return;
  }
  if (!CheckAccess(b)) return;
  Attach(b, std::make_unique<PlugInFieldChangeNotifier>(b->longs[1], b->longs[2],
                                                        shell::GetCurrentProcessNumber(),
                                                        b->tableNumber, b->fieldNumber));
}

void WatchSelection(HostParamBlock* b) {
  if (!CheckTable(b) || !CheckAccess(b)) return;
  Attach(b, std::make_unique<PlugInSelChangeNotifier>(
                b->longs[1], b->longs[2], shell::GetCurrentProcessNumber(), b->tableNumber,
                PlugInSelChangeNotifier::Counter(b->tableNumber)));
}

void RemoveNotifiers(HostParamBlock* b) {
  shell::ExternalWindowEntry* holder = AreaHolder(b);
  if (holder == nullptr || holder->notifiers == nullptr) return;
  auto* list = static_cast<VPlugInNotifierList*>(holder->notifiers);
  // The id is in longs[0] here and in longs[1] for the requests that attach.
  list->RemoveNotifier(b->longs[0]);
  // An empty list is deleted and the entry's pointer cleared, so the next request makes a new list
  // with its own plug-in.
  if (list->Empty()) {
    delete list;
    holder->notifiers = nullptr;
  }
}

void RearmNotifiers(HostParamBlock* b) {
  shell::ExternalWindowEntry* holder = AreaHolder(b);
  if (holder == nullptr || holder->notifiers == nullptr) return;
  static_cast<VPlugInNotifierList*>(holder->notifiers)->RearmNotifier(b->longs[0]);
}

}  // namespace

void RegisterNotifierSelectors(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add) {
  add(500, WatchVariable);
  add(501, WatchField);
  add(502, WatchSelection);
  add(503, RemoveNotifiers);
  add(539, RearmNotifiers);
  // The flag belongs to a form's plug-in area: never found without forms.
  add(597, [](HostParamBlock* b) { b->error = -1; });
}

}  // namespace plugins
