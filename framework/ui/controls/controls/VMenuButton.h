// VMenuButton: a control that pops up a menu when clicked: a text menu of
// an 'XMNU' resource, a colour, pattern or font menu. It is the element of
// menu tool bars, where a row of them is a menu bar inside a window and the
// bar says in which direction each menu opens. The button sends no command
// itself: the menu carries out the chosen item. While the menu is open the
// command's value is -100, which every client of the command shows; 0
// otherwise.
//
// 'XMBU' record (big-endian): the control record head (VControl.h; the
// position and size are not read, the owner places the button), then
//   52  4  not read
//   56  4  menu kind: 'TEXT', 'HCOL', 'HPAT', 'FONT' or 'FNTT'
//   60  2  for 'TEXT', the 'XMNU' id, signed
// A record shorter than 62 bytes counts as missing.
//
// A copy shares its source's menu by reference count. The menu's owner
// frame stays the source; when the source goes, the menu loses its owner
// frame and a choice made in it through a copy sends nothing.
#pragma once

#include "framework/ui/controls/controls/VControl.h"

class VMenu;

inline constexpr ResType kMenuButtonRecordType = 0x584D4255;  // 'XMBU'
inline constexpr OSType kMenuButtonFrameType = 0x584D4255;    // 'XMBU'
// The frame type of a menu tool bar, whose buttons draw as its parts.
inline constexpr OSType kMenuToolBarFrameType = 0x584D4241;  // 'XMBA'
constexpr SInt32 kMenuButtonRecordSize = 62;
// The command's value while the menu is open.
constexpr SInt32 kMenuButtonOpenValue = -100;
// Menu kinds of the record.
inline constexpr OSType kMenuKindText = 0x54455854;       // 'TEXT'
inline constexpr OSType kMenuKindColor = 0x48434F4C;      // 'HCOL'
inline constexpr OSType kMenuKindPattern = 0x48504154;    // 'HPAT'
inline constexpr OSType kMenuKindFont = 0x464F4E54;       // 'FONT'
inline constexpr OSType kMenuKindFontTitle = 0x464E5454;  // 'FNTT'

class VMenuButton : public VControl {
 public:
  // Binds to the command number when it is not 0, else to the record's; the
  // menu is made on the record's command. Without a file, an id or a
  // record the button is unbound and keeps its view's geometry. The
  // painter measures the title (a private one does without it).
  VMenuButton(VView* parent, VPainter* painter, VResourceFile* file, SInt16 resourceId,
              SInt32 commandNumber);
  // Gives up its reference to the menu (the last one deletes it); the
  // menu it made loses its owner frame first.
  ~VMenuButton() override;

  // -- VFrame slots replaced --
  OSType GetFrameType() const override;
  // Box kind 8 over the button with the title, in the command's state
  // (-96 disabled or unbound); inside a menu tool bar the bar's rectangle
  // goes to the look as well.
  void Draw(VPainter* painter) override;
  // Pops up the menu beside or below the button (the value -100 while it
  // is open); the enabled flag is not tested. Always handled.
  bool Click(VClic* clic) override;
  // A new menu button in the new parent (no resource), then CopyFrom.
  VFrame* Clone(VView* newParent, SInt32 options) override;
  // The view part and the command, the source's menu (shared) and width.
  void CopyFrom(VView* newParent, const VFrame& source, SInt32 options) override;
  // The look goes to the menu too.
  void SetLookIndex(SInt16 look) override;

  // -- non-virtual --
  // 0, 1 or 3: the menu opens to the right and the button spans its parent
  // less 8; any other: below, at its own width. Never narrower than
  // minWidth; a direction already set changes nothing.
  void SetPopUpDirection(UInt8 direction);
  UInt8 GetPopUpDirection() const { return popUpDirection; }
  VMenu* GetMenu() const { return menu; }
  SInt16 GetMinWidth() const { return minWidth; }
  bool OwnsMenu() const { return ownsMenu; }
  // The box state Draw gives the look.
  SInt32 GetDrawState() const;

 private:
  // Gives up the menu (see the destructor).
  void DropMenu();

  VMenu* menu = nullptr;  // one reference held
  SInt16 minWidth = 0;
  bool ownsMenu = true;  // made by this button: its owner frame
  UInt8 popUpDirection = 255;
};
