// The creators of the standard views' kinds. The base view's scroller calls
// (ScrollerScroll, SetScrolledView) are in AScrollerView.cpp.
#include <new>

#include "debugger/ui/AControlView.h"
#include "debugger/ui/AImageViews.h"
#include "debugger/ui/APixButtonView.h"
#include "debugger/ui/AScrollerView.h"
#include "debugger/ui/AShapeView.h"
#include "debugger/ui/ASliderView.h"
#include "debugger/ui/AStaticTextView.h"
#include "debugger/ui/ATextEditView.h"
#include "debugger/ui/AViewKinds.h"

namespace debugger {

namespace {

// Kit objects come from the program's allocator, which raises when memory
// is short; a creator answers null instead.
template <typename View>
AView* NewView() {
  try {
    return new View;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

AView* NewCheckBoxView() { return NewView<ACheckBoxView>(); }
AView* NewRadioButtonView() { return NewView<ARadioButtonView>(); }
AView* NewPushButtonView() { return NewView<APushButtonView>(); }
AView* NewStaticTextView() { return NewView<AStaticTextView>(); }
AView* NewTextEditView() { return NewView<ATextEditView>(); }
AView* NewPictureView() { return NewView<APictureView>(); }
AView* NewIconView() { return NewView<AIconView>(); }
AView* NewLineView() { return NewView<ALineView>(); }
AView* NewFrameView() { return NewView<AFrameView>(); }
AView* NewPopUpMenuView() { return NewView<APopUpMenuView>(); }
AView* NewUserItemView() { return NewView<AUserItemView>(); }
AView* NewScrollerView() { return NewView<AScrollerView>(); }
AView* NewSliderView() { return NewView<ASliderView>(); }
AView* NewPixButtonView() { return NewView<APixButtonView>(); }

}  // namespace debugger
