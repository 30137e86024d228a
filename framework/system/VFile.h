// VFile: one file named by a colon path, with its registered type and
// creator, at most one open fork, the stream writing it (if any) and the
// stack of every failure met on it.
//
// Every operation answers a framework file code (VFileError.h); platform
// failures of fork operations and creation are also recorded on the file's
// own error stack.
#pragma once

#include <string>

#include "framework/system/VFileError.h"
#include "framework/system/VFileObject_Mac.h"
#include "framework/system/VPath.h"

class VFileStream;

// Told when a file written through it is closed; answers false to refuse
// (the close then answers 215).
class VFileTranslator {
 public:
  virtual ~VFileTranslator();
  virtual bool FinishWriting(VFile* file) = 0;
};

class VFile : public VPath {
 public:
  // Each constructor takes a type (0: read type and creator from the file
  // when it exists), a creator and an options word kept as given.
  explicit VFile(const std::string& colonPath, OSType type = 0, OSType creator = 0,
                 SInt32 options = 0);
  VFile(const VFolder& folder, const std::string& name, OSType type = 0, OSType creator = 0,
        SInt32 options = 0);
  VFile(const FSRef& ref, OSType type = 0, OSType creator = 0, SInt32 options = 0);
  // The item of a specification (the pending form when only its folder
  // exists); the stored path is computed from it.
  VFile(const FSSpec& spec, OSType type = 0, OSType creator = 0, SInt32 options = 0);
  // Deletes an owned listener; an open fork is closed.
  ~VFile() override;

  bool CheckExists() override;
  void GetName(std::string* out) const override;
  VFolder* NewParentFolder() const override;
  bool IsFolder() const override { return false; }
  [[nodiscard]] OSErr GetFSSpec(FSSpec* spec) const override;
  bool GetPosixPath(std::string* out) const override;
  FrameworkFileError MakeWritable() override;
  UInt16 GetWriteBits() override;

  // 201 when not open; flushes an attached stream first; a short read
  // answers 200 with *size the bytes read.
  virtual FrameworkFileError GetData(void* buffer, SInt32* size);
  // 213 unless open for writing (status 5 to 7).
  virtual FrameworkFileError PutData(const void* data, SInt32 size);
  virtual FrameworkFileError GetDataAt(SInt32 position, void* buffer, SInt32* size);
  virtual FrameworkFileError PutDataAt(SInt32 position, const void* data, SInt32* size);
  FrameworkFileError PutDataAtPos(SInt32 position, const void* data, SInt32 size);

  // Permission 1 read, 2 write, 3 read-write, 4 read-write shared; 0 tries
  // 4, 3, 2, 1 and keeps the first that opens (211 when none does).
  FrameworkFileError Open(SInt16 permission, bool resourceFork = false);
  // 201 when mustBeOpen and the file is closed; flushes a writing fork; 212
  // when the close fails; 215 when the listener refuses.
  FrameworkFileError Close(bool mustBeOpen);
  // 217 when open or present (unless replace; 210 when the old file cannot
  // be deleted); leaves the new file open read-write (status 6).
  FrameworkFileError Create(bool replace);
  FrameworkFileError Delete();
  // 219 for a name holding ':', before the disk is touched.
  FrameworkFileError Rename(const std::string& newName);
  FrameworkFileError CopyTo(const std::string& destinationPath, bool replace, bool resourceFork);
  FrameworkFileError CopyToFile(VFile& destination, bool replace, bool resourceFork);

  // The attached stream's size, or the fork's (closed: forks 0 data, 1
  // resource, 2 both); -1 when missing. Low 32 bits.
  SInt32 GetSize(SInt16 forks = 0);
  // 0 for every file (resource maps are files of their own); -1 when missing.
  SInt64 GetResourceForkSize() const { return fPlatform.GetResourceForkSize(); }
  FrameworkFileError SetSize(SInt32 size);
  SInt32 GetPos();
  FrameworkFileError SetPos(SInt32 position);

  // 202 when another stream is attached; null detaches.
  FrameworkFileError AttachStream(VFileStream* stream);
  VFileStream* GetAttachedStream() const { return fStream; }
  void SetListener(VFileTranslator* listener, bool owned);
  // Adopts a fork opened elsewhere (status 4).
  void AttachOpenFork(SInt16 fork);
  // Status 3; the fork is forgotten without being closed.
  void MarkClosed();

  VPath* ResolveAlias();
  bool IsAliasFile();
  // 217 when the stored status is 3 or more.
  FrameworkFileError MakeAliasTo(const VPath& target);
  FrameworkFileError SetPermissions(UInt16 mode, bool add);
  // The file-type map is not built yet: no type is a stationery type.
  bool IsStationeryType() const { return false; }
  void GetNameWithExtension(std::string* out) const;
  void CopyPath(std::string* out) const { *out = fPath; }
  // 202 when open; otherwise the status goes back to 0 and the file takes
  // the specification, its stored path recomputed.
  FrameworkFileError SetFSSpec(const FSSpec& spec);
  // The catalog's creation or content-modification time as a date and a
  // time of day in universal time; either may be null (both are cleared
  // first). 208 when the file is missing.
  FrameworkFileError GetCreationDate(VDateInMem* date, VHourInMem* time) const;
  FrameworkFileError GetModificationDate(VDateInMem* date, VHourInMem* time) const;

  OSType GetType() const { return fType; }
  // The type and creator a later Create gives the file.
  void SetTypeAndCreator(OSType type, OSType creator) {
    fType = type;
    fCreator = creator;
  }
  OSType GetCreator() const { return fCreator; }
  SInt32 GetOptions() const { return fOptions; }
  VFileErrorStack& GetErrorStack() { return fErrors; }
  VFile_Mac& GetPlatformFile() { return fPlatform; }
  bool IsOpen() const { return fStatus > kPathPresent; }
  bool IsOpenForWriting() const { return fStatus >= kPathOpenWrite; }

 private:
  void Init(OSType type, OSType creator, SInt32 options);

  OSType fType = 0;
  OSType fCreator = 0;
  VFileTranslator* fListener = nullptr;
  VFileStream* fStream = nullptr;
  bool fOwnsListener = false;
  SInt32 fOptions = 0;
  VFileErrorStack fErrors;
  VFile_Mac fPlatform;
};
