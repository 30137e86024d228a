/*
 * Builds a menu from an 'XMNU' resource and runs it: loading, the platform menu, measuring,
 * drawing, hit testing with scrolling, and choosing. The constructors turn the resource's entries
 * into items, and a 'HIER' entry constructs a further text menu there and then, so loading
 * recurses. Build makes one platform item for each menu item, so that platform numbers and
 * positions in fItems agree. Measure must run before drawing and hit testing, which share its
 * column widths, row height and visible range; FindItem moves that range as the pointer rests on
 * an arrow band.
 */
#include "framework/ui/controls/menus/VTextMenu.h"

#include <algorithm>
#include <utility>

#include "framework/core/VLong.h"
#include "framework/system/VResourceFile.h"
#include "framework/system/VSystem.h"
#include "framework/ui/controls/menus/MenuDrawing.h"
#include "framework/ui/controls/menus/MenuScrollArrows.h"
#include "framework/ui/controls/menus/VMenuItem.h"
#include "framework/ui/controls/menus/VMenuItemSub.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/VPainter.h"
#include "platform/Endian.h"
#include "platform/Log.h"

namespace {

// The 'XMNU' layout (docs/formats/xmnu.md).
constexpr SInt32 kTitleBytes = 32;
// The head is a 32-byte title, a four-byte command number and a two-byte count. Entries start
// right after it, so the second one begins at byte 38 + 48 = 86.
constexpr SInt32 kCommandOffset = 32;
constexpr SInt32 kCountOffset = 36;
constexpr SInt32 kHeadBytes = 38;
constexpr SInt32 kEntryBytes = 48;
// Offsets from an entry's own start; its text field fills the 32 bytes before the first of them.
constexpr SInt32 kEntryIconOffset = 32;
constexpr SInt32 kEntryCommandOffset = 36;
constexpr SInt32 kEntryKindOffset = 40;
constexpr SInt32 kEntryFlagsOffset = 44;
constexpr SInt32 kEntryTagOffset = 46;
// Tested against the single byte at kEntryFlagsOffset, so the byte after it plays no part.
constexpr UInt8 kEntryCheckable = 0x80;
// Text fields hold a length byte and at most 31 characters.
constexpr UInt8 kLongestText = 31;

// Kinds are compared as big-endian four-byte codes, so the values hold on a host of either byte
// order.
enum : OSType {
  kEntryText = 0x54455854,        // 'TEXT'
  kEntryName = 0x4E414D45,        // 'NAME'
  kEntryLine = 0x4C494E45,        // 'LINE'
  kEntrySubText = 0x48494552,     // 'HIER'
  kEntrySubColor = 0x48434F4C,    // 'HCOL'
  kEntrySubPattern = 0x48504154,  // 'HPAT'
  kEntrySubFont = 0x464F4E54,     // 'FONT'
  kEntrySubFontT = 0x464E5454,    // 'FNTT'
};

// The platform item that stands for each item: its text is never shown.
constexpr unsigned char kPlatformItemText[] = "\001V";
// What the Menu Manager's hierarchical items hold as their command key.
constexpr UInt16 kHierarchicalItemCmd = 0x1B;

// The text colour of a hilited arrow (classic drawing).
constexpr SInt32 kArrowHiliteTextColor = 28;
// The arrow bands' scroll states.
enum : SInt16 { kTextNoScroll = 0, kTextScrollUp = 1, kTextScrollDown = 2 };

// The text menus being loaded, outermost first: a 'HIER' entry naming one of
// them, or going past kMaxSubMenuDepth, gets no submenu.
struct SubMenuChain {
  // The file is part of the key because a menu id is unique only within its file.
  std::vector<std::pair<const VResourceFile*, SInt16>> loading;
  bool logged = false;  // the current outermost load has logged its loop
};
SubMenuChain gSubMenuChain;

// Pushed while a menu's entries are read.
class StLoadingMenu {
 public:
  StLoadingMenu(const VResourceFile* file, SInt16 menuID) {
    gSubMenuChain.loading.emplace_back(file, menuID);
  }
  ~StLoadingMenu() {
    gSubMenuChain.loading.pop_back();
    if (gSubMenuChain.loading.empty()) gSubMenuChain.logged = false;
  }
  StLoadingMenu(const StLoadingMenu&) = delete;
  StLoadingMenu& operator=(const StLoadingMenu&) = delete;
};

// Whether the submenu 'XMNU' menuID of the file may be loaded now.
bool SubMenuMayLoad(const VResourceFile* file, SInt16 menuID) {
  const auto& loading = gSubMenuChain.loading;
  const bool loops =
      std::find(loading.begin(), loading.end(), std::make_pair(file, menuID)) != loading.end();
  const bool tooDeep = SInt32(loading.size()) >= kMaxSubMenuDepth;
  if (!loops && !tooDeep) return true;
  if (!gSubMenuChain.logged) {
    gSubMenuChain.logged = true;
    platform::Logf(platform::LogLevel::kWarning,
                   loops ? "the text menu %d is its own submenu up its chain of 'HIER' entries: "
                           "that entry is shown without a submenu; mend the menu resources"
                         : "the text menu %d lies deeper than %d levels of 'HIER' submenus: "
                           "that entry is shown without a submenu; mend the menu resources",
                   int(menuID), int(kMaxSubMenuDepth));
  }
  return false;
}

// The decimal number of a length-prefixed text (a 'HIER' entry's menu id);
// 0 when it is none.
SInt16 MenuIDOfText(ConstStr255Param text) {
  SInt32 n = 0;
  bool negative = false, digits = false;
  for (SInt32 i = 1; i <= text[0]; ++i) {
    const unsigned char c = text[i];
    if (i == 1 && c == '-') {
      negative = true;
      continue;
    }
    // Testing n before it grows keeps the sum within 32 bits: n is at most 32767 here, so the next
    // value is at most 327679. The test after the loop catches a number that passed the limit on
    // its last digit, such as 32768.
    if (c < '0' || c > '9' || n > 32767) return 0;
    n = n * 10 + (c - '0');
    digits = true;
  }
  if (!digits || n > 32767) return 0;
  return SInt16(negative ? -n : n);
}

// An entry's text field as a length-prefixed string of at most 31 bytes.
void TextField(const UInt8* field, Str255 out) {
  const UInt8 length = std::min(field[0], kLongestText);
  out[0] = length;
  std::copy_n(field + 1, length, out + 1);
}

}  // namespace

VTextMenu::VTextMenu(VFrame* ownerFrame, VPainter* painter, SInt32 commandNumber,
                     VResourceFile* file, SInt16 menuID)
    : VMenu(ownerFrame, commandNumber) {
  LoadFromResource(painter, file, menuID);
}

VTextMenu::VTextMenu(VMenu* parentMenu, VPainter* painter, SInt32 commandNumber,
                     VResourceFile* file, SInt16 menuID)
    : VMenu(parentMenu, commandNumber) {
  LoadFromResource(painter, file, menuID);
}

// DisposeMenu walks the items to leave their commands and drop their submenus, so it has to run
// before the items are deleted.
VTextMenu::~VTextMenu() {
  DisposeMenu(false);
  DeleteItems(true);
}

// Without an id, a file or the resource, the menu stays as constructed, with no items. A short
// resource is used as far as it goes: each head field is read only when the bytes reach it, so one
// of 34 bytes still gives a title but no command and no items.
void VTextMenu::LoadFromResource(VPainter* painter, VResourceFile* file, SInt16 menuID) {
  if (menuID == 0 || !file) return;
  Handle resource = file->GetResource(kTextMenuResType, menuID, nullptr);
  if (!resource) return;
  // A copy: making the items reads other resources of the file (icons,
  // strings, submenus) while the entries are walked.
  const SInt32 size = std::max<SInt32>(file->GetResourceSize(resource), 0);
  const auto* locked = static_cast<const UInt8*>(file->LockResource(resource));
  std::vector<UInt8> bytes;
  // When the lock yields nothing the vector stays empty, and the size tests below end the load.
  if (locked) bytes.assign(locked, locked + size);
  file->UnlockResource(resource);
  file->ReleaseResource(resource);

  if (SInt32(bytes.size()) >= kTitleBytes) {
    Str255 title;
    TextField(bytes.data(), title);
    VStr<255> resolved;
    file->ResolveStringRef(resolved, title);
    SetTitle(resolved);
  }
  // The resource's command number is only a fallback: a command the constructor already found is
  // kept.
  if (!fCommand && SInt32(bytes.size()) >= kCommandOffset + 4)
    fCommand = FindCommand(SInt32(platform::ReadBE32(bytes.data() + kCommandOffset)));
  if (SInt32(bytes.size()) < kHeadBytes) return;
  // Only the entries the resource holds are read, whatever its count says.
  const SInt32 count = std::clamp<SInt32>(SInt16(platform::ReadBE16(bytes.data() + kCountOffset)),
                                          0, (SInt32(bytes.size()) - kHeadBytes) / kEntryBytes);
  // Must stand before the entries are read: the VMenuItemSubText constructor asks SubMenuMayLoad
  // and loads the submenu from inside the loop, and has to find this menu in the chain.
  StLoadingMenu loading(file, menuID);
  for (SInt32 i = 0; i < count; ++i) {
    const UInt8* entry = bytes.data() + kHeadBytes + i * kEntryBytes;
    Str255 text;
    TextField(entry, text);
    const SInt16 iconID = SInt16(platform::ReadBE16(entry + kEntryIconOffset));
    const SInt32 command = SInt32(platform::ReadBE32(entry + kEntryCommandOffset));
    const bool checkable = (entry[kEntryFlagsOffset] & kEntryCheckable) != 0;
    VMenuItem* item = nullptr;
    switch (platform::ReadBE32(entry + kEntryKindOffset)) {
      case kEntryText:
        item = new VMenuItemText(this, command, file, text, iconID, checkable, 0);
        break;
      case kEntryName:
        item = new VMenuItemName(this, command, file, text, iconID, checkable, 0);
        break;
      case kEntryLine: item = new VMenuItemLine(this, 0); break;
      case kEntrySubText:
        item = new VMenuItemSubText(this, painter, command, file, text, iconID, MenuIDOfText(text));
        break;
      case kEntrySubColor: item = new VMenuItemSubColor(this, command, file, text, iconID); break;
      case kEntrySubPattern:
        item = new VMenuItemSubPattern(this, command, file, text, iconID);
        break;
      case kEntrySubFont: item = new VMenuItemSubFont(this, command, file, text, iconID, 1); break;
      case kEntrySubFontT: item = new VMenuItemSubFont(this, command, file, text, iconID, 0); break;
      default: break;  // a kind this framework does not know makes no item
    }
    if (item) item->SetTag(SInt16(platform::ReadBE16(entry + kEntryTagOffset)));
  }
}

// Both the menu's command and the item's must exist and be enabled, so an item without a command
// is disabled, and a menu without one has no enabled items.
bool VTextMenu::ItemEnabledNow(VMenuItem* item) const {
  VCommand* command = item->GetCommand();
  return fCommand && command && fCommand->IsEnabled() && command->IsEnabled();
}

// The first call creates the platform menu and fills it; a later one finds platform items and only
// refreshes what is enabled. A pop-up or a submenu does not join the menu's command here, as a
// menu-bar menu does.
void VTextMenu::Build(VPainter* painter, bool popUp, bool hierarchical) {
  if (!fMenuRef) {
    if (!CreatePlatformMenu(popUp, hierarchical)) return;
    if (!popUp && !hierarchical) JoinCommandMenus();
  }
  if (CountMenuItems(fMenuRef) > 0) {
    // A rebuild: the platform items are there, the state may have changed.
    for (VMenuItem* item : fItems) {
      if (item->IsSeparator()) continue;
      item->SetEnabled(ItemEnabledNow(item));
      if (!item->HasSubMenu()) continue;
      // GetSubMenu rather than CreateSubMenu: a refresh reaches the submenus that exist and makes
      // no new ones.
      if (VMenu* sub = static_cast<VMenuItemSub*>(item)->GetSubMenu())
        sub->Build(painter, popUp, true);
    }
    return;
  }
  MenuItemIndex index = 0;
  for (VMenuItem* item : fItems) {
    AppendMenu(fMenuRef, kPlatformItemText);
    // Counted before separators are skipped, since a separator has a platform item as well.
    // Otherwise the command key and mark below would land on the wrong item after the first line.
    ++index;
    if (item->IsSeparator()) continue;
    if (!popUp && item->GetCommand()) {
      item->GetCommand()->AddMenu(this);
      fJoinedItemCommands = true;
    }
    item->SetEnabled(ItemEnabledNow(item));
    if (!item->HasSubMenu()) continue;
    VMenu* sub = static_cast<VMenuItemSub*>(item)->CreateSubMenu(painter);
    if (!sub) continue;
    // Look and size go to the submenu before its own Build, which hands them on in turn to the
    // submenus below it.
    sub->SetLook(fLook);
    sub->SetSmall(fSmall);
    sub->Build(painter, popUp, true);
    if (MenuRef subRef = sub->GetMenuRef()) {
      // The Menu Manager finds a hierarchical item's submenu by the menu id kept in its mark, and
      // reads the mark that way only when the command key is 0x1B.
      SetItemCmd(fMenuRef, index, kHierarchicalItemCmd);
      SetItemMark(fMenuRef, index, UInt16(GetMenuID(subRef)));
    }
  }
  // Comes after the loop, when the platform menu has its items, and before CalcMenuSize, which
  // asks the menu's definition for the size.
  AttachToPlatformMenu(fMenuRef);
  CalcMenuSize(fMenuRef);
}

void VTextMenu::DisposeMenu(bool removeFromMenuList) {
  // Only a menu-bar build joined the items' commands; a command that went
  // meanwhile told the menu (CommandGone), so every one still held is live.
  const bool joined = std::exchange(fJoinedItemCommands, false);
  for (VMenuItem* item : fItems) {
    if (joined)
      if (VCommand* command = item->GetCommand()) command->RemoveMenu(this);
    if (item->HasSubMenu()) static_cast<VMenuItemSub*>(item)->DisposeSubMenu(removeFromMenuList);
  }
  DeleteMenuRef(removeFromMenuList);
  LeaveCommandMenus();
}

// Nothing to refresh before the first Build. Afterwards the painter is borrowed for the call and
// given back only if there was one.
void VTextMenu::CommandChanged(VCommand*) {
  if (!fMenuRef) return;
  VPainter* painter = GetPainter();
  Build(painter, false, false);
  if (painter) ReleasePainter();
}

// A grouped command is set to 1 and sent under the group's number, so the receiver tells the
// members apart by the item's tag. An ungrouped one is toggled first if the item is checkable,
// then sent under its own number. The value is set before the send, so a handler already sees the
// new state.
void VTextMenu::ItemChosen(SInt16 index) {
  VMenuItem* item = GetItemAt(index);
  if (!item || !item->GetCommand()) return;
  VCommand* command = item->GetCommand();
  if (VCommand* group = command->GetGroup()) {
    // The group turns its other members off.
    VLong on;
    on.FromLong(1);
    command->SetValue(nullptr, &on, false, 1);
    SendCommand(this, group->GetNumber(), item->GetTag());
    return;
  }
  if (item->IsCheckable()) {
    VValue* value = command->GetValue();
    // A missing value, or one that is not a long, counts as off and becomes 1. A long goes from 1
    // to 0 and from anything else to 1, so 5 becomes 1.
    if (!value || value->GetValueKind() != kValueKindLong) {
      auto* made = new VLong();
      made->FromLong(1);
      command->SetValue(nullptr, made, true, 1);
    } else {
      // Changed in place and given again, so that the clients are told.
      value->FromLong(value->GetLong() == 1 ? 0 : 1);
      command->SetValue(nullptr, value, false, 1);
    }
  }
  SendCommand(this, command->GetNumber(), item->GetTag());
}

void VTextMenu::CommandGone(VCommand* command) {
  VMenu::CommandGone(command);
  for (VMenuItem* item : fItems) item->ForgetCommand(command);
}

// Searches depth first through the submenus that exist. A menu without a platform menu cannot
// match itself, but its submenus are still searched.
VMenu* VTextMenu::FindMenuByID(MenuID menuID) {
  if (fMenuRef && GetMenuID(fMenuRef) == menuID) return this;
  for (VMenuItem* item : fItems) {
    if (!item->HasSubMenu()) continue;
    if (VMenu* sub = static_cast<VMenuItemSub*>(item)->GetSubMenu())
      if (VMenu* found = sub->FindMenuByID(menuID)) return found;
  }
  return nullptr;
}

void VTextMenu::SetSmall(bool small) {
  VMenu::SetSmall(small);
  for (VMenuItem* item : fItems) item->SetSmall(small);
}

void VTextMenu::SetMenuFont(VPainter* painter) const { UseMenuItemFont(painter, fSmall); }

// On entry *height is the room allowed; on return it is the height wanted. The pass also resets
// scrolling to the top and fixes the column widths used by drawing and hit testing.
void VTextMenu::Measure(VPainter* painter, SInt16* width, SInt16* height) {
  SetMenuFont(painter);
  fItemHeight = painter->GetLineHeight();
  const SInt16 look = painter->GetLookIndex();
  // A small menu gets the taller row whatever its look. With a line height of 12 the row is 14, or
  // 17 from kFirstThemeMenuSystem on.
  if (fSmall || (look != 4 && look != 5 && !VPainter::IsAppearancePresent())) {
    fItemHeight += 2;
    if (VSystem::GetSystemVersion() >= kFirstThemeMenuSystem) fItemHeight += 3;
  }
  const SInt16 checkWidth =
      SInt16(painter->GetCharWidth(kMenuCheckWidthChar, VPainter::kMacRomanChars));
  fMarkWidth = fTextWidth = fKeyWidth = 0;
  fKeyGlyphWidth = checkWidth;
  fTotalHeight = 0;
  fScrollState = kTextNoScroll;
  fFirstVisible = 1;
  fLastVisible = 0;
  const SInt32 allowed = *height;
  SInt32 total = 0, fitting = 0;
  SInt16 index = 0;
  for (VMenuItem* item : fItems) {
    ++index;
    SInt16 mark = 0, text = 0, key = 0, keyGlyph = 0;
    total += item->Measure(painter, fItemHeight, &mark, &text, &key, &keyGlyph);
    fMarkWidth = std::max(fMarkWidth, mark);
    fTextWidth = std::max(fTextWidth, text);
    fKeyWidth = std::max(fKeyWidth, key);
    fKeyGlyphWidth = std::max(fKeyGlyphWidth, keyGlyph);
    // Keeps a row free for the down arrow. With ten rows of 16 and 100 allowed, five rows (80 + 16
    // < 100) are visible and the menu is 96 high. If everything fits, the range found here is not
    // used, because drawing and hit testing then take their unscrolled path.
    if (total + fItemHeight < allowed) {
      fLastVisible = index;
      fitting = total;
    }
  }
  // The sum is kept in 32 bits and capped here, as a long list could overflow the 16-bit field.
  fTotalHeight = SInt16(std::min<SInt32>(total, 32767));
  *height = SInt16(total <= allowed ? total : fitting + fItemHeight);
  fMarkWidth = std::max(fMarkWidth, checkWidth);
  SInt32 w = 8 + fMarkWidth + 4 + fTextWidth;
  if (fKeyWidth != 0 || fKeyGlyphWidth != 0) w += fKeyWidth + fKeyGlyphWidth + 8;
  *width = SInt16(std::min<SInt32>(w, 32767));
}

// A menu at least as high as its items is drawn whole; a lower one shows the visible range and its
// arrows. Items draw from their own origin, so it is moved to each row's top.
void VTextMenu::DrawItems(VPainter* painter, SInt16 width, SInt16 height) {
  SetMenuFont(painter);
  if (height >= fTotalHeight) {
    SInt32 top = 0;
    for (VMenuItem* item : fItems) {
      painter->PushOrigin(0, top);
      item->Draw(painter, false, width, fMarkWidth, fTextWidth, fKeyWidth, fKeyGlyphWidth);
      painter->PopOrigin();
      top += item->GetHeight();
    }
    return;
  }
  DrawScrolledRows(painter, width, height);
}

// An arrow band is shown just where items are hidden, and takes one row from the space for items.
// The background between the bands is painted first, because after a scroll the old rows are still
// there.
void VTextMenu::DrawScrolledRows(VPainter* painter, SInt16 width, SInt16 height) {
  const bool upShown = fFirstVisible >= 2;
  const bool downShown = fLastVisible < GetItemCount();
  const SInt16 top = upShown ? fItemHeight : 0;
  const SInt16 bottom = SInt16(downShown ? height - fItemHeight : height);
  DrawRowsBackground(painter, width, top, SInt16(bottom - top));
  if (upShown) DrawScrollArrow(painter, width, fItemHeight, false, fScrollState == kTextScrollUp);
  SInt32 y = top;
  for (SInt16 i = std::max<SInt16>(fFirstVisible, 1); i <= fLastVisible; ++i) {
    VMenuItem* item = GetItemAt(i);
    if (!item) break;
    painter->PushOrigin(0, y);
    item->Draw(painter, false, width, fMarkWidth, fTextWidth, fKeyWidth, fKeyGlyphWidth);
    painter->PopOrigin();
    y += item->GetHeight();
  }
  if (downShown) {
    painter->PushOrigin(0, bottom);
    DrawScrollArrow(painter, width, fItemHeight, true, fScrollState == kTextScrollDown);
    painter->PopOrigin();
  }
}

void VTextMenu::DrawRowsBackground(VPainter* painter, SInt16 width, SInt16 top, SInt16 height) {
  if (height <= 0) return;
  if (IsThemeDrawn()) {
    DrawThemeMenuRowBackground(painter, 0, top, width, height, fSmall);
    return;
  }
  painter->SetFillColor(kMenuBackgroundColor);
  painter->FillRectCoords(0, top, width, height);
}

void VTextMenu::DrawItem(VPainter* painter, SInt16 width, SInt16 index, bool hilited) {
  VMenuItem* item = GetItemAt(index);
  if (!item) return;
  SInt16 left = 0, top = 0, itemWidth = width, itemHeight = 0;
  GetItemRect(index, &left, &top, &itemWidth, &itemHeight);
  painter->PushOrigin(0, top);
  item->Draw(painter, hilited, width, fMarkWidth, fTextWidth, fKeyWidth, fKeyGlyphWidth);
  painter->PopOrigin();
}

// Rows start below the up arrow when one is shown: with rows of 16 and item 3 first, item 5 has
// its top at 16 + 16 + 16 = 48. An index of 0 or less leaves the results untouched, and the width
// is left as the caller set it.
void VTextMenu::GetItemRect(SInt16 index, SInt16* left, SInt16* top, SInt16*, SInt16* height) {
  if (index <= 0) return;
  SInt32 y = fFirstVisible == 1 ? 0 : fItemHeight;
  for (SInt16 i = fFirstVisible; i < index; ++i)
    if (VMenuItem* item = GetItemAt(i)) y += item->GetHeight();
  *left = 0;
  *top = SInt16(std::clamp<SInt32>(y, -32768, 32767));
  VMenuItem* item = GetItemAt(index);
  *height = item ? item->GetHeight() : 0;
}

// Besides finding the item under the pointer, this does the scrolling: each call with the pointer
// on an arrow band moves the visible range one step and redraws.
SInt16 VTextMenu::FindItem(VPainter* painter, SInt16 width, SInt16 height, SInt16 h, SInt16 v,
                           SInt16 currentItem, SInt16* out) {
  const SInt16 count = GetItemCount();
  const auto enabledOrNone = [this](SInt16 index) -> SInt16 {
    VMenuItem* item = GetItemAt(index);
    return item && item->IsEnabled() ? index : 0;
  };
  // The item whose row holds v, walking down from `from` with v measured
  // from that row's top; 0 past the last.
  const auto walk = [this](SInt16 from, SInt16 to, SInt32 y) -> SInt16 {
    for (SInt16 i = from; i <= to; ++i) {
      VMenuItem* item = GetItemAt(i);
      if (!item) break;
      y -= item->GetHeight();
      if (y < 0) return i;
    }
    return 0;
  };

  if (fTotalHeight <= height) {
    SInt16 index = 0;
    if (v > 0 && v < height && h > 0 && h < width) index = enabledOrNone(walk(1, count, v));
    *out = index;
    return index;
  }

  SetMenuFont(painter);
  SInt16 zone = kTextNoScroll, index = 0;
  // The arrow bands are tested before the rows. Below an up arrow, v is reduced by the band's
  // height so that the walk starts at the first visible item's top.
  if (v >= 0 && v <= height && h >= 0 && h <= width) {
    if (fFirstVisible > 1 && v <= fItemHeight)
      zone = kTextScrollUp;
    else if (fLastVisible < count && v >= height - fItemHeight)
      zone = kTextScrollDown;
    else
      index = walk(fFirstVisible, fLastVisible, fFirstVisible > 1 ? v - fItemHeight : v);
  }
  if (zone != kTextNoScroll)
    index = 0;
  else
    index = enabledOrNone(index);
  *out = index;
  if (index == currentItem && zone == kTextNoScroll) return index;

  // Taken before the range moves: the corrections below need to know which arrows were shown
  // before this step.
  const bool upWasShown = fFirstVisible >= 2;
  const bool downWasShown = fLastVisible < count;
  // The pointer has left the arrow that was hilited, so that band is drawn again in its normal
  // state.
  if (fScrollState != kTextNoScroll && fScrollState != zone) {
    const bool down = fScrollState == kTextScrollDown;
    painter->PushOrigin(0, down ? height - fItemHeight : 0);
    DrawScrollArrow(painter, width, fItemHeight, down, false);
    painter->PopOrigin();
  }
  bool scrolled = false;
  if (zone == kTextScrollUp) {
    // The outer half of the band scrolls three items at a time, but only from item 5 on, so the
    // range cannot start below item 1.
    const SInt16 step = fFirstVisible > 4 && v < fItemHeight / 2 ? 3 : 1;
    fFirstVisible = SInt16(fFirstVisible - step);
    fLastVisible = SInt16(fLastVisible - step);
    if (fFirstVisible <= 2) {
      // Item 1 takes the up arrow's row.
      fFirstVisible = 1;
      index = 1;
      zone = kTextNoScroll;
    }
    // Leaving the end of the list brings the down arrow back, and it needs a row. With ten equal
    // items and 6 to 10 visible, one step up gives 5 to 9, cut to 5 to 8.
    if (!downWasShown) --fLastVisible;
    scrolled = true;
  } else if (zone == kTextScrollDown) {
    // Three items at a time only while more than four are hidden below, which leaves at least two
    // hidden after the step. From items 1 to 5 of ten equal ones, a triple step gives 4 to 8.
    const SInt16 step = count - fLastVisible > 4 && v > height - fItemHeight / 2 ? 3 : 1;
    fFirstVisible = SInt16(fFirstVisible + step);
    fLastVisible = SInt16(fLastVisible + step);
    // With a single item left hidden, showing it costs no more room than the arrow would: 6 to 9
    // of ten becomes 6 to 10.
    if (fLastVisible >= count - 1) {
      // The last item takes the down arrow's row.
      fLastVisible = count;
      index = count;
      zone = kTextNoScroll;
    }
    // The up arrow has just appeared and takes the top row, so 4 to 8 becomes 5 to 8: four items
    // and two arrows in the room of five items and one arrow.
    if (!upWasShown) ++fFirstVisible;
    scrolled = true;
  }
  if (scrolled) {
    // The rows are drawn again rather than moved: items of unequal height
    // (separators) would leave a moved band out of step with the rows.
    fScrollState = zone;
    DrawScrolledRows(painter, width, height);
  } else if (zone != kTextNoScroll && zone != fScrollState) {
    const bool down = zone == kTextScrollDown;
    painter->PushOrigin(0, down ? height - fItemHeight : 0);
    DrawScrollArrow(painter, width, fItemHeight, down, true);
    painter->PopOrigin();
  }
  *out = index;
  // Kept for the next call, which uses it to tell whether the pointer has left a hilited arrow.
  fScrollState = zone;
  return index;
}

// Draws at the current origin, so the caller moves the origin to the band first when it is the
// lower one. The arrow takes the disabled colour when the menu's command is missing or disabled.
void VTextMenu::DrawScrollArrow(VPainter* painter, SInt16 width, SInt16 bandHeight, bool down,
                                bool hilited) {
  const bool enabled = fCommand && fCommand->IsEnabled();
  if (IsThemeDrawn()) {
    DrawThemeMenuArrowBand(painter, width, bandHeight, down, hilited, enabled, fSmall);
    return;
  }
  painter->SetFillColor(hilited ? kMenuHiliteColor : kMenuBackgroundColor);
  painter->FillRectCoords(0, 0, width, bandHeight);
  painter->SetTextColor(hilited   ? kArrowHiliteTextColor
                        : enabled ? kMenuTextColor
                                  : kMenuDisabledTextColor);
  UseMenuSymbolFont(painter);
  painter->SetTextPosition(2 * fMarkWidth, painter->GetFontAscent());
  DrawMenuGlyph(painter, down ? kMenuGlyphDown : kMenuGlyphUp);
  // The symbol font would otherwise stay in force for the rows DrawScrolledRows draws after the up
  // arrow.
  SetMenuFont(painter);
}

bool VTextMenu::CanHiliteItems() { return true; }
bool VTextMenu::HasThemeItemDrawing() { return true; }

SInt16 VTextMenu::GetItemCount() { return SInt16(std::min<size_t>(fItems.size(), 32767)); }

// Item numbers start at 1, as the Menu Manager's do; 0 and numbers past the end give null, which
// callers take as no item.
VMenuItem* VTextMenu::GetItemAt(SInt16 index) {
  return index >= 1 && size_t(index) <= fItems.size() ? fItems[size_t(index - 1)] : nullptr;
}

// The 20 matches the fixed gaps in Measure's width, 8 + 4 + 8, so this equals the menu's width
// when the key columns are counted and no cap applies.
SInt16 VTextMenu::GetPopUpOffset() {
  return SInt16(fMarkWidth + fTextWidth + fKeyWidth + fKeyGlyphWidth + 20);
}

void VTextMenu::DrawMenuItem(VPainter* painter, VMenuItem* item, SInt16 width, bool hilited) {
  if (item) item->Draw(painter, hilited, width, fMarkWidth, fTextWidth, fKeyWidth, fKeyGlyphWidth);
}

void VTextMenu::SetLook(SInt8 look) {
  VMenu::SetLook(look);
  for (VMenuItem* item : fItems) item->SetLook(look);
}

// Positions start at 1 and name the item to insert before: with three items, 3 goes in front of
// the third, while 0, a negative number or 4 appends.
void VTextMenu::InsertItem(VMenuItem* item, SInt16 position) {
  if (position > 0 && size_t(position) <= fItems.size())
    fItems.insert(fItems.begin() + (position - 1), item);
  else
    fItems.push_back(item);
}

// Takes the item off the list without deleting it.
void VTextMenu::RemoveItem(VMenuItem* item) { std::erase(fItems, item); }

// The list is emptied before any item is deleted, so a call back into this menu from an item's
// destructor finds no items and cannot disturb the loop. Without deleteThem the items live on,
// detached from the menu.
void VTextMenu::DeleteItems(bool deleteThem) {
  std::vector<VMenuItem*> items;
  items.swap(fItems);
  for (VMenuItem* item : items) {
    item->ForgetMenu();
    if (deleteThem) delete item;
  }
}

// ---- VMenuItemSubText ----

VMenuItemSubText::VMenuItemSubText(VMenu* menu, VPainter* painter, SInt32 commandNumber,
                                   VResourceFile* file, ConstStr255Param text, SInt16 iconID,
                                   SInt16 menuResourceID)
    : VMenuItemSub(menu, commandNumber, file, text, iconID) {
  if (!fCommand || !SubMenuMayLoad(file, menuResourceID)) return;
  auto* sub = new VTextMenu(menu, painter, commandNumber, file, menuResourceID);
  fSubMenu = sub;
  VStr<255> title;
  sub->GetTitle(title);
  SetText(title);
}

// The submenu was already made by the constructor, so there is nothing to create; null means the
// item has none.
VMenu* VMenuItemSubText::CreateSubMenu(VPainter*) { return fSubMenu; }

void VMenuItemSubText::GetText(VString& out) {
  if (fSubMenu)
    fSubMenu->GetTitle(out);
  else
    VMenuItemSub::GetText(out);
}

// ---- the frames' pop-up text menus ----

namespace {

// The command number is 0, leaving it to the resource to name the menu's command. Look and size
// are set before PopUpAt, since building the menu hands them to the submenus. Without a painter
// the look passed is -1.
void PopUpTextMenuOfFrame(VFrame* owner, VResourceFile* file, SInt16 menuID, SInt32 h, SInt32 v,
                          bool small) {
  // The frame's painter lends the menu its look and the items their icons'
  // drawing; it is given back before the menu shows.
  VPainter* painter = owner->GetPainter();
  const SInt8 look = painter ? SInt8(painter->GetLookIndex()) : SInt8(-1);
  auto* menu = new VTextMenu(owner, painter, 0, file, menuID);
  if (painter) owner->ReleasePainter();
  menu->SetLook(look);
  menu->SetSmall(small);
  menu->PopUpAt(h, v, false);
  menu->Release();
}

}  // namespace

// Frames reach pop-up text menus through this hook, so it has to be installed before one is asked
// for.
void InstallFrameworkMenusHooks() { FrameMenuHooks().popUpTextMenu = PopUpTextMenuOfFrame; }
