// What a person does to the engine: clicks (selection, triangles, the
// divider, the scroll bar, drags of rows), keys (navigation, deletion,
// type-ahead), and editing a row's text in place.
//
// Loops that follow a held button poll Button() and GetMouse, which a
// script of platform::sim drives in tests; the program's clock times the
// double clicks, the delay before a drag and type-ahead.
#include <algorithm>
#include <cstring>

#include "debugger/ui/AKitKeys.h"
#include "debugger/ui/ATreeView_Mac.h"
#include "debugger/ui/AView.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Script.h"
#include "platform/TextUtils.h"
#include "platform/draw/TextMetrics.h"

namespace debugger {

namespace {

// Makes the engine's port current for a click or a key, and puts the
// previous port back.
class TreeInputPort {
 public:
  // A null port leaves the current port in place; the destructor restores the saved one in both
  // cases.
  explicit TreeInputPort(CGrafPtr port) {
    GetPort(&saved_);
    if (port) SetPort(port);
  }
  ~TreeInputPort() { SetPort(saved_); }
  TreeInputPort(const TreeInputPort&) = delete;
  TreeInputPort& operator=(const TreeInputPort&) = delete;

 private:
  GrafPtr saved_ = nullptr;
};

bool SamePoint(Point a, Point b) { return a.h == b.h && a.v == b.v; }

// Waits until the button goes up.
void WaitTreeMouseUp() {
  while (Button()) {
  }
}

}  // namespace

// ---- Clicks ----

bool ATreeView_Mac::Click(Point point, UInt16 modifiers, bool* dragStarted) {
  // Cleared before the first return, so a caller reads true only when ClickOnRowText found a drag.
  if (dragStarted) *dragStarted = false;
  TreeInputPort port(fPort);
  SInt16 part = kTreePartNone;
  SInt32 index = HitTest(point, &part);
  // The point must be in the edited row, in the edited column and inside the editor's view. A
  // click that misses one of the three commits the edit before it is handled as an ordinary click.
  const bool onEdit = fEdit && index == fEditRow &&
                      part == (fEditSecondColumn ? kTreePartText2 : kTreePartText) &&
                      PtInRect(point, &(**fEdit).viewRect);
  if (!onEdit && fEdit) {
    // The owner's answer to the ended edit may change the rows: find what
    // the point hits now.
    EndEdit(false);
    index = HitTest(point, &part);
  }

  // The scroll bar is tested before the divider and the rows, so a press on it leaves the
  // selection and the double-click state alone.
  if (fScrollBar && IsValidControlHandle(fScrollBar) && IsControlVisible(fScrollBar)) {
    Rect bar;
    GetControlBounds(fScrollBar, &bar);
    if (PtInRect(point, &bar)) {
      TrackScrollBar(point);
      return false;
    }
  }
  // DragDivider removes its own outline and stores the new place; the columns follow with the
  // redraw after it.
  if (part == kTreePartDivider) {
    DragDivider(point);
    RedrawContent();
    return false;
  }
  if (!PtInRect(point, &fBounds)) return false;
  if (index < 0) {
    // The empty area: nothing stays selected; two clicks there in time
    // make a double click, and a third starts anew.
    for (SInt32 r = FirstSelected(); r >= 0; r = GetRelatedItem(r, kTreeNextSelected)) {
      // Clearing the flag here does not lose the place: the step to the next selected row follows
      // the links from r, whether or not r is still selected.
      fRows.At(r)->flags &= ~(kTreeRowSelected | kTreeRowSecondColumn);
      RedrawRow(r);
    }
    const UInt32 now = TickCount();
    // The value -2 stands for the empty area, apart from row indexes and from -1 for no row. The
    // unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ticks.
    const bool twice = fLastClickRow == -2 && UInt32(now - fLastClickTime) <= GetDblTime();
    fLastClickRow = -2;
    // After a double click the time is set back 100 ticks. With a double-click time of 30, a pair
    // ending at tick 1000 stores 900, so a third click at 1010 is 110 ticks away and counts as a
    // first.
    fLastClickTime = twice ? now - 100 : now;
    return twice;
  }
  // fEdit is still set here: onEdit was true, so the edit was not ended above. Shift extends the
  // text selection instead of moving the caret.
  if (onEdit) {
    TEClick(point, (modifiers & shiftKey) != 0, fEdit);
    return false;
  }
  if (part == kTreePartTriangle) {
    ClickOnTriangle(index, point);
    // Forgets the last row, so a click on its text right after the triangle is not taken as the
    // second of a pair.
    fLastClickRow = -1;
    return false;
  }
  return ClickOnRowText(index, part, point, modifiers, dragStarted);
}

// Returns true for a double click and for nothing else; a drag is reported through dragStarted
// with a false result. A quick second click is looked for first, then a slow one that may open the
// editor, and otherwise the row is selected.
bool ATreeView_Mac::ClickOnRowText(SInt32 index, SInt16 part, Point point, UInt16 modifiers,
                                   bool* dragStarted) {
  if (!(fOptions & kTreeClickSelects)) return false;
  const bool second = part == kTreePartText2;
  const UInt32 now = TickCount();
  const UInt32 flags = fRows.At(index)->flags;
  // The column counts too: a row selected in its second column and clicked in its first is not
  // selected here, so the click moves the selection instead of opening the editor.
  const bool selectedHere =
      (flags & kTreeRowSelected) && ((flags & kTreeRowSecondColumn) != 0) == second;
  const bool again = index == fLastClickRow && selectedHere;
  bool editDue = false;
  // The button is followed until it goes up before the double click is reported, and the time is
  // set back as for the empty area so that a third click starts anew.
  if (again && UInt32(now - fLastClickTime) <= GetDblTime()) {
    fLastClickRow = index;
    fLastClickTime = now - 100;
    WaitTreeMouseUp();
    return true;
  }
  if (again && part != kTreePartIcon) {
    editDue = true;  // a second, slower click on the selected text
  } else {
    // The second column is edited on its first click, provided SelectRow says the row is now the
    // selection; a command click that deselects it answers false. The first column needs the
    // slower second click.
    const bool answer = SelectRow(index, modifiers, second);
    editDue = second && answer;
  }
  // The time of the press is stored, not that of the release, so holding the button does not
  // stretch the double-click interval.
  fLastClickRow = index;
  fLastClickTime = now;
  // Rows are dragged by the first column or the icon; a press in the second column is just waited
  // out.
  if (second) {
    WaitTreeMouseUp();
  } else {
    // A press held still for a while, or moved, drags the row.
    while (Button()) {
      Point mouse;
      GetMouse(&mouse);
      // One pixel of movement is enough, or the delay without movement. Returning here skips
      // BeginEdit, so a slow second click that turns into a drag does not open the editor.
      if (!SamePoint(mouse, point) || UInt32(TickCount() - now) >= kTreeDragDelayTicks) {
        fDragRow = index;
        if (dragStarted) *dragStarted = true;
        return false;
      }
    }
  }
  // By now the button is up, so the editor opens after the press. BeginEdit itself checks that
  // editing is allowed and asks the owner.
  if (editDue) BeginEdit(index);
  return false;
}

// Style 1 toggles on the press. Other styles behave like a button: the triangle looks pressed
// while the mouse is inside it, and the row toggles only if the button goes up inside.
void ATreeView_Mac::ClickOnTriangle(SInt32 index, Point point) {
  if (fStyle == 1) {
    SetExpanded(kTreeToggle, index);
    WaitTreeMouseUp();
    return;
  }
  ATreeRowPlace place;
  if (!GetRowPlace(index, &place)) return;
  const Rect box = place.triangle;
  bool inside = PtInRect(point, &box);
  auto drawPressed = [&](bool pressed) {
    if (IsHidden() || !fPort) return;
    const ATreeRow row = *fRows.At(index);
    EraseTreeRect(box);
    DrawTriangle(row, box, pressed);
  };
  drawPressed(inside);
  while (Button()) {
    Point mouse;
    GetMouse(&mouse);
    const bool now = PtInRect(mouse, &box);
    // Draws only when the mouse crosses the edge of the box, which keeps a held button from
    // flickering.
    if (now != inside) drawPressed(now);
    inside = now;
  }
  // SetExpanded redraws the content even when nothing changed, and that removes the pressed look;
  // without it the triangle has to be drawn unpressed here.
  if (inside)
    SetExpanded(kTreeToggle, index);
  else
    drawPressed(false);
}

// Moves an XOR outline with the mouse and changes fDivider only after the release, so the rest of
// the engine sees the old divider during the drag.
void ATreeView_Mac::DragDivider(Point point) {
  Rect content;
  GetContentRect(&content);
  const SInt32 width = SInt32(fDivider.right) - fDivider.left;
  // The limits are for the mouse, not for the bar's left edge. With content from 0 to 300, a width
  // of 3 and a grab of 1, the mouse is held to 23..297 and the left edge to 22..296.
  const SInt32 lowest = SInt32(content.left) + 20 + width;
  const SInt32 highest = SInt32(content.right) - width;
  // The distance from the bar's left edge to the press, kept through the drag so that the bar does
  // not jump to the mouse.
  const SInt32 grab = SInt32(point.h) - fDivider.left;
  Rect bar = fDivider;
  PenState pen;
  GetPenState(&pen);
  Pattern gray;
  PenPat(GetQDGlobalsGray(&gray));
  // In XOR mode a second painting of the same rectangle restores what was under it, so each
  // painting on needs exactly one painting off, at the same place.
  PenMode(patXor);
  PaintRect(&bar);
  while (Button()) {
    Point mouse;
    GetMouse(&mouse);
    // In a very narrow view highest can fall below lowest; std::clamp needs an ordered range, so
    // the upper limit is raised to lowest.
    const SInt32 h = std::clamp<SInt32>(mouse.h, lowest, std::max(lowest, highest));
    const SInt16 left = SInt16(h - grab);
    if (left == bar.left) continue;
    PaintRect(&bar);  // XOR: off at the old place
    bar.left = left;
    bar.right = SInt16(left + width);
    PaintRect(&bar);
  }
  // Takes the outline off before the pen state goes back; after SetPenState the XOR mode is gone.
  PaintRect(&bar);
  SetPenState(&pen);
  if (bar.left == fDivider.left) return;
  fDivider.left = bar.left;
  fDivider.right = bar.right;
  Notify(kTreeDividerMoved, -1, nullptr);
}

// ---- Selection ----

SInt32 ATreeView_Mac::FirstSelected() const {
  // The walk goes through collapsed parents too, so a selected row that is out of sight is still
  // found.
  for (SInt32 r = fFirstRoot; r >= 0; r = NextInDisplayOrder(r))
    if (fRows.At(r)->flags & kTreeRowSelected) return r;
  return -1;
}

// The result says whether the row is now the selection a click may go on to edit: false for an
// unused row, for a command click that deselects, and for one that adds to rows already selected.
bool ATreeView_Mac::SelectRow(SInt32 index, UInt16 modifiers, bool secondColumn) {
  if (!IsUsedRow(index)) return false;
  const UInt32 column = secondColumn ? kTreeRowSecondColumn : 0;
  if ((fOptions & kTreeMultipleSelect) && (modifiers & cmdKey)) {
    if (fRows.At(index)->flags & kTreeRowSelected) {
      fRows.At(index)->flags &= ~(kTreeRowSelected | kTreeRowSecondColumn);
      RedrawRow(index);
      return false;
    }
    // Asked before the flag is set; afterwards the row would find itself.
    const bool alone = FirstSelected() < 0;
    fRows.At(index)->flags |= kTreeRowSelected | column;
    RedrawRow(index);
    return alone;
  }
  for (SInt32 r = FirstSelected(); r >= 0;) {
    // The row being selected is skipped in this loop: clearing it and setting it again would draw
    // it twice.
    const SInt32 next = GetRelatedItem(r, kTreeNextSelected);
    if (r != index) {
      fRows.At(r)->flags &= ~(kTreeRowSelected | kTreeRowSecondColumn);
      RedrawRow(r);
    }
    r = next;
  }
  const UInt32 before = fRows.At(index)->flags;
  // Replaces the column as well as selecting. A row selected in column two and clicked in column
  // one loses the column bit and is redrawn; clicked again in the same column, the flags are equal
  // and nothing is drawn.
  const UInt32 after = (before & ~kTreeRowSecondColumn) | kTreeRowSelected | column;
  if (after != before) {
    fRows.At(index)->flags = after;
    RedrawRow(index);
  }
  return true;
}

// ---- Keys ----

bool ATreeView_Mac::HandleKey(SInt16 character, UInt16 modifiers) {
  TreeInputPort port(fPort);
  switch (character) {
    case kHomeKey:
      EndEdit(false);
      SetScrollOffset(0, false);
      RedrawContent();
      return true;
    case kEnterKey:
    case kReturnKey: {
      // With an edit open the key commits it and stops there; otherwise the first selected row is
      // scrolled into view and its edit begun.
      if (fEdit) {
        EndEdit(false);
        return true;
      }
      if (!(fOptions & kTreeEditInPlace)) return false;
      const SInt32 selected = FirstSelected();
      if (selected < 0) return false;
      RevealItem(selected, true);
      return true;
    }
    case kEndKey:
      EndEdit(false);
      // ScrollMaximum counts rows and the offset counts pixels: 50 visible rows, 20 to a page and
      // 16 pixels high, give 30 * 16 = 480.
      SetScrollOffset(ScrollMaximum() * fRowHeight, true);
      return true;
    case kPageUpKey:
    case kPageDownKey:
      EndEdit(false);
      ScrollRows(character == kPageUpKey ? -GetPageRows() : GetPageRows());
      return true;
    case kEscapeKey:
      if (!fEdit) return false;
      EndEdit(true);
      return true;
    default: break;
  }
  if (fEdit) {
    // Left unused and the edit left open, so the caller decides what Tab does.
    if (character == kTabKey) return false;
    EditKey(character);
    return true;
  }
  const UInt8 byte = UInt8(character);
  // Bytes of 128 and up pass on to type-ahead, which needs them for accented and double-byte
  // characters.
  if ((modifiers & (cmdKey | controlKey)) || byte < 32 || byte == kDeleteKey)
    return HandleListKey(character, modifiers);
  TypeAhead(byte);
  return true;
}

bool ATreeView_Mac::HandleListKey(SInt16 character, UInt16 modifiers) {
  const SInt32 selected = FirstSelected();
  switch (character) {
    case kBackspaceKey:
    case kDeleteKey: {
      if (!(fOptions & kTreeDeleteKeys)) {
        RedrawContent();
        return false;
      }
      // Holds back drawing while rows go one by one; the scroll bar and the content are brought up
      // to date once, after the loop.
      ++fHideCount;
      // Starts from the first selected row again after each deletion, because a deletion takes the
      // row's children along and the owner may change other rows, so a remembered next row could
      // be gone.
      for (SInt32 r = FirstSelected(); r >= 0; r = FirstSelected()) {
        DeleteItem(r);
        if (IsUsedRow(r)) break;  // the owner kept it
      }
      --fHideCount;
      UpdateScrollBar();
      RedrawContent();
      return true;
    }
    case kLeftArrowKey:
    case kRightArrowKey: {
      if (selected < 0) return false;
      const ATreeRow row = *fRows.At(selected);
      // With the command key the arrows collapse and expand, and the key counts as used even when
      // there is nothing to do. Without it they switch the selected column, on rows that have two.
      if (modifiers & cmdKey) {
        if (character == kLeftArrowKey) {
          if (row.flags & kTreeRowExpanded) SetExpanded(kTreeCollapse, selected);
        } else if (!(row.flags & kTreeRowExpanded) &&
                   (row.firstChild >= 0 || (row.flags & kTreeRowExpandable))) {
          SetExpanded(kTreeExpand, selected);
        }
        return true;
      }
      if (!RowHasTwoColumns(row)) return false;
      fRows.At(selected)->flags ^= kTreeRowSecondColumn;
      RedrawRow(selected);
      return true;
    }
    case kUpArrowKey:
    case kDownArrowKey: {
      SInt32 target = -1;
      bool second = false;
      // With no selection either arrow starts at the first root.
      if (selected < 0) {
        target = fFirstRoot;
      } else {
        second = fRows.At(selected)->flags & kTreeRowSecondColumn;
        target = character == kUpArrowKey ? PreviousVisible(selected) : NextVisible(selected);
      }
      // At the top or bottom end there is no further row; the key is used up and the selection
      // stays.
      if (target < 0) return true;
      SelectRow(target, UInt16(modifiers | cmdKey), second);
      RevealItem(target, false);
      return true;
    }
    default: return false;
  }
}

// The buffer is a Pascal string, length first. A character typed in time extends it: "a" then "b"
// searches for "ab", but after a pause for "b" alone.
void ATreeView_Mac::TypeAhead(UInt8 character) {
  const UInt32 now = TickCount();
  const bool goesOn = fTypeAhead[0] > 0 && UInt32(now - fTypeAheadTick) <= kTreeTypeAheadTicks;
  if (!goesOn) fTypeAhead[0] = 0;
  // A full buffer drops further characters, yet the time below is still renewed, so continued
  // typing keeps the old prefix.
  if (fTypeAhead[0] < kTreeTypeAheadMax) fTypeAhead[++fTypeAhead[0]] = character;
  fTypeAheadTick = now;
  // Half a double-byte character: the search waits for the other half.
  if (CharacterByteType(fTypeAhead + 1, SInt16(fTypeAhead[0] - 1), smSystemScript) == smFirstByte)
    return;
  const SInt32 found = FindTypeAheadRow();
  if (found < 0) return;
  SelectRow(found, 0, false);
  RevealItem(found, false);
}

// An equal text wins at once; otherwise the row whose text comes soonest after the typed one. With
// Apple, Banana and Cherry, "b" passes over Apple and prefers Banana to Cherry, while "z" finds
// nothing and gives -1. Slots are scanned, so rows under collapsed parents take part.
SInt32 ATreeView_Mac::FindTypeAheadRow() {
  const UInt8* typed = fTypeAhead + 1;
  const SInt16 typedLength = fTypeAhead[0];
  SInt32 best = -1;
  Str255 bestText = {0};
  for (SInt32 r = 0; r < fRows.GetCount(); ++r) {
    if (!IsUsedRow(r)) continue;
    Str255 text;
    GetRowText(r, false, text, true);
    if (IdenticalText(text + 1, typed, text[0], typedLength, nullptr) == 0) return r;
    if (CompareText(text + 1, typed, text[0], typedLength, nullptr) <= 0) continue;
    if (best < 0 || CompareText(text + 1, bestText + 1, text[0], bestText[0], nullptr) < 0) {
      best = r;
      // The text buffer is filled anew for the next row, so the best text so far needs its own
      // copy, length byte included.
      std::memcpy(bestText, text, size_t(text[0]) + 1);
    }
  }
  return best;
}

// ---- Editing in place ----

Rect ATreeView_Mac::EditRectFor(SInt32 index, bool secondColumn) {
  ATreeRowPlace place;
  GetRowPlace(index, &place);
  Rect content;
  GetContentRect(&content);
  Rect r = secondColumn ? place.text2 : place.text;
  // In a tree of two columns the first column's editor stops one pixel short of the divider;
  // otherwise it runs to two pixels from the content's edge.
  const bool toDivider = !secondColumn && (fOptions & kTreeTwoColumns);
  r.right = toDivider ? SInt16(fDivider.left - 1) : SInt16(content.right - 2);
  FontInfo info{};
  platform::FontMetricsFor(fFont, fSize, 0, &info);
  const SInt16 lineHeight = SInt16(info.ascent + info.descent + info.leading);
  // A text box lower than a line of the font is made taller downwards, so the editor may reach
  // below it.
  if (r.bottom - r.top < lineHeight) r.bottom = SInt16(r.top + lineHeight);
  // A deeply indented text can start to the right of the limit; the rectangle then becomes empty
  // instead of inverted.
  if (r.right < r.left) r.right = r.left;
  return r;
}

// Returns true once an editor is open. The owner is asked first and refuses by answering true;
// since it may change rows whenever it is called, the row is checked again after each such call.
bool ATreeView_Mac::BeginEdit(SInt32 index) {
  EndEdit(false);
  // Tested after EndEdit because its notification may have deleted the row; VisiblePosition gives
  // -1 for an unused row as well as for one out of sight.
  if (!(fOptions & kTreeEditInPlace) || !fPort || VisiblePosition(index) < 0) return false;
  const bool second =
      (fRows.At(index)->flags & kTreeRowSecondColumn) && RowHasTwoColumns(*fRows.At(index));
  TreeItemInfo info;
  GetItemInfo(index, &info);
  const bool refused = Notify(second ? kTreeEditSecond : kTreeEditFirst, index, &info);
  if (!IsUsedRow(index)) return false;
  fRows.At(index)->reference = info.reference;
  // The owner may have kept the row but collapsed a parent, and a row out of sight has no place
  // for an editor.
  if (refused || VisiblePosition(index) < 0) return false;

  Str255 text;
  // A text that is not stored is asked of the owner here, hence one more check of the row
  // afterwards.
  GetRowText(index, second, text, true);
  if (!IsUsedRow(index)) return false;
  TreeInputPort port(fPort);
  // The record takes the port's text state when made; the port keeps its
  // own afterwards.
  const SInt16 font = GetPortTextFont(fPort);
  const SInt16 size = GetPortTextSize(fPort);
  const Style face = GetPortTextFace(fPort);
  const SInt16 mode = GetPortTextMode(fPort);
  SetTextState();
  Rect view = EditRectFor(index, second);
  // One line that never wraps: the destination runs far to the right and
  // the view shows what fits.
  Rect dest = view;
  // Coordinates are 16 bits wide: a left edge of 100 gives 4100, one of 30000 is held to 32767.
  dest.right = SInt16(std::min<SInt32>(SInt32(dest.left) + 4000, 32767));
  TEHandle edit = TENew(&dest, &view);
  TextFont(font);
  TextSize(size);
  TextFace(face);
  TextMode(mode);
  // The port's text state is already back and no edit field has been set, so a failure leaves the
  // engine as if no edit had been asked for.
  if (!edit) return false;
  TEAutoView(true, edit);
  TEInsert(text + 1, text[0], edit);
  TESetSelect(0, 32767, edit);
  TEActivate(edit);
  // FitEditRect reads these three fields, so they are set before it runs.
  fEdit = edit;
  fEditRow = index;
  fEditSecondColumn = second ? 1 : 0;
  FitEditRect();
  RedrawRow(index);
  return true;
}

void ATreeView_Mac::EndEdit(bool discard) {
  // Callers end an edit without asking whether one is open.
  if (!fEdit) return;
  // Detached first: the owner's answer may start or end edits of its own.
  TEHandle edit = fEdit;
  const SInt32 index = fEditRow;
  const bool second = fEditSecondColumn != 0;
  fEdit = nullptr;
  fEditRow = -1;
  fEditSecondColumn = 0;
  Str255 text = {0};
  // The text is copied out before TEDispose frees it, cut to kTreeMaxText so that it fits the
  // buffer and the length byte.
  if (CharsHandle chars = TEGetText(edit)) {
    text[0] = UInt8(std::min<SInt32>((**edit).teLength, kTreeMaxText));
    std::memcpy(text + 1, *chars, text[0]);
  }
  TEDispose(edit);
  // A discarded edit, or one whose row is gone, tells the owner nothing and stores nothing, but
  // its record is still disposed of and the content redrawn.
  if (!discard && IsUsedRow(index)) {
    // The owner gets the text in a buffer of a row text's size, in the
    // edited column's fields (the other column's are empty); it may rewrite
    // it there (a normalised form), and what the fields then hold is
    // stored.
    TreeItemInfo info;
    GetItemInfo(index, &info);
    UInt8** field = second ? &info.text2 : &info.text;
    SInt16* length = second ? &info.text2Length : &info.textLength;
    info.text = nullptr;
    info.textLength = 0;
    info.text2 = nullptr;
    info.text2Length = 0;
    *field = text + 1;
    *length = text[0];
    // As in BeginEdit, true refuses: then neither the text nor the changed reference and flags are
    // kept.
    const bool refused = Notify(kTreeTextEdited, index, &info);
    if (!refused && IsUsedRow(index)) {
      ATreeRow* row = fRows.At(index);
      row->reference = info.reference;
      if (info.flags & kTreeInfoExpandable)
        row->flags |= kTreeRowExpandable;
      else
        row->flags &= ~kTreeRowExpandable;
      // A negative id marks a text the owner supplies on demand; it is not stored here, so the
      // owner has to keep the new text itself. For a stored text the item is replaced under the
      // same id, which is why a local copy of the id will do.
      SInt32 id = second ? row->text2Id : row->textId;
      const UInt8* kept = *field;
      const SInt16 n = SInt16(std::clamp<SInt32>(*length, 0, kTreeMaxText));
      if (id >= 0 && kept) StoreText(&id, kept, n);
    }
  }
  // The frame lay outside the row: the content is drawn again.
  RedrawContent();
}

void ATreeView_Mac::EditKey(SInt16 character) {
  // The pointer into the handle is read only before the TEKey calls, which may move memory.
  TEPtr record = *fEdit;
  if (character == kDeleteKey) {
    // Forward delete: one character to the right, then back over it.
    if (record->selStart == record->selEnd) {
      // With a bare caret at the end there is no character to its right to delete. A selected
      // range skips this part, since one backspace removes it.
      if (record->selEnd >= record->teLength) return;
      TEKey(kRightArrowKey, fEdit);
    }
    TEKey(kBackspaceKey, fEdit);
  } else {
    TEKey(character, fEdit);
  }
  FitEditRect();
}

void ATreeView_Mac::FitEditRect() {
  // The owner may have deleted the edited row; there is then no place to fit to.
  if (!fEdit || !IsUsedRow(fEditRow)) return;
  const Rect base = EditRectFor(fEditRow, fEditSecondColumn != 0);
  Rect content;
  GetContentRect(&content);
  TEPtr record = *fEdit;
  const SInt32 width = platform::TextWidthFor(
      fFont, fSize, 0, record->hText ? reinterpret_cast<const UInt8*>(*record->hText) : nullptr,
      record->teLength);
  // The editor grows with its text, past the divider if need be, never
  // past the content.
  SInt32 right = std::max<SInt32>(base.right, SInt32(base.left) + width + 4);
  // With a left edge of 40, a column ending at 100, a text 90 wide and content ending at 300, the
  // editor reaches 40 + 90 + 4 = 134; a longer text stops at 298.
  right = std::min<SInt32>(right, SInt32(content.right) - 2);
  Rect view = base;
  view.right = SInt16(std::max<SInt32>(right, base.left));
  const SInt16 dh = SInt16(view.left - record->viewRect.left);
  const SInt16 dv = SInt16(view.top - record->viewRect.top);
  // The destination moves along with the view instead of being set anew, so text that was scrolled
  // inside the editor keeps its place in it.
  if (dh || dv) OffsetRect(&record->destRect, dh, dv);
  record->viewRect = view;
  TECalText(fEdit);
}

// False means that no edit is open or the command is not one of these, so the caller may handle it
// otherwise.
bool ATreeView_Mac::EditCommand(SInt16 command) {
  if (!fEdit) return false;
  TreeInputPort port(fPort);
  switch (command) {
    case kTreeCut:
      // TECut and TECopy fill TextEdit's private scrap; TEToScrap carries it to the clipboard.
      // Pasting goes the other way, so TEFromScrap has to come before TEPaste.
      TECut(fEdit);
      (void)TEToScrap();  // the clipboard is best effort; the edit goes on
      break;
    case kTreeCopy:
      TECopy(fEdit);
      (void)TEToScrap();
      break;
    case kTreePaste:
      (void)TEFromScrap();  // without a text on the clipboard, the last cut
      TEPaste(fEdit);
      break;
    case kTreeClear: TEDelete(fEdit); break;
    case kTreeSelectAll: TESetSelect(0, 32767, fEdit); break;
    default: return false;
  }
  FitEditRect();
  RedrawRow(fEditRow);
  return true;
}

// ---- The rest ----

void ATreeView_Mac::Idle() {
  // TEIdle blinks the caret, so it must not run while the tree is hidden.
  if (!fEdit || !fPort || IsHidden()) return;
  TreeInputPort port(fPort);
  TEIdle(fEdit);
}

bool ATreeView_Mac::AdjustCursor(Point point) {
  SInt16 id = 0;
  // The divider goes first because a grown editor can lie across it.
  if ((fOptions & kTreeTwoColumns) && PtInRect(point, &fDivider))
    id = kTreeDividerCursor;
  else if (fEdit && PtInRect(point, &(**fEdit).viewRect))
    id = kTreeTextCursor;
  if (!id) return false;
  return SetKitCursor(id);
}

void ATreeView_Mac::Activate(bool active, bool redraw) {
  // Done before the scroll bar test, so losing the focus commits an edit in a tree without a
  // scroll bar too.
  if (!active) EndEdit(false);
  if (!fScrollBar || !IsValidControlHandle(fScrollBar)) return;
  HiliteControl(fScrollBar, active ? kControlNoPart : kControlInactivePart);
  if (redraw) DrawScrollBar();
}

void ATreeView_Mac::SetVisible(bool visible) {
  // The base class goes first: the tests below read fHideCount as it stands after this call. The
  // control changes at the outermost hide and show, and nested ones leave it alone.
  ATreeView::SetVisible(visible);
  if (!fScrollBar || !IsValidControlHandle(fScrollBar)) return;
  if (!visible && fHideCount == 1) {
    SetControlVisibility(fScrollBar, false, false);
  } else if (visible && fHideCount == 0) {
    SetControlVisibility(fScrollBar, true, false);
    UpdateScrollBar();
  }
}

}  // namespace debugger
