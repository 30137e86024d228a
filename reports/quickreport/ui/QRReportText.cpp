/*
 * Measures, wraps and draws report cell texts, pictures and borders, on screen through a VPainter
 * and for print through a CReportPainter. Screen text is first copied into a UTF-16 array.
 * Measuring for a given width and drawing wrapped text share one line breaker, so a cell's
 * measured height matches the lines drawn later with the same font and width. These text functions
 * use whatever font the painter has, so a style must be applied first, as the model's measure
 * does. The measuring painter and the icons live in the shared UI state, are made on demand and go
 * when that state is reset.
 */
#include "reports/quickreport/ui/QRReportText.h"

#include <algorithm>

#include "framework/core/VUniString.h"
#include "framework/system/VIcon.h"
#include "framework/system/VIntlMgr.h"
#include "framework/system/VPicture.h"
#include "framework/system/VShape.h"
#include "framework/ui/views/PainterKinds.h"
#include "framework/ui/views/VPainter.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/Fonts.h"
#include "reports/quickreport/QRFontInfo.h"
#include "reports/quickreport/ui/CReportPainter.h"

namespace quickreport {

namespace {

constexpr UniChar kReturn = 13;

// VString positions start at 1 and the array's at 0, hence the + 1. A negative length is raised to
// 0 before the cast, which would otherwise turn it into a huge size.
std::vector<UniChar> UnitsOf(const VString& text) {
  std::vector<UniChar> units(size_t(std::max<SInt32>(0, text.GetLength())));
  for (size_t i = 0; i < units.size(); ++i) units[i] = text.GetUniChar(SInt32(i) + 1);
  return units;
}

// An empty run is 0 wide without asking the painter, so the null data pointer an empty vector may
// give is not passed on. The cast drops any fraction of a point.
SInt32 MeasureUnits(VPainter& painter, const UniChar* units, SInt32 count) {
  if (count <= 0) return 0;
  return SInt32(painter.MeasureChars(units, count, VPainter::kUnicodeChars, 1.0));
}

// Without an international manager no character counts as a break, and lines are then cut purely
// by width.
bool IsBreakCharacter(UniChar unit) {
  const VIntlMgr* intl = ResolveIntlMgr(nullptr);
  return intl != nullptr && intl->IsWordBreakChar(unit);
}

// The icon from the application's resources: through the framework's
// resource file first, then the open resource files.
std::unique_ptr<VIcon> LoadAggregateIcon(SInt16 id) {
  // The result is not null even when both sources fail; callers get an icon without a picture
  // instead.
  auto icon = std::make_unique<VIcon>(nullptr, nullptr, id);
  if (icon->GetPixelImage() != nullptr) return icon;
  Handle resource = GetResource('cicn', id);
  if (resource == nullptr) return icon;
  // The icon is read through the dereferenced handle, so the block must not move until loading is
  // done.
  HLock(resource);
  IgnoreError(icon->LoadColorIcon(nullptr, reinterpret_cast<const UInt8*>(*resource),
                                  GetHandleSize(resource)),
              "a damaged icon stays empty: no picture, size 0");
  HUnlock(resource);
  ReleaseResource(resource);
  return icon;
}

}  // namespace

// All callers share this one painter and its font, so a caller sets its style before measuring and
// does not count on the font left by an earlier one.
VComputingPainter& GetReportMeasurePainter() {
  QRUiState& state = QuickReportUiState();
  if (!state.measurePainter) state.measurePainter = std::make_unique<VComputingPainter>();
  return *state.measurePainter;
}

// The state owns the icon, so the pointer holds until the state is reset. An icon that failed to
// load is kept too, and is not tried again before a reset.
VIcon* GetAggregateIcon(SInt32 k) {
  if (k < 0 || k >= kQRAggregateIconCount) return nullptr;
  QRUiState& state = QuickReportUiState();
  auto& icon = state.aggregateIcons[size_t(k)];
  if (!icon) icon = LoadAggregateIcon(SInt16(kQRFirstAggregateIcon + k));
  return icon.get();
}

// Works paragraph by paragraph, and within each takes the longest piece that fits, then moves back
// to a break character if there is one. Positions are appended without clearing the vector, so its
// size divided by 2 is the line count only if it came in empty.
void BreakTextIntoLines(VPainter& painter, const UniChar* text, SInt32 length, SInt32 width,
                        std::vector<SInt32>& lines) {
  if (length < 0 || (length > 0 && text == nullptr)) return;
  SInt32 paragraph = 0;
  // The test includes length itself, so an empty text still gives one line and a final return
  // gives an empty last line: "a\r" yields 0,1 and 2,2.
  while (paragraph <= length) {
    SInt32 end = paragraph;
    while (end < length && text[end] != kReturn) ++end;
    SInt32 first = paragraph;
    for (;;) {
      lines.push_back(first);
      const SInt32 rest = end - first;
      // A single remaining character is accepted whatever its width, which keeps the loop finite
      // when the width is smaller than a letter.
      if (rest <= 1 || MeasureUnits(painter, text + first, rest) <= width) {
        lines.push_back(end);
        break;
      }
      // The most characters that fit, at least one: widths grow with the
      // count, so a binary search over the counts finds it.
      SInt32 low = 1, high = rest - 1;
      // The whole rest is known not to fit, so the search stops at rest - 1. Rounding mid up
      // matters: with low 1 and high 2, rounding down would give 1 again and never end. For five
      // characters of which four fit, mid is 3, then 4, and low ends at 4.
      while (low < high) {
        const SInt32 mid = low + (high - low + 1) / 2;
        if (MeasureUnits(painter, text + first, mid) <= width)
          low = mid;
        else
          high = mid - 1;
      }
      const SInt32 fit = low;
      SInt32 breakAt = -1;
      // Scans back from the last character that fits and stops before the line's first one, since
      // a break there would make an empty line.
      for (SInt32 i = first + fit - 1; i > first; --i)
        if (IsBreakCharacter(text[i])) {
          breakAt = i;
          break;
        }
      if (breakAt < 0) {
        lines.push_back(first + fit);
        first += fit;
      } else {
        lines.push_back(breakAt);
        // Skips the break character, so it is neither drawn nor measured at the start of the next
        // line.
        first = breakAt + 1;
      }
    }
    // Steps over the return. After the last paragraph this gives length + 1, which ends the outer
    // loop.
    paragraph = end + 1;
  }
}

void BreakTextIntoLines(VPainter& painter, const VString& text, SInt32 width,
                        std::vector<SInt32>& lines) {
  const std::vector<UniChar> units = UnitsOf(text);
  BreakTextIntoLines(painter, units.data(), SInt32(units.size()), width, lines);
}

void MeasureReportText(VPainter& painter, const VString& text, SInt32* width, SInt32* height) {
  const SInt32 lineHeight = painter.GetLineHeight();
  const std::vector<UniChar> units = UnitsOf(text);
  const SInt32 length = SInt32(units.size());
  // The width is both input and output: 0 asks for the natural width, anything else is a limit to
  // wrap at.
  if (*width != 0) {
    std::vector<SInt32> lines;
    BreakTextIntoLines(painter, units.data(), length, *width, lines);
    *height = lineHeight * SInt32(lines.size() / 2);
    return;
  }
  SInt32 widest = 0, paragraphs = 1, start = 0;
  // Runs one step past the last unit so that the final paragraph is measured as well; the i <
  // length test comes first to keep that step from reading outside the array. For "\r\rc" the
  // paragraphs close at 0, 1 and 3, giving three lines and the width of "c".
  for (SInt32 i = 0; i <= length; ++i) {
    if (i < length && units[size_t(i)] != kReturn) continue;
    widest = std::max(widest, MeasureUnits(painter, units.data() + start, i - start));
    if (i < length) ++paragraphs;
    start = i + 1;
  }
  *width = widest;
  *height = lineHeight * paragraphs;
}

void MeasureReportTextForPrint(CReportPainter& painter, const VString& text, SInt32* width,
                               SInt32* height) {
  painter.MeasureText(text, width, height);
}

// Right alignment applies only when the text is narrower than the rectangle, so a longer text
// keeps its beginning in view. Centring has no such limit, and a longer text sticks out on both
// sides.
void DrawReportTextLine(VPainter& painter, const VString& text, SInt16 h, SInt16 v,
                        const VRect& rect) {
  const SInt32 lineHeight = painter.GetLineHeight();
  const SInt32 textWidth = SInt32(painter.GetStringWidth(text));
  SInt32 top = rect.GetTop();
  if (v == 1)
    top += (rect.GetHeight() - lineHeight) / 2;
  else if (v == 2)
    top += rect.GetHeight() - lineHeight;
  SInt32 left = rect.GetLeft();
  if (h == 1)
    left += (rect.GetWidth() - textWidth) / 2;
  else if (h == 2 && textWidth < rect.GetWidth())
    left += rect.GetWidth() - textWidth;
  // The text position is the baseline, so leading and ascent are added to the line's top. With top
  // 20, height 40, line height 13, leading 1 and ascent 9, centring gives 20 + 13 + 10 = 43.
  painter.SetTextPosition(left, top + painter.GetFontLeading() + painter.GetFontAscent());
  painter.DrawString(text);
}

void DrawReportText(VPainter& painter, const VString& text, SInt16 h, SInt16 v, SInt32 left,
                    SInt32 top, SInt32 width, SInt32 height) {
  if (width < 2) return;
  const VRect rect(left, top, width, height);
  // Must stay paired with RestoreClip at the end; the early return for narrow rectangles comes
  // before it, so the clip depth stays balanced.
  painter.SaveClip(false);
  painter.ClipToRect(rect, true);
  const std::vector<UniChar> units = UnitsOf(text);
  const SInt32 length = SInt32(units.size());
  // Returns are looked for separately because measuring the units as one run would not treat a
  // return as a line end.
  const bool oneParagraph = std::find(units.begin(), units.end(), kReturn) == units.end();
  if (oneParagraph && MeasureUnits(painter, units.data(), length) <= width) {
    DrawReportTextLine(painter, text, h, v, rect);
  } else {
    std::vector<SInt32> lines;
    BreakTextIntoLines(painter, units.data(), length, width, lines);
    const SInt32 lineHeight = painter.GetLineHeight();
    const SInt32 count = SInt32(lines.size() / 2);
    // Negative when the lines need more than the height. Three lines of 13 in a height of 26 give
    // -13, so bottom alignment starts above the rectangle and the clip hides the first line.
    const SInt32 spare = height - count * lineHeight;
    SInt32 y = top;
    if (v == 1)
      y += spare / 2;
    else if (v == 2)
      y += spare;
    VText line;
    for (SInt32 i = 0; i < count; ++i) {
      const SInt32 start = lines[size_t(2 * i)], end = lines[size_t(2 * i + 1)];
      line.FromUniText(units.data(), start, end - start, nullptr);
      // The vertical code is 0 here because y already holds the vertical placement of the whole
      // block.
      DrawReportTextLine(painter, line, h, 0, VRect(left, y, width, lineHeight));
      y += lineHeight;
    }
  }
  painter.RestoreClip();
}

void DrawReportTextInRect(VPainter& painter, const VString& text, SInt16 h, SInt16 v,
                          const VRect& rect) {
  DrawReportText(painter, text, h, v, rect.GetLeft(), rect.GetTop(), rect.GetWidth(),
                 rect.GetHeight());
}

// Only a horizontal justification is passed on; breaking into lines is left to the print painter.
void DrawReportTextBox(CReportPainter& painter, const VString& text, SInt16 justification,
                       SInt32 left, SInt32 top, SInt32 width, SInt32 height) {
  painter.DrawTextBox(text, left, top, width, height, justification);
}

void DrawReportTextBox(CReportPainter& painter, const VString& text, SInt16 justification,
                       const VRect& rect) {
  painter.DrawTextBox(text, rect.GetLeft(), rect.GetTop(), rect.GetWidth(), rect.GetHeight(),
                      justification);
}

namespace {

// Where a picture of its own size goes in rect by the alignment codes.
void AlignPicture(const VPicture& picture, SInt16 h, SInt16 v, const VRect& rect, SInt32* x,
                  SInt32* y) {
  // A picture larger than the rectangle gets a negative offset and overhangs: 100 wide in 50,
  // centred, starts 25 to the left. The callers do not clip it.
  const SInt32 pw = picture.GetWidth(), ph = picture.GetHeight();
  *x = rect.GetLeft();
  if (h == 1)
    *x += (rect.GetWidth() - pw) / 2;
  else if (h == 2)
    *x += rect.GetWidth() - pw;
  *y = rect.GetTop();
  if (v == 1)
    *y += (rect.GetHeight() - ph) / 2;
  else if (v == 2)
    *y += rect.GetHeight() - ph;
}

}  // namespace

void DrawReportPicture(VPainter& painter, VPicture* picture, SInt16 h, SInt16 v,
                       const VRect& rect) {
  if (picture == nullptr || picture->GetImageData() == nullptr) return;
  SInt32 x = 0, y = 0;
  AlignPicture(*picture, h, v, rect, &x, &y);
  // The painter draws the picture at the picture's own position, so that and the display mode are
  // changed for the call and put back, leaving the caller's object as it was.
  const SInt32 savedLeft = picture->GetLeft(), savedTop = picture->GetTop();
  const SInt16 savedMode = picture->GetDisplayMode();
  picture->SetPosition(x, y);
  picture->SetDisplayMode(kPictureDisplayDefault);
  painter.DrawPicture(picture, 1.0);
  picture->SetDisplayMode(savedMode);
  picture->SetPosition(savedLeft, savedTop);
}

void DrawReportPictureForPrint(CReportPainter& painter, VPicture* picture, SInt16 h, SInt16 v,
                               const VRect& rect) {
  if (picture == nullptr) return;
  SInt32 x = 0, y = 0;
  AlignPicture(*picture, h, v, rect, &x, &y);
  // As on screen, the position is only borrowed for the call; the display mode is left alone here.
  const SInt32 savedLeft = picture->GetLeft(), savedTop = picture->GetTop();
  picture->SetPosition(x, y);
  painter.DrawPictureCell(picture);
  picture->SetPosition(savedLeft, savedTop);
}

void ReportPictureRect(SInt16 format, SInt32 pw, SInt32 ph, SInt32 left, SInt32 top, SInt32 width,
                       SInt32 height, VRect* out) {
  switch (format) {
    case kQRPictureCentred:
      *out = VRect(left + (width - pw) / 2, top + (height - ph) / 2, pw, ph);
      return;
    case kQRPictureScaled: *out = VRect(left, top, width, height); return;
    case kQRPictureTopLeft:
    case kQRPictureTopLeft3:
    case kQRPictureTopLeft4: *out = VRect(left, top, pw, ph); return;
    case kQRPictureFitTopLeft:
    case kQRPictureFitCentred: {
      // The products of two 32-bit sizes below can exceed 32 bits, so the scaling is done in 64.
      SInt64 w = pw, h = ph;
      // Only a picture too large on some side is reduced, and the zero tests also keep the
      // divisions below from dividing by 0.
      if (width != 0 && height != 0 && pw != 0 && ph != 0 && (pw > width || ph > height)) {
        // The side with the smaller ratio is the tighter one and sets the scale. A 100 by 40
        // picture in a 50 by 40 cell has ratios 0.5 and 1, so it becomes 50 by 20.
        if (float(width) / float(pw) < float(height) / float(ph)) {
          w = width;
          h = SInt64(width) * ph / pw;
        } else {
          w = SInt64(height) * pw / ph;
          h = height;
        }
      }
      SInt64 x = left, y = top;
      if (format == kQRPictureFitCentred) {
        // Centres only along a side with room to spare; a picture left unreduced in a cell of
        // width 0 stays at the cell's left.
        if (w < width) x += (width - w) / 2;
        if (h < height) y += (height - h) / 2;
      }
      *out = VRect(SInt32(x), SInt32(y), SInt32(w), SInt32(h));
      return;
    }
    default: *out = VRect(left, top, 0, 0); return;
  }
}

void DrawReportPictureInRect(CReportPainter& painter, VPicture* picture, SInt16 format, SInt32 left,
                             SInt32 top, SInt32 width, SInt32 height) {
  if (width < 2 || picture == nullptr) return;
  // The natural-size formats can exceed the cell, so the clip is what keeps them inside it.
  painter.PushClip();
  painter.ClipToRect(VRect(left, top, width, height), true);
  VRect where;
  ReportPictureRect(format, picture->GetWidth(), picture->GetHeight(), left, top, width, height,
                    &where);
  painter.DrawPictureInRect(picture, where);
  painter.PopClip();
}

void DrawReportPictureInRect(CReportPainter& painter, VPicture* picture, SInt16 format,
                             const VRect& rect) {
  DrawReportPictureInRect(painter, picture, format, rect.GetLeft(), rect.GetTop(), rect.GetWidth(),
                          rect.GetHeight());
}

void ApplyReportFont(VPainter& painter, const CQR_FontInfo& style) {
  if (style.fontNumber != QRMixedFont) {
    // A name wins over the number; the number is only turned into a name when no name is stored.
    if (style.fontName.GetLength() > 0) {
      painter.SetFontName(style.fontName);
    } else {
      Str255 name;
      GetFontName(style.fontNumber, name);
      VStr<255> fromNumber;
      fromNumber.FromPString(name);
      painter.SetFontName(fromNumber);
    }
  }
  if (style.fontSize > 0) painter.SetFontSize(style.fontSize);
  painter.SetFontFace(style.style);
  if (style.textColor != kQRMixedTextColor && style.textColor != QRMixedColor)
    painter.SetTextColorRGB(style.textColor);
}

// The colour is set after the switch, so a kind that draws nothing returns before any setter has
// touched the painter.
bool ApplyBorderPen(VPainter& painter, const QRBorder& border) {
  switch (border.kind) {
    case kQRBorderDotted: {
      static const Pattern kDotted{{0x77, 0xBB, 0xDD, 0xEE, 0x77, 0xBB, 0xDD, 0xEE}};
      painter.SetLineWidth(0.25);
      painter.SetLinePatternData(kDotted);
      break;
    }
    case kQRBorderGrey:
      painter.SetLineWidth(0.5);
      painter.SetLinePattern(kPainterPatternGrey);
      break;
    case kQRBorderOne:
      painter.SetLineWidth(1);
      painter.SetLinePattern(kPainterPatternSolid);
      break;
    case kQRBorderTwo:
      painter.SetLineWidth(2);
      painter.SetLinePattern(kPainterPatternSolid);
      break;
    default: return false;
  }
  painter.SetLineColorRGB(border.red, border.green, border.blue);
  return true;
}

void DrawReportBorders(VPainter& painter, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                       const QRBorderSet& borders, UInt16 edges) {
  // One row per edge: its flag in edges, its index in the border set, its direction and the side
  // it lies on. Inner borders count as far edges, drawn at the cell's bottom or right.
  struct Edge {
    UInt16 flag;
    int border;
    bool horizontal;
    bool farSide;  // at the bottom or the right
  };
  static const Edge kEdges[] = {
      {kQREdgeTop, kQRBorderTop, true, false},
      {kQREdgeBottom, kQRBorderBottom, true, true},
      {kQREdgeInnerHorizontal, kQRBorderInnerHorizontal, true, true},
      {kQREdgeLeft, kQRBorderLeft, false, false},
      {kQREdgeRight, kQRBorderRight, false, true},
      {kQREdgeInnerVertical, kQRBorderInnerVertical, false, true},
  };
  bool drew = false;
  for (const Edge& edge : kEdges) {
    if ((edges & edge.flag) == 0) continue;
    const QRBorder& border = borders.borders[edge.border];
    if (!ApplyBorderPen(painter, border)) continue;
    drew = true;
    // The adjustment both moves a far edge and changes the line's length. With -1, the bottom of a
    // cell at 10,20 sized 50 by 30 is drawn at 49 and is 49 long.
    const SInt32 a = edge.horizontal ? BorderAdjustY(border) : BorderAdjustX(border);
    if (edge.horizontal)
      painter.DrawLineRel(left, edge.farSide ? top + height + a : top, width + a, 0);
    else
      painter.DrawLineRel(edge.farSide ? left + width + a : left, top, 0, height + a);
  }
  // Keeps a dotted or grey pattern from reaching later lines. Line width and colour are not
  // restored and stay those of the last border drawn.
  if (drew) painter.SetLinePattern(kPainterPatternSolid);
}

// The painter is not owned; one passed in must outlive this object.
QRPainterMeasure::QRPainterMeasure(VPainter* painter) : fPainter(painter) {}

VPainter& QRPainterMeasure::Painter() const {
  return fPainter != nullptr ? *fPainter : GetReportMeasurePainter();
}

// A width of 0 asks for the widest paragraph, unwrapped. The style stays set on the painter
// afterwards, also on one the caller supplied.
SInt32 QRPainterMeasure::TextWidth(const CQR_FontInfo& style, const VString& text) const {
  VPainter& painter = Painter();
  ApplyReportFont(painter, style);
  SInt32 width = 0, height = 0;
  MeasureReportText(painter, text, &width, &height);
  return width;
}

SInt16 QRPainterMeasure::LineHeight(const CQR_FontInfo& style) const {
  VPainter& painter = Painter();
  ApplyReportFont(painter, style);
  return painter.GetLineHeight();
}

// Icon 0 stands for the whole set, so layout relies on the icons having one size.
SInt16 QRPainterMeasure::AggregateIconWidth() const {
  const VIcon* icon = GetAggregateIcon(0);
  return icon != nullptr ? SInt16(icon->GetWidth()) : SInt16(0);
}

SInt16 QRPainterMeasure::AggregateIconHeight() const {
  const VIcon* icon = GetAggregateIcon(0);
  return icon != nullptr ? SInt16(icon->GetHeight()) : SInt16(0);
}

// The object lasts as long as the program, so callers may keep the pointer and must not delete it.
const QRTextMeasure* ReportPainterMeasure() {
  // It holds no painter of its own: the measuring painter is looked up at
  // each use, so a reset of the library's state leaves it valid.
  static const QRPainterMeasure measure;
  return &measure;
}

// Compares addresses only and never reads through area, so a pointer can be checked here before it
// is used.
const CQR_ReportArea* FindQuickReportArea(const CQuickReportPackage& package,
                                          const CQR_ReportArea* area) {
  if (area == nullptr) return nullptr;
  const auto& open = package.openEditors;
  return std::find(open.begin(), open.end(), area) != open.end() ? area : nullptr;
}

// The limit counts UTF-16 units: of 70, the first 63 are kept. The new name replaces the previous
// one, and an empty name clears it.
void SetReportCallbackMethodName(CQuickReportPackage& package, const VString& name) {
  const std::vector<UniChar> units = UnitsOf(name);
  const SInt32 kept = std::min<SInt32>(SInt32(units.size()), kQRCallbackNameLength);
  package.callbackMethodName.FromUniText(units.data(), 0, kept, nullptr);
}

}  // namespace quickreport
