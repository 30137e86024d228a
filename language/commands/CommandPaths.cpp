#include "language/commands/CommandPaths.h"

#include <string>

#include "platform/Files.h"
#include "shell/AppFolders.h"

namespace language::commands {

OSErr ResolveCommandPath(std::string_view text, FSSpec* spec) {
  if (!spec) return paramErr;
  FSSpec found;
  OSErr err;
  if (!text.empty() && text.front() == '/') {
    err = FSMakeFSSpec(0, 0, platform::ColonPathFromPosix(text), &found);
  } else {
    SInt16 volume = 0;
    SInt32 folder = 0;
    const std::string name(text);
    shell::DefaultFolderForFileName(name, &volume, &folder);
    err = FSMakeFSSpec(volume, folder, name, &found);
  }
  // Commands tell a missing folder from a missing item only by whether the
  // specification could be made; both are "nothing there" to a method.
  if (err == dirNFErr) return fnfErr;
  if (err == noErr || err == fnfErr) *spec = found;
  return err;
}

}  // namespace language::commands
