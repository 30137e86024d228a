#include "language/commands/CommandPaths.h"

#include <string>

#include "platform/Files.h"
#include "shell/AppFolders.h"

namespace language::commands {

OSErr ResolvePathInFolder(SInt16 volume, SInt32 folder, std::string_view text, FSSpec* spec) {
  if (!spec) return paramErr;
  FSSpec found;
  OSErr err = FSMakeFSSpec(volume, folder, text, &found);
  // Commands tell a missing folder from a missing item only by whether the
  // specification could be made; both are "nothing there" to a method.
  if (err == dirNFErr) return fnfErr;
  // A device, a FIFO or a socket is no document, whatever a method meant by
  // naming it: it is refused here, before any command opens, reads, deletes
  // or replaces it, and it is not offered as an item to be made either.
  FSRef ref;
  if (err == noErr && FSpMakeFSRef(found, &ref) == noErr && FSRefIsSpecialFile(ref)) return fnfErr;
  if (err == noErr || err == fnfErr) *spec = found;
  return err;
}

OSErr ResolveCommandPath(std::string_view text, FSSpec* spec) {
  if (!text.empty() && text.front() == '/')
    return ResolvePathInFolder(0, 0, platform::ColonPathFromPosix(text), spec);
  SInt16 volume = 0;
  SInt32 folder = 0;
  shell::DefaultFolderForFileName(std::string(text), &volume, &folder);
  return ResolvePathInFolder(volume, folder, text, spec);
}

}  // namespace language::commands
