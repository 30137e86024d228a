// The field and record delimiters of text import and export, kept in the
// process variables "FLDdelimit" and "RECdelimit" so that methods can read
// and set them like any variable, whatever type they hold.
#pragma once

#include "platform/MacTypes.h"

// Each variable's character by its type: a real rounded, a longint or 8-byte
// integer's low 8 bits, a text's or fixed-length string's first character;
// tab (fields) and carriage return (records) otherwise.
void GetTextDelimiters(UInt8* fieldDelimiter, UInt8* recordDelimiter);
// Stores each code in its variable's own type; an undefined variable becomes
// a longint, any type that cannot hold a character a fixed-length string of
// 80 holding it.
void SetTextDelimiters(SInt16 fieldDelimiter, SInt16 recordDelimiter);
