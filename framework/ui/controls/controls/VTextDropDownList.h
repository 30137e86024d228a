// VTextDropDownList: the scrolling list of text rows an open text drop-down
// shows in its drop window (VDropWindow.h), inside a VViewScroller.
//
// The rows are the elements of an array value that the list does not own
// (the target value of the drop-down's command): row i is element i, and
// the array's current element is the highlighted row (0: none), so the
// choice outlives the list. Each row is lineHeight high and as wide as the
// frame: the content height is always count x lineHeight and the list never
// scrolls sideways. The list follows the mouse, scrolls by whole rows, takes
// the navigation keys and a type-ahead search, and tells its owner of a
// keyboard move (-1000) and of a choice (-994) through the frame messages,
// which climb through the scroller and the window to the drop-down.
//
// In font mode the row texts are the names of the system's second font list
// and each row shows its name in that very font.
#pragma once

#include "framework/core/VUniString.h"
#include "framework/ui/views/VScrolledView.h"
#include "platform/MacTypes.h"

class VArrayValue;
class VPainter;
class VString;

// The messages the list sends up its parents (param 0).
enum : SInt32 {
  kFrameMsgListMovedByKey = -1000,  // the current element was changed from the keyboard
  kFrameMsgListChoice = -994,       // the user chose the current element
};

// Keys typed at most this many ticks apart extend one type-ahead search.
constexpr SInt32 kTypeAheadTicks = 15;
constexpr SInt32 kDropListLineHeight = 14;

class VTextDropDownList : public VScrolledView {
 public:
  // The parent is the VViewScroller the list fills: the list takes its
  // width, and the scroller shows no horizontal bar. items is not owned and
  // must outlive the list.
  VTextDropDownList(VView* parent, VArrayValue* items, bool fontList);
  ~VTextDropDownList() override;

  // -- VFrame slots replaced --
  // The background over the visible part, then the rows from one above to
  // one below it, the current one highlighted.
  void Draw(VPainter* painter) override;
  // Follows the held button over the rows (scrolling a row every 2 ticks
  // above or below the list), then sends -994 to itself; always handled.
  bool Click(VClic* clic) override;
  // Navigation keys and type-ahead: 0 consumed, 1 passed on (always 1
  // without a parent).
  SInt32 HandleKey(const VKeySwitch& key) override;
  // The mouse over the list: the row under it becomes current (MouseWithin).
  void TrackMouse(const VPoint& point, bool entering) override;
  // A click whose button was already up: -994 at once.
  bool ClickReleased(VClic* clic) override;

  // -- VScrolledView slots replaced --
  // One step is one row, either way.
  SInt32 GetVerticalLineStep(bool towardsStart) override;
  // Whole rows: a delta within one row becomes one row, others are
  // truncated towards zero to whole rows.
  SInt32 AdjustScrollDeltaV(SInt32 delta, SInt32 current) override;

  // -- new virtual slot --
  // Content height from the count, the vertical bar exactly when the rows do
  // not fit; with showCurrent, ShowItem of the current element. Nothing
  // without a parent.
  virtual void Refresh(bool showCurrent);

  // -- non-virtual --
  using VScrolledView::MouseWithin;
  // The row under the point (content coordinates) becomes current, and only
  // it and the row it replaces are redrawn. Nothing for an empty list.
  void MouseWithin(const VPoint& contentPoint);
  // Makes the row current and brings it into view: scrolled to (-988) when
  // hidden, the scroller redrawn off screen when it shows and changed.
  // Nothing without a parent.
  void ShowItem(SInt32 index);
  // One row: its box (kind 3, the state) in the system font of kind 5, or
  // in font mode in the font the text names.
  static void DrawRow(VPainter* painter, bool fontMode, const VString& text, const VRect& row,
                      SInt32 state);
  // The text of row i (1-based).
  void GetRowText(SInt32 row, VString& out) const;

  VArrayValue* GetItems() const { return items; }
  SInt32 GetLineHeight() const { return lineHeight; }
  const VStr<255>& GetTyped() const { return typed; }
  SInt32 GetLastKeyTime() const { return lastKeyTime; }
  bool IsFontList() const { return fontList; }

 private:
  // Appends the character (or starts anew after kTypeAheadTicks) and moves
  // to the first element the typed text begins, else the first not smaller.
  void TypeAhead(UniChar c, SInt32 now);

  VArrayValue* items = nullptr;  // not owned
  SInt32 lineHeight = kDropListLineHeight;
  VStr<255> typed;
  SInt32 lastKeyTime = 0;
  bool fontList = false;
};
