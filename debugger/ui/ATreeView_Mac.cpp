// The engine's rows: creation, insertion and deletion, the links of the
// forest, expanding and collapsing, the row descriptions exchanged with the
// owner, and scrolling.
//
// No pointer to a row record is kept across anything that may grow the row
// array or call the owner: the owner may insert or delete rows from inside
// a notification, so every record is fetched again afterwards.
#include "debugger/ui/ATreeView_Mac.h"

#include <algorithm>
#include <cstring>

#include "debugger/ui/AView.h"
#include "platform/draw/TextMetrics.h"
#include "platform/ui/Appearance.h"

namespace debugger {

namespace {

// Live scroll bars: the vertical scroll bar's definition with live tracking.
constexpr SInt16 kLiveScrollBarProc = 386;
// Scroll bar parts.
constexpr ControlPartCode kUpArrowPart = 20;
constexpr ControlPartCode kDownArrowPart = 21;
constexpr ControlPartCode kPageUpPart = 22;
constexpr ControlPartCode kPageDownPart = 23;
constexpr ControlPartCode kThumbPart = 129;

// Falls back to 16 pixels when the theme gives an error or no usable width.
SInt16 ScrollBarWidth() {
  SInt32 width = 0;
  if (GetThemeMetric(kThemeMetricScrollBarWidth, &width) != noErr || width <= 0) return 16;
  return SInt16(width);
}

}  // namespace

ATVMacItemArray::~ATVMacItemArray() = default;

ATreeView_Mac::ATreeView_Mac(SInt16 style) : fIndent(style ? 20 : 16), fStyle(style) {}

// Hidden first, so that the rows go without drawing, and emptied while the scroll bar still
// exists, since DeleteItem updates it. DeleteItem ends an open edit; the test of fEdit below
// catches one that the owner began during its notifications.
ATreeView_Mac::~ATreeView_Mac() {
  SetVisible(false);
  DeleteItem(-1);
  if (fScrollBar && IsValidControlHandle(fScrollBar)) DisposeControl(fScrollBar);
  fScrollBar = nullptr;
  if (fEdit) TEDispose(fEdit);
  fEdit = nullptr;
  delete fCollapsedTriangle;
  delete fExpandedTriangle;
}

// Fixes the row height, loads the icons, makes the scroll bar and places the divider. The options
// and bounds must be set beforehand, because the height and the divider are worked out from them
// here.
bool ATreeView_Mac::Create(WindowRef window) {
  GetInterfaceFont(&fFont, &fSize);
  FontInfo info{};
  platform::FontMetricsFor(fFont, fSize, 0, &info);
  SInt32 height = SInt32(info.ascent) + info.descent + info.leading;
  if (fOptions & kTreeEditInPlace) height += 4;
  // Rounds an odd height up to even. Ascent 11, descent 3 and leading 2 give 16, plus 4 for
  // editing 20; a sum of 17 becomes 18. The next line keeps small fonts at 16 or more.
  height += height & 1;
  fRowHeight = SInt16(std::max<SInt32>(height, 16));
  // What is left of the row beside ascent and descent: a height of 20 with 11 and 3 leaves 6.
  fTextBottomInset = SInt16(fRowHeight - info.ascent - info.descent);
  fDescent = info.descent;

  const bool style1 = fStyle != 0;
  fCollapsedTriangle = new AIcon(style1 ? kTreeCollapsedIcon1 : kTreeCollapsedIcon0, false);
  fExpandedTriangle = new AIcon(style1 ? kTreeExpandedIcon1 : kTreeExpandedIcon0, false);

  // Without a window there is no scroll bar, and the code that uses it tests for null. Rows,
  // selection and offsets work the same.
  if (window) {
    Rect bar = fBounds;
    // In a view narrower than the scroll bar the bar shrinks to the view instead of sticking out
    // to the left.
    bar.left = SInt16(std::max<SInt32>(fBounds.left, SInt32(fBounds.right) - ScrollBarWidth()));
    static const UInt8 kNoTitle[1] = {0};
    // Made invisible, then shown without drawing, so nothing appears before the first ordinary
    // redraw.
    fScrollBar = NewControl(window, &bar, kNoTitle, false, 0, 0, 0, kLiveScrollBarProc, 0);
    if (!fScrollBar) return false;
    SetControlVisibility(fScrollBar, true, false);
  }
  const SInt32 width = SInt32(fBounds.right) - fBounds.left;
  // Two thirds of the width from the left: a view 300 wide starting at 10 puts it at 210. The
  // division comes first, so a width of 100 gives 66.
  const SInt16 x = SInt16(fBounds.left + width / 3 * 2);
  Rect content;
  GetContentRect(&content);
  fDivider = Rect{content.top, x, content.bottom, SInt16(x + 3)};
  return true;
}

// ---- Rows ----

bool ATreeView_Mac::IsUsedRow(SInt32 index) const {
  // Deleted rows stay in the array as free slots marked in their parent field. An index therefore
  // stays good for as long as its row lives, and afterwards may come to mean another row.
  return index >= 0 && index < fRows.GetCount() && fRows.At(index)->parent != kTreeFreeSlot;
}

ATreeRow* ATreeView_Mac::UsedRow(SInt32 index) const {
  return IsUsedRow(index) ? fRows.At(index) : nullptr;
}

// Checks the range only, so unlike UsedRow it also copies out a free slot; the caller can tell by
// the parent field.
bool ATreeView_Mac::GetRow(SInt32 index, ATreeRow* out) const {
  if (index < 0 || index >= fRows.GetCount() || !out) return false;
  *out = *fRows.At(index);
  return true;
}

SInt32 ATreeView_Mac::GetItemCount() {
  SInt32 used = 0;
  for (SInt32 i = 0; i < fRows.GetCount(); ++i) used += IsUsedRow(i) ? 1 : 0;
  return used;
}

SInt32 ATreeView_Mac::Depth(SInt32 index) const {
  SInt32 depth = 0;
  // Counts the links up to a root: 0 for a root, and also 0 for an unused index.
  for (const ATreeRow* r = UsedRow(index); r && r->parent >= 0; r = UsedRow(r->parent)) ++depth;
  return depth;
}

// A row marked expandable shows a triangle before it has children, so that the owner can add them
// when it is opened.
bool ATreeView_Mac::RowShowsTriangle(const ATreeRow& row) const {
  if (fOptions & kTreeFlat) return false;
  return row.firstChild >= 0 || (row.flags & kTreeRowExpandable);
}

bool ATreeView_Mac::RowHasTwoColumns(const ATreeRow& row) const {
  return (fOptions & kTreeTwoColumns) && !(row.flags & kTreeRowSingleColumn);
}

// Takes the first free slot before growing the array, and moves no row to another index. Growing
// may move the records, so pointers taken earlier are not to be used after this call.
SInt32 ATreeView_Mac::TakeFreeSlot() {
  for (SInt32 i = 0; i < fRows.GetCount(); ++i)
    if (fRows.At(i)->parent == kTreeFreeSlot) return i;
  return fRows.AddEmpty(1, true);
}

// A negative id adds a text and receives its new id; otherwise the text is replaced under the id
// it has. A negative length counts as empty.
void ATreeView_Mac::StoreText(SInt32* id, const UInt8* text, SInt16 length) {
  const SInt32 n = std::max<SInt32>(length, 0);
  if (*id >= 0) {
    if (!fTexts.SetItem(*id, text, n)) return;
  } else {
    *id = fTexts.Add(text, n);
  }
}

void ATreeView_Mac::CopyText(SInt32 id, Str255 out) const {
  out[0] = 0;
  if (id < 0) return;
  SInt32 length = 0;
  fTexts.GetItem(id, out + 1, kTreeMaxText, &length);
  // The length is held to what the buffer can take, as it is also stored in the single length
  // byte.
  out[0] = UInt8(std::clamp<SInt32>(length, 0, kTreeMaxText));
}

// Returns true when the owner supplied the texts; both buffers are then Pascal strings. On false
// they are empty.
bool ATreeView_Mac::AskOwnerForTexts(SInt32 index, Str255 first, Str255 second, bool plain) {
  first[0] = 0;
  second[0] = 0;
  // The owner fills buffers the size of a row text.
  TreeItemInfo info;
  // Called while info has no buffers, so GetItemInfo copies no texts. With buffers set it would
  // call GetRowText, which would come back here without end; they are filled in only afterwards.
  if (!GetItemInfo(index, &info)) return false;
  info.text = first + 1;
  info.textLength = kTreeMaxText;
  info.text2 = second + 1;
  info.text2Length = kTreeMaxText;
  if (plain) info.flags |= kTreeInfoPlainTexts;
  // Here true means the owner answered, unlike the editing notifications, where true refuses.
  if (!Notify(kTreeTextsWanted, index, &info)) return false;
  // Lengths are the owner's word: held to the buffers, and texts it put
  // elsewhere are copied in.
  auto take = [](Str255 out, const UInt8* given, SInt16 length) {
    // An answer of -3 becomes 0 and one above kTreeMaxText is cut to it; a null pointer gives an
    // empty text. memmove is used because the owner may point back into the same buffer.
    const UInt8 n = UInt8(std::clamp<SInt32>(length, 0, kTreeMaxText));
    if (given && given != out + 1) std::memmove(out + 1, given, n);
    out[0] = given ? n : 0;
  };
  take(first, info.text, info.textLength);
  take(second, info.text2, info.text2Length);
  // Fetched again after the notification. The icons are kept if the row is still there; the texts
  // are returned in either case.
  if (ATreeRow* row = UsedRow(index)) {
    row->collapsedIcon = info.collapsedIcon;
    row->expandedIcon = info.expandedIcon;
  }
  return true;
}

// A stored text comes from fTexts, one without an id from the owner. The result is empty when the
// row is unused or the owner gives no answer.
void ATreeView_Mac::GetRowText(SInt32 index, bool secondColumn, Str255 out, bool plain) {
  out[0] = 0;
  const ATreeRow* row = UsedRow(index);
  if (!row) return;
  const SInt32 id = secondColumn ? row->text2Id : row->textId;
  if (id >= 0) {
    CopyText(id, out);
    return;
  }
  Str255 first;
  Str255 second;
  if (!AskOwnerForTexts(index, first, second, plain)) return;
  // The owner is asked for both columns at once, whichever is wanted.
  const UInt8* chosen = secondColumn ? second : first;
  std::memcpy(out, chosen, size_t(chosen[0]) + 1);
}

// Returns the new row's index, or -1. An after of -1 puts the row first among its siblings, and a
// parent of -1 makes it a root.
SInt32 ATreeView_Mac::InsertItem(SInt32 parent, SInt32 after, const TreeItemInfo* info) {
  // Comes before the checks, because the owner's answer to the ended edit may delete the parent or
  // the sibling named here.
  EndEdit(false);
  if (parent != -1 && !IsUsedRow(parent)) return -1;
  if (after != -1 && !IsUsedRow(after)) return -1;
  // A sibling under another parent cannot be followed; the row goes first under the given parent
  // instead.
  if (after != -1 && fRows.At(after)->parent != parent) after = -1;
  const SInt32 slot = TakeFreeSlot();
  if (slot < 0) return -1;

  // Built in a local record and copied to its slot at the end, once its links and flags are
  // complete.
  ATreeRow row;
  row.parent = parent;
  const TreeItemInfo empty;
  const TreeItemInfo& given = info ? *info : empty;
  // A missing text leaves the id negative, and that makes GetRowText ask the owner whenever the
  // text is needed.
  if (given.text) StoreText(&row.textId, given.text, given.textLength);
  if (given.text2 && (fOptions & kTreeTwoColumns))
    StoreText(&row.text2Id, given.text2, given.text2Length);
  if (given.flags & kTreeInfoExpanded) row.flags |= kTreeRowExpanded;
  if (given.flags & kTreeInfoSingleColumn) row.flags |= kTreeRowSingleColumn;
  // Children that are announced but not yet inserted make the row expandable, so its triangle
  // shows.
  if (given.flags & (kTreeInfoHasChildren | kTreeInfoExpandable)) row.flags |= kTreeRowExpandable;
  row.reference = given.reference;
  row.collapsedIcon = given.collapsedIcon;
  row.expandedIcon = given.expandedIcon;

  if (after == -1) {
    if (parent == -1) {
      row.nextSibling = fFirstRoot;
      fFirstRoot = slot;
    } else {
      row.nextSibling = fRows.At(parent)->firstChild;
      fRows.At(parent)->firstChild = slot;
    }
  } else {
    row.nextSibling = fRows.At(after)->nextSibling;
    fRows.At(after)->nextSibling = slot;
  }
  // A child is in sight only if its parent is both visible and expanded; one flag alone will not
  // do, as a parent may be expanded inside a collapsed row.
  const bool visible =
      parent == -1 || ((fRows.At(parent)->flags & (kTreeRowVisible | kTreeRowExpanded)) ==
                       (kTreeRowVisible | kTreeRowExpanded));
  if (visible) row.flags |= kTreeRowVisible;
  *fRows.At(slot) = row;
  if (visible) {
    // fVisibleCount must match the number of rows with kTreeRowVisible: the scroll range is worked
    // out from it. A hidden row changes neither, so nothing is drawn for it.
    ++fVisibleCount;
    UpdateScrollBar();
    RedrawContent();
  }
  return slot;
}

void ATreeView_Mac::UnlinkRow(SInt32 index) {
  ATreeRow* row = fRows.At(index);
  // Walks a pointer to the link rather than to the row, so the first root, a first child and a
  // later sibling are all taken out by the same assignment.
  SInt32* link = row->parent >= 0 ? &fRows.At(row->parent)->firstChild : &fFirstRoot;
  while (*link >= 0 && *link != index) link = &fRows.At(*link)->nextSibling;
  if (*link == index) *link = fRows.At(index)->nextSibling;
  fRows.At(index)->nextSibling = -1;
}

void ATreeView_Mac::FreeRowSlot(SInt32 index) {
  ATreeRow* row = fRows.At(index);
  if (row->textId >= 0) fTexts.RemoveAt(row->textId);
  row = fRows.At(index);
  if (row->text2Id >= 0) fTexts.RemoveAt(row->text2Id);
  *fRows.At(index) = ATreeRow{};
  // Set after the record is reset, since the mark in the parent field is what makes the slot free.
  fRows.At(index)->parent = kTreeFreeSlot;
  // The slot may soon hold another row, and a remembered index would then tie a drag or a double
  // click to the wrong one.
  if (fDragRow == index) fDragRow = -1;
  if (fLastClickRow == index) fLastClickRow = -1;
}

// Children go before their parent, so the owner hears of the deepest rows first. An index of -1
// empties the tree.
void ATreeView_Mac::DeleteItem(SInt32 index) {
  EndEdit(false);
  // Compared at the end: if the count has not changed, no visible row went and no redraw is
  // needed.
  const SInt32 visibleBefore = fVisibleCount;
  if (index == -1) {
    while (fFirstRoot >= 0) {
      const SInt32 root = fFirstRoot;
      DeleteItem(root);
      // An owner that put the row back from its notification must not keep
      // this loop going.
      if (fFirstRoot == root) break;
    }
    fVisibleCount = 0;
    fFirstRoot = -1;
    // Also clears whatever the loop left behind when an owner put rows back, so the tree ends
    // empty in any case.
    fRows.RemoveAll();
    fTexts.RemoveAll();
    fDragRow = -1;
    fLastClickRow = -1;
    fScrollOffset = 0;
    UpdateScrollBar();
    if (visibleBefore != 0) RedrawContent();
    return;
  }
  if (!IsUsedRow(index)) return;
  ++fHideCount;  // the children go without drawing; one redraw at the end
  while (IsUsedRow(index) && fRows.At(index)->firstChild >= 0) {
    const SInt32 child = fRows.At(index)->firstChild;
    DeleteItem(child);
    // The child survived its own deletion; without this test the loop would try the same one again
    // and again.
    if (IsUsedRow(child) && IsUsedRow(index) && fRows.At(index)->firstChild == child) break;
  }
  --fHideCount;
  if (!IsUsedRow(index)) return;
  if (fOptions & kTreeTellsDeletion) {
    TreeItemInfo info;
    GetItemInfo(index, &info);
    Notify(kTreeRowDeleting, index, &info);
    // The owner may have deleted the row itself meanwhile.
    if (!IsUsedRow(index)) return;
    fRows.At(index)->reference = info.reference;
  }
  UnlinkRow(index);
  // Read before FreeRowSlot, which resets the flags. Children have already lowered the count for
  // themselves in their own calls.
  if (fRows.At(index)->flags & kTreeRowVisible) --fVisibleCount;
  FreeRowSlot(index);
  if (fVisibleCount != visibleBefore) {
    UpdateScrollBar();
    RedrawContent();
  }
}

// For the texts info is input as well as output: the caller sets each buffer and its capacity, and
// the length comes back as the number of bytes copied. The other fields are overwritten.
bool ATreeView_Mac::GetItemInfo(SInt32 index, TreeItemInfo* info) {
  const ATreeRow* row = UsedRow(index);
  if (!row || !info) return false;
  // A copy, because filling in the texts may call the owner, which can move or delete the record.
  const ATreeRow copy = *row;
  UInt32 flags = 0;
  if (copy.flags & kTreeRowSelected) flags |= kTreeInfoSelected;
  if (copy.flags & kTreeRowExpanded) flags |= kTreeInfoExpanded;
  if (copy.firstChild >= 0) flags |= kTreeInfoHasChildren;
  if (copy.flags & kTreeRowSingleColumn) flags |= kTreeInfoSingleColumn;
  if (copy.flags & kTreeRowExpandable) flags |= kTreeInfoExpandable;
  // Texts go only into buffers the caller gave; a stored text is copied, an
  // owner-supplied one asked for.
  auto fill = [&](UInt8* buffer, SInt16* length, bool second) {
    if (!buffer) {
      *length = 0;
      return;
    }
    Str255 text;
    GetRowText(index, second, text);
    // A text of 25 bytes with a capacity of 10 gives 10; a negative capacity gives 0. No length
    // byte or terminator is written.
    const SInt16 n = SInt16(std::min<SInt32>(text[0], std::max<SInt16>(*length, 0)));
    std::memcpy(buffer, text + 1, size_t(n));
    *length = n;
  };
  fill(info->text, &info->textLength, false);
  fill(info->text2, &info->text2Length, true);
  info->flags = flags;
  info->reference = copy.reference;
  info->collapsedIcon = copy.collapsedIcon;
  info->expandedIcon = copy.expandedIcon;
  return true;
}

// Takes over the reference, icons, expandable mark and texts. Selection and expansion in the flags
// are ignored; SelectRow and SetExpanded change those.
void ATreeView_Mac::SetItemInfo(SInt32 index, const TreeItemInfo* info) {
  ATreeRow* row = UsedRow(index);
  if (!row || !info) return;
  row->reference = info->reference;
  row->collapsedIcon = info->collapsedIcon;
  row->expandedIcon = info->expandedIcon;
  // The has-children flag makes a row expandable only while no child rows exist; with real
  // children the triangle shows without the mark. If neither condition holds, the mark is taken
  // away.
  const bool expandable = (info->flags & kTreeInfoExpandable) ||
                          ((info->flags & kTreeInfoHasChildren) && row->firstChild < 0);
  row->flags = expandable ? (row->flags | kTreeRowExpandable) : (row->flags & ~kTreeRowExpandable);
  SInt32 textId = row->textId;
  SInt32 text2Id = row->text2Id;
  // Only texts that are already stored get replaced; a row whose text comes from the owner stays
  // that way.
  if (info->text && textId >= 0) StoreText(&textId, info->text, info->textLength);
  if (info->text2 && text2Id >= 0) StoreText(&text2Id, info->text2, info->text2Length);
  RedrawRow(index);
}

// ---- Links and order ----

SInt32 ATreeView_Mac::NextInDisplayOrder(SInt32 index) const {
  // Depth first, whether or not rows are expanded: the first child, else the next sibling, else
  // that of the nearest ancestor with one. With root A holding B and a second root C, the order is
  // A, B, C, then -1.
  const ATreeRow* row = UsedRow(index);
  if (!row) return -1;
  if (row->firstChild >= 0) return row->firstChild;
  for (SInt32 r = index; r >= 0;) {
    const ATreeRow* at = fRows.At(r);
    if (at->nextSibling >= 0) return at->nextSibling;
    r = at->parent;
  }
  return -1;
}

SInt32 ATreeView_Mac::NextVisible(SInt32 index) const {
  const ATreeRow* row = UsedRow(index);
  if (!row || !(row->flags & kTreeRowVisible)) return -1;
  // The one difference from NextInDisplayOrder: children are entered only when the row is
  // expanded. Siblings of a visible row and of its ancestors are visible too, so the climb needs
  // no test.
  if ((row->flags & kTreeRowExpanded) && row->firstChild >= 0) return row->firstChild;
  for (SInt32 r = index; r >= 0;) {
    const ATreeRow* at = fRows.At(r);
    if (at->nextSibling >= 0) return at->nextSibling;
    r = at->parent;
  }
  return -1;
}

SInt32 ATreeView_Mac::PreviousVisible(SInt32 index) const {
  const ATreeRow* row = UsedRow(index);
  if (!row || !(row->flags & kTreeRowVisible)) return -1;
  SInt32 previous = row->parent >= 0 ? fRows.At(row->parent)->firstChild : fFirstRoot;
  // A first child is preceded by its parent. For the first root the parent is -1, which is the
  // answer for no previous row.
  if (previous == index) return row->parent;
  // Siblings are linked forwards only, so the one before is found by walking from the first.
  while (previous >= 0 && fRows.At(previous)->nextSibling != index)
    previous = fRows.At(previous)->nextSibling;
  if (previous < 0) return -1;
  // The last visible row of the previous sibling's subtree.
  for (;;) {
    const ATreeRow* at = fRows.At(previous);
    if (!(at->flags & kTreeRowExpanded) || at->firstChild < 0) return previous;
    // Goes to the last child, level by level, while rows are expanded. If the previous sibling B
    // holds B1 and B2, and B2 holds B2a, the walk is B, B2, B2a.
    SInt32 last = at->firstChild;
    while (fRows.At(last)->nextSibling >= 0) last = fRows.At(last)->nextSibling;
    previous = last;
  }
}

// Counts from the first root, starting at 0, so the time grows with the number of rows above.
// Callers also use the -1 as the test for a row that is unused or out of sight.
SInt32 ATreeView_Mac::VisiblePosition(SInt32 index) const {
  const ATreeRow* row = UsedRow(index);
  if (!row || !(row->flags & kTreeRowVisible)) return -1;
  SInt32 position = 0;
  for (SInt32 r = fFirstRoot; r >= 0; r = NextVisible(r), ++position)
    if (r == index) return position;
  return -1;
}

SInt32 ATreeView_Mac::VisibleRowAt(SInt32 position) const {
  if (position < 0) return -1;
  SInt32 r = fFirstRoot;
  // A position past the last row ends with -1, because NextVisible gives that after the last one.
  for (SInt32 i = 0; r >= 0 && i < position; ++i) r = NextVisible(r);
  return r;
}

// An index of -1 asks from the start of the forest. An unused index gives -1 whatever the
// relation.
SInt32 ATreeView_Mac::GetRelatedItem(SInt32 index, SInt32 relation) {
  if (index != -1 && !IsUsedRow(index)) return -1;
  switch (relation) {
    case kTreeNextSelected:
      // The search begins after index, so feeding each result back in visits the selected rows one
      // after another.
      for (SInt32 r = index == -1 ? fFirstRoot : NextInDisplayOrder(index); r >= 0;
           r = NextInDisplayOrder(r))
        if (fRows.At(r)->flags & kTreeRowSelected) return r;
      return -1;
    case kTreeFirstChild: return index == -1 ? fFirstRoot : fRows.At(index)->firstChild;
    case kTreeNextSibling: return index == -1 ? fFirstRoot : fRows.At(index)->nextSibling;
    case kTreeNextVisible: return index == -1 ? -1 : NextVisible(index);
    case kTreeDragRow: return fDragRow;
    case kTreeNextUsed:
      // Goes by slot number, not by place in the tree; starting with -1 visits the used rows from
      // slot 0.
      for (SInt32 r = index + 1; r < fRows.GetCount(); ++r)
        if (IsUsedRow(r)) return r;
      return -1;
    case kTreeLastChild: {
      if (index == -1) return fFirstRoot;
      SInt32 last = fRows.At(index)->firstChild;
      while (last >= 0 && fRows.At(last)->nextSibling >= 0) last = fRows.At(last)->nextSibling;
      return last;
    }
    default: return -1;
  }
}

// ---- Expanding and collapsing ----

SInt32 ATreeView_Mac::ShowDescendants(SInt32 index) {
  SInt32 shown = 0;
  for (SInt32 c = fRows.At(index)->firstChild; c >= 0; c = fRows.At(c)->nextSibling) {
    if (!(fRows.At(c)->flags & kTreeRowVisible)) {
      fRows.At(c)->flags |= kTreeRowVisible;
      ++shown;
    }
    if (fRows.At(c)->flags & kTreeRowExpanded) shown += ShowDescendants(c);
  }
  return shown;
}

// Enters every child, expanded or not, and returns how many were visible. The expanded flags below
// stay, so opening the row again restores the same shape.
SInt32 ATreeView_Mac::HideDescendants(SInt32 index) {
  SInt32 hidden = 0;
  for (SInt32 c = fRows.At(index)->firstChild; c >= 0; c = fRows.At(c)->nextSibling) {
    if (fRows.At(c)->flags & kTreeRowVisible) {
      fRows.At(c)->flags &= ~kTreeRowVisible;
      ++hidden;
    }
    hidden += HideDescendants(c);
  }
  return hidden;
}

void ATreeView_Mac::ExpandRow(SInt32 index) {
  TreeItemInfo info;
  if (!GetItemInfo(index, &info)) return;
  // The owner hears of this before the row counts as expanded, so it can insert children now: they
  // arrive hidden, and ShowDescendants then shows and counts them together.
  Notify(kTreeRowExpanding, index, &info);
  if (!IsUsedRow(index)) return;
  fRows.At(index)->reference = info.reference;
  // The owner may have expanded the row itself during the notification; its children are then
  // already counted.
  if (fRows.At(index)->flags & kTreeRowExpanded) return;
  fRows.At(index)->flags |= kTreeRowExpanded;
  // A row inside a collapsed parent is just marked; its children come into sight when that parent
  // is expanded.
  if (fRows.At(index)->flags & kTreeRowVisible) fVisibleCount += ShowDescendants(index);
  UpdateScrollBar();
}

void ATreeView_Mac::CollapseRow(SInt32 index) {
  if (!IsUsedRow(index)) return;
  fRows.At(index)->flags &= ~kTreeRowExpanded;
  // For a row that is itself hidden this subtracts 0, as nothing below it was visible.
  fVisibleCount -= HideDescendants(index);
  // An edit in a row that just went out of sight ends (committed).
  if (fEdit && IsUsedRow(fEditRow) && !(fRows.At(fEditRow)->flags & kTreeRowVisible))
    EndEdit(false);
  TreeItemInfo info;
  GetItemInfo(index, &info);
  // Told after the rows are hidden, the other way round from expanding, so the owner may delete
  // the children now without a redraw for each.
  Notify(kTreeRowCollapsed, index, &info);
  if (IsUsedRow(index)) fRows.At(index)->reference = info.reference;
  UpdateScrollBar();
}

void ATreeView_Mac::SetExpanded(SInt16 mode, SInt32 index) {
  auto apply = [&](SInt32 row) {
    if (!IsUsedRow(row)) return;
    const bool expanded = fRows.At(row)->flags & kTreeRowExpanded;
    // Toggle turns into one of the two directions by the row's present state. A row already in the
    // wanted state is left alone and its owner hears nothing.
    if (mode == kTreeCollapse || (mode == kTreeToggle && expanded)) {
      if (expanded) CollapseRow(row);
    } else if (mode == kTreeExpand || mode == kTreeToggle) {
      if (!expanded) ExpandRow(row);
    }
  };
  // An index of -1 applies the mode to the roots, not to the rows below them.
  if (index == -1) {
    for (SInt32 r = fFirstRoot; r >= 0;) {
      // Remembered for the case that the owner deletes r during apply; if r is still there its
      // present link is followed, which takes in siblings inserted meanwhile.
      const SInt32 next = fRows.At(r)->nextSibling;
      apply(r);
      r = IsUsedRow(r) ? fRows.At(r)->nextSibling : next;
    }
  } else {
    apply(index);
  }
  RedrawContent();
}

// ---- Scrolling ----

SInt32 ATreeView_Mac::GetPageRows() const {
  Rect content;
  GetContentRect(&content);
  const SInt32 height = SInt32(content.bottom) - content.top;
  return height > 0 ? height / fRowHeight : 0;
}

// In rows, not pixels: 30 visible rows and a page of 12 give 18, and 0 when they all fit.
SInt32 ATreeView_Mac::ScrollMaximum() const {
  return std::max<SInt32>(fVisibleCount - GetPageRows(), 0);
}

// To be called after the number of visible rows or the height changes. The offset is brought to a
// whole row within range: 320 with rows of 16 is row 20, and if the maximum is now 15 it becomes
// 240. Drawing is left to the caller.
void ATreeView_Mac::UpdateScrollBar() {
  const SInt32 maximum = ScrollMaximum();
  SInt32 value = fScrollOffset / fRowHeight;
  if (value > maximum) value = maximum;
  fScrollOffset = value * fRowHeight;
  if (!fScrollBar || !IsValidControlHandle(fScrollBar)) return;
  // Control values are 16 bits wide, so the maximum is cut to fit.
  SetControlMaximum(fScrollBar, SInt16(std::min<SInt32>(maximum, 32767)));
  SetControlValue(fScrollBar, SInt16(value));
}

void ATreeView_Mac::SetScrollOffset(SInt32 offset, bool redraw) {
  offset = std::clamp<SInt32>(offset, 0, ScrollMaximum() * fRowHeight);
  // No redraw when nothing moves, even if asked for; a caller that needs one has to do it itself.
  if (offset == fScrollOffset) return;
  const SInt32 delta = offset - fScrollOffset;
  fScrollOffset = offset;
  if (fEdit) {
    // The editor moves with its row.
    OffsetRect(&(**fEdit).destRect, 0, SInt16(-delta));
    OffsetRect(&(**fEdit).viewRect, 0, SInt16(-delta));
    TECalText(fEdit);
  }
  if (fScrollBar && IsValidControlHandle(fScrollBar))
    SetControlValue(fScrollBar, SInt16(fScrollOffset / fRowHeight));
  if (redraw) RedrawContent();
}

// A positive n moves towards the end of the list. Both ends are clamped, so callers need not check
// the range.
void ATreeView_Mac::ScrollRows(SInt32 n) {
  const SInt32 target =
      std::clamp<SInt32>(fScrollOffset + n * fRowHeight, 0, ScrollMaximum() * fRowHeight);
  const SInt32 delta = target - fScrollOffset;
  if (delta == 0) return;
  // Changes the offset, editor and scroll bar without drawing, since a full redraw would defeat
  // the shifting of pixels below.
  SetScrollOffset(target, false);
  if (IsHidden() || !fPort) return;
  // The rows already drawn move; only the strip they uncover is drawn.
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(fPort);
  Rect content;
  GetContentRect(&content);
  RgnHandle uncovered = NewRgn();
  // Without a region the uncovered strip cannot be known, so the whole content is drawn.
  if (!uncovered) {
    SetPort(saved);
    RedrawContent();
    return;
  }
  // Scrolling down by one row of 16 gives a delta of 16: the pixels move up 16 and the uncovered
  // strip is at the bottom.
  ScrollRect(&content, 0, SInt16(-delta), uncovered);
  Rect strip;
  GetRegionBounds(uncovered, &strip);
  DisposeRgn(uncovered);
  SetPort(saved);
  if (!EmptyRect(&strip)) DrawArea(strip);
}

// Counts in rows with the opposite sign: a positive delta goes towards the start.
void ATreeView_Mac::ScrollBy(SInt32 delta) { ScrollRows(-delta); }

// Scrolls as little as it takes to show the row. A row under a collapsed parent is not uncovered:
// nothing happens and no edit begins.
void ATreeView_Mac::RevealItem(SInt32 index, bool edit) {
  const SInt32 position = VisiblePosition(index);
  if (position < 0) return;
  const SInt32 first = fScrollOffset / fRowHeight;
  const SInt32 page = std::max<SInt32>(GetPageRows(), 1);
  if (position < first) {
    // One row beyond the edge is scrolled, which reuses the pixels already drawn; a longer way is
    // a jump with a full redraw.
    if (position == first - 1)
      ScrollRows(-1);
    else
      SetScrollOffset(position * fRowHeight, true);
  } else if (position >= first + page) {
    // The row ends up last on the page: position 30 with a page of 10 puts row 21 at the top.
    if (position == first + page)
      ScrollRows(1);
    else
      SetScrollOffset((position - page + 1) * fRowHeight, true);
  }
  if (edit) BeginEdit(index);
}

void ATreeView_Mac::PlaceScrollBar() {
  if (!fScrollBar || !IsValidControlHandle(fScrollBar)) return;
  Rect bar = fBounds;
  bar.left = SInt16(std::max<SInt32>(fBounds.left, SInt32(fBounds.right) - ScrollBarWidth()));
  SetControlBounds(fScrollBar, &bar);
}

void ATreeView_Mac::TrackScrollBar(Point point) {
  // The person's tracking is answered as the part released in; the action
  // the live tracking would have repeated runs once for it.
  ApplyScrollPart(TrackControl(fScrollBar, point, nullptr));
}

void ATreeView_Mac::ApplyScrollPart(ControlPartCode part) {
  // At least one row, so that a click in the page area still moves a view lower than a row.
  const SInt32 page = std::max<SInt32>(GetPageRows(), 1);
  switch (part) {
    case kUpArrowPart: ScrollRows(-1); break;
    case kDownArrowPart: ScrollRows(1); break;
    case kPageUpPart: ScrollRows(-page); break;
    case kPageDownPart: ScrollRows(page); break;
    case kThumbPart:
      // The control counts rows: a thumb value of 7 with rows of 16 gives an offset of 112.
      if (fScrollBar) SetScrollOffset(SInt32(GetControlValue(fScrollBar)) * fRowHeight, true);
      break;
    default: break;
  }
}

void ATreeView_Mac::SetBounds(const Rect* r) {
  if (!r) return;
  // Kept before the base class replaces the bounds, because the divider's fraction is measured
  // against the old ones.
  const Rect old = fBounds;
  ATreeView::SetBounds(r);
  // The divider keeps its fraction of the width.
  const SInt32 oldWidth = SInt32(old.right) - old.left;
  const SInt32 width = SInt32(fBounds.right) - fBounds.left;
  SInt32 x = oldWidth > 0 ? fBounds.left + (SInt32(fDivider.left) - old.left) * width / oldWidth
                          : fBounds.left + width / 3 * 2;
  // The last limit wins. The divider stays 20 pixels from the left edge if it can, then 6 from the
  // right, then not left of the view: a width of 10 gives 4, and a width of 4 gives 0.
  x = std::max<SInt32>(x, fBounds.left + 20);
  x = std::min<SInt32>(x, SInt32(fBounds.right) - 6);
  x = std::max<SInt32>(x, fBounds.left);
  PlaceScrollBar();
  Rect content;
  GetContentRect(&content);
  fDivider = Rect{content.top, SInt16(x), content.bottom, SInt16(x + 3)};
  // A new height changes the page and with it the scroll range, so the offset may need pulling
  // back.
  UpdateScrollBar();
  // Last, because the editor's width depends on the new divider and content edge.
  if (fEdit) FitEditRect();
}

}  // namespace debugger
