/*
 * Shows a grid of palette colours, a band below it with the held colour on the left and the
 * hovered one on the right, and optional text rows under that. LoadContent fills the colours;
 * without them drawing, finding and choosing do nothing. Measure must run before the others,
 * because it sets the row list, row count and row height they share. Items are numbered from 1
 * across the cells, and the text rows follow after kColorMenuCellCount. ItemChosen turns an item
 * back into a colour or a flagged row number, stores it in the command and sends the command.
 */
#include "framework/ui/controls/menus/VColorMenu.h"

#include "framework/core/VLong.h"
#include "framework/core/VUniString.h"
#include "framework/core/VValueMultiple.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VResourceFile.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/VPainter.h"
#include "platform/Endian.h"

namespace {

// The palette's layout.
constexpr SInt32 kColorPaletteHeaderSize = 16;
constexpr SInt32 kColorPaletteEntrySize = 16;
// Also used as the number of grid rows when heights are worked out, so the grid is square.
constexpr SInt32 kColorGridColumns = 16;

// Look colours.
constexpr SInt32 kColorHeldFrameColor = 10;
constexpr SInt32 kColorHoverFrameColor = 33;
// Box kinds of the text rows.
constexpr SInt32 kColorTextRowBox = 5;
constexpr SInt32 kColorSmallTextRowBox = 6;
constexpr SInt32 kColorTextRowHilited = -100;
// The system font kinds the text rows are measured in.
constexpr SInt32 kColorMenuSystemFont = 0;
constexpr SInt32 kColorMenuSmallSystemFont = 1;
// The painter's modes: the hover frame is drawn and undrawn by exclusive or.
constexpr SInt16 kColorCopyMode = 0;
constexpr SInt16 kColorXorMode = 2;

bool ColorIsLong(const VValue* value) { return value && value->GetValueKind() == kValueKindLong; }

}  // namespace

// The table's geometry of the two sizes.
struct VColorMenu::Metrics {
  SInt16 cell, gap, band;
  // There is a gap before each cell and one after the last, 17 in all: 16 * 8 + 17 * 2 = 162, or
  // 16 * 6 + 17 = 113 when small. Measure uses the same number as the menu's width.
  SInt16 GridHeight() const {
    return SInt16(kColorGridColumns * cell + (kColorGridColumns + 1) * gap);
  }
  // Where the text rows begin, in item coordinates.
  SInt16 TextRowsTop() const {
    // The grid's height, the band and one more gap: 162 + 32 + 2 = 196, or 113 + 18 + 1 = 132 when
    // small.
    return SInt16(kColorGridColumns * cell + (kColorGridColumns + 2) * gap + band);
  }
};

VColorMenu::Metrics VColorMenu::GetMetrics() const {
  return IsSmall() ? Metrics{6, 1, 18} : Metrics{8, 2, 32};
}

VColorMenu::VColorMenu(VFrame* owner, SInt32 commandNumber) : VCustomMenu(owner, commandNumber) {}

VColorMenu::VColorMenu(VMenu* parent, SInt32 commandNumber) : VCustomMenu(parent, commandNumber) {}

// The palette goes with the platform menu (ReleaseContent).
VColorMenu::~VColorMenu() = default;

void VColorMenu::LoadContent() {
  colors.clear();
  VResourceFile* file = Framework().resFile;
  Handle resource =
      file ? file->GetResource(kColorMenuPaletteType, kColorMenuPaletteId, nullptr) : nullptr;
  if (!resource) return;
  const SInt32 size = file->GetResourceSize(resource);
  // The bytes are read between lock and unlock, before the resource is released. If locking gives
  // null, the colours stay empty and the menu has no palette.
  if (const auto* bytes = static_cast<const UInt8*>(file->LockResource(resource))) {
    // Only the whole entries the resource holds, at most one a cell.
    for (SInt32 at = kColorPaletteHeaderSize;
         at + kColorPaletteEntrySize <= size && colors.size() < size_t(kColorMenuCellCount);
         at += kColorPaletteEntrySize) {
      // Components are big-endian 16-bit values of which the high byte is kept, so 0xFFFF, 0x8080,
      // 0x0000 becomes 0x0080FF. The other ten bytes of an entry are not read.
      const UInt32 red = platform::ReadBE16(bytes + at) >> 8;
      const UInt32 green = platform::ReadBE16(bytes + at + 2) >> 8;
      const UInt32 blue = platform::ReadBE16(bytes + at + 4) >> 8;
      colors.push_back(PainterColor(red | green << 8 | blue << 16));
    }
    file->UnlockResource(resource);
  }
  file->ReleaseResource(resource);
  // A resource without an entry is no palette.
  hasPalette = !colors.empty();
}

void VColorMenu::ReleaseContent() {
  colors.clear();
  hasPalette = false;
}

// Cells count from 1. Anything outside the loaded palette gives kNoPainterColor, which the other
// methods use as their test for a cell that can't be drawn or chosen.
PainterColor VColorMenu::GetCellColor(SInt16 cell) const {
  if (cell < 1 || size_t(cell) > colors.size()) return kNoPainterColor;
  return colors[size_t(cell - 1)];
}

// In the large size the pitch is 10, so cell 18 (second column, second row) is 8 by 8 at (12, 12).
VRect VColorMenu::CellRect(const Metrics& m, SInt16 cell) const {
  const SInt32 pitch = m.cell + m.gap;
  return VRect(m.gap + (cell - 1) % kColorGridColumns * pitch,
               m.gap + (cell - 1) / kColorGridColumns * pitch, m.cell, m.cell);
}

void VColorMenu::Measure(VPainter* painter, SInt16* width, SInt16* height) {
  const Metrics m = GetMetrics();
  // The list is borrowed from the command's target and looked up again at each Measure; a target
  // of another type leaves it null with no text rows.
  extraList = nullptr;
  extraCount = 0;
  const VValueMultiple* list = nullptr;
  if (VCommand* command = GetCommand())
    list = dynamic_cast<const VValueMultiple*>(command->GetTarget());
  extraList = list;
  if (list) extraCount = list->GetCount();
  // Without a painter the row height keeps its earlier value.
  if (painter) {
    painter->SetSystemFont(IsSmall() ? kColorMenuSmallSystemFont : kColorMenuSystemFont);
    extraRowHeight = painter->GetLineHeight() + 2;
  }
  SInt32 h = m.GridHeight() + m.band;
  // The added 1 or 2 is the gap between band and rows, so the height ends where the last row does:
  // two rows of 18 give 194 + 36 + 2 = 232, which is 196 + 36.
  if (extraCount > 0) h += extraCount * extraRowHeight + 1 + (IsSmall() ? 0 : 1);
  if (width) *width = m.GridHeight();
  if (height) *height = SInt16(h);
}

void VColorMenu::DrawExtraRow(VPainter* painter, const Metrics& m, SInt16 width, SInt32 row,
                              bool hilited) {
  // Rows count from 1, and a row outside the list draws nothing.
  if (!extraList || row < 1 || row > extraCount) return;
  VStr<255> text;
  extraList->GetFormattedString(text, nullptr, row);
  const SInt32 top = m.TextRowsTop() + (row - 1) * extraRowHeight;
  const SInt32 extra[5] = {0, 0, 0, width, m.GridHeight()};
  painter->DrawBox(IsSmall() ? kColorSmallTextRowBox : kColorTextRowBox,
                   hilited ? kColorTextRowHilited : 0, 0, top, width, extraRowHeight, &text, extra);
}

void VColorMenu::DrawItems(VPainter* painter, SInt16 width, SInt16 height) {
  (void)height;
  if (!painter || !hasPalette) return;
  const Metrics m = GetMetrics();
  VCommand* command = GetCommand();
  const PainterColor current = command && command->GetValue() ? command->GetLongValue() : 0;

  // The Menu Manager chooses among platform items: one a cell, made once.
  MenuRef menu = GetMenuRef();
  static const UInt8 kBlank[] = {1, ' '};
  bool framed = false;
  for (SInt16 cell = 1; cell <= kColorMenuCellCount; ++cell) {
    // Items are added only while the menu has fewer than the cell's number, so drawing again adds
    // none. This comes before the colour test so that cells without a colour still get an item and
    // the numbering stays in step.
    if (menu && CountMenuItems(menu) < cell) (void)AppendMenuItemText(menu, kBlank);
    const PainterColor color = GetCellColor(cell);
    if (color == kNoPainterColor) continue;
    const VRect r = CellRect(m, cell);
    painter->SetFillColorRGB(color);
    painter->FillRect(r);
    // When the palette holds the same colour twice, just the first cell is framed.
    if (!framed && color == current) {
      framed = true;
      painter->SetLineColor(kColorHeldFrameColor);
      painter->SetLineWidth(1);
      painter->FrameRect(VRect(r.GetLeft() - m.gap, r.GetTop() - m.gap, r.GetWidth() + 2 * m.gap,
                               r.GetHeight() + 2 * m.gap));
    }
  }
  // The band's left half shows the held colour (a text row's low bits).
  painter->SetFillColorRGB(current & 0x00FFFFFF);
  // In the large size this fills x 2 to 80 and y 162 to 194; the hovered colour starts at x 82.
  painter->FillRect(
      VRect(m.gap, kColorGridColumns * (m.cell + m.gap) + m.gap, 8 * m.cell + 7 * m.gap, m.band));
  for (SInt32 row = 1; row <= extraCount; ++row) DrawExtraRow(painter, m, width, row, false);
}

SInt16 VColorMenu::FindItem(VPainter* painter, SInt16 width, SInt16 height, SInt16 h, SInt16 v,
                            SInt16 currentItem, SInt16* item) {
  if (!hasPalette || !GetCommand()) return 0;
  const Metrics m = GetMetrics();
  const SInt32 grid = m.GridHeight();
  // The height of the rows and their gap, measured up from the bottom, so that points in the band
  // find no item. With two rows of 18 it is 38, and 232 - 38 = 194 is the band's lower edge.
  const SInt32 below = extraCount > 0 ? m.gap + extraCount * extraRowHeight : 0;
  SInt16 index = 0;
  if (h < m.gap || h > width - 2 * m.gap || v < m.gap || v > height - 2 * m.gap ||
      (v > grid && v < height - below)) {
    index = 0;
  } else if (v > grid) {
    // With rows of 18, v = 214 gives (214 - 196) / 18 + 1 = 2. In the gap just above the rows the
    // division truncates to 0, so those points find row 1.
    const SInt32 row = extraRowHeight > 0 ? (v - grid - m.band - m.gap) / extraRowHeight + 1 : 0;
    index = row >= 1 && row <= extraCount ? SInt16(kColorMenuCellCount + row) : 0;
  } else {
    const SInt32 pitch = m.cell + m.gap;
    // Gaps between cells belong to a neighbouring cell, so there are no dead strips inside the
    // grid. In the large size (12, 25) gives column 1 and row 2 counted from 0, so cell 1 + 2 * 16
    // + 1 = 34.
    const SInt32 cell = (h - 1) / pitch + (v - 1) / pitch * kColorGridColumns + 1;
    // A cell the palette has no colour for is no item.
    index = GetCellColor(SInt16(cell)) != kNoPainterColor ? SInt16(cell) : 0;
  }
  if (item) *item = index;
  // Drawing happens only on a change; toggling the frame again for the same cell would erase it.
  if (index == currentItem || !painter) return index;

  const SInt16 savedMode = painter->SetDrawingMode(kColorXorMode);
  painter->SetLineWidth(m.gap);
  painter->SetLineColor(kColorHoverFrameColor);
  // Drawn by exclusive or, the same frame a second time restores what was under it. The old cell's
  // frame must therefore be toggled with the same rectangle, line width and colour that drew it.
  const auto toggleFrame = [&](SInt16 cell) {
    const VRect r = CellRect(m, cell);
    painter->FrameRect(VRect(r.GetLeft() - m.gap, r.GetTop() - m.gap, r.GetWidth() + 2 * m.gap,
                             r.GetHeight() + 2 * m.gap));
  };
  if (currentItem > kColorMenuCellCount)
    DrawExtraRow(painter, m, width, currentItem - kColorMenuCellCount, false);
  else if (currentItem > 0)
    toggleFrame(currentItem);
  if (index > kColorMenuCellCount) {
    painter->SetDrawingMode(kColorCopyMode);
    DrawExtraRow(painter, m, width, index - kColorMenuCellCount, true);
  } else if (index > 0) {
    toggleFrame(index);
    // The swatch has to replace the previous colour, so copy mode is set before the fill. When no
    // cell is hovered the swatch keeps the last colour.
    painter->SetDrawingMode(kColorCopyMode);
    painter->SetFillColorRGB(GetCellColor(index));
    painter->FillRect(VRect(8 * m.cell + 9 * m.gap, grid, 8 * m.cell, m.band));
  }
  painter->SetDrawingMode(savedMode);
  painter->SetLineWidth(1);
  return index;
}

void VColorMenu::GetItemRect(SInt16 item, SInt16* left, SInt16* top, SInt16* width,
                             SInt16* height) {
  const Metrics m = GetMetrics();
  VRect r;
  if (item > kColorMenuCellCount) {
    // The first text row is item kColorMenuCellCount + 1; in the large size it starts at y 196 and
    // is 158 wide.
    r = VRect(m.gap, m.TextRowsTop() + (item - kColorMenuCellCount - 1) * extraRowHeight,
              kColorGridColumns * m.cell + (kColorGridColumns - 1) * m.gap, extraRowHeight);
  } else if (item > 0) {
    const SInt32 pitch = m.cell + m.gap;
    r = VRect((item - 1) % kColorGridColumns * pitch, (item - 1) / kColorGridColumns * pitch,
              m.cell, m.cell);
  }
  if (left) *left = SInt16(r.GetLeft());
  if (top) *top = SInt16(r.GetTop());
  if (width) *width = SInt16(r.GetWidth());
  if (height) *height = SInt16(r.GetHeight());
}

void VColorMenu::ItemChosen(SInt16 item) {
  VCommand* command = GetCommand();
  if (!hasPalette || !command || item < 1) return;
  SInt32 chosen;
  if (item > kColorMenuCellCount) {
    // A text row is stored as its number from 1 combined with the flag, which tells it from a
    // plain colour.
    chosen = SInt32(UInt32(item - kColorMenuCellCount) | kColorMenuTextRowFlag);
  } else {
    // A cell past the palette chooses nothing.
    chosen = GetCellColor(item);
    if (chosen == kNoPainterColor) return;
  }
  VValue* value = command->GetValue();
  // A missing value or one of another kind is replaced by a new long. It starts at -1, which no
  // packed 24-bit colour equals, so choosing a colour then always counts as a change.
  const bool made = !ColorIsLong(value);
  if (made) value = new VLong(-1);
  // Choosing what the command already holds sends nothing, and a value made here is deleted
  // because it was never handed over.
  if (value->GetLong() == chosen) {
    if (made) delete value;
    return;
  }
  value->FromLong(chosen);
  // The value is set before the command is sent, so a handler that reads the command finds the new
  // choice.
  command->SetValue(nullptr, value, made, kInvalPending);
  SendCommand(this, command->GetNumber(), 0);
}
