/*
 * Turns colon paths into "./" entry names with slashes, and such names back into relative colon
 * paths. The makers differ in what they keep of the path: the part below a base, a listed folder's
 * name plus the part below it, or, failing those, the last component alone. The way back accepts
 * only names whose parts all stay below the folder.
 */
#include "backup/archive/ArchiveEntryNames.h"

#include <algorithm>
#include <cctype>

#include "framework/system/VPath.h"

namespace archive {

namespace {

// Every ":" of a colon path turned into the archive's "/".
std::string SlashedPath(std::string path) {
  std::replace(path.begin(), path.end(), ':', '/');
  return path;
}

// The folder's own name: the last component of a path ending with ":".
std::string FolderOwnName(const std::string& folder) {
  std::string name;
  GetLastPathComponent(folder, &name);
  return name;
}

}  // namespace

// Compares without regard to case, byte by byte. An empty prefix matches nothing, so an empty base
// path leads to the fallback name. The match ignores component borders: a folder prefix needs its
// closing ":".
bool PathBeginsWith(const std::string& text, const std::string& prefix) {
  if (prefix.empty() || text.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

std::string MakeFlatEntryName(const std::string& path) {
  std::string last;
  GetLastPathComponent(path, &last);
  return "./" + SlashedPath(last);
}

std::string MakeNamedEntryName(const std::string& path, const std::string& basePath,
                               const std::string& marker) {
  // With base "Disk:Work:", "disk:work:a:b.txt" gives "./a/b.txt", and marker "X" makes it
  // "./a/b.txt::X::".
  std::string name = PathBeginsWith(path, basePath)
                         ? "./" + SlashedPath(path.substr(basePath.size()))
                         : MakeFlatEntryName(path);
  if (!marker.empty()) name += "::" + marker + "::";
  return name;
}

std::string MakeListedEntryName(const std::string& path, const std::string& basePath,
                                const std::vector<std::string>& folders) {
  if (PathBeginsWith(path, basePath)) return "./" + SlashedPath(path.substr(basePath.size()));
  // The last listed folder that matches wins.
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
    if (!PathBeginsWith(path, *folder)) continue;
    return "./" + SlashedPath(FolderOwnName(*folder) + ":" + path.substr(folder->size()));
  }
  return MakeFlatEntryName(path);
}

bool SplitEntryName(const std::string& name, std::string* relative, bool* marked) {
  relative->clear();
  *marked = false;
  if (name.size() < 3 || name.compare(0, 2, "./") != 0) return false;
  std::string rest = name.substr(2);
  const size_t marker = rest.find("::");
  if (marker != std::string::npos) rest.resize(marker);
  if (rest.empty()) return false;
  size_t start = 0;
  while (true) {
    const size_t slash = rest.find('/', start);
    const std::string part = rest.substr(start, slash == std::string::npos ? slash : slash - start);
    // The explicit length 2 keeps the NUL in the search set. A colon is refused because it would
    // become an extra separator below.
    if (part.empty() || part == "." || part == ".." ||
        part.find_first_of(std::string(":\0", 2)) != std::string::npos)
      return false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::replace(rest.begin(), rest.end(), '/', ':');
  *relative = rest;
  *marked = marker != std::string::npos;
  return true;
}

}  // namespace archive
