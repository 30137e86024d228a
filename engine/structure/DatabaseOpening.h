// The checks a structure passes at its opening, once its file is open: it is
// not a protected structure, the application's version is one it allows, and
// its preferences record ('PRQ7' 0) is of the current format (an older one
// is upgraded when someone with the authority agreed) with its signature.
//
// Each refusal is reported once, by the alert that names it, and answers a
// code that says so: 3 (reported, or declined), 4 (the version range), 5 (a
// format-9 structure that cannot be written). The other codes (-1, -9989)
// are left for the caller's error message. The caller closes what it opened.
#pragma once

#include <string>

#include "platform/MacTypes.h"
#include "shell/ApplicationGlobals.h"

// "yes": a structure marked to be confirmed before use is accepted (and the
// mark cleared); otherwise it is declined.
inline constexpr const char* kConfirmStructureSetting = "confirm-structure";
// The application version a structure's 'VEQ7' 128 range must hold.
inline constexpr UInt16 kStructureApplicationVersion = UInt16(shell::kApplicationVersionWord);
// 'XXQ7' 256: structures last written by a version from 1 to this one are
// refused.
inline constexpr UInt16 kNewestRefusedWriterVersion = 1664;
// The opening's codes that mean "already reported or declined".
enum : OSErr {
  kOpenRefusedReported = 3,
  kOpenVersionRefused = 4,
  kOpenCannotConvert = 5,
};

// 'CPRO' 0 in the current structure: -1 (the caller writes and closes the
// file), else noErr.
[[nodiscard]] OSErr CheckStructureNotProtected();

// 'VEQ7' 128 (two unsigned 16-bit numbers, the lowest and highest
// application version allowed), looked for in the structure and then in its
// resource file: outside the range, the alert STR# 400 item 10 and
// kOpenVersionRefused. Missing or short: noErr.
[[nodiscard]] OSErr CheckStructureVersionRange();

// The format of 'PRQ7' 0 and what follows from it: format 15 checks 'XXQ7'
// 256 and the confirm-before-use mark and makes sure 'Look' 128 exists;
// other formats go to the upgrade, which needs the Designer or an
// administrator holding a token; format 9 is left to the conversion. Then
// the signature (4444 at offset 10, else kErrDamagedTableStructure).
// *upgraded tells whether this call upgraded the structure.
[[nodiscard]] OSErr CheckStructureFormat(bool* upgraded);

// The records an opened structure must hold, added when missing: 'DBPR' 0
// (ten method ids, -1 none; a shorter one keeps its entries and gets -1 for
// the rest), 'LEQ7' 0 (50 bytes, empty, when missing or shorter than 10),
// 'Look' 128 (-1), the scheduler settings 'schd' (preset 1, also made live)
// and the font settings 'xfon' 0 (the current ones).
void EnsureOpeningDefaults();

// What an opening writes to the structure's files once nothing refuses it
// any more (a refused opening leaves them as they were): the structure's
// alternate file ("<name>.Q7A") is opened, or made when missing, and the
// structure file's creator becomes 'Q706' when it is another.
void TakeStructureFilesIntoUse();

// ---------------------------------------------------------------------------
// The rest of the opening's steps around those checks.

// The steps of an opening that belong above the structure layer:
// app/StructureConversionServices.cpp installs the conversion of an older structure (tag 'DDUU'
// with 16-byte type entries), app/CodeModuleServices.cpp the compiled modules,
// app/NetworkServices.cpp the built-in component's options. Empty: an older structure is refused
// (kOpenVersionRefused, logged), there are no modules to load, and the component keeps its options.
struct OpeningStepHooks {
  // Converts the older-kind structure at the colon path in place; noErr
  // when the file is a current one afterwards.
  OSErr (*convertStructure)(const std::string& colonPath) = nullptr;
  // Loads the structure's compiled modules: 0, or 1, 2, 3 for the three
  // refusals (STR# 444 items 4, 5, 3). Default: none to load.
  SInt16 (*loadModules)() = nullptr;
  // Hands the built-in network component the settings it serves with: the
  // automatic reconnection, the publish flag and the port.
  void (*setBuiltInComponentOptions)(bool autoReconnect, bool publish, UInt16 port) = nullptr;
};
OpeningStepHooks& CurrentOpeningStepHooks();

// The opening's look at the file before opening it: an older-kind structure
// is converted (nothing else is opened meanwhile); noErr for a current file
// or a converted one, else the conversion's error.
[[nodiscard]] OSErr CheckStructureFileKind(const std::string& posixPath);

// The structure's resource file: "<name>.RSR" beside the structure (a short
// extension replaced), opened read-only when it cannot be written. There
// are no resource forks here, so without it the structure does not open:
// the error (fnfErr when it is missing) is shown once with the file's name.
// On success *refNum is the file, recorded as the structure's resource file.
[[nodiscard]] OSErr OpenStructureResourceFile(const std::string& structurePosix, SInt16* refNum);

// The comparison modes of the structure: 'cmps' -1, the one the data file's
// keys were built with, and 'cmps' -2, the one wanted. Read before the data
// file opens: when they differ, every index is rebuilt.
void ReadComparisonModes();
// What the opening does before it opens the data file: the comparison
// modes read and the structure's sort order selected, which the data file's
// index check compares with those its keys were built with; and the date
// range setting ('SHDT' 1, which an upgrade may just have written) put in
// force, so that dates are computed by the 32-bit or the long date calls.
void PrepareDataFileOpening();
// After the data file was matched to the structure: the wanted mode is the
// one the keys are built with from now on ('cmps' -1 written).
void RecordComparisonMode();

// The database settings an open database runs with, read once it is open.
struct DatabaseRunSettings {
  SInt32 defaultUser = 0;           // 'dusr' -1
  SInt32 userMode = 0;              // 'umod' -1: user-mode privileges
  SInt32 clientRegistration = 0;    // 'creg' -1: clients registered automatically
  bool autoReconnect = false;       // 'AUre' -1
  SInt32 runtimeOption = 2;         // 'afgn' -1
  bool useTemporaryFolder = false;  // 'tmpm' -1
  std::string temporaryFolder;      // 'tmpf' -1, as stored
  bool publish = true;              // 'PUBL' -1
  UInt16 port = 19813;              // 'SEpo' -1
  SInt32 comparisonModeBuilt = 0;   // 'cmps' -1
  SInt32 comparisonModeWanted = 0;  // 'cmps' -2
  // The folder new documents and temporary files are made in: the
  // structure's, or the temporary folder of 'tmpf' when 'tmpm' asks for it.
  std::string defaultFolder;              // POSIX path
  bool defaultFolderFromSetting = false;  // 'tmpf' chose it
};
DatabaseRunSettings& RunSettings();

// Reads the settings above and hands them on: the formula options 'FEc3'
// and 'FEsu' to the formula filter, the network ones to the built-in
// component, and the default folder (the structure's folder, or 'tmpf' when
// 'tmpm' is set and it names a place that exists or can be made).
void ReadDatabaseRunSettings();

// Step 25: the structure's modules; 0 or the alert's code (1, 2, 3), the
// alert shown.
[[nodiscard]] SInt16 LoadStructureModules();

// Selects the structure's own sort order ('TRI2' -3) and sorts the
// program's sorted lists again by it: a database may bring an order other
// than the application's.
void ApplySortOrderPreference();
