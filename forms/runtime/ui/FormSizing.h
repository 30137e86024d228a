// Form size and object geometry: the size of a form's window from the
// form's size properties, the smallest window a form allows given its
// splitters and resizing options (VPanesArray.h), and the moves, resizes
// and measures of the objects a reference names (the language's object
// commands, the form dialog toolkit).
//
// Size properties of the form record: widthProperty and heightProperty
// above 0 are a fixed size, 0 or below an automatic size with a margin of
// minus the value; a named size object makes the automatic size follow its
// right and bottom edges; the minimum and maximum clamp the size only while
// the form is resizable and that direction is not fixed. A maximum below
// the minimum counts as the minimum, so no size ever comes out below it.
#pragma once

#include "forms/runtime/ui/VPanesArray.h"
#include "platform/MacTypes.h"

namespace language::commands {
class VFormObjectRef;
}

namespace forms {

class VFormContext;

// The window size a form record gives over a page list (5 by 5 for any
// other record); either output may be null.
void ComputeFormWindowSize(Handle form, Handle pageObjects, SInt16* width, SInt16* height);
// The smallest form size of one page, less the scroll bar, and the largest
// of those over pages n down to 1.
SInt16 GetMinimumFormWidth(VFormContext* context, SInt32 page);
SInt16 GetMinimumFormHeight(VFormContext* context, SInt32 page);
SInt16 GetMinimumWindowWidth(VFormContext* context);
SInt16 GetMinimumWindowHeight(VFormContext* context);
// The object's rectangle after pane edge `edgeId` moved by delta, each of
// its sides moving at most once; true when it changed and stays ordered.
bool GetRectAfterEdgeMove(Handle record, const VPanesArray& panes, Rect* out, SInt16 edgeId,
                          SInt16 delta);
// Moves one side set of `rect` for a pane edge moving by delta, by the
// object's resizing options; `moved` holds the sides already moved (0x20
// top, 0x10 bottom, 0x80 left, 0x40 right).
void AdjustRectForPaneEdge(Rect* rect, UInt8* moved, const PaneEntry& pane, SInt16 edgeId,
                           SInt16 delta, UInt8 options);
// Replaces the object's rectangle (absolute) or moves it by r's top and
// left and grows it by r's bottom and right; a line keeps its direction
// bits. *changed (may be null) tells whether it moved.
void MoveObjectRecord(Handle record, const Rect& r, bool absolute, bool* changed);
// MoveObjectRecord for every object of every page the reference names.
void MoveObjectsByReference(VFormContext* context,
                            const language::commands::VFormObjectRef* reference, const Rect& r,
                            bool absolute);
// The union of the record rectangles the reference names; zeros for none.
void GetObjectsRectByReference(VFormContext* context,
                               const language::commands::VFormObjectRef* reference, Rect* out);

}  // namespace forms
