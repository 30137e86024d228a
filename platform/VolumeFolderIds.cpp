// Why a table and not inode numbers folded into 32 bits: inodes are 64-bit
// on the file systems the server runs on, so a folded id could name two
// folders, and Linux cannot open a folder by its inode without privileges, so
// an id has to be looked up in a table anyway. A table entry holds the
// parent's id and the name rather than a whole path, so that renaming a folder
// leaves the ids of everything below it good.
#include "platform/VolumeFolderIds.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr SInt32 kFirstFolderID = 3;

struct FolderEntry {
  SInt16 vRefNum = 0;
  SInt32 parentID = 0;
  std::string name;  // the POSIX name inside the parent, as last seen
  UInt64 device = 0;
  UInt64 inode = 0;
};

struct FileIDState {
  // volumes[i] has the number -(i + 1).
  std::vector<std::string> volumes{std::string(platform::kStartupVolumeName)};
  // folders[i] has the id kFirstFolderID + i.
  std::vector<FolderEntry> folders;
  std::map<std::tuple<SInt16, UInt64, UInt64>, SInt32> byNode;
};

FileIDState& FileIDs() {
  static FileIDState state;
  return state;
}

std::string VolumeNameOf(const FSRef& ref) {
  const std::string colon = FSRefGetColonPath(ref);
  return colon.substr(0, colon.find(':'));
}

OSErr VolumeNumber(const std::string& name, SInt16* vRefNum) {
  std::vector<std::string>& volumes = FileIDs().volumes;
  auto it = std::find(volumes.begin(), volumes.end(), name);
  if (it == volumes.end()) {
    if (volumes.size() >= 32767) return nsvErr;
    it = volumes.insert(volumes.end(), name);
  }
  *vRefNum = SInt16(-SInt32(it - volumes.begin()) - 1);
  return noErr;
}

OSErr RootOf(const std::string& volumeName, FSRef* root) {
  return FSMakeRefFromColonPath(volumeName + ":", root);
}

std::string PosixNameOf(const FSRef& ref) {
  const size_t slash = ref.posixPath.rfind('/');
  return slash == std::string::npos ? ref.posixPath : ref.posixPath.substr(slash + 1);
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() != '/' ? folder + "/" + name : folder + name;
}

bool IsFolderNode(const std::string& path, const FolderEntry& entry) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && UInt64(st.st_dev) == entry.device &&
         UInt64(st.st_ino) == entry.inode;
}

// The name under which the entry's folder now stands in parent, when it was
// renamed there; empty when it is not there.
std::string FindRenamed(const std::string& parent, const FolderEntry& entry) {
  std::string found;
  DIR* dir = opendir(parent.c_str());
  if (!dir) return found;
  while (dirent* e = readdir(dir)) {
    if (UInt64(e->d_ino) != entry.inode) continue;
    const std::string name = e->d_name;
    if (name != "." && name != ".." && IsFolderNode(Join(parent, name), entry)) {
      found = name;
      break;
    }
  }
  closedir(dir);
  return found;
}

void SetSpecName(FSSpec* spec, const std::string& name) {
  const size_t length = std::min<size_t>(name.size(), 255);
  spec->name[0] = UInt8(length);
  std::memcpy(spec->name + 1, name.data(), length);
}

}  // namespace

OSErr FSGetVolumeRefNum(const FSRef& ref, SInt16* vRefNum) {
  *vRefNum = 0;
  return VolumeNumber(VolumeNameOf(ref), vRefNum);
}

OSErr FSGetVolumeRoot(SInt16 vRefNum, FSRef* root) {
  const std::vector<std::string>& volumes = FileIDs().volumes;
  const SInt32 index = vRefNum == 0 ? 0 : -SInt32(vRefNum) - 1;
  if (index < 0 || size_t(index) >= volumes.size()) return nsvErr;
  return RootOf(volumes[size_t(index)], root);
}

namespace {

// What FSMakeRefFromFolderID answers for one folder id, kept while a walk
// goes down a path so that each level checks its kept place from its
// parent's: the stats grow with the depth, not with its square.
struct FolderAnswer {
  SInt16 vRefNum = 0;
  SInt32 dirID = 0;
  OSErr err = dirNFErr;
  std::string path;
};

// FSMakeRefFromFolderID for a known entry. The parent's answer is taken from
// known when it is the one asked for; a path already statted (seen, seenStat)
// is not statted again.
OSErr ResolveFolder(SInt16 vRefNum, SInt32 dirID, const FolderAnswer* known,
                    const std::string* seen, const struct stat* seenStat, std::string* path) {
  FileIDState& ids = FileIDs();
  const FolderEntry entry = ids.folders[size_t(dirID - kFirstFolderID)];
  if (vRefNum != 0 && vRefNum != entry.vRefNum) return dirNFErr;
  std::string parentPath;
  if (known && known->vRefNum == entry.vRefNum && known->dirID == entry.parentID) {
    if (known->err != noErr) return dirNFErr;
    parentPath = known->path;
  } else {
    FSRef parent;
    if (FSMakeRefFromFolderID(entry.vRefNum, entry.parentID, &parent) != noErr) return dirNFErr;
    parentPath = std::move(parent.posixPath);
  }
  std::string candidate = Join(parentPath, entry.name);
  const bool found = seen && candidate == *seen
                         ? S_ISDIR(seenStat->st_mode) && UInt64(seenStat->st_dev) == entry.device &&
                               UInt64(seenStat->st_ino) == entry.inode
                         : IsFolderNode(candidate, entry);
  if (!found) {
    const std::string renamed = FindRenamed(parentPath, entry);
    if (renamed.empty()) return dirNFErr;
    ids.folders[size_t(dirID - kFirstFolderID)].name = renamed;
    candidate = Join(parentPath, renamed);
  }
  *path = std::move(candidate);
  return noErr;
}

// FSGetFolderID that also gives, in kept, what FSMakeRefFromFolderID answers
// for the id found.
OSErr FolderIDOf(const FSRef& folder, SInt16* vRefNum, SInt32* dirID, FolderAnswer* kept) {
  *vRefNum = 0;
  *dirID = 0;
  const std::string volume = VolumeNameOf(folder);
  SInt16 vol = 0;
  if (OSErr err = VolumeNumber(volume, &vol)) return err;
  struct stat st;
  if (stat(folder.posixPath.c_str(), &st) != 0) return platform::OSErrFromErrno(errno);
  if (!S_ISDIR(st.st_mode)) return dirNFErr;
  FSRef root, parent;
  if (RootOf(volume, &root) == noErr && root == folder) {
    *vRefNum = vol;
    *dirID = fsRtDirID;
    // The volume's root, just seen to be a folder.
    if (kept) *kept = FolderAnswer{vol, fsRtDirID, noErr, root.posixPath};
    return noErr;
  }
  if (FSGetParentRef(folder, &parent) != noErr) return dirNFErr;
  SInt16 parentVolume = 0;
  SInt32 parentID = 0;
  FolderAnswer parentKept;
  if (OSErr err = FolderIDOf(parent, &parentVolume, &parentID, &parentKept)) return err;
  FileIDState& ids = FileIDs();
  const auto key = std::make_tuple(vol, UInt64(st.st_dev), UInt64(st.st_ino));
  auto it = ids.byNode.find(key);
  SInt32 id = 0;
  std::string keptPath;
  OSErr keptErr = noErr;
  if (it != ids.byNode.end()) {
    // Known. Its place is renewed only when the one kept no longer finds it
    // (it was moved): a path through a link must not replace the real one.
    id = it->second;
    keptErr = ResolveFolder(vol, id, &parentKept, &folder.posixPath, &st, &keptPath);
    if (keptErr != noErr) {
      FolderEntry& entry = ids.folders[size_t(id - kFirstFolderID)];
      entry.parentID = parentID;
      entry.name = PosixNameOf(folder);
      if (kept) keptErr = ResolveFolder(vol, id, &parentKept, &folder.posixPath, &st, &keptPath);
    }
  } else {
    id = kFirstFolderID + SInt32(ids.folders.size());
    ids.folders.push_back(
        FolderEntry{vol, parentID, PosixNameOf(folder), UInt64(st.st_dev), UInt64(st.st_ino)});
    ids.byNode.emplace(key, id);
    if (kept) keptErr = ResolveFolder(vol, id, &parentKept, &folder.posixPath, &st, &keptPath);
  }
  if (kept) *kept = FolderAnswer{vol, id, keptErr, std::move(keptPath)};
  *vRefNum = vol;
  *dirID = id;
  return noErr;
}

}  // namespace

OSErr FSGetFolderID(const FSRef& folder, SInt16* vRefNum, SInt32* dirID) {
  return FolderIDOf(folder, vRefNum, dirID, nullptr);
}

OSErr FSMakeRefFromFolderID(SInt16 vRefNum, SInt32 dirID, FSRef* folder) {
  if (vRefNum == 0 && dirID == 0) return FSMakeRefFromColonPath(":", folder);
  if (dirID == fsRtDirID || dirID == 0) {
    FSRef root;
    if (OSErr err = FSGetVolumeRoot(vRefNum, &root)) return err;
    bool isFolder = false;
    if (FSRefExists(root, &isFolder) != noErr || !isFolder) return nsvErr;
    *folder = root;
    return noErr;
  }
  const FileIDState& ids = FileIDs();
  if (dirID < kFirstFolderID || size_t(dirID - kFirstFolderID) >= ids.folders.size())
    return dirNFErr;
  std::string path;
  if (OSErr err = ResolveFolder(vRefNum, dirID, nullptr, nullptr, nullptr, &path)) return err;
  folder->posixPath = std::move(path);
  return noErr;
}

OSErr FSGetFSSpec(const FSRef& ref, FSSpec* spec) {
  *spec = FSSpec{};
  const std::string volume = VolumeNameOf(ref);
  FSRef root, parent;
  if (RootOf(volume, &root) == noErr && root == ref) {
    if (OSErr err = VolumeNumber(volume, &spec->vRefNum)) return err;
    spec->parID = fsRtParID;
    SetSpecName(spec, volume);
    return FSRefExists(ref) == noErr ? noErr : nsvErr;
  }
  if (FSGetParentRef(ref, &parent) != noErr) return dirNFErr;
  SInt16 vol = 0;
  SInt32 parentID = 0;
  if (FSGetFolderID(parent, &vol, &parentID) != noErr) return dirNFErr;
  spec->vRefNum = vol;
  spec->parID = parentID;
  SetSpecName(spec, FSRefGetName(ref));
  return FSRefExists(ref) == noErr ? noErr : fnfErr;
}

OSErr FSMakeFSSpec(SInt16 vRefNum, SInt32 dirID, std::string_view name, FSSpec* spec) {
  *spec = FSSpec{};
  FSRef ref;
  const bool fullPath = !name.empty() && name[0] != ':' && name.find(':') != std::string_view::npos;
  if (fullPath || (vRefNum == 0 && dirID == 0 && !name.empty())) {
    if (OSErr err = FSMakeRefFromColonPath(name, &ref)) return err;
    return FSGetFSSpec(ref, spec);
  }
  if (OSErr err = FSMakeRefFromFolderID(vRefNum, dirID, &ref)) return err;
  std::string_view rest = name;
  if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
  if (!rest.empty() && rest.back() == ':') rest.remove_suffix(1);
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string_view component = rest.substr(0, colon);
    FSRef child;
    if (OSErr err = FSMakeChildRef(ref, component, &child)) return err;
    ref = child;
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (colon != std::string_view::npos && rest.empty()) return bdNamErr;
  }
  return FSGetFSSpec(ref, spec);
}

OSErr FSpMakeFSRef(const FSSpec& spec, FSRef* ref) {
  const std::string name(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
  if (spec.parID == fsRtParID) {
    FSRef root;
    if (OSErr err = FSGetVolumeRoot(spec.vRefNum, &root)) return err;
    if (name != VolumeNameOf(root)) return nsvErr;
    *ref = root;
    return FSRefExists(root) == noErr ? noErr : nsvErr;
  }
  FSRef folder, child;
  if (OSErr err = FSMakeRefFromFolderID(spec.vRefNum, spec.parID, &folder)) return err;
  if (name.empty()) {
    *ref = folder;
    return noErr;
  }
  if (OSErr err = FSMakeChildRef(folder, name, &child)) return err;
  *ref = child;
  return FSRefExists(child) == noErr ? noErr : fnfErr;
}

void platform::sim::ResetFileIDs() { FileIDs() = FileIDState{}; }
