// Drawing, pressing and animating picture buttons, and the picture menu's
// custom menu definition.
#include "forms/entry/ui/PictureControls.h"

#include <algorithm>

#include "forms/entry/ui/FormControlTracking.h"
#include "forms/entry/ui/VFormObject_PictureMenuButtonBase.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/system/PictureResources.h"
#include "framework/ui/ToolboxHelpers.h"
#include "framework/ui/views/VClic.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/TransferModes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"

namespace forms {

namespace {

// One step of a held picture button at most every 8 ticks.
constexpr UInt32 kPictureStepTicks = 8;
constexpr SInt16 kFirstPictureMenuId = 2578;
// PictureMenuRect adds this to both dimensions. That rectangle only decides where the menu goes;
// the size reported by the menu definition leaves it out.
constexpr SInt16 kPictureMenuExtra = 5;

// Rect and Point hold 16-bit coordinates, so sums are made in 64 bits and limited here. Without
// the limit 40000 would wrap to -25536 and turn a rectangle inside out.
SInt16 PinPictureCoordinate(SInt64 v) { return SInt16(std::clamp<SInt64>(v, -32768, 32767)); }

// The description of the picture menu on the screen, copied for the menu
// definition, and the cell it highlights.
struct ShownPictureMenu {
  VPictureButtonInfoBlock block;
  // Cells count from 1 and 0 stands for no cell, so the value doubles as the menu item number.
  SInt32 highlighted = 0;
};
// The menu definition is a plain callback with no parameter for the button, so its data travels
// through this single instance. That allows one picture menu at a time.
ShownPictureMenu& Shown() {
  static ShownPictureMenu shown;
  return shown;
}

// The picture's area inside a menu rectangle: at the margins.
Rect PictureAreaInMenu(const VPictureButtonInfoBlock& block, const Rect& menuRect) {
  // Drawing and hit testing both go through this function, so a margin change here moves both
  // together. The picture's right and bottom serve as its width and height.
  const Rect picture = PictureBounds(reinterpret_cast<Handle>(block.picture));
  const SInt16 left = PinPictureCoordinate(SInt64(menuRect.left) + block.horizontalMargin);
  const SInt16 top = PinPictureCoordinate(SInt64(menuRect.top) + block.verticalMargin);
  return Rect{top, left, PinPictureCoordinate(SInt64(top) + picture.bottom),
              PinPictureCoordinate(SInt64(left) + picture.right)};
}

// FrameRect draws inside its rectangle, so the rectangle grows by gap plus thickness. For a cell
// whose left edge is 100, gap 2 and thickness 3 start the frame at 95 and end it at 98, leaving 98
// to 100 free. The pen size goes back to 1, not to its earlier value; the caller restores the full
// pen state.
void FrameOutside(const Rect& cell, SInt16 gap, SInt16 thickness) {
  Rect r = cell;
  InsetRect(&r, SInt16(-(gap + thickness)), SInt16(-(gap + thickness)));
  PenSize(thickness, thickness);
  FrameRect(&r);
  PenSize(1, 1);
}

void DrawPictureMenuContents(const Rect& menuRect) {
  const ShownPictureMenu& shown = Shown();
  const VPictureButtonInfoBlock& block = shown.block;
  PenState pen;
  GetPenState(&pen);
  RGBColor fore;
  GetForeColor(&fore);
  // Everything is erased and redrawn, which also removes the frame around the previously
  // highlighted cell.
  EraseRect(&menuRect);
  const Rect area = PictureAreaInMenu(block, menuRect);
  if (block.mask != nullptr)
    DrawPictureWithMask(block.picture, reinterpret_cast<PicHandle>(block.mask), &area, false);
  else
    DrawPictureTransparent(block.picture, &area, false);
  Rect cell;
  // The cell of the current value gets a grey frame in the two pixels next to it. The highlight
  // starts outside those pixels, so both frames stay visible on the same cell.
  if (PictureCellRect(area, block.columns, block.rows, block.menuValue, &cell)) {
    const RGBColor grey{0x8888, 0x8888, 0x8888};
    RGBForeColor(&grey);
    FrameOutside(cell, 0, 2);
    // The pen state does not include the foreground colour, so it is restored by hand, before the
    // highlight is drawn in it.
    RGBForeColor(&fore);
  }
  if (PictureCellRect(area, block.columns, block.rows, shown.highlighted, &cell)) {
    // A frame of 3 pixels, then a line of 1 pixel directly around it: with a left edge of 100 they
    // cover 95 to 98 and 94 to 95.
    FrameOutside(cell, 2, 3);
    FrameOutside(cell, 5, 1);
  }
  SetPenState(&pen);
}

// Answers the Menu Manager's messages from the copy in Shown(), which must be filled before the
// menu is created because the picture is measured on every message. A picture of 64 by 32 with
// margins of 4 gives a menu of 72 by 40.
void PictureMenuDefinition(SInt16 message, MenuRef menu, Rect* menuRect, Point hitPt,
                           SInt16* whichItem) {
  ShownPictureMenu& shown = Shown();
  const VPictureButtonInfoBlock& block = shown.block;
  const Rect picture = PictureBounds(reinterpret_cast<Handle>(block.picture));
  const SInt16 width =
      PinPictureCoordinate(SInt64(picture.right) + 2 * SInt64(block.horizontalMargin));
  const SInt16 height =
      PinPictureCoordinate(SInt64(picture.bottom) + 2 * SInt64(block.verticalMargin));
  switch (message) {
    case kMenuDrawMsg:
      shown.highlighted = 0;
      DrawPictureMenuContents(*menuRect);
      break;
    case kMenuSizeMsg:
      SetMenuWidth(menu, width);
      SetMenuHeight(menu, height);
      break;
    case kMenuPopUpMsg:
      // The point holds the top in h and the left in v.
      *menuRect = Rect{hitPt.h, hitPt.v, PinPictureCoordinate(SInt64(hitPt.h) + height),
                       PinPictureCoordinate(SInt64(hitPt.v) + width)};
      break;
    case kMenuThemeSavvyMsg: *whichItem = kThemeSavvyMenuResponse; break;
    case kMenuFindItemMsg: {
      // For this message the last parameter points to a tracking record instead of an item number.
      auto* tracking = reinterpret_cast<MenuTrackingData*>(whichItem);
      // The cells of the picture as drawn, at the margins.
      const SInt32 cell =
          CellAtPoint(PictureAreaInMenu(block, *menuRect), block.columns, block.rows, 0, hitPt);
      // The definition draws its own highlight, so it repaints when the mouse enters another cell
      // and skips the work while it stays in the same one.
      if (cell != shown.highlighted) {
        shown.highlighted = cell;
        DrawPictureMenuContents(*menuRect);
      }
      tracking->itemSelected = MenuItemIndex(cell);
      tracking->itemUnderMouse = MenuItemIndex(cell);
      break;
    }
    default: break;
  }
}

}  // namespace

// Draws one cell, counted from 1, scaled to fill the target. A cell that PictureCellRect rejects
// draws nothing; a missing picture leaves a grey outline, so the control can still be seen.
void DrawPictureCell(const VPictureButtonInfoBlock& block, const Rect& target, SInt64 cell,
                     bool dimmed) {
  if (block.picture == nullptr) {
    PenState pen;
    GetPenState(&pen);
    RGBColor fore;
    GetForeColor(&fore);
    const RGBColor grey{0x8888, 0x8888, 0x8888};
    RGBForeColor(&grey);
    PenNormal();
    FrameRect(&target);
    RGBForeColor(&fore);
    SetPenState(&pen);
    return;
  }
  if (!HasUsableGrid(block)) return;
  const Rect picture = PictureBounds(reinterpret_cast<Handle>(block.picture));
  Rect source;
  if (!PictureCellRect(picture, block.columns, block.rows, cell, &source)) return;
  // The whole picture scaled so the cell covers the target exactly.
  const SInt64 cellWidth = SInt64(source.right) - source.left;
  const SInt64 cellHeight = SInt64(source.bottom) - source.top;
  const SInt64 targetWidth = SInt64(target.right) - target.left;
  const SInt64 targetHeight = SInt64(target.bottom) - target.top;
  if (targetWidth <= 0 || targetHeight <= 0) return;
  // Suppose a cell spans 50 to 100 in a picture 200 wide and the target spans 100 to 200. Left
  // becomes 100 - 50 * 100 / 50 = 0 and right 0 + 200 * 100 / 50 = 400, which puts the cell
  // exactly on 100 to 200.
  const SInt64 left = target.left - SInt64(source.left) * targetWidth / cellWidth;
  const SInt64 top = target.top - SInt64(source.top) * targetHeight / cellHeight;
  const Rect whole{PinPictureCoordinate(top), PinPictureCoordinate(left),
                   PinPictureCoordinate(top + SInt64(picture.bottom) * targetHeight / cellHeight),
                   PinPictureCoordinate(left + SInt64(picture.right) * targetWidth / cellWidth)};
  RgnHandle saved = NewRgn();
  RgnHandle clip = NewRgn();
  GetClip(saved);
  // The whole picture is drawn, so the clip hides the neighbouring cells. Intersecting with the
  // earlier clip keeps the drawing inside the area the caller had allowed.
  RectRgn(clip, &target);
  SectRgn(clip, saved, clip);
  SetClip(clip);
  const bool transparent = (block.options & kPictureTransparent) != 0;
  if (block.mask != nullptr)
    DrawPictureWithMask(block.picture, reinterpret_cast<PicHandle>(block.mask), &whole,
                        transparent);
  else
    DrawPictureTransparent(block.picture, &whole, transparent);
  // Painting the grey pattern with patBic clears the pixels under its black bits, which fades the
  // cell just drawn.
  if (dimmed) {
    PenState pen;
    GetPenState(&pen);
    Pattern grey;
    PenPat(GetQDGlobalsGray(&grey));
    PenMode(patBic);
    PaintRect(&target);
    SetPenState(&pen);
  }
  // SetClip copies the region, so both regions can be disposed once the old clip is back.
  SetClip(saved);
  DisposeRgn(clip);
  DisposeRgn(saved);
}

// Chooses the cell for the current state. A button's value counts from 0 and is drawn as cell
// value + 1; for other objects the value is itself the cell number.
void DrawPictureButtonValue(VFormObject_PictureMenuButtonBase* object, const Rect& r) {
  const VPictureButtonInfoBlock& block = object->Description();
  const SInt32 value = object->GetLongValue();
  if (!object->IsButton()) {
    // Value 0 selects no cell, but a missing picture still gets its outline.
    if (value != 0 || block.picture == nullptr) DrawPictureCell(block, r, value, false);
    return;
  }
  const SInt64 cells = SInt64(block.columns) * block.rows;
  const bool lastReserved = (block.options & kPictureLastReserved) != 0;
  Handle record = object->GetObjectRecord();
  // The state without a value comes first, so it wins over the rollover cell. It uses the reserved
  // last cell, or else a dimmed ordinary one.
  if (object->HasNoValue()) {
    if (lastReserved)
      DrawPictureCell(block, r, cells, false);
    else
      DrawPictureCell(block, r, SInt64(value) + 1, true);
    return;
  }
  if ((block.options & kPictureRollover) != 0 &&
      VariableObjectRecord::pictureHover::Get(record) != 0) {
    // With 8 cells the rollover cell is 7 when the last is reserved, since 8 then belongs to the
    // state without a value, and 8 otherwise.
    DrawPictureCell(block, r, lastReserved ? cells - 1 : cells, false);
    return;
  }
  DrawPictureCell(block, r, SInt64(value) + 1, false);
}

// Follows a press until the mouse is released and stores the resulting frame as the value. A null
// click means a keyboard press. The result is true when the value changed, the button switched
// back, or it animates by itself.
bool TrackPictureButton(VFormObject_PictureMenuButtonBase* object, const VClic* click) {
  const VPictureButtonInfoBlock& block = object->Description();
  if (!HasUsableGrid(block) || object->HasNoValue()) return false;
  Handle record = object->GetObjectRecord();
  // A button with its own step time is advanced by AnimatePictureButton. The press only sets the
  // hover flag and reports success.
  if (block.ticks > 0) {
    VariableObjectRecord::pictureHover::Set(record, 1);
    return true;
  }
  const SInt32 options = block.options;
  const SInt32 a = object->GetLongValue();
  const Rect r = object->GetRectInWindow(-1);
  // A keyboard press has no position, so the centre of the button stands in and counts as inside.
  Point mouse = click != nullptr ? Point{SInt16(click->clickV), SInt16(click->clickH)}
                                 : Point{SInt16((SInt32(r.top) + r.bottom) / 2),
                                         SInt16((SInt32(r.left) + r.right) / 2)};
  const bool shift = click != nullptr
                         ? (click->shiftKey || (click->event.modifiers & shiftKey) != 0)
                         : IsShiftKeyDown();
  const SInt32 direction = shift ? -1 : 1;
  const SInt32 d = PictureStepFrameCount(block);
  const bool wraps = (options & kPictureWrapAround) != 0;
  WindowRef window = FormObjectWindow(object);
  SInt32 shown = a;
  UInt32 lastStep = TickCount();
  bool first = true;
  for (;;) {
    // Outside the button the starting frame shows at once; a step inside
    // waits for its 8 ticks.
    const bool inside = PtInRect(mouse, &r);
    // The first pass steps without waiting, so even a short click has an effect.
    if (!inside || first || TickCount() - lastStep >= kPictureStepTicks) {
      SInt32 h = shown;
      if (!inside) {
        h = a;
      } else if (d != 2 || wraps) {
        SInt64 m = 0;
        if (wraps) {
          // With 4 frames, stepping forward from 3 gives 4, which becomes 0; stepping back from 0
          // gives -1, which becomes 3.
          m = SInt64(shown) + direction;
          if (m >= d) m = 0;
          if (m < 0) m = d - 1;
        } else {
          // Without wrapping, the step starts from the shown frame when switching continues,
          // otherwise from the starting frame. With 4 frames and a start at 1, holding gives 2, 3,
          // 3 in the first case and stays at 2 in the second.
          m = ((options & kPictureKeepSwitching) != 0 ? SInt64(shown) : SInt64(a)) + direction;
          if (m >= d) m = d - 1;
          if (m < 0) m = 0;
        }
        h = SInt32(m);
      } else {
        // Two frames act as a toggle. The choice depends on the starting value, so holding the
        // button does not make it flicker.
        h = a == 0 ? 1 : 0;
      }
      if (h != shown) {
        shown = h;
        object->Invalidate(false);
      }
      if (inside) lastStep = TickCount();
      first = false;
    }
    // A keyboard press takes one step; the program does not hold its
    // process for the 3 ticks the frame shows.
    if (click == nullptr) {
      if (window != nullptr) QDFlushPortBuffer(GetWindowPort(window), nullptr);
      break;
    }
    if (!StillDownAt(window, &mouse)) break;
  }
  SInt32 compared = a;
  // With rollover, a press that starts and ends on frame 2 must still enter the branch below: the
  // comparison uses 1, so switching back is still reported.
  if ((options & kPictureRollover) != 0 && shown == 2) --compared;
  bool switchedBack = false;
  bool changed = false;
  if (shown != compared) {
    if ((options & kPictureSwitchBack) != 0) {
      // The resting frame is 2 with rollover and 0 without, limited to the last frame the button
      // has.
      shown = (options & kPictureRollover) != 0 ? 2 : 0;
      if (shown >= d) shown = d - 1;
      switchedBack = true;
      object->Invalidate(false);
    }
    // Switching back may land on the starting value. From 0 a press steps to 1 and returns to 0:
    // nothing is stored, yet the function returns true.
    if (shown != a) {
      object->SetLongValue(shown);
      changed = true;
    }
  }
  VariableObjectRecord::pictureHover::Set(record, 1);
  return changed || switchedBack;
}

// Updates the hover flag and, when the button is not hovered and has a step time, advances its
// value. Returns whether a redraw is needed.
bool AnimatePictureButton(VFormObject_PictureMenuButtonBase* object, const Rect& clip) {
  const VPictureButtonInfoBlock& block = object->Description();
  Handle record = object->GetObjectRecord();
  bool redraw = false;
  if ((block.options & kPictureRollover) != 0) {
    WindowRef window = FormObjectWindow(object);
    Point global{0, 0};
    GetGlobalMouse(&global);
    WindowRef under = nullptr;
    FindWindow(global, &under);
    // The window under the mouse: no other window of the program in front.
    const bool inWindow = window != nullptr && under == window;
    Point mouse = global;
    Rect content;
    if (window != nullptr && GetWindowBounds(window, kWindowContentRgn, &content) == noErr) {
      // Mouse and window bounds are global, while the button's rectangle is relative to the
      // window's content.
      mouse.h = SInt16(mouse.h - content.left);
      mouse.v = SInt16(mouse.v - content.top);
    }
    const Rect r = object->GetRectInWindow(-1);
    const UInt8 hover = inWindow && PtInRect(mouse, &r) ? 1 : 0;
    // The old flag must be read before the next line overwrites it, or entering and leaving would
    // go unnoticed.
    redraw = hover != VariableObjectRecord::pictureHover::Get(record);
    VariableObjectRecord::pictureHover::Set(record, hover);
  } else {
    VariableObjectRecord::pictureHover::Set(record, 0);
  }
  if (VariableObjectRecord::pictureHover::Get(record) != 0 || block.ticks <= 0) return redraw;
  const SInt32 count = PictureAnimationFrameCount(block);
  if (count <= 0) return redraw;
  const UInt32 now = TickCount();
  const UInt32 last = UInt32(VariableObjectRecord::pictureStepTime::Get(record));
  // Unsigned subtraction stays correct when the tick counter wraps. The comparison is strict: with
  // 10 ticks and a last step at 100, the next comes at 111.
  if (now - last <= UInt32(block.ticks)) return redraw;
  // The last frame is followed by 0. A remainder can be negative, so a negative value restarts at
  // 0 as well.
  const SInt64 next = (SInt64(object->GetLongValue()) + 1) % count;
  object->SetLongValue(SInt32(next < 0 ? 0 : next));
  VariableObjectRecord::pictureStepTime::Set(record, SInt32(now));
  // The value has advanced in either case; an empty clip just means that the step itself asks for
  // no redraw.
  return redraw || !EmptyRect(&clip);
}

Rect PictureMenuRect(const VPictureButtonInfoBlock& block, Point topLeft) {
  if (!HasUsableGrid(block)) return Rect{0, 0, 0, 0};
  const Rect picture = PictureBounds(reinterpret_cast<Handle>(block.picture));
  const SInt64 width =
      SInt64(picture.right) + 2 * SInt64(block.horizontalMargin) + kPictureMenuExtra;
  const SInt64 height =
      SInt64(picture.bottom) + 2 * SInt64(block.verticalMargin) + kPictureMenuExtra;
  return Rect{topLeft.v, topLeft.h, PinPictureCoordinate(topLeft.v + height),
              PinPictureCoordinate(topLeft.h + width)};
}

SInt16 FreePictureMenuId() {
  // The limit keeps the 16-bit id from overflowing.
  SInt16 id = kFirstPictureMenuId;
  while (id < 32767 && GetMenuHandle(id) != nullptr) ++id;
  return id;
}

// Shows the menu at the button and returns the chosen cell, or 0 for none. The value is not stored
// here; that is left to the caller.
SInt32 RunPictureMenu(VFormObject_PictureMenuButtonBase* object) {
  VPictureButtonInfoBlock& block = object->Description();
  if (!HasUsableGrid(block) || object->HasNoValue()) return 0;
  block.menuValue = SInt16(object->GetLongValue());
  const Rect local = object->GetRectInWindow(-1);
  Point topLeft{local.top, local.left};
  if (WindowRef window = FormObjectWindow(object)) {
    Rect content;
    if (GetWindowBounds(window, kWindowContentRgn, &content) == noErr) {
      topLeft.h = SInt16(topLeft.h + content.left);
      topLeft.v = SInt16(topLeft.v + content.top);
    }
  }
  Rect menuRect = PictureMenuRect(block, topLeft);
  const SInt16 width = SInt16(menuRect.right - menuRect.left);
  const SInt16 height = SInt16(menuRect.bottom - menuRect.top);
  // Kept on the screen: up by its height, then left by its width and back down.
  RgnHandle grey = GetGrayRgn();
  // Only the bottom right corner is tested. A menu 100 high at top 500 ends at 600; if that is off
  // the screen, it moves to 400 to 500.
  const Point corner{menuRect.bottom, menuRect.right};
  if (grey != nullptr && !PtInRgn(corner, grey)) {
    OffsetRect(&menuRect, 0, SInt16(-height));
    const Point moved{menuRect.bottom, menuRect.right};
    if (!PtInRgn(moved, grey)) OffsetRect(&menuRect, SInt16(-width), height);
  }
  ShownPictureMenu& shown = Shown();
  shown.block.parsed = block.parsed;
  shown.block.picture = block.picture;
  shown.block.mask = block.mask;
  shown.block.horizontalMargin = block.horizontalMargin;
  shown.block.verticalMargin = block.verticalMargin;
  shown.block.columns = block.columns;
  shown.block.rows = block.rows;
  shown.block.options = block.options;
  shown.block.menuValue = block.menuValue;
  shown.block.ticks = block.ticks;
  shown.highlighted = 0;
  const MenuDefSpec spec{kMenuDefProcPtr, PictureMenuDefinition};
  MenuRef menu = nullptr;
  const SInt16 id = FreePictureMenuId();
  if (CreateCustomMenu(&spec, id, 0, &menu) != noErr || menu == nullptr) return 0;
  const SInt32 answer =
      PopUpMenuSelect(menu, SInt16(menuRect.top + 2), SInt16(menuRect.left + 2), block.menuValue);
  DisposeMenu(menu);
  // The static copy outlives this call, so it lets go of the button's handles, but only after
  // DisposeMenu, since the definition measures the picture on every message.
  shown.block.picture = nullptr;
  shown.block.mask = nullptr;
  // The answer holds the menu id in the high word and the item in the low word: item 3 of menu
  // 2578 arrives as 168951811. Another id means nothing was chosen from this menu.
  if ((answer >> 16) != id) return 0;
  const SInt32 item = answer & 0xFFFF;
  return item >= 1 && item <= SInt64(block.columns) * block.rows ? item : 0;
}

}  // namespace forms
