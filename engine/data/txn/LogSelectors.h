// The host selectors of the log: the calls the framework and plug-ins make
// through the host entry point to start a log file and to replay logged
// actions. The start-up registers them with the host.
//
//   124  starts a new log file (StartNewLogFile): text, when not empty, is
//        the name of the new log in the log's folder, the one in use kept
//        under its own; error := LastFileError, 1405 while a transaction is
//        open (NewLogRefusedInTransaction).
//   142  a new log named by text in the data file's folder;
//   152  a new log at text (a colon path, or a name in the data file's
//        folder): logging stops (CloseLogFile) and SelectNewLogFile starts
//        the new log with the location so made; error := LastFileError.
//        A path into a folder that does not exist answers dirNFErr and
//        leaves the log in use as it is.
//   106  replays one logged action: handleOrPtr the 24-byte action header as
//        stored, variable.handle and variable.length its payload.
//   151  the same for a record image: the action's table is the block's
//        tableNumber; error := the language error (0 when it applied), text
//        cleared.
//   128, 150  the log integration's further replay steps: as 106, with
//        text2 (the variable name) cleared.
#pragma once

#include "framework/system/HostCallback.h"
#include "platform/MacTypes.h"

enum : SInt32 {
  kHostSelStartNewLogFile = 124,
  kHostSelNewLogFileInDataFolder = 142,
  kHostSelReplayLogStep = 128,
  kHostSelReplayLogRecord = 150,
};

// While any process is in a transaction, a new log would cut it in two
// (its start left in the old log, its validation in the new one, so no
// integration sees it whole): 1405 then, else noErr. Asked by whatever
// hands the log over to a new one.
[[nodiscard]] OSErr NewLogRefusedInTransaction();

// Serves one of the selectors above; false for any other.
bool ServeLogFileSelector(SInt32 selector, HostParamBlock* block);
// The selectors it serves, for the start-up's registration.
inline constexpr SInt32 kLogFileSelectors[] = {
    kHostSelStartNewLogFile, kHostSelNewLogFileInDataFolder, kHostSelNewLogFile,
    kHostSelReplayLogAction, kHostSelApplyRecordImage,       kHostSelReplayLogStep,
    kHostSelReplayLogRecord};
