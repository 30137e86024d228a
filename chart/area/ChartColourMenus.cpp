// The colour grid is computed from the count the menus were built for
// (colorMenuColors) each time it is needed rather than kept beside it, so
// the two can never disagree. The remembered item of each colour menu is
// the menu's mark word in the area's menu state (the colour menus are not
// flag menus, so the word holds one item number).
#include "chart/area/ChartColourMenus.h"

#include <algorithm>

#include "chart/area/ChartMenus.h"
#include "chart/base/ChartDrawingState.h"
#include "chart/editor/ChartAreaPreparation.h"
#include "chart/editor/ChartAreaSettings.h"
#include "chart/editor/ChartObject.h"
#include "platform/draw/Palettes.h"
#include "platform/draw/QuickDraw.h"

namespace {

bool IsColourMenu(SInt16 menu) {
  return menu == kChartTextColourMenu || menu == kChartFillColourMenu ||
         menu == kChartPenColourMenu;
}

// The module's menu index of a menu record; 0 when it is none of the 25.
SInt16 IndexOfMenu(MenuRef menu) {
  if (gChartGlobals == nullptr || menu == nullptr) return 0;
  // Menu indices count from 1 while the array counts from 0, so menu 11 stands at menus[10].
  for (SInt16 i = 1; i <= kChartMenuCount; ++i)
    if (gChartGlobals->menus[i - 1] == menu) return i;
  return 0;
}

SInt16 MenuColours() { return gChartGlobals ? gChartGlobals->colorMenuColors : SInt16(0); }

// The selection's members when something is selected; nil otherwise.
Handle SelectedMembers(ChartArea* area) {
  Handle list = ChartSelectionList(area);
  // An empty list is treated like a missing one, so the callers below fall back to the area's
  // defaults in both cases.
  return list != nullptr && ObjectArrayCount(list) > 0 ? list : nullptr;
}

void FrameOutside(const Rect& cell, SInt16 by) {
  Rect frame = cell;
  // A negative inset enlarges the rectangle. FrameRect draws inside its rectangle, so a distance
  // of 3 with a pen of 2 leaves one pixel free around the cell.
  InsetRect(&frame, SInt16(-by), SInt16(-by));
  FrameRect(&frame);
}

}  // namespace

ChartColourGrid ChartColourGridFor(SInt16 colours) {
  // The values are columns, rows, horizontal and vertical gap, left and top margin, cell width and
  // cell height.
  if (colours == 16) return ChartColourGrid{2, 8, 4, 4, 6, 6, 30, 15};
  if (colours == 256) return ChartColourGrid{16, 16, 2, 2, 4, 4, 8, 8};
  return ChartColourGrid{};
}

SInt16 ChartColourGridWidth(const ChartColourGrid& g) {
  if (g.columns == 0) return 0;
  // One gap fewer than there are columns, and the margin on both sides. For 16 colours: 1 * 4 + 2
  // * 30 + 2 * 6 = 76.
  return SInt16((g.columns - 1) * g.hGap + g.columns * g.cellWidth + 2 * g.leftMargin);
}

SInt16 ChartColourGridHeight(const ChartColourGrid& g) {
  if (g.rows == 0) return 0;
  // For 16 colours: 4 * 7 + 8 * 15 + 2 * 6 = 160. The 256-colour grid comes out square, 166 by
  // 166.
  return SInt16(g.vGap * (g.rows - 1) + g.rows * g.cellHeight + 2 * g.topMargin);
}

Rect ChartColourCellRect(const ChartColourGrid& g, const Rect& menuRect, SInt16 item) {
  if (g.columns == 0 || item < 1) return Rect{0, 0, 0, 0};
  // Items fill a row before the next one starts. In the 16-colour grid item 4 has row 1 and column
  // 1, so in a menu at 0, 0 its top is 6 + 19 = 25 and its left 6 + 34 = 40. The item must not
  // exceed the number of cells, as no upper limit is applied here.
  const SInt16 row = SInt16((item - 1) / g.columns);
  const SInt16 column = SInt16((item - 1) % g.columns);
  const SInt16 top = SInt16(menuRect.top + g.topMargin + row * (g.cellHeight + g.vGap));
  const SInt16 left = SInt16(menuRect.left + g.leftMargin + column * (g.hGap + g.cellWidth));
  return Rect{top, left, SInt16(top + g.cellHeight), SInt16(left + g.cellWidth)};
}

void SizeColourMenu(MenuRef menu) {
  const ChartColourGrid grid = ChartColourGridFor(MenuColours());
  SetMenuWidth(menu, ChartColourGridWidth(grid));
  SetMenuHeight(menu, ChartColourGridHeight(grid));
}

void DrawColourMenu(ChartArea* area, SInt16 markedItem, const Rect& menuRect) {
  if (area == nullptr) return;
  const SInt16 colours = MenuColours();
  const ChartColourGrid grid = ChartColourGridFor(colours);
  if (grid.columns == 0) return;
  PaletteHandle palette = gChartGlobals ? gChartGlobals->palette : nullptr;
  const SInt16 entries = palette ? CountPaletteEntries(palette) : SInt16(0);
  // PaintRect uses the pen's pattern and mode, so leftovers from earlier drawing would show in the
  // cells.
  PenNormal();
  for (SInt16 item = 1; item <= colours; ++item) {
    if (item - 1 < entries) {
      RGBColor colour{};
      // Items count from 1 and palette entries from 0: item 1 shows entry 0.
      GetEntryColor(palette, SInt16(item - 1), &colour);
      ChartForeColorRGB(colour);
    } else {
      ChartForeBlack();
    }
    const Rect cell = ChartColourCellRect(grid, menuRect, item);
    PaintRect(&cell);
  }
  ChartForeBlack();
  // The frame is drawn after the cells because it may reach over them: in the 256-colour grid the
  // gap is 2 pixels and the frame lies 3 outside, so neighbours painted later would cover part of
  // it.
  if (markedItem > 0 && markedItem <= colours) {
    PenSize(2, 2);
    FrameOutside(ChartColourCellRect(grid, menuRect, markedItem), 3);
    PenNormal();
  }
}

SInt16 ColourItemAt(Point where, const Rect& menuRect) {
  const SInt16 colours = MenuColours();
  const ChartColourGrid g = ChartColourGridFor(colours);
  if (g.columns == 0) return 0;
  // A point in the margin gives a negative distance, which is raised to 0 and so falls in the
  // first column.
  const SInt32 x = std::max<SInt32>(0, where.h - menuRect.left - g.leftMargin);
  const SInt32 y = std::max<SInt32>(0, where.v - menuRect.top - g.topMargin);
  // A gap counts with the cell before it. In the 16-colour grid a point 39 right of the first
  // cell's left edge gives 39 / 34 + 1 = column 2; one at 31, in the gap, still gives column 1.
  const SInt32 column = std::min<SInt32>(x / (g.hGap + g.cellWidth) + 1, g.columns);
  const SInt32 row = std::min<SInt32>(y / (g.cellHeight + g.vGap) + 1, g.rows);
  // With column 2 and row 2 of the 16-colour grid this is 2 + 2 * 1 = item 4, the reverse of
  // ChartColourCellRect.
  return SInt16(std::min<SInt32>(column + g.columns * (row - 1), colours));
}

void ColourMenuDefinition(SInt16 message, MenuRef menu, Rect* menuRect, Point hitPt,
                          SInt16* whichItem) {
  switch (message) {
    case kMenuDrawMsg:
      if (menuRect != nullptr) {
        ChartArea* area = ChartMenuArea();
        // A menu that is not one of the module's has index 0, for which the mark is 0 and no cell
        // is framed.
        DrawColourMenu(area, ChartColourMenuMark(area, IndexOfMenu(menu)), *menuRect);
      }
      break;
    case kMenuSizeMsg: SizeColourMenu(menu); break;
    case kMenuPopUpMsg:
      // The placement point comes with the top in h and the left in v.
      if (menuRect != nullptr)
        *menuRect = Rect{hitPt.h, hitPt.v, SInt16(hitPt.h + 122), SInt16(hitPt.v + 212)};
      break;
    case kMenuInitMsg: {
      const Str255 empty = {1, ' '};
      // The menu gets 256 one-space items, enough for the larger grid, whatever the current count
      // of colours. The text is not shown, since the draw message paints cells instead.
      for (int i = 0; i < 256; ++i) (void)AppendMenuItemText(menu, empty);
      break;
    }
    case kMenuFindItemMsg: {
      if (whichItem == nullptr || menuRect == nullptr) break;
      // For this message whichItem points to a MenuTrackingData record, and for the hilite message
      // to a HiliteMenuItemData record, not to an item number.
      auto* tracking = reinterpret_cast<MenuTrackingData*>(whichItem);
      // ColourItemAt moves outside points to the nearest cell, so the test against the menu's
      // rectangle has to come first for the mouse to select nothing outside.
      const SInt16 item = PtInRect(hitPt, menuRect) ? ColourItemAt(hitPt, *menuRect) : SInt16(0);
      tracking->itemUnderMouse = MenuItemIndex(item);
      tracking->itemSelected = MenuItemIndex(item);
      break;
    }
    case kMenuHiliteItemMsg: {
      if (whichItem == nullptr || menuRect == nullptr) break;
      const auto* hilite = reinterpret_cast<const HiliteMenuItemData*>(whichItem);
      const ChartColourGrid grid = ChartColourGridFor(MenuColours());
      PenNormal();
      PenMode(patXor);
      // Inverting the old item's frame a second time erases it, and inverting the new one shows
      // it. Item 0 stands for no item and has no cell.
      for (MenuItemIndex item : {hilite->previousItem, hilite->newItem})
        if (item != 0) FrameOutside(ChartColourCellRect(grid, *menuRect, SInt16(item)), 2);
      // Left in inverting mode, the pen would spoil whatever is drawn next in this port.
      PenMode(patCopy);
      break;
    }
    default: break;
  }
}

SInt16 ChartColourMenuMark(const ChartArea* area, SInt16 menu) {
  if (area == nullptr || !IsColourMenu(menu)) return 0;
  // menuStates is indexed by the menu number itself, unlike the menus array with its offset of 1.
  return SInt16(area->menuStates[menu].spare);
}

void SetChartColourMenuMark(ChartArea* area, SInt16 menu, SInt16 item) {
  if (area == nullptr || !IsColourMenu(menu)) return;
  area->menuStates[menu].spare = item;
}

SInt32 CurrentCornerRadius(ChartArea* area) {
  if (Handle list = SelectedMembers(area)) {
    // The value starts as the mixed one, so that is the answer if the query stores none; its
    // result code is not needed. The other selection queries below work the same way.
    SInt32 value = kChartMixedCornerRadius;
    (void)CommonCornerRadius(area, &value, list);
    return value;
  }
  return AreaSetting32(area, chartset::kCornerRadius);
}

SInt16 CurrentArrowEnds(ChartArea* area) {
  if (Handle list = SelectedMembers(area)) {
    SInt16 value = kChartMixedArrowEnds;
    (void)CommonArrowEnds(area, &value, list);
    return value;
  }
  return AreaSetting8(area, chartset::kArrowEnds);
}

SInt16 CurrentLineWidth(ChartArea* area) {
  if (Handle list = SelectedMembers(area)) {
    SInt16 value = kChartMixedLineWidth;
    (void)CommonLineWidth(area, &value, list);
    return value;
  }
  return AreaDefaultPen(area).width;
}

SInt32 CurrentPenColor(ChartArea* area) {
  if (Handle list = SelectedMembers(area)) {
    SInt32 value = kChartMixedColor;
    (void)CommonPenColor(area, &value, list);
    return value;
  }
  return AreaDefaultPen(area).paint.color;
}

ChartPaint CurrentPenPaint(ChartArea* area) {
  if (Handle list = SelectedMembers(area)) {
    ChartPaint value;
    // Only the kind is marked as mixed, so callers must look at it before they use the other
    // fields.
    value.kind = kChartMixedPaintKind;
    (void)CommonPenPaint(area, &value, list);
    return value;
  }
  return AreaDefaultPen(area).paint;
}

ChartPaint CurrentFillPaint(ChartArea* area) {
  if (Handle list = SelectedMembers(area)) {
    ChartPaint value;
    value.kind = kChartMixedPaintKind;
    (void)CommonFillPaint(area, &value, list);
    return value;
  }
  return AreaDefaultFill(area);
}

SInt32 CurrentFillColor(ChartArea* area) {
  if (Handle list = SelectedMembers(area)) {
    SInt32 value = kChartMixedColor;
    (void)CommonFillColor(area, &value, list);
    return value;
  }
  return AreaDefaultFill(area).color;
}

SInt16 CurrentTextAlignment(ChartArea* area) {
  if (Handle list = SelectedMembers(area)) {
    SInt16 value = kChartMixedAlignment;
    (void)CommonTextAlignment(area, &value, list);
    return value;
  }
  // The cast keeps the sign of the stored byte: 0xFF comes out as -1, TextEdit's flush-right
  // value, and not as 255.
  return SInt8(AreaSetting8(area, chartset::kTextAlignment));
}

ChartCommonStyle CurrentTextStyle(ChartArea* area) {
  ChartCommonStyle style;
  if (area == nullptr) return style;
  if (area->textEdit != nullptr && *area->textEdit != nullptr &&
      ObjectKind(area->textEdit) == kChartTextObject) {
    // The object's data is handed over as the TextEdit record, so the answer describes the text as
    // it stands during editing.
    TextStyleSummary(area, true, &style, reinterpret_cast<TEHandle>(ObjectData(area->textEdit)));
    return style;
  }
  if (Handle list = SelectedMembers(area)) {
    const ChartCommonStyle mixed{kChartMixedFont, kChartMixedSize, kChartMixedFace,
                                 kChartMixedColor};
    // The style is handed out only when the query reports agreement; otherwise it is replaced as a
    // whole, so no partly filled style gets out.
    return CommonTextStyle(area, &style, list) == kChartCommonAgree ? style : mixed;
  }
  style.font = AreaSetting16(area, chartset::kTextFont);
  style.size = AreaSetting16(area, chartset::kTextSize);
  style.face = UInt16(AreaSetting16(area, chartset::kTextFace));
  style.color = AreaSetting32(area, chartset::kTextColor);
  return style;
}

SInt16 CurrentTextFont(ChartArea* area) { return CurrentTextStyle(area).font; }
SInt16 CurrentTextSize(ChartArea* area) { return CurrentTextStyle(area).size; }
UInt16 CurrentTextFace(ChartArea* area) { return CurrentTextStyle(area).face; }
SInt32 CurrentTextColor(ChartArea* area) { return CurrentTextStyle(area).color; }
