/*
 * Builds a status bar from a bar resource, keeps its items in two lists by the edge they belong
 * to, and places them in one centred line. The constructor fills the lists and sets the height
 * before it hands the bar to the dock view; after that ResizeTo calls Arrange. The items are also
 * children of the bar, so RemoveChild has to drop them from the view and from the lists.
 */
#include "framework/ui/controls/bars/VStatusBar.h"

#include <algorithm>

#include "framework/system/VResourceFile.h"
#include "framework/ui/controls/bars/BarItems.h"
#include "framework/ui/controls/bars/BarResources.h"
#include "framework/ui/controls/bars/VDockView.h"
#include "framework/ui/views/VPainter.h"

namespace {

using StatusItemNode = VChainNode<VObject*>;

VFrame* StatusItemOf(const StatusItemNode* node) {
  return node ? dynamic_cast<VFrame*>(node->element) : nullptr;
}

SInt32 TallestItemOf(const VChainListPtrOf<VObject*>& list, SInt32 tallest) {
  for (const StatusItemNode* node = list.GetFirstNode(); node; node = node->next)
    if (VFrame* item = StatusItemOf(node)) tallest = std::max(tallest, item->GetHeight());
  return tallest;
}

}  // namespace

VStatusBar::VStatusBar(VDockView* dock, VPainter* painter, VResourceFile* file, SInt16 id)
    : VView(dock) {
  // The frame id: the bar's 'XBAR'.
  SetSpare(id);
  BarResourceHead head;
  std::vector<BarItemEntry> items;
  SInt32 tallest = kStatusBarEmptyItemHeight;
  if (ReadBarResource(file, kToolBarResType, id, head, items)) {
    tallest = 0;
    bool right = false;
    for (const BarItemEntry& entry : items) {
      if (entry.kind == kBarItemTab) {
        right = true;
        continue;
      }
      VFrame* item = MakeBarItem(this, painter, file, entry.kind, entry.id, BarItemSet::kStatusBar);
      if (!item) continue;
      tallest = std::max(tallest, item->GetHeight());
      (right ? rightItems : leftItems).Add(item);
    }
    SetVisible((head.flags & kBarFlagShown) != 0);
  }
  // The base version is named outright, so Arrange does not run from this call. A missing resource
  // gives 21 + 5 = 26, a tallest item of 30 gives 35.
  VView::ResizeTo(dock ? dock->GetWidth() : 0, tallest + kStatusBarExtraHeight, true);
  if (dock) dock->InstallStatusBar(this);
}

VStatusBar::~VStatusBar() {
  leftItems.RemoveAll(true);
  rightItems.RemoveAll(true);
}

void VStatusBar::ResizeTo(SInt32 width, SInt32 height, bool redraw) {
  VView::ResizeTo(width, height, false);
  Arrange();
  Invalidate(redraw ? kInvalPending : kInvalNone);
}

void VStatusBar::Draw(VPainter* painter) {
  if (!painter) return;
  DrawBox(painter, kDockBoxBackground, 0, nullptr, nullptr);
  painter->SetLineColor(kStatusBarLineColor);
  painter->DrawLine(-1, 0, fWidth + 1, 0);
}

bool VStatusBar::DispatchClick(VClic*) { return true; }

void VStatusBar::RemoveChild(VFrame* child) {
  VView::RemoveChild(child);
  leftItems.Remove(child, true);
  rightItems.Remove(child, true);
}

void VStatusBar::SaveState(VResourceFile* file) {
  if (!file) return;
  Handle resource = file->GetResource(kToolBarResType, SInt16(GetSpare() & 0xFFFF), nullptr);
  if (!resource) return;
  auto* bytes = static_cast<UInt8*>(file->LockResource(resource));
  // Changes one bit in place and keeps the other seven; a resource too short to hold the flags
  // byte keeps its bytes.
  if (bytes && file->GetResourceSize(resource) > kBarFlagsOffset)
    bytes[kBarFlagsOffset] = UInt8((bytes[kBarFlagsOffset] & ~kBarFlagShown) |
                                   (GetOwnVisible() ? UInt8(kBarFlagShown) : UInt8(0)));
  file->UnlockResource(resource);
  file->WriteResource(resource);
  file->ReleaseResource(resource);
}

// Right items go first, since the limit they leave bounds the left ones. At a width of 300 the
// limit starts at 296, so a 30 wide item lands at 266 and a 40 wide one after it at 222. A side
// that runs out of room stops there, and its remaining items are not moved.
void VStatusBar::Arrange() {
  SInt32 limit = fWidth - 4;
  if (IsInSizeBoxCorner()) limit -= 16;
  const SInt32 rowHeight = TallestItemOf(rightItems, TallestItemOf(leftItems, 0));
  for (const StatusItemNode* node = rightItems.GetFirstNode(); node; node = node->next) {
    VFrame* item = StatusItemOf(node);
    if (!item) continue;
    limit -= item->GetWidth();
    if (limit < 4) break;
    // In a row 30 high, an item 20 high gets (30 - 20) / 2 + 3 = 8.
    item->MoveTo(limit, (rowHeight - item->GetHeight()) / 2 + 3, false);
    limit -= 4;
  }
  SInt32 x = 4;
  for (const StatusItemNode* node = leftItems.GetFirstNode(); node; node = node->next) {
    VFrame* item = StatusItemOf(node);
    if (!item) continue;
    if (x + item->GetWidth() > limit) break;
    item->MoveTo(x, (rowHeight - item->GetHeight()) / 2 + 3, false);
    x += item->GetWidth() + 4;
  }
}
