/*
 * Finds the folders that hold extra resource files and opens those files read-only. The file
 * opened last is searched first, so extension files are opened from the last name to the first and
 * end up above the application's own resources. The references go into the application globals:
 * applicationResFile moves to the last extension opened, while companionResFile is kept apart and
 * leaves the current file unchanged. A folder setting takes effect at the next open, since the
 * folders are looked up at each call.
 */
#include "shell/ExtensionResFiles.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "framework/system/ApplicationPreferencesFile.h"
#include "platform/Resources.h"
#include "platform/SystemInfo.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationGlobals.h"

namespace shell {
namespace {

constexpr const char* kExtensionsFolderName = "Q7 Extensions";
constexpr const char* kExecutableName = "q7server";
constexpr SInt16 kNamesListId = 2;
constexpr SInt16 kCompanionNameItem = 2;
constexpr const char* kCompanionExtension = "rsr";

// Overrides the usual place while it holds a value; SetExtensionsFolder with an empty path clears
// it.
std::optional<FSRef> gExtensionsFolder;

// Lowers just the name, so the suffix constant must be in lower case. For A.QXR the comparison
// starts at index 5 - 4 = 1. The UInt8 cast keeps bytes above 127 from reaching tolower as
// negative values.
bool HasExtensionSuffix(const std::string& name) {
  const std::string suffix = kExtensionResFileSuffix;
  if (name.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(UInt8(name[name.size() - suffix.size() + i])) != suffix[i]) return false;
  return true;
}

SInt16 OpenReadOnly(const FSRef& file) {
  SInt16 ref = -1;
  if (FSRefExists(file) != noErr) return -1;
  if (FSOpenResourceFile(file, fsRdPerm, &ref) != noErr) return -1;
  return ref;
}

}  // namespace

FSRef ApplicationFolder() {
  const FSRef folder = AppFolderPlace(kAppFolderExecutable);
  return folder.posixPath.empty() ? FSRef{"."} : folder;
}

FSRef ExtensionsFolder() {
  if (gExtensionsFolder) return *gExtensionsFolder;
  const FSRef folder = AppFolderPlace(kAppFolderExtensions);
  if (!folder.posixPath.empty()) return folder;
  FSRef fallback;
  IgnoreError(
      FSMakeChildRef(ApplicationFolder(), kExtensionsFolderName, &fallback),
      "a name that cannot be made leaves a folder that is never found, as when it is missing");
  return fallback;
}

// The application folder is where the executable lies: setting it stands the
// executable there, so every folder of the program tree follows.
void SetApplicationFolder(const FSRef& folder) {
  CurrentAppFolderPlaces().executablePath = folder.posixPath + "/" + kExecutableName;
}
void SetExtensionsFolder(const FSRef& folder) {
  if (folder.posixPath.empty())
    gExtensionsFolder.reset();
  else
    gExtensionsFolder = folder;
}

SInt16 OpenExtensionResFiles() {
  ApplicationGlobals& app = AppGlobals();
  const FSRef folder = ExtensionsFolder();
  bool isFolder = false;
  std::vector<std::pair<std::string, FSRef>> files;
  if (FSRefExists(folder, &isFolder) == noErr && isFolder) {
    FSRef item;
    // Items count from 1, and the first error, normally the end of the folder, ends the walk.
    for (SInt32 index = 1; FSGetFolderItem(folder, index, &item) == noErr; ++index) {
      FSCatalogInfo info;
      if (FSGetCatalogInfo(item, &info) != noErr || info.isFolder) continue;
      const std::string name = FSRefGetName(item);
      if (info.fileType == kExtensionResFileType || HasExtensionSuffix(name))
        files.emplace_back(name, item);
    }
  }
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  SInt16 opened = 0;
  // With A, B and C this opens C, B, A, so A is on top and searched first. A file that fails to
  // open is passed over, and applicationResFile keeps the last good reference.
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    const SInt16 ref = OpenReadOnly(it->second);
    if (ref <= 0) continue;
    app.applicationResFile = ref;
    ++opened;
  }
  app.extensionResFileCount = SInt16(app.extensionResFileCount + opened);
  if (app.applicationResFile > 0) UseResFile(app.applicationResFile);
  return opened;
}

SInt16 OpenCompanionResourceFile() {
  ApplicationGlobals& app = AppGlobals();
  app.companionResFile = -1;
  Str255 base;
  GetIndString(base, kNamesListId, kCompanionNameItem);
  // A length of 251 plus the four characters of .rsr makes 255, the most a Pascal string holds. An
  // empty name also ends here, with companionResFile already -1.
  if (base[0] == 0 || base[0] > 251) return -1;
  const std::string name =
      std::string(reinterpret_cast<const char*>(base + 1), base[0]) + "." + kCompanionExtension;

  std::vector<FSRef> folders{ExtensionsFolder()};
  if (!PreferencesFilePath().empty()) {
    FSRef prefsFolder;
    if (FSGetParentRef(FSRef{PreferencesFilePath()}, &prefsFolder) == noErr)
      folders.push_back(prefsFolder);
  }
  folders.push_back(ApplicationFolder());
  const SInt16 saved = CurResFile();
  for (const FSRef& folder : folders) {
    FSRef file;
    if (FSMakeChildRef(folder, name, &file) != noErr) continue;
    const SInt16 ref = OpenReadOnly(file);
    if (ref > 0) {
      app.companionResFile = ref;
      break;
    }
  }
  // The companion is searched only where it is asked for by reference; the
  // current file stays what it was.
  if (saved > 0) UseResFile(saved);
  return app.companionResFile;
}

void CloseCompanionResourceFile() {
  ApplicationGlobals& app = AppGlobals();
  if (app.companionResFile > 0) CloseResFile(app.companionResFile);
  // Back to -1 so that a second call closes nothing.
  app.companionResFile = -1;
}

}  // namespace shell
