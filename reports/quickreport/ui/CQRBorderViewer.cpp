#include "reports/quickreport/ui/CQRBorderViewer.h"

#include "framework/ui/views/VPainter.h"
#include "reports/quickreport/ui/QRReportText.h"

namespace quickreport {

namespace {

// Kinds 1 to 4 draw; none and mixed do not.
bool Draws(const QRBorder& border) {
  return border.kind >= kQRBorderDotted && border.kind <= kQRBorderTwo;
}

}  // namespace

CQRBorderViewer::CQRBorderViewer(VView* parent, const VRect* rect) : VFrame(parent, rect) {
  for (QRBorder& b : borders) b = QRBorder{kQRBorderDotted, 0, 0, 0};
}

CQRBorderViewer::~CQRBorderViewer() {
  if (ownerSlot != nullptr && *ownerSlot == this) *ownerSlot = nullptr;
}

void CQRBorderViewer::SetBorders(const QRBorderSet& set) {
  for (int i = 0; i < kQRBorderCount; ++i) borders[i] = set.borders[i];
}

void CQRBorderViewer::GetBorders(QRBorderSet& out) const {
  for (int i = 0; i < kQRBorderCount; ++i) out.borders[i] = borders[i];
}

void CQRBorderViewer::SetInnerLines(bool vertical, bool horizontal) {
  showVerticalInner = vertical ? 1 : 0;
  showHorizontalInner = horizontal ? 1 : 0;
}

void CQRBorderViewer::Draw(VPainter* painter) {
  if (painter == nullptr) return;
  const SInt32 w = GetWidth(), h = GetHeight();
  const SInt32 m = kQRPreviewMargin;
  const SInt32 x = w / 2, y = h / 2;
  const bool inV = showVerticalInner != 0, inH = showHorizontalInner != 0;
  painter->SetBackColor(0);
  painter->EraseRectCoords(0, 0, w, h);

  // The marks: where the block's edges would meet the frame, and where an
  // inner line crosses the margins.
  painter->SetLineColor(kQRPreviewMarkColor);
  painter->SetLinePattern(kPainterPatternGrey);
  painter->SetLineWidth(1);
  for (const SInt32 cx : {m, w - m})
    for (const SInt32 cy : {m, h - m}) {
      const SInt32 outH = cx == m ? m / 2 : w - m / 2;
      const SInt32 outV = cy == m ? m / 2 : h - m / 2;
      painter->DrawLine(outH, cy, cx, cy);
      painter->DrawLine(cx, outV, cx, cy);
    }
  if (inV) {
    painter->DrawLine(x - 5, m, x + 5, m);
    painter->DrawLine(x - 5, h - m, x + 5, h - m);
    painter->DrawLine(x, m / 2, x, m);
    painter->DrawLine(x, h - m, x, h - m / 2);
  }
  if (inH) {
    painter->DrawLine(m, y - 5, m, y + 5);
    painter->DrawLine(w - m, y - 5, w - m, y + 5);
    painter->DrawLine(m / 2, y, m, y);
    painter->DrawLine(w - m, y, w - m / 2, y);
  }

  // Where each border runs; an inner one only when its line is shown.
  struct Place {
    int border;
    bool horizontal;
    SInt32 at;
    bool shown;
  };
  const Place places[] = {
      {kQRBorderTop, true, m, true},           {kQRBorderInnerHorizontal, true, y, inH},
      {kQRBorderBottom, true, h - m, true},    {kQRBorderLeft, false, m, true},
      {kQRBorderInnerVertical, false, x, inV}, {kQRBorderRight, false, w - m, true},
  };

  // Mixed borders: cells that differ there.
  painter->SetLineWidth(3);
  for (const Place& p : places) {
    if (!p.shown || borders[p.border].kind != kQRBorderMixed) continue;
    if (p.horizontal)
      painter->DrawLine(m, p.at, w - m, p.at);
    else
      painter->DrawLine(p.at, m, p.at, h - m);
  }
  painter->SetLinePattern(kPainterPatternSolid);

  // The horizontal border drawn at a height, the vertical one at a left.
  auto horizontalAt = [&](SInt32 v) -> const QRBorder* {
    for (const Place& p : places)
      if (p.horizontal && p.at == v && p.shown) return &borders[p.border];
    return nullptr;
  };
  auto verticalAt = [&](SInt32 hh) -> const QRBorder* {
    for (const Place& p : places)
      if (!p.horizontal && p.at == hh && p.shown) return &borders[p.border];
    return nullptr;
  };
  auto drawn = [](const QRBorder* b) { return b != nullptr && Draws(*b); };

  for (const Place& p : places) {
    const QRBorder& border = borders[p.border];
    if (!p.shown || !Draws(border)) continue;
    // Split at the crossing inner line when it is shown.
    const bool split = p.horizontal ? inV : inH;
    const SInt32 end = p.horizontal ? w - m : h - m;
    const SInt32 middle = p.horizontal ? x : y;
    const SInt32 ends[2][2] = {{m, split ? middle : end}, {middle, end}};
    for (int s = 0; s < (split ? 2 : 1); ++s) {
      SInt32 a = ends[s][0], b = ends[s][1];
      if (p.horizontal) {
        // Further left under a two-point line; shorter unless a line ends it.
        const QRBorder* left = verticalAt(a);
        if (left != nullptr && left->kind == kQRBorderTwo) --a;
        if (!drawn(verticalAt(b))) --b;
      } else {
        // The inner vertical line starts below a line drawn across its top.
        if (p.border == kQRBorderInnerVertical && drawn(horizontalAt(a))) ++a;
        if (!drawn(horizontalAt(b))) --b;
      }
      (void)ApplyBorderPen(*painter, border);
      if (p.horizontal)
        painter->DrawLine(a, p.at, b, p.at);
      else
        painter->DrawLine(p.at, a, p.at, b);
    }
  }
  painter->SetLinePattern(kPainterPatternSolid);
}

}  // namespace quickreport
