// The items of a list box that a form object reference designates.
//
// A reference by name or by variable (language/commands/FormObjectRefs.h)
// can name the list box itself, one of its columns (by the column's name or
// its array) or one of its headers (by the header's name or variable). Every
// property operation of the list box object walks the designated items with
// an iterator and applies itself to each: the list box first, then the
// columns in order, then the headers in order, each at most once. An
// operation that acts on fewer kinds of items clears the flags of the
// others before the first call.
#pragma once

#include "platform/MacTypes.h"

namespace language::commands {
class VFormObjectRef;
}

namespace forms {

class VFormGrid;

// The kinds of item Next answers.
enum : UInt8 {
  kGridItemListBox = 0,
  kGridItemColumn = 1,
  kGridItemHeader = 2,
  kGridItemNone = 255,
};

class VGridItemIterator {
 public:
  // An iterator over all three kinds.
  VGridItemIterator(VFormGrid* grid, const language::commands::VFormObjectRef* reference);
  virtual ~VGridItemIterator() = default;

  // The next designated item: its kind and, for a column or a header, its
  // column number (0 for the list box). False, kind kGridItemNone and index
  // 0, when no item is left, and always without a reference, a list box or
  // its view.
  bool Next(UInt8* kind, SInt32* index);

  VFormGrid* grid = nullptr;
  const language::commands::VFormObjectRef* reference = nullptr;
  bool includeSelf = true;
  bool includeColumns = true;
  bool includeHeaders = true;
  // The last column (or header) number examined.
  SInt32 index = 0;
};

}  // namespace forms
