/*
 * Keeps the row and column lines of a pane grid in two position arrays, each with a flag array
 * tied to it, and finds, draws and drags those lines. The helper functions work on one pair of
 * arrays, and the row and column methods hand them theirs. Hit tests, help tips and clicks share
 * one band search with the same bar thickness, so they agree on where a line is. A click leads
 * from Click to DragLine, which tracks the mouse but leaves the positions alone and reports the
 * wanted change as a message.
 */
#include "framework/ui/views/splitters/VMultiSplitBar.h"

#include <cstdlib>

#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/splitters/VPaneSplitter.h"
#include "framework/ui/views/splitters/VSplitArea.h"
#include "framework/ui/views/splitters/VSplittedPane.h"
#include "framework/ui/views/splitters/VViewSplitter.h"

namespace {

// Help tips of a draggable column line and row line.
constexpr SInt32 kLinesHelpColumn = kSplitHelpIdVertical;
constexpr SInt32 kLinesHelpRow = kSplitHelpIdHorizontal;
// Look boxes and colour a thick line is drawn with, as a split bar.
constexpr SInt32 kLinesBoxFace = 0;
constexpr SInt32 kLinesBoxEdge = 16;
constexpr SInt32 kLinesColor = 10;
constexpr SInt32 kLinesSolidPattern = 6;
// Lines thinner than this are one flat fill.
constexpr SInt32 kLinesThin = 3;

// Index (1-based) of the first line whose band [position, position + thick]
// holds the coordinate; 0 when none.
SInt16 MultiLineIndexAt(const VArrayWord& lines, SInt32 coordinate, SInt32 thick) {
  for (SInt32 i = 1; i <= lines.GetCount(); ++i) {
    const SInt32 position = lines.GetWord(i);
    // Both ends count, so a line covers thick + 1 coordinates: at position 100 with thickness 5 it
    // is hit from 100 to 105. Where bands overlap, the lower index wins.
    if (position <= coordinate && coordinate <= position + thick) return SInt16(i);
  }
  return 0;
}

SInt16 MultiLinePositionIndex(const VArrayWord& lines, SInt16 position) {
  for (SInt32 i = 1; i <= lines.GetCount(); ++i)
    if (lines.GetWord(i) == position) return SInt16(i);
  return 0;
}

void MultiLineAdd(VArrayWord& lines, VArrayBoolean& flags, SInt16 position, bool fixed) {
  // The flag array grows with the position, and a sort that places the new
  // position carries its (cleared) flag along.
  if (lines.AppendWord(position, true) < 0) return;
  // Among equal positions the new one's flag is the first cleared one.
  for (SInt32 i = 1; i <= lines.GetCount(); ++i) {
    // Example: a fixed line already lies at 100 and another is added there. The entry whose flag
    // is set is passed over, and the new flag lands on the other.
    if (lines.GetWord(i) == position && !flags.GetBoolean(i)) {
      flags.FromBoolean(fixed, i);
      return;
    }
  }
}

void MultiLineRemove(VArrayWord& lines, VArrayBoolean& flags, SInt16 index) {
  if (index < 1 || index > lines.GetCount()) return;
  lines.DeleteElements(index, 1);
  if (index <= flags.GetCount()) flags.DeleteElements(index, 1);
}

bool MultiLineFixed(const VArrayBoolean& flags, SInt32 count, bool lastFixed, SInt16 index) {
  // With 2 lines there are 3 rows: rows 1 and 2 have entries in flags, row 3 has none and uses
  // lastFixed.
  if (index >= 1 && index <= count) return flags.GetBoolean(index);
  return index == count + 1 && lastFixed;
}

}  // namespace

VMultiSplitBar::VMultiSplitBar(VPaneSplitter* splitter) : VFrame(splitter), fSplitter(splitter) {
  SetTransparent(true);
  // Linked while the arrays are still empty, so that positions and flags grow together from the
  // first line on; MultiLineAdd relies on this when it looks for the new line's flag.
  fRowFixed.SynchronizeWith(&fRowLines);
  fColumnFixed.SynchronizeWith(&fColumnLines);
  fRowLines.SetSorted(true);
  fColumnLines.SetSorted(true);
}

VMultiSplitBar::~VMultiSplitBar() {
  // The links are cut while all four arrays still exist, as the members are destroyed only after
  // this body.
  fRowFixed.SynchronizeWith(nullptr);
  fColumnFixed.SynchronizeWith(nullptr);
}

SInt32 VMultiSplitBar::BarThickness() const { return fSplitter ? fSplitter->GetBarThickness() : 5; }

// ---- lines ----

void VMultiSplitBar::AddRowLine(SInt16 y, bool fixed) {
  MultiLineAdd(fRowLines, fRowFixed, y, fixed);
}

void VMultiSplitBar::AddColumnLine(SInt16 x, bool fixed) {
  MultiLineAdd(fColumnLines, fColumnFixed, x, fixed);
}

void VMultiSplitBar::MoveRowLine(SInt16 oldPosition, SInt16 newPosition) {
  if (SInt16 i = MultiLinePositionIndex(fRowLines, oldPosition)) fRowLines.FromWord(newPosition, i);
}

void VMultiSplitBar::MoveColumnLine(SInt16 oldPosition, SInt16 newPosition) {
  if (SInt16 i = MultiLinePositionIndex(fColumnLines, oldPosition))
    fColumnLines.FromWord(newPosition, i);
}

// The line is named by index, so a caller that rewrites several lines turns sorting off first; a
// sort between two writes could change which line an index means.
void VMultiSplitBar::SetRowLineAt(SInt16 index, SInt16 position) {
  fRowLines.FromWord(position, index);
}

void VMultiSplitBar::SetColumnLineAt(SInt16 index, SInt16 position) {
  fColumnLines.FromWord(position, index);
}

SInt16 VMultiSplitBar::GetRowLine(SInt16 index) const { return fRowLines.GetWord(index); }
SInt16 VMultiSplitBar::GetColumnLine(SInt16 index) const { return fColumnLines.GetWord(index); }

SInt16 VMultiSplitBar::GetRowLineIndex(SInt16 position) const {
  return MultiLinePositionIndex(fRowLines, position);
}

SInt16 VMultiSplitBar::GetColumnLineIndex(SInt16 position) const {
  return MultiLinePositionIndex(fColumnLines, position);
}

void VMultiSplitBar::RemoveRowLine(SInt16 index) { MultiLineRemove(fRowLines, fRowFixed, index); }
void VMultiSplitBar::RemoveColumnLine(SInt16 index) {
  MultiLineRemove(fColumnLines, fColumnFixed, index);
}

bool VMultiSplitBar::IsRowFixed(SInt16 index) const {
  return MultiLineFixed(fRowFixed, fRowLines.GetCount(), fLastRowFixed, index);
}

bool VMultiSplitBar::IsColumnFixed(SInt16 index) const {
  return MultiLineFixed(fColumnFixed, fColumnLines.GetCount(), fLastColumnFixed, index);
}

void VMultiSplitBar::SetRowFixed(SInt16 index, bool fixed) {
  if (index == fRowLines.GetCount() + 1)
    fLastRowFixed = fixed;
  else
    fRowFixed.FromBoolean(fixed, index);
}

void VMultiSplitBar::SetColumnFixed(SInt16 index, bool fixed) {
  if (index == fColumnLines.GetCount() + 1)
    fLastColumnFixed = fixed;
  else
    fColumnFixed.FromBoolean(fixed, index);
}

void VMultiSplitBar::SetLinesSorted(bool sorted) {
  fRowLines.SetSorted(sorted);
  fColumnLines.SetSorted(sorted);
}

SInt16 VMultiSplitBar::FindRowLineAt(const VPoint& local) const {
  const SInt16 i = MultiLineIndexAt(fRowLines, local.GetY(), BarThickness());
  return i ? fRowLines.GetWord(i) : 0;
}

SInt16 VMultiSplitBar::FindColumnLineAt(const VPoint& local) const {
  const SInt16 i = MultiLineIndexAt(fColumnLines, local.GetX(), BarThickness());
  return i ? fColumnLines.GetWord(i) : 0;
}

bool VMultiSplitBar::IsRowLineDraggable(SInt16 index) const {
  const SInt32 count = fRowLines.GetCount();
  // Line i ends row i, so only that row's flag counts here: a fixed row after a middle line does
  // not stop the drag.
  if (index < 1 || index > count || IsRowFixed(index)) return false;
  return !(index == count && fLastRowFixed);
}

bool VMultiSplitBar::IsColumnLineDraggable(SInt16 index) const {
  const SInt32 count = fColumnLines.GetCount();
  if (index < 1 || index > count || IsColumnFixed(index)) return false;
  return !(index == count && fLastColumnFixed);
}

SInt32 VMultiSplitBar::GetHelpIdAt(const VPoint& local) const {
  if (!ContainsLocalPoint(local)) return 0;
  const SInt32 thick = BarThickness();
  // Row lines are asked first, so where two lines cross the row line decides; if it is fixed the
  // answer is 0, even over a draggable column line.
  if (SInt16 i = MultiLineIndexAt(fRowLines, local.GetY(), thick))
    return IsRowLineDraggable(i) ? kLinesHelpRow : 0;
  if (SInt16 i = MultiLineIndexAt(fColumnLines, local.GetX(), thick))
    return IsColumnLineDraggable(i) ? kLinesHelpColumn : 0;
  return 0;
}

intptr_t VMultiSplitBar::PackLineParam(bool row, SInt16 position, SInt16 delta) {
  // Example: position 100 and delta -5 give 100 * 65536 + 65531 = 6619131, or -6619131 for a row
  // line. Without the cast to UInt16 the sign bits of -5 would overwrite the position. The sign
  // alone marks a row line, so the packed value has to be above 0.
  const SInt32 packed = SInt32((UInt32(UInt16(position)) << 16) | UInt16(delta));
  return row ? -intptr_t(packed) : intptr_t(packed);
}

void VMultiSplitBar::UnpackLineParam(intptr_t param, bool* row, SInt16* position, SInt16* delta) {
  *row = param < 0;
  const UInt32 packed = UInt32(param < 0 ? -param : param);
  *position = SInt16(packed >> 16);
  *delta = SInt16(UInt16(packed & 0xFFFF));
}

// ---- hit testing ----

bool VMultiSplitBar::ContainsLocalPoint(const VPoint& point) const {
  if (!VFrame::ContainsLocalPoint(point)) return false;
  const SInt32 thick = BarThickness();
  return MultiLineIndexAt(fRowLines, point.GetY(), thick) != 0 ||
         MultiLineIndexAt(fColumnLines, point.GetX(), thick) != 0;
}

bool VMultiSplitBar::ContainsPoint(const VPoint& point) const {
  return ContainsLocalPoint(VPoint(point.GetX() - fLeft, point.GetY() - fTop));
}

VFrame* VMultiSplitBar::FindClickableFrameAt(const VPoint& local, bool onlyClickable) {
  if (!ContainsLocalPoint(local)) return nullptr;
  return VFrame::FindClickableFrameAt(local, onlyClickable);
}

// ---- drawing ----

void VMultiSplitBar::Draw(VPainter* painter) {
  if (!painter) return;
  const SInt32 thick = BarThickness();
  // A thick line is two boxes and a one-pixel stroke across its far end, from (x1, y1) to (x2,
  // y2): the right end of a row line, the bottom of a column line.
  auto drawLine = [&](const VRect& rect, SInt32 x1, SInt32 y1, SInt32 x2, SInt32 y2) {
    if (thick <= kLinesThin) {
      painter->SetFillPattern(kLinesSolidPattern);
      painter->SetFillColor(kLinesColor);
      painter->FillRect(rect);
      return;
    }
    DrawBox(painter, kLinesBoxFace, 0, nullptr, &rect);
    DrawBox(painter, kLinesBoxEdge, 0, nullptr, &rect);
    painter->SetLineColor(kLinesColor);
    painter->SetLineWidth(1.0);
    painter->DrawLine(x1, y1, x2, y2);
  };
  for (SInt32 i = 1; i <= fRowLines.GetCount(); ++i) {
    const SInt32 y = fRowLines.GetWord(i);
    drawLine(VRect(0, y, fWidth - 1, thick), fWidth - 1, y, fWidth - 1, y + thick);
  }
  // Drawn after the row lines, so column lines lie on top at a crossing, although a click there
  // goes to the row line.
  for (SInt32 i = 1; i <= fColumnLines.GetCount(); ++i) {
    const SInt32 x = fColumnLines.GetWord(i);
    drawLine(VRect(x, 0, thick, fHeight - 1), x, fHeight - 1, x + thick, fHeight - 1);
  }
}

// ---- clicks ----

bool VMultiSplitBar::Click(VClic* clic) {
  if (!clic) return false;
  const SInt32 thick = BarThickness();
  if (SInt16 i = MultiLineIndexAt(fRowLines, clic->GetY(), thick)) return DragLine(clic, true, i);
  if (SInt16 i = MultiLineIndexAt(fColumnLines, clic->GetX(), thick))
    return DragLine(clic, false, i);
  return false;
}

bool VMultiSplitBar::DragLine(VClic* clic, bool row, SInt16 index) {
  // A fixed line takes the click and does nothing with it.
  if (!(row ? IsRowLineDraggable(index) : IsColumnLineDraggable(index))) return true;
  const VArrayWord& lines = row ? fRowLines : fColumnLines;
  const SInt16 position = lines.GetWord(index);
  if (clic->IsDoubleClick()) {
    HandleMessage(this, kFrameMsgRemoveSplit, row ? -intptr_t(position) : intptr_t(position));
    return true;
  }
  const SInt32 thick = BarThickness();
  // The neighbours limit the drag so that lines can close up but not overlap: with lines at 100,
  // 200 and 300 and thickness 5, the second may go from 105 to 295.
  const SInt32 minimum = index > 1 ? lines.GetWord(index - 1) + thick : 0;
  SInt32 maximum;
  if (index < lines.GetCount()) {
    maximum = lines.GetWord(index + 1) - thick;
  } else {
    // The last line stops at the frame's edge instead: a height of 400 and thickness 5 give 395,
    // less the scroll bar's width while one is shown.
    maximum = (row ? fHeight : fWidth) - thick;
    const bool barShown = fSplitter && (row ? fSplitter->IsRowScrollBarVisible()
                                            : fSplitter->IsColumnScrollBarVisible());
    if (barShown) maximum -= VPaneSplitter::ScrollBarWidth(this);
  }
  const SInt32 delta = VPaneSplitter::TrackSplitLine(this, clic, position, minimum, maximum, row);
  // The message carries the position from before the drag, by which the line can still be found,
  // as nothing here has moved it. It goes out for a distance of 0 too.
  HandleMessage(this, kFrameMsgSplitBarDragged, PackLineParam(row, position, SInt16(delta)));
  return true;
}
