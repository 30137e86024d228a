// The borders dialog's preview: a frame that shows six borders of a cell
// block as they will print, with corner marks where the block's edges
// meet, ticks where an inner line crosses the margins, and mixed borders
// (cells that differ) as thick grey lines. It only shows: the dialog keeps
// the set it edits and hands it over whenever it changes.
#pragma once

#include "framework/ui/views/VFrame.h"
#include "reports/quickreport/QRBorders.h"

namespace quickreport {

// The line colour index of the marks and of mixed borders.
constexpr SInt32 kQRPreviewMarkColor = 5;
// The margin between the frame's edges and the block's outer borders.
constexpr SInt32 kQRPreviewMargin = 10;

class CQRBorderViewer : public VFrame {
 public:
  // Shows six dotted black borders and both inner lines when made.
  explicit CQRBorderViewer(VView* parent, const VRect* rect = nullptr);
  ~CQRBorderViewer() override;

  // Draws at the frame's own origin, in a frame of its width and height.
  void Draw(VPainter* painter) override;

  void SetBorders(const QRBorderSet& set);
  void GetBorders(QRBorderSet& out) const;
  // Which inner lines the block has (several columns, several rows); a
  // hidden inner line is neither drawn nor marked.
  void SetInnerLines(bool vertical, bool horizontal);

  // In set order (left, inner vertical, right, top, inner horizontal, bottom).
  QRBorder borders[kQRBorderCount];
  UInt8 showVerticalInner = 1;
  UInt8 showHorizontalInner = 1;
  // The dialog's pointer to this viewer, cleared when the viewer goes
  // first (its area ends before the dialog does).
  CQRBorderViewer** ownerSlot = nullptr;
};

}  // namespace quickreport
