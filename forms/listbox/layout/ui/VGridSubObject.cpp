/*
 * Turns the layout model's variable operations on a list box part into calls on one column or
 * header of the grid view. The part is found by columnIndex alone, so the owning list box has to
 * renumber its sub-objects whenever columns are inserted or deleted. Names cross between Pascal
 * strings and VString on the way. Without a view the property setters do nothing, and the getters
 * answer something empty, zero or -1, or leave their outputs as they were.
 */
#include "forms/listbox/layout/ui/VGridSubObject.h"

#include "forms/layout/LayoutStream.h"
#include "forms/listbox/VGridColor.h"
#include "forms/listbox/layout/ui/VLayoutGrid.h"
#include "forms/listbox/ui/VGridFont.h"
#include "forms/listbox/ui/VGridHeader.h"
#include "framework/core/VUniString.h"

namespace forms {

namespace {

// The scope that lets a name's interprocess prefix give the scope.
constexpr SInt32 kScopeFromName = 10;
// Both row colours of a column (VGridView::SetColumnColors).
constexpr SInt32 kBothRowColors = 3;

// Up to limit characters are written after the length byte, so out needs room for limit + 1 bytes.
void ToName(const VString& text, Str255 out, SInt32 limit) {
  text.ToPString(out, limit, kCharSetMacRoman);
}

// A Pascal string's length is one byte, so 255 characters hold any name without a cut.
VStr<255> FromName(ConstStr255Param name) {
  VStr<255> text;
  text.FromPString(name);
  return text;
}

}  // namespace

VGridSubObject::VGridSubObject(Layout* layout, VLayoutGrid* grid, VLayoutGridView* view,
                               SInt32 column)
    : VarObject(layout), grid(grid), view(view), columnIndex(column) {
  Str255 name;
  NewVariableName(name);
  // The qualified call keeps the default name in VarObject; the array or variable bound in the
  // view is not touched.
  VarObject::SetVariableName(name);
}

LayoutObject* VGridSubObject::Clone() const { return nullptr; }

void VGridSubObject::Changed() const {
  // The counter belongs to the list box, since the sub-object has no stored state that could show
  // a change.
  if (grid != nullptr) BumpFrameChangeCount(grid);
}

// ---- The column.

void VGridSubObjectColumn::GetName(Str255 out) const {
  VStr<31> name;
  if (view != nullptr) view->GetColumnName(columnIndex, name);
  ToName(name, out, kLayoutNameLimit);
}

void VGridSubObjectColumn::SetName(ConstStr255Param name) {
  if (view == nullptr) return;
  VStr<31> text;
  text.FromPString(name);
  view->SetColumnName(columnIndex, text);
}

void VGridSubObjectColumn::GetColors3(SInt32* fore, SInt32* back, SInt32* alternate) const {
  // The three outputs are not written on this path, so a caller has to set them beforehand if it
  // reads them regardless.
  if (view == nullptr) return;
  VGridFont font;
  view->GetColumnFont(columnIndex, font);
  VGridColor colors;
  view->GetColumnColors(columnIndex, colors);
  *fore = font.GetTextColor();
  *back = colors.GetEvenRowColor();
  *alternate = colors.GetOddRowColor();
}

void VGridSubObjectColumn::SetColors3(SInt32 fore, SInt32 back, SInt32 alternate) {
  if (view == nullptr) return;
  VGridFont font;
  font.SetTextColor(fore);
  // The mask limits the change to the text colour; the other attributes of this otherwise unset
  // font do not reach the column.
  view->SetColumnFont(columnIndex, font, kGridFontTextColor);
  VGridColor colors;
  // Back goes in first and alternate second, the order in which GetColors3 reads them back as the
  // even and odd row colours.
  colors.SetColors(back, alternate);
  view->SetColumnColors(columnIndex, colors, kBothRowColors);
  Changed();
}

void VGridSubObjectColumn::SetStyleSheet(SInt16 id) {
  if (view == nullptr) return;
  VGridFont font;
  font.SetStyleSheetId(id);
  // Only the style sheet number is applied from the temporary font, again by the mask.
  view->SetColumnFont(columnIndex, font, kGridFontStyleSheet);
  Changed();
}

SInt16 VGridSubObjectColumn::GetStyleSheet() const {
  // The same -1 that the editor's defaults use for a font without a style sheet.
  if (view == nullptr) return -1;
  VGridFont font;
  view->GetColumnFont(columnIndex, font);
  return font.GetStyleSheetId();
}

void VGridSubObjectColumn::SetEntryFilter(const VString& filter) {
  if (view != nullptr) view->SetColumnEntryFilter(columnIndex, filter);
}

bool VGridSubObjectColumn::GetEntryFilter(VString& out) const {
  // Emptied first, so a false answer comes with an empty filter. A column whose filter is empty
  // also answers false.
  out.SetEmpty(false);
  if (view == nullptr) return false;
  view->GetColumnEntryFilter(columnIndex, out);
  return out.GetLength() > 0;
}

void VGridSubObjectColumn::SetChoiceList(SInt16 id) {
  if (view != nullptr) view->SetColumnChoiceList(columnIndex, id);
}
SInt16 VGridSubObjectColumn::GetChoiceList() const {
  return view != nullptr ? view->GetColumnChoiceList(columnIndex) : SInt16(-1);
}
void VGridSubObjectColumn::SetRequiredList(SInt16 id) {
  if (view != nullptr) view->SetColumnRequiredList(columnIndex, id);
}
SInt16 VGridSubObjectColumn::GetRequiredList() const {
  return view != nullptr ? view->GetColumnRequiredList(columnIndex) : SInt16(-1);
}
void VGridSubObjectColumn::SetExcludedList(SInt16 id) {
  if (view != nullptr) view->SetColumnExcludedList(columnIndex, id);
}
SInt16 VGridSubObjectColumn::GetExcludedList() const {
  return view != nullptr ? view->GetColumnExcludedList(columnIndex) : SInt16(-1);
}

void VGridSubObjectColumn::SetEventMask(UInt32 low, UInt32 high) {
  if (view != nullptr) view->SetColumnEventMask(columnIndex, low, high);
}

void VGridSubObjectColumn::GetEventMask(UInt32* low, UInt32* high) const {
  // The view fills the low word at index 0 and the high word at index 1; both stay zero without a
  // view.
  UInt32 mask[2] = {0, 0};
  if (view != nullptr) view->GetColumnEventMask(columnIndex, mask);
  *low = mask[0];
  *high = mask[1];
}

void VGridSubObjectColumn::GetVariableName(Str255 out) const {
  // The name is fetched whole and cut only afterwards, so the short form is the beginning of what
  // GetLongVariableName answers.
  VStr<255> name;
  GetLongVariableName(name);
  ToName(name, out, kLayoutNameLimit);
}

void VGridSubObjectColumn::SetVariableName(ConstStr255Param name) {
  if (view == nullptr) return;
  Str255 cut;
  // Cutting before binding makes the bound name no longer than GetVariableName can answer: of a 40
  // character name the first 31 are bound. The limit also keeps the one-byte loop counter from
  // wrapping.
  cut[0] = UInt8(name[0] > kLayoutNameLimit ? kLayoutNameLimit : name[0]);
  for (UInt8 i = 1; i <= cut[0]; ++i) cut[i] = name[i];
  view->SetColumnArray(columnIndex, FromName(cut), kScopeFromName);
  Changed();
}

void VGridSubObjectColumn::GetLongVariableName(VString& out) const {
  out.SetEmpty(false);
  if (view != nullptr) view->GetColumnArrayDisplayName(columnIndex, out);
}

// ---- The header.

void VGridSubObjectHeader::GetName(Str255 out) const {
  VStr<31> name;
  if (view != nullptr) view->GetHeaderName(columnIndex, name);
  ToName(name, out, kLayoutNameLimit);
}

void VGridSubObjectHeader::SetName(ConstStr255Param name) {
  if (view == nullptr) return;
  VStr<31> text;
  text.FromPString(name);
  view->SetHeaderName(columnIndex, text);
}

void VGridSubObjectHeader::GetColors3(SInt32* fore, SInt32*, SInt32*) const {
  if (view == nullptr) return;
  VGridFont font;
  view->GetHeaderFont(columnIndex, font);
  *fore = font.GetTextColor();
}

void VGridSubObjectHeader::SetColors3(SInt32 fore, SInt32, SInt32) {
  if (view == nullptr) return;
  VGridFont font;
  font.SetTextColor(fore);
  // The mask protects the header font's other attributes, including its style sheet.
  view->SetHeaderFont(columnIndex, font, kGridFontTextColor);
  Changed();
}

void VGridSubObjectHeader::SetStyleSheet(SInt16 id) {
  if (view == nullptr) return;
  VGridFont font;
  font.SetStyleSheetId(id);
  view->SetHeaderFont(columnIndex, font, kGridFontStyleSheet);
  Changed();
}

SInt16 VGridSubObjectHeader::GetStyleSheet() const {
  if (view == nullptr) return -1;
  VGridFont font;
  view->GetHeaderFont(columnIndex, font);
  return font.GetStyleSheetId();
}

void VGridSubObjectHeader::GetDisplaySettings(SInt16* tipId, SInt16* tipListId,
                                              SInt16* tipItem) const {
  // Both a missing view and a column without a header object end in null here, and then all three
  // numbers are 0.
  const VGridHeader* header = view != nullptr ? view->GetGridHeader(columnIndex) : nullptr;
  *tipId = header != nullptr ? header->GetTipId() : SInt16(0);
  *tipListId = header != nullptr ? header->GetTipListId() : SInt16(0);
  *tipItem = header != nullptr ? header->GetTipItem() : SInt16(0);
}

void VGridSubObjectHeader::SetDisplaySettings(SInt16 tipId, SInt16 tipListId, SInt16 tipItem) {
  // The tip is written directly into the header object, so nothing is stored when the column has
  // none.
  if (VGridHeader* header = view != nullptr ? view->GetGridHeader(columnIndex) : nullptr)
    header->SetTip(tipId, tipListId, tipItem);
}

void VGridSubObjectHeader::GetVariableName(Str255 out) const {
  VStr<255> name;
  GetLongVariableName(name);
  ToName(name, out, kLayoutNameLimit);
}

void VGridSubObjectHeader::SetVariableName(ConstStr255Param name) {
  if (view != nullptr) view->SetHeaderVariable(columnIndex, FromName(name), kScopeFromName);
}

void VGridSubObjectHeader::GetLongVariableName(VString& out) const {
  // Emptied first so that the caller never reads an earlier name when there is no view to ask.
  out.SetEmpty(false);
  if (view != nullptr) view->GetHeaderVariableDisplayName(columnIndex, out);
}

}  // namespace forms
