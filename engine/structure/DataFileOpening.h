// Opening and creating the data file of a database: the checks, questions
// and repairs around the engine's AttachDataFile and FormatNewDataFile, which
// alone know the file's bytes. The structure's own part (pairing it with its
// data, the sort order of the keys, its segment settings) is called directly
// or is a hook's default; what belongs to other parts of the opening (alerts,
// dialogs, the backup module's recovery) is reached through
// DataFileOpeningHooks, whose defaults suit a server with nobody at the
// console: nothing is converted or repaired without an answer, every alert
// goes to the log.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/data/DataFile.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"

// Results beyond the file errors (also left in LastFileError).
enum : OSErr {
  kOpenCancelled = 1,  // refused or cancelled, already reported
  kOpenRefused = 3,    // not openable, already reported
  kOpenPairingRefused = 125,
  kOpenRestoreDeclined = 666,  // a pending restore was not integrated
};

// What the backup settings say of a restore waiting to be integrated.
enum PendingRestore : SInt16 {
  kNoPendingRestore = 0,
  kPendingRestoreToConfirm = 1,  // integrated once the restore dialog is accepted
  kPendingRestoreUnasked = 2,    // marked to be integrated without asking
};

// The structure's answers an opening asks for (engine/structure/DataFileOpening.cpp), the
// defaults of the hooks below that tests replace. Without an open structure each answers as a
// data file with nothing to be paired with: pairing and sort order accepted, no new segment, no
// base name.
[[nodiscard]] OSErr CheckPairingWithStructure(bool oldFormat, const FSRef& file);
SInt16 CheckSortOrderWithStructure(bool dataFileConverted);
bool StructureAllowsNewSegment();
std::string StructureSegmentBaseName();

// What the opening asks of the structure, the backup module and the operator.
// The structure's pairing, sort-order and segment answers are the defaults here (the functions
// above); app/OpeningAnswers.cpp and app/OpeningChecks.cpp install the questions, alerts and table
// names; app/BackupRestoreServices.cpp the pending restore; app/DatabaseChoice.cpp and
// app/DatabaseCreationServices.cpp the new data file's files; app/DatabaseOpening.cpp and
// engine/structure/DataFileChoice.cpp the checks before writing. A member starts as the default
// written here, that of an opening with nobody to ask: no conversion allowed, no restore pending,
// alerts logged; the comment of each says what it answers.
struct DataFileOpeningHooks {
  // Structure and data pairing: noErr to go on, 125 when the data file
  // belongs to another structure, 3 when refused and reported, other codes
  // pending. oldFormat: the data file is of format 0 to 2 (its key is in
  // its companion resource file).
  OSErr (*checkPairing)(bool oldFormat, const FSRef& file) = &CheckPairingWithStructure;
  // The keys' sort order: 0 go on, 1 refuse the opening, 2 rebuild every index.
  SInt16 (*checkSortOrderChange)(bool dataFileConverted) = &CheckSortOrderWithStructure;
  // May a data file of an older format (0, 1 or 2) be converted? Asked
  // before anything is written to it. Format 0 is asked with the form
  // "ConvertDatafile", formats 1 and 2 with "ConvertConfirm".
  bool (*confirmConversion)(SInt16 version) = [](SInt16) { return false; };
  // What makes the opening convert a file it was not allowed to: the last
  // sentence of the refusal of a format-0 data file.
  std::string (*conversionRemedy)() = [] {
    return std::string("Accept its conversion when the opening asks to open it.");
  };
  // State words other than 0, 2 and 3, with a restore pending: true when
  // the backup module integrated it (the opening then starts again).
  bool (*integratePendingRestore)() = [] { return false; };
  std::string (*tableName)(SInt16 table) = [](SInt16 t) { return "table " + std::to_string(t); };
  // An alert made of items of a 'STR#' list, with a text for its marker.
  void (*alert)(SInt16 list, std::vector<SInt16> items, const std::string& text) = nullptr;
  // CreateDataFile: the files of the new data file (segment 1 first); 0, or
  // 1 when the user cancelled.
  OSErr (*chooseNewDataFile)(std::vector<NewSegmentSpec>* segments) = nullptr;
  // Whether a full data file may grow by a new segment ('SGGA').
  bool (*growByNewSegment)() = &StructureAllowsNewSegment;
  // The segment base name ('SGAN' -1); empty when none is stored.
  std::string (*segmentBaseName)() = &StructureSegmentBaseName;
  // State words other than 0, 2 and 3: the restore the backup settings
  // ('BXPP' 1) hold pending. Default: none.
  PendingRestore (*pendingRestore)() = [] { return kNoPendingRestore; };
  // The restore dialog of a pending restore that asks: true when accepted.
  // Default: declined, and the opening fails with kOpenRestoreDeclined.
  bool (*confirmRestore)() = [] { return false; };
  // The opening's own checks of the attached file (what the server needs of
  // it), after the data file's and before anything is written to it: noErr
  // goes on, any other answer is the opening's (already reported), the file
  // left as it was.
  OSErr (*checkBeforeWriting)() = [] { return OSErr(noErr); };
};

// The hooks in force; the database layer replaces members at start-up.
DataFileOpeningHooks& OpeningHooks();

// Opens and checks the data file, every check before the first write: the
// journal a crash left is read first and the file checked as its replay
// will leave it, the replay made once every check passed (the hook's
// included). A refused file, and its journal, are left byte for byte as
// they were. The result is LastFileError: noErr,
// kOpenCancelled or kOpenRefused (reported), kOpenPairingRefused, or a file
// error for the caller to show. *rebuildAllIndexes is set when every index
// must be rebuilt; *interruptedIndex receives the index whose operation was
// interrupted (to be deleted), else 0.
[[nodiscard]] OSErr OpenDataFile(const FSRef& file, bool interactive, bool* rebuildAllIndexes,
                                 SInt16* interruptedIndex);
// Creates a new data file from the files the hook chooses and leaves it
// open; dupFNErr (-48) when a chosen file is the open data file.
[[nodiscard]] OSErr CreateDataFile();
// Acts on the state word after an interrupted operation: noErr when the
// opening may go on (the state is reset), kOpenCancelled when it must stop.
[[nodiscard]] OSErr ReportInterruptedOperation(SInt16* interruptedIndex);
// The path proposed for a new segment after segment n: the base name, the
// number i when above 1, ".Q7S", for the first i from n with no such file.
[[nodiscard]] OSErr NewSegmentFilePath(SInt32 n, FSRef* path);
// Adds one segment at the proposed path; false when 64 exist or it failed.
bool AddDataSegment();
// Installs AddDataSegment as the allocator's growth when growByNewSegment says so.
void InstallSegmentGrowth();
