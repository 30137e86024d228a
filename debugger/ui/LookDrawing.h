// What the kit's views draw "in the current look's manner": backgrounds,
// focus rings, separators and bevels go to the appearance handler of the
// current look through the framework's drawing hooks
// (DrawingUtilityHooks().drawObject). While no look fills those hooks the
// elements draw nothing, and backgrounds fall back to a plain erase in the
// look's background colour, so a kit window still shows the theme's face.
//
// A kit element reaches the handler as a drawing description whose kind is
// the element code, whose frame is the element's value (a bevel's face, a
// separator's variant) and whose style holds the element's state flags.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

namespace debugger {

// Element codes of the kit's drawing descriptions.
inline constexpr SInt16 kFocusFrameElement = 8;
inline constexpr SInt16 kBevelElement = 15;
inline constexpr SInt16 kSeparatorElement = 17;

// Asks the current look's handler to draw the element over r (local
// coordinates of the current port); false when no handler drew it.
bool DrawLookElement(SInt16 element, SInt16 value, UInt16 stateFlags, const Rect& r);

// The look's handler fills r as an interface rectangle; when none does, r is
// erased in the port's background colour.
void FillLookRect(const Rect& r);

// FillLookRect with the look's background colour (GetThemeBackgroundColor)
// as the port's background for the time of the fill.
void FillLookBackground(const Rect& r);

inline constexpr RGBColor kWhiteColour = {0xFFFF, 0xFFFF, 0xFFFF};
inline constexpr RGBColor kBlackColour = {0, 0, 0};

// Whether the colour is white on all three channels.
inline bool IsWhiteColour(const RGBColor& c) {
  return c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF;
}

}  // namespace debugger
