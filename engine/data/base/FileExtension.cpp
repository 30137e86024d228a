/*
 * Names a companion file by swapping a short extension, and places it in the same folder.
 */
#include "engine/data/base/FileExtension.h"

std::string DropShortExtension(const std::string& name) {
  const size_t n = name.size();
  // Four steps cover the dot and three characters: "Base.Q7B" is cut at back = 4, while the dot of
  // "Base.data" lies at 5.
  for (size_t back = 1; back <= 4 && back <= n; ++back) {
    const char c = name[n - back];
    if (c == ':' || c == '/') break;
    if (c == '.') return name.substr(0, n - back);
  }
  return name;
}

std::string ReplaceNameExtension(const std::string& name, const std::string& extension) {
  return DropShortExtension(name) + "." + extension;
}

OSErr ReplaceFileExtension(const FSRef& file, const std::string& extension, FSRef* out) {
  FSRef folder;
  if (const OSErr err = FSGetParentRef(file, &folder)) return err;
  return FSMakeChildRef(folder, ReplaceNameExtension(FSRefGetName(file), extension), out);
}
