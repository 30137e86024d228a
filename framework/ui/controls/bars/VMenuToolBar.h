// VMenuToolBar: a tool bar of menu buttons that behaves like a menu bar
// inside a window, built from an 'XMBA' resource. It always spans its side
// when docked at the top or bottom, may carry a menu-bar button (the
// framework's 'XBUT' 9054, command 20) at its right end, and opens each
// menu below its button (top or bottom) or beside it (floating, left or
// right).
#pragma once

#include "framework/core/VUniString.h"
#include "framework/ui/controls/bars/VToolBar.h"

class VMenuButton;
class VPushButton;

// The framework's menu-bar button and its command.
constexpr SInt16 kMenuBarButtonId = 9054;
constexpr SInt32 kMenuBarButtonCommand = 20;
// The look box of a docked menu tool bar.
constexpr SInt32 kBoxMenuToolBar = 37;
// Menus pop up this much lower from this system version on.
constexpr SInt32 kMenuDropSystemVersion = 0x1000;
constexpr SInt32 kMenuDropOffset = 5;

class VMenuToolBar : public VToolBar {
 public:
  VMenuToolBar(VDockView* dock, VPainter* painter, VResourceFile* file, SInt16 id);
  VMenuToolBar(VView* newParent, VPainter* painter, const VMenuToolBar& source, SInt32 process);
  ~VMenuToolBar() override;

  // -- VFrame slots replaced --
  OSType GetFrameType() const override;
  void Draw(VPainter* painter) override;
  // A plain click tracks the menus; contextual and released clicks go as on
  // a tool bar.
  bool DispatchClick(VClic* clic) override;
  VFrame* Clone(VView* newParent, SInt32 options) override;
  void CopyFrom(VView* newParent, const VFrame& source, SInt32 options) override;
  // -- VToolBar slots replaced --
  bool IsMenuToolBar() const override;
  void SetSide(UInt8 newSide) override;
  void SaveState(VResourceFile* file) override;
  void Arrange() override;

  // The menu button under the click pressed, its menu popped up beside or
  // below it, then released; another item under it gets the click.
  void TrackMenuClick(VClic* clic);

  bool HasMenuBarButton() const { return hasMenuBarButton != 0; }
  VPushButton* GetMenuBarButton() const { return menuBarButton; }
  const VString& GetSecondText() const { return secondText; }
  const VString& GetThirdText() const { return thirdText; }

 protected:
  const VFrame* SkippedBySizes() const override;
  // Reads the two further texts and makes the menu-bar button.
  void ItemsBuilt(const BarResourceHead& head, VResourceFile* file) override;

 private:
  UInt8 hasMenuBarButton = 0;
  VPushButton* menuBarButton = nullptr;
  VStr<80> secondText;
  VStr<80> thirdText;
};
