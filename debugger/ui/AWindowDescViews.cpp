/*
 * Tests a view's run-time class and forwards the call to the matching concrete view, so callers
 * need only forward declarations.
 */
#include "debugger/ui/AWindowDescViews.h"

#include "debugger/ui/AImageViews.h"
#include "debugger/ui/AScrollerView.h"
#include "debugger/ui/ATextEditView.h"
#include "debugger/ui/AView.h"

namespace debugger {

void SetViewRange(AView* view, SInt32 minimum, SInt32 maximum) {
  // A null view is harmless too: dynamic_cast of null yields null.
  if (auto* scroller = dynamic_cast<AScrollerView*>(view)) scroller->SetRange(minimum, maximum);
}

void SetViewTextActive(AView* view, bool active) {
  if (auto* text = dynamic_cast<ATextEditView*>(view)) text->SetTextActive(active);
}

void SetViewResourceId(AView* view, SInt16 id) {
  // The C++ class decides, not the view's kind: a 'PICT' view that isn't an APictureView ignores
  // the id.
  if (auto* icon = dynamic_cast<AIconView*>(view))
    icon->SetIconId(id);
  else if (auto* picture = dynamic_cast<APictureView*>(view))
    picture->SetPictureId(id);
}

AScrollerView* ScrollerOf(AView* view) { return dynamic_cast<AScrollerView*>(view); }

}  // namespace debugger
