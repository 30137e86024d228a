/*
 * Answers the Menu Manager's messages by finding the VMenu linked to a system menu and passing it
 * the work. Where menu item properties are available, both the link and the chosen item travel in
 * them; otherwise the link sits in the menu's tail data and the choice in the object. The drawing,
 * hit-test and highlight helpers save the port's text and colours, make a painter with the
 * object's look and move its origin to the menu before calling the object.
 */
#include "framework/ui/controls/FrameworkMenuDef.h"

#include <memory>

#include "framework/core/VLookHandler.h"
#include "framework/system/VShape.h"
#include "framework/ui/VSystemScreens.h"
#include "framework/ui/controls/VMenu.h"
#include "framework/ui/views/PainterKinds.h"
#include "platform/Gestalt.h"
#include "platform/draw/Devices.h"
#include "platform/draw/QuickDraw.h"

namespace {

struct MenuDefState {
  SInt8 propertiesAvailable = -1;  // -1: not asked yet
  // Set by HitTest once the choice is stored on that menu. Not owned: VMenu clears it before
  // disposing of the same menu.
  MenuRef lastTracked = nullptr;
};
MenuDefState gMenuDef;

// Look colours of the classic highlight's frame lines.
constexpr SInt32 kNormalFirstColor = 0;
constexpr SInt32 kNormalSecondColor = 42;
constexpr SInt32 kHiliteFirstColor = 57;
constexpr SInt32 kHiliteSecondColor = 58;

// The current port's text and colours, put back when it goes.
class StPortTextAndColors {
 public:
  // Without a current port nothing is read, and the null fPort makes the destructor do nothing
  // too.
  StPortTextAndColors() {
    GetPort(&fPort);
    if (!fPort) return;
    fFont = GetPortTextFont(fPort);
    fSize = GetPortTextSize(fPort);
    fFace = GetPortTextFace(fPort);
    GetForeColor(&fFore);
    GetBackColor(&fBack);
  }
  ~StPortTextAndColors() {
    if (!fPort) return;
    // The port comes first, because the text and colour calls below act on whichever port is
    // current.
    SetPort(fPort);
    TextFont(fFont);
    TextSize(fSize);
    TextFace(fFace);
    RGBForeColor(&fFore);
    RGBBackColor(&fBack);
  }
  StPortTextAndColors(const StPortTextAndColors&) = delete;
  StPortTextAndColors& operator=(const StPortTextAndColors&) = delete;

 private:
  GrafPtr fPort = nullptr;
  SInt16 fFont = 0, fSize = 0;
  Style fFace = 0;
  RGBColor fFore{}, fBack{};
};

// Takes ownership of made, so callers pass a new painter and the result deletes it.
template <class Painter>
std::unique_ptr<Painter> PainterOf(VMenu* object, Painter* made) {
  made->SetLookHandler(object->GetLook());
  return std::unique_ptr<Painter>(made);
}

void MeasureMenu(VMenu* object, MenuRef menu) {
  StPortTextAndColors saved;
  auto painter = PainterOf(object, new VComputingPainter());
  const VRect desktop = VSystemScreens::GetDeviceBoundsAt(nullptr);
  SInt16 width = SInt16(desktop.GetWidth());
  SInt16 height = SInt16(desktop.GetHeight() - VSystemScreens::GetMenuBarHeight(false) - 4);
  // The two sizes go in as the room available and come back as the size of the content. A Measure
  // that leaves them alone gives a menu as large as that room.
  object->Measure(painter.get(), &width, &height);
  // One pixel of frame on every side: content of 100 by 60 makes a menu of 102 by 62. Draw takes
  // the same 2 off again for the items.
  SetMenuWidth(menu, SInt16(width + 2));
  SetMenuHeight(menu, SInt16(height + 2));
}

void Place(MenuRef menu, Rect* bounds, Point point) {
  const SInt16 width = GetMenuWidth(menu);
  const SInt16 height = GetMenuHeight(menu);
  // The system's convention for this message: top in h, left in v.
  const SInt16 top = point.h;
  const SInt16 left = point.v;
  Rect r{top, left, SInt16(top + height), SInt16(left + width)};
  // A one-pixel rectangle at the corner picks the screen; a corner that lies on none falls back to
  // the main one.
  GDHandle device = VSystemScreens::GetDeviceForRect(VRect(left, top, 1, 1));
  if (!device) device = GetMainDevice();
  const Rect s = (**device).gdRect;
  // A menu too wide for the screen less its margins is cut to them: on a screen 1024 wide, 1020
  // becomes 2 to 1022. A narrower one keeps its width and is only shifted, so correcting one edge
  // cannot push the other out. Left -10 with width 102 becomes 2 to 104, and left 1000 becomes 920
  // to 1022.
  if (width >= s.right - s.left - 4) {
    r.left = SInt16(s.left + 2);
    r.right = SInt16(s.right - 2);
  } else if (r.left < s.left + 2) {
    r.left = SInt16(s.left + 2);
    r.right = SInt16(r.left + width);
  } else if (r.right > s.right - 2) {
    r.right = SInt16(s.right - 2);
    r.left = SInt16(r.right - width);
  }
  // Same margins vertically, but a menu that fits is only ever moved up: on a screen 768 high, top
  // 740 with height 62 becomes 704 to 766.
  if (height >= s.bottom - s.top - 4) {
    r.top = SInt16(s.top + 2);
    r.bottom = SInt16(s.bottom - 2);
  } else if (r.bottom > s.bottom - 2) {
    r.bottom = SInt16(s.bottom - 2);
    r.top = SInt16(r.bottom - height);
  }
  *bounds = r;
}

CGrafPtr CurrentPort() {
  GrafPtr port = nullptr;
  GetPort(&port);
  return port;
}

void Draw(VMenu* object, const Rect& bounds) {
  StPortTextAndColors saved;
  auto painter = PainterOf(object, new VScreenPainter(CurrentPort()));
  const SInt16 width = SInt16(bounds.right - bounds.left);
  const SInt16 height = SInt16(bounds.bottom - bounds.top);
  painter->PushOrigin(bounds.left, bounds.top);
  object->DrawBackground(painter.get(), width, height);
  // Origins add up: with the menu's corner at 30,20 the background is drawn from there and the
  // items from 31,21, inside the frame.
  painter->PushOrigin(1, 1);
  object->DrawItems(painter.get(), SInt16(width - 2), SInt16(height - 2));
}

void HitTest(VMenu* object, MenuRef menu, const Rect& bounds, Point point,
             MenuTrackingData* track) {
  StPortTextAndColors saved;
  auto painter = PainterOf(object, new VScreenPainter(CurrentPort()));
  painter->PushOrigin(bounds.left + 1, bounds.top + 1);
  const SInt16 width = SInt16(bounds.right - bounds.left);
  const SInt16 height = SInt16(bounds.bottom - bounds.top);
  SInt16 under = 0;
  // The point becomes menu coordinates: with bounds at left 30, top 20 and the mouse at h 40, v
  // 65, FindItem gets x 11, y 45. The item selected so far goes in as the current one.
  const SInt16 selected = object->FindItem(
      painter.get(), SInt16(width + 1), SInt16(height - 2), SInt16(point.h - bounds.left + 1),
      SInt16(point.v - bounds.top), SInt16(track->itemSelected), &under);
  track->itemSelected = MenuItemIndex(selected);
  track->itemUnderMouse = MenuItemIndex(under);
  // Zeros stay when GetItemRect writes nothing, which leaves an empty rectangle at the menu's
  // corner.
  SInt16 x = 0, y = 0, w = 0, h = 0;
  object->GetItemRect(under, &x, &y, &w, &h);
  // The item's own width: the menu's right plus x would reach past it.
  track->itemRect = Rect{SInt16(bounds.top + y), SInt16(bounds.left + x),
                         SInt16(bounds.top + y + h), SInt16(bounds.left + x + w)};
  // An answer of 0 is stored as well, so it replaces a choice noted earlier. lastTracked moves
  // only when storing succeeded, since TakeChosenItem reads the property from that menu.
  if (MenuPropertiesAvailable()) {
    if (SetMenuItemProperty(menu, 0, kFrameworkMenuCreator, kChosenItemTag, sizeof selected,
                            &selected) == noErr)
      gMenuDef.lastTracked = menu;
  } else {
    object->NoteChosenItem(selected);
  }
}

// The frame lines beside one item in the classic highlight.
void ClassicItemLines(VMenu* object, VPainter* painter, SInt16 item, SInt16 menuWidth,
                      SInt32 firstColor, SInt32 secondColor) {
  SInt16 x = 0, y = 0, w = 0, h = 0;
  object->GetItemRect(item, &x, &y, &w, &h);
  // The last pixel column of the menu: a width of 102 puts the right side at 101.
  const SInt32 right = menuWidth - 1;
  // The first item also gets the line above it and the last one the line below; items between have
  // sides only.
  if (item == 1) {
    painter->SetLineColor(firstColor);
    painter->DrawLine(x, y, right, y);
  } else if (item == object->GetItemCount()) {
    painter->SetLineColor(secondColor);
    painter->DrawLine(x + 1, y + h + 1, right, y + h + 1);
  }
  painter->SetLineColor(firstColor);
  painter->DrawLine(x, y + 1, x, y + h);
  painter->SetLineColor(secondColor);
  painter->DrawLine(right, y + 1, right, y + h);
}

void Hilite(VMenu* object, const Rect& bounds, const HiliteMenuItemData& data) {
  // With the same item before and after there is nothing to redraw.
  if (!object->CanHiliteItems() || data.previousItem == data.newItem) return;
  const bool theme = object->IsThemeDrawn();
  StPortTextAndColors saved;
  auto painter = PainterOf(object, new VScreenPainter(CurrentPort()));
  const SInt16 width = SInt16(bounds.right - bounds.left);
  if (theme) {
    if (!object->HasThemeItemDrawing()) return;
    painter->PushOrigin(bounds.left + 1, bounds.top + 1);
    // Item 0 stands for none, so entering the menu draws only the new item and leaving it only the
    // previous one.
    if (data.previousItem != 0)
      object->DrawItem(painter.get(), SInt16(width - 2), SInt16(data.previousItem), false);
    if (data.newItem != 0)
      object->DrawItem(painter.get(), SInt16(width - 2), SInt16(data.newItem), true);
    return;
  }
  // No step of one pixel inward here, unlike the themed branch: the lines take GetItemRect's
  // values as counted from the menu's outer corner.
  painter->PushOrigin(bounds.left, bounds.top);
  if (data.previousItem != 0)
    ClassicItemLines(object, painter.get(), SInt16(data.previousItem), width, kNormalFirstColor,
                     kNormalSecondColor);
  if (data.newItem != 0)
    ClassicItemLines(object, painter.get(), SInt16(data.newItem), width, kHiliteFirstColor,
                     kHiliteSecondColor);
}

}  // namespace

bool MenuPropertiesAvailable() {
  if (gMenuDef.propertiesAvailable < 0) {
    SInt32 attributes = 0;
    // The && gives 0 or 1, so even a failed request replaces the -1 and settles the answer until a
    // reset.
    gMenuDef.propertiesAvailable = Gestalt('menu', &attributes) == noErr && (attributes & 1);
  }
  return gMenuDef.propertiesAvailable != 0;
}

MenuRef& LastTrackedMenu() { return gMenuDef.lastTracked; }

VMenu* GetMenuObject(MenuRef menu) {
  if (!menu) return nullptr;
  void* object = nullptr;
  if (MenuPropertiesAvailable()) {
    UInt32 size = 0;
    // The property holds the pointer itself, hence the address and size of the variable rather
    // than of the object.
    if (GetMenuItemProperty(menu, 0, kFrameworkMenuCreator, kMenuObjectTag, sizeof object, &size,
                            &object) != noErr)
      return nullptr;
  } else {
    object = GetMenuTailData(menu);
  }
  // A link whose object is gone answers nothing.
  return IsLiveMenu(object) ? static_cast<VMenu*>(object) : nullptr;
}

void SetMenuObject(MenuRef menu, VMenu* object) {
  if (!menu) return;
  // Must choose its storage as GetMenuObject does. A link written one way is not found the other
  // way, so the answer must not change while menus are linked.
  if (!MenuPropertiesAvailable()) {
    SetMenuTailData(menu, object);
    return;
  }
  if (object)
    (void)SetMenuItemProperty(menu, 0, kFrameworkMenuCreator, kMenuObjectTag, sizeof object,
                              &object);
  else
    (void)RemoveMenuItemProperty(menu, 0, kFrameworkMenuCreator, kMenuObjectTag);
}

void FrameworkMenuDefProc(SInt16 message, MenuRef menu, Rect* bounds, Point point,
                          SInt16* itemOrRecord) {
  // Answered before the lookup, as a VMenu links itself only after its system menu has been
  // created.
  if (message == kMenuInitMsg) return;
  VMenu* object = GetMenuObject(menu);
  if (!object) return;
  GrafPtr port = nullptr;
  // The object's code may change the current port, so it is put back after every message that
  // reaches an object.
  GetPort(&port);
  switch (message) {
    case kMenuSizeMsg: MeasureMenu(object, menu); break;
    case kMenuPopUpMsg:
      if (bounds) Place(menu, bounds, point);
      break;
    case kMenuDrawMsg:
      if (bounds) Draw(object, *bounds);
      break;
    case kMenuThemeSavvyMsg:
      if (itemOrRecord) *itemOrRecord = kThemeSavvyMenuResponse;
      break;
    // itemOrRecord changes its meaning with the message: a single number for the theme answer, the
    // tracking record here, the highlight record below.
    case kMenuFindItemMsg:
      if (bounds && itemOrRecord)
        HitTest(object, menu, *bounds, point, reinterpret_cast<MenuTrackingData*>(itemOrRecord));
      break;
    case kMenuHiliteItemMsg:
      if (bounds && itemOrRecord)
        Hilite(object, *bounds, *reinterpret_cast<HiliteMenuItemData*>(itemOrRecord));
      break;
    default: break;
  }
  SetPort(port);
}

namespace framework {
// Links already on menus stay. A test that changes Gestalt calls this before the new answer
// counts.
void ResetFrameworkMenusForTests() { gMenuDef = MenuDefState{}; }
}  // namespace framework
