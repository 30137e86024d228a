#include "platform/SerialPorts.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

namespace platform {
namespace {

std::string gSysfsRoot;

std::string SysfsRoot() { return gSysfsRoot.empty() ? std::string("/sys") : gSysfsRoot; }

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The serial core's port type; absent (no such attribute) counts as a port.
bool HasAbsentUart(const std::string& entry) {
  std::ifstream in(entry + "/type");
  long type = -1;
  return in && (in >> type) && type == 0;
}

}  // namespace

bool ListSerialDevices(std::vector<std::string>* devicePaths) {
  if (!devicePaths) return false;
  devicePaths->clear();
  const std::string classDir = SysfsRoot() + "/class/tty";
  DIR* dir = opendir(classDir.c_str());
  if (!dir) return false;
  std::vector<std::string> names;
  while (const dirent* d = readdir(dir)) {
    const std::string name = d->d_name;
    if (name == "." || name == ".." || name.find('/') != std::string::npos) continue;
    const std::string entry = classDir + "/" + name;
    if (!Exists(entry + "/device") || HasAbsentUart(entry)) continue;
    names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) devicePaths->push_back("/dev/" + name);
  return true;
}

namespace sim {
void SetSysfsRoot(const std::string& root) { gSysfsRoot = root; }
}  // namespace sim

}  // namespace platform
