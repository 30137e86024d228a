/*
 * Shows a menu grid of fill patterns, six cells across, and stores the number of the chosen cell
 * as the command's long value. LoadContent fills the pattern list that drawing, hit testing and
 * choosing all depend on; without it they draw nothing, find nothing and change nothing. Cell 1 is
 * a fixed icon cell, and a cell n from 2 on shows patterns[n - 2]. DrawItems paints the whole
 * grid, FindItem afterwards repaints only the cells the pointer leaves and enters, and ItemChosen
 * sends the command if the value changed.
 */
#include "framework/ui/controls/menus/VPatternMenu.h"

#include <cstring>

#include "framework/core/VLong.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIcon.h"
#include "framework/system/VResourceFile.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/VPainter.h"
#include "platform/Endian.h"

namespace {

constexpr SInt32 kPatternGridColumns = 6;
constexpr SInt32 kPatternPatternSize = 8;
// Look colours: the cells' frame, the held pattern's and the hovered one's.
constexpr SInt32 kPatternCellFrameColor = 10;
constexpr SInt32 kPatternHeldFrameColor = 11;
constexpr SInt32 kPatternHoverFrameColor = 13;
// The painter's modes and the fill pattern kind cells leave behind.
constexpr SInt16 kPatternCopyMode = 0;
constexpr SInt16 kPatternOrMode = 1;
constexpr SInt32 kPatternSolidFillPattern = 6;
// The item rectangles the definition procedure records, at every size.
constexpr SInt16 kPatternItemPitchH = 26, kPatternItemPitchV = 18;

// False for a null value too, so ItemChosen makes a new long in both cases.
bool PatternIsLong(const VValue* value) { return value && value->GetValueKind() == kValueKindLong; }

}  // namespace

// Cell sizes and the gap that lies before, between and after the cells, hence one gap more than
// cells: at normal size the width is 6 * 24 + 7 * 2 = 158, at small size 6 * 16 + 7 * 1 = 103.
struct VPatternMenu::Metrics {
  SInt16 cellWidth, cellHeight, gap;
  SInt16 Width() const {
    return SInt16(kPatternGridColumns * cellWidth + (kPatternGridColumns + 1) * gap);
  }
  // The column count serves as the row count as well, so the normal height is 6 * 16 + 7 * 2 =
  // 110.
  SInt16 Height() const {
    return SInt16(kPatternGridColumns * cellHeight + (kPatternGridColumns + 1) * gap);
  }
};

VPatternMenu::Metrics VPatternMenu::GetMetrics() const {
  return IsSmall() ? Metrics{16, 12, 1} : Metrics{24, 16, 2};
}

VPatternMenu::VPatternMenu(VFrame* owner, SInt32 commandNumber)
    : VCustomMenu(owner, commandNumber) {}

VPatternMenu::VPatternMenu(VMenu* parent, SInt32 commandNumber)
    : VCustomMenu(parent, commandNumber) {}

VPatternMenu::~VPatternMenu() = default;

// Reads a big-endian 16-bit count followed by 8-byte patterns. The result tells whether the
// resource was found, not whether it held patterns: an empty list still gives true.
bool ReadMenuPatterns(VResourceFile* file, SInt32 most, std::vector<Pattern>* out) {
  out->clear();
  Handle resource =
      file ? file->GetResource(kPatternMenuPatternsType, kPatternMenuPatternsId, nullptr) : nullptr;
  if (!resource) return false;
  const SInt32 size = file->GetResourceSize(resource);
  if (const auto* bytes = static_cast<const UInt8*>(file->LockResource(resource))) {
    const SInt32 count = size >= 2 ? platform::ReadBE16(bytes) : 0;
    // The stored count is not relied on alone: reading also stops at the caller's limit and at the
    // last whole pattern. A resource of 20 bytes that claims 5 patterns yields 2, since the third
    // would end at byte 26.
    for (SInt32 k = 0; k < count && k < most && 2 + (k + 1) * kPatternPatternSize <= size; ++k) {
      Pattern pattern;
      std::memcpy(&pattern, bytes + 2 + k * kPatternPatternSize, kPatternPatternSize);
      out->push_back(pattern);
    }
    file->UnlockResource(resource);
  }
  file->ReleaseResource(resource);
  return true;
}

void VPatternMenu::LoadContent() {
  // One pattern a cell past the first.
  hasPatterns = ReadMenuPatterns(Framework().resFile, kPatternMenuCellCount - 1, &patterns);
}

void VPatternMenu::ReleaseContent() {
  patterns.clear();
  hasPatterns = false;
}

// Cell 1 needs no pattern. With 3 patterns loaded, cells 2 to 4 exist and cell 5 does not.
// DrawCell relies on this check before it indexes the list.
bool VPatternMenu::HasCell(SInt16 cell) const {
  return cell == 1 || (cell >= 2 && size_t(cell - 1) <= patterns.size());
}

// Made at the first draw that needs it and kept by the menu, which owns it; callers must not
// delete the result.
VIcon* VPatternMenu::FirstCellIcon(VPainter* painter) {
  if (!firstCellIcon)
    firstCellIcon =
        std::make_unique<VIcon>(painter, Framework().resFile,
                                IsSmall() ? kPatternMenuSmallNoneIconId : kPatternMenuNoneIconId);
  return firstCellIcon.get();
}

// Cells count from 1, row by row. At normal size cell 8 is column 1, row 1 (from 0), so its left
// is 2 + 26 = 28 and its top 2 + 18 = 20.
VRect VPatternMenu::CellRect(const Metrics& m, SInt16 cell) const {
  return VRect(m.gap + (cell - 1) % kPatternGridColumns * (m.cellWidth + m.gap),
               m.gap + (cell - 1) / kPatternGridColumns * (m.cellHeight + m.gap), m.cellWidth,
               m.cellHeight);
}

void VPatternMenu::Measure(VPainter*, SInt16* width, SInt16* height) {
  const Metrics m = GetMetrics();
  if (width) *width = m.Width();
  if (height) *height = m.Height();
}

void VPatternMenu::DrawCell(VPainter* painter, const Metrics& m, SInt16 cell) {
  // A cell the list holds no pattern for is not drawn at all.
  if (!HasCell(cell)) return;
  const VRect r = CellRect(m, cell);
  // Both callers draw in the or mode, so what the cell showed before has to go first or it could
  // mix with the new pattern.
  painter->EraseRect(r);
  if (cell == 1) {
    VIcon* icon = FirstCellIcon(painter);
    // An icon without width is skipped, and the cell keeps just its frame.
    if (icon && icon->GetWidth() > 0) {
      icon->SetPosition(r.GetLeft() + (r.GetWidth() - icon->GetWidth()) / 2 + 1,
                        r.GetTop() + (r.GetHeight() - icon->GetHeight()) / 2 + 1);
      painter->DrawColorIcon(icon, VPainter::kIconNormal);
    }
  } else {
    painter->SetFillPatternData(patterns[size_t(cell - 2)]);
    painter->FillRect(r);
  }
  painter->SetLineColor(kPatternCellFrameColor);
  painter->FrameRect(r);
}

void VPatternMenu::DrawItems(VPainter* painter, SInt16, SInt16) {
  if (!painter || !hasPatterns) return;
  const Metrics m = GetMetrics();
  VCommand* command = GetCommand();
  // 0 stands for no value and matches no cell, as cells start at 1.
  const SInt32 current = command && command->GetValue() ? command->GetLongValue() : 0;
  painter->SetBackColor(0);
  painter->SetFillColor(kPatternCellFrameColor);
  const SInt16 savedMode = painter->SetDrawingMode(kPatternOrMode);
  painter->SetLineWidth(1);
  for (SInt16 cell = 1; cell <= kPatternMenuCellCount; ++cell) {
    DrawCell(painter, m, cell);
    if (cell == current) {
      const VRect r = CellRect(m, cell);
      const SInt32 out = IsSmall() ? 0 : 1;
      // Set again on each match because DrawCell has just left the ordinary frame colour behind.
      painter->SetLineColor(kPatternHeldFrameColor);
      painter->FrameRect(VRect(r.GetLeft() - out, r.GetTop() - out, r.GetWidth() + 2 * out,
                               r.GetHeight() + 2 * out));
    }
  }
  painter->SetLineColor(kPatternCellFrameColor);
  painter->SetDrawingMode(savedMode);
  painter->SetFillPattern(kPatternSolidFillPattern);
}

SInt16 VPatternMenu::FindItem(VPainter* painter, SInt16 width, SInt16 height, SInt16 h, SInt16 v,
                              SInt16 currentItem, SInt16* item) {
  if (!hasPatterns) return 0;
  const Metrics m = GetMetrics();
  SInt16 index = 0;
  if (h > 0 && h < width && v > 0 && v < height) {
    // The gap after a cell counts as part of it. At normal size h = 27, v = 19 gives 26 / 26 + 18
    // / 18 * 6 + 1 = cell 8.
    const SInt32 cell = (h - 1) / (m.cellWidth + m.gap) +
                        (v - 1) / (m.cellHeight + m.gap) * kPatternGridColumns + 1;
    // Past the grid or past the patterns is no cell.
    if (cell >= 1 && cell <= kPatternMenuCellCount && HasCell(SInt16(cell))) index = SInt16(cell);
  }
  if (item) *item = index;
  // Without a painter this is a pure hit test, and an unchanged item needs no repaint.
  if (index == currentItem || !painter) return index;

  VCommand* command = GetCommand();
  const SInt32 held = command && command->GetValue() ? command->GetLongValue() : 0;
  const SInt32 out = IsSmall() ? 0 : 1;
  const auto grown = [out](const VRect& r) {
    return VRect(r.GetLeft() - out, r.GetTop() - out, r.GetWidth() + 2 * out,
                 r.GetHeight() + 2 * out);
  };
  painter->SetBackColor(0);
  painter->SetFillColor(kPatternCellFrameColor);
  const SInt16 savedMode = painter->SetDrawingMode(kPatternOrMode);
  painter->SetLineWidth(1);
  // The cell left behind is redrawn without its hover frame, then the new one with it. Either may
  // be 0, meaning no cell.
  for (const SInt16 cell : {currentItem, index}) {
    if (cell <= 0) continue;
    const VRect r = CellRect(m, cell);
    // At small size the frames lie on the cell's own edge, so the erase in DrawCell removes them.
    if (!IsSmall()) {
      // The hover frame lies outside the cell: the menu's background
      // under it comes back first (the painter's origin is the items', one
      // pixel inside the menu).
      painter->SaveClip(false);
      painter->ClipToRect(
          VRect(r.GetLeft() - 1, r.GetTop() - 1, r.GetWidth() + 2, r.GetHeight() + 2), false);
      painter->PushOrigin(-1, -1);
      // The background must replace the old frame, not combine with it. It is drawn at full menu
      // size so that it lines up with what is already there, while the clip confines it to this
      // cell.
      const SInt16 saved = painter->SetDrawingMode(kPatternCopyMode);
      DrawBackground(painter, SInt16(m.Width() + 2), SInt16(m.Height() + 2));
      painter->SetDrawingMode(saved);
      painter->PopOrigin();
      painter->RestoreClip();
    }
    DrawCell(painter, m, cell);
    if (cell == held) {
      painter->SetLineColor(kPatternHeldFrameColor);
      painter->FrameRect(grown(r));
    }
    // Comes after the held frame, so a cell both held and hovered shows the hover colour.
    if (cell == index) {
      painter->SetLineColor(kPatternHoverFrameColor);
      painter->FrameRect(grown(r));
    }
  }
  painter->SetLineColor(kPatternCellFrameColor);
  painter->SetDrawingMode(savedMode);
  painter->SetFillPattern(kPatternSolidFillPattern);
  return index;
}

// At normal size the rectangle covers the points FindItem maps to the item: item 8 starts at 1 +
// 26 = 27, 1 + 18 = 19.
void VPatternMenu::GetItemRect(SInt16 item, SInt16* left, SInt16* top, SInt16* width,
                               SInt16* height) {
  if (left) *left = SInt16(1 + (item - 1) % kPatternGridColumns * kPatternItemPitchH);
  if (top) *top = SInt16(1 + (item - 1) / kPatternGridColumns * kPatternItemPitchV);
  if (width) *width = kPatternItemPitchH;
  if (height) *height = kPatternItemPitchV;
}

void VPatternMenu::ItemChosen(SInt16 item) {
  VCommand* command = GetCommand();
  if (!command || item < 1 || item > kPatternMenuCellCount) return;
  // Without the list, or for a cell it holds no pattern for, nothing.
  if (!hasPatterns || !HasCell(item)) return;
  VValue* value = command->GetValue();
  // A missing value or one of another kind is replaced by a new long; an existing long is changed
  // in place. Choosing the cell already held returns early and sends nothing.
  const bool made = !PatternIsLong(value);
  if (made) {
    value = new VLong(item);
  } else if (value->GetLong() == item) {
    return;
  }
  value->FromLong(item);
  command->SetValue(nullptr, value, made, kInvalPending);
  // Sent after SetValue, so the command already holds the new cell number.
  SendCommand(this, command->GetNumber(), 0);
}
