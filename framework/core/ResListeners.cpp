/*
 * Carries resource changes from the process that makes them to the listeners of other processes.
 * NotifyResListeners walks the registry and has PostResMessage append to a queue for each process;
 * DispatchResMessages later empties the running process's queue and makes the calls. The registry,
 * the queues, the icon list and the hooks share one state object, which owns all but the hook
 * functions. A process has to call ForgetProcessResListeners while it is still the current one,
 * since that is how its records are found.
 */
#include "framework/core/ResListeners.h"

#include <map>

namespace {

struct ResListenerState {
  // Both live until the application quits.
  VResListenerArray* registry = nullptr;
  AIconList* iconList = nullptr;
  // Each process's queue, from its first message until it ends.
  std::map<SInt16, IPResMessageArray*> messages;
  ResListenerHooks hooks;
  IconListHooks iconHooks;
};

ResListenerState& State() {
  // Built at the first call, so other code may install hooks during static initialisation.
  static ResListenerState state;
  return state;
}

SInt16 CurrentProcess() {
  auto* f = State().hooks.currentProcess;
  // Without the hook the answer is 0, a number PostResMessage refuses, so a listener registered
  // then receives nothing.
  return f ? f() : 0;
}

}  // namespace

VResListenerArray::~VResListenerArray() = default;
IPResMessageArray::~IPResMessageArray() = default;
AIconList::~AIconList() = default;

ResListenerHooks& CurrentResListenerHooks() { return State().hooks; }
IconListHooks& CurrentIconListHooks() { return State().iconHooks; }

VResListenerArray* GetResListenerRegistry() { return State().registry; }

VResListenerArray* MakeResListenerRegistry() {
  if (!State().registry) State().registry = new VResListenerArray;
  return State().registry;
}

IPResMessageArray* GetResMessages(SInt16 process) {
  const auto it = State().messages.find(process);
  return it == State().messages.end() ? nullptr : it->second;
}

void RegisterResListener(ResType type, ResListenerProc callback) {
  VResListenerArray* registry = MakeResListenerRegistry();
  const SInt16 process = CurrentProcess();
  for (SInt32 i = registry->GetCount() - 1; i >= 0; --i) {
    VResListenerArray::Entry& e = registry->EntryAt(i);
    if (e.type == type && e.callback == callback) {
      // The pair of type and callback identifies a record; only its owner changes, so registering
      // twice does not double the messages.
      e.process = process;
      return;
    }
  }
  const VResListenerArray::Entry e{type, callback, process};
  registry->Add(&e);
}

void NotifyResListeners(ResType type, SInt16 id, SInt16 change) {
  VResListenerArray* registry = State().registry;
  if (!registry) return;
  // From last to first, so of two listeners in one process the later registered gets its message
  // first.
  for (SInt32 i = registry->GetCount() - 1; i >= 0; --i) {
    VResListenerArray::Entry e;
    registry->GetAt(i, &e);
    if (e.type == type) PostResMessage(e.process, e.callback, type, id, change);
  }
}

void PostResMessage(SInt16 process, ResListenerProc callback, ResType type, SInt16 id,
                    SInt16 change) {
  const ResListenerHooks& hooks = State().hooks;
  const SInt16 count = hooks.processCount ? hooks.processCount() : 0;
  // The range is tested before the hook is asked, so processEnded sees only numbers from 1 to
  // count.
  if (process < 1 || process > count) return;
  if (hooks.processEnded && hooks.processEnded(process)) return;
  // A reference to the map's slot: a missing process gets a null entry, which the next line fills
  // in place.
  IPResMessageArray*& queue = State().messages[process];
  if (!queue) queue = new IPResMessageArray;
  const IPResMessageArray::Entry e{callback, type, id, change};
  queue->Add(&e);
}

void DispatchResMessages() {
  const SInt16 process = CurrentProcess();
  // The queue is looked up again after each call: a callback may post more,
  // or end its process and so drop the queue.
  for (;;) {
    IPResMessageArray* queue = GetResMessages(process);
    if (!queue || queue->GetCount() == 0) return;
    IPResMessageArray::Entry e;
    queue->GetAt(0, &e);
    // Copied out and removed before the call, so a nested dispatch cannot run it twice and a
    // callback that deletes the queue leaves e intact.
    queue->RemoveAt(0);
    if (e.callback) e.callback(e.type, e.id, e.change);
  }
}

void ForgetProcessResListeners() {
  const SInt16 process = CurrentProcess();
  if (const auto it = State().messages.find(process); it != State().messages.end()) {
    delete it->second;
    State().messages.erase(it);
  }
  VResListenerArray* registry = State().registry;
  if (!registry) return;
  // Going backwards, a removal shifts only entries already looked at, so none is skipped.
  for (SInt32 i = registry->GetCount() - 1; i >= 0; --i) {
    VResListenerArray::Entry e;
    registry->GetAt(i, &e);
    if (e.process == process) registry->RemoveAt(i);
  }
}

AIconList* GetIconList() {
  if (!State().iconList) {
    State().iconList = new AIconList;
    // The list is stored before the hook runs, so a hook that calls GetIconList gets this list and
    // does not make a second.
    if (auto* f = State().iconHooks.setCurrentIconList) f(State().iconList);
  }
  return State().iconList;
}

void MakeIconList() { GetIconList(); }

AIconList* ExistingIconList() { return State().iconList; }

void DisposeResListeners() {
  ResListenerState& s = State();
  // The views let go of the list before it is deleted.
  if (s.iconList && s.iconHooks.setCurrentIconList) s.iconHooks.setCurrentIconList(nullptr);
  delete s.registry;
  s.registry = nullptr;
  delete s.iconList;
  s.iconList = nullptr;
  for (auto& [process, queue] : s.messages) delete queue;
  s.messages.clear();
}

namespace framework {

void ResetResListenersForTests() {
  // Disposal comes first: the map and the state hold plain pointers, so the assignment alone would
  // leak them. The hooks are still set at that point, so the views hear that the list goes.
  DisposeResListeners();
  State() = ResListenerState{};
}

}  // namespace framework
