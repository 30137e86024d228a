// Writing runs in two passes over one cutter. The header stream goes first,
// then it is closed, which leaves the cutter's place in the current segment
// file; the data chain then opens on the same cutter and its bytes follow in
// the same segment (the cutter resumes a file it closed for writing).
//
// Every size is taken before the header is written and stays the declared
// size: a file that changes while it is packed still gets exactly its
// declared bytes, or the write fails (214 when it shrank), so the header
// always delimits the data stream.
#include "backup/archive/VFileFolderStream.h"

#include <algorithm>

#include "backup/archive/ArchiveDataChain.h"
#include "backup/archive/ArchiveEntryNames.h"
#include "backup/archive/FolderPackFormat.h"
#include "backup/archive/VCompressStream.h"
#include "backup/archive/VFileStreamCutter.h"
#include "framework/core/VString.h"
#include "framework/system/VFile.h"
#include "framework/system/VFolder.h"
#include "framework/system/VIntlMgr.h"
#include "framework/system/VPath.h"
#include "platform/FileCopy.h"
#include "platform/Files.h"

namespace {

using archive::kFolderPackTag;
using archive::kFolderPackVersion;
using archive::kForkTag;
// Each pass of WriteFork's loop moves at most this much, then reports progress and looks for a
// cancel. A fork of 150,000 bytes goes in three passes: 65536, 65536 and 18928.
constexpr SInt32 kWriteBufferBytes = 65536;
// Forks are counted in 32 bits with the sign free, as the format's readers
// expect.
constexpr SInt64 kLargestFork = (SInt64(1) << 31) - 1;
constexpr const char* kFileTooLargeText =
    "The file size exceeds the limit allowed and cannot be saved.";

}  // namespace

VFileFolderStream::VFileFolderStream() = default;

VFileFolderStream::~VFileFolderStream() {
  for (NamedFile& named : fNamed) {
    // A fork its owner holds open stays open: the object lets go of it.
    if (named.file && named.file->IsOpen()) named.file->MarkClosed();
    // This pointer is null when the resource fork shares the data file's object, so the shared
    // object is detached once and deleted once.
    if (named.resourceFile && named.resourceFile->IsOpen()) named.resourceFile->MarkClosed();
  }
}

SInt32 VFileFolderStream::SetArchiveFile(const std::string& path) {
  std::string parent;
  GetParentPathText(path, &parent, kColonPathStyle);
  // When the parent text is the path itself there is no folder above to make, and the path is
  // taken as it stands.
  if (parent != path) {
    // The folder object is needed just to learn whether the folders could be made; it is deleted
    // at the end of this block. No archive file exists yet: the cutter in Write works from the
    // file object set below.
    std::unique_ptr<VFolder> folder(VFolder::CreatePath(parent));
    if (!folder) return kArchiveMemoryErr;
  }
  fArchive = std::make_unique<VFile>(path);
  return kArchiveNoError;
}

SInt32 VFileFolderStream::SetArchiveCreator(OSType creator) {
  fCreator = creator;
  return kArchiveNoError;
}

SInt32 VFileFolderStream::SetArchiveType(OSType type) {
  fType = type;
  return kArchiveNoError;
}

// Any value is accepted and answered with 0. The range is tested in Write, so a wrong setting
// shows up there as paramErr.
SInt32 VFileFolderStream::SetCompression(SInt32 setting) {
  fCompression = setting;
  return kArchiveNoError;
}

SInt32 VFileFolderStream::SetRedundancy(SInt32 n) {
  fRedundancy = n;
  return kArchiveNoError;
}

SInt32 VFileFolderStream::SetInterlacing(SInt32 f) {
  fInterlacing = f;
  return kArchiveNoError;
}

SInt32 VFileFolderStream::SetSegmentSize(SInt32 bytes) {
  fSegmentSize = bytes;
  return kArchiveNoError;
}

SInt32 VFileFolderStream::SetProgressCallback(ArchiveProgressCallback callback, void* refCon) {
  fProgress.callback = callback;
  fProgress.refCon = refCon;
  return kArchiveNoError;
}

SInt32 VFileFolderStream::SetNamingCallback(SegmentNamingCallback callback) {
  fNaming = callback;
  return kArchiveNoError;
}

SInt32 VFileFolderStream::SetBasePath(const std::string& path) {
  fBasePath = path;
  // An empty base stays empty, because a lone ":" would turn "no base" into a base. "Disk:db"
  // becomes "Disk:db:", while "Disk:db:" is kept as given.
  if (!fBasePath.empty() && fBasePath.back() != ':') fBasePath += ':';
  return kArchiveNoError;
}

SInt32 VFileFolderStream::AddNamedFile(VFile* file, VFile* resourceFile,
                                       const std::string& marker) {
  if (file == nullptr) {
    // Both objects change hands with the call, even when it is refused, so the resource file is
    // deleted here and the caller must not touch it again.
    delete resourceFile;
    return kArchiveMissingErr;
  }
  NamedFile named;
  named.file.reset(file);
  // Two unique_ptrs on one object would delete it twice. When both arguments are the same file,
  // just this flag records it, and ListEntries turns the flag back into a pointer.
  named.resourceIsFile = resourceFile == file;
  if (!named.resourceIsFile) named.resourceFile.reset(resourceFile);
  named.marker = marker;
  fNamed.push_back(std::move(named));
  return kArchiveNoError;
}

// The file is tested now for an early answer and again in ListEntries, since it may be gone by the
// time of the write. A path given twice is kept twice and makes two entries.
SInt32 VFileFolderStream::AddFile(const std::string& path) {
  VFile file(path);
  if (!file.CheckExists()) return kArchiveMissingErr;
  fListedFiles.push_back(path);
  return kArchiveNoError;
}

SInt32 VFileFolderStream::AddFolder(const std::string& path) {
  VFolder folder(path);
  const std::vector<std::string> files = folder.ListFilePaths(true);
  // The test comes before the filter below, so a folder holding nothing but .DS_Store files is
  // accepted and adds no entry.
  if (files.empty()) return kArchiveMissingErr;
  // The folder is remembered as well as its files because MakeListedEntryName gets the list of
  // folders when it builds entry names. The empty test must come first: back() on an empty string
  // is undefined.
  fFolders.push_back(path.empty() || path.back() != ':' ? path + ":" : path);
  // The search covers the whole path, so "x.DS_Store.old" is left out too, and so is a file in any
  // folder whose name contains the text.
  for (const std::string& file : files)
    if (file.find(".DS_Store") == std::string::npos) fListedFiles.push_back(file);
  return kArchiveNoError;
}

std::string VFileFolderStream::MakeFlatEntryName(const std::string& path) {
  return archive::MakeFlatEntryName(path);
}

SInt32 VFileFolderStream::Write() {
  fErrors.Clear();
  fFirstSegmentPath.clear();
  fProgress.done = fProgress.total = 0;
  // Both this test and the start call come before the cutter is made, so a wrong setting or a
  // cancel at the start leaves nothing on disk. A wrong setting is refused before the callback
  // hears of the write at all.
  if (fCompression < kCompressionNone || fCompression > kCompressionStored) return paramErr;
  if (fProgress.Send(kArchiveProgressStart)) return kArchiveCancelledErr;
  if (!fArchive) return kArchiveMissingErr;

  VFileStreamCutter cutter(fArchive.get(), UInt32(fSegmentSize));
  cutter.SetFileCreator(fCreator);
  cutter.SetFileType(fType);
  cutter.SetNamingCallback(fNaming);
  cutter.SetByteOrder(fStreamOrder, -3);

  // The entries hold bare pointers. For listed files the objects belong to `listed`, which
  // therefore has to live until WriteData is done; for a snapshot they belong to fSnapshotListed.
  std::vector<Entry> listedNow;
  std::vector<std::unique_ptr<VFile>> listed;
  SInt32 status = fSnapshotTaken ? SInt32(kArchiveNoError) : ListEntries(&listedNow, &listed);
  const std::vector<Entry>& entries = fSnapshotTaken ? fSnapshotEntries : listedNow;
  // The total is fixed before the first byte goes out and is summed in 64 bits, since two forks
  // near 2 GB already pass the 32-bit range.
  for (const Entry& entry : entries)
    fProgress.total += SInt64(entry.dataSize) + SInt64(entry.resourceSize);
  if (status == kArchiveNoError) {
    VCompressStream header(&cutter, 0);
    header.SetByteOrder(fStreamOrder, -3);
    status = header.DoOpenWriting();
    if (status == kArchiveNoError) status = PutHeader(&header, entries);
    // The close runs whatever happened before it, and its status counts just when nothing failed
    // earlier, so the first failure is the one answered. It also has to come before WriteData,
    // which puts its own chain on the same cutter.
    const SInt32 closed = header.DoCloseWriting(true);
    if (status == kArchiveNoError) status = closed;
    // The header stream dies at the end of this block, so its newest error is copied to the list
    // that outlives it.
    if (status != kArchiveNoError && header.GetErrorStack().GetLast() != nullptr)
      fErrors.PushCopy(*header.GetErrorStack().GetLast());
  }
  if (status == kArchiveNoError) status = WriteData(&cutter, entries);
  // This must come before SyncArchiveFolder, which finds the folder through this path. It is taken
  // after a failure as well.
  cutter.GetFirstSegmentPath(&fFirstSegmentPath);
  // Each segment was synced when it was closed; the folder's entries (the
  // segments made, the first one renamed) are made durable here, so that a
  // written archive survives a power cut whole.
  if (status == kArchiveNoError) status = SyncArchiveFolder();
  // A cancel at the end phase gives 218 although the whole archive has been written by then.
  if (status == kArchiveNoError && fProgress.Send(kArchiveProgressEnd))
    status = kArchiveCancelledErr;
  return status;
}

// Named files come first, then listed ones, each group in the order added. The header and the data
// stream both walk this list, so its order is what matches a header entry to its bytes.
SInt32 VFileFolderStream::ListEntries(std::vector<Entry>* entries,
                                      std::vector<std::unique_ptr<VFile>>* listed) {
  for (NamedFile& named : fNamed) {
    Entry entry;
    entry.file = named.file.get();
    entry.resourceFile = named.resourceIsFile ? named.file.get() : named.resourceFile.get();
    std::string path;
    entry.file->GetFullPath(&path);
    entry.name = archive::MakeNamedEntryName(path, fBasePath, named.marker);
    entry.creator = entry.file->GetCreator();
    entry.type = entry.file->GetType();
    // The size is not tested for range here. WriteFork refuses a fork above kLargestFork when its
    // turn comes, and TakeSnapshot does so after copying.
    entry.dataSize = UInt32(entry.file->GetSize(0));
    entry.resourceSize = entry.resourceFile ? UInt32(entry.resourceFile->GetSize(1)) : 0;
    entries->push_back(entry);
  }
  for (const std::string& path : fListedFiles) {
    auto file = std::make_unique<VFile>(path);
    if (!file->CheckExists()) return kArchiveMissingErr;
    Entry entry;
    entry.file = file.get();
    entry.name = archive::MakeListedEntryName(path, fBasePath, fFolders);
    entry.creator = file->GetCreator();
    entry.type = file->GetType();
    entry.dataSize = UInt32(file->GetSize(0));
    entry.resourceSize = UInt32(file->GetSize(1));
    // Set just for a fork with bytes in it. Thus a resourceSize other than 0 implies a
    // resourceFile, which WriteData relies on.
    if (entry.resourceSize != 0) entry.resourceFile = file.get();
    entries->push_back(entry);
    // Moving the owner leaves the object where it is, so entry.file, already copied into the list,
    // still points to it.
    listed->push_back(std::move(file));
  }
  return kArchiveNoError;
}

SInt32 VFileFolderStream::TakeSnapshot(const std::string& folder) {
  fErrors.Clear();
  fSnapshotEntries.clear();
  fSnapshotListed.clear();
  // The flag is lowered first and raised as the last step. After a failed or partial snapshot,
  // Write ignores the entries gathered here and lists the files as they stand then.
  fSnapshotTaken = false;
  std::unique_ptr<VFolder> made(VFolder::CreatePath(folder));
  if (!made) return kArchiveMemoryErr;
  const std::string base = folder.empty() || folder.back() != ':' ? folder + ":" : folder;
  if (SInt32 status = ListEntries(&fSnapshotEntries, &fSnapshotListed)) return status;
  for (size_t i = 0; i < fSnapshotEntries.size(); ++i) {
    Entry& entry = fSnapshotEntries[i];
    std::string path;
    entry.file->GetFullPath(&path);
    // The number keeps copies apart even when two entries have the same file name: the third entry
    // goes to base + "3" whatever it is called.
    entry.copyPath = base + std::to_string(i + 1);
    FSRef source, copy;
    SInt64 bytes = 0;
    OSErr err = FSMakeRefFromColonPath(path, &source);
    if (!err) err = FSMakeRefFromColonPath(entry.copyPath, &copy);
    if (!err) err = FSCopyFileData(source, copy, &bytes);
    if (!err && bytes > kLargestFork) return AddTooLargeError(path);
    if (err) {
      const SInt32 status = MapOSErrToFileError(err, &fErrors);
      // The path set is the entry's own, even when it was the copy that could not be written, so
      // the user learns which file was affected.
      if (VFileError* newest = fErrors.GetLast()) newest->SetPath(path);
      return status;
    }
    // The file may have grown or shrunk since ListEntries took its size. The number of bytes
    // copied replaces it, so the header declares exactly what the copy holds.
    entry.dataSize = UInt32(bytes);
  }
  fSnapshotTaken = true;
  return kArchiveNoError;
}

// The order and widths are the format. The fields before the entries take 4 + 4 + 1 + 4 + 4 + 4 =
// 21 bytes, with the entry count at offsets 17 to 20.
SInt32 VFileFolderStream::PutHeader(VStream* header, const std::vector<Entry>& entries) {
  header->PutLong(SInt32(kFolderPackTag));
  header->PutLong(kFolderPackVersion);
  header->PutByte(fCompression != kCompressionNone ? 1 : 0);
  header->PutLong(fRedundancy);
  header->PutLong(fInterlacing);
  header->PutLong(SInt32(entries.size()));
  for (const Entry& entry : entries)
    if (SInt32 status = PutEntry(header, entry)) return status;
  return header->GetError();
}

SInt32 VFileFolderStream::PutEntry(VStream* header, const Entry& entry) {
  // The name in a text's stream form (as VText writes itself with tag 0):
  // its length in UTF-16 units, character set 2, the units and a zero unit.
  // Written here from the units, so that no memory manager is needed.
  std::vector<UniChar> units(entry.name.size() + 1, 0);
  SInt32 used = 0, made = 0;
  // UTF-8 of n bytes makes at most n UTF-16 units (two bytes make one unit, four make two), so a
  // buffer of n + 1 has room for every unit and the closing zero.
  VIntlMgr::Utf8ToUni(reinterpret_cast<const UInt8*>(entry.name.data()), SInt32(entry.name.size()),
                      &used, units.data(), SInt32(units.size()), &made);
  // A name that converts to nothing is written as this zero alone, with no character set and no
  // units. Otherwise "./a.txt" takes 4 + 4 + 16 bytes, and the four fields after it bring the
  // entry to 40.
  header->PutLong(made);
  if (made > 0) {
    header->PutLong(kCharSetUTF16);
    units[size_t(made)] = 0;
    header->PutUniChars(reinterpret_cast<const UInt16*>(units.data()), made + 1);
  }
  header->PutLong(SInt32(entry.creator));
  header->PutLong(SInt32(entry.type));
  header->PutLong(SInt32(entry.dataSize));
  header->PutLong(SInt32(entry.resourceSize));
  return header->GetError();
}

SInt32 VFileFolderStream::WriteData(VFileStreamCutter* cutter, const std::vector<Entry>& entries) {
  // Compact and stored share method 0; what tells them apart is the separate stored flag passed to
  // the chain.
  const SInt32 method = fCompression == kCompressionFast      ? 1
                        : fCompression == kCompressionNone    ? -1
                        : fCompression == kCompressionCompact ? 0
                                                              : 0;
  ArchiveDataChain chain(cutter, fInterlacing, fRedundancy, method,
                         fCompression == kCompressionStored, fStreamOrder);
  VArchiveFilterStream* top = chain.Top();
  SInt32 status = top->DoOpenWriting();
  std::unique_ptr<char[]> buffer;
  if (status == kArchiveNoError) {
    // The nothrow form turns a lack of memory into a status, so control still reaches the close
    // below. One buffer serves every fork.
    buffer.reset(new (std::nothrow) char[kWriteBufferBytes]);
    if (!buffer) status = kArchiveMemoryErr;
  }
  for (size_t i = 0; status == kArchiveNoError && i < entries.size(); ++i) {
    const Entry& entry = entries[i];
    // With a snapshot the data comes from the numbered copy, opened by its own short-lived object,
    // and the owner's fork is neither read nor moved.
    if (entry.copyPath.empty()) {
      status = WriteFork(entry.file, false, entry.dataSize, top, buffer.get());
    } else {
      VFile copy(entry.copyPath);
      status = WriteFork(&copy, false, entry.dataSize, top, buffer.get());
    }
    if (status == kArchiveNoError && entry.resourceSize != 0)
      status = WriteFork(entry.resourceFile, true, entry.resourceSize, top, buffer.get());
  }
  // An open that failed may leave the top closed, and then there is nothing to close. In other
  // cases it is closed even after a failure, and the earlier status wins.
  const SInt32 closed = top->GetOpenState() != VArchiveFilterStream::kClosed
                            ? top->DoCloseWriting(true)
                            : SInt32(kArchiveNoError);
  if (status == kArchiveNoError) status = closed;
  // A cancel is no error, and -1 has already put its message and path on the list through
  // AddTooLargeError, so the chain is not asked in either case.
  if (status != kArchiveNoError && status != kArchiveCancelledErr && status != -1)
    chain.CopyNewestError(&fErrors);
  return status;
}

SInt32 VFileFolderStream::WriteFork(VFile* file, bool resourceFork, UInt32 declared, VStream* top,
                                    char* buffer) {
  std::string path;
  file->GetFullPath(&path);
  // This is the size now, not the declared one: a file that has outgrown the limit since it was
  // listed is refused. 2147483647 bytes still pass, one more does not. Nothing is open yet, so
  // returning here leaves nothing to undo.
  const SInt64 size = file->GetPlatformFile().GetSize(resourceFork ? 1 : 0);
  if (size < 0 || size > kLargestFork) return AddTooLargeError(path);
  // A fork its owner holds open is read from the start and given back at
  // the owner's place; a closed one is opened for this copy alone.
  const bool ownerHoldsIt = file->IsOpen();
  SInt32 ownerPosition = 0;
  SInt32 status = kArchiveNoError;
  if (ownerHoldsIt) {
    ownerPosition = file->GetPos();
    status = file->SetPos(0);
  } else {
    status = file->Open(fsRdPerm, resourceFork);
  }
  // The tag goes out before the loop, so an empty fork still gets its tag and no bytes.
  if (status == kArchiveNoError) status = top->PutLong(SInt32(kForkTag));
  SInt32 position = 0;
  UInt32 remaining = declared;
  while (status == kArchiveNoError && remaining > 0) {
    if (ownerHoldsIt) {
      const SInt32 now = file->GetPos();
      // The owner shares this file position and may move it between two passes. If it seeks to
      // 1234 after the first 65536 bytes, 1234 becomes the place to give back and reading returns
      // to 65536.
      if (now != position) {
        ownerPosition = now;
        status = file->SetPos(position);
        if (status != kArchiveNoError) break;
      }
    }
    // The count is the request going in and the bytes delivered coming out. Capping it at what
    // remains is what keeps a file that has grown to its declared size.
    SInt32 count = SInt32(std::min<UInt32>(remaining, kWriteBufferBytes));
    const FrameworkFileError read = file->GetData(buffer, &count);
    // The end of the file is let through because bytes may come with it. A fork declared at 100
    // bytes that now has 60 delivers those, and the next read brings none and ends the write
    // below.
    if (read != kFileNoError && read != kFileEndOfFileErr) {
      status = read;
      break;
    }
    if (count <= 0) {
      status = kArchiveEmptyReadErr;
      break;
    }
    status = top->PutData(buffer, count);
    if (status != kArchiveNoError) break;
    position += count;
    remaining -= UInt32(count);
    fProgress.done += count;
    if (fProgress.Send(kArchiveProgressStep)) status = kArchiveCancelledErr;
  }
  if (status != kArchiveNoError && status != kArchiveCancelledErr) AddFileError(file);
  if (ownerHoldsIt) {
    static_cast<void>(file->SetPos(ownerPosition));  // the owner's place, as it left it
    // The fork belongs to its owner, so the object is detached from it and the fork stays open.
    file->MarkClosed();
  } else {
    static_cast<void>(file->Close(false));  // read-only: nothing of ours to lose
  }
  return status;
}

SInt32 VFileFolderStream::SyncArchiveFolder() {
  FSRef ref;
  OSErr err = FSMakeRefFromColonPath(fFirstSegmentPath, &ref);
  if (err == noErr) err = FSSyncParentFolder(ref);
  return err == noErr ? SInt32(kArchiveNoError) : SInt32(MapOSErrToFileError(err, &fErrors));
}

// It answers -1 itself, so that a caller can report the file and leave in one statement.
SInt32 VFileFolderStream::AddTooLargeError(const std::string& path) {
  auto* error = new VFileError;
  error->SetCode(-1);
  error->SetMessage(kFileTooLargeText);
  error->SetPath(path);
  fErrors.Add(error);
  return -1;
}

void VFileFolderStream::AddFileError(VFile* file) {
  // The error is copied because the file object may be WriteData's local one for a snapshot copy,
  // gone before the caller reads the list.
  if (const VFileError* newest = file->GetErrorStack().GetLast()) fErrors.PushCopy(*newest);
}
