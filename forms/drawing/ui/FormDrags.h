// Drags that start from a running form: of an object (a field, a variable,
// a list box), of the selected text of an enterable object, or of a whole
// window opened by a plug-in. Each runs the drag to its end inside the call:
// the source frame, the dragger and the DropFrameLocatorQ7 with the target
// frames it made are made and deleted there on every path, so a drag that
// nothing took leaves nothing behind. The source writes its side of its
// process's drop record (shell/DropRecord.h); the answer is the copy the
// target window's data-entry context keeps, filled by the drop.
#pragma once

#include <vector>

#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"
#include "shell/DropRecord.h"

struct OpaqueDragRef;
using DragRef = OpaqueDragRef*;

class VClic;
class VDragDropProperties;

namespace forms {

class VFormObject;

// A flavour a drag carries besides the program's own (type, data, size).
struct DragFlavor {
  OSType type = 0;
  const void* data = nullptr;
  SInt32 size = 0;
};

// Whether a drag may start from the object record: a field or a variable
// whose drag-and-drop properties offer flavours for dragging out (not a
// plug-in area of display kind 11, nor, with excludeHList, a hierarchical
// list), a list box by its properties; any other kind never.
bool IsDraggableObject(Handle record, bool excludeHList);

// A drag of the object from the click (window coordinates). Nothing is
// dragged when the button is released before the mouse moves (*started
// false). The answer is the drop record copy of the data-entry context of
// the window the drag ended on, which a drop there filled (its pending byte
// set), null when the drag ended on no frame of a form. With textDrag,
// StartTextDrag does the work.
shell::DropRecord* StartObjectDrag(VFormObject* object, const VClic& click, UInt32 actions,
                                   const std::vector<DragFlavor>* flavors, bool textDrag,
                                   bool* started);
// The drag of the object's selected text: nothing (null) without a text
// editor, with an empty selection or from a click outside the selection.
shell::DropRecord* StartTextDrag(VFormObject* object, const VClic& click, UInt32 actions,
                                 const std::vector<DragFlavor>* flavors, bool* started);
// The drag of a whole plug-in window at once, with its drop properties
// (the caller's) and area reference; the answer is the copy of the
// data-entry context attached to the target window, or null.
shell::DropRecord* StartExternalWindowDrag(WindowRef window, SInt32 areaRef,
                                           VDragDropProperties* properties, const VClic& click,
                                           UInt32 actions);

// The receive handler of every window for a drag that another program
// brings: a receiving dragger over the drag with a new DropFrameLocatorQ7
// finds the frame under the release that takes it and hands it the drop;
// dragger, locator and frames go before the answer. A drag of this program
// is left to its own dragger (noErr); dragNotAcceptedErr when no frame
// takes it.
OSErr ReceiveDragFromElsewhere(WindowRef window, void* refCon, DragRef drag);

// Polls the mouse while the button is held: true once it moved more than
// the drag threshold from `from` (global), false when the button went up.
bool WaitMouseMovedFrom(Point from);

}  // namespace forms
