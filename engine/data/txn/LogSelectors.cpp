#include "engine/data/txn/LogSelectors.h"

#include <algorithm>
#include <string>

#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileLocation.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/data/txn/LogReplay.h"
#include "engine/data/txn/Transactions.h"
#include "framework/system/HostVariable.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"

namespace {

std::string TextOf(const HostParamBlock& block) {
  return std::string(reinterpret_cast<const char*>(block.text + 1), block.text[0]);
}

OSErr Replay(HostParamBlock* block, bool tableFromBlock) {
  if (!block->handleOrPtr) return paramErr;
  LogActionHeader h = DecodeLogActionHeader(static_cast<const UInt8*>(block->handleOrPtr));
  if (tableFromBlock) h.table = block->tableNumber;
  const Handle data = block->variable.handle;
  const SInt32 length =
      data ? std::min<SInt32>(block->variable.length, SInt32(GetHandleSize(data))) : 0;
  return ReplayLoggedRecordOperation(h, data ? reinterpret_cast<const UInt8*>(*data) : nullptr,
                                     length < 0 ? 0 : length);
}

}  // namespace

OSErr NewLogRefusedInTransaction() {
  return ProcessesInTransaction().empty() ? OSErr(noErr) : OSErr(kErrFreezeRefused);
}

bool ServeLogFileSelector(SInt32 selector, HostParamBlock* block) {
  switch (selector < 0 ? -selector : selector) {
    case kHostSelStartNewLogFile:
      if (OSErr refused = NewLogRefusedInTransaction()) {
        block->error = platform::gProcessGlobals.lastFileError = refused;
        return true;
      }
      IgnoreError(StartNewLogFile(TextOf(*block)),
                  "the result is left in LastFileError for the language");
      block->error = platform::gProcessGlobals.lastFileError;
      return true;
    case kHostSelNewLogFile:
    case kHostSelNewLogFileInDataFolder: {
      if (OSErr refused = NewLogRefusedInTransaction()) {
        block->error = platform::gProcessGlobals.lastFileError = refused;
        return true;
      }
      const bool fromPath = (selector < 0 ? -selector : selector) == kHostSelNewLogFile;
      const std::string text = TextOf(*block);
      FSRef location;
      OSErr err = noErr;
      if (fromPath) {
        err = ResolveLogFileName(text, &location);
        // A path into a folder that is not there would stop the log in use
        // with nothing to take its place: refused before the log is touched.
        FSRef folder;
        bool isFolder = false;
        if (err == noErr && text.find(':') != std::string::npos &&
            (FSGetParentRef(location, &folder) != noErr ||
             FSRefExists(folder, &isFolder) != noErr || !isFolder))
          err = dirNFErr;
      } else if (text.find(':') != std::string::npos) {
        err = bdNamErr;  // a name in the data file's folder, nothing else
      } else {
        err = ResolveLogFileName(text, &location);
      }
      if (err != noErr) {
        block->error = platform::gProcessGlobals.lastFileError = err;
        return true;
      }
      // The log in use is not stopped here: the choice hands a new file over
      // to it in one durable step, and stops it only once what takes its
      // place can be used.
      IgnoreError(
          SelectNewLogFile(fromPath ? kLogLocationFromPath : kLogLocationInDataFolder, &location),
          "the result is left in LastFileError for the language");
      block->error = platform::gProcessGlobals.lastFileError;
      return true;
    }
    case kHostSelReplayLogAction: block->error = Replay(block, false); return true;
    case kHostSelReplayLogStep:
    case kHostSelReplayLogRecord:
      block->error = Replay(block, false);
      block->text2[0] = 0;
      return true;
    case kHostSelApplyRecordImage:
      block->error = Replay(block, true);
      block->text[0] = 0;
      return true;
    default: return false;
  }
}
