// The strip of small item objects a data-entry form window may carry along
// its left edge. The form window owns the strip and its items and
// implements the two interfaces below; the three routines are what its
// event handling runs over them: idle updating, drawing and clicks.
//
// The strip's rectangle is local to the window's port: from the top-left
// corner, the strip's width wide, down to the bottom of the port.
#pragma once

#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

namespace debugger {

// One item of the strip. A disabled item is drawn and idled but never
// clicked.
class StripItem {
 public:
  virtual ~StripItem();
  virtual void Draw() = 0;
  // The item's answer to a click at point (local).
  virtual SInt32 Click(Point point) = 0;
  virtual bool HitTest(Point point) = 0;
  // True when the item changed and wants to be drawn again.
  virtual bool Idle(WindowRef window) = 0;

  UInt8 enabled = 1;
};

// The item list of a form window, in order.
class ItemStrip {
 public:
  virtual ~ItemStrip();
  // The form window: its window and its strip's width.
  virtual WindowRef GetWindow() const = 0;
  virtual SInt16 GetStripWidth() const = 0;
  virtual SInt32 CountItems() const = 0;
  // Item 1 to CountItems().
  virtual StripItem* GetItem(SInt32 index) const = 0;
  // Fills the strip behind its items.
  virtual void DrawBackground() = 0;
};

// The strip's rectangle, local to the window's port.
Rect GetItemStripRect(const ItemStrip& list);
// Idles every item with the window's port current; when one changed and
// invalidate is set, the strip waits to be drawn again (pending update).
// The current port is put back.
void IdleItemStrip(ItemStrip* list, bool invalidate);
// Draws the background and then every item clipped to the strip (within the
// clip there was), in the window's port; the port, its clip and its colours
// are put back.
void DrawItemStrip(ItemStrip* list);
// The answer of the first enabled item, in order, that the point hits
// (local), with the clip at the window's port rectangle; 0 when none.
SInt32 ClickItemStrip(ItemStrip* list, Point point);

}  // namespace debugger
