// A line of method code put into a TextEdit record for editing, with the
// token being pointed at selected.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/TextEdit.h"

class TableStructure;

namespace language {

// Puts the text of the tokenized line `code` (TokensToText.h's
// CodeLineToText) into *te and selects the text of the token ending at or
// after byte position `position` of the line (none selected, the caret at
// the end, when no token is there). With create, *te is first made in the
// current port at 5, 10, 50, 50 (top, left, bottom, right); the caller
// disposes it. Nothing is drawn while the record is filled: its port's
// clip is empty meanwhile and restored after, and the current port is kept.
// paramErr without a record (or, with create, without a current port),
// memFullErr when memory runs out.
OSErr DrawCodeLine(TableStructure* table, Handle code, TEHandle* te, SInt16 position, bool create);

// Draws the tokenized line `code` at the pen of the current port, token by
// token (TokenToPString), each in the colour and face of its style
// (shell::GetStyleColorAndFace); with keepColor the port's fore colour
// stays. The theme drawing state is normalised before (unless keepColor)
// and after, and the face is left plain. The pen ends after the line's
// text. Nothing is drawn without a line or a current port.
void DrawCodeLineStyled(TableStructure* table, Handle code, bool keepColor);

}  // namespace language
