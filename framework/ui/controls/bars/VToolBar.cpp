/*
 * Builds a tool bar from its resource, measures and lays out its children for a horizontal,
 * vertical or floating side, and saves its place again. Building adds the grip first, then the
 * items, then arranges once and inserts the bar into the dock view. ResizeTo picks the size that
 * suits the side and calls Arrange, which places the children. The measuring methods share one
 * filtered list of children and rely on the grip member and the hasGrip flag. The building and
 * makingGrip flags hold off arranging while children are still being added.
 */
#include "framework/ui/controls/bars/VToolBar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"
#include "framework/system/VEngine.h"
#include "framework/system/VResourceFile.h"
#include "framework/ui/VTask.h"
#include "framework/ui/controls/bars/BarItems.h"
#include "framework/ui/controls/bars/VDockView.h"
#include "framework/ui/controls/bars/VSpace.h"
#include "framework/ui/controls/bars/VToolBarWindow.h"
#include "framework/ui/controls/controls/VDragArea.h"
#include "framework/ui/controls/controls/VPushButton.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VCommand.h"
#include "platform/Endian.h"

namespace {

bool IsBarSpace(const VFrame* frame) { return frame->GetFrameType() == kSpaceFrameType; }

bool IsSideVertical(UInt8 side) { return side == kToolBarLeft || side == kToolBarRight; }
bool IsSideHorizontal(UInt8 side) { return side == kToolBarTop || side == kToolBarBottom; }

// The children the sizes count, in child order: the grip is the first
// child; the spacers before the first item that is neither are skipped.
struct SizedChild {
  VFrame* frame;
  bool isGrip;
  bool isSpace;
};

}  // namespace

// Positive messages pass except 209; of zero and the negative ones just the four named here do.
bool IsRelayedToolBarMessage(SInt32 message) {
  if (message > 0) return message != 209;
  return message == kFrameMsgRequestTarget || message == kFrameMsgBecameTarget ||
         message == kFrameMsgResignedTarget || message == kToolBarMsgCloseBox;
}

// ---- construction ----

VToolBar::VToolBar(VView* parent, SInt16 id, Unbuilt)
    : VView(parent), ownerProcess(RunningProcess()), resourceId(id) {
  // The frame id: the dock view finds its bars by it.
  SetSpare(id);
}

// Calls made during this constructor reach VToolBar's own IsMenuToolBar and ItemsBuilt, so this
// path reads the plain tool bar resource and the hook does nothing.
VToolBar::VToolBar(VDockView* dock, VPainter* painter, VResourceFile* file, SInt16 id)
    : VToolBar(dock, id, Unbuilt{}) {
  BuildFromResource(dock, painter, file);
}

// When the resource can't be read the bar is left without items, is not arranged and is not
// inserted into the dock view.
void VToolBar::BuildFromResource(VDockView* dock, VPainter* painter, VResourceFile* file) {
  const bool menuBar = IsMenuToolBar();
  BarResourceHead head;
  std::vector<BarItemEntry> items;
  if (!ReadBarResource(file, menuBar ? kMenuToolBarResType : kToolBarResType, resourceId, head,
                       items))
    return;
  side = head.side;
  MoveTo(head.left, head.top, false);
  hasGrip = (head.flags & kBarFlagGrip) ? 1 : 0;
  reservedFlag = (head.flags & kBarFlagReserved) ? 1 : 0;
  fullLength = menuBar || (head.flags & kBarFlagFullLength) ? 1 : 0;
  if (head.title[0] != 0) {
    VStr<255> title;
    VStr<63> menuBarTitle;
    VString& into = menuBar ? static_cast<VString&>(menuBarTitle) : title;
    ResolveBarText(file, head.title, into);
    SetTitle(into);
  }
  // Non-zero keeps AddChild from arranging after each item, so one Arrange below does the work for
  // the whole set.
  building = kBuildingBar;
  BuildItems(painter, file, items);
  ItemsBuilt(head, file);
  building = 0;
  Arrange();
  const bool shown = (head.flags & kBarFlagShown) != 0;
  SetVisible(shown);
  // The enabled state doubles as the record of being shown: SaveState writes the shown flag from
  // it, not from the visibility.
  SetEnabled(shown);
  if (dock) dock->InsertToolBar(this, side, fLeft, fTop, false);
}

void VToolBar::ItemsBuilt(const BarResourceHead&, VResourceFile*) {}

VToolBar::VToolBar(VView* newParent, VPainter*, const VToolBar& source, SInt32 process)
    : VView(newParent), ownerProcess(process), building(kBuildingBar) {
  // CopyFrom overwrites building with the source's value, so while the children arrive it is
  // makingGrip that holds off arranging.
  CopyFrom(newParent, source, 0);
  building = 0;
  Arrange();
}

VToolBar::~VToolBar() {
  // A message still pending belongs to its sender, which sees the bar gone
  // and frees it.
  *alive = false;
  pendingMessage = nullptr;
  // A bar deleted without BeginDestroy still takes its window along.
  if (floatingWindow) {
    VToolBarWindow* window = floatingWindow;
    // Cleared before the window is torn down, because SetVisible and IsVisible forward to the
    // window as long as this pointer is set.
    floatingWindow = nullptr;
    window->BeginDestroy();
    delete window;
  }
}

void VToolBar::BuildItems(VPainter* painter, VResourceFile* file,
                          const std::vector<BarItemEntry>& items) {
  const UInt8 saved = building;
  building = kBuildingItems;
  // The grip must become the first child, as CopyFrom takes the first child of a copy for its
  // grip. It is made even for a bar without one and then hidden.
  PlaceGrip(painter);
  if (grip && !hasGrip) grip->SetVisible(false);
  // An 'XGRP' chains the push buttons that follow it into a radio group
  // joined to its command; any other kind ends the group.
  SInt32 groupCommand = 0;
  VPushButton* previous = nullptr;
  for (const BarItemEntry& entry : items) {
    if (entry.kind == kBarItemGroup) {
      groupCommand = entry.id;
      previous = nullptr;
      continue;
    }
    VFrame* item = MakeBarItem(this, painter, file, entry.kind, entry.id, BarItemSet::kToolBar);
    // The kind in the resource decides, so even an item that could not be made ends the group
    // here. A button that could not be made does not: the next one links to the button before it.
    if (entry.kind != kBarItemButton) {
      groupCommand = 0;
      previous = nullptr;
      continue;
    }
    auto* button = dynamic_cast<VPushButton*>(item);
    if (!button || groupCommand == 0) continue;
    // Links run both ways: after a group entry of 500, buttons A, B and C become A-B-C, each with
    // group command 500. An entry with id 0 leaves its buttons ungrouped.
    if (previous) {
      previous->SetNextInGroup(button);
      button->SetPreviousInGroup(previous);
    }
    button->SetGroupCommand(groupCommand);
    previous = button;
  }
  building = saved;
}

// Gives 0 without an engine, a number IsProcessRunning takes as running.
SInt32 VToolBar::RunningProcess() {
  return Framework().engine ? Framework().engine->GetCurrentProcessNumber() : 0;
}

void VToolBar::YieldOnce() {
  if (Framework().engine) Framework().engine->Yield(-1);
}

// Reports a process as ended just on a clear answer. The state is preset to 1000, so a host that
// returns an error or leaves the field alone counts as running.
bool VToolBar::IsProcessRunning(SInt32 n) {
  if (n <= 0) return true;
  constexpr SInt32 kStateUnknown = 1000;
  HostParamBlock block{};
  block.longs[0] = n;
  block.longs[1] = kStateUnknown;
  CallHost(kHostSelProcessInfo, &block);
  if (block.error != 0 || block.longs[1] == kStateUnknown) return true;
  // -1: ended; -100: no such process.
  return block.longs[1] != -1 && block.longs[1] != -100;
}

// Null when the parent is not a dock view; HandleMessage then refuses to start a drag.
VDockView* VToolBar::GetDockView() const { return dynamic_cast<VDockView*>(fParent); }

// ---- VFrame slots ----

void VToolBar::MoveTo(SInt32 h, SInt32 v, bool redraw) {
  // A full length bar spans its parent, so each move takes up the parent's current width and pins
  // the left edge to 0, whatever h was asked for.
  if (fullLength && IsSideHorizontal(side) && fParent) {
    ResizeTo(fParent->GetWidth(), fHeight, false);
    h = 0;
  }
  VView::MoveTo(h, v, redraw);
}

// The requested size counts just for a floating bar, where 0 by 0 asks for the best-looking size;
// docked bars compute their own from their children. An unchanged size returns before Arrange, so
// a change among the children that keeps the size needs its own Arrange call.
void VToolBar::ResizeTo(SInt32 width, SInt32 height, bool redraw) {
  if (!fParent) return;
  if (IsMenuToolBar()) width = std::max(width, GetVerticalWidth());
  SInt32 w = width, h = height;
  if (side == kToolBarFloating) {
    if (width == 0 && height == 0) GetFloatingSize(w, h);
  } else if (IsSideVertical(side)) {
    w = GetVerticalWidth();
    h = GetVerticalHeight();
  } else if (IsSideHorizontal(side)) {
    w = fullLength ? fParent->GetWidth() : GetHorizontalWidth();
    h = GetHorizontalHeight();
  }
  if (w == fWidth && h == fHeight) return;
  VView::ResizeTo(w, h, false);
  Arrange();
  Invalidate(redraw ? kInvalPending : kInvalNone);
}

void VToolBar::Draw(VPainter* painter) {
  if (!painter) return;
  DrawBox(painter, kDockBoxBackground, 0, nullptr, nullptr);
  DrawBox(painter, kBoxToolBar, 0, nullptr, nullptr);
}

// While the bar floats, its visibility is that of its window, and the bar's own flag is left
// untouched.
void VToolBar::SetVisible(bool visible) {
  if (floatingWindow) {
    static_cast<VFrame*>(floatingWindow)->SetVisible(visible);
    return;
  }
  VView::SetVisible(visible);
}

bool VToolBar::IsVisible() const {
  if (floatingWindow) return static_cast<const VFrame*>(floatingWindow)->IsVisible();
  return VView::IsVisible();
}

bool VToolBar::ContextualClick(VClic* clic) {
  const bool docked = side != kToolBarFloating;
  // The click still counts as handled when no menu is due, so it goes no further.
  if ((docked && !hasGrip) || !listed) return true;
  PopUpMenu(Framework().ownResFile, docked ? kDockedBarMenuId : kFloatingBarMenuId, clic->GetX(),
            clic->GetY(), true);
  return true;
}

SInt32 VToolBar::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  if (message == kMessageStartDrag) {
    VDockView* dock = GetDockView();
    if (!hasGrip || !dock) return 0;
    dock->DragToolBar(this, reinterpret_cast<VClic*>(param));
    return 1;
  }
  // Hiding applies to docked bars; for a floating one the message goes on to the parent. Disabling
  // along with hiding is what makes SaveState store the bar as hidden, and the layout that follows
  // lets the dock view take the change in.
  if (message == kToolBarMsgHide && side != kToolBarFloating) {
    if (VDockView* dock = GetDockView()) {
      SetVisible(false);
      SetEnabled(false);
      dock->Layout();
    }
    HandleMessage(this, kToolBarMsgArrangementChanged, 0);
    return 1;
  }
  return fParent ? fParent->HandleMessage(sender, message, param) : 0;
}

bool VToolBar::WantsStillDownTracking() { return hasGrip != 0; }

void VToolBar::BeginDestroy() {
  if (fParent) CloseFloatingWindow();
  VView::BeginDestroy();
}

// Idle calls are held back while the bar is half built. A hidden bar still gets its own Idle, but
// not the VView walk.
void VToolBar::IdleTree(bool eventPending) {
  if (building) return;
  if (!fVisible || fHiddenByParent) {
    Idle(eventPending);
    return;
  }
  VView::IdleTree(eventPending);
}

bool VToolBar::DispatchClick(VClic* clic) {
  if (VView::DispatchClick(clic)) return true;
  // The children get the click first; the bar's menu opens on the press, not on the release.
  if (clic->contextual && !clic->released) return ContextualClick(clic);
  return false;
}

void VToolBar::DispatchMouseWheel(VClic*) {}

VFrame* VToolBar::Clone(VView* newParent, SInt32) {
  return new VToolBar(newParent, nullptr, *this, ownerProcess);
}

void VToolBar::CopyFrom(VView* newParent, const VFrame& source, SInt32 options) {
  const auto* bar = dynamic_cast<const VToolBar*>(&source);
  if (bar) {
    building = bar->building;
    side = bar->side;
    listed = bar->listed;
    reservedFlag = bar->reservedFlag;
    fullLength = bar->fullLength;
    previousSide = bar->previousSide;
    dockedH = bar->dockedH;
    dockedV = bar->dockedV;
    ownerProcess = bar->ownerProcess;
    resourceId = bar->resourceId;
  }
  // The children come over with the view, the grip first.
  makingGrip = true;
  grip = nullptr;
  VView::CopyFrom(newParent, source, options);
  makingGrip = false;
  grip = dynamic_cast<VDragArea*>(GetFirstChild());
  if (bar) SetEnabled(bar->fEnabled);
}

// Commands in the bar menu range are made on first request and kept for later ones. Each sits
// behind its own pointer, so addresses already handed out stay valid when the vector grows.
VCommand* VToolBar::FindCommand(SInt32 number) {
  if (VCommand* found = VView::FindCommand(number)) return found;
  if (number < kToolBarMsgHide || number > kToolBarMsgBarsDialog) return nullptr;
  for (const auto& command : menuCommands)
    if (command->GetNumber() == number) return command.get();
  menuCommands.push_back(std::make_unique<VCommand>(number, VStr<1>(), false));
  return menuCommands.back().get();
}

void VToolBar::AddChild(VFrame* child) {
  VView::AddChild(child);
  if (!building && !makingGrip) Arrange();
}

// ---- added ----

bool VToolBar::IsMenuToolBar() const { return false; }

// Each call overwrites previousSide, so call it for real changes: setting the floating side twice
// would lose the docked side that SaveState writes for a floating bar.
void VToolBar::SetSide(UInt8 newSide) {
  previousSide = side;
  side = newSide;
}

void VToolBar::SaveState(VResourceFile* file) {
  if (!file) return;
  const ResType type = IsMenuToolBar() ? kMenuToolBarResType : kToolBarResType;
  Handle resource = file->GetResource(type, SInt16(GetSpare() & 0xFFFF), nullptr);
  if (!resource) return;
  auto* bytes = static_cast<UInt8*>(file->LockResource(resource));
  // A resource too short for its position keeps its bytes.
  if (bytes && file->GetResourceSize(resource) >= kBarTitleOffset) {
    bytes[kBarFlagsOffset] = UInt8((bytes[kBarFlagsOffset] & ~kBarFlagShown) |
                                   (fEnabled ? UInt8(kBarFlagShown) : UInt8(0)));
    const bool floating = side == kToolBarFloating;
    // The resource holds a docked place, so a floating bar stores the side and position it had
    // before it was torn off.
    bytes[kBarSideOffset] = floating ? previousSide : side;
    platform::WriteBE32(bytes + kBarLeftOffset, UInt32(floating ? dockedH : fLeft));
    platform::WriteBE32(bytes + kBarTopOffset, UInt32(floating ? dockedV : fTop));
  }
  file->UnlockResource(resource);
  file->WriteResource(resource);
  file->ReleaseResource(resource);
}

SInt16 VToolBar::GetResourceId() const { return resourceId; }

// A frame returned by an override is left out of the two height measures and of HeightForWidth,
// but still counts towards the widths.
const VFrame* VToolBar::SkippedBySizes() const { return nullptr; }

// Makes the grip on the first call and then fits it to the side. The flag around the construction
// matters because AddChild would otherwise call Arrange, which comes back here while grip is still
// null.
void VToolBar::PlaceGrip(VPainter* painter) {
  if (!grip) {
    if (makingGrip) return;
    makingGrip = true;
    grip = new VDragArea(this, painter);
    makingGrip = false;
  }
  if (side == kToolBarFloating) {
    grip->MoveTo(kOutOfSight, kOutOfSight, false);
  } else if (IsSideVertical(side)) {
    grip->MoveTo(2, 2, false);
    grip->ResizeTo(fWidth - 4, 8, false);
  } else if (IsSideHorizontal(side)) {
    grip->MoveTo(2, 2, false);
    grip->ResizeTo(8, fHeight - 4, false);
  }
}

// ---- sizes ----

namespace {

// The children in child order with their kinds, leading spacers left out.
std::vector<SizedChild> SizedChildren(const VView& bar, const VFrame* grip) {
  std::vector<SizedChild> out;
  // The grip does not end the leading run, so a spacer right after it is left out too, in step
  // with Arrange, which moves such spacers out of sight on docked bars.
  bool leading = true;
  for (VFrame* child = bar.GetFirstChild(); child; child = bar.GetNextChild(child)) {
    const bool isGrip = child == grip;
    const bool isSpace = !isGrip && IsBarSpace(child);
    if (!isGrip && !isSpace) leading = false;
    if (isSpace && leading) continue;
    out.push_back({child, isGrip, isSpace});
  }
  return out;
}

}  // namespace

// A grip, a 20 wide button, a spacer and a 30 wide button give 4 + 10 + 20 + 8 + 30 = 72. Spacers
// count 8 whatever their present width, since Arrange may have stretched them.
SInt32 VToolBar::GetHorizontalWidth() {
  SInt32 w = 4;
  for (const SizedChild& c : SizedChildren(*this, grip)) {
    if (c.isGrip)
      w += hasGrip ? 10 : 0;
    else
      w += c.isSpace ? kSpaceSide : c.frame->GetWidth();
  }
  return w;
}

SInt32 VToolBar::GetVerticalHeight() {
  SInt32 h = 4;
  const VFrame* skipped = SkippedBySizes();
  for (const SizedChild& c : SizedChildren(*this, grip)) {
    if (c.frame == skipped) continue;
    if (c.isGrip)
      h += hasGrip ? 10 : 0;
    else
      h += c.isSpace ? kSpaceSide : c.frame->GetHeight();
  }
  return h;
}

SInt32 VToolBar::GetVerticalWidth() {
  SInt32 widest = 0;
  for (const SizedChild& c : SizedChildren(*this, grip))
    if (!c.isGrip) widest = std::max(widest, c.frame->GetWidth());
  return std::max(widest + 4, SInt32(24));
}

SInt32 VToolBar::GetHorizontalHeight() {
  SInt32 tallest = 0;
  const VFrame* skipped = SkippedBySizes();
  for (const SizedChild& c : SizedChildren(*this, grip))
    if (!c.isGrip && c.frame != skipped) tallest = std::max(tallest, c.frame->GetHeight());
  // Menu bars go without the 4 pixel margin, matching the top offset of 0 that Arrange gives them.
  return std::max(IsMenuToolBar() ? tallest : tallest + 4, SInt32(16));
}

// Wraps the children into rows without moving them, though spacers are resized to 8 by 22 on the
// way. For three 30 by 22 items at 70 without a grip, two fit (32 + 30 + 4 = 66) and the third
// wraps: 4 + 22 + 2 + 22 = 50. The result is at least 24.
SInt32 VToolBar::HeightForWidth(SInt32 maxWidth) {
  SInt32 x = 2, total = 4, rowHeight = 0;
  const VFrame* skipped = SkippedBySizes();
  for (const SizedChild& c : SizedChildren(*this, grip)) {
    if (c.isGrip) {
      if (hasGrip) x += 10;
      continue;
    }
    if (c.frame == skipped) continue;
    if (c.isSpace) c.frame->ResizeTo(kSpaceSide, 22, false);
    if (x + c.frame->GetWidth() + 4 > maxWidth) {
      total += rowHeight + 2;
      rowHeight = 0;
      x = hasGrip ? 14 : 2;
    }
    rowHeight = std::max(rowHeight, c.frame->GetHeight());
    x += c.frame->GetWidth();
  }
  return std::max(total + rowHeight, SInt32(24));
}

// Finds the widest row that a wrap closes under the limit, but not less than GetVerticalWidth,
// then asks HeightForWidth for the height at that width.
SInt32 VToolBar::PackRows(SInt32 limit, SInt32& w, SInt32& h) {
  SInt32 x = 4, widest = 0;
  bool rowStart = true;
  for (const SizedChild& c : SizedChildren(*this, grip)) {
    if (c.isGrip) continue;
    if (c.isSpace && rowStart) continue;
    if (x + c.frame->GetWidth() > limit) {
      // The new row starts without this child.
      widest = std::max(widest, x);
      x = 4;
      rowStart = true;
      continue;
    }
    x += c.frame->GetWidth();
    rowStart = false;
  }
  w = std::max(widest, GetVerticalWidth());
  h = HeightForWidth(w);
  return h;
}

void VToolBar::GetFloatingSize(SInt32& w, SInt32& h) {
  const UInt8 savedGrip = hasGrip;
  // A floating bar shows no grip, so it must not be measured. Both ways out put the flag back.
  hasGrip = 0;
  if (IsMenuToolBar()) {
    w = GetVerticalWidth();
    h = HeightForWidth(w);
    hasGrip = savedGrip;
    return;
  }
  auto ratioGap = [](SInt32 width, SInt32 height) {
    // HeightForWidth gives at least 24, so the divisor is never zero. A size of 100 by 75 scores
    // about 0.003, one of 200 by 26 about 6.4.
    return std::fabs(double(width) / double(height) - 1.33);
  };
  SInt32 bestW = GetHorizontalWidth();
  SInt32 bestH = HeightForWidth(bestW);
  SInt32 reference = bestW, trial = bestW;
  // Starts from a single row and lowers the limit by 5 until the packing gets narrower, keeping
  // the size nearest the ratio; on a tie the wider one stays. Each round must beat the last width,
  // so the search ends.
  for (;;) {
    SInt32 packedW = 0, packedH = 0;
    do {
      trial -= 5;
      PackRows(trial, packedW, packedH);
    } while (!(packedW < reference || trial < 0));
    if (packedW >= reference || trial <= 0) break;
    if (ratioGap(packedW, packedH) < ratioGap(bestW, bestH)) {
      bestW = packedW;
      bestH = packedH;
    }
    reference = trial = packedW;
  }
  w = bestW;
  h = bestH;
  hasGrip = savedGrip;
}

// ---- arranging ----

void VToolBar::Arrange() {
  const SInt32 y0 = IsMenuToolBar() ? 0 : 2;
  PlaceGrip(nullptr);
  if (side == kToolBarFloating) {
    // Pass 1 keeps one height per row, pass 2 places the rows.
    std::vector<UInt8> rowHeights(1, 0);
    SInt32 x = 2;
    bool rowStart = true;
    for (VFrame* child = GetFirstChild(); child; child = GetNextChild(child)) {
      if (child == grip) continue;
      // A spacer from a vertical bar is as wide as that bar allowed, so it goes back to 8 before
      // the widths are added up.
      if (IsBarSpace(child)) child->ResizeTo(kSpaceSide, child->GetHeight(), false);
      if (x + child->GetWidth() + 2 > fWidth) {
        rowHeights.push_back(0);
        x = 2;
        rowStart = true;
      }
      if (IsBarSpace(child) && rowStart) continue;
      rowHeights.back() =
          UInt8(std::max<SInt32>(rowHeights.back(), std::min<SInt32>(child->GetHeight(), 255)));
      x += child->GetWidth();
      rowStart = false;
    }
    x = 2;
    SInt32 y = y0;
    size_t row = 0;
    rowStart = true;
    for (VFrame* child = GetFirstChild(); child; child = GetNextChild(child)) {
      if (child == grip) continue;
      if (x + child->GetWidth() + 2 > fWidth) {
        y += rowHeights[row] + 2;
        // Holds the index at the last stored height should this pass wrap more often than the
        // first.
        if (row + 1 < rowHeights.size()) ++row;
        x = 2;
        rowStart = true;
      }
      const SInt32 rowHeight = rowHeights[row];
      if (IsBarSpace(child)) {
        if (rowStart) {
          child->MoveTo(kOutOfSight, kOutOfSight, false);
          rowStart = false;
          continue;
        }
        child->ResizeTo(child->GetWidth(), rowHeight, false);
      }
      child->MoveTo(x, y + (rowHeight - child->GetHeight()) / 2, false);
      x += child->GetWidth();
      rowStart = false;
    }
    return;
  }
  if (IsSideVertical(side)) {
    SInt32 y = y0;
    bool onlyGrip = true;
    for (VFrame* child = GetFirstChild(); child; child = GetNextChild(child)) {
      if (child == grip && !hasGrip) continue;
      if (child != grip && IsBarSpace(child)) {
        if (onlyGrip) {
          child->MoveTo(kOutOfSight, kOutOfSight, false);
          continue;
        }
        // Sets the width without going through ResizeTo, which would call Arrange again from
        // inside this loop.
        SetWidthDirectly(GetVerticalWidth());
        child->ResizeTo(fWidth - 4, kSpaceSide, false);
      }
      if (child != grip) onlyGrip = false;
      child->MoveTo(2, y, false);
      y += child->GetHeight();
    }
    return;
  }
  if (IsSideHorizontal(side)) {
    SInt32 rowHeight = 0;
    // Spacers are left out because they are stretched to this height below, and the grip because
    // its height follows the bar's.
    for (VFrame* child = GetFirstChild(); child; child = GetNextChild(child))
      if (child != grip && !IsBarSpace(child)) rowHeight = std::max(rowHeight, child->GetHeight());
    SInt32 x = 2;
    bool onlyGrip = true;
    for (VFrame* child = GetFirstChild(); child; child = GetNextChild(child)) {
      if (child == grip && !hasGrip) continue;
      if (child != grip && IsBarSpace(child)) {
        if (onlyGrip) {
          child->MoveTo(kOutOfSight, kOutOfSight, false);
          continue;
        }
        child->ResizeTo(kSpaceSide, rowHeight, false);
      }
      if (child != grip) onlyGrip = false;
      child->MoveTo(x, y0 + (rowHeight - child->GetHeight()) / 2, false);
      x += child->GetWidth();
    }
  }
}
