/*
 * Maps a variable's display kind to the look category that VI_Handler::Draw switches on. Several
 * kinds share a category (18 to 20 give 15), and an unlisted kind falls back to 8.
 */
#include "forms/looks/VIObj.h"

namespace forms {

SInt16 VIObj::CategoryOfDisplayKind(SInt16 displayKind) {
  switch (displayKind) {
    case 2:
    case 28: return kLookPushButton;
    case 3: return kLookRadioButton;
    case 4: return kLookCheckBox;
    case 12: return kLookThermometer;
    case 13: return kLookRuler;
    case 14: return kLookDial;
    case 16: return kLookTabControl;
    case 18:
    case 19:
    case 20: return kLookBevelButton;
    case 22: return kLookButtonGrid;
    case 24:
    case 26: return kLookPopupMenu;
    case 25: return kLookEditTextFrame;
    case 29: return kLookSplitter;
    default: return kLookListBoxFrame;
  }
}

}  // namespace forms
