// Cut, Copy and Paste of drawing objects through the program's one scrap.
//
// Copy puts a 'PICT' of the objects on the scrap with the objects
// themselves appended as an embedded chart document (a 64-byte 'CTDC'
// header, then the objects in the document encoding), so that the picture
// pasted back gives the objects again; one text block copied also puts its
// 'TEXT' and 'styl'. The private clipboard keeps exact copies meanwhile
// (chart/editor/ChartClipboard.h).
//
// The scrap is outside input: a method or another process may have put
// anything there. An appended document is read with the document reader's
// checks; one that does not hold what it states pastes the picture alone,
// never objects read past the data, and a 'styl' that does not describe
// its text is dropped for the area's default style.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/Pictures.h"

struct ChartArea;

// withData false (option held at the menu): the picture alone, no
// appended document. 0 also with nothing selected; 8 when no picture could
// be recorded (the private clipboard holds the copies, the scrap no
// 'PICT'); the Memory or Scrap Manager's error otherwise.
[[nodiscard]] OSErr CopyObjects(ChartArea* area, bool withData);
// Copy, then the selection deleted with undo kind 3 (event code 6).
[[nodiscard]] OSErr CutObjects(ChartArea* area, bool withData);
// The private clipboard's text or objects, else the scrap's 'TEXT' (with
// 'styl'), else its 'PICT' (the objects it carries, or a picture object),
// placed at the paste position with undo; event code 5. 0 with nothing to
// paste.
[[nodiscard]] OSErr PasteObjects(ChartArea* area);
// The objects carried by the picture's embedded document, else a picture
// object of a copy of it, placed at the paste position. The caller keeps
// the picture.
[[nodiscard]] OSErr PlacePicture(ChartArea* area, bool makeUndo, PicHandle picture);
