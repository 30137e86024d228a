// The archive of one item of a client cache folder (a plug-in file, or a
// plug-in folder with all it holds), as the client/server cache upkeep asks
// for it: a folder pack written with the fast codec and no other filter,
// whose entries are named from the item's own name ("./Plugin/code.so").
#pragma once

#include "platform/Files.h"
#include "platform/MacTypes.h"

namespace archive {

// Writes source into a new archive at destination (replacing a file there),
// calling progress (may be null) after every block of bytes so that the
// caller can yield. Answers noErr, userCanceledErr for a cancel, or ioErr
// (the archive's errors go to the log); after a failure the caller deletes
// what was written.
OSErr WriteClientCacheArchive(const FSRef& source, const FSRef& destination, void (*progress)());

}  // namespace archive
