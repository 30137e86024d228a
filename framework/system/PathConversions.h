// Conversions between the forms that name an item: colon paths (the
// program's own), file references (FSRef), file specifications (volume,
// folder id and name: FSSpec) and POSIX paths, and of catalog dates into the
// framework's date and time values.
//
// The program holds items by FSRef; specifications are answered from
// references and last for the run (platform/VolumeFolderIds.h). Answers that are
// bool follow the toolbox: a reference "is made" only for an item that
// exists, while the output is filled for a missing item too when its folder
// exists, so callers can still name what they are about to create.
#pragma once

#include <string>

#include "platform/DateTimeUtils.h"
#include "platform/Files.h"
#include "platform/VolumeFolderIds.h"

class VDateInMem;
class VHourInMem;

// The reference of a colon path: true when the item exists.
bool PathToFSRef(const std::string& colonPath, FSRef* ref);
// The same for a length-prefixed colon path; *isDirectory (may be null) tells
// whether the item is a folder.
bool HFSPathToFSRef(ConstStr255Param colonPath, FSRef* ref, bool* isDirectory);
// The POSIX path or the colon path (no trailing ':') of an existing item;
// false (and *out empty) when it is missing.
bool FSRefToPosixPath(const FSRef& ref, std::string* out);
bool FSRefToHFSPath(const FSRef& ref, std::string* out);
// The POSIX path or the colon path of a specification, existing or not, when
// its folder can be found; false (and *out empty) otherwise.
bool FSSpecToPosixPath(const FSSpec& spec, std::string* out);
bool FSSpecToHFSPath(const FSSpec& spec, std::string* out);
// The colon path of a specification built by walking up its folders by their
// ids to the volume's root; the folder lookup's error (and *out empty) when
// a folder on the way is gone.
[[nodiscard]] OSErr FSSpecToHFSPathWalk(const FSSpec& spec, std::string* out);
// The full colon path of a specification (volume name first) as a
// length-prefixed string into out (a Str255). Empty when the path cannot be
// built or is longer than 255 characters: a cut path would name another item.
void GetFileNameText(StringPtr out, const FSSpec& spec);
// True when the specification names an existing item (*ref filled as
// FSpMakeFSRef fills it).
bool FSSpecToFSRef(const FSSpec& spec, FSRef* ref);

// A catalog time (seconds since 1 January 1970, universal time) as a date
// and a time of day, in local time when useLocalTime is set and in universal
// time otherwise; either output may be null. Answers the same instant in
// seconds since 1 January 1904 in the time chosen.
LongDateTime UTCDateTimeToDateAndHour(SInt64 utcSeconds, VDateInMem* date, VHourInMem* time,
                                      bool useLocalTime);
