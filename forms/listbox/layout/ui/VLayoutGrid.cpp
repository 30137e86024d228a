/*
 * Keeps a list box of the layout model as a grid view, which holds the columns and settings, and a
 * child list of sub-objects addressed by column number. Inserting and deleting columns changes
 * both sides, and subObjectColumns counts the columns that have sub-objects. Loading from the
 * layout stream or a compact item fills the view first and makes the sub-objects from its column
 * count. Saving to the stream first copies the method ids from the sub-objects to the view. The
 * run-time record combines the view's settings block with the object's own fields.
 */
#include "forms/listbox/layout/ui/VLayoutGrid.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "forms/layout/IFFFile.h"
#include "forms/layout/LayoutObjectIFF.h"
#include "forms/layout/LayoutStream.h"
#include "forms/listbox/layout/ui/VGridSubObject.h"
#include "forms/listbox/ui/GridDefaults.h"
#include "forms/listbox/ui/VGridFont.h"
#include "forms/listbox/ui/VGridFormat.h"
#include "forms/runtime/FormRecords.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/StringLists.h"
#include "framework/system/StyleSheets.h"
#include "framework/system/VHandleStream.h"
#include "framework/system/VPtrStream.h"
#include "framework/ui/views/VDragDropProperties.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace forms {

namespace {

// The string list of the boolean texts of new list box columns.
constexpr SInt16 kBooleanTextList = 9003;
// Boolean display 2: a check box.
constexpr UInt8 kCheckBoxDisplay = 2;
// The compact item's longest names.
constexpr UInt8 kCompactNameLimit = 31;

// The justification codes of the editor's defaults and the alignments they
// give; every other code leaves the alignment at the value's own.
SInt32 AlignmentOfJustification(SInt16 justification) {
  switch (justification) {
    case 8: return kGridAlignLeft;
    case 9: return kGridAlignRight;
    case 11: return kGridAlignCentre;
    default: return kGridAlignDefault;
  }
}

VGridSubObject* AsSubObject(LayoutObject* o) {
  // The static_cast relies on every VarObject that answers true to IsListBoxPart being a
  // VGridSubObject. A null object gives null, as dynamic_cast passes null through.
  auto* variable = dynamic_cast<VarObject*>(o);
  return variable != nullptr && variable->IsListBoxPart() ? static_cast<VGridSubObject*>(variable)
                                                          : nullptr;
}

}  // namespace

// ---- Construction.

VLayoutGrid::VLayoutGrid(Layout* layout) : VLayoutFrame(layout) {
  // A process without the framework gets a list box without a view, which
  // reads no stream (see ReadFromIFF).
  if (Framework().memoryMgr != nullptr) {
    gridView = new VLayoutGridView(nullptr, this);
    // Both pointers name the same view: the frame works with it and deletes it through view, while
    // gridView keeps its full type.
    view = gridView;
    gridView->ResizeTo(0, 0, true);
  }
  // Only a form editor's list box sets the program-wide defaults, which
  // every running list box draws with: one the run-time reader makes (and
  // turns into its record at once) or one read to be looked at leaves them.
  if (layout != nullptr && layout->editorDefaults.editing) {
    SetDefaultFonts(layout);
    SetDefaultFormat();
  }
}

// Copies plain fields only; the copy's own view is made by Clone.
VLayoutGrid::VLayoutGrid(const VLayoutGrid& other)
    : VLayoutFrame(other), textEncoding(other.textEncoding) {
  draggable = other.draggable;
  droppable = other.droppable;
  methodId = other.methodId;
  eventMask = other.eventMask;
}

VLayoutGrid::~VLayoutGrid() {
  // Every sub-object goes; the view, with its columns, goes with the frame.
  for (LayoutObject* o = firstChild_; o != nullptr;) {
    // Taken before the delete, because the link is stored in the object itself.
    LayoutObject* next = o->GetNext();
    delete o;
    o = next;
  }
  firstChild_ = lastChild_ = nullptr;
}

UInt8 VLayoutGrid::GetRecordKind() const { return kListBoxObject; }

// ---- Children.

void VLayoutGrid::AppendChild(LayoutObject* child) {
  // The child has to be outside any list, as its old links are overwritten. From here on the list
  // box's destructor deletes it.
  child->SetPrevious(lastChild_);
  child->SetNext(nullptr);
  if (lastChild_ != nullptr)
    lastChild_->SetNext(child);
  else
    firstChild_ = child;
  lastChild_ = child;
}

// Only unlinks the child, which must be in this list; deleting it is left to the caller.
void VLayoutGrid::RemoveChild(LayoutObject* child) {
  LayoutObject* previous = child->GetPrevious();
  LayoutObject* next = child->GetNext();
  if (previous != nullptr)
    previous->SetNext(next);
  else
    firstChild_ = next;
  if (next != nullptr)
    next->SetPrevious(previous);
  else
    lastChild_ = previous;
  child->SetNext(nullptr);
  child->SetPrevious(nullptr);
}

void VLayoutGrid::AppendSubObjects(SInt32 column) {
  auto* columnPart = new VGridSubObjectColumn(GetLayout(), this, gridView, column);
  // The method id is read from the view, so the view must already hold the column when its
  // sub-objects are made.
  columnPart->methodId = gridView->GetColumnMethodId(column);
  AppendChild(columnPart);
  AppendChild(new VGridSubObjectHeader(GetLayout(), this, gridView, column));
}

// Inserts in the view first, then renumbers the existing sub-objects, then adds the new ones. With
// 3 columns, inserting 2 at position 2 turns sub-objects 2 and 3 into 4 and 5 and adds pairs for 2
// and 3. The new pairs go to the end of the child list, so child order is not column order and
// lookups have to compare the column index.
void VLayoutGrid::InsertColumns(SInt32 position, SInt32 count) {
  if (gridView == nullptr || GetLayout() == nullptr || position <= 0 || count <= 0) return;
  gridView->InsertColumns(position, count, false);
  // A position past the end means appending: position 9 with 3 columns becomes 4.
  position = std::min(position, subObjectColumns + 1);
  for (LayoutObject* o = firstChild_; o != nullptr; o = o->GetNext())
    if (VGridSubObject* part = AsSubObject(o);
        part != nullptr && part->GetColumnIndex() >= position)
      part->SetColumnIndex(part->GetColumnIndex() + count);
  // Has to follow the renumbering, which would otherwise shift the new sub-objects too.
  for (SInt32 i = 0; i < count; ++i) AppendSubObjects(position + i);
  subObjectColumns += count;
}

void VLayoutGrid::DeleteColumns(SInt32 position, SInt32 count) {
  if (gridView == nullptr || firstChild_ == nullptr || position > subObjectColumns) return;
  position = std::max<SInt32>(position, 1);
  // Cuts the count to the columns that exist: with 5 columns, deleting 5 from position 4 leaves a
  // count of 2, columns 4 and 5.
  count = std::min(count, subObjectColumns - position + 1);
  if (count <= 0) return;
  const SInt32 last = position + count - 1;
  for (LayoutObject* o = firstChild_; o != nullptr;) {
    LayoutObject* next = o->GetNext();
    if (VGridSubObject* part = AsSubObject(o)) {
      const SInt32 index = part->GetColumnIndex();
      // Both sub-objects of a deleted column fall in this range. Deleting columns 2 and 3 of 5
      // renumbers 4 and 5 to 2 and 3.
      if (index >= position && index <= last) {
        RemoveChild(o);
        delete o;
      } else if (index > last) {
        part->SetColumnIndex(index - count);
      }
    }
    o = next;
  }
  subObjectColumns -= count;
  gridView->DeleteColumns(position, count, true, false);
}

// Stores the id in the column's sub-object alone; WriteToIFF carries it to the view. An unknown
// column changes nothing.
void VLayoutGrid::SetColumnMethodId(SInt32 column, SInt16 id) {
  for (LayoutObject* o = firstChild_; o != nullptr; o = o->GetNext()) {
    VGridSubObject* part = AsSubObject(o);
    if (part != nullptr && part->GetListBoxPartKind() == kListBoxColumnPart &&
        part->GetColumnIndex() == column) {
      part->methodId = id;
      return;
    }
  }
}

SInt16 VLayoutGrid::NewColumnMethodId(SInt32) { return 0; }

void VLayoutGrid::RevealHiddenColumns() {
  if (gridView != nullptr) {
    const UInt8 show = 1;
    gridView->SetShowHiddenColumns(&show);
  }
  BumpFrameChangeCount(this);
}

// ---- The view's owner.

void VLayoutGrid::InsertGridColumns(SInt32 position, SInt32 count) {
  // The view asks its owner for new columns instead of adding them itself, so the sub-objects
  // change with it; InsertColumns then calls back into the view.
  InsertColumns(position, count);
}
void VLayoutGrid::DeleteGridColumns(SInt32 position, SInt32 count) {
  DeleteColumns(position, count);
}
SInt16 VLayoutGrid::NewGridColumnMethodId(SInt32 column) { return NewColumnMethodId(column); }
void VLayoutGrid::SetGridColumnMethodId(SInt32 column, SInt16 id) { SetColumnMethodId(column, id); }
void VLayoutGrid::InvalidateGridRect(const VRect& rect) { InvalidateLayoutRect(*this, rect); }
void VLayoutGrid::GetGridVisibleRect(VRect& out) { ClipRectToLayout(*this, &out); }

// ---- Defaults.

void VLayoutGrid::GetEditorDefaultFont(Layout* layout, VGridFont* out) {
  // A style sheet takes precedence over the layout's separate font settings, and the alignment
  // then stays at its default. With neither a layout nor a style sheet the result is font 1, size
  // 9, plain.
  SInt16 styleSheet = layout != nullptr ? layout->editorDefaults.styleSheet : SInt16(-1);
  SInt16 font = 1, size = 9, face = 0, justification = 0;
  if (styleSheet != -1) {
    Style style = 0;
    GetStyleSheetFont(styleSheet, &font, &size, &style);
    face = SInt16(style);
  } else if (layout != nullptr) {
    const LayoutEditorDefaults& d = layout->editorDefaults;
    font = d.font;
    size = d.size;
    face = d.face;
    justification = d.justification;
  }
  out->SetStyleSheetId(styleSheet);
  out->SetFontNumber(font);
  out->SetFontSize(size);
  out->SetFace(0);
  // The face is a set of bits: 5 gives bold and underline, without italic.
  out->SetBold((face & 1) != 0);
  out->SetItalic((face & 2) != 0);
  out->SetUnderline((face & 4) != 0);
  out->SetTextColor(0);
  out->SetAlignment(AlignmentOfJustification(justification));
}

void VLayoutGrid::SetDefaultFonts(Layout* layout) {
  VGridFont font;
  GetEditorDefaultFont(layout, &font);
  DefaultCellFont().CopyFrom(font, kGridFontAll);
  // The cell font is already copied, so the same object can be altered for headers. They take size
  // 11 and no style sheet, and share the rest.
  font.SetFontSize(11);
  font.SetStyleSheetId(-1);
  DefaultHeaderFont().CopyFrom(font, kGridFontAll);
}

void VLayoutGrid::SetDefaultFormat() {
  VGridFormat format;
  const VStr<1> empty;
  format.SetTextFormat(empty);
  format.SetNumberFormat(empty);
  format.SetDateFormat(1);
  format.SetTimeFormat(1);
  format.SetPictureFormat(1);
  format.SetCheckBoxTitle(empty);
  format.SetBooleanDisplay(kCheckBoxDisplay);
  Str255 text;
  // Item 1 is the false text and item 2 the true text. Each is copied out before the next fetch
  // reuses the buffer.
  GetIndStringText(text, kBooleanTextList, 1);
  VStr<255> falseText;
  falseText.FromPString(text);
  format.SetFalseText(falseText);
  GetIndStringText(text, kBooleanTextList, 2);
  VStr<255> trueText;
  trueText.FromPString(text);
  format.SetTrueText(trueText);
  DefaultCellFormat().CopyFrom(format, kGridFormatAll);
}

// ---- The layout stream.

SInt32 VLayoutGrid::ReadOwnFields(ChunkBodyReader& in) {
  // The body may end at several points between fields and still be accepted; fields not reached
  // keep their values. Once a mask length is present, though, the whole mask and the method id
  // must follow.
  if (!in.BytesWhileLeft({&draggable, &droppable})) return kLayoutChunkOk;
  if (!in.BytesWhileLeft({&recordOptionB})) return kLayoutChunkOk;
  if (in.Left() == 0) return kLayoutChunkOk;
  SInt32 length = 0;
  if (!in.Long(&length) || length < 0 || !in.HasLeft(Size(length))) return kLayoutChunkDamaged;
  // No more than the mask's 8 bytes are kept; a longer mask's rest is
  // passed over within the chunk.
  const SInt32 kept = std::min(length, kListBoxEventMaskBytes);
  SInt32 words[2] = {0, 0};
  for (SInt32 i = 0; i < kept / 4; ++i) (void)in.Long(&words[i]);
  // Passes over what the whole words did not use. A length of 12 reads two words and skips 4
  // bytes; a length of 6 reads one, skips 2 and leaves the high word zero. At length 0 a null
  // answer is no error.
  if (in.Take(Size(length - kept / 4 * 4)) == nullptr && length - kept / 4 * 4 > 0)
    return kLayoutChunkDamaged;
  eventMask.low = UInt32(words[0]);
  eventMask.high = UInt32(words[1]);
  if (!in.Word(&methodId)) return kLayoutChunkDamaged;
  if (!in.BytesWhileLeft({&hidden})) return kLayoutChunkOk;
  if (in.Left() == 0) return kLayoutChunkOk;
  return in.Long(&textEncoding) ? kLayoutChunkOk : kLayoutChunkDamaged;
}

// Field order and widths have to match ReadOwnFields. The mask's length goes before its two words
// because the reader uses it to find the method id.
void VLayoutGrid::WriteOwnFields(ChunkBodyWriter& out) const {
  out.Byte(draggable);
  out.Byte(droppable);
  out.Byte(recordOptionB);
  out.Long(kListBoxEventMaskBytes);
  out.Long(SInt32(eventMask.low));
  out.Long(SInt32(eventMask.high));
  out.Word(methodId);
  out.Byte(hidden);
  out.Long(textEncoding);
}

// Needs an object without sub-objects, because a pair is appended for each column of the view and
// none is removed first.
SInt32 VLayoutGrid::ReadFromIFF(LayoutReadState& state, IFFGroupContext* context) {
  // Without a view the chunks after 'GDTL' would be read as objects of
  // their own: the form does not load.
  if (gridView == nullptr) return kIFFDamaged;
  SInt32 err = ReadObjectChunk(context, [&](ChunkBodyReader& in) {
    const SInt32 head = VLayoutFrame::ReadChunk(state, in);
    return head != kLayoutChunkOk ? head : ReadOwnFields(in);
  });
  if (err != kIFFOk) return err;
  // The view's 'GRID' comes next: a list box whose run ends here is cut.
  const SInt32 next = IFFNextChunk(context);
  if (next < 0) return next == kIFFEndOfContext ? SInt32(kIFFDamaged) : next;
  err = gridView->ReadChunks(GetLayout(), context);
  // The sub-objects follow the columns the view holds, also those read
  // before an error.
  const SInt32 columns = gridView->GetColumnCount();
  for (SInt32 column = 1; column <= columns; ++column) AppendSubObjects(column);
  subObjectColumns = columns;
  return err;
}

SInt32 VLayoutGrid::WriteToIFF(LayoutWriteState&, IFFGroupContext* context) {
  // Without a view there is no 'GRID' to write, and a 'GDTL' alone would
  // not read back: the form is not written rather than written without it.
  if (gridView == nullptr) return kIFFMisuse;
  // The columns carry the method ids the editor gave their sub-objects.
  for (LayoutObject* o = firstChild_; o != nullptr; o = o->GetNext())
    if (VGridSubObject* part = AsSubObject(o);
        part != nullptr && part->GetListBoxPartKind() == kListBoxColumnPart)
      gridView->SetColumnMethodId(part->GetColumnIndex(), part->methodId);
  // The object's chunk goes before the view's chunks, the order ReadFromIFF expects.
  const SInt32 err = WriteObjectChunks(context, [&](LayoutChunkSink& sink) {
    ChunkBodyWriter out(sink.Order());
    WriteFrameHead(*this, out);
    WriteOwnFields(out);
    return sink.PutChunk(kListBoxObjectChunk, out.Data());
  });
  return err != kIFFOk ? err : gridView->WriteChunks(context);
}

// ---- The compact item.

SInt32 VLayoutGrid::ReadFromBlock(const UInt8* data, SInt32 size) {
  // The first 8 bytes are the rectangle, read only after the layout checks below have passed.
  if (data == nullptr || size < 8) return -1;
  SInt64 at = 8;
  Str255 names[2];
  for (Str255& name : names) {
    if (at >= size) return -1;
    const SInt64 count = data[at];
    if (count > kCompactNameLimit || at + 1 + count > size) return -1;
    name[0] = UInt8(count);
    std::memcpy(name + 1, data + at + 1, size_t(count));
    // Steps over the length byte and the text, rounded up to an even size: 3 characters take 4
    // bytes, 4 characters take 6.
    at += (count + 2) / 2 * 2;
  }
  // Scope, a byte not read, the method id, the mask, the border style and
  // the settings' length.
  if (at + 18 > size) return -1;
  const UInt8* fields = data + at;
  const UInt8 scope = fields[0];
  if (scope != 1 && scope != 2) return -1;
  // Widened from an unsigned value to 64 bits, so a huge length cannot overflow the bounds check
  // that follows.
  const SInt64 length = SInt64(platform::ReadBE32(fields + 14));
  at += 18;
  if (at + length > size) return -1;
  const UInt8* settings = data + at;
  at += (length + 1) / 2 * 2;
  // The padding byte after odd settings may be absent at the end of the block; the consumed size
  // is then held to the block's size.
  if (at > size) at = size;

  // Fields are assigned only from here on, so a block refused above leaves the object unchanged.
  // An error in the settings stream comes later, with these fields already set.
  ReadBlockRect(data);
  SetName(names[0]);
  frameName.FromPString(names[1]);
  frameMode = scope;
  methodId = SInt16(platform::ReadBE16(fields + 2));
  eventMask.low = platform::ReadBE32(fields + 4);
  eventMask.high = platform::ReadBE32(fields + 8);
  SetLookOption(SInt16(platform::ReadBE16(fields + 12)));
  if (length > 0 && gridView != nullptr) {
    VPtrStream stream(settings, SInt32(length));
    if (stream.DoOpenReading() == 0) {
      const SInt32 err = gridView->ReadFromStream(&stream, 0);
      (void)stream.DoCloseReading();
      if (err != 0) return -1;
    }
    const SInt32 columns = gridView->GetColumnCount();
    for (SInt32 column = 1; column <= columns; ++column) AppendSubObjects(column);
    subObjectColumns = columns;
  }
  return SInt32(at);
}

// ---- The run-time record.

Handle VLayoutGrid::MakeObjectRecord() {
  // The settings block first: a record whose settings could not all be
  // written would load a different list box, so none is made.
  Handle settings = nullptr;
  if (gridView != nullptr) {
    SInt32 err = 0;
    {
      VHandleStream stream(&settings);
      err = stream.DoOpenWriting();
      if (err == 0) err = gridView->WriteToStream(&stream, 0);
      // Closing happens even after a failed write, and its error counts only when nothing failed
      // earlier.
      const SInt32 closed = stream.DoCloseWriting(true);
      if (err == 0) err = closed;
    }
    if (err != 0 || settings == nullptr) {
      if (settings != nullptr) DisposeHandle(settings);
      return nullptr;
    }
  }
  Handle record = NewListBoxObjectRecord();
  if (record == nullptr) {
    // The settings handle still belongs to this method here, so it is released before giving up.
    if (settings != nullptr) DisposeHandle(settings);
    return nullptr;
  }
  FillRecordHeader(record, false);
  Str255 variable;
  frameName.ToPString(variable, kFrameNameLimit, kCharSetMacRoman);
  ListBoxObjectRecord::variableName::Set(record, variable);
  ListBoxObjectRecord::scope::Set(record, UInt8(frameMode & 0xFF));
  ListBoxObjectRecord::methodId::Set(record, methodId);
  ListBoxObjectRecord::eventMask1::Set(record, eventMask.low);
  ListBoxObjectRecord::eventMask2::Set(record, eventMask.high);
  // The record takes the handle, which this method no longer disposes of. It is null for a list
  // box without a view.
  ListBoxObjectRecord::settings::Set(record, settings);
  ListBoxObjectRecord::lookNumber::Set(record, SInt32(GetLookOption()));
  ListBoxObjectRecord::currentSubObject::Set(record, nullptr);
  ListBoxObjectRecord::dialect::Set(record, textEncoding);
  if (draggable != 0 || droppable != 0) {
    auto* properties = new VDragDropProperties();
    const VStr<31> flavor(kLayoutObjectDragFlavor);
    // The drop action is added only for a droppable list box; one that is merely draggable gets
    // the flavor alone.
    if (droppable != 0) properties->AddActions(kListBoxDropAction);
    (void)properties->AddFlavor(draggable != 0 ? 1 : 0, droppable != 0 ? 1 : 0, flavor);
    ListBoxObjectRecord::dragProperties::Set(record, properties);
  }
  return record;
}

// ---- Copies.

LayoutObject* VLayoutGrid::Clone() const {
  auto* copy = new VLayoutGrid(*this);
  if (copy->GetLayout() != nullptr && copy->GetLayout()->editorDefaults.editing) {
    SetDefaultFonts(copy->GetLayout());
    SetDefaultFormat();
  }
  if (gridView != nullptr) {
    // The new view has the copy as its owner, so column requests from it change the copy and not
    // this list box.
    copy->gridView = new VLayoutGridView(gridView->GetParent(), copy);
    copy->view = copy->gridView;
    copy->gridView->CopySettingsFrom(gridView);
  }
  return copy;
}

// ---- The makers.

namespace {

LayoutObject* NewListBox(Layout* layout) { return new VLayoutGrid(layout); }

}  // namespace

void InstallListBoxLayoutObjects(bool on) {
  // Switching off stores null instead of bringing back a maker that was set before.
  GetLayoutListBoxMakers().newListBox = on ? &NewListBox : nullptr;
}

}  // namespace forms
