// The report painter: what the quick report's printer and preview outputs
// draw cell texts, pictures and cell borders with. It draws through a
// VPainter bound to the page's port (a print port, or an offscreen world in
// the preview and in tests) and keeps its own stack of saved clips, so that
// a cell's clip never outlives the cell. Coordinates are points.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"
#include "reports/quickreport/QRBorders.h"

class VPainter;
class VPicture;
class VRect;
class VString;

namespace quickreport {

// Which edges of a cell DrawBorderSet draws.
enum : UInt16 {
  kQREdgeLeft = 0x01,
  kQREdgeTop = 0x02,
  kQREdgeRight = 0x04,
  kQREdgeBottom = 0x08,
  kQREdgeInnerVertical = 0x20,    // drawn as the right edge
  kQREdgeInnerHorizontal = 0x40,  // drawn as the bottom edge
};

class CReportPainter : public VObject {
 public:
  // The painter is not owned; it must outlive this one.
  explicit CReportPainter(VPainter& painter);
  ~CReportPainter() override;
  CReportPainter(const CReportPainter&) = delete;
  CReportPainter& operator=(const CReportPainter&) = delete;

  VPainter& GetPainter() const { return *fPainter; }

  // With intersect, the clip becomes the current one cut by rect and the
  // answer tells whether something is left; without, the clip becomes rect
  // and the answer tells whether its width and height are both above 0.
  bool ClipToRect(const VRect& rect, bool intersect);
  // Saves the current clip; PopClip puts the last saved one back (nothing
  // on an empty stack).
  void PushClip();
  void PopClip();
  SInt32 GetClipDepth() const { return fClipDepth; }

  // Widths 0.25, 0.5, 1 and 2 points (others in whole points); the two
  // fractions are sent as picture comment 182 (h 4, v 1 and h 2, v 1) for a
  // PostScript printer, and a whole width after them ends the hairline.
  void SetLineWidth(double points);
  double GetLineWidth() const { return fLineWidth; }
  // The width of the border's kind (1 to 4; others keep the width) and its
  // colour bytes as they stand.
  void SetBorderPen(const QRBorder& border);
  // The edges of a cell at (h, v), width by height, whose flags are set and
  // whose border kind draws (not 0 nor 255), in the order top, bottom,
  // inner horizontal, left, right, inner vertical; a two-point border is
  // drawn one point in and one point shorter.
  void DrawBorderSet(SInt32 h, SInt32 v, SInt32 width, SInt32 height, const QRBorderSet& borders,
                     UInt16 edges);

  // The text wrapped to *width (32000 when 0): the width used and the
  // height of its lines come back.
  void MeasureText(const VString& text, SInt32* width, SInt32* height);
  // The text wrapped into the rectangle in textColor; justification 1
  // centres, 2 is right, anything else left.
  void DrawTextBox(const VString& text, SInt32 h, SInt32 v, SInt32 width, SInt32 height,
                   SInt16 justification);
  // The picture at its own box; nothing for a null or empty one.
  void DrawPictureCell(VPicture* picture);
  // The picture scaled into rect; nothing for a null or empty one.
  void DrawPictureInRect(VPicture* picture, const VRect& rect);

  // 0x00BBGGRR; black when made.
  SInt32 textColor = 0;

 private:
  VPainter* fPainter;
  double fLineWidth = 1.0;
  SInt32 fClipDepth = 0;
  // The hairline picture comment last sent (SetLineWidth).
  enum : UInt8 { kNoHairline, kQuarterPoint, kHalfPoint };
  UInt8 fHairline = kNoHairline;
};

}  // namespace quickreport
