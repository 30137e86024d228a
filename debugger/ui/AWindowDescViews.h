// What the window description asks of particular standard views: the
// scroller's range, the text view's text activation, the resource of an
// icon or picture view, and whether a view is a scroller. Each call does
// nothing for a view of another class, so a description works with any
// view a registry creator gives it.
#pragma once

#include "platform/MacTypes.h"

namespace debugger {

class AView;
class AScrollerView;

// AScrollerView::SetRange.
void SetViewRange(AView* view, SInt32 minimum, SInt32 maximum);
// ATextEditView::SetTextActive.
void SetViewTextActive(AView* view, bool active);
// AIconView::SetIconId or APictureView::SetPictureId.
void SetViewResourceId(AView* view, SInt16 id);
// The view as a scroller, or null when it is none.
AScrollerView* ScrollerOf(AView* view);

}  // namespace debugger
