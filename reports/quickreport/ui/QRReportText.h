// The quick report's text and picture helpers: the program-wide measuring
// painter, the aggregate icons, the measuring of a cell text with or without
// a width, its line breaking, the drawing of a text aligned and wrapped in a
// rectangle and of a picture in a rectangle by alignment or display format,
// on screen (VPainter) and for print (CReportPainter); the painter side of
// cell styles and borders; the QRTextMeasure the model measures with; and
// the two accessors of the package the report commands use.
//
// Alignment codes: horizontal 0 left, 1 centre, 2 right; vertical 0 top,
// 1 centre, 2 bottom. Other codes draw as 0.
#pragma once

#include <vector>

#include "platform/MacTypes.h"
#include "reports/quickreport/QRBorders.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/ui/QRUiState.h"

class VComputingPainter;
class VIcon;
class VPainter;
class VPicture;
class VRect;
class VString;

namespace quickreport {

class CReportPainter;
class CQR_FontInfo;

// Picture display formats of a cell: 0, 3 and 4 natural size at the top
// left; 1 natural size centred; 2 scaled to the rectangle; 5 reduced in
// proportion to fit when larger, at the top left; 6 the same, centred.
enum : SInt16 {
  kQRPictureTopLeft = 0,
  kQRPictureCentred = 1,
  kQRPictureScaled = 2,
  kQRPictureTopLeft3 = 3,
  kQRPictureTopLeft4 = 4,
  kQRPictureFitTopLeft = 5,
  kQRPictureFitCentred = 6,
};

// The measuring painter, made on first use and kept.
VComputingPainter& GetReportMeasurePainter();
// Icon k (0 to 5), made on first use from 'cicn' 14933 + k; null outside
// 0..5. A missing resource gives an icon without picture, of size 0.
VIcon* GetAggregateIcon(SInt32 k);

// The line breaking of a cell text (UTF-16) for a width, with the painter's
// font: two positions per line (start, end excluded) appended to lines.
// Paragraphs end at carriage returns (13), which belong to no line; an
// empty paragraph is one empty line. A line ends at the last break
// character that fits (which then belongs to neither line), or after the
// characters that fit (at least one).
void BreakTextIntoLines(VPainter& painter, const UniChar* text, SInt32 length, SInt32 width,
                        std::vector<SInt32>& lines);
void BreakTextIntoLines(VPainter& painter, const VString& text, SInt32 width,
                        std::vector<SInt32>& lines);

// With *width not 0: the text broken for that width, *height the line
// height times the lines, *width unchanged. With 0: cut at carriage
// returns, *width the widest paragraph, *height the line height times the
// paragraphs (empty ones count in the height only).
void MeasureReportText(VPainter& painter, const VString& text, SInt32* width, SInt32* height);
// The printer's measure (CReportPainter::MeasureText).
void MeasureReportTextForPrint(CReportPainter& painter, const VString& text, SInt32* width,
                               SInt32* height);

// One line aligned in the rectangle, not clipped.
void DrawReportTextLine(VPainter& painter, const VString& text, SInt16 h, SInt16 v,
                        const VRect& rect);
// A text in a rectangle, clipped to it: one line when it has no return and
// fits, else broken into lines placed by the vertical code. Nothing when the
// width is below 2.
void DrawReportText(VPainter& painter, const VString& text, SInt16 h, SInt16 v, SInt32 left,
                    SInt32 top, SInt32 width, SInt32 height);
void DrawReportTextInRect(VPainter& painter, const VString& text, SInt16 h, SInt16 v,
                          const VRect& rect);
// The printer output's order of arguments (CReportPainter::DrawTextBox).
void DrawReportTextBox(CReportPainter& painter, const VString& text, SInt16 justification,
                       SInt32 left, SInt32 top, SInt32 width, SInt32 height);
void DrawReportTextBox(CReportPainter& painter, const VString& text, SInt16 justification,
                       const VRect& rect);

// The picture at its own size, placed in rect by the alignment codes.
void DrawReportPicture(VPainter& painter, VPicture* picture, SInt16 h, SInt16 v, const VRect& rect);
void DrawReportPictureForPrint(CReportPainter& painter, VPicture* picture, SInt16 h, SInt16 v,
                               const VRect& rect);
// The rectangle a picture of pw by ph takes in a cell by display format
// (the enum above); empty (0 by 0 at the cell's top left) for another
// format.
void ReportPictureRect(SInt16 format, SInt32 pw, SInt32 ph, SInt32 left, SInt32 top, SInt32 width,
                       SInt32 height, VRect* out);
// The picture in a cell by display format, clipped to the cell; nothing
// when the width is below 2 or the picture is null.
void DrawReportPictureInRect(CReportPainter& painter, VPicture* picture, SInt16 format, SInt32 left,
                             SInt32 top, SInt32 width, SInt32 height);
void DrawReportPictureInRect(CReportPainter& painter, VPicture* picture, SInt16 format,
                             const VRect& rect);

// The painter side of a cell style: font by name (the number's name when
// the style has none), size, face and text colour. Mixed markers leave the
// painter's value.
void ApplyReportFont(VPainter& painter, const CQR_FontInfo& style);
// The line style of a border (width, pattern, colour); false for kinds that
// draw nothing (0, 255), leaving the painter as it was.
bool ApplyBorderPen(VPainter& painter, const QRBorder& border);
// A cell's borders through a painter, with the edges of CReportPainter's
// flags; the line pattern is solid again afterwards.
void DrawReportBorders(VPainter& painter, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                       const QRBorderSet& borders, UInt16 edges);

// What the model measures with: the measuring painter set to each style.
class QRPainterMeasure : public QRTextMeasure {
 public:
  // The measuring painter when none is given.
  explicit QRPainterMeasure(VPainter* painter = nullptr);
  SInt32 TextWidth(const CQR_FontInfo& style, const VString& text) const override;
  SInt16 LineHeight(const CQR_FontInfo& style) const override;
  SInt16 AggregateIconWidth() const override;
  SInt16 AggregateIconHeight() const override;

 private:
  VPainter& Painter() const;
  VPainter* fPainter;
};

// The measure documents take when made (the measuring painter's), for the
// model's hook (app/QuickReportMeasureServices.cpp installs it).
const QRTextMeasure* ReportPainterMeasure();

// The area when it is one of the package's open report areas, else null.
const CQR_ReportArea* FindQuickReportArea(const CQuickReportPackage& package,
                                          const CQR_ReportArea* area);
// Keeps at most 63 characters of the name.
void SetReportCallbackMethodName(CQuickReportPackage& package, const VString& name);

}  // namespace quickreport
