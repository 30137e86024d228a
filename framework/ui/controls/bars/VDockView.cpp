#include "framework/ui/controls/bars/VDockView.h"

VDockView::VDockView(VView* parent) : VView(parent) {}

VDockView::~VDockView() {}

void VDockView::ResizeTo(SInt32 width, SInt32 height, bool redraw) {
  VView::ResizeTo(width, height, false);
  Layout();
  Invalidate(redraw ? kInvalPending : kInvalNone);
}

void VDockView::Draw(VPainter* painter) { VView::Draw(painter); }

void VDockView::SetVisible(bool visible) { VView::SetVisible(visible); }

SInt32 VDockView::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  return VView::HandleMessage(sender, message, param);
}

void VDockView::Idle(bool eventPending) { VView::Idle(eventPending); }

void VDockView::IdleTree(bool eventPending) { VView::IdleTree(eventPending); }

VFrame* VDockView::NewToolBarItem(VView*, VPainter*, VResourceFile*, OSType, SInt16) {
  return nullptr;
}

void VDockView::SetMainView(VView* view) { mainView = view; }

void VDockView::Layout() {}

void VDockView::PlaceMainView() {}

SInt32 VDockView::CountBars() const { return 0; }
