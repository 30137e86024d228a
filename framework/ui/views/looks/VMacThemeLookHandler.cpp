/*
 * Draws framework boxes by choosing a theme call for each box type. DrawBox works out the port
 * rectangle and DrawThemeBox switches on the type, answering false to send the box on to the
 * fallback handler. The methods share one drawContext, whose brackets follow one another and do
 * not nest. Titles and arrow pictures that go through the painter are drawn after End, once the
 * port and the theme state are back. Colours, fonts and metrics work the same way: the theme is
 * asked first for the numbers it covers, and the fallback answers the rest.
 */
#include "framework/ui/views/looks/VMacThemeLookHandler.h"

#include "framework/core/VString.h"
#include "framework/system/VSystem.h"
#include "framework/ui/views/ThemeButtons.h"
#include "framework/ui/views/looks/LookBoxes.h"
#include "framework/ui/views/looks/LookTables.h"
#include "platform/CFString.h"
#include "platform/Script.h"

using namespace looks;

namespace {

// The version is binary coded decimal: 0x1028 is 10.2.8 and passes, while 0x0922 is 9.2.2 and does
// not.
bool SystemTenOrLater() { return VSystem::GetSystemVersion() >= 0x1000; }

// Of types 30 and 32: 2 pushed, 0 disabled, 1 in every other state.
ThemeDrawState ArrowDrawState(SInt32 state) {
  return state == kPushed     ? kThemeStatePressed
         : state == kDisabled ? kThemeStateInactive
                              : kThemeStateActive;
}

// c is a reference, so callers can pass the theme call that fills it in the same argument list: it
// is read here, after that call has returned. A failed call gives kNoPackedRGB, whatever c holds.
PackedRGB ThemeColor(OSStatus err, const RGBColor& c) {
  return err == noErr ? PackRGBColor(c) : kNoPackedRGB;
}

// label is handed to labelProc as its user data, so it must stay alive for the length of the call.
// With the default arguments the theme draws the button and nothing is reported back.
void DrawButton(const Rect& r, ThemeButtonKind kind, ThemeDrawState state, ThemeButtonValue value,
                ThemeButtonAdornment adornment, ThemeButtonDrawUPP labelProc = nullptr,
                Rect* label = nullptr) {
  const ThemeButtonDrawInfo info{state, value, adornment};
  IgnoreError(DrawThemeButton(&r, kind, &info, nullptr, nullptr, labelProc,
                              reinterpret_cast<URefCon>(label)),
              "every kind passed here is one the theme draws");
}

}  // namespace

// The version is read once, so a handler keeps its choice between theme and fallback for life.
// 0x0110 is 1.1 in binary coded decimal. The procedure pointer is owned here and freed by the
// destructor.
VMacThemeLookHandler::VMacThemeLookHandler()
    : hasAppearance11(AppearanceVersion() >= 0x0110),
      labelProc(NewThemeButtonDrawUPP(CaptureLabelRect)) {}

// Closes a bracket left open before the members go. The context's own destructor calls End again,
// which does nothing by then.
VMacThemeLookHandler::~VMacThemeLookHandler() {
  drawContext.End();
  DisposeThemeButtonDrawUPP(labelProc);
}

bool VMacThemeLookHandler::DrawBox(VPainter* p, SInt32 type, SInt32 state, SInt32 left, SInt32 top,
                                   SInt32 width, SInt32 height, const VString* title,
                                   const SInt32* extra) {
  const StDrawingLook drawing(this);
  if (!hasAppearance11)
    return fallback.DrawBox(p, type, state, left, top, width, height, title, extra);
  const Box box{left, top, width, height};
  // box and r are the same area: box in the painter's coordinates for the framework's drawing
  // helpers, r in port coordinates for the theme calls. Mixing them up shifts the drawing by the
  // painter's origin.
  const Rect r = p->PortRect(left, top, width, height);
  BeginBox(p);
  // These types never reach the theme or the fallback, and they count as drawn.
  if (type > 44) {
    DefaultBox(p, box);
    return true;
  }
  if (DrawThemeBox(p, type, state, r, box, title, extra)) return true;
  return fallback.DrawBox(p, type, state, left, top, width, height, title, extra);
}

// A type without a case answers false before anything is drawn or a bracket is opened, so the
// fallback can draw the whole box. Each case that answers true has closed its bracket.
bool VMacThemeLookHandler::DrawThemeBox(VPainter* p, SInt32 type, SInt32 state, const Rect& r,
                                        const Box& box, const VString* title, const SInt32* extra) {
  switch (type) {
    case 0:
      drawContext.Begin(p, r);
      // GetDepth is current only after Begin, which reads it from the port. EraseRect then paints
      // with the background set here, and End brings the earlier one back with the theme state.
      IgnoreError(
          SetThemeBackground(kThemeBrushDialogBackgroundActive, drawContext.GetDepth(), true),
          "brush 1 is in the theme's table");
      EraseRect(&r);
      drawContext.End();
      return true;
    case 4: {
      Fill(p, 0, box);
      Rect frame = r;
      // The theme draws this frame outwards from the rectangle it is given, so the inset of 2
      // keeps the frame inside the box.
      InsetRect(&frame, 2, 2);
      drawContext.Begin(p, r);
      IgnoreError(DrawThemeEditTextFrame(
                      &frame, state == kDisabled ? kThemeStateInactive : kThemeStateActive),
                  "the frame call cannot fail");
      drawContext.End();
      // A low field gives its text the smaller inset: a height of 17 takes 2, a height of 18 takes
      // 3.
      const Box content = box.height <= 17 ? box.Inset(2) : box.Inset(3);
      Title(p, title, FieldTitleColor(state), 0, content, true);
      return true;
    }
    case 5:
    case 6:
    case 8: DrawMenuBox(p, type, state, r, title, extra); return true;
    case 9:
    case 10:
    case 44:
      // Type 10 is flat: in these two states it is just the background of type 0, and its other
      // states get a bevel. The inner call opens and closes its own bracket, so Begin belongs to
      // the else branch alone.
      if (type == 10 && (state == kNormal || state == kDisabled)) {
        DrawThemeBox(p, 0, state, r, box, nullptr, nullptr);
      } else {
        drawContext.Begin(p, r);
        // An on state shows as a pressed bevel. The button value passed below stays off, so the
        // pressed look alone tells on from off.
        const bool pressed = state == kOn || state == 4 || state == kPushed || state == kPushedOn;
        DrawButton(r, kThemeSmallBevelButton,
                   pressed              ? kThemeStatePressed
                   : state == kDisabled ? kThemeStateInactive
                                        : kThemeStateActive,
                   kThemeButtonOff, kThemeAdornmentNone);
        drawContext.End();
      }
      DrawButtonTitle(p, LineLook::kWindows, state, title, box);
      return true;
    case 12:
    case 13: DrawCheckBox(p, type, state, r, box, title); return true;
    case 15:
      drawContext.Begin(p, r);
      IgnoreError(DrawThemeSeparator(&r, kThemeStateActive), "the separator call cannot fail");
      drawContext.End();
      return true;
    case 30:
      drawContext.Begin(p, r);
      DrawButton(r, kThemeSmallBevelButton, ArrowDrawState(state), kThemeButtonOff,
                 kThemeAdornmentNone);
      drawContext.End();
      // The arrow is a picture laid over the finished bevel, one pixel right and down when pushed
      // so that it moves with the face. Any other state leaves the bevel without an arrow.
      if (state == kNormal || state == kPushed || state == kDisabled) {
        const SInt32 d = state == kPushed ? 1 : 0;
        DrawPictureCentred(p, popUpArrow, box,
                           state == kDisabled ? PictureMode::kDimmed : PictureMode::kNormal, d, d);
      }
      return true;
    case 32:
      drawContext.Begin(p, r);
      DrawButton(r, kThemePopupButton, ArrowDrawState(state), kThemeButtonOff, kThemeAdornmentNone);
      drawContext.End();
      return true;
    case 36:
      drawContext.Begin(p, r);
      DrawScrollBar(state, r, extra);
      drawContext.End();
      return true;
    case 37:
      drawContext.Begin(p, r);
      IgnoreError(DrawThemeMenuBarBackground(&r, kThemeMenuBarNormal, 0),
                  "the menu bar call cannot fail");
      drawContext.End();
      return true;
    case 38:
    case 42:
    case 43: DefaultBox(p, box); return true;
    case 39:
    case 40:
    case 41: {
      // Flags 5 give a sort-up mark, a selected left neighbour and an on header; flags 2 give an
      // on header with no adornment. When 4 and 8 are both set, the left neighbour wins.
      const SInt32 flags = extra ? extra[0] : 0;
      ThemeButtonAdornment adornment = (flags & 1) ? kThemeAdornmentHeaderButtonSortUp : 0;
      if (flags & 4)
        adornment |= kThemeAdornmentHeaderButtonLeftNeighborSelected;
      else if (flags & 8)
        adornment |= kThemeAdornmentHeaderButtonRightNeighborSelected;
      drawContext.Begin(p, r);
      DrawButton(r, kThemeListHeaderButton,
                 state == kPushed     ? kThemeStatePressed
                 : state == kDisabled ? kThemeStateInactive
                                      : kThemeStateActive,
                 (flags & 3) ? kThemeButtonOn : kThemeButtonOff, adornment);
      drawContext.End();
      return true;
    }
    default: return false;
  }
}

// Draws the element first and its title afterwards, by one of two routes: the painter's theme text
// before system 10, Core Foundation text from 10 on. extra[1] to extra[4] are the left, top, width
// and height of the whole menu in the painter's coordinates; without extra the item's own
// rectangle serves as the menu.
void VMacThemeLookHandler::DrawMenuBox(VPainter* p, SInt32 type, SInt32 state, const Rect& r,
                                       const VString* title, const SInt32* extra) {
  drawContext.Begin(p, r);
  // The theme draws menus in global coordinates.
  auto global = [](Rect g) {
    // LocalToGlobal converts from the current port, so this may be called only after Begin.
    // Corners are converted one by one because a Point holds its vertical part first.
    Point tl{g.top, g.left}, br{g.bottom, g.right};
    LocalToGlobal(&tl);
    LocalToGlobal(&br);
    return Rect{tl.v, tl.h, br.v, br.h};
  };
  const Rect item = global(r);
  const Rect menu = extra ? global(p->PortRect(extra[1], extra[2], extra[3], extra[4])) : item;
  const ThemeMenuState menuState = state == kPushed     ? kThemeMenuSelected
                                   : state == kDisabled ? kThemeMenuDisabled
                                                        : kThemeMenuActive;
  const bool isTitle = type == 8;
  const ThemeTextColor textColor = isTitle ? (state == kPushed     ? kThemeTextColorRootMenuSelected
                                              : state == kDisabled ? kThemeTextColorRootMenuDisabled
                                                                   : kThemeTextColorRootMenuActive)
                                           : (state == kPushed     ? kThemeTextColorMenuItemSelected
                                              : state == kDisabled ? kThemeTextColorMenuItemDisabled
                                                                   : kThemeTextColorMenuItemActive);
  // Looked up inside the first bracket but used after it by both text routes. Black is the colour
  // if the theme gives none.
  RGBColor color{0, 0, 0};
  IgnoreError(GetThemeTextColor(textColor, 32, true, &color), "menu text colours are in the table");
  if (isTitle)
    IgnoreError(DrawThemeMenuTitle(&menu, &item, menuState, 0, nullptr, 0),
                "the menu title call cannot fail");
  else
    IgnoreError(DrawThemeMenuItem(&menu, &item, item.top, item.bottom, menuState,
                                  kThemeMenuItemPlain, nullptr, 0),
                "the menu item call cannot fail");
  drawContext.End();
  if (!title) return;
  if (!SystemTenOrLater()) {
    SetSystemFont(p, type == 5 ? 0 : 1);
    p->SetTextColorRGB(PainterColor(UInt32(PackRGBColor(color))));
    // The painter adds its origin itself, so the origin is taken off the port rectangle again.
    p->DrawThemeTextInBox(*title, isTitle ? 1 : 0, 1, r.left - p->GetOriginX(),
                          r.top - p->GetOriginY(), r.right - r.left, r.bottom - r.top, false);
    return;
  }
  // This method owns text: every path past the null check must reach CFRelease.
  CFMutableStringRef text = title->MakeMutableCFString();
  if (!text) return;
  // The text needs a bracket of its own, since the End above has already put the port and the
  // theme state back.
  drawContext.Begin(p, r);
  RGBForeColor(&color);
  const ThemeFontID font = type == 5 ? kThemeMenuItemFont : kThemeSmallSystemFont;
  const ThemeDrawState drawState = state == kPushed     ? kThemeStatePressed
                                   : state == kDisabled ? kThemeStateInactive
                                                        : kThemeStateActive;
  Point size{0, 0};
  IgnoreError(GetThemeTextDimensions(text, font, drawState, false, &size, nullptr),
              "the size stays 0 and the text is drawn at the top");
  // Centres the line in the height: with r.top 100, a box 20 high and text 14 high, top is 100 +
  // (20 - 14) / 2 = 103.
  const SInt16 top = SInt16(r.top + ((r.bottom - r.top) - size.v) / 2);
  const Rect line{top, r.left, SInt16(top + size.v), r.right};
  IgnoreError(DrawThemeTextBox(text, font, drawState, false, &line, isTitle ? 1 : -2, nullptr),
              "text that cannot be drawn leaves the box empty");
  drawContext.End();
  CFRelease(text);
}

void VMacThemeLookHandler::DrawCheckBox(VPainter* p, SInt32 type, SInt32 state, const Rect& r,
                                        const Box& box, const VString* title) {
  // Both conditions are needed: a box 16 high gets the small control on 10.2.8 but the full-sized
  // one on 9.2.2.
  const bool small = box.height <= 16 && SystemTenOrLater();
  const ThemeButtonKind kind = type == 12 ? (small ? kThemeSmallRadioButton : kThemeRadioButton)
                                          : (small ? kThemeSmallCheckBox : kThemeCheckBox);
  const ThemeStateValue drawn = ThemeStateOfCode(state);
  // Starts as the whole box, so that the title would begin at the left edge if the label procedure
  // did not set it.
  Rect label = r;
  drawContext.Begin(p, r);
  DrawButton(r, kind, drawn.state, drawn.value, kThemeAdornmentNone, labelProc, &label);
  drawContext.End();
  if (!title) return;
  SetSystemFont(p, 2);
  // label is in port coordinates and text must be in the painter's. With an origin of 100 and
  // label.left 118, labelLeft is 18, and in a box from 0 to 80 the title gets 62 pixels.
  const SInt32 labelLeft = label.left - p->GetOriginX();
  const Box text{labelLeft, box.top, box.right() - labelLeft, box.height};
  if (state == kDisabled)
    EmbossedTitle(p, title, 0, text);
  else
    Title(p, title, 25, 0, text);
}

// Runs inside the bracket its caller has opened. extra[1] to extra[4] are maximum, value, view
// size and pressed part, so extra needs five entries; without it all four are 0 and a normal bar
// has nothing to scroll.
void VMacThemeLookHandler::DrawScrollBar(SInt32 state, const Rect& r, const SInt32* extra) {
  IgnoreError(NormalizeThemeDrawingState(), "the state stays as the context saved it");
  const SInt32 maximum = extra ? extra[1] : 0, value = extra ? extra[2] : 0;
  const SInt32 viewSize = extra ? extra[3] : 0, part = extra ? extra[4] : 0;
  const bool nothing = maximum == 0 && value == 0;
  // States that the chain below does not name, kPushed among them, keep the active track.
  ThemeTrackEnableState enable = kThemeTrackActive;
  if (state == kNormal)
    enable = nothing ? kThemeTrackNothingToScroll : kThemeTrackActive;
  else if (state == kDisabled)
    enable = nothing ? kThemeTrackNothingToScroll : kThemeTrackInactive;
  else if (state == kInactive)
    enable = kThemeTrackInactive;
  ThemeTrackPressState press = 0;
  if (state == kPushed) press = part == 1 ? 0x21 : part == 2 ? 0x42 : part == 5 ? 0x08 : 0;
  // A square bar counts as horizontal.
  const bool horizontal = (r.right - r.left) >= (r.bottom - r.top);
  // The arrows call sets track to the space left between the arrows. The track is drawn into that
  // space, so the arrows have to come first.
  Rect track = r;
  IgnoreError(DrawThemeScrollBarArrows(&r, enable, press, horizontal, &track),
              "the arrows call cannot fail");
  ThemeTrackDrawInfo info{};
  info.kind = kThemeMediumScrollBar;
  info.bounds = track;
  info.min = 0;
  info.max = enable == kThemeTrackNothingToScroll ? 0 : maximum;
  info.value = enable == kThemeTrackNothingToScroll ? 0 : value;
  info.attributes =
      ThemeTrackAttributes(kThemeTrackShowThumb | (horizontal ? kThemeTrackHorizontal : 0));
  info.enableState = enable;
  // A view size of 0 gives a thumb of fixed size, so metric 0 decides whether the thumb is
  // proportional.
  info.trackInfo.scrollbar.viewsize = GetMetric(0) ? viewSize : 0;
  info.trackInfo.scrollbar.pressState = press;
  IgnoreError(DrawThemeTrack(&info, nullptr, nullptr, 0), "the track call cannot fail");
}

// The colours are asked for at depth 32 on a colour device, whatever the port's depth is. When the
// theme fails for 60 to 64 the answer is kNoPackedRGB, not the fallback's colour.
PackedRGB VMacThemeLookHandler::GetColor(SInt32 index) {
  RGBColor c{};
  switch (index) {
    case 60:
      return ThemeColor(GetThemeBrushAsColor(kThemeBrushSecondaryHighlightColor, 32, true, &c), c);
    case 61: return ThemeColor(GetThemeBrushAsColor(kThemeBrushWhite, 32, true, &c), c);
    case 62:
      return ThemeColor(
          GetThemeBrushAsColor(kThemeBrushAlternatePrimaryHighlightColor, 32, true, &c), c);
    case 63: return ThemeColor(GetThemeTextColor(kThemeTextColorDialogActive, 32, true, &c), c);
    case 64: return ThemeColor(GetThemeTextColor(kThemeTextColorDialogInactive, 32, true, &c), c);
    default: return fallback.GetColor(index);
  }
}

bool VMacThemeLookHandler::GetSystemFont(CGrafPtr port, SInt32 kind, VString& name, SInt16& size,
                                         bool& bold, bool& italic) {
  if (!SystemTenOrLater()) return fallback.GetSystemFont(port, kind, name, size, bold, italic);
  static constexpr ThemeFontID kFonts[8] = {
      kThemeMenuTitleFont, kThemeMenuTitleFont,   kThemePushButtonFont,  kThemePushButtonFont,
      kThemeLabelFont,     kThemeSmallSystemFont, kThemeApplicationFont, kThemeSystemFont};
  // Guards the index into kFonts. On this path a false answer leaves name, size, bold and italic
  // untouched.
  if (kind < 0 || kind > 7) return false;
  Str255 fontName{};
  SInt16 fontSize = 0;
  Style style = 0;
  if (GetThemeFont(kFonts[kind], GetSystemScript(), fontName, &fontSize, &style) != noErr)
    return false;
  name.FromPString(fontName);
  // Kinds 1 and 3 are the smaller sizes of kinds 0 and 2.
  size = SInt16(kind == 1 || kind == 3 ? fontSize - 2 : fontSize);
  // Bold and italic are the two lowest style bits; any others, such as underline, are dropped.
  bold = (style & 1) != 0;
  italic = (style & 2) != 0;
  return true;
}

// 13 and 17 are used when the theme call fails, so callers get a usable size either way.
SInt32 VMacThemeLookHandler::GetMetric(SInt32 kind) {
  SInt32 metric = 0;
  switch (kind) {
    case 6: return 1;
    case 11:
      return GetThemeMetric(kThemeMetricDisclosureTriangleWidth, &metric) == noErr ? metric : 13;
    case 12: return GetThemeMetric(kThemeMetricListHeaderHeight, &metric) == noErr ? metric : 17;
    default: return fallback.GetMetric(kind);
  }
}
