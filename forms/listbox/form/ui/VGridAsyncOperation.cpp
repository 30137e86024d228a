#include "forms/listbox/form/ui/VGridAsyncOperation.h"

#include <algorithm>

#include "forms/listbox/ui/VGridView.h"

namespace forms {

VGridAsyncOperation::~VGridAsyncOperation() = default;

VGridAsyncOpScrollList::VGridAsyncOpScrollList(SInt32 row, bool toTop) {
  arguments.Push(row);
  arguments.Push(toTop ? 1 : 0);
}

bool VGridAsyncOpScrollList::Execute(VGridView* view) {
  const bool toTop = arguments.Pop() != 0;
  const auto row = arguments.Pop();
  if (view == nullptr) return false;
  // -1 is the first selected row, found now; none scrolls nothing.
  SInt32 target = SInt32(row);
  if (target == -1) {
    const SInt32 rows = std::min(view->GetSelectionSize(), view->GetRowCount());
    target = 0;
    for (SInt32 r = 1; r <= rows && target == 0; ++r)
      if (view->IsRowSelected(r)) target = r;
  }
  // The arrays may have shrunk since the request: a row the view no longer
  // has scrolls nothing.
  if (target < 1 || target > view->GetRowCount()) return false;
  view->ScrollToRow(view->GetCurrentPane(), target, toTop, false);
  return true;
}

}  // namespace forms
