// Resource-change listeners: a process asks to be told when resources of
// one type change in the structure file. A change never calls a listener
// directly: a message is queued for the process that registered it, and the
// process runs its queue itself when it next reads an event, so a listener
// always runs inside its own process.
//
// And the icon list (the program's icon cache, IconCache.h), made once at
// start-up.
//
// Processes are numbered from 1 by the shell, which installs the hooks that
// tell the registry which process runs and which ones have ended.
#pragma once

#include "framework/core/IconCache.h"
#include "framework/core/VArray.h"
#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

// What a listener is told: 1 changed, 2 added, 3 removed.
enum ResChange : SInt16 { kResChanged = 1, kResAdded = 2, kResRemoved = 3 };

using ResListenerProc = void (*)(ResType type, SInt16 id, SInt16 change);

// One registration; growth step 4, unsorted.
class VResListenerArray : public VArray {
 public:
  struct Entry {
    ResType type;
    ResListenerProc callback;
    SInt16 process;
  };
  VResListenerArray() : VArray(SInt16(sizeof(Entry)), 4, 0) {}
  ~VResListenerArray() override;
  // In place (0 <= index < count).
  Entry& EntryAt(SInt32 index) { return *reinterpret_cast<Entry*>(ElementAt(index)); }
};

// One queued message of a process; growth step 4, unsorted.
class IPResMessageArray : public VArray {
 public:
  struct Entry {
    ResListenerProc callback;
    ResType type;
    SInt16 id;
    SInt16 change;
  };
  IPResMessageArray() : VArray(SInt16(sizeof(Entry)), 4, 0) {}
  ~IPResMessageArray() override;
};

// The process table as the registry sees it; the shell installs them (shell/ResourceListening.cpp).
// Empty: no process runs (0) and none can be posted to.
struct ResListenerHooks {
  SInt16 (*currentProcess)() = nullptr;
  // The number of entries of the process table.
  SInt16 (*processCount)() = nullptr;
  bool (*processEnded)(SInt16 process) = nullptr;
};
ResListenerHooks& CurrentResListenerHooks();

// Registers the callback for the running process; a callback already
// registered for the type moves to the running process.
void RegisterResListener(ResType type, ResListenerProc callback);
// Queues a message for every listener of the type.
void NotifyResListeners(ResType type, SInt16 id, SInt16 change);
// Queues one message for one process: dropped unless 1 <= process <= the
// table's size and the process has not ended.
void PostResMessage(SInt16 process, ResListenerProc callback, ResType type, SInt16 id,
                    SInt16 change);
// Runs the running process's queued messages in the order posted; messages
// posted meanwhile run in the same call.
void DispatchResMessages();
// The running process ends: its queued messages are dropped and its
// listeners removed.
void ForgetProcessResListeners();
// The registry (null before the first registration) and a process's queue
// (null before its first message).
VResListenerArray* GetResListenerRegistry();
IPResMessageArray* GetResMessages(SInt16 process);
// Makes the registry when it does not exist yet.
VResListenerArray* MakeResListenerRegistry();

class AIconList : public VObject {
 public:
  AIconList() = default;
  ~AIconList() override;
  AIconArray& Icons() { return fIcons; }
  SInt32 GetState() const { return fState; }
  void SetState(SInt32 value) { fState = value; }

 private:
  AIconArray fIcons;
  SInt32 fState = 0;  // the debugger views' own word
};

// The debugger views take the list as their current one when it is made. Installed nowhere yet: the
// headless server opens no debugger window. Empty: nobody takes it.
struct IconListHooks {
  void (*setCurrentIconList)(AIconList* list) = nullptr;
};
IconListHooks& CurrentIconListHooks();

// The one icon list, made on first use.
AIconList* GetIconList();
// The icon list when it was made, else null.
AIconList* ExistingIconList();
// Called once at application start-up.
void MakeIconList();
// Called once when the application quits: frees the registry, the waiting
// messages and the icon list (the hooks stay).
void DisposeResListeners();

namespace framework {
// Forgets the registry, the queues, the icon list and the hooks.
void ResetResListenersForTests();
}  // namespace framework
