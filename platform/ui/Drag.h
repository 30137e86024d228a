// The Drag Manager as a model: drags hold items, items hold typed flavours
// (type, flags, bytes), and TrackDrag follows the mouse across the windows
// of the window model, calling the tracking handlers of the windows it
// passes and the receive handlers of the window under the release.
//
// There is no person to move the mouse: TrackDrag replays the mouse path
// scripted with platform::sim::QueueMousePath, one step per poll of the
// button, exactly as the program's own tracking loops see it. Without a path
// a drag ends at once with userCanceledErr, as a drag the person let go of
// on the spot would.
//
// Tracking, step by step: each step moves the mouse; when the window under
// it (FindWindow) changes, the old window's handlers get
// kDragTrackingLeaveWindow and then, for those that do not also serve the
// new window, kDragTrackingLeaveHandler; the new window's handlers that did
// not serve the old one get kDragTrackingEnterHandler, then all of them
// kDragTrackingEnterWindow. Every step over a window then sends
// kDragTrackingInWindow to its handlers. At the release the window's
// handlers get kDragTrackingLeaveWindow and kDragTrackingLeaveHandler, and
// then its receive handlers run in order until one accepts (noErr).
// The handlers of a window are those installed for it and then those
// installed for every window (window null), each in installation order.
//
// Drags from other programs arrive through platform::sim::DeliverForeignDrag.
// The program never disposes of such a drag (it is the sender's).
//
// A DragRef is checked against the live drags on every call: a disposed or
// made-up reference answers badDragRefErr instead of touching memory.
#pragma once

#include <vector>

#include "platform/Events.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"

struct OpaqueDragRef;
using DragRef = OpaqueDragRef*;
using DragItemRef = UInt32;
using FlavorType = OSType;
using FlavorFlags = UInt32;
using DragActions = UInt32;
using DragTrackingMessage = SInt16;

enum : FlavorFlags {
  flavorSenderOnly = 0x0001,        // only the program that made the drag sees it
  flavorSenderTranslated = 0x0002,  // made by translation in the sender
  flavorNotSaved = 0x0004,          // never written to a clipping file
  flavorSystemTranslated = 0x0100,  // made by a system translation
};

enum : DragActions {
  kDragActionNothing = 0,
  kDragActionCopy = 1,
  kDragActionAlias = 2,
  kDragActionGeneric = 4,
  kDragActionPrivate = 8,
  kDragActionMove = 16,
  kDragActionDelete = 32,
  kDragActionAll = 0xFFFFFFFFu,
};

enum : DragTrackingMessage {
  kDragTrackingEnterHandler = 1,
  kDragTrackingEnterWindow = 2,
  kDragTrackingInWindow = 3,
  kDragTrackingLeaveWindow = 4,
  kDragTrackingLeaveHandler = 5,
};

enum : OSErr {
  badDragRefErr = -1850,
  badDragItemErr = -1851,
  badDragFlavorErr = -1852,
  duplicateFlavorErr = -1853,
  cantGetFlavorErr = -1854,
  duplicateHandlerErr = -1855,
  handlerNotFoundErr = -1856,
  dragNotAcceptedErr = -1857,
};

using DragTrackingHandlerProcPtr = OSErr (*)(DragTrackingMessage message, WindowRef window,
                                             void* handlerRefCon, DragRef drag);
using DragReceiveHandlerProcPtr = OSErr (*)(WindowRef window, void* handlerRefCon, DragRef drag);
using DragTrackingHandlerUPP = DragTrackingHandlerProcPtr;
using DragReceiveHandlerUPP = DragReceiveHandlerProcPtr;

// A new empty drag owned by the caller; drop action kDragActionNothing.
OSErr NewDrag(DragRef* outDrag);
// Frees a drag made by NewDrag. A drag from another program, or one being
// tracked, is refused (badDragRefErr).
OSErr DisposeDrag(DragRef drag);

// Adds a flavour to the item with that reference number, making the item
// (appended after the others) when the drag has none such. A type the item
// already has is refused (duplicateFlavorErr); a negative size, or missing
// data with a positive size, is paramErr.
OSErr AddDragItemFlavor(DragRef drag, DragItemRef item, FlavorType type, const void* data,
                        Size dataSize, FlavorFlags flags);
OSErr CountDragItems(DragRef drag, UInt16* outCount);
// The reference number of the index-th item (from 1); badDragItemErr
// outside 1..count.
OSErr GetDragItemReferenceNumber(DragRef drag, UInt16 index, DragItemRef* outItem);
// Flavours of an item (badDragItemErr for an unknown item).
OSErr CountDragItemFlavors(DragRef drag, DragItemRef item, UInt16* outCount);
// The type of the index-th flavour (from 1); badDragFlavorErr outside.
OSErr GetFlavorType(DragRef drag, DragItemRef item, UInt16 index, FlavorType* outType);
// badDragFlavorErr when the item has no flavour of the type.
OSErr GetFlavorFlags(DragRef drag, DragItemRef item, FlavorType type, FlavorFlags* outFlags);
OSErr GetFlavorDataSize(DragRef drag, DragItemRef item, FlavorType type, Size* outSize);
// Copies at most *ioSize bytes from dataOffset on; *ioSize becomes the
// number copied. An offset past the end is cantGetFlavorErr, as is a
// flavour the sender cannot deliver.
OSErr GetFlavorData(DragRef drag, DragItemRef item, FlavorType type, void* data, Size* ioSize,
                    UInt32 dataOffset);

// The drop action, set by the sender before and by the receiver during the
// drag.
OSErr SetDragDropAction(DragRef drag, DragActions action);
OSErr GetDragDropAction(DragRef drag, DragActions* outAction);

// The mouse of the drag in global coordinates (the last position once it
// ended); both outs may be null.
OSErr GetDragMouse(DragRef drag, Point* outMouse, Point* outGlobalPinnedMouse);
// The modifier bits (EventRecord::modifiers) now, at the press that began
// the drag and at its release (0 until then). Outs may be null.
OSErr GetDragModifiers(DragRef drag, SInt16* outModifiers, SInt16* outMouseDownModifiers,
                       SInt16* outMouseUpModifiers);

// Handlers for one window, or for every window with window null. The same
// procedure, window and reference constant twice is duplicateHandlerErr.
// A window's own handlers go with it when it is disposed.
OSErr InstallTrackingHandler(DragTrackingHandlerUPP handler, WindowRef window, void* refCon);
OSErr InstallReceiveHandler(DragReceiveHandlerUPP handler, WindowRef window, void* refCon);
// Removes the first handler of that procedure for that window (any
// reference constant); handlerNotFoundErr when there is none.
OSErr RemoveTrackingHandler(DragTrackingHandlerUPP handler, WindowRef window);
OSErr RemoveReceiveHandler(DragReceiveHandlerUPP handler, WindowRef window);

// Runs the drag along the scripted mouse path (see the top of this file).
// The event is the press that began it (its modifiers are the press's; null
// takes those held now); the region, in global coordinates, is the outline
// shown (copied; may be null). Answers noErr when a receive handler took the
// drop; the last receive handler's error when all refused;
// dragNotAcceptedErr when released over no window or one without receive
// handlers; userCanceledErr at once without a path. A drag already being
// tracked, or one from another program, is badDragRefErr.
OSErr TrackDrag(DragRef drag, const EventRecord* event, RgnHandle region);

namespace platform::sim {

// One flavour of a drag that another program makes.
struct ForeignFlavor {
  DragItemRef item = 1;
  FlavorType type = 0;
  std::vector<UInt8> data;
  FlavorFlags flags = 0;
  bool unreadable = false;  // size answered, data never delivered
};

// Another program drags these flavours along this path over the program's
// windows (the path replaces any queued one; modifiers are held at the
// press). Tracking and receiving run as for TrackDrag; the drag is gone
// when this returns. Answers what TrackDrag would.
OSErr DeliverForeignDrag(const std::vector<ForeignFlavor>& flavors, std::vector<MouseStep> path,
                         UInt16 modifiers = 0);

// Makes GetFlavorData of one flavour fail (cantGetFlavorErr) while its size
// is still answered, as a sender that promised data and cannot give it.
OSErr SetFlavorDataFails(DragRef drag, DragItemRef item, FlavorType type, bool fails);
// The bounds of the region the drag was tracked with (empty when none, or
// before TrackDrag).
OSErr GetTrackedRegionBounds(DragRef drag, Rect* outBounds);
// Whether the drag came from another program.
bool IsForeignDrag(DragRef drag);
// Drags alive now (leak checks).
size_t CountLiveDrags();
// Disposes every drag and removes every handler. ResetWindows calls it.
void ResetDrags();

}  // namespace platform::sim

// ---- Drag images. ----
//
// A platform image: width, height, 32-bit pixels and a mask of the same
// size, reference counted. A drag keeps the image it is given (retained)
// until it is disposed of; a later image replaces it.
struct OpaqueCGImageRef;
using CGImageRef = OpaqueCGImageRef*;
struct CGPoint {
  double x = 0;
  double y = 0;
};
using HIPoint = CGPoint;
using DragImageFlags = UInt32;

// A copy of a 32-bit pixel map with a mask map of the same size (often the
// same map); null for any other depth, a mask of another size, or null maps.
CGImageRef CreateCGImageFromPixMaps(PixMapHandle image, PixMapHandle mask);
CGImageRef CGImageRetain(CGImageRef image);
void CGImageRelease(CGImageRef image);
size_t CGImageGetWidth(CGImageRef image);
size_t CGImageGetHeight(CGImageRef image);
OSStatus SetDragImageWithCGImage(DragRef drag, CGImageRef image, const HIPoint* offset,
                                 DragImageFlags flags);

namespace platform::sim {
// The image's pixels, row after row, each 0xXXRRGGBB in host order, and
// its mask's; null for no image.
const std::vector<UInt32>* ImagePixels(CGImageRef image);
const std::vector<UInt32>* ImageMask(CGImageRef image);
// The image a drag keeps; null when it has none.
CGImageRef GetDragImage(DragRef drag);
}  // namespace platform::sim
