// VFormObject_Array: the variable object of display kind 6, a scrollable
// area. It shows a language array one element a row, highlights the
// array's selected element and may carry a vertical scroll bar.
//
// The object holds no selection of its own: the array's current-element
// number is the selection, so a method that changes it moves the highlight
// at the next refresh and a click changes it. The first visible row lives in
// the record (`activation`), so it survives page changes.
//
// Areas of one page may be linked into a group (the records' `groupNext`
// chain): they scroll together and share the selected element. The group's
// head is the area reached by walking back along the chain until one has
// the scroll bar flag (`groupFirst`), or the first area when none has it;
// only the head owns the scroll bar.
//
// A value that is no array draws an empty area; a click on it still raises
// the click event. A scrollable area never takes the keyboard focus.
#pragma once

#include <vector>

#include "forms/entry/ui/VFormObject_Control.h"
#include "platform/MacTypes.h"
#include "platform/draw/TextMetrics.h"
#include "platform/ui/Controls.h"

class VString;

namespace forms {

class VFormObject_Array : public VFormObject_Control {
 public:
  VFormObject_Array(VFormContext* context, Handle objectRecord, SInt32 page);
  ~VFormObject_Array() override;

  void SetScrollBars(bool horizontal, bool vertical) override;
  // Scrolls so that `row` (1-based; negative: the selected element) is the
  // first visible row. Without `force`, a row already in view stays put.
  void RequestScroll(SInt32 row, bool force) override;
  void Draw(VPainter* painter, bool drawValueOnly) override;
  void Click(const VClic& click) override;
  void MouseWheel(const EventRecord& wheel) override;
  void ResetForRecord(bool loadDefaults) override;
  void Attach(SInt32 previousPage) override;
  void Detach(SInt32 nextPage) override;
  void MoveResize(const Rect& oldRect, const Rect& newRect) override;
  bool RefreshContent(bool redraw) override;
  bool CanHaveFocus() override;
  bool AcceptsFocus(SInt32 reason) override;
  bool HandleKey(const VKeySwitch& key) override;
  void SetFont(SInt16 fontNumber) override;
  void SetFontSize(SInt16 fontSize) override;
  void SetFontStyle(UInt8 fontStyle) override;

  // A row's text in `r` on one line, as the single-line text frame lays it
  // out (a margin of 2 pixels, centred on the row, transparent), in the
  // port's font, size, style and fore colour, with the row's alignment
  // (automatic: right in a right-to-left context). Under the theme look a
  // text wider than the row is cut at its end with an ellipsis.
  virtual void DrawTextInRect(const VString& text, const Rect& r, bool printing);
  // Font, size or style changed: the row height is measured again.
  void ApplyTextStyle() { rowHeightCache = -1; }

  // The row height in pixels: the record's `groupLineHeight` when not 0,
  // else the font's ascent + descent + leading; at least 1. Cached.
  SInt16 GetRowHeight();
  // Rows in view: rounded up for drawing and the page step, rounded down
  // for the scroll bar's view size and maximum.
  SInt32 VisibleRowsRoundedUp();
  SInt32 VisibleRowsRoundedDown();
  // The number of rows scrolled off the top (record `activation`).
  SInt32 GetFirstVisibleRow() const;
  void SetFirstVisibleRow(SInt32 first);
  // The array's element count, 0 for a value that is no array.
  SInt32 GetElementCount();
  // The array's selected element, 0 for a value that is no array.
  SInt32 GetSelectedElement();
  // Sets the array's selected element and stores the variable (no change:
  // nothing). False for a value that is no array.
  bool SetSelectedElement(SInt32 element);
  bool HasArrayValue();

  // The recompute of the scroll bar: maximum max(count - visible, 0), the
  // first visible row limited to it and, with keepSelectionVisible, moved
  // so the selected element is in view; the bar (when present) takes them.
  void UpdateScrollBar(bool keepSelectionVisible);
  // The head of the object's group and the group walked from it (head
  // first). Only display-kind-6 objects of the same page take part.
  VFormObject_Array* GetGroupHead();
  std::vector<VFormObject_Array*> GetGroup();
  // Every area of the group takes `first` as its first visible row and is
  // redrawn (the scroll bar's action and the wheel).
  void ScrollGroupTo(SInt32 first);
  // The native scroll bar of the head (none on the others).
  ControlRef GetScrollBar() const;
  // The content rectangle in window coordinates, less the scroll bar.
  Rect GetContentRect();

  // An element's text by its type, through the record's display format
  // ("!" counts as none): without one a text shows its first line, a date
  // style 4 and a time style 1; *alignRight for the number types. False
  // for a type without a text (a picture draws itself).
  bool GetElementText(const LangValue& element, VString& out, bool* alignRight);

  // The scroll bar's action for a part hit (20 up, 21 down, 22 page up, 23
  // page down, 129 the thumb); used by the shared action procedure.
  void ScrollBarAction(ControlPartCode part);

 private:
  void MakeScrollBar();
  void DisposeScrollBar();
  // Another area of the group follows this one's first row and selection.
  void FollowInGroup(VFormObject_Array* other, bool storeSelection);
  // The content: erased (unless transparent) and the rows in view drawn,
  // the selected one highlighted unless printing. The bar is Draw's.
  void DrawRows(bool printing);
  // Element `element` of `array` (the variable's value) in its row.
  void DrawRow(const LangValue& array, SInt32 element, const Rect& rowRect, bool highlighted,
               bool printing);

  SInt16 rowHeightCache = -1;
  // The alignment code of the row being drawn (8 left, 9 right, 10
  // automatic, 11 centre), which DrawTextInRect follows.
  SInt32 rowAlignment = 8;
  // The rows' font measures while DrawRows draws them (valid only then).
  FontInfo rowFont{};
  bool rowFontValid = false;
};

// The factory's maker for display kind 6 (installed from app/).
VFormObject* MakeArrayObject(VFormContext* context, Handle record, SInt32 page);

}  // namespace forms
