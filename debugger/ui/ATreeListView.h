// The kit's list views: AListView, the plain list kind of the registry, and
// ATreeListView, a view hosting one outline engine (ATreeView.h) under an
// optional header of two column titles.
//
// ATreeListView passes clicks, keys, the wheel, drags and the edit messages
// to its engine and draws the header and the list's frame; the break and
// catch lists, the call stack and the watch lists are its subclasses and
// fill the engine with rows. The engine is made when the view is placed
// (Create) and deleted with it; every call into it goes through the
// null-safe calls of TreeCalls.h, so a view whose engine could not be made
// answers neutral values.
#pragma once

#include "debugger/ui/ATreeView.h"
#include "debugger/ui/AView.h"
#include "platform/MacTypes.h"

class VStreamVIT;

namespace debugger {

inline constexpr OSType kListViewKind = 'List';
inline constexpr OSType kTreeListViewKind = 'LsTV';
// The command a list view sends its window when a row is opened (double
// click): DoCommand (the view, kOpenRowCommand, row, the engine).
inline constexpr SInt32 kOpenRowCommand = 2;
// The most characters of a row's text that a 'text' drag carries.
inline constexpr SInt32 kRowDragTextMax = 80;

class AListView : public AView {
 public:
  // Focusable, framed as a list box.
  AListView();
};

class ATreeListView : public AListView {
 public:
  // notify receives the engine's notifications; kind and options are the
  // engine's (NewTreeView); showHeader puts the column titles above the
  // list.
  ATreeListView(TreeNotifyProc notify, SInt32 kind, UInt32 options, bool showHeader);
  // Deletes the engine.
  ~ATreeListView() override;

  // The edit messages become the engine's edit commands; its answer comes
  // back. Other messages answer false.
  bool DoMessage(SInt32 message, MsgWord word1 = 0, MsgWord word2 = 0) override;
  // The header (when it shows in the visible region), then the engine.
  void DrawContent() override;
  bool AdjustCursor(Point point) override;
  // Draws the engine's scroll bar when MarkChanged asked for it, then lets
  // the engine idle (its caret). True.
  bool Idle() override;
  // A press: with Control a context click; in the list, the engine's click,
  // a double click opening the row and a row drag starting a kit drag.
  void Click(Point point, UInt16 modifiers, bool mouseUp) override;
  // Whether the row the engine's click started dragging starts a kit drag;
  // by default when the list allows drags.
  virtual bool DragsStartedRow();
  void WheelMoved(SInt32 delta, UInt16 modifiers) override;
  void BeginDrag(Point point, ADropDataHandler* drag) override;
  void DragFeedback(Point point, ADropDataHandler* drag, bool show) override;
  void EndDrag(Point point, ADropDataHandler* drag) override;
  // kListRowFlavor: the drag row's reference (4 bytes); kTextFlavor: its
  // first column text (at most kRowDragTextMax characters). False without
  // a drag row.
  bool GetDragData(OSType flavor, Ptr* data, SInt32* size) override;
  bool HandleKey(SInt16 character, UInt16 modifiers) override;
  // The view's bounds, then the engine's list rectangle.
  void SetBounds(const Rect& rect, bool redraw) override;
  void MarkChanged() override;
  // Sends kOpenRowCommand for the first selected row; false without one.
  bool OpenItem(Point point, UInt16 modifiers) override;
  bool Clicked(Point point, UInt16 modifiers) override;
  // Frames the list rectangle (below the header), widened for scrollers.
  void DrawBorder() override;
  void Activate(bool active) override;
  void FocusChanged(bool hasFocus) override;
  // Measures the header and makes the engine over the list rectangle;
  // false when the engine cannot be made.
  bool Create(ConstStr255Param title, const AItemStyle* style) override;
  // Only at least 20 by 20 pixels.
  bool CanDraw() override;

  // The divider's place as a percentage of the view's width (16 bits).
  virtual SInt32 SaveColumnSplit(VStreamVIT* stream);
  // Reads such a percentage; the divider stays where it is.
  virtual SInt32 LoadColumnSplit(VStreamVIT* stream);
  // The two column titles (length-prefixed, at most capacity - 1
  // characters); empty here.
  virtual void GetHeaderTitles(StringPtr first, StringPtr second, SInt16 capacity);

  // The header strip (empty without a header) and the list below it.
  void GetHeaderAndListRects(Rect* header, Rect* list) const;
  // Adds the header to the window's pending update region.
  void InvalidateHeader();
  // -1 without a selected row or an engine.
  SInt32 GetFirstSelectedRow();
  // *row := the row related to it by relation (ATreeView::GetRelatedItem);
  // text := that row's first column text, at most capacity - 1 characters
  // (empty for no row).
  void GetRowText(SInt32* row, SInt32 relation, StringPtr text, SInt16 capacity);

  ATreeView* treeView = nullptr;
  TreeNotifyProc notify = nullptr;
  SInt32 treeKind = 2;
  UInt32 treeOptions = 0;
  SInt16 headerHeight = 16;
  bool showHeader = false;
  bool allowsDrag = true;
  bool needsScrollBarDraw = false;
};

}  // namespace debugger
