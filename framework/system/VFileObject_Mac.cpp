// The FSRef of this platform is a path, so "has reference" is kept only while
// an item is really there; the pending form names the place of an item that
// is not (yet): its parent folder, which must exist, and its name.
#include "framework/system/VFileObject_Mac.h"

#include <cstdlib>

#include "framework/core/VDate.h"
#include "framework/core/VHour.h"
#include "framework/system/PathConversions.h"
#include "framework/system/VFile.h"
#include "framework/system/VFolder.h"

namespace {

// Set by SetSystemFolders and read by FindSystemFolder, which turns to the environment for
// whichever of the two is empty.
std::string gDocumentsFolder;
std::string gScratchFolder;

// False for a plain file as well as for a missing item, so callers can rely on a folder really
// being there.
bool IsFolderRef(const FSRef& ref) {
  bool isFolder = false;
  return FSRefExists(ref, &isFolder) == noErr && isFolder;
}

}  // namespace

void platform::sim::SetSystemFolders(const std::string& documentsPosix,
                                     const std::string& scratchPosix) {
  gDocumentsFolder = documentsPosix;
  gScratchFolder = scratchPosix;
}

VFileObject_Mac::VFileObject_Mac() = default;
VFileObject_Mac::~VFileObject_Mac() = default;

void VFileObject_Mac::ClearPending() {
  fPendingName.reset();
  fPendingParent.reset();
}

// Keeps the place of an item that is gone: its parent folder and its name. For a deleted
// "Base.Q7D" that is the folder it lay in and "Base.Q7D", enough for Create to make it again. When
// the parent is gone too, the object ends with neither form and the answer is false.
bool VFileObject_Mac::MakePendingFrom(const FSRef& ref) {
  ClearPending();
  fHasRef = false;
  FSRef parent;
  if (FSGetParentRef(ref, &parent) != noErr || !IsFolderRef(parent)) return false;
  fPendingParent = std::make_unique<VFolder>(parent);
  fPendingName = std::make_unique<std::string>(FSRefGetName(ref));
  return true;
}

// Tries the path as an existing item first, then as a free name inside an existing folder. Both
// answer noErr, so success does not mean that the item exists. When neither fits, the object is
// left empty and -3 is returned.
OSErr VFileObject_Mac::SetPath(const std::string& colonPath) {
  ClearPending();
  fHasRef = false;
  FSRef ref;
  if (FSMakeRefFromColonPath(colonPath, &ref) == noErr) {
    fRef = ref;
    if (FSRefExists(ref) == noErr) {
      fHasRef = true;
      return noErr;
    }
  }
  std::string parentText, name;
  GetParentPathText(colonPath, &parentText, kColonPathStyle);
  GetLastPathComponent(colonPath, &name);
  FSRef parent;
  // A parent text equal to the whole path means that nothing was split off, so there is no folder
  // to hold the name.
  if (parentText != colonPath && FSMakeRefFromColonPath(parentText, &parent) == noErr &&
      IsFolderRef(parent)) {
    FSRef child;
    // The child reference only proves that the name can be used in this folder; what is kept is
    // the folder and the name.
    if (FSMakeChildRef(parent, name, &child) == noErr) {
      fPendingParent = std::make_unique<VFolder>(parent);
      fPendingName = std::make_unique<std::string>(name);
      return noErr;
    }
  }
  return -3;
}

// The parent must hold a reference itself, since a pending folder cannot contain anything;
// otherwise the answer is fnfErr. A missing child is no error and leaves the pending form.
OSErr VFileObject_Mac::SetFolderAndName(const VFolder& parent, const std::string& name) {
  ClearPending();
  fHasRef = false;
  FSRef parentRef, child;
  if (!parent.GetPlatformFolder().GetFSRef(&parentRef)) return fnfErr;
  if (OSErr err = FSMakeChildRef(parentRef, name, &child)) return err;
  fRef = child;
  if (FSRefExists(child) == noErr) {
    fHasRef = true;
    return noErr;
  }
  fPendingParent = std::make_unique<VFolder>(parent);
  fPendingName = std::make_unique<std::string>(name);
  return noErr;
}

OSErr VFileObject_Mac::SetFSSpec(const FSSpec& spec) {
  ClearPending();
  fHasRef = false;
  FSRef ref;
  const OSErr err = FSpMakeFSRef(spec, &ref);
  if (err == noErr) {
    fRef = ref;
    fHasRef = true;
  } else if (err == fnfErr) {
    // With fnfErr the reference is used only for its parent and name, which become the pending
    // form.
    MakePendingFrom(ref);
  }
  return noErr;
}

// Takes the reference without looking whether the item exists; a later call of Exists corrects the
// state if it does not.
OSErr VFileObject_Mac::SetFSRef(const FSRef& ref) {
  ClearPending();
  fRef = ref;
  fHasRef = true;
  return noErr;
}

void VFileObject_Mac::CopyFrom(const VFileObject_Mac& other) {
  ClearPending();
  fHasRef = other.fHasRef;
  fRef = other.fRef;
  // The folder and the name are duplicated because each object owns its pending parts and may
  // clear them at any time.
  if (other.fPendingParent) fPendingParent = std::make_unique<VFolder>(*other.fPendingParent);
  if (other.fPendingName) fPendingName = std::make_unique<std::string>(*other.fPendingName);
}

// More than a query: it brings the object up to date with the disk. A reference whose item has
// vanished turns into the pending form, and a pending item that has appeared meanwhile turns into
// a reference. Code that reads fHasRef afterwards sees the new state.
bool VFileObject_Mac::Exists(bool* isFolder) {
  if (isFolder) *isFolder = false;
  if (fHasRef) {
    if (FSRefExists(fRef, isFolder) == noErr) return true;
    MakePendingFrom(fRef);
    return false;
  }
  if (fPendingParent && fPendingName) {
    FSRef parent, child;
    if (!fPendingParent->GetPlatformFolder().GetFSRef(&parent)) return false;
    if (FSMakeChildRef(parent, *fPendingName, &child) != noErr) return false;
    if (FSRefExists(child, isFolder) != noErr) return false;
    ClearPending();
    fRef = child;
    fHasRef = true;
    return true;
  }
  return false;
}

// Leaves ref untouched when there is no reference, so the answer must be checked before ref is
// used.
bool VFileObject_Mac::GetFSRef(FSRef* ref) const {
  if (fHasRef) *ref = fRef;
  return fHasRef;
}

void VFileObject_Mac::GetName(std::string* out) const {
  if (fHasRef)
    *out = FSRefGetName(fRef);
  else if (fPendingName)
    *out = *fPendingName;
  else
    out->clear();
}

bool VFileObject_Mac::GetHFSPath(std::string* out) const {
  out->clear();
  if (fHasRef) {
    *out = FSRefGetColonPath(fRef);
    bool isFolder = false;
    // An existing folder's path ends in a colon, which tells it from a file's path.
    if (FSRefExists(fRef, &isFolder) == noErr && isFolder) *out += ':';
    return true;
  }
  if (fPendingParent && fPendingName) {
    std::string parent;
    if (!fPendingParent->GetPlatformFolder().GetHFSPath(&parent)) return false;
    // Adds the separator only when it is missing: "Disk:Data" and "Disk:Data:" both give
    // "Disk:Data:Base" for the name "Base". A pending item gets no colon at its own end.
    if (parent.empty() || parent.back() != ':') parent += ':';
    *out = parent + *fPendingName;
    return true;
  }
  return false;
}

// Works for a pending item too, by building the reference it would have; the path then names
// something that need not exist.
bool VFileObject_Mac::GetPosixPath(std::string* out) const {
  out->clear();
  if (fHasRef) {
    *out = fRef.posixPath;
    return true;
  }
  if (fPendingParent && fPendingName) {
    FSRef parent, child;
    if (!fPendingParent->GetPlatformFolder().GetFSRef(&parent)) return false;
    if (FSMakeChildRef(parent, *fPendingName, &child) != noErr) return false;
    *out = child.posixPath;
    return true;
  }
  return false;
}

// The caller owns the new folder. Null means that there is neither a usable reference nor a
// pending parent.
VFolder* VFileObject_Mac::NewParentFolder() const {
  if (fHasRef) {
    FSRef parent;
    if (FSGetParentRef(fRef, &parent) != noErr) return nullptr;
    return new VFolder(parent);
  }
  return fPendingParent ? new VFolder(*fPendingParent) : nullptr;
}

OSErr VFileObject_Mac::GetFSSpec(FSSpec* spec) const {
  *spec = FSSpec{};
  if (fHasRef) return FSGetFSSpec(fRef, spec);
  FSRef parent, child;
  if (fPendingParent && fPendingName && fPendingParent->GetPlatformFolder().GetFSRef(&parent) &&
      FSMakeChildRef(parent, *fPendingName, &child) == noErr)
    return FSGetFSSpec(child, spec);
  return fnfErr;
}

// A pending item answers the volume of its parent, the one it would be created on. 0 means that no
// volume could be found.
SInt16 VFileObject_Mac::GetVolumeRefNum() const {
  SInt16 vRefNum = 0;
  FSRef parent;
  if (fHasRef) {
    if (FSGetVolumeRefNum(fRef, &vRefNum) != noErr) return 0;
  } else if (fPendingParent && fPendingParent->GetPlatformFolder().GetFSRef(&parent)) {
    if (FSGetVolumeRefNum(parent, &vRefNum) != noErr) return 0;
  }
  return vRefNum;
}

namespace {

// Shared by both date queries. The outputs are cleared before the first possible failure, so an
// error never leaves old values in them. A pending item has no dates and answers as not found.
FrameworkFileError CatalogDate(bool hasRef, const FSRef& ref, bool creation, VDateInMem* date,
                               VHourInMem* time) {
  if (date) date->Clear();
  if (time) time->Clear();
  if (!hasRef) return MapOSErrToFileError(fnfErr, nullptr);
  FSCatalogInfo info;
  if (OSErr err = FSGetCatalogInfo(ref, &info)) return MapOSErrToFileError(err, nullptr);
  UTCDateTimeToDateAndHour(creation ? info.createDate : info.contentModDate, date, time, false);
  return kFileNoError;
}

}  // namespace

FrameworkFileError VFileObject_Mac::GetCreationDate(VDateInMem* date, VHourInMem* time) const {
  return CatalogDate(fHasRef, fRef, true, date, time);
}

FrameworkFileError VFileObject_Mac::GetModificationDate(VDateInMem* date, VHourInMem* time) const {
  return CatalogDate(fHasRef, fRef, false, date, time);
}

// With add, the new bits join those already set; without it they replace them. For a file at 0644,
// mode 0111 gives 0755 with add and 0111 without.
FrameworkFileError VFileObject_Mac::SetMode(UInt16 mode, bool add) {
  if (!fHasRef) return MapOSErrToFileError(fnfErr, nullptr);
  UInt16 value = mode;
  if (add) {
    FSCatalogInfo info;
    if (OSErr err = FSGetCatalogInfo(fRef, &info)) return MapOSErrToFileError(err, nullptr);
    value |= info.permissions;
  }
  return MapOSErrToFileError(FSSetPermissionMode(fRef, value), nullptr);
}

FrameworkFileError VFileObject_Mac::GetMode(UInt16* mode) {
  *mode = 0;
  if (!fHasRef) return MapOSErrToFileError(fnfErr, nullptr);
  FSCatalogInfo info;
  if (OSErr err = FSGetCatalogInfo(fRef, &info)) return MapOSErrToFileError(err, nullptr);
  *mode = info.permissions;
  return kFileNoError;
}

// The plain object cannot create anything: -2 has no row in the conversion and comes out as
// kFileOtherErr. VFile_Mac and VFolder_Mac bring their own Create.
FrameworkFileError VFileObject_Mac::Create() { return MapOSErrToFileError(-2, nullptr); }

FrameworkFileError VFileObject_Mac::Delete() {
  if (!fHasRef) return MapOSErrToFileError(fnfErr, nullptr);
  FSRef gone = fRef;
  if (OSErr err = FSDeleteObject(fRef)) return MapOSErrToFileError(err, nullptr);
  // The place is remembered so that a new item can be made there; MakeAliasTo depends on this when
  // it replaces a file.
  MakePendingFrom(gone);
  return kFileNoError;
}

FrameworkFileError VFileObject_Mac::Rename(const std::string& newName) {
  if (!fHasRef) return MapOSErrToFileError(fnfErr, nullptr);
  FSRef renamed;
  if (OSErr err = FSRenameObject(fRef, newName, &renamed)) return MapOSErrToFileError(err, nullptr);
  // A reference here is a path, so the old one would name an item that no longer exists.
  fRef = renamed;
  return kFileNoError;
}

// ---- VFile_Mac

VFile_Mac::~VFile_Mac() {
  if (fFork) IgnoreError(FSCloseFork(fFork), "a destructor has no one to tell");
}

VPath* VFile_Mac::GetOwner() const { return fOwner; }

OSErr VFile_Mac::SetPath(const std::string& colonPath) {
  fFork = 0;
  return VFileObject_Mac::SetPath(colonPath);
}

OSErr VFile_Mac::SetFolderAndName(const VFolder& parent, const std::string& name) {
  fFork = 0;
  return VFileObject_Mac::SetFolderAndName(parent, name);
}

OSErr VFile_Mac::SetFSSpec(const FSSpec& spec) {
  fFork = 0;
  return VFileObject_Mac::SetFSSpec(spec);
}

OSErr VFile_Mac::SetFSRef(const FSRef& ref) {
  fFork = 0;
  return VFileObject_Mac::SetFSRef(ref);
}

// An item that already has a reference counts as created and is not touched. Otherwise the pending
// form gives the place, and the owner must be set because it supplies type and creator.
FrameworkFileError VFile_Mac::Create() {
  if (fHasRef) return kFileNoError;
  FSRef parent, child;
  if (!fPendingParent || !fPendingName || !fOwner ||
      !fPendingParent->GetPlatformFolder().GetFSRef(&parent))
    return Map(fnfErr);
  if (OSErr err = FSMakeChildRef(parent, *fPendingName, &child)) return Map(err);
  if (OSErr err = FSCreateFile(child, fOwner->GetCreator(), fOwner->GetType())) return Map(err);
  if (fOwner->IsStationeryType())
    IgnoreError(FSSetFinderInfo(child, fOwner->GetType(), fOwner->GetCreator(), kIsStationery),
                "the stationery mark is cosmetic; the file is made");
  // Given up only once the file exists: after any failure above, the pending form is still there
  // for another attempt.
  ClearPending();
  fFork = 0;
  fRef = child;
  fHasRef = true;
  return kFileNoError;
}

FrameworkFileError VFile_Mac::CreateAndOpen(bool open) {
  FrameworkFileError err = Create();
  // If opening fails, the new file stays on disk and the error of the opening is returned.
  if (err == kFileNoError && open) err = OpenFork(fsRdWrPerm, false);
  return err;
}

FrameworkFileError VFile_Mac::RenameAndRepath(const std::string& newName, std::string* ownerPath) {
  FrameworkFileError err = VFileObject_Mac::Rename(newName);
  // The owner's path is rewritten only after a successful rename, so a failure leaves it as it
  // was.
  if (err == kFileNoError) GetHFSPath(ownerPath);
  return err;
}

FrameworkFileError VFile_Mac::OpenFork(SInt16 permission, bool /*resourceFork*/) {
  // Resource maps live in the data fork on this platform, so both forks are
  // the one file.
  if (!fHasRef) return Map(fnfErr);
  // One fork at a time: a second opening would overwrite the number needed to close the first.
  if (fFork) return kFileBusyErr;
  // The range is checked before the cast below, so narrowing to SInt8 cannot change the value.
  if (permission < fsRdPerm || permission > fsRdWrShPerm) return Map(-2);
  SInt16 fork = 0;
  OSErr err = FSOpenFork(fRef, SInt8(permission), &fork);
  if (err) return Map(err);
  fFork = fork;
  return kFileNoError;
}

FrameworkFileError VFile_Mac::CloseFork() {
  if (!fFork) return kFileNoError;
  OSErr err = FSCloseFork(fFork);
  // Forgotten even when closing fails, so that neither a second call nor the destructor closes the
  // same number again.
  fFork = 0;
  return Map(err);
}

FrameworkFileError VFile_Mac::FlushFork() {
  // Nothing open means nothing to flush, which is success here, whereas Read and Write answer
  // kFileNotOpenErr.
  if (!fFork) return kFileNoError;
  return Map(FSFlushFork(fFork));
}

// On entry size is the number of bytes wanted, on return the number read. It is set on failure
// too, so a read that stops early still tells how much of the buffer is filled.
FrameworkFileError VFile_Mac::Read(void* buffer, SInt32* size) {
  if (!fFork) {
    *size = 0;
    return kFileNotOpenErr;
  }
  SInt32 actual = 0;
  OSErr err = FSReadFork(fFork, fsAtMark, 0, *size, buffer, &actual);
  *size = actual;
  return Map(err);
}

FrameworkFileError VFile_Mac::Write(const void* data, SInt32 size) {
  if (!fFork) return kFileNotOpenErr;
  return Map(FSWriteFork(fFork, fsAtMark, 0, size, data, nullptr));
}

// -1 stands for both no open fork and a failed query, since 0 is a valid position.
SInt64 VFile_Mac::GetPosition() {
  SInt64 position = -1;
  if (!fFork || FSGetForkPosition(fFork, &position) != noErr) return -1;
  return position;
}

FrameworkFileError VFile_Mac::SetPosition(SInt64 position, bool fromStart) {
  if (!fFork) return kFileNotOpenErr;
  // Without fromStart the position is a distance from the current mark and may be negative: at
  // 100, -20 leads to 80.
  return Map(FSSetForkPosition(fFork, fromStart ? fsFromStart : fsFromMark, position));
}

// An open fork answers its own size and forks is ignored. Otherwise the catalog decides: with 300
// data and 50 resource bytes, 0 gives 300, 1 gives 50 and any other value 350.
SInt64 VFile_Mac::GetSize(SInt16 forks) {
  if (fFork) {
    SInt64 size = -1;
    return FSGetForkSize(fFork, &size) == noErr ? size : -1;
  }
  FSCatalogInfo info;
  if (!fHasRef || FSGetCatalogInfo(fRef, &info) != noErr) return -1;
  switch (forks) {
    case 0: return info.dataLogicalSize;
    case 1: return info.rsrcLogicalSize;
    default: return info.dataLogicalSize + info.rsrcLogicalSize;
  }
}

SInt64 VFile_Mac::GetResourceForkSize() const {
  FSCatalogInfo info;
  if (!fHasRef || FSGetCatalogInfo(fRef, &info) != noErr) return -1;
  return info.rsrcLogicalSize;
}

FrameworkFileError VFile_Mac::SetSize(SInt64 size) {
  if (!fFork) return kFileNotOpenErr;
  return Map(FSSetForkSize(fFork, fsFromStart, size));
}

// Takes over a fork opened elsewhere, which CloseFork or the destructor then closes. If a fork is
// already open, the call does nothing and the given one remains the caller's to close.
void VFile_Mac::AdoptFork(SInt16 fork) {
  if (fFork) return;
  fFork = fork;
  ClearPending();
  FSRef ref;
  // The reference is looked up from the fork, so that the object names the file it is reading,
  // whatever it named before.
  fHasRef = FSGetForkRef(fork, &ref) == noErr;
  if (fHasRef) fRef = ref;
}

FrameworkFileError VFile_Mac::ReadTypeAndCreator(OSType* type, OSType* creator) {
  *type = *creator = 0;
  if (!fHasRef) return Map(fnfErr);
  FSCatalogInfo info;
  if (OSErr err = FSGetCatalogInfo(fRef, &info)) return Map(err);
  *type = info.fileType;
  *creator = info.fileCreator;
  return kFileNoError;
}

bool VFile_Mac::IsAliasFile() const { return fHasRef && FSIsAliasFile(fRef); }

// The caller owns the result. A file that is no alias answers a new object for itself.
VPath* VFile_Mac::ResolveAlias() const {
  if (!fHasRef) return nullptr;
  if (!FSIsAliasFile(fRef)) return new VFile(fRef, 0, 0);
  FSRef target;
  bool isFolder = false;
  OSErr err = FSResolveAliasFile(fRef, &target, &isFolder);
  // A target that is gone gives null; any other failure falls back to the alias file itself.
  if (err == fnfErr) return nullptr;
  if (err) return new VFile(fRef, 0, 0);
  if (isFolder) return new VFolder(target);
  return new VFile(target, 0, 0);
}

FrameworkFileError VFile_Mac::MakeAliasTo(const VPath& target) {
  std::string targetPosix;
  // Asked before the deletion below, so a target without a path leaves the existing file in place.
  if (!target.GetPosixPath(&targetPosix)) return Map(fnfErr);
  if (fHasRef) {
    // Delete also turns the reference into the pending form, from which the place of the alias is
    // taken next.
    if (FrameworkFileError err = Delete()) return err;
  }
  FSRef parent, child;
  if (!fPendingParent || !fPendingName || !fPendingParent->GetPlatformFolder().GetFSRef(&parent))
    return Map(fnfErr);
  if (OSErr err = FSMakeChildRef(parent, *fPendingName, &child)) return Map(err);
  FSRef targetRef{targetPosix};
  if (OSErr err = FSMakeAlias(child, targetRef)) return Map(err);
  ClearPending();
  fRef = child;
  fHasRef = true;
  return kFileNoError;
}

// ---- VFolder_Mac

VFolder_Mac::~VFolder_Mac() = default;

VPath* VFolder_Mac::GetOwner() const { return fOwner; }

// Follows the same order as the file's Create: an existing folder is success, and the pending form
// is dropped only after the folder has been made.
FrameworkFileError VFolder_Mac::Create() {
  if (fHasRef) return kFileNoError;
  FSRef parent, child;
  if (!fPendingParent || !fPendingName || !fOwner ||
      !fPendingParent->GetPlatformFolder().GetFSRef(&parent))
    return MapOSErrToFileError(fnfErr, nullptr);
  if (OSErr err = FSMakeChildRef(parent, *fPendingName, &child))
    return MapOSErrToFileError(err, nullptr);
  if (OSErr err = FSCreateFolderPath(child)) return MapOSErrToFileError(err, nullptr);
  ClearPending();
  fRef = child;
  fHasRef = true;
  return kFileNoError;
}

// Kind 0 is the documents folder and kind 1 the scratch folder. Any other kind answers noErr but
// leaves the object without a reference, so callers have to ask for one.
OSErr VFolder_Mac::FindSystemFolder(SInt32 kind) {
  ClearPending();
  fHasRef = false;
  std::string posix;
  if (kind == 0) {
    posix = gDocumentsFolder;
    if (posix.empty()) {
      const char* home = std::getenv("HOME");
      posix = std::string(home && *home ? home : "/") + "/Documents";
    }
  } else if (kind == 1) {
    posix = gScratchFolder;
    if (posix.empty()) {
      const char* tmp = std::getenv("TMPDIR");
      posix = tmp && *tmp ? tmp : "/tmp";
    }
  } else {
    return noErr;
  }
  FSRef ref{posix};
  // Only the scratch folder is made when missing; the documents folder must already be there, or
  // the answer is fnfErr.
  if (kind == 1) {
    if (OSErr err = FSCreateFolderPath(ref)) return err;
  }
  if (!IsFolderRef(ref)) return fnfErr;
  fRef = ref;
  fHasRef = true;
  return noErr;
}

OSErr VFolder_Mac::SetFromVolumeDirName(SInt16 vRefNum, SInt32 dirID, ConstStr255Param name) {
  // A Pascal string carries its length in the first byte: 4 followed by "Data" gives "Data". A
  // null name becomes an empty text.
  const std::string text =
      name ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : "";
  FSSpec spec;
  const OSErr err = FSMakeFSSpec(vRefNum, dirID, text, &spec);
  // fnfErr is let through because the spec then still describes the place of a missing item, which
  // SetFSSpec can keep as pending.
  if (err != noErr && err != fnfErr) {
    ClearPending();
    fHasRef = false;
    return err;
  }
  return SetFSSpec(spec);
}

// Either output may be null. Those given are zeroed first and filled only after the whole lookup
// has succeeded.
FrameworkFileError VFolder_Mac::GetVolumeAndDirID(SInt32* dirID, SInt16* vRefNum,
                                                  bool resolveAlias) const {
  if (dirID) *dirID = 0;
  if (vRefNum) *vRefNum = 0;
  if (!fHasRef) return MapOSErrToFileError(fnfErr, nullptr);
  FSRef folder = fRef;
  if (resolveAlias) {
    bool isFolder = false;
    if (OSErr err = FSResolveAliasFile(fRef, &folder, &isFolder))
      return MapOSErrToFileError(err, nullptr);
    // An alias may lead to a file, which cannot serve as a folder; paramErr comes out of the
    // conversion as kFileOtherErr.
    if (!isFolder) return MapOSErrToFileError(paramErr, nullptr);
  }
  SInt16 vol = 0;
  SInt32 id = 0;
  if (OSErr err = FSGetFolderID(folder, &vol, &id)) return MapOSErrToFileError(err, nullptr);
  if (dirID) *dirID = id;
  if (vRefNum) *vRefNum = vol;
  return kFileNoError;
}
