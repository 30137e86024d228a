#include "language/commands/CommandPaths.h"

#include <string>

#include "platform/Files.h"
#include "shell/AppFolders.h"

namespace language::commands {
namespace {

// The POSIX path of a "file:" URL ("file:/p", "file:///p", "file://host/p");
// the text itself when it is no such URL. Escapes are left as written: a
// path that needs them names no device here.
std::string_view PosixPathOfFileUrl(std::string_view text) {
  constexpr std::string_view kScheme = "file:";
  if (text.substr(0, kScheme.size()) != kScheme) return text;
  std::string_view rest = text.substr(kScheme.size());
  if (rest.substr(0, 2) != "//") return rest;
  const size_t slash = rest.find('/', 2);
  return slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
}

// A device, a FIFO or a socket is no document, whatever a method meant by
// naming it: reading a device never ends, opening a FIFO waits for a writer,
// and replacing either would put a file where the system keeps its node.
bool NamesSpecialFile(const FSSpec& spec) {
  FSRef ref;
  return FSpMakeFSRef(spec, &ref) == noErr && FSRefIsSpecialFile(ref);
}

}  // namespace

bool PathNamesNoDocument(std::string_view posixPathOrFileUrl) {
  const std::string_view posix = PosixPathOfFileUrl(posixPathOrFileUrl);
  if (posix.empty() || posix.front() != '/') return false;
  FSSpec spec;
  return FSMakeFSSpec(0, 0, platform::ColonPathFromPosix(posix), &spec) == noErr &&
         NamesSpecialFile(spec);
}

OSErr ResolvePathInFolder(SInt16 volume, SInt32 folder, std::string_view text, FSSpec* spec) {
  if (!spec) return paramErr;
  FSSpec found;
  OSErr err = FSMakeFSSpec(volume, folder, text, &found);
  // Commands tell a missing folder from a missing item only by whether the
  // specification could be made; both are "nothing there" to a method.
  if (err == dirNFErr) return fnfErr;
  // Refused before any command opens, reads, deletes or replaces it, and not
  // offered as an item to be made either.
  if (err == noErr && NamesSpecialFile(found)) return fnfErr;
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
