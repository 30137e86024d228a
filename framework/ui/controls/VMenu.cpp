/*
 * Takes a pop-up menu from building through tracking to the chosen command, and keeps the tie
 * between a VMenu and its system menu. PopUpAt drives this: Build makes the platform menu,
 * PopUpMenuSelect tracks it, and TakeChosenItem fetches the item that ItemChosen turns into a
 * command. Commands, shortcuts and painters come from an owner frame, reached through the parent
 * menus if need be. Several drawing and item operations do nothing here and are left to
 * subclasses.
 */
#include "framework/ui/controls/VMenu.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "framework/core/VLong.h"
#include "framework/system/VSystem.h"
#include "framework/ui/controls/FrameworkMenuDef.h"
#include "framework/ui/controls/menus/MenuDrawing.h"
#include "framework/ui/views/PainterKinds.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/looks/VMacThemeDrawContext.h"
#include "platform/Log.h"
#include "platform/ui/Appearance.h"

namespace {

// The VMenus that exist, so that a stale link is never followed.
std::vector<const VMenu*>& LiveMenus() {
  // Local to the function, so it exists as soon as the first VMenu is made, even during static
  // initialisation.
  static std::vector<const VMenu*> live;
  return live;
}

struct MenuStartCounts {
  SInt32 inits = 0;
  SInt32 terms = 0;
};
MenuStartCounts gMenuStarts;

// Platform menu ids are taken from 1 upward, the first the Menu Manager
// does not know (the shell's menu bars hold theirs).
MenuID FirstFreeMenuID() {
  // The search ends at 32767, the largest signed 16-bit id. With 1 and 2 taken the answer is 3.
  MenuID id = 1;
  while (id < 32767 && GetMenuHandle(id)) ++id;
  return id;
}

}  // namespace

bool IsLiveMenu(const void* object) {
  const auto& live = LiveMenus();
  // Compares addresses without following them, so a pointer to a deleted menu may be passed.
  return object && std::find(live.begin(), live.end(), object) != live.end();
}

bool IsThemeMenuLook(SInt16 look) {
  // Both conditions count: look 4 on a system before kFirstThemeMenuSystem gives false.
  return (look == -1 || look == 4 || look == 5) &&
         VSystem::GetSystemVersion() >= kFirstThemeMenuSystem;
}

VMenu::VMenu(VFrame* ownerFrame, SInt32 commandNumber) : fOwnerFrame(ownerFrame) {
  LiveMenus().push_back(this);
  fCommand = FindCommand(commandNumber);
}

// The parent is asked for the command at once and its pointer is kept, so it must exist already
// and outlive later calls that climb the chain.
VMenu::VMenu(VMenu* parentMenu, SInt32 commandNumber) : fParentMenu(parentMenu) {
  LiveMenus().push_back(this);
  fCommand = FindCommand(commandNumber);
}

VMenu::~VMenu() {
  // A subclass has disposed as itself already; what is left is this part's.
  VMenu::DisposeMenu(false);
  // Once the address is out of the list, GetMenuObject treats a link still holding it as dead.
  auto& live = LiveMenus();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// May run more than once, as it does when PopUpAt is followed by the destructor: the null fMenuRef
// and the cleared join flag make a repeat do nothing.
void VMenu::DisposeMenu(bool removeFromMenuList) {
  DeleteMenuRef(removeFromMenuList);
  LeaveCommandMenus();
}

VCommand* VMenu::GetCommand() { return fCommand; }

void VMenu::CommandChanged(VCommand*) {}

VCommand* VMenu::FindCommand(SInt32 number) {
  // Number 0 means no command, and the owner frame is asked before the parent.
  if (number == 0) return nullptr;
  if (fOwnerFrame) return fOwnerFrame->FindCommand(number);
  if (fParentMenu) return fParentMenu->FindCommand(number);
  return nullptr;
}

void VMenu::ItemChosen(SInt16 item) {
  if (!fCommand) return;
  VValue* value = fCommand->GetValue();
  const bool made = value == nullptr;
  // A command without a value gets a new VLong, and made tells SetValue which case it is. The
  // value is set before the command is sent, so whoever handles the command finds the new item in
  // it.
  if (made) value = new VLong();
  value->FromLong(item);
  fCommand->SetValue(nullptr, value, made, 1);
  SendCommand(this, fCommand->GetNumber(), 0);
}

VMenu* VMenu::FindMenuByID(MenuID menuID) {
  // Knows only its own system menu; on null PopUpAt drops the choice.
  return fMenuRef && GetMenuID(fMenuRef) == menuID ? this : nullptr;
}

void VMenu::SetSmall(bool small) { fSmall = small; }

void VMenu::Measure(VPainter*, SInt16*, SInt16*) {}
void VMenu::DrawItems(VPainter*, SInt16, SInt16) {}
void VMenu::DrawItem(VPainter*, SInt16, SInt16, bool) {}

void VMenu::DrawBackground(VPainter* painter, SInt16 width, SInt16 height) {
  if (IsThemeDrawn()) {
    const Rect r = painter->PortRect(0, 0, width, height);
    VMacThemeDrawContext context;
    (void)context.Begin(painter, r);
    // The theme draws both menu types; nothing it is given here can fail.
    (void)DrawThemeMenuBackground(&r, fSmall ? kMenuThemeTypePopUp : kMenuThemeTypePullDown);
    context.End();
    return;
  }
  painter->SetFillColor(kMenuBackgroundColor);
  painter->FillRectCoords(0, 0, width, height);
  // The edges go over the fill, light on the left and top, dark on the right and bottom. They lie
  // at width - 1 and height - 1, the last pixels inside.
  painter->SetLineColor(kMenuLightEdgeColor);
  painter->DrawLine(0, height - 1, 0, 0);
  painter->DrawLine(0, 0, width - 1, 0);
  painter->SetLineColor(kMenuDarkEdgeColor);
  painter->DrawLine(width - 1, 0, width - 1, height - 1);
  painter->DrawLine(width - 1, height - 1, 0, height - 1);
}

SInt16 VMenu::FindItem(VPainter*, SInt16, SInt16, SInt16, SInt16, SInt16, SInt16*) { return 0; }
void VMenu::GetItemRect(SInt16, SInt16*, SInt16*, SInt16*, SInt16*) {}

void VMenu::SetLook(SInt8 look) {
  fLook = look;
  // Another look may measure differently, so an existing menu is sized again through the
  // definition's size message.
  if (fMenuRef) CalcMenuSize(fMenuRef);
}

bool VMenu::CanHiliteItems() { return false; }
SInt16 VMenu::GetItemCount() { return 0; }
VMenuItem* VMenu::GetItemAt(SInt16) { return nullptr; }
SInt16 VMenu::GetPopUpOffset() { return 0; }
void VMenu::DrawMenuItem(VPainter*, VMenuItem*, SInt16, bool) {}
bool VMenu::IsCustomMenu() { return false; }
bool VMenu::HasThemeItemDrawing() { return false; }
void VMenu::InsertItem(VMenuItem*, SInt16) {}
void VMenu::RemoveItem(VMenuItem*) {}

void VMenu::CommandGone(VCommand* command) {
  // Only the menu's own command counts. Clearing the flag as well keeps LeaveCommandMenus from
  // calling a command that has gone.
  if (fCommand != command) return;
  fCommand = nullptr;
  fJoinedCommand = false;
}

void VMenu::PopUpAt(SInt32 h, SInt32 v, bool shiftLeft) {
  // The look stays the same; the call is there to size a menu that already exists.
  SetLook(fLook);
  {
    // The painter lives only in this block and is gone before tracking starts, when the definition
    // makes its own.
    GrafPtr port = nullptr;
    GetPort(&port);
    VScreenPainter painter(port);
    painter.SetLookHandler(fLook);
    Build(&painter, true, false);
    // Lays the menu out; the size the definition's size message asks for
    // later is the one the menu gets.
    SInt16 width = 0, height = 0;
    Measure(&painter, &width, &height);
  }
  if (!fMenuRef) return;
  if (shiftLeft) h -= GetPopUpOffset();
  // The call takes the top before the left, hence v before h.
  const SInt32 result = PopUpMenuSelect(fMenuRef, SInt16(v), SInt16(h), 1);
  // The high word is the menu and the low word the item: 0x00050002 means item 2 of menu 5.
  const MenuID menuID = MenuID(SInt16(UInt32(result) >> 16));
  SInt16 item = SInt16(result & 0xFFFF);
  // The item recorded by the hit test wins over the low word. It must be taken before
  // DeleteMenuRef, which disposes of the menu that may hold it.
  if (const SInt16 recorded = TakeChosenItem(); recorded != 0) item = recorded;
  if (menuID != 0 && item != 0) {
    // Looked up first, because FindMenuByID needs the fMenuRef that the next line clears. The
    // system menu is gone by the time the command runs.
    VMenu* target = FindMenuByID(menuID);
    DeleteMenuRef(true);
    if (target) target->ItemChosen(item);
  }
  // Still uses this object after ItemChosen, so the menu must outlive the command it sends.
  DisposeMenu(true);
}

void VMenu::SendCommand(VMenu*, SInt32 commandNumber, SInt32 param) {
  // The nearest menu with an owner frame sends the command; a chain without one drops it.
  for (VMenu* menu = this; menu; menu = menu->fParentMenu) {
    if (menu->fOwnerFrame) {
      (void)menu->fOwnerFrame->HandleMessage(nullptr, commandNumber, param);
      return;
    }
  }
}

VShortcut* VMenu::FindShortcut(SInt32 commandNumber) {
  for (VMenu* menu = this; menu; menu = menu->fParentMenu)
    if (menu->fOwnerFrame) return menu->fOwnerFrame->FindShortcut(commandNumber);
  return nullptr;
}

VPainter* VMenu::GetPainter() {
  for (VMenu* menu = this; menu; menu = menu->fParentMenu)
    if (menu->fOwnerFrame) return menu->fOwnerFrame->GetPainter();
  return nullptr;
}

void VMenu::ReleasePainter() {
  // Climbs as GetPainter does, so the release reaches the frame that gave the painter as long as
  // the chain is unchanged.
  for (VMenu* menu = this; menu; menu = menu->fParentMenu) {
    if (menu->fOwnerFrame) {
      menu->fOwnerFrame->ReleasePainter();
      return;
    }
  }
}

void VMenu::DeleteMenuRef(bool removeFromMenuList) {
  if (!fMenuRef) return;
  MenuRef menu = fMenuRef;
  // Cleared before the calls below, so a nested call finds nothing left to delete.
  fMenuRef = nullptr;
  // The link is cut while the menu still exists; messages sent during disposal then find no
  // object. The id for DeleteMenu is likewise read before the menu goes.
  SetMenuObject(menu, nullptr);
  if (LastTrackedMenu() == menu) LastTrackedMenu() = nullptr;
  if (removeFromMenuList) DeleteMenu(GetMenuID(menu));
  ::DisposeMenu(menu);
}

void VMenu::AttachToPlatformMenu(MenuRef menu) { SetMenuObject(menu, this); }

MenuRef VMenu::CreatePlatformMenu(bool popUp, bool hierarchical) {
  // A second call returns the existing menu unchanged. A new one is not linked yet: the caller
  // follows with AttachToPlatformMenu.
  if (fMenuRef) return fMenuRef;
  const MenuDefSpec spec{kMenuDefProcPtr, FrameworkMenuDefProc};
  MenuRef menu = nullptr;
  if (CreateCustomMenu(&spec, FirstFreeMenuID(), 0, &menu) != noErr || !menu) return nullptr;
  Str255 title{};
  fTitle.ToPString(title, 255, 0);
  (void)SetMenuTitle(menu, title);
  // -1 puts the menu among the pop-up and hierarchical ones, outside the menu bar; 0 puts it at
  // the bar's end.
  InsertMenu(menu, popUp || hierarchical ? MenuID(-1) : MenuID(0));
  fMenuRef = menu;
  return menu;
}

void VMenu::JoinCommandMenus() {
  if (!fCommand) return;
  fCommand->AddMenu(this);
  fJoinedCommand = true;
}

void VMenu::LeaveCommandMenus() {
  // The flag is cleared before RemoveMenu runs, so the command is left once for each join.
  if (fCommand && std::exchange(fJoinedCommand, false)) fCommand->RemoveMenu(this);
}

SInt16 VMenu::TakeChosenItem() {
  if (!MenuPropertiesAvailable()) {
    const SInt16 item = fChosenItem;
    fChosenItem = 0;
    return item;
  }
  // The menu last tracked comes first, as the choice may have been stored on another menu than
  // this one's.
  MenuRef from = LastTrackedMenu() ? LastTrackedMenu() : fMenuRef;
  LastTrackedMenu() = nullptr;
  SInt16 item = 0;
  UInt32 size = 0;
  if (!from || GetMenuItemProperty(from, 0, kFrameworkMenuCreator, kChosenItemTag, sizeof item,
                                   &size, &item) != noErr)
    return 0;
  // Taken once: a later pop-up dismissed without a choice must not give
  // this item again.
  (void)RemoveMenuItemProperty(from, 0, kFrameworkMenuCreator, kChosenItemTag);
  return item;
}

// Both say so in the log: the one sign outside the process that the
// framework's start and end reached the menus.
void InitMenus() {
  ++gMenuStarts.inits;
  // Asking here also settles the cached answer at start-up if nothing asked earlier.
  platform::Logf(platform::LogLevel::kInfo, "menus started (menu item properties: %s)",
                 MenuPropertiesAvailable() ? "yes" : "no");
}

void TermMenus() {
  ++gMenuStarts.terms;
  platform::Log(platform::LogLevel::kInfo, "menus ended");
}

namespace framework {
SInt32 InitMenusCount() { return gMenuStarts.inits; }
SInt32 TermMenusCount() { return gMenuStarts.terms; }
}  // namespace framework
