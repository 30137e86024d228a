// The resources the dock view builds its bars from (big-endian; the formats
// are described in docs/formats/tool-bars.md): 'XDOK' names the bars of a
// dock view, 'XBAR' describes a tool bar or a status bar, 'XMBA' a menu tool
// bar. The readers take only the whole entries a resource holds: a count
// beyond its bytes reads those present, a negative count none.
#pragma once

#include <vector>

#include "framework/core/VUniString.h"
#include "platform/MacTypes.h"

class VResourceFile;

inline constexpr ResType kDockResType = MakeOSType("XDOK");
inline constexpr ResType kToolBarResType = MakeOSType("XBAR");
inline constexpr ResType kMenuToolBarResType = MakeOSType("XMBA");

// The item kinds of a bar's item list.
inline constexpr OSType kBarItemButton = MakeOSType("XBUT");
inline constexpr OSType kBarItemCheckBox = MakeOSType("XCHK");
inline constexpr OSType kBarItemMenuButton = MakeOSType("XMBU");
inline constexpr OSType kBarItemEditBox = MakeOSType("XEDT");
inline constexpr OSType kBarItemDropDown = MakeOSType("XDRP");
inline constexpr OSType kBarItemIcon = MakeOSType("XICO");
inline constexpr OSType kBarItemTextBox = MakeOSType("XTXT");
inline constexpr OSType kBarItemKeyState = MakeOSType("XKLI");
inline constexpr OSType kBarItemColorChooser = MakeOSType("XCCH");
inline constexpr OSType kBarItemPatternChooser = MakeOSType("XPCH");
inline constexpr OSType kBarItemLineWidthChooser = MakeOSType("XLCH");
inline constexpr OSType kBarItemSpace = MakeOSType("XSPC");
inline constexpr OSType kBarItemBlankSpace = MakeOSType("XTSP");
inline constexpr OSType kBarItemGroup = MakeOSType("XGRP");
inline constexpr OSType kBarItemTab = MakeOSType("XTAB");

// Bits of the flags byte of 'XBAR' and 'XMBA'.
enum : UInt8 {
  kBarFlagShown = 0x80,
  kBarFlagReserved = 0x40,
  kBarFlagGrip = 0x20,
  kBarFlagFullLength = 0x10,     // 'XBAR'
  kBarFlagMenuBarButton = 0x10,  // 'XMBA'
};

// Offsets of the two bar formats.
enum : SInt32 {
  kBarSideOffset = 0,
  kBarFlagsOffset = 1,
  kBarLeftOffset = 2,
  kBarTopOffset = 6,
  kBarTitleOffset = 10,
  kBarTextFieldSize = 32,
  kToolBarItemsOffset = 42,       // 'XBAR': count, then the items
  kMenuBarSecondTextOffset = 42,  // 'XMBA'
  kMenuBarThirdTextOffset = 74,
  kMenuToolBarItemsOffset = 106,
  kBarItemEntrySize = 6,
  kDockHeadSize = 6,
};

struct BarItemEntry {
  OSType kind = 0;
  SInt16 id = 0;
};

// The head of a bar resource: side, flags, position and the title field as
// stored (not yet resolved), and for 'XMBA' its two further text fields.
struct BarResourceHead {
  UInt8 side = 0;
  UInt8 flags = 0;
  SInt32 left = 0, top = 0;
  Str255 title = {0};
  Str255 secondText = {0};
  Str255 thirdText = {0};
};

// 'XDOK' as read.
struct DockResource {
  SInt16 menuBarId = 0;
  SInt16 statusBarId = 0;
  std::vector<SInt16> toolBarIds;
};

// Reads the 'XDOK' of the file; false when it is missing or shorter than its
// head.
bool ReadDockResource(VResourceFile* file, SInt16 id, DockResource& out);

// Reads a bar resource ('XBAR' or 'XMBA', type) of the file: its head and
// its items. False when it is missing or shorter than its head (the item
// count included).
bool ReadBarResource(VResourceFile* file, ResType type, SInt16 id, BarResourceHead& head,
                     std::vector<BarItemEntry>& items);

// A stored text field resolved as a string reference; out keeps what its
// capacity holds.
void ResolveBarText(VResourceFile* file, const Str255 field, VString& out);
