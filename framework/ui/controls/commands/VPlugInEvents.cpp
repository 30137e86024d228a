// How a component view answers its host's events: one step per kind.
#include "framework/ui/controls/commands/VPlugIn.h"

void VPlugIn::HandleEventRecord(AreaSetupRecord* setup) {
  if (!setup || !setup->event) return;
  setup->event->message = kAreaReplyNotHandled;
}

void VPlugIn::HandleIdleEvent(AreaSetupRecord*) {}
void VPlugIn::HandleMouseDownEvent(AreaSetupRecord*) {}
void VPlugIn::HandleMouseUpEvent(AreaSetupRecord*) {}
void VPlugIn::HandleKeyEvent(AreaSetupRecord*) {}
void VPlugIn::HandleKeyUpEvent(AreaSetupRecord*) {}
void VPlugIn::HandleUpdateEvent(AreaSetupRecord*) {}
void VPlugIn::HandleInitEvent(AreaSetupRecord*) {}
void VPlugIn::HandleCloseEvent(AreaSetupRecord*) {}
void VPlugIn::HandleMouseMovedEvent(AreaSetupRecord*) {}
void VPlugIn::HandleFocusQueryEvent(AreaSetupRecord*) {}
void VPlugIn::HandleFocusGivenEvent(AreaSetupRecord*) {}
void VPlugIn::HandleFocusTakenEvent(AreaSetupRecord*) {}
void VPlugIn::HandleMovedOrResizedEvent(AreaSetupRecord*) {}
void VPlugIn::HandleEditCommandEvent(AreaSetupRecord*, SInt32) {}
void VPlugIn::HandleFocusSetEvent(AreaSetupRecord*) {}
void VPlugIn::HandleWheelEvent(AreaSetupRecord*) {}
void VPlugIn::HandleRefreshEditCommandsEvent(AreaSetupRecord*) {}
void VPlugIn::HandleInputCommittedEvent(AreaSetupRecord*) {}
void VPlugIn::HandlePageShownEvent(AreaSetupRecord*) {}
void VPlugIn::HandleHostQueryEvent(AreaSetupRecord*) {}
void VPlugIn::HandleDragOverEvent(AreaSetupRecord*) {}
void VPlugIn::HandleDropEvent(AreaSetupRecord*) {}
void VPlugIn::HandleDragFeedbackEvent(AreaSetupRecord*) {}
void VPlugIn::ReplyHandled(EventRecord& event) {
  event.message = kAreaReplyHandled;
  replyMode = nextReplyMode;
}
void VPlugIn::MakeWhereGlobal(EventRecord&) {}
bool VPlugIn::GetAreaBounds(const AreaSetupRecord&, SInt32*, SInt32*, SInt32*, SInt32*) const {
  return false;
}
