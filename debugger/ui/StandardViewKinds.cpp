// The creators of the standard views' kinds and the scroller calls of the
// base view.
#include "debugger/ui/AView.h"
#include "debugger/ui/AViewKinds.h"

namespace debugger {

AView* NewCheckBoxView() { return nullptr; }
AView* NewRadioButtonView() { return nullptr; }
AView* NewPushButtonView() { return nullptr; }
AView* NewStaticTextView() { return nullptr; }
AView* NewTextEditView() { return nullptr; }
AView* NewPictureView() { return nullptr; }
AView* NewIconView() { return nullptr; }
AView* NewLineView() { return nullptr; }
AView* NewFrameView() { return nullptr; }
AView* NewPopUpMenuView() { return nullptr; }
AView* NewUserItemView() { return nullptr; }
AView* NewScrollerView() { return nullptr; }
AView* NewSliderView() { return nullptr; }
AView* NewPixButtonView() { return nullptr; }

void ScrollerScroll(AScrollerView*, SInt16) {}
void SetScrolledView(AScrollerView*, AView*) {}

}  // namespace debugger
