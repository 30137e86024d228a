// Folder walks go through VFileIterator, the one way the program lists
// folders. Deleting contents never resolves aliases (a link is removed as
// itself), and listing remembers every folder it entered by (volume, node)
// so a link back to an ancestor cannot make it recurse without end. Listing
// yields to the other processes after every item (when the framework runs).
#include "framework/system/VFolder.h"

#include <set>
#include <utility>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VEngine.h"
#include "framework/system/VFile.h"
#include "framework/system/VFileIterator.h"

VFolder::VFolder() { LinkPlatformFolder(); }

VFolder::VFolder(const VFolder& other) : VPath(other) {
  // The platform part is copied before the link is made, so the copy ends up with itself as owner,
  // whatever CopyFrom carried over.
  fPlatform.CopyFrom(other.fPlatform);
  LinkPlatformFolder();
  EnsureTrailingColon();
}

VFolder::VFolder(const std::string& colonPath) : VPath(colonPath) {
  LinkPlatformFolder();
  EnsureTrailingColon();
  // The platform side gets the path only after the colon is added, so both hold the same text.
  fPlatform.SetPath(fPath);
}

VFolder::VFolder(const FSRef& ref) {
  LinkPlatformFolder();
  fPlatform.SetFSRef(ref);
  fPlatform.GetHFSPath(&fPath);
  EnsureTrailingColon();
}

VFolder::VFolder(const FSSpec& spec) {
  LinkPlatformFolder();
  IgnoreError(fPlatform.SetFSSpec(spec), "answers 0 in every case");
  fPlatform.GetHFSPath(&fPath);
  // An empty path means nothing was found. Adding a colon would turn it into ":", which looks like
  // a path.
  if (!fPath.empty()) EnsureTrailingColon();
}

VFolder::VFolder(SInt16 vRefNum, SInt32 dirID, ConstStr255Param name) {
  LinkPlatformFolder();
  IgnoreError(fPlatform.SetFromVolumeDirName(vRefNum, dirID, name),
              "a folder that cannot be found designates nothing and tests missing");
  fPlatform.GetHFSPath(&fPath);
  if (!fPath.empty()) EnsureTrailingColon();
}

VFolder::VFolder(SInt32 kind) {
  LinkPlatformFolder();
  fPlatform.FindSystemFolder(kind);
  fPlatform.GetHFSPath(&fPath);
  if (!fPath.empty()) EnsureTrailingColon();
}

VFolder::~VFolder() { delete fOwned; }

// The parent's stored path ends with a colon, so plain joining is enough: "Disk:A:" and "B" give
// "Disk:A:B", and the constructor closes it.
VFolder* VFolder::NewSubFolder(const VFolder& parent, const std::string& name) {
  return new VFolder(parent.GetPath() + name);
}

void VFolder::LinkPlatformFolder() {
  fPlatform.SetOwner(this);
  fOwned = nullptr;
}

void VFolder::EnsureTrailingColon() {
  if (fPath.empty() || fPath.back() != ':') fPath += ':';
}

// Asks the disk only while the status is untested and answers from the remembered status after
// that. Code that needs the present state must set kPathNotTested first, as the delete methods do.
bool VFolder::CheckExists() {
  if (fStatus == kPathNotTested) {
    bool isFolder = false;
    if (!fPlatform.Exists(&isFolder))
      fStatus = kPathMissing;
    else
      fStatus = isFolder ? kPathPresent : kPathOtherKind;
  }
  return fStatus >= kPathPresent;
}

void VFolder::GetName(std::string* out) const { fPlatform.GetName(out); }

void VFolder::GetFullPath(std::string* out) const {
  // The stored path stands in when the platform side cannot compute one, for example for a folder
  // that does not exist.
  if (!fPlatform.GetHFSPath(out)) *out = fPath;
  if (!out->empty() && out->back() != ':') *out += ':';
}

VFolder* VFolder::NewParentFolder() const { return fPlatform.NewParentFolder(); }

OSErr VFolder::GetFSSpec(FSSpec* spec) const { return fPlatform.GetFSSpec(spec); }

bool VFolder::GetPosixPath(std::string* out) const { return fPlatform.GetPosixPath(out); }

FrameworkFileError VFolder::MakeWritable() { return fPlatform.SetMode(0222, true); }

UInt16 VFolder::GetWriteBits() {
  // Starting from 0 means that a mode that could not be read counts as no write bits.
  UInt16 mode = 0;
  fPlatform.GetMode(&mode);
  return mode & 0222;
}

void VFolder::SetPath(const std::string& colonPath) {
  fPath = colonPath;
  EnsureTrailingColon();
  // The remembered status belongs to the old path and must not answer for the new one.
  fStatus = kPathNotTested;
  fPlatform.SetPath(fPath);
}

// With replace, a folder goes with all it holds and any other item is deleted as a single one. The
// first failing delete ends the call before anything is created, though part of the old contents
// may be gone by then.
FrameworkFileError VFolder::Create(bool replace) {
  bool isFolder = false;
  if (fPlatform.Exists(&isFolder)) {
    if (!replace) return kFileExistsErr;
    FrameworkFileError err = isFolder ? DeleteAll(false) : fPlatform.Delete();
    if (err != kFileNoError) return err;
    // The platform side is set from the path again, because the item it stood for has just been
    // deleted.
    fPlatform.SetPath(fPath);
  }
  FrameworkFileError err = fPlatform.Create();
  // After a failed create the state on the disk is unknown, so the next CheckExists has to look.
  fStatus = err == kFileNoError ? kPathPresent : kPathNotTested;
  return err;
}

FrameworkFileError VFolder::DeleteEmpty() {
  FrameworkFileError err = fPlatform.Delete();
  if (err == kFileNoError) fStatus = kPathMissing;
  return err;
}

// Stops at the first item that cannot be deleted and returns its error; what was deleted before it
// stays deleted. Without recursive, a subfolder that still holds something is such an item, since
// DeleteEmpty is tried on it directly.
FrameworkFileError VFolder::DeleteContents(bool recursive) {
  fStatus = kPathNotTested;
  if (!CheckExists()) return kFileNotFoundErr;
  // Invisible items are included, because one left behind would keep the folder from being deleted
  // as empty.
  VFileIterator it(*this, kIterateFolders | kIterateFiles | kIterateInvisible, 0);
  for (VPath* item = it.First(); item; item = it.Next()) {
    FrameworkFileError err;
    if (item->IsFolder()) {
      // The casts here rest on IsFolder alone, which tells the two kinds of item apart.
      auto* folder = static_cast<VFolder*>(item);
      err = recursive ? folder->DeleteContents(true) : FrameworkFileError(kFileNoError);
      if (err == kFileNoError) err = folder->DeleteEmpty();
    } else {
      err = static_cast<VFile*>(item)->Delete();
    }
    // The walk hands over each item, so it is freed before the error check can leave the loop.
    delete item;
    if (err != kFileNoError) return err;
  }
  return kFileNoError;
}

FrameworkFileError VFolder::DeleteAll(bool contentsOnly) {
  fStatus = kPathNotTested;
  if (!CheckExists()) return kFileNotFoundErr;
  FrameworkFileError err = DeleteContents(true);
  if (err != kFileNoError || contentsOnly) return err;
  return DeleteEmpty();
}

// Works through the path one colon at a time: "Disk:A:B" is closed to "Disk:A:B:" and gives
// "Disk", "Disk:A" and "Disk:A:B". The caller owns the returned folder, which is the last one. On
// failure the folders already made stay on the disk, and an empty path gives null.
VFolder* VFolder::CreatePath(const std::string& path) {
  std::string full = path;
  if (full.empty() || full.back() != ':') full += ':';
  VFolder* folder = nullptr;
  for (size_t colon = full.find(':'); colon != std::string::npos;
       colon = full.find(':', colon + 1)) {
    if (colon == 0) continue;  // the leading ':' of a relative path
    // Only the deepest folder is returned, so the one before it is freed at each step.
    delete folder;
    folder = new VFolder(full.substr(0, colon));
    if (folder->CheckExists()) continue;
    if (folder->GetStatus() == kPathOtherKind || folder->Create(false) != kFileNoError) {
      delete folder;
      return nullptr;
    }
  }
  return folder;
}

namespace {

using NodeKey = std::pair<UInt64, UInt64>;

// Volume and node go together because a node number is unique only within its own volume.
bool NodeOf(const VFolder& folder, NodeKey* key) {
  FSRef ref;
  FSCatalogInfo info;
  if (!folder.GetPlatformFolder().GetFSRef(&ref) || FSGetCatalogInfo(ref, &info) != noErr)
    return false;
  *key = {info.volumeID, info.nodeID};
  return true;
}

void ListInto(VFolder& folder, bool recursive, std::set<NodeKey>& visited,
              std::vector<std::string>* out) {
  NodeKey key;
  // The starting folder is recorded too, so a link back to it ends here. A folder whose key cannot
  // be read is listed without being recorded.
  if (NodeOf(folder, &key) && !visited.insert(key).second) return;
  VFileIterator it(folder,
                   kIterateFolders | kIterateFiles | kIterateInvisible | kIterateResolveAliases, 0);
  for (VPath* item = it.First(); item; item = it.Next()) {
    if (item->IsFolder()) {
      if (recursive) {
        std::vector<std::string> sub;
        ListInto(*static_cast<VFolder*>(item), true, visited, &sub);
        // Each level turns the order round once: a subfolder's x, y arrives as y, x in its parent
        // and as x, y again one level further up.
        out->insert(out->end(), sub.rbegin(), sub.rend());
      }
    } else {
      std::string full;
      item->GetFullPath(&full);
      out->push_back(full);
    }
    delete item;
    // A walk over a large tree must not hold the other processes back.
    if (Framework().engine) Framework().engine->Yield(1);
  }
}

}  // namespace

std::vector<std::string> VFolder::ListFilePaths(bool recursive, const std::string* path) {
  std::string text = path ? *path : fPath;
  // One closing separator of any path style is taken off before the colon is added, so "Disk:A",
  // "Disk:A:" and "Disk:A/" name the same folder.
  if (!text.empty() && (text.back() == '/' || text.back() == ':' || text.back() == '\\'))
    text.pop_back();
  VFolder folder(text + ":");
  // The set lives for one listing and is shared by all its levels; a second call starts afresh.
  std::set<NodeKey> visited;
  std::vector<std::string> out;
  ListInto(folder, recursive, visited, &out);
  return out;
}

FrameworkFileError VFolder::GetVolumeSizes(SInt64* freeBytes, SInt64* totalBytes) {
  // Both results are cleared first, so they read 0 if the folder cannot be found.
  if (freeBytes) *freeBytes = 0;
  if (totalBytes) *totalBytes = 0;
  FSRef ref;
  if (!fPlatform.GetFSRef(&ref)) return MapOSErrToFileError(fnfErr, nullptr);
  return MapOSErrToFileError(FSGetVolumeSizes(ref, freeBytes, totalBytes), nullptr);
}
