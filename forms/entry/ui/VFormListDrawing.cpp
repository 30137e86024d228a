// The drawing of a list form's rows and its draw iterators.
#include "forms/entry/ui/VFormListContext.h"

namespace forms {

VDrawListFormIterator::VDrawListFormIterator(VFormContext* givenContext, SInt32 givenFirst,
                                             SInt32 givenCount, bool givenRaise)
    : context(givenContext),
      first(givenFirst),
      count(givenCount),
      raiseRowEvents(givenRaise ? 1 : 0) {}
VDrawListFormIterator::~VDrawListFormIterator() = default;

void VDrawListFormIterator_Table::RaiseRowEvent() {}
void VDrawListFormIterator_Table::LoadRow(SInt32) {}
void VDrawListFormIterator_Table::UnloadRow(SInt32) {}

void VFormListContext::DrawList(RgnHandle, bool, bool) {}
void VFormListContext::RefreshVisibleSelection() {}
void VFormListContext::ComputeRowDrawStates() {}
bool VFormListContext::IsDrawRowHighlighted() { return false; }

}  // namespace forms
