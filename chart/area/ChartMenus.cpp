// The module's menus, the area menu bar and the routing of chosen items.
//
// Tracking. The bar is tracked while the button is down; each title that
// the mouse reaches pops its menu up, which asks the Responder (the daemon
// chooses nothing, so tracking ends at the release). A pop-up inserts the
// menu and its submenus under free menu ids for its duration, so the
// chosen id is mapped back to the module's index before anything runs.
//
// Routing. Handlers are selected by menu index from one table. Menus whose
// handlers are not built yet route to NoMenuHandler, which does nothing and
// answers 0, as the empty text-attribute menu's handler always does.
#include "chart/area/ChartMenus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "chart/area/ChartAreaClipboard.h"
#include "chart/area/ChartAreaDocuments.h"
#include "chart/area/ChartColourMenus.h"
#include "chart/base/ChartDevices.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/base/ChartModifierKeys.h"
#include "chart/base/ChartModuleResources.h"
#include "chart/base/ChartStrings.h"
#include "chart/base/ChartValue.h"
#include "chart/editor/ChartAreaPreparation.h"
#include "chart/editor/ChartAreaSettings.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartDeleteObjects.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartTextEditing.h"
#include "chart/editor/ChartUndoEdits.h"
#include "chart/engine/core/ChartRecord.h"
#include "framework/ui/PopUpMenus.h"
#include "framework/ui/ToolboxHelpers.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Resources.h"
#include "platform/TextUtils.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"
#include "platform/ui/Appearance.h"

namespace {

// The 'MSTL' words (chart/base/ChartGlobals.h).
enum : int { kBarHeight = 0, kMenuFont = 2, kMenuSize = 4, kTitleSpacing = 6, kBaseline = 8 };
// A single byte rather than a word, so it is read straight from menuStyle and not through
// StyleWord.
constexpr int kMenuFaceByte = 12;
constexpr SInt16 kLineMenuItems = 6;
constexpr SInt16 kColourMenuTextItems = 8;  // the classic colours and "Other..."
constexpr SInt16 kMaxMenuColours = 256;
// Only measured, never drawn from here: the mark column is as wide as the wider of this character
// and an M.
constexpr UInt16 kCheckMarkChar = 18;
// The host version from which a menu method is found by name and called
// with three long integers; older hosts execute a line of the language.
constexpr SInt16 kNamedMethodHostVersion = 1104;

// Set only while ChartPopUpAreaMenu has a pop-up open. ChartMenuArea hands it out, since a menu
// definition's parameters carry no area.
ChartArea* gMenuArea = nullptr;

// The offset counts bytes, and the word is stored big-endian. Without the globals the answer is 0,
// so the bar rectangle collapses to no height instead of reading through null.
SInt16 StyleWord(int at) {
  return gChartGlobals ? SInt16(platform::ReadBE16(gChartGlobals->menuStyle + at)) : SInt16(0);
}

// Indexes are 1-based and the slots 0-based. Nothing is checked here: callers make sure that the
// globals exist and the index is in range. The reference lets them replace the slot's menu.
MenuRef& MenuAt(SInt16 index) { return gChartGlobals->menus[index - 1]; }

bool ValidIndex(SInt16 index) { return index >= 1 && index <= kChartMenuCount; }

// A menu of the area's own record has an enabled item (and is enabled).
bool AreaMenuHasEnabledItem(const ChartArea* area, SInt16 index) {
  // Bit 0 stands for the menu and bit n for item n. A record of 9 (bits 0 and 3) passes; 1 fails
  // because no item is enabled, and 8 fails because the menu itself is off.
  const UInt32 bits = UInt32(area->menuStates[index].enabled);
  return (bits & 1u) != 0 && (bits & ~1u) != 0;
}

// A custom menu with `def` in place of a loaded one, keeping its title and
// the texts of its first `keepTexts` items. The old menu is released.
void ReplaceByCustomMenu(SInt16 index, MenuDefProcPtr def, SInt16 keepTexts) {
  MenuRef old = MenuAt(index);
  const MenuDefSpec spec{kMenuDefProcPtr, def};
  MenuRef made = nullptr;
  // On failure the slot still holds the old menu, which has not been touched yet, so the index
  // never ends up without a menu.
  if (CreateCustomMenu(&spec, MenuID(index), 0, &made) != noErr || made == nullptr) return;
  if (old != nullptr) {
    Str255 title = {0};
    GetMenuTitle(old, title);
    (void)SetMenuTitle(made, title);
    // The new menu has only the items its definition added on the init message, so the copy stops
    // at the shorter of the two menus as well as at keepTexts. With keepTexts 0 only the title is
    // carried over.
    const SInt16 count = SInt16(std::min<UInt16>(CountMenuItems(old), CountMenuItems(made)));
    for (SInt16 i = 1; i <= std::min(count, keepTexts); ++i) {
      Str255 text = {0};
      GetMenuItemText(old, MenuItemIndex(i), text);
      SetMenuItemText(made, MenuItemIndex(i), text);
    }
    ReleaseMenu(old);
  }
  MenuAt(index) = made;
}

// The font menu: the families' names, those beginning with "." or "%" left
// out, sorted. Without memory for the names the menu stays as loaded.
void FillFontMenu(MenuRef menu) {
  std::vector<std::string> names;
  FMFontFamilyIterator it;
  if (FMCreateFontFamilyIterator(nullptr, nullptr, 0, &it) != noErr) return;
  FMFontFamily family = 0;
  while (FMGetNextFontFamily(&it, &family) == noErr) {
    Str255 name = {0};
    // Names are Pascal strings with the length in byte 0. Dropping empty names first means that
    // name[1] below is a real character.
    if (FMGetFontFamilyName(family, name) != noErr || name[0] == 0) continue;
    if (name[1] == '.' || name[1] == '%') continue;
    names.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
  }
  (void)FMDisposeFontFamilyIterator(&it);
  // std::unique drops only neighbouring duplicates, so the sort has to come first. The order is by
  // byte value, which puts capitals before small letters.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const std::string& n : names) {
    // The Pascal string is rebuilt with its length byte in front, capped at 255 so that it fits.
    // AppendMenuItemText takes the text literally, so punctuation in a family name is not read as
    // item formatting.
    Str255 text = {0};
    text[0] = UInt8(std::min<size_t>(n.size(), 255));
    std::memcpy(text + 1, n.data(), text[0]);
    (void)AppendMenuItemText(menu, text);
  }
}

// The colour menus for `colours`: the grid of the colour definition above
// 8 colours; the loaded text menus of the classic colours otherwise (a grid
// has no layout for so few).
void BuildColourMenus(SInt16 colours) {
  for (SInt16 index : {kChartTextColourMenu, kChartFillColourMenu, kChartPenColourMenu}) {
    if (colours > kColourMenuTextItems) {
      ReplaceByCustomMenu(index, &ColourMenuDefinition, 0);
    } else {
      // The replacement is loaded before the current menu is released. If the resource can't be
      // had, the slot keeps its menu and the loop moves on to the next one.
      MenuRef loaded = GetMenu(SInt16(kChartMenuResourceBase + index));
      if (loaded == nullptr) continue;
      if (MenuAt(index) != nullptr) ReleaseMenu(MenuAt(index));
      MenuAt(index) = loaded;
    }
    // The slot may now hold a different menu, whose width and height have not been worked out for
    // its items.
    CalcMenuSize(MenuAt(index));
  }
}

SInt16 NoMenuHandler(ChartAreaHandle, SInt16) { return 0; }

// The Edit commands work on the area itself, so the handle is dereferenced here; the File commands
// receive the handle.
SInt16 EditHandler(ChartAreaHandle area, SInt16 item) { return ChartEditMenuCommand(*area, item); }

SInt16 FileHandler(ChartAreaHandle area, SInt16 item) { return ChartFileMenuCommand(area, item); }

using MenuHandler = SInt16 (*)(ChartAreaHandle area, SInt16 item);
// By menu index (0 unused). Menus 13 and 14 reach their handler with the
// item plus 1000 (ChartAreaMenuCommand adds it).
constexpr MenuHandler kMenuRoutes[kChartMenuCount + 1] = {
    nullptr,
    NoMenuHandler,  // 1 Apple menu
    FileHandler,    // 2 File
    EditHandler,    // 3 Edit
    NoMenuHandler,  // 4 text attributes: its items only open submenus
    NoMenuHandler,  // 5 Chart
    NoMenuHandler,  // 6 fills and lines
    NoMenuHandler,  // 7 document
    NoMenuHandler,  // 8 font
    NoMenuHandler,  // 9 size
    NoMenuHandler,  // 10 style
    NoMenuHandler,  // 11 text colour
    NoMenuHandler,  // 12 alignment
    NoMenuHandler,  // 13 2-D chart types (Chart menu, item + 1000)
    NoMenuHandler,  // 14 3-D chart types (Chart menu, item + 1000)
    NoMenuHandler,  // 15 Axes
    NoMenuHandler,  // 16 Grid lines
    NoMenuHandler,  // 17 Titles
    NoMenuHandler,  // 18 display switches
    NoMenuHandler,  // 19 fill pattern
    NoMenuHandler,  // 20 fill colour
    NoMenuHandler,  // 21 pen pattern
    NoMenuHandler,  // 22 pen colour
    NoMenuHandler,  // 23 line width
    NoMenuHandler,  // 24 arrow heads
    NoMenuHandler,  // 25 arrange
};

// The modifier bits a menu method receives: 1 command, 2 shift, 4 option,
// 8 control.
SInt32 MenuMethodModifiers() {
  // The bits add up: shift and option together give 2 + 4 = 6, and no modifier gives 0.
  bool shift = false, option = false, command = false, control = false;
  ChartGetModifiers(&shift, &option, &command, &control);
  return (command ? 1 : 0) | (shift ? 2 : 0) | (option ? 4 : 0) | (control ? 8 : 0);
}

// Hands a choice to the host method named in the area, with three values: the area's reference,
// the command code and the modifier bits. The host version decides between a parameter block and a
// line of text; a method that can't be found, or a block that can't be made, ends the call
// silently.
void CallMenuMethod(ChartArea* area, SInt32 code) {
  const ConstStr255Param method = area->menuMethod;
  const SInt32 values[3] = {area->reference, code, MenuMethodModifiers()};
  if (gChartGlobals->hostVersion >= kNamedMethodHostVersion) {
    SInt32 number = 0;
    if (ChartFindMethod(method, &number) != noErr || number < 1) return;
    Handle params = nullptr;
    if (ChartNewMethodParams(3, &params) != noErr || params == nullptr) return;
    for (SInt16 i = 1; i <= 3; ++i) {
      // Parameters are numbered from 1 and the values from 0. The block is passed by address, and
      // each value's type is set along with its number.
      HostValueImage* value = ChartMethodParamValue(i, &params);
      value->type = 9;  // longint
      value->longint = values[i - 1];
    }
    (void)ChartCallMethod(number, params, 3);
    ChartDisposeHandle(&params);
    return;
  }
  // The longest line fits: a name of 255 characters, three numbers of up to 11 characters and four
  // punctuation marks make 292, plus the terminator. Code 2003 with shift held gives a line such
  // as Name(7;2003;2). The precision in the format is needed because the name has a length byte
  // and no terminator.
  char line[320];
  const int n = std::snprintf(line, sizeof line, "%.*s(%d;%d;%d)", int(method[0]),
                              reinterpret_cast<const char*>(method + 1), int(values[0]),
                              int(values[1]), int(values[2]));
  // snprintf returns the length the full text would have had, so it is limited to what the buffer
  // can hold.
  if (n > 0) (void)ChartHostExecuteFormula(line, std::min<SInt32>(n, SInt32(sizeof line) - 1));
}

// Draws six rows, each with a mark column, the text and, for items 2 to 5, a sample line at the
// right. The row height comes from the size message of ChartLineMenuDef, which must have run first
// and which measures in the same font, size and face as set here.
void DrawLineMenu(MenuRef menu, const Rect& bounds) {
  const SInt16 row = gChartGlobals->lineMenuRowHeight;
  TextFont(gChartGlobals->menuFont);
  TextSize(gChartGlobals->menuSize);
  TextFace(0);
  FontInfo info{};
  GetFontInfo(&info);
  // Item 0 stands for the menu as a whole. If the menu is off, or none of items 1 to 31 is on,
  // every row is dimmed below.
  const bool anyEnabled = (GetMenuEnabledMask(menu) & ~1u) != 0 && IsMenuItemEnabled(menu, 0);
  const SInt16 markWidth = std::max<SInt16>(CharWidth(char(kCheckMarkChar)), CharWidth('M'));
  for (SInt16 i = 1; i <= kLineMenuItems; ++i) {
    const SInt16 top = SInt16(bounds.top + (i - 1) * row);
    const SInt16 baseline = SInt16(top + info.ascent);
    UInt16 mark = 0;
    GetItemMark(menu, MenuItemIndex(i), &mark);
    if (mark != 0) {
      MoveTo(SInt16(bounds.left + 2), baseline);
      DrawChar(char(mark));
    }
    Str255 text = {0};
    GetMenuItemText(menu, MenuItemIndex(i), text);
    MoveTo(SInt16(bounds.left + 4 + markWidth), baseline);
    DrawString(text);
    // The sample is 40 pixels long and starts 50 from the right edge. The pen hangs below its
    // position, so half its thickness is taken off to centre it: in a row 12 high, item 4 with pen
    // 4 starts at top + 6 - 2 and covers 4 to 8.
    if (i >= 2 && i <= 5) {
      static constexpr SInt16 kPen[4] = {1, 2, 4, 6};
      const SInt16 pen = kPen[i - 2];
      const SInt16 left = SInt16(bounds.right - 44 - 6);
      const SInt16 mid = SInt16(top + row / 2 - pen / 2);
      PenSize(pen, pen);
      MoveTo(left, mid);
      LineTo(SInt16(left + 40), mid);
      PenNormal();
    }
    // Dimming comes after the row is drawn, because it works by clearing the pixels under a grey
    // pattern. PenNormal then keeps the pattern and mode out of the next row.
    if (!anyEnabled || !IsMenuItemEnabled(menu, MenuItemIndex(i))) {
      const Rect r{top, bounds.left, SInt16(top + row), bounds.right};
      Pattern grey;
      PenPat(GetQDGlobalsGray(&grey));
      PenMode(patBic);
      PaintRect(&r);
      PenNormal();
    }
  }
}

}  // namespace

ChartArea* ChartMenuArea() { return gMenuArea; }

// Loads all the menus or none, then replaces or fills those that need it. The font and size are
// set first because sizing the line menu already reads them through its definition.
OSErr ChartCreateMenus() {
  ChartGlobals* g = gChartGlobals;
  if (g == nullptr) return paramErr;
  g->appFont = GetAppFont();
  g->menuFont = g->appFont;
  g->menuSize = 9;
  for (SInt16 i = 1; i <= kChartMenuCount; ++i) {
    MenuAt(i) = GetMenu(SInt16(kChartMenuResourceBase + i));
    // One missing menu undoes the whole load. ChartDisposeMenus walks every slot, also those not
    // reached yet, so on entry each slot must hold null or a valid menu.
    if (MenuAt(i) == nullptr) {
      ChartDisposeMenus();
      return resNotFound;
    }
  }
  AppendResMenu(MenuAt(kChartAppleMenu), 'DRVR');
  FillFontMenu(MenuAt(kChartFontMenu));
  ReplaceByCustomMenu(kChartLineMenu, &ChartLineMenuDef, kLineMenuItems);
  CalcMenuSize(MenuAt(kChartLineMenu));
  // The pattern menus (19 and 21) keep their loaded items until their
  // grid definition is built.
  if (g->colorQD) {
    // ChartUpdateColorMenus returns early when the count equals the stored one. Clearing the
    // stored count first makes it build the menus; a wanted count of 0 leaves them as loaded.
    const SInt16 wanted = g->colorMenuColors;
    g->colorMenuColors = 0;
    ChartUpdateColorMenus(wanted);
  } else {
    // Without colour QuickDraw the last of the eight text items is switched off in each of the
    // three colour menus.
    for (SInt16 index : {kChartTextColourMenu, kChartFillColourMenu, kChartPenColourMenu})
      DisableMenuItem(MenuAt(index), kColourMenuTextItems);
  }
  // The masks are taken after the menus have been replaced, and before the two disabling calls at
  // the end, so those two are not part of the recorded state.
  for (SInt16 i = 1; i <= kChartMenuCount; ++i) {
    g->menuMasks[i - 1] = GetMenuEnabledMask(MenuAt(i));
    g->menuFlags[i - 1] = 0;
  }
  g->menuFlags[kChartColourMenu - 1] = 1;
  g->menuFlags[10 - 1] = 1;
  g->menuFlags[kChartViewMenu - 1] = 1;
  DisableMenuItem(MenuAt(kChartEditMenu), 1);
  // Item 0 addresses the whole menu, whereas the call before this one switches off a single item.
  DisableMenuItem(MenuAt(kChartDisabledMenu), 0);
  return noErr;
}

void ChartDisposeMenus() {
  if (gChartGlobals == nullptr) return;
  for (MenuRef& menu : gChartGlobals->menus) {
    if (menu != nullptr) ReleaseMenu(menu);
    // Clearing the slot makes a second call harmless and lets ChartCreateMenus fill the table
    // again.
    menu = nullptr;
  }
}

void ChartUpdateColorMenus(SInt16 colours) {
  ChartGlobals* g = gChartGlobals;
  if (g == nullptr) return;
  // The limit is applied before the comparison, so the stored count is the limited one: 300 is
  // kept as 256, and a second request for 300 changes nothing.
  colours = std::min(colours, kMaxMenuColours);
  if (colours == g->colorMenuColors) return;
  g->colorMenuColors = colours;
  BuildColourMenus(colours);
}

void ChartCalcMenuSize(ChartArea*, bool, MenuRef menu) {
  // Both definitions are our own routines, so there is nothing to load:
  // sizing is the menu's own message.
  CalcMenuSize(menu);
}

// The bar starts one pixel below the top of the area and spans its full width. With an area top of
// 100 and a style height of 20 it runs from 101 to 121. Drawing, hit testing and tracking share
// this rectangle, so they agree on where the bar is.
void ChartAreaMenuBarRect(const ChartArea* area, Rect* out) {
  const SInt16 top = SInt16(area->areaRect.top + 1);
  *out = Rect{top, area->areaRect.left, SInt16(top + StyleWord(kBarHeight)), area->areaRect.right};
}

// Draws the bar in the current port and puts the port's state back afterwards. It also measures
// the titles: the left and right edges stored here are what ChartAreaMenuTitleAt,
// ChartDrawAreaMenuTitle and the tracking work from, so the bar has to be drawn once before any of
// them is used.
void ChartDrawAreaMenuBar(ChartArea* area) {
  if (area == nullptr || gChartGlobals == nullptr) return;
  GrafPtr port = nullptr;
  GetPort(&port);
  PenState pen;
  GetPenState(&pen);
  const SInt16 font = GetPortTextFont(port), size = GetPortTextSize(port);
  const Style face = GetPortTextFace(port);
  const SInt16 mode = GetPortTextMode(port);
  RGBColor fore, back;
  GetForeColor(&fore);
  GetBackColor(&back);
  RgnHandle clip = NewRgn();
  GetClip(clip);

  Rect bar;
  ChartAreaMenuBarRect(area, &bar);
  Rect limited;
  // An area lower than the bar would otherwise be drawn over its bottom edge. ClipRect replaces
  // the port's clip, which is why that was saved above.
  SectRect(&bar, &area->areaRect, &limited);
  ClipRect(&limited);
  Rect background = bar;
  InsetRect(&background, 1, 0);
  (void)DrawThemeMenuBarBackground(&background, 0, 0);
  ForeColor(blackColor);
  MoveTo(bar.left, SInt16(bar.bottom - 1));
  LineTo(SInt16(bar.right - 1), SInt16(bar.bottom - 1));

  TextFont(StyleWord(kMenuFont));
  TextSize(StyleWord(kMenuSize));
  TextFace(gChartGlobals->menuStyle[kMenuFaceByte]);
  TextMode(srcOr);
  const SInt16 spacing = StyleWord(kTitleSpacing);
  const SInt16 baseline = SInt16(bar.bottom - 1 - StyleWord(kBaseline));
  MoveTo(SInt16(bar.left + 1), baseline);
  // Six titles stand for menus 2 to 7; menu 1 has no title in the area's bar. The pen's travel
  // gives each title's width, so the next title starts where the last one ended.
  for (SInt16 t = 1; t <= 6; ++t) {
    const SInt16 index = SInt16(t + 1);
    Point at;
    GetPen(&at);
    const SInt16 left = at.h;
    // Half the spacing goes before the text and the rest after it, so an odd value loses no pixel:
    // 13 becomes 6 and 7.
    Move(SInt16(spacing / 2), 0);
    Str255 title = {0};
    if (MenuAt(index) != nullptr) GetMenuTitle(MenuAt(index), title);
    DrawString(title);
    Move(SInt16(spacing - spacing / 2), 0);
    GetPen(&at);
    // Edges are kept relative to the bar's left side, so they stay valid when the area is moved
    // sideways.
    area->menuTitleRects[t - 1].left = SInt16(left - bar.left);
    area->menuTitleRects[t - 1].right = SInt16(at.h - bar.left);
    // The menus are shared through the globals, so the area's own record tells whether a title is
    // dimmed, and not the real menu.
    if (!AreaMenuHasEnabledItem(area, index)) {
      const Rect dim{bar.top, left, SInt16(bar.bottom - 2), at.h};
      Pattern grey;
      PenPat(GetQDGlobalsGray(&grey));
      PenMode(patBic);
      PaintRect(&dim);
      PenNormal();
      MoveTo(at.h, baseline);
    }
  }

  // SetClip copies the region into the port, so the temporary one can be disposed of at once.
  SetClip(clip);
  DisposeRgn(clip);
  RGBForeColor(&fore);
  RGBBackColor(&back);
  TextFont(font);
  TextSize(size);
  TextFace(face);
  TextMode(mode);
  SetPenState(&pen);
}

// Redraws one title, selected or normal, between the edges stored by ChartDrawAreaMenuBar. The
// clip is left to the caller, and the port keeps the bar's text settings and a black foreground
// afterwards.
void ChartDrawAreaMenuTitle(ChartArea* area, SInt16 title, bool on) {
  if (area == nullptr || title < 1 || title > 6 || gChartGlobals == nullptr) return;
  Rect bar;
  ChartAreaMenuBarRect(area, &bar);
  const Rect r{bar.top, SInt16(bar.left + area->menuTitleRects[title - 1].left),
               SInt16(bar.bottom - 1), SInt16(bar.left + area->menuTitleRects[title - 1].right)};
  const SInt16 index = SInt16(title + 1);
  const bool enabled = AreaMenuHasEnabledItem(area, index);
  const ThemeMenuState state = on        ? kThemeMenuSelected
                               : enabled ? kThemeMenuActive
                                         : kThemeMenuDisabled;
  const ThemeTextColor colour = on        ? kThemeTextColorMenuItemSelected
                                : enabled ? kThemeTextColorMenuItemActive
                                          : kThemeTextColorMenuItemDisabled;
  (void)DrawThemeMenuTitle(&bar, &r, state, 0, nullptr, 0);
  (void)SetThemeTextColor(colour, 32, true);
  TextFont(StyleWord(kMenuFont));
  TextSize(StyleWord(kMenuSize));
  TextFace(gChartGlobals->menuStyle[kMenuFaceByte]);
  TextMode(srcOr);
  MoveTo(SInt16(r.left + StyleWord(kTitleSpacing) / 2),
         SInt16(bar.bottom - 1 - StyleWord(kBaseline)));
  Str255 text = {0};
  if (MenuAt(index) != nullptr) GetMenuTitle(MenuAt(index), text);
  DrawString(text);
  ForeColor(blackColor);
}

// The bar counts as shown when its setting is on, the menus are loaded and the area's layout
// leaves room for it.
bool ChartAreaMenuBarShown(const ChartArea* area) {
  if (area == nullptr || gChartGlobals == nullptr || AreaSetting8(area, chartset::kMenuBar) == 0)
    return false;
  // One slot answers for the whole table, because ChartCreateMenus releases everything when a
  // single menu is missing.
  if (gChartGlobals->menus[kChartEditMenu - 1] == nullptr) return false;
  Rect bar;
  ChartAreaMenuBarRect(area, &bar);
  // A part that starts above the bar's bottom edge means the layout has no room for the bar. With
  // the bottom at 121, a content top of 121 is fine and 120 hides the bar; empty parts don't
  // count.
  for (const Rect* r : {&area->stripRect, &area->hRulerRect, &area->vRulerRect, &area->cornerRect,
                        &area->contentRect})
    if (!EmptyRect(r) && r->top < bar.bottom) return false;
  return true;
}

// Only the horizontal position is looked at, so callers first check that the point is in the bar.
// With left edges of 1, 40 and 75, an offset of 50 gives title 2; an offset before the first title
// or past the right edge of the sixth gives 0.
SInt16 ChartAreaMenuTitleAt(const ChartArea* area, Point where) {
  Rect bar;
  ChartAreaMenuBarRect(area, &bar);
  const SInt16 h = SInt16(where.h - bar.left);
  if (h > area->menuTitleRects[5].right) return 0;
  for (SInt16 t = 6; t >= 1; --t)
    if (h >= area->menuTitleRects[t - 1].left) return t;
  return 0;
}

// The bar is tested first, then the corner, and whatever remains counts as content. The point is
// not checked against the area's rectangle, so callers ask only about points that belong to the
// area.
SInt16 ChartAreaHitPart(const ChartArea* area, Point where) {
  if (area == nullptr) return kChartAreaPartNone;
  if (ChartAreaMenuBarShown(area)) {
    Rect bar;
    ChartAreaMenuBarRect(area, &bar);
    if (PtInRect(where, &bar)) {
      Rect zoom;
      ChartZoomBoxIconRect(bar, &zoom);
      // The zoom box lies within the bar, so its rectangle counts only when the area has one;
      // otherwise the same spot belongs to the bar.
      return area->hasZoomBox && PtInRect(where, &zoom) ? kChartAreaPartZoomBox
                                                        : kChartAreaPartMenuBar;
    }
  }
  if (area->hScrollBar != nullptr || area->vScrollBar != nullptr) {
    // The corner is a 13-pixel square that exists only beside a scroll bar. In an area with its
    // own window it answers no part, so that a click there isn't taken as growing the area.
    const Rect corner{SInt16(area->areaRect.bottom - 13), SInt16(area->areaRect.right - 13),
                      area->areaRect.bottom, area->areaRect.right};
    if (PtInRect(where, &corner)) return area->ownWindow ? kChartAreaPartNone : kChartAreaPartGrow;
  }
  return kChartAreaPartContent;
}

// Answers whether the click was used up here. A press in the bar is used up even when nothing is
// chosen; a click elsewhere, or one in an area that isn't editable, is left to the caller.
bool ChartAreaMouseDown(ChartAreaHandle handle, bool editable, Point where) {
  if (handle == nullptr || *handle == nullptr || gChartGlobals == nullptr) return false;
  ChartArea* area = *handle;
  if (!editable) return false;
  const SInt16 part = ChartAreaHitPart(area, where);
  switch (part) {
    case kChartAreaPartMenuBar: {
      RgnHandle clip = NewRgn();
      GetClip(clip);
      // Highlighting a title draws in the port, and the tracking sets no clip itself. The old clip
      // is back in place before the chosen command runs.
      ClipRect(&area->areaRect);
      const SInt32 chosen = ChartTrackAreaMenuBar(area);
      SetClip(clip);
      DisposeRgn(clip);
      if ((chosen >> 16) > 0) {
        // ChartAreaMenuCommand goes straight to the built-in handlers when this is 2, so with 3
        // the area's menu method, if it has one, receives the choice.
        gChartGlobals->commandSource = 3;
        (void)ChartAreaMenuCommand(handle, SInt16(chosen >> 16), SInt16(chosen & 0xFFFF));
      }
      return true;
    }
    case kChartAreaPartZoomBox: {
      // The box is a button: a release inside it asks for window mode.
      Rect bar, box;
      ChartAreaMenuBarRect(area, &bar);
      ChartZoomBoxIconRect(bar, &box);
      // If the button is already up, the loop never reads the mouse and the click point itself
      // decides.
      Point mouse = where;
      while (StillDown()) GetMouse(&mouse);
      if (PtInRect(mouse, &box)) area->enterWindowMode = 1;
      return true;
    }
    default: return false;
  }
}

// Follows the mouse until it reaches a title, runs that title's pop-up and returns the module's
// menu index in the high word and the item in the low word, or 0 for no choice.
SInt32 ChartTrackAreaMenuBar(ChartArea* area) {
  if (area == nullptr || gChartGlobals == nullptr) return 0;
  GetPort(&area->savedPort);
  // ChartInsertMenuTree takes an id other than 0 to mean that the menu is already inserted, so
  // leftovers would keep menus out of the tree.
  for (SInt16& id : area->menuTracking) id = 0;
  Rect bar;
  ChartAreaMenuBarRect(area, &bar);
  SInt32 answer = 0;
  // A position the mouse can't be expected to have, so the first look isn't skipped as unmoved.
  Point last{-32768, -32768};
  // One look at the mouse where the click was, then as long as the button
  // stays down.
  bool first = true;
  while (first || StillDown()) {
    first = false;
    Point mouse;
    GetMouse(&mouse);
    if (mouse.h == last.h && mouse.v == last.v) continue;
    last = mouse;
    if (!PtInRect(mouse, &bar)) continue;
    const SInt16 title = ChartAreaMenuTitleAt(area, mouse);
    if (title == 0) continue;
    const SInt16 index = SInt16(title + 1);
    ChartDrawAreaMenuTitle(area, title, true);
    // The menu hangs from the bar's bottom edge, one pixel in from the title's left.
    // PopUpMenuSelect wants screen coordinates, hence the conversion.
    Point corner{SInt16(bar.bottom), SInt16(bar.left + area->menuTitleRects[title - 1].left + 1)};
    LocalToGlobal(&corner);
    const SInt32 result = ChartPopUpAreaMenu(area, index, corner.h, corner.v, 0);
    // The result carries the temporary id, which ChartRemoveMenuTree takes away from the menu. The
    // mapping must therefore come before the removal.
    const SInt16 chosen = ChartMenuIndexFromId(area, MenuID(result >> 16));
    ChartRemoveMenuTree(area, index);
    ChartDrawAreaMenuTitle(area, title, false);
    // Item 4 of menu 3 is packed as 3 * 65536 + 4 = 196612.
    if (chosen > 0 && (result & 0xFFFF) != 0) answer = SInt32(chosen) << 16 | (result & 0xFFFF);
    // The pop-up asked the Responder for the whole press: its answer, even
    // nothing, ends the tracking.
    break;
  }
  return answer;
}

// Inserts the menu tree and runs the pop-up, but leaves the tree inserted. The caller first maps
// the id in the result's high word with ChartMenuIndexFromId and then calls ChartRemoveMenuTree.
SInt32 ChartPopUpAreaMenu(ChartArea* area, SInt16 menu, SInt16 left, SInt16 top, SInt16 item) {
  if (area == nullptr || gChartGlobals == nullptr || !ValidIndex(menu) || !MenuAt(menu)) return 0;
  ChartInsertMenuTree(area, menu);
  // The custom definitions read their font from 'MDEF' 256 while it is up.
  Handle def = GetResource('MDEF', kChartMenuDefID);
  UInt16 savedSize = 0, savedFont = 0;
  // The two words patched below lie at bytes 12 and 14, so the resource needs at least 16 bytes. A
  // missing or shorter one is left alone and the pop-up still runs.
  const bool patch = def != nullptr && *def != nullptr && GetHandleSize(def) >= 16;
  if (patch) {
    auto* bytes = reinterpret_cast<UInt8*>(*def);
    savedSize = platform::ReadBE16(bytes + 12);
    savedFont = platform::ReadBE16(bytes + 14);
    platform::WriteBE16(bytes + 12, 9);
    platform::WriteBE16(bytes + 14, UInt16(gChartGlobals->appFont));
  }
  SInt16 oldFont = 0;
  UInt16 oldSize = 0;
  (void)GetMenuFont(MenuAt(menu), &oldFont, &oldSize);
  SetMenuTreeFont(MenuAt(menu), StyleWord(kMenuFont), StyleWord(kMenuSize));
  // The previous area is kept and put back, so that a pop-up opened inside another leaves the
  // outer one's area in place.
  ChartArea* outer = gMenuArea;
  gMenuArea = area;
  // PopUpMenuSelect takes the top before the left, the other way round from this method's own
  // parameters.
  const SInt32 result = PopUpMenuSelect(MenuAt(menu), SInt16(top + 5), left, item);
  gMenuArea = outer;
  SetMenuTreeFont(MenuAt(menu), oldFont, SInt16(oldSize));
  if (patch) {
    // The handle is dereferenced afresh, since its block may have moved while the menu was up.
    auto* bytes = reinterpret_cast<UInt8*>(*def);
    platform::WriteBE16(bytes + 12, savedSize);
    platform::WriteBE16(bytes + 14, savedFont);
  }
  return result;
}

// Gives the menu a free id, inserts it and does the same for each submenu its items open.
// ChartRemoveMenuTree undoes all of it.
void ChartInsertMenuTree(ChartArea* area, SInt16 menu) {
  if (area == nullptr || !ValidIndex(menu) || MenuAt(menu) == nullptr) return;
  if (area->menuTracking[menu] != 0) return;  // already in the tree
  MenuRef m = MenuAt(menu);
  const SInt16 id = ChartFreeMenuID(area);
  // Recorded before the submenus are visited, so a menu that is reached again on the way down is
  // found to be in the tree and the recursion ends.
  area->menuTracking[menu] = id;
  SetMenuID(m, id);
  // The position -1 makes the menu available to pop-ups and submenu items without giving it a
  // title in the menu bar.
  InsertMenu(m, -1);
  if (menu == kChartFontMenu) return;
  const UInt16 count = CountMenuItems(m);
  for (UInt16 i = 1; i <= count; ++i) {
    UInt16 cmd = 0, mark = 0;
    GetItemCmd(m, i, &cmd);
    if (cmd != kChartSubmenuCmd) continue;
    GetItemMark(m, i, &mark);
    // An item that opens a submenu names it in its mark. At rest that is the module's menu index;
    // while the tree is inserted it has to be the submenu's temporary id.
    const SInt16 sub = SInt16(mark);
    if (!ValidIndex(sub) || sub == menu) continue;
    ChartInsertMenuTree(area, sub);
    if (area->menuTracking[sub] != 0) SetItemMark(m, i, UInt16(area->menuTracking[sub]));
  }
}

// The reverse of ChartInsertMenuTree: ids and marks go back to the module's indexes, so that the
// next insertion can read them again.
void ChartRemoveMenuTree(ChartArea* area, SInt16 menu) {
  if (area == nullptr || !ValidIndex(menu) || MenuAt(menu) == nullptr) return;
  if (area->menuTracking[menu] == 0) return;
  MenuRef m = MenuAt(menu);
  // DeleteMenu finds the menu by its id, so it must run while the temporary id is still in force.
  DeleteMenu(area->menuTracking[menu]);
  area->menuTracking[menu] = 0;
  SetMenuID(m, menu);
  if (menu == kChartFontMenu) return;
  const UInt16 count = CountMenuItems(m);
  for (UInt16 i = 1; i <= count; ++i) {
    UInt16 cmd = 0, mark = 0;
    GetItemCmd(m, i, &cmd);
    if (cmd != kChartSubmenuCmd) continue;
    GetItemMark(m, i, &mark);
    // The mark still holds the temporary id. It is looked up before the recursion, which gives the
    // submenu its index back as id and would make the lookup fail.
    const SInt16 sub = ChartMenuIndexFromId(area, MenuID(mark));
    if (sub == 0) continue;
    ChartRemoveMenuTree(area, sub);
    SetItemMark(m, i, UInt16(sub));
  }
}

// Compares with the ids the menus have at this moment, so the answer is right for temporary ids
// only while the tree is inserted. An unknown id and id 0 both give 0.
SInt16 ChartMenuIndexFromId(const ChartArea*, MenuID id) {
  if (gChartGlobals == nullptr || id == 0) return 0;
  for (SInt16 i = 1; i <= kChartMenuCount; ++i)
    if (MenuAt(i) != nullptr && GetMenuID(MenuAt(i)) == id) return i;
  return 0;
}

// Turns a menu and item into the number a menu method receives. Where no special case applies, the
// menu less one gives the thousands: item 3 of menu 9 is 8003.
SInt32 ChartMenuCommandCode(ChartArea* area, SInt16 menu, SInt16 item, SInt32 fallback) {
  switch (menu) {
    case kChartAppleMenu: return 50000 + item;
    case kChartFileMenu: {
      // Indexed by item, with entry 0 unused. Item 3 gives 1013 and item 4 gives 1003, so the
      // codes don't follow the item order; items 9 and 13 have no code and give the fallback.
      static constexpr SInt32 kFile[15] = {0,    1001, 1002, 1013, 1003, 1004, 1015, 1014,
                                           1006, 0,    1008, 1009, 1010, 0,    1012};
      return item >= 1 && item <= 14 && kFile[item] != 0 ? kFile[item] : fallback;
    }
    case 5:
      switch (item) {
        case 1: return 4001;
        case 5: return 4006;
        case 6: {
          // The area's first selected object decides.
          Handle list = area ? ChartSelectionList(area) : nullptr;
          Handle object = list != nullptr ? ObjectArrayAt(list, 0) : nullptr;
          // No selection, a first object that isn't a chart, or a chart without data gives 0 and
          // not the fallback.
          if (object == nullptr || ObjectKind(object) != kChartGraphObject) return 0;
          auto chart = reinterpret_cast<ChartRecordHandle>(ObjectData(object));
          if (chart == nullptr) return 0;
          return ChartIs2D(chart) ? 4008 : 4012;
        }
        case 8: return 4017;
        case 9: return 4010;
        case 11: return 4014;
        default: return fallback;
      }
    default: return SInt32(menu - 1) * 1000 + item;
  }
}

// Runs a chosen item either through the built-in table or through the area's menu method, never
// both. It answers 3 for a bad index or area, the handler's own answer from the table, and 0 after
// a menu method.
SInt16 ChartAreaMenuCommand(ChartAreaHandle handle, SInt16 menu, SInt16 item) {
  if (!ValidIndex(menu)) return 3;
  if (handle == nullptr || *handle == nullptr || gChartGlobals == nullptr) return 3;
  ChartArea* area = *handle;
  SInt16 answer = 0;
  if (gChartGlobals->commandSource == 2 || area->menuMethod[0] == 0) {
    // Item 4 of a chart type menu reaches its handler as 1004. A menu method gets its code from
    // the plain item instead.
    const SInt16 passed =
        menu == kChartChartTypeMenu2D || menu == kChartChartTypeMenu3D ? SInt16(item + 1000) : item;
    answer = kMenuRoutes[menu](handle, passed);
  } else {
    CallMenuMethod(area, ChartMenuCommandCode(area, menu, item, 0));
  }
  // In window mode the choice may have come from the real menu bar, whose title stays highlighted
  // until it is told otherwise.
  if (area->mode == kChartAreaWindowMode) HiliteMenu(0);
  return answer;
}

// Takes a result whose high word is the menu's current id and runs the item. True means the
// command answered 0; a menu that isn't the module's, a null area and a failed command all give
// false.
bool ChartMenuChoice(ChartAreaHandle handle, SInt32 result) {
  ChartArea* area = handle != nullptr ? *handle : nullptr;
  const SInt16 index = ChartMenuIndexFromId(area, MenuID(result >> 16));
  if (index == 0) return false;
  return ChartAreaMenuCommand(handle, index, SInt16(result & 0xFFFF)) == 0;
}

// True means that the key belongs to one of the module's items, even if that item is disabled;
// menu and item then stay 0. Callers have to look at both to tell a usable key from one that is
// merely taken.
bool ChartFindMenuKey(const ChartArea* area, UInt16 ch, SInt16* menu, SInt16* item) {
  *menu = 0;
  *item = 0;
  if (gChartGlobals == nullptr) return false;
  const UInt8 wanted = ChartUpperChar(UInt8(ch));
  for (SInt16 m = 1; m <= kChartMenuCount; ++m) {
    MenuRef ref = MenuAt(m);
    if (ref == nullptr) continue;
    const UInt16 count = CountMenuItems(ref);
    for (UInt16 i = 1; i <= count; ++i) {
      UInt16 cmd = 0;
      GetItemCmd(ref, i, &cmd);
      if (cmd == 0 || cmd == kChartSubmenuCmd) continue;
      if (ChartUpperChar(UInt8(cmd)) != wanted) continue;
      // The area's own record says what is enabled for it; the real menu
      // holds items past 31.
      const UInt32 bits = UInt32(area ? area->menuStates[m].enabled : -1);
      const bool menuOn = (bits & 1u) != 0 && IsMenuItemEnabled(ref, 0);
      // The record has 32 bits, with bit 0 for the menu, so it covers items 1 to 31. Shifting by
      // 32 or more would be undefined, so later items are asked of the real menu. Without an area
      // all bits are set and the real menu alone decides.
      const bool itemOn = i < 32 ? (bits >> i & 1u) != 0 : IsMenuItemEnabled(ref, i);
      if (menuOn && itemOn && IsMenuItemEnabled(ref, i)) {
        *menu = m;
        *item = SInt16(i);
      }
      // The first item with the key settles the search; later items with the same key are not
      // considered, even when this one is disabled.
      return true;
    }
  }
  return false;
}

// Switches the key equivalents to capitals for window mode and to small letters otherwise.
// ChartFindMenuKey ignores case, so it finds them either way.
void ChartSetMenuKeysCase(ChartArea*, bool windowMode) {
  if (gChartGlobals == nullptr) return;
  for (MenuRef ref : gChartGlobals->menus) {
    if (ref == nullptr) continue;
    const UInt16 count = CountMenuItems(ref);
    for (UInt16 i = 1; i <= count; ++i) {
      UInt16 cmd = 0;
      GetItemCmd(ref, i, &cmd);
      // In an item that opens a submenu this field is a marker and not a key, so changing its case
      // would break the link.
      if (cmd == 0 || cmd == kChartSubmenuCmd) continue;
      if (windowMode)
        cmd = ChartUpperChar(UInt8(cmd));
      else if (cmd >= 'A' && cmd <= 'Z')
        cmd = UInt16(cmd - 'A' + 'a');
      SetItemCmd(ref, i, cmd);
    }
  }
}

void ChartInstallMenuBar(ChartArea* area) {
  if (area == nullptr || gChartGlobals == nullptr) return;
  // The bar is emptied first, because the loop adds all the module's menus again.
  ClearMenuBar();
  for (SInt16 i = 1; i <= kChartMenuCount; ++i) {
    if (MenuAt(i) == nullptr) continue;
    // Position 0 appends to the visible bar and -1 adds to the submenus, so menu 7 is the last
    // with a title and menu 8 the first without.
    InsertMenu(MenuAt(i), i <= 7 ? 0 : -1);
    ChartCalcMenuSize(area, false, MenuAt(i));
  }
  DrawMenuBar();
}

// Runs an Edit item on the open text if there is one, and otherwise on the objects. Items without
// a case do nothing and answer 0.
SInt16 ChartEditMenuCommand(ChartArea* area, SInt16 item) {
  if (area == nullptr) return 0;
  const bool text = area->textEdit != nullptr;
  SInt16 err = 0;
  switch (item) {
    case 1: UndoLastEdit(area); break;
    case 3:
    // Holding the option key turns withData off for cut and copy of objects.
    case 4: err = ChartClipboardCommand(area, item, !ChartOptionKeyDown()); break;
    case 5: err = ChartPasteCommand(area); break;
    case 6:
      if (text) {
        MarkAreaDirty(area);
        DeleteInText(area, 0);
      } else {
        ClearObjects(area);
      }
      break;
    case 7: err = ChartDuplicateSelection(area); break;
    case 9:
      if (!text) SelectAll(area);
      break;
    case 11:
      // The preferences form is not built yet: the answer of a cancelled
      // dialog.
      err = 20;
      break;
    default: break;
  }
  // The flag is set whatever the command answered, so also when item 11 gives 20.
  if (item == 1 || item == 3 || item == 6 || item == 9 || item == 11) area->menusChanged = 1;
  return err;
}

// Item 3 cuts, 4 copies and any other value pastes. While text is being edited the text commands
// are used, withData plays no part and the answer is 0; otherwise the object command's own answer
// is passed on.
SInt16 ChartClipboardCommand(ChartArea* area, SInt16 item, bool withData) {
  if (area == nullptr) return 0;
  if (area->textEdit != nullptr) {
    if (item == 3)
      CutText(area);
    else if (item == 4)
      CopyText(area);
    else
      PasteText(area);
    return 0;
  }
  if (item == 3) return CutObjects(area, withData);
  if (item == 4) return CopyObjects(area, withData);
  return PasteObjects(area);
}

SInt16 ChartPasteCommand(ChartArea* area) { return ChartClipboardCommand(area, 5, true); }

void ChartDeleteSelection(ChartArea* area, bool) {
  if (area == nullptr) return;
  if (area->textEdit != nullptr) {
    MarkAreaDirty(area);
    DeleteInText(area, 8);
  } else {
    ClearObjects(area);
  }
  area->menusChanged = 1;
}

// The definition of the line width menu. The size message stores the row height in the globals,
// and drawing, finding and highlighting all divide the menu by it, so sizing has to come first.
void ChartLineMenuDef(SInt16 message, MenuRef menu, Rect* menuRect, Point hitPt,
                      SInt16* whichItem) {
  ChartGlobals* g = gChartGlobals;
  if (g == nullptr) return;
  switch (message) {
    case kMenuDrawMsg:
      if (menuRect != nullptr) DrawLineMenu(menu, *menuRect);
      break;
    case kMenuSizeMsg: {
      GrafPtr port = nullptr;
      // Measuring needs the menu's font in the current port, so the port's own font, size and face
      // are noted here and put back at the end.
      GetPort(&port);
      const SInt16 font = GetPortTextFont(port), size = GetPortTextSize(port);
      const Style face = GetPortTextFace(port);
      TextFont(g->menuFont);
      TextSize(g->menuSize);
      TextFace(0);
      FontInfo info{};
      GetFontInfo(&info);
      // An ascent of 9, a descent of 2 and a leading of 1 give rows of 12, and six rows make a
      // menu 72 high.
      g->lineMenuRowHeight = SInt16(info.ascent + info.descent + info.leading);
      SInt16 widest = 0;
      for (SInt16 i = 1; i <= std::min<SInt16>(kLineMenuItems, SInt16(CountMenuItems(menu))); ++i) {
        Str255 text = {0};
        GetMenuItemText(menu, MenuItemIndex(i), text);
        // Items 2 to 5 need 44 more pixels for the sample line that DrawLineMenu puts beside their
        // text.
        const SInt16 w = SInt16(StringWidth(text) + (i >= 2 && i <= 5 ? 44 : 0));
        widest = std::max(widest, w);
      }
      const SInt16 mark = std::max<SInt16>(CharWidth(char(kCheckMarkChar)), CharWidth('M'));
      SetMenuWidth(menu, SInt16(widest + mark + 14));
      SetMenuHeight(menu, SInt16(kLineMenuItems * g->lineMenuRowHeight));
      TextFont(font);
      TextSize(size);
      TextFace(face);
      break;
    }
    case kMenuPopUpMsg:
      // For this message the point's coordinates are exchanged: h holds the top and v the left.
      // With h 200, v 40 and a menu 72 high and 120 wide, the rectangle is 200, 40, 272, 160.
      if (menuRect != nullptr)
        *menuRect = Rect{hitPt.h, hitPt.v, SInt16(hitPt.h + GetMenuHeight(menu)),
                         SInt16(hitPt.v + GetMenuWidth(menu))};
      break;
    case kMenuInitMsg: {
      // A one-character Pascal string holding a space. The six items only need to exist here;
      // ReplaceByCustomMenu gives them their texts afterwards.
      const Str255 empty = {1, ' '};
      for (SInt16 i = 0; i < kLineMenuItems; ++i) (void)AppendMenuItemText(menu, empty);
      break;
    }
    case kMenuFindItemMsg: {
      if (whichItem == nullptr || menuRect == nullptr) break;
      // For this message the last parameter points to a tracking record and not to an item number.
      auto* tracking = reinterpret_cast<MenuTrackingData*>(whichItem);
      SInt16 item = 0;
      if (PtInRect(hitPt, menuRect) && g->lineMenuRowHeight > 0) {
        // With the menu's top at 100 and rows of 12, a mouse at 125 gives 25 / 12 + 1 = item 3.
        // The test above keeps a row height of 0 out of the division; a disabled item counts as
        // none.
        item = SInt16((hitPt.v - menuRect->top) / g->lineMenuRowHeight + 1);
        if (item > kLineMenuItems || !IsMenuItemEnabled(menu, MenuItemIndex(item))) item = 0;
      }
      tracking->itemUnderMouse = MenuItemIndex(item);
      tracking->itemSelected = MenuItemIndex(item);
      break;
    }
    case kMenuHiliteItemMsg: {
      if (whichItem == nullptr || menuRect == nullptr) break;
      const auto* hilite = reinterpret_cast<const HiliteMenuItemData*>(whichItem);
      // Inverting a row a second time restores it, so the same step clears the previous item and
      // highlights the new one. Item 0 means that there is none.
      for (MenuItemIndex item : {hilite->previousItem, hilite->newItem}) {
        if (item == 0) continue;
        const SInt16 top = SInt16(menuRect->top + (item - 1) * g->lineMenuRowHeight);
        const Rect row{top, menuRect->left, SInt16(top + g->lineMenuRowHeight), menuRect->right};
        InvertRect(&row);
      }
      break;
    }
    default: break;
  }
}
