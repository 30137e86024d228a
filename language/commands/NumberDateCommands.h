// The numbers and dates family: integer and decimal parts, rounding and
// truncation to places, modulo and absolute value (8), text to number (11),
// the elementary functions (17), the real comparison tolerance (623), the
// euro conversion (676); the parts of a date and its day of the week (23),
// adding to a date (393) and a time as text (180).
//
// A numeric result takes the type the caller prepared in the result slot: a
// longint or an 8-byte integer stays one, anything else becomes a real. None
// of these commands sets OK or raises an error.
#pragma once

#include "framework/core/DateRecord.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace language::commands {

// The currency conversion rates: 'euro' resources of the application's
// resource file, each named by its three-letter code and holding one
// big-endian 8-byte real, the units of that currency per euro.
inline constexpr ResType kEuroRateType = 'euro';

void Command8(CommandArgs* args, const CommandConstants& constants);
void Command11(CommandArgs* args, const CommandConstants& constants);
void Command17(CommandArgs* args, const CommandConstants& constants);
void Command623(CommandArgs* args, const CommandConstants& constants);
void Command676(CommandArgs* args, const CommandConstants& constants);
void Command23(CommandArgs* args, const CommandConstants& constants);
void Command393(CommandArgs* args, const CommandConstants& constants);
void Command180(CommandArgs* args, const CommandConstants& constants);

// Rounds *value half away from zero at `places` decimal places (-1: no
// scaling). A fraction of at least 0.4999999 counts as a half, so that a
// decimal half that binary reals hold just below it (267.49999999999997 for
// 2.675 scaled by 100) still rounds up.
void RoundHalfAwayScaled(double* value, SInt32 places);

// The date moved by whole years, months and days: a day past the end of the
// month it lands in becomes that month's last day. A date whose month or
// year comes to 0 gives the null date, and so does a day of 0 with no days
// to add.
DateRecord AddToDate(DateRecord date, SInt32 years, SInt32 months, SInt32 days);

}  // namespace language::commands
