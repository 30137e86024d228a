// Companion files are named after the file they serve: a structure's
// resource file, a data file's resources, a data file beside its structure.
// A name's own extension (a short one, up to three characters) gives way to
// the companion's; a longer ending is part of the name and stays, so
// "Base.data" keeps it and becomes "Base.data.Q7R".
#pragma once

#include <string>

#include "platform/Files.h"
#include "platform/MacTypes.h"

// name without a final extension of at most three characters: a '.' among
// its last four characters (looked for no further back than a ':' or '/').
std::string DropShortExtension(const std::string& name);
// DropShortExtension(name), then '.' and extension.
std::string ReplaceNameExtension(const std::string& name, const std::string& extension);
// The file of the same folder whose name is ReplaceNameExtension of file's.
[[nodiscard]] OSErr ReplaceFileExtension(const FSRef& file, const std::string& extension,
                                         FSRef* out);
