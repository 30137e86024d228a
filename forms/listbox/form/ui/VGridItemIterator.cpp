/*
 * Walks a list box, then its columns, then its headers, stopping at each item a form object
 * reference matches. The include flags and index hold the position between calls, so one iterator
 * serves one walk. Columns and headers are compared alike: the part's name and, when the view has
 * one, its variable pointer go to ListBoxPartMatchesRef.
 */
#include "forms/listbox/form/ui/VGridItemIterator.h"

#include "forms/listbox/form/ui/VFormGrid.h"
#include "forms/listbox/form/ui/VFormGridView.h"
#include "framework/core/VString.h"
#include "language/commands/FormObjectRefs.h"

namespace forms {

namespace {

using language::commands::ListBoxPart;
using language::commands::ListBoxPartMatchesRef;

// A part's name as the matching compares it: at most 31 characters.
void PartName(const VString& name, ListBoxPart& part) {
  name.ToPString(part.name, 31, kCharSetMacRoman);
  if (part.name[0] > 31) part.name[0] = 31;
}

bool ColumnMatches(VFormGridView& view, SInt32 column,
                   const language::commands::VFormObjectRef& reference) {
  VStr<255> name;
  view.GetColumnName(column, name);
  ListBoxPart part;
  PartName(name, part);
  // The part stores only this record's address, so the record has to outlive the match.
  PointerRecord array{};
  if (view.GetColumnArrayPointer(column, &array)) part.variable = &array;
  return ListBoxPartMatchesRef(part, reference);
}

bool HeaderMatches(VFormGridView& view, SInt32 column,
                   const language::commands::VFormObjectRef& reference) {
  VStr<255> name;
  view.GetHeaderName(column, name);
  ListBoxPart part;
  PartName(name, part);
  PointerRecord variable{};
  if (view.GetHeaderVariablePointer(column, &variable)) part.variable = &variable;
  return ListBoxPartMatchesRef(part, reference);
}

}  // namespace

VGridItemIterator::VGridItemIterator(VFormGrid* grid,
                                     const language::commands::VFormObjectRef* reference)
    : grid(grid), reference(reference) {}

bool VGridItemIterator::Next(UInt8* kind, SInt32* indexOut) {
  *kind = kGridItemNone;
  *indexOut = 0;
  if (reference == nullptr || grid == nullptr) return false;
  if (includeSelf) {
    // Cleared before the test, so the list box is tried once whether or not it matches.
    includeSelf = false;
    if (grid->DesignatesListBox(reference)) {
      *kind = kGridItemListBox;
      return true;
    }
  }
  VFormGridView* view = grid->GetView();
  if (view == nullptr) return false;
  const SInt32 count = view->GetColumnCount();
  // Columns, then headers, each from where the last call stopped.
  const auto walk =
      [&](bool& include,
          bool (*matches)(VFormGridView&, SInt32, const language::commands::VFormObjectRef&),
          UInt8 found) {
        while (include) {
          // The reset lets the headers start at column 1 again. With 3 columns of which only 2
          // matches, the first call stops at 2; the next tries 3, closes the columns and goes on
          // to header 1.
          if (index >= count) {
            include = false;
            index = 0;
            break;
          }
          ++index;
          if (matches(*view, index, *reference)) {
            *kind = found;
            *indexOut = index;
            return true;
          }
        }
        return false;
      };
  return walk(includeColumns, ColumnMatches, kGridItemColumn) ||
         walk(includeHeaders, HeaderMatches, kGridItemHeader);
}

}  // namespace forms
