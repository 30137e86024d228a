// Line reading shared by the DIF and SYLK readers: both documents are lines
// of at most 255 characters read through IE::ReadLine (import map, line
// feeds dropped, a carriage return ends the line), and both compare their
// key words with the text utilities' collation.
#pragma once

#include "platform/MacTypes.h"

class IE;

// Reads the next line into a length-prefixed string; false at the end of
// the document when nothing more could be read.
bool ReadSpreadsheetLine(IE* engine, Str255 line);
// Whether the line is exactly the word (text utilities' comparison).
bool SpreadsheetLineIs(ConstStr255Param line, const char* word);
// Whether the line begins with the word.
bool SpreadsheetLineStartsWith(ConstStr255Param line, const char* word);
