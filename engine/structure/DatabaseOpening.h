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
