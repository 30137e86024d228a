/*
 * Draws and measures a fixed-look set of buttons, tracks, tabs, menus and window frames with
 * QuickDraw calls in the current port. Colours and sizes come from constant tables, while the
 * simulated failures and the scroll bar arrow style come from the shared gSettings, which the
 * platform::sim functions change. A drawing call checks its arguments, holds a SavedPort while it
 * paints, and may hand an inner rectangle to the caller's label procedure. Drawing, measuring and
 * hit testing share their geometry through helpers such as MarkBox, ContentBounds, LayOutArrows,
 * PlaceThumb and TabFrame, so a change to one of these moves the picture and the answers together.
 */
#include "platform/ui/Appearance.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Memory.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/PortState.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"

namespace {

// ---- The table ----

struct MetricEntry {
  ThemeMetric metric;
  SInt32 value;
};

// GetThemeMetric and MetricOr search this from the top, so the order is free, but the first of two
// entries with the same metric would win. A metric without an entry gives paramErr from the one
// and the caller's fallback from the other.
constexpr MetricEntry kMetrics[] = {
    {kThemeMetricScrollBarWidth, 15},
    {kThemeMetricSmallScrollBarWidth, 11},
    {kThemeMetricCheckBoxHeight, 14},
    {kThemeMetricRadioButtonHeight, 14},
    {kThemeMetricEditTextWhitespace, 3},
    {kThemeMetricEditTextFrameOutset, 2},
    {kThemeMetricListBoxFrameOutset, 1},
    {kThemeMetricFocusRectOutset, 3},
    {kThemeMetricImageWellThickness, 2},
    {kThemeMetricScrollBarOverlap, 1},
    {kThemeMetricLargeTabHeight, 23},
    {kThemeMetricLargeTabCapsWidth, 8},
    {kThemeMetricTabFrameOverlap, 2},
    {kThemeMetricTabIndentOrStyle, 0},
    {kThemeMetricTabOverlap, 1},
    {kThemeMetricSmallTabHeight, 16},
    {kThemeMetricSmallTabCapsWidth, 5},
    {kThemeMetricDisclosureButtonHeight, 21},
    {kThemeMetricRoundButtonSize, 20},
    {kThemeMetricPushButtonHeight, 20},
    {kThemeMetricListHeaderHeight, 18},
    {kThemeMetricSmallCheckBoxHeight, 12},
    {kThemeMetricDisclosureButtonWidth, 21},
    {kThemeMetricSmallDisclosureButtonHeight, 14},
    {kThemeMetricSmallDisclosureButtonWidth, 14},
    {kThemeMetricDisclosureTriangleHeight, 13},
    {kThemeMetricDisclosureTriangleWidth, 13},
    {kThemeMetricLittleArrowsHeight, 22},
    {kThemeMetricLittleArrowsWidth, 13},
    {kThemeMetricPopupButtonHeight, 20},
    {kThemeMetricSmallPopupButtonHeight, 17},
    {kThemeMetricLargeProgressBarThickness, 16},
    {kThemeMetricPullDownHeight, 20},
    {kThemeMetricSmallPullDownHeight, 17},
    {kThemeMetricSmallPushButtonHeight, 17},
    {kThemeMetricSmallRadioButtonHeight, 12},
    {kThemeMetricRelevanceIndicatorHeight, 12},
    {kThemeMetricResizeControlHeight, 15},
    {kThemeMetricSmallResizeControlHeight, 11},
    {kThemeMetricLargeRoundButtonSize, 25},
    {kThemeMetricHSliderHeight, 18},
    {kThemeMetricHSliderTickHeight, 5},
    {kThemeMetricVSliderWidth, 18},
    {kThemeMetricVSliderTickWidth, 5},
    {kThemeMetricTitleBarControlsHeight, 12},
    {kThemeMetricCheckBoxWidth, 14},
    {kThemeMetricSmallCheckBoxWidth, 12},
    {kThemeMetricRadioButtonWidth, 14},
    {kThemeMetricSmallRadioButtonWidth, 12},
    {kThemeMetricSmallHSliderHeight, 14},
    {kThemeMetricSmallVSliderWidth, 14},
    {kThemeMetricMenuMarkColumnWidth, 14},
    {kThemeMetricMenuExcludedMarkColumnWidth, 6},
    {kThemeMetricMenuMarkIndent, 2},
    {kThemeMetricMenuTextLeadingEdgeMargin, 4},
    {kThemeMetricMenuTextTrailingEdgeMargin, 8},
    {kThemeMetricMenuIndentWidth, 16},
    {kThemeMetricMenuIconTrailingEdgeMargin, 4},
    {kThemeMetricMiniPushButtonHeight, 15},
    {kThemeMetricMiniCheckBoxHeight, 10},
    {kThemeMetricMiniCheckBoxWidth, 10},
    {kThemeMetricMiniRadioButtonHeight, 10},
    {kThemeMetricMiniRadioButtonWidth, 10},
};

// Colours as 0xRRGGBB.
using Hex = UInt32;

// The accent colours, lightest to darkest: a blue.
constexpr Hex kAccents[8] = {0xE8F0FC, 0xC6D8F5, 0x9DBDEE, 0x6F9DE4,
                             0x3875D7, 0x2A5DB0, 0x1D4487, 0x0F2A5A};
// Both named accents are picked from kAccents, the array GetThemeAccentColors also hands out, so
// changing an entry there changes the drawn controls and the reported table alike.
constexpr Hex kAccentHighlight = kAccents[4];
constexpr Hex kAccentDefault = kAccents[5];

// The shades the elements are made of.
constexpr Hex kWindowFace = 0xECECEC;
constexpr Hex kInactiveFace = 0xF2F2F2;
constexpr Hex kButtonFace = 0xFAFAFA;
constexpr Hex kButtonPressedFace = 0xC8C8C8;
constexpr Hex kFrameActive = 0x8C8C8C;
constexpr Hex kFrameInactive = 0xBEBEBE;
// The two etch shades work as a pair: a dark line with a light one beside it reads as a groove, as
// in DrawThemeSeparator and DrawThemePrimaryGroup.
constexpr Hex kEtchDark = 0xA0A0A0;
constexpr Hex kEtchLight = 0xFFFFFF;
constexpr Hex kTrackFill = 0xE6E6E6;
constexpr Hex kTrackPressed = 0xCCCCCC;
constexpr Hex kThumbFace = 0xB4B4B4;
constexpr Hex kThumbPressed = 0x808080;
constexpr Hex kThumbInactive = 0xD8D8D8;
constexpr Hex kMarkActive = 0x000000;
constexpr Hex kMarkInactive = 0x9A9A9A;
constexpr Hex kMenuFace = 0xFFFFFF;
constexpr Hex kMenuBarFace = 0xF6F6F6;
constexpr Hex kTitleBarActive = 0xDCDCDC;
constexpr Hex kTitleBarInactive = 0xF4F4F4;

// Brushes -5..-1 then 1..kThemeBrushLast.
constexpr Hex kNegativeBrushes[5] = {
    kAccentHighlight,  // -5 alternate primary highlight
    0xD4D4D4,          // -4 secondary highlight
    kAccentHighlight,  // -3 primary highlight
    0xFFFFFF,          // -2 white
    0x000000,          // -1 black
};
// BrushHex reads this at brush - 1, so brush 7 is entry 6. The array's length is fixed by
// kThemeBrushLast: an extra entry fails to compile, but a missing one would be zero-filled and
// paint black.
constexpr Hex kBrushes[kThemeBrushLast] = {
    kWindowFace,         // 1 dialog background active
    kInactiveFace,       // 2 dialog background inactive
    kWindowFace,         // 3 alert background active
    kInactiveFace,       // 4 alert background inactive
    kWindowFace,         // 5 modeless dialog background active
    kInactiveFace,       // 6 modeless dialog background inactive
    kWindowFace,         // 7 utility window background active
    kInactiveFace,       // 8 utility window background inactive
    0xF0F0F0,            // 9 list view sort column background
    0xFFFFFF,            // 10 list view background
    0xFFFFFF,            // 11 icon label background
    0xD8D8D8,            // 12 list view separator
    0x606060,            // 13 chasing arrows
    kAccents[3],         // 14 drag highlight
    0xFFFFFF,            // 15 document window background
    0xFFFFFF,            // 16 finder window background
    kEtchDark,           // 17 scroll bar delimiter active
    kFrameInactive,      // 18 scroll bar delimiter inactive
    kAccents[3],         // 19 focus highlight
    0x000000,            // 20 pop-up arrow active
    0x000000,            // 21 pop-up arrow pressed
    kMarkInactive,       // 22 pop-up arrow inactive
    0xFFFF80,            // 23 coach mark
    kAccentHighlight,    // 24 icon label background selected
    kWindowFace,         // 25 static area fill
    0xFFFFFF,            // 26 active area fill
    kFrameActive,        // 27 button frame active
    kFrameInactive,      // 28 button frame inactive
    kButtonFace,         // 29 button face active
    kInactiveFace,       // 30 button face inactive
    kButtonPressedFace,  // 31 button face pressed
    0x606060,            // 32 button active dark shadow
    0xE0E0E0,            // 33 button active dark highlight
    0xA8A8A8,            // 34 button active light shadow
    0xFFFFFF,            // 35 button active light highlight
    0x9A9A9A,            // 36 button inactive dark shadow
    0xECECEC,            // 37 button inactive dark highlight
    0xC8C8C8,            // 38 button inactive light shadow
    0xFFFFFF,            // 39 button inactive light highlight
    0x404040,            // 40 button pressed dark shadow
    0x909090,            // 41 button pressed dark highlight
    0x707070,            // 42 button pressed light shadow
    0xB0B0B0,            // 43 button pressed light highlight
    0xFFFFFF,            // 44 bevel active light
    0xA0A0A0,            // 45 bevel active dark
    0xFFFFFF,            // 46 bevel inactive light
    0xC8C8C8,            // 47 bevel inactive dark
    0xFFFFE0,            // 48 notification window background
    kWindowFace,         // 49 movable modal background
    kWindowFace,         // 50 sheet background opaque
    0xE4E4E4,            // 51 drawer background
    0xE8E8E8,            // 52 toolbar background
    kWindowFace,         // 53 sheet background transparent
    kMenuFace,           // 54 menu background
    kAccentHighlight,    // 55 menu background selected
};

// Text colours 1..kThemeTextColorLast: black when active, grey when
// inactive or disabled, white on a selected menu.
constexpr Hex kTextInactive = 0x808080;
// Indexed by colour - 1 and sized like kBrushes, so the order of the entries is the numbering. The
// separate black and white constants are answered by TextHex before it looks here.
constexpr Hex kTextColors[kThemeTextColorLast] = {
    0x000000,      kTextInactive,                 // 1, 2 dialog
    0x000000,      kTextInactive,                 // 3, 4 alert
    0x000000,      kTextInactive,                 // 5, 6 modeless dialog
    0x000000,      kTextInactive,                 // 7, 8 window header
    0x000000,      kTextInactive, 0x000000,       // 9-11 placard
    0x000000,      kTextInactive, 0x000000,       // 12-14 push button
    0x000000,      kTextInactive, 0x000000,       // 15-17 bevel button
    0x000000,      kTextInactive, 0x000000,       // 18-20 pop-up button
    0x000000,                                     // 21 icon label
    0x000000,                                     // 22 list view
    0x000000,      kTextInactive,                 // 23, 24 document window title
    0x000000,      kTextInactive,                 // 25, 26 movable modal window title
    0x000000,      kTextInactive,                 // 27, 28 utility window title
    0x000000,      kTextInactive,                 // 29, 30 pop-up window title
    0x000000,      0xFFFFFF,      kTextInactive,  // 31-33 root menu active, selected, disabled
    0x000000,      0xFFFFFF,      kTextInactive,  // 34-36 menu item active, selected, disabled
    0x000000,      kTextInactive,                 // 37, 38 pop-up label
    0x000000,      0x000000,      0x000000,       // 39-41 tabs
    kTextInactive, kTextInactive,                 // 42, 43 inactive tabs
    0xFFFFFF,                                     // 44 icon label selected
    0x000000,      kTextInactive,                 // 45, 46 sticky bevel button
    0x000000,                                     // 47 notification
};

// The default values here are also the state that ResetTheme returns to, so a new field needs an
// initialiser that means normal behaviour. Access to it takes no lock.
struct Settings {
  UInt32 failingCalls = 0;  // bits by platform::sim::ThemeCall
  // Makes GetThemeMetric answer paramErr. MetricOr doesn't look at it, so controls keep their
  // drawn sizes while it is set.
  bool metricsFail = false;
  // LayOutArrows tests for kThemeScrollBarArrowsLowerRight alone; with another value the bar gets
  // one arrow at each end.
  ThemeScrollBarArrowStyle arrowStyle = kThemeScrollBarArrowsSingle;
  platform::sim::ThemeAccentAnswer accentAnswer = platform::sim::ThemeAccentAnswer::kEightEntries;
  // Goes up for each GetThemeAccentColors call with a non-null result pointer, whether or not the
  // call then succeeds.
  int accentCalls = 0;
};
Settings gSettings;

// The enumerator's value is the bit number, so the call with value 3 is tested with mask 8.
// SetThemeCallFails sets the same bit, and values have to stay below 32 to fit the field.
bool CallFails(platform::sim::ThemeCall call) {
  return (gSettings.failingCalls >> unsigned(call)) & 1u;
}

// Multiplying a byte by 0x101 repeats it in both halves of the 16-bit component: 0x38 becomes
// 0x3838 and 0xFF becomes 0xFFFF. A plain shift by eight would leave white at 0xFF00, short of
// full intensity.
RGBColor ColorOf(Hex hex) {
  return RGBColor{UInt16(((hex >> 16) & 0xFF) * 0x101), UInt16(((hex >> 8) & 0xFF) * 0x101),
                  UInt16((hex & 0xFF) * 0x101)};
}

// Brush 0 and numbers outside both ranges return false and leave *out as it was, which the public
// functions turn into appearanceBadBrushIndexErr.
bool BrushHex(ThemeBrush brush, Hex* out) {
  // Adding 5 maps -5 to entry 0 and -1 to entry 4.
  if (brush >= -5 && brush <= -1) {
    *out = kNegativeBrushes[brush + 5];
    return true;
  }
  if (brush >= 1 && brush <= kThemeBrushLast) {
    *out = kBrushes[brush - 1];
    return true;
  }
  return false;
}

bool TextHex(ThemeTextColor color, Hex* out) {
  // The comma operator stores the colour and then yields true as the return value. The two named
  // constants are tested first, so they never reach the table index below.
  if (color == kThemeTextColorBlack) return *out = 0x000000, true;
  if (color == kThemeTextColorWhite) return *out = 0xFFFFFF, true;
  if (color >= 1 && color <= kThemeTextColorLast) return *out = kTextColors[color - 1], true;
  return false;
}

// Used by the drawing code in place of GetThemeMetric, because it can't fail: metricsFail is
// ignored and an unlisted metric gives the fallback.
SInt32 MetricOr(ThemeMetric metric, SInt32 fallback) {
  for (const MetricEntry& e : kMetrics)
    if (e.metric == metric) return e.value;
  return fallback;
}

// ---- Drawing helpers ----

// Saves what the theme's drawing changes in the current port and puts it
// back: pen, colours, background pattern and text settings. Inside, the pen
// is normal.
class SavedPort {
 public:
  // Without a current port the object stays invalid and its destructor does nothing, so a caller
  // tests Valid() before it draws. The clip region isn't among the saved settings; code that
  // narrows the clip puts it back itself.
  SavedPort() {
    port_ = platform::draw::CurrentPort();
    if (!port_) return;
    GetPenState(&pen_);
    GetForeColor(&fore_);
    GetBackColor(&back_);
    bkPat_ = port_->bkPat;
    font_ = port_->txFont;
    size_ = port_->txSize;
    face_ = port_->txFace;
    mode_ = port_->txMode;
    // Resets the pen to one pixel, solid black pattern and copy mode, so a pen the caller had
    // widened or patterned doesn't leak into the control's lines.
    PenNormal();
  }
  // Runs on each way out of a drawing function, after the caller's label procedure too. The
  // QuickDraw setters act on the current port, so if a procedure left another port current,
  // nothing is restored, since the old settings would land in the wrong port.
  ~SavedPort() {
    if (!port_ || platform::draw::CurrentPort() != port_) return;
    SetPenState(&pen_);
    RGBForeColor(&fore_);
    RGBBackColor(&back_);
    BackPat(&bkPat_);
    TextFont(font_);
    TextSize(size_);
    TextFace(face_);
    TextMode(mode_);
  }
  // A copy would restore the same settings a second time, possibly over later changes, so copying
  // is ruled out.
  SavedPort(const SavedPort&) = delete;
  SavedPort& operator=(const SavedPort&) = delete;
  bool Valid() const { return port_ != nullptr; }

 private:
  // Borrowed, not owned: kept to read the settings from and to compare with the current port at
  // the end.
  GrafPtr port_ = nullptr;
  PenState pen_{};
  RGBColor fore_{}, back_{};
  Pattern bkPat_{};
  SInt16 font_ = 0, size_ = 0, mode_ = 0;
  Style face_ = normal;
};

// Leaves the foreground colour changed. Callers rely on their SavedPort to bring the old one back,
// and on calling this before each shape that needs another colour.
void Fore(Hex hex) {
  const RGBColor c = ColorOf(hex);
  RGBForeColor(&c);
}

// An empty or inverted rectangle returns before the colour is set. Geometry code leans on this: it
// may produce a rectangle with nothing in it, such as a progress bar of length 0, without testing
// for it.
void Fill(const Rect& r, Hex hex) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  Fore(hex);
  PaintRect(&r);
}

// QuickDraw draws the outline inside r with the current pen size, so the pen has to be one pixel
// for a thin frame. That is why helpers that widen the pen set it back to 1 by 1.
void Frame(const Rect& r, Hex hex) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  Fore(hex);
  FrameRect(&r);
}

// A line from (h1, v1) to (h2, v2), both ends included.
void Line(SInt32 h1, SInt32 v1, SInt32 h2, SInt32 v2, Hex hex) {
  // The pen hangs to the right of and below its coordinates, so the last column and row inside a
  // rectangle are right - 1 and bottom - 1. Callers pass those values; right or bottom itself
  // would draw outside.
  Fore(hex);
  MoveTo(SInt16(h1), SInt16(v1));
  LineTo(SInt16(h2), SInt16(v2));
}

// Positive amounts shrink and negative ones grow: 10 to 30 becomes 12 to 28 with an inset of 2,
// and 8 to 32 with -2. Nothing is clamped, so a large inset can turn a small rectangle inside out,
// which Fill and Frame then skip.
Rect Inset(Rect r, SInt32 dh, SInt32 dv) {
  r.left = SInt16(r.left + dh);
  r.right = SInt16(r.right - dh);
  r.top = SInt16(r.top + dv);
  r.bottom = SInt16(r.bottom - dv);
  return r;
}

// Worked out in 32 bits, as the distance between two 16-bit coordinates may not fit in 16. The
// result is negative for an inverted rectangle.
SInt32 Width(const Rect& r) { return SInt32(r.right) - r.left; }
SInt32 Height(const Rect& r) { return SInt32(r.bottom) - r.top; }

enum class Direction { kUp, kDown, kLeft, kRight };

// A solid triangle pointing in the direction, centred in r, its base
// `size` pixels wide (odd sizes give a sharp point).
void Triangle(const Rect& r, Direction dir, SInt32 size, Hex hex) {
  // The rows aren't limited to r, which serves just to find the centre. A triangle larger than r
  // paints outside it unless the caller has set a clip, as DrawThemePopupArrow does.
  Fore(hex);
  // Size 7 gives half 3 and depth 4, so the rows are 1, 3, 5 and 7 pixels long. An even size grows
  // by one at the base: size 8 gives half 4, and its longest row is 9.
  const SInt32 half = size / 2;
  const SInt32 depth = half + 1;
  const SInt32 ch = (SInt32(r.left) + r.right) / 2;
  const SInt32 cv = (SInt32(r.top) + r.bottom) / 2;
  for (SInt32 i = 0; i < depth; ++i) {
    const SInt32 reach = i;  // half-width of the row, from the point
    switch (dir) {
      case Direction::kUp: {
        // With depth 4 the point sits at cv - 2 and the base at cv + 1. The other directions
        // mirror this, counting i from the point so that reach grows towards the base.
        const SInt32 v = cv - depth / 2 + i;
        MoveTo(SInt16(ch - reach), SInt16(v));
        LineTo(SInt16(ch + reach), SInt16(v));
        break;
      }
      case Direction::kDown: {
        const SInt32 v = cv + depth / 2 - i;
        MoveTo(SInt16(ch - reach), SInt16(v));
        LineTo(SInt16(ch + reach), SInt16(v));
        break;
      }
      case Direction::kLeft: {
        const SInt32 h = ch - depth / 2 + i;
        MoveTo(SInt16(h), SInt16(cv - reach));
        LineTo(SInt16(h), SInt16(cv + reach));
        break;
      }
      case Direction::kRight: {
        const SInt32 h = ch + depth / 2 - i;
        MoveTo(SInt16(h), SInt16(cv - reach));
        LineTo(SInt16(h), SInt16(cv + reach));
        break;
      }
    }
  }
}

// The three states share one grey look; callers don't tell an inactive window from an unavailable
// control.
bool Inactive(ThemeDrawState s) {
  return s == kThemeStateInactive || s == kThemeStateUnavailable ||
         s == kThemeStateUnavailableInactive;
}
bool Pressed(ThemeDrawState s) { return s == kThemeStatePressed || s == kThemeStatePressedDown; }

// Without a port this answers 32, and for a port without a pixel map 1. The result is passed to
// the caller's procedures, along with depth > 7 as the flag for colour drawing.
SInt16 PortDepth() {
  GrafPtr port = platform::draw::CurrentPort();
  if (!port) return 32;
  PixMapHandle pm = GetPortPixMap(port);
  return pm ? GetPixDepth(pm) : 1;
}

// ---- Buttons ----

// The square of a check box or radio button: at the left of bounds,
// vertically centred, of the kind's size.
Rect MarkBox(const Rect& bounds, ThemeButtonKind kind) {
  // Radio buttons take the check box heights, which equal the radio heights in kMetrics: 14, 12
  // and 10. If these ever differ, this choice must be split by kind.
  SInt32 size = MetricOr(kThemeMetricCheckBoxHeight, 14);
  if (kind == kThemeSmallCheckBox || kind == kThemeSmallRadioButton)
    size = MetricOr(kThemeMetricSmallCheckBoxHeight, 12);
  else if (kind == kThemeMiniCheckBox || kind == kThemeMiniRadioButton)
    size = MetricOr(kThemeMetricMiniCheckBoxHeight, 10);
  // In bounds from 10 to 30 a 14-pixel box starts at 10 + (20 - 14) / 2 = 13. Bounds lower than
  // the box give a negative offset, so the box sticks out above and below them.
  const SInt32 top = bounds.top + (Height(bounds) - size) / 2;
  // A Rect is initialised in the order top, left, bottom, right.
  return Rect{SInt16(top), bounds.left, SInt16(top + size), SInt16(bounds.left + size)};
}

bool IsMarkKind(ThemeButtonKind kind) {
  return kind == kThemeCheckBox || kind == kThemeRadioButton || kind == kThemeSmallCheckBox ||
         kind == kThemeSmallRadioButton || kind == kThemeMiniCheckBox ||
         kind == kThemeMiniRadioButton;
}
bool IsRadio(ThemeButtonKind kind) {
  return kind == kThemeRadioButton || kind == kThemeSmallRadioButton ||
         kind == kThemeMiniRadioButton;
}
bool IsPushKind(ThemeButtonKind kind) {
  return kind == kThemePushButton || kind == kThemePushButtonSmall || kind == kThemePushButtonMini;
}
// The range test admits each value up to kThemeRoundedBevelButton, while the later kinds are
// listed singly. A new kind needs an entry here as well as a case in DrawThemeButton; a value
// admitted here but without a case gets no face, though its label procedure still runs.
bool KnownKind(ThemeButtonKind kind) {
  return kind <= kThemeRoundedBevelButton || kind == kThemeMiniCheckBox ||
         kind == kThemeMiniRadioButton || kind == kThemePushButtonSmall ||
         kind == kThemePushButtonMini;
}

// The corner radius of a push button's face and how far in its label sits.
struct PushShape {
  // Passed to the round-rectangle calls as both width and height of the corner oval, so the curve
  // takes half of it from each side: a value of 8 rounds four pixels.
  SInt16 corner;
  SInt16 labelH, labelV;
};
// The default serves the normal push button. ContentBounds takes just the small and mini label
// insets from here; its own default repeats the 2 by 2 inset, so a change to the normal label has
// to be made there.
PushShape PushShapeOf(ThemeButtonKind kind) {
  switch (kind) {
    case kThemePushButtonSmall: return PushShape{6, 4, 1};
    case kThemePushButtonMini: return PushShape{4, 3, 1};
    default: return PushShape{8, 2, 2};
  }
}

constexpr SInt32 kLabelGap = 4;          // between a mark and its label
constexpr SInt32 kPopupArrowWidth = 18;  // the arrow part of a pop-up button
// Distance from the button's edge to the outside of the ring. Its three-pixel pen draws inwards
// from there, covering pixels 4 to 2 outside the face and leaving pixel 1 clear.
constexpr SInt32 kDefaultRingOutset = 4;

// The one source for label rectangles: DrawThemeButton passes the result to the label procedure
// and GetThemeButtonContentBounds reports it, so measured and drawn labels agree.
Rect ContentBounds(const Rect& bounds, ThemeButtonKind kind) {
  if (IsMarkKind(kind)) {
    const Rect box = MarkBox(bounds, kind);
    Rect label = bounds;
    // With bounds from 0 to 100 a 14-pixel box puts the label's left at 18. If the bounds are only
    // 10 wide, the minimum holds the left at 10 and the label is empty instead of inverted.
    label.left = SInt16(std::min<SInt32>(box.right + kLabelGap, bounds.right));
    return label;
  }
  switch (kind) {
    case kThemePopupButton: {
      Rect r = Inset(bounds, 2, 2);
      r.left = SInt16(r.left + 6);
      // Bounds from 0 to 100 give a label from 8 to 80, just short of the arrow part that
      // DrawPopupButton starts at 81. On a narrow button the right edge stops at the left edge.
      r.right = SInt16(std::max<SInt32>(r.left, bounds.right - kPopupArrowWidth - 2));
      return r;
    }
    case kThemeListHeaderButton: {
      Rect r = Inset(bounds, 4, 1);
      // Keeps room for the sort arrow whether or not the column is sorted, so the title doesn't
      // shift when sorting changes. Bounds from 0 to 100 give 4 to 84, and the arrow's area begins
      // at 86.
      r.right = SInt16(std::max<SInt32>(r.left, r.right - 12));
      return r;
    }
    case kThemePushButtonSmall:
    case kThemePushButtonMini: {
      const PushShape shape = PushShapeOf(kind);
      return Inset(bounds, shape.labelH, shape.labelV);
    }
    default: return Inset(bounds, 2, 2);
  }
}

// A value that is neither on nor mixed draws nothing and leaves the box empty.
void DrawCheckMark(const Rect& box, ThemeButtonValue value, Hex mark) {
  const SInt32 s = Width(box);
  if (value == kThemeButtonMixed) {
    // A 14-pixel box puts the two-pixel bar on rows 6 and 7, with six rows free on either side.
    const SInt32 v = box.top + s / 2 - 1;
    Fill(Rect{SInt16(v), SInt16(box.left + 3), SInt16(v + 2), SInt16(box.right - 3)}, mark);
    return;
  }
  if (value != kThemeButtonOn) return;
  Fore(mark);
  // The two-pixel pen reaches one pixel further right and down than its coordinates. For this
  // reason the far limits below use 5 where the near ones use 3: both leave three clear pixels.
  PenSize(2, 2);
  // Down from the left to the bottom third, then up to the top right.
  const SInt32 l = box.left + 3, r = box.right - 5;
  const SInt32 t = box.top + 3, b = box.bottom - 5;
  // In a 14-pixel box at the origin l and t are 3, r and b are 9, and the knee is at 3 + 6 / 3 =
  // 5. The stroke runs from (3, 6) to (5, 9) and up to (9, 3).
  const SInt32 knee = l + (r - l) / 3;
  MoveTo(SInt16(l), SInt16(t + (b - t) / 2));
  LineTo(SInt16(knee), SInt16(b));
  LineTo(SInt16(r), SInt16(t));
  // Later frames take their thickness from the pen, so it can't stay at two pixels.
  PenSize(1, 1);
}

void DrawRadioMark(const Rect& box, ThemeButtonValue value, Hex mark) {
  if (value == kThemeButtonMixed) {
    const SInt32 v = box.top + Width(box) / 2 - 1;
    Fill(Rect{SInt16(v), SInt16(box.left + 3), SInt16(v + 2), SInt16(box.right - 3)}, mark);
    return;
  }
  if (value != kThemeButtonOn) return;
  Fore(mark);
  // The dot shrinks with the box: 6 pixels across in a 14-pixel box, 4 in one of 12 and 2 in one
  // of 10.
  const Rect dot = Inset(box, 4, 4);
  PaintOval(&dot);
}

void DrawMarkButton(const Rect& bounds, ThemeButtonKind kind, const ThemeButtonDrawInfo& info) {
  const Rect box = MarkBox(bounds, kind);
  const bool inactive = Inactive(info.state);
  const Hex face = Pressed(info.state) ? kAccents[1] : (inactive ? kInactiveFace : 0xFFFFFF);
  const Hex frame = inactive ? kFrameInactive : kFrameActive;
  const Hex mark = inactive ? kMarkInactive : kMarkActive;
  // Needed for the oval of a radio button, which paints in the current colour. The check box
  // branch sets the colour again through Fill.
  Fore(face);
  if (IsRadio(kind)) {
    PaintOval(&box);
    Fore(frame);
    FrameOval(&box);
    DrawRadioMark(box, info.value, mark);
  } else {
    Fill(box, face);
    Frame(box, frame);
    DrawCheckMark(box, info.value, mark);
  }
  if (info.adornment & kThemeAdornmentFocus) {
    Fore(kAccents[3]);
    PenSize(2, 2);
    // The ring's two-pixel pen fills exactly the two pixels around the box and touches its frame.
    // GetThemeButtonBackgroundBounds grows by the same 2 for a focused button.
    const Rect ring = Inset(box, -2, -2);
    if (IsRadio(kind))
      FrameOval(&ring);
    else
      FrameRect(&ring);
    PenSize(1, 1);
  }
}

void DrawPushButton(const Rect& bounds, const ThemeButtonDrawInfo& info, bool round,
                    SInt16 corner = 8) {
  const bool inactive = Inactive(info.state);
  // A button whose value is on looks pushed even when its state isn't pressed. Pressed is also
  // chosen before inactive, so an inactive button that is on keeps the darker face but gets the
  // pale frame.
  const bool pressed = Pressed(info.state) || info.value == kThemeButtonOn;
  const Hex face = pressed ? kButtonPressedFace : (inactive ? kInactiveFace : kButtonFace);
  const Hex frame = inactive ? kFrameInactive : kFrameActive;
  // Round buttons leave here, so the default and focus adornments have no effect on them.
  if (round) {
    Fore(face);
    PaintOval(&bounds);
    Fore(frame);
    FrameOval(&bounds);
    return;
  }
  Fore(face);
  PaintRoundRect(&bounds, corner, corner);
  Fore(frame);
  FrameRoundRect(&bounds, corner, corner);
  if (info.adornment & kThemeAdornmentDefault) {
    // The default button's ring: three pixels wide, one pixel off the face.
    const Rect ring = Inset(bounds, -kDefaultRingOutset, -kDefaultRingOutset);
    // The ring has no pressed colour of its own: it turns grey when the button is inactive and is
    // otherwise the darker accent.
    Fore(inactive ? kFrameInactive : kAccentDefault);
    PenSize(3, 3);
    FrameRoundRect(&ring, 16, 16);
    PenSize(1, 1);
  }
  if (info.adornment & kThemeAdornmentFocus) {
    // A one-pixel line two pixels out, leaving one clear pixel beside the face. On a default
    // button it falls on the innermost pixel of the ring and is drawn after it, so both remain
    // visible.
    const Rect ring = Inset(bounds, -2, -2);
    Fore(kAccents[3]);
    FrameRoundRect(&ring, 10, 10);
  }
}

// The rounded bevel: a rounded face, lit at the top, without the square
// bevel's inner frame.
void DrawRoundedBevel(const Rect& bounds, const ThemeButtonDrawInfo& info) {
  const bool inactive = Inactive(info.state);
  const bool pressed = Pressed(info.state) || info.value == kThemeButtonOn;
  Fore(pressed ? kButtonPressedFace : (inactive ? kInactiveFace : kButtonFace));
  PaintRoundRect(&bounds, 6, 6);
  Fore(inactive ? kFrameInactive : kFrameActive);
  FrameRoundRect(&bounds, 6, 6);
  // The highlight runs from left + 3 to right - 4, so it takes a width of at least 7 to have one
  // pixel. A pushed face gets no highlight.
  if (Width(bounds) > 6 && Height(bounds) > 2 && !pressed)
    Line(bounds.left + 3, bounds.top + 1, bounds.right - 4, bounds.top + 1, 0xFFFFFF);
}

void DrawBevel(const Rect& bounds, const ThemeButtonDrawInfo& info) {
  const bool inactive = Inactive(info.state);
  const bool pressed = Pressed(info.state) || info.value == kThemeButtonOn;
  Fill(bounds, pressed ? kButtonPressedFace : (inactive ? kInactiveFace : kButtonFace));
  Frame(bounds, inactive ? kFrameInactive : kFrameActive);
  const Rect in = Inset(bounds, 1, 1);
  // Bounds of two pixels or less in either direction have no inside left after the frame, and the
  // edge lines would run backwards.
  if (Width(in) <= 0 || Height(in) <= 0) return;
  const Hex light = pressed ? 0x909090 : (inactive ? 0xFFFFFF : 0xFFFFFF);
  const Hex dark = pressed ? 0xE0E0E0 : (inactive ? 0xD8D8D8 : 0xA8A8A8);
  // Light top and left, dark bottom and right (the other way when pushed).
  Line(in.left, in.top, in.right - 1, in.top, light);
  Line(in.left, in.top, in.left, in.bottom - 1, light);
  Line(in.left, in.bottom - 1, in.right - 1, in.bottom - 1, dark);
  // The dark lines come after the light ones and so own the two corners where they meet, top right
  // and bottom left. Changing the order would move those pixels to the light edge.
  Line(in.right - 1, in.top, in.right - 1, in.bottom - 1, dark);
}

void DrawPopupButton(const Rect& bounds, const ThemeButtonDrawInfo& info) {
  ThemeButtonDrawInfo face = info;
  // Clears the default flag in a copy, so that DrawPushButton draws no ring around a pop-up
  // button; the focus flag stays.
  face.adornment &= ~kThemeAdornmentDefault;
  DrawPushButton(bounds, face, false);
  const bool inactive = Inactive(info.state);
  Rect arrows = Inset(bounds, 1, 1);
  // With bounds from 0 to 100 the arrow part runs from 81 to 99, inside the one-pixel frame. When
  // the button is narrower than that, the maximum lets it cover the whole inside.
  arrows.left = SInt16(std::max<SInt32>(arrows.left, bounds.right - 1 - kPopupArrowWidth));
  Fill(arrows, inactive ? kFrameInactive : (Pressed(info.state) ? kAccents[5] : kAccentHighlight));
  if (info.adornment & kThemeAdornmentArrowDownArrow) {
    Triangle(arrows, Direction::kDown, 7, 0xFFFFFF);
    return;
  }
  // Up and down arrows, one above the other.
  Rect up = arrows, down = arrows;
  // Both halves meet at this row without overlapping. An odd height gives the lower half the extra
  // row: 1 to 18 splits at 9, with 8 rows above and 9 below.
  up.bottom = SInt16((SInt32(arrows.top) + arrows.bottom) / 2);
  down.top = up.bottom;
  Triangle(up, Direction::kUp, 7, 0xFFFFFF);
  Triangle(down, Direction::kDown, 7, 0xFFFFFF);
}

void DrawListHeader(const Rect& bounds, const ThemeButtonDrawInfo& info) {
  const bool inactive = Inactive(info.state);
  const bool sorted = info.value == kThemeButtonOn;
  // The three choices are ordered by strength: pressed replaces the normal face and inactive
  // replaces both. In each of them the sorted column keeps its own shade.
  Hex face = sorted ? kAccents[1] : 0xF4F4F4;
  if (Pressed(info.state)) face = sorted ? kAccents[2] : 0xD4D4D4;
  if (inactive) face = sorted ? 0xE4E4E4 : kInactiveFace;
  Fill(bounds, face);
  // The bottom line and the divider on the right.
  Line(bounds.left, bounds.bottom - 1, bounds.right - 1, bounds.bottom - 1, kEtchDark);
  // The divider stays clear of the top two rows and of the bottom line. It is left out when the
  // flag says that the column to the right is selected.
  if (!(info.adornment & kThemeAdornmentHeaderButtonRightNeighborSelected))
    Line(bounds.right - 1, bounds.top + 2, bounds.right - 1, bounds.bottom - 3, kEtchDark);
  if (sorted) {
    Rect arrow = bounds;
    // The arrow is centred in the last 14 pixels, or in the whole header if that is narrower, and
    // points down unless the sort-up flag is set.
    arrow.left = SInt16(std::max<SInt32>(bounds.left, bounds.right - 14));
    Triangle(
        arrow,
        (info.adornment & kThemeAdornmentHeaderButtonSortUp) ? Direction::kUp : Direction::kDown, 7,
        inactive ? kMarkInactive : 0x404040);
  }
}

void DrawDisclosure(const Rect& bounds, const ThemeButtonDrawInfo& info) {
  const Hex mark = Inactive(info.state) ? kMarkInactive : 0x404040;
  // Closed, it points the way the text runs.
  const Direction closed =
      (info.adornment & kThemeAdornmentRightToLeft) ? Direction::kLeft : Direction::kRight;
  // Only the on value counts as open; a mixed value draws the closed triangle.
  Triangle(bounds, info.value == kThemeButtonOn ? Direction::kDown : closed, 9, mark);
}

void DrawArrowButton(const Rect& bounds, const ThemeButtonDrawInfo& info) {
  if (info.adornment & kThemeAdornmentArrowDoubleArrow) {
    // A pop-up button that is all arrow part: the face, the accent and both
    // arrows.
    ThemeButtonDrawInfo face = info;
    // With all flags cleared DrawPushButton adds neither ring nor focus line. State and value
    // stay, so a button that is on still gets the pushed face.
    face.adornment = 0;
    DrawPushButton(bounds, face, false, 6);
    const Rect arrows = Inset(bounds, 1, 1);
    const bool inactive = Inactive(info.state);
    Fore(inactive ? kFrameInactive : (Pressed(info.state) ? kAccents[5] : kAccentHighlight));
    PaintRoundRect(&arrows, 4, 4);
    Rect up = arrows, down = arrows;
    up.bottom = SInt16((SInt32(arrows.top) + arrows.bottom) / 2);
    down.top = up.bottom;
    Triangle(up, Direction::kUp, 5, 0xFFFFFF);
    Triangle(down, Direction::kDown, 5, 0xFFFFFF);
    return;
  }
  const Hex mark = Inactive(info.state) ? kMarkInactive : 0x000000;
  // Right is the answer when no arrow flag is set. The tests that follow overwrite one another, so
  // with several flags up beats down and down beats left.
  Direction dir = Direction::kRight;
  if (info.adornment & kThemeAdornmentArrowLeftArrow) dir = Direction::kLeft;
  if (info.adornment & kThemeAdornmentArrowDownArrow) dir = Direction::kDown;
  if (info.adornment & kThemeAdornmentArrowUpArrow) dir = Direction::kUp;
  Triangle(bounds, dir, 7, mark);
}

void DrawIncDec(const Rect& bounds, const ThemeButtonDrawInfo& info) {
  // Value and adornments are dropped: the bevel follows the state alone. A pressed state pushes in
  // the whole face, not the half under the mouse.
  DrawBevel(bounds, ThemeButtonDrawInfo{info.state, kThemeButtonOff, 0});
  Rect up = bounds, down = bounds;
  up.bottom = SInt16((SInt32(bounds.top) + bounds.bottom) / 2);
  down.top = up.bottom;
  const Hex mark = Inactive(info.state) ? kMarkInactive : 0x000000;
  // Drawn on the first row of the lower half, from left + 1 to right - 2, which keeps it off the
  // outer frame.
  Line(bounds.left + 1, up.bottom, bounds.right - 2, up.bottom, kEtchDark);
  Triangle(up, Direction::kUp, 5, mark);
  Triangle(down, Direction::kDown, 5, mark);
}

// ---- Scroll bars ----

bool TrackHorizontal(const ThemeTrackDrawInfo& d) {
  return (d.attributes & kThemeTrackHorizontal) != 0;
}

// Start and end of a rectangle along the track's direction, and across it.
SInt32 AlongStart(const Rect& r, bool h) { return h ? r.left : r.top; }
SInt32 AlongEnd(const Rect& r, bool h) { return h ? r.right : r.bottom; }
SInt32 Across(const Rect& r, bool h) { return h ? Height(r) : Width(r); }

// Replaces the extent along the bar and keeps the one across it. It doesn't check that from is
// below to; an inverted result is skipped by Fill.
Rect Span(const Rect& r, bool h, SInt32 from, SInt32 to) {
  Rect out = r;
  if (h) {
    out.left = SInt16(from);
    out.right = SInt16(to);
  } else {
    out.top = SInt16(from);
    out.bottom = SInt16(to);
  }
  return out;
}

// Made by LayOutArrows for both drawing and hit testing, so that a click lands on what is seen.
struct ArrowLayout {
  Rect up, down, track;
};

// The arrows are squares of the bar's thickness; the track overlaps each of
// them by one pixel so their frames are shared.
ArrowLayout LayOutArrows(const Rect& bar, bool horizontal) {
  // The thickness also serves as the arrows' length. The results are computed afresh on each call,
  // so changing the arrow style takes effect at the next draw or hit test.
  const SInt32 t = Across(bar, horizontal);
  const SInt32 start = AlongStart(bar, horizontal), end = AlongEnd(bar, horizontal);
  ArrowLayout a;
  if (gSettings.arrowStyle == kThemeScrollBarArrowsLowerRight) {
    // For a vertical bar 15 wide from 0 to 200 the up arrow takes 171 to 186, the down arrow 185
    // to 200 and the track 0 to 172. Up and down share row 185, track and up share row 171.
    a.up = Span(bar, horizontal, end - 2 * t + 1, end - t + 1);
    a.down = Span(bar, horizontal, end - t, end);
    a.track = Span(bar, horizontal, start, std::max(start, end - 2 * t + 2));
  } else {
    // The same bar gives an up arrow from 0 to 15, a down arrow from 185 to 200 and a track from
    // 14 to 186, sharing rows 14 and 185. On a bar of length 20 the arrows overlap, and the
    // maximum makes the track empty at 14.
    a.up = Span(bar, horizontal, start, start + t);
    a.down = Span(bar, horizontal, end - t, end);
    a.track = Span(bar, horizontal, start + t - 1, std::max(start + t - 1, end - t + 1));
  }
  return a;
}

// A track with nothing to scroll isn't active either, so its arrows are drawn grey and never
// pressed.
bool ArrowsLive(ThemeTrackEnableState s) { return s == kThemeTrackActive; }

void DrawArrowSquare(const Rect& r, bool horizontal, bool up, bool pressed, bool live) {
  Fill(r, pressed ? kTrackPressed : kButtonFace);
  Frame(r, kEtchDark);
  const Direction dir = horizontal ? (up ? Direction::kLeft : Direction::kRight)
                                   : (up ? Direction::kUp : Direction::kDown);
  // Setting the lowest bit makes the size odd, which gives a sharp point. A 15-pixel square gives
  // 9, cut to 7 below; an 11-pixel one gives 5; very small squares are held at 3.
  const SInt32 size = std::max<SInt32>(3, (Across(r, horizontal) - 6) | 1);
  Triangle(Inset(r, 1, 1), dir, std::min<SInt32>(size, 7), live ? kMarkActive : kMarkInactive);
}

// Whether the track shows a thumb and where: start and length along it.
struct ThumbPlace {
  // While this is false the start and length are both 0 and mean nothing, so readers have to test
  // it first.
  bool shown = false;
  SInt32 start = 0;
  SInt32 length = 0;
};

bool IsSlider(ThemeTrackKind kind) {
  return kind == kThemeMediumSlider || kind == kThemeSmallSlider;
}
bool IsProgress(ThemeTrackKind kind) {
  return kind == kThemeMediumProgressBar || kind == kThemeLargeProgressBar;
}

// Decides the thumb for drawing, hit testing and the thumb bounds calls. The bounds it reads are
// those of the track alone, without arrows. An inactive track still has a thumb; a disabled one,
// or one with nothing to scroll, has none.
ThumbPlace PlaceThumb(const ThemeTrackDrawInfo& d) {
  ThumbPlace p;
  const bool h = TrackHorizontal(d);
  // The distance from min to max can exceed 32 bits when they have opposite signs, so the
  // subtraction is done in 64.
  const SInt64 range = SInt64(d.max) - d.min;
  if (!(d.attributes & kThemeTrackShowThumb) || range <= 0 || IsProgress(d.kind) ||
      d.kind == kThemeMediumIndeterminateBar || d.enableState == kThemeTrackDisabled ||
      d.enableState == kThemeTrackNothingToScroll)
    return p;
  const SInt32 length = AlongEnd(d.bounds, h) - AlongStart(d.bounds, h);
  // A slider's thumb is a square of the bar's thickness.
  const SInt32 minimum =
      IsSlider(d.kind) ? std::max<SInt32>(1, Across(d.bounds, h))
                       : MetricOr(d.kind == kThemeSmallScrollBar ? kThemeMetricSmallScrollBarWidth
                                                                 : kThemeMetricScrollBarWidth,
                                  15);
  SInt64 thumb = minimum;
  // The view size is read for the scroll bar kinds only, since a slider keeps its own fields in
  // trackInfo. With 0 the thumb stays at its minimum length.
  const SInt64 view = d.kind <= kThemeSmallScrollBar ? d.trackInfo.scrollbar.viewsize : 0;
  if (view > 0)
    thumb = std::max<SInt64>(minimum, SInt64(double(length) * double(view) / double(view + range)));
  // A track too short for its thumb shows none, and HitTestThemeTrack then reports no part at all.
  if (thumb > length) return p;
  const SInt64 travel = length - thumb;
  // A value outside min to max is pinned to the nearer end, so the thumb can't leave the track.
  const SInt64 value = std::clamp<SInt64>(SInt64(d.value) - d.min, 0, range);
  p.shown = true;
  p.length = SInt32(thumb);
  // Take a scroll bar track from 0 to 172 with min 0, max 300 and view 100: the thumb is 172 * 100
  // / 400 = 43 long and can travel 129. Value 150 puts it at 64, and value 300 at 129, where it
  // ends flush at 172.
  p.start = AlongStart(d.bounds, h) + SInt32(double(travel) * double(value) / double(range));
  return p;
}

// The right and bottom edges are outside, so two rectangles that just touch never both claim a
// point.
bool PointIn(Point pt, const Rect& r) {
  return pt.h >= r.left && pt.h < r.right && pt.v >= r.top && pt.v < r.bottom;
}

// A slider: a four-pixel groove across the middle of the bar and the thumb,
// a square face whose far half narrows to a point in the thumb direction.
void DrawSlider(const ThemeTrackDrawInfo& d) {
  const bool h = TrackHorizontal(d);
  const Rect& r = d.bounds;
  const bool inactive =
      d.enableState == kThemeTrackInactive || d.enableState == kThemeTrackDisabled;
  const SInt32 across = Across(r, h);
  // A bar 18 pixels thick puts the groove at 7 to 11, with seven pixels on each side.
  const SInt32 grooveFrom = (h ? r.top : r.left) + (across - 4) / 2;
  Rect groove = r;
  if (h) {
    groove.top = SInt16(grooveFrom);
    groove.bottom = SInt16(grooveFrom + 4);
  } else {
    groove.left = SInt16(grooveFrom);
    groove.right = SInt16(grooveFrom + 4);
  }
  Fill(groove, inactive ? kInactiveFace : kTrackFill);
  Frame(groove, inactive ? kFrameInactive : kEtchDark);
  const ThumbPlace thumb = PlaceThumb(d);
  if (!thumb.shown) return;
  const Rect t = Span(r, h, thumb.start, thumb.start + thumb.length);
  // Inactive is tested last and so overrides the pressed face.
  Hex fill = kButtonFace;
  if (d.trackInfo.slider.pressState & kThemeThumbPressed) fill = kButtonPressedFace;
  if (inactive) fill = kInactiveFace;
  const Hex frame = inactive ? kFrameInactive : kFrameActive;
  const ThemeThumbDirection dir = d.trackInfo.slider.thumbDir;
  // Any direction other than up or down gets a plain rounded square. For a vertical slider up
  // means that the point faces left, and down that it faces right.
  if (dir != kThemeThumbUpward && dir != kThemeThumbDownward) {
    Fore(fill);
    PaintRoundRect(&t, 6, 6);
    Fore(frame);
    FrameRoundRect(&t, 6, 6);
    return;
  }
  // The body takes the half away from the point; the point is a triangle
  // of the thumb's width over the other half.
  const bool up = dir == kThemeThumbUpward;
  // A thumb from 0 to 18 across the bar is halved at 9. Body and point share that edge and don't
  // overlap, so drawing one doesn't paint over the other.
  const SInt32 mid = (h ? (SInt32(t.top) + t.bottom) : (SInt32(t.left) + t.right)) / 2;
  Rect body = t, point = t;
  if (h) {
    (up ? body.top : body.bottom) = SInt16(mid);
    (up ? point.bottom : point.top) = SInt16(mid);
  } else {
    (up ? body.left : body.right) = SInt16(mid);
    (up ? point.right : point.left) = SInt16(mid);
  }
  Fill(body, fill);
  Frame(body, frame);
  // Row d from the tip spans d pixels either side of the middle (two middle
  // pixels across an even width), within the point's rectangle.
  const SInt32 rows = h ? Height(point) : Width(point);
  const SInt32 width = h ? Width(point) : Height(point);
  const SInt32 from = h ? point.left : point.top;
  // For a width of 18 starting at 0 the middle pixels are 8 and 9; an odd width gives the same
  // pixel twice. The tip is therefore two pixels or one, and the triangle stays symmetrical.
  const SInt32 middleLow = from + (width - 1) / 2, middleHigh = from + width / 2;
  // Within this loop d counts rows from the tip and hides the parameter of the same name, so the
  // track's data can't be reached here.
  for (SInt32 d = 0; d < rows; ++d) {
    const SInt32 row =
        up ? (h ? point.top : point.left) + d : (h ? point.bottom : point.right) - 1 - d;
    // Row 0 of that example covers 8 to 9 and row 8 covers 0 to 17. The limits matter when the
    // half is deeper than it is wide, where the rows would otherwise pass the thumb's sides.
    const SInt32 low = std::max(from, middleLow - d),
                 high = std::min(from + width - 1, middleHigh + d);
    if (h)
      Line(low, row, high, row, frame);
    else
      Line(row, low, row, high, frame);
  }
}

// A progress bar: the track and, from the minimum end, the part up to the
// value in the accent colour.
void DrawProgressBar(const ThemeTrackDrawInfo& d) {
  const bool h = TrackHorizontal(d);
  const Rect& r = d.bounds;
  const bool inactive =
      d.enableState == kThemeTrackInactive || d.enableState == kThemeTrackDisabled;
  Fill(r, inactive ? kInactiveFace : kTrackFill);
  const SInt64 range = SInt64(d.max) - d.min;
  const Rect in = Inset(r, 1, 1);
  // With max not above min there is no proportion to show and the division below would fail, so
  // just the empty track and its frame appear.
  if (range > 0 && Width(in) > 0 && Height(in) > 0) {
    const SInt64 value = std::clamp<SInt64>(SInt64(d.value) - d.min, 0, range);
    const SInt32 length = h ? Width(in) : Height(in);
    // Multiplying in 64 bits before dividing keeps the fraction: a length of 98 at value 50 of 200
    // fills 98 * 50 / 200 = 24 pixels, rounded down. At 0 the bar is empty and Fill skips it.
    const SInt32 filled = SInt32(SInt64(length) * value / range);
    Rect bar = in;
    if (!h)
      bar.top = SInt16(in.bottom - filled);
    else if (d.attributes & kThemeTrackRightToLeft)
      bar.left = SInt16(in.right - filled);
    else
      bar.right = SInt16(in.left + filled);
    Fill(bar, inactive ? kThumbInactive : kAccentHighlight);
  }
  Frame(r, inactive ? kFrameInactive : kFrameActive);
}

// ---- Windows ----

bool HasTitleBar(ThemeWindowType flavor) {
  // The flavours listed here get a title bar through ThemeWindowTitleBarHeight; the others report
  // height 0 and are drawn as a bare frame.
  switch (flavor) {
    case kThemeDocumentWindow:
    case kThemeMovableDialogWindow:
    case kThemeMovableAlertWindow:
    case kThemeUtilityWindow: return true;
    default: return false;
  }
}

// Carries the title through the URefCon argument to DrawTitleText. The bytes are borrowed from the
// caller's string, have no terminator and are valid just for the length of the call.
struct TitleText {
  const UInt8* bytes = nullptr;
  SInt32 length = 0;
  ThemeDrawState state = kThemeStateActive;
  ThemeWindowType flavor = kThemeDocumentWindow;
};

void DrawTitleText(const Rect* bounds, SInt16, Boolean, URefCon data) {
  const auto* t = reinterpret_cast<const TitleText*>(data);
  // An empty title arrives with a null pointer and length 0, and stops here before any text
  // setting changes.
  if (!t || t->length <= 0) return;
  const bool utility = t->flavor == kThemeUtilityWindow;
  // The text settings have to come before GetFontInfo and TextWidth, which measure with the port's
  // current font. The SavedPort in DrawThemeWindowFrame puts the old ones back.
  TextFont(systemFont);
  TextSize(utility ? 10 : 12);
  TextFace(bold);
  TextMode(srcOr);
  FontInfo fi{};
  GetFontInfo(&fi);
  const SInt32 width = TextWidth(t->bytes, 0, SInt16(t->length));
  // A text of 80 pixels in a width of 200 starts 60 in. If the title is wider than the space, the
  // offset is held at 0, so its beginning stays visible and the clip cuts the end.
  const SInt32 left = bounds->left + std::max<SInt32>(0, (Width(*bounds) - width) / 2);
  // Centres the line by ascent plus descent: in a height of 20 with ascent 12 and descent 3 the
  // baseline lies (20 - 15) / 2 + 12 = 14 below the top.
  const SInt32 baseline =
      bounds->top + (Height(*bounds) - (fi.ascent + fi.descent)) / 2 + fi.ascent;
  Fore(Inactive(t->state) ? kTextInactive : 0x000000);
  // SavedPort doesn't cover the clip, so it is kept here and set back after the text is drawn.
  RgnHandle saved = NewRgn();
  GetClip(saved);
  RgnHandle clip = NewRgn();
  RectRgn(clip, bounds);
  // Intersecting with the old clip keeps the title inside what the caller allowed; setting the
  // title's rectangle alone could open up parts that were meant to stay masked.
  SectRgn(clip, saved, clip);
  SetClip(clip);
  MoveTo(SInt16(left), SInt16(baseline));
  DrawText(t->bytes, 0, SInt16(t->length));
  SetClip(saved);
  DisposeRgn(clip);
  DisposeRgn(saved);
}

}  // namespace

// ---- Metrics and colours ----

OSStatus GetThemeMetric(ThemeMetric inMetric, SInt32* outMetric) {
  if (!outMetric) return paramErr;
  // Gives the same error as an unknown metric, and in both cases *outMetric is left untouched.
  if (gSettings.metricsFail) return paramErr;
  for (const MetricEntry& e : kMetrics)
    if (e.metric == inMetric) {
      *outMetric = e.value;
      return noErr;
    }
  return paramErr;
}

// Proportional matches PlaceThumb, which scales a scroll bar's thumb by the view size.
OSStatus GetThemeScrollBarThumbStyle(ThemeScrollBarThumbStyle* outStyle) {
  if (!outStyle) return paramErr;
  *outStyle = kThemeScrollBarThumbProportional;
  return noErr;
}

OSStatus GetThemeScrollBarArrowStyle(ThemeScrollBarArrowStyle* outStyle) {
  if (!outStyle) return paramErr;
  *outStyle = gSettings.arrowStyle;
  return noErr;
}

OSStatus GetThemeAccentColors(CTabHandle* outColors) {
  if (!outColors) return paramErr;
  *outColors = nullptr;
  // Counted ahead of the different answers, so a call that reports no accents is included in
  // ThemeAccentColorCalls.
  ++gSettings.accentCalls;
  if (gSettings.accentAnswer == platform::sim::ThemeAccentAnswer::kNoAccents)
    return appearanceThemeHasNoAccents;
  const Size kCount =
      gSettings.accentAnswer == platform::sim::ThemeAccentAnswer::kSevenEntries ? 7 : 8;
  // The size is the header up to ctTable plus the wanted entries. Using sizeof(ColorTable) would
  // also count the entry array declared in the struct itself.
  Handle h = NewHandleClear(Size(offsetof(ColorTable, ctTable)) + kCount * Size(sizeof(ColorSpec)));
  // MemError gives the reason if it has one; memFullErr stands in so that a null handle is never
  // reported as success.
  if (!h) return MemError() != noErr ? MemError() : OSErr(memFullErr);
  // This points into a relocatable block, so it holds just while no memory is moved. The loop
  // below allocates nothing; a call that does would require locking the handle first.
  auto* table = reinterpret_cast<ColorTable*>(*h);
  table->ctSeed = 0;
  table->ctFlags = 0;
  // A colour table stores the index of its last entry, not the count: 7 for eight entries.
  table->ctSize = SInt16(kCount - 1);
  for (Size i = 0; i < kCount; ++i) {
    table->ctTable[i].value = SInt16(i);
    table->ctTable[i].rgb = ColorOf(kAccents[i]);
  }
  *outColors = reinterpret_cast<CTabHandle>(h);
  // The new handle now belongs to the caller; no copy of it is kept here to dispose of later.
  return noErr;
}

OSStatus GetThemeBrushAsColor(ThemeBrush inBrush, SInt16, Boolean, RGBColor* outColor) {
  Hex hex = 0;
  if (!BrushHex(inBrush, &hex)) return appearanceBadBrushIndexErr;
  // A null outColor is allowed and turns the call into a test of the brush number. Depth and
  // colour flag are ignored, so a brush has the same colour on each device.
  if (outColor) *outColor = ColorOf(hex);
  return noErr;
}

OSStatus GetThemeTextColor(ThemeTextColor inColor, SInt16, Boolean, RGBColor* outColor) {
  Hex hex = 0;
  if (!TextHex(inColor, &hex)) return appearanceBadTextColorIndexErr;
  if (outColor) *outColor = ColorOf(hex);
  return noErr;
}

OSStatus SetThemeBackground(ThemeBrush inBrush, SInt16, Boolean) {
  Hex hex = 0;
  // The brush is checked before the port, so a bad number is reported as such even when there is
  // no port.
  if (!BrushHex(inBrush, &hex)) return appearanceBadBrushIndexErr;
  if (!platform::draw::CurrentPort()) return paramErr;
  const RGBColor c = ColorOf(hex);
  // Erasing paints the white parts of the background pattern in the background colour. An
  // all-white pattern thus gives a solid fill, where a leftover pattern would mix in the
  // foreground. No SavedPort is used, because the change is meant to outlast the call.
  Pattern white;
  GetQDGlobalsWhite(&white);
  BackPat(&white);
  RGBBackColor(&c);
  return noErr;
}

OSStatus SetThemePen(ThemeBrush inBrush, SInt16, Boolean) {
  Hex hex = 0;
  if (!BrushHex(inBrush, &hex)) return appearanceBadBrushIndexErr;
  if (!platform::draw::CurrentPort()) return paramErr;
  const RGBColor c = ColorOf(hex);
  // The counterpart of the white pattern above: black pattern pixels take the foreground colour,
  // so an all-black pen paints solid.
  Pattern black;
  GetQDGlobalsBlack(&black);
  PenPat(&black);
  RGBForeColor(&c);
  return noErr;
}

OSStatus SetThemeTextColor(ThemeTextColor inColor, SInt16, Boolean) {
  Hex hex = 0;
  if (!TextHex(inColor, &hex)) return appearanceBadTextColorIndexErr;
  if (!platform::draw::CurrentPort()) return paramErr;
  const RGBColor c = ColorOf(hex);
  // Sets the foreground colour and nothing else; text mode and font remain the caller's.
  RGBForeColor(&c);
  return noErr;
}

// ---- Procedures ----

ThemeEraseUPP NewThemeEraseUPP(ThemeEraseProcPtr proc) { return proc; }
// The New functions return the procedure pointer itself and allocate nothing, so there is nothing
// to release.
void DisposeThemeEraseUPP(ThemeEraseUPP) {}
ThemeButtonDrawUPP NewThemeButtonDrawUPP(ThemeButtonDrawProcPtr proc) { return proc; }
void DisposeThemeButtonDrawUPP(ThemeButtonDrawUPP) {}

// ---- Buttons ----

OSStatus DrawThemeButton(const Rect* inBounds, ThemeButtonKind inKind,
                         const ThemeButtonDrawInfo* inNewInfo, const ThemeButtonDrawInfo*,
                         ThemeEraseUPP inEraseProc, ThemeButtonDrawUPP inLabelProc,
                         URefCon inUserData) {
  if (!inBounds || !inNewInfo || !KnownKind(inKind)) return paramErr;
  // Tested before the port is touched, so a simulated failure draws nothing and calls neither
  // procedure.
  if (CallFails(platform::sim::ThemeCall::kDrawThemeButton)) return paramErr;
  SavedPort saved;
  if (!saved.Valid()) return paramErr;
  const SInt16 depth = PortDepth();
  // The background has to be erased before the face is painted, or it would wipe the face out.
  if (inEraseProc) inEraseProc(inBounds, inUserData, depth, depth > 7);
  const Rect& b = *inBounds;
  const ThemeButtonDrawInfo& info = *inNewInfo;
  switch (inKind) {
    case kThemePushButton:
    case kThemePushButtonSmall:
    case kThemePushButtonMini: DrawPushButton(b, info, false, PushShapeOf(inKind).corner); break;
    case kThemeRoundButton:
    case kThemeLargeRoundButton: DrawPushButton(b, info, true); break;
    case kThemeCheckBox:
    case kThemeRadioButton:
    case kThemeSmallCheckBox:
    case kThemeSmallRadioButton:
    case kThemeMiniCheckBox:
    case kThemeMiniRadioButton: DrawMarkButton(b, inKind, info); break;
    case kThemeRoundedBevelButton: DrawRoundedBevel(b, info); break;
    case kThemeMediumBevelButton:
    case kThemeSmallBevelButton:
    case kThemeLargeBevelButton: DrawBevel(b, info); break;
    case kThemeArrowButton: DrawArrowButton(b, info); break;
    case kThemePopupButton: DrawPopupButton(b, info); break;
    case kThemeDisclosureButton: DrawDisclosure(b, info); break;
    case kThemeIncDecButton: DrawIncDec(b, info); break;
    case kThemeListHeaderButton: DrawListHeader(b, info); break;
    default: break;
  }
  if (inLabelProc) {
    const Rect label = ContentBounds(b, inKind);
    // The label procedure starts with a normal pen, but the foreground colour is whatever the face
    // used last, so it has to choose its own. Its changes to the saved settings are undone when
    // the function returns.
    PenNormal();
    inLabelProc(&label, inKind, &info, inUserData, depth, depth > 7);
  }
  return noErr;
}

// Tells a caller how far the drawing reaches, adornments included. A null draw info counts as no
// adornments.
OSStatus GetThemeButtonBackgroundBounds(const Rect* inBounds, ThemeButtonKind inKind,
                                        const ThemeButtonDrawInfo* inDrawInfo, Rect* outBounds) {
  if (!inBounds || !outBounds || !KnownKind(inKind)) return paramErr;
  if (CallFails(platform::sim::ThemeCall::kGetThemeButtonBackgroundBounds)) return paramErr;
  Rect covered = *inBounds;
  if (IsMarkKind(inKind)) {
    const Rect box = MarkBox(*inBounds, inKind);
    // The box decides the height of check boxes and radio buttons: bounds from 0 to 20 with a
    // 14-pixel box give 3 to 17. For bounds lower than the box the result grows past them, as the
    // box does.
    covered.top = box.top;
    covered.bottom = box.bottom;
  }
  // The default ring reaches 4 pixels out, and one more is added, giving 5. It is tested before
  // focus because that larger margin already contains the focus line.
  if (IsPushKind(inKind) && inDrawInfo && (inDrawInfo->adornment & kThemeAdornmentDefault))
    covered = Inset(covered, -kDefaultRingOutset - 1, -kDefaultRingOutset - 1);
  else if (inDrawInfo && (inDrawInfo->adornment & kThemeAdornmentFocus))
    covered = Inset(covered, -2, -2);
  *outBounds = covered;
  return noErr;
}

// The draw info is ignored: the label area depends on kind and bounds alone and doesn't move when
// a button is pressed or disabled.
OSStatus GetThemeButtonContentBounds(const Rect* inBounds, ThemeButtonKind inKind,
                                     const ThemeButtonDrawInfo*, Rect* outBounds) {
  if (!inBounds || !outBounds || !KnownKind(inKind)) return paramErr;
  if (CallFails(platform::sim::ThemeCall::kGetThemeButtonContentBounds)) return paramErr;
  *outBounds = ContentBounds(*inBounds, inKind);
  return noErr;
}

// ---- Frames, separators, menus ----

OSStatus DrawThemeEditTextFrame(const Rect* inRect, ThemeDrawState inState) {
  if (!inRect) return paramErr;
  if (CallFails(platform::sim::ThemeCall::kDrawThemeEditTextFrame)) return paramErr;
  SavedPort saved;
  if (!saved.Valid()) return paramErr;
  const bool inactive = Inactive(inState);
  // Both lines lie outside the given rectangle, two pixels out and one pixel out, so the text area
  // itself isn't painted. This agrees with the edit text frame outset of 2 in kMetrics.
  Frame(Inset(*inRect, -2, -2), inactive ? kFrameInactive : kFrameActive);
  Frame(Inset(*inRect, -1, -1), inactive ? 0xE8E8E8 : 0xC8C8C8);
  return noErr;
}

OSStatus DrawThemeListBoxFrame(const Rect* inRect, ThemeDrawState inState) {
  if (!inRect) return paramErr;
  if (CallFails(platform::sim::ThemeCall::kDrawThemeListBoxFrame)) return paramErr;
  SavedPort saved;
  if (!saved.Valid()) return paramErr;
  // One pixel outside the list's rectangle, as the list box frame outset of 1 in kMetrics says.
  Frame(Inset(*inRect, -1, -1), Inactive(inState) ? kFrameInactive : kFrameActive);
  return noErr;
}

OSStatus DrawThemeFocusRect(const Rect* inRect, Boolean inHasFocus) {
  if (!inRect) return paramErr;
  if (CallFails(platform::sim::ThemeCall::kDrawThemeFocusRect)) return paramErr;
  // Without focus nothing is painted, so a ring drawn earlier has to be erased by the caller. This
  // also succeeds when there is no port.
  if (!inHasFocus) return noErr;
  SavedPort saved;
  if (!saved.Valid()) return paramErr;
  Fore(kAccents[3]);
  PenSize(2, 2);
  // The two-pixel pen fills the band between this ring and the rectangle, which itself stays
  // untouched.
  const Rect ring = Inset(*inRect, -2, -2);
  FrameRect(&ring);
  return noErr;
}

OSStatus DrawThemeSeparator(const Rect* inRect, ThemeDrawState inState) {
  if (!inRect) return paramErr;
  SavedPort saved;
  if (!saved.Valid()) return paramErr;
  const Rect& r = *inRect;
  const Hex dark = Inactive(inState) ? kFrameInactive : kEtchDark;
  // The longer side sets the direction, and a square counts as horizontal.
  if (Width(r) >= Height(r)) {
    // In a height of 12 the dark line falls on row 5 and the light one on row 6, which centres the
    // pair.
    const SInt32 v = r.top + (Height(r) - 2) / 2;
    Line(r.left, v, r.right - 1, v, dark);
    Line(r.left, v + 1, r.right - 1, v + 1, kEtchLight);
  } else {
    const SInt32 h = r.left + (Width(r) - 2) / 2;
    Line(h, r.top, h, r.bottom - 1, dark);
    Line(h + 1, r.top, h + 1, r.bottom - 1, kEtchLight);
  }
  return noErr;
}

OSStatus DrawThemePrimaryGroup(const Rect* inRect, ThemeDrawState inState) {
  if (!inRect) return paramErr;
  if (CallFails(platform::sim::ThemeCall::kDrawThemePrimaryGroup)) return paramErr;
  SavedPort saved;
  if (!saved.Valid()) return paramErr;
  const Rect outer = Inset(*inRect, 0, 0);
  const Rect inner = Rect{SInt16(outer.top + 1), SInt16(outer.left + 1), outer.bottom, outer.right};
  // The light frame is shifted one pixel down and right, and the dark one goes over it. Drawn the
  // other way round, the light lines would cut through the dark frame where the two cross.
  Frame(inner, kEtchLight);
  Frame(Rect{outer.top, outer.left, SInt16(outer.bottom - 1), SInt16(outer.right - 1)},
        Inactive(inState) ? kFrameInactive : kEtchDark);
  return noErr;
}

OSStatus DrawThemeMenuBarBackground(const Rect* inBounds, ThemeMenuBarState, UInt32) {
  if (!inBounds) return paramErr;
  SavedPort saved;
  if (!saved.Valid()) return paramErr;
  Fill(*inBounds, kMenuBarFace);
  Line(inBounds->left, inBounds->bottom - 1, inBounds->right - 1, inBounds->bottom - 1, 0xA8A8A8);
  return noErr;
}

// Repaints one title's background and then lets the caller's procedure draw the text. That
// procedure receives the trimmed rectangle, not the one passed in.
OSStatus DrawThemeMenuTitle(const Rect* inMenuBarRect, const Rect* inTitleRect,
                            ThemeMenuState inState, UInt32, MenuTitleDrawingUPP inTitleProc,
                            URefCon inTitleData) {
  if (!inMenuBarRect || !inTitleRect) return paramErr;
  SavedPort saved;
  if (!saved.Valid()) return paramErr;
  Rect title = *inTitleRect;
  // The title keeps within the bar, above its bottom line.
  title.top = std::max(title.top, inMenuBarRect->top);
  // DrawThemeMenuBarBackground draws its line on the bar's last row. For a bar from 0 to 22 the
  // title ends at 21 at most, so row 21 survives the fill.
  title.bottom = SInt16(std::min<SInt32>(title.bottom, inMenuBarRect->bottom - 1));
  Fill(title, inState == kThemeMenuSelected ? kAccentHighlight : kMenuBarFace);
  if (inTitleProc) {
    PenNormal();
    inTitleProc(&title, PortDepth(), PortDepth() > 7, inTitleData);
  }
  return noErr;
}

OSStatus DrawThemeMenuBackground(const Rect* inMenuRect, ThemeMenuItemType) {
  if (!inMenuRect) return paramErr;
  SavedPort saved;
  if (!saved.Valid()) return paramErr;
  Fill(*inMenuRect, kMenuFace);
  Frame(*inMenuRect, 0xB0B0B0);
  return noErr;
}

OSStatus DrawThemeMenuItem(const Rect* inMenuRect, const Rect* inItemRect, SInt16, SInt16,
                           ThemeMenuState inState, ThemeMenuItemType inItemType,
                           MenuItemDrawingUPP inDrawProc, URefCon inUserData) {
  if (!inMenuRect || !inItemRect) return paramErr;
  SavedPort saved;
  if (!saved.Valid()) return paramErr;
  const Rect& item = *inItemRect;
  const bool selected = inState == kThemeMenuSelected;
  Fill(item, selected ? kAccentHighlight : kMenuFace);
  // This colours the arrows drawn here. The item's text is left to the procedure, which has to
  // pick a colour that suits the state.
  const Hex mark = inState == kThemeMenuDisabled ? kTextInactive : (selected ? 0xFFFFFF : 0x000000);
  Rect content = item;
  // Leaves the 14-pixel mark column free at the left, so the procedure's content begins beside it.
  content.left = SInt16(content.left + MetricOr(kThemeMetricMenuMarkColumnWidth, 14));
  // The item kind is in the low byte; masking removes the flags that may be set above it.
  switch (inItemType & 0xFF) {
    case kThemeMenuItemHierarchical: {
      Rect arrow = item;
      // The submenu arrow takes the last 16 pixels, or the whole item if it is narrower. The
      // content then ends where the arrow's area starts, so long text can't run into it.
      arrow.left = SInt16(std::max<SInt32>(item.left, item.right - 16));
      Triangle(arrow, Direction::kRight, 7, mark);
      content.right = arrow.left;
      break;
    }
    case kThemeMenuItemScrollUpArrow: Triangle(item, Direction::kUp, 9, mark); break;
    case kThemeMenuItemScrollDownArrow: Triangle(item, Direction::kDown, 9, mark); break;
    default: break;
  }
  if (inDrawProc) {
    PenNormal();
    inDrawProc(&content, PortDepth(), PortDepth() > 7, inUserData);
  }
  return noErr;
}

OSStatus DrawThemeMenuSeparator(const Rect* inItemRect) {
  if (!inItemRect) return paramErr;
  SavedPort saved;
  if (!saved.Valid()) return paramErr;
  Fill(*inItemRect, kMenuFace);
  const SInt32 v = inItemRect->top + Height(*inItemRect) / 2;
  // Stops one pixel short at each side, leaving the columns where the menu's frame runs when the
  // item spans the menu.
  Line(inItemRect->left + 1, v, inItemRect->right - 2, v, 0xD0D0D0);
  return noErr;
}

// ---- Scroll bars and tracks ----

OSStatus DrawThemeScrollBarArrows(const Rect* bounds, ThemeTrackEnableState enableState,
                                  ThemeTrackPressState pressState, Boolean isHoriz,
                                  Rect* trackBounds) {
  if (!bounds) return paramErr;
  if (CallFails(platform::sim::ThemeCall::kDrawThemeScrollBarArrows)) return paramErr;
  const bool h = isHoriz;
  const ArrowLayout a = LayOutArrows(*bounds, h);
  // Filled in before the port is checked, so the caller gets the track even if drawing then fails
  // for lack of a port. The result can go into the bounds of the DrawThemeTrack call.
  if (trackBounds) *trackBounds = a.track;
  SavedPort saved;
  if (!saved.Valid()) return paramErr;
  const bool live = ArrowsLive(enableState);
  const bool together = gSettings.arrowStyle == kThemeScrollBarArrowsLowerRight;
  // The up arrow's press bit depends on its place: beside the down arrow it is the inner one on
  // the right, otherwise the outer one on the left. The down arrow is last in both layouts and
  // keeps one bit.
  const bool upPressed =
      live &&
      (pressState & (together ? kThemeRightInsideArrowPressed : kThemeLeftOutsideArrowPressed));
  const bool downPressed = live && (pressState & kThemeRightOutsideArrowPressed);
  DrawArrowSquare(a.up, h, true, upPressed, live);
  DrawArrowSquare(a.down, h, false, downPressed, live);
  return noErr;
}

OSStatus DrawThemeTrack(const ThemeTrackDrawInfo* drawInfo, RgnHandle, ThemeEraseUPP, URefCon) {
  if (!drawInfo) return paramErr;
  if (CallFails(platform::sim::ThemeCall::kDrawThemeTrack)) return paramErr;
  SavedPort saved;
  if (!saved.Valid()) return paramErr;
  const ThemeTrackDrawInfo& d = *drawInfo;
  if (IsSlider(d.kind)) {
    DrawSlider(d);
    return noErr;
  }
  if (IsProgress(d.kind)) {
    DrawProgressBar(d);
    return noErr;
  }
  // The scroll bars are drawn from here on. An indeterminate bar also arrives here and gets its
  // track and frame without a thumb.
  const bool h = TrackHorizontal(d);
  const Rect& r = d.bounds;
  const bool inactive =
      d.enableState == kThemeTrackInactive || d.enableState == kThemeTrackDisabled;
  Fill(r, inactive ? kInactiveFace : kTrackFill);
  const ThumbPlace thumb = PlaceThumb(d);
  // Press bits are read for the scroll bar kinds only; other kinds count as not pressed.
  const ThemeTrackPressState press =
      d.kind <= kThemeSmallScrollBar ? d.trackInfo.scrollbar.pressState : 0;
  if (thumb.shown) {
    // The darkened page areas run from the track's ends up to the thumb, so without a thumb there
    // is nothing to darken.
    if (press & kThemeLeftTrackPressed)
      Fill(Span(r, h, AlongStart(r, h), thumb.start), kTrackPressed);
    if (press & kThemeRightTrackPressed)
      Fill(Span(r, h, thumb.start + thumb.length, AlongEnd(r, h)), kTrackPressed);
  }
  // Has to follow the fills, which cover the full thickness and would paint over the frame's
  // sides.
  Frame(r, kEtchDark);
  if (thumb.shown) {
    // Across the bar the thumb keeps two pixels clear of each side, and the next line takes one
    // more from each end. A 43-pixel thumb in a vertical bar 15 wide is painted 11 by 41.
    const Rect t = Inset(Span(r, h, thumb.start, thumb.start + thumb.length), h ? 0 : 2, h ? 2 : 0);
    const Rect face = Inset(t, h ? 1 : 0, h ? 0 : 1);
    Hex fill = kThumbFace;
    if (press & kThemeThumbPressed) fill = kThumbPressed;
    // Tested after the pressed bit, so an inactive thumb stays pale even if a press is still
    // recorded.
    if (d.enableState == kThemeTrackInactive) fill = kThumbInactive;
    Fore(fill);
    PaintRoundRect(&face, 6, 6);
  }
  return noErr;
}

// Uses the layout DrawThemeScrollBarArrows draws. The enable state is ignored, so an arrow is
// reported even on a bar that isn't active; a caller that cares has to check that itself.
Boolean HitTestThemeScrollBarArrows(const Rect* scrollBarBounds, ThemeTrackEnableState,
                                    ThemeTrackPressState, Boolean isHoriz, Point ptHit,
                                    Rect* trackBounds, ControlPartCode* partcode) {
  // Written before the first return, so the part is defined even when the bounds are null. The
  // track bounds are not written in that case.
  if (partcode) *partcode = kAppearancePartMetaNone;
  if (!scrollBarBounds) return false;
  const ArrowLayout a = LayOutArrows(*scrollBarBounds, isHoriz);
  if (trackBounds) *trackBounds = a.track;
  // Where an arrow and another part share a pixel, the arrow nearer the
  // bar's end wins.
  ControlPartCode part = kAppearancePartMetaNone;
  // In the lower-right example for LayOutArrows both arrows cover row 185; testing the down arrow
  // first gives that row to it.
  if (PointIn(ptHit, a.down))
    part = kAppearancePartDownButton;
  else if (PointIn(ptHit, a.up))
    part = kAppearancePartUpButton;
  if (partcode) *partcode = part;
  return part != kAppearancePartMetaNone;
}

Boolean HitTestThemeTrack(const ThemeTrackDrawInfo* drawInfo, Point mousePoint,
                          AppearancePartCode* partHit) {
  if (partHit) *partHit = kAppearancePartMetaNone;
  if (!drawInfo) return false;
  const ThemeTrackDrawInfo& d = *drawInfo;
  if (!PointIn(mousePoint, d.bounds)) return false;
  // Unlike drawing, hit testing wants an active track, so a thumb visible on an inactive one can't
  // be hit.
  if (d.enableState != kThemeTrackActive || SInt64(d.max) - d.min <= 0) return false;
  const bool h = TrackHorizontal(d);
  const SInt32 along = h ? mousePoint.h : mousePoint.v;
  const ThumbPlace thumb = PlaceThumb(d);
  AppearancePartCode part = kAppearancePartMetaNone;
  if (!thumb.shown) return false;
  // With a thumb at 64 of length 43, position 63 is the page-up area, 64 to 106 are the thumb and
  // 107 starts the page-down area.
  if (along < thumb.start)
    part = kAppearancePartPageUpArea;
  else if (along >= thumb.start + thumb.length)
    part = kAppearancePartPageDownArea;
  else
    part = kAppearancePartIndicator;
  if (partHit) *partHit = part;
  return true;
}

// A track without a thumb is no error: the result is an empty rectangle with noErr. Otherwise it
// spans the bar's full thickness, so it is a little larger than the face DrawThemeTrack paints.
OSStatus GetThemeTrackThumbBounds(const ThemeTrackDrawInfo* drawInfo, Rect* outBounds) {
  if (!drawInfo || !outBounds) return paramErr;
  const ThumbPlace thumb = PlaceThumb(*drawInfo);
  if (!thumb.shown) {
    *outBounds = Rect{0, 0, 0, 0};
    return noErr;
  }
  *outBounds =
      Span(drawInfo->bounds, TrackHorizontal(*drawInfo), thumb.start, thumb.start + thumb.length);
  return noErr;
}

OSStatus GetThemeTrackThumbRgn(const ThemeTrackDrawInfo* drawInfo, RgnHandle thumbRgn) {
  if (!thumbRgn) return paramErr;
  Rect r;
  // A null drawInfo is caught in this call, and the region is left alone on error. An empty
  // rectangle gives an empty region, which again means no thumb.
  if (const OSStatus err = GetThemeTrackThumbBounds(drawInfo, &r); err != noErr) return err;
  RectRgn(thumbRgn, &r);
  return noErr;
}

// ==== Tabs, tab panes and pop-up arrows ====

namespace {

// The pane's face, which a front tab shares so that it opens onto the pane.
constexpr Hex kPaneFace = 0xE4E4E4;
constexpr Hex kPaneInactiveFace = 0xF0F0F0;

struct TabLook {
  Hex face, frame;
  Hex accent;  // the stripe along the outer edge; kNoAccent for none
};
// Colours are 0xRRGGBB with a zero top byte, so this value can't be mistaken for one.
constexpr Hex kNoAccent = 0xFFFFFFFF;

// Also serves as the check for a valid style: false makes the callers return paramErr, and
// GetThemeTabRegion uses it for that alone.
bool TabLookOf(ThemeTabStyle style, TabLook* out) {
  switch (style) {
    case kThemeTabNonFront: *out = TabLook{0xD4D4D4, kFrameActive, kNoAccent}; return true;
    case kThemeTabNonFrontPressed: *out = TabLook{0xB4B4B4, kFrameActive, kNoAccent}; return true;
    case kThemeTabNonFrontInactive:
    case kThemeTabNonFrontUnavailable:
      *out = TabLook{0xEAEAEA, kFrameInactive, kNoAccent};
      return true;
    case kThemeTabFront: *out = TabLook{kPaneFace, kFrameActive, kAccentHighlight}; return true;
    case kThemeTabFrontInactive:
      *out = TabLook{kPaneInactiveFace, kFrameInactive, 0xC8C8C8};
      return true;
    case kThemeTabFrontUnavailable:
      *out = TabLook{kPaneFace, kFrameInactive, kNoAccent};
      return true;
    default: return false;
  }
}

bool FrontTab(ThemeTabStyle style) {
  return style == kThemeTabFront || style == kThemeTabFrontInactive ||
         style == kThemeTabFrontUnavailable;
}

// A tab's geometry counts from its outer edge (away from the pane) in: the
// depth across the band, the length along it.
struct TabFrame {
  Rect r;
  ThemeTabDirection dir;
  bool Vertical() const { return dir == kThemeTabEast || dir == kThemeTabWest; }
  SInt32 Depth() const { return Vertical() ? Width(r) : Height(r); }
  SInt32 Length() const { return Vertical() ? Height(r) : Width(r); }
  // Limits the cut so that at least one full row stays below the corners and the outermost strip
  // keeps at least two pixels. With length 20 and depth 4 the limit is min(9, 3) = 3, and
  // kThemeTabCornerCut caps it further. A length of 1 would give -1 and is raised to 0.
  SInt32 Cut() const {
    return std::clamp<SInt32>(std::min(Length() / 2 - 1, Depth() - 1), 0, kThemeTabCornerCut);
  }
  // The rows `from` to `to` (exclusive) from the outer edge, less `inset`
  // pixels at both ends along the band.
  Rect Strip(SInt32 from, SInt32 to, SInt32 inset) const {
    // This is where the four directions differ; the other geometry is written in rows from the
    // outer edge. On a tab 20 deep and 60 long at the origin, Strip(1, 3, 4) covers rows 1 to 3
    // and columns 4 to 56 in the default case, and rows 17 to 19 for south.
    switch (dir) {
      case kThemeTabSouth:
        return Rect{SInt16(r.bottom - to), SInt16(r.left + inset), SInt16(r.bottom - from),
                    SInt16(r.right - inset)};
      case kThemeTabEast:
        return Rect{SInt16(r.top + inset), SInt16(r.right - to), SInt16(r.bottom - inset),
                    SInt16(r.right - from)};
      case kThemeTabWest:
        return Rect{SInt16(r.top + inset), SInt16(r.left + from), SInt16(r.bottom - inset),
                    SInt16(r.left + to)};
      default:
        return Rect{SInt16(r.top + from), SInt16(r.left + inset), SInt16(r.top + to),
                    SInt16(r.right - inset)};
    }
  }
  // The first and last pixels of a strip along the band.
  Rect StartPixels(const Rect& s) const {
    // One pixel long along the band and the strip's full depth. On the body this gives a whole
    // side line, on a corner row a single step of the slope.
    return Vertical() ? Rect{s.top, s.left, SInt16(s.top + 1), s.right}
                      : Rect{s.top, s.left, s.bottom, SInt16(s.left + 1)};
  }
  Rect EndPixels(const Rect& s) const {
    return Vertical() ? Rect{SInt16(s.bottom - 1), s.left, s.bottom, s.right}
                      : Rect{s.top, SInt16(s.right - 1), s.bottom, s.right};
  }
  // The strips the tab covers: one per row of the cut corners, then the
  // body.
  std::vector<Rect> Shape() const {
    std::vector<Rect> strips;
    const SInt32 cut = Cut();
    // With a cut of 3 the rows 0, 1 and 2 are shortened by 3, 2 and 1 pixels at both ends, which
    // makes a diagonal corner.
    for (SInt32 i = 0; i < cut; ++i) strips.push_back(Strip(i, i + 1, cut - i));
    // Cut() is below the depth, so this strip has at least one row and the list is never empty.
    // DrawThemeTab depends on that when it calls front().
    strips.push_back(Strip(cut, Depth(), 0));
    return strips;
  }
  Rect Content() const {
    const SInt32 depth = Depth();
    // Starts at row 3, past the outline and the two accent rows, and stops before the innermost
    // row. A tab less than four deep gets an empty rectangle instead of an inverted one.
    return Strip(std::min<SInt32>(3, depth),
                 std::max<SInt32>(std::min<SInt32>(3, depth), depth - 1),
                 std::min<SInt32>(Cut() + 1, Length() / 2));
  }
};

// The pointer test has to stay first, as the others read through it. Callers run this before
// building a TabFrame, so its depth and length are at least 1.
bool ValidTab(const Rect* r, ThemeTabDirection dir) {
  return r && dir <= kThemeTabWest && r->right > r->left && r->bottom > r->top;
}

Direction ArrowDirection(ThemeArrowOrientation o) {
  switch (o) {
    case kThemeArrowLeft: return Direction::kLeft;
    case kThemeArrowRight: return Direction::kRight;
    case kThemeArrowUp: return Direction::kUp;
    default: return Direction::kDown;
  }
}

}  // namespace

ThemeTabTitleDrawUPP NewThemeTabTitleDrawUPP(ThemeTabTitleDrawProcPtr proc) { return proc; }
void DisposeThemeTabTitleDrawUPP(ThemeTabTitleDrawUPP) {}

OSStatus GetThemeTabRegion(const Rect* inRect, ThemeTabStyle inStyle, ThemeTabDirection inDirection,
                           RgnHandle ioRgn) {
  TabLook look{};
  if (!ioRgn || !ValidTab(inRect, inDirection) || !TabLookOf(inStyle, &look)) return paramErr;
  if (CallFails(platform::sim::ThemeCall::kGetThemeTabRegion)) return paramErr;
  const TabFrame tab{*inRect, inDirection};
  // The earlier contents of the region are discarded, since the strips are added to it one after
  // another.
  SetEmptyRgn(ioRgn);
  RgnHandle strip = NewRgn();
  // At this point the region is already empty, so a failed call doesn't leave the old shape
  // behind.
  if (!strip) return MemError() != noErr ? MemError() : OSErr(memFullErr);
  for (const Rect& s : tab.Shape()) {
    RectRgn(strip, &s);
    // One scratch region is refilled for each strip and disposed of after the loop; the corner
    // rows and the body join into a single outline.
    UnionRgn(ioRgn, strip, ioRgn);
  }
  DisposeRgn(strip);
  return noErr;
}

// Takes no style, so the title has the same place on front and other tabs and doesn't jump when a
// tab is chosen.
OSStatus GetThemeTabContentBounds(const Rect* inRect, ThemeTabDirection inDirection,
                                  Rect* outBounds) {
  if (!outBounds || !ValidTab(inRect, inDirection)) return paramErr;
  *outBounds = TabFrame{*inRect, inDirection}.Content();
  return noErr;
}

OSStatus DrawThemeTab(const Rect* inRect, ThemeTabStyle inStyle, ThemeTabDirection inDirection,
                      ThemeTabTitleDrawUPP labelProc, URefCon userData) {
  TabLook look{};
  if (!ValidTab(inRect, inDirection) || !TabLookOf(inStyle, &look)) return paramErr;
  if (CallFails(platform::sim::ThemeCall::kDrawThemeTab)) return paramErr;
  SavedPort saved;
  if (!saved.Valid()) return paramErr;
  const TabFrame tab{*inRect, inDirection};
  const std::vector<Rect> shape = tab.Shape();
  // The face goes down first and the outline over it, because each strip is filled to its very
  // ends.
  for (const Rect& s : shape) Fill(s, look.face);
  // The outline: the whole outer row, then both ends of every other row.
  Fill(shape.front(), look.frame);
  for (const Rect& s : shape) {
    Fill(tab.StartPixels(s), look.frame);
    Fill(tab.EndPixels(s), look.frame);
  }
  const SInt32 depth = tab.Depth();
  // The inner row is the pane's frame line: open under the front tab.
  if (!FrontTab(inStyle) && depth > 1) Fill(tab.Strip(depth - 1, depth, 0), look.frame);
  // The stripe lies on rows 1 and 2, just inside the outer outline, and is drawn on tabs at least
  // five deep. Content() begins on row 3, so the title stays clear of it.
  if (look.accent != kNoAccent && depth > 4)
    Fill(tab.Strip(1, 3, std::min<SInt32>(tab.Cut() + 1, tab.Length() / 2)), look.accent);
  if (labelProc) {
    const Rect content = tab.Content();
    const SInt16 portDepth = PortDepth();
    PenNormal();
    labelProc(&content, inStyle, inDirection, portDepth, portDepth > 7, userData);
  }
  return noErr;
}

OSStatus DrawThemeTabPane(const Rect* inRect, ThemeDrawState inState) {
  if (!inRect || inRect->right <= inRect->left || inRect->bottom <= inRect->top) return paramErr;
  if (CallFails(platform::sim::ThemeCall::kDrawThemeTabPane)) return paramErr;
  SavedPort saved;
  if (!saved.Valid()) return paramErr;
  const bool inactive = Inactive(inState);
  const Rect& r = *inRect;
  Fill(r, inactive ? kPaneInactiveFace : kPaneFace);
  const Rect in = Inset(r, 1, 1);
  // A pane of one or two pixels has no inside, and the light lines would then fall on or outside
  // its frame.
  if (Width(in) > 0 && Height(in) > 0) {
    Line(in.left, in.top, in.right - 1, in.top, kEtchLight);
    Line(in.left, in.top, in.left, in.bottom - 1, kEtchLight);
  }
  // Drawn last, over the outer edge of the fill; the light lines sit one pixel further in and
  // aren't touched.
  Frame(r, inactive ? kFrameInactive : kFrameActive);
  return noErr;
}

OSStatus DrawThemePopupArrow(const Rect* bounds, ThemeArrowOrientation orientation,
                             ThemePopupArrowSize size, ThemeDrawState state,
                             ThemeEraseUPP eraseProc, URefCon eraseData) {
  if (!bounds || orientation > kThemeArrowUp || size > kThemeArrow9pt) return paramErr;
  if (CallFails(platform::sim::ThemeCall::kDrawThemePopupArrow)) return paramErr;
  SavedPort saved;
  if (!saved.Valid()) return paramErr;
  const SInt16 depth = PortDepth();
  // Comes before the test for empty bounds, so the procedure is called even if no arrow follows.
  if (eraseProc) eraseProc(bounds, eraseData, depth, depth > 7);
  if (bounds->right <= bounds->left || bounds->bottom <= bounds->top) return noErr;
  ThemeBrush brush = kThemeBrushPopupArrowActive;
  if (Pressed(state)) brush = kThemeBrushPopupArrowPressed;
  if (Inactive(state)) brush = kThemeBrushPopupArrowInactive;
  Hex hex = 0;
  (void)BrushHex(brush, &hex);
  // Size values 0, 1, 2 and 3 give heights of 3, 5, 7 and 9. Passing 2 * height - 1 to Triangle
  // makes it draw exactly that many rows: for 9 the size is 17, half is 8 and depth 9.
  const SInt32 height = 3 + 2 * SInt32(size);
  RgnHandle savedClip = NewRgn();
  RgnHandle clip = NewRgn();
  // Both regions are obtained before the port's clip is changed, so running out of memory leaves
  // it as it was, and the one that was allocated is released.
  if (!savedClip || !clip) {
    if (savedClip) DisposeRgn(savedClip);
    if (clip) DisposeRgn(clip);
    return MemError() != noErr ? MemError() : OSErr(memFullErr);
  }
  GetClip(savedClip);
  RectRgn(clip, bounds);
  // Triangle doesn't stay within its rectangle, so the clip cuts an arrow too big for the bounds,
  // while still respecting the caller's own clip.
  SectRgn(clip, savedClip, clip);
  SetClip(clip);
  Triangle(*bounds, ArrowDirection(orientation), 2 * height - 1, hex);
  // SavedPort doesn't restore the clip, so this has to happen before the saved region is disposed
  // of.
  SetClip(savedClip);
  DisposeRgn(clip);
  DisposeRgn(savedClip);
  return noErr;
}

namespace platform::sim {

// Changes the one bit that CallFails reads for this call and keeps the others. The setting lasts
// until it is cleared here or by ResetTheme.
void SetThemeCallFails(ThemeCall call, bool fail) {
  const UInt32 bit = 1u << unsigned(call);
  gSettings.failingCalls = fail ? (gSettings.failingCalls | bit) : (gSettings.failingCalls & ~bit);
}

}  // namespace platform::sim

// ---- Windows ----

SInt16 ThemeWindowTitleBarHeight(ThemeWindowType flavor) {
  // The 0 for flavours without a bar lets DrawThemeWindowFrame use one formula for the outer frame
  // of all of them.
  return HasTitleBar(flavor) ? kWindowTitleBarHeight : 0;
}

// The rectangle passed in is the window's content; frame and title bar are drawn around it and the
// content itself isn't painted. The metrics argument is ignored.
OSStatus DrawThemeWindowFrame(ThemeWindowType flavor, const Rect* contRect, ThemeDrawState state,
                              const ThemeWindowMetrics*, ThemeWindowAttributes attributes,
                              WindowTitleDrawingUPP titleProc, URefCon titleData) {
  if (!contRect || flavor > kThemeDrawerWindow) return paramErr;
  SavedPort saved;
  if (!saved.Valid()) return paramErr;
  const Rect& c = *contRect;
  const SInt32 th = ThemeWindowTitleBarHeight(flavor);
  const bool inactive = Inactive(state);
  const Rect outer{SInt16(c.top - th - kWindowFrameWidth), SInt16(c.left - kWindowFrameWidth),
                   SInt16(c.bottom + kWindowFrameWidth), SInt16(c.right + kWindowFrameWidth)};
  if (th > 0) {
    const Rect bar{SInt16(c.top - th), c.left, c.top, c.right};
    Fill(bar, inactive ? kTitleBarInactive : kTitleBarActive);
    Line(bar.left, bar.bottom - 1, bar.right - 1, bar.bottom - 1, kEtchDark);
    Rect titleRect = Inset(bar, 8, 0);
    // Takes the dark line on the bar's last row out of the title's space, so the text is centred
    // above it.
    titleRect.bottom = SInt16(titleRect.bottom - 1);
    if (attributes & kThemeWindowHasCloseBox) {
      const SInt32 size = MetricOr(kThemeMetricTitleBarControlsHeight, 12);
      // The same line is left out when centring the close box: a bar 21 high with a 12-pixel box
      // gives (21 - 1 - 12) / 2 = 4 rows above it.
      const SInt32 top = bar.top + (th - 1 - size) / 2;
      const Rect box{SInt16(top), SInt16(bar.left + 8), SInt16(top + size),
                     SInt16(bar.left + 8 + size)};
      Fore(inactive ? kInactiveFace : 0xF0F0F0);
      PaintOval(&box);
      Fore(inactive ? kFrameInactive : 0x606060);
      FrameOval(&box);
      titleRect.left = SInt16(std::min<SInt32>(box.right + 8, titleRect.right));
      // Takes as much from the right as the box took from the left, so the title stays centred on
      // the window. For a bar from 0 to 200 the box covers 8 to 20 and the title 28 to 172, with
      // its middle at 100.
      titleRect.right = SInt16(std::max<SInt32>(titleRect.left, titleRect.right - size - 8));
    }
    // A bar with no space left for the title skips the procedure. The call depends on the
    // procedure being given, not on the title flag in the attributes.
    if (titleProc && Width(titleRect) > 0) {
      PenNormal();
      titleProc(&titleRect, PortDepth(), PortDepth() > 7, titleData);
    }
  }
  Frame(outer, inactive ? 0x808080 : 0x000000);
  return noErr;
}

OSStatus DrawThemeWindowFrameWithTitle(ThemeWindowType flavor, const Rect* contRect,
                                       ThemeDrawState state, ThemeWindowAttributes attributes,
                                       ConstStr255Param title) {
  TitleText text;
  // The title is a Pascal string whose first byte is its length, so the text begins one byte
  // later. A null or empty title leaves the length at 0, and the bar is drawn without text.
  if (title && title[0] > 0) {
    text.bytes = title + 1;
    text.length = title[0];
  }
  text.state = state;
  text.flavor = flavor;
  // The address of a local goes along as the title data. This works because DrawThemeWindowFrame
  // calls the procedure before it returns and doesn't keep the pointer.
  return DrawThemeWindowFrame(flavor, contRect, state, nullptr,
                              attributes | kThemeWindowHasTitleText, DrawTitleText,
                              reinterpret_cast<URefCon>(&text));
}

namespace platform::sim {

void SetThemeMetricsFail(bool fail) { gSettings.metricsFail = fail; }
void SetThemeScrollBarArrowStyle(ThemeScrollBarArrowStyle style) { gSettings.arrowStyle = style; }
// Replaces the whole record, so failing calls, arrow style, accent answer and the call count all
// go back to their defaults at once.
void ResetTheme() { gSettings = Settings{}; }
void SetThemeAccentAnswer(ThemeAccentAnswer answer) { gSettings.accentAnswer = answer; }
// The count runs from the start of the program or the last ResetTheme.
int ThemeAccentColorCalls() { return gSettings.accentCalls; }

}  // namespace platform::sim
