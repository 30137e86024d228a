/*
 * Keeps a form's frame object in step with its view on screen and with its stored chunk.
 * WriteFrameHead and ReadChunk pass the common fields in one fixed order, so a change to one needs
 * the same change in the other. Placing and clipping go through LayoutToWindowPoint, which turns
 * layout coordinates into window ones. Redrawing goes through an accumulator that gathers
 * rectangles and hands their union to the window.
 */
#include "forms/layout/ui/VLayoutFrame.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "forms/layout/LayoutObjectIFF.h"
#include "framework/system/DrawingUtilities.h"
#include "framework/ui/views/VFrame.h"
#include "platform/Memory.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Windows.h"
#include "shell/ui/WindowUpdates.h"

namespace forms {

// Null for an object without a layout as well as for a layout without a screen; the callers here
// then return early.
LayoutScreen* ScreenOf(const LayoutObject& object) {
  Layout* layout = object.GetLayout();
  return layout != nullptr ? static_cast<LayoutScreen*>(layout->screen) : nullptr;
}

VLayoutFrame::VLayoutFrame(Layout* layout) : EditableObject(layout) {}

// The views are not taken over: each frame deletes its own, so a shared one would be deleted
// twice.
VLayoutFrame::VLayoutFrame(const VLayoutFrame& other)
    : EditableObject(other), frameMode(other.frameMode) {
  frameName.AssignString(other.frameName);
}

VLayoutFrame::~VLayoutFrame() {
  delete view;
  delete second;
}

SInt32 VLayoutFrame::ReadFromBlock(const UInt8*, SInt32) { return 0; }
void VLayoutFrame::ScaleRect(SInt16, bool) {}
void VLayoutFrame::FrameAttach() {}

// The view leaves its parent but is not deleted, so it remains the frame's until the destructor.
void VLayoutFrame::FrameDetach() {
  if (GetLayout() == nullptr || view == nullptr) return;
  view->AttachToParent(nullptr);
  view->SetActive(false);
}

bool VLayoutFrame::GetFormatText(VString&) const { return false; }
void VLayoutFrame::AdoptExtraRecord(Handle) {}

void BumpFrameChangeCount(VLayoutFrame* frame) { ++frame->changeCount; }

void WriteFrameHead(const VLayoutFrame& frame, ChunkBodyWriter& out) {
  WriteChunkRect(out, frame.Bounds());
  Str255 name;
  frame.GetName(name);
  out.PString(name, kLayoutNameLimit);
  out.Word(frame.GetLook());
  out.Word(frame.GetLookOption());
  out.Byte(frame.recordOptionA);
  out.Byte(frame.layer);
  const SInt32 length = std::min<SInt32>(frame.frameName.GetLength(), kFrameNameLimit);
  std::vector<UniChar> units(size_t(length) + 1, 0);
  const SInt32 count = length > 0 ? frame.frameName.ToUniBuffer(units.data(), 0, length) : 0;
  out.Long(count);
  // An empty name is the zero count alone. Otherwise a terminator follows that the count leaves
  // out: 3 units give the count and 4 words.
  if (count > 0)
    for (SInt32 i = 0; i <= count; ++i) out.Word(SInt16(i < count ? units[size_t(i)] : 0));
  out.Byte(UInt8(frame.frameMode));
}

// Stops at the first failure; what was read before it stays in the object.
SInt32 VLayoutFrame::ReadChunk(const LayoutReadState&, ChunkBodyReader& in) {
  Rect r;
  if (SInt32 err = ReadChunkRect(in, &r); err != kLayoutChunkOk) return err;
  SetRect(r);
  bool more = false;
  if (SInt32 err = ReadChunkName(in, &more); err != kLayoutChunkOk) return err;
  SInt16 look = 0, option = 0;
  if (!more || !in.Word(&look) || !in.Word(&option) || !in.Byte(&recordOptionA) || !in.Byte(&layer))
    return kLayoutChunkDamaged;
  SetObjectLook(this, look);
  SetLookOption(option);
  SInt32 count = 0;
  if (!in.Long(&count)) return kLayoutChunkDamaged;
  // Cleared first, so that a chunk with a zero count does not leave an older name in place.
  frameName.SetEmpty(false);
  if (count != 0) {
    // The units and their terminator must lie in the chunk.
    if (count < 0 || (SInt64(count) + 1) * 2 > SInt64(in.Left())) return kLayoutChunkDamaged;
    std::vector<UniChar> units(size_t(count) + 1, 0);
    for (SInt32 i = 0; i <= count; ++i) {
      SInt16 unit = 0;
      (void)in.Word(&unit);
      units[size_t(i)] = UniChar(unit);
    }
    // The loop has read all the units and the terminator, even beyond the limit, so the reader now
    // stands at the mode byte; just the name is cut.
    frameName.FromUniText(units.data(), 0, std::min<SInt32>(count, kFrameNameLimit), nullptr);
  }
  UInt8 mode = 0;
  if (!in.Byte(&mode)) return kLayoutChunkDamaged;
  // A value that is not the second mode counts as the first, so an unknown byte is no error.
  frameMode = mode == kFrameModeSecond ? kFrameModeSecond : kFrameModeFirst;
  return kLayoutChunkOk;
}

void LayoutToWindowPoint(Point* out, const LayoutScreen& screen, Point p) {
  auto scale = [&](SInt16 c) {
    const double z = c * screen.zoom;
    // The cast truncates, so a product just short of a whole number is nudged away from zero:
    // 28.9999 gives 29, not 28, while 28.5 still gives 28.
    return SInt32(z < 0 ? z - 0.01 : z + 0.01);
  };
  const SInt32 h = scale(p.h) + screen.origin.h + screen.scroll.h + screen.margin.h;
  const SInt32 v = scale(p.v) + screen.origin.v + screen.scroll.v + screen.margin.v;
  // Far points stick to the edge of the range instead of wrapping: 40000 becomes 32767.
  out->h = SInt16(std::clamp<SInt32>(h, -32768, 32767));
  out->v = SInt16(std::clamp<SInt32>(v, -32768, 32767));
}

void VLayoutFrame::PlaceFrameView(bool invalidate) {
  LayoutScreen* screen = ScreenOf(*this);
  if (screen == nullptr || view == nullptr) return;
  Point topLeft, bottomRight;
  LayoutToWindowPoint(&topLeft, *screen, Point{Bounds().top, Bounds().left});
  LayoutToWindowPoint(&bottomRight, *screen, Point{Bounds().bottom, Bounds().right});
  view->MoveTo(topLeft.h, topLeft.v, false);
  // The size is the difference of the two converted corners, not a scaled width, so the far edges
  // land where LayoutToWindowPoint puts them.
  view->ResizeTo(bottomRight.h - topLeft.h, bottomRight.v - topLeft.v, false);
  if (invalidate) InvalidateObjectRect(*this);
}

// ---- The update accumulator.

void AddUpdateRect(LayoutUpdateAccumulator* acc, const Rect& in) {
  Rect r = in;
  // The sides are ordered before growing, since a negative inset would shrink a reversed
  // rectangle.
  OrderRectSides(&r);
  OffsetRect(&r, acc->h, acc->v);
  InsetRect(&r, -5, -5);
  // The first rectangle is taken as it is; a union would mix in whatever the unset one holds.
  if (!acc->hasRect) {
    acc->rect = r;
    acc->hasRect = true;
  } else {
    UnionRect(&acc->rect, &r, &acc->rect);
  }
}

void AddObjectUpdateRect(LayoutUpdateAccumulator* acc, const LayoutObject& object) {
  Rect r;
  object.GetRect(&r);
  AddUpdateRect(acc, r);
}

void FlushUpdateRect(LayoutUpdateAccumulator* acc) {
  if (!acc->hasRect || acc->window == nullptr) return;
  SetPortWindowPort(acc->window);
  // Grown on a copy, so flushing twice does not widen the stored rectangle. With the 5 added
  // earlier, the margin is 21.
  Rect r = acc->rect;
  InsetRect(&r, -16, -16);
  shell::AddWindowUpdateRect(acc->window, &r);
}

void InvalidateObjectRect(const LayoutObject& object) {
  LayoutScreen* screen = ScreenOf(object);
  if (screen == nullptr) return;
  LayoutUpdateAccumulator acc;
  acc.window = screen->window;
  AddObjectUpdateRect(&acc, object);
  FlushUpdateRect(&acc);
}

void InvalidateLayoutRect(const LayoutObject& object, const VRect& area) {
  LayoutScreen* screen = ScreenOf(object);
  if (screen == nullptr) return;
  LayoutUpdateAccumulator acc;
  acc.window = screen->window;
  Rect r;
  area.ToQDRect(&r);
  AddUpdateRect(&acc, r);
  FlushUpdateRect(&acc);
}

void ClipRectToLayout(const LayoutObject& object, VRect* out) {
  // Emptied first, so an object without a screen yields an empty rectangle.
  out->SetEmpty();
  LayoutScreen* screen = ScreenOf(object);
  if (screen == nullptr) return;
  Point topLeft, bottomRight;
  LayoutToWindowPoint(&topLeft, *screen, Point{object.Bounds().top, object.Bounds().left});
  LayoutToWindowPoint(&bottomRight, *screen, Point{object.Bounds().bottom, object.Bounds().right});
  out->Assign(VRect(topLeft, bottomRight));
  out->Intersect(screen->visible);
}

}  // namespace forms
