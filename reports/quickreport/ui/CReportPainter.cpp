#include "reports/quickreport/ui/CReportPainter.h"

#include <cmath>

#include "forms/layout/ui/StaticObjectDrawing.h"
#include "framework/system/VPicture.h"
#include "framework/system/VShape.h"
#include "framework/ui/views/VPainter.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "reports/quickreport/ui/QRReportText.h"

namespace quickreport {

namespace {

constexpr SInt16 kHairlineComment = 182;

// Each operation draws in the painter's port and leaves the port that was
// current before it current again: the printer output draws between the
// steps of a job that may have another port current.
class KeepCurrentPort {
 public:
  KeepCurrentPort() { GetGWorld(&port_, &device_); }
  ~KeepCurrentPort() { SetGWorld(port_, device_); }
  KeepCurrentPort(const KeepCurrentPort&) = delete;
  KeepCurrentPort& operator=(const KeepCurrentPort&) = delete;

 private:
  CGrafPtr port_ = nullptr;
  GDHandle device_ = nullptr;
};

}  // namespace

CReportPainter::CReportPainter(VPainter& painter) : fPainter(&painter) {}

CReportPainter::~CReportPainter() {
  // A cell drawn half when the output stopped leaves its clip behind.
  while (fClipDepth > 0) PopClip();
}

bool CReportPainter::ClipToRect(const VRect& rect, bool intersect) {
  const KeepCurrentPort keep;
  fPainter->ClipToRect(rect, intersect);
  if (!intersect) return rect.GetWidth() > 0 && rect.GetHeight() > 0;
  fPainter->SetCurrentPort();
  RgnHandle clip = NewRgn();
  if (clip == nullptr) return false;
  GetClip(clip);
  const bool left = !EmptyRgn(clip);
  DisposeRgn(clip);
  return left;
}

void CReportPainter::PushClip() {
  const KeepCurrentPort keep;
  fPainter->SaveClip(false);
  ++fClipDepth;
}

void CReportPainter::PopClip() {
  const KeepCurrentPort keep;
  if (fClipDepth <= 0) return;
  fPainter->RestoreClip();
  --fClipDepth;
}

void CReportPainter::SetLineWidth(double points) {
  const KeepCurrentPort keep;
  fLineWidth = points;
  // A PostScript printer draws lines thinner than the one-point pen when
  // picture comment 182 names the fraction; the comment goes out only when
  // the kind of line changes, and a whole width ends the hairline.
  const UInt8 hairline = points == 0.25 ? kQuarterPoint : points == 0.5 ? kHalfPoint : kNoHairline;
  if (hairline != fHairline) {
    fPainter->SetCurrentPort();
    if (hairline == kQuarterPoint) {
      forms::BeginHairline();
    } else if (hairline == kHalfPoint) {
      if (Handle data = NewHandle(4)) {
        // A Point as stored: vertical, then horizontal.
        platform::WriteBE16(reinterpret_cast<UInt8*>(*data), 1);
        platform::WriteBE16(reinterpret_cast<UInt8*>(*data) + 2, 2);
        PicComment(kHairlineComment, 4, data);
        DisposeHandle(data);
      }
    } else {
      forms::EndHairline();
    }
    fHairline = hairline;
  }
  // Hairlines keep their fraction on the page (the print port makes them
  // thin); other widths are whole points.
  fPainter->SetLineWidth(hairline != kNoHairline ? points : std::trunc(points));
}

void CReportPainter::SetBorderPen(const QRBorder& border) {
  const KeepCurrentPort keep;
  static constexpr double kWidths[] = {0.25, 0.5, 1, 2};
  if (border.kind >= kQRBorderDotted && border.kind <= kQRBorderTwo)
    SetLineWidth(kWidths[border.kind - kQRBorderDotted]);
  // The pattern and the colour bytes of the kind; other kinds keep the pen.
  (void)ApplyBorderPen(*fPainter, border);
}

void CReportPainter::DrawBorderSet(SInt32 h, SInt32 v, SInt32 width, SInt32 height,
                                   const QRBorderSet& borders, UInt16 edges) {
  const KeepCurrentPort keep;
  // Edge by edge, in the drawing order, so that each line's width goes
  // through SetLineWidth and its hairline comment.
  static const struct {
    UInt16 flag;
    int border;
  } kOrder[] = {{kQREdgeTop, kQRBorderTop},
                {kQREdgeBottom, kQRBorderBottom},
                {kQREdgeInnerHorizontal, kQRBorderInnerHorizontal},
                {kQREdgeLeft, kQRBorderLeft},
                {kQREdgeRight, kQRBorderRight},
                {kQREdgeInnerVertical, kQRBorderInnerVertical}};
  for (const auto& edge : kOrder) {
    if ((edges & edge.flag) == 0) continue;
    const QRBorder& border = borders.borders[edge.border];
    if (border.kind == kQRBorderNone || border.kind == kQRBorderMixed) continue;
    SetBorderPen(border);
    DrawReportBorders(*fPainter, h, v, width, height, borders, edge.flag);
  }
}

void CReportPainter::MeasureText(const VString& text, SInt32* width, SInt32* height) {
  const KeepCurrentPort keep;
  SInt32 wrap = *width == 0 ? 32000 : *width;
  std::vector<SInt32> lines;
  BreakTextIntoLines(*fPainter, text, wrap, lines);
  SInt32 widest = 0;
  std::vector<UniChar> units(size_t(text.GetLength()));
  for (SInt32 i = 0; i < text.GetLength(); ++i) units[size_t(i)] = text.GetUniChar(i + 1);
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    const SInt32 n = lines[i + 1] - lines[i];
    if (n <= 0) continue;
    const SInt32 w =
        SInt32(fPainter->MeasureChars(units.data() + lines[i], n, VPainter::kUnicodeChars, 1.0));
    if (w > widest) widest = w;
  }
  *width = widest;
  *height = SInt32(lines.size() / 2) * fPainter->GetLineHeight();
}

void CReportPainter::DrawTextBox(const VString& text, SInt32 h, SInt32 v, SInt32 width,
                                 SInt32 height, SInt16 justification) {
  const KeepCurrentPort keep;
  fPainter->SetTextColorRGB(textColor);
  const SInt16 align = justification == 1 ? 1 : justification == 2 ? 2 : 0;
  DrawReportText(*fPainter, text, align, 0, h, v, width, height);
}

namespace {

// Draws the picture in box by display mode, its own box and mode put back
// afterwards.
void DrawPictureAt(VPainter& painter, VPicture& picture, const VRect& box, SInt16 mode) {
  const VRect saved(picture);
  const SInt16 savedMode = picture.GetDisplayMode();
  picture.SetPosition(box.GetLeft(), box.GetTop());
  picture.SetSize(box.GetWidth(), box.GetHeight());
  picture.SetDisplayMode(mode);
  painter.DrawPicture(&picture, 1.0);
  picture.SetDisplayMode(savedMode);
  picture.SetPosition(saved.GetLeft(), saved.GetTop());
  picture.SetSize(saved.GetWidth(), saved.GetHeight());
}

// The painter's display mode that stretches a picture to its shape.
constexpr SInt16 kPainterStretched = 5;

}  // namespace

void CReportPainter::DrawPictureCell(VPicture* picture) {
  const KeepCurrentPort keep;
  if (picture == nullptr || picture->GetImageData() == nullptr) return;
  DrawPictureAt(*fPainter, *picture, VRect(*picture), kPictureDisplayDefault);
}

void CReportPainter::DrawPictureInRect(VPicture* picture, const VRect& rect) {
  const KeepCurrentPort keep;
  if (picture == nullptr || picture->GetImageData() == nullptr) return;
  if (rect.GetWidth() <= 0 || rect.GetHeight() <= 0) return;
  DrawPictureAt(*fPainter, *picture, rect, kPainterStretched);
}

}  // namespace quickreport
