// VDesignResFile: the resources of the database structure, which the
// structure layer keeps in its own resource file and the framework reaches
// only through the host: numbered selectors of the host callback and the
// entry operations the host installs (DesignResourceEntries, HostCallback.h).
//
// Each operation fills one parameter block with the structure resource file,
// the type, the id, the name (cut to 80 characters where the host keeps short
// names, to 255 otherwise) and the handle, calls the host and reads the
// answer; a non-zero error word makes the operation fail. Resources fetched
// for editing (with the held-elsewhere flag asked) are remembered, so that
// releasing them also drops their editing lock.
#pragma once

#include <vector>

#include "framework/system/VResourceFile.h"

struct HostParamBlock;

class VDesignResFile : public VResourceFile {
 public:
  // Asks the host for the current structure resource file (selector 347);
  // not the owner.
  VDesignResFile();
  // When owned, closes the structure resource file and its fork.
  ~VDesignResFile() override;

  SInt16 GetStructureReference() const { return fStructureRef; }
  SInt16 GetForkReference() const { return fForkRef; }

  SInt16 AddResource(ResType type, SInt16 id, ConstStringPtr name, const void* bytes,
                     SInt32 length) override;
  bool RemoveNamedResource(ResType type, ConstStringPtr name) override;
  bool RemoveResource(ResType type, SInt16 id) override;
  bool RemoveResourceHandle(Handle resource) override;
  Handle GetResource(ResType type, SInt16 id, bool* heldElsewhere) override;
  SInt16 GetIdByName(ResType type, ConstStringPtr name) override;
  using VResourceFile::GetIdByName;
  // 0 when there is no such resource.
  SInt16 GetIndResourceId(ResType type, SInt16 index) override;
  SInt16 GetResourceId(Handle resource) override;
  VLongArray* GetTypes() override;
  VWordArray* GetResourceIds(ResType type) override;
  VArrayString* GetResourceNames(ResType type) override;
  SInt16 GetUniqueId(ResType type) override;
  void ReleaseResource(Handle resource) override;
  void ReleaseResourceById(ResType type, SInt16 id) override;
  // Always 0 with a file (the host answers nothing else).
  OSErr UpdateFile() override;
  Handle GetIndResource(ResType type, SInt16 index, bool* heldElsewhere) override;
  void GetResourceNameOf(Handle resource, StringPtr name) override;
  void GetResourceName(ResType type, SInt16 id, StringPtr name) override;
  // The structure's reference present. A host whose structures come with no
  // resource fork (a resource map is a file of its own here) answers fork -1,
  // and the structure's resources are reached all the same.
  bool IsOpen() const override { return fStructureRef != -1; }
  SInt16 CountResources(ResType type) override;
  void* LockResource(Handle resource) override;
  void UnlockResource(Handle resource) override;
  bool SetResourceSize(Handle resource, SInt32 size) override;
  Handle DetachResource(Handle resource) override;
  void WriteResource(Handle resource) override;
  SInt32 GetResourceSizeOnDisk(ResType type, SInt16 id) override;
  // Removes the ids the host lists, one by one, stopping at the first failure.
  bool RemoveAllResources(ResType type) override;
  void SetResourceName(ResType type, SInt16 id, ConstStringPtr name) override;
  bool HasResource(ResType type, SInt16 id) override;
  void BeginUse() override;
  void EndUse() override;

  // Whether the handle was fetched for editing and not yet released.
  bool IsEdited(Handle resource) const;

 private:
  // A block addressed to the structure resource file.
  void Prepare(HostParamBlock* block, ResType type, SInt32 id) const;
  // Forgets an edited handle and drops its editing lock; false when it was
  // not edited.
  bool DropEditing(Handle resource);
  // The fetch shared by GetResource and GetIndResource.
  Handle Fetch(ResType type, SInt16 idOrIndex, bool indexed, bool* heldElsewhere);

  std::vector<SInt16> fSavedFiles;
  SInt16 fStructureRef = -1;
  SInt16 fForkRef = -1;
  bool fOwner = false;
  std::vector<Handle> fEdited;
};
