// What a test compares of a database folder before and after a run of the
// server: each regular file's bytes and modification time, so that a file
// rewritten with the same bytes shows as well as one changed.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace apptest {

struct PictureFile {
  std::vector<char> bytes;
  timespec modified{};
};
using FolderPicture = std::map<std::string, PictureFile>;

inline FolderPicture PictureOfFolder(const std::string& folder) {
  FolderPicture files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    struct stat info {};
    if (stat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = {
        std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
        info.st_mtim};
  }
  return files;
}

// The files added, removed, changed (their bytes) or touched (their time
// only) between two pictures, each named; empty when none. With
// `bytesOnly`, times are not compared.
inline std::string FolderChanges(const FolderPicture& before, const FolderPicture& after,
                                 bool bytesOnly = false) {
  std::string changed;
  for (const auto& [name, file] : before) {
    const auto it = after.find(name);
    if (it == after.end()) {
      changed += " " + name + " (removed)";
    } else if (it->second.bytes != file.bytes) {
      changed += " " + name + " (changed: " + std::to_string(file.bytes.size()) + " -> " +
                 std::to_string(it->second.bytes.size()) + " bytes)";
    } else if (!bytesOnly && (it->second.modified.tv_sec != file.modified.tv_sec ||
                              it->second.modified.tv_nsec != file.modified.tv_nsec)) {
      changed += " " + name + " (touched)";
    }
  }
  for (const auto& [name, file] : after)
    if (!before.count(name)) changed += " " + name + " (added)";
  return changed;
}

}  // namespace apptest
