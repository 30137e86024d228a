#include "platform/ui/TextObjectDrags.h"

OSErr TXNDragReceiver(TXNObject, TXNFrameID, WindowRef, DragRef, Boolean) {
  return dragNotAcceptedErr;
}
