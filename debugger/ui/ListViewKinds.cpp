// The creators of the list views' kinds.
#include "debugger/ui/AView.h"
#include "debugger/ui/AViewKinds.h"

namespace debugger {

AView* NewListView() { return nullptr; }
AView* NewTreeListView() { return nullptr; }

}  // namespace debugger
