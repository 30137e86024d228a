// Pictures shown in fields and variables with the positioned format
// (display format code 3): the picture sits at the offset its trailer
// keeps and is drawn in the trailer's transfer mode. Dragging the picture
// inside its object moves that offset; a double click opens a small palette
// of the eight pen modes to choose the mode from.
//
// The palette is a window of its own whose choice, as every choice a
// person would make, is asked of the Responder: the daemon closes it
// without a choice, so the picture keeps its mode.
#pragma once

#include "platform/MacTypes.h"

class VClic;

namespace forms {

class VFormObject_Control;
class saisierec;

// Whether a picture's display format is the positioned one: its code
// (DisplayFormatCode, forms/runtime/FormValueText.h) is 3 modulo 16.
bool IsPositionedPictureFormat(ConstStr255Param format);

// A click on a picture the object shows in the positioned format: a double
// click (within the double-click time of the previous one in the window)
// chooses the mode; a press moved by 3 pixels or more drags the picture,
// its offset following the mouse, and at the release marks the object (and
// a field's record) modified. True when the picture changed. Any other
// object only has its rectangle redrawn (false).
bool ClickPositionedPicture(VFormObject_Control* object, const VClic& click);

// The palette of pen modes (0 copy to 7 inverted clear, the offset from
// the copy mode) over the form's window `context`: *mode is the current
// one and takes the chosen one. True when a mode was chosen and differs.
bool ChooseTransferMode(SInt16* mode, saisierec* context);

}  // namespace forms
