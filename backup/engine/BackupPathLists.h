// The lists of recent backups kept with the database: the archive paths
// ('BKBP'), the data file paths ('BKDP') and the structure paths ('BKSP'),
// each in backup order. docs/formats/backup-path-lists.md gives the layout.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

enum BackupPathListKind : SInt16 {
  kBackupArchivePaths = 0,
  kBackupDataFilePaths = 1,
  kBackupStructurePaths = 2,
};

// The preference type of a kind; 0 for an unknown kind.
ResType BackupPathListType(SInt16 kind);

// Adds path at the end of the list of that kind. 0, or the error of the
// read or the write (-50 for an unknown kind).
SInt32 AppendBackupPathList(SInt16 kind, const std::string& path);
// The list of that kind, oldest first; empty when none was kept or it
// cannot be read whole (a damaged list is never half read).
std::vector<std::string> ReadBackupPathList(SInt16 kind);
