/*
 * Tracks the outline of a split drag. BeginFeedback switches the painter to exclusive-or,
 * MoveFeedback adds up the movement and shifts a clamped band, and EndDrag restores the painter.
 * The shown position stays within the limits, but GetDelta measures click to drop and does not, so
 * callers check the distance themselves.
 */
#include "framework/ui/views/splitters/VSplitDragger.h"

#include <algorithm>

#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/VPainter.h"

namespace {

// The outline: look colour 10 in the grey pattern, drawn in exclusive-or.
constexpr SInt32 kSplitOutlineColor = 10;
constexpr SInt32 kSplitOutlinePattern = 3;
// What EndDrag leaves the painter with: the solid pattern and copy mode.
constexpr SInt32 kSplitSolidPattern = 6;
// The painter's drawing modes.
constexpr SInt16 kSplitDrawCopy = 0;
constexpr SInt16 kSplitDrawExclusiveOr = 2;

}  // namespace

VSplitDragger::VSplitDragger(VFrame* owner, VClic* click, SInt32 start, SInt32 minimum,
                             SInt32 maximum, bool horizontal)
    : VDragger(owner, click),
      fOwner(owner),
      fHorizontal(horizontal),
      fStart(start),
      fRawPosition(start),
      fShownPosition(start),
      fMinimum(minimum),
      fMaximum(maximum) {
  PlaceFeedback();
}

void VSplitDragger::PlaceFeedback() {
  const SInt32 width = fOwner ? fOwner->GetWidth() : 0;
  const SInt32 height = fOwner ? fOwner->GetHeight() : 0;
  // Position 40 in an owner 300 wide gives the band (0, 40, 300, 5).
  fFeedback =
      fHorizontal ? VRect(0, fShownPosition, width, 5) : VRect(fShownPosition, 0, 5, height);
}

void VSplitDragger::BeginFeedback(VPainter* painter, DragDropInfo*) {
  if (!painter) return;
  painter->SetFillColor(kSplitOutlineColor);
  painter->SetFillPattern(kSplitOutlinePattern);
  painter->SetDrawingMode(kSplitDrawExclusiveOr);
}

void VSplitDragger::DrawFeedback(VPainter* painter, bool) {
  if (painter) painter->FillRect(fFeedback);
}

void VSplitDragger::MoveFeedback(VPainter* painter, VFrame*, VFrame*, SInt32 dh, SInt32 dv,
                                 DragDropInfo*) {
  const SInt32 delta = fHorizontal ? dv : dh;
  // Counted before the early return below, so movement beyond a limit has to be undone before the
  // outline follows again.
  fRawPosition += delta;
  // Held against a limit, a move further out changes nothing.
  if ((fShownPosition <= fMinimum && delta < 0) || (fShownPosition >= fMaximum && delta > 0))
    return;
  // The inner max keeps the range valid for std::clamp when the owner is too small: limits 0 and
  // -3 pin the outline at 0.
  const SInt32 position = std::clamp(fRawPosition, fMinimum, std::max(fMinimum, fMaximum));
  if (position == fShownPosition) return;
  // Erases the old band, so it must run before PlaceFeedback replaces the rectangle.
  DrawFeedback(painter, true);
  fShownPosition = position;
  PlaceFeedback();
  DrawFeedback(painter, false);
}

void VSplitDragger::EndDrag(VPainter* painter, VFrame*, DragDropInfo*) {
  if (!painter) return;
  painter->SetFillPattern(kSplitSolidPattern);
  painter->SetDrawingMode(kSplitDrawCopy);
}

SInt32 VSplitDragger::GetDelta() const {
  VPoint start, drop;
  GetClickPosition(start, kDragPositionGlobal);
  MoveFrameToDragPosition(drop, kDragPositionGlobal);
  return fHorizontal ? drop.GetY() - start.GetY() : drop.GetX() - start.GetX();
}
