// VTextMenu: the framework's menu of items (VMenuItem.h, VMenuItemSub.h),
// described by an 'XMNU' resource (docs/formats/xmnu.md) or filled in code.
// The items share one column layout (mark, text, key, key glyph: the widest
// of their measures); a menu taller than the space allowed shows an arrow
// band at the top and at the bottom and scrolls by rows while the pointer
// rests on one; choosing an item sets its command as the item's kind says
// and sends the command up the owner frame's chain.
//
// A 'HIER' entry's text menu is loaded while its parent loads. A chain of
// them that comes back to a menu being loaded, or that goes deeper than
// kMaxSubMenuDepth, would recurse without end: the item that would close
// the loop, or go too deep, gets no submenu, and the loop is logged once.
#pragma once

#include <vector>

#include "framework/ui/controls/VMenu.h"

class VMenuItem;
class VResourceFile;

inline constexpr ResType kTextMenuResType = 0x584D4E55;  // 'XMNU'

// The deepest a chain of 'HIER' submenus goes, the top menu being level 1.
inline constexpr SInt32 kMaxSubMenuDepth = 8;

class VTextMenu : public VMenu {
 public:
  // A top menu of the owner frame, loaded from the 'XMNU' menuID of the
  // file (none for id 0 or no file); the painter is handed to the items it
  // makes. A command number of 0 takes the resource's.
  VTextMenu(VFrame* ownerFrame, VPainter* painter, SInt32 commandNumber, VResourceFile* file,
            SInt16 menuID);
  // The same as the submenu of a parent menu (VMenuItemSubText).
  VTextMenu(VMenu* parentMenu, VPainter* painter, SInt32 commandNumber, VResourceFile* file,
            SInt16 menuID);
  // Disposes the menu as a text menu (every item's command forgets it),
  // then deletes the items.
  ~VTextMenu() override;

  // The platform menu gets one item per item; the first build makes the
  // submenus and their platform menus (the item then points at the
  // submenu's id), a rebuild refreshes the enabled flags. Only a menu-bar
  // menu joins its and its items' commands' menus.
  void Build(VPainter* painter, bool popUp, bool hierarchical) override;
  // Every item's command forgets the menu, the submenus are disposed, then
  // the platform menu goes.
  void DisposeMenu(bool removeFromMenuList) override;
  // A built menu is built again, so the items show the commands' state.
  void CommandChanged(VCommand* command) override;
  // A radio group's member takes the value 1 and sends the group command
  // with the item's tag; a checkable item toggles its command's value
  // (none or not a long: 1); every other item sends its command with its tag.
  // Nothing for an item without a command.
  void ItemChosen(SInt16 item) override;
  // This menu or, in item order, the submenu tree that has the id.
  VMenu* FindMenuByID(MenuID menuID) override;
  void SetSmall(bool small) override;
  // Item height: the system font's line height (+ 2, and + 3 from system
  // 0x1000, when small or drawn in a look other than 4 and 5 without the
  // Appearance Manager). *height: the items' total, or when that does not
  // fit in the allowed height, the rows that fit below the allowed height
  // and a down arrow band. Resets the scroll position.
  void Measure(VPainter* painter, SInt16* width, SInt16* height) override;
  void DrawItems(VPainter* painter, SInt16 width, SInt16 height) override;
  void DrawItem(VPainter* painter, SInt16 width, SInt16 item, bool hilited) override;
  // The enabled item under (h, v); on an arrow band the menu scrolls (three
  // rows at a time in the band's outer half while more than four are
  // hidden) and draws the rows revealed and the arrows itself.
  SInt16 FindItem(VPainter* painter, SInt16 width, SInt16 height, SInt16 h, SInt16 v,
                  SInt16 currentItem, SInt16* item) override;
  // *width is left as it is.
  void GetItemRect(SInt16 item, SInt16* left, SInt16* top, SInt16* width, SInt16* height) override;
  // The look goes to every item (and through them to the submenus).
  void SetLook(SInt8 look) override;
  bool CanHiliteItems() override;
  SInt16 GetItemCount() override;
  VMenuItem* GetItemAt(SInt16 index) override;
  // The width of the columns + 20: where the text starts from the left edge.
  SInt16 GetPopUpOffset() override;
  void DrawMenuItem(VPainter* painter, VMenuItem* item, SInt16 width, bool hilited) override;
  bool HasThemeItemDrawing() override;
  // The items holding the command forget it too.
  void CommandGone(VCommand* command) override;
  void InsertItem(VMenuItem* item, SInt16 position) override;
  void RemoveItem(VMenuItem* item) override;

  // -- non-virtual --
  // Appends one item per entry of the 'XMNU' menuID of the file; its title
  // becomes the menu's, its command the menu's when it has none. A missing
  // resource leaves the menu as it is; a count beyond the entries the
  // resource holds reads those it holds.
  void LoadFromResource(VPainter* painter, VResourceFile* file, SInt16 menuID);
  // An arrow band (the up arrow, or the down arrow) at the painter's origin.
  void DrawScrollArrow(VPainter* painter, SInt16 width, SInt16 bandHeight, bool down, bool hilited);
  // Empties the item list, deleting the items when asked.
  void DeleteItems(bool deleteThem);

  SInt16 GetFirstVisible() const { return fFirstVisible; }
  SInt16 GetLastVisible() const { return fLastVisible; }
  SInt16 GetScrollState() const { return fScrollState; }
  SInt16 GetDefaultItemHeight() const { return fItemHeight; }

 private:
  // The item's enabled flag as the menu shows it: the menu's and the item's
  // commands both there and enabled.
  bool ItemEnabledNow(VMenuItem* item) const;
  // The band between the arrows drawn again: background, then the items
  // first visible to last visible, then the arrows shown.
  void DrawScrolledRows(VPainter* painter, SInt16 width, SInt16 height);
  void DrawRowsBackground(VPainter* painter, SInt16 width, SInt16 top, SInt16 height);
  void SetMenuFont(VPainter* painter) const;

  std::vector<VMenuItem*> fItems;
  SInt16 fTotalHeight = 0;
  SInt16 fItemHeight = 0;
  SInt16 fFirstVisible = 0;
  SInt16 fLastVisible = 0;
  SInt16 fScrollState = 0;
  SInt16 fMarkWidth = 0, fTextWidth = 0, fKeyWidth = 0, fKeyGlyphWidth = 0;
  // The items' commands hold this menu (a menu-bar build).
  bool fJoinedItemCommands = false;
};

// Fills FrameMenuHooks() (framework/ui/views/VFrame.h): a frame's
// PopUpMenu builds a VTextMenu of the resource, pops it up and releases it.
// The program runs it at start-up beside the other framework hooks.
void InstallFrameworkMenusHooks();
