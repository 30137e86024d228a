// Look 4's value indicators: the thermometer (a tube in a sunken well), the
// ruler (a groove with a thumb, rounded or pointing at its scale) and the
// dial (a half disc with a needle). Bars, thumbs and dials take the shades
// of the description's background colour kind: the accent palette for the
// look's own kinds (-4 to -1), else that colour at the greys' lightness.
// The scale of thermometers and rulers is the look's own: its graduations
// follow the description's division count, not its step.
#include <algorithm>
#include <cmath>

#include "forms/looks/ui/VI_Handler_Platinum.h"
#include "forms/looks/ui/VI_ThermoRulerInfo.h"
#include "framework/system/ColorIconDrawing.h"
#include "framework/system/LanguageBridge.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"

namespace forms {

namespace {

// An option word that draws no thermometer or ruler at all.
constexpr SInt16 kGaugeUndrawnOptions = 63;
// Division counts beyond this draw no scale (as step counts do).
constexpr double kGaugeMostDivisions = 30000;

// Joins two points with the current pen. With the one-pixel pen that PenNormal sets, both end
// points are painted. The pen stays at the second point, so GaugeTo calls can carry the line on; a
// draw or MoveTo put between them would break the chain. Coordinates are narrowed to 16 bits here,
// so callers can reckon in 32.
void GaugeLine(SInt32 h1, SInt32 v1, SInt32 h2, SInt32 v2) {
  MoveTo(SInt16(h1), SInt16(v1));
  LineTo(SInt16(h2), SInt16(v2));
}
void GaugeTo(SInt32 h, SInt32 v) { LineTo(SInt16(h), SInt16(v)); }
// A line of no length paints one pixel, but only while the pen is one by one.
void GaugePixel(SInt32 h, SInt32 v) { GaugeLine(h, v, h, v); }

void GaugeGrey(SInt16 index) {
  RGBColor c;
  VI_Handler_Platinum::PlatinumGrey(index, &c);
  RGBForeColor(&c);
}

// PaintRect fills with the port's pen pattern, so the pen must be solid for a plain fill. The
// colour stays set afterwards.
void GaugePaint(const Rect& r, const RGBColor& c) {
  RGBForeColor(&c);
  PaintRect(&r);
}

// The port's pen, colours and text mode, put back when it goes.
class GaugePortState {
 public:
  // Restoring in the destructor covers early returns as well. The clip region is not part of this
  // state, so a method that changes it must put it back itself, as DrawDial does.
  GaugePortState() {
    GetPenState(&pen_);
    GetForeColor(&fore_);
    GetBackColor(&back_);
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    // The text mode is read from the current port because DrawGaugeScale changes it to srcOr and
    // leaves it so.
    mode_ = GetPortTextMode(port);
  }
  ~GaugePortState() {
    SetPenState(&pen_);
    RGBForeColor(&fore_);
    RGBBackColor(&back_);
    TextMode(mode_);
  }
  GaugePortState(const GaugePortState&) = delete;
  GaugePortState& operator=(const GaugePortState&) = delete;

 private:
  PenState pen_;
  RGBColor fore_, back_;
  SInt16 mode_ = srcOr;
};

// The shades of an indicator's base colour, one per grey of the ramp.
class GaugeShades {
 public:
  // Works out all sixteen shades once per drawing, so the pixel loops only look them up. Entries
  // 14 and 15 come from PlatinumShade even for the look's own kinds; the accent palette is used
  // for 0 to 13.
  explicit GaugeShades(SInt32 backColour) {
    const bool accents = PlatinumIsOwnColourKind(backColour);
    const RGBColor base = VI_Handler_Platinum::PlatinumKindColor(backColour);
    for (SInt16 k = 0; k < 16; ++k) {
      if (accents && k <= 13)
        VI_Handler_Platinum::PlatinumAccent(k, &shades_[k]);
      else
        VI_Handler_Platinum::PlatinumShade(k, base, &shades_[k]);
    }
  }
  // An index outside 0 to 15 gives the nearest end of the ramp instead of reading past the array.
  const RGBColor& operator[](SInt16 k) const { return shades_[std::clamp<SInt16>(k, 0, 15)]; }
  void Use(SInt16 k) const { RGBForeColor(&(*this)[k]); }

 private:
  RGBColor shades_[16];
};

// The scale information of a drawing: Init, SetRect and the first position
// and scale.
void GaugeScaleInfo(const VIObj& object, VI_ThermoRulerInfo* info) {
  info->Init(object);
  info->SetRect(object);
  info->ComputeThumbPosition();
  info->ComputeScale();
}

bool GaugeEnabled(const VIObj& object) { return (object.flags & kVIAvailable) != 0; }

// The tube of an enabled thermometer: lines across the filled part f, from
// its minimum end, of ten pixels each (from the top, or from the left).
void DrawGaugeTube(const Rect& f, bool vertical, const GaugeShades& shade) {
  const SInt32 n = vertical ? f.bottom - f.top : f.right - f.left;
  // An unsplit thermometer passes an all-zero rectangle, and a value at the minimum passes one of
  // no length; neither draws anything.
  if (n <= 0) return;
  using Row = SInt16[10];
  static const Row kSecond = {9, 6, 4, 2, 2, 2, 4, 6, 9, 11};
  static const Row kBody = {11, 9, 6, 4, 2, 4, 6, 9, 11, 13};
  static const Row kLastBody = {11, 9, 6, 4, 4, 4, 6, 9, 11, 13};
  static const Row kCap1 = {11, 9, 11, 11, 11, 11, 11, 11, 11, 13};
  static const Row kCap2 = {11, 13, 13, 13, 13, 13, 13, 13, 13, 13};
  static const Row kBlack = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  static const Row kNine = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  static const Row kEleven = {11, 11, 11, 11, 11, 11, 11, 11, 11, 11};
  static const Row kElevenThenThirteen = {11, 13, 13, 13, 13, 13, 13, 13, 13, 13};
  // Line j (from 0) of the tube, given the tube's length.
  const auto lineOf = [n, vertical](SInt32 j) -> const Row& {
    if (n == 1) return kBlack;
    if (n == 2) return j == 0 ? kNine : kBlack;
    if (j == 0) return kNine;
    if (j == 1) return kSecond;
    if (n == 3) return kBlack;
    if (n == 4) return j == 2 ? (vertical ? kElevenThenThirteen : kEleven) : kBlack;
    if (j == n - 1) return kBlack;
    if (j == n - 2) return kCap2;
    if (j == n - 3) return kCap1;
    return j == n - 4 ? kLastBody : kBody;
  };
  RGBColor grey9;
  VI_Handler_Platinum::PlatinumGrey(9, &grey9);
  for (SInt32 j = 0; j < n; ++j) {
    const Row& row = lineOf(j);
    // Two pixels of a tube one pixel longer than a line are the ramp's grey,
    // not the base colour's shade.
    const bool rampGrey = n == 2 && j == 0;
    for (SInt32 k = 0; k < 10; ++k) {
      if (rampGrey)
        RGBForeColor(&grey9);
      else
        shade.Use(row[k]);
      // Vertical tubes grow upwards, so j counts back from the last row inside the rectangle,
      // bottom - 1.
      if (vertical)
        GaugePixel(f.left + k, f.bottom - 1 - j);
      else
        GaugePixel(f.left + j, f.top + k);
    }
  }
}

// The look's scale along the bar: a graduation per division, each a bevelled
// tick mark and a label.
void DrawGaugeScale(VI_Handler& handler, VIObj& object, const VI_ThermoRulerInfo& info,
                    SInt16 inset) {
  if (!info.scaleValid) return;
  const double divisions = info.divisions;
  // Written as a negated comparison so that a count that is not a number is refused too. The upper
  // limit also keeps the cast in the loop below within range.
  if (!(divisions > 0) || divisions > kGaugeMostDivisions) return;
  const bool enabled = GaugeEnabled(object);
  Rect r = info.barRect;
  if (info.vertical)
    InsetRect(&r, 0, inset);
  else
    InsetRect(&r, inset, 0);
  const double length = info.vertical ? r.bottom - r.top : r.right - r.left;
  const double spacing = length / divisions;
  RGBColor savedBack;
  GetBackColor(&savedBack);
  // With srcOr only the letters' own pixels are painted, so labels leave the background around
  // them alone.
  TextMode(srcOr);
  FontInfo font;
  GetFontInfo(&font);
  const SInt32 a = font.ascent, d = font.descent, g = font.leading;
  // x0 is the base for marks to the right of a vertical bar, x1 for marks to its left. The 18
  // clears the 16-pixel thumb of DrawRuler.
  const SInt32 x0 = r.left + 18, x1 = r.left;
  // Both ends get a graduation, so four divisions give five marks. With a length of 100 the
  // spacing is 25 and the marks lie at 0, 25, 50, 75 and 100. A fractional count stops at its
  // whole part: 2.5 divisions give marks 0, 1 and 2.
  for (SInt32 k = 0; k <= SInt32(divisions); ++k) {
    // Each position is worked out from k and cut to a whole pixel, rather than added up, so
    // rounding errors do not grow along the bar. Vertical scales count up from the bottom.
    const SInt32 x = SInt32(r.left + k * spacing);
    const SInt32 y = SInt32(r.bottom - k * spacing);
    if (info.showTicks) {
      if (!info.vertical) {
        const SInt32 y0 = info.leadingSide ? r.top : r.top + 18;
        if (!enabled) {
          GaugeGrey(9);
          // A disabled mark is one flat line covering the same eight pixels, y0 - 1 to y0 + 6, as
          // the bevelled mark and its edges.
          GaugeLine(x, y0 - 1, x, y0 + 6);
        } else {
          GaugeGrey(0);
          GaugeLine(x, y0, x, y0 + 5);
          GaugeGrey(1);
          GaugeLine(x, y0 - 1, x - 1, y0 - 1);
          GaugeTo(x - 1, y0 + 5);
          GaugeGrey(7);
          GaugeLine(x + 1, y0, x + 1, y0 + 6);
          GaugeTo(x, y0 + 6);
        }
      } else if (!info.leadingSide) {
        if (!enabled) {
          GaugeGrey(9);
          GaugeLine(x0 - 1, y, x0 + 6, y);
        } else {
          GaugeGrey(0);
          GaugeLine(x0, y, x0 + 5, y);
          GaugeGrey(1);
          GaugeLine(x0 - 1, y, x0 - 1, y - 1);
          GaugeTo(x0 + 5, y - 1);
          GaugeGrey(7);
          GaugeLine(x0, y + 1, x0 + 6, y + 1);
          GaugeTo(x0 + 6, y);
        }
      } else if (!enabled) {
        // Where the enabled marks are, from the white edge to the grey one.
        GaugeGrey(9);
        GaugeLine(x1 - 1, y, x1 - 8, y);
      } else {
        GaugeGrey(0);
        GaugeLine(x1 - 2, y, x1 - 7, y);
        GaugeGrey(1);
        GaugeLine(x1 - 1, y, x1 - 1, y - 1);
        GaugeTo(x1 - 7, y - 1);
        GaugeGrey(7);
        GaugeLine(x1 - 2, y + 1, x1 - 8, y + 1);
        GaugeTo(x1 - 8, y);
      }
    }
    if (info.showLabels) {
      // The label's value goes by the step while its position goes by the division count. With a
      // minimum of 10 and a step of 5, the mark for k = 3 reads 25 wherever the divisions place
      // it.
      const double value = info.minimum + double(k) * info.step;
      Str255 text;
      RealToText(&value, text, false);
      // The format is a Pascal string whose first byte is its length, so an empty one leaves the
      // plain number text as it is.
      if (info.format[0] > 0) ApplyDisplayFormat(text, info.format, value);
      const SInt32 w = StringWidth(text);
      SInt32 h = 0, v = 0;
      if (!info.vertical) {
        // Labels are centred on their mark under or over a horizontal bar. Beside a vertical one
        // they end 8 pixels left of the bar, where the marks end, or start at x0 + 9, two pixels
        // past the marks.
        h = x - w / 2;
        v = info.leadingSide ? r.top - d - g : r.bottom + g + a - 3;
      } else {
        h = info.leadingSide ? x1 - w - 8 : x0 + 9;
        v = y + d + g;
      }
      // Set again for each label because the tick marks have just changed the pen colour.
      handler.SetDrawingColors(object);
      MoveTo(SInt16(h), SInt16(v));
      DrawString(text);
    }
    // Put back after each division, so that colours set for one label do not carry over to the
    // next.
    RGBBackColor(&savedBack);
  }
}

// A stripe pattern for a thumb's grip: vertical stripes on horizontal
// thumbs, horizontal ones on vertical thumbs, in phase with the thumb's
// top left so every thumb shows the same grip.
Pattern GaugeGripPattern(const Rect& t, bool vertical) {
  Pattern p;
  for (int row = 0; row < 8; ++row) {
    if (!vertical)
      p.pat[row] = (t.left & 1) ? 0xAA : 0x55;
    else
      p.pat[row] = UInt8(((row & 1) == ((t.top & 1) ? 0 : 1)) ? 0x00 : 0xFF);
  }
  return p;
}

// Set bits of the pen pattern take the first shade and clear bits the second. The background
// colour stays changed until the caller's GaugePortState goes.
void GaugeStripes(const GaugeShades& shade, SInt16 fore, SInt16 back) {
  RGBForeColor(&shade[fore]);
  RGBBackColor(&shade[back]);
}

// The rounded thumb of a ruler without tick marks or labels.
void DrawGaugeRoundThumb(const Rect& t, bool vertical, bool enabled, const GaugeShades& shade) {
  PenNormal();
  shade.Use(enabled ? 0 : 9);
  FrameRoundRect(&t, 5, 5);
  Rect q = t;
  InsetRect(&q, 1, 1);
  GaugePaint(q, shade[enabled ? 6 : 3]);
  if (!enabled) return;
  shade.Use(2);
  GaugePixel(q.left, q.top);
  shade.Use(4);
  GaugeLine(q.left + 1, q.top, q.right - 1, q.top);
  shade.Use(6);
  GaugePixel(q.right - 1, q.top);
  shade.Use(9);
  GaugeLine(q.right - 1, q.top + 1, q.right - 1, q.bottom - 1);
  GaugeTo(q.left + 1, q.bottom - 1);
  shade.Use(6);
  GaugePixel(q.left, q.bottom - 1);
  shade.Use(4);
  GaugeLine(q.left, q.bottom - 2, q.left, q.top + 1);
  const Pattern stripes = GaugeGripPattern(t, vertical);
  PenPat(&stripes);
  if (!vertical) {
    // The grip starts at offset 3 from the thumb's left, an odd column, so it begins with the
    // first shade, 2. The vertical branch passes 6 and 2 instead, because there odd rows take the
    // background shade; both grips then start on shade 2.
    GaugeStripes(shade, 2, 6);
    GaugeLine(q.left + 2, q.top + 3, q.right - 4, q.top + 3);
    GaugeStripes(shade, 4, 11);
    const Rect grip = {SInt16(q.top + 4), SInt16(q.left + 2), SInt16(q.bottom - 4),
                       SInt16(q.right - 3)};
    PaintRect(&grip);
    GaugeStripes(shade, 6, 11);
    GaugeLine(q.left + 2, q.bottom - 4, q.right - 4, q.bottom - 4);
  } else {
    GaugeStripes(shade, 6, 2);
    GaugeLine(q.left + 3, q.top + 2, q.left + 3, q.bottom - 5);
    GaugeStripes(shade, 11, 4);
    const Rect grip = {SInt16(q.top + 2), SInt16(q.left + 4), SInt16(q.top + 8),
                       SInt16(q.left + 11)};
    PaintRect(&grip);
    GaugeStripes(shade, 11, 6);
    GaugeLine(q.right - 4, q.top + 2, q.right - 4, q.bottom - 4);
  }
  // Takes the stripe pattern off the pen again; otherwise later lines and fills would come out
  // striped.
  PenNormal();
}

enum GaugeThumbPoint { kGaugePointDown, kGaugePointUp, kGaugePointRight, kGaugePointLeft };

// The pointed thumb of a ruler with a scale, pointing at it.
void DrawGaugePointedThumb(const Rect& t, GaugeThumbPoint point, bool enabled,
                           const GaugeShades& shade) {
  const SInt32 L = t.left, T = t.top, R = t.right, B = t.bottom;
  struct Vertex {
    SInt32 h, v;
  };
  Vertex outline[8];
  switch (point) {
    case kGaugePointDown:
      outline[0] = {L + 1, T}, outline[1] = {R - 2, T}, outline[2] = {R - 1, T + 1},
      outline[3] = {R - 1, T + 9}, outline[4] = {L + 8, B - 1}, outline[5] = {L + 6, B - 1},
      outline[6] = {L, T + 9}, outline[7] = {L, T + 1};
      break;
    case kGaugePointUp:
      outline[0] = {L + 1, B - 1}, outline[1] = {R - 2, B - 1}, outline[2] = {R - 1, B - 2},
      outline[3] = {R - 1, T + 6}, outline[4] = {L + 8, T}, outline[5] = {L + 6, T},
      outline[6] = {L, T + 6}, outline[7] = {L, B - 2};
      break;
    case kGaugePointRight:
      outline[0] = {L + 1, T}, outline[1] = {L + 9, T}, outline[2] = {R - 1, T + 6},
      outline[3] = {R - 1, T + 8}, outline[4] = {L + 9, B - 1}, outline[5] = {L + 1, B - 1},
      outline[6] = {L, B - 2}, outline[7] = {L, T + 1};
      break;
    case kGaugePointLeft:
      outline[0] = {R - 2, T}, outline[1] = {L + 6, T}, outline[2] = {L, T + 6},
      outline[3] = {L, T + 8}, outline[4] = {L + 6, B - 1}, outline[5] = {R - 2, B - 1},
      outline[6] = {R - 1, B - 2}, outline[7] = {R - 1, T + 1};
      break;
  }
  PenNormal();
  // Between OpenPoly and ClosePoly the lines are recorded, not drawn. The face is painted before
  // the frame, so the outline covers the face's rim. The polygon belongs to this function, which
  // frees it with KillPoly.
  PolyHandle poly = OpenPoly();
  if (poly != nullptr) {
    MoveTo(SInt16(outline[0].h), SInt16(outline[0].v));
    for (int i = 1; i < 8; ++i) GaugeTo(outline[i].h, outline[i].v);
    GaugeTo(outline[0].h, outline[0].v);
    ClosePoly();
    shade.Use(enabled ? 6 : 3);
    PaintPoly(poly);
    shade.Use(enabled ? 0 : 9);
    FramePoly(poly);
    KillPoly(poly);
  }
  if (!enabled) return;
  const bool vertical = point == kGaugePointRight || point == kGaugePointLeft;
  const Pattern stripes = GaugeGripPattern(t, vertical);
  // The grip: a light stripe, a striped block, a dark stripe.
  const auto grip = [&](Vertex a1, Vertex a2, SInt16 f1, SInt16 b1, const Rect& block, SInt16 f2,
                        SInt16 b2, Vertex c1, Vertex c2, SInt16 f3, SInt16 b3) {
    PenPat(&stripes);
    GaugeStripes(shade, f1, b1);
    GaugeLine(a1.h, a1.v, a2.h, a2.v);
    GaugeStripes(shade, f2, b2);
    PaintRect(&block);
    GaugeStripes(shade, f3, b3);
    GaugeLine(c1.h, c1.v, c2.h, c2.v);
    PenNormal();
  };
  const auto block = [](SInt32 top, SInt32 left, SInt32 bottom, SInt32 right) {
    return Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
  };
  switch (point) {
    case kGaugePointDown:
      shade.Use(2);
      GaugePixel(L + 1, T + 1);
      shade.Use(4);
      GaugeLine(L + 2, T + 1, R - 3, T + 1);
      shade.Use(6);
      GaugePixel(R - 2, T + 1);
      shade.Use(9);
      GaugeLine(R - 2, T + 2, R - 2, T + 9);
      GaugeTo(L + 8, B - 2);
      GaugeTo(L + 6, B - 2);
      GaugeTo(L + 2, T + 10);
      shade.Use(4);
      GaugeLine(L + 1, T + 9, L + 1, T + 2);
      // The grip starts at offset 4, an even column, where the stripes take the second shade of
      // each pair. The rounded thumb starts on an odd one, which is why its pairs are the other
      // way round.
      grip({L + 4, T + 3}, {R - 6, T + 3}, 6, 2, block(T + 4, L + 4, T + 9, L + 10), 11, 4,
           {L + 4, T + 9}, {R - 6, T + 9}, 11, 6);
      break;
    case kGaugePointUp:
      shade.Use(6);
      GaugePixel(L + 1, B - 2);
      shade.Use(9);
      GaugeLine(L + 2, B - 2, R - 2, B - 2);
      GaugeTo(R - 2, T + 6);
      GaugeTo(R - 6, T + 2);
      shade.Use(4);
      GaugePixel(L + 7, T + 1);
      shade.Use(2);
      GaugePixel(L + 6, T + 1);
      shade.Use(4);
      GaugeLine(L + 5, T + 2, L + 2, T + 5);
      shade.Use(2);
      GaugePixel(L + 1, T + 6);
      shade.Use(4);
      GaugeLine(L + 1, T + 7, L + 1, B - 3);
      grip({L + 4, T + 6}, {R - 6, T + 6}, 6, 2, block(T + 7, L + 4, T + 12, L + 10), 11, 4,
           {L + 4, T + 12}, {R - 6, T + 12}, 11, 6);
      break;
    case kGaugePointRight:
      shade.Use(2);
      GaugePixel(L + 1, T + 1);
      shade.Use(4);
      GaugeLine(L + 2, T + 1, L + 9, T + 1);
      shade.Use(9);
      GaugeLine(L + 10, T + 2, R - 2, T + 6);
      GaugeTo(R - 2, T + 8);
      GaugeTo(L + 9, B - 2);
      GaugeTo(L + 2, B - 2);
      shade.Use(6);
      GaugePixel(L + 1, B - 2);
      shade.Use(4);
      GaugeLine(L + 1, B - 3, L + 1, T + 2);
      grip({L + 3, T + 4}, {L + 3, B - 6}, 2, 6, block(T + 4, L + 4, T + 10, R - 7), 4, 11,
           {R - 7, T + 4}, {R - 7, B - 6}, 6, 11);
      break;
    case kGaugePointLeft:
      shade.Use(2);
      GaugePixel(L + 6, T + 1);
      shade.Use(4);
      GaugeLine(L + 7, T + 1, R - 3, T + 1);
      shade.Use(9);
      GaugeLine(R - 2, T + 2, R - 2, B - 2);
      GaugeTo(L + 7, B - 2);
      GaugeTo(L + 2, T + 9);
      shade.Use(4);
      GaugePixel(L + 1, T + 7);
      shade.Use(2);
      GaugePixel(L + 1, T + 6);
      shade.Use(4);
      GaugeLine(L + 2, T + 5, L + 5, T + 2);
      grip({L + 6, T + 4}, {L + 6, B - 6}, 2, 6, block(T + 4, L + 7, T + 10, R - 5), 4, 11,
           {R - 5, T + 4}, {R - 5, B - 6}, 6, 11);
      break;
  }
  PenNormal();
}

}  // namespace

// Splits the inside of the well at a boundary into a filled part, from the minimum end, and an
// empty part, then draws each in the enabled or disabled manner and adds the scale.
void VI_Handler_Platinum::DrawTrack(VIObj& object) {
  VI_ThermoRulerInfo info;
  GaugeScaleInfo(object, &info);
  // Tested before any port state is changed, so leaving here needs no clean-up.
  if (info.options == kGaugeUndrawnOptions) return;
  GaugePortState kept;
  PenNormal();
  const GaugeShades shade(object.backColour);
  const Rect& b = info.barRect;
  const bool scale = info.showTicks || info.showLabels;
  Rect band = b;
  if (!info.vertical) {
    // The band moves away from the side that holds the scale: 8 pixels down with a scale above, 3
    // with one below, 1 without a scale.
    band.top = SInt16(b.top + (!scale ? 1 : info.leadingSide ? 8 : 3));
    band.bottom = SInt16(band.top + 14);
  } else {
    band.left = SInt16(b.left + (!scale ? 1 : info.leadingSide ? 1 : 0));
    band.right = SInt16(band.left + 14);
  }
  Rect i = band;
  // Two pixels of frame on each side leave 10 of the 14 for the tube, as DrawGaugeTube expects.
  InsetRect(&i, 2, 2);
  Rect filled = {0, 0, 0, 0};
  Rect empty = i;
  SInt32 boundary = 0;
  bool split = false;
  const double range = info.maximum - info.minimum;
  // An enterable thermometer shows its current value; any other is split at half its length,
  // whatever the value, provided the bar is longer than 20 pixels. Without a split the whole
  // inside counts as empty.
  if (object.flags & kVIEnterable) {
    if (range > 0) {
      const double fraction = (info.currentValue - info.minimum) / range;
      const double span = info.vertical ? i.bottom - i.top : i.right - i.left;
      // Values outside the range stop at the ends. For a range of 0 to 100, a value of 25 and an
      // inside from 12 to 112, along is 25: the boundary is 37 on a horizontal bar, or 112 - 25 =
      // 87 on a vertical one.
      const double along = std::clamp(span * fraction, 0.0, span);
      boundary = info.vertical ? i.bottom - SInt32(along) : i.left + SInt32(along);
      split = true;
    }
  } else {
    const SInt32 length = info.vertical ? b.bottom - b.top : b.right - b.left;
    if (length > 20) {
      boundary =
          info.vertical ? i.bottom - (i.bottom - i.top) / 2 : i.left + (i.right - i.left) / 2;
      split = true;
    }
  }
  if (split) {
    if (info.vertical) {
      filled = Rect{SInt16(boundary), i.left, i.bottom, i.right};
      empty = Rect{i.top, i.left, SInt16(boundary), i.right};
    } else {
      filled = Rect{i.top, i.left, i.bottom, SInt16(boundary)};
      empty = Rect{i.top, SInt16(boundary), i.bottom, i.right};
    }
  }
  const Rect& o = band;
  const Rect& e = empty;
  if (GaugeEnabled(object)) {
    GaugeGrey(6);
    // The two edge colours stop short of each other, so the top right and bottom left corner
    // pixels keep the background. The frame one pixel further in closes the well.
    GaugeLine(o.left, o.bottom - 2, o.left, o.top);
    GaugeTo(o.right - 2, o.top);
    GaugeGrey(1);
    GaugeLine(o.right - 1, o.top + 1, o.right - 1, o.bottom - 1);
    GaugeTo(o.left + 1, o.bottom - 1);
    GaugeGrey(0);
    Rect well = o;
    InsetRect(&well, 1, 1);
    FrameRect(&well);
    if (!EmptyRect(&e)) {
      RGBColor grey5;
      PlatinumGrey(5, &grey5);
      if (!info.vertical) {
        // The first two columns beside the filled part are darker than the rest, like a shadow
        // from the tube's end. The vertical branch does the same with the two lowest rows.
        GaugeGrey(11);
        GaugeLine(e.left, e.top, e.left, e.bottom - 1);
        GaugeGrey(7);
        GaugeLine(e.left + 1, e.bottom - 1, e.left + 1, e.top);
        GaugeTo(e.right - 2, e.top);
        GaugeGrey(3);
        GaugeLine(e.left + 2, e.bottom - 1, e.right - 1, e.bottom - 1);
        GaugeTo(e.right - 1, e.top + 1);
        GaugePaint(
            Rect{SInt16(e.top + 1), SInt16(e.left + 2), SInt16(e.bottom - 1), SInt16(e.right - 1)},
            grey5);
      } else {
        GaugeGrey(11);
        GaugeLine(e.left, e.bottom - 1, e.right - 1, e.bottom - 1);
        GaugeGrey(7);
        GaugeLine(e.right - 1, e.bottom - 2, e.left, e.bottom - 2);
        GaugeTo(e.left, e.top + 1);
        GaugeGrey(3);
        GaugeLine(e.left + 1, e.top, e.right - 1, e.top);
        GaugeTo(e.right - 1, e.bottom - 3);
        GaugePaint(
            Rect{SInt16(e.top + 1), SInt16(e.left + 1), SInt16(e.bottom - 2), SInt16(e.right - 1)},
            grey5);
      }
    }
    DrawGaugeTube(filled, info.vertical != 0, shade);
  } else {
    // Both parts where an enabled thermometer has them, in the disabled
    // colours.
    if (!EmptyRect(&e)) {
      GaugeGrey(1);
      FrameRect(&e);
      Rect inner = e;
      InsetRect(&inner, 1, 1);
      GaugeGrey(11);
      FrameRect(&inner);
      InsetRect(&inner, 1, 1);
      RGBColor grey4;
      PlatinumGrey(4, &grey4);
      GaugePaint(inner, grey4);
    }
    if (!EmptyRect(&filled)) {
      // The outermost pixel ring of the filled part is left unpainted, unlike the empty part,
      // whose frame starts at its edge.
      Rect f = filled;
      InsetRect(&f, 1, 1);
      GaugeGrey(11);
      FrameRect(&f);
      InsetRect(&f, 1, 1);
      RGBColor face;
      PlatinumShade(6, PlatinumKindColor(object.backColour), &face);
      GaugePaint(f, face);
    }
  }
  // An inset of 2 equals the frame, so the first and last marks line up with the minimum and
  // maximum positions of the boundary.
  DrawGaugeScale(*this, object, info, 2);
}

// Draws the groove, then the thumb over it, then the scale, so the thumb hides the groove beneath
// it.
void VI_Handler_Platinum::DrawRuler(VIObj& object) {
  VI_ThermoRulerInfo info;
  GaugeScaleInfo(object, &info);
  if (info.options == kGaugeUndrawnOptions) return;
  GaugePortState kept;
  PenNormal();
  const GaugeShades shade(object.backColour);
  const bool enabled = GaugeEnabled(object);
  const bool scale = info.showTicks || info.showLabels;
  const Rect& b = info.barRect;
  Rect g = b;
  if (!info.vertical) {
    // The groove is 7 pixels thick, set to lie behind the thumb's body: with a scale above, the
    // thumb covers rows 8 to 23 and the groove rows 13 to 19. The offsets here and those of the
    // thumb below must change together.
    g.top = SInt16(b.top + (!scale ? 5 : info.leadingSide ? 13 : 3));
    g.bottom = SInt16(g.top + 7);
  } else {
    g.left = SInt16(b.left + (!scale ? 4 : info.leadingSide ? 7 : 3));
    g.right = SInt16(g.left + 7);
  }
  if (enabled) {
    if (!info.vertical) {
      GaugeGrey(6);
      GaugeLine(g.left, g.top + 4, g.left, g.top + 1);
      GaugeTo(g.left + 1, g.top + 1);
      GaugeTo(g.left + 1, g.top);
      GaugeTo(g.right - 3, g.top);
      GaugeTo(g.right - 2, g.top + 2);
      GaugeGrey(1);
      GaugeLine(g.left + 1, g.top + 5, g.left + 2, g.top + 6);
      GaugeTo(g.right - 2, g.top + 6);
      GaugeTo(g.right - 2, g.top + 5);
      GaugeTo(g.right - 1, g.top + 5);
      GaugeTo(g.right - 1, g.top + 2);
    } else {
      GaugeGrey(6);
      GaugeLine(g.left + 4, g.top, g.left + 1, g.top);
      GaugeTo(g.left + 1, g.top + 1);
      GaugeTo(g.left, g.top + 1);
      GaugeTo(g.left, g.bottom - 3);
      GaugeGrey(1);
      GaugeLine(g.right - 2, g.top + 1, g.right - 1, g.top + 2);
      GaugeTo(g.right - 1, g.bottom - 2);
      GaugeTo(g.right - 2, g.bottom - 2);
      GaugeTo(g.right - 2, g.bottom - 1);
      GaugeTo(g.left + 2, g.bottom - 1);
      GaugeTo(g.left + 1, g.bottom - 2);
    }
  }
  GaugeGrey(enabled ? 0 : 9);
  Rect edge = g;
  InsetRect(&edge, 1, 1);
  FrameRoundRect(&edge, 5, 5);
  InsetRect(&edge, 1, 1);
  RGBColor face;
  PlatinumGrey(enabled ? 6 : 5, &face);
  GaugePaint(edge, face);

  // A maximum below the minimum gives no thumb, while equal limits still do. The groove and the
  // scale are drawn either way.
  if (!(info.maximum < info.minimum)) {
    const SInt16 d = scale ? 14 : 12;
    // GaugeScaleInfo computed the position before this look's thumb size was known, so both
    // computations run again with the size in place. DrawGaugeScale later uses the same updated
    // info.
    info.thumbWidth = info.thumbHeight = d;
    info.ComputeThumbPosition();
    info.ComputeScale();
    const SInt32 p = info.thumbPosition;
    Rect t;
    if (!info.vertical) {
      // The thumb is d + 1 pixels long, an odd number, so that one column lies exactly on the
      // position. With b.left = 10, p = 50 and d = 14 it covers columns 53 to 67, and its middle
      // is 60. On vertical rulers p counts upwards from the bottom.
      t.left = SInt16(b.left + p - d / 2);
      t.right = SInt16(t.left + d + 1);
      const bool onTop = scale && info.leadingSide;
      t.top = SInt16(b.top + (onTop ? 8 : 0));
      t.bottom = SInt16(b.top + (onTop ? 24 : 16));
    } else {
      t.top = SInt16(b.bottom - p - d / 2);
      t.bottom = SInt16(t.top + d + 1);
      t.left = b.left;
      t.right = SInt16(b.left + 16);
    }
    if (!scale)
      DrawGaugeRoundThumb(t, info.vertical != 0, enabled, shade);
    else if (!info.vertical)
      DrawGaugePointedThumb(t, info.leadingSide ? kGaugePointUp : kGaugePointDown, enabled, shade);
    else
      DrawGaugePointedThumb(t, info.leadingSide ? kGaugePointLeft : kGaugePointRight, enabled,
                            shade);
  }
  DrawGaugeScale(*this, object, info, 8);
}

// Draws the upper half of an oval twice as high as the rectangle and lets the clip cut off the
// rest. Of the scale information it uses the limits and the current value.
void VI_Handler_Platinum::DrawDial(VIObj& object) {
  VI_ThermoRulerInfo info;
  GaugeScaleInfo(object, &info);
  const Rect r = object.rect;
  RgnHandle saved = NewRgn();
  RgnHandle clip = NewRgn();
  // Either region may have failed, so whichever exists is freed before giving up; nothing has been
  // drawn or changed yet.
  if (saved == nullptr || clip == nullptr) {
    if (saved != nullptr) DisposeRgn(saved);
    if (clip != nullptr) DisposeRgn(clip);
    return;
  }
  {
    GaugePortState kept;
    PenNormal();
    GetClip(saved);
    RectRgn(clip, &r);
    // Narrows the clip to the part of the dial already visible, so drawing cannot spread beyond
    // what the caller allowed.
    SectRgn(clip, saved, clip);
    SetClip(clip);
    const GaugeShades shade(object.backColour);
    // A rectangle from 10 to 60 gives an oval from 10 to 110, whose centre is level with the
    // rectangle's bottom.
    const Rect o = {r.top, r.left, SInt16(2 * SInt32(r.bottom) - r.top), r.right};
    const double range = info.maximum - info.minimum;
    SInt32 theta = 0;
    if (range != 0) {
      // Turns the value into whole degrees from the left end: 50 in a range of 0 to 200 gives 45.
      // A reversed range works too, as both signs cancel: from 100 down to 0, a value of 25 gives
      // 135. Results that are not finite become 0, since casting them to an integer is undefined.
      const double degrees = (info.currentValue - info.minimum) / (range / 180);
      theta = std::isfinite(degrees) ? SInt32(std::clamp(degrees, 0.0, 180.0)) : 0;
    }
    if (theta != 0) {
      shade.Use(6);
      // QuickDraw counts arc angles clockwise from twelve o'clock, so -90 is the left end of the
      // base line. At theta = 45 this wedge spans -90 to -45 and the grey one takes the other 135
      // degrees.
      PaintArc(&o, -90, SInt16(theta));
    }
    if (theta != 180) {
      GaugeGrey(4);
      PaintArc(&o, SInt16(theta - 90), SInt16(180 - theta));
    }
    const SInt32 c = r.left + (r.right - r.left) / 2;
    if (theta != 0) {
      // Here the angle is measured from the right with v growing downwards, so adding 180 starts
      // at the left end. Theta 90 becomes 270 degrees, with cosine 0 and sine -1, which puts the
      // needle's tip at the top of the oval.
      const double angle = double(theta + 180) / 180 * 3.14159;
      const SInt32 h = (o.left + o.right) / 2 + SInt32((o.right - o.left) * std::cos(angle) * 0.5);
      const SInt32 v = (o.top + o.bottom) / 2 + SInt32((o.bottom - o.top) * std::sin(angle) * 0.5);
      shade.Use(11);
      GaugeLine(h, v, c, r.bottom - 2);
    }
    if (theta != 0) {
      shade.Use(3);
      // The three arcs go from thick to thin, each covering the outer part of the one before. That
      // leaves one-pixel rings: grey 0 outside, then grey 1, then shade 3. Another order would
      // hide the thinner ones.
      PenSize(3, 3);
      FrameArc(&o, -90, SInt16(theta));
      GaugeGrey(1);
      PenSize(2, 2);
      FrameArc(&o, -90, SInt16(theta));
    }
    PenNormal();
    GaugeGrey(0);
    // The dark rim reaches at least 112 degrees, to angle 22. From there the rim fades through
    // four greys: 112 + 8 + 8 + 7 + 45 makes the full 180. Beyond 112 the fade starts at the
    // needle instead.
    FrameArc(&o, -90, SInt16(std::max<SInt32>(theta, 112)));
    if (theta <= 112) {
      GaugeGrey(9);
      FrameArc(&o, 22, 8);
      GaugeGrey(5);
      FrameArc(&o, 30, 8);
      GaugeGrey(2);
      FrameArc(&o, 38, 7);
      GaugeGrey(1);
      FrameArc(&o, 45, 45);
    } else {
      GaugeGrey(9);
      FrameArc(&o, SInt16(theta - 90), 8);
      GaugeGrey(5);
      FrameArc(&o, SInt16(theta - 82), 8);
      GaugeGrey(2);
      FrameArc(&o, SInt16(theta - 74), 8);
      GaugeGrey(1);
      // The fade takes 24 degrees, leaving 156 - theta. At theta = 150 that is 6 degrees from 84
      // to 90. Above 156 the sweep turns negative and runs back to 90 from below the base line,
      // where the clip hides it.
      FrameArc(&o, SInt16(theta - 66), SInt16(156 - theta));
    }
    GaugeGrey(1);
    GaugeLine(o.left, r.bottom - 1, o.right - 1, r.bottom - 1);
    if (theta != 0) {
      const bool full = theta == 180;
      shade.Use(11);
      // The edge along the bottom of the filled part ends at the needle's foot in the centre, or
      // runs the whole width when the dial is full.
      GaugeLine(o.left + 1, r.bottom - 2, full ? o.right - 2 : c, r.bottom - 2);
      shade.Use(8);
      GaugeLine(o.left + 2, r.bottom - 3, full ? o.right - 3 : c - 2, r.bottom - 3);
    }
    // Must come before the regions are disposed of, as saved holds the caller's clip.
    SetClip(saved);
  }
  DisposeRgn(clip);
  DisposeRgn(saved);
  // Embossing works on what has been drawn, so it comes last, after the clip and the port state
  // have been put back. The earlier GaugePortState ended with its block, so this step keeps its
  // own.
  if (!GaugeEnabled(object)) {
    GaugePortState kept;
    EmbossRectContents(&r);
  }
}

}  // namespace forms
