/*
 * Runs the one text editor a list may have, from opening it over the selected row to storing or
 * dropping its text. BeginHListEdit builds a host window and a filtered text frame and keeps both
 * in the list record; every later operation finds them there, and a null list->editor means no
 * edit is running. Ending copies the frame's text into whichever item is selected at that moment,
 * so an edit has to end before the selection moves. Keys, clicks and scrolling arrive through
 * hooks that InstallHListEditing fills, or by direct calls.
 */
#include "forms/entry/ui/HListEditing.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "forms/entry/HListRows.h"
#include "forms/entry/HListSelection.h"
#include "forms/entry/ui/HListDrawing.h"
#include "forms/entry/ui/HListLayout.h"
#include "forms/entry/ui/VFilteredTextEdit.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/core/VUniString.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VWindow.h"
#include "platform/Clock.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Windows.h"

namespace forms {

namespace {

// Enterable, visible, scrolling sideways: one line that never wraps.
constexpr UInt32 kHListEditorOptions =
    kFrameTextEnterable | kFrameTextVisible | kFrameTextScrollsHorizontally;
constexpr SInt32 kHListEditorMacRoman = 0;
constexpr SInt16 kHListFilterBeep = 8;
// Pixels of indentation for each level of depth when the list draws no tree lines.
constexpr SInt16 kHListTriangleUnit = 10;
constexpr SInt32 kJustifyLeft = 1;
constexpr SInt32 kJustifyRight = 2;

// The window the list is drawn in: its owner's form window, else the window
// of its scroll bar, else the current port's.
WindowRef EditingListWindow(HListRecord* list) {
  // Each link may be missing (no owner, no context, no frame, no window), and a break anywhere
  // falls through to the next source instead of failing.
  if (list->owner != nullptr && list->owner->GetContext() != nullptr)
    if (VFormWindow* frame = list->owner->GetContext()->GetOwnerFrame())
      if (WindowRef window = frame->GetWindowRef()) return window;
  if (HListHasScrollBar(list))
    if (WindowRef window = GetControlOwner(static_cast<ControlRef>(list->scrollBar))) return window;
  GrafPtr port = nullptr;
  GetPort(&port);
  return port != nullptr ? GetWindowFromPort(port) : nullptr;
}

void EditingRedrawOwner(HListRecord* list) {
  if (list->owner != nullptr) list->owner->Invalidate(false);
}

// Whether the list's owner writes right to left.
bool EditingRightToLeft(HListRecord* list) {
  // A list without an owner or context counts as left to right.
  return list->owner != nullptr && list->owner->GetContext() != nullptr &&
         list->owner->GetContext()->UsesRightToLeft();
}

// Where the editor's text goes in a row, over the row's whole height: past
// the indentation (from the right for a right-to-left owner) and after the
// item's picture, 2 pixels inside the list.
bool EditingRowTextRect(HListRecord* list, SInt32 row, Rect* rect) {
  // The row is looked up before any geometry, so a row without an item, or a list whose row height
  // is not positive, gives false and leaves rect untouched.
  HListItemHandle item = GetHListRowItem(list, row);
  const SInt16 rowHeight = HListEffectiveRowHeight(list);
  if (item == nullptr || rowHeight <= 0) return false;
  const Rect& r = list->listRect;
  const SInt32 depth = (**item).depth;
  const bool treeLines = list->hasParentRows != 0 && list->triangleStyle == 0;
  // The indentation before the text, from the edge the text starts at.
  SInt32 indent = depth * kHListTriangleUnit;
  // Once some row has a parent, all rows are shifted by one more indentWidth. With tree lines,
  // indentWidth 16 and depth 1, indent is 1 * 16 + 16 = 32, and the text starts 2 + 32 + 2 = 36
  // pixels from the list's edge. Without parent rows, only depth * 10 counts.
  if (list->hasParentRows != 0) {
    const SInt32 unit = treeLines ? std::max<SInt32>(list->indentWidth, 1) : kHListTriangleUnit;
    indent = depth * unit + list->indentWidth;
  }
  SInt32 left = r.left + 2;
  SInt32 right = r.right - 2;
  if (EditingRightToLeft(list))
    right -= indent + (treeLines ? 2 : 0);
  else
    left += indent + (treeLines ? 2 : 0);
  if ((**item).iconRef != 0) {
    SInt16 height = 0, width = 0;
    (void)GetPictureByRef((**item).iconRef, &height, &width);
    left += width;
  }
  // Rows count from 1 and firstVisible is the number of rows scrolled off the top. With 16-pixel
  // rows and firstVisible 1, row 4 starts 16 * (4 - 1 - 1) = 32 pixels below the list's top; rows
  // scrolled off get a top above it.
  const SInt32 top = r.top + SInt32(rowHeight) * (row - list->firstVisible - 1);
  rect->top = SInt16(top);
  rect->left = SInt16(left);
  rect->bottom = SInt16(top + rowHeight);
  rect->right = SInt16(right);
  return true;
}

// The frame's text as a length-prefixed string of at most 255 characters.
void EditingFrameText(VFrameTextEdit* editor, Str255 out) {
  VText text;
  (void)editor->GetTextRange(text, 0, -1);
  std::vector<UInt8> bytes(size_t(text.GetLength()) + 2);
  const SInt32 n = text.ToBlock(bytes.data(), SInt32(bytes.size()), kHListEditorMacRoman);
  // The length has to fit the one byte in out[0], so a 300-character text keeps its first 255
  // bytes.
  out[0] = UInt8(std::clamp<SInt32>(n, 0, 255));
  std::copy_n(bytes.begin(), out[0], out + 1);
}

// Gives the frame's text to the selected item; false when there is no
// editor, no row table or no selected item.
bool EditingStoreText(HListRecord* list) {
  // These checks come before anything is written, so a false result leaves both the item and
  // editedRow as they were. The target is the item selected now, not one remembered from the start
  // of the edit.
  if (list->editor == nullptr || list->rowTable == nullptr) return false;
  HListItemHandle item = GetHListSelectedItem(list);
  if (item == nullptr) return false;
  Str255 text;
  EditingFrameText(list->editor, text);
  // A failed resize keeps the former text; the edit still ends.
  (void)SetHListItemText(list, item, text);
  list->editedRow = list->selectedRow;
  return true;
}

// Deletes the frame and its window and redraws the owner.
void EditingDropEditor(HListRecord* list) {
  // The record is cleared before anything is destroyed, so code reached while the frame is
  // deactivated or deleted already sees a list without an editor. The frame goes before the window
  // it was created in. The redraw comes last, when the row has to show its own text again.
  VFrameTextEdit* editor = list->editor;
  VWindow* window = list->editorWindow;
  list->editor = nullptr;
  list->editorWindow = nullptr;
  if (editor != nullptr) {
    editor->SetActive(false);
    delete editor;
  }
  delete window;
  EditingRedrawOwner(list);
}

// The subtraction wraps in 32 bits and is then read as signed, so the distance survives the tick
// counter passing zero: 5 and 0xFFFFFFFB are 10 ticks apart. Widening before the absolute value
// keeps the most negative difference representable.
SInt64 EditingTicksApart(UInt32 a, UInt32 b) { return std::llabs(SInt64(SInt32(a - b))); }

}  // namespace

// Takes the row's text rectangle and narrows it to one line of the item's own style. In a 20-pixel
// row, a 15-pixel line starts (20 - 15) / 2 = 2 pixels down; a line taller than the row starts
// above it.
bool GetHListEditRect(HListRecord* list, Rect* rect) {
  if (list->selectedRow < 1 || list->selectedRow > list->rowCount) return false;
  HListItemHandle item = GetHListRowItem(list, list->selectedRow);
  Rect row;
  if (item == nullptr || !EditingRowTextRect(list, list->selectedRow, &row)) return false;
  FontInfo info{};
  platform::FontMetricsFor(list->listFont, list->listSize, Style((**item).style), &info);
  const SInt16 lineHeight = SInt16(info.ascent + info.descent + info.leading);
  *rect = row;
  rect->top = SInt16(row.top + (HListEffectiveRowHeight(list) - lineHeight) / 2);
  rect->bottom = SInt16(rect->top + lineHeight);
  return true;
}

void BeginHListEdit(HListRecord* list) {
  (void)UpdateHListIfDirty(list);
  // The rows are brought up to date first, since both the range check and the item lookup depend
  // on the current rowCount.
  if (list->editor != nullptr || list->selectedRow < 1 || list->selectedRow > list->rowCount)
    return;
  HListItemHandle item = GetHListSelectedItem(list);
  if (item == nullptr) return;
  // Multiple selection is switched off and the row scrolled into view before the rectangle is
  // computed, because that rectangle depends on firstVisible. Both effects remain if the function
  // then returns for want of a window or rectangle.
  SetHListMultiSelectMode(list, false);
  ScrollHListToSelection(list, true);
  Rect r;
  WindowRef window = EditingListWindow(list);
  if (window == nullptr || !GetHListEditRect(list, &r)) return;
  PenNormal();
  TextMode(srcCopy);

  auto* host = new VWindow(nullptr, window);
  const VRect bounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
  auto* editor = new VFilteredTextEdit(host, kHListEditorOptions, &bounds, nullptr, nullptr);
  editor->SetActive(true);
  editor->SetJustification(EditingRightToLeft(list) ? kJustifyRight : kJustifyLeft, false);
  // The frame takes on the item's look, so the text keeps its appearance when editing starts. The
  // style byte is a bit set: bold with underline is 1 + 4 = 5 and turns on just those two.
  const UInt8 style = (**item).style;
  editor->SetFont(list->listFont, 0);
  editor->SetFontSize(list->listSize, 0);
  editor->SetBold((style & bold) != 0, 0);
  editor->SetItalic((style & italic) != 0, 0);
  editor->SetUnderline((style & underline) != 0, 0);
  editor->SetOutline((style & outline) != 0, 0);

  Str255 text;
  GetHListItemText(item, text);
  editor->SetMacText(text + 1, text[0], false);
  // Filling the frame is not an edit by the user, so the changed flag starts out clear.
  editor->SetChanged(false);
  // The text sits in the middle of the computed rectangle.
  SInt32 width = 0, height = 0;
  editor->MeasureText(&width, &height, nullptr);
  const SInt32 wanted = r.bottom - r.top;
  // A 13-pixel frame in a 15-pixel line moves down by 1; a measured height of 0 leaves the frame
  // where it was created.
  if (height > 0 && height != wanted) editor->MoveTo(r.left, r.top + (wanted - height) / 2, false);
  (void)editor->RequestTarget();
  editor->SelectAll();

  // The list learns of the editor only when it is fully set up; until here IsHListEditing is still
  // false.
  list->editorWindow = host;
  list->editor = editor;
  EditingRedrawOwner(list);
}

// acted is set only when the text reached an item, but the editor goes away in either case.
void EndHListEdit(HListRecord* list) {
  if (list->editor == nullptr) return;
  if (EditingStoreText(list)) list->acted = 1;
  EditingDropEditor(list);
}

// Sets editedRow like an ending edit does, but leaves acted alone.
void CommitHListEdit(HListRecord* list) { (void)EditingStoreText(list); }

void CancelHListEdit(HListRecord* list) {
  if (list->editor == nullptr) return;
  EditingDropEditor(list);
}

// A null list is accepted here and simply counts as not editing.
bool IsHListEditing(const HListRecord* list) { return list != nullptr && list->editor != nullptr; }

bool EndHListEditOnEvent(HListRecord* list, const EventRecord* event) {
  if (list->editor == nullptr) return false;
  if (event->what == mouseDown) {
    const Point where = event->where;
    // A click on the visible scroll bar is let through without ending the edit, so the user can
    // scroll while the editor moves along with its row.
    if (HListHasScrollBar(list)) {
      auto bar = static_cast<ControlRef>(list->scrollBar);
      Rect bounds;
      GetControlBounds(bar, &bounds);
      if (IsControlVisible(bar) && PtInRect(where, &bounds)) return false;
    }
    if (!PtInRect(where, &list->areaRect) || PointInHListEditor(list, where)) return false;
    EndHListEdit(list);
    return true;
  }
  if (event->what != keyDown && event->what != autoKey) return false;
  UInt8 character = UInt8(event->message & charCodeMask);
  // A message of all ones marks a key whose character travels in where.h instead; taking the low
  // byte of the message would give 255.
  if (event->message == 0xFFFFFFFFu) character = UInt8(event->where.h & 0xFF);
  if (character != 13 && character != 3) return false;
  EndHListEdit(list);
  return true;
}

bool HListIdle(HListRecord* list) {
  if (list->editPending != 0 &&
      EditingTicksApart(TickCount(), list->editClickTime) > SInt64(GetDblTime())) {
    // The flag is cleared before the start is tried, so a start that fails is not repeated at each
    // idle step. The result is true even then.
    list->editPending = 0;
    BeginHListEdit(list);
    return true;
  }
  if (list->editor != nullptr) list->editor->Idle(false);
  return false;
}

bool PointInHListEditor(HListRecord* list, Point where) {
  Rect frame;
  if (!GetHListEditorFrame(list, &frame)) return false;
  InsetRect(&frame, -2, -2);
  return PtInRect(where, &frame);
}

// Needs no editor and works for any row, selected or not.
bool PointInHListRowText(HListRecord* list, SInt32 row, Point where) {
  // The text as the row draws it.
  Rect text;
  Point pen;
  GetHListRowTextRect(list, row, &text, &pen);
  return PtInRect(where, &text);
}

bool PassEventToHListEditor(HListRecord* list, const EventRecord* event) {
  VFrameTextEdit* editor = list->editor;
  if (editor == nullptr) return false;
  if (event->what == mouseDown) {
    WindowRef window = list->editorWindow->GetWindowRef();
    // The caller's event is in local coordinates and must stay unchanged, so a copy is converted.
    // LocalToGlobal works on the current port, which is why the port is switched to the editor's
    // window and restored before the click is handled.
    EventRecord global = *event;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortWindowPort(window);
    LocalToGlobal(&global.where);
    SetPort(saved);
    VClic clic(global, window);
    (void)editor->ClickText(&clic);
    return false;
  }
  // The changed flag is borrowed to learn about this one key: cleared, read after the key, then
  // merged with its earlier value. An arrow key after some typing returns false, yet the frame
  // still counts as changed.
  const bool before = editor->IsChanged();
  editor->SetChanged(false);
  (void)editor->HandleKey(VKeySwitch(*event, false));
  const bool changed = editor->IsChanged();
  editor->SetChanged(before || changed);
  return changed;
}

// Moving by a distance keeps the frame's centring within its row; a negative dv moves it up.
void MoveHListEditor(HListRecord* list, SInt16 dv) {
  if (list->editor == nullptr) return;
  list->editor->MoveTo(list->editor->GetLeft(), list->editor->GetTop() + dv, true);
}

void ActivateHListEditor(HListRecord* list, bool active) {
  if (list->editor != nullptr) list->editor->SetActive(active);
}

void BeepHListFilteredKey() { SysBeep(kHListFilterBeep); }

void SelectAllHListEditorText(HListRecord* list) {
  if (list->editor != nullptr) list->editor->SelectAll();
}

// Reads the frame as it lies now, including moves made by scrolling, whereas GetHListEditRect
// computes a position from the row.
bool GetHListEditorFrame(HListRecord* list, Rect* frame) {
  if (list->editor == nullptr) return false;
  const VRect r = list->editor->GetRect();
  frame->left = SInt16(r.GetLeft());
  frame->top = SInt16(r.GetTop());
  frame->right = SInt16(r.GetLeft() + r.GetWidth());
  frame->bottom = SInt16(r.GetTop() + r.GetHeight());
  return true;
}

void DrawHListEditor(HListRecord* list) {
  if (list->editor == nullptr || list->editorWindow == nullptr) return;
  // A painter obtained here has to be released after drawing; a null one returns before the
  // release.
  VPainter* painter = list->editorWindow->GetPainter();
  if (painter == nullptr) return;
  list->editor->Draw(painter);
  list->editorWindow->ReleasePainter();
}

void InstallHListEditing(bool on) {
  // Both hook tables are shared by all lists. Switching off nulls exactly the nine members set
  // here and leaves other members, such as setScrollBarRange, as they are.
  HListInteractionHooks& interaction = HListInteraction();
  HListViewHooks& view = HListView();
  interaction.beginEdit = on ? BeginHListEdit : nullptr;
  interaction.cancelEdit = on ? CancelHListEdit : nullptr;
  interaction.pointInEditor = on ? PointInHListEditor : nullptr;
  interaction.pointInRowText = on ? PointInHListRowText : nullptr;
  interaction.editorEvent = on ? PassEventToHListEditor : nullptr;
  interaction.beep = on ? BeepHListFilteredKey : nullptr;
  view.endEdit = on ? EndHListEdit : nullptr;
  view.moveEditor = on ? MoveHListEditor : nullptr;
  view.activateEditor = on ? ActivateHListEditor : nullptr;
}

}  // namespace forms
