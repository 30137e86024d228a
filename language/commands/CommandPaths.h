// How a method's path text names a file or folder. Every command that takes
// a path resolves it here, so that POSIX paths, names longer than the old
// 31-character limit and paths relative to the database folder mean the same
// thing to all of them.
#pragma once

#include <string_view>

#include "platform/VolumeFolderIds.h"

namespace language::commands {

// The specification of a method's path: a text starting with '/' is a POSIX
// path; a text without ':', or starting with ':', or empty, lies in the
// database folder (the working folder while no database is open); anything
// else is a full colon path. noErr when the item exists; fnfErr when it does
// not, the specification then filled for an item to be made; fnfErr also,
// with the specification untouched, when its folder is missing; bdNamErr
// for a text no path can be made of. An item that is neither a file nor a
// folder (a device, a FIFO, a socket) is fnfErr with the specification
// untouched, as if its folder were missing: no command opens or replaces it.
[[nodiscard]] OSErr ResolveCommandPath(std::string_view text, FSSpec* spec);
// The same answers for a name or colon path taken in the folder (volume,
// folder), as FSMakeFSSpec takes it.
[[nodiscard]] OSErr ResolvePathInFolder(SInt16 volume, SInt32 folder, std::string_view text,
                                        FSSpec* spec);
// The same refusal for a POSIX path, or the path of a "file:" URL, that a
// caller hands to a library which opens it itself (the XML parser, the XSLT
// processor): true when it names a device, a FIFO or a socket.
bool PathNamesNoDocument(std::string_view posixPathOrFileUrl);

}  // namespace language::commands
