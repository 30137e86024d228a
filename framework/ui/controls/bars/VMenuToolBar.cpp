/*
 * Runs a tool bar whose menu buttons act as a menu bar. A plain click goes from DispatchClick to
 * TrackMenuClick, which picks the child under the mouse and, for a menu button, holds it pressed
 * around its pop-up menu. Both constructors start the base unbuilt and fill the bar in their
 * bodies, one from a resource, the other from a source bar. ItemsBuilt or CopyFrom sets the
 * optional menuBarButton, which Arrange places and SetSide shows or hides.
 */
#include "framework/ui/controls/bars/VMenuToolBar.h"

#include <algorithm>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VSystem.h"
#include "framework/system/VTip.h"
#include "framework/ui/controls/VMenu.h"
#include "framework/ui/controls/bars/VDockView.h"
#include "framework/ui/controls/controls/VMenuButton.h"
#include "framework/ui/controls/controls/VPushButton.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VCommand.h"

namespace {

bool IsMenuButtonFrame(const VFrame* frame) {
  return frame->GetFrameType() == kMenuButtonFrameType;
}

// The button's command takes the value (the button as sender), and the
// button is drawn again at once.
void ShowPressed(VMenuButton* button, SInt32 value) {
  if (VCommand* command = button->GetCommand()) command->SetLongValue(button, value, kInvalPending);
  button->Invalidate(kInvalNow);
}

}  // namespace

VMenuToolBar::VMenuToolBar(VDockView* dock, VPainter* painter, VResourceFile* file, SInt16 id)
    : VToolBar(dock, id, Unbuilt{}) {
  // Called here rather than from the base constructor, because virtual calls reach this class's
  // overrides only once the base is constructed.
  BuildFromResource(dock, painter, file);
}

VMenuToolBar::VMenuToolBar(VView* newParent, VPainter*, const VMenuToolBar& source, SInt32 process)
    : VToolBar(newParent, source.resourceId, Unbuilt{}) {
  ownerProcess = process;
  building = kBuildingBar;
  CopyFrom(newParent, source, 0);
  // Cleared before Arrange, so the final placement runs with the copying over and menuBarButton
  // known.
  building = 0;
  Arrange();
}

VMenuToolBar::~VMenuToolBar() = default;

void VMenuToolBar::ItemsBuilt(const BarResourceHead& head, VResourceFile* file) {
  hasMenuBarButton = (head.flags & kBarFlagMenuBarButton) ? 1 : 0;
  ResolveBarText(file, head.secondText, secondText);
  ResolveBarText(file, head.thirdText, thirdText);
  if (hasMenuBarButton)
    menuBarButton = new VPushButton(this, nullptr, Framework().ownResFile, kMenuBarButtonId,
                                    kMenuBarButtonCommand);
}

OSType VMenuToolBar::GetFrameType() const { return kMenuToolBarFrameType; }

void VMenuToolBar::Draw(VPainter* painter) {
  if (!painter) return;
  if (side != kToolBarFloating) {
    DrawBox(painter, kBoxMenuToolBar, 0, nullptr, nullptr);
    return;
  }
  VToolBar::Draw(painter);
}

bool VMenuToolBar::DispatchClick(VClic* clic) {
  if (clic->contextual || clic->released) return VToolBar::DispatchClick(clic);
  TrackMenuClick(clic);
  // A plain click counts as handled even when it hits no child.
  return true;
}

void VMenuToolBar::TrackMenuClick(VClic* clic) {
  VMenuButton* pressed = nullptr;
  // The walk runs from the last child to the first and does not stop at a menu button, so of
  // overlapping ones the earliest child wins. Any other child that is hit takes the click and ends
  // the walk.
  for (VFrame* child = GetLastChild(); child; child = GetPreviousChild(child)) {
    if (!child->IsClickable() || !child->IsVisible() || !child->ContainsPoint(*clic)) continue;
    if (!IsMenuButtonFrame(child)) {
      VClic inside(*clic);
      // The child expects its own coordinates: a click at 50 on a child whose left is 40 arrives
      // as 10.
      inside.Offset(-child->GetLeft(), -child->GetTop());
      child->DispatchClick(&inside);
      return;
    }
    pressed = static_cast<VMenuButton*>(child);
  }
  if (!pressed) {
    VFrame::DispatchClick(clic);
    return;
  }
  ShowPressed(pressed, kPushButtonPressedValue);
  if (VMenu* menu = pressed->GetMenu()) {
    SInt32 h = 0, v = 0;
    pressed->GetScreenOrigin(&h, &v);
    // The menu may be released by a handler of the choice: hold it.
    menu->Retain();
    if (side == kToolBarTop || side == kToolBarBottom) {
      const SInt32 lower =
          VSystem::GetSystemVersion() >= kMenuDropSystemVersion ? kMenuDropOffset : 0;
      // With the button's top at 100 and a height of 20, the menu opens at 120, or at 125 from
      // kMenuDropSystemVersion on.
      menu->PopUpAt(h, v + pressed->GetHeight() + lower, false);
    } else {
      menu->PopUpAt(h + pressed->GetWidth(), v, false);
    }
    menu->Release();
  }
  ShowPressed(pressed, 0);
  if (VTip* tip = Framework().tip) tip->SetTag(1);
  // The parent answers through this variable with a frame's address; it stays 0 when no frame is
  // reported, and then nothing gets MouseLeave.
  intptr_t tracked = 0;
  if (fParent &&
      fParent->HandleMessage(this, kFrameMsgQueryMouseOver, reinterpret_cast<intptr_t>(&tracked)) !=
          0 &&
      tracked != 0)
    reinterpret_cast<VFrame*>(tracked)->MouseLeave();
}

VFrame* VMenuToolBar::Clone(VView* newParent, SInt32) {
  return new VMenuToolBar(newParent, nullptr, *this, ownerProcess);
}

void VMenuToolBar::CopyFrom(VView* newParent, const VFrame& source, SInt32 options) {
  // Arrange and SkippedBySizes read this pointer, so it stays null until the copied children
  // exist; it must never point at the source's button.
  menuBarButton = nullptr;
  VToolBar::CopyFrom(newParent, source, options);
  const auto* bar = dynamic_cast<const VMenuToolBar*>(&source);
  if (!bar) return;
  // The copy's button is looked up as its last child, so it has to stay behind the other items in
  // child order.
  menuBarButton = bar->menuBarButton ? dynamic_cast<VPushButton*>(GetLastChild()) : nullptr;
  hasMenuBarButton = bar->hasMenuBarButton;
  secondText.FromString(bar->secondText);
  thirdText.FromString(bar->thirdText);
}

bool VMenuToolBar::IsMenuToolBar() const { return true; }

void VMenuToolBar::SetSide(UInt8 newSide) {
  VToolBar::SetSide(newSide);
  if (CountChildren() == 0) return;
  // The width set below holds only while the pop-up directions are assigned; the old one is put
  // back at the end.
  const SInt32 width = fWidth;
  if (side == kToolBarTop || side == kToolBarBottom) {
    if (menuBarButton) menuBarButton->SetVisible(true);
    if (fParent) SetWidthDirectly(fParent->GetWidth());
  } else {
    if (menuBarButton) menuBarButton->SetVisible(false);
    SetWidthDirectly(GetVerticalWidth());
  }
  for (VFrame* child = GetFirstChild(); child; child = GetNextChild(child))
    if (IsMenuButtonFrame(child) && child->IsVisible())
      static_cast<VMenuButton*>(child)->SetPopUpDirection(side);
  SetWidthDirectly(width);
}

void VMenuToolBar::SaveState(VResourceFile* file) { VToolBar::SaveState(file); }

void VMenuToolBar::Arrange() {
  VToolBar::Arrange();
  // Placed after the base has arranged the bar, 4 pixels from the right edge: a 20 pixel button in
  // a 300 pixel bar starts at 276.
  if (menuBarButton) menuBarButton->MoveTo(fWidth - menuBarButton->GetWidth() - 4, 3, false);
}

const VFrame* VMenuToolBar::SkippedBySizes() const { return menuBarButton; }
