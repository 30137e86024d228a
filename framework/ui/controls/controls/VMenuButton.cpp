/*
 * Builds a button and its pop-up menu from one record, and uses the command's value to show
 * whether the menu is open. Click sets the open value, runs the menu and sets 0 again, while Draw
 * turns that value into a box state through GetDrawState. The pop-up direction decides both the
 * button's width and the corner where Click opens the menu. Copies hold the same menu by reference
 * count, and each gives up its share through DropMenu.
 */
#include "framework/ui/controls/controls/VMenuButton.h"

#include <algorithm>
#include <optional>

#include "framework/system/VResourceFile.h"
#include "framework/ui/VSystemScreens.h"
#include "framework/ui/controls/menus/VColorMenu.h"
#include "framework/ui/controls/menus/VFontMenu.h"
#include "framework/ui/controls/menus/VPatternMenu.h"
#include "framework/ui/controls/menus/VTextMenu.h"
#include "framework/ui/views/PainterKinds.h"
#include "framework/ui/views/VPainter.h"
#include "platform/Endian.h"

namespace {

// The system font kind the title is measured in.
constexpr SInt32 kMenuButtonTitleFont = 1;
// Room a bar keeps beside a button that spans it.
constexpr SInt32 kMenuButtonBarMargin = 8;

// The initial direction, 255, is not among these, so a button opens below until told otherwise.
bool OpensToTheRight(UInt8 direction) { return direction == 0 || direction == 1 || direction == 3; }

}  // namespace

VMenuButton::VMenuButton(VView* parent, VPainter* painter, VResourceFile* file, SInt16 resourceId,
                         SInt32 commandNumber)
    : VControl(parent, 0) {
  // Clone relies on this return: it passes no file and gets an unbound button for CopyFrom to
  // fill.
  if (resourceId == 0 || !file) return;
  ControlRecordHead head;
  UInt8 rest[kMenuButtonRecordSize - kControlRecordHeadSize] = {};
  if (!ReadRecordHead(file, kMenuButtonRecordType, resourceId, kMenuButtonRecordSize, head, rest))
    return;
  SetCommand(commandNumber != 0 ? commandNumber : head.commandNumber);
  if (head.title.GetLength() > 0) SetTitle(head.title);

  std::optional<VComputingPainter> measurer;
  VPainter* measuring = painter ? painter : &measurer.emplace();
  measuring->SetLookHandler(GetLookIndex());
  measuring->SetSystemFont(kMenuButtonTitleFont);
  VStr<1> space;
  space.FromCString(" ", kCharSetMacRoman);
  // The width is truncated twice: spaces 3.3 wide give 13, and a title of 60.9 then makes 73.
  SInt32 width = SInt32(4 * measuring->GetStringWidth(space));
  if (head.title.GetLength() > 0)
    width = SInt32(float(width) + measuring->GetStringWidth(head.title));
  minWidth = SInt16(width);
  MoveTo(0, 0, true);
  ResizeTo(minWidth, VSystemScreens::GetMenuBarHeight(true), true);

  // The rest begins at byte 52 of the record, so the kind at byte 56 is at offset 4 and the menu
  // id at byte 60 is at offset 8.
  const OSType kind = platform::ReadBE32(rest + 4);
  const SInt32 menuCommand = head.commandNumber;
  switch (kind) {
    case kMenuKindText:
      menu = new VTextMenu(this, painter, menuCommand, file, SInt16(platform::ReadBE16(rest + 8)));
      break;
    case kMenuKindFont: menu = new VFontMenu(this, menuCommand, 1); break;
    case kMenuKindFontTitle: menu = new VFontMenu(this, menuCommand, 0); break;
    case kMenuKindColor: menu = new VColorMenu(this, menuCommand); break;
    case kMenuKindPattern: menu = new VPatternMenu(this, menuCommand); break;
    // An unknown kind leaves the menu null, yet the button stays bound and a click still sets and
    // resets the value.
    default: break;
  }
  if (menu) menu->SetSmall(true);
}

VMenuButton::~VMenuButton() { DropMenu(); }

// A copy is not the menu's owner frame, so dropping its share leaves the source's link in place.
// Clearing the field before Release keeps the button from pointing at a deleted menu.
void VMenuButton::DropMenu() {
  if (!menu) return;
  // Copies may still hold the menu: it must not reach this button again.
  if (menu->GetOwnerFrame() == this) menu->SetOwnerFrame(nullptr);
  VMenu* held = menu;
  menu = nullptr;
  held->Release();
}

OSType VMenuButton::GetFrameType() const { return kMenuButtonFrameType; }

SInt32 VMenuButton::GetDrawState() const {
  if (!command || !commandEnabled) return kBoxStateDisabled;
  // A bound command without a value draws as 0. While the menu is open this returns -100, which
  // the look receives as the state.
  return command->GetValue() ? command->GetLongValue() : 0;
}

void VMenuButton::Draw(VPainter* painter) {
  if (!painter) return;
  const VString* title = fTitle && fTitle->GetLength() > 0 ? fTitle : nullptr;
  // Inside a menu tool bar the look draws the button as part of the bar.
  SInt32 bar[5] = {};
  const SInt32* extra = nullptr;
  if (fParent && fParent->GetFrameType() == kMenuToolBarFrameType) {
    // The bar's corner is given relative to the button's: a bar at 10, 20 and a button at 30, 2
    // give -20, 18. The first element stays 0.
    bar[1] = fParent->GetLeft() - fLeft;
    bar[2] = fParent->GetTop() - fTop;
    bar[3] = fParent->GetWidth();
    bar[4] = fParent->GetHeight();
    extra = bar;
  }
  painter->DrawBox(kBoxMenuButton, GetDrawState(), 0, 0, fWidth, fHeight, title, extra);
}

bool VMenuButton::Click(VClic*) {
  if (!command) return true;
  // The value is set and the button invalidated before the menu goes up, so the open state can
  // show meanwhile.
  command->SetLongValue(nullptr, kMenuButtonOpenValue, kInvalPending);
  Invalidate(kInvalNow);
  if (menu) {
    SInt32 h = 0, v = 0;
    GetScreenOrigin(&h, &v);
    // The menu may be released by a handler of the choice: hold it.
    VMenu* shown = menu;
    shown->Retain();
    // For a button 80 by 18 at screen point 120, 50, the menu opens at 200, 50 to the right or at
    // 120, 68 below.
    if (OpensToTheRight(popUpDirection))
      shown->PopUpAt(h + fWidth, v, false);
    else
      shown->PopUpAt(h, v + fHeight, false);
    shown->Release();
  }
  // The command may have gone with the choice.
  if (command) command->SetLongValue(nullptr, 0, kInvalPending);
  Invalidate(kInvalNow);
  return true;
}

// A parent 200 wide gives 192, while one 20 wide gives 12, which is raised to minWidth. Repeating
// the same direction returns early, so it does not pick up a parent resized since.
void VMenuButton::SetPopUpDirection(UInt8 direction) {
  if (direction == popUpDirection) return;
  popUpDirection = direction;
  SInt32 wanted = minWidth;
  if (OpensToTheRight(direction) && fParent) wanted = fParent->GetWidth() - kMenuButtonBarMargin;
  wanted = std::max<SInt32>(wanted, minWidth);
  if (wanted != fWidth) ResizeTo(wanted, fHeight, true);
}

void VMenuButton::SetLookIndex(SInt16 look) {
  VControl::SetLookIndex(look);
  // The menu object is shared, so a look set through one copy changes it for all the buttons
  // holding that menu.
  if (menu) menu->SetLook(SInt8(look));
}

VFrame* VMenuButton::Clone(VView* newParent, SInt32 options) {
  auto* copy = new VMenuButton(newParent, nullptr, nullptr, 0, 0);
  copy->CopyFrom(newParent, *this, options);
  return copy;
}

void VMenuButton::CopyFrom(VView* newParent, const VFrame& source, SInt32 options) {
  VControl::CopyFrom(newParent, source, options);
  const auto* button = dynamic_cast<const VMenuButton*>(&source);
  if (!button) return;
  // When the menus differ, the old one can be dropped before the new one is retained; when they
  // match, the count must not move.
  if (button->menu != menu) {
    DropMenu();
    menu = button->menu;
    if (menu) menu->Retain();
  }
  ownsMenu = false;
  // Clone starts with a minimum of 0, so SetPopUpDirection needs this copied as its lower bound.
  minWidth = button->minWidth;
}
