#include "platform/CodeLibraries.h"

#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/Endian.h"
#include "platform/Log.h"

namespace platform {

bool IsFolderPath(const std::string& posixPath) {
  struct stat info;
  return stat(posixPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string ResolvedCodePath(const std::string& posixPath) {
  char resolved[PATH_MAX];
  if (realpath(posixPath.c_str(), resolved) == nullptr) return {};
  return resolved;
}

namespace {

bool LiesWithin(const std::string& path, const std::string& folder) {
  if (path == folder) return true;
  const std::string prefix = folder == "/" ? folder : folder + "/";
  return path.compare(0, prefix.size(), prefix) == 0;
}

// One item of a trust check; recurses into folders when asked (depth-bounded,
// so a loop of folders cannot run away).
bool CheckTrustedItem(const std::string& path, const std::string& within, bool wholeTree, int depth,
                      std::string* why) {
  struct stat link;
  if (lstat(path.c_str(), &link) != 0) {
    *why = path + " cannot be looked at";
    return false;
  }
  std::string target = path;
  if (S_ISLNK(link.st_mode)) {
    target = ResolvedCodePath(path);
    if (target.empty() || !LiesWithin(target, within)) {
      *why = path + " is a symbolic link leading out of " + within;
      return false;
    }
  }
  struct stat info;
  if (stat(target.c_str(), &info) != 0) {
    *why = path + " cannot be looked at";
    return false;
  }
  if (info.st_uid != geteuid() && info.st_uid != 0) {
    *why = path + " belongs to another user";
    return false;
  }
  if ((info.st_mode & 0022) != 0) {
    *why = path + " may be written by group or others";
    return false;
  }
  if (!wholeTree || !S_ISDIR(info.st_mode)) return true;
  if (depth > 16) {
    *why = path + " is nested too deep";
    return false;
  }
  DIR* folder = opendir(target.c_str());
  if (folder == nullptr) {
    *why = path + " cannot be read";
    return false;
  }
  bool trusted = true;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!CheckTrustedItem(target + "/" + name, within, true, depth + 1, why)) {
      trusted = false;
      break;
    }
  }
  closedir(folder);
  return trusted;
}

}  // namespace

bool IsTrustedCodeItem(const std::string& posixPath, const std::string& within, bool wholeTree,
                       std::string* why) {
  std::string scratch;
  if (why == nullptr) why = &scratch;
  const std::string boundary = within.empty() ? ResolvedCodePath(posixPath) : within;
  if (boundary.empty()) {
    *why = posixPath + " does not exist";
    return false;
  }
  return CheckTrustedItem(posixPath, boundary, wholeTree, 0, why);
}

bool GetBundlePackageInfo(const std::string& bundlePosixPath, OSType* type, OSType* creator) {
  *type = 0;
  *creator = 0;
  std::string folder = bundlePosixPath;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!IsFolderPath(folder) || !IsFolderPath(folder + "/Contents")) return false;
  *type = 'BNDL';
  *creator = 0x3F3F3F3F;  // '????'
  if (std::FILE* f = std::fopen((folder + "/Contents/PkgInfo").c_str(), "rb")) {
    UInt8 info[8];
    if (std::fread(info, 1, sizeof info, f) == sizeof info) {
      *type = ReadBE32(info);
      *creator = ReadBE32(info + 4);
    }
    std::fclose(f);
  }
  return true;
}

std::string BundleExecutablePath(const std::string& bundlePosixPath) {
  if (!IsFolderPath(bundlePosixPath)) return {};
  std::string folder = bundlePosixPath;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::string name = folder.substr(folder.find_last_of('/') + 1);
  const std::string suffix = ".bundle";
  if (name.size() > suffix.size() &&
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name.resize(name.size() - suffix.size());
  return folder + "/Contents/Linux/" + name + ".so";
}

void* LoadCodeLibrary(const std::string& posixPath) {
  void* library = dlopen(posixPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    Logf(LogLevel::kWarning, "code library %s not loaded: %s", posixPath.c_str(),
         why ? why : "unknown reason");
  }
  return library;
}

bool UnloadCodeLibrary(void* library) { return library && dlclose(library) == 0; }

void* FindCodeSymbol(void* library, const char* name, bool codeOnly) {
  if (!library || !name) return nullptr;
  dlerror();
  void* address = dlsym(library, name);
  if (!address || !codeOnly) return address;
  // Only a symbol known to name data is refused: a function chosen at load
  // time (an indirect function) resolves to code the table may not name.
  Dl_info info;
  void* entry = nullptr;
  if (dladdr1(address, &info, &entry, RTLD_DL_SYMENT) == 0 || !entry || info.dli_saddr != address)
    return address;
  // The st_info byte has the same layout in 32- and 64-bit objects.
  const int type = ELF64_ST_TYPE(static_cast<const ElfW(Sym)*>(entry)->st_info);
  return type == STT_OBJECT || type == STT_TLS || type == STT_COMMON ? nullptr : address;
}

}  // namespace platform
