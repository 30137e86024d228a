// Calls into a list view's outline engine that are safe without one.
//
// A tree list view makes its engine when it is placed and may not have one
// (creation failed, or the view is being torn down); its subclasses and
// users reach the engine only through these calls, each of which answers a
// neutral value (-1, false, null, nothing) for a null engine instead of
// making every caller test for it.
#pragma once

#include "debugger/ui/ATreeView.h"
#include "platform/MacTypes.h"

namespace debugger {

// NewTreeView: the new engine, or null.
ATreeView* TreeNew(SInt32 kind, const Rect* bounds, UInt32 options, WindowRef window,
                   TreeNotifyProc notify, AView* owner);
void TreeDelete(ATreeView* tree);
SInt32 TreeInsertItem(ATreeView* tree, SInt32 parent, SInt32 after, const TreeItemInfo* info);
void TreeSetBounds(ATreeView* tree, const Rect* r);
void TreeDraw(ATreeView* tree);
void TreeRevealItem(ATreeView* tree, SInt32 index, bool edit);
bool TreeClick(ATreeView* tree, Point point, UInt16 modifiers, bool* dragStarted);
void TreeScrollBy(ATreeView* tree, SInt32 delta);
SInt32 TreeGetRelatedItem(ATreeView* tree, SInt32 index, SInt32 relation);
// Without an engine: -1, and *part (may be null) kTreePartNone.
SInt32 TreeHitTest(ATreeView* tree, Point point, SInt16* part);
bool TreeGetItemInfo(ATreeView* tree, SInt32 index, TreeItemInfo* info);
void TreeSetItemInfo(ATreeView* tree, SInt32 index, const TreeItemInfo* info);
bool TreeHandleKey(ATreeView* tree, SInt16 character, UInt16 modifiers);
void TreeIdle(ATreeView* tree);
void TreeDeleteChildren(ATreeView* tree, SInt32 index);
void TreeDeleteItem(ATreeView* tree, SInt32 index);
bool TreeAdjustCursor(ATreeView* tree, Point point);
void TreeActivate(ATreeView* tree, bool active, bool redraw);
void TreeSetVisible(ATreeView* tree, bool visible);
bool TreeEditCommand(ATreeView* tree, SInt16 command);
void TreeSetExpanded(ATreeView* tree, SInt16 mode, SInt32 index);
bool TreeBeginDragOutline(ATreeView* tree, Point point);
void TreeMoveDragOutline(ATreeView* tree, Point point);
void TreeEndDragOutline(ATreeView* tree);
// Without an engine the four positions are 0, so no caller reads garbage.
void TreeGetColumnPositions(ATreeView* tree, SInt16* textLeft, SInt16* dividerLeft,
                            SInt16* dividerRight, SInt16* right);
void TreeDrawScrollBar(ATreeView* tree);
ControlRef TreeGetScrollBar(ATreeView* tree);
AView* TreeGetOwnerView(ATreeView* tree);

}  // namespace debugger
