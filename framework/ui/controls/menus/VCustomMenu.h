// VCustomMenu: the base of menus whose content is a grid the menu draws
// itself (the colour and pattern menus) rather than a list of items. Its
// Build makes the platform menu and then loads the content; its DisposeMenu
// releases the content first. A menu without a command is never built, and
// a command whose value is missing or not a long is given 0x00FFFFFF (packed
// white) before the menu shows it.
#pragma once

#include "framework/ui/controls/VMenu.h"

// The value a custom menu's command gets when it holds no long: white.
inline constexpr SInt32 kCustomMenuNoValue = 0x00FFFFFF;

class VCustomMenu : public VMenu {
 public:
  VCustomMenu(VFrame* ownerFrame, SInt32 commandNumber);
  VCustomMenu(VMenu* parentMenu, SInt32 commandNumber);
  // Disposes as a VCustomMenu (its own empty ReleaseContent: a subclass
  // releases its content in its own destructor).
  ~VCustomMenu() override;

  void Build(VPainter* painter, bool popUp, bool hierarchical) override;
  // ReleaseContent, DeleteMenuRef, then the menu leaves its command's menus.
  void DisposeMenu(bool removeFromMenuList) override;
  bool IsCustomMenu() override;

  // -- slots of its own, after VMenu's --
  // Loads what the grid shows once the platform menu exists; nothing here.
  virtual void LoadContent();
  // Releases it when the platform menu goes; nothing here.
  virtual void ReleaseContent();
};
