// The SAX writers and readers of the open document files, kept in the XML
// manager's lists and found by the document's reference number, and what
// closing a document does to them.
#pragma once

#include "platform/MacTypes.h"

namespace server::xml {

class XMLQ7SaxWriter;
class XMLQ7SaxReader;

// True when the number names a document file the document commands opened
// for a method and that is still open: the SAX commands write and read only
// those, never a file the program holds itself.
bool IsSaxDocument(SInt32 docRef);

XMLQ7SaxWriter* FindSaxWriter(SInt32 docRef);
XMLQ7SaxReader* FindSaxReader(SInt32 docRef);
// The document's writer, made (with its declaration) when it has none:
// then the file's mark must be at 0 (9921). 9915 when no writer can be had.
// *error is 0 on success.
XMLQ7SaxWriter* FindOrMakeSaxWriter(SInt32 docRef, SInt16* error);
// The document's reader, made and opened when it has none; 9915 when none
// can be had.
XMLQ7SaxReader* FindOrMakeSaxReader(SInt32 docRef, SInt16* error);

// CLOSE DOCUMENT's XML step: ends the writer's open elements, then drops the
// writer and the reader of the document. Answers false: the document
// command still flushes and closes the file.
bool CloseSaxDocument(SInt32 docRef);

}  // namespace server::xml
