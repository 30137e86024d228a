/*
 * Models drags in memory: the items and flavours of each drag, the handlers that windows install,
 * and the tracking loop that carries a drag from press to drop. A DragRef is the address of a
 * record in gDragList and is looked up there before use, so a stale one gives badDragRefErr.
 * TrackDrag runs the caller's drag along the simulated mouse path, while DeliverForeignDrag builds
 * a drag, runs it and removes it in one call. Both go through RunDragTracking, which sends
 * tracking messages as the mouse moves and offers the drop to the receive handlers when the button
 * is up. The rest keeps reference-counted images made from pixel maps, one of which a drag can
 * hold.
 */
#include "platform/ui/Drag.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/draw/Regions.h"

struct OpaqueDragRef {
  struct Flavor {
    FlavorType type = 0;
    FlavorFlags flags = 0;
    std::vector<UInt8> data;
    // Makes GetFlavorData fail with cantGetFlavorErr; the flavour is still counted and still
    // reports its type, flags and size.
    bool unreadable = false;
  };
  struct Item {
    // Chosen by the caller of AddDragItemFlavor; it is separate from the item's 1-based index in
    // items.
    DragItemRef ref = 0;
    std::vector<Flavor> flavors;
  };
  std::vector<Item> items;
  DragActions dropAction = kDragActionNothing;
  // Global position, read again in each pass of the tracking loop.
  Point mouse = {0, 0};
  UInt16 modifiers = 0;
  UInt16 downModifiers = 0;
  // 0 until the button is released, then the modifiers of the last pass.
  UInt16 upModifiers = 0;
  // Set by DeliverForeignDrag, which alone ends such a drag: DisposeDrag and TrackDrag refuse it.
  bool foreign = false;
  // True while RunDragTracking works on this record. It blocks disposal and a second, nested
  // tracking of the same drag.
  bool tracking = false;
  Rect trackedBounds = {0, 0, 0, 0};
  CGImageRef image = nullptr;  // one reference
  HIPoint imageOffset;
  ~OpaqueDragRef() { CGImageRelease(image); }
};

// An image whose creator holds the first reference. Both pixels and mask have width * height
// values, row after row from the top, so pixel (x, y) is at y * width + x.
struct OpaqueCGImageRef {
  SInt32 refCount = 1;
  size_t width = 0;
  size_t height = 0;
  std::vector<UInt32> pixels;
  std::vector<UInt32> mask;
};

namespace {

// Held by pointer so that a record keeps its address, which is the DragRef, when the vector grows.
std::vector<std::unique_ptr<OpaqueDragRef>> gDragList;

template <typename Proc>
struct DragHandlerRec {
  Proc proc;
  WindowRef window;
  void* refCon;
  // Names the handler across calls that may change the list, where an index or pointer could go
  // stale.
  UInt64 id;
};
std::vector<DragHandlerRec<DragTrackingHandlerUPP>> gDragTrackingHandlers;
std::vector<DragHandlerRec<DragReceiveHandlerUPP>> gDragReceiveHandlers;
// Only ever counts up, even across ResetDrags, so a saved id can't come to mean a later handler.
UInt64 gNextDragHandlerId = 1;
// Windows whose disposal already removes their handlers.
std::vector<WindowRef> gDragWatchedWindows;

// Compares addresses and does not dereference drag, so null and disposed references simply give
// null.
OpaqueDragRef* LiveDrag(DragRef drag) {
  for (const auto& d : gDragList)
    if (d.get() == drag) return d.get();
  return nullptr;
}

// The result points into d->items and is good only until an item is added.
OpaqueDragRef::Item* FindDragItem(OpaqueDragRef* d, DragItemRef ref) {
  for (auto& item : d->items)
    if (item.ref == ref) return &item;
  return nullptr;
}

OpaqueDragRef::Flavor* FindDragFlavor(OpaqueDragRef::Item* item, FlavorType type) {
  for (auto& f : item->flavors)
    if (f.type == type) return &f;
  return nullptr;
}

// The flavour, or the error that says which part is missing.
OSErr LookupDragFlavor(DragRef drag, DragItemRef item, FlavorType type,
                       OpaqueDragRef::Flavor** out) {
  // Checked from the outside in: drag, item, flavour. *out is written only once the item is found,
  // and is null when that item lacks the flavour.
  OpaqueDragRef* d = LiveDrag(drag);
  if (d == nullptr) return badDragRefErr;
  OpaqueDragRef::Item* it = FindDragItem(d, item);
  if (it == nullptr) return badDragItemErr;
  *out = FindDragFlavor(it, type);
  return *out != nullptr ? OSErr(noErr) : OSErr(badDragFlavorErr);
}

void WatchDragWindow(WindowRef window) {
  // General handlers have a null window and need no watching. A window is watched once, however
  // many handlers it has.
  if (window == nullptr || std::find(gDragWatchedWindows.begin(), gDragWatchedWindows.end(),
                                     window) != gDragWatchedWindows.end())
    return;
  gDragWatchedWindows.push_back(window);
  InstallWindowClosedHandler(window, [](WindowRef gone) {
    std::erase_if(gDragTrackingHandlers, [gone](const auto& h) { return h.window == gone; });
    std::erase_if(gDragReceiveHandlers, [gone](const auto& h) { return h.window == gone; });
    // Forgetting the window lets a later one at the same address be watched anew.
    std::erase(gDragWatchedWindows, gone);
  });
}

template <typename Proc>
OSErr InstallDragHandler(std::vector<DragHandlerRec<Proc>>& list, Proc proc, WindowRef window,
                         void* refCon) {
  if (proc == nullptr) return paramErr;
  if (window != nullptr && !IsValidWindowPtr(window)) return paramErr;
  // A duplicate matches in all three values. The same procedure may thus serve one window twice
  // with different refCons, and each entry is called.
  for (const auto& h : list)
    if (h.proc == proc && h.window == window && h.refCon == refCon) return duplicateHandlerErr;
  WatchDragWindow(window);
  // Appended, so handlers of one window are called in the order they were installed.
  list.push_back({proc, window, refCon, gNextDragHandlerId++});
  return noErr;
}

template <typename Proc>
OSErr RemoveDragHandler(std::vector<DragHandlerRec<Proc>>& list, Proc proc, WindowRef window) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    // refCon is not compared: when a procedure is installed twice for a window, the older entry
    // goes first and a second call removes the other.
    if (it->proc == proc && it->window == window) {
      list.erase(it);
      return noErr;
    }
  }
  return handlerNotFoundErr;
}

// The ids of the handlers serving a window: its own, then the general ones.
template <typename Proc>
std::vector<UInt64> DragHandlersServing(const std::vector<DragHandlerRec<Proc>>& list,
                                        WindowRef window) {
  std::vector<UInt64> ids;
  // With no window under the mouse nobody is served, not even the general handlers.
  if (window == nullptr) return ids;
  // Two passes put the window's own handlers first. With general 1, this window's 2 and general 3
  // in the list, the result is 2, 1, 3.
  for (const auto& h : list)
    if (h.window == window) ids.push_back(h.id);
  for (const auto& h : list)
    if (h.window == nullptr) ids.push_back(h.id);
  return ids;
}

// The pointer is good only until the list changes, so callers copy what they need before calling a
// handler.
template <typename Proc>
const DragHandlerRec<Proc>* DragHandlerById(const std::vector<DragHandlerRec<Proc>>& list,
                                            UInt64 id) {
  for (const auto& h : list)
    if (h.id == id) return &h;
  return nullptr;
}

bool DragIdListHas(const std::vector<UInt64>& ids, UInt64 id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Sends one message to the handlers named, skipping those removed meanwhile
// and stopping when the window or the drag went away.
void SendDragTracking(DragTrackingMessage message, WindowRef window, const std::vector<UInt64>& ids,
                      DragRef drag) {
  for (UInt64 id : ids) {
    // Asked again before each handler, because the one before may have closed the window or caused
    // the drags to be reset.
    if (!IsValidWindowPtr(window) || LiveDrag(drag) == nullptr) return;
    // Copied: the handler may install or remove handlers.
    const DragHandlerRec<DragTrackingHandlerUPP>* h = DragHandlerById(gDragTrackingHandlers, id);
    if (h == nullptr) continue;
    const auto proc = h->proc;
    void* const refCon = h->refCon;
    // The handler's result is not used: a failing tracking handler does not end the drag.
    proc(message, window, refCon, drag);
  }
}

WindowRef DragWindowUnder(Point where) {
  WindowRef window = nullptr;
  FindWindow(where, &window);
  return window;
}

OSErr RunDragTracking(OpaqueDragRef* d, const EventRecord* event) {
  const DragRef drag = d;
  d->tracking = true;
  d->downModifiers = event != nullptr ? event->modifiers : UInt16(GetCurrentKeyModifiers());
  d->upModifiers = 0;
  WindowRef current = nullptr;
  std::vector<UInt64> currentIds;
  bool down = true;
  while (down && LiveDrag(drag) != nullptr) {
    // The pass in which the button is found up still runs to its end, so the place of release gets
    // its enter and in-window messages before the drop.
    down = Button();
    GetGlobalMouse(&d->mouse);
    d->modifiers = UInt16(GetCurrentKeyModifiers());
    // The window was closed during the drag. Its leave messages are dropped, and the cleared ids
    // make general handlers enter again at the next window.
    if (current != nullptr && !IsValidWindowPtr(current)) {
      current = nullptr;
      currentIds.clear();
    }
    WindowRef under = DragWindowUnder(d->mouse);
    if (under != current) {
      const std::vector<UInt64> underIds = DragHandlersServing(gDragTrackingHandlers, under);
      if (current != nullptr) {
        SendDragTracking(kDragTrackingLeaveWindow, current, currentIds, drag);
        // Handlers serving both windows change window without leaving. Going from ids {2, 1} to
        // {3, 1}, handler 2 gets LeaveHandler and 3 gets EnterHandler, while general handler 1
        // gets only LeaveWindow and EnterWindow.
        std::vector<UInt64> leaving;
        for (UInt64 id : currentIds)
          if (!DragIdListHas(underIds, id)) leaving.push_back(id);
        SendDragTracking(kDragTrackingLeaveHandler, current, leaving, drag);
      }
      if (under != nullptr) {
        std::vector<UInt64> entering;
        for (UInt64 id : underIds)
          if (!DragIdListHas(currentIds, id)) entering.push_back(id);
        SendDragTracking(kDragTrackingEnterHandler, under, entering, drag);
        // The ids are worked out afresh because an EnterHandler call may have installed or removed
        // handlers.
        SendDragTracking(kDragTrackingEnterWindow, under,
                         DragHandlersServing(gDragTrackingHandlers, under), drag);
      }
      current = under;
      // Kept for the next change of window, where it decides who leaves and who enters. It is
      // empty when under is null.
      currentIds = DragHandlersServing(gDragTrackingHandlers, under);
    }
    if (current != nullptr)
      SendDragTracking(kDragTrackingInWindow, current,
                       DragHandlersServing(gDragTrackingHandlers, current), drag);
  }
  // The record is gone, so d must not be touched any more.
  if (LiveDrag(drag) == nullptr) return badDragRefErr;
  d->upModifiers = d->modifiers;
  // Stays the result when the drop falls outside all windows or on one without receive handlers.
  OSErr result = dragNotAcceptedErr;
  if (current != nullptr && IsValidWindowPtr(current)) {
    const std::vector<UInt64> ids = DragHandlersServing(gDragTrackingHandlers, current);
    // Tracking ends before the drop is offered, so handlers can take down their highlighting
    // before a receive handler runs.
    SendDragTracking(kDragTrackingLeaveWindow, current, ids, drag);
    SendDragTracking(kDragTrackingLeaveHandler, current, ids, drag);
    for (UInt64 id : DragHandlersServing(gDragReceiveHandlers, current)) {
      if (!IsValidWindowPtr(current) || LiveDrag(drag) == nullptr) break;
      const DragHandlerRec<DragReceiveHandlerUPP>* h = DragHandlerById(gDragReceiveHandlers, id);
      if (h == nullptr) continue;
      const auto proc = h->proc;
      void* const refCon = h->refCon;
      result = proc(current, refCon, drag);
      // The first handler to return noErr takes the drop. If all refuse, the error of the last one
      // called is returned.
      if (result == noErr) break;
    }
  }
  // Looked up again, since a handler may have caused the record to be removed.
  if (OpaqueDragRef* still = LiveDrag(drag)) still->tracking = false;
  return result;
}

}  // namespace

OSErr NewDrag(DragRef* outDrag) {
  if (outDrag == nullptr) return paramErr;
  gDragList.push_back(std::make_unique<OpaqueDragRef>());
  *outDrag = gDragList.back().get();
  return noErr;
}

OSErr DisposeDrag(DragRef drag) {
  OpaqueDragRef* d = LiveDrag(drag);
  // A tracked drag is still in use by RunDragTracking further up the stack, and a foreign one is
  // removed by DeliverForeignDrag.
  if (d == nullptr || d->foreign || d->tracking) return badDragRefErr;
  std::erase_if(gDragList, [d](const auto& p) { return p.get() == d; });
  return noErr;
}

OSErr AddDragItemFlavor(DragRef drag, DragItemRef item, FlavorType type, const void* data,
                        Size dataSize, FlavorFlags flags) {
  OpaqueDragRef* d = LiveDrag(drag);
  if (d == nullptr) return badDragRefErr;
  // A null pointer is fine with size 0, which adds a flavour that has no data.
  if (dataSize < 0 || (data == nullptr && dataSize > 0)) return paramErr;
  OpaqueDragRef::Item* it = FindDragItem(d, item);
  // The first flavour for an unknown reference creates its item. Since a new item can't fail the
  // duplicate check below, no item is left without flavours.
  if (it == nullptr) {
    d->items.push_back({item, {}});
    it = &d->items.back();
  }
  if (FindDragFlavor(it, type) != nullptr) return duplicateFlavorErr;
  OpaqueDragRef::Flavor flavor;
  flavor.type = type;
  flavor.flags = flags;
  if (dataSize > 0) {
    const auto* bytes = static_cast<const UInt8*>(data);
    flavor.data.assign(bytes, bytes + dataSize);
  }
  it->flavors.push_back(std::move(flavor));
  return noErr;
}

OSErr CountDragItems(DragRef drag, UInt16* outCount) {
  OpaqueDragRef* d = LiveDrag(drag);
  if (d == nullptr) return badDragRefErr;
  if (outCount == nullptr) return paramErr;
  *outCount = UInt16(d->items.size());
  return noErr;
}

OSErr GetDragItemReferenceNumber(DragRef drag, UInt16 index, DragItemRef* outItem) {
  OpaqueDragRef* d = LiveDrag(drag);
  if (d == nullptr) return badDragRefErr;
  if (outItem == nullptr) return paramErr;
  // Indexes run from 1 to the item count; 0 is refused before index - 1 could wrap.
  if (index < 1 || index > d->items.size()) return badDragItemErr;
  *outItem = d->items[index - 1].ref;
  return noErr;
}

OSErr CountDragItemFlavors(DragRef drag, DragItemRef item, UInt16* outCount) {
  OpaqueDragRef* d = LiveDrag(drag);
  if (d == nullptr) return badDragRefErr;
  if (outCount == nullptr) return paramErr;
  OpaqueDragRef::Item* it = FindDragItem(d, item);
  if (it == nullptr) return badDragItemErr;
  *outCount = UInt16(it->flavors.size());
  return noErr;
}

OSErr GetFlavorType(DragRef drag, DragItemRef item, UInt16 index, FlavorType* outType) {
  OpaqueDragRef* d = LiveDrag(drag);
  if (d == nullptr) return badDragRefErr;
  if (outType == nullptr) return paramErr;
  OpaqueDragRef::Item* it = FindDragItem(d, item);
  if (it == nullptr) return badDragItemErr;
  if (index < 1 || index > it->flavors.size()) return badDragFlavorErr;
  *outType = it->flavors[index - 1].type;
  return noErr;
}

OSErr GetFlavorFlags(DragRef drag, DragItemRef item, FlavorType type, FlavorFlags* outFlags) {
  OpaqueDragRef::Flavor* f = nullptr;
  if (const OSErr err = LookupDragFlavor(drag, item, type, &f); err != noErr) return err;
  if (outFlags == nullptr) return paramErr;
  *outFlags = f->flags;
  return noErr;
}

OSErr GetFlavorDataSize(DragRef drag, DragItemRef item, FlavorType type, Size* outSize) {
  OpaqueDragRef::Flavor* f = nullptr;
  if (const OSErr err = LookupDragFlavor(drag, item, type, &f); err != noErr) return err;
  if (outSize == nullptr) return paramErr;
  *outSize = Size(f->data.size());
  return noErr;
}

// Copies as much as fits and reports the amount. With 10 bytes stored, *ioSize 8 and offset 6,
// min(8, 10 - 6) = 4 bytes are copied and *ioSize becomes 4.
OSErr GetFlavorData(DragRef drag, DragItemRef item, FlavorType type, void* data, Size* ioSize,
                    UInt32 dataOffset) {
  OpaqueDragRef::Flavor* f = nullptr;
  if (const OSErr err = LookupDragFlavor(drag, item, type, &f); err != noErr) return err;
  if (ioSize == nullptr || *ioSize < 0 || (data == nullptr && *ioSize > 0)) return paramErr;
  // Must come before the subtraction below, which is unsigned and would wrap for an offset past
  // the end. An offset equal to the size passes and gives 0 bytes.
  if (f->unreadable || dataOffset > f->data.size()) return cantGetFlavorErr;
  const size_t n = std::min(size_t(*ioSize), f->data.size() - dataOffset);
  if (n > 0) std::memcpy(data, f->data.data() + dataOffset, n);
  *ioSize = Size(n);
  return noErr;
}

OSErr SetDragDropAction(DragRef drag, DragActions action) {
  OpaqueDragRef* d = LiveDrag(drag);
  if (d == nullptr) return badDragRefErr;
  d->dropAction = action;
  return noErr;
}

OSErr GetDragDropAction(DragRef drag, DragActions* outAction) {
  OpaqueDragRef* d = LiveDrag(drag);
  if (d == nullptr) return badDragRefErr;
  if (outAction == nullptr) return paramErr;
  *outAction = d->dropAction;
  return noErr;
}

OSErr GetDragMouse(DragRef drag, Point* outMouse, Point* outGlobalPinnedMouse) {
  OpaqueDragRef* d = LiveDrag(drag);
  if (d == nullptr) return badDragRefErr;
  if (outMouse != nullptr) *outMouse = d->mouse;
  // The pinned position is the plain mouse position here; no pinning is applied.
  if (outGlobalPinnedMouse != nullptr) *outGlobalPinnedMouse = d->mouse;
  return noErr;
}

OSErr GetDragModifiers(DragRef drag, SInt16* outModifiers, SInt16* outMouseDownModifiers,
                       SInt16* outMouseUpModifiers) {
  OpaqueDragRef* d = LiveDrag(drag);
  if (d == nullptr) return badDragRefErr;
  if (outModifiers != nullptr) *outModifiers = SInt16(d->modifiers);
  if (outMouseDownModifiers != nullptr) *outMouseDownModifiers = SInt16(d->downModifiers);
  if (outMouseUpModifiers != nullptr) *outMouseUpModifiers = SInt16(d->upModifiers);
  return noErr;
}

OSErr InstallTrackingHandler(DragTrackingHandlerUPP handler, WindowRef window, void* refCon) {
  return InstallDragHandler(gDragTrackingHandlers, handler, window, refCon);
}

OSErr InstallReceiveHandler(DragReceiveHandlerUPP handler, WindowRef window, void* refCon) {
  return InstallDragHandler(gDragReceiveHandlers, handler, window, refCon);
}

OSErr RemoveTrackingHandler(DragTrackingHandlerUPP handler, WindowRef window) {
  return RemoveDragHandler(gDragTrackingHandlers, handler, window);
}

OSErr RemoveReceiveHandler(DragReceiveHandlerUPP handler, WindowRef window) {
  return RemoveDragHandler(gDragReceiveHandlers, handler, window);
}

OSErr TrackDrag(DragRef drag, const EventRecord* event, RgnHandle region) {
  OpaqueDragRef* d = LiveDrag(drag);
  if (d == nullptr || d->tracking || d->foreign) return badDragRefErr;
  // Cleared first so that tracking without a region doesn't keep the bounds of an earlier run.
  d->trackedBounds = Rect{0, 0, 0, 0};
  if (region != nullptr) GetRegionBounds(region, &d->trackedBounds);
  // Without queued mouse steps the drag counts as cancelled before any handler is called, though
  // the region's bounds are already recorded.
  if (platform::sim::PendingMouseSteps() == 0) return userCanceledErr;
  return RunDragTracking(d, event);
}

namespace platform::sim {

OSErr DeliverForeignDrag(const std::vector<ForeignFlavor>& flavors, std::vector<MouseStep> path,
                         UInt16 modifiers) {
  DragRef drag = nullptr;
  NewDrag(&drag);
  for (const ForeignFlavor& f : flavors) {
    const OSErr err =
        AddDragItemFlavor(drag, f.item, f.type, f.data.data(), Size(f.data.size()), f.flags);
    if (err != noErr) {
      // Works only because foreign is not set yet; DisposeDrag would refuse the drag after that.
      DisposeDrag(drag);
      return err;
    }
    if (f.unreadable) SetFlavorDataFails(drag, f.item, f.type, true);
  }
  OpaqueDragRef* d = LiveDrag(drag);
  d->foreign = true;
  OSErr result = userCanceledErr;
  if (!path.empty()) {
    QueueMousePath(std::move(path));
    // A made-up press that brings the caller's modifiers in as the drag's mouse-down modifiers;
    // later passes read the keys themselves.
    EventRecord press;
    press.what = mouseDown;
    press.modifiers = modifiers;
    result = RunDragTracking(d, &press);
  }
  // Erased directly, as DisposeDrag refuses foreign drags. Only addresses are compared, so this
  // does nothing if a handler's reset already emptied the list.
  std::erase_if(gDragList, [d](const auto& p) { return p.get() == d; });
  return result;
}

OSErr SetFlavorDataFails(DragRef drag, DragItemRef item, FlavorType type, bool fails) {
  OpaqueDragRef::Flavor* f = nullptr;
  if (const OSErr err = LookupDragFlavor(drag, item, type, &f); err != noErr) return err;
  f->unreadable = fails;
  return noErr;
}

OSErr GetTrackedRegionBounds(DragRef drag, Rect* outBounds) {
  OpaqueDragRef* d = LiveDrag(drag);
  if (d == nullptr) return badDragRefErr;
  if (outBounds == nullptr) return paramErr;
  *outBounds = d->trackedBounds;
  return noErr;
}

bool IsForeignDrag(DragRef drag) {
  const OpaqueDragRef* d = LiveDrag(drag);
  return d != nullptr && d->foreign;
}

size_t CountLiveDrags() { return gDragList.size(); }

// Drops the records whatever their state, including tracked and foreign ones, and each releases
// its image.
void ResetDrags() {
  gDragList.clear();
  gDragTrackingHandlers.clear();
  gDragReceiveHandlers.clear();
  gDragWatchedWindows.clear();
}

}  // namespace platform::sim

namespace {

// Accepts only 32-bit maps. On failure the outputs may already be partly written, so the caller
// has to discard them.
bool CopyPixels(PixMapHandle pm, size_t* width, size_t* height, std::vector<UInt32>* out) {
  if (!pm || GetPixDepth(pm) != 32) return false;
  Rect bounds{};
  GetPixBounds(pm, &bounds);
  *width = size_t(bounds.right - bounds.left);
  *height = size_t(bounds.bottom - bounds.top);
  const SInt32 rowBytes = GetPixRowBytes(pm);
  const Ptr base = GetPixBaseAddr(pm);
  // A null base address is accepted only for a map with no pixels, where the loops below read
  // nothing.
  if (!base && *width && *height) return false;
  out->resize(*width * *height);
  // Pixel maps hold big-endian xRGB; the image keeps host-order values.
  for (size_t row = 0; row < *height; ++row) {
    // Each row starts from the base, since rowBytes may be larger than width * 4. The 64-bit
    // product keeps large maps from overflowing.
    const auto* p = reinterpret_cast<const UInt8*>(base + SInt64(row) * rowBytes);
    // Built byte by byte, so the result doesn't depend on the host's byte order: 00 12 34 56
    // becomes 0x00123456.
    for (size_t x = 0; x < *width; ++x, p += 4)
      (*out)[row * *width + x] =
          (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]);
  }
  return true;
}

}  // namespace

CGImageRef CreateCGImageFromPixMaps(PixMapHandle image, PixMapHandle mask) {
  auto made = std::make_unique<OpaqueCGImageRef>();
  size_t mw = 0, mh = 0;
  // The mask is read only after the image succeeded, and must match it in width and height. On
  // failure made frees the half-built image; on success the caller owns its one reference.
  if (!CopyPixels(image, &made->width, &made->height, &made->pixels) ||
      !CopyPixels(mask, &mw, &mh, &made->mask) || mw != made->width || mh != made->height)
    return nullptr;
  return made.release();
}

CGImageRef CGImageRetain(CGImageRef image) {
  if (image) ++image->refCount;
  return image;
}

void CGImageRelease(CGImageRef image) {
  if (image && --image->refCount == 0) delete image;
}

size_t CGImageGetWidth(CGImageRef image) { return image ? image->width : 0; }
size_t CGImageGetHeight(CGImageRef image) { return image ? image->height : 0; }

OSStatus SetDragImageWithCGImage(DragRef drag, CGImageRef image, const HIPoint* offset,
                                 DragImageFlags) {
  OpaqueDragRef* d = LiveDrag(drag);
  if (d == nullptr) return badDragRefErr;
  // Retained before the old image is released: if the drag already holds this image by its only
  // reference, the count goes 1, 2, 1 and not to 0. A null image just removes the old one.
  CGImageRetain(image);
  CGImageRelease(d->image);
  d->image = image;
  d->imageOffset = offset ? *offset : HIPoint{};
  return noErr;
}

namespace platform::sim {

// Points into the image, so it is good only while somebody holds a reference.
const std::vector<UInt32>* ImagePixels(CGImageRef image) {
  return image ? &image->pixels : nullptr;
}
const std::vector<UInt32>* ImageMask(CGImageRef image) { return image ? &image->mask : nullptr; }

// No reference is added: a caller that wants the image beyond the drag's life or its next image
// has to retain it.
CGImageRef GetDragImage(DragRef drag) {
  OpaqueDragRef* d = LiveDrag(drag);
  return d ? d->image : nullptr;
}

}  // namespace platform::sim
