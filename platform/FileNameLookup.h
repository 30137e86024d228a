// How a name the program gives is matched against the names on the disk.
//
// The program was written for a file system that kept the case of names but
// ignored it when looking them up; Linux file systems tell "Data" from
// "data". Every colon path and every child name becomes a POSIX path through
// FSMakeRefFromColonPath or FSMakeChildRef (Files.h), and both look each
// component up here, one rule for the whole program:
//
//   1. A name that exists exactly as given is that item.
//   2. Otherwise, when exactly one name of the folder matches it ignoring case
//      (and Unicode composition: "é" precomposed or as "e" and an accent),
//      that name is the item, spelled as on the disk.
//   3. When two or more names of the folder match it that way and none
//      exactly, the name is ambiguous: the lookup answers dupFNErr and no
//      reference is made, so nothing is opened, created or deleted under it
//      (the caller names one of the items exactly).
//   4. When nothing matches, the name stays as given (a new item is created
//      with the caller's spelling).
//
// A name that is not valid UTF-8 only matches exactly.
#pragma once

#include <string>
#include <string_view>

#include "platform/MacTypes.h"

namespace platform {

// True when the two names are the same ignoring case (simple folding, one
// character to one: "Straße" is not "STRASSE") and composition; names that
// are not valid UTF-8 only match themselves.
bool NamesMatchIgnoringCase(std::string_view a, std::string_view b);

// The POSIX name inside folderPosix that posixName stands for, by the rule
// above: *found receives it (posixName itself when nothing matches or the
// folder cannot be read); dupFNErr when the name is ambiguous.
[[nodiscard]] OSErr LookUpName(const std::string& folderPosix, std::string_view posixName,
                               std::string* found);

// Applies LookUpName to every component of an absolute POSIX path, from the
// root down, and rewrites *posixPath with the names found. Components below
// one that matches nothing stay as given. dupFNErr (and *posixPath
// unchanged) when a component is ambiguous.
[[nodiscard]] OSErr LookUpPath(std::string* posixPath);

}  // namespace platform
