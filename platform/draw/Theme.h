// The theme's text: its fonts by role, text measured, truncated and drawn
// in a box, and the drawing state that theme drawing saves, normalises and
// restores around itself. Text comes as CFStrings (platform/CFString.h) and
// is drawn as Mac Roman (a character without a Mac Roman byte draws as "?").
//
// The theme fonts (family, size, face); the family of every role is the
// system font's:
//   0 system 12, 1 small system 10, 2 small emphasized 10 bold, 3 views 12,
//   4 emphasized system 12 bold, 5 application 12, 6 label 10,
//   100 menu title 12, 101 menu item 12, 102 menu item mark 12,
//   103 menu item command key 12, 104 window title 12 bold, 105 push button 12,
//   106 utility window title 10 bold, 107 alert header 12 bold,
//   108 toolbar 12, 109 mini system 9, 110 mini emphasized 9 bold,
//   200 the current port's font, size and face.
#pragma once

#include <vector>

#include "platform/CFString.h"
#include "platform/TextUtils.h"
#include "platform/draw/QuickDraw.h"

using ThemeFontID = UInt16;
using ThemeDrawState = UInt32;
using TruncCode = SInt16;

enum : ThemeFontID {
  kThemeSystemFont = 0,
  kThemeSmallSystemFont = 1,
  kThemeSmallEmphasizedSystemFont = 2,
  kThemeViewsFont = 3,
  kThemeEmphasizedSystemFont = 4,
  kThemeApplicationFont = 5,
  kThemeLabelFont = 6,
  kThemeMenuTitleFont = 100,
  kThemeMenuItemFont = 101,
  kThemeMenuItemMarkFont = 102,
  kThemeMenuItemCmdKeyFont = 103,
  kThemeWindowTitleFont = 104,
  kThemePushButtonFont = 105,
  kThemeUtilityWindowTitleFont = 106,
  kThemeAlertHeaderFont = 107,
  kThemeToolbarFont = 108,
  kThemeMiniSystemFont = 109,
  kThemeMiniEmphasizedSystemFont = 110,
  kThemeCurrentPortFont = 200,
};

enum : ThemeDrawState { kThemeStateInactive = 0, kThemeStateActive = 1, kThemeStatePressed = 2 };

// Where TruncateThemeText cuts.
enum : TruncCode { truncEnd = 0, truncMiddle = 0x4000 };
// The ellipsis, U+2026 (0xC9 in Mac Roman).
inline constexpr UniChar kEllipsisCharacter = 0x2026;

// The font of a role: outFontName (length-prefixed, may be null), size and
// face. paramErr for an id not in the table.
OSStatus GetThemeFont(ThemeFontID fontID, ScriptCode script, Str255 outFontName,
                      SInt16* outFontSize, Style* outStyle);

// The size of the text in the role's font: ioBounds->h is the width to wrap
// to on entry when wrapToWidth; on return v is the height of its lines and
// h the widest line. outBaseline (may be null) is the last line's baseline
// as an offset from the bottom of the box (minus the descent).
OSStatus GetThemeTextDimensions(CFStringRef text, ThemeFontID fontID, ThemeDrawState state,
                                Boolean wrapToWidth, Point* ioBounds, SInt16* outBaseline);

// Draws the text into the box of the current port, line after line from the
// top, justified by TextEdit's codes (-2 left, 1 centre, -1 right, 0 the
// default: left), wrapped at the box's width or cut at its right edge, clipped to the
// box; a carriage return or line feed breaks the line.
OSStatus DrawThemeTextBox(CFStringRef text, ThemeFontID fontID, ThemeDrawState state,
                          Boolean wrapToWidth, const Rect* box, SInt16 just, void* context);

// Shortens the text to fit the width in the role's font, at its end or in
// its middle, putting in the ellipsis; *outTruncated (may be null) says
// whether it cut. A text that fits stays as it is.
OSStatus TruncateThemeText(CFMutableStringRef text, ThemeFontID fontID, ThemeDrawState state,
                           SInt16 pixelWidthLimit, TruncCode truncWhere, Boolean* outTruncated);

// The current port's pen, fore and back colours, background pattern and
// text font, face, size and mode, as one record.
struct OpaqueThemeDrawingState;
using ThemeDrawingState = OpaqueThemeDrawingState*;
OSStatus GetThemeDrawingState(ThemeDrawingState* outState);
// Puts the record back into the current port; with inDisposeNow the record
// is disposed of as well.
OSStatus SetThemeDrawingState(ThemeDrawingState state, Boolean inDisposeNow);
OSStatus DisposeThemeDrawingState(ThemeDrawingState state);
// The normal state: a 1 x 1 black pen in patCopy, black on white, a white
// background pattern, text in srcOr (the font, size and face stay).
OSStatus NormalizeThemeDrawingState();

namespace platform {
// The theme's line breaking, as boxed theme text wraps: the byte counts of
// the lines of text within width, each broken after the last blank that
// fits, else after the last byte that fits (at least one byte per line), and
// at carriage returns and line feeds (which the count includes).
void ThemeLineBreaks(const UInt8* text, SInt32 length, SInt16 font, SInt16 size, Style face,
                     SInt32 width, bool wrap, std::vector<SInt32>* lineLengths);
}  // namespace platform
