// The pop-up property menu of a view.
#include "debugger/ui/AView.h"

namespace debugger {

SInt32 AView::PopUpPropertyMenu(Point, SInt16, SInt32* choiceKind) {
  if (choiceKind) *choiceKind = 0;
  return 0;
}

}  // namespace debugger
