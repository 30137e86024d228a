#include "framework/ui/controls/menus/VCustomMenu.h"

#include "framework/core/VLong.h"

VCustomMenu::VCustomMenu(VFrame* ownerFrame, SInt32 commandNumber)
    : VMenu(ownerFrame, commandNumber) {}

VCustomMenu::VCustomMenu(VMenu* parentMenu, SInt32 commandNumber)
    : VMenu(parentMenu, commandNumber) {}

VCustomMenu::~VCustomMenu() { VCustomMenu::DisposeMenu(false); }

void VCustomMenu::Build(VPainter*, bool popUp, bool hierarchical) {
  if (fMenuRef || !fCommand) return;
  if (!popUp) JoinCommandMenus();
  const VValue* value = fCommand->GetValue();
  if (!value || value->GetValueKind() != kValueKindLong) {
    auto* white = new VLong();
    white->FromLong(kCustomMenuNoValue);
    fCommand->SetValue(nullptr, white, true, 1);
  }
  MenuRef menu = CreatePlatformMenu(popUp, hierarchical);
  if (!menu) return;
  AttachToPlatformMenu(menu);
  LoadContent();
}

void VCustomMenu::DisposeMenu(bool removeFromMenuList) {
  // Also after the platform menu went (a pop-up deletes it before carrying
  // out the choice): the content is the subclass's to release either way.
  ReleaseContent();
  DeleteMenuRef(removeFromMenuList);
  LeaveCommandMenus();
}

bool VCustomMenu::IsCustomMenu() { return true; }
void VCustomMenu::LoadContent() {}
void VCustomMenu::ReleaseContent() {}
