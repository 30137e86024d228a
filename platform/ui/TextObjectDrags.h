// Drops on a text object (platform/draw/TextObjects.h) from the Drag
// Manager model: the text engine itself knows no drags, so the call that
// takes a drag's text into an object sits with the drags.
#pragma once

#include "platform/draw/TextObjects.h"
#include "platform/ui/Drag.h"

// Takes the dropped text of the drag's first item ('utxt', else 'TEXT')
// into the object at the offset under the drag's mouse (converted to the
// window's local coordinates), selected afterwards, as one undoable step
// (TXNSetData's). The engine starts no drags of its own, so every drop
// copies; iDifferentObjectSameWindow is not needed for that. A sender that
// delivers fewer bytes than it announced gives those; more is refused.
// dragNotAcceptedErr when the drag holds neither flavour or the object is
// read-only; the Drag Manager's error when a flavour cannot be read.
OSErr TXNDragReceiver(TXNObject iTXNObject, TXNFrameID iTXNFrameID, WindowRef iWindow,
                      DragRef iDragReference, Boolean iDifferentObjectSameWindow);
