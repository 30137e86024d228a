/*
 * Works out how large a form's window is and how far it may shrink, and moves or resizes form
 * objects. The minimum sizes come from a trial: the page's panes are built, the form's right or
 * bottom edge is tried at the present extent, the splitter range tells how low it can go, and the
 * size object's rectangle is carried along by that distance without being stored. Width and height
 * share one body, told apart by a flag. Moves by reference go through the objects' own matching
 * and end in the same single-record move.
 */
#include "forms/runtime/ui/FormSizing.h"

#include <algorithm>
#include <cstdlib>

#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/system/SortOrder.h"

namespace forms {

namespace {

// Pins at the ends of the 16-bit range where a plain cast would wrap: 40000 gives 32767, not
// -25536.
SInt16 Size16(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }

// A maximum below the minimum is taken as the minimum.
SInt32 ClampToLimits(SInt32 v, SInt32 minimum, SInt32 maximum) {
  // std::clamp needs its lower bound not above its upper one; with a minimum of 200 and a maximum
  // of 100 both become 200.
  return std::clamp(v, minimum, std::max(minimum, maximum));
}

void OrderRect(Rect* r) {
  if (r->right < r->left) std::swap(r->left, r->right);
  if (r->bottom < r->top) std::swap(r->top, r->bottom);
}

// The page's objects as the run time walks them, the shown page put back
// after.
Handle FindOnPage(VFormContext* context, SInt32 page, ConstStr255Param name) {
  const SInt32 saved = context->currentPage;
  // The search reads the context's pageObjects, so the page is switched before it and back after
  // it.
  context->SetCurrentPage(page);
  Handle found = FindObjectByName(context->pageObjects, name);
  context->SetCurrentPage(saved);
  return found;
}

// GetMinimumFormWidth (vertical: the right edge moves) and its height twin.
SInt16 MinimumFormSize(VFormContext* context, SInt32 page, bool vertical) {
  Handle form = context->form;
  if (form == nullptr) return 0;
  VPanesArray panes;
  BuildPanes(context, page, panes, nullptr, vertical, true);
  const SInt32 bar = vertical ? context->GetVScrollBarWidth() : context->GetHScrollBarHeight();
  const SInt32 extent = vertical
                            ? std::max<SInt32>(context->GetVisibleWidth(), context->scrollWidth)
                            : std::max<SInt32>(context->GetVisibleHeight(), context->scrollHeight);
  const SInt32 property =
      vertical ? FormRecord::widthProperty::Get(form) : FormRecord::heightProperty::Get(form);
  const bool fixed =
      (vertical ? FormRecord::fixedWidth::Get(form) : FormRecord::fixedHeight::Get(form)) != 0;
  const SInt32 minimum =
      vertical ? FormRecord::minWidth::Get(form) : FormRecord::minHeight::Get(form);
  const SInt32 maximum =
      vertical ? FormRecord::maxWidth::Get(form) : FormRecord::maxHeight::Get(form);
  const SInt16 edgeId = vertical ? kFormRightEdgeId : kFormBottomEdgeId;
  // The edge's lowest place with the objects pushed before it.
  auto lowest = [&](SInt32 at) -> SInt32 {
    const SInt16 x = Size16(at);
    // A line without thickness: for the right edge it stands at x and runs from -32000 to 32000,
    // across the whole height.
    const Rect line = vertical ? Rect{-32000, x, 32000, x} : Rect{x, -32000, x, 32000};
    SInt16 low = 0, high = 0;
    GetSplitterRange(context, page, line, panes, edgeId, true, vertical, &low, &high);
    return low;
  };
  Str255 name;
  FormRecord::sizeObjectName::Get(form, name);
  // With a size object the property is a margin whatever its sign: -20 and 20 both mean 20 past
  // the object.
  const SInt32 margin = std::abs(property);
  SInt32 size = 0;
  if (name[0] != 0) {
    if (Handle object = FindOnPage(context, page, name)) {
      // With an extent of 600, a bar of 15 and a margin of 20 the edge is tried at 595. If it can
      // go down to 400, the shift is -195; an object that moves with it from right 500 ends at
      // 305, and the size is 325 before the limits and the bar.
      const SInt32 at = extent + bar - margin;
      const SInt32 low = lowest(at);
      Rect moved;
      const Rect r = FormObjectRecord::GetRect(object);
      if (GetRectAfterEdgeMove(object, panes, &moved, edgeId, Size16(low - at)))
        size = margin + (vertical ? moved.right : moved.bottom);
      else
        size = margin + (vertical ? r.right : r.bottom);
    } else {
      // The size object is not on this page, so a margin of 5 takes the place of the property, as
      // in ComputeFormWindowSize.
      size = lowest(extent + bar - 5) + 5;
    }
  } else if (property <= 0) {
    // Zero or a negative property is a margin: -20 tries the edge 20 further in and adds the 20
    // back to the lowest place found.
    size = lowest(extent + bar + property) - property;
  } else {
    size = property;
    // Here the positive property doesn't count as the size. The lowest edge place does, plus the
    // margin kept as a negative saved property (-20 adds 20), and never less than the minimum.
    if (FormRecord::sizeFollowsWindow::Get(form) != 0 && !fixed) {
      SInt32 low = lowest(extent + bar);
      const SInt32 saved = vertical ? FormRecord::savedWidthProperty::Get(form)
                                    : FormRecord::savedHeightProperty::Get(form);
      if (saved < 0) low += -saved;
      size = std::max(low, minimum);
    }
  }
  if (!fixed) size = ClampToLimits(size, minimum, maximum);
  // The limits apply with the scroll bar counted in; it comes off only here, so 300 with a bar of
  // 15 answers 285.
  return Size16(size - bar);
}

// The largest minimum of pages 1 to the count, so that each of them fits. Page 0 is not measured
// by itself, and a form without pages answers 0.
SInt16 MinimumWindowSize(VFormContext* context, bool vertical) {
  if (context->form == nullptr) return 0;
  SInt16 largest = 0;
  for (SInt32 page = FormRecord::pageCount::Get(context->form); page >= 1; --page)
    largest = std::max(largest, MinimumFormSize(context, page, vertical));
  return largest;
}

}  // namespace

// Without a form, or for a record of another kind, the answer is 5 x 5. Either output pointer may
// be null.
void ComputeFormWindowSize(Handle form, Handle pageObjects, SInt16* width, SInt16* height) {
  SInt32 w = 5, h = 5;
  if (form != nullptr && FormObjectRecord::kind::Get(form) == kFormObject) {
    const SInt32 wp = FormRecord::widthProperty::Get(form);
    const SInt32 hp = FormRecord::heightProperty::Get(form);
    Str255 name;
    FormRecord::sizeObjectName::Get(form, name);
    if (name[0] != 0) {
      Handle object = FindObjectByName(pageObjects, name);
      if (object != nullptr) {
        const Rect r = FormObjectRecord::GetRect(object);
        w = std::abs(wp) + r.right;
        h = std::abs(hp) + r.bottom;
      } else {
        // The size object is not on this page: the objects' extent.
        w = GetObjectsRight(pageObjects) + 5;
        h = GetObjectsBottom(pageObjects) + 5;
      }
    } else {
      // A positive property is the size itself; otherwise it is a margin past the objects, so a
      // rightmost edge of 480 with -20 gives 500.
      w = wp > 0 ? wp : GetObjectsRight(pageObjects) - wp;
      h = hp > 0 ? hp : GetObjectsBottom(pageObjects) - hp;
    }
    // The limits count only for a resizable form, and then only in a direction that is not fixed.
    if (FormRecord::resizable::Get(form) != 0) {
      if (FormRecord::fixedWidth::Get(form) == 0)
        w = ClampToLimits(w, FormRecord::minWidth::Get(form), FormRecord::maxWidth::Get(form));
      if (FormRecord::fixedHeight::Get(form) == 0)
        h = ClampToLimits(h, FormRecord::minHeight::Get(form), FormRecord::maxHeight::Get(form));
    }
  }
  if (width != nullptr) *width = Size16(w);
  if (height != nullptr) *height = Size16(h);
}

SInt16 GetMinimumFormWidth(VFormContext* context, SInt32 page) {
  return MinimumFormSize(context, page, true);
}
SInt16 GetMinimumFormHeight(VFormContext* context, SInt32 page) {
  return MinimumFormSize(context, page, false);
}
SInt16 GetMinimumWindowWidth(VFormContext* context) { return MinimumWindowSize(context, true); }
SInt16 GetMinimumWindowHeight(VFormContext* context) { return MinimumWindowSize(context, false); }

// Shifts the sides of a rectangle that follow one edge of one pane. The caller passes the same
// rectangle and mask for pane after pane, and the mask gathers the sides already shifted.
void AdjustRectForPaneEdge(Rect* rect, UInt8* moved, const PaneEntry& pane, SInt16 edgeId,
                           SInt16 delta, UInt8 options) {
  if (delta == 0) return;
  OrderRect(rect);
  // A rectangle without width or height gets one unit, which stays in the result even if no side
  // moves.
  if (rect->right == rect->left) ++rect->right;
  if (rect->bottom == rect->top) ++rect->bottom;
  const Rect& p = pane.rect;
  auto inside = [&](SInt16 v, SInt16 h) {
    // The borders count as inside, so a corner on the border between two panes belongs to both.
    return h >= p.left && h <= p.right && v >= p.top && v <= p.bottom;
  };
  const bool tl = inside(rect->top, rect->left), tr = inside(rect->top, rect->right);
  const bool bl = inside(rect->bottom, rect->left), br = inside(rect->bottom, rect->right);
  // The sides taking part: all four for an object wholly in the pane, else
  // one side by the corners inside.
  enum : UInt8 { kTop = 0x20, kBottom = 0x10, kLeft = 0x80, kRight = 0x40 };
  UInt8 sides = 0;
  // Two upright rectangles share four, two, one or no corners in this sense, never three. With one
  // or none no side takes part, so this pane leaves the object alone.
  if (tl && tr && bl && br)
    sides = kTop | kBottom | kLeft | kRight;
  else if (tl && bl && !(tl && tr))
    sides = kLeft;
  else if (bl && br)
    sides = kBottom;
  else if (tr && br)
    sides = kRight;
  else if (tl && tr)
    sides = kTop;
  const bool movesV = (options & kMovesVertically) != 0;
  const bool growsV = (options & kGrowsVertically) != 0;
  const bool movesH = (options & kMovesHorizontally) != 0;
  const bool growsH = (options & kGrowsHorizontally) != 0;
  UInt8 follow = 0;
  // At the top or left edge of a pane the options work in reverse: an object that neither moves
  // nor grows stays with that edge, both sides following it, while one that only grows has just
  // its near side follow.
  if (pane.topEdge == edgeId) {
    if (!movesV) follow |= kTop;
    if (!movesV && !growsV) follow |= kBottom;
  }
  if (pane.bottomEdge == edgeId) {
    if (movesV) follow |= kTop;
    if (movesV || growsV) follow |= kBottom;
  }
  if (pane.leftEdge == edgeId) {
    if (!movesH) follow |= kLeft;
    if (!movesH && !growsH) follow |= kRight;
  }
  // For a right edge shifted by -30 and an object from 100 to 200: one that moves ends at 70 to
  // 170, one that grows at 100 to 170, and one with neither option stays.
  if (pane.rightEdge == edgeId) {
    if (movesH) follow |= kLeft;
    if (movesH || growsH) follow |= kRight;
  }
  // A side shifted for an earlier pane is masked out, or an object lying in two panes that share
  // the edge would move twice.
  const UInt8 move = UInt8(follow & sides & ~*moved);
  auto shift = [delta](SInt16& v) { v = Size16(SInt32(v) + delta); };
  if (move & kTop) shift(rect->top);
  if (move & kBottom) shift(rect->bottom);
  if (move & kLeft) shift(rect->left);
  if (move & kRight) shift(rect->right);
  *moved = UInt8(*moved | move);
}

// Tries an edge move on one object. The record's rectangle is left as it is; only its scratch mask
// of moved sides is written.
bool GetRectAfterEdgeMove(Handle record, const VPanesArray& panes, Rect* out, SInt16 edgeId,
                          SInt16 delta) {
  const Rect before = FormObjectRecord::GetRect(record);
  Rect r = before;
  UInt8 moved = 0;
  FormObjectRecord::edgeMoveScratch::Set(record, 0);
  const UInt8 options = FormObjectRecord::resizeOptions::Get(record);
  for (const PaneEntry& pane : panes.entries) {
    if (pane.topEdge != edgeId && pane.leftEdge != edgeId && pane.bottomEdge != edgeId &&
        pane.rightEdge != edgeId)
      continue;
    AdjustRectForPaneEdge(&r, &moved, pane, edgeId, delta, options);
  }
  FormObjectRecord::edgeMoveScratch::Set(record, moved);
  *out = r;
  // False means that nothing changed or that the move turned the rectangle inside out; out has
  // been filled in either case, so callers must check the answer before using it.
  return !EqualRect(&r, &before) && r.right >= r.left && r.bottom >= r.top;
}

// An absolute r is the new rectangle. A relative one holds offsets in top and left and growth in
// bottom and right: 10 to 50 with left 5 and right 20 becomes 15 to 75.
void MoveObjectRecord(Handle record, const Rect& r, bool absolute, bool* changed) {
  if (changed != nullptr) *changed = false;
  if (record == nullptr) return;
  const Rect before = FormObjectRecord::GetRect(record);
  Rect next = r;
  const bool line = FormObjectRecord::kind::Get(record) == kLineObject;
  enum : UInt8 { kRightToLeft = 0x02, kBottomToTop = 0x04 };
  if (!absolute) {
    next = before;
    if (line) {
      // The ends in their drawn order, moved, then ordered again below.
      const UInt8 d = ShapeObjectRecord::lineDirection::Get(record);
      if (d & kRightToLeft) std::swap(next.left, next.right);
      if (d & kBottomToTop) std::swap(next.top, next.bottom);
    }
    next.top = Size16(SInt32(next.top) + r.top);
    next.bottom = Size16(SInt32(next.bottom) + r.top + r.bottom);
    next.left = Size16(SInt32(next.left) + r.left);
    next.right = Size16(SInt32(next.right) + r.left + r.right);
  }
  if (line) {
    // The direction is taken from the ends before OrderRect loses it. A line from 10 to 50 grown
    // by -60 ends at -10, so it now runs right to left and is stored as -10 to 10 with that bit
    // set.
    UInt8 d = ShapeObjectRecord::lineDirection::Get(record);
    d = UInt8(d & ~(kRightToLeft | kBottomToTop));
    if (next.right < next.left) d |= kRightToLeft;
    if (next.bottom < next.top) d |= kBottomToTop;
    ShapeObjectRecord::lineDirection::Set(record, d);
  }
  OrderRect(&next);
  if (EqualRect(&next, &before)) return;
  // A run-time object takes the change through its own SetRect; the record is written directly
  // only when it has none.
  if (VFormObject* o = VFormObject::OfRecord(record))
    o->SetRect(next, true);
  else
    FormObjectRecord::SetRect(record, next);
  if (changed != nullptr) *changed = true;
}

void MoveObjectsByReference(VFormContext* context,
                            const language::commands::VFormObjectRef* reference, const Rect& r,
                            bool absolute) {
  bool any = false;
  // Matching objects are moved on every page, not just on the one shown.
  for (VFormObjectIterator it(context); it.Current() != nullptr; it.Next()) {
    VFormObject* o = VFormObject::OfRecord(it.Current());
    if (o == nullptr || !o->MatchesReference(reference)) continue;
    bool changed = false;
    MoveObjectRecord(it.Current(), r, absolute, &changed);
    any = any || changed;
  }
  // In list mode the whole form's bounds are invalidated, once after the loop and only if some
  // rectangle changed.
  if (any && context->listMode) {
    Rect bounds;
    context->GetFormBounds(&bounds, false);
    context->InvalidateOwnerRect(bounds);
  }
}

void GetObjectsRectByReference(VFormContext* context,
                               const language::commands::VFormObjectRef* reference, Rect* out) {
  // Starts inside out, so that the first match replaces all four sides.
  Rect u{32767, 32767, -32767, -32767};
  bool any = false;
  for (VFormObjectIterator it(context); it.Current() != nullptr; it.Next()) {
    VFormObject* o = VFormObject::OfRecord(it.Current());
    if (o == nullptr || !o->MatchesReference(reference)) continue;
    const Rect r = FormObjectRecord::GetRect(it.Current());
    u.top = std::min(u.top, r.top);
    u.left = std::min(u.left, r.left);
    u.bottom = std::max(u.bottom, r.bottom);
    u.right = std::max(u.right, r.right);
    // Without a match the inside-out start must not get out; the answer is then an empty rectangle
    // at 0.
    any = true;
  }
  *out = any ? u : Rect{0, 0, 0, 0};
}

}  // namespace forms
