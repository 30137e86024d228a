// VFileFolderStream: writes a folder pack archive, the file format of
// backups and of the folders sent to client workstations.
//
// An archive is one stream spread over segment files by a VFileStreamCutter.
// It holds two parts one after the other, both on the same cutter:
// - the header stream, a VCompressStream (codec 0) on the cutter holding the
//   tag 'VFFS', the format version 2, the compression flag, the redundancy
//   group size N, the interlacing factor F, the entry count and the entries
//   (name, creator, type, data and resource fork sizes);
// - the data stream, written through the data chain (from the bottom: the
//   cutter, VInterlacingStream when F is not 0, VRedundancyStream when N is
//   not 0, VCompressStream when compression is on), holding for each entry
//   the tag 'File' and its data fork's bytes.
// docs/formats/backup-archive.md lays it out byte by byte.
//
// Compression settings: 0 none, 1 the fast codec, 2 the compact codec, and
// 3, a compress stream that stores every block as it is: no codec runs, yet
// every data byte carries a digest. Settings 1 to 3 write the flag 1, so any
// reader reads setting 3. Any other setting makes Write answer -50 before
// anything is created.
//
// Resource forks do not exist on this platform: every resource fork size is
// 0, so no entry gets a resource section.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backup/archive/ArchiveProgress.h"
#include "backup/archive/VFileStreamCutter.h"
#include "framework/core/VObject.h"
#include "framework/system/VFileError.h"
#include "framework/system/VStream.h"
#include "platform/MacTypes.h"

class VFile;

class VFileFolderStream : public VObject {
 public:
  enum : SInt32 {
    kCompressionNone = 0,
    kCompressionFast = 1,
    kCompressionCompact = 2,
    kCompressionStored = 3,
  };

  VFileFolderStream();
  // Deletes the archive file object and every entry's file objects; those
  // still open for their owner are detached first (VFile::MarkClosed), so a
  // fork owned by someone else stays open.
  ~VFileFolderStream() override;
  VFileFolderStream(const VFileFolderStream&) = delete;
  VFileFolderStream& operator=(const VFileFolderStream&) = delete;

  // The archive's first segment file; the folders of its parent are made.
  // 100 when they cannot be.
  SInt32 SetArchiveFile(const std::string& path);
  SInt32 SetArchiveCreator(OSType creator);
  SInt32 SetArchiveType(OSType type);
  SInt32 SetCompression(SInt32 setting);
  SInt32 SetRedundancy(SInt32 n);
  SInt32 SetInterlacing(SInt32 f);
  // The largest size of a segment file, header included; 0 for no limit.
  SInt32 SetSegmentSize(SInt32 bytes);
  SInt32 SetProgressCallback(ArchiveProgressCallback callback, void* refCon = nullptr);
  SInt32 SetNamingCallback(SegmentNamingCallback callback);
  // The folder that entry names are made relative to; empty clears it. A
  // path without a final ":" gets one: a base path always names a folder.
  SInt32 SetBasePath(const std::string& path);
  // The byte order the archive's integers are written in: big-endian
  // (VStream::kBigEndian, the default and the format's own) or, to show
  // that readers take either, little-endian for every stream of the chain.
  void SetStreamByteOrder(SInt16 order) { fStreamOrder = order; }

  // Adds file (taken over; 208 when null) with the file holding its
  // resource fork (taken over, may be null or file itself) and a marker
  // ("" for none).
  SInt32 AddNamedFile(VFile* file, VFile* resourceFile, const std::string& marker);
  // Lists the file at path; 208 when there is none.
  SInt32 AddFile(const std::string& path);
  // Lists every file of the folder and its subfolders whose path does not
  // contain ".DS_Store"; 208 when the folder holds no file.
  SInt32 AddFolder(const std::string& path);

  // Copies the data fork of every entry added so far into `folder` (made
  // when missing; the copies are named by entry number) as the files stand
  // now, and takes each entry's name, type, creator and size from this
  // moment. Write then packs the copies under the entries' own names: the
  // archive holds the files of this moment, byte for byte what a Write
  // now would pack, while their owners go on writing. The folder and the
  // copies are the caller's to delete. Answers 0, 208 for an entry gone,
  // or the copy's file error with the entry's path on the error list.
  SInt32 TakeSnapshot(const std::string& folder);

  // Writes the archive once. Answers 0, an archive filter status, 100, 208,
  // 214, 218 (cancelled), -1 (a file of 2 GB or more, with the error "The
  // file size exceeds the limit allowed and cannot be saved." and its path
  // on the error list) or -50 (an unknown compression setting). After a
  // failure the archive is incomplete: the caller deletes it.
  SInt32 Write();

  // "./" and the last component of path: the name of a file outside the
  // base path and the folders added (ArchiveEntryNames.h has every rule).
  static std::string MakeFlatEntryName(const std::string& path);

  // The first segment's full path after Write: its ".part001" name, or what
  // the naming callback made, when the archive took more than one segment.
  void GetFirstSegmentPath(std::string* out) const { *out = fFirstSegmentPath; }
  VFileErrorStack& GetErrorStack() { return fErrors; }

 private:
  struct Entry {
    VFile* file = nullptr;
    VFile* resourceFile = nullptr;
    std::string name;
    OSType creator = 0;
    OSType type = 0;
    UInt32 dataSize = 0;
    UInt32 resourceSize = 0;
    // The copy TakeSnapshot made, which the data fork is packed from.
    std::string copyPath;
  };

  // Every entry's name, type, creator and sizes as the files stand now.
  SInt32 ListEntries(std::vector<Entry>* entries, std::vector<std::unique_ptr<VFile>>* listed);
  SInt32 PutHeader(VStream* header, const std::vector<Entry>& entries);
  SInt32 PutEntry(VStream* header, const Entry& entry);
  SInt32 WriteData(VFileStreamCutter* cutter, const std::vector<Entry>& entries);
  SInt32 WriteFork(VFile* file, bool resourceFork, UInt32 declared, VStream* top, char* buffer);
  SInt32 SyncArchiveFolder();
  void AddFileError(VFile* file);
  // A file larger than an archive entry holds: its error, and -1.
  SInt32 AddTooLargeError(const std::string& path);

  OSType fCreator = 0;
  OSType fType = 0;
  SInt32 fCompression = kCompressionCompact;
  SInt32 fRedundancy = 0;
  SInt32 fInterlacing = 0;
  SInt32 fSegmentSize = 0;
  SInt16 fStreamOrder = VStream::kBigEndian;
  std::unique_ptr<VFile> fArchive;
  std::string fBasePath;
  std::vector<std::string> fListedFiles;
  std::vector<std::string> fFolders;
  struct NamedFile {
    std::unique_ptr<VFile> file;
    std::unique_ptr<VFile> resourceFile;  // null when none or the file itself
    bool resourceIsFile = false;
    std::string marker;
  };
  std::vector<NamedFile> fNamed;
  ArchiveProgress fProgress;
  SegmentNamingCallback fNaming = nullptr;
  std::string fFirstSegmentPath;
  // What TakeSnapshot listed and copied; Write packs it when set.
  bool fSnapshotTaken = false;
  std::vector<Entry> fSnapshotEntries;
  std::vector<std::unique_ptr<VFile>> fSnapshotListed;
  VFileErrorStack fErrors;
};
