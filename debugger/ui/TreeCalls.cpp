/*
 * Forwards each call to the engine's method of the same purpose when there is an engine, and
 * otherwise returns a neutral result without touching anything else. The functions keep no state
 * of their own, so order and lifetime are the caller's concern: an engine comes from TreeNew, goes
 * through TreeDelete, and its pointer must not be used after that. The null test covers a missing
 * engine only, not one already deleted.
 */
#include "debugger/ui/TreeCalls.h"

namespace debugger {

ATreeView* TreeNew(SInt32 kind, const Rect* bounds, UInt32 options, WindowRef window,
                   TreeNotifyProc notify, AView* owner) {
  return NewTreeView(kind, bounds, options, window, notify, owner);
}

// Deleting null does nothing in C++, so no test is needed. The caller's pointer is not cleared.
void TreeDelete(ATreeView* tree) { delete tree; }

SInt32 TreeInsertItem(ATreeView* tree, SInt32 parent, SInt32 after, const TreeItemInfo* info) {
  return tree ? tree->InsertItem(parent, after, info) : -1;
}

void TreeSetBounds(ATreeView* tree, const Rect* r) {
  if (tree) tree->SetBounds(r);
}

void TreeDraw(ATreeView* tree) {
  if (tree) tree->Draw();
}

void TreeRevealItem(ATreeView* tree, SInt32 index, bool edit) {
  if (tree) tree->RevealItem(index, edit);
}

// Without an engine *dragStarted is not written, so a caller that reads it sets it beforehand.
bool TreeClick(ATreeView* tree, Point point, UInt16 modifiers, bool* dragStarted) {
  return tree ? tree->Click(point, modifiers, dragStarted) : false;
}

void TreeScrollBy(ATreeView* tree, SInt32 delta) {
  if (tree) tree->ScrollBy(delta);
}

// The -1 also ends loops that walk siblings while the index is 0 or more, so a missing engine
// looks like an empty tree.
SInt32 TreeGetRelatedItem(ATreeView* tree, SInt32 index, SInt32 relation) {
  return tree ? tree->GetRelatedItem(index, relation) : -1;
}

SInt32 TreeHitTest(ATreeView* tree, Point point, SInt16* part) {
  if (tree) return tree->HitTest(point, part);
  // The part is filled in as well, since a caller may look at it without testing the index first.
  if (part) *part = kTreePartNone;
  return -1;
}

// On a null engine info keeps what the caller put there; only the false result tells that nothing
// was read.
bool TreeGetItemInfo(ATreeView* tree, SInt32 index, TreeItemInfo* info) {
  return tree ? tree->GetItemInfo(index, info) : false;
}

void TreeSetItemInfo(ATreeView* tree, SInt32 index, const TreeItemInfo* info) {
  if (tree) tree->SetItemInfo(index, info);
}

bool TreeHandleKey(ATreeView* tree, SInt16 character, UInt16 modifiers) {
  return tree ? tree->HandleKey(character, modifiers) : false;
}

void TreeIdle(ATreeView* tree) {
  if (tree) tree->Idle();
}

void TreeDeleteChildren(ATreeView* tree, SInt32 index) {
  if (tree) tree->DeleteChildren(index);
}

void TreeDeleteItem(ATreeView* tree, SInt32 index) {
  if (tree) tree->DeleteItem(index);
}

bool TreeAdjustCursor(ATreeView* tree, Point point) {
  return tree ? tree->AdjustCursor(point) : false;
}

void TreeActivate(ATreeView* tree, bool active, bool redraw) {
  if (tree) tree->Activate(active, redraw);
}

void TreeSetVisible(ATreeView* tree, bool visible) {
  if (tree) tree->SetVisible(visible);
}

bool TreeEditCommand(ATreeView* tree, SInt16 command) {
  return tree ? tree->EditCommand(command) : false;
}

void TreeSetExpanded(ATreeView* tree, SInt16 mode, SInt32 index) {
  if (tree) tree->SetExpanded(mode, index);
}

bool TreeBeginDragOutline(ATreeView* tree, Point point) {
  return tree ? tree->BeginDragOutline(point) : false;
}

void TreeMoveDragOutline(ATreeView* tree, Point point) {
  if (tree) tree->MoveDragOutline(point);
}

void TreeEndDragOutline(ATreeView* tree) {
  if (tree) tree->EndDragOutline();
}

void TreeGetColumnPositions(ATreeView* tree, SInt16* textLeft, SInt16* dividerLeft,
                            SInt16* dividerRight, SInt16* right) {
  if (tree) {
    tree->GetColumnPositions(textLeft, dividerLeft, dividerRight, right);
    return;
  }
  // Each output may be null here, so a caller can ask for only some of the positions when there is
  // no engine.
  for (SInt16* out : {textLeft, dividerLeft, dividerRight, right})
    if (out) *out = 0;
}

void TreeDrawScrollBar(ATreeView* tree) {
  if (tree) tree->DrawScrollBar();
}

ControlRef TreeGetScrollBar(ATreeView* tree) { return tree ? tree->GetScrollBar() : nullptr; }

AView* TreeGetOwnerView(ATreeView* tree) { return tree ? tree->GetOwnerView() : nullptr; }

}  // namespace debugger
