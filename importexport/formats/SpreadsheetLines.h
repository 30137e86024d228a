// Line reading shared by the DIF and SYLK readers: both documents are lines
// of at most 255 characters read through IE::ReadLine (import map, line
// feeds dropped, a carriage return ends the line), and both compare their
// key words with the text utilities' collation.
#pragma once

#include <string>

#include "platform/MacTypes.h"

class IE;
class IE_Field;

// Reads the next line into a length-prefixed string; false at the end of
// the document when nothing more could be read.
bool ReadSpreadsheetLine(IE* engine, Str255 line);
// Reads the next line whole, also past 255 characters (a text written whole
// from its handle), keeping at most `longest` characters; *cut says whether
// more were dropped. The stream is left after the line's end either way, so
// the next line stays the next line. Import map, line feeds and platform 2
// text as for IE::ReadLine. False at the end of the document when nothing
// could be read.
bool ReadWholeSpreadsheetLine(IE* engine, std::string* line, SInt32 longest, bool* cut);
// Hands a text to element `element` of the column: as a string up to 255
// characters, else through a handle (freed when the column does not take it).
void StoreSpreadsheetText(IE_Field* column, SInt32 element, const std::string& text, bool asAlpha);
// Whether the line is exactly the word (text utilities' comparison).
bool SpreadsheetLineIs(ConstStr255Param line, const char* word);
// Whether the line begins with the word.
bool SpreadsheetLineStartsWith(ConstStr255Param line, const char* word);
// The document's last line that holds anything (line ends, end-of-file
// bytes and spaces after it left out), read from its last bytes; the
// stream's position is kept. A whole DIF or SYLK document ends with its own
// end line, so a document cut short is known before a record is read.
std::string SpreadsheetLastLine(IE* engine);
// Readies the engine for a document whose lines end with line feeds alone
// (LibreOffice writes them so): each line feed then ends a line as a
// carriage return does.
void AcceptLineFeedLines(IE* engine);
