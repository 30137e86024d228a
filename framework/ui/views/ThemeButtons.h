// Theme buttons of the native look handler: check boxes, radio buttons,
// push buttons and list headers drawn by the platform's theme at a box of a
// painter, with the look handlers' state codes turned into theme states
// and values, and the label procedure that hands back where the theme put
// the label.
#pragma once

#include "framework/core/VLookHandler.h"
#include "framework/ui/views/VPainter.h"
#include "platform/MacTypes.h"
#include "platform/ui/Appearance.h"

// A look handler's state code as a theme state and value: 1 on, 2 mixed,
// -100/-99/-97 pressed off/on/mixed, -96/-95/-94 inactive off/on/mixed,
// every other code active and off.
struct ThemeStateValue {
  ThemeDrawState state;
  ThemeButtonValue value;
};
ThemeStateValue ThemeStateOfCode(SInt32 stateCode);

// The element numbers of the boxes drawn as check boxes and radio buttons.
inline constexpr SInt32 kRadioButtonElement = 12;
inline constexpr SInt32 kCheckBoxElement = 13;
// Buttons this high or lower take the small check box and radio button
// (from system version 0x1000 on, Gestalt 'sysv').
inline constexpr SInt32 kSmallButtonHeight = 16;

// Draws element 12 as a radio button, 13 as a check box, any other as a
// push button at (x, y, width, height) of the painter (moved by its
// origin), in the state and value of the state code, no adornment; the
// label procedure, when given, receives the label's rectangle and userData.
void DrawThemeCheckOrRadio(VLookHandler* handler, VPainter* painter, SInt32 element, SInt32 state,
                           SInt32 x, SInt32 y, SInt32 width, SInt32 height,
                           ThemeButtonDrawUPP labelProc, URefCon userData);

// Flags of a list header: bit 0 value on and sorted up; else bit 1 value
// on; bit 2 the left neighbour selected, else bit 3 the right one.
enum : SInt32 {
  kListHeaderSortUp = 1,
  kListHeaderOn = 2,
  kListHeaderLeftSelected = 4,
  kListHeaderRightSelected = 8,
};
// The theme state, value and adornment of a list header: state -100
// pressed, -96 inactive, others active; the flags as above.
ThemeButtonDrawInfo ListHeaderInfo(SInt32 state, SInt32 flags);
// Draws a list header button inside the handler's theme drawing context.
void DrawThemeListHeader(VLookHandler* handler, VPainter* painter, void* unused, SInt32 state,
                         SInt32 flags, SInt32 x, SInt32 y, SInt32 width, SInt32 height);

// The theme drawing context a look handler draws its theme elements in.
// Installed nowhere yet: the theme look, which is to fill it, is not built.
// Empty members do nothing.
struct ThemeButtonHookSet {
  void (*beginContext)(VLookHandler* handler, VPainter* painter) = nullptr;
  void (*endContext)(VLookHandler* handler, VPainter* painter) = nullptr;
};
ThemeButtonHookSet& ThemeButtonHooks();

// A label procedure: copies the label rectangle into the Rect whose
// address is the user data.
void CaptureLabelRect(const Rect* bounds, ThemeButtonKind kind, const ThemeButtonDrawInfo* info,
                      URefCon userData, SInt16 depth, Boolean isColorDev);
