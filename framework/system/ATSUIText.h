// 8-bit text drawn through the Unicode text layout instead of QuickDraw's
// byte drawing: the bytes are read in the system script (the default
// international manager's encoding, so a two-byte script's pairs become
// one character each) and laid out as one unwrapped line by the text
// engine's box (platform/draw/TextObjects.h), in the current port's font,
// size, face and colour. The text object's own 8-bit box draws its lines
// with it.
#pragma once

#include "platform/MacTypes.h"

// Draws byteCount bytes of text with the left end of its baseline at
// (h, v) in the current port; nothing for no text or no port. The pen is
// left where it was.
void DrawTextATSUI(const void* text, SInt32 byteCount, SInt16 h, SInt16 v);
