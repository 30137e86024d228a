// VFolder: the folder member of the path family. Its stored colon path
// always ends with ':'. Besides the common path operations it creates folders
// and whole folder paths, deletes folders with or without their contents and
// lists the paths of every file in a folder tree.
#pragma once

#include <string>
#include <vector>

#include "framework/system/VFileError.h"
#include "framework/system/VFileObject_Mac.h"
#include "framework/system/VPath.h"

class VFolder : public VPath {
 public:
  VFolder();
  VFolder(const VFolder& other);
  explicit VFolder(const std::string& colonPath);
  explicit VFolder(const FSRef& ref);
  explicit VFolder(const FSSpec& spec);
  // The folder (vRefNum, dirID, name) names, as
  // VFolder_Mac::SetFromVolumeDirName finds it; with (0, 0) the name is a
  // colon path. The stored path is computed from what was found.
  VFolder(SInt16 vRefNum, SInt32 dirID, ConstStr255Param name);
  // Kind 0: the user's documents folder; 1: the shared scratch folder
  // (created when missing); other kinds designate nothing.
  explicit VFolder(SInt32 kind);
  ~VFolder() override;

  // A new folder named name inside parent; the caller owns it.
  static VFolder* NewSubFolder(const VFolder& parent, const std::string& name);

  bool CheckExists() override;
  void GetName(std::string* out) const override;
  // The colon path computed from the platform reference.
  void GetFullPath(std::string* out) const override;
  VFolder* NewParentFolder() const override;
  bool IsFolder() const override { return true; }
  [[nodiscard]] OSErr GetFSSpec(FSSpec* spec) const override;
  bool GetPosixPath(std::string* out) const override;
  FrameworkFileError MakeWritable() override;
  UInt16 GetWriteBits() override;

  void SetPath(const std::string& colonPath);
  // 217 when an item is there, unless replace (it is deleted first).
  FrameworkFileError Create(bool replace);
  // Deletes the folder itself, which must be empty (status 1 on success).
  FrameworkFileError DeleteEmpty();
  // Deletes what the folder holds (subfolders emptied first when recursive).
  // Links are deleted as themselves and never followed.
  FrameworkFileError DeleteContents(bool recursive);
  // DeleteContents(true), then the folder itself unless contentsOnly.
  FrameworkFileError DeleteAll(bool contentsOnly);
  // Creates every missing folder of path; null when a file stands in the way.
  static VFolder* CreatePath(const std::string& path);
  // The full paths of the files under the folder (path, or this folder's),
  // a subfolder's list appended from its last entry to its first. A folder
  // reached twice (through a link) is listed once.
  std::vector<std::string> ListFilePaths(bool recursive, const std::string* path = nullptr);
  // The folder's volume number and folder id (either may be null); with
  // resolveAlias a link is followed first. 208 when the folder is missing.
  FrameworkFileError GetVolumeAndDirID(SInt32* dirID, SInt16* vRefNum, bool resolveAlias) const {
    return fPlatform.GetVolumeAndDirID(dirID, vRefNum, resolveAlias);
  }
  // Free and total bytes of the folder's volume.
  FrameworkFileError GetVolumeSizes(SInt64* freeBytes, SInt64* totalBytes);

  VFolder_Mac& GetPlatformFolder() { return fPlatform; }
  const VFolder_Mac& GetPlatformFolder() const { return fPlatform; }

 private:
  void LinkPlatformFolder();
  void EnsureTrailingColon();

  VObject* fOwned = nullptr;
  VFolder_Mac fPlatform;
};
