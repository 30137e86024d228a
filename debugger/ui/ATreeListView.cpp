/*
 * Hosts one outline engine inside a view: input, drags and edit messages are turned into engine
 * calls, and the engine's answers into window commands, drag data or drawing. Create measures the
 * header font, splits the bounds into header and list, and makes the engine over the list part.
 * Until then treeView is null, and the calls go through wrappers that accept that. The split is
 * worked out afresh from bounds and headerHeight on each use, so drawing, clicks and the frame
 * agree on it. A change of the list is only marked, and its scroll bar is drawn at the next idle.
 */
#include "debugger/ui/ATreeListView.h"

#include <algorithm>
#include <cstring>

#include "debugger/ui/ADropDataHandler.h"
#include "debugger/ui/AEventHandler.h"
#include "debugger/ui/AWindowDesc.h"
#include "debugger/ui/LookDrawing.h"
#include "debugger/ui/TreeCalls.h"
#include "framework/system/DrawingUtilities.h"
#include "framework/system/VStreamVIT.h"
#include "framework/ui/WindowRects.h"
#include "platform/Events.h"
#include "platform/Gestalt.h"
#include "platform/Memory.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"
#include "shell/ui/WindowUpdates.h"

namespace debugger {

namespace {

// The list-box frame of the look: the focus-frame element drawn as a list
// box, active.
constexpr SInt16 kListBoxFrameValue = 4;
constexpr UInt16 kListBoxFrameState = 0x40;
// Below this size the view draws nothing of its own.
constexpr SInt16 kListMinDrawSize = 20;
// Room between the header's text baseline and its bottom, below the
// descent.
constexpr SInt16 kListHeaderBaselineGap = 2;

// The edit messages and the engine's edit commands they become.
struct ListEditMapping {
  SInt32 message;
  SInt16 command;
};
constexpr ListEditMapping kListEditMappings[] = {
    {kCutMessage, kTreeCut},     {kCopyMessage, kTreeCopy},           {kPasteMessage, kTreePaste},
    {kClearMessage, kTreeClear}, {kSelectAllMessage, kTreeSelectAll},
};

// What the scroll bar adds to the framed rectangle: the theme's width, or
// one pixel less than the classic 16 without the Appearance Manager.
SInt16 ListFrameScrollBarWidth() {
  SInt32 appearance = 0;
  // Both tests count: Gestalt may not know the selector, and bit 0 of the answer says whether the
  // Appearance Manager is there. Only then is the theme asked.
  if (Gestalt('appr', &appearance) != noErr || !(appearance & 1)) return 15;
  return GetScrollBarWidth();
}

// Makes a length-prefixed string from plain bytes. The capacity includes the length byte, so 100
// characters into a capacity of 81 leave 80; a capacity of 0 or less leaves out untouched.
void CopyRowTextCut(StringPtr out, const UInt8* text, SInt32 length, SInt16 capacity) {
  if (capacity <= 0) return;
  // The early return keeps the upper limit at 0 or more, as std::clamp needs a low bound not above
  // the high one. A negative length becomes 0.
  const SInt32 n = std::clamp<SInt32>(length, 0, std::min<SInt32>(capacity - 1, 255));
  out[0] = UInt8(n);
  if (n > 0) std::memcpy(out + 1, text, size_t(n));
}

}  // namespace

AListView::AListView() {
  kind = kListViewKind;
  focusable = true;
  borderStyle = kListBoxBorder;
}

ATreeListView::ATreeListView(TreeNotifyProc notifyProc, SInt32 engineKind, UInt32 options,
                             bool header)
    : notify(notifyProc), treeKind(engineKind), treeOptions(options), showHeader(header) {
  // The base constructor has already set its own kind, which this replaces; the focus and border
  // settings stay.
  kind = kTreeListViewKind;
  tracksCursor = true;
}

ATreeListView::~ATreeListView() {
  // The engine was given this view as its owner, so it goes while the view still exists.
  TreeDelete(treeView);
  treeView = nullptr;
}

bool ATreeListView::DoMessage(SInt32 message, MsgWord, MsgWord) {
  // A message that is not in the table answers false without the engine being asked.
  for (const ListEditMapping& m : kListEditMappings)
    if (m.message == message) return TreeEditCommand(treeView, m.command);
  return false;
}

// With bounds from 10 to 210 and a header height of 16, the header takes 10 to 26 and the list 27
// to 210, with one pixel row between them. Without a header its rectangle is empty, which callers
// test with EmptyRect. Either pointer may be null.
void ATreeListView::GetHeaderAndListRects(Rect* header, Rect* list) const {
  Rect h = {0, 0, 0, 0};
  Rect l = bounds;
  if (showHeader) {
    h = {bounds.top, bounds.left, SInt16(bounds.top + headerHeight), bounds.right};
    l.top = SInt16(bounds.top + headerHeight + 1);
    // A view shorter than its header gets an empty list instead of one whose top lies below its
    // bottom.
    if (l.top > l.bottom) l.top = l.bottom;
  }
  if (header) *header = h;
  if (list) *list = l;
}

void ATreeListView::InvalidateHeader() {
  Rect header;
  GetHeaderAndListRects(&header, nullptr);
  if (EmptyRect(&header)) return;
  if (WindowRef window = GetOwnerWindow()) shell::AddWindowUpdateRect(window, &header);
}

void ATreeListView::DrawContent() {
  Rect header, list;
  GetHeaderAndListRects(&header, &list);
  CGrafPtr port = nullptr;
  GetPort(reinterpret_cast<GrafPtr*>(&port));
  RgnHandle visible = NewRgn();
  if (visible && port) GetPortVisibleRegion(port, visible);
  const auto shows = [&](const Rect& r) {
    // When no region could be allocated, a part that is not empty counts as visible: drawing too
    // much is better than leaving it blank.
    return !EmptyRect(&r) && (!visible || RectInRgn(&r, visible));
  };
  if (shows(header)) {
    FillLookRect(header);
    TextFont(font);
    TextSize(size);
    TextFace(face);
    TextMode(srcOr);
    FontInfo info{};
    GetFontInfo(&info);
    // With a header bottom of 26 and a descent of 3 the baseline is 26 - 3 - 2 = 21.
    const SInt16 baseline = SInt16(header.bottom - info.descent - kListHeaderBaselineGap);
    SInt16 textLeft = 0, dividerLeft = 0, dividerRight = 0, right = 0;
    // The titles are placed by the engine's own columns, so they stand over the row texts. Each is
    // cut to its column's width.
    TreeGetColumnPositions(treeView, &textLeft, &dividerLeft, &dividerRight, &right);
    Str255 first = {0}, second = {0};
    GetHeaderTitles(first, second, 256);
    MoveTo(textLeft, baseline);
    DrawPStringTruncated(first, SInt16(dividerLeft - textLeft));
    if (second[0] > 0) {
      MoveTo(dividerRight, baseline);
      DrawPStringTruncated(second, SInt16(right - dividerRight));
    }
  }
  if (shows(list)) TreeDraw(treeView);
  if (visible) DisposeRgn(visible);
}

bool ATreeListView::AdjustCursor(Point point) {
  if (TreeAdjustCursor(treeView, point)) return true;
  return AView::AdjustCursor(point);
}

bool ATreeListView::Idle() {
  // However often MarkChanged was called since the last idle, the bar is drawn once.
  if (needsScrollBarDraw) {
    TreeDrawScrollBar(treeView);
    needsScrollBarDraw = false;
  }
  TreeIdle(treeView);
  return true;
}

void ATreeListView::Click(Point point, UInt16 modifiers, bool mouseUp) {
  if (mouseUp) return;
  // This comes before the test for the list, so a control-click in the header also opens the
  // context click.
  if (modifiers & controlKey) {
    ContextClick(point, modifiers);
    return;
  }
  Rect list;
  GetHeaderAndListRects(nullptr, &list);
  if (!PtInRect(point, &list)) return;
  bool dragStarted = false;
  // A double click wins over a drag: BeginViewDrag is considered only when the engine reports no
  // double click.
  if (TreeClick(treeView, point, modifiers, &dragStarted)) {
    OpenItem(point, modifiers);
  } else if (dragStarted && DragsStartedRow() && owner && owner->handler) {
    owner->handler->BeginViewDrag(point, this);
  }
}

bool ATreeListView::DragsStartedRow() { return allowsDrag; }

void ATreeListView::WheelMoved(SInt32 delta, UInt16) { TreeScrollBy(treeView, delta); }

void ATreeListView::BeginDrag(Point point, ADropDataHandler* drag) {
  if (drag) drag->AddFlavor(kTextFlavor);
  TreeBeginDragOutline(treeView, point);
}

void ATreeListView::DragFeedback(Point point, ADropDataHandler*, bool) {
  TreeMoveDragOutline(treeView, point);
}

void ATreeListView::EndDrag(Point, ADropDataHandler*) { TreeEndDragOutline(treeView); }

// On success the caller owns the new block in *data and must release it. On failure *data and
// *size are left as they were.
bool ATreeListView::GetDragData(OSType flavor, Ptr* data, SInt32* size) {
  if (!data || !size) return false;
  const SInt32 row = TreeGetRelatedItem(treeView, -1, kTreeDragRow);
  if (row < 0) return false;
  if (flavor == kListRowFlavor) {
    TreeItemInfo info;
    if (!TreeGetItemInfo(treeView, row, &info)) return false;
    Ptr block = NewPtr(sizeof(SInt32));
    if (!block) return false;
    std::memcpy(block, &info.reference, sizeof(SInt32));
    *data = block;
    *size = sizeof(SInt32);
    return true;
  }
  if (flavor == kTextFlavor) {
    UInt8 buffer[256];
    TreeItemInfo info;
    info.text = buffer;
    // Going in, textLength is the room in the buffer; coming back, it is the length of the text.
    info.textLength = 255;
    if (!TreeGetItemInfo(treeView, row, &info)) return false;
    Str255 text = {0};
    // The extra 1 is for the length byte, so that 80 characters fit.
    CopyRowTextCut(text, buffer, info.textLength, kRowDragTextMax + 1);
    // An empty text still gets a block of one byte, while the size reported is 0.
    Ptr block = NewPtr(std::max<Size>(text[0], 1));
    if (!block) return false;
    std::memcpy(block, text + 1, text[0]);
    *data = block;
    *size = text[0];
    return true;
  }
  return false;
}

bool ATreeListView::HandleKey(SInt16 character, UInt16 modifiers) {
  return TreeHandleKey(treeView, character, modifiers);
}

void ATreeListView::SetBounds(const Rect& rect, bool redraw) {
  // The base call comes first because the list rectangle is computed from the stored bounds.
  AView::SetBounds(rect, redraw);
  Rect list;
  GetHeaderAndListRects(nullptr, &list);
  TreeSetBounds(treeView, &list);
}

void ATreeListView::MarkChanged() { needsScrollBarDraw = true; }

// The row comes from the selection, not from the point. With a selected row the answer is true
// even if there is no owner to tell.
bool ATreeListView::OpenItem(Point, UInt16) {
  const SInt32 row = GetFirstSelectedRow();
  if (row < 0) return false;
  if (owner) owner->DoCommand(this, kOpenRowCommand, row, reinterpret_cast<MsgWord>(treeView));
  return true;
}

bool ATreeListView::Clicked(Point, UInt16) { return false; }

void ATreeListView::DrawBorder() {
  Rect r;
  GetHeaderAndListRects(nullptr, &r);
  const SInt16 widen = ListFrameScrollBarWidth();
  // A horizontal scroller lies along the bottom and a vertical one along the right, so each widens
  // the frame on its own side.
  if (horizontalScroller) r.bottom = SInt16(r.bottom + widen);
  if (verticalScroller) r.right = SInt16(r.right + widen);
  // For a list of 10, 10, 210, 310 without scrollers the black frame is 9, 9, 211, 311, around the
  // rows; the list-box element gets 11, 11, 209, 309.
  if (borderStyle == kBlackFrameBorder) {
    Rect frame = r;
    InsetRect(&frame, -1, -1);
    PenNormal();
    FrameRect(&frame);
  } else if (borderStyle == kListBoxBorder) {
    Rect frame = r;
    InsetRect(&frame, 1, 1);
    DrawLookElement(kFocusFrameElement, kListBoxFrameValue, kListBoxFrameState, frame);
  }
}

void ATreeListView::Activate(bool isActive) { TreeActivate(treeView, isActive, true); }

// Unlike Activate, this does not ask the engine to redraw.
void ATreeListView::FocusChanged(bool hasFocus) { TreeActivate(treeView, hasFocus, false); }

bool ATreeListView::Create(ConstStr255Param, const AItemStyle*) {
  WindowRef window = GetOwnerWindow();
  GrafPtr saved = nullptr;
  GetPort(&saved);
  // GetFontInfo measures in the current port, so the owner's window port is made current first and
  // the caller's port is put back at the end.
  if (window) SetPort(reinterpret_cast<GrafPtr>(GetWindowPort(window)));
  TextFont(font);
  TextSize(size);
  TextFace(face);
  FontInfo info{};
  GetFontInfo(&info);
  // This must be set before the rectangles are taken, since the list's top depends on it. An
  // ascent of 9, a descent of 2 and a leading of 1 give 16.
  headerHeight = SInt16(info.ascent + info.descent + info.leading + 4);
  Rect list;
  GetHeaderAndListRects(nullptr, &list);
  treeView = TreeNew(treeKind, &list, treeOptions, window, notify, this);
  if (saved) SetPort(saved);
  return treeView != nullptr;
}

bool ATreeListView::CanDraw() {
  return bounds.right - bounds.left >= kListMinDrawSize &&
         bounds.bottom - bounds.top >= kListMinDrawSize;
}

SInt32 ATreeListView::SaveColumnSplit(VStreamVIT* stream) {
  SInt16 textLeft = 0, dividerLeft = 0, dividerRight = 0, right = 0;
  TreeGetColumnPositions(treeView, &textLeft, &dividerLeft, &dividerRight, &right);
  // The product is taken before the division, which drops the fraction: a divider at 160 in a view
  // from 10 to 310 gives 150 * 100 / 300 = 50.
  const SInt32 width = bounds.right - bounds.left;
  // A view without width has no place for a divider: it is at 0 %.
  const SInt16 percent = width > 0 ? SInt16((dividerRight - bounds.left) * 100 / width) : 0;
  return stream ? stream->PutWord(&percent) : 0;
}

SInt32 ATreeListView::LoadColumnSplit(VStreamVIT* stream) {
  SInt16 percent = 0;
  // The value is dropped, but reading it moves the stream past the word that SaveColumnSplit
  // wrote, so what follows is read from the right place.
  return stream ? stream->GetWord(&percent) : 0;
}

void ATreeListView::GetHeaderTitles(StringPtr first, StringPtr second, SInt16 capacity) {
  if (capacity <= 0) return;
  if (first) first[0] = 0;
  if (second) second[0] = 0;
}

SInt32 ATreeListView::GetFirstSelectedRow() {
  return TreeGetRelatedItem(treeView, -1, kTreeNextSelected);
}

void ATreeListView::GetRowText(SInt32* row, SInt32 relation, StringPtr text, SInt16 capacity) {
  // Emptied first, so that the early returns below and a failing engine call leave no old text
  // behind. *row is updated before text is looked at, so a caller may pass a null text just to
  // walk the rows.
  if (text && capacity > 0) text[0] = 0;
  if (!row) return;
  *row = TreeGetRelatedItem(treeView, *row, relation);
  if (*row < 0 || !text || capacity <= 0) return;
  UInt8 buffer[256];
  TreeItemInfo info;
  info.text = buffer;
  info.textLength = 255;
  if (TreeGetItemInfo(treeView, *row, &info))
    CopyRowTextCut(text, buffer, info.textLength, capacity);
}

}  // namespace debugger
