// VFormGrid: the form object operations over the items a reference
// designates (VGridItemIterator): the list box itself, its columns and its
// headers. A setting reaches every designated item, the list box standing
// for all its columns (and, for fonts, all its headers); a getter reads the
// first item of the kind it needs.
#include <algorithm>

#include "forms/listbox/VGridColor.h"
#include "forms/listbox/VGridData.h"
#include "forms/listbox/form/ui/VFormGrid.h"
#include "forms/listbox/form/ui/VFormGridView.h"
#include "forms/listbox/form/ui/VGridAsyncOperation.h"
#include "forms/listbox/form/ui/VGridItemIterator.h"
#include "forms/listbox/ui/VGridFont.h"
#include "forms/listbox/ui/VGridFormat.h"
#include "forms/runtime/FormRecords.h"
#include "framework/core/VString.h"
#include "framework/core/VValue.h"
#include "language/commands/FormObjectRefs.h"
#include "language/core/Expressions.h"

namespace forms {

namespace {

using language::commands::VFormObjectRef;

// The alignment of a justification code, and back.
SInt32 AlignmentOfCode(SInt16 code) {
  switch (code) {
    case kJustifyLeft: return kGridAlignLeft;
    case kJustifyCenter: return kGridAlignCentre;
    case kJustifyRight: return kGridAlignRight;
    // kJustifyDefault has no case of its own: it lands here with every code that is not left,
    // centre or right, so an unknown code gives the default alignment.
    default: return kGridAlignDefault;
  }
}
// The inverse of AlignmentOfCode for its four results, so GetJustification answers with the code
// SetJustification was given, or kJustifyDefault where that code was unknown.
SInt16 CodeOfAlignment(SInt32 alignment) {
  switch (alignment) {
    case kGridAlignLeft: return kJustifyLeft;
    case kGridAlignRight: return kJustifyRight;
    case kGridAlignCentre: return kJustifyCenter;
    default: return kJustifyDefault;
  }
}

// The language's picture format codes and the grid's picture modes.
UInt8 PictureModeOfCode(UInt8 code) {
  switch (code) {
    case 1: return kGridPictureCentred;
    case 2: return kGridPictureScaled;
    case 5: return kGridPictureProportional;
    case 6: return kGridPictureProportionalCentred;
    case 7: return kGridPictureTiled;
    // Codes 3 and 4, the 0 that an empty format gives, and anything above 7 all end as top left.
    // CodeOfPictureMode turns top left into 4, so a column set with 3 reads back as 4.
    default: return kGridPictureTopLeft;
  }
}
UInt8 CodeOfPictureMode(UInt8 mode) {
  switch (mode) {
    case kGridPictureTopLeft: return 4;
    case kGridPictureCentred: return 1;
    case kGridPictureTiled: return 7;
    case kGridPictureProportional: return 5;
    case kGridPictureProportionalCentred: return 6;
    // The scaled mode has no case: it comes back as 2 from here, as does a mode not listed above.
    default: return 2;
  }
}

// A string made of one character code.
void OneCharacter(UInt8 code, Str255 out) {
  // The length byte is 1 even for code 0, so the result is then one zero byte and not an empty
  // string.
  out[0] = 1;
  out[1] = code;
}

}  // namespace

// ---- References.

bool VFormGrid::DesignatesListBox(const VFormObjectRef* reference) {
  // Describes this list box by its name and by a pointer to its variable, and has the reference
  // compared with both. A null reference designates nothing here, whereas SetHidden takes null for
  // the object as a whole.
  if (reference == nullptr) return false;
  language::commands::ListBoxPart self;
  FormObjectRecord::name::Get(objectRecord, self.name);
  // Only the length byte is lowered: the characters past the 31st stay in the buffer but no longer
  // count. The variable name below is cut the same way.
  self.name[0] = std::min<UInt8>(self.name[0], 31);
  // The list box's own variable, never the column a running method or an
  // edit makes the object's data source.
  Str255 variable;
  ListBoxObjectRecord::variableName::Get(objectRecord, variable);
  variable[0] = std::min<UInt8>(variable[0], 31);
  // Stays zeroed when the list box has no variable, and is then not handed to the comparison at
  // all.
  PointerRecord source{};
  if (variable[0] != 0) {
    language::PointerTarget target;
    target.kind = language::kVariablePointerKind;
    target.scope = ListBoxObjectRecord::scope::Get(objectRecord) == kInterprocessScope
                       ? UInt8(kInterprocessScope)
                       : UInt8(kProcessScope);
    // The conversion works in place and comes before the copy, so that target.name gets the
    // converted spelling and the copy is bounded by the converted length.
    ConvertNameForCompiledCode(variable, target.scope);
    // One more than the length, because the length byte is copied along with the characters.
    std::copy(variable, variable + variable[0] + 1, target.name);
    target.elementIndex = -1;
    source = language::MakePointerRecord(target);
  }
  // Without a variable a null pointer is passed, so that the empty record above is never taken for
  // a real pointer to compare.
  return language::commands::FormObjectMatchesRef(self.name, variable[0] != 0 ? &source : nullptr,
                                                  *reference);
}

// Wider than DesignatesListBox: a reference to one of the columns or headers matches too. The list
// box is tried first, and only then are the items walked.
bool VFormGrid::MatchesReference(const VFormObjectRef* reference) {
  if (reference == nullptr) return false;
  if (DesignatesListBox(reference)) return true;
  VGridItemIterator items(this, reference);
  // The list box itself was ruled out just above, so only columns and headers are left to look
  // for.
  items.includeSelf = false;
  UInt8 kind;
  SInt32 index;
  // One item found is enough. Its kind and index are filled in but not used.
  return items.Next(&kind, &index);
}

// ---- Visibility.

void VFormGrid::SetHidden(bool hidden, bool noRedraw, const VFormObjectRef* via) {
  // No reference means the whole object, so the base class does the work and no item is walked.
  if (via == nullptr) {
    VFormObject::SetHidden(hidden, noRedraw, nullptr);
    return;
  }
  VFormGridView* view = GetView();
  VGridItemIterator items(this, via);
  UInt8 kind;
  SInt32 index;
  // Remembers that at least one item was reached, so that a reference matching nothing here causes
  // no redraw.
  bool visited = false;
  while (items.Next(&kind, &index)) {
    visited = true;
    switch (kind) {
      case kGridItemListBox:
        VFormObject::SetHidden(hidden, noRedraw, via);
        if (view != nullptr) view->SetVisible(!hidden);
        break;
      case kGridItemColumn: view->SetColumnVisible(index, !hidden); break;
      case kGridItemHeader:
        // One header row for all columns: hiding a header hides the row.
        view->SetColumnHeaderShown(!hidden, false);
        // Comes after the header row is shown or hidden, so that the gadget is refreshed against
        // the new state.
        view->RefreshRightGadget();
        break;
      default: break;
    }
  }
  // One redraw is asked for after the walk, however many items changed, and none when the caller
  // wants no redraw.
  if (visited && !noRedraw) MarkDirty(true);
}

// Brings the view's visibility in line with the object's. Without a view there is nothing to
// adjust.
void VFormGrid::HiddenChanged(bool hidden, const VFormObjectRef*) {
  if (VFormGridView* view = GetView()) view->SetVisible(!hidden);
}

// ---- Fonts and justification.

namespace {

// Applies a font setting to the designated items: the list box itself
// gives it to every column and every header.
void ApplyFontToItems(VFormGrid& grid, const VFormObjectRef* reference, const VGridFont& font,
                      UInt32 mask) {
  VFormGridView* view = grid.GetView();
  if (view == nullptr) return;
  VGridItemIterator items(&grid, reference);
  UInt8 kind;
  SInt32 index;
  while (items.Next(&kind, &index)) {
    if (kind == kGridItemListBox) {
      // Index 0 stands for all columns, and in the header call for all headers. Single columns and
      // headers are numbered from 1.
      view->SetColumnFont(0, font, mask);
      view->SetHeaderFont(0, font, mask);
    } else if (kind == kGridItemColumn) {
      view->SetColumnFont(index, font, mask);
    } else if (kind == kGridItemHeader) {
      view->SetHeaderFont(index, font, mask);
    }
    // Marked inside the loop, so a reference that reaches no item leaves the list box undrawn.
    grid.MarkDirty(false);
  }
}

}  // namespace

// The font built here carries only an alignment. The mask names that one attribute, so the font
// number, size and styles the items already have are kept; the other font setters work the same
// way.
void VFormGrid::SetJustification(SInt16 code, const VFormObjectRef* reference) {
  VGridFont font;
  font.SetAlignment(AlignmentOfCode(code));
  ApplyFontToItems(*this, reference, font, kGridFontAlignment);
}

SInt16 VFormGrid::GetJustification(const VFormObjectRef* reference) {
  VFormGridView* view = GetView();
  if (view == nullptr) return kJustifyDefault;
  VGridItemIterator items(this, reference);
  items.includeSelf = false;
  UInt8 kind;
  SInt32 index;
  // Nothing designated gives the same answer as no view: the default code.
  if (!items.Next(&kind, &index)) return kJustifyDefault;
  VGridFont font;
  if (kind == kGridItemColumn)
    view->GetColumnFont(index, font);
  else
    view->GetHeaderFont(index, font);
  return CodeOfAlignment(font.GetAlignment());
}

void VFormGrid::SetFontNumber(SInt16 fontNumber, const VFormObjectRef* reference) {
  VGridFont font;
  font.SetFontNumber(fontNumber);
  ApplyFontToItems(*this, reference, font, kGridFontNumber);
}

void VFormGrid::SetFontSize(SInt16 size, const VFormObjectRef* reference) {
  VGridFont font;
  // A negative size is raised to 0: -3 is applied as 0, while 12 stays 12.
  font.SetFontSize(std::max<SInt16>(size, 0));
  ApplyFontToItems(*this, reference, font, kGridFontSize);
}

void VFormGrid::SetFontStyle(UInt8 style, const VFormObjectRef* reference) {
  VGridFont font;
  // The style is a sum of bits: 1 for bold, 2 for italic, 4 for underline. A style of 5 is bold
  // and underlined, with italic turned off.
  font.SetBold((style & 1) != 0);
  font.SetItalic((style & 2) != 0);
  font.SetUnderline((style & 4) != 0);
  // All three bits are in the mask whatever the style holds, so a bit that is clear removes that
  // style. Style 0 therefore makes the items plain instead of leaving them alone.
  ApplyFontToItems(*this, reference, font, kGridFontBold | kGridFontItalic | kGridFontUnderline);
}

// ---- Labels.

void VFormGrid::GetLabel(Str255 out) { out[0] = 0; }

void VFormGrid::SetLabel(ConstStr255Param text, const VFormObjectRef* reference) {
  VFormGridView* view = GetView();
  if (view == nullptr) return;
  Str255 cut;
  // Copies the length byte and at most 31 characters. For a text of 40 characters that is 32
  // bytes, and the copied length byte still says 40, which is why it is written again below.
  std::copy(text, text + std::min<UInt8>(text[0], 31) + 1, cut);
  cut[0] = std::min<UInt8>(text[0], 31);
  VStr<31> title;
  title.FromPString(cut);
  VGridItemIterator items(this, reference);
  items.includeSelf = false;
  // With the list box and the columns left out only headers come back, so the index can go
  // straight to SetHeaderTitle.
  items.includeColumns = false;
  UInt8 kind;
  SInt32 index;
  while (items.Next(&kind, &index)) {
    view->SetHeaderTitle(index, title);
    MarkDirty(false);
  }
}

// ---- Colours.

void VFormGrid::SetColors(SInt32 foreground, SInt32 background, SInt32 alternateBackground,
                          const VFormObjectRef* reference) {
  VFormGridView* view = GetView();
  if (view == nullptr) return;
  VGridFont font;
  font.SetTextColor(foreground);
  VGridColor colors;
  // Both backgrounds travel in one colour object while the foreground travels in the font, because
  // the view takes text colour as a font attribute.
  colors.SetColors(background, alternateBackground);
  constexpr SInt32 kBothRows = 3;
  VGridItemIterator items(this, reference);
  UInt8 kind;
  SInt32 index;
  while (items.Next(&kind, &index)) {
    if (kind == kGridItemListBox) {
      view->SetColumnFont(0, font, kGridFontTextColor);
      view->SetColumnColors(0, colors, kBothRows);
      // Headers take the text colour only. The two backgrounds go to columns alone, here and in
      // the header case below.
      view->SetHeaderFont(0, font, kGridFontTextColor);
    } else if (kind == kGridItemColumn) {
      view->SetColumnFont(index, font, kGridFontTextColor);
      view->SetColumnColors(index, colors, kBothRows);
    } else if (kind == kGridItemHeader) {
      view->SetHeaderFont(index, font, kGridFontTextColor);
    }
    MarkDirty(false);
  }
}

// ---- Entry.

void VFormGrid::SetEnterable(bool enterable, const VFormObjectRef* reference) {
  VFormGridView* view = GetView();
  if (view == nullptr) return;
  VGridItemIterator items(this, reference);
  // Entry happens in the cells of columns, so a reference to a header changes nothing here.
  items.includeHeaders = false;
  UInt8 kind;
  SInt32 index;
  while (items.Next(&kind, &index)) {
    // The list box becomes column 0, which stands for every column. SetEntryFilter passes its
    // index by the same rule.
    view->SetColumnEnterable(kind == kGridItemListBox ? 0 : index, enterable);
    MarkDirty(false);
  }
}

void VFormGrid::SetEntryFilter(ConstStr255Param filter, const VFormObjectRef* reference) {
  VFormGridView* view = GetView();
  if (view == nullptr) return;
  VStr<255> text;
  text.FromPString(filter);
  VGridItemIterator items(this, reference);
  items.includeHeaders = false;
  UInt8 kind;
  SInt32 index;
  while (items.Next(&kind, &index)) {
    view->SetColumnEntryFilter(kind == kGridItemListBox ? 0 : index, text);
    MarkDirty(false);
  }
}

void VFormGrid::SetChoiceList(SInt16 listId, const VFormObjectRef* reference) {
  VFormGridView* view = GetView();
  if (view == nullptr) return;
  VGridItemIterator items(this, reference);
  // With the list box and the headers both left out each item is a column, so no index has to be
  // turned into 0.
  items.includeSelf = false;
  items.includeHeaders = false;
  UInt8 kind;
  SInt32 index;
  while (items.Next(&kind, &index)) {
    view->SetColumnChoiceList(index, listId);
    MarkDirty(false);
  }
}

// ---- Display formats.

void VFormGrid::SetDisplayFormat(ConstStr255Param format, const VFormObjectRef* reference) {
  // The one format string is read according to the kind of value each column holds: as texts, as a
  // pattern or as a code. A call that reaches several columns can thus set a different attribute
  // in each.
  VFormGridView* view = GetView();
  if (view == nullptr) return;
  VGridItemIterator items(this, reference);
  items.includeSelf = false;
  items.includeHeaders = false;
  UInt8 kind;
  SInt32 index;
  const UInt8 length = format[0];
  // The value of the byte itself, not of a digit: the character "3" counts as 51 here. An empty
  // format gives 0.
  const UInt8 first = length > 0 ? format[1] : 0;
  VStr<255> text;
  text.FromPString(format);
  while (items.Next(&kind, &index)) {
    // Format and mask start afresh for each column, so that a setting meant for one kind of value
    // does not leak into the next column.
    VGridFormat fresh;
    UInt32 mask = 0;
    switch (view->GetColumnValueKind(index)) {
      case kValueKindBoolean: {
        // The first semicolon parts the text for true from the text for false. "Yes;No" has length
        // 6 and its semicolon at format + 4, which gives 4 - 1 = 3 characters, then 7 - 5 = 2. In
        // "A;B;C" the second text is "B;C".
        const UInt8* semicolon = std::find(format + 1, format + 1 + length, UInt8(';'));
        if (semicolon != format + 1 + length) {
          Str255 part;
          part[0] = UInt8(semicolon - (format + 1));
          std::copy(format + 1, semicolon, part + 1);
          VStr<255> truth;
          truth.FromPString(part);
          part[0] = UInt8(format + 1 + length - (semicolon + 1));
          std::copy(semicolon + 1, format + 1 + length, part + 1);
          VStr<255> falsehood;
          falsehood.FromPString(part);
          fresh.SetTrueText(truth);
          fresh.SetFalseText(falsehood);
          fresh.SetBooleanDisplay(kGridBooleanAsTexts);
          mask = kGridFormatTrueText | kGridFormatFalseText | kGridFormatBooleanDisplay;
        } else {
          // Without a semicolon the whole string is the title of a check box, and an empty format
          // makes a check box with an empty title.
          fresh.SetBooleanDisplay(kGridBooleanAsCheckBox);
          fresh.SetCheckBoxTitle(text);
          mask = kGridFormatCheckBoxTitle | kGridFormatBooleanDisplay;
        }
        break;
      }
      case kValueKindWord:
      case kValueKindLong:
      case kValueKindReal:
        // Only a single byte from 1 to 5 is a time code. A one-character pattern such as "0" or
        // "#" has the code 48 or 35 and so stays a number format.
        if (length == 1 && first >= 1 && first <= 5) {
          // A longint shown as a time.
          view->SetColumnArrayType(index, kGridTimeColumn);
          fresh.SetTimeFormat(first);
          mask = kGridFormatTime;
        } else {
          fresh.SetNumberFormat(text);
          mask = kGridFormatNumber;
        }
        break;
      case kValueKindHour:
        fresh.SetTimeFormat(first);
        mask = kGridFormatTime;
        break;
      case kValueKindDate:
        fresh.SetDateFormat(first);
        mask = kGridFormatDate;
        break;
      case kValueKindString:
        fresh.SetTextFormat(text);
        mask = kGridFormatText;
        break;
      case kValueKindPicture:
        fresh.SetPictureFormat(PictureModeOfCode(first));
        mask = kGridFormatPicture;
        break;
      default: break;
    }
    // The mask is still 0 for a kind of value with no case above, and the column then keeps the
    // format it has.
    if (mask != 0) view->SetColumnFormat(index, fresh, mask);
    MarkDirty(false);
  }
}

void VFormGrid::GetDisplayFormat(Str255 out, const VFormObjectRef* reference) {
  // Emptied first, so that each early return below hands back an empty string.
  out[0] = 0;
  VFormGridView* view = GetView();
  if (view == nullptr) return;
  VGridItemIterator items(this, reference);
  items.includeSelf = false;
  items.includeHeaders = false;
  UInt8 kind;
  SInt32 index;
  if (!items.Next(&kind, &index)) return;
  VGridFormat format;
  view->GetColumnFormat(index, format);
  VStr<255> text;
  switch (view->GetColumnValueKind(index)) {
    case kValueKindBoolean:
      // Puts back the form SetDisplayFormat splits: "Yes" and "No" become "Yes;No". In the other
      // display the title alone is the format.
      if (format.GetBooleanDisplay() == kGridBooleanAsTexts) {
        VStr<255> falsehood;
        format.GetTrueText(text);
        format.GetFalseText(falsehood);
        text.AppendUniChar(';');
        text.AppendString(falsehood);
      } else {
        format.GetCheckBoxTitle(text);
      }
      break;
    case kValueKindWord:
    case kValueKindLong:
    case kValueKindReal: format.GetNumberFormat(text); break;
    // Codes are written straight into out, and the method returns at once: going on to the
    // conversion at the end would replace the code with the empty text.
    case kValueKindHour: OneCharacter(format.GetTimeFormat(), out); return;
    case kValueKindDate: OneCharacter(format.GetDateFormat(), out); return;
    case kValueKindString: format.GetTextFormat(text); break;
    case kValueKindPicture: OneCharacter(CodeOfPictureMode(format.GetPictureFormat()), out); return;
    default: return;
  }
  text.ToPString(out, 255, kCharSetMacRoman);
}

// ---- Scrolling and the current cell.

void VFormGrid::SetScrollBars(SInt32 horizontal, SInt32 vertical, const VFormObjectRef* reference) {
  VFormGridView* view = GetView();
  if (view == nullptr || !DesignatesListBox(reference)) return;
  // 1 shows a bar, 0 and 2 hide it. For any other value the answer is false and that bar is left
  // as it is, so a caller can change one bar without touching the other.
  const auto shown = [](SInt32 value, bool* on) {
    if (value == 1)
      *on = true;
    else if (value == 0 || value == 2)
      *on = false;
    else
      return false;
    return true;
  };
  bool on = false;
  if (shown(horizontal, &on)) {
    view->SetRowPanesScrollBars(on, true);
    view->UpdateRightGadget();
  }
  if (shown(vertical, &on)) {
    view->SetColumnPanesScrollBars(on, true);
    view->UpdateRightGadget();
  }
  MarkDirty(false);
}

void VFormGrid::GotoCell(SInt32 row, const VFormObjectRef* reference) {
  VFormGridView* view = GetView();
  if (view == nullptr) return;
  VGridItemIterator items(this, reference);
  UInt8 kind;
  SInt32 column;
  // Only a reference whose first item is a column leads to a cell; a list box or a header ends
  // here.
  if (!items.Next(&kind, &column) || kind != kGridItemColumn) return;
  // A negative row means the current row of the selection. If that is 0 or less, or the caller
  // gave 0, the next line makes it row 1.
  if (row < 0) row = view->GetSelectionCurrentRow();
  if (row <= 0) row = 1;
  // A row the arrays do not hold is neither edited nor selected.
  if (!view->IsValidRow(row)) return;
  SInt32 editColumn = 0, editRow = 0;
  // Read before anything scrolls or changes, since both branches need to know which cell was being
  // edited.
  const bool editing = view->GetEditCell(&editColumn, &editRow);
  VSplittedPane* pane = view->GetCurrentPane();
  if (view->IsEditableColumn(column)) {
    // An edit in another cell is ended before a new one starts; one already in the target cell is
    // not stopped.
    if (editing && (editColumn != column || editRow != row))
      (void)view->StopCellEdit(editColumn, true);
    // The cell is scrolled into view before the edit is started in it.
    view->ScrollToColumn(pane, column, false);
    view->ScrollToRow(pane, row, false, false);
    view->StartCellEdit(column, row);
    view->SetClickedCell(column, row);
  } else {
    // The column takes no entry, so the row is selected instead of a cell being edited, and an
    // edit under way anywhere is ended first.
    if (editing) (void)view->StopCellEdit(editColumn, true);
    view->ScrollToRow(pane, row, false, false);
    view->SelectRows(row, 1, 0, nullptr, false);
    view->SetCurrentRowIfValid(row);
    // Column 0 records a row with no particular column, as SelectRow does.
    view->SetClickedCell(0, row);
  }
  view->SetCurrentRowInArrays(row, true);
  MarkDirty(false);
}

void VFormGrid::ScrollToRow(SInt32 row, bool toTop, const VFormObjectRef* reference) {
  if (GetView() == nullptr) return;
  VGridItemIterator items(this, reference);
  UInt8 kind;
  SInt32 index;
  // A reference whose first item is a header does not scroll; the list box or any of its columns
  // does.
  if (!items.Next(&kind, &index) || kind == kGridItemHeader) return;
  // The scroll is not done here but queued, so the rows have not moved yet when this method
  // returns.
  QueueOperation(new VGridAsyncOpScrollList(row, toTop));
}

}  // namespace forms
