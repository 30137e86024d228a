// How backup sets and their archives are named, found and deleted.
//
// Set n of a data file Base.Q7D is the archive Base[000n].QBK; the log that
// accumulated since set n-1 is saved with it as Base[n-1].QBL, or
// Base[n-1-L].QBL when the data file's log number L is not 1. A segmented
// archive's parts carry their number before the closing bracket:
// Base[0003-0001].QBK, Base[0003-0002].QBK ... Both kinds live in the
// destination folder; deleting a set removes every part of it.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

inline constexpr OSType kBackupArchiveType = 'Q7BK';
inline constexpr OSType kLogArchiveType = 'Q7BL';
inline constexpr OSType kBackupArchiveCreator = 'Q706';

// A name cut from its last '.' to the end (unchanged without a '.').
std::string RemoveExtension(const std::string& name);

// The archive of set currentSet + 1 in destination (a folder path ending
// with ':').
std::string MakeBackupArchivePath(const std::string& destination, const std::string& dataFileName,
                                  SInt32 currentSet);
// The log archive saved with that set: "[M]" or "[M-L]" with M the current
// set and L the log number (L of 1 gives the short form). closedOff gives
// instead the bare name of a closed-off log file: always "[M-L]", ".Q7L",
// no folder.
std::string MakeLogArchivePath(const std::string& destination, const std::string& dataFileName,
                               SInt32 currentSet, SInt32 logNumber, bool closedOff);

// The naming callback of the archive writer and reader
// (SegmentNamingCallback): part k > 0 is the base with "-%04d" before its
// closing bracket; part 0 (a reader given the first part) takes the part
// number "-0001" off the base so that the later parts are named from it.
// Only "-0001" is taken off: "[0004-0003]" is a log archive's set and log
// number, not a part.
void MakeArchivePartName(std::string& basePath, std::string& baseName, const std::string& extension,
                         std::string& name, SInt32 part, bool nameOnly);

// The colon paths of the files (folders are skipped) of destination that
// belong to set: its archives (every part) into *archives, the log archives
// saved with the set before it into *logs. A null list leaves that kind
// out. Names are compared without regard to case.
void ListBackupSetFiles(const std::string& destination, const std::string& dataFileName, SInt32 set,
                        std::vector<std::string>* archives, std::vector<std::string>* logs);
// Deletes the files (folders are skipped) of destination that belong to
// set: the archives of the set (every part) into *archives, and the log
// archives saved with the set before it into *logs. A null list leaves that
// kind alone. Names are compared without regard to case.
void DeleteBackupSetFiles(const std::string& destination, const std::string& dataFileName,
                          SInt32 set, std::vector<std::string>* archives,
                          std::vector<std::string>* logs);

// The log archives of destination saved with set (the "[set" of their
// name), whatever their log number: each whole one, or the first part of a
// segmented one. A later part of a short-form name reads like a log number
// ("[0002-0002]"): its reader refuses it. Names compared without regard
// to case, in the order of their paths.
std::vector<std::string> FindLogArchivesOfSet(const std::string& destination,
                                              const std::string& dataFileName, SInt32 set);
// Makes destination and the folders above it: 0, or 208 when a level
// cannot be made (a file stands in the way, no permission).
SInt32 CreateBackupDestinationFolder(const std::string& destination);
