// Cutting a log file after one of its actions, as a rollback does before it
// replays the log into an older copy of the data file: every action after n
// goes, and the header names n as the last action.
//
// The log is never cut in place. The kept bytes and their new header are
// written to a file beside the log, synced, and moved over it, then the
// folder is synced: a crash at any moment leaves either the whole old log or
// the whole cut one, never a header naming actions the file no longer holds
// (an integration would stop short at the opening and refuse the database).
#pragma once

#include "platform/Files.h"
#include "platform/MacTypes.h"

// The name the cut log takes while it is written, beside the log.
inline constexpr char kLogCutSuffix[] = ".cutting";

// Cuts the log at `log` after action n (first .. end of the file). The
// header then holds: word 0 the actions left (all kinds), words 2-3 the last
// one's number, word 8 the cut position. After the last action the file keeps
// its bytes and only its header changes.
// Answers 0, kLogStatusBadData (220) when the log's transactions do not pair
// (the file is cut all the same), the reader's status when the log cannot be
// read (nothing changed), paramErr for an n outside the file (nothing
// changed), or the error of the copy, sync or rename (the log as it was).
[[nodiscard]] SInt16 TruncateLogFileAfterAction(const FSRef& log, UInt64 n);
// The same on the database's log: the open one (shut for the cut and opened
// again after it), else the one the data file names. kLogStatusNoFile when
// there is none.
[[nodiscard]] SInt16 TruncateLogAfterAction(UInt64 n);
