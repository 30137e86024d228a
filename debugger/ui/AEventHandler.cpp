#include "debugger/ui/AEventHandler.h"

#include "debugger/ui/AView.h"
#include "debugger/ui/AWindowDesc.h"

namespace debugger {

AEventHandler::AEventHandler(AWindowDesc* descOwner) : owner(descOwner) {}

AEventHandler::~AEventHandler() { DeleteDrag(); }

void AEventHandler::Dispatch(const EventRecord*, AWindowDesc*) {}
void AEventHandler::Idle() {}
void AEventHandler::RunLoop() {}
void AEventHandler::HandleUpdate(AWindowDesc*, const EventRecord&) {}
void AEventHandler::HandleKey(AWindowDesc*, const EventRecord&) {}
void AEventHandler::HandleMenuChoice(AWindowDesc*, SInt32, UInt16) {}
void AEventHandler::HandleDrag(AWindowDesc*, const EventRecord&, WindowRef) {}
void AEventHandler::HandleGoAway(AWindowDesc*, const EventRecord&, WindowRef) {}
void AEventHandler::HandleGrow(AWindowDesc*, const EventRecord&, WindowRef) {}
void AEventHandler::HandleZoom(AWindowDesc*, const EventRecord&, WindowRef, SInt16) {}
void AEventHandler::HandleContentClick(AWindowDesc*, const EventRecord&) {}
void AEventHandler::HandleMouseUp(AWindowDesc*, const EventRecord&) {}
void AEventHandler::HandleWheel(AWindowDesc*, const EventRecord&) {}
void AEventHandler::HandleActivate(AWindowDesc*, const EventRecord&) {}
AWindowDesc* AEventHandler::DescOfWindow(WindowRef) { return nullptr; }

UInt32 PostDeferredCommand(SInt16, shell::VMsgHandler*, void*, SInt32, MsgWord, MsgWord) {
  return 0;
}
DeferredCommandBlock* DeferredCommandBlockOf(UInt32) { return nullptr; }
SInt32 PendingDeferredCommands() { return 0; }

void RunModal(AWindowDesc* desc) {
  if (desc && desc->handler) desc->handler->RunLoop();
}

void LoadBusyCursors() {}
SInt32 BusyCursorFrameCount() { return 0; }

}  // namespace debugger
