/*
 * Carries out a fixed set of numbered language commands directly in one switch, without calling a
 * registered routine for most of them. A command reads its parameters from CommandArgs, acts on
 * the current process record, shared settings or an optional hook, and leaves its answer in the
 * result value, the OK value or the pending error. One function-local state object holds the
 * object ids, the remembered document forks and the default web time-out, and a separate one holds
 * the hooks that other layers fill in. Each hook is tested before it is called, so a command still
 * finishes when its hook is empty.
 */
#include "language/core/InlineCommands.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "debugger/LineBreaks.h"
#include "debugger/ProcessDebugger.h"
#include "engine/data/base/FileRetry.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/records/TableState.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/namedsel/NamedSelection.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/RealFunctions.h"
#include "framework/system/ScrapFunctions.h"
#include "framework/system/TextSettings.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "language/core/MethodCalls.h"
#include "language/core/RecordDeletion.h"
#include "language/core/ValueNumbers.h"
#include "language/core/VariableAccess.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"

namespace language {

namespace {

// A time-out that never expires (622 with 0 or less).
constexpr SInt32 kNoTimeOut = 2147483646;
// Used by 151 only when no duration is passed; an explicit 0 or negative duration gives no beep.
constexpr SInt16 kDefaultBeepDuration = 30;
// Ticks run at 60 a second, so one minute is 60 * 60 = 3600.
constexpr UInt32 kTicksPerFlushMinute = 3600;
// Extra age put on the last flush, about 83 seconds, so that the interval counts as clearly
// exceeded and not just reached.
constexpr UInt32 kFlushHeadStartTicks = 5000;

// The command error codes these commands report.
constexpr SInt16 kValidateFailedError = 80;
constexpr SInt16 kHideProcessError = 101;
constexpr SInt16 kWebFolderError = 104;
constexpr SInt16 kExportRefusedError = 108;
constexpr SInt16 kExportRefusedCode = -9949;
constexpr SInt16 kNoSslBundleError = 113;
constexpr SInt16 kClearSelectionError = 117;

// One instance serves every process, so an id or fork registered under one process is visible to
// the others. The registry stores bare pointers and does not own the objects.
struct InlineCommandsState {
  std::map<SInt32, void*> objects;  // the live ids
  SInt32 nextObjectId = 1;
  SInt32 defaultWebTimeOut = kNoTimeOut;  // ticks, when no web process sets its own
  std::map<SInt16, FSRef> documentForks;  // reference -> the file it was opened on
};
// The state is built on first use, so callers in other files can reach it without depending on the
// order in which globals are initialized.
InlineCommandsState& Inline() {
  static InlineCommandsState state;
  return state;
}

// Parameter i (1-based) as an evaluated value; null past the given count
// and for a reference.
const LangValue* Param(const CommandArgs* args, SInt16 i) { return ArgumentValue(*args, i); }

// The guarded routine call of 40, 56, 57, 59 and 204: a process asked to
// stop only gives others their turn.
void RunUnlessAborting(CommandArgs* args) {
  // Without a current process record there is no abort flag to consult, and the routine runs.
  shell::taskuser* process = shell::CurrentProcessRecord();
  if (process && process->abortRequested) {
    shell::YieldProcess();
    return;
  }
  RunRegisteredRoutine(args);
}

// Clearing the file error at the end means that 33 and 178 also reset that process global as a
// side effect.
void LocalDateTime(DateTimeRec* now) {
  UInt32 seconds = 0;
  GetDateTime(&seconds);
  SecondsToDate(seconds, now);
  platform::gProcessGlobals.lastFileError = noErr;
}

// Relies on the preceding call having left its failure in the pending language error; the error is
// passed on under the command's own number, and nothing happens when the code is 0.
void ReportIfPending(SInt16 commandError) {
  if (shell::LanguageErrorCode() != 0)
    shell::ReportCommandError(commandError, shell::LanguageErrorCode());
}

// Makes the flush look overdue by moving its last time into the past. With a 15 minute interval
// and a tick count of 100000, the last flush becomes 100000 - 54000 - 5000 = 41000, so 59000 ticks
// appear to have passed against the 54000 needed. At a tick count of 10000 the subtraction wraps,
// but the unsigned difference is still 59000. The yield then gives the flush process a chance to
// run.
void RequestImmediateFlush() {
  if (auto wake = FlushHooks().wakeFlushProcess) wake();
  CacheFlushTimingRecord& timing = FlushState().timing;
  // Modular: the tick count wraps, and the flush process compares by
  // difference.
  const UInt32 interval = static_cast<UInt32>(timing.intervalMinutes) * kTicksPerFlushMinute;
  timing.lastFlushTick = TickCount() - interval - kFlushHeadStartTicks;
  shell::YieldProcess();
}

// A web process changes only its own time-out; any other caller changes the default shared by
// processes that set none. For example, 90 seconds is stored as 5400 ticks, and 0 or less as
// kNoTimeOut.
void SetWebTimeOut(SInt32 seconds) {
  const SInt32 ticks = seconds <= 0 ? kNoTimeOut : seconds * 60;
  shell::taskuser* process = shell::CurrentProcessRecord();
  if (process && process->webProcess) {
    process->webTimeouts[0] = ticks;
  } else {
    Inline().defaultWebTimeOut = ticks;
  }
}

}  // namespace

// Keep this list in step with the switch in RunInlineCommand: a number handled there but absent
// here answers false. True does not promise an effect, since numbers such as 211 and 389 are
// listed here yet end in that switch's default branch.
bool IsInlineCommand(SInt16 number) {
  switch (number) {
    case 33:
    case 34:
    case 40:
    case 46:
    case 56:
    case 57:
    case 59:
    case 82:
    case 100:
    case 102:
    case 144:
    case 151:
    case 156:
    case 157:
    case 158:
    case 175:
    case 178:
    case 179:
    case 181:
    case 182:
    case 204:
    case 211:
    case 214:
    case 215:
    case 239:
    case 240:
    case 241:
    case 250:
    case 251:
    case 254:
    case 267:
    case 268:
    case 269:
    case 270:
    case 275:
    case 294:
    case 297:
    case 311:
    case 318:
    case 319:
    case 320:
    case 322:
    case 324:
    case 325:
    case 326:
    case 332:
    case 333:
    case 335:
    case 364:
    case 369:
    case 375:
    case 388:
    case 389:
    case 390:
    case 392:
    case 395:
    case 397:
    case 398:
    case 402:
    case 433:
    case 434:
    case 440:
    case 452:
    case 458:
    case 492:
    case 494:
    case 539:
    case 616:
    case 617:
    case 618:
    case 621:
    case 622:
    case 634:
    case 648:
    case 649:
    case 656:
    case 672:
    case 688:
    case 689:
    case 690:
    case 691:
    case 712:
    case 713:
    case 783:
    case 805:
    case 806:
    case 826:
    case 849:
    case 871:
    case 908:
    case 910: return true;
    default: return false;
  }
}

// Both the process record and args->result can be null, so cases that touch them directly test
// them first. Cases that store a typed result dispose of the old value before changing its type,
// so that whatever it held is released while it is still described correctly.
void RunInlineCommand(CommandArgs* args) {
  shell::taskuser* process = shell::CurrentProcessRecord();
  const InlineCommandHooks& seams = InlineCommandSeams();
  switch (args->command) {
    case 33: {
      DateTimeRec now{};
      LocalDateTime(&now);
      if (args->result) {
        DisposeValue(args->result);
        args->result->type = kDateType;
        args->result->date = DateRecord{now.day, now.month, now.year};
      }
      return;
    }
    case 34: SetBoolean(args, !ParamBoolean(args, 1)); return;
    case 40:
    case 56:
    case 57:
    case 59:
    case 204: RunUnlessAborting(args); return;
    case 46:
      if (process) process->defaultTable = ParamTable(args, 1);
      return;
    case 268:
      // Seconds; a negative count is no time-out. Ticks beyond 32 bits are
      // as good as none.
      if (process) {
        // The product is formed in 64 bits because 40000000 seconds is 2400000000 ticks, more than
        // a signed 32-bit value holds; it is then cut to 0x7FFFFFFF. A count of -5 becomes 0.
        const SInt64 ticks = SInt64(std::max<SInt32>(ParamLong(args, 1), 0)) * 60;
        process->receiveTimeout = SInt32(std::min<SInt64>(ticks, 0x7FFFFFFF));
      }
      return;
    case 82: {
      const LangValue* value = Param(args, 1);
      // A missing parameter or a reference arrives as null and answers false, not true.
      SetBoolean(args, value && value->type == kUndefinedType);
      return;
    }
    // Random gives a signed 16-bit value; masking off the sign bit keeps the answer within 0 to
    // 32767, so that -1 becomes 32767.
    case 100: SetNumber(args, Random() & 0x7FFF); return;
    case 102: {
      Str255 text;
      ParamText(args, 1, text, 80);
      DateRecord date{};
      TextToDate(text, &date);
      if (args->result) {
        DisposeValue(args->result);
        args->result->type = kDateType;
        args->result->date = date;
      }
      return;
    }
    case 144: {
      Str255 name;
      ParamText(args, 1, name);
      if (seams.releaseSemaphore) seams.releaseSemaphore(name);
      return;
    }
    case 151: {
      const SInt16 duration = args->count >= 1 ? ParamShort(args, 1) : kDefaultBeepDuration;
      if (duration > 0 && seams.beep) seams.beep(duration);
      return;
    }
    // Leaving the method travels through the pending error slot, so a nonzero code there is not
    // necessarily a failure. No error is reported for it here.
    case 156: shell::LanguageErrorCode() = kLeaveMethodCode; return;
    // TRACE: the running process stops before its next line (unless its
    // chain ignores TRACE); END TRACE: its debugger window goes, then the
    // trace it was following.
    case 157: debugger::RequestTrace(debugger::kTraceCommand, 0); return;
    case 158:
      debugger::DismissDebugWindow();
      if (process) process->tracePending = 0;
      return;
    case 175:
      if (process) process->showProgress = 0;
      return;
    case 181:
      if (process) process->showProgress = 1;
      return;
    case 178: {
      DateTimeRec now{};
      LocalDateTime(&now);
      if (args->result) {
        DisposeValue(args->result);
        args->result->type = kTimeType;
        // A time is stored as seconds since midnight: 13:05:09 is 46800 + 300 + 9 = 47109.
        args->result->longint = now.hour * 3600 + now.minute * 60 + now.second;
      }
      return;
    }
    case 179: {
      Str255 text;
      ParamText(args, 1, text, 80);
      SInt32 seconds = 0;
      TextToTime(text, &seconds);
      if (args->result) {
        DisposeValue(args->result);
        args->result->type = kTimeType;
        args->result->longint = seconds;
      }
      return;
    }
    case 214: SetBoolean(args, true); return;
    case 215: SetBoolean(args, false); return;
    case 239:
      IgnoreError(StartTransaction(false, true), "the engine leaves its error pending");
      return;
    case 240:
      // OK is lowered before validation and raised only on success, so a failure leaves it at 0.
      // SetOKVariable follows the final assignment so that it works from the settled value.
      ProcessOKValue() = 0;
      if (ValidateTransaction(1) == noErr) ProcessOKValue() = 1;
      SetOKVariable();
      ReportIfPending(kValidateFailedError);
      return;
    case 241: IgnoreError(CancelTransaction(1), "the engine leaves its error pending"); return;
    case 254: SetNumber(args, OpenTableStructures().Count()); return;
    case 269:
    case 270: {
      void* form = seams.runningForm ? seams.runningForm() : nullptr;
      if (form != nullptr) {
        // A running form takes the request exclusively: the record-list display is not tried even
        // when the end hook is empty.
        if (seams.endRunningForm) seams.endRunningForm(form, args->command == 270);
        return;
      }
      // Without a running form, a running record-list display takes the
      // accept request; without either nothing changes.
      if (args->command == 270 && seams.acceptRecordListDisplay) seams.acceptRecordListDisplay();
      return;
    }
    case 250:
    case 251: {
      void* form = seams.runningForm ? seams.runningForm() : nullptr;
      if (form != nullptr && seams.requestRunningFormPage)
        seams.requestRunningFormPage(form, args->command == 251);
      return;
    }
    case 275: SetNumber(args, seams.printPageNumber ? seams.printPageNumber() : 0); return;
    case 294: {
      // Only a live registered object is read: a number is never taken as
      // an address.
      const Handle handle = static_cast<Handle>(ObjectForId(ParamLong(args, 1)));
      // An unknown or released id gives null and answers false. The handle and the pointer it
      // holds are both tested before the first byte is read, and that byte being nonzero is the
      // answer.
      SetBoolean(args, handle && *handle && **reinterpret_cast<UInt8**>(handle) != 0);
      return;
    }
    case 297: RequestImmediateFlush(); return;
    case 319: {
      const SInt16 number = ParamShort(args, 1);
      // The test also turns away 0 and negative numbers, so 3 is the lowest number passed on, and
      // a refused number skips the yield as well.
      if (number <= 2) return;  // the main and the cache process are never suspended
      IgnoreStatus(shell::SuspendProcess(number), "out-of-range numbers are the process layer's");
      shell::YieldProcess();
      return;
    }
    case 320:
      IgnoreStatus(shell::ResumeProcess(ParamShort(args, 1)),
                   "out-of-range numbers are the process layer's");
      return;
    case 322: SetNumber(args, shell::GetCurrentProcessNumber()); return;
    case 324:
      // HideProcess signals failure through this global, so it is cleared first; otherwise an
      // older file error would be reported as this command's.
      platform::gProcessGlobals.lastFileError = noErr;
      shell::HideProcess(ParamShort(args, 1));
      if (platform::gProcessGlobals.lastFileError != noErr)
        shell::ReportCommandError(kHideProcessError, platform::gProcessGlobals.lastFileError);
      return;
    case 325: shell::ShowProcess(ParamShort(args, 1)); return;
    case 326: shell::BringProcessToFront(ParamShort(args, 1)); return;
    case 332: {
      Str255 name;
      ParamText(args, 1, name, 80);
      IgnoreStatus(UseNamedSelection(name), "a missing name leaves its error pending");
      return;
    }
    case 333: {
      Str255 name;
      ParamText(args, 1, name, 80);
      // Unlike 332, which leaves a failure pending under its own code, this command reports it at
      // once with the selection error number.
      IgnoreError(ClearNamedSelection(name), "reported through the pending error");
      ReportIfPending(kClearSelectionError);
      return;
    }
    case 335: SetNumber(args, shell::GetProcessCount()); return;
    case 369: SetNumber(args, CurrentTriggerEvent()); return;
    case 398: SetNumber(args, CurrentTriggerDepth()); return;
    case 375: {
      // With no hook the answer is 0, the same value that means no object in the id registry.
      SetNumber(args, seams.newHierarchicalList ? seams.newHierarchicalList() : 0);
      return;
    }
    case 621: {
      SetBoolean(args,
                 seams.hierarchicalListValid && seams.hierarchicalListValid(ParamLong(args, 1)));
      return;
    }
    // Outside a method frame there is no form event, and the answer is 0.
    case 388: SetNumber(args, args->frame ? args->frame->formEvent : 0); return;
    case 390:
      // The empty text: no running form keeps a keystroke for 389 to set
      // yet, so there is none to answer with one either.
      if (args->result) {
        Str255 empty = {0};
        StringToValue(empty, args->result);
      }
      return;
    case 392: {
      DatabaseTextSettings& settings = TextSettings().database;
      const SInt32 century = ParamLong(args, 1);
      // Zero and negative centuries are all stored as 0.
      settings.defaultCentury = static_cast<SInt16>(century < 1 ? 0 : century);
      if (args->count >= 2) {
        // Only the last two digits count, so 130 gives a pivot of 30. The remainder keeps the sign
        // in C++, so -5 stays -5 and is then raised to 0. With one parameter the existing pivot is
        // kept.
        const SInt32 pivot = ParamLong(args, 2) % 100;
        settings.centuryPivot = static_cast<SInt16>(pivot < 0 ? 0 : pivot);
      }
      return;
    }
    case 364:
      // SET PRINT PREVIEW: the flag of the printing interface in use; the
      // other interface's flag stays as it is.
      if (process)
        process->printPreview[shell::AppGlobals().printingInterface & 1] =
            ParamBoolean(args, 1) ? 1 : 0;
      return;
    case 395: GetEngineProcessGlobals().queryLimit = ParamLong(args, 1); return;
    case 397: SetBoolean(args, InTransaction()); return;
    case 402: ClearScrap(); return;
    case 440: SetNumber(args, seams.menuBarHeight ? seams.menuBarHeight() : 0); return;
    case 433:
      if (seams.showToolBar) seams.showToolBar();
      return;
    case 434:
      if (seams.closeToolBar) seams.closeToolBar();
      return;
    case 452:
      // A web request has no screen whose mouse could drag anything.
      if (!(process && process->webProcess) && seams.dragWindowUnderMouse)
        seams.dragWindowUnderMouse();
      return;
    // The unsigned tick count is answered as signed, so it turns negative after 2147483648 ticks,
    // roughly 414 days; methods should compare times by difference.
    case 458: SetNumber(args, static_cast<SInt32>(TickCount())); return;
    case 492: SetBoolean(args, CodeRunnerActive()); return;
    case 494: SetNumber(args, 5); return;
    case 539: {
      const LangValue* value = Param(args, 1);
      // A real is used with its fraction, so 2.25 stays 2.25 and its power of one half is 1.5.
      // Everything else goes through the integer conversion first.
      const double x =
          value && value->type == kRealType ? value->real : static_cast<double>(ParamLong(args, 1));
      const double half = 0.5;
      if (args->result) {
        DisposeValue(args->result);
        args->result->type = kRealType;
        args->result->real = PowerOf(&x, &half);
      }
      return;
    }
    case 182: {
      // Starts as the empty Pascal string, so a missing hook answers empty text and not leftover
      // stack bytes.
      Str255 name = {0};
      if (seams.currentUserName) seams.currentUserName(name);
      if (args->result) StringToValue(name, args->result);
      return;
    }
    case 826: SetNumber(args, seams.defaultUser ? seams.defaultUser() : 0); return;
    case 783:
      SetBoolean(args, seams.servingSoapRequest != nullptr && seams.servingSoapRequest());
      return;
    case 616:
      // The answer is inverted: true means the id does not exist. An empty hook therefore answers
      // true for every id.
      SetBoolean(args, !(seams.isValidUserId && seams.isValidUserId(ParamLong(args, 1))));
      return;
    case 617:
      ProcessOKValue() = 0;
      if (seams.startWebServer && seams.startWebServer(0)) ProcessOKValue() = 1;
      SetOKVariable();
      return;
    case 618:
      if (seams.stopWebServer) seams.stopWebServer();
      return;
    case 622: SetWebTimeOut(ParamLong(args, 1)); return;
    case 634: {
      if (!seams.setProcessWebFolder) return;
      // This handle belongs to the command, not to the hook. It is freed once the hook returns,
      // before the error test, so success and failure both release it.
      Handle path = ValueTextToHandle(Param(args, 1));
      const OSErr err = seams.setProcessWebFolder(path);
      if (path) DisposeHandle(path);
      if (err != noErr) shell::ReportCommandError(kWebFolderError, err);
      return;
    }
    case 672: SetBoolean(args, process && process->abortRequested); return;
    case 688:
    case 689:
    case 690:
    case 691:
      // OK starts at 0 for all four commands; raising it is left to the bundle's operation. The
      // bundle must be present and loaded, and its command hook filled in, before that operation
      // is called.
      SetOK(0);
      if (seams.sslBundleLoaded && seams.sslBundleLoaded() && seams.sslBundleCommand) {
        seams.sslBundleCommand(args);
      } else {
        shell::ReportCommandError(kNoSslBundleError, 1);
      }
      return;
    case 712:
    case 713:
      SetBoolean(args, false);  // headless: no mouse
      return;
    case 849: {
      bool reported = false;
      if (seams.currentUserIsAdmin && seams.currentUserIsAdmin() && seams.exportUsersAndGroups) {
        Handle exported = NewHandle(0);
        if (exported && seams.exportUsersAndGroups(exported) == noErr) {
          // On success the handle goes to the first parameter as a BLOB and is not freed here;
          // after a failed export it is still ours and is disposed of below.
          SetArgumentHandle(*args, 1, exported, kBlobType);
        } else if (exported) {
          DisposeHandle(exported);
        }
      } else {
        // A user who is not an administrator and an empty hook get the same refusal.
        shell::ReportCommandError(kExportRefusedError, kExportRefusedCode);
        reported = true;
      }
      SetOK(reported || shell::LanguageErrorCode() != 0 ? 0 : 1);
      return;
    }
    case 910:
      SetOK(0);
      SetOKVariable();
      return;
    case 267: {
      // Kept at 32 bits until the range test has passed: narrowing 65537 to 16 bits first would
      // turn it into 1 and could close an unrelated document.
      const SInt32 reference = ParamLong(args, 1);
      // The XML owner is asked first; once it takes the reference, neither the fork registry nor
      // the last file error is touched here.
      if (seams.xmlClose && seams.xmlClose(reference)) return;
      if (reference < 1 || reference > 0x7FFF || !IsDocumentFork(SInt16(reference))) {
        LastFileError() = rfNumErr;
        return;
      }
      // The entry goes before the fork is closed and whatever the close returns, so a second 267
      // with the same number is refused with rfNumErr unless the number has been remembered again.
      Inline().documentForks.erase(SInt16(reference));
      // What the method wrote is on the disk once the document is closed.
      FSRef file;
      // Filled in by FSGetForkRef below. Only a fork opened with more than read permission is
      // flushed, and this must precede the close, after which the reference no longer names the
      // fork.
      SInt8 permission = fsRdPerm;
      const OSErr flushed =
          FSGetForkRef(SInt16(reference), &file, &permission) == noErr && permission != fsRdPerm
              ? FSFlushFork(SInt16(reference))
              : OSErr(noErr);
      // The close is attempted even when the flush failed, so the fork is not left open.
      const OSErr closed = CloseFileRef(SInt16(reference));
      // The flush error takes precedence because it tells of data that may not have been written;
      // the close error shows only when the flush succeeded or was not needed.
      LastFileError() = flushed != noErr ? flushed : closed;
      return;
    }
    default:
      // 211, 311, 318, 648, 649, 656, 805, 806, 871, 908 have no effect;
      // the others wait for their owners.
      return;
  }
}

// The counter only moves forward, so a released id is not handed out again and a stale number held
// by a method finds nothing. Registering the same object twice gives two independent ids, each
// needing its own release.
SInt32 RegisterObjectId(void* object) {
  if (!object) return 0;
  InlineCommandsState& state = Inline();
  const SInt32 id = state.nextObjectId++;
  state.objects[id] = object;
  return id;
}

void* ObjectForId(SInt32 id) {
  const auto& objects = Inline().objects;
  // A lookup with find leaves the map unchanged, whereas indexing would add a null entry for every
  // unknown number asked about.
  const auto found = objects.find(id);
  return found == objects.end() ? nullptr : found->second;
}

// Forgets the id but does not free the object, which stays with whoever registered it. An unknown
// id is ignored.
void ReleaseObjectId(SInt32 id) { Inline().objects.erase(id); }

// To be called while the fork is open, since the file is read back from the reference. An older
// entry under the same number is replaced, and a failed lookup records nothing.
void RememberDocumentFork(SInt16 reference) {
  FSRef file;
  if (FSGetForkRef(reference, &file) == noErr) Inline().documentForks[reference] = file;
}

// Besides answering, this drops an entry that no longer matches. If reference 12 was remembered on
// one file, closed elsewhere and reused for a second file, the two file records differ, so the
// entry is erased and the answer is false.
bool IsDocumentFork(SInt16 reference) {
  auto& forks = Inline().documentForks;
  const auto found = forks.find(reference);
  if (found == forks.end()) return false;
  // A fork closed some other way may have lent its number to another file.
  FSRef file;
  if (FSGetForkRef(reference, &file) == noErr && file == found->second) return true;
  forks.erase(found);
  return false;
}

// Returns the one shared hook table by reference, so owners install a function by assigning its
// member, and a later assignment replaces an earlier one.
InlineCommandHooks& InlineCommandSeams() {
  static InlineCommandHooks hooks;
  return hooks;
}

// The reference gives write access to the same value that 622 sets outside a web process, in ticks
// and not seconds.
SInt32& DefaultWebTimeOut() { return Inline().defaultWebTimeOut; }

// Empties the registries without freeing objects or closing forks, restarts ids at 1 and puts the
// hooks back to their defaults. Ids given out earlier must not be used afterwards, because the
// same numbers will name new objects.
void ResetInlineCommandsForTests() {
  Inline() = {};
  InlineCommandSeams() = {};
}

}  // namespace language
