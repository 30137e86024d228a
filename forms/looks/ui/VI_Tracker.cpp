/*
 * Carries a mouse press through each kind of control by changing the tracked object in place and
 * redrawing it through the handler. The base class supplies empty steps, the event options and the
 * long click test, and the subclasses override the steps their control reacts to. Begin records
 * whatever the later steps need, Enter and Leave switch the look, and End works out the result.
 * State and value go into the object before Redraw, because drawing takes the object as its
 * description. Setting done marks a press that is settled before the button is released.
 */
#include "forms/looks/ui/VI_Tracker.h"

#include <cstdlib>

#include "forms/looks/VI_BevelInfoBlock.h"
#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Handler.h"
#include "forms/runtime/ui/VFormObject.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"

namespace forms {

namespace {

// Form events the trackers take from the object's event mask.
constexpr SInt32 kArrowClickEvent = 38;
constexpr SInt32 kLongClickEvent = 39;
// A press that moves further than this is no long click.
constexpr SInt16 kLongClickSlop = 2;

// The mask holds 64 events, 32 to a word: event 38 is bit 6 of mask[1] and event 39 is bit 7. The
// event must lie in 0 to 63, or the index leaves the array.
bool TakesEvent(const UInt32 mask[2], SInt32 event) {
  return (mask[event / 32] >> (event % 32)) & 1;
}

// Answers true when the press is settled here, either because the bevel is missing or not
// trackable or because it hit an enabled menu arrow. The caller then skips its own Begin work.
bool BevelArrowHit(VI_Tracker& tracker, Point where) {
  VI_BevelInfoBlockRef holder(*tracker.object);
  const VI_BevelInfoBlock* bevel = holder.get();
  if (bevel == nullptr || !bevel->IsTrackable()) {
    tracker.done = 1;
    return true;
  }
  if (bevel->arrowKind != VI_BevelInfoBlock::kNoArrow && tracker.arrowClickEnabled &&
      bevel->HitPart(where) == VI_BevelInfoBlock::kHitMenu) {
    tracker.object->clickResult = 2;
    tracker.object->state = kVIStateArrowPressed;
    tracker.handler->DrawObject(*tracker.object, 0, true, false);
    tracker.done = 1;
    return true;
  }
  return false;
}

}  // namespace

VI_Tracker::VI_Tracker(VI_Handler* trackingHandler, VIObj* tracked)
    : handler(trackingHandler), object(tracked) {
  UInt32 mask[2] = {0, 0};
  // With no form object, or one that gives no mask, both options keep their initial 0.
  if (object->formObject != nullptr && object->formObject->GetObjectEventMask(mask)) {
    longClickEnabled = TakesEvent(mask, kLongClickEvent) ? 1 : 0;
    arrowClickEnabled = TakesEvent(mask, kArrowClickEvent) ? 1 : 0;
  }
}

VI_Tracker::~VI_Tracker() = default;

void VI_Tracker::Begin(Point) {}
void VI_Tracker::Enter(Point) {}
void VI_Tracker::Move(Point) {}
void VI_Tracker::Leave(Point) {}
void VI_Tracker::End(Point) {}

void VI_Tracker::Redraw(bool paintBackground) {
  handler->DrawObject(*object, 0, paintBackground, false);
}

bool VI_Tracker::CheckLongClick(Point where) {
  // Relies on start and startTicks being set before the first call. The unsigned difference stays
  // right when the tick counter wraps, and a hold of exactly GetDblTime() is not yet long.
  if (longClickEnabled) {
    if (std::abs(where.h - start.h) > kLongClickSlop ||
        std::abs(where.v - start.v) > kLongClickSlop) {
      longClickEnabled = 0;
    } else if (UInt32(TickCount() - startTicks) > GetDblTime()) {
      done = 1;
      longClickHappened = 1;
    }
  }
  return longClickHappened != 0;
}

// -- push buttons --

void VI_Tracker_PushButton::Enter(Point) {
  object->state = kVIStatePressed;
  Redraw();
}

void VI_Tracker_PushButton::Leave(Point) {
  object->state = kVIStateOutside;
  Redraw();
}

void VI_Tracker_PushButton::End(Point where) {
  const bool inside = PtInRect(where, &object->rect);
  // A long click comes first and keeps the button pressed wherever the mouse is; otherwise the
  // release point decides between selected and normal.
  object->state = longClickHappened ? kVIStatePressed : inside ? kVIStateSelected : kVIStateNormal;
  Redraw();
  object->clickResult = inside ? 1 : 0;
  object->result = inside ? 1 : 0;
}

void VI_Tracker_Bevel::Begin(Point where) { (void)BevelArrowHit(*this, where); }

// -- radio buttons and check boxes --

void VI_Tracker_RadioCheck::Begin(Point) { savedValue = SInt16(object->value); }

void VI_Tracker_RadioCheck::Enter(Point) {
  object->state = kVIStatePressed;
  Redraw();
}

void VI_Tracker_RadioCheck::Leave(Point) {
  object->state = kVIStateOutside;
  Redraw();
}

// The new value comes from the one saved in Begin, so crossing the edge several times still
// changes it once, and a release outside puts it back.
void VI_Tracker_RadioCheck::End(Point where) {
  object->state = kVIStateNormal;
  const bool inside = PtInRect(where, &object->rect);
  object->result = object->clickResult = inside ? 1 : 0;
  if (!inside) {
    object->value = savedValue;
  } else if (!(object->flags & kVIThreeState)) {
    // A two-state object goes to 0 from any nonzero value, so a start value of 2 gives 0, not 1.
    object->value = savedValue == 0 ? 1 : 0;
  } else {
    // Steps 0 to 1, 1 to 2 and 2 to 0; any other value also goes to 0.
    savedValue = savedValue == 0 ? 1 : savedValue == 1 ? 2 : 0;
    object->value = savedValue;
  }
  object->state = inside ? kVIStateSelected : kVIStateNormal;
  Redraw();
}

void VI_Tracker_StickyBevel::Begin(Point where) {
  // An arrow press is already done, so there is no value to save for a toggle.
  if (!BevelArrowHit(*this, where)) VI_Tracker_RadioCheck::Begin(where);
}

// -- boolean fields --

void VI_Tracker_BoolObj::Begin(Point where) {
  // Begin turns the field into a plain radio button or check box for the length of the press;
  // these copies let End turn it back.
  startRect = object->rect;
  startTitle = object->title;
  twoLabels = object->SplitBooleanLabels(label2, label1) ? 1 : 0;
  if (twoLabels) {
    startValue = object->value;
    object->category = kLookRadioButton;
    // The second button starts past the first one's label.
    Rect second = startRect;
    // With a left edge of 10 and a first label 20 pixels wide, the second button starts at 70.
    second.left = SInt16(second.left + 40 + StringWidth(label1));
    const bool inSecond = PtInRect(where, &second);
    if (inSecond) {
      object->SetRect(second);
      // The title now points into this tracker's own buffer, so the old pointer has to be back in
      // the object before the tracker is destroyed.
      object->title = label2;
    } else {
      object->SetRect(startRect);
      object->title = label1;
    }
    object->flags |= kVIHasFocus;
  } else {
    object->category = kLookCheckBox;
  }
  // Comes last on both paths, because the inherited End computes the new value from what this call
  // saves.
  VI_Tracker_RadioCheck::Begin(where);
}

void VI_Tracker_BoolObj::End(Point where) {
  // Must run before the rectangle is restored: it tests the release against the pressed button's
  // rectangle, not the whole field's.
  VI_Tracker_RadioCheck::End(where);
  object->SetRect(startRect);
  object->title = startTitle;
  object->category = kLookBooleanField;
  object->state = kVIStateNormal;
  if (twoLabels && startValue == 1 && (object->flags & kVIThreeState)) object->value = 2;
  Redraw(false);
}

// -- plain 3D frames --

void VI_Tracker_3DFrame::Begin(Point) {
  savedValue = SInt16(object->value);
  longPressArmed = (object->flags2 & kVICallerOption) ? 1 : 0;
  // With both flags set, the press counts at once and the frame is left at value 1, without
  // waiting for a hold or a release.
  if ((object->flags2 & kVICallerOption) && (object->flags2 & kVIContextClick)) {
    if (object->value == 0) {
      handler->DrawFramePressed(*object);
      object->value = 1;
      Redraw(false);
    }
    object->result = 1;
    done = 1;
  }
}

void VI_Tracker_3DFrame::Enter(Point) {
  // While tracking, value stands for the pressed look (1 in, 0 out), and the test avoids a redraw
  // when nothing changes.
  if (object->value == 0) {
    object->value = 1;
    Redraw(false);
  }
}

void VI_Tracker_3DFrame::Move(Point where) {
  if (!longPressArmed) return;
  if (std::abs(where.h - start.h) > kLongClickSlop ||
      std::abs(where.v - start.v) > kLongClickSlop) {
    // Disarmed for good: moving back near the start does not begin a new hold.
    longPressArmed = 0;
  } else if (UInt32(TickCount() - startTicks) > GetDblTime()) {
    done = 1;
    object->result = 1;
    object->value = 1;
  }
}

void VI_Tracker_3DFrame::Leave(Point) {
  longPressArmed = 0;
  if (object->value != 0) {
    handler->DrawFramePressed(*object);
    object->value = 0;
    Redraw(false);
  }
}

void VI_Tracker_3DFrame::End(Point where) {
  const bool inside = PtInRect(where, &object->rect);
  object->result = object->clickResult = inside ? 1 : 0;
  // The frame springs back whether or not the click counted; only result and clickResult keep the
  // outcome.
  object->value = 0;
  Redraw();
}

// -- button grids --

void VI_Tracker_ButtonGrid::Begin(Point) {
  double c = 0, r = 0;
  object->GetGridSize(&c, &r);
  // A title's numbers beyond a grid's reach count as none.
  columns = (c >= 0 && c < 10000) ? SInt16(c) : 0;
  // The upper bound keeps the cast within SInt16, and a NaN fails the comparisons too and gives 0.
  rows = (r >= 0 && r < 10000) ? SInt16(r) : 0;
  currentCell = initialCell = SInt16(object->value);
}

void VI_Tracker_ButtonGrid::Enter(Point where) { Move(where); }

void VI_Tracker_ButtonGrid::Move(Point where) {
  const SInt16 cell = handler->FindGridCell(object->rect, columns, rows, initialCell, where);
  if (cell == currentCell) return;
  // The old highlight has to go while currentCell still names it; the early return above keeps a
  // still mouse from flickering.
  handler->DrawGridCell(object->rect, currentCell, columns, rows, false);
  currentCell = cell;
  handler->DrawGridCell(object->rect, currentCell, columns, rows, true);
}

void VI_Tracker_ButtonGrid::Leave(Point) {
  handler->DrawGridCell(object->rect, currentCell, columns, rows, false);
  // Makes a release outside end on the starting cell, since End just takes currentCell.
  currentCell = initialCell;
  handler->DrawGridCell(object->rect, currentCell, columns, rows, true);
}

void VI_Tracker_ButtonGrid::End(Point where) {
  object->value = currentCell;
  // The two answers differ: dragging back to the first cell gives result 0 but clickResult 1, as
  // the release is inside.
  object->result = currentCell != initialCell ? 1 : 0;
  object->clickResult = PtInRect(where, &object->rect) ? 1 : 0;
}

// -- tab controls --

void VI_Tracker_TabControl::Begin(Point where) {
  // The handler does the whole job on the mouse-down, so no later step needs an override.
  handler->TrackTabClick(*object, where);
  object->clickResult = 1;
  done = 1;
}

}  // namespace forms
