/*
 * Produces the data labels of a chart: it builds a label's text, sets its font, then measures,
 * places and draws it against an anchor rectangle. ChartDataLabelText hands the caller a new
 * handle, which ChartDrawDataLabel reads without disposing of it. ChartApplyValueLabelStyle has to
 * run before drawing, because measuring uses the port's current font and the ascent and line
 * height it returns are passed on. The two check functions at the end force stored options into
 * values that suit the chart type.
 */
#include "chart/engine/core/ChartValueLabels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartNumbers.h"
#include "chart/base/ChartValue.h"
#include "chart/engine/core/ChartDataTips.h"
#include "chart/engine/draw/ChartPrimitives.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextEdit.h"
#include "platform/draw/TextMetrics.h"

namespace cr = chartrec;

// File-local helpers carry the file's subject: the library is built in
// unity batches.
namespace chart_value_labels {
namespace {

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536 and
// throw the label to the other side.
SInt16 Clamp16(SInt64 v) { return SInt16(std::clamp<SInt64>(v, -32768, 32767)); }

// The width TextEdit wraps a box label at: far wider than any label, so
// that its lines end at returns only.
constexpr SInt16 kReturnsOnlyWrap = 994;

// The label's size by orientation; false for an orientation with none.
bool MeasureLabel(ChartArea* area, UInt8 orientation, const UInt8* text, SInt16 length,
                  SInt16 anchorWidth, SInt16 lineHeight, SInt16* w, SInt16* h) {
  switch (orientation) {
    case kChartLabelHorizontal:
      // The wrap width grows with the anchor, so an anchor 40 wide gives 1034; the clamp keeps a
      // huge anchor from wrapping to a negative width.
      ChartMeasureWrappedText(area, w, h, Clamp16(SInt32(anchorWidth) + kReturnsOnlyWrap), text,
                              length);
      return true;
    // One character per line: the column is as wide as an 'M', and 5 characters at a line height
    // of 12 make it 60 high.
    case kChartLabelStacked:
      *w = CharWidth('M');
      *h = Clamp16(SInt32(lineHeight) * length);
      return true;
    // Turned text swaps its measures: the line height becomes the width and the text's run becomes
    // the height.
    case kChartLabelReadsDown:
    case kChartLabelReadsUp:
      *w = lineHeight;
      *h = TextWidth(text, 0, length);
      return true;
    default: return false;
  }
}

// The label's top-left by the placement code; false for a code that names
// no place in the orientation.
bool PlaceLabel(UInt8 code, bool sideways, const Rect& a, SInt16 w, SInt16 h, SInt16 axis,
                SInt16* top, SInt16* left) {
  // The subtraction is done in 32 bits because two 16-bit edges can lie further apart than 32767,
  // as with -30000 and 30000.
  const SInt32 aw = SInt32(a.right) - a.left;
  const SInt32 ah = SInt32(a.bottom) - a.top;
  // Sideways, the end is the anchor's right edge and the base its left, and the label is always
  // centred vertically. The left, right and below codes have no case here and return false.
  if (sideways) {
    SInt32 l = 0;
    switch (code) {
      case kChartValueLabelOutsideEnd: l = a.right; break;
      case kChartValueLabelOutsideBase: l = SInt32(a.left) - w; break;
      case kChartValueLabelInsideEnd: l = SInt32(a.right) - w; break;
      // The shift rounds down, also when the label is wider than the anchor: 40 against 25 gives
      // an inset of 7, while 10 against 15 gives -3, so the label overhangs on both sides.
      case kChartValueLabelCentred: l = a.left + ((aw - w) >> 1); break;
      case kChartValueLabelInsideBase: l = a.left; break;
      case kChartValueLabelOnAxis: l = axis - (SInt32(w) >> 1); break;
      default: return false;
    }
    *top = Clamp16(a.top + ((ah - h) >> 1));
    *left = Clamp16(l);
    return true;
  }
  SInt32 t = 0;
  switch (code) {
    // Upright, the outside places keep a gap of 3: with the anchor's top at 50 and a label 12
    // high, the label starts at 35. The below code, by contrast, starts right at the anchor's
    // bottom.
    case kChartValueLabelOutsideEnd: t = SInt32(a.top) - h - 3; break;
    case kChartValueLabelOutsideBase: t = SInt32(a.bottom) + 3; break;
    case kChartValueLabelInsideEnd: t = a.top; break;
    case kChartValueLabelCentred:
    case kChartValueLabelLeft:
    case kChartValueLabelRight: t = a.top + ((ah - h) >> 1); break;
    case kChartValueLabelInsideBase: t = SInt32(a.bottom) - h; break;
    case kChartValueLabelOnAxis: t = axis - (SInt32(h) >> 1); break;
    case kChartValueLabelBelow: t = a.bottom; break;
    default: return false;
  }
  SInt32 l = 0;
  // Only the left and right codes move the label beside the anchor; the others centre it
  // horizontally. Both were centred vertically in the switch above.
  if (code == kChartValueLabelLeft)
    l = SInt32(a.left) - w;
  else if (code == kChartValueLabelRight)
    l = a.right;
  else
    l = a.left + ((aw - w) >> 1);
  *top = Clamp16(t);
  *left = Clamp16(l);
  return true;
}

// A box label: a TextEdit record over the label's rectangle, aligned as
// its place asks (right-aligned left of a point, default right of it,
// centred otherwise).
void DrawBoxLabel(UInt8 code, const Rect& r, const UInt8* text, SInt16 length) {
  TEHandle te = TENew(&r, &r);
  // Without a TextEdit record nothing is drawn, yet ChartDrawDataLabel still reports the label's
  // rectangle.
  if (!te) return;
  TESetText(text, length, te);
  SInt16 just = teCenter;
  if (code == kChartValueLabelLeft) just = teFlushRight;
  if (code == kChartValueLabelRight) just = teFlushDefault;
  TESetAlignment(just, te);
  TECalText(te);
  (**te).destRect = r;
  TEUpdate(&r, te);
  TEDispose(te);
}

// The midpoint as 16.16 fixed point: half the sum times 65536 is the sum times 32768, which keeps
// the half. 10 and 13 give 753664, or 11.5. The product fits 32 bits for any two SInt16 values.
Fixed MiddleOf(SInt16 a, SInt16 b) { return Fixed((SInt32(a) + b) * 32768); }

}  // namespace
}  // namespace chart_value_labels

namespace cvl = chart_value_labels;

// *text is set to nil before anything can fail, so a caller sees either a finished label or nil. A
// handle that comes back belongs to the caller.
void ChartDataLabelText(ChartArea* area, Handle* text, SInt16 category, SInt16 series,
                        ChartRecordHandle chart) {
  if (!text) return;
  *text = nullptr;
  const UInt8 content = ChartGetByte(chart, cr::kValueLabelContent);
  // Relies on kChartValueLabelCategoryPercent being the highest content code; larger bytes yield
  // no label.
  if (content > kChartValueLabelCategoryPercent) return;
  ChartLabelTableHandle seriesTable = GetChartSeries(chart);
  const ChartValueTableHandle values = GetSeriesEntry(seriesTable, series).values;
  Handle made = nullptr;
  if (content == kChartValueLabelPercent) {
    // A percentage on its own starts from an empty handle, which ChartAppendPercent then grows.
    made = ChartNewLockedHandle(0);
    if (!made) return;
  } else {
    const bool ofCategory =
        content == kChartValueLabelCategory || content == kChartValueLabelCategoryPercent;
    const ChartValue value =
        ChartTableEntryValue(area, category, ofCategory ? GetChartCategories(chart) : values);
    Str255 format = {0};
    ChartFormatHandleText(ChartGetHandleField(chart, cr::kValueLabelFormat), format);
    if (ChartHostFormatValue(value, ChartGetByte(chart, cr::kValueLabelDateFormat),
                             ChartGetByte(chart, cr::kValueLabelTimeFormat), format,
                             &made) != noErr)
      return;
  }
  if (content != kChartValueLabelValue && content != kChartValueLabelCategory) {
    const SInt16 scaleKind = ChartGetByte(chart, cr::kValueScaleKind);
    const double total = ChartCategoryTotal(area, chart, category, seriesTable);
    const double value = ChartValueAsNumber(area, scaleKind, category, values);
    // Only a horizontal label is laid out in lines by TextEdit, so only there does the percentage
    // go on a line of its own. "East" with a 25% share becomes "East", a return and " (25%)"; in
    // the other orientations it is "East (25%)", and a percentage alone is just "25%".
    const bool inBox = ChartGetByte(chart, cr::kValueLabelOrientation) == kChartLabelHorizontal;
    const bool alone = content == kChartValueLabelPercent;
    if (ChartAppendPercent(inBox && !alone, !alone, value, total, made) != noErr) {
      ChartDisposeHandle(&made);
      return;
    }
  }
  *text = made;
}

OSErr ChartAppendPercent(bool newLine, bool parentheses, double value, double total, Handle text) {
  if (!ChartIsUsableHandle(text) || !*text) return nilHandleErr;
  Str255 number = {0};
  // A zero or negative total gives a share of 0 instead of a division; 1 out of 8 gives 12.5.
  const double share = total > 0 ? 100 * value / total : 0;
  if (std::isfinite(share)) {
    ChartRealToText(share, 2, number);
    ChartTrimZeros(number);
    // A tiny negative share rounds to "-0": it is shown as 0.
    if (number[0] == 2 && number[1] == '-' && number[2] == '0') {
      number[0] = 1;
      number[1] = '0';
    }
  } else {
    number[0] = 1;
    number[1] = '0';
  }
  const Size old = GetHandleSize(text);
  // Must equal exactly what is written below. For "25" with a return and parentheses that is 2 + 1
  // + 1 + 3 = 7 bytes: return, space, "(", "2", "5", "%" and ")".
  const Size added = Size(number[0]) + 1 + (newLine ? 1 : 0) + (parentheses ? 3 : 0);
  ChartSetHandleSize(text, old + added);
  const OSErr err = MemError();
  if (err != noErr) return err;
  // Dereference only after the resize, which may have moved the block.
  UInt8* at = reinterpret_cast<UInt8*>(*text) + old;
  if (newLine) *at++ = 13;
  if (parentheses) {
    *at++ = ' ';
    *at++ = '(';
  }
  BlockMove(number + 1, at, number[0]);
  at += number[0];
  *at++ = '%';
  if (parentheses) *at++ = ')';
  return noErr;
}

void ChartDrawDataLabel(ChartArea* area, bool swap, bool sideways, bool draw, Handle text,
                        SInt16 ascent, SInt16 lineHeight, const ChartFill* fill, const Rect& anchor,
                        Rect* out, ChartRecordHandle chart) {
  // An empty rectangle at the anchor's top-left corner is the answer for each case that places no
  // label: no text, an unknown orientation or an unsuitable placement code.
  Rect collapsed{anchor.top, anchor.left, anchor.top, anchor.left};
  if (out) *out = collapsed;
  const Size size = ChartIsUsableHandle(text) && *text ? GetHandleSize(text) : 0;
  if (size <= 0) return;
  const SInt16 length = SInt16(std::min<Size>(size, 32767));
  const UInt8 orientation = ChartGetByte(chart, cr::kValueLabelOrientation);
  UInt8 code = ChartGetByte(chart, cr::kValueLabelPlacement);
  // Exchanges end and base, outside and inside alike. The remaining codes don't depend on that
  // direction and stay as they are.
  if (swap) {
    if (code == kChartValueLabelOutsideEnd)
      code = kChartValueLabelOutsideBase;
    else if (code == kChartValueLabelOutsideBase)
      code = kChartValueLabelOutsideEnd;
    else if (code == kChartValueLabelInsideEnd)
      code = kChartValueLabelInsideBase;
    else if (code == kChartValueLabelInsideBase)
      code = kChartValueLabelInsideEnd;
  }
  const SInt8 state = HGetState(text);
  // chars points into the block while measuring and drawing calls run that can move memory. The
  // caller's lock state is put back at the end; the early return above comes before it is saved.
  HLock(text);
  const UInt8* chars = reinterpret_cast<const UInt8*>(*text);
  SInt16 w = 0;
  SInt16 h = 0;
  SInt16 top = 0;
  SInt16 left = 0;
  // Used by the on-axis code alone, as a horizontal position when sideways and a vertical one
  // otherwise.
  const SInt16 axis = ChartGet16(chart, cr::kAxes2D + cr::kAxisPosition);
  const SInt16 anchorWidth = cvl::Clamp16(SInt32(anchor.right) - anchor.left);
  if (cvl::MeasureLabel(area, orientation, chars, length, anchorWidth, lineHeight, &w, &h) &&
      cvl::PlaceLabel(code, sideways, anchor, w, h, axis, &top, &left)) {
    Rect r{top, left, cvl::Clamp16(SInt32(top) + h), cvl::Clamp16(SInt32(left) + w)};
    // With draw false the function only measures, and *out receives the rectangle the label would
    // take.
    if (draw) {
      if (fill && fill->kind != kChartFillNone) {
        // The text takes the port's foreground colour, so that is saved around the fill, which may
        // change it.
        RGBColor fore;
        ChartGetForeColor(&fore);
        ChartFillRectStyled(area, r, *fill);
        ChartForeColorRGB(fore);
      }
      const Fixed middleH = cvl::MiddleOf(r.left, r.right);
      switch (orientation) {
        case kChartLabelHorizontal: cvl::DrawBoxLabel(code, r, chars, length); break;
        case kChartLabelStacked:
          h = ChartDrawStackedText(area, r.top, middleH, ascent, lineHeight, length, chars);
          break;
        // Only the two rotated orientations get here, since MeasureLabel has refused any unknown
        // one.
        default: {
          // The vertical middle in 16.16, computed in 64 bits so it can be clamped before
          // narrowing: top 100 and height 30 give 115.0.
          const Fixed middleV = Fixed(
              std::clamp<SInt64>(SInt64(r.top) * 65536 + SInt64(h) * 32768, INT32_MIN, INT32_MAX));
          h = ChartDrawRotatedText(area, orientation == kChartLabelReadsUp ? 1 : 0, middleH,
                                   middleV, ascent, h, lineHeight, length, chars);
          break;
        }
      }
      // The drawing routines return the height they used, so the bottom edge reported after
      // drawing can differ from that of a measuring pass.
      r.bottom = cvl::Clamp16(SInt32(r.top) + h);
    }
    if (out) *out = r;
  }
  HSetState(text, state);
}

ChartFill ChartApplyValueLabelStyle(ChartArea* area, SInt16 series, SInt16* ascent,
                                    SInt16* lineHeight, ChartRecordHandle chart) {
  Handle styles = ChartGetHandleField(chart, cr::kValueLabelStyles);
  ChartTextStyle style = DefaultChartTextStyle();
  // Series count from 1. One outside the table keeps the default style, and likewise gets a
  // default fill at the end.
  if (series >= 1 && series <= ChartAttributeCount(styles))
    style = GetTextStyleEntry(styles, series);
  ChartApplyTextStyle(area, style);
  FontInfo info{};
  // Reads the metrics of the port's current font, so it must follow ChartApplyTextStyle. The line
  // height is ascent plus descent, without leading.
  GetFontInfo(&info);
  if (ascent) *ascent = info.ascent;
  if (lineHeight) *lineHeight = cvl::Clamp16(SInt32(info.ascent) + info.descent);
  Handle fills = ChartGetHandleField(chart, cr::kValueLabelFills);
  if (series >= 1 && series <= ChartAttributeCount(fills)) return GetFillEntry(fills, series);
  return ChartFill{};
}

void ChartCheckTipOptions(ChartRecordHandle chart) {
  const Size at = cr::kLabelOptions;
  const UInt8 show = ChartGetByte(chart, at + cr::kLabelShow);
  // Values from 1 to 7 stand; anything else, including 0, becomes 4.
  if (show < 1 || show > 7) ChartSetByte(chart, at + cr::kLabelShow, 4);
  if (ChartGetByte(chart, at + cr::kTipMode) > 2) ChartSetByte(chart, at + cr::kTipMode, 0);
  const UInt8 type = GetChartType(chart);
  // The last test covers a range, so it relies on the type codes from kChartType3DColumn upward
  // all wanting value mode 0.
  const bool plainValuesOnly = type == kChartTypePolar || type == kChartTypeXY ||
                               type == kChartTypeXY2 || type >= kChartType3DColumn;
  const UInt8 mode = ChartGetByte(chart, at + cr::kValueMode);
  if (mode > 2 || (mode != 0 && plainValuesOnly)) ChartSetByte(chart, at + cr::kValueMode, 0);
}

void ChartCheckLabelOptions(ChartRecordHandle chart) {
  const UInt8 type = GetChartType(chart);
  const bool xy = type == kChartTypeXY || type == kChartTypeXY2;
  const bool pie = type == kChartTypePie;
  const UInt8 content = ChartGetByte(chart, cr::kValueLabelContent);
  if (xy && content >= 1 && content <= 4)
    ChartSetByte(chart, cr::kValueLabelContent, kChartValueLabelCategory);
  const UInt8 code = ChartGetByte(chart, cr::kValueLabelPlacement);
  bool centre = false;
  // Codes not listed, such as the outside end and centred itself, are kept for every chart type.
  switch (code) {
    case kChartValueLabelOutsideBase:
    case kChartValueLabelInsideEnd:
    case kChartValueLabelInsideBase:
    case kChartValueLabelOnAxis: centre = xy || pie; break;
    // PlaceLabel has no case for the pie code, so a chart of another type that kept it would show
    // no label there; centring gives it a place.
    case kChartValueLabelPie: centre = !pie; break;
    case kChartValueLabelLeft:
    case kChartValueLabelRight:
    case kChartValueLabelBelow: centre = !xy; break;
    default: break;
  }
  if (centre) ChartSetByte(chart, cr::kValueLabelPlacement, kChartValueLabelCentred);
}
