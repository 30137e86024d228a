/*
 * Appends text entries to a numbered journal file. Each public entry method hands WriteEntry a
 * callable that writes its lines; WriteEntry has JournalEnsureFile pick or create the current
 * file, opens it, seeks to its end, runs the callable, adds an empty line, flushes and closes. The
 * line writers share fRefNum and fStatus, so they work only inside such a callable, and after one
 * failed write the later ones do nothing. fNumber and fFilePath name the current file and change
 * together. Errors queued by JournalErrorStack wait in fErrors until the next entry, which empties
 * the list whether it prints them or not.
 */
#include "backup/engine/BackupJournal.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "framework/system/DateTimeText.h"
#include "framework/system/VFileError.h"
#include "platform/Files.h"
#include "platform/TextEncoding.h"

namespace {

constexpr const char kJournalExtension[] = ".txt";
constexpr SInt32 kJournalFilesKept = 10;
// JournalBackupStarted writes this text and LastEntryIsBackupStart compares against it, so a
// changed wording would no longer match starts already in a journal.
constexpr const char kBackupStartedLine[] = "*** Full Backup started";
// The tail read for the newest entry: a start entry is a few short lines,
// so a newest entry that does not fit is no start.
constexpr SInt32 kNewestEntryBytes = 4 * SInt32(kJournalLineLimit);

// UTF-8 text as Mac Roman bytes; a character without one becomes '?', a
// byte that is no UTF-8 is taken as it is.
std::string JournalMacRoman(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const UInt8* bytes = reinterpret_cast<const UInt8*>(text.data());
  SInt32 at = 0;
  const SInt32 size = SInt32(text.size());
  while (at < size) {
    if (bytes[at] < 0x80) {
      out.push_back(char(bytes[at++]));
      continue;
    }
    // One character at a time: its length from the lead byte.
    const UInt8 lead = bytes[at];
    // A lead byte of 0xC3 gives 2, 0xE2 gives 3 and 0xF0 gives 4; a stray continuation byte such
    // as 0xA9 gives 1.
    const SInt32 length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    UniChar units[2];
    SInt32 consumed = 0, produced = 0;
    // The length test comes first so that a sequence cut off by the end of the text is not read
    // past it. On failure only one byte is copied and skipped, so decoding picks up again at the
    // very next byte.
    if (at + length > size || !DecodeUTF8(bytes + at, length, &consumed, units, 2, &produced) ||
        consumed != length) {
      out.push_back(char(bytes[at++]));
      continue;
    }
    UInt8 roman = '?';
    // A character that needs two UTF-16 units has no Mac Roman byte either, so it becomes a single
    // '?' for the whole sequence.
    if (produced != 1 || !UnicodeToMacRoman(units[0], &roman)) roman = '?';
    out.push_back(char(roman));
    at += length;
  }
  return out;
}

// The first byte of a Pascal string is its length and no terminator follows it, so the length must
// come from text[0].
std::string PascalText(const Str255 text) {
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The date and time texts with no format, Mac Roman already.
std::string MomentText(const BackupMoment& moment) {
  Str255 date = {0}, time = {0};
  DateToText(moment.date, date, 0);
  TimeToText(moment.time, time, 0);
  return PascalText(date) + " " + PascalText(time);
}

// The number inside "<stem>[nnn].txt", or 0 when name is not a file of the
// journal.
SInt32 JournalNumberOf(const std::string& name, const std::string& stem, const std::string& rest) {
  // Room for the stem, both brackets, at least one digit and the rest. This keeps the index and
  // the lengths below inside the name: for "Backup Journal[012].txt" the stem is 14 and the rest 4
  // characters, so 23 - 14 - 2 - 4 leaves the 3 digits "012".
  if (name.size() <= stem.size() + 2 + rest.size()) return 0;
  if (name.compare(0, stem.size(), stem) != 0 || name[stem.size()] != '[') return 0;
  if (name.compare(name.size() - rest.size() - 1, rest.size() + 1, "]" + rest) != 0) return 0;
  const std::string digits =
      name.substr(stem.size() + 1, name.size() - stem.size() - 2 - rest.size());
  // Nine digits, at most 999999999, fit an SInt32. "[000]" passes these checks but yields 0 and so
  // counts as no journal file.
  if (digits.empty() || digits.size() > 9) return 0;
  for (char c : digits)
    if (c < '0' || c > '9') return 0;
  return SInt32(std::strtol(digits.c_str(), nullptr, 10));
}

// A new journal file whose name survives a power cut.
OSErr CreateJournalFile(const FSRef& file) {
  if (OSErr err = FSCreateFile(file, 'Q706', 'TEXT')) return err;
  return FSSyncParentFolder(file);
}

}  // namespace

std::string JournalFormatSize(const std::string& byteCount) {
  const SInt64 count = std::strtoll(byteCount.c_str(), nullptr, 10);
  struct Unit {
    SInt64 size;
    const char* name;
  };
  static constexpr Unit kUnits[] = {{1073741824, "GB"}, {1048576, "MB"}, {1024, "KB"}};
  for (const Unit& unit : kUnits) {
    // A count equal to a unit still takes the next smaller one: 1048576 is not over one MB and
    // becomes "1024.00KB", while 1024 passes every unit and becomes "1024B".
    if (count <= unit.size) continue;
    // Hundredths cut, never rounded, as the text is cut two characters after
    // its decimal separator.
    const SInt64 hundredths = count * 100 / unit.size;
    char text[48];
    std::snprintf(text, sizeof text, "%lld.%02lld%s", static_cast<long long>(hundredths / 100),
                  static_cast<long long>(hundredths % 100), unit.name);
    return text;
  }
  // The caller's text goes back unchanged rather than the parsed number, so text that is no
  // number, parsed as 0, also ends up here with a "B" behind it.
  return byteCount + "B";
}

BackupJournal::BackupJournal(const std::string& path) : fPath(path) {
  // Continue from the highest numbered file of the folder.
  const size_t colon = fPath.rfind(':');
  const std::string name = colon == std::string::npos ? fPath : fPath.substr(colon + 1);
  const size_t extension = name.find(kJournalExtension);
  FSRef file, folder;
  // When the name has no extension or the folder cannot be reached or listed, fNumber keeps its
  // initial 1.
  if (extension != std::string::npos && FSMakeRefFromColonPath(fPath, &file) == noErr &&
      FSGetParentRef(file, &folder) == noErr) {
    const std::string stem = name.substr(0, extension);
    const std::string rest = name.substr(extension);
    FSIterator* iterator = nullptr;
    if (FSOpenIterator(folder, &iterator) == noErr) {
      FSRef item;
      // Names that are not the journal's count as 0 and cannot lower fNumber. Taking the highest
      // number, not the first free one, keeps entries in order when a file in between has been
      // removed.
      while (FSGetNextItem(iterator, &item) == noErr)
        fNumber = std::max(fNumber, JournalNumberOf(FSRefGetName(item), stem, rest));
      FSCloseIterator(iterator);
    }
  }
  fFilePath = NumberedPath(fNumber);
}

bool BackupJournal::IsJournalFileName(const std::string& name) const {
  const auto lower = [](std::string text) {
    // The cast matters: std::tolower is undefined for a negative char, which a byte above 0x7F can
    // be.
    for (char& c : text) c = char(std::tolower(UInt8(c)));
    return text;
  };
  const size_t colon = fPath.rfind(':');
  const std::string own = lower(colon == std::string::npos ? fPath : fPath.substr(colon + 1));
  const size_t extension = own.find(kJournalExtension);
  if (extension == std::string::npos) return false;
  const std::string folded = lower(name);
  // The name without a number counts as the journal's too. Both sides are folded first because
  // JournalNumberOf compares byte by byte.
  return folded == own ||
         JournalNumberOf(folded, own.substr(0, extension), own.substr(extension)) > 0;
}

std::string BackupJournal::NumberedPath(SInt32 number) const {
  char numbered[32];
  std::snprintf(numbered, sizeof numbered, "[%03d].txt", int(number));
  std::string path = fPath;
  // The first ".txt" of the file's name: a folder's name may hold one too.
  const size_t colon = path.rfind(':');
  const size_t at = path.find(kJournalExtension, colon == std::string::npos ? 0 : colon);
  // With number 7, "Disk:Backup Journal.txt" becomes "Disk:Backup Journal[007].txt"; 1000 simply
  // takes four digits. The - 1 leaves the terminator out of the replaced length. A path without
  // the extension comes back unnumbered.
  if (at != std::string::npos) path.replace(at, sizeof kJournalExtension - 1, numbered);
  return path;
}

// Makes fFilePath name a file that exists and may take one more entry. The size is looked at only
// here, before an entry, so an entry is never split over two files and a file can end up past the
// limit by its last entry.
SInt32 BackupJournal::JournalEnsureFile() {
  FSRef file;
  if (OSErr err = FSMakeRefFromColonPath(fFilePath, &file)) return fStatus = err;
  bool isFolder = false;
  if (FSRefExists(file, &isFolder) != noErr) return fStatus = CreateJournalFile(file);
  FSCatalogInfo info{};
  if (OSErr err = FSGetCatalogInfo(file, &info)) return fStatus = err;
  if (SInt64(info.dataLogicalSize) <= kJournalFileLimit) return fStatus = noErr;
  // Past the limit: the next number, created unless it exists already.
  ++fNumber;
  // The path is rebuilt along with the number so that the two agree. If the creation below fails,
  // both stay at the new number and the next entry tries to create that file again.
  fFilePath = NumberedPath(fNumber);
  if (OSErr err = FSMakeRefFromColonPath(fFilePath, &file)) return fStatus = err;
  if (FSRefExists(file) != noErr)
    if (OSErr err = CreateJournalFile(file)) return fStatus = err;
  // Moving on to 11 deletes 1, moving on to 12 deletes 2. One file goes per move, and a failed
  // deletion does not fail the entry.
  if (fNumber > kJournalFilesKept) {
    FSRef old;
    if (FSMakeRefFromColonPath(NumberedPath(fNumber - kJournalFilesKept), &old) == noErr &&
        FSRefExists(old) == noErr)
      IgnoreError(FSDeleteObject(old), "an old journal file left behind is only a spare");
  }
  return fStatus = noErr;
}

template <typename Lines>
SInt32 BackupJournal::WriteEntry(Lines write) {
  FSRef file;
  // JournalEnsureFile has to run first, as it may change fFilePath. Whatever fails here, the
  // caller gets the one code kJournalCannotOpen in place of the underlying error.
  if (JournalEnsureFile() != noErr || FSMakeRefFromColonPath(fFilePath, &file) != noErr ||
      FSOpenFork(file, fsWrPerm, &fRefNum) != noErr) {
    // The queued errors are dropped even though they were not written, so they cannot turn up
    // under a later, unrelated entry.
    fErrors.clear();
    return fStatus = kJournalCannotOpen;
  }
  fStatus = SetFPos(fRefNum, fsFromLEOF, 0);
  if (fStatus == noErr) {
    write();
    JournalFlushLine({});
    // Each entry is whole on the disk before the caller goes on.
    if (fStatus == noErr) fStatus = FSFlushFork(fRefNum);
  }
  // The fork is closed after a failed write as well. The close status is reported only when
  // nothing failed before it, so the first error is the one returned.
  const OSErr closed = FSCloseFork(fRefNum);
  fRefNum = 0;
  if (fStatus == noErr) fStatus = closed;
  fErrors.clear();
  return fStatus;
}

void BackupJournal::JournalFlushLine(const std::string& line) {
  WriteLineBytes(JournalMacRoman(line));
}

void BackupJournal::WriteLineBytes(std::string bytes) {
  // Once a write has failed, the rest of the entry is skipped and fStatus keeps the error that
  // WriteEntry returns.
  if (fStatus != noErr) return;
  // The line end always stays: a cut line must not run into the next one.
  if (bytes.size() > kJournalLineLimit - 2) bytes.resize(kJournalLineLimit - 2);
  bytes += "\r\n";
  SInt32 count = SInt32(bytes.size());
  fStatus = FSWrite(fRefNum, &count, bytes.data());
}

void BackupJournal::WriteValueLine(const std::string& label, const std::string& value) {
  // Without a value the label is left out too, which is how a backup with no log archive loses
  // that line.
  if (!value.empty()) JournalFlushLine(label + value);
}

// Only the label is converted: passing the date text through JournalMacRoman again would read its
// Mac Roman bytes as UTF-8. The space is added here, so labels come without one at their end.
void BackupJournal::JournalWriteDateTimeLine(const std::string& label, const BackupMoment& moment) {
  if (moment.date.IsEmpty()) return;
  // The date and time texts are Mac Roman already.
  WriteLineBytes(JournalMacRoman(label) + " " + MomentText(moment));
}

// No names write nothing, one name stands on the label's line, and two or more follow the label on
// lines of their own, each after a tab.
void BackupJournal::WriteNameList(const std::string& label, const std::vector<std::string>& names) {
  if (names.empty()) return;
  if (names.size() == 1) {
    JournalFlushLine(label + " : " + names[0]);
    return;
  }
  JournalFlushLine(label + " :");
  for (const std::string& name : names) JournalFlushLine("\t" + name);
}

SInt32 BackupJournal::JournalFullBackup(
    const std::string& archivePath, const std::vector<std::string>& oldArchives,
    const std::string& logBackupPath, const std::vector<std::string>& oldLogBackups,
    const std::vector<std::string>& contentNames, const std::vector<std::string>& contentSizes,
    const BackupMoment& scheduled, const BackupMoment& start, const BackupMoment& end) {
  // Capturing by reference is fine here because WriteEntry runs the callable before it returns and
  // does not keep it.
  return WriteEntry([&] {
    JournalFlushLine("*** Full Backup");
    WriteValueLine("Creating archive : ", archivePath);
    WriteNameList("Deleting old archive", oldArchives);
    WriteValueLine("Creating log backup : ", logBackupPath);
    WriteNameList("Deleting old log backup", oldLogBackups);
    if (!contentNames.empty()) {
      JournalFlushLine("Archive content :");
      // The names drive the loop; a name without a matching size keeps its line, ending after the
      // two tabs.
      for (size_t i = 0; i < contentNames.size(); ++i)
        JournalFlushLine("\t" + contentNames[i] + "\t\t" +
                         (i < contentSizes.size() ? contentSizes[i] : std::string()));
    }
    JournalWriteDateTimeLine("Scheduled :", scheduled);
    JournalWriteDateTimeLine("Starting :", start);
    JournalWriteDateTimeLine("Ending :", end);
  });
}

SInt32 BackupJournal::JournalBackupAborted(const std::string& errorText,
                                           const BackupMoment& scheduled, const BackupMoment& start,
                                           const BackupMoment& end) {
  return WriteEntry([&] {
    JournalFlushLine("*** Full Backup aborted");
    WriteValueLine("Error reported : ", errorText);
    // Runs before WriteEntry empties fErrors. Each error takes two lines, and an empty message or
    // path still writes its empty line.
    for (const PendingError& error : fErrors) {
      JournalFlushLine(error.message);
      JournalFlushLine(error.path);
    }
    JournalWriteDateTimeLine("Scheduled :", scheduled);
    JournalWriteDateTimeLine("Starting :", start);
    JournalWriteDateTimeLine("Ending :", end);
  });
}

SInt32 BackupJournal::JournalBackupStarted(const std::string& archivePath,
                                           const BackupMoment& scheduled,
                                           const BackupMoment& start) {
  return WriteEntry([&] {
    JournalFlushLine(kBackupStartedLine);
    WriteValueLine("Creating archive : ", archivePath);
    JournalWriteDateTimeLine("Scheduled :", scheduled);
    JournalWriteDateTimeLine("Starting :", start);
  });
}

SInt32 BackupJournal::JournalBackupInterrupted(const std::vector<std::string>& removed,
                                               const std::vector<std::string>& keptLogBackups) {
  // Taken before the file is opened, so the stamp is the moment of the call.
  const BackupMoment now = CurrentBackupMoment();
  return WriteEntry([&] {
    JournalFlushLine("*** Full Backup interrupted");
    WriteNameList("Deleting partial archive", removed);
    WriteNameList("Keeping log backup", keptLogBackups);
    JournalWriteDateTimeLine("At", now);
  });
}

bool BackupJournal::LastEntryIsBackupStart() const {
  FSRef file;
  // A local reference number keeps this reader apart from fRefNum and fStatus, which belong to the
  // entry being written.
  SInt16 refNum = 0;
  if (FSMakeRefFromColonPath(fFilePath, &file) != noErr || FSRefExists(file) != noErr ||
      FSOpenFork(file, fsRdPerm, &refNum) != noErr)
    return false;
  SInt32 size = 0;
  // A line end stands before the file's first line, so that every entry's
  // header is found the same way.
  std::string tail = "\r\n";
  if (GetEOF(refNum, &size) == noErr) {
    const SInt32 from = size > kNewestEntryBytes ? size - kNewestEntryBytes : 0;
    // A tail that starts inside the file may begin in the middle of a line, so the line end put in
    // front must go. For a file of 10000 bytes, reading starts at 10000 - 8188 = 1812.
    if (from > 0) tail.clear();
    const size_t before = tail.size();
    tail.resize(before + size_t(size - from));
    SInt32 count = size - from;
    // A failed seek or read leaves no text to search, and the answer becomes false.
    if (SetFPos(refNum, fsFromStart, from) != noErr ||
        FSRead(refNum, &count, tail.data() + before) != noErr)
      count = 0;
    tail.resize(before + size_t(count));
  }
  IgnoreError(FSCloseFork(refNum), "the file was only read");
  // Every entry opens with "*** " at a line's start.
  const size_t header = tail.rfind("\r\n*** ");
  if (header == std::string::npos) return false;
  const size_t start = header + 2;
  // The line end is part of the comparison, so a longer header that merely begins with the same
  // words does not match.
  const std::string line = std::string(kBackupStartedLine) + "\r\n";
  return tail.compare(start, line.size(), line) == 0;
}

SInt32 BackupJournal::JournalAutomaticRestore(const std::string& archivePath,
                                              const BackupMoment& start, const BackupMoment& end) {
  return WriteEntry([&] {
    JournalFlushLine("*** Automatic Full Backup Restore");
    WriteValueLine("Archive restored : ", archivePath);
    JournalWriteDateTimeLine("Starting :", start);
    JournalWriteDateTimeLine("Ending :", end);
  });
}

SInt32 BackupJournal::JournalAutomaticLogIntegration(const std::string& logPath,
                                                     const BackupMoment& start,
                                                     const BackupMoment& end) {
  return WriteEntry([&] {
    JournalFlushLine("*** Automatic log integration");
    WriteValueLine("Log file : ", logPath);
    JournalWriteDateTimeLine("Starting :", start);
    JournalWriteDateTimeLine("Ending :", end);
  });
}

SInt32 BackupJournal::JournalManualLogIntegration(const std::string& logPath,
                                                  const BackupMoment& start,
                                                  const BackupMoment& end) {
  return WriteEntry([&] {
    JournalFlushLine("*** Manual log integration");
    WriteValueLine("Log file : ", logPath);
    JournalWriteDateTimeLine("Starting :", start);
    JournalWriteDateTimeLine("Ending :", end);
  });
}

SInt32 BackupJournal::JournalNewLogFile(const BackupMoment& start) {
  return WriteEntry([&] {
    JournalFlushLine("*** New log file created.");
    JournalWriteDateTimeLine("Starting :", start);
  });
}

SInt32 BackupJournal::JournalSchedulerStarted() {
  const BackupMoment now = CurrentBackupMoment();
  return WriteEntry([&] {
    JournalFlushLine("*** Backup scheduler started.");
    JournalWriteDateTimeLine("At", now);
  });
}

SInt32 BackupJournal::JournalSchedulerStopped() {
  const BackupMoment now = CurrentBackupMoment();
  return WriteEntry([&] {
    JournalFlushLine("*** The number of backup try is reached, the backup scheduler is stopped.");
    JournalWriteDateTimeLine("At", now);
  });
}

SInt32 BackupJournal::JournalLockedRecords(const std::vector<std::string>& tables,
                                           const std::vector<SInt32>& lockedCounts) {
  const BackupMoment now = CurrentBackupMoment();
  return WriteEntry([&] {
    JournalFlushLine("*** Integration aborted due to detection of locked record(s).");
    // A table without a matching count is still listed, with 0.
    for (size_t i = 0; i < tables.size(); ++i)
      JournalFlushLine("\tTable \"" + tables[i] + "\" have " +
                       std::to_string(i < lockedCounts.size() ? lockedCounts[i] : 0) +
                       " locked record(s).");
    JournalWriteDateTimeLine("At", now);
  });
}

void BackupJournal::JournalErrorStack(const VFileErrorStack& errors) {
  // The stack counts from 1, and an empty slot is skipped. Several calls before one entry add up.
  for (SInt32 i = 1; i <= errors.GetCount(); ++i)
    if (const VFileError* error = errors.GetError(i))
      fErrors.push_back(PendingError{error->Message(), error->Path()});
}
