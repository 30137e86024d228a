#include "language/commands/FilePropertyCommands.h"

#include <algorithm>
#include <string>

#include "framework/system/HandleUtilities.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/FolderCommands.h"
#include "language/core/LangValue.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/VariableRef.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "shell/ErrorReporting.h"

namespace language::commands {

namespace {

constexpr SInt64 kSecondsPerDay = 86400;
constexpr SInt16 kErrArgumentKind = 59;
constexpr UInt8 kNoText[1] = {0};

SInt64 FpDays1970() { return DaysFrom1904(1970, 1, 1); }

// A catalog moment (universal time) as a local date and seconds of the day.
void FpLocalMoment(SInt64 utc, DateRecord* date, SInt32* seconds) {
  const SInt64 local = utc + platform::CurrentClock().LocalOffsetSeconds(utc);
  SInt64 days = local / kSecondsPerDay;
  if (local % kSecondsPerDay < 0) --days;
  *seconds = SInt32(local - days * kSecondsPerDay);
  SInt64 year = 0, month = 0, day = 0;
  DateFromDays1904(days + FpDays1970(), &year, &month, &day);
  *date = DateRecord{SInt16(day), SInt16(month), SInt16(year)};
}

// A local date and time of day as a catalog moment (universal time).
SInt64 FpCatalogMoment(const DateRecord& date, SInt32 seconds) {
  const SInt64 local =
      (DaysFrom1904(date.year, date.month, date.day) - FpDays1970()) * kSecondsPerDay + seconds;
  platform::Clock& clock = platform::CurrentClock();
  return local - clock.LocalOffsetSeconds(local - clock.LocalOffsetSeconds(local));
}

void FpStoreDate(CommandArgs& args, SInt16 i, const DateRecord& date) {
  CommandParam* param = ArgumentParam(args, i);
  if (param == nullptr || param->kind != kParamVariable) return;
  VariableRef ref = MakeVariableRef(*param);
  SetVariableRefDate(&ref, date.day, date.month, date.year);
}

void FpStoreTime(CommandArgs& args, SInt16 i, SInt32 seconds) {
  CommandParam* param = ArgumentParam(args, i);
  if (param == nullptr || param->kind != kParamVariable) return;
  VariableRef ref = MakeVariableRef(*param);
  SetVariableRefTime(&ref, seconds);
}

// The catalog information of the document a path names; the error is
// reported with item 75.
OSErr FpDocumentInfo(const CommandArgs* args, Str255 written, FSRef* ref, FSCatalogInfo* info) {
  OSErr err = ResolveCommandRef(ParamPathText(args, 1, written), ref);
  if (err == noErr) err = FSGetCatalogInfo(*ref, info);
  if (err != noErr) ReportPathError(kItemDocumentAccess, err, written);
  return err;
}

// A 32-bit count as the command's result: a longint as it is (capped), any
// other slot a real.
void FpSetCountResult(CommandArgs* args, SInt64 count) {
  if (args->result != nullptr && args->result->type != kLongintType)
    SetRealResult(args, double(count));
  else
    SetNumber(args, SInt32(std::min<SInt64>(count, 2147483647)));
}

SInt16 FpReference(const CommandArgs* args) { return SInt16(ParamLong(args, 1)); }

}  // namespace

// Reads the flags and the local creation and modification moments.
void Command477(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  Str255 written;
  FSRef ref;
  FSCatalogInfo info;
  if (FpDocumentInfo(args, written, &ref, &info) != noErr) return;
  SetArgumentBoolean(*args, 2, info.locked);
  SetArgumentBoolean(*args, 3, (info.finderFlags & kIsInvisible) != 0);
  DateRecord date;
  SInt32 seconds = 0;
  FpLocalMoment(info.createDate, &date, &seconds);
  FpStoreDate(*args, 4, date);
  FpStoreTime(*args, 5, seconds);
  FpLocalMoment(info.contentModDate, &date, &seconds);
  FpStoreDate(*args, 6, date);
  FpStoreTime(*args, 7, seconds);
  LastFileError() = noErr;
  SetOK(1);
}

// Changes what is given: an unlock first, so the other changes can be
// made, a lock last; the dates only when all four are given.
void Command478(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  const bool datesGiven = args->count >= 7;
  const LangValue* moments[4] = {};
  if (datesGiven) {
    for (SInt16 i = 0; i < 4; ++i) {
      moments[i] = ArgumentValue(*args, SInt16(4 + i));
      const UInt8 wanted = i % 2 == 0 ? kDateType : kTimeType;
      // Refused before anything changes: no moment can be made of it.
      if (moments[i] == nullptr || moments[i]->type != wanted) {
        RaiseArgumentError(kErrArgumentKind);
        return;
      }
    }
  }
  const LangValue* locked = ArgumentValue(*args, 2);
  const LangValue* invisible = ArgumentValue(*args, 3);
  Str255 written;
  FSRef ref;
  FSCatalogInfo info;
  if (FpDocumentInfo(args, written, &ref, &info) != noErr) return;
  OSErr err = noErr;
  if (locked != nullptr && !locked->boolean && info.locked) err = FSSetLocked(ref, false);
  if (err == noErr && invisible != nullptr) {
    const UInt16 flags =
        invisible->boolean ? info.finderFlags | kIsInvisible : info.finderFlags & ~kIsInvisible;
    err = FSSetFinderInfo(ref, info.fileType, info.fileCreator, flags);
  }
  if (err == noErr && datesGiven)
    err = FSSetCatalogDates(ref, FpCatalogMoment(moments[0]->date, moments[1]->longint),
                            FpCatalogMoment(moments[2]->date, moments[3]->longint));
  if (err == noErr && locked != nullptr && locked->boolean && !info.locked)
    err = FSSetLocked(ref, true);
  FinishFileCommand(kItemDocumentAccess, err, written);
}

// The length of an open document (a reference: any number) or of a
// document's data fork; its resource fork, with the star, is always empty.
void Command479(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  FpSetCountResult(args, 0);
  const LangValue* first = ArgumentValue(*args, 1);
  SInt64 size = 0;
  const bool isReference = first != nullptr && first->type != kAlphaType &&
                           first->type != kTextType && first->type != kFixedStringType;
  if (isReference) {
    if (OSErr err = FSGetForkSize(FpReference(args), &size)) {
      ReportPathError(kItemDocumentAccess, err, kNoText);
      return;
    }
  } else {
    Str255 written;
    FSRef ref;
    FSCatalogInfo info;
    if (FpDocumentInfo(args, written, &ref, &info) != noErr) return;
    size = OperatorMarker(args, 2) == 3 ? info.rsrcLogicalSize : info.dataLogicalSize;
  }
  FpSetCountResult(args, size);
  LastFileError() = noErr;
  SetOK(1);
}

// Sets the end of file; a failure stops the method without a dialog.
void Command480(CommandArgs* args, const CommandConstants&) {
  const OSErr err = FSSetForkSize(FpReference(args), fsFromStart, ParamLong(args, 2));
  LastFileError() = err;
  if (err != noErr) shell::LanguageErrorCode() = err;
  SetOK(err == noErr ? 1 : 0);
}

// The position of an open document, -1 on failure.
void Command481(CommandArgs* args, const CommandConstants&) {
  SInt64 position = 0;
  const OSErr err = FSGetForkPosition(FpReference(args), &position);
  LastFileError() = err;
  FpSetCountResult(args, err != noErr ? -1 : position);
}

// Moves the position from the start (1), the end (2) or the position (3);
// a move before the start stops at 0.
void Command482(CommandArgs* args, const CommandConstants&) {
  const SInt16 refNum = FpReference(args);
  SInt64 offset = ParamLong(args, 2);
  const SInt32 mode = args->count >= 3 ? ParamLong(args, 3) : 1;
  if (mode < 1 || mode > 3) return;
  SInt64 base = 0;
  OSErr err = noErr;
  if (mode == 2) err = FSGetForkSize(refNum, &base);
  if (mode == 3) err = FSGetForkPosition(refNum, &base);
  if (err == noErr) {
    if (base + offset < 0) offset = -base;
    err = FSSetForkPosition(refNum,
                            mode == 1   ? fsFromStart
                            : mode == 2 ? fsFromLEOF
                                        : fsFromMark,
                            offset);
  }
  LastFileError() = err;
}

// The type (528) or creator (529) as four characters.
void Command528(CommandArgs* args, const CommandConstants&) {
  SetTextResult(args, kNoText);
  Str255 written;
  FSRef ref;
  FSCatalogInfo info;
  if (FpDocumentInfo(args, written, &ref, &info) != noErr) return;
  const OSType code = args->command == 528 ? info.fileType : info.fileCreator;
  const UInt8 text[5] = {4, UInt8(code >> 24), UInt8(code >> 16), UInt8(code >> 8), UInt8(code)};
  SetTextResult(args, text);
  LastFileError() = noErr;
}

// Sets the type (530) or creator (531): the first four characters, a
// shorter code padded with spaces.
void Command530(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  Str255 code;
  ParamText(args, 2, code);
  OSType value = 0;
  for (SInt16 i = 1; i <= 4; ++i) value = (value << 8) | (i <= code[0] ? code[i] : UInt8(' '));
  Str255 written;
  FSRef ref;
  FSCatalogInfo info;
  if (FpDocumentInfo(args, written, &ref, &info) != noErr) return;
  const bool type = args->command == 530;
  const OSErr err = FSSetFinderInfo(ref, type ? value : info.fileType,
                                    type ? info.fileCreator : value, info.finderFlags);
  FinishFileCommand(kItemDocumentAccess, err, written);
}

void RegisterFilePropertyCommands() {
  RegisterCommandRoutine(477, Command477);
  RegisterCommandRoutine(478, Command478);
  RegisterCommandRoutine(479, Command479);
  RegisterCommandRoutine(480, Command480);
  RegisterCommandRoutine(481, Command481);
  RegisterCommandRoutine(482, Command482);
  RegisterCommandRoutine(528, Command528);
  RegisterCommandRoutine(529, Command528);
  RegisterCommandRoutine(530, Command530);
  RegisterCommandRoutine(531, Command530);
}

}  // namespace language::commands
