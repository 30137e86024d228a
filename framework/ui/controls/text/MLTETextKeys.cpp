// Keyboard input of text objects: the window's keyboard handler and the end
// of the framework's key path. Until the window-level key events are routed
// (the Carbon event model grows into them), the handler passes every event
// on and no key is taken here.
#include "framework/ui/controls/text/MLTEText.h"

OSStatus MLTEWindowKeyboardHandler(EventHandlerCallRef, EventRef, void*) {
  return eventNotHandledErr;
}

bool MLTEHandleKey(MLTEText*, const EventRecord*) { return false; }
