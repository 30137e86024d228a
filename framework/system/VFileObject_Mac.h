// The platform objects embedded in every VFile and VFolder: they hold the
// File Manager reference of an item, or, while the item does not exist yet,
// the folder that will hold it and its name (the "pending" form), so that one
// object can test for, create, delete and create again the same item.
//
// VFile_Mac adds an open fork and file creation; VFolder_Mac adds folder
// creation and the system folders. The fork operations, creation and type
// reading of VFile_Mac record each failure on the owner's error stack; the
// other operations only convert platform errors into framework codes.
#pragma once

#include <memory>
#include <string>

#include "framework/core/VObject.h"
#include "framework/system/VFileError.h"
#include "platform/Files.h"
#include "platform/VolumeFolderIds.h"

class VDateInMem;
class VHourInMem;
class VFile;
class VFolder;
class VPath;

class VFileObject_Mac : public VObject {
 public:
  VFileObject_Mac();
  ~VFileObject_Mac() override;
  VFileObject_Mac(const VFileObject_Mac&) = delete;
  VFileObject_Mac& operator=(const VFileObject_Mac&) = delete;

  // Resolves a colon path. When nothing is there but the parent folder is,
  // the object takes the pending form; when the parent is missing too the
  // answer is -3 and the object designates nothing.
  virtual OSErr SetPath(const std::string& colonPath);
  // The item called name inside parent (pending when it does not exist yet);
  // fnfErr when the parent itself has no reference.
  virtual OSErr SetFolderAndName(const VFolder& parent, const std::string& name);
  // The item of a specification when it exists, the pending form when only
  // its folder does, nothing otherwise; answers 0 in every case.
  virtual OSErr SetFSSpec(const FSSpec& spec);
  virtual OSErr SetFSRef(const FSRef& ref);
  // Sets (or with add, ORs in) POSIX mode bits; 208 without a reference.
  virtual FrameworkFileError SetMode(UInt16 mode, bool add);
  virtual FrameworkFileError GetMode(UInt16* mode);
  // The base creates nothing: -2 converted.
  virtual FrameworkFileError Create();
  // Deletes the item and keeps its parent and name as the pending form.
  virtual FrameworkFileError Delete();
  // Renames the item in its folder; the reference follows it.
  virtual FrameworkFileError Rename(const std::string& newName);
  virtual VPath* GetOwner() const { return nullptr; }

  void CopyFrom(const VFileObject_Mac& other);
  // Whether an item is there now. A reference whose item has gone falls back
  // to the pending form (its folder and name) so the item can be made again;
  // a pending item that someone else created is picked up.
  bool Exists(bool* isFolder);
  bool GetFSRef(FSRef* ref) const;
  bool HasReference() const { return fHasRef; }
  // The item's name, or the pending name.
  void GetName(std::string* out) const;
  // The colon path (folders end with ':'), or the pending parent's path and
  // the pending name; false when neither is known.
  bool GetHFSPath(std::string* out) const;
  bool GetPosixPath(std::string* out) const;
  // A new folder for the parent (the caller owns it), or null.
  VFolder* NewParentFolder() const;
  // The specification of the item, or of the pending item in its folder
  // (answer fnfErr, the specification filled); fnfErr and a zeroed
  // specification when neither is known.
  [[nodiscard]] OSErr GetFSSpec(FSSpec* spec) const;
  // The number of the item's volume (of the pending parent's); 0 when
  // neither is known.
  SInt16 GetVolumeRefNum() const;
  // The catalog's creation or content-modification time as a date and a
  // time of day in universal time; either may be null. Both are cleared
  // first; 208 without a reference.
  FrameworkFileError GetCreationDate(VDateInMem* date, VHourInMem* time) const;
  FrameworkFileError GetModificationDate(VDateInMem* date, VHourInMem* time) const;
  const VFolder* GetPendingParent() const { return fPendingParent.get(); }
  const std::string* GetPendingName() const { return fPendingName.get(); }

 protected:
  void ClearPending();
  // Turns the object into the pending form for the item at ref's place.
  bool MakePendingFrom(const FSRef& ref);

  std::unique_ptr<std::string> fPendingName;
  std::unique_ptr<VFolder> fPendingParent;
  FSRef fRef;
  bool fHasRef = false;
};

class VFile_Mac : public VFileObject_Mac {
 public:
  VFile_Mac() = default;
  ~VFile_Mac() override;

  void SetOwner(VFile* owner) { fOwner = owner; }
  VPath* GetOwner() const override;
  void SetErrorStack(VFileErrorStack* errors) { fErrors = errors; }

  // The setters forget an open fork (without closing it) first.
  OSErr SetPath(const std::string& colonPath) override;
  OSErr SetFolderAndName(const VFolder& parent, const std::string& name) override;
  OSErr SetFSSpec(const FSSpec& spec) override;
  OSErr SetFSRef(const FSRef& ref) override;
  // Creates the file with the owner's type and creator; 0 at once when it exists.
  FrameworkFileError Create() override;
  FrameworkFileError CreateAndOpen(bool open);
  // Renames and, on success, replaces *ownerPath by the new colon path.
  FrameworkFileError RenameAndRepath(const std::string& newName, std::string* ownerPath);

  // Permission 1 read, 2 write, 3 read-write, 4 read-write shared. 208 without
  // a reference, 202 when a fork is open, -1 for another permission.
  FrameworkFileError OpenFork(SInt16 permission, bool resourceFork);
  FrameworkFileError CloseFork();
  FrameworkFileError FlushFork();
  // Reads at the mark; a short read answers 200 with *size the bytes read.
  FrameworkFileError Read(void* buffer, SInt32* size);
  FrameworkFileError Write(const void* data, SInt32 size);
  // -1 when no fork is open or the call fails.
  SInt64 GetPosition();
  FrameworkFileError SetPosition(SInt64 position, bool fromStart);
  // Open: the fork's size; closed: forks 0 data, 1 resource, 2 both; -1 on failure.
  SInt64 GetSize(SInt16 forks);
  // Resource maps are files of their own here, so every file's resource fork
  // is empty: 0; -1 without a reference or when the catalog cannot be read.
  SInt64 GetResourceForkSize() const;
  FrameworkFileError SetSize(SInt64 size);
  void AdoptFork(SInt16 fork);
  void ForgetFork() { fFork = 0; }
  SInt16 GetFork() const { return fFork; }
  FrameworkFileError ReadTypeAndCreator(OSType* type, OSType* creator);

  bool IsAliasFile() const;
  // A new VFolder or VFile (type 0) of the alias's target; null when there
  // is no reference or the target is missing; the file itself when no alias.
  VPath* ResolveAlias() const;
  // Replaces whatever is at this file's place by an alias to target.
  FrameworkFileError MakeAliasTo(const VPath& target);

 private:
  FrameworkFileError Map(OSErr err) { return MapOSErrToFileError(err, fErrors); }

  VFile* fOwner = nullptr;
  VFileErrorStack* fErrors = nullptr;
  SInt16 fFork = 0;
};

class VFolder_Mac : public VFileObject_Mac {
 public:
  VFolder_Mac() = default;
  ~VFolder_Mac() override;

  void SetOwner(VFolder* owner) { fOwner = owner; }
  VPath* GetOwner() const override;
  // Creates the folder; 0 at once when it exists.
  FrameworkFileError Create() override;
  // Kind 0: the user's documents folder; kind 1: the shared scratch folder,
  // created when missing; other kinds designate nothing and answer 0.
  virtual OSErr FindSystemFolder(SInt32 kind);
  // The folder of a specification made from (vRefNum, dirID, name): a name
  // holding a ':' after its first character is a full path, (0, 0) takes it
  // relative to the working folder, and a null name gives the folder dirID
  // itself (platform/VolumeFolderIds.h). Designates nothing when the folder that
  // would hold it cannot be found.
  virtual OSErr SetFromVolumeDirName(SInt16 vRefNum, SInt32 dirID, ConstStr255Param name);
  // The folder's volume number and folder id, either output may be null;
  // with resolveAlias a link is followed first and must lead to a folder
  // (-1 otherwise). 208 without a reference.
  FrameworkFileError GetVolumeAndDirID(SInt32* dirID, SInt16* vRefNum, bool resolveAlias) const;

 private:
  VFolder* fOwner = nullptr;
};

namespace platform::sim {
// The folders that FindSystemFolder answers, for tests and the headless host
// (by default $HOME/Documents and $TMPDIR or /tmp). Empty restores the default.
void SetSystemFolders(const std::string& documentsPosix, const std::string& scratchPosix);
}  // namespace platform::sim
