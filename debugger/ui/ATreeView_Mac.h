// ATreeView_Mac: the working outline list engine (see ATreeView.h).
//
// Rows live in one array of 36-byte records (ATVMacItemArray), linked into
// a forest by parent, first child and next sibling indexes; a free slot has
// parent -2 and is taken again by the next insertion. Row texts live in one
// indexed text list whose ids are reused; a row whose text id is -1 asks
// its owner for the text (notification 4) each time it is shown, measured
// or compared.
//
// A row is visible when every ancestor is expanded; only visible rows take
// room, stacked from the top of the content in display order (depth first)
// and shifted up by scrollOffset, a whole number of rows. The scroll bar's
// range follows visibleCount.
//
// The in-place editor is a monostyled TextEdit record over the edited
// column (at most 255 characters); ending the edit offers the text to the
// owner, which may refuse it. Type-ahead keeps the characters typed within
// 60 ticks of each other on the program's clock.
//
// Drawing goes into the engine's port through the program's offscreen
// buffer when that port is current; nothing draws while the engine is
// hidden.
#pragma once

#include "debugger/ui/ATreeView.h"
#include "framework/core/IconCache.h"
#include "framework/core/VArray.h"
#include "framework/core/VIndList.h"
#include "platform/draw/TextEdit.h"

namespace debugger {

// Row record flags.
inline constexpr UInt32 kTreeRowExpanded = 0x01;
inline constexpr UInt32 kTreeRowSelected = 0x02;
inline constexpr UInt32 kTreeRowVisible = 0x04;     // every ancestor expanded
inline constexpr UInt32 kTreeRowExpandable = 0x08;  // a triangle even without children
inline constexpr UInt32 kTreeRowSingleColumn = 0x10;
inline constexpr UInt32 kTreeRowSecondColumn = 0x20;  // the selection (or edit) is there

// parent of a top-level row, of a free slot.
inline constexpr SInt32 kTreeNoParent = -1;
inline constexpr SInt32 kTreeFreeSlot = -2;

// The longest text a row keeps or edits, and what type-ahead collects.
inline constexpr SInt16 kTreeMaxText = 255;
inline constexpr SInt16 kTreeTypeAheadMax = 15;
// Type-ahead goes on while characters come at most this many ticks apart.
inline constexpr UInt32 kTreeTypeAheadTicks = 60;
// A held press becomes a row drag after this many ticks without moving.
inline constexpr UInt32 kTreeDragDelayTicks = 30;

// The triangle icons by style, and the cursors.
inline constexpr SInt16 kTreeCollapsedIcon0 = 140;
inline constexpr SInt16 kTreeExpandedIcon0 = 141;
inline constexpr SInt16 kTreeCollapsedIcon1 = 858;
inline constexpr SInt16 kTreeExpandedIcon1 = 859;
inline constexpr SInt16 kTreeDividerCursor = 500;
inline constexpr SInt16 kTreeTextCursor = 1;

// One row slot (36 bytes, host order; the array is never stored).
struct ATreeRow {
  SInt32 parent = kTreeNoParent;
  SInt32 textId = -1;
  SInt32 text2Id = -1;
  SInt32 nextSibling = -1;
  SInt32 firstChild = -1;
  UInt32 flags = 0;
  SInt32 reference = 0;
  SInt32 expandedIcon = 0;
  SInt32 collapsedIcon = 0;
};
static_assert(sizeof(ATreeRow) == 36);

class ATVMacItemArray : public VArray {
 public:
  ATVMacItemArray() : VArray(SInt16(sizeof(ATreeRow)), 10, 0) {}
  ~ATVMacItemArray() override;
  // The slot's record (index unchecked); valid until the array grows.
  ATreeRow* At(SInt32 index) const { return static_cast<ATreeRow*>(GetDataPtr()) + index; }
};

// Where a shown row's parts are, in the port's coordinates.
struct ATreeRowPlace {
  SInt16 bottom = 0;  // the row's bottom (v)
  SInt16 top = 0;
  SInt32 depth = 0;  // ancestors
  Rect triangle{0, 0, 0, 0};
  Rect text{0, 0, 0, 0};   // first column
  Rect text2{0, 0, 0, 0};  // second column (two columns only)
  Rect icon{0, 0, 0, 0};
};

class ATreeView_Mac : public ATreeView {
 public:
  // Style 0: triangles, indent 16; style 1: tree lines, indent 20.
  explicit ATreeView_Mac(SInt16 style);
  ~ATreeView_Mac() override;

  SInt32 InsertItem(SInt32 parent, SInt32 after, const TreeItemInfo* info) override;
  void SetBounds(const Rect* r) override;
  void Draw() override;
  void RevealItem(SInt32 index, bool edit) override;
  SInt32 GetItemCount() override;
  bool Click(Point point, UInt16 modifiers, bool* dragStarted) override;
  void ScrollBy(SInt32 delta) override;
  SInt32 GetRelatedItem(SInt32 index, SInt32 relation) override;
  SInt32 HitTest(Point point, SInt16* part) override;
  bool GetItemInfo(SInt32 index, TreeItemInfo* info) override;
  void SetItemInfo(SInt32 index, const TreeItemInfo* info) override;
  bool HandleKey(SInt16 character, UInt16 modifiers) override;
  void Idle() override;
  void DeleteItem(SInt32 index) override;
  bool AdjustCursor(Point point) override;
  void Activate(bool active, bool redraw) override;
  void SetVisible(bool visible) override;
  bool EditCommand(SInt16 command) override;
  void SetExpanded(SInt16 mode, SInt32 index) override;
  bool GetItemRegion(SInt32 index, RgnHandle region) override;
  void GetColumnPositions(SInt16* textLeft, SInt16* dividerLeft, SInt16* dividerRight,
                          SInt16* right) override;
  void DrawScrollBar() override;
  ControlRef GetScrollBar() override;
  bool Create(WindowRef window) override;

  // Selects the row in the first or the second column. With
  // kTreeMultipleSelect and Command (0x100) in the modifiers the row
  // toggles: selecting answers true only when no other row is selected,
  // deselecting false. Otherwise every other row is deselected; true.
  bool SelectRow(SInt32 index, UInt16 modifiers, bool secondColumn);
  // Starts editing the row's selected column (ending any edit first);
  // false when the options or the owner refuse.
  bool BeginEdit(SInt32 index);
  // Ends the edit: unless discarding, the owner is offered the text
  // (notification 5) and, when it takes it, the row's text is replaced.
  void EndEdit(bool discard);
  // Scrolls by n rows (negative: up), within the scroll bar's range.
  void ScrollRows(SInt32 n);

  // What the engine holds, for owners and tests.
  bool IsUsedRow(SInt32 index) const;
  // A copy of the slot's record; false for an index outside the array.
  bool GetRow(SInt32 index, ATreeRow* out) const;
  SInt32 GetVisibleCount() const { return fVisibleCount; }
  SInt32 GetFirstRoot() const { return fFirstRoot; }
  SInt32 GetScrollOffset() const { return fScrollOffset; }
  SInt16 GetRowHeight() const { return fRowHeight; }
  SInt16 GetStyle() const { return fStyle; }
  const Rect& GetDividerRect() const { return fDivider; }
  SInt32 GetEditRow() const { return fEditRow; }
  bool IsEditing() const { return fEdit != nullptr; }
  bool IsEditingSecondColumn() const { return fEdit && fEditSecondColumn; }
  TEHandle GetEditRecord() const { return fEdit; }
  // The type-ahead characters collected so far.
  SInt16 GetTypeAheadLength() const { return fTypeAhead[0]; }
  // Bounds inset by 2 (odd top and left moved in by one more), less the
  // scroll bar at the right.
  void GetContentRect(Rect* out) const;
  // Whole rows the content shows.
  SInt32 GetPageRows() const;
  // The shown row's parts; false for a row that is not visible.
  bool GetRowPlace(SInt32 index, ATreeRowPlace* out);
  // The row's first or second column text (stored, or from the owner), at
  // most kTreeMaxText bytes into out (a length-prefixed string). plain asks
  // the owner for the text as it is edited.
  void GetRowText(SInt32 index, bool secondColumn, Str255 out, bool plain = false);
  // Both texts, asking the owner at most once.
  void GetRowTexts(SInt32 index, Str255 first, Str255 second);

 private:
  // The slot's record when used, else null; valid until the array grows.
  ATreeRow* UsedRow(SInt32 index) const;
  SInt32 Depth(SInt32 index) const;
  // The next row in display order after index among the visible ones
  // (depth first through expanded rows); -1 at the end.
  SInt32 NextVisible(SInt32 index) const;
  SInt32 PreviousVisible(SInt32 index) const;
  // The next row in display order, visible or not.
  SInt32 NextInDisplayOrder(SInt32 index) const;
  // 0-based place of a visible row among the visible rows; -1 otherwise.
  SInt32 VisiblePosition(SInt32 index) const;
  // The visible row at a 0-based place; -1 beyond the last.
  SInt32 VisibleRowAt(SInt32 position) const;
  // Places the row shown at that 0-based position; text is its first
  // column's, which sets the width of the text rectangle.
  void PlaceRow(SInt32 index, SInt32 position, const Str255 text, ATreeRowPlace* out);
  // Notification 4: the owner's texts for a row without stored ones; false
  // when the owner gave none.
  bool AskOwnerForTexts(SInt32 index, Str255 first, Str255 second, bool plain);
  bool RowShowsTriangle(const ATreeRow& row) const;
  bool RowHasTwoColumns(const ATreeRow& row) const;
  SInt16 TextWidthOf(const Str255 text) const;

  // Marks the descendants reachable through expanded rows visible (or
  // every descendant invisible) and answers how many changed.
  SInt32 ShowDescendants(SInt32 index);
  SInt32 HideDescendants(SInt32 index);
  void ExpandRow(SInt32 index);
  void CollapseRow(SInt32 index);
  void FreeRowSlot(SInt32 index);
  void UnlinkRow(SInt32 index);
  SInt32 TakeFreeSlot();
  void StoreText(SInt32* id, const UInt8* text, SInt16 length);
  void CopyText(SInt32 id, Str255 out) const;

  void UpdateScrollBar();
  SInt32 ScrollMaximum() const;
  void SetScrollOffset(SInt32 offset, bool redraw);
  void PlaceScrollBar();
  void TrackScrollBar(Point point);
  // What a scroll bar part does: arrows one row, pages a page, the thumb
  // its value.
  void ApplyScrollPart(ControlPartCode part);

  // Drawing.
  // Erases the part of the content inside clip and draws the rows there,
  // the divider line and the editor (the port is the engine's).
  void DrawRows(const Rect& clip);
  // DrawRows of the area, in the engine's port through the offscreen
  // buffer, the port's state kept.
  void DrawArea(const Rect& area);
  void DrawRow(SInt32 index, const ATreeRowPlace& place, const Str255 first, const Str255 second);
  void DrawTreeLines(SInt32 index, const ATreeRowPlace& place);
  void DrawTriangle(const ATreeRow& row, const Rect& box, bool pressed);
  void DrawRowText(const Str255 text, const Rect& box, bool selected);
  void DrawDividerLine(SInt16 top, SInt16 bottom);
  void DrawEditFrame();
  // Erases r to the list's background, the port's colours kept.
  void EraseTreeRect(const Rect& r);
  void RedrawRow(SInt32 index);
  void RedrawContent();
  void SetTextState() const;

  // Input.
  bool ClickOnRowText(SInt32 index, SInt16 part, Point point, UInt16 modifiers, bool* dragStarted);
  void ClickOnTriangle(SInt32 index, Point point);
  void DragDivider(Point point);
  bool HandleListKey(SInt16 character, UInt16 modifiers);
  void TypeAhead(UInt8 character);
  SInt32 FindTypeAheadRow();
  void EditKey(SInt16 character);
  void FitEditRect();
  Rect EditRectFor(SInt32 index, bool secondColumn);
  SInt32 FirstSelected() const;

  AIcon* fCollapsedTriangle = nullptr;
  AIcon* fExpandedTriangle = nullptr;
  VFIIndString fTexts{10, 256, 0};
  ATVMacItemArray fRows;
  ControlRef fScrollBar = nullptr;
  Rect fDivider{0, 0, 0, 0};  // top, divider x, bottom, divider x + 3
  UInt8 fTypeAhead[kTreeTypeAheadMax + 1] = {0};
  UInt32 fTypeAheadTick = 0;
  TEHandle fEdit = nullptr;
  SInt32 fEditRow = -1;
  SInt32 fVisibleCount = 0;
  SInt32 fFirstRoot = -1;
  SInt32 fLastClickRow = -1;  // -2: the empty area
  UInt32 fLastClickTime = 0;
  SInt32 fScrollOffset = 0;
  SInt16 fFont = 0;
  SInt16 fSize = 0;
  SInt16 fRowHeight = 16;
  SInt16 fTextBottomInset = 0;
  SInt16 fDescent = 0;
  SInt16 fIndent = 16;
  SInt16 fStyle = 0;
  UInt8 fEditSecondColumn = 0;
};

}  // namespace debugger
