/*
 * Implements the part of the path family that works on stored text alone: taking names, parents
 * and extensions out of colon paths and converting a path to an 8-bit character set. Questions
 * about the disk go through the virtual CheckExists, which sets nothing here, so for a bare path
 * the other disk queries give neutral answers. The free functions at the end do the splitting and
 * need no object.
 */
#include "framework/system/VPath.h"

#include <cstring>
#include <vector>

#include "framework/core/VString.h"
#include "framework/core/VUniString.h"
#include "framework/system/VFolder.h"

VPath::VPath() = default;

VPath::VPath(const VPath& other) : VObject(), fStatus(other.fStatus), fPath(other.fPath) {
  // The extension is owned through a pointer, so the copy gets a string of its own.
  if (other.fExtension) fExtension = std::make_unique<std::string>(*other.fExtension);
}

VPath::VPath(const std::string& path) : fPath(path) {}

// No separator is added, so the folder's path must already end with ':'; "Disk:Folder:" and "a"
// give "Disk:Folder:a".
VPath::VPath(const VFolder& folder, const std::string& name) : fPath(folder.GetPath() + name) {}

VPath::~VPath() = default;

bool VPath::ExistsAsOtherKind() {
  CheckExists();
  return fStatus == kPathOtherKind;
}

void VPath::GetName(std::string* out) const { GetLastPathComponent(fPath, out); }

OSErr VPath::GetFSSpec(FSSpec* spec) const {
  *spec = FSSpec{};
  return fnfErr;
}

void VPath::GetPathText(char* buffer, SInt32 size, SInt32 charSet) const {
  if (!buffer || size <= 0) return;
  // Emptied first, so each early return below leaves an empty string.
  buffer[0] = '\0';
  std::string text;
  if (charSet == kCharSetUTF8) {
    text = fPath;
  } else if (charSet == kCharSetMacRoman || charSet == kCharSetWindowsLatin) {
    VText path;
    path.FromBlock(fPath.data(), 0, SInt32(fPath.size()), kCharSetUTF8, nullptr);
    // Room for every character and the converter's spare bytes, so nothing
    // is cut here and the length test below is the only limit.
    std::vector<char> converted(fPath.size() + 8);
    path.ToCString(converted.data(), SInt32(converted.size()), charSet);
    text = converted.data();
    // A character the set lacks comes out as another one: that text would
    // name another item, so it counts as a failure.
    VText back;
    back.FromBlock(text.data(), 0, SInt32(text.size()), charSet, nullptr);
    // A character of these two sets takes at most three bytes in UTF-8.
    std::vector<char> roundTrip(text.size() * 3 + 1);
    roundTrip.resize(
        size_t(back.ToBlock(roundTrip.data(), SInt32(roundTrip.size()), kCharSetUTF8)));
    if (std::string(roundTrip.begin(), roundTrip.end()) != fPath) return;
  } else {
    return;
  }
  // Equal sizes fail too, as the terminator needs a byte: ten bytes of text need a buffer of
  // eleven.
  if (text.size() >= size_t(size)) return;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
}

bool VPath::GetPosixPath(std::string* out) const {
  out->clear();
  return false;
}

UInt16 VPath::GetWriteBits() {
  CheckExists();
  return 0;
}

SInt32 VPath::GetStatus() {
  if (fStatus == kPathNotTested) CheckExists();
  return fStatus;
}

void VPath::GetExtension(std::string* out) const {
  out->clear();
  if (IsFolder()) return;
  // Scanning backwards and inserting after the leading "." keeps the
  // characters in their order: Disk:README gives ".README".
  size_t start = fPath.size();
  while (start > 0 && fPath[start - 1] != '.' && fPath[start - 1] != ':') --start;
  out->push_back('.');
  // The scan also stops at ':', so a dot in a folder's name is not taken for the extension:
  // "Disk:a.b:README" gives ".README", and "Disk:notes.txt" gives ".txt".
  out->append(fPath, start);
}

void VPath::SetExtensionField(const std::string& extension) {
  fExtension = std::make_unique<std::string>(extension);
}

void GetParentPathText(const std::string& path, std::string* out, SInt16 style) {
  char separator = style == kColonPathStyle ? ':' : style == kSlashPathStyle ? '/' : '\\';
  // Shorter texts would make size() - 2 below wrap round.
  if (path.size() < 2) {
    *out = path;
    return;
  }
  // Starting at the last character but one skips a final separator: "Disk:Folder:" gives "Disk",
  // without a colon, while "Disk:" finds none and stays whole.
  size_t at = path.rfind(separator, path.size() - 2);
  if (at == std::string::npos || at == 0) {
    *out = path;
    return;
  }
  *out = path.substr(0, at);
}

void GetLastPathComponent(const std::string& path, std::string* out) {
  std::string_view p(path);
  if (p.find(':') == std::string_view::npos) {
    *out = path;
    return;
  }
  // Makes "Disk:Folder:" answer "Folder" and not an empty name.
  if (!p.empty() && p.back() == ':') p.remove_suffix(1);
  size_t at = p.rfind(':');
  *out = std::string(at == std::string_view::npos ? p : p.substr(at + 1));
}

void GetFolderPartText(const std::string& path, std::string* out) {
  // A final ':' is not skipped here, so "Disk:Folder:" gives "Disk:Folder".
  size_t at = path.rfind(':');
  *out = at == std::string::npos ? std::string() : path.substr(0, at);
}
