/*
 * Cuts a page into rectangular panes around its splitters, works out how far a splitter may
 * travel, and shifts or stretches the objects around it. A drag and a move by a given delta take
 * the same path: build the panes, which gives the splitter its id, get the range for that id,
 * clamp the delta, then move. A move treats the objects ahead of the splitter first, then the
 * splitter itself, then those behind, and reads the splitter's record again in between. A moving
 * form edge reuses the per-object rule with a line of no thickness in place of a splitter. Page
 * queries read the context's object list, so the page asked for is made current while they run.
 */
#include "forms/runtime/ui/VPanesArray.h"

#include <algorithm>

#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "forms/runtime/ui/VFormScroller.h"
#include "framework/ui/ToolboxHelpers.h"
#include "platform/ui/Windows.h"
#include "shell/ProcessControl.h"
#include "shell/ui/WindowList.h"

namespace forms {

namespace {

// The rules are told for a vertical splitter, which moves horizontally: Lo
// and Hi are the sides along the movement (left, right), CLo and CHi the
// sides across it (top, bottom). A horizontal splitter swaps the two.
struct Axis {
  bool vertical;
  SInt16 Lo(const Rect& r) const { return vertical ? r.left : r.top; }
  SInt16 Hi(const Rect& r) const { return vertical ? r.right : r.bottom; }
  SInt16 CLo(const Rect& r) const { return vertical ? r.top : r.left; }
  SInt16 CHi(const Rect& r) const { return vertical ? r.bottom : r.right; }
  SInt16& Lo(Rect& r) const { return vertical ? r.left : r.top; }
  SInt16& Hi(Rect& r) const { return vertical ? r.right : r.bottom; }
  // Sums are made in 32 bits and saturate here: 32760 + 20 becomes 32767, where a plain cast would
  // wrap to a negative coordinate.
  static SInt16 Clamp(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }
  // Rect is ordered top, left, bottom, right. Make(10, 15, 0, 200) gives {0, 10, 200, 15} for a
  // vertical splitter and {10, 0, 15, 200} for a horizontal one.
  Rect Make(SInt32 lo, SInt32 hi, SInt32 clo, SInt32 chi) const {
    return vertical ? Rect{Clamp(clo), Clamp(lo), Clamp(chi), Clamp(hi)}
                    : Rect{Clamp(lo), Clamp(clo), Clamp(hi), Clamp(chi)};
  }
  UInt8 MoveBit() const { return vertical ? kMovesHorizontally : kMovesVertically; }
  UInt8 GrowBit() const { return vertical ? kGrowsHorizontally : kGrowsVertically; }
  SInt16 MinSize(VFormObject* o) const {
    if (o == nullptr) return 0;
    return vertical ? o->GetMinWidth() : o->GetMinHeight();
  }
  SInt16 Bar(VFormObject* o) const {
    if (o == nullptr) return 0;
    return vertical ? o->GetVScrollBarWidth() : o->GetHScrollBarHeight();
  }
};

bool IsHiddenRecord(Handle r) {
  return (FormObjectRecord::flags::Get(r) & FormObjectRecord::kHiddenFlag) != 0;
}

// A splitter of the axis's orientation.
bool IsSplitterOf(Handle r, bool vertical) {
  bool movesHorizontally = false;
  // The call must stay left of the comparison, because it is what fills movesHorizontally.
  return IsPaneSplitter(r, &movesHorizontally) && movesHorizontally == vertical;
}

// Makes a page current for the length of a query and puts the shown page
// back after: the page list of the query is the page's own objects behind
// page 0's.
class PageScope {
 public:
  // The shown page is saved in the initializer, before the body switches pages; the destructor
  // then restores it on each way out of the query.
  PageScope(VFormContext* context, SInt32 page) : context_(context), saved_(context->currentPage) {
    context_->SetCurrentPage(page);
  }
  ~PageScope() { context_->SetCurrentPage(saved_); }
  PageScope(const PageScope&) = delete;
  PageScope& operator=(const PageScope&) = delete;

 private:
  VFormContext* context_;
  SInt32 saved_;
};

template <typename Visit>
void ForEachInList(Handle first, Visit visit) {
  for (Handle r = first; r != nullptr; r = FormObjectRecord::next::GetHandle(r)) visit(r);
}

// A page's own objects, without page 0's.
template <typename Visit>
void ForEachOwnObject(Handle form, SInt32 page, Visit visit) {
  // The walk ends at the page's last object even if the chain goes on behind it. The test comes
  // after the visit, so the last object is visited too.
  Handle last = FormRecord::PageLast(form, page);
  for (Handle r = FormRecord::PageFirst(form, page); r != nullptr;
       r = FormObjectRecord::next::GetHandle(r)) {
    visit(r);
    if (r == last) break;
  }
}

// Moves the object (redrawn) or, without a run-time object, its record.
void SetObjectRect(Handle record, const Rect& r) {
  if (VFormObject* o = VFormObject::OfRecord(record))
    o->SetRect(r, true);
  else
    FormObjectRecord::SetRect(record, r);
}

}  // namespace

bool IsPaneSplitter(Handle record, bool* movesHorizontally) {
  // Cleared before the early returns, so a caller that ignores the result still reads a defined
  // orientation.
  if (movesHorizontally) *movesHorizontally = false;
  if (record == nullptr || FormObjectRecord::kind::Get(record) != kVariableObject ||
      IsHiddenRecord(record))
    return false;
  const UInt8 kind = VariableObjectRecord::displayKind::Get(record);
  bool splitter = kind == 29;
  if (!splitter && (kind == 2 || kind == 7 || kind == 8 || kind == 18 || kind == 27 || kind == 28))
    splitter = VariableObjectRecord::standardAction::Get(record) == 16;
  if (!splitter) return false;
  const Rect r = FormObjectRecord::GetRect(record);
  // A bar 5 wide and 200 high gives 200 > 5, so it moves horizontally; a 20 by 20 square gives
  // false.
  if (movesHorizontally) *movesHorizontally = SInt32(r.bottom) - r.top > SInt32(r.right) - r.left;
  return true;
}

bool SplitPanes(VPanesArray& panes, SInt16 id, const Rect& s, bool vertical) {
  bool cut = false;
  // Goes from the back by index: the erase shifts only entries already seen, and the parts pushed
  // at the end are not visited again. They need not be, since they lie beside the splitter.
  for (size_t i = panes.entries.size(); i > 0; --i) {
    // A copy, not a reference: the erase and the push_backs below would leave a reference
    // dangling.
    const PaneEntry pane = panes.entries[i - 1];
    Rect in;
    if (!SectRect(&pane.rect, &s, &in)) continue;
    cut = true;
    panes.entries.erase(panes.entries.begin() + SInt32(i - 1));
    const Rect& p = pane.rect;
    auto add = [&](Rect r, SInt16 top, SInt16 left, SInt16 bottom, SInt16 right) {
      // A splitter that reaches a side of the pane leaves nothing there, and such empty parts are
      // dropped.
      if (r.bottom <= r.top || r.right <= r.left) return;
      panes.entries.push_back(PaneEntry{r, top, left, bottom, right});
    };
    // The strips beyond the tips take the pane's full width, the parts beside the bar only its
    // height. A pane 0..100 both ways cut by a bar at left 40, right 45, top 20, bottom 100 gives
    // a strip on top (0..20 high, bottom edge -id), a left part 0..40 (right edge id) and a right
    // part 45..100 (left edge id); the strip below is empty.
    if (vertical) {
      add(Rect{p.top, p.left, in.top, p.right}, pane.topEdge, pane.leftEdge, SInt16(-id),
          pane.rightEdge);
      add(Rect{in.top, p.left, in.bottom, in.left}, pane.topEdge, pane.leftEdge, pane.bottomEdge,
          id);
      add(Rect{in.top, in.right, in.bottom, p.right}, pane.topEdge, id, pane.bottomEdge,
          pane.rightEdge);
      add(Rect{in.bottom, p.left, p.bottom, p.right}, SInt16(-id), pane.leftEdge, pane.bottomEdge,
          pane.rightEdge);
    } else {
      // The same cut turned round: the strips beyond the tips take the pane's full height, and the
      // parts above and below span only the splitter's length.
      add(Rect{p.top, in.left, in.top, in.right}, pane.topEdge, pane.leftEdge, id, pane.rightEdge);
      add(Rect{p.top, p.left, p.bottom, in.left}, pane.topEdge, pane.leftEdge, pane.bottomEdge,
          SInt16(-id));
      add(Rect{p.top, in.right, p.bottom, p.right}, pane.topEdge, SInt16(-id), pane.bottomEdge,
          pane.rightEdge);
      add(Rect{in.bottom, in.left, p.bottom, in.right}, id, pane.leftEdge, pane.bottomEdge,
          pane.rightEdge);
    }
  }
  return cut;
}

SInt16 BuildPanes(VFormContext* context, SInt32 page, VPanesArray& panes, Handle splitter,
                  bool vertical, bool unbounded) {
  panes.entries.clear();
  Rect first{-32000, -32000, 32000, 32000};
  if (!unbounded) {
    // A direction without a scroll bar keeps 32000 and is in effect unbounded; with one, the
    // larger of the visible and the scrolled size counts.
    SInt32 width = 32000, height = 32000;
    if (context->WantsHorizontalScrollBar())
      width = std::max<SInt32>(context->GetVisibleWidth(), context->scrollWidth);
    if (context->WantsVerticalScrollBar())
      height = std::max<SInt32>(context->GetVisibleHeight(), context->scrollHeight);
    Handle form = context->form;
    const SInt32 widthProperty = FormRecord::widthProperty::Get(form);
    const SInt32 heightProperty = FormRecord::heightProperty::Get(form);
    // A negative property takes its amount off the area, less what the scroll bar already covers.
    // With -50 and a bar of 15 the width loses 35; with -10 it loses nothing.
    if (widthProperty < 0) {
      const SInt32 cut = -widthProperty - context->GetVScrollBarWidth();
      if (cut > 0) width -= cut;
    }
    if (heightProperty < 0) {
      const SInt32 cut = -heightProperty - context->GetHScrollBarHeight();
      if (cut > 0) height -= cut;
    }
    first = Rect{0, 0, Axis::Clamp(height), Axis::Clamp(width)};
  }
  panes.entries.push_back(
      PaneEntry{first, kFormTopEdgeId, kFormLeftEdgeId, kFormBottomEdgeId, kFormRightEdgeId});
  bool orientation = vertical;
  if (splitter != nullptr) {
    // The splitter's own shape overrides the `vertical` argument.
    bool movesHorizontally = false;
    IsPaneSplitter(splitter, &movesHorizontally);
    orientation = movesHorizontally;
  }
  if (context->form == nullptr) return 0;
  PageScope scope(context, page);
  // Ids follow list order and skip splitters that cut nothing, so an id has meaning only with the
  // pane array built in the same call.
  SInt16 next = 1, answer = 0;
  ForEachInList(context->pageObjects, [&](Handle r) {
    if (IsHiddenRecord(r) || !IsSplitterOf(r, orientation)) return;
    if (SplitPanes(panes, next, FormObjectRecord::GetRect(r), orientation)) {
      // Stays 0 if the splitter met no pane, for instance when it lies outside the bounded area;
      // callers then refuse to move it.
      if (r == splitter) answer = next;
      ++next;
    }
  });
  return answer;
}

// A pane whose left or top edge is the splitter lies beyond it, so that pane's far side bounds the
// way up; the panes before it bound the way down. Where several panes touch the splitter the
// tightest wins. Panes 0..40 and 45..100 around a bar give low 0 and high 100. Panes beyond a tip
// carry -id, do not match and set no limit.
void GetPaneLimits(const VPanesArray& panes, SInt16 id, SInt16* low, SInt16* high) {
  SInt16 lo = -32767, hi = 32767;
  for (const PaneEntry& p : panes.entries) {
    if (p.topEdge == id) hi = std::min(hi, p.rect.bottom);
    if (p.leftEdge == id) hi = std::min(hi, p.rect.right);
    if (p.bottomEdge == id) lo = std::max(lo, p.rect.top);
    if (p.rightEdge == id) lo = std::max(lo, p.rect.left);
  }
  *low = lo;
  *high = hi;
}

bool IsRectInZone(const Rect& zone, const Rect& r) {
  if (r.right == r.left || r.bottom == r.top) {
    // A line: both ends, the far one moved in by a pixel where the side is
    // not empty.
    const Point a{r.top, r.left};
    // A horizontal line from left 10 to right 100 is tested at 10 and 99, as its right side is
    // exclusive.
    const Point b{SInt16(r.bottom - (r.bottom > r.top ? 1 : 0)),
                  SInt16(r.right - (r.right > r.left ? 1 : 0))};
    auto in = [&](Point p) {
      return p.h >= zone.left && p.h <= zone.right && p.v >= zone.top && p.v <= zone.bottom;
    };
    return in(a) && in(b);
  }
  // Touching sides count as inside, so an object that ends exactly where the splitter begins still
  // belongs to the near zone.
  return r.left >= zone.left && r.right <= zone.right && r.top >= zone.top &&
         r.bottom <= zone.bottom;
}

void LimitByObjects(VFormContext* context, SInt32 page, bool vertical, const Rect& s, bool push,
                    SInt16* low, SInt16* high) {
  const Axis a{vertical};
  // The formulas below use these starting limits, not the narrowing lo and hi, so the result does
  // not depend on the order of the objects.
  const SInt32 l0 = *low, h0 = *high;
  SInt32 lo = *low, hi = *high;
  if (context->form != nullptr) {
    PageScope scope(context, page);
    // The A zones reach from the splitter to the pane's limits, the B zones on past them. All keep
    // the splitter's extent across the movement, so an object sticking out past a tip sets no
    // limit.
    const Rect nearA = a.Make(l0, a.Lo(s), a.CLo(s), a.CHi(s));
    const Rect nearB = a.Make(-32000, a.Lo(s), a.CLo(s), a.CHi(s));
    const Rect farA = a.Make(a.Hi(s), h0, a.CLo(s), a.CHi(s));
    const Rect farB = a.Make(a.Hi(s), 32000, a.CLo(s), a.CHi(s));
    ForEachInList(context->pageObjects, [&](Handle record) {
      if (IsHiddenRecord(record)) return;
      VFormObject* o = VFormObject::OfRecord(record);
      const Rect r = FormObjectRecord::GetRect(record);
      // A record without a run-time object counts with no scroll bar and a minimum size of 0.
      const SInt32 w = a.Bar(o), m = a.MinSize(o);
      const UInt8 bits = FormObjectRecord::resizeOptions::Get(record);
      const bool moves = (bits & a.MoveBit()) != 0, grows = (bits & a.GrowBit()) != 0;
      const SInt32 size = SInt32(a.Hi(r)) - a.Lo(r);
      // With the pane starting at 0, the splitter at 100 and an object at 20..60: a mover gives
      // low 80, as it has 20 to go before the pane's side; a grower with minimum 10 gives 100 - 40
      // + 10 = 70; a fixed one gives 60. The move bit is tested first, so an object with both bits
      // counts as a mover.
      if (IsRectInZone(nearA, r)) {
        if (moves)
          lo = std::max<SInt32>(lo, l0 + a.Lo(s) - a.Lo(r));  // it must not pass the pane
        else if (grows)
          lo = std::max<SInt32>(lo, a.Lo(s) - size + m + w);  // it shrinks to its minimum
        else
          lo = std::max<SInt32>(lo, a.Hi(r) + w);  // a fixed object stops the splitter
      } else if (IsRectInZone(nearB, r) && !moves && !grows) {
        // A fixed object still stops the splitter when it reaches out past the pane's limit.
        lo = std::max<SInt32>(lo, a.Hi(r) + w);
      }
      // With the splitter's far side at 105, the pane ending at 300 and an object at 120..160: a
      // mover holds its place and gives high 120; a grower with minimum 10 gives 105 + 40 - 10 =
      // 135; one that is pushed or fixed travels along and gives 300 + 105 - 160 = 245, where its
      // far side has come to 300.
      if (IsRectInZone(farA, r)) {
        if (moves && !push)
          hi = std::min<SInt32>(hi, a.Lo(r));
        else if (grows && !push)
          hi = std::min<SInt32>(hi, a.Hi(s) + size - m - w);
        else
          hi = std::min<SInt32>(hi, h0 + a.Hi(s) - (a.Hi(r) + w));  // pushed, inside the pane
      } else if (IsRectInZone(farB, r) && moves && !push) {
        hi = std::min<SInt32>(hi, a.Lo(r));
      }
    });
  }
  *low = Axis::Clamp(lo);
  *high = Axis::Clamp(hi);
}

void GetSplitterRange(VFormContext* context, SInt32 page, const Rect& s, const VPanesArray& panes,
                      SInt16 id, bool push, bool vertical, SInt16* low, SInt16* high) {
  const Axis a{vertical};
  GetPaneLimits(panes, id, low, high);
  // Neighbouring splitters travel along in a push, so the pane's high limit is dropped and
  // searched for anew; the low limit stays.
  if (push && context->form != nullptr) {
    // Pushing, the splitter goes up to the next splitter that crosses its
    // whole length beyond it.
    SInt16 hi = 32767;
    PageScope scope(context, page);
    ForEachInList(context->pageObjects, [&](Handle r) {
      if (IsHiddenRecord(r) || !IsSplitterOf(r, vertical)) return;
      const Rect t = FormObjectRecord::GetRect(r);
      // Only the rectangle is passed in, so the splitter recognizes itself in the list by an equal
      // one.
      if (EqualRect(&t, &s)) return;
      // Both ends must stick out beyond the splitter. One of the same length is pushed along and
      // does not stop it.
      if (a.Lo(t) >= a.Hi(s) && a.CLo(t) < a.CLo(s) && a.CHi(t) > a.CHi(s))
        hi = std::min(hi, a.Lo(t));
    });
    *high = hi;
  }
  // Must come last: it takes *high as the end of the room that pushed objects may use.
  LimitByObjects(context, page, vertical, s, push, low, high);
}

bool IsZoneCutBySplitter(VFormContext* context, SInt32 page, const Rect& z, bool vertical,
                         bool strict, Handle skip) {
  if (context->form == nullptr) return false;
  const Axis a{vertical};
  bool cut = false;
  PageScope scope(context, page);
  ForEachInList(context->pageObjects, [&](Handle r) {
    // The list walk cannot be broken off, so once a cut is found the remaining visits return at
    // once.
    if (cut || r == skip || IsHiddenRecord(r) || !IsSplitterOf(r, vertical)) return;
    const Rect t = FormObjectRecord::GetRect(r);
    // Along the movement the splitter must lie wholly within the zone; across it, some overlap is
    // enough.
    if (a.Lo(t) < a.Lo(z) || a.Hi(t) > a.Hi(z)) return;
    if (a.CLo(t) >= a.CHi(z) || a.CHi(t) <= a.CLo(z)) return;
    // The two modes differ where ends coincide. For a zone spanning 0..100, a splitter of 0..100
    // cuts when strict but not otherwise, while one of 20..80 lies inside and cuts in neither
    // mode.
    const bool inside = strict ? a.CLo(t) > a.CLo(z) && a.CHi(t) < a.CHi(z)
                               : a.CLo(t) >= a.CLo(z) && a.CHi(t) <= a.CHi(z);
    if (!inside) cut = true;
  });
  return cut;
}

void AdjustObjectForSplitter(VFormContext* context, Handle splitterRecord, const Rect& s,
                             Handle object, SInt32 page, SInt16 delta, bool push, bool adjustNear,
                             bool adjustFar, bool vertical) {
  if (object == splitterRecord || IsHiddenRecord(object)) return;
  const bool isSplitter = IsSplitterOf(object, vertical);
  // Splitters of the same orientation stay unless pushed.
  if (isSplitter && !push) return;
  const Axis a{vertical};
  // A pushed splitter is treated as an object without options: it shifts whole when ahead on the
  // far side and stays when on the near side.
  const UInt8 bits = isSplitter ? UInt8(0) : FormObjectRecord::resizeOptions::Get(object);
  const bool moves = (bits & a.MoveBit()) != 0, grows = (bits & a.GrowBit()) != 0;
  const Rect r = FormObjectRecord::GetRect(object);
  Rect moved = r;
  // The moving splitter is left out of the search, or it could block its own objects.
  auto cut = [&](SInt32 lo, SInt32 hi, SInt32 clo, SInt32 chi, bool strict) {
    return IsZoneCutBySplitter(context, page, a.Make(lo, hi, clo, chi), vertical, strict,
                               splitterRecord);
  };
  auto shift = [&](SInt16& side) { side = Axis::Clamp(SInt32(side) + delta); };
  // Objects wholly before the splitter. Another splitter in between means the object belongs to a
  // different pane and stays. With delta 10, a grower at 20..60 becomes 20..70 and a mover 30..70;
  // the mover also needs the stretch from its own near side to be uncut, as that side moves too.
  if (IsRectInZone(a.Make(-32767, a.Lo(s), a.CLo(s), a.CHi(s)), r)) {
    if (adjustNear && (moves || grows) && !cut(a.Hi(r), a.Lo(s), a.CLo(r), a.CHi(r), true)) {
      if (grows) {
        shift(a.Hi(moved));
      } else if (!cut(a.Lo(r), a.Lo(s), a.CLo(r), a.CHi(r), true)) {
        shift(a.Lo(moved));
        shift(a.Hi(moved));
      }
    }
  } else if (IsRectInZone(a.Make(a.Hi(s), 32767, a.CLo(s), a.CHi(s)), r)) {
    // A mover keeps its distance to the far edge, so unless pushed it stays where it is.
    if (adjustFar && (push || !moves)) {
      // A push acts along the splitter's whole length, so the test takes that length and is not
      // strict: shorter or equally long splitters in the way are pushed too, and only one that
      // sticks out blocks.
      const SInt16 clo = push ? a.CLo(s) : a.CLo(r), chi = push ? a.CHi(s) : a.CHi(r);
      if (!cut(a.Hi(s), a.Lo(r), clo, chi, !push)) {
        // With delta 10, a grower at 120..160 that is not pushed gives way on its near side and
        // becomes 130..160; otherwise the whole object shifts to 130..170.
        if (grows && !push) {
          shift(a.Lo(moved));
        } else if (!cut(a.Hi(s), a.Hi(r), clo, chi, !push)) {
          shift(a.Lo(moved));
          shift(a.Hi(moved));
        }
      }
    }
  } else if (a.CLo(r) >= a.CLo(s) && a.CHi(r) <= a.CHi(s) && a.Lo(r) < a.Lo(s) &&
             a.Hi(r) > a.Hi(s)) {
    // The object reaches over both sides of the splitter, and each side is decided alone. One
    // without options at 20..160 keeps its near side and, with delta 10, ends at 170; a grower
    // that is not pushed keeps both sides.
    if (adjustNear && moves && !cut(a.Lo(r), a.Lo(s), a.CLo(r), a.CHi(r), true)) shift(a.Lo(moved));
    if (adjustFar && (push || !cut(a.Hi(s), a.Hi(r), a.CLo(r), a.CHi(r), true)) &&
        (push || (!moves && !grows)))
      shift(a.Hi(moved));
  }
  // The tests above read the old rectangle r throughout; it is written and redrawn only if a side
  // has changed.
  if (!EqualRect(&moved, &r)) SetObjectRect(object, moved);
}

void AdjustObjectsForSplitter(VFormObject* splitter, bool vertical, bool push, SInt16 delta,
                              bool adjustNear, bool adjustFar) {
  VFormContext* context = splitter->GetContext();
  Handle record = splitter->GetObjectRecord();
  // Read at each call: in the second pass of a move this is already the splitter's new place.
  const Rect s = FormObjectRecord::GetRect(record);
  const SInt32 page = context->currentPage;
  // Gathered beforehand, because adjusting an object runs page queries that switch the current
  // page under the walk.
  std::vector<Handle> list;
  ForEachInList(context->pageObjects, [&](Handle r) { list.push_back(r); });
  for (Handle r : list)
    AdjustObjectForSplitter(context, record, s, r, page, delta, push, adjustNear, adjustFar,
                            vertical);
  if (splitter->GetPageNumber() != 0 || context->form == nullptr) return;
  // A splitter shown on every page moves the objects of every page.
  for (SInt32 p = FormRecord::pageCount::Get(context->form); p >= 1; --p) {
    // The current page's list has been done above, page 0's objects with it. The other pages add
    // only their own objects, so page 0's do not move twice.
    if (p == page) continue;
    std::vector<Handle> own;
    ForEachOwnObject(context->form, p, [&](Handle r) { own.push_back(r); });
    for (Handle r : own)
      AdjustObjectForSplitter(context, record, s, r, p, delta, push, adjustNear, adjustFar,
                              vertical);
  }
}

void MoveSplitter(VFormObject* splitter, bool vertical, bool push, SInt16 delta) {
  if (delta == 0) return;
  VFormContext* context = splitter->GetContext();
  const Axis a{vertical};
  // The side the splitter heads for goes first, while its record holds the old place: after the
  // move, objects between the old and the new place would no longer lie wholly ahead of it and
  // would be missed.
  AdjustObjectsForSplitter(splitter, vertical, push, delta, delta<0, delta> 0);
  const Rect s = FormObjectRecord::GetRect(splitter->GetObjectRecord());
  // The splitter lies in its own rectangle, so this list is also what moves the splitter itself.
  // It is complete before the first shift; hidden objects on the splitter come along.
  std::vector<Handle> onIt;
  ForEachInList(context->pageObjects, [&](Handle r) {
    if (IsRectInZone(s, FormObjectRecord::GetRect(r))) onIt.push_back(r);
  });
  for (Handle r : onIt) {
    Rect m = FormObjectRecord::GetRect(r);
    a.Lo(m) = Axis::Clamp(SInt32(a.Lo(m)) + delta);
    a.Hi(m) = Axis::Clamp(SInt32(a.Hi(m)) + delta);
    SetObjectRect(r, m);
  }
  // The side left behind follows, measured from the splitter's new place.
  AdjustObjectsForSplitter(splitter, vertical, push, delta, delta > 0, delta < 0);
  context->UpdateFormScrollLimits(true);
}

void MoveVerticalEdge(VFormContext* context, SInt16 x, SInt32 page, SInt16 delta, SInt32 filter) {
  if (delta == 0 || context->form == nullptr) return;
  // A line without width: near and far side are both x, and its length spans the page, so no
  // splitter record is needed.
  const Rect line{-32000, x, 32000, x};
  std::vector<Handle> list;
  // The current page's list includes page 0's objects; another page gives only its own, so a
  // caller going through the pages does not shift the shared ones again.
  if (page == context->currentPage)
    ForEachInList(context->pageObjects, [&](Handle r) { list.push_back(r); });
  else
    ForEachOwnObject(context->form, page, [&](Handle r) { list.push_back(r); });
  for (Handle r : list) {
    VFormObject* o = VFormObject::OfRecord(r);
    // With a filter set, a record without a run-time object cannot be matched and stays.
    if (filter != -1 && (o == nullptr || !o->MatchesBandFilter(UInt32(filter)))) continue;
    // One pass does both sides, as there is no splitter to move in between. Objects beyond the
    // line are pushed whatever their options; those before it still follow them, so with the edge
    // at 600 and delta 20 a grower ending at 560 ends at 580.
    AdjustObjectForSplitter(context, nullptr, line, r, page, delta, true, true, true, true);
  }
}

// The same for a horizontal line, which moves vertically; no band filter applies here.
void MoveHorizontalEdge(VFormContext* context, SInt16 y, SInt32 page, SInt16 delta) {
  if (delta == 0 || context->form == nullptr) return;
  const Rect line{y, -32000, y, 32000};
  std::vector<Handle> list;
  if (page == context->currentPage)
    ForEachInList(context->pageObjects, [&](Handle r) { list.push_back(r); });
  else
    ForEachOwnObject(context->form, page, [&](Handle r) { list.push_back(r); });
  for (Handle r : list)
    AdjustObjectForSplitter(context, nullptr, line, r, page, delta, true, true, true, false);
}

namespace {

// The range the splitter's window rectangle may take along its axis, at
// least its present place; false when it may not move at all.
bool SplitterWindowRange(VFormObject* splitter, bool vertical, bool push, SInt16* low,
                         SInt16* high) {
  VFormContext* context = splitter->GetContext();
  Handle record = splitter->GetObjectRecord();
  const Axis a{vertical};
  const Rect inWindow = splitter->GetRectInWindow(-1);
  VPanesArray panes;
  const SInt16 id = BuildPanes(context, context->currentPage, panes, record, vertical, false);
  // Without an id, with nothing of it in the window, or for a horizontal splitter in list mode
  // there is no range, and the drag step does nothing.
  if (id <= 0 || EmptyRect(&inWindow) || (!vertical && context->listMode)) return false;
  const Rect s = FormObjectRecord::GetRect(record);
  SInt16 lo = 0, hi = 0;
  GetSplitterRange(context, context->currentPage, s, panes, id, push, vertical, &lo, &hi);
  // Only the sides along the movement are replaced. Each limit is drawn in by one, so limits of 0
  // and 100 become 1..99 before they are mapped to the window.
  Rect range = s;
  a.Lo(range) = Axis::Clamp(SInt32(lo) + 1);
  a.Hi(range) = Axis::Clamp(SInt32(hi) - 1);
  Rect mapped;
  context->MapFormRect(&mapped, range, -1);
  // A range the mapping empties still holds the splitter where it is, so a
  // drag never jumps.
  *low = std::min(a.Lo(mapped), a.Lo(inWindow));
  *high = std::max(a.Hi(mapped), a.Hi(inWindow));
  return true;
}

}  // namespace

void TrackSplitter(VFormObject* splitter, bool push) {
  VFormContext* context = splitter->GetContext();
  // In list mode the open row has to be ended first; if that fails, no drag starts.
  if (context->listMode && !context->EndOpenRowForSplitter()) return;
  VFormWindow* frame = context->GetOwnerFrame();
  WindowRef window = frame != nullptr ? frame->GetWindowRef() : nullptr;
  bool vertical = false;
  if (window == nullptr || !IsPaneSplitter(splitter->GetObjectRecord(), &vertical)) return;
  const Axis a{vertical};
  Point last;
  if (!StillDownAt(window, &last)) return;
  // Paired with the call after the loop; nothing in between returns, so the two stay balanced.
  context->SplitterTracking(false);
  Point now;
  while (StillDownAt(window, &now)) {
    // The object may have been moved by the step before: its place and
    // range are taken again at every step.
    SInt16 low = 0, high = 0;
    if (SplitterWindowRange(splitter, vertical, push, &low, &high)) {
      const Rect r = splitter->GetRectInWindow(-1);
      SInt32 d = vertical ? SInt32(now.h) - last.h : SInt32(now.v) - last.v;
      // The range includes the present place, so clamping can shorten a step but not turn it
      // round.
      if (SInt32(a.Lo(r)) + d < low) d = SInt32(low) - a.Lo(r);
      if (SInt32(a.Hi(r)) + d > high) d = SInt32(high) - a.Hi(r);
      // The anchor advances by the distance really moved. With room for 15, a pull of 30 leaves
      // the pointer 15 ahead, and the splitter waits until the pointer has come back over that
      // distance.
      if (vertical)
        last.h = SInt16(last.h + d);
      else
        last.v = SInt16(last.v + d);
      if (d != 0) {
        // The window's own events wait while the objects move.
        const shell::WindowEventHandler saved =
            shell::SetWindowEventHandler(window, nullptr, nullptr);
        MoveSplitter(splitter, vertical, push, SInt16(d));
        // The value is the step just made, not a position. It is set after the move and before the
        // click, so the click's code finds both up to date.
        splitter->SetLongValue(SInt32(d));
        context->RunSplitterClick(splitter);
        shell::SetWindowEventHandler(window, saved.proc, saved.data);
        // Drawn at once, since the loop holds on to control until the button is released.
        context->UpdateOwnerWindowNow();
      }
    }
    shell::YieldIfSliceExpired();
  }
  context->SplitterTracking(true);
  if (context->scroller != nullptr) context->scroller->Relayout();
}

void MoveSplitterBy(VFormObject* splitter, bool push, SInt16 delta) {
  VFormContext* context = splitter->GetContext();
  Handle record = splitter->GetObjectRecord();
  bool vertical = false;
  if (delta == 0 || !IsPaneSplitter(record, &vertical)) return;
  if (!vertical && context->listMode) return;
  VPanesArray panes;
  const SInt16 id = BuildPanes(context, context->currentPage, panes, record, vertical, false);
  if (id <= 0) return;
  const Axis a{vertical};
  const Rect s = FormObjectRecord::GetRect(record);
  SInt16 low = 0, high = 0;
  GetSplitterRange(context, context->currentPage, s, panes, id, push, vertical, &low, &high);
  Rect bounds;
  // Panes may reach to 32000 when the form has no scroll bars, so the form's bounds cap the far
  // side as well.
  context->GetFormBounds(&bounds, false);
  high = std::min(high, a.Hi(bounds));
  SInt32 d = delta;
  // At 100..105 with low 80, a delta of -50 is cut to -20. Unlike a drag, this neither sets the
  // splitter's value nor runs its click.
  if (SInt32(a.Lo(s)) + d < low) d = SInt32(low) - a.Lo(s);
  if (SInt32(a.Hi(s)) + d > high) d = SInt32(high) - a.Hi(s);
  MoveSplitter(splitter, vertical, push, SInt16(d));
}

}  // namespace forms
