// Loading the components: the shared objects of the network components
// folder first, then the built-in one unless a loaded component serves its
// key. Only Linux shared objects load (the platform refuses anything else
// and logs why); a file that does not load, lacks the entry or fails to
// initialise is logged and left out.
#include <algorithm>
#include <string>
#include <vector>

#include "framework/system/VFolder.h"
#include "platform/CodeLibraries.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "server/clients/NetComponentHost.h"
#include "server/clients/NetComponentHostState.h"
#include "shell/AppFolders.h"

namespace server {

namespace {

constexpr OSType kNetComponentFileType = 0x4E435137;  // 'NCQ7'
constexpr SInt16 kNoComponentTextList = 213;

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The component files of the components folder, by name: a file whose type
// is 'NCQ7', or, where the file system keeps no types, one named "*.so".
std::vector<std::string> ComponentFilePaths() {
  std::vector<std::string> paths;
  auto folder = shell::GetAppFolder(shell::kAppFolderComponents, false);
  std::string posix;
  if (!folder || !folder->GetPosixPath(&posix)) return paths;
  FSIterator* it = nullptr;
  if (FSOpenIterator(FSRef{posix}, &it) != noErr) return paths;
  FSRef item;
  while (FSGetNextItem(it, &item) == noErr) {
    FSCatalogInfo info;
    if (FSGetCatalogInfo(item, &info) != noErr || info.isFolder) continue;
    if (info.fileType == kNetComponentFileType || EndsWith(item.posixPath, ".so"))
      paths.push_back(item.posixPath);
  }
  FSCloseIterator(it);
  std::sort(paths.begin(), paths.end());
  return paths;
}

void LoadComponentFile(const std::string& path) {
  void* library = platform::LoadCodeLibrary(path);
  if (library == nullptr) return;
  auto entry = reinterpret_cast<NetComponentEntryProc>(
      platform::FindCodeSymbol(library, kNetComponentEntrySymbol, true));
  OSErr err = kNetErrFailed;
  if (entry == nullptr)
    platform::Logf(platform::LogLevel::kWarning, "network component %s has no entry %s",
                   path.c_str(), kNetComponentEntrySymbol);
  else
    err = RegisterNetComponent(kNetComponentKind, entry, library, nullptr);
  if (err == noErr) return;
  if (entry != nullptr)
    platform::Logf(platform::LogLevel::kWarning, "network component %s not registered (error %d)",
                   path.c_str(), int(err));
  if (!platform::UnloadCodeLibrary(library))
    platform::Logf(platform::LogLevel::kWarning, "%s stays loaded", path.c_str());
}

}  // namespace

bool LoadNetComponents(NetComponentEntryProc builtIn) {
  NetComponentHostState& st = NetHost();
  if (st.loaded) return CountNetComponents() > 0;
  st.loaded = true;
  for (const std::string& path : ComponentFilePaths()) LoadComponentFile(path);
  if (builtIn != nullptr && FindNetComponentByKey(kNetBuiltInKey) == 0) {
    const OSErr err = RegisterNetComponent(kNetComponentKind, builtIn, nullptr, nullptr);
    if (err != noErr)
      platform::Logf(platform::LogLevel::kWarning,
                     "the built-in network component is not registered (error %d)", int(err));
  }
  if (CountNetComponents() == 0) {
    Str255 text;
    GetIndString(text, kNoComponentTextList, 1);
    platform::Log(platform::LogLevel::kError,
                  text[0] != 0 ? std::string(reinterpret_cast<const char*>(text + 1), text[0])
                               : std::string("no network component is registered"));
  }
  st.webComponent = FindNetComponentByKey(kNetBuiltInKey);
  return CountNetComponents() > 0;
}

}  // namespace server
