#include "debugger/ui/AWindowDescViews.h"

#include "debugger/ui/AView.h"

namespace debugger {

void SetViewRange(AView*, SInt32, SInt32) {}
void SetViewTextActive(AView*, bool) {}
void SetViewResourceId(AView*, SInt16) {}
AScrollerView* ScrollerOf(AView*) { return nullptr; }

}  // namespace debugger
