// Default values of fields written with a token: "#D" today's date, "#H"
// the current time, "#N" the table's next sequence number (taken once per
// new record and kept for it). Either case.
#pragma once

#include <string>

#include "platform/MacTypes.h"

// Replaces the first "#" token of text by its value as text (the date in the
// short form of the international settings, the time as HH:MM:SS, the
// number in decimal) and answers the value's field type: kFieldDate for D,
// kFieldTime for H, kFieldText for N. A text without a token, with "#" as
// its last character or an unknown letter after it stays unchanged, type
// kFieldText.
SInt16 ExpandDefaultValueTokens(std::string* text, SInt16 table);
