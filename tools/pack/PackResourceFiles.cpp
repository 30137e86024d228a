/*
 * Moves pack resources between memory and resource files. Writing fills a temporary file beside
 * the target and renames it into place only after every resource was added and the file closed
 * without error, so a failed add leaves the target untouched. Adding and reading both act on the
 * current resource file, so a file has to be opened first.
 */
#include "tools/pack/PackResourceFiles.h"

#include <unistd.h>

#include "platform/Memory.h"
#include "platform/Resources.h"

namespace pack {

namespace {
// Packs four characters with the first in the high byte: "STR#" gives 0x53545223. The UInt8 casts
// keep a character above 0x7F from sign-extending into the other bytes.
constexpr ResType TypeOf(const char (&s)[5]) {
  return ResType(UInt32(UInt8(s[0])) << 24 | UInt32(UInt8(s[1])) << 16 | UInt32(UInt8(s[2])) << 8 |
                 UInt32(UInt8(s[3])));
}
}  // namespace

std::vector<ResType> PackResourceTypes() {
  return {TypeOf("STR#"), TypeOf("SYNT"), TypeOf("FON#"),
          TypeOf("w2mT"), TypeOf("COM#"), TypeOf("Q7K#")};
}

bool AddPackResources(const std::vector<Resource>& resources, std::string* error) {
  for (const Resource& r : resources) {
    if (Handle existing = Get1Resource(r.type, r.id)) {
      ReleaseResource(existing);
      *error = "resource id " + std::to_string(r.id) + " of the pack is defined twice";
      return false;
    }
    Handle h = nullptr;
    if (PtrToHand(r.data.data(), &h, Size(r.data.size())) != noErr) {
      *error = "out of memory";
      return false;
    }
    unsigned char name[256];
    // A Pascal string: the length byte plus at most 255 characters fills the buffer exactly, so a
    // longer name is cut.
    name[0] = UInt8(std::min<size_t>(r.name.size(), 255));
    r.name.copy(reinterpret_cast<char*>(name + 1), name[0]);
    AddResource(h, r.type, r.id, r.name.empty() ? nullptr : name);
    if (ResError() != noErr) {
      *error = "cannot add resource id " + std::to_string(r.id) + " (error " +
               std::to_string(ResError()) + ")";
      // Only a successful AddResource passes the handle to the resource file; until then it is
      // ours to free.
      DisposeHandle(h);
      return false;
    }
  }
  return true;
}

bool WriteResourceFile(const std::string& path, const std::vector<Resource>& resources,
                       std::string* error) {
  const std::string temp = path + ".tmp";
  unlink(temp.c_str());
  const OSErr err = platform::CreateResFileAtPath(temp);
  const SInt16 ref = err ? -1 : platform::OpenResFileAtPath(temp, fsRdWrPerm);
  if (ref < 0) {
    *error = "cannot create " + temp;
    return false;
  }
  const bool added = AddPackResources(resources, error);
  CloseResFile(ref);
  if (!added || ResError() != noErr || rename(temp.c_str(), path.c_str()) != 0) {
    // When adding failed, the more specific message from AddPackResources is kept.
    if (added) *error = "cannot write " + path;
    unlink(temp.c_str());
    return false;
  }
  return true;
}

bool ReadPackResources(const std::string& path, std::vector<Resource>* resources,
                       std::string* error) {
  const SInt16 ref = platform::OpenResFileAtPath(path, fsRdPerm);
  if (ref < 0) {
    *error = "cannot open " + path;
    return false;
  }
  for (ResType type : PackResourceTypes()) {
    const SInt16 count = Count1Resources(type);
    for (SInt16 i = 1; i <= count; ++i) {
      Handle h = Get1IndResource(type, i);
      if (!h) continue;
      Resource r;
      ResType t = 0;
      Str255 name;
      GetResInfo(h, &r.id, &t, name);
      r.type = type;
      r.name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
      // The bytes are copied out because closing the file releases its handles.
      r.data.assign(reinterpret_cast<const char*>(*h), size_t(GetHandleSize(h)));
      resources->push_back(std::move(r));
    }
  }
  CloseResFile(ref);
  return true;
}

}  // namespace pack
