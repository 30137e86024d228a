/*
 * Arranges tool bars and a status bar along the edges of a view and gives its main view the space
 * left over. Five lists hold the bars by side, and their order decides which bars Layout places
 * first and which ones give way. Layout turns the lists into band widths, which the drawing, the
 * main view's placing and the drag zones then read. Inserting or removing a bar changes a list and
 * then runs Layout or marks it due for IdleTree. Floating bars take no band; their windows share
 * one floater task, made on demand and dropped once it has no windows.
 */
#include "framework/ui/controls/bars/VDockView.h"

#include <algorithm>
#include <vector>

#include "framework/core/VObjectArrays.h"
#include "framework/core/VScalarArrays.h"
#include "framework/core/VUniString.h"
#include "framework/ui/VTask.h"
#include "framework/ui/WindowRects.h"
#include "framework/ui/controls/bars/BarResources.h"
#include "framework/ui/controls/bars/VMenuToolBar.h"
#include "framework/ui/controls/bars/VStatusBar.h"
#include "framework/ui/controls/bars/VToolBar.h"
#include "framework/ui/controls/bars/VToolBarWindow.h"
#include "framework/ui/controls/bars/VToolbarsUserDialog.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VDragger.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VWindow.h"

namespace {

using BarNode = VChainNode<VObject*>;

// Gives null for a null node and for an element that is not a VFrame, so callers test the result
// once.
VFrame* BarOf(const BarNode* node) { return node ? dynamic_cast<VFrame*>(node->element) : nullptr; }

// The bar's rectangle, right and bottom exclusive.
SInt32 RightOf(const VFrame& f) { return f.GetLeft() + f.GetWidth(); }
SInt32 BottomOf(const VFrame& f) { return f.GetTop() + f.GetHeight(); }

// Every earlier visible bar of the list that the bar touches pushes it on:
// along the band when the earlier bar reaches at most 15 pixels into it,
// else into the next row (column). The checks go on from the new place.
enum class Band { kTop, kBottom, kLeft, kRight };

// The walk stops at the bar itself, so list order is priority: earlier bars stay put and the later
// one moves. With an earlier top bar spanning 0 to 100 and 24 high, a bar at left 90 overlaps by
// 10 and moves to left 101 in the same row. At left 80 the overlap is 20, so it keeps its left and
// drops to top 24. In the bottom and right bands the next row or column lies inward, so the bar's
// own height or width is subtracted.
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
  // The order matters when the view is too short for both limits: the top band wins. With height
  // 60, topBand 28 and bottomBand 20, a low bar first goes to 10 and then back to 28.
  if (bar->GetTop() > height - bottomBand - 30)
    bar->MoveTo(bar->GetLeft(), height - bottomBand - 30, true);
  if (bar->GetTop() < topBand) bar->MoveTo(bar->GetLeft(), topBand, true);
}

}  // namespace

VDockView::VDockView(VView* parent) : VView(parent) {}

VToolBar* VDockView::LiveBar(const VChainNode<VObject*>* node) const {
  // The element may point to a deleted bar, so it is looked up among the children by pointer
  // before the cast touches the object.
  if (!node || fChildren.Find(node->element) <= 0) return nullptr;
  return dynamic_cast<VToolBar*>(node->element);
}

VDockView::~VDockView() {
  // The floating windows leave the floater task before it goes. A tree
  // destroyed from above has deleted the bars already (they left the
  // children, not the lists).
  for (const BarNode* node = floatingBars.GetFirstNode(); node; node = node->next)
    if (VToolBar* bar = LiveBar(node)) bar->CloseFloatingWindow();
  DropFloaterTask();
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
  // Hidden and floating bars count too, so the main view's box can be drawn while the bands are
  // all 0.
  if (CountBars() != 0) {
    const VRect inner(leftBand, topBand, fWidth - leftBand - rightBand,
                      fHeight - topBand - bottomBand);
    DrawBox(painter, kDockBoxMainView, 0, nullptr, &inner);
  }
  // Layout starts bottomBand at statusHeight, so they differ only when a docked bottom bar has
  // widened the band. The line then separates those bars from the status bar and runs 2 pixels
  // past the view at both ends.
  if (bottomBand != statusHeight) {
    const VRect line(-2, fHeight - statusHeight, fWidth + 4, 0);
    DrawBox(painter, kDockBoxSeparator, 0, nullptr, &line);
  }
}

void VDockView::SetVisible(bool visible) {
  if (visible != fVisible) {
    if (floaterTask) floaterTask->ShowWindows(visible);
    VView::SetVisible(visible);
  }
  // The mark is cleared first because Layout sets it again if the view is still hidden; the
  // request then waits for the next call.
  if (layoutWhenShown) {
    layoutWhenShown = 0;
    Layout();
  }
}

SInt32 VDockView::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  if (message == kToolBarMsgBarsDialog) return RunToolBarsDialog();
  return VView::HandleMessage(sender, message, param);
}

void VDockView::Idle(bool eventPending) {
  VView::Idle(eventPending);
  // Dropping the task also forwards its queued messages. The next call of StartFloaterTask makes a
  // new task.
  if (floaterTask && floaterTask->Windows().empty()) DropFloaterTask();
}

void VDockView::IdleTree(bool eventPending) {
  VView::IdleTree(eventPending);
  // Layout clears layoutNeeded only when it runs through. In a hidden view the mark stays set and
  // is tried again at each pass.
  if (layoutNeeded) Layout();
}

VFrame* VDockView::NewToolBarItem(VView*, VPainter*, VResourceFile*, OSType, SInt16) {
  return nullptr;
}

void VDockView::SetMainView(VView* view) {
  if (mainView && mainView != view) {
    VView* old = mainView;
    // The member is cleared before the old view is destroyed, so a layout run during that time
    // finds no main view to place. Passing the current view again only places it anew, and null
    // leaves the dock view without one.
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
  SInt32 margin = window && window->HasSizeBox() ? kDockSizeBoxMargin : 0;
  // The bands are built up from 0 on each run, in an order that matters: status bar, top, bottom,
  // then the sides, whose bars are clamped between the finished top and bottom bands.
  statusHeight = topBand = bottomBand = leftBand = rightBand = 0;

  // A shown status bar takes the bottom edge (and the size box's corner).
  if (statusBar && statusBar->IsVisible()) {
    statusHeight = statusBar->GetHeight();
    statusBar->MoveTo(0, h - statusHeight, true);
    statusBar->ResizeTo(w, statusHeight, true);
    RemoveChild(statusBar);
    margin = 0;
  }

  // The top of the furthest row reached so far; a later bar starts there and does not go back to
  // an earlier row. Take two bars 24 high, the first at left 0 and 200 wide, the second at left
  // 50. The second is pushed to top 24, topBand becomes 48, and a third bar starts at 24 even if
  // the first row has room.
  SInt32 rowTop = 0;
  for (const BarNode* node = topBars.GetFirstNode(); node; node = node->next) {
    VFrame* bar = BarOf(node);
    if (!bar) continue;
    // Taken out before the visibility test, so that hidden bars also return to the child list in
    // list order below.
    RemoveChild(bar);
    if (!bar->IsVisible()) continue;
    bar->MoveTo(bar->GetLeft(), rowTop, true);
    // Leaves at least 30 pixels of the view's width for the bar to start in. In a view narrower
    // than 30 pixels the limit becomes 0.
    if (bar->GetLeft() > w - 30) bar->MoveTo(std::max(w - 30, 0), bar->GetTop(), true);
    if (bar->GetLeft() < 0) bar->MoveTo(0, bar->GetTop(), true);
    PushPastEarlierBars(topBars, bar, Band::kTop);
    topBand = std::max(topBand, BottomOf(*bar));
    rowTop = std::max(rowTop, bar->GetTop());
  }

  // The distance from the view's bottom edge to the row being filled, starting above the status
  // bar. With h 300, a status bar of 20 and a bar 24 high, the bar's top is 256 and bottomBand
  // becomes 44.
  SInt32 rowOffset = statusHeight;
  bottomBand = statusHeight;
  for (const BarNode* node = bottomBars.GetFirstNode(); node; node = node->next) {
    VFrame* bar = BarOf(node);
    if (!bar) continue;
    RemoveChild(bar);
    if (!bar->IsVisible()) continue;
    bar->MoveTo(bar->GetLeft(), h - rowOffset - bar->GetHeight(), true);
    // Next to a size box the whole bar must end before the margin: with w 400 and margin 17, a bar
    // 120 wide starts at 263 at most. Otherwise only its left edge is limited, as in the top band.
    // A bar too wide for this is set back to 0 below.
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

  // Measured inward from the right edge, as rowOffset is from the bottom.
  SInt32 columnOffset = 0;
  for (const BarNode* node = rightBars.GetFirstNode(); node; node = node->next) {
    VFrame* bar = BarOf(node);
    if (!bar) continue;
    RemoveChild(bar);
    if (!bar->IsVisible()) continue;
    bar->MoveTo(w - columnOffset - bar->GetWidth(), bar->GetTop(), true);
    // Only a right bar with nothing below it can reach the size box; bottom bars or a status bar
    // already hold it off. The clamp comes afterwards, so a bar too tall for the space goes back
    // to the top band.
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
  // A hidden status bar was not taken out and keeps its place.
  if (statusBar) AddChild(statusBar);

  layoutNeeded = 0;
  // Needs the final bands, so it comes after the four bar loops.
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
  // Invalidated at the old place and again at the new one, each with a 2 pixel border, so that
  // what surrounds the view is redrawn as well. In a 400 by 300 view with topBand 48 and
  // bottomBand 20, the main view goes to (0, 48) with a size of 400 by 232.
  invalidateAround(*mainView);
  mainView->MoveTo(leftBand, topBand, true);
  mainView->ResizeTo(w - leftBand - rightBand, h - topBand - bottomBand, true);
  invalidateAround(*mainView);
}

SInt32 VDockView::CountBars() const {
  return topBars.GetCount() + bottomBars.GetCount() + leftBars.GetCount() + rightBars.GetCount() +
         floatingBars.GetCount() + (statusBar ? 1 : 0);
}

// ---- building ----

void VDockView::BuildFromResource(VPainter* painter, VResourceFile* file, SInt16 id) {
  // The frame id: the 'XDOK' the dock view is built from.
  SetSpare(id);
  DockResource dock;
  // The spare id has been set by now and stays set even if the read fails.
  if (!ReadDockResource(file, id, dock)) return;
  if (dock.menuBarId != 0) menuToolBar = new VMenuToolBar(this, painter, file, dock.menuBarId);
  if (dock.statusBarId != 0) new VStatusBar(this, painter, file, dock.statusBarId);
  for (SInt16 barId : dock.toolBarIds) new VToolBar(this, painter, file, barId);
  Layout();
}

void VDockView::InstallStatusBar(VStatusBar* bar) {
  if (statusBar && statusBar != bar) {
    VStatusBar* old = statusBar;
    // Cleared before the old bar goes, so that a layout run during its destruction does not touch
    // it. A null bar just removes the current one.
    statusBar = nullptr;
    old->BeginDestroy();
    delete old;
  }
  statusBar = bar;
  Layout();
}

VChainListPtrOf<VObject*>& VDockView::BarsOf(UInt8 side) {
  switch (side) {
    case kToolBarLeft: return leftBars;
    case kToolBarTop: return topBars;
    case kToolBarRight: return rightBars;
    case kToolBarBottom: return bottomBars;
    // A code outside 1 to 4 also ends here, not only kToolBarFloating.
    default: return floatingBars;
  }
}

const VChainListPtrOf<VObject*>& VDockView::GetBars(UInt8 side) const {
  // The cast is harmless to the const promise: BarsOf only picks a list, and the caller gets it
  // back as const.
  return const_cast<VDockView*>(this)->BarsOf(side);
}

VToolBar* VDockView::FindToolBar(SInt32 id) const {
  for (const VChainListPtrOf<VObject*>* list :
       {&topBars, &bottomBars, &leftBars, &rightBars, &floatingBars})
    for (const BarNode* node = list->GetFirstNode(); node; node = node->next)
      if (auto* bar = dynamic_cast<VToolBar*>(node->element); bar && bar->GetSpare() == id)
        return bar;
  return nullptr;
}

void VDockView::InsertToolBar(VToolBar* bar, UInt8 side, SInt32 h, SInt32 v, bool relayoutNow) {
  if (!bar) return;
  if (side != kToolBarFloating) {
    bar->SetSide(side);
    // Must precede the search below, which reads the bar's width and height for the right and
    // bottom sides. A floating bar skips this and is set up by Float.
    bar->ResizeTo(0, 0, true);
  }
  VChainListPtrOf<VObject*>& list = BarsOf(side);
  if (side == kToolBarFloating) {
    bar->Float(h, v);
    list.Add(bar);
  } else if (h == kNoBarPosition && v == kNoBarPosition) {
    bar->MoveTo(0, 0, true);
    list.Add(bar);
  } else {
    bar->MoveTo(h, v, true);
    // Each list stays ordered from the window edge inward.
    auto before = [&](const VFrame& e) {
      // Left and top bars compare their near edges, right and bottom bars their far ones, since
      // those face the window edge. With top bars at 0 and 24, a bar inserted at v 10 goes between
      // them. With bottom bars ending at 280 and 256, a bar 24 high at v 250 ends at 274 and also
      // goes between them. The comparisons are strict, so a bar at an equal place goes after the
      // ones already there.
      switch (side) {
        case kToolBarLeft: return e.GetLeft() > h;
        case kToolBarTop: return e.GetTop() > v;
        case kToolBarRight: return RightOf(e) < h + bar->GetWidth();
        default: return BottomOf(e) < v + bar->GetHeight();
      }
    };
    // Elements that are not frames are passed over; if no bar lies further in, the new one is
    // appended.
    const BarNode* node = list.GetFirstNode();
    while (node && !(BarOf(node) && before(*BarOf(node)))) node = node->next;
    if (node)
      list.InsertBefore(bar, node->element);
    else
      list.Add(bar);
  }
  if (relayoutNow)
    Layout();
  else
    layoutNeeded = 1;
}

void VDockView::RemoveToolBar(VToolBar* bar, bool relayoutNow) {
  if (!bar) return;
  // Invalidates the old place while the bar still stands there. The bar's side must match the list
  // that holds it, because the list is chosen by GetSide. The bar is only unlisted here:
  // DragToolBar inserts the same object again.
  bar->Invalidate(kInvalPending);
  if (bar->GetSide() == kToolBarFloating) bar->CloseFloatingWindow();
  BarsOf(bar->GetSide()).Remove(bar, true);
  if (relayoutNow)
    Layout();
  else
    layoutNeeded = 1;
}

void VDockView::DragToolBar(VToolBar* bar, VClic* click) {
  if (!bar || !click) return;
  VClic inDock(*click);
  // The click arrives in the bar's coordinates and the zones are in the dock view's, so it is
  // shifted by the bar's origin.
  inDock.Offset(bar->GetLeft(), bar->GetTop());
  const SInt32 w = fWidth, h = fHeight;
  SInt32 fw = 0, fh = 0;
  bar->GetFloatingSize(fw, fh);
  // A horizontal bar is no wider than the space between the side bands, and a vertical one no
  // taller than the space between top and bottom.
  const SInt32 hw = std::min(bar->GetHorizontalWidth(), w - leftBand - rightBand);
  const SInt32 hh = bar->GetHorizontalHeight();
  const SInt32 vw = bar->GetVerticalWidth();
  const SInt32 vh = std::min(bar->GetVerticalHeight(), h - topBand - bottomBand);
  // Each zone covers its present band plus the thickness of one more bar, so a side without bars
  // can still be hit. With w 400, topBand 24 and hh 24 the top zone is 400 by 48. The zones are
  // added in the order of the side codes 1 to 4.
  const VRect left(0, topBand, leftBand + vw, h - topBand - bottomBand);
  const VRect top(0, 0, w, topBand + hh);
  const VRect right(w - rightBand - vw, topBand, rightBand + vw, h - topBand - bottomBand);
  const VRect bottom(0, h - bottomBand - hh, w, bottomBand + hh);
  IdleTree(true);

  auto* dragger = new VToolbarDragger(this, &inDock, bar);
  dragger->FloatingRect() = VRect(0, 0, fw, fh + 10);
  dragger->HorizontalRect() = VRect(0, 0, hw, hh);
  dragger->VerticalRect() = VRect(0, 0, vw, vh);
  for (const VRect* zone : {&left, &top, &right, &bottom}) dragger->AddZone(zone);
  dragger->SetSide(bar->GetSide());
  dragger->TrackDrag();

  const UInt8 newSide = dragger->GetSide();
  VPoint grab;
  dragger->GetClickPosition(grab, kDragPositionLocal);
  // What remains is the grip's offset inside the bar: a click at (58, 30) on a bar at (50, 24)
  // gives (8, 6). Subtracting it from the drag position gives the bar's new origin.
  grab.Offset(-bar->GetLeft(), -bar->GetTop());
  VPoint p;
  bool moved = false;
  if (newSide != kToolBarFloating) {
    dragger->MoveFrameToDragPosition(p, kDragPositionLocal);
    p.Offset(-grab.GetX(), -grab.GetY());
    moved = p.GetX() != bar->GetLeft() || p.GetY() != bar->GetTop();
  } else {
    dragger->MoveFrameToDragPosition(p, kDragPositionScreen);
    // The 10 pixels match the extra height given to the floating outline above. With a grab of (8,
    // 5) and a drag position of (500, 300) the bar goes to (492, 305).
    p.Offset(-grab.GetX(), -(grab.GetY() - 10));
    Rect screen{0, 0, 0, 0};
    if (VWindow* window = GetWindow()) GetUsableScreenBounds(window->GetWindowRef(), &screen);
    const SInt32 screenWidth = screen.right - screen.left;
    const SInt32 screenHeight = screen.bottom - screen.top;
    bool toolBarShown = false;
    SInt16 toolBarHeight = 0;
    GetHostToolBarInfo(&toolBarShown, &toolBarHeight);
    SInt32 ph = p.GetX(), pv = p.GetY();
    if (ph < 0) ph = 5;
    if (pv < 0) pv = toolBarShown ? 66 : 20;
    // Acts only when the left edge itself is past the screen: with a screen width of 1280 and fw
    // 200, 1300 becomes 1080, while 1200 stays.
    if (ph > screenWidth) ph = screenWidth - fw;
    if (pv > screenHeight) pv = screenHeight - fh + (toolBarShown ? 20 : 10);
    p.Set(ph, pv);
    // A bar dropped as floating is reinserted even at the same point, so its window is closed and
    // the bar floated again.
    moved = true;
  }
  if (moved) {
    // A change of side lays out at once, so the old band shrinks before the insertion; within one
    // side the layout after the insertion is enough. The 2 pixels subtracted let a top bar dropped
    // at 25 still go before a bar whose top is 24, while one dropped at 26 goes after it.
    RemoveToolBar(bar, newSide != bar->GetSide());
    InsertToolBar(bar, newSide, p.GetX() - 2, p.GetY() - 2, true);
  }
  delete dragger;
}

// ---- the floater task ----

VFloaterTask* VDockView::StartFloaterTask() {
  if (!floaterTask) {
    floaterTask = new VFloaterTask(this, nullptr);
    floaterTask->Start();
  }
  return floaterTask;
}

void VDockView::DropFloaterTask() {
  if (!floaterTask) return;
  VFloaterTask* task = floaterTask;
  // Cleared before the messages are handed on, so a nested call returns at once and a bar floated
  // meanwhile gets a new task. The window loop below compares with the old task and leaves windows
  // of a new one alone.
  floaterTask = nullptr;
  task->Stop();
  // Messages left on the task are never dropped silently: all but the
  // close box's reach the parent.
  while (VMessage* message = task->PopMessage()) {
    SInt32 code = 0, param1 = 0, param2 = 0;
    message->GetAll(&code, &param1, &param2);
    // The parent gets the code and the first parameter, with this view as sender. Without a parent
    // the messages are just deleted.
    if (code != kToolBarMsgCloseBox && fParent) fParent->HandleMessage(this, code, param1);
    delete message;
  }
  // A window still attached leaves the task before it goes.
  for (const BarNode* node = floatingBars.GetFirstNode(); node; node = node->next)
    if (VToolBar* bar = LiveBar(node))
      if (VToolBarWindow* window = bar->GetFloatingWindow(); window && window->GetTask() == task)
        window->SetTask(nullptr);
  delete task;
}

// ---- the tool bars dialog ----

SInt32 VDockView::RunToolBarsDialog() {
  // bars, names and flags run in parallel; the two arrays count from 1, so bars[i] belongs to
  // index i + 1.
  std::vector<VToolBar*> bars;
  VArrayString names;
  VArrayBoolean flags;
  for (const VChainListPtrOf<VObject*>* list :
       {&topBars, &leftBars, &rightBars, &bottomBars, &floatingBars})
    for (const BarNode* node = list->GetFirstNode(); node; node = node->next)
      if (auto* bar = dynamic_cast<VToolBar*>(node->element); bar && bar->IsListed())
        bars.push_back(bar);
  names.SetCount(SInt32(bars.size()), true);
  flags.SetCount(SInt32(bars.size()), true);
  for (size_t i = 0; i < bars.size(); ++i) {
    const SInt32 index = SInt32(i + 1);
    VStr<255> name;
    // A bar without a title is listed by its id: with id 128 it appears as "128".
    if (VString* title = bars[i]->VFrame::GetTitle(); title && title->GetLength() != 0)
      name.FromString(*title);
    else
      name.FromLong(bars[i]->GetSpare());
    names.FromString(name, index);
    flags.FromBoolean(bars[i]->IsEnabled(), index);
  }
  auto* dialog = new VToolbarsUserDialog(&names, &flags);
  // The dialog gets the address of flags, and the choices are read back from that array. A zero
  // result leaves the bars as they were.
  if (dialog->Run(0, 1)) {
    for (size_t i = 0; i < bars.size(); ++i) {
      const bool shown = flags.GetBoolean(SInt32(i + 1));
      // Visibility and the enabled state are set together, since the enabled state fills the flags
      // next time. One layout follows after the whole list has been switched.
      bars[i]->SetVisible(shown);
      bars[i]->SetEnabled(shown);
    }
    Layout();
    // The qualified call goes straight to VFrame's handler and bypasses the override above.
    VFrame::HandleMessage(this, kToolBarMsgArrangementChanged, 0);
  }
  delete dialog;
  return 1;
}

// There is no test for visibility, so hidden bars save their state as well; elements that are not
// tool bars are skipped.
void VDockView::SaveBars(VResourceFile* file) {
  for (const VChainListPtrOf<VObject*>* list :
       {&topBars, &bottomBars, &leftBars, &rightBars, &floatingBars})
    for (const BarNode* node = list->GetFirstNode(); node; node = node->next)
      if (auto* bar = dynamic_cast<VToolBar*>(node->element)) bar->SaveState(file);
  if (statusBar) statusBar->SaveState(file);
}
