// VPath: the root of the path family. It holds a colon path ("Disk:Folder:
// Name", folders ending with ':', a leading ':' for a relative path) and a
// status word that caches what the last existence test found. VFile and
// VFolder derive from it and embed the platform object that resolves paths.
//
// The status is a cache: a change made on the disk by someone else after the
// first test is not seen until ResetStatus.
//
// Colon paths are held as UTF-8 text; only the platform layer knows POSIX.
#pragma once

#include <memory>
#include <string>

#include "framework/core/VObject.h"
#include "framework/system/VFileError.h"
#include "platform/MacTypes.h"
#include "platform/VolumeFolderIds.h"

class VFolder;

// The cached status of a path.
enum PathStatus : SInt32 {
  kPathNotTested = 0,
  kPathMissing = 1,
  kPathOtherKind = 2,  // a folder where a file is expected, or the reverse
  kPathPresent = 3,
  kPathOpenRead = 4,  // 4 to 7 occur only for a VFile
  kPathOpenWrite = 5,
  kPathOpenReadWrite = 6,
  kPathOpenShared = 7,
};

class VPath : public VObject {
 public:
  VPath();
  VPath(const VPath& other);
  explicit VPath(const std::string& path);
  // The folder's stored path followed by name.
  VPath(const VFolder& folder, const std::string& name);
  ~VPath() override;
  VPath& operator=(const VPath&) = delete;

  // Tests the path when the status is 0; true when the status is 3 or more.
  virtual bool CheckExists() { return false; }
  bool ExistsAsOtherKind();
  // The last component of the stored path (a trailing ':' ignored).
  virtual void GetName(std::string* out) const;
  virtual void GetFullPath(std::string* out) const { *out = fPath; }
  // A new folder for the item's parent (the caller owns it), or null.
  virtual VFolder* NewParentFolder() const { return nullptr; }
  virtual bool IsFolder() const { return false; }
  virtual bool ReservedQuery() const { return false; }
  // The specification of the item (platform/VolumeFolderIds.h); a bare path has
  // none: fnfErr and a zeroed specification.
  [[nodiscard]] virtual OSErr GetFSSpec(FSSpec* spec) const;
  virtual bool GetPosixPath(std::string* out) const;
  // Adds the write bits of owner, group and others (0222).
  virtual FrameworkFileError MakeWritable() { return kFileNoError; }
  // The item's mode masked with 0222: non-zero when anybody may write.
  virtual UInt16 GetWriteBits();

  // Runs CheckExists when the status is 0, then answers the status.
  SInt32 GetStatus();
  void ResetStatus() { fStatus = kPathNotTested; }
  const std::string& GetPath() const { return fPath; }
  void CopyPathTo(std::string* out) const { *out = fPath; }
  // The path as zero-terminated 8-bit text in a character set (0 Mac Roman,
  // 1 Windows Latin, 3 UTF-8); empty when the set is not an 8-bit one, lacks
  // a character of the path, or the whole path does not fit in size bytes:
  // a cut or altered path would name another item.
  void GetPathText(char* buffer, SInt32 size, SInt32 charSet) const;
  // "." and the characters after the last '.' of the name; a name without a
  // dot gives "." and the whole name; a folder answers "".
  void GetExtension(std::string* out) const;
  // The optional extension field (no operation here sets it from the path).
  void SetExtensionField(const std::string& extension);
  const std::string* GetExtensionField() const { return fExtension.get(); }

 protected:
  SInt32 fStatus = kPathNotTested;
  std::string fPath;
  std::unique_ptr<std::string> fExtension;
};

// Path separators of GetParentPathText.
enum : SInt16 { kColonPathStyle = 1, kSlashPathStyle = 2, kBackslashPathStyle = 3 };

// The path cut before its last separator, a final separator being skipped;
// the whole path when there is no separator or only a leading one.
void GetParentPathText(const std::string& path, std::string* out, SInt16 style);
// The text after the last ':' (a final ':' ignored); the whole path without ':'.
void GetLastPathComponent(const std::string& path, std::string* out);
// The text before the last ':'; empty when there is none.
void GetFolderPartText(const std::string& path, std::string* out);
