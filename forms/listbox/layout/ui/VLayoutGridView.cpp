/*
 * Keeps the design-time grid of a list box: it writes and reads the grid as a run of chunks,
 * copies it from another view, carries out the column commands and draws the cells and headers.
 * Commands and copying insert and delete columns through fLayoutOwner, so that the owner can keep
 * its own per-column objects in step, while ReadChunks puts columns straight into the grid. Two
 * visibilities live side by side: the designed one in each column's record and the displayed one
 * in the cell view, joined by fShowHiddenColumns. ReadChunks and CopySettingsFrom replace the
 * columns and must end in FinishColumns, which brings displayed visibility, flags and layout into
 * line. WriteChunks and ReadChunks have to agree on field order and chunk order.
 */
#include "forms/listbox/layout/ui/VLayoutGridView.h"

#include <algorithm>
#include <memory>

#include "forms/layout/IFFFile.h"
#include "forms/listbox/VGridData.h"
#include "forms/listbox/VGridVarData.h"
#include "forms/listbox/ui/GridChunkFields.h"
#include "forms/listbox/ui/GridDefaults.h"
#include "forms/listbox/ui/VGridColumn.h"
#include "forms/listbox/ui/VGridFormat.h"
#include "forms/listbox/ui/VGridHeader.h"
#include "framework/core/VScalarArrays.h"
#include "framework/system/VEngine.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VPainter.h"
#include "platform/Endian.h"

namespace {

using namespace gridchunk;

// The ids are held signed because IFFNextChunk answers either an id or a negative error in one
// SInt32. The leading 'G' (0x47) leaves the sign bit clear, so the reader's test id < 0 cannot
// mistake an id for an error.
constexpr SInt32 kGridChunkId = SInt32(MakeOSType("GRID"));
constexpr SInt32 kFontChunkId = SInt32(MakeOSType("GFON"));
constexpr SInt32 kColorChunkId = SInt32(MakeOSType("GCLR"));
constexpr SInt32 kHeaderChunkId = SInt32(MakeOSType("GHDR"));
constexpr SInt32 kFormatChunkId = SInt32(MakeOSType("GFOR"));
constexpr SInt32 kArrayChunkId = SInt32(MakeOSType("GVDT"));
constexpr SInt32 kColumnChunkId = SInt32(MakeOSType("GCLM"));

// The fewest bytes a column takes in the group: a 'GCLM' header and its
// fields up to the enterable flag (an empty name). A column count the rest
// of the group cannot hold is damage, never that many columns.
constexpr SInt64 kSmallestColumnBytes = 8 + 4 + 1 + 2 + 2 + 2 + 1 + 1;
// The colours a read colour chunk starts from.
constexpr SInt32 kUnreadColor = -2;
constexpr SInt32 kFirstCommand = VLayoutGridView::kCommandFirst;
// The painter's solid line pattern, which the cells' grid lines take.
constexpr SInt32 kSolidPattern = 5;
// The deletion order of the commands (100, 101, 103, 102, 104).
constexpr int kCommandDeletionOrder[5] = {0, 1, 3, 2, 4};

}  // namespace

// -- the owner's empty answers --

VLayoutGridViewOwner::~VLayoutGridViewOwner() = default;
void VLayoutGridViewOwner::InsertGridColumns(SInt32, SInt32) {}
void VLayoutGridViewOwner::DeleteGridColumns(SInt32, SInt32) {}
// 0 is also the value that marks a column without a method, so an owner that keeps this answer
// gives copied columns none.
SInt16 VLayoutGridViewOwner::NewGridColumnMethodId(SInt32) { return 0; }
void VLayoutGridViewOwner::SetGridColumnMethodId(SInt32, SInt16) {}
void VLayoutGridViewOwner::InvalidateGridRect(const VRect&) {}
// Leaves the rectangle as passed in; GetVisibleRect has made it empty at 0, 0 beforehand.
void VLayoutGridViewOwner::GetGridVisibleRect(VRect&) {}

// -- construction --

VLayoutGridView::VLayoutGridView(VView* parent, VLayoutGridViewOwner* owner)
    : VGridView(parent, nullptr), fLayoutOwner(owner) {
  // The draw methods look up pressed headers and selected columns in these two arrays.
  MakeHeaderPressed();
  MakeDesignColumnFlags();
}

// The view owns the auxiliary object and the commands. Empty slots need no test, since deleting
// null does nothing.
VLayoutGridView::~VLayoutGridView() {
  delete fAuxiliaryObject;
  fAuxiliaryObject = nullptr;
  for (int index : kCommandDeletionOrder) {
    delete fDesignCommands[index];
    fDesignCommands[index] = nullptr;
  }
}

// Takes ownership of the object; null just drops the present one. Adopting the object already held
// must change nothing, or the delete would free what is about to be stored.
void VLayoutGridView::AdoptAuxiliaryObject(VObject* object) {
  if (object == fAuxiliaryObject) return;
  delete fAuxiliaryObject;
  fAuxiliaryObject = object;
}

// Ownership passes with the call whatever the number: a command outside the range is deleted at
// once, so the caller must not use it afterwards. Inside the range the slot is the distance from
// the first command, so 103 goes to slot 3.
void VLayoutGridView::AdoptCommand(SInt32 number, VCommand* command) {
  if (number < kCommandFirst || number > kCommandLast) {
    delete command;
    return;
  }
  VCommand*& slot = fDesignCommands[number - kFirstCommand];
  if (slot == command) return;
  delete slot;
  slot = command;
}

// Null means either a number out of range or a slot never filled. The view keeps ownership of what
// it answers.
VCommand* VLayoutGridView::GetCommand(SInt32 number) const {
  if (number < kCommandFirst || number > kCommandLast) return nullptr;
  return fDesignCommands[number - kFirstCommand];
}

bool VLayoutGridView::IsDesignView() const { return true; }

// -- writing --

SInt32 VLayoutGridView::WriteChunks(forms::IFFGroupContext* context) {
  // Each step runs only while the result is still good, so the first error skips all the rest and
  // is the one returned. The fields carry no tags: their order and widths are the format, and a
  // change here needs the same change in ReadChunks.
  SInt32 result = forms::IFFPushChunk(context, kGridChunkId, forms::kIFFPendingSize);
  if (result == forms::kIFFOk) result = PutChunkLong(context, fColumnCount);
  if (result == forms::kIFFOk) result = PutChunkWord(context, fDefaultHeight);
  // ReadChunks takes this word but does not apply it; it must stay so that the fields behind it
  // keep their places.
  if (result == forms::kIFFOk) result = PutChunkWord(context, GetHeaderHeight(false));
  // The list order is the stored order: header shown, then the row panes' bar, which is read back
  // as the horizontal one, then the column panes' bar as the vertical one.
  for (bool flag : {fColumnHeaderShown, IsRowScrollBarVisible(), IsColumnScrollBarVisible()})
    if (result == forms::kIFFOk) result = PutChunkByte(context, flag ? 1 : 0);
  // A filler byte, which the reader takes and ignores.
  if (result == forms::kIFFOk) result = PutChunkByte(context, 0);
  if (result == forms::kIFFOk) result = PutChunkByte(context, IsSortable() ? 1 : 0);
  if (result == forms::kIFFOk) result = PutChunkWord(context, GetSelectionMode());
  if (result == forms::kIFFOk) result = PutChunkByte(context, GetHorizontalLines() ? 1 : 0);
  if (result == forms::kIFFOk) result = PutChunkByte(context, GetVerticalLines() ? 1 : 0);
  if (result == forms::kIFFOk) result = PutChunkLong(context, GetHorizontalLineColor());
  if (result == forms::kIFFOk) result = PutChunkLong(context, GetVerticalLineColor());
  if (result == forms::kIFFOk) result = PutChunkByte(context, HasMovableRows() ? 1 : 0);
  // Three names are written in every case, also for arrays that are not there, because the reader
  // takes three without a count.
  for (int which = 0; which < 3 && result == forms::kIFFOk; ++which) {
    VStr<31> name;
    StoredRowArrayName(GetRowArray(RowArray(which)), name);
    result = forms::IFFWriteString(context, name);
  }
  if (result == forms::kIFFOk) result = PutChunkLong(context, GetLockedColumns());
  // Announces the default font and colour chunks written next. With any other value ReadChunks
  // would skip its style step and take those two chunks for parts of the first column.
  if (result == forms::kIFFOk) result = PutChunkByte(context, 1);
  // The chunk is closed here, so the styles and columns that follow stand beside 'GRID', not
  // inside it.
  if (result == forms::kIFFOk) result = forms::IFFPopChunk(context);

  if (result == forms::kIFFOk) result = GetDefaultFont().WriteChunk(context);
  if (result == forms::kIFFOk) result = GetDefaultColors().WriteChunk(context);

  // A column's chunks go out as header font, header, cell font, format, colours, array if there is
  // one, and the column itself last. Header font and cell font share the id 'GFON', and the reader
  // tells them apart only by their place before or after 'GHDR'. 'GCLM' must close the set, since
  // reading it is what builds the column from the parts gathered so far.
  for (SInt32 c = 1; c <= fColumnCount && result == forms::kIFFOk; ++c) {
    const VGridColumn* stored = GetGridColumn(c);
    // A column number without its record cannot be stored in place; a
    // default column keeps the count and the order.
    std::unique_ptr<VGridColumn> blank;
    if (!stored) {
      blank = std::make_unique<VGridColumn>(-1);
      blank->SetHeader(new VGridHeader(blank.get(), nullptr));
      // The blank owns the record only until the end of this pass, which covers every use of
      // stored.
      stored = blank.get();
    }
    const VGridHeader* header = stored->GetHeader();
    VGridFont headerFont;
    // A header without a font of its own is written with the program's default, so that the stored
    // column always has a header font.
    headerFont.CopyFrom(header && header->GetFont() ? *header->GetFont() : DefaultHeaderFont(),
                        kGridFontAll);
    result = headerFont.WriteChunk(context);
    if (result == forms::kIFFOk) {
      if (header) {
        result = header->WriteChunk(context);
      } else {
        // 'GHDR' is written even without a header, because ReadChunks answers a column that lacks
        // one with kIFFDamaged.
        const VGridHeader none(nullptr, nullptr);
        result = none.WriteChunk(context);
      }
    }
    VGridFont cellFont;
    // The effective font and format are stored, and reading sets them with all fields as the
    // column's own.
    cellFont.CopyFrom(stored->GetEffectiveFont(), kGridFontAll);
    if (result == forms::kIFFOk) result = cellFont.WriteChunk(context);
    VGridFormat format;
    format.CopyFrom(stored->GetEffectiveFormat(), kGridFormatAll);
    if (result == forms::kIFFOk) result = format.WriteChunk(context);
    if (result == forms::kIFFOk) result = stored->GetColors().WriteChunk(context);
    if (result == forms::kIFFOk && stored->GetData())
      result = stored->GetData()->WriteChunk(context);
    // The stretched column is stored with the width the user gave it.
    const SInt16 width = c == GetStretchedColumn() && GetStretchedColumnWidth() != -1
                             ? GetStretchedColumnWidth()
                             : stored->GetWidth();
    // A column the user set to 80 that is now stretched to 200 is written as 80. A kept width of
    // -1 means there is none, and the current width is taken.
    if (result == forms::kIFFOk) result = stored->WriteChunk(context, width);
  }
  return result;
}

// -- reading --

SInt32 VLayoutGridView::ReadChunks(forms::Layout*, forms::IFFGroupContext* context) {
  // The context must already stand in the body of 'GRID', at the column count. The old columns are
  // removed without telling fLayoutOwner, so the caller has to match the owner's per-column
  // objects to the columns afterwards.
  RestoreStretchedColumn();
  if (fColumnCount > 0) VGridView::DeleteColumns(1, fColumnCount, true, true);

  SInt32 count = 0;
  SInt32 result = TakeChunkLong(context, &count);
  // The count is checked against what the rest of the group can hold
  // before any column is made.
  const SInt64 groupLeft = SInt64(context->bound) - context->position;
  // The smallest column takes 21 bytes, so a count of 10 needs at least 210 left in the group. The
  // product is formed in 64 bits because a damaged count of 300,000,000 would give 6,300,000,000
  // and overflow 32. The check is generous, as the bytes left also include the rest of 'GRID' and
  // the style chunks.
  if (result == forms::kIFFOk && (count < 0 || SInt64(count) * kSmallestColumnBytes > groupLeft))
    result = forms::kIFFDamaged;
  SInt16 rowHeight = 0, headerHeight = 0;
  UInt8 headerShown = 0, horizontalBar = 0, verticalBar = 0, reserved = 0, flag = 0;
  if (result == forms::kIFFOk) result = TakeChunkWord(context, &rowHeight);
  // Settings are applied as they are read, so a run that breaks off later leaves the earlier ones
  // in force.
  if (result == forms::kIFFOk) SetRowHeight(rowHeight, 0, false);
  // The stored header height is not applied: the look's holds.
  if (result == forms::kIFFOk) result = TakeChunkWord(context, &headerHeight);
  if (result == forms::kIFFOk) result = TakeChunkByte(context, &headerShown);
  if (result == forms::kIFFOk) SetColumnHeaderShown(headerShown != 0, false);
  if (result == forms::kIFFOk) result = TakeChunkByte(context, &horizontalBar);
  if (result == forms::kIFFOk) SetRowPanesScrollBars(horizontalBar != 0, true);
  if (result == forms::kIFFOk) result = TakeChunkByte(context, &verticalBar);
  if (result == forms::kIFFOk) SetColumnPanesScrollBars(verticalBar != 0, true);
  if (result == forms::kIFFOk) result = TakeChunkByte(context, &reserved);
  if (result == forms::kIFFOk) result = TakeChunkByte(context, &flag);
  if (result == forms::kIFFOk) SetSortable(flag != 0);
  SInt16 selectionMode = GetSelectionMode();
  if (result == forms::kIFFOk) result = TakeChunkWord(context, &selectionMode);
  if (result == forms::kIFFOk) SetSelectionMode(selectionMode);
  if (result == forms::kIFFOk) result = TakeChunkByte(context, &flag);
  if (result == forms::kIFFOk) SetHorizontalLines(flag != 0);
  if (result == forms::kIFFOk) result = TakeChunkByte(context, &flag);
  if (result == forms::kIFFOk) SetVerticalLines(flag != 0);
  SInt32 color = 0;
  if (result == forms::kIFFOk) result = TakeChunkLong(context, &color);
  if (result == forms::kIFFOk) SetHorizontalLineColor(color);
  if (result == forms::kIFFOk) result = TakeChunkLong(context, &color);
  if (result == forms::kIFFOk) SetVerticalLineColor(color);
  // From here on the body may end early. Each group is read only while bytes remain, and a setting
  // whose bytes are absent is not set.
  bool movablePresent = false;
  if (result == forms::kIFFOk && ChunkHoldsMore(context)) {
    result = TakeChunkByte(context, &flag);
    if (result == forms::kIFFOk) {
      SetMovableRows(flag != 0);
      movablePresent = true;
    }
  }
  if (result == forms::kIFFOk && movablePresent && ChunkHoldsMore(context)) {
    for (int which = 0; which < 3 && result == forms::kIFFOk; ++which) {
      VStr<31> name;
      result = forms::IFFReadString(context, name);
      if (result == forms::kIFFOk) AdoptRowArray(RowArray(which), RowArrayFromStoredName(name));
    }
  }
  // The limit is the announced count, since the columns themselves are made further down. With a
  // count of 3, a stored 5 becomes 3 and a stored -1 becomes 0. The clamp needs a count that is
  // not negative, which the check above ensures.
  if (result == forms::kIFFOk && ChunkHoldsMore(context)) {
    SInt32 locked = 0;
    result = TakeChunkLong(context, &locked);
    // Never more locked columns than there are columns.
    if (result == forms::kIFFOk) SetLockedColumns(std::clamp<SInt32>(locked, 0, count));
  }
  UInt8 stylesFollow = 0;
  if (result == forms::kIFFOk && ChunkHoldsMore(context))
    result = TakeChunkByte(context, &stylesFollow);

  // Done whatever the result, so that a run without a stored font, or a failed one, ends with the
  // program's default and not with the font the view had before.
  GetDefaultFont().CopyFrom(DefaultCellFont(), kGridFontAll);
  if (result == forms::kIFFOk && stylesFollow == 1) {
    // One value carries both answers: a chunk id, or a negative error. The end of the group
    // becomes kIFFDamaged because the flag promised the chunks. A chunk of another kind found in
    // this place is passed over.
    SInt32 id = forms::IFFNextChunk(context);
    if (id == kFontChunkId) {
      result = GetDefaultFont().ReadChunk(context);
    } else if (id < 0) {
      result = id == forms::kIFFEndOfContext ? forms::kIFFDamaged : id;
    }
    if (result == forms::kIFFOk) {
      id = forms::IFFNextChunk(context);
      if (id == kColorChunkId) {
        result = GetDefaultColors().ReadChunk(context);
      } else if (id < 0) {
        result = id == forms::kIFFEndOfContext ? forms::kIFFDamaged : id;
      }
    }
  }

  // The pending parts of the next column, and its header.
  std::unique_ptr<VGridFont> font;
  std::unique_ptr<VGridFormat> format;
  std::unique_ptr<VGridColor> colors;
  std::unique_ptr<VGridVarData> array;
  std::unique_ptr<VGridHeader> header;
  SInt32 columnsRead = 0;
  // Parts wait in the pointers above until a 'GCLM' uses them. In the run GFON, GHDR, GFON, GFOR,
  // GCLR, GCLM the first font goes to the header as soon as 'GHDR' is read, and the second waits
  // for the column. Unknown chunks are passed over, and the loop stops at the announced count, so
  // it leaves later chunks of the group unread.
  while (result == forms::kIFFOk && columnsRead < count) {
    const SInt32 id = forms::IFFNextChunk(context);
    if (id < 0) {
      // The group ended before the announced columns: damage.
      result = id == forms::kIFFEndOfContext ? forms::kIFFDamaged : id;
    } else if (id == kFontChunkId) {
      font = std::make_unique<VGridFont>();
      result = font->ReadChunk(context);
    } else if (id == kFormatChunkId) {
      format = std::make_unique<VGridFormat>();
      result = format->ReadChunk(context);
    } else if (id == kColorChunkId) {
      colors = std::make_unique<VGridColor>();
      colors->SetColors(kUnreadColor, kUnreadColor);
      result = colors->ReadChunk(context);
    } else if (id == kArrayChunkId) {
      array = std::make_unique<VGridVarData>();
      array->SetArrayScope(10);
      array->SetArrayType(kGridStringColumn);
      result = array->ReadChunk(context);
    } else if (id == kHeaderChunkId) {
      header = std::make_unique<VGridHeader>(nullptr, nullptr);
      result = header->ReadChunk(context);
      if (result == forms::kIFFOk && font) header->SetFont(*font, kGridFontAll);
      // Without this reset a column stored without a cell font would take its header's font.
      font.reset();
    } else if (id == kColumnChunkId) {
      // Every column takes a header of its own: a 'GCLM' with none before
      // it (or after the previous column took it) is damage.
      if (!header) {
        result = forms::kIFFDamaged;
        break;
      }
      auto column = std::make_unique<VGridColumn>(-1);
      result = column->ReadChunk(context);
      // The half-read column is freed on leaving; the columns finished before it stay in the grid.
      if (result != forms::kIFFOk) break;
      if (font) column->SetFont(*font, kGridFontAll);
      if (format) column->SetFormat(*format, kGridFormatAll);
      if (colors)
        column->GetColors().SetColors(colors->GetEvenRowColor(), colors->GetOddRowColor());
      if (array) column->AdoptData(array.release());
      // The link back to the column is set while both are still held here. The header then belongs
      // to the column, and the plain pointer stays valid when the column passes to the records.
      header->SetColumn(column.get());
      column->SetHeader(header.release());
      // The font, format and colours were copied, so they must be cleared or the next column would
      // inherit them. The array and header pointers are already empty through release().
      font.reset();
      format.reset();
      colors.reset();
      ++columnsRead;
      // Positions count from 1, so columnsRead is raised first: the first column goes in at 1, the
      // next at 2, each behind the last. The cell view's own insert is called by name, and the
      // record just read is then stored at that position.
      VCellView::InsertColumns(columnsRead, 1, false);
      fColumnRecords->SetAt(column.release(), columnsRead);
      ColumnRecordsChanged();
    }
  }
  // Runs after an error too, so that the columns read before the damage are laid out properly.
  FinishColumns();
  return result;
}

// Needed after the whole set of columns was replaced. It calls the cell view's SetColumnVisible by
// name, because this class's override would write the displayed state into the record and lose the
// designed one. Visibility is settled before the layout is worked out from it.
void VLayoutGridView::FinishColumns() {
  // What the columns' designed visibility hides shows only while hidden
  // columns are shown.
  for (SInt32 c = 1; c <= fColumnCount; ++c)
    if (VGridColumn* column = GetGridColumn(c); column && !column->IsDesignVisible())
      VCellView::SetColumnVisible(c, fShowHiddenColumns != 0, false);
  ResizeColumnFlags(true);
  UpdateLayout(true);
  UpdateRowLayout(true);
  RefreshRightGadget();
}

// -- copying a design view --

void VLayoutGridView::CopySettingsFrom(VLayoutGridView* source) {
  // Copying a view onto itself would delete the very columns it is about to copy.
  if (!source || source == this) return;
  SetHorizontalLines(source->GetHorizontalLines());
  SetVerticalLines(source->GetVerticalLines());
  SetHorizontalLineColor(source->GetHorizontalLineColor());
  SetVerticalLineColor(source->GetVerticalLineColor());
  SetSortable(source->IsSortable());
  SetMovableRows(source->HasMovableRows());
  SetLockedColumns(source->GetLockedColumns());
  SetRowHeight(source->fDefaultHeight, 0, false);
  SetColumnHeaderShown(source->fColumnHeaderShown, false);
  SetRowPanesScrollBars(source->IsRowScrollBarVisible(), true);
  SetColumnPanesScrollBars(source->IsColumnScrollBarVisible(), true);
  // Without an owner only the settings and row arrays are copied, and the present columns stay.
  if (fLayoutOwner) {
    RestoreStretchedColumn();
    if (fColumnCount > 0) VGridView::DeleteColumns(1, fColumnCount, true, true);
    const SInt32 count = source->GetColumnCount();
    if (count > 0) fLayoutOwner->InsertGridColumns(1, count);
    // The copies take the widths the user gave, not the source's stretch.
    RestoreStretchedColumn();
    // The owner may have inserted fewer columns than asked, or none, so both counts limit the
    // loop.
    for (SInt32 c = 1; c <= std::min(count, fColumnCount); ++c) {
      VGridColumn* copy = GetGridColumn(c);
      const VGridColumn* original = source->GetGridColumn(c);
      if (!copy || !original) continue;
      copy->CopyFrom(*original);
      // CopyFrom brought over the source's current width, which for its stretched column is not
      // the one the user gave.
      if (c == source->GetStretchedColumn() && source->GetStretchedColumnWidth() != -1)
        copy->SetWidth(source->GetStretchedColumnWidth());
      // A copy must not share the original's method, so it gets the id the owner answers. The id
      // goes to the record and to the owner alike, because the list box refreshes its columns from
      // the owner's sub-objects before writing and would otherwise undo it.
      if (original->GetMethodId() != 0) {
        const SInt16 id = fLayoutOwner->NewGridColumnMethodId(c);
        copy->SetMethodId(id);
        fLayoutOwner->SetGridColumnMethodId(c, id);
      }
    }
  }
  // Each array is copied, so the two views never own the same one. A missing array in the source
  // clears the one here.
  for (int which = 0; which < 3; ++which) {
    const VGridVarData* original = source->GetRowArray(RowArray(which));
    AdoptRowArray(RowArray(which), original ? new VGridVarData(*original) : nullptr);
  }
  FinishColumns();
}

// -- designed and displayed visibility --

void VLayoutGridView::SetColumnVisible(SInt32 column, bool visible) {
  // Column 0 stands for all columns.
  const SInt32 first = column == 0 ? 1 : column;
  const SInt32 last = column == 0 ? fColumnCount : column;
  for (SInt32 c = first; c <= last; ++c) {
    VGridColumn* record = GetGridColumn(c);
    if (!record) continue;
    record->SetDesignVisible(visible);
    // While hidden columns are being shown, only the record changes: a column hidden now stays on
    // screen until SetShowHiddenColumns turns the showing off.
    if (!fShowHiddenColumns) VCellView::SetColumnVisible(c, visible, false);
  }
  UpdateLayout(true);
}

// Answers the designed visibility, so a hidden column that is currently displayed still gives
// false, as does a number without a record.
bool VLayoutGridView::GetColumnVisible(SInt32 column) {
  const VGridColumn* record = GetGridColumn(column);
  return record != nullptr && record->IsDesignVisible();
}

SInt32 VLayoutGridView::GetLastVisibleColumn() {
  // With hidden columns shown, even a last column designed hidden counts.
  return fShowHiddenColumns ? fColumnCount : VGridView::GetLastVisibleColumn();
}

// Null switches to the opposite state; otherwise the given value is taken. Only columns designed
// hidden are touched, and through the cell view's setter, so their records keep the design.
void VLayoutGridView::SetShowHiddenColumns(const UInt8* value) {
  fShowHiddenColumns = value ? *value : UInt8(fShowHiddenColumns ? 0 : 1);
  for (SInt32 c = 1; c <= fColumnCount; ++c)
    if (VGridColumn* record = GetGridColumn(c); record && !record->IsDesignVisible())
      VCellView::SetColumnVisible(c, fShowHiddenColumns != 0, false);
  UpdateLayout(true);
}

// -- the design commands --

SInt32 VLayoutGridView::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  // Insert, duplicate and delete all work on this column. They answer 1 even without an owner, so
  // the base class sees only messages that are not design commands.
  const SInt32 target = GetTargetColumn();
  switch (message) {
    case kCommandInsertColumn:
      if (fLayoutOwner) fLayoutOwner->InsertGridColumns(target, 1);
      return 1;
    case kCommandDuplicateColumn: {
      if (!fLayoutOwner) return 1;
      // The new column takes the target's number and pushes the original one up: duplicating
      // column 2 leaves the copy at 2 and the original at 3.
      fLayoutOwner->InsertGridColumns(target, 1);
      // The copy takes the width the user gave, not the stretch.
      RestoreStretchedColumn();
      VGridColumn* copy = GetGridColumn(target);
      const VGridColumn* original = GetGridColumn(target + 1);
      // If a record or header is missing, the inserted column stays as the owner made it.
      if (copy && original && copy->GetHeader() && original->GetHeader()) {
        copy->CopyFrom(*original);
        if (original->GetMethodId() != 0) {
          // The id is asked for with the original's new number and set under the copy's, in the
          // example 3 and then 2.
          const SInt16 id = fLayoutOwner->NewGridColumnMethodId(target + 1);
          copy->SetMethodId(id);
          fLayoutOwner->SetGridColumnMethodId(target, id);
        }
      }
      UpdateLayout(true);
      return 1;
    }
    case kCommandDeleteColumn:
      if (fLayoutOwner) fLayoutOwner->DeleteGridColumns(target, 1);
      return 1;
    case kCommandShowHiddenColumns: SetShowHiddenColumns(nullptr); return 1;
    default: return VGridView::HandleMessage(sender, message, param);
  }
}

// -- idle, invalidation and the visible rectangle --

void VLayoutGridView::IdleTree(bool) {
  // Turns a pending redraw into one invalidation; clearing the pending actions keeps the next idle
  // call from repeating it.
  if ((GetPendingActions() & kPendingRedraw) != 0) {
    Invalidate(2);
    SetPendingActions(0);
  }
}

// The shape's bounds count from the view's corner; InvalidateOwnerRect moves them into the owner's
// coordinates.
void VLayoutGridView::InvalidateShape(VShape* shape) {
  if (!shape) return;
  VRect bounds(shape->GetLeft(), shape->GetTop(), shape->GetWidth(), shape->GetHeight());
  InvalidateOwnerRect(bounds);
}

// Shifts the caller's rectangle in place: with the view at 100, 50 a rectangle at 10, 5 becomes
// 110, 55. Without an owner it stays unchanged and nothing is invalidated.
void VLayoutGridView::InvalidateOwnerRect(VRect& rect) {
  if (!fLayoutOwner) return;
  rect.SetPosition(rect.GetLeft() + GetLeft(), rect.GetTop() + GetTop());
  fLayoutOwner->InvalidateGridRect(rect);
}

// Starts from an empty rectangle, which remains the answer when there is no owner or the owner
// does not fill it.
void VLayoutGridView::GetVisibleRect(VRect& out) {
  out.SetPosition(0, 0);
  out.SetSize(0, 0);
  if (fLayoutOwner) fLayoutOwner->GetGridVisibleRect(out);
}

// -- drawing and clicks --

void VLayoutGridView::ClickBody(VCellScrolledView*, SInt32, SInt32, VClic*) {}
// Both click handlers are empty, so a click that reaches them neither selects a cell nor presses a
// header.
void VLayoutGridView::ClickColumnHeader(VCellScrolledView*, SInt32, SInt32, VClic*) {}

// The state flags passed in are ignored: whether a cell looks selected depends on its column's
// design flag alone, so a selected column is marked in every row drawn.
void VLayoutGridView::DrawBodyCell(VPainter* painter, VRegion*, VCellScrolledView*, SInt32 column,
                                   SInt32 row, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                                   bool, SInt16, bool) {
  if (!painter) return;
  VGridColumn* record = GetGridColumn(column);
  if (!record) return;
  painter->SetLinePattern(kSolidPattern);
  const VArrayBoolean* flags = GetDesignColumnFlags();
  // The array can be missing or shorter than the column number; the cell is then drawn unselected.
  const bool selected = flags && column <= flags->GetCount() && flags->GetBoolean(column);
  record->DrawCell(this, painter, column, row, left, top, width, height, selected);
}

void VLayoutGridView::DrawColumnHeaderCell(VPainter* painter, VRegion*, VCellScrolledView*,
                                           SInt32 column, SInt32 left, SInt32 top, SInt32 width,
                                           SInt32 height, SInt16, bool) {
  if (!painter) return;
  VGridHeader* header = GetGridHeader(column);
  if (!header) return;
  painter->SetLinePattern(kSolidPattern);
  const VArrayBoolean* pressed = GetHeaderPressed();
  // The same guard as for the cells: a header beyond the array is drawn as not pressed.
  const bool isPressed = pressed && column <= pressed->GetCount() && pressed->GetBoolean(column);
  header->Draw(this, painter, column, left, top, width, height, isPressed, true, true);
}
