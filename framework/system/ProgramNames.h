// Names the program makes or rewrites: the file name of a table's large
// selection, interprocess object names written with the two-character
// prefix, and the number at the end of a name.
#pragma once

#include "platform/MacTypes.h"

// The program-wide prefix of interprocess names (length-prefixed, Mac
// Roman). The language sets it from its table of special symbols when it
// starts; until then it is the single interprocess character (0xD7).
StringPtr InterprocessNamePrefix();

// *out = the decimal table number, "$", the decimal process number and
// ".sel" (the temporary page file of a table's large selection), at most
// 63 characters.
void MakeSelectionFileName(SInt32 table, SInt32 process, StringPtr out);

// A name of 3 or more characters that begins with '<' '>' loses the pair
// and gets the interprocess prefix instead (cut at 255 characters). Other
// names are left alone. Answers the name.
StringPtr NormalizeInterprocessName(StringPtr name);

// The value of the run of decimal digits that ends the text, kept to 16
// bits; 0 when the text ends with anything else or is empty.
SInt16 PStringTrailingNumber(ConstStringPtr text);
