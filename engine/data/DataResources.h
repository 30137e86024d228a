// The data file's companion resource file: the data file's name with its
// extension replaced by "Q7R" ("Base.Q7D" -> "Base.Q7R", "Base.data" ->
// "Base.data.Q7R": engine/data/base/FileExtension.h), a resource file beside
// it. It holds the data file's own resources: the log file's names and
// the damage registers, 'RegR' (id = table: the numbers of damaged records)
// and 'RegI' 1 (the numbers of damaged indexes), both arrays of int32.
#pragma once

#include "platform/Files.h"
#include "platform/MacTypes.h"

// The companion's reference for a data file.
[[nodiscard]] OSErr DataResFileRefFor(const FSRef& dataFile, FSRef* companion);
// Opens the companion; the resource file reference, or -1 with the
// Resource Manager's error in LastFileError.
SInt16 OpenDataResFile(const FSRef& dataFile, SInt8 permission);
// Creates the companion (type 'dat5') and opens it for writing.
SInt16 CreateDataResFile(const FSRef& dataFile);
// Opens the open data file's companion; with fsRdWrPerm a missing one is
// created and opened again.
SInt16 OpenOrCreateDataResFile(SInt8 permission);

// The structure's resource file, set by the database opening (-1 none).
void SetStructureResFile(SInt16 refNum);

// Makes a resource file current for a scope and restores the previous one
// at its end. Kind 1: the data file's companion, opened here (created when
// `create`) and closed again at the end. Kind 2: the structure's file.
class AUseRsrcFile {
 public:
  explicit AUseRsrcFile(SInt16 kind, bool create = false);
  ~AUseRsrcFile();
  AUseRsrcFile(const AUseRsrcFile&) = delete;
  AUseRsrcFile& operator=(const AUseRsrcFile&) = delete;
  // The file made current, -1 when it could not be had.
  SInt16 RefNum() const { return refNum_; }

 private:
  SInt16 saved_;
  SInt16 refNum_ = -1;
  bool close_ = false;
};

// Adds a record to its table's damage register ('RegR' id = table) once.
[[nodiscard]] OSErr NoteDamagedRecord(SInt16 table, SInt32 record);
// Adds an index to the damage register 'RegI' 1 once.
[[nodiscard]] OSErr NoteDamagedIndex(SInt16 index);
