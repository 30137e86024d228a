// ATreeView: the outline list engine under the kit's tree list views (the
// watch lists, the break and catch lists, the call stack).
//
// An engine keeps a forest of rows, draws them into a rectangle of a
// window's port (disclosure triangles, optional tree lines, an optional icon
// per row, an optional second text column behind a movable divider),
// scrolls them with a vertical scroll bar, selects rows, edits a row's text
// in place and selects by typing. It tells its owner about every change
// through one notification function, which may re-enter the engine: the
// nesting count says how deep.
//
// ATreeView is the abstract base: every operation answers its neutral value
// (-1, false, nothing). ATreeView_Mac (ATreeView_Mac.h) is the engine that
// does the work; NewTreeView makes one.
//
// Rows are addressed by their 0-based slot in the row array; a deleted
// row's slot is free until an insertion takes it back, so a row keeps its
// index for its whole life.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Windows.h"

namespace debugger {

class AView;
class ATreeView;

// A row as the engine and its owner exchange it, both ways. The texts are
// the caller's bytes (Mac Roman): given to InsertItem and SetItemInfo (a
// null text means "the owner supplies it on demand"), and buffers of
// textLength / text2Length bytes that GetItemInfo and notification 4 fill,
// the lengths then set to what was written.
struct TreeItemInfo {
  SInt16 textLength = 0;
  UInt8* text = nullptr;
  SInt16 text2Length = 0;
  UInt8* text2 = nullptr;
  UInt32 flags = 0;  // kTreeInfo...
  SInt32 reference = 0;
  SInt32 collapsedIcon = 0;
  SInt32 expandedIcon = 0;
};

// TreeItemInfo::flags.
inline constexpr UInt32 kTreeInfoSelected = 0x01;
inline constexpr UInt32 kTreeInfoExpanded = 0x02;
inline constexpr UInt32 kTreeInfoHasChildren = 0x04;
inline constexpr UInt32 kTreeInfoSingleColumn = 0x08;
// Set by the engine in a notification 4 that wants the texts to edit them,
// not to show them: an owner that decorates its texts gives the plain ones.
inline constexpr UInt32 kTreeInfoPlainTexts = 0x10;
inline constexpr UInt32 kTreeInfoExpandable = 0x20;

// Options of an engine, given at creation.
inline constexpr UInt32 kTreeEditInPlace = 0x01;     // rows 4 pixels taller
inline constexpr UInt32 kTreeClickSelects = 0x02;    // and a second click edits
inline constexpr UInt32 kTreeMultipleSelect = 0x04;  // Command-click toggles rows
inline constexpr UInt32 kTreeTwoColumns = 0x08;      // with a divider
inline constexpr UInt32 kTreeDeleteKeys = 0x10;      // Delete, Backspace delete rows
inline constexpr UInt32 kTreeTellsDeletion = 0x20;   // notification 6
inline constexpr UInt32 kTreeIcons = 0x40;           // an icon per row
inline constexpr UInt32 kTreeFlat = 0x80;            // no triangles, no indent

// Notification codes (TreeNotifyProc).
inline constexpr SInt16 kTreeRowCollapsed = 0;  // after
inline constexpr SInt16 kTreeRowExpanding = 1;  // before: children may be inserted now
inline constexpr SInt16 kTreeEditFirst = 2;     // before; true refuses the edit
inline constexpr SInt16 kTreeEditSecond = 3;    // before; true refuses the edit
inline constexpr SInt16 kTreeTextsWanted = 4;   // true: the owner filled the texts
inline constexpr SInt16 kTreeTextEdited = 5;    // true refuses the text
inline constexpr SInt16 kTreeRowDeleting = 6;   // with kTreeTellsDeletion only
inline constexpr SInt16 kTreeDividerMoved = 7;  // row -1

// GetRelatedItem relations.
inline constexpr SInt32 kTreeNextSelected = 0;  // display order; from the start for -1
inline constexpr SInt32 kTreeFirstChild = 1;    // the first top-level row for -1
inline constexpr SInt32 kTreeNextSibling = 4;   // the first top-level row for -1
inline constexpr SInt32 kTreeNextVisible = 6;
inline constexpr SInt32 kTreeDragRow = 8;
inline constexpr SInt32 kTreeNextUsed = 9;    // array order; from the start for -1
inline constexpr SInt32 kTreeLastChild = 10;  // the first top-level row for -1

// HitTest parts.
inline constexpr SInt16 kTreePartNone = 0;
inline constexpr SInt16 kTreePartText = 1;
inline constexpr SInt16 kTreePartTriangle = 2;
inline constexpr SInt16 kTreePartDivider = 3;
inline constexpr SInt16 kTreePartText2 = 4;
inline constexpr SInt16 kTreePartIcon = 5;

// EditCommand commands.
inline constexpr SInt16 kTreeCut = 0;
inline constexpr SInt16 kTreeCopy = 1;
inline constexpr SInt16 kTreePaste = 2;
inline constexpr SInt16 kTreeClear = 3;
inline constexpr SInt16 kTreeSelectAll = 4;

// SetExpanded modes.
inline constexpr SInt16 kTreeCollapse = 0;
inline constexpr SInt16 kTreeExpand = 1;
inline constexpr SInt16 kTreeToggle = 2;

// What a notification carries: the row (-1 for the divider) and its
// description, texts not filled (except for code 5, which holds the edited
// text, and code 4, which gives the buffers to fill). After codes 0, 1, 2,
// 3 and 6, and after an accepted 5, the row takes info.reference.
struct TreeNotification {
  SInt32 row = -1;
  TreeItemInfo info;
};
using TreeNotifyProc = bool (*)(ATreeView* view, SInt16 code, TreeNotification* data);

class ATreeView : public VObject {
 public:
  ~ATreeView() override;
  ATreeView(const ATreeView&) = delete;
  ATreeView& operator=(const ATreeView&) = delete;

  // Adds a row under parent (-1: top level) after the sibling `after` (-1:
  // as the first); the new index, or -1.
  virtual SInt32 InsertItem(SInt32 parent, SInt32 after, const TreeItemInfo* info);
  // Stores the rectangle with its right edge not left of its left and its
  // bottom not above its top.
  virtual void SetBounds(const Rect* r);
  virtual void Draw();
  // Scrolls the row into view and, with edit, starts editing it.
  virtual void RevealItem(SInt32 index, bool edit);
  // Used row slots.
  virtual SInt32 GetItemCount();
  // A press at the point (local); true for a double click. *dragStarted
  // (may be null) is set when the press became a drag of a row.
  virtual bool Click(Point point, UInt16 modifiers, bool* dragStarted);
  // Scrolls by -delta rows (the wheel's sense).
  virtual void ScrollBy(SInt32 delta);
  virtual SInt32 GetRelatedItem(SInt32 index, SInt32 relation);
  // The row under the point and in *part (may be null) which of its parts.
  virtual SInt32 HitTest(Point point, SInt16* part);
  // Fills info (see TreeItemInfo); false for -1 or a free slot.
  virtual bool GetItemInfo(SInt32 index, TreeItemInfo* info);
  virtual void SetItemInfo(SInt32 index, const TreeItemInfo* info);
  // A key typed into the list (the engine's port current); true when taken.
  virtual bool HandleKey(SInt16 character, UInt16 modifiers);
  virtual void Idle();
  // Deletes the first child until there is none.
  virtual void DeleteChildren(SInt32 index);
  // -1 deletes every row.
  virtual void DeleteItem(SInt32 index);
  // Sets the cursor for the point; true when the engine chose one.
  virtual bool AdjustCursor(Point point);
  virtual void Activate(bool active, bool redraw);
  // Showing lowers the hide count, hiding raises it; nothing draws while it
  // is above 0.
  virtual void SetVisible(bool visible);
  // While editing: kTreeCut ... kTreeSelectAll on the editor, true; false
  // when not editing.
  virtual bool EditCommand(SInt16 command);
  // kTreeCollapse, kTreeExpand or kTreeToggle the row; -1 every top-level
  // row.
  virtual void SetExpanded(SInt16 mode, SInt32 index);
  // The outline of the drag row, in XOR, while a row is dragged.
  virtual bool BeginDragOutline(Point point);
  virtual void MoveDragOutline(Point point);
  virtual void EndDragOutline();
  virtual void ReservedOperationA();
  virtual void ReservedOperationB();
  // The rectangle of the row's selected column text, with its icon box when
  // it shows one; false for a row that is not shown.
  virtual bool GetItemRegion(SInt32 index, RgnHandle region);
  // Where the columns are: text left, divider left, divider right (the
  // second column's left) and right; zeros here.
  virtual void GetColumnPositions(SInt16* textLeft, SInt16* dividerLeft, SInt16* dividerRight,
                                  SInt16* right);
  virtual void DrawScrollBar();
  virtual ControlRef GetScrollBar();
  // Makes what the engine needs in the window (may be null); false fails
  // NewTreeView.
  virtual bool Create(WindowRef window);

  AView* GetOwnerView() const { return fOwner; }
  CGrafPtr GetViewPort() const { return fPort; }
  UInt32 GetOptions() const { return fOptions; }
  const Rect& GetBounds() const { return fBounds; }
  // Notifications running now.
  SInt16 GetNesting() const { return fNesting; }
  SInt16 GetHideCount() const { return fHideCount; }
  bool IsHidden() const { return fHideCount > 0; }
  SInt32 GetDragRow() const { return fDragRow; }

 protected:
  ATreeView() = default;
  friend ATreeView* NewTreeView(SInt32 kind, const Rect* bounds, UInt32 options, WindowRef window,
                                TreeNotifyProc notify, AView* owner);

  // Calls the notification function with the row and info (may be null: an
  // empty description), counting the nesting; false without a function.
  bool Notify(SInt16 code, SInt32 row, TreeItemInfo* info);

  CGrafPtr fPort = nullptr;
  AView* fOwner = nullptr;
  UInt32 fOptions = 0;
  TreeNotifyProc fNotify = nullptr;
  Rect fBounds{0, 0, 0, 0};
  SInt32 fDragRow = -1;
  RgnHandle fDragOutline = nullptr;
  Point fDragOrigin{0, 0};
  SInt16 fNesting = 0;
  SInt16 fHideCount = 0;
  UInt8 fDragOutlineShown = 0;
  UInt8 fReserved = 1;
};

// Makes an engine: kinds 0 and 2 draw in style 0 (triangles only), 1 and 3
// in style 1 (tree lines, wider indent); any other kind, or a failed
// Create, answers null. The engine draws into the window's port; the caller
// owns it (delete).
ATreeView* NewTreeView(SInt32 kind, const Rect* bounds, UInt32 options, WindowRef window,
                       TreeNotifyProc notify, AView* owner);

}  // namespace debugger
