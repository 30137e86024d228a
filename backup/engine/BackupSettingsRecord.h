// The backup settings as the client/server requests hand them out: the
// settings record of request 197 (members in the record's order, each at
// the width the record gives it) and the settings object's own stream
// operation of request 198. Both write in the stream's byte order: the
// caller sets it (request 197 answers least significant byte first).
// docs/formats/backup-settings.md gives the byte layout.
#pragma once

#include "backup/engine/BackupSettings.h"
#include "platform/MacTypes.h"

class VStream;

// The record, then lastResult (int16), AbortIfBackupFail (byte),
// RetryCountBeforeAbort (int32) and, when progress is given (a backup
// runs), the progress in percent (int32). Answers the stream's error.
[[nodiscard]] OSErr WriteBackupSettingsRecord(VStream* stream, const BackupSettings& settings,
                                              SInt16 lastResult, const SInt32* progress);

// The settings object written to a stream: the record's members, then every
// setting the record leaves out. Answers the stream's error.
[[nodiscard]] OSErr WriteBackupSettingsObject(VStream* stream, const BackupSettings& settings);
