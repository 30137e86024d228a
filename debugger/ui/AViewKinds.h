// The creators of the registered view kinds, and the two calls through which
// the kit's base view reaches a scroller.
//
// The view classes live in files of their own (the standard views, the
// list views); each of those files defines the creators of its classes, so
// that the registry (ARegisterNewArray.cpp) names every kind without knowing
// the classes. A creator answers a new view carrying its kind, or null when
// memory is short.
#pragma once

#include "platform/MacTypes.h"

namespace debugger {

class AView;
class AScrollerView;

// Standard views (StandardViewKinds.cpp).
AView* NewCheckBoxView();     // 'chck'
AView* NewRadioButtonView();  // 'rdio'
AView* NewPushButtonView();   // 'push'
AView* NewStaticTextView();   // 'sTxt'
AView* NewTextEditView();     // 'Edit'
AView* NewPictureView();      // 'PICT'
AView* NewIconView();         // 'ICON'
AView* NewLineView();         // 'Line'
AView* NewFrameView();        // 'Rect'
AView* NewPopUpMenuView();    // 'PopM' (its kind stays 'none')
AView* NewUserItemView();     // 'uItm'
AView* NewScrollerView();     // 'vScr' and 'hScr'
AView* NewSliderView();       // 'eSEP'
AView* NewPixButtonView();    // 'Pixb'

// List views (ListViewKinds.cpp).
AView* NewListView();      // 'List'
AView* NewTreeListView();  // 'LsTV'

// Scroller calls of the base view (StandardViewKinds.cpp): AScrollerView's
// Scroll (part, 0), and the scroller's back pointer to the view it scrolls.
void ScrollerScroll(AScrollerView* scroller, SInt16 part);
void SetScrolledView(AScrollerView* scroller, AView* view);

}  // namespace debugger
