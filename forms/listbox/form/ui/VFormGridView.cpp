#include "forms/listbox/form/ui/VFormGridView.h"

#include "forms/listbox/form/ui/VFormGridViewOwner.h"

namespace {

// The owner of a view made without one: every answer "no form".
VFormGridViewOwner& NoFormOwner() {
  static VFormGridViewOwner owner;
  return owner;
}

}  // namespace

VFormGridView::VFormGridView(VView* parent, VFormGridViewOwner* owner, const VRect* rect)
    : VGridView(parent, owner, rect), fFormOwner(owner ? owner : &NoFormOwner()) {
  MakeHeaderPressed();
}

VFormGridView::~VFormGridView() = default;

void VFormGridView::ResizeTo(SInt32 width, SInt32 height, bool redraw) {
  VGridView::ResizeTo(width, height, redraw);
}

void VFormGridView::BecomeTarget() { VFrame::BecomeTarget(); }

void VFormGridView::MouseEnter() {}

void VFormGridView::MouseWithin() {}

void VFormGridView::MouseLeave() {}

bool VFormGridView::IsRuntimeView() const { return true; }

void VFormGridView::GetVisibleRect(VRect& out) { fFormOwner->GetGridVisibleRect(out); }

void VFormGridView::RequestMenuRefresh() { fFormOwner->RefreshGridMenus(); }

void VFormGridView::RaiseColumnEvent(SInt32 column, SInt32 code) {
  PointerRecord pointer{};
  const bool withPointer = GetColumnArrayPointer(column, &pointer);
  fFormOwner->RaiseGridEvent(code, column, withPointer ? &pointer : nullptr);
}

void VFormGridView::GetMovedColumn(SInt32* from, SInt32* to) const {
  if (from) *from = fMovedColumnFrom;
  if (to) *to = fMovedColumnTo;
}

void VFormGridView::GetMovedRow(SInt32* from, SInt32* to) const {
  if (from) *from = fMovedRowFrom;
  if (to) *to = fMovedRowTo;
}

void VFormGridView::ClearDropFeedback() {
  fDropRow = -1;
  fDropFeedback = kGridNoDropFeedback;
}
