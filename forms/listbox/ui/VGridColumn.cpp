/*
 * Keeps all that a grid view needs to show one column: data, font, format, row colors, choice
 * lists, an optional header and an optional in-cell control. Font and format stay null until set,
 * with shared defaults standing in. Changes to lists, boolean format parts or the control switch
 * lead to RebuildControl, which disposes of the control and makes the one that now fits, if any.
 * DrawCell creates one text renderer on first use, lends it each cell's font and puts the column's
 * own font back. WriteWithWidth and ReadFromStream depend on the same field order.
 */
#include "forms/listbox/ui/VGridColumn.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "forms/entry/ChoiceListItems.h"
#include "forms/listbox/VGridVarData.h"
#include "forms/listbox/ui/GridDefaults.h"
#include "forms/listbox/ui/GridStreamFields.h"
#include "forms/listbox/ui/VGridControlView.h"
#include "forms/listbox/ui/VGridControls.h"
#include "forms/listbox/ui/VGridHeader.h"
#include "forms/listbox/ui/VGridView.h"
#include "framework/core/VArrayValue.h"
#include "framework/core/VObjectArrays.h"
#include "framework/core/VValue.h"
#include "framework/system/DrawingUtilities.h"
#include "framework/system/StringLists.h"
#include "framework/system/VStream.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VPainter.h"

namespace {

// The options of the hidden text frame that draws a column's cells, and the
// same with right-to-left text.
constexpr UInt32 kCellRendererOptions = 0x60040;
constexpr UInt32 kCellRendererOptionsRightToLeft = 0x60140;

// The texts of the list boxes ('STR#' 1800): item 1 is what a design-mode
// column bound to no array shows.
constexpr SInt16 kListBoxTextsList = 1800;
constexpr SInt16 kArrayUndefinedItem = 1;

void GridArrayUndefinedText(VString& out) {
  Str255 text;
  GetIndStringText(text, kListBoxTextsList, kArrayUndefinedItem);
  out.FromPStringInCharSet(text, kCharSetMacRoman);
}

// The texts a pop-up of boolean texts offers, resolved.
VArrayString* NewBooleanTexts(const VGridFormat& format) {
  // The true text goes in first and the false text second, so the position in the pop-up tells the
  // two apart. One buffer serves both, which is why a clone of it is appended each time.
  auto* texts = new VArrayString(0);
  VStr<255> text;
  format.GetTrueText(text);
  VGridView::ResolveIndirectText(text);
  texts->AppendStringObject(text.Clone(), false);
  format.GetFalseText(text);
  VGridView::ResolveIndirectText(text);
  texts->AppendStringObject(text.Clone(), false);
  return texts;
}

// A drop-down over the list's texts; the list given goes.
VGridDropDownView* NewPopupOver(VArrayValue* list) {
  // The list is deleted when this function returns, so a caller hands over one it no longer needs,
  // and the view cannot rely on the pointer after its constructor.
  std::unique_ptr<VArrayValue> owned(list);
  return new VGridDropDownView(nullptr, list);
}

// A check box titled as the format says, drawn in the column's font.
VGridCheckBoxView* NewCheckBoxView(bool threeState, const VGridFormat& format,
                                   const VGridFont& font) {
  auto* view = new VGridCheckBoxView(nullptr, threeState);
  VStr<255> title;
  format.GetCheckBoxTitle(title);
  VGridView::ResolveIndirectText(title);
  view->SetTitle(title);
  view->GetControl()->GetFont().CopyFrom(font, kGridFontAll);
  return view;
}

}  // namespace

// Empties the output first, so list -1 (no list) or a list that cannot be loaded leaves no texts
// rather than those of an earlier call.
void FillFromChoiceList(SInt16 listId, VArrayString& out) {
  out.SetCount(0, true);
  if (listId == -1) return;
  std::vector<forms::ChoiceListItem> items;
  // A load that reports an error but still delivered items is used with what it delivered; only an
  // error with nothing loaded ends here.
  if (forms::LoadChoiceListItems(listId, &items) != 0 && items.empty()) return;
  for (const forms::ChoiceListItem& item : items) {
    VStr<255> text;
    text.FromCString(item.text.c_str(), kCharSetMacRoman);
    out.AppendStringObject(text.Clone(), false);
  }
}

VGridColumn::VGridColumn(SInt16 width) : VCellColumn(width) {
  fColors.SetColors(kGridColorWhite, kGridColorWhite);
}

VGridColumn::~VGridColumn() { DisposeOwned(); }

// Used by the destructor and at the start of ReadFromStream. Each pointer is set to null after its
// delete, because the column lives on in the second case and a part the stream lacks must read as
// absent.
void VGridColumn::DisposeOwned() {
  SetHeaderCell(nullptr);
  DisposeCopiedParts();
  delete fFormat;
  fFormat = nullptr;
  delete fRequiredItems;
  fRequiredItems = nullptr;
}

// The parts CopyFrom replaces outright. The format, the required items and the header are left
// out: CopyFrom overwrites the format in place, replaces the items itself and updates the header
// only when both columns have one.
void VGridColumn::DisposeCopiedParts() {
  delete fFont;
  fFont = nullptr;
  delete fData;
  fData = nullptr;
  delete fControl;
  fControl = nullptr;
  delete fTextRenderer;
  fTextRenderer = nullptr;
}

// The cast is unchecked: whatever is installed as the header cell of a grid column has to be a
// VGridHeader.
VGridHeader* VGridColumn::GetHeader() const { return static_cast<VGridHeader*>(GetHeaderCell()); }

void VGridColumn::SetHeader(VGridHeader* header) {
  if (header) header->SetColumn(this);
  SetHeaderCell(header);
}

// The column takes ownership and deletes the data it held. Passing the data already held must do
// nothing, or the column would keep a deleted object. The control is not remade here, although
// MakeControl chooses it by the data's value kind.
void VGridColumn::AdoptData(VGridData* data) {
  if (data == fData) return;
  delete fData;
  fData = data;
}

// The reference is to the column's own font or to the shared default, so it must not be kept
// across a call that disposes of the font, such as CopyFrom or ReadFromStream.
const VGridFont& VGridColumn::GetEffectiveFont() const {
  return fFont ? *fFont : DefaultCellFont();
}

const VGridFormat& VGridColumn::GetEffectiveFormat() const {
  return fFormat ? *fFormat : DefaultCellFormat();
}

void VGridColumn::GetFont(VGridFont& out) const { out.CopyFrom(GetEffectiveFont(), kGridFontAll); }

void VGridColumn::GetFormat(VGridFormat& out) const {
  out.CopyFrom(GetEffectiveFormat(), kGridFormatAll);
}

// Only the parts in the mask are taken over. On the first call the other parts come from a newly
// constructed VGridFont, not from the default cell font that GetEffectiveFont gave until then.
void VGridColumn::SetFont(const VGridFont& font, UInt32 mask) {
  if (!fFont) fFont = new VGridFont;
  fFont->CopyFrom(font, mask);
  // The control's view takes the merged font whole.
  if (fControl && fControl->GetControl())
    fControl->GetControl()->GetFont().CopyFrom(*fFont, kGridFontAll);
  // The renderer already carries the column's other font parts, so the masked ones are enough to
  // keep it equal to the column's font, which DrawCell counts on.
  if (fTextRenderer) ApplyGridFont(fTextRenderer, font, mask);
}

void VGridColumn::SetFormat(const VGridFormat& format, UInt32 mask) {
  if (!fFormat) fFormat = new VGridFormat;
  fFormat->CopyFrom(format, mask);
  // The format parts a control is built from: they decide between check box and pop-up and supply
  // the texts and title. Other parts are read at drawing time and need no new control.
  constexpr UInt32 kBooleanParts = kGridFormatBooleanDisplay | kGridFormatTrueText |
                                   kGridFormatFalseText | kGridFormatCheckBoxTitle;
  if (fControlsEnabled && (mask & kBooleanParts) != 0) RebuildControl();
}

void VGridColumn::RebuildControl() {
  MakeControl();
  // The control measures and draws its title with this column's text
  // frame.
  if (fControl) fControl->SetColumn(this);
  // A control made while the column takes no entry starts disabled, as
  // the one it replaces was.
  SyncControlWithEntry();
}

void VGridColumn::SyncControlWithEntry() {
  if (fControl && fControl->GetCommand())
    fControl->GetCommand()->SetEnabled(fEnterable, kInvalNone);
}

// Chooses by precedence: a boolean's display first, then a number shown as a three-state check
// box, then required items, the required list and last the choice list. It leaves no control when
// controls are off or the data is not variable data. It does not attach the new control to the
// column, so other methods go through RebuildControl.
void VGridColumn::MakeControl() {
  delete fControl;
  fControl = nullptr;
  if (!fControlsEnabled || !fData || !fData->IsVariableData()) return;
  const SInt16 kind = fData->GetValueKind();
  const VGridFormat& format = GetEffectiveFormat();
  if (kind == kValueKindBoolean) {
    if (format.GetBooleanDisplay() == kGridBooleanAsCheckBox)
      fControl = NewCheckBoxView(false, format, GetEffectiveFont());
    else if (format.GetBooleanDisplay() == kGridBooleanAsTexts)
      fControl = NewPopupOver(NewBooleanTexts(format));
    // A boolean column stops here even when its display asked for neither control; choice lists do
    // not apply to it.
    return;
  }
  // The range test depends on the numeric kinds lying together between word and real in the order
  // of the kind constants.
  const bool number = kind >= kValueKindWord && kind <= kValueKindReal;
  if (number && fNumberDisplay == 2) {
    fControl = NewCheckBoxView(true, format, GetEffectiveFont());
    return;
  }
  if (fRequiredItems) {
    // NewPopupOver deletes the list it is given, so it gets a clone and the column keeps its own
    // items for the next rebuild.
    fControl = NewPopupOver(static_cast<VArrayValue*>(fRequiredItems->Clone()));
    return;
  }
  // The required list wins over the choice list: with required 3 and choice 7 the pop-up offers
  // list 3, with required -1 and choice 7 it offers list 7, and with both -1 there is none.
  const SInt16 list = fRequiredListId != -1 ? fRequiredListId : fChoiceListId;
  if (list == -1) return;
  auto* texts = new VArrayString(0);
  FillFromChoiceList(list, *texts);
  fControl = NewPopupOver(texts);
}

void VGridColumn::SetControlsEnabled(bool on) {
  if (on == fControlsEnabled) return;
  fControlsEnabled = on;
  RebuildControl();
}

void VGridColumn::SetChoiceList(SInt16 listId) {
  if (listId == fChoiceListId) return;
  fChoiceListId = listId;
  // While a required list is in force it decides the pop-up, so a new choice list is only
  // remembered.
  if (fControlsEnabled && !HasRequiredList()) RebuildControl();
}

// List number and item array exclude each other: setting a real list number deletes the items.
// Passing -1 leaves the items alone. If both are somehow held, the call changes nothing.
void VGridColumn::SetRequiredList(SInt16 listId) {
  if ((fRequiredListId != -1 && fRequiredItems) || listId == fRequiredListId) return;
  if (listId != -1) {
    delete fRequiredItems;
    fRequiredItems = nullptr;
  }
  fRequiredListId = listId;
  if (fControlsEnabled && !fRequiredItems) RebuildControl();
}

void VGridColumn::SetRequiredItems(VArrayValue* items, bool adopt) {
  if (fRequiredListId != -1 && fRequiredItems) return;
  // Giving back the array already held must stop here; the delete below would otherwise destroy it
  // before it is stored or cloned.
  if (items && items == fRequiredItems) return;
  delete fRequiredItems;
  fRequiredItems = nullptr;
  if (items) {
    // Clears the list number before the items are stored, since SetRequiredList refuses any change
    // once both are present.
    SetRequiredList(-1);
    fRequiredItems = adopt ? items : static_cast<VArrayValue*>(items->Clone());
  }
  if (fControlsEnabled && fRequiredListId == -1) RebuildControl();
}

// The source must be another column, because this one's data and font are deleted before anything
// is read. Font and format are set from the effective ones, so the copy owns both even where the
// source used the defaults. The name is not copied.
void VGridColumn::CopyFrom(const VGridColumn& source) {
  DisposeCopiedParts();
  SetWidth(source.GetWidth());
  SetWidthLimits(source.GetMinimumWidth(), source.GetMaximumWidth());
  SetVisible(source.IsVisible());
  // Only variable data can be duplicated; for any other kind the copy is left without data.
  if (source.fData && source.fData->IsVariableData()) fData = new VGridVarData(*source.fData);
  SetFont(source.GetEffectiveFont(), kGridFontAll);
  SetFormat(source.GetEffectiveFormat(), kGridFormatAll);
  fResizable = source.fResizable;
  fEnterable = source.fEnterable;
  if (GetHeader() && source.GetHeader()) GetHeader()->CopyFrom(*source.GetHeader());
  SInt32 even = 0, odd = 0;
  source.fColors.GetColors(&even, &odd);
  fColors.SetColors(even, odd);
  fEntryFilter.FromString(source.fEntryFilter);
  fChoiceListId = source.fChoiceListId;
  fRequiredListId = source.fRequiredListId;
  fExcludedListId = source.fExcludedListId;
  fDesignVisible = source.fDesignVisible;
  fControlsEnabled = source.fControlsEnabled;
  fEventMask[0] = source.fEventMask[0];
  fEventMask[1] = source.fEventMask[1];
  // The copy starts without a method even when the source has one, though it does take the
  // source's event mask.
  fMethodId = 0;
  delete fRequiredItems;
  fRequiredItems =
      source.fRequiredItems ? static_cast<VArrayValue*>(source.fRequiredItems->Clone()) : nullptr;
  fNumberDisplay = source.fNumberDisplay;
  // Comes last because MakeControl reads the data, format, lists and number display copied above.
  if (fControlsEnabled) RebuildControl();
}

SInt32 VGridColumn::WriteToStream(VStream* stream, OSType) const {
  return WriteWithWidth(stream, GetWidth());
}

// Takes the width as a parameter so that a caller can store one other than the current width.
// Optional parts are each preceded by a flag byte, 1 or 0, which ReadFromStream tests. Errors are
// not checked after each put; the stream's error is returned at the end.
SInt32 VGridColumn::WriteWithWidth(VStream* stream, SInt16 width) const {
  fName.WriteToStream(stream, 0);
  stream->PutWord(width);
  stream->PutWord(GetMinimumWidth());
  stream->PutWord(GetMaximumWidth());
  stream->PutByte(fDesignVisible ? 1 : 0);
  stream->PutByte(fResizable ? 1 : 0);
  stream->PutByte(fEnterable ? 1 : 0);
  fEntryFilter.WriteToStream(stream, 0);
  stream->PutWord(fChoiceListId);
  stream->PutWord(fRequiredListId);
  stream->PutWord(fExcludedListId);
  // The event mask is stored with its length in bytes: two longs make 8.
  stream->PutLong(8);
  stream->PutLong(SInt32(fEventMask[0]));
  stream->PutLong(SInt32(fEventMask[1]));
  stream->PutWord(fMethodId);
  const VGridHeader* header = GetHeader();
  stream->PutByte(header ? 1 : 0);
  if (header) header->WriteToStream(stream, 0);
  const bool data = fData && fData->IsVariableData();
  stream->PutByte(data ? 1 : 0);
  if (data) fData->WriteToStream(stream, 0);
  stream->PutByte(fFont ? 1 : 0);
  if (fFont) fFont->WriteToStream(stream, 0);
  stream->PutByte(fFormat ? 1 : 0);
  if (fFormat) fFormat->WriteToStream(stream, 0);
  fColors.WriteToStream(stream, 0);
  stream->PutByte(fNumberDisplay);
  return stream->GetError();
}

// Reads the fields in the order WriteWithWidth puts them. The first error skips all later reads
// and is returned, with the fields read so far kept. The old control is disposed of at the start
// and none is made here.
SInt32 VGridColumn::ReadFromStream(VStream* stream, OSType) {
  DisposeOwned();
  SInt32 error = ReadGridString(stream, fName);
  SInt16 width = GetWidth(), minimum = GetMinimumWidth(), maximum = GetMaximumWidth();
  if (error == 0) error = ReadGridWord(stream, &width);
  if (error == 0) error = ReadGridWord(stream, &minimum);
  if (error == 0) error = ReadGridWord(stream, &maximum);
  SetWidth(width);
  SetWidthLimits(minimum, maximum);
  if (error == 0) error = ReadGridFlag(stream, &fDesignVisible);
  if (error == 0) error = ReadGridFlag(stream, &fResizable);
  if (error == 0) error = ReadGridFlag(stream, &fEnterable);
  if (error == 0) error = ReadGridString(stream, fEntryFilter);
  if (error == 0) error = ReadGridWord(stream, &fChoiceListId);
  if (error == 0) error = ReadGridWord(stream, &fRequiredListId);
  if (error == 0) error = ReadGridWord(stream, &fExcludedListId);
  if (error == 0) {
    // The mask holds 8 bytes: a stored length other than 8 gives what fits
    // and the rest is skipped, as long as the stream holds it.
    SInt32 length = 0;
    error = stream->GetLong(&length);
    if (error == 0 && length < 0) error = kStreamEndOfDataErr;
    if (error == 0) {
      // Starts at zero so that a short mask fills from the front: a length of 4 with bytes 0, 0,
      // 0, 5 gives 5 in the first long and 0 in the second. With a length of 12, 8 bytes are used
      // and 4 skipped.
      UInt8 bytes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
      SInt32 count = std::min<SInt32>(length, 8);
      const SInt64 remaining = SInt64(stream->GetSize()) - stream->GetPos();
      if (SInt64(length) > remaining) {
        error = kStreamEndOfDataErr;
      } else {
        error = stream->GetData(bytes, &count);
        if (error == 0 && length > 8) error = stream->MovePos(length - 8);
        if (error == 0) {
          fEventMask[0] =
              UInt32(bytes[0]) << 24 | UInt32(bytes[1]) << 16 | UInt32(bytes[2]) << 8 | bytes[3];
          fEventMask[1] =
              UInt32(bytes[4]) << 24 | UInt32(bytes[5]) << 16 | UInt32(bytes[6]) << 8 | bytes[7];
        }
      }
    }
  }
  if (error == 0) error = ReadGridWord(stream, &fMethodId);
  bool follows = false;
  if (error == 0) error = ReadGridFlag(stream, &follows);
  if (error == 0 && follows) {
    auto* header = new VGridHeader(this, nullptr);
    SetHeaderCell(header);
    error = header->ReadFromStream(stream, 0);
  }
  if (error == 0) error = ReadGridFlag(stream, &follows);
  if (error == 0 && follows) {
    SInt32 tag = 0;
    error = stream->GetLong(&tag);
    // Only array data is ever stored; another tag is data this reader
    // cannot size, so the rest of the column cannot be found.
    if (error == 0 && OSType(tag) != kGridVarDataTag) error = kStreamEndOfDataErr;
    if (error == 0) {
      auto* data = new VGridVarData;
      fData = data;
      error = data->ReadFromStream(stream, 0);
    }
  }
  if (error == 0) error = ReadGridFlag(stream, &follows);
  if (error == 0 && follows) {
    VGridFont font;
    error = font.ReadFromStream(stream, 0);
    if (error == 0) {
      // Brings the stored font in line with its style sheet before SetFont makes it the column's
      // own.
      font.SyncWithStyleSheet();
      SetFont(font, kGridFontAll);
    }
  }
  if (error == 0) error = ReadGridFlag(stream, &follows);
  if (error == 0 && follows) {
    fFormat = new VGridFormat;
    error = fFormat->ReadFromStream(stream, 0);
  }
  if (error == 0) error = fColors.ReadFromStream(stream, 0);
  if (error == 0) error = ReadGridByte(stream, &fNumberDisplay);
  return error;
}

// The text direction is fixed here from the view that draws first. The renderer starts with the
// whole column font, because DrawCell afterwards applies and restores only the parts that differ.
void VGridColumn::MakeTextRenderer(VGridView* view) {
  const VRect empty(0, 0, 0, 0);
  const bool rightToLeft = view && view->IsOwnerRightToLeft();
  fTextRenderer = new VFrameTextEdit(
      nullptr, rightToLeft ? kCellRendererOptionsRightToLeft : kCellRendererOptions, &empty);
  ApplyGridFont(fTextRenderer, GetEffectiveFont(), kGridFontAll);
  if (view) fTextRenderer->SetTextEncoding(view->GetOwnerDialect());
}

void VGridColumn::DrawCell(VGridView* view, VPainter* painter, SInt32 columnNumber, SInt32 row,
                           SInt32 left, SInt32 top, SInt32 width, SInt32 height, bool selected) {
  if (!view || !painter) return;
  VGridFont font;
  font.CopyFrom(GetEffectiveFont(), kGridFontAll);
  const VGridFont& own = GetEffectiveFont();
  const VGridFormat& format = GetEffectiveFormat();
  // Collects each font part in which this cell departs from the column's font. The same mask
  // applies the cell's font and later restores the column's, so a change to the font without its
  // bit would be lost or leak into the next cell.
  UInt32 mask = 0;
  if (!fTextRenderer) MakeTextRenderer(view);
  const bool lastVisible = view->GetLastVisibleColumn() == columnNumber;
  const bool vertical = view->GetVerticalLines() && !lastVisible;
  const bool horizontal = view->GetHorizontalLines();

  if (!view->IsNoErase()) {
    const SInt32 rowBack = view->GetRowArrayValue(VGridView::kRowBackColorArray, row);
    const SInt32 back = rowBack != VGridView::kNoRowValue ? SInt32(PackPaletteColor(rowBack))
                                                          : fColors.GetRowColor(row);
    painter->SetFillColorRGB(view->GetCellBackColor(painter, selected, back));
    // Leaves the last pixel column and row to the grid lines: a cell 100 wide with a vertical line
    // is filled for 99, and the line is drawn at left + 99.
    painter->FillRectCoords(left, top, width - (vertical ? 1 : 0), height - (horizontal ? 1 : 0));
  }

  SInt32 textColor = view->GetCellTextColor(painter, selected, own.GetTextColor());
  const SInt32 rowColor = view->GetRowArrayValue(VGridView::kRowFontColorArray, row);
  // The row's own color is applied after the selection color and so wins over it, even in a
  // selected row.
  if (rowColor != VGridView::kNoRowValue) textColor = SInt32(PackPaletteColor(rowColor));
  if (textColor != own.GetTextColor()) {
    font.SetTextColor(textColor);
    mask |= kGridFontTextColor;
  }
  if (view->IsRuntimeView()) {
    const SInt32 style = view->GetRowArrayValue(VGridView::kRowStyleArray, row);
    if (style != VGridView::kNoRowValue) {
      // All three styles are set from the bits, so the row value replaces the column's styles: 5
      // gives bold and underline without italic, and 0 gives plain text even in a bold column.
      font.SetBold((style & 1) != 0);
      font.SetItalic((style & 2) != 0);
      font.SetUnderline((style & 4) != 0);
      mask |= kGridFontBold | kGridFontItalic | kGridFontUnderline;
    }
  }

  std::unique_ptr<VValue> value;
  if (fData && !view->IsDesignView()) value.reset(fData->GetValue(row));

  const SInt32 right = left + width - 1, bottom = top + height - 1;
  if (vertical) {
    const SInt32 color = view->GetVerticalLineColor();
    painter->SetLineColorValue(color < 0 ? VGridView::kDefaultLineColor : color);
    painter->DrawLine(right, top, right, bottom);
  }
  if (horizontal) {
    const SInt32 color = view->GetHorizontalLineColor();
    painter->SetLineColorValue(color < 0 ? VGridView::kDefaultLineColor : color);
    painter->DrawLine(left, bottom, right, bottom);
  }

  VRect box(left, top, width, height);
  if (view->IsDesignView()) {
    // A design view shows where the data would come from instead of a value: an array displayed as
    // "names" gives "names{3}" in row 3.
    VStr<255> text;
    auto* data = fData && fData->IsVariableData() ? static_cast<VGridVarData*>(fData) : nullptr;
    if (data) {
      data->GetDisplayName(text);
      text.AppendChar('{', kCharSetMacRoman);
      text.AppendLong(row, 0);
      text.AppendChar('}', kCharSetMacRoman);
    } else {
      GridArrayUndefinedText(text);
    }
    box.Inset(2, 2);
    // The style sheet is applied to a copy, so drawing never alters the column's own font; only
    // the parts that changed go into the cell's font.
    VGridFont synced;
    synced.CopyFrom(own, kGridFontAll);
    const UInt32 changed = synced.SyncWithStyleSheet();
    font.CopyFrom(synced, changed);
    mask |= changed;
    if (font.GetAlignment() == kGridAlignDefault) {
      const UInt8 type = data ? data->GetArrayType() : UInt8(kGridTextColumn);
      font.SetAlignment(VGridView::AlignmentClass(type));
      mask |= kGridFontAlignment;
    }
    // Must come before measuring, since the text height used to place the line depends on the
    // font.
    ApplyGridFont(fTextRenderer, font, mask);
    SInt32 textWidth = 0, textHeight = 0;
    fTextRenderer->MeasureText(&textWidth, &textHeight, &text);
    VRect placed;
    AlignTextRect(box, textHeight, 2, &placed);
    fTextRenderer->DrawStyledText(painter, placed, false, &text);
    ApplyGridFont(fTextRenderer, own, mask);
    return;
  }

  // Background and grid lines are already drawn, so empty values and rows past the last one still
  // show as blank cells.
  if (!value || value->GetValueKind() == kValueKindEmpty || row > view->GetRowCount()) return;
  // The control over the cell where it shows (a drop-down's arrow in the
  // current cell), the text kept clear of its box.
  if (VGridControl* control = fControl ? fControl->GetControl() : nullptr) {
    // An edit cell with no active editor is one edited through its in-cell control, and that is
    // the state the control is told about before it is asked whether it shows.
    control->SetInCurrentCell(view->IsEditCell(columnNumber, row) &&
                              view->GetActiveEditor() == nullptr);
    if (control->ShowsInCell()) {
      // Keeps the full cell for the control, while the box is narrowed to what remains for the
      // text.
      const VRect cell(box);
      control->NarrowTextBox(cell, box);
      fControl->DrawInCell(painter, cell, value.get());
    }
  }
  if (font.GetAlignment() == kGridAlignDefault) {
    font.SetAlignment(VGridView::DefaultAlignment(value->GetValueKind(), view->GetOwnerDialect()));
    mask |= kGridFontAlignment;
  }
  ApplyGridFont(fTextRenderer, font, mask);
  format.DrawValue(view, this, painter, value.get(), columnNumber, font, box);
  // Puts the column's font back for exactly the parts changed, ready for the next cell drawn with
  // the same renderer.
  ApplyGridFont(fTextRenderer, own, mask);
}
