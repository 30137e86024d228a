// The creators of the list views' kinds. Views allocate through VObject's
// allocator, which throws when it cannot serve: a creator answers null then.
#include <new>

#include "debugger/ui/ATreeListView.h"
#include "debugger/ui/AViewKinds.h"

namespace debugger {

AView* NewListView() {
  try {
    return new AListView();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// A bare outline list: clicks select rows, no notification function, no
// header.
AView* NewTreeListView() {
  try {
    return new ATreeListView(nullptr, 2, kTreeClickSelects, false);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace debugger
