/*
 * Draws platform theme buttons at a box given in a painter's own coordinates. Both draw functions
 * turn a state code into a theme state and value, shift the box by the painter's origin, make the
 * painter's port current and then call DrawThemeButton. The list header draw also brackets this
 * with the shared hook set, testing each hook for null first. CaptureLabelRect can serve as the
 * label procedure when a caller needs the label's place.
 */
#include "framework/ui/views/ThemeButtons.h"

#include "platform/Gestalt.h"

namespace {

ThemeButtonHookSet gHooks;

// The box in the painter's port.
Rect PortBox(VPainter* painter, SInt32 x, SInt32 y, SInt32 width, SInt32 height) {
  // The sums are made in 32 bits and then narrowed, so the moved box must fit SInt16. With origin
  // (30, 40), a box at (10, 5) of 100 by 20 becomes left 40, top 45, right 140, bottom 65.
  const SInt32 left = x + painter->GetOriginX();
  const SInt32 top = y + painter->GetOriginY();
  return Rect{SInt16(top), SInt16(left), SInt16(top + height), SInt16(left + width)};
}

}  // namespace

ThemeButtonHookSet& ThemeButtonHooks() { return gHooks; }

ThemeStateValue ThemeStateOfCode(SInt32 code) {
  switch (code) {
    case 1: return {kThemeStateActive, kThemeButtonOn};
    case 2: return {kThemeStateActive, kThemeButtonMixed};
    case -100: return {kThemeStatePressed, kThemeButtonOff};
    case -99: return {kThemeStatePressed, kThemeButtonOn};
    case -97: return {kThemeStatePressed, kThemeButtonMixed};
    case -96: return {kThemeStateInactive, kThemeButtonOff};
    case -95: return {kThemeStateInactive, kThemeButtonOn};
    case -94: return {kThemeStateInactive, kThemeButtonMixed};
    default: return {kThemeStateActive, kThemeButtonOff};
  }
}

void DrawThemeCheckOrRadio(VLookHandler*, VPainter* painter, SInt32 element, SInt32 state, SInt32 x,
                           SInt32 y, SInt32 width, SInt32 height, ThemeButtonDrawUPP labelProc,
                           URefCon userData) {
  if (!painter) return;
  // The small variants came with the tenth system.
  SInt32 system = 0;
  // A failed Gestalt call counts as an older system, giving the full-size kinds.
  const bool small =
      height <= kSmallButtonHeight && Gestalt('sysv', &system) == noErr && system >= 0x1000;
  ThemeButtonKind kind = kThemePushButton;
  if (element == kRadioButtonElement)
    kind = small ? kThemeSmallRadioButton : kThemeRadioButton;
  else if (element == kCheckBoxElement)
    kind = small ? kThemeSmallCheckBox : kThemeCheckBox;
  const ThemeStateValue sv = ThemeStateOfCode(state);
  const ThemeButtonDrawInfo info{sv.state, sv.value, kThemeAdornmentNone};
  const Rect box = PortBox(painter, x, y, width, height);
  // DrawThemeButton takes no port argument and draws into the current one, so this must come
  // first.
  painter->SetCurrentPort();
  (void)DrawThemeButton(&box, kind, &info, nullptr, nullptr, labelProc, userData);
}

ThemeButtonDrawInfo ListHeaderInfo(SInt32 state, SInt32 flags) {
  ThemeButtonDrawInfo info{kThemeStateActive, kThemeButtonOff, kThemeAdornmentNone};
  // Codes such as -99 or -95 stay active here, unlike in ThemeStateOfCode, because the value comes
  // from the flags.
  if (state == -100)
    info.state = kThemeStatePressed;
  else if (state == -96)
    info.state = kThemeStateInactive;
  if (flags & kListHeaderSortUp) {
    info.value = kThemeButtonOn;
    info.adornment = kThemeAdornmentHeaderButtonSortUp;
  } else if (flags & kListHeaderOn) {
    info.value = kThemeButtonOn;
  }
  // The neighbour bit is or-ed in so that a sort arrow survives: flags 5 give both adornments.
  if (flags & kListHeaderLeftSelected)
    info.adornment |= kThemeAdornmentHeaderButtonLeftNeighborSelected;
  else if (flags & kListHeaderRightSelected)
    info.adornment |= kThemeAdornmentHeaderButtonRightNeighborSelected;
  return info;
}

void DrawThemeListHeader(VLookHandler* handler, VPainter* painter, void*, SInt32 state,
                         SInt32 flags, SInt32 x, SInt32 y, SInt32 width, SInt32 height) {
  if (!painter) return;
  if (gHooks.beginContext) gHooks.beginContext(handler, painter);
  const ThemeButtonDrawInfo info = ListHeaderInfo(state, flags);
  const Rect box = PortBox(painter, x, y, width, height);
  painter->SetCurrentPort();
  (void)DrawThemeButton(&box, kThemeListHeaderButton, &info, nullptr, nullptr, nullptr, 0);
  if (gHooks.endContext) gHooks.endContext(handler, painter);
}

void CaptureLabelRect(const Rect* bounds, ThemeButtonKind, const ThemeButtonDrawInfo*,
                      URefCon userData, SInt16, Boolean) {
  // The Rect behind userData must stay alive until the draw returns.
  if (bounds && userData) *reinterpret_cast<Rect*>(userData) = *bounds;
}
