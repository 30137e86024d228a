// What a restore left in a folder of a test's scratch folder. Header only:
// it is linked into the test programs alone.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "framework/system/FileTestFolder.h"

namespace restoretest {

// The items of `sub` in `folder` by name with their contents; the dated
// suffix a damaged segment kept aside gets is shown as " <when>", and a
// folder's content as "<folder>".
inline std::map<std::string, std::string> FolderWithDatedNames(const ScratchFolder& folder,
                                                               const std::string& sub) {
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Posix(sub))) {
    std::string name = entry.path().filename().string();
    const size_t dated = name.find(" 2");
    if (dated != std::string::npos)
      name = name.substr(0, dated) + " <when>" + name.substr(dated + 20);
    out[name] = entry.is_directory()
                    ? "<folder>"
                    : folder.ReadFile(sub + "/" + entry.path().filename().string());
  }
  return out;
}

}  // namespace restoretest
