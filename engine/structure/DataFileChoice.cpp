// Choosing the data file of the structure being opened.
#include "engine/structure/DataFileChoice.h"

#include <cctype>
#include <cstdio>

#include "engine/data/DataFile.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/StructureDataPairing.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/VFile.h"
#include "platform/Clock.h"
#include "platform/Log.h"

namespace {

OSErr Result(OSErr err) {
  LastFileError() = err;
  return err;
}

// Name without its extension, and the extension with its dot ("" when none).
void SplitName(const std::string& name, std::string* stem, std::string* extension) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    *stem = name;
    extension->clear();
  } else {
    *stem = name.substr(0, dot);
    *extension = name.substr(dot);
  }
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Opens the data fork once to see that the file can be had.
[[nodiscard]] OSErr TestOpen(const FSRef& file) {
  SInt16 ref = 0;
  OSErr err = FSOpenFork(file, fsRdWrPerm, &ref);
  if (err != noErr) err = FSOpenFork(file, fsRdPerm, &ref);
  if (err == noErr) IgnoreError(FSCloseFork(ref), "an open probe: the open decides");
  return err;
}

bool RetryWithDefault(OSErr err) { return err == dirNFErr || err == fnfErr || err == nsvErr; }

[[nodiscard]] OSErr OpenOrCreateByAnswer(bool* rebuild, SInt16* interrupted, bool* newDataFile,
                                         FSRef* opened) {
  ChoiceServices& s = DataFileChoiceServices();
  FSRef picked;
  const DataFileAnswer answer = s.createChosen ? kDataFileCreate : AskForDataFile(&picked);
  if (answer == kDataFileCreate) {
    OSErr err = CreateDataFile();
    if (err != noErr) return err;
    IgnoreError(SelectDataSegment(0),
                "the new file's first segment is open; this only makes it current");
    IgnoreError(RecordStructurePath(),
                "the path is a convenience for the next opening; the new file is made");
    *newDataFile = true;
    if (!DataFile().segments.empty()) *opened = DataFile().segments[0].file;
    return noErr;
  }
  if (answer != kDataFileOpenChosen) return Result(1);
  OSErr err = TestOpen(picked);
  if (err != noErr) return Result(err);
  std::string stem, extension;
  SplitName(FSRefGetName(picked), &stem, &extension);
  extension = Lower(extension);
  if (extension == ".qbk" || extension == ".qbl") {
    if (s.restoreFromBackup) {
      s.restoreFromBackup(picked);
    } else {
      platform::Log(platform::LogLevel::kWarning,
                    "a backup was picked as data file; no restore is installed");
    }
    return Result(3);
  }
  *opened = picked;
  return OpenDataFile(picked, true, rebuild, interrupted);
}

}  // namespace

ChoiceServices& DataFileChoiceServices() {
  static ChoiceServices services;
  return services;
}

DataFileAnswer AskForDataFile(FSRef* file) {
  ChoiceServices& s = DataFileChoiceServices();
  if (!s.askForDataFile) {
    platform::Log(platform::LogLevel::kWarning,
                  "no data file could be opened and no one can choose one; the opening stops");
    return kDataFileCancelled;
  }
  return s.askForDataFile(file);
}

std::string RollbackSuffix(UInt32 macSeconds) {
  DateTimeRec d;
  SecondsToDate(macSeconds, &d);
  char text[64];
  std::snprintf(text, sizeof text, " %04d-%02d-%02d %02dh%02dm%02d", d.year, d.month, d.day, d.hour,
                d.minute, d.second);
  return text;
}

void RollBackRestoredFiles(UInt32 macSeconds) {
  ChoiceServices& s = DataFileChoiceServices();
  const std::string suffix = RollbackSuffix(macSeconds);
  for (const FSRef& file : s.restoredFiles()) {
    if (FSRefExists(file) != noErr) continue;
    const std::string name = FSRefGetName(file);
    std::string stem, extension;
    SplitName(name, &stem, &extension);
    if (std::optional<FSRef> log = s.currentLogFile()) {
      std::string logStem, logExtension;
      SplitName(FSRefGetName(*log), &logStem, &logExtension);
      FSRef folder;
      if (FSGetParentRef(*log, &folder) == noErr) {
        VFile source(FSRefGetColonPath(*log));
        source.CopyTo(FSRefGetColonPath(folder) + ":" + logStem + suffix + logExtension, false,
                      false);
      }
    }
    s.noteRollback(file, suffix);
    FSRef copy;
    if (FSMakeRefFromColonPath(FSRefGetColonPath(file) + ".rollback", &copy) != noErr ||
        FSRefExists(copy) != noErr)
      continue;
    FSRef renamed;
    if (FSRenameObject(file, stem + suffix + extension, &renamed) != noErr) continue;
    FSRef restored;
    if (FSRenameObject(copy, name, &restored) != noErr) {
      FSRef back;
      IgnoreError(FSRenameObject(renamed, name, &back),
                  "rolling back after a failure: nothing is left to do about it");
    }
  }
}

OSErr ChooseAndOpenDataFile(bool* rebuildAllIndexes, SInt16* interruptedIndex,
                            const std::string& defaultName, bool* newDataFile) {
  ChoiceServices& s = DataFileChoiceServices();
  *newDataFile = false;
  LastFileError() = noErr;
  const std::string structurePath = OpenStructurePath();
  const std::string folder = structurePath.substr(0, structurePath.rfind(':') + 1);

  FSRef defaultFile;
  const bool haveDefault =
      !folder.empty() && FSMakeRefFromColonPath(folder + defaultName, &defaultFile) == noErr;
  FSRef candidate;
  bool haveCandidate = false;
  std::string stored;
  if (ReadStoredDataPath(&stored) == noErr) {
    const std::string resolved = ResolveStoredDataPath(structurePath, stored);
    if (resolved == structurePath) {
      LastFileError() = 1;
    } else if (FSMakeRefFromColonPath(resolved, &candidate) == noErr) {
      haveCandidate = true;
    } else {
      LastFileError() = bdNamErr;
    }
  }
  if (!haveCandidate && haveDefault) {
    candidate = defaultFile;
    haveCandidate = true;
  }

  FSRef opened;
  bool tried = false;
  if (s.namedDataFile) {
    const FSRef named = *s.namedDataFile;
    s.namedDataFile.reset();
    if (s.restoreIdentifier() != 0) {
      UInt32 now = 0;
      GetDateTime(&now);
      RollBackRestoredFiles(now);
    }
    opened = named;
    IgnoreError(OpenDataFile(named, true, rebuildAllIndexes, interruptedIndex),
                "its result is read from LastFileError below");
    tried = true;
  } else if (!s.optionKeyDown() && !s.createChosen && haveCandidate) {
    OSErr err = TestOpen(candidate);
    if (err == noErr) err = OpenDataFile(candidate, true, rebuildAllIndexes, interruptedIndex);
    if (RetryWithDefault(err) && haveDefault && !(candidate == defaultFile)) {
      candidate = defaultFile;
      err = TestOpen(candidate);
      if (err == noErr) err = OpenDataFile(candidate, true, rebuildAllIndexes, interruptedIndex);
    }
    LastFileError() = err;
    opened = candidate;
    tried = true;
  }

  OSErr err = LastFileError();
  if ((err != noErr || !tried || s.optionKeyDown() || s.createChosen) && err != kOpenRefused) {
    if (DataFile().open)
      IgnoreError(CloseDataSegments(),
                  "the file being replaced is closed anyway; the answer opens another");
    err = OpenOrCreateByAnswer(rebuildAllIndexes, interruptedIndex, newDataFile, &opened);
  }
  s.createChosen = false;
  if (err == noErr)
    IgnoreError(RecordDataPath(opened),
                "the path is a convenience for the next opening; the file is open");
  return Result(err);
}
