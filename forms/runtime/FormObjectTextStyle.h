// The font an object's text is drawn in, as its record holds it. Fields,
// variables, and static texts and group boxes keep the font number, size
// and style at different offsets of their records; other kinds draw no
// text of their own and have none.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

namespace forms {

// The record's font number, size and style; false (outputs untouched) for
// a kind without text or no record.
bool GetObjectTextStyle(Handle objectRecord, SInt16* font, SInt16* size, Style* style);

}  // namespace forms
