// What the shell and the explorer ask of each other, wired at start-up.
#include "app/RuntimeExplorerServices.h"

#include "debugger/ui/explorer/ProcessCommands.h"
#include "debugger/ui/explorer/RuntimeExplorer.h"
#include "forms/entry/ui/AExternalControlArray.h"
#include "forms/entry/ui/FormDialogRecord.h"
#include "forms/entry/ui/FormDialogRegistry.h"
#include "server/clients/ClientServerState.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/EventRouting.h"

namespace app {
namespace {

void OpenExplorerFromKey() { explorer::OpenRuntimeExplorer(true); }

SInt16 ClientListenerProcess() { return server::ListenerProcessNumber; }

// The 'RtEx' kind: events, activation, drawing and the content's clicks
// (messages 1, 3, 4 and 6) go to the form dialogs' dispatch; the others are
// ignored.
SInt32 RuntimeExplorerWindowKind(WindowRef window, SInt32 refCon, SInt32 message,
                                 ConstStr255Param text, EventRecord* event) {
  switch (message) {
    case 1:
    case 3:
    case 4:
    case 6: return forms::FormDialogWindowKind(window, refCon, message, text, event);
    default: return 0;
  }
}

// The explorer's host dialog is the toolkit's form dialog record; a handle
// naming no open form dialog registers nothing.
void AddExplorerExternalControl(Handle hostDialog, ControlRef control, SInt16 page) {
  auto* record = reinterpret_cast<forms::FormDialogRecord*>(hostDialog);
  if (!control || !record || !forms::IsOpenFormDialog(record) || !record->formContext) return;
  forms::AddExternalControl(record->formContext, control, page);
}

}  // namespace

void InstallRuntimeExplorerServices() {
  shell::CurrentEventRoutingHooks().openRuntimeExplorer = OpenExplorerFromKey;
  shell::CurrentWindowKindHandlers().runtimeExplorer = RuntimeExplorerWindowKind;
  explorer::CurrentRuntimeExplorerHooks().clientListenerProcess = ClientListenerProcess;
  explorer::CurrentRuntimeExplorerHooks().addExternalControl = AddExplorerExternalControl;
}

void RemoveRuntimeExplorerServices() {
  shell::CurrentEventRoutingHooks().openRuntimeExplorer = nullptr;
  shell::CurrentWindowKindHandlers().runtimeExplorer = nullptr;
  explorer::CurrentRuntimeExplorerHooks().clientListenerProcess = nullptr;
  explorer::CurrentRuntimeExplorerHooks().addExternalControl = nullptr;
}

}  // namespace app
