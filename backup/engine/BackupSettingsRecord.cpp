/*
 * Turns the backup settings into the two byte sequences that client requests are answered with.
 * Both writers begin with the same run of members from PutRecordMembers and differ only in what
 * follows it. The order of the calls is the format itself, since no names or positions are
 * written, so moving, adding or dropping one shifts everything after it. The puts are not checked
 * one by one: the stream's error is read once at the end.
 */
#include "backup/engine/BackupSettingsRecord.h"

#include <string>

#include "framework/core/VDate.h"
#include "framework/core/VHour.h"
#include "framework/core/VObjectArrays.h"
#include "framework/core/VString.h"
#include "framework/core/VUniString.h"
#include "framework/system/VStream.h"

namespace {

// Paths are held as UTF-8; the record carries them as the program's text
// values (UTF-16).
void PutText(VStream* stream, const std::string& text) {
  // The length passed is the count of UTF-8 bytes, not of characters; the conversion to UTF-16
  // happens in FromBlock.
  VText value;
  value.FromBlock(text.data(), 0, SInt32(text.size()), kCharSetUTF8, nullptr);
  stream->PutValue(&value, false);
}

void PutTime(VStream* stream, SInt32 seconds) {
  const VHour value(seconds);
  stream->PutValue(&value, false);
}

void PutBool(VStream* stream, bool value) { stream->PutByte(value ? 1 : 0); }

// The members of the record, in its order: V value, L int32, B byte.
void PutRecordMembers(VStream* stream, const BackupSettings& s) {
  // The numbers on the right rise in writing order but are not positions in the stream, where a
  // text takes the room its length needs: ten characters come to 30 bytes, so the second text
  // would start at 30 and not at 24.
  PutText(stream, s.LastBackupPath);        // V 0
  PutText(stream, s.LastBackupLogPath);     // V 24
  const VDate date(s.LastBackupDate);       //
  stream->PutValue(&date, false);           // V 48
  PutTime(stream, s.LastBackupTime);        // V 64
  stream->PutLong(s.CurrentBackupSet);      // L 78
  PutBool(stream, s.IncludeStructureFile);  // B 82
  PutBool(stream, s.IncludeDataFile);       // B 83
  PutBool(stream, s.IncludeAltStructFile);  // B 84
  // The attached paths go out as one array value, which carries the count and, before each text,
  // its class.
  VArrayString files;
  for (const std::string& path : s.IncludesFiles) {
    auto* text = new VText;
    text->FromBlock(path.data(), 0, SInt32(path.size()), kCharSetUTF8, nullptr);
    files.AppendStringObject(text, false);
  }
  stream->PutValue(&files, false);                                      // V 86
  PutText(stream, s.DestinationFolder);                                 // V 136
  PutBool(stream, s.SetNumberEnable);                                   // B 160
  stream->PutLong(s.SetNumberValue);                                    // L 162
  PutBool(stream, s.AutomaticRestore);                                  // B 166
  PutBool(stream, s.AutomaticLogIntegration);                           // B 167
  stream->PutLong(s.CompressionRate);                                   // L 168
  PutBool(stream, s.WaitForEndOfTransaction);                           // B 172
  PutTime(stream, s.TransactionTimeout);                                // V 174
  PutBool(stream, s.TryBackupAtTheNextScheduledDate);                   // B 188
  PutTime(stream, s.TryToBackupAfter);                                  // V 190
  // The numbers jump from 190 to 226 here. AbortIfBackupFail (204) and RetryCountBeforeAbort (206)
  // belong in the gap but are left to the two callers, because the record puts lastResult ahead of
  // them.
  stream->PutLong(s.Frequency);                                         // L 226
  stream->PutLong(s.HourlyEvery);                                       // L 230
  PutTime(stream, s.HourlyStartingAt);                                  // V 234
  stream->PutLong(s.DailyEvery);                                        // L 248
  PutTime(stream, s.DailyHour);                                         // V 252
  stream->PutLong(s.WeeklyEvery);                                       // L 266
  // All seven hours come first and then all seven flags, so the two loops can't be merged. The
  // hour of a day that is not ticked is written too, which keeps the number of values fixed.
  for (const BackupWeekday& day : s.Weekly) PutTime(stream, day.Hour);  // V 270 .. V 354
  for (const BackupWeekday& day : s.Weekly) PutBool(stream, day.Save);  // B 368 .. B 374
  stream->PutLong(s.MonthlyEvery);                                      // L 376
  PutTime(stream, s.MonthlyHour);                                       // V 380
  stream->PutLong(s.MonthlyDay);                                        // L 394
}

}  // namespace

OSErr WriteBackupSettingsRecord(VStream* stream, const BackupSettings& settings, SInt16 lastResult,
                                const SInt32* progress) {
  PutRecordMembers(stream, settings);
  stream->PutWord(lastResult);
  PutBool(stream, settings.AbortIfBackupFail);      // B 204
  stream->PutLong(settings.RetryCountBeforeAbort);  // L 206
  // Nothing earlier in the record announces the progress: with a null pointer the answer simply
  // ends four bytes sooner.
  if (progress) stream->PutLong(*progress);
  return stream->GetError();
}

OSErr WriteBackupSettingsObject(VStream* stream, const BackupSettings& s) {
  // No lastResult follows the members here, so the two forms part right after them. The rest has a
  // fixed size of 22 bytes: six flags of one byte and four int32 values.
  PutRecordMembers(stream, s);
  PutBool(stream, s.AbortIfBackupFail);
  stream->PutLong(s.RetryCountBeforeAbort);
  PutBool(stream, s.AutomaticRestart);
  PutBool(stream, s.BackupIfDataChange);
  stream->PutLong(s.Redundancy);
  stream->PutLong(s.Interlacing);
  stream->PutLong(s.FileSegmentationDefaultSize);
  PutBool(stream, s.EraseOldBackupBefore);
  PutBool(stream, s.CheckArchiveFileDuringBackup);
  PutBool(stream, s.BackupJournalVerboseMode);
  return stream->GetError();
}
