// VFileFolderUnStream: reads a folder pack archive (VFileFolderStream.h):
// Open reads the header and the list of entries, Unpack reads the data
// stream and writes the files into a destination folder, or, without a
// destination, reads every byte and writes nothing (a check of the whole
// archive).
//
// An archive is never trusted:
// - every entry name must start with "./" and stay inside the destination
//   (ArchiveEntryNames.h); one that does not makes Open answer 220 before
//   anything is written;
// - every count and size is checked against its block and what remains
//   before anything is allocated or copied (220);
// - files are unpacked into a new folder inside the destination and moved
//   into place only once the whole data stream was read sound. On any
//   failure or cancel that folder is deleted, so the destination is as it
//   was: a damaged archive never leaves a half-restored folder, nor
//   originals overwritten.
//
// Resource forks do not exist on this platform: a resource section is read
// and checked like any other, then dropped with a log line naming the entry.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backup/archive/ArchiveProgress.h"
#include "backup/archive/VFileStreamCutter.h"
#include "framework/core/VObject.h"
#include "framework/system/VFileError.h"
#include "platform/MacTypes.h"

class VFile;
class VStream;

// Deletes the folders of `paths`, partial copies that a killed `what` ("an
// unpacking", "a restore", "a backup") left and that were never whole, and
// logs each deletion or its failure under `module`'s name.
void DeletePartialCopies(const std::vector<std::string>& paths, const char* what,
                         const char* module = "restore");

class VFileFolderUnStream : public VObject {
 public:
  VFileFolderUnStream();
  ~VFileFolderUnStream() override;
  VFileFolderUnStream(const VFileFolderUnStream&) = delete;
  VFileFolderUnStream& operator=(const VFileFolderUnStream&) = delete;

  // The archive's first segment file, owned (100 when it cannot be made).
  SInt32 SetSourceFile(const std::string& path);
  // The caller's file, not owned; 208 when null.
  SInt32 SetSourceVFile(VFile* file);
  // Appends ":" to *path when missing and creates its folders; 208 when
  // they cannot be created.
  SInt32 SetDestinationFolder(std::string* path);
  SInt32 SetProgressCallback(ArchiveProgressCallback callback, void* refCon = nullptr);
  SInt32 SetNamingCallback(SegmentNamingCallback callback);

  // Reads the header and the entries; 208 for a missing archive, 220 for a
  // wrong tag, version, count or name, or the header stream's status.
  SInt32 Open();
  // Reads the data stream after Open (201 without it): 220 for a missing
  // 'File' tag, 218 for a cancel, or the chain's or the files' status.
  SInt32 Unpack();
  // Open, then Unpack when Open answered 0.
  SInt32 Run();
  // After Open: entry index (from 0) is read and checked by Unpack like the
  // others but not written (a restore that wants some files of an archive).
  // 220 for an index outside the list.
  SInt32 SkipEntry(size_t index);

  // The lists Open filled, one element per entry in archive order (the
  // marked names: one per entry that carries a marker). Entry names are the
  // stored names with "./" replaced by the destination folder, marker kept;
  // destination paths are colon paths without the marker.
  const std::vector<std::string>& GetEntryNames() const { return fEntryNames; }
  const std::vector<std::string>& GetMarkedEntryNames() const { return fMarkedNames; }
  const std::vector<std::string>& GetDestinationPaths() const { return fDestinationPaths; }
  const std::vector<UInt32>& GetDataSizes() const { return fDataSizes; }
  // The header's fields.
  bool IsCompressed() const { return fCompressed; }
  SInt32 GetRedundancy() const { return fRedundancy; }
  SInt32 GetInterlacing() const { return fInterlacing; }
  VFileErrorStack& GetErrorStack() { return fErrors; }
  // After a failed Open or Unpack: the archive's stream ended in a segment
  // cut short, so the archive was never written whole (its backup was
  // interrupted); the status is then 208.
  bool IsIncomplete() const { return fIncomplete; }

 private:
  struct Entry {
    std::string relative;  // colon path below the destination
    OSType creator = 0;
    OSType type = 0;
    UInt32 dataSize = 0;
    UInt32 resourceSize = 0;
    bool skipped = false;  // read and checked, not written
  };

  SInt32 ReadHeader(VStream* header);
  SInt32 ReadEntry(VStream* header, std::string* name);
  SInt32 ReadData(VStream* top, const std::string& staging);
  SInt32 ReadForkTag(VStream* top);
  SInt32 CopyFork(VStream* top, UInt32 size, VFile* out);
  SInt32 UnpackEntry(VStream* top, const Entry& entry, const std::string& staging);
  SInt32 MoveIntoPlace(const std::string& staging);
  std::string MakeStagingFolder();
  // Deletes the staging folders of destination that no unpacking of this
  // process fills (a killed one left them), logging each; taken: the
  // lower-case first components of the entries, folders of the archive.
  void RemoveLeftStagingFolders(const std::set<std::string>& taken);
  SInt32 Fail(const std::string& what, const std::string& where);
  void ClearEntries();

  VFile* fSource = nullptr;
  std::unique_ptr<VFile> fOwnedSource;
  std::string fDestination;
  bool fCompressed = false;
  SInt32 fRedundancy = 0;
  SInt32 fInterlacing = 0;
  std::vector<Entry> fEntries;
  std::vector<std::string> fEntryNames;
  std::vector<std::string> fMarkedNames;
  std::vector<std::string> fDestinationPaths;
  std::vector<UInt32> fDataSizes;
  ArchiveProgress fProgress;
  SegmentNamingCallback fNaming = nullptr;
  VFileErrorStack fErrors;
  std::unique_ptr<VFileStreamCutter> fCutter;
  bool fIncomplete = false;
  std::unique_ptr<char[]> fBuffer;
};
