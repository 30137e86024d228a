/*
 * Prepares the preferences file in a fixed order: folder, file, Finder type and creator,
 * permission mode, and last the path handed to SetPreferencesFilePath. Any failing step returns
 * its error at once, so the path is published only for a file that passed them all.
 */
#include "shell/ApplicationFiles.h"

#include <cstring>

#include "framework/system/ApplicationPreferencesFile.h"
#include "platform/Files.h"
#include "platform/Resources.h"
#include "shell/ApplicationGlobals.h"

namespace {
constexpr SInt16 kAppFileNamesList = 2;
constexpr SInt16 kAppPreferencesFileItem = 1;
constexpr UInt16 kAppFileOwnerOnlyMode = 0600;
constexpr int kAppFileLongestNameWithExtension = 251;
}  // namespace

void AppendFileExtension(StringPtr name, const char* extension) {
  if (!name || !extension) return;
  const size_t length = std::strlen(extension);
  // The 1 is for the dot: 247 + 1 + 3 = 251 still fits, while 248 leaves the name unchanged.
  if (name[0] + 1 + length > size_t(kAppFileLongestNameWithExtension)) return;
  name[name[0] + 1] = '.';
  std::memcpy(name + name[0] + 2, extension, length);
  // The length byte changes last because the two writes above use the old length to find their
  // place.
  name[0] = UInt8(name[0] + 1 + length);
}

OSErr MakeFileWritableByAll(const std::string& posixPath) {
  return FSSetPermissionMode(FSRef{posixPath}, kAppFileOwnerOnlyMode);
}

std::string PreferencesFileName() {
  Str255 name;
  GetIndString(name, kAppFileNamesList, kAppPreferencesFileItem);
  if (name[0] == 0) return "Q7 Server Preferences";
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

OSErr SetUpPreferencesFile(const std::string& folder) {
  const FSRef folderRef{folder};
  bool isFolder = false;
  if (FSRefExists(folderRef, &isFolder) != noErr) {
    if (const OSErr err = FSCreateFolderPath(folderRef); err != noErr) return err;
  }
  const std::string path = folder + "/" + PreferencesFileName();
  const FSRef file{path};
  if (FSRefExists(file) != noErr) {
    if (const OSErr err = platform::CreateResFileAtPath(path); err != noErr) return err;
    if (const OSErr err = FSSetFinderInfo(file, 'pref', shell::kApplicationCreator, 0);
        err != noErr)
      return err;
  }
  // Runs for an existing file too, so one whose mode was loosened is brought back to 0600.
  if (const OSErr err = MakeFileWritableByAll(path); err != noErr) return err;
  SetPreferencesFilePath(path);
  return noErr;
}
