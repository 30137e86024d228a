#include "framework/ui/views/splitters/VSplitArea.h"

#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VView.h"
#include "framework/ui/views/splitters/VViewSplitter.h"

namespace {

// The look boxes of the split boxes and of the bar.
constexpr SInt32 kBoxSplitAreaHorizontal = 24;
constexpr SInt32 kBoxSplitAreaVertical = 25;
constexpr SInt32 kBoxSplitBarFill = 0;
constexpr SInt32 kBoxSplitBarFace = 16;
// The look colour of the line closing the bar's far edge.
constexpr SInt32 kSplitBarEdgeColor = 10;

const VRect kUnplacedSplitPart(0, 0, 0, 0);

// A copy of the part, in the same direction, under a new parent.
template <typename Part>
VFrame* CloneSplitPart(const Part& part, VView* newParent, SInt32 options) {
  Part* copy = new Part(newParent, part.IsHorizontal());
  copy->CopyFrom(newParent, part, options);
  return copy;
}

}  // namespace

VSplitPart::VSplitPart(VView* parent, bool horizontal)
    : VFrame(parent, &kUnplacedSplitPart),
      fHorizontal(horizontal),
      fHelpId(horizontal ? kSplitHelpIdHorizontal : kSplitHelpIdVertical) {}

void VSplitArea::Draw(VPainter* painter) {
  DrawBox(painter, fHorizontal ? kBoxSplitAreaHorizontal : kBoxSplitAreaVertical, 0, nullptr,
          nullptr);
}

bool VSplitArea::Click(VClic* clic) {
  if (fParent)
    fParent->HandleMessage(this, kFrameMsgSplitBoxClicked, reinterpret_cast<intptr_t>(clic));
  return true;
}

VFrame* VSplitArea::Clone(VView* newParent, SInt32 options) {
  return CloneSplitPart(*this, newParent, options);
}

void VSplitBar::Draw(VPainter* painter) {
  if (!painter) return;
  // The face leaves the far edge to the closing line.
  const VRect face =
      fHorizontal ? VRect(0, 0, fWidth - 1, fHeight) : VRect(0, 0, fWidth, fHeight - 1);
  DrawBox(painter, kBoxSplitBarFill, 0, nullptr, &face);
  DrawBox(painter, kBoxSplitBarFace, 0, nullptr, &face);
  painter->SetLineColor(kSplitBarEdgeColor);
  painter->SetLineWidth(1.0);
  if (fHorizontal)
    painter->DrawLine(fWidth - 1, 0, fWidth - 1, fHeight);
  else
    painter->DrawLine(0, fHeight - 1, fWidth, fHeight - 1);
}

bool VSplitBar::Click(VClic* clic) {
  if (!fParent) return true;
  if (clic && clic->IsDoubleClick())
    fParent->HandleMessage(this, kFrameMsgRemoveSplit, 0);
  else
    fParent->HandleMessage(this, kFrameMsgSplitBarClicked, reinterpret_cast<intptr_t>(clic));
  return true;
}

VFrame* VSplitBar::Clone(VView* newParent, SInt32 options) {
  return CloneSplitPart(*this, newParent, options);
}
