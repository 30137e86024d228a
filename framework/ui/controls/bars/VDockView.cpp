#include "framework/ui/controls/bars/VDockView.h"

#include <algorithm>

#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VWindow.h"

namespace {

using BarNode = VChainNode<VObject*>;

VFrame* BarOf(const BarNode* node) { return node ? dynamic_cast<VFrame*>(node->element) : nullptr; }

// The bar's rectangle, right and bottom exclusive.
SInt32 RightOf(const VFrame& f) { return f.GetLeft() + f.GetWidth(); }
SInt32 BottomOf(const VFrame& f) { return f.GetTop() + f.GetHeight(); }

// Every earlier visible bar of the list that the bar touches pushes it on:
// along the band when the earlier bar reaches at most 15 pixels into it,
// else into the next row (column). The checks go on from the new place.
enum class Band { kTop, kBottom, kLeft, kRight };

void PushPastEarlierBars(const VChainListPtrOf<VObject*>& list, VFrame* bar, Band band) {
  for (const BarNode* node = list.GetFirstNode(); node; node = node->next) {
    VFrame* p = BarOf(node);
    if (p == bar) break;
    if (!p || !p->IsVisible() || !VFrame::RectsTouch(*p, *bar)) continue;
    switch (band) {
      case Band::kTop:
        if (RightOf(*p) - bar->GetLeft() > 15)
          bar->MoveTo(bar->GetLeft(), BottomOf(*p), true);
        else
          bar->MoveTo(RightOf(*p) + 1, bar->GetTop(), true);
        break;
      case Band::kBottom:
        if (RightOf(*p) - bar->GetLeft() > 15)
          bar->MoveTo(bar->GetLeft(), p->GetTop() - bar->GetHeight(), true);
        else
          bar->MoveTo(RightOf(*p) + 1, bar->GetTop(), true);
        break;
      case Band::kLeft:
        if (BottomOf(*p) - bar->GetTop() > 15)
          bar->MoveTo(RightOf(*p), bar->GetTop(), true);
        else
          bar->MoveTo(bar->GetLeft(), BottomOf(*p) + 1, true);
        break;
      case Band::kRight:
        if (BottomOf(*p) - bar->GetTop() > 15)
          bar->MoveTo(p->GetLeft() - bar->GetWidth(), bar->GetTop(), true);
        else
          bar->MoveTo(bar->GetLeft(), BottomOf(*p) + 1, true);
        break;
    }
  }
}

// Keeps a side bar's top between the top band and 30 pixels above the
// bottom band.
void ClampSideBarTop(VFrame* bar, SInt32 height, SInt32 topBand, SInt32 bottomBand) {
  if (bar->GetTop() > height - bottomBand - 30)
    bar->MoveTo(bar->GetLeft(), height - bottomBand - 30, true);
  if (bar->GetTop() < topBand) bar->MoveTo(bar->GetLeft(), topBand, true);
}

}  // namespace

VDockView::VDockView(VView* parent) : VView(parent) {}

VDockView::~VDockView() {
  // The bars are children: they go with the view, not with the lists.
  for (VChainListPtrOf<VObject*>* list :
       {&topBars, &bottomBars, &leftBars, &rightBars, &floatingBars})
    list->RemoveAll(true);
}

void VDockView::ResizeTo(SInt32 width, SInt32 height, bool redraw) {
  VView::ResizeTo(width, height, false);
  Layout();
  Invalidate(redraw ? kInvalPending : kInvalNone);
}

void VDockView::Draw(VPainter* painter) {
  if (!painter) return;
  DrawBox(painter, kDockBoxBackground, 0, nullptr, nullptr);
  DrawBox(painter, kDockBoxFace, 0, nullptr, nullptr);
  if (CountBars() != 0) {
    const VRect inner(leftBand, topBand, fWidth - leftBand - rightBand,
                      fHeight - topBand - bottomBand);
    DrawBox(painter, kDockBoxMainView, 0, nullptr, &inner);
  }
  if (bottomBand != statusHeight) {
    const VRect line(-2, fHeight - statusHeight, fWidth + 4, 0);
    DrawBox(painter, kDockBoxSeparator, 0, nullptr, &line);
  }
}

void VDockView::SetVisible(bool visible) {
  // The floating bars' windows follow with the floater task (tool bars).
  if (visible != fVisible) VView::SetVisible(visible);
  if (layoutWhenShown) {
    layoutWhenShown = 0;
    Layout();
  }
}

SInt32 VDockView::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  // Command 33 (the tool bars dialog) comes with the tool bars.
  return VView::HandleMessage(sender, message, param);
}

void VDockView::Idle(bool eventPending) { VView::Idle(eventPending); }

void VDockView::IdleTree(bool eventPending) {
  VView::IdleTree(eventPending);
  if (layoutNeeded) Layout();
}

VFrame* VDockView::NewToolBarItem(VView*, VPainter*, VResourceFile*, OSType, SInt16) {
  return nullptr;
}

void VDockView::SetMainView(VView* view) {
  if (mainView && mainView != view) {
    VView* old = mainView;
    mainView = nullptr;
    old->BeginDestroy();
    delete old;
  }
  mainView = view;
  PlaceMainView();
}

void VDockView::Layout() {
  if (!IsVisible()) {
    layoutWhenShown = 1;
    return;
  }
  const SInt32 w = fWidth, h = fHeight;
  VWindow* window = GetWindow();
  // The status bar, which takes the size box's corner when shown, is placed
  // by the status bar's own code; here it is not yet made.
  const SInt32 margin = window && window->HasSizeBox() ? kDockSizeBoxMargin : 0;
  statusHeight = topBand = bottomBand = leftBand = rightBand = 0;

  SInt32 rowTop = 0;
  for (const BarNode* node = topBars.GetFirstNode(); node; node = node->next) {
    VFrame* bar = BarOf(node);
    if (!bar) continue;
    RemoveChild(bar);
    if (!bar->IsVisible()) continue;
    bar->MoveTo(bar->GetLeft(), rowTop, true);
    if (bar->GetLeft() > w - 30) bar->MoveTo(std::max(w - 30, 0), bar->GetTop(), true);
    if (bar->GetLeft() < 0) bar->MoveTo(0, bar->GetTop(), true);
    PushPastEarlierBars(topBars, bar, Band::kTop);
    topBand = std::max(topBand, BottomOf(*bar));
    rowTop = std::max(rowTop, bar->GetTop());
  }

  SInt32 rowOffset = statusHeight;
  bottomBand = statusHeight;
  for (const BarNode* node = bottomBars.GetFirstNode(); node; node = node->next) {
    VFrame* bar = BarOf(node);
    if (!bar) continue;
    RemoveChild(bar);
    if (!bar->IsVisible()) continue;
    bar->MoveTo(bar->GetLeft(), h - rowOffset - bar->GetHeight(), true);
    if (margin != 0) {
      if (RightOf(*bar) > w - margin)
        bar->MoveTo(w - bar->GetWidth() - margin, bar->GetTop(), true);
    } else if (bar->GetLeft() > w - 30) {
      bar->MoveTo(std::max(w - 30, 0), bar->GetTop(), true);
    }
    if (bar->GetLeft() < 0) bar->MoveTo(0, bar->GetTop(), true);
    PushPastEarlierBars(bottomBars, bar, Band::kBottom);
    bottomBand = std::max(bottomBand, h - bar->GetTop());
    rowOffset = std::max(rowOffset, h - BottomOf(*bar));
  }

  SInt32 columnLeft = 0;
  for (const BarNode* node = leftBars.GetFirstNode(); node; node = node->next) {
    VFrame* bar = BarOf(node);
    if (!bar) continue;
    RemoveChild(bar);
    if (!bar->IsVisible()) continue;
    bar->MoveTo(columnLeft, bar->GetTop(), true);
    ClampSideBarTop(bar, h, topBand, bottomBand);
    PushPastEarlierBars(leftBars, bar, Band::kLeft);
    leftBand = std::max(leftBand, RightOf(*bar));
    columnLeft = std::max(columnLeft, bar->GetLeft());
  }

  SInt32 columnOffset = 0;
  for (const BarNode* node = rightBars.GetFirstNode(); node; node = node->next) {
    VFrame* bar = BarOf(node);
    if (!bar) continue;
    RemoveChild(bar);
    if (!bar->IsVisible()) continue;
    bar->MoveTo(w - columnOffset - bar->GetWidth(), bar->GetTop(), true);
    if (margin != 0 && bottomBand == 0 && BottomOf(*bar) > h - margin)
      bar->MoveTo(bar->GetLeft(), h - margin - bar->GetHeight(), true);
    ClampSideBarTop(bar, h, topBand, bottomBand);
    PushPastEarlierBars(rightBars, bar, Band::kRight);
    rightBand = std::max(rightBand, w - bar->GetLeft());
    columnOffset = std::max(columnOffset, w - RightOf(*bar));
  }

  // Back into the child list in drawing order: bottom bars over side bars.
  for (const VChainListPtrOf<VObject*>* list : {&leftBars, &rightBars, &topBars, &bottomBars})
    for (const BarNode* node = list->GetFirstNode(); node; node = node->next)
      if (VFrame* bar = BarOf(node)) AddChild(bar);

  layoutNeeded = 0;
  PlaceMainView();
  Invalidate(kInvalPending);
}

void VDockView::PlaceMainView() {
  if (!mainView) return;
  const SInt32 w = fWidth, h = fHeight;
  if (CountBars() == 0) {
    mainView->MoveTo(0, 0, true);
    mainView->ResizeTo(w, h, true);
    return;
  }
  auto invalidateAround = [this](const VFrame& view) {
    InvalidateRect(view.GetLeft() - 2, view.GetTop() - 2, view.GetWidth() + 4, view.GetHeight() + 4,
                   kInvalPending);
  };
  invalidateAround(*mainView);
  mainView->MoveTo(leftBand, topBand, true);
  mainView->ResizeTo(w - leftBand - rightBand, h - topBand - bottomBand, true);
  invalidateAround(*mainView);
}

SInt32 VDockView::CountBars() const {
  return topBars.GetCount() + bottomBars.GetCount() + leftBars.GetCount() + rightBars.GetCount() +
         floatingBars.GetCount() + (statusBar ? 1 : 0);
}
