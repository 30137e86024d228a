/*
 * Runs the columns of a list box on top of VCellView: it keeps a column record and header for each
 * column, widens the last visible column over spare room, scrolls panes to a cell, picks cell
 * colours and alignments, and stores its settings in a stream. A change to the set of columns
 * follows a fixed path: the stretched column gets its own width back, the base class changes the
 * columns, the per-column flags are resized, and UpdateLayout stretches again. WriteToStream and
 * ReadFromStream share one field order and have to change together. Columns and rows are numbered
 * from 1.
 */
#include "forms/listbox/ui/VGridView.h"

#include <algorithm>
#include <memory>

#include "engine/structure/DatabaseParameters.h"
#include "forms/listbox/VGridVarData.h"
#include "forms/listbox/ui/GridChunkFields.h"
#include "forms/listbox/ui/GridDefaults.h"
#include "forms/listbox/ui/GridStreamFields.h"
#include "forms/listbox/ui/VGridColumn.h"
#include "forms/listbox/ui/VGridFormat.h"
#include "forms/listbox/ui/VGridHeader.h"
#include "framework/core/VLookHandler.h"
#include "framework/core/VScalarArrays.h"
#include "framework/core/VValue.h"
#include "framework/system/VEngine.h"
#include "framework/system/VIntlMgr.h"
#include "framework/system/VStream.h"
#include "framework/system/VSystem.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/splitters/VSplittedPane.h"
#include "language/core/MethodResources.h"

namespace {

// The look's list header box and its height metric; the height without a
// look.
constexpr SInt32 kListHeaderBox = 39;
constexpr SInt32 kListHeaderHeightMetric = 12;
constexpr SInt16 kHeaderHeightWithoutLook = 17;
// Look colours of selected cells, before and from system 10.3 on, and the
// text colour of unselected ones.
constexpr SInt32 kSelectedBackColor = 30;
constexpr SInt32 kSelectedBackColor103 = 62;
constexpr SInt32 kSelectedTextColor = 28;
constexpr SInt32 kSelectedTextColor103 = 61;
constexpr SInt32 kCellTextColor = 63;
constexpr SInt32 kSystem103 = 0x1030;
constexpr SInt32 kTextDirectionLeftAligned = 2;  // the database's 'RTOL' -1
// The interprocess marker in front of a stored variable name.
constexpr UniChar kInterprocessMarker = 0x25CA;

// The distance to scroll so that start..end shows in a pane of the given size at offset; 0 when it
// already does. With offset 0 and size 150, a cell at 120..180 gives 30. A cell at 100..400 would
// give 250, which passes its start, so the result is cut to 100.
SInt32 ScrollOffset(SInt32 start, SInt32 end, SInt32 offset, SInt32 size) {
  if (end > offset + size) {
    SInt32 d = end - (offset + size);
    // A cell larger than the pane shows from its start.
    if (start < offset + d) d = start - offset;
    return d;
  }
  return start < offset ? start - offset : 0;
}

}  // namespace

// Scope 2 is stored as a marker in front of the name, from which RowArrayFromStoredName gets the
// scope back. A null array gives an empty name, which reads back as no array.
void StoredRowArrayName(const VGridVarData* array, VStr<31>& out) {
  out.Clear();
  if (!array) return;
  out.FromString(array->GetArrayName());
  if (array->GetArrayScope() == 2) out.InsertUniChar(kInterprocessMarker, 1);
}

// The inverse of StoredRowArrayName: ConvertInterprocessVarName splits the stored name into a
// plain name and a scope. The caller owns the result, which is null for an empty name. The array
// type is not stored, so it is set to the string type here.
VGridVarData* RowArrayFromStoredName(const VString& name) {
  if (name.GetLength() == 0) return nullptr;
  Str255 stored, plain;
  name.ToPString(stored, 255, kCharSetMacRoman);
  const SInt16 scope = ConvertInterprocessVarName(plain, stored, 10);
  auto* array = new VGridVarData;
  VStr<31> plainName;
  plainName.FromPStringInCharSet(plain, kCharSetMacRoman);
  array->SetArrayName(plainName);
  array->SetArrayScope(scope);
  array->SetArrayType(kGridStringColumn);
  return array;
}

VGridRightGadget::VGridRightGadget() : VFrame(nullptr) {}

void VGridRightGadget::Draw(VPainter* painter) {
  if (!painter) return;
  // One pixel wider than the gadget itself, so the box's right edge falls outside its bounds.
  painter->DrawBox(kListHeaderBox, 0, 0, 0, GetWidth() + 1, GetHeight(), nullptr, SInt32(0));
}

VGridView::VGridView(VView* parent, void* owner, const VRect* rect)
    : VCellView(parent, false, false, false, false, 0, 0, false, false, false, rect),
      fOwner(owner) {
  fDefaultColors.SetColors(kGridColorWhite, kGridColorWhite);
  fEventRecorder = new VGridEventRecorder(this);
  VLookHandler* look = GetLookHandler();
  SetHeaderHeight(look ? SInt16(look->GetMetric(kListHeaderHeightMetric))
                       : kHeaderHeightWithoutLook);
  fRightGadget = new VGridRightGadget;
  // Has to come before RefreshRightGadget, which does nothing unless the pane's gadget is this
  // one. The header height is set earlier still, because the refresh sizes the gadget by it.
  if (VSplittedPane* pane = GetCurrentPane()) pane->SetTopRightGadget(fRightGadget, false);
  RefreshRightGadget();
}

// The flag arrays, the recorder, the selection array and the row arrays belong to the view and are
// deleted here; the Adopt and Make methods fill several of them on demand, so they may be null.
VGridView::~VGridView() {
  delete fHeaderPressed;
  fHeaderPressed = nullptr;
  delete fEventRecorder;
  fEventRecorder = nullptr;
  delete fDesignColumnFlags;
  fDesignColumnFlags = nullptr;
  delete fSelectionArray;
  fSelectionArray = nullptr;
  for (VGridVarData*& array : fRowArrays) {
    delete array;
    array = nullptr;
  }
}

// -- columns --

VGridColumn* VGridView::GetGridColumn(SInt32 column) const {
  if (!IsValidColumn(column)) return nullptr;
  // Null also for a record that is not a VGridColumn, so callers have to test the result even for
  // a valid column number.
  return dynamic_cast<VGridColumn*>(GetColumnRecord(column));
}

VGridHeader* VGridView::GetGridHeader(SInt32 column) const {
  VGridColumn* record = GetGridColumn(column);
  return record ? record->GetHeader() : nullptr;
}

void VGridView::InsertColumns(SInt32 p, SInt32 n, bool) {
  if (n <= 0 || p <= 0) return;
  // Before the numbers shift: fStretchedColumn is a plain column number and would name another
  // column after the insertion.
  RestoreStretchedColumn();
  // A position past the end appends. With 3 columns, p = 10 becomes 4.
  p = std::min(p, fColumnCount + 1);
  VCellView::InsertColumns(p, n, false);
  // Counts again from what the base class really inserted, so the loop below does not set records
  // past the last column.
  n = std::min<SInt32>(n, fColumnCount - p + 1);
  for (SInt32 c = p + n - 1; c >= p; --c) {
    auto* column = new VGridColumn(-1);
    auto* header = new VGridHeader(column, nullptr);
    VGridFont font;
    // The header gets its own copy of the default font, with the alignment set back to default so
    // that it does not take over the default font's alignment.
    font.CopyFrom(DefaultHeaderFont(), kGridFontAll);
    font.SetAlignment(kGridAlignDefault);
    header->SetFont(font, kGridFontAll);
    column->SetHeader(header);
    fColumnRecords->SetAt(column, c);
  }
  ColumnRecordsChanged();
  ResizeColumnFlags(false);
  UpdateLayout(true);
}

void VGridView::DeleteColumns(SInt32 p, SInt32 n, bool detachCellFrames, bool adjustRanges) {
  if (p > fColumnCount || p < 1 || n < 1) return;
  // Computed in 64 bits, because n is not yet cut to the existing columns and p + n could
  // overflow.
  const SInt64 end = SInt64(p) + n;
  if (fEditColumn != 0) {
    if (fEditColumn >= p && fEditColumn < end) {
      // The edit ends with its value kept: the in-cell editor that holds a
      // typed value comes with the list box's input; here only the state.
      if (VGridColumn* edited = GetGridColumn(fEditColumn)) edited->SetEditing(false);
      fEditColumn = 0;
      fEditRow = 0;
    } else if (fEditColumn >= end) {
      // The edited column moves left with its neighbours: deleting columns 2 and 3 turns an edit
      // in column 5 into one in column 3. An existing column at or past end means that all n
      // columns exist, so the uncut n is the right distance.
      fEditColumn -= n;
    }
  }
  RestoreStretchedColumn();
  n = SInt32(std::min<SInt64>(n, SInt64(fColumnCount) - p + 1));
  VCellView::DeleteColumns(p, n, detachCellFrames, adjustRanges);
  ResizeColumnFlags(false);
  UpdateLayout(true);
}

// 0 when no column is visible, which UpdateLayout takes as nothing to stretch.
SInt32 VGridView::GetLastVisibleColumn() {
  for (SInt32 c = fColumnCount; c >= 1; --c)
    if (IsColumnVisible(c)) return c;
  return 0;
}

// Column 0 stands for all columns. The layout is redone in either case, since hiding or showing a
// column can change which one is last and gets the spare room.
void VGridView::SetColumnVisible(SInt32 column, bool visible) {
  if (column == 0) {
    for (SInt32 c = 1; c <= fColumnCount; ++c)
      if (GetGridColumn(c)) VCellView::SetColumnVisible(c, visible, false);
  } else if (GetGridColumn(column)) {
    VCellView::SetColumnVisible(column, visible, false);
  }
  UpdateLayout(true);
}

bool VGridView::GetColumnVisible(SInt32 column) {
  return GetGridColumn(column) != nullptr && IsColumnVisible(column);
}

bool VGridView::IsDesignView() const { return false; }
bool VGridView::IsRuntimeView() const { return false; }
SInt32 VGridView::GetHeaderLabelMode() const { return 1; }

void VGridView::InvalidateShape(VShape*) {}
void VGridView::InvalidateOwnerRect(VRect&) {}
// Leaves the rectangle as the caller filled it.
void VGridView::GetVisibleRect(VRect&) {}

// -- layout --

void VGridView::SetStretchWidth(SInt32 column, SInt16 width) {
  BeginChanges();
  SetColumnWidth(width, column, false);
  EndChanges();
}

// Gives the stretched column back the width it had before UpdateLayout widened it. Code that
// changes the set of columns calls this first. In both fields -1 means nothing is stretched; a
// column number that is no longer valid is left for UpdateLayout to drop.
void VGridView::RestoreStretchedColumn() {
  if (fStretchedColumn == -1 || !IsValidColumn(fStretchedColumn)) return;
  if (fStretchedColumnWidth != -1) {
    SetStretchWidth(fStretchedColumn, fStretchedColumnWidth);
    UpdateColumnLayout(false);
  }
  fStretchedColumn = -1;
  fStretchedColumnWidth = -1;
}

// Undoes the last stretch, then widens the last visible column to the right edge of the body. With
// that column at 100, 50 wide, in a body of 180, it becomes 80 wide and 50 is remembered. Undoing
// first matters: otherwise the widened width would be taken for the column's own, and the column
// would not shrink with the view.
void VGridView::UpdateLayout(bool redraw) {
  const SInt32 last = GetLastVisibleColumn();
  if (fStretchedColumn != -1) {
    if (fStretchedColumnWidth != -1 && IsValidColumn(fStretchedColumn)) {
      SetStretchWidth(fStretchedColumn, fStretchedColumnWidth);
      UpdateColumnLayout(false);
    }
    fStretchedColumn = -1;
    fStretchedColumnWidth = -1;
  }
  VCellScrolledView* body = GetBodyView(GetCurrentPane());
  if (last > 0 && body) {
    const SInt16 width = GetColumnWidth(last, false);
    const SInt32 x = GetColumnPosition(last, false);
    const SInt16 room = SInt16(body->GetWidth() - x);
    // Stretches but does not squeeze: a last column that fills or exceeds the room keeps its
    // width, and nothing is remembered.
    if (room > width) {
      SetStretchWidth(last, room);
      fStretchedColumn = last;
      fStretchedColumnWidth = width;
    }
  }
  UpdateColumnLayout(redraw);
}

void VGridView::ResizeTo(SInt32 width, SInt32 height, bool redraw) {
  VCellView::ResizeTo(width, height, redraw);
  // After the base class, because the room is measured from the body's new width.
  UpdateLayout(false);
}

void VGridView::MouseWheel(VClic* wheel) {
  if (!wheel) return;
  VSplittedPane* pane = GetCurrentPane();
  if (!pane) return;
  // Shift turns the wheel sideways. The row panes' bar is the horizontal one, and a direction
  // whose bar is hidden does not scroll.
  const bool horizontal = wheel->shiftKey;
  if (horizontal ? !IsRowScrollBarVisible() : !IsColumnScrollBarVisible()) return;
  pane->MouseWheel(wheel);
}

void VGridView::IdleTree(bool) {}

void VGridView::ScrollPaneBy(SInt32 dh, SInt32 dv, SInt16 paneColumn, SInt16 paneRow, bool redraw) {
  ScrollPanes(dh, dv, paneColumn, paneRow, redraw ? 2 : 0);
}

void VGridView::ScrollToColumn(VSplittedPane* pane, SInt32 column, bool redraw) {
  VCellScrolledView* body = GetBodyView(pane);
  if (!body || !IsValidColumn(column)) return;
  const SInt32 left = GetColumnPosition(column, false);
  const SInt32 right = left + GetColumnWidth(column, false);
  // Works in content coordinates: the column's edges against the scrolled part of the body, from
  // GetScrollH over its width.
  const SInt32 d = ScrollOffset(left, right, body->GetScrollH(), body->GetWidth());
  if (d != 0) ScrollPaneBy(d, 0, pane->GetColumn(), pane->GetRow(), redraw);
}

// Row -1 stands for the first selected row, looked up in the selection array; without such a row
// nothing scrolls. With toTop the row is brought to the top of the pane, otherwise the pane moves
// just far enough to show it.
void VGridView::ScrollToRow(VSplittedPane* pane, SInt32 row, bool toTop, bool redraw) {
  if (row == -1) {
    row = 0;
    if (fSelectionArray) {
      // Brings the array up to date before its row count is taken.
      fSelectionArray->Refresh();
      const SInt32 count = fSelectionArray->GetRowCount();
      for (SInt32 r = 1; r <= count && row == 0; ++r) {
        std::unique_ptr<VValue> value(fSelectionArray->GetValue(r));
        if (value && value->GetBoolean()) row = r;
      }
    }
    if (row == 0) return;
  }
  VCellScrolledView* body = GetBodyView(pane);
  if (!body || !IsValidRow(row)) return;
  const SInt32 top = GetRowPosition(row, false);
  const SInt32 bottom = top + GetRowHeight(row, false);
  const SInt32 v = body->GetScrollV();
  SInt32 d = 0;
  if (toTop) {
    d = top - v;
    const SInt32 step = GetRowHeight(0, false);
    // Downward moves are cut to whole default row heights: 50 pixels with rows of 17 become 34.
    // The row can therefore end a little below the top. Upward moves are left exact.
    if (d > 0 && step > 0) d = (d / step) * step;
  } else {
    d = ScrollOffset(top, bottom, v, body->GetHeight());
  }
  if (d != 0) ScrollPaneBy(0, d, pane->GetColumn(), pane->GetRow(), redraw);
}

void VGridView::UpdateRightGadget() {
  UpdateLayout(true);
  RefreshRightGadget();
}

void VGridView::RefreshRightGadget() {
  VSplittedPane* pane = GetCurrentPane();
  // A pane that holds another gadget in this corner is left alone.
  if (!pane || !fRightGadget || pane->GetTopRightGadget() != fRightGadget) return;
  // The gadget fills the corner beside the header and above the vertical scroll bar, so it needs
  // both of them. Its height follows the header's.
  if (IsHeaderVisible() && IsColumnScrollBarVisible()) {
    fRightGadget->ResizeTo(fRightGadget->GetWidth(), GetHeaderHeight(false), true);
    pane->ShowTopRightGadget(true, true);
  } else {
    pane->ShowTopRightGadget(false, true);
  }
}

// -- drawing --

void VGridView::DrawBodyBackground(VPainter* painter, VRegion*, VCellScrolledView*, SInt32 left,
                                   SInt32 top, SInt32 width, SInt32 height, SInt16, bool) {
  // With fNoErase set, what lies under the cells stays. The header background below does not look
  // at this flag.
  if (!painter || fNoErase) return;
  painter->SetBackColor(0);
  painter->EraseRectCoords(left, top, width, height);
}

void VGridView::DrawColumnHeaderBackground(VPainter* painter, VRegion*, VCellScrolledView*,
                                           SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                                           SInt16, bool) {
  if (!painter) return;
  painter->SetBackColor(0);
  painter->EraseRectCoords(left, top, width, height);
}

// Selected cells take the look's colour and ignore rgb; without a painter there is no look to ask
// and the answer is 0. For other cells a negative rgb means no colour of their own and gives
// white.
SInt32 VGridView::GetCellBackColor(VPainter* painter, bool selected, SInt32 rgb) {
  if (selected) {
    const bool late = VSystem::GetSystemVersion() >= kSystem103;
    return painter ? painter->GetLookColor(late ? kSelectedBackColor103 : kSelectedBackColor) : 0;
  }
  return rgb < 0 ? kGridColorWhite : rgb;
}

SInt32 VGridView::GetCellTextColor(VPainter* painter, bool selected, SInt32 rgb) {
  if (selected) {
    const bool late = VSystem::GetSystemVersion() >= kSystem103;
    return painter ? painter->GetLookColor(late ? kSelectedTextColor103 : kSelectedTextColor) : 0;
  }
  // A colour of the cell's own wins; a negative one means the look's text colour, or 0 without a
  // painter.
  if (rgb >= 0) return rgb;
  return painter ? painter->GetLookColor(kCellTextColor) : 0;
}

void VGridView::DrawCellLines(VPainter* painter, SInt32 left, SInt32 top, SInt32 width,
                              SInt32 height, bool horizontal, bool vertical) {
  if (!painter) return;
  // The lines lie on the cell's own last pixels: a cell at 10 with width 60 has its vertical line
  // at 69, not at 70, where the next cell starts.
  const SInt32 right = left + width - 1, bottom = top + height - 1;
  if (vertical) {
    painter->SetLineColorValue(fVerticalLineColor < 0 ? kDefaultLineColor : fVerticalLineColor);
    painter->DrawLine(right, top, right, bottom);
  }
  if (horizontal) {
    painter->SetLineColorValue(fHorizontalLineColor < 0 ? kDefaultLineColor : fHorizontalLineColor);
    painter->DrawLine(left, bottom, right, bottom);
  }
}

// -- alignment and texts --

SInt32 VGridView::GetOwnerDialect() const { return fOwner ? fOwnerDialect : 0; }

bool VGridView::IsOwnerRightToLeft() const {
  // Lines run right to left where both script flags of the owner's dialect
  // are set, as the text frames of forms decide it.
  const SInt32 dialect = GetOwnerDialect();
  return fOwner && VIntlMgr::GetDialectFlag(dialect) && VIntlMgr::GetDialectFlag2(dialect);
}

void VGridView::SetEditorsTextEncoding(SInt32 dialect) {
  for (SInt32 c = 1; c <= fColumnCount; ++c)
    if (VGridColumn* column = GetGridColumn(c))
      if (VFrameTextEdit* renderer = column->GetTextRenderer()) renderer->SetTextEncoding(dialect);
}

// Value kinds 2 to 7 go right whatever the script. Texts go right if the dialect's first script
// flag is set and the database does not hold texts left; IsOwnerRightToLeft, by contrast, wants
// both flags.
SInt32 VGridView::DefaultAlignment(SInt32 valueKind, SInt32 dialect) {
  if (valueKind >= 2 && valueKind <= 7) return kGridAlignRight;
  if (valueKind == kValueKindString) {
    // The database's text direction 2 keeps texts left-aligned on
    // right-to-left scripts, as it does for the texts of form objects.
    const bool right = VIntlMgr::GetDialectFlag(dialect) &&
                       DatabaseParameters().textDirection != kTextDirectionLeftAligned;
    return right ? kGridAlignRight : kGridAlignLeft;
  }
  return kGridAlignLeft;
}

// Sorts array types into the two alignments by type alone, without looking at script or dialect:
// numbers, dates and times right, the others left.
SInt32 VGridView::AlignmentClass(UInt8 arrayType) {
  return arrayType == kGridNumberColumn || arrayType == kGridDateColumn ||
                 arrayType == kGridTimeColumn
             ? kGridAlignRight
             : kGridAlignLeft;
}

// Replaces a string reference by the text it names, in place. A text without the ':' mark is left
// as it is, which also spares it the trip through a 255-byte Mac Roman string.
void VGridView::ResolveIndirectText(VString& text) {
  if (text.GetLength() == 0 || text.GetUniChar(1) != ':') return;
  Str255 bytes;
  text.ToPString(bytes, 255, kCharSetMacRoman);
  language::ResolveStringRef(bytes);
  text.FromPStringInCharSet(bytes, kCharSetMacRoman);
}

VIntlMgr* VGridView::RetainOwnerScriptContext() const { return nullptr; }
void VGridView::ReleaseScriptContext(VIntlMgr*) {}

// -- owned arrays --

void VGridView::AdoptSelectionArray(VGridVarData* data) {
  // Adopting the array already held must not delete it, or the view would keep a dangling pointer.
  if (data == fSelectionArray) return;
  delete fSelectionArray;
  fSelectionArray = data;
}

// The view takes ownership and deletes the slot's former array. Null empties the slot.
void VGridView::AdoptRowArray(RowArray which, VGridVarData* data) {
  VGridVarData*& slot = fRowArrays[which];
  if (data == slot) return;
  delete slot;
  slot = data;
}

// One answer, kNoRowValue, covers a missing array, a row without a value and an empty value, so
// callers can fall back on a default with a single test.
SInt32 VGridView::GetRowArrayValue(RowArray which, SInt32 row) const {
  VGridVarData* array = fRowArrays[which];
  if (!array) return kNoRowValue;
  std::unique_ptr<VValue> value(array->GetValue(row));
  if (!value || value->GetValueKind() == kValueKindEmpty) return kNoRowValue;
  return value->GetLong();
}

// Made on first need with one flag per column. From then on ResizeColumnFlags keeps its count in
// step with the columns.
void VGridView::MakeHeaderPressed() {
  if (!fHeaderPressed) fHeaderPressed = new VArrayBoolean(fColumnCount);
}

void VGridView::MakeDesignColumnFlags() {
  if (!fDesignColumnFlags) fDesignColumnFlags = new VArrayBoolean(fColumnCount);
}

// Called after fColumnCount has changed. Clearing is for a new set of columns, as after
// ReadFromStream, where old flags would say something about columns that are gone.
void VGridView::ResizeColumnFlags(bool clear) {
  for (VArrayBoolean* flags : {fHeaderPressed, fDesignColumnFlags}) {
    if (!flags) continue;
    flags->SetCount(fColumnCount, true);
    if (clear)
      for (SInt32 c = 1; c <= fColumnCount; ++c) flags->FromBoolean(false, c);
  }
}

// -- the settings stream --

SInt32 VGridView::WriteToStream(VStream* stream, OSType) const {
  stream->PutLong(fColumnCount);
  for (SInt32 c = 1; c <= fColumnCount; ++c) {
    const VGridColumn* column = GetGridColumn(c);
    if (!column) {
      // A column number without its record cannot be stored in place; a
      // default column keeps the count and the order.
      VGridColumn blank(-1);
      blank.WriteToStream(stream, 0);
      continue;
    }
    // Stores the column's own width, not the stretched one: a column of 50 shown 80 wide is
    // written as 50. The stretch depends on the size of the view and is worked out again after
    // reading.
    const SInt16 width = c == fStretchedColumn && fStretchedColumnWidth != -1
                             ? fStretchedColumnWidth
                             : column->GetWidth();
    column->WriteWithWidth(stream, width);
  }
  stream->PutWord(fDefaultHeight);
  // ReadFromStream does not apply this word but still reads it, so it has to stay here to keep the
  // later fields in place.
  stream->PutWord(GetHeaderHeight(false));
  stream->PutByte(fColumnHeaderShown ? 1 : 0);
  stream->PutByte(IsRowScrollBarVisible() ? 1 : 0);
  stream->PutByte(IsColumnScrollBarVisible() ? 1 : 0);
  stream->PutByte(fSortable ? 1 : 0);
  stream->PutWord(fSelectionMode);
  stream->PutByte(fMovableRows ? 1 : 0);
  fDefaultFont.WriteToStream(stream, 0);
  fDefaultColors.WriteToStream(stream, 0);
  for (const VGridVarData* array : fRowArrays) {
    VStr<31> name;
    // An empty slot still writes its empty name, because the reader expects one name per slot, in
    // slot order.
    StoredRowArrayName(array, name);
    name.WriteToStream(stream, 0);
  }
  stream->PutLong(fLockedColumns);
  stream->PutByte(fShowHorizontalLines ? 1 : 0);
  stream->PutByte(fShowVerticalLines ? 1 : 0);
  stream->PutLong(fHorizontalLineColor);
  stream->PutLong(fVerticalLineColor);
  // The puts above are not checked one by one; the stream's error at the end answers for them all.
  return stream->GetError();
}

// Replaces the columns and settings by the stored ones. The first error is kept, and each later
// field is then skipped and keeps its present value. What was read before the error stays applied.
SInt32 VGridView::ReadFromStream(VStream* stream, OSType) {
  RestoreStretchedColumn();
  SInt32 count = 0;
  SInt32 error = ReadGridLong(stream, &count);
  // Tested before the old columns are deleted, so a negative count leaves them in place.
  if (error == 0 && count < 0) error = kStreamEndOfDataErr;
  if (error == 0 && fColumnCount > 0) VCellView::DeleteColumns(1, fColumnCount, true, true);
  // Every column takes some tens of bytes: a count the stream cannot hold
  // is damage, never that many columns.
  if (error == 0 && SInt64(count) > SInt64(stream->GetSize()) - stream->GetPos())
    error = kStreamEndOfDataErr;
  SInt32 read = 0;
  for (SInt32 c = 1; error == 0 && c <= count; ++c) {
    auto* column = new VGridColumn(-1);
    error = column->ReadFromStream(stream, 0);
    // A column read without a header gets an empty one. This also holds for the column at which
    // reading failed, since it is still inserted below.
    if (!column->GetHeader()) column->SetHeader(new VGridHeader(column, nullptr));
    // The base class's insertion, not this class's: the latter would make a default column and
    // header and redo the layout for each column read.
    VCellView::InsertColumns(c, 1, false);
    fColumnRecords->SetAt(column, c);
    read = c;
  }
  ColumnRecordsChanged();
  (void)read;
  SInt16 rowHeight = 0, headerHeight = 0;
  UInt8 headerShown = 0, horizontalBar = 0, verticalBar = 0, sortable = 1, movable = 1;
  if (error == 0) error = ReadGridWord(stream, &rowHeight);
  if (error == 0) SetRowHeight(rowHeight, 0, true);
  // The stored header height is not applied: the look's holds.
  if (error == 0) error = ReadGridWord(stream, &headerHeight);
  if (error == 0) error = ReadGridByte(stream, &headerShown);
  if (error == 0) SetColumnHeaderShown(headerShown != 0, false);
  if (error == 0) error = ReadGridByte(stream, &horizontalBar);
  if (error == 0) SetRowPanesScrollBars(horizontalBar != 0, true);
  if (error == 0) error = ReadGridByte(stream, &verticalBar);
  if (error == 0) SetColumnPanesScrollBars(verticalBar != 0, true);
  if (error == 0) error = ReadGridByte(stream, &sortable);
  if (error == 0) fSortable = sortable != 0;
  if (error == 0) error = ReadGridWord(stream, &fSelectionMode);
  if (error == 0) error = ReadGridByte(stream, &movable);
  if (error == 0) fMovableRows = movable != 0;
  if (error == 0) error = fDefaultFont.ReadFromStream(stream, 0);
  if (error == 0) error = fDefaultColors.ReadFromStream(stream, 0);
  for (int which = 0; error == 0 && which < 3; ++which) {
    // Emptied before the name is read, so that an empty or unreadable name leaves no former array
    // behind.
    AdoptRowArray(RowArray(which), nullptr);
    VStr<31> name;
    error = ReadGridString(stream, name);
    if (error != 0 || name.GetLength() == 0) continue;
    AdoptRowArray(RowArray(which), RowArrayFromStoredName(name));
  }
  if (error == 0) error = ReadGridLong(stream, &fLockedColumns);
  UInt8 lines = 1;
  if (error == 0) error = ReadGridByte(stream, &lines);
  if (error == 0) fShowHorizontalLines = lines != 0;
  if (error == 0) error = ReadGridByte(stream, &lines);
  if (error == 0) fShowVerticalLines = lines != 0;
  if (error == 0) error = ReadGridLong(stream, &fHorizontalLineColor);
  if (error == 0) error = ReadGridLong(stream, &fVerticalLineColor);
  // From here on the steps also run after an error, because the columns may already have changed
  // and the flags, layout and gadget have to match them.
  ResizeColumnFlags(true);
  UpdateLayout(true);
  UpdateRowLayout(true);
  RefreshRightGadget();
  return error;
}
