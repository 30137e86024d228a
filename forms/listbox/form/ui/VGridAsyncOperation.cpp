#include "forms/listbox/form/ui/VGridAsyncOperation.h"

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
  // The arrays may have shrunk since the request: a row the view no longer
  // has scrolls nothing. -1 is the first selected row, found now.
  if (row != -1 && (row < 1 || row > view->GetRowCount())) return false;
  view->ScrollToRow(view->GetCurrentPane(), SInt32(row), toTop, false);
  return true;
}

}  // namespace forms
