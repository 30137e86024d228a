// VMacResFile: a resource file open in the platform's Resource Manager (the
// application's own resources, a preferences file, any resource file).
//
// Every operation on a type or id makes this file current and restores the
// file that was current before returning, on every path, so callers never
// see the current resource file change under them. The chain flag chooses
// between looking in this file only (the "1" calls, the default) and in the
// whole chain of open files from this one down.
#pragma once

#include <vector>

#include "framework/system/VResourceFile.h"
#include "platform/Files.h"

class VMacResFile : public VResourceFile {
 public:
  // Works on an already open file; the object does not close it.
  explicit VMacResFile(SInt16 refNum);
  // Opens the resource map of the file for reading and writing without
  // changing the current resource file. When that fails and createMode is
  // not 0, creates an empty map and opens again (there are no forks: modes 1
  // and 2 both keep the map in the file's data). The object closes the file.
  // IsOpen tells whether it worked.
  VMacResFile(const FSRef& file, SInt16 createMode);
  // Writes the changes, and closes the file when owned.
  ~VMacResFile() override;

  SInt16 GetReference() const { return fRefNum; }
  // Takes another open file (not owned): the string cache is dropped and the
  // old file updated, and closed when owned.
  void SetResFile(SInt16 refNum);
  void SetChain(bool searchChain) { fChain = searchChain; }
  bool SearchesChain() const { return fChain; }

  SInt16 AddResource(ResType type, SInt16 id, ConstStringPtr name, const void* bytes,
                     SInt32 length) override;
  bool RemoveResource(ResType type, SInt16 id) override;
  bool RemoveResourceHandle(Handle resource) override;
  Handle GetResource(ResType type, SInt16 id, bool* heldElsewhere) override;
  SInt16 GetIdByName(ResType type, ConstStringPtr name) override;
  using VResourceFile::GetIdByName;
  SInt16 GetIndResourceId(ResType type, SInt16 index) override;
  SInt16 GetResourceId(Handle resource) override;
  VLongArray* GetTypes() override;
  VWordArray* GetResourceIds(ResType type) override;
  VArrayString* GetResourceNames(ResType type) override;
  SInt16 GetUniqueId(ResType type) override;
  void ReleaseResource(Handle resource) override;
  void ReleaseResourceById(ResType type, SInt16 id) override;
  OSErr UpdateFile() override;
  Handle GetIndResource(ResType type, SInt16 index, bool* heldElsewhere) override;
  void GetResourceNameOf(Handle resource, StringPtr name) override;
  void GetResourceName(ResType type, SInt16 id, StringPtr name) override;
  bool IsOpen() const override { return fRefNum != -1; }
  SInt16 CountResources(ResType type) override;
  void* LockResource(Handle resource) override;
  void UnlockResource(Handle resource) override;
  bool SetResourceSize(Handle resource, SInt32 size) override;
  Handle DetachResource(Handle resource) override;
  void WriteResource(Handle resource) override;
  SInt32 GetResourceSizeOnDisk(ResType type, SInt16 id) override;
  void SetResourceName(ResType type, SInt16 id, ConstStringPtr name) override;
  bool HasResource(ResType type, SInt16 id) override;
  void BeginUse() override;
  void EndUse() override;

 private:
  class StUse;
  // The resource (type, id) located without loading its data; null when none.
  Handle Locate(ResType type, SInt16 id);
  void Close();

  bool fChain = false;
  SInt16 fRefNum = -1;
  std::vector<SInt16> fSavedFiles;
  bool fOwner = false;
};
