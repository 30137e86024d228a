// Converting a structure of the previous generation in place to the current
// format: either a file of the older kind ('DDUU' with 16-byte type
// entries, converted before the opening reads it) or a current file whose
// 'PRQ7' 0 still says format 9 (converted during the opening, once its
// users are loaded). The structure is verified and the conversion agreed
// to first; then the table list, table structures, form lists, methods,
// project methods, table names and menus are rewritten into their current
// layouts and the users and groups are scrambled with the current key.
//
// Everything is changed in memory and written by one write-back at the
// end, so that a conversion cut off by a crash leaves the file as it was
// (a file half rewritten but still marked older would be converted twice).
//
// Nobody is at a server's console: the form "ConvertDatabase" goes to the
// Responder, whose daemon policy accepts it only with the setting
// "convert-structure" = "yes".
#pragma once

#include <string>

#include "engine/structure/ConversionCheck.h"
#include "platform/MacTypes.h"

// What ConvertStructure leaves in LastFileError when it refused or was
// declined: the refusal was reported (an alert, the log).
inline constexpr OSErr kConversionRefused = 4;

// Converts the structure at the colon path. olderKind: the file is of the
// older kind and is not open (it is opened here with the older reader and
// closed again, written, with its resource file); otherwise the structure is
// the open base file and stays open.
// Answers -1 when the older-kind file cannot be opened (LastFileError holds
// the pseudo-resource error); otherwise 0, with LastFileError 0 after a
// conversion, 4 after a refusal or a cancellation (nothing written), or the
// resource file's error when the structure's resource file does not open.
[[nodiscard]] SInt16 ConvertStructure(const std::string& colonPath, bool olderKind);

// The older-kind step of the opening: converts the file and gives it the
// file type and creator of a current structure. noErr when it is a current
// file afterwards, else the code to stop the opening with (the refusal's 4,
// the resource file's error, or -1).
[[nodiscard]] OSErr ConvertOlderKindStructure(const std::string& colonPath);

// Sets the open structure's file type after a conversion ('BAS5'; 'BASY'
// when it carries compiled code) with the creator 'Q706'.
void SetConvertedStructureFileType(const std::string& colonPath);
