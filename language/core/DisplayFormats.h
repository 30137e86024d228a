// Numbers as display text and back.
#pragma once

#include "platform/MacTypes.h"

// Reads a real from text typed by a user or found in a document: of its first
// 80 characters only digits, '-', 'E', 'e' and the decimal separator count
// (with useDot only '.', otherwise the system's separator), so "12abc34"
// reads 1234; leading characters that cannot start a number are dropped; a
// text with nothing left reads 0. Stores the value in *result and returns it.
double TextToReal(ConstStr255Param text, double* result, bool useDot);
