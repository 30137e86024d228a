// Settings kept with the database as preferences: a byte stream stored in
// the application's preferences file, the paths of the last backup archive
// and of the backup settings file, and the conversions between path texts
// and file specifications that they go through.
//
// A VDatabasePrefStream of type T keeps its bytes as two preferences of
// the application (ids 0 and up): (T, 1) the 4-byte length, (T, 2) the
// bytes. 'LBKP' 1 and 'BXPP' 1 are 255-byte length-prefixed paths kept in
// the open structure although their ids are positive.
#pragma once

#include <string>

#include "framework/system/VHandleStream.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"
#include "platform/VolumeFolderIds.h"

class VDatabasePrefStream : public VHandleStream {
 public:
  // A closed stream over a new empty block of its own.
  explicit VDatabasePrefStream(ResType type);

  ResType GetPrefType() const { return fType; }

  // Loads the stored bytes, then opens as a handle stream does. A failed
  // read answers its error negated and leaves the stream closed.
  SInt32 DoOpenReading() override;
  // Ends the write as a handle stream does (its error answered unchanged),
  // then stores the length and the bytes; -1 when either cannot be written.
  SInt32 DoCloseWriting(bool trim) override;

 private:
  ResType fType;
};

// The specification of a full colon path (zero-terminated). Paths longer
// than 254 bytes are resolved as they are (no file-system name limit
// applies here). On bdNamErr or fnfErr with `convert` set, the
// specification is still filled from the path (for a file to be made, of
// type 'TEXT' and creator four spaces) and the error is answered.
[[nodiscard]] OSErr PathTextToFSSpec(const char* path, FSSpec* spec, bool convert);
// The item's full colon path in `out` (length-prefixed), at most size - 1
// characters; empty on any error or when it would not fit.
void GetPathText(const FSRef& item, StringPtr out, SInt32 size);

void SetLastBackupPath(const std::string& path);
// Empty when the structure has no 'LBKP' 1.
void GetLastBackupPath(std::string* path);
void SetBackupSettingsPath(const std::string& path);
void GetBackupSettingsPath(std::string* path);
